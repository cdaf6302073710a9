/*
 * Tests a doubly linked list whose links sit inside the items, so the list points to items it does
 * not own. Besides its ends and length the list keeps a cursor, an element together with its
 * position counted from 1, from which searches can start; position 0 means there is none. Most
 * tests change a list and then pass it to one helper that walks it both ways and compares the
 * names. The fixture owns the items made from a text, and lists are emptied before such items are
 * freed. The last test runs random operations against a vector.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "list.h"

namespace {

using namespace tav;

// Deriving from CListEntry gives the item its links and its owner, so it can be in one list at a
// time.
struct Item : CListEntry<Item> {
    explicit Item(char n = '?') : name(n) {}
    char name;
};

// The names in order; checks the links both ways, the length and the owners.
std::string Names(const CList<Item>& l) {
    std::string forward, backward;
    // Trails one item behind the walk, so it serves to check each left link. After the loop it is
    // the last item, or null for an empty list, just what ListLast must return.
    const Item* prev = nullptr;
    for (const Item* i = l.ListFirst(); i; i = i->NextRight()) {
        EXPECT_EQ(i->NextLeft(), prev);
        EXPECT_EQ(i->GetList(), &l);
        forward += i->name;
        prev = i;
    }
    EXPECT_EQ(prev, l.ListLast());
    // Each name goes to the front, so the walk from the right yields the same string as the walk
    // from the left if the links agree.
    for (const Item* i = l.ListLast(); i; i = i->NextLeft())
        backward.insert(backward.begin(), i->name);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(static_cast<int>(forward.size()), l.ListLength());
    return forward;
}

class ListTest : public ::testing::Test {
  protected:
    // A list of the items named by text, appended in order.
    void Make(CList<Item>& l, const std::string& text) {
        for (char c : text) {
            items.emplace_back(new Item(c));
            l.ListAppend(items.back().get());
        }
    }
    // Returns the first item with that name, or null. Names must therefore be unique among the
    // items held, across all lists of a test.
    Item* Of(char c) {
        for (auto& i : items)
            if (i->name == c) return i.get();
        return nullptr;
    }
    // Holds pointers rather than items because lists store item addresses, which must not change
    // when the vector grows.
    std::vector<std::unique_ptr<Item>> items;
};

// Returns a string so that EXPECT_EQ compares the text and not the address.
std::string Message(const TavException& e) {
    return e.what();
}

TEST_F(ListTest, PositionsOutsideThrow) {
    CList<Item> l;
    try {
        l.ListElement(1);
        FAIL();
    } catch (const IndexOutOfRangeException& e) {
        // The message states the valid range, which for an empty list is 1...0.
        EXPECT_EQ(Message(e), "index should be in range of 1...0");
    }
    Make(l, "ABC");
    for (int i : {0, -1, 4}) {
        try {
            l.ListElement(i);
            FAIL() << i;
        } catch (const IndexOutOfRangeException& e) {
            EXPECT_EQ(Message(e), "index should be in range of 1...3");
        }
        EXPECT_THROW(l.ListRemove(i), IndexOutOfRangeException) << i;
        EXPECT_THROW(l.ListExchange(1, i), IndexOutOfRangeException) << i;
        EXPECT_THROW(l.ListExchange(i, 1), IndexOutOfRangeException) << i;
    }
    Item e('e');
    EXPECT_THROW(l.ListInsert(&e, 0), IndexOutOfRangeException);
    // Inserting also allows length + 1, here 4, so 5 is the first position too high.
    EXPECT_THROW(l.ListInsert(&e, 5), IndexOutOfRangeException);
    // A refused insert must not leave the item half linked.
    EXPECT_FALSE(e.IsListed());
    EXPECT_EQ(Names(l), "ABC");
}

// The static forms take the list as a pointer. Those that need a list throw, naming the call,
// while queries and removal by element answer null or 0, and ListInverse does nothing.
TEST_F(ListTest, NullListForms) {
    CList<Item>* none = nullptr;
    Item e;
    struct Case {
        const char* message;
        std::function<void()> call;
    } cases[] = {
        {"ListElement in line 203", [&] { CList<Item>::ListElement(none, 1); }},
        {"ListAppend in line 363", [&] { CList<Item>::ListAppend(none, &e); }},
        {"ListInsert in line 390", [&] { CList<Item>::ListInsert(none, &e, 1); }},
        {"ListInsertBefore in line 439", [&] { CList<Item>::ListInsertBefore(none, &e, &e); }},
        {"ListInsertBefore in line 481", [&] { CList<Item>::ListInsertBefore(none, &e, &e, 1); }},
        {"ListExchange in line 528", [&] { CList<Item>::ListExchange(none, 1, 2); }},
        {"ListExchangeElements in line 585",
         [&] { CList<Item>::ListExchangeElements(none, &e, &e); }},
        {"ListRemove in line 631", [&] { CList<Item>::ListRemove(none, 1); }},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // ADD_FAILURE does not leave the test as FAIL would, so the remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const NullpointerException& ex) {
            EXPECT_EQ(Message(ex), c.message);
        }
    }
    EXPECT_EQ(CList<Item>::ListFirst(none), nullptr);
    EXPECT_EQ(CList<Item>::ListLast(none), nullptr);
    EXPECT_EQ(CList<Item>::ListLength(none), 0);
    EXPECT_EQ(CList<Item>::ListNextRight(none, nullptr), nullptr);
    EXPECT_EQ(CList<Item>::ListRemoveElement(none, &e), nullptr);
    EXPECT_EQ(CListEntry<Item>::NextRight(nullptr), nullptr);
    EXPECT_EQ(CListEntry<Item>::NextLeft(nullptr), nullptr);
    CList<Item>::ListInverse(none);
    // a null element for an existing list
    CList<Item> l;
    EXPECT_THROW(l.ListExchangeElements(nullptr, &e), NullpointerException);
    EXPECT_THROW(l.ListExchangeElements(&e, nullptr), NullpointerException);
}

TEST_F(ListTest, AppendAndInsert) {
    CList<Item> l;
    Make(l, "ABC");
    EXPECT_EQ(l.currentElem(), Of('C'));
    // Appending puts the cursor on the new item, whose position is the new length.
    EXPECT_EQ(l.currentIdx(), 3);
    try {
        // Linking B a second time would overwrite its neighbours and break the chain, hence the
        // refusal.
        l.ListAppend(Of('B'));
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "internal error: Element is already listed");
    }
    // A null item is ignored by both calls, without an error.
    l.ListAppend(nullptr);
    l.ListInsert(nullptr, 1);
    EXPECT_EQ(Names(l), "ABC");

    // The new item takes position n itself: 2 puts x between A and B. Length + 1 and -1 both
    // append, and the cursor always follows x.
    struct Case {
        int n;
        const char* after;
        int cursor;
    } cases[] = {
        {1, "xABC", 1}, {2, "AxBC", 2}, {3, "ABxC", 3}, {4, "ABCx", 4}, {-1, "ABCx", 4},
    };
    for (const Case& c : cases) {
        CList<Item> m;
        Item a('A'), b('B'), cc('C'), x('x');
        m.ListAppend(&a);
        m.ListAppend(&b);
        m.ListAppend(&cc);
        m.ListInsert(&x, c.n);
        EXPECT_EQ(Names(m), c.after) << c.n;
        EXPECT_EQ(m.currentElem(), &x) << c.n;
        EXPECT_EQ(m.currentIdx(), c.cursor) << c.n;
        EXPECT_THROW(m.ListInsert(&x, 1), const char*);
        // Locals are destroyed in reverse order, the items before m, so they are unlinked first.
        for (Item* i : {&a, &b, &cc, &x}) m.ListRemoveElement(i);
    }

    // one-element constructor, and inserting into an empty list
    Item solo('s');
    CList<Item> one(&solo);
    EXPECT_EQ(Names(one), "s");
    EXPECT_EQ(one.currentIdx(), 1);
    one.ListRemoveElement(&solo);
    CList<Item> empty;
    Item first('f');
    // In an empty list position 1 is length + 1 and therefore valid.
    empty.ListInsert(&first, 1);
    EXPECT_EQ(Names(empty), "f");
    empty.ListRemoveElement(&first);
}

// Inserting by neighbour does not tell the list the new position. The form without a number
// therefore gives up the cursor, while the one with a number uses it to set the cursor on the new
// item.
TEST_F(ListTest, InsertBefore) {
    CList<Item> l, other;
    Make(l, "ABC");
    Make(other, "XY");
    Item e('e'), f('f'), g('g');
    EXPECT_EQ(l.ListInsertBefore(&e, Of('B')), &e);
    EXPECT_EQ(Names(l), "AeBC");
    // The cursor stood on C at 3, which the insertion has moved to 4.
    EXPECT_EQ(l.currentIdx(), 0);
    EXPECT_EQ(l.ListInsertBefore(&f, Of('A'), 1), &f);
    EXPECT_EQ(Names(l), "fAeBC");
    EXPECT_EQ(l.currentElem(), &f);
    EXPECT_EQ(l.currentIdx(), 1);
    EXPECT_EQ(l.ListInsertBefore(&g, nullptr), &g);  // appends
    EXPECT_EQ(Names(l), "fAeBCg");
    EXPECT_THROW(l.ListInsertBefore(&g, Of('A')), const char*);
    // a position in another list is refused and changes nothing
    Item h('h');
    // X has a valid position, but in the other list; the owner must be checked before any link is
    // changed.
    EXPECT_EQ(l.ListInsertBefore(&h, Of('X')), nullptr);
    EXPECT_EQ(l.ListInsertBefore(&h, Of('X'), 1), nullptr);
    EXPECT_FALSE(h.IsListed());
    EXPECT_EQ(Names(other), "XY");
    // These items are declared after the lists and so are destroyed before them.
    for (Item* i : {&e, &f, &g}) l.ListRemoveElement(i);
    EXPECT_EQ(Names(l), "ABC");
}

TEST_F(ListTest, RemoveAndIndex) {
    CList<Item> l, other;
    Make(l, "ABCDE");
    Make(other, "XY");
    // 0 is the answer for every item without a position here: null, foreign or unlisted.
    EXPECT_EQ(l.ListIndex(nullptr), 0);
    EXPECT_EQ(l.ListIndex(Of('X')), 0);
    Item loose;
    EXPECT_EQ(l.ListIndex(&loose), 0);
    // without a cursor, with one before and after the element
    l.setCurrentElem(nullptr);
    // Element and position describe one cursor, so they have to be cleared together.
    l.setCurrentIdx(0);
    EXPECT_EQ(l.ListIndex(Of('D')), 4);
    // A search that had no cursor leaves one on the item it found.
    EXPECT_EQ(l.currentElem(), Of('D'));
    EXPECT_EQ(l.ListIndex(Of('A')), 1);
    EXPECT_EQ(l.ListIndex(Of('E')), 5);
    EXPECT_EQ(l.currentElem(), Of('D'));  // a search with a cursor does not move it
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(l.ListIndex(l.ListElement(i)), i);

    EXPECT_EQ(l.ListRemove(3), Of('C'));
    EXPECT_FALSE(Of('C')->IsListed());
    // Removing drops the cursor, since the item it was on may be gone and later positions shift.
    EXPECT_EQ(l.currentIdx(), 0);
    EXPECT_EQ(Names(l), "ABDE");
    EXPECT_EQ(l.ListRemove(1), Of('A'));
    // Positions are those of the moment: once A is gone from ABDE, BDE remains and 3 is E.
    EXPECT_EQ(l.ListRemove(3), Of('E'));
    EXPECT_EQ(Names(l), "BD");
    EXPECT_EQ(l.ListRemoveElement(Of('X')), nullptr);
    EXPECT_EQ(Names(other), "XY");
    EXPECT_EQ(l.ListRemoveElement(nullptr), nullptr);
    // A was removed above, so a repeated removal is answered with null and not an error.
    EXPECT_EQ(l.ListRemoveElement(Of('A')), nullptr);
    EXPECT_EQ(l.ListRemoveElement(Of('B')), Of('B'));
    EXPECT_EQ(l.ListRemoveElement(Of('D')), Of('D'));
    EXPECT_EQ(Names(l), "");
    EXPECT_EQ(l.ListFirst(), nullptr);
    EXPECT_EQ(l.ListRemove(1), nullptr);  // empty: no error
    EXPECT_EQ(l.ListRemoveElement(Of('B')), nullptr);
}

TEST_F(ListTest, ElementMovesCursor) {
    CList<Item> l;
    Make(l, "ABCDE");
    // the ends and the cursor itself leave the cursor alone
    l.ListElement(4);
    EXPECT_EQ(l.currentIdx(), 4);
    EXPECT_EQ(l.ListElement(1), Of('A'));
    EXPECT_EQ(l.ListElement(5), Of('E'));
    EXPECT_EQ(l.currentIdx(), 4);
    EXPECT_EQ(l.ListElement(3), Of('C'));
    EXPECT_EQ(l.currentIdx(), 3);
    EXPECT_EQ(l.currentElem(), Of('C'));
    // walking up and down
    std::string up, down;
    // The walks go through neighbouring positions in both directions, so a cursor moved wrongly by
    // one call shows in the next.
    for (int i = 1; i <= 5; ++i) up += l.ListElement(i)->name;
    for (int i = 5; i >= 1; --i) down += l.ListElement(i)->name;
    EXPECT_EQ(up, "ABCDE");
    EXPECT_EQ(down, "EDCBA");
    // Null asks for the first item and the last item gives null, so a loop can start and end with
    // null.
    EXPECT_EQ(l.ListNextRight(nullptr), Of('A'));
    EXPECT_EQ(l.ListNextRight(Of('B')), Of('C'));
    EXPECT_EQ(l.ListNextRight(Of('E')), nullptr);
}

TEST_F(ListTest, InverseAndExchange) {
    CList<Item> l;
    Make(l, "ABC");
    l.setCurrentElem(Of('A'));
    l.setCurrentIdx(1);
    l.ListInverse();
    EXPECT_EQ(Names(l), "CBA");
    // The cursor stays on its item and the position is mirrored: length + 1 - position, here 3 + 1
    // - 1 = 3.
    EXPECT_EQ(l.currentIdx(), 3);
    EXPECT_EQ(l.ListElement(3), Of('A'));
    EXPECT_EQ(l.ListIndex(Of('A')), 3);
    l.ListInverse();
    EXPECT_EQ(Names(l), "ABC");

    // Covers neighbours, the two ends, a middle item with an end, and an item with itself, with
    // the positions given in either order. Neighbours matter because each is a link of the other:
    // exchanging 2 and 3 in ABCD must give ACBD.
    struct Case {
        const char* before;
        int a, b;
        const char* after;
    } cases[] = {
        {"ABC", 1, 2, "BAC"},   {"ABC", 2, 1, "BAC"},   {"ABCD", 1, 4, "DBCA"},
        {"ABCD", 4, 1, "DBCA"}, {"ABCD", 2, 3, "ACBD"}, {"ABCD", 3, 2, "ACBD"},
        {"ABCD", 1, 3, "CBAD"}, {"ABCD", 2, 2, "ABCD"}, {"AB", 1, 2, "BA"},
    };
    for (const Case& c : cases) {
        ListTest::items.clear();
        CList<Item> m;
        Make(m, c.before);
        m.ListExchange(c.a, c.b);
        EXPECT_EQ(Names(m), c.after) << c.before << " " << c.a << "," << c.b;
        // List positions start at 1 and string indexes at 0. Reading by position after the
        // exchange also shows that no stale cursor is used.
        EXPECT_EQ(m.ListElement(c.a)->name, c.after[c.a - 1]);
        // Works because ListRemove(1) on an empty list returns null instead of throwing. The list
        // has to be empty before the items are cleared below.
        while (m.ListRemove(1)) {
        }
        // the same by element
        CList<Item> n;
        // Without this, Of would find the items of the first list, which have the same names.
        ListTest::items.clear();
        Make(n, c.before);
        n.ListExchangeElements(Of(c.before[c.a - 1]), Of(c.before[c.b - 1]));
        EXPECT_EQ(Names(n), c.after) << c.before << " " << c.a << "," << c.b;
        while (n.ListRemove(1)) {
        }
    }
    // elements of another list are ignored
    CList<Item> p, q;
    ListTest::items.clear();
    Make(p, "AB");
    Make(q, "XY");
    // A is in p and X in q, so neither list may change.
    p.ListExchangeElements(Of('A'), Of('X'));
    EXPECT_EQ(Names(p), "AB");
    EXPECT_EQ(Names(q), "XY");
    while (p.ListRemove(1)) {
    }
    while (q.ListRemove(1)) {
    }
}

// Random operations against a vector: positions, cursor and links must agree
// after every step.
TEST_F(ListTest, AgreesWithAVector) {
    // The fixed seed makes a failing step come up again on the next run.
    std::mt19937 rng(17);
    CList<Item> l;
    std::vector<Item*> model;
    std::vector<std::unique_ptr<Item>> pool;
    for (int i = 0; i < 64; ++i) pool.emplace_back(new Item(static_cast<char>('0' + i)));
    // Finds the first item that is free, or null when all 64 are listed; the append or insert is
    // then skipped.
    auto loose = [&]() -> Item* {
        for (auto& p : pool)
            if (!p->IsListed()) return p.get();
        return nullptr;
    };
    for (int step = 0; step < 20000; ++step) {
        const int n = static_cast<int>(model.size());
        switch (rng() % 7) {
            case 0:
                if (Item* e = loose()) {
                    l.ListAppend(e);
                    model.push_back(e);
                }
                break;
            case 1:
                if (Item* e = loose()) {
                    // Gives 1 to n + 1, so inserting at the end is included. With n = 5 the range
                    // is 1 to 6, and the vector index is one less.
                    int pos = static_cast<int>(rng() % (n + 1)) + 1;
                    l.ListInsert(e, pos);
                    model.insert(model.begin() + (pos - 1), e);
                    ASSERT_EQ(l.currentIdx(), pos);
                }
                break;
            case 2:
                // The check also keeps n from being 0 in the modulo below.
                if (n > 0) {
                    int pos = static_cast<int>(rng() % n) + 1;
                    ASSERT_EQ(l.ListRemove(pos), model[pos - 1]);
                    model.erase(model.begin() + (pos - 1));
                }
                break;
            case 3:
                if (n > 0) {
                    // The two positions can be equal, in which case the exchange must change
                    // nothing.
                    int a = static_cast<int>(rng() % n) + 1, b = static_cast<int>(rng() % n) + 1;
                    l.ListExchange(a, b);
                    std::swap(model[a - 1], model[b - 1]);
                }
                break;
            case 4:
                l.ListInverse();
                std::reverse(model.begin(), model.end());
                break;
            case 5:
                if (n > 0) {
                    int pos = static_cast<int>(rng() % n) + 1;
                    ASSERT_EQ(l.ListElement(pos), model[pos - 1]);
                }
                break;
            case 6:
                if (n > 0) {
                    int pos = static_cast<int>(rng() % n) + 1;
                    ASSERT_EQ(l.ListIndex(model[pos - 1]), pos);
                }
                break;
        }
        ASSERT_EQ(l.ListLength(), static_cast<int>(model.size()));
        // The cursor may be absent, but if set, its position must name the same item as the model.
        // It is read directly, because ListElement and ListIndex could move it.
        if (l.currentIdx() != 0) {
            ASSERT_EQ(l.currentElem(), model[l.currentIdx() - 1]);
        }
        // A full walk costs time in proportion to the length, so it is done on every 97th step,
        // while length and cursor are checked on each.
        if (step % 97 == 0) {
            int i = 0;
            for (Item* e = l.ListFirst(); e; e = e->NextRight(), ++i) ASSERT_EQ(e, model[i]);
            // Catches a walk that ends early, which the comparisons inside the loop would not
            // notice.
            ASSERT_EQ(i, static_cast<int>(model.size()));
        }
    }
    // The pool is declared after the list and so destroyed first; its items have to be unlinked by
    // then.
    while (l.ListRemove(1)) {
    }
}

}  // namespace
