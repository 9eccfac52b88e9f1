/*
 * Adds to the equation system the rows that hold one derivative quantity of a spline at an
 * interpolation condition's parameter. The factory picks a row class by constraint kind; the
 * shared constructor decides once whether the row gets a system row, and the derivative code
 * branches on that: control-point columns with it, the columns of the condition's linked and
 * variable nodes without it. Residuals are measured from the spline's current geometry in both
 * cases. Numbering has to come first, since residuals, derivatives and the satisfied test all go
 * through the equation indices it sets.
 */
#include "numeric/spline_condition_rows.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "foundation/values/whole_turns.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "splines/spline_solver_row.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kNoSidePreference = ZRV_PN_DEFAULT;

const ZRV2_solve_state* state_of(ZRV2_g_node* g) { return g != nullptr ? g->solve_state() : nullptr; }

double angle_scale_of(ZRV2_g_node* g) {
  const ZRV2_solve_state* const s = state_of(g);
  return zrv2_angle_scale(s);
}

// 0.01 x size^2 of the group being solved.
double curvature_scale_of(ZRV2_g_node* g) {
  const ZRV2_solve_state* const s = state_of(g);
  return zrv2_squared_size_tolerance(s);
}

// Each link may be missing: no node, no geometry, or a geometry that is not a spline. Any gap
// gives null, which the constructor reads as no system row.
ZRV2_bspline_curve* curve_of(ZRV2_g_node* spline) {
  ZRV2_geometry* const geometry = spline != nullptr ? spline->get_spline_geometry() : nullptr;
  ZRV2_spline* const s = geometry != nullptr ? geometry->as_spline() : nullptr;
  return s != nullptr ? s->active_curve() : nullptr;
}

// The column of freedom i of the node's record when it is free; -1 otherwise.
int free_column_of(const ZRV2_matrix_row* row, ZRV2_g_node* node, int i) {
  // The -1 also covers a node without a record for this row and an index past the record's
  // freedoms, so callers need a single test, k >= 0, before they write an entry.
  if (node == nullptr) return -1;
  ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(row, node);
  if (record == nullptr || i >= record->freedom_count) return -1;
  return record->free_column(i);
}

}  // namespace

// Dependence and rigidity must both match; a null node or one that is no spline node answers
// false. The answer steers three places that have to agree: the constructor gives such a spline no
// system row, write_jacobian asks for the scaled linked entries, and held_by_condition_nodes may
// drop the equations.
bool zrv2_spline_follows_condition_nodes(ZRV2_g_node* spline) {
  ZRV2_spline_g_node* const s = spline != nullptr ? zrv2_as_spline_node(spline) : nullptr;
  return s != nullptr && s->dependence == ZRV_BS_DEPENDENCE_INTERP && s->rigidity == ZRV_BS_RIGIDITY_FLEXIBLE;
}

ZRV2_ic_node* zrv2_spline_condition_of(ZRV2_d_node* constraint) {
  ZRV2_d_node* const interp = constraint != nullptr ? constraint->as_interp_d_node() : nullptr;
  // dynamic_cast on a null pointer yields null, so a constraint of another kind falls through the
  // chain without a separate test.
  auto* const d = dynamic_cast<ZRV2_interp_d_node*>(interp);
  ZRV2_ic_node* const condition = d != nullptr ? d->condition : nullptr;
  ZRV2_spline_g_node* const spline = condition != nullptr ? condition->spline() : nullptr;
  // A row measures the spline's geometry: without one it could write no residual at all, and a row
  // that writes none would pass every test.
  return spline != nullptr && spline->get_spline_geometry() != nullptr ? condition : nullptr;
}

