#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "object.h"
#include "tavexceptions.h"

namespace tav {
void PrintTo(AdminIndex index, std::ostream* os) {
    *os << (index == AdminIndex::Table ? "Table" : "ListOnly");
}
}  // namespace tav

namespace {

using namespace tav;

int destroyed = 0;

struct Item : CObject {
    explicit Item(int v = 0) : value(v) { PutObjType(OtJob); }
    ~Item() override { ++destroyed; }
    int value;
};

struct BigItem : CObject {
    ~BigItem() override { ++destroyed; }
    char payload[200] = {};
};

struct Throwing : Item {
    Throwing() { throw std::runtime_error("no"); }
};

// An object holding another CObject as a member, and creating more objects
// while it is built.
struct Holder : CObject {
    Holder(CAdmin* admin, Item* given) : inner(given), made(new (admin) Item(2)) {}
    Item embedded{9};
    Item* inner;
    Item* made;
};

// Registries of the tests; never destroyed, like the engine's. Every case runs
// with and without the pointer table.
class Registry : public ::testing::TestWithParam<AdminIndex> {
  protected:
    CAdmin* Fresh(int limit = -1) { return Fresh(limit, GetParam()); }
    static CAdmin* Fresh(int limit, AdminIndex index) {
        // reachable to the end, with every block they hold
        static auto* kept = new std::vector<NoDestroy<CAdmin>*>;
        kept->push_back(new NoDestroy<CAdmin>(limit, index));
        return &kept->back()->value;
    }
    void SetUp() override { destroyed = 0; }

