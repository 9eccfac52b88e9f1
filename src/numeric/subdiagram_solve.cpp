// The solve entry of a subdiagram: analyse_and_solve (collect, prepare for analysis, direct solve,
// rank test, dependent-equation analysis), the hand-back of solved geometry to the model
// (update_g_node, commit_solution) and the recognisers of groups that decline the analysis.

#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "foundation/containers/inline_vector.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "numeric/matrix_row.h"
#include "numeric/formed_jacobian.h"
#include "numeric/dependent_first_ends.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_snapshot.h"
#include "resolve/method_choice.h"
#include "zrv/zrv_enums.h"

namespace Tarnis::zrv2::matrix::v1 {
int rank_analysis(const matrix& a, ZRV2_manager_globals* kit, int* marks, double* ratio, int* gap, int strict,
                  int use_gap, int mode);
}  // namespace Tarnis::zrv2::matrix::v1

namespace {

constexpr int kLargeMatrix = 5000;            // beyond it only minimisation analyses an over-defined group
constexpr int kLargeOverDefined = 210;        // more variables than this: an over-defined group is not analysed
constexpr std::uint32_t kNoFollowFlag = 0x4;  // d_node flag bit 2: decided here, not followed by walks

// Clears the in-analysis flag on every way out of the entry.
struct analysis_scope {
  explicit analysis_scope(std::int32_t& flag) : flag(flag) { flag = 1; }
  ~analysis_scope() { flag = 0; }
  std::int32_t& flag;
};

}  // namespace

// ---- the entry ----

