/*
 * Gives the solver derivatives for geometry that is placed from other geometry.
 * ZRV2_dependence_row has no active equation of its own: it refers to the rows that involve its
 * dependent or what follows from it, moves the driver a little in each free freedom, places the
 * dependents again and turns the change of those rows' residuals into entries for the driver.
 * collect_row_refs has to fill the references before write_jacobian can use them, and the geometry
 * is put back before entries are written. ZRV2_cp_dependence_row instead ties a point to a spline
 * control point with two equations and closed-form derivatives.
 */
#include "numeric/dependence_rows.h"

#include <algorithm>
#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/constraint_kinds.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/row_help_parameter.h"
#include "numeric/spline_dependent_reach.h"
#include "numeric/subdiagram.h"
#include "splines/spline_point_placement.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "resolve/spline_snapshot.h"
#include "zrv/zrv_enums.h"

namespace {

// Each nested call of collect_dependents takes this amount on entry and passes the same amount to
// the restore on leaving, so the two must stay equal.
constexpr int kBudgetPerLevel = 1000;
constexpr double kStepFactor = 10.0;        // angular step = 10 x angular resolution
constexpr double kPlacementFraction = 0.1;  // placement tolerance <= 0.1 x linear step

using zrv2_constraint_kinds::is_plain_dependence_kind;
bool is_any_dependence(int kind) {
  return kind == DEPENDENCE || kind == SIMPLE_DEPENDENCE || kind == RESOLVING_DEPENDENCE;
}

bool same_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }

double angular_resolution_of(const ZRV2_g_node* g) {
  return zrv2_angular_resolution(g != nullptr ? g->context : nullptr);
}
double linear_resolution_of(const ZRV2_g_node* g) {
  return zrv2_linear_resolution(g != nullptr ? g->context : nullptr);
}
double relative_tolerance_of(const ZRV2_g_node* g) {
  return zrv2_relative_tolerance(g != nullptr ? g->context : nullptr);
}

// The placement tolerance of a solve state lowered for one placement and restored afterwards.
class lowered_placement_tolerance {
 public:
  lowered_placement_tolerance(ZRV2_solve_state* state, double limit) : state_(state) {
    if (state_ == nullptr) return;
    saved_ = state_->linear_tolerance;
    // The limit can only tighten the tolerance; a state that is already stricter keeps its value.
    if (limit < state_->linear_tolerance) state_->linear_tolerance = limit;
  }
  // Runs on every way out of the scope, including the early return in replace_dependent when a
  // placement fails.
  ~lowered_placement_tolerance() {
    if (state_ != nullptr) state_->linear_tolerance = saved_;
  }
  // A second owner would write the saved tolerance back a second time, possibly in the middle of
  // another placement.
  lowered_placement_tolerance(const lowered_placement_tolerance&) = delete;
  lowered_placement_tolerance& operator=(const lowered_placement_tolerance&) = delete;

 private:
  ZRV2_solve_state* state_;
  double saved_ = 0.0;
};

}  // namespace

// ---- ZRV2_dependence_row ----

ZRV2_dependence_row::ZRV2_dependence_row(ZRV2_d_node* constraint_, ZRV2_node_list* list,
                                         const std::vector<ZRV2_g_node*>& drivers)
    : ZRV2_matrix_row(zrv2_c_record_of(constraint_), -1, list,
                      zrv2_walk::pool_of(zrv2_dependence_first_end(constraint_)), 1),
      constraint(constraint_),
      dependent(zrv2_dependence_first_end(constraint_)),
      driver(zrv2_dependence_second_end(constraint_)) {
  // The row adds entries to other rows' equations, so its own equation stays inactive.
  set_all_equation_indices(kEquationInactive);
  if (ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(constraint)) record->attach_row(this);
  // With an angular resolution of 1e-8 and a subdiagram size of 100, the angular step is 1e-7 and
  // the linear step 1e-5. Scaling by the size makes a turn and a shift move geometry by comparable
  // amounts.
  angular_step = kStepFactor * angular_resolution_of(dependent);
  ZRV2_subdiagram* const s = subdiagram();
  linear_step = (s != nullptr ? s->size : 1.0) * angular_step;
  // The main driver is left out here because apply_driver_step moves it separately; listing it
  // again would move it twice.
  for (ZRV2_g_node* g : drivers)
    if (g != nullptr && g != driver) further_drivers.push_back(g);
}

