// The hold of a dragged geometry: help points and help lines, the fixing of the dragged node, and
// the temporary dimensions of size, offset and scale drags.

#include "graph/drag_holds.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "foundation/values/vector_2d.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/point_line_circle.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/minimum_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "resolve/support_record.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kRelationLocationMask = 1 << 1;                        // relation bit 1: common location
constexpr int kRelationDirection = ZRV2_d_node::kRelationDirection;  // relation bit 3: direction
constexpr std::uint32_t kSizeHoldFlag = 0x2u;                        // r_node flag bit 1: temporary size of a drag
constexpr std::uint32_t kScaleHoldFlag = 0x8u;                       // r_node flag bit 3: temporary scale of a drag
// Where the help point of a curve without discontinuities sits, as a fraction of the sum of its
// parameter limits: deliberately not the middle, where symmetric curves have special points.
constexpr double kSupportParameterFraction = 0.43265345;

using zrv2_kinds::is_curve_kind;
using zrv2_kinds::is_set_kind;

ZRV2_vector_2d reference_point_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reference_point(p, 1);
  return p;
}

// The direction is preset to the x axis, so a node without geometry gives (1, 0). The unit length
// matters to callers that add the result to a base point to get a second point one unit further
// along the line.
ZRV2_vector_2d reference_direction_of(ZRV2_g_node* g) {
  ZRV2_vector_2d d(1.0, 0.0);
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reference_direction(d, 1);
  d.normalise();
  return d;
}

// A fixed internal help node of the system's unknown list on the given geometry (taken over),
// at the dragged node's level, with a support record of its own and its position snapshotted.
ZRV2_g_node* make_help_node(ZRV2_geometry* geometry, int kind, ZRV2_g_node* dragged, ZRV2_idimension_system* system) {
  auto* const help = new ZRV2_g_node(geometry, &system->unknown_list, kind, &system->counts, dragged->context,
                                     ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned,
                                     ZRV2_g_node::kNoCurveCopy);
  help->reset_for_evaluation(0);
  help->toggle_fixed();
  help->level = dragged->level;
  help->make_support_record();
  zrv2_cache_geometry_position(help->geometry_object());
  return help;
}

// Solve state and context come from the dragged node, and release() hands the new point over to
// the help node.
ZRV2_g_node* make_point_node(const ZRV2_vector_2d& at, ZRV2_g_node* dragged, ZRV2_idimension_system* system) {
  std::unique_ptr<ZRV2_point> made = ZRV2_point::construct_at(at, dragged->solve_state(), dragged->context);
  return make_help_node(made.release(), kGKindPoint, dragged, system);
}

ZRV2_g_node* make_line_node(const ZRV2_vector_2d& at, const ZRV2_vector_2d& along, ZRV2_g_node* dragged,
                            ZRV2_idimension_system* system) {
  std::unique_ptr<ZRV2_line> made =
      ZRV2_line::construct_from_point_direction(at, along, dragged->solve_state(), dragged->context);
  return make_help_node(made.release(), kGKindLine, dragged, system);
}

// Dereferences the system without a test and passes its kit_made_list on, so callers check both
// before they tie anything.
ZRV2_d_node* kit_constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind, ZRV2_idimension_system* system) {
  return a->new_constraint(b, kind, system->kit_made_list, nullptr, 0, nullptr);
}

