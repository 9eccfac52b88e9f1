// The pattern-star rule (L20) and the count rules of circular patterns (L24, and the clean-up after
// the tail). Each pattern relation says that instance B is instance A carried k pattern steps. A
// relation whose instances share a location off the known centre of a circular pattern forces the
// pattern to close after k steps, or the instance onto the centre; a relation between instances on
// the centre, or between identical lines of a linear pattern, says nothing more than the identity.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "prune/recursion_budget_level.h"

using namespace zrv2_pattern_rules;

namespace {

// Budget of one level of the centred-instance walk.
constexpr std::int32_t kCentredWalkBudget = 1100;

using zrv2_node_reads::geometry_of;

// The reference points of a and b within l of each other (current positions).
bool reference_points_meet(ZRV2_g_node* a, ZRV2_g_node* b, double l) {
  ZRV2_geometry* const ga = geometry_of(a);
  ZRV2_geometry* const gb = geometry_of(b);
  return ga != nullptr && gb != nullptr && ga->reference_points_coincide(gb, l);
}

bool coincides_with(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_manager_globals* c) {
  ZRV2_geometry* const ga = geometry_of(a);
  ZRV2_geometry* const gb = geometry_of(b);
  double distance = 0.0;
  return ga != nullptr && gb != nullptr &&
         ga->is_coincident_with(gb, &distance, c->linear_resolution, c->angular_resolution);
}

// The pass switch word of the kit context held at 1 for a scope, its old value back at the end
// (also when an exception passes).
class pass_switch_scope {
 public:
  explicit pass_switch_scope(ZRV2_manager_globals* context)
      : word_(context != nullptr ? &context->pass_switch : nullptr), old_(zrv2_read_word(word_)) {
    zrv2_switch_on(word_);
  }
  ~pass_switch_scope() {
    if (word_ != nullptr) *word_ = old_;
  }
  pass_switch_scope(const pass_switch_scope&) = delete;
  pass_switch_scope& operator=(const pass_switch_scope&) = delete;

 private:
  int* word_;
  int old_;
};

// Order words of every node of the list (set members too) back to 0 at the end of a scope.
class order_words_scope {
 public:
  explicit order_words_scope(ZRV2_g_node_list* list) : list_(list) {}
  ~order_words_scope() {
    if (list_ != nullptr) list_->for_each_deep([](ZRV2_node* n) { n->order_number = 0; });
  }
  order_words_scope(const order_words_scope&) = delete;
  order_words_scope& operator=(const order_words_scope&) = delete;

