#pragma once
// The line-direction holder of a dimension system's over-definition pass: for point and line nodes,
// kit-internal copies that record where the geometry must lie and which way a line must point, as
// far as fixed geometry and identity, PARALLEL, PERPENDICULAR and COINCIDENT constraints decide it.
// Nothing is solved and the model's own geometry never moves. The pass builds a new holder at the
// start of every run; the system owns it and deletes it with itself. Records only gain flags during
// a run, so the passes that fill them end.

#include <cstdint>
#include <memory>
#include <vector>

class ZRV2_geometry;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_idimension_system;
class ZRV2_manager_globals;
class ZRV2_solve_state;

// What the holder knows of one node.
struct zrv2_line_direction_record {
  ZRV2_g_node* node = nullptr;          // not owned
  std::unique_ptr<ZRV2_geometry> copy;  // kit-internal copy; made on the first update
  std::int32_t located = 0;             // 1: the copy's position is settled
  std::int32_t aligned = 0;             // 1: the copy's direction is settled
};

class ZRV2_line_direction_holder {
 public:
  // Bucket counts of the record map, smallest first.
  static constexpr int kPrimeCount = 27;
  static const std::int32_t kPrimes[kPrimeCount];

  // An empty holder whose copies take this solve state and kit context (either may be null: the
  // copies then have none).
  ZRV2_line_direction_holder(ZRV2_solve_state* state, ZRV2_manager_globals* context);
  ~ZRV2_line_direction_holder();
  ZRV2_line_direction_holder(const ZRV2_line_direction_holder&) = delete;
  ZRV2_line_direction_holder& operator=(const ZRV2_line_direction_holder&) = delete;

  // The node's record, or null.
  zrv2_line_direction_record* find(const ZRV2_g_node* node) const;
  // The node's record, created (no copy, no flags) when there is none.
  zrv2_line_direction_record* find_or_create(ZRV2_g_node* node);
  // Deletes every record with its copy; the map goes back to its first bucket count.
  void clear();

  std::size_t record_count() const { return records_.size(); }
  zrv2_line_direction_record* record_at(std::size_t i) const { return i < records_.size() ? records_[i] : nullptr; }
  std::int32_t bucket_count() const { return bucket_count_; }
  ZRV2_solve_state* solve_state() const { return state_; }
  ZRV2_manager_globals* context() const { return context_; }

 private:
  // A map entry holds its record: both come from the holder's chunks, not one allocation each.
  struct element {
    const ZRV2_g_node* node = nullptr;
    zrv2_line_direction_record record;
    element* next = nullptr;
  };
  std::int32_t bucket_of(const ZRV2_g_node* node) const;
  void rehash(std::int64_t wanted);
  void free_map();
  element* new_element();

  ZRV2_solve_state* state_;                           // not owned
  ZRV2_manager_globals* context_;                     // not owned
  std::vector<zrv2_line_direction_record*> records_;  // creation order, held in the chunks
  std::vector<std::unique_ptr<element[]>> chunks_;    // sizes double from the first; never moved
  std::size_t last_chunk_size_ = 0;
  std::size_t last_chunk_used_ = 0;
  element** buckets_ = nullptr;  // chains, new entries at the head
  std::int32_t bucket_count_ = 0;
  std::int32_t entry_count_ = 0;
};

// A new, empty holder owned by the caller (the dimension system keeps one per over-definition run).
ZRV2_line_direction_holder* zrv2_line_direction_holder(ZRV2_solve_state* state, ZRV2_manager_globals* context);
// Deletes every record and its copy (nothing for a null holder).
void zrv2_line_direction_holder_clear(ZRV2_line_direction_holder* holder);
// The node's record, or null (also for a null holder).
zrv2_line_direction_record* zrv2_line_direction_holder_find(ZRV2_line_direction_holder* holder,
                                                            const ZRV2_g_node* node);
// 1 when the record is located and, unless its node has a centre or position kind (POINT, CIRCLE,
// ELLIPSE, FIXED_RADIUS_CIRCLE, CIRCULAR_PATTERN), aligned too; 0 otherwise and for null.
int zrv2_line_direction_record_settled(const zrv2_line_direction_record* record);
// Finds or creates the node's record and settles it from `source`: with `position` and `direction`
// the copy becomes identical to the source; with `position` alone its reference point moves onto
// the source's; with `direction` alone it turns parallel (perpendicular when asked) to the source.
// Flags already set are kept. Returns 1 when a flag changed, else 0.
int zrv2_line_direction_update(ZRV2_line_direction_holder* holder, ZRV2_g_node* node, ZRV2_geometry* source,
                               int position, int direction, int perpendicular);
// The record that the system's current holder keeps for the node: null without a system, a holder
// or a record. Rules that ask whether a line's direction or a point's position is settled use this.
zrv2_line_direction_record* zrv2_line_direction_record_of(ZRV2_idimension_system* system, const ZRV2_g_node* node);
