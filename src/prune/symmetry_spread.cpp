// Symmetry spread to neighbours (the over-definition loop's spread rule). For every symmetry star
// (A and B mirrored about X) the neighbours of A and B are compared tie by tie: a neighbour G of A
// and a neighbour H of B, tied by like constraints, whose remaining freedom is taken by further
// mirrored ties, are themselves mirrored about X. The added stars are examined in the same run, so
// symmetry spreads outward along mirrored chains.

#include "prune/symmetry_spread.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "evaluate/model_statistics.h"
#include "foundation/values/numeric_constants.h"
#include "geometry/curves/ellipse_help_points.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "geometry/queries/curve_help_parameters.h"
#include "interface/manager_globals.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/constraints/symmetry_star.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/over_definition_rules.h"
#include "prune/symmetry_link_stack.h"
#include "prune/constraint_link_record.h"
#include "resolve/mirror_pair_consistency.h"
#include "resolve/resolve_record.h"

using namespace zrv2_symmetry_links;
using V = ZRV2_vector_2d;

namespace {

// Work budget spent for every symmetry the run adds. Each addition joins a pair that was not
// mirrored before (its new star makes the pair mirrored), so the run ends anyway; the budget also
// bounds its length on huge graphs, whatever a star's construction does.
constexpr std::int32_t kSpreadStepBudget = 60;

class SpreadBudget {
 public:
  explicit SpreadBudget(ZRV2_idimension_system* system) : system_(system) {}
  ~SpreadBudget() {
    if (system_ != nullptr) zrv2_recursion_budget_restore(system_, taken_);
  }
  SpreadBudget(const SpreadBudget&) = delete;
  SpreadBudget& operator=(const SpreadBudget&) = delete;
  // Spends the budget of `steps` additions; false once it is exhausted.
  bool spend(int steps) {
    if (system_ == nullptr) return true;
    const std::int32_t amount = kSpreadStepBudget * steps;
    if (system_->recursion_budget < amount) {
      system_->recursion_overflow = 1;
      return false;
    }
    system_->take_budget(amount);
    taken_ += amount;
    return true;
  }

 private:
  ZRV2_idimension_system* system_;
  std::int32_t taken_ = 0;
};

template <class F>
void for_each_constraint(ZRV2_d_node_list* list, F&& visit) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* node = head;
  do {
    ZRV2_node* const next = node->next;
    if (ZRV2_d_node* const d = node->as_d_node()) visit(d);
    node = next;
  } while (node != nullptr && node != head);
}

ZRV2_star_node* as_star(ZRV2_g_node* g) {
  ZRV2_g_node* const s = g != nullptr ? g->as_star_node() : nullptr;
  return s != nullptr ? static_cast<ZRV2_star_node*>(s) : nullptr;
}

// The neighbours of g over its identity cluster, identity links left out, newest first.
class Ties {
 public:
  explicit Ties(ZRV2_g_node* g) {
    if (g != nullptr) zrv2_collect_cluster_constraints(g, stack_);
  }
  std::size_t size() const { return stack_.count(); }
  ZRV2_h_node* link(std::size_t i) const { return stack_.at(i); }
  ZRV2_d_node* constraint(std::size_t i) const { return zrv2_walk::constraint_of(stack_.at(i)); }
  ZRV2_g_node* far(std::size_t i) const { return zrv2_walk::far_node(stack_.at(i)); }

 private:
  ZRV2_stack<ZRV2_h_node> stack_;
};

int group_number(ZRV2_d_node* d) { return zrv2_is_equal_distance_member(d) ? d->equal_group_size() : 0; }

// Like ties: the same kind, both carried over by a mirror, and equality members of groups of one
// number.
bool ties_match(ZRV2_d_node* c1, ZRV2_d_node* c2) {
  if (c1 == nullptr || c2 == nullptr || c1->kind != c2->kind) return false;
  if (!zrv2_is_mirror_transferable_kind(c1) || !zrv2_is_mirror_transferable_kind(c2)) return false;
  const int g1 = group_number(c1);
  return g1 == 0 || g1 == group_number(c2);
}

bool in_any_class(ZRV2_g_node* g, std::initializer_list<ZRV2_g_node*> others) {
  for (ZRV2_g_node* o : others)
    if (in_class(g, o)) return true;
  return false;
}

V reference_point_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}

