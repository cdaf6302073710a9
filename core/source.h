// Sources and samples: jobs that the model creates while it runs.
//
// A source (CSource) holds samples (CSample), each an arrival stream: a
// template job that every created job copies, a route stack that says where
// new jobs start, an interarrival distribution, a count of jobs still to
// create, a numbering counter and an arrival timer. The scanner asks every
// source for its earliest creation (CheckCreate); a create event performs it
// (CreateJob); every advance of the clock counts the timers down (Go).
//
// A sample holds references to its source, its template job and its
// distribution, and owns its stack; the template job lists the samples that
// use it (CJob's sample list, through the sample's CJobSample link).
//
// While the kernel works on a source (IsWorking: CheckCreate, and CreateJob
// up to its after-create handlers) handlers may add samples but not remove
// them or change their template job or stack; the command layer refuses
// those words then.
#ifndef TAV_SOURCE_H
#define TAV_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <set>

#include "date.h"
#include "def.h"
#include "list.h"
#include "object.h"

namespace tav {

class CConstraintList;
class CDistrib;
class CJob;
class CPass;
class CSample;
class CSource;
class CStack;
class CStationJob;
class CTech;
template <typename T>
class PropertyManager;

// A sample's place in its source's order: due date, then list order.
struct SampleKey {
    long long date;
    std::uint64_t order;
    CSample* sample;
    bool operator<(const SampleKey& o) const {
        return date != o.date ? date < o.date : order < o.order;
    }
};

// The link by which a template job lists a sample that uses it.
class TAV_API CJobSample : public CListEntry<CJobSample> {
  public:
    explicit CJobSample(CSample* sample) : sample_(sample) {}
    CSample* GetSample() const { return sample_; }

  private:
    CSample* sample_;
};

class TAV_API CSample : public CObject, public CListEntry<CSample> {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, SampleAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    // A sample of source (referenced); no job, no stack, no distribution,
    // unlimited, due at once.
    explicit CSample(CSource* source);
    // Leaves no link behind: off its source's list and its job's list, the
    // references given back, the stack destroyed.
    ~CSample() override;
    CSample(const CSample&) = delete;
    CSample& operator=(const CSample&) = delete;

    // A new template job. Every entry of the stack first gets the pass of its
    // step for the new job's spec; when one has none, NullpointerException
    // "PutJob" and nothing changes. A null job throws "argument is null".
    void PutJob(CJob* job);
    void PutStoch(CDistrib* distrib);
    void PutCreate(int count);
    // Negative values are ignored.
    void PutEnumerate(int n) {
        if (n >= 0) enumerate_ = n;
    }
    // Destroys the stack held, then owns stack (null: none).
    void AttachStack(CStack* stack);
    // Hands the stack out; the sample has none afterwards.
    CStack* DetachStack();

    CJob* GetJob() const { return job_; }
    CSource* GetSource() const { return source_; }
    CDistrib* GetStoch() const { return stoch_; }
    int GetCreate() const { return create_; }
    int GetEnumerate() const { return enumerate_; }
    // The stack, also while the kernel lends it out for an entry check.
    CStack* GetStack() const { return stack_ ? stack_ : lent_; }
    // The pass of the stack's first entry; null without one.
    CPass* GetPass() const;
    CTech* GetTech() const;
    CJobSample* GetJobSample() { return &jobLink_; }
    const CJobSample* GetJobSample() const { return &jobLink_; }
    const CPeriod& GetTimer() const {
        const_cast<CSample*>(this)->SyncTimer();
        return timer_;
    }
    // A new arrival timer (given form kept), or seconds (negative: Inf).
    void PutTimer(const CPeriod& timer);
    void PutTimer(long long seconds);

    // The entries of the stack take the passes of their steps for spec
    // (null where none matches); deferred while the stack is lent out.
    void ResolveStack(const char* spec);

    // The kernel lends the stack to the template job's entry check and
    // gives it back (GetStack answers it meanwhile).
    CStack* Lend();
    void GiveBack(CStack* stack);

    // Forms for a sample that may be null: mutators throw the null-pointer
    // exception naming themselves, accessors answer neutrally.
    static void PutJob(CSample* s, CJob* job);
    static void PutStoch(CSample* s, CDistrib* distrib);
    static void PutCreate(CSample* s, int count);
    static void PutEnumerate(CSample* s, int n);
    static CJob* GetJob(const CSample* s) { return s ? s->job_ : nullptr; }
    static CSource* GetSource(const CSample* s) { return s ? s->source_ : nullptr; }
    static CPass* GetPass(const CSample* s) { return s ? s->GetPass() : nullptr; }

  private:
    friend class CSource;
    // Takes the template job (references and lists) without touching the stack.
    void SetJob(CJob* job);
    void DropJob();
    // Counts the timer down by what the source's clock ran since.
    void SyncTimer();

