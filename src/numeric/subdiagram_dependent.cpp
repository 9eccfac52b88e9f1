// Dependent-equation analysis of a subdiagram: the relaxing Newton variant (analysis_solve), the
// choice of a dependent equation to relax, the classification of a group whose Jacobian rank does
// not account for its equations, and the renumbering passes they share. Every renumbering walks the
// main row list backwards, from its last row to its first.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/inline_vector.h"
#include "geometry/analysis/jiggle.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/maths_handover.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/help_point_release.h"
#include "nodes/node_reads.h"
#include "nodes/v_node.h"
#include "numeric/matrix_row.h"
#include "numeric/formed_jacobian.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

namespace Tarnis::zrv2::matrix::v1 {
// The rank analysis and the truncated least-squares step of the numerical solver's matrix layer.
int rank_analysis(const matrix& a, ZRV2_manager_globals* kit, int* marks, double* ratio, int* gap, int strict,
                  int use_gap, int mode);
int solve_pseudo_inverse(const matrix& a, const vector& b, vector& x, ZRV2_manager_globals* kit);
}  // namespace Tarnis::zrv2::matrix::v1

namespace mx = Tarnis::zrv2::matrix::v1;

// The reference perturbation of one dependent-equation analysis: fixed reference geometry moved a
// little so that a degenerate configuration does not pass for a dependent one. The destructor undoes
// it on every way out of the analysis.
class ZRV2_reference_jiggle {
 public:
  explicit ZRV2_reference_jiggle(ZRV2_subdiagram* owner);
  ~ZRV2_reference_jiggle();
  ZRV2_reference_jiggle(const ZRV2_reference_jiggle&) = delete;
  ZRV2_reference_jiggle& operator=(const ZRV2_reference_jiggle&) = delete;

  ZRV2_subdiagram* subdiagram = nullptr;
  int step = 1;                     // 1 .. 10, then 1 again
  ZRV2_stack<ZRV2_g_node> jiggled;  // the geometry moved, newest first
  // Dimensions between fixed geometries of one set whose help points were released, with the ends
  // released (bits as zrv2_release_unfixed_help_points answers them).
  ZRV2_inline_vector<std::pair<ZRV2_d_node*, int>, 4> released;
};

namespace {

constexpr int kLargeGroup = 210;      // beyond it the group is classified without relaxation
constexpr int kVeryLargeGroup = 500;  // beyond it the group counts as over-defined at once
constexpr int kInnerIterations = 40;
constexpr int kLineSearchTrials = 20;
constexpr double kTinyClip = 1e-4;  // the first clip factor below it jiggles instead of stepping
// Progress test of the direct solve: an accepted step that the line search had to shorten and that
// took less than this share off the residual makes no headway; two in a row mean the iteration has
// stalled at the nearest place the equations allow (a target out of reach), and the solve gives up
// as a failing line search would, without the halvings that would only confirm it.
constexpr double kStalledReduction = 0.05;
constexpr int kStalledSteps = 2;
constexpr double kInverseTwoPi = 0.15915494309189535;
constexpr std::uint32_t kOptionalDimensionFlag = 0x1000;  // d_node flag: a dimension that may be dropped
constexpr int kAutomaticConstrainingEvaluation = 8;
constexpr int kSupportLeaveAlone = 4;

bool is_proper_kind(int kind) { return zrv2_node_reads::is_public_kind(kind); }

// Calls f(row) for every row of the list, from the last row to the first.
template <class F>
void for_rows_backward(ZRV2_row_list& list, F&& f) {
  ZRV2_node* const head = list.head;
  if (head == nullptr) return;
  ZRV2_node* n = head->prev != nullptr ? head->prev : head;
  const ZRV2_node* const last = n;
  do {
    ZRV2_node* const before = n->prev;
    f(static_cast<ZRV2_matrix_row*>(n));
    if (n == head) break;
    n = before;
  } while (n != nullptr && n != last);
}

// Whether the dimension row's d_node joins the relaxing solve in pass n (0-4); rows of other kinds
// stay out in every pass.
int held_back_in_pass(ZRV2_matrix_row* row, int n) {
  if (row->row_type() != kRowDimension) return 1;
  ZRV2_d_node* const d = row->d_node();
  if (d == nullptr) return 1;
  const bool equal_group = d->get_equal_group_node() != nullptr;
  if (zrv2_is_valued_kind(d->kind) != 0 && !d->test_flag(kOptionalDimensionFlag) && !equal_group &&
      d->is_renormalised_distance() == 0)
    return 1;
  bool joins = false;
  switch (n) {
    case 0:
      joins =
          d->kind == PARALLEL || d->kind == SYMMETRY || d->kind == CONCENTRIC || d->test_flag(ZRV2_d_node::kIdentity);
      break;
    case 1:
      joins = d->get_star_node() != nullptr || d->kind == PERPENDICULAR || d->equation_count() > 1;
      break;
    case 2:
      joins = d->kind != TANGENT && !equal_group;
      break;
    case 3:
      joins = d->kind == TANGENT;
      break;
    case 4:
      joins = equal_group;
      break;
    default:
      break;
  }
  return joins ? 0 : 1;
}

bool has_code(ZRV2_matrix_row* row, std::int32_t code) {
  for (int i = 0, n = row->entry_count(); i < n; ++i)
    if (row->equation_index(i) == code) return true;
  return false;
}

}  // namespace

