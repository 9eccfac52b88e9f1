// Resolution tallies and coincidence components (see resolution_tally.h).

#include "prune/resolution_tally.h"

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "foundation/values/vector_2d.h"
#include "graph/rigid_collection.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// Largest sine between a symmetry axis and two parallel lines for the axis to count as along them.
constexpr double kAxisAlongLinesSine = 0.2;

using zrv2_constraint_kinds::is_plain_or_cp_dependence_kind;

// Links followed by the coincidence components: coincidence-type constraints.
bool is_coincidence_kind(int kind) { return kind == COINCIDENT || kind == CONCENTRIC; }

// Null and internal kinds answer false. The component search uses this as its stopping rule: such
// geometry joins a component, but the search does not go past it.
bool fixed_application_geometry(ZRV2_g_node* g) {
  return g != nullptr && !zrv2_is_internal_kind(g->kind()) && g->is_fixed_direct();
}

bool grouped(ZRV2_d_node* d) { return d->get_equal_group_node() != nullptr; }

// The geometry's active end links, in list order.
std::vector<ZRV2_h_node*> active_links(ZRV2_g_node* g) {
  std::vector<ZRV2_h_node*> links;
  // The links are copied once, so the pass for driven constraints and the pass by kind both read
  // the same list in the same order.
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) { links.push_back(link); });
  return links;
}

// Dependences: own (this geometry depends, counting stops) or foreign. True when counting stops.
bool count_dependence(zrv2_resolution_tally& t, ZRV2_d_node* d) {
  // The second end of a dependence is the dependent one. On true the callers leave their loop at
  // once, so links later in the list add nothing and the tally can depend on list order. Neither
  // outcome adds to the equations.
  if (zrv2_dependence_second_end(d) == t.geometry) {
    ++t.own_dependences;
    return true;
  }
  ++t.foreign_dependences;
  return false;
}

// Each constraint falls into one role, tested in this order. Equal radii and dependences get
// counters of their own and never reach the equations; whatever no earlier branch takes counts as
// ordinary.
void count_point_or_circle(zrv2_resolution_tally& t, const std::vector<ZRV2_h_node*>& links) {
  for (ZRV2_h_node* link : links) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    if (d->kind == EQUAL_RADIUS) {
      ++t.equal_radii;
    } else if (is_plain_or_cp_dependence_kind(d->kind)) {
      if (count_dependence(t, d)) return;
    } else if (d->kind == PARAMETER_VALUE) {
      // A parameter read from this geometry ends the count just as an own dependence does, before
      // any equation is added for it.
      if (d->first_end == t.geometry) {
        ++t.own_parameters;
        if (zrv2_is_equal_parameter_value_member(d)) ++t.own_grouped_parameters;
        return;
      }
      // A parameter imposed from elsewhere takes away one freedom here, so it counts as one
      // equation as well as a foreign parameter. The curve count below leaves that equation out.
      ++t.equations;
      ++t.foreign_parameters;
      if (zrv2_is_equal_parameter_value_member(d)) ++t.foreign_grouped_parameters;
      if (link->acts_on_circle_centre() != 0) ++t.centre_equations;
    } else {
      const int n = d->equation_count();
      t.equations += n;
      // Centre equations are a subset of the equations, not an addition to them: a two-equation
      // constraint acting on the centre adds 2 to both counters.
      if (link->acts_on_circle_centre() != 0) t.centre_equations += n;
    }
  }
}

