// The local subdiagram: its collection walks (relation walk with its equation budget, filter walk in
// two passes), the freedom balance that classifies a cluster, and the local solve.

#include "numeric/local_subdiagram.h"

#include <memory>
#include <utility>

#include "foundation/containers/inline_vector.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "prune/constraint_census.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

constexpr std::uint32_t kNotFollowed = 0x4u;   // d_node flag bit 2: settled by an earlier local solve
constexpr std::uint32_t kNoReference = 0x10u;  // d_node flag bit 4: the far end is not taken as reference
constexpr int kFilterKind = 5;

using zrv2_kinds::is_set_kind;

// A set or a set member: such nodes are never solved by a local subdiagram.
bool is_set_or_member(ZRV2_g_node* g) { return is_set_kind(g->kind()) || g->containing_set(0) != nullptr; }

// The variable carrying the value's node; null when the value is not variable-driven.
ZRV2_g_node* carrying_variable(ZRV2_v_node* v) {
  return v != nullptr && v->has_variable_link() != 0 ? v->variable_g_node() : nullptr;
}

bool is_point_or_circle(ZRV2_g_node* g) {
  const int k = g->kind();
  return k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle;
}

ZRV2_star_node* star_of(ZRV2_g_node* g) {
  ZRV2_g_node* const star = g != nullptr ? g->as_star_node() : nullptr;
  return star != nullptr ? static_cast<ZRV2_star_node*>(star) : nullptr;
}

// The first `count` links of a list from its head (the open ones when count is the active count).
template <class F>
bool each_link(ZRV2_ap_node_list* list, int count, F&& f) {
  if (list == nullptr) return true;
  ZRV2_node* link = list->head;
  for (int i = 0; link != nullptr && i < count; ++i) {
    ZRV2_node* const next = link->next;
    if (!f(static_cast<ZRV2_ap_node*>(link))) return false;
    if (next == list->head) break;
    link = next;
  }
  return true;
}

int active_count(ZRV2_ap_node_list* list) { return list != nullptr ? list->active_count : 0; }
int total_count(ZRV2_ap_node_list* list) { return list != nullptr ? list->total_count : 0; }

// The relation walk at one node: its equation count, budget and angular phase.
struct relation_budget {
  int e = 0;        // equations counted so far
  int t = 0;        // the node's budget
  int r = 0;        // rotational class of the node's offset root
  int angular = 0;  // angular equations held apart at the seed
  bool angular_phase = false;

  // Counts constraint `q` met at the cluster boundary; false when the budget is exceeded.
  bool count(ZRV2_d_node* q) {
    const int n = q->equation_count();
    if (t > 0 && q->has_variable_link() == 0 && q->get_equal_group_node() == nullptr) {
      if (angular_phase) {
        if (q->is_angular() != 0) angular += n;
        else e += n;
        return !((angular > 0 && e > t - r) || e > t);
      }
      e += n;
      return e <= t;
    }
    if (angular_phase) {
      angular_phase = false;
      e += angular;
      return e <= t;
    }
    return true;
  }
};

// The links of `g` that pull symmetric partners in: SYMMETRY constraints on the boundary of the
// identity class for point-like kinds, among the node's own constraints otherwise.
void collect_symmetric_partners(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& links, ZRV2_stack<ZRV2_g_node>& partners) {
  links.clear();
  partners.clear();
  if (is_point_or_circle(g)) g->collect_relation_boundary_of_kind(1, SYMMETRY, links);
  else g->collect_constraints_of_kind(SYMMETRY, links);
  for (std::size_t i = 0; i < links.count(); ++i)
    if (ZRV2_g_node* const partner = links.at(i)->star_partner()) partners.push(partner);
}

