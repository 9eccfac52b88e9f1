/*
 * Implements the equation value node: it sums a linear equation or asks the application for a
 * non-linear one, solves for a single unknown, and decides whether the equation holds. Both
 * solving and checking rest on the residual, which reads the current variable values through the
 * term links. For a non-linear equation, current_value_of wraps the node in the one-variable
 * problem at the end of the file, whose evaluate calls back into residual with trial values.
 * Resolution steps switch the same links off, and reset_for_evaluation switches them on again
 * before a new pass.
 */
#include "nodes/e_node.h"

#include <algorithm>
#include <cmath>

#include "debug/warning.h"
#include "evaluate/dimension_system.h"
#include "geometry/queries/owner_queries.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/stack.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/list_owner.h"
#include "nodes/node_factories.h"
#include "zrv/zrv_enums.h"

// The curve-function link's own operations live in nodes/constraints/cf_nodes.cpp.

// ---- equation node ----

ZRV2_e_node::ZRV2_e_node(ZRV2_node_list* list, double constant)
    : ZRV2_v_node(list, nullptr), equation(std::make_unique<ZRV2_equation>(constant)) {}

// A null equation is replaced by a constant 0, because the methods below dereference the equation
// without testing it.
ZRV2_e_node::ZRV2_e_node(ZRV2_node_list* list, double, std::unique_ptr<ZRV2_equation> equation_)
    : ZRV2_v_node(list, nullptr),
      equation(equation_ != nullptr ? std::move(equation_) : std::make_unique<ZRV2_equation>(0.0)) {}

ZRV2_e_node::ZRV2_e_node(ZRV2_node_list* list, double constant, void* handle)
    : ZRV2_v_node(list, nullptr), equation(std::make_unique<ZRV2_equation>(constant, handle)) {}

// Of the constructors, this one alone takes the kit context; after the others it is null until
// set_kit_context supplies it, and with a null context notify_erased reports nothing.
ZRV2_e_node::ZRV2_e_node(ZRV2_node_list* list, void* handle, int profile, ZRV2_manager_globals* context_)
    : ZRV2_v_node(list, nullptr), equation(std::make_unique<ZRV2_equation>(0.0, handle)), context(context_) {
  // The application keeps the constant of its own equation: nothing is stored here, so the constant
  // is read from the application and the type can be asked again before a solve.
  equation->flags &= static_cast<unsigned char>(~ZRV2_equation::kConstantCached);
  if (profile != 0) {
    equation->type = ZRV2_equation::kLinear;
    equation->flags |= ZRV2_equation::kProfileOwned;
  } else {
    equation->type = zrv2_dispatch_equation_type(handle, 0, context_);
  }
}

ZRV2_e_node::~ZRV2_e_node() {
  // Erasing the head must unlink it, since the loop ends only when the list is empty.
  if (help_parameter_terms != nullptr)
    while (help_parameter_terms->head != nullptr) help_parameter_terms->head->erase();
}

double ZRV2_e_node::linear_resolution() const { return zrv2_linear_resolution(context); }
double ZRV2_e_node::angular_resolution() const { return zrv2_angular_resolution(context); }
double ZRV2_e_node::relative_tolerance() const { return zrv2_relative_tolerance(context); }

// Tears down from the outside in: links go first while the equation they refer to still exists,
// then the system and the application are told, then the owned data is freed. The base erase comes
// last, and no member is touched after it.
void ZRV2_e_node::erase() {
  while (!variable_terms.empty()) {
    ZRV2_cf_node* link = variable_terms.back();
    const std::size_t before = variable_terms.size();
    link->erase();
    // An erased link normally takes itself off the vector. If the size did not change, the entry
    // is popped here, so each pass shortens the vector and the loop must end.
    if (variable_terms.size() == before) variable_terms.pop_back();  // a link that did not know us
  }
  while (!parameter_links.empty()) {
    ZRV2_pncf_node* const term = parameter_links.back();
    const std::size_t before = parameter_links.size();
    term->erase();
    if (parameter_links.size() == before) parameter_links.pop_back();  // a term that did not know us
  }
  // The two notices have different conditions. The system hears of nodes in any of its lists but
  // the second, while the application hears only of nodes in the main list or outside a system.
  if (!in_second_list())
    if (ZRV2_idimension_system* const system = zrv2_system_of_list(owner_list)) system->note_erasing_node(this);
  // Has to precede the reset of the equation, because the notice passes the application's handle
  // stored in it.
  if (!not_in_main_list()) notify_erased();
  equation.reset();
  attachment_owner.reset();
  ZRV2_v_node::erase();
}

bool ZRV2_e_node::not_in_main_list() const {
  ZRV2_idimension_system* const system = zrv2_system_of_list(owner_list);
  return system != nullptr && owner_list != &system->e_list;
}

