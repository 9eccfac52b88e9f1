// Same-class constraints (L05) and duplicate constraints (L06). Both run in every pass and the loop
// ignores their answers; they only release constraints, add the internal coincidences a released
// symmetry still implies, and collapse patterns that map a geometry onto itself.

#include "prune/duplicate_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "foundation/containers/flat_index.h"
#include "foundation/containers/short_list.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/help_point_placement.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/cluster_collect.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/free_p_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/constraint_link_record.h"
#include "prune/over_definition_rules.h"
#include "prune/redundancy_passes.h"
#include "resolve/resolve_record.h"
#include "sets/pattern_node.h"
#include "splines/ic_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Flag bits of the help-parameter states read by the keep rank.
constexpr std::uint32_t kHelpState20 = ZRV2_d_node::kHelpParameterLinks;    // 0x20
constexpr std::uint32_t kHelpState40 = ZRV2_d_node::kParameterValueMember;  // 0x40
constexpr std::uint32_t kHelpState80 = ZRV2_d_node::kParameterVariable;
constexpr std::uint32_t kHelpStates = kHelpState20 | kHelpState40 | kHelpState80;

using zrv2_kinds::is_circle_kind;
bool is_free_curve_kind(int k) {
  return k == kGKindEllipse || k == kGKindParametric || k == kGKindSpline || k == kGKindConic ||
         k == kGKindOffsetParametric || k == kGKindOffsetEllipse;
}
using zrv2_kinds::is_set_kind;
using zrv2_node_reads::kind_or_none;

ZRV2_model_statistics* counts_of(ZRV2_g_node_list* list) {
  ZRV2_idimension_system* const system = list != nullptr ? list->system_owner() : nullptr;
  return system != nullptr ? &system->counts : nullptr;
}

int pattern_collapses_of(ZRV2_g_node* g) {
  ZRV2_idimension_system* const system = g != nullptr ? g->dimension_system() : nullptr;
  return system != nullptr ? system->counts.folded_patterns : 0;
}

bool is_protected(ZRV2_d_node* d) { return d->test_flag(ZRV2_d_node::kHeld); }

// Releases REDUNDANT and, for the help-parameter ranks, clears the help-parameter states.
bool release_redundant(ZRV2_d_node* d, int rank) {
  if (d->release_with_status(REDUNDANT) == 0) return false;
  if (rank >= 2 && rank <= 4) d->d_flags &= ~kHelpStates;
  return true;
}

// A pattern that maps a geometry onto itself: its instances become IDENTICAL.
void collapse_pattern(ZRV2_pattern_node* pattern, ZRV2_d_node_list* internal) {
  pattern->collapse(internal);
  if (ZRV2_idimension_system* const system = pattern->dimension_system()) ++system->counts.folded_patterns;
}

// The free help-parameter node of a constraint's link at g, or null.
ZRV2_p_node* free_help_parameter(ZRV2_g_node* g, ZRV2_h_node* link) {
  ZRV2_p_node* const p = g != nullptr ? zrv2_find_p_node_of_link(g, link) : nullptr;
  return p != nullptr ? zrv2_find_free_p_node(p, 0) : nullptr;
}

// At the shared g_node `g`, both constraints have free help parameters that the curve does not
// take for one place.
bool parameters_differ_at(ZRV2_g_node* g, ZRV2_h_node* a, ZRV2_h_node* b) {
  ZRV2_p_node* const pa = free_help_parameter(g, a);
  ZRV2_p_node* const pb = free_help_parameter(g, b);
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (pa == nullptr || pb == nullptr || geometry == nullptr) return false;
  return !geometry->parameters_coincide(zrv2_p_node_parameter(pa), zrv2_p_node_parameter(pb));
}

// Links S (at T, far end F) and Q (at F', far end G in T's class) sit at different help parameters
// at either end.
bool links_at_different_parameters(ZRV2_h_node* s, ZRV2_h_node* q) {
  if (parameters_differ_at(s->owner_node(), s, q->partner)) return true;
  return parameters_differ_at(q->owner_node(), s->partner, q);
}

// Help-point states of the two constraints at a shared g_node, both known and different.
bool help_point_states_differ(ZRV2_h_node* s, ZRV2_h_node* q) {
  struct End {
    ZRV2_g_node* g;
    ZRV2_h_node* a;
    ZRV2_h_node* b;
  };
  const End ends[] = {{s->owner_node(), s, q->partner}, {q->owner_node(), s->partner, q}};
  for (const End& e : ends) {
    ZRV2_p_node* const pa = e.g != nullptr && e.a != nullptr ? zrv2_find_p_node_of_link(e.g, e.a) : nullptr;
    ZRV2_p_node* const pb = e.g != nullptr && e.b != nullptr ? zrv2_find_p_node_of_link(e.g, e.b) : nullptr;
    if (pa == nullptr || pb == nullptr) continue;
    const int sa = zrv2_p_node_help_point_state(pa);
    const int sb = zrv2_p_node_help_point_state(pb);
    if (sa != 2 && sb != 2 && sa != sb) return true;
  }
  return false;
}

