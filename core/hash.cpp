#include "hash.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <new>
#include <queue>
#include <stdexcept>

#include "krnlup.h"
#include "object.h"
#include "tavexceptions.h"

namespace tav {

namespace {

// Growth stops here: the one-word hash has no shift left below this size.
constexpr int kMaxBuckets = 1 << 30;

// True when key (as text) matches pattern.
bool Matches(const void* text, const void* pattern) {
    return StringMatch(static_cast<const char*>(text), static_cast<const char*>(pattern), 0) != 0;
}

}  // namespace

bool CHashEntry::IsPattern(const char* text) {
    if (!text) return false;
    for (const char* p = text; *p; ++p) {
        if (*p == '\\') {
            if (!p[1]) break;
            ++p;
        } else if (*p == '*' || *p == '?' || *p == '[') {
            return true;
        }
    }
    return false;
}

uint32_t CHashTable::HashString(const char* text) {
    uint32_t h = 0;
    if (!text) return h;
    for (const char* p = text; *p; ++p) {
        // the byte counts as a signed value
        h += (h << 3) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
    return h;
}

CHashTable::~CHashTable() {
    for (int i = 0; i < bucketCount_; ++i) {
        CHashEntry* e = buckets_[i];
        while (e) {
            CHashEntry* next = e->next_;
            Release(e);
            e = next;
        }
    }
    if (buckets_ != staticBuckets_) delete[] buckets_;
}

uint32_t CHashTable::Index(const void* key) const {
    if (keyKind_ == HashStringKeys) return HashString(static_cast<const char*>(key)) & mask_;
    // the word, taken as signed, times 1103515245 (wrapping), shifted arithmetically
    const uint64_t product =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * uint64_t{1103515245};
    const int64_t shifted = static_cast<int64_t>(product) >> downShift_;
    return static_cast<uint32_t>(shifted) & mask_;
}

CHashEntry* CHashTable::Find(const void* key) const {
    if (!key && keyKind_ == HashStringKeys) return nullptr;
    CHashEntry* e = buckets_[Index(key)];
    if (keyKind_ == HashStringKeys) {
        const char* text = static_cast<const char*>(key);
        for (; e; e = e->next_)
            if (std::strcmp(static_cast<const char*>(e->key_), text) == 0) return e;
    } else {
        for (; e; e = e->next_)
            if (e->key_ == key) return e;
    }
    return nullptr;
}

void CHashTable::Link(CHashEntry* entry, uint32_t index) {
    entry->table_ = this;
    entry->bucket_ = &buckets_[index];
    entry->next_ = buckets_[index];
    buckets_[index] = entry;
    ++entryCount_;
    if (entryCount_ >= rebuildSize_) Grow();
}

CHashEntry* CHashTable::Create(const void* key, int* isNew) {
    if (!key && keyKind_ == HashStringKeys) throw std::invalid_argument("key must not be null");
    if (CHashEntry* found = Find(key)) {
        if (isNew) *isNew = 0;
        return found;
    }
    if (entryCount_ == INT_MAX) throw InternalErrorException("hash table is full");
    CHashEntry* e;
    if (keyKind_ == HashStringKeys) {
        // the key text lives right behind the entry
        const size_t length = std::strlen(static_cast<const char*>(key));
        void* block = ::operator new(sizeof(CHashEntry) + length + 1);
        e = new (block) CHashEntry;
        char* text = reinterpret_cast<char*>(e + 1);
        std::memcpy(text, key, length + 1);
        e->key_ = text;
        e->pattern_ = CHashEntry::IsPattern(text);
    } else {
        e = new CHashEntry;
        e->key_ = key;
    }
    e->owned_ = true;
    e->keyKind_ = keyKind_;
    e->level_ = e->pattern_ ? 1 : 0;
    if (e->pattern_ && levelsComputed_) {
        try {
            fresh_.push_back(e);
        } catch (...) {
            Release(e);
            throw;
        }
    }
    Link(e, Index(key));
    if (isNew) *isNew = 1;
    return e;
}

void CHashTable::LinkEntry(CHashEntry* entry, const void* key, void* value) {
    if (!entry || entry->table_ || keyKind_ != HashWordKeys)
        throw InternalErrorException("entry cannot be linked");
    if (entryCount_ == INT_MAX) throw InternalErrorException("hash table is full");
    entry->owned_ = false;
    entry->keyKind_ = HashWordKeys;
    entry->key_ = key;
    entry->pattern_ = false;
    entry->level_ = 0;
    entry->SetValue(value);
    Link(entry, Index(key));
}

void CHashTable::Grow() {
    if (bucketCount_ >= kMaxBuckets) {
        rebuildSize_ = INT_MAX;
        return;
    }
    const int oldCount = bucketCount_;
    CHashEntry** old = buckets_;
    bucketCount_ *= 4;
    rebuildSize_ = bucketCount_ >= kMaxBuckets ? INT_MAX : rebuildSize_ * 4;
    downShift_ -= 2;
    mask_ = mask_ * 4 + 3;
    buckets_ = new CHashEntry*[bucketCount_]();
    for (int i = 0; i < oldCount; ++i) {
        CHashEntry* e = old[i];
        while (e) {
            CHashEntry* next = e->next_;
            const uint32_t index = Index(e->key_);
            e->bucket_ = &buckets_[index];
            e->next_ = buckets_[index];
            buckets_[index] = e;
            e = next;
        }
    }
    if (old != staticBuckets_) delete[] old;
    // bucket order decides ties between patterns; the levels stay
    orderDirty_ = true;
}

void CHashTable::Unlink(CHashEntry* entry) {
    CHashEntry** slot = entry->bucket_;
    while (*slot && *slot != entry) slot = &(*slot)->next_;
    if (*slot) *slot = entry->next_;
    entry->next_ = nullptr;
    entry->bucket_ = nullptr;
    entry->table_ = nullptr;
    --entryCount_;
    if (!entry->pattern_ || !levelsComputed_) return;
    std::vector<CHashEntry*>& list = entry->ranked_ ? patterns_ : fresh_;
    auto it = std::find(list.begin(), list.end(), entry);
    if (it != list.end()) list.erase(it);
    if (!entry->ranked_) return;
    entry->ranked_ = false;
    try {
        gone_.push_back({static_cast<const char*>(entry->key_), entry->level_});
    } catch (...) {
        // no memory for the note: the next search ranks every pattern anew
        levelsComputed_ = false;
        patterns_.clear();
        fresh_.clear();
        gone_.clear();
    }
}

void CHashTable::Release(CHashEntry* entry) {
    if (entry->owned_) {
        if (entry->keyKind_ == HashStringKeys) {
            entry->~CHashEntry();
            ::operator delete(static_cast<void*>(entry));
        } else {
            delete entry;
        }
    } else {
        entry->next_ = nullptr;
        entry->bucket_ = nullptr;
        entry->table_ = nullptr;
    }
}

void CHashTable::DeleteEntry(CHashEntry* entry) {
    if (!entry || entry->table_ != this) return;
    Unlink(entry);
    Release(entry);
}

CHashEntry* CHashTable::NextHashEntry(const CHashEntry* entry) const {
    int i = 0;
    if (entry) {
        if (entry->table_ != this) return nullptr;
        if (entry->next_) return entry->next_;
        i = static_cast<int>(entry->bucket_ - buckets_) + 1;
    }
    for (; i < bucketCount_; ++i)
        if (buckets_[i]) return buckets_[i];
    return nullptr;
}

void CHashTable::Clear() {
    for (int i = 0; i < bucketCount_; ++i) {
        CHashEntry* e = buckets_[i];
        buckets_[i] = nullptr;
        while (e) {
            CHashEntry* next = e->next_;
            Release(e);
            e = next;
        }
    }
    entryCount_ = 0;
    levelsComputed_ = false;
    orderDirty_ = false;
    groups_ = false;
    highestLevel_ = 0;
    patterns_.clear();
    fresh_.clear();
    gone_.clear();
}

// Ranks the patterns. A pattern P is more general than Q when P matches Q's
// text and Q does not match P's; two patterns that match each other share a
// level. Plain keys keep level 0, a pattern stands at least at 1 and one above
// every pattern it is more general than.
void CHashTable::RankPatterns() {
    levelsComputed_ = true;
    orderDirty_ = false;
    groups_ = false;
    patterns_.clear();
    fresh_.clear();
    gone_.clear();
    highestLevel_ = 0;
    if (keyKind_ != HashStringKeys) return;
    for (CHashEntry* e = NextHashEntry(nullptr); e; e = NextHashEntry(e)) {
        if (e->pattern_) {
            e->level_ = 1;
            e->ranked_ = true;
            patterns_.push_back(e);
        } else {
            e->level_ = 0;
        }
    }
    const size_t m = patterns_.size();
    if (m == 0) return;
    enum : unsigned char { None, Above, Same };
    std::vector<unsigned char> relation(m * m, None);  // relation of i to j
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = i + 1; j < m; ++j) {
            const bool iOverJ = Matches(patterns_[j]->key_, patterns_[i]->key_);
            const bool jOverI = Matches(patterns_[i]->key_, patterns_[j]->key_);
            if (iOverJ && jOverI) {
                relation[i * m + j] = relation[j * m + i] = Same;
            } else if (iOverJ) {
                relation[i * m + j] = Above;
            } else if (jOverI) {
                relation[j * m + i] = Above;
            }
        }
    }
    // Patterns that reach each other through "more general" and "same"
    // relations (a pair matching each other, or a ring of escapes) form one
    // group and share its level; a group stands one above every group it is
    // more general than. Tarjan's walk, kept on an explicit stack, meets the
    // groups below a group before the group itself.
    const size_t none = m;
    std::vector<size_t> index(m, none), low(m, 0), scan(m, 0), group(m, none);
    std::vector<size_t> stack, path;
    std::vector<bool> onStack(m, false);
    std::vector<int> groupLevel;
    size_t counter = 0;
    auto edge = [&](size_t i, size_t j) { return i != j && relation[i * m + j] != None; };
    for (size_t root = 0; root < m; ++root) {
        if (index[root] != none) continue;
        path.push_back(root);
        while (!path.empty()) {
            const size_t v = path.back();
            if (index[v] == none) {
                index[v] = low[v] = counter++;
                stack.push_back(v);
                onStack[v] = true;
            }
            bool descended = false;
            while (scan[v] < m) {
                const size_t w = scan[v]++;
                if (!edge(v, w)) continue;
                if (index[w] == none) {
                    path.push_back(w);
                    descended = true;
                    break;
                }
                if (onStack[w]) low[v] = std::min(low[v], index[w]);
            }
            if (descended) continue;
            path.pop_back();
            if (!path.empty()) low[path.back()] = std::min(low[path.back()], low[v]);
            if (low[v] != index[v]) continue;
            // v roots a group: its level lies above every group it reaches
            const size_t g = groupLevel.size();
            std::vector<size_t> members;
            size_t w = none;
            do {
                w = stack.back();
                stack.pop_back();
                onStack[w] = false;
                group[w] = g;
                members.push_back(w);
            } while (w != v);
            if (members.size() > 1) groups_ = true;
            int level = 1;
            for (size_t a : members)
                for (size_t b = 0; b < m; ++b)
                    if (relation[a * m + b] == Above && group[b] != g && group[b] != none)
                        level = std::max(level, groupLevel[group[b]] + 1);
            groupLevel.push_back(level);
            for (size_t a : members) patterns_[a]->level_ = level;
        }
    }
    std::stable_sort(
        patterns_.begin(), patterns_.end(),
        [](const CHashEntry* a, const CHashEntry* b) { return a->level_ < b->level_; });
    highestLevel_ = patterns_.back()->level_;
}

