#include "cwriters.h"

#include "tclprivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "branch.h"
#include "cbranch.h"
#include "ccommon.h"
#include "clock.h"
#include "cconv.h"
#include "ccost.h"
#include "cmethod.h"
#include "cobject.h"
#include "constr.h"
#include "csave.h"
#include "csource.h"
#include "cstation.h"
#include "cstjob.h"
#include "cstoch.h"
#include "ctech.h"
#include "date.h"
#include "distrib.h"
#include "event.h"
#include "job.h"
#include "logistic.h"
#include "net.h"
#include "plan.h"
#include "setup.h"
#include "shift.h"
#include "source.h"
#include "stack.h"
#include "station.h"
#include "stdown.h"
#include "stjob.h"
#include "tclobjptr.h"
#include "tech.h"

namespace tav {

bool HasText(Tcl_Obj* value) {
    int length = 0;
    if (value) Tcl_GetStringFromObj(value, &length);
    return length > 0;
}

Tcl_Obj* tcl_NewIndexObj(int index) {
    Tcl_Obj* value = Tcl_NewIntObj(index);
    Tcl_IncrRefCount(value);
    return value;
}

namespace {

// A line of the given words.
TclObjPtr Line(std::initializer_list<Tcl_Obj*> words) {
    TclObjPtr line(Tcl_NewObj());
    for (Tcl_Obj* word : words) Tcl_ListObjAppendElement(nullptr, line.get(), word);
    return line;
}

// The command name of an object, null when it has none or its command is
// deleted while its destruction waits for handlers to return.
Tcl_Obj* SavedName(const CObject* o) {
    CObjectFeatures* f = GetFeatures(o);
    if (!f) return nullptr;
    Tcl_Command token = f->GetCmdToken();
    if (!f->IsSubObject() && token && (reinterpret_cast<Command*>(token)->flags & CMD_IS_DELETED))
        return nullptr;
    return f->GetCmdObj();
}

// An object with a command of its own, which the files write.
bool Savable(CObject* o) {
    CObjectFeatures* f = GetFeatures(o);
    return f && !f->IsSubObject() && SavedName(o);
}

// The objects of a registry that have a command of their own, oldest first.
// Held by reference: a script run while they are written (a trace) may
// delete some of them.
std::vector<ObjRef> Saved(CAdmin* admin) {
    std::vector<ObjRef> objects;
    for (CObject* o = CAdmin::Last(admin); o; o = o->Before())
        if (Savable(o)) objects.emplace_back(o);
    return objects;
}

// The live object of ref when it still has its command.
CObject* Live(const ObjRef& ref) {
    CObject* o = ref.Get();
    return o && SavedName(o) ? o : nullptr;
}

// A technology that became a branch.
bool IsConvertedBranch(CObject* o) {
    auto* b = CObject::GetObjType(o) == OtBranch ? dynamic_cast<CBranch*>(o) : nullptr;
    return b && b->IsConverted();
}

// One class of the model files.
struct FileClass {
    Tcl_Obj** word;  // class word
    CAdmin* const* admin;
    // the property store; null for a class without one
    PropertyStore& (*properties)();
    // The lines that follow the object's name and namespace lines.
    void (*parameters)(Tcl_Interp* interp, CObject* object, Tcl_Obj* list);
};

template <typename T, PropertyManager<T>& (*Store)()>
PropertyStore& StoreOf() {
    return Store();
}

// One parameter line: the object's command name, then the words.
void Par(Tcl_Interp* interp, CObject* object, Tcl_Obj* list,
         std::initializer_list<Tcl_Obj*> words) {
    TclObjPtr line(Tcl_NewObj());
    Tcl_ListObjAppendElement(nullptr, line.get(), GetObjectCmdObj(object));
    for (Tcl_Obj* word : words) Tcl_ListObjAppendElement(nullptr, line.get(), word);
    WriteObjLine(interp, line.get(), nullptr, list);
}

Tcl_Obj* Word(const char* s) {
    return Tcl_NewStringObj(s, -1);
}

// A save never cuts an object short: it fails, naming the object and what is
// missing, before anything is replaced.
[[noreturn]] void CannotSave(CObject* object, const std::string& what) {
    TclObjPtr name(GetFullCmdObj(object));
    ThrowMessage("error: cannot save \"%s\": %s", Tcl_GetString(name.get()), what.c_str());
}

// The command name of a referenced object; the save fails without one.
Tcl_Obj* Referenced(CObject* owner, CObject* target, const std::string& what) {
    Tcl_Obj* name = SavedName(target);
    if (!name) CannotSave(owner, what);
    return name;
}

// A route stack's text (`place -stack`, `sample <i> stack`) names each
// entry's technology and step, and a load finds there the pass of the job's
// spec: every entry needs a technology with its command and that pass.
void CheckRoute(CObject* owner, CStack* stack, const CJob* job, const std::string& what) {
    for (CStackEntry* e = stack->First(); e; e = e->NextRight()) {
        CPass* pass = e->GetPass();
        CStep* step = pass ? pass->GetStep() : e->GetStep();
        CTech* tech = step ? step->GetTech() : nullptr;
        if (!tech || !SavedName(tech)) CannotSave(owner, what + " has no technology in its route");
        if (!pass || PassFor(tech, tech->GetStepIndex(step), job) != pass)
            CannotSave(owner, what + " has a route that spec \"" + std::string(job->GetSpec()) +
                                  "\" does not give");
    }
}

// What a job's own split value decides after a load: whether a stay whose
// split amount it equals may leave, and what a parent entering by a merge
// counts. No line sets it: a save fails while a stay or a part that can
// still move (and merge) reads it.
bool SplitValueRead(CJob* job) {
    const double value = job->getSplitValue();
    if (value != 0) {
        for (CStationJob* sj = job->FirstStation(); sj; sj = job->NextStation(sj))
            if (sj->GetSplitted() != 0 && sj->GetSplitted() == value) return true;
    }
    for (CJobChildCont* link = job->GetNextChild(nullptr, true); link;
         link = job->GetNextChild(link, true)) {
        if (value == 0 && link->GetSplitKind() == SmNone) continue;
        CJob* part = link->GetChildJob();
        for (CStationJob* sj = CJob::FirstStation(part); sj; sj = part->NextStation(sj))
            if (sj->NextPass()) return true;
    }
    return false;
}

// The job dates as written. A moved model time (`watch`, `start`) leaves
// dates that no order of lines sets again; they are written as the nearest
// dates the lines accept: no busy or leave date without an enter date, no
// last busy date after the leave date, an esd after the enter date not
// after the model time. A supply event run by hand before the esd leaves a
// supplied job with an esd after the model time, or none (Inf): it is
// written as the model time, which the place lines supply at.
struct SavedJobDates {
    long long esd, enter, fbusy, lbusy, leave;

