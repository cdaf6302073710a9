// Object records seen from C++: namespace scripts, object lines, sub-object
// namespaces that move with their index, and copies between objects.
#include <gtest/gtest.h>
#include <tcl.h>

#include <random>
#include <string>

#include "cobject.h"
#include "comment.h"
#include "csearch.h"
#include "object.h"
#include "engine_fixture.h"

namespace {

using namespace tav;

// Checks how the C++ record behind a Tcl command keeps the namespace that belongs to it. Scripts
// create comment objects, C++ calls then write, copy, move or exchange their namespaces, and
// further scripts read the outcome back, so each result is seen from both sides. The second
// fixture hangs four steps below one parent command, where a step's namespace is named after
// parent, word and index and has to follow whenever the index changes. The later tests put traces,
// compiled procedures, child namespaces and random sequences in the way of such moves.
class Features : public EngineTest {
  protected:
    // The lookup result is cast without a check, so the name has to be that of an object command.
    // The distrib test uses the same cast for its own lookup.
    CObject* Comment(const char* name) { return static_cast<CObject*>(Get_Object(interp, name)); }
    // Collects the lines that would rebuild the object. The list gets a reference of its own so
    // that the release below frees it, and its text is copied into the string before that.
    std::string Lines(CObject* o) {
        Tcl_Obj* list = Tcl_NewObj();
        Tcl_IncrRefCount(list);
        SaveObjProperties(o, interp, nullptr, list);
        std::string r = Tcl_GetString(list);
        Tcl_DecrRefCount(list);
        return r;
    }
};

TEST_F(Features, NamespaceScript) {
    Eval(
        "comment create c1; c1 :: {variable x 5; array set a {k v}; proc p {y {z 2}} {return $y}}");
    CObjectFeatures* f = GetFeatures(Comment("c1"));
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    // The count covers one array, one scalar and one procedure. The array counts once, although it
    // takes two lines of the script (`variable a` and `set a(k) v`).
    EXPECT_EQ(f->WriteNamespace(&ds), 3);
    EXPECT_EQ(std::string(Tcl_DStringValue(&ds)),
              "\nvariable a\nset a(k) v\nvariable x 5\nproc p {y {z 2}} {return $y}");
    Tcl_DStringFree(&ds);
}

TEST_F(Features, EmptyArrayAndThisAreNotWritten) {
    Eval("comment create c1; c1 :: {variable a; array set a {}}");
    // An array without elements contributes nothing, and with no other content and no name the
    // object needs no line at all.
    EXPECT_EQ(Lines(Comment("c1")), "");
    Eval("comment create c2; c2 name {Lathe 2}; c2 :: set x 5");
    // The whole text is compared, so any other variable held in the namespace would show up here
    // as an extra line beside x.
    EXPECT_EQ(Lines(Comment("c2")), "{c2 name {Lathe 2}} {c2 :: {\nvariable x 5}}");
}

TEST_F(Features, ImportedProceduresAndLinks) {
    Eval("namespace eval ::lib {namespace export q; proc q {a {b {}}} {list $a $b}}");
    // The link is made before ::g has a value. That is enough, because the value is only fetched
    // when the namespace is written.
    Eval("comment create c1; c1 :: {namespace import ::lib::q; upvar #0 ::g link}; set ::g 1");
    CObjectFeatures* f = GetFeatures(Comment("c1"));
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    f->WriteNamespace(&ds);
    // the imported procedure is written under its name here; a link to a
    // scalar is written with the value it reaches
    EXPECT_NE(std::string(Tcl_DStringValue(&ds)).find("\nproc q {a {b {}}} {list $a $b}"),
              std::string::npos);
    EXPECT_NE(std::string(Tcl_DStringValue(&ds)).find("\nvariable link 1"), std::string::npos);
    Tcl_DStringFree(&ds);
    EXPECT_EQ(Eval("lsort [c1 procs]"), "q");
}

TEST_F(Features, ObjectLinesUseResolvableNames) {
    // The object is looked up by its full name, but its lines drop the leading colons. They
    // therefore resolve when evaluated from the global namespace.
    Eval("namespace eval ::x::y {comment create m1}; x::y::m1 name n; x::y::m1 :: set v 1");
    EXPECT_EQ(Lines(Comment("::x::y::m1")), "{x::y::m1 name n} {x::y::m1 :: {\nvariable v 1}}");
    // evaluating the lines rebuilds what they describe
    Eval("x::y::m1 name {}; namespace delete ::x::y::m1");
    // Only the object's own namespace was deleted. Its command lives in ::x::y and survives, so
    // the lines can run without creating the object again, and the `::` line brings the namespace
    // back.
    Eval("x::y::m1 name n; x::y::m1 :: {\nvariable v 1}");
    EXPECT_EQ(Eval("list [x::y::m1 name] [x::y::m1 :: set v]"), "n 1");
}

TEST_F(Features, CopyObjectProperties) {
    Eval("comment create a; a name src; a :: {variable x 1; proc p {} {return hi}}");
    Eval("comment create b");
    CopyObjectProperties(interp, Comment("a"), Comment("b"));
    // The procedure is called on both objects, which shows that a keeps its own after the copy.
    EXPECT_EQ(Eval("list [b name] [b :: p] [b :: set x] [a :: p]"), "src hi 1 hi");
}

TEST_F(Features, ObjectDestroyedWithoutItsCommand) {
    Eval("comment create c1; c1 :: set x 1");
    // Ends the record from C++, behind Tcl's back. Tcl still has the command c1 afterwards, now
    // with no object to serve.
    delete static_cast<CComment*>(Comment("c1"));
    // the command stays, answers that the object is gone, and its deletion
    // destroys nothing more
    EXPECT_EQ(Error("c1 variables"), "bad object \"c1\": does not exist");
    EXPECT_EQ(Eval("list [namespace exists ::c1] [comment count]"), "0 0");
    // c2 is created before the stale command goes, so a deletion that destroyed one object too
    // many would show in the list of used names.
    Eval("comment create c2; rename c1 {}");
    EXPECT_EQ(Eval("comment used"), "c2");
}

// Sub-objects reached through a parent command, a word and an index.
class SubObjects : public Features {
  protected:
    // Builds t1 with four steps, reached as `t1 pass 1` to `t1 pass 4`. Array slots count from 0
    // and indices from 1, so steps[2] starts out as `t1 pass 3`. No step has a namespace until a
    // test creates one.
    void SetUp() override {
        Features::SetUp();
        Eval("comment create t1");
        Tcl_Command parent = GetFeatures(Comment("t1"))->GetCmdToken();
        Tcl_Obj* word = Tcl_NewStringObj("pass", -1);
        // The word is shared by all four entries, so this function holds a reference until the
        // last of them is made.
        Tcl_IncrRefCount(word);
        for (int i = 0; i < 4; i++) {
            steps[i] = new CComment;
            ASSERT_EQ(
                Object_CreateEntry(interp, steps[i], parent, word, std::to_string(i + 1).c_str()),
                TCL_OK);
        }
        Tcl_DecrRefCount(word);
        for (int i = 0; i < 4; i++) refs[i] = ObjRef(steps[i]);
    }
    // Steps are deleted by hand and before the base class shuts down. A slot is skipped when a
    // test has set it to null or when its reference reports that the object is already gone.
    void TearDown() override {
        // a trace may have reset the model, which destroys the steps
        for (int i = 0; i < 4; i++) {
            if (steps[i] && refs[i].IsAlive()) delete steps[i];
        }
        Features::TearDown();
    }
    // Reads v through the step's own record, not through a namespace path, so it shows what the
    // step itself can reach. The argument is the array slot, and \"-\" means that no such variable
    // was found.
    std::string Var(int i) {
        Tcl_Obj* v = GetFeatures(steps[i])->GetVariableObj("v");
        return v ? Tcl_GetString(v) : "-";
    }
    CComment* steps[4] = {};
    ObjRef refs[4];
};

TEST_F(SubObjects, NamespaceBelowTheParent) {
    CObjectFeatures* f = GetFeatures(steps[2]);
    // The three words are `t1`, `pass` and `3`. The command object checked at the end holds the
    // first of them only.
    EXPECT_EQ(f->GetNumArgs(), 3);
    ASSERT_NE(f->CreateNamespace(), nullptr);
    EXPECT_EQ(Eval("namespace exists ::t1::pass::3"), "1");
    EXPECT_EQ(Eval("info commands ::t1::pass::3::*"), "");
    EXPECT_EQ(Tcl_GetString(f->GetCmdObj()), std::string("t1"));
}

TEST_F(SubObjects, MovesWithItsIndex) {
    for (int i : {2, 3}) {
        GetFeatures(steps[i])->CreateNamespace();
        Eval("set ::t1::pass::" + std::to_string(i + 1) + "::v s" + std::to_string(i + 1));
    }
    // the step at 2 is removed; 3 and 4 move down
    delete steps[1];
    // Keeps TearDown from touching the deleted step.
    steps[1] = nullptr;
    // The lower step goes first: it takes the free index 2 and so vacates 3 for the next one. In
    // the other order the target would still exist, and a move onto an existing namespace copies
    // instead of renaming.
    GetFeatures(steps[2])->MoveSubNamespace("2");
    GetFeatures(steps[3])->MoveSubNamespace("3");
    EXPECT_EQ(Var(2), "s3");
    EXPECT_EQ(Var(3), "s4");
    EXPECT_EQ(Eval("lsort [namespace children ::t1::pass]"), "::t1::pass::2 ::t1::pass::3");
    EXPECT_EQ(Eval("set ::t1::pass::2::v"), "s3");
}

TEST_F(SubObjects, Exchange) {
    GetFeatures(steps[0])->CreateNamespace();
    GetFeatures(steps[1])->CreateNamespace();
    Eval("set ::t1::pass::1::v one; set ::t1::pass::2::v two");
    // Step 0 held index 1 with `one` and step 1 held index 2 with `two`. Afterwards step 0 has
    // index 2, and its `one` is found under ::t1::pass::2.
    GetFeatures(steps[0])->ExchangeNamespace(GetFeatures(steps[1]));
    EXPECT_EQ(Tcl_GetString(GetFeatures(steps[0])->GetIndexObj()), std::string("2"));
    EXPECT_EQ(Var(0), "one");
    EXPECT_EQ(Var(1), "two");
    EXPECT_EQ(Eval("set ::t1::pass::2::v"), "one");
    EXPECT_EQ(Eval("set ::t1::pass::1::v"), "two");
    // neither has a namespace: only the indices move
    GetFeatures(steps[2])->ExchangeNamespace(GetFeatures(steps[3]));
    EXPECT_EQ(Tcl_GetString(GetFeatures(steps[2])->GetIndexObj()), std::string("4"));
    // The namespace is made from the index the step has now, so steps[2], which started at 3, gets
    // ::t1::pass::4.
    GetFeatures(steps[2])->CreateNamespace();
    EXPECT_EQ(Eval("namespace exists ::t1::pass::4"), "1");
}

TEST_F(SubObjects, StayWhenTclRenamesTheParent) {
    GetFeatures(steps[0])->CreateNamespace();
    // This is Tcl's own `rename`, not a subcommand of the object. The step now answers to t2 and
    // looks for its variables there, while the value stays behind under ::t1.
    Eval("set ::t1::pass::1::v one; rename t1 t2; t2 ::");
    // the parent's namespace stays where it is, with the steps' below it
    EXPECT_EQ(Var(0), "-");
    EXPECT_EQ(Tcl_GetString(GetFeatures(steps[0])->GetCmdObj()), std::string("t2"));
    EXPECT_EQ(Eval("set ::t1::pass::1::v"), "one");
}

TEST_F(SubObjects, MovesRunNoTraceAndCutOldNames) {
    GetFeatures(steps[2])->CreateNamespace();
    Eval(
        "namespace eval ::t1::pass::3 {variable v s3; proc p {} {variable v; return $v}"
        "; namespace eval child {variable w 1}}");
    // Counts accesses to v. The unset operation is included because a move done by copying and
    // deleting would set it off.
    Eval(
        "set ::fired 0; trace add variable ::t1::pass::3::v {read write unset} {apply {args {incr "
        "::fired}}}");
    Eval(
        "proc callOld {} {::t1::pass::3::p}; proc evalOld {} {namespace eval ::t1::pass::3 {info "
        "exists v}}");
    // Running both procedures once makes Tcl compile them and resolve the old names, so that the
    // move has something cached to invalidate. The reads also fire the trace, which is why the
    // counter is cleared next.
    EXPECT_EQ(Eval("list [callOld] [evalOld]"), "s3 1");
    Eval("set ::fired 0");
    GetFeatures(steps[2])->MoveSubNamespace("2");
    EXPECT_EQ(Eval("set ::fired"), "0");
    // the procedure, the child and the names below moved along
    EXPECT_EQ(Eval("list [::t1::pass::2::p] [namespace children ::t1::pass::2] [set "
                   "::t1::pass::2::child::w]"),
              "s3 ::t1::pass::2::child 1");
    // code compiled before the move does not reach the old names
    EXPECT_EQ(Error("callOld"), "invalid command name \"::t1::pass::3::p\"");
    // `namespace eval` creates the old namespace afresh and finds it empty, hence 0. The new,
    // unrelated namespace is deleted in the next line.
    EXPECT_EQ(Eval("evalOld"), "0");
    Eval("namespace delete ::t1::pass::3");
}

TEST_F(SubObjects, ExchangeRebuildsNamesBelow) {
    for (int i : {0, 1}) GetFeatures(steps[i])->CreateNamespace();
    Eval(
        "namespace eval ::t1::pass::1::c {variable w one}; namespace eval ::t1::pass::2::c "
        "{variable w two}");
    // Child namespaces carry full names of their own, so swapping the two parents is not enough:
    // the names below have to change too. `namespace current` at the end reads that stored name.
    GetFeatures(steps[0])->ExchangeNamespace(GetFeatures(steps[1]));
    EXPECT_EQ(
        Eval("list $::t1::pass::1::c::w $::t1::pass::2::c::w [namespace children ::t1::pass::2]"),
        "two one ::t1::pass::2::c");
    EXPECT_EQ(Eval("namespace eval ::t1::pass::2::c {namespace current}"), "::t1::pass::2::c");
}

TEST_F(SubObjects, MoveOntoAnExistingNamespaceCopies) {
    GetFeatures(steps[0])->CreateNamespace();
    Eval("set ::t1::pass::1::v one; namespace eval ::t1::pass::7 {variable old 1}");
    GetFeatures(steps[0])->MoveSubNamespace("7");
    EXPECT_EQ(Var(0), "one");
    // Contents are merged: `old` was there before and `v` arrived with the step.
    EXPECT_EQ(Eval("lsort [info vars ::t1::pass::7::*]"), "::t1::pass::7::old ::t1::pass::7::v");
    // the old namespace is left where it is
    EXPECT_EQ(Eval("set ::t1::pass::1::v"), "one");
}

// Random exchanges and moves against a model: every step keeps its own
// variables and its namespace is always named after its current index.
TEST_F(SubObjects, RandomExchangesKeepEachStepsNamespace) {
    // The fixed seed gives the same sequence in every run, so a failing round can be reproduced.
    std::mt19937 rng(29);
    int position[4] = {0, 1, 2, 3};  // index - 1 of each step
    bool hasNs[4] = {};
    for (int round = 0; round < 400; round++) {
        SCOPED_TRACE(round);
        const int a = static_cast<int>(rng() % 4);
        const int b = static_cast<int>(rng() % 4);
        switch (rng() % 3) {
            case 0:
                if (!hasNs[a]) {
                    GetFeatures(steps[a])->CreateNamespace();
                    // The value is named after the step and not after its index. It therefore has
                    // to stay the same however often the step changes places.
                    Eval("set ::t1::pass::" + std::to_string(position[a] + 1) + "::v s" +
                         std::to_string(a));
                    hasNs[a] = true;
                }
                break;
            case 1:
                GetFeatures(steps[a])->ExchangeNamespace(GetFeatures(steps[b]));
                // An exchange of a step with itself is a legal draw and must change nothing.
                if (a != b) std::swap(position[a], position[b]);
                break;
            default: {
                // a step moves to a free index and back
                GetFeatures(steps[a])->MoveSubNamespace("9");
                GetFeatures(steps[a])->MoveSubNamespace(std::to_string(position[a] + 1).c_str());
                break;
            }
        }
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(Tcl_GetString(GetFeatures(steps[i])->GetIndexObj()),
                      std::to_string(position[i] + 1));
            EXPECT_EQ(Var(i),
                      hasNs[i] ? std::string("s").append(std::to_string(i)) : std::string("-"));
        }
    }
    EXPECT_EQ(Eval("namespace exists ::t1::pass::9"), "0");
}

