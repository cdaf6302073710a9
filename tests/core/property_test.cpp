/*
 * Exercises a per-type property store that attaches named, typed values to registry objects. The
 * fixture creates two objects before any property exists, so each case can compare objects that
 * predate a declaration with ones created later. Values are read back through typed getters, and
 * string values are also checked through their Tcl reference counts, which show who still holds
 * them. The last case leaves the fixture and checks the program's global stores against their
 * registries.
 */
#include <gtest/gtest.h>
#include <tcl.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "object.h"
#include "property.h"
#include "tavexceptions.h"

namespace {

using namespace tav;

struct Thing : CObject {};

class PropertyTest : public ::testing::Test {
  protected:
    // Tcl has to be initialised before any value is created. This call does so without needing an
    // interpreter, once for the whole suite.
    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }
    static CAdmin* Things() {
        // Held by a pointer that is never deleted, so one registry serves all cases and blocks
        // freed by one case can be reused by the next.
        static NoDestroy<CAdmin>* admin = new NoDestroy<CAdmin>(-1);
        return &admin->value;
    }
    void SetUp() override {
        a = new (Things()) Thing;
        b = new (Things()) Thing;
    }
    // The store lets go of its values first, then the registry is drained. Each delete makes the
    // next older object First(), so the loop also frees objects that a case created itself and
    // does not depend on a or b.
    void TearDown() override {
        store.clearAll();
        while (CObject* o = Things()->First()) delete o;
    }
    // A new Tcl value starts with a count of 0. The reference taken here belongs to the test,
    // which keeps the value readable after the store releases it, and each caller has to give it
    // back with Tcl_DecrRefCount.
    static Tcl_Obj* Held(const char* text) {
        Tcl_Obj* o = Tcl_NewStringObj(text, -1);
        Tcl_IncrRefCount(o);
        return o;
    }
    static std::string Text(Tcl_Obj* o) { return o ? Tcl_GetString(o) : "<null>"; }

    PropertyManager<Thing> store{Things()};
    Thing* a = nullptr;
    Thing* b = nullptr;
};

TEST_F(PropertyTest, RefusedDeclarationsAndDeletions) {
    store.createProp("speed", 5);
    // One call for each value type: a taken name is refused whether or not the new type matches
    // the declared one.
    for (auto declare : std::vector<std::function<void()>>{
             [&] { store.createProp("speed", 7); },
             [&] { store.createProp("speed", true); },
             [&] { store.createProp("speed", 1.5); },
             [&] { store.createProp("speed", static_cast<Tcl_Obj*>(nullptr)); },
         }) {
        // The refusal is thrown as a plain C string, so it is caught by hand to compare its text.
        // FAIL is reached only when nothing was thrown.
        try {
            declare();
            FAIL();
        } catch (const char* text) {
            EXPECT_STREQ(text, "property already exists");
        }
    }
    // the empty name could never be deleted: refused for every type
    Tcl_Obj* text = Held("x");
    for (auto declare : std::vector<std::function<void()>>{
             [&] { store.createProp("", 7); },
             [&] { store.createProp("", true); },
             [&] { store.createProp("", 1.5); },
             [&] { store.createProp("", text); },
         }) {
        EXPECT_THROW(declare(), std::invalid_argument);
    }
    // A refused declaration must not keep a reference: only the test's own is left.
    EXPECT_EQ(text->refCount, 1);
    Tcl_DecrRefCount(text);
    // the first declaration is untouched
    EXPECT_EQ(store.getPropType("speed"), PropInteger);
    EXPECT_EQ(store.getDefaultInt("speed"), 5);
    EXPECT_EQ(store.getPropInt(a, "speed"), 5);
    EXPECT_EQ(store.getPropNames(), std::vector<std::string>{"speed"});

    for (const char* name : {"nosuch", ""}) {
        try {
            store.deleteProp(name);
            FAIL() << name;
        } catch (const char* text) {
            EXPECT_STREQ(text, "property does not exists");
        }
    }
    // values of another type or of an undeclared name are refused
    EXPECT_FALSE(store.setProp(a, "speed", 2.5));
    EXPECT_FALSE(store.setProp(a, "speed", true));
    EXPECT_FALSE(store.setProp(a, "nosuch", 1));
    EXPECT_FALSE(store.setProp(nullptr, "speed", 1));
    EXPECT_EQ(store.getPropInt(a, "speed"), 5);
    // Reading with the wrong type gives that type's zero; the stored 5 is not converted.
    EXPECT_EQ(store.getPropDbl(a, "speed"), 0.0);
    EXPECT_EQ(store.getPropType("nosuch"), PropUnknown);
}

