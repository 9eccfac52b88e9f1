// Closed-form placement of one geometry by one or two constraints: the ordinary class-pair
// placements, SYMMETRY spokes, the free-circle and ellipse pairs, and the prior motion a follow step
// starts from. Every routine works on copies and composes the motion into the caller's transform.

#include "sets/closed_form_placement.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "resolve/resolve_record.h"
#include "resolve/solution_code_links.h"
#include "resolve/size_tests.h"
#include "resolve/sized_circle.h"
#include "sets/patt2d_node.h"
#include "sets/pattern_node.h"
#include "resolve/pattern_placement.h"
#include "sets/equal_parameter_follow.h"
#include "sets/free_circle_placement.h"
#include "sets/star_pair_placement.h"
#include "sets/star_set_base.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

using zrv2_node_reads::geometry_of;

double linear_resolution_of(const ZRV2_g_node* g) {
  return zrv2_linear_resolution(g != nullptr ? g->context : nullptr);
}
double angular_resolution_of(const ZRV2_g_node* g) {
  return zrv2_angular_resolution(g != nullptr ? g->context : nullptr);
}

void compose(const ZRV2_transform_2d& step, ZRV2_transform_2d& out, const ZRV2_g_node* g) {
  step.compose_into(out, angular_resolution_of(g), ZRV2_manager_globals::kRelativeTolerance);
}

// 1 when the link is its constraint's first end link.
// Whether the link is the constraint's first end link. The link's owner is not compared with the
// constraint's first end: a partial copy (a direction or position copy) carries the link then.
int end_flag_of(ZRV2_h_node* link, ZRV2_d_node*) { return zrv2_link_a_first(link); }

bool is_point_like_kind(int kind) { return zrv2_kinds::is_point_or_circle_kind(kind); }
using zrv2_kinds::is_curve_kind;

// The side rule of every record here: 0 only for a DISTANCE or DIRECTED_DISTANCE whose data value
// lies below minus the linear resolution.
void apply_side_rule(ZRV2_resolve_record& r, const ZRV2_g_node* g) {
  ZRV2_dimension_data* const data = r.data;
  const bool below = data != nullptr && data->cached_value() < -linear_resolution_of(g) &&
                     (data->kind == DISTANCE || data->kind == DIRECTED_DISTANCE);
  r.non_negative_distance = below ? 0 : 1;
}

// A record on a moved copy `a` toward `b`, carrying the target value and the constraint's sense.
void init_record(ZRV2_resolve_record& r, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data, int end,
                 int sense, double value, const ZRV2_g_node* g) {
  r.geometry_a = a;
  r.geometry_b = b;
  r.data = data;
  r.a_first = end;
  r.value = value;
  r.help_point_flags = static_cast<std::uint32_t>(sense);
  r.geometry_c = nullptr;
  apply_side_rule(r, g);
}

void settle_alignment_mark(ZRV2_d_node* d) {
  if (d != nullptr) d->settle_alignment_mark();
}

ZRV2_star_set_base* as_star_set(ZRV2_g_node* g) {
  return g != nullptr ? dynamic_cast<ZRV2_star_set_base*>(g) : nullptr;
}

// A SYMMETRY spoke: the moved copy becomes the mirror image of the star partner about the axis.
// -1 for a moved kind the mirror routines do not cover.
int place_symmetry_spoke(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_geometry* moved, ZRV2_transform_2d& out) {
  ZRV2_geometry* const partner = geometry_of(link->star_partner());
  ZRV2_geometry* const axis = geometry_of(d->star_end_forward());
  ZRV2_resolve_record r(moved, partner, d->dimension_data());
  r.geometry_c = axis;
  if (partner == nullptr || axis == nullptr) return 0;
  const int kind = moved->kind();
  if (is_point_like_kind(kind)) return r.mirror_point_about(axis, out);
  if (kind == kGKindLine) return r.mirror_line_about(axis, out);
  if (kind == kGKindEllipse) return r.mirror_ellipse_about(axis, out);
  if (is_curve_kind(kind)) return r.mirror_curve_about(axis, out);
  return -1;
}

// The axis of a symmetry star placed between the star's two mirrored geometries; the member by the
// first end's kind and the star's parts (bit 1 positional, bit 2 directional). -1 for a kind the
// members do not cover.
int place_axis_spoke(ZRV2_d_node* d, ZRV2_geometry* moved, ZRV2_transform_2d& out) {
  ZRV2_g_node* const first = d->get_star_first_end();
  ZRV2_geometry* const a = geometry_of(first);
  ZRV2_geometry* const b = geometry_of(d->get_star_second_end());
  if (a == nullptr || b == nullptr) return 0;
  ZRV2_resolve_record r(moved, a, d->dimension_data());
  ZRV2_resolve_record s(moved, b, d->dimension_data());
  const bool positional = d->star_in_state_1_or_3() != 0;
  const int kind = first->kind();
  if (kind == kGKindLine) return positional ? r.place_axis_between_lines(s, out) : r.rotate_axis_to_lines(s, out);
  if (kind == kGKindEllipse) {
    if (positional) return r.place_axis_between_points(s, out);
    return d->star_in_state_2_or_3() != 0 ? r.rotate_axis_to_lines(s, out) : 0;
  }
  if (is_point_like_kind(kind)) return r.place_axis_between_points(s, out);
  if (is_curve_kind(kind)) return r.place_axis_between_curves(s, out);
  return -1;
}

// A pattern instance placed from its star partner; linear or circular by the pattern geometry's
// kind, the member routine by the moved geometry's kind.
int place_pattern_instance(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_geometry* moved, ZRV2_transform_2d& out) {
  ZRV2_geometry* const partner = geometry_of(link->star_partner());
  ZRV2_geometry* const pattern = geometry_of(d->star_end_forward());
  if (partner == nullptr || pattern == nullptr) return 0;
  const int a_first = d->get_star_first_end() == link->owner_node() ? 1 : 0;
  // The multiplier between the two instances is held by the PATTERNED constraint behind the star,
  // not by the spoke itself.
  ZRV2_resolve_record r(moved, partner, d->get_dimension_data_4(), a_first, 0.0, pattern);
  const int kind = moved->kind();
  if (pattern->kind() == kGKindLinearPattern) {
    if (is_point_like_kind(kind)) return r.translate_point_to_linear_image(out);
    if (kind == kGKindLine) return r.place_line_as_linear_image(out);
    if (kind == kGKindEllipse) return r.align_then_translate_to_linear_image(out);
    if (is_curve_kind(kind)) return r.place_curve_as_linear_image(out);
    return 0;
  }
  if (is_point_like_kind(kind)) return r.translate_to_circular_position(out);
  if (kind == kGKindLine) return r.place_line_as_circular_image(out);
  if (kind == kGKindEllipse) return r.place_as_circular_image(out);
  if (is_curve_kind(kind)) return r.place_curve_as_circular_image(out);
  return 0;
}

// A two-dimensional pattern instance placed from its star partner by the relation's two step counts;
// -1 for a partner kind the member routines do not cover. The record reads the moved geometry itself
// (the member routines only measure it): the step counts are signed by which of the relation's two
// geometries is asked first, which a copy would not match.
int place_patt2d_spoke(ZRV2_h_node* link, ZRV2_geometry* moved, ZRV2_transform_2d& out) {
  ZRV2_geometry* const partner = geometry_of(link->star_partner());
  ZRV2_d_node* const relation = zrv2_patt2d_relation_of_star(far_node(link));
  ZRV2_geometry* const pattern = relation != nullptr ? geometry_of(relation->get_patt2d_ext_node()) : nullptr;
  if (partner == nullptr || pattern == nullptr) return 0;
  ZRV2_resolve_record r(moved, partner, relation->dimension_data());
  r.geometry_c = pattern;
  switch (partner->kind()) {
    case kGKindPoint:
      return r.place_patt2d_point(out);
    case kGKindLine:
      return r.place_patt2d_line(out);
    case kGKindCircle:
      return r.place_patt2d_circle(out);
    case kGKindEllipse:
      return r.place_patt2d_ellipse(out);
    default:
      return -1;
  }
}

// Whether the pattern node's step is already known (collapsed, or held by a value dimension).
int pattern_value_known(ZRV2_g_node* node) {
  ZRV2_g_node* const as_pattern = node != nullptr ? node->as_pattern_node() : nullptr;
  auto* const pattern = as_pattern != nullptr ? dynamic_cast<ZRV2_pattern_node*>(as_pattern) : nullptr;
  if (pattern == nullptr) return 0;
  return pattern->value_is_determined() != 0 || pattern->has_value_dimension(nullptr) != 0 ? 1 : 0;
}

int star_bits_of(ZRV2_d_node* d) {
  return (d->star_in_state_1_or_3() != 0 ? kStarPositional : 0) |
         (d->star_in_state_2_or_3() != 0 ? kStarDirectional : 0);
}

