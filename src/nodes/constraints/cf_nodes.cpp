// Curve-function terms: values, partial derivatives of the owner equation's residual (linear terms
// exactly, application derivatives where given, else differences with one-sided fall-backs),
// difference steps and shifts of the quantity, and second derivatives for constrained minimisation.

#include "nodes/constraints/cf_nodes.h"

#include <cmath>

#include "evaluate/repartition.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/constraints/var_para_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_factories.h"
#include "nodes/p_node.h"
#include "numeric/arc_length_equation.h"
#include "numeric/derivative_context.h"
#include "zrv/zrv_enums.h"

namespace {

// Gives null for a null link, for a link without an owner and for an owner that is not a variable
// node, so callers can test one pointer to tell a variable from ordinary geometry.
ZRV2_variable_g_node* variable_of(const ZRV2_cf_node* link) {
  ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
  return g != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(g->as_variable()) : nullptr;
}

// The equation's own context wins and the owner geometry's is the fall-back. The link is
// dereferenced at once, so it must not be null; the result may be.
ZRV2_manager_globals* context_of(const ZRV2_cf_node* link) {
  if (ZRV2_e_node* const e = link->equation_node())
    if (e->kit_context() != nullptr) return e->kit_context();
  ZRV2_g_node* const g = link->owner_node();
  return g != nullptr ? g->context : nullptr;
}

double relative_tolerance(ZRV2_manager_globals* context) { return zrv2_relative_tolerance(context); }

double size_tolerance(const ZRV2_cf_node* link) {
  ZRV2_g_node* const g = link->owner_node();
  ZRV2_solve_state* const state = g != nullptr ? g->solve_state() : nullptr;
  return zrv2_size_tolerance(state);
}

// Residual of the owner equation; 1 when it succeeded.
int residual_of(ZRV2_e_node* e, double* out) {
  *out = 0.0;
  // A NaN or infinite residual counts as a failure, which keeps it out of the difference
  // quotients. *out may still hold that value, so callers must go by the return code.
  return e != nullptr && e->residual(out) != 0 && std::isfinite(*out) ? 1 : 0;
}

// fmod keeps the sign of its first argument, so a negative remainder needs one more turn: -pi/2
// stays -pi/2 after fmod and becomes 3pi/2.
double angle_in_turn(double angle) {
  double a = std::fmod(angle, zrv2_numeric::kTwoPi);
  if (a < 0.0) a += zrv2_numeric::kTwoPi;
  return a;
}

// The static cast relies on a ZRV2_pncf_node being linked in a ZRV2_pncf_node_list, whose owner is
// the p_node.
ZRV2_p_node* p_node_of(ZRV2_pncf_node* pncf) {
  auto* const list = pncf != nullptr ? static_cast<ZRV2_pncf_node_list*>(pncf->link_list()) : nullptr;
  return list != nullptr ? list->owner : nullptr;
}

ZRV2_geometry* curve_of(ZRV2_p_node* p) {
  ZRV2_g_node* const g = p != nullptr ? p->owner_g_node() : nullptr;
  return g != nullptr ? g->geometry_object() : nullptr;
}

// A missing curve, a negative tolerance and a NaN all give 0, because callers take the square root
// of the result.
double parameter_tolerance_of(ZRV2_geometry* curve) {
  const double t = curve != nullptr ? curve->parameter_tolerance() : 0.0;
  return t > 0.0 ? t : 0.0;
}

}  // namespace

// ---- term values ----

double zrv2_cf_term_value(const ZRV2_cf_node* link) {
  if (link == nullptr) return 0.0;
  // Links built with the value-node constructor have no term object; they count with coefficient
  // 1.
  if (link->term == nullptr) return 1.0;
  // Without a handle the number stored in the term is the coefficient. With one, the application
  // is asked on each call, so the value may change between calls.
  if (link->term->handle == nullptr) return link->term->coefficient;
  ZRV2_e_node* const e = link->equation_node();
  ZRV2_manager_globals* const context = context_of(link);
  if (e == nullptr || e->equation == nullptr || context == nullptr) return 0.0;
  ZRV2_g_node* const g = link->owner_node();
  return ZRV_equation_coefficient_value(e->equation->handle, g != nullptr ? g->application_pointer() : nullptr,
                                        link->term->handle, context);
}

