/*
 * Turns equations into rows of the numerical system and decides which inequalities take part. A
 * linear, non-linear or inequality row finds the columns of its terms through the subdiagram's
 * geometry records, then writes residuals and derivatives at its own equation number, weighted by
 * the scales held there. Help parameters are reached through the row of the constraint that owns
 * them, so that row has to be attached to its record first. The activation pass at the end tests
 * each inequality, moves companion rows between the active and passive lists and renumbers what it
 * activates, so equation numbers may differ after each call.
 */
#include "numeric/equation_rows.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/containers/inline_vector.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/constraints/inequality_e_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/e_node_row_queries.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/r_node.h"
#include "numeric/derivative_context.h"
#include "numeric/row_help_parameter.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kEighthTurn = 0.39269908169872414;  // pi / 8
constexpr double kFailedResidual = 1.0;
constexpr int kOscillationLimit = 10;

ZRV2_g_node* term_node(ZRV2_e_node* e, std::size_t i) {
  ZRV2_cf_node* const t = e != nullptr && i < e->term_count() ? e->term(i) : nullptr;
  return t != nullptr ? t->owner_node() : nullptr;
}

ZRV2_variable_g_node* as_variable(ZRV2_g_node* g) { return dynamic_cast<ZRV2_variable_g_node*>(g); }

// Falls back to 1.0 when there is no context or its length scale is zero, so callers can divide by
// the result without a test.
double context_rotation_scale(const ZRV2_subdiagram_g_record* record) {
  const ZRV2_derivative_context* const c = record != nullptr ? record->derivative_context.get() : nullptr;
  return c != nullptr && c->length_scale != 0.0 ? c->length_scale : 1.0;
}

// The node a geometry stands for when rows compare geometries.
ZRV2_g_node* standing_for_variable(ZRV2_g_node* g) {
  // The offset root is taken twice because the root of a copy can itself be an offset of another
  // node. Each step may end in null, which ends the chain.
  if (g == nullptr) return nullptr;
  g = g->get_offset_root();
  if (g != nullptr) g = g->get_copy_root();
  if (g != nullptr) g = g->get_offset_root();
  return g != nullptr ? g->get_original() : nullptr;
}

// True when g is the first end (the dependent) of one of its dependence constraints.
bool is_dependence_first_end(ZRV2_g_node* g) {
  if (g == nullptr) return false;
  bool found = false;
  // The link walk has no early exit here, so `found` makes the remaining calls do nothing.
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    if (!found && zrv2_dependence_first_end(zrv2_walk::constraint_of(link)) == g) found = true;
  });
  return found;
}

// Calls f on every working help-parameter term of the equation, in list order.
template <class F>
void for_each_parameter_term(ZRV2_e_node* e, F&& f) {
  ZRV2_node_list* const list = e != nullptr ? e->help_parameter_terms.get() : nullptr;
  ZRV2_node* const first = list != nullptr ? list->head : nullptr;
  if (first == nullptr) return;
  ZRV2_node* n = first;
  // Stops at null or on coming back to the first node, so both open and circular lists work. The
  // next pointer is read after f returns, so f must not unlink its term.
  do {
    f(static_cast<ZRV2_pcf_node*>(n));
    n = n->next;
  } while (n != nullptr && n != first);
}

void mark_over_defined(ZRV2_node* node) {
  if (node != nullptr) node->set_status(OVER_DEF, 0);
}

// Passes the solved state on to whatever drives the variable: for a geometry's driver the set
// containing that geometry, for a constraint inside one set the node that owns its first link. A
// driver that is not satisfiable is left alone.
void mark_driver_set(ZRV2_g_node* variable) {
  auto* const v = as_variable(variable);
  ZRV2_v_node* const driver = v != nullptr ? v->driving_node() : nullptr;
  if (driver == nullptr || driver->is_satisfiable() == 0) return;
  if (ZRV2_r_node* const r = driver->to_r_node()) {
    if (r->geometry_node != nullptr) mark_over_defined(r->geometry_node->containing_set(0));
  } else if (ZRV2_d_node* const d = driver->to_d_node()) {
    if (d->is_within_one_set() != 0 && d->first_link() != nullptr)
      mark_over_defined(d->first_link()->owner_solving_node());
  }
}

}  // namespace

