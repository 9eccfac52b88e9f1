// Placement of sets through direction constraints (T51). From anchored geometry the walk turns every
// free geometry or set at the far end of a PARALLEL or PERPENDICULAR (through its current transform)
// so that the constraint holds and goes on from there; a constraint whose far end is already placed
// and that holds at the current positions is implied and PRUNED. A symmetry of two geometries of a
// placed set turns its axis onto their perpendicular bisector (an axis turns the set that holds the
// pair); a symmetry met again between placed geometry that holds is reduced once. Every rotation is
// undone at the end.

#include <cmath>
#include <cstdint>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/node_reads.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "prune/recursion_budget_level.h"
#include "prune/set_connectivity.h"
#include "sets/set_g_node.h"
#include "zrv/zrv.h"

using namespace zrv2_pattern_rules;

namespace {

// Budget of one level of the placement walk.
constexpr std::int32_t kPlacementBudget = 120;
// A constraint flag that keeps a PARALLEL from being released by this rule.
constexpr std::uint32_t kKeptParallel = 0x2u;

bool is_set_kind(const ZRV2_g_node* g) {
  return is_kind(g, kGKindScalableSet) || is_kind(g, kGKindUniScalableSet) || is_kind(g, kGKindSet);
}

using zrv2_node_reads::is_public;

bool has_centre_kind(const ZRV2_g_node* g) {
  return is_kind(g, kGKindPoint) || is_kind(g, kGKindCircle) || is_kind(g, kGKindEllipse) ||
         is_kind(g, kGKindFixedRadiusCircle) || is_kind(g, kGKindCircularPattern);
}

bool direction_kind(const ZRV2_g_node* g) {
  return is_kind(g, kGKindLine) || is_kind(g, kGKindEllipse) || is_kind(g, kGKindParametric) ||
         is_kind(g, kGKindSpline) || is_kind(g, kGKindConic) || is_kind(g, kGKindLinearPattern);
}

std::vector<ZRV2_g_node*> members_of(ZRV2_g_node* set) {
  std::vector<ZRV2_g_node*> out;
  ZRV2_node_list* const list = set != nullptr ? set->member_list() : nullptr;
  if (list == nullptr || list->head == nullptr) return out;
  ZRV2_node* n = list->head;
  do {
    if (ZRV2_g_node* const g = n->as_g_node()) out.push_back(g);
    n = n->next;
  } while (n != nullptr && n != list->head);
  return out;
}

bool allows(ZRV2_g_node* set, ZRV2_g_node* g) { return set != nullptr && set->allows_scaling_direction(g) != 0; }

// The unit direction of the perpendicular bisector of a's and b's reference points: their difference
// normalised and turned a quarter clockwise. False for coinciding points.
bool bisector_direction(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_vector_2d* out) {
  ZRV2_geometry* const ga = a != nullptr ? a->geometry_object() : nullptr;
  ZRV2_geometry* const gb = b != nullptr ? b->geometry_object() : nullptr;
  if (ga == nullptr || gb == nullptr) return false;
  ZRV2_vector_2d pa, pb;
  ga->reference_point(pa, 1);
  gb->reference_point(pb, 1);
  const double dx = pb.x - pa.x, dy = pb.y - pa.y, n = std::hypot(dx, dy);
  if (!(n > 0.0) || !std::isfinite(n)) return false;
  *out = ZRV2_vector_2d(dy / n, -dx / n);
  return true;
}

// The turn about `centre` that brings direction `from` parallel to `to`, in the nearer sense. False
// for a zero direction.
bool turn_between(ZRV2_vector_2d from, ZRV2_vector_2d to, const ZRV2_vector_2d& centre, ZRV2_transform_2d* t) {
  const double nf = std::hypot(from.x, from.y), nt = std::hypot(to.x, to.y);
  if (!(nf > 0.0) || !(nt > 0.0)) return false;
  double dot = (from.x * to.x + from.y * to.y) / (nf * nt);
  double cross = (from.x * to.y - from.y * to.x) / (nf * nt);
  if (dot < 0.0) {
    dot = -dot;
    cross = -cross;
  }
  // The transform maps (x, y) to (c x + s y, c y - s x): a turn by phi has s = -sin(phi).
  t->set_rotation_about(centre, -cross, dot, 0.0);
  return true;
}

}  // namespace

bool zrv2_is_placement_anchor(ZRV2_g_node* g) {
  if (g == nullptr) return false;
  if (is_public(g) && g->effective_fixity() == kFixityFixed) return true;
  if (!is_kind(g, kGKindSet) || !g->is_fixed()) return false;
  ZRV2_g_node* const s = g->as_set_g_node();
  const int fixed =
      s != nullptr
          ? dynamic_cast<ZRV2_set_g_node*>(s) != nullptr ? dynamic_cast<ZRV2_set_g_node*>(s)->fixed_member_count() : 0
          : 0;
  if (fixed > 1) return true;
  if (fixed != 1) return false;
  for (ZRV2_g_node* m : members_of(g))
    if (is_public(m) && m->effective_fixity() == kFixityFixed)
      return !is_kind(m, kGKindPoint) && !is_kind(m, kGKindLine) && !is_kind(m, kGKindCircle) &&
             !is_kind(m, kGKindFixedRadiusCircle);
  return false;
}