// Asks the application for the derivative and returns 1 only when it answers ZRV_EQUATION_OK. An
// equation without a handle, or one marked as profile-owned, is turned down before any callback,
// and the caller must then find the derivative another way.
int zrv2_cf_term_derivative(const ZRV2_cf_node* link, double* out) {
  if (link == nullptr || out == nullptr) return 0;
  ZRV2_e_node* const e = link->equation_node();
  ZRV2_manager_globals* const context = context_of(link);
  if (e == nullptr || e->equation == nullptr || !e->equation->has_handle() || e->equation->is_profile_owned() ||
      context == nullptr)
    return 0;
  ZRV2_g_node* const g = link->owner_node();
  void* const term_handle = link->term != nullptr ? link->term->handle : nullptr;
  return ZRV_equation_derivative_value(e->equation->handle, g != nullptr ? g->application_pointer() : nullptr,
                                       term_handle, out, context) == ZRV_EQUATION_OK
             ? 1
             : 0;
}

double zrv2_cf_node_value(const ZRV2_cf_node* link) { return zrv2_cf_term_value(link); }

double zrv2_variable_value(const ZRV2_cf_node* link) {
  // The variable object takes precedence over the slot pointer; the slot is read only when the
  // owner is not a variable. Writing and shifting use the same order, so they act on the value
  // read here.
  if (ZRV2_variable_g_node* const v = variable_of(link)) return v->value;
  return link != nullptr && link->variable != nullptr ? *link->variable : 0.0;
}

// A variable keeps the value in its variable object; the driver is not told.
void zrv2_set_variable_value(ZRV2_cf_node* link, double value) {
  if (ZRV2_variable_g_node* const v = variable_of(link)) {
    v->value = value;
    return;
  }
  if (link != nullptr && link->variable != nullptr) *link->variable = value;
}

// ---- ZRV2_cf_node ----

ZRV2_cf_node::ZRV2_cf_node(ZRV2_e_node* equation, ZRV2_ap_node_list* list, std::uint32_t* pool, double coefficient_,
                           double* variable_slot)
    : ZRV2_ap_node(equation, list, pool), term(std::make_unique<ZRV2_cf_term>()), variable(variable_slot) {
  term->coefficient = coefficient_;
  // Registers the term in the equation, which lets the equation reach it; the matching release is
  // in erase().
  if (equation != nullptr) equation->push_term(this);
}

ZRV2_cf_node::ZRV2_cf_node(ZRV2_e_node* equation, ZRV2_ap_node_list* list, std::uint32_t* pool, void* term_handle,
                           double* variable_slot)
    : ZRV2_ap_node(equation, list, pool), term(std::make_unique<ZRV2_cf_term>()), variable(variable_slot) {
  term->handle = term_handle;
  if (equation != nullptr) equation->push_term(this);
}

// Creates no term object and does not call push_term(), even if value_node is an equation. A
// derived class that wants to be among the equation's terms has to register itself.
ZRV2_cf_node::ZRV2_cf_node(ZRV2_v_node* value_node, ZRV2_ap_node_list* list, std::uint32_t* pool, double* variable_slot)
    : ZRV2_ap_node(value_node, list, pool), variable(variable_slot) {}

// Null when the linked value node is not an equation; the derivative methods then return 0.
ZRV2_e_node* ZRV2_cf_node::equation_node() const { return linked_node != nullptr ? linked_node->to_e_node() : nullptr; }

void ZRV2_cf_node::erase() {
  // The equation drops its reference first, while linked_node can still be followed; the base
  // erase comes last.
  if (ZRV2_e_node* e = equation_node()) e->release_variable_link(this);
  term.reset();
  ZRV2_ap_node::erase();
}

double ZRV2_cf_node::term_value() const {
  // The cast is needed because quantity_value() is not const: derived links read the quantity from
  // live geometry.
  return zrv2_cf_term_value(this) * const_cast<ZRV2_cf_node*>(this)->quantity_value();
}

double ZRV2_cf_node::quantity_value() {
  if (ZRV2_variable_g_node* const v = variable_of(this)) return v->value;
  return variable != nullptr ? *variable : 0.0;
}

// The argument is ignored; the step comes from the resolution that fits the driver, angular also
// when there is no driver. The square root balances truncation against rounding error, and large
// values scale it up. With a resolution of 1e-8, s is 1e-4: a value of 0.2 gives step 1e-4, a
// value of 50 gives 5e-3.
double ZRV2_cf_node::step_size(double) {
  ZRV2_manager_globals* const context = context_of(this);
  ZRV2_variable_g_node* const v = variable_of(this);
  ZRV2_v_node* const driver = v != nullptr ? v->driving_node() : nullptr;
  const bool angular = driver == nullptr || driver->is_angular_value() != 0;
  const double resolution = angular ? zrv2_angular_resolution(context) : zrv2_linear_resolution(context);
  const double s = std::sqrt(resolution);
  return std::max(s, std::abs(quantity_value()) * s);
}