 private:
  ZRV2_g_node_list* list_;
};

// ---- pattern stars ----

int circular_pattern_star(ZRV2_d_node* spoke, ZRV2_circular_pattern_node* p, ZRV2_d_node_list* list) {
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  ZRV2_g_node* const z = p->reference_node();
  ZRV2_manager_globals* const c = p->context;
  if (a == nullptr || b == nullptr || z == nullptr || c == nullptr) return 0;
  if (is_kind(a, kGKindEllipse)) {
    if (a->same_location_class(b) == 0) {
      if (a->same_location_class(z) != 0 || b->same_location_class(z) != 0)
        return add_if_allowed(a, CONCENTRIC, b, list);
      return 0;
    }
    if (a->same_location_class(z) != 0) return 0;
    return add_if_allowed(a, CONCENTRIC, z, list);
  }
  if (!is_kind(a, kGKindPoint) && !is_circle_kind(a)) return 0;
  if (a->same_location_class(z) != 0 || b->same_location_class(z) != 0) {
    int changed = 0;
    if (!same_identity(a, b)) changed = add_if_allowed(a, IDENTICAL, b, list);
    release_star(spoke, REDUNDANT);
    return changed;
  }
  if (a->same_location_class(b) == 0) return 0;
  // One location for both, off the known centre.
  const double l = c->linear_resolution;
  if (!is_kind(z, kGKindPoint) && reference_points_meet(a, z, l) && reference_points_meet(b, z, l) &&
      a->all_fixed_or_any_movable(z) != 0) {
    if (add_if_allowed(a, CONCENTRIC, z, list) != 0) release_star(spoke, REDUNDANT);
    return 0;
  }
  if (is_kind(z, kGKindPoint) && coincides_with(a, z, c) && coincides_with(b, z, c) &&
      a->all_fixed_or_any_movable(z) != 0) {
    if (add_if_allowed(a, IDENTICAL, z, list) != 0) release_star(spoke, REDUNDANT);
    return 0;
  }
  std::int32_t k = 0;
  if (!step_count(spoke, a, b, &k)) return 0;
  const std::int32_t s = k < 0 ? -k : k;
  if (p->instance_count() != 0) {
    if (p->same_instance(s, 0) != 0) return 0;
    // s steps carry the point onto itself but s is no whole number of turns: only the centre stays.
    release_star(spoke, PRUNED);
    if (!is_circle_kind(z) && !is_circle_kind(a)) {
      if (same_identity(a, z)) return 0;
      add_if_allowed(a, IDENTICAL, z, list);
    } else {
      if (a->same_location_class(z) != 0) return 0;
      add_if_allowed(a, CONCENTRIC, z, list);
    }
    return 0;
  }
  // No step (s = 0) leaves the count as it is and says only that the two are one: released as well.
  p->combine_count(s);
  release_star(spoke, REDUNDANT);
  return 0;
}

int linear_pattern_star(ZRV2_d_node* spoke, ZRV2_pattern_node* p, ZRV2_d_node_list* list) {
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  ZRV2_g_node* const d = p->reference_node();
  if (!is_kind(a, kGKindLine) || b == nullptr || d == nullptr) return 0;
  if (same_identity(a, b)) {
    release_star(spoke, REDUNDANT);
    if (a->same_direction_class(d) == 0) return add_if_allowed(a, PARALLEL, d, list);
    return 0;
  }
  if (a->same_direction_class(d) != 0 && a->all_fixed_or_any_movable(b) != 0) {
    if (add_if_allowed(a, IDENTICAL, b, list) == 0) return 0;
    release_star(spoke, REDUNDANT);
    return 1;
  }
  return 0;
}

// ---- centred instances ----

struct centred_walk {
  ZRV2_circular_pattern_node* pattern;
  ZRV2_g_node* centre;
  ZRV2_flag* mark;  // reached by a walk of this pattern
  ZRV2_idimension_system* system;
  bool on_centre = false;
};

// X and every node reached from it through CONCENTRIC constraints and identity links.
void concentric_cluster(ZRV2_g_node* x, std::vector<ZRV2_g_node*>& out) {
  out.clear();
  out.push_back(x);
  for (std::size_t i = 0; i < out.size(); ++i) {
    zrv2_walk::for_active_links(out[i]->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || (d->kind != CONCENTRIC && !zrv2_walk::is_identity(d))) return;
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (far == nullptr) return;
      for (ZRV2_g_node* g : out)
        if (g == far) return;
      out.push_back(far);
    });
  }
}

