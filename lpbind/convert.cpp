// The one conversion layer between Tcl words and GLPK arguments: numbers,
// code words of GLPK constants, names and the ranges GLPK survives.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include "lpbind.h"

namespace lpbind {

// Turns the words of a Tcl command into C values and, when a word will not do, leaves the reason
// in the interpreter's result with TCL_ERROR for the caller to pass on. Parsing and range checking
// are separate steps: GetDouble accepts what Tcl accepts, and a caller that needs GLPK's limits
// passes the number on to CheckDataValue or CheckCoefValue. Symbolic arguments go through
// MatchCode, driven by the constant tables at the end. Nothing here keeps mutable state, so the
// functions can be called in any order.
int Fail(Tcl_Interp* interp, const char* message) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(message, -1));
    return TCL_ERROR;
}

int GetInt(Tcl_Interp* interp, Tcl_Obj* obj, int* value) {
    Tcl_WideInt wide = 0;
    if (Tcl_GetWideIntFromObj(interp, obj, &wide) != TCL_OK) return TCL_ERROR;
    // The wide conversion wraps integers beyond 64 bits; the double
    // conversion sees their true size.
    double real = 0.0;
    // The order matters: the range test settles most values, and the comparison with the double
    // catches the wrapped ones. If 2^64 + 5 arrives as wide 5, it passes the range test, but its
    // double is about 1.8e19 and differs from 5.0. An int-sized value converts to double exactly,
    // so no valid input is refused. The null interpreter keeps this second conversion from writing
    // a message of its own.
    if (wide < INT_MIN || wide > INT_MAX || Tcl_GetDoubleFromObj(nullptr, obj, &real) != TCL_OK ||
        real != static_cast<double>(wide)) {
        const char* message = "integer value too large to represent";
        Tcl_SetErrorCode(interp, "ARITH", "IOVERFLOW", message, nullptr);
        return Fail(interp, message);
    }
    *value = static_cast<int>(wide);
    return TCL_OK;
}

int GetDouble(Tcl_Interp* interp, Tcl_Obj* obj, double* value) {
    return Tcl_GetDoubleFromObj(interp, obj, value);
}

void AppendDouble(Tcl_DString* ds, double value) {
    char text[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, value, text);
    Tcl_DStringAppend(ds, text, -1);
}

namespace {

int FailWithValue(Tcl_Interp* interp, const char* message, double value) {
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    Tcl_DStringAppend(&ds, message, -1);
    AppendDouble(&ds, value);
    // Hands the string over to the interpreter and leaves ds empty, so no Tcl_DStringFree is
    // needed.
    Tcl_DStringResult(interp, &ds);
    return TCL_ERROR;
}

}  // namespace

int CheckDataValue(Tcl_Interp* interp, double value) {
    // Written as a test for acceptance so that NaN, which fails every comparison, is refused along
    // with the infinities.
    if (std::fabs(value) <= kMaxMagnitude) return TCL_OK;
    return FailWithValue(interp, "value out of range (magnitude at most 1e+100): ", value);
}

int CheckCoefValue(Tcl_Interp* interp, double value) {
    double size = std::fabs(value);
    // Zero needs its own test because it lies below the minimum magnitude. So 0 and -3.5 pass,
    // while 1e-120, 1e101 and NaN fail.
    if (value == 0.0 || (size >= kMinCoefMagnitude && size <= kMaxMagnitude)) return TCL_OK;
    return FailWithValue(interp,
                         "coefficient out of range (0 or magnitude 1e-100 to 1e+100): ", value);
}

int MatchCode(Tcl_Interp* interp, Tcl_Obj* obj, const CodeTable& table, int* value) {
    const char* text = Tcl_GetString(obj);
    for (int k = 0; k < table.count; ++k) {
        const CodeWord& word = table.words[k];
        // Compares text, not numbers: "2" matches but "02" or " 2" does not. On failure the
        // caller's value stays untouched.
        if (std::strcmp(text, word.name) == 0 || std::strcmp(text, word.number) == 0) {
            *value = word.value;
            return TCL_OK;
        }
    }
    return Fail(interp, table.message);
}

int CheckName(Tcl_Interp* interp, Tcl_Obj* obj) {
    int length = 0;
    // The bytes are read as unsigned because iscntrl is undefined for negative values other than
    // EOF, and the comparisons with 0x80 and above need it too.
    const unsigned char* text =
        reinterpret_cast<const unsigned char*>(Tcl_GetStringFromObj(obj, &length));
    // The length counts UTF-8 bytes, not characters: 128 two-byte letters make 256 bytes and are
    // refused.
    if (length > 255) return Fail(interp, "name too long (at most 255 bytes)");
    for (int k = 0; k < length; ++k) {
        unsigned char c = text[k];
        // At the last byte next becomes 0, which completes neither two-byte pattern. With C2 85
        // the name is refused at C2; C2 A9 does not match that pattern because A9 is above 9F.
        unsigned char next = k + 1 < length ? text[k + 1] : 0;
        // GLPK refuses what iscntrl says in the current locale; beyond that
        // Tcl's encoded NUL (C0 80) and the C1 controls (C2 80..C2 9F).
        bool control = c < 0x20 || c == 0x7f || std::iscntrl(c) || (c == 0xc0 && next == 0x80) ||
                       (c == 0xc2 && next >= 0x80 && next <= 0x9f);
        if (control) return Fail(interp, "name contains a control character");
    }
    return TCL_OK;
}

