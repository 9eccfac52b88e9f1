// Construction, links, values and erasure of variable nodes. The value lives in the node's
// ZRV2_variable (stored value plus per-phase offsets). The resolution rules (closed form,
// levels, perturbation test) are in variable_g_node_resolution.cpp.

#include "nodes/geometry/variable_g_node.h"

#include <cmath>
#include <utility>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/stack.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/constraints/inequality_e_node.h"
#include "nodes/constraints/var_para_d_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Filters through the virtual as_variable, then casts to the concrete class. Null passes straight
// through, so callers can feed it an owner_node() result without testing it first.
ZRV2_variable_g_node* as_variable_node(ZRV2_g_node* g) {
  return g != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(g->as_variable()) : nullptr;
}

// Walks the circular list once, reading the successor before f runs and the head again after it,
// so the walk also ends if the list becomes empty. The callback cannot stop the walk: a return
// inside it only ends the visit of that one link.
template <class F>
void for_each_cf(ZRV2_cf_node_list* list, F f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  do {
    ZRV2_node* const next = n->next;
    f(static_cast<ZRV2_cf_node*>(n));
    n = next;
  } while (list->head != nullptr && n != list->head);
}

}  // namespace

ZRV2_variable_g_node::ZRV2_variable_g_node(void* variable, ZRV2_node_list* list, ZRV2_v_node* driving_,
                                           ZRV2_model_statistics* statistics, ZRV2_manager_globals* context_)
    : ZRV2_g_node(variable, list, kGKindNumber, statistics, context_, 0, 0, 0, 0) {
  freedom_count = 1;
  ensure_cf_links();
  // The connection is two-sided: driving_link here and variable_link on the value node must name
  // the same link. drop_driving_link and zrv2_detach_variable_link compare the two before they
  // clear anything.
  if (driving_ != nullptr) {
    if (ZRV2_dimension_data* const data = driving_->dimension_data()) data->ensure_value_holder();
    driving = driving_;
    driving_link = make_cf_node(driving_);
    driving_->variable_link = driving_link;
  }
  // Must come after the linking, because load_start_value finds the driver through driving_link.
  // Called earlier, it would take the undriven branch. Being a virtual call in a constructor, it
  // runs this class's version even for a derived node.
  load_start_value();
}

ZRV2_cf_node_list* ZRV2_variable_g_node::ensure_cf_links() {
  if (cf_links == nullptr) cf_links = new ZRV2_cf_node_list(static_cast<ZRV2_g_node*>(this));
  return cf_links;
}

// ---- links ----

ZRV2_cf_node* ZRV2_variable_g_node::make_cf_node(ZRV2_v_node* value_node) {
  if (value_node == nullptr) return nullptr;
  return new ZRV2_cf_node(value_node, ensure_cf_links(), mark_pool, nullptr);
}

// Makes the same two-sided link as the constructor but loads no start value: the variable keeps
// what it holds until load_start_value or update_linked_value reads the new driver.
void ZRV2_variable_g_node::link_driving_node(ZRV2_v_node* node) {
  if (node == nullptr) return;
  owned_outside = 0;
  if (ZRV2_dimension_data* const data = node->dimension_data()) data->ensure_value_holder();
  driving = node;
  driving_link = make_cf_node(node);
  node->variable_link = driving_link;
}

ZRV2_cf_node* ZRV2_variable_g_node::add_equation_term(ZRV2_e_node* equation, double coefficient) {
  if (equation == nullptr || !std::isfinite(coefficient)) return nullptr;
  // The equation is asked before the link is built, so a refusal leaves cf_links as it was.
  if (equation->equation_consistent(static_cast<ZRV2_g_node*>(this)) == 0) return nullptr;
  return new ZRV2_cf_node(equation, ensure_cf_links(), mark_pool, coefficient, nullptr);
}

ZRV2_cf_node* ZRV2_variable_g_node::add_parameter_term(ZRV2_e_node* equation, ZRV2_pncf_node* pncf) {
  if (equation == nullptr || pncf == nullptr) return nullptr;
  return new ZRV2_cfp_node(equation, ensure_cf_links(), mark_pool, pncf, nullptr);
}