    explicit SavedJobDates(const CJob* job)
        : esd(job->GetFBT()),
          enter(job->GetSysEnterDate()),
          fbusy(job->GetFirstBusyDate()),
          lbusy(job->GetLastBusyDate()),
          leave(job->GetSysLeaveDate()) {
        if (enter < 0) fbusy = lbusy = leave = -1;
        if (leave >= 0 && lbusy > leave) lbusy = -1;
        if (enter >= 0 && esd > enter && esd > Watch) esd = Watch;
        if (esd < 0 && job->IsSupplied()) esd = Watch;
    }
};

void AppendJobPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    CJob* job = static_cast<CJob*>(object);
    // a supplied job gets a first busy date when a stay of it turns busy,
    // also at a load; one whose enter date was set since has none
    if (job->GetSysEnterDate() >= 0 && job->GetFirstBusyDate() < 0)
        for (CStationJob* sj = job->FirstStation(); sj; sj = job->NextStation(sj))
            if (sj->IsBusy() != SjReady) CannotSave(job, "it is busy without a first busy date");
    if (SplitValueRead(job)) CannotSave(job, "its split is in progress");
    if (strcmp(job->GetSpec(), "0") != 0)
        Par(interp, job, list, {Word("spec"), Word(job->GetSpec())});
    if (job->GetPriority() != 0)
        Par(interp, job, list, {Word("priority"), Tcl_NewIntObj(job->GetPriority())});
    if (job->GetSize() != 1)
        Par(interp, job, list, {Word("size"), Tcl_NewDoubleObj(job->GetSize())});
    if (job->GetQuantity() != 1)
        Par(interp, job, list, {Word("quantity"), Tcl_NewDoubleObj(job->GetQuantity())});
    if (!job->GetEnable()) Par(interp, job, list, {Word("enable"), Tcl_NewIntObj(0)});
    if (CJobChildCont* link = job->GetParent()) {
        Tcl_Obj* parent = Referenced(job, link->GetParentJob(), "parent job has no command");
        Par(interp, job, list, {Word("parent"), Word("job"), parent});
        // id 0 too: a new child takes the highest id plus 1
        Par(interp, job, list,
            {Word("parent"), Word("id"), Tcl_NewIntObj(CJobChildCont::GetId(link))});
        if (!link->IsAlive())
            Par(interp, job, list, {Word("parent"), Word("alive"), Tcl_NewIntObj(0)});
    }
    const SavedJobDates saved(job);
    const std::pair<const char*, long long> dates[] = {
        {"esd", saved.esd},     {"enter", saved.enter}, {"fbusy", saved.fbusy},
        {"lbusy", saved.lbusy}, {"leave", saved.leave}, {"edd", job->GetFET()},
        {"ldd", job->GetSET()}};
    // the `watch` line of a load sets unset leave and busy dates to the
    // model time: they are written when they differ from that, and also when
    // a written enter, fbusy or lbusy line before them has cleared them
    const long long cleared = Watch > 0 ? Watch : -1;
    const long long unset[] = {0, 0, cleared, cleared, cleared, 0, -1};
    // a job at stations gets its busy and leave dates with their lines
    const bool placed = job->countStations() > 0;
    // an esd after the enter date follows the enter line, which refuses a
    // date before the esd
    const bool esdLate = saved.esd > saved.enter && saved.enter >= 0;
    bool clearing = false;
    for (size_t i = 0; i < std::size(dates); ++i) {
        const long long date = dates[i].second;
        if (placed && i >= 2 && i <= 4) continue;
        const bool skip = date == unset[i] && !(clearing && i >= 2 && i <= 4 && date != -1);
        if (!skip && !(esdLate && i == 0)) {
            Par(interp, job, list, {Word("date"), Word(dates[i].first), time2tclObj(date)});
            if (i >= 1 && i <= 3) clearing = true;
        }
        if (esdLate && i == 1)
            Par(interp, job, list, {Word("date"), Word("esd"), time2tclObj(saved.esd)});
    }
}

void AppendDistribPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    CDistrib* d = static_cast<CDistrib*>(object);
    if (d->GetType() != 0) Par(interp, d, list, {Word("type"), Word(DistribType[d->GetType()])});
    // every parameter held, also beyond a list's answered length
    for (int i = 1; i <= d->GetNumPar(); ++i)
        Par(interp, d, list, {Word("par"), Tcl_NewIntObj(i), Tcl_NewDoubleObj(d->GetPar(i))});
}

void AppendShiftPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    CShift* shift = static_cast<CShift*>(object);
    if (shift->GetCycle()) Par(interp, shift, list, {Word("cycle"), Tcl_NewIntObj(1)});
    const int n = shift->GetLength();
    for (int i = 0; i < n; ++i) Par(interp, shift, list, {Word("append")});
    // from the last down, so that each date fits between its neighbours
    for (int i = n; i >= 1; --i) {
        CSwitch* sw = shift->GetSwitches()->ListElement(i);
        if (static_cast<int>(sw->GetType()) == 0)
            Par(interp, shift, list, {Word("type"), Tcl_NewIntObj(i), Tcl_NewIntObj(0)});
        if (sw->GetDate() != 0)
            Par(interp, shift, list, {Word("date"), Tcl_NewIntObj(i), time2tclObj(sw->GetDate())});
    }
}

void AppendPlanPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    CPlan* plan = static_cast<CPlan*>(object);
    const int n = plan->GetLength();
    for (int i = 1; i <= n; ++i) {
        CPlanContainer* entry = plan->GetEntry(i);
        Tcl_Obj* shift =
            Referenced(plan, entry->GetShift(), "entry " + std::to_string(i) + " has no shift");
        Par(interp, plan, list, {Word("append"), shift});
        if (entry->GetEnd() != -1)
            Par(interp, plan, list, {Word("end"), Tcl_NewIntObj(i), time2tclObj(entry->GetEnd())});
        if (entry->GetBegin() != 0)
            Par(interp, plan, list,
                {Word("begin"), Tcl_NewIntObj(i), time2tclObj(entry->GetBegin())});
        if (entry->GetPeriod() != 1)
            Par(interp, plan, list,
                {Word("period"), Tcl_NewIntObj(i), Tcl_NewWideIntObj(entry->GetPeriod())});
    }
}

void AppendBranchPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list);

void AppendClockPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    CClock* clock = static_cast<CClock*>(object);
    AppendShiftPar(interp, clock, list);
    // the position a load's recalculation takes back to the same next tick
    const int next = clock->GetRestartIndex();
    if (next == -1) CannotSave(clock, "its last tick is at the model time");
    if (next < 0) CannotSave(clock, "it has more ticks due at the model time than a load gives");
    if (next != 0) Par(interp, clock, list, {Word("next"), Tcl_NewIntObj(next)});
    if (clock->GetTrigger()) Par(interp, clock, list, {Word("trigger"), Tcl_NewIntObj(1)});
}

// `check|after <event> id <id> ?condition <c>?` for every handler of the
// events' lists, event by event.
template <typename ListOf>
void AppendHandlers(Tcl_Interp* interp, CObject* object, Tcl_Obj* list, const char* kind,
                    const char* const* events, ListOf listOf) {
    for (int e = 0; events[e]; ++e) {
        for (CConstraint* c = CConstraintList::FirstConstraint(listOf(e)); c; c = c->NextRight()) {
            Tcl_Obj* id = Word(c->GetId());
            Par(interp, object, list, {Word(kind), Word(events[e]), Word("id"), id});
            Tcl_Obj* condition = c->GetCondition();
            if (condition && Tcl_GetCharLength(condition) > 0)
                Par(interp, object, list,
                    {Word(kind), Word(events[e]), Word("id"), Word(c->GetId()), Word("condition"),
                     condition});
        }
    }
}

Tcl_Obj* Index(int i) {
    return Tcl_NewIntObj(i);
}

// The busy and leave dates of a job at stations, written after each of its
// stations' lines, which move them at a load.
void AppendStayDates(Tcl_Interp* interp, CJob* job, Tcl_Obj* list) {
    if (!job || !SavedName(job)) return;
    const SavedJobDates saved(job);
    Par(interp, job, list, {Word("date"), Word("fbusy"), time2tclObj(saved.fbusy)});
    if (saved.lbusy != -1)
        Par(interp, job, list, {Word("date"), Word("lbusy"), time2tclObj(saved.lbusy)});
    if (saved.leave != -1)
        Par(interp, job, list, {Word("date"), Word("leave"), time2tclObj(saved.leave)});
    else if (saved.enter >= 0 && !job->StaysUnfinished(nullptr))
        // the place lines end a job whose stays have nothing left to do (its
        // children's stays may be placed only later); this one has not left
        Par(interp, job, list, {Word("date"), Word("leave"), time2tclObj(-1)});
}

// The phase that the rest lines of a load leave a stay in, with its name: a
// setup rest gives the setup phase, a busy rest the busy phase of the route.
StationJobState RestPhase(CStationJob* sj, const char** name) {
    *name = nullptr;
    if (sj->GetRestSetup() != 0) return SjSetup;
    if (sj->GetRest() == 0) return SjReady;
    CStack* stack = sj->GetStack();
    CPass* pass = stack ? stack->JoinId(SjBusy) : nullptr;
    if (!pass) return SjBusy;
    const StationJobState type = pass->GetBusyType(name);
    if (type != SjBusyType) *name = nullptr;
    return type;
}

// The size the place line gives a stay, as the station links it.
double PlacedSize(const CStationJob* sj) {
    return sj->LinkMerge() ? 0.0 : sj->GetStandardSize();
}

