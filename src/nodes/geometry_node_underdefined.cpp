// Under-definition analysis of geometry nodes after a solve: corrects the solvers' WELL_DEF /
// UNDER_DEF verdict from the configuration of constraints around each node and spreads a change to
// the neighbours; counts the freedoms that constraints remove, gathers dependence groups and marks
// singular groups. Flags: 1 radius, 8 angle, 16 position free; 0x80 / 0x180 singular groups.

#include <cmath>
#include <vector>

#include "foundation/containers/inline_vector.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "geometry/objects/geometry.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/underdefined_helpers.h"
#include "resolve/resolved_set.h"
#include "resolve/support_record.h"
#include "sets/symmetric_resolved_sets.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using zrv2_underdef::far_end;
using zrv2_underdef::is_circle_kind;
using zrv2_underdef::is_well_defined;
using zrv2_underdef::known_flags;
using zrv2_underdef::still_counts;

namespace {

constexpr int kPositionFree = zrv2_underdef::kPositionFree;
constexpr int kAngleFree = zrv2_underdef::kAngleFree;
using zrv2_underdef::is_curve_kind;

// Link skipped by the spread: active while its partner link is not.
bool one_sided(const ZRV2_h_node* link) {
  return link->is_active() && link->partner != nullptr && !link->partner->is_active();
}

// Depth first, in link order, with an explicit stack: an identity cluster may be as long as the model.
void collect_rigid_cluster(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& out) {
  ZRV2_inline_vector<ZRV2_g_node*, 16> pending;
  ZRV2_inline_vector<ZRV2_g_node*, 16> children;
  if (g != nullptr) pending.push_back(g);
  while (!pending.empty()) {
    ZRV2_g_node* const n = pending.back();
    pending.pop_back();
    if (n == nullptr || mark.is_marked(n)) continue;
    mark.mark(n);
    out.push(n);
    children.clear();
    for_all_links(n->end_links, [&](ZRV2_h_node* link) {
      if (is_identity(constraint_of(link)) && !both_links_inactive(link)) children.push_back(far_node(link));
    });
    if (n->linked_nodes != nullptr)
      for (ZRV2_g_node** m = n->linked_nodes; *m != nullptr; ++m) children.push_back(*m);
    for (std::size_t i = children.size(); i-- > 0;) pending.push_back(children[i]);
  }
}

// WELL_DEF line held only by an ANGLE of (near) 0 or 180 degrees to a fixed or frozen line.
bool line_parallel_to_fixed(ZRV2_g_node* g, double angular_resolution) {
  if (g->kind() != kGKindLine || g->end_links == nullptr || g->end_links->active_count != 1) return false;
  ZRV2_h_node* const link = static_cast<ZRV2_h_node*>(g->end_links->head);
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const far = far_node(link);
  if (d == nullptr || far == nullptr || d->kind != ANGLE || d->is_renormalise() != 0) return false;
  if (far->is_fixed_or_frozen() == 0) return false;
  return std::fabs(std::sin(d->required_value())) < angular_resolution;
}

// WELL_DEF curve held by exactly two COINCIDENTs to points, one of them UNDER_DEF.
bool curve_on_under_defined_point(ZRV2_g_node* g) {
  if (!is_curve_kind(g->kind()) || g->end_links == nullptr || g->end_links->active_count != 2) return false;
  bool all_points = true;
  bool under = false;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || d->kind != COINCIDENT || far->kind() != kGKindPoint) {
      all_points = false;
      return;
    }
    if (far->status == UNDER_DEF) under = true;
  });
  return all_points && under;
}

}  // namespace

void ZRV2_g_node::mark_rigid_cluster(int new_status, int flags) {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  ZRV2_stack<ZRV2_g_node> cluster;
  collect_rigid_cluster(this, mark, cluster);
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_g_node* const n = cluster.at(i);
    n->set_status(new_status, 0);
    n->underdefined_flags = flags;
  }
}

int ZRV2_g_node::analyse_under_definition() {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return 0;
  return analyse_under_definition_step(mark);
}

