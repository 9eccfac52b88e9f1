#pragma once
// ZRV2_geometry_snapshot: the state a numerical attempt may change in one subdiagram (its geometry,
// help points, row help parameters, dependent spline shapes, dimension values and variables), saved
// so that a failed attempt can be undone and the next strategy starts from the same place. The
// snapshot owns what it saved; it refers to the subdiagram's nodes and rows and must not outlive them.
// A restore leaves the saved state as it was, so one snapshot may be restored any number of times.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/dimensions/help_point.h"
#include "geometry/objects/copy_geometry.h"

class ZRV2_g_node;
class ZRV2_manager_globals;
class ZRV2_matrix_row;
class ZRV2_solve_state;
class ZRV2_curve_control_snapshot;
class ZRV2_subdiagram;
class ZRV2_v_node;

class ZRV2_geometry_snapshot {
 public:
  // Empty; with a subdiagram it saves at once. `with_secondary_` also keeps the secondary geometry.
  ZRV2_geometry_snapshot(ZRV2_manager_globals* globals, ZRV2_subdiagram* subdiagram, int with_secondary_);
  ~ZRV2_geometry_snapshot();
  ZRV2_geometry_snapshot(const ZRV2_geometry_snapshot&) = delete;
  ZRV2_geometry_snapshot& operator=(const ZRV2_geometry_snapshot&) = delete;

  // Discards the previous content and records the subdiagram's current state. A null subdiagram
  // leaves the snapshot empty.
  void save(ZRV2_subdiagram* subdiagram, ZRV2_manager_globals* globals);
  // Writes the recorded state back. Mode 1 puts each geometry's current transform record back as it
  // was; mode 0 moves each geometry rigidly (with size changes) onto its copy. Patterns always get
  // their transform record back.
  void restore(ZRV2_subdiagram* subdiagram, ZRV2_solve_state* state, int mode);
  // The geometry step of restore for one primary (resp. secondary) copy; nothing out of range.
  void restore_geometry_at(int index, int mode);
  void restore_secondary_at(int index, int mode);

  struct parameter_entry {
    double value = 0.0;
    ZRV2_matrix_row* row = nullptr;  // not owned
    int index = 0;                   // the help parameter's index within the row
    // Whether a limit held it (fixed there, with the end it stopped at): a parameter put back off the
    // limit must not stay fixed on it.
    std::uint32_t fixed = 0;
    std::uint32_t changed = 0;
    int end_code = 0;
  };
  struct value_entry {
    ZRV2_v_node* node = nullptr;  // null: nothing saved for this constraint record
    double value = 0.0;
  };
  struct variable_entry {
    ZRV2_g_node* node = nullptr;
    double value = 0.0;
  };

  int copy_count = 0;
  std::unique_ptr<std::unique_ptr<ZRV2_copy_geometry>[]> copies;  // targets in reverse order of taking
  std::unique_ptr<ZRV2_help_point_snapshot> help_points;
  int parameter_count = 0;
  std::unique_ptr<parameter_entry[]> parameters;
  int curve_count = 0;
  std::unique_ptr<std::unique_ptr<ZRV2_curve_control_snapshot>[]> curves;
  int value_count = 0;
  std::unique_ptr<value_entry[]> values;
  int variable_count = 0;
  std::unique_ptr<variable_entry[]> variables;
  int with_secondary = 0;
  int secondary_count = 0;
  std::unique_ptr<std::unique_ptr<ZRV2_copy_geometry>[]> secondary_copies;

 private:
  void discard();
};
