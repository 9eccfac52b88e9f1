#pragma once
// Readings of governing end links shared by the solution-code routines, and the per-call store of
// the copies and temporary lines their records point at.

#include <memory>
#include <optional>
#include <vector>

#include "geometry/objects/copy_geometry.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_geometry;
class ZRV2_h_node;
class ZRV2_star_set_base;

// Link classes of a governing end link, by the measured kind of its constraint (a COINCIDENT or
// TANGENT measures a DISTANCE, a PARALLEL or PERPENDICULAR an ANGLE); answered by
// zrv2_link_solution_class and zrv2_classify_link. Placement and solution-code switches read ordered
// pairs and triples of them as one key (pair_key, triple_key).
enum zrv2_link_class : int {
  kClassDistance = 0,      // DISTANCE that is not a minimum distance
  kClassAngle = 1,         // ANGLE
  kClassSymmetry = 2,      // SYMMETRY
  kClassAxisSymmetry = 3,  // AXIS_SYMMETRY
  kClassConcentric = 4,    // CONCENTRIC
  kClassPattern = 5,       // PATTERN, the link's own node an instance
  kClassPatternNode = 6,   // PATTERN, the link's own node a LINEAR_PATTERN or CIRCULAR_PATTERN
  kClassErtEnd = 7,        // EQUAL_RELATIVE_TRANSFORM_END
  kClassErtCentre = 8,     // EQUAL_RELATIVE_TRANSFORM_CEN
  kClassMinimum = 9,       // DISTANCE that is a minimum distance
  kClassOther = 10,        // any other kind, or no constraint
};
inline constexpr int kLinkClassCount = 11;
// Key of an ordered pair of link classes: first * 11 + second.
constexpr int pair_key(int first, int second) { return first * kLinkClassCount + second; }
// Key of an ordered triple of link classes: first * 121 + second * 11 + third.
constexpr int triple_key(int first, int second, int third) {
  return first * kLinkClassCount * kLinkClassCount + second * kLinkClassCount + third;
}

// The link's constraint (null for a null link or a value node that is not a constraint).
ZRV2_d_node* zrv2_link_constraint(ZRV2_h_node* link);
// The node at the link's other end; null without one.
ZRV2_g_node* zrv2_link_partner(ZRV2_h_node* link);
// The geometry of a node; null for a null node.
ZRV2_geometry* zrv2_node_geometry(ZRV2_g_node* node);
// 1 when the link is its constraint's first end, else 0.
int zrv2_link_a_first(ZRV2_h_node* link);
// The constraint's kind, -1 without one.
int zrv2_link_kind(ZRV2_h_node* link);
// Reference class of a node's geometry, -1 without one.
int zrv2_node_reference_class(ZRV2_g_node* node);
// Whether `link` positions the centre of the free circle `circle`: unless its own node shares the
// circle's identity class and it does not act on the circle's centre.
bool zrv2_link_positions_centre(ZRV2_g_node* circle, ZRV2_h_node* link);

// Owns the working copies and temporary lines of one solution-code call. The first copies live in
// the object itself (a call makes one or two), so the common call allocates nothing for them; the
// object is a local of its call and never moves. Copies go first, in the order made, then the lines.
class zrv2_code_scratch {
 public:
  zrv2_code_scratch() = default;
  ~zrv2_code_scratch();
  zrv2_code_scratch(const zrv2_code_scratch&) = delete;
  zrv2_code_scratch& operator=(const zrv2_code_scratch&) = delete;

  // A copy of the geometry that moves on its own; null for null.
  ZRV2_geometry* copy_of(ZRV2_geometry* geometry);
  // The reference geometry for a link: inside a star set a copy handed to the set with the moved
  // geometry, else the geometry itself.
  ZRV2_geometry* reference_for(ZRV2_star_set_base* star_set, ZRV2_h_node* link, ZRV2_geometry* reference,
                               ZRV2_geometry* moved);
  // A temporary line on the symmetry axis of the star of `star_constraint` (its first two ends, the
  // data's half space as mode); null when there is none.
  ZRV2_geometry* star_axis(ZRV2_d_node* star_constraint);

 private:
  // A new copy of g, in an inline slot while one is free.
  ZRV2_copy_geometry* new_copy(ZRV2_geometry& g);

  static constexpr int kInlineCopies = 4;
  std::optional<ZRV2_copy_geometry> inline_copies_[kInlineCopies];
  int inline_used_ = 0;
  std::vector<std::unique_ptr<ZRV2_geometry>> owned_;  // further copies and the temporary lines
};
