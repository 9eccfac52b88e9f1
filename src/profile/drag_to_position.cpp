/*
 * Turns a drag request into a list of targets, one for each node whose kind can be dragged. A
 * build call clears the old list, makes a target per node and hands it a goal, which the target
 * works out from the node's geometry, the transform and the values as its class requires.
 * Followers are appended afterwards and copy kind, transform and values from the entry that drags
 * their leader, so the leaders must be in the list first. The accessors read the list back by
 * target index, and the list owns its targets.
 */
#include "profile/drag_to_position.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "evaluate/dimension_system.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kReferenceFraction = 0.43265345;  // where a curve without discontinuities is read

using zrv2_node_reads::geometry_of;

using zrv2_kinds::is_circle_kind;

}  // namespace

// ---- Targets ----

ZRV2_drag_to_position::ZRV2_drag_to_position(ZRV2_g_node* node, int kind, ZRV2_g_node* leader_)
    : g_node(node), drag_kind(kind), leader(leader_) {
  if (g_node == nullptr) return;
  g_node->make_support_record();
  if (g_node->support_mode() == 0) g_node->set_support_mode(3);
}

ZRV2_manager_globals* ZRV2_drag_to_position::context() const {
  ZRV2_geometry* const geometry = geometry_of(g_node);
  return geometry != nullptr ? geometry->context : nullptr;
}

// Gate for set_goal: the node needs geometry of a kind this class takes, and a dimension system
// whose manager uses the geometry cache. The apply_goal overrides rely on it, since those that
// read the geometry do so without a null test of their own.
bool ZRV2_drag_to_position::goal_allowed() const {
  ZRV2_geometry* const geometry = geometry_of(g_node);
  if (geometry == nullptr || !accepts_kind(geometry->kind())) return false;
  ZRV2_idimension_system* const system = g_node->dimension_system();
  return system != nullptr && system->manager != nullptr && system->manager->uses_geometry_cache();
}

bool ZRV2_drag_to_position::set_goal(const ZRV2_transform_2d* t, const double* first, const double* second) {
  if (!goal_allowed()) return false;
  apply_goal(t, first, second);
  return true;
}

bool ZRV2_drag_to_position::first_value(double* out) const {
  if (out != nullptr) *out = 0.0;
  return true;
}

bool ZRV2_drag_to_position::second_value(double* out) const {
  if (out != nullptr) *out = 0.0;
  return true;
}

// A null transform only raises the flag; the old content stays in transform. Readers must
// therefore test no_transform before they use it.
void ZRV2_drag_to_position::store_transform(const ZRV2_transform_2d* t) {
  if (t != nullptr) {
    transform = *t;
    no_transform = 0;
  } else {
    no_transform = 1;
  }
}

// Takes a requested radius against the linear resolution. With a resolution of 0.001 and a
// captured radius of 5, a request of -2 keeps 5, 0.0004 gives exactly 0, and 3 gives 3.
double ZRV2_drag_to_position::goal_radius(double captured, double v) const {
  ZRV2_manager_globals* const ctx = context();
  const double r = zrv2_linear_resolution(ctx);
  if (v <= -r) return captured;
  if (std::fabs(v) < r) return 0.0;
  return v;
}

// Point: kind 1 translates, kinds 8 and 9 apply the transform; no transform keeps the capture.
bool ZRV2_drag_point_position::accepts_kind(int kind) const { return kind == POINT; }

void ZRV2_drag_point_position::apply_goal(const ZRV2_transform_2d* t, const double*, const double*) {
  ZRV2_geometry* const geometry = geometry_of(g_node);
  geometry->point_position(position, 1);
  // Recorded before the kind is looked at, so target_transform and extend see the transform even
  // for a kind that does not move the point.
  store_transform(t);
  if (t == nullptr) return;
  if (drag_kind == kDragTranslation) {
    position.x += t->tx;
    position.y += t->ty;
  } else if (drag_kind == kDragTransformWithRadius || drag_kind == kDragGeneral) {
    t->apply_to_point(position, context()->relative_tolerance);
  }
}

bool ZRV2_drag_line_position::accepts_kind(int kind) const { return kind == LINE; }

