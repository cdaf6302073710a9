// Branches and their directions, and the technologies under construction that
// the command layer makes: a CTmpTech is a branch in memory that starts out as,
// and behaves as, a technology (type 15), so that it can become a branch in
// place without changing its address.
//
// Probabilities: the first direction takes the remainder, so appending,
// inserting and removing directions keep the sum of a branch's probabilities.
#ifndef TAV_BRANCH_H
#define TAV_BRANCH_H

#include <vector>
#include "tech.h"

namespace tav {

class CBranch;
class CDate;
class CStationJob;
class CStationJobCont;
class CCheckList;
struct CSpaceClaim;

// A direction of a branch: a step with a probability, a tag and, when it
// leads to a technology, the step of that technology where the job enters.
class TAV_API CDir : public CStep {
  public:
    CDir() : CDir(nullptr) {}
    explicit CDir(CBranch* branch);
    ~CDir() override;

    // Releases the target step.
    void CleanUp();

    // A target that is no technology, or one that the target step does not
    // belong to, clears the target step.
    void PutStation(CObject* target) override;

    // The target step; null when none or when it ended.
    CStep* GetDirStep() const { return dirStep_.GetAs<CStep>(); }
    // Releases the old target step and references the new one (null allowed).
    void PutDirStep(CStep* step);

    double GetProb() const { return prob_; }
    void PutProb(double p) { prob_ = p; }
    bool IsConditional() const { return GetConditional() != 0; }
    // The target is a technology (not a branch, converted or not).
    bool LeadsToTech() const { return GetStationType() == OtTech; }
    int GetTag() const { return tag_; }
    // Negative tags are stored as -1.
    void PutTag(int tag) { tag_ = tag < 0 ? -1 : tag; }

    // The entry check of this direction for sj's job: records what it enters
    // under parent; date moves to the possible entry date.
    TransferStatus CheckEnter(CStationJob* sj, CStationJobCont* parent, CDate* date, bool* pending);

  private:
    ObjRef dirStep_;
    double prob_ = 1.0;
    int tag_ = -1;
};

// A pass of a direction: the job returns after it.
class TAV_API CDirPass : public CPass {
  public:
    CDirPass() : CPass(true) {}

    // No pass follows on the route of a direction.
    CPass* RightPass() override { return nullptr; }
    // Each direction's pass is its own route instance.
    CPass* PassId() override { return this; }

  protected:
    explicit CDirPass(bool returnFlag) : CPass(returnFlag) {}
};

class TAV_API CBranch : public CTech {
  public:
    // Sort branch, parallel 1/1, not converted; the spec "*".
    CBranch();
    ~CBranch() override;

    CStep* NewStep() override;
    CPass* NewPass() override;

    // The technology's operations; a direction added to a branch that has
    // directions starts with probability 0.0, and a removed direction's
    // probability goes to the (new) first direction.
    void AppendStep(CObject* target) override;
    void InsertStep(CObject* target, int position) override;
    bool RemoveStep(int i) override;

    // Probability of direction i (index error outside).
    double GetProb(int i);
    // Sets direction i's probability; the first direction takes the
    // difference. Refuses i <= 1, x < 0 and a difference the first direction
    // cannot give (std::invalid_argument, nothing changes).
    void PutProb(int i, double x);
    // Tag of direction i (negative stored as -1).
    void PutTag(int i, int tag) { Dir(i)->PutTag(tag); }
    int GetTag(int i) { return Dir(i)->GetTag(); }
    // Target step of direction i: "invalid position" for a missing direction,
    // "error: incompatible stations" for a step of another technology than
    // the direction's target; null clears.
    void PutDirStep(int i, CStep* step);
    // Target step of direction i; cleared (null) when it leads to no
    // technology.
    CStep* GetDirStep(int i);

