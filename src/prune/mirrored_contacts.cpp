// Mirror pruning of contacts in the pattern tail. A tangency or a point-on-curve coincidence in a
// symmetric model has mirror images; handed one contact of such a family, the mirror pruning releases
// its images, so the contact handed over first is the one kept. The contacts of the rule loop's
// temporary list are handed over in list order; those of the application's list and of the internal
// constraints in the order of a heap that puts first the contact with a stated value, with help
// points, with a chosen solution, without copy geometry, nearest the dimensioned geometry, of the
// application, and in most two-dimensional pattern relations.

#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "graph/geometry_predicates.h"
#include "manager/stack.h"
#include "nodes/d_heap.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/level_spread.h"
#include "nodes/p_node.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/typed_node_lists.h"
#include "prune/contact_order.h"
#include "prune/pattern_rules.h"
#include "zrv/zrv_enums.h"

namespace {

// An unreleased TANGENT, or an unreleased COINCIDENT that does not make its two geometries one.
bool is_contact(ZRV2_d_node* d) {
  if (d == nullptr || (d->kind != TANGENT && d->kind != COINCIDENT)) return false;
  if (d->kind == COINCIDENT && zrv2_walk::is_identity(d)) return false;
  ZRV2_h_node* const first = d->first_link();
  return first != nullptr && first->is_active();
}

// Configuration classes 0 and 1 are handed over; 2, 3 and 4 only without a solution choice.
bool handed_over(ZRV2_d_node* d) {
  const int configuration = d->configuration_class();
  if (configuration == 0 || configuration == 1) return true;
  return configuration >= 2 && configuration <= 4 && d->choice_code == 0;
}

void hand_over(ZRV2_d_node* d, ZRV2_manager_globals* context) {
  if (!handed_over(d)) return;
  zrv2_mirror_prune_same_kind_at(d, context, d, nullptr);
  zrv2_mirror_prune_equal_distances_at(d, context, d);
}

template <class F>
void for_each_constraint(ZRV2_d_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    if (ZRV2_d_node* const d = n->as_d_node()) f(d);
    n = next;
  } while (n != nullptr && n != head);
}

// The order words of the list hold levels and the pass switch reads 1 while the entries are made;
// both are back at 0 when the guard ends, also when an exception passes.
class level_scope {
 public:
  level_scope(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) : unknown_(unknown), context_(context) {
    zrv2_switch_on(&context_->pass_switch);
  }
  ~level_scope() { end(); }
  void end() {
    if (unknown_ == nullptr) return;
    for (ZRV2_g_node* g : touched) g->order_number = 0;
    unknown_->clear_order_numbers_deep();
    zrv2_switch_off(&context_->pass_switch);
    unknown_ = nullptr;
  }
  level_scope(const level_scope&) = delete;
  level_scope& operator=(const level_scope&) = delete;

  std::vector<ZRV2_g_node*> touched;  // every geometry given a level, inside the list or not

 private:
  ZRV2_g_node_list* unknown_;
  ZRV2_manager_globals* context_;
};

class ZRV2_patt_con_d_heap_object final : public ZRV2_d_heap_object {
 public:
  ZRV2_patt_con_d_heap_object(ZRV2_d_node* d, double level_, double value_state_, std::int32_t patt2d_)
      : ZRV2_d_heap_object(d, level_, 0), level(level_), value_state(value_state_), patt2d_count(patt2d_) {}
  double level;
  double value_state;
  std::int32_t patt2d_count;
};

bool contact_entries_order(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  return zrv2_compare_contact_entries(static_cast<ZRV2_d_heap_object*>(a), static_cast<ZRV2_d_heap_object*>(b)) != 0;
}

