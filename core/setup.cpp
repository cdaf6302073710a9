/*
 * Works out which changeovers a job needs at a station, when they may begin, how long they take,
 * and how many stations may hold or change to a state at once. CSetupList::CheckSetup asks
 * CSetup::CheckSetup about the station setups, one round per alternative, and leaves the chosen
 * round in the job's used setups. Mark turns that choice into references and changeover marks,
 * Enter turns it into a rest time, and EndSetups writes the new states to the station. Limits and
 * use counts belong to groups in one global table, so attributes of the same group share them. A
 * negative date or time means infinite. Handlers and scripts may run in between and delete jobs or
 * stations, hence the ObjRef checks.
 */
#include "setup.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "constr.h"
#include "krnlup.h"
#include "property.h"
#include "shift.h"
#include "stack.h"
#include "station.h"
#include "statmon.h"
#include "stjob.h"
#include "tavexceptions.h"

namespace tav {

namespace {

// constinit has the table set up before any constructor runs at startup, so a CSetup with static
// storage can already join a group.
constinit NoDestroy<CHashTable> setupLimits{HashStringKeys};

// Infinite (-1, any negative) is later than every finite date.
bool Later(long long a, long long b) {
    // An infinite a is later only than a finite b: Later(-1, 5) is true, Later(-1, -1) and
    // Later(7, -1) are false. Equal dates are not later.
    if (a < 0) return b >= 0;
    return b >= 0 && a > b;
}

// Takes the result of a lookup as it is: a missing entry and an entry without a value both give
// null.
CSetupEntry* GroupOf(CHashEntry* e) {
    return e ? static_cast<CSetupEntry*>(e->GetPointerValue()) : nullptr;
}

// A key of the tables: a null state reads "".
const char* Key(const char* state) {
    return state ? state : "";
}

// Walks a list whose handlers may delete elements: the next element is
// taken again only while it is alive and still in the list.
template <typename T, typename Fn>
void SafeWalk(CList<T>* list, Fn fn) {
    for (T* e = list->ListFirst(); e;) {
        ObjRef next(e->NextRight());
        fn(e);
        T* n = next.GetAs<T>();
        // The membership test comes after the null test because a deleted element has no list to
        // ask. If the next element is gone or has moved, the walk ends there.
        e = n && n->GetList() == list ? n : nullptr;
    }
}

}  // namespace

CHashTable& SetupLimits() {
    return setupLimits.value;
}

// ---- tables ----

CSetupTable::~CSetupTable() {
    Clear();
}

CSetupEntry* CSetupTable::Find(const char* key) const {
    // the lookup does not change the table
    CHashEntry* e = const_cast<CHashTable&>(hash_).Find(Key(key));
    return e ? static_cast<CSetupEntry*>(e->GetPointerValue()) : nullptr;
}

// Returns the entry already under the key, or makes one. A new entry stands in the hash, which
// finds it, and in order_, which is walked and owns the order. It keeps its hash entry in key_, so
// Delete needs no second lookup.
CSetupEntry* CSetupTable::Create(const char* key, bool* isNew) {
    int fresh = 0;
    CHashEntry* e = hash_.Create(Key(key), &fresh);
    if (isNew) *isNew = fresh != 0;
    if (!fresh) return static_cast<CSetupEntry*>(e->GetPointerValue());
    auto* entry = new CSetupEntry;
    entry->key_ = e;
    e->SetValue(entry);
    order_.ListAppend(entry);
    return entry;
}

// level is passed in and out: it says where the search begins and comes back as the level that
// matched, so a caller can go on with level + 1.
CSetupEntry* CSetupTable::FindMatch(const char* key, int* level) {
    CHashEntry* e = hash_.FindMatch(Key(key), level);
    return e ? static_cast<CSetupEntry*>(e->GetPointerValue()) : nullptr;
}

// Accepts null and entries of other tables and does nothing for them, so callers can pass the
// result of Find directly. The hash entry goes first, while key_ can still be read from the entry.
void CSetupTable::Delete(CSetupEntry* entry) {
    if (!entry || entry->GetList() != &order_) return;
    order_.ListRemoveElement(entry);
    hash_.DeleteEntry(entry->key_);
    entry->key_ = nullptr;
    delete entry;
}

void CSetupTable::Clear() {
    while (CSetupEntry* e = order_.ListLast()) Delete(e);
    hash_.Clear();
}

// ---- the setup attribute ----

CSetup::CSetup() {
    // Joining a group in the constructor gives GetGroup and PutLimit an entry to work on from the
    // start.
    need_.PutBusyType(SjSetup);
    PutGroupName("");
}

// The literal 0 picks the int overload of ClearLimit, not the one for a state. It gives back this
// attribute's reference to the group, and the last attribute to leave deletes the group.
CSetup::~CSetup() {
    ClearTime();
    ClearLimit(0);
}

PropertyManager<CSetup>& CSetup::getPropManager() {
    return SetupProperties();
}

// Only an unnamed attribute is deleted with its last reference; a named one lives on with a count
// of zero.
void CSetup::Release(CSetup* setup) {
    if (!setup) return;
    setup->DecRef();
    if (setup->unnamed_ && setup->RefCount() == 0) delete setup;
}

// Sorts the source into one of the kinds. The list "context variable color" gives SskContext with
// the name color, and "property variable color" gives SskProperty. Other non-empty values are
// scripts.
void CSetup::PutVariable(Tcl_Obj* source) {
    variable_ = source;
    variableName_.clear();
    kind_ = SskNone;
    const int n = source ? ListLength(source) : 0;
    if (n == 3) {
        const char* w0 = Tcl_GetString(ElementX(source, 0));
        const char* w1 = Tcl_GetString(ElementX(source, 1));
        if (std::string(w1) == "variable" &&
            (std::string(w0) == "context" || std::string(w0) == "property")) {
            kind_ = std::string(w0) == "context" ? SskContext : SskProperty;
            variableName_ = Tcl_GetString(ElementX(source, 2));
        }
    }
    if (kind_ == SskNone && source) {
        // a script, unless it is an empty list (a value that is no list is
        // a script too)
        int length = 0;
        if (Tcl_ListObjLength(nullptr, source, &length) != TCL_OK || length > 0) kind_ = SskScript;
    }
    // The wanted states may differ under the new source, so the jobs at stations with this
    // attribute are evaluated again.
    StationRecalcSetups(this);
}

// ---- times ----

CSetupEntry* CSetup::GetTimeEntry(const char* from, const char* to, bool create, bool match) {
    // The times form a table of rows by old state, whose cells are keyed by new state. Creating
    // takes the exact keys and takes precedence over match.
    if (create) return times_.Create(from)->First()->Create(to);
    if (!match) {
        CSetupEntry* row = times_.Find(from);
        return row ? row->First()->Find(to) : nullptr;
    }
    // the most specific row that has a cell for to; each try moves on to
    // the next more general level, so the walk ends
    int level = 0;
    // A matching row without a cell for the new state does not end the search: the next more
    // general row is tried. So a specific row may hold just its exceptions and leave the rest to a
    // general one.
    while (CSetupEntry* row = times_.FindMatch(from, &level)) {
        int cellLevel = 0;
        if (CSetupEntry* cell = row->First()->FindMatch(to, &cellLevel)) return cell;
        // Stops before ++level would overflow, which is undefined for a signed int.
        if (level == INT_MAX) break;
        ++level;
    }
    return nullptr;
}

// Without create, null means that no time is given for this change; Enter counts that as 0.
CPeriod* CSetup::GetSetupTime(const char* from, const char* to, bool match, bool create) {
    CSetupEntry* cell = GetTimeEntry(from, to, create, match);
    return cell ? cell->Time() : nullptr;
}

void CSetup::ClearTime(const char* from, const char* to) {
    CSetupEntry* row = times_.Find(from);
    if (!row) return;
    // Find may return null here, which Delete ignores.
    row->First()->Delete(row->First()->Find(to));
    // The row goes with its last cell, so no empty rows build up.
    if (row->First()->Length() == 0) times_.Delete(row);
}

void CSetup::ClearTime() {
    times_.Clear();
}

// ---- group, limits, use counts ----

CSetupEntry* CSetup::GetGroup() {
    // group_ only caches the lookup. Once the entry is deleted or group_ is reset, the group is
    // found again by its name.
    if (CSetupEntry* g = group_.GetAs<CSetupEntry>()) return g;
    if (!inGroup_) return nullptr;
    CSetupEntry* g = GroupOf(SetupLimits().Find(groupName_.c_str()));
    group_ = ObjRef(g);
    return g;
}

// Moves the attribute to another group in one of three ways: if others stay in the old group, its
// limits are copied; if this was the last member and the new group has no entry yet, the old entry
// moves over whole; if both exist, the limits are merged and the old entry is deleted.
void CSetup::PutGroupName(const char* name) {
    if (!name) throw InternalErrorException("argument must not be null");
    CHashTable& groups = SetupLimits();
    CHashEntry* target = groups.Create(name);
    if (inGroup_ && groupName_ == name) return;
    CSetupEntry* group = nullptr;
    const bool moved = inGroup_;
    if (inGroup_) {
        CHashEntry* oldEntry = groups.Find(groupName_.c_str());
        CSetupEntry* old = GroupOf(oldEntry);
        if (old) old->DecRef();
        // The count is read after this attribute's reference was given back: with two members it
        // is now 1 and the group stays, with one it is 0 and the group can move.
        if (old && old->RefCount() > 0) {
            // the others stay; the new group gets a copy of the limits
            group = GroupOf(target);
            if (!group) {
                group = new CSetupEntry;
                target->SetValue(group);
            }
            // Copied limits replace those the target group already has for the same state. Use
            // counts are not copied; the recount at the end builds them anew.
            for (CSetupEntry* l = old->First()->First(); l; l = l->NextRight())
                group->First()->Create(l->GetKey())->PutValue(l->GetValue());
        } else {
            if (oldEntry) groups.DeleteEntry(oldEntry);
            group = GroupOf(target);
            if (!group) {
                // the group moves with its limits and counts
                group = old ? old : new CSetupEntry;
                target->SetValue(group);
            } else if (old) {
                // In a merge the target's own limits win, and only states it has no limit for are
                // taken over.
                for (CSetupEntry* l = old->First()->First(); l; l = l->NextRight())
                    if (!group->First()->Find(l->GetKey()))
                        group->First()->Create(l->GetKey())->PutValue(l->GetValue());
                delete old;
            }
        }
    } else {
        group = GroupOf(target);
        if (!group) {
            group = new CSetupEntry;
            target->SetValue(group);
        }
    }
    group->IncRef();
    groupName_ = name;
    inGroup_ = true;
    // The cached reference still points to the old group and would be used by GetGroup if it
    // stayed.
    group_ = ObjRef();
    // The uses now belong to another group, so the counts are built again. A first join has none
    // to move.
    if (moved) StationRecalcSetupsUsed(this);
}

// With force the limits are cleared and the attribute stays a member. Without force it gives back
// its reference, and the limits stay as long as other members hold the group.
void CSetup::ClearLimit(int force) {
    if (!inGroup_) return;
    CHashEntry* entry = SetupLimits().Find(groupName_.c_str());
    CSetupEntry* group = GroupOf(entry);
    if (!group) return;
    if (!force) group->DecRef();
    if (group->RefCount() > 0 && !force) return;
    group->First()->Clear();
    if (group->RefCount() > 0) return;
    SetupLimits().DeleteEntry(entry);
    delete group;
    group_ = ObjRef();
    inGroup_ = false;
}

// Takes the most specific limit that matches the state. -1 means no limit, while 0 means that no
// change to the state is allowed.
int CSetup::GetLimit(const char* state) {
    CSetupEntry* g = GetGroup();
    if (!g) return -1;
    int level = 0;
    CSetupEntry* cell = g->First()->FindMatch(state, &level);
    return cell ? cell->GetValue() : -1;
}

void CSetup::PutLimit(const char* state, int limit) {
    CSetupEntry* g = GetGroup();
    if (!g) throw InternalErrorException("no entry found");
    g->First()->Create(state)->PutValue(limit);
}

void CSetup::ClearLimit(const char* state) {
    if (CSetupEntry* g = GetGroup()) g->First()->Delete(g->First()->Find(state));
}

// A given cell saves the lookup. Without one, the count cell is created just by asking; ClearUsed
// removes the cells that stand at 0.
int CSetup::GetUsed(const char* state, CSetupEntry* cell) {
    if (!cell) {
        CSetupEntry* g = GetGroup();
        if (!g) return 0;
        cell = g->Second()->Create(state);
    }
    return cell->GetValue();
}

// Returns the counted cell so that the holder can later give back exactly this use, even if its
// state or group has changed by then.
CSetupEntry* CSetup::IncUsed(const char* state, CSetupEntry* cell) {
    if (!cell) {
        CSetupEntry* g = GetGroup();
        if (!g) return nullptr;
        cell = g->Second()->Create(state);
    }
    // The count stops at INT32_MAX instead of overflowing.
    if (cell->GetValue() < INT32_MAX) cell->PutValue(cell->GetValue() + 1);
    return cell;
}

void CSetup::DecUsed(const char* state, CSetupEntry* cell) {
    if (!cell) {
        CSetupEntry* g = GetGroup();
        if (!g) return;
        cell = g->Second()->Create(state);
    }
    // Stays at 0 if a recount has already cleared the use that is given back here.
    if (cell->GetValue() > 0) cell->PutValue(cell->GetValue() - 1);
}

void CSetup::ClearUsed() {
    CSetupEntry* g = GetGroup();
    if (!g) return;
    for (CSetupEntry* c = g->Second()->First(); c;) {
        // Taken before Delete, which frees c.
        CSetupEntry* next = c->NextRight();
        if (c->GetValue() == 0) g->Second()->Delete(c);
        c = next;
    }
}

void CSetup::ResetUsed() {
    CHashTable& groups = SetupLimits();
    for (CHashEntry* e = groups.NextHashEntry(nullptr); e; e = groups.NextHashEntry(e))
        if (CSetupEntry* g = GroupOf(e))
            for (CSetupEntry* c = g->Second()->First(); c; c = c->NextRight()) c->PutValue(0);
    // Used setups that kept their cells would later take a use off counts that no longer contain
    // it. After this they hold none, and UpdateUsed takes uses only for those that hold a mark.
    for (CObject* o = CAdmin::First(UsedSetupAdmin); o; o = o->Next())
        static_cast<CUsedSetup*>(o)->ForgetCell();
}

// ---- work time ----

long long CSetup::getTimeOffset(CStation* station, long long from, long long duration) {
    // Returns the down time that falls within duration units of work begun at from. Example: on
    // since 0, off at 120, on at 150, with from 100 and duration 50. Up to 120 there are 20 units
    // of work, then 30 of down time, so the result is 30 and the work ends at 100 + 50 + 30 = 180.
    if (!station || from < 0) return 0;
    CList<CSwitch>* history = station->GetOnOffList();
    CSwitch* at = nullptr;
    for (CSwitch* s = history->ListLast(); s && !at; s = s->NextLeft())
        if (s->GetDate() >= 0 && s->GetDate() <= from) at = s;
    // Without a switch at or before from, the state at that time is unknown and no down time is
    // added.
    if (!at) return 0;
    OnOffType type = at->GetOnOff();
    long long down = 0;
    long long up = 0;
    // an ongoing down counts up to its start: nothing follows the last switch
    for (CSwitch* s = at->NextRight(); s; s = s->NextRight()) {
        const long long span = s->GetDate() > from ? s->GetDate() - from : 0;
        if (type == OnOffTurnOff) {
            down = SaturatingAdd(down, span);
        } else {
            up = SaturatingAdd(up, span);
            // The work is done within this span, so later downs do not delay it.
            if (up >= duration) break;
        }
        type = s->GetOnOff();
        if (s->GetDate() > from) from = s->GetDate();
    }
    return down;
}

// The end of a period that begins at from; -1, no end, if either the start or the bound is
// negative. With inWork the station's down time is added, so only working time counts.
long long CSetup::BoundEnd(CStation* station, long long from, int bound, bool inWork) {
    if (from < 0 || bound < 0) return -1;
    long long end = SaturatingAdd<long long>(from, bound);
    if (inWork) end = SaturatingAdd(end, getTimeOffset(station, from, bound));
    return end;
}

// ---- evaluating one attribute ----

CUsedSetup* CSetup::CheckSetup(CStationJob* job, CStationJob* target, CStationSetup* ss,
                               int alternative) {
    // Evaluates one attribute for one alternative and records the result in the target's used
    // setup. The date says when the wanted state can be had: now if the station has it, a later
    // date if the change must wait, -1 if nothing known now brings it about.
    if (!target || !ss) return nullptr;
    // held until the evaluation ends: a script's result is the interpreter's
    TclObjPtr wanted = GetContextObj(target, ss);
    if (!wanted) return nullptr;
    // Later rounds get the same element back, reset but with its saved best values.
    CUsedSetup* u = target->GetSetups()->AppendSetupElement(ss, target);
    // The station is changing this state already, so neither the old nor the new one can be relied
    // on.
    if (ss->GetInSetup()) {
        u->PutDate(-1);
        return u;
    }
    CStation* station = ss->GetStation();
    const int n = ListLength(wanted.get());
    const int pos = ss->CompareSetupState(wanted.get(), alternative);
    u->PutAlternative(alternative);
    u->PutAlternatives(n);
    Tcl_Obj* state = nullptr;
    if (pos >= 0)
        state = ElementX(wanted.get(), pos);
    else if (n > 0)
        state = ElementX(wanted.get(), std::min(std::max(alternative, 0), n - 1));
    // the single state of an empty list is the empty one
    u->PutState(state ? state : Tcl_NewObj());
    if (pos >= 0) {
        u->PutAlternative(pos);
        long long date = Watch;
        // A state may be used only for a time: set at 100 with a maximum of 50, it is no longer
        // served from 150 on.
        if (maxStateTime_ >= 0) {
            const long long end = BoundEnd(station, ss->GetSetupDate(), maxStateTime_, maxInWork_);
            if (end >= 0 && end <= Watch) date = -1;
        }
        u->PutDate(date);
        return u;
    }
    u->PutRequired(true);
    const char* wantedState = u->GetStateChar();
    const int limit = GetLimit(wantedState);
    // The job's own earlier use must not count against the limit it is tested with.
    u->GiveBackUse();
    // With a limit of 2 and 2 uses, the change is infinite and takes no use. The use is taken only
    // after the test has passed.
    if (limit >= 0 && GetUsed(wantedState) >= limit) {
        u->PutDate(-1);
        return u;
    }
    u->TakeUse();
    // jobs that rely on the current state are there
    if (ss->RefCount() != 0) {
        u->PutDate(-1);
        return u;
    }
    // The change may begin at the earliest of the bounds that are set: with a minimum state time
    // ending at 200 and a lead time ending at 150, d becomes 150. An infinite bound does not
    // replace a finite one, and with no bound set d stays -1.
    long long d = -1;
    if (minStateTime_ >= 0) d = BoundEnd(station, ss->GetSetupDate(), minStateTime_, minInWork_);
    if (maxLeadTime_ >= 0) {
        CStation* at = CStationJob::GetStation(job);
        const long long from = job ? job->GetEnterDate() : Watch;
        const long long e = BoundEnd(at, from, maxLeadTime_, leadInWork_ && at);
        if (d < 0 || Later(d, e)) d = e;
    }
    // The idle time runs from the end of the last busy period, or from Start if the station was
    // never busy. A station that is busy now adds no bound.
    if (maxIdleTime_ >= 0 && station) {
        const CMonitor& m = station->GetMonitor()->Dates();
        long long g = -1;
        bool has = true;
        if (m.GetLastBusyDate() >= 0)
            g = BoundEnd(station, m.GetLastBusyDate(), maxIdleTime_, idleInWork_);
        else if (m.GetFirstBusyDate() < 0)
            g = BoundEnd(station, Start, maxIdleTime_, idleInWork_);
        else
            has = false;  // busy now
        if (has && (d < 0 || Later(d, g))) d = g;
    }
    u->PutDate(d);
    return u;
}

// ---- recounts ----

namespace {

// Every station, machines first, each registry newest first.
std::vector<ObjRef> AllStations() {
    // References instead of pointers, because evaluating one station runs scripts that may delete
    // another.
    std::vector<ObjRef> stations;
    for (CAdmin* admin : {MachineAdmin, QueueAdmin})
        for (CObject* o = CAdmin::First(admin); o; o = o->Next()) stations.emplace_back(o);
    return stations;
}

}  // namespace

// Evaluates only the stations that have the attribute, then recounts the uses of all of them.
void StationRecalcSetups(CSetup* setup) {
    for (const ObjRef& ref : AllStations()) {
        auto* station = ref.GetAs<CStation>();
        CSetupList* list = station ? station->GetSetupList() : nullptr;
        if (!list) continue;
        bool uses = false;
        for (CStationSetup* ss = list->GetSetups()->ListFirst(); ss && !uses; ss = ss->NextRight())
            uses = ss->GetSetup() == setup;
        if (uses) list->UpdateReferences();
    }
    StationRecalcSetupsUsed(setup);
}

void StationRecalcSetupsUsed(CSetup*) {
    // This clears the counts of all groups, so the walk below must cover all stations; limiting it
    // to one attribute would lose the uses of the others.
    CSetup::ResetUsed();
    for (CAdmin* admin : {MachineAdmin, QueueAdmin})
        for (CObject* o = CAdmin::First(admin); o; o = o->Next())
            if (CSetupList* list = static_cast<CStation*>(o)->GetSetupList()) list->UpdateUsed();
}

// ---- station setups ----

CStationSetup::~CStationSetup() {
    // The mark goes while setup_ is still set, since PutInSetup gives its use back only then.
    // setup_ is cleared before Release, which may delete the attribute.
    if (inSetup_) PutInSetup(nullptr);
    if (setup_) setup_->DecUsed(GetStateChar());
    CSetup* setup = setup_;
    setup_ = nullptr;
    CSetup::Release(setup);
}

void CStationSetup::AttachSetup(CSetup* setup) {
    if (!setup) throw std::invalid_argument("setup state is null");
    CSetup* old = setup_;
    if (old) old->DecUsed(GetStateChar());
    setup_ = setup;
    // The new attribute is referenced before the old one is released, so attaching the same one
    // again cannot delete it.
    setup->IncRef();
    setup->IncUsed(GetStateChar());
    CSetup::Release(old);
}

void CStationSetup::PutSetup(CSetup* setup) {
    if (!setup) throw std::invalid_argument("setup state is null");
    // the marks and uses of the old attribute go with the used setups
    if (CSetupList* list = station_ ? station_->GetSetupList() : nullptr) {
        for (CStationJob* sj = station_->FirstJob(); sj; sj = sj->NextRight())
            if (CUsedSetup* u = sj->GetSetups()->Find(this)) sj->GetSetups()->Drop(u);
        AttachSetup(setup);
        list->UpdateReferences();
    } else {
        AttachSetup(setup);
    }
    StationRecalcSetupsUsed(setup);
}

// The count follows the state: the old state must be counted down before state_ changes, as
// GetStateChar reads it.
void CStationSetup::PutState(Tcl_Obj* state) {
    if (setup_) setup_->DecUsed(GetStateChar());
    state_ = state;
    if (setup_) setup_->IncUsed(GetStateChar());
}

// Replaces the changeover mark together with its use. TakeUse does nothing if u already holds one,
// so a use from the evaluation is not counted twice.
void CStationSetup::PutInSetup(CUsedSetup* u) {
    if (inSetup_ && setup_) inSetup_->GiveBackUse();
    inSetup_ = u;
    if (u && setup_) u->TakeUse();
}

// -1 stands both for no changeover and for one without an end.
long long CStationSetup::GetRest() const {
    if (!inSetup_ || !inSetup_->GetParent()) return -1;
    const int rest = inSetup_->GetParent()->GetRestSetup();
    return rest < 0 ? -1 : rest;
}

// ---- used setups ----

CUsedSetup::~CUsedSetup() {
    UnrefSetupElement();
    Init();
}

CSetup* CUsedSetup::GetSetup() const {
    return stationSetup_ ? stationSetup_->GetSetup() : nullptr;
}

long long CUsedSetup::GetDate(const CUsedSetup* u) {
    return u ? u->date_ : Watch;
}

// Counts at most once per used setup. While the station setup has references, CSetup::CheckSetup
// gives any change of its state an infinite date.
void CUsedSetup::RefSetupElement() {
    if (!stationSetup_ || referenced_) return;
    referenced_ = true;
    stationSetup_->IncRef();
}

void CUsedSetup::UnrefSetupElement() {
    if (!stationSetup_) return;
    // a mark never outlives its used setup
    if (stationSetup_->GetInSetup() == this) stationSetup_->PutInSetup(nullptr);
    if (!referenced_) return;
    referenced_ = false;
    stationSetup_->DecRef();
}

// Resets the element for another round but leaves date_ and the saved best values;
// CSetup::CheckSetup puts a new date on each of its paths.
void CUsedSetup::Init() {
    UnrefSetupElement();
    GiveBackUse();
    state_.reset();
    required_ = false;
    alternative_ = 0;
}

void CUsedSetup::BackupBest() {
    bestRequired_ = required_;
    bestState_ = state_;
    bestDate_ = date_;
    bestAlternative_ = alternative_;
}

// Goes back to the chosen round. If that wanted "red" and the last round "blue", the use for blue
// is given back before the state changes, and one for red is taken.
void CUsedSetup::RestoreBest() {
    required_ = bestRequired_;
    date_ = bestDate_;
    alternative_ = bestAlternative_;
    if (state_.get() != bestState_.get()) {
        GiveBackUse();
        state_ = bestState_;
    }
    // a use only for a chosen change
    if (required_)
        TakeUse();
    else
        GiveBackUse();
}

void CUsedSetup::TakeUse() {
    if (HoldsUse()) return;
    if (CSetup* setup = GetSetup()) usedCell_ = ObjRef(setup->IncUsed(GetStateChar()));
}

void CUsedSetup::GiveBackUse() {
    // If the group's cell has been deleted, or forgotten in a recount, there is nothing to give
    // back.
    if (auto* cell = usedCell_.GetAs<CSetupEntry>())
        if (cell->GetValue() > 0) cell->PutValue(cell->GetValue() - 1);
    usedCell_ = ObjRef();
}

// Keeps at most one used setup per station setup, so Find has a single answer.
CUsedSetup* CUsedSetups::AppendSetupElement(CStationSetup* ss, CStationJob* parent) {
    for (CUsedSetup* u = ListLast(); u; u = u->NextLeft()) {
        if (u->GetSetupElement() == ss) {
            u->Init();
            return u;
        }
    }
    auto* u = new CUsedSetup(parent);
    u->PutSetupElement(ss);
    ListAppend(u);
    return u;
}

CUsedSetup* CUsedSetups::Find(const CStationSetup* ss) const {
    for (CUsedSetup* u = ListFirst(); u; u = u->NextRight())
        if (u->GetSetupElement() == ss) return u;
    return nullptr;
}

void CUsedSetups::UnUsed() {
    for (CUsedSetup* u = ListFirst(); u; u = u->NextRight()) u->GiveBackUse();
}

void CUsedSetups::Drop(CUsedSetup* u) {
    if (!u || u->GetList() != this) return;
    ListRemoveElement(u);
    delete u;
}

void CUsedSetups::Clear() {
    while (CUsedSetup* u = ListLast()) Drop(u);
}

int CUsedSetups::RequiredCount() const {
    int n = 0;
    for (CUsedSetup* u = ListFirst(); u; u = u->NextRight())
        if (u->ChangeRequired()) ++n;
    return n;
}

// The first attribute that must change decides the phase for the whole changeover.
StationJobState CUsedSetups::SetupPhase() const {
    for (CUsedSetup* u = ListFirst(); u; u = u->NextRight()) {
        if (!u->ChangeRequired()) continue;
        CSetup* setup = u->GetSetup();
        const StationJobState type = setup ? setup->GetNeed()->GetBusyType() : SjSetup;
        // phase 0 would end the stay at once
        return type == SjReady ? SjSetup : type;
    }
    return SjSetup;
}

// ---- the setup list ----

CSetupList::CSetupList(CStation* station) : station_(station) {}

CSetupList::~CSetupList() {
    Dispose();
}

CStationSetup* CSetupList::AppendSetup(CSetup* setup) {
    if (!setup) throw NullpointerException("AppendSetup", -1);
    auto* ss = new CStationSetup(station_);
    ss->AttachSetup(setup);
    setups_.ListAppend(ss);
    // The jobs already at the station must be evaluated for the new element too, so that they hold
    // references to it.
    UpdateReferences();
    StationRecalcSetupsUsed(setup);
    return ss;
}

// Used setups point directly at their station setup, so those of placed and of merely checked jobs
// are dropped before it is deleted.
void CSetupList::DropUsed(CStationSetup* ss) {
    if (!station_) return;
    for (CList<CStationJob>* jobs : {station_->GetJobList(), station_->GetCheckedJobs()}) {
        for (CStationJob* sj = jobs->ListFirst(); sj; sj = sj->NextRight()) {
            CUsedSetups* used = sj->GetSetups();
            for (CUsedSetup* u = used->ListFirst(); u;) {
                CUsedSetup* next = u->NextRight();
                if (u->GetSetupElement() == ss) used->Drop(u);
                u = next;
            }
        }
    }
}

void CSetupList::RemoveSetup(CStationSetup* ss) {
    // This throws a C string, which a handler for std::exception does not catch.
    if (!ss || !HasSetups() || ss->GetList() != &setups_)
        throw "error: the station setup is not in the setup list";
    // Must come before the delete: the destructor of a used setup gives its mark and reference
    // back to ss.
    DropUsed(ss);
    setups_.ListRemoveElement(ss);
    delete ss;
    UpdateReferences();
}

void CSetupList::Clear() {
    for (CStationSetup* ss = setups_.ListFirst(); ss; ss = ss->NextRight()) DropUsed(ss);
    while (CStationSetup* ss = setups_.ListLast()) {
        setups_.ListRemoveElement(ss);
        delete ss;
    }
    UpdateReferences();
}

// Like Clear, but it evaluates no job again, so no scripts run while the list is being destroyed.
void CSetupList::Dispose() {
    if (station_) {
        for (CList<CStationJob>* jobs : {station_->GetJobList(), station_->GetCheckedJobs()})
            for (CStationJob* sj = jobs->ListFirst(); sj; sj = sj->NextRight())
                sj->GetSetups()->Clear();
    }
    while (CStationSetup* ss = setups_.ListLast()) {
        setups_.ListRemoveElement(ss);
        delete ss;
    }
}

// Puts the result of an evaluation into effect. With link the job is also told that it needs a
// changeover; UpdateReferences leaves that out for jobs already placed.
void CSetupList::Mark(CStationJob* sj, bool link) {
    CUsedSetups* used = sj->GetSetups();
    for (CUsedSetup* u = used->ListFirst(); u; u = u->NextRight()) {
        if (u->ChangeRequired()) {
            if (link) sj->NeedsSetup();
            if (sj->IsInSetup()) u->GetSetupElement()->PutInSetup(u);
        }
        // Unchanged states are referenced too: the job relies on them, and other jobs must not
        // change them.
        u->RefSetupElement();
    }
    // a use stays only with the mark
    for (CUsedSetup* u = used->ListFirst(); u; u = u->NextRight())
        if (u->GetSetupElement()->GetInSetup() != u) u->GiveBackUse();
}

namespace {

// Evaluates sj with refOnly; a handler that fails leaves no use behind.
void Reevaluate(CSetupList* list, CStationJob* sj) {
    ObjRef alive(sj);
    try {
        // With refOnly the evaluation refuses nothing and keeps the used setups even when a date
        // is infinite.
        list->CheckSetup(nullptr, sj, nullptr, nullptr, true, -1);
    } catch (...) {
        if (alive.IsAlive()) sj->GetSetups()->UnUsed();
        throw;
    }
}

}  // namespace

void CSetupList::UpdateReferences(CSetupList* list) {
    if (!list) throw NullpointerException("UpdateReferences", __LINE__);
    list->UpdateReferences();
}

void CSetupList::UpdateReferences() {
    if (!station_) return;
    // scripts run: a snapshot of the jobs, each taken while it is still here
    std::vector<ObjRef> jobs;
    for (CStationJob* sj = station_->FirstJob(); sj; sj = sj->NextRight()) jobs.emplace_back(sj);
    for (const ObjRef& ref : jobs) {
        auto* sj = ref.GetAs<CStationJob>();
        if (!sj || !sj->IsPlaced() || sj->GetStation() != station_) continue;
        // The job's old references have to go first, or it would itself block the change it asks
        // for.
        sj->GetSetups()->Clear();
        if (HasSetups()) Reevaluate(this, sj);
        if (ref.IsAlive() && sj->IsPlaced()) Mark(sj, false);
    }
    for (CStationSetup* ss = setups_.ListFirst(); ss; ss = ss->NextRight())
        if (ss->RefCount() == 0 && ss->GetInSetup()) ss->PutInSetup(nullptr);
}

// Adds this station's uses after ResetUsed. A station in state A that is changing to B counts once
// for A and once for B.
void CSetupList::UpdateUsed() {
    for (CStationSetup* ss = setups_.ListFirst(); ss; ss = ss->NextRight()) {
        CSetup* setup = ss->GetSetup();
        if (!setup) continue;
        if (CUsedSetup* u = ss->GetInSetup()) u->TakeUse();
        setup->IncUsed(ss->GetStateChar());
    }
}

void CSetupList::RefSetups(CStationJob* sj) {
    if (!sj) return;
    ObjRef alive(sj);
    // An evaluation made earlier for this job is kept; only an empty list is filled here.
    if (HasSetups() && sj->GetSetups()->ListLength() == 0) Reevaluate(this, sj);
    if (alive.IsAlive()) Mark(sj, true);
}

// Looks for the alternative that can be served first. A round's date is the latest among its
// attributes, since all states are needed together, and the round with the earliest date wins: 120
// in round 0 and 100 in round 1 choose round 1.
TransferStatus CSetupList::CheckSetup(CStationJob* job, CStationJob* target, CDate* date,
                                      bool* pending, bool refOnly, long long limit) {
    if (!target) return TsAble;
    const long long start = date ? date->Get() : Watch;
    long long bestDate = start;
    bool haveBest = false;
    // the alternatives: as many as the longest list of wanted states in the
    // first round (a script whose list grows with each call would not end)
    int n = 1;
    for (int i = 0; i < n; ++i) {
        bool change = false;
        long long d = start;
        for (CStationSetup* ss = setups_.ListFirst(); ss; ss = ss->NextRight()) {
            CSetup* setup = ss->GetSetup();
            if (!setup) continue;
            CUsedSetup* u = setup->CheckSetup(job, target, ss, i);
            if (!u) continue;
            if (i == 0) n = std::max(n, u->GetAlternatives());
            // Only changes with a finite date count here; an infinite one already makes the whole
            // round infinite.
            if (u->GetDate() >= 0 && u->ChangeRequired()) change = true;
            if (Later(u->GetDate(), d)) d = u->GetDate();
        }
        // an alternative that can never be served never displaces one that can
        bool best = !haveBest;
        // A finite round that needs no change wins over the best so far even if it is not earlier,
        // which saves a changeover.
        if (!best && !(d < 0 && bestDate >= 0)) best = Later(bestDate, d) || !change;
        if (best) {
            for (CUsedSetup* u = target->GetSetups()->ListFirst(); u; u = u->NextRight())
                u->BackupBest();
            bestDate = d;
            haveBest = true;
        }
    }
    // Clearing the list also gives back the uses taken in the rounds, so a refused job does not
    // fill up a limit.
    if (!refOnly && bestDate < 0) {
        target->GetSetups()->Clear();
        if (pending) *pending = false;
        return TsSetup;
    }
    CUsedSetups* used = target->GetSetups();
    // The used setups still hold the last round, and the handlers below must see the chosen one.
    for (CUsedSetup* u = used->ListFirst(); u; u = u->NextRight()) u->RestoreBest();
    if (station_ && station_->GetConstraintList(ShInSetupCheck)) {
        ObjRef targetRef(target);
        for (CUsedSetup* u = used->ListFirst(); u;) {
            ObjRef next(u->NextRight());
            if (u->ChangeRequired()) {
                // a date of this evaluation's own: a nested check of the
                // station has one of its own
                CDate handlerDate;
                handlerDate.Put(u->GetDate());
                const int r = CConstraintList::Check(station_->GetConstraintList(ShInSetupCheck),
                                                     target, u, &handlerDate);
                // a refusal is the result as it stands: the date is left
                // alone (an infinite date would read as a missing supply)
                if (r != 0 && !refOnly) return static_cast<TransferStatus>(r);
                if (r != 0) {
                    bestDate = -1;
                } else if (Later(handlerDate.Get(), bestDate)) {
                    bestDate = handlerDate.Get();
                }
            }
            // The list belongs to the target, so it may not be touched once a handler has deleted
            // the job.
            if (!targetRef.IsAlive()) break;
            auto* nu = next.GetAs<CUsedSetup>();
            u = nu && nu->GetList() == used ? nu : nullptr;
        }
    }
    // The date is written even if the limit then refuses it: with a best date of 250 and a limit
    // of 200 the caller gets TsSetup and 250. A negative limit means none.
    if (date) date->Put(bestDate);
    if (date && limit >= 0 && Later(bestDate, limit)) return TsSetup;
    return TsAble;
}

void CSetupList::Enter(CStationJob* sj) {
    if (!sj || !station_) return;
    const SetupTimeStrategy strategy = strategy_;
    // For the minimum, -1 means that no time has been found yet; maximum and sum begin at 0.
    long long b = strategy == StsMin || strategy == StsNull ? -1 : 0;
    int unchanged = 0;
    bool changed = false;
    CUsedSetups* used = sj->GetSetups();
    SafeWalk(used, [&](CUsedSetup* u) {
        if (!u->ChangeRequired()) {
            ++unchanged;
            return;
        }
        CStationSetup* ss = u->GetSetupElement();
        CSetup* setup = ss->GetSetup();
        CPeriod* time =
            setup ? setup->GetSetupTime(ss->GetStateChar(), u->GetStateChar(), true, false)
                  : nullptr;
        // A change without a time takes 0, an infinite one -1. For times of 5 and 8, StsMax gives
        // 8, StsMin 5 and StsPlus 13. One infinite time makes maximum and sum infinite, while the
        // minimum passes over it.
        const long long c = !time ? 0 : time->IsInf() ? -1 : time->Get();
        switch (strategy) {
            case StsMax:
                if (c < 0)
                    b = c;
                else if (b >= 0)
                    b = std::max(b, c);
                break;
            case StsMin:
            case StsNull:
                if (c >= 0 && (b < 0 || c < b)) b = c;
                break;
            case StsPlus:
                if (c < 0)
                    b = -1;
                else if (b >= 0)
                    b = SaturatingAdd(b, c);
                break;
            default:
                b = 0;
                break;
        }
        ss->IncCount();
        changed = true;
        // read each time: a handler may have cleared the list
        CConstraintList::Check(station_->GetConstraintList(ShInSetupAfter), sj, u, nullptr);
    });
    // StsNull works like the minimum, but one attribute already in its wanted state makes the
    // changeover take no time.
    if (strategy == StsNull && unchanged != 0) b = 0;
    if (!changed)
        b = 0;
    else
        station_->GetMonitor()->IncSetupCount();
    // the parallel children's changeovers
    CStack* stack = sj->GetParallelCount() != 0 ? sj->GetStack() : nullptr;
    if (stack) {
        for (CStackEntry* e = stack->Last(); e; e = e->NextLeft()) {
            for (CStackChild* c = e->NextParallelChild(nullptr); c; c = e->NextParallelChild(c)) {
                CStationJob* child = c->GetEntry() ? c->GetEntry()->GetStationJob() : nullptr;
                if (!child) continue;
                // The parent waits for its slowest child: the longest rest wins, and a child
                // without an end leaves the parent without one.
                const long long rest = child->GetRestSetup();
                if (rest < 0 || (b >= 0 && b < rest)) b = rest;
            }
        }
    }
    // beyond the 32-bit range: no end
    if (b > INT32_MAX) b = -1;
    // With 0 there is nothing to wait for, and the job's rest is left as it is.
    if (b != 0) sj->PutRestSetup(static_cast<int>(b));
}

// Completes the changes of a job. One that is no longer placed still sets the states, but no
// handlers run for it.
void CSetupList::EndSetups(CStationJob* sj) {
    if (!sj) return;
    CStation* station = sj->IsPlaced() ? sj->GetStation() : nullptr;
    SafeWalk(sj->GetSetups(), [&](CUsedSetup* u) {
        if (!u->ChangeRequired()) return;
        CStationSetup* ss = u->GetSetupElement();
        // another changeover may hold the mark now: it keeps it
        if (ss->GetInSetup() == u) ss->PutInSetup(nullptr);
        // The mark has given back its use by now, and PutState counts the state as the station's
        // own, so the new state is counted once.
        ss->PutState(u->GetState());
        // The minimum and maximum state times count from this date.
        ss->PutSetupDate(Watch);
        // Cleared before the handler runs, so a second EndSetups called from there passes over
        // this change.
        u->PutRequired(false);
        if (station)
            CConstraintList::Check(station->GetConstraintList(ShSetupAfter), sj, u, nullptr);
    });
}

}  // namespace tav
