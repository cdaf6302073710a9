#include "cjob.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "ccommon.h"
#include "cconv.h"
#include "cobject.h"
#include "csave.h"
#include "csearch.h"
#include "csource.h"
#include "cstation.h"
#include "cstjob.h"
#include "ctav.h"
#include "date.h"
#include "property.h"
#include "smallvec.h"
#include "stack.h"
#include "station.h"
#include "tclobjptr.h"
#include "tech.h"

namespace tav {

namespace {

int jobCounter = 1;

CObject* MakeJob(Tcl_Interp*) {
    return new CJob;
}

void DestroyJob(CObject* object) {
    DeleteJob(object);
}

PropertyStore& JobStore() {
    return CJob::getPropManager();
}

// ---- the object command's words ----

enum JobWord {
    JwState = OwShared,
    JwCtime,
    JwDate,
    JwSize,
    JwPriority,
    JwQuantity,
    JwEnable,
    JwSpec,
    JwTag,
    JwTech,
    JwStation,
    JwPass,
    JwCheck,
    JwEnter,
    JwPlace,
    JwUnplace,
    JwSample,
    JwChildren,
    JwParent,
    JwProperty
};
// WfOwn: the word changes only the job itself (`place` links it in through
// the kernel, which notes the station's change).
constexpr WordEntry kJobOwnWords[] = {"state",
                                      "ctime",
                                      {"date", WfOwn},
                                      {"size", WfOwn},
                                      {"priority", WfOwn},
                                      {"quantity", WfOwn},
                                      {"enable", WfOwn},
                                      {"spec", WfOwn},
                                      {"tag", WfOwn},
                                      "tech",
                                      "station",
                                      "pass",
                                      "check",
                                      "enter",
                                      {"place", WfOwn},
                                      "unplace",
                                      "sample",
                                      "children",
                                      "parent",
                                      "property"};
constexpr auto kJobWords = JoinWords(kSharedObjectWords, kJobOwnWords);

// ---- what the commands change ----

// A job at no station, without parent and children: no remembered transfer
// walk reads it.
bool Unread(const CJob* job) {
    return job && job->countStations() == 0 && !job->GetParent() &&
           !job->GetNextChild(nullptr, false);
}

// A word that changes only the job itself, of a job no walk reads.
bool JobKeepsMemo(ClientData cd, int objc, Tcl_Obj* const objv[]) {
    return Unread(static_cast<const CJob*>(cd)) && (kJobWords.FlagsOf(objc, objv, 1) & WfOwn);
}

// A new job stands nowhere.
const char* const kCreateWord[] = {"create", nullptr};

bool CreateKeepsMemo(ClientData, int objc, Tcl_Obj* const objv[]) {
    return objc == 1 || (objc == 3 && WordIs(objc, objv, 1, kCreateWord));
}

constexpr Tcl_ObjCmdProc* kJobProc = Guarded<JobCmd, false, nullptr, JobKeepsMemo>;

// ---- class command ----

const ClassInfo kJobClass = {"job", JobAdmin, &jobCounter, MakeJob, kJobProc, DeleteJob, JobStore};

enum JobClassWord { JcPlace = CwShared };
constexpr const char* kJobOwnClassWords[] = {"place"};
constexpr auto kJobClassWords = JoinWords(kSharedClassWords, kJobOwnClassWords);
const char* const kPlaceWord[] = {"place", nullptr};

// job ?used|table|count|create|property|place ...?
// Without a word a job with an automatic name; the result is its name.
int Create_Job(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateAutomatic(kJobClass, interp);
    const int index = LookupWord(interp, objv[1], kJobClassWords, "option");
    switch (index) {
        // job count place ?N?
        case CwCount:
            if (objc == 2) break;
            if (objc > 4) ThrowUsage(2, "?place integer?");
            LookupWord(interp, objv[2], kPlaceWord, "option");
            {
                int n = -1;
                if (objc == 4) CheckTcl(Tcl_GetIntFromObj(interp, objv[3], &n));
                return Job_CountPlace(interp, n);
            }
        // job place ?N?
        case JcPlace: {
            int n = -1;
            if (objc == 3) CheckTcl(Tcl_GetIntFromObj(interp, objv[2], &n));
            return Job_Placed(interp, n);
        }
        default:
            break;
    }
    return ClassCommand(kJobClass, interp, index, objc, objv);
}

// ---- object command ----

const char* const kStateWords[] = {"forward", "busy",  "ready",   "down",   "block",
                                   "enter",   "leave", "station", "sample", nullptr};

// $job state ?WORD?
// Without a word the job's state word (empty outside the system); with one
// a count of its stays, or whether it entered or left.
int JobStateWord(CJob* job, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc > 4) ThrowUsage(2, "?option? ?boolean?");
    if (objc == 4) ThrowUsage(2, "?option?");
    if (objc == 2) {
        Tcl_SetObjResult(interp, jobState2tclObj(job->GetState()));
        return TCL_OK;
    }
    int n = 0;
    switch (LookupWord(interp, objv[2], kStateWords, "option")) {
        case 0:
            n = job->GetJobReadyState();
            break;
        case 1:
            n = job->GetJobSubState(3);
            break;
        case 2:
            n = job->GetJobSubState(2);
            break;
        case 3:
            n = job->GetJobSubState(0);
            break;
        case 4:
            n = job->GetJobSubState(1);
            break;
        case 5:
            n = job->IsSupplied() ? 1 : 0;
            break;
        case 6:
            n = job->HasLeaved() ? 1 : 0;
            break;
        case 7:
            n = job->countStations();
            break;
        case 8:
            n = job->GetSampleLength();
            break;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(n));
    return TCL_OK;
}

const char* const kCtimeIndexWords[] = {"all", "length", "clear", nullptr};
const char* const kCtimeKindWords[] = {"machine", "queue", "all", "id", "date", nullptr};
const char* const kCtimeLogWords[] = {"down", "on", "all", nullptr};

void CheckPeriod(CJobMonitor* mon, int i) {
    if (i < 1 || i > mon->GetLength()) throw IndexOutOfRangeException(1, mon->GetLength());
}

// A value is set in a period from 1 on ("all" and 0 name none).
void CheckNewPeriod(CJobMonitor* mon, int i) {
    const long long bound = LastSettablePeriod(mon->GetLength());
    if (i < 1 || i > bound) throw IndexOutOfRangeException(1, bound);
}

// $job ctime length|clear
// $job ctime I|all date ?DATE?
// $job ctime I|all machine|queue|all|id down|on|all ?NAME ?TIME??
// The job monitor's periods, their start dates and the times by state name.
int JobCtime(CJob* job, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc < 3 || objc > 7) ThrowUsage(2, "index value1 value2 ?time?");
    CJobMonitor* mon = job->GetMonitor();
    int i = 0;
    bool numeric = tclObj2ClampedInt(objv[2], &i);
    if (!numeric) {
        const int w = LookupWord(interp, objv[2], kCtimeIndexWords, "option");
        if (w == 1 || w == 2) {
            if (objc != 3) ThrowUsage(3);
            if (w == 2) job->ClearCTime();
            Tcl_SetObjResult(interp, Tcl_NewIntObj(mon->GetLength()));
            return TCL_OK;
        }
        i = 0;
    }
    if (objc == 3) ThrowUsage(2, "index value1 value2 ?time?");
    const int kind = LookupWord(interp, objv[3], kCtimeKindWords, "option");
    if (kind == 4) {
        if (objc > 5) ThrowUsage(3, "?value?");
        if (objc == 5) {
            long long d = 0;
            tclObj2Time(interp, objv[4], &d);
            if (d < 0) ThrowMessage("infinitive dates are not accepted");
            CheckNewPeriod(mon, i);
            mon->PutDate(i, d);
        } else if (numeric) {
            CheckPeriod(mon, i);
        }
        Tcl_SetObjResult(interp, time2tclObj(mon->GetDate(i)));
        return TCL_OK;
    }
    if (objc == 4) ThrowUsage(3, "value1 value2 ?value?");
    if (kind == 3 && objc > 5) ThrowUsage(4, "value2");
    if (kind == 2 && objc > 6) ThrowUsage(4, "value2");
    const int logWord = LookupWord(interp, objv[4], kCtimeLogWords, "option");
    const JobLogType log = logWord == 0 ? JlDown : logWord == 1 ? JlOn : JlBoth;
    if (log == JlBoth && objc > 6) ThrowUsage(4);
    const int stationType = kind == 0 ? StMachine : kind == 1 ? StQueue : StBoth;
    if (objc == 7) {
        long long t = 0;
        tclObj2Time(interp, objv[6], &t);
        if (t < 0) ThrowMessage("infinitive times are not accepted");
        CheckNewPeriod(mon, i);
        mon->PutCTime(log, i, stationType, Tcl_GetString(objv[5]), t);
    }
    if (numeric) CheckPeriod(mon, i);
    if (kind == 3) {
        Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
        for (const char* n : mon->Ids(i, log))
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(n, -1));
        Tcl_SetObjResult(interp, list);
        return TCL_OK;
    }
    const char* name = objc >= 6 ? Tcl_GetString(objv[5]) : nullptr;
    Tcl_SetObjResult(interp, time2tclObj(mon->GetCTime(log, i, stationType, name)));
    return TCL_OK;
}

