#include "cmodel.h"

#include <climits>
#include <cstring>
#include <vector>

#include "ccommon.h"
#include "cobject.h"
#include "csave.h"
#include "cwriters.h"

namespace tav {

CModel::~CModel() {
    CleanUp();
}

// Callers append to the list: one handed out elsewhere is copied first.
Tcl_Obj* CModel::Get(TclObjPtr& list) {
    if (!list) {
        list.reset(Tcl_NewListObj(0, nullptr));
    } else if (Tcl_IsShared(list.get())) {
        list.reset(Tcl_DuplicateObj(list.get()));
    }
    return list.get();
}

void CModel::Reset() {
    ResetObjList();
    ResetParList();
    ResetLogList();
}

void CModel::CleanUp() {
    Reset();
    SetOrigin(nullptr);
}

}  // namespace tav

// ---- the model class command and the snapshot commands ----

namespace tav {

namespace {

int modelCounter = 1;

CObject* MakeModel(Tcl_Interp*) {
    return new CModel;
}

// Destroys the snapshot when its command goes.
void DeleteModel(ClientData object) {
    if (object) delete static_cast<CModel*>(object);
}

void DestroyModel(CObject* object) {
    DeleteModel(object);
}

int ModelCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

const ClassInfo kModelClass = {"model",           ModelAdmin,  &modelCounter, MakeModel,
                               Guarded<ModelCmd>, DeleteModel, nullptr};

// The file name of a snapshot's save and load without the first of the
// endings ".mc", ".mp" and ".log" it ends in.
TclObjPtr SnapshotBase(Tcl_Obj* fileName) {
    int length = 0;
    const char* s = Tcl_GetStringFromObj(fileName, &length);
    if (length == 0) ThrowMessage("error: no model specified");
    for (const char* ending : {".mc", ".mp", ".log"}) {
        int n = static_cast<int>(strlen(ending));
        if (length >= n && strcmp(s + length - n, ending) == 0)
            return TclObjPtr(Tcl_NewStringObj(s, length - n));
    }
    return TclObjPtr(fileName);
}

// The class form's file name without ".mc" or ".mp", else without ".log".
TclObjPtr ClassBase(Tcl_Obj* fileName) {
    int length = 0;
    const char* s = Tcl_GetStringFromObj(fileName, &length);
    if (length == 0) ThrowMessage("error: filename is empty");
    if (s[0] == '-') ThrowMessage("error: option not exptected at this point");
    for (const char* ending : {".mc", ".mp", ".log"}) {
        int n = static_cast<int>(strlen(ending));
        if (length >= n && strcmp(s + length - n, ending) == 0)
            return TclObjPtr(Tcl_NewStringObj(s, length - n));
    }
    return TclObjPtr(fileName);
}

// The selected snapshot lists: object, parameter, log.
struct Selected {
    bool objects, parameters, log;
};

Selected SelectParts(Tcl_Interp* interp, int count, Tcl_Obj* const words[]) {
    ModelParts p = ReadLoadParts(interp, count, words);
    const bool all = p.flag[PartAll];
    const bool model = p.flag[PartModel];
    return {all || model || p.flag[PartObject], all || model || p.flag[PartParameter],
            all || p.flag[PartLog]};
}

int ListLength(Tcl_Obj* list) {
    int n = 0;
    Tcl_ListObjLength(nullptr, list, &n);
    return n;
}

// $model length ?part ...?
// The number of lines of the selected lists.
int LengthCmd(CModel* model, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Selected s = SelectParts(interp, objc - 2, objv + 2);
    long long n = 0;
    if (s.objects) n += ListLength(model->GetObjList());
    if (s.parameters) n += ListLength(model->GetParList());
    if (s.log) n += ListLength(model->GetLogList());
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(n));
    return TCL_OK;
}

// $model content ?part ...?
// A list of the selected lists, in the order object, parameter, log.
int ContentCmd(CModel* model, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Selected s = SelectParts(interp, objc - 2, objv + 2);
    TclObjPtr result(Tcl_NewObj());
    if (s.objects) Tcl_ListObjAppendElement(nullptr, result.get(), model->GetObjList());
    if (s.parameters) Tcl_ListObjAppendElement(nullptr, result.get(), model->GetParList());
    if (s.log) Tcl_ListObjAppendElement(nullptr, result.get(), model->GetLogList());
    Tcl_SetObjResult(interp, result.get());
    return TCL_OK;
}

// $model save fileName ?part ...?
// Writes the selected lists to files, all or nothing; the object list makes
// the base name the origin. Result: the file names written.
int SaveCmd(CModel* model, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, INT_MAX, 2, "filename ?options?");
    TclObjPtr base = SnapshotBase(objv[2]);
    Selected s = SelectParts(interp, objc - 3, objv + 3);
    CheckFileAccess(interp);
    std::vector<PendingFile> files;
    TclObjPtr names(Tcl_NewObj());
    auto add = [&](bool selected, const char* extension, Tcl_Obj* list) {
        if (!selected) return;
        Tcl_Obj* path = Tcl_DuplicateObj(base.get());
        Tcl_AppendToObj(path, extension, -1);
        Tcl_DString ds;
        TclObjPtr target(path);
        if (Tcl_TranslateFileName(nullptr, Tcl_GetString(path), &ds)) {
            target.reset(Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds)));
            Tcl_DStringFree(&ds);
        }
        files.push_back({target, LinesText(list)});
        Tcl_ListObjAppendElement(nullptr, names.get(), target.get());
    };
    add(s.objects, ".mc", model->GetObjList());
    add(s.parameters, ".mp", model->GetParList());
    add(s.log, ".log", model->GetLogList());
    if (CommitFiles(interp, files, {}) != TCL_OK) return TCL_ERROR;
    if (s.objects) model->SetOrigin(base.get());
    Tcl_SetObjResult(interp, names.get());
    return TCL_OK;
}