// Goes through set_value() for a variable, unlike zrv2_set_variable_value(), which writes the
// field directly. It returns 1 even when there is neither a variable nor a slot to move.
int ZRV2_cf_node::shift_quantity(double d) {
  if (ZRV2_variable_g_node* const v = variable_of(this)) {
    v->set_value(v->value + d);
    return 1;
  }
  if (variable != nullptr) *variable += d;
  return 1;
}

// Tries the cheapest and most exact source first and returns 1 at the first that answers. The
// difference branch moves the live quantity, so the residual is evaluated on changed data until
// the quantity is put back.
int ZRV2_cf_node::derivative(double* out) {
  if (out == nullptr) return 0;
  *out = 0.0;
  ZRV2_e_node* const e = equation_node();
  if (e == nullptr) return 0;
  // 1. Linear: the term's coefficient.
  if (e->is_linear() != 0) {
    *out = zrv2_cf_term_value(this);
    return 1;
  }
  // 2. The application's derivative for its own variables in its own equations.
  ZRV2_g_node* const g = owner_node();
  // Internal geometry and equations outside the main list are not known to the application, so
  // they go straight to differences.
  if (g != nullptr && !g->is_internal() && g->is_variable() != nullptr && !e->not_in_main_list()) {
    double answer = 0.0;
    // A refused or non-finite answer is not an error; the code falls through to differences.
    if (zrv2_cf_term_derivative(this, &answer) != 0 && std::isfinite(answer)) {
      *out = answer;
      return 1;
    }
  }
  // 3. Central differences, one-sided where a side fails.
  const double x0 = quantity_value();
  // The tolerance matters to overrides such as ZRV2_gcf_node::step_size(), which use it; the base
  // version does not.
  const double h = step_size(relative_tolerance(context_of(this)));
  double r_plus = 0.0;
  double r_minus = 0.0;
  int ok_plus = 0;
  int ok_minus = 0;
  if (shift_quantity(h) != 0) ok_plus = residual_of(e, &r_plus);
  const double x1 = quantity_value();
  // Decides where the quantity now stands. A derived shift may refuse and leave the value unmoved,
  // so the way back is 2h only if the residual worked or the value really moved. From 5 with h =
  // 0.01 the sides are 5.01 and 4.99; if the first shift did nothing, a step of -h still reaches
  // 4.99.
  const bool forward_moved = ok_plus != 0 || std::abs(x1 - x0) > 0.1 * h;
  if (shift_quantity(forward_moved ? -2.0 * h : -h) != 0) ok_minus = residual_of(e, &r_minus);
  const double x2 = quantity_value();
  (void)x2;
  // Goes back by the measured distance rather than by a sum of the requested steps, so a refused
  // shift does not leave the quantity displaced.
  shift_quantity(x0 - quantity_value());
  if (ok_plus != 0 && ok_minus != 0) {
    // A residual change below this threshold is taken as noise and gives exactly 0. With t = 1e-8,
    // h = 1e-4 and a change of 3e-9, the quotient would be 1.5e-5, but the result is 0.
    const double t = e->has_active_variable() != 0 ? relative_tolerance(context_of(this)) : size_tolerance(this);
    *out = std::abs(r_plus - r_minus) >= t ? (r_plus - r_minus) / (2.0 * h) : 0.0;
    return 1;
  }
  double r0 = 0.0;
  // One side failed, so the residual at the restored quantity is needed as the other end of the
  // quotient. If that fails too there is no derivative.
  if (residual_of(e, &r0) == 0) return 0;
  if (ok_plus != 0) {
    *out = (r_plus - r0) / h;
    return 1;
  }
  if (ok_minus != 0) {
    *out = (r0 - r_minus) / h;
    return 1;
  }
  return 0;
}