    CJob* job_ = nullptr;
    int enumerate_ = 0;
    CSource* source_;
    CDistrib* stoch_ = nullptr;
    CStack* stack_ = nullptr;
    int create_ = -1;
    // the jobs made at one model time in one run: an unlimited sample whose
    // times draw 0 would make them without end
    CInstantCount made_;
    CJobSample jobLink_{this};
    CPeriod timer_;
    // the source's clock when the timer was last counted down
    long long timerAt_ = 0;
    CStack* lent_ = nullptr;
    // a spec change while the stack was lent out: resolve when it is back
    bool resolvePending_ = false;
    // the source's order: list position, and the set holding the sample
    std::uint64_t order_ = 0;
    long long orderDate_ = 0;
    signed char slot_ = 0;
};

// The handler lists of a source.
enum SourceHandler { ShCreateCheck = 0, ShCreateAfter = 1, ShSourceCount = 2 };

class TAV_API CSource : public CObject {
  public:
    static void* operator new(std::size_t size) { return CObject::operator new(size, SourceAdmin); }
    static void operator delete(void* block) noexcept { CObject::operator delete(block); }

    CSource();
    // Cleanup, then both handler lists go.
    ~CSource() override;
    CSource(const CSource&) = delete;
    CSource& operator=(const CSource&) = delete;

    static PropertyManager<CSource>& getPropManager();

    // Unlinks and destroys every sample.
    void Cleanup();

    // A new sample of this source with job as template, appended (position
    // 0 or length + 1) or inserted at a 1-based position; null for a null
    // job, nothing left behind.
    CSample* Link(CJob* job, int position = 0);
    // Removes a sample of this source and destroys it; its template job, or
    // null for a null sample or one of another source.
    CJob* UnLink(CSample* sample);
    // The first sample for null, else the one after sample; null for a
    // sample of another source.
    CSample* NextSample(const CSample* sample) const;
    // 1-based position; 0 when absent.
    int Find(const CSample* sample) const;
    int GetLength() const { return samples_.ListLength(); }
    CList<CSample>* GetSamples() { return &samples_; }
    // Sample i; IndexOutOfRangeException outside 1..length.
    CSample* GetIndex(int i) { return samples_.ListElement(i); }

    // The sample that can create a job earliest, with its date (-1 none);
    // pending: something may be created later without a change from
    // outside. Runs the entry checks of the template jobs and the create
    // checks; leaves no tentative record and every stack with its sample.
    CSample* CheckCreate(long long* date, bool* pending);
    // Creates a job from *sample: the next timer, a copy of the template
    // job with its command, the count, the entry into its first station, then
    // the after-create handlers. The new job's station job, or null.
    CStationJob* CreateJob(CSample** sample);
    // The same in two steps, for the kernel's record: the job made and
    // placed (made: the job, set also when it could not be placed)...
    CStationJob* MakeJob(CSample* sample, CJob** made);
    // ...and the after-create handlers; the job's station job afterwards.
    CStationJob* AfterCreate(CStationJob* stationJob);
    // Counts the timers of the samples still creating down.
    void Go(long long elapsed);

    // The date the create checks see (model time + the sample's timer).
    CDate& GetCreateDate() { return createDate_; }
    CConstraintList** ConstraintSlot(SourceHandler i) { return &handlers_[i]; }
    CConstraintList* GetConstraintList(SourceHandler i) const { return handlers_[i]; }
    // Whether the kernel is working on the source now.
    bool IsWorking() const { return working_ > 0; }

    // Set by the command layer: whether an object's command is gone (its
    // destruction waits for the command running handlers to return). Such a
    // source, and a sample whose template job is such, create nothing.
    static inline bool (*CommandGone)(const CObject* object) = nullptr;
    static bool IsGone(const CObject* object) { return CommandGone && CommandGone(object); }

  private:
    friend class CSample;
    struct Working;

    // The template job of a sample that creates and whose first entry has a
    // target, with the date its timer runs out (counted from w); else null.
    CJob* DueJob(CSample* s, long long w, long long* due);
    CSample* CheckCreateAll(long long* date, bool* pending);
    CSample* CheckCreateOrdered(long long* date, bool* pending);
    // Whether no create check of the source runs a handler or draws: the
    // order may then skip samples that cannot win.
    bool Plain();
    // The order of the samples: dropped, rebuilt, one sample placed anew.
    void OrderDrop() { ordered_ = false; }
    void OrderBuild();
    void OrderPlace(CSample* s, std::set<SampleKey>::node_type node = {});
    void OrderUpdate(CSample* s);

    CList<CSample> samples_;
    // Samples creating with a finite timer: due after the order's clock by
    // (due, list order); due at it (timer 0) by list order.
    std::set<SampleKey> byDue_;
    std::set<SampleKey> overdue_;
    long long orderClock_ = 0;
    // the time Go counted, which each sample's timer catches up with
    long long goClock_ = 0;
    bool ordered_ = false;
    std::uint64_t plainEpoch_ = 0;
    bool plainKnown_ = false;
    bool plain_ = false;
    CDate createDate_;
    CConstraintList* handlers_[ShSourceCount] = {};
    int working_ = 0;
};

// The timer after a draw: truncated toward zero, a negative draw 0; a draw
// that is not finite or does not fit 64-bit seconds infinite (-1).
TAV_API long long TimerOfDraw(double draw);

}  // namespace tav

#endif