// $model load fileName ?part ...?
// Appends the whole text of each selected file to its list; the object file
// makes the base name the origin. Result: the file names read.
int LoadCmd(CModel* model, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, INT_MAX, 2, "filename ?options?");
    TclObjPtr base = SnapshotBase(objv[2]);
    Selected s = SelectParts(interp, objc - 3, objv + 3);
    CheckFileAccess(interp);
    TclObjPtr names(Tcl_NewObj());
    struct Kind {
        bool selected;
        const char* extension;
        void (CModel::*set)(Tcl_Obj*);
        Tcl_Obj* (CModel::*get)();
    };
    const Kind kinds[] = {{s.objects, ".mc", &CModel::SetObjList, &CModel::GetObjList},
                          {s.parameters, ".mp", &CModel::SetParList, &CModel::GetParList},
                          {s.log, ".log", &CModel::SetLogList, &CModel::GetLogList}};
    for (const Kind& kind : kinds) {
        if (!kind.selected) continue;
        TclObjPtr path(Tcl_DuplicateObj(base.get()));
        Tcl_AppendToObj(path.get(), kind.extension, -1);
        Tcl_DString ds;
        if (Tcl_TranslateFileName(nullptr, Tcl_GetString(path.get()), &ds)) {
            path.reset(Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds)));
            Tcl_DStringFree(&ds);
        }
        TclObjPtr text;
        if (!ReadModelFile(interp, path.get(), &text)) return TCL_ERROR;
        Tcl_ListObjAppendElement(nullptr, (model->*kind.get)(), text.get());
        Tcl_ListObjAppendElement(nullptr, names.get(), path.get());
    }
    if (s.objects) model->SetOrigin(base.get());
    Tcl_SetObjResult(interp, names.get());
    return TCL_OK;
}

enum ModelWord {
    MwOrigin = OwShared,
    MwLength,
    MwContent,
    MwSave,
    MwLoad,
    MwBackup,
    MwRestore,
    MwEnd
};
constexpr auto kModelWords = JoinWords(
    kSharedObjectWords, {"origin", "length", "content", "save", "load", "backup", "restore"});
static_assert(kModelWords.size() == MwEnd);

// $model ?option ...?
// The shared object words and the snapshot's own.
int ModelCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* model = static_cast<CModel*>(cd);
    int index = OwNamespace;
    if (objc > 1) CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], kModelWords, "option", 0, &index));
    switch (index) {
        // $model origin ?fileName?
        case MwOrigin:
            CheckArity(objc, 2, 3, 2, "?filename?");
            if (objc == 3) model->SetOrigin(objv[2]);
            if (Tcl_Obj* origin = model->GetOrigin())
                Tcl_SetObjResult(interp, origin);
            else
                Tcl_ResetResult(interp);
            return TCL_OK;
        // $model length ?part ...?
        case MwLength:
            return LengthCmd(model, interp, objc, objv);
        // $model content ?part ...?
        case MwContent:
            return ContentCmd(model, interp, objc, objv);
        // $model save fileName ?part ...?
        case MwSave:
            return SaveCmd(model, interp, objc, objv);
        // $model load fileName ?part ...?
        case MwLoad:
            return LoadCmd(model, interp, objc, objv);
        // $model backup ?part ...?
        case MwBackup:
            return ModelSaveCmd(model, nullptr, interp, objc - 2, objv + 2);
        // $model restore ?part ...?
        case MwRestore:
            return ModelLoadCmd(model, nullptr, interp, objc - 2, objv + 2);
        default:
            return ObjectCommand(model, "model", interp, index, objc, objv);
    }
}

