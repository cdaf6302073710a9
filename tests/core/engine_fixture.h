// A fresh interpreter with the engine loaded, for tests that drive the
// command layer from C++.
#ifndef TAV_TESTS_ENGINE_FIXTURE_H
#define TAV_TESTS_ENGINE_FIXTURE_H

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

extern "C" int Tav_Init(Tcl_Interp*);

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        interp = Tcl_CreateInterp();
        ASSERT_EQ(Tcl_Init(interp), TCL_OK);
        ASSERT_EQ(Tav_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
    }
    void TearDown() override { Tcl_DeleteInterp(interp); }

    // The result of a script that must succeed.
    std::string Eval(const char* script) {
        int code = Tcl_Eval(interp, script);
        std::string r = Tcl_GetStringResult(interp);
        EXPECT_EQ(code, TCL_OK) << script << ": " << r;
        return r;
    }
    std::string Eval(const std::string& script) { return Eval(script.c_str()); }
    // The message of a script that must fail.
    std::string Error(const char* script) {
        EXPECT_EQ(Tcl_Eval(interp, script), TCL_ERROR) << script;
        return Tcl_GetStringResult(interp);
    }

    Tcl_Interp* interp = nullptr;
};

#endif
