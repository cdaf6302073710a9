// Setups (changeovers): the setup attribute (CSetup) with its time table,
// its group's limits and use counts and its time bounds; a station's list of
// attributes (CSetupList) with one station setup (CStationSetup) each; and a
// station job's used setups (CUsedSetup), one per station setup that
// concerns it.
//
// Tables. Time rows, time cells, groups, limits and use counts are
// CSetupEntry records in CSetupTable tables: string keys that may be glob
// patterns (the most specific match wins, CHashTable::FindMatch), listed in
// order of first entry. Groups live in SetupLimits under their names; every
// attribute is in exactly one group (the empty name at first), and a group
// goes with its last attribute.
//
// Counting uses. A state's use count in a group is the number of stations
// in that state, plus the changeovers to it in progress (the used setup that
// is its station setup's in-setup one holds a use), plus one use for each
// used setup that a running entry check chose with a change (held until the
// check is consumed or rolled back). Every other path gives a use back at
// once, so the counts always equal a recount (StationRecalcSetupsUsed).
//
// Lifetimes. A used setup holds a reference on its station setup while its
// station job is placed; a station setup holds one on its attribute. Before
// a station setup goes, the used setups that refer to it let go of their
// use, mark and reference and are deleted. An attribute whose command is
// deleted while station setups hold it loses its name (IsUnnamed) and dies
// with its last station setup.
//
// The four functions that read Tcl values (GetContextObj, the two
// GetStateChar and CompareSetupState) are defined in the Tcl layer.
#ifndef TAV_SETUP_H
#define TAV_SETUP_H

#include <tcl.h>

#include <cstddef>
#include <string>

#include "date.h"
#include "def.h"
#include "hash.h"
#include "list.h"
#include "logistic.h"
#include "object.h"
#include "tclobjptr.h"

namespace tav {

class CStation;
class CStationJob;
class CSetup;
class CSetupEntry;
class CStationSetup;
class CUsedSetup;
template <typename T>
class PropertyManager;

// ---- tables ----

// String keys (glob patterns allowed) to entries, listed in order of first
// entry. The table owns its entries.
class TAV_API CSetupTable {
  public:
    CSetupTable() = default;
    ~CSetupTable();
    CSetupTable(const CSetupTable&) = delete;
    CSetupTable& operator=(const CSetupTable&) = delete;

    // The entry of exactly this key; null when none.
    CSetupEntry* Find(const char* key) const;
    // The entry of exactly this key, made when missing (*isNew tells).
    CSetupEntry* Create(const char* key, bool* isNew = nullptr);
    // The exact entry (when *level <= 0), else the first pattern of the
    // lowest level not below *level that matches; *level gets its level.
    CSetupEntry* FindMatch(const char* key, int* level);
    void Delete(CSetupEntry* entry);
    void Clear();
    // In order of first entry.
    CSetupEntry* First() const { return order_.ListFirst(); }
    int Length() const { return order_.ListLength(); }

  private:
    CHashTable hash_{HashStringKeys};
    CList<CSetupEntry> order_;
};

// A cell of the setup tables: a time row (First: to-state to time cell), a
// time cell (Time), a group (First: limits, Second: use counts; its
// reference count is the number of its attributes), a limit or a use count
// (Value).
class TAV_API CSetupEntry : public CObject, public CListEntry<CSetupEntry> {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, SetupEntryAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    CSetupEntry() = default;
    // The key in its table; "" for a group (groups move between names).
    const char* GetKey() const { return key_ ? key_->GetKey() : ""; }
    CSetupTable* First() { return &first_; }
    CSetupTable* Second() { return &second_; }
    CPeriod* Time() { return &time_; }
    int GetValue() const { return value_; }
    void PutValue(int value) { value_ = value; }

  private:
    friend class CSetupTable;
    CHashEntry* key_ = nullptr;
    int value_ = 0;
    CPeriod time_;
    CSetupTable first_;
    CSetupTable second_;
};

// The groups by name (values: the group entries, null for a name whose
// group moved away).
TAV_API CHashTable& SetupLimits();

// ---- the setup attribute ----

// Where the wanted states come from.
enum SetupSourceKind { SskScript = 0, SskContext = 1, SskProperty = 2, SskNone = 3 };

class TAV_API CSetup : public CObject {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, SetupAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    // In the group "", changeover phase setup, no state source.
    CSetup();
    // Clears the times, leaves the group, drops its property values.
    ~CSetup() override;
    CSetup(const CSetup&) = delete;
    CSetup& operator=(const CSetup&) = delete;

    static PropertyManager<CSetup>& getPropManager();