// ---- keep flags and numbering ----

bool ZRV2_subdiagram::row_kept(ZRV2_matrix_row* row) const {
  return std::find(kept_rows.begin(), kept_rows.end(), row) != kept_rows.end();
}

void ZRV2_subdiagram::keep_row(ZRV2_matrix_row* row) {
  if (row != nullptr && !row_kept(row)) kept_rows.push_back(row);
}

void ZRV2_subdiagram::update_matrix_size() { matrix_size = std::max(variable_count, equation_count); }

void ZRV2_subdiagram::number_active_rows() {
  int next = 0;
  for_rows_backward(rows, [&](ZRV2_matrix_row* row) {
    for (int i = 0, n = row->entry_count(); i < n; ++i)
      if (row->equation_index(i) != kEquationDeactivated) row->set_equation_index(i, next++);
  });
  equation_count = next;
  update_matrix_size();
}

int ZRV2_subdiagram::renumber_equations(bool (*keep)(std::int32_t code)) {
  int next = 0;
  for_rows_backward(rows, [&](ZRV2_matrix_row* row) {
    for (int i = 0, n = row->entry_count(); i < n; ++i)
      if (keep(row->equation_index(i))) row->set_equation_index(i, next++);
  });
  equation_count = next;
  update_matrix_size();
  return next;
}

void ZRV2_subdiagram::number_rows_with_code(std::int32_t code) {
  for_rows_backward(rows, [&](ZRV2_matrix_row* row) {
    if (row->entry_count() > 0 && row->equation_index(0) == code)
      equation_count += row->number_all_equations(equation_count);
  });
  update_matrix_size();
}

int ZRV2_subdiagram::drop_optional_rows() {
  bool any = false;
  rows.for_each([&](ZRV2_matrix_row* row) {
    ZRV2_d_node* const d = row->d_node();
    if (d != nullptr && (d->is_renormalised_distance() != 0 || d->test_flag(kOptionalDimensionFlag))) any = true;
  });
  if (!any) return 0;
  int next = 0;
  for_rows_backward(rows, [&](ZRV2_matrix_row* row) {
    ZRV2_d_node* const d = row->d_node();
    if (d != nullptr && (d->is_renormalised_distance() != 0 || d->test_flag(kOptionalDimensionFlag)))
      row->set_all_equation_indices(kEquationInactive);
    else next += row->number_all_equations(next);
  });
  equation_count = next;
  update_matrix_size();
  return 1;
}

// ---- small tests ----

int ZRV2_subdiagram::surplus_freedom_test() {
  if (variable_count < equation_count) return 1;
  if (fixed_code_count == radius_freedom_count && variable_count < equation_count + 3 && rigid_motion_test()) return 1;
  return 0;
}