// Step 6c past the budget: the far end and the geometries behind a star become references.
void push_boundary_references(ZRV2_g_node* node, ZRV2_h_node* link, ZRV2_d_node* q, ZRV2_g_node* far,
                              ZRV2_local_work_record& work) {
  if (far == nullptr) return;
  if ((q->d_flags & kNoReference) == 0) work.push_reference(far);
  if (far->is_midpoint_star() != 0) {
    ZRV2_star_node* const star = star_of(far);
    ZRV2_g_node* const ends[3] = {zrv2_star_first_end(far), zrv2_star_second_end(far),
                                  star != nullptr ? star->third_end() : nullptr};
    for (ZRV2_g_node* g : ends)
      if (g != nullptr && !(node->identity_class > 0 && node->identity_class == g->identity_class))
        work.push_reference(g);
  } else if (far->kind() == kGKindStarNode) {
    if (q->kind == AXIS_SYMMETRY) {
      work.push_reference(q->get_star_first_end());
      work.push_reference(q->get_star_second_end());
    } else {
      work.push_reference(link->star_partner());
      work.push_reference(q->get_star_third_end());
    }
  }
}

}  // namespace

// ---- work record ----

ZRV2_local_work_record::ZRV2_local_work_record(std::uint32_t* pool)
    : member_mark(pool), reference_mark(pool), constraint_mark(pool), visit_mark(pool) {}

bool ZRV2_local_work_record::usable() const {
  return zrv2_walk::usable(member_mark) && zrv2_walk::usable(reference_mark) && zrv2_walk::usable(constraint_mark) &&
         zrv2_walk::usable(visit_mark);
}

bool ZRV2_local_work_record::push_member(ZRV2_g_node* g) {
  if (g == nullptr || member_mark.is_marked(g)) return false;
  member_mark.mark(g);
  members.push(g);
  freedom_sum += g->freedom_count;
  return true;
}

void ZRV2_local_work_record::push_reference(ZRV2_g_node* g) {
  if (g == nullptr || reference_mark.is_marked(g)) return;
  reference_mark.mark(g);
  references.push(g);
}

void ZRV2_local_work_record::push_constraint(ZRV2_v_node* v) {
  if (v == nullptr || constraint_mark.is_marked(v)) return;
  constraint_mark.mark(v);
  constraints.push(v);
  ZRV2_d_node* const d = v->to_d_node();
  if (d == nullptr) {
    equation_sum += 1;
    return;
  }
  // A star is counted at the spoke whose first end is the geometry at the star's first spoke.
  if (d->get_star_node() != nullptr && d->first_end_node() != d->get_star_first_end()) return;
  equation_sum += d->equation_count();
}

bool ZRV2_local_work_record::is_member(const ZRV2_g_node* g) const { return member_mark.is_marked(g); }

bool ZRV2_local_work_record::visit(ZRV2_g_node* g) {
  if (visit_mark.is_marked(g)) return false;
  visit_mark.mark(g);
  return true;
}

// ---- walks ----

void zrv2_collect_variable(ZRV2_g_node* variable, ZRV2_local_work_record& work) {
  if (variable == nullptr) return;
  work.push_member(variable);
  ZRV2_cf_node_list* const list = variable->cf_links;
  each_link(list, active_count(list), [&](ZRV2_ap_node* link) {
    ZRV2_v_node* const v = link->node();
    if (v != nullptr && v->is_e_node()) work.push_constraint(v);
    return true;
  });
}

bool zrv2_same_class_as_any(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& list, int relation) {
  if (node == nullptr) return false;
  for (std::size_t i = 0; i < list.count(); ++i)
    if (node->same_class_for_relation(list.at(i), relation) != 0) return true;
  return false;
}

namespace {

// The first `count` links of a list from its head, taken one at a time as each_link takes them (the
// next link is read before the current one is handed out), so that a walk can stop at a link, walk
// elsewhere and come back.
struct link_cursor {
  ZRV2_node* head = nullptr;
  ZRV2_node* link = nullptr;
  int taken = 0;
  int count = 0;