// Empties the list of references that collect_row_refs allocated; the head is read afresh each
// time because erasing changes it.
ZRV2_dependence_row::~ZRV2_dependence_row() {
  while (references.head != nullptr) references.head->erase();
}

// Only rows with an active equation and the chain flag take part. The flag is set elsewhere, and a
// row without it is left out of residuals, side words and scattering alike.
bool ZRV2_dependence_row::qualifies(const ZRV2_matrix_row* row) {
  return row != nullptr && row->active_equation_count() > 0 && row->chain_flag != 0;
}

int ZRV2_dependence_row::driver_freedoms() {
  ZRV2_subdiagram* const s = subdiagram();
  const int n = s != nullptr ? s->freedom_count(driver) : 0;
  // The step and derivative arrays have a fixed number of slots, so the count is capped to stay
  // inside them.
  return std::min(n, kDerivativeContextFreedoms);
}

// Walks depth first from a node to everything placed from it: each derived node inside the
// subdiagram is followed through the dependences it drives to their first ends. A node is marked
// before the walk goes on, so cycles end, and pushed after its followers have been pushed.
void ZRV2_dependence_row::collect_dependents(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& stack,
                                             ZRV2_auto_reset_flag& mark) {
  if (node == nullptr) return;
  ZRV2_idimension_system* const system = node->dimension_system();
  if (system != nullptr) system->take_budget(kBudgetPerLevel);
  // Once the budget is spent the node is neither marked nor pushed, and the walk goes no deeper on
  // this path.
  if (system == nullptr || !system->budget_spent()) {
    ZRV2_stack<ZRV2_g_node> derived;
    node->collect_derived_nodes(derived, 1, 1);
    mark.mark(node);
    ZRV2_subdiagram* const s = subdiagram();
    for (std::size_t i = 0; i < derived.count(); ++i) {
      ZRV2_g_node* const x = derived.at(i);
      // Geometry outside this subdiagram is not followed.
      if (x == nullptr || s == nullptr || s->contains_g_node(x, 0, 1) == 0) continue;
      zrv2_walk::for_all_links(x->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        // Only a dependence in which x is the driving, second end leads onward to a dependent.
        if (d == nullptr || !is_any_dependence(d->kind) || zrv2_dependence_second_end(d) != x) return;
        ZRV2_g_node* const y = zrv2_dependence_first_end(d);
        // A dependent that was already reached by another path is not collected twice.
        if (y == nullptr || mark.is_marked(y)) return;
        bool walk = true;
        zrv2_walk::for_all_links(y->end_links, [&](ZRV2_h_node* other_link) {
          ZRV2_d_node* const e = zrv2_walk::constraint_of(other_link);
          if (!walk || e == nullptr || e == d) return;
          if (is_plain_dependence_kind(e->kind) && zrv2_dependence_first_end(e) == y) {
            ZRV2_g_node* const z = zrv2_dependence_second_end(e);
            if (z == nullptr) return;
            ZRV2_stack<ZRV2_h_node> of_z;
            z->collect_constraints_of_kind(DEPENDENCE, of_z);
            // The dependent y has a further driver z. If something else driven by z has already
            // been visited, y is not followed from here.
            for (std::size_t k = 0; k < of_z.count(); ++k) {
              ZRV2_d_node* const f = zrv2_walk::constraint_of(of_z.at(k));
              if (f != nullptr && same_class(zrv2_dependence_second_end(f), z) &&
                  mark.is_marked(zrv2_dependence_first_end(f)))
                walk = false;
            }
          } else if (!is_any_dependence(e->kind)) {
            // An ordinary constraint that ties y directly to the class of this row's driver also
            // stops the walk at y.
            ZRV2_g_node* const far = zrv2_walk::far_node(other_link);
            if (same_class(far, driver)) walk = false;
          }
        });
        if (walk) collect_dependents(y, stack, mark);
      });
    }
    stack.push(node);
  }
  if (system != nullptr) zrv2_recursion_budget_restore(system, kBudgetPerLevel);
}

