/*
 * Checks that a method object joins its registry when made and leaves it when deleted, that its
 * own event type decides which events it waits for, and how the static accessors treat null.
 */
#include <gtest/gtest.h>

#include <string>

#include "cmethod.h"
#include "method.h"
#include "tavexceptions.h"

namespace tav {
namespace {

TEST(Method, LivesInItsRegistryAsTypeNine) {
    // Counts are compared with this starting value, so the test does not depend on what the
    // registry already holds.
    const int before = MethodAdmin->Count();
    auto* m = new CMethod;
    EXPECT_TRUE(MethodAdmin->Has(m));
    EXPECT_EQ(MethodAdmin->First(), m);
    EXPECT_EQ(m->GetObjType(), static_cast<unsigned>(OtMethod));
    EXPECT_EQ(m->GetOnEvType(), EvNone);
    EXPECT_EQ(MethodAdmin->Count(), before + 1);
    delete m;
    EXPECT_EQ(MethodAdmin->Count(), before);
}

// Which events a method waits for: its own type, or any when it has none.
TEST(Method, WaitsForItsTypeOrAny) {
    struct Case {
        EventType own;
        EventType event;
        bool waits;
    };
    // EvNone matches everything just as the method's own type. As the event it is no wildcard: a
    // method on EvTransf does not wait for EvNone.
    const Case cases[] = {
        {EvNone, EvStart, true},    {EvNone, EvStop, true},        {EvNone, EvBlock, true},
        {EvTransf, EvTransf, true}, {EvTransf, EvReady, false},    {EvTransf, EvNone, false},
        {EvBlock, EvBlock, true},   {EvBlock, EvSplitStop, false}, {EvEnter, EvTransf, false},
        {EvStop, EvStop, true},     {EvInit, EvInit, true},
    };
    auto* m = new CMethod;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.own) + " " + std::to_string(c.event));
        m->PutOnEvType(c.own);
        EXPECT_EQ(m->GetOnEvType(), c.own);
        EXPECT_EQ(m->WaitsFor(c.event), c.waits);
    }
    delete m;
}

// Static getters answer null with EvNone or a null pointer, while static setters throw with their
// own name as the message.
TEST(Method, NullForms) {
    EXPECT_EQ(CMethod::GetOnEvType(nullptr), EvNone);
    EXPECT_EQ(CTclMethod::GetConditionObj(nullptr), nullptr);
    try {
        CMethod::PutOnEvType(nullptr, EvStart);
        ADD_FAILURE() << "no exception";
    } catch (const NullpointerException& e) {
        EXPECT_STREQ(e.what(), "PutOnEvType");
    }
    try {
        CTclMethod::PutConditionObj(nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const NullpointerException& e) {
        EXPECT_STREQ(e.what(), "PutConditionObj");
    }
}

}  // namespace
}  // namespace tav