int ZRV2_g_node::settle_under_definition(ZRV2_flag& mark) {
  if (mark.is_marked(this)) return 0;
  mark.mark(this);
  if (zrv2_is_internal_kind(kind()) || is_fixed_or_frozen() != 0) return 0;
  if (has_curve_extension() != 0) return 0;
  if (status == WELL_DEF) {
    const double angular = zrv2_angular_resolution(context);
    if (line_parallel_to_fixed(this, angular)) {
      mark_rigid_cluster(UNDER_DEF, kPositionFree);
      return 1;
    }
    if (curve_on_under_defined_point(this)) {
      mark_rigid_cluster(UNDER_DEF, kPositionFree | kAngleFree);
      return 1;
    }
    // c. A circle the current record changed: its identity region may settle its neighbours.
    if (is_circle_kind(kind()) && zrv2_change_code_for_mode(this) == 1) {
      ZRV2_stack<ZRV2_g_node> region;
      if (can_decide_locally(region) == 0) return 0;
      int changed = 0;
      for (std::size_t i = region.count(); i-- > 0;) {
        ZRV2_g_node* const n = region.at(i);
        if (n != this && mark.is_marked(n)) continue;
        mark.mark(n);
        n->mark_rigid_cluster(UNDER_DEF, kPositionFree);
        changed = 1;
      }
      return changed;
    }
    return 0;
  }
  if (status != UNDER_DEF) return 0;
  if (cluster_has_well_defined() == 0) {
    ZRV2_stack<ZRV2_v_node> counted;
    const int b = count_cluster_freedom_constraints(counted);
    int d = freedom_count;
    if (is_copy_g_node() != 0) {
      ZRV2_g_node* const base = get_copy_root()->get_offset_base();
      if (base != nullptr && base->kind() == kGKindEllipse) d = base->freedom_count;
    }
    const bool determined = b >= d && is_determined_by_constraints() != 0;
    const bool by_centre = !determined && b > 1 && is_circle_kind(kind()) && centre_point_determined() != 0;
    if (!determined && !by_centre) return 0;
  }
  mark_rigid_cluster(WELL_DEF, 0);
  return 2;
}

int ZRV2_g_node::analyse_under_definition_step(ZRV2_flag& mark) {
  const int settled = settle_under_definition(mark);
  if (settled != 2) return settled;
  spread_under_definition(this, mark, true);
  return 1;
}

void ZRV2_g_node::propagate_under_definition(ZRV2_flag& mark) { spread_under_definition(this, mark, false); }

// The spread from a node that became well defined: the neighbours of every member of its rigid
// cluster over counted constraints are analysed in turn, and one that becomes well defined spreads
// before the next neighbour is taken; a node's end help points are promoted once its spread is done.
// The frames are kept on the heap: a chain spreads as far as it is long.
void ZRV2_g_node::spread_under_definition(ZRV2_g_node* start, ZRV2_flag& mark, bool promote_start) {
  struct frame {
    ZRV2_g_node* node;
    bool promote;
    std::vector<ZRV2_g_node*> cluster;
    std::size_t member = 0;
    std::vector<ZRV2_g_node*> partners;
    std::size_t next = 0;
  };
  std::vector<frame> frames;
  auto open = [&frames](ZRV2_g_node* node, bool promote) {
    ZRV2_stack<ZRV2_g_node> cluster;
    {
      ZRV2_auto_reset_flag seen(pool_of(node));
      if (!usable(seen)) return false;
      collect_rigid_cluster(node, seen, cluster);
    }
    frame f{node, promote, {}, 0, {}, 0};
    f.cluster.reserve(cluster.count());
    for (std::size_t i = 0; i < cluster.count(); ++i) f.cluster.push_back(cluster.at(i));
    frames.push_back(std::move(f));
    return true;
  };
  if (!open(start, promote_start)) {
    if (promote_start) start->promote_end_help_points();
    return;
  }
  while (!frames.empty()) {
    frame& f = frames.back();
    if (f.next < f.partners.size()) {
      ZRV2_g_node* const partner = f.partners[f.next++];
      if (partner != nullptr && partner->settle_under_definition(mark) == 2 && !open(partner, true))
        partner->promote_end_help_points();
      continue;
    }
    if (f.member < f.cluster.size()) {
      ZRV2_g_node* const n = f.cluster[f.member++];
      // The partners are gathered first: an analysis may reorder the very link list.
      f.partners.clear();
      f.next = 0;
      for_all_links(n->end_links, [&](ZRV2_h_node* link) {
        if (one_sided(link) || !still_counts(constraint_of(link))) return;
        if (ZRV2_g_node* const far = far_node(link)) f.partners.push_back(far->get_original());
      });
      // The other variables of every counted equation that has a term on this node.
      zrv2_underdef::for_each_cf_constraint(n, [&](ZRV2_v_node* v) {
        if (!still_counts(v)) return;
        zrv2_underdef::for_each_term_node(v, [&](ZRV2_g_node* g) {
          if (g != n) f.partners.push_back(g);
        });
      });
      continue;
    }
    ZRV2_g_node* const done = f.node;
    const bool promote = f.promote;
    frames.pop_back();
    if (promote) done->promote_end_help_points();
  }
}