// Where the constraint of `link` meets the curve `curve` (one of its two end geometries, `other` the
// other one): the constraint's help point on the curve when its data carries one, else the point of
// the curve nearest the other geometry. False when neither can be had.
bool contact_on_curve(ZRV2_d_node* d, ZRV2_geometry* curve, ZRV2_geometry* other, ZRV2_vector_2d& out) {
  if (d == nullptr || curve == nullptr || other == nullptr) return false;
  ZRV2_dimension_data* const data = d->dimension_data();
  if (data != nullptr && data->has_help_point_on(curve) != 0) {
    zrv2_dimension_point_position(out, curve, data);
    return std::isfinite(out.x) && std::isfinite(out.y);
  }
  ZRV2_vector_2d on_other;
  int unsupported = 0;
  zrv2_closest_points(on_other, out, curve, other, &unsupported);
  return unsupported == 0 && std::isfinite(out.x) && std::isfinite(out.y);
}

// The end link of one constraint of a pair on its free curve: `near` is the end link on the side the
// pair is compared at (its owner's geometry is taken first when it is a free curve), `far` the
// constraint's other end link. Null when neither end is a free curve.
ZRV2_h_node* curve_link(ZRV2_h_node* near, ZRV2_h_node* far) {
  if (near == nullptr || far == nullptr) return nullptr;
  ZRV2_g_node* const gn = near->owner_node();
  ZRV2_g_node* const gf = far->owner_node();
  if (gn == nullptr || gf == nullptr) return nullptr;
  return is_free_curve_kind(gn->kind()) ? near : is_free_curve_kind(gf->kind()) ? far : nullptr;
}

// The contact of the constraint of `on_curve` on that link's curve, or on `curve` in its place when
// one is given (another curve of the same class).
bool pair_contact(ZRV2_h_node* on_curve, ZRV2_geometry* curve, ZRV2_vector_2d& out) {
  if (on_curve == nullptr) return false;
  ZRV2_resolve_record record(nullptr, nullptr, nullptr);
  zrv2_describe_constraint_link(on_curve, &record);
  if (record.geometry_a == nullptr) return false;
  return contact_on_curve(constraint_of(on_curve), curve != nullptr ? curve : record.geometry_a, record.geometry_b,
                          out);
}

// Whether the constraint of `on_curve` carries a help point on its own curve.
bool has_help_point_on_own_curve(ZRV2_h_node* on_curve) {
  ZRV2_d_node* const d = constraint_of(on_curve);
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  ZRV2_g_node* const g = on_curve->owner_node();
  ZRV2_geometry* const curve = g != nullptr ? g->geometry_object() : nullptr;
  return data != nullptr && curve != nullptr && data->has_help_point_on(curve) != 0;
}

// Two constraints of one kind between the same two classes (S at T with partner in F's class, Q at
// F's class with partner in T's class) meet their free curve at one place, within the linear
// resolution. The contacts are compared on T's side when T is a free curve, else on F's side.
bool same_place_on_curve(ZRV2_h_node* s, ZRV2_h_node* q) {
  if (s == nullptr || q == nullptr || s->partner == nullptr || q->partner == nullptr) return false;
  ZRV2_h_node* const cs = curve_link(s, s->partner);
  ZRV2_h_node* const cq = curve_link(q->partner, q);
  if (cs == nullptr || cq == nullptr) return false;
  // Two curves of one class are one curve: until the solve moves them together they may stand
  // apart, so a contact found as the nearest point is looked for on the first one for both, where
  // the drawn offset between them would otherwise split one contact in two.
  ZRV2_geometry* shared = nullptr;
  if (cs->owner_node() != cq->owner_node() && same_identity_class(cs->owner_node(), cq->owner_node()) &&
      !has_help_point_on_own_curve(cs) && !has_help_point_on_own_curve(cq))
    shared = cs->owner_node()->geometry_object();
  ZRV2_vector_2d a;
  ZRV2_vector_2d b;
  if (!pair_contact(cs, nullptr, a) || !pair_contact(cq, shared, b)) return false;
  ZRV2_g_node* const t = s->owner_node();
  const double linear = zrv2_linear_resolution(t != nullptr ? t->context : nullptr);
  return std::hypot(a.x - b.x, a.y - b.y) <= linear;
}

