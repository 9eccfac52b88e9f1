// The numerical fallback of one dimension system: the stuck unresolved geometry is solved one
// subdiagram at a time, and the last-chance attempt of the compute pass.

#include <memory>

#include "evaluate/dimension_system.h"
#include "evaluate/resolve_timer.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "nodes/geometry/numerical_g_node.h"
#include "nodes/geometry_node.h"
#include "numeric/last_chance_subdiag.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kNonAlgebraic = 0;
constexpr int kResolved = 10;

bool option_is(const ZRV2_manager_globals* ctx, int word, int value) { return zrv2_option(ctx, word) == value; }

// A candidate that may seed a subdiagram.
bool qualifies_as_seed(ZRV2_g_node* g) {
  if (g->as_equal_size() != nullptr) return false;
  if (g->containing_set(0) != nullptr) return true;
  if (g->is_fixed_or_frozen() != 0) return false;
  if (g->status == kNonAlgebraic || g->status == kResolved) return false;
  return !(zrv2_is_internal_kind(g->kind()) && g->is_variable() == nullptr);
}

}  // namespace

ZRV2_subdiagram* ZRV2_idimension_system::make_subdiagram(ZRV2_g_node* seed, int first_try) {
  return new ZRV2_subdiagram(seed, first_try, context(), &counts);
}

void ZRV2_idimension_system::run_last_chance_subdiagram(ZRV2_g_node* node, int second_pass, int choice,
                                                        int pass_argument, int first_run,
                                                        ZRV2_last_chance_result* result) {
  ZRV2_last_chance_subdiag subdiagram(node, context(), &counts);
  subdiagram.run(second_pass, choice, pass_argument, first_run, result);
}

int ZRV2_idimension_system::seek_numerical(int first_try, int final_flag) {
  zrv2_phase_timer timer(this, "ZRV2_idimension_system::seek_numerical", zrv2_phase_timer::kSeekLevel);
  if (unresolved_list.head == nullptr) return 0;
  ZRV2_manager_globals* const ctx = context();
  ZRV2_ds_g_node_list candidates(this);
  const bool switches = ctx != nullptr && (ctx->all_numerical != 0 || ctx->verify_derivatives != 0);
  // Whatever is left goes back on every way out, also when an allocation fails.
  struct return_candidates {
    ZRV2_ds_g_node_list& from;
    ZRV2_node_list* to;
    ~return_candidates() { from.move_all_to(to); }
  } give_back{candidates, switches ? static_cast<ZRV2_node_list*>(&unknown_list) : &unresolved_list};
  unresolved_list.move_all_to(&candidates);

  const int analyse_unsolved = option_is(ctx, ZRV2_option_table::ANALYSE_UNSOLVED, ZRV_OP_ANALYSE_UNSOLVED_ON) ? 1 : 0;
  const int partial = final_flag != 0 && first_try == 0 ? 1 : 0;
  const int analyse_over_defined =
      partial != 0 && option_is(ctx, ZRV2_option_table::ANALYSE_OVERDEFINED, ZRV_OP_ANALYSE_OVERDEFINED_ON) ? 1 : 0;

  int found = 0;
  while (candidates.head != nullptr) {
    ZRV2_g_node* const g = candidates.head->as_g_node();
    if (g == nullptr || !qualifies_as_seed(g)) {
      candidates.head->move_to_list(&unresolved_list, nullptr);
      continue;
    }
    if (zrv2_poll_abort_by_option(ctx, 0) != 0) {
      unresolvable_list.move_all_to(&unknown_list);
      break;
    }
    std::unique_ptr<ZRV2_subdiagram> subdiagram(make_subdiagram(g, first_try));
    if (subdiagram == nullptr) {
      g->move_to_list(&unresolved_list, nullptr);
      continue;
    }
    int outcome = subdiagram->analyse_and_solve(partial, analyse_unsolved, analyse_over_defined, 1);
    if (zrv2_poll_abort_by_option(ctx, 0) != 0) {
      unresolvable_list.move_all_to(&unknown_list);
      break;
    }
    const bool solved_outcome = outcome == kSubdiagramSolved || outcome == kSubdiagramSolvedOverDefinedAnalysed;
    if (outcome == kSubdiagramSolvedOverDefinedAnalysed)
      outcome = foa_flag() != 0 ? kSubdiagramNotSolved : kSubdiagramSolved;
    if (outcome == kSubdiagramPartlyOverDefined) {
      ZRV2_subdiagram* const owned = subdiagram.get();
      new ZRV2_part_od_sub_g_node(owned, &resolved_list, &unresolvable_list, &counts, ctx);
      subdiagram.release();
    } else if (outcome == kSubdiagramSolved) {
      const bool accepted = option_is(ctx, ZRV2_option_table::SOLVE_NON_ALGEBRAIC, ZRV_OP_SOLVE_NON_ALGEBRAIC_ON) ||
                            subdiagram->requires_numerical_node() != 0 || evaluation_mode() == ZRV_RELAXATION_SOLVE;
      if (accepted) {
        found = 1;
        ZRV2_subdiagram* const owned = subdiagram.get();
        auto* const node = new ZRV2_numerical_g_node(owned, &resolved_list, &counts, ctx);
        subdiagram.release();
        node->set_id(next_number++);
        node->resolve_index = take_resolution_number();
        owned->commit_solution(&resolved_list, &unknown_list);
        // The balance figures of the set-up describe the model and stay as they are: the
        // equations a numerical solve takes are still the model's constraints.
      } else if (final_flag != 0) {
        subdiagram->give_up(&unresolvable_list, &unknown_list);
      } else {
        subdiagram->release_to_list(&unresolved_list);
      }
    } else {
      // Not solved, and any outcome the solver does not define: the geometry waits unresolved.
      subdiagram->release_to_list(&unresolved_list);
    }
    subdiagram.reset();
    // A seed that the subdiagram did not take along must not be tried again in this call.
    if (g->owner_list == &candidates && g->is_linked()) g->move_to_list(&unresolved_list, nullptr);
    if (solved_outcome && unknown_list.head != nullptr) found = 1;
    if (found != 0) break;
  }
  return found;
}