void ZRV2_g_node::propagate_under_definition_fresh() {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  mark.mark(this);
  propagate_under_definition(mark);
}

void ZRV2_g_node::promote_end_help_points() {
  ZRV2_stack<ZRV2_d_node> constraints;
  for_all_links(end_links, [&](ZRV2_h_node* link) {
    if (ZRV2_d_node* const d = constraint_of(link)) constraints.push(d);
  });
  for (std::size_t i = 0; i < constraints.count(); ++i) {
    ZRV2_p_node* first = nullptr;
    ZRV2_p_node* second = nullptr;
    zrv2_d_node_end_p_nodes(constraints.at(i), &first, &second);
    if (first != nullptr) first->promote_well_defined();
    if (second != nullptr) second->promote_well_defined();
  }
}

// ---- Freedom counting ----

namespace {

// An equality-group member (its group node, or an equal-distance member).
bool is_equality_member(ZRV2_d_node* d) {
  return d->get_equal_group_node() != nullptr || zrv2_is_equal_distance_member(d);
}

bool settled_variable(ZRV2_v_node* v) {
  ZRV2_g_node* const variable = v->variable_g_node();
  return variable == nullptr || variable->status == WELL_DEF;
}

bool is_direction_free(const ZRV2_g_node* g) {
  const int f = known_flags(g);
  if ((f & kAngleFree) != 0) return true;
  return (f & zrv2_underdef::kGroupUnderDefined) != 0 &&
         ((f & (ZRV_G_SUPPORTS_RIGID_ANGLE_UNDERDEFINED | ZRV_G_SUPPORTS_SCALABLE_ANGLE_UNDERDEFINED)) != 0 ||
          (f & (ZRV_G_SUPPORTS_RIGID_POSITION_UNDERDEFINED | ZRV_G_SUPPORTS_SCALABLE_SCALE_UNDERDEFINED)) == 0);
}

bool solved_status(const ZRV2_g_node* g) {
  return g->status == RESOLVED || g->status == WELL_DEF || g->status == UNDER_DEF;
}

// The first two POINTs among the line's COINCIDENT partners.
bool first_two_points(ZRV2_g_node* line, ZRV2_g_node** a, ZRV2_g_node** b) {
  *a = *b = nullptr;
  for_all_links(line->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || d->kind != COINCIDENT || far == nullptr || far->kind() != kGKindPoint || *b != nullptr) return;
    (*a == nullptr ? *a : *b) = far;
  });
  return *b != nullptr;
}

ZRV2_vector_2d reference_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (!zrv2_is_internal_kind(g->kind()))
    if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reference_point(p, 1);
  return p;
}

}  // namespace

int ZRV2_g_node::is_mirror_pair_on(ZRV2_g_node* line) {
  if (!is_circle_kind(kind()) || line == nullptr || line->kind() != kGKindLine || context == nullptr) return 0;
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  if (!first_two_points(line, &a, &b)) return 0;
  const ZRV2_vector_2d pa = reference_of(a), pb = reference_of(b), c = reference_of(this);
  // The mirror image of a about the centre is b: the centre lies halfway between them.
  return std::hypot(pa.x + pb.x - 2.0 * c.x, pa.y + pb.y - 2.0 * c.y) < 2.0 * context->linear_resolution ? 1 : 0;
}