int ZRV2_subdiagram::constraints_satisfied(ZRV2_subdiagram_c_record** failing) {
  for (const auto& owned : constraint_records) {
    ZRV2_subdiagram_c_record* const record = owned.get();
    if (record == nullptr || record->row == nullptr || record->node == nullptr) continue;
    ZRV2_d_node* const d = record->node->to_d_node();
    const int satisfied =
        d != nullptr ? d->check_satisfied_in_mode(3, 0, 0) : record->node->check_satisfied(context, 0);
    if (satisfied == 0) {
      if (failing != nullptr) *failing = record;
      return 0;
    }
  }
  return 1;
}

int ZRV2_subdiagram::singular_steps_allowed() {
  if (counts == nullptr || counts->parametrics < 2) return 0;
  for (const auto& owned : constraint_records) {
    ZRV2_subdiagram_c_record* const record = owned.get();
    ZRV2_d_node* const d = record != nullptr && record->node != nullptr ? record->node->to_d_node() : nullptr;
    if (d == nullptr || d->kind != DISTANCE) continue;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (a == nullptr || b == nullptr || a->kind() != kGKindParametric || b->kind() != kGKindParametric) continue;
    if (contains_g_node(a, 0, 1) == 0 || contains_g_node(b, 0, 1) == 0) continue;
    if (a->identity_class > 0 && a->identity_class == b->identity_class) continue;
    ZRV2_geometry* const ga = a->geometry_object();
    ZRV2_geometry* const gb = b->geometry_object();
    if (ga != nullptr && gb != nullptr && ga->discontinuity_count() + gb->discontinuity_count() > 0) return 1;
  }
  return 0;
}

void ZRV2_subdiagram::sync_shared_geometry(ZRV2_g_node* g) {
  ZRV2_subdiagram_g_record* const source = g != nullptr ? record_of(g) : nullptr;
  ZRV2_geometry* const moved = g != nullptr ? g->geometry_object() : nullptr;
  if (source == nullptr || moved == nullptr) return;
  auto sync = [&](ZRV2_subdiagram_g_record* record) {
    if (record == nullptr || record == source || record->g_node == nullptr) return;
    ZRV2_g_node* const other = record->g_node;
    ZRV2_geometry* const target = other->geometry_object();
    if (target == nullptr || other->identity_class <= 0 || other->identity_class != g->identity_class) return;
    // Only geometry that takes its columns from the same freedoms follows.
    const int n = std::min(record->freedom_count, source->freedom_count);
    for (int i = 0; i < n; ++i)
      if (*record->column_ptr(i) != *source->column_ptr(i)) return;
    target->move_to_identical(moved);
  };
  for (auto& record : primary_records) sync(record.get());
  for (auto& record : secondary_records)
    if (record != nullptr && record->g_node != nullptr && record->g_node->is_fixed_or_frozen() != 0) sync(record.get());
}

// ---- the reference perturbation of one analysis ----

