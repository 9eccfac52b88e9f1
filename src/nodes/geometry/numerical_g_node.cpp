// Numerical and over-defined-part group nodes.

#include "nodes/geometry/numerical_g_node.h"
#include "nodes/component_walk.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/tolerances.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/node_status.h"
#include "numeric/subdiagram.h"
#include "sets/closed_form_placement.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Recompute state that asks the driver for its follow-up work after the compute pass.
constexpr int kFollowUpRecompute = 4;
// Solve-statistics entry of the largest numerical group.
constexpr int kLargestGroupStatistic = 7;
// Outcomes of the subdiagram's compute step.
constexpr int kComputeFailed = 0;
constexpr int kComputeOverDefined = 1;

// Every constraint record's node, in record order.
template <class F>
void for_each_constraint(ZRV2_subdiagram* s, F&& f) {
  if (s == nullptr) return;
  for (int i = 0, n = s->constraint_count(); i < n; ++i)
    if (ZRV2_v_node* const v = s->constraint_node(i)) f(v);
}

template <class F>
void for_each_primary(ZRV2_subdiagram* s, F&& f) {
  if (s == nullptr) return;
  for (int i = 0, n = s->primary_count(); i < n; ++i)
    if (ZRV2_g_node* const g = s->primary_node(i)) f(g);
}

// Whether the motion carries each control point of the spline onto the mirror image, about the axis
// line, of the same control point of the partner.
bool carries_onto_mirror_image(ZRV2_geometry* own, ZRV2_geometry* partner, ZRV2_geometry* axis,
                               const ZRV2_transform_2d& t, const ZRV2_manager_globals* context) {
  const int n = own->spline_control_point_count();
  if (n <= 0 || n != partner->spline_control_point_count()) return false;
  for (int i = 0; i < n; ++i) {
    ZRV2_vector_2d a, b, image;
    own->spline_control_point(a, i, 1);
    t.apply_to_point(a, zrv2_relative_tolerance(context));
    partner->spline_control_point(b, i, 1);
    zrv2_mirror_point_about_line(image, b, axis);
    if (!(std::hypot(a.x - image.x, a.y - image.y) <= zrv2_linear_resolution(context))) return false;
  }
  return true;
}

// A spline of the group mirrored onto a spline outside the group, about an axis outside it, starts
// the solve on the mirror image, placed in closed form with the rigid set that holds it, or alone
// when it is RIGID (a flexible spline outside a set follows its control-point nodes and is left as
// it stands): the mirror ties the whole curve, and from a start turned past a right angle a local
// solve of the spline's rigid freedoms does not reach the image. The motion is taken only when it
// carries the spline onto the image; else the solve starts where the spline stands.
void start_mirrored_splines_on_their_images(ZRV2_subdiagram* s, ZRV2_manager_globals* context) {
  if (s == nullptr || context == nullptr) return;
  for_each_primary(s, [&](ZRV2_g_node* spline) {
    if (spline->kind() != kGKindSpline) return;
    ZRV2_g_node* const set = spline->containing_set(1);
    ZRV2_g_node* const body = set != nullptr ? set : (spline->is_rigidity_0() != 0 ? spline : nullptr);
    ZRV2_geometry* const own = spline->geometry_object();
    if (body == nullptr || own == nullptr) return;
    bool done = false;
    for_active_links(spline->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (done || d == nullptr || d->kind != SYMMETRY) return;
      ZRV2_g_node* const partner = link->star_partner();
      ZRV2_g_node* const axis = d->star_end_forward();
      ZRV2_geometry* const pg = partner != nullptr ? partner->geometry_object() : nullptr;
      ZRV2_geometry* const ag = axis != nullptr ? axis->geometry_object() : nullptr;
      if (pg == nullptr || ag == nullptr || partner->kind() != kGKindSpline || axis->kind() != kGKindLine) return;
      if ((set != nullptr && partner->containing_set(1) == set) || s->contains_g_node(partner, 0, 1) != 0 ||
          s->contains_g_node(axis, 0, 1) != 0)
        return;
      done = true;
      ZRV2_transform_2d t;
      if (zrv2_resolve_by_one_link(link, 1, 0, 0, t, nullptr) == 0) return;
      if (carries_onto_mirror_image(own, pg, ag, t, context)) body->accumulate_transform(t);
    });
  });
}

}  // namespace

