/*
 * Chooses which direction of a branch a job takes, and turns technologies under construction into
 * branches without changing their address. A branch keeps a cursor, activeDir_, which IncActiveDir
 * advances according to the type and GetActiveStep resolves to the step a job enters; Operate
 * joins the two. PutProb balances each change against the first direction and then rechecks the
 * cursor. For a conversion, CheckConvert walks the targets before it changes them, then calls
 * ConvertToBranch on those it collected, while their steps and passes switch behaviour through
 * type codes. The kept check marks are shared by all branches.
 */
#include "branch.h"

#include <stdexcept>
#include <string>
#include <unordered_set>
#include "distrib.h"
#include "krnlup.h"
#include "property.h"
#include "stack.h"
#include "station.h"
#include "tavexceptions.h"

namespace tav {

// ---- CDir ----

CDir::CDir(CBranch* branch) : CStep(branch) {
    PutObjType(OtDir);
}

CDir::~CDir() {
    CleanUp();
}

void CDir::CleanUp() {
    PutDirStep(nullptr);
}

void CDir::PutStation(CObject* target) {
    CStep* step = GetDirStep();
    // The old entry step survives only if the new target is the very technology it belongs to.
    if (step && (CObject::GetObjType(target) != OtTech || step->GetTech() != target))
        PutDirStep(nullptr);
    CStep::PutStation(target);
}

void CDir::PutDirStep(CStep* step) {
    // The new step is referenced before the old one is released, so putting the same step again
    // cannot drop its last reference in between.
    CObject::IncRef(step);
    if (CStep* old = GetDirStep()) old->DecRef();
    dirStep_ = ObjRef(step);
}

// ---- CBranch ----

CBranch::CBranch() {
    PutObjType(OtBranch);
    BranchProperties().setDefaults(this);
}

CBranch::~CBranch() = default;

CStep* CBranch::NewStep() {
    return new (BranchDirAdmin) CDir(this);
}

CPass* CBranch::NewPass() {
    return new (BranchPassAdmin) CDirPass;
}

void CBranch::AppendStep(CObject* target) {
    // Read before the step is added: the first direction of an empty branch keeps its default 1.0,
    // and only later ones start at 0.0.
    const bool had = CountStep() > 0;
    CTech::AppendStep(target);
    if (had) Dir(CountStep())->PutProb(0.0);
}

void CBranch::InsertStep(CObject* target, int position) {
    const int count = CountStep();
    CTech::InsertStep(target, position);
    if (count > 0) {
        // A negative position and count + 1 both mean the end. Inserting at 1 makes the new
        // direction first with 0.0, while the former first keeps its share at position 2.
        const int at = position < 0 || position == count + 1 ? count + 1 : position;
        Dir(at)->PutProb(0.0);
    }
}

bool CBranch::RemoveStep(int i) {
    return CTech::RemoveStep(i);
}

// Clears the cursor, a plain pointer that would otherwise dangle, and then passes the share on.
// With 0.7 and 0.3, removing the first leaves the other with 1.0; removing the last direction
// leaves nobody to receive it.
void CBranch::StepUnlinked(CStep* step) {
    auto* dir = static_cast<CDir*>(step);
    if (activeDir_ == dir) activeDir_ = nullptr;
    if (CountStep() > 0) Dir(1)->PutProb(Dir(1)->GetProb() + dir->GetProb());
}

double CBranch::GetProb(int i) {
    return Dir(i)->GetProb();
}

void CBranch::PutProb(int i, double x) {
    if (i <= 1) throw std::invalid_argument("the probability of the first branch cannot be set");
    // Written as a negation so that NaN is refused too.
    if (!(x >= 0.0)) throw std::invalid_argument("probability must not be less than 0.0");
    CDir* dir = Dir(i);
    CDir* first = Dir(1);
    // With 0.9 and 0.1, setting direction 2 to 0.3 gives d = 0.2 and leaves the first 0.7. A lower
    // x makes d negative and hands the difference back to the first.
    const double d = x - dir->GetProb();
    if (first->GetProb() < d)
        throw std::invalid_argument("probability could not be set, the value is too high");
    first->PutProb(first->GetProb() - d);
    dir->PutProb(x);
    VerifyActiveProb();
}

void CBranch::PutDirStep(int i, CStep* step) {
    if (i < 1 || i > CountStep()) throw "invalid position";
    CDir* dir = Dir(i);
    if (step && (!dir->LeadsToTech() || step->GetTech() != dir->GetStation()))
        throw "error: incompatible stations";
    dir->PutDirStep(step);
}

CStep* CBranch::GetDirStep(int i) {
    CDir* dir = Dir(i);
    if (!dir->LeadsToTech()) {
        // Reading also tidies up: an entry step left over from a target that is now no technology
        // is released here.
        if (dir->GetDirStep()) dir->PutDirStep(nullptr);
        return nullptr;
    }
    return dir->GetDirStep();
}

void CBranch::PutType(int type) {
    if (type < BtSort || type > BtStatic) throw std::invalid_argument("invalid branch type");
    type_ = static_cast<BranchType>(type);
    VerifyActiveProb();
}

void CBranch::SetActiveDir(int i) {
    if (type_ == BtRandom) {
        // A direction without a share is ignored silently, and the previous active direction
        // stays.
        if (GetProb(i) > 0.0) activeDir_ = Dir(i);
        return;
    }
    activeDir_ = i == 0 ? nullptr : Dir(i);
}

void CBranch::RestoreActiveDir(CDir* dir) {
    if (dir && dir->GetTech() == this && GetStepIndex(dir) > 0) activeDir_ = dir;
}

CStep* CBranch::GetActiveStep() {
    CDir* dir = activeDir_;
    if (!dir) return nullptr;
    if (!dir->LeadsToTech()) return dir;
    if (CStep* step = dir->GetDirStep()) return step;
    auto* tech = static_cast<CTech*>(dir->GetStation());
    // The default entry is stored, so later calls return this same step even if another step is
    // put in front of it. An empty technology gives null.
    CStep* first = tech->FirstStep();
    dir->PutDirStep(first);
    return first;
}

CDir* CBranch::NextDir(CDir* d) const {
    CStep* next = d ? d->NextRight() : nullptr;
    return static_cast<CDir*>(next ? next : FirstStep());
}

namespace {

bool Visited(const std::vector<CDir*>* visited, const CDir* dir) {
    if (!visited) return false;
    for (const CDir* v : *visited)
        if (v == dir) return true;
    return false;
}

}  // namespace

CStep* CBranch::IncActiveDir(const std::vector<CDir*>* visited) {
    if (CountStep() == 0) {
        activeDir_ = nullptr;
        return nullptr;
    }
    if (type_ == BtRandom) {
        // Only directions with a positive share can become active: the first
        // at which the sum reaches the threshold, else the last such one.
        double total = 1.0;
        bool any = false;
        for (CStep* s = FirstStep(); s; s = s->NextRight()) {
            auto* d = static_cast<CDir*>(s);
            if (d->IsConditional() || Visited(visited, d))
                total -= d->GetProb();
            else if (d->GetProb() > 0.0)
                any = true;
        }
        if (!any) {
            activeDir_ = nullptr;
            return nullptr;
        }
        const double threshold = NextRnd01() * total;
        double sum = 0.0;
        CDir* chosen = nullptr;
        for (CStep* s = FirstStep(); s; s = s->NextRight()) {
            auto* d = static_cast<CDir*>(s);
            if (d->IsConditional() || Visited(visited, d) || !(d->GetProb() > 0.0)) continue;
            // Remembered before the comparison, so rounding that keeps the sum below the threshold
            // still leaves a valid choice.
            chosen = d;
            sum += d->GetProb();
            if (sum >= threshold) break;
        }
        activeDir_ = chosen;
        return GetActiveStep();
    }
    CDir* start;
    if (!activeDir_)
        start = NextDir(nullptr);
    else
        start = type_ == BtStatic ? activeDir_ : NextDir(activeDir_);
    CDir* d = start;
    while (d->IsConditional()) {
        d = NextDir(d);
        // Back at the start after a full round means that every direction is conditional, so none
        // becomes active.
        if (d == start) {
            activeDir_ = nullptr;
            return nullptr;
        }
    }
    activeDir_ = d;
    return GetActiveStep();
}

void CBranch::VerifyActiveProb() {
    if (type_ == BtRandom && activeDir_ && activeDir_->GetProb() == 0.0) IncActiveDir(nullptr);
}

CStep* CBranch::Operate(int i, CDir** dir) {
    if (dir) *dir = nullptr;
    if (i != 0) SetActiveDir(i);
    if (!activeDir_ && !IncActiveDir(nullptr)) return nullptr;
    if (dir) *dir = activeDir_;
    // Resolved before the cursor moves, since the job gets the current direction and the next call
    // gets the following one.
    CStep* result = GetActiveStep();
    IncActiveDir(nullptr);
    return result;
}

int CBranch::CountConditional() const {
    int n = 0;
    for (CStep* s = FirstStep(); s; s = s->NextRight())
        if (s->GetConditional() != 0) ++n;
    return n;
}

int CBranch::CountFix() const {
    return CountStep() - CountConditional();
}

namespace {

bool g_clearCheck = true;
std::vector<ObjRef> g_keptMarks;

}  // namespace

void CBranch::PutUnderCheck(bool flag) {
    // Only a change from unmarked to marked is noted, and only while clearing is off;
    // BranchResetCheck later unmarks the branches noted here.
    if (flag && !g_clearCheck && !underCheck_) g_keptMarks.emplace_back(this);
    underCheck_ = flag;
}

void BranchKeepCheck() {
    g_clearCheck = false;
}

void BranchResetCheck() {
    for (const ObjRef& r : g_keptMarks)
        if (CBranch* b = r.GetAs<CBranch>()) b->CheckReset();
    g_keptMarks.clear();
    g_clearCheck = true;
}

bool BranchClearsCheck() {
    return g_clearCheck;
}

// These forms throw on a null branch because they change or hand out something, unlike the reading
// forms, which return a default.
void CBranch::PutProb(CBranch* b, int i, double x) {
    if (!b) throw NullpointerException("PutProb", -1);
    b->PutProb(i, x);
}

void CBranch::PutType(CBranch* b, int type) {
    if (!b) throw NullpointerException("PutType", -1);
    b->PutType(type);
}

void CBranch::SetActiveDir(CBranch* b, int i) {
    if (!b) throw NullpointerException("SetActiveDir", -1);
    b->SetActiveDir(i);
}

CStep* CBranch::Operate(CBranch* b, int i) {
    if (!b) throw NullpointerException("Operate", -1);
    return b->Operate(i);
}

// ---- technologies under construction ----

CTmpStep::CTmpStep(CBranch* tech) : CDir(tech) {
    PutObjType(OtTmpStep);
}

void CTmpStep::ConvertToDir(bool flag) {
    // The type code changes first, as CTmpPass reads it to decide how a pass behaves.
    PutObjType(OtDir);
    // the passes of the step now end their routes
    Mark(Change::Routes);
    PutDirStep(nullptr);
    CTech* tech = GetTech();
    if (!flag || !tech) return;
    const int i = tech->GetStepIndex(this);
    // A step that is not yet in the list has no position, hence no passes to find.
    if (i == 0) return;
    for (CSpec* spec = tech->FirstSpec(); spec; spec = spec->NextRight())
        spec->ListElement(i)->PutReturn(true);
}

// Asked anew on each call, so existing passes turn into direction passes with their step and need
// not be replaced.
bool CTmpPass::OfTechnology() const {
    return CObject::GetObjType(GetStep()) == OtTmpStep;
}

CPass* CTmpPass::RightPass() {
    return OfTechnology() ? CPass::RightPass() : CDirPass::RightPass();
}

CPass* CTmpPass::PassId() {
    return OfTechnology() ? CPass::PassId() : CDirPass::PassId();
}

CTmpTech::CTmpTech() {
    // The CBranch constructor has already set the branch type; this overrides it until a
    // conversion.
    PutObjType(OtTech);
}

CTmpTech::~CTmpTech() {
    // A conversion moves the object to BranchAdmin, so it has to be moved back before its memory
    // is released.
    if (GetAdmin() && GetAdmin() != TechAdmin) TechAdmin->Add(this);
}

CStep* CTmpTech::NewStep() {
    auto* step = new (TechStepAdmin) CTmpStep(this);
    // Passes false because the new step is not linked yet; NewPass sets the return flag for passes
    // made after the conversion.
    if (GetObjType() == OtBranch) step->ConvertToDir(false);
    return step;
}

CPass* CTmpTech::NewPass() {
    auto* pass = new (TechPassAdmin) CTmpPass;
    if (GetObjType() == OtBranch) pass->PutReturn(true);
    return pass;
}

namespace {

// A technology under construction that a conversion would make a branch.
CTmpTech* Convertible(CObject* o) {
    return CObject::GetObjType(o) == OtTech ? dynamic_cast<CTmpTech*>(o) : nullptr;
}

// A receiver whose technology targets are converted and whose branch
// targets are walked.
bool Converting(const CObject* o) {
    if (CObject::GetObjType(o) == OtTech) return true;
    auto* b = CObject::GetObjType(o) == OtBranch ? dynamic_cast<const CBranch*>(o) : nullptr;
    return b && b->IsConverted();
}

// The command name, else the display name.
std::string Named(CObject* o) {
    const char* name = GetObjectCmd(o);
    if (!name || !*name) name = GetObjName(o);
    return name && *name ? name : "(unnamed)";
}

}  // namespace

// Walks depth first with its own stack, so long chains do not use up the C stack. For receiver A
// and target B with a step to C, both B and C are collected and converted; if C has a step to A,
// the call throws instead.
int CTmpTech::CheckConvert(CTech* receiver, CObject* target) {
    if (!receiver || !Converting(receiver)) return 0;
    // Walked targets are technologies (converted on the way) and converted
    // branches; the path holds the objects the walk is inside. The objects
    // walked form no ring (every route added among them passed this check),
    // so the walk can lead back only to the receiver, and only when a step
    // targets it: otherwise sealed objects are not entered.
    const bool mayReturn = receiver->RefCount() > 0;
    struct Frame {
        CTech* tech;
        CStep* next;
    };
    std::vector<Frame> path;
    std::unordered_set<const CObject*> inside;
    std::unordered_set<const CObject*> done;
    std::vector<CTmpTech*> convert;
    std::vector<CTmpTech*> walked;
    auto enter = [&](CObject* t) {
        CTmpTech* tech = Convertible(t);
        const bool walks = tech || (CObject::GetObjType(t) == OtBranch && Converting(t));
        if (!walks) return;
        // Only objects on the current path count as a ring. One reached by two separate routes is
        // legal, and done keeps it from being walked twice.
        if (inside.count(t))
            throw std::invalid_argument("cannot convert: " + Named(path.back().tech) +
                                        " leads back to " + Named(t));
        auto* own = tech ? tech : dynamic_cast<CTmpTech*>(t);
        if (own && own->sealed_ && !mayReturn) return;
        if (!done.insert(t).second) return;
        if (tech) convert.push_back(tech);
        if (own) walked.push_back(own);
        auto* as = static_cast<CTech*>(t);
        path.push_back({as, as->FirstStep()});
        inside.insert(t);
    };
    // The receiver's frame has no next step and is never popped; the loop ends when it alone
    // remains.
    path.push_back({receiver, nullptr});
    inside.insert(receiver);
    enter(target);
    while (path.size() > 1) {
        Frame& f = path.back();
        if (!f.next) {
            inside.erase(f.tech);
            path.pop_back();
            continue;
        }
        CObject* t = f.next->GetStation();
        // Advanced before enter runs, because enter may grow path and invalidate f.
        f.next = f.next->NextRight();
        if (t) enter(t);
    }
    // Conversion waits until the whole walk has succeeded, so a ring found late leaves every
    // object as it was.
    for (CTmpTech* t : convert) t->ConvertToBranch();
    for (CTmpTech* t : walked) t->sealed_ = true;
    return 0;
}

void CTmpTech::ConvertToBranch() {
    if (GetObjType() == OtBranch) return;
    PutObjType(OtBranch);
    // From here on CheckConvert treats this branch as converting, so technologies added to it
    // later are converted as well.
    MarkConverted();
    PutType(BtLoad);
    PutParallelMin(-1);
    PutParallelMax(-1);
    for (CStep* s = FirstStep(); s; s = s->NextRight())
        static_cast<CTmpStep*>(s)->ConvertToDir(true);
    BranchAdmin->Add(this);
    TechToBranch(this);
}

}  // namespace tav