  void start(ZRV2_ap_node_list* list, int n) {
    head = list != nullptr ? list->head : nullptr;
    link = head;
    taken = 0;
    count = n;
  }
  ZRV2_ap_node* next() {
    if (link == nullptr || taken >= count) return nullptr;
    ZRV2_node* const current = link;
    ZRV2_node* const after = current->next;
    ++taken;
    link = after == head ? nullptr : after;
    return static_cast<ZRV2_ap_node*>(current);
  }
};

// The offset nodes built directly on a node, taken one at a time in list order.
struct offset_cursor {
  ZRV2_node* head = nullptr;
  ZRV2_node* ref = nullptr;

  void start(ZRV2_g_node* g) {
    ZRV2_offset_ref_list* const refs = g->offset_refs;
    head = refs != nullptr ? refs->head : nullptr;
    ref = head;
  }
  ZRV2_g_node* next() {
    while (ref != nullptr) {
      ZRV2_node* const current = ref;
      ZRV2_node* const after = current->next;
      ref = after == head ? nullptr : after;
      if (ZRV2_g_node* const offset = static_cast<ZRV2_offset_ref_node*>(current)->offset_node) return offset;
    }
    return nullptr;
  }
};

// One node of the relation walk: its budget, and where it stands among its offsets (step 4) and
// then its links (step 8).
struct relation_frame {
  ZRV2_g_node* node = nullptr;
  ZRV2_d_node* arrival = nullptr;
  int equations = 0;  // the running count handed to the node
  relation_budget budget;
  bool known = false;
  bool offsets_done = false;
  offset_cursor offsets;
  link_cursor links;
};

// One node of a filter pass. `pending` is the constraint whose remaining work waits for the walk
// from its variable; `answer_ignored` says that the walk which reached the node goes on whatever the
// node answers (the walks from a variable).
struct filter_frame {
  ZRV2_g_node* node = nullptr;
  ZRV2_d_node* arrival = nullptr;
  ZRV2_v_node* pending = nullptr;
  bool answer_ignored = false;
  bool radius_stage = false;
  link_cursor links;

  // The next open end link, then the next open radius link; null when both are done.
  ZRV2_ap_node* next_link() {
    for (;;) {
      if (ZRV2_ap_node* const l = links.next()) return l;
      if (radius_stage) return nullptr;
      radius_stage = true;
      links.start(node->r_links, active_count(node->r_links));
    }
  }
};

// A filter-pass frame at `node`, its open end links first.
filter_frame frame_at(ZRV2_g_node* node, ZRV2_d_node* arrival, bool answer_ignored) {
  filter_frame frame;
  frame.node = node;
  frame.arrival = arrival;
  frame.answer_ignored = answer_ignored;
  frame.links.start(node->end_links, active_count(node->end_links));
  return frame;
}

// Ends the top frame of a filter pass with `answer`, and every frame below it that takes the answer
// as its own: false runs down until a frame whose answer was ignored. True when the whole pass ended
// (its answer in `answer`).
template <class Stack>
bool end_filter_frames(Stack& stack, bool& answer) {
  for (;;) {
    const bool ignored = stack.back().answer_ignored;
    stack.pop_back();
    if (stack.empty()) return true;
    if (answer || ignored) return false;
  }
}

}  // namespace

