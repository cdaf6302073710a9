// The problem commands: one per GLPK operation, the problem handle first.
//
// Every argument is examined from left to right and the first failure ends
// the command with its message; GLPK is called only once everything has been
// accepted. GLPK ends the process on arguments it refuses, so whatever it
// would refuse (counts, names, matrix indices, values its numerics do not
// survive) is refused here first.
#include <cstdio>
#include <cstring>
#include "lpbind.h"

namespace lpbind {

namespace {

// GLPK's own limits on rows, columns and constraint coefficients.
constexpr int kMaxRows = 100000000;
constexpr int kMaxCols = 100000000;
constexpr int kMaxNonZeros = 500000000;

// The elements of a list argument, held in a private list that no other
// conversion can shimmer away while they are read.
class ListElements {
  public:
    int Read(Tcl_Interp* interp, Tcl_Obj* list) {
        int count = 0;
        Tcl_Obj** elems = nullptr;
        if (Tcl_ListObjGetElements(interp, list, &count, &elems) != TCL_OK) return TCL_ERROR;
        copy_.reset(Tcl_NewListObj(count, elems));
        return Tcl_ListObjGetElements(interp, copy_.get(), &count_, &elems_);
    }
    int Count() const { return count_; }
    Tcl_Obj* operator[](int k) const { return elems_[k]; }

  private:
    TclObjPtr copy_;
    int count_ = 0;
    Tcl_Obj** elems_ = nullptr;
};

void SetResult(Tcl_Interp* interp, int value) {
    Tcl_SetObjResult(interp, Tcl_NewIntObj(value));
}
void SetResult(Tcl_Interp* interp, double value) {
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(value));
}
void SetResult(Tcl_Interp* interp, const char* value) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(value == nullptr ? "" : value, -1));
}

int Empty(Tcl_Interp* interp) {
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// Which positions an index argument may take.
enum class Axis { Row, Col, ObjCol };

int GetIndex(Tcl_Interp* interp, LpProb* rec, Tcl_Obj* obj, Axis axis, int* index) {
    if (GetInt(interp, obj, index) != TCL_OK) return TCL_ERROR;
    if (axis == Axis::Row) {
        if (*index < 1 || *index > glp_get_num_rows(rec->prob)) {
            return Fail(interp, "rowindex out of bounds");
        }
        return TCL_OK;
    }
    int first = axis == Axis::ObjCol ? 0 : 1;
    if (*index < first || *index > glp_get_num_cols(rec->prob)) {
        return Fail(interp, "columnindex out of bounds");
    }
    return TCL_OK;
}

// cmd P: a value of the whole problem.
template <typename R, R (*Get)(glp_prob*)>
int ProbGet(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 2, "glpkProbCmd")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    if (rec == nullptr) return TCL_ERROR;
    SetResult(interp, Get(rec->prob));
    return TCL_OK;
}

// cmd P index: a value of one row or column.
template <typename R, R (*Get)(glp_prob*, int), Axis axis>
int IndexGet(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 3, "glpkProbCmd int")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    int index = 0;
    if (rec == nullptr || GetIndex(interp, rec, objv[2], axis, &index) != TCL_OK) return TCL_ERROR;
    SetResult(interp, Get(rec->prob, index));
    return TCL_OK;
}

// cmd P name
template <void (*Set)(glp_prob*, const char*)>
int ProbSetName(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 3, "glpkProbCmd name")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    if (rec == nullptr || CheckName(interp, objv[2]) != TCL_OK) return TCL_ERROR;
    Set(rec->prob, Tcl_GetString(objv[2]));
    return Empty(interp);
}

// cmd P index name
template <void (*Set)(glp_prob*, int, const char*), Axis axis>
int IndexSetName(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 4, "glpkProbCmd int name")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    int index = 0;
    if (rec == nullptr || GetIndex(interp, rec, objv[2], axis, &index) != TCL_OK ||
        CheckName(interp, objv[3]) != TCL_OK) {
        return TCL_ERROR;
    }
    Set(rec->prob, index, Tcl_GetString(objv[3]));
    return Empty(interp);
}

