/*
 * Checks list access, reference-counted assignment and glob matching on Tcl values, with malformed
 * and null input among the cases. Tcl is initialised once for the suite before a test creates a
 * value; each value then starts with one reference that the test itself gives up.
 */
#include <gtest/gtest.h>
#include <tcl.h>

#include "krnlup.h"

namespace {

using namespace tav;

class UpCalls : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }
    static Tcl_Obj* Held(const char* text) {
        Tcl_Obj* o = Tcl_NewStringObj(text, -1);
        Tcl_IncrRefCount(o);
        return o;
    }
};

TEST_F(UpCalls, ListAccess) {
    Tcl_Obj* list = Held("a {b c} d");
    // The unclosed brace makes this an invalid Tcl list, expected to read as having no elements.
    Tcl_Obj* broken = Held("a {b");
    struct Case {
        Tcl_Obj* list;
        int index;
        const char* element;  // null: none
    } cases[] = {
        {list, 0, "a"},      {list, 1, "b c"},     {list, 2, "d"},        {list, 3, nullptr},
        {list, -1, nullptr}, {broken, 0, nullptr}, {nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        Tcl_Obj* e = ElementX(c.list, c.index);
        if (c.element)
            EXPECT_STREQ(e ? Tcl_GetString(e) : "<null>", c.element) << c.index;
        else
            EXPECT_EQ(e, nullptr) << c.index;
    }
    EXPECT_EQ(ListLength(list), 3);
    EXPECT_EQ(ListLength(broken), 0);
    EXPECT_EQ(ListLength(nullptr), 0);
    Tcl_DecrRefCount(list);
    Tcl_DecrRefCount(broken);
}

TEST_F(UpCalls, SetObjectCountsReferences) {
    Tcl_Obj* slot = nullptr;
    Tcl_Obj* v = Held("v");
    SetObject(&slot, v);
    EXPECT_EQ(slot, v);
    // One reference from Held, one from the slot.
    EXPECT_EQ(v->refCount, 2);
    // assigning the value a slot already holds keeps it alive
    Tcl_DecrRefCount(v);
    // The slot now has the only reference, so releasing the old value before counting the new one
    // would free v.
    SetObject(&slot, slot);
    ASSERT_EQ(slot, v);
    EXPECT_EQ(v->refCount, 1);
    EXPECT_STREQ(Tcl_GetString(slot), "v");
    Tcl_Obj* w = Held("w");
    // This drops the last reference to v, which must not be read afterwards.
    SetObject(&slot, w);
    EXPECT_EQ(w->refCount, 2);
    SetObject(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(w->refCount, 1);
    Tcl_DecrRefCount(w);
    SetObject(nullptr, nullptr);
}

TEST_F(UpCalls, StringMatch) {
    struct Case {
        const char* text;
        const char* pattern;
        int nocase;
        int match;
    } cases[] = {
        {"abc", "a*", 0, 1},  {"ABC", "a*", 0, 0},  {"ABC", "a*", 1, 1},
        {"a*", "a\\*", 0, 1}, {"ab", "a\\*", 0, 0}, {"b", "[a-c]", 0, 1},
        {"x", "?", 0, 1},     {"", "*", 0, 1},      {nullptr, "*", 0, 0},
    };
    // Null text fails even against "*", which the empty string matches; a backslash makes the star
    // literal.
    for (const Case& c : cases)
        EXPECT_EQ(StringMatch(c.text, c.pattern, c.nocase), c.match)
            << (c.text ? c.text : "<null>") << " " << c.pattern;
}

}  // namespace