// The lines of one stay, from its place line on.
void AppendStationJob(Tcl_Interp* interp, CStation* s, CStationJob* sj, int i, Tcl_Obj* list) {
    CJob* job = sj->GetJob();
    Tcl_Obj* jobName = Referenced(s, job, "station job " + std::to_string(i) + " has no job");
    const char* restName = nullptr;
    const StationJobState restPhase = RestPhase(sj, &restName);
    // turned ready by hand with its rests kept: the lines below put it into
    // a changeover first
    const bool readyWithRests = sj->IsBusy() == SjReady && restPhase != SjReady;
    // the state a changeover goes to came from its setups' sources, which a
    // load does not evaluate again: no line carries it; nor one without a
    // rest left, but for a stay turned ready with its rests
    if (sj->IsInSetup() &&
        (sj->GetSetups()->RequiredCount() > 0 || (sj->GetRestSetup() == 0 && !readyWithRests)))
        CannotSave(s, "station job " + std::to_string(i) + " is in a changeover");
    // a split stop is the outcome of a split event, which no line enacts
    if (sj->IsSplitStopped())
        CannotSave(s, "station job " + std::to_string(i) + " has its split stopped");
    // stays placed together are tied by their place line alone (their route
    // ties them anew at a load): a down that holds one through such a tie
    // has no line
    if (CStack* stack = sj->GetStack();
        sj->GetParallelDown() && stack && stack->First() && stack->First()->IsParallel())
        CannotSave(s, "station job " + std::to_string(i) + " is held by the down of a stay " +
                          "placed with it");
    // the state busy word takes the kernel's phase words as those phases: a
    // busy phase named so (a changeover's phase keeps no name) has no line
    if (sj->IsBusy() == SjBusyType) {
        const char* name = sj->GetBusyName();
        if (!name || busystringToBusystate(name) != SjBusyType)
            CannotSave(s, "station job " + std::to_string(i) + " is in an unnamed busy phase");
    }
    TclObjPtr place = Line({jobName, Word("place")});
    if (job->countStations() > 1) {
        const int k = job->FindJobCont(sj);
        // the list's cursor moves to this stay: the job's next stay, written
        // next when it is at this station too, is one step away
        job->GetJobContIndex(k);
        Tcl_ListObjAppendElement(nullptr, place.get(), Word("-index"));
        Tcl_ListObjAppendElement(nullptr, place.get(), Index(k));
    }
    CPass* pass = sj->GetPass();
    if (!pass || pass->GetStation() != s) {
        Tcl_ListObjAppendElement(nullptr, place.get(), Word("-station"));
        Tcl_ListObjAppendElement(nullptr, place.get(), GetObjectCmdObj(s));
    }
    if (CStack* stack = sj->GetStack(); stack && stack->Length() > 0) {
        CheckRoute(s, stack, job, "station job " + std::to_string(i));
        Tcl_ListObjAppendElement(nullptr, place.get(), Word("-stack"));
        Tcl_ListObjAppendElement(nullptr, place.get(), stack2Obj(stack));
    }
    WriteObjLine(interp, place.get(), nullptr, list);
    auto line = [&](std::initializer_list<Tcl_Obj*> words) {
        TclObjPtr l = Line({GetObjectCmdObj(s), Word("job"), Index(i)});
        for (Tcl_Obj* w : words) Tcl_ListObjAppendElement(nullptr, l.get(), w);
        WriteObjLine(interp, l.get(), nullptr, list);
    };
    const char* name = sj->GetBusyName();
    bool notReady = false;
    if (readyWithRests) {
        // turned ready by hand with its rests kept. The ready word keeps a
        // setup rest; a busy rest set after it stays one while a setup rest
        // was set (one of 0 is set back after).
        const int restSetup = sj->GetRestSetup();
        line({Word("rest"), Word("setup"), time2tclObj(restSetup != 0 ? restSetup : 1)});
        line({Word("state"), Word("busy"), Word(BusyString[SjReady])});
        if (sj->GetRest() != 0) line({Word("rest"), Word("busy"), time2tclObj(sj->GetRest())});
        if (restSetup == 0) line({Word("rest"), Word("setup"), time2tclObj(0)});
    } else {
        if (sj->GetRestSetup() != 0)
            line({Word("rest"), Word("setup"), time2tclObj(sj->GetRestSetup())});
        if (sj->GetRest() != 0) {
            line({Word("rest"), Word("busy"), time2tclObj(sj->GetRest())});
            notReady = true;
        }
    }
    // a named phase writes its name, which the word takes back; with a busy
    // rest only when the rest lines give another phase
    const bool samePhase =
        sj->IsBusy() == restPhase &&
        (restPhase != SjBusyType || (name && restName && strcmp(name, restName) == 0));
    if (sj->IsBusy() != SjReady && (sj->GetRest() == 0 || !samePhase)) {
        line({Word("state"), Word("busy"), Word(name ? name : "")});
        notReady = true;
    }
    // a busy rest line sets the time too: a time of 0 is written after it
    if (sj->GetTime() != 0 || sj->GetRest() != 0) line({Word("time"), time2tclObj(sj->GetTime())});
    // the word sets a forward rest only outside the ready phase, where it
    // counts
    if (sj->GetRestForward() >= 0 && sj->IsBusy() != SjReady)
        line({Word("rest"), Word("forward"), time2tclObj(sj->GetRestForward())});
    // The split lines take amounts within the stay's quantity or size, as
    // the unit of the route's split step counts; amounts beyond it (the
    // job's quantity lowered after the split was planned) are set under a
    // quantity or size that holds them, then the stay's own is set.
    const double splitted = sj->GetSplitted();
    const double split = sj->GetSplitQuan();
    const bool splitting = splitted != 0 || split != 0;
    const SplitMergeType unit = splitting ? sj->GetRouteSplitKind() : SmNone;
    if (splitting && unit == SmNone)
        CannotSave(s,
                   "station job " + std::to_string(i) + " has split amounts without a split unit");
    const char* through = nullptr;
    double room = splitted + split;
    if (splitting) {
        const double full = unit == SmQuantity ? sj->GetQuantity() : sj->GetSize();
        if (splitted > full || split > full - splitted) {
            through = unit == SmQuantity ? "quantity" : "size";
            // the setter subtracts: rounding must leave the split its room
            for (int k = 0; k < 64 && room - splitted < split; ++k)
                room = std::nextafter(room, HUGE_VAL);
        }
    }
    if (through) line({Word(through), Tcl_NewDoubleObj(room)});
    if (sj->GetQuantity() != sj->GetStandardQuantity() && !(through && unit == SmQuantity))
        line({Word("quantity"), Tcl_NewDoubleObj(sj->GetQuantity())});
    // (a stay linked before its job had a parent, or its step a merge,
    // keeps its size)
    if (sj->GetSize() != PlacedSize(sj) && !(through && unit == SmSize))
        line({Word("size"), Tcl_NewDoubleObj(sj->GetSize())});
    if (splitted != 0) line({Word("splitted"), Tcl_NewDoubleObj(splitted)});
    if (split != 0) line({Word("split"), Tcl_NewDoubleObj(split)});
    if (through)
        line({Word(through),
              Tcl_NewDoubleObj(unit == SmQuantity ? sj->GetQuantity() : sj->GetSize())});
    if (sj->GetRestSplit() >= 0)
        line({Word("rest"), Word("split"), time2tclObj(sj->GetRestSplit())});
    if (sj->IsReady() != !notReady)
        line({Word("state"), Word("forward"), Tcl_NewIntObj(sj->IsReady() ? 1 : 0)});
    // the place line of a load enters the job at the model time; an enter
    // date after it (the model time moved back) is written as the model time,
    // or as the ready date when that is earlier: the setter takes no ready
    // date before the enter date
    const long long ready = sj->GetReadyDate();
    long long enter = std::min(sj->GetEnterDate(), Watch);
    if (ready >= 0 && ready < enter) enter = ready;
    const bool enterLine = enter != Watch;
    if (enterLine) {
        Tcl_Obj* given = enter == sj->GetEnterDate() ? sj->GetEnterGiven() : nullptr;
        line({Word("date"), Word("enter"), given ? given : time2tclObj(enter)});
    }
    // (the busy lines above leave a loaded stay without a ready date)
    if (enterLine || (ready != enter && !(ready < 0 && enter < 0)) || (notReady && ready >= 0))
        line({Word("date"), Word("ready"), time2tclObj(ready)});
}

void AppendDown(Tcl_Interp* interp, CStation* s, CStationDown* d, Tcl_Obj* list) {
    auto line = [&](std::initializer_list<Tcl_Obj*> words) {
        TclObjPtr l = Line({GetObjectCmdObj(s), Word("down"), Word("id"), Word(d->GetId())});
        for (Tcl_Obj* w : words) Tcl_ListObjAppendElement(nullptr, l.get(), w);
        WriteObjLine(interp, l.get(), nullptr, list);
    };
    line({});
    bool state = false;
    bool date = false;
    if (CPlan* plan = d->GetPlan()) {
        Tcl_Obj* planName = Referenced(s, plan, "down " + std::string(d->GetId()) + " has no plan");
        line({Word("plan"), planName});
        if (plan->GetDown(Watch) != d->GetDown())
            state = date = true;
        else
            date = d->GetRest() != plan->GetRest(d->GetDown(), Watch);
    } else {
        state = d->GetDown();
        date = d->GetDate() >= 0;
    }
    if (state) line({Word("state"), Tcl_NewIntObj(d->GetDown() ? 1 : 0)});
    if (date) line({Word("date"), time2tclObj(d->GetDate())});
    if (d->GetMTTF()) line({Word("mttf"), GetObjFromDistrib(d->GetMTTF())});
    if (d->GetMTTR()) line({Word("mttr"), GetObjFromDistrib(d->GetMTTR())});
    if (d->GetTrigger() != DtNone) line({Word("trigger"), triggerType2Obj(d->GetTrigger())});
    if (d->GetLock() != DlAll) line({Word("lock"), lockType2Obj(d->GetLock())});
    if (d->GetScheduled()) line({Word("scheduled"), Tcl_NewIntObj(1)});
    if (d->GetDelay()->Get() != 0) line({Word("delay"), d->GetDelay()->GetHeldObj().get()});
    if (d->GetCatchUp()) line({Word("catchup"), Tcl_NewIntObj(1)});
}

void AppendStationPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    CStation* s = static_cast<CStation*>(object);
    char buf[kConvBufferSize];
    if (s->GetInput() != IsPctrl)
        Par(interp, s, list, {Word("input"), Word(qin2a(s->GetInput(), buf))});
    if (s->GetOutput() != -1) Par(interp, s, list, {Word("output"), qout2tclobj(s->GetOutput())});
    if (s->GetKill()) Par(interp, s, list, {Word("kill"), Tcl_NewIntObj(1)});
    const double space = s->GetSpace();
    if (space != (s->IsMachine() ? 1.0 : -1.0))
        Par(interp, s, list, {Word("space"), space < 0 ? Word("Inf") : Tcl_NewDoubleObj(space)});
    if (s->GetSpaceUnit() == SpaceQuantity) Par(interp, s, list, {Word("unit"), Word("quantity")});
    struct {
        StochType type;
        const char* words[3];
    } const stochs[] = {{StochFactor, {"busy", "factor"}},
                        {StochOffset, {"busy", "offset"}},
                        {StochGate, {"gate"}}};
    for (const auto& [type, words] : stochs) {
        CDistrib* d = s->GetStoch(type);
        if (!d) continue;
        TclObjPtr l = Line({GetObjectCmdObj(s), Word("distrib")});
        for (const char* w : words)
            if (w) Tcl_ListObjAppendElement(nullptr, l.get(), Word(w));
        Tcl_ListObjAppendElement(nullptr, l.get(), GetObjFromDistrib(d));
        WriteObjLine(interp, l.get(), nullptr, list);
    }
    if (s->GetRestGate() != 0)
        Par(interp, s, list, {Word("rest"), Word("gate"), time2tclObj(s->GetRestGate())});

    if (CSetupList* setups = s->GetSetupList()) {
        int i = 0;
        for (CStationSetup* ss = setups->GetSetups()->ListFirst(); ss; ss = ss->NextRight()) {
            ++i;
            Tcl_Obj* setupName = Referenced(s, ss->GetSetup(),
                                            "station setup " + std::to_string(i) + " has no setup");
            Par(interp, s, list, {Word("setup"), Word("append"), setupName});
            // a signed date: -1 as -1; the largest date as its digits, which
            // the setter takes back (Inf would read as -1)
            if (ss->GetSetupDate() != 0)
                Par(interp, s, list,
                    {Word("setup"), Index(i), Word("date"), Tcl_NewWideIntObj(ss->GetSetupDate())});
            if (ss->GetState())
                Par(interp, s, list, {Word("setup"), Index(i), Word("state"), ss->GetState()});
            if (ss->GetCount() > 0)
                Par(interp, s, list,
                    {Word("setup"), Index(i), Word("count"), Tcl_NewIntObj(ss->GetCount())});
        }
        if (setups->GetTimeStrategy() != StsMax)
            Par(interp, s, list,
                {Word("setup"), Word("operator"),
                 setupTimeStrategy2tclObj(setups->GetTimeStrategy())});
    }

    AppendHandlers(interp, s, list, "check", optionStringsStationCheck,
                   [s](int e) { return s->GetConstraintList(cListStationCheck[e]); });
    AppendHandlers(interp, s, list, "after", optionStringsStationAfter,
                   [s](int e) { return s->GetConstraintList(cListStationAfter[e]); });

    int i = 0;
    for (CStationJob* sj = s->GetJobList()->ListFirst(); sj; sj = sj->NextRight())
        AppendStationJob(interp, s, sj, ++i, list);

    for (CStationDown* d = s->DownList()->ListFirst(); d; d = d->NextRight())
        AppendDown(interp, s, d, list);

    if (s->GetHold()) Par(interp, s, list, {Word("hold"), Tcl_NewIntObj(1)});
    if (s->GetBlocking()) Par(interp, s, list, {Word("block"), Tcl_NewIntObj(1)});
    if (s->GetBlockState()) Par(interp, s, list, {Word("state"), Word("block"), Tcl_NewIntObj(1)});

    // The busy dates follow the jobs and states, whose lines move them at a
    // load: with jobs they are set again (a first busy date clears the
    // others), else compared with what the `watch` line of a load leaves.
    const bool holding = s->GetJobList()->ListFirst() != nullptr;
    // the place lines of a load open a period; a station whose statistics
    // were cleared with its jobs there has none
    if (holding && s->GetMonitor()->GetLength() == 0)
        Par(interp, s, list, {Word("cval"), Word("clear")});
    const long long cleared = Watch > 0 ? Watch : -1;
    CMonitor& dates = s->GetMonitor()->Dates();
    // a written first busy date clears the last one
    const bool first = holding || dates.GetFirstBusyDate() != cleared;
    if (first)
        Par(interp, s, list, {Word("date"), Word("fbusy"), time2tclObj(dates.GetFirstBusyDate())});
    const long long last = dates.GetLastBusyDate();
    if (holding ? last != -1 : last != cleared || (first && last != -1))
        Par(interp, s, list, {Word("date"), Word("lbusy"), time2tclObj(dates.GetLastBusyDate())});
    for (CStationJob* sj = s->GetJobList()->ListFirst(); sj; sj = sj->NextRight())
        AppendStayDates(interp, sj->GetJob(), list);

    TclObjPtr exits(StationExitPairs(s));
    int n = 0;
    Tcl_ListObjLength(nullptr, exits.get(), &n);
    if (n > 0) Par(interp, s, list, {Word("cval"), Word("exit"), exits.get()});

    CStationMonitor* monitor = s->GetMonitor();
    // Periods dated 0 are written where a load needs them: setting a period
    // adds those before it with the date before them, so 0 after 0; the
    // place lines open the first period at the model time; the last brings
    // back their number, unless that first period is all; and past
    // kMaxPeriods, reached by one line, a setting adds one period at a time.
    const int periods = monitor->GetLength();
    for (int k = 1; k <= periods; ++k) {
        const bool needed = (k == 1 && holding && Watch != 0) ||
                            (k == periods && !(periods == 1 && holding && Watch == 0)) ||
                            (periods > kMaxPeriods && k >= kMaxPeriods);
        if (monitor->GetDate(k) != 0 || needed)
            Par(interp, s, list,
                {Word("cval"), Index(k), Word("date"), time2tclObj(monitor->GetDate(k))});
    }
}

// The target of a step: a machine, queue, branch or technology.
bool IsStepTarget(CObject* target) {
    switch (CObject::GetObjType(target)) {
        case OtMachine:
        case OtQueue:
        case OtBranch:
        case OtTech:
            return true;
        default:
            return false;
    }
}

void AppendPassValues(Tcl_Interp* interp, CTech* tech, CPass* pass, int i, const char* spec,
                      bool branch, Tcl_Obj* list) {
    auto line = [&](const char* option, Tcl_Obj* value) {
        Par(interp, tech, list,
            {Word("pass"), Index(i), Word("spec"), Word(spec), Word(option), value});
    };
    if (pass->GetTime() != 0) line("time", Tcl_NewIntObj(pass->GetTime()));
    if (pass->GetForwardTime() != -1) line("forward", time2tclObj(pass->GetForwardTime()));
    if (pass->GetPriority() != -2) line("priority", Tcl_NewIntObj(pass->GetPriority()));
    if (!pass->GetQuantDep()) line("quandep", Tcl_NewIntObj(0));
    const char* busy = nullptr;
    if (pass->GetBusyType(&busy) != SjBusy) line("id", Word(busy));
    if (pass->GetQuantity() != -2) line("quantity", Tcl_NewDoubleObj(pass->GetQuantity()));
    if (pass->GetSize() != -2) line("size", Tcl_NewDoubleObj(pass->GetSize()));
    if (!pass->GetEnable()) line("enable", Tcl_NewIntObj(0));
    if (pass->GetHold()) line("hold", Tcl_NewIntObj(1));
    if (pass->GetReturn() != branch) line("return", Tcl_NewIntObj(pass->GetReturn() ? 1 : 0));
    if (pass->GetSkip()) line("skip", Tcl_NewIntObj(1));
    if (pass->GetFBT() != 0) line("esd", time2tclObj(pass->GetFBT()));
    // the edd first: the ldd may not precede it
    if (pass->GetEDD() != 0) line("edd", time2tclObj(pass->GetEDD()));
    if (pass->GetLDD() >= 0) line("ldd", time2tclObj(pass->GetLDD()));
}