const char* const kDateWords[] = {"esd", "enter", "fbusy", "lbusy", "leave", "edd", "ldd", nullptr};

// $job date esd|enter|fbusy|lbusy|leave|edd|ldd ?DATE?
// Reads or sets one of the job's dates by the core's rules. Result: the date.
int JobDate(CJob* job, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 4, 2, "option ?date?");
    const int w = LookupWord(interp, objv[2], kDateWords, "option");
    if (objc == 4) {
        long long d = 0;
        tclObj2Time(interp, objv[3], &d);
        switch (w) {
            case 0:
                job->PutFBT(d);
                break;
            case 1:
                job->PutSysEnterDate(d);
                break;
            case 2:
                // a load restores the date: the other jobs at its stations
                // keep theirs
                if (ModelLoading() && !KernelBusy())
                    job->RestoreFirstBusyDate(d);
                else
                    job->PutFirstBusyDate(d);
                break;
            case 3:
                job->PutLastBusyDate(d);
                break;
            case 4:
                job->PutSysLeaveDate(d);
                break;
            case 5:
                job->PutFET(d);
                break;
            case 6:
                job->PutSET(d);
                break;
        }
    }
    long long v = 0;
    switch (w) {
        case 0:
            v = job->GetFBT();
            break;
        case 1:
            v = job->GetSysEnterDate();
            break;
        case 2:
            v = job->GetFirstBusyDate();
            break;
        case 3:
            v = job->GetLastBusyDate();
            break;
        case 4:
            v = job->GetSysLeaveDate();
            break;
        case 5:
            v = job->GetFET();
            break;
        case 6:
            v = job->GetSET();
            break;
    }
    Tcl_SetObjResult(interp, time2tclObj(v));
    return TCL_OK;
}

