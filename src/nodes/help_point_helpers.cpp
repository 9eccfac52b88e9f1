// Working with the help parameter of a constraint end through its parameter node: reading and
// writing the parameter and position, holding and releasing the help point, measuring the
// constraint there, status codes taken from the constraint, the discontinuity side and the write-back
// after a solve.

#include <memory>
#include <utility>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "evaluate/model_statistics.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/normal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/help_point_release.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

// A null node and a node that is no dimension node both give null, so callers need one test for
// both.
ZRV2_d_node* as_d(ZRV2_v_node* v) { return v != nullptr ? v->to_d_node() : nullptr; }
using zrv2_node_reads::geometry_of;

// The answer is null when the node has no owner or the owner has no global data; the reads below
// pass that null on.
const ZRV2_solve_state* state_of(const ZRV2_p_node* node) {
  ZRV2_g_node* const g = node->owner_g_node();
  return g != nullptr && g->global_data != nullptr ? &g->global_data->solve_state : nullptr;
}

// Calls `f` on every node of the list; `f` must not unlink nodes.
template <typename F>
void for_each_in(ZRV2_node_list* list, F f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  // The walk ends at a null next as well as on coming back to the head, so open and ring lists
  // both work.
  do {
    ZRV2_node* const next = n->next;
    f(static_cast<ZRV2_p_node*>(n));
    n = next;
  } while (n != nullptr && n != list->head);
}

// Whether the parameter lies on one of the curve's discontinuities.
bool on_discontinuity(ZRV2_geometry* curve, double t) {
  if (curve == nullptr) return false;
  const int count = curve->discontinuity_count();
  for (int i = 0; i < count; ++i) {
    double at = 0.0;
    curve->discontinuity_data(i, &at, nullptr, nullptr, nullptr, 1);
    // The curve itself judges whether two parameters coincide, so no exact comparison of doubles
    // is made here.
    if (curve->parameters_coincide(at, t)) return true;
  }
  return false;
}

// The help point of the constraint on g's geometry (by end for by-end data), or null.
ZRV2_help_point* help_point_on_end(ZRV2_d_node* d, ZRV2_g_node* g) {
  ZRV2_dimension_data* const data = d->dimension_data();
  // The lookup goes by geometry alone: two ends that lie on one geometry cannot be told apart
  // here, which is why callers treat single-geometry data separately.
  ZRV2_geometry* const geometry = geometry_of(g);
  if (data == nullptr || geometry == nullptr || data->has_help_point_on(geometry) == 0) return nullptr;
  return data->help_point_on(geometry);
}

// A mark of 1 holds and 0 releases; a missing help point is passed over, so callers hand in
// lookups unchecked.
void mark_held(ZRV2_help_point* h, int mark) {
  if (h != nullptr) h->set_lasting_mark(mark);
}

// With g null both ends are marked, otherwise the help point on g's geometry.
void mark_help_points(ZRV2_d_node* d, ZRV2_g_node* g, int mark) {
  ZRV2_dimension_data* const data = d->dimension_data();
  if (data == nullptr) return;
  if (data->is_single_geometry() != 0) {
    // Both ends share the geometry here, so g cannot say which end is meant and nothing is marked.
    // Such ends are addressed singly through set_end_help_point_held.
    if (g != nullptr) return;
    ZRV2_help_point* ends[2] = {nullptr, nullptr};
    data->end_help_points(ends);
    mark_held(ends[0], mark);
    mark_held(ends[1], mark);
    return;
  }
  if (g != nullptr) {
    mark_held(help_point_on_end(d, g), mark);
    return;
  }
  mark_held(help_point_on_end(d, d->first_end_node()), mark);
  // The test skips a second lookup when both ends are the same node.
  if (d->second_end_node() != d->first_end_node()) mark_held(help_point_on_end(d, d->second_end_node()), mark);
}

}  // namespace

// ---- reading ----