// A COINCIDENT between a curve and its help point whose data holds a help parameter on the curve
// at the support parameter; its help parameter node is registered with the system.
void tie_to_curve(ZRV2_g_node* curve, ZRV2_g_node* help, ZRV2_idimension_system* system) {
  // Without a list for the constraint no tie is made; the help point then stays the curve's
  // partner with no constraint between them.
  ZRV2_node_list* const list = system->kit_made_list;
  if (list == nullptr) return;
  auto* const d = new ZRV2_d_node(nullptr, curve, help, list, COINCIDENT, nullptr, 0);
  ZRV2_geometry* const geometry = curve->geometry_object();
  if (geometry != nullptr && help->geometry_object() != nullptr) {
    // The data made by the constructor gives way to data built on the two geometries, because the
    // help parameter is set for the curve's geometry. The old data is deleted first, as the raw
    // pointer to it is overwritten.
    delete d->dimension_data_;
    d->dimension_data_ = new ZRV2_one_dimension_point(nullptr, nullptr, COINCIDENT, curve->context, geometry, 1,
                                                      help->geometry_object());
    // make_support_point evaluated the curve at this same support_parameter() to place the help
    // point, so the parameter stored here matches the point's position. Changing one of the two
    // calls means changing the other.
    d->dimension_data_->set_help_parameter_on(geometry, curve->support_parameter());
  }
  d->reset_for_evaluation(0);
  zrv2_find_or_make_p_node(system, d->first_link());
}

// A point outside any set, and a circle under drag type 8, are held by their own fixity. A point
// inside a set, or a circle under another drag type, stays unfixed itself and is tied to a help
// point instead. Other kinds are left as they are.
void hold_point_like(ZRV2_g_node* node, int drag_type) {
  const int kind = node->kind();
  if (kind != kGKindPoint && kind != kGKindCircle) return;
  if ((kind == kGKindPoint && node->containing_set(0) == nullptr) || (kind == kGKindCircle && drag_type == 8)) {
    node->fixity = kFixityFixed;
    return;
  }
  node->make_support_point(0, 1);
}

// The branch order matters: a line inside a set must be caught first, since the second branch
// takes every remaining line and fixes it. Mode 1 asks make_support_point for a help line instead
// of a help point.
void hold_directional(ZRV2_g_node* node) {
  const int kind = node->kind();
  if (kind == kGKindLine && node->containing_set(0) != nullptr) {
    node->make_support_point(1, 1);
  } else if (kind == kGKindLine || kind == kGKindParametric || is_set_kind(kind)) {
    node->fixity = kFixityFixed;
  } else if (kind == kGKindEllipse || kind == kGKindSpline || kind == kGKindConic) {
    // One help point does not hold the direction of these curves, so a parallel help line is
    // added. Both go into the same support record, the point as partner and the line as second
    // node.
    node->make_support_point(0, 1);
    node->make_support_line(1);
  }
}

// Lines and ellipses carry the support value 2 themselves, while for the other curves and for sets
// the value goes to the help point. Other kinds get no hold here.
void hold_for_translation(ZRV2_g_node* node) {
  const int kind = node->kind();
  if (kind == kGKindLine || kind == kGKindEllipse) {
    node->make_support_point(0, 1);
    node->set_support_value(2);
  } else if (is_curve_kind(kind) || is_set_kind(kind)) {
    // For a set the 0 replaces the 2 that make_support_point gave the help node while tying it, so
    // this call has to come afterwards. The result is null when the node has no geometry or no
    // system.
    if (ZRV2_g_node* const help = node->make_support_point(0, 1)) help->set_support_value(is_set_kind(kind) ? 0 : 2);
  }
}

// A temporary radius node of value 0 on the node: the drag decides the size.
void add_size_node(ZRV2_g_node* node, int kind, std::uint32_t flag, ZRV2_idimension_system* system) {
  // The value 0.0 is just a start value, and the flag set at the end marks the node as temporary,
  // telling a size hold from a scale hold. Without a system there is no list to put it in, so
  // nothing is made.
  if (system == nullptr) return;
  auto* const r =
      new ZRV2_r_node(ZRV2_dimension::construct_with_value(kind, 0.0), node, &system->internal_r_list, kind, nullptr);
  r->reset_for_evaluation(0);
  r->r_flags |= flag;
}