// A PATTERN spoke at the pattern node: the node placed from the star's first and second ends.
int place_pattern_node_spoke(ZRV2_d_node* d, ZRV2_g_node* node, ZRV2_geometry* moved, ZRV2_transform_2d& out) {
  ZRV2_geometry* const first = geometry_of(d->get_star_first_end());
  ZRV2_geometry* const second = geometry_of(d->get_star_second_end());
  if (first == nullptr || second == nullptr) return 0;
  ZRV2_resolve_record r(moved, first, d->get_dimension_data_4(), 1, 0.0, second);
  return zrv2_place_pattern_node(r, star_bits_of(d),
                                 node->kind() == kGKindCircularPattern ? pattern_value_known(node) : 0, out);
}

// The ordinary one-record placement by the class pair of moved and far geometry.
int place_by_class_pair(ZRV2_resolve_record& r, int measured_kind, int mode, ZRV2_transform_2d& out) {
  const int key = reference_pair_key(r.geometry_a->reference_kind(), r.geometry_b->reference_kind());
  const bool angle = measured_kind == ANGLE;
  switch (key) {
    case reference_pair_key(kReferencePointLike, kReferencePointLike):
      return r.place_point_point_distance(out);
    case reference_pair_key(kReferencePointLike, kReferenceLineLike):
      return r.place_point_line_distance(out);
    case reference_pair_key(kReferencePointLike, kReferenceFrameLike):
      return r.translate_point_to_curve(out);
    case reference_pair_key(kReferenceLineLike, kReferencePointLike):
      return r.place_line_point_distance(out);
    case reference_pair_key(kReferenceLineLike, kReferenceLineLike):
    case reference_pair_key(kReferenceLineLike, kReferenceLinearPattern):
      // Parallel lines at a distance are translated; every other line pair turns to the angle.
      if (!angle && key == reference_pair_key(kReferenceLineLike, kReferenceLineLike))
        return r.place_line_line_distance(out);
      return r.rotate_to_angle(out, nullptr);
    case reference_pair_key(kReferenceLineLike, kReferenceFrameLike):
      // With the mode flag the line may turn onto the curve's tangent; else it only moves.
      if (angle) return r.rotate_to_angle(out, nullptr);
      return mode != 0 ? r.place_line_against_curve(out) : r.translate_line_to_curve(out);
    case reference_pair_key(kReferenceLinearPattern, kReferenceLineLike):
    case reference_pair_key(kReferenceLinearPattern, kReferenceFrameLike):
      return r.rotate_to_angle(out, nullptr);
    case reference_pair_key(kReferenceFrameLike, kReferencePointLike):
      return r.place_curve_against_point(out);
    case reference_pair_key(kReferenceFrameLike, kReferenceLineLike):
      return angle ? r.rotate_curve_to_angle(out) : r.place_curve_against_line(out, mode != 0 ? 0 : 1);
    case reference_pair_key(kReferenceFrameLike, kReferenceFrameLike):
      return angle ? r.rotate_curve_to_angle(out) : r.place_curve_against_curve(out, mode != 0 ? 0 : 1);
    default:
      return 0;
  }
}

bool is_star_kind(int kind) {
  switch (kind) {
    case SYMMETRY:
    case AXIS_SYMMETRY:
    case PATTERN:
    case PATT2D_INT:
    case EQUAL_RELATIVE_TRANSFORM_END:
    case EQUAL_RELATIVE_TRANSFORM_CEN:
    case MIDSTAR_END:
    case MIDSTAR_CEN:
      return true;
    default:
      return false;
  }
}

// Centre flags of the two-link circle keys, above every plain reference pair key.
constexpr int kCentreByFirstLink = 16;   // the first link holds the centre
constexpr int kCentreBySecondLink = 32;  // the second link holds the centre

// A link holds the circle's centre when it comes from another geometry outside the circle's
// equivalence class, or its constraint acts on the centre.
bool acts_on_centre(ZRV2_h_node* link, ZRV2_g_node* circle) {
  ZRV2_g_node* const owner = link->owner_node();
  if (owner != circle &&
      (owner == nullptr || owner->identity_class <= 0 || owner->identity_class != circle->identity_class))
    return true;
  return link->acts_on_circle_centre() != 0;
}

int min_state(int result, ZRV2_d_node* d) { return std::min(result, d->variable_state()); }

// The reference geometry, data and auxiliary geometry of one link of a two-link placement, by the
// kind of its constraint; a spoke's far node is its star, so spokes take the star's geometries.
struct link_reference {
  ZRV2_geometry* b = nullptr;
  ZRV2_dimension_data* data = nullptr;
  ZRV2_geometry* auxiliary = nullptr;
};

link_reference reference_of(ZRV2_h_node* link, ZRV2_d_node* d) {
  link_reference r;
  r.data = d->dimension_data();
  ZRV2_g_node* const own = link->owner_node();
  const bool pattern_node =
      own != nullptr && (own->kind() == kGKindLinearPattern || own->kind() == kGKindCircularPattern);
  switch (d->kind) {
    case SYMMETRY:
    case EQUAL_RELATIVE_TRANSFORM_END:
      r.b = geometry_of(link->star_partner());
      r.auxiliary = geometry_of(d->star_end_forward());
      break;
    case PATTERN:
      r.data = d->get_dimension_data_4();
      r.b = geometry_of(pattern_node ? d->get_star_first_end() : link->star_partner());
      r.auxiliary = geometry_of(pattern_node ? d->get_star_second_end() : d->star_end_forward());
      break;
    case AXIS_SYMMETRY:
    case EQUAL_RELATIVE_TRANSFORM_CEN:
      r.b = geometry_of(d->get_star_first_end());
      r.auxiliary = geometry_of(d->get_star_second_end());
      break;
    default:
      r.b = geometry_of(far_node(link));
      break;
  }
  return r;
}

// The foot of p on the line through lp along ld.
ZRV2_vector_2d foot_on(const ZRV2_vector_2d& p, const ZRV2_vector_2d& lp, const ZRV2_vector_2d& ld) {
  const double len2 = ld.x * ld.x + ld.y * ld.y;
  if (!(len2 > 0.0)) return lp;
  const double s = ((p.x - lp.x) * ld.x + (p.y - lp.y) * ld.y) / len2;
  return ZRV2_vector_2d(lp.x + s * ld.x, lp.y + s * ld.y);
}

// The end flag of a link's record: for a star spoke whether the moved node is the star's first end,
// else whether the link is its constraint's first end link.
int record_end_flag(ZRV2_h_node* link, ZRV2_d_node* d) {
  if (is_star_kind(d->kind)) return d->get_star_first_end() == link->owner_node() ? 1 : 0;
  return end_flag_of(link, d);
}

// The record of one link of a pair on the moved copy `a`: its reference, data and auxiliary
// geometry, the target value of an ordinary constraint (spokes carry no value).
bool pair_record(ZRV2_resolve_record& r, ZRV2_h_node* link, ZRV2_d_node* d, const link_reference& ref, ZRV2_geometry* a,
                 ZRV2_geometry* b, const ZRV2_g_node* g) {
  double value = 0.0;
  if (!is_star_kind(d->kind)) {
    int measured = 0;
    if (d->target_value(&measured, &value) == 0) return false;
  }
  init_record(r, a, b, ref.data, record_end_flag(link, d), zrv2_d_node_sense(d, 2), value, g);
  r.geometry_c = ref.auxiliary;
  return true;
}

