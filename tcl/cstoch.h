// The `distrib` command, named distributions as object commands, and the
// distribution value: the one form in which every command takes and returns
// a drawn quantity.
//
// A distribution value is
//   - the empty string (or empty list): no distribution;
//   - a single number x: deterministic with x0 = x;
//   - a list of a type word (unique prefix) and the type's parameters;
//   - the name of a `distrib` object command.
// An inline value becomes an anonymous distribution (DistribObjAdmin) owned by
// its one holder; a name gives the shared named distribution (DistribAdmin).
//
// A holder sets a distribution so:
//     CDistrib* d = nullptr;
//     if (GetDistribFromObject(interp, value, &d) != TCL_OK) return TCL_ERROR;
//     ...core setter: d->IncRef(), CDistrib::DecRef(old)...
// and reads it back with GetObjFromDistrib (null: empty result).
#ifndef TAV_CSTOCH_H
#define TAV_CSTOCH_H

#include <tcl.h>

#include "def.h"
#include "distrib.h"

namespace tav {

// Registers `distrib`. The word tables are the core's fixed ones.
TAV_API int stoch_Init(Tcl_Interp* interp);
// Model reset: deletes every named distribution with its command and sets the
// name counter back to 1.
TAV_API void Init_Stoch(Tcl_Interp* interp);
// Sets the name counter back to 1.
TAV_API void StochIdReset();
// Gives a named distribution (one of DistribAdmin without a command) a command
// under an automatic name; the result is the name. On TCL_ERROR after Tcl
// refused the command, the distribution has been destroyed.
TAV_API int CreateStochCmd(CDistrib* object, Tcl_Interp* interp);
// Delete procedure of a distribution's command. A distribution that holders
// still reference is not destroyed: it loses its name and becomes anonymous,
// and dies with its last reference.
TAV_API void DeleteStoch(ClientData object);

// Converts a distribution value. On TCL_OK *out is null (no distribution), a
// new anonymous distribution without references, or the named one, and the
// result is reset. An inline form that fails its check is looked up as a
// name; when that fails too, the lookup's message is thrown ("object \"%s\"
// does not exist", "%s: wrong object"). A null value or out: TCL_ERROR.
// A holder that cannot take the new distribution after all disposes of it
// with IncRef() and CDistrib::DecRef(d) (a named one is left as it was).
TAV_API int GetDistribFromObject(Tcl_Interp* interp, Tcl_Obj* value, CDistrib** out);
// The Tcl form of a held distribution: null for none; the command name of a
// named one (the object record's own value: never modify it); else a new list
// of the type word and every parameter as a double.
TAV_API Tcl_Obj* GetObjFromDistrib(CDistrib* distribution);
// Checks a value as an inline distribution: a DistribParCode. *index (when
// given) becomes the list position of the fault, -1 when it has none. With an
// interpreter the fault's message is left in the result.
TAV_API int CheckDistribObj(Tcl_Interp* interp, Tcl_Obj* value, int* index);

// Tcl's index lookup of a type word (unique prefix, entity "distribution").
TAV_API int tclObj2RNtype(Tcl_Interp* interp, Tcl_Obj* word, RNTYPE* type);
// Room for the longest type word and its end.
constexpr int kRnTypeWordSize = 16;
// Copies the type word ("unknown" outside 0..25) into buffer, which holds at
// least kRnTypeWordSize characters; returns buffer.
TAV_API char* rntype2a(RNTYPE type, char* buffer);
// A new list of the parameters held as doubles; null for a null distribution
// or one without parameters.
TAV_API Tcl_Obj* DistribGetValueList(const CDistrib* distribution);
// Appends to the result the default of the 1-based parameter index, or, with a
// null index, those of parameters 1 to the type's count without sign.
TAV_API int DistribGetDefaultValues(Tcl_Interp* interp, RNTYPE type, Tcl_Obj* index);

}  // namespace tav

#endif
