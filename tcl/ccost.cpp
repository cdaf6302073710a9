// Cost objects: their resources and walks, the key figures, the function
// script, the class command `cost`, the object commands and the standard
// cost objects of the model reset.
#include "ccost.h"

#include <tclInt.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>

#include "ccommon.h"
#include "cobject.h"
#include "constr.h"
#include "csearch.h"
#include "date.h"
#include "job.h"
#include "station.h"

namespace tav {

// ---- resources ----

CRessource::CRessource(CObject* object, Tcl_Obj* name)
    : object_(object), ref_(object), name_(name) {
    CObject::IncRef(object);
}

CRessource::~CRessource() {
    Unresolve();
}

void CRessource::Unresolve() {
    // an object that went by other means keeps no reference to give back
    if (object_ && ref_.IsAlive()) object_->DecRef();
    object_ = nullptr;
    ref_ = ObjRef();
}

bool CRessource::FindRessource(Tcl_Interp* interp, CAdmin* registry) {
    if (ref_.IsAlive()) return true;
    Unresolve();
    auto* object = static_cast<CObject*>(Get_Object(interp, Tcl_GetString(name_.get())));
    if (!CAdmin::Has(registry, object)) return false;
    object_ = object;
    ref_ = ObjRef(object);
    object->IncRef();
    return true;
}

// ---- the cost object ----

CCost::CCost() : function_(Tcl_NewStringObj("return 0.0", -1)) {
    PutObjType(OtCost);
}

CCost::~CCost() {
    CleanUp();
}

void CCost::CleanUp() {
    Clear(jobs_);
    Clear(machines_);
    Clear(queues_);
    function_.reset();
    lastError_.reset();
}

void CCost::Clear(CList<CRessource>& list) {
    while (CRessource* r = list.ListFirst()) {
        list.ListRemoveElement(r);
        delete r;
    }
}

void CCost::PutFunctionObj(Tcl_Obj* script) {
    function_.reset(script);
    lastError_.reset();
}

void CCost::AppendRessource(Tcl_Interp* interp, Tcl_Obj* name) {
    const char* text = Tcl_GetString(name);
    auto* object = static_cast<CObject*>(Get_Object(interp, text));
    if (!object) ThrowMessage("resource \"%s\" not found", text);
    CList<CRessource>* list = nullptr;
    if (JobAdmin->Has(object))
        list = &jobs_;
    else if (MachineAdmin->Has(object))
        list = &machines_;
    else if (QueueAdmin->Has(object))
        list = &queues_;
    else
        ThrowInvalidArgument("\"%s\" is not a machine, queue, or job", text);
    for (CRessource* r = list->ListFirst(); r; r = r->NextRight()) {
        if (std::strcmp(Tcl_GetString(r->GetName()), text) == 0)
            ThrowMessage("resource \"%s\" already appended", text);
    }
    list->ListAppend(new CRessource(object, name));
}

void CCost::RemoveRessource(Tcl_Interp*, Tcl_Obj* name) {
    const char* text = Tcl_GetString(name);
    for (CList<CRessource>* list : {&machines_, &queues_, &jobs_}) {
        for (CRessource* r = list->ListFirst(); r; r = r->NextRight()) {
            if (std::strcmp(Tcl_GetString(r->GetName()), text) != 0) continue;
            list->ListRemoveElement(r);
            delete r;
            return;
        }
    }
    ThrowMessage("resource \"%s\" not found", text);
}

void CCost::InitList(CList<CRessource>& list) {
    for (CRessource* r = list.ListFirst(); r; r = r->NextRight()) r->Unresolve();
}

void CCost::InitLinks() {
    InitList(jobs_);
    InitList(queues_);
    InitList(machines_);
    linksInvalid_ = true;
}

void CCost::FindList(Tcl_Interp* interp, CList<CRessource>& list, CAdmin* registry) {
    for (CRessource* r = list.ListFirst(); r; r = r->NextRight())
        if (!r->FindRessource(interp, registry)) linksInvalid_ = true;
}

void CCost::FindRessources(Tcl_Interp* interp) {
    if (!linksInvalid_) return;
    linksInvalid_ = false;
    FindList(interp, jobs_, JobAdmin);
    FindList(interp, machines_, MachineAdmin);
    FindList(interp, queues_, QueueAdmin);
}

// ---- walks ----

CObject* CCost::Next(CResSearch& cursor, CAdmin* registry, CList<CRessource>& list) {
    if (all_) {
        cursor.object = cursor.started ? CObject::Before(cursor.object) : registry->Last();
        cursor.started = true;
        return cursor.object;
    }
    for (;;) {
        cursor.entry =
            cursor.started ? CListEntry<CRessource>::NextRight(cursor.entry) : list.ListFirst();
        cursor.started = true;
        if (!cursor.entry) return nullptr;
        if (CObject* object = cursor.entry->GetObject()) return object;
        // an object gone by other means: its name is looked up again
        if (cursor.entry->IsLost()) {
            cursor.entry->Unresolve();
            linksInvalid_ = true;
        }
    }
}

CJob* CCost::GetNextJob(CResSearch& cursor) {
    return static_cast<CJob*>(Next(cursor, JobAdmin, jobs_));
}

CStation* CCost::GetNextMachine(CResSearch& cursor) {
    return static_cast<CStation*>(Next(cursor, MachineAdmin, machines_));
}

CStation* CCost::GetNextQueue(CResSearch& cursor) {
    return static_cast<CStation*>(Next(cursor, QueueAdmin, queues_));
}

CJob* CCost::GetNextUsedJob(CResSearch& cursor) {
    CJob* job = GetNextJob(cursor);
    while (job && !job->FirstStation()) job = GetNextJob(cursor);
    return job;
}

int CCost::GetJobLength() const {
    return all_ ? CAdmin::Count(JobAdmin) : jobs_.ListLength();
}

int CCost::GetMachineLength() const {
    return all_ ? CAdmin::Count(MachineAdmin) : machines_.ListLength();
}

int CCost::GetQueueLength() const {
    return all_ ? CAdmin::Count(QueueAdmin) : queues_.ListLength();
}

int CCost::GetJobLengthUsed() {
    int n = 0;
    CResSearch cursor;
    while (GetNextUsedJob(cursor)) ++n;
    return n;
}

// ---- key figures ----

namespace {

// What the job figures read of one job.
struct JobFacts {
    long long enter, leave, firstBusy, lastBusy, earliest, latest;

