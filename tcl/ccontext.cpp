#include "ccontext.h"

#include "cbranch.h"

#include "tclprivate.h"

#include <climits>
#include <cstring>
#include <vector>

#include "ccommon.h"
#include "cconv.h"
#include "cjob.h"
#include "cobject.h"
#include "csetup.h"
#include "csource.h"
#include "cstation.h"
#include "cstjob.h"
#include "ctech.h"
#include "date.h"
#include "job.h"
#include "stack.h"
#include "station.h"
#include "stdown.h"
#include "stjob.h"
#include "tavexceptions.h"
#include "tclobjptr.h"
#include "tech.h"

namespace tav {

int contextplus = 0;
int contextminus = 0;

CContextStack* GetContextStack(CObject* object) {
    CObjectFeatures* record = GetFeatures(object);
    return record ? record->GetContext()->GetStack() : nullptr;
}

CCheckContext::CCheckContext(CObjectFeatures* owner) : owner_(owner) {
    ++contextplus;
}

CCheckContext::~CCheckContext() {
    ++contextminus;
}

namespace {

// Runs a forwarded command; what it throws is reported against the words it
// was given, so that a wrong-number message shows those words.
template <typename Call>
int Forwarded(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], Call call) {
    try {
        return call();
    } catch (...) {
        return handleExceptions(interp, objv, objc);
    }
}

// The places a name is resolved at for station job sj: the steps of the
// passes along its route, innermost first, then its job.
std::vector<CObject*> RoutePlaces(CStationJob* sj) {
    std::vector<CObject*> places;
    if (!sj) return places;
    if (sj->GetLinkType() == LinkTentative) {
        // the check stack: records being checked, then the route being left
        int n = 0;
        for (CObject* o = sj->NextCheckStackEntry(nullptr); o && n < 1000000;
             o = sj->NextCheckStackEntry(o), ++n) {
            CStep* step = nullptr;
            if (CObject::GetObjType(o) == OtStationJob) {
                CPass* pass = CStationJob::GetPass(static_cast<CStationJob*>(o));
                step = pass ? pass->GetStep() : nullptr;
            } else if (CObject::GetObjType(o) == kStackEntryType) {
                step = static_cast<CStackEntry*>(o)->GetStep();
            }
            if (step) places.push_back(step);
        }
    } else if (CStack* stack = sj->GetStack())
        for (CStackEntry* e = stack->First(); e; e = e->NextRight())
            if (CStep* step = e->GetStep()) places.push_back(step);
    if (CJob* job = sj->GetJob()) places.push_back(job);
    return places;
}

// The value of a variable record: null for an array, a link, or no value.
Tcl_Obj* PlainValue(Tcl_Var handle) {
    Var* var = reinterpret_cast<Var*>(handle);
    if (!var || TclIsVarArray(var) || TclIsVarLink(var) || TclIsVarUndefined(var)) return nullptr;
    return var->value.objPtr;
}

// The variable name in the namespace of object (a record of its own).
Tcl_Var FindVariable(CObject* object, const char* name) {
    CObjectFeatures* record = GetFeatures(object);
    return record ? record->GetVariable(name) : nullptr;
}

}  // namespace

Tcl_Obj* CCheckContext::ResolveVarObj(const char* name) {
    for (CObject* place : RoutePlaces(stack_.GetSJob()))
        if (Tcl_Var var = FindVariable(place, name)) return PlainValue(var);
    if (!suppress) unresolved = 1;
    return nullptr;
}

Tcl_Obj* CCheckContext::ResolvePropObj(std::string* name) {
    if (!name) return nullptr;
    for (CObject* place : RoutePlaces(stack_.GetSJob())) {
        Tcl_Obj* value = CObject::GetObjType(place) == OtJob
                             ? CJob::getPropManager().getProp(place, *name)
                             : CStep::getPropManager().getProp(place, *name);
        if (value) return value;
    }
    return nullptr;
}

