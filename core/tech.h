// Technologies (routings): a technology is a list of steps, each sending a job
// to a target, and a set of specs (job variants); every spec holds one pass per
// step with what a job of that variant demands there.
//
// Alignment: every spec holds as many passes as the technology has steps, and
// the pass at position i of every spec belongs to the step at position i. Every
// editing operation keeps it, and changes nothing when it throws.
//
// Positions are 1-based. Steps, specs and passes live in internal registries
// and die with their technology (or their removal); a referenced step, pass or
// spec cannot be removed, which the operations answer by a refusal, not a throw.
#ifndef TAV_TECH_H
#define TAV_TECH_H

#include <exception>

#include "def.h"
#include "hashlist.h"
#include "list.h"
#include "logistic.h"
#include "object.h"
#include "stjob.h"

namespace tav {

class CTech;
class CConstraintList;
class CStep;
class CPass;
class CSpec;
class CDistrib;
class CJob;
class CStack;
class CNet;
class CNetNeedList;
template <typename T>
class PropertyManager;

// The three time modifiers of a step are indexed by StochType 0 to 2.
constexpr int kStepStochSlots = 3;

class TAV_API CStep : public CObject, public CListEntry<CStep> {
  public:
    // A step of no technology.
    CStep() : CStep(nullptr) {}
    explicit CStep(CTech* tech);
    ~CStep() override;
    CStep(const CStep&) = delete;
    CStep& operator=(const CStep&) = delete;

    static PropertyManager<CStep>& getPropManager();

    // Lets go of the target, the need network and the distributions.
    void CleanUp();

    // Releases the old target and references the new one; null throws the
    // invalid argument "argument is empty".
    virtual void PutStation(CObject* target);
    // The target; null when none, or when it ended while referenced.
    CObject* GetStation() const { return target_.Get(); }
    CTech* GetTech() const { return tech_; }
    unsigned GetStationType() const { return CObject::GetObjType(GetStation()); }

    // Credit and collect are never negative: the setters refuse, the
    // incrementers clip at 0.
    void SetCredit(double x);
    void IncCredit(double x);
    double GetCredit() const { return credit_; }
    void PutCollect(double x);
    void IncrCollect(double x);
    double GetCollect() const { return collect_; }

    void PutConditional(int value) { conditional_ = value; }
    int GetConditional() const { return conditional_; }

    // The need network a job must meet to enter this step (null: none);
    // the step references it.
    void PutNetNeed(CNet* net);
    CNet* GetNetNeed() const { return net_; }
    // The network's check of quantity with this step's collect (0 without
    // network), and the debit at entry: in per-job mode (the network's
    // collect 0) a positive quantity grows the step's collect and debits
    // the needs of list; otherwise nothing.
    TransferStatus CheckNeed(double quantity, CNetNeedList* list);
    void DebitNeed(double quantity, CNetNeedList* list);

    // Slots 0 factor, 1 offset, 2 gate; the step references the distribution
    // (null allowed). Any other slot throws the invalid argument "invalid stoch".
    void PutStoch(int slot, CDistrib* distribution);
    // Slots 0 to 2, and 3 the split quantity distribution; null otherwise.
    CDistrib* GetStoch(int slot) const;
    // The modifier of slot 0 to 2, drawn once between two ModifyReset calls
    // (1.0 without distribution); 1.0 for another slot.
    double Modify(int slot);
    void ModifyReset();

    CSplit& GetSplit() { return split_; }
    const CSplit& GetSplit() const { return split_; }

    // The step's own references plus those of its pass in every spec.
    int RefCount() const;
    // A referenced pass of this step may carry waiting jobs whose last-pass
    // counts depend on the route; they are recounted here.
    void RecalcLastPassCount();

    // Look-ahead contributions of this step; none are counted.
    long long NextOperationTime(const CJob*) const { return 0; }
    long long NextRemainingTime(const CJob*, const CStack*, bool) const { return 0; }
    long long NextRemainingSteps(const CJob*, const CStack*, bool) const { return 0; }

