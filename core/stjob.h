// Station jobs: a job's stay at a station. Only the record's place in its
// station's job list exists so far; its fields and operations come with the
// jobs at stations.
#ifndef TAV_STJOB_H
#define TAV_STJOB_H

#include <cstddef>

#include "list.h"
#include "object.h"

namespace tav {

class TAV_API CStationJob : public CObject, public CListEntry<CStationJob> {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, JobContAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }
};

}  // namespace tav

#endif