// $job size|quantity ?VALUE?
// A number of 0 or more; the stations holding the job recount its load.
// An infinite quantity is refused (it would multiply processing times), and
// so is any change while the job is being split.
int JobSpace(CJob* job, int word, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, word == JwSize ? "?space?" : "?quantity?");
    if (objc == 3) {
        double v = 0;
        CheckTcl(tclObj2Space(interp, objv[2], &v, SPACE_FRACTION));
        RefuseWhileSplit(job, word == JwSize ? "size" : "quantity");
        if (word == JwSize) {
            job->PutSize(v);
        } else {
            if (std::isinf(v)) ThrowMessage("quantity must be finite");
            job->PutQuantity(v);
        }
    }
    Tcl_SetObjResult(interp,
                     Tcl_NewDoubleObj(word == JwSize ? job->GetSize() : job->GetQuantity()));
    return TCL_OK;
}

// $job priority ?N?
// An integer of 0 or more. Result: the priority.
int JobPriority(CJob* job, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?priority?");
    if (objc == 3) {
        int p = 0;
        CheckTcl(tclObj2Int32(interp, objv[2], &p));
        if (p < 0) ThrowMessage("priority must not be less than 0");
        job->PutPriority(p);
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(job->GetPriority()));
    return TCL_OK;
}

const char* const kAllWord[] = {"all", nullptr};

// $job tag ?VALUE?
// The variable `tag` of the job's namespace, set through the shared word
// `::` with the value as one word. Result: the tag, empty when unset.
int JobTag(CJob* job, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?tagValue?");
    if (objc == 3) {
        int n = 0;
        if (!tclObj2ClampedInt(objv[2], &n)) LookupWord(interp, objv[2], kAllWord, "option");
        TclObjPtr held[] = {TclObjPtr(objv[0]), TclObjPtr(OBJ_OBJCONTEXT), TclObjPtr(OBJ_VARIABLE),
                            TclObjPtr(OBJ_TAG), TclObjPtr(objv[2])};
        Tcl_Obj* words[] = {held[0].get(), held[1].get(), held[2].get(), held[3].get(),
                            held[4].get()};
        ObjRef alive(job);
        CheckTcl(ImplementStandardCommands(job, interp, 5, words, OwNamespace));
        if (!alive.IsAlive()) ThrowMessage("job deleted while its tag was set");
    }
    CObjectFeatures* f = GetFeatures(job);
    Tcl_Obj* value = f ? f->GetVariableObj("tag") : nullptr;
    Tcl_SetObjResult(interp, value ? value : Tcl_NewObj());
    return TCL_OK;
}

