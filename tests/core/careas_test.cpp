#include <gtest/gtest.h>

#include <map>
#include <set>

#include "careas.h"
#include "object.h"

namespace tav {
namespace {

// What the walkers rely on: each registry counted once, each step a function
// with a rank, each area registered once.
TEST(Areas, TableIsConsistent) {
    std::set<CAdmin*> counted;
    std::set<int (*)(Tcl_Interp*)> inits;
    std::set<int> ranks;
    int areas = 0;
    for (const Area& area : Areas()) {
        SCOPED_TRACE(areas++);
        if (area.init) {
            EXPECT_TRUE(inits.insert(area.init).second);
        }
        for (const AreaReset& step : area.resets) {
            EXPECT_EQ(step.rank == 0, step.reset == nullptr);
            if (step.rank == 0) continue;
            EXPECT_GE(step.rank, 1);
            EXPECT_LE(step.rank, kLastResetRank);
            EXPECT_TRUE(ranks.insert(step.rank).second);
        }
        for (CAdmin* const* admin : area.counted) {
            if (!admin) continue;
            ASSERT_NE(*admin, nullptr);
            EXPECT_TRUE(counted.insert(*admin).second);
            bool named = false;
            for (int i = 0; i < AllAdminsCount; ++i) named = named || AllAdmins[i].admin == *admin;
            EXPECT_TRUE(named);
            // a class's registry answers Has for any command's client data
            // and lists its objects in its pointer table
            EXPECT_TRUE((*admin)->IsIndexed());
        }
    }
    EXPECT_FALSE(inits.empty());
    // the model name is forgotten last
    ASSERT_FALSE(ranks.empty());
    EXPECT_EQ(*ranks.rbegin(), kLastResetRank);
}

// ResetModel walks the ranks 1 to kLastResetRank: each is used once.
TEST(Areas, EachResetRankUsedOnce) {
    std::map<int, int> used;
    for (const Area& area : Areas()) {
        for (const AreaReset& step : area.resets)
            if (step.rank != 0) used[step.rank]++;
    }
    for (int rank = 1; rank <= kLastResetRank; ++rank) {
        SCOPED_TRACE(rank);
        EXPECT_EQ(used[rank], 1);
    }
}

}  // namespace
}  // namespace tav