// Traces that destroy the objects or their namespaces while a move copies.
TEST_F(SubObjects, TracesDuringAMoveThatCopies) {
    // the trace, and whether the copy's last variable arrives
    const struct {
        const char* trace;
        const char* copied;
    } cases[] = {
        {"namespace delete ::t1::pass::1", "1"},
        {"namespace delete ::t1::pass::2", "0"},
        {"init model", "0"},
        {"rename t1 {}", "0"},
    };
    for (const auto& [trace, copied] : cases) {
        SCOPED_TRACE(trace);
        // Each case needs a fresh engine, since the trace of the one before may have destroyed the
        // model. The fixture's own TearDown still runs after the last case.
        TearDown();
        SetUp();
        GetFeatures(steps[0])->CreateNamespace();
        Eval("namespace eval ::t1::pass::1 {variable a 1; variable b 2; proc p {} {}}");
        // The target exists already, which forces the move to copy. Writing the copied a into it
        // fires the trace in the middle of the work, before b has arrived.
        Eval(std::string("namespace eval ::t1::pass::2 {variable a 0}; "
                         "trace add variable ::t1::pass::2::a write {apply {args {") +
             trace + "}}}");
        GetFeatures(steps[0])->MoveSubNamespace("2");
        // the step, when it lives on, carries its new index
        if (refs[0].IsAlive() && GetFeatures(steps[0])) {
            EXPECT_EQ(Tcl_GetString(GetFeatures(steps[0])->GetIndexObj()), std::string("2"));
        }
        // Losing the source does not stop the copy, so b arrives. In the other three cases the
        // target or the whole parent is gone, and the move has to end without b.
        EXPECT_EQ(Eval("info exists ::t1::pass::2::b"), copied);
    }
}

