#include "branch.h"

#include "property.h"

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
    if (step && (CObject::GetObjType(target) != OtTech || step->GetTech() != target))
        PutDirStep(nullptr);
    CStep::PutStation(target);
}

void CDir::PutDirStep(CStep* step) {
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
    const bool had = CountStep() > 0;
    CTech::AppendStep(target);
    if (had) Dir(CountStep())->PutProb(0.0);
}

void CBranch::InsertStep(CObject* target, int position) {
    const int count = CountStep();
    CTech::InsertStep(target, position);
    if (count > 0) {
        const int at = position < 0 || position == count + 1 ? count + 1 : position;
        Dir(at)->PutProb(0.0);
    }
}

bool CBranch::RemoveStep(int i) {
    return CTech::RemoveStep(i);
}

void CBranch::StepUnlinked(CStep* step) {
    auto* dir = static_cast<CDir*>(step);
    if (activeDir_ == dir) activeDir_ = nullptr;
    if (CountStep() > 0) Dir(1)->PutProb(Dir(1)->GetProb() + dir->GetProb());
}

double CBranch::GetProb(int i) {
    return Dir(i)->GetProb();
}

// ---- technologies under construction ----

CTmpStep::CTmpStep(CBranch* tech) : CDir(tech) {
    PutObjType(OtTmpStep);
}

void CTmpStep::ConvertToDir(bool flag) {
    PutObjType(OtDir);
    PutDirStep(nullptr);
    CTech* tech = GetTech();
    if (!flag || !tech) return;
    const int i = tech->GetStepIndex(this);
    if (i == 0) return;
    for (CSpec* spec = tech->FirstSpec(); spec; spec = spec->NextRight())
        spec->ListElement(i)->PutReturn(true);
}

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
    PutObjType(OtTech);
}

CTmpTech::~CTmpTech() {
    if (GetAdmin() && GetAdmin() != TechAdmin) TechAdmin->Add(this);
}

CStep* CTmpTech::NewStep() {
    auto* step = new (TechStepAdmin) CTmpStep(this);
    if (GetObjType() == OtBranch) step->ConvertToDir(false);
    return step;
}

CPass* CTmpTech::NewPass() {
    auto* pass = new (TechPassAdmin) CTmpPass;
    if (GetObjType() == OtBranch) pass->PutReturn(true);
    return pass;
}

int CTmpTech::CheckConvert(CTech*, CObject*) {
    return 0;
}

}  // namespace tav