    // ---- state source ----
    // Stores source and derives its kind: {context variable NAME} 1,
    // {property variable NAME} 2, another non-empty list 0 (a script), an
    // empty one 3. Every station using the attribute is evaluated anew.
    void PutVariable(Tcl_Obj* source);
    Tcl_Obj* GetVariable() const { return variable_.get(); }
    SetupSourceKind GetSourceKind() const { return kind_; }
    const std::string& GetVariableName() const { return variableName_; }
    // The wanted states of sj for ss: a list of acceptable states, best
    // first; null for none (also for a value that is no list). Runs the
    // state source with sj on the context stack of its station (Tcl layer).
    TclObjPtr GetContextObj(CStationJob* sj, CStationSetup* ss);

    // ---- changeover times ----
    // The time cell from a change of from to to (null reads ""): with create
    // the exact cell, made when missing (time 0); with match the exact row
    // or the most specific matching one, then the same among its cells, a
    // row without a matching cell giving way to the next more general row;
    // else the exact cell. Null when none.
    CSetupEntry* GetTimeEntry(const char* from, const char* to, bool create, bool match);
    CPeriod* GetSetupTime(const char* from, const char* to, bool match, bool create);
    // Deletes the exact cell, and its row when left empty.
    void ClearTime(const char* from, const char* to);
    void ClearTime();
    CSetupTable* GetTimes() { return &times_; }

    // ---- group, limits and use counts ----
    // Moves the attribute into the group name (null: InternalErrorException).
    void PutGroupName(const char* name);
    const char* GetGroupName() const { return groupName_.c_str(); }
    // The group entry, looked up by name when not cached.
    CSetupEntry* GetGroup();
    // The limit of state (exact key, else the most specific pattern); -1 none.
    int GetLimit(const char* state);
    void PutLimit(const char* state, int limit);
    void ClearLimit(const char* state);
    // Leaves the group (unless force); a group left without attributes goes
    // with its tables; force clears the limits of a group still in use.
    void ClearLimit(int force);
    // The count of the exact cell of state (made with 0 when missing), or of
    // cell when given.
    int GetUsed(const char* state, CSetupEntry* cell = nullptr);
    CSetupEntry* IncUsed(const char* state, CSetupEntry* cell = nullptr);
    // Never below 0.
    void DecUsed(const char* state, CSetupEntry* cell = nullptr);
    // Deletes the use cells of the group whose count is 0.
    void ClearUsed();
    // Every count of every group becomes 0 and every used setup forgets its cell.
    static void ResetUsed();

    // ---- time bounds (seconds; -1 none, for minStateTime: never) ----
    int GetMinStateTime() const { return minStateTime_; }
    int GetMaxStateTime() const { return maxStateTime_; }
    int GetMaxLeadTime() const { return maxLeadTime_; }
    int GetMaxIdleTime() const { return maxIdleTime_; }
    void PutMinStateTime(int t) { minStateTime_ = t; }
    void PutMaxStateTime(int t) { maxStateTime_ = t; }
    void PutMaxLeadTime(int t) { maxLeadTime_ = t; }
    void PutMaxIdleTime(int t) { maxIdleTime_ = t; }
    bool isMinSetupStateTimeInWorktime() const { return minInWork_; }
    bool isMaxSetupStateTimeInWorktime() const { return maxInWork_; }
    bool isMaxLeadTimeInWorktime() const { return leadInWork_; }
    bool isMaxIdleTimeInWorktime() const { return idleInWork_; }
    void setMinSetupStateTimeInWorktime(bool flag) { minInWork_ = flag; }
    void setMaxSetupStateTimeInWorktime(bool flag) { maxInWork_ = flag; }
    void setMaxLeadTimeInWorktime(bool flag) { leadInWork_ = flag; }
    void setMaxIdleTimeInWorktime(bool flag) { idleInWork_ = flag; }

    // The phase of a station job while this attribute is changed over.
    CNeed* GetNeed() { return &need_; }

    // The down time of station within the span that holds duration seconds
    // of up time from `from` (an ongoing down counts up to its start).
    static long long getTimeOffset(CStation* station, long long from, long long duration);
    // from + bound, in the station's work time when inWork; -1 (infinite)
    // when from is infinite.
    static long long BoundEnd(CStation* station, long long from, int bound, bool inWork);

    // Evaluates the attribute for target (a station job at ss's station)
    // at alternative position: its used setup with the earliest date for
    // this attribute, or null when the attribute does not concern it. job:
    // the station job at the job's current station (null when re-evaluating).
    CUsedSetup* CheckSetup(CStationJob* job, CStationJob* target, CStationSetup* ss,
                           int alternative);

    // The command went while station setups hold the attribute: it lives
    // on without a name until the last one lets go (Release).
    void PutUnnamed() { unnamed_ = true; }
    bool IsUnnamed() const { return unnamed_; }
    // Gives back a station setup's reference; an unnamed attribute left
    // without one is destroyed.
    static void Release(CSetup* setup);

