// Parameter blocks of the integer optimiser, the optimiser itself, and the
// one heuristic the binding offers GLPK: an initial solution stored on a
// problem, handed over at the root of the search tree.
#include <cmath>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include "lpbind.h"

namespace lpbind {

namespace {

enum class PropKind { Code, Int, Double, Callback };

struct Property {
    const char* name;
    std::size_t offset;  // of the glp_iocp field
    PropKind kind;
    const CodeTable* codes;  // for PropKind::Code
};

#define LPBIND_FIELD(field) #field, offsetof(glp_iocp, field)
// In the order a property word is matched and listed.
const Property properties[] = {
    {LPBIND_FIELD(msg_lev), PropKind::Code, &kMsgLevCodes},
    {LPBIND_FIELD(br_tech), PropKind::Code, &kBrTechCodes},
    {LPBIND_FIELD(bt_tech), PropKind::Code, &kBtTechCodes},
    {LPBIND_FIELD(pp_tech), PropKind::Code, &kPpTechCodes},
    {LPBIND_FIELD(fp_heur), PropKind::Code, &kSwitchCodes},
    {LPBIND_FIELD(gmi_cuts), PropKind::Code, &kSwitchCodes},
    {LPBIND_FIELD(mir_cuts), PropKind::Code, &kSwitchCodes},
    {LPBIND_FIELD(cov_cuts), PropKind::Code, &kSwitchCodes},
    {LPBIND_FIELD(clq_cuts), PropKind::Code, &kSwitchCodes},
    {LPBIND_FIELD(tol_int), PropKind::Double, nullptr},
    {LPBIND_FIELD(tol_obj), PropKind::Double, nullptr},
    {LPBIND_FIELD(mip_gap), PropKind::Double, nullptr},
    {LPBIND_FIELD(tm_lim), PropKind::Int, nullptr},
    {LPBIND_FIELD(out_frq), PropKind::Int, nullptr},
    {LPBIND_FIELD(out_dly), PropKind::Int, nullptr},
    {LPBIND_FIELD(cb_size), PropKind::Int, nullptr},
    {LPBIND_FIELD(presolve), PropKind::Code, &kSwitchCodes},
    {LPBIND_FIELD(binarize), PropKind::Code, &kSwitchCodes},
    {LPBIND_FIELD(cb_func), PropKind::Callback, nullptr},
};
#undef LPBIND_FIELD

int& IntField(glp_iocp& parm, const Property& p) {
    return *reinterpret_cast<int*>(reinterpret_cast<char*>(&parm) + p.offset);
}

double& DoubleField(glp_iocp& parm, const Property& p) {
    return *reinterpret_cast<double*>(reinterpret_cast<char*>(&parm) + p.offset);
}

// What glp_intopt demands of each field, in the order it checks them; a
// field outside makes GLPK end the process.
struct FieldRule {
    const char* name;
    bool (*valid)(const glp_iocp&);
    bool isDouble;
    std::size_t offset;
};

bool IsSwitch(int value) {
    return value == GLP_ON || value == GLP_OFF;
}

#define LPBIND_RULE(field, test, isDouble)                                                  \
    {                                                                                       \
#field, [](const glp_iocp& p) { return test; }, isDouble, offsetof(glp_iocp, field) \
    }
const FieldRule fieldRules[] = {
    LPBIND_RULE(msg_lev, p.msg_lev >= GLP_MSG_OFF && p.msg_lev <= GLP_MSG_DBG, false),
    LPBIND_RULE(br_tech, p.br_tech >= GLP_BR_FFV && p.br_tech <= GLP_BR_PCH, false),
    LPBIND_RULE(bt_tech, p.bt_tech >= GLP_BT_DFS && p.bt_tech <= GLP_BT_BPH, false),
    LPBIND_RULE(tol_int, p.tol_int > 0.0 && p.tol_int < 1.0, true),
    LPBIND_RULE(tol_obj, p.tol_obj > 0.0 && p.tol_obj < 1.0, true),
    LPBIND_RULE(tm_lim, p.tm_lim >= 0, false),
    LPBIND_RULE(out_frq, p.out_frq >= 0, false),
    LPBIND_RULE(out_dly, p.out_dly >= 0, false),
    LPBIND_RULE(cb_size, p.cb_size >= 0 && p.cb_size <= 256, false),
    LPBIND_RULE(pp_tech, p.pp_tech >= GLP_PP_NONE && p.pp_tech <= GLP_PP_ALL, false),
    LPBIND_RULE(mip_gap, p.mip_gap >= 0.0, true),
    LPBIND_RULE(mir_cuts, IsSwitch(p.mir_cuts), false),
    LPBIND_RULE(gmi_cuts, IsSwitch(p.gmi_cuts), false),
    LPBIND_RULE(cov_cuts, IsSwitch(p.cov_cuts), false),
    LPBIND_RULE(clq_cuts, IsSwitch(p.clq_cuts), false),
    LPBIND_RULE(presolve, IsSwitch(p.presolve), false),
    LPBIND_RULE(binarize, IsSwitch(p.binarize), false),
    LPBIND_RULE(fp_heur, IsSwitch(p.fp_heur), false),
    LPBIND_RULE(alien, IsSwitch(p.alien), false),
};
#undef LPBIND_RULE

// Refuses the first field glp_intopt would refuse, naming it.
int CheckBlock(Tcl_Interp* interp, const glp_iocp& parm) {
    for (const FieldRule& rule : fieldRules) {
        if (rule.valid(parm)) continue;
        const char* base = reinterpret_cast<const char*>(&parm) + rule.offset;
        Tcl_DString ds;
        Tcl_DStringInit(&ds);
        Tcl_DStringAppend(&ds, "invalid parameter ", -1);
        Tcl_DStringAppend(&ds, rule.name, -1);
        Tcl_DStringAppend(&ds, " = ", -1);
        if (rule.isDouble) {
            AppendDouble(&ds, *reinterpret_cast<const double*>(base));
        } else {
            char text[TCL_INTEGER_SPACE];
            std::snprintf(text, sizeof text, "%d", *reinterpret_cast<const int*>(base));
            Tcl_DStringAppend(&ds, text, -1);
        }
        Tcl_DStringResult(interp, &ds);
        return TCL_ERROR;
    }
    return TCL_OK;
}

// Whether x (indexed 1..n) lies within the bounds of every column and row
// of prob, up to GLPK's usual primal tolerance. GLPK takes an offered
// solution on trust and would report an infeasible one as its answer.
bool InBounds(int type, double lb, double ub, double value) {
    constexpr double kTol = 1e-7;
    bool lbOk = value >= lb - kTol * (1.0 + std::fabs(lb));
    bool ubOk = value <= ub + kTol * (1.0 + std::fabs(ub));
    switch (type) {
        case GLP_FR:
            return true;
        case GLP_LO:
            return lbOk;
        case GLP_UP:
            return ubOk;
        default:
            return lbOk && ubOk;  // GLP_DB, GLP_FX
    }
}

bool IsFeasible(glp_prob* prob, const double* x) {
    int m = glp_get_num_rows(prob);
    int n = glp_get_num_cols(prob);
    for (int j = 1; j <= n; ++j) {
        if (!std::isfinite(x[j]) || !InBounds(glp_get_col_type(prob, j), glp_get_col_lb(prob, j),
                                              glp_get_col_ub(prob, j), x[j])) {
            return false;
        }
    }
    ScratchArray<int> ind(n + 1);
    ScratchArray<double> val(n + 1);
    bool feasible = true;
    for (int i = 1; i <= m && feasible; ++i) {
        int len = glp_get_mat_row(prob, i, ind.get(), val.get());
        double activity = 0.0;
        for (int k = 1; k <= len; ++k) activity += val[k] * x[ind[k]];
        feasible =
            std::isfinite(activity) && InBounds(glp_get_row_type(prob, i), glp_get_row_lb(prob, i),
                                                glp_get_row_ub(prob, i), activity);
    }
    return feasible;
}

/*
 * IntoptCallback --
 *   Called by GLPK during glp_intopt. On a heuristic request at the root it
 *   offers the initial solution of the problem named by cb_func, when that
 *   has exactly as many values as the problem being solved has columns and
 *   is feasible for it. Runs no Tcl code, so no record can go away meanwhile.
 */
void IntoptCallback(glp_tree* tree, void* info) {
    if (glp_ios_reason(tree) != GLP_IHEUR) return;
    if (glp_ios_curr_node(tree) != 1) return;
    const LpProb* rec = static_cast<const LpProb*>(info);
    if (rec->initSol == nullptr) return;
    glp_prob* solved = glp_ios_get_prob(tree);
    if (rec->initSolLen != glp_get_num_cols(solved) || !IsFeasible(solved, rec->initSol)) return;
    glp_ios_heur_sol(tree, rec->initSol);
}

int Empty(Tcl_Interp* interp) {
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int UnknownProperty(Tcl_Interp* interp, Tcl_Obj* word) {
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    Tcl_DStringAppend(&ds, "invalid property ", -1);
    Tcl_DStringAppend(&ds, Tcl_GetString(word), -1);
    Tcl_DStringAppend(&ds, ", must be: ", -1);
    bool first = true;
    for (const Property& p : properties) {
        if (!first) Tcl_DStringAppend(&ds, ", ", 2);
        Tcl_DStringAppend(&ds, p.name, -1);
        first = false;
    }
    Tcl_DStringResult(interp, &ds);
    return TCL_ERROR;
}

void SetCallbackProb(LpIocp* block, Tcl_Obj* handle) {
    block->cbProbObj.reset(handle);
}

}  // namespace

/*
 * IocpObjCmd --
 *   glpkIocpN ?property ?value??: reads or sets one field of the block
 *   named by the command word itself, exactly as written.
 * Results: the field's value when read, else empty.
 */
int IocpObjCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    LpIocp* block = FindIocp(Tcl_GetString(objv[0]));
    if (block == nullptr) return Fail(interp, "invalid Iocp command");
    if (objc == 1) return Empty(interp);
    const char* word = Tcl_GetString(objv[1]);
    const Property* prop = nullptr;
    for (const Property& p : properties) {
        if (std::strcmp(word, p.name) == 0) {
            prop = &p;
            break;
        }
    }
    if (prop == nullptr) return UnknownProperty(interp, objv[1]);