// A parent whose subcommand `rename` moves its namespace takes the steps'
// namespaces along.
TEST_F(Features, SubObjectsFollowTheParentsRenameWord) {
    Eval("distrib create d1");
    Tcl_Command parent =
        GetFeatures(static_cast<CObject*>(Get_Object(interp, "d1")))->GetCmdToken();
    Tcl_Obj* word = Tcl_NewStringObj("pass", -1);
    Tcl_IncrRefCount(word);
    CComment* step = new CComment;
    ASSERT_EQ(Object_CreateEntry(interp, step, parent, word, "1"), TCL_OK);
    Tcl_DecrRefCount(word);
    GetFeatures(step)->CreateNamespace();
    // Here `rename` is a word of the distrib command itself, unlike Tcl's `rename`, and it takes
    // the whole tree along: ::d1 disappears and ::d2::pass::1 exists.
    Eval("set ::d1::pass::1::v one; d1 :: set x 1; d1 rename d2");
    Tcl_Obj* v = GetFeatures(step)->GetVariableObj("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(Tcl_GetString(v)), "one");
    EXPECT_EQ(Eval("list [namespace exists ::d1] [namespace exists ::d2::pass::1] [d2 variables]"),
              "0 1 x");
    // This fixture keeps no list of steps, so the test deletes its own.
    delete step;
}

}  // namespace
