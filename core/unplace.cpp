// A user's removal of a job from its stations (the unplace words). It leaves
// as a released stay leaves, and the station's leave after handlers see it
// off the station; destruction and the model reset take stays off quietly
// (CStation::Unlink with LeaveRemoved).
#include <exception>
#include <string>

#include "constr.h"
#include "job.h"
#include "object.h"
#include "smallvec.h"
#include "station.h"
#include "stjob.h"

namespace tav {

CJob* CStationJob::UnPlace() {
    CStation* s = GetStation();
    if (!s || !cont_.placed_) return nullptr;
    s->Release(this, LeaveRemoved);
    CJob* job = GetJob();
    // The stay is no one's now: the handlers cannot reach it, and what they
    // delete (the job, the station) goes after them.
    try {
        CConstraintList::Check(s->GetConstraintList(ShLeaveAfter), this, nullptr);
    } catch (...) {
        delete this;
        throw;
    }
    delete this;
    return job;
}

CJob* CStationJob::UnPlaceQuietly() {
    CStation* s = GetStation();
    if (!s || !cont_.placed_) return nullptr;
    return s->Unlink(this, LeaveRemoved);
}

bool CJob::UnPlace() {
    // the stays of now: a handler that places the job again keeps that stay
    CSmallVec<ObjRef, 4> stays;
    for (CStationJob* sj = FirstStation(); sj; sj = sj->NextStation()) stays.PushBack(ObjRef(sj));
    std::exception_ptr failed;
    for (const ObjRef& r : stays) {
        auto* sj = r.GetAs<CStationJob>();
        if (!sj || sj->GetJob() != this) continue;
        try {
            if (!sj->UnPlace()) {
                if (failed) break;
                return false;
            }
        } catch (const char* text) {
            // a message text lives in a buffer the next handler's error reuses
            if (!failed) failed = std::make_exception_ptr(std::string(text ? text : ""));
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
    return true;
}

}  // namespace tav