void ZRV2_drag_line_position::apply_goal(const ZRV2_transform_2d* t, const double*, const double*) {
  ZRV2_geometry* const geometry = geometry_of(g_node);
  geometry->line_point(point, 1);
  ZRV2_vector_2d d;
  geometry->line_direction(d, 1);
  ZRV2_direction_2d::from_vector(direction, d, 0);
  store_transform(t);
  if (t == nullptr) return;
  if (drag_kind == kDragTranslation) {
    point.x += t->tx;
    point.y += t->ty;
  } else if (drag_kind == kDragTransformWithRadius || drag_kind == kDragGeneral) {
    // The point takes the whole transform, the direction only its rotation, as a direction has no
    // position to shift.
    t->apply_to_point(point, context()->relative_tolerance);
    t->rotate_direction(direction);
  }
}

bool ZRV2_drag_circle_position::accepts_kind(int kind) const { return is_circle_kind(kind); }

bool ZRV2_drag_circle_position::first_value(double* out) const {
  if (out != nullptr) *out = radius;
  return true;
}

// Centre and radius are captured first, then changed by kind. The transform touches only the
// centre; the radius changes only through the first value, and a missing value keeps the capture.
// A radius drag leaves the centre alone even when a transform is given.
void ZRV2_drag_circle_position::apply_goal(const ZRV2_transform_2d* t, const double* first, const double*) {
  ZRV2_geometry* const geometry = geometry_of(g_node);
  geometry->circle_center(centre, 1);
  radius = geometry->circle_radius(1);
  store_transform(t);
  switch (drag_kind) {
    case kDragTranslation:
      if (t != nullptr) {
        centre.x += t->tx;
        centre.y += t->ty;
      }
      break;
    case kDragRadius:
      if (first != nullptr) radius = goal_radius(radius, *first);
      break;
    case kDragTransformWithRadius:
    case kDragGeneral:
      if (t != nullptr) t->apply_to_point(centre, context()->relative_tolerance);
      if (first != nullptr) radius = goal_radius(radius, *first);
      break;
    default:
      break;
  }
}

bool ZRV2_drag_ellipse_position::accepts_kind(int kind) const { return kind == ELLIPSE; }

bool ZRV2_drag_ellipse_position::first_value(double* out) const {
  if (out != nullptr) *out = major != 0 ? major_radius : minor_radius;
  return true;
}

bool ZRV2_drag_ellipse_position::second_value(double* out) const {
  if (out != nullptr) *out = minor_radius;
  return true;
}

void ZRV2_drag_ellipse_position::apply_goal(const ZRV2_transform_2d* t, const double* first, const double* second) {
  ZRV2_geometry* const geometry = geometry_of(g_node);
  geometry->ellipse_center(centre, 1);
  ZRV2_vector_2d d;
  geometry->ellipse_direction(d, 1);
  ZRV2_direction_2d::from_vector(direction, d, 0);
  major_radius = geometry->ellipse_major_radius(1);
  minor_radius = geometry->ellipse_minor_radius(1);
  store_transform(t);
  switch (drag_kind) {
    case kDragTranslation:
      if (t != nullptr) {
        centre.x += t->tx;
        centre.y += t->ty;
      }
      break;
    case kDragMajorRadius:
      major = 1;
      if (first != nullptr) major_radius = goal_radius(major_radius, *first);
      break;
    case kDragMinorRadius:
      major = 0;
      // The minor radius is read from the second value even when it is the only one dragged, so
      // callers must pass it there; build_with_kinds does this for its single value array.
      if (second != nullptr) minor_radius = goal_radius(minor_radius, *second);
      break;
    case kDragTransformWithRadius:
    case kDragGeneral:
      major = 1;
      if (t != nullptr) {
        t->apply_to_point(centre, context()->relative_tolerance);
        t->rotate_direction(direction);
      }
      if (first != nullptr) major_radius = goal_radius(major_radius, *first);
      if (second != nullptr) minor_radius = goal_radius(minor_radius, *second);
      break;
    default:
      break;
  }
}

bool ZRV2_drag_parametric_position::accepts_kind(int kind) const {
  return kind == PARAMETRIC || kind == SPLINE || kind == CONIC;
}