int ZRV2_g_node::constraint_contribution(ZRV2_v_node* constraint) {
  if (constraint == nullptr) return 0;
  if (ZRV2_r_node* const r = constraint->to_r_node()) return settled_variable(r) ? 1 : 0;
  ZRV2_d_node* const d = constraint->to_d_node();
  if (d == nullptr) return curve_terms_settled(constraint) != 0 ? 1 : 0;
  const int n = d->equation_count();
  ZRV2_g_node* const other = far_end(d, this);
  if (other == nullptr) return 0;
  if (is_equality_member(d)) {
    if (!is_well_defined(other)) return 0;
    const bool holds = zrv2_is_equal_distance_member(d) ? d->equal_group_state() != 0 : settled_variable(d);
    return holds ? n : 0;
  }
  switch (d->kind) {
    case PARALLEL:
    case PERPENDICULAR:
      if (is_direction_free(other)) return 0;
      return solved_status(other) || is_well_defined(other) ? n : 0;
    case EQUAL_RADIUS:
      if ((known_flags(other) & zrv2_underdef::kRadiusFree) != 0) return 0;
      return solved_status(other) || is_well_defined(other) ? n : 0;
    case SYMMETRY:
    case AXIS_SYMMETRY:
    case MIDSTAR_CEN:
    case MIDSTAR_END: {
      // Every geometry the constraint relates to this node, apart from this node's class.
      ZRV2_g_node* const related[] = {d->first_end_node(), d->second_end_node(), d->get_star_first_end(),
                                      d->get_star_second_end(), d->get_star_third_end()};
      int seen = 0;
      for (ZRV2_g_node* g : related) {
        if (g == nullptr || zrv2_underdef::in_class_of(this, g)) continue;
        if (!is_well_defined(g->get_original())) return 0;
        ++seen;
      }
      return seen > 0 ? n : 0;
    }
    case PARAMETER_VALUE: {
      if (!is_well_defined(other)) return 0;
      ZRV2_p_node* ends[2] = {nullptr, nullptr};
      zrv2_d_node_end_p_nodes(d, &ends[0], &ends[1]);
      const bool tied = ends[0] != nullptr && ends[1] != nullptr;
      int count = 0;
      for (ZRV2_p_node* p : ends) {
        if (p == nullptr || p->status != WELL_DEF) continue;
        ZRV2_g_node* const curve = p->owner_g_node();
        ZRV2_geometry* const shape = curve != nullptr ? curve->geometry_object() : nullptr;
        if (shape != nullptr && shape->find_discontinuity_at(p->current_parameter()) != 0) continue;
        if (tied && zrv2_underdef::in_class_of(this, p->owner_g_node())) continue;
        ++count;
      }
      return count;
    }
    default:
      break;
  }
  const int equations = d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE ? freedom_count : n;
  if (is_well_defined(other)) return equations;
  if (d->kind == CONCENTRIC && is_circle_kind(kind()) && other->kind() == kGKindPoint) {
    // A point held on a settled line through two points mirrored about the circle's centre.
    int held = 0;
    for_all_links(other->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const c = constraint_of(link);
      ZRV2_g_node* const line = far_node(link);
      if (held == 0 && c != nullptr && c->kind == COINCIDENT && line != nullptr && line->kind() == kGKindLine &&
          is_well_defined(line) && is_mirror_pair_on(line) != 0)
        held = 1;
    });
    return held;
  }
  return 0;
}

int ZRV2_g_node::is_determined_by_constraints() {
  const int d = freedom_count;
  if (kind() > kGKindConic) return d <= 0 ? 1 : 0;  // counted as 0
  ZRV2_stack<ZRV2_v_node> gathered;
  collect_cluster_freedom_constraints(gathered);
  if (kind() == kGKindLine) reduce_line_tangent_pair(gathered);
  if (kind() == kGKindEllipse) reduce_ellipse_constraints(gathered);
  int i = 0, m = 0, f = 0, e = 0, k = 0, l = 0, s = 0;
  ZRV2_g_node* const original = get_original();
  for (std::size_t n = 0; n < gathered.count(); ++n) {
    ZRV2_v_node* const v = gathered.at(n);
    if (ZRV2_r_node* const r = v->to_r_node()) {
      switch (r->kind) {
        case RADIUS:
          ++e;
          continue;
        case MAJOR_RADIUS:
          ++k;
          continue;
        case MINOR_RADIUS:
          ++l;
          continue;
        default:
          s += constraint_contribution(v);
          continue;
      }
    }
    ZRV2_d_node* const c = v->to_d_node();
    if (c == nullptr) {
      s += constraint_contribution(v);
      continue;
    }
    switch (c->relation_index()) {
      case 0:
      case 2:
        ++i;
        continue;
      case 1:
        ++m;
        continue;
      case 3:
        ++f;
        continue;
      case 4:
        ++e;
        continue;
      case 5:
        ++k;
        continue;
      case 6:
        ++l;
        continue;
      default:
        break;
    }
    if (c->kind == ANGLE) {
      ++f;
      continue;
    }
    // Asked of the end in this node's class.
    ZRV2_g_node* const first = c->first_end_node();
    ZRV2_g_node* const at =
        first != nullptr && zrv2_underdef::in_class_of(original, first->get_original()) ? first : c->second_end_node();
    if (at != nullptr) s += at->constraint_contribution(c);
  }
  int count = 0;
  switch (kind()) {
    case kGKindPoint:
      count = i != 0 || m != 0 ? s + d : s;
      break;
    case kGKindCircle:
      count = s + (i > 0 ? d : 0) + (m > 0 ? 2 : 0) + (e > 0 ? 1 : 0);
      break;
    case kGKindEllipse:
      count = s + (i > 0 ? d : 0) + (m > 0 ? 2 : 0) + (k > 0 ? 1 : 0) + (l > 0 ? 1 : 0);
      break;
    default:  // LINE, PARAMETRIC, SPLINE, CONIC
      count = s + (i > 0 ? d : 0) + (f > 0 ? 1 : 0);
      break;
  }
  return count >= d ? 1 : 0;
}

