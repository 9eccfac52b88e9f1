// Level-1 value of a geometry node (ZRV2_g_node::method_weight) and the measuring records that the
// closed-form resolvers share.

#include "resolve/level_one_value.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "geometry/objects/point_line_circle.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "numeric/arm_separation.h"
#include "numeric/local_subdiagram.h"
#include "prune/cluster_services.h"
#include "resolve/level_services.h"
#include "resolve/method_choice.h"
#include "resolve/rigid_cluster.h"
#include "resolve/resolve_record.h"
#include "resolve/solution_codes.h"
#include "zrv/zrv_enums.h"

namespace {

// The linear resolution of the geometry's kit context.
double zrv2_geometry_linear_resolution(const ZRV2_geometry* g) {
  return zrv2_linear_resolution(g != nullptr ? g->context : nullptr);
}

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

// Verdicts rather than measurements. The sine that zrv2_star_pair_weight returns lies in 0 to 1,
// so 2 and -1 cannot be mistaken for it, while 1 is also its value for perpendicular directions.
constexpr double kAlwaysGood = 1.0;
constexpr double kNotMeasurable = 2.0;
constexpr double kImpossible = -1.0;
constexpr std::uint32_t kImpliedFlag = 0x2;

using zrv2_node_reads::is_circle_kind;

using zrv2_node_reads::geometry_of;

// The offset root stands in for the node where it has one, so the measurement uses the root's
// geometry; otherwise the node's own is taken.
ZRV2_geometry* root_geometry_of(ZRV2_g_node* g) {
  ZRV2_g_node* const root = g != nullptr ? g->get_offset_root() : nullptr;
  return geometry_of(root != nullptr ? root : g);
}

// Null nodes and nodes without a positive class both become 0, which has_constraint_to_class
// refuses, so two unclassified nodes do not match each other.
int positive_class(const ZRV2_g_node* g) { return g != nullptr && g->identity_class > 0 ? g->identity_class : 0; }

// An active constraint of the kind from g whose other end has the positive identity class.
bool has_constraint_to_class(ZRV2_g_node* g, int kind, int identity) {
  if (g == nullptr || identity <= 0) return false;
  bool found = false;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (!found && d != nullptr && d->kind == kind && far != nullptr && far->identity_class == identity) found = true;
  });
  return found;
}

// The links of a stack in push order (the list order of the collectors).
int in_push_order(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_h_node** out, int capacity) {
  const int n = static_cast<int>(stack.count());
  int k = 0;
  // Index 0 is the link pushed last, so the walk goes down from the highest index: a, b, c pushed
  // in turn come out as a, b, c. The result is the size of the whole stack, even when capacity cut
  // the copying short.
  for (int i = n - 1; i >= 0 && k < capacity; --i) out[k++] = stack.at(static_cast<std::size_t>(i));
  return n;
}

// Unit locus direction of a measuring record at its geometry A: the reference line's direction, or
// the perpendicular of the arm from A towards the reference.
bool locus_direction(ZRV2_resolve_record& r, ZRV2_vector_2d& out) {
  if (r.geometry_a == nullptr || r.geometry_b == nullptr) return false;
  if (r.geometry_b->reference_kind() == 1) {
    r.geometry_b->reference_direction(out, 1);
  } else {
    ZRV2_vector_2d a, b;
    r.geometry_a->reference_point(a, 1);
    zrv2_project_point_to_geometry(b, a, r.geometry_b, nullptr);
    // The arm from A to its nearest point on the reference is turned by a quarter: A = (0, 0) and
    // b = (3, 0) give (0, 3), later scaled to (0, 1).
    out.assign(-(b.y - a.y), b.x - a.x);
  }
  const double length = ZRV2_vector_2d::length(out);
  // When A already lies on the reference the arm has no length and no direction can be derived;
  // the caller must then treat the pair as not measurable.
  if (!(length > 0.0)) return false;
  out.assign(out.x / length, out.y / length);
  return true;
}

// The copy proxies of the aligned second record live for one measurement.
struct AlignedCopies {
  std::unique_ptr<ZRV2_copy_geometry> own;
  std::unique_ptr<ZRV2_copy_geometry> partner;
};

}  // namespace