// The contacts in hand-over order. The entries belong to the caller's array, not to the heap: one
// still in the heap when it ends (an exception during the hand-over) is taken out, never deleted.
class ZRV2_patt_con_d_heap final : public ZRV2_d_heap {
 public:
  ZRV2_patt_con_d_heap() : ZRV2_d_heap(contact_entries_order) {}
  ~ZRV2_patt_con_d_heap() override {
    while (pop() != nullptr) {
    }
  }
  ZRV2_patt_con_d_heap(const ZRV2_patt_con_d_heap&) = delete;
  ZRV2_patt_con_d_heap& operator=(const ZRV2_patt_con_d_heap&) = delete;
};

std::int64_t rounded(double level) { return static_cast<std::int64_t>(std::floor(level + 0.5)); }

}  // namespace

int zrv2_copy_end_count(ZRV2_d_node* contact) {
  int n = 0;
  for (ZRV2_g_node* g : {contact->first_end_node(), contact->second_end_node()})
    if (g != nullptr && g->is_copy_g_node() != 0) ++n;
  return n;
}

int zrv2_is_point_on_tangent_line(ZRV2_d_node* contact) {
  if (contact == nullptr || contact->kind != COINCIDENT) return 0;
  ZRV2_g_node* point = contact->first_end_node();
  ZRV2_g_node* line = contact->second_end_node();
  if (point == nullptr || line == nullptr) return 0;
  if (point->kind() == kGKindLine) std::swap(point, line);
  if (point->kind() != kGKindPoint || line->kind() != kGKindLine) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  point->collect_constraints_of_kinds(COINCIDENT, DEPENDENCE, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const curve = zrv2_walk::far_node(links.at(i));
    if (curve != nullptr && zrv2_is_curve_node(curve) != 0 &&
        zrv2_find_tangent_in_class(curve, line, nullptr, nullptr) != 0)
      return 1;
  }
  return 0;
}

double zrv2_contact_value_state(ZRV2_d_node* contact) {
  ZRV2_g_node* const first = contact->first_end_node();
  const ZRV2_model_statistics* const counts = first != nullptr ? first->global_data : nullptr;
  if (counts == nullptr || counts->valued_geometries == 0) return 0.0;
  // -1 when no geometry of the clusters holds a stated value; a stated value below -1 is still the
  // largest when it is the only one.
  bool stated = false;
  double result = -1.0;
  for (ZRV2_g_node* end : {first, contact->second_end_node()}) {
    if (end == nullptr) continue;
    ZRV2_stack<ZRV2_g_node> cluster;
    end->collect_identity_cluster(cluster, nullptr, 0);
    for (std::size_t i = 0; i < cluster.count(); ++i) {
      double value = 0.0;
      if (cluster.at(i)->get_value_state(&value) != 2 || (stated && value <= result)) continue;
      result = value;
      stated = true;
    }
  }
  return result;
}

