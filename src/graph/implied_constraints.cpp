// Implied constraints among fixed geometry. The three entries share one frame: number the receiver's
// nodes into working lists by their fixity and drag role, lend the set members out to the same
// lists (their order word is minus their set's), run the passes, and give every node back. The
// passes move nodes between a candidate list, a done list and the list they run on, so that a node
// related to (or skipped for) the first node of a group is never itself taken as a group's first.

#include "graph/implied_constraints.h"

#include <cstdint>
#include <vector>

#include "debug/warning.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/list_snapshot.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "resolve/support_record.h"
#include "sets/geometry_key_index.h"
#include "sets/non_rigid_set.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

ZRV2_g_node* head_of(const ZRV2_node_list* list) {
  return list != nullptr && list->head != nullptr ? list->head->as_g_node() : nullptr;
}

void move_to(ZRV2_g_node* node, ZRV2_node_list* list) { node->move_to_list(list, nullptr); }

using zrv2_node_reads::is_public;
bool public_fixed(ZRV2_g_node* g) { return is_public(g) && g->is_fixed_direct(); }
bool is_set_node(ZRV2_g_node* g) { return zrv2_is_set_kind(g->kind()); }
bool on_list(const ZRV2_node* n, const ZRV2_node_list* list) { return n->is_linked() && n->owner_list == list; }
bool has_open_links(ZRV2_g_node* g) { return g->end_links != nullptr && g->end_links->active_count > 0; }
bool eligible_node(ZRV2_g_node* g, int eligible) { return has_open_links(g) || public_fixed(g) || eligible != 0; }

ZRV2_g_node_list* members_of(ZRV2_g_node* set) {
  ZRV2_node_list* const members = set != nullptr ? set->member_list() : nullptr;
  return members != nullptr && members->is_g_node_list() != 0 ? static_cast<ZRV2_g_node_list*>(members) : nullptr;
}

// The set whose member list `list` is; null for every other list.
ZRV2_g_node* set_of_list(ZRV2_g_node_list* list) {
  if (list == nullptr || list->is_set_member_list() == 0) return nullptr;
  return static_cast<ZRV2_set_g_node_list*>(list)->owner;
}

double linear_of(const ZRV2_manager_globals* ctx) { return zrv2_linear_resolution(ctx); }
double angular_of(const ZRV2_manager_globals* ctx) { return zrv2_angular_resolution(ctx); }

// An implied constraint of `kind` from a to b in D; null when the kit cannot make one.
ZRV2_d_node* add_implied(ZRV2_g_node* a, ZRV2_g_node* b, int kind, ZRV2_node_list* d_list) {
  ZRV2_d_node* const d = a->new_constraint(b, kind, d_list, nullptr, 1, nullptr);
  if (d != nullptr) d->d_flags |= ZRV2_d_node::kHeld;
  return d;
}

// The pair rules of the passes. The first node's fixities are read when it is taken.
struct first_node {
  ZRV2_g_node* node;
  int fixity;
  int effective;
  explicit first_node(ZRV2_g_node* a) : node(a), fixity(a->fixity), effective(a->effective_fixity()) {}
};

bool frozen_pair(const first_node& a, ZRV2_g_node* b, bool in_set) {
  if (in_set) return a.fixity == kFixityFrozen || b->fixity == kFixityFrozen;
  return a.effective == kFixityFrozen || b->effective_fixity() == kFixityFrozen;
}

bool fixed_in_set(const first_node& a, ZRV2_g_node* b, bool in_set) {
  return in_set && public_fixed(b) && public_fixed(a.node);
}

// The pass switch of the kit context, on while the entries lend out the nodes' order words.
class order_words_lent {
 public:
  explicit order_words_lent(ZRV2_manager_globals* ctx) : ctx_(ctx) { zrv2_switch_on(&ctx_->pass_switch); }
  ~order_words_lent() { zrv2_switch_off(&ctx_->pass_switch); }
  order_words_lent(const order_words_lent&) = delete;
  order_words_lent& operator=(const order_words_lent&) = delete;

 private:
  ZRV2_manager_globals* ctx_;
};