// Whether the tail can read the image of a tie that runs to L as a tie to M: L is its own image (it
// lies on the axis, or L and M are one geometry), or the star that mirrors L onto M about X still maps
// its ends. A star of points or circles that handed its direction part to a right angle (the joining
// line across the axis) maps nothing any more, so the repeated tie would stay in the model.
bool image_read_through(ZRV2_g_node* l, ZRV2_g_node* m, ZRV2_g_node* x) {
  if (l == nullptr || m == nullptr || in_class(l, m)) return true;
  ZRV2_d_node* const spoke = l->find_symmetry_constraint(m, x, nullptr);
  return spoke == nullptr || zrv2_star_carries_images(spoke);
}

// Whether two ties of the point G, to the references `first` and `second`, take two of its
// freedoms. Two lines of one direction class (parallel) both measure G across that
// direction only: a point on a line parallel to the axis and as far from the axis as its counterpart
// still slides along the line, so the two ties fix nothing more than one of them.
bool ties_independent(ZRV2_g_node* g, ZRV2_g_node* first, ZRV2_g_node* second) {
  if (!is_point(g) || !is_line(first) || !is_line(second)) return true;
  return !same_direction(first, second);
}

using zrv2_node_reads::geometry_of;

// An active ANGLE between the lines g and h (into h's class) whose value keeps them parallel: 0 or
// a half turn within the angular resolution, with no value variable to change it, and whose sense
// the lines keep now (a PARALLEL in its place takes the sense they have). Null when there is none.
ZRV2_d_node* parallel_by_angle(ZRV2_g_node* g, ZRV2_g_node* h) {
  if (!is_line(g) || !is_line(h)) return nullptr;
  ZRV2_geometry* const gg = geometry_of(g);
  ZRV2_geometry* const gh = geometry_of(h);
  if (gg == nullptr || gh == nullptr) return nullptr;
  const Links angles(g, ANGLE);
  for (std::size_t i = 0; i < angles.size(); ++i) {
    ZRV2_d_node* const d = angles.constraint(i);
    if (d == nullptr || !in_class(angles.far(i), h) || d->has_variable_link() != 0) continue;
    const double value = d->required_value();
    if (!(std::fabs(std::sin(value)) < zrv2_angular_resolution(g->context))) continue;
    V u, v;
    gg->reference_direction(u, 1);
    gh->reference_direction(v, 1);
    if (V::dot(u, v) * std::cos(value) > 0.0) return d;
  }
  return nullptr;
}

// G and H along X's direction class, or across it, one of them by its class and the other through
// an ANGLE that keeps the two parallel: that ANGLE, or null.
ZRV2_d_node* mirror_directions_agree_by_angle(ZRV2_g_node* g, ZRV2_g_node* h, ZRV2_g_node* x) {
  const bool along = same_direction(g, x) || same_direction(h, x);
  const bool across = opposite_direction(g, x) || opposite_direction(h, x);
  return along || across ? parallel_by_angle(g, h) : nullptr;
}

// The end link of d at g's class (its first end link when neither end is there).
ZRV2_h_node* link_at(ZRV2_d_node* d, ZRV2_g_node* g) {
  ZRV2_h_node* const second = d->second_link();
  return second != nullptr && in_class(d->second_end_node(), g) ? second : d->first_link();
}

// The tie as a record read from the tied geometry: geometry A the tied geometry, B the reference.
void describe_from(ZRV2_d_node* d, ZRV2_g_node* tied, ZRV2_resolve_record& out) {
  zrv2_describe_constraint_link(link_at(d, tied), &out);
}

// Mended: an ANGLE of 0 or a half turn between G and H keeps them parallel as a PARALLEL would, but
// joins no direction classes, so the directions read by their classes did not agree and the angle
// was left stating again what the mirror says: a consistent model was reported not consistent. With
// one of G and H along X or across it, an internal PARALLEL takes the angle's place (the angle is
// PRUNED; with the sense the lines keep now the two say the same), and the two then mirror each
// other by their classes. 1 when the angle was replaced.
int replace_parallel_angle(ZRV2_g_node* g, ZRV2_g_node* h, ZRV2_g_node* x, ZRV2_d_node_list* internal) {
  ZRV2_d_node* const angle = mirror_directions_agree_by_angle(g, h, x);
  if (angle == nullptr || g->all_fixed_or_any_movable(h) == 0) return 0;
  if (g->add_constraint(PARALLEL, h, internal, nullptr, nullptr) == nullptr) return 0;
  angle->release_with_status(PRUNED);
  return 1;
}