// The base constructor is given the parameter `measured`, because measured_ is not initialised
// until after it. D1 and D2 need two equations, one per component; the other quantities need one.
// The early returns leave system_row null, and that null is what later sends write_jacobian to the
// linked nodes.
ZRV2_spline_constraint_row::ZRV2_spline_constraint_row(int first_equation, ZRV2_d_node* constraint,
                                                       ZRV2_node_list* list, std::uint32_t* mark_pool,
                                                       quantity measured)
    : ZRV2_dimension_row(first_equation, constraint, list,
                         measured == quantity::deriv1 || measured == quantity::deriv2 ? 2 : 1, mark_pool),
      condition(zrv2_spline_condition_of(constraint)),
      measured_(measured) {
  ZRV2_spline_g_node* const spline = condition != nullptr ? condition->spline() : nullptr;
  if (spline == nullptr || spline->is_rigidity_1() != 0 || zrv2_spline_follows_condition_nodes(spline)) return;
  ZRV2_bspline_curve* const curve = curve_of(spline);
  if (curve == nullptr) return;
  // Parameter and target position are read once here and handed to the system row. add_residuals
  // reads both again at each call, so the residual follows a condition that has moved since
  // construction.
  const double t = condition->parameter();
  ZRV2_vector_2d position;
  condition->position(position, spline->solve_state());
  switch (measured_) {
    case quantity::deriv1:
      system_row = std::make_unique<ZRV2_spline_deriv1_row>(first_equation, curve, t, position);
      break;
    case quantity::deriv2:
      system_row = std::make_unique<ZRV2_spline_deriv2_row>(first_equation, curve, t, position);
      break;
    case quantity::direction:
      system_row = std::make_unique<ZRV2_spline_tangent_row>(first_equation, curve, t, position);
      break;
    case quantity::length:
      // A scalar target travels in the x coordinate of the condition's position: length and
      // curvature read position.x, and only the y components read position.y. The direction row
      // above takes the whole vector, since its target is that vector's angle.
      system_row = std::make_unique<ZRV2_spline_tangent_mag_row>(first_equation, curve, t, position.x);
      break;
    case quantity::curvature:
      system_row = std::make_unique<ZRV2_spline_curvature_row>(first_equation, curve, t, position.x);
      break;
    case quantity::deriv1x:
      system_row = std::make_unique<ZRV2_spline_deriv1x_row>(first_equation, curve, t, position.x);
      break;
    case quantity::deriv1y:
      system_row = std::make_unique<ZRV2_spline_deriv1y_row>(first_equation, curve, t, position.y);
      break;
    case quantity::deriv2x:
      system_row = std::make_unique<ZRV2_spline_deriv2x_row>(first_equation, curve, t, position.x);
      break;
    case quantity::deriv2y:
      system_row = std::make_unique<ZRV2_spline_deriv2y_row>(first_equation, curve, t, position.y);
      break;
  }
}

// Defined here, where splines/spline_solver_row.h is included: the header only forward-declares
// ZRV2_spline_solver_row, and the unique_ptr member needs the complete type to delete it.
ZRV2_spline_constraint_row::~ZRV2_spline_constraint_row() = default;

ZRV2_g_node* ZRV2_spline_constraint_row::spline_node() const {
  return condition != nullptr ? condition->spline() : nullptr;
}

// False leaves d1 and d2 as they were, so callers must stop on it. The condition can be
// dereferenced below because spline_node() gives null when the condition is null.
bool ZRV2_spline_constraint_row::derivatives(ZRV2_vector_2d& d1, ZRV2_vector_2d& d2) const {
  ZRV2_g_node* const spline = spline_node();
  ZRV2_geometry* const geometry = spline != nullptr ? spline->get_spline_geometry() : nullptr;
  if (geometry == nullptr) return false;
  ZRV2_vector_2d point;
  geometry->evaluate(condition->parameter(), &point, &d1, &d2, 1, kNoSidePreference);
  return true;
}

// The value variable wins over the condition's position. The D1 and D2 rows do not call this, as
// one value cannot replace a target of two components.
double ZRV2_spline_constraint_row::target_or(double fallback) const {
  ZRV2_g_node* const variable = d_node_ != nullptr ? d_node_->variable_g_node() : nullptr;
  return variable != nullptr ? zrv2_variable_value(variable) : fallback;
}

