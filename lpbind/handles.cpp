// Problem and parameter-block handles: their tables, names and the cached
// references that handle values carry.
//
// A handle value keeps its string (the handle name) and caches the pair
// (record, epoch of its kind). The cache is trusted only while the epoch is
// current; deleting a problem bumps the problem epoch, which makes every
// cached problem reference stale at once, and the next use goes through the
// table again. Counters and epochs are 64-bit and never go back, so neither
// a name nor a cached reference can ever match a newer record by accident.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include "lpbind.h"

namespace lpbind {

static_assert(sizeof(std::uintptr_t) >= sizeof(std::uint64_t),
              "the epoch is cached in a pointer-sized field");

namespace {

// The value types have a name only: the string is always kept, and the
// internal representation owns nothing, so Tcl may copy it bitwise.
const Tcl_ObjType probType = {"glpkProb", nullptr, nullptr, nullptr, nullptr};
const Tcl_ObjType iocpType = {"glpkIocp", nullptr, nullptr, nullptr, nullptr};

Tcl_HashTable probTable;
Tcl_HashTable iocpTable;
bool tablesReady = false;

std::uint64_t probCounter = 0;
std::uint64_t iocpCounter = 0;
std::uint64_t probEpoch = 0;
const std::uint64_t iocpEpoch = 0;  // blocks are never deleted

// Stores the cached reference in obj, which already has its string.
void CacheRef(Tcl_Obj* obj, const Tcl_ObjType* type, void* record, std::uint64_t epoch) {
    if (obj->typePtr != nullptr && obj->typePtr->freeIntRepProc != nullptr) {
        obj->typePtr->freeIntRepProc(obj);
    }
    obj->typePtr = type;
    obj->internalRep.twoPtrValue.ptr1 = record;
    obj->internalRep.twoPtrValue.ptr2 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(epoch));
}

// Makes the handle value and the table entry of a new record; sets the
// value as the interpreter's result. Returns the value (held by the result).
Tcl_Obj* MakeHandle(Tcl_Interp* interp, const char* format, std::uint64_t* counter,
                    Tcl_HashTable* table, const Tcl_ObjType* type, void* record,
                    std::uint64_t epoch, Tcl_HashEntry** entry) {
    char name[48];
    std::snprintf(name, sizeof name, format, (*counter)++);
    Tcl_Obj* obj = Tcl_NewStringObj(name, -1);
    CacheRef(obj, type, record, epoch);
    int isNew = 0;
    *entry = Tcl_CreateHashEntry(table, name, &isNew);
    Tcl_SetHashValue(*entry, record);
    Tcl_SetObjResult(interp, obj);
    return obj;
}

// Resolution shared by both kinds; see the comment at the top.
void* Resolve(Tcl_Obj* obj, const Tcl_ObjType* type, Tcl_HashTable* table, std::uint64_t epoch) {
    if (obj->typePtr == type &&
        reinterpret_cast<std::uintptr_t>(obj->internalRep.twoPtrValue.ptr2) == epoch) {
        return obj->internalRep.twoPtrValue.ptr1;
    }
    Tcl_HashEntry* entry = Tcl_FindHashEntry(table, Tcl_GetString(obj));
    if (entry == nullptr) return nullptr;
    void* record = Tcl_GetHashValue(entry);
    CacheRef(obj, type, record, epoch);
    return record;
}

}  // namespace

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) Tcl_Panic("lpbind: out of memory");
    return block;
}

void Release(void* block) {
    std::free(block);
}

void InitHandleTables() {
    if (tablesReady) return;
    Tcl_InitHashTable(&probTable, TCL_STRING_KEYS);
    Tcl_InitHashTable(&iocpTable, TCL_STRING_KEYS);
    tablesReady = true;
}

LpProb* NewProbObj(Tcl_Interp* interp, glp_prob* prob) {
    LpProb* rec = new (Allocate(sizeof(LpProb))) LpProb{};
    rec->interp = interp;
    rec->prob = prob;
    rec->handleObj.reset(MakeHandle(interp, "glpkProb%" PRIu64, &probCounter, &probTable, &probType,
                                    rec, probEpoch, &rec->entry));
    return rec;
}

LpIocp* NewIocpObj(Tcl_Interp* interp) {
    LpIocp* rec = new (Allocate(sizeof(LpIocp))) LpIocp{};
    rec->interp = interp;
    rec->handleObj.reset(MakeHandle(interp, "glpkIocp%" PRIu64, &iocpCounter, &iocpTable, &iocpType,
                                    rec, iocpEpoch, &rec->entry));
    Tcl_CreateObjCommand(interp, Tcl_GetString(rec->handleObj.get()), IocpObjCmd, nullptr, nullptr);
    return rec;
}

LpProb* GetProbFromObj(Tcl_Interp* interp, Tcl_Obj* obj) {
    auto* rec = static_cast<LpProb*>(Resolve(obj, &probType, &probTable, probEpoch));
    if (rec == nullptr && interp != nullptr) Fail(interp, "invalid glpkProbCmd");
    return rec;
}

LpIocp* GetIocpFromObj(Tcl_Interp* interp, Tcl_Obj* obj) {
    auto* rec = static_cast<LpIocp*>(Resolve(obj, &iocpType, &iocpTable, iocpEpoch));
    if (rec == nullptr && interp != nullptr) Fail(interp, "invalid IocpCmd");
    return rec;
}

LpIocp* FindIocp(const char* name) {
    Tcl_HashEntry* entry = Tcl_FindHashEntry(&iocpTable, name);
    return entry == nullptr ? nullptr : static_cast<LpIocp*>(Tcl_GetHashValue(entry));
}

namespace {
// The record and its handle go; every cached problem reference turns stale.
void ForgetProb(LpProb* rec) {
    Tcl_DeleteHashEntry(rec->entry);
    Release(rec->initSol);
    rec->~LpProb();
    Release(rec);
    ++probEpoch;
}
}  // namespace

void DeleteProb(LpProb* rec) {
    glp_delete_prob(rec->prob);
    ForgetProb(rec);
}

void DropAllProbs() {
    Tcl_HashSearch search;
    while (Tcl_HashEntry* entry = Tcl_FirstHashEntry(&probTable, &search))
        ForgetProb(static_cast<LpProb*>(Tcl_GetHashValue(entry)));
}

/*
 * GlpDeleteProbCmd --
 *   glp_delete_prob P: deletes the problem, its handle and its initial
 *   solution.
 * Results: empty.
 * Side effects: every cached problem reference turns stale.
 */
int GlpDeleteProbCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!ArgCount(interp, objc, objv, 2, "glpkProbCmd")) return TCL_ERROR;
    LpProb* rec = GetProbFromObj(interp, objv[1]);
    if (rec == nullptr) return TCL_ERROR;
    DeleteProb(rec);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace lpbind
