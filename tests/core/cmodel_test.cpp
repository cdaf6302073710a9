// Model snapshots: lists made on first use, reset one by one, never changed
// in place while someone else holds them.
#include <gtest/gtest.h>
#include <tcl.h>

#include "cmodel.h"

namespace {

using namespace tav;

TEST(Snapshot, ListsAndOrigin) {
    Tcl_FindExecutable(nullptr);
    CModel* m = new CModel;
    Tcl_Obj* objs = m->GetObjList();
    EXPECT_EQ(m->GetObjList(), objs);
    int n = -1;
    Tcl_ListObjLength(nullptr, objs, &n);
    EXPECT_EQ(n, 0);
    Tcl_ListObjAppendElement(nullptr, m->GetObjList(), Tcl_NewStringObj("machine create m1", -1));
    Tcl_ListObjAppendElement(nullptr, m->GetParList(), Tcl_NewStringObj("m1 name x", -1));
    m->ResetParList();
    Tcl_ListObjLength(nullptr, m->GetParList(), &n);
    EXPECT_EQ(n, 0);
    Tcl_ListObjLength(nullptr, m->GetObjList(), &n);
    EXPECT_EQ(n, 1);

    // a list handed out (held elsewhere) keeps its value when lines are added
    Tcl_Obj* handedOut = m->GetObjList();
    Tcl_IncrRefCount(handedOut);
    Tcl_ListObjAppendElement(nullptr, m->GetObjList(), Tcl_NewStringObj("more", -1));
    Tcl_ListObjLength(nullptr, handedOut, &n);
    EXPECT_EQ(n, 1);
    Tcl_ListObjLength(nullptr, m->GetObjList(), &n);
    EXPECT_EQ(n, 2);
    Tcl_DecrRefCount(handedOut);

    Tcl_Obj* origin = Tcl_NewStringObj("base", -1);
    m->SetOrigin(origin);
    m->SetOrigin(m->GetOrigin());  // the same value stays valid
    EXPECT_STREQ(Tcl_GetString(m->GetOrigin()), "base");
    m->CleanUp();
    EXPECT_EQ(m->GetOrigin(), nullptr);
    delete m;
}

}  // namespace
