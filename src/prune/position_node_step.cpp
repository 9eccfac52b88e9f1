// The per-node step of the position propagation: a node's cluster constraints in priority order
// through the transfer rules, the retry of what had to wait, the closed-form placement from deferred
// constraints, the release of what turned out implied and the queueing of neighbours.

#include <algorithm>
#include <memory>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/star_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "prune/derived_symmetry_stars.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/position_propagation.h"
#include "prune/position_transfer_rules.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

using zrv2_kinds::is_circle_kind;

bool is_curve_root(ZRV2_g_node* g) {
  ZRV2_g_node* const root = g != nullptr ? g->get_offset_root() : nullptr;
  const int k = root != nullptr ? root->kind() : -1;
  return k == kGKindParametric || k == kGKindSpline || k == kGKindConic;
}

// A LINE's COINCIDENT to a POINT that lies on a circle tangent to the line.
bool point_on_tangent_circle(ZRV2_g_node* line, ZRV2_g_node* point) {
  bool found = false;
  for_active_links(line->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const circle = far_node(link);
    if (found || d == nullptr || d->kind != TANGENT || circle == nullptr || !is_circle_kind(circle->kind())) return;
    if (point->find_coincident_constraint(circle, nullptr, nullptr) != 0) found = true;
  });
  return found;
}

int coincident_priority(ZRV2_h_node* link, ZRV2_d_node* d) {
  ZRV2_g_node* const owner = link->owner_node();
  ZRV2_g_node* const far = far_node(link);
  const int ko = owner != nullptr ? owner->kind() : -1;
  const int kf = far != nullptr ? far->kind() : -1;
  int priority = 10;
  if (ko == kGKindLine && kf == kGKindPoint && point_on_tangent_circle(owner, far)) priority = 11;
  else if (ko == kGKindPoint && is_curve_root(far)) priority = 9;
  if (is_identity(d)) priority += 15;
  // A line placed through a fixed point first.
  ZRV2_g_node* point = nullptr;
  if (ko == kGKindPoint && kf == kGKindLine) point = owner;
  else if (ko == kGKindLine && kf == kGKindPoint) point = far;
  if (point != nullptr && point->is_fixed_direct()) priority += 1;
  return priority;
}

int id_of(const ZRV2_node* n) { return n != nullptr ? n->get_id() : 0; }

ZRV2_vector_2d position_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}

bool line_to_point_coincident(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const owner = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_g_node* const far = far_node(link);
  return d != nullptr && d->kind == COINCIDENT && owner != nullptr && owner->kind() == kGKindLine && far != nullptr &&
         far->kind() == kGKindPoint;
}

// Work storage of up to 128 entries inside the frame, on the heap beyond.
template <class T>
class small_buffer {
 public:
  explicit small_buffer(std::size_t n) {
    if (n > kInline) heap_ = std::make_unique<T[]>(n);
    data_ = heap_ != nullptr ? heap_.get() : inline_;
  }
  T* data() { return data_; }

 private:
  static constexpr std::size_t kInline = 128;
  T inline_[kInline];
  std::unique_ptr<T[]> heap_;
  T* data_;
};

}  // namespace

// ---- Constraint filter and order ----

int zrv2_constraint_considered(ZRV2_d_node* constraint) {
  if (constraint == nullptr || constraint->test_flag(ZRV2_d_node::kHeld)) return 0;
  if (zrv2_is_valued_kind(constraint->kind) == 0) return 1;
  if (zrv2_is_rigid_dimension(constraint)) return 1;
  return constraint->get_equal_group_owner() != nullptr ? 1 : 0;
}

int zrv2_constraint_consumed(ZRV2_d_node* constraint) {
  if (constraint == nullptr) return 1;
  if (constraint->is_star_spoke() == 0) return (constraint->order_number & kConstraintUsed) != 0 ? 1 : 0;
  const std::int32_t word = constraint->order_number;
  if (constraint->star_in_state_1_or_3() != 0 && (word & kStarPassedLocation) == 0) return 0;
  if (constraint->star_in_state_2_or_3() != 0 && (word & kStarPassedDirection) == 0) return 0;
  return 1;
}

int zrv2_constraint_priority(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  switch (d->kind) {
    case COINCIDENT:
      return coincident_priority(link, d);
    case ANGLE:
    case CONCENTRIC:
    case PARALLEL:
      return 20;
    case EQUAL_RADIUS:
      return 19;
    case EQUAL_MAJOR_RADIUS:
      return 18;
    case EQUAL_MINOR_RADIUS:
      return 17;
    case PERPENDICULAR:
      return 12;
    case TANGENT:
      return 5;
    case DISTANCE:
      return 4;
    case SYMMETRY:
      return 2;
    case AXIS_SYMMETRY:
      return 1;
    default:
      return 0;
  }
}

