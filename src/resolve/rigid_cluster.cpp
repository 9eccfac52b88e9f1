// Rigid clusters: nodes that one relation ties so tightly (coincident points and concentric circles,
// lines at fixed distances, offset curves of one root) that, seen from outside, they act as one
// geometry. Collected under a visit mark, represented by one node, resolved as one resolved set.

#include "resolve/rigid_cluster.h"

#include <vector>

#include "geometry/objects/geometry_kinds.h"
#include "resolve/resolved_set.h"

#include "evaluate/dimension_system.h"
#include "foundation/containers/inline_vector.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/link_cut_count.h"
#include "prune/constraint_census.h"
#include "prune/link_tests.h"
#include "resolve/method_choice.h"
#include "resolve/resolution_state.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::for_active_links;

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_curve_kind;

}  // namespace

// ---- constraint tests of the relations ----

int ZRV2_d_node::identifies_in_relation(int relation) { return implies_relation_loose(relation); }
int ZRV2_d_node::counts_for_relation(int relation) { return applies_to_relation(relation); }

// ---- collection ----

namespace {

// One level of the cluster walk: the node, the link it was reached by, the equations counted above
// it, and how far its steps have gone. The levels live on a work stack (a chain of coincident points
// is as long as the host makes it); they run in the order a call per level would run them.
struct cluster_level {
  enum Step { kEnter, kOffsets, kCount, kLinks, kRoot, kDone };
  ZRV2_g_node* x = nullptr;
  ZRV2_h_node* via = nullptr;
  int equations = 0;
  Step step = kEnter;
  std::size_t offset_base = 0;  // where the level's offsets start on the shared offset stack
  std::size_t offset_count = 0;
  std::size_t offset_next = 0;
  zrv2_walk::active_link_cursor<ZRV2_h_node_list> links;
};

// A link kind that keeps the node out of the cluster (answered before the equations are counted).
bool refuses_cluster(ZRV2_d_node* d, ZRV2_g_node* x) {
  switch (d->kind) {
    case DEPENDENCE:
    case SIMPLE_DEPENDENCE:
    case SYMMETRY:
    case AXIS_SYMMETRY:
      return true;
    case RESOLVING_DEPENDENCE:
      return d->first_end_node() != x;
    default:
      return false;
  }
}

// The link kinds that end the refusal test below: the refusing kinds and RESOLVING_DEPENDENCE (which
// refuses or stops the count by its first end). A constraint's kind is fixed once it is made (the
// evaluation reset turns a CONCENTRIC between points into a COINCIDENT, neither of them here).
bool ends_refusal_test(const ZRV2_d_node* d) {
  switch (d->kind) {
    case DEPENDENCE:
    case SIMPLE_DEPENDENCE:
    case SYMMETRY:
    case AXIS_SYMMETRY:
    case RESOLVING_DEPENDENCE:
      return true;
    default:
      return false;
  }
}

// True when the counting test below fails on a refusing link before any link stops it, whatever
// the equations: it reads link kinds only. A hub point holding many identity links and one mirror
// is asked after every neighbour's placement, and its refusal comes after all the identity links.
//
// The answer is that of the first active link of a kind that ends the test. When the node holds at
// most one such link, the walk keeps it (or that there is none) under the context's link generation
// and the node removal count: while neither moves, no link has been made, activated, moved or given
// another node, and none destroyed, so the node's active links are those it had, less any cut since;
// the kept link, while still active in this node's list, is still the only one and so the first
// whatever the order, and with none kept there is still none. The answer is then read from the kept
// link alone. A node with two or more such links keeps nothing (their order decides).
bool refused_before_counting(ZRV2_g_node* x) {
  const std::uint64_t now = x->context != nullptr ? x->context->link_generation : 0;
  const std::uint64_t removals = zrv2_node_removal_count();
  if (now != 0 && x->refusal_link_at == now && x->refusal_removals == removals) {
    ZRV2_h_node* const kept = x->refusal_link;
    if (kept == nullptr) return false;
    if (kept->is_active() && kept->link_list() == x->end_links)
      if (ZRV2_d_node* const d = constraint_of(kept)) return refuses_cluster(d, x);
  }
  x->refusal_link_at = 0;
  ZRV2_h_node* first = nullptr;
  int ending = 0;
  zrv2_walk::active_link_cursor<ZRV2_h_node_list> links(x->end_links);
  for (ZRV2_h_node* link = links.next(); link != nullptr; link = links.next()) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || !ends_refusal_test(d)) continue;
    if (first == nullptr) first = link;
    if (++ending > 1) break;
  }
  if (now != 0 && ending <= 1) {
    x->refusal_link = first;
    x->refusal_link_at = now;
    x->refusal_removals = removals;
  }
  return first != nullptr && refuses_cluster(constraint_of(first), x);
}

