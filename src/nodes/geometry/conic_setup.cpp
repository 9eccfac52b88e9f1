/*
 * Prepares the conic curves of a dimension system for solving, then wraps those of rigid or
 * scalable shape in sets of their own. Control enters at zrv2_conic_setup: a first pass gives
 * conics their rho variables, control point nodes, dependences and end coincidences, and a second
 * pass groups them. The order matters, because grouping moves the control point nodes that the
 * first pass makes. New nodes go to the member list and new constraints to the constraint list
 * handed down through the calls. The remaining methods tie the rho of two conics, search along
 * identity links and copy point positions back into a conic.
 */
#include "nodes/dependant_walk.h"
#include "nodes/geometry/conic_setup.h"
#include "nodes/constraint_kinds.h"
#include "nodes/constraints/equal_derivative_quantity.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/caches/position_cache.h"
#include "geometry/curves/conic.h"
#include "geometry/curves/end_extension.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry/rho_variable_g_node.h"
#include "nodes/p_node.h"
#include "numeric/equation.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "sets/non_rigid_set.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"
#include "nodes/list_snapshot.h"

namespace {

// A coincidence constraint made by the solver for a curve end or control point carries this bit.
constexpr std::uint32_t kHelpPointCoincidenceFlag = ZRV2_d_node::kHelpParameterLinks;

// Every constraint on an end link of the node, in link order.
template <class F>
void for_each_constraint(ZRV2_g_node* node, F&& visit) {
  if (node == nullptr || node->end_links == nullptr || node->end_links->head == nullptr) return;
  // The constraints are gathered before the first visit because visitors may move or release end
  // links, as set_control_point_node does, and that would upset a walk still going round the ring.
  std::vector<ZRV2_d_node*> constraints;
  ZRV2_node* link = node->end_links->head;
  do {
    if (ZRV2_d_node* const d = zrv2_walk::constraint_of(static_cast<ZRV2_ap_node*>(link))) constraints.push_back(d);
    link = link->next;
  } while (link != nullptr && link != node->end_links->head);
  for (ZRV2_d_node* d : constraints) visit(d);
}

using zrv2_constraint_kinds::is_plain_dependence_kind;

// True when `node` already has a DEPENDENCE constraint whose other end is `partner`.
bool has_dependence_to(ZRV2_g_node* node, ZRV2_g_node* partner) {
  bool found = false;
  for_each_constraint(node, [&](ZRV2_d_node* d) {
    // Direction is ignored: a dependence of the partner on this node also counts as present and
    // keeps a second one from being made.
    if (d->kind == DEPENDENCE && (d->second_end == partner || d->first_end == partner)) found = true;
  });
  return found;
}

// A node's coincidence with the curve made for a help point (flag bit 5).
bool has_flagged_coincidence(ZRV2_g_node* point, ZRV2_g_node* curve) {
  // An unflagged coincidence does not count, so a point that merely lies on the curve by an
  // ordinary constraint still gets its help-point constraint.
  ZRV2_d_node* d = nullptr;
  return point->find_coincident_constraint(curve, &d, nullptr) != 0 && d != nullptr &&
         d->test_flag(kHelpPointCoincidenceFlag);
}

// The order of the ends carries the meaning: the dependent node is the first end and the node it
// depends on the second. propagate_dependences and set_control_point_node both read it that way.
ZRV2_d_node* make_dependence(ZRV2_g_node* dependent, ZRV2_g_node* on, ZRV2_node_list* list) {
  auto* const d = new ZRV2_d_node(nullptr, dependent, on, list, DEPENDENCE, nullptr, 0);
  d->reset_for_evaluation(0);
  return d;
}

}  // namespace

void zrv2_conic_setup(ZRV2_idimension_system* system) {
  if (system != nullptr) system->prepare_conics();
}

int ZRV2_idimension_system::prepare_conics() {
  if (counts.conics == 0) return 0;
  // The unknown list is passed twice: it is the list searched for conics and also the list that
  // receives the rho variables and points made on the way.
  zrv2_prepare_conics_in_list(&unknown_list, &unknown_list, &internal_d_list, 1);
  zrv2_group_rigid_conics(&unknown_list, &internal_d_list);
  return 1;
}

