/*
 * Resets, saves and loads the whole model, as a snapshot object or as a set of files sharing one
 * base name. The part words become flags in ReadParts, and ModelSaveCmd and ModelLoadCmd pass
 * these to the snapshot or the file variant. A file save builds every text in memory before
 * CommitFiles touches the disk; a file load reads and checks every text before it resets the model
 * and evaluates them. The current model name and the load depth are process-wide state, not kept
 * per interpreter.
 */
#include "csave.h"

#include "tclprivate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "careas.h"
#include "ccommon.h"
#include "ccomment.h"
#include "clog.h"
#include "cmodel.h"
#include "cobject.h"
#include "comment.h"
#include "cstoch.h"
#include "ctav.h"
#include "cwriters.h"
#include "date.h"
#include "property.h"
#include "tclobjptr.h"

namespace tav {

namespace {

// Tcl_GetIndexFromObj returns the position in this table, so its order must match the enum below.
// Unique abbreviations are accepted too: "m" selects InitModelOnly.
const char* const optionStringsInit[] = {"all", "model", "comment", nullptr};
enum { InitAll, InitModelOnly, InitComment };

// init ?all|model|comment?
// Resets the model; without a word or with "all" also deletes the snapshots.
int InitCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // the message's usage text has always named only "model"
    CheckArity(objc, 1, 2, 1, "?model?");
    // These checks run before the option word is read, so they hold for "init comment" as well,
    // although that form deletes nothing.
    CheckKernelIdle("init");
    CheckLogNotWalked("init");
    if (HandlersRunning()) ThrowMessage("init is not allowed while event handlers run");
    int index = InitAll;
    if (objc == 2)
        CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], optionStringsInit, "option", 0, &index));
    switch (index) {
        case InitAll:
            Init_Model(interp);
            ResetModel(interp);
            break;
        case InitModelOnly:
            ResetModel(interp);
            break;
        case InitComment:
            // comments and everything else stay
            break;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// RC ?word ...?
// Appends the words to the text of the oldest comment, made when there is none.
// Result: the comment's text.
int RCCommentCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CObject* comment = CAdmin::Last(CommentAdmin);
    if (!comment) {
        comment = new CComment;
        if (CreateCommentCmd(comment, interp) != TCL_OK) return TCL_ERROR;
    }
    if (objc > 1) {
        TclObjPtr text(Tcl_ConcatObj(objc - 1, objv + 1));
        // The old text is duplicated because Tcl can't append to a shared value. Nothing is put
        // between the two texts: old text "a b" and the word c give "a bc".
        if (Tcl_Obj* old = GetNameObj(comment)) {
            TclObjPtr joined(Tcl_DuplicateObj(old));
            Tcl_AppendObjToObj(joined.get(), text.get());
            text = std::move(joined);
        }
        PutObjectName(comment, text.get());
    }
    // Asked for again, since PutObjectName may just have replaced the value, and a comment without
    // words or text has none.
    if (Tcl_Obj* name = GetNameObj(comment))
        Tcl_SetObjResult(interp, name);
    else
        Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

int WriteObjLine(Tcl_Interp*, Tcl_Obj* line, Tcl_Channel channel, Tcl_Obj* resultList) {
    // Tcl cannot append to a shared list. Testing this first means a refused call has written
    // nothing to the channel.
    if (resultList && Tcl_IsShared(resultList)) ThrowInternalError("the result list is shared");
    // the line may be new: hold it for both uses
    TclObjPtr held(line);
    if (channel) {
        Tcl_WriteObj(channel, line);
        Tcl_WriteChars(channel, "\n", 1);
    }
    if (resultList) Tcl_ListObjAppendElement(nullptr, resultList, line);
    return 0;
}

namespace {

// Made on first use and never destroyed: Tcl may be gone when static
// destructors run.
TclObjPtr& ModelName() {
    static TclObjPtr* name = new TclObjPtr;
    return *name;
}

}  // namespace

// The result is borrowed: a caller that needs it beyond the next SetModelName must hold its own
// reference.
Tcl_Obj* GetModelName() {
    return ModelName().get();
}

void SetModelName(Tcl_Obj* value) {
    ModelName().reset(value);
}

void Init_ModelName() {
    SetModelName(nullptr);
}

// Walks all areas once per rank, so a rank 2 step of the first area runs after a rank 1 step of
// the last one; within a rank the order of Areas() decides. A step whose rank lies outside 1 to
// kLastResetRank would not run at all.
int ResetModel(Tcl_Interp* interp) {
    CheckResetAllowed(interp);
    // traces run by the deletions may not start the kernel meanwhile
    const ModelResetScope resetting;
    // the reset steps of all areas by rank
    for (int rank = 1; rank <= kLastResetRank; ++rank) {
        for (const Area& area : Areas()) {
            for (const AreaReset& step : area.resets)
                if (step.reset && step.rank == rank) step.reset(interp);
        }
    }
    return TCL_OK;
}

// ---- model files ----

const char* const optionListParts[] = {"-all",        "-model",     "-object", "-parameter",
                                       "-procedures", "-variables", "-log",    nullptr};

namespace {

// The file parts in the order of deletion.
const char* const kExtensions[] = {".mp", ".mc", ".proc", ".var", ".log"};

// The number of LoadScope objects alive; ModelLoading reports whether it is above zero.
int loadDepth = 0;
constexpr int kMaxLoadDepth = 100;

// A load or restore under way: nested ones are bounded.
class LoadScope {
  public:
    LoadScope() {
        // Thrown before the count goes up, because a constructor that throws gets no destructor
        // call and the count would stay one too high. With 100 scopes alive the next one is
        // refused.
        if (loadDepth >= kMaxLoadDepth) ThrowMessage("error: model loads nested too deeply");
        ++loadDepth;
    }
    ~LoadScope() { --loadDepth; }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;
};

// Works on a duplicate, as base may be shared. The new value has no reference yet, so the caller
// must take one, which the callers here do with a TclObjPtr.
Tcl_Obj* PathOf(Tcl_Obj* base, const char* extension) {
    Tcl_Obj* path = Tcl_DuplicateObj(base);
    Tcl_AppendToObj(path, extension, -1);
    return path;
}

// The name Tcl's file-name translation gives (a leading "~" expanded).
TclObjPtr Translated(Tcl_Obj* path) {
    Tcl_DString ds;
    // On failure Tcl leaves nothing in the buffer to free, and the path is used as it stands, so
    // that opening it reports the problem.
    if (!Tcl_TranslateFileName(nullptr, Tcl_GetString(path), &ds)) return TclObjPtr(path);
    TclObjPtr result(Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds)));
    Tcl_DStringFree(&ds);
    return result;
}