int ZRV2_subdiagram::analyse_and_solve(double* out, int report, int force, int analysis_mode) {
  // 1. The group.
  collect_nodes();
  remove_inactive_nodes(0);
  nothing_removed = 0;
  if (unsuitable_for_numerical() != 0) return kSubdiagramNotSolved;
  // 2.
  analysis_scope analysing(analysis_running);
  if (zrv2_poll_abort_by_option(context, 0) != 0) return kSubdiagramNotSolved;
  ZRV2_solve_state* const state = seed != nullptr ? seed->solve_state() : nullptr;
  // 3. Set-up.
  refresh_dependent_secondaries();
  compute_size();
  order_primary_records();
  register_special_nodes();
  refresh_set_origins();
  scan_special_geometry();
  outcome = kSubdiagramNotSolved;
  needs_parameter_strategy(1);

  // 4. Does a constraint need the analysis?
  const bool special = needs_analysis();
  bool analysed = false;
  do {
    // 5.
    if (!special && force == 0) break;
    // 6. Rows and numbers for the analysis.
    analysed = true;
    if (process_for_analysis(analysis_mode) == 0 || variable_count == 0) break;
    if (equation_count == 0) {
      if (!all_constraints_angular_or_identity()) outcome = kSubdiagramSolved;
      break;
    }
    // 7. Gates.
    const bool over = variable_count < equation_count;
    if (minimise_requested == 0 && (report == 0 || matrix_size > kLargeMatrix) && over) break;
    if (!special && analysis_mode == 0) {
      if (over && zrv2_allow_num_occ(context) == 0) break;
      if (fixed_code_count == 0 && has_proper_geometry != 0 && variable_count < equation_count + 3 &&
          rigid_motion_test())
        break;
      if (mode != 0 && renormalise_walk_test() != 0) break;
      if (force == 0) break;
    }
    if (over && variable_count > kLargeOverDefined) break;
    // 8.
    if (declines_analysis() != 0) {
      analysis_declined = 1;
      if (out != nullptr) *out = 0.0;
      outcome = kSubdiagramSolved;
      break;
    }
    // 9. The direct solve. A group whose constraints end at curves of dependent shape is measured at
    // its start, except when those curves are splines on control points or through interpolation
    // points: each Newton step brings such a spline after its points, so the group is solved first
    // and measured where it holds. Measured at the start, a well-defined group whose free control (or
    // interpolation) point only a touching settles showed that weak direction apart from the rest and
    // was turned down as possibly dependent, and the group was reported over defined.
    jiggle(1.0);
    const auto dependent_ends_follow_their_points = [this]() {
      bool follow = true;
      for (const auto& c : constraint_records) {
        ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
        ZRV2_d_node* const d = v != nullptr && v->is_d_node() ? v->to_d_node() : nullptr;
        if (d == nullptr) continue;
        for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()})
          if (end != nullptr && end->has_dependent_shape() &&
              (end->kind() != kGKindSpline || end->containing_set(0) != nullptr))
            follow = false;
      }
      return follow;
    };
    const bool direct = is_local() == 0 && (has_dependent_shape_end() == 0 || dependent_ends_follow_their_points()) &&
                        !has_loop_dimension_row() && freedom_analysis == 0 &&
                        (state == nullptr || state->analysis_flags[1] == 0);
    ZRV2_geometry_snapshot snapshot(context, this, 0);
    int h = 0;
    if (direct) {
      perturb_values_for_test();
      find_start_position();
      h = analysis_solve(0, 1);
      if (h == 0) h = solve_without_optional_constraints(&snapshot);
      if (h == 0) {
        snapshot.restore(this, state, 1);
        refresh_dependence_first_ends();
      }
    }
    // 10. The rank of the Jacobian.
    check_nondriving_alignment();
    double ratio = 0.0;
    int gap = 0;
    const int rank = rank_test(nullptr, &ratio, &gap, special_geometry, h != 0 ? 1 : 0);
    if (h != 0) snapshot.restore(this, state, 1);
    if (context != nullptr && context->force_abort == 4) context->abort_flag = 1;
    if (zrv2_poll_abort_by_option(context, 0) != 0) {
      update_dependents(1);
      return kSubdiagramNotSolved;
    }
    // 11. The decision.
    if (rank + gap == equation_count) {
      if (rank != -1 && !(fixed_code_count == 0 && has_proper_geometry != 0 && variable_count < equation_count + 3 &&
                          rigid_motion_test())) {
        if (out != nullptr) *out = ratio;
        outcome = kSubdiagramSolved;
      }
    } else if (rank != -1) {
      int t = 0;
      if (equation_count != 1 && (zrv2_allow_num_occ(context) != 0 || gap != 0))
        t = analyse_dependent_equations(report, rank, gap);
      if (context != nullptr && context->force_abort == 5) context->abort_flag = 1;
      if (zrv2_poll_abort_by_option(context, 0) != 0) {
        update_dependents(1);
        return kSubdiagramNotSolved;
      }
      if (t == 0) {
        dependent_flags.assign(static_cast<std::size_t>(matrix_size), 0);
        rank_test(dependent_flags.data(), nullptr, nullptr, 0, 0);
        int sum = 0;
        for (int i = 0; i < equation_count && i < matrix_size; ++i)
          sum += dependent_flags[static_cast<std::size_t>(i)] != 0;
        if (sum > 0 && sum < equation_count && report != 0 && analysis_mode != 0 && recheck_over_definition() == 1)
          outcome = kSubdiagramPartlyOverDefined;
      } else if (t == 2) {
        rank_test(nullptr, &ratio, nullptr, special_geometry, 0);
        if (out != nullptr) *out = ratio;
        outcome = kSubdiagramSolved;
      } else if (t == 3) {
        if (out != nullptr) *out = 0.0;
        outcome = kSubdiagramSolved;
      }
    }
    if (outcome == kSubdiagramSolved) {
      int set_aside = 0;
      for (const auto& record : primary_records)
        for (int f = 0; f < record->freedom_count; ++f) set_aside += record->is_fixed(f) == 3;
      if (variable_count + set_aside == equation_count) all_freedoms_accounted = 1;
    }
  } while (false);

  // 12. Clean-up.
  for (int i = 0; i < primary_count(); ++i)
    if (ZRV2_g_node* const g = primary_node(i)) g->reset_current_transform(0);
  rows.for_each([](ZRV2_matrix_row* row) {
    row->mark_parameters_changed();
    row->refresh_alignment();
  });
  if (analysed) release_records();
  clean_up_after_treatment();
  update_dependence_first_ends();
  if (outcome == kSubdiagramSolved) {
    for (const auto& record : constraint_records) {
      ZRV2_d_node* const d = record != nullptr && record->node != nullptr ? record->node->to_d_node() : nullptr;
      if (d != nullptr && record->highest_state() == 0) d->d_flags |= kNoFollowFlag;
    }
  }
  // 13.
  if (state != nullptr) {
    ZRV2_scoped_phase idle(0, state, 1);
    refresh_dependent_secondaries();
  } else {
    refresh_dependent_secondaries();
  }
  return outcome;
}

