/*
 * Stores pointer values under 64-bit keys in singly linked bucket chains, with hash and comparison
 * functions chosen per table. Insert, find and remove turn the key into a bucket through bucket_of
 * and then work on that one chain. Entries live in blocks the table owns: take_entry hands one out
 * from the spare list, release puts it back, and block memory is freed only by destroy. Clear and
 * destroy share release_all, which goes over the blocks instead of the chains. A walk with
 * tool_hash_first and tool_hash_next keeps its position in the caller's key alone, so the table
 * holds no iteration state.
 */
#include "wrapper/tool/tool_hash.h"

#include <cstdio>

#include "wrapper/tool/tool_memory.h"
#include "wrapper/tool/tool_ptrlist.h"
#include "wrapper/tool/tool_string.h"

namespace {

constexpr const char* kTag = "tool_hash";
constexpr std::uint64_t kDefaultBucketCount = 10000;
// Odd, so multiplying by it modulo 2^32 maps different 32-bit values to different results.
constexpr std::uint32_t kMultiplier = 69069;

// The line is a literal chosen by the caller, so moving code about does not change the printed
// message.
void report(const char* message, int line) {
  std::fprintf(stderr, "Error: %s (FILE '%s', LINE %d)\n", message, kTag, line);
}

// The 32-bit hash is sign-extended before the unsigned remainder, so hashes with the top bit set
// land elsewhere than a plain remainder would put them. With 10000 buckets, 0xFFFFFFFF widens to
// 2^64 - 1 and gives bucket 1615, not 7295.
std::uint64_t reduce(std::uint32_t h, std::uint64_t bucket_count) {
  const auto widened = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(h)));
  return bucket_count == 0 ? 0 : widened % bucket_count;
}

// Bucket of a key; bucket 0 with a message when the hash function is missing. An index the
// function answers out of range is folded back in.
std::uint64_t bucket_of(const tool_hash_table* table, tool_hash_key key, int missing_line) {
  if (table->hash == nullptr) {
    report("Hash function missing (corrupted hash?)", missing_line);
    return 0;
  }
  const std::uint64_t index = table->hash(table->bucket_count, key);
  return table->bucket_count == 0 ? 0 : index % table->bucket_count;
}

// Blocks grow 64, 128, 256 and so on up to 4096 entries, then stay at that size.
constexpr std::uint32_t kFirstBlockEntries = 64;
constexpr std::uint32_t kMostBlockEntries = 4096;

}  // namespace

// Entries never move once carved, so bucket chains and the spare list can point straight into a
// block until the table is destroyed. The count lets release_all walk a block without knowing how
// it was sized.
struct tool_hash_entry_block {
  tool_hash_entry_block* next;
  std::uint32_t count;         // entries of the block
  tool_hash_entry entries[1];  // the block's entries run on past the struct
};