namespace {

// Patterns due for levelling, lowest level first.
struct Due {
    int level;
    CHashEntry* entry;
};
struct LaterDue {
    bool operator()(const Due& a, const Due& b) const {
        if (a.level != b.level) return a.level > b.level;
        return std::less<CHashEntry*>()(b.entry, a.entry);
    }
};
using DueQueue = std::priority_queue<Due, std::vector<Due>, LaterDue>;

}  // namespace

// After the first ranking, a change levels only what it touches, when the
// next search asks: a deleted pattern lowers the patterns above it that stood
// on it, a new one is levelled against the ranked ones and raises those above
// it. Both keep the full ranking's answer as long as no patterns share a
// level (the relation then has no ring); a new pattern that could close a
// ring, or a table that holds one, is ranked in full.
void CHashTable::UpdateLevels() {
    if (Ranked()) return;
    try {
        if (!levelsComputed_ || groups_) {
            RankPatterns();
            return;
        }
        LowerAfterDeletions();
        for (CHashEntry* e : fresh_) {
            if (!LevelNew(e)) {
                RankPatterns();
                return;
            }
        }
        fresh_.clear();
        OrderPatterns();
    } catch (...) {
        // the next search starts from scratch
        levelsComputed_ = false;
        patterns_.clear();
        fresh_.clear();
        gone_.clear();
        throw;
    }
}