bool ZRV2_e_node::in_second_list() const {
  ZRV2_idimension_system* const system = zrv2_system_of_list(owner_list);
  return system != nullptr && owner_list == &system->internal_e_list;
}

void ZRV2_e_node::set_application_pointer(void* pointer) { equation->set_handle(pointer); }

void ZRV2_e_node::report_status_change(int, ZRV2_manager_globals* context_, int use_first) {
  const int old_status = use_first != 0 ? saved_public_status : saved_public_status_2;
  // Only a real change is reported. The saved status is not updated here, so a second call with
  // the same arguments reports again.
  if (old_status == public_status) return;
  equation->report_status(old_status, public_status, context_ != nullptr ? context_ : context);
}

// Clears the incremental mark and reactivates links that release_with_status or
// release_unmoved_ends had switched off, so the new evaluation starts with every term taking part.
void ZRV2_e_node::reset_for_evaluation(int argument) {
  e_flags = 0;
  activate_all_terms();
  ZRV2_v_node::reset_for_evaluation(argument);
}

void ZRV2_e_node::notify_erased() {
  if (context == nullptr) return;
  ZRV_erased_node(ZRV_E_NODE, this, equation != nullptr ? equation->handle : nullptr, context);
}

int ZRV2_e_node::release_variable_link(ZRV2_ap_node* link) {
  auto it = std::find(variable_terms.begin(), variable_terms.end(), link);
  if (it == variable_terms.end()) return 0;
  // The remaining links keep their order, so term(0) is still the newest one left.
  variable_terms.erase(it);
  return 1;
}

// Marks the equation resolved whatever status is passed in, and deactivates its links so that none
// of them stays open.
int ZRV2_e_node::release_with_status(int) {
  for (ZRV2_cf_node* link : variable_terms) link->deactivate();
  set_status(RESOLVED, 0);
  return 1;
}

void ZRV2_e_node::activate_all_terms() {
  for (ZRV2_cf_node* link : variable_terms) link->activate();
}

int ZRV2_e_node::residual(double* out) {
  if (out == nullptr) return 0;
  if (!is_linear()) {
    if (equation->value(out, context) == 0) return 0;
    return 1;
  }
  double sum = equation->constant_value(context);
  // With constant -10 and terms 2 x 3 and 1 x 4, the sum is -10 + 6 + 4 = 0 and the equation holds
  // exactly.
  for (std::size_t i = 0; i < term_count(); ++i) sum += zrv2_cf_node_value(term(i)) * term(i)->quantity_value();
  *out = sum;
  return 1;
}

// The result of residual is dropped here, so a caller that must tell a failed evaluation from a
// zero residual has to call residual itself.
double ZRV2_e_node::residual_value() {
  double r = 0.0;
  residual(&r);
  return r;
}

int ZRV2_e_node::current_value_of(ZRV2_cf_node* link, double* out) {
  if (link == nullptr || out == nullptr) return 0;
  if (std::find(variable_terms.begin(), variable_terms.end(), link) == variable_terms.end()) return 0;
  if (!is_linear()) {
    // A dimension-driven variable converges on its system's solve-state tolerance and steps to the
    // linear resolution; any other on the kit's relative tolerance and the angular resolution.
    double residual_tolerance = relative_tolerance();
    double step_tolerance = angular_resolution();
    if (auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(link->owner_node());
        variable != nullptr && variable->is_driven_by_dimension() != 0) {
      step_tolerance = linear_resolution();
      ZRV2_idimension_system* const system = variable->dimension_system();
      // The system's tolerance replaces the relative one only when it is positive; a zero or
      // negative setting leaves the kit's value in force.
      if (system != nullptr && system->statistics.solve_state.linear_tolerance > 0.0)
        residual_tolerance = system->statistics.solve_state.linear_tolerance;
    }
    ZRV2_solve_1_var problem(link, this, residual_tolerance, step_tolerance);
    ZRV2_newtraph_1D engine(&problem);
    const int mode = context != nullptr && context->option(ZRV2_option_table::MINIMIZE_HELP_PARAMETER_CHANGE) ==
                                               ZRV_OP_MINIMIZE_HELP_PARAMETER_CHANGE_ON
                         ? 1
                         : 0;
    // The engine writes its trial values into the variable; the variable keeps its own value.
    const double start = zrv2_variable_value(link);
    const int solved = engine.solve(*out, start, 0, context, mode);
    zrv2_set_variable_value(link, start);
    return solved;
  }
  const double a = zrv2_cf_node_value(link);
  // A coefficient this small counts as zero, as dividing by it would give a meaningless value. The
  // negated comparison also turns away a NaN coefficient.
  if (!(std::abs(a) >= angular_resolution())) return 0;
  double sum = equation->constant_value(context);
  for (std::size_t i = 0; i < term_count(); ++i)
    if (term(i) != link) sum += zrv2_cf_node_value(term(i)) * term(i)->quantity_value();
  // With constant -10, another term worth 4 and a = 2, the sum is -6 and the value is 3.
  const double value = -sum / a;
  // The division can still overflow; the output is written only for a finite value.
  if (!std::isfinite(value)) return 0;
  *out = value;
  return 1;
}