// Adds SYMMETRIC between g and h about x when the three may take it, and queues its star.
int add_symmetry(ZRV2_g_node* g, ZRV2_g_node* h, ZRV2_g_node* x, ZRV2_d_node_list* internal,
                 ZRV2_stack<ZRV2_d_node>& work) {
  if (g->all_fixed_or_any_movable_3(h, x) == 0) return 0;
  ZRV2_d_node* const d = g->new_constraint(h, SYMMETRIC, internal, x, 1, nullptr);
  ZRV2_d_node* const symmetric = d != nullptr ? d->as_symmetric_d_node() : nullptr;
  if (symmetric == nullptr) return 0;
  auto* const s = static_cast<ZRV2_symmetric_d_node*>(symmetric);
  zrv2_build_symmetry_star(s);
  ZRV2_star_node* const star = as_star(s->symmetry_star);
  if (star != nullptr && star->third_spoke != nullptr) work.push(star->third_spoke);
  return 1;
}

}  // namespace

// ---- supporting tests ----

bool zrv2_help_parameters_agree(ZRV2_h_node* u, ZRV2_h_node* v) {
  ZRV2_d_node* const du = zrv2_walk::constraint_of(u);
  ZRV2_d_node* const dv = zrv2_walk::constraint_of(v);
  if (du == nullptr || dv == nullptr || !du->test_flag(ZRV2_d_node::kHelpParameterLinks) ||
      !dv->test_flag(ZRV2_d_node::kHelpParameterLinks))
    return true;
  ZRV2_g_node* const gu = u->owner_node();
  ZRV2_g_node* const gv = v->owner_node();
  ZRV2_p_node* const pu = gu != nullptr ? zrv2_find_p_node_of_link(gu, u) : nullptr;
  ZRV2_p_node* const pv = gv != nullptr ? zrv2_find_p_node_of_link(gv, v) : nullptr;
  if (pu == nullptr || pv == nullptr || pu->fixity != kFixityFree || pv->fixity != kFixityFree) return true;
  ZRV2_geometry* const geometry = gu->geometry_object();
  return geometry != nullptr && geometry->parameters_coincide(zrv2_p_node_parameter(pu), zrv2_p_node_parameter(pv));
}

bool zrv2_fixed_pairs_parallel(ZRV2_g_node* p1, ZRV2_g_node* p2, ZRV2_g_node* q1, ZRV2_g_node* q2) {
  if (p1 == nullptr || p2 == nullptr || q1 == nullptr || q2 == nullptr) return true;
  ZRV2_g_node* const f[4] = {
      p1->find_fixed_through_identities(nullptr, nullptr), p2->find_fixed_through_identities(nullptr, nullptr),
      q1->find_fixed_through_identities(nullptr, nullptr), q2->find_fixed_through_identities(nullptr, nullptr)};
  for (ZRV2_g_node* g : f)
    if (g == nullptr) return true;
  const V a1 = reference_point_of(f[0]), a2 = reference_point_of(f[1]);
  const V b1 = reference_point_of(f[2]), b2 = reference_point_of(f[3]);
  const V s(a1.x - a2.x, a1.y - a2.y);
  const V t(b1.x - b2.x, b1.y - b2.y);
  const double ls = std::hypot(s.x, s.y);
  const double lt = std::hypot(t.x, t.y);
  if (!(ls > 0.0) || !(lt > 0.0)) return true;
  const V us(s.x / ls, s.y / ls);
  const V ut(t.x / lt, t.y / lt);
  const ZRV2_manager_globals* const context = p1->context;
  const double angular = zrv2_angular_resolution(context);
  const double linear = zrv2_linear_resolution(context);
  if (std::fabs(V::cross(us, ut)) < angular) return true;
  return std::fabs(V::cross(t, us)) < linear && std::fabs(V::cross(s, ut)) < linear;
}

bool zrv2_mirror_directions_agree(ZRV2_g_node* g, ZRV2_g_node* h, ZRV2_g_node* x) {
  if (g == nullptr || h == nullptr || x == nullptr) return false;
  if ((same_direction(g, x) && same_direction(h, x)) || (opposite_direction(g, x) && opposite_direction(h, x)))
    return true;
  auto crossed = [&](ZRV2_g_node* from, ZRV2_g_node* to) {
    const Links mirrors(from, SYMMETRY);
    for (std::size_t i = 0; i < mirrors.size(); ++i)
      if (opposite_direction(axis_of(mirrors.constraint(i)), x) && same_direction(mirrors.far(i), to)) return true;
    return false;
  };
  return crossed(g, h) || crossed(h, g);
}

