// The tool hash table: bucket placement, duplicate keys, iteration and corrupted tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "wrapper/tool/tool_hash.h"
#include "wrapper/tool/tool_memory.h"
#include "wrapper/tool/tool_ptrlist.h"
#include "wrapper/tool/tool_string.h"

namespace {

// Dresses an integer as a pointer so that a result can be recognised. It is never dereferenced,
// and such entries must be removed without a release function.
void* value(std::intptr_t v) { return reinterpret_cast<void*>(v); }

// The key carries the text's address, not its characters, so the text must outlive its entry.
tool_hash_key text_key(const char* text) { return static_cast<tool_hash_key>(reinterpret_cast<std::uintptr_t>(text)); }

// The placement is pinned number by number. Neighbouring small keys lie 535 buckets apart (4070,
// 3535, 3000), and the results for 10000 buckets reduce to those for 5000: 9070 - 5000 = 4070.
TEST(ToolHashTest, DefaultHashPlacesKeysInKnownBuckets) {
  struct Case {
    std::uint64_t buckets;
    tool_hash_key key;
    std::uint64_t bucket;
  };
  const Case cases[] = {{5000, 0, 4070},  {5000, 1, 3535},  {5000, 2, 3000}, {5000, ~0ull, 1328},
                        {10000, 0, 9070}, {10000, 1, 8535}, {10000, 2, 8000}};
  for (const Case& c : cases) EXPECT_EQ(tool_hash_int_key(c.buckets, c.key), c.bucket) << c.key;
  EXPECT_EQ(tool_hash_int_to_key(-1), ~0ull);
  EXPECT_EQ(tool_hash_key_to_int(tool_hash_int_to_key(-7)), -7);
}

// Key 0 stands for no text at all: it hashes to bucket 0 and compares below a real text instead of
// being read through.
TEST(ToolHashTest, TextHash) {
  EXPECT_EQ(tool_hash_string_key(5000, text_key("abc")), 4711u);
  EXPECT_EQ(tool_hash_string_key(5000, text_key("")), 0u);
  EXPECT_EQ(tool_hash_string_key(5000, 0), 0u);
  EXPECT_EQ(tool_hash_string_compare(text_key("x"), text_key("x")), 0);
  EXPECT_LT(tool_hash_string_compare(0, text_key("x")), 0);
}

// 0x100000005 has 5 in its low 32 bits and a 1 above them, so the comparison takes it for 5.
TEST(ToolHashTest, DefaultComparisonUsesLowHalfOnly) {
  EXPECT_EQ(tool_hash_int_compare(0x100000005ull, 5), 0);
  EXPECT_NE(tool_hash_int_compare(6, 5), 0);
  // A bucket count of 0 asks for the default size, 10000; null functions select the integer hash
  // and comparison.
  tool_hash_table* t = tool_hash_create(0, nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->bucket_count, 10000u);
  tool_hash_destroy(&t, nullptr, nullptr, nullptr);
}

// Insertion does not refuse a key in use. Equal keys behave like a stack: find answers with the
// newest, and each removal takes off just one.
TEST(ToolHashTest, LaterInsertHidesEarlierUntilRemoved) {
  tool_hash_table* t = tool_hash_create(5000, nullptr, nullptr);
  EXPECT_EQ(tool_hash_insert(t, 42, value(1)), 1);
  EXPECT_EQ(tool_hash_insert(t, 42, value(2)), 1);
  EXPECT_EQ(tool_hash_find(t, 42), value(2));
  EXPECT_EQ(tool_hash_remove(t, 42, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(tool_hash_find(t, 42), value(1));
  EXPECT_EQ(tool_hash_remove(t, 42, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(tool_hash_find(t, 42), nullptr);
  EXPECT_EQ(tool_hash_remove(t, 42, nullptr, nullptr, nullptr), 0);
  // Destroying also nulls the caller's pointer, which is why a second call finds nothing to free
  // and answers 0.
  EXPECT_EQ(tool_hash_destroy(&t, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(tool_hash_destroy(&t, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(tool_hash_insert(nullptr, 1, nullptr), 0);
  EXPECT_EQ(tool_hash_find(nullptr, 1), nullptr);
}

// Values are k + 1 so that key 0 does not store a null, which find could not tell from a miss.
TEST(ToolHashTest, ResizeKeepsEveryEntryAndTheOrderOfEqualKeys) {
  tool_hash_table* t = tool_hash_create(7, nullptr, nullptr);
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(tool_hash_insert(t, tool_hash_int_to_key(k), value(k + 1)), 1);
  ASSERT_EQ(tool_hash_insert(t, 42, value(5000)), 1);  // hides the first 42
  EXPECT_EQ(t->entry_count, 1001u);
  // Starting from 7 buckets, the table grows, shrinks to 3, where chains average over 300 entries,
  // and grows again, so entries are both gathered and spread out.
  for (const std::uint64_t buckets : {101ull, 3ull, 4096ull}) {
    ASSERT_EQ(tool_hash_resize(t, buckets), 1);
    EXPECT_EQ(t->bucket_count, buckets);
    EXPECT_EQ(t->entry_count, 1001u);
    for (int k = 0; k < 1000; ++k)
      if (k != 42) {
        ASSERT_EQ(tool_hash_find(t, tool_hash_int_to_key(k)), value(k + 1)) << buckets << " " << k;
      }
    EXPECT_EQ(tool_hash_find(t, 42), value(5000)) << buckets;
    // Walks the chains directly: an entry left in a bucket that its hash no longer names would
    // still be counted but could not be found.
    for (std::uint64_t b = 0; b < buckets; ++b)
      for (const tool_hash_entry* e = t->buckets[b]; e != nullptr; e = e->next)
        ASSERT_EQ(tool_hash_int_key(buckets, e->key), b);
  }
  // The newer 42 must still come first after three resizes; taking it off uncovers the original
  // value, 42 + 1 = 43.
  EXPECT_EQ(tool_hash_remove(t, 42, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(tool_hash_find(t, 42), value(43));
  EXPECT_EQ(t->entry_count, 1000u);
  // A refused resize leaves the table as it was, still with 4096 buckets.
  EXPECT_EQ(tool_hash_resize(t, 0), 0);
  EXPECT_EQ(t->bucket_count, 4096u);
  EXPECT_EQ(tool_hash_resize(nullptr, 10), 0);
  // Unlike destroy, clear leaves t pointing at a usable, empty table, so it still has to be
  // destroyed.
  tool_hash_clear(&t, nullptr, nullptr, nullptr);
  EXPECT_EQ(t->entry_count, 0u);
  tool_hash_destroy(&t, nullptr, nullptr, nullptr);
  tool_hash_table broken{4, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};
  EXPECT_EQ(tool_hash_resize(&broken, 10), 0);
}

// The table owns both halves of each entry here: a duplicated string as key and an allocated block
// as value. The first function passed to remove or clear releases the key, the second the value.
TEST(ToolHashTest, ReleaseFunctionsFreeOwnedValuesAndKeys) {
  tool_hash_table* t = tool_hash_create(7, tool_hash_string_key, tool_hash_string_compare);
  for (const char* name : {"alpha", "beta", "gamma"}) {
    void* block = tool_malloc(16, "test", __LINE__);
    ASSERT_EQ(tool_hash_insert(t, text_key(tool_strdup(name)), block), 1);
  }
  // The literal has another address than the duplicated key, so this succeeds only because the
  // string functions compare characters.
  EXPECT_NE(tool_hash_find(t, text_key("beta")), nullptr);
  EXPECT_EQ(tool_hash_remove(t, text_key("beta"), tool_hash_string_release, tool_hash_release_pointer, nullptr), 1);
  EXPECT_EQ(tool_hash_find(t, text_key("beta")), nullptr);
  EXPECT_EQ(tool_hash_clear(&t, tool_hash_string_release, tool_hash_release_pointer, nullptr), 1);
  // Both start out non-zero to show that a walk over an empty table resets them itself.
  tool_hash_key key = 1;
  void* v = value(1);
  EXPECT_EQ(tool_hash_first(t, &key, &v), 0);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(v, nullptr);
  // A cleared table takes new entries.
  EXPECT_EQ(tool_hash_insert(t, text_key("delta"), nullptr), 1);
  // No release functions here: the key "delta" is a literal and must not be freed.
  tool_hash_destroy(&t, nullptr, nullptr, nullptr);  // leak check: everything else was released
}

// Ten keys in three buckets force chains, so the walk has to follow entries within a bucket as
// well as cross buckets. Keys start at 1 because the end of the walk sets the key to 0.
TEST(ToolHashTest, IterationVisitsEveryEntryAndSurvivesRemoval) {
  tool_hash_table* t = tool_hash_create(3, nullptr, nullptr);
  std::set<tool_hash_key> inserted;
  for (tool_hash_key k = 1; k <= 10; ++k) {
    tool_hash_insert(t, k, value(static_cast<std::intptr_t>(k * 10)));
    inserted.insert(k);
  }
  std::set<tool_hash_key> seen;
  tool_hash_key key = 0;
  void* v = nullptr;
  for (int more = tool_hash_first(t, &key, &v); more == 1; more = tool_hash_next(t, &key, &v)) {
    EXPECT_EQ(v, value(static_cast<std::intptr_t>(key * 10)));
    seen.insert(key);
  }
  EXPECT_EQ(seen, inserted);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(v, nullptr);

  // Removing the current entry and then asking for the next one goes on from its bucket's front.
  std::set<tool_hash_key> removed;
  for (int more = tool_hash_first(t, &key, &v); more == 1; more = tool_hash_next(t, &key, &v)) {
    removed.insert(key);
    tool_hash_remove(t, key, nullptr, nullptr, nullptr);
  }
  EXPECT_EQ(removed, inserted);
  EXPECT_EQ(tool_hash_first(t, &key, &v), 0);
  EXPECT_EQ(tool_hash_next(t, nullptr, &v), 0);
  tool_hash_destroy(&t, nullptr, nullptr, nullptr);
}

// Removing some of the entries while walking (the current one each time it is removed): the walk
// ends, every entry is met, and exactly the kept ones remain. An entry met again after a removal
// restarted its bucket is not lost or met forever.
TEST(ToolHashTest, WalkThatRemovesSomeEntriesEndsAndMeetsEveryEntry) {
  // One bucket puts all 40 entries in a single chain, where every removal affects the rest of the
  // walk; 5000 buckets spread them out.
  for (const std::uint64_t buckets : {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{5000}}) {
    SCOPED_TRACE(buckets);
    tool_hash_table* t = tool_hash_create(buckets, nullptr, nullptr);
    std::set<tool_hash_key> kept;
    for (tool_hash_key k = 1; k <= 40; ++k) {
      ASSERT_EQ(tool_hash_insert(t, k, value(static_cast<std::intptr_t>(k))), 1);
      // Of 1 to 40, the 13 multiples of three are removed and 27 keys stay.
      if (k % 3 != 0) kept.insert(k);
    }
    std::set<tool_hash_key> met;
    tool_hash_key key = 0;
    void* v = nullptr;
    int steps = 0;
    // A removal can make the walk meet kept entries again, so steps may exceed 40; the limit turns
    // an endless walk into a failure instead of a hang.
    for (int more = tool_hash_first(t, &key, &v); more == 1 && steps < 1000; more = tool_hash_next(t, &key, &v)) {
      ++steps;
      met.insert(key);
      if (key % 3 == 0) {
        EXPECT_EQ(tool_hash_remove(t, key, nullptr, nullptr, nullptr), 1);
      }
    }
    EXPECT_LT(steps, 1000);
    // The set counts an entry once however often it was met, so 40 means that none was skipped.
    EXPECT_EQ(met.size(), 40u);
    std::set<tool_hash_key> left;
    for (int more = tool_hash_first(t, &key, &v); more == 1; more = tool_hash_next(t, &key, &v)) left.insert(key);
    EXPECT_EQ(left, kept);
    tool_hash_destroy(&t, nullptr, nullptr, nullptr);
  }
}

TEST(ToolHashTest, KeysComeBackAsList) {
  tool_hash_table* t = tool_hash_create(5000, nullptr, nullptr);
  for (tool_hash_key k : {3u, 1u, 2u}) tool_hash_insert(t, k, nullptr);
  tool_ptrlist* list = nullptr;
  EXPECT_EQ(tool_hash_keys(t, 0, nullptr, &list), 3);
  // Added bucket by bucket from bucket 0 at the list's front: key 2 (bucket 3000), 1 (3535), 3.
  std::vector<std::uintptr_t> keys;
  for (int more = tool_ptrlist_first(list); more == 1; more = tool_ptrlist_next(list)) {
    keys.push_back(reinterpret_cast<std::uintptr_t>(tool_ptrlist_current(list)));
  }
  // Key 3's bucket is computed, and each possible position has its own expected order. Below 3000
  // the buckets are visited as 3, 2, 1, and adding at the front turns that into 1, 2, 3.
  const std::uint64_t b3 = tool_hash_int_key(5000, 3);
  const std::vector<std::uintptr_t> want = b3 < 3000   ? std::vector<std::uintptr_t>{1, 2, 3}
                                           : b3 < 3535 ? std::vector<std::uintptr_t>{1, 3, 2}
                                                       : std::vector<std::uintptr_t>{3, 1, 2};
  EXPECT_EQ(keys, want);
  // The list holds keys dressed as pointers, so it is destroyed without a release function.
  tool_ptrlist_destroy(&list, nullptr, nullptr);
  EXPECT_EQ(tool_hash_keys(t, 0, nullptr, nullptr), 0);
  tool_hash_destroy(&t, nullptr, nullptr, nullptr);
}

// The result counts entries, 2, while the output has a line for each of the 3 buckets, empty ones
// included. The equal keys share a bucket, which makes the arrow between chained entries appear.
TEST(ToolHashTest, DumpPrintsOneLinePerBucket) {
  tool_hash_table* t = tool_hash_create(3, nullptr, nullptr);
  tool_hash_insert(t, 5, nullptr);
  tool_hash_insert(t, 5, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tool_hash_dump(t), 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
  EXPECT_NE(out.find(" -> "), std::string::npos);
  tool_hash_destroy(&t, nullptr, nullptr, nullptr);
}

// The hand-made table has no bucket array. Each operation must notice that before indexing it,
// report on stderr and answer its usual failure value.
TEST(ToolHashTest, CorruptedTablesAnswerFailureWithMessages) {
  tool_hash_table broken{4, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};
  tool_hash_key key = 1;
  void* v = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(tool_hash_insert(&broken, 1, nullptr), 0);
  EXPECT_EQ(tool_hash_find(&broken, 1), nullptr);
  EXPECT_EQ(tool_hash_remove(&broken, 1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(tool_hash_first(&broken, &key, &v), 0);
  EXPECT_EQ(tool_hash_next(&broken, &key, &v), 0);
  EXPECT_EQ(tool_hash_dump(&broken), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  // The numbers inside the messages are part of the checked text, so they must stay the same even
  // when the code that prints them moves.
  EXPECT_NE(err.find("Error: Corrupted hash table. (FILE 'tool_hash', LINE 273)\n"), std::string::npos);
  EXPECT_NE(err.find("LINE 302"), std::string::npos);
  EXPECT_NE(err.find("LINE 415"), std::string::npos);

  // Without a hash function entries go to bucket 0.
  tool_hash_table* t = tool_hash_create(4, nullptr, nullptr);
  // Cleared only after creation, because passing null to create would select the default hash.
  // Insert and find must fall back to the same bucket, or the entry would be lost.
  t->hash = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(tool_hash_insert(t, 99, value(3)), 1);
  EXPECT_EQ(tool_hash_find(t, 99), value(3));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Hash function missing (corrupted hash?)"), std::string::npos);
  EXPECT_EQ(t->buckets[0]->key, 99u);
  tool_hash_destroy(&t, nullptr, nullptr, nullptr);
}

}  // namespace
