// Station downs. A station holds a list of named downs.
// LATER(downs): the downs themselves; until then the list stays empty and
// every down query answers "no down".
#ifndef TAV_STDOWN_H
#define TAV_STDOWN_H

#include "def.h"

namespace tav {

class CStationDown;

class TAV_API CStationDownList {
  public:
    int Length() const { return 0; }
    // The first active down with the lock (DlOutput also matches DlAll); none.
    CStationDown* FirstDown(DownLockType) const { return nullptr; }
    // The first active down when its trigger is ready1st; none.
    CStationDown* Down1stReadyOnly() const { return nullptr; }
    void Clear() {}
};

}  // namespace tav

#endif