// ---- Measuring records ----

void zrv2_dimension_side_record_init(ZRV2_resolve_record* record, ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b,
                                     ZRV2_dimension_data* data, int a_first, std::uint32_t help_point_flags,
                                     double value) {
  if (record == nullptr) return;
  record->value = value;
  record->help_parameter_count_a = 0;
  record->help_parameter_count_b = 0;
  record->geometry_a = geometry_a;
  record->geometry_b = geometry_b;
  record->data = data;
  record->a_first = a_first;
  record->help_point_flags = help_point_flags;
  record->geometry_c = nullptr;
  record->non_negative_distance = 1;
  if (data != nullptr && geometry_a != nullptr) {
    const int kind = data->kind;
    const double lin = zrv2_geometry_linear_resolution(geometry_a);
    // The flag is cleared for a clearly negative distance. A value between minus the resolution
    // and 0 is taken as rounding and keeps it at 1, as do missing data or a missing first
    // geometry.
    if ((kind == DISTANCE || kind == DIRECTED_DISTANCE) && data->value(geometry_a->context) < -lin)
      record->non_negative_distance = 0;
  }
}

int zrv2_dimension_side_record(ZRV2_h_node* link, ZRV2_resolve_record* record, int with_target) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || record == nullptr) return 0;
  ZRV2_geometry* const a = root_geometry_of(link->owner_node());
  ZRV2_geometry* const b = root_geometry_of(far_node(link));
  // Geometry A is the side that owns this link, which need not be the constraint's first end, so
  // the record notes which end it is.
  const int first = link == d->first_link() ? 1 : 0;
  if (with_target == 0) {
    zrv2_dimension_side_record_init(record, a, b, d->dimension_data(), first,
                                    static_cast<std::uint32_t>(zrv2_d_node_sense(d, 2)), 0.0);
    return 1;
  }
  int kind = 0;
  double value = 0.0;
  // A constraint without a target value leaves the record untouched, so the caller must test the
  // result before reading it. With a target the sense flags stay 0; without one they are filled
  // and the value is 0.
  if (d->target_value(&kind, &value) == 0) return 0;
  zrv2_dimension_side_record_init(record, a, b, d->dimension_data(), first, 0, value);
  return 1;
}

// ---- Location sharing ----

int zrv2_inputs_share_location_plain(ZRV2_h_node* l1, ZRV2_h_node* l2) {
  // Recognises a point held on a circle and on a line through that circle's centre. Such a line
  // meets the circle at right angles, so method_weight answers 2 for the pair without measuring
  // it.
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  ZRV2_g_node* const own = l1 != nullptr ? l1->owner_node() : nullptr;
  if (d1 == nullptr || d2 == nullptr || own == nullptr || own->kind() != kGKindPoint) return 0;
  if (d1->kind != COINCIDENT || d2->kind != COINCIDENT) return 0;
  if (!zrv2_walk::same_identity_class(own, l2->owner_node())) return 0;
  ZRV2_g_node* circle = far_node(l1);
  ZRV2_g_node* line = far_node(l2);
  // The two constraints may come in either order; after the exchange the kinds are tested again,
  // so two lines are refused.
  if (!is_circle_kind(circle)) std::swap(circle, line);
  if (!is_circle_kind(circle) || line == nullptr || line->kind() != kGKindLine) return 0;
  ZRV2_g_node* const centre = circle->find_centre_point(0);
  if (centre == nullptr) return 0;
  return line->find_best_coincident_constraint(centre, nullptr, nullptr) != 0 ? 1 : 0;
}

