#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hash.h"
#include "krnlup.h"
#include "tavexceptions.h"

namespace {

using namespace tav;

// Creates a string table holding keys, in that order.
void Fill(CHashTable& t, const std::vector<std::string>& keys) {
    for (const auto& k : keys) t.Create(k.c_str());
}

int Level(CHashTable& t, const std::string& key) {
    CHashEntry* e = t.Find(key.c_str());
    EXPECT_NE(e, nullptr) << key;
    return t.LevelOf(e);
}

// The key FindMatch returns for name (with a level value), or "-" for none.
std::string Match(CHashTable& t, const std::string& name, int* level = nullptr) {
    CHashEntry* e = t.FindMatch(name.c_str(), level);
    return e ? e->GetKey() : "-";
}

TEST(HashTable, HashString) {
    struct Case {
        const char* text;
        uint32_t hash;
    } cases[] = {
        {"", 0},
        {"a", 97},
        {"ab", 97 * 9 + 98},
        {"abc", (97 * 9 + 98) * 9 + 99},
        // bytes count as signed values
        {"\xff", 0xFFFFFFFFu},
        {"\x80", static_cast<uint32_t>(-128)},
    };
    for (const Case& c : cases) EXPECT_EQ(CHashTable::HashString(c.text), c.hash) << c.text;
    // wraps modulo 2^32 without trouble for long texts
    std::string text(10000, 'z');
    EXPECT_EQ(CHashTable::HashString(text.c_str()), CHashTable::HashString(text.c_str()));
}

TEST(HashTable, KeyIsPattern) {
    struct Case {
        const char* key;
        bool pattern;
    } cases[] = {
        {"abc", false},
        {"a*", true},
        {"a?c", true},
        {"[ab]", true},
        {"a\\*", false},
        {"a\\?", false},
        {"\\[x", false},
        {"a\\", false},
        {"\\\\*", true},  // an escaped backslash,
                          // then a star
        {"\\a*", true},
        {"", false},
    };
    CHashTable t;
    for (const Case& c : cases) {
        EXPECT_EQ(CHashEntry::IsPattern(c.key), c.pattern) << c.key;
        EXPECT_EQ(t.Create(c.key)->KeyIsPattern(), c.pattern) << c.key;
    }
    CHashTable words(HashWordKeys);
    static int x;
    EXPECT_FALSE(words.Create(&x)->KeyIsPattern());
}

TEST(HashTable, CreateFindDelete) {
    CHashTable t;
    int isNew = -1;
    CHashEntry* a = t.Create("alpha", &isNew);
    EXPECT_EQ(isNew, 1);
    EXPECT_STREQ(a->GetKey(), "alpha");
    EXPECT_EQ(a->GetTable(), &t);
    EXPECT_EQ(a->GetPointerValue(), nullptr);
    int value = 7;
    a->SetValue(&value);
    // an existing key: the same entry, its value untouched
    EXPECT_EQ(t.Create("alpha", &isNew), a);
    EXPECT_EQ(isNew, 0);
    EXPECT_EQ(a->GetPointerValue(), &value);
    EXPECT_EQ(t.Create("alpha"), a);

    // the key is copied
    std::string key = "beta";
    CHashEntry* b = t.Create(key.c_str());
    key = "gamma";
    EXPECT_EQ(t.Find("beta"), b);
    EXPECT_EQ(t.Find("gamma"), nullptr);
    EXPECT_EQ(t.Length(), 2);

    t.DeleteEntry(a);
    EXPECT_EQ(t.Find("alpha"), nullptr);
    EXPECT_EQ(t.Length(), 1);
    // an entry of another table is left alone
    CHashTable other;
    CHashEntry* foreign = other.Create("beta");
    t.DeleteEntry(foreign);
    EXPECT_EQ(t.Length(), 1);
    EXPECT_EQ(other.Length(), 1);
    t.DeleteEntry(nullptr);
}

TEST(HashTable, GrowsAtTwelfthEntryAndIteratesEveryEntryOnce) {
    CHashTable t;
    std::vector<std::string> keys;
    for (int i = 0; i < 11; ++i) keys.push_back("key" + std::to_string(i));
    Fill(t, keys);
    EXPECT_EQ(t.BucketCount(), 4);
    t.Create("key11");
    keys.push_back("key11");
    EXPECT_EQ(t.BucketCount(), 16);

    for (int i = 12; i < 1000; ++i) {
        keys.push_back("key" + std::to_string(i));
        t.Create(keys.back().c_str());
    }
    EXPECT_EQ(t.Length(), 1000);
    EXPECT_EQ(t.BucketCount(), 1024);
    std::multiset<std::string> seen;
    for (CHashEntry* e = t.NextHashEntry(nullptr); e; e = t.NextHashEntry(e))
        seen.insert(e->GetKey());
    EXPECT_EQ(seen, std::multiset<std::string>(keys.begin(), keys.end()));
    for (const auto& k : keys) ASSERT_NE(t.Find(k.c_str()), nullptr) << k;

    t.Clear();
    EXPECT_EQ(t.Length(), 0);
    EXPECT_EQ(t.NextHashEntry(nullptr), nullptr);
    EXPECT_EQ(t.Find("key5"), nullptr);
    t.Create("key5");
    EXPECT_NE(t.Find("key5"), nullptr);
}

TEST(HashTable, WordKeys) {
    CHashTable t(HashWordKeys);
    std::vector<int> objects(500);
    for (int& o : objects) t.Create(&o)->SetValue(&o);
    EXPECT_EQ(t.Length(), 500);
    for (int& o : objects) {
        CHashEntry* e = t.Find(&o);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetWordKey(), &o);
        EXPECT_EQ(e->GetPointerValue(), &o);
    }
    int outside = 0;
    EXPECT_EQ(t.Find(&outside), nullptr);
    int n = 0;
    for (CHashEntry* e = t.NextHashEntry(nullptr); e; e = t.NextHashEntry(e)) ++n;
    EXPECT_EQ(n, 500);

