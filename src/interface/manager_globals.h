#pragma once
// The context record of one dimension system: tolerances, option words, the application's callback
// and maths tables, back-door switches, the visit-mark pool, the profile provider, the journal link
// and the solve statistics. Built and deleted by the system's manager; nearly every object of the
// solver keeps a pointer to it. One thread uses it at a time.

#include <cstdint>
#include <optional>
#include <string>

#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_maths.h"
#include "debug/solve_statistics.h"
#include "foundation/linalg/random_generator.h"
#include "foundation/values/numeric_constants.h"
#include "geometry/curves/gl_integral.h"
#include "interface/option_table.h"
#include "manager/auto_flag.h"

class R8K_journal_registry;
class R8K_journal_file;
class R8K_timer_manager;
class ZRV2_gl_integral;
class ZRV2_hxb_provider;
class ZRV2_model_listener;
struct ZRV_dimension_system;

class ZRV2_manager_globals {
 public:
  // Ten times the double-precision epsilon; scaled by problem size where a relative test is needed.
  static constexpr double kRelativeTolerance = zrv2_numeric::kRelativeTolerance;

  ZRV2_manager_globals(ZRV_dimension_system* owner, double linear_resolution, double angular_resolution);
  ~ZRV2_manager_globals();
  ZRV2_manager_globals(const ZRV2_manager_globals&) = delete;
  ZRV2_manager_globals& operator=(const ZRV2_manager_globals&) = delete;

  // The open journal when this context is attached to it, else null.
  R8K_journal_file* journal() const;
  // As journal(), but null while callback journalling is off.
  R8K_journal_file* callback_journal() const;

  void set_force_abort(int value) { force_abort = value; }
  void set_lapack_cutoff(int value) { lapack_cutoff = value; }
  void set_timer_manager(R8K_timer_manager* manager) { timer_manager = manager; }

  // Statistics forwarders (indices are checked by the statistics object).
  void add_statistic(int index, double amount);
  void set_statistic(int index, double value);
  void raise_statistic(int index, double value);  // only when larger than the entry
  double statistic(int index) const;
  void reset_statistics();
  void finish_statistics();
  // The solve signature into *text (replaced) when the statistics are available; else false, text kept.
  bool solve_signature(std::string* text) const;
  // Entry `index`'s name into *text; false for an index outside 1 to the entry count.
  bool statistic_name(int index, std::string* text) const;
  // Compares two signature texts: 0 no change, 1 changes (count and indices filled), 2 no result.
  // The message and difference texts are filled only when passed empty.
  int compare_signatures(const std::string& a, const std::string& b, int* count, int* indices, std::string* message,
                         std::string* difference) const;

  // The option word of an option (word index of ZRV2_option_table).
  int option(int word) const;

  R8K_journal_registry* journal_registry = nullptr;
  ZRV2_gl_integral* integrator = nullptr;       // owned
  ZRV2_solve_statistics* statistics = nullptr;  // held in place (statistics_storage_)
  ZRV_dimension_system* owner;                  // current system of every interface call
  double linear_resolution;
  double angular_resolution;
  double relative_tolerance = kRelativeTolerance;
  int lapack_cutoff = -1;  // negative means 100
  int force_abort = 0;
  int journal_callbacks = 1;
  int journal_maths = 0;
  int read_from_owner = 0;
  ZRV2_option_table* options = nullptr;               // held in place (options_storage_)
  ZRV_frustum_function_table* callbacks = nullptr;    // held in place (callbacks_storage_)
  ZRV_maths_frustum_function_table* maths = nullptr;  // held in place (maths_storage_)
  ZRV_maths_version maths_version = {-1, -1, -1, {nullptr, nullptr, nullptr, nullptr}};
  int check_constraints = 0;
  // Set when the first star or star spoke is made for a node of this record, never cleared; with
  // the SYMMETRY and PATTERN bits below it tells whether any geometry may carry a mirror-star link.
  bool star_spokes_made = false;
  // Bit k set, never cleared, once a constraint of kind k (0 .. 63) was made for a node of this
  // record: while a kind's bit is clear no geometry of the record carries a constraint of that kind,
  // and a walk looking for one has nothing to find.
  std::uint64_t constraint_kinds_made = 0;
  // False only while no constraint of `kind` was made (kinds above 63 always answer true).
  bool constraint_kind_made(int kind) const {
    return kind < 0 || kind > 63 || (constraint_kinds_made & (std::uint64_t{1} << kind)) != 0;
  }
  int allow_num_occ = 1;
  int pre_resolve = 1;
  int preprocess_rigid_dimensions = 1;
  int verify_derivatives = 0;
  int all_numerical = 0;
  int compute_singular = 0;
  int no_tform_prop = 0;
  int partitioning = 1;
  int order_zrv = 1;
  int order_by_creation = 0;
  int maintain_dependee_constraints = 1;
  int movement_of_failing_geometries = 1;
  int splines_450 = 0;
  int allow_negative_scaling = 0;
  int max_partition_size = 50;
  int debug_word = 0;  // back-door debug word; only its accessors read it
  int abort_flag = 0;
  int info_cache_counter = 1;
  int statistics_users = 0;
  std::uint32_t flag_pool = 0;        // one bit per live visit mark
  ZRV2_mark_block_cache mark_blocks;  // storage of finished visit records, for the next ones
  std::uint64_t link_generation = 1;  // moves on at each change that can join nodes (nodes/link_generation.h)
  int pass_switch = 0;
  ZRV2_random_generator random{1};  // jiggle and list shuffling