void ZRV2_drag_parametric_position::apply_goal(const ZRV2_transform_2d* t, const double*, const double*) {
  ZRV2_geometry* const geometry = geometry_of(g_node);
  // The parameter is picked anew at each goal and kept with the moved point, pairing a place on
  // the curve with where it should go. The drag kind plays no part here: a given transform is
  // applied in full.
  parameter = zrv2_curve_reference_parameter(g_node);
  geometry->evaluate(parameter, &point, nullptr, nullptr, 1, 2);
  if (t != nullptr) t->apply_to_point(point, context()->relative_tolerance);
  store_transform(t);
}

bool ZRV2_drag_offset_position::accepts_kind(int kind) const {
  return kind == OFFSET_PARAMETRIC || kind == OFFSET_ELLIPSE;
}

bool ZRV2_drag_offset_position::first_value(double* out) const {
  if (out != nullptr) *out = offset;
  return true;
}

// The offset is taken as given, without a capture from the geometry, so a missing value means 0
// rather than the present offset.
void ZRV2_drag_offset_position::apply_goal(const ZRV2_transform_2d* t, const double* first, const double*) {
  offset = first != nullptr ? *first : 0.0;
  store_transform(t);
}

bool ZRV2_drag_set_position::accepts_kind(int kind) const {
  return kind == SCALABLE_SET || kind == UNI_SCALABLE_SET || kind == SET;
}

void ZRV2_drag_set_position::apply_goal(const ZRV2_transform_2d* t, const double*, const double*) {
  if (t != nullptr) {
    second_transform = *t;
  } else {
    second_transform.set_identity();
  }
  store_transform(t);
}

// Chooses the target class from the node's kind, matching the accepts_kind tests above. The caller
// owns the result. Null comes back for a null node or a kind with no class: build then drops the
// node, while extend fails.
ZRV2_drag_to_position* zrv2_make_drag_target(ZRV2_g_node* node, int kind, ZRV2_g_node* leader) {
  if (node == nullptr) return nullptr;
  switch (node->kind()) {
    case POINT:
      return new ZRV2_drag_point_position(node, kind, leader);
    case LINE:
      return new ZRV2_drag_line_position(node, kind, leader);
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      return new ZRV2_drag_circle_position(node, kind, leader);
    case ELLIPSE:
      return new ZRV2_drag_ellipse_position(node, kind, leader);
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
      return new ZRV2_drag_parametric_position(node, kind, leader);
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      return new ZRV2_drag_offset_position(node, kind, leader);
    case SCALABLE_SET:
    case UNI_SCALABLE_SET:
    case SET:
      return new ZRV2_drag_set_position(node, kind, leader);
    default:
      return nullptr;
  }
}

// Reads only four entries of the matrix: m[0] and m[1] for a rotation about the origin, m[2] and
// m[5] for the shift. A translation kind ignores the rotation entries, so m[2] = 3, m[5] = 4 gives
// a plain shift by (3, 4). A null matrix gives the identity.
void zrv2_drag_transform_from_matrix(const double* m, int kind, double linear_resolution, ZRV2_transform_2d& out) {
  out.set_identity();
  if (m == nullptr) return;
  if (kind != kDragTranslation) out.set_rotation_about(ZRV2_vector_2d(0.0, 0.0), m[1], m[0], linear_resolution);
  out.translate(ZRV2_vector_2d(m[2], m[5]));
}

