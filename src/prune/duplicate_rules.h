#pragma once
// Same-class and duplicate constraints: the shared pieces of the two rules that release constraints
// made meaningless by the equivalence classes (a tangency of a circle with itself) and one of each
// pair of constraints that state the same relation between the same two classes. Other rule files
// and resolvers use the pair decision and the keep rank.

#include <cstdint>

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_d_node_list;
class ZRV2_g_node_list;
class ZRV2_node_list;
class ZRV2_flag;
class zrv2_coincidence_covers;

// The five pointers handed to zrv2_release_duplicate_of_pair, in this order.
struct zrv2_duplicate_pair {
  ZRV2_g_node* first_owner = nullptr;   // owns the first constraint's link
  ZRV2_g_node* second_owner = nullptr;  // owns the second constraint's link
  ZRV2_g_node* second_far = nullptr;    // at the far end of the second constraint's link
  ZRV2_d_node* first = nullptr;
  ZRV2_d_node* second = nullptr;
};

// How much a constraint wants to stay when it duplicates another (larger keeps): 7 protected, 5 or 6
// beside a parallel dependence, 4 / 3 / 2 for the help-parameter states 0x20 / 0x80 / 0x40, 1 an
// ellipse constraint with help points, 8 other help parameters, 0 otherwise.
int zrv2_duplicate_keep_rank(ZRV2_d_node* d);

// Releases one of two duplicate constraints REDUNDANT: 0 both stay, 1 the first went, 2 the second.
// A protected constraint is never the one chosen; when both are protected both stay.
int zrv2_release_duplicate_of_pair(const zrv2_duplicate_pair& pair);

// Same-class rule for one constraint whose first end link is active; 1 when it changed something.
int zrv2_prune_same_class_constraint(ZRV2_d_node* d, ZRV2_d_node_list* internal);

// The per-node body of the duplicate rule; `mark` is the rule's visit mark. Number of releases.
// `covers`, the rule's record of the coincidences at the identity clusters it has walked (shared by
// the calls of one run of the rule), lets a coincidence whose far cluster holds no link back to the
// node's class pass without walking that cluster; null walks every far end.
int zrv2_prune_duplicates_at_node(ZRV2_g_node* t, ZRV2_flag& mark, zrv2_coincidence_covers* covers = nullptr);

// Repeated DEPENDENCE / SIMPLE_DEPENDENCE constraints from a parametric curve to one geometry: every
// one after the first in link order is released PRUNED. Number released.
int zrv2_prune_duplicate_dependences(ZRV2_g_node_list* unknown);

// Duplicate tests of two active end links S and Q of the same kind whose far ends lie in one class.
bool zrv2_coincidences_duplicate(ZRV2_h_node* s, ZRV2_h_node* q);
bool zrv2_tangencies_duplicate(ZRV2_h_node* s, ZRV2_h_node* q);

// Two tangencies of one spline with a line, `a` and `b` their end links at the spline: false when
// their help parameters lie nearest two different interpolation conditions that both give the first
// derivative (or its direction) and are not held ALWAYS, so each tangency answers a condition of its
// own; true otherwise (also without conditions or without help points), when they are one contact.
// A tie within the curve's parameter tolerance goes to such a derivative condition.
bool zrv2_spline_tangencies_share_condition(ZRV2_h_node* a, ZRV2_h_node* b);

// 0 unless a COINCIDENT between a free POINT and a fixed LINE; then 2 when the point lies on the line
// within the size tolerance, else 1.
int zrv2_point_on_fixed_line_state(ZRV2_d_node* d);

// Active constraints of g without the identity flag for which no constraint of the same kind leads
// back from the far end into g's class.
int zrv2_count_unpaired_constraints(ZRV2_g_node* g);