ZRV2_ap_node* ZRV2_variable_g_node::find_link_of(const ZRV2_v_node* node) const {
  if (cf_links == nullptr || cf_links->head == nullptr || node == nullptr) return nullptr;
  ZRV2_node* link = cf_links->head;
  do {
    if (static_cast<ZRV2_ap_node*>(link)->node() == node) return static_cast<ZRV2_ap_node*>(link);
    link = link->next;
  } while (link != cf_links->head);
  return nullptr;
}

// Reads the owner from the link, not from the `driving` field, so clearing driving_link alone is
// enough to make the variable count as undriven in the methods that ask here.
ZRV2_v_node* ZRV2_variable_g_node::driving_node() const {
  return driving_link != nullptr ? driving_link->node() : nullptr;
}

void ZRV2_variable_g_node::drop_driving_link() {
  ZRV2_cf_node* const link = driving_link;
  if (link == nullptr) return;
  ZRV2_v_node* const node = link->node();
  // Both sides forget the link before it is erased, so code reached from the erase cannot find it
  // again through driving_node() or the node's variable_link.
  driving_link = nullptr;
  driving = nullptr;
  if (node != nullptr && node->variable_link == link) node->variable_link = nullptr;
  link->erase();
}

void ZRV2_variable_g_node::release_driving_node() {
  ZRV2_v_node* const node = driving_node();
  ZRV2_d_node* const d = node != nullptr ? node->to_d_node() : nullptr;
  // An interpolation driver leaves the variable alive, undriven and owned outside again. With any
  // other driver, or none, the whole variable is erased, so callers should treat it as gone after
  // this call.
  if (d != nullptr && d->is_interp_d_node() != 0) {
    owned_outside = 1;
    drop_driving_link();
    return;
  }
  erase();
}

// ---- driver tests and values ----

int ZRV2_variable_g_node::is_driven_by_dimension() const {
  ZRV2_v_node* const node = driving_node();
  if (node == nullptr) return 0;
  int kind = -1;
  if (ZRV2_d_node* const d = node->to_d_node()) {
    kind = d->kind;
  } else if (ZRV2_r_node* const r = node->to_r_node()) {
    if (r->directed_owner() == nullptr) return 0;
    kind = r->kind;
  } else {
    return 0;
  }
  if (node->is_angular_value() != 0) return 0;
  return kind == CURVE_LENGTH || kind == ARC_LENGTH || kind == PARAMETER_VALUE ? 0 : 1;
}

// Turns the variable's value back into the dimension's: with start_sign 1 and a driving dimension,
// a value of -25 is returned as 25.
double ZRV2_variable_g_node::signed_value() const {
  return is_driven_by_dimension() != 0 && start_sign == 1 ? -value : value;
}

// ---- the variable object ----

ZRV2_variable_value_ref::operator double() const { return node_->current_value(); }

ZRV2_variable_value_ref& ZRV2_variable_value_ref::operator=(double v) {
  node_->store_value(v);
  return *this;
}

// Gives null when the geometry is missing or of another class, which is why the methods below test
// the result before using it.
ZRV2_variable* ZRV2_variable_g_node::variable_object() const { return dynamic_cast<ZRV2_variable*>(geometry); }

double ZRV2_variable_g_node::current_value() const {
  ZRV2_variable* const variable = variable_object();
  return variable != nullptr ? variable->value(1) : 0.0;
}

// In phase 0 the write replaces the stored value and `accumulate` has no effect; it matters only
// on the in-solve path.
void ZRV2_variable_g_node::store_value(double v, int accumulate) {
  ZRV2_variable* const variable = variable_object();
  if (variable == nullptr) return;
  ZRV2_solve_state* const state = solve_state();
  // Idle, the current value is the stored value: there is no phase offset to carry it.
  if (zrv2_solve_phase(state) == 0) variable->set_stored_value(v);
  else variable->set_value(v, accumulate);
}

void ZRV2_variable_g_node::load_stored_value(double v) {
  if (ZRV2_variable* const variable = variable_object()) variable->load_value(&v);
}