void zrv2_prepare_conics_in_list(ZRV2_node_list* list, ZRV2_node_list* member_list, ZRV2_node_list* constraint_list,
                                 int top_level) {
  for (ZRV2_node* node : zrv2_list_members(list)) {
    auto* const g = static_cast<ZRV2_g_node*>(node);
    if (ZRV2_conic_g_node* const conic = zrv2_as_conic_node(g)) {
      conic->prepare_for_evaluation(member_list, constraint_list, top_level);
    } else if (zrv2_is_set_kind(g->kind())) {
      // The recursion searches the set's own members but keeps the outer member list for new
      // nodes. The zero for the top level means a nested conic gets neither a rho variable nor
      // dependences on its control points.
      if (ZRV2_node_list* const members = g->member_list())
        zrv2_prepare_conics_in_list(members, member_list, constraint_list, 0);
    }
  }
}

void zrv2_group_rigid_conics(ZRV2_node_list* list, ZRV2_node_list* constraint_list) {
  // Conics are sorted onto two stacks first and sets are made only after the walk, since making a
  // set adds to and takes from the list being walked.
  ZRV2_stack<ZRV2_conic_g_node> rigid;
  ZRV2_stack<ZRV2_conic_g_node> scalable;
  for (ZRV2_node* node : zrv2_list_members(list)) {
    ZRV2_conic_g_node* const conic = zrv2_as_conic_node(static_cast<ZRV2_g_node*>(node));
    if (conic == nullptr || conic->containing_set(0) != nullptr) continue;
    // The rigid test comes first and wins: a SCALABLE conic that is fixed and public, or that has
    // a fixed offset, goes into a rigid set, because its size cannot change either.
    if (conic->rigidity == ZRV_CONIC_RIGIDITY_RIGID || (conic->is_fixed_direct() && !conic->is_internal()) ||
        zrv2_has_fixed_offset(conic) != 0)
      rigid.push(conic);
    else if (conic->rigidity == ZRV_CONIC_RIGIDITY_SCALABLE) scalable.push(conic);
  }
  zrv2_make_conic_sets(rigid, list, constraint_list, 0);
  zrv2_make_conic_sets(scalable, list, constraint_list, 1);
}

namespace {

ZRV2_g_node* other_end_of(ZRV2_d_node* d, ZRV2_g_node* node) {
  // If both ends are the same node the result is that node itself; the loop over control point
  // pairs below depends on this to skip such a constraint.
  return d->first_end == node ? d->second_end : d->first_end;
}

// A constraint of the conic that the rigid shape of its set now holds: not an identity, an equality
// member, already PRUNED, nor a help-point link (flag bits 5 and 6).
bool held_by_the_set(ZRV2_d_node* d) {
  if (d == nullptr || d->test_flag(ZRV2_d_node::kIdentity) || d->as_equal_d_node() != nullptr || d->status == PRUNED)
    return false;
  return !d->test_flag(ZRV2_d_node::kHelpParameterLinks | ZRV2_d_node::kParameterValueMember);
}

// The comparison is with the conic's present control points. Once a clone has taken a slot, the
// clone matches and the point it stands for does not.
bool is_control_point_of(ZRV2_conic_g_node* conic, ZRV2_g_node* node) {
  if (node == nullptr) return false;
  for (int i = 0; i < conic->control_point_total(); ++i)
    if (conic->get_control_point_node(i) == node) return true;
  return false;
}

}  // namespace