// The numerical fallback's form: over-definition is analysed and reported when asked for, a group
// is analysed even without a constraint that needs it when unsolved groups are to be analysed, and
// the final pass (partial) selects the full analysis.
int ZRV2_subdiagram::analyse_and_solve(int partial, int analyse_unsolved, int analyse_over_defined, int /*flag*/) {
  double residual = 0.0;
  return analyse_and_solve(&residual, analyse_over_defined, analyse_unsolved, partial);
}

// Primary geometry whose shape follows another curve is read again from the application.
void ZRV2_subdiagram::refresh_dependence_first_ends() {
  for (int i = 0; i < primary_count(); ++i) {
    ZRV2_g_node* const g = primary_node(i);
    if (g != nullptr && zrv2_is_dependence_first_end(g)) g->refresh_from_application(1, 0);
  }
}

int ZRV2_subdiagram::update_dependence_first_ends() {
  ZRV2_auto_reset_flag visited(seed);
  int result = 1;
  for (int i = 0; i < primary_count(); ++i) {
    ZRV2_g_node* const g = primary_node(i);
    if (g != nullptr && zrv2_is_dependence_first_end(g) && update_g_node(g, 1, &visited, nullptr) == 0) result = 0;
  }
  return result;
}

void ZRV2_subdiagram::place_dependence_first_ends() {
  ZRV2_auto_reset_flag visited(seed);
  for (int i = 0; i < primary_count(); ++i) {
    ZRV2_g_node* const g = primary_node(i);
    if (g != nullptr && zrv2_is_dependence_first_end(g)) update_g_node(g, 0, &visited, nullptr);
  }
}

// ---- hand-back of solved geometry ----

int ZRV2_subdiagram::update_g_node(ZRV2_g_node* g, int update_mode, ZRV2_flag* flag, ZRV2_stack<ZRV2_g_node>* stack) {
  if (g == nullptr) return 0;
  // Without a caller's flag a mark of its own still visits each curve once (a cycle ended nowhere).
  std::unique_ptr<ZRV2_auto_reset_flag> own;
  if (flag == nullptr) {
    own = std::make_unique<ZRV2_auto_reset_flag>(g);
    flag = own.get();
  }
  if (flag->is_marked(g)) return 1;
  // The curves g drives are brought up to date before g itself, depth first on a work list: a
  // chain of driven curves (an offset of an offset ...) is as long as the host makes it.
  struct level {
    ZRV2_g_node* node;
    std::size_t first;  // its driven curves: pending[first, end)
    std::size_t next;
    std::size_t end;
    int result;
  };
  ZRV2_inline_vector<level> levels;
  ZRV2_inline_vector<ZRV2_g_node*> pending;
  ZRV2_auto_reset_flag holders_seen(g);  // holders whose driven curves are already pending
  auto enter = [&](ZRV2_g_node* n) {
    flag->mark(n);
    if (stack != nullptr) stack->push(n);
    const std::size_t first = pending.size();
    zrv2_for_each_dependent_first_end(n, [&](ZRV2_g_node* driven) { pending.push_back(driven); }, &holders_seen);
    levels.push_back(level{n, first, first, pending.size(), 1});
  };
  enter(g);
  int result = 1;
  while (!levels.empty()) {
    level& top = levels.back();
    if (top.next < top.end) {
      ZRV2_g_node* const driven = pending[top.next++];
      if (driven != nullptr && !flag->is_marked(driven)) enter(driven);
      continue;
    }
    ZRV2_g_node* const n = top.node;
    int done = top.result;
    // The curve is regenerated, then its help points are re-placed as after any regeneration,
    // except those of this subdiagram's own constraints: their parameters are what the solve found
    // on the new curve, while the owner still holds the start values (re-placed from it, a tangency
    // solved at its touching parameter was measured at the old one again and came back not
    // consistent).
    if (n->refresh_from_application(0, 0) == 0) {
      done = 0;
    } else if (update_mode != 0) {
      ZRV2_idimension_system* const system = n->dimension_system();
      ZRV2_geometry* const geometry = n->geometry_object();
      ZRV2_geometry* const underlying = geometry != nullptr ? geometry->underlying_geometry() : nullptr;
      if ((system == nullptr || system->compute_pass_count < 2) &&
          (underlying == nullptr || !underlying->needs_regeneration()))
        if (ZRV2_g_node* const original = n->get_original()) original->refresh_help_points(this);
    }
    while (pending.size() > top.first) pending.pop_back();
    levels.pop_back();
    if (levels.empty()) result = done;
    else if (done == 0) levels.back().result = 0;
  }
  return result;
}