// Each residual is measured minus target: a length row with |D1| = 5 and a target of 3 gets 2.
// Without a spline geometry nothing is written.
void ZRV2_spline_constraint_row::add_residuals(zrv2_vector& residuals) {
  ZRV2_vector_2d d1, d2;
  if (!derivatives(d1, d2)) return;
  ZRV2_g_node* const spline = spline_node();
  ZRV2_vector_2d position;
  condition->position(position, spline->solve_state());
  const int e0 = equation_index(0);
  switch (measured_) {
    case quantity::deriv1:
    case quantity::deriv2: {
      const ZRV2_vector_2d& d = measured_ == quantity::deriv1 ? d1 : d2;
      zrv2_set_residual(residuals, e0, d.x - position.x);
      zrv2_set_residual(residuals, equation_index(1), d.y - position.y);
      return;
    }
    case quantity::direction: {
      const double b = target_or(std::atan2(position.y, position.x));
      // Two nearly equal directions can have angles almost a whole turn apart: 3.1 and -3.1 differ
      // by 6.2 though the directions are only about 0.08 apart. reduced_angle takes that out
      // before the difference is scaled.
      zrv2_set_residual(residuals, e0,
                        zrv2_numeric::reduced_angle(std::atan2(d1.y, d1.x) - b) * angle_scale_of(spline));
      return;
    }
    case quantity::length:
      zrv2_set_residual(residuals, e0, std::hypot(d1.x, d1.y) - target_or(position.x));
      return;
    case quantity::curvature: {
      const double l = std::hypot(d1.x, d1.y);
      // The curvature is undefined where the first derivative vanishes: no residual can pass there.
      const double k = l > 0.0 ? ZRV2_vector_2d::cross(d1, d2) / (l * l * l) : std::nan("");
      // Curvature is one over a length, so multiplying it by a squared size gives a length, which
      // can be held against the linear tolerance.
      zrv2_set_residual(residuals, e0, (k - target_or(position.x)) * curvature_scale_of(spline));
      return;
    }
    // Without a value variable the components are held to the condition's position.
    case quantity::deriv1x:
      zrv2_set_residual(residuals, e0, d1.x - target_or(position.x));
      return;
    case quantity::deriv1y:
      zrv2_set_residual(residuals, e0, d1.y - target_or(position.y));
      return;
    case quantity::deriv2x:
      zrv2_set_residual(residuals, e0, d2.x - target_or(position.x));
      return;
    case quantity::deriv2y:
      zrv2_set_residual(residuals, e0, d2.y - target_or(position.y));
      return;
  }
}

// A row with a system row cannot be held this way, because its entries go to control points and
// not to the condition's nodes.
bool ZRV2_spline_constraint_row::held_by_condition_nodes() const {
  if (system_row != nullptr || condition == nullptr || !zrv2_spline_follows_condition_nodes(condition->spline()))
    return false;
  // A free freedom that the row writes into: the linked node's turn, a variable's value, the value
  // variable of the constraint.
  const auto free_at = [&](ZRV2_g_node* node, int i) {
    ZRV2_subdiagram_g_record* const record = node != nullptr ? zrv2_row_record_of(this, node) : nullptr;
    return record != nullptr && i < record->freedom_count && record->is_fixed(i) == 0;
  };
  ZRV2_g_node* const value = d_node_ != nullptr ? d_node_->variable_g_node() : nullptr;
  // Only freedom 1 of the linked node is asked about, since add_linked_columns writes no entry for
  // its freedom 0. A missing node counts as not free, so a condition without a second variable can
  // still be held.
  return !free_at(condition->spline_g_node_link(), 1) && !free_at(condition->first_v_node(), 0) &&
         !free_at(condition->second_v_node(), 0) && !free_at(value, 0);
}

int ZRV2_spline_constraint_row::number_equations(ZRV2_flag& mark, int first) {
  if (held_by_condition_nodes()) {
    // The frozen nodes hold the condition only where they say what it says: a start position or an
    // analysis may have moved them, and the curve would be made from the moved values.
    condition->move_auxiliaries_to_targets();
    // An index of -1 makes is_satisfied and the column writers skip the equation, and returning 0
    // claims no equation numbers.
    set_all_equation_indices(-1);
    return 0;
  }
  return ZRV2_dimension_row::number_equations(mark, first);
}

void ZRV2_spline_constraint_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  if (condition == nullptr) return;
  if (system_row != nullptr) {
    add_control_point_columns(jacobian, step_limits);
  } else {
    add_linked_columns(jacobian, zrv2_spline_follows_condition_nodes(condition->spline()));
  }
  // The target side is the same whichever nodes carry the measured quantity, so this follows both
  // branches. D1 and D2 are left out because their target is the condition's position, not the
  // variable.
  if (measured_ != quantity::deriv1 && measured_ != quantity::deriv2) add_value_variable_column(jacobian);
}