// The counting test of one node: answers false when the node cannot join the cluster; else the
// equations counted so far with this node's.
bool count_node(ZRV2_g_node* x, int relation, int& equations, int* total) {
  ZRV2_g_node* const base = x->is_offset_g_node() != 0 ? x->get_offset_root() : x;
  int freedoms = x->kind() == kGKindPoint ? 3 : base->freedom_count;
  if (total != nullptr) {
    *total += freedoms;
    freedoms = *total;
  }
  // A refusal ends the test with false as an earlier excess of equations would: both answers
  // are the same, and the counting reads nothing it changes.
  if (refused_before_counting(x)) return false;
  bool fail = false;
  bool stop = false;
  for_active_links(x->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (fail || stop || d == nullptr) return;
    if (refuses_cluster(d, x)) {
      fail = true;
      return;
    }
    if (d->kind == RESOLVING_DEPENDENCE) {
      stop = true;
      return;
    }
    if (d->counts_for_relation(relation) != 0 && d->has_variable_link() == 0 && d->get_equal_group_node() == nullptr &&
        d->ends_share_class(relation) != 1) {
      equations += d->equation_count();
      if (equations > freedoms) fail = true;
    }
  });
  return !fail;
}

}  // namespace

int zrv2_collect_rigid_cluster(ZRV2_g_node* start, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark, int relation,
                               int counting, int* identified, int equations, int* total, ZRV2_h_node* start_via) {
  ZRV2_inline_vector<cluster_level, 8> levels;
  ZRV2_stack<ZRV2_g_node> offsets;  // the offset nodes of every open level, newest level on top
  auto open = [&](ZRV2_g_node* x, int eq, ZRV2_h_node* via) {
    cluster_level level;
    level.x = x;
    level.via = via;
    level.equations = eq;
    levels.push_back(level);
  };
  open(start, equations, start_via);
  while (!levels.empty()) {
    cluster_level& l = levels.back();
    ZRV2_g_node* const x = l.x;
    switch (l.step) {
      case cluster_level::kEnter:
        if (x == nullptr) return 0;
        if (mark.is_marked(x)) {
          l.step = cluster_level::kDone;
          break;
        }
        if (x->containing_set(0) != nullptr) return 0;
        // In the curve relation an offset curve moves with its root: the offset nodes built on X
        // join the cluster first, each of them reaching back to X through its root.
        l.step = cluster_level::kCount;
        if (relation == 4 && x->offset_refs != nullptr && x->offset_refs->head != nullptr) {
          l.offset_base = offsets.count();
          ZRV2_node* ref = x->offset_refs->head;
          for (std::int32_t i = 0; i < x->offset_refs->count && ref != nullptr; ++i) {
            if (ZRV2_g_node* const offset = static_cast<ZRV2_offset_ref_node*>(ref)->offset_node) {
              offsets.push(offset);
              ++l.offset_count;
            }
            ref = ref->next;
            if (ref == x->offset_refs->head) break;
          }
          l.step = cluster_level::kOffsets;
        }
        break;
      case cluster_level::kOffsets:
        if (l.offset_next < l.offset_count) {
          // Offset j of the level, oldest first, while the level's offsets are on top of the stack.
          ZRV2_g_node* const offset = offsets.at(l.offset_count - 1 - l.offset_next);
          ++l.offset_next;
          open(offset, l.equations, nullptr);
          break;
        }
        for (std::size_t i = 0; i < l.offset_count; ++i) offsets.pop();
        l.step = cluster_level::kCount;
        break;
      case cluster_level::kCount:
        if (mark.is_marked(x) || (x->is_offset_g_node() != 0 && x->status == RESOLVED)) {
          l.step = cluster_level::kDone;
          break;
        }
        if (counting != 0 && !count_node(x, relation, l.equations, total)) return 0;
        mark.mark(x);
        stack.push(x);
        l.links = zrv2_walk::active_link_cursor<ZRV2_h_node_list>(x->end_links);
        l.step = cluster_level::kLinks;
        break;
      case cluster_level::kLinks: {
        ZRV2_h_node* const link = l.links.next();
        if (link == nullptr) {
          l.step = cluster_level::kRoot;
          break;
        }
        ZRV2_d_node* const d = constraint_of(link);
        if (d == nullptr || d == constraint_of(l.via) || d->implies_relation(relation) == 0) break;
        if (identified != nullptr && *identified == 0) *identified = d->identifies_in_relation(relation);
        open(far_node(link), l.equations, link);
        break;
      }
      case cluster_level::kRoot:
        l.step = cluster_level::kDone;
        if (relation == 4 && x->is_offset_g_node() != 0) {
          if (identified != nullptr) *identified = 1;
          open(x->get_offset_root(), l.equations, nullptr);
        }
        break;
      case cluster_level::kDone:
        levels.pop_back();
        break;
    }
  }
  return 1;
}