// The buffer is filled only when the result is true; its mode must not be read otherwise.
bool Exists(Tcl_Obj* path, Tcl_StatBuf* buf) {
    return Tcl_FSStat(path, buf) == 0;
}

// The directory holding path.
TclObjPtr DirectoryOf(Tcl_Obj* path) {
    int n = 0;
    TclObjPtr parts(Tcl_FSSplitPath(path, &n));
    // A path of one element has no directory part, so it lies in the current directory. With more,
    // the last element is dropped: "a/b/m.mc" splits into three parts and the first two give
    // "a/b".
    if (n <= 1) return TclObjPtr(Tcl_NewStringObj(".", 1));
    return TclObjPtr(Tcl_FSJoinPath(parts.get(), n - 1));
}

// An existing file that a save could not replace or delete; a target that
// is a directory fails as opening it fails.
void CheckReplaceable(Tcl_Obj* path, bool target) {
    Tcl_StatBuf* buf = Tcl_AllocStatBuf();
    bool exists = Exists(path, buf);
    bool directory = exists && S_ISDIR(Tcl_GetModeFromStat(buf));
    // Freed before the first possible throw, since no object owns the buffer; the mode has already
    // been reduced to a flag.
    ckfree(reinterpret_cast<char*>(buf));
    // A file still to be created is not tested here; if its directory can't be written,
    // WriteTemporary fails on it.
    if (!exists) return;
    if (directory && target)
        ThrowMessage("couldn't open \"%s\": %s", Tcl_GetString(path), Tcl_ErrnoMsg(EISDIR));
    TclObjPtr dir = DirectoryOf(path);
    // Renaming over a file or deleting it changes the directory entry, so the directory's write
    // permission is what counts, not the file's own.
    if (directory || Tcl_FSAccess(dir.get(), W_OK) != 0)
        ThrowMessage("%s: access denied", Tcl_GetString(path));
}