// ---- ZRV2_equation_row ----

ZRV2_equation_row::ZRV2_equation_row(int first_equation, ZRV2_e_node* e_node_, ZRV2_node_list* list,
                                     std::uint32_t* mark_pool)
    : ZRV2_matrix_row(nullptr, first_equation, list, mark_pool, 1), e_node(e_node_) {
  // Lets the row be found from its equation's record, which is the way column_of_parameter_term
  // and companion_row get from a node to its row.
  if (ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(e_node)) record->attach_row(this);
}

double ZRV2_equation_row::raw_residual() { return e_node != nullptr ? e_node->residual_value() : 0.0; }

ZRV2_solve_state* ZRV2_equation_row::solve_state() {
  ZRV2_subdiagram* const s = subdiagram();
  // The seed's state is preferred; otherwise the first term whose node has one supplies it. The
  // result is null when neither does.
  if (s != nullptr && s->seed != nullptr && s->seed->solve_state() != nullptr) return s->seed->solve_state();
  for (std::size_t i = 0; e_node != nullptr && i < e_node->term_count(); ++i)
    if (ZRV2_g_node* const g = term_node(e_node, i); g != nullptr && g->solve_state() != nullptr)
      return g->solve_state();
  return nullptr;
}

bool ZRV2_equation_row::is_angular_equation() {
  // Only a linear equation is scaled as an angle equation.
  return e_node != nullptr && e_node->is_linear() != 0 && e_node->has_active_variable() != 0;
}

double ZRV2_equation_row::length_scale() {
  ZRV2_subdiagram* const s = subdiagram();
  return s != nullptr ? s->size : 1.0;
}

double ZRV2_equation_row::scaled_residual() {
  double r = raw_residual();
  if (e_node == nullptr) return r;
  // The two scalings exclude each other, and the angular one wins. A raw residual of 0.01 in a rho
  // equation with a subdiagram size of 50 becomes 0.5.
  if (is_angular_equation()) {
    ZRV2_solve_state* const state = solve_state();
    r *= zrv2_angle_scale(state);
  } else if (zrv2_e_node_has_rho_variable(e_node) != 0) {
    r *= length_scale();
  }
  // The parameter scale is applied once, taken from the first variable term that has a derivative
  // context. Without the break, an equation with several variables would be scaled once for each
  // of them.
  for (std::size_t i = 0; i < e_node->term_count(); ++i) {
    ZRV2_g_node* const g = term_node(e_node, i);
    if (as_variable(g) == nullptr) continue;
    ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, g);
    if (record == nullptr || record->derivative_context == nullptr) continue;
    r *= record->derivative_context->parameter_scale;
    break;
  }
  return r;
}

void ZRV2_equation_row::add_residuals(zrv2_vector& residuals) {
  zrv2_set_residual(residuals, first_equation_index(), scaled_residual());
}

void ZRV2_equation_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  if (e_node == nullptr) return;
  const int i = first_equation_index();
  const bool angular = is_angular_equation();
  const bool rho = zrv2_e_node_has_rho_variable(e_node) != 0;
  ZRV2_solve_state* const state = solve_state();
  const double angle_scale = zrv2_angle_scale(state);
  for (std::size_t t = 0; t < e_node->term_count(); ++t) {
    ZRV2_g_node* const g = term_node(e_node, t);
    ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, g);
    const int k = record != nullptr ? record->free_column(0) : -1;
    // A negative column means the term has no free column in this system, so it adds nothing to
    // the matrix.
    if (k < 0) continue;
    const ZRV2_derivative_context* const c = record->derivative_context.get();
    // With a length scale of 4 and a size scale of 2, the weight of a term that is neither angular
    // nor rho is 1 / 4 / 2 = 0.125, so a coefficient of 3 enters as 0.375.
    double w = 1.0 / context_rotation_scale(record);
    if (angular) w *= angle_scale;
    if (c != nullptr && c->size_scale != 0.0) w /= c->size_scale;
    if (rho) w *= length_scale();
    zrv2_add_jacobian_entry(jacobian, i, k, zrv2_cf_node_value(e_node->term(t)) * w);
    // Holds one step of the variable to pi / 8, or 22.5 degrees, expressed in the units of its
    // column: a rotation scale of 10 gives a limit of 3.927.
    if (g->dof_class() > 0 && k < step_limits.size()) step_limits[k] = context_rotation_scale(record) * kEighthTurn;
  }
}