bool zrv2_has_tangent_ellipse_mirror(ZRV2_g_node* g, ZRV2_g_node* h, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* l,
                                     ZRV2_g_node* m, ZRV2_g_node* n, ZRV2_g_node* r, ZRV2_g_node* x) {
  const Links mirrors(g, SYMMETRY);
  for (std::size_t i = 0; i < mirrors.size(); ++i) {
    ZRV2_g_node* const e = mirrors.far(i);
    if (!in_class(axis_of(mirrors.constraint(i)), x) || !is_kind(e, kGKindEllipse)) continue;
    if (in_any_class(e, {h, a, b, l, m, n, r})) continue;
    if (e->find_constraint(TANGENT, h, 1) != nullptr) return true;
  }
  return false;
}

bool zrv2_find_mirrored_neighbour_pair(ZRV2_d_node** k5, ZRV2_d_node** k6, bool allow_angular, ZRV2_g_node* g,
                                       ZRV2_g_node* h, ZRV2_g_node* x, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* l,
                                       ZRV2_g_node* m) {
  const Ties at_g(g);
  const Ties at_h(h);
  for (std::size_t i = 0; i < at_g.size(); ++i) {
    ZRV2_d_node* const c5 = at_g.constraint(i);
    ZRV2_g_node* const n = at_g.far(i);
    if (!zrv2_is_mirror_transferable_kind(c5) || (!allow_angular && c5->is_angular() != 0)) continue;
    if (n == nullptr || is_kind(n, kGKindSpline) || in_any_class(n, {h, a, b, l, m})) continue;
    for (std::size_t j = 0; j < at_h.size(); ++j) {
      ZRV2_d_node* const c6 = at_h.constraint(j);
      ZRV2_g_node* const r = at_h.far(j);
      if (!ties_match(c5, c6) || r == nullptr || in_any_class(r, {g, b, a, l, m})) continue;
      if (n->mirrors_through(r, x) == 0) continue;
      *k5 = c5;
      *k6 = c6;
      return true;
    }
  }
  return false;
}

bool zrv2_find_mirrored_circle_ties(ZRV2_g_node* k1, ZRV2_g_node* k2, ZRV2_g_node* x, ZRV2_g_node* a, ZRV2_g_node* b,
                                    bool centres) {
  ZRV2_g_node* const first = centres ? (k1 != nullptr ? k1->find_centre_point(0) : nullptr) : k1;
  ZRV2_g_node* const second = centres ? (k2 != nullptr ? k2->find_centre_point(0) : nullptr) : k2;
  if (first == nullptr || second == nullptr) return false;
  const Ties at_first(first);
  const Ties at_second(second);
  for (std::size_t i = 0; i < at_first.size(); ++i) {
    ZRV2_d_node* const c = at_first.constraint(i);
    ZRV2_g_node* const cg = at_first.far(i);
    if (c == nullptr ||
        !(c->kind == PARALLEL || c->kind == PERPENDICULAR || c->kind == COINCIDENT || c->kind == TANGENT))
      continue;
    if (cg == nullptr || in_any_class(cg, {k2, a, b}) || cg->same_defining_class(a) == 0) continue;
    for (std::size_t j = 0; j < at_second.size(); ++j) {
      ZRV2_d_node* const d = at_second.constraint(j);
      ZRV2_g_node* const g = at_second.far(j);
      if (d == nullptr || d->kind != c->kind || g == nullptr || in_any_class(g, {k1, b, a})) continue;
      if (g->same_defining_class(b) == 0) continue;
      if (cg->mirrors_through(g, x) != 0) return true;
    }
  }
  return false;
}

bool zrv2_tangency_help_parameter(const ZRV2_resolve_record& record, double& t) {
  ZRV2_geometry* const on = record.geometry_b;
  ZRV2_geometry* const other = record.geometry_a;
  if (on == nullptr || other == nullptr) return false;
  return zrv2_help_parameter_of(t, on, record.data, other) != 0;
}