const char* const kLengthWord[] = {"length", nullptr};

// $job station ?length | I ?J? | I WORD ...?
// The stations of the job's stays, their number, or one stay's words.
int JobStation(CJob* job, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const int count = job->countStations();
    if (objc == 2) {
        if (count == 0) return TCL_OK;
        return GetStationList(interp, job, 1, -1);
    }
    int i = 0;
    if (!tclObj2ClampedInt(objv[2], &i)) {
        LookupWord(interp, objv[2], kLengthWord, "option");
        Tcl_SetObjResult(interp, Tcl_NewIntObj(count));
        return TCL_OK;
    }
    if (objc == 3) return GetStationList(interp, job, i, i);
    int j = 0;
    if (tclObj2ClampedInt(objv[3], &j)) {
        if (objc > 4) ThrowUsage(4);
        return GetStationList(interp, job, i, j);
    }
    VerifyIndices(interp, count, i, i);
    return StationJobCmd(job->GetJobContIndex(i), interp, objc, objv, OtJob);
}

const char* const kSampleOptions[] = {"length", "-station", nullptr};

// $job sample ?length | I ?J? | I WORD ?VALUE?? | ?-station STATION? TECH PASSIX
// The sources of the samples that use the job as template, their number,
// one sample's words, or a new sample at the source of a step's station.
int JobSample(CJob* job, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const int count = job->GetSampleLength();
    if (objc == 2) return count == 0 ? TCL_OK : GetSampleList(interp, job, 1, -1);
    int i = 0;
    if (tclObj2ClampedInt(objv[2], &i)) {
        if (objc == 3) return GetSampleList(interp, job, i, i);
        int j = 0;
        if (tclObj2ClampedInt(objv[3], &j)) {
            if (objc > 4) ThrowUsage(4);
            return GetSampleList(interp, job, i, j);
        }
        VerifyIndices(interp, count, i, i);
        return SampleCmd(job->GetSample(i), interp, objc, objv, OtJob);
    }
    int at = 2;
    int option = 0;
    while (at < objc &&
           Tcl_GetIndexFromObj(nullptr, objv[at], kSampleOptions, "option", 0, &option) == TCL_OK) {
        if (option == 0) {
            if (at > 2) break;
            if (objc != 3) ThrowUsage(3);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(count));
            return TCL_OK;
        }
        if (at + 1 >= objc)
            ThrowMessage("missing argument for option \"%s\"", Tcl_GetString(objv[at]));
        // a machine, else a queue (the queue lookup's message); the sample is
        // made at the source of the step's station all the same
        CObject* station = nullptr;
        try {
            tcl_GetPtrFromAdmin(interp, Tcl_GetString(objv[at + 1]), MachineAdmin, &station);
        } catch (...) {
            station = nullptr;
        }
        if (!station)
            tcl_GetPtrFromAdmin(interp, Tcl_GetString(objv[at + 1]), QueueAdmin, &station);
        Tcl_ResetResult(interp);
        at += 2;
    }
    if (objc - at != 2) ThrowUsage(2, "techCmd passIx");
    return MakeJobSample(interp, job, objv[at], objv[at + 1]);
}

// $job children ?length | I ?WORD ?VALUE???
// The child jobs (alive or not), their number, one child, or one link's words.
int JobChildren(CJob* job, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc > 5) ThrowUsage(2, "?index option ?value??");
    CList<CJobChildCont>* children = job->Children();
    if (objc == 2) {
        Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
        for (CJobChildCont* l = children->ListFirst(); l; l = l->NextRight())
            Tcl_ListObjAppendElement(nullptr, list, GetFullCmdObj(l->GetChildJob()));
        Tcl_SetObjResult(interp, list);
        return TCL_OK;
    }
    int i = 0;
    if (!tclObj2ClampedInt(objv[2], &i)) {
        LookupWord(interp, objv[2], kLengthWord, "option");
        Tcl_SetObjResult(interp, Tcl_NewIntObj(children->ListLength()));
        return TCL_OK;
    }
    const int n = children->ListLength();
    if (i < 1 || i > n) throw IndexOutOfRangeException(1, n);
    CJobChildCont* link = children->ListElement(i);
    if (objc == 3) {
        Tcl_SetObjResult(interp, GetFullCmdObj(link->GetChildJob()));
        return TCL_OK;
    }
    return JobChildCmd(link, interp, 3, objc, objv);
}