    // The live objects newest first, checked against the walk oldest first.
    static std::vector<CObject*> Walk(CAdmin* a) {
        std::vector<CObject*> forward, backward;
        for (CObject* o = a->First(); o; o = o->Next()) forward.push_back(o);
        for (CObject* o = a->Last(); o; o = o->Before()) backward.insert(backward.begin(), o);
        EXPECT_EQ(forward, backward);
        EXPECT_EQ(static_cast<int>(forward.size()), a->Count());
        return forward;
    }
};

TEST_P(Registry, NewestFirstAndOldestLast) {
    CAdmin* a = Fresh();
    EXPECT_EQ(a->First(), nullptr);
    EXPECT_EQ(a->Last(), nullptr);
    Item* x = new (a) Item(1);
    Item* y = new (a) Item(2);
    Item* z = new (a) Item(3);
    EXPECT_EQ(Walk(a), (std::vector<CObject*>{z, y, x}));
    EXPECT_EQ(a->First(), z);
    EXPECT_EQ(a->Last(), x);
    EXPECT_EQ(x->GetAdmin(), a);
    EXPECT_EQ(x->GetObjType(), unsigned{OtJob});
    EXPECT_EQ(a->GetIndex(z), 1);
    EXPECT_EQ(a->GetIndex(x), 3);

    delete z;  // the newest: its next older becomes the newest
    EXPECT_EQ(Walk(a), (std::vector<CObject*>{y, x}));
    delete x;  // the oldest: its newer neighbour becomes the last
    EXPECT_EQ(Walk(a), (std::vector<CObject*>{y}));
    EXPECT_EQ(a->Last(), y);
    Item* w = new (a) Item;
    Item* v = new (a) Item;
    delete w;  // from the middle
    EXPECT_EQ(Walk(a), (std::vector<CObject*>{v, y}));
    delete v;
    delete y;
    EXPECT_EQ(Walk(a), std::vector<CObject*>{});
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(a->FreeCount(), 3);
    EXPECT_EQ(destroyed, 5);
}

TEST_P(Registry, RecyclesTheLatestBlock) {
    CAdmin* a = Fresh();
    Item* x = new (a) Item;
    x->IncRef();
    x->StoreData(nullptr);
    EXPECT_EQ(x->ReIncarnation(), 0u);
    void* where = x;
    delete x;
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(a->FreeCount(), 1);
    EXPECT_FALSE(a->Has(static_cast<CObject*>(where)));

    Item* y = new (a) Item(5);
    EXPECT_EQ(static_cast<void*>(y), where);
    EXPECT_EQ(y->ReIncarnation(), 1u);
    EXPECT_EQ(y->RefCount(), 0);
    EXPECT_EQ(y->GetData(), nullptr);
    EXPECT_TRUE(a->Has(y));
    EXPECT_EQ(a->FreeCount(), 0);

    // the block freed last is reused first
    Item* z = new (a) Item;
    void* zWhere = z;
    delete z;
    delete y;
    EXPECT_EQ(static_cast<void*>(new (a) Item), where);
    Item* again = new (a) Item;
    EXPECT_EQ(static_cast<void*>(again), zWhere);
    EXPECT_EQ(again->ReIncarnation(), 1u);

    EXPECT_EQ(a->MallocCount(), 2);
    EXPECT_EQ(a->NewCount(), 5);
    EXPECT_EQ(a->DeleteCount(), 3);
}

TEST_P(Registry, BlockTooSmallIsNotReused) {
    CAdmin* a = Fresh();
    Item* small = new (a) Item;
    void* smallWhere = small;
    delete small;
    BigItem* big = new (a) BigItem;
    EXPECT_NE(static_cast<void*>(big), smallWhere);
    std::memset(big->payload, 0x5a, sizeof big->payload);
    EXPECT_EQ(a->MallocCount(), 2);
    // the small block waits for a class it fits
    EXPECT_EQ(static_cast<void*>(new (a) Item), smallWhere);
    void* bigWhere = big;
    delete big;
    Item* inBig = new (a) Item;  // a large block serves a smaller class
    EXPECT_EQ(static_cast<void*>(inBig), bigWhere);
    EXPECT_EQ(a->MallocCount(), 2);
}

TEST_P(Registry, LimitsRefuseBeforeCounting) {
    for (int limit : {-1, -2}) {
        CAdmin* a = Fresh(limit);
        for (int i = 0; i < 100; ++i) new (a) Item;
        EXPECT_FALSE(a->Limit());
        EXPECT_EQ(a->Count(), 100);
    }
    CAdmin* none = Fresh(0);
    EXPECT_TRUE(none->Limit());
    try {
        new (none) Item;
        FAIL() << "created in a full registry";
    } catch (const char* text) {
        EXPECT_STREQ(text, "object-limit reached");
    }
    EXPECT_EQ(none->NewCount(), 0);
    EXPECT_EQ(none->MallocCount(), 0);
    EXPECT_EQ(none->Count(), 0);

    CAdmin* two = Fresh(2);
    Item* first = new (two) Item;
    new (two) Item;
    EXPECT_THROW(new (two) Item, const char*);
    EXPECT_EQ(two->Count(), 2);
    delete first;
    EXPECT_NO_THROW(new (two) Item);

    EXPECT_TRUE(CAdmin::Limit(nullptr));
    EXPECT_THROW(new (static_cast<CAdmin*>(nullptr)) Item, InternalErrorException);
}

#if defined(TAV_ASSERTS) && !defined(_WIN32)
// Runs f in a child process; true when the child ends by abort (a broken
// invariant), false when it returns. (Windows has no fork: there a death
// test runs the program again up to f.)
template <typename F>
bool AbortsInChild(F f) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        f();
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
}
#endif