namespace {

// An entry from the spare list, which a new block (twice the last, up to a limit) refills when it
// is empty; null when no block can be made.
tool_hash_entry* take_entry(tool_hash_table* table) {
  if (table->spare == nullptr) {
    const std::uint32_t n = table->block_entries < kFirstBlockEntries ? kFirstBlockEntries : table->block_entries;
    // The struct already holds one entry, hence n - 1 more.
    auto* const block = static_cast<tool_hash_entry_block*>(
        tool_malloc(sizeof(tool_hash_entry_block) + (n - 1) * sizeof(tool_hash_entry), kTag, 0));
    if (block == nullptr) return nullptr;
    block->next = table->blocks;
    block->count = n;
    table->blocks = block;
    table->block_entries = n < kMostBlockEntries ? 2 * n : n;
    // Handed out in address order.
    for (std::uint32_t i = n; i-- > 0;) {
      block->entries[i].next = table->spare;
      table->spare = &block->entries[i];
    }
  }
  tool_hash_entry* const entry = table->spare;
  table->spare = entry->next;
  return entry;
}

// The entry must already be out of its bucket chain, because its next pointer is reused for the
// spare list. The callbacks run before the fields are cleared, so they still see the key and
// value; the entry's memory itself stays in its block.
void release(tool_hash_table* table, tool_hash_entry* entry, tool_hash_entry_release_f release_entry,
             tool_hash_value_release_f release_value, void* user) {
  if (release_entry != nullptr) release_entry(entry, user);
  if (release_value != nullptr) release_value(&entry->value, user);
  entry->key = 0;
  entry->value = nullptr;
  entry->next = table->spare;
  table->spare = entry;
  --table->entry_count;
}

// Marks an entry of the spare list while every entry goes (no filed entry points here).
tool_hash_entry spare_mark{};

// Releases every filed entry, block by block in address order: the entries were carved in the
// order they were filed, so the values (most often made in that order too) are met in memory order
// rather than scattered by the hash. The buckets are emptied and every entry is spare afterwards.
void release_all(tool_hash_table* table, tool_hash_entry_release_f release_entry,
                 tool_hash_value_release_f release_value, void* user) {
  // Insert refuses a table without buckets, so there is nothing filed to release.
  if (table->buckets == nullptr) return;
  for (tool_hash_entry* e = table->spare; e != nullptr;) {
    tool_hash_entry* const next = e->next;
    // Only the address of the mark is used. Once the spare entries carry it, any block entry
    // without it must be a filed one, which tells the two apart without a flag in each entry.
    e->next = &spare_mark;
    e = next;
  }
  // Emptied before the callbacks run, so no chain leads to an entry that is being released.
  for (std::uint64_t b = 0; b < table->bucket_count; ++b) table->buckets[b] = nullptr;
  table->spare = nullptr;
  for (tool_hash_entry_block* block = table->blocks; block != nullptr; block = block->next) {
    for (std::uint32_t i = 0; i < block->count; ++i) {
      tool_hash_entry* const entry = &block->entries[i];
      if (entry->next != &spare_mark) release(table, entry, release_entry, release_value, user);
      entry->next = nullptr;
    }
  }
  // Handed out again in address order, newest block first.
  table->spare = nullptr;
  // Each block is pushed in front of the one before, so the list ends up starting with entries[0]
  // of the oldest block.
  for (tool_hash_entry_block* block = table->blocks; block != nullptr; block = block->next)
    for (std::uint32_t i = block->count; i-- > 0;) {
      block->entries[i].next = table->spare;
      table->spare = &block->entries[i];
    }
  table->entry_count = 0;
}

// First entry of the first non-empty bucket from `from` on.
const tool_hash_entry* first_from(const tool_hash_table* table, std::uint64_t from) {
  for (std::uint64_t b = from; b < table->bucket_count; ++b) {
    if (table->buckets[b] != nullptr) return table->buckets[b];
  }
  return nullptr;
}

}  // namespace

// Id -1 becomes the key with all 64 bits set and reads back as -1. The upper half takes part in
// tool_hash_int_key, so an id must be widened the same way for insert and for find.
tool_hash_key tool_hash_int_to_key(int id) { return static_cast<tool_hash_key>(static_cast<std::int64_t>(id)); }
int tool_hash_key_to_int(tool_hash_key key) { return static_cast<int>(static_cast<std::uint32_t>(key)); }
int tool_hash_key_to_id(tool_hash_key key) { return static_cast<int>(static_cast<std::uint32_t>(key)); }
int tool_hash_key_low(tool_hash_key key) { return static_cast<int>(static_cast<std::uint32_t>(key)); }

tool_hash_table* tool_hash_create(std::uint64_t bucket_count, tool_hash_function_f hash, tool_hash_compare_f compare) {
  auto* const table = static_cast<tool_hash_table*>(tool_malloc(sizeof(tool_hash_table), kTag, 0));
  if (table == nullptr) {
    report("Memory allocation failed.", 169);
    return nullptr;
  }
  table->bucket_count = bucket_count == 0 ? kDefaultBucketCount : bucket_count;
  table->hash = hash != nullptr ? hash : tool_hash_int_key;
  table->compare = compare != nullptr ? compare : tool_hash_int_compare;
  table->buckets = nullptr;
  table->blocks = nullptr;
  table->spare = nullptr;
  table->block_entries = kFirstBlockEntries;
  table->entry_count = 0;
  // Keeps the byte count from wrapping: with 8-byte pointers, 2^61 buckets would come out as 0
  // bytes. A larger count leaves the buckets null, as a failed allocation does.
  if (table->bucket_count <= static_cast<std::uint64_t>(-1) / sizeof(tool_hash_entry*)) {
    table->buckets = static_cast<tool_hash_entry**>(
        tool_malloc(static_cast<std::size_t>(table->bucket_count) * sizeof(tool_hash_entry*), kTag, 0));
  }
  // The table is still returned, so a non-null result does not prove that entries can be filed.
  // The caller still has to destroy it.
  if (table->buckets == nullptr) report("Memory allocation failed.", 166);
  return table;
}