// The pairs of a star spoke with an ordinary link or a second spoke that the symmetric steps do not
// cover, by the class key (pair_key of the two link classes).
int place_star_pair(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_d_node* d1, ZRV2_d_node* d2, const link_reference& ref1,
                    const link_reference& ref2, int key, int solution, ZRV2_transform_2d& out, ZRV2_g_node* star_set) {
  ZRV2_g_node* const m1 = l1->owner_node();
  ZRV2_g_node* const m2 = l2->owner_node();
  ZRV2_copy_geometry c1(*geometry_of(m1));
  ZRV2_copy_geometry c2(*geometry_of(m2));
  ZRV2_copy_geometry f1(*ref1.b);
  ZRV2_copy_geometry f2(*ref2.b);
  ZRV2_geometry* b1 = ref1.b;
  ZRV2_geometry* b2 = ref2.b;
  ZRV2_resolve_record r1(&c1, b1, ref1.data);
  ZRV2_resolve_record r2(&c2, b2, ref2.data);
  if (!pair_record(r1, l1, d1, ref1, &c1, b1, m1) || !pair_record(r2, l2, d2, ref2, &c2, b2, m2)) return 0;
  if (ZRV2_star_set_base* const set = as_star_set(star_set)) {
    set->map_partner_dimension(l1, &f1, &r1.value);
    set->map_partner_dimension(l2, &f2, &r2.value);
    set->map_moved_geometry(l1, &c1);
    set->map_moved_geometry(l2, &c2);
    r1.geometry_b = &f1;
    r2.geometry_b = &f2;
  }
  const bool angular1 = d1->is_angular() != 0;
  const bool angular2 = d2->is_angular() != 0;
  int result = 0;
  switch (key) {
    case pair_key(kClassDistance, kClassAxisSymmetry):
      result = angular2 ? zrv2_place_distance_axis(r2, r1, out) : 0;
      break;
    case pair_key(kClassAxisSymmetry, kClassDistance):
      result = angular1 ? zrv2_place_distance_axis(r1, r2, out) : 0;
      break;
    case pair_key(kClassAngle, kClassAxisSymmetry):
      result = zrv2_place_angle_concentric(r2, r1, out);
      break;
    case pair_key(kClassAxisSymmetry, kClassAngle):
      result = zrv2_place_angle_concentric(r1, r2, out);
      break;
    case pair_key(kClassDistance, kClassPattern):
      result = zrv2_place_distance_pattern(r2, r1, out);
      break;
    case pair_key(kClassPattern, kClassDistance):
      result = zrv2_place_distance_pattern(r1, r2, out);
      break;
    case pair_key(kClassDistance, kClassPatternNode):
      result = zrv2_place_pattern_node_distance(r2, r1, solution, out);
      break;
    case pair_key(kClassPatternNode, kClassDistance):
      result = zrv2_place_pattern_node_distance(r1, r2, solution, out);
      break;
    case pair_key(kClassDistance, kClassErtEnd):
      result = zrv2_place_distance_relative_end(r2, r1, out);
      break;
    case pair_key(kClassErtEnd, kClassDistance):
      result = zrv2_place_distance_relative_end(r1, r2, out);
      break;
    case pair_key(kClassAngle, kClassPattern):
      result = angular2 ? 0 : zrv2_place_angle_pattern(r2, r1, out);
      break;
    case pair_key(kClassPattern, kClassAngle):
      result = angular1 ? 0 : zrv2_place_angle_pattern(r1, r2, out);
      break;
    case pair_key(kClassAngle, kClassPatternNode):
      result = angular2 ? 0 : zrv2_place_pattern_node_angle(r2, r1, out);
      break;
    case pair_key(kClassPatternNode, kClassAngle):
      result = angular1 ? 0 : zrv2_place_pattern_node_angle(r1, r2, out);
      break;
    case pair_key(kClassAngle, kClassErtEnd):
      result = zrv2_place_angle_relative_end(r2, r1, out);
      break;
    case pair_key(kClassErtEnd, kClassAngle):
      result = zrv2_place_angle_relative_end(r1, r2, out);
      break;
    case pair_key(kClassConcentric, kClassPatternNode):
      result = zrv2_place_pattern_node_concentric(r2, r1, out);
      break;
    case pair_key(kClassPatternNode, kClassConcentric):
      result = zrv2_place_pattern_node_concentric(r1, r2, out);
      break;
    case pair_key(kClassPattern, kClassPattern): {
      // One spoke gives the direction, the other the position.
      const int bits1 = star_bits_of(d1);
      const int bits2 = star_bits_of(d2);
      if ((bits1 & kStarDirectional) != 0 && (bits2 & kStarPositional) != 0)
        result = zrv2_place_pattern_pattern(r1, r2, out);
      else if ((bits2 & kStarDirectional) != 0 && (bits1 & kStarPositional) != 0)
        result = zrv2_place_pattern_pattern(r2, r1, out);
      break;
    }
    case pair_key(kClassPatternNode, kClassPatternNode):
      result =
          zrv2_place_pattern_node_two(r1, r2, m1->kind() == kGKindCircularPattern ? pattern_value_known(m1) : 0, out);
      break;
    case pair_key(kClassDistance, kClassSymmetry):
      // A spoke that holds only the mirror direction (angular, or its star without the positional
      // part) leaves the position to the distance; else the mirror image places the spoke's geometry.
      result = angular2 || (star_bits_of(d2) & kStarPositional) == 0
                   ? zrv2_place_distance_mirror(r2, r1, solution, out)
                   : zrv2_place_distance_mirror_star(r2, r1, solution, out);
      break;
    case pair_key(kClassSymmetry, kClassDistance):
      result = angular1 || (star_bits_of(d1) & kStarPositional) == 0
                   ? zrv2_place_distance_mirror(r1, r2, solution, out)
                   : zrv2_place_distance_mirror_star(r1, r2, solution, out);
      break;
    case pair_key(kClassSymmetry, kClassSymmetry):
      if (angular1 == angular2) {
        // Two loci across the axes meet at a point-like geometry only; a star that still holds the
        // positional part places its geometry alone.
        const bool point_like = is_point_like_kind(m1->kind());
        result = !point_like || (star_bits_of(d1) & kStarPositional) != 0
                     ? 0
                     : zrv2_place_mirror_mirror_point(r1, r2, solution, out);
      } else {
        result = angular1 ? zrv2_place_mirror_mirror(r1, r2, out) : zrv2_place_mirror_mirror(r2, r1, out);
      }
      break;
    case pair_key(kClassAngle, kClassSymmetry):
    case pair_key(kClassSymmetry, kClassAngle): {
      // An angle and a symmetry on behalf of a star set, or on two geometries of one.
      ZRV2_resolve_record& mirror = key == pair_key(kClassAngle, kClassSymmetry) ? r2 : r1;
      ZRV2_resolve_record& angle = key == pair_key(kClassAngle, kClassSymmetry) ? r1 : r2;
      result = mirror.place_angle_mirror(&angle, out);
      break;
    }
    default:
      // Every other pair with a spoke (a concentric link with anything but a pattern node among them)
      // has no closed form.
      result = 0;
      break;
  }
  settle_alignment_mark(d1);
  settle_alignment_mark(d2);
  return std::min(min_state(result, d1), d2->variable_state());
}

}  // namespace

int zrv2_classify_link(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return kClassOther;
  int kind = d->kind;
  double ignored = 0.0;
  d->target_value(&kind, &ignored);
  switch (kind) {
    case DISTANCE:
      return d->is_minimum_d_node() ? kClassMinimum : kClassDistance;
    case ANGLE:
      return kClassAngle;
    case SYMMETRY:
      return kClassSymmetry;
    case AXIS_SYMMETRY:
      return kClassAxisSymmetry;
    case CONCENTRIC:
      return kClassConcentric;
    case PATTERN: {
      ZRV2_g_node* const g = link->owner_node();
      const int gk = g != nullptr ? g->kind() : -1;
      return gk == kGKindLinearPattern || gk == kGKindCircularPattern ? kClassPatternNode : kClassPattern;
    }
    case EQUAL_RELATIVE_TRANSFORM_END:
      return kClassErtEnd;
    case EQUAL_RELATIVE_TRANSFORM_CEN:
      return kClassErtCentre;
    default:
      return kClassOther;
  }
}

int zrv2_prior_motion_of_link(ZRV2_h_node* link, ZRV2_transform_2d& out, int degree) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const moved = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_g_node* const far = far_node(link);
  if (d == nullptr || moved == nullptr || far == nullptr || d->is_angular() != 0) return 0;
  ZRV2_geometry* const fg = geometry_of(far);
  ZRV2_geometry* const mg = geometry_of(moved);
  if (fg == nullptr || mg == nullptr) return 0;
  ZRV2_g_node* const root = far->get_offset_root();
  if (root != nullptr && root->has_dependent_shape()) return 0;
  ZRV2_geometry* const b = fg->base_curve() != nullptr ? fg->base_curve() : fg;
  ZRV2_geometry* const m = mg->base_curve() != nullptr ? mg->base_curve() : mg;
  ZRV2_transform_2d motion;
  b->transform_relative_to(m, motion);
  if (motion.is_identity(angular_resolution_of(moved), linear_resolution_of(moved))) return 0;
  if (fg->kind() == kGKindEllipse && degree > 1) {
    ZRV2_vector_2d v;
    ZRV2_transform_2d shift;
    shift.translate(motion.translation(v));
    motion = shift;
  }
  const double lin = linear_resolution_of(moved);
  if (mg->kind() == kGKindPoint && fg->kind() == kGKindLine) {
    ZRV2_vector_2d dir;
    fg->line_direction(dir, 1);
    ZRV2_vector_2d shift;
    motion.translation(shift);
    // 4. A point following a line of a rigid group along itself has not really moved.
    if (far->resolving_group_kind() == 1 && std::fabs(shift.x * dir.y - shift.y * dir.x) < lin) {
      out = ZRV2_transform_2d();
      return 0;
    }
    // 5. A point sliding along the line it lies on: when the motion leaves its foot where it was at
    // the start, it is nudged along the line so that it does move.
    ZRV2_solve_state* const state = mg->solve_state;
    const int phase = zrv2_solve_phase(state);
    if (d->kind == COINCIDENT && moved->end_links != nullptr && moved->end_links->active_count == 1 &&
        (phase == 2 || phase == 5 || phase == 6)) {
      ZRV2_vector_2d start_foot;
      {
        ZRV2_scoped_phase at_start(0, state, 1);
        ZRV2_vector_2d p, lp, ld;
        mg->point_position(p, 1);
        fg->line_point(lp, 1);
        fg->line_direction(ld, 1);
        start_foot = foot_on(p, lp, ld);
      }
      ZRV2_copy_geometry follower(*mg);
      follower.apply_transform(motion, 0);
      ZRV2_vector_2d p, lp, ld;
      follower.point_position(p, 1);
      fg->line_point(lp, 1);
      fg->line_direction(ld, 1);
      const ZRV2_vector_2d foot = foot_on(p, lp, ld);
      if (std::hypot(foot.x - start_foot.x, foot.y - start_foot.y) < lin) {
        const double len = std::hypot(ld.x, ld.y);
        if (len > 0.0) motion.translate(ZRV2_vector_2d(10.0 * lin * ld.x / len, 10.0 * lin * ld.y / len));
      }
    }
  }
  // 6.
  motion.rc1 = 0.0;
  motion.rc2 = 0.0;
  out = motion;
  return 1;
}

