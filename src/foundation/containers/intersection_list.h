#pragma once
// Up to 20 solutions of an intersection of two geometries, each a pair of help points (one on each
// geometry) at which a dimension between them could later be placed. The list owns the help points
// of its stored solutions and of a pending uncommitted entry; it never owns the geometries.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_help_point;

class ZRV2_intersection_list {
 public:
  static constexpr int kCapacity = 20;

  ZRV2_intersection_list(ZRV2_geometry* first, ZRV2_geometry* second);
  ~ZRV2_intersection_list();
  ZRV2_intersection_list(const ZRV2_intersection_list&) = delete;
  ZRV2_intersection_list& operator=(const ZRV2_intersection_list&) = delete;

  // Stores a solution at p as two help vectors (both placed at p). A full list ignores the call.
  void add_point(const ZRV2_vector_2d& p);
  // Stores a solution at parameter x of curve (one of the two geometries): the curve's help point takes
  // x, the other geometry's help point the curve point at x. The count advances only when commit is
  // non-zero; an uncommitted entry is replaced (and freed) by the next call or by the destructor. A
  // full list, a null curve or a geometry without help points ignores the call.
  void add_parameter(double x, ZRV2_geometry* curve, int commit);

  int count() const { return count_; }
  int capacity() const { return capacity_; }
  // Help point of solution i on the first (second) geometry; null outside 0 .. count - 1.
  ZRV2_help_point* first_point(int i) const { return (i >= 0 && i < count_) ? first_points_[i] : nullptr; }
  ZRV2_help_point* second_point(int i) const { return (i >= 0 && i < count_) ? second_points_[i] : nullptr; }
  ZRV2_geometry* first_geometry() const { return first_geometry_; }
  ZRV2_geometry* second_geometry() const { return second_geometry_; }

 private:
  void free_entry(int i);

  int count_ = 0;
  int capacity_ = kCapacity;
  ZRV2_help_point** first_points_;  // owned array; entries 0 .. count - 1 (and a pending one) owned
  ZRV2_help_point** second_points_;
  ZRV2_geometry* first_geometry_;   // not owned
  ZRV2_geometry* second_geometry_;  // not owned
};