double zrv2_p_node_parameter(const ZRV2_p_node* node) {
  // An answer of 0.0 can also mean that there is no node or no help point, so it does not prove a
  // position at zero.
  if (node == nullptr) return 0.0;
  const ZRV2_help_point* const h = node->help_point();
  return h != nullptr ? h->parameter(state_of(node), 1) : 0.0;
}

// Without a node or a help point `out` keeps what the caller put in it, so it must be initialised
// beforehand.
ZRV2_vector_2d& zrv2_p_node_position(const ZRV2_p_node* node, ZRV2_vector_2d& out) {
  if (node == nullptr) return out;
  if (const ZRV2_help_point* const h = node->help_point()) h->position(out, state_of(node), 1);
  return out;
}

ZRV2_g_node* zrv2_owner_g_node(const ZRV2_p_node* node) { return node != nullptr ? node->owner_g_node() : nullptr; }
ZRV2_g_node* zrv2_owner_g_node(const ZRV2_ap_node* link) { return link != nullptr ? link->owner_node() : nullptr; }

// The answer counts the ends that have a parameter node, but each keeps its own slot: with one at
// the second end alone, `first` receives null, `second` the node, and the answer is 1. Either
// output pointer may be null.
int zrv2_d_node_end_p_nodes(ZRV2_d_node* constraint, ZRV2_p_node** first, ZRV2_p_node** second) {
  ZRV2_p_node* found[2] = {nullptr, nullptr};
  if (constraint != nullptr) {
    ZRV2_ap_node* const links[2] = {constraint->first_link(), constraint->second_link()};
    for (int i = 0; i < 2; ++i)
      if (links[i] != nullptr) found[i] = zrv2_find_p_node_of_link(links[i]->owner_node(), links[i]);
  }
  if (first != nullptr) *first = found[0];
  if (second != nullptr) *second = found[1];
  return (found[0] != nullptr ? 1 : 0) + (found[1] != nullptr ? 1 : 0);
}

// Zero also stands for a node without a help point.
int ZRV2_p_node::help_parameter_flag() const {
  const ZRV2_help_point* const h = help_point();
  return h != nullptr ? h->parameter_flag() : 0;
}

int zrv2_not_in_main_d_node_list(ZRV2_v_node* constraint) {
  ZRV2_d_node* const d = as_d(constraint);
  if (d != nullptr) return d->on_main_list() ? 0 : 1;
  // Constraints that are no dimension nodes are never on the main constraint list.
  return 1;
}

int zrv2_p_node_uses_internal_constraint(const ZRV2_p_node* node) {
  if (node == nullptr) return 0;
  // The null test is needed because zrv2_not_in_main_d_node_list answers 1 for null, which would
  // make a node without a constraint look internal.
  if (ZRV2_v_node* const c = node->constraint(); c != nullptr && zrv2_not_in_main_d_node_list(c) != 0) return 1;
  ZRV2_v_node* const fixing = node->fixing_constraint();
  return fixing != nullptr && zrv2_not_in_main_d_node_list(fixing) != 0 ? 1 : 0;
}

// ---- holding ----

void ZRV2_d_node::hold_help_points(ZRV2_g_node* g) { mark_help_points(this, g, 1); }
// Holds are not counted: one release clears the mark however often it was set. Nested users take
// fix_help_points and its mask instead.
void ZRV2_d_node::release_help_points(ZRV2_g_node* g) { mark_help_points(this, g, 0); }

// Reaches one end of single-geometry data, which hold_help_points skips when given a node. Any
// nonzero flag means the first end.
void ZRV2_d_node::set_end_help_point_held(int first_end_flag) {
  if (dimension_data_ != nullptr) mark_held(dimension_data_->help_point_by_end(first_end_flag != 0 ? 1 : 0), 1);
}
void ZRV2_d_node::clear_end_help_point_held(int first_end_flag) {
  if (dimension_data_ != nullptr) mark_held(dimension_data_->help_point_by_end(first_end_flag != 0 ? 1 : 0), 0);
}