int zrv2_compare_constraint_order(ZRV2_h_node* a, ZRV2_h_node* b) {
  const int pa = zrv2_constraint_priority(a);
  const int pb = zrv2_constraint_priority(b);
  if (pa != pb) return pa > pb ? 1 : -1;
  ZRV2_g_node* const oa = a->owner_node();
  ZRV2_g_node* const ob = b->owner_node();
  if (oa != ob) {
    const int ia = id_of(oa);
    const int ib = id_of(ob);
    if (ia != ib) return ia < ib ? 1 : -1;
    return 0;
  }
  const int fa = id_of(far_node(a));
  const int fb = id_of(far_node(b));
  if (fa != fb) return fa < fb ? 1 : -1;
  return 0;
}

void zrv2_front_farthest_coincident_points(ZRV2_stack<ZRV2_h_node>& links) {
  const std::size_t n = links.count();
  ZRV2_h_node* best_a = nullptr;
  ZRV2_h_node* best_b = nullptr;
  double best = -1.0;
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_h_node* const a = links.at(i);
    if (!line_to_point_coincident(a)) continue;
    const ZRV2_vector_2d pa = position_of(far_node(a));
    for (std::size_t j = i + 1; j < n; ++j) {
      ZRV2_h_node* const b = links.at(j);
      if (!line_to_point_coincident(b)) continue;
      const ZRV2_vector_2d pb = position_of(far_node(b));
      const double dx = pa.x - pb.x;
      const double dy = pa.y - pb.y;
      const double d2 = dx * dx + dy * dy;
      if (d2 > best) {
        best = d2;
        best_a = a;
        best_b = b;
      }
    }
  }
  if (best_a == nullptr) return;
  // Rebuild: the pair first (in their present order), then the rest in order.
  small_buffer<ZRV2_h_node*> order(n);
  std::size_t k = 0;
  order.data()[k++] = best_a;
  order.data()[k++] = best_b;
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_h_node* const l = links.at(i);
    if (l != best_a && l != best_b) order.data()[k++] = l;
  }
  links.clear();
  for (std::size_t i = k; i-- > 0;) links.push(order.data()[i]);
}

void zrv2_order_cluster_constraints(ZRV2_stack<ZRV2_h_node>& links) {
  const std::size_t n = links.count();
  if (n < 2) return;
  // zrv2_compare_constraint_order on values read once per link: the comparisons of the sort read
  // no constraint, owner or far end again.
  struct entry {
    ZRV2_h_node* link;
    std::size_t index;  // position in the collection, newest first: the last tie-break
    int priority;
    const ZRV2_g_node* owner;
    int owner_id;
    int far_id;
  };
  small_buffer<entry> buffer(n);
  entry* const entries = buffer.data();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_h_node* const l = links.at(i);
    if (zrv2_constraint_considered(constraint_of(l)) == 0) continue;
    ZRV2_g_node* const owner = l->owner_node();
    entries[kept++] = entry{l, i, zrv2_constraint_priority(l), owner, id_of(owner), id_of(far_node(l))};
  }
  const auto order = [](const entry& x, const entry& y) {
    if (x.priority != y.priority) return x.priority > y.priority ? 1 : -1;
    if (x.owner != y.owner) return x.owner_id != y.owner_id ? (x.owner_id < y.owner_id ? 1 : -1) : 0;
    return x.far_id != y.far_id ? (x.far_id < y.far_id ? 1 : -1) : 0;
  };
  std::sort(entries, entries + kept, [&](const entry& x, const entry& y) {
    const int c = order(x, y);
    if (c != 0) return c > 0;
    return x.index < y.index;
  });
  links.clear();
  for (std::size_t i = kept; i-- > 0;) links.push(entries[i].link);
  if (links.count() > 2 && line_to_point_coincident(links.at(0)) && line_to_point_coincident(links.at(1)))
    zrv2_front_farthest_coincident_points(links);
}

// ---- Partners and contacts ----

void zrv2_collect_partner_for_requeue(ZRV2_h_node* link, ZRV2_stack<ZRV2_g_node>& partners) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return;
  if (ZRV2_star_d_node* const spoke = zrv2_as_spoke(d)) {
    ZRV2_g_node* first = nullptr;
    ZRV2_g_node* second = nullptr;
    spoke->other_ends(&first, &second);
    if (first != nullptr) partners.push(first);
    if (second != nullptr) partners.push(second);
    return;
  }
  if (ZRV2_g_node* const far = far_node(link)) partners.push(far);
}

