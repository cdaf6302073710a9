// Branch entry checks: the directions a job takes, kept as candidates sorted
// by possible entry date and load, and the cheap space and down pre-tests.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "branch.h"
#include "date.h"
#include "job.h"
#include "station.h"
#include "stjob.h"

namespace tav {

namespace {

int g_nesting = 0;

struct Nesting {
    Nesting() { ++g_nesting; }
    ~Nesting() { --g_nesting; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    static bool TooDeep() { return g_nesting > kMaxBranchNesting; }
};

bool IsStation(const CObject* o) {
    const unsigned t = CObject::GetObjType(o);
    return t == OtMachine || t == OtQueue;
}

// A kept direction: its possible entry date, its load figure and the first
// record its check made.
struct Candidate {
    const CDir* dir;
    long long date;
    int load;
    CStationJobCont* first;
};

bool Kept(const std::vector<Candidate>& kept, const CDir* dir) {
    for (const Candidate& c : kept)
        if (c.dir == dir) return true;
    return false;
}

// The integer sum of the station loads, truncated at each addition and
// saturated (an infinite load counts as the largest value).
int AddLoad(int sum, double load) {
    const double t = static_cast<double>(sum) + load;
    if (std::isnan(t)) return sum;
    if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(t);
}

// The average load of the stations recorded after freeze.
int LoadFigure(CStationJobCont* freeze) {
    int sum = 0;
    int count = 0;
    for (CStationJobCont* r = freeze ? freeze->NextRight() : nullptr; r; r = r->NextRight()) {
        if (!IsStation(r->GetStation())) continue;
        sum = AddLoad(sum, static_cast<CStation*>(r->GetStation())->GetLoad(BsqAll, PsqAll));
        ++count;
    }
    return count ? sum / count : 0;
}

// Whether a station record of a kept direction needs a setup change.
bool NeedsSetup(CStationJob* sj, const std::vector<Candidate>& kept) {
    for (const Candidate& c : kept) {
        CStationJobCont* end = sj->CheckRangeEnd(c.first);
        for (CStationJobCont* r = c.first; r && r != end; r = r->NextRight())
            if (IsStation(r->GetStation()) && r->GetStationJob()->GetSetups()->RequiredCount() > 0)
                return true;
    }
    return false;
}

}  // namespace

// ---- one direction ----

TransferStatus CDir::CheckEnter(CStationJob* sj, CStationJobCont* parent, CDate* date,
                                bool* pending) {
    if (pending) *pending = false;
    CJob* job = CStationJob::GetJob(sj);
    CTech* branch = GetTech();
    if (!job || !branch) return TsError;
    CPass* p = CTech::Pass(branch, this, job->GetSpec());
    if (!p) return TsBranchPass;
    const TransferStatus s = p->CheckEnter(sj, job, date, -1);
    if (s != TsAble) return s;
    if (LeadsToTech()) {
        auto* tech = static_cast<CTech*>(GetStation());
        CStep* step = GetDirStep();
        if (!step) step = tech->FirstStep();
        CStationJobCont* record = sj->CheckedTech(tech, p, parent);
        if (parent) record->PutStackParent(parent);
        parent = nullptr;
        // the direction's own needs, debited when the job enters the
        // technology, are checked as a station checks those of its pass
        const TransferStatus need = CheckNeed(record->GetQuantity(), record->GetNetNeeds());
        if (need != TsAble) return need;
        p = step ? CTech::Pass(tech, step, job->GetSpec()) : nullptr;
    }
    if (!p) return TsBranchPass;
    CObject* target = p->GetStation();
    if (IsStation(target))
        return static_cast<CStation*>(target)->CheckEnter(sj, p, parent, date, -1, pending);
    if (CObject::GetObjType(target) == OtBranch)
        return static_cast<CBranch*>(target)->CheckEnter(sj, &p, parent, date, -1, pending, false);
    return TsError;
}

// ---- the branch ----

void CBranch::CheckLimits(int* min, int* max, int* attempts) const {
    const int fix = CountFix();
    auto clamp = [fix](int v) { return v < 0 || v > fix ? fix : v; };
    *min = clamp(parallelMin_);
    *max = clamp(parallelMax_);
    *attempts = type_ == BtLoad || type_ == BtBalance ? CountStep() : *max;
}

bool CBranch::CountsOnce() const {
    if (type_ != BtLoad && type_ != BtBalance) return false;
    int min = 0;
    int max = 0;
    int attempts = 0;
    CheckLimits(&min, &max, &attempts);
    return max <= 1;
}

namespace {

// A record's way up a check list: its stack parent, else its predecessor.
const CStationJobCont* Up(const CStationJobCont* r) {
    return r->GetStackParent() ? r->GetStackParent() : r->NextLeft();
}

}  // namespace

const CStationJobCont* CBranch::DirectionOf(CCheckList* list, const CStationJobCont* record,
                                            const CStationJobCont* meet) {
    // Stack parents stand earlier in the list; the bound only ends a broken
    // chain.
    int guard = list->Length() + 1;
    for (const CStationJobCont* r = record; r && guard-- > 0; r = Up(r))
        if (Up(r) == meet) return r;
    return nullptr;
}

const CStationJobCont* CBranch::OnceMeeting(CCheckList* list, const CStationJobCont* found,
                                            const CStationJobCont* parent,
                                            const CStationJobCont** ownDir) {
    const int bound = list->Length() + 1;
    std::vector<const CStationJobCont*> above;
    int guard = bound;
    for (const CStationJobCont* r = Up(found); r && guard-- > 0; r = Up(r)) above.push_back(r);
    guard = bound;
    const CStationJobCont* below = nullptr;
    for (const CStationJobCont* r = parent ? parent : list->Last(); r && guard-- > 0;
         below = r, r = Up(r)) {
        if (std::find(above.begin(), above.end(), r) == above.end()) continue;
        if (CObject::GetObjType(r->GetStation()) != OtBranch ||
            !static_cast<const CBranch*>(r->GetStation())->CountsOnce())
            return nullptr;
        if (ownDir) *ownDir = below;
        return r;
    }
    return nullptr;
}

void CBranch::PrecheckLimits(int* min, int* attempts) const {
    int max = 0;
    CheckLimits(min, &max, attempts);
    // The check of a sort, static or random branch starts at the active
    // direction or draws one: the pre-tests look at every direction, so that
    // they never keep a job waiting that the check would let go.
    *attempts = CountStep();
}

TransferStatus CBranch::CheckEnter(CStationJob* sj, CPass** pass, CStationJobCont* parent,
                                   CDate* date, long long limit, bool* pending, bool reentry) {
    if (pending) *pending = false;
    if (!pass || !*pass) return TsError;
    if (underCheck_ && !reentry) return TsRecursion;
    CJob* job = CStationJob::GetJob(sj);
    if (!job) return TsError;
    // a branch whose end is decided takes no job any more
    if (IsEnding()) return TsStation;
    const Nesting nesting;
    if (Nesting::TooDeep()) return TsRecursion;
    // a route that comes round to this branch without returning nests one
    // level deeper at every turn: past the bound it answers as a cycle
    if (const CStack* route = sj ? sj->GetStack() : nullptr;
        route && route->Length() >= kMaxBranchNesting)
        return TsRecursion;
    // The mark goes on every way out unless kept; a kept one is cleared by
    // BranchResetCheck. A re-entered check leaves the outer check's mark.
    struct Mark {
        CBranch* branch;
        bool was;
        explicit Mark(CBranch* b) : branch(b), was(b->underCheck_) { b->PutUnderCheck(true); }
        ~Mark() {
            if (BranchClearsCheck()) {
                branch->underCheck_ = was;
            } else if (!was) {
                branch->underCheck_ = false;
                branch->PutUnderCheck(true);
            }
        }
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;
    } mark(this);

    TransferStatus result = (*pass)->CheckEnter(sj, job, date, limit);
    if (result != TsAble) return result;
    if (!activeDir_ || activeDir_->IsConditional()) IncActiveDir(nullptr);
    if (!activeDir_) return TsBranchDir;
    if (!job->IsSupplied()) return TsJobSupply;
    int min = 0;
    int max = 0;
    int attempts = 0;
    CheckLimits(&min, &max, &attempts);
    // a raw minimum of all, pass or beyond the fixed directions never stops
    // the attempts early
    const int stopMin = parallelMin_ < 0 || parallelMin_ > CountFix() ? -1 : parallelMin_;
    if (type_ == BtLoad) activeDir_ = Dir(1);
    // the record's quantity is looked up under parent
    CStationJobCont* own = sj->CheckedBranch(this, *pass, parent);
    if (parent) own->PutStackParent(parent);
    sj->CheckedBranch(own);
    if (CStep* step = (*pass)->GetStep()) {
        result = step->CheckNeed(own->GetQuantity(), own->GetNetNeeds());
        if (result != TsAble) return result;
    }

    std::vector<Candidate> kept;
    std::vector<CDir*> visited;
    TransferStatus failure = TsAble;
    for (int i = 1; i <= attempts; ++i) {
        CStationJobCont* freeze = sj->CheckFreeze();
        CDate work;
        work.Put(date ? date->Get() : Watch);
        CDir* dir = activeDir_;
        bool dp = false;
        const TransferStatus s = dir->CheckEnter(sj, own, &work, &dp);
        if (dp && pending) *pending = true;
        if (type_ == BtRandom) visited.push_back(dir);
        if (s != TsAble) {
            if (failure == TsAble) failure = s;
            sj->CheckRollback(freeze, TsError);
            if (s == TsConstraintError) break;
        } else if (work.IsInf() || Kept(kept, dir)) {
            // never enterable, or a direction already kept: dropped without
            // a failure
            sj->CheckRollback(freeze, TsError);
        } else {
            if (date && !date->IsInf() && date->Get() > work.Get()) work.Put(date->Get());
            const int load = type_ == BtLoad || type_ == BtBalance ? LoadFigure(freeze) : 0;
            const Candidate c{dir, work.Get(), load, freeze->NextRight()};
            size_t at = 0;
            while (at < kept.size() && kept[at].date <= c.date &&
                   !(kept[at].date == c.date && kept[at].load > c.load))
                ++at;
            if (at < kept.size()) {
                kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), c);
                if (static_cast<int>(kept.size()) > max) {
                    sj->CheckDropRange(kept.back().first);
                    kept.pop_back();
                }
            } else if (static_cast<int>(kept.size()) < max) {
                kept.push_back(c);
            } else {
                sj->CheckRollback(freeze, TsError);
            }
        }
        IncActiveDir(i == attempts ? nullptr : &visited);
        if (!activeDir_) {
            // a random branch out of directions to draw lets the kept ones
            // decide
            if (type_ == BtRandom) break;
            return TsBranchDir;
        }
        if (!kept.empty() && static_cast<int>(kept.size()) == max && date && !date->IsInf() &&
            kept.back().date <= date->Get() && kept.back().load == 0)
            break;
        if (stopMin >= 0 && attempts - i < stopMin - static_cast<int>(kept.size())) break;
    }