namespace {

// The help points that hold_help_points(nullptr) marks: both ends of by-end data, else the help
// points on the first and on the second end's geometry (once when both ends are one geometry).
void held_candidates(ZRV2_d_node* d, ZRV2_help_point* out[2]) {
  // Both slots are cleared first so that every early return leaves usable nulls.
  out[0] = out[1] = nullptr;
  ZRV2_dimension_data* const data = d->dimension_data();
  if (data == nullptr) return;
  if (data->is_single_geometry() != 0) {
    data->end_help_points(out);
    // A shared help point stays in slot 0 only. Otherwise zrv2_release_unfixed_help_points could
    // release through the second end a point that a fixed node at the first end must keep held.
    if (out[1] == out[0]) out[1] = nullptr;
    return;
  }
  out[0] = help_point_on_end(d, d->first_end_node());
  if (d->second_end_node() != d->first_end_node()) out[1] = help_point_on_end(d, d->second_end_node());
  // Different end nodes may still lead to one help point, so the pointers are compared too.
  if (out[1] == out[0]) out[1] = nullptr;
}

}  // namespace

// Holds the help points that are not held yet and answers which ones as a mask for
// unfix_help_points. If the first is already held and the second is free, the answer is 2, and
// unfixing with 2 leaves the first one held.
int ZRV2_d_node::fix_help_points() {
  ZRV2_help_point* ends[2];
  held_candidates(this, ends);
  int fixed = 0;
  for (int i = 0; i < 2; ++i) {
    // Marks set by someone else are left out of the mask, so the matching unfix does not take them
    // away.
    if (ends[i] == nullptr || ends[i]->lasting_mark() != 0) continue;
    ends[i]->set_lasting_mark(1);
    fixed |= 1 << i;
  }
  return fixed;
}

// The help points are looked up afresh, so the ends and their geometry must be the same as when
// fix_help_points gave the mask; otherwise the bits would clear marks on other points.
void ZRV2_d_node::unfix_help_points(int fixed_ends) {
  if (fixed_ends == 0) return;
  ZRV2_help_point* ends[2];
  held_candidates(this, ends);
  for (int i = 0; i < 2; ++i)
    if (ends[i] != nullptr && (fixed_ends & (1 << i)) != 0) ends[i]->set_lasting_mark(0);
}

int zrv2_release_unfixed_help_points(ZRV2_d_node* d) {
  if (d == nullptr) return 0;
  ZRV2_help_point* ends[2];
  held_candidates(d, ends);
  ZRV2_p_node* nodes[2] = {nullptr, nullptr};
  // Slot i of `nodes` and slot i of `ends` both belong to end i, which the loop relies on.
  zrv2_d_node_end_p_nodes(d, &nodes[0], &nodes[1]);
  int released = 0;
  for (int i = 0; i < 2; ++i) {
    if (ends[i] == nullptr || ends[i]->lasting_mark() == 0) continue;
    // An end without a parameter node counts as unfixed and is released. With both points held and
    // a fixed node at the first end only, the answer is 2.
    if (nodes[i] != nullptr && nodes[i]->is_fixed()) continue;
    ends[i]->set_lasting_mark(0);
    released |= 1 << i;
  }
  return released;
}

// Expects the mask from zrv2_release_unfixed_help_points and looks the points up again, so the
// constraint's ends must not change in between.
void zrv2_hold_released_help_points(ZRV2_d_node* d, int released_ends) {
  if (d == nullptr || released_ends == 0) return;
  ZRV2_help_point* ends[2];
  held_candidates(d, ends);
  for (int i = 0; i < 2; ++i)
    if (ends[i] != nullptr && (released_ends & (1 << i)) != 0) ends[i]->set_lasting_mark(1);
}

// ---- measuring ----

