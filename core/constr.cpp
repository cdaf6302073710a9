/*
 * Runs the check and after handlers of model objects and maintains the context entries those
 * handlers read. Each Check form gives ListWalk::Run a lambda that pushes the fitting entry; Run
 * then raises the counters, calls CheckExecute and unwinds through a guard that pops the entry and
 * calls EndWalk. The list's running_ count decides whether Drop and Dispose free at once or leave
 * the freeing to EndWalk, while runDepth_ is shared by all lists.
 */
#include "constr.h"

#include <stdexcept>

#include "event.h"
#include "job.h"
#include "source.h"
#include "station.h"
#include "stdown.h"
#include "stjob.h"
#include "tavexceptions.h"

namespace tav {

// ---- CConstraint ----

CConstraint::~CConstraint() {
    ForgetErrorConstraint(this);
    if (condition_) Tcl_DecrRefCount(condition_);
}

void CConstraint::PutCondition(Tcl_Obj* condition) {
    // The new value is retained before the old one is released: if both are the same object with a
    // count of one, the reverse order would free it before it is stored.
    if (condition) Tcl_IncrRefCount(condition);
    if (condition_) Tcl_DecrRefCount(condition_);
    condition_ = condition;
}

void CConstraint::LogError(const char* text) {
    // The flag is separate from the text, so an empty text still counts as an error.
    hasError_ = text != nullptr;
    error_ = text ? text : "";
}

void CConstraint::LogError(Tcl_Obj* text) {
    if (!text) throw std::invalid_argument("argument is null");
    LogError(Tcl_GetString(text));
}

// ---- CConstraintList ----

namespace {
// Stations free their lists through this hook.
[[maybe_unused]] const bool kStationHook =
    (CStation::DeleteHandlerList = &CConstraintList::Dispose, true);
}  // namespace

CConstraintList::CConstraintList(CObject* parent) : parent_(parent) {}

CConstraintList::CConstraintList(CObject* parent, ConstraintType type, const char* eventName)
    : parent_(parent), type_(type), eventName_(eventName ? eventName : "") {}

CConstraintList::~CConstraintList() {
    while (CConstraint* handler = ListFirst()) delete handler;
    // These have already left the list, so the loop above does not reach them.
    for (CConstraint* handler : dropped_) delete handler;
}

void CConstraintList::Clear(CConstraintList* list) {
    if (!list) throw NullpointerException("Clear", __LINE__);
    while (CConstraint* handler = list->ListFirst()) list->Drop(handler);
}

void CConstraintList::Dispose(CConstraintList* list) {
    if (!list) return;
    if (list->running_ > 0) {
        Clear(list);
        // The emptied list must outlive the walk, because the guard still calls EndWalk on it;
        // this flag makes EndWalk delete it.
        list->disposed_ = true;
    } else {
        delete list;
    }
}

CConstraint* CConstraintList::AddConstraint(CConstraintList* list, const char* id) {
    if (!list || !id) return nullptr;
    // A known id returns the existing handler with its condition and error untouched.
    if (CConstraint* found = list->FindElement(id)) return found;
    CConstraint* handler = new CConstraint;
    // The list does not own a handler it refused, so it is freed here.
    if (!list->AddElement(id, handler)) {
        delete handler;
        return nullptr;
    }
    return handler;
}

CConstraint* CConstraintList::FindConstraint(CConstraintList* list, const char* id) {
    return list ? list->FindElement(id) : nullptr;
}

CConstraint* CConstraintList::FirstConstraint(CConstraintList* list) {
    return list ? list->ListFirst() : nullptr;
}

CConstraint* CConstraintList::ConstraintAtIndex(CConstraintList* list, int i) {
    if (!list) return nullptr;
    // The qualified name is needed because the static Length of this class hides the inherited
    // one.
    const int length = list->CHashList::Length();
    // With three handlers, 1 to 3 pass while 0 and 4 throw; on an empty list every index throws.
    if (i < 1 || i > length) throw IndexOutOfRangeException(1, length);
    return list->ElementAtIndex(i);
}

int CConstraintList::GetErrorCount(CConstraintList* list) {
    int count = 0;
    for (CConstraint* h = FirstConstraint(list); h; h = h->NextRight())
        if (h->GetError()) ++count;
    return count;
}

void CConstraintList::DeleteConstraint(CConstraintList* list, CConstraint* handler) {
    if (!list) throw NullpointerException("DeleteConstraint", __LINE__);
    // A handler that belongs to another list is ignored, as is a null one.
    if (handler && handler->GetHashList() == list) list->Drop(handler);
}

void CConstraintList::Drop(CConstraint* handler) {
    RemoveElement(handler);
    if (running_ > 0)
        dropped_.push_back(handler);
    else
        delete handler;
}

void CConstraintList::EndWalk() {
    --runDepth_;
    // A list can be run again from within its own walk: the inner end takes running_ from 2 to 1
    // and returns, and the outer end reaches 0 and frees.
    if (--running_ > 0) return;
    std::vector<CConstraint*> dropped;
    // Emptying dropped_ first keeps the loop on a vector that no other code can reach, and keeps
    // the destructor from freeing the same handlers again.
    dropped.swap(dropped_);
    for (CConstraint* handler : dropped) delete handler;
    // Must stay the last statement, since no member may be touched afterwards.
    if (disposed_) delete this;
}

// Pushes an entry on the parent's stack, runs the list and pops the entry on
// every path; the list stays allocated until the walk ends.
struct ListWalk {
    template <typename PushFn>
    static int Run(CConstraintList* list, PushFn push) {
        if (!list || CConstraintList::Length(list) == 0) return 0;
        // the remembered walks stand: the handlers' commands forget them
        // themselves, as do objects whose end they decide
        CObject* parent = list->GetParent();
        CContextStack* stack = GetContextStack(parent);
        // Without a stack the handlers are not run and the result counts as passed.
        if (!stack) return 0;
        push(stack);
        // Built after the push because it remembers the new top entry. The counters are raised
        // right after it, so EndWalk finds them raised on every path.
        struct Guard {
            CConstraintList* list;
            ObjRef parent;
            CContextStack* stack;
            CContextStackEntry* entry;
            // The entry is popped before EndWalk, which may delete the list. The guard holds its
            // own reference to the parent, so the test for a living parent does not go through the
            // list.
            ~Guard() {
                // a parent destroyed meanwhile took its stack along
                if (parent.IsAlive() && stack->Top() == entry) stack->Pop();
                list->EndWalk();
            }
        } guard{list, ObjRef(parent), stack, stack->Top()};
        ++list->running_;
        ++CConstraintList::runDepth_;
        // The result is computed before the guard unwinds, so it survives the deletion of the
        // list.
        return list->CheckExecute();
    }
};

int CConstraintList::Check(CConstraintList* list, CStationJob* stationJob, CDate* date) {
    return ListWalk::Run(list, [&](CContextStack* s) { s->Push(stationJob, date); });
}

int CConstraintList::Check(CConstraintList* list, CStationJob* stationJob, CUsedSetup* usedSetup,
                           CDate* date) {
    return ListWalk::Run(list, [&](CContextStack* s) { s->Push(stationJob, usedSetup, date); });
}

int CConstraintList::Check(CConstraintList* list, CStation* station, CDate* date) {
    return ListWalk::Run(list, [&](CContextStack* s) { s->Push(station, date); });
}

int CConstraintList::Check(CConstraintList* list, CStationDown* down, CDate* date) {
    return ListWalk::Run(list, [&](CContextStack* s) { s->Push(down, date); });
}

int CConstraintList::Check(CConstraintList* list, CSample* sample, CDate* date) {
    return ListWalk::Run(list, [&](CContextStack* s) { s->Push(sample, date); });
}

// ---- CContextStack ----

CContextStack::~CContextStack() {
    while (Top()) Pop();
}

// Sets only the date and places the entry before the current first, which is null on an empty
// stack. The Push forms then fill in what their situation offers.
CContextStackEntry* CContextStack::PushEntry(CDate* date) {
    CContextStackEntry* entry = new (ContextStackEntryAdmin) CContextStackEntry;
    entry->date = date;
    entries_.ListInsertBefore(entry, entries_.ListFirst());
    return entry;
}

void CContextStack::Push(CDate* date) {
    PushEntry(date);
}

void CContextStack::Push(CStationJob* stationJob, CDate* date) {
    CContextStackEntry* entry = PushEntry(date);
    entry->stationJob = stationJob;
    // A null station job still gets its entry, so the later Pop stays paired. Station and job are
    // read once here and are not updated if the station job moves while the handlers run.
    if (stationJob) {
        entry->station = stationJob->GetStationObj();
        entry->job = stationJob->GetJob();
    }
}

void CContextStack::Push(CStation* station, CDate* date) {
    PushEntry(date)->station = station;
}

void CContextStack::Push(CStationDown* down, CDate* date) {
    CContextStackEntry* entry = PushEntry(date);
    entry->down = down;
    entry->station = down ? down->GetStation() : nullptr;
}

void CContextStack::Push(CSample* sample, CDate* date) {
    CContextStackEntry* entry = PushEntry(date);
    entry->sample = sample;
    entry->station = CSample::GetSource(sample);
}

void CContextStack::Push(CStationJob* stationJob, CUsedSetup* usedSetup, CDate* date) {
    // This form also fills in station and job, and leaves the new entry on top for the next line.
    Push(stationJob, date);
    Top()->usedSetup = usedSetup;
}

void CContextStack::Pop() {
    CContextStackEntry* entry = entries_.ListFirst();
    if (!entry) return;
    entries_.ListRemoveElement(entry);
    delete entry;
}

}  // namespace tav