zrv2_set_connectivity_search::zrv2_set_connectivity_search(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context)
    : mark_(context != nullptr ? &context->flag_pool : nullptr),
      unknown_(unknown),
      context_(context),
      system_(unknown != nullptr ? unknown->system_owner() : nullptr) {}

void zrv2_set_connectivity_search::mark_used(ZRV2_node* n) {
  if (n == nullptr || mark_.is_marked(n)) return;
  mark_.mark(n);
  used_.push(n);
}

void zrv2_set_connectivity_search::mark_star_used(ZRV2_d_node* spoke) {
  ZRV2_star_node* const star = star_of(spoke);
  if (star == nullptr) return;
  mark_used(star);
  mark_used(star->first_spoke);
  mark_used(star->second_spoke);
  mark_used(star->third_spoke);
}

void zrv2_set_connectivity_search::mark_placed(ZRV2_g_node* g) {
  if (!mark_.is_marked(g)) mark_.mark(g);
  placed_.push(g);
}

void zrv2_set_connectivity_search::release_if_holding(ZRV2_d_node* k, ZRV2_g_node* far) {
  if (k->test_flag(kKeptParallel) || far == nullptr || far->effective_fixity() == kFixityFrozen) return;
  if (k->check_satisfied(context_, 0) == 0) return;
  if (k->kind == PARALLEL || k->kind == PERPENDICULAR) {
    if (k->release_with_status(PRUNED) != 0) ++released_;
  } else if (k->star_reduce_once() != 0) {
    ++released_;
  }
}

void zrv2_set_connectivity_search::place_from(ZRV2_g_node* g) {
  ZRV2_recursion_budget_level level(system_, kPlacementBudget);
  if (!level.ok() || g == nullptr) return;
  // 1. The body that moves with g.
  ZRV2_g_node* body = nullptr;
  if (is_set_kind(g)) {
    body = g;
  } else if (g->effective_fixity() != kFixityFrozen) {
    ZRV2_g_node* const s = g->containing_set(0);
    if (s != nullptr && (g->has_direction(0) == 0 || allows(s, g))) body = s;
  }
  // 2.
  ZRV2_g_node* placed_set = nullptr;
  if (body != nullptr && is_set_kind(body)) {
    if (!mark_.is_marked(body)) {
      mark_placed(body);
      for (ZRV2_g_node* m : members_of(body))
        if (!is_public(m) || m->effective_fixity() != kFixityFrozen)
          if (m->has_direction(0) == 0 || allows(body, m)) place_from(m);
      return;
    }
    placed_set = body;
  }
  // 3.
  if (!is_public(g)) return;
  mark_placed(g);
  // 4.
  std::vector<ZRV2_h_node*> links;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) { links.push_back(link); });
  for (ZRV2_h_node* link : links) {
    ZRV2_d_node* const k = zrv2_walk::constraint_of(link);
    if (k == nullptr || mark_.is_marked(k)) continue;
    if (k->kind == SYMMETRY || k->kind == AXIS_SYMMETRY) {
      if (k->star_in_state_2_or_3() == 0) continue;
      if (k->kind == SYMMETRY) {
        ZRV2_g_node* const p = link->star_partner();
        if (!has_centre_kind(g) || placed_set == nullptr || p == nullptr || p->containing_set(0) != placed_set)
          continue;
        ZRV2_g_node* const axis = k->star_end_forward();
        if (axis == nullptr) continue;
        // A fixed axis is placed where it is: it is never turned.
        if (mark_.is_marked(axis) || zrv2_is_placement_anchor(axis)) {
          release_if_holding(k, axis);
          continue;
        }
        // The axis turns onto the direction of the pair's perpendicular bisector.
        ZRV2_vector_2d u, centre;
        ZRV2_geometry* const ag = axis->geometry_object();
        if (ag == nullptr || !bisector_direction(g, p, &u)) continue;
        ZRV2_vector_2d d;
        ag->reference_direction(d, 1);
        ag->reference_point(centre, 1);
        ZRV2_transform_2d t;
        if (!turn_between(d, u, centre, &t)) continue;
        axis->accumulate_transform(t);
        mark_star_used(k);
        place_from(axis);
      } else {
        ZRV2_g_node* const b1 = k->get_star_first_end();
        ZRV2_g_node* const b2 = k->get_star_second_end();
        ZRV2_g_node* const s = b1 != nullptr ? b1->containing_set(0) : nullptr;
        if (!has_centre_kind(b1) || s == nullptr || b2 == nullptr || b2->containing_set(0) != s) continue;
        if (mark_.is_marked(s) || zrv2_is_placement_anchor(s)) {
          release_if_holding(k, s);
          continue;
        }
        // The set turns so that the pair's perpendicular bisector runs along this axis.
        ZRV2_vector_2d u, d, p1, p2;
        ZRV2_geometry* const gg = g->geometry_object();
        if (gg == nullptr || !bisector_direction(b1, b2, &u)) continue;
        gg->reference_direction(d, 1);
        b1->geometry_object()->reference_point(p1, 1);
        b2->geometry_object()->reference_point(p2, 1);
        const ZRV2_vector_2d mid((p1.x + p2.x) / 2, (p1.y + p2.y) / 2);
        ZRV2_transform_2d t;
        if (!turn_between(u, d, mid, &t)) continue;
        s->accumulate_transform(t);
        mark_star_used(k);
        place_from(s);
      }
      continue;
    }
    if (k->kind != PARALLEL && k->kind != PERPENDICULAR) continue;
    ZRV2_g_node* const f = zrv2_walk::far_node(link);
    if (f == nullptr) continue;
    ZRV2_g_node* fs = f->containing_set(0);
    if (fs != nullptr && !allows(fs, f)) fs = nullptr;
    const bool placed = mark_.is_marked(f) || zrv2_is_placement_anchor(f) ||
                        (fs != nullptr && (mark_.is_marked(fs) || zrv2_is_placement_anchor(fs)));
    if (placed) {
      release_if_holding(k, f);
      continue;
    }
    ZRV2_geometry* const fg = f->geometry_object();
    ZRV2_geometry* const gg = g->geometry_object();
    ZRV2_g_node* const outer = f->outer_node();
    if (fg == nullptr || gg == nullptr || outer == nullptr) continue;
    ZRV2_transform_2d t;
    if (k->kind == PARALLEL) fg->rotate_parallel_to(gg, t);
    else fg->rotate_perpendicular_to(gg, t);
    outer->accumulate_transform(t);
    mark_used(k);
    place_from(f);
  }
}