// Whether two nodes' geometries are identical within the resolutions (a spline also reversed).
bool identical_nodes(ZRV2_g_node* a, ZRV2_g_node* b, double linear, double angular) {
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  if (ga == nullptr || gb == nullptr) return false;
  if (a == b) return true;
  if (a->kind() == kGKindSpline) return b->kind() == kGKindSpline && ga->splines_coincide(gb, linear, angular);
  return ga->is_identical_to(gb, linear, angular);
}

// The key index over one list's nodes with insertion positions in list order (head first), so that
// a sorted query answers in the list's order. Freed with the object.
class list_key_index {
 public:
  explicit list_key_index(ZRV2_g_node_list* list) {
    // The index takes the stack from its top: pushing from the tail leaves the head on top.
    ZRV2_stack<ZRV2_g_node> nodes;
    if (ZRV2_node* const head = list->head) {
      ZRV2_node* n = head->prev;
      for (;;) {
        if (ZRV2_g_node* const g = n->as_g_node()) nodes.push(g);
        if (n == head) break;
        n = n->prev;
      }
    }
    zrv2_geometry_key_index_init(index_, nodes);
  }
  ~list_key_index() { zrv2_geometry_key_index_free(index_); }
  list_key_index(const list_key_index&) = delete;
  list_key_index& operator=(const list_key_index&) = delete;

  // The indexed nodes identical to `of`'s geometry (`of` itself included) on `out`, the first in list
  // order on top. `out` is emptied first.
  void collect_identical(ZRV2_g_node* of, ZRV2_stack<ZRV2_g_node>& out) {
    out.clear();
    if (ZRV2_geometry* const g = of->geometry_object()) zrv2_geometry_key_index_collect(index_, g, 1, out);
  }

 private:
  zrv2_geometry_key_index index_;
};

// The working lists of one entry and the frame that numbers, expands and restores them.
struct implied_frame {
  ZRV2_ds_g_node_list* receiver;
  ZRV2_manager_globals* ctx;
  ZRV2_ds_g_node_list fixed, sets, co_dragged, translated, rest;
  int next_order = 0;

  explicit implied_frame(ZRV2_ds_g_node_list* r, ZRV2_manager_globals* c)
      : receiver(r),
        ctx(c),
        fixed(r->owner),
        sets(r->owner),
        co_dragged(r->owner),
        translated(r->owner),
        rest(r->owner) {}

  // Step 2: the k-th node taken gets k and goes where `classify` says.
  template <class F>
  void number(F&& classify) {
    while (ZRV2_g_node* n = head_of(receiver)) {
      n->order_number = ++next_order;
      move_to(n, classify(n));
    }
    rest.move_all_to(receiver);
  }

  // Step 4: each set's members go where `place` says (null: they stay in the set), lent out with
  // minus their set's order word.
  template <class F>
  void expand_sets(F&& place) {
    for (ZRV2_node* sn : zrv2_list_members(&sets)) {
      ZRV2_g_node* const s = sn->as_g_node();
      ZRV2_g_node_list* const members = members_of(s);
      if (members == nullptr) continue;
      ZRV2_g_node_list parked;
      while (ZRV2_g_node* m = head_of(members)) {
        ZRV2_node_list* const to = place(m, s);
        if (to == nullptr) {
          move_to(m, &parked);
        } else {
          m->order_number = -s->order_number;
          move_to(m, to);
        }
      }
      parked.move_all_to(members);
    }
  }

  // Step 6: the lent members go back into their sets; the others stay on the fixed list.
  void restore() {
    while (ZRV2_g_node* n = head_of(&fixed)) {
      if (n->order_number > 0) {
        move_to(n, &rest);
        continue;
      }
      ZRV2_g_node_list* home = nullptr;
      for (ZRV2_node* sn : zrv2_list_members(&sets))
        if (sn->order_number == -n->order_number) {
          home = members_of(sn->as_g_node());
          break;
        }
      if (home == nullptr) {
        // Only lent members carry a non-positive number; one whose set is gone stays on the list.
        zrv2_print_warning("implied constraints: a set member lost its set");
        move_to(n, &rest);
        continue;
      }
      move_to(n, home);
      n->order_number = 0;
    }
    rest.move_all_to(&fixed);
  }

