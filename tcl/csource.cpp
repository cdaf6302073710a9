// The `src` class command, the source object command and the sample words.
#include "csource.h"

#include "tclprivate.h"

#include <string>

#include "ccommon.h"
#include "cconstr.h"
#include "cconv.h"
#include "cdate.h"
#include "cobject.h"
#include "csearch.h"
#include "cstjob.h"
#include "cstoch.h"
#include "distrib.h"
#include "job.h"
#include "property.h"
#include "stack.h"
#include "station.h"
#include "tclobjptr.h"
#include "tech.h"

namespace tav {

const char* const optionStringsSourceCheck[] = {"create", nullptr};
const char* const optionStringsSourceAfter[] = {"create", nullptr};
const SourceHandler cListSourceCheck[] = {ShCreateCheck, ShSourceCount};
const SourceHandler cListSourceAfter[] = {ShCreateAfter, ShSourceCount};

int GetSourceCheckSize() {
    return 1;
}
int GetSourceAfterSize() {
    return 1;
}

namespace {

int sourceCounter = 1;

CObject* MakeSource(Tcl_Interp*) {
    return new CSource;
}

void DestroySource(CObject* object) {
    DeleteSource(object);
}

PropertyStore& SourceStore() {
    return CSource::getPropManager();
}

const ClassInfo kSourceClass = {
    "src", SourceAdmin, &sourceCounter, MakeSource, Guarded<SourceCmd>, DeleteSource, SourceStore};

// Whether the object had a command that is deleted now (its destruction
// waits for the command running handlers to return).
bool CommandGone(const CObject* object) {
    CObjectFeatures* f = GetFeatures(object);
    if (!f || f->IsSubObject() || !f->GetCmdToken()) return false;
    return (reinterpret_cast<Command*>(f->GetCmdToken())->flags & CMD_IS_DELETED) != 0;
}

// The job a sample word names: "job \"%s\" not found" when no live command
// has the name, "\"%s\" is not a job" when its command is no job's.
CJob* SampleJob(Tcl_Interp* interp, Tcl_Obj* word) {
    const char* name = Tcl_GetString(word);
    Tcl_Command token = *name ? Tcl_FindCommand(interp, name, nullptr, 0) : nullptr;
    Tcl_CmdInfo info;
    if (!token || (reinterpret_cast<Command*>(token)->flags & CMD_IS_DELETED) ||
        !Tcl_GetCommandInfoFromToken(token, &info))
        ThrowMessage("job \"%s\" not found", name);
    auto* object = static_cast<CObject*>(info.objClientData);
    if (!info.isNativeObjectProc || !JobAdmin->Has(object) || !GetFeatures(object))
        ThrowMessage("\"%s\" is not a job", name);
    return static_cast<CJob*>(object);
}

// The kernel works on the source: its samples stay as they are.
void RefuseWhileWorking(CSource* src) {
    if (!src || !src->IsWorking()) return;
    TclObjPtr name(GetFullCmdObj(src));
    ThrowMessage("the samples of \"%s\" cannot be removed or changed while it creates a job",
                 Tcl_GetString(name.get()));
}

// ---- the sample words ----

const char* const kSampleWords[] = {"job",  "src",  "create", "rest",   "distrib", "stack",
                                    "tech", "pass", "count",  "remove", "index",   nullptr};
enum SampleWord {
    SmJob,
    SmSrc,
    SmCreate,
    SmRest,
    SmDistrib,
    SmStack,
    SmTech,
    SmPass,
    SmCount,
    SmRemove,
    SmIndex
};

bool IsReadOnly(int word) {
    return word == SmSrc || word == SmTech || word == SmPass || word == SmRemove || word == SmIndex;
}

// ... rest ?DATE-WORDS?
// The arrival timer through the date grammar. The grammar scans texts with
// ::clock, which may run scripts that remove the sample: it works on a copy.
int SampleRest(CSample* sample, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const ObjRef alive(sample);
    CPeriod timer(sample->GetTimer());
    const int code = DateCmd(&timer, interp, 4, objc, objv);
    if (code != TCL_OK) return code;
    if (!alive.IsAlive()) ThrowMessage("sample removed while its rest was set");
    sample->PutTimer(timer);
    return TCL_OK;
}

// ... create ?COUNT?
// Jobs still to create: a whole number, or "Inf" (any negative number) for
// unlimited.
int SampleCreate(CSample* sample, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 5) {
        double count = 0;
        CheckTcl(tclObj2Space(interp, objv[4], &count, SPACE_INF));
        sample->PutCreate(count < 0 ? -1 : static_cast<int>(count));
    }
    Tcl_SetObjResult(interp, space2tclObj(sample->GetCreate(), SPACE_INF));
    return TCL_OK;
}

// ... count ?N?
// The numbering counter of the created jobs' names (0: no number).
int SampleCount(CSample* sample, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 5) {
        int n = 0;
        CheckTcl(tclObj2Int32(interp, objv[4], &n));
        if (n < 0) ThrowMessage("count < 0 not accepted");
        sample->PutEnumerate(n);
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(sample->GetEnumerate()));
    return TCL_OK;
}