bool zrv2_ellipse_tangency_mirrors(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2, ZRV2_g_node* a,
                                   ZRV2_g_node* l, ZRV2_g_node* x) {
  using zrv2_numeric::kPi;
  using zrv2_numeric::kTwoPi;
  double t1 = 0.0, t2 = 0.0;
  if (!zrv2_tangency_help_parameter(r1, t1) || !zrv2_tangency_help_parameter(r2, t2)) return true;
  ZRV2_geometry* const ellipse = geometry_of(l);
  ZRV2_geometry* const partner = geometry_of(a);
  if (ellipse == nullptr || partner == nullptr || x == nullptr) return true;
  const std::unique_ptr<ZRV2_help_point> on_ellipse =
      ZRV2_help_point::construct_on_geometry(ellipse, 0, ellipse->context);
  const std::unique_ptr<ZRV2_help_point> on_partner =
      ZRV2_help_point::construct_on_geometry(partner, 0, partner->context);
  if (on_ellipse == nullptr || on_partner == nullptr) return true;
  // The contact with A searched from `start` on the ellipse; false when the search fails.
  auto contact_from = [&](double start, double& found) {
    on_ellipse->set_parameter(start);
    if (!zrv2_ellipse_locate_tangent_help_points(ellipse, on_ellipse.get(), partner, on_partner.get(), on_ellipse.get(),
                                                 on_partner.get(), nullptr))
      return false;
    found = on_ellipse->parameter(ellipse->solve_state, 1);
    return true;
  };
  double p1 = 0.0, p2 = 0.0;
  if (!contact_from(t1, p1)) return true;
  // The mirror about an axis along the ellipse's own direction turns t into -t; about an axis across
  // it, into pi - t.
  double mirrored = same_direction(l, x) ? kTwoPi - t2 : kPi - t2;
  if (mirrored < 0.0) mirrored += kTwoPi;
  if (!contact_from(mirrored, p2)) return true;
  return ellipse->parameters_coincide(p1, p2);
}

// ---- the equal-radius sub-rule ----

int zrv2_prune_axis_symmetric_curves_equal_radius(ZRV2_d_node* spoke, ZRV2_d_node_list* internal) {
  if (spoke == nullptr) return 0;
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  ZRV2_g_node* const x = spoke->get_star_third_end();
  if (a == nullptr || b == nullptr || x == nullptr) return 0;
  int added = 0;
  const Ties at_a(a);
  const Ties at_b(b);
  for (std::size_t i = 0; i < at_a.size(); ++i) {
    ZRV2_d_node* const k1_tie = at_a.constraint(i);
    if (k1_tie == nullptr || !(k1_tie->kind == PARALLEL || k1_tie->kind == PERPENDICULAR ||
                               k1_tie->kind == COINCIDENT || k1_tie->kind == TANGENT))
      continue;
    ZRV2_g_node* const k1_far = at_a.far(i);
    ZRV2_g_node* const k1 = k1_far != nullptr ? k1_far->outer_node() : nullptr;
    if (!is_circle(k1)) continue;
    for (std::size_t j = 0; j < at_b.size(); ++j) {
      ZRV2_d_node* const k2_tie = at_b.constraint(j);
      if (k2_tie == nullptr || k2_tie->kind != k1_tie->kind || zrv2_is_equal_distance_member(k2_tie)) continue;
      ZRV2_g_node* const k2_far = at_b.far(j);
      ZRV2_g_node* const k2 = k2_far != nullptr ? k2_far->outer_node() : nullptr;
      if (!is_circle(k2) || k1->same_radius_class(k2) != 0) continue;
      if (k1->is_coincident_with(x, 1, nullptr) != 0 || k2->is_coincident_with(x, 1, nullptr) != 0) continue;
      if (!zrv2_find_mirrored_circle_ties(k1, k2, x, a, b, false) &&
          !zrv2_find_mirrored_circle_ties(k1, k2, x, a, b, true))
        continue;
      if (k1->all_fixed_or_any_movable_3(k2, x) != 0 &&
          k1->add_constraint(EQUAL_RADIUS, k2, internal, nullptr, nullptr) != nullptr) {
        k2_tie->release_with_status(PRUNED);
        ++added;
      }
      break;
    }
  }
  return added;
}

// ---- spreading the symmetry ----

