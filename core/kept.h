// The kernel's kept answers: what the scan and the states remember between
// steps instead of asking again, who owns each, what marks it, and what
// checks it. Every change that may make a kept answer wrong reaches it
// through Mark, with the reason below; the owners only read their marks.
//
// Each kept answer, its owner (and unit), what marks it, and what checks it:
//
// scan filters                  CStation (station.cpp)
//   marked by  Counts: the station joins again; a walk that finds nothing
//              lets it go
//   checked    at each stage (FilterHolds, small models); end of step;
//              plain scan
// remembered transfer walk      CStation (transmemo.cpp)
//   marked by  Counts, Loads, Checks, Order at the station and at its
//              targets; Anything
//   checked    at use, beside the walk (SetTransferMemoCheck); plain scan
// parked transfer walks         CStation (transpark.cpp)
//   marked by  any reason but Phase at the station or at a target its
//              remembered walk read; Anything, StayStates (at the next
//              station a transfer stage asks)
//   checked    after each transfer stage, each parked station asked
//              (SetTransferMemoCheck); end of step; plain scan
// next phase ends               CStation (nextend.cpp)
//   marked by  Counts, Order, Phase; Watch set otherwise than by the advance
//   checked    at each ready stage (small models); end of step; plain scan
// quiet stations                CStation (station.cpp)
//   marked by  none: Wake catches up before any change or read of the station
//   checked    end of step
// lagging rests                 CStation (restlag.cpp)
//   marked by  none: a read of a rest runs the station's rests down to Watch
//              (RestsCurrent); a change of a rest, a phase, a changeover, a
//              split stop, a parallel down, or a job's supply or enable ends
//              the lag first (RestsChanging), as does Wake
//   checked    at each catch-up and end of step, against a print of the
//              stays' rests and what decides whether they run; plain scan
//              (no station begins to lag)
// passed-over stays             CStation (passover.cpp)
//   marked by  the walk; a supply, a stay that leaves or goes
//   checked    at each jump, stay by stay; end of step; plain scan
// stays waiting on a target     CStation (passover.cpp)
//   marked by  the walk; a stay that leaves, goes or changes its load;
//              Anything, Routes (the group is void at once)
//   checked    at each jump, each stay against its pre-test; end of step;
//              plain scan
// unsupplied set                CStation (unsupplied.cpp)
//   marked by  a change of a job's supply, earliest start or place
//   checked    the supply stage (dates); end of step; plain scan
// ready counts, last-pass count CStation (station.cpp)
//   marked by  kept as the stays change (each change also marks Counts)
//   checked    end of step; plain scan (the transfer walk's and the
//              ready stage's early answers)
// kernel phases' load entries   CStation (station.cpp)
//   marked by  none: made with their entry, forgotten when the load table
//              is emptied (the only removal of its entries)
//   checked    end of step
// kept next passes              CStack (stack.cpp)
//   marked by  the stack's own entries; Routes, Anything
//   checked    at every read (test builds); end of step
// kept folds (job states)       CJob (job.cpp)
//   marked by  the job's stays (DropFold, DropSuffix); StayStates
//   checked    end of step
// last transfer status          CStationJob (stjob.h)
//   marked by  every check of the stay's move; the pre-check tests only its
//              obstacle again while that visibly persists; an obstacle of
//              the next station goes to the full check while the stay has
//              a part to split off or the job a part out, while the stay
//              returns to a partner stay or waits for its partners, and a
//              refusal for the space at the stay's own station, made while
//              it could not leave, once it is not busy and its own place
//              would fit; a `busy` refusal of a split part waiting for its
//              merge step stands while the wait holds (WaitsToMerge and
//              WaitsAtMerge, asked again at each pre-check)
//   checked    not apart: it is the stay's own state, which the walks of
//              the memo check set alike; a loaded stay starts without one
//              (the files carry none); its skip of a stay whose job was
//              and is unsupplied: plain scan
// down list caches              CStationDownList (stdown.cpp)
//   marked by  every change of a down marks the list (DownReset)
//   checked    recalculated before the next lookup
// lists with an output down     CStationDownList (stdown.cpp)
//   marked by  kept as each list is marked, recalculated, forgets a down or
//              goes; 0 lets the parallel-down walks and the relinking of
//              stays on an edited step answer without asking
//   checked    end of step, over every station when all are checked
// stays holding a parallel down CStationDown (stdown.cpp)
//   marked by  kept as a down gains or drops a holder
//   checked    end of step, as above
// priorities alike              the kernel (kept.h)
//   marked by  Priorities: a job or a pass given a priority above 0; for
//              the rest of the process (none is ever taken back)
//   checked    end of step, every stay of the stations checked; plain scan
//              (the transfer stage's ties under the priority strategies)
// a stay's parallel down        CStationJob (stjob.cpp)
//   marked by  a down of a partner's station turning (DownChange, Update);
//              a relink of the stay's route, or of a later stay of its job
//              or of a child job; a tie by placing; a partner that goes
//   checked    end of step, against the first output down at a partner's
//              station (up to 64 partners)
//
// The end-of-step check (CheckKeptAnswers, builds with invariant checks)
// compares every kept answer of a station with a fresh computation. Over a
// size it checks a share of the stations at each step, in turn, so that a
// large model is checked in full over a number of steps instead of never.
//
// The plain scan (SetPlainScan, builds with invariant checks) runs the scan
// with none of the answers marked "plain scan" above: every station of each
// stage asked, every stay of each transfer walk, the counts of the early
// answers made afresh. A run is deterministic, so a run with it, compared
// line by line with a run with the shortcuts, checks every claim (one log
// entry each) and, with the trace of the stays' statuses (SetStayTrace, a
// digest after each step), every status the walks leave.
#ifndef TAV_KEPT_H
#define TAV_KEPT_H