// ---- the source words ----

const char* const kSourceWords[] = {"::",     "variables", "procs",    "name",   "refcount",
                                    "rename", "del",       "objtype",  "sample", "check",
                                    "after",  "events",    "property", nullptr};
enum SourceWord { SwSample = OwShared, SwCheck, SwAfter, SwEvents, SwProperty };

const char* const kListWords[] = {"append", "insert", "length", "clear", nullptr};
enum ListWord { LwAppend, LwInsert, LwLength, LwClear };

// $src sample ?I ?J? | I WORD ?VALUE? | append JOB | insert I JOB | length | clear?
// The template jobs of the samples, a range of them, one sample's words, or
// a change of the list.
int SourceSample(CSource* src, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Tcl_ResetResult(interp);
    if (objc > 6) ThrowUsage(2, "?index option value?");
    const int count = src->GetLength();
    if (objc == 2) return count == 0 ? TCL_OK : GetSampleList(interp, src, 1, -1);
    int i = 0;
    if (tclObj2ClampedInt(objv[2], &i)) {
        if (objc == 3) return GetSampleList(interp, src, i, i);
        VerifyIndices(interp, count, i, i);
        int j = 0;
        if (tclObj2ClampedInt(objv[3], &j)) {
            if (objc != 4) ThrowUsage(4);
            return GetSampleList(interp, src, i, j);
        }
        return SampleCmd(src->GetIndex(i), interp, objc, objv, OtSource);
    }
    switch (LookupWord(interp, objv[2], kListWords, "option")) {
        // $src sample append JOB
        case LwAppend: {
            CheckArity(objc, 4, 4, 2, "jobCmd");
            CJob* job = SampleJob(interp, objv[3]);
            if (!src->Link(job))
                ThrowMessage("error while appending job \"%s\"", Tcl_GetString(objv[3]));
            Tcl_SetObjResult(interp, Tcl_NewIntObj(src->GetLength()));
            return TCL_OK;
        }
        // $src sample insert I JOB
        case LwInsert: {
            CheckArity(objc, 5, 5, 2, "index jobCmd");
            int position = 0;
            CheckTcl(tclObj2Int32(interp, objv[3], &position));
            VerifyIndices(interp, static_cast<long long>(count) + 1, position, position);
            CJob* job = SampleJob(interp, objv[4]);
            if (!src->Link(job, position))
                ThrowMessage("error while appending job \"%s\"", Tcl_GetString(objv[4]));
            Tcl_ResetResult(interp);
            return TCL_OK;
        }
        // $src sample length
        case LwLength:
            CheckArity(objc, 3, 3, 3);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(count));
            return TCL_OK;
        // $src sample clear
        // The samples go; the source's own property values stay.
        default:
            CheckArity(objc, 3, 3, 3);
            RefuseWhileWorking(src);
            src->Cleanup();
            return TCL_OK;
    }
}