// A member of a plain set gets no size hold; members of other outer nodes, the scalable sets
// included, do. Any drag type besides the major and minor radius falls back to RADIUS.
void hold_size(ZRV2_g_node* node, int drag_type, ZRV2_idimension_system* system) {
  ZRV2_g_node* const outer = node->outer_node();
  if (outer != nullptr && outer->kind() == kGKindSet) return;
  const int kind = drag_type == ZRV_DT_MAJOR_RADIUS   ? MAJOR_RADIUS
                   : drag_type == ZRV_DT_MINOR_RADIUS ? MINOR_RADIUS
                                                      : RADIUS;
  add_size_node(node, kind, kSizeHoldFlag, system);
}

// The temporary DISTANCE runs from the offset base to the dragged node. A node that is its own
// base, or has none, has nothing to measure from and gets no hold.
void hold_offset(ZRV2_g_node* node, ZRV2_idimension_system* system) {
  ZRV2_g_node* const base = node->get_offset_base();
  if (base == nullptr || base == node || system == nullptr || system->kit_made_list == nullptr) return;
  auto* const d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 0.0), base, node,
                                  system->kit_made_list, DISTANCE, nullptr, 0);
  d->reset_for_evaluation(0);
}

}  // namespace

void zrv2_build_drag_hold(ZRV2_g_node* node, int drag_type) {
  if (node == nullptr) return;
  // Fixing needs no system; the help geometry and the temporary dimensions go into the node's.
  ZRV2_idimension_system* const system = node->dimension_system();
  // Nodes with a positive dof_class are held by direction as well as place, the others like
  // points. The choice affects general and translation drags; size, offset, scale and type 8 drags
  // do not look at it.
  const bool directional = node->dof_class() > 0;
  switch (drag_type) {
    case ZRV_DT_GENERAL:
    case 9:
      if (directional) hold_directional(node);
      else hold_point_like(node, drag_type);
      break;
    case ZRV_DT_TRANSLATION:
      if (directional) hold_for_translation(node);
      else hold_point_like(node, ZRV_DT_TRANSLATION);
      break;
    case ZRV_DT_RADIUS:
    case ZRV_DT_MAJOR_RADIUS:
    case ZRV_DT_MINOR_RADIUS:
      hold_size(node, drag_type, system);
      break;
    case ZRV_DT_OFFSET_DISTANCE:
      hold_offset(node, system);
      break;
    case ZRV_DT_SCALE_FACTOR:
      add_size_node(node, SET_SCALE_FACTOR, kScaleHoldFlag, system);
      break;
    case 8:
      hold_point_like(node, 8);
      break;
    // An unknown drag type is no error: the node simply gets no hold.
    default:
      break;
  }
}

// ---- Registration and preparation ----

void ZRV2_g_node::register_drag(int drag_type, int mode) {
  // The mode is stored before the tests below, so it is recorded even when no help line is wanted.
  set_support_mode(mode);
  // A translation keeps a dragged line or curve parallel to itself: a help line holds its direction,
  // unless the node is not free or its set is fixed anyway.
  if (dof_class() <= 0 || drag_type != ZRV_DT_TRANSLATION || effective_fixity() != kFixityFree) return;
  ZRV2_g_node* const set = containing_set(0);
  // The class flag 0 leaves the class numbers of the help line untouched, unlike the call in
  // hold_directional, which passes 1. A node outside any set passes the test as well.
  if (set == nullptr || !set->is_fixed_direct()) make_support_line(0);
}

void ZRV2_g_node::prepare_drag_support(int drag_type, ZRV2_flag* visited) {
  if (zrv2_is_internal_kind(kind())) return;
  // A dragged node that is anchored (fixed or frozen, itself or through its set) or lies in a set
  // holding a fixed SPLINE is left alone, unless an earlier entry of the same drag handled it.
  const bool handled = visited != nullptr && visited->is_marked(this);
  if (!handled && (is_fixed_or_frozen() != 0 || in_set_with_fixed_spline() != 0)) {
    set_support_mode(kSupportModeLeftAlone);
    return;
  }
  set_support_mode(kSupportModeHeld);
  zrv2_build_drag_hold(this, drag_type);
}

// ---- The parameter of a curve's help point ----

