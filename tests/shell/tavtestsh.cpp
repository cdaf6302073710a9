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
//   testspeedup ?on?
//               switches every kernel speed-up (the product always has them
//               on) and answers whether all are on
#include <tcl.h>

#include <cstdlib>
#include <cstring>

#include "distrib.h"
#include "object.h"
#include "speedup.h"
#include "station.h"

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

// testsrand SEED
// Seeds the C library's generator; the result is empty.
int TestSrandCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "seed");
        return TCL_ERROR;
    }
    Tcl_WideInt seed = 0;
    if (Tcl_GetWideIntFromObj(interp, objv[1], &seed) != TCL_OK) return TCL_ERROR;
    if (seed < 0 || seed > 0xffffffffLL) {
        Tcl_SetObjResult(interp,
                         Tcl_NewStringObj("seed must be in the range of 0 to 4294967295", -1));
        return TCL_ERROR;
    }
    std::srand(static_cast<unsigned>(seed));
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
    Tcl_WideInt state = 0;
    if (objc == 2) {
        if (Tcl_GetWideIntFromObj(interp, objv[1], &state) != TCL_OK) return TCL_ERROR;
        if (state < 0 || state > 0xffffffffLL) {
            Tcl_SetObjResult(interp,
                             Tcl_NewStringObj("state must be in the range of 0 to 4294967295", -1));
            return TCL_ERROR;
        }
    }
    // the generator is made at its first draw
    if (!tav::Random01) tav::NextRnd01();
    if (objc == 2) tav::Random01->PutState(static_cast<int32_t>(static_cast<uint32_t>(state)));
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(tav::Random01->GetState()));
    return TCL_OK;
}

// testscanfilter ?on?
// Sets whether the scans walk the filters; the result is the setting.
int TestScanFilterCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc > 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "?on?");
        return TCL_ERROR;
    }
    if (objc == 2) {
        int on = 0;
        if (Tcl_GetBooleanFromObj(interp, objv[1], &on) != TCL_OK) return TCL_ERROR;
        tav::CStation::UseFilters(on != 0);
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(tav::CStation::FiltersOn()));
    return TCL_OK;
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

// testspeedup ?on?
// Switches all speed-ups; the result is whether all are on.
int TestSpeedUpCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc > 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "?on?");
        return TCL_ERROR;
    }
    if (objc == 2) {
        int on = 0;
        if (Tcl_GetBooleanFromObj(interp, objv[1], &on) != TCL_OK) return TCL_ERROR;
        tav::SetSpeedUps(on ? tav::SuAll : 0u);
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(tav::SpeedUps() == tav::SuAll));
    return TCL_OK;
}

int AppInit(Tcl_Interp* interp) {
    if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
    Tcl_CreateObjCommand(interp, "testuaf", TestUafCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testsrand", TestSrandCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testrandom01", TestRandom01Cmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testscanfilter", TestScanFilterCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testfiltersize", TestFilterSizeCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "testspeedup", TestSpeedUpCmd, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace

int main(int argc, char** argv) {
    Tcl_Main(argc, argv, AppInit);
    return 0;
}