// The variable keeps the signed value while the driver gets the dimension's: with start_sign 1 and
// a driving dimension, set_value(-25) stores -25 and hands 25 to the driver. Assigning through
// `value` skips that second step.
void ZRV2_variable_g_node::set_value(double new_value, int accumulate, int /*driver_flag*/) {
  store_value(new_value, accumulate);
  if (ZRV2_v_node* const node = driving_node()) {
    const double carried = is_driven_by_dimension() != 0 && start_sign == 1 ? -new_value : new_value;
    node->set_value(carried);
  }
}

void ZRV2_variable_g_node::load_start_value() {
  ZRV2_v_node* const node = driving_node();
  if (node == nullptr) {
    void* const handle = application_pointer();
    // With no driver, the application is asked only for a non-internal variable that has a handle
    // and a context; otherwise, or when the answer is not finite, the start value is 0.
    double start =
        handle != nullptr && !is_internal() && context != nullptr ? ZRV_variable_start_value(handle, context) : 0.0;
    if (!std::isfinite(start)) start = 0.0;
    load_stored_value(start);
    return;
  }
  double measured = 0.0;
  int ok = 0;
  if (ZRV2_solve_state* const state = solve_state()) {
    // The driver is measured under phase 0, the idle phase in which store_value writes the stored
    // value, and the phase object lives only for this block. Without a solve state there is no
    // phase to switch.
    const ZRV2_scoped_phase idle(0, state, 1);
    ok = node->measure_value(&measured);
  } else {
    ok = node->measure_value(&measured);
  }
  if (ok == 0 || !std::isfinite(measured)) measured = 0.0;
  double loaded = measured;
  ZRV2_d_node* const d = node->to_d_node();
  // The sign is asked for only after a successful measurement of a d_node dimension without help
  // parameters. If handle or context is missing, start_sign keeps its earlier setting and is still
  // applied. Example: 40 measured with a negative start sign makes the variable load -40.
  if (ok != 0 && is_driven_by_dimension() != 0 && d != nullptr && !d->test_flag(ZRV2_d_node::kHasHelpParameters)) {
    void* const handle = application_pointer();
    if (handle != nullptr && context != nullptr) {
      const int sign = ZRV_variable_dist_start_sign(handle, context);
      start_sign = sign == ZRV_VDIST_NEGATIVE ? 1 : 0;
    }
    if (start_sign == 1) loaded = -measured;
  }
  load_stored_value(loaded);
  // The dimension receives the unsigned measurement, not `loaded`: in the example above it gets 40
  // while the variable holds -40.
  if (ZRV2_dimension_data* const data = node->dimension_data()) data->set_value(measured);
}

// Undoes the solver's scaling before moving the value. An angle driver takes precedence over the
// derivative-direction condition, so rotation_scale is then ignored, and a scale of 0 skips its
// division. Example: an increment of 0.6 with angle scale 2 and value_scale 3 moves the value by
// 0.1.
void ZRV2_variable_g_node::apply_scaled_increment(double increment, double rotation_scale, double value_scale) {
  ZRV2_v_node* const node = driving_node();
  ZRV2_solve_state* const state = solve_state();
  if (node != nullptr && node->is_angular_value() != 0) {
    if (const double scale = zrv2_angle_scale(state); scale != 0.0) increment /= scale;
  } else if (value_condition != nullptr && value_condition->type() == ZRV_BS_ITYPE_DERIV1_DIR) {
    if (rotation_scale != 0.0) increment /= rotation_scale;
  }
  if (value_scale != 0.0) increment /= value_scale;
  // Goes through set_value rather than `value +=`, so the driver receives the moved value as well.
  set_value(value + increment);
}

void ZRV2_variable_g_node::apply_increment(const double* increments, int count) {
  // A variable has one freedom, so one increment is enough and further entries are ignored.
  if (increments == nullptr || count < 1) return;
  apply_scaled_increment(increments[0], 1.0, 1.0);
}

void ZRV2_variable_g_node::update_linked_value() {
  ZRV2_v_node* const node = driving_node();
  if (node == nullptr) return;
  double measured = 0.0;
  // A failed or non-finite measurement leaves the present value alone, unlike load_start_value,
  // which falls back to 0.
  if (node->measure_value(&measured) == 0 || !std::isfinite(measured)) return;
  set_value(is_driven_by_dimension() != 0 && start_sign == 1 ? -measured : measured);
}