double ZRV2_g_node::support_parameter() {
  ZRV2_geometry* const curve = geometry_object();
  if (curve == nullptr) return 0.0;
  double low = 0.0;
  double high = 0.0;
  // limits takes the upper bound first. When it reports no limits, one period from low stands in
  // for the range, so a curve with low 0 and period 10 is treated as running from 0 to 10.
  if (!curve->limits(high, low)) high = low + curve->period();
  // A negative count is raised to 0 and so means no discontinuities, both in the loop below and in
  // the final choice.
  const int count = std::max(curve->discontinuity_count(), 0);
  auto discontinuity = [&](int i) {
    double at = 0.0;
    curve->discontinuity_data(i, &at, nullptr, nullptr, nullptr, 1);
    return at;
  };
  // A rigid spline: the parameter of a condition on a point, away from every discontinuity (a help
  // point at a kink would have no tangent); the last such condition when none is away.
  if (kind() == kGKindSpline && is_spline_rigid() != 0) {
    ZRV2_spline_g_node* const spline = zrv2_as_spline_node(this);
    const double tolerance = curve->parameter_tolerance();
    // This value is returned when the spline has no usable condition, for instance when its
    // condition array is null or all parameters are non-finite.
    double last = 0.0;
    for (int k = 0; spline != nullptr && spline->conditions_in_order != nullptr && k < spline->condition_count; ++k) {
      ZRV2_ic_node* const c = spline->conditions_in_order[k];
      if (c == nullptr || (c->type() != ZRV_BS_ITYPE_COI && c->type() != ZRV_BS_ITYPE_G_COI)) continue;
      const double candidate = c->parameter();
      if (!std::isfinite(candidate)) continue;
      last = candidate;
      bool away = true;
      // The scan ends at the first discontinuity within the tolerance. With a tolerance of 0.001
      // and a kink at 2.0, a candidate at 2.0005 is passed over and one at 2.5 is returned. With
      // no discontinuities the first finite candidate wins.
      for (int i = 0; away && i < count; ++i) away = std::fabs(candidate - discontinuity(i)) > tolerance;
      if (away) return candidate;
    }
    return last;
  }
  // With limits 0 and 10 the parameter is about 4.327.
  if (count < 1) return (low + high) * kSupportParameterFraction;
  const double first = discontinuity(0);
  // With limits 0 and 10 and a single discontinuity at 3, the comparison 3 < 7 holds and the
  // result is 1.5; with one at 8 it fails and the result is 9.
  if (count == 1) return first - low < high - first ? 0.5 * (low + first) : 0.5 * (first + high);
  // Just the first two discontinuities count, however many there are: at 2 and 6 they give 4.
  return 0.5 * (first + discontinuity(1));
}

// Unlike a help node, the point becomes a member of the set, is not fixed and gets no support
// record. Its fresh class numbers keep it apart from existing nodes until the caller ties it to
// something.
ZRV2_g_node* zrv2_make_set_point(const ZRV2_vector_2d& position, ZRV2_g_node* set, ZRV2_idimension_system* system) {
  if (set == nullptr || system == nullptr || set->member_list() == nullptr) return nullptr;
  std::unique_ptr<ZRV2_point> made = ZRV2_point::construct_at(position, set->solve_state(), set->context);
  // The node is linked into the set's own member list, which is why a set without such a list was
  // refused above.
  auto* const point = new ZRV2_g_node(made.release(), set->member_list(), kGKindPoint, &system->counts, set->context,
                                      ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned,
                                      ZRV2_g_node::kNoCurveCopy);
  point->reset_for_evaluation(0);
  point->identity_class = system->new_class_number();
  point->location_class = system->new_shape_class_number();
  zrv2_cache_geometry_position(point->geometry_object());
  return point;
}

