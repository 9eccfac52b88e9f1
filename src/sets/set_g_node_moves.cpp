// The rigid set node's member-following operations: transforms, numerical increments, jiggle,
// evaluation levels, working-data release, resets and the partition and search steps.

#include <cmath>

#include "debug/foa_factory.h"
#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "foundation/values/transform_2d.h"
#include "geometry/analysis/jiggle.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "graph/all_connected_data.h"
#include "graph/all_connected_search.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/v_node.h"
#include "sets/set_fixed_place.h"
#include "sets/non_rigid_walks.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

namespace {

// Members snapshot in list order, so that an operation may move members between lists.
void snapshot_members(ZRV2_node_list* list, ZRV2_stack<ZRV2_g_node>& out) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  do {
    if (ZRV2_g_node* const g = node->as_g_node()) out.push(g);
    node = node->next;
  } while (node != nullptr && node != list->head);
}

// Calls f on every member in list order (the snapshot is read from its oldest entry).
template <class F>
void for_members(ZRV2_node_list* list, F&& f) {
  ZRV2_stack<ZRV2_g_node> snapshot;
  snapshot_members(list, snapshot);
  for (std::size_t i = snapshot.count(); i-- > 0;) f(snapshot.at(i));
}

bool movable_member(ZRV2_g_node* m) { return zrv2_is_internal_kind(m->kind()) || m->fixity != kFixityFixed; }

double relative_tolerance_of(const ZRV2_manager_globals* c) { return zrv2_relative_tolerance(c); }

// The first of the set's fixed members when they are all points at one place (the set answers fixed
// for them, yet the body may still turn about that place); otherwise null.
ZRV2_g_node* sole_fixed_place(ZRV2_set_g_node* set, double linear) {
  if (set->effective_fixity() != kFixityFree || set->fixed_member_count() < 2) return nullptr;
  const zrv2_set_fixed_points fixed = zrv2_fixed_points_of_set(set, linear);
  return fixed.one_place && !fixed.other_kinds ? fixed.first : nullptr;
}

}  // namespace

// ---- Transforms ----

void ZRV2_set_g_node::accumulate_transform(const ZRV2_transform_2d& transform) {
  for_members(members, [&transform](ZRV2_g_node* m) { m->accumulate_transform(transform); });
  ZRV2_g_node::accumulate_transform(transform);
}

void ZRV2_set_g_node::copy_geometry_from(ZRV2_g_node* other) {
  for_members(members, [other](ZRV2_g_node* m) { m->copy_geometry_from(other); });
  ZRV2_g_node::copy_geometry_from(other);
}

void ZRV2_set_g_node::reset_current_transform(int keep) {
  for_members(members, [keep](ZRV2_g_node* m) { m->reset_current_transform(keep); });
  ZRV2_g_node::reset_current_transform(keep);
}

void ZRV2_set_g_node::set_current_transform(const ZRV2_transform_2d& transform) {
  for_members(members, [&transform](ZRV2_g_node* m) { m->set_current_transform(transform); });
  ZRV2_g_node::set_current_transform(transform);
}

