#pragma once
// ZRV2_transform_fit: the transform that carries a group of geometries from their positions in one
// solve phase onto those in another (a set's members, a cached group). At construction it picks, once,
// a point anchor, a direction anchor and a size measure from the group; each fit reads them in the two
// phases, builds translation, rotation and uniform scale as far as the anchors allow, and verifies the
// result against the transform record of every member. A short-lived work object of its caller's scope.

#include <cstdint>
#include <memory>

#include "foundation/values/vector_2d.h"
#include "manager/stack.h"

class ZRV2_geometry;
class ZRV2_manager_globals;
class ZRV2_solve_state;
class ZRV2_transform_2d;

// Point anchor kinds: 0 none (origin), 1 reference point of g1, 2 foot of the origin on line g1,
// 3 crossing of lines g1 and g2 (as 2 when parallel). Direction anchor kinds: 1 none ((1, 0)), 2 unit
// reference direction of g1, 3 unit vector from g1's reference point to g2's.
struct ZRV2_fit_anchor {
  int kind = 0;
  ZRV2_geometry* g1 = nullptr;
  ZRV2_geometry* g2 = nullptr;

  ZRV2_vector_2d& point(ZRV2_vector_2d& out) const;
  ZRV2_vector_2d& direction(ZRV2_vector_2d& out) const;
};

// Size kinds: 0 unset, 1 none, 2 one geometry (radius, mean ellipse radius, chord of a curve between
// parameters 1 and 2), 3 two point-likes, 4 point and line, 5 two parallel lines, 6 three lines.
struct ZRV2_fit_measure {
  int kind = 0;
  ZRV2_geometry* g1 = nullptr;
  ZRV2_geometry* g2 = nullptr;
  ZRV2_geometry* g3 = nullptr;
  double parameter1 = 0.0;
  double parameter2 = 0.0;

  // Members read oldest first from the stack.
  void build(const ZRV2_stack<ZRV2_geometry>& members);
  bool choose_curve_parameters(ZRV2_geometry* curve);
  double size() const;
};

void zrv2_build_point_anchor(ZRV2_fit_anchor& anchor, const ZRV2_stack<ZRV2_geometry>& members);
void zrv2_build_direction_anchor(ZRV2_fit_anchor& anchor, const ZRV2_stack<ZRV2_geometry>& members);

class ZRV2_transform_fit {
 public:
  // `list` is a node stack (index 0 newest); its members are taken oldest first. Never fails, but an
  // empty list or one holding a set, pattern, relative transform or non-geometric kind leaves the
  // object unprepared, and every fit then answers 0.
  ZRV2_transform_fit(const ZRV2_stack<ZRV2_geometry>& list, ZRV2_manager_globals* context, ZRV2_solve_state* state);
  ~ZRV2_transform_fit();
  ZRV2_transform_fit(const ZRV2_transform_fit&) = delete;
  ZRV2_transform_fit& operator=(const ZRV2_transform_fit&) = delete;

  int collect(const ZRV2_stack<ZRV2_geometry>& list);
  // Type 1: phase 0 onto 3 (record 1); 0: 3 onto 4 (record 0); 2: 3 onto 5 (record 2); other types
  // read both sides in phase 0 against the record of that number. The out transform is reset to the
  // identity and the flags to 0 on entry; 1 when a transform was found and verified.
  int fit(int type, ZRV2_transform_2d* out, int* moved, int* rotated, int* scaled);
  int verify(int type, const ZRV2_transform_2d& t);
  bool prepared() const { return valid_ != 0; }
  const ZRV2_fit_anchor* point_anchor() const { return point_.get(); }
  const ZRV2_fit_anchor* direction_anchor() const { return direction_.get(); }
  const ZRV2_fit_measure* size_measure() const { return size_.get(); }

 private:
  ZRV2_solve_state* state_;
  ZRV2_manager_globals* context_;
  std::unique_ptr<ZRV2_fit_anchor> point_;      // null until prepared
  std::unique_ptr<ZRV2_fit_anchor> direction_;  // null until prepared
  std::unique_ptr<ZRV2_fit_measure> size_;      // null until prepared
  std::uint8_t valid_ = 0;
  ZRV2_stack<ZRV2_geometry> members_;  // the group, oldest at the highest index
};