int zrv2_rigid_cluster_identified(ZRV2_g_node* start, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark, int relation,
                                  int counting, int equations, int* total) {
  int identified = 0;
  const int ok =
      zrv2_collect_rigid_cluster(start, stack, mark, relation, counting, &identified, equations, total, nullptr);
  return ok != 0 && identified != 0 ? 1 : 0;
}

bool zrv2_offset_cluster_held_by_fixed_root(ZRV2_g_node* offset) {
  // The collection enters the offset first; unless it fails on the way, it takes the offset (an
  // unresolved offset is taken where a resolved one is passed over), and every offset it takes
  // opens its root after its links. The root, no offset, is taken when it is entered (or was
  // taken before), so it is a member whenever the collection succeeds.
  if (offset == nullptr || offset->is_offset_g_node() == 0 || offset->status == RESOLVED) return false;
  ZRV2_g_node* const root = offset->get_offset_root();
  return root != nullptr && root->is_offset_g_node() == 0 && !zrv2_is_internal_kind(root->kind()) &&
         root->is_fixed_or_frozen() != 0;
}

bool zrv2_cluster_awaits_kit_nodes(ZRV2_g_node* representative, int relation) {
  if (representative == nullptr || relation < 0 || relation > 4) return false;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(representative));
  if (!zrv2_walk::usable(mark)) return false;
  ZRV2_stack<ZRV2_g_node> cluster;
  int identified = 0;
  if (zrv2_collect_rigid_cluster(representative, cluster, mark, relation, 0, &identified, 0, nullptr, nullptr) == 0)
    return false;
  bool waits = false;
  for (std::size_t i = 0; i < cluster.count() && !waits; ++i) {
    for_active_links(cluster.at(i)->end_links, [&](ZRV2_h_node* link) {
      ZRV2_g_node* const partner = far_node(link);
      if (waits || constraint_of(link) == nullptr || partner == nullptr || mark.is_marked(partner)) return;
      if (!partner->is_internal() || zrv2_is_internal_kind(partner->kind()) || partner->is_midpoint_star() != 0) return;
      waits = partner->status != RESOLVED;
    });
  }
  return waits;
}

// ---- method 5 ----

