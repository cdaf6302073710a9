#include "careas.h"

#include "cbranch.h"
#include "cclock.h"
#include "ccomment.h"
#include "ccost.h"
#include "cevent.h"
#include "cdate.h"
#include "cimport.h"
#include "cjob.h"
#include "cplan.h"
#include "clog.h"
#include "cmethod.h"
#include "cmodel.h"
#include "cnet.h"
#include "csource.h"
#include "csave.h"
#include "csetup.h"
#include "cshift.h"
#include "cstation.h"
#include "cstoch.h"
#include "ctav.h"
#include "ctech.h"
#include "cview.h"

namespace tav {

namespace {

// clockscan registers without a result and cannot stop the entry.
int DateInit(Tcl_Interp* interp) {
    date_Init(interp);
    return TCL_OK;
}

void ResetModelName(Tcl_Interp*) {
    Init_ModelName();
}

// Registration order; the reset order is the ranks': machines, queues,
// sources, jobs, branches, technologies, need networks, setups, shifts,
// plans, clocks, distributions, methods, comments, costs (which makes the
// standard cost objects anew), event objects, the event log, the run state,
// the model name.
constexpr Area kAreas[] = {
    {station_Init, {{1, Init_Machine}, {2, Init_Queue}}, {&MachineAdmin, &QueueAdmin}},
    {job_Init, {{4, Init_Job}}, {&JobAdmin}},
    {source_Init, {{3, Init_Source}}, {}},
    {branch_Init, {{5, Init_Branch}}, {&BranchAdmin}},
    {shift_Init, {{9, Init_Shift}}, {&ShiftAdmin}},
    {plan_Init, {{10, Init_Plan}}, {&PlanAdmin}},
    {clock_Init, {{11, Init_Clock}}, {}},
    {method_Init, {{13, Init_Method}}, {&MethodAdmin}},
    {stoch_Init, {{12, Init_Stoch}}, {&DistribAdmin}},
    {tech_Init, {{6, Init_Tech}}, {&TechAdmin}},
    {net_Init, {{7, Init_Net}}, {}, NetCount},
    {setup_Init, {{8, Init_Setup}}, {}},
    {event_Init, {{16, Init_Event}}, {&EventAdmin}},
    {cost_Init, {{15, Init_Cost}}, {&CostAdmin}},
    {comment_Init, {{14, Init_Comment}}, {}},
    {view_Init, {}, {}},
    {log_Init, {{17, Init_Log}}, {}},
    {tav_Init, {{18, Init_Tav}}, {}},
    {save_Init, {{19, ResetModelName}}, {}},
    {model_Init, {}, {}},
    {import_Init, {}, {}},
    {DateInit, {}, {}},
};

// Every rank used at most once and within 1..kLastResetRank, so that the
// reset order does not depend on the rows' order.
constexpr bool RanksDistinct() {
    bool seen[kLastResetRank + 1] = {};
    for (const Area& area : kAreas) {
        for (const AreaReset& step : area.resets) {
            if (step.rank == 0) continue;  // unused
            if (step.rank < 1 || step.rank > kLastResetRank || seen[step.rank]) return false;
            seen[step.rank] = true;
        }
    }
    return true;
}
static_assert(RanksDistinct(), "each reset step has a rank of its own");

}  // namespace

std::span<const Area> Areas() {
    return kAreas;
}

}  // namespace tav