  // Step 7.
  void finish() {
    fixed.move_all_to(receiver);
    sets.move_all_to(receiver);
    co_dragged.move_all_to(receiver);
    translated.move_all_to(receiver);
    rest.move_all_to(receiver);
    receiver->clear_order_numbers_deep();
  }
};

ZRV2_manager_globals* context_of(ZRV2_g_node_list* list) {
  ZRV2_g_node* const head = head_of(list);
  return head != nullptr ? head->context : nullptr;
}

}  // namespace

// ---- Identities ----

int ZRV2_g_node::add_implied_identity(ZRV2_g_node* b, ZRV2_g_node_list* list, ZRV2_node_list* d_list) {
  ZRV2_g_node* const a = this;
  if (b == nullptr) return 0;
  ZRV2_d_node* const coincident = add_implied(a, b, COINCIDENT, d_list);
  ZRV2_d_node* const parallel = a->kind() == kGKindLine ? add_implied(a, b, PARALLEL, d_list) : nullptr;
  int status = 0;
  if (list != nullptr && list->is_set_member_list() != 0) {
    status = BETWEEN_SET_MEMBERS;
  } else if (public_fixed(a) && public_fixed(b)) {
    status = BETWEEN_FIXED;
  }
  if (status != 0) {
    if (coincident != nullptr) coincident->set_status(status, 0);
    if (parallel != nullptr) parallel->set_status(status, 0);
  }
  return 1;
}

void ZRV2_g_node_list::relate_identical(ZRV2_node_list* d_list) {
  ZRV2_g_node_list* const list = this;
  if (list->head == nullptr || list->head->next == list->head) return;
  ZRV2_manager_globals* const ctx = context_of(list);
  if (ctx == nullptr) return;
  const bool in_set = set_of_list(list) != nullptr;
  // Only the nodes within one linear resolution of a node's key are held against it.
  list_key_index index(list);
  ZRV2_stack<ZRV2_g_node> partners;
  ZRV2_g_node_list done;
  while (ZRV2_g_node* n = head_of(list)) {
    move_to(n, &done);
    index.collect_identical(n, partners);
    while (ZRV2_g_node* const m = partners.pop()) {
      if (on_list(m, &done)) continue;
      if (in_set && public_fixed(m) && public_fixed(n)) {
        move_to(m, &done);
        continue;
      }
      if (!identical_nodes(n, m, linear_of(ctx), angular_of(ctx))) continue;
      n->add_implied_identity(m, list, d_list);
      move_to(m, &done);
    }
  }
  done.move_all_to(list);
}

void ZRV2_ds_g_node_list::add_implied_identities(ZRV2_node_list* d_list, int within_sets) {
  ZRV2_ds_g_node_list* const receiver = this;
  if (d_list != nullptr)
    while (ZRV2_node* d = d_list->head) d->erase();
  ZRV2_manager_globals* const ctx = context_of(receiver);
  if (ctx == nullptr) return;
  order_words_lent lent(ctx);
  implied_frame frame(receiver, ctx);
  frame.number([&](ZRV2_g_node* n) -> ZRV2_node_list* {
    const int sm = n->support_mode();
    if (sm == kSupportModeNone) {
      if (is_set_node(n)) return &frame.sets;
      if (!is_public(n) || n->fixity != kFixityFixed) return &frame.rest;
      return &frame.fixed;
    }
    if (sm == kSupportModeDraggedJiggle && public_fixed(n) && !is_set_node(n)) return &frame.co_dragged;
    return &frame.rest;
  });
  frame.expand_sets([&](ZRV2_g_node* m, ZRV2_g_node* s) -> ZRV2_node_list* {
    if (public_fixed(m)) return &frame.fixed;
    if (public_fixed(s) && s->support_mode() == kSupportModeNone) return &frame.fixed;
    return nullptr;
  });
  frame.fixed.relate_identical(d_list);
  frame.co_dragged.relate_identical(d_list);
  frame.restore();
  if (within_sets != 0)
    for (ZRV2_node* sn : zrv2_list_members(&frame.sets)) {
      ZRV2_g_node* const s = sn->as_g_node();
      ZRV2_g_node_list* const members = members_of(s);
      if (members != nullptr && !public_fixed(s)) members->relate_identical(d_list);
    }
  frame.finish();
}

