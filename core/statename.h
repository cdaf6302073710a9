// Interned state names: each name text is kept once, under a small id that
// stays for the life of the process, so that per-job records compare ids
// instead of texts.
#ifndef TAV_STATENAME_H
#define TAV_STATENAME_H

#include "def.h"

namespace tav {

// The names the kernel itself uses hold these ids from the start (the busy
// states' ids are their StationJobState values).
enum KernelStateName : int { SnReady = 0, SnSetup = 1, SnBusy = 2, SnBlock = 3, SnKernelNames = 4 };

// The id of name, interned when new; name must not be null.
TAV_API int InternStateName(const char* name);
// The id of name, or -1 when it was never interned (null included).
TAV_API int FindStateName(const char* name);
// The text of an id; it lives as long as the process.
TAV_API const char* StateNameText(int id);
TAV_API int StateNameCount();

}  // namespace tav

#endif