void count_line(zrv2_resolution_tally& t, const std::vector<ZRV2_h_node*>& links) {
  for (ZRV2_h_node* link : links) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    if (d->is_angular() != 0) {
      // An angular constraint adds to the directional count alone, so the stop test at the end of
      // the loop has to look at both counters.
      ++t.directional;
    } else if (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE) {
      if (count_dependence(t, d)) return;
    } else if (d->kind == PARAMETER_VALUE) {
      if (d->first_end == t.geometry) {
        ++t.own_parameters;
        if (zrv2_is_equal_parameter_value_member(d)) ++t.own_grouped_parameters;
        return;
      }
      ++t.equations;
      ++t.foreign_parameters;
      if (grouped(d)) ++t.foreign_grouped_parameters;
    } else if (d->star_in_state_2_or_3() != 0) {
      // One equation of such a star fixes direction and the rest are ordinary: with an equation
      // count of 2, directional and equations each grow by 1.
      ++t.directional;
      t.equations += d->equation_count() - 1;
    } else {
      t.equations += d->equation_count();
    }
    // Counting ends once the line has more than it can take: 3 equations, or 2 equations and a
    // direction. After a stop the role counters are lower bounds, because later links were not
    // looked at.
    if (t.equations > 2 || (t.equations > 1 && t.directional > 0)) return;
  }
}

void count_curve(zrv2_resolution_tally& t, const std::vector<ZRV2_h_node*>& links) {
  for (ZRV2_h_node* link : links) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    if (d->is_angular() != 0) {
      ++t.directional;
    } else if (d->kind == PARAMETER_VALUE) {
      // Unlike on points, circles and lines, an own parameter does not end the count here. With
      // several of them, the partner kind is that of the last one that has a second end.
      if (d->first_end == t.geometry) {
        ++t.own_parameters;
        if (grouped(d)) ++t.own_grouped_parameters;
        if (d->second_end != nullptr) t.parameter_partner_kind = d->second_end->kind();
      } else {
        ++t.foreign_parameters;
        if (grouped(d)) ++t.foreign_grouped_parameters;
      }
    } else if (is_plain_or_cp_dependence_kind(d->kind)) {
      if (count_dependence(t, d)) return;
    } else if (d->kind == RESOLVING_DEPENDENCE) {
      if (zrv2_dependence_second_end(d) == t.geometry) {
        ++t.own_resolving_dependences;
        return;
      }
      ++t.foreign_resolving_dependences;
    } else {
      t.equations += d->equation_count();
    }
    // The limit comes from the geometry's own freedoms, so the tally must have been initialised
    // first. With 5 freedoms the loop stops at 6 equations, or at 5 when a direction is also
    // present.
    if (t.equations > t.freedoms || (t.equations > t.freedoms - 1 && t.directional > 0)) return;
  }
}

// The equations that a variable's terms tie it to.
void equations_of(ZRV2_g_node* variable, std::vector<ZRV2_v_node*>& out) {
  // The caller reuses one vector for several variables, so it is emptied even when the variable is
  // null or has no links.
  out.clear();
  if (variable == nullptr || variable->cf_links == nullptr) return;
  // All links are walked here, not only the active ones, and nodes that are not equations are
  // passed over.
  zrv2_walk::for_all_links(static_cast<ZRV2_ap_node_list*>(variable->cf_links), [&](ZRV2_ap_node* link) {
    ZRV2_v_node* const e = link->node();
    if (e != nullptr && e->is_e_node()) out.push_back(e);
  });
}

}  // namespace

int zrv2_size_parameter_count(int kind) {
  switch (kind) {
    case kGKindCircle:
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindLinearPattern:
    case kGKindCircularPattern:
      return 1;
    case kGKindEllipse:
    case kGKindPatt2d:
      return 2;
    default:
      return 0;
  }
}

void zrv2_resolution_tally_init(zrv2_resolution_tally* tally, ZRV2_g_node* geometry) {
  if (tally == nullptr) return;
  *tally = zrv2_resolution_tally{};
  tally->geometry = geometry;
  if (geometry == nullptr) return;
  tally->freedoms = geometry->freedom_count;
  tally->rotational_freedoms = geometry->dof_class();
  tally->size_freedoms = zrv2_size_parameter_count(geometry->kind());
  // The positional part is what remains, so the three values above must be set first. A circle
  // with 3 freedoms, 1 size parameter and a rotational class of 0 keeps 3 - 1 - 0 = 2.
  tally->positional_freedoms = tally->freedoms - tally->size_freedoms - tally->rotational_freedoms;
  tally->attached_freedoms = geometry->count_attached_dofs();
}

