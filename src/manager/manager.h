#pragma once
// The object behind a dimension-system handle: owns the context record and the system's partitions,
// and carries one method per interface function. Deleted only through ZRV_delete_dimension_system.

#include "interface/option_table.h"

struct ZRV_dimension_system;
class ZRV2_manager_globals;
class ZRV2_profile_itf_impl;
class ZRV2_re_evaluate_checker;
class ZRV2_dynamic_evaluate_checker;
class ZRV2_changed_checker;
class ZRV2_node_info_snapshot;

class ZRV2_manager {
 public:
  // Accepts the resolutions only when 1e-20 < linear < 1e20 and 1e-10 < size < 1e10 (NaN fails both);
  // the angular resolution is then linear / size, or sin(atan(linear / size)) above 0.1. Otherwise
  // linear 1e-8 and angular 1e-11. The context's owner handle is `owner`.
  ZRV2_manager(ZRV_dimension_system* handle, ZRV_dimension_system* owner, double linear_resolution, double size);
  ~ZRV2_manager();
  ZRV2_manager(const ZRV2_manager&) = delete;
  ZRV2_manager& operator=(const ZRV2_manager&) = delete;

  // The accepted resolutions: {linear, angular}.
  static void resolve_resolutions(double linear_resolution, double size, double* linear, double* angular);

  // Merges every partition into the root system, takes it off the system list and deletes it with
  // its nodes. Called by ZRV_delete_dimension_system before the manager is destroyed.
  void teardown();

  // Stores an option code (0-61) in its word; words 1, 2, 3, 5, 6, 8, 9 and 10 then reset the model.
  // Other values change nothing.
  void set_option(int value);
  // Drops the cached evaluation results of every partition; `erase_f_nodes` also erases f nodes.
  void reset(int erase_f_nodes, int all);
  // Discards the cached re-evaluation and dynamic-evaluation checkers.
  void discard_checkers();

  bool uses_geometry_cache() const;
  bool solve_all_over_rigid() const;

  // The profile entry interface, made on first use and kept for the manager's lifetime.
  ZRV2_profile_itf_impl* profile_interface();

  // Journal options and transmit level (both 0 when built).
  void set_journal_options(int options, int xmit_level);

  ZRV2_manager_globals* context = nullptr;  // owned; read directly by the interface functions
  ZRV_dimension_system* handle;             // the handle this manager belongs to
  ZRV2_option_table default_options;        // the defaults the journal start compares against
  int journal_options = 0;
  int xmit_level = 0;
  int reset_count = 0;                      // number of model resets asked for (observable in tests)
  int geometry_counter = 0;                 // serial number of the last geometry node made
  // Cached call checkers (owned, each null when absent): the arguments of the last re-evaluate and
  // dynamic-evaluate calls, and the pending-value-change checker.
  ZRV2_re_evaluate_checker* re_evaluate_checker = nullptr;
  ZRV2_dynamic_evaluate_checker* dynamic_checker = nullptr;
  ZRV2_changed_checker* changed_checker = nullptr;
  // Node status snapshot sets (owned, null when absent): the first set, which new status nodes join
  // while it exists, and the second set.
  ZRV2_node_info_snapshot* g_collection_0 = nullptr;
  ZRV2_node_info_snapshot* g_collection_1 = nullptr;
  bool torn_down = false;
};