  private:
    SetupSourceKind kind_ = SskNone;
    TclObjPtr variable_;
    std::string variableName_;
    CSetupTable times_;
    std::string groupName_;
    bool inGroup_ = false;
    ObjRef group_;
    bool minInWork_ = false;
    bool maxInWork_ = false;
    bool leadInWork_ = false;
    bool idleInWork_ = false;
    CNeed need_;
    int minStateTime_ = 0;
    int maxStateTime_ = -1;
    int maxLeadTime_ = -1;
    int maxIdleTime_ = -1;
    bool unnamed_ = false;
};

// The stations whose setup lists hold the attribute evaluate their jobs
// anew (machines, then queues), then every count is recounted.
TAV_API void StationRecalcSetups(CSetup* setup);
// Every count is recounted from the stations (the argument is unused).
TAV_API void StationRecalcSetupsUsed(CSetup* setup);

// ---- station setups ----

class TAV_API CStationSetup : public CObject, public CListEntry<CStationSetup> {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, StationSetupAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    explicit CStationSetup(CStation* station) : station_(station) {}
    // Gives back its mark, its state's use and its attribute.
    ~CStationSetup() override;
    CStationSetup(const CStationSetup&) = delete;
    CStationSetup& operator=(const CStationSetup&) = delete;

    CStation* GetStation() const { return station_; }
    CSetup* GetSetup() const { return setup_; }
    // Another attribute (null: std::invalid_argument "setup state is null"):
    // the state's use moves along and the station's jobs are evaluated anew.
    void PutSetup(CSetup* setup);
    // Takes the attribute's reference and its state's use (no evaluation).
    void AttachSetup(CSetup* setup);

    // The station's state; its use moves from the old state to the new one.
    void PutState(Tcl_Obj* state);
    Tcl_Obj* GetState() const { return state_.get(); }
    // The state's text; null without state (Tcl layer).
    const char* GetStateChar() const;
    // The 0-based position of the state in the list of states (an empty
    // list is one empty state): in all of it for index < 0, else only at
    // index (clamped); -1 when not found or the value is no list, -2 for
    // a null list (Tcl layer).
    int CompareSetupState(Tcl_Obj* list, int index) const;

    void PutSetupDate(long long date) { setupDate_ = date; }
    long long GetSetupDate() const { return setupDate_; }
    static long long GetSetupDate(const CStationSetup* ss) { return ss ? ss->setupDate_ : 0; }

    // The used setup whose changeover runs: it holds a use; the previous
    // one gives its use back.
    void PutInSetup(CUsedSetup* u);
    CUsedSetup* GetInSetup() const { return inSetup_; }
    // The setup rest of the station job being changed over; -1 for none.
    long long GetRest() const;

    void IncCount() {
        if (count_ < INT32_MAX) ++count_;
    }
    void PutCount(int count) { count_ = count; }
    int GetCount() const { return count_; }

  private:
    CStation* station_;
    CSetup* setup_ = nullptr;
    TclObjPtr state_;
    long long setupDate_ = 0;
    CUsedSetup* inSetup_ = nullptr;
    int count_ = 0;
};

// ---- used setups ----

class TAV_API CUsedSetup : public CObject, public CListEntry<CUsedSetup> {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, UsedSetupAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    explicit CUsedSetup(CStationJob* parent) : parent_(parent) {}
    // Lets go of its reference and mark, then of its use.
    ~CUsedSetup() override;
    CUsedSetup(const CUsedSetup&) = delete;
    CUsedSetup& operator=(const CUsedSetup&) = delete;

    CStationJob* GetParent() const { return parent_; }
    void PutSetupElement(CStationSetup* ss) { stationSetup_ = ss; }
    CStationSetup* GetSetupElement() const { return stationSetup_; }
    CSetup* GetSetup() const;

    // The station setup gains (loses) this used setup's reference; losing
    // it also ends its mark.
    void RefSetupElement();
    void UnrefSetupElement();
    bool IsReferenced() const { return referenced_; }

    // Ready for another evaluation: reference, mark and use go back.
    void Init();
    void BackupBest();
    // The best alternative's values return; the use follows them.
    void RestoreBest();

    // A use of the wanted state (kept in its cell); none when held already.
    void TakeUse();
    void GiveBackUse();
    bool HoldsUse() const { return usedCell_.IsAlive(); }
    // The counts were reset: the cell is no longer this one's.
    void ForgetCell() { usedCell_ = ObjRef(); }

    long long GetDate() const { return date_; }
    static long long GetDate(const CUsedSetup* u);
    void PutDate(long long date) { date_ = date; }
    bool ChangeRequired() const { return required_; }
    void PutRequired(bool flag) { required_ = flag; }
    Tcl_Obj* GetState() const { return state_.get(); }
    void PutState(Tcl_Obj* state) { state_ = state; }
    // The wanted state's text; null without one (Tcl layer).
    const char* GetStateChar() const;
    int GetAlternative() const { return alternative_; }
    void PutAlternative(int i) { alternative_ = i; }
    int GetAlternatives() const { return alternatives_; }
    void PutAlternatives(int n) { alternatives_ = n; }