// Writes *out only on success, so on a 0 return the caller's number is unchanged.
int ZRV2_variable_g_node::value_from_link(ZRV2_ap_node* link, double* out) {
  if (link == nullptr || out == nullptr) return 0;
  ZRV2_v_node* const owner = link->node();
  if (owner == nullptr) return 0;
  double v = 0.0;
  int ok = 0;
  // An equation can hold several terms, so it is told which link is meant; other owners are asked
  // for their single value.
  if (ZRV2_e_node* const e = owner->to_e_node()) ok = e->current_value_of(static_cast<ZRV2_cf_node*>(link), &v);
  else ok = owner->current_value(context, &v);
  if (ok == 0 || !std::isfinite(v)) return 0;
  ZRV2_v_node* const node = driving_node();
  // A constraint on an angle-driven variable may return the angle some full turns away, so it is
  // shifted to within half a turn of the current value. Example: current 3.0 and required -3.0
  // differ by -6.0; floor(6.0 / 2pi + 0.5) is 1, so one turn is added and about 3.283 results.
  // Values from equations are taken as they come.
  if (node != nullptr && node->is_angular_value() != 0 && owner->to_d_node() != nullptr) {
    const double c = value;
    if (v - c > zrv2_numeric::kPi) v -= zrv2_numeric::kTwoPi * std::floor((v - c) / zrv2_numeric::kTwoPi + 0.5);
    if (v - c < -zrv2_numeric::kPi) v += zrv2_numeric::kTwoPi * std::floor((c - v) / zrv2_numeric::kTwoPi + 0.5);
  }
  *out = v;
  return 1;
}

// ---- upkeep ----

void ZRV2_variable_g_node::invalidate(int code) {
  // The old status is saved before it is overwritten, because report_status_change(1) compares
  // this saved copy with the new status and reports nothing when they match.
  public_status_saved_1 = public_status;
  change_persistence = code;
  public_status = G_UNKNOWN;
  report_status_change(1);
  if (ZRV2_variable* const variable = variable_object()) variable->clear_offsets();
  // `value` is read after the offsets were cleared, so this hands the driver the value without
  // them.
  set_value(value);
  for_each_cf(cf_links, [&](ZRV2_cf_node* link) {
    if (ZRV2_e_node* const e = link->equation_node()) e->invalidate_status(code);
  });
}

void ZRV2_variable_g_node::pass_value_state() {
  if (value_state == nullptr) return;
  ZRV2_v_node* const node = driving_node();
  if (node == nullptr) return;
  // Works on a copy, so the ends are given the same state and value even if writing one of them
  // were to touch this node's record.
  const zrv2_value_state record = *value_state;
  if (ZRV2_d_node* const d = node->to_d_node()) {
    for (ZRV2_g_node* g : {d->first_end, d->second_end}) {
      // An end takes the record only if it already has one in state 1; the geometry of an r_node
      // below takes it without that condition.
      if (g == nullptr || g->value_state_record() == nullptr || g->value_state_record()->state != 1) continue;
      g->set_value_state(record.state, record.value);
    }
  } else if (ZRV2_r_node* const r = node->to_r_node()) {
    if (r->geometry_node != nullptr) r->geometry_node->set_value_state(record.state, record.value);
  }
}

// Fixes the present answer: dof_class tests `angular` first, so the result no longer depends on
// the driver or the condition once this is set.
void ZRV2_variable_g_node::mark_angular() {
  if (dof_class() == 1) angular = 1;
}

int ZRV2_variable_g_node::dof_class() {
  if (angular != 0) return 1;
  ZRV2_v_node* const node = driving_node();
  if (node != nullptr && node->is_angular_value() != 0) return 1;
  if (value_condition != nullptr && value_condition->type() == ZRV_BS_ITYPE_DERIV1_DIR) return 1;
  return 0;
}

int ZRV2_variable_g_node::has_inequality_link() const {
  int found = 0;
  for_each_cf(cf_links, [&](ZRV2_cf_node* link) {
    ZRV2_e_node* const e = link->equation_node();
    if (e != nullptr && e->is_inequality() != 0) found = 1;
  });
  return found;
}

