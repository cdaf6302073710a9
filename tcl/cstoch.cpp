// The `distrib` class command, the object command of a named distribution,
// and the conversions of the distribution value.
#include "cstoch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ccommon.h"
#include "cconv.h"
#include "cobject.h"
#include "csearch.h"
#include "property.h"
#include "smallvec.h"
#include "tclobjptr.h"

namespace tav {

namespace {

int stochCounter = 1;

// Most draws one `calc` returns: the list is built in memory at once.
constexpr int kMaxDraws = 1000000;
// Most uniform draws one `calc` may take: an erlang draw of order k takes k,
// so a call is bounded by its work, not only by its count.
constexpr long long kMaxDrawWork = 10000000;

// An inline distribution value taken apart.
struct InlineValue {
    bool empty = false;
    RNTYPE type = RnNone;
    std::vector<double> par;
};

void SetMsg(Tcl_Interp* interp, const char* text) {
    if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
}

// Whether n parameters fit the type: DpOk, or DpNumber with the message.
int CheckCount(Tcl_Interp* interp, RNTYPE type, int n) {
    const int count = DistribNumPar(type);
    const bool atLeast = count < 0;
    const int need = std::abs(count);
    // a fixed count answers with itself; the cap concerns the open ones
    if (atLeast && n > kDistribMaxPar) {
        if (interp)
            SetMsg(interp, FormatMsg("wrong number of parameters: expected at most %d but got %d",
                                     kDistribMaxPar, n));
        return DpNumber;
    }
    if (n >= 1 && (atLeast ? n >= need : n == need)) return DpOk;
    if (interp)
        SetMsg(interp, FormatMsg("wrong number of parameters: expected %s%d but got %d",
                                 atLeast ? "at least " : "", need, n));
    return DpNumber;
}

// Takes a value apart as an inline distribution. Returns a DistribParCode;
// index is the list position of the fault (-1 when it has none).
int ParseInline(Tcl_Interp* interp, Tcl_Obj* value, InlineValue& out, int& index) {
    index = -1;
    int len = 0;
    Tcl_Obj** elems = nullptr;
    if (Tcl_ListObjGetElements(interp, value, &len, &elems) != TCL_OK) return DpError;
    if (len == 0) {
        out.empty = true;
        return DpOk;
    }
    // position of the first parameter: 0 for a single number
    int first = 1;
    int type = RnDeterministic;
    if (Tcl_GetIndexFromObj(nullptr, elems[0], DistribType, "distribution", 0, &type) != TCL_OK) {
        double x = 0.0;
        if (len == 1 && Tcl_GetDoubleFromObj(interp, elems[0], &x) == TCL_OK) {
            type = RnDeterministic;
            first = 0;
        } else {
            if (len > 1 && interp)
                Tcl_GetIndexFromObj(interp, elems[0], DistribType, "distribution", 0, &type);
            index = 0;
            return DpType;
        }
    }
    out.type = static_cast<RNTYPE>(type);
    const int n = len - first;
    if (int code = CheckCount(interp, out.type, n)) {
        index = len - 1;
        return code;
    }
    out.par.assign(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; i++) {
        double& x = out.par[static_cast<size_t>(i)];
        if (Tcl_GetDoubleFromObj(interp, elems[first + i], &x) != TCL_OK) return DpType;
        if (int code = DistribVerifyPar(out.type, i + 1, x)) {
            SetMsg(interp, DistribParError[code]);
            index = first + i;
            return code;
        }
    }
    return DpOk;
}

// Holds a reference for the time of one command: an anonymous distribution
// made for the command dies with it, a named one stays as it was.
class DistribHold {
  public:
    explicit DistribHold(CDistrib* d) : d_(d) { CObject::IncRef(d); }
    ~DistribHold() { CDistrib::DecRef(d_); }
    DistribHold(const DistribHold&) = delete;
    DistribHold& operator=(const DistribHold&) = delete;