// Ties the help parameters of the constraints of links `a` and `b` (owners in one class of curves)
// by a new EQUAL_PARAMETER merged into an equal-parameter group. With `same_node` the two links must
// sit on one g_node. 1 when the tie was made; 0 when the owners are not such curves, either
// constraint has no help point there, or the two already share a group.
int add_equal_parameter_for_pair(ZRV2_h_node* a, ZRV2_h_node* b, int same_node) {
  if (a == nullptr || b == nullptr) return 0;
  ZRV2_g_node* const ga = a->owner_node();
  ZRV2_g_node* const gb = b->owner_node();
  if (ga == nullptr || gb == nullptr) return 0;
  if (same_node != 0 && ga != gb) return 0;
  if (!same_identity_class(ga->get_offset_root(), gb->get_offset_root())) return 0;
  if (zrv2_is_curve_node(ga) == 0 || zrv2_is_curve_node(gb) == 0) return 0;
  ZRV2_d_node* const da = constraint_of(a);
  ZRV2_d_node* const db = constraint_of(b);
  if (da == nullptr || db == nullptr || da == db) return 0;
  ZRV2_p_node* pa = nullptr;
  ZRV2_p_node* pb = nullptr;
  if (zrv2_find_help_point(ga, da, &pa) == 0 || zrv2_find_help_point(gb, db, &pb) == 0) return 0;
  if (pa == nullptr || pb == nullptr || pa == pb || pa->same_equal_parameter_group(pb, 0) != 0) return 0;
  ZRV2_idimension_system* const system = ga->dimension_system();
  if (system == nullptr) return 0;
  auto* const equal = new ZRV2_equal_parameter_d_node(pa, pb, &system->internal_d_list, nullptr);
  equal->reset_for_evaluation(0);
  equal->merge_into_group(&system->unknown_list, &system->internal_d_list);
  return 1;
}

// Both constraints of a pair tied by a parameter group with an undriven member, or ranked above 2.
bool settled(ZRV2_d_node* d, int rank) {
  if (rank > 2) return true;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  ZRV2_equal_para* const group = a != nullptr && b != nullptr ? zrv2_find_equal_para_group(a, b, nullptr, 1) : nullptr;
  if (group == nullptr) return false;
  const int members = zrv2_equal_para_member_count(group);
  for (int i = 0; i < members; ++i) {
    ZRV2_v_node* const member = zrv2_equal_para_member(group, i);
    if (member != nullptr && member->variable_link == nullptr) return true;
  }
  return false;
}

// Holds, for the length of one duplicate test, the help points of each of the two constraints that
// has a parallel dependence and no help-parameter state 0x20, so that the comparison takes them as
// placed and leaves them where they are; on leaving only the marks it set are cleared again.
class help_points_held_for_test {
 public:
  help_points_held_for_test(ZRV2_h_node* s, ZRV2_h_node* q) {
    hold(0, s != nullptr ? constraint_of(s) : nullptr);
    if (q != nullptr && constraint_of(q) != held_[0]) hold(1, constraint_of(q));
  }
  ~help_points_held_for_test() {
    for (int i = 0; i < 2; ++i)
      if (held_[i] != nullptr) held_[i]->unfix_help_points(ends_[i]);
  }
  help_points_held_for_test(const help_points_held_for_test&) = delete;
  help_points_held_for_test& operator=(const help_points_held_for_test&) = delete;

 private:
  void hold(int i, ZRV2_d_node* d) {
    if (d == nullptr || d->test_flag(kHelpState20) || zrv2_has_parallel_dependence(d) == 0) return;
    held_[i] = d;
    ends_[i] = d->fix_help_points();
  }
  ZRV2_d_node* held_[2] = {nullptr, nullptr};
  int ends_[2] = {0, 0};
};

// The far end of a link for the duplicate walk: a symmetry's star partner, else the partner's owner.
ZRV2_g_node* duplicate_far_end(ZRV2_h_node* link, ZRV2_d_node* d) {
  if (d->kind == SYMMETRY) return link->star_partner();
  return far_node(link);
}

// A DISTANCE between two points that only its value drives: no variable, no equality group.
bool plain_point_distance(ZRV2_d_node* d) {
  return d->kind == DISTANCE && kind_or_none(d->first_end_node()) == kGKindPoint &&
         kind_or_none(d->second_end_node()) == kGKindPoint && d->variable_g_node() == nullptr &&
         !zrv2_is_equal_distance_member(d) && d->is_renormalise() == 0;
}

// Two distances of one value between the same two points state one equation, rigid or not: kept
// both, they left the side unsolved and reported over-defined although they agree. A rigid
// distance against anything but a rigid one or such a point distance is still no duplicate.
bool distances_duplicate(ZRV2_d_node* d1, ZRV2_d_node* d2, double linear) {
  if (d2->kind != DISTANCE || std::fabs(d1->required_value() - d2->required_value()) > linear) return false;
  const bool rigid1 = d1->test_flag(ZRV2_d_node::kRigidDimension);
  const bool rigid2 = d2->test_flag(ZRV2_d_node::kRigidDimension);
  if (rigid1 && rigid2) return true;
  return plain_point_distance(d1) && plain_point_distance(d2);
}

bool wanted_kind(ZRV2_d_node* d) {
  return d->kind == COINCIDENT || d->kind == TANGENT || d->kind == SYMMETRY ||
         (d->kind == DISTANCE && (d->test_flag(ZRV2_d_node::kRigidDimension) || plain_point_distance(d)));
}

bool axes_share_class(ZRV2_d_node* d1, ZRV2_d_node* d2) {
  return same_identity_class(d1->star_end_forward(), d2->star_end_forward());
}

// The group-merging pass over every point, line and circle identity group; it counts nothing here.
int zrv2_prune_equal_distance_redundancies(ZRV2_g_node_list* unknown, ZRV2_model_statistics* counts) {
  zrv2_run_point_line_circle_equal_distance_pass(unknown, counts);
  return 0;
}

