// A numerical group during a move: the geometry that the application moved ends where the move put
// it when the group allows, else as near there as the constraints allow, so that the freedoms the
// group leaves open follow the move instead of pulling the moved geometry back to where it was.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_snapshot.h"
#include "zrv/zrv_enums.h"

namespace {

// Passes that draw a group towards its move. Each pass solves the group once; the distance left
// shrinks by a constant factor per pass, so the passes end well before this bound in practice.
constexpr int kFollowPasses = 40;

bool solved(int outcome) { return outcome == 2 || outcome == 3; }

// Sets a subdiagram flag for a scope and clears it on every way out.
class flag_scope {
 public:
  explicit flag_scope(std::int32_t& flag) : flag_(flag) { flag_ = 1; }
  ~flag_scope() { flag_ = 0; }
  flag_scope(const flag_scope&) = delete;
  flag_scope& operator=(const flag_scope&) = delete;

 private:
  std::int32_t& flag_;
};

ZRV2_vector_2d reference_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reference_point(p, 1);
  return p;
}

}  // namespace

bool ZRV2_subdiagram::is_moved_primary(ZRV2_g_node* g) {
  if (g == nullptr || (g->flags & ZRV2_g_node::kPendingMoveFlag) == 0 || g->is_fixed_or_frozen() != 0) return false;
  const int kind = g->kind();
  if (kind != kGKindPoint && kind != kGKindLine && kind != kGKindCircle && kind != kGKindFixedRadiusCircle &&
      kind != kGKindEllipse)
    return false;
  // The flag outlives its call: only a node the running move names counts.
  ZRV2_idimension_system* const system = g->dimension_system();
  if (system == nullptr || system->evaluation_kind != kEvaluationMove || system->moved_nodes == nullptr) return false;
  for (int i = 0; i < system->move_count; ++i)
    if (system->moved_nodes[i] == g) return true;
  return false;
}

int ZRV2_subdiagram::compute_following_moves(int report_overdefined, int fit_first, int restore_initial,
                                             int try_seed_strategies) {
  std::vector<ZRV2_g_node*> moved;
  for (int i = 0; i < primary_count(); ++i)
    if (ZRV2_g_node* const g = primary_node(i); is_moved_primary(g)) moved.push_back(g);
  if (moved.empty()) return compute(report_overdefined, fit_first, restore_initial, try_seed_strategies);
  ZRV2_idimension_system* const system = moved.front()->dimension_system();
  ZRV2_solve_state* const state = seed != nullptr ? seed->solve_state() : nullptr;

  ZRV2_geometry_snapshot start(context, this, 0);
  std::vector<ZRV2_vector_2d> target(moved.size());
  for (std::size_t i = 0; i < moved.size(); ++i) target[i] = reference_of(moved[i]);

  // 1. Drawn towards the move. Each solve takes the group onto its constraints by the shortest step,
  // which pulls the moved geometry part of the way back; putting it where the move put it again and
  // solving again brings the group nearer the move pass after pass (alternating projections between
  // the group's solutions and the move), until the distance left no longer shrinks.
  {
    const flag_scope following(follow_moved);
    int outcome = compute(report_overdefined, fit_first, restore_initial, try_seed_strategies);
    if (solved(outcome)) {
      const auto distance_left = [&]() {
        double d = 0.0;
        for (std::size_t i = 0; i < moved.size(); ++i) {
          const ZRV2_vector_2d p = reference_of(moved[i]);
          d = std::max(d, std::hypot(p.x - target[i].x, p.y - target[i].y));
        }
        return d;
      };
      double left = distance_left();
      ZRV2_geometry_snapshot last_solved(context, this, 0);
      // Without the kit context there is no resolution to tell when the group is near enough.
      const double linear = context != nullptr ? context->linear_resolution : 0.0;
      for (int pass = 0; context != nullptr && pass < kFollowPasses && left > linear; ++pass) {
        for (ZRV2_g_node* g : moved) system->apply_pending_move(g);
        const int again = compute(report_overdefined, fit_first, restore_initial, try_seed_strategies);
        if (!solved(again)) {
          last_solved.restore(this, state, 1);
          break;
        }
        const double now = distance_left();
        if (now > left) {
          // Farther from the move than the solve before: that one stands.
          last_solved.restore(this, state, 1);
          break;
        }
        outcome = again;
        // Nearest reached: the constraints keep the moved geometry this far from its move.
        const bool settled = left - now <= linear;
        left = now;
        if (settled) break;
        last_solved.save(this, context);
      }
      return outcome;
    }
  }

  // 2. As usual.
  start.restore(this, state, 1);
  return compute(report_overdefined, fit_first, restore_initial, try_seed_strategies);
}