    explicit JobFacts(const CJob* job)
        : enter(job->GetSysEnterDate()),
          leave(job->GetSysLeaveDate()),
          firstBusy(job->GetFirstBusyDate()),
          lastBusy(job->GetLastBusyDate()),
          earliest(job->GetFET()),
          latest(job->GetSET()) {}
    // The end date for lateness: the leave date, else now.
    long long Done() const { return leave >= 0 ? leave : Watch; }
    bool IsLate() const { return latest >= 0 && Done() > latest; }
};

// The cumulated time in the on states (one state, or all for null) at
// machines (StMachine) or at every station (StBoth), the running interval
// included.
double CTime(CJob* job, const char* state, int kinds) {
    return static_cast<double>(job->GetMonitor()->GetCTime(JlOn, 0, kinds, state));
}

// What the machine and queue figures read of one station, over the whole run.
struct StationFacts {
    double cap, space, onSpace, time, onTime, busy, load, min, max;

    explicit StationFacts(CStation* s) {
        CStationMonitor* m = s->GetMonitor();
        cap = s->GetSpace();
        space = m->GetSpace(0);
        onSpace = m->GetOnSpace(0);
        time = static_cast<double>(m->GetTime(0));
        onTime = static_cast<double>(m->GetOnTime(0));
        busy = m->GetOnLoad(0, "busy");
        load = m->GetLoad(0);
        min = m->GetMin(0);
        max = m->GetMax(0);
    }
};

double PerEach(double sum, long long n) {
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

}  // namespace

void CCost::ComputeFigure() {
    CResSearch cursor;
    switch (type_) {
        // ---- queues ----
        case CoContMin:    // MinQueueLoad
        case CoContMax: {  // MaxQueueLoad
            const bool min = type_ == CoContMin;
            bool any = false;
            double v = 0.0;
            while (CStation* q = GetNextQueue(cursor)) {
                const StationFacts f(q);
                const double x = std::max(min ? f.min : f.max, 0.0);
                v = !any ? x : min ? std::min(v, x) : std::max(v, x);
                any = true;
            }
            value_ = v;
            return;
        }
        case CoContAvrg: {  // AvrgQueueLoad
            double sum = 0.0;
            while (CStation* q = GetNextQueue(cursor)) {
                const StationFacts f(q);
                if (f.time != 0) sum += f.load / f.time;
            }
            value_ = PerEach(sum, GetQueueLength());
            return;
        }

        // ---- due dates ----
        case CoDateLate:      // DateJobLate
        case CoDateLateAvrg:  // DateJobLateAvrg
        case CoDateLateRate:  // DateJobLateRate
        case CoOtif:          // DateJobOtif
        case CoDateEarly:     // DateJobEarly
        case CoDateEarlyAvrg:
        case CoDateDiff:
        case CoDateDiffAvrg:
        case CoDateMax: {  // DateJobMax
            long long n = 0;
            long long lateCount = 0;
            long long onTime = 0;
            double late = 0.0;
            double early = 0.0;
            double maxLate = 0.0;
            while (CJob* job = GetNextUsedJob(cursor)) {
                const JobFacts f(job);
                ++n;
                if (f.IsLate()) {
                    const double d = static_cast<double>(f.Done() - f.latest);
                    late += d;
                    maxLate = lateCount == 0 ? d : std::max(maxLate, d);
                    ++lateCount;
                }
                if (f.latest >= 0 && f.leave >= 0 && f.leave <= f.latest) ++onTime;
                if (f.earliest >= 0 && f.leave >= 0 && f.leave < f.earliest)
                    early += static_cast<double>(f.earliest - f.leave);
            }
            switch (type_) {
                case CoDateLate:
                    value_ = late;
                    break;
                case CoDateLateAvrg:
                    value_ = PerEach(late, n);
                    break;
                case CoDateLateRate:
                    value_ = PerEach(100.0 * static_cast<double>(lateCount), n);
                    break;
                case CoOtif:
                    value_ = PerEach(100.0 * static_cast<double>(onTime), n);
                    break;
                case CoDateEarly:
                    value_ = early;
                    break;
                case CoDateEarlyAvrg:
                    value_ = PerEach(early, n);
                    break;
                case CoDateDiff:
                    value_ = late + early;
                    break;
                case CoDateDiffAvrg:
                    value_ = PerEach(late, n) + PerEach(early, n);
                    break;
                default:
                    value_ = maxLate;
                    break;
            }
            return;
        }

        // ---- flow times ----
        case CoMakespan:        // Makespan
        case CoMakespanBusy: {  // MakespanBusy
            const bool busy = type_ == CoMakespanBusy;
            bool any = false;
            bool open = false;
            long long first = 0;
            long long last = 0;
            while (CJob* job = GetNextUsedJob(cursor)) {
                const JobFacts f(job);
                const long long in = busy ? f.firstBusy : f.enter;
                const long long out = busy ? f.lastBusy : f.leave;
                if (in < 0) continue;
                const long long from = std::max(in, Start);
                first = any ? std::min(first, from) : from;
                any = true;
                if (out < 0 || out < from)
                    open = true;
                else
                    last = std::max(last, out);
            }
            if (!any) {
                value_ = 0.0;
                return;
            }
            const long long begin = std::min(Watch, first);
            const long long end = open ? Watch : last;
            value_ = static_cast<double>(end) - static_cast<double>(begin);
            return;
        }
        case CoJobTimeAvrg:        // AvrgComplTime
        case CoJobTimeAvrgBusy: {  // AvrgComplTimeBusy
            const bool busy = type_ == CoJobTimeAvrgBusy;
            long long n = 0;
            double sum = 0.0;
            while (CJob* job = GetNextUsedJob(cursor)) {
                const JobFacts f(job);
                const long long in = busy ? f.firstBusy : f.enter;
                const long long out = busy ? f.lastBusy : f.leave;
                if (in < 0) continue;
                ++n;
                const long long from = std::max(in, Start);
                if (from > Watch) continue;
                sum += static_cast<double>(out >= from ? out - from : Watch - from);
            }
            value_ = PerEach(sum, n);
            return;
        }

        // ---- job waits and work ----
        case CoJobWaitAvrg:    // AvrgJobWait
        case CoJobWaitAvrgOn:  // AvrgJobWaitReady
        case CoJobWorkAvrg: {  // AvrgJobWork
            const bool work = type_ == CoJobWorkAvrg;
            long long n = 0;
            double sum = 0.0;
            while (CJob* job = GetNextUsedJob(cursor)) {
                if (job->GetSysEnterDate() < 0) continue;
                ++n;
                sum += work ? CTime(job, "busy", StMachine) : CTime(job, "ready", StBoth);
            }
            value_ = PerEach(sum, n);
            return;
        }
        case CoJobWaitSum:    // SumJobWait
        case CoJobWaitSumOn:  // SumJobWaitReady
        case CoJobWorkSum: {  // SumJobWork
            const bool work = type_ == CoJobWorkSum;
            double sum = 0.0;
            while (CJob* job = GetNextUsedJob(cursor))
                sum += work ? CTime(job, "busy", StMachine) : CTime(job, "ready", StBoth);
            value_ = sum;
            return;
        }
        case CoJobWaitRate:       // AvrgJobWaitRate
        case CoJobWaitRateReady:  // AvrgJobWaitRateReady
        case CoJobWaitRateOn:     // AvrgJobWaitRateAvailable
        case CoJobWorkRate:       // AvrgJobWorkRate
        case CoJobWorkRateOn: {   // AvrgJobWorkRateAvailable
            const bool work = type_ == CoJobWorkRate || type_ == CoJobWorkRateOn;
            long long n = 0;
            double sum = 0.0;
            while (CJob* job = GetNextUsedJob(cursor)) {
                if (job->GetSysEnterDate() < 0) continue;
                ++n;
                const double part =
                    work ? CTime(job, "busy", StMachine) : CTime(job, "ready", StBoth);
                sum += part / CTime(job, nullptr, StBoth);
            }
            value_ = 100.0 * PerEach(sum, n);
            return;
        }

        // ---- machines ----
        case CoMachWorkAvrg: {  // AvrgMachWork
            double sum = 0.0;
            while (CStation* m = GetNextMachine(cursor)) {
                const StationFacts f(m);
                if (f.cap >= 0) sum += f.busy / f.cap;
            }
            value_ = PerEach(sum, GetMachineLength());
            return;
        }
        case CoMachWaitAvrg:      // AvrgMachWait
        case CoMachWaitAvrgOn: {  // AvrgMachWaitAvailable
            const bool on = type_ == CoMachWaitAvrgOn;
            double sum = 0.0;
            while (CStation* m = GetNextMachine(cursor)) {
                const StationFacts f(m);
                const double space = on ? f.onSpace : f.space;
                const double time = on ? f.onTime : f.time;
                sum += f.cap < 0 || space < 0 ? time : (space - f.busy) / f.cap;
            }
            value_ = PerEach(sum, GetMachineLength());
            return;
        }
        case CoMachWaitSum:      // SumMachWait
        case CoMachWaitSumOn: {  // SumMachWaitAvailable
            double sum = 0.0;
            while (CStation* m = GetNextMachine(cursor)) {
                const StationFacts f(m);
                if (f.onSpace < 0) {
                    value_ = -1.0;
                    return;
                }
                sum += f.onSpace - f.busy;
            }
            value_ = sum;
            return;
        }
        case CoMachWorkSum: {  // SumMachWork
            double sum = 0.0;
            while (CStation* m = GetNextMachine(cursor)) sum += StationFacts(m).busy;
            value_ = sum;
            return;
        }
        case CoMachWorkRate:      // AvrgMachWorkRate
        case CoMachWorkRateOn:    // AvrgMachWorkRateAvailable
        case CoMachWaitRate:      // AvrgMachWaitRate
        case CoMachWaitRateOn: {  // AvrgMachWaitRateAvailable
            const bool on = type_ == CoMachWorkRateOn || type_ == CoMachWaitRateOn;
            double sum = 0.0;
            while (CStation* m = GetNextMachine(cursor)) {
                const StationFacts f(m);
                const double space = on ? f.onSpace : f.space;
                if (space > 0) sum += f.busy / space;
            }
            const int n = GetMachineLength();
            const double work = PerEach(100.0 * sum, n);
            const bool wait = type_ == CoMachWaitRate || type_ == CoMachWaitRateOn;
            value_ = !wait ? work : n > 0 ? 100.0 - work : 0.0;
            return;
        }
        default:
            value_ = 0.0;
            return;
    }
}

void CCost::Update(Tcl_Interp* interp) {
    if (!all_) FindRessources(interp);
    if (type_ == CoUser) return;
    if (type_ == CoFunction) {
        EvalFunctionObj(interp);
        return;
    }
    if (type_ > CoUser && type_ < CoFunction) {
        ComputeFigure();
        // 0/0 gives a NaN with its sign bit set on some machines
        if (std::isnan(value_)) value_ = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    value_ = 0.0;
}

double CCost::GetValue(Tcl_Interp* interp) {
    Update(interp);
    return value_;
}

// ---- the function script ----

namespace {

// Sets a flag for the lifetime of the mark, while the object lives.
class RunningMark {
  public:
    RunningMark(CObject* object, bool* flag) : object_(object), flag_(flag) { *flag_ = true; }
    ~RunningMark() {
        if (object_.IsAlive()) *flag_ = false;
    }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

  private:
    ObjRef object_;
    bool* flag_;
};

// Gives the interpreter its saved result back on every path.
class SavedResult {
  public:
    explicit SavedResult(Tcl_Interp* interp) : interp_(interp), saved_(Tcl_GetObjResult(interp)) {
        Tcl_ResetResult(interp);
    }
    ~SavedResult() { Tcl_SetObjResult(interp_, saved_.get()); }
    SavedResult(const SavedResult&) = delete;
    SavedResult& operator=(const SavedResult&) = delete;

  private:
    Tcl_Interp* interp_;
    TclObjPtr saved_;
};

}  // namespace

Tcl_Namespace* CCost::GetNamespace() {
    CObjectFeatures* record = GetFeatures(this);
    return record ? record->CreateNamespace() : nullptr;
}

void CCost::EvalFunctionObj(Tcl_Interp* interp) {
    // read again by its own script, directly or through other costs
    if (running_ || !interp) return;
    SavedResult saved(interp);
    if (!function_) {
        lastError_ = Tcl_NewStringObj("no function available", -1);
        value_ = 0.0;
        return;
    }
    const ObjRef self(this);
    // the script runs as a handler does: deletions wait until it ends, the
    // model reset and the kernel commands are refused
    CConstraintList::ScriptRun run;
    RunningMark running(this, &running_);
    // the script may replace itself
    TclObjPtr script(function_);
    // Taken right before the frame is pushed: making it may run traces, and
    // a namespace kept from before may be dying by now.
    Tcl_Namespace* ns = GetNamespace();
    if (!self.IsAlive() || commandGone_) return;
    if (!ns) {
        lastError_ = Tcl_GetObjResult(interp);
        value_ = 0.0;
        return;
    }
    Tcl_CallFrame frame;
    if (Tcl_PushCallFrame(interp, &frame, ns, 0) != TCL_OK) {
        lastError_ = Tcl_GetObjResult(interp);
        value_ = 0.0;
        return;
    }
    int code = Tcl_EvalObjEx(interp, script.get(), 0);
    double x = 0.0;
    // the frame keeps the namespace's record, and its names, until it is
    // popped, even when the script deleted or moved it
    if (code == TCL_ERROR) {
        Tcl_AppendObjToErrorInfo(
            interp, Tcl_ObjPrintf("\n    (in namespace eval \"%.200s\" script line %d)",
                                  ns->fullName, Tcl_GetErrorLine(interp)));
    } else if (Tcl_GetDoubleFromObj(nullptr, Tcl_GetObjResult(interp), &x) != TCL_OK) {
        code = TCL_ERROR;
        Tcl_AppendResult(interp, "\n", ns->name, ": \"function\" must return a double",
                         (char*)nullptr);
    }
    Tcl_PopCallFrame(interp);
    // a cost that its own script deleted is left as it is
    if (!self.IsAlive() || commandGone_) return;
    if (code == TCL_ERROR) {
        lastError_ = Tcl_GetObjResult(interp);
        value_ = 0.0;
    } else {
        lastError_.reset();
        value_ = x;
    }
}

// ---- commands ----

namespace {

int costCounter = 1;

// The standard cost objects of every model.
struct StandardCost {
    CostType type;
    const char* name;
};
constexpr StandardCost kStandardCosts[] = {
    {CoMakespan, "Zykluszeit"},       {CoJobTimeAvrg, "Durchlaufzeit"},
    {CoJobWaitAvrgOn, "Liegezeit"},   {CoDateLate, "Versp\xC3\xA4tung"},
    {CoMachWorkRateOn, "Auslastung"}, {CoContAvrg, "Bestand"}};
constexpr int numStdCost = sizeof kStandardCosts / sizeof kStandardCosts[0];
static_assert(numStdCost == 6, "the standard cost objects");
// Automatic names of the standard cost objects start here.
constexpr int kStandardCounter = 100;

CObject* MakeCost(Tcl_Interp*) {
    return new CCost;
}

PropertyStore& CostStore() {
    return CostProperties();
}

const ClassInfo kCostClass = {"cost",           CostAdmin,  &costCounter, MakeCost,
                              Guarded<CostCmd>, DeleteCost, CostStore};

void Destroy(CCost* cost) {
    // out of the registry, then the record while the cost is whole:
    // deleting the namespace may run traces
    cost->Retire();
    cost->CObject::CleanUp();
    delete cost;
}

// True when the command's name is a live cost object's command.
bool IsCostCommand(Tcl_Interp* interp, Tcl_Obj* name) {
    return CostAdmin->Has(static_cast<CObject*>(Get_Object(interp, Tcl_GetString(name))));
}

// Gives the cost its command under name and makes its namespace at once.
int GiveCommand(CObject* cost, Tcl_Interp* interp, Tcl_Obj* name) {
    TclObjPtr hold(name);
    if (Object_CreateCmd(interp, name, Guarded<CostCmd>, cost, DeleteCost) != TCL_OK)
        return TCL_ERROR;
    const ObjRef alive(cost);
    if (CObjectFeatures* record = GetFeatures(cost)) record->CreateNamespace();
    // traces run while the namespace was made may have deleted the cost
    if (!alive.IsAlive() || !IsCostCommand(interp, name))
        ThrowMessage("bad object \"%s\": does not exist", Tcl_GetString(name));
    Tcl_SetObjResult(interp, name);
    return TCL_OK;
}

// cost ?used|table|count|create|property ...?
// Without a word a cost object (type user) with an automatic name and its
// namespace; the result is its name.
int Create_Cost(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateCostCmd(MakeCost(interp), interp);
    const int index = LookupWord(interp, objv[1], kClassWords);
    switch (index) {
        // cost create NAME
        // A cost object under that name; the name of a cost object already
        // there succeeds without effect (model files list the standard ones).
        case CwCreate:
            CheckArity(objc, 3, 3, 2, "object");
            if (IsCostCommand(interp, objv[2])) return TCL_OK;
            Object_CheckCreate(interp, Tcl_GetString(objv[2]));
            return GiveCommand(MakeCost(interp), interp, objv[2]);
        default:
            return ClassCommand(kCostClass, interp, index, objc, objv);
    }
}

enum CostWord {
    KwValue = OwShared,
    KwType,
    KwJob,
    KwMachine,
    KwQueue,
    KwLength,
    KwAppend,
    KwRemove,
    KwClear,
    KwAll,
    KwOptimize,
    KwFunction,
    KwError,
    KwInitlinks,
    KwProperty,
    KwEnd
};
constexpr const char* kCostOwnWords[] = {"value",    "type",     "job",    "machine",   "queue",
                                         "length",   "append",   "remove", "clear",     "all",
                                         "optimize", "function", "error",  "initlinks", "property"};
constexpr auto kCostWords = JoinWords(kSharedObjectWords, kCostOwnWords);
static_assert(kCostWords.size() == KwEnd && KwEnd == 23);

// The kinds of resources, as `clear` and `length` name them.
const char* const kKindWords[] = {"machine", "queue", "job", nullptr};
enum Kind { KindMachine, KindQueue, KindJob };

// $cost value ?DOUBLE?
// Stores the number; result: the value as it reads now (recomputed for every
// type but user).
int ValueWord(CCost* c, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "double");
    if (objc == 3) {
        double x = 0.0;
        CheckTcl(Tcl_GetDoubleFromObj(interp, objv[2], &x));
        c->PutValue(x);
    }
    const double v = c->GetValue(interp);
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(v));
    return TCL_OK;
}

// $cost type ?TYPE?
// Result: the type's word.
int TypeWord(CCost* c, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "value");
    if (objc == 3) {
        CostType t = CoUser;
        CheckTcl(tclobj2cotype(interp, objv[2], &t));
        c->PutType(t);
    }
    char word[kConvBufferSize];
    Tcl_SetObjResult(interp, Tcl_NewStringObj(cotype2a(c->GetType(), word), -1));
    return TCL_OK;
}

// The next object of a kind in a cost's walk.
CObject* NextOf(CCost* c, Kind kind, bool used, CResSearch& cursor) {
    switch (kind) {
        case KindMachine:
            return c->GetNextMachine(cursor);
        case KindQueue:
            return c->GetNextQueue(cursor);
        case KindJob:
            return used ? c->GetNextUsedJob(cursor) : c->GetNextJob(cursor);
    }
    ThrowMessage("wrong object type");
}

CList<CRessource>& ListOf(CCost* c, Kind kind) {
    return kind == KindMachine ? c->Machines() : kind == KindQueue ? c->Queues() : c->Jobs();
}

int LengthOf(const CCost* c, Kind kind) {
    return kind == KindMachine ? c->GetMachineLength()
           : kind == KindQueue ? c->GetQueueLength()
                               : c->GetJobLength();
}

// $cost job|machine|queue ?used | INDEX1 ?INDEX2??
// The cost's objects of the kind: every one, those of positions index1 to
// index2, or (used) those resolved, for jobs those with a station stay. With
// `all` the full command names, else the names as appended.
int GetObjList(Tcl_Interp* interp, CCost* c, Kind kind, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index1 index2?");
    const bool used = objc >= 3 && std::strcmp(Tcl_GetString(objv[2]), "used") == 0;
    if (used && objc > 3) ThrowUsage(3);
    const int length = LengthOf(c, kind);
    long long first = 1;
    long long last = length;
    if (!used && objc >= 3) {
        first = ReadInteger(interp, objv[2]);
        last = objc == 4 ? ReadInteger(interp, objv[3]) : first;
        if (first < 1 || first > length) {
            if (length == 0) ThrowMessage("wrong index1: no objects appended");
            throw IndexOutOfRangeException("index1", 1, length);
        }
        if (last < first || last > length) throw IndexOutOfRangeException("index2", first, length);
    }
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    TclObjPtr hold(list);
    long long count = 0;
    if (c->GetAll() || used) {
        CResSearch cursor;
        while (CObject* o = NextOf(c, kind, used, cursor)) {
            if (!used && ++count > last) break;
            if (used || count >= first) {
                // with `all` the command name, else the name appended
                Tcl_Obj* name = c->GetAll() ? GetFullCmdObj(o) : cursor.entry->GetName();
                Tcl_ListObjAppendElement(nullptr, list, name);
            }
        }
    } else {
        // every appended name, resolved or not
        for (CRessource* r = ListOf(c, kind).ListFirst(); r && ++count <= last; r = r->NextRight())
            if (count >= first) Tcl_ListObjAppendElement(nullptr, list, r->GetName());
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// $cost length job|machine|queue ?used?
// Result: the number of the cost's objects of the kind (job used: those with
// a station stay).
int GetLength(Tcl_Interp* interp, CCost* c, int objc, Tcl_Obj* const objv[]) {
    if (objc < 3 || objc > 4) {
        ThrowUsage(2, FormatMsg("%s, %s, or %s ?%s?", "job", "machine", "queue", "used"));
    }
    if (objc == 4 && std::strcmp(Tcl_GetString(objv[3]), "used") != 0)
        ThrowMessage("wrong option \"%s\", should be %s", Tcl_GetString(objv[3]), "used");
    const auto kind = static_cast<Kind>(LookupWord(interp, objv[2], kKindWords, "type"));
    const int n = kind == KindJob && objc == 4 ? c->GetJobLengthUsed() : LengthOf(c, kind);
    Tcl_SetObjResult(interp, Tcl_NewIntObj(n));
    return TCL_OK;
}

// $cost clear ?machine|queue|job?
// Empties one list, or all three. Result: the kinds' words.
int CmdClear(CCost* c, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?type?");
    if (objc == 2) {
        c->ClearJob();
        c->ClearMachine();
        c->ClearQueue();
        Tcl_SetObjResult(interp, Tcl_NewStringObj("job machine queue", -1));
        return TCL_OK;
    }
    const auto kind = static_cast<Kind>(LookupWord(interp, objv[2], kKindWords, "type"));
    if (kind == KindMachine)
        c->ClearMachine();
    else if (kind == KindQueue)
        c->ClearQueue();
    else
        c->ClearJob();
    Tcl_SetObjResult(interp, Tcl_NewStringObj(kKindWords[kind], -1));
    return TCL_OK;
}

// $cost all|optimize ?BOOLEAN?
// Sets the flag. Result: 0 or 1.
int FlagWord(CCost* c, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], bool all) {
    CheckArity(objc, 2, 3, 2, "?boolean?");
    if (objc == 3) {
        const bool b = ReadBoolean(interp, objv[2]);
        if (all)
            c->PutAll(b);
        else
            c->PutOptimize(b);
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(all ? c->GetAll() : c->GetOptimize()));
    return TCL_OK;
}

// $cost function ?SCRIPT?
// Sets the script, which must be complete; drops the last error. Result: the
// script.
int FunctionWord(CCost* c, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?script?");
    if (objc == 3) {
        if (!Tcl_CommandComplete(Tcl_GetString(objv[2])))
            ThrowInvalidArgument("%s is not a complete TclScript", "function");
        c->PutFunctionObj(objv[2]);
    }
    if (Tcl_Obj* script = c->GetFunctionObj()) Tcl_SetObjResult(interp, script);
    return TCL_OK;
}

}  // namespace

// $cost ?word ...?
// The shared object words, then the cost's own; without a word the full
// command name.
int CostCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* c = static_cast<CCost*>(cd);
    const int index = objc > 1 ? LookupWord(interp, objv[1], kCostWords) : OwNamespace;
    if (index >= OwRename) Tcl_ResetResult(interp);
    switch (index) {
        case KwValue:
            return ValueWord(c, interp, objc, objv);
        case KwType:
            return TypeWord(c, interp, objc, objv);
        case KwJob:
            return GetObjList(interp, c, KindJob, objc, objv);
        case KwMachine:
            return GetObjList(interp, c, KindMachine, objc, objv);
        case KwQueue:
            return GetObjList(interp, c, KindQueue, objc, objv);
        case KwLength:
            return GetLength(interp, c, objc, objv);
        // $cost append OBJECTCMD
        case KwAppend:
            CheckArity(objc, 3, 3, 2, "objectCmd");
            c->AppendRessource(interp, objv[2]);
            Tcl_SetObjResult(interp, objv[2]);
            return TCL_OK;
        // $cost remove OBJECTCMD
        case KwRemove:
            CheckArity(objc, 3, 3, 2, "objectCmd");
            c->RemoveRessource(interp, objv[2]);
            Tcl_SetObjResult(interp, objv[2]);
            return TCL_OK;
        case KwClear:
            return CmdClear(c, interp, objc, objv);
        case KwAll:
            return FlagWord(c, interp, objc, objv, true);
        case KwOptimize:
            return FlagWord(c, interp, objc, objv, false);
        case KwFunction:
            return FunctionWord(c, interp, objc, objv);
        // $cost error
        // The last error of the function script; empty when there is none.
        case KwError:
            CheckArity(objc, 2, 2, 2);
            if (Tcl_Obj* e = c->GetLastErrorObj()) Tcl_SetObjResult(interp, e);
            return TCL_OK;
        // $cost initlinks ?any ...?
        // Every resource is looked up by name again at the next evaluation.
        case KwInitlinks:
            c->InitLinks();
            return TCL_OK;
        // $cost property NAME ?VALUE?
        case KwProperty:
            return CCost::getPropManager().evaluateObjCmd(interp, objc, objv, c);
        default:
            return ObjectCommand(c, "cost", interp, index, objc, objv);
    }
}