int zrv2_prior_motion_of_two_links(ZRV2_transform_2d& out, ZRV2_h_node* l1, ZRV2_h_node* l2) {
  ZRV2_transform_2d t1;
  ZRV2_transform_2d t2;
  const int f1 = zrv2_prior_motion_of_link(l1, t1, 2);
  const int f2 = zrv2_prior_motion_of_link(l2, t2, 2);
  ZRV2_g_node* const far1 = far_node(l1);
  ZRV2_g_node* const far2 = far_node(l2);
  if (far1 != nullptr && far2 != nullptr && far1->kind() == kGKindLine && far2->kind() == kGKindLine &&
      far1->opposite_direction_class(far2)) {
    out = t1;
    return f1;
  }
  if (f1 != 0 && f2 != 0) {
    ZRV2_g_node* const g = l1->owner_node();
    out.set_midway(t1, t2, ZRV2_manager_globals::kRelativeTolerance, angular_resolution_of(g), linear_resolution_of(g));
  } else if (f1 != 0) {
    out = t1;
  } else if (f2 != 0) {
    out = t2;
  }
  return f1 != 0 || f2 != 0 ? 1 : 0;
}

namespace {

// The LINE at the far end of one of the point's COINCIDENT links that `other_centre` is COINCIDENT
// with too; null when none. Both scans run once over a node's own end links.
ZRV2_g_node* line_through_both(ZRV2_g_node* centre, ZRV2_g_node* other_centre) {
  ZRV2_g_node* found = nullptr;
  zrv2_walk::for_all_links(centre->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const line = far_node(link);
    if (found != nullptr || d == nullptr || d->kind != COINCIDENT || line == nullptr || line->kind() != kGKindLine)
      return;
    zrv2_walk::for_all_links(line->end_links, [&](ZRV2_h_node* back) {
      ZRV2_d_node* const e = constraint_of(back);
      if (found == nullptr && e != nullptr && e->kind == COINCIDENT && far_node(back) == other_centre) found = line;
    });
  });
  return found;
}

}  // namespace

ZRV2_geometry* zrv2_two_distance_help_geometry(ZRV2_g_node* node, ZRV2_g_node* other, ZRV2_g_node* far1,
                                               ZRV2_g_node* far2) {
  if (node == nullptr || node != other || node->kind() != kGKindPoint || far1 == nullptr || far2 == nullptr ||
      far1 == far2)
    return nullptr;
  for (ZRV2_g_node* const circle : {far1, far2})
    if (!zrv2_kinds::is_circle_kind(circle->kind()) || !zrv2_walk::same_identity_class(node, circle)) return nullptr;
  ZRV2_g_node* const c1 = far1->find_centre_point(0);
  ZRV2_g_node* const c2 = far2->find_centre_point(0);
  if (c1 == nullptr || c2 == nullptr || c1 == c2) return nullptr;
  // Read as the line of centres: the line both centre points are COINCIDENT with.
  return geometry_of(line_through_both(c1, c2));
}

int zrv2_shift_by_equal_distance_centres(ZRV2_h_node* link, ZRV2_geometry* moved, ZRV2_geometry* b,
                                         ZRV2_transform_2d& out) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const node = link != nullptr ? link->owner_node() : nullptr;
  if (!zrv2_is_equal_distance_member(d) || node == nullptr || node->identity_class <= 0 || moved == nullptr ||
      b == nullptr || moved->kind() != kGKindPoint || b->kind() != kGKindPoint)
    return 0;
  ZRV2_vector_2d pm, pb;
  moved->reference_point(pm, 1);
  b->reference_point(pb, 1);
  if (std::hypot(pm.x - pb.x, pm.y - pb.y) >= linear_resolution_of(node)) return 0;
  // The group's record is its group node: its member list must hold just the two members.
  ZRV2_g_node* const owner = d->get_equal_group_owner();
  auto* const group = owner != nullptr ? static_cast<ZRV2_equal_size*>(owner->as_equal_size()) : nullptr;
  const ZRV2_hes_node_list* const members = group != nullptr ? group->members() : nullptr;
  if (members == nullptr || members->head == nullptr || members->total_count != 2) return 0;
  ZRV2_star_node* stars[2] = {nullptr, nullptr};
  int n = 0;
  zrv2_walk::for_all_links<ZRV2_hes_node>(members, [&](ZRV2_hes_node* member_link) {
    ZRV2_equal_d_node* const member = member_link->member();
    ZRV2_g_node* const star = member != nullptr ? member->star_forward() : nullptr;
    ZRV2_g_node* const as_star = star != nullptr ? star->as_star_node() : nullptr;
    if (n < 2) stars[n++] = as_star != nullptr ? static_cast<ZRV2_star_node*>(as_star) : nullptr;
  });
  if (stars[0] == nullptr || stars[1] == nullptr) return 0;
  // c[0], c[1]: the centres of the first star's ends; c[2], c[3]: the second star's.
  ZRV2_g_node* const ends[4] = {stars[0]->first_end(), stars[0]->second_end(), stars[1]->first_end(),
                                stars[1]->second_end()};
  ZRV2_vector_2d at[4];
  ZRV2_g_node* c[4] = {};
  for (int i = 0; i < 4; ++i) {
    c[i] = ends[i] != nullptr ? ends[i]->find_centre_point(0) : nullptr;
    ZRV2_geometry* const g = geometry_of(c[i]);
    if (g == nullptr) return 0;
    g->reference_point(at[i], 1);
  }
  // By the centre whose class the point shares: the offset between the other pair's matching ends.
  static constexpr int kTo[4] = {1, 0, 3, 2};
  static constexpr int kFrom[4] = {3, 2, 1, 0};
  for (int i = 0; i < 4; ++i) {
    if (!zrv2_walk::same_identity_class(node, c[i])) continue;
    const ZRV2_vector_2d& to = at[kTo[i]];
    const ZRV2_vector_2d& from = at[kFrom[i]];
    ZRV2_transform_2d shift;
    shift.translate(ZRV2_vector_2d(to.x - from.x, to.y - from.y));
    out = shift;
    return 1;
  }
  return 0;
}

int zrv2_is_mirror_or_pattern_class(int link_class) {
  return link_class == kClassSymmetry || link_class == kClassPattern || link_class == kClassPatternNode ? 1 : 0;
}

int zrv2_target_value_readable(ZRV2_d_node* d) {
  if (d == nullptr) return 0;
  int kind = 0;
  double value = 0.0;
  return d->target_value(&kind, &value) != 0 ? 1 : 0;
}