double linear_resolution_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }

}  // namespace

int zrv2_duplicate_keep_rank(ZRV2_d_node* d) {
  if (d == nullptr) return 0;
  if (is_protected(d)) return 7;
  if (zrv2_has_parallel_dependence(d) != 0 && d->end_on_spline_member() == 0) return d->test_flag(kHelpState20) ? 6 : 5;
  if (d->test_flag(kHelpState20)) return 4;
  if (d->test_flag(kHelpState80)) return 3;
  if (d->test_flag(kHelpState40)) return 2;
  ZRV2_dimension_data* const data = d->dimension_data();
  const bool ellipse_end =
      kind_or_none(d->first_end_node()) == kGKindEllipse || kind_or_none(d->second_end_node()) == kGKindEllipse;
  if (ellipse_end && data != nullptr && data->help_point_count() > 0) return 1;
  if (d->test_flag(ZRV2_d_node::kHasHelpParameters)) return 8;
  return 0;
}

int zrv2_release_duplicate_of_pair(const zrv2_duplicate_pair& pair) {
  ZRV2_d_node* const d1 = pair.first;
  ZRV2_d_node* const d2 = pair.second;
  if (d1 == nullptr || d2 == nullptr || d1 == d2) return 0;
  ZRV2_h_node* const l1 = d1->first_link();
  ZRV2_h_node* l2 = d2->first_link();
  if (l1 == nullptr || l2 == nullptr) return 0;
  {
    ZRV2_g_node* const root1 = l1->owner_node() != nullptr ? l1->owner_node()->get_offset_root() : nullptr;
    ZRV2_g_node* const root2 = l2->owner_node() != nullptr ? l2->owner_node()->get_offset_root() : nullptr;
    if (!same_identity_class(root1, root2)) l2 = d2->second_link();
  }
  int m = zrv2_duplicate_keep_rank(d1);
  int n = zrv2_duplicate_keep_rank(d2);
  if (m == 0 && n == 0 && l2 != nullptr &&
      (add_equal_parameter_for_pair(l1, l2, 1) != 0 ||
       add_equal_parameter_for_pair(l1->partner, l2->partner, 1) != 0)) {
    m = zrv2_duplicate_keep_rank(d1);
    n = zrv2_duplicate_keep_rank(d2);
  }
  if (m == 4 && n == 4) {
    if (l2 != nullptr && links_at_different_parameters(l1, l2)) return 0;
    return release_redundant(d2, n) ? 2 : 0;
  }
  bool first_goes = m < n;
  if (m == n && pattern_collapses_of(pair.first_owner) != 0) {
    ZRV2_g_node* const o1 = d1->first_end_node();
    ZRV2_g_node* const o2 = d2->first_end_node();
    const int order = o1 != nullptr && o2 != nullptr ? o1->compare_kind_order(o2) : 0;
    if (order != 0) first_goes = order > 0;
    else first_goes = o1 != nullptr && o2 != nullptr && o1->get_id() < o2->get_id();
  }
  // A protected constraint refuses release: the other one goes in its place.
  if (first_goes && is_protected(d1)) first_goes = false;
  if (!first_goes && is_protected(d2)) {
    if (is_protected(d1)) return 0;
    first_goes = true;
  }
  ZRV2_d_node* const going = first_goes ? d1 : d2;
  if (going->test_flag(kHelpState40) && l2 != nullptr) {
    if (!settled(d1, m) || !settled(d2, n) || links_at_different_parameters(l1, l2)) {
      add_equal_parameter_for_pair(l1, l2, 0);
      add_equal_parameter_for_pair(l1->partner, l2->partner, 0);
    }
  }
  if (!release_redundant(going, first_goes ? m : n)) return 0;
  return first_goes ? 1 : 2;
}

// ---- same-class rule ----