void ZRV2_spline_constraint_row::add_control_point_columns(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  auto* const spline = condition->spline();
  ZRV2_manager_globals* const context = spline->context;
  // The interpolation rows read their residual scales from the context.
  if (context != nullptr) {
    // Must be set before the call of system_row->jacobian below, which is given this context. Each
    // scale is the factor add_residuals applies, so derivative and residual stay in the same
    // units.
    if (measured_ == quantity::curvature) context->spline_curvature_scale = curvature_scale_of(spline);
    if (measured_ == quantity::direction) context->spline_angle_scale = angle_scale_of(spline);
  }
  if (!system_row->valid()) return;
  const ZRV2_solve_state* const state = spline->solve_state();
  system_row->jacobian(zrv2_size_tolerance(state), context);
  const zrv2_matrix& block = system_row->block();
  // The block has two columns, x and y, for each control point from first to last. With first = 3
  // and last = 6, point 5 uses columns 4 and 5.
  const int first = system_row->first_control_point();
  const int last = system_row->span();
  const double linear = zrv2_linear_resolution(context);
  const double angular = zrv2_angular_resolution(context);
  ZRV2_subdiagram* const owner = subdiagram();
  for (int b = 0; b < system_row->equation_count() && b < entry_count(); ++b) {
    const int n = equation_index(b);
    if (n < 0) continue;
    for (int j = first; j <= last; ++j) {
      ZRV2_g_node* const point = spline->cp_node(j);
      ZRV2_derivative_context* const c = point != nullptr ? zrv2_g_node_derivative_context(owner, point) : nullptr;
      if (c == nullptr) continue;
      // A node is visited again for the second equation of a two-equation row, so its context is
      // cleared and refilled each time and must be scattered before the loop moves on.
      c->reset(linear, angular);
      c->derivatives[0] = block(b, 2 * (j - first));
      c->derivatives[1] = block(b, 2 * (j - first) + 1);
      zrv2_scatter_jacobian(this, jacobian, step_limits, n, point, zrv2_row_solving_context(this, point, c));
    }
  }
}

void ZRV2_spline_constraint_row::add_value_variable_column(zrv2_jacobian_sink jacobian) {
  ZRV2_g_node* const variable = d_node_ != nullptr ? d_node_->variable_g_node() : nullptr;
  // Raising the target lowers the residual, hence the minus sign: a length of 5 against a variable
  // at 3 gives 2, against 4 it gives 1. A missing or fixed variable gives k = -1 and no entry.
  const int k = free_column_of(this, variable, 0);
  if (k >= 0) zrv2_add_jacobian_entry(jacobian, equation_index(0), k, -1.0);
}