// Lowers the patterns that stood one level above a deleted pattern they
// matched, and those above them in turn. Patterns are taken by rising old
// level, so every pattern below one is final when that one is levelled.
void CHashTable::LowerAfterDeletions() {
    if (gone_.empty()) return;
    DueQueue due;
    for (const Gone& g : gone_)
        for (CHashEntry* r : patterns_)
            if (r->level_ == g.level + 1 && Matches(g.key.c_str(), r->key_))
                due.push({r->level_, r});
    gone_.clear();
    CHashEntry* last = nullptr;
    while (!due.empty()) {
        CHashEntry* x = due.top().entry;
        due.pop();
        // a pattern due through several of its lower ones comes once
        if (x == last) continue;
        last = x;
        int level = 1;
        for (CHashEntry* c : patterns_)
            if (c != x && c->level_ >= level && Matches(c->key_, x->key_)) level = c->level_ + 1;
        if (level >= x->level_) continue;
        const int old = x->level_;
        x->level_ = level;
        for (CHashEntry* p : patterns_)
            if (p != x && p->level_ == old + 1 && Matches(x->key_, p->key_))
                due.push({p->level_, p});
    }
}

// Levels a new pattern against the ranked ones and raises the patterns above
// it. False when the pattern matches one that matches it, or could sit on a
// ring of patterns: the caller then ranks every pattern.
bool CHashTable::LevelNew(CHashEntry* e) {
    int level = 1;
    int below = 0;        // highest level of a pattern e is more general than
    int above = INT_MAX;  // lowest level of a pattern more general than e
    std::vector<CHashEntry*> up;
    for (CHashEntry* r : patterns_) {
        const bool over = Matches(r->key_, e->key_);
        const bool under = Matches(e->key_, r->key_);
        if (over && under) return false;
        if (over) {
            below = std::max(below, r->level_);
            level = std::max(level, r->level_ + 1);
        } else if (under) {
            above = std::min(above, r->level_);
            up.push_back(r);
        }
    }
    // a pattern below e that stands above one above e may lead up to it
    if (!up.empty() && below > above) return false;
    patterns_.push_back(e);
    e->ranked_ = true;
    e->level_ = level;
    // In a relation without rings no level exceeds the number of patterns:
    // one that would means a ring after all, and the full ranking decides.
    const int limit = static_cast<int>(std::min<size_t>(patterns_.size(), INT_MAX));
    DueQueue due;
    auto raise = [&](CHashEntry* p, int to) {
        if (p->level_ >= to) return true;
        if (to > limit) return false;
        p->level_ = to;
        due.push({to, p});
        return true;
    };
    for (CHashEntry* r : up)
        if (!raise(r, level + 1)) return false;
    while (!due.empty()) {
        const auto [at, x] = due.top();
        due.pop();
        // raised again since it was queued
        if (x->level_ != at) continue;
        for (CHashEntry* p : patterns_)
            if (p != x && p->level_ <= at && Matches(x->key_, p->key_) && !raise(p, at + 1))
                return false;
    }
    return true;
}