// $job parent ?job ?NAME?? | ?id|alive ?VALUE??
// The parent job; `parent job NAME` makes the job a child of NAME (an empty
// name removes the link). A job cannot become a child of itself or of one of
// its descendants.
int JobParent(CJob* job, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc > 4) ThrowUsage(2, "?option ?value??");
    if (objc == 2 || std::string_view(Tcl_GetString(objv[2])) == "job") {
        if (objc == 4) {
            CJob* parent = GetPtrFromAdmin<CJob>(interp, objv[3], JobAdmin);
            if (parent && parent->IsSelfOrAncestor(job))
                ThrowMessage(
                    "job \"%s\" cannot become a child of \"%s\": it is that job or one "
                    "of its ancestors",
                    Tcl_GetString(objv[0]), Tcl_GetString(objv[3]));
            if (parent && !job->FamilyFits(parent))
                ThrowMessage(
                    "job \"%s\" cannot become a child of \"%s\": the family would be deeper "
                    "than %d generations",
                    Tcl_GetString(objv[0]), Tcl_GetString(objv[3]), CJob::kMaxFamilyDepth);
            job->PutParent(parent);
        }
        Tcl_SetObjResult(interp, GetFullCmdObj(job->GetParentJob()));
        return TCL_OK;
    }
    return JobChildCmd(job->GetParent(), interp, 2, objc, objv);
}

// ---- placing ----

const char* const kPlaceOptions[] = {"-stack", "-station", "-index", nullptr};

// The station named: a machine, else a queue; null for an empty name.
CStation* StationByName(Tcl_Interp* interp, Tcl_Obj* name) {
    const char* text = Tcl_GetString(name);
    if (!*text) return nullptr;
    CObject* o = nullptr;
    try {
        tcl_GetPtrFromAdmin(interp, text, MachineAdmin, &o);
    } catch (...) {
        o = nullptr;
    }
    if (!o) {
        try {
            tcl_GetPtrFromAdmin(interp, text, QueueAdmin, &o);
        } catch (...) {
            o = nullptr;
        }
    }
    Tcl_ResetResult(interp);
    if (!o) ThrowMessage("error: \"%s\" does not exist or is not a machine/queue", text);
    return static_cast<CStation*>(o);
}

struct StackOwner {
    CStack* stack = nullptr;
    ~StackOwner() { delete stack; }
    void Reset(CStack* s) {
        delete stack;
        stack = s;
    }
};

enum PlaceMode { PmCheck, PmEnter, PmPlace };

