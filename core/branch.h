// Branches and their directions, and the technologies under construction that
// the command layer makes: a CTmpTech is a branch in memory that starts out as,
// and behaves as, a technology (type 15), so that it can become a branch in
// place without changing its address.
//
// Probabilities: the first direction takes the remainder, so appending,
// inserting and removing directions keep the sum of a branch's probabilities.
#ifndef TAV_BRANCH_H
#define TAV_BRANCH_H

#include "tech.h"

namespace tav {

class CBranch;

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
    int GetTag() const { return tag_; }
    // Negative tags are stored as -1.
    void PutTag(int tag) { tag_ = tag < 0 ? -1 : tag; }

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

    BranchType GetType() const { return type_; }
    int GetParallelMin() const { return parallelMin_; }
    int GetParallelMax() const { return parallelMax_; }
    // Negative values other than -2 are stored as -1.
    void PutParallelMin(int v) { parallelMin_ = ParallelValue(v); }
    void PutParallelMax(int v) { parallelMax_ = ParallelValue(v); }
    bool IsConverted() const { return converted_; }
    // The active direction; null when none.
    CStep* GetActiveStep() const { return activeDir_; }

  protected:
    // The removed direction's probability goes to the first direction.
    void StepUnlinked(CStep* step) override;
    // The direction at i, as every step of a branch is one.
    CDir* Dir(int i) { return static_cast<CDir*>(GetStep(i)); }

  private:
    static int ParallelValue(int v) { return v < 0 && v != -2 ? -1 : v; }

    bool converted_ = false;
    bool underCheck_ = false;
    BranchType type_ = BtSort;
    CStep* activeDir_ = nullptr;
    int parallelMin_ = 1;
    int parallelMax_ = 1;
};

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

    // The conversion check of a step of receiver that gets target.
    // LATER(branches): a technology as a step target is converted; nothing
    // can make one yet.
    static int CheckConvert(CTech* receiver, CObject* target);
};

}  // namespace tav

#endif