void ZRV2_variable_g_node::mark_bound_equations() {
  // Flag bit 0 of an owner is the visit mark; the variables still to be walked wait on a work stack,
  // since a host can chain equations and variables as long as it likes.
  ZRV2_stack<ZRV2_variable_g_node> pending;
  // A variable can be pushed more than once, this one included, when equations share it. That
  // costs only a second look at its links, since their owners are marked by then, so cycles of
  // equations and variables still end.
  pending.push(this);
  while (ZRV2_variable_g_node* const next = pending.pop()) {
    for_each_cf(next->cf_links, [&](ZRV2_cf_node* link) {
      ZRV2_v_node* const owner = link->node();
      // An owner marked before the call is skipped together with everything reachable only through
      // it, so marks left from an earlier walk cut this one short.
      if (owner == nullptr || (owner->flags & ZRV2_v_node::kHoldFlag) != 0) return;
      owner->set_hold_flag();
      ZRV2_e_node* const e = owner->to_e_node();
      // Owners that are not equations are marked too, but the walk does not continue through them.
      if (e == nullptr) return;
      for (std::size_t i = 0; i < e->term_count(); ++i)
        if (ZRV2_variable_g_node* const v = as_variable_node(e->term(i)->owner_node())) pending.push(v);
    });
  }
}

// Looks for a variable that merely hands an inequality on to one other link. A constraint there
// qualifies if neither end is of a listed curve kind; an equation qualifies if its other terms all
// belong to variables without an inequality of their own.
int ZRV2_variable_g_node::is_pass_through() const {
  if (cf_links == nullptr || cf_links->total_count != 2) return 0;
  ZRV2_cf_node* const first = static_cast<ZRV2_cf_node*>(cf_links->head);
  ZRV2_cf_node* const second = static_cast<ZRV2_cf_node*>(first->next);
  auto is_inequality_link = [](ZRV2_cf_node* link) {
    ZRV2_e_node* const e = link->equation_node();
    return e != nullptr && e->is_inequality() != 0;
  };
  ZRV2_cf_node* other = nullptr;
  // If both links are inequalities, the first is taken as the inequality and the second is the one
  // examined.
  if (is_inequality_link(first)) other = second;
  else if (is_inequality_link(second)) other = first;
  if (other == nullptr) return 0;
  ZRV2_v_node* const owner = other->node();
  if (owner == nullptr) return 0;
  if (ZRV2_d_node* const d = owner->to_d_node()) {
    for (ZRV2_g_node* g : {d->first_end, d->second_end}) {
      if (g == nullptr) continue;
      const int k = g->kind();
      if (k == kGKindParametric || k == kGKindSpline || k == kGKindConic || k == kGKindEllipse ||
          k == kGKindOffsetParametric || k == kGKindOffsetEllipse)
        return 0;
    }
    return 1;
  }
  if (ZRV2_e_node* const e = owner->to_e_node()) {
    for (std::size_t i = 0; i < e->term_count(); ++i) {
      ZRV2_cf_node* const term = e->term(i);
      if (term == other) continue;
      ZRV2_variable_g_node* const v = as_variable_node(term->owner_node());
      // A term owned by something other than a variable also disqualifies the equation.
      if (v == nullptr || v->has_inequality_link() != 0) return 0;
    }
    return 1;
  }
  return 0;
}

// Leaves a driven variable's flag untouched. For an undriven one, each linear equation is read up
// to its first deciding term: a non-variable owner gives 1, a driven variable gives its
// is_driven_by_dimension, and undriven variables, this one included, are passed over.
void ZRV2_variable_g_node::derive_length_flag() {
  if (driving_link != nullptr) return;
  length_valued = 0;
  bool pending = false;
  for_each_cf(cf_links, [&](ZRV2_cf_node* link) {
    ZRV2_e_node* const e = link->equation_node();
    if (e == nullptr || e->is_inequality() != 0) return;
    if (e->is_linear() == 0) {
      pending = true;
      return;
    }
    for (std::size_t i = 0; i < e->term_count(); ++i) {
      ZRV2_g_node* const g = e->term(i)->owner_node();
      ZRV2_variable_g_node* const v = as_variable_node(g);
      if (v == nullptr) {
        length_valued = 1;
        // Ends this equation only; the walk goes on, so if several linear equations decide, the
        // last one in list order wins.
        return;
      }
      if (v->driving_link == nullptr) continue;
      length_valued = v->is_driven_by_dimension();
      return;
    }
  });
  // One nonlinear equation is enough to set the flag, whatever the linear ones gave.
  if (pending) length_valued = 1;
}