  private:
    CStationJob* parent_;
    CStationSetup* stationSetup_ = nullptr;
    bool referenced_ = false;
    bool required_ = false;
    long long date_ = 0;
    int alternative_ = 0;
    TclObjPtr state_;
    ObjRef usedCell_;
    TclObjPtr bestState_;
    bool bestRequired_ = false;
    long long bestDate_ = 0;
    int bestAlternative_ = 0;
    int alternatives_ = 0;
};

// A station job's used setups; they go with the list.
class TAV_API CUsedSetups : public CList<CUsedSetup> {
  public:
    CUsedSetups() = default;
    ~CUsedSetups() { Clear(); }
    CUsedSetups(const CUsedSetups&) = delete;
    CUsedSetups& operator=(const CUsedSetups&) = delete;

    // The used setup for ss (searched from the last), made ready for an
    // evaluation, or a new one appended.
    CUsedSetup* AppendSetupElement(CStationSetup* ss, CStationJob* parent);
    CUsedSetup* Find(const CStationSetup* ss) const;
    // Every use held goes back.
    void UnUsed();
    // Every used setup goes (and its use, mark and reference with it).
    void Clear();
    // Deletes one.
    void Drop(CUsedSetup* u);
    // The number that require a change.
    int RequiredCount() const;
    // The phase of a changeover: the busy type of the attribute of the
    // first used setup that requires a change, 1 (setup) without one; a
    // changeover never runs in phase 0.
    StationJobState SetupPhase() const;
};

// ---- a station's setup list ----

class TAV_API CSetupList : public CObject {
  public:
    static void* operator new(std::size_t size) {
        return CObject::operator new(size, SetupListAdmin);
    }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    explicit CSetupList(CStation* station);
    // The station goes: everything is let go (Dispose), no script runs.
    ~CSetupList() override;
    CSetupList(const CSetupList&) = delete;
    CSetupList& operator=(const CSetupList&) = delete;

    CStation* GetStation() const { return station_; }
    CList<CStationSetup>* GetSetups() { return &setups_; }
    int Length() const { return setups_.ListLength(); }
    bool HasSetups() const { return setups_.ListFirst() != nullptr; }
    CDate* GetHandlerDate() { return &handlerDate_; }

    void PutTimeStrategy(SetupTimeStrategy s) { strategy_ = s; }
    SetupTimeStrategy GetTimeStrategy() const { return strategy_; }
    static SetupTimeStrategy GetTimeStrategy(const CSetupList* l) {
        return l ? l->strategy_ : StsMax;
    }

    // A station setup for setup (null: NullpointerException "AppendSetup"),
    // appended; the jobs are evaluated anew.
    CStationSetup* AppendSetup(CSetup* setup);
    // Removes one (a plain message when it is not in this list); the used
    // setups referring to it go first, then the jobs are evaluated anew.
    void RemoveSetup(CStationSetup* ss);
    // Removes all, the same way.
    void Clear();
    // The station goes: the used setups of its placed and tentative station
    // jobs go, then the station setups; nothing is evaluated.
    void Dispose();

    // Every placed station job is evaluated anew and marks its changeovers.
    void UpdateReferences();
    static void UpdateReferences(CSetupList* list);
    // The station's uses after ResetUsed: marks and states.
    void UpdateUsed();
    // A station job being linked: evaluated when it has no used setups yet;
    // its changeovers are marked and it references its station setups.
    void RefSetups(CStationJob* sj);
    // Evaluates every attribute for target over its alternatives and keeps
    // the best (0, 30 setup, or an "insetup" handler's refusal). date (may be
    // null) is raised to the best date; limit is the latest useful date (-1
    // none). With refOnly nothing is refused.
    TransferStatus CheckSetup(CStationJob* job, CStationJob* target, CDate* date, bool* pending,
                              bool refOnly, long long limit);
    // The changeovers of an entering station job begin: setup time, counts,
    // "insetup" after handlers.
    void Enter(CStationJob* sj);
    // The setup phase of sj ended: the station setups take the new states
    // and the "setup" after handlers run.
    static void EndSetups(CStationJob* sj);

  private:
    // The used setups that refer to ss (of placed and tentative station
    // jobs) go.
    void DropUsed(CStationSetup* ss);
    // sj's used setups: marks where sj is in setup, references, and the
    // uses of the others given back.
    void Mark(CStationJob* sj, bool inSetup);

    CStation* station_;
    SetupTimeStrategy strategy_ = StsMax;
    CDate handlerDate_;
    CList<CStationSetup> setups_;
};

}  // namespace tav

#endif