    BranchType GetType() const { return type_; }
    // A load or balance branch that keeps one direction: its directions'
    // entry checks compete for one place, so a station two of them lead to
    // counts the job there once.
    bool CountsOnce() const;
    // The record of such a branch in which the record found, an earlier
    // record of a check list at the station now checked under parent (the
    // last record when null), meets that check first, or null: the job
    // counts there once per direction of it. ownDir gets the record just
    // below it on the check's side (null for the check itself). Records go
    // up by their stack parents, else their predecessors.
    static const CStationJobCont* OnceMeeting(CCheckList* list, const CStationJobCont* found,
                                              const CStationJobCont* parent,
                                              const CStationJobCont** ownDir);
    // The record just below meet on record's way up, or null when meet is
    // not on it.
    static const CStationJobCont* DirectionOf(CCheckList* list, const CStationJobCont* record,
                                              const CStationJobCont* meet);
    // Sets the type (invalid argument outside 0..4), then VerifyActiveProb.
    void PutType(int type);
    int GetParallelMin() const { return parallelMin_; }
    int GetParallelMax() const { return parallelMax_; }
    // Negative values other than -2 are stored as -1.
    void PutParallelMin(int v) { parallelMin_ = ParallelValue(v); }
    void PutParallelMax(int v) { parallelMax_ = ParallelValue(v); }
    bool IsConverted() const { return converted_; }

    // 0: none; else direction i (index error). A random branch takes only a
    // direction with a positive probability (and gives the index error for 0).
    void SetActiveDir(int i);
    // Position of the active direction; 0 when none.
    int GetActiveDir() { return activeDir_ ? GetStepIndex(activeDir_) : 0; }
    // The active direction itself; null when none.
    CDir* GetActiveDirection() const { return activeDir_; }
    // Makes dir active when it is still a direction of this branch.
    void RestoreActiveDir(CDir* dir);
    // The step a job takes through the active direction: the direction, or
    // for a direction into a technology its target step (the technology's
    // first step when unset, which is then stored). Null when none active.
    CStep* GetActiveStep();
    // Moves the active direction on by the branch's type, passing over
    // conditional directions and those in visited; returns GetActiveStep.
    CStep* IncActiveDir(const std::vector<CDir*>* visited);
    // A random branch whose active direction has probability 0 moves on.
    void VerifyActiveProb();
    // Hands out a direction for a placement without check: i != 0 makes
    // direction i active first; returns the active step, then moves on.
    // dir, when given, receives the direction handed out.
    CStep* Operate(int i, CDir** dir = nullptr);
    int CountConditional() const;
    int CountFix() const;

    // The entry check: the directions sj's job takes, recorded in sj's check
    // list (the branch's record first, then those of the kept directions);
    // date moves to the possible entry date. A failure leaves the records
    // for the caller's rollback. reentry allows a check of a branch under
    // check.
    TransferStatus CheckEnter(CStationJob* sj, CPass** pass, CStationJobCont* parent, CDate* date,
                              long long limit, bool* pending, bool reentry);
    // Whether enough directions have space: 0 or 27 (space). The stations
    // claimed tentatively stand in claims, each with its claim, for the
    // caller to give back (CStation::uncheckLoad).
    TransferStatus precheckSpace(CStationJob* sj, std::vector<CSpaceClaim>* claims);
    // Whether enough directions lead to stations without an input down: 0
    // or 21 (todown); pending when a down found has a known end.
    TransferStatus precheckStationDown(CStationJob* sj, bool* pending);

    // The under-check mark.
    bool IsUnderCheck() const { return underCheck_; }
    void PutUnderCheck(bool flag);
    void CheckReset() { underCheck_ = false; }

    // Forms for a branch that may be null.
    static int GetType(const CBranch* b) { return b ? b->type_ : 0; }
    static double GetProb(CBranch* b, int i) { return b ? b->GetProb(i) : 0.0; }
    static int GetTag(CBranch* b, int i) { return b ? b->GetTag(i) : -1; }
    static int GetActiveDir(CBranch* b) { return b ? b->GetActiveDir() : 0; }
    static CStep* GetActiveStep(CBranch* b) { return b ? b->GetActiveStep() : nullptr; }
    static void PutProb(CBranch* b, int i, double x);
    static void PutType(CBranch* b, int type);
    static void SetActiveDir(CBranch* b, int i);
    static CStep* Operate(CBranch* b, int i);