int zrv2_resolve_by_one_link(ZRV2_h_node* link, int /*solution*/, int follow, int mode, ZRV2_transform_2d& out,
                             ZRV2_g_node* star_set) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const moved = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_geometry* const a = geometry_of(moved);
  if (d == nullptr || a == nullptr) return 0;
  // 1. Midpoint stars.
  if (d->kind == MIDSTAR_END) return zrv2_resolve_midpoint_end(link, follow, mode, out);
  if (d->kind == MIDSTAR_CEN) return zrv2_resolve_midpoint_by_ends(link, follow, mode, out);
  ZRV2_copy_geometry moved_copy(*a);
  // 2. Star spokes.
  if (d->kind == EQUAL_RELATIVE_TRANSFORM_CEN) return 0;
  if (d->kind == SYMMETRY) {
    const int result = place_symmetry_spoke(link, d, &moved_copy, out);
    if (result >= 0) return result;
  } else if (d->kind == PATTERN && moved->kind() != kGKindLinearPattern && moved->kind() != kGKindCircularPattern) {
    return place_pattern_instance(link, d, &moved_copy, out);
  } else if (d->kind == EQUAL_RELATIVE_TRANSFORM_END) {
    // The image of the star partner under the relative transform; the first end is the image of the
    // second under its inverse.
    ZRV2_resolve_record r(&moved_copy, geometry_of(link->star_partner()), d->dimension_data());
    r.geometry_c = geometry_of(d->star_end_forward());
    if (r.geometry_b == nullptr) return 0;
    return min_state(r.place_by_relative_transform(out, d->get_star_first_end() == moved ? 1 : 0), d);
  } else if (d->kind == PATT2D_INT) {
    const int result = place_patt2d_spoke(link, a, out);
    if (result >= 0) return result;
  } else if (d->kind == AXIS_SYMMETRY) {
    const int result = place_axis_spoke(d, &moved_copy, out);
    if (result >= 0) return result;
  } else if (d->kind == PATTERN) {
    // The pattern node itself: placed from the two instances at the star's ends.
    return place_pattern_node_spoke(d, moved, &moved_copy, out);
  }
  // 3. Ordinary constraints.
  ZRV2_g_node* const far = far_node(link);
  ZRV2_geometry* b = geometry_of(far);
  if (b == nullptr) return 0;
  ZRV2_dimension_data* const data = d->dimension_data();
  if (d->equation_count() > 1) {
    ZRV2_resolve_record r(&moved_copy, b, data);
    return r.translate_to_offset_of_b(d->reference_point(), out);
  }
  const int sense = zrv2_d_node_sense(d, 2);
  int measured = 0;
  double target = 0.0;
  if (d->target_value(&measured, &target) == 0) return 0;
  // A star set maps the far copy and the moved copy onto its representative; without one the far
  // geometry is read as it is.
  std::optional<ZRV2_copy_geometry> far_copy;
  if (ZRV2_star_set_base* const set = as_star_set(star_set)) {
    far_copy.emplace(*b);
    b = &*far_copy;
    set->map_partner_dimension(link, &*far_copy, &target);
    set->map_moved_geometry(link, &moved_copy);
  }
  if (follow != 0 && mode == 0) {
    // A geometry held to a curve at the parameter an equal-parameter group shares with a point
    // follows that point along the curve as well as the curve itself.
    ZRV2_transform_2d prior;
    ZRV2_h_node* const partner = zrv2_equal_parameter_follow_link(link);
    const int found = partner != nullptr ? zrv2_prior_motion_of_two_links(prior, link, partner)
                                         : zrv2_prior_motion_of_link(link, prior, 1);
    if (found != 0) {
      moved_copy.apply_transform(prior, 0);
      compose(prior, out, moved);
    }
  }
  ZRV2_transform_2d shift;
  if (zrv2_shift_by_equal_distance_centres(link, &moved_copy, b, shift) != 0) {
    moved_copy.apply_transform(shift, 0);
    compose(shift, out, moved);
  }
  ZRV2_resolve_record r(&moved_copy, b, data);
  init_record(r, &moved_copy, b, data, end_flag_of(link, d), sense, target, moved);
  const int result = place_by_class_pair(r, measured, mode, out);
  settle_alignment_mark(d);
  return min_state(result, d);
}

int zrv2_resolve_by_two_links(ZRV2_h_node* l1, ZRV2_h_node* l2, int solution, int follow, int mode,
                              ZRV2_transform_2d& out, ZRV2_g_node* star_set) {
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  if (d1 == nullptr || d2 == nullptr) return 0;
  // 1. Midpoint stars.
  if (d1->kind == MIDSTAR_END || d2->kind == MIDSTAR_END)
    return zrv2_resolve_midpoint_end_with_link(l1, l2, solution, follow, mode, out);
  if (d1->kind == MIDSTAR_CEN || d2->kind == MIDSTAR_CEN)
    return zrv2_resolve_midpoint_with_link(l1, l2, solution, mode, out);
  ZRV2_g_node* const m1 = l1->owner_node();
  ZRV2_g_node* const m2 = l2->owner_node();
  ZRV2_geometry* const a1 = geometry_of(m1);
  ZRV2_geometry* const a2 = geometry_of(m2);
  // 3. The reference of each link by its kind.
  link_reference ref1 = reference_of(l1, d1);
  link_reference ref2 = reference_of(l2, d2);
  ZRV2_geometry* b1 = ref1.b;
  ZRV2_geometry* b2 = ref2.b;
  if (a1 == nullptr || a2 == nullptr || b1 == nullptr || b2 == nullptr) return 0;
  if (is_star_kind(d1->kind) || is_star_kind(d2->kind)) {
    const int first_class = zrv2_classify_link(l1);  // read before the second
    const int key = pair_key(first_class, zrv2_classify_link(l2));
    const bool angular1 = d1->is_angular() != 0;
    const bool angular2 = d2->is_angular() != 0;
    // The axis-symmetry pairs that are settled by the stars themselves: no motion. Three answers only: a
    // symmetry with an axis symmetry (either order) whose axis symmetry alone is angular is placed (2), so are
    // two axis symmetries of which one is angular (2); every other combination is not placed (0).
    int settled = -1;
    if (key == pair_key(kClassSymmetry, kClassAxisSymmetry)) settled = !angular1 && angular2 ? 2 : 0;
    if (key == pair_key(kClassAxisSymmetry, kClassSymmetry)) settled = angular1 && !angular2 ? 2 : 0;
    if (key == pair_key(kClassAxisSymmetry, kClassAxisSymmetry)) settled = angular1 || angular2 ? 2 : 0;
    if (settled >= 0) return settled;
    // An angle and a symmetry of one geometry: the angle turns it, the mirror of the partner's
    // position places it (a line parallel to the axis whose star keeps only its position part).
    if ((key == pair_key(kClassAngle, kClassSymmetry) || key == pair_key(kClassSymmetry, kClassAngle)) &&
        star_set == nullptr && m1 == m2) {
      const bool angle_first = key == pair_key(kClassAngle, kClassSymmetry);
      ZRV2_h_node* const angle_link = angle_first ? l1 : l2;
      ZRV2_d_node* const angle_d = angle_first ? d1 : d2;
      ZRV2_d_node* const mirror_d = angle_first ? d2 : d1;
      ZRV2_geometry* const far = angle_first ? b1 : b2;
      int k = 0;
      double value = 0.0;
      if (angle_d->target_value(&k, &value) == 0) return 0;
      ZRV2_copy_geometry moved(*a1);
      ZRV2_resolve_record by_angle(&moved, far, angle_d->dimension_data());
      init_record(by_angle, &moved, far, angle_d->dimension_data(), end_flag_of(angle_link, angle_d),
                  zrv2_d_node_sense(angle_d, 2), value, m1);
      ZRV2_resolve_record by_mirror(&moved, angle_first ? b2 : b1, mirror_d->dimension_data());
      by_mirror.geometry_c = angle_first ? ref2.auxiliary : ref1.auxiliary;
      const int result = by_mirror.place_angle_mirror(&by_angle, out);
      settle_alignment_mark(d1);
      settle_alignment_mark(d2);
      return std::min(min_state(result, d1), d2->variable_state());
    }
    return place_star_pair(l1, l2, d1, d2, ref1, ref2, key, solution, out, star_set);
  }
  int k1 = 0;
  int k2 = 0;
  double v1 = 0.0;
  double v2 = 0.0;
  if (d1->target_value(&k1, &v1) == 0 || d2->target_value(&k2, &v2) == 0) return 0;
  ZRV2_copy_geometry c1(*a1);
  ZRV2_copy_geometry c2(*a2);
  // 5. A star set maps both far copies (with their values), then both moved copies. Without one
  // the far geometries are read as they are, and no copy of them is made.
  std::optional<ZRV2_copy_geometry> f1;
  std::optional<ZRV2_copy_geometry> f2;
  if (ZRV2_star_set_base* const set = as_star_set(star_set)) {
    f1.emplace(*b1);
    f2.emplace(*b2);
    set->map_partner_dimension(l1, &*f1, &v1);
    set->map_partner_dimension(l2, &*f2, &v2);
    set->map_moved_geometry(l1, &c1);
    set->map_moved_geometry(l2, &c2);
    b1 = &*f1;
    b2 = &*f2;
  }
  // 6. Follow step.
  if (follow != 0 && mode == 0) {
    ZRV2_transform_2d prior;
    if (zrv2_prior_motion_of_two_links(prior, l1, l2) != 0) {
      compose(prior, out, m1);
      c1.apply_transform(prior, 0);
      c2.apply_transform(prior, 0);
    }
  }
  ZRV2_resolve_record r1(&c1, b1, d1->dimension_data());
  ZRV2_resolve_record r2(&c2, b2, d2->dimension_data());
  init_record(r1, &c1, b1, d1->dimension_data(), end_flag_of(l1, d1), zrv2_d_node_sense(d1, 2), v1, m1);
  init_record(r2, &c2, b2, d2->dimension_data(), end_flag_of(l2, d2), zrv2_d_node_sense(d2, 2), v2, m2);
  // 4. The mode words of a line placed by a distance and an angle to lines.
  int word1 = 0;
  int word2 = 0;
  zrv2_two_link_mode_words(l1, l2, &word1, &word2);
  for (ZRV2_resolve_record* r : {&r1, &r2}) {
    r->help_parameter_count_a = word1;
    r->help_parameter_count_b = word2;
  }
  // 7.
  const int first_class = zrv2_classify_link(l1);  // read before the second
  const int key = pair_key(first_class, zrv2_classify_link(l2));
  int result = 0;
  switch (key) {
    case pair_key(kClassDistance, kClassDistance):
      r1.geometry_c = zrv2_two_distance_help_geometry(m1, m2, far_node(l1), far_node(l2));
      result = r1.place_by_two_records(&r2, solution, out, mode, 0, nullptr);
      break;
    case pair_key(kClassDistance, kClassAngle):
      result = r1.rigid_transform_by_class(&r2, out);
      break;
    case pair_key(kClassAngle, kClassDistance):
      result = r2.rigid_transform_by_class(&r1, out);
      break;
    case pair_key(kClassDistance, kClassMinimum):
      // A distance that holds and a minimum distance: the geometry comes as near the minimum
      // distance's far geometry as the distance lets it.
      result = r1.translate_with_nearest(&r2, solution, out);
      break;
    case pair_key(kClassMinimum, kClassDistance):
      result = r2.translate_with_nearest(&r1, solution, out);
      break;
    default:
      // No closed form for the other ordinary pairs: a CONCENTRIC with a distance, an angle or a
      // second CONCENTRIC leaves the geometry to the circle and ellipse routines, which know its
      // size (a circle's radius from the concentric partner, an ellipse resized about the centre),
      // or to the numerical solve; a CONCENTRIC is placed here only with a pattern node's spoke.
      result = 0;
      break;
  }
  settle_alignment_mark(d1);
  settle_alignment_mark(d2);
  return std::min(min_state(result, d1), d2->variable_state());
}