void ZRV2_subdiagram::check_nondriving_alignment() {
  rows.for_each([](ZRV2_matrix_row* row) {
    if (row->d_node() != nullptr && row->is_driving() == 0) row->check_alignment();
  });
}

int ZRV2_subdiagram::rank_test(int* marks, double* ratio, int* gap, int special, int solved) {
  zrv2_formed_jacobian jacobian;
  zrv2_vector limits(variable_count > 0 ? variable_count : 0);
  jacobian.form(*this, limits);
  return jacobian.rank_analysis(context, marks, ratio, gap, special, 0, solved);
}

void ZRV2_subdiagram::commit_solution(ZRV2_node_list* resolved, ZRV2_node_list* requeue) {
  for (int i = 0; i < primary_count(); ++i)
    if (ZRV2_g_node* const g = primary_node(i)) g->set_resolved_directly();
  for (const auto& record : constraint_records) {
    ZRV2_v_node* const v = record != nullptr ? record->node : nullptr;
    if (v == nullptr) continue;
    if (ZRV2_d_node* const d = v->to_d_node()) {
      d->set_status_and_release(RESOLVED);
      d->release_unmoved_ends(this);
      if (d->is_minimum_d_node() != 0) minimise_requested = 1;
    } else {
      v->set_status(RESOLVED, 0);
      v->set_status_and_release();
      v->release_unmoved_ends();
    }
  }
  for (const auto& record : constraint_records) {
    ZRV2_v_node* const v = record != nullptr ? record->node : nullptr;
    if (v == nullptr) continue;
    v->requeue_variable_if_free();
    if (ZRV2_d_node* const d = v->to_d_node()) d->requeue_moved_end(this);
    else v->requeue_moved_end();
  }
  for (int i = 0; i < primary_count(); ++i)
    if (ZRV2_g_node* const g = primary_node(i)) g->move_to_list(resolved, nullptr);
  // Renormalising constraints: only the status when the solve is not the plain one or an end is
  // internal or fixed; otherwise the full treatment.
  auto plain_end = [](ZRV2_g_node* g) {
    if (g == nullptr) return false;
    const int k = g->kind();
    return (k >= kGKindNumber && k <= kGKindStarNode) || (k >= kGKindChain && k <= kGKindHxbLoopHubNode) ||
           g->is_fixed_or_frozen() != 0;
  };
  for (ZRV2_v_node* const v : renormalise_nodes) {
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d == nullptr) continue;
    if (mode != 0 || plain_end(d->first_end_node()) || plain_end(d->second_end_node())) {
      d->set_status(RESOLVED, 0);
      continue;
    }
    d->set_status_and_release(RESOLVED);
    d->release_unmoved_ends(this);
    d->requeue_variable_if_free();
    d->requeue_moved_end(this);
  }
  for (int i = 0; i < primary_count(); ++i) {
    ZRV2_g_node* const g = primary_node(i);
    if (g != nullptr && (g->is_offset_g_node() != 0 || g->offset_refs != nullptr))
      if (ZRV2_g_node* const root = g->get_offset_root()) root->requeue_offset_family(requeue);
  }
  int end_states = 0;
  rows.for_each([&](ZRV2_matrix_row* row) { end_states += row->end_state(); });
  if (ZRV2_idimension_system* const system = seed != nullptr ? seed->dimension_system() : nullptr)
    system->end_state_count += end_states;
  rows.erase_all();
  dependences.erase_all();
  compute_size();
  order_primary_records();
}