// Picks the parameter of the point that stands for the whole curve in a drag. A suitable spline
// condition is preferred; after that the choice depends on the number of discontinuities. A curve
// without geometry answers 0.
double zrv2_curve_reference_parameter(ZRV2_g_node* curve) {
  ZRV2_geometry* const geometry = geometry_of(curve);
  if (geometry == nullptr) return 0.0;
  double high = 0.0;
  double low = 0.0;
  if (!geometry->limits(high, low)) geometry->bounded_limits(high, low);
  const int count = geometry->discontinuity_count();
  // A spline: the parameter of its first condition on a point that lies away from every
  // discontinuity.
  if (ZRV2_spline_g_node* const spline = curve->kind() == SPLINE ? zrv2_as_spline_node(curve) : nullptr) {
    const double tolerance = zrv2_linear_resolution(curve->context);
    for (int k = 0; spline->conditions_in_order != nullptr && k < spline->condition_count; ++k) {
      ZRV2_ic_node* const c = spline->conditions_in_order[k];
      if (c == nullptr || (c->type() != ZRV_BS_ITYPE_COI && c->type() != ZRV_BS_ITYPE_G_COI)) continue;
      const double t = c->parameter();
      bool away = std::isfinite(t);
      for (int i = 0; away && i < count; ++i) {
        double at = 0.0;
        geometry->discontinuity_data(i, &at, nullptr, nullptr, nullptr, 1);
        away = std::fabs(t - at) > tolerance;
      }
      if (away) return t;
    }
  }
  if (count <= 0) return (low + high) * kReferenceFraction;
  double first = 0.0;
  geometry->discontinuity_data(0, &first, nullptr, nullptr, nullptr, 1);
  // With a single discontinuity the middle of the longer side is used. For limits 0 and 10 and a
  // discontinuity at 3, the far limit is 10 and the answer 6.5; one at 5 is a tie and takes the
  // low side, giving 2.5.
  if (count == 1) {
    const double far = std::fabs(first - low) >= std::fabs(high - first) ? low : high;
    return 0.5 * (first + far);
  }
  double second = 0.0;
  geometry->discontinuity_data(1, &second, nullptr, nullptr, nullptr, 1);
  // Halfway between the first two, 4 for discontinuities at 2 and 6; further ones are not
  // consulted.
  return 0.5 * (first + second);
}

// ---- Request ----

ZRV2_drag_data::~ZRV2_drag_data() { clear(); }

// Deletes the targets and then the array that holds them. Null slots are harmless to delete, and
// resetting the members lets clear run again from a later build or the destructor.
void ZRV2_drag_data::clear() {
  if (targets_ != nullptr) {
    for (int i = 0; i < target_count; ++i) delete targets_[i];
    delete[] targets_;
  }
  targets_ = nullptr;
  target_count = 0;
  follower_count = 0;
}

// Callers test the result even for an index in range, since an extend that stopped early leaves
// null slots counted in target_count.
ZRV2_drag_to_position* ZRV2_drag_data::target(int index) const {
  if (targets_ == nullptr || index < 0 || index >= target_count) return nullptr;
  return targets_[index];
}

// With a resolution of 0.001, a circle given radius 5 and a transform yields
// kDragTransformWithRadius, radius 5 alone kDragRadius, and radius 0 kDragGeneral. The negated
// comparison sends a NaN radius to kDragGeneral as well.
int ZRV2_drag_data::radius_rule_kind(ZRV2_g_node* node, const double* radius, bool has_transform) {
  if (node == nullptr || radius == nullptr || !is_circle_kind(node->kind())) return kDragGeneral;
  ZRV2_geometry* const geometry = geometry_of(node);
  const double r = zrv2_linear_resolution(geometry != nullptr ? geometry->context : nullptr);
  if (!(*radius > r)) return kDragGeneral;
  return has_transform ? kDragTransformWithRadius : kDragRadius;
}

// Shared core of the four build calls. The callables take the index in the caller's arrays, while
// targets_ is packed: if the second of three nodes has no target class, the third lands at index
// 1. Use dragged_node to match a target to its node.
template <class Kind, class Matrix, class First, class Second>
void ZRV2_drag_data::build(int n, ZRV2_g_node* const* nodes, Kind kind_of, Matrix matrix_of, First first_of,
                           Second second_of) {
  clear();
  if (n <= 0 || nodes == nullptr) return;
  targets_ = new ZRV2_drag_to_position*[static_cast<std::size_t>(n)]();
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const node = nodes[i];
    const int kind = kind_of(i);
    ZRV2_drag_to_position* const target = zrv2_make_drag_target(node, kind, nullptr);
    if (target == nullptr) continue;  // a kind without a target class is dropped
    // Stored before the goal is set, and the answer of set_goal is not looked at, so a target
    // whose goal is refused stays in the list.
    targets_[target_count++] = target;
    const double* const matrix = matrix_of(i);
    ZRV2_geometry* const geometry = geometry_of(node);
    const double r = zrv2_linear_resolution(geometry != nullptr ? geometry->context : nullptr);
    if (matrix != nullptr) {
      ZRV2_transform_2d t;
      zrv2_drag_transform_from_matrix(matrix, kind, r, t);
      target->set_goal(&t, first_of(i), second_of(i));
    } else {
      target->set_goal(nullptr, first_of(i), second_of(i));
    }
  }
}