void zrv2_make_conic_sets(ZRV2_stack<ZRV2_conic_g_node>& conics, ZRV2_node_list* member_list,
                          ZRV2_node_list* constraint_list, int scalable) {
  if (member_list == nullptr || constraint_list == nullptr) return;
  for (std::size_t k = 0; k < conics.count(); ++k) {
    ZRV2_conic_g_node* const conic = conics.at(k);
    // Membership is tested again here because an earlier turn of the loop also moves nodes derived
    // from its conic into a set, and a later conic of the stack may be among them.
    if (conic == nullptr || conic->containing_set(0) != nullptr) continue;
    ZRV2_manager_globals* const ctx = conic->context;
    ZRV2_solve_state* const state = conic->solve_state();
    ZRV2_g_node* set = nullptr;
    if (scalable == 0) {
      std::unique_ptr<ZRV2_geometry> geometry = ZRV2_geometry::construct_internal(kGKindSet, state, ctx);
      set = new ZRV2_set_g_node(geometry.release(), member_list, conic->global_data, ctx, 1);
    } else {
      std::unique_ptr<ZRV2_geometry> geometry = ZRV2_geometry::construct_internal(kGKindScalableSet, state, ctx);
      set = new ZRV2_scalable_set_g_node(geometry.release(), member_list, conic->global_data, ctx, 1);
    }
    // The set node's construction counts it in the statistics record.
    set->reset_for_evaluation(0);
    ZRV2_node_list* const members = set->member_list();
    conic->move_to_list(members, nullptr);
    if (conic->fixity == kFixityFrozen) set->fixity = kFixityFrozen;
    // The control points join the set; one held by another set is stood for by a clone that joins
    // instead and takes over the point's links to the conic. The clone is not attached to the conic:
    // the conic's control points go back to the originals before the evaluation's nodes are released.
    for (int i = 0; i < conic->control_point_total(); ++i) {
      ZRV2_g_node* const point = conic->get_control_point_node(i);
      // A point already in this set is passed over, which also covers one node used at two
      // indexes: if it serves as 0 and 2, index 2 finds it moved by index 0.
      if (point == nullptr || point->containing_set(0) == set) continue;
      if (point->containing_set(0) == nullptr) {
        point->move_to_list(members, nullptr);
        continue;
      }
      auto* const clone = new ZRV2_clone_g_node(point, member_list);
      clone->add_constraint(IDENTICAL, point, constraint_list, nullptr, nullptr);
      clone->move_to_list(members, nullptr);
      // This call moves the conic's dependence on the point over to the clone. The loop after it
      // carries across the other active links between the two, such as an end coincidence.
      conic->set_control_point_node(i, clone);
      for (const auto& [d, link] : zrv2_constraint_links_of(point))
        if (link->is_active() && other_end_of(d, point) == conic) link->move_to_g_node(clone);
    }
    // With a fixed offset, the public nodes derived from the conic that are fixed or frozen must
    // join as well, so that the set holds both the conic and what its offset is measured to.
    if (zrv2_has_fixed_offset(conic) != 0) {
      ZRV2_stack<ZRV2_g_node> derived;
      conic->collect_derived_nodes(derived);
      while (ZRV2_g_node* const g = derived.pop())
        if (g != conic && !g->is_internal() && g->is_fixed_or_frozen() != 0 && g->containing_set(0) != set)
          g->move_to_list(members, nullptr);
    }
    // The count has to follow the moves above so that it takes in the members that joined there.
    // The cast leaves out a set node of another class.
    if (auto* const rigid_set = dynamic_cast<ZRV2_set_g_node*>(set)) rigid_set->count_fixed_members();
    // What joins the conic to its own control points is now the set's business.
    for (const auto& [d, link] : zrv2_constraint_links_of(conic)) {
      (void)link;
      // The slots may hold clones by now, and the links were moved to them, so the other end still
      // matches a present control point.
      if (!is_control_point_of(conic, other_end_of(d, conic)) || !held_by_the_set(d)) continue;
      d->release_inside_set();
      // A PARAMETER_VALUE can be tied, through the p_node of its help point and that node's
      // v_node, to a second constraint. That one is released too, unless it is the same constraint
      // or held_by_the_set refuses it.
      if (d->kind != PARAMETER_VALUE) continue;
      if (ZRV2_p_node* const p = zrv2_find_p_node(conic, d))
        if (ZRV2_v_node* const v = p->constraint())
          if (ZRV2_d_node* const tied = v->to_d_node(); tied != nullptr && tied != d && held_by_the_set(tied))
            tied->release_inside_set();
    }
    // A rigid shape also holds what ties two of its control points to each other (a brace of the
    // triangle they make) when the shape meets it. Left active beside the set, such a constraint
    // stated the set's own shape again: the points were reported over-defined and the conic was not
    // placed. One the shape does not meet stays, to be reported.
    if (scalable == 0)
      for (int i = 0; i < conic->control_point_total(); ++i) {
        ZRV2_g_node* const point = conic->get_control_point_node(i);
        if (point == nullptr) continue;
        // A brace between two control points is met twice, once from each point. After a release
        // that sets it PRUNED, held_by_the_set turns it down the second time.
        for (const auto& [d, link] : zrv2_constraint_links_of(point)) {
          ZRV2_g_node* const other = other_end_of(d, point);
          if (!link->is_active() || other == point || !is_control_point_of(conic, other) || !held_by_the_set(d) ||
              d->check_satisfied(ctx, 0) == 0)
            continue;
          d->release_inside_set();
        }
      }
    {
      // The inner block bounds the phase to this one call, so it has ended before the set updates
      // its members.
      ZRV2_scoped_phase phase(0, state, 1);
      conic->release_held_derivative_equalities();
    }
    // With position caches in the context the set updates its members here.
    // sync_control_points_in_set covers the opposite case and returns at once when caches exist.
    if (ctx != nullptr && ctx->position_caches != nullptr) set->update_set_members();
  }
}