  private:
    CDistrib* d_;
};

// The uniform draws one draw of d takes, at least 1 (null: the factor itself).
long long DrawWork(const CDistrib* d) {
    if (!d || d->GetType() != RnErlang || d->GetNumPar() < 2) return 1;
    const double k = d->GetPar(2);
    return k > 1 ? static_cast<long long>(std::min(k, double(kMaxDrawWork))) : 1;
}

// count draws of d (null: the factor itself), each times factor; none for a
// count below 1. A count whose work exceeds kMaxDrawWork is refused before
// anything is drawn, so the draw sequence is as if the call had not been made.
Tcl_Obj* Draws(CDistrib* d, double factor, long long count) {
    if (count < 1) return Tcl_NewListObj(0, nullptr);
    const long long work = DrawWork(d);
    if (count > kMaxDrawWork / work)
        ThrowMessage("count must be <= %lld for this distribution", kMaxDrawWork / work);
    // drawn first: a sampler that gives up throws before any list exists
    CSmallVec<double, 4> values;
    // the candidates rejection samplers discard count too
    struct Bound {
        Bound() { DistribLimitRejections(kMaxDrawWork); }
        ~Bound() { DistribLimitRejections(-1); }
    } bound;
    for (long long i = 0; i < count; i++) values.PushBack(CDistrib::Modify(d, factor));
    // one draw: the number itself, whose string is that of its one-element list
    if (count == 1) return Tcl_NewDoubleObj(values[0]);
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (double v : values) Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(v));
    return list;
}

// The parameter names of a type as a keyword table (ends at its null slot).
const char* const* ParNames(RNTYPE type) {
    static const char* const none[] = {nullptr};
    return type >= 0 && type < DistribNumTypes ? DistribParName[type] : none;
}

// What a parameter must be, for the message of a refused value.
const char* Restriction(RNTYPE type, int i, double x) {
    if (!std::isfinite(x)) return "a finite number";
    if (type < 0 || type >= DistribNumTypes || i < 1 || i > 3) return "";
    return DistribParRestrict[type][i - 1];
}

// ---- the class command ----

constexpr auto kStochClassWords =
    JoinWords(kSharedClassWords, {"calc", "dice", "check", "length", "default", "parnames"});
enum StochClassWord { ScCalc = CwShared, ScDice, ScCheck, ScLength, ScDefault, ScParnames, ScEnd };
static_assert(kStochClassWords.size() == ScEnd);

CObject* MakeStoch(Tcl_Interp*) {
    return new (DistribAdmin) CDistrib;
}

PropertyStore& StochProperties() {
    return DistribProperties();
}

int StochCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

constexpr auto kStochWords = JoinWords(kSharedObjectWords, {"type",
                                                            "par",
                                                            "parameter",
                                                            "pars",
                                                            "parameters",
                                                            "default",
                                                            "length",
                                                            // no station reads a generator's state
                                                            {"calc", WfReads},
                                                            {"dice", WfReads},
                                                            "property"});
enum StochWord {
    SwType = OwShared,
    SwPar,
    SwParameter,
    SwPars,
    SwParameters,
    SwDefault,
    SwLength,
    SwCalc,
    SwDice,
    SwProperty,
    SwEnd
};
static_assert(kStochWords.size() == SwEnd);

bool StochReads(int objc, Tcl_Obj* const objv[]) {
    return kStochWords.FlagsOf(objc, objv, 1) & WfReads;
}

constexpr Tcl_ObjCmdProc* kStochProc = Guarded<StochCmd, false, StochReads>;

const ClassInfo kStochClass = {"distrib",  DistribAdmin, &stochCounter,  MakeStoch,
                               kStochProc, DeleteStoch,  StochProperties};

// distrib calc ?VALUE ?FACTOR ?COUNT???
// Without a value one uniform (0,1) draw; else a list of count draws of the
// value times factor (no distribution: the factor itself).
int ClassCalc(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 5, 2, "?list double count?");
    if (objc == 2) {
        Tcl_SetObjResult(interp, Tcl_NewDoubleObj(NextRnd01()));
        return TCL_OK;
    }
    long long count = 1;
    double factor = 1.0;
    if (objc > 4) count = ReadCount(interp, objv[4], kMaxDraws);
    if (count < 1) ThrowMessage("count must be > 0");
    if (objc > 3) factor = ReadQuantity(interp, objv[3]);
    CDistrib* d = nullptr;
    CheckTcl(GetDistribFromObject(interp, objv[2], &d));
    DistribHold hold(d);
    Tcl_SetObjResult(interp, Draws(d, factor, count));
    return TCL_OK;
}