int ZRV2_equation_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) {
  const int i = first_equation_index();
  // A row without an equation number has nothing to meet and passes, while a number past the end
  // of the vector has no residual to show and fails.
  if (i < 0) return 1;
  if (i >= residuals.size()) return 0;
  const double f = zrv2_e_node_tolerance_factor(e_node);
  const double tolerance = zrv2_e_node_is_angular_equation(e_node) != 0 ? angular_tolerance : linear_tolerance;
  // The comparison is strict: with a factor of 2 and a tolerance of 1e-6, a residual of exactly
  // 2e-6 fails. A NaN residual fails too, since it compares false.
  return std::fabs(residuals[i]) < f * tolerance ? 1 : 0;
}

void ZRV2_equation_row::mark_nodes_solved() {
  if (e_node == nullptr) return;
  mark_over_defined(e_node);
  ZRV2_subdiagram* const s = subdiagram();
  for (std::size_t t = 0; t < e_node->term_count(); ++t) {
    ZRV2_g_node* const g = term_node(e_node, t);
    // Only variables that belong to this subdiagram are marked; the others are not settled by its
    // solution.
    if (as_variable(g) == nullptr || s == nullptr || s->contains_g_node(g, 1, 1) == 0) continue;
    mark_over_defined(g);
    mark_driver_set(g);
  }
}

// Gives the variable the value that this equation implies for it, using the first link that joins
// the two. The variable is set in every case, to 0.0 when no link matches or the value cannot be
// worked out.
void ZRV2_equation_row::report_value(ZRV2_g_node* variable) {
  auto* const v = as_variable(variable);
  if (v == nullptr) return;
  double value = 0.0;
  ZRV2_cf_node* match = nullptr;
  zrv2_walk::for_all_links<ZRV2_cf_node>(v->cf_links, [&](ZRV2_cf_node* link) {
    if (match == nullptr && link->equation_node() == e_node) match = link;
  });
  if (match != nullptr && e_node != nullptr && e_node->current_value_of(match, &value) == 0) value = 0.0;
  v->set_value(value);
}

int ZRV2_equation_row::equal_state() { return e_node != nullptr && e_node->is_satisfied_or_exempt() != 0 ? 0 : 1; }

// ---- ZRV2_nl_equation_row ----

ZRV2_nl_equation_row::ZRV2_nl_equation_row(int first_equation, ZRV2_e_node* e_node_, ZRV2_node_list* list,
                                           std::uint32_t* mark_pool)
    : ZRV2_equation_row(first_equation, e_node_, list, mark_pool) {}

double ZRV2_nl_equation_row::raw_residual() {
  if (e_node == nullptr) return 0.0;
  double r = kFailedResidual;
  // The application's failure (or an internal equation) must never pass for a met equation.
  if (e_node->residual(&r) == 0 || !std::isfinite(r)) r = kFailedResidual;
  return r;
}