int ZRV2_e_node::equation_consistent() {
  // Every term of a linear equation lies on a variable (the terms' own check when they were added).
  if (!is_linear()) return 1;
  for (ZRV2_cf_node* link : variable_terms) {
    ZRV2_g_node* const g = link->owner_node();
    if (g == nullptr || g->is_variable() == nullptr) return 0;
  }
  return 1;
}

int ZRV2_e_node::equation_consistent(ZRV2_g_node* g_node) {
  // A term may join a linear equation only as a variable, and only as one whose value is of the
  // same sort as the driven variables already in it: angles are not added to lengths.
  if (variable_terms.empty() || !is_linear()) return 1;
  auto* const variable = g_node != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(g_node->as_variable()) : nullptr;
  if (variable == nullptr) return 0;
  ZRV2_v_node* const driver = variable->driving_node();
  // A variable that nothing drives has no sort to compare, so it may join any linear equation;
  // undriven terms already present are skipped below for the same reason.
  if (driver == nullptr) return 1;
  const bool angular = driver->is_angular_value() != 0;
  for (ZRV2_cf_node* link : variable_terms) {
    auto* const other = link != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(link->owner_node()) : nullptr;
    ZRV2_v_node* const other_driver = other != nullptr ? other->driving_node() : nullptr;
    if (other_driver != nullptr && (other_driver->is_angular_value() != 0) != angular) return 0;
  }
  return 1;
}

void ZRV2_e_node::release_unmoved_ends() {
  // Walks a copy, so the loop stays valid even if deactivating a link alters the term vector.
  for (ZRV2_cf_node* link : std::vector<ZRV2_cf_node*>(variable_terms)) {
    ZRV2_g_node* g = link->owner_node();
    if (g == nullptr || g->status != RESOLVED) link->deactivate();
  }
}

// Complements release_unmoved_ends: the geometry that is not yet resolved, whose links are
// switched off there, is queued here to be resolved again.
void ZRV2_e_node::requeue_moved_end() {
  for (ZRV2_cf_node* link : variable_terms) {
    ZRV2_g_node* g = link->owner_node();
    if (g != nullptr && g->status != RESOLVED) g->requeue_for_resolution();
  }
}

// The answer selects the tolerance in check_satisfied_in_mode and grants the exemption in
// is_satisfied_or_exempt. A non-linear equation answers 0 even if its variables can move.
int ZRV2_e_node::has_active_variable() {
  if (!is_linear() || variable_terms.empty()) return 0;
  for (ZRV2_cf_node* link : variable_terms) {
    ZRV2_g_node* g = link->owner_node();
    if (g != nullptr && g->dof_class() > 0) return 1;
  }
  return 0;
}

// Looks only at the term pushed last; an equation without terms counts as open.
int ZRV2_e_node::first_variable_open() { return variable_terms.empty() || term(0)->is_active() ? 1 : 0; }

// Gives the magnitude against which rounding error is judged: constant -10 with terms 6 and 4
// gives 10, although the residual itself is 0.
double ZRV2_e_node::largest_term() {
  double largest = std::abs(equation->constant_value(context));
  for (ZRV2_cf_node* link : variable_terms) largest = std::max(largest, std::abs(link->term_value()));
  return largest;
}

int ZRV2_e_node::check_satisfied(ZRV2_manager_globals*, int report_mode) {
  return check_satisfied_in_mode(0, report_mode);
}

namespace {
// Pops the `count` newest stand-ins of the system's special-node register, clearing the mark on them
// and their originals; an emptied register is freed as clear_special_g_nodes frees it.
void drop_recorded_special_nodes(ZRV2_idimension_system* system, std::size_t count) {
  ZRV2_stack<ZRV2_g_node>* const stack = system->special_nodes;
  if (stack == nullptr) return;
  for (; count > 0; --count) {
    ZRV2_g_node* const node = stack->pop();
    if (node == nullptr) break;
    node->flags &= ~ZRV2_idimension_system::kSpecialNodeFlag;
    if (ZRV2_g_node* const original = node->get_original())
      original->flags &= ~ZRV2_idimension_system::kSpecialNodeFlag;
  }
  if (stack->count() == 0) system->clear_special_g_nodes();
}
}  // namespace

