// The tail rule that prunes by current positions: propagation from the fixed geometry, then from
// every set the first propagation did not place and the peel did not take off, then the
// per-geometry position rules. Every move goes into current transform records and is reset before
// the rule returns.

#include "prune/prune_by_positions.h"

#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/kind_census.h"
#include "prune/position_circle_curve_rules.h"
#include "prune/position_point_line_rules.h"
#include "prune/position_propagation.h"
#include "prune/position_set_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Step of the jiggle that gives a uni-scalable set a general position before it is propagated from.
constexpr double kUniScalableJiggleStep = 0.5;

using zrv2_kinds::is_set_kind;

template <class F>
void for_each_node(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  do {
    ZRV2_node* const next = node->next;
    f(node);
    node = next;
  } while (node != nullptr && node != list->head);
}

template <class F>
void for_each_g_node(ZRV2_node_list* list, F&& f) {
  for_each_node(list, [&f](ZRV2_node* node) {
    if (ZRV2_g_node* const g = node->as_g_node()) f(g);
  });
}

// The pass switch word is 1 while the order words hold propagation data; it is 0 again on every
// way out of the rule.
class pass_switch_scope {
 public:
  explicit pass_switch_scope(ZRV2_manager_globals* context)
      : word_(context != nullptr ? &context->pass_switch : nullptr) {
    if (word_ != nullptr) zrv2_switch_on(word_);
  }
  ~pass_switch_scope() {
    if (word_ != nullptr) zrv2_switch_off(word_);
  }
  pass_switch_scope(const pass_switch_scope&) = delete;
  pass_switch_scope& operator=(const pass_switch_scope&) = delete;
  void off() {
    if (word_ != nullptr) zrv2_switch_off(word_);
  }
  void on() {
    if (word_ != nullptr) zrv2_switch_on(word_);
  }

 private:
  int* word_;
};

// Undoes a propagation run on every way out of the block that made it (the engine reports nothing
// and throws only for exhausted memory; the reset must run then too).
class propagation_reset_scope {
 public:
  propagation_reset_scope(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                          ZRV2_g_node* reference_set)
      : unknown_(unknown), constraints_(constraints), internal_(internal), reference_set_(reference_set) {}
  ~propagation_reset_scope() {
    if (active_) zrv2_reset_propagation(unknown_, constraints_, internal_, reference_set_);
  }
  propagation_reset_scope(const propagation_reset_scope&) = delete;
  propagation_reset_scope& operator=(const propagation_reset_scope&) = delete;
  void reset_now() {
    if (!active_) return;
    active_ = false;
    zrv2_reset_propagation(unknown_, constraints_, internal_, reference_set_);
  }

 private:
  ZRV2_g_node_list* unknown_;
  ZRV2_d_node_list* constraints_;
  ZRV2_d_node_list* internal_;
  ZRV2_g_node* reference_set_;
  bool active_ = true;
};

void run_point_rules(ZRV2_g_node* g, bool curves) {
  zrv2_point_rule_mirrored_circle_contact(g);
  zrv2_point_rule_equal_distances_about_axis(g);
  // The rule starts from a circle through the point.
  if (curves) zrv2_point_rule_tangent_circles_on_centre_line(g);
}

void run_line_rules(ZRV2_g_node* g, const ZRV2_model_statistics* counts) {
  zrv2_line_rule_mirror_axis_point(g);
  zrv2_line_rule_mirrored_point_on_mirror_line(g);
  if (counts != nullptr && counts->patterned != 0) {
    ZRV2_stack<ZRV2_g_node> patterns;
    for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (d != nullptr && d->kind == PARALLEL && far != nullptr && far->kind() == kGKindLinearPattern)
        patterns.push(far);
    });
    for (std::size_t i = patterns.count(); i-- > 0;) zrv2_line_rule_pattern_spline_contacts(patterns.at(i));
  }
  zrv2_line_rule_parallel_tangents(g);
  zrv2_line_rule_axis_through_point(g);
  zrv2_line_rule_relative_transform_pair(g);
  zrv2_line_rule_relative_transform_images(g);
}