// ---- Directions ----

void ZRV2_g_node_list::relate_directions(ZRV2_node_list* d_list, int eligible) {
  ZRV2_g_node_list* const list = this;
  if (list->head == nullptr || list->head->next == list->head) return;
  ZRV2_manager_globals* const ctx = context_of(list);
  if (ctx == nullptr) return;
  const double angular = angular_of(ctx);
  ZRV2_g_node* const set = set_of_list(list);
  const bool in_set = set != nullptr;
  // Inside a set that stretches along one direction, a right angle survives the stretch only when
  // one of its lines runs along that direction.
  auto* const stretching =
      in_set && set->kind() == kGKindUniScalableSet ? dynamic_cast<ZRV2_uni_scalable_set_g_node*>(set) : nullptr;
  const bool uni_scalable = stretching != nullptr;
  const V set_direction = uni_scalable ? stretching->scaling_direction() : V(1.0, 0.0);

  ZRV2_g_node_list candidates, done;
  while (ZRV2_g_node* n = head_of(list))
    move_to(n, eligible_node(n, eligible) && n->has_direction(0) != 0 && n->geometry_object() != nullptr ? &candidates
                                                                                                         : &done);
  candidates.move_all_to(list);

  while (ZRV2_g_node* a_node = head_of(list)) {
    const first_node a(a_node);
    move_to(a_node, &done);
    ZRV2_geometry* const ga = a_node->geometry_object();
    while (ZRV2_g_node* b = head_of(list)) {
      if (frozen_pair(a, b, in_set) || fixed_in_set(a, b, in_set) ||
          (in_set && a_node->kind() == kGKindLine && a_node->identity_class > 0 &&
           a_node->identity_class == b->identity_class)) {
        move_to(b, &done);
        continue;
      }
      ZRV2_geometry* const gb = b->geometry_object();
      if (ga->is_parallel_to(gb, angular)) {
        add_implied(a_node, b, PARALLEL, d_list);
        move_to(b, &done);
        continue;
      }
      if (ga->is_perpendicular_to(gb, angular)) {
        if (uni_scalable && !zrv2_is_parallel_to_direction(set_direction, ga) &&
            !zrv2_is_parallel_to_direction(set_direction, gb)) {
          move_to(b, &candidates);
          continue;
        }
        add_implied(a_node, b, PERPENDICULAR, d_list);
        move_to(b, &done);
        continue;
      }
      move_to(b, &candidates);
    }
    candidates.move_all_to(list);
  }
  done.move_all_to(list);
}

// ---- Centres ----

void ZRV2_g_node_list::relate_centres_with(ZRV2_g_node_list* targets, ZRV2_g_node_list* done, ZRV2_g_node* set,
                                           ZRV2_node_list* d_list, ZRV2_manager_globals* context) {
  ZRV2_g_node_list* const outer = this;
  if (targets == nullptr || done == nullptr || context == nullptr) return;
  const double linear = linear_of(context);
  const double angular = angular_of(context);
  const bool in_set = set != nullptr;
  list_key_index index(outer);
  ZRV2_stack<ZRV2_g_node> same_place;
  ZRV2_auto_reset_flag passed(&context->flag_pool);
  ZRV2_g_node_list rest;
  while (ZRV2_g_node* x = head_of(outer)) {
    if (x->kind() == kGKindPoint) {
      if (passed.is_marked(x)) {
        move_to(x, done);
        continue;
      }
      // Later points at the same place are passed over.
      index.collect_identical(x, same_place);
      while (ZRV2_g_node* const m = same_place.pop()) passed.mark(m);
      passed.mark(x);
    }
    const first_node a(x);
    move_to(x, done);
    ZRV2_geometry* const gx = x->geometry_object();
    while (ZRV2_g_node* y = head_of(targets)) {
      if (frozen_pair(a, y, in_set) || fixed_in_set(a, y, in_set)) {
        move_to(y, done);
        continue;
      }
      ZRV2_geometry* const gy = y->geometry_object();
      if (gx == nullptr || gy == nullptr) {
        move_to(y, &rest);
        continue;
      }
      if (gx->is_identical_to(gy, linear, angular)) {
        move_to(y, done);
        continue;
      }
      if (gx->reference_points_coincide(gy, linear)) {
        add_implied(x, y, CONCENTRIC, d_list);
        move_to(y, done);
        continue;
      }
      move_to(y, &rest);
    }
    rest.move_all_to(targets);
  }
}