int ZRV2_e_node::check_satisfied_in_mode(int mode, int report_mode) {
  // Terms on geometry that stands in for another node are read through the stand-in while the
  // residual is taken; only stand-ins not registered yet are recorded, and only they are dropped.
  ZRV2_idimension_system* const system = dimension_system();
  std::size_t recorded = 0;
  if (system != nullptr) {
    for (ZRV2_cf_node* link : variable_terms) {
      ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
      if (g == nullptr || g->is_variable() != nullptr) continue;
      ZRV2_g_node* const original = g->get_original();
      if (original == nullptr || original == g || system->special_g_node_for(original) != original) continue;
      // Each registration is counted, so that the clean-up after the residual pops exactly these
      // and leaves earlier entries in place.
      system->add_special_g_node(g);
      ++recorded;
    }
  }
  double r = 0.0;
  const int ok = residual(&r);
  double tolerance = linear_resolution();
  if (has_active_variable()) {
    // The allowance grows with the terms: a relative tolerance of 1e-8 and a largest term of 50
    // give 10 x 1e-8 x 50 = 5e-6. Outside mode 4 the angular resolution is its lower limit.
    const double g = 10.0 * relative_tolerance() * largest_term();
    tolerance = mode == 4 ? g : std::max(angular_resolution(), g);
  }
  // A failed evaluation or a NaN residual counts as not satisfied, and so does a residual exactly
  // equal to the tolerance.
  const bool satisfied = ok != 0 && tolerance > std::abs(r);
  if (!satisfied && report_mode == 2) zrv2_print_warning("Internal e_node not satisfied");
  if (recorded > 0) drop_recorded_special_nodes(system, recorded);
  return satisfied ? 1 : 0;
}

int ZRV2_e_node::is_satisfied_or_exempt() {
  if (!is_linear()) return 0;
  // A variable that can still move exempts the equation without any residual being taken.
  if (has_active_variable()) return 1;
  // With no active variable, only a cached constant is judged, by itself and without the terms. An
  // uncached one gives 0 without asking the application.
  if ((equation->flags & ZRV2_equation::kConstantCached) != 0)
    return std::abs(equation->constant_value(context)) <= linear_resolution() ? 1 : 0;
  return 0;
}

void ZRV2_e_node::invalidate_status(int change_kind) {
  change_code = change_kind;
  // The report must come before the assignment below, which overwrites the old status it passes.
  // As the first saved status is overwritten too, a later report against it stays silent until the
  // public status changes again.
  equation->report_status(public_status, D_UNKNOWN, context);
  saved_public_status = public_status = D_UNKNOWN;
}

double ZRV2_e_node::term_scale() {
  if (!is_linear()) return 10.0;
  double s = 0.0;
  for (ZRV2_cf_node* link : variable_terms) {
    const double product = std::abs(link->term_value());
    // Non-zero terms count for at least 1 and zero terms for nothing. Terms 6 and 0.5 with
    // constant -8 give 6 + 1 + 8 = 15, so the scale is about 3.87; it never falls below 1.
    if (product != 0.0) s += std::max(1.0, product);
  }
  return std::sqrt(s + std::max(1.0, std::abs(equation->constant_value(context))));
}

bool ZRV2_e_node::free_variables() {
  if (!is_linear() || variable_terms.empty()) return false;
  for (ZRV2_cf_node* link : variable_terms) {
    auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(link->owner_node());
    if (variable == nullptr || variable->length_valued != 0) return false;
  }
  return true;
}

int ZRV2_e_node::reporting_state(int check) {
  if (public_status != D_SOLVED) return 0;
  return check != 0 ? check_satisfied_in_mode(0, 0) : 1;
}

// ---- one-variable problem ----

int ZRV2_solve_1_var::evaluate(double& f, double& df, double x) {
  // The trial value must be stored first, because the residual and the derivative both read the
  // variable. It is left there, and current_value_of puts the starting value back after the solve.
  zrv2_set_variable_value(link, x);
  if (node->residual(&f) == 0) return 0;
  if (link->derivative(&df) == 0) return 0;
  // A zero slope is reported as a failed evaluation, since a Newton step divides by it.
  return df != 0.0 ? 1 : 0;
}

// The variable has no bounds in this problem: the handler is set to null and 0 is returned.
int ZRV2_solve_1_var::bound_handler(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = nullptr;
  return 0;
}

int ZRV2_solve_1_var::max_step(double& out) {
  // An angle-driven variable steps at most a quarter turn.
  auto* const variable = link != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(link->owner_node()) : nullptr;
  ZRV2_v_node* const driver = variable != nullptr ? variable->driving_node() : nullptr;
  // Without an angular driver no limit is given and the output is left unwritten.
  if (driver == nullptr || driver->is_angular_value() == 0) return 0;
  out = zrv2_numeric::kHalfPi;
  return 1;
}