void run_circle_rules(ZRV2_g_node* g) {
  zrv2_circle_rule_equal_touching_circles(g);
  zrv2_circle_rule_tangent_curve_pairs(g);
  zrv2_circle_rule_equal_circles_on_tangent_line(g);
  zrv2_circle_rule_common_tangent_centre_line(g);
  zrv2_circle_rule_normal_at_contact(g);
  zrv2_circle_rule_midline_between_tangents(g);
  zrv2_circle_rule_mirrored_contact_points(g);
}

// Step 2 of the rule: the propagation from fixed geometry, undone before it ends.
void propagate_from_fixed(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                          ZRV2_manager_globals* context, ZRV2_model_statistics* counts, ZRV2_flag& placed,
                          pass_switch_scope& pass_switch) {
  ZRV2_stack<ZRV2_g_node> refresh;
  {
    propagation_reset_scope reset(unknown, constraints, internal, nullptr);
    zrv2_seed_known_from_fixed(unknown, nullptr, 0);
    zrv2_centre_normals normals(context, unknown);
    zrv2_prune_tangency_normals(normals);
    zrv2_place_circular_pattern_centres(unknown, nullptr);
    zrv2_refresh_dependent_curves(unknown, refresh, context, counts);
    zrv2_propagate_known(unknown, nullptr, nullptr, nullptr, nullptr);
    zrv2_mark_placed_sets(unknown, placed);
    reset.reset_now();
    // The record's geometries go with it at the end of this block.
  }
  pass_switch.off();
  while (ZRV2_g_node* const g = refresh.pop()) g->refresh_from_application(0, 0);
  pass_switch.on();
}

}  // namespace

void zrv2_reset_propagation(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                            ZRV2_g_node* reference_set) {
  for_each_g_node(unknown, [reference_set](ZRV2_g_node* n) {
    n->order_number = 0;
    const bool internal_kind = zrv2_is_internal_kind(n->kind());
    if (!internal_kind && (n->fixity != kFixityFixed || reference_set != nullptr)) n->reset_current_transform(0);
    if (!is_set_kind(n->kind())) return;
    for_each_g_node(n->member_list(), [n, reference_set](ZRV2_g_node* m) {
      m->order_number = 0;
      const bool movable = zrv2_is_internal_kind(m->kind()) || m->fixity != kFixityFixed;
      if ((movable && !n->is_fixed_direct()) || (reference_set != nullptr && reference_set != n))
        m->reset_current_transform(0);
    });
  });
  if (internal != nullptr) internal->reset_order_numbers();
  for_each_node(constraints, [](ZRV2_node* node) {
    if (node->order_number == 0) return;
    if (ZRV2_d_node* const d = node->as_d_node())
      if (ZRV2_dimension_data* const data = d->dimension_data()) data->reset_help_points(0, 0);
    node->order_number = 0;
  });
}

void zrv2_mark_placed_sets(ZRV2_g_node_list* list, ZRV2_flag& mark) {
  for_each_g_node(list, [&mark](ZRV2_g_node* g) {
    if (!is_set_kind(g->kind())) return;
    const std::uint32_t mask = zrv2_known_mask(g);
    if ((mask & KNOWN_ALL) != 0 || mask == (KNOWN_DIRECTION | KNOWN_LOCATION)) mark.mark(g);
  });
}