// cmd P count: adds rows or columns, answers the number of the first.
template <int (*Get)(glp_prob*), int (*Add)(glp_prob*, int)>
int AddCount(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int limit, const char* tooFew,
             const char* tooMany) {
    if (!ArgCount(interp, objc, objv, 3, "glpkProbCmd int")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    int count = 0;
    if (rec == nullptr || GetInt(interp, objv[2], &count) != TCL_OK) return TCL_ERROR;
    if (count < 1) return Fail(interp, tooFew);
    if (count > limit - Get(rec->prob)) return Fail(interp, tooMany);
    SetResult(interp, Add(rec->prob, count));
    return TCL_OK;
}

// cmd P index type lb ub
template <void (*Set)(glp_prob*, int, int, double, double), Axis axis>
int SetBounds(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 6, "glpkProbCmd int int double double")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    int index = 0;
    int type = 0;
    double lb = 0.0;
    double ub = 0.0;
    if (rec == nullptr || GetIndex(interp, rec, objv[2], axis, &index) != TCL_OK ||
        MatchCode(interp, objv[3], kBoundsCodes, &type) != TCL_OK) {
        return TCL_ERROR;
    }
    // Both bounds are read; only those the type uses must be in range, GLPK
    // ignores the others.
    bool usesLb = type == GLP_LO || type == GLP_DB || type == GLP_FX;
    bool usesUb = type == GLP_UP || type == GLP_DB;
    if (GetDouble(interp, objv[4], &lb) != TCL_OK ||
        (usesLb && CheckDataValue(interp, lb) != TCL_OK) ||
        GetDouble(interp, objv[5], &ub) != TCL_OK ||
        (usesUb && CheckDataValue(interp, ub) != TCL_OK)) {
        return TCL_ERROR;
    }
    Set(rec->prob, index, type, lb, ub);
    return Empty(interp);
}

// cmd P index len indList valList: replaces a row or column of the matrix.
// The listed indices run over the other axis.
template <void (*Set)(glp_prob*, int, int, const int[], const double[]), Axis axis>
int SetMatrix(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 6, "glpkProbCmd int int intList doubleList")) {
        return TCL_ERROR;
    }
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    int index = 0;
    int len = 0;
    if (rec == nullptr || GetIndex(interp, rec, objv[2], axis, &index) != TCL_OK ||
        GetInt(interp, objv[3], &len) != TCL_OK) {
        return TCL_ERROR;
    }
    ListElements indObjs;
    ListElements valObjs;
    if (indObjs.Read(interp, objv[4]) != TCL_OK) return TCL_ERROR;
    if (indObjs.Count() != len) return Fail(interp, "list length mismatch");
    if (valObjs.Read(interp, objv[5]) != TCL_OK) return TCL_ERROR;
    if (valObjs.Count() != len) return Fail(interp, "list length mismatch");

    bool rowAxis = axis == Axis::Row;
    int other = rowAxis ? glp_get_num_cols(rec->prob) : glp_get_num_rows(rec->prob);
    const char* outOfRange = rowAxis ? "columnindex out of bounds" : "rowindex out of bounds";
    const char* duplicate = rowAxis ? "duplicate columnindex" : "duplicate rowindex";
    ScratchArray<int> ind(len + 1);
    ScratchArray<double> val(len + 1);
    ScratchArray<char> seen(other + 1);
    std::memset(seen.get(), 0, static_cast<size_t>(other) + 1);
    for (int k = 1; k <= len; ++k) {
        if (GetInt(interp, indObjs[k - 1], &ind[k]) != TCL_OK) return TCL_ERROR;
        if (ind[k] < 1 || ind[k] > other) return Fail(interp, outOfRange);
        if (seen[ind[k]]) return Fail(interp, duplicate);
        seen[ind[k]] = 1;
        if (GetDouble(interp, valObjs[k - 1], &val[k]) != TCL_OK ||
            CheckCoefValue(interp, val[k]) != TCL_OK) {
            return TCL_ERROR;
        }
    }
    int current = rowAxis ? glp_get_mat_row(rec->prob, index, nullptr, nullptr)
                          : glp_get_mat_col(rec->prob, index, nullptr, nullptr);
    if (glp_get_num_nz(rec->prob) - current > kMaxNonZeros - len) {
        return Fail(interp, "too many constraint coefficients");
    }
    Set(rec->prob, index, len, ind.get(), val.get());
    return Empty(interp);
}

// cmd P index: the indices and values of a row or column, each list from
// GLPK's last element to its first.
template <int (*Get)(glp_prob*, int, int[], double[]), Axis axis>
int GetMatrix(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 3, "glpkProbCmd int")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    int index = 0;
    if (rec == nullptr || GetIndex(interp, rec, objv[2], axis, &index) != TCL_OK) return TCL_ERROR;
    int other = axis == Axis::Row ? glp_get_num_cols(rec->prob) : glp_get_num_rows(rec->prob);
    ScratchArray<int> ind(other + 1);
    ScratchArray<double> val(other + 1);
    int len = Get(rec->prob, index, ind.get(), val.get());
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    Tcl_DStringAppend(&ds, "{", 1);
    for (int k = len; k >= 1; --k) {
        char text[TCL_INTEGER_SPACE];
        std::snprintf(text, sizeof text, "%d", ind[k]);
        if (k != len) Tcl_DStringAppend(&ds, " ", 1);
        Tcl_DStringAppend(&ds, text, -1);
    }
    Tcl_DStringAppend(&ds, "} {", 3);
    for (int k = len; k >= 1; --k) {
        if (k != len) Tcl_DStringAppend(&ds, " ", 1);
        AppendDouble(&ds, val[k]);
    }
    Tcl_DStringAppend(&ds, "}", 1);
    Tcl_DStringResult(interp, &ds);
    return TCL_OK;
}