int zrv2_propagate_symmetry_to_neighbours(ZRV2_d_node* first_spoke, ZRV2_d_node_list* internal,
                                          ZRV2_stack<ZRV2_d_node>& work) {
  if (first_spoke == nullptr) return 0;
  ZRV2_g_node* const a = first_spoke->get_star_first_end();
  ZRV2_g_node* const b = first_spoke->get_star_second_end();
  ZRV2_g_node* const x = first_spoke->get_star_third_end();
  if (a == nullptr || b == nullptr || x == nullptr) return 0;
  int added = 0;
  const Ties at_a(a);
  const Ties at_b(b);
  for (std::size_t i = 0; i < at_a.size(); ++i) {
    ZRV2_h_node* const u = at_a.link(i);
    ZRV2_d_node* const c1 = at_a.constraint(i);
    ZRV2_g_node* const g = at_a.far(i);
    if (!zrv2_is_mirror_transferable_kind(c1) || g == nullptr || g->is_offset_g_node() != 0) continue;
    const bool w = a->has_direction(1) != 0 && (c1->kind == PARALLEL || c1->kind == PERPENDICULAR);
    for (std::size_t j = 0; j < at_b.size(); ++j) {
      ZRV2_h_node* const v = at_b.link(j);
      ZRV2_d_node* const c2 = at_b.constraint(j);
      ZRV2_g_node* const h = at_b.far(j);
      if (!ties_match(c1, c2) || !zrv2_help_parameters_agree(u, v)) continue;
      if (h == nullptr || h->is_offset_g_node() != 0 || h->kind() != g->kind()) continue;
      if (in_class(g, h) || in_any_class(g, {a, b}) || in_any_class(h, {a, b})) continue;
      if (g->mirrors_through(h, x) != 0) continue;
      if (g->is_coincident_with(x, 1, nullptr) != 0 || h->is_coincident_with(x, 1, nullptr) != 0) continue;
      if (!zrv2_fixed_pairs_parallel(a, b, g, h)) continue;
      int n = zrv2_geometry_freedom_count(g->kind()) - c1->equation_count();
      if (g->same_radius_class(h) != 0) --n;
      if (n <= 0) {
        added += add_symmetry(g, h, x, internal, work);
        break;
      }
      if (zrv2_equal_distances_differ_in_sense(u, v, a, b, g, h)) continue;
      // A second mirrored pair (l, m) takes more of G's freedom.
      ZRV2_g_node* l = nullptr;
      ZRV2_g_node* m = nullptr;
      ZRV2_d_node* k3 = nullptr;
      ZRV2_d_node* k4 = nullptr;
      bool angular_pair = false;
      // A replaced angle is a change of the graph, as an added symmetry is.
      if (g->has_direction(1) != 0 && !w && !zrv2_mirror_directions_agree(g, h, x))
        added += replace_parallel_angle(g, h, x, internal);
      if (g->has_direction(1) != 0 && !w && zrv2_mirror_directions_agree(g, h, x)) {
        n -= 1;
        l = m = x;
        angular_pair = true;
      } else {
        const bool found = zrv2_find_mirrored_neighbour_pair(&k3, &k4, !w, g, h, x, a, b, nullptr, nullptr);
        if (!found) continue;
        l = k3->first_end_node() == g || in_class(k3->first_end_node(), g) ? k3->second_end_node()
                                                                           : k3->first_end_node();
        m = k4->first_end_node() == h || in_class(k4->first_end_node(), h) ? k4->second_end_node()
                                                                           : k4->first_end_node();
        n -= k3->equation_count();
        angular_pair = (k3->kind == PARALLEL || k3->kind == PERPENDICULAR) && g->has_direction(1) != 0;
      }
      if (!zrv2_fixed_pairs_parallel(l, m, g, h)) continue;
      ZRV2_resolve_record r1(nullptr, nullptr, nullptr), r2(nullptr, nullptr, nullptr);
      zrv2_describe_constraint_link(u, &r1);
      zrv2_describe_constraint_link(v, &r2);
      ZRV2_resolve_record r3(geometry_of(g), geometry_of(x), nullptr), r4(geometry_of(h), geometry_of(x), nullptr);
      if (k3 != nullptr) {
        describe_from(k3, g, r3);
        describe_from(k4, h, r4);
      }
      if (n <= 0) {
        // Two pairs take all of G's freedom: G and H are mirror images when their ties put them on
        // mirrored solutions. Ties to two parallel lines take only one.
        if (!ties_independent(g, a, l) || !ties_independent(h, b, m)) continue;
        // What the new symmetry repeats is released through the images of the ties at A and at L.
        if (!zrv2_star_carries_images(first_spoke) || !image_read_through(l, m, x)) continue;
        // The side tests leave out a reference that a COINCIDENT tie puts on the tied geometry, so
        // whether L shares A's defining class, and a constraint shared by A and L, need no flag here.
        if (!zrv2_mirror_two_pairs_consistent(r1, r2, r3, r4, geometry_of(x))) continue;
        if (is_circle(a) && is_circle(b) && in_class(m, l)) {
          // Both second ties run to one geometry L. A circle L must keep the image of G within the
          // span of the two centres from H.
          // An ellipse L must meet A from H's contact as from the mirror image of G's.
          if (is_kind(l, kGKindEllipse)) {
            if (!zrv2_ellipse_tangency_mirrors(r4, r3, a, l, x)) continue;
          } else if (is_circle(l)) {
            V image;
            zrv2_mirror_point_about_line(image, reference_point_of(g), geometry_of(x));
            const V at_h = reference_point_of(h);
            const V ca = reference_point_of(a), cb = reference_point_of(b);
            const double linear = zrv2_linear_resolution(x->context);
            if (std::hypot(image.x - at_h.x, image.y - at_h.y) > std::hypot(ca.x - cb.x, ca.y - cb.y) + linear)
              continue;
          }
        }
        added += add_symmetry(g, h, x, internal, work);
        break;
      }
      ZRV2_d_node* k5 = nullptr;
      ZRV2_d_node* k6 = nullptr;
      if (!zrv2_find_mirrored_neighbour_pair(&k5, &k6, !w && !angular_pair, g, h, x, a, b, l, m)) continue;
      const int k = k5->equation_count();
      if (k > n) break;  // this tie of A gives up
      ZRV2_g_node* const nn = in_class(k5->first_end_node(), g) ? k5->second_end_node() : k5->first_end_node();
      ZRV2_g_node* const rr = in_class(k6->first_end_node(), h) ? k6->second_end_node() : k6->first_end_node();
      if (k == n) {
        ZRV2_resolve_record r5(nullptr, nullptr, nullptr), r6(nullptr, nullptr, nullptr);
        describe_from(k5, g, r5);
        describe_from(k6, h, r6);
        if (!zrv2_star_carries_images(first_spoke) || !image_read_through(l, m, x) || !image_read_through(nn, rr, x))
          continue;
        if (!zrv2_mirror_three_pairs_consistent(r1, r2, r3, r4, r5, r6, geometry_of(x))) continue;
        added += add_symmetry(g, h, x, internal, work);
        break;
      }
      if (zrv2_has_tangent_ellipse_mirror(g, h, a, b, l, m, nn, rr, x) ||
          zrv2_has_tangent_ellipse_mirror(h, g, a, b, l, m, nn, rr, x)) {
        added += add_symmetry(g, h, x, internal, work);
        break;
      }
    }
  }
  return added;
}

