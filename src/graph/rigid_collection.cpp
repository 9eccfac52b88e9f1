#include "graph/rigid_collection.h"

#include "foundation/containers/inline_vector.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

struct RigidWalk {
  ZRV2_auto_reset_flag& mark;
  ZRV2_stack<ZRV2_g_node>& stack;
  ZRV2_stack<ZRV2_h_node>* links;
  int include_inactive;
  int all_links;
  int application_only;
  int linked_nodes;

  // Depth first from g over identity links (then attached nodes), each node once; the levels live on
  // a work stack, in the order a call per node gives.
  void visit(ZRV2_g_node* start) {
    struct level {
      ZRV2_g_node* g;
      zrv2_walk::active_link_cursor<ZRV2_h_node_list> active;
      zrv2_walk::all_link_cursor<ZRV2_h_node_list> all;
      int attached;  // -1 while the links are walked, then the next attached node
    };
    const bool every_link = all_links != 0 || include_inactive != 0;
    ZRV2_inline_vector<level, 8> levels;
    auto open = [&](ZRV2_g_node* g) {
      mark.mark(g);
      stack.push(g);
      level l{g, {}, {}, -1};
      if (every_link) l.all = zrv2_walk::all_link_cursor<ZRV2_h_node_list>(g->end_links);
      else l.active = zrv2_walk::active_link_cursor<ZRV2_h_node_list>(g->end_links);
      levels.push_back(l);
    };
    open(start);
    while (!levels.empty()) {
      level& l = levels.back();
      if (l.attached < 0) {
        ZRV2_h_node* const link = every_link ? l.all.next() : l.active.next();
        if (link == nullptr) {
          if (linked_nodes == 0) {
            levels.pop_back();
            continue;
          }
          l.attached = 0;
          continue;
        }
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (!zrv2_walk::is_identity(d)) continue;
        if (all_links == 0 && include_inactive != 0 && zrv2_walk::both_links_inactive(link)) continue;
        if (application_only != 0 && !d->on_main_list()) continue;
        ZRV2_g_node* const far = zrv2_walk::far_node(link);
        if (far == nullptr || mark.is_marked(far)) continue;
        if (links != nullptr) links->push(link);
        open(far);
        continue;
      }
      ZRV2_g_node* const linked = l.g->attached_node(l.attached++);
      if (linked == nullptr) {
        levels.pop_back();
        continue;
      }
      if (!mark.is_marked(linked)) open(linked);
    }
  }
};

// Every node attached to `g`, depth first, each pushed after what is attached to it and `g` last; a
// node already on the path is not entered again (a node reached by two paths is pushed twice). The
// path lives on a work stack and carries a mark when a bit is free (else it is searched). Pushes
// past `kPathSearchStepBudget` (a mesh of attachments reaches a node once per path to it, which
// grows exponentially) give way to a walk that pushes each node once.
void with_attached(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack) {
  struct level {
    ZRV2_g_node* node;
    int next;  // the attached node to take next
  };
  const std::size_t base = stack.count();
  ZRV2_auto_reset_flag on_path_mark(zrv2_walk::pool_of(g));
  ZRV2_auto_reset_flag done(zrv2_walk::pool_of(g));
  const bool marked = zrv2_walk::usable(on_path_mark);
  const bool once = marked && zrv2_walk::usable(done);
  std::int32_t budget = zrv2_walk::kPathSearchStepBudget;
  for (bool each_once = false;; each_once = true) {
    ZRV2_inline_vector<level, 8> path;
    auto on_path = [&](const ZRV2_g_node* n) {
      if (marked) return on_path_mark.is_marked(n);
      for (const level& l : path)
        if (l.node == n) return true;
      return false;
    };
    auto enter = [&](ZRV2_g_node* n) {
      if (marked) on_path_mark.mark(n);
      path.push_back({n, 0});
    };
    enter(g);
    bool out_of_budget = false;
    while (!path.empty()) {
      level& top = path.back();
      ZRV2_g_node* const attached = top.node->attached_node(top.next++);
      if (attached == nullptr) {
        ZRV2_g_node* const closed = top.node;
        stack.push(closed);
        if (marked) on_path_mark.clear_mark(closed);
        if (each_once) done.mark(closed);
        path.pop_back();
        if (!each_once && once && --budget < 0) {
          out_of_budget = true;
          break;
        }
      } else if (!on_path(attached) && !(each_once && done.is_marked(attached))) {
        enter(attached);
      }
    }
    if (!out_of_budget) return;
    // Start again: the levels' marks go, and what this call pushed.
    for (const level& l : path) on_path_mark.clear_mark(l.node);
    while (stack.count() > base) stack.pop();
  }
}

using zrv2_constraint_kinds::is_dependence_kind;

}  // namespace

void zrv2_collect_rigidly_connected(ZRV2_g_node* g, ZRV2_auto_reset_flag& mark, ZRV2_stack<ZRV2_g_node>& stack,
                                    ZRV2_stack<ZRV2_h_node>* links, int include_inactive, int all_links,
                                    int application_only, int linked_nodes) {
  if (g == nullptr || !zrv2_walk::usable(mark) || mark.is_marked(g)) return;
  RigidWalk walk{mark, stack, links, include_inactive, all_links, application_only, linked_nodes};
  walk.visit(g);
}

void zrv2_collect_with_attached(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack) {
  if (g != nullptr) with_attached(g, stack);
}

ZRV2_g_node* zrv2_dependence_first_end(const ZRV2_d_node* d) {
  return d != nullptr && is_dependence_kind(d->kind) ? d->first_end : nullptr;
}

ZRV2_g_node* zrv2_dependence_second_end(const ZRV2_d_node* d) {
  return d != nullptr && is_dependence_kind(d->kind) ? d->second_end : nullptr;
}