bool zrv2_rho_equation_missing(ZRV2_g_node* rho_variable, ZRV2_g_node* other_rho_variable, double value) {
  if (rho_variable == nullptr || rho_variable->cf_links == nullptr || rho_variable->cf_links->head == nullptr)
    return true;
  ZRV2_manager_globals* const context = rho_variable->context;
  // One relative tolerance serves for the coefficients and the constants, so an equation need not
  // match to the last bit to count as present.
  const double e = zrv2_relative_tolerance(context);
  ZRV2_node* link = rho_variable->cf_links->head;
  do {
    auto* const term = static_cast<ZRV2_cf_node*>(link);
    // The step is taken before the tests because a continue jumps to the loop condition. Left
    // until the end of the body, it would be skipped and the loop would stay on one term.
    link = link->next;
    ZRV2_e_node* const equation = term->equation_node();
    if (equation == nullptr || equation->equation == nullptr || equation->equation->type != ZRV2_equation::kLinear)
      continue;
    const double c = zrv2_cf_node_value(term);
    if (other_rho_variable != nullptr) {
      // Either sign is accepted for this term, so a - b = 0 and b - a = 0 both count as the tie.
      // The term count of two shuts out equations that involve a third variable.
      if (std::fabs(std::fabs(c) - 1.0) > e || equation->term_count() != 2) continue;
      if (std::fabs(equation->equation->constant) > e) continue;
      for (std::size_t i = 0; i < 2; ++i) {
        ZRV2_cf_node* const other = equation->term(i);
        if (other == nullptr || other == term) continue;
        ZRV2_g_node* const owner = other->owner_node();
        // The two coefficients must cancel: 1 and -1 sum to 0 and match, while 1 and 1 sum to 2
        // and do not.
        if (owner == other_rho_variable && std::fabs(zrv2_cf_node_value(other) + c) <= e) return false;
      }
    } else {
      // The form sought is -rho + value = 0, so for a value of 0.4 the single coefficient is -1
      // and the constant 0.4. This must agree with the signs used where such equations are made.
      if (std::fabs(c + 1.0) > e || equation->term_count() != 1) continue;
      // The tolerance is absolute up to a magnitude of 1 and grows with the value beyond that: e
      // for 0.4, but 4e for 4.
      if (std::fabs(equation->equation->constant - value) <= e * std::max(1.0, std::fabs(value))) return false;
    }
  } while (link != rho_variable->cf_links->head);
  return true;
}

namespace {

bool is_conic_of_rigidity(ZRV2_g_node* node, int rigidity) {
  ZRV2_conic_g_node* const conic = zrv2_as_conic_node(node);
  return conic != nullptr && conic->rigidity == rigidity;
}

// Pushes the node's identity links other than `arriving` so that they pop in link order.
void push_identity_links(ZRV2_g_node* node, ZRV2_h_node* arriving, ZRV2_stack<ZRV2_h_node>& work) {
  if (node->end_links == nullptr || node->end_links->head == nullptr) return;
  // Links A, B, C in ring order are read back here as C, B, A and pushed in that order, so the
  // work stack gives A first.
  ZRV2_stack<ZRV2_h_node> in_order;
  ZRV2_node* link = node->end_links->head;
  do {
    auto* const l = static_cast<ZRV2_h_node*>(link);
    if (l != arriving && zrv2_walk::is_identity(zrv2_walk::constraint_of(l))) in_order.push(l);
    link = link->next;
  } while (link != nullptr && link != node->end_links->head);
  // Index 0 of a stack is the entry pushed last: pushing from the top down reverses the order.
  for (std::size_t i = 0; i < in_order.count(); ++i) work.push(in_order.at(i));
}

// Depth first over identity links, each node entered once under the mark: an explicit work stack
// of links, so the depth of an identity chain the host builds costs no call depth.
ZRV2_g_node* find_conic_by_identity(ZRV2_g_node* start, ZRV2_h_node* arriving, ZRV2_g_node_filter* filter, int rigidity,
                                    ZRV2_flag& mark) {
  ZRV2_stack<ZRV2_h_node> work;
  mark.mark(start);
  push_identity_links(start, arriving, work);
  while (ZRV2_h_node* const l = work.pop()) {
    ZRV2_g_node* const far = zrv2_walk::far_node(l);
    if (far == nullptr || mark.is_marked(far)) continue;
    // A rejected node is neither returned nor passed through, and it stays unmarked, so another
    // path that reaches it asks the filter again.
    if (filter != nullptr && filter->rejects(far) != 0) continue;
    if (is_conic_of_rigidity(far, rigidity)) return far;
    mark.mark(far);
    // The partner is the far node's own link of the constraint just crossed; leaving it out keeps
    // the walk from going straight back.
    push_identity_links(far, l->partner, work);
  }
  return nullptr;
}

ZRV2_g_node* find_by_identity(ZRV2_g_node* node, ZRV2_h_node* arriving, ZRV2_g_node_filter* filter, int rigidity) {
  if (node == nullptr) return nullptr;
  // The starting node is accepted without asking the filter, which applies only to nodes reached
  // over links.
  if (is_conic_of_rigidity(node, rigidity)) return node;
  ZRV2_auto_reset_flag mark(node->context != nullptr ? &node->context->flag_pool : nullptr);
  // A zero bit means no flag could be had from the pool. Without marks a ring of identities would
  // be walked for ever, so the search is not made and null is returned.
  if (mark.bit() == 0) return nullptr;
  return find_conic_by_identity(node, arriving, filter, rigidity, mark);
}

}  // namespace

