// Tcl's internal header, for the command layer's namespace, variable and
// command internals. Tcl's Windows port header, which it pulls in, leaves two
// macros behind that break later code: `exception` (for its math error hook)
// spoils every later <exception>, and wingdi's `GetObject` renames members.
#ifndef TAV_TCLPRIVATE_H
#define TAV_TCLPRIVATE_H

#include <tclInt.h>

#ifdef _WIN32
#undef exception
#undef GetObject
#endif

#endif