// For the same quantity it differences first derivatives; for two quantities it uses the residual
// at four corners. In both cases the shifts sum to zero before a result or failure is returned.
int ZRV2_cf_node::second_derivative(ZRV2_cf_node* other, double* out) {
  if (out == nullptr) return 0;
  *out = 0.0;
  ZRV2_e_node* const e = equation_node();
  if (e == nullptr || other == nullptr) return 0;
  // Ten times the step derivative() uses itself, so the outer difference is not swamped by the
  // error of the inner one.
  const double a = 10.0 * step_size(relative_tolerance(context_of(this)));
  if (other == this) {
    double d_plus = 0.0;
    double d_minus = 0.0;
    shift_quantity(a);
    const int ok_plus = derivative(&d_plus);
    shift_quantity(-2.0 * a);
    const int ok_minus = derivative(&d_minus);
    shift_quantity(a);
    if (ok_plus != 0 && ok_minus != 0) {
      *out = std::abs(d_plus - d_minus) >= size_tolerance(this) ? (d_plus - d_minus) / (2.0 * a) : 0.0;
      return 1;
    }
    double d0 = 0.0;
    // Reached when a side failed; the quantity is back at its start, so this is the derivative at
    // the middle for a one-sided quotient.
    if (derivative(&d0) == 0) return 0;
    if (ok_plus != 0) {
      *out = (d_plus - d0) / a;
      return 1;
    }
    if (ok_minus != 0) {
      *out = (d0 - d_minus) / a;
      return 1;
    }
    return 0;
  }
  double r_pp = 0.0;
  double r_mp = 0.0;
  double r_mm = 0.0;
  double r_pm = 0.0;
  // Walks round the corners (+,+), (-,+), (-,-), (+,-), changing one quantity at a time; the first
  // sign is this link's. Both quantities move by this link's step a, which is why the divisor is
  // 4a squared.
  shift_quantity(a);
  other->shift_quantity(a);
  int ok = residual_of(e, &r_pp);
  shift_quantity(-2.0 * a);
  ok &= residual_of(e, &r_mp);
  other->shift_quantity(-2.0 * a);
  ok &= residual_of(e, &r_mm);
  shift_quantity(2.0 * a);
  ok &= residual_of(e, &r_pm);
  shift_quantity(-a);
  other->shift_quantity(a);
  // Tested only after both quantities are back. For a residual x*y at (2, 3) with a = 0.1 the
  // corners give 6.51 - 5.89 - 6.09 + 5.51 = 0.04, and 0.04 / 0.04 = 1, the exact mixed
  // derivative.
  if (ok == 0) return 0;
  *out = (r_pp - r_mp - r_pm + r_mm) / (4.0 * a * a);
  return 1;
}

// ---- ZRV2_cfp_node ----

ZRV2_cfp_node::ZRV2_cfp_node(ZRV2_e_node* equation, ZRV2_ap_node_list* list, std::uint32_t* pool, ZRV2_pncf_node* pncf,
                             double* variable_slot)
    : ZRV2_cf_node(equation, list, pool, pncf != nullptr ? pncf->application_pointer : nullptr, variable_slot),
      pncf_node(pncf) {
  // When a ZRV2_var_para_d_node drives the variable, the help point of that constraint is the one
  // that moves, so it is preferred to the p_node of the pncf link.
  if (ZRV2_variable_g_node* const v = variable_of(this))
    if (auto* const tie = dynamic_cast<ZRV2_var_para_d_node*>(v->driving_node())) driver_p_node = tie->help_point_node;
  if (driver_p_node == nullptr) driver_p_node = p_node_of(pncf);
  // Looked up once here and kept; step_size() and derivative() use this pointer without asking the
  // p_node again.
  curve = curve_of(driver_p_node);
}

// The quantity is a curve parameter, so the curve's parameter tolerance replaces the linear or
// angular resolution of the base class.
double ZRV2_cfp_node::step_size(double) {
  const double s = std::sqrt(parameter_tolerance_of(curve));
  return std::max(s, std::abs(quantity_value()) * s);
}