ZRV2_reference_jiggle::ZRV2_reference_jiggle(ZRV2_subdiagram* owner) : subdiagram(owner) {
  if (subdiagram == nullptr || subdiagram->seed == nullptr) return;
  ZRV2_manager_globals* const context = subdiagram->context;
  ZRV2_solve_state* const state = subdiagram->seed->solve_state();
  auto is_secondary = [&](ZRV2_g_node* g) { return subdiagram->contains_g_node(g, 1, 0) != 0; };
  auto jiggle = [&](ZRV2_g_node* g) {
    for (std::size_t i = 0; i < jiggled.count(); ++i)
      if (jiggled.at(i) == g) return;
    ZRV2_jiggle settings;
    settings.rotate = 1;
    settings.translate = 1;
    settings.context = context;
    settings.solve_state = state;
    settings.factor = 0.1 * step;
    ZRV2_transform_2d t;
    zrv2_jiggle_transform(settings, t, step);
    step = step >= 10 ? 1 : step + 1;
    g->accumulate_transform(t);
    jiggled.push(g);
    subdiagram->sync_shared_geometry(g);
  };
  auto fixed_proper = [&](ZRV2_g_node* g) {
    return g != nullptr && is_proper_kind(g->kind()) && g->is_fixed_or_frozen() != 0 && is_secondary(g);
  };
  // Fixed POINT partners of the primary geometry (and of set members) that have not moved.
  auto partners_of = [&](ZRV2_g_node* g) {
    zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      ZRV2_geometry* const geometry = far != nullptr ? far->geometry_object() : nullptr;
      if (far != nullptr && far->kind() == kGKindPoint && fixed_proper(far) && geometry != nullptr &&
          geometry->all_records_identity())
        jiggle(far);
    });
  };
  for (auto& record : subdiagram->primary_records) {
    ZRV2_g_node* const g = record != nullptr ? record->g_node : nullptr;
    if (g == nullptr) continue;
    partners_of(g);
    if (ZRV2_node_list* const members = g->member_list(); members != nullptr && members->head != nullptr) {
      ZRV2_node* n = members->head;
      do {
        if (ZRV2_g_node* const m = n->as_g_node()) partners_of(m);
        n = n->next;
      } while (n != nullptr && n != members->head);
    }
  }
  for (auto& record : subdiagram->secondary_records) {
    ZRV2_g_node* const g = record != nullptr ? record->g_node : nullptr;
    if (fixed_proper(g)) jiggle(g);
  }
  // A dimension between two fixed geometries of one set lets its help points slide while the set
  // is perturbed: only those the host has not fixed are released, and they are then checked within
  // the context record's linear resolution like every other satisfied constraint, so no separate
  // help-point tolerance is kept.
  for (auto& record : subdiagram->secondary_records) {
    ZRV2_g_node* const g = record != nullptr ? record->g_node : nullptr;
    if (!fixed_proper(g)) continue;
    ZRV2_g_node* const set = g->containing_set(0);
    if (set == nullptr) continue;
    zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (d == nullptr || !fixed_proper(far) || far->containing_set(0) != set || !d->has_help_points()) return;
      if (const int ends = zrv2_release_unfixed_help_points(d); ends != 0) released.push_back({d, ends});
    });
  }
}

ZRV2_reference_jiggle::~ZRV2_reference_jiggle() {
  for (auto& [d, ends] : released) zrv2_hold_released_help_points(d, ends);
  while (ZRV2_g_node* const g = jiggled.pop()) {
    g->reset_current_transform(0);
    g->propagate_transform();
  }
}

// ---- the relaxing Newton variant ----