// Refers to every row, ordinary or objective, that involves the dependent or one of its followers;
// these are the rows whose residuals are compared before and after a perturbation.
void ZRV2_dependence_row::collect_row_refs() {
  ZRV2_subdiagram* const s = subdiagram();
  if (s == nullptr || dependent == nullptr) return;
  ZRV2_stack<ZRV2_g_node> dependents;
  {
    // The inner scope ends the marking before the rows are visited.
    ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(dependent));
    collect_dependents(dependent, dependents, mark);
  }
  auto visit = [&](ZRV2_matrix_row* row) {
    for (std::size_t i = 0; i < dependents.count(); ++i) {
      if (row->involves_geometry(dependents.at(i)) != 0) {
        new ZRV2_row_ref(row, &references, mark_pool);
        // Leaving at the first match gives a row one reference even when it involves several of
        // the dependents, so its derivatives are not entered twice.
        return;
      }
    }
  };
  s->rows.for_each(visit);
  s->objective_rows.for_each(visit);
}

// The out pointer is optional, and it is set to null when the row has no reference.
int ZRV2_dependence_row::find_row_ref(ZRV2_matrix_row* row, ZRV2_row_ref** out) {
  ZRV2_row_ref* found = nullptr;
  references.for_each([&](ZRV2_row_ref* r) {
    if (found == nullptr && r->row == row) found = r;
  });
  if (out != nullptr) *out = found;
  return found != nullptr ? 1 : 0;
}

// Clears entries for a conic dependent only: in distance rows between the driver and the
// dependent, the driver's free columns are set to zero before write_jacobian supplies the
// differences for them.
void ZRV2_dependence_row::prepare_jacobian(zrv2_jacobian_sink jacobian) {
  if (dependent == nullptr || dependent->kind() != kGKindConic) return;
  ZRV2_subdiagram* const s = subdiagram();
  ZRV2_subdiagram_g_record* const record = s != nullptr ? s->record_of(driver) : nullptr;
  if (record == nullptr) return;
  if (record->derivative_context != nullptr)
    record->derivative_context->reset(linear_resolution_of(dependent), angular_resolution_of(dependent));
  references.for_each([&](ZRV2_row_ref* ref) {
    ZRV2_matrix_row* const row = ref->row;
    if (!qualifies(row)) return;
    ZRV2_d_node* const d = row->d_node();
    if (d == nullptr || d->kind != DISTANCE) return;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    // Both tests are needed: one end has to belong to the driver's class and one to the
    // dependent's. Distances to other geometry keep their entries.
    if (!(same_class(driver, a) || same_class(driver, b))) return;
    if (!(same_class(dependent, a) || same_class(dependent, b))) return;
    for (int e = 0; e < row->entry_count(); ++e) {
      const int i = row->equation_index(e);
      if (i < 0) continue;
      for (int f = 0; f < record->freedom_count; ++f) zrv2_set_jacobian_entry(jacobian, i, record->free_column(f), 0.0);
    }
  });
}

// Moves a node by an increment relative to where it is now, so callers that want an absolute
// displacement must pass the difference, as move_to does.
void ZRV2_dependence_row::move_node(ZRV2_g_node* node, const double* step, int count) {
  if (node == nullptr || count <= 0) return;
  ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(subdiagram(), node);
  // Ordinary geometry with a context is stepped through that context; internal kinds, sets and
  // nodes without a context apply the increment themselves.
  if (c != nullptr && c->geometry != nullptr && !zrv2_is_internal_kind(node->kind()) &&
      node->kind() != kGKindScalableSet && node->kind() != kGKindUniScalableSet && node->kind() != kGKindSet) {
    zrv2_apply_geometry_increment(c, step, count);
    return;
  }
  node->apply_increment(step, count);
}