int tool_hash_insert(tool_hash_table* table, tool_hash_key key, void* value) {
  if (table == nullptr) return 0;
  if (table->buckets == nullptr) {
    report("Corrupted hash table.", 273);
    return 0;
  }
  const std::uint64_t b = bucket_of(table, key, 252);
  // Taken before the chain is touched, so a failed allocation leaves the filed entries as they
  // were.
  tool_hash_entry* const entry = take_entry(table);
  if (entry == nullptr) {
    report("Memory allocation failed.", 270);
    return 0;
  }
  entry->key = key;
  entry->value = value;
  // After filing key 5 with A and then with B, find answers B; removing key 5 once brings A back.
  entry->next = table->buckets[b];
  table->buckets[b] = entry;
  ++table->entry_count;
  return 1;
}

// Null means either that no entry matches or that the matching entry holds a null value.
void* tool_hash_find(const tool_hash_table* table, tool_hash_key key) {
  if (table == nullptr) return nullptr;
  if (table->buckets == nullptr || table->compare == nullptr) {
    report("Corrupted hash table.", 302);
    return nullptr;
  }
  const std::uint64_t b = bucket_of(table, key, 288);
  for (const tool_hash_entry* e = table->buckets[b]; e != nullptr; e = e->next) {
    if (table->compare(e->key, key) == 0) return e->value;
  }
  return nullptr;
}

int tool_hash_remove(tool_hash_table* table, tool_hash_key key, tool_hash_entry_release_f release_entry,
                     tool_hash_value_release_f release_value, void* user) {
  if (table == nullptr) return 0;
  if (table->buckets == nullptr || table->compare == nullptr) {
    report("Corrupted hash table.", 349);
    return 0;
  }
  const std::uint64_t b = bucket_of(table, key, 320);
  // link is the address of the pointer that leads to the entry, either the bucket head or the
  // previous entry's next, so both cases unlink with the same assignment.
  for (tool_hash_entry** link = &table->buckets[b]; *link != nullptr; link = &(*link)->next) {
    tool_hash_entry* const entry = *link;
    if (table->compare(entry->key, key) == 0) {
      *link = entry->next;
      release(table, entry, release_entry, release_value, user);
      return 1;
    }
  }
  return 0;
}

// Only the entries go: the bucket array and the blocks are kept for later inserts, and *table is
// unchanged.
int tool_hash_clear(tool_hash_table** table, tool_hash_entry_release_f release_entry,
                    tool_hash_value_release_f release_value, void* user) {
  if (table == nullptr || *table == nullptr) return 0;
  release_all(*table, release_entry, release_value, user);
  return 1;
}

int tool_hash_destroy(tool_hash_table** table, tool_hash_entry_release_f release_entry,
                      tool_hash_value_release_f release_value, void* user) {
  if (table == nullptr || *table == nullptr) return 0;
  // Must come before the blocks are freed, since the entries handed to the callbacks live inside
  // them.
  release_all(*table, release_entry, release_value, user);
  while (tool_hash_entry_block* const block = (*table)->blocks) {
    (*table)->blocks = block->next;
    tool_free(block, kTag, 0);
  }
  tool_free((*table)->buckets, kTag, 0);
  tool_free(*table, kTag, 0);
  *table = nullptr;
  return 1;
}