// $job check|enter|place ?-station STATIONS? ?-stack STACK? ?-index N? ?TECH PASSIX ?TECH PASSIX??
// check: the entry check at each station in turn, rolled back at once; the
// word of the first refusal, or "able". enter: the full entry check and a
// transfer into each station; place: links the job in without checks. The
// stays of enter and place are parallel to each other; a failure takes the
// job off the stations of this call only. Result: the position of the last
// new stay.
int JobPlace(CJob* job, PlaceMode mode, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc <= 3)
        ThrowUsage(2, "?-station stationCmd? ?-stack {{techCmd passIx} ...}? ?-index index?");
    StackOwner route;
    bool stackGiven = false;
    bool stationsGiven = false;
    CSmallVec<CStation*, 4> stations;
    int position = -1;
    int i = 2;
    while (i < objc) {
        int option = 0;
        if (Tcl_GetIndexFromObj(nullptr, objv[i], kPlaceOptions, "option", 0, &option) != TCL_OK)
            break;
        if (i + 1 >= objc)
            ThrowMessage("missing argument for option \"%s\"", Tcl_GetString(objv[i]));
        Tcl_Obj* value = objv[i + 1];
        switch (option) {
            case 0: {
                CStack* s = nullptr;
                CheckTcl(tcl_GetStackFromObj(interp, value, &s, job));
                route.Reset(s);
                stackGiven = true;
                break;
            }
            case 1: {
                int n = 0;
                Tcl_Obj** names = nullptr;
                CheckTcl(Tcl_ListObjGetElements(interp, value, &n, &names));
                stations.Clear();
                for (int k = 0; k < n; ++k) stations.PushBack(StationByName(interp, names[k]));
                stationsGiven = true;
                break;
            }
            case 2:
                CheckTcl(tclObj2Int32(interp, value, &position));
                break;
        }
        i += 2;
    }
    if (i < objc) {
        if (stackGiven) ThrowMessage("stack cannot be given in previous version place command");
        const int n = objc - i;
        if (n != 2 && n != 4) ThrowUsage(i, "techCmd1 passIx1 ?techCmd2 passIx2?");
        route.Reset(new CStack);
        for (int k = i; k < objc; k += 2) {
            CTech* tech = GetTechOrBranch(interp, objv[k]);
            int ix = 0;
            CheckTcl(Tcl_GetIntFromObj(interp, objv[k + 1], &ix));
            const int spec = tech ? tech->GetSpecIndex(job->GetSpec()) : 0;
            CPass* pass = spec ? tech->GetPass(spec, ix) : nullptr;
            if (!pass) ThrowMessage("pass not found");
            if (!route.stack->First() || route.stack->First()->GetPass() != pass)
                route.stack->Push(pass);
        }
    }
    // no -station, or an empty list: the target of the route's top pass
    if (!stationsGiven || stations.Empty()) stations.PushBack(nullptr);
    const bool hasRoute = route.stack && route.stack->First();
    for (CStation* s : stations)
        if (!s && !hasRoute)
            ThrowMessage("job \"%s\" has no route and no station to be placed at",
                         Tcl_GetString(objv[0]));
    if (mode == PmCheck) {
        TransferStatus status = TsAble;
        CStationJob* link = job->GetCheckLink();
        for (CStation* s : stations) {
            // Each check's records go at once, also when a handler fails;
            // those of a check this one is nested in stay.
            struct Rollback {
                CStationJob* link;
                CStationJobCont* mark;
                ~Rollback() { link->CheckRollback(mark, TsError); }
            } rollback{link, link->CheckFreeze()};
            bool pending = false;
            status = job->CheckEnter(route.stack, s, nullptr, &pending);
            if (status != TsAble) break;
        }
        char buf[kConvBufferSize];
        Tcl_SetObjResult(interp, Tcl_NewStringObj(transfer2a(status, buf), -1));
        return TCL_OK;
    }
    // This call's own stays; the ones from before stay whatever happens.
    // A part that merged into its parent loses its command once the call
    // has done with it.
    struct KillMerged {
        ~KillMerged() { CStation::KillMergedParts(); }
    } killMerged;
    CSmallVec<ObjRef, 4> made;
    CStationJob* last = nullptr;
    // the route's own target, named when placing fails
    CPass* top = hasRoute ? route.stack->First()->GetPass() : nullptr;
    CObject* routeTarget = top ? top->GetStation() : nullptr;
    for (int k = 0; k < stations.Size(); ++k) {
        CStation* s = stations[k];
        // every stay a copy of the route; the last one takes the route itself
        CStack* stack = k + 1 < stations.Size() ? CStack::Clone(route.stack)
                                                : std::exchange(route.stack, nullptr);
        // a load restores the stay: its lines give its phase and rests
        const EnterType type =
            mode == PmPlace && ModelLoading() && !KernelBusy() ? EnterRestored : EnterPlaced;
        CStationJob* sj = job->Place(stack, s, position, mode == PmEnter, type);
        // merged: the stay is the parent's, and the job stands nowhere new
        if (sj && sj->GetJob() != job) continue;
        if (!sj) {
            for (const ObjRef& r : made)
                if (auto* m = r.GetAs<CStationJob>()) m->UnPlaceQuietly();
            CObject* target = s;
            if (!target) target = routeTarget;
            TclObjPtr name(GetFullCmdObj(target));
            ThrowMessage("job \"%s\" could not be placed at station \"%s\"", Tcl_GetString(objv[0]),
                         Tcl_GetString(name.get()));
        }
        made.PushBack(ObjRef(sj));
        last = sj;
    }
    for (const ObjRef& a : made) {
        for (const ObjRef& b : made) {
            auto* sa = a.GetAs<CStationJob>();
            auto* sb = b.GetAs<CStationJob>();
            if (!sa || !sb || sa == sb || !sa->GetStack() || !sb->GetStack()) continue;
            if (sa->GetStack()->First() && sb->GetStack()->First())
                sa->GetStack()->First()->AddParallelChild(sb->GetStack()->First());
        }
    }
    // tied, a stay is held by the output down of a partner's station
    if (made.Size() > 1)
        for (const ObjRef& a : made)
            if (auto* sa = a.GetAs<CStationJob>()) sa->UpdateParallelDown(false);
    Tcl_SetObjResult(interp, Tcl_NewIntObj(job->FindJobCont(last)));
    return TCL_OK;
}