int ZRV2_g_node::cluster_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>* inputs,
                                ZRV2_constraint_census* census) {
  support_relation = 5;
  struct attempt {
    int relation;
    bool variable_out;
  };
  attempt attempts[3];
  int n = 0;
  const int k = kind();
  switch (k) {
    case kGKindPoint:
      attempts[n++] = {0, true};
      attempts[n++] = {2, false};
      break;
    case kGKindLine:
      attempts[n++] = {3, false};
      break;
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      attempts[n++] = {0, true};
      attempts[n++] = {1, true};
      attempts[n++] = {2, false};
      break;
    case kGKindEllipse:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      attempts[n++] = {4, false};
      break;
    default:
      break;
  }
  ZRV2_g_node* representative = nullptr;
  int relation = 5;
  for (int i = 0; i < n && representative == nullptr; ++i) {
    relation = attempts[i].relation;
    if (cluster_start_allowed(relation, node_out) == 0) continue;
    int* const variable_out = attempts[i].variable_out && census != nullptr ? &census->Var : nullptr;
    representative = find_cluster_representative(relation, inputs, variable_out);
  }
  if (representative == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> none;
  ZRV2_stack<ZRV2_h_node>& links = inputs != nullptr ? *inputs : none;
  bool dropped = representative->two_inputs_coincide(inputs, 5, relation) != 0 || zrv2_links_hold_flagged(links);
  if (!dropped && zrv2_links_hold_minimum(links) && representative->kind() != kGKindPoint) dropped = true;
  if (representative != this && (node_out == nullptr || dropped)) return 0;
  if (zrv2_links_dependent(links) && !(links.count() == 3 && zrv2_equal_pair_of_two_on_points(links) != 0)) return 0;
  if (node_out != nullptr) *node_out = representative;
  representative->support_relation = relation;
  return 5;
}

int ZRV2_g_node::cluster_start_allowed(int relation, ZRV2_g_node** node_out) {
  if (node_out != nullptr) return 1;
  const int open = freedom_count - count_attached_dofs();
  const int k = kind();
  const bool several_allowed = is_circle_kind(k) || is_curve_kind(k);
  int relation_links = 0;
  int foreign = 0;
  // The walk ends at the first refusal: a hub point holding many identity links is asked after
  // every neighbour's placement and is refused at its second one.
  zrv2_walk::active_link_cursor<ZRV2_h_node_list> links(end_links);
  for (ZRV2_h_node* link = links.next(); link != nullptr; link = links.next()) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const partner = far_node(link);
    if (d == nullptr || partner == nullptr) continue;
    if (partner->has_open_loop_spoke()) return 0;
    if (d->implies_relation(relation) != 0) {
      if (++relation_links > 1 && !several_allowed) return 0;
    } else if (same_class_for_relation(partner, relation) == 0) {
      if (++foreign > open) return 0;
    }
  }
  return is_circle_kind(k) && foreign == 0 ? 0 : 1;
}