int zrv2_inputs_share_location(ZRV2_h_node* l1, ZRV2_h_node* l2) {
  ZRV2_g_node* const own = l1 != nullptr ? l1->owner_node() : nullptr;
  if (own == nullptr || l2 == nullptr) return 0;
  ZRV2_idimension_system* const system = own->dimension_system();
  // Outside freedom analysis the narrower test above decides. Inside it, tangencies count as well
  // as coincidences, and partners are compared by identity class rather than by node.
  if (system == nullptr || system->in_freedom_analysis() == 0) return zrv2_inputs_share_location_plain(l1, l2);
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  if (d1 == nullptr || d2 == nullptr) return 0;
  if ((d1->kind != COINCIDENT && d1->kind != TANGENT) || (d2->kind != COINCIDENT && d2->kind != TANGENT)) return 0;
  ZRV2_g_node* const p1 = far_node(l1);
  ZRV2_g_node* const p2 = far_node(l2);
  if (p1 == nullptr || p2 == nullptr) return 0;
  switch (own->kind()) {
    case kGKindPoint: {
      // A point on two curves that touch each other sits at their contact, where both give the
      // same direction.
      if (has_constraint_to_class(p1, TANGENT, positive_class(p2))) return 1;
      if (!zrv2_walk::same_identity_class(own, l2->owner_node())) return 0;
      auto centre_on_line = [](ZRV2_g_node* circle, ZRV2_g_node* line) {
        // -1 means that the arguments are not a circle followed by a line, so the other order is
        // still to be tried; 0 and 1 are final answers.
        if (!is_circle_kind(circle) || line->kind() != kGKindLine) return -1;
        ZRV2_g_node* const centre = circle->find_centre_point(0);
        return centre != nullptr && has_constraint_to_class(line, COINCIDENT, positive_class(centre)) ? 1 : 0;
      };
      const int direct = centre_on_line(p1, p2);
      if (direct >= 0) return direct;
      const int swapped = centre_on_line(p2, p1);
      return swapped > 0 ? 1 : 0;
    }
    // The line counts as sharing its location when its two partners coincide with one another or
    // are two circles tangent to one another.
    case kGKindLine:
      if (has_constraint_to_class(p1, COINCIDENT, positive_class(p2))) return 1;
      return is_circle_kind(p1) && is_circle_kind(p2) && has_constraint_to_class(p1, TANGENT, positive_class(p2)) ? 1
                                                                                                                  : 0;
    case kGKindCircle:
      return has_constraint_to_class(p1, COINCIDENT, positive_class(p2)) ? 1 : 0;
    default:
      return 0;
  }
}

// ---- Star pairs ----

int zrv2_star_spoke_measure(ZRV2_h_node* link, int* equations, int* angular) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || equations == nullptr || angular == nullptr) return 0;
  // These kinds are refused before the outputs are written, so the caller must not read them after
  // this 0.
  if (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE || d->kind == PARAMETER_VALUE) return 0;
  if (d->is_angular() != 0) {
    *equations = 0;
    *angular = 1;
    return 1;
  }
  // A star in these states counts as angular and gives one equation less: a count of 2 is reported
  // as 1.
  if (d->get_star_node() != nullptr && d->star_in_state_2_or_3() != 0) {
    *equations = d->equation_count() - 1;
    *angular = 1;
    return 1;
  }
  *equations = d->equation_count();
  *angular = 0;
  // The outputs are filled even when the answer is 0, which here says that the constraint is no
  // star spoke.
  return d->is_star_spoke() != 0 ? 1 : 0;
}