// $job unplace
// Takes the job off all its stations; an error names a station that keeps it.
int JobUnplace(CJob* job, Tcl_Interp* interp, int objc) {
    if (objc > 2) ThrowUsage(2);
    // a check or entry under way may hold one of the station jobs
    if (HandlersRunning()) ThrowMessage("unplace is not allowed while event handlers run");
    if (!job->UnPlace()) {
        TclObjPtr name(GetFullCmdObj(CStationJob::GetStation(job->FirstStation())));
        ThrowMessage("job could not be unplaced from station \"%s\"", Tcl_GetString(name.get()));
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

void RefuseWhileSplit(const CJob* job, const char* word) {
    if (ModelLoading() && !KernelBusy()) return;
    if (job && job->HasSplitInProgress())
        ThrowMessage("%s cannot be changed while the job is being split", word);
}

// $job ?option ...?
// The shared object words, then the job's own.
int JobCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* job = static_cast<CJob*>(cd);
    int index = OwNamespace;
    if (objc > 1) index = LookupWord(interp, objv[1], kJobWords, "option");
    if (index >= JwState && index <= JwChildren) Tcl_ResetResult(interp);
    switch (index) {
        case JwState:
            return JobStateWord(job, interp, objc, objv);
        case JwCtime:
            return JobCtime(job, interp, objc, objv);
        case JwDate:
            return JobDate(job, interp, objc, objv);
        case JwSize:
        case JwQuantity:
            return JobSpace(job, index, interp, objc, objv);
        case JwPriority:
            return JobPriority(job, interp, objc, objv);
        // $job enable ?BOOLEAN?
        case JwEnable:
            CheckArity(objc, 2, 3, 2, "?boolean?");
            if (objc == 3) {
                int flag = 0;
                CheckTcl(Tcl_GetBooleanFromObj(interp, objv[2], &flag));
                job->PutEnable(flag != 0);
            }
            Tcl_SetObjResult(interp, Tcl_NewIntObj(job->GetEnable() ? 1 : 0));
            return TCL_OK;
        // $job spec ?VALUE?
        case JwSpec:
            CheckArity(objc, 2, 3, 2, "?specValue?");
            if (objc == 3) job->PutSpec(Tcl_GetString(objv[2]));
            Tcl_SetObjResult(interp, Tcl_NewStringObj(job->GetSpec(), -1));
            return TCL_OK;
        case JwTag:
            return JobTag(job, interp, objc, objv);
        // $job tech
        case JwTech:
            CheckArity(objc, 2, 2, 2);
            if (CTech* t = job->GetTech()) Tcl_SetObjResult(interp, GetFullCmdObj(t));
            return TCL_OK;
        case JwStation:
            return JobStation(job, interp, objc, objv);
        // $job pass
        case JwPass: {
            CheckArity(objc, 2, 2, 2);
            CPass* p = job->GetPass();
            const int n = p && p->GetTech() ? p->GetTech()->GetStepIndex(p->GetStep()) : 0;
            Tcl_SetObjResult(interp, Tcl_NewIntObj(n));
            return TCL_OK;
        }
        case JwCheck:
            return JobPlace(job, PmCheck, interp, objc, objv);
        case JwEnter:
            return JobPlace(job, PmEnter, interp, objc, objv);
        case JwPlace:
            return JobPlace(job, PmPlace, interp, objc, objv);
        case JwUnplace:
            return JobUnplace(job, interp, objc);
        case JwSample:
            return JobSample(job, interp, objc, objv);
        case JwChildren:
            return JobChildren(job, interp, objc, objv);
        case JwParent:
            return JobParent(job, interp, objc, objv);
        // $job property NAME ?VALUE?
        case JwProperty:
            return JobProperties().evaluateObjCmd(interp, objc, objv, job);
        default:
            return ObjectCommand(job, "job", interp, index, objc, objv);
    }
}

const char* const kChildWords[] = {"id", "alive", nullptr};

// ... id ?N? | alive ?BOOLEAN?
// A child link's id (0, or unique among the siblings) and alive flag. A job
// without parent link reads id 0 and alive 0; setting alive fails.
int JobChildCmd(CJobChildCont* link, Tcl_Interp* interp, int k, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc - k, 1, 2, k, "option ?value?");
    const int word = LookupWord(interp, objv[k], kChildWords, "option");
    if (word == 0) {
        if (objc - k == 2) {
            int id = 0;
            CheckTcl(tclObj2Int32(interp, objv[k + 1], &id));
            if (CJobChildCont::PutId(link, id) != 0) ThrowMessage("id could not be set");
        }
        Tcl_SetObjResult(interp, Tcl_NewIntObj(CJobChildCont::GetId(link)));
        return TCL_OK;
    }
    if (objc - k == 2) {
        int flag = 0;
        CheckTcl(Tcl_GetBooleanFromObj(interp, objv[k + 1], &flag));
        if (!link) ThrowMessage("job \"%s\" has no parent link", Tcl_GetString(objv[0]));
        link->PutAlive(flag != 0);
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(link && link->IsAlive() ? 1 : 0));
    return TCL_OK;
}