int ZRV2_p_node::measure_constraint(double* out) {
  ZRV2_d_node* const d = as_d(constraint());
  ZRV2_g_node* const g = owner_g_node();
  // These early returns answer 0 without touching `out`.
  if (d == nullptr || g == nullptr || out == nullptr) return 0;
  const bool first = zrv2_is_first_end(this) != 0;
  ZRV2_dimension_data* data = d->dimension_data();
  ZRV2_geometry* a = geometry_of(g);
  // `a` is this node's own geometry and `b` that of the opposite end; the steps below may replace
  // them before the measuring call.
  ZRV2_geometry* b = geometry_of(first ? d->second_end_node() : d->first_end_node());
  // A NORMAL is measured on the TANGENT support of the end at G.
  if (ZRV2_normal_d_node* const normal = zrv2_as_normal(d)) {
    // Ends are matched by offset root instead of by node, so another node of the same offset chain
    // still finds its support.
    ZRV2_g_node* const root = g->get_offset_root();
    ZRV2_d_node* support = nullptr;
    if (d->first_end_node() != nullptr && root == d->first_end_node()->get_offset_root())
      support = normal->support_node(ZRV2_normal_d_node::kTangentOfEnd);
    else if (d->second_end_node() != nullptr && root == d->second_end_node()->get_offset_root())
      support = normal->support_node(ZRV2_normal_d_node::kTangentOfEnd + 1);
    if (support != nullptr) {
      // Data and both geometries switch together, since the support's data describes the support's
      // own ends.
      data = support->dimension_data();
      a = geometry_of(support->first_end_node());
      b = geometry_of(support->second_end_node());
    }
  }

  // A resolved substitute replaces only the two geometries; `data` stays that of the constraint or
  // support chosen above.
  if (ZRV2_d_node* const sub = as_d(substitute_constraint()); sub != nullptr && sub->status == RESOLVED) {
    ZRV2_h_node* link = sub->first_link();
    if (link != nullptr && link->partner != nullptr) {
      ZRV2_g_node* const pg = link->partner->owner_node();
      // Makes `a` the side that is identical to g, so the order of the ends is kept. The test for
      // a positive class keeps two nodes without a class, both 0, from counting as identical.
      if (pg != nullptr && g->identity_class > 0 && pg->identity_class == g->identity_class) link = link->partner;
      a = geometry_of(link->owner_node());
      b = geometry_of(link->partner->owner_node());
    }
  }
  // This kind reads its value from the constraint itself, so the geometries chosen above play no
  // part.
  if (d->as_equal_der_d_node_2() != nullptr) return d->get_value_out(out);
  if (a == nullptr || data == nullptr) return 0;
  // Once a measuring call has run, `out` receives this value whatever the result code says, so
  // callers must check the result.
  double value = 0.0;
  int result = 0;
  if (d->is_equal_derivative() != 0) {
    if (b == nullptr) return 0;
    result = zrv2_help_parameters_for_pair(value, a, data, b, first ? 1 : 0, d->equal_derivative_order(), nullptr);
  } else if (d->kind == CURVE_LENGTH) {
    // A curve length involves one curve only, so this branch alone does without `b`.
    result = zrv2_curve_condition_parameter(value, a, data, first ? 1 : 0, nullptr);
  } else {
    if (b == nullptr) return 0;
    result = zrv2_measure_with_help_points(value, a, data, b);
  }
  *out = value;
  return result;
}

// ---- status ----

int zrv2_p_code_of_constraint_status(int status) {
  // Besides public codes there are two special answers: -1 means the node's own public code
  // applies, -2 means the present code stays. codes_from_constraint handles both before storing
  // anything.
  switch (status) {
    case NON_ALGEBRAIC:
      return G_NON_ALGEBRAIC;
    case UNRESOLVED:
    case NOT_RESOLVABLE:
    case OVER_DEF:
      return G_OVER_DEFINED;
    case BETWEEN_FIXED:
    case BETWEEN_SET_MEMBERS:
    case NOT_CHANGED:
      return G_NOT_CHANGED;
    case NOT_CONSISTENT_DIMENSIONS:
      return G_NOT_CONSISTENT_DIMENSIONS;
    case NOT_CONSISTENT_OTHER:
      return G_NOT_CONSISTENT_OTHER;
    case NOT_CONSISTENT_UNKNOWN:
      return G_NOT_CONSISTENT_UNKNOWN;
    case RESOLVED:
    case WELL_DEF:
    case UNDER_DEF:
      return -1;
    case PRUNED:
    case REDUNDANT:
    case UNKNOWN:
      return G_UNKNOWN;
    default:
      return -2;  // above 15: unchanged
  }
}

