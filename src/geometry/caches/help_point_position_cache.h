#pragma once
// Position cache of a help point: remembers copies of the help point's value so that the manager can
// capture, restore and re-base help points with their geometries, and carries a help point's phase-4
// value across a drag. Creating a cache links the help point to it; destroying it unlinks the help
// point if that is still alive; a help point that goes first clears the cache's help-point field, after
// which every operation does nothing (and answers true). The context's help-point cache array owns
// the caches.
//
// Values are read without offset unless said otherwise; "current" means read with the offset of the
// solve phase in force. Help parameters keep doubles, help vectors positions.

#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"

class ZRV2_help_point;
class ZRV2_manager_globals;
class ZRV2_ptr_array;

class ZRV2_help_point_position_cache : public G2_GLOBALS_ACCESSOR {
 public:
  ZRV2_help_point_position_cache(ZRV2_help_point* help_point, ZRV2_solve_state* state);
  virtual ~ZRV2_help_point_position_cache();
  ZRV2_help_point_position_cache(const ZRV2_help_point_position_cache&) = delete;
  ZRV2_help_point_position_cache& operator=(const ZRV2_help_point_position_cache&) = delete;

  // raw := value; untransformed := value - offset 0; initial := untransformed with the flag set.
  virtual bool capture_positions(int also_initial) = 0;
  // Base := raw, offset 1 := initial - raw, offset 0 := current - initial when kept (flag or mark),
  // else raw - initial; with compose_offset_2, offset 2 := phase-5 value - initial (or raw - initial).
  virtual bool rebase(int keep_current, int compose_offset_2) = 0;
  // Base := raw, offset 1 := untransformed - raw, offset 0 := raw - untransformed with reapply, else 0.
  virtual bool restore(int reapply) = 0;
  // full := current value.
  virtual bool capture_full() = 0;
  // Base := initial, raw or full copy; offsets cleared; state word 2.
  virtual bool restore_initial_position() = 0;
  virtual bool restore_captured_position() = 0;
  virtual bool restore_full() = 0;
  // Phase-4 value := the help point's value with offset (parameters read in phase 4, vectors in the
  // phase in force); applying stores it as the current value of phase 4.
  virtual bool save_phase_value() = 0;
  virtual bool apply_phase_value() = 0;

  ZRV2_help_point* help_point = nullptr;  // not owned; null once the help point is gone
  std::uint8_t keep_current_mark = 1;     // set by mark_all, cleared by the manager for moved help points
};

// The five copies a help-point cache keeps, in this order.
template <class T>
struct ZRV2_help_cache_copies {
  T untransformed{};  // base value minus offset 0
  T initial{};        // untransformed value at creation (and at captures asking for it)
  T raw{};            // base value at the last capture
  T full{};           // current value at the last full capture
  T phase_4{};        // value saved by save_phase_value
};

// Cache of a help point whose implementation is a help parameter.
class ZRV2_help_parameter_position_cache final : public ZRV2_help_point_position_cache {
 public:
  // Captures with the initial copy and sets the help point's base parameter to the initial copy.
  ZRV2_help_parameter_position_cache(ZRV2_help_point* help_point, ZRV2_solve_state* state);

  bool capture_positions(int also_initial) override;
  bool rebase(int keep_current, int compose_offset_2) override;
  bool restore(int reapply) override;
  bool capture_full() override;
  bool restore_initial_position() override;
  bool restore_captured_position() override;
  bool restore_full() override;
  bool save_phase_value() override;
  bool apply_phase_value() override;

  ZRV2_help_cache_copies<double> copies;
};

// Cache of every other help point (help vectors).
class ZRV2_help_vector_position_cache final : public ZRV2_help_point_position_cache {
 public:
  // Captures with the initial copy and sets the help point's base position to the initial copy.
  ZRV2_help_vector_position_cache(ZRV2_help_point* help_point, ZRV2_solve_state* state);

  bool capture_positions(int also_initial) override;
  bool rebase(int keep_current, int compose_offset_2) override;
  bool restore(int reapply) override;
  bool capture_full() override;
  bool restore_initial_position() override;
  bool restore_captured_position() override;
  bool restore_full() override;
  bool save_phase_value() override;
  bool apply_phase_value() override;

  ZRV2_help_cache_copies<ZRV2_vector_2d> copies;
};

// ---- The context's help-point cache array ----
// The array holds ZRV2_help_point_position_cache pointers and owns them. Each list-wide operation
// visits every cache and answers true only when every cache operation it made answered true; an empty
// or null array answers true.

// The context's array (null while caching is off).
ZRV2_ptr_array* zrv2_help_point_cache_array(ZRV2_manager_globals* context);
// A parameter cache when the help point has a help-parameter implementation, else a vector cache,
// appended to the array. False for a null array or help point; a help point that already has a cache
// keeps it and gets no second one (true).
bool zrv2_help_caches_create(ZRV2_ptr_array* array, ZRV2_help_point* help_point, ZRV2_solve_state* state);
// Deletes every cache and empties the array (the array object itself stays with its owner).
void zrv2_help_caches_delete_all(ZRV2_ptr_array* array);
bool zrv2_help_caches_capture_all(ZRV2_ptr_array* array);
bool zrv2_help_caches_mark_all(ZRV2_ptr_array* array);
// restore(reapply) on every cache that still has its help point.
bool zrv2_help_caches_restore_all(ZRV2_ptr_array* array, int reapply);
// restore on every cache that still has its help point, reapplying when the help point's tag is 0.
bool zrv2_help_caches_restore_all_by_state(ZRV2_ptr_array* array);
// rebase on every cache that still has its help point. The caller sets the help-caches-re-based flag.
bool zrv2_help_caches_rebase_all(ZRV2_ptr_array* array, int keep_current, int compose_offset_2);
bool zrv2_help_caches_save_phase_values(ZRV2_ptr_array* array);
bool zrv2_help_caches_apply_phase_values(ZRV2_ptr_array* array);

// The help point's cache_position: when an array is given and the help point has no cache yet, the
// array makes one with the solve state. Answers the array argument.
ZRV2_ptr_array* zrv2_help_point_cache_position(ZRV2_help_point* help_point, ZRV2_ptr_array* array,
                                               ZRV2_solve_state* state);
