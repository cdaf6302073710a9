// Need networks: preconditions of steps. A network (CNet) lists needs
// (CNetNeed); each asks that a step of some technology has produced enough
// (its credit reaches the need's quantity per unit of the checked quantity),
// or that a nested network is met. "and" wants every need met, "or" one.
//
// A step holding a network lets a job enter only when the network is met;
// the needs found met are debited when the job enters (per-job mode, collect
// 0). A network with a collect quantity works in batches: once met it
// releases the collect quantity for the step and debits for the whole batch
// at once; later jobs pass without a check until the step's credit (their
// own production there) catches up with its collect.
//
// Ownership: a network owns its needs; a need references its target (a
// technology or a network) and its step; a step references its network. A
// network whose command goes while something still holds it loses its name
// and lives on, unnamed, until the last holder lets go. A technology ends at
// once: the needs that target it or watch one of its steps leave their
// networks first (NetForgetTech).
//
// Nested networks are walked with an explicit stack, so that no chain of
// networks, however long, deepens the C stack; a network reached again
// during its own check counts as not met.
#ifndef TAV_NET_H
#define TAV_NET_H

#include <vector>

#include "def.h"
#include "list.h"
#include "object.h"

namespace tav {

class CNet;
class CStep;
class CTech;
template <typename T>
class PropertyManager;

enum NetType { NetAnd = 0, NetOr = 1 };

class TAV_API CNetNeed : public CObject, public CListEntry<CNetNeed> {
  public:
    // Quantity 1.0, debit on, no target, no step.
    explicit CNetNeed(CNet* net);
    ~CNetNeed() override;
    CNetNeed(const CNetNeed&) = delete;
    CNetNeed& operator=(const CNetNeed&) = delete;

    // Lets go of the target and the step.
    void CleanUp();
    // A technology or a network becomes the target (null: nothing changes);
    // anything else is refused (invalid argument). The step is cleared.
    void PutTech(CObject* target);
    // Only a need on a technology watches a step (plain text otherwise);
    // null clears it.
    void PutStep(CStep* step);

    CNet* GetNet() const { return net_; }
    double getQuantity() const { return quantity_; }
    bool getDebit() const { return debit_; }
    CObject* getTech() const { return target_; }
    CStep* getStep() const { return step_; }

  private:
    friend class CNet;

    CNet* net_;
    double quantity_ = 1.0;
    bool debit_ = true;
    CObject* target_ = nullptr;
    CStep* step_ = nullptr;
};

// The needs a check found met, kept for the debit at entry. A need removed
// meanwhile (handlers run between the check and the entry) is skipped.
class TAV_API CNetNeedList {
  public:
    void Append(CNetNeed* need) { items_.emplace_back(need); }
    int Length() const { return static_cast<int>(items_.size()); }
    // Need i (1-based); null when it is gone.
    CNetNeed* Get(int i) const;
    // Keeps the first n.
    void Truncate(int n);
    void Clear() { items_.clear(); }

  private:
    std::vector<ObjRef> items_;
};

class TAV_API CNet : public CObject {
  public:
    // No needs, collect 0, "and".
    CNet();
    ~CNet() override;
    CNet(const CNet&) = delete;
    CNet& operator=(const CNet&) = delete;

    static PropertyManager<CNet>& getPropManager();

    // Deletes every need and clears the property values.
    void CleanUp();

    // A new need on target (null: "techCmd is null"; neither technology
    // nor network: "techCmd is neither a technology nor a need", both
    // invalid arguments); no step yet.
    void AppendNeed(CObject* target);
    // Removes and deletes need i; nothing on an empty network.
    void DelNeed(int i);
    void PutTech(int i, CObject* target);
    // Need i watches step; nothing when another need (or need i) watches it
    // already, or when need i has no target.
    void PutStep(int i, CStep* step);
    // The need watching step; null for none or a null step.
    CNetNeed* StepExists(const CStep* step) const;
    // Negative: invalid argument.
    void PutQuantity(int i, double x);
    void PutDebit(int i, bool flag);
    void PutCollect(double x);
    void PutOperator(NetType op) { operator_ = op; }
    NetType GetOperator() const { return operator_; }
    double GetCollect() const { return collect_; }
    int GetLength() const { return needs_.ListLength(); }
    // Fields of need i; the index error outside 1..length.
    double GetQuantity(int i) { return Need(i)->quantity_; }
    bool GetDebit(int i) { return Need(i)->debit_; }
    CObject* GetTech(int i) { return Need(i)->target_; }
    CStep* GetStep(int i) { return Need(i)->step_; }
    CNetNeed* GetNeed(int i) { return Need(i); }
    CNetNeed* FirstNeed() const { return needs_.ListFirst(); }