// Finds where a term's derivative goes: fills `out` and returns 1, or returns 0 with `out`
// untouched when the term has no column. A variable uses freedom 0, and another geometry uses the
// component its term names, which has to lie within the record's freedoms. The first end of a
// dependence is left out. With need_freedoms set, the node must also have freedoms left in the
// subdiagram.
int ZRV2_nl_equation_row::column_of_term(std::size_t index, term_column* out, int need_freedoms) {
  ZRV2_cf_node* const term = e_node != nullptr && index < e_node->term_count() ? e_node->term(index) : nullptr;
  ZRV2_g_node* const g = term != nullptr ? term->owner_node() : nullptr;
  if (g == nullptr || is_dependence_first_end(g)) return 0;
  ZRV2_subdiagram* const s = subdiagram();
  if (need_freedoms != 0 && (s == nullptr || s->freedom_count(g) <= 0)) return 0;
  ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, g);
  if (record == nullptr) return 0;
  int freedom = 0;
  bool rotation = true;
  if (as_variable(g) == nullptr) {
    auto* const component = dynamic_cast<ZRV2_gcf_node*>(term);
    if (component == nullptr) return 0;
    freedom = component->component;
    if (freedom < 0 || freedom >= record->freedom_count) return 0;
    rotation = component->is_angle_component() != 0;
  }
  const int k = record->free_column(freedom);
  if (k < 0) return 0;
  out->column = k;
  // Only angular quantities are weighted by the rotation scale: at a length scale of 4 an angle
  // gets 0.25, while a displacement keeps 1.
  out->weight = rotation ? 1.0 / context_rotation_scale(record) : 1.0;
  return 1;
}

void ZRV2_nl_equation_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector&) {
  if (e_node == nullptr) return;
  const int i = first_equation_index();
  for (std::size_t t = 0; t < e_node->term_count(); ++t) {
    term_column place{};
    if (column_of_term(t, &place, 0) == 0) continue;
    double d = 0.0;
    // A derivative that fails or is not finite is passed over, since one NaN would spread through
    // the whole linear solve.
    if (e_node->term(t)->derivative(&d) != 0 && std::isfinite(d))
      zrv2_add_jacobian_entry(jacobian, i, place.column, d * place.weight);
  }
  for_each_parameter_term(e_node, [&](ZRV2_pcf_node* term) {
    term_column place{};
    if (column_of_parameter_term(term, &place) == 0) return;
    double d = 0.0;
    if (term->derivative(&d) != 0 && std::isfinite(d))
      zrv2_add_jacobian_entry(jacobian, i, place.column, d * place.weight);
  });
}

// Goes from the term to its constraint, then to that constraint's row, and asks it for the help
// parameter, because the column belongs to that row and not to this one. A parameter that is fixed
// or has no column yields 0.
int ZRV2_nl_equation_row::column_of_parameter_term(ZRV2_pcf_node* term, term_column* out) {
  ZRV2_d_node* const d = term != nullptr ? term->constraint() : nullptr;
  ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(d);
  ZRV2_matrix_row* const row = record != nullptr ? record->row : nullptr;
  ZRV2_row_help_parameter* const p =
      row != nullptr ? row->help_parameter_for(d, static_cast<ZRV2_ap_node*>(term->end_link)) : nullptr;
  if (p == nullptr || p->fixed != 0 || p->column < 0) return 0;
  const ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(subdiagram(), term->curve_node());
  out->column = p->column;
  out->weight = c != nullptr && c->parameter_scale != 0.0 ? 1.0 / c->parameter_scale : 1.0;
  return 1;
}