void zrv2_two_link_mode_words(ZRV2_h_node* l1, ZRV2_h_node* l2, int* word1, int* word2) {
  int w1 = 0;
  int w2 = 0;
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  const auto is_line = [](ZRV2_g_node* g) { return g != nullptr && g->kind() == kGKindLine; };
  const auto is_distance = [](ZRV2_d_node* d) { return d->kind == DISTANCE || d->kind == DIRECTED_DISTANCE; };
  if (d1 != nullptr && d2 != nullptr && is_line(l1->owner_node()) && is_line(l2->owner_node()) &&
      is_line(far_node(l1)) && is_line(far_node(l2))) {
    // The per-end half-space codes the constraints hold for their ends.
    if (is_distance(d1) && d2->kind == ANGLE) {
      w1 = d1->half_space_1;
      w2 = d2->half_space_2;
    } else if (d1->kind == ANGLE && is_distance(d2)) {
      w1 = d2->half_space_1;
      w2 = d2->half_space_2;
    }
  }
  if (word1 != nullptr) *word1 = w1;
  if (word2 != nullptr) *word2 = w2;
}

int zrv2_far_line_aligned(ZRV2_g_node* ellipse, ZRV2_g_node* far) {
  if (ellipse == nullptr || far == nullptr || far->kind() != kGKindLine) return 0;
  return ellipse->same_direction_class(far) != 0 || ellipse->opposite_direction_class(far) != 0 ? 1 : 0;
}

int zrv2_resolve_ellipse_by_two_links(ZRV2_g_node* ellipse, ZRV2_h_node* l1, ZRV2_h_node* l2, int follow,
                                      ZRV2_transform_2d& out) {
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  ZRV2_geometry* const e = geometry_of(ellipse);
  if (d1 == nullptr || d2 == nullptr || e == nullptr) return 0;
  // A spoke's reference is its star partner (or first star end), with the axis or pattern geometry.
  const link_reference ref1 = reference_of(l1, d1);
  const link_reference ref2 = reference_of(l2, d2);
  ZRV2_geometry* const b1 = ref1.b;
  ZRV2_geometry* const b2 = ref2.b;
  if (b1 == nullptr || b2 == nullptr) return 0;
  int k1 = 0;
  int k2 = 0;
  double v1 = 0.0;
  double v2 = 0.0;
  if (d1->target_value(&k1, &v1) == 0 || d2->target_value(&k2, &v2) == 0) return 0;
  ZRV2_copy_geometry c1(*e);
  ZRV2_copy_geometry c2(*e);
  const auto spoke = [](int kind) {
    return is_star_kind(kind) && kind != EQUAL_RELATIVE_TRANSFORM_END && kind != EQUAL_RELATIVE_TRANSFORM_CEN;
  };
  if (!spoke(d1->kind) && !spoke(d2->kind) && follow != 0) {
    ZRV2_transform_2d prior;
    if (zrv2_prior_motion_of_two_links(prior, l1, l2) != 0) {
      compose(prior, out, ellipse);
      c1.apply_transform(prior, 0);
      c2.apply_transform(prior, 0);
    }
  }
  ZRV2_resolve_record r1(&c1, b1, ref1.data);
  ZRV2_resolve_record r2(&c2, b2, ref2.data);
  init_record(r1, &c1, b1, ref1.data, record_end_flag(l1, d1), zrv2_d_node_sense(d1, 2), v1, ellipse);
  init_record(r2, &c2, b2, ref2.data, record_end_flag(l2, d2), zrv2_d_node_sense(d2, 2), v2, ellipse);
  r1.geometry_c = ref1.auxiliary;
  r2.geometry_c = ref2.auxiliary;
  const int first_class = zrv2_classify_link(l1);  // read before the second
  const int key = pair_key(first_class, zrv2_classify_link(l2));
  // The record that holds the ellipse by a turn comes first, the one that then carries it second.
  const bool swapped = key == pair_key(kClassSymmetry, kClassAngle) || key == pair_key(kClassConcentric, kClassAngle) ||
                       key == pair_key(kClassConcentric, kClassSymmetry) ||
                       key == pair_key(kClassConcentric, kClassPattern);
  ZRV2_resolve_record& turn = swapped ? r2 : r1;
  ZRV2_resolve_record& carry = swapped ? r1 : r2;
  int result = 0;
  switch (key) {
    case pair_key(kClassDistance, kClassAngle):
      result = r1.rigid_transform_by_class(&r2, out);
      break;
    case pair_key(kClassAngle, kClassDistance):
      result = r2.rigid_transform_by_class(&r1, out);
      break;
    case pair_key(kClassDistance, kClassConcentric):
    case pair_key(kClassConcentric, kClassDistance): {
      // A CONCENTRIC and a DISTANCE: the ellipse goes onto the concentric centre and is resized there,
      // by the radius of one axis when the distance runs to a line along an axis, else uniformly.
      const bool distance_first = key == pair_key(kClassDistance, kClassConcentric);
      ZRV2_resolve_record& concentric = distance_first ? r2 : r1;
      ZRV2_resolve_record& distance = distance_first ? r1 : r2;
      result = zrv2_far_line_aligned(ellipse, far_node(distance_first ? l1 : l2)) != 0
                   ? concentric.place_concentric_ellipse_axis_by_distance(distance, out)
                   : concentric.place_concentric_ellipse_by_distance(distance, out);
      break;
    }
    case pair_key(kClassAngle, kClassPattern):
      result = zrv2_place_angle_pattern(r2, r1, out);
      break;
    case pair_key(kClassPattern, kClassAngle):
      result = zrv2_place_angle_pattern(r1, r2, out);
      break;
    case pair_key(kClassAngle, kClassSymmetry):
    case pair_key(kClassSymmetry, kClassAngle):
    case pair_key(kClassAngle, kClassConcentric):
    case pair_key(kClassConcentric, kClassAngle):
    case pair_key(kClassSymmetry, kClassConcentric):
    case pair_key(kClassConcentric, kClassSymmetry):
    case pair_key(kClassConcentric, kClassPattern):
    case pair_key(kClassPattern, kClassConcentric): {
      // The ellipse is turned first (to the angle, as the mirror of its partner, or by the pattern),
      // then carried: onto the mirror position of its partner, or onto the concentric partner's centre.
      ZRV2_transform_2d first;
      int turned = 0;
      ZRV2_geometry* const partner = turn.geometry_b;
      ZRV2_geometry* const auxiliary = turn.geometry_c;
      if (key == pair_key(kClassAngle, kClassSymmetry) || key == pair_key(kClassSymmetry, kClassAngle) ||
          key == pair_key(kClassAngle, kClassConcentric) || key == pair_key(kClassConcentric, kClassAngle)) {
        turned = turn.rotate_curve_to_angle(first);
      } else if (key == pair_key(kClassSymmetry, kClassConcentric) ||
                 key == pair_key(kClassConcentric, kClassSymmetry)) {
        ZRV2_dimension_data* const data = turn.data;
        if (partner != nullptr && auxiliary != nullptr) {
          turn.geometry_a->rotate_symmetric_to(partner, auxiliary, data != nullptr ? data->alignment_attribute(2) : 0,
                                               first);
          turned = 2;
        }
      } else {
        // 49, 59: the pattern turns the ellipse like its partner.
        turned = zrv2_rotate_to_pattern_angle(turn.geometry_a, partner, auxiliary, turn.data, first) != 0 ? 2 : 0;
      }
      if (turned == 0) break;
      compose(first, out, ellipse);
      c1.apply_transform(first, 0);
      c2.apply_transform(first, 0);
      ZRV2_transform_2d second;
      int carried = 0;
      if (key == pair_key(kClassAngle, kClassSymmetry) || key == pair_key(kClassSymmetry, kClassAngle)) {
        ZRV2_geometry* const mirror_partner = carry.geometry_b;
        ZRV2_geometry* const axis = carry.geometry_c;
        if (mirror_partner != nullptr && axis != nullptr) {
          carry.geometry_a->move_to_mirror_position_of(mirror_partner, axis, second);
          carried = 2;
        }
      } else {
        // Onto the concentric partner's centre (no offset).
        carried = carry.translate_to_offset_of_b(ZRV2_vector_2d(0.0, 0.0), second);
      }
      if (carried == 0) break;
      compose(second, out, ellipse);
      result = key == pair_key(kClassAngle, kClassSymmetry) || key == pair_key(kClassSymmetry, kClassAngle)
                   ? turned
                   : std::min(turned, carried);
      break;
    }
    default:
      result = 0;
      break;
  }
  return std::min(min_state(result, d1), d2->variable_state());
}

