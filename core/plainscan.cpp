// The plain scan of the test builds and the trace of the stays' statuses
// (kept.h): the scan with every shortcut off, to be run beside the scan
// with them, step by step.
//
// Under the plain scan the stages ask every station of their registry or
// list (no filter, no parked station), the ready stage asks each station
// for its next phase end (no cached ends), the supply stage walks each
// station's list (no unsupplied set), the create stage asks every sample of
// every source (no order by date), and each transfer walk asks every stay
// (no remembered walk, no passed-over stays, no skip of a stay whose job
// was and is unsupplied). What stays is what the walks answer by
// definition: a station without stays, or with no stay ready and no down
// letting its first stay go, or with every stay at its last pass and none
// in parallel, answers the transfer stage nothing before it asks a stay;
// one whose stays are all supplied and ready, with none in process,
// answers the ready stage nothing; one without registered splits, the split
// stage. Under the plain scan those counts are made afresh from the stays
// instead of read from what the station keeps. The stage lists of the
// stations with downs to turn, with a kill, block or unblock to offer are
// the model's own (each station is on them by its settings) and are walked
// as always, as are the clocks' next ticks and the down lists, which are
// made afresh whenever what they read changes.
#include "date.h"
#include "job.h"
#include "kept.h"
#include "object.h"
#include "station.h"
#include "stjob.h"

namespace tav {

namespace kept_detail {
bool plainScan = false;
}  // namespace kept_detail

namespace {
bool plainWanted = false;
}  // namespace

void SetPlainScan(bool on) {
    plainWanted = on;
}

bool PlainScanSetting() {
    return plainWanted;
}

#ifdef TAV_ASSERTS
void PlainScanBegins() {
    if (kept_detail::plainScan == plainWanted) return;
    kept_detail::plainScan = plainWanted;
    // the parked stations go back and the remembered walks are asked again
    Mark(Change::Anything);
}
#endif

CStation::StayCounts CStation::CountStays() const {
    StayCounts c;
    for (CStationJob* sj = jobs_.ListFirst(); sj; sj = sj->NextRight()) {
        const int b = sj->GetBasicState();
        const int p = sj->GetProcessState();
        ++c.all[b][p];
        if (CJob::IsSupplied(sj->GetJob())) {
            ++c.supplied[b][p];
            if (sj->IsReady()) ++c.ready[b];
        }
        if (!sj->NextPass()) ++c.last;
        ++c.length;
    }
    return c;
}

bool CStation::PlainMayTransfer(bool ready1st) const {
    const StayCounts c = CountStays();
    if (!ready1st && c.ready[0] == 0 && c.ready[1] == 0) return false;
    if (c.length == 0) return false;
    return c.last != c.length || parallelCount_ != 0;
}

bool CStation::PlainAllReady() const {
    const StayCounts c = CountStays();
    return c.all[0][1] == 0 && c.ready[0] + c.ready[1] == c.length;
}

namespace {

bool stayTrace = false;
uint64_t tracedSteps = 0;
std::vector<StayTraceLine> stayLines;

}  // namespace

void SetStayTrace(bool on) {
    stayTrace = on;
    tracedSteps = 0;
    stayLines.clear();
}

bool StayTraceOn() {
    return stayTrace;
}

#ifdef TAV_ASSERTS
void TraceStayStatuses() {
    if (!stayTrace) return;
    // FNV-1a over the statuses, stays newest first
    uint64_t digest = 14695981039346656037ull;
    uint64_t n = 0;
    for (CObject* o = CAdmin::First(JobContAdmin); o; o = o->Next(), ++n) {
        digest ^= static_cast<uint64_t>(static_cast<CStationJob*>(o)->GetLastTransferStatus());
        digest *= 1099511628211ull;
    }
    stayLines.push_back({++tracedSteps, Watch, n, digest});
}
#endif

std::vector<StayTraceLine> TakeStayTrace() {
    std::vector<StayTraceLine> lines;
    lines.swap(stayLines);
    return lines;
}

}  // namespace tav
