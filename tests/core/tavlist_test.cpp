/*
 * Checks a doubly linked list of element pointers that counts positions from 1 and remembers its
 * last position in a cursor. The fixed cases cover range errors, cursor moves, iteration, edits by
 * node and the reuse of released nodes; a long random run then compares the list with a vector.
 * The cursor is a shortcut for later access, so every edit has to leave it either exact or
 * dropped. The elements belong to the tests and outlive the lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tavlist.h"

namespace {

using namespace tav;

struct Station {
    char name;
};

// Element types of their own, so the pool counts of one test are not shared.
struct Need {
    int id;
};
struct Entry {
    int id;
};

class TavListTest : public ::testing::Test {
  protected:
    // The lists store pointers into this vector, so it is filled once here and must not grow
    // later.
    TavListTest() {
        for (char c = 'A'; c <= 'Z'; ++c) stations.push_back(Station{c});
    }
    // Valid for 'A' to 'Z' only; other characters would index outside the vector.
    Station* S(char c) { return &stations[c - 'A']; }
    void Make(TavList<Station>& l, const std::string& names) {
        for (char c : names) l.append(S(c));
    }
    // The names, walked by iterator, by node links backwards and by position.
    static std::string Names(TavList<Station>& l) {
        // The same content is read three ways, so a broken back link, a wrong length or a stale
        // position shows up even when the forward walk is right.
        std::string it, back, pos;
        ListIteraor<Station> i(l);
        Station* s;
        while (i.iterate(&s)) it += s->name;
        // A finished iteration sets the output pointer to null.
        EXPECT_EQ(s, nullptr);
        if (l.getLength() > 0)
            for (const ListEntry<Station>* n = l.getNodeAtIdx(l.getLength()); n; n = n->getPrev())
                back.insert(back.begin(), n->getElement()->name);
        for (int k = 1; k <= l.getLength(); ++k) pos += l.getNodeAtIdx(k)->getElement()->name;
        EXPECT_EQ(it, back);
        EXPECT_EQ(it, pos);
        return it;
    }
    std::vector<Station> stations;
};

std::string RangeError(int high) {
    return "index should be in range of 1..." + std::to_string(high);
}

TEST_F(TavListTest, PositionsOutsideThrowOrAnswerNull) {
    TavList<Station> l;
    try {
        // insert needs a position that already exists, so it cannot start an empty list, and the
        // message then names the range 1...0. Adding at the end is left to append.
        l.insert(S('E'), 1);
        FAIL();
    } catch (const IndexOutOfRangeException& e) {
        EXPECT_EQ(std::string(e.what()), RangeError(0));
    }
    Make(l, "ABC");
    for (int i : {0, -1, 4}) {
        EXPECT_THROW(l.getNodeAtIdx(i), IndexOutOfRangeException) << i;
        EXPECT_THROW(l.getElementAtIdx(i), IndexOutOfRangeException) << i;
        EXPECT_THROW(l.removeElementAtIdx(i), IndexOutOfRangeException) << i;
        // The pop functions answer null for a bad position, where access and removal throw.
        EXPECT_EQ(l.popNode(i), nullptr) << i;
        EXPECT_EQ(l.pop(i), nullptr) << i;
    }
    try {
        // With three elements, 4 is refused as well: inserting there would be an append.
        l.insert(S('E'), 4);
        FAIL();
    } catch (const IndexOutOfRangeException& e) {
        EXPECT_EQ(std::string(e.what()), RangeError(3));
    }
    EXPECT_EQ(Names(l), "ABC");
}

TEST_F(TavListTest, InsertAndPrepend) {
    struct Case {
        int n;
        const char* after;
    } cases[] = {{1, "EABC"}, {2, "AEBC"}, {3, "ABEC"}};
    for (const Case& c : cases) {
        TavList<Station> l;
        Make(l, "ABC");
        l.insert(S('E'), c.n);
        EXPECT_EQ(Names(l), c.after);
        // The cursor moves to the new element, which now stands at the position asked for.
        EXPECT_EQ(l.cursorIdx(), c.n);
        EXPECT_EQ(l.cursorNode()->getElement(), S('E'));
    }
    TavList<Station> l;
    l.prepend(S('B'));
    l.prepend(S('A'));
    l.append(S('C'));
    EXPECT_EQ(Names(l), "ABC");
    EXPECT_EQ(l.getFirst(), S('A'));
    EXPECT_EQ(l.getLast(), S('C'));
    // append leaves the cursor on the new last element and prepend on the new first one.
    EXPECT_EQ(l.cursorIdx(), 3);
    l.prepend(S('Z'));
    EXPECT_EQ(l.cursorIdx(), 1);
}

TEST_F(TavListTest, CursorChoosesTheWalk) {
    TavList<Station> l;
    Make(l, "ABCDEFGHIJ");
    EXPECT_EQ(l.getElementAtIdx(7), S('G'));
    EXPECT_EQ(l.cursorIdx(), 7);
    // getNodeAtIdx reaches every position from wherever and leaves the cursor
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(l.getNodeAtIdx(i)->getElement()->name, 'A' + i - 1);
    EXPECT_EQ(l.cursorIdx(), 7);
    // All 100 pairs of cursor and target are tried, so a walk from the head, from the tail or from
    // the cursor in either direction must end on the same node.
    for (int j = 1; j <= 10; ++j) {
        l.getElementAtIdx(j);
        for (int i = 1; i <= 10; ++i)
            ASSERT_EQ(l.getNodeAtIdx(i)->getElement()->name, 'A' + i - 1) << j << " " << i;
    }
}

TEST_F(TavListTest, RemovingClearsTheCursorAtOrBeforeIt) {
    // Removing behind the cursor leaves its number valid. Removing at the cursor takes its node
    // away, and removing before it shifts the numbers, so in both cases it is dropped.
    struct Case {
        int cursor, removed;
        bool kept;
    } cases[] = {{3, 4, true}, {3, 5, true}, {3, 3, false}, {3, 1, false}, {3, 2, false}};
    for (const Case& c : cases) {
        TavList<Station> l;
        Make(l, "ABCDE");
        l.getElementAtIdx(c.cursor);
        EXPECT_TRUE(l.removeElementAtIdx(c.removed));
        EXPECT_EQ(l.cursorIdx() == c.cursor, c.kept) << c.removed;
        if (!c.kept) {
            EXPECT_EQ(l.cursorNode(), nullptr);
        }
        EXPECT_EQ(Names(l).size(), 4u);
    }
    TavList<Station> l;
    Make(l, "ABCDE");
    l.getElementAtIdx(2);
    EXPECT_EQ(l.pop(4), S('D'));
    EXPECT_EQ(l.cursorIdx(), 2);
    // The cursor stood at 2; without the first element that number would name C instead of B, so
    // it goes to -1.
    EXPECT_EQ(l.pop(1), S('A'));
    EXPECT_EQ(l.cursorIdx(), -1);
    EXPECT_EQ(Names(l), "BCE");
    EXPECT_EQ(l.pop(3), S('E'));
    EXPECT_EQ(l.pop(2), S('C'));
    EXPECT_EQ(l.pop(1), S('B'));
    EXPECT_EQ(Names(l), "");
    EXPECT_EQ(l.getFirst(), nullptr);
    EXPECT_EQ(l.getLast(), nullptr);
}

TEST_F(TavListTest, SearchAndContains) {
    TavList<Station> l;
    Make(l, "ABCB");
    EXPECT_EQ(l.getIdx(S('B')), 2);  // the first occurrence
    EXPECT_EQ(l.cursorIdx(), 2);
    EXPECT_EQ(l.getIdx(S('Z')), 0);
    // A search without a hit leaves the cursor where the last successful one put it.
    EXPECT_EQ(l.cursorIdx(), 2);
    EXPECT_TRUE(l.contains(S('A')));
    EXPECT_TRUE(l.contains(S('B')));
    EXPECT_FALSE(l.contains(S('Z')));
    EXPECT_FALSE(l.contains(nullptr));
    TavList<Station> empty;
    EXPECT_FALSE(empty.contains(S('A')));
    EXPECT_EQ(empty.getIdx(S('A')), 0);
}

TEST_F(TavListTest, NodesAreRecycled) {
    TavList<Need> l;
    Need a{1}, b{2};
    l.append(&a);
    l.append(&b);
    // popNode hands over the detached node, its links cleared, and the caller has to delete it,
    // which returns it to the pool.
    ListEntry<Need>* node = l.popNode(1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getElement(), &a);
    EXPECT_EQ(node->getPrev(), nullptr);
    EXPECT_EQ(node->getNext(), nullptr);
    EXPECT_EQ(l.getFirst(), &b);
    delete node;
    // the node released last is the next one handed out
    l.append(&a);
    // node is compared only as an address here. The same address shows that the released node was
    // taken again, last in, first out.
    EXPECT_EQ(l.getNodeAtIdx(2), node);
    EXPECT_EQ(l.pop(2), &a);
    l.append(&a);
    // pop released the node on its own, so the next append gets it back as well.
    EXPECT_EQ(l.getNodeAtIdx(2), node);

    const char* type = ListTypeName<Need>();
    const int before = ListEntry<Need>::entryAdmin.getFreeCount(type);
    l.clear();
    EXPECT_EQ(l.getLength(), 0);
    EXPECT_EQ(l.cursorIdx(), -1);
    // The list held b and a, so two nodes go back to the pool.
    EXPECT_EQ(ListEntry<Need>::entryAdmin.getFreeCount(type), before + 2);
    EXPECT_EQ(ListEntry<Need>::entryAdmin.getStackCount(), 1);
    l.clear();  // an empty list is left alone
    {
        TavList<Need> scoped;
        scoped.append(&a);
    }  // the destructor releases its nodes
    // scoped took one node out of the pool and its destructor put it back, so the count is the
    // same as after clear.
    EXPECT_EQ(ListEntry<Need>::entryAdmin.getFreeCount(type), before + 2);
}

TEST_F(TavListTest, Iterator) {
    TavList<Station> l;
    ListIteraor<Station> empty(l);
    // s starts non-null so that the null after the failed iterate is visibly written by it.
    Station* s = S('A');
    EXPECT_FALSE(empty.iterate(&s));
    EXPECT_EQ(s, nullptr);
    Make(l, "XY");
    ListIteraor<Station> it(l);
    std::string seen;
    while (it.iterate(&s)) seen += s->name;
    it.reset();
    while (it.iterate(&s)) seen += s->name;
    EXPECT_EQ(seen, "XYXY");
}

// Edits by node: before the head, in the middle, at the end; removal of
// head, middle and tail; the cursor is dropped, the positions stay right.
TEST_F(TavListTest, NodeEdits) {
    TavList<Station> l;
    ListEntry<Station>* b = l.appendNode(S('B'));
    ListEntry<Station>* d = l.appendNode(S('D'));
    EXPECT_EQ(Names(l), "BD");
    ListEntry<Station>* a = l.insertBefore(b, S('A'));
    ListEntry<Station>* c = l.insertBefore(d, S('C'));
    // Both insertions shift later positions, so the cursor is dropped instead of being corrected.
    EXPECT_EQ(l.cursorNode(), nullptr);
    // A null node stands for the end of the list, which also makes it work on the empty list
    // further down.
    ListEntry<Station>* e = l.insertBefore(nullptr, S('E'));
    EXPECT_EQ(Names(l), "ABCDE");
    EXPECT_EQ(a->getElement(), S('A'));
    EXPECT_EQ(c->getNext(), d);
    // This access sets the cursor again, so that the null after removeNode shows a real drop.
    EXPECT_EQ(l.getElementAtIdx(3), S('C'));
    l.removeNode(c);
    EXPECT_EQ(l.cursorNode(), nullptr);
    EXPECT_EQ(Names(l), "ABDE");
    l.removeNode(a);
    l.removeNode(e);
    EXPECT_EQ(Names(l), "BD");
    EXPECT_EQ(l.getFirst(), S('B'));
    EXPECT_EQ(l.getLast(), S('D'));
    l.removeNode(b);
    l.removeNode(d);
    EXPECT_EQ(l.getLength(), 0);
    EXPECT_EQ(l.getFirst(), nullptr);
    EXPECT_EQ(l.getLast(), nullptr);
    l.insertBefore(nullptr, S('F'));
    EXPECT_EQ(Names(l), "F");
}

// Random operations against a vector.
TEST(TavListModel, AgreesWithAVector) {
    // The fixed seed gives the same sequence in every run, so a failure can be repeated.
    std::mt19937 rng(5);
    std::vector<Entry> entries(20);
    for (int i = 0; i < 20; ++i) entries[i].id = i;
    TavList<Entry> l;
    std::vector<Entry*> model;
    for (int step = 0; step < 20000; ++step) {
        const int n = static_cast<int>(model.size());
        // With only 20 elements to draw from, the same one is often in the list several times,
        // which tests that searches find the first occurrence.
        Entry* e = &entries[rng() % 20];
        switch (rng() % 8) {
            case 0:
                l.append(e);
                model.push_back(e);
                break;
            case 1:
                l.prepend(e);
                model.insert(model.begin(), e);
                break;
            case 2:
                if (n > 0) {
                    // Positions run from 1 to n in the list and from 0 in the vector, hence the
                    // pos - 1 on the model's side.
                    int pos = static_cast<int>(rng() % n) + 1;
                    l.insert(e, pos);
                    model.insert(model.begin() + (pos - 1), e);
                }
                break;
            case 3:
                if (n > 0) {
                    int pos = static_cast<int>(rng() % n) + 1;
                    l.removeElementAtIdx(pos);
                    model.erase(model.begin() + (pos - 1));
                }
                break;
            case 4:
                if (n > 0) {
                    int pos = static_cast<int>(rng() % n) + 1;
                    ASSERT_EQ(l.pop(pos), model[pos - 1]);
                    model.erase(model.begin() + (pos - 1));
                }
                break;
            case 5:
                if (n > 0) {
                    int pos = static_cast<int>(rng() % n) + 1;
                    ASSERT_EQ(l.getElementAtIdx(pos), model[pos - 1]);
                }
                break;
            case 6: {
                auto it = std::find(model.begin(), model.end(), e);
                ASSERT_EQ(l.getIdx(e),
                          it == model.end() ? 0 : static_cast<int>(it - model.begin()) + 1);
                ASSERT_EQ(l.contains(e), it != model.end());
                break;
            }
            case 7:
                // Clearing happens in about one of 8 * 50 = 400 steps. Three of the eight
                // operations add and two remove, so the list can grow between clears.
                if (rng() % 50 == 0) {
                    l.clear();
                    model.clear();
                }
                break;
        }
        ASSERT_EQ(l.getLength(), static_cast<int>(model.size()));
        // Whenever a cursor is set, its number and its node must name the same element; this is
        // checked after each step, whatever the operation was.
        if (l.cursorIdx() > 0) {
            ASSERT_EQ(l.cursorNode()->getElement(), model[l.cursorIdx() - 1]);
        }
        if (!model.empty()) {
            ASSERT_EQ(l.getFirst(), model.front());
            ASSERT_EQ(l.getLast(), model.back());
        }
    }
}

}  // namespace