  void* statistics_names = nullptr;       // shared by the statistics objects
  ZRV2_hxb_provider* provider = nullptr;  // not owned
  void* position_caches = nullptr;
  void* position_store = nullptr;
  unsigned char cache_in_use = 0;
  unsigned char profile_block = 0;
  unsigned char skip_owner_updates = 0;
  unsigned char output_commit = 0;  // 1 while a system commits its evaluation output
  unsigned char cache_suspended = 0;
  unsigned char position_store_used = 0;
  unsigned char help_caches_rebased = 0;               // set when help-point caches were re-based
  unsigned char dependant_update = 0;                  // set around the manager's dependant-update passes
  ZRV2_curve_length_settings* curve_length = nullptr;  // held in place (curve_length_storage_)
  unsigned char skip_constraint_checks = 0;
  R8K_timer_manager* timer_manager = nullptr;  // not owned
  // ---- closed-form resolution (compute) ----
  std::int32_t scaling_release_depth = 0;  // raised only while a node's scaling constraints are released
  std::int32_t set_solve_nesting = 0;      // nested solves of resolved sets under way
  unsigned char refresh_switch = 0;        // 1 while a node refreshes from the application
  // Set: a numerical subdiagram finds class representatives among set members too. Nothing in the
  // solver turns it on; it stays 0.
  unsigned char set_search = 0;
  // ---- end closed-form resolution (compute) ----
  // ---- Model listener (node creation in a dimension system) ----
  ZRV2_model_listener* model_listener = nullptr;  // not owned; null unless installed
  // ---- System reset and list ordering (listsvc) ----
  // Set: the lists of a system may be re-initialised the cheaper way before a compute pass.
  unsigned char resort_cheaply = 0;
  // ---- end system reset and list ordering ----
  // ---- spline interpolation (spsetup) ----
  // Residual scales of the spline direction and curvature rows, written by each interpolation solve:
  // L / 2 pi and L^2 / 100 for the control points' extent L.
  double spline_angle_scale = 1.0;
  double spline_curvature_scale = 1.0;
  // ---- end spline interpolation (spsetup) ----

 private:
  // The tables and records above that every context has, held in place rather than in heap blocks
  // of their own: the constructor builds each (in the order of their fields' comments above) and
  // points its field at it, the destructor destroys each where it was deleted.
  std::optional<ZRV2_curve_length_settings> curve_length_storage_;
  std::optional<ZRV2_option_table> options_storage_;
  std::optional<ZRV_frustum_function_table> callbacks_storage_;
  std::optional<ZRV_maths_frustum_function_table> maths_storage_;
  std::optional<ZRV2_solve_statistics> statistics_storage_;
};

// Sets the context's position_store_used byte to 1 for its lifetime and writes the old value back.
class zrv2_scoped_context_switch {
 public:
  explicit zrv2_scoped_context_switch(ZRV2_manager_globals* context)
      : context_(context), saved_(context->position_store_used) {
    context_->position_store_used = 1;
  }
  ~zrv2_scoped_context_switch() { context_->position_store_used = saved_; }
  zrv2_scoped_context_switch(const zrv2_scoped_context_switch&) = delete;
  zrv2_scoped_context_switch& operator=(const zrv2_scoped_context_switch&) = delete;

 private:
  ZRV2_manager_globals* context_;
  unsigned char saved_;
};

// The tolerance accessors (they need the record defined above).
#include "interface/tolerances.h"