void ZRV2_nl_equation_row::add_second_derivatives(zrv2_matrix& hessian, zrv2_vector&, int) {
  if (e_node == nullptr) return;
  const std::size_t n = e_node->term_count();
  for (std::size_t a = 0; a < n; ++a) {
    term_column pa{};
    if (column_of_term(a, &pa, 1) == 0) continue;
    // Starting at `a` visits each unordered pair once, and the two writes below keep the matrix
    // symmetric. A second derivative of 8 with weights 0.25 and 0.5 is stored as 1.0 on both
    // sides.
    for (std::size_t b = a; b < n; ++b) {
      term_column pb{};
      if (column_of_term(b, &pb, 1) == 0) continue;
      double value = 0.0;
      if (e_node->term(a)->second_derivative(e_node->term(b), &value) == 0 || !std::isfinite(value)) continue;
      zrv2_set_jacobian_entry(hessian, pa.column, pb.column, pa.weight * pb.weight * value);
      zrv2_set_jacobian_entry(hessian, pb.column, pa.column, pa.weight * pb.weight * value);
    }
  }
  // Mixed second derivatives of a term and a help parameter, then those of two help parameters.
  // They carry the same column weights as the Jacobian entries of their columns: unweighted they
  // would not be the derivatives of the scaled system the rest of the matrix describes.
  for_each_parameter_term(e_node, [&](ZRV2_pcf_node* p) {
    term_column pp{};
    if (column_of_parameter_term(p, &pp) == 0) return;
    for (std::size_t a = 0; a < n; ++a) {
      term_column pa{};
      if (column_of_term(a, &pa, 1) == 0) continue;
      double value = 0.0;
      if (p->mixed_derivative(e_node->term(a), &value) == 0 || !std::isfinite(value)) continue;
      value *= pa.weight * pp.weight;
      zrv2_set_jacobian_entry(hessian, pa.column, pp.column, value);
      zrv2_set_jacobian_entry(hessian, pp.column, pa.column, value);
    }
    // The inner walk restarts at the head of the list, so entries before p are skipped until p
    // turns up. For parameters p, q, r this gives pp, pq, pr, qq, qr and rr, each once.
    bool from_here = false;
    for_each_parameter_term(e_node, [&](ZRV2_pcf_node* q) {
      if (q == p) from_here = true;
      if (!from_here) return;
      term_column pq{};
      if (column_of_parameter_term(q, &pq) == 0) return;
      double value = 0.0;
      if (p->second_derivative(q, &value) == 0 || !std::isfinite(value)) return;
      value *= pp.weight * pq.weight;
      zrv2_set_jacobian_entry(hessian, pp.column, pq.column, value);
      zrv2_set_jacobian_entry(hessian, pq.column, pp.column, value);
    });
  });
}

// With null `columns` this only counts, so a caller can size the array first and then call again.
// Columns shared by two terms are listed twice. Terms are chosen by the same rule as for the
// second derivatives.
void ZRV2_nl_equation_row::collect_variables(int* count, int* columns) {
  if (count == nullptr) return;
  *count = 0;
  if (e_node == nullptr) return;
  for (std::size_t t = 0; t < e_node->term_count(); ++t) {
    term_column place{};
    if (column_of_term(t, &place, 1) == 0) continue;
    if (columns != nullptr) columns[*count] = place.column;
    ++*count;
  }
  for_each_parameter_term(e_node, [&](ZRV2_pcf_node* term) {
    term_column place{};
    if (column_of_parameter_term(term, &place) == 0) return;
    if (columns != nullptr) columns[*count] = place.column;
    ++*count;
  });
}

int ZRV2_nl_equation_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double) {
  const int i = first_equation_index();
  if (i < 0) return 1;
  if (i >= residuals.size()) return 0;
  // The linear tolerance applies to non-linear equations of every sort, without the tolerance
  // factor the linear row uses.
  return std::fabs(residuals[i]) < linear_tolerance ? 1 : 0;
}

int ZRV2_nl_equation_row::involves_geometry(ZRV2_g_node* node) {
  if (node == nullptr || e_node == nullptr) return 0;
  ZRV2_g_node* const target = node->get_original();
  for (std::size_t t = 0; t < e_node->term_count(); ++t) {
    ZRV2_g_node* const g = term_node(e_node, t);
    if (as_variable(g) != nullptr && standing_for_variable(g) == target) return 1;
  }
  return 0;
}

// ---- ZRV2_inequality_row ----

ZRV2_inequality_row::ZRV2_inequality_row(ZRV2_e_node* e_node_, ZRV2_node_list* list, std::uint32_t* mark_pool)
    : ZRV2_nl_equation_row(0, e_node_, list, mark_pool) {
  // The row starts without an equation and is counted only once zrv2_activate_inequalities finds
  // the inequality violated.
  equation_count = -1;
}

ZRV2_inequality_e_node* ZRV2_inequality_row::inequality() const {
  return dynamic_cast<ZRV2_inequality_e_node*>(e_node);
}

double ZRV2_inequality_row::raw_residual() { return e_node != nullptr ? e_node->residual_value() : 0.0; }