// Moves the drivers by the given increment and places the dependents again. Returns 1 when every
// placement succeeded; a help parameter outside its limits does not lower the result but is
// flagged on its reference.
int ZRV2_dependence_row::apply_driver_step(const ZRV2_inline_vector<ZRV2_g_node*, 4>& special,
                                           ZRV2_stack<ZRV2_g_node>& dependents, const double* step) {
  // Validity is judged afresh for each position, so flags from the previous one are cleared first.
  references.set_invalid(0);
  const int n = driver_freedoms();
  move_node(driver, step, n);
  // Further drivers take the same increment as the main one, as if all were moved together.
  for (ZRV2_g_node* w : further_drivers) move_node(w, step, n);
  // A spline that follows its interpolation points and stands alone takes the driver's new position
  // as its interpolation point and is solved again from its conditions; nothing else is placed.
  // When no point condition belongs to the driver, or other geometry depends on the spline (it
  // would be left where it was), the general placement below runs instead.
  if (dependents.count() <= 1 && dependent != nullptr && dependent->kind() == kGKindSpline &&
      (dependent->is_spline_rigid() != 0 || dependent->is_interpolated_spline() != 0) &&
      dependent->containing_set(0) == nullptr && zrv2_spline_state_word(dependent) == 0 &&
      zrv2_place_spline_point(dependent, driver) != 0)
    return 1;
  {
    // Marks what has moved, so that the special nodes can be tested for a dependence on it.
    ZRV2_auto_reset_flag moved(zrv2_walk::pool_of(driver));
    moved.mark(driver);
    for (ZRV2_g_node* w : further_drivers) moved.mark(w);
    for (ZRV2_g_node* x : special) {
      bool driven = false;
      zrv2_walk::for_all_links(x->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d != nullptr && is_plain_dependence_kind(d->kind) && moved.is_marked(zrv2_dependence_second_end(d)))
          driven = true;
      });
      // Offset roots shaped by a moved driver are refreshed before the dependents, which would
      // otherwise be placed from the old shape.
      if (driven) x->refresh_from_application(1, 0);
    }
  }
  int all = 1;
  for (std::size_t i = 0; i < dependents.count(); ++i) {
    ZRV2_g_node* const x = dependents.at(i);
    // The driver has already been moved and must not be placed over; copies are passed by as well.
    if (x == nullptr || x == driver || x->is_copy_g_node() != 0) continue;
    // A failure is remembered but the loop goes on, so the remaining dependents still follow the
    // driver.
    if (replace_dependent(x) == 0) all = 0;
  }
  return all;
}

int ZRV2_dependence_row::replace_dependent(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  ZRV2_subdiagram* const s = subdiagram();
  // Placement error must stay well below the step, or it would swamp the difference. For a linear
  // step of 1e-5 the tolerance is at most 1e-6, and lower if the subdiagram asks for a tighter
  // one.
  double limit = kPlacementFraction * linear_step;
  if (s != nullptr && s->tight_linear_tolerance > 0.0) limit = std::min(limit, s->tight_linear_tolerance);
  {
    lowered_placement_tolerance lowered(node->solve_state(), limit);
    if (node->refresh_from_application(1, 0) == 0) return 0;
  }
  // Equal parameters are brought up to date after the placement and before the limits are tested,
  // because the test reads the parameters.
  references.for_each([](ZRV2_row_ref* ref) {
    if (qualifies(ref->row)) ref->row->sync_equal_parameter();
  });
  // Help parameters on the placed curve must still lie within its limits (those of the record's own
  // curve when it is another one and either curve has an end extension).
  ZRV2_geometry* const placed = node->geometry_object();
  double upper = 0.0, lower = 0.0;
  // A curve without limits has no range to leave, so the placement counts as successful straight
  // away.
  if (placed == nullptr || !placed->limits(upper, lower)) return 1;
  const double tolerance = placed->parameter_tolerance();
  references.for_each([&](ZRV2_row_ref* ref) {
    if (!qualifies(ref->row)) return;
    ZRV2_row_help_parameter* const record = ref->row->help_parameter_of_node(node);
    if (record == nullptr) return;
    double u = upper, l = lower, tau = tolerance;
    ZRV2_geometry* const curve = record->curve;
    if (curve != nullptr && curve != placed) {
      const bool extended = placed->min_end_extension() != nullptr || placed->max_end_extension() != nullptr ||
                            curve->min_end_extension() != nullptr || curve->max_end_extension() != nullptr;
      if (extended) {
        curve->limits(u, l);
        tau = curve->parameter_tolerance();
      }
    }
    // A parameter flagged as changed with an end code follows the end of the curve: code 1 takes
    // the lower limit and code 2 the upper. This comes before the range test so that a moved end
    // does not count as a violation.
    if (record->changed != 0) {
      if (record->end_code == 1) record->parameter = l;
      if (record->end_code == 2) record->parameter = u;
    }
    // Being outside by more than the tolerance invalidates this reference alone; other rows can
    // still use the position. With limits 0 to 1 and tolerance 0.001, 1.0005 passes and 1.002 does
    // not.
    if (record->parameter > u + tau || record->parameter < l - tau) ref->invalid = 1;
  });
  return 1;
}