void ZRV2_subdiagram::refresh_dependent_primaries() {
  for (int i = 0; i < primary_count(); ++i) {
    ZRV2_g_node* const g = primary_node(i);
    if (g == nullptr) continue;
    if (g->has_dependent_shape()) g->refresh_from_application(1, 0);
    if (g->is_variable() != nullptr) g->update_linked_value();
  }
}

// ---- groups that decline the analysis ----

int ZRV2_subdiagram::declines_analysis() {
  return recognise_dependent_curve() != 0 || recognise_minimum_configuration() != 0 ? 1 : 0;
}

// A dependent curve that follows its base curve end to end, with nothing on the base but coincidences
// at its range ends: the group is consistent as it stands.
int ZRV2_subdiagram::recognise_dependent_curve() {
  if (context == nullptr) return 0;
  const double linear = context->linear_resolution;
  std::vector<ZRV2_g_node*> marked;
  auto mark_member = [&](ZRV2_g_node* g) {
    for (ZRV2_g_node* m : marked)
      if (m == g) return;
    marked.push_back(g);
  };
  auto in_group = [&](ZRV2_g_node* g) { return contains_g_node(g, 0, 1) != 0; };
  // Every constraint of the base other than the dependence is a COINCIDENT at one of its range ends.
  auto base_free_of_other_constraints = [&](ZRV2_g_node* base, ZRV2_d_node* dependence, double upper, double lower) {
    ZRV2_geometry* const geometry = base->geometry_object();
    const double tolerance = geometry->parameter_tolerance();
    bool ok = true;
    zrv2_walk::for_active_links(base->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (!ok || d == nullptr || d == dependence) return;
      if (d->kind != COINCIDENT) {
        ok = false;
        return;
      }
      const double t = zrv2_d_node_help_point_of_link(d, link);
      if (std::fabs(t - upper) > tolerance && std::fabs(t - lower) > tolerance) ok = false;
    });
    return ok;
  };
  for (int i = 0; i < primary_count(); ++i) {
    ZRV2_g_node* const curve = primary_node(i);
    if (curve == nullptr || curve->kind() != kGKindParametric || curve->geometry_object() == nullptr) continue;
    zrv2_walk::for_active_links(curve->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE) || d->second_end_node() != curve)
        return;
      ZRV2_g_node* const base = d->first_end_node();
      if (base == nullptr || base == curve || !in_group(base) || base->geometry_object() == nullptr) return;
      ZRV2_geometry* const c = curve->geometry_object();
      ZRV2_geometry* const b = base->geometry_object();
      double cu = 0.0, cl = 0.0, bu = 0.0, bl = 0.0;
      if (!c->limits(cu, cl) || !b->limits(bu, bl)) return;
      double distance_low = 0.0, distance_high = 0.0;
      if (!b->end_tangent_match(c, bl, cl, &distance_low) || !b->end_tangent_match(c, bu, cu, &distance_high)) return;
      if (std::fabs(distance_low - distance_high) > linear) return;
      if (!base_free_of_other_constraints(base, d, bu, bl)) return;
      mark_member(base);
      mark_member(curve);
    });
  }
  return !marked.empty() && static_cast<int>(marked.size()) == primary_count() ? 1 : 0;
}

