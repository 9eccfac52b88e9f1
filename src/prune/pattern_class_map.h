#pragma once
// The class and offset map of one linear or circular pattern: which geometries are images of one
// another under the pattern (a pattern class) and how many pattern steps lie between them (the
// offset from the class root). Built complete by its constructor, queried in constant time through
// an index keyed by identity class number, extended by join. Lives on the stack of one rule run;
// the marks it leaves on the nodes exist only while it lives.

#include <cstdint>

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_auto_reset_flag;

// One mapped identity group.
struct zrv2_pattern_class_record {
  zrv2_pattern_class_record* prev = nullptr;
  zrv2_pattern_class_record* next = nullptr;
  ZRV2_g_node* geometry = nullptr;  // the geometry the record was made for; not owned
  ZRV2_g_node* pattern = nullptr;   // the map's pattern node; not owned
  ZRV2_g_node* root = nullptr;      // the class root; records with one root form one class
  std::int32_t offset = 0;          // pattern steps from the root to this geometry
};

// Chained hash table from a 32-bit key to a record. Bucket counts follow a fixed prime sequence; the
// table grows (never shrinks) and has no removal.
class zrv2_int_hash_map {
 public:
  zrv2_int_hash_map();
  ~zrv2_int_hash_map();
  zrv2_int_hash_map(const zrv2_int_hash_map&) = delete;
  zrv2_int_hash_map& operator=(const zrv2_int_hash_map&) = delete;

  // Grows before an insert when the entry count has reached the bucket count.
  void reserve();
  // A new entry at the head of its bucket (an existing key is not replaced; find sees the newest).
  void insert(std::int32_t key, zrv2_pattern_class_record* value);
  // The value of the key; null (and *found false) when absent.
  zrv2_pattern_class_record* find(std::int32_t key, bool* found = nullptr) const;
  // Moves every entry into `buckets` new buckets; nothing when the count is the current one.
  void resize(std::int32_t buckets);

  std::int32_t bucket_count() const { return bucket_count_; }
  std::int32_t entry_count() const { return entry_count_; }

  // The first prime of the sequence that is at least n (the last prime when none is).
  static std::int32_t prime_at_least(std::int64_t n);

 private:
  struct entry {
    std::int32_t key;
    zrv2_pattern_class_record* value;
    entry* next;
  };
  std::uint64_t bucket_of(std::int32_t key, std::int32_t buckets) const;

  std::int32_t bucket_count_ = 0;
  std::int32_t entry_count_ = 0;
  entry** buckets_ = nullptr;  // owned array of bucket heads; entries owned through it
};

// Hands out records from blocks (256 first, each further block twice the one before); all blocks are
// freed together.
class zrv2_pattern_record_pool {
 public:
  zrv2_pattern_record_pool() = default;
  ~zrv2_pattern_record_pool() { free_all(); }
  zrv2_pattern_record_pool(const zrv2_pattern_record_pool&) = delete;
  zrv2_pattern_record_pool& operator=(const zrv2_pattern_record_pool&) = delete;

  zrv2_pattern_class_record* take();
  void free_all();

 private:
  struct block {
    block* next;
    std::size_t size;
    std::size_t used;
    zrv2_pattern_class_record* records;
  };
  block* blocks_ = nullptr;  // newest first; owned
};

class zrv2_pattern_class_map {
 public:
  // Takes the mapped and the reached mark from `pool`, then fills the map from the pattern's
  // PATTERN stars. Without two free mark bits the map stays empty.
  zrv2_pattern_class_map(ZRV2_g_node* pattern, std::uint32_t* pool);
  ~zrv2_pattern_class_map();
  zrv2_pattern_class_map(const zrv2_pattern_class_map&) = delete;
  zrv2_pattern_class_map& operator=(const zrv2_pattern_class_map&) = delete;

  // 1 when a and b are copies of one another under the pattern (or one identity group), with
  // *offset (may be null) = offset(b) - offset(a); else 0.
  int relative_offset(ZRV2_g_node* a, ZRV2_g_node* b, std::int32_t* offset) const;
  // Records that b is a after k steps. 1; 0 only when a or b has no positive identity class (such
  // geometries have no index key and are never mapped).
  int join(ZRV2_g_node* a, ZRV2_g_node* b, std::int32_t k);
  // The geometry carries the mapped mark (it, or its identity group, has a record).
  bool is_mapped(const ZRV2_g_node* g) const;
  // The record of g's identity group; null when none.
  zrv2_pattern_class_record* record_of(const ZRV2_g_node* g) const;

  ZRV2_g_node* pattern() const { return pattern_; }
  zrv2_pattern_class_record* head() const { return head_; }
  std::int32_t count() const { return count_; }
  const zrv2_int_hash_map& index() const { return index_; }

 private:
  void fill();
  ZRV2_g_node* next_seed() const;
  zrv2_pattern_class_record* new_record(ZRV2_g_node* g, ZRV2_g_node* root, std::int32_t offset);
  void link_after(zrv2_pattern_class_record* at, zrv2_pattern_class_record* r);
  void link_front(zrv2_pattern_class_record* r);
  void unlink(zrv2_pattern_class_record* r);
  void clear();

  ZRV2_g_node* pattern_ = nullptr;             // not owned
  zrv2_pattern_class_record* head_ = nullptr;  // first record
  zrv2_pattern_class_record* tail_ = nullptr;  // last appended while filling; null outside the fill
  ZRV2_g_node* current_root_ = nullptr;
  std::int32_t count_ = 0;
  zrv2_pattern_record_pool pool_;
  ZRV2_auto_reset_flag* mapped_ = nullptr;   // owned; on every mapped identity group
  ZRV2_auto_reset_flag* reached_ = nullptr;  // owned; on every geometry the fill pushed
  zrv2_int_hash_map index_;                  // identity class number -> record
};