void ZRV2_inequality_row::set_first_equation(int number) { set_equation_index(0, number); }

void ZRV2_inequality_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector&) {
  ZRV2_inequality_e_node* const e = inequality();
  ZRV2_g_node* const g = term_node(e, 0);
  ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, g);
  const int k = record != nullptr ? record->free_column(0) : -1;
  const int i = first_equation_index();
  if (k < 0 || i < 0 || !jacobian.inside(i, k)) return;
  jacobian.add(i, k, e->bound_side(e->variable_value()));
  const double angular = zrv2_angular_resolution(g->context);
  // An entry this close to zero would leave the row empty and the matrix singular, so 1.0 is
  // added. The test reads the entry back, so it also sees what was there before this call.
  if (std::fabs(jacobian.at(i, k)) < angular) jacobian.add(i, k, 1.0);
}

int ZRV2_inequality_row::is_satisfied(const zrv2_vector&, double, double) {
  ZRV2_inequality_e_node* const e = inequality();
  if (e == nullptr) return 1;
  // Both tests must pass: the node's own check, and its residual lying within the node's
  // tolerance. The solver's residual vector and tolerances play no part.
  if (e->check_satisfied(e->kit_context(), 0) == 0) return 0;
  return std::fabs(e->residual_value()) < e->tolerance() ? 1 : 0;
}

void ZRV2_inequality_row::mark_nodes_solved() {
  mark_over_defined(e_node);
  mark_over_defined(term_node(e_node, 0));
}

// A bound counts as broken only when passed by more than the tolerance: with a maximum of 10 and a
// tolerance of 0.01, 10.005 is accepted and 10.02 is not. A bound that cannot be obtained is
// ignored, and a forced row is violated whatever its value.
int ZRV2_inequality_row::is_violated() {
  if (forced != 0) return 1;
  ZRV2_inequality_e_node* const e = inequality();
  if (e == nullptr) return 0;
  const double value = e->variable_value();
  const double tolerance = e->tolerance();
  double bound = 0.0;
  if (e->maximum_value(&bound) != 0 && value > bound + tolerance) return 1;
  if (e->minimum_value(&bound) != 0 && value < bound - tolerance) return 1;
  return 0;
}

int ZRV2_inequality_row::record_state(int state) {
  const int changed = state != last_state ? 1 : 0;
  last_state = state;
  // Counts switches in unbroken succession. From state 0, recording 1, 0, 1, 1 gives counts of 1,
  // 2, 3 and then 0, because the repeat ends the run.
  switch_count = changed != 0 ? switch_count + 1 : 0;
  return changed;
}

// The limit of 10 has to be exceeded, so the eleventh switch in a row is the first to report. A
// forced row is exempt.
int ZRV2_inequality_row::is_oscillating() const { return forced == 0 && switch_count > kOscillationLimit ? 1 : 0; }

ZRV2_matrix_row* ZRV2_inequality_row::companion_row(ZRV2_variable_g_node** variable) {
  auto* const v = as_variable(term_node(e_node, 0));
  // Written before the tests below, so the caller gets the variable even when the result is null.
  if (variable != nullptr) *variable = v;
  if (v == nullptr || v->is_pass_through() == 0 || v->cf_links == nullptr || v->cf_links->head == nullptr)
    return nullptr;
  auto* first = static_cast<ZRV2_cf_node*>(v->cf_links->head);
  // When the variable's first link belongs to this inequality, the link after it leads to the
  // companion. Parametric rows are refused below.
  if (first->node() == e_node || first->equation_node() == e_node) first = static_cast<ZRV2_cf_node*>(first->next);
  ZRV2_v_node* const owner = first != nullptr ? first->node() : nullptr;
  ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(owner);
  if (record == nullptr || record->row == nullptr || record->row->row_type() == kRowParametric) return nullptr;
  return record->row;
}

// ---- activation of inequalities ----