    // exact lookup only: a level value above 0 answers null without looking
    int level = 1;
    EXPECT_EQ(t.FindMatch(&objects[0], &level), nullptr);
    EXPECT_EQ(level, 1);
    level = 0;
    EXPECT_EQ(t.FindMatch(&objects[0], &level), t.Find(&objects[0]));
    EXPECT_EQ(level, 0);
    EXPECT_EQ(t.FindMatch(&outside, nullptr), nullptr);

    for (int i = 0; i < 500; i += 2) t.DeleteEntry(t.Find(&objects[i]));
    EXPECT_EQ(t.Length(), 250);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(t.Find(&objects[i]) != nullptr, i % 2 == 1);
}

TEST(HashTable, EmbeddedEntries) {
    CHashTable t(HashWordKeys);
    int a = 0, b = 0;
    CHashEntry ea, eb;
    t.LinkEntry(&ea, &a, &a);
    t.LinkEntry(&eb, &b, &b);
    EXPECT_EQ(t.Find(&a), &ea);
    EXPECT_EQ(ea.GetPointerValue(), &a);
    // an entry in a table cannot be linked twice
    EXPECT_THROW(t.LinkEntry(&ea, &a, &a), InternalErrorException);
    t.DeleteEntry(&ea);
    EXPECT_EQ(t.Find(&a), nullptr);
    EXPECT_EQ(ea.GetTable(), nullptr);
    t.LinkEntry(&ea, &a, &a);
    t.Clear();
    EXPECT_EQ(eb.GetTable(), nullptr);
    // string tables take only their own entries
    CHashTable s;
    CHashEntry ec;
    EXPECT_THROW(s.LinkEntry(&ec, "x", nullptr), InternalErrorException);
}

TEST(HashTable, PatternLevelsAndLookup) {
    CHashTable t;
    Fill(t, {"abc", "a*", "*"});
    EXPECT_EQ(Level(t, "abc"), 0);
    EXPECT_EQ(Level(t, "a*"), 1);
    EXPECT_EQ(Level(t, "*"), 2);
    EXPECT_EQ(t.HighestLevel(), 2);

    struct Case {
        const char* name;
        int from;  // level value given
        const char* found;
        int level;  // level value afterwards
    } cases[] = {
        {"abc", 0, "abc", 0}, {"abd", 0, "a*", 1}, {"xyz", 0, "*", 2}, {"abd", 2, "*", 2},
        {"abc", 1, "a*", 1},  {"abc", 3, "-", 3},  {"a*", 0, "a*", 1}, {"a*", 2, "*", 2},
    };
    for (const Case& c : cases) {
        int level = c.from;
        EXPECT_EQ(Match(t, c.name, &level), c.found) << c.name << " from " << c.from;
        EXPECT_EQ(level, c.level) << c.name << " from " << c.from;
    }
    EXPECT_EQ(Match(t, "abd"), "a*");

    t.DeleteEntry(t.Find("abc"));
    EXPECT_EQ(Level(t, "a*"), 1);
    EXPECT_EQ(Level(t, "*"), 2);
    EXPECT_EQ(Match(t, "abd"), "a*");
    EXPECT_EQ(Match(t, "abc"), "a*");

    t.DeleteEntry(t.Find("a*"));
    EXPECT_EQ(Level(t, "*"), 1);
    EXPECT_EQ(t.HighestLevel(), 1);
    EXPECT_EQ(Match(t, "abd"), "*");
}