void zrv2_propagate_from_sets(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                              ZRV2_flag& placed) {
  if (unknown == nullptr || unknown->head == nullptr) return;
  ZRV2_g_node* const first = unknown->head->as_g_node();
  if (first == nullptr) return;
  // The sets are gathered first: the propagation does not change the list, but a walk that keeps
  // no cursor into it is safe whatever the runs do. The peel marks serve the sets only, so a list
  // without an unplaced set needs none.
  ZRV2_stack<ZRV2_g_node> unplaced;
  for_each_g_node(unknown, [&](ZRV2_g_node* s) {
    if (is_set_kind(s->kind()) && !placed.is_marked(s)) unplaced.push(s);
  });
  if (unplaced.empty()) return;
  ZRV2_auto_reset_flag peel(first);
  if (!usable(peel)) return;
  zrv2_mark_peelable_geometry(unknown, peel);
  ZRV2_stack<ZRV2_g_node> sets;
  for (std::size_t i = unplaced.count(); i-- > 0;)
    if (!peel.is_marked(unplaced.at(i))) sets.push(unplaced.at(i));
  for (std::size_t i = sets.count(); i-- > 0;) {
    ZRV2_g_node* const s = sets.at(i);
    propagation_reset_scope reset(unknown, constraints, internal, s);
    if (s->kind() == kGKindUniScalableSet) zrv2_jiggle_set(s, kUniScalableJiggleStep, 1, 1);
    s->order_number = KNOWN_ALL;
    bool frozen_member = false;
    for_each_g_node(s->member_list(), [&frozen_member](ZRV2_g_node* m) {
      if (frozen_member) return;
      if (!zrv2_is_internal_kind(m->kind()) && m->fixity == kFixityFrozen) {
        frozen_member = true;
        return;
      }
      m->order_number = KNOWN_ALL;
    });
    if (frozen_member) continue;
    zrv2_seed_known_from_fixed(s->member_list(), nullptr, 1);
    zrv2_propagate_known(unknown, nullptr, s, nullptr, &peel);
  }
}

int zrv2_prune_by_positions(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal) {
  // 1.
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_g_node* const first = unknown->head->as_g_node();
  if (first == nullptr) return 0;
  ZRV2_manager_globals* const context = first->context;
  ZRV2_model_statistics* const counts = first->global_data;
  pass_switch_scope pass_switch(context);
  ZRV2_auto_reset_flag placed(first);
  // 2.
  if (counts != nullptr && counts->fixed_geometries != 0)
    propagate_from_fixed(unknown, constraints, internal, context, counts, placed, pass_switch);
  // 3.
  zrv2_propagate_from_sets(unknown, constraints, internal, placed);
  // 4. Per-geometry position rules, once per identity group, at its first node in list order.
  {
    const bool curves = zrv2_may_hold_curves(unknown);
    ZRV2_auto_reset_flag visited(first);
    for_each_g_node(unknown, [&](ZRV2_g_node* g) {
      if (visited.is_marked(g)) return;
      g->mark_identity_group(visited, nullptr, nullptr);
      switch (g->kind()) {
        case kGKindPoint:
          run_point_rules(g, curves);
          break;
        case kGKindLine:
          run_line_rules(g, counts);
          break;
        case kGKindCircle:
        case kGKindFixedRadiusCircle:
          run_circle_rules(g);
          break;
        case kGKindEllipse:
          zrv2_ellipse_rule_mirrored_contact_points(g);
          break;
        default:
          if (zrv2_is_curve_node(g) != 0) zrv2_curve_rule_mirrored_tangency_point(g);
          break;
      }
    });
    // 5.
    if (counts != nullptr && counts->splines > 1 && counts->symmetrics > 0) {
      unknown->for_each_deep([](ZRV2_g_node* g) {
        if (g->kind() == kGKindSpline && g->fixity == kFixityFixed)
          if (const ZRV2_g_node* const spline = g->as_spline_g_node_const())
            zrv2_spline_rule_mirrored_circle_contact(spline);
      });
    }
    // 6.
    zrv2_prune_contacts_at_tangency_points(unknown, context);
    // 7.
    for_each_g_node(unknown, [](ZRV2_g_node* g) {
      if (is_set_kind(g->kind())) zrv2_set_rule_shared_point_lines(g);
    });
    // 8.
    pass_switch.off();
    for_each_g_node(unknown, [](ZRV2_g_node* g) {
      const int k = g->kind();
      if (k == kGKindScalableSet || k == kGKindUniScalableSet) g->update_set_origin();
    });
  }
  // 9. The marks go with their scopes.
  return 0;
}