double zrv2_star_pair_weight(ZRV2_h_node* l1, ZRV2_h_node* l2) {
  int e1 = 0, g1 = 0, e2 = 0, g2 = 0;
  if (zrv2_star_spoke_measure(l1, &e1, &g1) == 0 || zrv2_star_spoke_measure(l2, &e2, &g2) == 0) return kNotMeasurable;
  // The order of these tests matters. One positional equation beside an angular link answers 2
  // first, so that two angular links reach the -1 below: (0, 1) and (0, 1) as equations and
  // angular give -1, while (1, 0) and (0, 1) give 2.
  if (e1 == 1 && g2 == 1) return kNotMeasurable;
  if (e2 == 1 && g1 == 1) return kNotMeasurable;
  if (e2 != 1 && g1 == 1 && g2 == 1) return kImpossible;
  // From here on both links carry exactly one equation, so each has a single direction that can be
  // compared.
  if (e1 != 1 || e2 != 1) return kNotMeasurable;
  ZRV2_vector_2d directions[2];
  ZRV2_h_node* const links[2] = {l1, l2};
  for (int i = 0; i < 2; ++i) {
    ZRV2_d_node* const d = constraint_of(links[i]);
    ZRV2_g_node* const own = links[i]->owner_node();
    if (d->get_star_node() != nullptr) {
      ZRV2_g_node* const third = d->get_star_third_end();
      const int k = own != nullptr ? own->kind() : -1;
      // A star link is measurable just for a symmetry whose third end is another node with
      // geometry, and for a point or circle as owner; the third end's direction then serves as the
      // locus direction.
      if (third == own || (k != kGKindPoint && !is_circle_kind(own)) || d->kind != SYMMETRY || third == nullptr ||
          third->geometry_object() == nullptr)
        return kNotMeasurable;
      third->geometry_object()->reference_direction(directions[i], 1);
      const double length = ZRV2_vector_2d::length(directions[i]);
      if (!(length > 0.0)) return kNotMeasurable;
      directions[i].assign(directions[i].x / length, directions[i].y / length);
    } else {
      ZRV2_resolve_record record(nullptr, nullptr, nullptr);
      if (zrv2_dimension_side_record(links[i], &record, 0) == 0 || !locus_direction(record, directions[i]))
        return kNotMeasurable;
    }
  }
  // Both directions have unit length, so this is the sine of the angle between them: 0 when
  // parallel, 0.5 at 30 degrees and 1 at a right angle.
  return std::fabs(ZRV2_vector_2d::cross(directions[0], directions[1]));
}

namespace {

// A temporary line holding the symmetry axis of two geometries; null when there is none.
std::unique_ptr<ZRV2_line> axis_line(ZRV2_geometry* a, ZRV2_geometry* b, int mode) {
  if (a == nullptr || b == nullptr) return nullptr;
  // The starting point and direction are placeholders for symmetry_axis_with to fill; a failed
  // call drops the line. On success the caller owns it.
  auto line = ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0),
                                                        a->solve_state, a->context);
  if (!a->symmetry_axis_with(b, mode, line.get())) return nullptr;
  return line;
}

}  // namespace

double zrv2_midstar_pair_weight(ZRV2_h_node* l1, ZRV2_h_node* l2) {
  ZRV2_h_node* const links[2] = {l1, l2};
  ZRV2_resolve_record records[2] = {ZRV2_resolve_record(nullptr, nullptr, nullptr),
                                    ZRV2_resolve_record(nullptr, nullptr, nullptr)};
  // The records hold plain pointers into these lines, so the axes must live until the separation
  // has been computed.
  std::unique_ptr<ZRV2_line> axes[2];
  for (int i = 0; i < 2; ++i) {
    ZRV2_d_node* const d = constraint_of(links[i]);
    if (d == nullptr) return kNotMeasurable;
    ZRV2_geometry* const own = geometry_of(links[i]->owner_node());
    ZRV2_geometry* reference = nullptr;
    // The reference depends on the link: the third end for a MIDSTAR_END, a temporary symmetry
    // axis of the first two ends for other stars, and the far node for a plain constraint.
    if (d->kind == MIDSTAR_END) {
      reference = geometry_of(d->get_star_third_end());
    } else if (d->get_star_node() != nullptr) {
      ZRV2_dimension_data* const data = d->dimension_data();
      // The axis mode comes from the constraint's data; a star without data uses 1.
      const int mode = data != nullptr ? data->alignment_attribute(2) : 1;
      axes[i] = axis_line(geometry_of(d->get_star_first_end()), geometry_of(d->get_star_second_end()), mode);
      reference = axes[i].get();
    } else {
      reference = geometry_of(far_node(links[i]));
    }
    if (own == nullptr || reference == nullptr) return kNotMeasurable;
    zrv2_dimension_side_record_init(&records[i], own, reference, d->dimension_data(),
                                    links[i] == d->first_link() ? 1 : 0,
                                    static_cast<std::uint32_t>(zrv2_d_node_sense(d, 2)), 0.0);
  }
  return zrv2_star_arm_separation(&records[0], &records[1]);
}