ZRV2_g_node* zrv2_find_or_make_set_line(ZRV2_g_node* set) {
  if (set == nullptr || !is_set_kind(set->kind())) return nullptr;
  ZRV2_node_list* const members = set->member_list();
  if (members == nullptr) return nullptr;
  // The member list is circular, so the walk ends on returning to the head and an empty list has
  // to be caught beforehand. The first member with a direction is returned, whether or not it is a
  // line.
  if (ZRV2_node* n = members->head) {
    do {
      auto* const member = static_cast<ZRV2_g_node*>(n);
      if (member->has_direction(0) != 0) return member;
      n = n->next;
    } while (n != members->head);
  }
  ZRV2_idimension_system* const system = set->dimension_system();
  if (system == nullptr) return nullptr;
  // No member has a direction, so a line through the origin along the x axis is added to the set
  // to stand for it.
  std::unique_ptr<ZRV2_line> made = ZRV2_line::construct_from_point_direction(
      ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), set->solve_state(), set->context);
  auto* const line =
      new ZRV2_g_node(made.release(), members, kGKindLine, &system->counts, set->context, ZRV2_g_node::kGivenGeometry,
                      ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  line->reset_for_evaluation(0);
  zrv2_cache_geometry_position(line->geometry_object());
  return line;
}

ZRV2_g_node* ZRV2_g_node::make_support_line(int class_flag) {
  ZRV2_g_node* const node = this;
  ZRV2_idimension_system* const system = node->dimension_system();
  if (system == nullptr || system->kit_made_list == nullptr) return nullptr;
  // A set is held through one of its members: the constraint goes to that member, while the
  // support record below stays with the set itself.
  ZRV2_g_node* const held = is_set_kind(node->kind()) ? zrv2_find_or_make_set_line(node) : node;
  if (held == nullptr || held->geometry_object() == nullptr) return nullptr;
  // If the direction already hangs on a fixed node, a second parallel would add nothing, so no
  // line is made and callers get null.
  if (held->find_fixed_node(kRelationDirection, 1) != nullptr) return nullptr;
  ZRV2_g_node* const line = make_line_node(reference_point_of(held), reference_direction_of(held), node, system);
  line->set_support_value(2);
  // The record has to exist before its field is written, since the support pointer is dereferenced
  // directly.
  node->make_support_record();
  node->support->second_node = line;
  kit_constraint(held, line, PARALLEL, system);
  if (class_flag != 0) {
    line->identity_class = system->new_class_number();
    // Being parallel, the two share a direction class, but the help line remains a separate object
    // and so gets an identity class of its own.
    line->direction_class = held->direction_class;
  }
  return line;
}