namespace {

const char* const kContextWords[] = {"station", "job",      "link", "stjob",  "tech",
                                     "pass",    "variable", "down", "sample", "setup",
                                     "date",    "match",    nullptr};
enum ContextWord {
    XwStation,
    XwJob,
    XwLink,
    XwStjob,
    XwTech,
    XwPass,
    XwVariable,
    XwDown,
    XwSample,
    XwSetup,
    XwDate,
    XwMatch
};

const char* const kMatchOptions[] = {"-exact", "-and", "-or", "-nocase", nullptr};
enum MatchOption { MoExact, MoAnd, MoOr, MoNocase };

template <typename T>
T* Need(T* object, int word) {
    if (!object) throw UnknownCommandException(kContextWords[word]);
    return object;
}

// The words context, word, position, then objv[2..]: the vector of a
// forwarded subcommand that reads its words from position 3 on.
std::vector<Tcl_Obj*> WithPosition(Tcl_Obj* position, int objc, Tcl_Obj* const objv[]) {
    std::vector<Tcl_Obj*> words{objv[0], objv[1], position};
    words.insert(words.end(), objv + 2, objv + objc);
    return words;
}

// context link|stjob ?option ...?
// Alone: the station job's position in its station's list; else the words go
// to the station job's subcommands.
int CxStationJob(CStationJob* sj, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CList<CStationJob>* list = sj->GetList();
    const int position = list ? list->ListIndex(sj) : 0;
    TclObjPtr index(Tcl_NewIntObj(position));
    if (objc == 2) {
        Tcl_SetObjResult(interp, index.get());
        return TCL_OK;
    }
    std::vector<Tcl_Obj*> words = WithPosition(index.get(), objc, objv);
    const int n = static_cast<int>(words.size());
    return Forwarded(interp, n, words.data(),
                     [&] { return StationJobCmd(sj, interp, n, words.data(), OtJob); });
}

// context tech ?option ...?
// The technology of the current pass: alone empty without a pass.
int CxTech(CStationJob* sj, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CPass* pass = CStationJob::GetPass(sj);
    CStep* step = pass ? pass->GetStep() : nullptr;
    CTech* tech = step ? step->GetTech() : nullptr;
    if (!tech) {
        if (objc > 2) ThrowMessage("no tech available");
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    return Forwarded(interp, objc - 1, objv + 1,
                     [&] { return TechCmd(tech, interp, objc - 1, objv + 1); });
}

// context pass ?option ...?
// The position of the current pass's step; else the step's subcommands.
int CxPass(CStationJob* sj, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CPass* pass = CStationJob::GetPass(sj);
    CStep* step = pass ? pass->GetStep() : nullptr;
    CTech* tech = step ? step->GetTech() : nullptr;
    const int position = tech ? tech->GetStepIndex(step) : 0;
    if (objc == 2) {
        Tcl_SetObjResult(interp, Tcl_NewIntObj(position));
        return TCL_OK;
    }
    if (!tech) ThrowMessage("no pass available");
    TclObjPtr index(Tcl_NewIntObj(position));
    std::vector<Tcl_Obj*> words = WithPosition(index.get(), objc, objv);
    const int n = static_cast<int>(words.size());
    return Forwarded(interp, n, words.data(),
                     [&] { return StepCmd(tech, interp, n, words.data()); });
}

// context sample ?option ...?
// The sample's position in its source; else the sample's words.
int CxSample(CSample* sample, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CSource* source = sample->GetSource();
    const int position = source ? source->Find(sample) : 0;
    TclObjPtr index(Tcl_NewIntObj(position));
    if (objc == 2) {
        Tcl_SetObjResult(interp, index.get());
        return TCL_OK;
    }
    std::vector<Tcl_Obj*> words = WithPosition(index.get(), objc, objv);
    const int n = static_cast<int>(words.size());
    return Forwarded(interp, n, words.data(),
                     [&] { return SampleCmd(sample, interp, n, words.data(), OtJob); });
}

// context date ?value?
// Raises the caller's date to value (never lowers it); result: the date.
int CxDate(CDate* date, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc > 3) ThrowUsage(2, "?date?");
    if (objc == 3) {
        long long value = 0;
        // judged by value: Tcl folds 2^63..2^64-1 into negative numbers
        if (tclObj2Wide(nullptr, objv[2], LLONG_MIN, LLONG_MAX, &value) != TCL_OK)
            ThrowInvalidArgument("Date must have type int");
        if (date->Get() < value) date->Put(value);
    }
    Tcl_SetObjResult(interp, date->GetObj());
    return TCL_OK;
}

bool Compare(const char* job, const char* station, bool exact, bool nocase) {
    if (exact && !nocase) return std::strcmp(job, station) == 0;
    if (exact) {
        const int n = Tcl_NumUtfChars(job, -1);
        return n == Tcl_NumUtfChars(station, -1) && Tcl_UtfNcasecmp(job, station, n) == 0;
    }
    return Tcl_StringCaseMatch(job, station, nocase ? TCL_MATCH_NOCASE : 0) != 0;
}

// Some element of station's list compares true with job.
bool AnyMatches(const char* job, Tcl_Obj* station, bool exact, bool nocase) {
    int n = 0;
    Tcl_Obj** items = nullptr;
    if (Tcl_ListObjGetElements(nullptr, station, &n, &items) != TCL_OK) return false;
    for (int i = 0; i < n; ++i)
        if (Compare(job, Tcl_GetString(items[i]), exact, nocase)) return true;
    return false;
}

// context match ?-exact? ?-and|-or? ?-nocase? jobVar ?passVar?
// 1 when the job's value (along its route) matches the station's or step's.
int CxMatch(CCheckContext* context, CStationJob* sj, Tcl_Interp* interp, int objc,
            Tcl_Obj* const objv[]) {
    bool exact = false, nocase = false;
    int combine = -1;
    int at = 2;
    if (objc > 3) {
        // options as long as the words are options
        for (; at < objc; ++at) {
            int option = 0;
            if (Tcl_GetIndexFromObj(nullptr, objv[at], kMatchOptions, "option", 0, &option) !=
                TCL_OK)
                break;
            if (option == MoExact) exact = true;
            if (option == MoNocase) nocase = true;
            if (option == MoAnd || option == MoOr) combine = option;
        }
    }
    if (objc - at < 1 || objc - at > 2) ThrowUsage(2, "jobVar ?passVar?");
    const char* jobVar = Tcl_GetString(objv[at]);
    const char* passVar = objc - at == 2 ? Tcl_GetString(objv[at + 1]) : jobVar;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(1));
    TclObjPtr job(context->ResolveVarObj(jobVar));
    if (!job) return TCL_OK;
    CObject* place = sj->GetStation();
    if (!place) {
        CPass* pass = CStationJob::GetPass(sj);
        place = pass ? pass->GetStep() : nullptr;
    }
    TclObjPtr station(PlainValue(FindVariable(place, passVar)));
    if (!station) return TCL_OK;
    bool result = false;
    if (combine < 0) {
        result = Compare(Tcl_GetString(job.get()), Tcl_GetString(station.get()), exact, nocase);
    } else {
        int n = 0;
        Tcl_Obj** items = nullptr;
        if (Tcl_ListObjGetElements(nullptr, job.get(), &n, &items) == TCL_OK) {
            // copies: a list element may share the job's value being read
            result = combine == MoAnd;
            for (int i = 0; i < n; ++i) {
                const bool hit = AnyMatches(Tcl_GetString(items[i]), station.get(), exact, nocase);
                if (combine == MoOr && hit) {
                    result = true;
                    break;
                }
                if (combine == MoAnd && !hit) {
                    result = false;
                    break;
                }
            }
        }
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(result ? 1 : 0));
    return TCL_OK;
}