namespace {

// Whether a contact's mirror pruning can find anything in this context: the image walk goes on only
// across SYMMETRY spokes and PATTERN or EQUAL_RELATIVE_TRANSFORM_END hubs, and the equal-distance walk
// only along DISTANCE members of groups, which EQUAL_DISTANCE constraints alone create. While none of
// these kinds was made, both walks would set up their marks and leave without a release.
bool contact_images_possible(const ZRV2_manager_globals* context) {
  return context == nullptr || context->constraint_kind_made(SYMMETRY) || context->constraint_kind_made(PATTERN) ||
         context->constraint_kind_made(EQUAL_RELATIVE_TRANSFORM_END) || context->constraint_kind_made(EQUAL_DISTANCE);
}

}  // namespace

void zrv2_announce_known_contacts(ZRV2_g_node* node, ZRV2_stack<ZRV2_d_node>& used) {
  if (node == nullptr || !contact_images_possible(node->context)) return;
  ZRV2_stack<ZRV2_node> start;
  for (std::size_t i = used.count(); i-- > 0;) start.push(used.at(i));
  ZRV2_stack<ZRV2_h_node> contacts;
  for_active_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && (d->kind == COINCIDENT || d->kind == TANGENT) && zrv2_is_known(far_node(link)) != 0)
      contacts.push(link);
  });
  // Mirror pruning releases constraints and so reorders the link list: act on the collected links.
  for (std::size_t i = contacts.count(); i-- > 0;) {
    ZRV2_d_node* const d = constraint_of(contacts.at(i));
    zrv2_mirror_prune_same_kind(d, &start, node->context, 0);
    zrv2_mirror_prune_equal_distances(d, &start, node->context);
  }
}

void zrv2_clear_parallel_support_flags(ZRV2_g_node* node, int* count) {
  if (node == nullptr || count == nullptr || *count <= 0) return;
  ZRV2_auto_reset_flag mark(node);
  if (!usable(mark)) return;
  ZRV2_stack<ZRV2_g_node> walk;
  mark.mark(node);
  walk.push(node);
  while (*count > 0) {
    ZRV2_g_node* const g = walk.pop();
    if (g == nullptr) break;
    for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (*count <= 0 || d == nullptr || far == nullptr || d->is_star_spoke() != 0 || mark.is_marked(far)) return;
      if (d->kind == PARALLEL && g->support_mode() != 0 && g->support != nullptr && g->support->second_node == far &&
          g->support->support_flag != 0) {
        g->support->support_flag = 0;
        --*count;
      }
      if (is_identity(d) || (d->order_number & kConstraintUsed) != 0) {
        mark.mark(far);
        walk.push(far);
      }
    });
  }
}

// ---- The step ----

namespace {

// The lists one node's step keeps.
struct node_step_lists {
  ZRV2_stack<ZRV2_g_node> partners;
  ZRV2_stack<ZRV2_h_node> deferred;
  ZRV2_stack<ZRV2_d_node> prune;
  ZRV2_stack<ZRV2_d_node> reduce_once;
  ZRV2_stack<ZRV2_d_node> reduce_by_end_kind;
};

void forget_cluster(ZRV2_stack<ZRV2_g_node>& cluster) {
  for (std::size_t i = 0; i < cluster.count(); ++i) cluster.at(i)->order_number = 0;
}

// Acts on one transfer answer; false when the step must end (conflict).
bool act_on(int answer, ZRV2_h_node* link, ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_stack<ZRV2_d_node>& used,
            node_step_lists& lists) {
  ZRV2_d_node* const d = constraint_of(link);
  switch (answer) {
    case ZRV2_TRANSFER_NOTHING:
      zrv2_collect_partner_for_requeue(link, lists.partners);
      if (ZRV2_g_node* const group = d->get_equal_group_owner()) lists.partners.push(group);
      return true;
    case ZRV2_TRANSFER_LEARNED:
      used.push(d);
      if (zrv2_constraint_consumed(d) == 0) zrv2_collect_partner_for_requeue(link, lists.partners);
      return true;
    case ZRV2_TRANSFER_IMPLIED:
      lists.prune.push(d);
      return true;
    case ZRV2_TRANSFER_STAR_ONCE:
      lists.reduce_once.push(d);
      return true;
    case ZRV2_TRANSFER_STAR_BY_KIND:
      lists.reduce_by_end_kind.push(d);
      return true;
    case ZRV2_TRANSFER_CONFLICT:
      forget_cluster(cluster);
      return false;
    case ZRV2_TRANSFER_NOT_YET:
      lists.deferred.push(link);
      return true;
    default:
      return true;
  }
}

using zrv2_node_reads::set_of;

// What to do with a star found implied when a star deduced from it (a mirror pair that the
// propagation through other symmetries added) has carried knowledge in this run. The deduced star
// holds only while the one it rests on does, so the deduced star is the implied one: it goes in
// the other's place. When it is gone already, the given star is what still holds the deduction
// up and stays. Other constraints are released as found.
enum class release_choice { as_found, deduced_instead, keep };

release_choice choose_release(ZRV2_d_node* found, ZRV2_stack<ZRV2_d_node>& used, ZRV2_d_node** deduced) {
  *deduced = nullptr;
  if (found == nullptr || found->is_star_spoke() == 0) return release_choice::as_found;
  ZRV2_d_node* released_evidence = nullptr;
  for (std::size_t i = 0; i < used.count(); ++i) {
    ZRV2_d_node* const e = used.at(i);
    if (e == nullptr || e->is_star_spoke() == 0 || !zrv2_star_rests_on(e, found)) continue;
    ZRV2_star_node* const star = zrv2_pattern_rules::star_of(e);
    if (star != nullptr && star->get_state() != 0) {
      *deduced = e;
      return release_choice::deduced_instead;
    }
    released_evidence = e;
  }
  return released_evidence != nullptr ? release_choice::keep : release_choice::as_found;
}

}  // namespace