int tool_hash_resize(tool_hash_table* table, std::uint64_t bucket_count) {
  if (table == nullptr || table->buckets == nullptr || bucket_count == 0) return 0;
  if (bucket_count == table->bucket_count) return 1;
  if (bucket_count > static_cast<std::uint64_t>(-1) / sizeof(tool_hash_entry*)) return 0;
  // Allocated before the table is changed, so failure leaves the old buckets in use.
  auto* const buckets = static_cast<tool_hash_entry**>(
      tool_malloc(static_cast<std::size_t>(bucket_count) * sizeof(tool_hash_entry*), kTag, 0));
  if (buckets == nullptr) return 0;
  tool_hash_entry** const old = table->buckets;
  const std::uint64_t old_count = table->bucket_count;
  table->buckets = buckets;
  // Set before refiling, because bucket_of reads the count from the table.
  table->bucket_count = bucket_count;
  for (std::uint64_t b = 0; b < old_count; ++b) {
    // Reversed first, then each put at the front of its new bucket: equal keys (always of one old
    // bucket) end in their old order.
    tool_hash_entry* reversed = nullptr;
    for (tool_hash_entry* e = old[b]; e != nullptr;) {
      tool_hash_entry* const next = e->next;
      e->next = reversed;
      reversed = e;
      e = next;
    }
    // A chain e3, e2, e1 is now e1, e2, e3; pushing those to the front in turn gives e3, e2, e1
    // again where they share a new bucket.
    while (reversed != nullptr) {
      tool_hash_entry* const next = reversed->next;
      const std::uint64_t nb = bucket_of(table, reversed->key, 252);
      reversed->next = buckets[nb];
      buckets[nb] = reversed;
      reversed = next;
    }
  }
  tool_free(old, kTag, 0);
  return 1;
}

// The caller owns the new list. It holds the keys themselves, so text keys in it point to the same
// text as the table's entries. Without sorting, keys come in bucket order, and only additions
// answered with 1 are counted.
int tool_hash_keys(const tool_hash_table* table, int order, tool_ptrlist_compare_f compare, tool_ptrlist** list) {
  if (table == nullptr || list == nullptr) return 0;
  if (table->buckets == nullptr) {
    report("Corrupted hash table.", 379);
    return 0;
  }
  *list = tool_ptrlist_create();
  if (*list == nullptr) return 0;
  int added = 0;
  for (std::uint64_t b = 0; b < table->bucket_count; ++b) {
    for (const tool_hash_entry* e = table->buckets[b]; e != nullptr; e = e->next) {
      if (tool_ptrlist_add(*list, reinterpret_cast<void*>(static_cast<std::uintptr_t>(e->key))) == 1) ++added;
    }
  }
  if (order != 0) tool_ptrlist_sort(*list, order, compare);
  return added;
}

// Starts a walk: the key it fills in is what tool_hash_next continues from. Test the return value
// for the end, since 0 can also be a real key.
int tool_hash_first(const tool_hash_table* table, tool_hash_key* key, void** value) {
  if (table == nullptr) return 0;
  if (table->buckets == nullptr) {
    report("Corrupted hash table.", 450);
    return 0;
  }
  const tool_hash_entry* const e = first_from(table, 0);
  if (key != nullptr) *key = e != nullptr ? e->key : 0;
  if (value != nullptr) *value = e != nullptr ? e->value : nullptr;
  return e != nullptr ? 1 : 0;
}

// Finds its place again by hashing and comparing *key, so a resize between two calls changes which
// entries follow.
int tool_hash_next(const tool_hash_table* table, tool_hash_key* key, void** value) {
  if (table == nullptr || key == nullptr) return 0;
  if (table->buckets == nullptr || table->compare == nullptr) {
    report("Corrupted hash table.", 498);
    return 0;
  }
  // Checked here because bucket_of would fall back to bucket 0; a key filed elsewhere would not be
  // found there and the walk would start over instead of ending.
  if (table->hash == nullptr) {
    report("Hash function missing (corrupted hash?)", 501);
    return 0;
  }
  const std::uint64_t b = bucket_of(table, *key, 501);
  const tool_hash_entry* found = nullptr;
  const tool_hash_entry* current = table->buckets[b];
  while (current != nullptr && table->compare(current->key, *key) != 0) current = current->next;
  // With distinct keys, a caller that removes each entry as it visits it still reaches the rest,
  // because the front of the bucket is then the next unvisited entry.
  if (current == nullptr) {
    // The current key is gone (the caller removed it): start again at the front of its bucket.
    found = first_from(table, b);
  } else if (current->next != nullptr) {
    found = current->next;
  } else {
    // After the last bucket, b + 1 equals the bucket count, so first_from answers null and the
    // walk ends.
    found = first_from(table, b + 1);
  }
  *key = found != nullptr ? found->key : 0;
  if (value != nullptr) *value = found != nullptr ? found->value : nullptr;
  return found != nullptr ? 1 : 0;
}

