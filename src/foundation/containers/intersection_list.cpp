/*
 * Collects the solutions of an intersection in two parallel arrays, where one index gives the help
 * points for both geometries. Both ways of adding write into the slot at count_, after freeing
 * what an earlier uncommitted call left there, and advance count_ if the solution is to stay. The
 * slot at count_ can therefore be filled while the accessors still answer null for it.
 */
#include "foundation/containers/intersection_list.h"

#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"

// The trailing () nulls both arrays, which free_entry relies on when it deletes slots that were
// never filled.
ZRV2_intersection_list::ZRV2_intersection_list(ZRV2_geometry* first, ZRV2_geometry* second)
    : first_points_(new ZRV2_help_point*[kCapacity]()),
      second_points_(new ZRV2_help_point*[kCapacity]()),
      first_geometry_(first),
      second_geometry_(second) {}

ZRV2_intersection_list::~ZRV2_intersection_list() {
  // Entry `count` may hold an uncommitted solution; it is freed with the stored ones.
  for (int i = 0; i < capacity_; ++i) free_entry(i);
  delete[] first_points_;
  delete[] second_points_;
}

void ZRV2_intersection_list::free_entry(int i) {
  delete first_points_[i];
  delete second_points_[i];
  first_points_[i] = nullptr;
  second_points_[i] = nullptr;
}

void ZRV2_intersection_list::add_point(const ZRV2_vector_2d& p) {
  if (count_ >= capacity_) return;
  free_entry(count_);  // an uncommitted entry left by add_parameter
  ZRV2_solve_state* state = first_geometry_ != nullptr ? first_geometry_->solve_state : nullptr;
  ZRV2_manager_globals* context = first_geometry_ != nullptr ? first_geometry_->context : nullptr;
  first_points_[count_] = new ZRV2_help_vector(context);
  second_points_[count_] = new ZRV2_help_vector(context);
  first_points_[count_]->set_position(p, state);
  second_points_[count_]->set_position(p, state);
  ++count_;
}

void ZRV2_intersection_list::add_parameter(double x, ZRV2_geometry* curve, int commit) {
  if (count_ >= capacity_ || curve == nullptr || first_geometry_ == nullptr || second_geometry_ == nullptr) return;
  // The entry may hold an uncommitted solution from the previous call: free it before reuse.
  free_entry(count_);
  ZRV2_help_point* first = first_geometry_->create_help_point_impl(0);
  ZRV2_help_point* second = second_geometry_->create_help_point_impl(0);
  // Nothing is stored until both help points exist; deleting the null one has no effect, and the
  // slot stays empty.
  if (first == nullptr || second == nullptr) {
    delete first;
    delete second;
    return;
  }
  first_points_[count_] = first;
  second_points_[count_] = second;
  ZRV2_vector_2d p;
  curve->evaluate(x, &p, nullptr, nullptr, 1, 2);
  // Only the help point on curve can take x; the other one gets the evaluated position. A curve
  // that is not the first geometry is taken to be the second.
  if (curve == first_geometry_) {
    first->set_parameter(x);
    second->set_position(p, curve->solve_state);
  } else {
    first->set_position(p, curve->solve_state);
    second->set_parameter(x);
  }
  if (commit != 0) ++count_;
}