void AppendStep(Tcl_Interp* interp, CTech* tech, CStep* step, int n, Tcl_Obj* list) {
    const std::string what = "step " + std::to_string(n);
    CObject* target = step->GetStation();
    if (!IsStepTarget(target)) CannotSave(tech, what + " has no station");
    Tcl_Obj* targetName = Referenced(tech, target, what + " has no station");
    Par(interp, tech, list, {Word("pass"), Word("append"), targetName});
    SaveObjProperties(step, interp, nullptr, list);
    auto line = [&](std::initializer_list<Tcl_Obj*> words) {
        TclObjPtr l = Line({GetObjectCmdObj(tech), Word("pass"), Index(n)});
        for (Tcl_Obj* w : words) Tcl_ListObjAppendElement(nullptr, l.get(), w);
        WriteObjLine(interp, l.get(), nullptr, list);
    };
    // the mark decides which branch directions are conditional
    if (step->GetConditional() != 0)
        line({Word("condition"), Tcl_NewIntObj(step->GetConditional())});
    if (step->GetCredit() != 0) line({Word("credit"), Tcl_NewDoubleObj(step->GetCredit())});
    if (step->GetCollect() != 0) line({Word("collect"), Tcl_NewDoubleObj(step->GetCollect())});
    if (CNet* net = step->GetNetNeed()) {
        Tcl_Obj* netName = Referenced(tech, net, what + " has no need network");
        line({Word("need"), netName});
    }
    struct {
        int slot;
        const char* words[3];
    } const stochs[] = {{0, {"distrib", "busy", "factor"}},
                        {1, {"distrib", "busy", "offset"}},
                        {2, {"distrib", "gate"}},
                        {3, {"split", "distrib"}}};
    for (const auto& [slot, words] : stochs) {
        CDistrib* d = step->GetStoch(slot);
        if (!d) continue;
        TclObjPtr l = Line({GetObjectCmdObj(tech), Word("pass"), Index(n)});
        for (const char* w : words)
            if (w) Tcl_ListObjAppendElement(nullptr, l.get(), Word(w));
        Tcl_ListObjAppendElement(nullptr, l.get(), GetObjFromDistrib(d));
        WriteObjLine(interp, l.get(), nullptr, list);
    }
    const CSplit& split = step->GetSplit();
    // a split distribution line sets an unset unit to quantity: an unset
    // unit is written back after it
    if (split.GetSplitKind() != SmNone || step->GetStoch(3))
        line({Word("split"), Word("unit"), splitType2Obj(split.GetSplitKind())});
    if (const char* pattern = split.GetPattern(); pattern && *pattern)
        line({Word("split"), Word("pattern"), Word(pattern)});
    if (split.GetMergeKind() != SmNone)
        line({Word("merge"), Word("unit"), splitType2Obj(split.GetMergeKind())});
    if (split.GetMergeKill()) line({Word("merge"), Word("kill"), Tcl_NewIntObj(1)});
    const PropertyStore& store = StepProperties();
    for (const std::string& name : store.getPropNames()) {
        TclObjPtr def(store.getPropDefaultAsTcl(name));
        TclObjPtr value(store.getProp(step, name));
        if (!value) continue;
        if (def && strcmp(Tcl_GetString(def.get()), Tcl_GetString(value.get())) == 0) continue;
        line({Word("property"), Tcl_NewStringObj(name.data(), static_cast<int>(name.size())),
              value.get()});
    }
}

void AppendTechPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    CTech* tech = static_cast<CTech*>(object);
    const bool branch = tech->GetObjType() == OtBranch;
    int k = 0;
    for (CSpec* spec = tech->FirstSpec(); spec; spec = spec->NextRight()) {
        if (++k == 1) {
            if (strcmp(spec->GetSpecVal(), "*") != 0)
                Par(interp, tech, list,
                    {Word("specindex"), Index(1), Word("value"), Word(spec->GetSpecVal())});
        } else {
            Par(interp, tech, list, {Word("spec"), Word("append"), Word(spec->GetSpecVal())});
        }
        SaveObjProperties(spec, interp, nullptr, list);
    }
    int n = 0;
    for (CStep* step = tech->FirstStep(); step; step = step->NextRight())
        AppendStep(interp, tech, step, ++n, list);
    for (CSpec* spec = tech->FirstSpec(); spec; spec = spec->NextRight()) {
        int i = 0;
        for (CPass* pass = spec->ListFirst(); pass; pass = pass->NextRight())
            AppendPassValues(interp, tech, pass, ++i, spec->GetSpecVal(), branch, list);
    }
    AppendHandlers(interp, tech, list, "check", optionStringsTechCheck,
                   [tech](int) { return tech->GetEnterCheck(); });
    AppendHandlers(interp, tech, list, "after", optionStringsTechAfter,
                   [tech](int) { return tech->GetAfterEnter(); });
}

void AppendNetPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    CNet* net = static_cast<CNet*>(object);
    if (net->GetOperator() == NetOr) Par(interp, net, list, {Word("operator"), Word("or")});
    if (net->GetCollect() != 0)
        Par(interp, net, list, {Word("collect"), Tcl_NewDoubleObj(net->GetCollect())});
    int i = 0;
    for (CNetNeed* need = net->FirstNeed(); need; need = need->NextRight()) {
        ++i;
        Tcl_Obj* targetName =
            Referenced(net, need->getTech(), "entry " + std::to_string(i) + " has no target");
        Par(interp, net, list, {Word("append"), targetName});
        if (CStep* step = need->getStep())
            Par(interp, net, list,
                {Word("pass"), Index(i), Index(CTech::GetStepIndex(step->GetTech(), step))});
        if (need->getQuantity() != 1)
            Par(interp, net, list,
                {Word("quantity"), Index(i), Tcl_NewDoubleObj(need->getQuantity())});
        if (!need->getDebit()) Par(interp, net, list, {Word("debit"), Index(i), Tcl_NewIntObj(0)});
    }
}

// The setup groups whose limit lines the save under way has written.
std::unordered_set<std::string>& SavedGroupTable() {
    static std::unordered_set<std::string> table;
    return table;
}

// The live job, machine or queue that name reaches from the global
// namespace, where a load evaluates its lines; null for none.
CObject* GlobalResource(Tcl_Interp* interp, Tcl_Obj* name) {
    Tcl_Command command =
        Tcl_FindCommand(interp, Tcl_GetString(name), Tcl_GetGlobalNamespace(interp), 0);
    Tcl_CmdInfo info;
    if (!command || !Tcl_GetCommandInfoFromToken(command, &info)) return nullptr;
    auto* o = static_cast<CObject*>(info.objClientData);
    return JobAdmin->Has(o) || MachineAdmin->Has(o) || QueueAdmin->Has(o) ? o : nullptr;
}

// The name under which a load appends the resource again: the name as held
// when it reaches the resource's object from the global namespace (or, for
// an unresolved resource, any job, machine or queue), else the full name of
// the object it is resolved to. Null when neither loads.
Tcl_Obj* ResourceName(Tcl_Interp* interp, CRessource* r) {
    Tcl_Obj* name = r->GetName();
    CObject* found = name ? GlobalResource(interp, name) : nullptr;
    CObject* object = r->GetObject();
    if (!object) return found ? name : nullptr;
    if (found == object) return name;
    return SavedName(object);
}

}  // namespace

void AppendSourcePar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    CSource* src = static_cast<CSource*>(object);
    AppendHandlers(interp, src, list, "check", optionStringsSourceCheck,
                   [src](int e) { return src->GetConstraintList(cListSourceCheck[e]); });
    AppendHandlers(interp, src, list, "after", optionStringsSourceAfter,
                   [src](int e) { return src->GetConstraintList(cListSourceAfter[e]); });
    int i = 0;
    for (CSample* sample = src->GetSamples()->ListFirst(); sample; sample = sample->NextRight()) {
        Tcl_Obj* job =
            Referenced(src, sample->GetJob(), "sample " + std::to_string(i + 1) + " has no job");
        Par(interp, src, list, {Word("sample"), Word("append"), job});
        TclObjPtr index(Tcl_NewIntObj(++i));
        CStack* stack = sample->GetStack();
        if (stack && stack->Length() > 0) {
            CheckRoute(src, stack, sample->GetJob(), "sample " + std::to_string(i));
            Par(interp, src, list, {Word("sample"), index.get(), Word("stack"), stack2Obj(stack)});
        }
        if (sample->GetTimer().Get() != 0)
            Par(interp, src, list,
                {Word("sample"), index.get(), Word("rest"), sample->GetTimer().GetHeldObj().get()});
        if (sample->GetCreate() != -1)
            Par(interp, src, list,
                {Word("sample"), index.get(), Word("create"),
                 space2tclObj(sample->GetCreate(), SPACE_INF)});
        if (CDistrib* d = sample->GetStoch())
            Par(interp, src, list,
                {Word("sample"), index.get(), Word("distrib"), GetObjFromDistrib(d)});
        if (sample->GetEnumerate() != 0)
            Par(interp, src, list,
                {Word("sample"), index.get(), Word("count"),
                 Tcl_NewIntObj(sample->GetEnumerate())});
    }
}

void AppendMethodPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    CTclMethod* method = static_cast<CTclMethod*>(object);
    if (method->GetOnEvType() != EvNone)
        Par(interp, method, list, {Word("type"), Word(EventTypeWord(method->GetOnEvType()))});
    if (HasText(method->GetConditionObj()))
        Par(interp, method, list, {Word("condition"), method->GetConditionObj()});
}

void AppendSetupPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    CSetup* setup = static_cast<CSetup*>(object);
    struct Bound {
        const char* word;
        int value;
        int unset;
        bool inWork;
    };
    const Bound bounds[] = {
        {"minstatetime", setup->GetMinStateTime(), 0, setup->isMinSetupStateTimeInWorktime()},
        {"maxstatetime", setup->GetMaxStateTime(), -1, setup->isMaxSetupStateTimeInWorktime()},
        {"maxleadtime", setup->GetMaxLeadTime(), -1, setup->isMaxLeadTimeInWorktime()},
        {"maxidletime", setup->GetMaxIdleTime(), -1, setup->isMaxIdleTimeInWorktime()}};
    for (const Bound& b : bounds) {
        if (b.value != b.unset)
            Par(interp, setup, list,
                {Word(b.word), b.value == -1 ? Word("Inf") : Tcl_NewIntObj(b.value)});
        if (b.inWork) Par(interp, setup, list, {Word(b.word), Word("type"), Word("work")});
    }
    if (Tcl_Obj* variable = setup->GetVariable())
        Par(interp, setup, list, {Word("variable"), variable});
    // rows and cells in the order of their first entry
    for (CSetupEntry* row = setup->GetTimes()->First(); row; row = row->NextRight())
        for (CSetupEntry* cell = row->First()->First(); cell; cell = cell->NextRight())
            Par(interp, setup, list,
                {Word("time"), Word(row->GetKey()), Word(cell->GetKey()),
                 cell->Time()->GetHeldObj().get()});
    Par(interp, setup, list, {Word("group"), Word(setup->GetGroupName())});
    const char* phase = nullptr;
    if (setup->GetNeed()->GetBusyType(&phase) != SjSetup)
        Par(interp, setup, list, {Word("state"), Word(phase ? phase : "")});
}

// A setup that joins a group while its old group is in use takes the old
// group's limits along: the limits follow every group line.
void AppendSetupLimits(Tcl_Interp* interp, CSetup* setup, Tcl_Obj* list) {
    if (!SavedGroupTable().insert(setup->GetGroupName()).second) return;
    if (CSetupEntry* group = setup->GetGroup())
        for (CSetupEntry* limit = group->First()->First(); limit; limit = limit->NextRight())
            Par(interp, setup, list,
                {Word("limit"), Word(limit->GetKey()), Tcl_NewIntObj(limit->GetValue())});
}

void AppendCostPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    CCost* cost = static_cast<CCost*>(object);
    char buf[kConvBufferSize];
    if (cost->GetType() != CoUser)
        Par(interp, cost, list, {Word("type"), Word(cotype2a(cost->GetType(), buf))});
    else if (cost->GetStoredValue() != 0)
        Par(interp, cost, list, {Word("value"), Tcl_NewDoubleObj(cost->GetStoredValue())});
    Par(interp, cost, list, {Word("all"), Tcl_NewIntObj(cost->GetAll() ? 1 : 0)});
    if (cost->GetOptimize()) Par(interp, cost, list, {Word("optimize"), Tcl_NewIntObj(1)});
    for (CList<CRessource>* resources : {&cost->Jobs(), &cost->Machines(), &cost->Queues()}) {
        std::unordered_set<std::string> written;
        for (CRessource* r = resources->ListFirst(); r; r = r->NextRight()) {
            if (!r->GetName()) CannotSave(cost, "a resource has no value");
            // a name that no longer names a resource would fail the load
            Tcl_Obj* name = ResourceName(interp, r);
            if (!name) continue;
            // An object held twice, once under a name it had before a
            // rename, is written under a longer form of its name the second
            // time: the same text twice would fail the load.
            std::string text = Tcl_GetString(name);
            TclObjPtr other;
            if (written.count(text)) {
                CObject* object = GlobalResource(interp, name);
                while (written.count(text)) text.insert(0, "::");
                other.reset(Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
                if (!object || GlobalResource(interp, other.get()) != object) continue;
                name = other.get();
            }
            written.insert(std::move(text));
            Par(interp, cost, list, {Word("append"), name});
        }
    }
    Tcl_Obj* body = cost->GetFunctionObj();
    if (body && strcmp(Tcl_GetString(body), "return 0.0") != 0)
        Par(interp, cost, list, {Word("function"), body});
}