int ZRV2_subdiagram::analysis_solve(int solve_mode, int check) {
  if (rows.head == nullptr) return 1;
  const double linear = zrv2_linear_resolution(context);
  const double angular = zrv2_angular_resolution(context);
  const double epsilon = zrv2_relative_tolerance(context);
  tight_linear_tolerance = std::max(epsilon * tolerance_size, linear);
  tight_angular_tolerance = std::max(epsilon * tolerance_size, angular * tolerance_size * kInverseTwoPi);
  update_linked_values();
  const bool singular = singular_steps_allowed() != 0;
  bool clip_jiggled = false;
  bool freed_parameters = false;

  struct end_solve_guard {
    ZRV2_row_list& rows;
    ~end_solve_guard() {
      rows.for_each([](ZRV2_matrix_row* row) { row->end_solve(); });
    }
  } ends{rows};

  const int passes = solve_mode == 1 ? 5 : 1;
  int last = -1;
  bool rerun = false;  // a pass runs again after a relaxed equation came back
  for (int pass = 0; pass < passes; ++pass) {
    // Rows held back so far may join in this pass.
    if (solve_mode == 1 && !rerun) {
      bool changed = false;
      rows.for_each([&](ZRV2_matrix_row* row) {
        if (row->active_equation_count() > 0 || row->entry_count() == 0) return;
        if (row->equation_index(0) != kEquationInactive) return;  // a relaxed row waits
        if (held_back_in_pass(row, pass) != 0) return;
        equation_count += row->number_all_equations(equation_count);
        changed = true;
      });
      if (!changed) continue;
    }
    rerun = false;
    update_matrix_size();
    rows.for_each([](ZRV2_matrix_row* row) {
      row->reset_parameter_at_discontinuity();
      row->reset_discontinuity_checks();
    });
    const int n = matrix_size;
    mx::vector residuals(n);
    double e = residual_norm(residuals);
    bool converged = false;
    // Work of the iterations, kept across them: a large group's Jacobian is formed sparsely into
    // lists that keep their structure from one iteration to the next.
    zrv2_formed_jacobian jacobian;
    mx::vector limits(variable_count);
    int stalled_steps = 0;  // accepted, shortened steps in a row that made no headway
    for (int k = 0; k < kInnerIterations; ++k) {
      const end_solve_guard iteration_ends{rows};  // every row ends the iteration, however it ends
      bool recompute = false;
      rows.for_each([&](ZRV2_matrix_row* row) { row->fix_parameter_sides(); });
      rows.for_each([&](ZRV2_matrix_row* row) { recompute = row->clear_parameter_flag() != 0 || recompute; });
      if (recompute) e = residual_norm(residuals);
      if (is_converged(residuals, 1) != 0 && (constraints_satisfied(nullptr) != 0 || is_converged(residuals, 0) != 0)) {
        converged = true;
        break;
      }
      recompute = false;
      rows.for_each([&](ZRV2_matrix_row* row) { recompute = row->find_touching_points() != 0 || recompute; });
      if (recompute) e = residual_norm(residuals);

      limits.resize(variable_count);
      jacobian.form(*this, limits);
      mx::vector right(equation_count);
      for (int r = 0; r < equation_count; ++r) right[r] = residuals[r];
      mx::vector step(variable_count);
      bool stepped = jacobian.solve(equation_count, variable_count, right, step, context);

      // Relaxation after a failed step (modes 1 and 2); 0 leaves the iterations.
      auto relax = [&]() {
        ZRV2_matrix_row* row = nullptr;
        int position = 0;
        if (relax_dependent_equation(jacobian, solve_mode, 1, &row, &position) == 0) return false;
        update_matrix_size();
        jiggle(1.0);
        residuals.resize(matrix_size);
        e = residual_norm(residuals);
        return true;
      };
      if (!stepped) {
        if (solve_mode != 0) {
          if (!relax()) break;
          continue;
        }
        if (variable_count < equation_count || !singular) break;
        if (mx::solve_pseudo_inverse(jacobian.leading_block(equation_count, variable_count), right, step, context) == 0)
          break;
      }
      // Clipping by the step limits.
      double s = 1.1;
      for (int i = 0; i < variable_count && i < limits.size(); ++i)
        if (std::fabs(step[i]) > limits[i]) s = std::min(s, limits[i] / std::fabs(step[i]));
      if (s < kTinyClip && !clip_jiggled) {
        clip_jiggled = true;
        jiggle(1.0);
        e = residual_norm(residuals);
        continue;
      }
      if (s < 1.0) step.scale_by(s);
      bool accepted = false;
      bool shortened = false;
      const double before = e;
      if (limit_size_steps(step, 1) != 0) {
        const double threshold = 0.99 * e;
        for (int trial = 0; trial < kLineSearchTrials; ++trial) {
          apply_step(step);
          e = residual_norm(residuals);
          if (e <= threshold) {
            accepted = true;
            shortened = trial > 0;
            break;
          }
          mx::vector back(step);
          back.scale_by(-1.0);
          // The next trial refreshes the alignments at its own place before anything reads them; the
          // last step back leaves them refreshed for the residual after the search.
          apply_step(back, trial + 1 == kLineSearchTrials ? 1 : 0);
          step.scale_by(0.5);
        }
      }
      if (!accepted) {
        e = residual_norm(residuals);
        // A parameter a limit fixed may be what holds the step back: freed once, it moves again.
        if (!freed_parameters) {
          freed_parameters = true;
          bool any = false;
          rows.for_each([&](ZRV2_matrix_row* row) { any = row->clear_parameter_changed() != 0 || any; });
          if (any) continue;
        }
        if (solve_mode == 0) break;
        if (!relax()) break;
        continue;
      }
      if (solve_mode == 0) {
        stalled_steps = shortened && e > (1.0 - kStalledReduction) * before ? stalled_steps + 1 : 0;
        if (stalled_steps >= kStalledSteps && is_converged(residuals, 1) == 0) break;
      }
      rows.for_each([](ZRV2_matrix_row* row) { row->reset_parameter_cache(); });
      bool bounds = false;
      rows.for_each([&](ZRV2_matrix_row* row) { bounds = row->check_parameter_bounds(step, 1) != 0 || bounds; });
      if (!bounds) rows.for_each([&](ZRV2_matrix_row* row) { bounds = row->clear_parameter_flag() != 0 || bounds; });
      if (bounds) e = residual_norm(residuals);
    }
    if (!converged) converged = is_converged(residuals, 1) != 0;
    if (!converged) return 0;
    last = 1;
    // A relaxed equation whose constraint still fails comes back.
    ZRV2_subdiagram_c_record* failing = nullptr;
    if (check != 0 && constraints_satisfied(&failing) == 0 && failing != nullptr) {
      ZRV2_matrix_row* const row = failing->row;
      if (row == nullptr || (!has_code(row, kEquationSetAsideOne) && !has_code(row, kEquationSetAsideTwo))) return 0;
      const std::int32_t complement = ~solve_mode;
      if (relaxed_equation != 0) {
        int next = 0;
        for_rows_backward(rows, [&](ZRV2_matrix_row* r) {
          for (int i = 0, m = r->entry_count(); i < m; ++i) {
            const std::int32_t code = r->equation_index(i);
            if (code == kEquationInactive || code == kEquationDeactivated) continue;
            if (code == complement && r != row) continue;
            if (code == complement) keep_row(row);
            r->set_equation_index(i, next++);
          }
        });
        equation_count = next;
      } else {
        equation_count += row->number_all_equations(equation_count);
        keep_row(row);
      }
      update_matrix_size();
      jiggle(1.0);
      --pass;  // the same pass runs again
      rerun = true;
      continue;
    }
    if (solve_mode != 1) return 1;
  }
  return last == -1 ? 1 : last;
}

