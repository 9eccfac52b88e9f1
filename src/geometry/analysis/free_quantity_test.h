#pragma once
// Which quantities of a solved geometry the constraints left free. The evaluation places a geometry in
// two compute passes (two solve phases, each with its own transform record); a quantity that differs
// between the passes by more than a tolerance was not fixed, and its under-defined flag is set. For a
// dependence group the test fits one transform to the whole group and classifies it (rigid or scaled,
// rotating or not, with or without a fixed point on a member).
//
// A value record built on the caller's stack; it owns neither the geometry nor the group and leaves
// the solve state's phase as it found it (every phase switch is a ZRV2_scoped_phase).

#include <cstdint>

#include "foundation/containers/small_array.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_manager_globals;
class ZRV2_solve_state;

// The phase in which the other compute pass is read: 5 for the current phases 4, 5 and 8, else 2.
int zrv2_comparison_phase(int phase);

class ZRV2_free_quantity_test {
 public:
  using group_array = ZRV2_small_array<ZRV2_geometry*>;

  // Runs the single-geometry test when group is null, else the group test; the flags are kept as the
  // result. A null solve state, context or geometry (single test) gives 0.
  ZRV2_free_quantity_test(ZRV2_solve_state* state, ZRV2_manager_globals* context, ZRV2_geometry* geometry,
                          const group_array* group, double linear_tolerance, double angular_tolerance);

  int result() const { return result_; }

  // Single-geometry test by kind; the flags.
  int test_geometry();
  // Group test over the group array; the flags.
  int test_group();

  // ---- Steps of the group test (public for the node model and for tests) ----
  // Step 1: transform of the last curve member between the phases. False when there is no curve member
  // or the transform is degenerate; offset_changed is set when an offset member's distance changed.
  bool transform_from_curve(ZRV2_transform_2d& out, bool& offset_changed);
  // Step 3: the reference points A and B (current phase) given the reference line L and sized member S.
  void choose_reference_pair(ZRV2_geometry* line, ZRV2_geometry* sized, ZRV2_geometry*& a, ZRV2_geometry*& b);
  bool transform_from_point_and_direction(ZRV2_transform_2d& out, ZRV2_geometry* a, ZRV2_geometry* line,
                                          ZRV2_geometry* sized);
  bool transform_from_point_and_size(ZRV2_transform_2d& out, ZRV2_geometry* a, ZRV2_geometry* line,
                                     ZRV2_geometry* sized);
  bool transform_from_two_lines(ZRV2_transform_2d& out, ZRV2_geometry* line);
  bool transform_from_two_points(ZRV2_transform_2d& out, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* line);
  // Whether T carries every member's current placement onto its comparison placement.
  bool transform_fits_group(const ZRV2_transform_2d& t);
  // False when a member's reference point lies on the fixed point of T (raises the linear tolerance
  // to the context's linear resolution first).
  bool moves_every_reference(const ZRV2_transform_2d& t, bool scaled, bool rotated);

 private:
  int group_count() const;
  ZRV2_geometry* member(int i) const;
  double ratio_of_sizes(ZRV2_geometry* sized);

  ZRV2_solve_state* state_;
  ZRV2_manager_globals* context_;
  std::int32_t result_ = 0;
  ZRV2_geometry* geometry_;
  const group_array* group_;
  double linear_tolerance_;   // lambda
  double angular_tolerance_;  // alpha
};