// Five primaries and nine constraints forming a circle K with a concentric point M, a line L through
// M, a point Q on L and K held by a minimum distance to a fixed point S, and a fixed point P on K
// mirrored about L: the minimisation alone decides such a group.
int ZRV2_subdiagram::recognise_minimum_configuration() {
  if (minimise_requested == 0 || primary_count() != 5 || constraint_count() != 9 || seed == nullptr) return 0;
  ZRV2_auto_reset_flag mark_a(seed), mark_b(seed), mark_c(seed);
  if (!zrv2_walk::usable(mark_a) || !zrv2_walk::usable(mark_b) || !zrv2_walk::usable(mark_c)) return 0;
  auto mark_with_links = [](ZRV2_flag& flag, ZRV2_g_node* g) {
    flag.mark(g);
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) { flag.mark(link); });
  };
  for (int i = 0; i < primary_count(); ++i)
    if (ZRV2_g_node* const g = primary_node(i)) mark_with_links(mark_a, g);
  for (int i = 0; i < constraint_count(); ++i)
    if (ZRV2_v_node* const v = constraint_node(i)) mark_a.mark(v);
  for (int i = 0; i < secondary_count(); ++i)
    if (ZRV2_g_node* const g = secondary_node(i)) mark_with_links(mark_b, g);

  // 1. The primary match.
  ZRV2_g_node* circle = nullptr;
  ZRV2_g_node* line = nullptr;
  bool found = false;
  ZRV2_stack<ZRV2_h_node> concentric, on_m, on_l, distances;
  for (int i = 0; i < primary_count() && !found; ++i) {
    ZRV2_g_node* const k = primary_node(i);
    if (k == nullptr || (k->kind() != kGKindCircle && k->kind() != kGKindFixedRadiusCircle)) continue;
    concentric.clear();
    k->collect_constraints_of_kind(CONCENTRIC, concentric);
    for (std::size_t a = 0; a < concentric.count() && !found; ++a) {
      ZRV2_h_node* const km = concentric.at(a);
      ZRV2_g_node* const m = zrv2_walk::far_node(km);
      ZRV2_d_node* const dkm = zrv2_walk::constraint_of(km);
      if (m == nullptr || m->kind() != kGKindPoint || !mark_a.is_marked(m) || !mark_a.is_marked(dkm)) continue;
      on_m.clear();
      m->collect_constraints_of_kind(COINCIDENT, on_m);
      for (std::size_t b = 0; b < on_m.count() && !found; ++b) {
        ZRV2_h_node* const ml = on_m.at(b);
        ZRV2_g_node* const l = zrv2_walk::far_node(ml);
        ZRV2_d_node* const dml = zrv2_walk::constraint_of(ml);
        if (l == nullptr || l->kind() != kGKindLine || !mark_a.is_marked(l) || !mark_a.is_marked(dml)) continue;
        on_l.clear();
        l->collect_constraints_of_kind(COINCIDENT, on_l);
        for (std::size_t c = 0; c < on_l.count() && !found; ++c) {
          ZRV2_h_node* const lq = on_l.at(c);
          ZRV2_g_node* const q = zrv2_walk::far_node(lq);
          ZRV2_d_node* const dlq = zrv2_walk::constraint_of(lq);
          if (q == nullptr || q->kind() != kGKindPoint || !mark_a.is_marked(q) || !mark_a.is_marked(dlq)) continue;
          if (q->identity_class > 0 && q->identity_class == m->identity_class) continue;
          ZRV2_d_node* dqk = nullptr;
          if (q->find_coincident_constraint(k, &dqk, nullptr) == 0 || !mark_a.is_marked(dqk)) continue;
          distances.clear();
          q->collect_constraints_of_kind(DISTANCE, distances);
          for (std::size_t e = 0; e < distances.count() && !found; ++e) {
            ZRV2_h_node* const qs = distances.at(e);
            ZRV2_g_node* const s = zrv2_walk::far_node(qs);
            ZRV2_d_node* const dqs = zrv2_walk::constraint_of(qs);
            if (s == nullptr || s->kind() != kGKindPoint || !mark_b.is_marked(s) || !mark_a.is_marked(dqs) ||
                dqs->is_minimum_d_node() == 0)
              continue;
            found = true;
            circle = k;
            line = l;
            for (ZRV2_node* n : {static_cast<ZRV2_node*>(k), static_cast<ZRV2_node*>(m), static_cast<ZRV2_node*>(l),
                                 static_cast<ZRV2_node*>(q), static_cast<ZRV2_node*>(s), static_cast<ZRV2_node*>(dkm),
                                 static_cast<ZRV2_node*>(dml), static_cast<ZRV2_node*>(dlq),
                                 static_cast<ZRV2_node*>(dqs), static_cast<ZRV2_node*>(dqk)})
              mark_c.mark(n);
          }
        }
      }
    }
  }
  if (!found) return 0;

  // 2. The secondary match: a fixed point on K mirrored about L.
  found = false;
  ZRV2_stack<ZRV2_h_node> symmetries;
  for (int i = 0; i < secondary_count() && !found; ++i) {
    ZRV2_g_node* const p = secondary_node(i);
    if (p == nullptr || p->kind() != kGKindPoint) continue;
    ZRV2_d_node* dpk = nullptr;
    if (p->find_coincident_constraint(circle, &dpk, nullptr) == 0 || !mark_a.is_marked(dpk)) continue;
    symmetries.clear();
    p->collect_constraints_of_kind(SYMMETRY, symmetries);
    for (std::size_t a = 0; a < symmetries.count() && !found; ++a) {
      ZRV2_d_node* const spoke = zrv2_walk::constraint_of(symmetries.at(a));
      if (spoke == nullptr) continue;
      ZRV2_g_node* const other = spoke->get_star_other_end(p);
      ZRV2_g_node* const axis = spoke->star_end_forward();
      if (other == nullptr || !mark_b.is_marked(other) || axis == nullptr || axis->identity_class <= 0 ||
          axis->identity_class != line->identity_class || !mark_a.is_marked(axis))
        continue;
      found = true;
      ZRV2_g_node* const star = spoke->star_forward();
      if (star != nullptr) {
        mark_c.mark(star);
        zrv2_walk::for_all_links(star->end_links,
                                 [&](ZRV2_h_node* link) { mark_c.mark(zrv2_walk::constraint_of(link)); });
      }
      mark_c.mark(dpk);
    }
  }
  if (!found) return 0;

  // 3. Everything accounted for.
  for (int i = 0; i < primary_count(); ++i)
    if (!mark_c.is_marked(primary_node(i))) return 0;
  for (int i = 0; i < constraint_count(); ++i)
    if (!mark_c.is_marked(constraint_node(i))) return 0;
  return 1;
}