// The walk keeps its levels on a work list: a chain of offsets of offsets, or of cluster constraints,
// is as long as a host makes it. Nodes are entered in the order the recursive reading gives (offsets
// first, then the links), and any node's false ends the whole walk.
bool zrv2_local_collect(ZRV2_g_node* seed, ZRV2_local_work_record& work, int kind, int follow_symmetry, int all_links,
                        int equations, int* shared_budget, ZRV2_d_node* arrival) {
  ZRV2_inline_vector<relation_frame> stack;
  // Steps 1 to 3 at a node reached: 0 or 1 when it is done at once with that answer, 2 when its frame
  // was pushed.
  auto enter = [&](ZRV2_g_node* node, int equations_in, ZRV2_d_node* arrival_in) -> int {
    if (node == nullptr) return 1;
    // 1. Fixed geometry and sets stand outside the cluster.
    if (is_set_or_member(node) || node->is_fixed_or_frozen() != 0) {
      work.push_reference(node);
      return 1;
    }
    // 2. A resolved offset is known; any other node joins once.
    const bool offset = node->is_offset_g_node() != 0;
    const bool known = offset && node->status == RESOLVED;
    if (!known && !work.push_member(node)) return offset ? 1 : 0;
    // 3. The budget.
    relation_frame frame;
    frame.node = node;
    frame.arrival = arrival_in;
    frame.equations = equations_in;
    frame.known = known;
    frame.budget.e = equations_in;
    if (!known) {
      ZRV2_g_node* root = offset ? node->get_offset_root() : node;
      if (root == nullptr) root = node;
      if (shared_budget != nullptr) {
        *shared_budget += node->freedom_count;
        frame.budget.t = *shared_budget;
      } else if (offset) {
        frame.budget.t = root->freedom_count;
      } else if (kind == 0) {
        frame.budget.t = 3;
      } else {
        frame.budget.t = node->freedom_count;
      }
      frame.budget.r = root->dof_class();
      frame.budget.angular_phase = arrival_in == nullptr;
    }
    frame.offsets.start(node);
    stack.push_back(frame);
    return 2;
  };
  // Steps 5 to 7 at the frame's node once its offsets are walked: false past the budget.
  auto gather = [&](relation_frame& f) -> bool {
    ZRV2_g_node* const node = f.node;
    relation_budget& budget = f.budget;
    // 5. Symmetric partners (the scratch stacks serve this node alone).
    if (follow_symmetry != 0) collect_symmetric_partners(node, work.scratch_links, work.partners);
    // 6. The constraints at the node.
    const bool counted = each_link(node->end_links, active_count(node->end_links), [&](ZRV2_ap_node* l) {
      auto* const link = static_cast<ZRV2_h_node*>(l);
      ZRV2_d_node* const q = constraint_of(link);
      if (q == nullptr || (q->d_flags & kNotFollowed) != 0) return true;
      ZRV2_g_node* const far = far_node(link);
      if (follow_symmetry != 0 && q->kind == SYMMETRY) {
        work.push_member(far);
        work.push_reference(q->star_end_forward());
      } else if ((follow_symmetry != 0 && work.partners.count() > 0 &&
                  zrv2_same_class_as_any(far, work.partners, kind)) ||
                 (q->ends_share_class(kind) == 1 && far != nullptr && far->is_fixed_or_frozen() == 0)) {
        if (link == q->first_link()) zrv2_collect_variable(carrying_variable(q), work);
      } else {
        if (!budget.count(q)) return false;
        push_boundary_references(node, link, q, far, work);
        zrv2_collect_variable(carrying_variable(q), work);
      }
      work.push_constraint(q);
      if (q->get_equal_group_node() != nullptr) work.push_member(q->get_equal_group_owner());
      return true;
    });
    if (!counted) return false;
    // 7. Radius nodes and curve-function entries.
    const bool radii = each_link(node->r_links, active_count(node->r_links), [&](ZRV2_ap_node* link) {
      ZRV2_v_node* const r = link->node();
      if (r == nullptr) return true;
      work.push_constraint(r);
      if (ZRV2_g_node* const variable = carrying_variable(r)) {
        zrv2_collect_variable(variable, work);
      } else if (budget.t > 0) {
        budget.e += 1;
        if (budget.e > budget.t) return false;
      }
      return true;
    });
    if (!radii) return false;
    each_link(node->cf_links, zrv2_cf_node_count(node), [&](ZRV2_ap_node* link) {
      work.push_constraint(link->node());
      return true;
    });
    return true;
  };
  // 8. The next node of the cluster that the frame's links lead into; false when they are done.
  auto next_in_cluster = [&](relation_frame& f, ZRV2_g_node*& child, ZRV2_d_node*& child_arrival) -> bool {
    while (ZRV2_ap_node* const l = f.links.next()) {
      auto* const link = static_cast<ZRV2_h_node*>(l);
      if (zrv2_walk::both_links_inactive(link)) continue;
      ZRV2_d_node* const q = constraint_of(link);
      if (q == nullptr || (q->d_flags & kNotFollowed) != 0 || q == f.arrival) continue;
      if (follow_symmetry != 0 && q->kind == SYMMETRY) {
        ZRV2_star_node* const star = star_of(far_node(link));
        ZRV2_g_node* const partner = link->star_partner();
        if (partner == nullptr) continue;
        child = partner;
        child_arrival = star != nullptr ? star->other_spoke(q) : nullptr;
        return true;
      }
      ZRV2_g_node* const other = link->partner != nullptr ? link->partner->owner_solving_node() : nullptr;
      if (other == nullptr) continue;
      if (q->implies_relation(kind) != 0 || (q->ends_share_class(kind) == 1 && !work.is_member(other))) {
        child = other;
        child_arrival = q;
        return true;
      }
    }
    return false;
  };

  const int first = enter(seed, equations, arrival);
  if (first != 2) return first == 1;
  while (!stack.empty()) {
    relation_frame& f = stack.back();
    ZRV2_g_node* child = nullptr;
    ZRV2_d_node* child_arrival = nullptr;
    int child_equations = 0;
    if (!f.offsets_done) {
      // 4. The offsets built on the node come first.
      child = f.offsets.next();
      if (child == nullptr) {
        f.offsets_done = true;
        if (f.known) {
          stack.pop_back();
          continue;
        }
        if (!gather(f)) return false;
        ZRV2_h_node_list* const links = f.node->end_links;
        f.links.start(links, all_links != 0 ? total_count(links) : active_count(links));
        continue;
      }
      child_equations = f.equations;
      child_arrival = f.arrival;
    } else {
      if (!next_in_cluster(f, child, child_arrival)) {
        stack.pop_back();
        continue;
      }
      child_equations = f.budget.e;
    }
    // `f` may move when the child's frame is pushed; it is not read again here.
    if (enter(child, child_equations, child_arrival) == 0) return false;
  }
  return true;
}