void ZRV2_variable_g_node::link_variable_constraint(ZRV2_v_node*) { derive_length_flag(); }

// ---- erasure ----

void ZRV2_variable_g_node::erase() {
  // The loop whose value this variable carries forgets it.
  if (auto* const loop = dynamic_cast<ZRV2_hxb_loop_d_node*>(companion_node))
    if (loop->loop_variable == this) loop->set_loop_variable(nullptr);
  companion_node = nullptr;
  // The driver is fetched now because it is needed again below, and driving_node() finds nothing
  // once the links are gone.
  ZRV2_v_node* const node = driving_node();
  ZRV2_d_node* const d = node != nullptr ? node->to_d_node() : nullptr;
  if (d != nullptr && d->kind == PARAMETER_VALUE) {
    if (auto* const tie = dynamic_cast<ZRV2_var_para_d_node*>(d)) {
      // The help point drops its variable only if that is this one. The constraint owning the
      // point then has its pending mark cleared for the matching end: argument 1 when the point
      // sits on the first link, 0 otherwise.
      if (ZRV2_p_node* const p = tie->help_point_node) {
        if (p->variable_node == this) p->set_variable_node(nullptr);
        ZRV2_v_node* const constraint = p->constraint();
        ZRV2_d_node* const owner = constraint != nullptr ? constraint->to_d_node() : nullptr;
        if (owner != nullptr && owner->dimension_data() != nullptr)
          owner->dimension_data()->clear_pending(p->end_link == owner->first_link() ? 1 : 0);
      }
    }
  }
  // The spline whose condition this variable carries goes too (a spline never survives a lost
  // defining node); the condition is forgotten first so its erase finds nothing to clear here.
  // Only the application's variable named by the condition defines the spline; a solver-made one
  // goes with the cache and leaves the spline alone.
  ZRV2_ic_node* const condition = value_condition;
  const bool defining = condition != nullptr && as_interp_var_g_node() == nullptr &&
                        (condition->first_variable == this || condition->second_variable == this);
  ZRV2_spline_g_node* const condition_spline = defining ? condition->spline() : nullptr;
  value_condition = nullptr;
  if (condition_spline != nullptr) condition_spline->erase();
  // Counterpart of the ensure_value_holder call made when the driver was linked; it has to happen
  // while the driver is still at hand.
  if (node != nullptr && node->dimension_data() != nullptr) node->dimension_data()->release_value_holder();
  // Erases the driving link along with the equation terms, so both driver pointers are cleared
  // right after it and the base class erase runs last, with no link left behind.
  zrv2_erase_cf_links(this);
  driving = nullptr;
  driving_link = nullptr;
  ZRV2_g_node::erase();
}

void ZRV2_variable_g_node::notify_erased() {
  if (geometry == nullptr || context == nullptr) return;
  // A geometry without an application owner is erased without notice, since the application has no
  // handle to match it to.
  if (geometry->has_application_owner())
    ZRV_erased_node(ZRV_V_NODE, get_representative(), geometry->application_handle(), context);
}

// ---- free functions ----

double zrv2_variable_value(ZRV2_g_node* node) {
  auto* const variable = as_variable_node(node);
  return variable != nullptr ? variable->value : 0.0;
}

void zrv2_detach_variable_link(ZRV2_v_node* node) {
  if (node == nullptr || node->variable_link == nullptr) return;
  ZRV2_ap_node* const link = node->variable_link;
  ZRV2_variable_g_node* const variable = as_variable_node(link->owner_node());
  // A driving link is taken down through the variable, so that its own driver fields are cleared
  // too. A link that does not drive the variable only needs to be forgotten and erased, as at the
  // end.
  if (variable != nullptr && variable->driving_link == link) {
    // A d_node takes its variable with it (an interpolation variable stays, undriven); an r_node
    // leaves the variable undriven.
    if (node->to_d_node() != nullptr) variable->release_driving_node();
    else variable->drop_driving_link();
    // Cleared again whichever branch ran, so the node keeps no pointer to an erased link.
    node->variable_link = nullptr;
    return;
  }
  node->variable_link = nullptr;
  link->erase();
}