    // Forms for a step that may be null: queries answer neutrally, setters
    // throw NullpointerException naming themselves.
    static CObject* GetStation(const CStep* s) { return s ? s->GetStation() : nullptr; }
    static CTech* GetTech(const CStep* s) { return s ? s->tech_ : nullptr; }
    static unsigned GetStationType(const CStep* s) { return s ? s->GetStationType() : 0; }
    static double GetCredit(const CStep* s) { return s ? s->credit_ : 0.0; }
    static double GetCollect(const CStep* s) { return s ? s->collect_ : 0.0; }
    static int GetConditional(const CStep* s) { return s ? s->conditional_ : 0; }
    static CNet* GetNetNeed(const CStep* s) { return s ? s->net_ : nullptr; }
    static CDistrib* GetStoch(const CStep* s, int slot) { return s ? s->GetStoch(slot) : nullptr; }
    static double Modify(CStep* s, int slot) { return s ? s->Modify(slot) : 1.0; }
    static void PutStation(CStep* s, CObject* target);
    static void SetCredit(CStep* s, double x);
    static void PutCollect(CStep* s, double x);
    static void PutStoch(CStep* s, int slot, CDistrib* distribution);

  private:
    ObjRef target_;
    CTech* tech_;
    double credit_ = 0.0;
    double collect_ = 0.0;
    CNet* net_ = nullptr;
    int conditional_ = 0;
    CDistrib* stoch_[kStepStochSlots] = {};
    bool drawn_[kStepStochSlots] = {};
    double drawnValue_[kStepStochSlots] = {};
    CSplit split_;
};

class TAV_API CPass : public CObject, public CListEntry<CPass> {
  public:
    CPass() : CPass(false) {}
    ~CPass() override;
    CPass(const CPass&) = delete;
    CPass& operator=(const CPass&) = delete;

    static PropertyManager<CPass>& getPropManager();

    void PutStep(CStep* step) { step_ = step; }
    CStep* GetStep() const { return step_; }
    CObject* GetStation() const { return step_ ? step_->GetStation() : nullptr; }
    CTech* GetTech() const { return step_ ? step_->GetTech() : nullptr; }
    // The spec holding the pass; null while in none.
    CSpec* GetSpec() const;

    void PutEnable(bool flag) { enable_ = flag; }
    bool GetEnable() const { return enable_; }
    void PutHold(bool flag) { hold_ = flag; }
    bool GetHold() const { return hold_; }
    // Both recount the last passes of the step.
    void PutReturn(bool flag);
    bool GetReturn() const { return return_; }
    void PutSkip(bool flag);
    bool GetSkip() const { return skip_; }

    // The demand. Size, quantity and priority -2 take the job's value; the
    // due dates keep edd <= ldd (std::invalid_argument otherwise).
    void PutTime(int seconds) { need_.PutTime(seconds); }
    int GetTime() const { return need_.GetTime(); }
    void PutForwardTime(int seconds) { need_.PutForwardTime(seconds); }
    int GetForwardTime() const { return need_.GetForwardTime(); }
    void PutSize(double value) { need_.PutSize(value); }
    double GetSize() const { return need_.GetSize(); }
    void PutQuantity(double value) { need_.PutQuantity(value); }
    double GetQuantity() const { return need_.GetQuantity(); }
    void PutPriority(int value) { need_.PutPriority(value); }
    int GetPriority() const { return need_.GetPriority(); }
    void PutQuantDep(bool flag) { need_.PutQuantDep(flag); }
    bool GetQuantDep() const { return need_.GetQuantDep(); }
    void PutBusyType(int state) { need_.PutBusyType(state); }
    StationJobState GetBusyType(const char** name = nullptr) const {
        return need_.GetBusyType(name);
    }
    void PutSetup(bool flag) { need_.PutSetup(flag); }
    bool GetSetup() const { return need_.GetSetup(); }
    void PutFBT(long long date) { need_.PutFBT(date); }
    long long GetFBT() const { return need_.GetFBT(); }
    void PutEDD(long long date) { need_.PutFET(date); }
    long long GetEDD() const { return need_.GetFET(); }
    void PutLDD(long long date) { need_.PutSET(date); }
    long long GetLDD() const { return need_.GetSET(); }
    const CNeed& GetNeed() const { return need_; }

    // Copies the demand and the four flags; null throws "argument is null".
    void CopyTo(CPass* other) const;

    // The pass that follows on the route: the next pass of the spec not
    // marked skip; null at the end.
    virtual CPass* RightPass();
    // The pass that identifies the route instance: the first of the spec.
    virtual CPass* PassId();

