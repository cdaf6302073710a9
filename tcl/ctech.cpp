// The `tech` class command, the technology object command, the spec grammar,
// the step grammar and the pass words.
#include "ctech.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "branch.h"
#include "ccommon.h"
#include "cconstr.h"
#include "cjob.h"
#include "cconv.h"
#include "cnet.h"
#include "cobject.h"
#include "cstoch.h"
#include "property.h"
#include "station.h"
#include "tclobjptr.h"
#include "tech.h"

namespace tav {

const char* const optionStringsTechCheck[] = {"enter", nullptr};
const char* const optionStringsTechAfter[] = {"enter", nullptr};

int GetTechCheckSize() {
    return 1;
}
int GetTechAfterSize() {
    return 1;
}

namespace {

int techId = 1;

const char* Word(Tcl_Obj* value) {
    return Tcl_GetString(value);
}

// A value that can name one namespace below the technology's.
bool IsComponent(const char* value) {
    const size_t n = value ? strlen(value) : 0;
    return n > 0 && value[0] != ':' && value[n - 1] != ':' && !strstr(value, "::");
}

Tcl_Command CommandOf(CObject* object) {
    CObjectFeatures* f = GetFeatures(object);
    return f ? f->GetCmdToken() : nullptr;
}

// A 32-bit integer word; Tcl's message otherwise. Tcl reads 2^63..2^64-1
// as negative 64-bit numbers: they are too large as well.
int ReadInt(Tcl_Interp* interp, Tcl_Obj* value) {
    int i = 0;
    if (tclObj2Int32(interp, value, &i) != TCL_OK) ThrowKeepResult();
    if (IsBigInteger(value)) ThrowMessage("integer value too large to represent");
    return i;
}

// True when the word reads as an integer (of any size).
bool IsIntegerWord(Tcl_Obj* value) {
    Tcl_WideInt w;
    if (Tcl_GetWideIntFromObj(nullptr, value, &w) == TCL_OK) return true;
    double d;
    return Tcl_GetDoubleFromObj(nullptr, value, &d) == TCL_OK && IsBigInteger(value);
}

int StepCreated(Tcl_Interp* interp, CTech* tech, CStep* step, int position) {
    char index[kConvBufferSize];
    snprintf(index, sizeof index, "%d", position);
    return Object_CreateEntry(interp, step, CommandOf(tech), OBJ_PASS, index);
}

// Every step's record takes its position as index, and its namespace moves
// along: first every misplaced one to a parking name of its own, then to its
// place, so no namespace ever meets another's. Moves may run traces: false
// when they destroyed the technology.
bool RenumberSteps(CTech* tech) {
    ObjRef alive(tech);
    for (int phase = 0; phase < 2; ++phase) {
        for (int k = 1; alive.IsAlive() && k <= tech->CountStep(); ++k) {
            CObjectFeatures* f = GetFeatures(tech->GetStep(k));
            if (!f) continue;
            std::string want = std::to_string(k);
            if (want == Word(f->GetIndexObj())) continue;
            if (phase == 0) want.insert(want.begin(), '\x01');
            // a namespace already at the place (no step's) receives a copy:
            // the parked one must not stay behind for another step to adopt
            Tcl_Namespace* parked = phase == 1 ? f->GetNamespace() : nullptr;
            const std::string parkedName = parked ? parked->fullName : "";
            f->MoveSubNamespace(want.c_str());
            if (!parked || !alive.IsAlive() || k > tech->CountStep()) continue;
            Tcl_Interp* interp = GetInterp();
            Tcl_Namespace* left = Tcl_FindNamespace(interp, parkedName.c_str(), nullptr, 0);
            CObjectFeatures* now = GetFeatures(tech->GetStep(k));
            if (left && (!now || left != now->GetNamespace())) Tcl_DeleteNamespace(left);
        }
    }
    return alive.IsAlive();
}

// The target a step may send jobs to: a live machine, queue, branch or
// technology.
CObject* LookupTarget(Tcl_Interp* interp, Tcl_Obj* name) {
    Tcl_CmdInfo info;
    const char* text = Word(name);
    if (!Tcl_GetCommandInfo(interp, text, &info)) ThrowMessage("station \"%s\" not found", text);
    auto* object = static_cast<CObject*>(info.objClientData);
    // the client data is compared, never followed, until a registry knows it
    if (!info.isNativeObjectProc || !(MachineAdmin->Has(object) || QueueAdmin->Has(object) ||
                                      TechAdmin->Has(object) || BranchAdmin->Has(object)))
        ThrowMessage("\"%s\" is not a station", text);
    return object;
}

// ---- pass words ----

const char* const kPassWords[] = {"time",    "forward", "size",   "enable",   "hold", "priority",
                                  "quandep", "setup",   "id",     "quantity", "esd",  "edd",
                                  "ldd",     "tag",     "return", "skip",     nullptr};
enum PassWord {
    PwTime,
    PwForward,
    PwSize,
    PwEnable,
    PwHold,
    PwPriority,
    PwQuandep,
    PwSetup,
    PwId,
    PwQuantity,
    PwEsd,
    PwEdd,
    PwLdd,
    PwTag,
    PwReturn,
    PwSkip
};
const char* const kPassUsage[] = {"?double?",  "?time?",    "?time?",    "?boolean?",
                                  "?boolean?", "?integer?", "?boolean?", "?boolean?",
                                  "?value?",   "?double?",  "?date?",    "?date?",
                                  "?date?",    "?value?",   "?boolean?", "?boolean?"};

// A pass value converted once, before it is stored into any pass.
struct PassValue {
    int i = 0;
    long long t = 0;
    double d = 0.0;
};

// time: an integer from -1 up, or "Inf".
int ReadProcessingTime(Tcl_Interp* interp, Tcl_Obj* value) {
    if (strcmp(Word(value), "Inf") == 0) return INFTIME32;
    if (!IsIntegerWord(value))
        ThrowMessage("error: expected integer or \"Inf\", but got \"%s\"", Word(value));
    Tcl_WideInt w;
    if (Tcl_GetWideIntFromObj(nullptr, value, &w) == TCL_OK && !IsBigInteger(value) && w == -1)
        return INFTIME32;
    int t = 0;
    if (tclObj2NonNegative(interp, value, &t, "time must be greater or equal 0") != TCL_OK)
        ThrowKeepResult();
    return t;
}

// priority: "job" (the job's own), or an integer of 0 or more.
int ReadPriority(Tcl_Interp* interp, Tcl_Obj* value) {
    if (strcmp(Word(value), "job") == 0) return -2;
    int p = 0;
    if (tclObj2NonNegative(interp, value, &p, "prio must be greater or equal 0") != TCL_OK)
        ThrowKeepResult();
    return p;
}

bool ReadBoolean(Tcl_Interp* interp, Tcl_Obj* value) {
    int b = 0;
    if (Tcl_GetBooleanFromObj(interp, value, &b) != TCL_OK) ThrowKeepResult();
    return b != 0;
}

PassValue ConvertPassValue(Tcl_Interp* interp, int word, Tcl_Obj* value) {
    PassValue v;
    switch (word) {
        case PwTime:
            v.i = ReadProcessingTime(interp, value);
            break;
        case PwForward:
            tclObj2Time32(interp, value, &v.i);
            break;
        case PwSize:
            if (tclObj2Space(interp, value, &v.d, SPACE_JOB | SPACE_FRACTION) != TCL_OK)
                ThrowKeepResult();
            break;
        case PwQuantity:
            if (tclObj2Space(interp, value, &v.d, SPACE_JOB) != TCL_OK) ThrowKeepResult();
            break;
        case PwPriority:
            v.i = ReadPriority(interp, value);
            break;
        case PwId:
            v.i = busystringToBusystate(Word(value));
            break;
        case PwEsd:
        case PwEdd:
        case PwLdd:
            tclObj2Time(interp, value, &v.t);
            break;
        default:
            v.i = ReadBoolean(interp, value);
            break;
    }
    return v;
}

void StorePassValue(CPass* p, int word, const PassValue& v) {
    switch (word) {
        case PwTime:
            p->PutTime(v.i);
            break;
        case PwForward:
            p->PutForwardTime(v.i);
            break;
        case PwSize:
            p->PutSize(v.d);
            break;
        case PwQuantity:
            p->PutQuantity(v.d);
            break;
        case PwPriority:
            p->PutPriority(v.i);
            break;
        case PwId:
            p->PutBusyType(v.i);
            break;
        case PwEsd:
            p->PutFBT(v.t);
            break;
        case PwEdd:
            p->PutEDD(v.t);
            break;
        case PwLdd:
            p->PutLDD(v.t);
            break;
        case PwEnable:
            p->PutEnable(v.i);
            break;
        case PwHold:
            p->PutHold(v.i);
            break;
        case PwQuandep:
            p->PutQuantDep(v.i);
            break;
        case PwSetup:
            p->PutSetup(v.i);
            break;
        case PwReturn:
            p->PutReturn(v.i);
            break;
        case PwSkip:
            p->PutSkip(v.i);
            break;
        default:
            break;
    }
}

Tcl_Obj* PassValueObj(const CPass* p, int word) {
    switch (word) {
        case PwTime:
            return Tcl_NewIntObj(p->GetTime());
        case PwForward:
            return time2tclObj(p->GetForwardTime());
        case PwSize:
            return space2tclObj(p->GetSize(), SPACE_JOB | SPACE_FRACTION);
        case PwQuantity:
            return space2tclObj(p->GetQuantity(), SPACE_JOB);
        case PwPriority:
            return p->GetPriority() == -2 ? OBJ_JOB : Tcl_NewIntObj(p->GetPriority());
        case PwId:
            return Tcl_NewStringObj(BusyString[p->GetBusyType()], -1);
        case PwSetup:
            return Tcl_NewBooleanObj(p->GetBusyType() == SjSetup);
        case PwEsd:
            return time2tclObj(p->GetFBT());
        case PwEdd:
            return time2tclObj(p->GetEDD());
        case PwLdd:
            return time2tclObj(p->GetLDD());
        case PwEnable:
            return Tcl_NewBooleanObj(p->GetEnable());
        case PwHold:
            return Tcl_NewBooleanObj(p->GetHold());
        case PwQuandep:
            return Tcl_NewBooleanObj(p->GetQuantDep());
        case PwReturn:
            return Tcl_NewBooleanObj(p->GetReturn());
        case PwSkip:
            return Tcl_NewBooleanObj(p->GetSkip());
        default:
            return Tcl_NewObj();
    }
}

// Runs the shared word `::` of a step with the words given after it.
int StepNamespaceWords(Tcl_Interp* interp, CStep* step, std::vector<Tcl_Obj*> words) {
    CObjectFeatures* f = GetFeatures(step);
    if (!f) ThrowMessage("step without record");
    std::vector<TclObjPtr> held;
    held.emplace_back(GetFullCmdObj(step));
    held.emplace_back(f->GetSubCmd());
    held.emplace_back(f->GetIndexObj());
    held.emplace_back(OBJ_OBJCONTEXT);
    for (Tcl_Obj* w : words) held.emplace_back(w);
    std::vector<Tcl_Obj*> objv;
    for (const TclObjPtr& h : held) objv.push_back(h.get());
    return ImplementStandardCommands(step, interp, static_cast<int>(objv.size()), objv.data(),
                                     OwNamespace);
}

// The tag is the variable `tag` of the step's namespace: every pass of a
// step shares it. The value goes in as one word, never into a script. The
// passes are held by reference: traces may end them meanwhile.
int PutPassTag(Tcl_Interp* interp, const std::vector<ObjRef>& passes, Tcl_Obj* value) {
    for (const ObjRef& ref : passes) {
        auto* p = ref.GetAs<CPass>();
        if (!p || !p->GetStep()) continue;
        if (StepNamespaceWords(interp, p->GetStep(), {OBJ_VARIABLE, OBJ_TAG, value}) != TCL_OK)
            return TCL_ERROR;
    }
    return TCL_OK;
}

// Read from the step's namespace alone (never from a global `tag`); an
// empty element when it cannot be read.
int GetPassTag(Tcl_Interp* interp, const std::vector<ObjRef>& passes) {
    TclObjPtr list(Tcl_NewListObj(0, nullptr));
    for (const ObjRef& ref : passes) {
        auto* p = ref.GetAs<CPass>();
        CObjectFeatures* f = p ? GetFeatures(p->GetStep()) : nullptr;
        Tcl_Obj* value = f ? f->GetVariableObj("tag") : nullptr;
        Tcl_ListObjAppendElement(nullptr, list.get(), value ? value : Tcl_NewObj());
    }
    Tcl_ResetResult(interp);
    Tcl_SetObjResult(interp, list.get());
    return TCL_OK;
}

// The value family: with a value, it is converted once and stored into every
// pass (or none); the result is the list of the values of the passes.
int PassValues(Tcl_Interp* interp, int word, const std::vector<CPass*>& passes, Tcl_Obj* value) {
    if (word == PwTag) {
        std::vector<ObjRef> refs(passes.begin(), passes.end());
        if (value && PutPassTag(interp, refs, value) != TCL_OK) return TCL_ERROR;
        return GetPassTag(interp, refs);
    }
    if (value) {
        const PassValue v = ConvertPassValue(interp, word, value);
        for (CPass* p : passes) StorePassValue(p, word, v);
    }
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (CPass* p : passes) Tcl_ListObjAppendElement(nullptr, list, PassValueObj(p, word));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// $tech pass i spec s WORD ?VALUE?   (also: $tech spec s pass i WORD ?VALUE?)
// Reads, or sets and reads, one value of one pass: a one-element list; edd
// and ldd answer a single time.
int PassCmd(CPass* pass, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc < 6) ThrowUsage(5, "option ?value?");
    Tcl_ResetResult(interp);
    int word = 0;
    if (Tcl_GetIndexFromObj(interp, objv[5], kPassWords, "option", 0, &word) != TCL_OK)
        return TCL_ERROR;
    if (objc > 7) ThrowUsage(5, kPassUsage[word]);
    Tcl_Obj* value = objc == 7 ? objv[6] : nullptr;
    if (word == PwEdd || word == PwLdd) {
        if (value) StorePassValue(pass, word, ConvertPassValue(interp, word, value));
        Tcl_SetObjResult(interp, PassValueObj(pass, word));
        return TCL_OK;
    }
    return PassValues(interp, word, {pass}, value);
}

// ---- the step grammar ----

const char* const kStepListWords[] = {"length", "append", "insert", "exchange", "move", nullptr};
enum StepListWord { SlLength, SlAppend, SlInsert, SlExchange, SlMove };

// Two tables: the words of a technology step end at `property`; directions
// add `probability` and `pass`. Tcl keeps a resolved index per table, so
// each kind of step has its own.
#define TAV_STEP_WORDS                                                                             \
    "::", "variables", "procs", "name", "refcount", "spec", "specindex", "remove", "insert",       \
        "station", "condition", "time", "forward", "size", "quandep", "setup", "id", "quantity",   \
        "enable", "hold", "priority", "esd", "tag", "return", "skip", "credit", "collect", "need", \
        "distrib", "next", "split", "merge", "property"
const char* const kTechStepWords[] = {TAV_STEP_WORDS, nullptr};
const char* const kDirStepWords[] = {TAV_STEP_WORDS, "probability", "pass", nullptr};
#undef TAV_STEP_WORDS
enum StepWord {
    SwNamespace,
    SwVariables,
    SwProcs,
    SwName,
    SwRefcount,
    SwSpec,
    SwSpecindex,
    SwRemove,
    SwInsert,
    SwStation,
    SwCondition,
    SwTime,
    SwForward,
    SwSize,
    SwQuandep,
    SwSetup,
    SwId,
    SwQuantity,
    SwEnable,
    SwHold,
    SwPriority,
    SwEsd,
    SwTag,
    SwReturn,
    SwSkip,
    SwCredit,
    SwCollect,
    SwNeed,
    SwDistrib,
    SwNext,
    SwSplit,
    SwMerge,
    SwProperty,
    SwProbability,
    SwPass
};

// The pass word of each step word from SwTime to SwSkip.
const PassWord kStepPassWord[] = {PwTime, PwForward,  PwSize,   PwQuandep, PwSetup,
                                  PwId,   PwQuantity, PwEnable, PwHold,    PwPriority,
                                  PwEsd,  PwTag,      PwReturn, PwSkip};

// The passes of step i in every spec, in spec order.
std::vector<CPass*> StepPasses(CTech* tech, int i) {
    std::vector<CPass*> passes;
    for (CSpec* spec = tech->FirstSpec(); spec; spec = spec->NextRight())
        passes.push_back(spec->ListElement(i));
    return passes;
}

// The passes of a spec, in step order.
std::vector<CPass*> SpecPasses(CSpec* spec) {
    std::vector<CPass*> passes;
    for (CPass* p = spec->ListFirst(); p; p = p->NextRight()) passes.push_back(p);
    return passes;
}

void SetCount(Tcl_Interp* interp, int count) {
    Tcl_SetObjResult(interp, Tcl_NewIntObj(count));
}

// $tech pass append STATION
int StepAppend(Tcl_Interp* interp, CTech* tech, Tcl_Obj* station) {
    CObject* target = LookupTarget(interp, station);
    tech->AppendStep(target);
    const int count = tech->CountStep();
    if (StepCreated(interp, tech, tech->LastStep(), count) != TCL_OK) return TCL_ERROR;
    SetCount(interp, count);
    return TCL_OK;
}

// $tech pass insert INDEX STATION   ($tech pass INDEX insert STATION)
// A negative index is refused like 0.
int StepInsert(Tcl_Interp* interp, CTech* tech, int index, Tcl_Obj* station) {
    CObject* target = LookupTarget(interp, station);
    if (index < 1) throw IndexOutOfRangeException(1, tech->CountStep());
    tech->InsertStep(target, index);
    const int count = tech->CountStep();
    if (!RenumberSteps(tech)) return TCL_OK;
    if (StepCreated(interp, tech, tech->GetStep(index), index) != TCL_OK) return TCL_ERROR;
    SetCount(interp, count);
    return TCL_OK;
}

// $tech pass INDEX station STATION
int StepReplace(Tcl_Interp* interp, CTech* tech, int index, Tcl_Obj* station) {
    CObject* target = LookupTarget(interp, station);
    tech->ReplaceStep(target, index);
    SetCount(interp, tech->CountStep());
    return TCL_OK;
}

// $tech pass exchange INDEX1 INDEX2
int StepExchange(Tcl_Interp* interp, CTech* tech, Tcl_Obj* first, Tcl_Obj* second) {
    const int i = ReadInt(interp, first);
    const int j = ReadInt(interp, second);
    tech->ExchangeStep(i, j);
    RenumberSteps(tech);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// $tech pass move INDEX1 INDEX2
int StepMove(Tcl_Interp* interp, CTech* tech, Tcl_Obj* first, Tcl_Obj* second) {
    const int i = ReadInt(interp, first);
    const int j = ReadInt(interp, second);
    tech->MoveStep(i, j);
    RenumberSteps(tech);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// $tech pass INDEX remove
// A step that is referenced, itself or through one of its passes, stays.
int StepRemove(Tcl_Interp* interp, CTech* tech, int index, Tcl_Obj* techWord) {
    ObjRef alive(tech);
    if (!tech->RemoveStep(index))
        ThrowMessage("pass %ld could not be removed from %s", static_cast<long>(index),
                     Word(techWord));
    // the step's namespace went with it: its traces may have ended the technology
    if (!alive.IsAlive()) return TCL_OK;
    const int count = tech->CountStep();
    if (!RenumberSteps(tech)) return TCL_OK;
    SetCount(interp, count);
    return TCL_OK;
}

// $tech pass INDEX distrib busy factor|offset ?VALUE?  |  ... distrib gate ?VALUE?
int StepDistrib(CStep* step, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    static const char* const kKinds[] = {"busy", "gate", nullptr};
    static const char* const kBusy[] = {"factor", "offset", nullptr};
    if (objc < 5) ThrowUsage(4, "option ?object?");
    int kind = 0;
    if (Tcl_GetIndexFromObj(interp, objv[4], kKinds, "option", 0, &kind) != TCL_OK)
        return TCL_ERROR;
    int slot = StochGate;
    int at = 5;
    if (kind == 0) {
        if (objc < 6 || objc > 7) ThrowUsage(4, "option ?distribCmd?");
        int which = 0;
        if (Tcl_GetIndexFromObj(interp, objv[5], kBusy, "option", 0, &which) != TCL_OK)
            return TCL_ERROR;
        slot = which == 0 ? StochFactor : StochOffset;
        at = 6;
    } else if (objc > 6) {
        ThrowUsage(5, "?distribCmd?");
    }
    if (objc > at) {
        CDistrib* d = nullptr;
        if (GetDistribFromObject(interp, objv[at], &d) != TCL_OK) return TCL_ERROR;
        step->PutStoch(slot, d);
    }
    Tcl_Obj* value = GetObjFromDistrib(step->GetStoch(slot));
    Tcl_SetObjResult(interp, value ? value : Tcl_NewObj());
    return TCL_OK;
}

// The split quantity distribution as the result.
int SplitDistribResult(Tcl_Interp* interp, CStep* step) {
    Tcl_Obj* value = GetObjFromDistrib(step->GetSplit().GetQuantityDistrib());
    Tcl_SetObjResult(interp, value ? value : Tcl_NewObj());
    return TCL_OK;
}

int SetSplitDistrib(Tcl_Interp* interp, CStep* step, Tcl_Obj* value) {
    CDistrib* d = nullptr;
    if (GetDistribFromObject(interp, value, &d) != TCL_OK) return TCL_ERROR;
    step->GetSplit().PutQuantityDistrib(d);
    return TCL_OK;
}

// $tech pass INDEX split ?distrib|pattern|unit ?VALUE??  |  ... split VALUE
// A word that is no option is the distribution when it is the last one.
int StepSplit(CStep* step, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    static const char* const kSplitWords[] = {"distrib", "pattern", "unit", nullptr};
    if (objc > 6) ThrowUsage(4, "?option ?value??");
    if (objc == 4) return SplitDistribResult(interp, step);
    int word = 0;
    if (Tcl_GetIndexFromObj(nullptr, objv[4], kSplitWords, "option", 0, &word) != TCL_OK) {
        if (objc == 5 && SetSplitDistrib(interp, step, objv[4]) != TCL_OK) return TCL_ERROR;
        return SplitDistribResult(interp, step);
    }
    CSplit& split = step->GetSplit();
    switch (word) {
        case 0:
            if (objc == 6 && SetSplitDistrib(interp, step, objv[5]) != TCL_OK) return TCL_ERROR;
            return SplitDistribResult(interp, step);
        case 1: {
            if (objc == 6) split.PutPattern(Word(objv[5]));
            const char* pattern = split.GetPattern();
            Tcl_SetObjResult(interp, Tcl_NewStringObj(pattern ? pattern : "", -1));
            return TCL_OK;
        }
        default: {
            if (objc == 6) {
                SplitMergeType unit = SmNone;
                if (obj2SplitType(interp, objv[5], &unit) != TCL_OK) return TCL_ERROR;
                split.PutSplitKind(unit);
            }
            Tcl_SetObjResult(interp, splitType2Obj(split.GetSplitKind()));
            return TCL_OK;
        }
    }
}

// $tech pass INDEX merge unit|kill ?VALUE?  |  ... merge BOOLEAN
// A lone boolean makes the parts merge by quantity, whatever its value.
int StepMerge(CStep* step, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    static const char* const kMergeWords[] = {"unit", "kill", nullptr};
    if (objc < 5 || objc > 6) ThrowUsage(4, "?option ?value??");
    CSplit& split = step->GetSplit();
    int word = 0;
    if (Tcl_GetIndexFromObj(nullptr, objv[4], kMergeWords, "option", 0, &word) != TCL_OK) {
        if (objc == 5) {
            ReadBoolean(interp, objv[4]);
            split.PutMergeKind(SmQuantity);
            Tcl_SetObjResult(interp, OBJ_QUANTITY);
            return TCL_OK;
        }
        return Tcl_GetIndexFromObj(interp, objv[4], kMergeWords, "option", 0, &word);
    }
    if (word == 0) {
        if (objc == 6) {
            SplitMergeType unit = SmNone;
            if (obj2SplitType(interp, objv[5], &unit) != TCL_OK) return TCL_ERROR;
            split.PutMergeKind(unit);
        }
        Tcl_SetObjResult(interp, splitType2Obj(split.GetMergeKind()));
        return TCL_OK;
    }
    if (objc == 6) split.PutMergeKill(ReadBoolean(interp, objv[5]));
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(split.GetMergeKill()));
    return TCL_OK;
}

// $branch pass INDEX probability ?DOUBLE?
// Sets the probability of direction i (never of the first); the result is
// its probability.
int DirProbability(CBranch* branch, int i, Tcl_Interp* interp, Tcl_Obj* value) {
    if (value) {
        if (i == 1) ThrowMessage("error: first direction probability can not be changed");
        double p = 0.0;
        CheckTcl(Tcl_GetDoubleFromObj(interp, value, &p));
        if (!(p >= 0.0 && p <= 1.0))
            ThrowMessage("error: probability-value should be in the range of 0.0 to 1.0");
        branch->PutProb(i, p);
    }
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(branch->GetProb(i)));
    return TCL_OK;
}

// $branch pass INDEX pass ?K?
// Sets the target step of a direction into a technology (0 clears); the
// result is that step's position in its technology, 0 for none.
int DirPass(CBranch* branch, int i, Tcl_Interp* interp, Tcl_Obj* value) {
    auto* dir = static_cast<CDir*>(branch->GetStep(i));
    if (value) {
        const int k = ReadInt(interp, value);
        if (k != 0 && !dir->LeadsToTech()) ThrowMessage("pass can only be set for tech-directions");
        CStep* step = nullptr;
        if (k != 0) {
            auto* target = static_cast<CTech*>(dir->GetStation());
            if (k < 1 || k > target->CountStep())
                throw IndexOutOfRangeException(1, target->CountStep());
            step = target->GetStep(k);
        }
        branch->PutDirStep(i, step);
    }
    CStep* step = branch->GetDirStep(i);
    Tcl_SetObjResult(interp, Tcl_NewIntObj(step ? CTech::GetStepIndex(step->GetTech(), step) : 0));
    return TCL_OK;
}

// $tech pass INDEX WORD ...
// The words of one step; without a word the technology's name.
int StepWordCmd(CTech* tech, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const int count = tech->CountStep();
    Tcl_WideInt wide = 0;
    Tcl_GetWideIntFromObj(nullptr, objv[2], &wide);
    if (IsBigInteger(objv[2]) || wide < 1 || wide > count)
        throw IndexOutOfRangeException("stepindex", 1, count);
    const int i = static_cast<int>(wide);
    if (objc == 3) {
        Tcl_SetObjResult(interp, GetFullCmdObj(tech));
        return TCL_OK;
    }
    CStep* step = tech->GetStep(i);
    const char* const* table = step->GetObjType() == OtTmpStep ? kTechStepWords : kDirStepWords;
    int word = 0;
    if (Tcl_GetIndexFromObj(interp, objv[3], table, "option", 0, &word) != TCL_OK) return TCL_ERROR;
    switch (word) {
        // $tech pass INDEX ::|variables|procs|name ...
        case SwNamespace:
        case SwVariables:
        case SwProcs:
        case SwName:
            return ImplementStandardCommands(step, interp, objc, objv, word);
        // $tech pass INDEX refcount
        case SwRefcount:
            CheckArity(objc, 4, 4, 4);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(step->RefCount()));
            return TCL_OK;
        // $tech pass INDEX spec VALUE WORD ?VALUE?
        case SwSpec: {
            if (objc < 5) ThrowUsage(4, "value option ...");
            CSpec* spec = tech->FindSpec(Word(objv[4]));
            if (!spec)
                ThrowMessage("error: tech \"%s\" does not contain spec %s", Word(objv[0]),
                             Word(objv[4]));
            return PassCmd(spec->ListElement(i), interp, objc, objv);
        }
        // $tech pass INDEX specindex K WORD ?VALUE?
        case SwSpecindex: {
            if (objc < 5) ThrowUsage(4, "index value ...");
            const int k = ReadInt(interp, objv[4]);
            if (k < 1 || k > tech->CountSpec())
                throw IndexOutOfRangeException("specindex", 1, tech->CountSpec());
            return PassCmd(tech->GetPass(k, i), interp, objc, objv);
        }
        // $tech pass INDEX remove
        case SwRemove:
            CheckArity(objc, 4, 4, 4);
            return StepRemove(interp, tech, i, objv[0]);
        // $tech pass INDEX insert STATION
        case SwInsert:
            CheckArity(objc, 5, 5, 4, "stationCmd");
            return StepInsert(interp, tech, i, objv[4]);
        // $tech pass INDEX station ?STATION?
        case SwStation: {
            CheckArity(objc, 4, 5, 4, "?value?");
            if (objc == 5) return StepReplace(interp, tech, i, objv[4]);
            Tcl_Obj* name = GetObjectCmdObj(step->GetStation());
            Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
            Tcl_ListObjAppendElement(nullptr, list, name ? name : Tcl_NewObj());
            Tcl_SetObjResult(interp, list);
            return TCL_OK;
        }
        // $tech pass INDEX condition ?INTEGER?
        case SwCondition:
            CheckArity(objc, 4, 5, 4, "?value?");
            if (objc == 5) step->PutConditional(ReadInt(interp, objv[4]));
            Tcl_SetObjResult(interp, Tcl_NewIntObj(step->GetConditional()));
            return TCL_OK;
        // $tech pass INDEX credit|collect ?DOUBLE?
        case SwCredit:
        case SwCollect: {
            CheckArity(objc, 4, 5, 4, "?value?");
            if (objc == 5) {
                const double x = ReadQuantity(interp, objv[4]);
                if (word == SwCredit)
                    step->SetCredit(x);
                else
                    step->PutCollect(x);
            }
            Tcl_SetObjResult(interp, Tcl_NewDoubleObj(word == SwCredit ? step->GetCredit()
                                                                       : step->GetCollect()));
            return TCL_OK;
        }
        // $tech pass INDEX need ?NEEDCMD?
        case SwNeed:
            CheckArity(objc, 4, 5, 4, "?value?");
            return StepNeedCmd(step, interp, objc == 5 ? objv[4] : nullptr);
        case SwNext:
            return StepNextCmd(step, interp, objc, objv);
        // $branch pass INDEX probability ?DOUBLE?
        case SwProbability:
            CheckArity(objc, 4, 5, 4, "?value?");
            return DirProbability(static_cast<CBranch*>(tech), i, interp,
                                  objc == 5 ? objv[4] : nullptr);
        // $branch pass INDEX pass ?K?
        case SwPass:
            CheckArity(objc, 4, 5, 4, "?value?");
            return DirPass(static_cast<CBranch*>(tech), i, interp, objc == 5 ? objv[4] : nullptr);
        case SwDistrib:
            return StepDistrib(step, interp, objc, objv);
        case SwSplit:
            return StepSplit(step, interp, objc, objv);
        case SwMerge:
            return StepMerge(step, interp, objc, objv);
        // $tech pass INDEX property NAME ?VALUE?
        case SwProperty:
            try {
                return StepProperties().evaluateObjCmd(interp, objc - 2, objv + 2, step);
            } catch (const WrongNumArgsException& e) {
                // the usage repeats the whole step command
                ThrowUsage(e.getObjc() + 2, e.what());
            }
        // $tech pass INDEX time|forward|...|skip ?VALUE?
        default:
            CheckArity(objc, 4, 5, 4, "?value?");
            return PassValues(interp, kStepPassWord[word - SwTime], StepPasses(tech, i),
                              objc == 5 ? objv[4] : nullptr);
    }
}

}  // namespace