std::int32_t zrv2_contact_patt2d_count(ZRV2_d_node* contact) {
  ZRV2_g_node* const first = contact->first_end_node();
  const ZRV2_model_statistics* const counts = first != nullptr ? first->global_data : nullptr;
  if (counts == nullptr || counts->patt2d_patterns == 0) return 0;
  ZRV2_g_node* const second = contact->second_end_node();
  std::int32_t n = 0;
  for (ZRV2_g_node* end : {first, second}) {
    if (end == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> links;
    zrv2_collect_active_constraints_of_kind(end, PATT2D_INT, links);
    for (std::size_t i = 0; i < links.count(); ++i) {
      ZRV2_g_node* const star = zrv2_walk::far_node(links.at(i));
      ZRV2_g_node* const g = star != nullptr ? zrv2_star_first_end(star) : nullptr;
      if (g == nullptr || g->identity_class <= 0) continue;
      if (g->identity_class == first->identity_class ||
          (second != nullptr && g->identity_class == second->identity_class))
        ++n;
    }
  }
  return n;
}

int zrv2_compare_contact_entries(ZRV2_d_heap_object* a_entry, ZRV2_d_heap_object* b_entry) {
  auto* const a = static_cast<ZRV2_patt_con_d_heap_object*>(a_entry);
  auto* const b = static_cast<ZRV2_patt_con_d_heap_object*>(b_entry);
  return zrv2_contact_rank_order({a->constraint(), a->level, a->value_state, a->patt2d_count},
                                 {b->constraint(), b->level, b->value_state, b->patt2d_count});
}

int zrv2_contact_rank_order(const zrv2_contact_rank& a_rank, const zrv2_contact_rank& b_rank) {
  const zrv2_contact_rank* const a = &a_rank;
  const zrv2_contact_rank* const b = &b_rank;
  ZRV2_d_node* const ca = a->contact;
  ZRV2_d_node* const cb = b->contact;
  if (ca == nullptr || cb == nullptr) return 0;
  // 1. A stated value goes first.
  ZRV2_g_node* const a_first = ca->first_end_node();
  const double tolerance = zrv2_angular_resolution(a_first != nullptr ? a_first->context : nullptr);
  if (std::fabs(a->value_state - b->value_state) > tolerance) return b->value_state > a->value_state ? 1 : 0;
  // 2. Help points.
  const bool ha = ca->test_flag(ZRV2_d_node::kHelpParameterLinks);
  const bool hb = cb->test_flag(ZRV2_d_node::kHelpParameterLinks);
  if (ha != hb) return hb ? 1 : 0;
  // 3. A chosen solution.
  const bool sa = ca->choice_code == 1 || ca->choice_code == 2;
  const bool sb = cb->choice_code == 1 || cb->choice_code == 2;
  if (sa != sb) return sb ? 1 : 0;
  // 4. Fewer copy geometries.
  const int copies_a = zrv2_copy_end_count(ca);
  const int copies_b = zrv2_copy_end_count(cb);
  if (copies_a != 0 || copies_b != 0) return copies_b < copies_a ? 1 : 0;
  // 5. Nearer the dimensioned geometry; no level at all goes last.
  const std::int64_t la = rounded(a->level);
  const std::int64_t lb = rounded(b->level);
  if (la != lb) {
    if (la == 0) return 1;
    if (lb == 0) return 0;
    return lb < la ? 1 : 0;
  }
  // 6. The application's constraints.
  const bool ma = zrv2_not_in_main_d_node_list(ca) == 0;
  const bool mb = zrv2_not_in_main_d_node_list(cb) == 0;
  if (ma != mb) return mb ? 1 : 0;
  // 7. More two-dimensional pattern relations.
  if (a->patt2d_count != 0 || b->patt2d_count != 0) return b->patt2d_count > a->patt2d_count ? 1 : 0;
  // 8. The kind order of the first geometries.
  ZRV2_g_node* const b_first = cb->first_end_node();
  if (a_first == nullptr || b_first == nullptr) return 0;
  return a_first->compare_kind_order(b_first) == 1 ? 1 : 0;
}

void zrv2_prune_mirrored_contacts(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* moved,
                                  ZRV2_manager_globals* context) {
  if (unknown == nullptr || context == nullptr) return;
  // 1.
  ZRV2_stack<ZRV2_g_node> geometries;
  ZRV2_stack<ZRV2_g_node> patterns;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    const int kind = g->kind();
    if (kind == kGKindPoint || kind == kGKindLine || kind == kGKindCircle) geometries.push(g);
    if ((kind == kGKindLinearPattern || kind == kGKindCircularPattern) && g->as_pattern_node() != nullptr)
      patterns.push(g->as_pattern_node());
  });
  // 2.
  ZRV2_auto_reset_flag axis(&context->flag_pool);  // clears every node it marked when it ends
  if (axis.bit() == 0) return;
  for (std::size_t i = 0; i < geometries.count(); ++i) {
    ZRV2_g_node* const g = geometries.at(i);
    if (axis.is_marked(g)) continue;
    for (std::size_t k = 0; k < patterns.count(); ++k) {
      if (g->lies_on_pattern_axis(patterns.at(k)) == 0) continue;
      g->mark_identity_group(axis, nullptr, nullptr);
      break;
    }
  }
  std::vector<std::unique_ptr<ZRV2_patt_con_d_heap_object>> entries;
  ZRV2_patt_con_d_heap heap;
  {
    // 3.
    level_scope levels(unknown, context);
    // 4. The axis mark makes an identity link at a geometry on a pattern axis raise the level like
    // any other kind; every geometry given a level is noted, so that the scope can give it back.
    bool spread = false;
    const auto seed = [&](ZRV2_d_node* d) {
      ZRV2_h_node* const first = d->first_link();
      if (first == nullptr || !first->is_active()) return;
      if (!zrv2_walk::is_valued_kind(d->kind) && d->choice_code != 1) return;
      if (ZRV2_g_node* const g = d->first_end_node()) {
        zrv2_spread_levels(g, 1, &axis, &levels.touched);
        spread = true;
      }
    };
    for_each_constraint(constraints, seed);
    for_each_constraint(moved, seed);
    if (!spread)
      unknown->for_each_flat([&](ZRV2_g_node* g) {
        if (g->support_mode() != 0) zrv2_spread_levels(g, 1, &axis, &levels.touched);
      });
    // 5.
    const auto add = [&](ZRV2_d_node* d, bool application) {
      if (!is_contact(d)) return;
      ZRV2_g_node* const e1 = d->first_end_node();
      ZRV2_g_node* const e2 = d->second_end_node();
      const auto level_of = [&](ZRV2_g_node* e) -> double {
        if (e == nullptr) return 0.0;
        return e->order_number + (application && axis.is_marked(e) ? 10 : 0);
      };
      double level = level_of(e1);
      const double second = level_of(e2);
      if (second != 0.0 && second < level) level = second;
      if (application && zrv2_is_point_on_tangent_line(d) != 0) level -= 20.0;
      entries.push_back(std::make_unique<ZRV2_patt_con_d_heap_object>(d, level, zrv2_contact_value_state(d),
                                                                      zrv2_contact_patt2d_count(d)));
      heap.insert(entries.back().get(), &context->flag_pool);
    };
    for_each_constraint(constraints, [&](ZRV2_d_node* d) { add(d, true); });
    for_each_constraint(moved, [&](ZRV2_d_node* d) { add(d, false); });
    // 6. By the scope.
  }
  // 7. A contact released by an earlier hand-over is skipped.
  while (ZRV2_d_heap_object* const e = heap.pop_entry()) {
    ZRV2_d_node* const d = e->constraint();
    ZRV2_h_node* const first = d->first_link();
    if (first != nullptr && first->is_active()) hand_over(d, context);
  }
  // 8. The axis mark clears its nodes when it ends.
}