int zrv2_prune_same_class_constraint(ZRV2_d_node* d, ZRV2_d_node_list* internal) {
  if (d == nullptr) return 0;
  ZRV2_h_node* const first = d->first_link();
  if (first == nullptr || !first->is_active()) return 0;
  ZRV2_g_node* const e = first->owner_node();
  if (e == nullptr || e->identity_class <= 0) return 0;
  switch (d->kind) {
    case TANGENT:
    case EQUAL_RADIUS: {
      if (!same_identity_class(e, far_node(first))) return 0;
      return d->release_with_status(REDUNDANT);
    }
    case SYMMETRY: {
      ZRV2_g_node* const p = d->get_star_other_end(e);
      ZRV2_g_node* const axis = d->star_end_forward();
      if (p == nullptr || axis == nullptr || !same_identity_class(e, p)) return 0;
      const int k = e->kind();
      if (k == kGKindPoint) {
        int changed = d->release_with_status(REDUNDANT);
        if (e->is_coincident_with(axis, 0, nullptr) == 0 && axis->all_fixed_or_any_movable(e) != 0 &&
            axis->new_constraint(e, COINCIDENT, internal, nullptr, 1, nullptr) != nullptr)
          changed = 1;
        return changed;
      }
      if (is_circle_kind(k) || k == kGKindEllipse) {
        ZRV2_g_node* const centre = e->centre_point(internal, 1);
        int changed = k != kGKindEllipse ? d->release_with_status(REDUNDANT) : 0;
        if (centre != nullptr && centre->is_coincident_with(axis, 0, nullptr) == 0 &&
            axis->new_constraint(centre, COINCIDENT, internal, nullptr, 1, nullptr) != nullptr)
          changed = 1;
        return changed;
      }
      return 0;
    }
    case PATTERN: {
      ZRV2_g_node* const p = d->get_star_other_end(e);
      if (p == nullptr || !same_identity_class(e, p)) return 0;
      ZRV2_g_node* const hub = d->star_end_forward_2();
      ZRV2_pattern_node* const pattern = hub != nullptr && hub->as_pattern_node() != nullptr
                                             ? static_cast<ZRV2_pattern_node*>(hub->as_pattern_node())
                                             : nullptr;
      if (pattern == nullptr) return 0;
      const int k = e->kind();
      if (hub->kind() == kGKindLinearPattern && (k == kGKindPoint || is_circle_kind(k) || k == kGKindEllipse)) {
        collapse_pattern(pattern, internal);
        return 1;
      }
      if (hub->kind() == kGKindCircularPattern && (k == kGKindLine || k == kGKindEllipse)) {
        auto* const circular = static_cast<ZRV2_circular_pattern_node*>(pattern);
        const double value = std::fabs(d->pattern_value_between(e, p));
        if (!(value < zrv2_prune::kLargestStepCount)) return 0;
        const auto steps = static_cast<std::int32_t>(std::lround(value));
        if (circular->instance_count() == 0) {
          if (steps <= 0) return 0;
          circular->combine_count(steps);
          d->release_with_status(REDUNDANT);
          return 1;
        }
        if (circular->same_instance(steps, 0) == 0 && circular->same_instance(2 * steps, 0) == 0) {
          collapse_pattern(pattern, internal);
          return 1;
        }
      }
      return 0;
    }
    default:
      return 0;
  }
}

int zrv2_prune_same_class_constraints(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal) {
  int changed = 0;
  for (ZRV2_d_node_list* list : {constraints, internal}) {
    if (list == nullptr) continue;
    // Collected first: a collapse or a new coincidence adds to the internal list.
    ZRV2_stack<ZRV2_d_node> candidates;
    list->for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      // Only these kinds can be released here (the rule answers 0 for every other kind): the rest
      // are passed over before their links are read.
      if (d == nullptr || (d->kind != TANGENT && d->kind != EQUAL_RADIUS && d->kind != SYMMETRY && d->kind != PATTERN))
        return;
      ZRV2_h_node* const first = d->first_link();
      if (first != nullptr && first->is_active()) candidates.push(d);
    });
    for (std::size_t i = candidates.count(); i-- > 0;)
      changed |= zrv2_prune_same_class_constraint(candidates.at(i), internal);
  }
  return changed;
}

// ---- duplicate tests ----

bool zrv2_coincidences_duplicate(ZRV2_h_node* s, ZRV2_h_node* q) {
  if (s == nullptr || q == nullptr) return false;
  const help_points_held_for_test held(s, q);
  const int ks = kind_or_none(s->owner_node());
  const int kq = kind_or_none(q->owner_node());
  const bool simple_s = ks == kGKindLine || is_circle_kind(ks);
  const bool simple_q = kq == kGKindLine || is_circle_kind(kq);
  if (simple_s || (ks == kGKindPoint && simple_q)) return true;
  if (is_free_curve_kind(ks) || (ks == kGKindPoint && is_free_curve_kind(kq))) return same_place_on_curve(s, q);
  return false;
}

namespace {

// A condition that fixes the curve's first derivative (or its direction) only while it is being
// built or refreshed: a tangency may sit there on its own terms.
bool is_own_tangent_condition(const ZRV2_ic_node* c) {
  return c->duration() != ZRV_BS_IDURATION_ALWAYS &&
         (c->type() == ZRV_BS_ITYPE_DERIV1 || c->type() == ZRV_BS_ITYPE_DERIV1_DIR);
}

// The interpolation condition of `conditions` nearest the parameter t; among those within
// `tolerance` of the nearest distance, the first derivative condition of its own is taken. Null for
// an empty list or a parameter that is not a number.
const ZRV2_ic_node* nearest_condition(ZRV2_node_list* conditions, double t, double tolerance) {
  if (conditions == nullptr || conditions->head == nullptr || !std::isfinite(t)) return nullptr;
  double nearest = HUGE_VAL;
  const ZRV2_node* const head = conditions->head;
  const ZRV2_node* n = head;
  do {
    const double distance = std::fabs(static_cast<const ZRV2_ic_node*>(n)->parameter() - t);
    if (distance < nearest) nearest = distance;
    n = n->next;
  } while (n != nullptr && n != head);
  if (!std::isfinite(nearest)) return nullptr;
  const ZRV2_ic_node* chosen = nullptr;
  n = head;
  do {
    const auto* const c = static_cast<const ZRV2_ic_node*>(n);
    if (std::fabs(c->parameter() - t) <= nearest + tolerance) {
      if (is_own_tangent_condition(c)) return c;
      if (chosen == nullptr) chosen = c;
    }
    n = n->next;
  } while (n != nullptr && n != head);
  return chosen;
}

}  // namespace