TEST_P(Registry, ReferencesAndRecords) {
    CAdmin* a = Fresh();
    Item* x = new (a) Item;
    // a count below 0 is a fault: the test builds abort, a release build stays at 0
#if defined(TAV_ASSERTS) && defined(_WIN32)
    EXPECT_DEATH(x->DecRef(), "invariant broken");
#elif defined(TAV_ASSERTS)
    EXPECT_TRUE(AbortsInChild([x] { x->DecRef(); }));
#else
    x->DecRef();
#endif
    EXPECT_EQ(x->RefCount(), 0);
    x->IncRef();
    x->IncRef();
    x->DecRef();
    EXPECT_EQ(x->RefCount(), 1);
    int record = 0;
    x->StoreData(&record);
    EXPECT_EQ(x->GetData(), &record);

    // null objects answer neutrally; StoreData throws
    const CObject* none = nullptr;
    EXPECT_EQ(CObject::RefCount(none), 0);
    EXPECT_EQ(CObject::GetData(none), nullptr);
    EXPECT_EQ(CObject::GetObjType(none), 0u);
    EXPECT_EQ(CObject::ReIncarnation(none), 0u);
    EXPECT_EQ(CObject::Next(none), nullptr);
    EXPECT_EQ(CObject::Before(none), nullptr);
    EXPECT_EQ(CObject::GetAdmin(none), nullptr);
    CObject::IncRef(nullptr);
    CObject::DecRef(nullptr);
    try {
        CObject::StoreData(nullptr, &record);
        FAIL();
    } catch (const NullpointerException& e) {
        EXPECT_STREQ(e.what(), "StoreData in line 500");
    }
    EXPECT_EQ(CAdmin::Count(nullptr), 0);
    EXPECT_EQ(CAdmin::First(nullptr), nullptr);
    EXPECT_EQ(CAdmin::Last(nullptr), nullptr);
    EXPECT_EQ(CAdmin::FreeCount(nullptr), 0);
    EXPECT_FALSE(CAdmin::Has(nullptr, x));
    x->StoreData(nullptr);
    delete x;
}

TEST_P(Registry, UnregisterRemoveAndForeignObjects) {
    CAdmin* a = Fresh();
    CAdmin* b = Fresh();
    Item* x = new (a) Item;
    Item* y = new (b) Item;
    EXPECT_FALSE(a->Has(y));
    EXPECT_EQ(a->GetIndex(y), 0);
    EXPECT_FALSE(a->UnregObj(y));  // another registry's object is refused
    EXPECT_TRUE(b->Has(y));
    EXPECT_FALSE(a->UnregObj(nullptr));

    CObject* p = y;
    EXPECT_FALSE(a->Remove(&p));
    EXPECT_EQ(p, y);
    EXPECT_TRUE(b->Remove(&p));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(b->Count(), 0);
    EXPECT_EQ(b->DeleteCount(), 1);
    EXPECT_FALSE(b->Remove(&p));

    // an unregistered object keeps its next link; deleting it changes nothing
    Item* older = x;
    Item* z = new (a) Item;
    EXPECT_TRUE(a->UnregObj(z));
    EXPECT_FALSE(a->UnregObj(z));
    EXPECT_EQ(z->Next(), older);
    EXPECT_EQ(z->Before(), nullptr);
    EXPECT_EQ(z->GetAdmin(), nullptr);
    EXPECT_FALSE(a->Has(z));
    EXPECT_EQ(a->Count(), 1);
    const long long deletes = a->DeleteCount();
    ObjRef ref(z);
    delete z;
    EXPECT_EQ(a->DeleteCount(), deletes);
    EXPECT_EQ(a->FreeCount(), 0);
    EXPECT_FALSE(ref.IsAlive());
    a->RegNewObj(nullptr);
    EXPECT_EQ(Walk(a), std::vector<CObject*>{x});
}

TEST_P(Registry, AddMovesWithoutCopying) {
    CAdmin* tech = Fresh();
    CAdmin* branch = Fresh();
    Item* other = new (branch) Item;
    Item* x = new (tech) Item;
    new (tech) Item;
    x->IncRef();
    int record;
    x->StoreData(&record);
    branch->Add(x);
    EXPECT_FALSE(tech->Has(x));
    EXPECT_TRUE(branch->Has(x));
    EXPECT_EQ(branch->First(), x);
    EXPECT_EQ(x->GetAdmin(), branch);
    EXPECT_EQ(x->RefCount(), 1);
    EXPECT_EQ(x->GetData(), &record);
    EXPECT_EQ(Walk(branch), (std::vector<CObject*>{x, other}));
    EXPECT_EQ(Walk(tech).size(), 1u);
    x->StoreData(nullptr);

    // deleting it gives the block to the registry that holds it now
    void* where = x;
    delete x;
    EXPECT_EQ(branch->FreeCount(), 1);
    EXPECT_EQ(tech->FreeCount(), 0);
    EXPECT_EQ(static_cast<void*>(new (branch) Item), where);

    Item* loose = new (tech) Item;
    tech->UnregObj(loose);
    try {
        branch->Add(loose);
        FAIL();
    } catch (const InternalErrorException& e) {
        EXPECT_STREQ(e.what(), "object conversion failed");
    }
    EXPECT_THROW(branch->Add(nullptr), InternalErrorException);
    // a registered object cannot be registered a second time
    Item* twice = new (tech) Item;
    EXPECT_THROW(branch->RegNewObj(twice), InternalErrorException);
    EXPECT_TRUE(tech->Has(twice));
    tech->RegNewObj(loose);
    EXPECT_EQ(tech->First(), loose);
}

