// The Tcl side of dates: the shared date sub-grammar of the object commands,
// the command clockscan and the interpreter in which date texts are scanned.
#ifndef TAV_CDATE_H
#define TAV_CDATE_H

#include <tcl.h>
#include "date.h"
#include "def.h"

namespace tav {

// Applies the date words objv[index..objc-1] to date (a CDate or a derived
// date): no word reads the date; a new value, "add"/"+", "subtract"/"-",
// "in", "before" with a period; "validate" with a text; "value". Returns a Tcl
// code with the answer or the message as the interpreter result; no exception
// leaves it.
TAV_API int DateCmd(void* date, Tcl_Interp* interp, int index, int objc, Tcl_Obj* const objv[]);

// Registers clockscan and remembers interp for scanning date texts (until the
// interpreter is deleted or another date_Init replaces it).
TAV_API void date_Init(Tcl_Interp* interp);

// Scans text with the clock command of the remembered interpreter, the text as
// one argument. Stores the seconds in *seconds and answers true when the scan
// gives 0..2147483647; the interpreter result is left as it was.
TAV_API bool ScanDateText(const char* text, long long* seconds);

}  // namespace tav

#endif