// Together with the process id it keeps temporary names apart: target m.mc in process 4711 gives
// m.mc.new4711-1, then the next file ends in -2.
int temporaryCounter = 0;

void SetPosixMessage(Tcl_Interp* interp, const char* what, Tcl_Obj* path, int error) {
    Tcl_SetObjResult(
        interp, Tcl_ObjPrintf("%s \"%s\": %s", what, Tcl_GetString(path), Tcl_ErrnoMsg(error)));
}

// Writes text to a new file beside target; null with the message.
TclObjPtr WriteTemporary(Tcl_Interp* interp, const PendingFile& file) {
    Tcl_Obj* target = file.target.get();
    TclObjPtr temp(Tcl_ObjPrintf("%s.new%d-%d", Tcl_GetString(target), static_cast<int>(getpid()),
                                 ++temporaryCounter));
    // EXCL makes the open fail if the name is already taken, so no existing file is overwritten.
    // Lying beside the target, the file can later be renamed without crossing file systems.
    Tcl_Channel chan = Tcl_FSOpenFileChannel(nullptr, temp.get(), "WRONLY CREAT EXCL TRUNC", 0644);
    if (!chan) {
        // The message names the target, the file the user asked for, and not the temporary name.
        SetPosixMessage(interp, "couldn't open", target, Tcl_GetErrno());
        return TclObjPtr();
    }
    Tcl_SetChannelOption(nullptr, chan, "-encoding", "utf-8");
    int written = Tcl_WriteChars(chan, file.text.data(), static_cast<int>(file.text.size()));
    int error = written < 0 ? Tcl_GetErrno() : 0;
    // Closing flushes the buffered output, so a full disk may show up only here. An error already
    // found while writing is kept, as it is the earlier cause.
    if (Tcl_Close(nullptr, chan) != TCL_OK && !error) error = Tcl_GetErrno();
    if (written < 0 || error) {
        // EIO fills in when writing failed without leaving an error code.
        SetPosixMessage(interp, "error writing", target, error ? error : EIO);
        Tcl_FSDeleteFile(temp.get());
        return TclObjPtr();
    }
    return temp;
}

// How a save reads its part words.
struct SaveParts {
    ModelParts parts;
    // Name lists given after "-procedures" and "-variables", borrowed from the command's words;
    // null when no list was given.
    Tcl_Obj* procNames = nullptr;
    Tcl_Obj* varNames = nullptr;
};

// With save set, "-procedures {a b} -log" sets two flags and stores "a b" as procNames, while
// "-procedures -log" stores no list. A list whose first character is "-" is therefore read as a
// part word. With save null, "a b" is looked up as a part word and fails.
ModelParts ReadParts(Tcl_Interp* interp, int count, Tcl_Obj* const words[], SaveParts* save) {
    ModelParts p;
    if (count == 0) p.flag[PartModel] = true;
    for (int i = 0; i < count; ++i) {
        int index = 0;
        CheckTcl(Tcl_GetIndexFromObj(interp, words[i], optionListParts, "option", 0, &index));
        // The position in optionListParts serves directly as the ModelPart value, so the table and
        // the enum must keep the same order.
        p.flag[index] = true;
        // a save takes a name list after these words, unless it is a part word
        if (save && (index == PartProcedures || index == PartVariables) && i + 1 < count &&
            Tcl_GetString(words[i + 1])[0] != '-') {
            (index == PartProcedures ? save->procNames : save->varNames) = words[++i];
        }
    }
    return p;
}

bool Has(const ModelParts& p, ModelPart part) {
    return p.flag[part];
}

