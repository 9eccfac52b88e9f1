// Placing the help points that are still unplaced: the data asks its owner (or its value holder) for
// each end that is neither marked (held by the solver) nor placed in this evaluation. Placed help
// points keep what the solver or the owner gave them; the placed marks are not changed here.

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/objects/geometry.h"

namespace {
bool unplaced(const ZRV2_help_point_end& end) {
  return end.help_point != nullptr && end.placed == 0 && end.help_point->is_placed() == 0;
}
}  // namespace

void ZRV2_one_dimension_point::ensure_end(ZRV2_help_point_end& end, ZRV2_geometry* g) {
  if (!unplaced(end) || end.geometry == nullptr) return;
  if (g != nullptr && !same_end(end, g)) return;
  place_from_owner(end, 0);
}

void ZRV2_one_dimension_point::ensure_help_points(ZRV2_geometry* g) { ensure_end(first_, g); }

void ZRV2_two_dimension_points::ensure_help_points(ZRV2_geometry* g) {
  // Second end first, as every by-geometry operation of the class.
  ensure_end(second_, g);
  ensure_end(first_, g);
}

void ZRV2_single_geometry_dimension_data::ensure_help_points(ZRV2_geometry* g) {
  if (geometry_ == nullptr || (g != nullptr && !geometry_->same_end_geometry(g))) return;
  const int which = (unplaced(first_) ? 1 : 0) | (unplaced(second_) ? 2 : 0);
  if (which != 0) place_selected_from_owner(which, 0);
}

void zrv2_ensure_help_points(ZRV2_dimension_data* data, ZRV2_geometry* geometry) {
  if (data == nullptr || data->help_point_count() == 0) return;
  if (auto* const by_end = dynamic_cast<ZRV2_single_geometry_dimension_data*>(data)) {
    by_end->ensure_help_points(geometry);
  } else if (auto* const by_geometry = dynamic_cast<ZRV2_one_dimension_point*>(data)) {
    by_geometry->ensure_help_points(geometry);
  }
}