namespace {

// The classes in the object file's order.
const FileClass kShifts = {&OBJ_SHIFT, &ShiftAdmin, StoreOf<CShift, ShiftProperties>,
                           AppendShiftPar};
const FileClass kPlans = {&OBJ_PLAN, &PlanAdmin, StoreOf<CPlan, PlanProperties>, AppendPlanPar};
const FileClass kClocks = {&OBJ_CLK, &ClockAdmin, StoreOf<CClock, ClockProperties>, AppendClockPar};
const FileClass kMachines = {&OBJ_MACHINE, &MachineAdmin, StoreOf<CMachine, MachineProperties>,
                             AppendStationPar};
const FileClass kQueues = {&OBJ_QUEUE, &QueueAdmin, StoreOf<CQueue, QueueProperties>,
                           AppendStationPar};
const FileClass kSources = {&OBJ_SOURCE, &SourceAdmin, StoreOf<CSource, SourceProperties>,
                            AppendSourcePar};
const FileClass kJobs = {&OBJ_JOB, &JobAdmin, StoreOf<CJob, JobProperties>, AppendJobPar};
// technologies that became branches are in the branch registry
const FileClass kBranches = {&OBJ_BRANCH, &BranchAdmin, StoreOf<CBranch, BranchProperties>,
                             AppendBranchPar};
const FileClass kNets = {&OBJ_NET, &NetAdmin, StoreOf<CNet, NetProperties>, AppendNetPar};
const FileClass kSetups = {&OBJ_SETUP, &SetupAdmin, StoreOf<CSetup, SetupProperties>,
                           AppendSetupPar};
const FileClass kTechs = {&OBJ_TECH, &TechAdmin, StoreOf<CTech, TechProperties>, AppendTechPar};
const FileClass kDistribs = {&OBJ_STOCH, &DistribAdmin, StoreOf<CDistrib, DistribProperties>,
                             AppendDistribPar};
const FileClass kMethods = {&OBJ_METHOD, &MethodAdmin, StoreOf<CTclMethod, MethodProperties>,
                            AppendMethodPar};
// the standard cost objects are written like the others
const FileClass kCosts = {&OBJ_COST, &CostAdmin, StoreOf<CCost, CostProperties>, AppendCostPar};
const FileClass kComments = {&OBJ_COMMENT, &CommentAdmin, nullptr, nullptr};

const FileClass* const kObjectFileOrder[] = {
    &kShifts, &kPlans,  &kClocks, &kMachines, &kQueues,  &kSources, &kJobs,    &kBranches,
    &kNets,   &kSetups, &kTechs,  &kDistribs, &kMethods, &kCosts,   &kComments};

// A branch: the lines of a technology, then its type, parallel bounds,
// direction settings and active direction.
void AppendBranchPar(Tcl_Interp* interp, CObject* object, Tcl_Obj* list) {
    auto* branch = static_cast<CBranch*>(object);
    const int count = branch->CountStep();
    const ObjRef alive(branch);
    // the conversion a load repeats sets type and bounds of its own
    const bool converted = branch->IsConverted();
    AppendTechPar(interp, branch, list);
    if (!alive.IsAlive() || !GetObjectCmdObj(branch)) return;
    if (converted || branch->GetType() != BtSort)
        Par(interp, branch, list, {Word("type"), Word(BranchTypeName(branch->GetType()))});
    if (converted || branch->GetParallelMin() != 1)
        Par(interp, branch, list,
            {Word("parallel"), Word("min"), parallel2Obj(branch->GetParallelMin())});
    if (converted || branch->GetParallelMax() != 1)
        Par(interp, branch, list,
            {Word("parallel"), Word("max"), parallel2Obj(branch->GetParallelMax())});
    for (int i = 1; i <= count && i <= branch->CountStep(); ++i) {
        if (i != 1 && branch->GetProb(i) != 0)
            Par(interp, branch, list,
                {Word("pass"), Tcl_NewIntObj(i), Word("probability"),
                 Tcl_NewDoubleObj(branch->GetProb(i))});
        const int tag = branch->GetTag(i);
        if (tag != -1)
            Par(interp, branch, list,
                {Word("pass"), Tcl_NewIntObj(i), Word("tag"),
                 tag < 0 ? Word("all") : Tcl_NewIntObj(tag)});
        if (CStep* step = branch->GetDirStep(i))
            Par(interp, branch, list,
                {Word("pass"), Tcl_NewIntObj(i), Word("pass"),
                 Tcl_NewIntObj(CTech::GetStepIndex(step->GetTech(), step))});
    }
    if (branch->GetActiveDir() != 0)
        Par(interp, branch, list, {Word("active"), Tcl_NewIntObj(branch->GetActiveDir())});
}

// The parameter file's order; the step property defaults come after the
// clocks.
const FileClass* const kParameterFileHead[] = {&kShifts, &kPlans, &kClocks};
const FileClass* const kParameterFileTail[] = {&kTechs,   &kBranches, &kNets,     &kSetups,
                                               &kJobs,    &kDistribs, &kMachines, &kQueues,
                                               &kSources, &kMethods,  &kCosts,    &kComments};

// A class's section: its default lines, then per object its value lines,
// name and namespace lines and parameter lines.
void WriteSection(Tcl_Interp* interp, const FileClass& cls, Tcl_Obj* list) {
    if (cls.properties) writeDefaultProperties(interp, nullptr, *cls.word, list, cls.properties());
    const std::vector<ObjRef> saved = Saved(*cls.admin);
    for (const ObjRef& ref : saved) {
        CObject* o = Live(ref);
        if (!o) continue;
        if (cls.properties) {
            TclObjPtr name(GetObjectCmdObj(o));
            writeProperties(interp, nullptr, name.get(), list, o, cls.properties());
        }
        SaveObjProperties(o, interp, nullptr, list);
        if (cls.parameters && (o = Live(ref))) cls.parameters(interp, o, list);
    }
    if (&cls == &kSetups) {
        for (const ObjRef& ref : saved)
            if (CObject* o = Live(ref)) AppendSetupLimits(interp, static_cast<CSetup*>(o), list);
        SavedGroupsClear();
    }
    // preferred stations in the order they were made preferred, which the
    // lines give them again
    if (&cls == &kMachines || &cls == &kQueues) {
        std::vector<ObjRef> preferred;
        CStation* station = nullptr;
        for (ListIteraor<CStation> it(&cls == &kMachines ? *CStation::PreferredMachines
                                                         : *CStation::PreferredQueues);
             it.iterate(&station);)
            preferred.emplace_back(station);
        for (const ObjRef& ref : preferred) {
            CObject* o = ref.Get();
            if (o && Savable(o)) Par(interp, o, list, {Word("preferred"), Tcl_NewIntObj(1)});
        }
    }
}

bool HasCarriageReturn(const char* s, int length) {
    return memchr(s, '\r', length) != nullptr;
}

// Tcl's list-element form; a carriage return in backslash form.
void AppendElement(std::string* out, const char* s, int length) {
    int flags = 0;
    int size = Tcl_ScanCountedElement(s, length, &flags);
    if (HasCarriageReturn(s, length)) flags |= TCL_DONT_USE_BRACES;
    std::string quoted(size + 1, '\0');
    int n = Tcl_ConvertCountedElement(s, length, quoted.data(), flags);
    out->append(quoted.data(), n);
}

// A name with none of the characters that a script word treats specially.
bool IsPlainName(const char* s, int length, bool* onlyBlanks) {
    *onlyBlanks = length > 0;
    bool plain = length > 0;
    for (int i = 0; i < length; ++i) {
        char c = s[i];
        bool special = is_space(static_cast<unsigned char>(c)) || strchr("$[]\\{}\";", c);
        if (special) {
            plain = false;
            if (c != ' ') *onlyBlanks = false;
        }
    }
    return plain;
}

// Evaluates the words as one command at global level.
int EvalGlobal(Tcl_Interp* interp, std::initializer_list<Tcl_Obj*> words) {
    std::vector<TclObjPtr> held(words.begin(), words.end());
    std::vector<Tcl_Obj*> objv(words.begin(), words.end());
    return Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
}

// The names to write: the given list when it has elements, else the result
// of `info <what>` at global level, sorted. False with Tcl's message.
bool Names(Tcl_Interp* interp, Tcl_Obj* given, const char* what, std::vector<TclObjPtr>* names) {
    int n = 0;
    Tcl_Obj** elems = nullptr;
    if (given && Tcl_ListObjGetElements(nullptr, given, &n, &elems) == TCL_OK && n > 0) {
        names->assign(elems, elems + n);
        return true;
    }
    TclObjPtr info(Tcl_NewStringObj("info", -1));
    if (EvalGlobal(interp, {info.get(), Tcl_NewStringObj(what, -1)}) != TCL_OK) return false;
    TclObjPtr found(Tcl_GetObjResult(interp));
    if (Tcl_ListObjGetElements(interp, found.get(), &n, &elems) != TCL_OK) return false;
    names->assign(elems, elems + n);
    std::sort(names->begin(), names->end(), [](const TclObjPtr& a, const TclObjPtr& b) {
        return strcmp(Tcl_GetString(a.get()), Tcl_GetString(b.get())) < 0;
    });
    return true;
}

bool Skipped(const char* name) {
    for (const char* prefix : {"tcl_", "tk_", "auto_", "tav_", "argv"})
        if (strncmp(name, prefix, strlen(prefix)) == 0) return true;
    return strcmp(name, "env") == 0;
}

}  // namespace

int AppendNewObject(Tcl_Interp* interp, CObject* object, Tcl_Obj* classWord, Tcl_Channel channel,
                    Tcl_Obj* list) {
    TclObjPtr line = Line({classWord, OBJ_CREATE, GetObjectCmdObj(object)});
    return WriteObjLine(interp, line.get(), channel, list);
}

void writeDefaultProperties(Tcl_Interp* interp, Tcl_Channel channel, Tcl_Obj* classWord,
                            Tcl_Obj* list, const PropertyStore& store) {
    for (const std::string& name : store.getPropNames()) {
        TclObjPtr def(store.getPropDefaultAsTcl(name));
        TclObjPtr line =
            Line({classWord, Tcl_NewStringObj("property", -1), store.getPropTypeAsTcl(name),
                  Tcl_NewStringObj(name.data(), static_cast<int>(name.size())),
                  def ? def.get() : Tcl_NewObj()});
        WriteObjLine(interp, line.get(), channel, list);
    }
}

void writeProperties(Tcl_Interp* interp, Tcl_Channel channel, Tcl_Obj* objectCommand, Tcl_Obj* list,
                     const CObject* object, const PropertyStore& store) {
    for (const std::string& name : store.getPropNames()) {
        TclObjPtr def(store.getPropDefaultAsTcl(name));
        TclObjPtr value(store.getProp(object, name));
        if (!value) continue;
        if (def && strcmp(Tcl_GetString(def.get()), Tcl_GetString(value.get())) == 0) continue;
        TclObjPtr line =
            Line({objectCommand, Tcl_NewStringObj("property", -1),
                  Tcl_NewStringObj(name.data(), static_cast<int>(name.size())), value.get()});
        WriteObjLine(interp, line.get(), channel, list);
    }
}

void ModelCreate(Tcl_Interp* interp, Tcl_Obj* list) {
    for (const FileClass* cls : kObjectFileOrder) {
        for (const ObjRef& ref : Saved(*cls->admin)) {
            CObject* o = Live(ref);
            if (!o) continue;
            if (!IsConvertedBranch(o)) {
                AppendNewObject(interp, o, *cls->word, nullptr, list);
                continue;
            }
            // made as a technology and converted at once: it loads as the
            // same kind of branch, in the same place among the branches
            AppendNewObject(interp, o, OBJ_TECH, nullptr, list);
            TclObjPtr convert = Line({GetObjectCmdObj(o), Word("convert")});
            WriteObjLine(interp, convert.get(), nullptr, list);
        }
    }
}

void SavedGroupsClear() {
    SavedGroupTable().clear();
}