// ---- ZRV2_numerical_g_node ----

ZRV2_numerical_g_node::ZRV2_numerical_g_node(ZRV2_subdiagram* subdiagram_, ZRV2_node_list* resolved,
                                             ZRV2_model_statistics* statistics, ZRV2_manager_globals* context)
    : ZRV2_g_node(nullptr, resolved, kGKindNotGeometry, statistics, context, 0, 0, 0, 0), subdiagram(subdiagram_) {
  for_each_primary(subdiagram, [this](ZRV2_g_node* g) { g->resolving_owner = this; });
  set_status(RESOLVED, 0);
  for_each_primary(subdiagram, [](ZRV2_g_node* g) { g->set_reset_flag(0, 0, 1); });
  for_each_constraint(subdiagram, [](ZRV2_v_node* v) { v->set_data_option(0); });
}

ZRV2_numerical_g_node::~ZRV2_numerical_g_node() { delete subdiagram; }

void ZRV2_numerical_g_node::erase() {
  delete subdiagram;
  subdiagram = nullptr;
  ZRV2_g_node::erase();
}

ZRV2_g_node* ZRV2_numerical_g_node::first_plain_member() {
  ZRV2_g_node* found = nullptr;
  for_each_primary(subdiagram, [&found](ZRV2_g_node* g) {
    if (found == nullptr && g->as_equal_size() == nullptr) found = g;
  });
  return found;
}

int ZRV2_numerical_g_node::collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_g_node* const member = first_plain_member();
  return member != nullptr ? member->collect_not_changed_region(stack) : 0;
}

void ZRV2_numerical_g_node::reset_transforms() {
  if (ZRV2_g_node* const member = first_plain_member()) member->reset_transforms();
}

void ZRV2_numerical_g_node::mark_not_consistent_region() {
  const int code = not_consistent_code();
  if (subdiagram == nullptr) return;
  subdiagram->set_member_statuses(code);
  // The end link inside the group of every constraint with exactly one end among the primaries.
  ZRV2_stack<ZRV2_h_node> boundary;
  for_each_constraint(subdiagram, [&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->first_link() == nullptr) return;
    ZRV2_h_node* const first = d->first_link();
    ZRV2_h_node* const second = first->partner;
    ZRV2_g_node* const a = first->owner_node();
    ZRV2_g_node* const b = second != nullptr ? second->owner_node() : nullptr;
    const int in_a = a != nullptr ? subdiagram->contains_g_node(a, 0, 1) : 0;
    const int in_b = b != nullptr ? subdiagram->contains_g_node(b, 0, 1) : 0;
    if (in_a != 0 && in_b == 0) boundary.push(first);
    else if (in_b != 0 && in_a == 0) boundary.push(second);
  });
  spread_not_consistent(boundary, code);
}

void ZRV2_numerical_g_node::discard_numerical_data() {
  if (subdiagram != nullptr) subdiagram->release_variable_data();
}

void ZRV2_numerical_g_node::add_flagged_statistic(int) {
  if (subdiagram == nullptr || context == nullptr) return;
  context->raise_statistic(kLargestGroupStatistic, static_cast<double>(subdiagram->primary_count()));
}

int ZRV2_numerical_g_node::has_numerical_solution() {
  return subdiagram != nullptr && subdiagram->has_solution() != 0 ? 1 : 0;
}

