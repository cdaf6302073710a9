// lpbind: GLPK as Tcl commands. Records of the two handle kinds, their
// resolution, the shared argument conversions and the command procedures.
// The library reaches Tcl only through the stubs table and uses nothing
// newer than the 8.4 API.
#ifndef LPBIND_LPBIND_H
#define LPBIND_LPBIND_H

#include <cstddef>
#include <cstdint>
#include <tcl.h>
#include <glpk.h>
// header only: the one owner of kept Tcl values; links nothing of the engine
#include "../core/tclobjptr.h"

#ifdef _WIN32
#define LPBIND_EXPORT __declspec(dllexport)
#else
#define LPBIND_EXPORT __attribute__((visibility("default")))
#endif

namespace lpbind {

using tav::TclObjPtr;

// One problem handle. Owns its GLPK problem and its initial solution.
struct LpProb {
    Tcl_Interp* interp = nullptr;    // where the handle was made; never called back
    TclObjPtr handleObj;             // the handle value
    Tcl_HashEntry* entry = nullptr;  // in probTable
    glp_prob* prob = nullptr;
    double* initSol = nullptr;  // indexed 1..initSolLen, element 0 unused; or null
    int initSolLen = 0;
};

// One parameter block. Lives until the process ends.
struct LpIocp {
    Tcl_Interp* interp = nullptr;
    TclObjPtr handleObj;
    Tcl_HashEntry* entry = nullptr;  // in iocpTable
    glp_iocp parm{};                 // zero-filled until glp_init_iocp
    // The problem named by cb_func, kept as its handle value and resolved
    // when glp_intopt starts, so a deleted problem is never reached; null
    // when no callback is set. parm.cb_func and parm.cb_info stay null.
    TclObjPtr cbProbObj;
};

// Memory of the binding comes from the C library, where the sanitizers see
// every block; running out ends the process, as Tcl's allocator would.
void* Allocate(std::size_t size);
void Release(void* block);

template <typename T>
T* AllocArray(int count) {
    return static_cast<T*>(Allocate(sizeof(T) * static_cast<std::size_t>(count)));
}

// A scratch array, released on every path out.
template <typename T>
class ScratchArray {
  public:
    explicit ScratchArray(int count) : data_(AllocArray<T>(count)) {}
    ~ScratchArray() { Release(data_); }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    T* get() { return data_; }
    T& operator[](int k) { return data_[k]; }