bool zrv2_spline_tangencies_share_condition(ZRV2_h_node* a, ZRV2_h_node* b) {
  if (a == nullptr || b == nullptr) return true;
  ZRV2_g_node* const spline_a = a->owner_node();
  ZRV2_g_node* const spline_b = b->owner_node();
  if (kind_or_none(spline_a) != kGKindSpline || kind_or_none(spline_b) != kGKindSpline) return true;
  ZRV2_geometry* const curve = spline_a->geometry_object();
  ZRV2_node_list* const conditions = spline_a->get_interp_condition_list();
  if (curve == nullptr || conditions == nullptr || conditions->head == nullptr) return true;
  double ta = 0.0;
  double tb = 0.0;
  bool driven = false;
  if (!zrv2_spline_help_parameter(constraint_of(a), spline_a, &ta, &driven) ||
      !zrv2_spline_help_parameter(constraint_of(b), spline_b, &tb, &driven))
    return true;
  const double tolerance = curve->parameter_tolerance();
  const ZRV2_ic_node* const ca = nearest_condition(conditions, ta, tolerance);
  const ZRV2_ic_node* const cb = nearest_condition(conditions, tb, tolerance);
  if (ca == nullptr || cb == nullptr || ca == cb) return true;
  return !(is_own_tangent_condition(ca) && is_own_tangent_condition(cb));
}

bool zrv2_tangencies_duplicate(ZRV2_h_node* s, ZRV2_h_node* q) {
  if (s == nullptr || q == nullptr || help_point_states_differ(s, q)) return false;
  const help_points_held_for_test held(s, q);
  const int ks = kind_or_none(s->owner_node());
  const int kq = kind_or_none(q->owner_node());
  const bool q_line = kq == kGKindLine;
  const bool q_circle = is_circle_kind(kq);
  const bool q_curve = is_free_curve_kind(kq);
  if (ks == kGKindLine) {
    if (q_circle) return true;
    if (!q_curve || !same_place_on_curve(s, q)) return false;
    return kq != kGKindSpline || zrv2_spline_tangencies_share_condition(s->partner, q);
  }
  if (is_circle_kind(ks)) {
    if (q_line || q_circle) return true;
    return q_curve && same_place_on_curve(s, q);
  }
  if (ks == kGKindEllipse) {
    if (q_line) return true;
    return (q_circle || q_curve) && same_place_on_curve(s, q);
  }
  if (is_free_curve_kind(ks)) {
    if (!(q_line || q_circle || q_curve) || !same_place_on_curve(s, q)) return false;
    return ks != kGKindSpline || !q_line || zrv2_spline_tangencies_share_condition(s, q->partner);
  }
  return false;
}

int zrv2_point_on_fixed_line_state(ZRV2_d_node* d) {
  if (d == nullptr || d->kind != COINCIDENT) return 0;
  ZRV2_g_node* point = d->first_end_node();
  ZRV2_g_node* line = d->second_end_node();
  if (kind_or_none(point) != kGKindPoint) std::swap(point, line);
  if (kind_or_none(point) != kGKindPoint || kind_or_none(line) != kGKindLine) return 0;
  if (point->is_fixed() || !line->is_fixed()) return 0;
  ZRV2_geometry* const pg = point->geometry_object();
  ZRV2_geometry* const lg = line->geometry_object();
  if (pg == nullptr || lg == nullptr) return 0;
  ZRV2_vector_2d p;
  pg->reference_point(p, 1);
  ZRV2_solve_state* const state = point->solve_state();
  const double tolerance = zrv2_size_tolerance(state);
  return zrv2_distance_point_to_geometry(p, lg) < tolerance ? 2 : 1;
}

int zrv2_count_unpaired_constraints(ZRV2_g_node* g) {
  if (g == nullptr) return 0;
  int unpaired = 0;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || is_identity(d) || far == nullptr) return;
    bool paired = false;
    for_active_links(far->end_links, [&](ZRV2_h_node* back) {
      ZRV2_d_node* const e = constraint_of(back);
      if (paired || e == nullptr || e == d || back == link->partner || e->kind != d->kind) return;
      ZRV2_g_node* const to = far_node(back);
      if (to == g || same_identity_class(to, g)) paired = true;
    });
    if (!paired) ++unpaired;
  });
  return unpaired;
}

// ---- duplicate rule ----