// What a dying object's destructor sees of its registry: nothing of itself.
struct Watcher : CObject {
    explicit Watcher(CAdmin* a) : admin(a) {}
    ~Watcher() override {
        countSeen = admin->Count();
        hadSelf = admin->Has(this);
        for (CObject* o = admin->First(); o; o = o->Next())
            if (o == this) hadSelf = true;
    }
    CAdmin* admin;
    static inline int countSeen = -1;
    static inline bool hadSelf = true;
};

TEST_P(Registry, RetiredObjectLeavesBeforeItsDestructorAndGivesItsBlockBack) {
    CAdmin* tech = Fresh();
    CAdmin* branch = Fresh();
    new (tech) Item;
    auto* w = new (tech) Watcher(tech);
    const ObjRef ref(w);
    EXPECT_FALSE(w->IsEnding());
    w->MarkEnding();
    EXPECT_TRUE(w->IsEnding());
    EXPECT_TRUE(ref.IsAlive());  // ending, but not yet destroyed
    w->Retire();
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_FALSE(tech->Has(w));
    EXPECT_EQ(Walk(tech).size(), 1u);
    void* where = w;
    delete w;
    EXPECT_EQ(Watcher::countSeen, 1);
    EXPECT_FALSE(Watcher::hadSelf);
    EXPECT_EQ(tech->FreeCount(), 1);
    EXPECT_EQ(tech->DeleteCount(), 1);
    Item* next = new (tech) Item;
    EXPECT_EQ(static_cast<void*>(next), where);
    EXPECT_FALSE(next->IsEnding());

    // one moved to another registry gives its block to the one it came from
    branch->Add(next);
    next->Retire();
    EXPECT_EQ(branch->Count(), 0);
    delete next;
    EXPECT_EQ(branch->FreeCount(), 0);
    EXPECT_EQ(tech->FreeCount(), 1);
    EXPECT_FALSE(CObject::IsEnding(nullptr));
}

TEST_P(Registry, DeletionRunsDerivedDestructorsOnce) {
    CAdmin* a = Fresh();
    CObject* base = new (a) BigItem;
    delete base;
    EXPECT_EQ(destroyed, 1);
}

TEST_P(Registry, ThrowingConstructorLeavesNothingBehind) {
    CAdmin* a = Fresh();
    Item* keep = new (a) Item;
    EXPECT_THROW(new (a) Throwing, std::runtime_error);
    EXPECT_EQ(Walk(a), std::vector<CObject*>{keep});
    EXPECT_EQ(a->FreeCount(), 1);
    // the block serves the next creation
    EXPECT_EQ(a->MallocCount(), 2);
    new (a) Item;
    EXPECT_EQ(a->MallocCount(), 2);
}