// distrib dice LIST
// LIST holds cumulative probabilities; the result is the 0-based position of
// the first one that reaches a uniform draw, or the length when none does.
int ClassDice(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 3, 2, "list");
    int n = 0;
    Tcl_Obj** elems = nullptr;
    CheckTcl(Tcl_ListObjGetElements(interp, objv[2], &n, &elems));
    if (n == 0) ThrowMessage("%s: list is empty", Tcl_GetString(objv[0]));
    std::vector<double> p(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        CheckTcl(Tcl_GetDoubleFromObj(interp, elems[i], &p[static_cast<size_t>(i)]));
    for (size_t i = 1; i < p.size(); i++)
        if (p[i] < p[i - 1])
            ThrowMessage("%s: list is not in correct arranged", Tcl_GetString(objv[0]));
    const double u = NextRnd01();
    int k = 0;
    while (k < n && p[static_cast<size_t>(k)] < u) k++;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(k));
    return TCL_OK;
}

// distrib check LIST ?VAR?
// The key word of the value's check; VAR receives the fault's position.
int ClassCheck(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 4, 2, "list ?var?");
    int index = -1;
    const int code = CheckDistribObj(nullptr, objv[2], &index);
    if (objc == 4) {
        TclObjPtr position(Tcl_NewIntObj(index));
        if (!Tcl_ObjSetVar2(interp, objv[3], nullptr, position.get(), TCL_LEAVE_ERR_MSG))
            ThrowKeepResult();
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(DistribParErrorType[code], -1));
    return TCL_OK;
}

// distrib length TYPE
// The signed parameter count: -2 "at least 2", -1 "at least 1".
int ClassLength(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 3, 2, "type");
    RNTYPE type = RnNone;
    CheckTcl(tclObj2RNtype(interp, objv[2], &type));
    Tcl_SetObjResult(interp, Tcl_NewIntObj(DistribNumPar(type)));
    return TCL_OK;
}

// distrib default TYPE ?INDEX?
int ClassDefault(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 4, 2, "type ?index?");
    RNTYPE type = RnNone;
    CheckTcl(tclObj2RNtype(interp, objv[2], &type));
    Tcl_ResetResult(interp);
    CheckTcl(DistribGetDefaultValues(interp, type, objc == 4 ? objv[3] : nullptr));
    return TCL_OK;
}

// distrib parnames TYPE
int ClassParnames(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 3, 2, "type");
    RNTYPE type = RnNone;
    CheckTcl(tclObj2RNtype(interp, objv[2], &type));
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (const char* const* name = ParNames(type); *name; name++)
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(*name, -1));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// distrib ?used|table|count|create|property|calc|dice|check|length|default|parnames ...?
// Without a word a named distribution (deterministic 0.0) with an automatic
// name; the result is its name.
int Create_Stoch(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) return CreateAutomatic(kStochClass, interp);
    int index = 0;
    CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], kStochClassWords, "option", 0, &index));
    switch (index) {
        case ScCalc:
            return ClassCalc(interp, objc, objv);
        case ScDice:
            return ClassDice(interp, objc, objv);
        case ScCheck:
            return ClassCheck(interp, objc, objv);
        case ScLength:
            return ClassLength(interp, objc, objv);
        case ScDefault:
            return ClassDefault(interp, objc, objv);
        case ScParnames:
            return ClassParnames(interp, objc, objv);
        default:
            return ClassCommand(kStochClass, interp, index, objc, objv);
    }
}

