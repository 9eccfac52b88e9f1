#include "graph/geometry_predicates.h"

#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/constraint_kinds.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

constexpr int kFrameLikeReference = kReferenceFrameLike;
constexpr std::uint32_t kConstraintFlagBit1 = 0x2;

using zrv2_kinds::is_curve_kind;

// DEPENDENCE or SIMPLE_DEPENDENCE: the two kinds whose first end takes its shape from the second.
bool is_shape_dependence(const ZRV2_d_node* d) {
  return d != nullptr && (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE);
}

bool is_public_fixed(ZRV2_g_node* g) { return g != nullptr && g->is_fixed(); }

bool is_set_member(ZRV2_g_node* g) { return g->containing_set(0) != nullptr; }

// Calls f(d) for every DEPENDENCE or SIMPLE_DEPENDENCE of `g` (all links) whose first end is g.
template <class F>
void for_own_dependences(ZRV2_g_node* g, F&& f) {
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (is_shape_dependence(d) && d->first_end_node() == g) f(d);
  });
}

}  // namespace

// Internal kinds are left out, not internal nodes: a split copy of a curve answers is_internal, yet
// inside its piece it stands for the application's curve, and its constraints need the curve's help
// parameters (rows with parameter columns, written back and marked placed) as the original's do.
int zrv2_is_curve_node(ZRV2_g_node* node) {
  if (node == nullptr || zrv2_is_internal_kind(node->kind())) return 0;
  ZRV2_geometry* const g = node->geometry_object();
  return g != nullptr && g->reference_kind() == kFrameLikeReference ? 1 : 0;
}

int zrv2_is_dependence_kind(int constraint_kind) {
  return zrv2_constraint_kinds::is_dependence_kind(constraint_kind) ? 1 : 0;
}

int zrv2_is_rigid_drag(int drag_type) { return drag_type == 0 || drag_type == 1 || drag_type == 8 || drag_type == 9; }
int zrv2_is_size_drag(int drag_type) { return drag_type == 2 || drag_type == 3 || drag_type == 4 || drag_type == 8; }
int zrv2_is_offset_drag(int drag_type) { return drag_type == 5 ? 1 : 0; }
int zrv2_is_scale_factor_drag(int drag_type) { return drag_type == 6 ? 1 : 0; }

// ---- Kind predicates ----

int ZRV2_g_node::is_circle() const { return kind() == kGKindCircle ? 1 : 0; }

int ZRV2_g_node::is_point_or_line() const {
  const int k = kind();
  return k == kGKindPoint || k == kGKindLine ? 1 : 0;
}

int ZRV2_g_node::is_simple_kind() const {
  const int k = kind();
  return k == kGKindPoint || k == kGKindLine || k == kGKindCircle || k == kGKindFixedRadiusCircle || k == kGKindNumber
             ? 1
             : 0;
}

int ZRV2_g_node::compare_kind_order(ZRV2_g_node* other) {
  if (other == nullptr) return 0;
  if (other->is_variable() != nullptr) return -other->compare_kind_order(this);
  const bool this_internal = zrv2_is_internal_kind(kind());
  const bool other_internal = zrv2_is_internal_kind(other->kind());
  if (this_internal && other_internal) return 0;
  if (this_internal) return -1;
  if (other_internal) return 1;
  ZRV2_geometry* const a = geometry_object();
  ZRV2_geometry* const b = other->geometry_object();
  return a != nullptr && b != nullptr ? a->compare_kind(b) : 0;
}

// ---- Dependence predicates ----

bool ZRV2_g_node::has_dependent_shape() {
  const int k = kind();
  if (!is_curve_kind(k)) return false;
  const bool copy = is_copy_g_node() != 0;
  if (in_scalable_set()) {
    if (k == kGKindParametric) return !copy;
    ZRV2_g_node* const original = get_original();
    if (original == nullptr || is_public_fixed(original)) return false;
    return original->is_rigidity_0() == 0;
  }
  if (k != kGKindParametric && !copy && get_original() == this && attached_node(0) == nullptr) {
    if (is_rigidity_0() != 0 || is_public_fixed(this)) return false;
    return !is_set_member(this);
  }
  bool dependent = false;
  for_own_dependences(this, [&](ZRV2_d_node* d) {
    if (d->status != PRUNED) dependent = true;
  });
  return dependent;
}