int zrv2_prune_axis_symmetric_curves(ZRV2_g_node_list* unknown, ZRV2_d_node_list* /*constraints*/,
                                     ZRV2_d_node_list* internal, ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->symmetrics == 0 || unknown == nullptr || unknown->head == nullptr ||
      internal == nullptr)
    return 0;
  ZRV2_g_node* const first = unknown->head->as_g_node();
  ZRV2_manager_globals* const context = first != nullptr ? first->context : nullptr;
  ZRV2_stack<ZRV2_d_node> work;
  for_each_constraint(internal, [&](ZRV2_d_node* d) {
    if (d->kind == AXIS_SYMMETRY && is_active(d)) work.push(d);
  });
  SpreadBudget budget(internal->owner);
  int sum = 0;
  while (ZRV2_d_node* const spoke = work.pop()) {
    if (context != nullptr && zrv2_poll_abort_by_option(context, 0) != 0) break;
    if (!is_active(spoke)) continue;
    sum += zrv2_prune_axis_symmetric_curves_equal_radius(spoke, internal);
    ZRV2_star_node* const star = as_star(spoke->get_star_node());
    if (star == nullptr || star->first_spoke == nullptr) continue;
    const int added = zrv2_propagate_symmetry_to_neighbours(star->first_spoke, internal, work);
    sum += added;
    if (added > 0 && !budget.spend(added)) break;
  }
  return sum > 0 ? 1 : 0;
}