int tool_hash_dump(const tool_hash_table* table) {
  if (table == nullptr) return 0;
  if (table->buckets == nullptr) {
    report("Corrupted hash table.", 415);
    return 0;
  }
  int printed = 0;
  // Each bucket takes one output line, and an empty one gives a blank line, so a table of the
  // default size prints 10000 lines. Bucket 42 is shown as 000000000042.
  for (std::uint64_t b = 0; b < table->bucket_count; ++b) {
    const tool_hash_entry* e = table->buckets[b];
    if (e != nullptr) {
      std::printf("%12.12d -> %p %p", static_cast<int>(b), reinterpret_cast<void*>(static_cast<std::uintptr_t>(e->key)),
                  e->value);
      ++printed;
      for (e = e->next; e != nullptr; e = e->next) {
        std::printf(" -> %p %p", reinterpret_cast<void*>(static_cast<std::uintptr_t>(e->key)), e->value);
        ++printed;
      }
    }
    std::printf("\n");
  }
  return printed;
}

// Mixes the low half, folds in the high half, then mixes again. Key 0 gives 1, then 69070, which
// is bucket 9070 of 10000.
std::uint64_t tool_hash_int_key(std::uint64_t bucket_count, tool_hash_key key) {
  const std::uint32_t a = static_cast<std::uint32_t>(key) * kMultiplier + 1u;
  const std::uint32_t b = a ^ static_cast<std::uint32_t>(key >> 32);
  return reduce(b * kMultiplier + 1u, bucket_count);
}

// Suits keys made by tool_hash_int_to_key, whose upper half follows from the lower. The unsigned
// subtraction avoids signed overflow; only a zero result has meaning, as the sign is not a
// reliable order.
int tool_hash_int_compare(tool_hash_key stored, tool_hash_key key) {
  return static_cast<int>(static_cast<std::uint32_t>(stored) - static_cast<std::uint32_t>(key));
}

// Hashes the characters, not the address, so equal text at different addresses reaches the same
// bucket. The table stores just the pointer, so the text must stay alive and unchanged while its
// entry is filed.
std::uint64_t tool_hash_string_key(std::uint64_t bucket_count, tool_hash_key key) {
  const char* text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(key));
  if (text == nullptr) return 0;
  std::uint32_t h = 0;
  for (; *text != '\0'; ++text) {
    // Going through signed char gives bytes above 127 the same value whether or not plain char is
    // signed on the platform. The text "a" gives 97 * 69069 + 1 = 6699694, bucket 9694 of 10000.
    const auto ch = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*text)));
    h = (h ^ ch) * kMultiplier + 1u;
  }
  return reduce(h, bucket_count);
}

int tool_hash_string_compare(tool_hash_key stored, tool_hash_key key) {
  return tool_strcmp(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(stored)),
                     reinterpret_cast<const char*>(static_cast<std::uintptr_t>(key)));
}

// Meant for the release_entry argument. After a removal with it, a caller's copy of the stored key
// points to freed text and must not be used to continue a walk.
void tool_hash_string_release(tool_hash_entry* entry, void* /*user*/) {
  if (entry == nullptr) return;
  char* text = reinterpret_cast<char*>(static_cast<std::uintptr_t>(entry->key));
  tool_strfree(&text);
  entry->key = 0;
}

// Receives the address of the entry's value field, so clearing it leaves no pointer to freed
// memory in the entry.
void tool_hash_release_pointer(void** value, void* /*user*/) {
  if (value == nullptr) return;
  tool_free(*value, kTag, 0);
  *value = nullptr;
}

void tool_hash_nothing() {}