namespace {

// The attached nodes of g not yet asked, in order, each marked as it is taken.
template <class F>
void for_unasked_attached(ZRV2_g_node* g, ZRV2_flag& asked, F&& f) {
  for (int i = 0;; ++i) {
    ZRV2_g_node* const x = g->attached_node(i);
    if (x == nullptr) return;
    if (x == g || asked.is_marked(x)) continue;
    f(x);
  }
}

}  // namespace

// Attachments run both ways (a copy and its source are attached to each other), so the walks over
// attached nodes ask each node once, under a visit mark, on a work stack of their own. Without a free
// mark bit they answer as for an unsettled node, or do nothing.
int ZRV2_g_node::dependants_settled() {
  ZRV2_auto_reset_flag asked(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(asked)) return 0;
  asked.mark(this);
  ZRV2_stack<ZRV2_g_node> work;
  work.push(this);
  int settled = 1;
  while (settled != 0 && work.count() != 0) {
    ZRV2_g_node* const g = work.pop();
    for_unasked_attached(g, asked, [&](ZRV2_g_node* x) {
      if (settled == 0) return;
      if (!x->has_dependent_shape() && x->status != RESOLVED) {
        settled = 0;
        return;
      }
      asked.mark(x);
      work.push(x);
    });
  }
  return settled;
}

int ZRV2_g_node::dependent_shape_settled() {
  ZRV2_g_node* const original = get_original();
  if (original == nullptr) return 0;
  if (!original->has_dependent_shape() && original->status != RESOLVED) return 0;
  return original->dependants_settled();
}

int ZRV2_g_node::depends_on_class_of(ZRV2_g_node* x) {
  if (x == nullptr || !is_curve_kind(kind())) return 0;
  int found = 0;
  for_own_dependences(this, [&](ZRV2_d_node* d) {
    ZRV2_g_node* const second = d->second_end_node();
    if (second == x || zrv2_walk::same_identity_class(second, x)) found = 1;
  });
  return found;
}

int ZRV2_g_node::count_dependence_partners(int active_only, int* fixed_count, ZRV2_g_node** first_partner) {
  if (fixed_count != nullptr) *fixed_count = 0;
  if (first_partner != nullptr) *first_partner = nullptr;
  if (!is_curve_kind(kind())) return 0;
  int count = 0;
  int fixed = 0;
  ZRV2_g_node* first = nullptr;
  auto visit = [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (!is_shape_dependence(d) || d->first_end_node() != this) return;
    ZRV2_g_node* const second = d->second_end_node();
    ++count;
    if (is_public_fixed(second)) ++fixed;
    if (first == nullptr) first = second;
  };
  if (active_only != 0) zrv2_walk::for_active_links(end_links, visit);
  else zrv2_walk::for_all_links(end_links, visit);
  if (fixed_count != nullptr) *fixed_count = fixed;
  if (first_partner != nullptr) *first_partner = first;
  return count;
}

int ZRV2_g_node::count_dependence_groups() {
  if (!is_curve_kind(kind())) return 0;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(mark)) return 0;
  int groups = 0;
  for_own_dependences(this, [&](ZRV2_d_node* d) {
    ZRV2_g_node* const second = d->second_end_node();
    if (second == nullptr || mark.is_marked(second)) return;
    ++groups;
    second->mark_identity_group(mark, nullptr, nullptr);
  });
  return groups;  // the scoped mark clears every node it marked
}