void ZRV2_set_g_node::transform_to(const ZRV2_transform_2d& transform, int type) {
  if (support_mode() != 5) return;
  const ZRV2_manager_globals* const c = context;
  const double linear = zrv2_linear_resolution(c);
  const double angular = zrv2_angular_resolution(c);
  const double relative = relative_tolerance_of(c);
  // 1. A fixed or frozen set without fixed members follows the transform as one body.
  const bool fixed_or_frozen = zrv2_is_public_kind(kind()) && effective_fixity() != kFixityFree;
  if (fixed_or_frozen && fixed_members == 0) {
    accumulate_transform(transform);
    return;
  }
  const bool rotates = std::fabs(transform.s) > relative || std::fabs(transform.c - 1.0) > relative;
  const bool pure_translation = !rotates && transform.has_no_scale();
  // 2. The support partner stores the transform.
  ZRV2_g_node* const partner = support_partner();
  if (partner != nullptr && !zrv2_is_internal_kind(partner->kind())) {
    if (support_flag() != 0 || pure_translation)
      if (ZRV2_geometry* const g = partner->geometry_object()) g->store_transform(transform, 0);
    if (type == 0 || type == 9)
      if (ZRV2_g_node* const second = support_second_node())
        if (ZRV2_geometry* const g = second->geometry_object()) g->store_transform(transform, 0);
  }
  // 3.
  ZRV2_g_node* const held_place = is_fixed_or_frozen() != 0 ? sole_fixed_place(this, linear) : nullptr;
  if (is_fixed_or_frozen() == 0 || held_place != nullptr) {
    const int phase = zrv2_solve_phase(solve_state());
    const bool skip = (rotates || !transform.has_no_scale()) && support_flag() == 0 && partner != nullptr &&
                      phase != 2 && phase != 5 && phase != 6;
    if (!skip) {
      ZRV2_g_node* const must_stay = held_place != nullptr ? held_place : fixed_members == 1 ? sole_fixed : nullptr;
      if (must_stay != nullptr) {
        // The fixed member must stay where it is: a copy of it takes the transform first.
        ZRV2_geometry* const fixed_geometry = must_stay->geometry_object();
        if (fixed_geometry != nullptr) {
          auto copy = ZRV2_copy_geometry::construct_copy_of(*fixed_geometry);
          copy->apply_transform(transform, 0);
          if (!copy->is_identical_to(fixed_geometry, linear, angular)) return;  // refused: nothing moves
        }
      }
      for_members(members, [&transform](ZRV2_g_node* m) {
        if (ZRV2_geometry* const g = m->geometry_object()) g->store_transform(transform, 0);
        m->flags |= kPendingMoveFlag;
      });
      ZRV2_geometry* const own = geometry_object();
      if (own != nullptr && own->position_cache() != nullptr) {
        ZRV2_g_node::accumulate_transform(transform);
      } else if (own != nullptr) {
        own->store_transform(transform, 0);
      }
      for_members(members, [&transform](ZRV2_g_node* m) {
        ZRV2_g_node* const original = m->get_split_original();
        if (original == nullptr || !movable_member(original)) return;
        ZRV2_g_node* const owner = original->resolving_owner;
        if (owner != nullptr && (owner->as_scalable_set() != nullptr || owner->as_equal_dist() != nullptr ||
                                 owner->resolving_group_kind() == 9))
          return;
        if (ZRV2_geometry* const g = original->geometry_object()) g->store_transform(transform, 0);
        original->flags |= kPendingMoveFlag;
      });
    }
  }
  // 4.
  set_support_mode(6);
}

void ZRV2_set_g_node::apply_increment(const double* increments, int count) {
  if (increments == nullptr || count < 3) return;
  const double dx = increments[0];
  const double dy = increments[1];
  const double dr = increments[2];
  // A numerical step comes with the subdiagram's record of the set (linked for the hand-over): its
  // rotation scale is the one the rows' derivatives were chained with, and a positive rotation step
  // turns clockwise, as it does for every other geometry.
  // The turn is about the record's centre too (the point the rows' rotation derivatives were taken
  // about), which moves with the set.
  auto* const record = static_cast<ZRV2_derivative_context*>(resolution_data);
  const double own = derivative.length_scale != 0.0 ? derivative.length_scale : 1.0;
  const double length = record != nullptr && record->length_scale != 0.0 ? record->length_scale : own;
  const double angle = dr / length;
  ZRV2_transform_2d motion;
  // The rotation of the transform turns clockwise by atan2(s, c): a clockwise turn by `angle` is
  // (cos, sin).
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const ZRV2_vector_2d z = record != nullptr ? record->centre : derivative.centre;
  motion.set_rotation_pair(c, s);
  // T(p) = R(p - z) + z + d.
  const double rzx = c * z.x + s * z.y;
  const double rzy = c * z.y - s * z.x;
  motion.set_translation_xy(z.x - rzx + dx, z.y - rzy + dy);
  derivative.centre.x += dx;
  derivative.centre.y += dy;
  if (record != nullptr && record != &derivative) {
    record->centre.x += dx;
    record->centre.y += dy;
  }
  accumulate_transform(motion);
}

void ZRV2_set_g_node::set_current_transform_about(const ZRV2_transform_2d& transform, const ZRV2_vector_2d& point) {
  derivative.centre = point;
  if (auto* const linked = static_cast<ZRV2_derivative_context*>(resolution_data); linked != nullptr)
    linked->centre = point;
  // Curve members turn about the set's point in the numerical solve: their own records take it.
  for_members(members, [&point](ZRV2_g_node* m) {
    const int k = m->kind();
    if (k != kGKindEllipse && k != kGKindParametric && k != kGKindSpline && k != kGKindConic) return;
    if (auto* const record = static_cast<ZRV2_derivative_context*>(m->resolution_data)) record->centre = point;
  });
  set_current_transform(transform);
}