// $src check|after EVENT ?option ...?
// The create checks or after-create handlers through the shared handler
// words; a handler removed by its id reports TCL_OK.
int SourceHandlers(CSource* src, ConstraintType type, Tcl_Interp* interp, int objc,
                   Tcl_Obj* const objv[]) {
    if (objc < 3) ThrowUsage(2, "event ?option ...?");
    const bool check = type == CtCheck;
    int event = 0;
    CheckTcl(Tcl_GetIndexFromObj(interp, objv[2],
                                 check ? optionStringsSourceCheck : optionStringsSourceAfter,
                                 "event", 0, &event));
    const SourceHandler slot = check ? cListSourceCheck[event] : cListSourceAfter[event];
    const int code = ConstraintCmd(src, type, src->ConstraintSlot(slot), interp, 3, objc, objv);
    return code == kConstraintRemoved ? TCL_OK : code;
}

const char* const kEventsWords[] = {"type", "check", "after", "all", "error", "count", nullptr};
enum EventsWord { EwType, EwCheck, EwAfter, EwAll, EwError, EwCount };

// $src events ?type|check|after|all|error|count?
// The event words of the handler lists, or the sums of their error counts
// or of their numbers of handlers.
int SourceEvents(CSource* src, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?type?");
    const int type = objc == 3 ? LookupWord(interp, objv[2], kEventsWords, "type") : EwAll;
    if (type == EwError || type == EwCount) {
        int sum = 0;
        for (int i = 0; i < ShSourceCount; ++i) {
            CConstraintList* list = src->GetConstraintList(static_cast<SourceHandler>(i));
            sum += type == EwError ? CConstraintList::GetErrorCount(list)
                                   : CConstraintList::Length(list);
        }
        Tcl_SetObjResult(interp, Tcl_NewIntObj(sum));
        return TCL_OK;
    }
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    auto append = [list](const char* const* words, Tcl_Obj* kind) {
        for (const char* const* w = words; *w; ++w) {
            Tcl_Obj* item = Tcl_NewStringObj(*w, -1);
            if (kind) {
                Tcl_Obj* pair[2] = {kind, item};
                item = Tcl_NewListObj(2, pair);
            }
            Tcl_ListObjAppendElement(nullptr, list, item);
        }
    };
    if (type == EwType) {
        Tcl_ListObjAppendElement(nullptr, list, OBJ_CHECK);
        Tcl_ListObjAppendElement(nullptr, list, OBJ_AFTER);
    }
    if (type == EwCheck) append(optionStringsSourceCheck, nullptr);
    if (type == EwAfter) append(optionStringsSourceAfter, nullptr);
    if (type == EwAll) {
        append(optionStringsSourceCheck, OBJ_CHECK);
        append(optionStringsSourceAfter, OBJ_AFTER);
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// src ?used|table|count|create|property ...?
// Without a word a source with an automatic name; the result is its name.
int Create_Source(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateAutomatic(kSourceClass, interp);
    return ClassCommand(kSourceClass, interp, LookupWord(interp, objv[1], kClassWords, "option"),
                        objc, objv);
}

}  // namespace

void CheckSampleChange(const CSample* sample) {
    RefuseWhileWorking(CSample::GetSource(sample));
}

// ... sample I WORD ?VALUE?
// One sample's words; the word is objv[3].
int SampleCmd(CSample* sample, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
              unsigned owner) {
    if (objc < 4) ThrowUsage(2, "option ?value?");
    if (!sample) throw NullpointerException("SampleCmd", -1);
    const int word = LookupWord(interp, objv[3], kSampleWords, "option");
    if (word == SmRest) return SampleRest(sample, interp, objc, objv);
    CheckArity(objc, 4, 5, 2, "option ?value?");
    if (IsReadOnly(word) && objc != 4) ThrowUsage(4);
    Tcl_ResetResult(interp);
    switch (word) {
        // ... job ?JOB?
        case SmJob:
            if (objc == 5) {
                CJob* job = GetPtrFromAdmin<CJob>(interp, objv[4], JobAdmin);
                CheckSampleChange(sample);
                sample->PutJob(job);
            }
            Tcl_SetObjResult(interp, GetFullCmdObj(sample->GetJob()));
            return TCL_OK;
        // ... src
        case SmSrc:
            Tcl_SetObjResult(interp, GetFullCmdObj(sample->GetSource()));
            return TCL_OK;
        case SmCreate:
            return SampleCreate(sample, interp, objc, objv);
        // ... distrib ?VALUE?
        case SmDistrib:
            if (objc == 5) {
                CDistrib* d = nullptr;
                CheckTcl(GetDistribFromObject(interp, objv[4], &d));
                sample->PutStoch(d);
            }
            if (Tcl_Obj* value = GetObjFromDistrib(sample->GetStoch()))
                Tcl_SetObjResult(interp, value);
            return TCL_OK;
        // ... stack ?WORD?
        case SmStack:
            return StackCmd(sample, sample->GetStack(), interp, objc, objv, 4);
        // ... tech
        case SmTech:
            if (CTech* tech = sample->GetTech()) Tcl_SetObjResult(interp, GetFullCmdObj(tech));
            return TCL_OK;
        // ... pass
        case SmPass: {
            CPass* pass = sample->GetPass();
            CTech* tech = pass ? pass->GetTech() : nullptr;
            Tcl_SetObjResult(interp, Tcl_NewIntObj(tech ? tech->GetStepIndex(pass->GetStep()) : 0));
            return TCL_OK;
        }
        case SmCount:
            return SampleCount(sample, interp, objc, objv);
        // ... remove
        // The sample goes (its template job stays); result: the samples left.
        case SmRemove: {
            CheckSampleChange(sample);
            CSource* src = sample->GetSource();
            if (!src || !src->UnLink(sample)) ThrowMessage("sample could not be removed");
            Tcl_SetObjResult(interp, Tcl_NewIntObj(src->GetLength()));
            return TCL_OK;
        }
        // ... index
        // The position on the other side: in the source from a job, among the
        // template job's samples from the source.
        default: {
            const int position =
                owner == OtSource ? (sample->GetJob() ? sample->GetJob()->FindSample(sample) : 0)
                                  : (sample->GetSource() ? sample->GetSource()->Find(sample) : 0);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(position));
            return TCL_OK;
        }
    }
}

