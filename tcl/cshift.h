// The `shift` command: shift calendars as object commands. The switch words
// of a shift also serve clocks (tcl/cclock.cpp), whose object command hands
// them over.
#ifndef TAV_CSHIFT_H
#define TAV_CSHIFT_H

#include <tcl.h>

#include "cobject.h"
#include "def.h"
#include "shift.h"

namespace tav {

// Registers `shift`.
TAV_API int shift_Init(Tcl_Interp* interp);
// Model reset: deletes every shift with its command and sets the name
// counter back to 1.
TAV_API void Init_Shift(Tcl_Interp* interp);
// Sets the name counter back to 1.
TAV_API void ShiftIdReset();
// Gives a shift without command one under the next automatic name; the
// result is the name. On TCL_ERROR the shift has been destroyed.
TAV_API int CreateShiftCmd(CShift* object, Tcl_Interp* interp);
// Delete procedure of a shift's command: destroys the shift (plan entries
// that still hold it let go first).
TAV_API void DeleteShift(ClientData object);
// The object command of a shift.
TAV_API int ShiftCmd(ClientData object, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

// The words a shift shares with a clock, by their index in both tables.
enum ShiftWord {
    ShCycle = OwShared,
    ShType,
    ShDate,
    ShAppend,
    ShLength,
    ShClear,
    ShInsert,
    ShRemove,
    ShFirst,
    ShGet,
    ShCopy,
    ShProperty,
    ShEnd
};
// Serves one of the switch words ShCycle..ShGet on a shift or a clock.
TAV_API int ShiftSwitchWord(CShift* shift, Tcl_Interp* interp, int index, int objc,
                            Tcl_Obj* const objv[]);

// A 1-based position of a switch or plan entry: an integer (kept at the end
// of the 32-bit range beyond it, where every range check refuses it); other
// text throws Tcl's integer message.
TAV_API int CalendarPosition(Tcl_Interp* interp, Tcl_Obj* word);

// The result: one element per switch, 1 when it is on, else 0 (empty for a
// shift without switches). TCL_OK.
TAV_API int Get_ShiftSwitchTypeList(Tcl_Interp* interp, CShift* shift);
// The same with each switch's date as time text ("Inf" when negative).
TAV_API int Get_ShiftSwitchDateList(Tcl_Interp* interp, CShift* shift);

}  // namespace tav

#endif
