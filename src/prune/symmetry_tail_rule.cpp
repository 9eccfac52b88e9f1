// The symmetry tail rule: after the rule loop, the pruning-only counterpart of the symmetry rule. It
// runs the loop rule's passes without a target list (so nothing is added), the star sub-rules of
// point and line stars, and the second-derivative pass over families of mirrored splines; all it
// does is release implied constraints PRUNED.

#include "evaluate/model_statistics.h"
#include "foundation/containers/inline_vector.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/geometry/star_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "prune/symmetry_link_stack.h"
#include "prune/symmetry_passes.h"
#include "prune/symmetry_tail_stars.h"
#include "splines/spline_g_node.h"

using namespace zrv2_symmetry_links;

namespace {

// The constraints of a list in list order; the successor is read first.
template <class F>
void for_each_constraint(ZRV2_d_node_list* list, F&& visit) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* node = head;
  do {
    ZRV2_node* const next = node->next;
    if (ZRV2_d_node* const d = node->as_d_node()) visit(d);
    node = next;
  } while (node != nullptr && node != head);
}

// The internal constraints stand in a list of the rule's own while it runs; whatever way the rule
// is left, they go back, in their former order (moving all members reverses their order, and they
// were moved in one by one, reversed once already).
class InternalListLoan {
 public:
  InternalListLoan(ZRV2_d_node_list* internal) : internal_(internal), loan_(internal->owner) {
    while (internal_->head != nullptr) internal_->head->move_to_list(&loan_, nullptr);
  }
  ~InternalListLoan() { loan_.move_all_to(internal_); }
  InternalListLoan(const InternalListLoan&) = delete;
  InternalListLoan& operator=(const InternalListLoan&) = delete;
  ZRV2_d_node_list* list() { return &loan_; }

 private:
  ZRV2_d_node_list* internal_;
  ZRV2_d_node_list loan_;
};

// Runs a link sub-rule at the first mirrored geometry and, when it finds nothing, at the second.
template <class Rule>
void at_either_end(Rule rule, ZRV2_h_node* first, ZRV2_h_node* second) {
  if (rule(first) == 0 && second != nullptr) rule(second);
}

ZRV2_star_node* as_star(ZRV2_g_node* g) {
  ZRV2_g_node* const s = g != nullptr ? g->as_star_node() : nullptr;
  return s != nullptr ? static_cast<ZRV2_star_node*>(s) : nullptr;
}

ZRV2_manager_globals* context_of_first(ZRV2_d_node_list* list) {
  ZRV2_manager_globals* context = nullptr;
  for_each_constraint(list, [&](ZRV2_d_node* d) {
    if (context != nullptr) return;
    ZRV2_g_node* const g = d->first_end_node();
    if (g != nullptr) context = g->context;
  });
  return context;
}

}  // namespace

void zrv2_prune_symmetry_tail_stars(ZRV2_d_node_list* list) {
  // First walk: tangent feet of point stars (and their spline counterparts).
  for_each_constraint(list, [&](ZRV2_d_node* d) {
    if (d->kind != AXIS_SYMMETRY || !is_active(d)) return;
    ZRV2_star_node* const star = as_star(d->get_star_node());
    if (star == nullptr || !is_point(d->get_star_first_end())) return;
    zrv2_prune_tail_point_tangent_circles(star->first_spoke);
    zrv2_prune_tail_spline_sets(star->first_spoke);
  });
  ZRV2_manager_globals* const context = context_of_first(list);
  if (context == nullptr) return;
  // The reset flag clears every node it marked (the node stack of the family walk) on the way out.
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  if (mark.bit() == 0) return;
  ZRV2_stack<ZRV2_g_node> marked;
  for_each_constraint(list, [&](ZRV2_d_node* d) {
    if (d->kind != AXIS_SYMMETRY || !is_active(d)) return;
    ZRV2_star_node* const star = as_star(d->get_star_node());
    if (star == nullptr || star->first_spoke == nullptr) return;
    ZRV2_g_node* const a = d->get_star_first_end();
    ZRV2_h_node* const l1 = star->first_spoke->first_link();
    ZRV2_h_node* const l2 = star->second_spoke != nullptr ? star->second_spoke->first_link() : nullptr;
    if (is_line(a)) {
      zrv2_prune_tail_parallel_families(star->first_spoke, mark, marked);
      at_either_end(zrv2_prune_tail_line_point_circles, l1, l2);
      at_either_end(zrv2_prune_tail_crossing_lines, l1, l2);
      at_either_end(zrv2_prune_tail_linear_pattern, l1, l2);
      at_either_end(zrv2_prune_tail_fixed_mirror_points, l1, l2);
      at_either_end(zrv2_prune_tail_parallel_tangent_circles, l1, l2);
    } else if (is_point(a)) {
      at_either_end(zrv2_prune_tail_linear_pattern, l1, l2);
      at_either_end(zrv2_prune_tail_mirrored_equal_distances, l1, l2);
      at_either_end(zrv2_prune_tail_axis_circle_tangent, l1, l2);
      at_either_end(zrv2_prune_tail_concentric_equal_distances, l1, l2);
      at_either_end(zrv2_prune_tail_mirrored_axis_distances, l1, l2);
      zrv2_prune_tail_point_parallelogram(l1);
    }
  });
  while (ZRV2_g_node* const g = marked.pop()) mark.clear_mark(g);
}