    if (static_cast<int>(kept.size()) < min) {
        // too few directions although none failed: no direction is there
        return failure != TsAble ? failure : TsBranchZero;
    }
    // a conditional direction taken for a setup is entered with the kept
    // ones, so its own entry date bounds theirs
    long long conditionalDate = LLONG_MIN;
    bool conditionalInf = false;
    if (CountConditional() > 0 && NeedsSetup(sj, kept)) {
        std::vector<ObjRef> conditional;
        for (CStep* s = FirstStep(); s; s = s->NextRight())
            if (s->GetConditional() != 0) conditional.emplace_back(s);
        for (const ObjRef& ref : conditional) {
            auto* dir = ref.GetAs<CDir>();
            if (!dir || dir->GetTech() != this) continue;
            CStationJobCont* freeze = sj->CheckFreeze();
            CDate work;
            work.Put(date ? date->Get() : Watch);
            bool dp = false;
            const TransferStatus s = dir->CheckEnter(sj, own, &work, &dp);
            if (s != TsAble) {
                sj->CheckRollback(freeze, TsError);
                return s;
            }
            if (work.IsInf())
                conditionalInf = true;
            else if (work.Get() > conditionalDate)
                conditionalDate = work.Get();
        }
    }
    if (kept.empty()) return TsBranchZero;
    if (date && !date->IsInf()) {
        if (kept.back().date > date->Get()) date->Put(kept.back().date);
        if (conditionalInf)
            date->Put(-1);
        else if (conditionalDate > date->Get())
            date->Put(conditionalDate);
    }
    return TsAble;
}