// Kept on a work list like the relation walk; a node reached from a variable answers to nobody.
bool zrv2_filter_collect_members(ZRV2_g_node* seed, ZRV2_local_work_record& work, zrv2_local_filter filter,
                                 ZRV2_d_node* arrival) {
  auto admit = [&](ZRV2_g_node* node) {
    if (node == nullptr || filter == nullptr) return false;
    if (is_set_or_member(node) || node->is_fixed_or_frozen() != 0 || work.is_member(node)) return false;
    work.push_member(node);
    return true;
  };
  if (!admit(seed)) return false;
  ZRV2_inline_vector<filter_frame> stack;
  stack.push_back(frame_at(seed, arrival, false));
  while (!stack.empty()) {
    filter_frame& f = stack.back();
    // The equal group of the constraint whose variable was walked joins after that walk.
    if (f.pending != nullptr) {
      if (ZRV2_d_node* const q = f.pending->to_d_node(); q != nullptr && q->get_equal_group_node() != nullptr)
        work.push_member(q->get_equal_group_owner());
      f.pending = nullptr;
    }
    ZRV2_g_node* child = nullptr;
    ZRV2_d_node* child_arrival = nullptr;
    bool ignored = false;
    ZRV2_ap_node* const l = f.next_link();
    if (l == nullptr) {
      bool answer = true;
      if (end_filter_frames(stack, answer)) return answer;
      continue;
    }
    if (!f.radius_stage) {
      auto* const link = static_cast<ZRV2_h_node*>(l);
      ZRV2_d_node* const q = constraint_of(link);
      if (q == nullptr || q == f.arrival) continue;
      if (filter(q) != 0) {
        work.push_constraint(q);
        child = link->partner != nullptr ? link->partner->owner_solving_node() : nullptr;
        child_arrival = q;
      } else {
        ZRV2_g_node* const variable = carrying_variable(q);
        if (variable == nullptr || work.is_member(variable)) {
          if (q->get_equal_group_node() != nullptr) work.push_member(q->get_equal_group_owner());
          continue;
        }
        child = variable;
        ignored = true;
        f.pending = q;
      }
    } else {
      ZRV2_g_node* const variable = carrying_variable(l->node());
      if (variable == nullptr || work.is_member(variable)) continue;
      child = variable;
      ignored = true;
    }
    if (admit(child)) {
      stack.push_back(frame_at(child, child_arrival, ignored));
      continue;
    }
    if (ignored) continue;
    // An accepted constraint led to a node that may not join: the pass fails here and below.
    bool answer = false;
    if (end_filter_frames(stack, answer)) return answer;
  }
  return true;
}