// Null also for a variable driven by an r_node, because only a d_node counts here.
ZRV2_d_node* zrv2_variable_driving_d_node(ZRV2_g_node* node) {
  auto* const variable = as_variable_node(node);
  ZRV2_v_node* const driver = variable != nullptr ? variable->driving_node() : nullptr;
  return driver != nullptr ? driver->to_d_node() : nullptr;
}

// ---- output ----

int ZRV2_variable_g_node::is_unmoved() {
  ZRV2_variable* const variable = variable_object();
  // Without a variable object there is nothing that could have moved, so the answer is 1.
  if (variable == nullptr) return 1;
  ZRV2_v_node* const node = driving_node();
  const bool angular_or_free = node == nullptr || node->is_angular_value() != 0;
  double tolerance = zrv2_relative_tolerance(context);
  if (!angular_or_free) tolerance = zrv2_size_tolerance(solve_state());
  return std::abs(variable->current_offset()) <= tolerance ? 1 : 0;
}

void ZRV2_variable_g_node::propagate_transform() {
  ZRV2_variable* const variable = variable_object();
  if (is_internal() || variable == nullptr) return;
  // The test and the report come before the commit. A move within the tolerance is not reported
  // but is still committed, so the stored value follows even small changes.
  if (is_unmoved() == 0 && context != nullptr) variable->report_new_value();
  variable->commit_value();
}

// ---- undo ----

// The output step that follows an undo reports and commits the value the exchange shows.
int ZRV2_variable_g_node::get_geometry_value_1() {
  ZRV2_variable* const variable = variable_object();
  if (variable == nullptr) return 0;
  variable->negate_current_offset();
  return 1;
}

int ZRV2_variable_g_node::get_geometry_value_2() {
  ZRV2_variable* const variable = variable_object();
  if (variable == nullptr) return 0;
  variable->compose_offsets();
  return 1;
}

void ZRV2_variable_g_node::reset_geometry_transforms() {
  ZRV2_variable* const variable = variable_object();
  if (variable == nullptr) return;
  variable->clear_offsets();
  // Clearing the offsets changes only the variable object; handing the value on again brings the
  // driver back in line with it.
  set_value(value, 0, 1);
}

void ZRV2_variable_g_node::reset_current_transform(int keep) {
  ZRV2_variable* const variable = variable_object();
  if (variable == nullptr) return;
  variable->reset_current_offset(keep);
  // As in reset_geometry_transforms, the driver has to be given the value that remains after the
  // reset.
  set_value(value, 0, 1);
}

void ZRV2_variable_g_node::discard_geometry_cache() {
  if (ZRV2_variable* const variable = variable_object()) variable->clear_move_totals();
}

bool ZRV2_variable_g_node::keeps_size() {
  ZRV2_variable* const variable = variable_object();
  return variable == nullptr || variable->keeps_size();
}

// Commits without the report that propagate_transform makes for a moved value.
void ZRV2_variable_g_node::update_variable_value() {
  ZRV2_variable* const variable = variable_object();
  if (variable != nullptr && !is_internal()) variable->commit_value();
}

void ZRV2_variable_g_node::extend_box(ZRV2_box_2d& box) { zrv2_extend_box_by_geometry(variable_object(), box, 0); }

// A variable object bakes its value: the offsets fold into the stored value.
bool ZRV2_variable_g_node::update_pattern_geometry(bool only_profile, bool /*sources*/) {
  ZRV2_variable* const variable = variable_object();
  if (variable == nullptr) return true;
  // Skipping a variable that has no profile handle is not a failure, so the result is still true.
  if (only_profile && variable->profile_handle() == nullptr) return true;
  variable->bake_value();
  return true;
}

// The caller must save the old status in the chosen copy before changing public_status, as
// invalidate does; otherwise the two are equal and the application hears nothing.
void ZRV2_variable_g_node::report_status_change(int use_first_copy) {
  if (is_internal() || context == nullptr) return;
  const int saved = use_first_copy != 0 ? public_status_saved_1 : public_status_saved_2;
  if (saved != public_status) ZRV_v_status(saved, public_status, application_pointer(), context);
}