// ---- the object command ----

// The parameters held as the result (empty when none).
int ParListResult(Tcl_Interp* interp, const CDistrib* d) {
    if (Tcl_Obj* list = DistribGetValueList(d))
        Tcl_SetObjResult(interp, list);
    else
        Tcl_ResetResult(interp);
    return TCL_OK;
}

// $d type ?TYPE?
// Another type replaces the parameters by its defaults; the result is the type word.
int ObjType(CDistrib* d, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?value?");
    if (objc == 3) {
        RNTYPE type = RnNone;
        CheckTcl(tclObj2RNtype(interp, objv[2], &type));
        d->PutType(type);
    }
    char word[kRnTypeWordSize];
    Tcl_SetObjResult(interp, Tcl_NewStringObj(rntype2a(d->GetType(), word), -1));
    return TCL_OK;
}

// $d par ?INDEX ?VALUE??
// All parameters, or one, after setting it to VALUE.
int ObjPar(CDistrib* d, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?index?, ?float?");
    if (objc == 2) return ParListResult(interp, d);
    // a position counted from 1: an integer or a parameter name of the type
    int i = 0;
    CheckTcl(tclObj2Position(interp, objv[2], ParNames(d->GetType()), "parameter name", &i));
    if (d->ValidIndex(i) > 0) ThrowMessage("wrong index");
    if (objc == 4) {
        double x = 0.0;
        CheckTcl(Tcl_GetDoubleFromObj(interp, objv[3], &x));
        if (int code = d->VerifyPar(i, x))
            ThrowMessage("%s, must be: %s", DistribParError[code], Restriction(d->GetType(), i, x));
        if (d->PutPar(i, x)) ThrowMessage("error while setting parameter");
    }
    if (i > d->GetNumPar()) ThrowMessage("wrong index");
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(d->GetPar(i)));
    return TCL_OK;
}

// $d pars ?LIST?
// All parameters, after replacing them by LIST.
int ObjPars(CDistrib* d, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?list?");
    if (objc == 3) {
        int n = 0;
        Tcl_Obj** elems = nullptr;
        CheckTcl(Tcl_ListObjGetElements(interp, objv[2], &n, &elems));
        if (CheckCount(interp, d->GetType(), n) != DpOk) ThrowKeepResult();
        std::vector<double> values(static_cast<size_t>(n));
        for (int i = 0; i < n; i++) {
            double& x = values[static_cast<size_t>(i)];
            CheckTcl(Tcl_GetDoubleFromObj(interp, elems[i], &x));
            if (int code = d->VerifyPar(i + 1, x)) ThrowMessage("%s", DistribParError[code]);
        }
        if (d->PutParList(n, values.data())) ThrowMessage("error while setting parameter list");
    }
    return ParListResult(interp, d);
}

// $d default ?INDEX?
int ObjDefault(CDistrib* d, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 3, 2, "?index?");
    Tcl_ResetResult(interp);
    CheckTcl(DistribGetDefaultValues(interp, d->GetType(), objc == 3 ? objv[2] : nullptr));
    return TCL_OK;
}

// $d length
// The number of parameters held; a "list" answers 2 (index and first value).
int ObjLength(CDistrib* d, Tcl_Interp* interp, int objc, Tcl_Obj* const[]) {
    CheckArity(objc, 2, 2, 2);
    Tcl_SetObjResult(interp, Tcl_NewIntObj(d->GetType() == RnList ? 2 : d->GetNumPar()));
    return TCL_OK;
}

// $d calc ?FACTOR ?COUNT??
// A list of count draws times factor; empty for a count below 1.
int ObjCalc(CDistrib* d, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 4, 2, "?float? ?count?");
    long long count = 1;
    double factor = 1.0;
    if (objc > 3) count = ReadCount(interp, objv[3], kMaxDraws);
    if (objc > 2) factor = ReadQuantity(interp, objv[2]);
    Tcl_SetObjResult(interp, Draws(d, factor, count));
    return TCL_OK;
}