int zrv2_resolve_free_circle_by_two_links(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution,
                                          int follow, ZRV2_transform_2d& out, ZRV2_g_node* star_set) {
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  if (d1 == nullptr || d2 == nullptr) return 0;
  // 1. Midpoint stars.
  if (d1->kind == MIDSTAR_END || d2->kind == MIDSTAR_END)
    return zrv2_resolve_free_circle_by_midpoint_end(circle, l1, l2, solution, follow, 0, out);
  if (d1->kind == MIDSTAR_CEN || d2->kind == MIDSTAR_CEN)
    return zrv2_resolve_free_circle_by_midpoint_centre(circle, l1, l2, solution, out);
  ZRV2_geometry* const c = geometry_of(circle);
  ZRV2_g_node* const f1 = far_node(l1);
  ZRV2_g_node* const f2 = far_node(l2);
  ZRV2_geometry* const b1 = geometry_of(f1);
  ZRV2_geometry* const b2 = geometry_of(f2);
  if (d1 == nullptr || d2 == nullptr || c == nullptr || b1 == nullptr || b2 == nullptr) return 0;
  int k1 = 0;
  int k2 = 0;
  double v1 = 0.0;
  double v2 = 0.0;
  const bool read1 = d1->target_value(&k1, &v1) != 0;
  const bool read2 = d2->target_value(&k2, &v2) != 0;
  // The follow step moves the circle copy of every pass alike.
  ZRV2_transform_2d prior;
  const bool followed = follow != 0 && zrv2_prior_motion_of_two_links(prior, l1, l2) != 0;
  if (followed) compose(prior, out, circle);
  const bool centre1 = acts_on_centre(l1, circle);
  const bool centre2 = acts_on_centre(l2, circle);
  int key = plain_reference_pair_key(b1->reference_kind(), b2->reference_kind());
  if (star_set == nullptr) key += (centre1 ? kCentreByFirstLink : 0) + (centre2 ? kCentreBySecondLink : 0);
  switch (key) {
    case plain_reference_pair_key(kReferencePointLike, kReferenceFrameLike):
    case plain_reference_pair_key(kReferenceLineLike, kReferenceFrameLike):
    case plain_reference_pair_key(kReferenceFrameLike, kReferencePointLike):
    case plain_reference_pair_key(kReferenceFrameLike, kReferenceLineLike):
    case plain_reference_pair_key(kReferenceFrameLike, kReferenceFrameLike):
    case kCentreByFirstLink + plain_reference_pair_key(kReferencePointLike, kReferenceFrameLike):
    case kCentreByFirstLink + plain_reference_pair_key(kReferenceLineLike, kReferenceFrameLike):
    case kCentreByFirstLink + plain_reference_pair_key(kReferenceFrameLike, kReferencePointLike):
    case kCentreByFirstLink + plain_reference_pair_key(kReferenceFrameLike, kReferenceLineLike):
    case kCentreByFirstLink + plain_reference_pair_key(kReferenceFrameLike, kReferenceFrameLike):
    case kCentreBySecondLink + plain_reference_pair_key(kReferencePointLike, kReferenceFrameLike):
    case kCentreBySecondLink + plain_reference_pair_key(kReferenceLineLike, kReferenceFrameLike):
    case kCentreBySecondLink + plain_reference_pair_key(kReferenceFrameLike, kReferencePointLike):
    case kCentreBySecondLink + plain_reference_pair_key(kReferenceFrameLike, kReferenceLineLike):
    case kCentreBySecondLink + plain_reference_pair_key(kReferenceFrameLike, kReferenceFrameLike):
    case kCentreBySecondLink + kCentreByFirstLink + plain_reference_pair_key(kReferencePointLike, kReferencePointLike):
    case kCentreBySecondLink + kCentreByFirstLink + plain_reference_pair_key(kReferencePointLike, kReferenceLineLike):
    case kCentreBySecondLink + kCentreByFirstLink + plain_reference_pair_key(kReferenceLineLike, kReferencePointLike):
    case kCentreBySecondLink + kCentreByFirstLink + plain_reference_pair_key(kReferenceLineLike, kReferenceLineLike):
      // A frame-like reference or two centre links: the centre is placed, the radius left alone.
      out = ZRV2_transform_2d();
      return zrv2_resolve_by_two_links(l1, l2, solution, follow, 0, out, star_set);
    default:
      break;
  }
  const bool placeable =
      key == plain_reference_pair_key(kReferencePointLike, kReferencePointLike) ||
      key == plain_reference_pair_key(kReferencePointLike, kReferenceLineLike) ||
      key == plain_reference_pair_key(kReferenceLineLike, kReferencePointLike) ||
      key == plain_reference_pair_key(kReferenceLineLike, kReferenceLineLike) ||
      key == kCentreByFirstLink + plain_reference_pair_key(kReferencePointLike, kReferencePointLike) ||
      key == kCentreByFirstLink + plain_reference_pair_key(kReferencePointLike, kReferenceLineLike) ||
      key == kCentreByFirstLink + plain_reference_pair_key(kReferenceLineLike, kReferencePointLike) ||
      key == kCentreByFirstLink + plain_reference_pair_key(kReferenceLineLike, kReferenceLineLike) ||
      key == kCentreBySecondLink + plain_reference_pair_key(kReferencePointLike, kReferencePointLike) ||
      key == kCentreBySecondLink + plain_reference_pair_key(kReferencePointLike, kReferenceLineLike) ||
      key == kCentreBySecondLink + plain_reference_pair_key(kReferenceLineLike, kReferencePointLike) ||
      key == kCentreBySecondLink + plain_reference_pair_key(kReferenceLineLike, kReferenceLineLike);
  ZRV2_idimension_system* const system = circle->dimension_system();
  const bool minimum_move = system != nullptr && system->evaluation_mode() == ZRV_MINIMUM_MOVE_SOLVE;
  ZRV2_dimension_data* const data1 = d1->dimension_data();
  ZRV2_dimension_data* const data2 = d2->dimension_data();
  const int e1 = end_flag_of(l1, d1);
  const int e2 = end_flag_of(l2, d2);
  int s1 = 0;
  int s2 = 0;
  const ZRV2_transform_2d followed_out = out;
  int result = 0;
  bool inverted = false;
  for (int pass = 0; pass < 2; ++pass) {
    out = followed_out;
    ZRV2_copy_geometry copy(*c);
    if (followed) copy.apply_transform(prior, 0);
    // Senses and records are read on each pass: an inversion changes the sides they take.
    s1 = zrv2_d_node_sense(d1, 2);
    s2 = zrv2_d_node_sense(d2, 2);
    const double dim1 = data1 != nullptr ? data1->cached_value() : 0.0;
    const double dim2 = data2 != nullptr ? data2->cached_value() : 0.0;
    ZRV2_resolve_record r1(&copy, b1, data1);
    ZRV2_resolve_record r2(&copy, b2, data2);
    init_record(r1, &copy, b1, data1, e1, s1, dim1, circle);
    init_record(r2, &copy, b2, data2, e2, s2, dim2, circle);
    result = 0;
    if (key == 0) {
      result = r1.place_circle_two_points(&r2, solution, read1 && read2 && v1 * v2 < 0.0 ? 1 : 0, out);
    } else if (key == 1) {
      result = r1.place_circle_point_line(&r2, solution, read1 && v1 < 0.0 ? 1 : 0, out);
    } else if (key == 4) {
      result = r2.place_circle_point_line(&r1, solution, read2 && v2 < 0.0 ? 1 : 0, out);
    } else if (key == 5) {
      result = r1.place_circle_between_lines(&r2, out);
    } else if (placeable) {
      // One link holds the centre: place the centre by it, then fit the radius to the other link.
      const bool first = key < 31;
      if (!(first ? read1 : read2)) break;
      ZRV2_geometry* const far = first ? b1 : b2;
      ZRV2_dimension_data* const data = first ? data1 : data2;
      const int end = first ? e1 : e2;
      const int sense = first ? s1 : s2;
      const double target = first ? v1 : v2;
      ZRV2_resolve_record centre(&copy, far, data);
      init_record(centre, &copy, far, data, end, sense, target, circle);
      ZRV2_transform_2d step;
      if (far->reference_kind() == 0) {
        result = centre.place_point_point_distance(step);
      } else if (minimum_move) {
        // Minimum-move solving slides the centre across the line from where the circle stood.
        ZRV2_geometry* const own_geometry = geometry_of((first ? l1 : l2)->owner_node());
        if (own_geometry == nullptr) break;
        ZRV2_copy_geometry own_copy(*own_geometry);
        ZRV2_resolve_record own(&own_copy, far, data);
        init_record(own, &own_copy, far, data, end, sense, target, circle);
        result = zrv2_place_point_line_projected(&copy, own, step);
      } else {
        result = centre.place_point_line_distance(step);
      }
      if (result != 0) {
        copy.apply_transform(step, 0);
        compose(step, out, circle);
        ZRV2_transform_2d resize;
        if (zrv2_resize_for_distance(&copy, first ? &r2 : &r1, resize) == 0) {
          result = 0;
        } else {
          compose(resize, out, circle);
        }
      }
    }
    if (result != 0 || !placeable || pass != 0) break;
    // Not placed: the inverted circle takes the other tangency sides, once.
    if (zrv2_invert_circle_if_allowed(circle) == 0) break;
    inverted = true;
  }
  settle_alignment_mark(d1);
  settle_alignment_mark(d2);
  // The placement is checked on copies of the links' own geometries moved by it.
  const zrv2_circle_link_check checks[2] = {{l1, b1, d1->dimension_data(), s1, e1, centre1},
                                            {l2, b2, d2->dimension_data(), s2, e2, centre2}};
  if (result != 0 && !zrv2_circle_placement_holds(circle, checks, 2, out, star_set)) result = 0;
  // An inverted circle that is not placed after all goes back uninverted, its constraints taking
  // their former sides again: a refused placement changes nothing.
  if (inverted && result == 0) zrv2_invert_circle_if_allowed(circle);
  return std::min(min_state(result, d1), d2->variable_state());
}