// ---- Dependence groups ----

namespace {

// A PARAMETRIC, SPLINE or CONIC node that is the first end of a live DEPENDENCE or SIMPLE_DEPENDENCE.
bool dependent_shape(ZRV2_g_node* g) {
  if (g == nullptr || !is_curve_kind(g->kind())) return false;
  bool found = false;
  for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (found || d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE)) return;
    if (d->first_end_node() == g && still_counts(d)) found = true;
  });
  return found;
}

bool on_stack(const ZRV2_stack<ZRV2_g_node>& stack, const ZRV2_g_node* g) {
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (stack.at(i) == g) return true;
  return false;
}

// The dependence group of g, oldest first; empty without a mark bit.
std::vector<ZRV2_g_node*> dependence_group_of(ZRV2_g_node* g) {
  std::vector<ZRV2_g_node*> out;
  ZRV2_auto_reset_flag mark(pool_of(g));
  if (!usable(mark)) return out;
  ZRV2_stack<ZRV2_g_node> group;
  g->collect_dependence_group(group, mark);
  for (std::size_t i = group.count(); i-- > 0;) out.push_back(group.at(i));
  return out;
}

// The under-defined nodes of g's dependence group and, first, of the groups of its members of
// dependent shape (each node after the groups below it), each once. The frames live on a work stack:
// a chain of curves of dependent shape is as long as the host makes it.
void under_defined_groups(ZRV2_g_node* start, ZRV2_stack<ZRV2_g_node>& stack) {
  struct frame {
    ZRV2_g_node* node;
    std::vector<ZRV2_g_node*> members;
    std::size_t next;
  };
  std::vector<frame> frames;
  auto open = [&](ZRV2_g_node* g) {
    if (on_stack(stack, g)) return;
    for (const frame& f : frames)
      if (f.node == g) return;  // already on the path
    frames.push_back({g, dependence_group_of(g), 0});
  };
  open(start);
  while (!frames.empty()) {
    frame& top = frames.back();
    if (top.next < top.members.size()) {
      ZRV2_g_node* const member = top.members[top.next++];
      if (member != top.node && dependent_shape(member)) open(member);  // `top` is not used past here
      continue;
    }
    ZRV2_g_node* const g = top.node;
    frames.pop_back();
    if (g->status == UNDER_DEF && !on_stack(stack, g)) stack.push(g);
  }
}

}  // namespace

void ZRV2_g_node::collect_under_defined_groups(ZRV2_stack<ZRV2_g_node>& stack) { under_defined_groups(this, stack); }

int ZRV2_g_node::check_dependence_group(int* out, int arg) {
  if (!dependent_shape(this)) return 0;
  constexpr int kUnder = zrv2_underdef::kGroupUnderDefined;
  constexpr int kVariable = zrv2_underdef::kGroupVariable;
  int bits = 0;
  for (ZRV2_g_node* member : dependence_group_of(this)) {
    if ((bits & (kUnder | kVariable)) == (kUnder | kVariable)) break;
    if (member == this || member->is_fixed_or_frozen() != 0) continue;
    const bool analysed = member->underdefined_flags != -1;
    if (analysed && member->status != UNDER_DEF) continue;
    if (member->is_variable() != nullptr) {
      if (!analysed) member->update_after_solve(arg);
      if (member->status == UNDER_DEF) bits |= kVariable;
      continue;
    }
    if (!analysed && !dependent_shape(member)) {
      member->update_after_solve(arg);
      if (member->status != UNDER_DEF) continue;
    }
    if (member->status != UNDER_DEF) continue;
    if ((known_flags(member) & (zrv2_underdef::kOwnTestDecided | kVariable)) != 0) {
      if (out != nullptr) *out = 1;
      return bits | kUnder | kVariable;
    }
    if (kind() == kGKindSpline && member->kind() == kGKindLine && (known_flags(member) & kAngleFree) == 0) {
      member->set_status(WELL_DEF, 0);
      member->underdefined_flags = 0;
      continue;
    }
    bits |= kUnder;
  }
  return bits;
}