// $tech pass length|append|insert|exchange|move ...  |  $tech pass INDEX WORD ...
int StepCmd(CTech* tech, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc < 3) ThrowUsage(2, "index|option ...");
    Tcl_ResetResult(interp);
    if (IsIntegerWord(objv[2])) return StepWordCmd(tech, interp, objc, objv);
    int word = 0;
    if (Tcl_GetIndexFromObj(interp, objv[2], kStepListWords, "option", 0, &word) != TCL_OK)
        return TCL_ERROR;
    switch (word) {
        // $tech pass length
        case SlLength:
            CheckArity(objc, 3, 3, 3);
            SetCount(interp, tech->CountStep());
            return TCL_OK;
        // $tech pass append STATION
        case SlAppend:
            CheckArity(objc, 4, 4, 3, "stationCmd");
            return StepAppend(interp, tech, objv[3]);
        // $tech pass insert INDEX STATION
        case SlInsert:
            CheckArity(objc, 5, 5, 3, "index stationCmd");
            return StepInsert(interp, tech, ReadInt(interp, objv[3]), objv[4]);
        // $tech pass exchange INDEX1 INDEX2
        case SlExchange:
            CheckArity(objc, 5, 5, 3, "index1 index2");
            return StepExchange(interp, tech, objv[3], objv[4]);
        // $tech pass move INDEX1 INDEX2
        default:
            CheckArity(objc, 5, 5, 3, "index1 index2");
            return StepMove(interp, tech, objv[3], objv[4]);
    }
}