// ---- pre-tests ----

TransferStatus CBranch::precheckSpace(CStationJob* sj, std::vector<CSpaceClaim>* claims) {
    std::vector<const CBranch*> path;
    std::vector<size_t> starts;
    return PrecheckSpaceIn(sj, claims, &path, &starts);
}

TransferStatus CBranch::precheckStationDown(CStationJob* sj, bool* pending) {
    if (pending) *pending = false;
    std::vector<const CBranch*> path;
    return PrecheckDownIn(sj, pending, &path);
}

namespace {

// Whether b is one of the branches a pre-test is inside, or the walk is too
// deep: the direction reaching it fails.
bool Inside(const CBranch* b, const std::vector<const CBranch*>* path) {
    if (path->size() >= static_cast<size_t>(kMaxBranchNesting)) return true;
    for (const CBranch* p : *path)
        if (p == b) return true;
    return false;
}

// What station's claims in this pre-test hold where the claim and the stay
// asked now meet first in a load or balance branch that keeps one direction,
// or -1 for none: the check counts the job there once (CStation::CheckSpace),
// so the stay claims only what it needs beyond that. A branch's claims follow
// its own start in claims (starts, beside path), so a claim's innermost
// branch on path is the last one that started before it.
double CoveredBefore(const CObject* station, const std::vector<CSpaceClaim>* claims,
                     const std::vector<const CBranch*>* path, const std::vector<size_t>* starts) {
    bool load = false;
    for (const CBranch* b : *path) load = load || b->CountsOnce();
    if (!load) return -1.0;
    double covered = -1.0;
    for (size_t c = 0; c < claims->size(); ++c) {
        if ((*claims)[c].station != station) continue;
        size_t i = starts->size();
        while (i > 0 && (*starts)[i - 1] > c) --i;
        if (i > 0 && (*path)[i - 1]->CountsOnce())
            covered = (covered < 0 ? 0.0 : covered) + (*claims)[c].load;
    }
    return covered;
}

}  // namespace