void ZRV2_p_node::codes_from_constraint() {
  // A fixed node keeps its code whatever the constraint's status is.
  if (is_fixed()) return;
  ZRV2_v_node* const c = constraint();
  if (c == nullptr) return;
  const int code = zrv2_p_code_of_constraint_status(c->status);
  if (code == -2) return;
  public_status = code == -1 ? zrv2_p_node_public_code(this) : code;
}

void zrv2_p_codes_from_constraints(ZRV2_g_node* g) {
  if (g == nullptr) return;
  for_each_in(g->help_points, [](ZRV2_p_node* p) { p->codes_from_constraint(); });
}

// Exchanges the live state with the first saved slot, so a second call brings the former state
// back.
void ZRV2_p_node::swap_saved_state_1() {
  if (status != saved_status) {
    const int old = status;
    // The status goes through set_status instead of a plain swap, hence the copy in `old`, and the
    // call is spared when both are equal.
    set_status(saved_status, 0);
    saved_status = old;
  }
  std::swap(public_status, public_status_saved_1);
}

// Works like swap_saved_state_1 on a separate slot, so the two exchanges do not overwrite each
// other's saved values.
void ZRV2_p_node::swap_saved_state_2() {
  if (status != saved_status_2) {
    const int old = status;
    set_status(saved_status_2, 0);
    saved_status_2 = old;
  }
  std::swap(public_status, public_status_saved_2);
}

void zrv2_set_end_p_node_status(ZRV2_g_node* g, int status) {
  if (g == nullptr || g->end_links == nullptr || g->end_links->head == nullptr) return;
  ZRV2_node* n = g->end_links->head;
  do {
    auto* const link = static_cast<ZRV2_h_node*>(n);
    // Only links whose partner is inactive are taken up.
    if (link->partner != nullptr && !link->partner->is_active()) {
      if (ZRV2_d_node* const d = as_d(link->node())) {
        ZRV2_p_node* ends[2] = {nullptr, nullptr};
        zrv2_d_node_end_p_nodes(d, &ends[0], &ends[1]);
        // The status goes to the nodes at both ends of the constraint, not just the one at g;
        // fixed nodes keep theirs.
        for (ZRV2_p_node* p : ends)
          if (p != nullptr && !p->is_fixed()) p->set_status(status, 0);
      }
    }
    n = n->next;
  } while (n != nullptr && n != g->end_links->head);
}

// ---- discontinuity side ----

void ZRV2_p_node::update_discontinuity_side(ZRV2_p_node* partner) {
  ZRV2_d_node* const d = as_d(constraint());
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  if (data == nullptr) return;
  // Stays 2 unless a fixed node sits on a discontinuity and there is a partner or an application
  // pointer to ask for the side.
  int side = 2;
  ZRV2_p_node* const fixed = zrv2_find_fixed_p_node(this, 0);
  if (fixed != nullptr && (partner != nullptr || application_pointer != nullptr) &&
      on_discontinuity(geometry_of(owner_g_node()), fixed->current_parameter())) {
    // A partner's own state takes precedence; the application is asked only when no partner is
    // given.
    side = partner != nullptr ? zrv2_p_node_help_point_state(partner)
                              : zrv2_dispatch_p_node_discon_side(application_pointer, context);
  }
  const bool by_end = data->is_single_geometry() != 0;
  const int end = zrv2_is_first_end(this);
  ZRV2_geometry* const geometry = geometry_of(owner_g_node());
  // Writes by end for single-geometry data, where the geometry would not tell the ends apart, and
  // by geometry otherwise. Clearing the specified flag leaves the old side value in place, so the
  // value counts only while the flag is set.
  auto mark = [&](int specified, int value) {
    if (by_end) {
      data->set_side_specified_by_end(end, specified);
      if (specified != 0) data->set_side_value_by_end(end, value);
    } else if (geometry != nullptr) {
      data->set_side_specified_on(geometry, specified);
      if (specified != 0) data->set_side_value_on(geometry, value);
    }
  };
  // A side above ZRV_PN_DEFAULT that is neither upper nor lower marks nothing: an earlier
  // specification stays and only the output kind is recorded.
  if (side == ZRV_PN_UPPER || side == ZRV_PN_LOWER || side > ZRV_PN_DEFAULT) {
    if (side == ZRV_PN_UPPER) mark(1, 1);
    if (side == ZRV_PN_LOWER) mark(1, 0);
    d->record_output_kind();
    return;
  }
  mark(0, 0);
}

