// The model reset, the current model name, and the commands init and RC.
#ifndef TAV_CSAVE_H
#define TAV_CSAVE_H

#include <tcl.h>
#include <string>
#include <vector>

#include "def.h"
#include "tclobjptr.h"

namespace tav {

// Empties the whole current model; model snapshots survive. Always TCL_OK.
TAV_API int ResetModel(Tcl_Interp* interp);

// The current model name: a held Tcl value or null.
TAV_API Tcl_Obj* GetModelName();
TAV_API void SetModelName(Tcl_Obj* value);
TAV_API void Init_ModelName();

// Writes line (a Tcl list) as one line to channel and appends it to
// resultList; either may be null. Returns 0.
TAV_API int WriteObjLine(Tcl_Interp* interp, Tcl_Obj* line, Tcl_Channel channel,
                         Tcl_Obj* resultList);

class CModel;

// Saves the model into the snapshot model, or (model null) into the file set
// of base name name: the part words choose what. All or nothing: a failed
// save leaves the old files, the snapshot and the model name as they were.
TAV_API int ModelSaveCmd(CModel* model, Tcl_Obj* name, Tcl_Interp* interp, int count,
                         Tcl_Obj* const words[]);
// Loads the model from the snapshot model or from the file set of name.
TAV_API int ModelLoadCmd(CModel* model, Tcl_Obj* name, Tcl_Interp* interp, int count,
                         Tcl_Obj* const words[]);

// The part words of the model files.
enum ModelPart {
    PartAll,
    PartModel,
    PartObject,
    PartParameter,
    PartProcedures,
    PartVariables,
    PartLog
};
TAV_API extern const char* const optionListParts[];
struct ModelParts {
    bool flag[PartLog + 1] = {};
};
// Reads part words as a load does (every word a part word; none: "-model").
TAV_API ModelParts ReadLoadParts(Tcl_Interp* interp, int count, Tcl_Obj* const words[]);

// Refuses file access in a safe interpreter.
TAV_API void CheckFileAccess(Tcl_Interp* interp);

// Writes each text to its file, all or nothing: every text goes to a new
// file beside its target first, then all are renamed over the targets, then
// the stale files are deleted. TCL_ERROR with the message, nothing changed.
struct PendingFile {
    TclObjPtr target;
    std::string text;
};
TAV_API int CommitFiles(Tcl_Interp* interp, const std::vector<PendingFile>& files,
                        const std::vector<TclObjPtr>& stale);
// Reads the whole file as UTF-8; false with Tcl's message when it cannot.
TAV_API bool ReadModelFile(Tcl_Interp* interp, Tcl_Obj* path, TclObjPtr* text);

// True while a load or restore evaluates its lines: after handlers do not
// run for them (a step they start runs its handlers).
TAV_API bool ModelLoading();

TAV_API int save_Init(Tcl_Interp* interp);

}  // namespace tav

#endif