    // The entry check of the pass: 26 disabled; with a date, 22 when the
    // pass's earliest begin lies after limit or the date ends infinite (the
    // date moves to the earliest begin and not before Watch); then the
    // technology's enter checks on its check station job.
    TransferStatus CheckEnter(CStationJob* sj, CJob* job, CDate* date, long long limit);
    // The technology's check station job, showing job at the technology.
    CStationJob* PrepareCheck(CStationJob* sj, CJob* job);
    // Runs the technology's after-enter handlers for sj; their status.
    int AfterEnter(CStationJob* sj, CStack* stack);
    // AfterEnter, with the error of a failing handler held in failed (the
    // first one kept) so that the job still enters completely and its step
    // fails after; other errors pass.
    void AfterEnterHeld(CStationJob* sj, CStack* stack, std::exception_ptr& failed);

    // Forms for a pass that may be null.
    static CStep* GetStep(const CPass* p) { return p ? p->step_ : nullptr; }
    static CObject* GetStation(const CPass* p) { return p ? p->GetStation() : nullptr; }
    static bool GetEnable(const CPass* p) { return p && p->enable_; }
    static bool GetHold(const CPass* p) { return p && p->hold_; }
    static double GetSize(const CPass* p) { return p ? p->GetSize() : -2.0; }
    static double GetQuantity(const CPass* p) { return p ? p->GetQuantity() : -2.0; }

  protected:
    explicit CPass(bool returnFlag);

  private:
    bool enable_ = true;
    bool return_;
    bool skip_ = false;
    bool hold_ = false;
    CStep* step_ = nullptr;
    CNeed need_;
};

// A spec: its key (the spec value, possibly a glob pattern) in the
// technology's spec list, and its passes in step order, owned.
class TAV_API CSpec : public CObject, public CHashListElement<CSpec>, public CList<CPass> {
  public:
    CSpec() = default;
    ~CSpec() override;
    CSpec(const CSpec&) = delete;
    CSpec& operator=(const CSpec&) = delete;

    // Removes and deletes every pass.
    void CleanUp();
    // 2 (refused) while a pass is referenced; else renames the spec (a key
    // of another spec throws "internal error: duplicate names") and gives 0.
    int PutSpecVal(const char* value);
    const char* GetSpecVal() const { return GetId(); }
    // The references of its passes.
    int RefCount() const;

    // Forms for a spec that may be null: PutSpecVal answers 1.
    static int PutSpecVal(CSpec* spec, const char* value) {
        return spec ? spec->PutSpecVal(value) : 1;
    }
    static const char* GetSpecVal(const CSpec* spec) { return spec ? spec->GetSpecVal() : nullptr; }
};

class TAV_API CTech : public CObject {
  public:
    // No steps; the one spec "*".
    CTech();
    ~CTech() override;
    CTech(const CTech&) = delete;
    CTech& operator=(const CTech&) = delete;

    static PropertyManager<CTech>& getPropManager();

    // Deletes every spec with its passes, then every step.
    void CleanUp();

    // A new step of this technology, and a new pass (not yet placed).
    virtual CStep* NewStep();
    virtual CPass* NewPass();

    // A new step with that target at the end, with a new pass in every spec.
    virtual void AppendStep(CObject* target);
    // The same at position (a negative position or count + 1 appends; any
    // other outside 1..count throws the index error).
    virtual void InsertStep(CObject* target, int position);
    // Removes step i with its passes; false (nothing changes) while the step
    // or one of its passes is referenced. Step i must exist (index error).
    virtual bool RemoveStep(int i);
    // Step i gets a new target; it keeps its passes.
    void ReplaceStep(CObject* target, int i);
    // Swaps steps i and j, and passes i and j in every spec.
    void ExchangeStep(int i, int j);
    // Moves step i to position j, in the route and in every spec.
    void MoveStep(int i, int j);

    int CountStep() const { return steps_.ListLength(); }
    // Step i; the index error outside 1..count.
    CStep* GetStep(int i) { return steps_.ListElement(i); }
    // Position of step; 0 for a step of another technology or null.
    int GetStepIndex(const CStep* step) { return steps_.ListIndex(step); }
    CStep* FirstStep() const { return steps_.ListFirst(); }
    CStep* LastStep() const { return steps_.ListLast(); }