int ZRV2_cfp_node::derivative(double* out) {
  if (out == nullptr) return 0;
  *out = 0.0;
  ZRV2_e_node* const e = equation_node();
  if (e == nullptr) return 0;
  ZRV2_g_node* const g = owner_node();
  ZRV2_manager_globals* const context = context_of(this);
  // 1. The application's derivative by the help parameter.
  if (g != nullptr && g->application_pointer() != nullptr && curve != nullptr && curve->is_curve() &&
      e->equation != nullptr && context != nullptr) {
    double answer = 0.0;
    void* const p_handle = driver_p_node != nullptr ? driver_p_node->application_pointer : nullptr;
    if (ZRV_equation_p_node_derivative_value(e->equation->handle, p_handle, term != nullptr ? term->handle : nullptr,
                                             &answer, context) == ZRV_EQUATION_OK &&
        std::isfinite(answer)) {
      *out = answer;
      return 1;
    }
  }
  // 2. Limits of a bounded curve.
  double upper = 0.0;
  double lower = 0.0;
  // Limits count only when the curve reports itself bounded and limits() succeeds; note that upper
  // is passed before lower.
  const bool bounded = curve != nullptr && curve->is_bounded_curve() != 0 && curve->limits(upper, lower);
  // Both ends belong to the range. With limits 0 to 1 and the parameter at 1, the forward point
  // lies outside and is not evaluated, so the derivative comes from the backward side.
  auto within = [&](double t) { return !bounded || (t >= lower && t <= upper); };
  // 3. Central differences.
  const double h = step_size(relative_tolerance(context));
  double r_plus = 0.0;
  double r_minus = 0.0;
  // The shifts are made whether or not a side is evaluated, so +h, -2h and +h always cancel;
  // skipping one would leave the parameter displaced.
  shift_quantity(h);
  const int ok_plus = within(quantity_value()) ? residual_of(e, &r_plus) : 0;
  shift_quantity(-2.0 * h);
  const int ok_minus = within(quantity_value()) ? residual_of(e, &r_minus) : 0;
  shift_quantity(h);
  // 4.
  if (ok_plus != 0 && ok_minus != 0) {
    // Same noise threshold as in the base class: a smaller change of the residual gives exactly 0.
    const double t = e->has_active_variable() != 0 ? relative_tolerance(context) : size_tolerance(this);
    *out = t > std::abs(r_minus - r_plus) ? 0.0 : (r_plus - r_minus) / (2.0 * h);
    return 1;
  }
  double r0 = 0.0;
  const int ok0 = residual_of(e, &r0);
  if (ok_plus != 0 && ok0 != 0) {
    *out = (r_plus - r0) / h;
    return 1;
  }
  if (ok_minus != 0 && ok0 != 0) {
    *out = (r0 - r_minus) / h;
    return 1;
  }
  return 0;
}

// ---- ZRV2_alcf_node ----

ZRV2_alcf_node::ZRV2_alcf_node(int role_, ZRV2_e_node* equation, ZRV2_ap_node_list* list, std::uint32_t* pool,
                               double* variable_slot)
    : ZRV2_cf_node(static_cast<ZRV2_v_node*>(equation), list, pool, variable_slot), role(role_) {
  // The value-node constructor used for the base does not register the link, so it is done here.
  if (equation != nullptr) equation->push_term(this);
}

// Exact partial derivatives of length - radius x angle, by role: 0 for the length, 1 for the
// radius, 2 for the angle. With radius 2 and angle 1.5 they are 1, -1.5 and -2. Any other role, or
// an equation object of another type, returns 0.
int ZRV2_alcf_node::derivative(double* out) {
  if (out == nullptr) return 0;
  *out = 0.0;
  ZRV2_e_node* const e = equation_node();
  const auto* const arc = e != nullptr ? dynamic_cast<const ZRV2_arc_length_equation*>(e->equation.get()) : nullptr;
  if (arc == nullptr) return 0;
  switch (role) {
    case 0:
      *out = 1.0;
      return 1;
    case 1:
      *out = -arc->angle();
      return 1;
    case 2:
      *out = -arc->radius();
      return 1;
    default:
      return 0;
  }
}

// Returns null when the node is not a variable. The new link goes into the variable's own cf list
// and is erased with it; its slot is null because the value is read from the variable object.
ZRV2_alcf_node* zrv2_new_alcf_node(int role, ZRV2_e_node* equation, ZRV2_g_node* variable) {
  auto* const v = variable != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(variable->as_variable()) : nullptr;
  if (equation == nullptr || v == nullptr) return nullptr;
  ZRV2_manager_globals* const context = v->context;
  return new ZRV2_alcf_node(role, equation, zrv2_ensure_cf_node_list(v),
                            context != nullptr ? &context->flag_pool : v->mark_pool, nullptr);
}

// ---- ZRV2_gcf_node ----

ZRV2_gcf_node::ZRV2_gcf_node(int component_, ZRV2_e_node* equation, ZRV2_ap_node_list* list, std::uint32_t* pool,
                             void* term_handle)
    : ZRV2_cf_node(equation, list, pool, term_handle, nullptr), component(component_) {}

