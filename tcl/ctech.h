// The `tech` command: technologies as object commands, with the spec grammar
// (`$tech spec|specindex ...`), the step grammar (`$tech pass ...`) and the
// pass words that both reach (`... spec s pass i WORD ?value?`,
// `$tech pass i spec s WORD ?value?`).
//
// Sub-object records: every step has one with the subcommand "pass" and its
// position as index, every spec one with the subcommand "spec" and its value
// as index; their namespaces lie under the technology's and follow every
// edit. A spec whose value cannot be one namespace component (empty, holding
// "::", or beginning or ending with ":") has a record without namespace.
#ifndef TAV_CTECH_H
#define TAV_CTECH_H

#include <tcl.h>

#include <vector>

#include "cobject.h"
#include "def.h"

namespace tav {

class CTech;
struct ClassInfo;
class CSpec;
class CStep;

// Registers `tech`.
TAV_API int tech_Init(Tcl_Interp* interp);
// Model reset: deletes every technology with its command. The name counter
// keeps counting.
TAV_API void Init_Tech(Tcl_Interp* interp);
// Sets the name counter back to 1.
TAV_API void TechIdReset();
// Gives a technology without command one under an automatic name, and its
// specs their records; the result is the name. On TCL_ERROR the technology
// has been destroyed.
TAV_API int CreateTechCmd(CTech* tech, Tcl_Interp* interp);
// The classes whose objects hold specs (technologies, branches): the shared
// class words, and an object under an automatic name, as ClassCommand and
// CreateAutomatic; a new object's specs get their records.
int SpecClassCommand(const ClassInfo& cls, Tcl_Interp* interp, int index, int objc,
                     Tcl_Obj* const objv[]);
int SpecCreateAutomatic(const ClassInfo& cls, Tcl_Interp* interp);
// Gives an object of cls without command one under an automatic name, and
// its specs their records; the result is the name. On TCL_ERROR the object
// has been destroyed.
int SpecCreateCmd(const ClassInfo& cls, CTech* object, Tcl_Interp* interp);
// Makes the record of a spec of a technology that has a command.
TAV_API int SpecCreated(CTech* tech, CSpec* spec, Tcl_Interp* interp);
// Delete procedure of a technology's command: destroys the technology.
TAV_API void DeleteTech(ClientData object);
// The object command; objv[0] is the technology's command word.
TAV_API int TechCmd(ClientData object, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
// `$tech pass ...`: the step words (objv[2] the index or list word).
TAV_API int StepCmd(CTech* tech, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

// The words a technology shares with a branch, by their index in both
// tables: a branch's object command hands them over.
enum TechWord {
    TwStation = OwShared,
    TwCheck,
    TwAfter,
    TwEvents,
    TwSpec,
    TwSpecindex,
    TwPass,
    TwShared
};
inline constexpr auto kTechSharedWords = JoinWords(
    kSharedObjectWords, {"station", "check", "after", "events", "spec", "specindex", "pass"});
static_assert(kTechSharedWords.size() == TwShared);

// For the branch command's direction edits: the record of a step at its
// position; every step's record renumbered to its position (false when
// traces ended the technology meanwhile); the shared `::` word of a step
// with the given words after it.
int StepRecord(Tcl_Interp* interp, CTech* tech, CStep* step, int position);
bool RenumberStepRecords(CTech* tech);
int StepNamespaceCall(Tcl_Interp* interp, CStep* step, std::vector<Tcl_Obj*> words);

// The event words of `check` and `after`, and their number.
TAV_API extern const char* const optionStringsTechCheck[];
TAV_API extern const char* const optionStringsTechAfter[];
TAV_API int GetTechCheckSize();
TAV_API int GetTechAfterSize();

}  // namespace tav

#endif