namespace {

// Depth first from `start` through attached nodes, each asked once (the `asked` mark), in attachment
// order on a work stack. visit(g) answers 0 to go on into g's attached nodes, 1 to pass them by, 2 to
// end the walk; the walk answers 1 when a visit ended it.
template <class Visit>
int walk_attached_nodes(ZRV2_g_node* start, ZRV2_flag& asked, Visit&& visit) {
  ZRV2_stack<ZRV2_g_node> work;
  ZRV2_stack<ZRV2_g_node> children;
  work.push(start);
  while (work.count() != 0) {
    ZRV2_g_node* const g = work.pop();
    if (asked.is_marked(g)) continue;
    asked.mark(g);
    const int answer = visit(g);
    if (answer == 2) return 1;
    if (answer == 1) continue;
    children.clear();
    for_unasked_attached(g, asked, [&](ZRV2_g_node* x) { children.push(x); });
    for (std::size_t i = 0; i < children.count(); ++i) work.push(children.at(i));  // the first attached on top
  }
  return 0;
}

}  // namespace

void ZRV2_g_node::requeue_dependent_shape(ZRV2_node_list* list) {
  ZRV2_auto_reset_flag asked(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(asked)) return;
  walk_attached_nodes(this, asked, [&](ZRV2_g_node* g) {
    if (!g->has_dependent_shape()) return 0;
    ZRV2_g_node* const outer = g->outer_node();
    if (outer == nullptr || outer->find_resolution_method(nullptr, nullptr, 1) == 0) return 0;
    outer->move_to_list(list, nullptr);
    return 1;
  });
}

int ZRV2_g_node::refresh_dependent_shape() {
  ZRV2_auto_reset_flag asked(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(asked)) return 0;
  return walk_attached_nodes(this, asked, [](ZRV2_g_node* g) {
    if (!g->has_dependent_shape()) return 0;
    g->refresh_from_application(1, 0);
    return 2;
  });
}

void ZRV2_g_node::mark_tangent_partners(ZRV2_flag& flag, int group) {
  if (!is_curve_kind(kind())) return;
  for_own_dependences(this, [&](ZRV2_d_node* d) {
    ZRV2_g_node* const second = d->second_end_node();
    if (second == nullptr) return;
    if (group != 0) second->mark_identity_group(flag, nullptr, nullptr);
    else if (!flag.is_marked(second)) flag.mark(second);
  });
}

void ZRV2_g_node::unmark_tangent_partners(ZRV2_flag& flag, int group) {
  if (!is_curve_kind(kind())) return;
  for_own_dependences(this, [&](ZRV2_d_node* d) {
    ZRV2_g_node* const second = d->second_end_node();
    if (second == nullptr) return;
    if (group != 0) second->unmark_identity_group(flag, nullptr);
    else flag.clear_mark(second);
  });
}

// ---- Drag support lookups ----

namespace {

// The pending test of one node, then of its attached nodes and of the geometry its radius node
// belongs to. Attachments run both ways (a copy and its source are attached to each other): each
// node is asked once, under the visit mark, on a work stack (the answer is whether any node so reached
// is pending, whatever the order), so a long chain of attachments costs no call depth.
bool pending_for_drag(ZRV2_g_node* g) {
  return g->status < RESOLVED && !(g->get_split_original() != nullptr && g->status == UNRESOLVED);
}

int drag_pending_marked(ZRV2_g_node* start, int drag_type, ZRV2_auto_reset_flag& asked) {
  const int radius_kind = drag_type == 3 ? MAJOR_RADIUS : (drag_type == 4 ? MINOR_RADIUS : RADIUS);
  ZRV2_stack<ZRV2_g_node> work;
  asked.mark(start);
  work.push(start);
  while (work.count() != 0) {
    ZRV2_g_node* const g = work.pop();
    if (pending_for_drag(g)) return 1;
    for (int i = 0;; ++i) {
      ZRV2_g_node* const x = g->attached_node(i);
      if (x == nullptr) break;
      if (x == g || asked.is_marked(x)) continue;
      asked.mark(x);
      work.push(x);
    }
    ZRV2_v_node* const v = g->find_radius_node(radius_kind);
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    if (r != nullptr && r->geometry_node != nullptr && r->geometry_node != g && !asked.is_marked(r->geometry_node)) {
      asked.mark(r->geometry_node);
      work.push(r->geometry_node);
    }
  }
  return 0;
}

}  // namespace