void ZRV2_g_node::list_free_shape_geometries(ZRV2_stack<ZRV2_geometry>& record) {
  for (ZRV2_g_node* member : dependence_group_of(this)) {
    const int k = member->kind();
    if (k == kGKindNotGeometry || k == kGKindHxbLoopHubNode) continue;
    if (zrv2_is_internal_kind(k) && k != kGKindChain) continue;
    if (dependent_shape(member)) continue;
    if (ZRV2_geometry* const g = member->geometry_object()) record.push(g);
  }
}

// ---- A circle on two free lines ----

namespace {

// The only LINE partner of `point` outside `other`'s class among its cluster constraints to nodes
// that are neither fixed public nodes nor WELL_DEF; null when a partner is no LINE or two are met.
ZRV2_g_node* single_line_partner(ZRV2_g_node* point, ZRV2_g_node* other) {
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(point, links);
  ZRV2_g_node* line = nullptr;
  bool refused = false;
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_g_node* const far = far_node(links.at(i));
    if (far == nullptr || zrv2_underdef::in_class_of(other, far)) continue;
    if (far->is_fixed_or_frozen() != 0 || far->status == WELL_DEF) continue;
    if (far->kind() != kGKindLine || (line != nullptr && line != far)) refused = true;
    line = far;
  }
  return refused ? nullptr : line;
}

// No partner outside the circle's class is WELL_DEF or fixed.
bool has_no_settled_outside_partner(ZRV2_g_node* node, ZRV2_g_node* circle) {
  bool settled = false;
  for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && !zrv2_underdef::in_class_of(circle, far) && is_well_defined(far)) settled = true;
  });
  return !settled;
}

}  // namespace

void ZRV2_g_node::check_circle_on_two_lines() {
  if (!is_circle_kind(kind()) || status != WELL_DEF || resolving_group_kind() != 3) return;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(this, links);
  std::vector<ZRV2_g_node*> points;
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    ZRV2_g_node* const far = far_node(links.at(i));
    if (far == nullptr || !is_well_defined(far)) continue;
    if (d == nullptr || d->kind != COINCIDENT || far->kind() != kGKindPoint) return;
    points.push_back(far);
  }
  if (points.size() != 2) return;
  for (ZRV2_g_node* p : points)
    if (single_line_partner(p, this) == nullptr) return;
  ZRV2_stack<ZRV2_g_node> concentric;
  collect_concentric_group(1, concentric);
  for (std::size_t i = 0; i < concentric.count(); ++i)
    if (concentric.at(i) != this && !has_no_settled_outside_partner(concentric.at(i), this)) return;
  mark_rigid_cluster(UNDER_DEF, kPositionFree);
  for (ZRV2_g_node* p : points) p->mark_rigid_cluster(UNDER_DEF, kPositionFree);
  for (std::size_t i = 0; i < concentric.count(); ++i)
    if (concentric.at(i) != this) concentric.at(i)->mark_rigid_cluster(UNDER_DEF, kPositionFree);
}

// ---- Singular groups ----

namespace {

// One open node of a region walk: its end links, the constraint it was entered by and the next of
// its linked nodes.
struct region_level {
  ZRV2_g_node* node;
  all_link_cursor<ZRV2_h_node_list> links;
  ZRV2_d_node* came_by;
  int linked;
};

// Depth first from `start` in the order a call per node gives: a node not yet marked is marked and
// pushed on `stack`, then each of its end links in list order may lead on (`step(level, link)`
// answers the far node to enter, or null), then, with `with_linked`, each of its linked nodes. The
// levels live on a work stack: a region is as deep as the host's chains are long.
template <class Step>
void region_walk(ZRV2_g_node* start, ZRV2_d_node* came_by, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& stack,
                 bool with_linked, Step&& step) {
  ZRV2_inline_vector<region_level> levels;
  auto enter = [&](ZRV2_g_node* g, ZRV2_d_node* via) {
    if (g == nullptr || mark.is_marked(g)) return;
    mark.mark(g);
    stack.push(g);
    levels.push_back({g, all_link_cursor<ZRV2_h_node_list>(g->end_links), via, 0});
  };
  enter(start, came_by);
  while (!levels.empty()) {
    region_level& top = levels.back();
    if (ZRV2_h_node* const link = top.links.next()) {
      if (ZRV2_g_node* const far = step(top, link)) enter(far, constraint_of(link));
      continue;
    }
    ZRV2_g_node** const linked = with_linked ? top.node->linked_nodes : nullptr;
    if (linked != nullptr && linked[top.linked] != nullptr) {
      ZRV2_g_node* const n = linked[top.linked++];
      enter(n, nullptr);
      continue;
    }
    levels.pop_back();
  }
}

}  // namespace