namespace {

// ---- the spec grammar ----

const char* const kSpecAddressWords[] = {"spec", "specindex", nullptr};
const char* const kSpecListWords[] = {"append", "length", nullptr};
const char* const kSpecWords[] = {
    "::",       "variables", "procs", "name",     "refcount", "pass",    "remove",
    "value",    "index",     "time",  "forward",  "size",     "quandep", "setup",
    "quantity", "enable",    "hold",  "priority", "esd",      "tag",     nullptr};
enum SpecWord {
    PsNamespace,
    PsVariables,
    PsProcs,
    PsName,
    PsRefcount,
    PsPass,
    PsRemove,
    PsValue,
    PsIndex,
    PsTime,
    PsForward,
    PsSize,
    PsQuandep,
    PsSetup,
    PsQuantity,
    PsEnable,
    PsHold,
    PsPriority,
    PsEsd,
    PsTag
};
// The pass word of each spec word from PsTime to PsTag.
const PassWord kSpecPassWord[] = {PwTime,   PwForward, PwSize,     PwQuandep, PwSetup, PwQuantity,
                                  PwEnable, PwHold,    PwPriority, PwEsd,     PwTag};

// The values of specs from to to (-1: the last), in spec order.
int Get_TechSpecValueList(Tcl_Interp* interp, CTech* tech, int from, int to) {
    Tcl_ResetResult(interp);
    const int count = tech->CountSpec();
    VerifyIndices(interp, count, from, to == -1 ? count : to);
    if (to == -1) to = count;
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (int k = from; k <= to; ++k)
        Tcl_ListObjAppendElement(nullptr, list,
                                 Tcl_NewStringObj(tech->GetSpec(k)->GetSpecVal(), -1));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// $tech spec append VALUE
int SpecAppend(Tcl_Interp* interp, CTech* tech, Tcl_Obj* value) {
    tech->AppendSpec(Word(value));
    if (SpecCreated(tech, tech->LastSpec(), interp) != TCL_OK) return TCL_ERROR;
    SetCount(interp, tech->CountSpec());
    return TCL_OK;
}

// $tech spec S value NEWVALUE
// The record takes the new value as index and its namespace moves along; a
// value that cannot name a namespace leaves the spec without one.
int SpecReplace(Tcl_Interp* interp, CTech* tech, CSpec* spec, Tcl_Obj* newValue) {
    const bool hadNamespace = IsComponent(spec->GetSpecVal());
    if (spec->PutSpecVal(Word(newValue)) == 2) ThrowMessage("change of spec value failed");
    CObjectFeatures* f = GetFeatures(spec);
    TclObjPtr result(newValue);
    if (f && hadNamespace && IsComponent(Word(newValue))) {
        f->MoveSubNamespace(Word(newValue));
    } else if (f) {
        // a record of the other kind: the display name goes over
        TclObjPtr display(f->GetObjName());
        ObjRef alive(spec);
        static_cast<CObject*>(spec)->CleanUp();
        if (!alive.IsAlive()) return TCL_OK;
        if (SpecCreated(tech, spec, interp) != TCL_OK) return TCL_ERROR;
        if (display) PutObjectName(spec, display.get());
    }
    Tcl_SetObjResult(interp, result.get());
    return TCL_OK;
}

// $tech spec S remove
int SpecRemove(CTech* tech, int index, Tcl_Obj* techWord) {
    if (tech->CountSpec() == 1) ThrowMessage("only one spec left");
    const std::string value = tech->GetSpec(index)->GetSpecVal();
    if (!tech->RemoveSpec(index))
        ThrowMessage("spec %s could not be removed from %s", value.c_str(), Word(techWord));
    return TCL_OK;
}

// $tech spec|specindex S WORD ...
int SpecWordCmd(CTech* tech, CSpec* spec, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Tcl_ResetResult(interp);
    int word = 0;
    if (Tcl_GetIndexFromObj(interp, objv[3], kSpecWords, "option", 0, &word) != TCL_OK)
        return TCL_ERROR;
    Tcl_ResetResult(interp);
    switch (word) {
        // $tech spec S ::|variables|procs|name ...
        case PsNamespace:
        case PsVariables:
        case PsProcs:
        case PsName: {
            if (word != PsName && !IsComponent(spec->GetSpecVal()))
                ThrowMessage("spec \"%s\" has no namespace: its value cannot name one",
                             spec->GetSpecVal());
            // both forms act on the record named by the value
            std::vector<TclObjPtr> words(objv, objv + objc);
            words[1] = OBJ_SPEC;
            words[2] = Tcl_NewStringObj(spec->GetSpecVal(), -1);
            std::vector<Tcl_Obj*> args;
            for (const TclObjPtr& w : words) args.push_back(w.get());
            return ImplementStandardCommands(spec, interp, objc, args.data(), word);
        }
        // $tech spec S refcount
        case PsRefcount:
            CheckArity(objc, 4, 4, 4);
            Tcl_SetObjResult(interp, Tcl_NewIntObj(spec->RefCount()));
            return TCL_OK;
        // $tech spec S pass K WORD ?VALUE?
        case PsPass: {
            if (objc <= 5) ThrowUsage(4, "index option ...");
            const int k = ReadInt(interp, objv[4]);
            if (k < 1 || k > tech->CountStep())
                throw IndexOutOfRangeException("stepindex", 1, tech->CountStep());
            return PassCmd(spec->ListElement(k), interp, objc, objv);
        }
        // $tech spec S remove
        case PsRemove:
            CheckArity(objc, 4, 4, 4);
            return SpecRemove(tech, tech->GetSpecIndex(spec), objv[0]);
        // $tech spec S value ?NEWVALUE?
        case PsValue:
            CheckArity(objc, 4, 5, 4, "?int?");
            if (objc == 5) return SpecReplace(interp, tech, spec, objv[4]);
            Tcl_SetObjResult(interp, Tcl_NewStringObj(spec->GetSpecVal(), -1));
            return TCL_OK;
        // $tech spec S index
        case PsIndex:
            CheckArity(objc, 4, 4, 4);
            SetCount(interp, tech->GetSpecIndex(spec));
            return TCL_OK;
        // $tech spec S time ...
        case PsTime:
            return PassValues(interp, PwTime, SpecPasses(spec), nullptr);
        // $tech spec S forward|size|...|tag
        default:
            CheckArity(objc, 4, 4, 4);
            return PassValues(interp, kSpecPassWord[word - PsTime], SpecPasses(spec), nullptr);
    }
}

// $tech spec length | spec append VALUE | spec S ?WORD ...? | specindex ?I ?J?? ...
int SpecCmd(CTech* tech, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Tcl_ResetResult(interp);
    int address = 0;
    if (Tcl_GetIndexFromObj(interp, objv[1], kSpecAddressWords, "option", 0, &address) != TCL_OK)
        return TCL_ERROR;
    const bool byIndex = address == 1;
    int list = 0;
    if (objc >= 3 &&
        Tcl_GetIndexFromObj(nullptr, objv[2], kSpecListWords, "option", 0, &list) == TCL_OK) {
        if (list == 1) {
            // $tech spec length
            CheckArity(objc, 3, 3, 3);
            SetCount(interp, tech->CountSpec());
            return TCL_OK;
        }
        // $tech spec append VALUE
        CheckArity(objc, 4, 4, 3, "specValue");
        return SpecAppend(interp, tech, objv[3]);
    }
    if (objc == 2) {
        if (!byIndex) ThrowUsage(2, "index option");
        return Get_TechSpecValueList(interp, tech, 1, -1);
    }
    const int count = tech->CountSpec();
    int index = 0;
    if (byIndex) {
        index = ReadInt(interp, objv[2]);
    } else {
        CSpec* found = tech->FindSpec(Word(objv[2]));
        index = found ? tech->GetSpecIndex(found) : 0;
        // $tech spec VALUE
        if (objc == 3) {
            SetCount(interp, index);
            return TCL_OK;
        }
        // $tech spec 0 value 0: nothing to do
        if (objc == 5 && strcmp(Word(objv[2]), "0") == 0 && strcmp(Word(objv[3]), "value") == 0 &&
            strcmp(Word(objv[4]), "0") == 0)
            return TCL_OK;
    }
    if (index < 1 || index > count) {
        if (byIndex)
            ThrowMessage("error: specindex should be in the range of 1...%ld",
                         static_cast<long>(count));
        ThrowMessage("error: tech \"%s\" does not contain spec %s", Word(objv[0]), Word(objv[2]));
    }
    if (byIndex) {
        // $tech specindex I
        if (objc == 3) return Get_TechSpecValueList(interp, tech, index, index);
        // $tech specindex I J
        if (objc == 4 && IsIntegerWord(objv[3]))
            return Get_TechSpecValueList(interp, tech, index, ReadInt(interp, objv[3]));
    }
    return SpecWordCmd(tech, tech->GetSpec(index), interp, objc, objv);
}

// ---- the object command ----

constexpr auto kTechWords = JoinWords(kTechSharedWords, {"property", "convert"});
enum TechOwnWord { TwProperty = TwShared, TwConvert, TwEnd };
static_assert(kTechWords.size() == TwEnd);

// The target names of steps from to to (-1: the last); an empty element for
// a target without command.
int Get_TechStationList(Tcl_Interp* interp, CTech* tech, int from, int to) {
    Tcl_ResetResult(interp);
    const int count = tech->CountStep();
    VerifyIndices(interp, count, from, to == -1 ? count : to);
    if (to == -1) to = count;
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (int k = from; k <= to; ++k) {
        Tcl_Obj* name = GetObjectCmdObj(tech->GetStep(k)->GetStation());
        Tcl_ListObjAppendElement(nullptr, list, name ? name : Tcl_NewObj());
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// $tech station ?INDEX1 ?INDEX2??
int TechStation(CTech* tech, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index1 index2?");
    if (objc == 2) {
        if (tech->CountStep() == 0) {
            Tcl_ResetResult(interp);
            return TCL_OK;
        }
        return Get_TechStationList(interp, tech, 1, -1);
    }
    const int from = ReadInt(interp, objv[2]);
    const int to = objc == 4 ? ReadInt(interp, objv[3]) : from;
    return Get_TechStationList(interp, tech, from, to);
}

// $tech check|after enter ?option ...?
// The enter handlers through the shared handler words; a handler removed by
// its id reports TCL_OK.
int TechHandlers(CTech* tech, Tcl_Interp* interp, int word, int objc, Tcl_Obj* const objv[]) {
    if (objc < 3) ThrowUsage(2, "event ?option ...?");
    int event = 0;
    const bool check = word == TwCheck;
    const char* const* table = check ? optionStringsTechCheck : optionStringsTechAfter;
    if (Tcl_GetIndexFromObj(interp, objv[2], table, "event", 0, &event) != TCL_OK) return TCL_ERROR;
    const int code = ConstraintCmd(tech, check ? CtCheck : CtAfter,
                                   check ? tech->EnterCheckSlot() : tech->AfterEnterSlot(), interp,
                                   3, objc, objv);
    return code == kConstraintRemoved ? TCL_OK : code;
}

// $tech events ?type|check|after|all|error|count?
int TechEvents(CTech* tech, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    static const char* const kEventWords[] = {"type",  "check", "after", "all",
                                              "error", "count", nullptr};
    CheckArity(objc, 2, 3, 2, "?type?");
    int word = 3;
    if (objc == 3 && Tcl_GetIndexFromObj(interp, objv[2], kEventWords, "type", 0, &word) != TCL_OK)
        return TCL_ERROR;
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    auto words = [list](const char* const* table) {
        for (; *table; ++table)
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(*table, -1));
    };
    auto pairs = [list](Tcl_Obj* kind, const char* const* table) {
        for (; *table; ++table) {
            Tcl_Obj* pair[2] = {kind, Tcl_NewStringObj(*table, -1)};
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewListObj(2, pair));
        }
    };
    switch (word) {
        case 0:
            Tcl_ListObjAppendElement(nullptr, list, OBJ_CHECK);
            Tcl_ListObjAppendElement(nullptr, list, OBJ_AFTER);
            break;
        case 1:
            words(optionStringsTechCheck);
            break;
        case 2:
            words(optionStringsTechAfter);
            break;
        case 3:
            pairs(OBJ_CHECK, optionStringsTechCheck);
            pairs(OBJ_AFTER, optionStringsTechAfter);
            break;
        default: {
            CConstraintList* enter = tech->GetEnterCheck();
            CConstraintList* after = tech->GetAfterEnter();
            Tcl_DecrRefCount(list);
            list = Tcl_NewIntObj(
                word == 4
                    ? CConstraintList::GetErrorCount(enter) + CConstraintList::GetErrorCount(after)
                    : CConstraintList::Length(enter) + CConstraintList::Length(after));
            break;
        }
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// ---- the class command ----

constexpr auto kTechClassWords = JoinWords(kSharedClassWords, {"pass"});
enum TechClassWord { TcPass = CwShared, TcEnd };
static_assert(kTechClassWords.size() == TcEnd);

CObject* MakeTech(Tcl_Interp*) {
    return new (TechAdmin) CTmpTech;
}

PropertyStore& TechStore() {
    return TechProperties();
}

const ClassInfo kTechClass = {"tech",           TechAdmin,  &techId,  MakeTech,
                              Guarded<TechCmd>, DeleteTech, TechStore};

// tech pass property ?OPTION NAME DEFAULT?
// The class properties of steps.
int ClassPass(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 6, 1, "pass property ?option varname default?");
    int word = 0;
    if (Tcl_GetIndexFromObj(interp, objv[2], kTechClassWords, "option", 0, &word) != TCL_OK)
        return TCL_ERROR;
    if (word != CwProperty)
        ThrowMessage("\"%s pass %s\" is not available: steps only have \"property\"", Word(objv[0]),
                     kTechClassWords[word]);
    try {
        return StepProperties().evaluateCmd(interp, objc - 1, objv + 1);
    } catch (const WrongNumArgsException& e) {
        // the usage repeats the whole class command
        ThrowUsage(e.getObjc() + 1, e.what());
    }
}

// tech ?used|table|count|create|property|pass ...?
// Without a word a technology with an automatic name; the result is its name.
int Create_Tech(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return SpecCreateAutomatic(kTechClass, interp);
    int index = 0;
    if (Tcl_GetIndexFromObj(interp, objv[1], kTechClassWords, "option", 0, &index) != TCL_OK)
        return TCL_ERROR;
    if (index == TcPass) return ClassPass(interp, objc, objv);
    return SpecClassCommand(kTechClass, interp, index, objc, objv);
}

void DestroyTech(CObject* object) {
    DeleteTech(object);
}

}  // namespace

// $tech ?option ...?
// The shared object words, then the technology's own.
int TechCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* tech = static_cast<CTech*>(cd);
    int index = OwNamespace;
    if (objc > 1 && Tcl_GetIndexFromObj(interp, objv[1], kTechWords, "option", 0, &index) != TCL_OK)
        return TCL_ERROR;
    switch (index) {
        case TwStation:
            return TechStation(tech, interp, objc, objv);
        case TwCheck:
        case TwAfter:
            return TechHandlers(tech, interp, index, objc, objv);
        case TwEvents:
            return TechEvents(tech, interp, objc, objv);
        case TwSpec:
        case TwSpecindex:
            return SpecCmd(tech, interp, objc, objv);
        case TwPass:
            return StepCmd(tech, interp, objc, objv);
        // $tech property NAME ?VALUE?
        case TwProperty:
            return TechProperties().evaluateObjCmd(interp, objc, objv, tech);
        // $tech convert
        // The technology becomes a load branch under its name; empty result.
        case TwConvert:
            CheckArity(objc, 2, 2, 2);
            Tcl_ResetResult(interp);
            if (CObject::GetObjType(tech) == OtTech)
                static_cast<CTmpTech*>(tech)->ConvertToBranch();
            return TCL_OK;
        default:
            return ObjectCommand(tech, "tech", interp, index, objc, objv);
    }
}

int StepRecord(Tcl_Interp* interp, CTech* tech, CStep* step, int position) {
    return StepCreated(interp, tech, step, position);
}

bool RenumberStepRecords(CTech* tech) {
    return RenumberSteps(tech);
}

int StepNamespaceCall(Tcl_Interp* interp, CStep* step, std::vector<Tcl_Obj*> words) {
    return StepNamespaceWords(interp, step, std::move(words));
}

int SpecCreated(CTech* tech, CSpec* spec, Tcl_Interp* interp) {
    if (!spec) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("object-limit reached", -1));
        return TCL_ERROR;
    }
    const char* value = spec->GetSpecVal();
    // without a namespace of its own, the record has no parent to name one
    Tcl_Command parent = IsComponent(value) ? CommandOf(tech) : nullptr;
    return Object_CreateEntry(interp, spec, parent, OBJ_SPEC, value ? value : "");
}