int ZRV2_g_node::drag_pending(int drag_type) {
  ZRV2_auto_reset_flag asked(zrv2_walk::pool_of(this));
  // Without a visit bit only the node itself is asked.
  if (!zrv2_walk::usable(asked)) return pending_for_drag(this) ? 1 : 0;
  return drag_pending_marked(this, drag_type, asked);
}

ZRV2_d_node* ZRV2_g_node::find_parallel_d_node() {
  ZRV2_g_node* const line = support_second_node();
  if (line == nullptr) return nullptr;
  ZRV2_d_node* found = nullptr;
  zrv2_walk::for_active_links(line->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (found == nullptr && d != nullptr && d->kind == PARALLEL && !d->test_flag(kConstraintFlagBit1)) found = d;
  });
  return found;
}

ZRV2_d_node* ZRV2_g_node::find_partner_constraint(int constraint_kind, int active_only) {
  ZRV2_g_node* const partner = support_partner();
  if (partner == nullptr) return nullptr;
  ZRV2_d_node* found = nullptr;
  auto visit = [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (found == nullptr && d != nullptr && d->kind == constraint_kind) found = d;
  };
  if (active_only != 0) zrv2_walk::for_active_links(partner->end_links, visit);
  else zrv2_walk::for_all_links(partner->end_links, visit);
  return found;
}

ZRV2_d_node* ZRV2_g_node::single_partner_constraint() {
  ZRV2_g_node* const partner = support_partner();
  if (partner == nullptr || partner->end_links == nullptr || partner->end_links->active_count != 1) return nullptr;
  return constraint_of(static_cast<ZRV2_h_node*>(partner->end_links->head));
}

int ZRV2_g_node::relation_anchor_walk(std::uint32_t bit, ZRV2_flag& mark) {
  if (mark.is_marked(this)) return 0;
  if (is_fixed() && support_mode() == 0) return 1;
  // Over the relation's constraints on a work stack, each node once: a chain of concentric circles as
  // long as a host likes costs no call depth. The answer (whether an anchor is reached) does not
  // depend on the order.
  mark.mark(this);
  ZRV2_stack<ZRV2_g_node> work;
  work.push(this);
  int reached = 0;
  while (reached == 0 && work.count() != 0) {
    ZRV2_g_node* const g = work.pop();
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      if (reached != 0) return;
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || (d->relation_bits & bit) == 0) return;
      ZRV2_g_node* const far = far_node(link);
      if (far == nullptr || mark.is_marked(far)) return;
      if (far->is_fixed() && far->support_mode() == 0) {
        reached = 1;
        return;
      }
      mark.mark(far);
      work.push(far);
    });
  }
  return reached;
}

int ZRV2_g_node::anchored_by_relation(std::uint32_t bit) {
  if (is_fixed() && support_mode() == 0) return 1;
  if (global_data == nullptr || global_data->fixed_geometries == 0) return 0;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(mark)) return 0;
  return relation_anchor_walk(bit, mark);
}

int ZRV2_g_node::in_set_with_fixed_spline() {
  if (global_data == nullptr || global_data->splines == 0) return 0;
  ZRV2_g_node* const set = containing_set(0);
  if (set == nullptr) return 0;
  ZRV2_node_list* const members = set->member_list();
  if (members == nullptr || members->head == nullptr) return 0;
  ZRV2_node* n = members->head;
  do {
    ZRV2_g_node* const m = n->as_g_node();
    if (m != nullptr && m->kind() == kGKindSpline && m->is_fixed_direct()) return 1;
    n = n->next;
  } while (n != nullptr && n != members->head);
  return 0;
}