int zrv2_activate_inequalities(ZRV2_subdiagram* subdiagram, int main, int opening, int columns, int* total) {
  // A null subdiagram returns before `total` is written.
  if (subdiagram == nullptr) return 0;
  // Counts the equations added so far; the next free number is main + s throughout the pass.
  int s = 0;
  int changed = 0;
  int oscillating = 0;
  ZRV2_row_list& rows = subdiagram->rows;
  ZRV2_row_list& passive = subdiagram->rows_second;
  // Companions move between lists during the pass (an inequality may be another's companion), so the
  // list is read before anything moves (inside the call for a handful: this runs every iteration).
  ZRV2_inline_vector<ZRV2_inequality_row*> order;
  subdiagram->inequalities.for_each([&](ZRV2_matrix_row* row) {
    if (auto* const inequality = dynamic_cast<ZRV2_inequality_row*>(row)) order.push_back(inequality);
  });
  for (ZRV2_inequality_row* const inequality : order) {
    ZRV2_variable_g_node* variable = nullptr;
    ZRV2_matrix_row* const companion = inequality->companion_row(&variable);
    // A companion on the passive list took no part in the solve, so the variable's value may be
    // out of date. It has to be refreshed before is_violated reads it.
    if (companion != nullptr && companion->owner_list == &passive && companion->is_linked())
      companion->report_value(variable);
    if (inequality->is_violated() != 0) {
      const int state_changed = inequality->record_state(1);
      if (companion != nullptr) {
        // A companion that is itself an inactive inequality has a count of -1 and needs an
        // equation of its own before it can be numbered.
        if (companion->row_type() == kRowInequality && companion->equation_count < 0) companion->equation_count = 1;
        const int previous = companion->first_equation_index();
        // With main at 6 and s at 0, a companion of two equations starts at 6, the inequality
        // takes 8, and the next free number is 9.
        companion->set_equation_index(0, main + s);
        companion->move_to_list(&rows, nullptr);
        companion->move_to_back();
        s += companion->equation_count > 0 ? companion->equation_count : 0;
        // A companion that had no number before is new to the system, which counts as a change
        // even if the inequality was already violated.
        if (state_changed != 0 || previous < 0) changed = 1;
      } else if (state_changed != 0) {
        changed = 1;
      }
      inequality->equation_count = 1;
      inequality->set_first_equation(main + s);
      s += 1;
    } else {
      if (inequality->record_state(0) != 0) changed = 1;
      inequality->set_equation_index(0, 0);
      inequality->equation_count = -1;
      if (companion != nullptr && companion->owner_list == &rows && companion->is_linked()) {
        zrv2_vector residuals;
        // On the opening pass the companion is retired without evaluating it. Later the vector
        // must reach the companion's highest index, because add_residuals writes at its own
        // equation numbers: indices 4 and 7 need a length of 8.
        if (opening == 0) {
          int needed = 0;
          for (int e = 0; e < companion->entry_count(); ++e)
            needed = std::max(needed, companion->equation_index(e) + 1);
          residuals.resize(needed);
          residuals.set_zero();
          companion->add_residuals(residuals);
        }
        if (opening != 0 || companion->is_satisfied(residuals, subdiagram->tight_linear_tolerance,
                                                    subdiagram->tight_angular_tolerance) != 0) {
          companion->move_to_list(&passive, nullptr);
          companion->set_equation_index(0, kEquationInactive);
          changed = 1;
        } else {
          // The companion still has a residual to remove, so it stays active although its
          // inequality holds, and takes the next number so that no gap is left.
          companion->set_equation_index(0, main + s);
          companion->move_to_back();
          s += companion->equation_count > 0 ? companion->equation_count : 0;
        }
      }
    }
    if (inequality->is_oscillating() != 0) oscillating = 1;
  }
  // Written ahead of the return codes, so the count is valid for all of them.
  if (total != nullptr) *total = main + s;
  // The codes are ranked: too few columns (2) hides oscillation (3), which hides a plain change
  // (1). With 8 columns and main + s at 9 the result is 2.
  if (columns < main + s) return 2;
  if (oscillating != 0) return 3;
  return changed != 0 ? 1 : 0;
}