// $src ?option ...?
// The shared object words, then the source's own.
int SourceCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* src = static_cast<CSource*>(cd);
    int index = OwNamespace;
    if (objc > 1) index = LookupWord(interp, objv[1], kSourceWords, "option");
    switch (index) {
        case SwSample:
            return SourceSample(src, interp, objc, objv);
        case SwCheck:
        case SwAfter:
            return SourceHandlers(src, index == SwCheck ? CtCheck : CtAfter, interp, objc, objv);
        case SwEvents:
            return SourceEvents(src, interp, objc, objv);
        // $src property NAME ?VALUE?
        case SwProperty:
            return CSource::getPropManager().evaluateObjCmd(interp, objc, objv, src);
        default:
            return ObjectCommand(src, "src", interp, index, objc, objv);
    }
}

int GetSampleList(Tcl_Interp* interp, CSource* source, int first, int last) {
    const int count = source->GetLength();
    if (last == -1) last = count;
    VerifyIndices(interp, count, first, last);
    Tcl_ResetResult(interp);
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    int i = 1;
    for (CSample* s = source->NextSample(nullptr); s && i <= last; s = source->NextSample(s), ++i)
        if (i >= first) Tcl_ListObjAppendElement(nullptr, list, GetFullCmdObj(s->GetJob()));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int GetSampleList(Tcl_Interp* interp, CJob* job, int first, int last) {
    const int count = job->GetSampleLength();
    if (last == -1) last = count;
    VerifyIndices(interp, count, first, last);
    Tcl_ResetResult(interp);
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    int i = 1;
    for (CSample* s = job->NextSample(nullptr); s && i <= last; s = job->NextSample(s), ++i)
        if (i >= first) Tcl_ListObjAppendElement(nullptr, list, GetFullCmdObj(s->GetSource()));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// The station's full name and "_src", looked up from the global namespace:
// `m1 sample`, `::m1 sample`, `this sample` and `context station sample`
// reach one source.
CSource* StationSource(Tcl_Interp* interp, CStation* station) {
    TclObjPtr name(GetFullCmdObj(station));
    const std::string shown = std::string(Tcl_GetString(name.get())) + "_src";
    const std::string qualified = "::" + shown;
    Tcl_Command token = Tcl_FindCommand(interp, qualified.c_str(), nullptr, 0);
    if (token) {
        Tcl_CmdInfo info;
        if ((reinterpret_cast<Command*>(token)->flags & CMD_IS_DELETED) ||
            !Tcl_GetCommandInfoFromToken(token, &info) || !info.isNativeObjectProc ||
            !SourceAdmin->Has(static_cast<CObject*>(info.objClientData)) ||
            !GetFeatures(static_cast<CObject*>(info.objClientData)))
            ThrowMessage("%s: wrong object", shown.c_str());
        return static_cast<CSource*>(info.objClientData);
    }
    TclObjPtr text(Tcl_NewStringObj(qualified.c_str(), -1));
    if (CreateSource(interp, text.get()) != TCL_OK) ThrowKeepResult();
    token = Tcl_FindCommand(interp, qualified.c_str(), nullptr, 0);
    Tcl_CmdInfo info;
    if (!token || !Tcl_GetCommandInfoFromToken(token, &info) ||
        !SourceAdmin->Has(static_cast<CObject*>(info.objClientData)))
        ThrowMessage("source \"%s\" could not be made", shown.c_str());
    return static_cast<CSource*>(info.objClientData);
}

int MakeJobSample(Tcl_Interp* interp, CJob* job, Tcl_Obj* techName, Tcl_Obj* stepWord) {
    if (Tcl_GetCharLength(techName) == 0) ThrowMessage("technology name must not be empty");
    auto* tech = GetPtrFromAdmin<CTech>(interp, techName, TechAdmin);
    int index = 0;
    CheckTcl(tclObj2Int32(interp, stepWord, &index));
    CStep* step = tech->GetStep(index);
    CObject* target = step->GetStation();
    const unsigned kind = CObject::GetObjType(target);
    if (kind != OtMachine && kind != OtQueue)
        ThrowMessage("step %d of \"%s\" does not target a machine or queue", index,
                     Tcl_GetString(techName));
    CPass* pass = tech->Pass(step, job->GetSpec());
    if (!pass) ThrowMessage("pass not found");
    CSource* src = StationSource(interp, static_cast<CStation*>(target));
    CSample* sample = src->Link(job);
    if (!sample) {
        TclObjPtr name(GetFullCmdObj(job));
        ThrowMessage("error while appending job \"%s\"", Tcl_GetString(name.get()));
    }
    auto* stack = new CStack;
    stack->Push(pass);
    sample->AttachStack(stack);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int CreateSource(Tcl_Interp* interp, Tcl_Obj* name) {
    return CreateNamed(kSourceClass, interp, name);
}

int CreateSourceCmd(CObject* source, Tcl_Interp* interp) {
    if (!source) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    TclObjPtr name(Object_FindCommandObj(interp, kSourceClass.word, kSourceClass.counter));
    return Object_CreateCmd(interp, name.get(), kSourceClass.objectProc, source, DeleteSource);
}

void DeleteSource(ClientData object) {
    if (DeferDestruction(DeleteSource, object)) return;
    auto* src = static_cast<CSource*>(object);
    if (!src || !SourceAdmin->Has(src)) return;
    src->Retire();
    delete src;
}

void SourceIdReset() {
    sourceCounter = 1;
}

void Init_Source(Tcl_Interp* interp) {
    ResetArea(interp, SourceAdmin, DestroySource);
    SourceIdReset();
}

int source_Init(Tcl_Interp* interp) {
    CSource::CommandGone = CommandGone;
    Tcl_CreateObjCommand(interp, "src", Guarded<Create_Source>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
