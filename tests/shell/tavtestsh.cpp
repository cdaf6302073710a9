// tavtestsh: tclsh with the test-only commands. Linked only into the tests.
//
//   testuaf     frees a Tcl value and reads it again; a Tcl built with -DPURIFY
//               under ASan must report it (the packaged Tcl reuses the cell
//               from its own pool and nobody notices)
//   testsrand SEED
//               seeds the C library's generator, from which every new
//               distribution takes its state once the engine has seeded it
//               from the clock (at its first distribution); draws made after
//               it replay with the same seed
//   testrandom01 ?STATE?
//               sets the state of the engine's own uniform generator (the
//               one random branches draw from), made first if need be; the
//               draws after it replay from the same state
//   testscanfilter ?on?
//               switches the kernel's scan filters (the product always has
//               them on) and answers the setting
//   testfiltersize ready|supply machine|queue
//               the number of stations one filter holds now
//   testtransferepoch
//               the model epoch under which remembered transfer walks stand
//   testmemocheck ?on?
//               whether a remembered transfer walk is checked against the
//               walk itself (builds with invariant checks; on by default)
//               or answers alone; answers the setting
//   testplainscan ?on?
//               whether the scan runs plain: every shortcut of the scan off,
//               each stage asking every station and each transfer walk every
//               stay (builds with invariant checks; off by default); answers
//               the setting
//   teststaytrace ?on?
//               whether every step notes a digest of all stays' last
//               transfer statuses (builds with invariant checks); setting it
//               forgets the lines noted; answers the setting
//   teststaylines
//               the lines noted since the last call, each {step watch stays
//               digest}, and forgets them
#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "distrib.h"
#include "kept.h"
#include "object.h"
#include "station.h"
#include "transmemo.h"

namespace {

// testuaf
// Reads a value after its last reference has gone; the result is its length field.
int TestUafCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 1) {
        Tcl_WrongNumArgs(interp, 1, objv, nullptr);
        return TCL_ERROR;
    }
    Tcl_Obj* value = Tcl_NewStringObj("freed too early", -1);
    Tcl_IncrRefCount(value);
    Tcl_DecrRefCount(value);
    // the packaged Tcl has put the cell on its free list: this reads -1
    Tcl_SetObjResult(interp, Tcl_NewIntObj(value->length));
    return TCL_OK;
}

// Reads a whole number of 0..2^32-1; what names it in the range message.
int GetUint32(Tcl_Interp* interp, Tcl_Obj* obj, const char* what, unsigned* value) {
    Tcl_WideInt v = 0;
    if (Tcl_GetWideIntFromObj(interp, obj, &v) != TCL_OK) return TCL_ERROR;
    if (v < 0 || v > 0xffffffffLL) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s must be in the range of 0 to 4294967295", what));
        return TCL_ERROR;
    }
    *value = static_cast<unsigned>(v);
    return TCL_OK;
}

// A command of one optional boolean: sets it when given; the result is the
// setting read back.
int BooleanSetting(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], void (*set)(bool),
                   bool (*get)()) {
    if (objc > 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "?on?");
        return TCL_ERROR;
    }
    if (objc == 2) {
        int on = 0;
        if (Tcl_GetBooleanFromObj(interp, objv[1], &on) != TCL_OK) return TCL_ERROR;
        set(on != 0);
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(get()));
    return TCL_OK;
}

// testsrand SEED
// Seeds the C library's generator; the result is empty.
int TestSrandCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "seed");
        return TCL_ERROR;
    }
    unsigned seed = 0;
    if (GetUint32(interp, objv[1], "seed", &seed) != TCL_OK) return TCL_ERROR;
    std::srand(seed);
    return TCL_OK;
}