// Lines as a new list, made by writer.
TclObjPtr MakeLines(Tcl_Interp* interp, void (*writer)(Tcl_Interp*, Tcl_Obj*)) {
    // The holder's single reference keeps the list unshared while writer appends to it, which Tcl
    // requires.
    TclObjPtr list(Tcl_NewListObj(0, nullptr));
    writer(interp, list.get());
    return list;
}

// Evaluates a file's text at global level; the error information names the
// file and line as source does.
int EvalFileText(Tcl_Interp* interp, Tcl_Obj* text, Tcl_Obj* path) {
    // Without this flag Tcl turns a stray break or continue at the outermost level into an error.
    // With it such codes come back unchanged, and the test below counts everything but TCL_ERROR
    // as success, so a file may end early with return.
    reinterpret_cast<Interp*>(interp)->evalFlags |= TCL_ALLOW_EXCEPTIONS;
    int code = Tcl_EvalObjEx(interp, text, TCL_EVAL_GLOBAL);
    if (code != TCL_ERROR) return TCL_OK;
    int length = 0;
    const char* name = Tcl_GetStringFromObj(path, &length);
    const int limit = 150;
    // Long paths are cut for the message: a path of 200 bytes shows its first 150 followed by
    // "...".
    Tcl_AppendObjToErrorInfo(
        interp, Tcl_ObjPrintf("\n    (file \"%.*s%s\" line %d)", length > limit ? limit : length,
                              name, length > limit ? "..." : "", Tcl_GetErrorLine(interp)));
    return TCL_ERROR;
}

// Ends a failed load: the model is reset again, the error stays the result.
int FailLoad(Tcl_Interp* interp) {
    // Options and result are both held first, because the deletions done by ResetModel can run
    // scripts that overwrite them. They are put back afterwards, so the caller sees the error of
    // the failed file with its error information.
    TclObjPtr options(Tcl_GetReturnOptions(interp, TCL_ERROR));
    TclObjPtr result(Tcl_GetObjResult(interp));
    ResetModel(interp);
    Tcl_ResetResult(interp);
    Tcl_SetReturnOptions(interp, options.get());
    Tcl_SetObjResult(interp, result.get());
    return TCL_ERROR;
}