// Whether the cluster of x is carried onto itself by one pattern step. Each node is walked once per
// pattern (the mark), so the walk ends on any graph; the budget bounds its depth when the list has an
// owning system, and the levels live on a work stack, so without one the depth costs no stack either.
bool walk_for_cycle(centred_walk& w, ZRV2_g_node* x0) {
  struct step {
    ZRV2_g_node* star;
    ZRV2_g_node* next;
    std::int32_t e;
  };
  struct level {
    std::vector<step> steps;
    std::size_t next = 0;
    std::int32_t a = 0;
  };
  // Every level on the stack holds its share of the budget; what is still held goes back however
  // the walk ends.
  struct levels_t {
    ZRV2_idimension_system* system;
    std::vector<level> stack;
    void pop() {
      stack.pop_back();
      if (system != nullptr) zrv2_recursion_budget_restore(system, kCentredWalkBudget);
    }
    ~levels_t() {
      while (!stack.empty()) pop();
    }
  } levels{w.system, {}};
  std::vector<ZRV2_g_node*> cluster;
  // Enters x at step count a, came to by the star `came_by`: false when the budget is spent or x
  // lies on the centre (noted in the walk); else its level is on the stack.
  auto enter = [&](ZRV2_g_node* x, std::int32_t a, ZRV2_g_node* came_by) {
    if (w.system != nullptr) {
      if (w.system->budget_spent()) {
        w.system->recursion_overflow = 1;
        return false;
      }
      w.system->take_budget(kCentredWalkBudget);
    }
    if (x->same_location_class(w.centre) != 0) {
      if (w.system != nullptr) zrv2_recursion_budget_restore(w.system, kCentredWalkBudget);
      w.on_centre = true;
      return false;
    }
    concentric_cluster(x, cluster);
    for (ZRV2_g_node* g : cluster) {
      w.mark->mark(g);
      g->order_number = a;
    }
    level here;
    here.a = a;
    for (ZRV2_g_node* g : cluster) {
      zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d == nullptr || d->kind != PATTERN) return;
        ZRV2_g_node* const y = link->star_partner();
        if (y == nullptr || same_identity(y, g) || d->get_star_node() == came_by) return;
        if (zrv2_link_pattern_node(link) != w.pattern) return;
        std::int32_t e = 0;
        if (!step_count(d, g, y, &e)) return;
        here.steps.push_back({d->get_star_node(), y, e});
      });
    }
    levels.stack.push_back(std::move(here));
    return true;
  };
  enter(x0, 0, nullptr);
  while (!w.on_centre && !levels.stack.empty()) {
    level& top = levels.stack.back();
    if (top.next == top.steps.size()) {
      levels.pop();
      continue;
    }
    const step s = top.steps[top.next++];
    const std::int64_t target = static_cast<std::int64_t>(top.a) + s.e;
    if (target > INT32_MAX || target < INT32_MIN) continue;
    if (!w.mark->is_marked(s.next)) {
      enter(s.next, static_cast<std::int32_t>(target), s.star);
    } else {
      const std::int64_t diff = static_cast<std::int64_t>(s.next->order_number) - target;
      if (diff == 1 || diff == -1) return true;
    }
  }
  return false;
}

}  // namespace

int zrv2_prune_circular_pattern_star(ZRV2_d_node* spoke, ZRV2_d_node_list* list) {
  if (spoke == nullptr || spoke->kind != PATTERN) return 0;
  ZRV2_circular_pattern_node* const p = as_circular(spoke->get_star_third_end());
  return p != nullptr ? circular_pattern_star(spoke, p, list) : 0;
}

int zrv2_prune_linear_pattern_star(ZRV2_d_node* spoke, ZRV2_d_node_list* list) {
  if (spoke == nullptr || spoke->kind != PATTERN) return 0;
  ZRV2_g_node* const hub = spoke->get_star_third_end();
  ZRV2_pattern_node* const p = is_kind(hub, kGKindLinearPattern) ? as_pattern(hub) : nullptr;
  return p != nullptr ? linear_pattern_star(spoke, p, list) : 0;
}

int zrv2_find_centred_instances(ZRV2_g_node_list* unknown) {
  const auto nodes = geometries_of(unknown);
  if (nodes.empty()) return 0;
  pass_switch_scope switch_on(nodes[0]->context);
  int changed = 0;
  for (ZRV2_g_node* n : nodes) {
    ZRV2_circular_pattern_node* const p = as_circular(n);
    if (p == nullptr || p->reference_node() == nullptr) continue;
    order_words_scope order_words(unknown);
    ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(p));
    if (!zrv2_walk::usable(mark)) continue;
    centred_walk w{p, p->reference_node(), &mark, unknown->system_owner()};
    for (ZRV2_h_node* link : pattern_links(p)) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const x = d != nullptr ? d->get_star_first_end() : nullptr;
      if (x == nullptr || (!is_kind(x, kGKindPoint) && !is_circle_kind(x)) || mark.is_marked(x)) continue;
      w.on_centre = false;
      if (!walk_for_cycle(w, x) || w.on_centre) continue;
      ZRV2_g_node* const z = w.centre;
      const int kind = is_circle_kind(x) ? CONCENTRIC : !is_circle_kind(z) ? IDENTICAL : CONCENTRIC;
      if (add_if_allowed(x, kind, z, nullptr) != 0) changed = 1;
    }
  }
  return changed;
}