// Fills a vector as long as the Jacobian has rows, with each referenced row writing at its own
// equation indices. Rows that are invalid or do not qualify add nothing.
void ZRV2_dependence_row::reference_residuals(zrv2_vector& out, int size) {
  out.resize(size);
  out.set_zero();
  references.for_each([&](ZRV2_row_ref* ref) {
    if (ref->invalid == 0 && qualifies(ref->row)) ref->row->add_residuals(out);
  });
}

// Stores (perturbed - base) / h as column k of each valid reference. A backward step passes a
// negative h, so the sign comes out right: a change of -0.002 over -0.001 gives 2.
void ZRV2_dependence_row::store_difference_column(const zrv2_vector& perturbed, const zrv2_vector& base, int k,
                                                  double h) {
  if (k < 0 || k >= kDerivativeContextFreedoms || h == 0.0) return;
  const bool rigid_spline = dependent != nullptr && dependent->is_spline_rigid() != 0;
  const bool rho = driver != nullptr && driver->is_rho_variable() != 0;
  const double eps = relative_tolerance_of(dependent);
  ZRV2_subdiagram* const s = subdiagram();
  const double size = s != nullptr ? s->size : 1.0;
  references.for_each([&](ZRV2_row_ref* ref) {
    // An invalid reference keeps what an earlier step stored, so a forward difference survives
    // when only the backward position is invalid.
    if (ref->invalid != 0) return;
    ref->computed = 1;
    ZRV2_matrix_row* const row = ref->row;
    if (row == nullptr || row->chain_flag == 0) return;
    for (int e = 0; e < row->entry_count() && e < ref->derivatives.rows(); ++e) {
      const int i = row->equation_index(e);
      if (i < 0) continue;
      const double d = zrv2_residual_at(perturbed, i) - zrv2_residual_at(base, i);
      double q = d / h;
      // A change this small is treated as rounding noise, which division by a tiny step would blow
      // up. With size 100 and relative tolerance 1e-12, changes below 1e-10 become 0 for a rigid
      // spline; for a rho driver the tolerance is not scaled by the size.
      if ((rigid_spline && std::fabs(d) < size * eps) || (rho && std::fabs(d) < eps)) q = 0.0;
      ref->derivatives(e, k) = q;
    }
  });
}

bool ZRV2_dependence_row::needs_chain() {
  // A spline that is not rigid, driven by one of its control points, moves only where that point
  // reaches: a row whose help parameter on it lies outside the point's knot spans sees no change.
  if (dependent == nullptr || dependent->kind() != kGKindSpline || dependent->is_spline_rigid() != 0) return true;
  if (!zrv2_spline_driven_by_control_point(dependent, driver)) return true;
  // Two flags separate "no row sees a change" from "there was no row to ask"; only the first lets
  // the perturbation be skipped.
  bool needed = false, judged = false;
  references.for_each([&](ZRV2_row_ref* ref) {
    ZRV2_matrix_row* const row = ref != nullptr ? ref->row : nullptr;
    if (needed || row == nullptr) return;
    judged = true;
    ZRV2_d_node* const d = row->d_node();
    // A row without help parameters may depend on the whole spline, and a curve length depends on
    // the stretch between its two parameters, so a single parameter cannot rule out a change.
    if (row->help_parameter_count() == 0 || (d != nullptr && d->kind == CURVE_LENGTH)) {
      needed = true;
      return;
    }
    // A row that names no help parameter on the spline itself cannot be judged: it is chained.
    const ZRV2_row_help_parameter* const r = row->help_parameter_of_node(dependent);
    if (r == nullptr || zrv2_spline_parameter_moved_by(dependent, r->parameter, driver)) needed = true;
  });
  // With no row to judge yet the placements of the perturbation still run, as for any dependent.
  return needed || !judged;
}