// cmd P code: one GLPK constant given by its code word.
template <void (*Set)(glp_prob*, int)>
int SetCode(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], const CodeTable& table) {
    if (!ArgCount(interp, objc, objv, 3, "glpkProbCmd int")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    int code = 0;
    if (rec == nullptr || MatchCode(interp, objv[2], table, &code) != TCL_OK) return TCL_ERROR;
    Set(rec->prob, code);
    return Empty(interp);
}

}  // namespace

/*
 * GlpCreateProbCmd --
 *   glp_create_prob: makes an empty problem and its handle.
 * Results: the new handle, glpkProb0, glpkProb1, ...
 */
int GlpCreateProbCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 1, nullptr)) return TCL_ERROR;
    NewProbObj(interp, glp_create_prob());
    return TCL_OK;
}

// glp_set_prob_name P name
int GlpSetProbNameCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return ProbSetName<glp_set_prob_name>(interp, objc, objv);
}

// glp_get_prob_name P
int GlpGetProbNameCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return ProbGet<const char*, glp_get_prob_name>(interp, objc, objv);
}

// glp_set_obj_name P name
int GlpSetObjNameCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return ProbSetName<glp_set_obj_name>(interp, objc, objv);
}

// glp_get_obj_name P
int GlpGetObjNameCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return ProbGet<const char*, glp_get_obj_name>(interp, objc, objv);
}

// glp_set_obj_dir P GLP_MIN|GLP_MAX
int GlpSetObjDirCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SetCode<glp_set_obj_dir>(interp, objc, objv, kDirCodes);
}

// glp_get_obj_dir P
int GlpGetObjDirCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return ProbGet<int, glp_get_obj_dir>(interp, objc, objv);
}

// glp_add_rows P count
int GlpAddRowsCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return AddCount<glp_get_num_rows, glp_add_rows>(interp, objc, objv, kMaxRows,
                                                    "number of rows must be at least 1",
                                                    "too many rows (at most 100000000)");
}

// glp_add_cols P count
int GlpAddColsCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return AddCount<glp_get_num_cols, glp_add_cols>(interp, objc, objv, kMaxCols,
                                                    "number of columns must be at least 1",
                                                    "too many columns (at most 100000000)");
}

// glp_get_num_rows P
int GlpGetNumRowsCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return ProbGet<int, glp_get_num_rows>(interp, objc, objv);
}

// glp_get_num_cols P
int GlpGetNumColsCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return ProbGet<int, glp_get_num_cols>(interp, objc, objv);
}

// glp_set_row_name P i name
int GlpSetRowNameCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexSetName<glp_set_row_name, Axis::Row>(interp, objc, objv);
}

// glp_get_row_name P i
int GlpGetRowNameCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexGet<const char*, glp_get_row_name, Axis::Row>(interp, objc, objv);
}

// glp_set_col_name P j name
int GlpSetColNameCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexSetName<glp_set_col_name, Axis::Col>(interp, objc, objv);
}

// glp_get_col_name P j
int GlpGetColNameCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexGet<const char*, glp_get_col_name, Axis::Col>(interp, objc, objv);
}

// glp_set_col_kind P j GLP_CV|GLP_IV|GLP_BV
int GlpSetColKindCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 4, "glpkProbCmd int int")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    int j = 0;
    int kind = 0;
    if (rec == nullptr || GetIndex(interp, rec, objv[2], Axis::Col, &j) != TCL_OK ||
        MatchCode(interp, objv[3], kKindCodes, &kind) != TCL_OK) {
        return TCL_ERROR;
    }
    glp_set_col_kind(rec->prob, j, kind);
    return Empty(interp);
}

// glp_get_col_kind P j
int GlpGetColKindCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexGet<int, glp_get_col_kind, Axis::Col>(interp, objc, objv);
}

// glp_set_row_bnds P i type lb ub
int GlpSetRowBndsCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SetBounds<glp_set_row_bnds, Axis::Row>(interp, objc, objv);
}