    // glpkIocpN cb_func P
    if (prop->kind == PropKind::Callback) {
        if (objc != 3) {
            Tcl_WrongNumArgs(interp, 0, objv, "glpkIocpCmd cb_func glpkProbCmd");
            return TCL_ERROR;
        }
        LpProb* rec = GetProbFromObj(interp, objv[2]);
        if (rec == nullptr) return TCL_ERROR;
        SetCallbackProb(block, rec->handleObj.get());
        return Empty(interp);
    }
    if (objc > 3) {
        Tcl_WrongNumArgs(interp, 0, objv, "glpkIocpCmd property ?value?");
        return TCL_ERROR;
    }
    glp_iocp& parm = block->parm;
    // glpkIocpN property
    if (objc == 2) {
        if (prop->kind == PropKind::Double) {
            Tcl_SetObjResult(interp, Tcl_NewDoubleObj(DoubleField(parm, *prop)));
        } else {
            Tcl_SetObjResult(interp, Tcl_NewIntObj(IntField(parm, *prop)));
        }
        return TCL_OK;
    }
    // glpkIocpN property value
    switch (prop->kind) {
        case PropKind::Code: {
            int value = 0;
            if (MatchCode(interp, objv[2], *prop->codes, &value) != TCL_OK) return TCL_ERROR;
            IntField(parm, *prop) = value;
            break;
        }
        case PropKind::Int: {
            int value = 0;
            if (GetInt(interp, objv[2], &value) != TCL_OK) return TCL_ERROR;
            IntField(parm, *prop) = value;
            break;
        }
        case PropKind::Double: {
            double value = 0.0;
            if (GetDouble(interp, objv[2], &value) != TCL_OK) return TCL_ERROR;
            DoubleField(parm, *prop) = value;
            break;
        }
        case PropKind::Callback:
            break;
    }
    return Empty(interp);
}

/*
 * GlpIocpCmd --
 *   glp_iocp: makes a zero-filled parameter block, its handle and its
 *   command.
 * Results: the new handle, glpkIocp0, glpkIocp1, ...
 */
int GlpIocpCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 1, nullptr)) return TCL_ERROR;
    NewIocpObj(interp);
    return TCL_OK;
}