int zrv2_set_connectivity_search::run() {
  released_ = 0;
  const auto nodes = geometries_of(unknown_);
  if (nodes.empty() || context_ == nullptr || !zrv2_walk::usable(mark_)) return 0;
  ZRV2_manager* const manager = context_->owner != nullptr ? context_->owner->manager : nullptr;
  if (manager == nullptr || !manager->solve_all_over_rigid()) return 0;
  bool any_set = false;
  for (ZRV2_g_node* g : nodes) any_set = any_set || is_set_kind(g);
  if (!any_set) return 0;
  // 2. Supported geometry keeps its PARALLEL (the one on its help line: the node query reads the
  // support record's line, as the drag set-up that makes the PARALLEL does).
  for (ZRV2_g_node* g : nodes) {
    if (g->support_mode() != 0) mark_used(g->find_parallel_d_node());
    if (is_set_kind(g))
      for (ZRV2_g_node* m : members_of(g))
        if (m->support_mode() != 0) mark_used(m->find_parallel_d_node());
  }
  // 3. Anchored geometry first.
  for (ZRV2_g_node* g : nodes) {
    if (mark_.is_marked(g) || g->support_mode() != 0) continue;
    if (zrv2_is_placement_anchor(g)) {
      place_from(g);
    } else if (is_set_kind(g)) {
      for (ZRV2_g_node* m : members_of(g))
        if (is_public(m) && m->effective_fixity() == kFixityFixed && m->support_mode() == 0 && direction_kind(m) &&
            allows(g, m)) {
          place_from(g);
          break;
        }
    }
  }
  // 4. The rest.
  for (ZRV2_g_node* g : nodes)
    if (!mark_.is_marked(g)) place_from(g);
  return released_ > 0 ? 1 : 0;
}

zrv2_set_connectivity_search::~zrv2_set_connectivity_search() {
  // 5. Every rotation undone, every mark cleared (also when an exception passes).
  while (!placed_.empty()) {
    ZRV2_g_node* const g = placed_.pop();
    mark_.clear_mark(g);
    if (!is_public(g) || g->effective_fixity() != kFixityFixed) g->reset_current_transform(0);
    if (is_kind(g, kGKindSet))
      for (ZRV2_g_node* m : members_of(g))
        if (!is_public(m) || m->effective_fixity() != kFixityFixed) m->reset_current_transform(0);
  }
  while (!used_.empty()) mark_.clear_mark(used_.pop());
}

int zrv2_prune_set_connectivity(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) {
  zrv2_set_connectivity_search search(unknown, context);
  return search.run();
}