int CreateCostCmd(CObject* cost, Tcl_Interp* interp) {
    if (!cost) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    TclObjPtr name;
    try {
        name.reset(Object_FindCommandObj(interp, "cost", &costCounter));
    } catch (...) {
        // no command: the cost must not stay behind in its registry
        DeleteCost(cost);
        throw;
    }
    return GiveCommand(cost, interp, name.get());
}

void DeleteCost(ClientData object) {
    auto* cost = static_cast<CCost*>(object);
    if (!cost || !CostAdmin->Has(cost)) return;
    cost->MarkCommandGone();
    if (DeferDestruction(DeleteCost, object)) return;
    Destroy(cost);
}

void Init_Cost(Tcl_Interp* interp) {
    ResetArea(interp, CostAdmin, [](CObject* o) { DeleteCost(o); });
    struct Counter {
        Counter() { costCounter = kStandardCounter; }
        ~Counter() { costCounter = 1; }
    } counter;
    // global commands, whatever namespace the reset (a load, `init`) is
    // called from: model files name them so
    const NamespaceFrame global(interp, Tcl_GetGlobalNamespace(interp));
    for (const StandardCost& s : kStandardCosts) {
        auto* cost = new CCost;
        cost->PutType(s.type);
        cost->PutAll(true);
        const ObjRef alive(cost);
        if (CreateCostCmd(cost, interp) != TCL_OK || !alive.IsAlive()) continue;
        PutObjectName(cost, Tcl_NewStringObj(s.name, -1));
    }
    Tcl_ResetResult(interp);
}

int cost_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "cost", Guarded<Create_Cost>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