bool zrv2_filter_collect_constraints(ZRV2_g_node* seed, ZRV2_local_work_record& work, zrv2_local_filter filter,
                                     ZRV2_d_node* arrival) {
  if (seed == nullptr || filter == nullptr) return false;
  // A node is treated once: a variable shared by several constraints, or one whose members pass
  // failed on a cycle, must not send this pass round that cycle.
  if (!work.visit(seed)) return true;
  ZRV2_inline_vector<filter_frame> stack;
  stack.push_back(frame_at(seed, arrival, false));
  while (!stack.empty()) {
    filter_frame& f = stack.back();
    // The constraint whose variable was walked is taken after that walk.
    if (f.pending != nullptr) {
      work.push_constraint(f.pending);
      f.pending = nullptr;
      if (work.over_determined()) {
        bool answer = false;
        if (end_filter_frames(stack, answer)) return answer;
        continue;
      }
    }
    ZRV2_g_node* child = nullptr;
    ZRV2_d_node* child_arrival = nullptr;
    bool ignored = false;
    ZRV2_ap_node* const l = f.next_link();
    if (l == nullptr) {
      ZRV2_g_node* const node = f.node;
      each_link(node->cf_links, zrv2_cf_node_count(node), [&](ZRV2_ap_node* link) {
        work.push_constraint(link->node());
        return true;
      });
      bool answer = !work.over_determined();
      if (end_filter_frames(stack, answer)) return answer;
      continue;
    }
    ZRV2_v_node* taken = nullptr;
    if (!f.radius_stage) {
      auto* const link = static_cast<ZRV2_h_node*>(l);
      ZRV2_d_node* const q = constraint_of(link);
      if (q == nullptr || q == f.arrival) continue;
      ZRV2_g_node* const other = far_node(link);
      if (filter(q) != 0) {
        child = other;
        child_arrival = q;
      } else {
        if (other != nullptr && !work.is_member(other)) work.push_reference(other);
        child = carrying_variable(q);
        ignored = true;
        taken = q;
      }
    } else {
      ZRV2_v_node* const r = l->node();
      if (r == nullptr) continue;
      child = carrying_variable(r);
      ignored = true;
      taken = r;
    }
    if (ignored && child == nullptr) {
      work.push_constraint(taken);
      if (!work.over_determined()) continue;
      bool answer = false;
      if (end_filter_frames(stack, answer)) return answer;
      continue;
    }
    if (ignored) f.pending = taken;
    // Steps into a node: null ends the step with false, a node seen before with true.
    if (child == nullptr) {
      if (ignored) continue;
      bool answer = false;
      if (end_filter_frames(stack, answer)) return answer;
      continue;
    }
    if (!work.visit(child)) continue;
    stack.push_back(frame_at(child, child_arrival, ignored));
  }
  return true;
}

bool zrv2_filter_collect(ZRV2_g_node* node, ZRV2_local_work_record& work, zrv2_local_filter filter) {
  return zrv2_filter_collect_members(node, work, filter, nullptr) &&
         zrv2_filter_collect_constraints(node, work, filter, nullptr);
}

// ---- the local subdiagram ----