ZRV2_g_node* ZRV2_g_node::find_cluster_representative(int relation, ZRV2_stack<ZRV2_h_node>* links,
                                                      int* variable_count) {
  if (relation < 0 || relation > 4) return nullptr;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(mark)) return nullptr;
  ZRV2_stack<ZRV2_g_node> cluster;
  if (zrv2_rigid_cluster_identified(this, cluster, mark, relation, 1, 0, nullptr) == 0) return nullptr;
  const int k = kind();
  const int limit = k == kGKindPoint ? 3 : freedom_count;
  bool blocked = false;
  bool pair_test = false;
  bool difference_test = false;
  switch (relation) {
    case 0:
      pair_test = true;
      break;
    case 1:
      blocked = !is_circle_kind(k);
      break;
    case 2:
    case 3:
      blocked = true;
      break;
    default:  // 4
      blocked = true;
      difference_test = true;
      break;
  }
  ZRV2_stack<ZRV2_h_node> local;
  ZRV2_stack<ZRV2_h_node>& out = links != nullptr ? *links : local;
  out.clear();
  int e = 0, a = 0, v = 0, nr = 0, nrs = 0, cc = 0, pv = 0, en = 0, internal = 0, eqd = 0;
  ZRV2_g_node* representative = nullptr;
  ZRV2_g_node* circle_candidate = nullptr;
  for (std::size_t i = cluster.count(); i-- > 0;) {  // collection order, this node first
    ZRV2_g_node* const x = cluster.at(i);
    const bool public_kind = !zrv2_is_internal_kind(x->kind());
    if ((public_kind && x->is_fixed_or_frozen() != 0) || (x->cf_links != nullptr && x->cf_links->total_count > 0) ||
        (relation == 0 && x->has_unresolved_offset(nullptr) != 0))
      return nullptr;
    bool free_circle = x->is_unconstrained_circle();
    int outside = 0;
    int outside_off_centre = 0;
    for_active_links(x->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const partner = far_node(link);
      if (d == nullptr || partner == nullptr) return;
      if (d->has_variable_link() != 0 || d->get_equal_group_node() != nullptr) ++v;
      if (d->kind == PARAMETER_VALUE) ++pv;
      if (d->kind == RESOLVING_DEPENDENCE) return;
      if (d->kind == COINCIDENT && x->kind() == kGKindPoint && is_circle_kind(partner->kind()) &&
          x->same_location_class(partner) != 0)
        ++cc;
      ZRV2_g_node* const star = link->star_partner();
      if (mark.is_marked(partner) || (star != nullptr && mark.is_marked(star))) {
        if (d->implies_relation(relation) == 0) {
          ++nr;
          if (star != nullptr) ++nrs;
        }
        return;
      }
      if (partner->is_internal() && partner->is_midpoint_star() == 0) {
        ++internal;
        return;
      }
      if (d->kind == EQUAL_RADIUS) {
        free_circle = false;
        return;
      }
      if (zrv2_is_equal_distance_member(d)) ++eqd;
      out.push(link);
      const int eq = d->equation_count();
      e += eq;
      ++outside;
      if (free_circle && link->acts_on_circle_centre() == 0) {
        en += eq;
        ++outside_off_centre;
      }
      if (d->is_angular() != 0) ++a;
    });
    if (representative == nullptr && outside > 0) representative = x->get_offset_root();
    if (free_circle && outside_off_centre > 0 && x->circle_cluster_resolvable(relation) != 0) {
      if (circle_candidate == nullptr) {
        circle_candidate = x;
      } else if (x->identity_class <= 0 || x->identity_class != circle_candidate->identity_class) {
        blocked = true;
      }
    }
    const bool ok = nrs == 0 && (internal == 0 || e <= 2 || relation != 0);
    bool good = e <= 2 && a <= 1 && ok;
    if (difference_test && e - a > 1) good = false;
    if (good && (free_circle || cc == 0)) continue;
    if (e == 3 && eqd == 2 && pair_test && zrv2_equal_pair_of_two_on_points(out) != 0) continue;
    representative = nullptr;
    if (!blocked && circle_candidate != nullptr && e <= limit && nr == 0 && ok) continue;
    return nullptr;
  }
  if (e == 3 && en == 3 && pv > 0) circle_candidate = nullptr;
  if (variable_count != nullptr) *variable_count = v;
  return representative != nullptr ? representative : circle_candidate;
}

void ZRV2_g_node::collect_cluster_boundary_links(ZRV2_stack<ZRV2_h_node>& links, int relation) {
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(mark)) return;
  ZRV2_stack<ZRV2_g_node> cluster;
  int identified = 0;
  zrv2_collect_rigid_cluster(this, cluster, mark, relation, 0, &identified, 0, nullptr, nullptr);
  for (std::size_t i = cluster.count(); i-- > 0;) {
    for_active_links(cluster.at(i)->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const partner = far_node(link);
      if (d != nullptr && d->kind != EQUAL_RADIUS && partner != nullptr && !mark.is_marked(partner)) links.push(link);
    });
  }
}

int ZRV2_g_node::resolve_as_resolved_set(ZRV2_node_list* resolved, ZRV2_node_list* unknown,
                                         ZRV2_stack<ZRV2_h_node>& inputs) {
  zrv2_resolve_complete_equal_groups(inputs, resolved, unknown);
  if (inputs.empty()) return 0;
  ZRV2_idimension_system* const system = dimension_system();
  auto* const set = new ZRV2_resolved_set(inputs, resolved, support_relation, system, context);
  if (set->resolve_set(unknown) == 0) {
    set->erase();
    return 0;
  }
  if (system != nullptr) set->resolve_index = system->take_resolution_number();
  return 1;
}