void ZRV2_spline_constraint_row::add_linked_columns(zrv2_jacobian_sink jacobian, bool interpolated) {
  ZRV2_g_node* const linked = condition->spline_g_node_link();
  ZRV2_g_node* const v1 = condition->first_v_node();
  ZRV2_g_node* const v2 = condition->second_v_node();
  ZRV2_subdiagram_g_record* const record = linked != nullptr ? zrv2_row_record_of(this, linked) : nullptr;
  // Freedom 1 is the linked node's turn. A node with a single freedom, or one whose turn is fixed,
  // gives -1 and `add` drops the entry.
  const int turn = record != nullptr && record->freedom_count > 1 ? record->free_column(1) : -1;
  const ZRV2_derivative_context* const lc = record != nullptr ? record->derivative_context.get() : nullptr;
  // The turn is counted in units of this scale, so a derivative per radian is divided by r. A
  // missing or zero scale falls back to 1, which also avoids a division by zero.
  const double r = lc != nullptr && lc->length_scale != 0.0 ? lc->length_scale : 1.0;
  const int c1 = free_column_of(this, v1, 0);
  const int c2 = free_column_of(this, v2, 0);
  const int e0 = equation_index(0);
  const int e1 = equation_index(1);
  auto add = [&](int e, int k, double value) {
    // Fixed freedoms and dropped equations both show up as negative numbers here, so the cases
    // below can add their entries without testing.
    if (e >= 0 && k >= 0) zrv2_add_jacobian_entry(jacobian, e, k, value);
  };
  ZRV2_vector_2d d1, d2;
  if (!derivatives(d1, d2)) return;
  const bool two_variables = condition->has_two_v_nodes();
  // The turn entries: D turns into (-D.y, D.x) per radian of the linked node.
  auto turned = [&](const ZRV2_vector_2d& d, int component, int e) {
    // With D = (3, 4) and r = 2 the x component gets -2 and the y component 1.5.
    add(e, turn, component == 0 ? -d.y / r : d.x / r);
  };
  auto along = [&](const ZRV2_vector_2d& d, int component, int e) {
    ZRV2_vector_2d u;
    // The variable is the length of D, so raising it moves D along its own direction: for D = (3,
    // 4) the entries are 0.6 and 0.8.
    ZRV2_vector_2d::unit(u, d);
    add(e, c1, component == 0 ? u.x : u.y);
  };
  ZRV2_g_node* const spline = spline_node();
  switch (measured_) {
    case quantity::curvature:
      // An interpolated spline takes its curvature from the variable as it stands; the residual is
      // the curvature times the curvature scale.
      add(e0, c1, interpolated ? curvature_scale_of(spline) : 1.0);
      return;
    case quantity::length:
      add(e0, c1, 1.0);
      return;
    case quantity::direction:
      // The tangent of an interpolated spline runs along its line: the residual turns with the
      // line's rotation (counted in units of the line's rotation scale) times the angle scale.
      add(e0, turn, interpolated ? angle_scale_of(spline) / r : 1.0);
      return;
    case quantity::deriv2:
      // With two variables the condition gives D2 by its x and y components, so each equation
      // depends on one variable alone with slope 1. With one variable D2 is a direction and a
      // length, and the entries shared with D1 apply.
      if (two_variables) {
        add(e0, c1, 1.0);
        add(e1, c2, 1.0);
        return;
      }
      [[fallthrough]];
    case quantity::deriv1: {
      const ZRV2_vector_2d& d = measured_ == quantity::deriv1 ? d1 : d2;
      turned(d, 0, e0);
      turned(d, 1, e1);
      along(d, 0, e0);
      along(d, 1, e1);
      return;
    }
    case quantity::deriv2x:
      if (two_variables) {
        add(e0, c1, 1.0);
        return;
      }
      turned(d2, 0, e0);
      along(d2, 0, e0);
      return;
    case quantity::deriv2y:
      if (two_variables) {
        // The y component has the second variable, but this row has a single equation, so the
        // entry still goes to e0.
        add(e0, c2, 1.0);
        return;
      }
      turned(d2, 1, e0);
      along(d2, 1, e0);
      return;
    case quantity::deriv1x:
      turned(d1, 0, e0);
      along(d1, 0, e0);
      return;
    case quantity::deriv1y:
      turned(d1, 1, e0);
      along(d1, 1, e0);
      return;
  }
}

int ZRV2_spline_constraint_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance,
                                             double angular_tolerance) {
  const double tolerance = measured_ == quantity::direction ? angular_tolerance : linear_tolerance;
  for (int p = 0, count = entry_count(); p < count; ++p) {
    const int n = equation_index(p);
    if (n < 0) continue;
    // The comparison is negated so that a NaN residual counts as unsatisfied. An index past the
    // end of the residual vector fails too, while a row whose indices are all negative passes.
    if (n >= residuals.size() || !(std::fabs(residuals[n]) < tolerance)) return 0;
  }
  return 1;
}

// The condition is checked before anything is allocated, so a row made here starts with a
// condition that has a spline and a geometry. The result is a raw pointer from new that the caller
// must hand to an owner; null means no row was made.
ZRV2_spline_constraint_row* zrv2_make_spline_condition_row(int first_equation, ZRV2_d_node* constraint,
                                                           ZRV2_node_list* list, std::uint32_t* mark_pool) {
  if (constraint == nullptr || list == nullptr || zrv2_spline_condition_of(constraint) == nullptr) return nullptr;
  const int e = first_equation;
  switch (constraint->kind) {
    case DERIVATIVE1:
      return new ZRV2_deriv1_row(e, constraint, list, mark_pool);
    case DERIVATIVE2:
      return new ZRV2_deriv2_row(e, constraint, list, mark_pool);
    case DERIV1_DIR:
      return new ZRV2_deriv1_dir_row(e, constraint, list, mark_pool);
    case DERIV1_LEN:
      return new ZRV2_deriv1_len_row(e, constraint, list, mark_pool);
    case CURVATURE:
      return new ZRV2_curvature_row(e, constraint, list, mark_pool);
    case DERIVATIVE1X:
      return new ZRV2_deriv1x_row(e, constraint, list, mark_pool);
    case DERIVATIVE1Y:
      return new ZRV2_deriv1y_row(e, constraint, list, mark_pool);
    case DERIVATIVE2X:
      return new ZRV2_deriv2x_row(e, constraint, list, mark_pool);
    case DERIVATIVE2Y:
      return new ZRV2_deriv2y_row(e, constraint, list, mark_pool);
    default:
      return nullptr;
  }
}