// Maps a component number to a quantity of the geometry, by kind. The numbering must agree with
// the increments used in ZRV2_gcf_node::shift_quantity(). Missing geometry and components a kind
// does not have give 0.
double zrv2_gcf_component_value(ZRV2_g_node* g, int component) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (geometry == nullptr || component < 0) return 0.0;
  ZRV2_vector_2d p;
  ZRV2_vector_2d d;
  switch (g->kind()) {
    case kGKindPoint:
      geometry->point_position(p, 1);
      return component == 0 ? p.x : component == 1 ? p.y : 0.0;
    case kGKindLine:
      geometry->line_point(p, 1);
      geometry->line_direction(d, 1);
      // Cross product of the vector from the line point to the origin with the direction: the
      // signed offset of the origin, the same for any point on the line. For point (0, 3) and
      // direction (1, 0) it is 3; with the direction reversed it is -3.
      if (component == 0) return (-p.x) * d.y - (-p.y) * d.x;
      return component == 1 ? angle_in_turn(std::atan2(d.y, d.x)) : 0.0;
    case kGKindCircle:
      geometry->circle_center(p, 1);
      if (component == 2) return geometry->circle_radius(1);
      return component == 0 ? p.x : component == 1 ? p.y : 0.0;
    case kGKindEllipse:
      geometry->circle_center(p, 1);
      switch (component) {
        case 0:
          return p.x;
        case 1:
          return p.y;
        case 2:
          // Component 2 is the direction of the axis, placed between the centre and the two radii.
          geometry->ellipse_direction(d, 1);
          return angle_in_turn(std::atan2(d.y, d.x));
        case 3:
          return geometry->ellipse_major_radius(1);
        case 4:
          return geometry->ellipse_minor_radius(1);
        default:
          return 0.0;
      }
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
      geometry->reference_point(p, 1);
      if (component == 2) {
        geometry->reference_direction(d, 1);
        return angle_in_turn(std::atan2(d.y, d.x));
      }
      return component == 0 ? p.x : component == 1 ? p.y : 0.0;
    default:
      return 0.0;
  }
}

int ZRV2_gcf_node::is_angle_component() const {
  ZRV2_g_node* const g = owner_node();
  const int k = g != nullptr ? g->kind() : -1;
  if (k == kGKindLine) return component == 1 ? 1 : 0;
  // The range test depends on the order of the kind enumeration: the kinds from ellipse to conic
  // keep their direction angle in component 2.
  return k >= kGKindEllipse && k <= kGKindConic && component == 2 ? 1 : 0;
}

// Read from the current geometry each time, so it shows at once what a shift really did.
double ZRV2_gcf_node::quantity_value() { return zrv2_gcf_component_value(owner_node(), component); }

// Works from the caller's tolerance, not from a resolution. A tolerance of 1e-8 and a quantity of
// 20 give s = 1e-4 and a step of 2e-3.
double ZRV2_gcf_node::step_size(double tolerance) {
  const double s = std::sqrt(tolerance > 0.0 ? tolerance : 0.0);
  return std::max(s, quantity_value() * s);
}