// glp_init_iocp I: GLPK's defaults in every field; removes the callback.
int GlpInitIocpCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 2, "glpkIocpCmd")) return TCL_ERROR;
    LpIocp* block = GetIocpFromObj(interp, objv[1]);
    if (block == nullptr) return TCL_ERROR;
    glp_init_iocp(&block->parm);
    SetCallbackProb(block, nullptr);
    return Empty(interp);
}

namespace {

// GLPK ends the process on an internal failure (its presolver's assertions
// fail on some ordinary problems) unless an error hook leaves by longjmp; the
// environment must then be freed, and every problem goes with it.
void GlpkFailed(void* info) {
    std::longjmp(*static_cast<std::jmp_buf*>(info), 1);
}

struct IntoptCall {
    glp_prob* prob;
    glp_iocp* parm;
    int result;
};

// Runs glp_intopt; false when GLPK failed. Nothing here has a destructor
// for the jump to skip.
bool RunIntopt(IntoptCall* call) {
    std::jmp_buf jump;
    if (setjmp(jump) != 0) {
        glp_error_hook(nullptr, nullptr);
        glp_free_env();
        return false;
    }
    glp_error_hook(GlpkFailed, &jump);
    call->result = glp_intopt(call->prob, call->parm);
    glp_error_hook(nullptr, nullptr);
    return true;
}

}  // namespace