int zrv2_find_concentric_circle_instances(ZRV2_g_node_list* unknown, ZRV2_d_node_list* list) {
  ZRV2_model_statistics* const counts = counts_of(unknown);
  if (counts == nullptr || counts->patterned == 0 || counts->circles <= 1) return 0;
  int changed = 0;
  for (ZRV2_g_node* n : geometries_of(unknown)) {
    ZRV2_circular_pattern_node* const p = as_circular(n);
    ZRV2_g_node* const z = p != nullptr ? p->reference_node() : nullptr;
    if (z == nullptr || p->context == nullptr) continue;
    const double l = p->context->linear_resolution;
    zrv2_pattern_class_map map(p, zrv2_walk::pool_of(p));
    for (zrv2_pattern_class_record* r = map.head(); r != nullptr; r = r->next) {
      ZRV2_g_node* const q = r->geometry;
      if (!is_circle_kind(q) || q->same_location_class(z) != 0 || z->all_fixed_or_any_movable(q) == 0) continue;
      if (!reference_points_meet(q, z, l)) continue;
      for (zrv2_pattern_class_record* s = r->next; s != nullptr; s = s->next) {
        std::int32_t k = 0;
        if (map.relative_offset(q, s->geometry, &k) == 0) break;
        ZRV2_g_node* const t = s->geometry;
        if (k == 0 || !is_circle_kind(t) || same_identity(t, q) || t->same_location_class(q) == 0) continue;
        if (!reference_points_meet(t, z, l)) continue;
        if (add_if_allowed(z, CONCENTRIC, q, list) != 0) changed = 1;
        break;
      }
    }
  }
  return changed;
}

int zrv2_prune_pattern_constraints(ZRV2_g_node_list* unknown, ZRV2_d_node_list* /*constraints*/,
                                   ZRV2_d_node_list* internal, int patterned) {
  if (patterned == 0 || unknown == nullptr || internal == nullptr || internal->head == nullptr) return 0;
  int changed = zrv2_find_centred_instances(unknown);
  for (ZRV2_d_node* d : constraints_of(internal)) {
    ZRV2_h_node* const first = d->first_link();
    if (d->kind != PATTERN || first == nullptr || !first->is_active()) continue;
    ZRV2_g_node* const hub = first->owner_node();
    if (hub == nullptr || hub->as_pattern_node() == nullptr) continue;
    if (is_kind(hub, kGKindCircularPattern)) {
      if (zrv2_prune_circular_pattern_star(d, internal) != 0) changed = 1;
    } else if (is_kind(hub, kGKindLinearPattern)) {
      if (zrv2_prune_linear_pattern_star(d, internal) != 0) changed = 1;
    }
  }
  if (zrv2_find_concentric_circle_instances(unknown, internal) != 0) changed = 1;
  return changed;
}

int zrv2_prune_circular_pattern_values(ZRV2_g_node_list* unknown, int patterned) {
  if (patterned == 0 || unknown == nullptr) return 0;
  int changed = 0;
  for (ZRV2_g_node* n : geometries_of(unknown))
    if (ZRV2_circular_pattern_node* const p = as_circular(n))
      if (p->evaluate_instance_count() != 0) changed = 1;
  return changed;
}

double zrv2_reduce_turn(double v) {
  // fmod keeps the sign and lands in (-2 pi, 2 pi) for every finite value, however large.
  if (!std::isfinite(v)) return v;
  return std::fmod(v, zrv2_numeric::kTwoPi);
}

int zrv2_prune_pattern_angles(ZRV2_g_node_list* unknown) {
  for (ZRV2_g_node* n : geometries_of(unknown)) {
    ZRV2_circular_pattern_node* const p = as_circular(n);
    if (p == nullptr || p->context == nullptr || p->instance_count() == 0 || p->has_value_dimension() == 0) continue;
    const double step = zrv2_numeric::kTwoPi / p->instance_count();
    const double w = p->context->angular_resolution;
    bool done = false;
    zrv2_walk::for_active_links<ZRV2_ap_node>(p->r_links, [&](ZRV2_ap_node* link) {
      ZRV2_v_node* const v = link->node();
      // A value dimension made from a rigid dimension carries the rigid mark of the radius nodes.
      ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
      if (done || r == nullptr || (r->r_flags & ZRV2_r_node::kInactiveKind) == 0) return;
      const double value = r->required_value();
      if (!std::isfinite(value)) return;  // refused: no turn count can be read from it
      if (w > std::fabs(step - std::fabs(zrv2_reduce_turn(value)))) {
        p->set_instance_count(0);
        if (ZRV2_geometry* const g = p->geometry_object()) g->set_pattern_flag(0);
        done = true;
      }
    });
  }
  return 0;
}