int ZRV2_gcf_node::shift_quantity(double d) {
  ZRV2_g_node* const g = owner_node();
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  // The increments array has six entries, hence the upper bound of 5.
  if (geometry == nullptr || component < 0 || component > 5) return 0;
  const int k = g->kind();
  // Must be read before the increment is applied, since the radius test at the end needs the old
  // value.
  const double before = quantity_value();
  double increments[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  // One non-zero entry moves a single freedom and leaves the others as they are.
  increments[component] = d;
  ZRV2_derivative_context context;
  context.geometry = geometry;
  geometry->reference_point(context.centre, 1);
  zrv2_apply_geometry_increment(&context, increments, g->freedom_count > 0 ? g->freedom_count : 0);
  const double linear = zrv2_linear_resolution(g->context);
  const bool radius =
      (k == kGKindCircle && component == 2) || (k == kGKindEllipse && (component == 3 || component == 4));
  // Reports failure when a radius would fall below the linear resolution: 0.5 shifted by -0.6
  // gives -0.1, so 0. The increment has already been handed over by then, so the caller has to
  // compare values to know whether the geometry moved.
  return radius && before + d < linear ? 0 : 1;
}

// ---- ZRV2_pcf_node ----

ZRV2_pcf_node::ZRV2_pcf_node(ZRV2_pncf_node* pncf, ZRV2_e_node* equation_, ZRV2_node_list* list)
    : ZRV2_node(list, nullptr, nullptr), pncf_node(pncf), equation(equation_) {}

// A node is tied either to a pncf link or to an end link of a constraint; the methods below choose
// their source by testing end_link.
ZRV2_pcf_node::ZRV2_pcf_node(ZRV2_h_node* link, ZRV2_e_node* equation_, ZRV2_node_list* list)
    : ZRV2_node(list, nullptr, nullptr), end_link(link), equation(equation_) {}

ZRV2_d_node* ZRV2_pcf_node::constraint() const { return zrv2_walk::constraint_of(end_link); }

ZRV2_g_node* ZRV2_pcf_node::curve_node() const { return end_link != nullptr ? end_link->owner_node() : nullptr; }

double ZRV2_pcf_node::parameter_value() {
  if (end_link != nullptr) return zrv2_d_node_help_point_of_link(constraint(), end_link);
  ZRV2_p_node* const p = p_node_of(pncf_node);
  return p != nullptr ? p->current_parameter() : 0.0;
}

// Writes the parameter back to the place parameter_value() reads it from. It returns nothing, so
// when the constraint data or the curve is absent the parameter silently stays put.
void ZRV2_pcf_node::shift_parameter(double d) {
  if (end_link != nullptr) {
    ZRV2_d_node* const c = constraint();
    ZRV2_g_node* const g = curve_node();
    ZRV2_dimension_data* const data = c != nullptr ? c->dimension_data() : nullptr;
    if (data == nullptr || g == nullptr || g->geometry_object() == nullptr) return;
    const double t = parameter_value() + d;
    // With a single geometry the curve cannot tell the two ends apart, so the end is named by
    // number: 1 for the first link, 0 for the other.
    if (data->is_single_geometry() != 0) data->set_help_parameter_by_end(end_link == c->first_link() ? 1 : 0, t);
    else data->set_help_parameter_on(g->geometry_object(), t);
    return;
  }
  if (ZRV2_p_node* const p = p_node_of(pncf_node)) p->set_help_parameter(p->current_parameter() + d, 0);
}

double ZRV2_pcf_node::parameter_step() {
  ZRV2_g_node* const g = curve_node();
  ZRV2_geometry* const curve =
      end_link != nullptr ? (g != nullptr ? g->geometry_object() : nullptr) : curve_of(p_node_of(pncf_node));
  const double s = std::sqrt(parameter_tolerance_of(curve));
  return std::max(s, parameter_value() * s);
}

// Forward difference, with a backward one if the forward residual fails. The parameter is restored
// on both paths.
int ZRV2_pcf_node::derivative(double* out) {
  if (out == nullptr) return 0;
  *out = 0.0;
  const double h = parameter_step();
  // A curve without a positive parameter tolerance gives a step of 0, which cannot be divided by.
  if (h == 0.0) return 0;
  double r0 = 0.0;
  const int ok0 = residual_of(equation, &r0);
  double r = 0.0;
  shift_parameter(h);
  if (residual_of(equation, &r) != 0) {
    // Restored before returning; the result then depends only on whether the residual at the start
    // succeeded.
    shift_parameter(-h);
    *out = (r - r0) / h;
    return ok0;
  }
  // The parameter stands at +h, so -2h takes it to the backward point. With r0 = 2, r = 1.9 and h
  // = 0.1 the quotient is -0.1 / -0.1 = 1.
  shift_parameter(-2.0 * h);
  const int ok_minus = residual_of(equation, &r);
  shift_parameter(h);
  *out = (r - r0) / -h;
  return ok0 != 0 && ok_minus != 0 ? 1 : 0;
}

int ZRV2_pcf_node::second_derivative(ZRV2_pcf_node* other, double* out) {
  if (out == nullptr || other == nullptr) return 0;
  *out = 0.0;
  // Computed once, before any shift: the step depends on the parameter, so recomputing it later
  // could make the way back differ from the way out.
  const double h = parameter_step();
  if (other == this) {
    double d0 = 0.0;
    double d2 = 0.0;
    const int ok0 = derivative(&d0);
    // The second sample lies 2h ahead, beyond the point t + h already used by the first
    // derivative.
    shift_parameter(2.0 * h);
    const int ok2 = derivative(&d2);
    shift_parameter(-2.0 * h);
    if (ok0 == 0 || ok2 == 0 || h == 0.0) return 0;
    *out = (d2 - d0) / (2.0 * h);
    return 1;
  }
  const double h_o = other->parameter_step();
  double a0 = 0.0;
  double a1 = 0.0;
  double b0 = 0.0;
  double b1 = 0.0;
  // The mixed derivative is formed in both orders, this derivative against the other parameter and
  // the reverse, and the two are averaged. Quotients of 2.01 and 1.99 give 2.00, which keeps the
  // result symmetric up to rounding.
  int ok = derivative(&a0);
  other->shift_parameter(h_o);
  ok &= derivative(&a1);
  other->shift_parameter(-h_o);
  ok &= other->derivative(&b0);
  shift_parameter(h);
  ok &= other->derivative(&b1);
  shift_parameter(-h);
  // Checked after both parameters are back, so a failure leaves them where they were.
  if (ok == 0 || h == 0.0 || h_o == 0.0) return 0;
  *out = 0.5 * ((a1 - a0) / h_o + (b1 - b0) / h);
  return 1;
}

int ZRV2_pcf_node::mixed_derivative(ZRV2_cf_node* cf, double* out) {
  if (out == nullptr || cf == nullptr) return 0;
  *out = 0.0;
  // Taken before the shifts and used for both directions, so the quantity returns to its start. A
  // null equation gives a null context here.
  const double h_c = cf->step_size(relative_tolerance(equation != nullptr ? equation->kit_context() : nullptr));
  const double m = parameter_step();
  double a0 = 0.0;
  double a1 = 0.0;
  double b0 = 0.0;
  double b1 = 0.0;
  // Same scheme as between two parameters: the parameter derivative differenced over the quantity,
  // the quantity's derivative differenced over the parameter, then the mean.
  int ok = derivative(&a0);
  cf->shift_quantity(h_c);
  ok &= derivative(&a1);
  cf->shift_quantity(-h_c);
  ok &= cf->derivative(&b0);
  shift_parameter(m);
  ok &= cf->derivative(&b1);
  shift_parameter(-m);
  if (ok == 0 || h_c == 0.0 || m == 0.0) return 0;
  *out = 0.5 * ((a1 - a0) / h_c + (b1 - b0) / m);
  return 1;
}

void zrv2_erase_help_parameter_terms(ZRV2_e_node* equation) {
  if (equation == nullptr || equation->help_parameter_terms == nullptr) return;
  while (equation->help_parameter_terms->head != nullptr) equation->help_parameter_terms->head->erase();
  // The list object goes last, once the loop has erased the terms in it.
  equation->help_parameter_terms.reset();
}

// ---- lists ----

ZRV2_cf_node_list* zrv2_ensure_cf_node_list(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  // Created on first use and held by a raw pointer; zrv2_erase_cf_links() deletes it.
  if (g->cf_links == nullptr) g->cf_links = new ZRV2_cf_node_list(g);
  return g->cf_links;
}

int zrv2_cf_node_count(ZRV2_g_node* g) { return g != nullptr && g->cf_links != nullptr ? g->cf_links->total_count : 0; }

// ---- adding a g_node to an equation ----

int ZRV2_g_node::add_to_equation(ZRV2_e_node* equation, void* term_handle) {
  if (equation == nullptr) return 0;
  auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(as_variable());
  const int k = kind();
  if (variable == nullptr && (k < kGKindPoint || k > kGKindConic)) return 0;
  // Asked before the list is made, so a rejected node is left unchanged.
  if (equation->equation_consistent(this) == 0) return 0;
  ZRV2_cf_node_list* const list = zrv2_ensure_cf_node_list(this);
  std::uint32_t* const pool = context != nullptr ? &context->flag_pool : mark_pool;
  if (variable != nullptr) {
    // The pointer is not kept: the constructor links the node into the list and registers it in
    // the equation.
    new ZRV2_cf_node(equation, list, pool, term_handle, nullptr);
    return 1;
  }
  // A negative freedom count is treated as 0; the call then adds no terms and still returns 1.
  const int freedoms = freedom_count > 0 ? freedom_count : 0;
  // One link per freedom, highest component first, all with the same term handle. Three freedoms
  // register components 2, 1 and 0 in that order.
  for (int component = freedoms - 1; component >= 0; --component)
    new ZRV2_gcf_node(component, equation, list, pool, term_handle);
  return 1;
}

void zrv2_erase_cf_links(ZRV2_g_node* g) {
  if (g == nullptr || g->cf_links == nullptr) return;
  while (g->cf_links->head != nullptr) {
    auto* const link = static_cast<ZRV2_cf_node*>(g->cf_links->head);
    ZRV2_v_node* const owner = link->node();
    // ZRV2_cf_node::erase() releases the link only from equations, so any other value node must be
    // told here, before the link is gone.
    if (owner != nullptr && owner->to_e_node() == nullptr) owner->release_variable_link(link);
    link->erase();
  }
  // Deleted only when empty; the pointer is then cleared so that zrv2_ensure_cf_node_list() can
  // build a new list.
  delete g->cf_links;
  g->cf_links = nullptr;
}

// ---- partitions ----

void ZRV2_e_node::collect_partition_nodes(ZRV2_partition_collector* collector) {
  if (collector == nullptr) return;
  // The equation couples the geometry behind its terms with the curves that carry its help points,
  // so both go to the same collector.
  for (ZRV2_cf_node* link : variable_terms) collector->add_geometry(link->owner_node());
  for (ZRV2_pncf_node* term : parameter_links)
    if (ZRV2_p_node* const p = p_node_of(term)) collector->add_geometry(p->owner_g_node());
}