double zrv2_two_spoke_pairs_weight(ZRV2_stack<ZRV2_h_node>& links) {
  // A refusal in this function answers 0, unlike the other pair weights, which answer 2. The
  // caller therefore sees an unmatched set of four as a pair without separation.
  if (links.count() != 4) return 0.0;
  ZRV2_h_node* four[4] = {nullptr, nullptr, nullptr, nullptr};
  in_push_order(links, four, 4);
  ZRV2_h_node* pairs[4] = {nullptr, nullptr, nullptr, nullptr};
  // The four links are regrouped so that entries 0 and 1 form the first pair and 2 and 3 the
  // second. Each pair then acts as one locus, the symmetry axis of its two far geometries.
  if (zrv2_match_star_spokes(four, pairs) == 0) return 0.0;
  ZRV2_resolve_record records[2] = {ZRV2_resolve_record(nullptr, nullptr, nullptr),
                                    ZRV2_resolve_record(nullptr, nullptr, nullptr)};
  std::unique_ptr<ZRV2_line> axes[2];
  for (int i = 0; i < 2; ++i) {
    ZRV2_h_node* const a = pairs[2 * i];
    ZRV2_h_node* const b = pairs[2 * i + 1];
    ZRV2_d_node* const da = constraint_of(a);
    ZRV2_d_node* const db = constraint_of(b);
    if (da == nullptr || db == nullptr) return 0.0;
    axes[i] = axis_line(geometry_of(far_node(a)), geometry_of(far_node(b)), zrv2_half_space_relation(da, db));
    ZRV2_geometry* const point = geometry_of(a->owner_node());
    if (axes[i] == nullptr || point == nullptr) return 0.0;
    zrv2_dimension_side_record_init(&records[i], point, axes[i].get(), da->dimension_data(), 1, 0, 0.0);
  }
  return zrv2_star_arm_separation(&records[0], &records[1]);
}

double zrv2_equal_pair_weight(ZRV2_g_node* node) {
  if (node == nullptr) return kNotMeasurable;
  ZRV2_stack<ZRV2_h_node> links;
  // The links are collected with the node's own method, so its star, cluster or plain rules decide
  // what counts towards the three that are required.
  node->collect_weight_inputs(links, node->resolution_method);
  ZRV2_h_node* first = nullptr;
  ZRV2_h_node* second = nullptr;
  ZRV2_h_node* third = nullptr;
  if (links.count() != 3 || zrv2_equal_pair_and_third(links, &first, &second, &third) == 0) return kNotMeasurable;
  // The equal pair is replaced by one locus, the symmetry axis of its far geometries. That leaves
  // two arms, this axis and the third constraint, for the common separation measure.
  auto axis = axis_line(geometry_of(far_node(first)), geometry_of(far_node(second)), 1);
  ZRV2_geometry* const own = root_geometry_of(node);
  if (axis == nullptr || own == nullptr) return kNotMeasurable;
  ZRV2_resolve_record r1(nullptr, nullptr, nullptr);
  zrv2_dimension_side_record_init(&r1, own, axis.get(), nullptr, 1, 0, 0.0);
  r1.non_negative_distance = 1;
  ZRV2_resolve_record r2(nullptr, nullptr, nullptr);
  if (zrv2_dimension_side_record(third, &r2, 0) == 0) return kNotMeasurable;
  return zrv2_star_arm_separation(&r1, &r2);
}

// ---- Circle tests ----