// Works in a fixed order: base residuals, one perturbation for each free driver freedom, return to
// the start, then scattering. Scattering any earlier would use contexts of displaced geometry.
void ZRV2_dependence_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  ZRV2_subdiagram* const s = subdiagram();
  if (s == nullptr || dependent == nullptr || driver == nullptr || !needs_chain()) return;
  ZRV2_subdiagram_g_record* const record = s->record_of(driver);
  ZRV2_derivative_context* const cv = record != nullptr ? record->derivative_context.get() : nullptr;
  if (record == nullptr || cv == nullptr) return;
  // A rigid spline's shape is kept so that it can be put back without a further placement; the
  // snapshot of any other dependent stays empty and cannot restore.
  ZRV2_spline_snapshot snapshot(dependent);
  cv->reset(linear_resolution_of(dependent), angular_resolution_of(dependent));
  const int n = driver_freedoms();
  bool any_free = false;
  // With no free driver freedom there is no column to fill, so the placements are avoided
  // altogether.
  for (int f = 0; f < n; ++f)
    if (record->is_fixed(f) == 0) any_free = true;
  if (!any_free) return;
  // The rotation freedom is stepped by an angle and the others by a length; a circular pattern has
  // its rotation at index 2.
  const int rotation = driver->kind() == kGKindCircularPattern ? 2 : zrv2_rotation_freedom_index(driver->kind());

  // The side word is 0 while positions are being compared and goes back to 1 after the last
  // perturbation.
  dependence_info(0);
  references.set_invalid(0);
  const int size = jacobian.rows();
  zrv2_vector base;
  // The base has to be taken before anything moves, since all differences are measured from it.
  reference_residuals(base, size);

  // Kept inside the call: the Jacobian of every iteration collects them afresh.
  ZRV2_inline_vector<ZRV2_g_node*, 4> special;
  // Finds conics and splines with a dependent shape that are offset roots of the dependent's
  // drivers; apply_driver_step must refresh them before it places the dependents.
  zrv2_walk::for_all_links(dependent->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || !is_plain_dependence_kind(d->kind) || zrv2_dependence_first_end(d) != dependent) return;
    ZRV2_g_node* const second = zrv2_dependence_second_end(d);
    ZRV2_g_node* const root = second != nullptr ? second->get_offset_root() : nullptr;
    if (root != nullptr && (root->kind() == kGKindConic || root->kind() == kGKindSpline) && root->has_dependent_shape())
      special.push_back(root);
  });
  ZRV2_stack<ZRV2_g_node> dependents;
  {
    ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(dependent));
    collect_dependents(dependent, dependents, mark);
  }
  // Clears the marks of an earlier call, so that a reference for which no difference succeeds now
  // is not scattered with old values.
  references.set_computed(0);

  // Holds the drivers' current offset from the start, which lets move_to turn an absolute target
  // into an increment.
  double displacement[kDerivativeContextFreedoms] = {0, 0, 0, 0, 0, 0};
  auto move_to = [&](int k, double target) {
    double delta[kDerivativeContextFreedoms];
    for (int f = 0; f < kDerivativeContextFreedoms; ++f) {
      const double wanted = f == k ? target : 0.0;
      // After a step to +h in a freedom, asking for -h gives an increment of -2h. Turning to the
      // next freedom gives +h for this one, which brings it back to 0 in the same move.
      delta[f] = wanted - displacement[f];
      displacement[f] = wanted;
    }
    return apply_driver_step(special, dependents, delta);
  };
  bool perturbed = false;
  zrv2_vector moved;
  for (int k = 0; k < n; ++k) {
    if (record->is_fixed(k) != 0) continue;
    perturbed = true;
    const double h = k == rotation ? angular_step : linear_step;
    if (move_to(k, h) != 0) {
      reference_residuals(moved, size);
      store_difference_column(moved, base, k, h);
      // When every reference was valid the forward difference is enough. Otherwise the backward
      // step below serves those that left their limits.
      if (references.any_invalid() == 0) continue;
    }
    // Tried when the forward placement failed or left some reference invalid, for instance at a
    // curve's end. References valid here have their column overwritten by the backward difference.
    if (move_to(k, -h) != 0) {
      reference_residuals(moved, size);
      store_difference_column(moved, base, k, -h);
    }
  }
  // Set back before the return to the start, so the early return below cannot leave the rows with
  // the perturbation's side word.
  dependence_info(1);
  // Back to the start: a lone rigid spline (at most one special node) takes its saved shape and the
  // drivers move back directly; anything else is placed again, and a failure there leaves the
  // Jacobian untouched.
  if (special.size() <= 1 && dependents.count() <= 1 && snapshot.restore() != 0) {
    double back[kDerivativeContextFreedoms];
    for (int f = 0; f < kDerivativeContextFreedoms; ++f) back[f] = -displacement[f];
    // The snapshot has already put the spline back, so only the drivers still have to move.
    move_node(driver, back, n);
    for (ZRV2_g_node* w : further_drivers) move_node(w, back, n);
  } else if (move_to(-1, 0.0) == 0 || references.any_invalid() != 0) {
    return;
  }
  if (!perturbed) return;

  // Offset at which the driver's own entries begin in the context. With a start of 2, the
  // derivative for freedom 0 goes to slot 2, and those that would pass the last slot are dropped.
  const int start = zrv2_row_entry_start(this, driver, 1);
  references.for_each([&](ZRV2_row_ref* ref) {
    ZRV2_matrix_row* const row = ref->row;
    if (!qualifies(row) || ref->computed == 0) return;
    for (int e = 0; e < row->entry_count() && e < ref->derivatives.rows(); ++e) {
      const int i = row->equation_index(e);
      if (i < 0) continue;
      // The differences are by record freedom; an offset driver's own entries follow those of its
      // root curve outside the subdiagram, which is where the scatter reads them.
      for (int f = 0; f < kDerivativeContextFreedoms; ++f) cv->derivatives[f] = 0.0;
      for (int f = 0; f + start < kDerivativeContextFreedoms && f < ref->derivatives.cols(); ++f)
        cv->derivatives[f + start] = ref->derivatives(e, f);
      // One equation at a time: the context is filled, scattered into equation i and then filled
      // again for the next.
      zrv2_scatter_jacobian(this, jacobian, step_limits, i, driver, zrv2_row_solving_context(this, driver, cv));
    }
  });
}