// All lists are made before the snapshot is changed, so an error while making them leaves its old
// contents. Procedures and variables are not stored in a snapshot.
int SaveToSnapshot(CModel* model, Tcl_Interp* interp, const ModelParts& p) {
    ObjRef ref(model);
    TclObjPtr objects = MakeLines(interp, ModelCreate);
    TclObjPtr parameters;
    TclObjPtr log;
    if (Has(p, PartAll) || Has(p, PartModel) || Has(p, PartParameter))
        parameters = MakeLines(interp, ModelParameter);
    if (Has(p, PartAll) || Has(p, PartLog)) log = MakeLines(interp, ModelLog);
    // Making the lines may have deleted the snapshot; the reference then gives null, and the old
    // pointer must not be used.
    model = ref.GetAs<CModel>();
    if (!model) ThrowMessage("model snapshot deleted during the backup");
    model->SetObjList(objects.get());
    // A part that was not asked for keeps the list the snapshot already had.
    if (parameters) model->SetParList(parameters.get());
    if (log) model->SetLogList(log.get());
    // Remembers the current model name, which LoadFromSnapshot makes current again after the
    // objects are restored.
    model->SetOrigin(GetModelName());
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int SaveToFiles(Tcl_Obj* name, Tcl_Interp* interp, const SaveParts& s) {
    const ModelParts& p = s.parts;
    TclObjPtr base(name);
    // a name that was only an ending leaves no file name
    const std::string_view text = Tcl_GetString(base.get());
#ifdef _WIN32
    const bool noFile = text.empty() || text.back() == '/' || text.back() == '\\';
#else
    const bool noFile = text.empty() || text.back() == '/';
#endif
    // An ending added to such a base would give a file with no name of its own: "dir/" would
    // become "dir/.mc".
    if (noFile) ThrowMessage("error: no model specified");
    bool write[5] = {};  // by kExtensions
    std::string texts[5];
    // The object file is written whatever the parts are; the other four depend on the flags.
    write[1] = true;
    texts[1] = LinesText(MakeLines(interp, ModelCreate).get());
    if (Has(p, PartAll) || Has(p, PartModel) || Has(p, PartParameter)) {
        write[0] = true;
        texts[0] = LinesText(MakeLines(interp, ModelParameter).get());
    }
    if (Has(p, PartAll) || Has(p, PartProcedures)) {
        write[2] = true;
        if (ModelProcedure(interp, s.procNames, &texts[2]) != TCL_OK) return TCL_ERROR;
    }
    if (Has(p, PartAll) || Has(p, PartVariables)) {
        write[3] = true;
        if (ModelVariable(interp, s.varNames, &texts[3]) != TCL_OK) return TCL_ERROR;
    }
    if (Has(p, PartAll) || Has(p, PartLog)) {
        write[4] = true;
        texts[4] = LinesText(MakeLines(interp, ModelLog).get());
    }
    std::vector<PendingFile> files;
    // Files of parts not saved now are deleted, so that a later load doesn't mix them with the new
    // objects. Saving with "-model" alone writes .mc and .mp and removes .proc, .var and .log.
    std::vector<TclObjPtr> stale;
    // written in the order of the writers, the stale deleted in the order of
    // the extensions
    for (int i : {1, 0, 2, 3, 4}) {
        TclObjPtr path(PathOf(base.get(), kExtensions[i]));
        if (write[i])
            files.push_back({path, std::move(texts[i])});
        else
            stale.push_back(path);
    }
    if (CommitFiles(interp, files, stale) != TCL_OK) return TCL_ERROR;
    // Set only after the files are in place, so a failed save keeps the old name.
    SetModelName(base.get());
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int LoadFromSnapshot(CModel* model, Tcl_Interp* interp, const ModelParts& p) {
    const bool all = Has(p, PartAll);
    const bool objects = all || Has(p, PartModel) || Has(p, PartObject);
    const bool parameters = all || Has(p, PartModel) || Has(p, PartParameter);
    // "-model" covers objects and parameters but not the log, which needs "-all" or "-log".
    const bool log = all || Has(p, PartLog);
    // the lines may delete the snapshot or change its lists
    TclObjPtr current(GetFullCmdObj(model));
    TclObjPtr name(Tcl_DuplicateObj(current.get()));
    TclObjPtr objList(model->GetObjList());
    TclObjPtr parList(model->GetParList());
    TclObjPtr logList_(model->GetLogList());
    TclObjPtr origin(model->GetOrigin());
    LoadScope scope;
    if (objects) {
        ResetModel(interp);
        if (tcl_EvalCommandList(interp, objList.get()) != TCL_OK) return TCL_ERROR;
        SetModelName(origin.get());
    }
    if (parameters && tcl_EvalCommandList(interp, parList.get()) != TCL_OK) return TCL_ERROR;
    if (log) {
        // Emptied first, so the restored entries replace the present ones instead of being added
        // to them.
        if (logList) logList->CleanUp();
        if (tcl_EvalCommandList(interp, logList_.get()) != TCL_OK) return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, name.get());
    return TCL_OK;
}

int LoadFromFiles(Tcl_Obj* name, Tcl_Interp* interp, const ModelParts& p) {
    TclObjPtr base(name);
    if (Tcl_GetString(base.get())[0] == '\0') ThrowMessage("error: no model specified");
    const bool all = Has(p, PartAll);
    const bool model = Has(p, PartModel);
    // by part: objects, parameters, procedures, variables, log
    bool want[5] = {all || model || Has(p, PartObject), all || model || Has(p, PartParameter),
                    all || model || Has(p, PartProcedures), all || model || Has(p, PartVariables),
                    all || Has(p, PartLog)};
    // Not the order of kExtensions: .mc and .mp change places, so subscripts can't be carried from
    // one table to the other.
    const char* const ext[5] = {".mc", ".mp", ".proc", ".var", ".log"};
    TclObjPtr paths[5];
    TclObjPtr texts[5];
    std::string warnings;
    for (int i = 0; i < 5; ++i) {
        if (!want[i]) continue;
        TclObjPtr untranslated(PathOf(base.get(), ext[i]));
        paths[i] = Translated(untranslated.get());
        if (ReadModelFile(nullptr, paths[i].get(), &texts[i])) continue;
        const char* missing = FormatMsg("model file \"%s\" does not exist or is not readable",
                                        Tcl_GetString(paths[i].get()));
        warnings.append(missing).append("\n");
        // Procedures and variables may be absent when they are only implied by "-all" or "-model".
        // A set saved with "-model" has neither, so loading it the same way gives two warnings and
        // goes on. Asked for by their own word alone, a missing file is an error.
        if ((i == 2 || i == 3) && (all || model)) {
            want[i] = false;
            continue;
        }
        Tcl_AppendResult(interp, missing, (char*)nullptr);
        return TCL_ERROR;
    }
    // A text cut off inside a brace or quote is refused here, while the present model is still
    // untouched.
    for (int i = 0; i < 5; ++i) {
        if (want[i] && !Tcl_CommandComplete(Tcl_GetString(texts[i].get())))
            ThrowMessage("model file \"%s\" is incomplete", Tcl_GetString(paths[i].get()));
    }
    // Entered before the reset, so a load refused for its nesting depth has not emptied the model.
    LoadScope scope;
    if (want[0]) ResetModel(interp);
    // procedures and globals before the parameter lines, whose scripts may
    // use them
    for (int i : {0, 2, 3, 1, 4}) {
        if (!want[i]) continue;
        if (i == 4 && logList) logList->CleanUp();
        // A failure in any of the files empties the whole model, even if only one part was being
        // loaded.
        if (EvalFileText(interp, texts[i].get(), paths[i].get()) != TCL_OK) return FailLoad(interp);
    }
    // Loading parts without the objects leaves the current name as it is.
    if (want[0]) SetModelName(base.get());
    if (Tcl_Obj* current = GetModelName()) {
        // The result is the warnings, one to a line, followed by the model name. Without a current
        // name the result is left as the evaluation set it.
        Tcl_Obj* result = Tcl_NewStringObj(warnings.data(), static_cast<int>(warnings.size()));
        Tcl_AppendObjToObj(result, current);
        Tcl_SetObjResult(interp, result);
    }
    return TCL_OK;
}

}  // namespace

ModelParts ReadLoadParts(Tcl_Interp* interp, int count, Tcl_Obj* const words[]) {
    return ReadParts(interp, count, words, nullptr);
}

// Called only on the file paths; snapshots are saved and restored in a safe interpreter too.
void CheckFileAccess(Tcl_Interp* interp) {
    if (Tcl_IsSafe(interp))
        ThrowMessage("error: model files are not accessible in a safe interpreter");
}

bool ModelLoading() {
    return loadDepth > 0;
}

int CommitFiles(Tcl_Interp* interp, const std::vector<PendingFile>& files,
                const std::vector<TclObjPtr>& stale) {
    // a name Tcl cannot translate (an unknown user after "~") fails with
    // Tcl's own message, as opening it would
    for (const PendingFile& file : files) {
        Tcl_DString ds;
        if (!Tcl_TranslateFileName(interp, Tcl_GetString(file.target.get()), &ds)) return TCL_ERROR;
        Tcl_DStringFree(&ds);
    }
    // All targets and stale files are checked before the first temporary file is made, so a throw
    // here has nothing to clean up.
    for (const PendingFile& file : files) CheckReplaceable(file.target.get(), true);
    for (const TclObjPtr& path : stale) CheckReplaceable(path.get(), false);
    std::vector<TclObjPtr> temps;
    auto dropTemps = [&temps]() {
        for (const TclObjPtr& temp : temps) Tcl_FSDeleteFile(temp.get());
    };
    for (const PendingFile& file : files) {
        TclObjPtr temp = WriteTemporary(interp, file);
        if (!temp) {
            // Removes the temporary files of the earlier entries; WriteTemporary has already dealt
            // with its own.
            dropTemps();
            return TCL_ERROR;
        }
        temps.push_back(temp);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (Tcl_FSRenameFile(temps[i].get(), files[i].target.get()) != TCL_OK) {
            // Read before the temporary files are deleted, because those calls can change the
            // error code.
            int error = Tcl_GetErrno();
            temps.erase(temps.begin(), temps.begin() + static_cast<long>(i));
            dropTemps();
            SetPosixMessage(interp, "error writing", files[i].target.get(), error);
            return TCL_ERROR;
        }
    }
    Tcl_StatBuf* buf = Tcl_AllocStatBuf();
    for (const TclObjPtr& path : stale) {
        if (Exists(path.get(), buf) && Tcl_FSDeleteFile(path.get()) != TCL_OK) {
            // Freed here as well, since the throw skips the release after the loop.
            ckfree(reinterpret_cast<char*>(buf));
            ThrowMessage("%s: access denied", Tcl_GetString(path.get()));
        }
    }
    ckfree(reinterpret_cast<char*>(buf));
    return TCL_OK;
}

// interp may be null, as in LoadFromFiles, which words its own message. The text is handed over
// only on success, so the caller's value stays unchanged on failure.
bool ReadModelFile(Tcl_Interp* interp, Tcl_Obj* path, TclObjPtr* text) {
    Tcl_Channel chan = Tcl_FSOpenFileChannel(interp, path, "r", 0);
    if (!chan) return false;
    Tcl_SetChannelOption(nullptr, chan, "-encoding", "utf-8");
    // a value may hold Ctrl-Z: no character ends the file
    Tcl_SetChannelOption(nullptr, chan, "-eofchar", "");
    TclObjPtr content(Tcl_NewObj());
    int read = Tcl_ReadChars(chan, content.get(), -1, 0);
    // Saved before Tcl_Close, which can set a new error code.
    int error = read < 0 ? Tcl_GetErrno() : 0;
    Tcl_Close(nullptr, chan);
    if (read < 0) {
        if (interp) SetPosixMessage(interp, "error reading", path, error);
        return false;
    }
    *text = content;
    return true;
}

int ModelSaveCmd(CModel* model, Tcl_Obj* name, Tcl_Interp* interp, int count,
                 Tcl_Obj* const words[]) {
    SaveParts s;
    s.parts = ReadParts(interp, count, words, &s);
    // a handler runs in the middle of an event: its stays are half moved
    if (HandlersRunning() && KernelBusy()) CheckKernelIdle(model ? "backup" : "model save");
    // A reference, so the flag added below also reaches SaveToFiles through s. "-log" alone thus
    // saves objects, parameters and log, while "-object" alone stays without parameters.
    ModelParts& p = s.parts;
    // every save writes the objects
    if (!Has(p, PartAll) && !Has(p, PartModel) && !Has(p, PartObject)) p.flag[PartModel] = true;
    Tcl_ResetResult(interp);
    if (model) return SaveToSnapshot(model, interp, p);
    CheckFileAccess(interp);
    return SaveToFiles(name, interp, s);
}

int ModelLoadCmd(CModel* model, Tcl_Obj* name, Tcl_Interp* interp, int count,
                 Tcl_Obj* const words[]) {
    ModelParts p = ReadParts(interp, count, words, nullptr);
    // Stricter than a save: loading needs an idle kernel in every case, while a save is refused
    // only when handlers run with the kernel busy.
    CheckKernelIdle(model ? "restore" : "model load");
    // the log part empties the log first, the object part resets the model
    if (logList && (Has(p, PartAll) || Has(p, PartModel) || Has(p, PartObject) || Has(p, PartLog)))
        logList->CheckEditable(model ? "restore" : "model load");
    if (model) return LoadFromSnapshot(model, interp, p);
    CheckFileAccess(interp);
    return LoadFromFiles(name, interp, p);
}

int save_Init(Tcl_Interp* interp) {
    // The command procedures report many errors by throwing, and an exception must not pass
    // through Tcl's C code, so they are registered through Guarded.
    Tcl_CreateObjCommand(interp, "RC", Guarded<RCCommentCmd>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "init", Guarded<InitCmd>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