TEST_F(PropertyTest, DefaultsForOldAndNewObjects) {
    store.createProp("speed", 5LL);
    // Declaring writes the default into objects that already exist, so a owns a value without any
    // setProp. The object c, created afterwards, owns none and falls back to the default when
    // read.
    EXPECT_TRUE(store.hasOwnValue(a, "speed"));
    EXPECT_EQ(store.getPropInt(a, "speed"), 5);
    EXPECT_EQ(store.getPropInt(b, "speed"), 5);
    Thing* c = new (Things()) Thing;
    EXPECT_FALSE(store.hasOwnValue(c, "speed"));
    EXPECT_EQ(store.getPropInt(c, "speed"), 5);
    EXPECT_TRUE(store.setProp(c, "speed", 9LL));
    EXPECT_EQ(store.getPropInt(c, "speed"), 9);
    EXPECT_EQ(store.getPropInt(a, "speed"), 5);

    struct Case {
        const char* name;
        PropType type;
    } cases[] = {{"ratio", PropDouble}, {"on", PropBoolean}, {"label", PropString}};
    store.createProp("ratio", 0.25);
    store.createProp("on", true);
    Tcl_Obj* label = Held("none");
    store.createProp("label", label);
    for (const Case& k : cases) EXPECT_EQ(store.getPropType(k.name), k.type) << k.name;
    EXPECT_EQ(store.getPropDbl(c, "ratio"), 0.25);
    EXPECT_TRUE(store.getPropBln(c, "on"));
    EXPECT_EQ(store.getPropStr(c, "label"), label);  // the stored value itself
    EXPECT_TRUE(store.setProp(c, "on", false));
    EXPECT_FALSE(store.getPropBln(c, "on"));
    EXPECT_TRUE(store.getPropBln(a, "on"));
    Tcl_DecrRefCount(label);
}

TEST_F(PropertyTest, NamesInDeclarationOrder) {
    // Deliberately unsorted, so a store that listed names alphabetically would fail.
    const std::vector<std::string> names = {"zeta", "alpha", "mid", "beta", "omega", "a1", "a0"};
    for (const auto& n : names) store.createProp(n, 1);
    EXPECT_EQ(store.getPropNames(), names);
    store.deleteProp("mid");
    store.createProp("mid", 2);
    // Deleting gives up the old position: mid returns at the end, and the count is 7 - 1 + 1 = 7.
    EXPECT_EQ(store.getPropNames(),
              (std::vector<std::string>{"zeta", "alpha", "beta", "omega", "a1", "a0", "mid"}));
    EXPECT_EQ(store.getPropCount(), 7);
}

TEST_F(PropertyTest, RedeclaringWithAnotherType) {
    store.createProp("speed", 5);
    store.setProp(a, "speed", 8);
    store.deleteProp("speed");
    EXPECT_EQ(store.getPropType("speed"), PropUnknown);
    EXPECT_EQ(store.getPropInt(a, "speed"), 0);
    store.createProp("speed", 1.5);
    EXPECT_EQ(store.getPropType("speed"), PropDouble);
    // The new declaration gave a the new default, as it does for any object already registered.
    EXPECT_EQ(store.getPropDbl(a, "speed"), 1.5);
    EXPECT_EQ(store.getPropInt(a, "speed"), 0);
    store.deleteProp("speed");
    store.createProp("speed", 3);
    EXPECT_EQ(store.getPropInt(a, "speed"), 3);  // not the 8 of before
}

TEST_F(PropertyTest, StringValuesAreReferenceCounted) {
    Tcl_Obj* def = Held("default");
    Tcl_Obj* first = Held("first");
    Tcl_Obj* second = Held("second");
    store.createProp("label", def);
    EXPECT_EQ(def->refCount, 4);  // ours, the default, a and b
    store.setProp(a, "label", first);
    EXPECT_EQ(first->refCount, 2);
    // The reference held for a moved to the new value, so the default drops from 4 to 3.
    EXPECT_EQ(def->refCount, 3);
    store.setProp(a, "label", second);
    EXPECT_EQ(first->refCount, 1);  // the first value is released
    EXPECT_EQ(Text(store.getPropStr(a, "label")), "second");
    store.setProp(a, "label", second);  // the same value again
    // Storing the same value again must neither leak nor lose a reference: one is the test's, one
    // is held for a.
    EXPECT_EQ(second->refCount, 2);
    EXPECT_EQ(Text(store.getPropStr(a, "label")), "second");
    // Null is a value of its own for strings: b then reads null, not the default.
    store.setProp(b, "label", static_cast<Tcl_Obj*>(nullptr));
    EXPECT_EQ(store.getPropStr(b, "label"), nullptr);

    // Drops only a's own values; the declaration stays, so the next read finds the default.
    store.clear(a);
    EXPECT_EQ(second->refCount, 1);
    EXPECT_EQ(Text(store.getPropStr(a, "label")), "default");
    store.deleteProp("label");
    EXPECT_EQ(def->refCount, 1);
    for (Tcl_Obj* o : {def, first, second}) Tcl_DecrRefCount(o);
}

