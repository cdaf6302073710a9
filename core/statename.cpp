#include "statename.h"

#include <cstdint>
#include <vector>

#include "hash.h"
#include "tavexceptions.h"

namespace tav {

namespace {

// Never destroyed: texts handed out stay valid until the process ends.
struct Names {
    CHashTable byText{HashStringKeys};
    std::vector<const char*> texts;
};

Names* names = nullptr;

void Add(Names& t, const char* name) {
    CHashEntry* e = t.byText.Create(name);
    e->SetValue(reinterpret_cast<void*>(static_cast<intptr_t>(t.texts.size())));
    t.texts.push_back(e->GetKey());
}

Names& Table() {
    if (!names) {
        names = new Names;
        // in the order of KernelStateName
        for (const char* name : {"ready", "setup", "busy", "block"}) Add(*names, name);
    }
    return *names;
}

// Ids are doubled into record keys: keep them below 2^30.
constexpr int kMaxNames = 1 << 30;

// The callers pass the same few texts over and over (the phase words, load
// and down names): the id last found for an address, checked against the
// text, saves the hashing. A reused address with another text misses.
struct Recent {
    const char* address;
    int id;
};
constexpr int kRecent = 64;
Recent recent[kRecent];

Recent& RecentSlot(const char* name) {
    return recent[(reinterpret_cast<uintptr_t>(name) >> 3) % kRecent];
}

bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

}  // namespace

namespace {

[[gnu::noinline]] int InternMissed(const char* name, Recent& slot) {
    Names& t = Table();
    if (const CHashEntry* e = t.byText.Find(name)) {
        slot = {name, static_cast<int>(reinterpret_cast<intptr_t>(e->GetPointerValue()))};
        return slot.id;
    }
    if (static_cast<int>(t.texts.size()) >= kMaxNames)
        throw InternalErrorException("too many state names");
    if (t.texts.size() == t.texts.capacity()) t.texts.reserve(t.texts.size() * 2 + 16);
    const int id = static_cast<int>(t.texts.size());
    Add(t, name);
    slot = {name, id};
    return id;
}

}  // namespace

int InternStateName(const char* name) {
    if (!name) throw InternalErrorException("state name must not be null");
    Recent& slot = RecentSlot(name);
    if (slot.address == name && SameText(names->texts[slot.id], name)) return slot.id;
    return InternMissed(name, slot);
}

int FindStateName(const char* name) {
    if (!name) return -1;
    const CHashEntry* e = Table().byText.Find(name);
    return e ? static_cast<int>(reinterpret_cast<intptr_t>(e->GetPointerValue())) : -1;
}

const char* StateNameText(int id) {
    const Names& t = Table();
    return id >= 0 && id < static_cast<int>(t.texts.size()) ? t.texts[id] : nullptr;
}

int StateNameCount() {
    return static_cast<int>(Table().texts.size());
}

}  // namespace tav