int GetStationList(Tcl_Interp* interp, CJob* job, int from, int to) {
    const int count = job->countStations();
    if (to == -1) to = count;
    VerifyIndices(interp, count, from, to);
    Tcl_ResetResult(interp);
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    int i = 1;
    for (CStationJob* sj = job->FirstStation(); sj && i <= to; sj = job->NextStation(sj), ++i)
        if (i >= from) Tcl_ListObjAppendElement(nullptr, list, GetFullCmdObj(sj->GetStation()));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int Job_Placed(Tcl_Interp* interp, int n) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (CObject* o = JobAdmin->First(); o; o = o->Next()) {
        const int c = static_cast<CJob*>(o)->countStations();
        if (n < 0 ? c != 0 : c == n) Tcl_ListObjAppendElement(nullptr, list, GetFullCmdObj(o));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int Job_CountPlace(Tcl_Interp* interp, int n) {
    int count = 0;
    for (CObject* o = JobAdmin->First(); o; o = o->Next()) {
        const int c = static_cast<CJob*>(o)->countStations();
        if (n < 0 ? c != 0 : c == n) ++count;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(count));
    return TCL_OK;
}

const char* const kNextWords[] = {"priority", "enable", "enter", "need",  "opt",  "tpt",
                                  "rpt",      "ldd",    "slack", "steps", nullptr};
enum NextWord {
    NwPriority,
    NwEnable,
    NwEnter,
    NwNeed,
    NwOpt,
    NwTpt,
    NwRpt,
    NwLdd,
    NwSlack,
    NwSteps
};

// $tech pass I next priority|enable|enter|need|opt|tpt|rpt|ldd|slack|steps JOB
// A look-ahead figure of the step for the job; a job is required.
int StepNextCmd(CStep* step, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 6, 6, 4, "option jobCmd");
    const int word = LookupWord(interp, objv[4], kNextWords, "option");
    CJob* job = GetPtrFromAdmin<CJob>(interp, objv[5], JobAdmin);
    if (!job) ThrowMessage("next needs a job");
    Tcl_Obj* result = nullptr;
    switch (word) {
        case NwPriority:
            result = Tcl_NewIntObj(job->GetPriority());
            break;
        case NwEnable:
            result = Tcl_NewIntObj(job->GetEnable() ? 1 : 0);
            break;
        case NwEnter: {
            const long long fbt = job->GetFBT();
            result = Tcl_NewIntObj(fbt >= 0 && fbt <= Watch ? 1 : 0);
            break;
        }
        case NwLdd:
            result = time2tclObj(job->GetSET());
            break;
        case NwSlack: {
            const long long set = job->GetSET();
            char buf[kConvBufferSize];
            result = Tcl_NewStringObj(ttoa(set < 0 ? MAXTIME : set - Watch, buf, false), -1);
            break;
        }
        case NwSteps:
            result = Tcl_NewWideIntObj(step->NextRemainingSteps(job, nullptr, false));
            break;
        case NwOpt:
            result = time2tclObj(step->NextOperationTime(job));
            break;
        case NwTpt:
        case NwRpt:
            result = time2tclObj(step->NextRemainingTime(job, nullptr, word == NwTpt));
            break;
        default:
            result = Tcl_NewIntObj(1);
            break;
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

int CreateJobCmd(CObject* job, Tcl_Interp* interp) {
    if (!job) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    Tcl_Obj* name = Object_FindCommandObj(interp, "job", &jobCounter);
    Tcl_IncrRefCount(name);
    const int code = Object_CreateCmd(interp, name, kJobProc, job, DeleteJob);
    Tcl_DecrRefCount(name);
    return code;
}

void DeleteJob(ClientData object) {
    if (DeferDestruction(DeleteJob, object)) return;
    auto* job = static_cast<CJob*>(object);
    if (!job || !JobAdmin->Has(job)) return;
    job->Retire();
    delete job;
}

void JobIdReset() {
    jobCounter = 1;
}

void Init_Job(Tcl_Interp* interp) {
    ResetArea(interp, JobAdmin, DestroyJob);
    JobIdReset();
}

int job_Init(Tcl_Interp* interp) {
    CStackEntry::StepHasName = [](const CStep* step) {
        Tcl_Obj* name = GetNameObj(step);
        return name && Tcl_GetCharLength(name) > 0;
    };
    Tcl_CreateObjCommand(interp, "job", Guarded<Create_Job, false, nullptr, CreateKeepsMemo>,
                         nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