// $d dice LIST
// The 0-based position of the first element above one draw, or the length;
// an element that is no number is never above it.
int ObjDice(CDistrib* d, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 3, 3, 2, "list");
    int n = 0;
    Tcl_Obj** elems = nullptr;
    CheckTcl(Tcl_ListObjGetElements(interp, objv[2], &n, &elems));
    // the draw is made even for an empty list: it is part of the sequence
    const double x = d->NextRnd();
    int k = 0;
    for (; k < n; k++) {
        double v = 0.0;
        if (Tcl_GetDoubleFromObj(nullptr, elems[k], &v) == TCL_OK && v > x) break;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(k));
    return TCL_OK;
}

// $d ?option ...?
// The shared object words, then the distribution's own.
int StochCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* d = static_cast<CDistrib*>(cd);
    int index = OwNamespace;
    if (objc > 1) CheckTcl(Tcl_GetIndexFromObj(interp, objv[1], kStochWords, "option", 0, &index));
    switch (index) {
        case SwType:
            return ObjType(d, interp, objc, objv);
        case SwPar:
        case SwParameter:
            return ObjPar(d, interp, objc, objv);
        case SwPars:
        case SwParameters:
            return ObjPars(d, interp, objc, objv);
        case SwDefault:
            return ObjDefault(d, interp, objc, objv);
        case SwLength:
            return ObjLength(d, interp, objc, objv);
        case SwCalc:
            return ObjCalc(d, interp, objc, objv);
        case SwDice:
            return ObjDice(d, interp, objc, objv);
        // $d property NAME ?VALUE?
        case SwProperty:
            return DistribProperties().evaluateObjCmd(interp, objc, objv, d);
        default:
            return ObjectCommand(d, "distrib", interp, index, objc, objv);
    }
}

void DestroyStoch(CObject* object) {
    DeleteStoch(object);
}

}  // namespace

// ---- the distribution value ----

int CheckDistribObj(Tcl_Interp* interp, Tcl_Obj* value, int* index) {
    if (!value) {
        SetMsg(interp, DistribParError[DpError]);
        return DpError;
    }
    InlineValue parsed;
    int at = -1;
    const int code = ParseInline(interp, value, parsed, at);
    if (index) *index = at;
    return code;
}

int GetDistribFromObject(Tcl_Interp* interp, Tcl_Obj* value, CDistrib** out) {
    if (!value || !out || !interp) {
        if (interp) SetMsg(interp, DistribParError[DpError]);
        return TCL_ERROR;
    }
    InlineValue parsed;
    int at = -1;
    if (ParseInline(nullptr, value, parsed, at) == DpOk) {
        Tcl_ResetResult(interp);
        if (parsed.empty) {
            *out = nullptr;
            return TCL_OK;
        }
        auto* d = new (DistribObjAdmin) CDistrib;
        if (d->PutType(parsed.type) != 0 ||
            d->PutParList(static_cast<int>(parsed.par.size()), parsed.par.data()) != 0) {
            delete d;
            SetMsg(interp, "error while setting parameter list");
            return TCL_ERROR;
        }
        *out = d;
        return TCL_OK;
    }
    // not inline: the name of a distrib object, else the lookup's message
    CObject* named = nullptr;
    tcl_GetPtrFromAdmin(interp, Tcl_GetString(value), DistribAdmin, &named);
    *out = static_cast<CDistrib*>(named);
    return TCL_OK;
}

Tcl_Obj* GetObjFromDistrib(CDistrib* distribution) {
    if (!distribution) return nullptr;
    if (DistribAdmin->Has(distribution))
        if (Tcl_Obj* name = GetObjectCmdObj(distribution)) return name;
    char word[kRnTypeWordSize];
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, list,
                             Tcl_NewStringObj(rntype2a(distribution->GetType(), word), -1));
    for (int i = 1; i <= distribution->GetNumPar(); i++)
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(distribution->GetPar(i)));
    return list;
}