// The ranked patterns in search order: by level, then bucket order.
void CHashTable::OrderPatterns() {
    patterns_.clear();
    ForEachEntry([this](CHashEntry* e) {
        if (e->pattern_ && e->ranked_) patterns_.push_back(e);
    });
    std::stable_sort(
        patterns_.begin(), patterns_.end(),
        [](const CHashEntry* a, const CHashEntry* b) { return a->level_ < b->level_; });
    highestLevel_ = patterns_.empty() ? 0 : patterns_.back()->level_;
    orderDirty_ = false;
}

int CHashTable::LevelOf(const CHashEntry* entry) {
    if (!entry || entry->table_ != this) return 0;
    if (!entry->pattern_) return 0;
    UpdateLevels();
    return entry->level_;
}

int CHashTable::HighestLevel() {
    UpdateLevels();
    return highestLevel_;
}

CHashEntry* CHashTable::FindMatch(const void* key, int* level) {
    if (!level || *level <= 0) {
        if (CHashEntry* e = Find(key)) {
            if (level) *level = LevelOf(e);
            return e;
        }
    }
    if (keyKind_ != HashStringKeys || !key) return nullptr;
    const int from = std::max(1, level ? *level : 1);
    UpdateLevels();
    auto first = std::lower_bound(patterns_.begin(), patterns_.end(), from,
                                  [](const CHashEntry* e, int l) { return e->level_ < l; });
    for (auto it = first; it != patterns_.end(); ++it) {
        if (Matches(key, (*it)->key_)) {
            if (level) *level = (*it)->level_;
            return *it;
        }
    }
    if (level) *level = from;
    return nullptr;
}

}  // namespace tav
