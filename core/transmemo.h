// The remembered transfer walk: a station whose last walk from the head of
// its job list found no candidate, and every refusal on the way was a plain
// function of the model's state (the unsupplied shortcut, or the space or
// down pre-test at a station target), answers the same again while nothing
// it read has changed. What it read is covered by three counters:
//   the station's serial      its stays, their states and its loads;
//   each target's serial      the loads and the space the pre-tests read,
//                             with the target's first input down and its
//                             date noted beside it;
//   the model epoch           every package command that may change
//                             something, and every handler walk.
// A target that refused only for its space is not asked by its serial but
// by its space: the refusal holds while the space, less the loads, has not
// grown (and its unit and kill option are the same). One that refused only
// for its input down is asked by that down alone.
// Stations and targets with check handlers, stays of jobs with other stays,
// a parent or children, and every full check keep the walk; except a full
// check refused for space or a down that the pre-test, asked at once,
// repeats: the next walk pre-tests that stay.
#ifndef TAV_TRANSMEMO_H
#define TAV_TRANSMEMO_H

#include <cstdint>
#include <utility>
#include <vector>

#include "def.h"
#include "kept.h"
#include "object.h"

namespace tav {

class CPass;
class CStation;
class CStationDown;
class CStationJob;

// Whether a remembered answer is checked against the walk it stands for
// (builds with invariant checks only; on there by default). Off, the test
// shell runs the answers themselves.
TAV_API void SetTransferMemoCheck(bool on);
TAV_API bool TransferMemoCheck();

// A station's remembered walk and its serial.
class CTransferMemo {
  public:
    // the targets one memo keeps at most (a queue before one machine has one)
    static constexpr int kTargets = 4;

    // The station changed.
    void Touched() { ++serial_; }
    uint64_t Serial() const { return serial_; }
    // The memo answers now, with a pending flag that is clear: what its walk
    // read stands as it was (asks no target to recalculate its downs).
    bool AnswersNothing() const;
    // AnswersNothing may hold: a walk is kept and it was not pending.
    bool MayAnswerNothing() const { return valid_ && !pending_; }
    // The targets its walk read.
    int TargetCount() const { return count_; }
    CStation* TargetAt(int i) const;

  private:
    friend class TransferMemoWalk;
    // What the walk read stands: the station and each target as noted.
    bool Stands(uint64_t epoch) const;
    struct Target;
    static bool SpaceNotGrown(const CStation* s, const Target& t);
    struct Target {
        ObjRef station;
        uint64_t serial;
        const CStationDown* down;
        long long downDate;
        // what the refusals read: the serial covers all; the space and
        // loads then; the down alone
        enum By : uint8_t { BySerial, BySpace, ByDown } by;
        int unit;
        double space;
        double finite;
        uint32_t infinite;
    };
    uint64_t serial_ = 1;
    bool valid_ = false;
    bool pending_ = false;
    int count_ = 0;
    uint64_t epochSeen_ = 0;
    uint64_t serialSeen_ = 0;
    Target targets_[kTargets] = {};
};

// One walk of NextTransferableJob: answers from the memo when it holds, and
// otherwise notes what the walk reads, to remember it when it ends with no
// candidate.
class TransferMemoWalk {
  public:
    // from the head (no station job before) and with or without a held key
    TransferMemoWalk(CStation* station, bool fromHead, bool keyed, bool* pending);
    ~TransferMemoWalk();
    TransferMemoWalk(const TransferMemoWalk&) = delete;
    TransferMemoWalk& operator=(const TransferMemoWalk&) = delete;

    // The memo holds: the walk would find nothing; *pending is set as it would.
    bool Holds();
    // sj's check gave status; checked: the full check ran; next: the pass
    // the pre-test read, when it read one.
    void Refused(CStationJob* sj, int status, bool checked, CPass* next) {
        if (recording_) Note(sj, status, checked, next);
    }
    // The walk passed over stays refused at target with status (TsSpace or
    // TsToDown), which Refused would note one by one alike.
    void WaitedOn(CStation* target, int status) {
        if (recording_)
            recording_ = AddTarget(target, status == TsSpace ? CTransferMemo::Target::BySpace
                                                             : CTransferMemo::Target::ByDown);
    }
    // Still noting what the walk reads.
    bool Recording() const { return recording_; }
    // The walk returns a candidate.
    void Found() {
        found_ = true;
        recording_ = false;
    }
    // The walk asked every station job it would: its answer may be kept.
    void Complete() { complete_ = true; }

  private:
    void Note(CStationJob* sj, int status, bool checked, CPass* next);
    bool AddTarget(CStation* target, CTransferMemo::Target::By by);

    CStation* station_;
    CTransferMemo* memo_;
    bool* pending_;
    bool recording_ = false;
    bool complete_ = false;
    bool found_ = false;
    bool keyed_ = false;
    uint64_t epoch_ = 0;
    uint64_t serial_ = 0;
    int count_ = 0;
    // only the first count_ are set
    CTransferMemo::Target targets_[CTransferMemo::kTargets];
    // checking a remembered answer: what it said, and the stays' statuses
    bool checking_ = false;
    bool expected_ = false;
    std::vector<std::pair<CStationJob*, int>> statuses_;
};

}  // namespace tav

#endif