void ZRV2_drag_data::build_with_values(int n, ZRV2_g_node* const* nodes, const double* const* transforms,
                                       const double* first, const double* second, int mode_, int request) {
  mode = mode_;
  request_kind = request;
  shared_transform = 0;
  build(
      n, nodes, [](int) { return kDragGeneral; },
      [transforms](int i) { return transforms != nullptr ? transforms[i] : nullptr; },
      [first](int i) { return first != nullptr ? first + i : nullptr; },
      [second](int i) { return second != nullptr ? second + i : nullptr; });
}

void ZRV2_drag_data::build_with_kinds(int n, ZRV2_g_node* const* nodes, const double* const* transforms,
                                      const double* values, const int* kinds, int mode_, int request) {
  mode = mode_;
  request_kind = request;
  shared_transform = 0;
  auto kind_of = [kinds](int i) {
    const int k = kinds != nullptr ? kinds[i] : kDragGeneral;
    return k >= 1 && k <= 6 ? k : kDragGeneral;
  };
  build(
      n, nodes, kind_of, [transforms](int i) { return transforms != nullptr ? transforms[i] : nullptr; },
      [values](int i) { return values != nullptr ? values + i : nullptr; },
      [values, kind_of](int i) {
        // One value array serves both radii. The value goes in as the second only for
        // kDragMinorRadius, where the ellipse target reads it; for other kinds second stays null,
        // so a value meant for the major radius cannot change the minor one.
        return values != nullptr && kind_of(i) == kDragMinorRadius ? values + i : static_cast<const double*>(nullptr);
      });
}

void ZRV2_drag_data::build_with_radii(int n, ZRV2_g_node* const* nodes, const double* const* transforms,
                                      const double* radii, int mode_, int request) {
  mode = mode_;
  request_kind = request;
  shared_transform = 0;
  build(
      n, nodes,
      [nodes, transforms, radii](int i) {
        return radius_rule_kind(nodes[i], radii != nullptr ? radii + i : nullptr,
                                transforms != nullptr && transforms[i] != nullptr);
      },
      [transforms](int i) { return transforms != nullptr ? transforms[i] : nullptr; },
      [radii](int i) { return radii != nullptr ? radii + i : nullptr; },
      [](int) { return static_cast<const double*>(nullptr); });
}

void ZRV2_drag_data::build_with_common_transform(int n, ZRV2_g_node* const* nodes, const double* matrix,
                                                 const double* radii, int mode_, int request) {
  mode = mode_;
  request_kind = request;
  build(
      n, nodes,
      [nodes, matrix, radii](int i) {
        return radius_rule_kind(nodes[i], radii != nullptr ? radii + i : nullptr, matrix != nullptr);
      },
      [matrix](int) { return matrix; }, [radii](int i) { return radii != nullptr ? radii + i : nullptr; },
      [](int) { return static_cast<const double*>(nullptr); });
  shared_transform = 1;
}

bool ZRV2_drag_data::extend(int m, ZRV2_g_node* const* leaders, ZRV2_g_node* const* followers) {
  if (m <= 0) return true;
  if (leaders == nullptr || followers == nullptr) return false;
  // A count that would overflow the target count is refused before anything grows.
  if (m > std::numeric_limits<int>::max() - target_count) return false;
  const int old_count = target_count;
  auto** grown = new ZRV2_drag_to_position*[static_cast<std::size_t>(old_count + m)]();
  // Only the pointers move to the new array, so the old array is deleted without deleting the
  // targets.
  for (int i = 0; i < old_count; ++i) grown[i] = targets_[i];
  delete[] targets_;
  targets_ = grown;
  target_count += m;
  follower_count += m;
  for (int i = 0; i < m; ++i) {
    // The entry that drags the source: any entry made so far, earlier extensions included, so a
    // follower of a follower is dragged like it.
    ZRV2_drag_to_position* leader_target = nullptr;
    // The bound covers the old entries and the followers made so far, so a chain must be listed in
    // order: with A dragged, B led by A and then C led by B works, while C listed before B finds
    // no entry for its leader.
    for (int j = 0; j < old_count + i; ++j) {
      if (targets_[j] != nullptr && targets_[j]->g_node == leaders[i]) {
        leader_target = targets_[j];
        break;
      }
    }
    const int kind = leader_target != nullptr ? leader_target->drag_kind : kDragGeneral;
    ZRV2_drag_to_position* const follower = zrv2_make_drag_target(followers[i], kind, leaders[i]);
    if (follower == nullptr) return false;
    targets_[old_count + i] = follower;
    // A follower whose source no entry drags keeps its own (empty) goal: another follower's goal
    // would move it where nothing asked it to go.
    const ZRV2_drag_to_position* source = leader_target != nullptr ? leader_target : follower;
    ZRV2_transform_2d t;
    if (source->no_transform == 0) t = source->transform;
    double first = 0.0;
    double second = 0.0;
    source->first_value(&first);
    source->second_value(&second);
    follower->set_goal(&t, &first, &second);
  }
  return true;
}