TransferStatus CBranch::PrecheckSpaceIn(CStationJob* sj, std::vector<CSpaceClaim>* claims,
                                        std::vector<const CBranch*>* path,
                                        std::vector<size_t>* starts) {
    if (Inside(this, path)) return TsSpace;
    path->push_back(this);
    starts->push_back(claims->size());
    CJob* job = CStationJob::GetJob(sj);
    int min = 0;
    int attempts = 0;
    PrecheckLimits(&min, &attempts);
    int count = 0;
    size_t base = claims->size();
    int i = 0;
    for (CStep* s = FirstStep(); s && i < attempts; s = s->NextRight()) {
        ++i;
        CPass* p = job ? CTech::Pass(this, s, job->GetSpec()) : nullptr;
        if (p && p->GetEnable()) {
            CObject* target = s->GetStation();
            // the entry of a technology is not pre-tested: it counts as free
            TransferStatus status = TsAble;
            if (IsStation(target))
                status = static_cast<CStation*>(target)->precheckSpace(
                    sj, p, claims, nullptr, CoveredBefore(target, claims, path, starts));
            else if (CObject::GetObjType(target) == OtBranch)
                status = static_cast<CBranch*>(target)->PrecheckSpaceIn(sj, claims, path, starts);
            if (status != TsAble) {
                while (claims->size() > base) {
                    claims->back().station->uncheckLoad(claims->back().load);
                    claims->pop_back();
                }
            } else {
                ++count;
                base = claims->size();
            }
        }
        if (attempts - i < min - count || count >= min) break;
    }
    path->pop_back();
    starts->pop_back();
    return count < min ? TsSpace : TsAble;
}

TransferStatus CBranch::PrecheckDownIn(CStationJob* sj, bool* pending,
                                       std::vector<const CBranch*>* path) {
    if (Inside(this, path)) return TsToDown;
    path->push_back(this);
    CJob* job = CStationJob::GetJob(sj);
    int min = 0;
    int attempts = 0;
    PrecheckLimits(&min, &attempts);
    int count = 0;
    int i = 0;
    for (CStep* s = FirstStep(); s && i < attempts; s = s->NextRight()) {
        ++i;
        CPass* p = job ? CTech::Pass(this, s, job->GetSpec()) : nullptr;
        if (p && p->GetEnable()) {
            CObject* target = s->GetStation();
            TransferStatus status = TsAble;
            bool known = false;
            if (IsStation(target))
                status = static_cast<CStation*>(target)->precheckStationDown(&known);
            else if (CObject::GetObjType(target) == OtBranch)
                status = static_cast<CBranch*>(target)->PrecheckDownIn(sj, &known, path);
            if (known && pending) *pending = true;
            if (status == TsAble) ++count;
        }
        if (attempts - i < min - count || count >= min) break;
    }
    path->pop_back();
    return count < min ? TsToDown : TsAble;
}

}  // namespace tav
