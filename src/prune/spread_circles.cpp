#include "prune/spread_circles.h"

#include <algorithm>
#include <cmath>

#include "foundation/containers/flag.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/containers/small_array.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::is_identity;
using zrv2_walk::same_identity_class;

// The most circles at one counter position whose radii are spread.
constexpr long kMostSpreadCircles = 1000000000L;
// The fraction at which a mirrored point on a line is perturbed once more.
constexpr double kMirroredPointFraction = 0.5;
// Most counter positions that get a count of their own; circles at later positions keep their radii.
constexpr int kMostCountedPositions = 1 << 16;

int active_links(const ZRV2_g_node* g) {
  return g != nullptr && g->end_links != nullptr ? g->end_links->active_count : 0;
}

// The first active end link of g (active links come first), or null.
ZRV2_h_node* first_active_link(const ZRV2_g_node* g) {
  if (active_links(g) == 0 || g->end_links->head == nullptr) return nullptr;
  return static_cast<ZRV2_h_node*>(g->end_links->head);
}

using zrv2_node_reads::is_kind;

// A copy of the counter restarted at `position` and advanced once.
ZRV2_cyclic_counter next_after(const ZRV2_cyclic_counter& counter, int position) {
  ZRV2_cyclic_counter copy = counter;
  zrv2_cycle_counter_restart(copy, position);
  zrv2_cycle_counter_next(copy);
  return copy;
}

// Whether p is mirrored across an axis perpendicular to the line: an end link of p that is inactive
// while its partner is active belongs to an identity constraint whose other end is (recursively) so
// mirrored, or to a SYMMETRY spoke whose axis is perpendicular to the line by class. The mark stops
// the walk at nodes it has seen; the identity chain is followed on a work list, not on the call
// stack, since a host can make it as long as it likes.
bool mirrored_across_perpendicular(ZRV2_g_node* p, ZRV2_g_node* line, ZRV2_flag& seen) {
  if (!zrv2_walk::usable(seen) || seen.is_marked(p)) return false;
  ZRV2_inline_vector<ZRV2_g_node*> pending;
  seen.mark(p);
  pending.push_back(p);
  while (!pending.empty()) {
    ZRV2_g_node* const g = pending.back();
    pending.pop_back();
    bool found = false;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      if (found || link->is_active()) return;
      if (link->partner == nullptr || !link->partner->is_active()) return;
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr) return;
      if (is_identity(d)) {
        ZRV2_g_node* const other = far_node(link);
        if (other != nullptr && !seen.is_marked(other)) {
          seen.mark(other);
          pending.push_back(other);
        }
      } else if (d->kind == SYMMETRY) {
        ZRV2_g_node* const axis = d->star_end_forward();
        found = axis != nullptr && axis->opposite_direction_class(line) != 0;
      }
    });
    if (found) return true;
  }
  return false;
}

// A line PARALLEL to a line Q of the same list split from a fixed or frozen application geometry:
// Q is perturbed at the position after the line's.
void separate_line(ZRV2_g_node* l, ZRV2_g_node_list* list, const ZRV2_cyclic_counter& counter, double factor) {
  zrv2_walk::for_active_links(l->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const q = far_node(link);
    if (d == nullptr || d->kind != PARALLEL || !is_kind(q, kGKindLine) || q == l ||
        q->owner_list != static_cast<ZRV2_node_list*>(list))
      return;
    ZRV2_g_node* const original = q->get_split_original();
    if (original == nullptr || original->is_not_application_geometry() || original->is_fixed_or_frozen() == 0) return;
    ZRV2_geometry* const geometry = q->geometry_object();
    if (geometry == nullptr) return;
    const ZRV2_cyclic_counter next = next_after(counter, l->order_number);
    geometry->jiggle(zrv2_cycle_counter_fraction(next), factor);
  });
}

void separate_point(ZRV2_g_node* p, const ZRV2_cyclic_counter& counter, double factor) {
  if (active_links(p) != 1) return;
  ZRV2_h_node* const link = first_active_link(p);
  ZRV2_d_node* const d = link != nullptr ? constraint_of(link) : nullptr;
  ZRV2_g_node* const l = link != nullptr ? far_node(link) : nullptr;
  if (d == nullptr || !is_kind(l, kGKindLine)) return;
  if (d->kind == COINCIDENT) {
    ZRV2_auto_reset_flag seen(p);
    if (mirrored_across_perpendicular(p, l, seen))
      if (ZRV2_geometry* const geometry = p->geometry_object()) geometry->jiggle(kMirroredPointFraction, factor);
  }
  if (active_links(l) == 1 && d->is_angular() != 0 && p->order_number == l->order_number) {
    ZRV2_cyclic_counter next = next_after(counter, p->order_number);
    p->order_number = next.position;
    p->jiggle(next, factor);
  }
}