int ZRV2_set_g_node::jiggle(ZRV2_cyclic_counter& counter, double factor) {
  ZRV2_g_node* const held_place =
      is_fixed_or_frozen() != 0 ? sole_fixed_place(this, zrv2_linear_resolution(context)) : nullptr;
  if (is_fixed_or_frozen() != 0 && held_place == nullptr) return 0;
  ZRV2_jiggle settings;
  settings.rotate = 1;
  settings.translate = 1;
  settings.context = context;
  settings.solve_state = solve_state();
  settings.factor = factor;
  const double q = counter.period > 0 ? static_cast<double>(counter.position) / counter.period : 0.0;
  ZRV2_transform_2d transform;
  zrv2_jiggle_transform(settings, transform, q);
  zrv2_cycle_counter_next(counter);
  ZRV2_g_node* const pivot = held_place != nullptr ? held_place : fixed_members == 1 ? sole_fixed : nullptr;
  if (pivot != nullptr) {
    ZRV2_geometry* const g = pivot->geometry_object();
    const int k = pivot->kind();
    transform.set_identity();
    if (g != nullptr && (k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle)) {
      ZRV2_vector_2d centre;
      g->reference_point(centre, 1);
      const double angle = q * (1.0 / 21959.04834) * 1.435782123 * factor;
      const double c = std::cos(angle);
      const double s = -std::sin(angle);
      transform.set_rotation_pair(c, s);
      transform.set_translation_xy(centre.x - (c * centre.x + s * centre.y), centre.y - (c * centre.y - s * centre.x));
    } else if (g != nullptr && k == kGKindLine) {
      ZRV2_vector_2d direction;
      g->line_direction(direction, 1);
      const ZRV2_solve_state* const state = solve_state();
      const double size = zrv2_size_tolerance(state);
      const double r = zrv2_linear_resolution(context);
      const double step = q * std::sqrt(r * size / relative_tolerance_of(context)) * 1.1235349 * factor;
      transform.set_translation_xy(direction.x * step, direction.y * step);
    }
  }
  accumulate_transform(transform);
  return 1;
}

// ---- Evaluation levels ----

int ZRV2_set_g_node::set_evaluation_level(int level_, int budget) {
  if (zrv2_is_public_kind(kind()) && fixity == kFixityFixed) return 0;
  if (!(level == -1 || level_ < level)) return 0;
  level = level_;
  set_solve_value(0.0);
  for_members(members, [level_, budget](ZRV2_g_node* m) { m->set_evaluation_level(level_, budget); });
  return 1;
}

void ZRV2_set_g_node::lower_evaluation_level(int level_) {
  for_members(members, [level_](ZRV2_g_node* m) {
    if (!movable_member(m)) return;
    if (ZRV2_set_g_node* const inner = zrv2_as_set(m)) inner->lower_evaluation_level(level_);
    else m->lower_mode_level(level_);
  });
  lower_mode_level(level_);
}

// ---- Working data, resets, post-solve ----

void ZRV2_set_g_node::release_working_data() {
  // Offset members of another root would be reached through their roots: they wait aside.
  ZRV2_idimension_system* const system = dimension_system();
  ZRV2_g_node_list aside;
  for_members(members, [&](ZRV2_g_node* m) {
    ZRV2_g_node* const root = m->get_offset_root();
    if (root != nullptr && root != m && zrv2_is_internal_kind(m->kind())) m->move_to_list(&aside, nullptr);
  });
  for_members(members, [](ZRV2_g_node* m) {
    if (m->kind() == kGKindFixedRadiusCircle)
      if (ZRV2_geometry* const g = m->geometry_object()) {
        g->set_kind(kGKindCircle);
        m->freedom_count = zrv2_geometry_freedom_count(kGKindCircle);
      }
  });
  for_members(members, [](ZRV2_g_node* m) { m->release_working_data(); });
  // The members set aside return to the back of the member list.
  while (aside.head != nullptr) aside.head->move_to_list(members, members->head);
  (void)system;
  ZRV2_g_node::release_working_data();
}

void ZRV2_set_g_node::set_reset_flag(int value, int reset_constraints, int reset_sets) {
  // A member passed the sets flag climbs to the set that holds it, which is this one: the set is
  // marked busy for the pass so that the climb ends here; sets reached through linked nodes still run.
  if (resetting != 0) return;
  struct busy_guard {
    std::int32_t& word;
    explicit busy_guard(std::int32_t& w) : word(w) { word = 1; }
    ~busy_guard() { word = 0; }
    busy_guard(const busy_guard&) = delete;
    busy_guard& operator=(const busy_guard&) = delete;
  } busy(resetting);
  for_members(members, [=](ZRV2_g_node* m) { m->set_reset_flag(value, reset_constraints, reset_sets); });
  ZRV2_g_node::set_reset_flag(value, reset_constraints, 0);
  if (value != 0 || reset_constraints == 0) return;
  ZRV2_g_node* const original = get_original();
  if (original == nullptr) return;
  if (original != this) original->set_reset_flag(0, 0, 0);
  if (original->linked_nodes != nullptr)
    for (ZRV2_g_node** linked = original->linked_nodes; *linked != nullptr; ++linked)
      if (*linked != this) (*linked)->set_reset_flag(0, 0, 0);
}

