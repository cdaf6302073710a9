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

Names& Table() {
    static Names* names = new Names;
    return *names;
}

// Ids are doubled into record keys: keep them below 2^30.
constexpr int kMaxNames = 1 << 30;

}  // namespace

int InternStateName(const char* name) {
    if (!name) throw InternalErrorException("state name must not be null");
    Names& t = Table();
    int isNew = 0;
    CHashEntry* e = t.byText.Create(name, &isNew);
    if (!isNew) return static_cast<int>(reinterpret_cast<intptr_t>(e->GetPointerValue()));
    if (static_cast<int>(t.texts.size()) >= kMaxNames) {
        t.byText.DeleteEntry(e);
        throw InternalErrorException("too many state names");
    }
    const int id = static_cast<int>(t.texts.size());
    t.texts.push_back(e->GetKey());
    e->SetValue(reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    return id;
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