bool ZRV2_g_node::tangent_lines_meet_on_point() {
  // Two different tangents of a circle cannot meet on the circle itself, since it has one tangent
  // at each of its points. A point tied to this node and to both lines therefore makes
  // method_weight answer -1.
  ZRV2_stack<ZRV2_h_node> tangents;
  collect_constraints_of_kind(TANGENT, tangents);
  const int n = static_cast<int>(tangents.count());
  if (n < 2) return false;
  const int own_class = positive_class(this);
  // Earlier means pushed earlier: the higher index.
  for (int i = n - 1; i >= 1; --i) {
    // A point on both lines is also found from the first line alone, so each pair is visited once.
    for (int j = i - 1; j >= 0; --j) {
      ZRV2_g_node* const li = far_node(tangents.at(static_cast<std::size_t>(i)));
      ZRV2_g_node* const lj = far_node(tangents.at(static_cast<std::size_t>(j)));
      if (li == nullptr || lj == nullptr || li->kind() != kGKindLine || lj->kind() != kGKindLine) continue;
      ZRV2_stack<ZRV2_h_node> coincidences;
      li->collect_constraints_of_kind(COINCIDENT, coincidences);
      for (std::size_t c = 0; c < coincidences.count(); ++c) {
        ZRV2_g_node* const x = far_node(coincidences.at(c));
        if (x == nullptr || x->kind() != kGKindPoint) continue;
        ZRV2_stack<ZRV2_h_node> at_x;
        x->collect_constraints_of_kind(COINCIDENT, at_x);
        // The point needs at least three coincidences: with both lines and with this node.
        if (at_x.count() < 3) continue;
        bool meets_own = false;
        bool meets_other = false;
        for (std::size_t k = 0; k < at_x.count(); ++k) {
          ZRV2_g_node* const y = far_node(at_x.at(k));
          // Partners without a positive class are passed over, so an own class of 0 can match
          // nothing.
          if (y == nullptr || y->identity_class <= 0) continue;
          if (y->identity_class == own_class) meets_own = true;
          if (y->identity_class == lj->identity_class) meets_other = true;
        }
        if (meets_own && meets_other) return true;
      }
    }
  }
  return false;
}

bool ZRV2_g_node::two_points_and_tangent_curve() {
  // With exactly three active links, one curve and two points leave no room for a further
  // constraint. A DISTANCE counts towards the curve or the points, depending on its far node.
  if (end_links == nullptr || end_links->active_count != 3) return false;
  int curve_links = 0;
  int point_links = 0;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr) return;
    if ((d->kind == TANGENT || d->kind == DISTANCE) && zrv2_is_curve_node(far) != 0) ++curve_links;
    if ((d->kind == COINCIDENT || d->kind == DISTANCE) && far->kind() == kGKindPoint) ++point_links;
  });
  return curve_links == 1 && point_links == 2;
}

// ---- The value ----

void ZRV2_g_node::collect_weight_inputs(ZRV2_stack<ZRV2_h_node>& stack, int method) {
  // Methods 5 and 6 replace the plain walk: the star method takes its pair links, the cluster
  // method the links that cross the cluster's boundary, which may belong to other nodes than this
  // one.
  if (method == 6) {
    collect_star_pair_links(stack, nullptr, 1);
    return;
  }
  if (method == 5) {
    collect_cluster_boundary_links(stack, support_relation);
    return;
  }
  bool equal_radius_seen = false;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    // Implied constraints, parameter values and loop spokes are left out, so the number of inputs,
    // which selects the branch in method_weight, does not include them.
    if (d == nullptr || d->test_flag(kImpliedFlag) || d->kind == PARAMETER_VALUE || d->is_loop_spoke() != 0) return;
    if (d->kind == EQUAL_RADIUS) {
      // Of several equal radius constraints the first one met is kept; more of them would raise
      // the count without adding a different kind of input.
      if (equal_radius_seen) return;
      equal_radius_seen = true;
    }
    stack.push(link);
  });
}