void zrv2_update_discontinuity_sides(ZRV2_g_node* g) {
  if (g == nullptr) return;
  // With a null partner the side can come only from the application.
  for_each_in(g->help_points, [](ZRV2_p_node* p) { p->update_discontinuity_side(nullptr); });
}

// ---- write-back ----

void ZRV2_p_node::apply_help_point() {
  ZRV2_d_node* const d = as_d(constraint());
  ZRV2_g_node* const g = owner_g_node();
  ZRV2_geometry* const curve = geometry_of(g);
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  // Every step below needs both the constraint's data and the curve.
  if (data == nullptr || curve == nullptr) return;

  // 1. Kit-internal ends placed at a limit of a bounded curve.
  if (zrv2_p_node_uses_internal_constraint(this) != 0 && source_p_node == nullptr &&
      (placement_mode == 1 || placement_mode == 2) && data->value_holder() != nullptr) {
    // This has to come before step 2, which may take the place from the value holder set here.
    double first = 0.0, second = 0.0;
    if (curve->limits(first, second)) {
      std::unique_ptr<ZRV2_help_point> temporary = ZRV2_help_point::construct_on_geometry(curve, 0, context);
      if (temporary != nullptr) {
        // With limits 0 and 5, mode 1 places the point at 5 and mode 2 at 0.
        temporary->set_parameter(placement_mode == 1 ? second : first);
        data->value_holder()->set_help_point_position_on(temporary.get(), curve);
      }
    }
  }
  // 2. Help points on the curve that are not yet placed take the owner's (or the holder's) place.
  zrv2_ensure_help_points(data, curve);

  // 3. The fixed source's parameter.
  if (source_p_node != nullptr && source_p_node->is_fixed()) {
    // Runs after step 2, so the source's parameter wins over a place taken from the owner or
    // holder.
    if (ZRV2_help_point* const h = help_point_on_end(d, g))
      h->set_current_parameter(state_of(this), source_p_node->current_parameter());
  }
  // 4. A NORMAL's TANGENT support at G takes the current parameter.
  if (ZRV2_normal_d_node* const normal = zrv2_as_normal(d)) {
    for (int end = 0; end < 2; ++end) {
      ZRV2_d_node* const support = normal->support_node(ZRV2_normal_d_node::kTangentOfEnd + end);
      ZRV2_g_node* const at = support != nullptr ? support->first_end_node() : nullptr;
      // Only a support whose first end is identical to g qualifies; a class of 0 or less never
      // matches.
      if (at == nullptr || g->identity_class <= 0 || at->identity_class != g->identity_class) continue;
      ZRV2_dimension_data* const support_data = support->dimension_data();
      if (ZRV2_help_point* const h = support_data != nullptr ? support_data->help_point_on(curve) : nullptr)
        h->set_current_parameter(state_of(this), current_parameter());
      // At most one support is updated: the first match ends the search even if it had no help
      // point to set.
      break;
    }
  }
}