  protected:
    // The removed direction's probability goes to the first direction.
    void StepUnlinked(CStep* step) override;
    // The direction at i, as every step of a branch is one.
    CDir* Dir(int i) { return static_cast<CDir*>(GetStep(i)); }
    void MarkConverted() { converted_ = true; }

  private:
    static int ParallelValue(int v) { return v < 0 && v != -2 ? -1 : v; }

    // The parallel minimum and maximum as a check counts them (all, pass and
    // values beyond the fixed directions give their number), and the number
    // of attempts.
    void CheckLimits(int* min, int* max, int* attempts) const;
    // The minimum and the number of directions the pre-tests look at.
    void PrecheckLimits(int* min, int* attempts) const;
    // The pre-tests, inside the branches of path; starts holds where each
    // branch of path began in claims.
    TransferStatus PrecheckSpaceIn(CStationJob* sj, std::vector<CSpaceClaim>* claims,
                                   std::vector<const CBranch*>* path, std::vector<size_t>* starts);
    TransferStatus PrecheckDownIn(CStationJob* sj, bool* pending,
                                  std::vector<const CBranch*>* path);

    // The next direction after d, wrapping; the first for null.
    CDir* NextDir(CDir* d) const;

    bool converted_ = false;
    bool underCheck_ = false;
    BranchType type_ = BtSort;
    CDir* activeDir_ = nullptr;
    int parallelMin_ = 1;
    int parallelMax_ = 1;
};

// Checks, pre-tests and placements nested deeper than this many branches,
// and stays whose route holds this many levels, answer as a cycle does, so
// that they stay within the C stack and routes do not grow without end.
inline constexpr int kMaxBranchNesting = 1000;

// While kept, a finished entry check leaves its branch marked; ResetCheck
// clears the marks so kept and switches the end-of-check clearing on again.
TAV_API void BranchKeepCheck();
TAV_API void BranchResetCheck();
// Whether a finished check clears its branch's mark.
TAV_API bool BranchClearsCheck();

// A step of a technology under construction (type 17 while it is one).
class TAV_API CTmpStep : public CDir {
  public:
    explicit CTmpStep(CBranch* tech);
    // Makes the step a direction (type 6, no target step); with flag, its
    // pass in every spec gets return set.
    void ConvertToDir(bool flag);
};

// A pass of a technology under construction: a technology pass while its
// step has type 17, a direction pass afterwards.
class TAV_API CTmpPass : public CDirPass {
  public:
    CTmpPass() : CDirPass(false) {}
    CPass* RightPass() override;
    CPass* PassId() override;

  private:
    bool OfTechnology() const;
};

class TAV_API CTmpTech : public CBranch {
  public:
    // A branch in memory with the type code of a technology.
    CTmpTech();
    // Returns to TechAdmin, the registry its block came from.
    ~CTmpTech() override;

    CStep* NewStep() override;
    CPass* NewPass() override;

    // The conversion check of a step of receiver that gets target: a
    // technology reached from a technology or converted branch becomes a
    // branch, through technologies and converted branches (not through plain
    // branches). A walk that comes back to an object it is inside throws
    // std::invalid_argument before anything changes. Gives 0.
    static int CheckConvert(CTech* receiver, CObject* target);
    // Makes this technology a load branch taking all directions, each
    // returning after its pass; nothing when already a branch.
    void ConvertToBranch();

  private:
    // Kept by CheckConvert: every object a conversion walk passed through
    // leads to no technology any more (each was converted on the way). Only
    // checked step targets add routes to a walked object, and each such
    // target is converted when it is reached, so the flag stays true; a
    // later walk need not enter this object again unless it looks for a way
    // back to its receiver. A branch made by `convert` alone starts false.
    bool sealed_ = false;
};

}  // namespace tav

#endif