TEST_P(Registry, NestedCreationAndMembers) {
    CAdmin* a = Fresh();
    Holder* h = new (a) Holder(a, new (a) Item(1));
    EXPECT_TRUE(a->Has(h));
    EXPECT_TRUE(a->Has(h->inner));
    EXPECT_TRUE(a->Has(h->made));
    // a member is in no registry
    EXPECT_FALSE(a->Has(&h->embedded));
    EXPECT_FALSE(h->embedded.IsPooled());
    EXPECT_EQ(h->embedded.GetAdmin(), nullptr);
    EXPECT_EQ(h->embedded.Next(), nullptr);
    EXPECT_FALSE(ObjRef(&h->embedded).IsAlive());
    EXPECT_EQ(a->Count(), 3);
    // the holder was registered before the object it made in its constructor
    EXPECT_EQ(Walk(a), (std::vector<CObject*>{h->made, h, h->inner}));
    Item* inner = h->inner;
    Item* made = h->made;
    delete h;
    EXPECT_EQ(destroyed, 1);  // the member
    delete inner;
    delete made;
    EXPECT_EQ(a->Count(), 0);

    Item local;
    EXPECT_FALSE(local.IsPooled());
    EXPECT_FALSE(a->Has(&local));
}

TEST_P(Registry, CopyIsANewObject) {
    CAdmin* a = Fresh();
    Item* x = new (a) Item(4);
    x->IncRef();
    Item* copy = new (a) Item(*x);
    EXPECT_EQ(copy->value, 4);
    EXPECT_EQ(copy->RefCount(), 0);
    EXPECT_EQ(copy->GetObjType(), unsigned{OtJob});
    EXPECT_TRUE(a->Has(copy));
    EXPECT_EQ(a->First(), copy);
}

TEST_P(Registry, ObjRefSurvivesReuse) {
    CAdmin* a = Fresh();
    CAdmin* b = Fresh();
    Item* x = new (a) Item;
    ObjRef ref(x);
    EXPECT_TRUE(ref.IsAlive());
    EXPECT_EQ(ref.GetAs<Item>(), x);
    b->Add(x);
    EXPECT_TRUE(ref.IsAlive());
    delete x;
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_EQ(ref.Get(), nullptr);
    Item* y = new (b) Item;  // same block, next incarnation
    ASSERT_EQ(static_cast<CObject*>(y), ref.Address());
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_TRUE(ObjRef(y).IsAlive());
    EXPECT_FALSE(ObjRef().IsAlive());
    EXPECT_FALSE(ObjRef(nullptr).IsAlive());
}

TEST_P(Registry, PointerTableWalk) {
    CAdmin* a = Fresh();
    EXPECT_EQ(a->IsIndexed(), GetParam() == AdminIndex::Table);
    std::set<CObject*> made;
    for (int i = 0; i < 50; ++i) made.insert(new (a) Item);
    std::set<CObject*> seen;
    for (CHashEntry* e = a->NextEntry(nullptr); e; e = a->NextEntry(e))
        seen.insert(static_cast<CObject*>(e->GetPointerValue()));
    // a registry without the table has nothing to walk in it
    EXPECT_EQ(seen, a->IsIndexed() ? made : std::set<CObject*>{});
    for (CObject* o : made) EXPECT_TRUE(a->Has(o));
    // an address that is no object of the registry (never dereferenced)
    EXPECT_FALSE(a->Has(reinterpret_cast<CObject*>(&seen)));
    // deleted ones leave whichever way Has looks
    std::vector<CObject*> order = Walk(a);
    for (std::size_t i = 0; i < order.size(); i += 2) delete order[i];
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a->Has(order[i]), i % 2 == 1);
        EXPECT_EQ(a->GetIndex(order[i]), i % 2 == 1 ? static_cast<int>(i + 1) / 2 : 0);
    }
    EXPECT_EQ(a->Count(), 25);
}

INSTANTIATE_TEST_SUITE_P(Index, Registry,
                         ::testing::Values(AdminIndex::Table, AdminIndex::ListOnly),
                         [](const ::testing::TestParamInfo<AdminIndex>& info) {
                             return info.param == AdminIndex::Table ? "Table" : "ListOnly";
                         });