void ZRV2_set_g_node::update_after_solve(int final_flag) {
  ZRV2_g_node::update_after_solve(final_flag);
  for_members(members, [final_flag](ZRV2_g_node* m) { m->update_after_solve(final_flag); });
}

void ZRV2_set_g_node::update_control_points() {
  for_members(members, [](ZRV2_g_node* m) { m->update_control_points(); });
}

void ZRV2_set_g_node::update_set_origin() {
  if (kind() == kGKindSet) return;
  // The set's point in the numerical solve; the origin outside one.
  const auto* const linked = static_cast<const ZRV2_derivative_context*>(resolution_data);
  const ZRV2_vector_2d centre = linked != nullptr ? linked->centre : ZRV2_vector_2d();
  for_members(members, [&centre](ZRV2_g_node* m) {
    if (!movable_member(m) || !m->has_dependent_shape()) return;
    m->refresh_from_application(0, 0);
    if (auto* const record = static_cast<ZRV2_derivative_context*>(m->resolution_data)) record->centre = centre;
  });
}

// ---- Partition and search steps ----

int ZRV2_set_g_node::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  if (strategy == nullptr || strategy->visitor == nullptr) return 0;
  ZRV2_all_connected_data* const visitor = strategy->visitor;
  if (visitor->bit() == 0 || visitor->is_stopped(this) != 0 || visitor->is_marked(this))
    return visitor->after_visit(this, via);
  visitor->set_mark(this);
  if (visitor->accept_g_node(this) == 0) return visitor->after_visit(this, via);
  for_members(members, [strategy](ZRV2_g_node* m) { strategy->visit_via(m, nullptr); });
  if (linked_nodes != nullptr)
    for (ZRV2_g_node** linked = linked_nodes; *linked != nullptr; ++linked)
      if ((*linked)->get_split_original() == this && visitor->follow_split_source(*linked) != 0)
        strategy->visit_via(*linked, nullptr);
  if (ZRV2_g_node* const original = get_split_original())
    if (visitor->follow_split_source(original) != 0) strategy->visit_via(original, nullptr);
  return visitor->after_visit(this, via);
}

// The seed is the first member; every member must pass its own step. An empty set collects nothing.
int ZRV2_set_g_node::visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) {
  if (members == nullptr || members->head == nullptr) return 0;
  if (seed != nullptr) *seed = members->head->as_g_node();
  int ok = 1;
  for_members(members, [&](ZRV2_g_node* m) {
    if (ok != 0 && (m == nullptr || m->visit_for_collection(flag, stack, nullptr) == 0)) ok = 0;
  });
  return ok;
}

int ZRV2_set_g_node::count_attached_dofs() {
  if (members == nullptr || members->head == nullptr) return 0;
  int total = 0;
  ZRV2_auto_reset_flag mark(mark_pool);
  for_members(members, [&](ZRV2_g_node* m) {
    total += m->count_attached_dofs();
    zrv2_walk::for_all_links(m->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || mark.is_marked(d) || d->variable_link == nullptr) return;
      if (d->test_flag(ZRV2_d_node::kHeld) || d->is_within_one_set() == 0) return;
      // Only the parameter tie of a curve length is carried by the set; other parameter values count.
      if (zrv2_sets::is_curve_length_parameter_value(d)) return;
      mark.mark(d);
      ++total;
    });
  });
  return total;
}

int ZRV2_set_g_node::prune_between_member_constraints() {
  int released = 0;
  for_members(members, [&](ZRV2_g_node* m) {
    ZRV2_stack<ZRV2_d_node> found;
    zrv2_walk::for_active_links(m->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d != nullptr && d->status == BETWEEN_SET_MEMBERS) found.push(d);
    });
    for (std::size_t i = found.count(); i-- > 0;)
      if (found.at(i)->release_with_status(PRUNED) != 0) released = 1;
  });
  return released;
}

void* ZRV2_set_g_node::create_foa_data(ZRV2_foa_processor* processor) {
  return zrv2_foa_make_set_records(this, processor);
}