ZRV2_local_subdiagram::ZRV2_local_subdiagram(ZRV2_g_node* seed_, zrv2_local_filter filter_,
                                             ZRV2_manager_globals* context_, ZRV2_model_statistics* counts_)
    : ZRV2_subdiagram(seed_, 1, context_, counts_), local_kind(kFilterKind), filter(filter_) {}

ZRV2_local_subdiagram::ZRV2_local_subdiagram(ZRV2_g_node* seed_, ZRV2_manager_globals* context_,
                                             ZRV2_model_statistics* counts_)
    : ZRV2_subdiagram(seed_, 1, context_, counts_),
      local_kind(seed_ != nullptr && seed_->kind() == kGKindLine ? 3 : 1) {}

ZRV2_local_subdiagram::ZRV2_local_subdiagram(ZRV2_g_node* seed_, int kind_, ZRV2_manager_globals* context_,
                                             ZRV2_model_statistics* counts_, int follow_symmetry_, int all_links_)
    : ZRV2_subdiagram(seed_, 1, context_, counts_),
      all_links(all_links_),
      local_kind(kind_),
      follow_symmetry(follow_symmetry_) {}

void ZRV2_local_subdiagram::collect_nodes() {
  if (collected != 0) return;
  collected = 1;
  primary_records.clear();
  secondary_records.clear();
  constraint_records.clear();
  renormalise_nodes.clear();
  if (seed == nullptr || context == nullptr) return;

  ZRV2_local_work_record work(&context->flag_pool);
  if (!work.usable()) return;
  bool collected_cluster = false;
  if (filter != nullptr) {
    collected_cluster = zrv2_filter_collect(seed, work, filter);
  } else {
    int shared = 0;
    collected_cluster = zrv2_local_collect(seed, work, local_kind, follow_symmetry, all_links, 0,
                                           zrv2_is_curve_node(seed) != 0 ? &shared : nullptr, nullptr);
  }
  if (!collected_cluster) return;

  // Entry 0 of each stack is the newest: the records stand in the reverse of the push order.
  for (std::size_t i = 0; i < work.members.count(); ++i) {
    auto record = std::make_unique<ZRV2_subdiagram_g_record>();
    record->g_node = work.members.at(i);
    primary_records.push_back(std::move(record));
  }
  for (std::size_t i = 0; i < work.constraints.count(); ++i)
    constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(work.constraints.at(i), 1));
  for (std::size_t i = 0; i < work.references.count(); ++i) {
    ZRV2_g_node* const g = work.references.at(i);
    // A geometry solved here is no fixed reference as well (a later path may have joined it).
    if (work.is_member(g)) continue;
    auto record = std::make_unique<ZRV2_subdiagram_g_record>();
    record->g_node = g;
    secondary_records.push_back(std::move(record));
  }

  if (single_angle != 0) {
    bool angular_kept = false;
    std::vector<c_record_ptr> kept;
    kept.reserve(constraint_records.size());
    for (auto& record : constraint_records) {
      ZRV2_v_node* const v = record->node;
      if (v != nullptr && v->is_angular_value() != 0) {
        if (angular_kept) continue;
        angular_kept = true;
      }
      kept.push_back(std::move(record));
    }
    constraint_records = std::move(kept);
  }
}

int ZRV2_local_subdiagram::solve(double* out, int single_angle_) {
  single_angle = single_angle_;
  return analyse_and_solve(out, 0, 1, 0) == kSubdiagramSolved ? 1 : 0;
}

namespace {

// The freedoms an identity between two geometries of one kind takes: rotation, position, size.
struct identity_take {
  int rotation, position, size;
};

bool identity_take_of(ZRV2_d_node* d, identity_take* take) {
  const bool identity = (d->kind == COINCIDENT && zrv2_walk::is_identity(d)) || d->kind == IDENTICAL;
  if (!identity) return false;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr) return false;
  const int ka = a->kind() == kGKindFixedRadiusCircle ? kGKindCircle : a->kind();
  const int kb = b->kind() == kGKindFixedRadiusCircle ? kGKindCircle : b->kind();
  if (ka != kb) return false;
  switch (ka) {
    case kGKindPoint:
      *take = {0, 2, 0};
      return true;
    case kGKindLine:
      *take = {0, 1, 0};
      return true;
    case kGKindCircle:
      *take = {0, 2, 1};
      return true;
    case kGKindEllipse:
      *take = {1, 2, 2};
      return true;
    default:
      return false;
  }
}