// testrandom01 ?STATE?
// Sets the state of the engine's uniform generator when given, brought into
// 1..2^31-2 like a seed; the result is the state.
int TestRandom01Cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc > 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "?state?");
        return TCL_ERROR;
    }
    unsigned state = 0;
    if (objc == 2 && GetUint32(interp, objv[1], "state", &state) != TCL_OK) return TCL_ERROR;
    // the generator is made at its first draw
    if (!tav::Random01) tav::NextRnd01();
    if (objc == 2) tav::Random01->PutState(static_cast<int32_t>(state));
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(tav::Random01->GetState()));
    return TCL_OK;
}

// testscanfilter ?on?
// Sets whether the scans walk the filters; the result is the setting.
int TestScanFilterCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return BooleanSetting(
        interp, objc, objv, [](bool on) { tav::CStation::UseFilters(on); },
        [] { return tav::CStation::FiltersOn(); });
}

// testfiltersize ready|supply machine|queue
// The number of stations in one filter.
int TestFilterSizeCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    static const char* const filters[] = {"ready", "supply", nullptr};
    static const char* const kinds[] = {"machine", "queue", nullptr};
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "filter kind");
        return TCL_ERROR;
    }
    int f = 0;
    int k = 0;
    if (Tcl_GetIndexFromObj(interp, objv[1], filters, "filter", 0, &f) != TCL_OK ||
        Tcl_GetIndexFromObj(interp, objv[2], kinds, "kind", 0, &k) != TCL_OK)
        return TCL_ERROR;
    const auto& set =
        tav::CStation::Filter(f == 0 ? tav::CStation::SfReady : tav::CStation::SfSupply,
                              k == 0 ? tav::OtMachine : tav::OtQueue);
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(set.size())));
    return TCL_OK;
}

// testmemocheck ?on?
// Sets whether remembered transfer walks are checked; the result is the setting.
int TestMemoCheckCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return BooleanSetting(
        interp, objc, objv, [](bool on) { tav::SetTransferMemoCheck(on); },
        [] { return tav::TransferMemoCheck(); });
}

// testplainscan ?on?
// Sets whether the scan runs plain; the result is the setting.
int TestPlainScanCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return BooleanSetting(
        interp, objc, objv, [](bool on) { tav::SetPlainScan(on); },
        [] { return tav::PlainScanSetting(); });
}

// teststaytrace ?on?
// Sets whether the steps note the stays' statuses; the result is the setting.
int TestStayTraceCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return BooleanSetting(
        interp, objc, objv, [](bool on) { tav::SetStayTrace(on); },
        [] { return tav::StayTraceOn(); });
}

// teststaylines
// The lines noted since the last call: {step watch stays digest}, the
// digest in hexadecimal.
int TestStayLinesCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 1) {
        Tcl_WrongNumArgs(interp, 1, objv, nullptr);
        return TCL_ERROR;
    }
    Tcl_Obj* result = Tcl_NewListObj(0, nullptr);
    for (const tav::StayTraceLine& l : tav::TakeStayTrace()) {
        char digest[24];
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(l.digest));
        Tcl_Obj* fields[] = {
            Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(l.step)), Tcl_NewWideIntObj(l.watch),
            Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(l.stays)), Tcl_NewStringObj(digest, -1)};
        Tcl_ListObjAppendElement(nullptr, result, Tcl_NewListObj(4, fields));
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

// testtransferepoch
// The model epoch that remembered transfer walks are kept under.
int TestTransferEpochCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 1) {
        Tcl_WrongNumArgs(interp, 1, objv, "");
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(tav::ModelEpoch())));
    return TCL_OK;
}

int AppInit(Tcl_Interp* interp) {
    if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
    Tcl_CreateObjCommand(interp, "testuaf", TestUafCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testsrand", TestSrandCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testrandom01", TestRandom01Cmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testscanfilter", TestScanFilterCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testfiltersize", TestFilterSizeCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testmemocheck", TestMemoCheckCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testplainscan", TestPlainScanCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "teststaytrace", TestStayTraceCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "teststaylines", TestStayLinesCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testtransferepoch", TestTransferEpochCmd, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace

int main(int argc, char** argv) {
    Tcl_Main(argc, argv, AppInit);
    return 0;
}