int ZRV2_subdiagram::relax_dependent_equation(zrv2_formed_jacobian& jacobian, int solve_mode, int gap,
                                              ZRV2_matrix_row** row_out, int* position_out) {
  if (mode != 0) return 0;
  std::vector<int> marks(static_cast<std::size_t>(jacobian.size()), 0);
  int measured_gap = 0;
  const int rank = jacobian.rank_analysis(context, marks.data(), nullptr, &measured_gap, 0, gap, 0);
  int d = equation_count - rank;
  if (gap != 0) d -= measured_gap;
  if (d <= 0) return 0;
  auto dependent = [&](std::int32_t code) {
    return code >= 0 && code < static_cast<std::int32_t>(marks.size()) && marks[static_cast<std::size_t>(code)] == 0;
  };
  ZRV2_matrix_row* chosen = nullptr;
  int position = -1;
  // Rows from the last equation backwards.
  std::vector<ZRV2_matrix_row*> order;
  for_rows_backward(rows, [&](ZRV2_matrix_row* r) { order.push_back(r); });
  std::reverse(order.begin(), order.end());
  if (d > 1) {
    for (ZRV2_matrix_row* r : order) {
      if (row_kept(r) || r->entry_count() == 0 || r->entry_count() > d || r->is_removable(0) == 0) continue;
      bool all = true;
      for (int i = 0; i < r->entry_count() && all; ++i) all = dependent(r->equation_index(i));
      if (all) {
        chosen = r;
        position = -1;
        break;
      }
    }
  }
  if (chosen == nullptr) {
    std::int32_t best = -1;
    for (ZRV2_matrix_row* r : order) {
      if (row_kept(r) || r->entry_count() != 1 || r->is_removable(0) == 0) continue;
      const std::int32_t code = r->equation_index(0);
      if (dependent(code) && code > best) {
        best = code;
        chosen = r;
        position = -1;
      }
    }
  }
  if (chosen == nullptr) {
    for (ZRV2_matrix_row* r : order) {
      if (row_kept(r) || r->entry_count() < 2 || r->is_removable(1) == 0) continue;
      for (int i = r->entry_count() - 1; i >= 0 && chosen == nullptr; --i)
        if (dependent(r->equation_index(i))) {
          chosen = r;
          position = i;
        }
      if (chosen != nullptr) {
        relaxed_equation = 1;
        break;
      }
    }
  }
  if (chosen == nullptr) return 0;
  if (solve_mode == 3) chosen->deactivate_equation(position, 1, 0);
  else chosen->set_equation_indices(position, ~solve_mode);
  if (row_out != nullptr) *row_out = chosen;
  if (position_out != nullptr) *position_out = position;
  renumber_equations([](std::int32_t code) { return code >= 0; });
  return d;
}