  private:
    T* data_;
};

// Handles (handles.cpp).
void InitHandleTables();
LpProb* NewProbObj(Tcl_Interp* interp, glp_prob* prob);
LpIocp* NewIocpObj(Tcl_Interp* interp);
// Resolve a handle value; on failure return null and, with an interpreter,
// set its result to the kind's message.
LpProb* GetProbFromObj(Tcl_Interp* interp, Tcl_Obj* obj);
LpIocp* GetIocpFromObj(Tcl_Interp* interp, Tcl_Obj* obj);
// The block named exactly by name, or null; caches nothing.
LpIocp* FindIocp(const char* name);
void DeleteProb(LpProb* rec);
// Forgets every problem without asking GLPK: after GLPK failed fatally its
// environment was freed, and every problem with it.
void DropAllProbs();

// Conversions (convert.cpp). Each returns TCL_OK or leaves its message in
// the interpreter's result and returns TCL_ERROR.

// Tcl's integer conversion, refusing values outside the C int range instead
// of letting them wrap.
int GetInt(Tcl_Interp* interp, Tcl_Obj* obj, int* value);
// Tcl's double conversion.
int GetDouble(Tcl_Interp* interp, Tcl_Obj* obj, double* value);

// GLPK's numerics break down (assertions, overflow in the ratio test) on
// values beyond these magnitudes, so problem data is kept inside them.
constexpr double kMaxMagnitude = 1e100;
constexpr double kMinCoefMagnitude = 1e-100;
// A bound or objective coefficient: finite, magnitude at most kMaxMagnitude.
int CheckDataValue(Tcl_Interp* interp, double value);
// A matrix coefficient: 0, or magnitude within kMinCoefMagnitude..kMaxMagnitude.
int CheckCoefValue(Tcl_Interp* interp, double value);

// A GLPK constant given by its name or its number, both matched as whole text.
struct CodeWord {
    const char* name;
    const char* number;
    int value;
};
struct CodeTable {
    const CodeWord* words;
    int count;
    const char* message;  // the result when nothing matches
};
int MatchCode(Tcl_Interp* interp, Tcl_Obj* obj, const CodeTable& table, int* value);

extern const CodeTable kDirCodes;
extern const CodeTable kKindCodes;
extern const CodeTable kBoundsCodes;
extern const CodeTable kScaleCodes;
extern const CodeTable kMsgLevCodes;
extern const CodeTable kBrTechCodes;
extern const CodeTable kBtTechCodes;
extern const CodeTable kPpTechCodes;
extern const CodeTable kSwitchCodes;

// A name GLPK accepts: at most 255 bytes, no control character.
int CheckName(Tcl_Interp* interp, Tcl_Obj* obj);

// Sets the result to a fixed message and returns TCL_ERROR.
int Fail(Tcl_Interp* interp, const char* message);

// True when the command has want words; else Tcl's usage message after the
// command word (usage may be null) and false.
inline bool ArgCount(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int want,
                     const char* usage) {
    if (objc == want) return true;
    Tcl_WrongNumArgs(interp, 1, objv, usage);
    return false;
}

// Appends value to ds in Tcl's double format.
void AppendDouble(Tcl_DString* ds, double value);

// Command procedures; each name says which operation it serves.
#define LPBIND_COMMANDS(X)                  \
    X(glp_create_prob, GlpCreateProbCmd)    \
    X(glp_set_prob_name, GlpSetProbNameCmd) \
    X(glp_get_prob_name, GlpGetProbNameCmd) \
    X(glp_set_obj_name, GlpSetObjNameCmd)   \
    X(glp_get_obj_name, GlpGetObjNameCmd)   \
    X(glp_set_obj_dir, GlpSetObjDirCmd)     \
    X(glp_get_obj_dir, GlpGetObjDirCmd)     \
    X(glp_add_rows, GlpAddRowsCmd)          \
    X(glp_add_cols, GlpAddColsCmd)          \
    X(glp_get_num_rows, GlpGetNumRowsCmd)   \
    X(glp_get_num_cols, GlpGetNumColsCmd)   \
    X(glp_set_row_name, GlpSetRowNameCmd)   \
    X(glp_get_row_name, GlpGetRowNameCmd)   \
    X(glp_set_col_name, GlpSetColNameCmd)   \
    X(glp_get_col_name, GlpGetColNameCmd)   \
    X(glp_set_col_kind, GlpSetColKindCmd)   \
    X(glp_get_col_kind, GlpGetColKindCmd)   \
    X(glp_set_row_bnds, GlpSetRowBndsCmd)   \
    X(glp_set_col_bnds, GlpSetColBndsCmd)   \
    X(glp_get_row_type, GlpGetRowTypeCmd)   \
    X(glp_get_row_lb, GlpGetRowLbCmd)       \
    X(glp_get_row_ub, GlpGetRowUbCmd)       \
    X(glp_get_col_type, GlpGetColTypeCmd)   \
    X(glp_get_col_lb, GlpGetColLbCmd)       \
    X(glp_get_col_ub, GlpGetColUbCmd)       \
    X(glp_set_obj_coef, GlpSetObjCoefCmd)   \
    X(glp_get_obj_coef, GlpGetObjCoefCmd)   \
    X(glp_set_mat_row, GlpSetMatRowCmd)     \
    X(glp_get_mat_row, GlpGetMatRowCmd)     \
    X(glp_set_mat_col, GlpSetMatColCmd)     \
    X(glp_get_mat_col, GlpGetMatColCmd)     \
    X(glp_scale_prob, GlpScaleProbCmd)      \
    X(glp_unscale_prob, GlpUnscaleProbCmd)  \
    X(glp_adv_basis, GlpAdvBasisCmd)        \
    X(glp_iocp, GlpIocpCmd)                 \
    X(glp_init_iocp, GlpInitIocpCmd)        \
    X(glp_intopt, GlpIntoptCmd)             \
    X(glp_mip_obj_val, GlpMipObjValCmd)     \
    X(glp_mip_col_val, GlpMipColValCmd)     \
    X(glp_mip_row_val, GlpMipRowValCmd)     \
    X(glp_mip_status, GlpMipStatusCmd)      \
    X(glp_open_tee, GlpOpenTeeCmd)          \
    X(glp_close_tee, GlpCloseTeeCmd)        \
    X(glp_delete_prob, GlpDeleteProbCmd)    \
    X(glp_set_init_sol, GlpSetInitSolCmd)   \
    X(glp_get_init_sol, GlpGetInitSolCmd)

#define LPBIND_DECLARE_CMD(word, proc) \
    int proc(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
LPBIND_COMMANDS(LPBIND_DECLARE_CMD)
#undef LPBIND_DECLARE_CMD

// The command of a parameter block, registered under the block's name.
int IocpObjCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

}  // namespace lpbind

extern "C" LPBIND_EXPORT int Lpbind_Init(Tcl_Interp* interp);

#endif