int tclObj2RNtype(Tcl_Interp* interp, Tcl_Obj* word, RNTYPE* type) {
    if (!word || !type) return TCL_ERROR;
    int index = 0;
    if (Tcl_GetIndexFromObj(interp, word, DistribType, "distribution", 0, &index) != TCL_OK)
        return TCL_ERROR;
    *type = static_cast<RNTYPE>(index);
    return TCL_OK;
}

char* rntype2a(RNTYPE type, char* buffer) {
    if (!buffer) return nullptr;
    const char* word = type >= 0 && type < DistribNumTypes ? DistribType[type] : "unknown";
    snprintf(buffer, kRnTypeWordSize, "%s", word);
    return buffer;
}

Tcl_Obj* DistribGetValueList(const CDistrib* distribution) {
    const int n = CDistrib::GetNumPar(distribution);
    if (n == 0) return nullptr;
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (int i = 1; i <= n; i++)
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(distribution->GetPar(i)));
    return list;
}

int DistribGetDefaultValues(Tcl_Interp* interp, RNTYPE type, Tcl_Obj* index) {
    const int count = DistribNumPar(type);
    auto append = [interp](double x) {
        TclObjPtr value(Tcl_NewDoubleObj(x));
        Tcl_AppendElement(interp, Tcl_GetString(value.get()));
    };
    if (!index) {
        for (int i = 1; i <= std::abs(count); i++) append(DistribDefaultPar(type, i));
        return TCL_OK;
    }
    // judged by value, kept at the end of the 32-bit range beyond it;
    // "list" and "select" take any index from 1 up
    int i = 0;
    if (!tclObj2ClampedInt(index, &i)) {
        Tcl_WideInt ignored = 0;
        Tcl_GetWideIntFromObj(interp, index, &ignored);  // Tcl's message
        return TCL_ERROR;
    }
    if (count < 0 && i < 1) {
        SetMsg(interp, "wrong index: should be at least 1");
        return TCL_ERROR;
    }
    if (count >= 0 && (i < 1 || i > count)) {
        SetMsg(interp, FormatMsg("wrong index: should be in the range of 1 to %d", count));
        return TCL_ERROR;
    }
    append(DistribDefaultPar(type, i));
    return TCL_OK;
}

// ---- registration, commands and reset ----

int CreateStochCmd(CDistrib* object, Tcl_Interp* interp) {
    if (!object) {
        Tcl_AppendResult(interp, "object-limit reached", (char*)nullptr);
        return TCL_ERROR;
    }
    if (!DistribAdmin->Has(object) || GetFeatures(object)) {
        SetMsg(interp, "error: not a named distribution without command");
        return TCL_ERROR;
    }
    TclObjPtr name(Object_FindCommandObj(interp, "distrib", &stochCounter));
    return Object_CreateCmd(interp, name.get(), kStochProc, object, DeleteStoch);
}

void DeleteStoch(ClientData object) {
    if (DeferDestruction(DeleteStoch, object)) return;
    auto* d = static_cast<CDistrib*>(object);
    if (!d || !DistribAdmin->Has(d)) return;
    if (d->RefCount() > 0) {
        // Still held by stations, steps, downs or samples: they keep it as an
        // anonymous distribution, which dies with their last reference.
        DistribObjAdmin->Add(d);
        DistribProperties().clear(d);
        d->CleanUp();
        return;
    }
    d->Retire();
    delete d;
}

void StochIdReset() {
    stochCounter = 1;
}

void Init_Stoch(Tcl_Interp* interp) {
    ResetArea(interp, DistribAdmin, DestroyStoch);
    StochIdReset();
}

int stoch_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "distrib", Guarded<Create_Stoch>, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace tav