// glp_set_col_bnds P j type lb ub
int GlpSetColBndsCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SetBounds<glp_set_col_bnds, Axis::Col>(interp, objc, objv);
}

// glp_get_row_type P i
int GlpGetRowTypeCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexGet<int, glp_get_row_type, Axis::Row>(interp, objc, objv);
}

// glp_get_row_lb P i
int GlpGetRowLbCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexGet<double, glp_get_row_lb, Axis::Row>(interp, objc, objv);
}

// glp_get_row_ub P i
int GlpGetRowUbCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexGet<double, glp_get_row_ub, Axis::Row>(interp, objc, objv);
}

// glp_get_col_type P j
int GlpGetColTypeCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexGet<int, glp_get_col_type, Axis::Col>(interp, objc, objv);
}

// glp_get_col_lb P j
int GlpGetColLbCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexGet<double, glp_get_col_lb, Axis::Col>(interp, objc, objv);
}

// glp_get_col_ub P j
int GlpGetColUbCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexGet<double, glp_get_col_ub, Axis::Col>(interp, objc, objv);
}

// glp_set_obj_coef P j coef (j 0 is the constant term)
int GlpSetObjCoefCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 4, "glpkProbCmd int double")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    int j = 0;
    double coef = 0.0;
    if (rec == nullptr || GetIndex(interp, rec, objv[2], Axis::ObjCol, &j) != TCL_OK ||
        GetDouble(interp, objv[3], &coef) != TCL_OK || CheckDataValue(interp, coef) != TCL_OK) {
        return TCL_ERROR;
    }
    glp_set_obj_coef(rec->prob, j, coef);
    return Empty(interp);
}

// glp_get_obj_coef P j
int GlpGetObjCoefCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexGet<double, glp_get_obj_coef, Axis::ObjCol>(interp, objc, objv);
}

// glp_set_mat_row P i len indList valList
int GlpSetMatRowCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SetMatrix<glp_set_mat_row, Axis::Row>(interp, objc, objv);
}

// glp_get_mat_row P i
int GlpGetMatRowCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return GetMatrix<glp_get_mat_row, Axis::Row>(interp, objc, objv);
}

// glp_set_mat_col P j len indList valList
int GlpSetMatColCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SetMatrix<glp_set_mat_col, Axis::Col>(interp, objc, objv);
}

// glp_get_mat_col P j
int GlpGetMatColCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return GetMatrix<glp_get_mat_col, Axis::Col>(interp, objc, objv);
}

// glp_scale_prob P flag (exactly one of the five scaling flags)
int GlpScaleProbCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SetCode<glp_scale_prob>(interp, objc, objv, kScaleCodes);
}

// glp_unscale_prob P
int GlpUnscaleProbCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 2, "glpkProbCmd")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    if (rec == nullptr) return TCL_ERROR;
    glp_unscale_prob(rec->prob);
    return Empty(interp);
}

// glp_adv_basis P 0
int GlpAdvBasisCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 3, "glpkProbCmd int")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    int flag = 0;
    if (rec == nullptr || GetInt(interp, objv[2], &flag) != TCL_OK) return TCL_ERROR;
    if (flag != 0) return Fail(interp, "flag must be 0");
    glp_adv_basis(rec->prob, 0);
    return Empty(interp);
}

// glp_mip_obj_val P
int GlpMipObjValCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return ProbGet<double, glp_mip_obj_val>(interp, objc, objv);
}

// glp_mip_col_val P j
int GlpMipColValCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexGet<double, glp_mip_col_val, Axis::Col>(interp, objc, objv);
}

// glp_mip_row_val P i
int GlpMipRowValCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return IndexGet<double, glp_mip_row_val, Axis::Row>(interp, objc, objv);
}

// glp_mip_status P
int GlpMipStatusCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return ProbGet<int, glp_mip_status>(interp, objc, objv);
}

/*
 * GlpOpenTeeCmd --
 *   glp_open_tee fileName: copies GLPK's terminal output into the file.
 * Results: GLPK's code (0 done, 1 already copying, 2 file not opened).
 */
int GlpOpenTeeCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 2, "string")) return TCL_ERROR;
    SetResult(interp, glp_open_tee(Tcl_GetString(objv[1])));
    return TCL_OK;
}

// glp_close_tee: GLPK's code (0 closed, 1 not copying).
int GlpCloseTeeCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // an empty usage text, not none: the message ends in a blank
    if (!ArgCount(interp, objc, objv, 1, "")) return TCL_ERROR;
    SetResult(interp, glp_close_tee());
    return TCL_OK;
}

}  // namespace lpbind
