// The writers of a saved model's files. The object, parameter and log
// writers append one Tcl list per line to a list; the procedure and variable
// writers make script text. Nothing here touches a file: the save commands
// (csave.h) write the finished parts.
#ifndef TAV_CWRITERS_H
#define TAV_CWRITERS_H

#include <tcl.h>

#include <string>

#include "def.h"
#include "object.h"
#include "property.h"

namespace tav {

class CLogEvent;
class CSetup;

// Whether value is set and its text not empty.
bool HasText(Tcl_Obj* value);

// A new integer value with one reference already taken for the caller.
TAV_API Tcl_Obj* tcl_NewIndexObj(int index);

// Writes the line `<classWord> create <full command name>`. Returns 0.
TAV_API int AppendNewObject(Tcl_Interp* interp, CObject* object, Tcl_Obj* classWord,
                            Tcl_Channel channel, Tcl_Obj* list);

// `<classWord> property <type> <name> <default>` for every name the store
// declares, in declaration order.
TAV_API void writeDefaultProperties(Tcl_Interp* interp, Tcl_Channel channel, Tcl_Obj* classWord,
                                    Tcl_Obj* list, const PropertyStore& store);
// `<objectCommand> property <name> <value>` for every value that differs
// from the default in its text.
TAV_API void writeProperties(Tcl_Interp* interp, Tcl_Channel channel, Tcl_Obj* objectCommand,
                             Tcl_Obj* list, const CObject* object, const PropertyStore& store);

// The object file's lines: one creation line per object, class by class,
// each registry oldest first.
TAV_API void ModelCreate(Tcl_Interp* interp, Tcl_Obj* list);
// The parameter file's lines: run dates, then class by class the property
// lines and each object's lines.
TAV_API void ModelParameter(Tcl_Interp* interp, Tcl_Obj* list);
// The lines of one source, method, setup or cost that follow its name and
// namespace lines. A source whose sample's job has no command fails the
// save (a plain message naming the source).
TAV_API void AppendSourcePar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list);
TAV_API void AppendMethodPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list);
TAV_API void AppendSetupPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list);
TAV_API void AppendCostPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list);
// The limit lines of the setup's group, written after every setup's own
// lines: only when the group is not in the saved-group table yet, which
// this adds it to.
TAV_API void AppendSetupLimits(Tcl_Interp* interp, CSetup* setup, Tcl_Obj* list);
// Empties the saved-group table. Every save does so when it begins and after
// its last setup.
TAV_API void SavedGroupsClear();
// The log file's lines, entry by entry in order (clogfile.cpp).
TAV_API void ModelLog(Tcl_Interp* interp, Tcl_Obj* list);
// The lines of one entry at its 1-based position i, written to channel and
// appended to list; either may be null. Returns 0.
TAV_API int AppendLogItem(Tcl_Interp* interp, const CLogEvent* entry, int i, Tcl_Channel channel,
                          Tcl_Obj* list);

// The procedure file's text for names (a list; null or empty: every
// procedure at global level). TCL_ERROR with Tcl's message for a name that
// is no procedure.
TAV_API int ModelProcedure(Tcl_Interp* interp, Tcl_Obj* names, std::string* text);
// The variable file's text for names (null or empty: every global).
// TCL_ERROR with Tcl's message for a name that is no global variable.
TAV_API int ModelVariable(Tcl_Interp* interp, Tcl_Obj* names, std::string* text);

// The file text of a list of lines: each line's text and a line feed. A line
// holding a carriage return is written with the escape, so that reading the
// file (which turns carriage returns into line feeds) gives it back.
TAV_API std::string LinesText(Tcl_Obj* list);

// Appends s as one word of a script: braced when braces carry it exactly,
// else in backslash form (so a carriage return always becomes \r).
TAV_API void AppendWord(std::string* out, const char* s, int length);

}  // namespace tav

#endif