// Objects move between a registry with the pointer table and one without in
// both directions; each answers Has for exactly its own live objects.
TEST(RegistryIndex, MovesBetweenIndexedAndListOnly) {
    // never destroyed, so that their blocks stay reachable
    static NoDestroy<CAdmin> tableStore(-1, AdminIndex::Table);
    static NoDestroy<CAdmin> listStore(-1, AdminIndex::ListOnly);
    CAdmin* table = &tableStore.value;
    CAdmin* list = &listStore.value;
    Item* x = new (table) Item;
    Item* y = new (list) Item;
    ObjRef rx(x), ry(y);
    list->Add(x);
    table->Add(y);
    EXPECT_TRUE(list->Has(x));
    EXPECT_FALSE(table->Has(x));
    EXPECT_TRUE(table->Has(y));
    EXPECT_FALSE(list->Has(y));
    EXPECT_EQ(table->NextEntry(nullptr)->GetPointerValue(), static_cast<CObject*>(y));
    EXPECT_EQ(table->NextEntry(table->NextEntry(nullptr)), nullptr);
    EXPECT_EQ(list->NextEntry(nullptr), nullptr);
    // back again: the table forgets x's entry once more, and y's
    table->Add(x);
    list->Add(y);
    EXPECT_TRUE(table->Has(x));
    EXPECT_TRUE(list->Has(y));
    EXPECT_EQ(table->NextEntry(nullptr)->GetPointerValue(), static_cast<CObject*>(x));
    EXPECT_EQ(table->NextEntry(table->NextEntry(nullptr)), nullptr);
    EXPECT_TRUE(rx.IsAlive());
    EXPECT_TRUE(ry.IsAlive());
    // retired, a block goes back to the registry it was taken from
    void* where = y;
    y->Retire();
    EXPECT_FALSE(ry.IsAlive());
    EXPECT_FALSE(list->Has(y));
    EXPECT_EQ(list->Count(), 0);
    delete y;
    EXPECT_EQ(list->FreeCount(), 1);
    EXPECT_EQ(table->FreeCount(), 0);
    EXPECT_EQ(static_cast<void*>(new (list) Item), where);
    delete x;
    EXPECT_FALSE(rx.IsAlive());
    EXPECT_EQ(table->Count(), 0);
    EXPECT_EQ(table->NextEntry(nullptr), nullptr);
}

// The list makes the declarations, the definitions and AllAdmins: each entry
// is its own registry, found by its name, with its limit, in list order.
TEST(Registries, TableOfRegistries) {
    struct Entry {
        const char* name;
        CAdmin* admin;
        int limit;
        AdminIndex index;
    };
#define TAV_ENTRY(name, limit, index) {#name, name, limit, AdminIndex::index},
    const Entry entries[] = {TAV_REGISTRIES(TAV_ENTRY)};
#undef TAV_ENTRY
    ASSERT_EQ(AllAdminsCount, 44);
    ASSERT_EQ(sizeof entries / sizeof entries[0], 44u);
    std::set<CAdmin*> distinct;
    std::set<std::string> names;
    for (int i = 0; i < AllAdminsCount; ++i) {
        const Entry& e = entries[i];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(AllAdmins[i].name, e.name);
        EXPECT_EQ(AllAdmins[i].admin, e.admin);
        EXPECT_EQ(FindAdmin(e.name), e.admin);
        ASSERT_NE(e.admin, nullptr);
        EXPECT_TRUE(e.limit == -1 || e.limit == -2);
        EXPECT_EQ(e.admin->GetLimit(), e.limit);
        EXPECT_EQ(e.admin->IsIndexed(), e.index == AdminIndex::Table);
        EXPECT_FALSE(e.admin->Limit());
        distinct.insert(e.admin);
        names.insert(e.name);
    }
    EXPECT_EQ(distinct.size(), 44u);
    EXPECT_EQ(names.size(), 44u);
    // the report begins and ends as it always did
    EXPECT_STREQ(AllAdmins[0].name, "BranchAdmin");
    EXPECT_STREQ(AllAdmins[8].name, "HashEntryAdmin");
    EXPECT_STREQ(AllAdmins[43].name, "ContextStackEntryAdmin");
    EXPECT_EQ(FindAdmin("NoAdmin"), nullptr);
    EXPECT_EQ(FindAdmin(nullptr), nullptr);
}

}  // namespace
