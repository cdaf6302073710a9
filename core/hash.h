// Chained hash table with string keys or one-word (pointer) keys. String keys
// may be glob patterns: FindMatch returns the exact entry, else the most
// specific pattern that matches, ranked by level (0 plain, higher is more
// general).
#ifndef TAV_HASH_H
#define TAV_HASH_H

#include <cstdint>
#include <string>
#include <vector>

#include "def.h"

namespace tav {

class CHashTable;

enum HashKeyKind { HashStringKeys = 0, HashWordKeys = 1 };

class TAV_API CHashEntry {
  public:
    // An entry that its owner embeds and links with CHashTable::LinkEntry.
    constexpr CHashEntry() = default;
    CHashEntry(const CHashEntry&) = delete;
    CHashEntry& operator=(const CHashEntry&) = delete;

    // The key text of a string table; the key word of a one-word table.
    const char* GetKey() const { return static_cast<const char*>(key_); }
    const void* GetWordKey() const { return key_; }
    CHashTable* GetTable() const { return table_; }
    void* GetPointerValue() const { return valueKind_ == 2 ? value_ : nullptr; }
    void SetValue(void* value) {
        value_ = value;
        valueKind_ = 2;
    }
    // True for a string key holding an unescaped *, ? or [.
    bool KeyIsPattern() const { return pattern_; }

    static bool IsPattern(const char* text);

  private:
    friend class CHashTable;

    CHashEntry* next_ = nullptr;     // chain of the bucket
    CHashTable* table_ = nullptr;    // null while in no table
    CHashEntry** bucket_ = nullptr;  // head slot of the bucket
    const void* key_ = nullptr;      // owned copy of the text, or the word
    void* value_ = nullptr;
    int level_ = 0;
    int valueKind_ = 0;
    int keyKind_ = 0;
    bool pattern_ = false;
    bool owned_ = false;   // allocated by the table
    bool ranked_ = false;  // a pattern with its level computed
};

class TAV_API CHashTable {
  public:
    constexpr CHashTable() : CHashTable(HashStringKeys) {}
    constexpr explicit CHashTable(int keyKind)
        : keyKind_(keyKind == HashWordKeys ? HashWordKeys : HashStringKeys) {}
    ~CHashTable();
    CHashTable(const CHashTable&) = delete;
    CHashTable& operator=(const CHashTable&) = delete;

    int KeyKind() const { return keyKind_; }
    int Length() const { return entryCount_; }
    int BucketCount() const { return bucketCount_; }

    CHashEntry* Find(const void* key) const;
    // The entry for key, made when absent; *isNew tells which.
    CHashEntry* Create(const void* key, int* isNew = nullptr);
    // Unlinks the entry; frees it when the table made it.
    void DeleteEntry(CHashEntry* entry);
    // Bucket order: null gives the first entry, null follows the last.
    CHashEntry* NextHashEntry(const CHashEntry* entry) const;
    // Calls f on every entry in the order of NextHashEntry; f leaves the
    // table as it is.
    template <typename F>
    void ForEachEntry(F f) const {
        int left = entryCount_;
        for (int i = 0; left > 0 && i < bucketCount_; ++i)
            for (CHashEntry* e = buckets_[i]; e; e = e->next_) {
                --left;
                f(e);
            }
    }
    void Clear();

    // Exact entry first (when *level <= 0 or level is null), then the first
    // pattern in bucket order of the lowest level not below max(1, *level)
    // that matches key. *level receives the level found (or the level
    // searched from when nothing matched).
    CHashEntry* FindMatch(const void* key, int* level);

    // Links an entry the caller owns under a one-word key that must be absent.
    void LinkEntry(CHashEntry* entry, const void* key, void* value);

    // Level of an entry of this table (patterns are ranked on demand).
    int LevelOf(const CHashEntry* entry);
    int HighestLevel();

    static uint32_t HashString(const char* text);

  private:
    uint32_t Index(const void* key) const;
    void Link(CHashEntry* entry, uint32_t index);
    void Grow();
    void Unlink(CHashEntry* entry);
    void Release(CHashEntry* entry);
    // Full ranking of every pattern; the first pattern search makes it.
    void RankPatterns();
    // Brings the levels up to date after keys came or went (see hash.cpp).
    void UpdateLevels();
    void LowerAfterDeletions();
    bool LevelNew(CHashEntry* entry);
    void OrderPatterns();
    bool Ranked() const {
        return levelsComputed_ && !orderDirty_ && fresh_.empty() && gone_.empty();
    }

    CHashEntry** buckets_ = staticBuckets_;
    CHashEntry* staticBuckets_[4] = {nullptr, nullptr, nullptr, nullptr};
    int bucketCount_ = 4;
    int entryCount_ = 0;
    int rebuildSize_ = 12;
    int downShift_ = 28;
    uint32_t mask_ = 3;
    int keyKind_;
    int highestLevel_ = 0;
    bool levelsComputed_ = false;
    // patterns_ is to be sorted again (growth moved the buckets, levels moved)
    bool orderDirty_ = false;
    // the last full ranking found patterns that reach each other and share
    // a level: changes then rank anew
    bool groups_ = false;
    // the ranked patterns; by level, then bucket order, while ranked
    std::vector<CHashEntry*> patterns_;
    // patterns created since the levels were computed, not levelled yet
    std::vector<CHashEntry*> fresh_;
    // ranked patterns deleted since: key text and level
    struct Gone {
        std::string key;
        int level;
    };
    std::vector<Gone> gone_;
};

}  // namespace tav

#endif