TEST(HashTable, EscapedStarIsPlainKey) {
    CHashTable t;
    Fill(t, {"a\\*"});
    EXPECT_EQ(Level(t, "a\\*"), 0);
    EXPECT_EQ(Match(t, "a\\*"), "a\\*");
    // its unescaped text, and any other name, does not find it
    EXPECT_EQ(Match(t, "a*"), "-");
    EXPECT_EQ(Match(t, "abc"), "-");
}

// Keys that match each other must not hang the ranking; they share a level.
// A plain key stays at level 0 even when its text matches a pattern.
TEST(HashTable, MutualMatches) {
    struct Case {
        std::vector<std::string> keys;
        std::map<std::string, int> levels;
    } cases[] = {
        {{"*", "**"}, {{"*", 1}, {"**", 1}}},
        {{"**", "*"}, {{"*", 1}, {"**", 1}}},
        {{"a*", "a\\*"}, {{"a*", 1}, {"a\\*", 0}}},
        {{"*", "\\*"}, {{"*", 1}, {"\\*", 0}}},
        {{"*", "**", "***", "****"}, {{"*", 1}, {"**", 1}, {"***", 1}, {"****", 1}}},
        {{"abc", "*", "**"}, {{"abc", 0}, {"*", 1}, {"**", 1}}},
        {{"a*", "*", "**"}, {{"a*", 1}, {"*", 2}, {"**", 2}}},
        {{"a*b", "a**b", "a*", "**"}, {{"a*b", 1}, {"a**b", 1}, {"a*", 2}, {"**", 3}}},
    };
    for (const Case& c : cases) {
        CHashTable t;
        Fill(t, c.keys);
        for (const auto& [key, level] : c.levels) EXPECT_EQ(Level(t, key), level) << key;
        // every name still finds a most specific match
        EXPECT_NE(Match(t, "a-b"), "-");
    }

    // a technology with the specs * and **: any name finds one of them, and
    // asking past its level finds nothing more general
    CHashTable t;
    Fill(t, {"*", "**"});
    int level = 0;
    std::string first = Match(t, "job", &level);
    EXPECT_TRUE(first == "*" || first == "**");
    EXPECT_EQ(level, 1);
    level = 2;
    EXPECT_EQ(Match(t, "job", &level), "-");
}

// Patterns of one level that both match: the one earlier in bucket order wins,
// and a caller going on with the next level never sees the other.
TEST(HashTable, TiesGoByBucketOrder) {
    CHashTable t;
    Fill(t, {"a*", "*b"});
    ASSERT_EQ(Level(t, "a*"), 1);
    ASSERT_EQ(Level(t, "*b"), 1);
    std::string first;
    for (CHashEntry* e = t.NextHashEntry(nullptr); e; e = t.NextHashEntry(e)) {
        first = e->GetKey();
        break;
    }
    int level = 0;
    EXPECT_EQ(Match(t, "ab", &level), first);
    ++level;
    EXPECT_EQ(Match(t, "ab", &level), "-");
    EXPECT_EQ(level, 2);
}

// A more general pattern always ranks above every pattern it covers, whatever
// the order in which the keys were created and searched.
TEST(HashTable, RankingDoesNotDependOnCreationOrder) {
    std::vector<std::string> keys = {"abc", "ab*", "a?*", "*", "x*"};
    const std::map<std::string, int> expected = {
        {"abc", 0}, {"ab*", 1}, {"a?*", 2}, {"*", 3}, {"x*", 1}};
    std::sort(keys.begin(), keys.end());
    do {
        CHashTable t;
        // rank early, so later creations are levelled against a ranked table
        t.Create(keys[0].c_str());
        t.FindMatch("zzz", nullptr);
        for (size_t i = 1; i < keys.size(); ++i) t.Create(keys[i].c_str());
        for (const auto& [key, level] : expected) ASSERT_EQ(Level(t, key), level) << key;
        ASSERT_EQ(Match(t, "acz"), "a?*");
        ASSERT_EQ(Match(t, "abz"), "ab*");
        ASSERT_EQ(Match(t, "xa"), "x*");
        ASSERT_EQ(Match(t, "q"), "*");
    } while (std::next_permutation(keys.begin(), keys.end()));
}