// Returns the help node when it is tied, but with tie 0 returns the set's handle point, which is
// null for every kind but the sets. Callers that pass 0 and want the help node must read it from
// support_partner().
ZRV2_g_node* ZRV2_g_node::make_support_point(int mode, int tie) {
  ZRV2_g_node* const node = this;
  if (node->geometry_object() == nullptr) return nullptr;
  ZRV2_idimension_system* const system = node->dimension_system();
  if (system == nullptr) return nullptr;
  const int kind = node->kind();
  // 1. Where the help geometry goes.
  ZRV2_g_node* handle = nullptr;
  ZRV2_g_node* help = nullptr;
  if (mode == 1) {
    help = make_line_node(reference_point_of(node), reference_direction_of(node), node, system);
  } else {
    ZRV2_vector_2d at = reference_point_of(node);
    if (kind == kGKindLine) {
      ZRV2_vector_2d base;
      node->geometry_object()->line_point(base, 1);
      const ZRV2_vector_2d d = reference_direction_of(node);
      // The point lies on the line one unit from its base point: base (2, 1) with direction (0, 1)
      // gives (2, 2).
      at = ZRV2_vector_2d(base.x + d.x, base.y + d.y);
    } else if (is_curve_kind(kind)) {
      node->geometry_object()->evaluate(node->support_parameter(), &at, nullptr, nullptr, 1, 0);
    } else if (is_set_kind(kind)) {
      at = ZRV2_vector_2d(0.0, 0.0);
      // The set gets a member point at the same place as the help point, so that the COINCIDENT
      // below starts out satisfied. The handle stays null if the set has no member list.
      handle = zrv2_make_set_point(at, node, system);
    }
    help = make_point_node(at, node, system);
  }
  // 2. The help node is the dragged node's partner.
  node->make_support_record();
  node->support->partner = help;
  // 3. The tie by kind.
  if (tie == 0) return handle;
  // Kinds numbered above the plain set, and systems without a list for made constraints, end up
  // with a partner but no constraint.
  if (kind > kGKindSet || system->kit_made_list == nullptr) return help;
  switch (kind) {
    case kGKindPoint:
      // Node and help point coincide fully, so they share both identity and location class.
      kit_constraint(node, help, COINCIDENT, system);
      help->set_support_value(2);
      help->identity_class = node->identity_class;
      help->location_class = node->location_class;
      break;
    case kGKindLine:
      // The constraint is made as COINCIDENT and then passed to replace_by_parallel, which needs
      // the same list. A null result is skipped, and the class numbers below are set either way.
      if (ZRV2_d_node* const d = kit_constraint(node, help, COINCIDENT, system))
        d->replace_by_parallel(system->kit_made_list, 0, nullptr);
      if (mode == 1) {
        help->set_support_value(2);
        help->identity_class = node->identity_class;
        help->direction_class = node->direction_class;
      } else {
        // In mode 0 the help node is a point somewhere on the line, not the line itself, so it may
        // share neither class with it.
        help->identity_class = system->new_class_number();
        help->location_class = system->new_shape_class_number();
      }
      break;
    case kGKindCircle:
    case kGKindEllipse:
      // A centre whose location is already anchored needs no further CONCENTRIC. The help point
      // still takes over the node's location class, as it sits at the reference point.
      if (node->anchored_by_relation(kRelationLocationMask) == 0) {
        if (kind == kGKindCircle) help->set_support_value(2);
        kit_constraint(node, help, CONCENTRIC, system);
      }
      help->identity_class = system->new_class_number();
      help->location_class = node->location_class;
      break;
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet:
      if (handle != nullptr) {
        // The tie runs between two points, the handle inside the set and the help point outside
        // it, and the classes are copied from the handle for the same reason as with a plain
        // point.
        kit_constraint(handle, help, COINCIDENT, system);
        help->identity_class = handle->identity_class;
        help->location_class = handle->location_class;
      }
      help->set_support_value(2);
      break;
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
      // The help point is an arbitrary place on the curve, so it gets new classes, and the tie
      // carries a parameter on the curve.
      help->identity_class = system->new_class_number();
      help->location_class = system->new_shape_class_number();
      tie_to_curve(node, help, system);
      break;
    default:
      break;
  }
  return help;
}