void zrv2_collect_active_end_links(zrv2_resolution_tally* tally, ZRV2_stack<ZRV2_h_node>* stack) {
  if (tally == nullptr || tally->geometry == nullptr || stack == nullptr) return;
  zrv2_walk::for_active_links(tally->geometry->end_links, [&](ZRV2_h_node* link) { stack->push(link); });
}

// The counters are added to, not reset, so call zrv2_resolution_tally_init before each count; a
// second count on the same tally would double them.
void zrv2_resolution_tally_count(zrv2_resolution_tally* tally) {
  if (tally == nullptr || tally->geometry == nullptr) return;
  ZRV2_g_node* const g = tally->geometry;
  const int kind = g->kind();
  // This return comes before the first pass, so for an ellipse even the driven and not resolvable
  // counters stay as they were.
  if (kind == kGKindEllipse) return;
  const std::vector<ZRV2_h_node*> links = active_links(g);
  // 1.
  for (ZRV2_h_node* link : links) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    // A constraint that is both variable-driven and grouped counts once. This loop has no early
    // stop, so driven and not resolvable cover every active link even where the count by kind
    // breaks off.
    if (d->has_variable_link() != 0 || grouped(d)) ++tally->driven;
    if (d->status == NOT_RESOLVABLE) ++tally->not_resolvable;
  }
  // 2. The values attached to the geometry (its radius and help nodes).
  if (g->r_links != nullptr)
    zrv2_walk::for_active_links(static_cast<ZRV2_ap_node_list*>(g->r_links), [&](ZRV2_ap_node* link) {
      if (ZRV2_v_node* const v = link->node(); v != nullptr && v->has_variable_link() != 0) ++tally->driven;
    });
  // 3.
  switch (kind) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      count_point_or_circle(*tally, links);
      break;
    case kGKindLine:
      count_line(*tally, links);
      break;
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      count_curve(*tally, links);
      break;
    default:
      break;
  }
}

int zrv2_any_minimum_constraint(zrv2_resolution_tally* /*tally*/, ZRV2_stack<ZRV2_h_node>* stack) {
  if (stack == nullptr) return 0;
  for (std::size_t i = 0; i < stack->count(); ++i)
    if (ZRV2_d_node* const d = constraint_of(stack->at(i)); d != nullptr && d->is_minimum_d_node() != 0) return 1;
  return 0;
}

int zrv2_any_flagged_constraint(zrv2_resolution_tally* /*tally*/, ZRV2_stack<ZRV2_h_node>* stack) {
  if (stack == nullptr) return 0;
  for (std::size_t i = 0; i < stack->count(); ++i)
    if (ZRV2_d_node* const d = constraint_of(stack->at(i)); d != nullptr && (d->flags & ZRV2_v_node::kHoldFlag) != 0)
      return 1;
  return 0;
}

// Grouped constraints are only counted during the loop and judged after it, while a shared
// equation answers 1 at once, whatever groups are on the stack. Counting goes by link, so the
// stack should hold each constraint once.
int zrv2_constraints_coupled(ZRV2_stack<ZRV2_h_node>* stack) {
  if (stack == nullptr) return 0;
  ZRV2_g_node* group = nullptr;
  int members = 0;
  int groups = 0;
  std::vector<ZRV2_v_node*> seen;  // equations tied to the variables met so far
  std::vector<ZRV2_v_node*> tied;
  for (std::size_t i = 0; i < stack->count(); ++i) {
    ZRV2_d_node* const d = constraint_of(stack->at(i));
    if (d == nullptr) continue;
    if (ZRV2_g_node* const g = d->get_equal_group_node()) {
      ++members;
      if (group == nullptr) {
        group = g;
        groups = 1;
      } else if (g != group) {
        // This grows for each member outside the first group, not for each new group: members of
        // A, B, B give 3. Only the test for exactly 1 reads it, and that holds when all members
        // share the first group.
        ++groups;
      }
      // A grouped constraint is not examined for a variable as well.
      continue;
    }
    ZRV2_g_node* const variable = d->variable_g_node();
    if (variable == nullptr) continue;
    equations_of(variable, tied);
    // The new equations are compared before they join the seen ones, so a variable linked twice to
    // one equation does not match itself. If one constraint's variable and a later one's both
    // enter equation E, the second finds E and the answer is 1.
    for (ZRV2_v_node* e : tied)
      for (ZRV2_v_node* s : seen)
        if (e == s) return 1;
    seen.insert(seen.end(), tied.begin(), tied.end());
  }
  if (group == nullptr || groups != 1) return 0;
  // Every member of the one group is on the stack. A member's equal_group_size() answers its group's
  // running number, not how many members it has: the count comes from the group itself.
  ZRV2_g_node* const owner = group->as_equal_size();
  if (owner == nullptr) return 0;
  // With one group only, members is the number of its links on the stack: a group of 3 with 2 of
  // them here answers 0.
  return static_cast<ZRV2_equal_size*>(owner)->member_count() == members ? 1 : 0;
}