void ZRV2_g_node_list::relate_centres(ZRV2_node_list* d_list, int eligible) {
  ZRV2_g_node_list* const list = this;
  if (list->head == nullptr || list->head->next == list->head) return;
  ZRV2_manager_globals* const ctx = context_of(list);
  if (ctx == nullptr) return;
  ZRV2_g_node* const set = set_of_list(list);
  ZRV2_g_node_list points, candidates, done;
  while (ZRV2_g_node* n = head_of(list)) {
    if (!eligible_node(n, eligible) || !zrv2_has_centre_kind(n) || n->geometry_object() == nullptr) {
      move_to(n, &done);
    } else if (n->kind() == kGKindPoint) {
      move_to(n, &points);
      n->move_to_back();  // the points keep the list's order
    } else {
      move_to(n, &candidates);
    }
  }
  candidates.move_all_to(list);
  points.relate_centres_with(list, &done, set, d_list, ctx);
  list->relate_centres_with(list, &done, set, d_list, ctx);
  done.move_all_to(list);
}

// ---- Radii ----

// Circles of equal radius are related whether or not they lie in a set: the pass runs on the system's
// fixed circles and lent set members, where no node is in a set's member list at the time, and a
// pass that only related set members would never add anything there.
void ZRV2_g_node_list::relate_radii(ZRV2_node_list* d_list, int eligible) {
  ZRV2_g_node_list* const list = this;
  if (list->head == nullptr || list->head->next == list->head) return;
  ZRV2_manager_globals* const ctx = context_of(list);
  if (ctx == nullptr) return;
  const double linear = linear_of(ctx);
  const double angular = angular_of(ctx);
  const bool in_set = set_of_list(list) != nullptr;
  ZRV2_g_node_list candidates, done;
  while (ZRV2_g_node* n = head_of(list))
    move_to(n,
            eligible_node(n, eligible) && n->is_circle() != 0 && n->geometry_object() != nullptr ? &candidates : &done);
  candidates.move_all_to(list);
  while (ZRV2_g_node* a_node = head_of(list)) {
    const first_node a(a_node);
    move_to(a_node, &done);
    ZRV2_geometry* const ga = a_node->geometry_object();
    while (ZRV2_g_node* b = head_of(list)) {
      ZRV2_geometry* const gb = b->geometry_object();
      if (frozen_pair(a, b, in_set) || fixed_in_set(a, b, in_set) || ga->is_identical_to(gb, linear, angular)) {
        move_to(b, &done);
      } else if (ga->equal_radii(gb, linear)) {
        add_implied(a_node, b, EQUAL_RADIUS, d_list);
        move_to(b, &done);
      } else {
        move_to(b, &candidates);
      }
    }
    candidates.move_all_to(list);
  }
  done.move_all_to(list);
}

// ---- Directions and centres, equal radii ----

