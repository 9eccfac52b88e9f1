// A numerical group during a move: the geometry that the application moved ends where the move put
// it when the group allows, else as near there as the constraints allow, so that the freedoms the
// group leaves open follow the move instead of pulling the moved geometry back to where it was.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "evaluate/dimension_system.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_snapshot.h"
#include "zrv/zrv_enums.h"

namespace {

// Passes that draw a group towards its move. Each pass solves the group once; aimed passes end in a
// few passes where the group is near linear, so the passes end well before this bound in practice.
constexpr int kFollowPasses = 40;
// Largest ratio of an aim offset to the distance left, and the smallest determinant (relative to
// the squared size of the estimate) at which the estimated carry of a moved point is inverted.
constexpr double kMostAimGain = 100.0;
constexpr double kSingularShare = 1e-6;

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

// How a group carries one moved point: putting the point `aimed` away from where the last solve left
// it, the next solve leaves it `carried` = M aimed away, M a 2 x 2 map that the passes estimate (a
// secant update per pass). Aiming by M's inverse of what is left puts the point on its target in
// one pass where the group is near linear, instead of a constant share of what is left per pass.
struct follow_aim {
  ZRV2_vector_2d reached;              // where the last solve left the point
  ZRV2_vector_2d aimed;                // offset from `reached` at which the pass put the point
  double m[4] = {0.0, 0.0, 0.0, 0.0};  // row-major estimate of M
  bool known = false;

  // After a solve that left the point at `now`: M takes `aimed` to the offset actually carried.
  void learn(const ZRV2_vector_2d& now) {
    const double cx = now.x - reached.x, cy = now.y - reached.y;
    const double aa = aimed.x * aimed.x + aimed.y * aimed.y;
    if (!(aa > 0.0) || !std::isfinite(cx) || !std::isfinite(cy)) return;
    if (!known) {
      // A share of the aim alike in every direction to start with.
      const double share = (cx * aimed.x + cy * aimed.y) / aa;
      m[0] = m[3] = share;
      m[1] = m[2] = 0.0;
      known = true;
    }
    const double rx = cx - (m[0] * aimed.x + m[1] * aimed.y);
    const double ry = cy - (m[2] * aimed.x + m[3] * aimed.y);
    m[0] += rx * aimed.x / aa;
    m[1] += rx * aimed.y / aa;
    m[2] += ry * aimed.x / aa;
    m[3] += ry * aimed.y / aa;
  }

  // The offset from `reached` that M carries onto `goal`; false when M is not known or nearly
  // singular, or the offset would be more than kMostAimGain times what is left (the group barely
  // carries the point that way: aiming far beyond would leave the region where M was learnt).
  bool step_towards(const ZRV2_vector_2d& goal, ZRV2_vector_2d* step) const {
    if (!known) return false;
    const double lx = goal.x - reached.x, ly = goal.y - reached.y;
    const double det = m[0] * m[3] - m[1] * m[2];
    const double scale = std::fabs(m[0]) + std::fabs(m[1]) + std::fabs(m[2]) + std::fabs(m[3]);
    if (!std::isfinite(det) || !(std::fabs(det) > kSingularShare * scale * scale)) return false;
    const double sx = (m[3] * lx - m[1] * ly) / det;
    const double sy = (m[0] * ly - m[2] * lx) / det;
    if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
    if (std::hypot(sx, sy) > kMostAimGain * std::hypot(lx, ly)) return false;
    *step = ZRV2_vector_2d(sx, sy);
    return true;
  }
};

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
  // A move names a few geometries: its lists stay inside the call's frame.
  ZRV2_inline_vector<ZRV2_g_node*, 4> moved;
  for (int i = 0; i < primary_count(); ++i)
    if (ZRV2_g_node* const g = primary_node(i); is_moved_primary(g)) moved.push_back(g);
  if (moved.empty()) return compute(report_overdefined, fit_first, restore_initial, try_seed_strategies);
  ZRV2_idimension_system* const system = moved[0]->dimension_system();
  ZRV2_solve_state* const state = seed != nullptr ? seed->solve_state() : nullptr;

  ZRV2_geometry_snapshot start(context, this, 0);
  ZRV2_inline_vector<ZRV2_vector_2d, 4> target;
  for (ZRV2_g_node* g : moved) target.push_back(reference_of(g));
  // Moved points are aimed by how far a solve carried them per unit of aim (below); other kinds are
  // put back by their move each pass.
  const bool all_points =
      std::all_of(moved.begin(), moved.end(), [](ZRV2_g_node* g) { return g->kind() == kGKindPoint; });
  ZRV2_inline_vector<follow_aim, 4> aims;
  if (all_points)
    for (std::size_t i = 0; i < moved.size(); ++i) aims.push_back(follow_aim{});
  // A group that minimises, with every moved geometry tied by a minimum distance to a help point at
  // its move (a pulled drag), ends as near the move as the constraints allow in its first solve:
  // drawing it on would only solve it again to the same place.
  const bool pulled = minimise_requested != 0 && std::all_of(moved.begin(), moved.end(), [](ZRV2_g_node* g) {
                        return g->support_partner() != nullptr;
                      });

  // 1. Drawn towards the move. Each solve takes the group onto its constraints by the shortest step,
  // which pulls the moved geometry part of the way back; putting it ahead of where the solve left it
  // and solving again brings the group nearer the move pass after pass, until the distance left no
  // longer shrinks. A point is put ahead by the move's own step in the first pass; from then on the
  // point is aimed so that the group, carrying it as the passes before did, leaves it on its target.
  {
    const flag_scope following(follow_moved);
    int outcome = compute(report_overdefined, fit_first, restore_initial, try_seed_strategies);
    if (solved(outcome) && pulled) return outcome;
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
      const double linear = zrv2_linear_resolution(context);
      for (int pass = 0; context != nullptr && pass < kFollowPasses && left > linear; ++pass) {
        bool aimed_pass = false;
        for (std::size_t i = 0; i < moved.size(); ++i) {
          if (aims.empty()) {
            system->apply_pending_move(moved[i]);
            continue;
          }
          follow_aim& aim = aims[i];
          aim.reached = reference_of(moved[i]);
          ZRV2_vector_2d step;
          if (pass == 0 || !aim.step_towards(target[i], &step)) {
            // The move's own step from where the solve left the point.
            system->apply_pending_move(moved[i]);
            const ZRV2_vector_2d ahead = reference_of(moved[i]);
            aim.aimed = ZRV2_vector_2d(ahead.x - aim.reached.x, ahead.y - aim.reached.y);
            continue;
          }
          aim.aimed = step;
          aimed_pass = true;
          ZRV2_transform_2d shift;
          shift.set_translation(step);
          moved[i]->transform_geometry(shift);
        }
        const int again = compute(report_overdefined, fit_first, restore_initial, try_seed_strategies);
        if (!solved(again)) {
          last_solved.restore(this, state, 1);
          break;
        }
        for (std::size_t i = 0; i < aims.size(); ++i) aims[i].learn(reference_of(moved[i]));
        const double now = distance_left();
        if (now > left) {
          last_solved.restore(this, state, 1);
          // An aim beyond where the group is near linear: on by the move's own steps from the
          // nearer solve. Otherwise farther from the move than the solve before: that one stands.
          if (aimed_pass) {
            aims.clear();
            continue;
          }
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