// The other ends of the one active end link of a and of b share a positive identity class.
bool single_links_meet(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (active_links(a) != 1 || active_links(b) != 1) return false;
  return same_identity_class(far_node(first_active_link(a)), far_node(first_active_link(b)));
}

void separate_equal_group(ZRV2_g_node* group, const ZRV2_cyclic_counter& counter, double factor) {
  ZRV2_hes_node* const last = zrv2_equal_group_last_member(group);
  ZRV2_d_node* const member = last != nullptr ? static_cast<ZRV2_d_node*>(last->member()) : nullptr;
  if (member == nullptr) return;
  ZRV2_h_node* const first = member->first_link();
  ZRV2_h_node* const second = member->second_link();
  if (first == nullptr || second == nullptr || first->is_active() || second->is_active()) return;
  ZRV2_g_node* const a0 = first->owner_node();
  ZRV2_g_node* const b0 = second->owner_node();
  ZRV2_g_node* const a = a0 != nullptr ? a0->outer_node() : nullptr;
  ZRV2_g_node* const b = b0 != nullptr ? b0->outer_node() : nullptr;
  if (a == nullptr || b == nullptr || a == b || !is_kind(a, kGKindPoint) || !is_kind(b, kGKindPoint)) return;
  if (a->order_number != b->order_number) return;
  if (!(active_links(a) == 0 || active_links(b) == 0 || single_links_meet(a, b))) return;
  ZRV2_cyclic_counter next = counter;
  if (next.position == a->order_number) zrv2_cycle_counter_next(next);
  b->order_number = next.position;
  b->jiggle(next, factor);
}

}  // namespace

zrv2_spread_limits zrv2_spread_limits_of(int period, double linear_resolution, double size_tolerance,
                                         double relative_tolerance) {
  zrv2_spread_limits out;
  out.step = std::max(2.0 * linear_resolution, size_tolerance);
  if (!(out.step > 0.0) || !(relative_tolerance > 0.0) || period <= 0) return out;
  const double bound = std::sqrt(size_tolerance * linear_resolution / relative_tolerance) / (period * out.step);
  if (!(bound >= 1.0)) return out;
  out.limit = bound < static_cast<double>(kMostSpreadCircles) ? static_cast<long>(bound) : kMostSpreadCircles;
  return out;
}

void zrv2_spread_circles(ZRV2_g_node_list* list, const ZRV2_cyclic_counter& counter, double /*factor*/, ZRV2_flag* mark,
                         ZRV2_manager_globals* context, ZRV2_solve_state* state) {
  if (list == nullptr || list->head == nullptr || context == nullptr || state == nullptr) return;
  const zrv2_spread_limits limits = zrv2_spread_limits_of(counter.period, context->linear_resolution,
                                                          state->size_tolerance, context->relative_tolerance);
  if (limits.limit <= 1) return;  // only the first circle of a position would qualify, and it does not move
  // Per counter position 1 .. period, how many circles of that position were met so far; no
  // allocation for periods up to the inline capacity.
  ZRV2_small_array<long> seen(std::min(counter.period, kMostCountedPositions));
  list->for_each_flat([&](ZRV2_g_node* g) {
    if (g->kind() != kGKindCircle || g->fixity != kFixityFree || g->is_not_application_geometry()) return;
    // Unmarked circles were not perturbed by this jiggle and hold position 0, so the mark only
    // spares the look at them.
    if (mark != nullptr && !mark->is_marked(g)) return;
    long* const count = seen.element(g->order_number - 1);
    if (count == nullptr) return;  // position 0 (not perturbed) or outside the period
    const long k = *count;
    if (k >= limits.limit) return;
    if (k > 0)
      if (ZRV2_geometry* geometry = g->geometry_object())
        geometry->change_radius(static_cast<double>(k) * limits.step, 0);
    ++*count;
  });
}

void zrv2_separate_shared_positions(ZRV2_g_node_list* list, const ZRV2_cyclic_counter& counter, double factor,
                                    ZRV2_flag* mark, ZRV2_manager_globals* context, ZRV2_solve_state* state) {
  if (list == nullptr || list->head == nullptr || context == nullptr || state == nullptr) return;
  zrv2_spread_circles(list, counter, factor, mark, context, state);
  list->for_each_flat([&](ZRV2_g_node* g) {
    if (mark != nullptr && !mark->is_marked(g)) return;
    if (g->kind() == kGKindLine) separate_line(g, list, counter, factor);
    else if (g->kind() == kGKindPoint) separate_point(g, counter, factor);
    else if (g->as_equal_dist() != nullptr) separate_equal_group(g, counter, factor);
  });
}
