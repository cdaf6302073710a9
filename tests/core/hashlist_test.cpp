/*
 * Tests a list whose elements also carry a string id, so that each one can be reached by position,
 * by neighbour or by id. The fixture fills a list with A, B, C under the ids a, b, c; a test then
 * changes it and compares the names in order through one helper, which also checks ownership, id
 * lookup and length. Elements are allocated in a shared registry, apart from the list, so they can
 * move between lists or outlive one. Refused calls must leave order and ids as they were.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "hashlist.h"
#include "object.h"

namespace {

using namespace tav;

// An element like a technology's spec: a model object in a registry.
struct Spec : CObject, CHashListElement<Spec> {
    explicit Spec(char n) : name(n) {}
    char name;
};

// The registry is made on the first call and reached through a pointer that is not deleted, so it
// is still there for elements that outlive a test.
CAdmin* Specs() {
    static NoDestroy<CAdmin>* admin = new NoDestroy<CAdmin>(-2);
    return &admin->value;
}

// Returns the names from left to right. Since it looks up every element by its own id on the way,
// a comparison with "ABC" also shows that the links and the id index agree.
std::string Names(CHashList<Spec>& l) {
    std::string s;
    for (Spec* e = l.ListFirst(); e; e = e->NextRight()) {
        EXPECT_EQ(e->GetHashList(), &l);
        EXPECT_EQ(l.FindElement(e->GetId()), e);
        s += e->name;
    }
    EXPECT_EQ(static_cast<int>(s.size()), l.Length());
    return s;
}

class HashListTest : public ::testing::Test {
  protected:
    // Elements A, B, C with the ids a, b, c.
    void SetUp() override {
        for (char c : std::string("ABC")) {
            Spec* e = new (Specs()) Spec(c);
            // The id is the lower-case letter: for 'B', 'B' - 'A' + 'a' gives 'b'.
            std::string id(1, static_cast<char>(c - 'A' + 'a'));
            ASSERT_EQ(list.AddElement(id.c_str(), e), e);
        }
    }
    // The loop ends because DeleteElement unlinks the element, so ListFirst gives the next one
    // until the list is empty.
    void TearDown() override {
        while (Spec* e = list.ListFirst()) list.DeleteElement(e);
    }
    // Gives null for an id not in use, which the tests rely on to show that an id is free.
    Spec* E(const char* id) { return list.FindElement(id); }
    CHashList<Spec> list;
};

// A refusal is a null result, an exception object or a thrown text, depending on the call. The
// same element dup goes through all of them, so a refusal must also leave it fit for the next
// call.
TEST_F(HashListTest, Refusals) {
    EXPECT_EQ(list.AddElement("x", nullptr), nullptr);
    Spec* dup = new (Specs()) Spec('D');
    EXPECT_EQ(list.AddElement("a", dup), nullptr);  // the id is used
    EXPECT_EQ(Names(list), "ABC");
    EXPECT_THROW(list.AddElement(nullptr, dup), std::invalid_argument);

    // an element of another hash list is refused, and cannot be renamed here
    CHashList<Spec> other;
    ASSERT_EQ(other.AddElement("d", dup), dup);
    EXPECT_EQ(list.AddElement("d", dup), nullptr);
    try {
        // The throw of a plain text is caught by hand because EXPECT_THROW checks just the type,
        // not the wording.
        list.PutElementId(dup, "z");
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "internal error: different hashlists");
    }
    EXPECT_THROW(list.PutElementId(nullptr, "z"), std::invalid_argument);
    EXPECT_THROW(list.PutElementId(E("a"), nullptr), std::invalid_argument);
    try {
        list.DeleteElement(nullptr);
        FAIL();
    } catch (const NullpointerException& e) {
        EXPECT_STREQ(e.what(), "DeleteElement in line 210");
    }
    try {
        // Position 1 is valid in this list, so the error can only come from dup belonging to the
        // other one.
        list.MoveElementToIndex(dup, 1);
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "error: list does not contain this element");
    }
    EXPECT_EQ(list.RemoveElement(dup), nullptr);
    EXPECT_EQ(Names(other), "D");
    other.DeleteElement(dup);
    EXPECT_EQ(other.Length(), 0);
    EXPECT_EQ(Names(list), "ABC");
}

TEST_F(HashListTest, Renaming) {
    Spec* a = E("a");
    // The duplicate check must not trip over the element's own entry.
    a->PutId("a");  // its own id
    EXPECT_STREQ(a->GetId(), "a");
    try {
        a->PutId("b");
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "internal error: duplicate names");
    }
    EXPECT_EQ(E("a"), a);
    EXPECT_STREQ(E("b")->GetId(), "b");
    // Renaming releases the old id and keeps the position.
    a->PutId("z");
    EXPECT_EQ(E("a"), nullptr);
    EXPECT_EQ(E("z"), a);
    EXPECT_EQ(Names(list), "ABC");
}

// The target n is counted from 1 after the element has been taken out: A to 2 leaves BC and gives
// BAC. A negative n means the end, whatever its size.
TEST_F(HashListTest, Moving) {
    struct Case {
        const char* id;
        int n;
        const char* after;
    } cases[] = {
        {"c", 1, "CAB"}, {"a", 3, "BCA"}, {"a", -1, "BCA"}, {"b", 2, "ABC"},
        {"c", 3, "ABC"}, {"a", 2, "BAC"}, {"c", -5, "ABC"},
    };
    for (const Case& c : cases) {
        E(c.id)->MoveToIndex(c.n);
        EXPECT_EQ(Names(list), c.after) << c.id << " to " << c.n;
        // back to A B C
        E("a")->MoveToIndex(1);
        // With A already first, B at 2 leaves 3 for C: CAB becomes ACB, then ABC.
        E("b")->MoveToIndex(2);
    }
    // Zero does not count as negative, and length + 1 is no target, as a move does not lengthen
    // the list.
    for (int n : {0, 4}) {
        try {
            E("a")->MoveToIndex(n);
            FAIL() << n;
        } catch (const IndexOutOfRangeException& e) {
            EXPECT_STREQ(e.what(), "index should be in range of 1...3");
        }
    }
    EXPECT_EQ(Names(list), "ABC");
    EXPECT_EQ(E("c")->GetIndex(), 3);
    EXPECT_EQ(list.ElementAtIndex(2), E("b"));
    EXPECT_THROW(list.ElementAtIndex(4), IndexOutOfRangeException);
}

// FindMatch reads * in a stored id as a pattern, while FindElement compares ids literally. "smart"
// fits both s* and *, and s*, the earlier in the list, is expected; "large" fits only *.
TEST_F(HashListTest, PatternIds) {
    E("a")->PutId("small");
    E("b")->PutId("s*");
    E("c")->PutId("*");
    struct Case {
        const char* name;
        const char* match;
        const char* exact;
    } cases[] = {
        {"small", "small", "small"},
        {"smart", "s*", nullptr},
        {"large", "*", nullptr},
        {"s*", "s*", "s*"},
    };
    for (const Case& c : cases) {
        Spec* m = list.FindMatch(c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_STREQ(m->GetId(), c.match) << c.name;
        Spec* e = list.FindElement(c.name);
        // The "-" makes a missing element a reported mismatch instead of a call through null.
        if (c.exact)
            EXPECT_STREQ(e ? e->GetId() : "-", c.exact);
        else
            EXPECT_EQ(e, nullptr) << c.name;
    }
    EXPECT_EQ(list.FindMatch(nullptr), nullptr);
    EXPECT_EQ(list.FindElement(nullptr), nullptr);
}

TEST_F(HashListTest, DestroyingAnElementFreesItsId) {
    Spec* b = E("b");
    // The element is deleted directly, not through the list, so its destructor has to unlink it
    // and release the id.
    delete b;
    EXPECT_EQ(Names(list), "AC");
    EXPECT_EQ(E("b"), nullptr);
    Spec* again = new (Specs()) Spec('B');
    EXPECT_EQ(list.AddElement("b", again), again);
    EXPECT_EQ(Names(list), "ACB");

    // removing gives the element back without an id, ready for another list
    Spec* a = list.RemoveElement(E("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetId(), nullptr);
    EXPECT_EQ(a->GetHashList(), nullptr);
    EXPECT_FALSE(a->IsListed());
    EXPECT_EQ(a->Remove(), nullptr);
    // Positions start at 1, so 0 means unlisted.
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_THROW(a->PutId("q"), const char*);
    EXPECT_THROW(a->MoveToIndex(1), const char*);
    EXPECT_EQ(list.AddElement("a", a), a);
    // Adding appends: A leaves CB behind and comes back at the end.
    EXPECT_EQ(Names(list), "CBA");
}

// A destroyed hash list leaves no element pointing into it.
TEST(HashListLifetime, DestructorDetachesElements) {
    // Both elements are created outside the block so that they outlive the list.
    Spec* x = new (Specs()) Spec('X');
    Spec* y = new (Specs()) Spec('Y');
    {
        CHashList<Spec> list;
        list.AddElement("x", x);
        list.AddElement("y", y);
    }
    for (Spec* e : {x, y}) {
        EXPECT_EQ(e->GetHashList(), nullptr);
        EXPECT_EQ(e->GetId(), nullptr);
        EXPECT_FALSE(e->IsListed());
    }
    delete x;  // must not touch the freed list
    CHashList<Spec> other;
    EXPECT_EQ(other.AddElement("y", y), y);
    other.DeleteElement(y);
    EXPECT_EQ(other.Length(), 0);
}

}  // namespace