double ZRV2_g_node::method_weight() {
  const int method = resolution_method;
  const int k = kind();
  // Methods with a fixed, delegated or stored weight return here. Method 1 does so for four kinds;
  // its other nodes go on to the general measurement with the methods not listed.
  switch (method) {
    case 1:
      if (k == kGKindLine || k == kGKindParametric || k == kGKindSpline || k == kGKindConic) return kAlwaysGood;
      break;
    case 2:
    case 3:
    case 19:
      return kAlwaysGood;
    case 6:
      return star_method_weight();
    case 7:
    case 8:
      return support_method_weight();
    case 15:
    case 16:
    case 21:
    case 22:
      return cached_method_weight;
    case 20:
      return zrv2_equal_pair_weight(this);
    default:
      break;
  }
  // These two arrangements are refused before any inputs are collected, whatever the measured
  // separation would have been.
  if (is_circle_kind(this) && (tangent_lines_meet_on_point() || two_points_and_tangent_curve())) return kImpossible;
  if (zrv2_is_internal_kind(k) || k == kGKindLinearPattern || k == kGKindCircularPattern) return kNotMeasurable;

  ZRV2_stack<ZRV2_h_node> collected;
  collect_weight_inputs(collected, method);
  ZRV2_stack<ZRV2_h_node> inputs;  // kept inputs, the first one at the bottom
  bool equal_radius_input = false;
  // Reading from the highest index and pushing again keeps the original order. Equal radius links
  // are dropped from the inputs but remembered, because they bar the free circle branch at the
  // end.
  for (std::size_t i = collected.count(); i-- > 0;) {
    ZRV2_h_node* const link = collected.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->kind == PARAMETER_VALUE) continue;
    if (d->kind == EQUAL_RADIUS) {
      equal_radius_input = true;
      continue;
    }
    inputs.push(link);
  }
  const std::size_t n = inputs.count();
  // A single input leaves no second direction to compare with.
  if (n < 2) return kNotMeasurable;
  if (n == 3) {
    if (k == kGKindEllipse) return kNotMeasurable;
    // Three inputs have no single pair to measure, so the weight comes from a local solve; a solve
    // that does not answer 1 gives 0.
    ZRV2_local_subdiagram local(this, support_relation, context, global_data, 0, 0);
    double result = 0.0;
    return local.solve(&result, 0) == 1 ? result : 0.0;
  }
  if (n == 4) return k == kGKindPoint ? zrv2_two_spoke_pairs_weight(inputs) : kNotMeasurable;
  if (n > 4) return 0.0;

  // The kept links retain push order from the top down, so index 1 of the two is the first input.
  ZRV2_h_node* const l1 = inputs.at(1);
  ZRV2_h_node* const l2 = inputs.at(0);
  ZRV2_d_node* const c1 = constraint_of(l1);
  ZRV2_d_node* const c2 = constraint_of(l2);
  if (k == kGKindEllipse) return kNotMeasurable;
  if (c1->is_minimum_d_node() != 0 || c2->is_minimum_d_node() != 0) return kNotMeasurable;
  ZRV2_h_node* const star_link = c1->kind == MIDSTAR_CEN ? l1 : (c2->kind == MIDSTAR_CEN ? l2 : nullptr);
  if (star_link != nullptr) {
    ZRV2_d_node* const s = constraint_of(star_link);
    ZRV2_g_node* const p = far_node(star_link);
    ZRV2_g_node* const first = s->get_star_first_end();
    ZRV2_g_node* const second = s->get_star_second_end();
    // The star centre is held on a line that already carries both star ends, the first of them a
    // point. The line follows from the ends, so the pair is not measured.
    if (p != nullptr && p->kind() == kGKindLine && first != nullptr && second != nullptr &&
        first->kind() == kGKindPoint && p->find_coincident_constraint(first, nullptr, nullptr) != 0 &&
        p->find_coincident_constraint(second, nullptr, nullptr) != 0)
      return kNotMeasurable;
  }
  const auto is_midstar = [](ZRV2_d_node* d) { return d->kind == MIDSTAR_CEN || d->kind == MIDSTAR_END; };
  // MIDSTAR kinds are sorted out before the general star test, so they reach the routine that
  // knows their third end or axis.
  if (is_midstar(c1) || is_midstar(c2)) return zrv2_midstar_pair_weight(l1, l2);
  if (c1->get_star_node() != nullptr || c2->get_star_node() != nullptr) return zrv2_star_pair_weight(l1, l2);

  ZRV2_resolve_record r1(nullptr, nullptr, nullptr);
  ZRV2_resolve_record r2(nullptr, nullptr, nullptr);
  zrv2_dimension_side_record(l1, &r1, 0);
  zrv2_dimension_side_record(l2, &r2, 0);
  ZRV2_geometry* const own_1 = geometry_of(l1->owner_node());
  ZRV2_geometry* const own_2 = geometry_of(l2->owner_node());
  ZRV2_geometry* const partner_2 = geometry_of(far_node(l2));
  ZRV2_idimension_system* const system = dimension_system();
  // With method 5 the two inputs may sit on different nodes of the cluster. The second node and
  // its partner are then copied and moved onto the first node, so that both arms are measured from
  // the same place and the real geometry is left alone.
  const bool moved_copies = method == 5 && system != nullptr && system->in_freedom_analysis() != 0 && own_1 != nullptr;
  // The copies are read only by the freedom analysis below. Elsewhere they are made only where a
  // position cache list would take note of them (making one is then not free of effects); otherwise
  // making and dropping them changes nothing, and the weight is asked for every node at every step.
  const auto copy_of = [moved_copies](ZRV2_geometry* g) -> std::unique_ptr<ZRV2_copy_geometry> {
    if (g == nullptr) return nullptr;
    if (!moved_copies && zrv2_position_cache_list(g->context) == nullptr) return nullptr;
    return ZRV2_copy_geometry::construct_copy_of(*g);
  };
  std::unique_ptr<ZRV2_copy_geometry> k1 = copy_of(own_2);
  std::unique_ptr<ZRV2_copy_geometry> k2 = copy_of(partner_2);
  if (moved_copies && k1 != nullptr && k2 != nullptr) {
    if (k == kGKindLine) {
      ZRV2_vector_2d u, v, p;
      own_1->reference_direction(u, 1);
      own_2->reference_direction(v, 1);
      // Lines pointing in opposite directions are first matched by a half turn, given as sine 0
      // and cosine -1.
      if (ZRV2_vector_2d::dot(u, v) < 0.0) {
        k1->reference_point(p, 1);
        k1->rotate_about(p, 0.0, -1.0, 0);
      }
    }
    ZRV2_transform_2d onto;
    // If no transform is found, the second record keeps the original geometries and is measured
    // where they are.
    if (zrv2_coincidence_transform(onto, k1.get(), own_1, nullptr, nullptr, 0) != 0) {
      // One transform moves both copies, which preserves the position of the node relative to its
      // partner unless the half turn came first.
      zrv2_apply_transform(onto, k1.get());
      zrv2_apply_transform(onto, k2.get());
      r2.geometry_a = k1.get();
      r2.geometry_b = k2.get();
    }
  }
  // A shared location is tested before the distance check and the measurement, so it answers 2
  // even where those would give another weight.
  if (zrv2_inputs_share_location(l1, l2) != 0) return kNotMeasurable;
  if (r1.geometry_a != nullptr && r1.geometry_a->kind() == kGKindPoint && r1.geometry_b != nullptr &&
      r2.geometry_b != nullptr) {
    ZRV2_geometry* circle = r1.geometry_b;
    ZRV2_geometry* line = r2.geometry_b;
    if (circle->kind() != kGKindCircle) std::swap(circle, line);
    if (circle->kind() == kGKindCircle && line->kind() == kGKindLine) {
      ZRV2_vector_2d centre;
      circle->circle_center(centre, 1);
      // The line misses the circle at the present sizes, so the two have no common point. With
      // radius 2 a distance of 3 gives -1, while 2 is a tangent line and goes on to the
      // measurement.
      if (zrv2_distance_point_to_line(centre, line) >
          circle->circle_radius(1) + zrv2_geometry_linear_resolution(circle))
        return kImpossible;
    }
  }
  // A circle with a free radius has three unknowns, so it is judged apart. An equal radius input
  // rules this out, and a cluster must also pass its own test.
  if (is_circle_kind(this) && is_unconstrained_circle() && !equal_radius_input &&
      (method != 5 || circle_cluster_resolvable(support_relation) != 0)) {
    const int on_centre = (l1->acts_on_circle_centre() != 0 ? 1 : 0) + (l2->acts_on_circle_centre() != 0 ? 1 : 0);
    // Equation counts of 2 and 1 make three, one for each unknown. One link on the centre with the
    // other on the curve is accepted likewise, without measuring the arms.
    if (c1->equation_count() + c2->equation_count() == 3 || on_centre == 1) return kAlwaysGood;
    return zrv2_circle_arm_separation(&r1, &r2);
  }
  // What is left is one plain pair of arms, including circles whose radius is constrained.
  return zrv2_star_arm_separation(&r1, &r2);
}