void ModelParameter(Tcl_Interp* interp, Tcl_Obj* list) {
    // a save that failed half way left its groups behind
    SavedGroupsClear();
    char buf[kConvBufferSize];
    // the value held, not the shown form: a save must not change what a later
    // read of the stop date shows
    TclObjPtr stop = Line({OBJ_STOP, Stop.GetHeldObj().get()});
    // a stop date before the model time (which its line does not check)
    // follows the watch and start lines, which refuse a model time after it
    const bool stopFirst = Stop.IsInf() || Stop.Get() >= Watch;
    if (stopFirst) WriteObjLine(interp, stop.get(), nullptr, list);
    TclObjPtr watch = Line({OBJ_WATCH, Tcl_NewStringObj(ttoa(Watch, buf, true), -1)});
    WriteObjLine(interp, watch.get(), nullptr, list);
    TclObjPtr start = Line({OBJ_START, Tcl_NewStringObj(ttoa(Start, buf, true), -1)});
    WriteObjLine(interp, start.get(), nullptr, list);
    if (!stopFirst) WriteObjLine(interp, stop.get(), nullptr, list);
    for (const FileClass* cls : kParameterFileHead) WriteSection(interp, *cls, list);
    // the values of single steps go with their technology's lines
    const PropertyStore& steps = StepProperties();
    for (const std::string& name : steps.getPropNames()) {
        TclObjPtr def(steps.getPropDefaultAsTcl(name));
        TclObjPtr line = Line({OBJ_TECH, OBJ_PASS, Tcl_NewStringObj("property", -1),
                               steps.getPropTypeAsTcl(name),
                               Tcl_NewStringObj(name.data(), static_cast<int>(name.size())),
                               def ? def.get() : Tcl_NewObj()});
        WriteObjLine(interp, line.get(), nullptr, list);
    }
    for (const FileClass* cls : kParameterFileTail) WriteSection(interp, *cls, list);
}

int ModelProcedure(Tcl_Interp* interp, Tcl_Obj* names, std::string* text) {
    std::vector<TclObjPtr> procs;
    if (!Names(interp, names, "procs", &procs)) return TCL_ERROR;
    int given = 0;
    const bool all = !names || Tcl_ListObjLength(nullptr, names, &given) != TCL_OK || given == 0;
    TclObjPtr info(Tcl_NewStringObj("info", -1));
    for (const TclObjPtr& name : procs) {
        int length = 0;
        const char* s = Tcl_GetStringFromObj(name.get(), &length);
        if (strcmp(s, "history") == 0) continue;
        // an imported procedure belongs to its own namespace: written as a
        // global one it would shadow the import at a load
        if (all) {
            TclObjPtr global(Tcl_ObjPrintf("::%s", s));
            if (EvalGlobal(interp, {Tcl_NewStringObj("namespace", -1),
                                    Tcl_NewStringObj("origin", -1), global.get()}) == TCL_OK &&
                strcmp(Tcl_GetString(Tcl_GetObjResult(interp)), Tcl_GetString(global.get())) != 0)
                continue;
        }
        TclObjPtr args(ProcArguments(interp, name.get()));
        if (!args) {
            // Tcl's own message for a name that is no procedure
            if (EvalGlobal(interp, {info.get(), Tcl_NewStringObj("args", -1), name.get()}) ==
                TCL_OK)
                Tcl_SetObjResult(interp, Tcl_ObjPrintf("\"%s\" isn't a procedure", s));
            return TCL_ERROR;
        }
        if (EvalGlobal(interp, {info.get(), Tcl_NewStringObj("body", -1), name.get()}) != TCL_OK)
            return TCL_ERROR;
        TclObjPtr body(Tcl_GetObjResult(interp));
        text->append("proc ");
        bool onlyBlanks = false;
        if (IsPlainName(s, length, &onlyBlanks))
            text->append(s, length);
        else
            AppendElement(text, s, length);
        text->append(" {");
        int n = 0;
        Tcl_Obj** elems = nullptr;
        Tcl_ListObjGetElements(nullptr, args.get(), &n, &elems);
        for (int i = 0; i < n; ++i) {
            int len = 0;
            const char* arg = Tcl_GetStringFromObj(elems[i], &len);
            AppendElement(text, arg, len);
            text->append(" ");
        }
        text->append("} ");
        int bodyLength = 0;
        const char* b = Tcl_GetStringFromObj(body.get(), &bodyLength);
        AppendWord(text, b, bodyLength);
        text->append("\n\n");
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int ModelVariable(Tcl_Interp* interp, Tcl_Obj* names, std::string* text) {
    std::vector<TclObjPtr> vars;
    if (!Names(interp, names, "globals", &vars)) return TCL_ERROR;
    TclObjPtr array(Tcl_NewStringObj("array", -1));
    for (const TclObjPtr& name : vars) {
        int length = 0;
        const char* s = Tcl_GetStringFromObj(name.get(), &length);
        if (Skipped(s)) continue;
        if (EvalGlobal(interp, {array.get(), Tcl_NewStringObj("exists", -1), name.get()}) != TCL_OK)
            return TCL_ERROR;
        int isArray = 0;
        if (Tcl_GetBooleanFromObj(interp, Tcl_GetObjResult(interp), &isArray) != TCL_OK)
            return TCL_ERROR;
        TclObjPtr value;
        if (isArray) {
            if (EvalGlobal(interp, {array.get(), Tcl_NewStringObj("get", -1), name.get()}) !=
                TCL_OK)
                return TCL_ERROR;
            TclObjPtr pairs(Tcl_GetObjResult(interp));
            int n = 0;
            Tcl_Obj** elems = nullptr;
            if (Tcl_ListObjGetElements(interp, pairs.get(), &n, &elems) != TCL_OK) return TCL_ERROR;
            std::vector<std::pair<Tcl_Obj*, Tcl_Obj*>> sorted;
            for (int i = 0; i + 1 < n; i += 2) sorted.emplace_back(elems[i], elems[i + 1]);
            std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
                return strcmp(Tcl_GetString(a.first), Tcl_GetString(b.first)) < 0;
            });
            value.reset(Tcl_NewObj());
            for (const auto& [key, element] : sorted) {
                Tcl_ListObjAppendElement(nullptr, value.get(), key);
                Tcl_ListObjAppendElement(nullptr, value.get(), element);
            }
            text->append("array set ");
        } else {
            Tcl_Obj* v = Tcl_GetVar2Ex(interp, s, nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
            if (!v) return TCL_ERROR;
            value.reset(v);
            text->append("set ");
        }
        bool onlyBlanks = false;
        if (IsPlainName(s, length, &onlyBlanks)) {
            text->append(s, length);
        } else if (onlyBlanks) {
            text->append("\"").append(s, length).append("\"");
        } else {
            AppendElement(text, s, length);
        }
        text->append(" ");
        int valueLength = 0;
        const char* v = Tcl_GetStringFromObj(value.get(), &valueLength);
        AppendWord(text, v, valueLength);
        text->append("\n");
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

void AppendWord(std::string* out, const char* s, int length) {
    // braces carry the text when they balance, no backslash ends it or
    // stands before a line end, and no carriage return would be lost
    int depth = 0;
    bool braces = true;
    for (int i = 0; i < length && braces; ++i) {
        switch (s[i]) {
            case '\\':
                if (i + 1 == length || s[i + 1] == '\n') braces = false;
                ++i;
                break;
            case '{':
                ++depth;
                break;
            case '}':
                if (--depth < 0) braces = false;
                break;
            case '\r':
                braces = false;
                break;
            default:
                break;
        }
    }
    if (braces && depth == 0) {
        out->append("{").append(s, length).append("}");
        return;
    }
    int flags = TCL_DONT_USE_BRACES;
    int size = Tcl_ScanCountedElement(s, length, &flags);
    flags |= TCL_DONT_USE_BRACES;
    std::string quoted(size + 1, '\0');
    int n = Tcl_ConvertCountedElement(s, length, quoted.data(), flags);
    out->append(quoted.data(), n);
}

std::string LinesText(Tcl_Obj* list) {
    std::string text;
    int n = 0;
    Tcl_Obj** lines = nullptr;
    if (Tcl_ListObjGetElements(nullptr, list, &n, &lines) != TCL_OK) return text;
    for (int i = 0; i < n; ++i) {
        int length = 0;
        const char* s = Tcl_GetStringFromObj(lines[i], &length);
        int m = 0;
        Tcl_Obj** words = nullptr;
        if (HasCarriageReturn(s, length) &&
            Tcl_ListObjGetElements(nullptr, lines[i], &m, &words) == TCL_OK) {
            // a held copy keeps the words while the line shimmers
            TclObjPtr line(lines[i]);
            for (int k = 0; k < m; ++k) {
                int len = 0;
                const char* w = Tcl_GetStringFromObj(words[k], &len);
                if (k > 0) text.append(" ");
                AppendElement(&text, w, len);
            }
        } else {
            text.append(s, length);
        }
        text.append("\n");
    }
    return text;
}

}  // namespace tav