int ZRV2_idimension_system::try_last_chance(ZRV2_g_node* node, int second_pass, int choice, int pass_argument) {
  // positions_current is the system's last-chance permission for the rest of the pass.
  if (node == nullptr || positions_current == 0) return 0;
  // Not in automatic dimensioning or constraining, and only with the resolve-not-consistent option
  // of the evaluation kind (drag or evaluation) and the non-algebraic option.
  if (!resolve_not_consistent_allowed()) return 0;
  ZRV2_last_chance_result result;
  result.start_ring = 0;
  result.outcome = 3;
  result.special_geometry = 0;
  run_last_chance_subdiagram(node, second_pass, choice, pass_argument, 1, &result);
  switch (result.outcome) {
    case 0:
      return 1;
    case 2:
      positions_current = 0;
      return 1;
    case 3:
      positions_current = 0;
      return 0;
    default:
      // Solved but what depends on the moved geometry could not be computed again (1), or an
      // answer the run does not define: one more run that grows the same rings before it
      // attempts, unless the group met special geometry.
      if (result.special_geometry != 0) return 0;
      return try_last_chance_again(node, second_pass, choice, pass_argument, &result);
  }
}

int ZRV2_idimension_system::try_last_chance_again(ZRV2_g_node* node, int second_pass, int choice, int pass_argument,
                                                  ZRV2_last_chance_result* result) {
  if (node == nullptr || result == nullptr) return 0;
  result->outcome = 3;
  run_last_chance_subdiagram(node, second_pass, choice, pass_argument, 0, result);
  if (result->outcome == 0) return 1;
  positions_current = 0;
  // An answer the run does not define counts as given up: the node is not claimed as placed.
  return result->outcome == 1 || result->outcome == 2 ? 1 : 0;
}
