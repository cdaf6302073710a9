// The stays a station's transfer walk passes over unasked, because asking
// them would give their last status again and change nothing:
//   unsupplied   the last check found the job unsupplied, and the job has no
//                enter date (only its supply sets one, and drops the mark);
//   waiting      the last check was refused at one station target, which
//                was full (the space pre-test) or down (its input down),
//                and the target refuses every such stay alike while it stays
//                so: full for the least load any of them needs there, or
//                down. The marks of one station form one group (one target,
//                one status); a command or a handler walk (the model
//                epoch), a route change, a split registered at the station
//                or a stay refused otherwise voids the group at once.
// A walk from the head, without a held key, counts the stays it passes over
// as it goes; once the others left stand together at the end of the list
// (the stays placed since the last walk), it jumps there in O(1), leaving
// every status as the walk would, and setting the pending flag as a target's
// down would. Builds with invariant checks check every jumped stay against
// its pre-test.
#ifndef TAV_PASSOVER_H
#define TAV_PASSOVER_H

#include <cmath>
#include <cstdint>

#include "def.h"
#include "object.h"

namespace tav {

class CPass;
class CStation;
class CStationJob;
class TransferMemoWalk;

// A station's group of stays waiting on one target.
struct CTargetWait {
    ObjRef target;
    // The stays marked with this number wait (0: no group yet); numbers are
    // never reused, so that a new group voids the old marks at once.
    uint64_t mark = 0;
    uint32_t count = 0;
    // TsSpace or TsToDown: the status of every marked stay
    TransferStatus status = TsAble;
    // No marked stay loads the target with less (space waits).
    double need = HUGE_VAL;
    // the target's space unit, and the epochs, when the group began
    int unit = 0;
    uint64_t model = 0;
    uint64_t route = 0;
};

// One walk's passing over: where it stands, what it has passed over so far,
// and whether the waiting stays are passed over in this walk.
class PassOverWalk {
  public:
    // From the head (no stay before) and with or without a held key.
    PassOverWalk(CStation* station, bool fromHead, bool keyed);

    // At sj, the walk's index-th stay from the head: when sj and the stays
    // after it up to the others left are passed over, jumps past them;
    // *sj, *left (the budget) and the station's examined count move on, the
    // memo notes what the jumped stays' refusals read, *pending is set as
    // their pre-tests would. False when it did not jump.
    bool Jump(CStationJob** sj, int* left, TransferMemoWalk* memo, bool* pending);
    // sj was asked (or skipped by its kept status) and stands with its last
    // status now: its marks follow. pretested: the status is what the
    // pre-test gives (not a full check's alone); next: the pass it read.
    void Asked(CStationJob* sj, bool pretested, CPass* next);

  private:
    // Whether sj is passed over in this walk.
    bool Over(const CStationJob* sj) const;
    // The waiting stays' target refuses them all now.
    bool TargetRefuses() const;
    // Where a walk at a passed-over stay jumps to: null for the end, else
    // the first of the other stays when they stand together at the end; *k:
    // the stays jumped over (0: no jump).
    CStationJob* Target(int* k);
    // Builds with invariant checks: the k stays from sj on, up to to, are
    // passed over, each waiting one refused again alike by its pre-test
    // (pending as downPending), and the counts hold.
    void Checked(CStationJob* sj, const CStationJob* to, int k, bool downPending) const;

    CStation* station_;
    bool jumps_ = false;
    bool waits_ = false;
    uint64_t serial_ = 0;
    uint64_t targetSerial_ = 0;
    int index_ = 0;
    int asked_ = 0;
    int waitSeen_ = 0;
    int trailing_ = -1;
};

}  // namespace tav

#endif