// The COINCIDENT links the duplicate walk would collect from a far end, kept per identity cluster for
// one run of the rule. A point on a row of identical lines otherwise walks the whole row from each of
// its coincidences: a time quadratic in the row. A link the walk collects from f does something only
// when it is active, belongs to another constraint than d1 and is not s's partner, and its far end
// lies in the positive identity class of s's owner; the cover of f holds every link the walk from f
// collects (collected from a member whose walk entered f, and a node entered reaches by its identity
// links no node that walk does not enter), grouped by the identity class of the far end. Without such
// a link in the cover, the walk from f would find none and is passed over; with one, the walk runs
// as before. Every release the rule tries forgets all covers.
class zrv2_coincidence_covers {
 public:
  // False when the walk of COINCIDENT links from `f`, the far end of s (of d1), can hold no link
  // that the duplicate loop tests further; true when it may, or when f leaves its cluster by no
  // identity link (its walk is then its own short list).
  bool may_repeat(ZRV2_g_node* f, ZRV2_h_node* s, ZRV2_d_node* d1) {
    ZRV2_g_node* const owner = s->owner_node();
    if (owner == nullptr || owner->identity_class <= 0) return false;  // no far end shares its class
    const cover* c = of_.find(f);
    if (c == nullptr) {
      if (!leaves_by_identity(f)) return true;
      c = &collect(f);
    }
    const std::int32_t cls = owner->identity_class;
    const entry* const first = entries_.data() + c->first;
    const entry* const last = first + c->count;
    const entry* e = std::lower_bound(first, last, cls, [](const entry& x, std::int32_t k) { return x.cls < k; });
    for (; e != last && e->cls == cls; ++e) {
      ZRV2_h_node* const q = e->link;
      ZRV2_d_node* const d2 = constraint_of(q);
      if (d2 == nullptr || d2 == d1 || q == s->partner || !q->is_active()) continue;
      if (same_identity_class(owner, far_node(q))) return true;
    }
    return false;
  }
  // The graph may have changed: every cover is collected afresh when next asked for.
  void changed() {
    of_.clear();
    entries_.clear();
  }

 private:
  struct entry {
    std::int32_t cls;  // identity class of the link's far end, 0 without one
    ZRV2_h_node* link;
  };
  struct cover {
    std::size_t first;  // entries_[first, first + count), by class
    std::size_t count;
  };
  static bool leaves_by_identity(ZRV2_g_node* f) {
    active_link_cursor<ZRV2_h_node_list> links(f->end_links);
    while (ZRV2_h_node* const link = links.next())
      if (is_identity(constraint_of(link))) return true;
    return false;
  }
  const cover& collect(ZRV2_g_node* f) {
    stack_.clear();
    members_.clear();
    zrv2_collect_constraints_of_kind_noting_cluster(f, COINCIDENT, stack_, members_);
    const cover c{entries_.size(), stack_.count()};
    for (std::size_t i = 0; i < stack_.count(); ++i) {
      ZRV2_h_node* const link = stack_.at(i);
      const ZRV2_g_node* const far = far_node(link);
      entries_.push_back({far != nullptr ? far->identity_class : 0, link});
    }
    std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(c.first), entries_.end(),
              [](const entry& a, const entry& b) { return a.cls < b.cls; });
    for (ZRV2_g_node* const m : members_) of_.assign(m, c);
    of_.assign(f, c);
    return *of_.find(f);
  }

  ZRV2_flat_index<const ZRV2_g_node*, cover> of_;  // the cover that holds each member's walk
  std::vector<entry> entries_;                     // every cover's links, one run each
  ZRV2_stack<ZRV2_h_node> stack_;
  std::vector<ZRV2_g_node*> members_;
};

int zrv2_prune_duplicates_at_node(ZRV2_g_node* t, ZRV2_flag& mark, zrv2_coincidence_covers* covers) {
  if (t == nullptr || mark.is_marked(t) || zrv2_is_internal_kind(t->kind())) return 0;
  int released = 0;
  const double linear = linear_resolution_of(t);
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(t, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* s = links.at(i);
    ZRV2_d_node* const d1 = constraint_of(s);
    if (d1 == nullptr || !s->is_active() || !wanted_kind(d1)) continue;
    ZRV2_g_node* const f = duplicate_far_end(s, d1);
    if (f == nullptr || mark.is_marked(f)) continue;
    if (covers != nullptr && d1->kind == COINCIDENT && !covers->may_repeat(f, s, d1)) continue;
    // Only a constraint of d1's kind can repeat d1: the far end's others are collected of that kind.
    ZRV2_stack<ZRV2_h_node> others;
    f->collect_constraints_of_kind(d1->kind, others);
    for (std::size_t j = others.count(); j-- > 0;) {
      ZRV2_h_node* q = others.at(j);
      ZRV2_d_node* const d2 = constraint_of(q);
      if (!s->is_active()) break;
      if (d2 == nullptr || d2 == d1 || q == s->partner || !q->is_active()) continue;
      ZRV2_g_node* g = nullptr;
      if (d2->kind == SYMMETRY) {
        if (d1->star_forward() != nullptr && d1->star_forward() == d2->star_forward()) continue;
        g = q->star_partner();
      } else {
        g = far_node(q);
      }
      ZRV2_g_node* const owner = s->owner_node();
      if (!same_identity_class(owner, g) || d1->kind != d2->kind) continue;
      if (d1->kind == SYMMETRY && !axes_share_class(d1, d2)) continue;
      if (links_at_different_parameters(s, q)) continue;
      bool duplicate = false;
      switch (d1->kind) {
        case TANGENT:
          duplicate = zrv2_tangencies_duplicate(s, q);
          break;
        case COINCIDENT:
          duplicate = zrv2_coincidences_duplicate(s, q);
          break;
        case DISTANCE:
          duplicate = distances_duplicate(d1, d2, linear);
          break;
        default:  // SYMMETRY
          duplicate = true;
          break;
      }
      if (!duplicate) continue;
      ZRV2_h_node* first_link = s;
      ZRV2_h_node* second_link = q;
      ZRV2_g_node* first_owner = owner;
      ZRV2_g_node* second_owner = q->owner_node();
      ZRV2_g_node* second_far = g;
      const int tk = owner->kind();
      if ((tk == kGKindParametric || tk == kGKindSpline || tk == kGKindConic) &&
          zrv2_count_unpaired_constraints(owner) < zrv2_count_unpaired_constraints(g)) {
        std::swap(first_link, second_link);
        first_owner = q->owner_node();
        second_owner = owner;
        second_far = f;
      }
      if (zrv2_point_on_fixed_line_state(constraint_of(first_link)) == 1 &&
          zrv2_point_on_fixed_line_state(constraint_of(second_link)) == 2) {
        std::swap(first_link, second_link);
        std::swap(first_owner, second_owner);
        second_far = far_node(second_link);
      }
      zrv2_duplicate_pair pair;
      pair.first_owner = first_owner;
      pair.second_owner = second_owner;
      pair.second_far = second_far;
      pair.first = constraint_of(first_link);
      pair.second = constraint_of(second_link);
      if (covers != nullptr) covers->changed();
      if (zrv2_release_duplicate_of_pair(pair) != 0) ++released;
    }
  }
  return released;
}