// A deleted object's values go with it: a new object in the same block reads
// the defaults.
TEST_F(PropertyTest, RecycledObjectsInheritNothing) {
    Tcl_Obj* value = Held("mine");
    store.createProp("label", static_cast<Tcl_Obj*>(nullptr));
    store.createProp("speed", 1);
    store.setProp(a, "label", value);
    store.setProp(a, "speed", 42);
    void* where = a;
    delete a;
    // No store call was made: deleting the object was enough to release its value.
    EXPECT_EQ(value->refCount, 1);
    Thing* reborn = new (Things()) Thing;
    // The case proves something only if the block really is reused, so a different address ends it
    // here.
    ASSERT_EQ(static_cast<void*>(reborn), where);
    EXPECT_FALSE(store.hasOwnValue(reborn, "speed"));
    EXPECT_EQ(store.getPropInt(reborn, "speed"), 1);
    EXPECT_EQ(store.getPropStr(reborn, "label"), nullptr);
    a = nullptr;
    Tcl_DecrRefCount(value);
}

TEST_F(PropertyTest, ClearAll) {
    Tcl_Obj* def = Held("d");
    store.createProp("label", def);
    store.createProp("speed", 2);
    store.clearAll();
    EXPECT_EQ(def->refCount, 1);
    EXPECT_TRUE(store.getPropNames().empty());
    for (const char* n : {"label", "speed", "other"}) EXPECT_EQ(store.getPropType(n), PropUnknown);
    EXPECT_EQ(store.getPropInt(a, "speed"), 0);
    // clearAll removed the declaration as well as the values, otherwise this name would be refused
    // as already existing.
    store.createProp("speed", 3);
    EXPECT_EQ(store.getPropInt(a, "speed"), 3);
    Tcl_DecrRefCount(def);
}

// The rows follow the index order of PropertyStoreAt, since row i is compared with store i. A
// store added or moved there needs the same change here and in the expected count.
TEST(PropertyStores, SixteenStoresBoundToTheirRegistries) {
    struct Case {
        PropertyStore* store;
        CAdmin* registry;
    } cases[] = {
        {&JobProperties(), JobAdmin},       {&BranchProperties(), BranchAdmin},
        {&ShiftProperties(), ShiftAdmin},   {&PlanProperties(), PlanAdmin},
        {&SourceProperties(), SourceAdmin}, {&MachineProperties(), MachineAdmin},
        {&QueueProperties(), QueueAdmin},   {&SetupProperties(), SetupAdmin},
        {&TechProperties(), TechAdmin},     {&PassProperties(), TechPassAdmin},
        {&StepProperties(), TechStepAdmin}, {&ClockProperties(), ClockAdmin},
        {&CostProperties(), CostAdmin},     {&NetProperties(), NetAdmin},
        {&MethodProperties(), MethodAdmin}, {&DistribProperties(), DistribAdmin},
    };
    ASSERT_EQ(PropertyStoreCount(), 16);
    std::set<PropertyStore*> distinct;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(&PropertyStoreAt(i), cases[i].store) << i;
        EXPECT_EQ(cases[i].store->GetRegistry(), cases[i].registry) << i;
        distinct.insert(cases[i].store);
    }
    EXPECT_EQ(distinct.size(), 16u);
    // Valid indexes are 0 to 15, so 16 is the first one refused.
    EXPECT_THROW(PropertyStoreAt(16), IndexOutOfRangeException);

    // machines and queues keep their declarations apart; the reset empties all
    MachineProperties().createProp("m", 1);
    QueueProperties().createProp("q", 2.0);
    EXPECT_EQ(MachineProperties().getPropType("q"), PropUnknown);
    EXPECT_EQ(QueueProperties().getPropType("m"), PropUnknown);
    // These stores are shared by the whole process, so the reset also keeps m and q from reaching
    // later tests.
    ClearAllProperties();
    for (const Case& c : cases) EXPECT_EQ(c.store->getPropCount(), 0);
}

}  // namespace
