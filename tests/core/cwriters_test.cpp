// Parameter writers called one by one, as a save that stopped half way
// would have called them.
#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

#include "csearch.h"
#include "cwriters.h"
#include "engine_fixture.h"
#include "object.h"
#include "setup.h"
#include "tclobjptr.h"

namespace {

using namespace tav;

class Writers : public EngineTest {
  protected:
    // The limit lines that the setup's writer gives now, one per line.
    std::string LimitLines(const char* setup) {
        TclObjPtr list(Tcl_NewListObj(0, nullptr));
        auto* object = static_cast<CObject*>(Get_Object(interp, setup));
        AppendSetupLimits(interp, static_cast<CSetup*>(object), list.get());
        int n = 0;
        Tcl_Obj** lines = nullptr;
        Tcl_ListObjGetElements(nullptr, list.get(), &n, &lines);
        std::string text;
        for (int i = 0; i < n; ++i) {
            Tcl_Obj* word = nullptr;
            Tcl_ListObjIndex(nullptr, lines[i], 1, &word);
            if (word && std::string(Tcl_GetString(word)) == "limit")
                text.append(Tcl_GetString(lines[i])).append("\n");
        }
        return text;
    }
};

// A save that ended between a group's first setup and the last setup left
// the group in the table: the next save still writes its limits.
TEST_F(Writers, AStoppedSaveHidesNoLimits) {
    Eval("init model; setup create a; setup create b; a group g; b group g; a limit x 2");
    EXPECT_EQ(LimitLines("a"), "a limit x 2\n");
    EXPECT_EQ(LimitLines("b"), "");
    Eval("set s [model]; $s backup");
    EXPECT_EQ(Eval("lsearch -all -inline [lindex [$s content -parameter] 0] {* limit *}"),
              "{a limit x 2}");
    // that save emptied the table after its last setup
    EXPECT_EQ(LimitLines("b"), "b limit x 2\n");
    SavedGroupsClear();
    EXPECT_EQ(LimitLines("a"), "a limit x 2\n");
    SavedGroupsClear();
}

}  // namespace