ZRV2_g_node* zrv2_find_rigid_conic_by_identity(ZRV2_g_node* node, ZRV2_h_node* arriving, ZRV2_g_node_filter* filter) {
  return find_by_identity(node, arriving, filter, ZRV_CONIC_RIGIDITY_RIGID);
}

ZRV2_g_node* zrv2_find_scalable_conic_by_identity(ZRV2_g_node* node, ZRV2_h_node* arriving,
                                                  ZRV2_g_node_filter* filter) {
  return find_by_identity(node, arriving, filter, ZRV_CONIC_RIGIDITY_SCALABLE);
}

ZRV2_d_node* ZRV2_g_node::add_help_point_coincidence(ZRV2_g_node* curve, ZRV2_g_node* point, double parameter,
                                                     ZRV2_node_list* list) {
  // A NaN parameter is refused along with null arguments, before anything is allocated, so callers
  // get null and the list is unchanged.
  if (curve == nullptr || point == nullptr || list == nullptr || std::isnan(parameter)) return nullptr;
  ZRV2_geometry* const geometry = curve->geometry_object();
  if (geometry == nullptr) return nullptr;
  // The dimension record carries the help point on the curve, so the constraint's data has one there.
  auto* const holder = new ZRV2_help_point_dimension(COINCIDENT);
  std::unique_ptr<ZRV2_help_point> help = ZRV2_help_point::construct_on_geometry(geometry, 0, curve->context);
  help->set_parameter(parameter);
  // The help point is released to the holder, and the holder goes to the new constraint, so
  // neither is deleted in this function.
  holder->set_help_point_a(help.release(), geometry);
  auto* const d = new ZRV2_d_node(holder, curve, point, list, COINCIDENT, nullptr, 0);
  d->reset_for_evaluation(0);
  if (ZRV2_dimension_data* const data = d->dimension_data()) data->set_help_parameter_on(geometry, parameter);
  // The help parameter is held where it was put: its p_node turns driven and is prepared.
  ZRV2_p_node* p = nullptr;
  if (zrv2_find_help_point(curve, d, &p) != 0 && p != nullptr) {
    p->toggle_help_parameter();
    p->prepare_help_parameter(curve->dimension_system(), curve->context);
  }
  return d;
}

// ---- The conic's own set-up ----