void zrv2_propagate_at_node(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_stack<ZRV2_g_node>& requeue,
                            ZRV2_stack<ZRV2_d_node>& used, ZRV2_known_record* record, int* support_count) {
  // 1.
  if (node == nullptr || zrv2_is_internal_kind(node->kind())) return;
  const std::uint32_t entry_mask = zrv2_known_mask(node);
  // 2. Identity partners that may move are made identical to the node; nothing is learned.
  if (zrv2_is_known(node) == 0) zrv2_flood_relation(node, kRelationIdentity, zrv2_snap_identical, 0u, record);
  // 3.
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(node, links);
  zrv2_order_cluster_constraints(links);
  // 4.
  node_step_lists lists;
  ZRV2_g_node* const node_set = set_of(node);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (zrv2_constraint_considered(d) == 0 || set_of(link->owner_node()) != node_set) continue;
    if (zrv2_constraint_consumed(d) != 0) continue;
    if (!act_on(zrv2_apply_constraint(link, cluster, record), link, cluster, used, lists)) return;
  }
  // 5. What had to wait, once more, newest first.
  if (!lists.deferred.empty()) {
    ZRV2_stack<ZRV2_h_node> waiting;
    for (std::size_t i = lists.deferred.count(); i-- > 0;) waiting.push(lists.deferred.at(i));
    lists.deferred.clear();
    for (std::size_t i = 0; i < waiting.count(); ++i) {
      ZRV2_h_node* const link = waiting.at(i);
      if (!act_on(zrv2_apply_constraint(link, cluster, record), link, cluster, used, lists)) return;
    }
  }
  // 6.
  if (zrv2_place_from_deferred(node, lists.deferred, cluster, used, lists.prune, lists.reduce_once,
                               lists.reduce_by_end_kind, requeue, record) == -1)
    return;
  // 7 and 9.
  if (!lists.prune.empty()) {
    if (support_count != nullptr && *support_count > 0) zrv2_clear_parallel_support_flags(node, support_count);
    while (ZRV2_d_node* const d = lists.prune.pop()) {
      ZRV2_d_node* deduced = nullptr;
      switch (choose_release(d, used, &deduced)) {
        case release_choice::as_found:
          d->release_with_status(PRUNED);
          break;
        case release_choice::deduced_instead:
          deduced->release_with_status(PRUNED);
          break;
        case release_choice::keep:
          break;
      }
    }
  }
  // 8. A star that a used deduced star rests on keeps its freedoms: the deduced star's own state
  // need not match the part found implied, so nothing is taken from either.
  ZRV2_d_node* deduced = nullptr;
  while (ZRV2_d_node* const d = lists.reduce_once.pop())
    if (choose_release(d, used, &deduced) == release_choice::as_found) d->star_reduce_once();
  while (ZRV2_d_node* const d = lists.reduce_by_end_kind.pop())
    if (choose_release(d, used, &deduced) == release_choice::as_found) d->star_reduce_by_end_kind();
  // 10. A node that learned something queues its partners (their outer nodes, each once) and the
  // sets behind its identity links.
  if (zrv2_known_mask(node) != entry_mask) {
    ZRV2_auto_reset_flag queued(node);
    for (std::size_t i = lists.partners.count(); i-- > 0;) {
      ZRV2_g_node* const outer = lists.partners.at(i)->outer_node();
      if (outer == nullptr || queued.is_marked(outer)) continue;
      queued.mark(outer);
      requeue.push(outer);
    }
    for_active_links(node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_g_node* const set = set_of(far_node(link));
      if (!is_identity(constraint_of(link)) || set == nullptr) return;
      if (queued.is_marked(set) || zrv2_is_known(set) != 0) return;
      queued.mark(set);
      requeue.push(set);
    });
  }
  // 11.
  if (zrv2_is_known(node) != 0) zrv2_announce_known_contacts(node, used);
}