TEST(HashTable, ClearForgetsLevels) {
    CHashTable t;
    Fill(t, {"abc", "a*", "*"});
    EXPECT_EQ(t.HighestLevel(), 2);
    t.Clear();
    EXPECT_EQ(Match(t, "abc"), "-");
    Fill(t, {"b*"});
    EXPECT_EQ(t.HighestLevel(), 1);
    EXPECT_EQ(Match(t, "bcd"), "b*");
}

// Keys that come and go after the first search are levelled one by one: the
// levels and every lookup must be those of a full ranking of the same keys.
// Random tables: over a small alphabet of wildcards (rings of escapes,
// patterns that match each other), and of letters with one star each (chains
// and trees, levelled without a full ranking).
TEST(HashTable, ChangedTableAnswersAsAFullRanking) {
    const std::vector<std::string> tokens = {"a", "b", "a", "*", "?", "[ab]", "\\*", "**"};
    const std::vector<std::string> probes = {"",    "a",   "b",   "ab",   "ba", "aab",
                                             "*",   "a*",  "?b",  "[ab]", "\\", "abab",
                                             "bbb", "a?*", "cab", "abc"};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
        auto makeKey = [&] {
            std::string key;
            if (seed % 3 == 0) {
                for (size_t n = 1 + pick(4); n > 0; --n) key += tokens[pick(tokens.size())];
            } else {
                for (size_t n = pick(4); n > 0; --n) key += "abc"[pick(3)];
                if (pick(5) != 0) key.insert(pick(key.size() + 1), 1, '*');
                if (key.empty()) key = "a";
            }
            return key;
        };
        CHashTable t;
        std::set<std::string> keys;
        for (int op = 0; op < 150; ++op) {
            if (keys.empty() || pick(3) != 0) {
                const std::string key = makeKey();
                t.Create(key.c_str());
                keys.insert(key);
            } else {
                auto it = keys.begin();
                std::advance(it, static_cast<long>(pick(keys.size())));
                t.DeleteEntry(t.Find(it->c_str()));
                keys.erase(it);
            }
            // several changes may come before a search
            if (pick(3) == 0) continue;
            CHashTable fresh;
            for (const std::string& k : keys) fresh.Create(k.c_str());
            std::map<std::string, int> levels;
            for (const std::string& k : keys) {
                levels[k] = Level(fresh, k);
                ASSERT_EQ(Level(t, k), levels[k]) << k << " after op " << op;
            }
            ASSERT_EQ(t.HighestLevel(), fresh.HighestLevel()) << "after op " << op;
            // the lookup answers: the first match in this table's bucket
            // order of the lowest level not below the one asked
            std::vector<std::string> names = probes;
            names.insert(names.end(), keys.begin(), keys.end());
            for (const std::string& name : names) {
                for (int from = 0; from <= fresh.HighestLevel() + 1; ++from) {
                    std::string expected = "-";
                    if (from <= 0 && keys.count(name)) expected = name;
                    for (int l = std::max(1, from); expected == "-" && l <= fresh.HighestLevel();
                         ++l)
                        for (CHashEntry* e = t.NextHashEntry(nullptr); e; e = t.NextHashEntry(e))
                            if (e->KeyIsPattern() && levels[e->GetKey()] == l &&
                                StringMatch(name.c_str(), e->GetKey(), 0)) {
                                expected = e->GetKey();
                                break;
                            }
                    int level = from;
                    ASSERT_EQ(Match(t, name, &level), expected)
                        << name << " from " << from << " after op " << op;
                }
            }
        }
    }
}

TEST(HashTable, ManyPatternsStayQuick) {
    // 300 patterns that all match each other, and 300 that form a chain
    CHashTable same;
    std::string stars;
    for (int i = 0; i < 300; ++i) {
        stars += '*';
        same.Create(stars.c_str());
    }
    EXPECT_EQ(same.HighestLevel(), 1);

    CHashTable chain;
    std::string prefix;
    for (int i = 0; i < 300; ++i) {
        chain.Create((prefix + "*").c_str());
        prefix += 'a';
    }
    // "a...a*" with more a's is more specific: the longest is level 1
    EXPECT_EQ(chain.HighestLevel(), 300);
    EXPECT_EQ(Match(chain, std::string(299, 'a') + "b"), std::string(299, 'a') + "*");
}

}  // namespace
