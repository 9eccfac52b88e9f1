#pragma once
// Chained hash table of the tool library: 64-bit keys, pointer values, a caller-chosen bucket count
// and hash and comparison functions. New entries go to the front of their bucket. Errors are printed
// to the standard error stream and answered with 0 or null; nothing throws. Values belong to the
// caller unless a release function is passed to remove, clear or destroy.

#include <cstdint>

struct tool_ptrlist;

using tool_hash_key = std::uint64_t;
// (bucket count, key) -> bucket index below the count.
using tool_hash_function_f = std::uint64_t (*)(std::uint64_t bucket_count, tool_hash_key key);
// (stored key, key) -> 0 when equal.
using tool_hash_compare_f = int (*)(tool_hash_key stored, tool_hash_key key);

struct tool_hash_entry {
  tool_hash_key key;
  void* value;
  tool_hash_entry* next;  // following entry of the same bucket
};

struct tool_hash_entry_block;

// Entries are carved from blocks the table owns and go back to its spare list when removed; the
// blocks are freed with the table, in a few calls rather than one per entry.
struct tool_hash_table {
  std::uint64_t bucket_count;
  tool_hash_function_f hash;
  tool_hash_compare_f compare;
  tool_hash_entry** buckets;      // bucket_count chains; null when the array could not be made
  tool_hash_entry_block* blocks;  // owned; newest first
  tool_hash_entry* spare;         // entries of the blocks not in use, chained through next
  std::uint32_t block_entries;    // entries of the next block
  std::uint64_t entry_count;      // entries filed
};

// Release functions, called in this order for every entry that goes away, before it is freed.
using tool_hash_entry_release_f = void (*)(tool_hash_entry* entry, void* user);
using tool_hash_value_release_f = void (*)(void** value, void* user);

// Sign-extends a 32-bit id to a key; reads the low 32 bits back.
tool_hash_key tool_hash_int_to_key(int id);
int tool_hash_key_to_int(tool_hash_key key);
int tool_hash_key_to_id(tool_hash_key key);
int tool_hash_key_low(tool_hash_key key);

// Count 0 means 10000 buckets; missing functions mean the default integer ones. Null when the table
// cannot be made; a table without buckets when only the bucket array cannot.
tool_hash_table* tool_hash_create(std::uint64_t bucket_count, tool_hash_function_f hash, tool_hash_compare_f compare);
// Puts a new entry at the front of its bucket (an equal key already filed is hidden, not replaced).
int tool_hash_insert(tool_hash_table* table, tool_hash_key key, void* value);
void* tool_hash_find(const tool_hash_table* table, tool_hash_key key);
// Unlinks, releases and frees the first entry equal to the key; 0 when there is none.
int tool_hash_remove(tool_hash_table* table, tool_hash_key key, tool_hash_entry_release_f release_entry,
                     tool_hash_value_release_f release_value, void* user);
int tool_hash_clear(tool_hash_table** table, tool_hash_entry_release_f release_entry,
                    tool_hash_value_release_f release_value, void* user);
// As clear, then frees the table and sets *table to null.
int tool_hash_destroy(tool_hash_table** table, tool_hash_entry_release_f release_entry,
                      tool_hash_value_release_f release_value, void* user);
// Files every entry again over a new array of `bucket_count` buckets (0 keeps the table as it is);
// entries of equal keys keep their order, so find answers what it answered before. 1 when done; 0
// with the table unchanged when the array cannot be made or the table has no buckets.
int tool_hash_resize(tool_hash_table* table, std::uint64_t bucket_count);
// A new pointer list of every key (as pointer-sized data), sorted when `order` is not 0; answers the
// number of keys.
using tool_ptrlist_compare_f = int (*)(void* a, void* b, void* order);
int tool_hash_keys(const tool_hash_table* table, int order, tool_ptrlist_compare_f compare, tool_ptrlist** list);
int tool_hash_first(const tool_hash_table* table, tool_hash_key* key, void** value);
// The entry after *key, whose key replaces *key; 0 with key 0 and value null at the end.
int tool_hash_next(const tool_hash_table* table, tool_hash_key* key, void** value);
// Prints every bucket to the standard output stream; answers the number of entries printed.
int tool_hash_dump(const tool_hash_table* table);

std::uint64_t tool_hash_int_key(std::uint64_t bucket_count, tool_hash_key key);
int tool_hash_int_compare(tool_hash_key stored, tool_hash_key key);
// Keys that are pointers to NUL-terminated text.
std::uint64_t tool_hash_string_key(std::uint64_t bucket_count, tool_hash_key key);
int tool_hash_string_compare(tool_hash_key stored, tool_hash_key key);
// Entry release for text keys made by the tool string functions: frees the key's text.
void tool_hash_string_release(tool_hash_entry* entry, void* user);
// Value release for plain values made by the tool memory functions: frees and clears the value.
void tool_hash_release_pointer(void** value, void* user);
void tool_hash_nothing();