    int CountSpec() const { return specs_.Length(); }
    // Spec i in creation order; null for 0, the index error otherwise outside.
    CSpec* GetSpec(int i);
    CSpec* FirstSpec() const { return specs_.ListFirst(); }
    CSpec* LastSpec() const { return specs_.ListLast(); }
    // The spec whose key is value, else the most specific pattern matching
    // it; null when none.
    CSpec* FindSpec(const char* value) { return specs_.FindMatch(value); }
    // The spec whose key is exactly value; null when none.
    CSpec* FindSpecExact(const char* value) const { return specs_.FindElement(value); }
    // Position of FindSpec(value); 0 when none.
    int GetSpecIndex(const char* value);
    int GetSpecIndex(CSpec* spec) { return specs_.GetIndex(spec); }
    // The pass of step for a job of spec string value; null when no spec
    // matches or the step is not this technology's.
    CPass* Pass(CStep* step, const char* value);
    // Pass j of spec i (index errors outside).
    CPass* GetPass(int i, int j);

    // A new spec keyed value, its passes copying those of "*" or, without
    // "*", of the oldest spec. An existing key throws "spec already exists".
    void AppendSpec(const char* value);
    // Copies the pass values of from into to, position by position; null
    // throws the invalid argument "argument is null".
    void CopySpec(CSpec* to, CSpec* from);
    // Renames spec i (PutSpecVal's code: 2 when a pass is referenced).
    int ReplaceSpec(const char* value, int i);
    // Removes spec i with its passes; false (nothing changes) when spec i is
    // missing, referenced or the only one.
    bool RemoveSpec(int i);

    // Forms for a technology that may be null: queries answer 0 or null, the
    // editing operations throw NullpointerException naming themselves.
    static int CountStep(const CTech* t) { return t ? t->CountStep() : 0; }
    static CStep* GetStep(CTech* t, int i) { return t ? t->GetStep(i) : nullptr; }
    static int GetStepIndex(CTech* t, const CStep* s) { return t ? t->GetStepIndex(s) : 0; }
    static CStep* FirstStep(const CTech* t) { return t ? t->FirstStep() : nullptr; }
    static CStep* LastStep(const CTech* t) { return t ? t->LastStep() : nullptr; }
    static int CountSpec(const CTech* t) { return t ? t->CountSpec() : 0; }
    static CSpec* GetSpec(CTech* t, int i) { return t ? t->GetSpec(i) : nullptr; }
    static CSpec* FirstSpec(const CTech* t) { return t ? t->FirstSpec() : nullptr; }
    static CSpec* LastSpec(const CTech* t) { return t ? t->LastSpec() : nullptr; }
    static int GetSpecIndex(CTech* t, const char* value) { return t ? t->GetSpecIndex(value) : 0; }
    static CPass* Pass(CTech* t, CStep* step, const char* value) {
        return t ? t->Pass(step, value) : nullptr;
    }
    static CPass* GetPass(CTech* t, int i, int j) { return t ? t->GetPass(i, j) : nullptr; }
    static void AppendStep(CTech* t, CObject* target);
    static void InsertStep(CTech* t, CObject* target, int position);
    static bool RemoveStep(CTech* t, int i);
    static void ReplaceStep(CTech* t, CObject* target, int i);
    static void ExchangeStep(CTech* t, int i, int j);
    static void MoveStep(CTech* t, int i, int j);
    static void AppendSpec(CTech* t, const char* value);
    static bool RemoveSpec(CTech* t, int i);

    // The handlers run when a job enters a pass of this technology (check
    // "enter") and after it entered (after "enter"); null until made.
    CConstraintList** EnterCheckSlot() { return &enterCheck_; }
    CConstraintList** AfterEnterSlot() { return &afterEnter_; }
    CConstraintList* GetEnterCheck() const { return enterCheck_; }
    CConstraintList* GetAfterEnter() const { return afterEnter_; }
    // The station job through which the enter checks see a job.
    CStationJob* GetCheckJob() { return &checkJob_; }

  protected:
    // A step was taken out of the route by RemoveStep; it still exists.
    virtual void StepUnlinked(CStep*) {}

  private:
    CList<CStep> steps_;
    CHashList<CSpec> specs_;
    CConstraintList* enterCheck_ = nullptr;
    CConstraintList* afterEnter_ = nullptr;
    CStationJob checkJob_;
};

}  // namespace tav

#endif
