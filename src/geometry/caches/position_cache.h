#pragma once
// Position caches of geometry: for one geometry, copies of its own data (untransformed, initial, raw
// and full) and of two of its transform records, so that the geometry can be put back to a
// remembered state, re-based onto its raw data, or compared with its current state by a transform.
// The context record's cache list owns every cache; a cache's constructor links its geometry to it
// and its destructor unlinks it.

#include <cstdint>

#include "foundation/containers/new_list.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

class ZRV2_variable;
class ZRV2_geometry_position_cache;

class ZRV2_geometry_position_cache_listnode : public R8K_new_listnode {};

class ZRV2_geometry_position_cache {
 public:
  explicit ZRV2_geometry_position_cache(ZRV2_geometry* geometry);
  virtual ~ZRV2_geometry_position_cache();
  ZRV2_geometry_position_cache(const ZRV2_geometry_position_cache&) = delete;
  ZRV2_geometry_position_cache& operator=(const ZRV2_geometry_position_cache&) = delete;

  virtual bool capture_positions(int also_initial) = 0;
  virtual bool rebase(int keep_current, int compose_record_2) = 0;
  virtual bool restore(int reapply) = 0;
  virtual bool capture_full(ZRV2_manager_globals* context, ZRV2_solve_state* state) = 0;
  virtual bool restore_initial_position(ZRV2_geometry* geometry, int from_untransformed) = 0;
  virtual bool restore_captured_position() = 0;
  virtual bool restore_full(ZRV2_solve_state* state) = 0;
  virtual bool fit_transform(ZRV2_transform_2d* out, int type, ZRV2_geometry* geometry, int use_untransformed) = 0;
  virtual bool move_geometry_to_cache() { return false; }
  virtual ZRV2_geometry* geometry() const { return geometry_; }
  virtual ZRV2_variable* variable() const { return nullptr; }
  virtual int geometry_kind() const;
  virtual bool geometry_reset_flag() const;
  virtual bool geometry_has_profile_owner() const;
  virtual void detach() {}
  virtual bool holds_transforms() const { return false; }

  ZRV2_geometry_position_cache_listnode link;
  ZRV2_geometry* geometry_ = nullptr;
  std::uint8_t keep_current_mark = 1;
  ZRV2_transform_2d captured_record_1;
  ZRV2_transform_2d captured_current_record;

  // Record index of cache operations for a solve phase: 2 in phases 2, 5 and 6, else 0.
  static int current_record_index(int phase);

 protected:
  ZRV2_manager_globals* context() const;
  double linear_resolution() const;
  double angular_resolution() const;
  double relative_tolerance() const;
  double size_tolerance() const;
  // The inverse of record 0 of the cached geometry.
  ZRV2_transform_2d& inverse_record_0(ZRV2_transform_2d& out) const;
  // Record 1 and the current record (by the given state's phase) into the captured records.
  void capture_records(ZRV2_solve_state* state);
  // Captured record 1 back as record 1, the captured current record as the current record.
  void restore_records(ZRV2_solve_state* state);
  // T and its inverse written to records 1 and 0 after a restore; record 0 the identity without reapply.
  void store_restore_records(const ZRV2_transform_2d& t1, int reapply, const ZRV2_transform_2d* identity);
  // Records 1, 0 (and 2 composed with T0) of a rebase.
  void store_rebase_records(const ZRV2_transform_2d& t1, const ZRV2_transform_2d& t0, int compose_record_2);
  // Whether a rebase keeps the phase-4 position (fits T0) rather than taking the inverse of T1.
  bool keeps_current(int keep_current) const;
};

// The list of geometry caches of one context; owns its caches (linked as a ring).
class ZRV2_position_cache_list : public R8K_new_list {
 public:
  ZRV2_position_cache_list();
  ~ZRV2_position_cache_list();
  ZRV2_position_cache_list(const ZRV2_position_cache_list&) = delete;
  ZRV2_position_cache_list& operator=(const ZRV2_position_cache_list&) = delete;

  // member_list: a ZRV2_stack<ZRV2_geometry> of a set's members (sets only; null for none). The shape
  // flag matters for parametric curves, splines and conics. A geometry that already has a cache keeps it.
  bool create_cache(ZRV2_geometry* geometry, void* member_list, int shape_flag);
  bool create_variable_cache(ZRV2_variable* variable);
  void append(ZRV2_geometry_position_cache* cache);
  void delete_all();
  bool capture_all();
  bool mark_all();
  bool restore_all(int reapply);
  bool restore_all_by_reset_flag();
  bool rebase_all(int keep_current, int compose_record_2);
  int size() const { return count(); }
  ZRV2_geometry_position_cache* cache_at(int index) const;

  template <class Visit>
  void for_each(Visit visit) const;
};

template <class Visit>
void ZRV2_position_cache_list::for_each(Visit visit) const {
  R8K_new_listnode* node = first;
  while (node != nullptr) {
    R8K_new_listnode* next = node->next == first ? nullptr : node->next;
    visit(static_cast<ZRV2_geometry_position_cache*>(element_of(node)));
    node = next;
  }
}

// The context's cache list (null while caching is off).
ZRV2_position_cache_list* zrv2_position_cache_list(ZRV2_manager_globals* context);
// Makes an empty list (and help-point array) in the context, deleting any old ones.
ZRV2_position_cache_list* zrv2_start_position_caching(ZRV2_manager_globals* context);
// Deletes the context's list with its caches and the help-point array with theirs.
void zrv2_end_position_caching(ZRV2_manager_globals* context);
void zrv2_cache_geometry_position(ZRV2_geometry* geometry);
void zrv2_unlink_and_delete_position_cache(ZRV2_geometry_position_cache* cache);
bool zrv2_enquire_cached_transform(ZRV2_geometry* cached, ZRV2_geometry* current, ZRV2_transform_2d* out);