int ZRV2_numerical_g_node::evaluate_constraints(evaluate_record& record) {
  // 1.
  // Solved in every compute pass: the first leaves the group UNDER_DEF (mark_under_defined below)
  // and the second places it again in its own phase.
  if (zrv2_is_resolved_status(status) == 0) return 1;
  ZRV2_idimension_system* const system = dimension_system();
  start_mirrored_splines_on_their_images(subdiagram, context);
  // 2.
  const int outcome = subdiagram != nullptr
                          ? subdiagram->compute_following_moves(record.second_pass, record.choice_permitted, 0, 1)
                          : kComputeFailed;
  // 3.
  if (outcome == kComputeFailed) {
    mark_under_defined();
    return 0;
  }
  // 4.
  if (outcome == kComputeOverDefined) {
    notify_constraints();
    if (system != nullptr) {
      if (record.argument != 0) system->evaluation_follow_up = kFollowUpRecompute;
      system->all_computed = 0;
    }
    return 1;
  }
  // 5.
  mark_under_defined();
  // 6.
  if (record.argument != 0) {
    bool equation_seen = false;
    for_each_constraint(subdiagram, [&](ZRV2_v_node* v) {
      if (equation_seen) return;
      ZRV2_e_node* const e = v->to_e_node();
      // A linear equation counts as disabled here; every other one asks for the follow-up.
      if (e != nullptr && e->is_linear() == 0) equation_seen = true;
    });
    if (equation_seen && system != nullptr) system->evaluation_follow_up = kFollowUpRecompute;
    if (subdiagram->geometry_moved != 0) mark_modified();
    for (int i = 0, n = subdiagram->secondary_count(); i < n && (flags & kModifiedFlag) == 0; ++i) {
      ZRV2_g_node* const g = subdiagram->secondary_node(i);
      if (g != nullptr && ((g->flags & kModifiedFlag) != 0 || g->support_mode() != 0)) mark_modified();
    }
  }
  // 7.
  return 1;
}

void ZRV2_numerical_g_node::mark_under_defined() {
  if (subdiagram != nullptr) subdiagram->set_member_statuses(UNDER_DEF);
  set_status(UNDER_DEF, 0);
  notify_constraints();
}

void ZRV2_numerical_g_node::notify_constraints() {
  for_each_constraint(subdiagram, [](ZRV2_v_node* v) { v->reactivate_ends(); });
}

int ZRV2_numerical_g_node::collect_component(ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_g_node* from, ZRV2_flag& mark,
                                             ZRV2_stack<ZRV2_g_node>& visited, int start,
                                             ZRV2_stack<ZRV2_h_node>* links) {
  // The walk knows this kind's steps and keeps its levels on the heap.
  return zrv2_collect_component_walk(this, boundary, from, mark, visited, start, links);
}

int ZRV2_numerical_g_node::collect_component_flagged(ZRV2_stack<ZRV2_g_node>& boundary,
                                                     ZRV2_stack<ZRV2_h_node>* links) {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return 0;
  ZRV2_stack<ZRV2_g_node> visited;
  return collect_component(boundary, nullptr, mark, visited, 1, links);
}

// ---- ZRV2_part_od_sub_g_node ----

ZRV2_part_od_sub_g_node::ZRV2_part_od_sub_g_node(ZRV2_subdiagram* subdiagram_, ZRV2_node_list* resolved,
                                                 ZRV2_node_list* unresolvable, ZRV2_model_statistics* statistics,
                                                 ZRV2_manager_globals* context)
    : ZRV2_g_node(nullptr, resolved, kGKindNotGeometry, statistics, context, 0, 0, 0, 0),
      subdiagram(subdiagram_),
      unresolvable_list(unresolvable) {
  if (subdiagram == nullptr) return;
  subdiagram->retire_members(unresolvable);
  for_each_primary(subdiagram, [this](ZRV2_g_node* g) { g->resolving_owner = this; });
}

ZRV2_part_od_sub_g_node::~ZRV2_part_od_sub_g_node() { delete subdiagram; }

void ZRV2_part_od_sub_g_node::erase() {
  delete subdiagram;
  subdiagram = nullptr;
  ZRV2_g_node::erase();
}

int ZRV2_part_od_sub_g_node::evaluate_constraints(evaluate_record& record) {
  mark_under_defined();
  if (record.argument != 0) mark_modified();
  return 1;
}

void ZRV2_part_od_sub_g_node::mark_under_defined() {
  if (subdiagram != nullptr) subdiagram->mark_members_not_changed();
  if (status == RESOLVED) set_status(UNDER_DEF, 0);
}