/*
 * GlpIntoptCmd --
 *   glp_intopt P I: runs GLPK's integer optimiser on P with the block I.
 *   The callback problem named by cb_func is resolved now; when it has been
 *   deleted the optimiser runs without the callback.
 * Results: GLPK's return code, whatever it is.
 */
int GlpIntoptCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 3, "glpkProbCmd glpkIocpCmd")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    if (rec == nullptr) return TCL_ERROR;
    LpIocp* block = GetIocpFromObj(interp, objv[2]);
    if (block == nullptr || CheckBlock(interp, block->parm) != TCL_OK) return TCL_ERROR;
    glp_iocp parm = block->parm;
    parm.cb_func = nullptr;
    parm.cb_info = nullptr;
    if (block->cbProbObj) {
        LpProb* cbRec = GetProbFromObj(nullptr, block->cbProbObj.get());
        if (cbRec != nullptr) {
            parm.cb_func = IntoptCallback;
            parm.cb_info = cbRec;
        }
    }
    IntoptCall call{rec->prob, &parm, 0};
    if (!RunIntopt(&call)) {
        DropAllProbs();
        return Fail(interp, "GLPK failed inside glp_intopt; every problem has been deleted");
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(call.result));
    return TCL_OK;
}

/*
 * GlpSetInitSolCmd --
 *   glp_set_init_sol P values: stores one value per column of P as its
 *   initial solution, replacing an earlier one.
 * Results: empty; on any error the earlier solution stays.
 */
int GlpSetInitSolCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 3, "glpkProbCmd doubleList")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    if (rec == nullptr) return TCL_ERROR;
    int n = glp_get_num_cols(rec->prob);
    int count = 0;
    Tcl_Obj** elems = nullptr;
    if (Tcl_ListObjGetElements(interp, objv[2], &count, &elems) != TCL_OK) return TCL_ERROR;
    if (count != n) return Fail(interp, "list length mismatch");
    double* values = AllocArray<double>(n + 1);
    values[0] = 0.0;
    for (int k = 1; k <= n; ++k) {
        if (GetDouble(interp, elems[k - 1], &values[k]) != TCL_OK) {
            Release(values);
            return TCL_ERROR;
        }
    }
    Release(rec->initSol);
    rec->initSol = values;
    rec->initSolLen = n;
    return Empty(interp);
}

// glp_get_init_sol P: {v1 v2 ...}, or empty when none is stored.
int GlpGetInitSolCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 2, "glpkProbCmd")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    if (rec == nullptr) return TCL_ERROR;
    if (rec->initSol == nullptr) return Empty(interp);
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    Tcl_DStringAppend(&ds, "{", 1);
    for (int k = 1; k <= rec->initSolLen; ++k) {
        if (k > 1) Tcl_DStringAppend(&ds, " ", 1);
        AppendDouble(&ds, rec->initSol[k]);
    }
    Tcl_DStringAppend(&ds, "}", 1);
    Tcl_DStringResult(interp, &ds);
    return TCL_OK;
}

}  // namespace lpbind