void ZRV2_ds_g_node_list::add_implied_directions_and_centres(ZRV2_node_list* d_list, int eligible, int within_sets) {
  ZRV2_ds_g_node_list* const receiver = this;
  ZRV2_manager_globals* const ctx = context_of(receiver);
  if (ctx == nullptr) return;
  order_words_lent lent(ctx);
  implied_frame frame(receiver, ctx);
  frame.number([&](ZRV2_g_node* n) -> ZRV2_node_list* {
    const int sm = n->support_mode();
    if (sm == kSupportModeNone) {
      if (is_set_node(n)) return &frame.sets;
      if (!is_public(n) || n->fixity != kFixityFixed) return &frame.rest;
      return &frame.fixed;
    }
    const bool translated = n->support_drag_type() == ZRV_DT_TRANSLATION;
    if (is_set_node(n) && n->is_fixed_direct() && translated) return &frame.sets;
    if (sm == kSupportModeDraggedJiggle && public_fixed(n) && !is_set_node(n)) return &frame.co_dragged;
    if (public_fixed(n) && n->has_direction(0) != 0 && translated) return &frame.translated;
    if (within_sets != 0 && is_set_node(n) && !n->is_fixed_direct())
      if (ZRV2_g_node_list* members = members_of(n)) {
        // A dragged set's own members are related in place; their order comes back as it was.
        ZRV2_stack<ZRV2_g_node> order;
        for (ZRV2_node* m : zrv2_list_members(members)) order.push(m->as_g_node());
        members->relate_directions(d_list, eligible);
        members->relate_centres(d_list, eligible);
        while (ZRV2_g_node* m = order.pop()) m->move_to_front();
      }
    return &frame.rest;
  });
  frame.expand_sets([&](ZRV2_g_node* m, ZRV2_g_node* s) -> ZRV2_node_list* {
    const int msm = m->support_mode();
    const int ssm = s->support_mode();
    if (public_fixed(m) && msm == kSupportModeNone) return &frame.fixed;
    if (public_fixed(s) && ssm == kSupportModeNone) return &frame.fixed;
    if (public_fixed(m) && m->support_drag_type() == ZRV_DT_TRANSLATION) return &frame.translated;
    if (public_fixed(s) && s->support_drag_type() == ZRV_DT_TRANSLATION) return &frame.translated;
    return nullptr;
  });

  {
    // 1. One node of each identity group stays on the fixed list; the others wait on `others`.
    ZRV2_auto_reset_flag seen(&ctx->flag_pool);
    ZRV2_g_node_list others;
    while (ZRV2_g_node* x = head_of(&frame.fixed)) {
      move_to(x, seen.is_marked(x) ? static_cast<ZRV2_node_list*>(&others) : &frame.rest);
      x->mark_identity_group(seen, nullptr, nullptr);
    }
    frame.rest.move_all_to(&frame.fixed);
    // 2. - 4.
    frame.fixed.relate_centres(d_list, 0);
    frame.translated.move_all_to(&frame.fixed);
    frame.fixed.relate_directions(d_list, 0);
    frame.co_dragged.relate_directions(d_list, 0);
    frame.co_dragged.relate_centres(d_list, 0);
    // 5.
    others.move_all_to(&frame.fixed);
  }
  frame.restore();
  if (within_sets != 0)
    for (ZRV2_node* sn : zrv2_list_members(&frame.sets)) {
      ZRV2_g_node* const s = sn->as_g_node();
      ZRV2_g_node_list* const members = members_of(s);
      if (members == nullptr || public_fixed(s)) continue;
      members->relate_directions(d_list, eligible);
      members->relate_centres(d_list, eligible);
    }
  frame.finish();
}

void ZRV2_ds_g_node_list::add_implied_equal_radii(ZRV2_node_list* d_list) {
  ZRV2_ds_g_node_list* const receiver = this;
  ZRV2_manager_globals* const ctx = context_of(receiver);
  if (ctx == nullptr) return;
  order_words_lent lent(ctx);
  implied_frame frame(receiver, ctx);
  frame.number([&](ZRV2_g_node* n) -> ZRV2_node_list* {
    if (is_set_node(n)) {
      if (ZRV2_g_node_list* members = members_of(n))
        while (ZRV2_g_node* m = head_of(members)) {
          m->order_number = -n->order_number;
          move_to(m, &frame.fixed);
        }
      return &frame.sets;
    }
    return public_fixed(n) ? &frame.fixed : &frame.rest;
  });
  frame.fixed.relate_radii(d_list, 0);
  frame.restore();
  frame.finish();
}
