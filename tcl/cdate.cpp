// The Tcl conversions of CDate, the date sub-grammar and clockscan.
#include "cdate.h"

#include "cconv.h"

#include <climits>
#include <cstring>

#include "ccommon.h"
#include "tavexceptions.h"

namespace tav {
namespace {

// The interpreter in which date texts are scanned; null before date_Init and
// after that interpreter is deleted.
Tcl_Interp* dateInterp = nullptr;

void ForgetDateInterp(ClientData, Tcl_Interp* interp) {
    if (dateInterp == interp) dateInterp = nullptr;
}

// Evaluates "::clock scan text" with the text as one word, never as a script.
int EvalClockScan(Tcl_Interp* interp, Tcl_Obj* text) {
    const TclObjPtr held[3] = {TclObjPtr(Tcl_NewStringObj("::clock", -1)),
                               TclObjPtr(Tcl_NewStringObj("scan", -1)), TclObjPtr(text)};
    Tcl_Obj* words[3] = {held[0].get(), held[1].get(), held[2].get()};
    return Tcl_EvalObjv(interp, 3, words, TCL_EVAL_GLOBAL);
}

}  // namespace

bool ScanDateText(const char* text, long long* seconds) {
    Tcl_Interp* interp = dateInterp;
    if (!interp || !text || Tcl_InterpDeleted(interp)) return false;
    Tcl_Preserve(interp);
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    TclObjPtr word(Tcl_NewStringObj(text, -1));
    bool ok = false;
    Tcl_WideInt w = -1;
    if (EvalClockScan(interp, word.get()) == TCL_OK &&
        Tcl_GetWideIntFromObj(nullptr, Tcl_GetObjResult(interp), &w) == TCL_OK) {
        ok = w >= 0 && w <= INT_MAX;
    }
    Tcl_RestoreInterpState(interp, saved);
    Tcl_Release(interp);
    if (ok) *seconds = w;
    return ok;
}

// ---- CDate conversions ----

int CDate::ConvertDateString(const char* text) {
    long long seconds = -1;
    if (!ScanDateText(text, &seconds)) return 1;
    value_ = seconds;
    formCurrent_ = false;
    given_.reset();
    return 0;
}

int CDate::Convert(Tcl_Obj* obj) {
    if (!obj) ThrowInvalidArgument("argument is null");
    Tcl_WideInt w;
    bool integer = Tcl_GetWideIntFromObj(nullptr, obj, &w) == TCL_OK;
    // an integer beyond 64 bits is no date (nor, through clock scan, some other
    // one); a negative one is Inf, as every negative integer
    if (IsBigInteger(obj)) {
        if (!IsNegativeBigInteger(obj)) return 1;
        integer = true;
        w = -1;
    }
    if (integer) {
        if (w < 0) {
            if (!infAllowed_) ThrowMessage("error: inf is not allowed");
            w = INFTIME;
        }
        value_ = w;
        formCurrent_ = false;
        given_.reset();
        return 0;
    }
    // "Inf" is no text clock scan reads: it is taken without the scan
    const char* text = Tcl_GetString(obj);
    if (infAllowed_ && std::strcmp(text, "Inf") == 0) {
        value_ = INFTIME;
        formCurrent_ = false;
        given_.reset();
        return 0;
    }
    return ConvertDateString(text) == 0 ? 0 : 1;
}

// The given value becomes the Tcl form. When the form was shown since the last
// change it stays the shown form, so the date reads back as written; an Inf
// date always reads "Inf". The given value is kept apart, for the files.
int CDate::Put(Tcl_Obj* obj) {
    const bool current = formCurrent_;
    if (Convert(obj) != 0) return 1;
    PutDateObj(obj);
    given_.reset(obj);
    formCurrent_ = current && value_ >= 0;
    return 0;
}

void CDate::ConvertTime() {
    PutDateObj(time2tclObj(value_));
    formCurrent_ = true;
}

void CDate::PutDateObj(Tcl_Obj* obj) {
    obj_.reset(obj);
}

Tcl_Obj* CDate::GetObj() {
    if (!formCurrent_ || !obj_) ConvertTime();
    return obj_.get();
}

// An Inf date holds "Inf", whatever negative number it was given.
TclObjPtr CDate::GetHeldObj() const {
    return given_ && value_ >= 0 ? given_ : TclObjPtr(time2tclObj(value_));
}

// ---- the date sub-grammar ----

namespace {

enum DateWord { DwAdd, DwSubtract, DwPlus, DwMinus, DwIn, DwBefore, DwValidate, DwValue };

const char* const kDateWords[] = {"add",    "subtract", "+",     "-",    "in",
                                  "before", "validate", "value", nullptr};

int DateWords(CDate* date, Tcl_Interp* interp, int index, int objc, Tcl_Obj* const objv[]) {
    if (!date) throw NullpointerException("DateCmd", -1);
    const int n = objc - index;
    if (n < 0) ThrowUsage(index, "?value?");

    // $date
    if (n == 0) {
        Tcl_SetObjResult(interp, date->GetObj());
        return TCL_OK;
    }

    int word = 0;
    if (Tcl_GetIndexFromObj(interp, objv[index], kDateWords, "option", 0, &word) != TCL_OK) {
        if (n > 1) ThrowKeepResult();
        // $date VALUE
        Tcl_ResetResult(interp);
        if (date->Put(objv[index]) != 0)
            ThrowMessage("unable to convert date-time string \"%s\"", Tcl_GetString(objv[index]));
        Tcl_SetObjResult(interp, date->GetObj());
        return TCL_OK;
    }

    switch (word) {
        // $date value
        case DwValue: {
            if (n != 1) ThrowUsage(index + 1);
            Tcl_SetObjResult(interp, Tcl_NewWideIntObj(date->IsInf() ? INFTIME : date->Get()));
            return TCL_OK;
        }
        // $date validate TIME
        case DwValidate: {
            if (n != 2) ThrowUsage(index + 1, "time");
            CDate scratch;
            Tcl_SetObjResult(interp, Tcl_NewIntObj(scratch.Convert(objv[index + 1]) == 0));
            return TCL_OK;
        }
        default:
            break;
    }

    // $date add|subtract|+|-|in|before TIME
    if (n != 2) ThrowUsage(index + 1, "time");
    CPeriod period;
    if (period.Convert(objv[index + 1]) != 0)
        ThrowMessage("expected period format but got \"%s\"", Tcl_GetString(objv[index + 1]));
    switch (word) {
        case DwIn:
        case DwBefore: {
            CDate from;
            from.Put(Watch);
            from.Add(period.Get(), word == DwIn);
            date->Put(from.Get());
            break;
        }
        default: {
            const bool add = word == DwAdd || word == DwPlus;
            if (date->Add(period.Get(), add) != 0)
                ThrowMessage("can not %s \"%s\"", add ? "add" : "subtract",
                             Tcl_GetString(objv[index + 1]));
            break;
        }
    }
    Tcl_SetObjResult(interp, date->GetObj());
    return TCL_OK;
}

// clockscan TEXT
//   Scans a free-form date text with the clock command.
// Results: the seconds; an error when the scan fails or the seconds do not fit
//   a 32-bit integer.
// Side effects: none.
int DateScanCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    CheckArity(objc, 2, 2, 1, "free form string");
    const int code = EvalClockScan(interp, objv[1]);
    // the seconds, judged by value; no integer (a failed scan's message):
    // the integer conversion's own message
    TclObjPtr result(Tcl_GetObjResult(interp));
    long long seconds = 0;
    CheckTcl(tclObj2Wide(interp, result.get(), INT_MIN, INT_MAX, &seconds));
    return code;
}

}  // namespace

int DateCmd(void* date, Tcl_Interp* interp, int index, int objc, Tcl_Obj* const objv[]) {
    try {
        return DateWords(static_cast<CDate*>(date), interp, index, objc, objv);
    } catch (...) {
        return handleExceptions(interp, objv, objc);
    }
}

void date_Init(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "clockscan", Guarded<DateScanCmd>, nullptr, nullptr);
    if (dateInterp == interp) return;
    if (dateInterp) Tcl_DontCallWhenDeleted(dateInterp, ForgetDateInterp, nullptr);
    Tcl_CallWhenDeleted(interp, ForgetDateInterp, nullptr);
    dateInterp = interp;
}

}  // namespace tav
