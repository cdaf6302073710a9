// TclObjPtr: the reference counts of the values it holds through every way of
// taking, sharing and giving one up.
#include <gtest/gtest.h>
#include <tcl.h>

#include <utility>

#include "tclobjptr.h"

namespace {

using tav::TclObjPtr;

// A value with one reference of the test's own.
Tcl_Obj* Held(const char* text) {
    Tcl_FindExecutable(nullptr);
    Tcl_Obj* o = Tcl_NewStringObj(text, -1);
    Tcl_IncrRefCount(o);
    return o;
}

TEST(TclObjPtr, CopiesTakeAndMovesPassReferences) {
    Tcl_Obj* v = Held("v");
    {
        TclObjPtr a(v);
        EXPECT_EQ(v->refCount, 2);
        TclObjPtr b(a);
        EXPECT_EQ(v->refCount, 3);
        TclObjPtr c(std::move(b));
        EXPECT_EQ(v->refCount, 3);
        EXPECT_FALSE(b);
        b = c;
        EXPECT_EQ(v->refCount, 4);
        b = std::move(c);
        EXPECT_EQ(v->refCount, 3);
        EXPECT_EQ(b.get(), v);
    }
    EXPECT_EQ(v->refCount, 1);
    Tcl_DecrRefCount(v);
}

TEST(TclObjPtr, SelfAssignmentAndValuesReachableOnlyThroughTheHeldOne) {
    Tcl_Obj* v = Held("v");
    TclObjPtr a(v);
    const TclObjPtr& same = a;
    a = same;
    TclObjPtr& alias = a;
    a = std::move(alias);
    a = v;
    a.reset(v);
    EXPECT_EQ(v->refCount, 2);
    EXPECT_EQ(a.get(), v);
    Tcl_DecrRefCount(v);
    // a list element held only by the list, the list held only by the owner:
    // the element is taken before the list goes
    a.reset(Tcl_NewListObj(0, nullptr));
    Tcl_ListObjAppendElement(nullptr, a.get(), Tcl_NewStringObj("element", -1));
    Tcl_Obj* element = nullptr;
    Tcl_ListObjIndex(nullptr, a.get(), 0, &element);
    a.reset(element);
    EXPECT_EQ(a.get()->refCount, 1);
    EXPECT_STREQ(Tcl_GetString(a.get()), "element");
}

TEST(TclObjPtr, ReleaseAndAdoptHandOverWithoutCounting) {
    Tcl_Obj* v = Held("v");
    TclObjPtr a = TclObjPtr::Adopt(v);  // takes the test's reference
    EXPECT_EQ(v->refCount, 1);
    Tcl_Obj* back = a.release();
    EXPECT_FALSE(a);
    EXPECT_EQ(back, v);
    EXPECT_EQ(v->refCount, 1);
    TclObjPtr none = TclObjPtr::Adopt(nullptr);
    EXPECT_FALSE(none);
    none.reset();
    TclObjPtr b(nullptr);
    swap(b, a);
    EXPECT_FALSE(b);
    Tcl_DecrRefCount(back);
}

}  // namespace