void ZRV2_g_node::collect_relation_group(ZRV2_stack<ZRV2_g_node>& stack, int relation, ZRV2_flag& mark,
                                         ZRV2_d_node* came_by) {
  region_walk(this, came_by, mark, stack, false, [&](const region_level& level, ZRV2_h_node* link) -> ZRV2_g_node* {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d == level.came_by || both_links_inactive(link) || d->implies_relation(relation) == 0)
      return nullptr;
    return far_node(link);
  });
}

void ZRV2_g_node::collect_counted_region(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark) {
  region_walk(this, nullptr, mark, stack, true, [](const region_level&, ZRV2_h_node* link) -> ZRV2_g_node* {
    if (one_sided(link) || !still_counts(constraint_of(link))) return nullptr;
    return far_node(link);
  });
}

void ZRV2_g_node::collect_identity_region(ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& stack,
                                          ZRV2_stack<ZRV2_h_node>& boundary) {
  region_walk(this, nullptr, mark, stack, true, [&](const region_level&, ZRV2_h_node* link) -> ZRV2_g_node* {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr) return nullptr;
    const bool joins = (is_identity(d) || d->kind == CONCENTRIC) && !both_links_inactive(link);
    // A CONCENTRIC leads into a circle only where it acts on the circle's centre.
    const bool enters =
        joins && (d->kind != CONCENTRIC || !is_circle_kind(far->kind()) || link->partner->is_centre_link(far) != 0);
    if (enters) return far;
    if (link->is_active() && !joins) boundary.push(link);
    return nullptr;
  });
}

void ZRV2_g_node::collect_resolution_group(ZRV2_stack<ZRV2_g_node>& stack) {
  // A symmetric pair: its two star ends and, when UNDER_DEF, the axis geometry.
  if (resolving_group_kind() == 6)
    if (auto* const pair = dynamic_cast<ZRV2_symmetric_pair*>(resolving_owner)) {
      ZRV2_g_node* const first = pair->first_geometry();
      ZRV2_g_node* const second = pair->second_geometry();
      ZRV2_g_node* const axis = pair->axis_geometry();
      if (first != nullptr && second != nullptr) {
        stack.push(first);
        stack.push(second);
        if (axis != nullptr && axis->status == UNDER_DEF) stack.push(axis);
        return;
      }
    }
  // A symmetric-pattern set: the relation groups of its members' nodes and the UNDER_DEF geometries
  // at its spokes.
  if (resolving_group_kind() == 7)
    if (auto* const set = dynamic_cast<ZRV2_symmpatt_res_set*>(resolving_owner)) {
      ZRV2_auto_reset_flag mark(pool_of(this));
      const std::size_t before = stack.count();
      if (usable(mark)) {
        for (int j = 0; j < set->member_count && set->members != nullptr; ++j) {
          ZRV2_h_node* const link = set->members[j];
          ZRV2_g_node* const owner = link != nullptr ? link->owner_node() : nullptr;
          if (owner != nullptr && !mark.is_marked(owner))
            owner->collect_relation_group(stack, set->support_kind, mark, constraint_of(link));
        }
        for (int i = 0; i < set->spoke_count && set->supports != nullptr; ++i) {
          ZRV2_h_node* const link = set->supports[i] != nullptr ? set->supports[i]->link : nullptr;
          ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
          if (g == nullptr || g->status != UNDER_DEF || mark.is_marked(g)) continue;
          mark.mark(g);
          stack.push(g);
        }
      }
      if (stack.count() > before) return;
    }
  // A resolved set whose relation ties its members in place (not the translating one, not offsets):
  // the members, gathered through the set's relation from this node.
  if (resolving_group_kind() == 5)
    if (auto* const set = dynamic_cast<ZRV2_resolved_set*>(resolving_owner))
      if (set->relation() < 4 && set->relation() != 2) {
        ZRV2_auto_reset_flag mark(pool_of(this));
        if (usable(mark)) {
          collect_relation_group(stack, set->relation(), mark, nullptr);
          return;
        }
      }
  stack.push(this);
}

