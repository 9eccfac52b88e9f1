#include "prune/spread_circles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"

namespace {

constexpr double kRelativeEpsilon = 2.220446049250313e-15;

}  // namespace

void zrv2_spread_circles(ZRV2_g_node_list* list, const ZRV2_cyclic_counter& counter, double /*factor*/,
                         ZRV2_flag* mark, ZRV2_manager_globals* context, ZRV2_solve_state* state) {
  if (list == nullptr || context == nullptr || state == nullptr) return;
  const double linear = context->linear_resolution;
  const double sigma = state->size_tolerance;
  const double e = std::max(2.0 * linear, sigma);
  if (!(e > 0.0) || counter.period <= 0) return;
  const double bound = std::sqrt(sigma * linear / kRelativeEpsilon) / (counter.period * e);
  if (!(bound >= 1.0)) return;  // only k = 0 would qualify, and it does not move
  const long limit = bound < 1e9 ? static_cast<long>(bound) : 1000000000L;

  // Per counter position, how many circles of that position were met so far.
  std::vector<long> seen(static_cast<std::size_t>(counter.period) + 1, 0);
  list->for_each_flat([&](ZRV2_g_node* g) {
    if (g->kind() != kGKindCircle || g->fixity != kFixityFree) return;
    if (mark != nullptr && !mark->is_marked(g)) return;
    const int position = g->order_number;
    if (position < 0 || position > counter.period) return;
    const long k = seen[static_cast<std::size_t>(position)]++;
    if (k == 0 || k >= limit) return;
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->change_radius(static_cast<double>(k) * e, 0);
  });
}