int zrv2_symmetry_axis_along_parallel_lines(ZRV2_h_node* spoke, ZRV2_stack<ZRV2_h_node>* stack) {
  ZRV2_d_node* const s = constraint_of(spoke);
  if (s == nullptr || stack == nullptr) return 0;
  ZRV2_g_node* const axis = s->get_star_third_end();
  if (axis == nullptr) return 0;
  const std::size_t n = stack->count();
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_h_node* const li = stack->at(i);
    ZRV2_d_node* const ci = constraint_of(li);
    ZRV2_g_node* const p = li->owner_node();
    ZRV2_g_node* const m1 = far_node(li);
    if (ci == nullptr || ci->kind != COINCIDENT || p == nullptr || p->kind() != kGKindPoint || m1 == nullptr ||
        m1->kind() != kGKindLine)
      continue;
    // Starting after i looks at each pair once; the first line of the pair is the one whose
    // direction is tested.
    for (std::size_t j = i + 1; j < n; ++j) {
      ZRV2_h_node* const lj = stack->at(j);
      ZRV2_d_node* const cj = constraint_of(lj);
      ZRV2_g_node* const q = lj->owner_node();
      ZRV2_g_node* const m2 = far_node(lj);
      if (cj == nullptr || cj->kind != COINCIDENT || q == nullptr || q->kind() != kGKindPoint ||
          zrv2_walk::same_identity_class(p, q) || m2 == nullptr || m2->kind() != kGKindLine ||
          m1->same_direction_class(m2) == 0)
        continue;
      ZRV2_vector_2d x;
      // The axis is the same for every pair, so when it has no fixed direction no later pair could
      // succeed and the search ends.
      if (axis->implied_fixed_direction(&x) == 0) return 0;
      ZRV2_vector_2d u;
      // The cross product of the two directions gives the sine, and its absolute value ignores
      // their sense. Axis (1, 0) against a line at 30 degrees gives 0.5, which fails; a line at 5
      // degrees gives about 0.09, which passes.
      if (m1->implied_fixed_direction(&u) != 0 && std::fabs(x.x * u.y - x.y * u.x) <= kAxisAlongLinesSine) return 1;
      // The test uses only the axis and the first line, so another partner for the same first line
      // would give the same result.
      break;
    }
  }
  return 0;
}

void zrv2_collect_coincidence_component(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>* stack) {
  // Without a mark bit the search could not tell visited geometry and would circle forever on a
  // closed chain of coincidences.
  if (g == nullptr || mark.bit() == 0) return;
  // Iterative: a component may span the whole model.
  ZRV2_stack<ZRV2_g_node> work;
  work.push(g);
  ZRV2_g_node* x = nullptr;
  while (work.pop(&x)) {
    // Geometry can be waiting on the work stack more than once, so this test on popping is what
    // keeps it to one entry in the result. It also lets a caller mark geometry beforehand as a
    // barrier.
    if (mark.is_marked(x)) continue;
    mark.mark(x);
    if (stack != nullptr) stack->push(x);
    // Fixed geometry has already been marked and pushed at this point; only its links are left
    // unfollowed.
    if (fixed_application_geometry(x)) continue;
    std::vector<ZRV2_g_node*> next;
    zrv2_walk::for_active_links(x->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (d != nullptr && far != nullptr && is_coincidence_kind(d->kind) && !mark.is_marked(far)) next.push_back(far);
    });
    // Pushing in reverse makes the stack pop in list order: neighbours p, q, r go on as r, q, p,
    // and p is visited first.
    for (std::size_t i = next.size(); i-- > 0;) work.push(next[i]);
  }
}