int zrv2_prune_duplicate_dependences(ZRV2_g_node_list* unknown) {
  if (unknown == nullptr) return 0;
  int released = 0;
  unknown->for_each_flat([&](ZRV2_g_node* curve) {
    if (curve->kind() != kGKindParametric) return;
    ZRV2_auto_flag mark(pool_of(curve));
    if (!usable(mark)) return;
    ZRV2_stack<ZRV2_h_node> links;
    for_active_links(curve->end_links, [&](ZRV2_h_node* link) { links.push(link); });
    ZRV2_stack<ZRV2_g_node> seen;
    // In link order: the oldest entry of the stack first, so the first to each geometry stays.
    for (std::size_t i = links.count(); i-- > 0;) {
      ZRV2_h_node* const link = links.at(i);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || !link->is_active() || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE)) continue;
      if (d->first_link() != link) continue;
      ZRV2_g_node* const second = far_node(link);
      if (second == nullptr) continue;
      if (mark.is_marked(second)) {
        if (d->release_with_status(PRUNED) != 0) ++released;
        continue;
      }
      mark.mark(second);
      seen.push(second);
    }
    for (std::size_t i = 0; i < seen.count(); ++i) mark.clear_mark(seen.at(i));
  });
  return released;
}

int zrv2_prune_duplicate_constraints(ZRV2_g_node_list* unknown) {
  if (unknown == nullptr || unknown->head == nullptr || unknown->count() == 0) return 0;
  ZRV2_g_node* const head = static_cast<ZRV2_g_node*>(unknown->head);
  ZRV2_model_statistics* const counts = counts_of(unknown);
  ZRV2_short_list<ZRV2_g_node*> order;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (!zrv2_is_internal_kind(g->kind())) order.push_back(g);
  });
  if (counts != nullptr && counts->folded_patterns != 0) {
    // Kind order ascending, ties with the larger serial first; then processed from the last.
    std::stable_sort(order.begin(), order.end(), [](ZRV2_g_node* a, ZRV2_g_node* b) {
      const int c = a->compare_kind_order(b);
      if (c != 0) return c < 0;
      return a->get_id() > b->get_id();
    });
    std::reverse(order.begin(), order.end());
  }
  int released = 0;
  {
    ZRV2_auto_flag mark(pool_of(head));
    if (usable(mark)) {
      zrv2_coincidence_covers covers;
      auto visit = [&](ZRV2_g_node* g) {
        if (mark.is_marked(g)) return;
        released += zrv2_prune_duplicates_at_node(g, mark, &covers);
        g->mark_identity_group(mark, nullptr, nullptr);
      };
      for (ZRV2_g_node* g : order) {
        visit(g);
        ZRV2_node_list* const members = is_set_kind(g->kind()) ? g->member_list() : nullptr;
        if (members != nullptr && members->is_g_node_list() != 0)
          static_cast<ZRV2_g_node_list*>(members)->for_each_flat([&](ZRV2_g_node* member) {
            if (!zrv2_is_internal_kind(member->kind())) visit(member);
          });
      }
      unknown->clear_flag(&mark);
    }
  }
  if (counts != nullptr && counts->equal_distances != 0)
    released += zrv2_prune_equal_distance_redundancies(unknown, counts);
  released += zrv2_prune_duplicate_dependences(unknown);
  return released;
}