void ZRV2_g_node::mark_singular_member() {
  if (status != UNDER_DEF || (known_flags(this) & zrv2_underdef::kSingularMember) != 0) return;
  underdefined_flags = known_flags(this) | zrv2_underdef::kSingularMember;
  if (linked_nodes != nullptr)
    for (ZRV2_g_node** n = linked_nodes; *n != nullptr; ++n) (*n)->mark_singular_member();
}

void ZRV2_g_node::mark_singular_groups(ZRV2_flag& mark) {
  if (fixity != kFixityFree || zrv2_is_internal_kind(kind()) || mark.is_marked(this)) return;
  if (status != UNDER_DEF || has_curve_extension() != 0) return;
  if ((known_flags(this) & zrv2_underdef::kNearSingular) != 0) return;
  ZRV2_stack<ZRV2_g_node> group;
  collect_resolution_group(group);
  for (std::size_t i = 0; i < group.count(); ++i) mark.mark(group.at(i));
  ZRV2_stack<ZRV2_v_node> constraints;
  {
    // A symmetric-pattern set's first pair is left out of the gathering (nothing for other nodes).
    struct pattern_links_off {
      ZRV2_g_node* node;
      explicit pattern_links_off(ZRV2_g_node* n) : node(n) { node->switch_pattern_links(1); }
      ~pattern_links_off() { node->switch_pattern_links(0); }
    } links_off(this);
    zrv2_collect_open_freedom_constraints(group, constraints);
  }
  if (constraints.count() <= 1) return;
  int equations = 0;
  for (std::size_t i = 0; i < constraints.count(); ++i) {
    ZRV2_d_node* const d = constraints.at(i)->to_d_node();
    equations += d != nullptr ? d->equation_count() : 1;
  }
  if (equations != resolving_group_freedoms(group)) return;
  ZRV2_auto_reset_flag region_mark(pool_of(this));
  if (!usable(region_mark)) return;
  ZRV2_stack<ZRV2_g_node> region;
  for (std::size_t i = 0; i < group.count(); ++i) {
    group.at(i)->mark_singular_member();
    group.at(i)->collect_counted_region(region, region_mark);
  }
  for (std::size_t i = 0; i < region.count(); ++i) {
    ZRV2_g_node* const n = region.at(i);
    if (n->status == UNDER_DEF && (known_flags(n) & zrv2_underdef::kSingularMember) == 0)
      n->underdefined_flags = known_flags(n) | zrv2_underdef::kNearSingular;
  }
}

// ---- Three-constraint classification of the resolution methods 5 and 6 ----

namespace {

// The code of one constraint of a method's triple, by kind. The three codes are chosen so that every
// sum of three names one mix of kinds: three coincidences 9, two with a tangency 12, one with two
// tangencies 15, three tangencies 18; with one other constraint 17, 20, 23; with two others 25, 28,
// 31; three others 33. Only the kinds are coded: the geometry class and end that could also enter a
// constraint's code are not defined anywhere, so the table's sums 10, 34, 36 and 39 never occur.
constexpr int kCoincidentCode = 3;
constexpr int kTangentCode = 6;
constexpr int kOtherCode = 11;

int method_constraint_code(const ZRV2_d_node* d) {
  if (d == nullptr) return kOtherCode;
  switch (d->kind) {
    case COINCIDENT:
      return kCoincidentCode;
    case TANGENT:
      return kTangentCode;
    default:
      return kOtherCode;
  }
}

}  // namespace

int ZRV2_g_node::classify_three_constraints() {
  // Methods 5 and 6 gather with their own collectors (the cluster boundary, the star pair); the
  // others take the node's own open constraints.
  ZRV2_stack<ZRV2_h_node> links;
  collect_weight_inputs(links, resolution_method);
  const std::size_t n = links.count();
  if (n < 3) return 1;
  // The first three collected: the oldest entries of the stack.
  int sum = 0;
  for (std::size_t i = 0; i < 3; ++i) sum += method_constraint_code(constraint_of(links.at(n - 1 - i)));
  switch (sum) {
    case 9:
    case 10:
    case 17:
    case 20:
    case 34:
    case 36:
      return -5;
    case 12:
    case 18:
    case 33:
      return 0;
    case 15:
    case 23:
    case 39:
      return -3;
    default:
      return 1;
  }
}