// context option ...
// Forwards to the object the top entry of the object's context names; a
// word whose object is missing is an unknown command.
int ContextCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc < 2) ThrowUsage(1, "option ...");
    int word = 0;
    CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], kContextWords, "option", 0, &word));
    auto* record = static_cast<CObjectFeatures*>(cd);
    CCheckContext* context = record->GetContext();
    CContextStack* stack = context->GetStack();
    switch (word) {
        // context station ?option ...?
        case XwStation: {
            CObject* station = Need(stack->GetStation(), word);
            const unsigned type = CObject::GetObjType(station);
            if (type == OtBranch)
                return Forwarded(interp, objc - 1, objv + 1,
                                 [&] { return BranchCmd(station, interp, objc - 1, objv + 1); });
            if (type == OtSource)
                return Forwarded(interp, objc - 1, objv + 1,
                                 [&] { return SourceCmd(station, interp, objc - 1, objv + 1); });
            if (type != OtMachine && type != OtQueue)
                throw UnknownCommandException(kContextWords[word]);
            return Forwarded(interp, objc - 1, objv + 1,
                             [&] { return StationCmd(station, interp, objc - 1, objv + 1); });
        }
        // context job ?option ...?
        case XwJob: {
            CJob* job = Need(stack->GetJob(), word);
            return Forwarded(interp, objc - 1, objv + 1,
                             [&] { return JobCmd(job, interp, objc - 1, objv + 1); });
        }
        // context link|stjob ?option ...?
        case XwLink:
        case XwStjob:
            return CxStationJob(Need(stack->GetSJob(), word), interp, objc, objv);
        // context tech ?option ...?
        case XwTech:
            return CxTech(Need(stack->GetSJob(), word), interp, objc, objv);
        // context pass ?option ...?
        case XwPass:
            return CxPass(Need(stack->GetSJob(), word), interp, objc, objv);
        // context variable name
        case XwVariable: {
            Need(stack->GetSJob(), word);
            if (objc != 3) ThrowUsage(2, "name");
            Tcl_Obj* value = context->ResolveVarObj(Tcl_GetString(objv[2]));
            if (value)
                Tcl_SetObjResult(interp, value);
            else
                Tcl_ResetResult(interp);
            return TCL_OK;
        }
        // context sample ?option ...?
        case XwSample:
            return CxSample(Need(stack->GetSample(), word), interp, objc, objv);
        // context down: the down's name
        case XwDown: {
            CStationDown* down = Need(stack->GetDownObj(), word);
            if (objc != 2) ThrowUsage(2);
            Tcl_SetObjResult(interp, Tcl_NewStringObj(down->GetId(), -1));
            return TCL_OK;
        }
        // context setup ?option ...?
        case XwSetup: {
            CUsedSetup* used = Need(stack->GetUsedSetup(), word);
            return Forwarded(interp, objc, objv, [&] {
                return StationSetupElementCmd(nullptr, used, interp, 2, objc, objv);
            });
        }
        // context date ?value?
        case XwDate:
            return CxDate(Need(stack->GetDate(), word), interp, objc, objv);
        // context match ?-exact? ?-and|-or? ?-nocase? jobVar ?passVar?
        case XwMatch:
            return CxMatch(context, Need(stack->GetSJob(), word), interp, objc, objv);
    }
    return TCL_OK;
}

}  // namespace

int ContextCmdProc(ClientData features, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return Guarded<ContextCmd>(features, interp, objc, objv);
}

}  // namespace tav