int zrv2_resolve_links_1(int placement_class, ZRV2_h_node* link, int solution, int follow, int mode,
                         ZRV2_transform_2d& out) {
  if (placement_class != 1 && placement_class != 2) return 0;
  return zrv2_resolve_by_one_link(link, solution, follow, mode, out, nullptr);
}

int zrv2_resolve_links_2(int placement_class, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution, int follow, int mode,
                         ZRV2_g_node* circle, ZRV2_transform_2d& out) {
  if (placement_class == 1) return zrv2_resolve_by_two_links(l1, l2, solution, follow, mode, out, nullptr);
  if (placement_class != 2) return 0;
  if (mode != 0) return zrv2_resolve_by_two_links(l1, l2, solution, follow, 1, out, nullptr);
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  if (d1 == nullptr || d2 == nullptr) return 0;
  // An EQUAL_RADIUS link gives the radius; the other link places the circle alone.
  for (int i = 0; i < 2; ++i) {
    ZRV2_h_node* const equal = i == 0 ? l1 : l2;
    ZRV2_h_node* const other = i == 0 ? l2 : l1;
    if (constraint_of(equal)->kind != EQUAL_RADIUS) continue;
    ZRV2_geometry* const own = geometry_of(equal->owner_node());
    ZRV2_geometry* const far = geometry_of(far_node(equal));
    if (own == nullptr || far == nullptr) return 0;
    own->resize_radius_to(far, out);
    return zrv2_resolve_by_one_link(other, solution, follow, 0, out, nullptr);
  }
  return zrv2_resolve_free_circle_by_two_links(circle, l1, l2, solution, follow, out, nullptr);
}

int zrv2_resolve_links_3(int placement_class, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int solution,
                         int follow, ZRV2_g_node* circle, ZRV2_transform_2d& out) {
  if (placement_class == 2)
    return zrv2_resolve_circle_by_three_links(circle, l1, l2, l3, solution, follow, out, nullptr);
  ZRV2_g_node* const g = l1 != nullptr ? l1->owner_node() : nullptr;
  if (g == nullptr || g->kind() != kGKindPoint) return 0;
  return zrv2_resolve_point_by_three_links(l1, l2, l3, solution, out, nullptr, g->context);
}

// A resolved set is placed through the entry adapters: its state is the placement class, its choice
// argument the follow flag and its translating flag the mode.
int zrv2_resolved_set_place_one(int state, ZRV2_h_node* l1, int solution, int choice, int translating,
                                ZRV2_g_node* /*reference_circle*/, ZRV2_transform_2d& out) {
  return zrv2_resolve_links_1(state, l1, solution, choice, translating, out);
}
int zrv2_resolved_set_place_two(int state, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution, int choice, int translating,
                                ZRV2_g_node* reference_circle, ZRV2_transform_2d& out) {
  return zrv2_resolve_links_2(state, l1, l2, solution, choice, translating, reference_circle, out);
}

void ZRV2_d_node::settle_alignment_mark() {
  ZRV2_dimension_data* const data = dimension_data();
  if (data == nullptr || !data->test_flag(ZRV2_dimension_data::kPatternMark)) return;
  data->clear_flag(ZRV2_dimension_data::kPatternMark);
  refresh_alignment();
}

int zrv2_star_set_resolve_1(ZRV2_star_set_base* set, ZRV2_h_node* link, int solution, ZRV2_transform_2d& out) {
  return zrv2_resolve_by_one_link(link, solution, 0, 0, out, set);
}

int zrv2_star_set_resolve_2(ZRV2_star_set_base* set, ZRV2_g_node* node, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution,
                            ZRV2_transform_2d& out, int radius_free) {
  if (radius_free == 0) return zrv2_resolve_by_two_links(l1, l2, solution, 0, 0, out, set);
  for (int i = 0; i < 2; ++i) {
    ZRV2_h_node* const equal = i == 0 ? l1 : l2;
    ZRV2_h_node* const other = i == 0 ? l2 : l1;
    ZRV2_d_node* const d = constraint_of(equal);
    if (d == nullptr || d->kind != EQUAL_RADIUS) continue;
    if (set != nullptr) set->take_radius_from(far_node(equal));
    return zrv2_resolve_by_one_link(other, solution, 0, 0, out, set);
  }
  return zrv2_resolve_free_circle_by_two_links(node, l1, l2, solution, 0, out, set);
}

int zrv2_star_set_resolve_3(ZRV2_star_set_base* set, ZRV2_g_node* node, ZRV2_h_node* l1, ZRV2_h_node* l2,
                            ZRV2_h_node* l3, int solution, ZRV2_transform_2d& out) {
  ZRV2_h_node* const links[3] = {l1, l2, l3};
  for (int i = 0; i < 3; ++i) {
    ZRV2_d_node* const d = constraint_of(links[i]);
    if (d == nullptr || d->kind != EQUAL_RADIUS) continue;
    if (set != nullptr) set->take_radius_from(far_node(links[i]));
    ZRV2_h_node* const first = links[i == 0 ? 1 : 0];
    ZRV2_h_node* const second = links[i == 2 ? 1 : 2];
    return zrv2_resolve_by_two_links(first, second, solution, 0, 0, out, set);
  }
  return zrv2_resolve_circle_by_three_links(node, l1, l2, l3, solution, 0, out, set);
}