namespace {

const CodeWord dirWords[] = {{"GLP_MIN", "1", GLP_MIN}, {"GLP_MAX", "2", GLP_MAX}};
const CodeWord kindWords[] = {
    {"GLP_CV", "1", GLP_CV}, {"GLP_IV", "2", GLP_IV}, {"GLP_BV", "3", GLP_BV}};
const CodeWord boundsWords[] = {{"GLP_FR", "1", GLP_FR},
                                {"GLP_LO", "2", GLP_LO},
                                {"GLP_UP", "3", GLP_UP},
                                {"GLP_DB", "4", GLP_DB},
                                {"GLP_FX", "5", GLP_FX}};
const CodeWord scaleWords[] = {{"GLP_SF_GM", "1", GLP_SF_GM},
                               {"GLP_SF_EQ", "2", GLP_SF_EQ},
                               {"GLP_SF_2N", "3", GLP_SF_2N},
                               {"GLP_SF_SKIP", "4", GLP_SF_SKIP},
                               {"GLP_SF_AUTO", "5", GLP_SF_AUTO}};
// GLP_MSG_DBG has no entry, so a script cannot select it through msg_lev, although CheckBlock in
// iocp.cpp would accept it.
const CodeWord msgLevWords[] = {{"GLP_MSG_OFF", "1", GLP_MSG_OFF},
                                {"GLP_MSG_ERR", "2", GLP_MSG_ERR},
                                {"GLP_MSG_ON", "3", GLP_MSG_ON},
                                {"GLP_MSG_ALL", "4", GLP_MSG_ALL}};
const CodeWord brTechWords[] = {{"GLP_BR_FFV", "1", GLP_BR_FFV},
                                {"GLP_BR_LFV", "2", GLP_BR_LFV},
                                {"GLP_BR_MFV", "3", GLP_BR_MFV},
                                {"GLP_BR_DTH", "4", GLP_BR_DTH}};
const CodeWord btTechWords[] = {{"GLP_BT_DFS", "1", GLP_BT_DFS},
                                {"GLP_BT_BFS", "2", GLP_BT_BFS},
                                {"GLP_BT_BLB", "3", GLP_BT_BLB},
                                {"GLP_BT_BPH", "4", GLP_BT_BPH}};
const CodeWord ppTechWords[] = {{"GLP_PP_NONE", "1", GLP_PP_NONE},
                                {"GLP_PP_ROOT", "2", GLP_PP_ROOT},
                                {"GLP_PP_ALL", "3", GLP_PP_ALL}};
// The number is the word a script writes, not the constant's value: "2" stores GLP_OFF, which is 0
// in GLPK, so reading the property back gives 0.
const CodeWord switchWords[] = {{"GLP_ON", "1", GLP_ON}, {"GLP_OFF", "2", GLP_OFF}};

// N is deduced from the array, so adding a row to a word list updates the count by itself. The
// table keeps only a pointer, so the array must have static lifetime.
template <int N>
constexpr CodeTable Table(const CodeWord (&words)[N], const char* message) {
    return CodeTable{words, N, message};
}

}  // namespace

// The extern declarations in lpbind.h give these tables external linkage; without them a const at
// namespace scope would be visible in this file only.
const CodeTable kDirCodes = Table(dirWords, "invalid integer direction (1->GLP_MIN, 2->GLP_MAX");
const CodeTable kKindCodes = Table(kindWords, "invalid kind (1->GLP_CV, 2->GLP_IV, 3->GLP_BV)");
const CodeTable kBoundsCodes =
    Table(boundsWords, "invalid type (1->GLP_FR, 2->GLP_LO, 3->GLP_UP, 4->GLP_DB, 5->GLP_FX");
const CodeTable kScaleCodes =
    Table(scaleWords,
          "invalid type (1->GLP_SF_GM, 2->GLP_SF_EQ, 3->GLP_SF_2N, 4->GLP_SF_SKIP, 5->GLP_SF_AUTO");
const CodeTable kMsgLevCodes =
    Table(msgLevWords,
          "invalid message level (1->GLP_MSG_OFF, 2->GLP_MSG_ERR, 3->GLP_MSG_ON, 4->GLP_MSG_ALL)");
const CodeTable kBrTechCodes = Table(
    brTechWords,
    "invalid branching technique (1->GLP_BR_FFV, 2->GLP_BR_LFV, 3->GLP_BR_MFV, 4->GLP_BR_DTH)");
const CodeTable kBtTechCodes = Table(
    btTechWords,
    "invalid backtracking technique (1->GLP_BT_DFS, 2->GLP_BT_BFS, 3->GLP_BT_BLB, 4->GLP_BT_BPH)");
const CodeTable kPpTechCodes = Table(
    ppTechWords, "invalid preprocessing technique (1->GLP_PP_NONE, 2->GLP_PP_ROOT, 3->GLP_PP_ALL)");
// Shared by every on/off property of a parameter block, so its message cannot name the property.
const CodeTable kSwitchCodes = Table(switchWords, "invalid value (1->GLP_ON, 2->GLP_OFF)");

}  // namespace lpbind