namespace {

// Second-derivative conditions of `other` repeat those of g once some partner of g (in `partners`)
// is a spline that does not depend on its interpolation conditions.
void prune_family_pair(ZRV2_spline_g_node* g, ZRV2_spline_g_node* other, ZRV2_g_node* const* partners,
                       std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) {
    ZRV2_g_node* const partner = partners[j];
    ZRV2_spline_g_node* const as_spline = zrv2_as_spline_node(partner);
    if (partner == nullptr || in_class(partner, g) || (as_spline != nullptr && as_spline->dependence == 1)) continue;
    g->prune_matching_inflections(other);
    return;
  }
}

}  // namespace

void zrv2_prune_symmetry_tail_spline_family(ZRV2_g_node* spline, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& marked) {
  ZRV2_spline_g_node* const first = zrv2_as_spline_node(spline);
  if (first == nullptr || mark.is_marked(first)) return;
  // Depth first, each partner's family before the pair of it with the spline that reached it. A
  // host may chain mirrored splines as long as it likes, so the walk keeps its open splines in a
  // list of its own rather than on the call stack; the mark enters each spline once.
  struct Open {
    ZRV2_spline_g_node* g;
    std::size_t first;  // its partners in `partners`, newest link first
    std::size_t count;
    std::size_t next;           // the next partner to look at
    ZRV2_spline_g_node* child;  // the partner being walked, paired with g once its family is done
  };
  ZRV2_inline_vector<Open, 8> open;
  ZRV2_inline_vector<ZRV2_g_node*, 32> partners;
  auto enter = [&](ZRV2_spline_g_node* g) {
    mark.mark(g);
    marked.push(g);
    const Links mirrors(g, SYMMETRY);
    const std::size_t at = partners.size();
    for (std::size_t i = 0; i < mirrors.size(); ++i) partners.push_back(mirrors.far(i));
    open.push_back(Open{g, at, mirrors.size(), 0, nullptr});
  };
  enter(first);
  while (!open.empty()) {
    Open& top = open.back();
    if (top.child != nullptr) {
      prune_family_pair(top.g, top.child, partners.data() + top.first, top.count);
      top.child = nullptr;
    }
    if (top.next == top.count) {
      while (partners.size() > top.first) partners.pop_back();
      open.pop_back();
      continue;
    }
    ZRV2_g_node* const q = partners[top.first + top.next++];
    if (q == nullptr || in_class(q, top.g)) continue;
    ZRV2_spline_g_node* const other = zrv2_as_spline_node(q);
    if (other == nullptr || mark.is_marked(other)) continue;
    top.child = other;
    enter(other);  // `top` may move from here on
  }
}

void zrv2_prune_symmetry_tail_splines(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                      ZRV2_model_statistics* counts) {
  if (unknown == nullptr || context == nullptr || counts == nullptr || counts->splines < 2) return;
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  if (mark.bit() == 0 || unknown->head == nullptr) return;
  ZRV2_stack<ZRV2_g_node> marked;
  ZRV2_node* const head = unknown->head;
  ZRV2_node* node = head;
  do {
    ZRV2_node* const next = node->next;
    ZRV2_spline_g_node* const s = zrv2_as_spline_node(node->as_g_node());
    if (s != nullptr && s->kind() == kGKindSpline && !mark.is_marked(s) && s->dependence != 1)
      zrv2_prune_symmetry_tail_spline_family(s, mark, marked);
    node = next;
  } while (node != nullptr && node != head);
  while (ZRV2_g_node* const g = marked.pop()) mark.clear_mark(g);
}

int zrv2_prune_symmetry_tail(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                             ZRV2_manager_globals* context, ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->symmetrics == 0 || internal == nullptr) return 0;
  InternalListLoan loan(internal);
  ZRV2_d_node_list* const temporary = loan.list();
  zrv2_prune_symmetry_tail_stars(temporary);
  zrv2_prune_symmetry_identity_groups(unknown, nullptr, context);
  zrv2_prune_symmetry_dispatch(constraints, nullptr);
  zrv2_prune_symmetry_dispatch(temporary, nullptr);
  zrv2_prune_symmetry_coincident_points(unknown, nullptr);
  zrv2_prune_symmetry_tail_splines(unknown, context, counts);
  zrv2_prune_symmetry_point_distances(constraints, nullptr);
  zrv2_prune_symmetry_point_distances(temporary, nullptr);
  return 0;
}