void zrv2_pattern_constraint_heap_pass(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints,
                                       ZRV2_d_node_list* local, ZRV2_manager_globals* context) {
  zrv2_prune_mirrored_contacts(unknown, constraints, local, context);
}

void zrv2_prune_mirrored_temporary_contacts(ZRV2_d_node_list* temporary, ZRV2_manager_globals* context) {
  if (temporary == nullptr || temporary->head == nullptr || context == nullptr) return;
  // 1.
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  if (mark.bit() == 0) return;
  // 2. In list order; the list itself is not changed by the hand-over (releases change statuses).
  ZRV2_node* const head = temporary->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    ZRV2_d_node* const d = n->as_d_node();
    // A class that is not handed over gets neither call. M spares only the same-kind search: a contact
    // an earlier hand-over marked and that is still active is held, and its own search would release
    // the contact handed over before it.
    if (is_contact(d) && handed_over(d)) {
      if (!mark.is_marked(d)) zrv2_mirror_prune_same_kind_at(d, context, d, &mark);
      zrv2_mirror_prune_equal_distances_at(d, context, d);
    }
    n = next;
  } while (n != nullptr && n != head);
  // 3. The mark clears every node it marked when it ends.
}

void zrv2_mirror_prune_temp_constraints(ZRV2_d_node_list* temporary, ZRV2_manager_globals* context) {
  zrv2_prune_mirrored_temporary_contacts(temporary, context);
}
