/*
 * Tallies node kinds in plain integer fields and keeps unique ordered key pairs in two parallel
 * arrays. The count functions pick one field through a switch on the kind, and reset zeroes the
 * fields and empties the pair list together. Nothing remembers which nodes were counted, so
 * counting a node twice adds 2, and a recount must start with reset. The pair arrays begin inside
 * the object and move to the heap when an eleventh distinct pair arrives.
 */
#include "evaluate/model_statistics.h"

#include <algorithm>

#include "zrv/zrv_enums.h"

// ---- key-pair list ----

ZRV2_key_pair_list::ZRV2_key_pair_list() : first_keys(inline_first), second_keys(inline_second) {}

// The arrays inside the object must not be passed to delete, so each pointer is first compared
// with its inline array.
ZRV2_key_pair_list::~ZRV2_key_pair_list() {
  if (first_keys != inline_first) delete[] first_keys;
  if (second_keys != inline_second) delete[] second_keys;
}

// Linear search over the first count entries only; slots beyond them may still hold pairs from
// before a clear.
bool ZRV2_key_pair_list::contains(std::int32_t first, std::int32_t second) const {
  for (std::int32_t i = 0; i < count; ++i)
    if (first_keys[i] == first && second_keys[i] == second) return true;
  return false;
}

// Needs new_capacity to be at least count, as count entries are copied into the new blocks.
void ZRV2_key_pair_list::grow(std::int32_t new_capacity) {
  // Both arrays are allocated before either is replaced, so a failed allocation leaves the list whole.
  std::int32_t* const first = new std::int32_t[new_capacity]();
  std::int32_t* second = nullptr;
  try {
    second = new std::int32_t[new_capacity]();
  } catch (...) {
    // No member points to the first block yet, so it must be freed here or it would leak when the
    // exception leaves.
    delete[] first;
    throw;
  }
  std::copy(first_keys, first_keys + count, first);
  std::copy(second_keys, second_keys + count, second);
  if (first_keys != inline_first) delete[] first_keys;
  if (second_keys != inline_second) delete[] second_keys;
  first_keys = first;
  second_keys = second;
  capacity = new_capacity;
}

void ZRV2_key_pair_list::add_unique(std::int32_t first, std::int32_t second) {
  if (contains(first, second)) return;
  if (count == capacity) {
    if (capacity >= kMaximumCapacity) return;
    // Capacities run 10, 20, 40 and so on to 20480; the next doubling gives 40960, which is cut to
    // 32767.
    grow(std::min(capacity * 2, kMaximumCapacity));
  }
  first_keys[count] = first;
  second_keys[count] = second;
  ++count;
}

// ---- counts record ----

ZRV2_model_statistics::ZRV2_model_statistics(ZRV2_idimension_system* system)
    : system(system) {
  reset();
}

ZRV2_model_statistics::~ZRV2_model_statistics() = default;

// A counter added to the class needs a line here too, or its old tally would carry over into the
// next count. The reference members need none, since they are bound to fields cleared here.
void ZRV2_model_statistics::reset() {
  // The 36 counters in field order, as plain stores: they are adjacent fields, which the compiler
  // clears several at a time (a table of their addresses was built and walked on every call).
  fixed_geometries = 0;
  frozen_geometries = 0;
  variable_nodes = 0;
  circles = 0;
  ellipses = 0;
  parametrics = 0;
  copy_nodes = 0;
  splines = 0;
  conics = 0;
  offset_curves = 0;
  tangents = 0;
  parallels = 0;
  symmetrics = 0;
  equal_radii = 0;
  equal_distances = 0;
  equal_angles = 0;
  equal_parameters = 0;
  equal_derivatives = 0;
  patterned = 0;
  patt2d_patterns = 0;
  folded_patterns = 0;
  midpoint_stars = 0;
  normals = 0;
  scalable_sets = 0;
  uni_scalable_sets = 0;
  rigid_sets = 0;
  loop_hubs = 0;
  help_points = 0;
  rigid_dimensions = 0;
  valued_geometries = 0;
  relative_transforms = 0;
  equal_relative_transforms = 0;
  aligned_directions = 0;
  aligned_tangents = 0;
  linear_patterns = 0;
  circular_patterns = 0;
  key_pair_list->clear();
}

// Only the kind is looked at, so the alignment and help-point totals are not touched here.
void ZRV2_model_statistics::count_constraint(int kind) {
  switch (kind) {
    case TANGENT:
      ++tangents;
      break;
    case PARALLEL:
    case PERPENDICULAR:
      ++parallels;
      break;
    case SYMMETRIC:
      ++symmetrics;
      break;
    case EQUAL_RADIUS:
      ++equal_radii;
      break;
    case EQUAL_DISTANCE:
      ++equal_distances;
      break;
    case EQUAL_ANGLE:
      ++equal_angles;
      break;
    case EQUAL_PARAMETER:
      ++equal_parameters;
      break;
    case EQUAL_DIRECTION:
    case EQUAL_CURVATURE:
    case EQUAL_FIRST_DERIVATIVE:
    case EQUAL_SECOND_DERIVATIVE:
      ++equal_derivatives;
      break;
    case PATTERNED:
      ++patterned;
      break;
    case MIDSTAR_CEN:
      ++midpoint_stars;
      break;
    case NORMAL:
      ++normals;
      break;
    case EQUAL_RELATIVE_TRANSFORM:
      ++equal_relative_transforms;
      break;
    default:
      break;
  }
}

// The totals that depend on a node's state rather than its kind, such as fixity, variable and copy
// nodes, are not touched here.
void ZRV2_model_statistics::count_geometry(int kind) {
  switch (kind) {
    case CIRCLE:
      ++circles;
      break;
    case ELLIPSE:
      ++ellipses;
      break;
    case PARAMETRIC:
      ++parametrics;
      break;
    case SPLINE:
      ++splines;
      break;
    case CONIC:
      ++conics;
      break;
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      ++offset_curves;
      break;
    case PATT2D:
      ++patt2d_patterns;
      break;
    case SCALABLE_SET:
      ++scalable_sets;
      break;
    case UNI_SCALABLE_SET:
      ++uni_scalable_sets;
      break;
    case SET:
      ++rigid_sets;
      break;
    case HXB_LOOP_HUB_NODE:
      ++loop_hubs;
      break;
    case RELATIVE_TRANSFORM:
      ++relative_transforms;
      break;
    case LINEAR_PATTERN:
      ++linear_patterns;
      break;
    case CIRCULAR_PATTERN:
      ++circular_patterns;
      break;
    default:
      break;
  }
}