// Passes the word on to the qualifying references only, the same rows whose residuals are
// compared.
void ZRV2_dependence_row::dependence_info(int side_word) {
  references.for_each([&](ZRV2_row_ref* ref) {
    if (qualifies(ref->row)) ref->row->dependence_info(side_word);
  });
}

// ---- ZRV2_cp_dependence_row ----

ZRV2_cp_dependence_row::ZRV2_cp_dependence_row(int first_equation, ZRV2_d_node* constraint_, ZRV2_node_list* list)
    : ZRV2_matrix_row(zrv2_c_record_of(constraint_), first_equation, list,
                      zrv2_walk::pool_of(constraint_ != nullptr ? constraint_->first_end_node() : nullptr), 2),
      constraint(constraint_) {
  // Unlike the dependence row above, this row keeps the equation indices it is given, one for x
  // and one for y.
  if (ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(constraint)) record->attach_row(this);
}

namespace {

// Reads the point and its control point, and fails without touching either output when an end
// lacks geometry or the index is outside the spline's control points.
bool cp_positions(ZRV2_d_node* d, ZRV2_vector_2d& q, ZRV2_vector_2d& k) {
  ZRV2_g_node* const point = d != nullptr ? d->first_end_node() : nullptr;
  ZRV2_g_node* const spline = d != nullptr ? d->second_end_node() : nullptr;
  ZRV2_geometry* const pg = point != nullptr ? point->geometry_object() : nullptr;
  ZRV2_geometry* const sg = spline != nullptr ? spline->geometry_object() : nullptr;
  const int j = d != nullptr ? d->cp_dependence_index() : -1;
  if (pg == nullptr || sg == nullptr || j < 0 || j >= sg->spline_control_point_count()) return false;
  pg->point_position(q, 1);
  sg->spline_control_point(k, j, 1);
  return true;
}

}  // namespace