// An equation is angular when each of its variables measures an angle.
bool equation_is_angular(ZRV2_e_node* e) {
  if (e->term_count() == 0) return false;
  for (std::size_t i = 0; i < e->term_count(); ++i) {
    ZRV2_cf_node* const term = e->term(i);
    ZRV2_g_node* const variable = term != nullptr ? term->quantity_node() : nullptr;
    if (variable == nullptr || variable->dof_class() != 1) return false;
  }
  return true;
}

}  // namespace

bool ZRV2_local_subdiagram::count_balance(int* rotation, int* position, int* size, int* proper_count) {
  collect_nodes();
  remove_inactive_nodes(0);
  if (primary_records.empty()) return false;
  int rot = 0, pos = 0, siz = 0, proper = 0;
  for (const auto& record : primary_records) {
    ZRV2_g_node* const g = record != nullptr ? record->g_node : nullptr;
    if (g == nullptr) continue;
    const bool equal_size = g->as_equal_size() != nullptr;
    if (equal_size) {
      bool outside = false;
      zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        if (d != nullptr && contains_d_node(d) == 0) outside = true;
      });
      if (outside) continue;
    }
    const int r = g->dof_class();
    const int s = zrv2_size_parameter_count(g);
    rot += r;
    siz += s;
    pos += g->freedom_count - r - s;
    if (!equal_size && g->as_variable() == nullptr) ++proper;
  }

  ZRV2_auto_reset_flag stars(&context->flag_pool);
  for (const auto& record : constraint_records) {
    ZRV2_v_node* const v = record != nullptr ? record->node : nullptr;
    if (v == nullptr) continue;
    if ((v->flags & ZRV2_v_node::kHoldFlag) != 0) return false;
    if (ZRV2_d_node* const d = v->to_d_node()) {
      if (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE) return false;
      if (d->kind == RESOLVING_DEPENDENCE) {
        ZRV2_g_node* const copy = d->first_end_node();
        if (copy != nullptr && (copy->flags & ZRV2_g_node::kModifiedFlag) != 0) return false;
      }
      identity_take take{};
      if (d->is_angular() != 0) {
        rot -= 1;
      } else if (ZRV2_g_node* const star = d->get_star_node()) {
        if (stars.is_marked(star)) continue;
        stars.mark(star);
        ZRV2_g_node* const hub = d->get_star_third_end();
        if (hub != nullptr && hub->kind() == kGKindLine) rot -= 1;
        else pos -= 1;
      } else if (identity_take_of(d, &take)) {
        rot -= take.rotation;
        pos -= take.position;
        siz -= take.size;
      } else {
        pos -= d->equation_count();
      }
    } else if (v->to_r_node() != nullptr) {
      siz -= 1;
    } else if (ZRV2_e_node* const e = v->to_e_node()) {
      if (e->is_inequality() != 0) return false;
      if (equation_is_angular(e)) rot -= 1;
      else pos -= 1;
    }
  }
  *rotation = rot;
  *position = pos;
  *size = siz;
  *proper_count = proper;
  return true;
}

int ZRV2_local_subdiagram::classify() {
  int rotation = 0, position = 0, size = 0, proper = 0;
  if (!count_balance(&rotation, &position, &size, &proper)) return 0;
  if (rotation >= 0 && size >= 0 && (position >= 0 || rotation + position + size >= 0)) return 16;
  ZRV2_g_node* const first = primary_node(0);
  if (first != nullptr && first->kind() == kGKindLine && rotation < 0 && position == 0 && proper == 1) return 15;
  return 0;
}