namespace {

// After an object of cls got its command (the result is its name): its specs
// get their records.
int GiveSpecRecords(const ClassInfo& cls, Tcl_Interp* interp, int code) {
    if (code != TCL_OK) return code;
    TclObjPtr name(Tcl_GetObjResult(interp));
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfo(interp, Word(name.get()), &info)) return code;
    auto* object = static_cast<CObject*>(info.objClientData);
    if (!cls.admin->Has(object)) return code;
    auto* tech = static_cast<CTech*>(object);
    for (CSpec* spec = tech->FirstSpec(); spec; spec = spec->NextRight())
        if (!GetFeatures(spec) && SpecCreated(tech, spec, interp) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, name.get());
    return TCL_OK;
}

}  // namespace

int SpecClassCommand(const ClassInfo& cls, Tcl_Interp* interp, int index, int objc,
                     Tcl_Obj* const objv[]) {
    const int code = ClassCommand(cls, interp, index, objc, objv);
    return index == CwCreate ? GiveSpecRecords(cls, interp, code) : code;
}

int SpecCreateAutomatic(const ClassInfo& cls, Tcl_Interp* interp) {
    return GiveSpecRecords(cls, interp, CreateAutomatic(cls, interp));
}

int SpecCreateCmd(const ClassInfo& cls, CTech* object, Tcl_Interp* interp) {
    if (!object) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    TclObjPtr name(Object_FindCommandObj(interp, cls.word, cls.counter));
    const int code = Object_CreateCmd(interp, name.get(), cls.objectProc, object, cls.deleteProc);
    return GiveSpecRecords(cls, interp, code);
}

int CreateTechCmd(CTech* tech, Tcl_Interp* interp) {
    return SpecCreateCmd(kTechClass, tech, interp);
}

void DeleteTech(ClientData object) {
    if (DeferDestruction(DeleteTech, object)) return;
    auto* tech = static_cast<CTech*>(object);
    if (!tech || !(TechAdmin->Has(tech) || BranchAdmin->Has(tech))) return;
    tech->Retire();
    delete tech;
}

void TechIdReset() {
    techId = 1;
}

void Init_Tech(Tcl_Interp* interp) {
    ResetArea(interp, TechAdmin, DestroyTech);
}

int tech_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "tech", Guarded<Create_Tech>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