bool ZRV2_geometry::end_tangent_match(ZRV2_geometry* other, double a, double b, double* distance) {
  if (other == nullptr) return false;
  ZRV2_vector_2d p, dp, q, dq;
  evaluate(a, &p, &dp, nullptr, 1, 2);
  other->evaluate(b, &q, &dq, nullptr, 1, 2);
  const double angular = zrv2_angular_resolution(context);
  const double lp = std::hypot(dp.x, dp.y);
  const double lq = std::hypot(dq.x, dq.y);
  if (lp <= 0.0 || lq <= 0.0) return false;
  const ZRV2_vector_2d t{dp.x / lp, dp.y / lp};
  const ZRV2_vector_2d u{dq.x / lq, dq.y / lq};
  const ZRV2_vector_2d normal{-t.y, t.x};  // the first tangent turned a quarter turn
  const ZRV2_vector_2d gap{q.x - p.x, q.y - p.y};
  const double length = std::hypot(gap.x, gap.y);
  // Parallel tangents, and the connecting vector along the turned tangent.
  if (std::fabs(t.x * u.y - t.y * u.x) > angular) return false;
  if (length > 0.0 && std::fabs(normal.x * gap.y - normal.y * gap.x) / length > angular) return false;
  if (distance != nullptr) *distance = normal.x * gap.x + normal.y * gap.y;
  return true;
}