#include <cstdint>
#include <vector>

#include "def.h"

namespace tav {

class CStation;
class CStationJob;

// Why a kept answer may no longer hold.
enum class Change : uint8_t {
    // model-wide
    Anything,    // a command or a handler walk: anything may have changed
    Routes,      // a route that next-pass walks read outside the stacks
    StayStates,  // a station's downs or block, which the stays' states read
    Priorities,  // a priority above 0, which the stays' priority keys read
    // at a station
    Counts,  // a count its scans read: stays, phases, splits, downs, block
    Loads,   // its loads or space, which entry checks read
    Checks,  // what its checks read besides the loads: an option, a stay the
             // transfer walk passes over
    Order,   // the order of its stays
    Phase,   // a phase or rest of one of its stays
};

namespace kept_detail {
TAV_API extern bool plainScan;
TAV_API extern uint64_t modelEpoch;
TAV_API extern uint64_t routeEpoch;
TAV_API extern uint64_t stayStatesEpoch;
TAV_API extern bool prioritiesSet;
// The stations whose rests lag (station.h).
TAV_API extern int restLagStations;
}  // namespace kept_detail

// The counts of the model-wide changes: a kept answer made at one count
// holds while it stands.
inline uint64_t ModelEpoch() {
    return kept_detail::modelEpoch;
}
inline uint64_t RouteEpoch() {
    return kept_detail::routeEpoch;
}
inline uint64_t StayStatesEpoch() {
    return kept_detail::stayStatesEpoch;
}
// No job or pass was given a priority above 0: every stay's priority (the
// key of the priority strategies) is 0.
inline bool PrioritiesAlike() {
    return !kept_detail::prioritiesSet;
}

// Test builds: the plain scan, in which every shortcut of the scan is off
// and each stage asks as the plain walk would (plainscan.cpp). The setting
// takes effect when the next scan begins (PlainScanBegins), never halfway
// through one. Other builds keep the setting and scan as always.
TAV_API void SetPlainScan(bool on);
TAV_API bool PlainScanSetting();
#ifdef TAV_ASSERTS
TAV_API void PlainScanBegins();
inline bool PlainScan() {
    return kept_detail::plainScan;
}
#else
inline void PlainScanBegins() {}
constexpr bool PlainScan() {
    return false;
}
#endif

// Test builds: while the trace is on, every step ends by noting a digest of
// every stay's last transfer status, so that two runs of a model can be
// compared status by status. Other builds note nothing.
struct StayTraceLine {
    uint64_t step;
    long long watch;
    uint64_t stays;
    uint64_t digest;
};
TAV_API void SetStayTrace(bool on);
TAV_API bool StayTraceOn();
// Run at the end of every step.
#ifdef TAV_ASSERTS
TAV_API void TraceStayStatuses();
#else
inline void TraceStayStatuses() {}
#endif
// The lines noted since the last call; they are forgotten.
TAV_API std::vector<StayTraceLine> TakeStayTrace();

// The marking entry point. A model-wide change takes no station; a change
// at a station marks what that station keeps (defined in station.h); a
// phase of a stay marks the station that holds it in its list.
inline void Mark(Change what) {
    switch (what) {
        case Change::Anything:
            ++kept_detail::modelEpoch;
            break;
        case Change::Routes:
            ++kept_detail::routeEpoch;
            break;
        case Change::StayStates:
            ++kept_detail::stayStatesEpoch;
            break;
        case Change::Priorities:
            kept_detail::prioritiesSet = true;
            break;
        default:
            break;
    }
}
inline void Mark(Change what, CStation* at);
TAV_API void Mark(Change what, CStationJob* stay);

// Builds with invariant checks: every kept answer of the stations checked
// at this step agrees with a fresh computation (an assertion fails
// otherwise). Changes nothing. Run at the end of every step.
TAV_API void CheckKeptAnswers();

}  // namespace tav

#endif