ZRV2_g_node* ZRV2_drag_data::dragged_node(int index) const {
  ZRV2_drag_to_position* const t = target(index);
  return t != nullptr ? t->g_node : nullptr;
}

// An index without a target also reads as kDragGeneral, so the kind alone does not tell whether a
// target exists.
int ZRV2_drag_data::target_kind(int index) const {
  ZRV2_drag_to_position* const t = target(index);
  return t != nullptr ? t->drag_kind : kDragGeneral;
}

double ZRV2_drag_data::first_value(int index) const {
  double v = 0.0;
  if (ZRV2_drag_to_position* const t = target(index)) t->first_value(&v);
  return v;
}

double ZRV2_drag_data::second_value(int index) const {
  double v = 0.0;
  if (ZRV2_drag_to_position* const t = target(index)) t->second_value(&v);
  return v;
}

// An entry without a leader answers its stored transform, or false when it has none. A follower's
// answer is composed from the fits of its own and its leader's position caches with the stored
// transform last, and is true even when none was stored.
bool ZRV2_drag_data::target_transform(int index, ZRV2_transform_2d* out) const {
  ZRV2_transform_2d result;
  ZRV2_drag_to_position* const t = target(index);
  if (t == nullptr) {
    if (out != nullptr) *out = result;
    return false;
  }
  if (t->leader == nullptr) {
    if (t->no_transform != 0) {
      if (out != nullptr) *out = result;
      return false;
    }
    if (out != nullptr) *out = t->transform;
    return true;
  }
  ZRV2_geometry* const follower = geometry_of(t->g_node);
  ZRV2_geometry* const leader = geometry_of(t->leader);
  ZRV2_manager_globals* const ctx = follower != nullptr ? follower->context : nullptr;
  const double angular = zrv2_angular_resolution(ctx);
  const double relative = zrv2_relative_tolerance(ctx);
  const double linear = zrv2_linear_resolution(ctx);
  auto fit = [](ZRV2_geometry* g, int selector, ZRV2_transform_2d& f) {
    if (g != nullptr && g->position_cache() != nullptr) g->position_cache()->fit_transform(&f, selector, g, 0);
  };
  ZRV2_transform_2d f1, f0, l1, l0;
  fit(follower, 1, f1);
  fit(follower, 0, f0);
  fit(leader, 1, l1);
  fit(leader, 0, l0);
  ZRV2_transform_2d own;
  if (t->no_transform == 0) own = t->transform;
  ZRV2_transform_2d l0_inverse, l1_inverse;
  l0.power(l0_inverse, -1, angular, relative, linear);
  l1.power(l1_inverse, -1, angular, relative, linear);
  // Applied in order: each step composes the next transform after the running result.
  auto then = [&](const ZRV2_transform_2d& next) {
    ZRV2_transform_2d composed;
    ZRV2_transform_2d::compose(next, composed, result, angular, relative);
    result = composed;
  };
  // Transforms do not commute in general, so the order matters. With plain shifts along x of f1 =
  // 3, f0 = 5, l0 = 2, l1 = 1 and own = 1, request kind 4 gives 3 + 5 - 2 - 1 + 1 = 6, and any
  // other kind gives 5 - 2 + 1 = 4.
  if (request_kind == 4) {
    result = f1;
    then(f0);
    then(l0_inverse);
    then(l1_inverse);
  } else {
    result = f0;
    then(l0_inverse);
  }
  then(own);
  if (out != nullptr) *out = result;
  return true;
}