ZRV2_d_node* ZRV2_g_node::add_minimum_distance_support(ZRV2_g_node* held) {
  ZRV2_g_node* const node = this;
  if (node->geometry_object() == nullptr) return nullptr;
  ZRV2_idimension_system* const system = node->dimension_system();
  if (system == nullptr || system->kit_made_list == nullptr) return nullptr;
  const int kind = node->kind();
  const bool point_like = kind == kGKindPoint || kind == kGKindCircle || kind == kGKindFixedRadiusCircle;
  // An existing partner is kept. Otherwise an untied help point is made, because the minimum
  // distance added below takes the place of the tie.
  if (point_like && node->support_partner() == nullptr) {
    node->make_support_point(0, 0);
    // A node held by its own fixity is back at its place before the drag when it is released: its
    // help point goes where the drag wanted it.
    // During a move the place is where the recorded move takes the node.
    ZRV2_g_node* const help = node->support_partner();
    ZRV2_geometry* const at = help != nullptr ? help->geometry_object() : nullptr;
    const bool moving = system->evaluation_kind == kEvaluationMove;
    // The transforms are matched to moved_nodes by index: if this node is moved_nodes[2],
    // targets[2] is applied. A node missing from the list keeps its help point at the reference
    // point.
    const ZRV2_transform_2d* const targets = moving ? system->move_transforms : system->drag_transforms;
    const int target_count = moving ? system->move_count : system->drag_count;
    for (int i = 0; at != nullptr && system->moved_nodes != nullptr && targets != nullptr && i < target_count; ++i) {
      if (system->moved_nodes[i] != node) continue;
      at->apply_transform(targets[i], 0);
      // The cached position was taken before the transform, so it has to be taken again.
      zrv2_cache_geometry_position(at);
      break;
    }
  }
  // A point is its own held end, even when the caller passed another node.
  if (kind == kGKindPoint) {
    held = node;
  } else if (held == nullptr && is_set_kind(kind)) {
    // With tie 0 the call returns the set's handle point, while the new help point becomes the
    // set's partner and is picked up below. The distance thus runs from the handle to the help
    // point.
    held = node->make_support_point(0, 0);
  } else if (held == nullptr) {
    held = node;
  }
  ZRV2_g_node* const help = node->support_partner();
  // Lines and curves get no partner in this method, so for them it works only after an earlier
  // hold has made one. Two equal ends would give a distance from a node to itself.
  if (help == nullptr || held == nullptr || help == held) return nullptr;
  auto* const d =
      new ZRV2_minimum_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 0.0), held, help, system->kit_made_list);
  d->reset_for_evaluation(0);
  // The two ends may now lie apart, so the help node must not keep a class that says it coincides
  // with another node.
  help->identity_class = system->new_class_number();
  help->location_class = system->new_shape_class_number();
  help->requeue_for_resolution();
  held->requeue_for_resolution();
  for (ZRV2_g_node* const end : {help, held}) {
    // Both ends need a support record, and the held one may not have one yet, such as a handle
    // point just added to a set.
    end->make_support_record();
    end->set_support_value(2);
  }
  return d;
}

// Returns 1 after the change and 0 if the node is no line or has no geometry. The node itself
// stays, so pointers to it from a support record or a constraint remain valid.
int ZRV2_g_node::turn_help_line_into_point() {
  ZRV2_g_node* const help_line = this;
  if (help_line->kind() != kGKindLine) return 0;
  ZRV2_geometry* const line = help_line->geometry_object();
  if (line == nullptr) return 0;
  ZRV2_vector_2d base;
  line->line_point(base, 1);
  const ZRV2_vector_2d d = reference_direction_of(help_line);
  // Base point and direction are read and the new point is built before the old geometry is
  // deleted. The place follows the same rule as in make_support_point: base (3, 0) with direction
  // (0, 1) gives (3, 1).
  std::unique_ptr<ZRV2_point> made = ZRV2_point::construct_at(ZRV2_vector_2d(base.x + d.x, base.y + d.y),
                                                              help_line->solve_state(), help_line->context);
  delete help_line->geometry;
  help_line->geometry = made.release();
  if (ZRV2_idimension_system* const system = help_line->dimension_system()) {
    help_line->identity_class = system->new_class_number();
    help_line->location_class = system->new_shape_class_number();
  }
  // A point has no direction, so it must leave the direction class the help line may have shared
  // with the node it held.
  help_line->direction_class = 0;
  zrv2_cache_geometry_position(help_line->geometry_object());
  return 1;
}

// Looks among the active links of a help node for the constraint of the given kind that leads to
// the node it supports, recognised by having the help node as its partner or second node. Returns
// null if there is none.
ZRV2_d_node* zrv2_support_constraint_of(ZRV2_g_node* help, int kind) {
  if (help == nullptr) return nullptr;
  ZRV2_d_node* found = nullptr;
  zrv2_walk::for_active_links(help->end_links, [&](ZRV2_h_node* link) {
    // The return ends the handling of one link and not the walk, so this test makes the first
    // match win over later ones.
    if (found != nullptr) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const owner = zrv2_walk::far_node(link);
    if (d == nullptr || d->kind != kind || owner == nullptr || owner == help) return;
    if (owner->support_partner() == help || owner->support_second_node() == help) found = d;
  });
  return found;
}