int ZRV2_subdiagram::classify_large(int rank, int /*gap*/) {
  if (variable_count > kVeryLargeGroup || variable_count < equation_count) return 1;
  if (rank == equation_count) return 2;
  const int equations = equation_count;
  int dropped = 0;
  int next = 0;
  for_rows_backward(rows, [&](ZRV2_matrix_row* row) {
    if (row->is_driving() != 0) {
      next += row->number_all_equations(next);
    } else {
      dropped += row->entry_count();
      row->set_all_equation_indices(kEquationInactive);
    }
  });
  equation_count = next;
  update_matrix_size();
  int result = 2;
  if (dropped > 0) {
    int reduced_gap = 0;
    const int reduced_rank = rank_test(nullptr, nullptr, &reduced_gap, 0, 0);
    if (next - reduced_gap - reduced_rank < equations - rank) result = 1;
  }
  number_active_rows();
  return result;
}

// ---- the classification ----

int ZRV2_subdiagram::analyse_dependent_equations(int /*report*/, int rank, int gap) {
  // 1.
  if (variable_count > kLargeGroup) return classify_large(rank, gap);
  int a = rank;
  int g = gap;
  // 2. Only driving rows take part.
  int set_aside = 0;
  {
    int next = 0;
    for_rows_backward(rows, [&](ZRV2_matrix_row* row) {
      if (row->is_driving() != 0) {
        next += row->number_all_equations(next);
      } else {
        row->set_all_equation_indices(kEquationInactive);
        ++set_aside;
      }
    });
    equation_count = next;
    update_matrix_size();
  }
  // 3. Fixed references move a little for the analysis; undone on every way out.
  ZRV2_reference_jiggle perturbation(this);
  const bool allow_occurrence = zrv2_allow_num_occ(context) != 0;
  // 4.
  const bool solved = equation_count == 0 || analysis_solve(0, 1) != 0;
  if (solved) {
    int h = 0;
    const int r = rank_test(nullptr, nullptr, &h, 0, 1);
    bool measured = false;
    if (set_aside == 0) {
      a = r;
      g = h;
      measured = true;
    }
    if (h == 0 && r == equation_count) {
      number_active_rows();
      check_nondriving_alignment();
      if (!measured) a = rank_test(nullptr, nullptr, &g, 0, 0);
      if (a + g == equation_count) return 2;
      if (a == equation_count && surplus_freedom_test() == 0) return 2;
      return 0;
    }
    if (!allow_occurrence) {
      number_active_rows();
      if (!measured) a = rank_test(nullptr, nullptr, &g, 0, 0);
      return a == equation_count ? 3 : 0;
    }
  } else if (!allow_occurrence) {
    // 5.
    number_active_rows();
    return 0;
  }
  // 6.
  ZRV2_idimension_system* const system = seed != nullptr ? seed->dimension_system() : nullptr;
  if (system != nullptr && system->evaluation_kind == kAutomaticConstrainingEvaluation &&
      (context == nullptr ||
       context->option(ZRV2_option_table::AUTOCON_CONSTRAINTS) != ZRV_OP_AUTOCON_MAX_CONSTRAINTS)) {
    number_active_rows();
    return 0;
  }
  if (mode != 0) {
    number_active_rows();
    return solved && rank_test(nullptr, nullptr, nullptr, 0, 0) == equation_count ? 3 : 0;
  }
  // 7. Relaxation from nothing: rows join pass by pass.
  rows.for_each([](ZRV2_matrix_row* row) { row->set_all_equation_indices(kEquationInactive); });
  kept_rows.clear();
  equation_count = 0;
  relaxed_equation = 0;
  if (analysis_solve(1, 1) == 0) {
    number_active_rows();
    if (surplus_freedom_test() != 0) return 0;
    if (a + g == equation_count || a != equation_count || drop_optional_rows() == 0) {
      number_active_rows();
      return 1;
    }
    int result = 1;
    if (analysis_solve(0, 1) != 0) {
      int h = 0;
      const int r = rank_test(nullptr, nullptr, &h, 0, 1);
      if (h == 0 && r == equation_count) result = 2;
    }
    number_active_rows();
    return result;
  }
  // 8. Relax dependent equations one by one.
  kept_rows.clear();
  if (relaxed_equation != 0) renumber_equations([](std::int32_t code) { return code != kEquationInactive; });
  else number_rows_with_code(kEquationSetAsideOne);
  int passes = 0;
  bool failed = false;
  {
    zrv2_formed_jacobian jacobian;
    mx::vector limits(variable_count);
    jacobian.form(*this, limits);
    int found = relax_dependent_equation(jacobian, 3, 0, nullptr, nullptr);
    while (found > 0) {
      ++passes;
      jiggle(1.0);
      if (analysis_solve(2, 1) == 0) failed = true;
      kept_rows.clear();
      if (relaxed_equation != 0) {
        // From 0: every equation still taking part, and after a failed solve the deactivated ones.
        int next = 0;
        for_rows_backward(rows, [&](ZRV2_matrix_row* row) {
          for (int i = 0, m = row->entry_count(); i < m; ++i) {
            const std::int32_t code = row->equation_index(i);
            if (code == kEquationInactive || (code == kEquationDeactivated && !failed)) continue;
            if (code == kEquationDeactivated) row->deactivate_equation(i, 0, 2);
            row->set_equation_index(i, next++);
          }
        });
        equation_count = next;
      } else {
        // On from the count: rows relaxed in mode 2, and after a failed solve the deactivated rows.
        for_rows_backward(rows, [&](ZRV2_matrix_row* row) {
          if (row->entry_count() == 0) return;
          const std::int32_t code = row->equation_index(0);
          if (code == kEquationDeactivated && failed) row->deactivate_equation(-1, 0, 2);
          if (code == kEquationSetAsideTwo || (code == kEquationDeactivated && failed))
            equation_count += row->number_all_equations(equation_count);
        });
      }
      update_matrix_size();
      if (found == 1 || failed) break;
      limits.resize(variable_count);
      jacobian.form(*this, limits);
      if (context != nullptr && context->force_abort == 2) context->abort_flag = 1;
      if (zrv2_poll_abort_by_option(context, 0) != 0) return 1;
      found = relax_dependent_equation(jacobian, 3, 0, nullptr, nullptr);
    }
  }
  // 9. The final classification.
  const int before = equation_count;
  const int t = rank_test(nullptr, nullptr, nullptr, 0, 0);
  renumber_equations([](std::int32_t code) { return code != kEquationDeactivated; });
  const int w = rank_test(nullptr, nullptr, nullptr, 0, 0);
  int result = 0;
  if (passes == 0 || failed) {
    if (variable_count < equation_count) result = 0;
    else result = (equation_count - before) == (w - t) ? 3 : 1;
    if (fixed_code_count == radius_freedom_count && variable_count < equation_count + 3 && rigid_motion_test())
      result = 0;
  } else {
    result = w == equation_count ? 2 : 0;
  }
  // The supported geometry is not reset to its supports before this solve nor released after it:
  // the solve starts where the relaxation left it.
  if (passes > 0 && (result == 2 || result == 3) && system != nullptr && has_supported_geometry(system)) {
    if (analysis_solve(0, 0) != 0 && constraints_satisfied(nullptr) == 0) result = 0;
  }
  return result;
}

// Supported geometry (support records in the leave-alone mode) among the group's nodes.
bool ZRV2_subdiagram::has_supported_geometry(ZRV2_idimension_system* /*system*/) {
  for (auto& record : primary_records) {
    ZRV2_g_node* const g = record != nullptr ? record->g_node : nullptr;
    if (g != nullptr && g->support_mode() == kSupportLeaveAlone) return true;
  }
  return false;
}