void ZRV2_cp_dependence_row::add_residuals(zrv2_vector& residuals) {
  ZRV2_vector_2d q, k;
  // On failure both residuals keep what the vector held.
  if (!cp_positions(constraint, q, k)) return;
  zrv2_set_residual(residuals, equation_index(0), q.x - k.x);
  zrv2_set_residual(residuals, equation_index(1), q.y - k.y);
}

// Differentiates point minus control point in closed form: +1 for the point's shift, -1 for the
// spline's, plus the effect of turning and, in a scalable set, scaling the spline about its
// centre.
void ZRV2_cp_dependence_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  ZRV2_vector_2d q, k;
  if (!cp_positions(constraint, q, k)) return;
  ZRV2_g_node* const point = constraint->first_end_node();
  ZRV2_g_node* const spline = constraint->second_end_node();
  ZRV2_subdiagram* const s = subdiagram();
  ZRV2_derivative_context* const cd = zrv2_g_node_derivative_context(s, point);
  ZRV2_derivative_context* const cv = zrv2_g_node_derivative_context(s, spline);
  // Arm from the spline's centre to the control point; turning and scaling move the point in
  // proportion to it.
  const double v[2] = {k.x - (cv != nullptr ? cv->centre.x : 0.0), k.y - (cv != nullptr ? cv->centre.y : 0.0)};
  const double w[2] = {v[1], -v[0]};  // clockwise quarter turn
  // Turn and scale columns are measured in units of length, so their entries are divided by this
  // scale; a zero scale counts as 1.
  const double rho = cv != nullptr && cv->length_scale != 0.0 ? cv->length_scale : 1.0;
  const double lin = linear_resolution_of(spline), ang = angular_resolution_of(spline);
  const ZRV2_subdiagram_g_record* const carrier = zrv2_row_record_of(this, spline->get_copy_source());
  // Decides whether the scale entry applies: the record found for the spline's copy source has to
  // belong to a scalable set.
  const bool in_scalable_set =
      carrier != nullptr && carrier->g_node != nullptr && carrier->g_node->kind() == kGKindScalableSet;
  for (int e = 0; e < 2; ++e) {
    const int i = equation_index(e);
    if (i < 0) continue;
    if (cd != nullptr) {
      // The same context serves both equations, so it is reset each time; otherwise the x entry
      // would still be there when y is scattered.
      cd->reset(lin, ang);
      cd->derivatives[e] = 1.0;
    }
    if (cv != nullptr) {
      cv->reset(lin, ang);
      cv->derivatives[e] = -1.0;
      // With v = (3, 1) and a scale of 2, w is (1, -3), so the x equation gets -0.5 and the y
      // equation 1.5.
      cv->derivatives[2] = -w[e] / rho;
      if (in_scalable_set) cv->derivatives[3] = -v[e] / rho;
    }
    for (ZRV2_g_node* g : {point, spline}) {
      ZRV2_derivative_context* const c = g == point ? cd : cv;
      // An end without a derivative context contributes no entries; the other end is still
      // scattered.
      if (c != nullptr) zrv2_scatter_jacobian(this, jacobian, step_limits, i, g, zrv2_row_solving_context(this, g, c));
    }
  }
}

int ZRV2_cp_dependence_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double) {
  for (int e = 0; e < entry_count(); ++e) {
    const int i = equation_index(e);
    if (i < 0) continue;
    // An index past the end of the residuals counts as not satisfied, and so does a residual that
    // is not a number, because the comparison is negated.
    if (i >= residuals.size() || !(std::fabs(residuals[i]) < linear_tolerance)) return 0;
  }
  return 1;
}

// Answers for the spline end only, not for the point. Originals are compared, so a copy of the
// spline matches too.
int ZRV2_cp_dependence_row::involves_geometry(ZRV2_g_node* node) {
  ZRV2_g_node* const spline = constraint != nullptr ? constraint->second_end_node() : nullptr;
  if (node == nullptr || spline == nullptr) return 0;
  return node->get_original() == spline->get_original() ? 1 : 0;
}
