// Station commands seen from C++: a station ended through its command (del,
// rename to the empty name, its namespace deleted, the model reset) leaves
// every scan list, which Tcl cannot see.
#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

#include "cstation.h"
#include "engine_fixture.h"
#include "station.h"

namespace {

using namespace tav;

class StationCommands : public EngineTest {
  protected:
    // The lists a station can be in, with their names.
    struct Named {
        const char* name;
        TavList<CStation>* list;
    };
    static inline const Named kLists[] = {
        {"MachineList", CStation::MachineList},
        {"QueueList", CStation::QueueList},
        {"ScheduledMachines", CStation::ScheduledMachines},
        {"ScheduledQueues", CStation::ScheduledQueues},
        {"BlockedMachines", CStation::BlockedMachines},
        {"BlockedQueues", CStation::BlockedQueues},
        {"BlockableMachines", CStation::BlockableMachines},
        {"BlockableQueues", CStation::BlockableQueues},
        {"KillingMachines", CStation::KillingMachines},
        {"KillingQueues", CStation::KillingQueues},
        {"PreferredMachines", CStation::PreferredMachines},
        {"PreferredQueues", CStation::PreferredQueues},
    };

    void ExpectListsEmpty() {
        for (const Named& n : kLists) EXPECT_EQ(n.list->getLength(), 0) << n.name;
    }

    // A station of the class in the blocked, blockable, killing and
    // preferred lists of its kind.
    void Listed(const char* cls, const char* name) {
        Eval(std::string(cls) + " create " + name);
        Eval(std::string(name) + " kill 1; " + name + " block 1; " + name + " state block 1");
        Eval(std::string(name) + " preferred 1");
    }
};

TEST_F(StationCommands, ListedStationsJoinTheirLists) {
    Listed("machine", "m");
    Listed("queue", "q");
    for (const Named& n : kLists) {
        SCOPED_TRACE(n.name);
        const std::string name = n.name;
        const bool scheduled = name.rfind("Scheduled", 0) == 0;
        const bool sorted = name == "MachineList" || name == "QueueList";
        EXPECT_EQ(n.list->getLength(), scheduled || sorted ? 0 : 1);
    }
}

TEST_F(StationCommands, EveryWayOfEndingLeavesNoList) {
    const char* const enders[] = {
        "m del; q del",
        "rename m {}; rename q {}",
        "init",
    };
    for (const char* ender : enders) {
        SCOPED_TRACE(ender);
        Eval("init model");
        Listed("machine", "m");
        Listed("queue", "q");
        Eval(ender);
        ExpectListsEmpty();
        EXPECT_EQ(CAdmin::Count(MachineAdmin), 0);
        EXPECT_EQ(CAdmin::Count(QueueAdmin), 0);
    }
}

TEST_F(StationCommands, DeletingTheNamespaceEndsItsStations) {
    Eval("namespace eval ns {machine create m; queue create q}");
    Eval("ns::m preferred 1; ns::m kill 1; ns::q block 1; ns::q state block 1");
    Eval("namespace delete ns");
    ExpectListsEmpty();
    EXPECT_EQ(CAdmin::Count(MachineAdmin) + CAdmin::Count(QueueAdmin), 0);
}

TEST_F(StationCommands, EventTablesDesignateTheirLists) {
    ASSERT_EQ(GetStationCheckSize(), 4);
    ASSERT_EQ(GetStationAfterSize(), 11);
    EXPECT_EQ(optionStringsStationCheck[4], nullptr);
    EXPECT_EQ(optionStringsStationAfter[11], nullptr);
    // every list designated exactly once, the check lists by check words
    int seen[ShCount] = {};
    for (int i = 0; i < 4; i++) seen[cListStationCheck[i]]++;
    for (int i = 0; i < 11; i++) seen[cListStationAfter[i]]++;
    for (int slot = 0; slot < ShCount; slot++) EXPECT_EQ(seen[slot], 1) << slot;
    EXPECT_EQ(cListStationCheck[2], ShSupplyCheck);
    EXPECT_EQ(cListStationAfter[9], ShInSetupAfter);
}

}  // namespace