int zrv2_fixed_coincidence_components(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d,
                                      ZRV2_stack<ZRV2_h_node>* out) {
  if (a == nullptr || b == nullptr || c == nullptr || d == nullptr) return 0;
  std::uint32_t* const pool = zrv2_walk::pool_of(c);
  if (pool == nullptr) return 0;
  ZRV2_auto_flag m1(pool);
  ZRV2_auto_flag m2(pool);
  // Two separate marks are needed because the components may overlap. This return answers 0 with
  // nothing pushed.
  if (m1.bit() == 0 || m2.bit() == 0) return 0;
  // 1. a and b stop the components from passing through them.
  m1.mark(a);
  m2.mark(b);
  ZRV2_stack<ZRV2_g_node> first;
  ZRV2_stack<ZRV2_g_node> second;
  zrv2_collect_coincidence_component(c, m1, &first);
  zrv2_collect_coincidence_component(d, m2, &second);
  // The barriers are not on either stack, so the clearing loops below would miss them. Clearing b
  // here also keeps step 3 from taking it for a member of the second component.
  m1.clear_mark(a);
  m2.clear_mark(b);
  // 2.
  auto three_free = [](ZRV2_g_node* g) {
    // True for a circle whose centre and radius are all still free, once the attached freedoms are
    // taken off.
    return g->kind() == kGKindCircle && g->freedom_count - g->count_attached_dofs() == 3;
  };
  const bool c3 = three_free(c);
  const bool d3 = three_free(d);
  ZRV2_idimension_system* const system = c->dimension_system();
  // During freedom analysis inactive links count too; otherwise step 3 looks at active ones only.
  const bool all_links = system != nullptr && system->in_freedom_analysis() != 0;
  // 3.
  int f1 = 0;
  for (std::size_t i = 0; i < first.count(); ++i) {
    ZRV2_g_node* const x = first.at(i);
    // When c is a fully free circle, only c and geometry identical to it are considered, both for
    // the links and for the fixed test on the next line.
    if (c3 && !zrv2_walk::same_identity_class(x, c) && x != c) continue;
    if (fixed_application_geometry(x)) f1 = 1;
    auto consider = [&](ZRV2_h_node* link) {
      ZRV2_d_node* const k = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (k == nullptr || far == nullptr || k->is_angular() != 0 || k->is_size_relation() != 0) return;
      // The second component's marks serve as its membership test, so they must stay set until
      // this whole loop is done.
      if (!m2.is_marked(far)) return;
      if (d3 && far != d && !zrv2_walk::same_identity_class(far, d)) return;
      // The link pushed is the one at the first component's end, so its owner is in c's component
      // and its far node in d's.
      if (out != nullptr) out->push(link);
    };
    if (all_links) zrv2_walk::for_all_links(x->end_links, consider);
    else zrv2_walk::for_active_links(x->end_links, consider);
  }
  // Clearing has its own loop because the one above skips some members, and their marks would
  // otherwise stay set.
  for (std::size_t i = 0; i < first.count(); ++i) m1.clear_mark(first.at(i));
  // 4.
  int f2 = 0;
  for (std::size_t i = 0; i < second.count(); ++i) {
    // This loop only reads and clears, so the fixed test for d's component can share it.
    if (fixed_application_geometry(second.at(i))) f2 = 1;
    m2.clear_mark(second.at(i));
  }
  // 5.
  return f1 != 0 && f2 != 0 ? 1 : 0;
}
