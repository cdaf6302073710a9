// Table import: the commands import and parse turn text tables into Tcl lists.
#ifndef TAV_CIMPORT_H
#define TAV_CIMPORT_H

#include <tcl.h>

namespace tav {

// Sets the separator set back to one tab, then registers parse and, outside a
// safe interpreter, import. Returns TCL_OK.
int import_Init(Tcl_Interp* interp);

}  // namespace tav

#endif