void ZRV2_conic_g_node::prepare_for_evaluation(ZRV2_node_list* member_list, ZRV2_node_list* constraint_list,
                                               int top_level) {
  // The steps below build on each other: rho variable, point nodes, dependences on both, the
  // update from the points, end coincidences, and last the passing on of dependences, which needs
  // all of the conic's sources in place.
  ZRV2_conic* const conic = conic_geometry();
  if (conic == nullptr || member_list == nullptr || constraint_list == nullptr) return;
  ZRV2_g_node* const set = containing_set(1);
  // Inside a rigid set the shape is already held, so the conic needs no rho variable or new
  // points, only the coincidences at its ends.
  if (set != nullptr && set->kind() == kGKindSet) {
    add_end_coincidences(constraint_list);
    return;
  }
  ZRV2_idimension_system* const system = dimension_system();
  const bool fixed_public = is_fixed_direct() && !is_internal();
  // A rho variable is made only where rho is free to be solved for. The null test on rho_variable
  // keeps a repeated preparation from adding a second one.
  if (top_level != 0 && conic->conic_has_rho() && rigidity != ZRV_CONIC_RIGIDITY_RIGID &&
      rigidity != ZRV_CONIC_RIGIDITY_SCALABLE && !fixed_public && rho_variable == nullptr) {
    auto* const rho = new ZRV2_rho_variable_g_node(this, nullptr, member_list, global_data, context);
    rho->reset_for_evaluation(0);
    rho_variable = rho;
    make_dependence(this, rho, constraint_list);
    const int type = conic->conic_type();
    // A parabola is the one conic shape with a single rho, 0.5, so keeping that shape means
    // keeping rho. An ellipse or hyperbola allows a range of values and gets no equation here.
    const bool fixed_rho =
        type == ZRV_CONIC_TYPE_FIXED_RHO_BEZIER ||
        (type == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER && conic->conic_shape() == ZRV_CONIC_SHAPE_PARABOLA);
    if (fixed_rho && system != nullptr) {
      auto* const equation = new ZRV2_e_node(&system->e_list, conic->conic_rho());
      // The term -1 with the constant rho states -rho + value = 0. If the term cannot be added,
      // the equation would hold no variable, so it is erased and rho_equation is left alone.
      if (rho->add_equation_term(equation, -1.0) != nullptr) {
        rho_equation = equation;
      } else {
        equation->erase();
      }
    }
  }
  for (int i = 0; i < control_count_; ++i) {
    // Slots that already have a node keep it; only empty ones are filled from the curve's own
    // control point positions.
    if (control_points[i] != nullptr || system == nullptr) continue;
    ZRV2_vector_2d p;
    conic->conic_control_point(p, i, 0);
    std::unique_ptr<ZRV2_point> made = ZRV2_point::construct_at(p, solve_state(), context);
    auto* const point =
        new ZRV2_g_node(made.release(), member_list, kGKindPoint, global_data, context, ZRV2_g_node::kGivenGeometry,
                        ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
    point->reset_for_evaluation(0);
    // A fresh class number keeps the new point from counting as identical to an existing one.
    point->identity_class = system->new_class_number();
    zrv2_cache_geometry_position(point->geometry_object());
    control_points[i] = point;
    // The mask records which points were made here: indexes 0 and 2 give 1 + 4 = 5. The bound of
    // 32 matters because a shift by the full width of the word is undefined.
    if (i < 32) made_points_ |= 1u << i;
  }
  // Points that were supplied and points made above are treated alike; an existing dependence in
  // either direction is enough.
  if (top_level != 0)
    for (int i = 0; i < control_count_; ++i)
      if (control_points[i] != nullptr && !has_dependence_to(this, control_points[i]))
        make_dependence(this, control_points[i], constraint_list);
  update_from_control_points();
  add_end_coincidences(constraint_list);
  propagate_dependences(constraint_list);
}

void ZRV2_conic_g_node::add_end_coincidences(ZRV2_node_list* constraint_list) {
  ZRV2_conic* const conic = conic_geometry();
  if (conic == nullptr || !conic->conic_has_rho() || control_count_ < 2) return;
  // The guard has to remain a named local: it covers both additions below and ends when the
  // function returns.
  ZRV2_end_extension_guard suspended(conic);
  ZRV2_g_node* const first = control_points[0];
  ZRV2_g_node* const last = control_points[control_count_ - 1];
  // The flag test lets this run again on the same conic, as an end that already has its constraint
  // is passed over.
  if (first != nullptr && !has_flagged_coincidence(first, this))
    add_help_point_coincidence(this, first, 0.0, constraint_list);
  if (last != nullptr && !has_flagged_coincidence(last, this))
    add_help_point_coincidence(this, last, 1.0, constraint_list);
}

void ZRV2_conic_g_node::add_control_point_coincidence(int index, double parameter, ZRV2_node_list* constraint_list) {
  if (index < 0 || index >= control_count_) return;
  ZRV2_g_node* const point = control_points[index];
  // Only the presence of a flagged coincidence is checked, not its parameter, so a call with a
  // different parameter leaves the existing constraint as it is.
  if (point == nullptr || has_flagged_coincidence(point, this)) return;
  add_help_point_coincidence(this, point, parameter, constraint_list);
}

void ZRV2_conic_g_node::propagate_dependences(ZRV2_node_list* constraint_list) {
  // The nodes the conic depends on: second ends of its own dependence constraints.
  std::vector<ZRV2_g_node*> sources;
  for_each_constraint(this, [&](ZRV2_d_node* d) {
    if (is_plain_dependence_kind(d->kind) && d->first_end == this && d->second_end != nullptr)
      sources.push_back(d->second_end);
  });
  if (sources.empty()) return;
  // The nodes whose shape depends on the conic, directly or through a chain, each found once.
  std::vector<ZRV2_g_node*> dependants;
  zrv2_collect_dependants(this, dependants);
  // If an offset depends on the conic and the conic on three points and a rho variable, the offset
  // gets up to four dependences of its own, less those it already has.
  for (ZRV2_g_node* dependent : dependants)
    for (ZRV2_g_node* source : sources)
      if (!has_dependence_to(dependent, source)) make_dependence(dependent, source, constraint_list);
}

void ZRV2_conic_g_node::set_control_point_node(int index, ZRV2_g_node* node) {
  // A null node is refused, so a slot can be changed through this method but not emptied.
  if (index < 0 || index >= control_count_ || node == nullptr) return;
  ZRV2_g_node* const old = control_points[index];
  if (old != nullptr && old != node) {
    // The conic's dependence follows the slot to the new node; left on the old one, the conic
    // would still depend on a point that no longer defines it.
    for_each_constraint(old, [&](ZRV2_d_node* d) {
      if (d->kind == DEPENDENCE && d->first_end == this && d->second_end == old) d->move_end_link(old, node);
    });
  }
  control_points[index] = node;
}

namespace {

// The member's help-point p_node on the conic when its parameter is held by its own PARAMETER_VALUE
// (the member carries flag bit 5 then) and no solver variable drives it; else null.
ZRV2_p_node* held_help_point_on(ZRV2_g_node* conic, ZRV2_d_node* member) {
  if (!member->test_flag(ZRV2_d_node::kHelpParameterLinks)) return nullptr;
  ZRV2_p_node* const p = zrv2_find_p_node(conic, member);
  return p != nullptr && p->variable_node == nullptr ? p : nullptr;
}

}  // namespace

void ZRV2_conic_g_node::release_held_derivative_equalities() {
  ZRV2_geometry* const curve = geometry_object();
  if (curve == nullptr) return;
  const double linear = zrv2_linear_resolution(context);
  // Two members of one group whose help points stand at held parameters of this conic and already
  // read one value say the same thing twice: the conic's own shape holds it.
  for_each_constraint(this, [&](ZRV2_d_node* d) {
    ZRV2_d_node* const member = d->as_equal_der_d_node();
    if (member == nullptr || member->first_link() == nullptr || !member->first_link()->is_active()) return;
    // The group's reference is compared with each other member in turn, and is skipped when it is
    // itself the constraint visited.
    ZRV2_d_node* const reference = zrv2_equal_group_reference(member);
    if (reference == nullptr || reference == member || reference->as_equal_der_d_node() == nullptr) return;
    ZRV2_p_node* const here = held_help_point_on(this, member);
    ZRV2_p_node* const there = held_help_point_on(this, reference);
    if (here == nullptr || there == nullptr) return;
    ZRV2_vector_2d a, b;
    if (!zrv2_equal_derivative_quantity(curve, member->kind, zrv2_p_node_parameter(here), a) ||
        !zrv2_equal_derivative_quantity(curve, member->kind, zrv2_p_node_parameter(there), b))
      return;
    // The test is a negated less-than so that a NaN distance also returns and leaves both
    // constraints active.
    if (!(ZRV2_vector_2d::length(ZRV2_vector_2d(a.x - b.x, a.y - b.y)) < linear)) return;
    // Both members go, not just one, because each value follows from the conic's held shape and a
    // held parameter.
    member->release_with_status(PRUNED);
    reference->release_with_status(PRUNED);
  });
}

void ZRV2_conic_g_node::add_rho_equation(ZRV2_conic_g_node* other) {
  if (other == nullptr) return;
  ZRV2_idimension_system* const system = dimension_system();
  if (system == nullptr) return;
  ZRV2_g_node* a = rho_variable;
  ZRV2_g_node* b = other->rho_variable;
  // A cast of a null pointer gives null, so a conic without a rho variable needs no separate test.
  // Two variables are tied to each other, one is set to the other conic's rho, and none adds
  // nothing.
  auto* va = dynamic_cast<ZRV2_variable_g_node*>(a);
  auto* vb = dynamic_cast<ZRV2_variable_g_node*>(b);
  if (va != nullptr && vb != nullptr) {
    // When each conic already has an equation for its own rho, a tie between the two would only
    // restate or contradict them.
    if (rho_equation != nullptr && other->rho_equation != nullptr) return;
    if (!zrv2_rho_equation_missing(a, b, 0.0)) return;
    // The equation made is a - b = 0, the very form that zrv2_rho_equation_missing looks for, so a
    // second call adds nothing.
    auto* const equation = new ZRV2_e_node(&system->e_list, 0.0);
    va->add_equation_term(equation, 1.0);
    vb->add_equation_term(equation, -1.0);
    return;
  }
  ZRV2_variable_g_node* const only = va != nullptr ? va : vb;
  if (only == nullptr) return;
  ZRV2_conic_g_node* const fixed = va != nullptr ? other : this;
  ZRV2_geometry* const g = fixed->get_conic_geometry();
  if (g == nullptr) return;
  // The conic without a variable supplies the number: a rho of 0.4 gives the equation -rho + 0.4 =
  // 0 for the other conic's variable.
  const double value = g->conic_rho();
  if (!zrv2_rho_equation_missing(only, nullptr, value)) return;
  auto* const equation = new ZRV2_e_node(&system->e_list, value);
  only->add_equation_term(equation, -1.0);
}

void ZRV2_conic_g_node::sync_control_points_in_set() {
  if (is_internal()) return;
  ZRV2_g_node* const set = containing_set(1);
  if (set == nullptr || set->kind() != kGKindSet) return;
  // Positions are copied from the nodes to the curve only when the context has no position caches.
  if (context != nullptr && context->position_caches != nullptr) return;
  ZRV2_conic* const conic = conic_geometry();
  if (conic == nullptr) return;
  const double limit = zrv2_linear_resolution(context);
  // The loop is bounded by both counts, since the node array and the curve may differ in how many
  // control points they have.
  for (int i = 0; i < control_count_ && i < conic->conic_control_point_count(); ++i) {
    ZRV2_g_node* const point = control_points[i];
    ZRV2_geometry* const g = point != nullptr ? point->geometry_object() : nullptr;
    if (g == nullptr) continue;
    ZRV2_vector_2d stored, position, d;
    conic->conic_control_point(stored, i, 0);
    g->point_position(position, 1);
    ZRV2_vector_2d::set(d, position.x - stored.x, position.y - stored.y);
    // A difference within the linear resolution is left alone, so rounding noise does not alter
    // the stored curve.
    if (ZRV2_vector_2d::length(d) > limit) conic->set_conic_control_point(i, position);
  }
}

namespace {

// Rejects one node (the other conic's control point of the same index).
class ExcludeOne : public ZRV2_g_node_filter {
 public:
  explicit ExcludeOne(ZRV2_g_node* node) : excluded(node) {}
  int rejects(ZRV2_g_node* node) override { return node == excluded ? 1 : 0; }
  ZRV2_g_node* excluded;
};

}  // namespace

int ZRV2_conic_g_node::count_identified_control_points(ZRV2_conic_g_node* other) {
  if (other == nullptr) return 0;
  ZRV2_auto_reset_flag seen(context != nullptr ? &context->flag_pool : nullptr);
  // With no flag to be had the answer is 0, which a caller cannot tell from having found nothing.
  if (seen.bit() == 0) return 0;
  int count = 0;
  const int n = std::min(control_count_, other->control_count_);
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const point = control_points[i];
    // One node used at several indexes is counted once: with points P, Q, P the third is skipped
    // and the count is at most 2.
    if (point == nullptr || seen.is_marked(point)) continue;
    seen.mark(point);
    // The other conic's point of the same index is barred from the search, so a point counts only
    // if it reaches something fixed by a route that does not pass through its counterpart. A null
    // counterpart bars no node.
    ExcludeOne filter(other->control_points[i]);
    if (point->find_fixed_through_identities(nullptr, &filter) != nullptr) ++count;
  }
  return count;
}