// The snapshot a command name stands for.
CModel* FindSnapshot(Tcl_Interp* interp, Tcl_Obj* name) {
    int length = 0;
    const char* s = Tcl_GetStringFromObj(name, &length);
    if (length == 0) ThrowMessage("error: modelCmd is empty");
    if (s[0] == '-') ThrowMessage("error: option not exptected at this point");
    Tcl_CmdInfo info;
    if (Tcl_GetCommandInfo(interp, s, &info) && info.objProc == Guarded<ModelCmd> &&
        CAdmin::Has(ModelAdmin, static_cast<CObject*>(info.objClientData)))
        return static_cast<CModel*>(info.objClientData);
    Tcl_AppendResult(interp, "model \"", s, "\" does not exist", (char*)nullptr);
    ThrowKeepResult();
}

enum ModelClassWord { McSave = CwShared, McLoad, McBackup, McRestore, McOrigin, McEnd };
constexpr auto kModelClassWords =
    JoinWords(kSharedClassWords, {"save", "load", "backup", "restore", "origin"});
static_assert(kModelClassWords.size() == McEnd);

// model ?word ...?
// Without a word a snapshot with an automatic name; the shared class words;
// saving and loading files, backing up into and restoring from snapshots,
// the model name. Any other word is the file name of a load.
int Create_Model(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateAutomatic(kModelClass, interp);
    int index = 0;
    if (Tcl_GetIndexFromObj(interp, objv[1], kModelClassWords, "option", 0, &index) != TCL_OK) {
        // model fileName ?part ...?: the bad-option message stays in front
        Tcl_AppendResult(interp, ", or ", (char*)nullptr);
        TclObjPtr base = ClassBase(objv[1]);
        return ModelLoadCmd(nullptr, base.get(), interp, objc - 2, objv + 2);
    }
    switch (index) {
        // model save fileName ?part ...?
        case McSave: {
            CheckArity(objc, 3, INT_MAX, 2, "filename ?options?");
            TclObjPtr base = ClassBase(objv[2]);
            return ModelSaveCmd(nullptr, base.get(), interp, objc - 3, objv + 3);
        }
        // model load fileName ?part ...?
        case McLoad: {
            CheckArity(objc, 3, INT_MAX, 2, "filename ?options?");
            TclObjPtr base = ClassBase(objv[2]);
            Tcl_ResetResult(interp);
            return ModelLoadCmd(nullptr, base.get(), interp, objc - 3, objv + 3);
        }
        // model backup modelCmd ?part ...?
        case McBackup: {
            CheckArity(objc, 3, INT_MAX, 2, "modelCmd ?options?");
            CModel* model = FindSnapshot(interp, objv[2]);
            return ModelSaveCmd(model, nullptr, interp, objc - 3, objv + 3);
        }
        // model restore modelCmd ?part ...?
        case McRestore: {
            CheckArity(objc, 3, INT_MAX, 2, "modelCmd ?options?");
            CModel* model = FindSnapshot(interp, objv[2]);
            return ModelLoadCmd(model, nullptr, interp, objc - 3, objv + 3);
        }
        // model origin ?name?
        case McOrigin:
            CheckArity(objc, 2, 3, 2, "?filename?");
            if (objc == 3) SetModelName(objv[2]);
            if (Tcl_Obj* name = GetModelName())
                Tcl_SetObjResult(interp, name);
            else
                Tcl_ResetResult(interp);
            return TCL_OK;
        default:
            return ClassCommand(kModelClass, interp, index, objc, objv);
    }
}

}  // namespace

int CreateModelCmd(CObject* object, Tcl_Interp* interp) {
    TclObjPtr name(Object_FindCommandObj(interp, "model", &modelCounter));
    return Object_CreateCmd(interp, name.get(), Guarded<ModelCmd>, object, DeleteModel);
}

void Init_Model(Tcl_Interp* interp) {
    ResetArea(interp, ModelAdmin, DestroyModel);
    modelCounter = 1;
}

int model_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "model", Guarded<Create_Model>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