    // The check of quantity q for step (whose collect is c); 0 met, 24 not
    // met, 2 while the network is under check already. The needs found met
    // go into list (when given). A network with a collect quantity passes at
    // once while the step's collect exceeds its credit; met, it releases its
    // collect for the step and debits the needs of list for it.
    TransferStatus CheckNeed(double q, double c, CNetNeedList* list, CStep* step);
    // The same test without list, release or debit.
    TransferStatus precheckNeed(double q, double c, CStep* step);
    // Debits the needs of list that watch a step with the debit flag set by
    // x times their quantity (credits stay at 0 or more); empties list.
    void DebitNeed(double x, CNetNeedList* list);

    // A network whose command went while it was held: it dies with its
    // last reference.
    void PutUnnamed(bool flag) { unnamed_ = flag; }
    bool IsUnnamed() const { return unnamed_; }
    // Releases a reference; an unnamed network without references is
    // destroyed (chains of them one after the other, not nested).
    void DecRef();
    bool IsUnderCheck() const { return underCheck_; }

    // Forms for a network that may be null.
    static TransferStatus CheckNeed(CNet* n, double q, double c, CNetNeedList* list, CStep* step) {
        return n ? n->CheckNeed(q, c, list, step) : TsAble;
    }
    static TransferStatus precheckNeed(CNet* n, double q, double c, CStep* step) {
        return n ? n->precheckNeed(q, c, step) : TsAble;
    }
    static void DecRef(CNet* n) {
        if (n) n->DecRef();
    }
    static int GetLength(const CNet* n) { return n ? n->GetLength() : 0; }
    static double GetCollect(const CNet* n) { return n ? n->collect_ : 0.0; }
    static NetType GetOperator(const CNet* n) { return n ? n->operator_ : NetAnd; }
    static double GetQuantity(CNet* n, int i) { return n ? n->GetQuantity(i) : 0.0; }
    static bool GetDebit(CNet* n, int i) { return n && n->GetDebit(i); }
    static CObject* GetTech(CNet* n, int i) { return n ? n->GetTech(i) : nullptr; }
    static CStep* GetStep(CNet* n, int i) { return n ? n->GetStep(i) : nullptr; }
    static void PutQuantity(CNet* n, int i, double x) {
        if (n) n->PutQuantity(i, x);
    }
    static void AppendNeed(CNet* n, CObject* target);
    static void DelNeed(CNet* n, int i);
    static void PutStep(CNet* n, int i, CStep* step);
    static void PutDebit(CNet* n, int i, bool flag);
    static void PutCollect(CNet* n, double x);

  private:
    CNetNeed* Need(int i) { return needs_.ListElement(i); }
    // The walk of a network already marked under check; clears every mark
    // it set, its own included.
    TransferStatus Walk(double q, CNetNeedList* list);

    CList<CNetNeed> needs_;
    double collect_ = 0.0;
    NetType operator_ = NetAnd;
    bool underCheck_ = false;
    bool unnamed_ = false;
    bool dying_ = false;
};

// Before a technology ends: the needs that target it or watch one of its
// steps leave their networks.
TAV_API void NetForgetTech(CTech* tech);

// Destroys the unnamed networks that nothing outside them holds any more
// (those that hold one another in a ring). Networks reachable from a named
// network or held by a step stay.
TAV_API void NetCollectUnreachable();

}  // namespace tav

#endif
