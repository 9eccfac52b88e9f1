#pragma once
// Constraint collection over an identity cluster that also hands out the cluster's members, for
// passes that remember per cluster what one collection found.

#include <cstddef>
#include <optional>
#include <vector>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;

// As zrv2_collect_active_constraints_of_kind (all links, inactive constraints skipped, no exclusion),
// appending every node of g's identity cluster to `members` as the walk enters it (g first; a node
// met again by another path of identity links comes again). The collection is the same from any
// member of the cluster.
void zrv2_collect_active_constraints_of_kind_in_cluster(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack,
                                                        std::vector<ZRV2_g_node*>& members);

// As ZRV2_g_node::collect_constraints_of_kind (active links, no exclusion), marking every node of
// g's identity cluster with `members` as the walk enters it (a node already marked is not marked
// again). The collection, and so what it holds, is the same from any member of the cluster.
void zrv2_collect_constraints_of_kind_marking_cluster(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack,
                                                      ZRV2_flag& members);

// As ZRV2_g_node::collect_constraints_of_kind (active links, no exclusion), appending every node of
// g's identity cluster but g itself to `members` as the walk enters it (each node once).
void zrv2_collect_constraints_of_kind_noting_cluster(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack,
                                                     std::vector<ZRV2_g_node*>& members);

// What zrv2_collect_relation_boundary_noting_fixed learnt about the relation class it walked.
enum class zrv2_class_fixity { kUnknown, kNoneFixed, kFixedMet };

// As ZRV2_g_node::collect_relation_boundary_if, but the walk stops at the first member of the class
// that is fixed: kFixedMet, the links gathered up to there being only a part of the boundary. A
// whole walk answers kNoneFixed (the class has no fixed member), kUnknown when no mark bit was free.
// With `members`, every member entered is appended to it (the fixed one met last).
zrv2_class_fixity zrv2_collect_relation_boundary_noting_fixed(ZRV2_g_node* g, int relation,
                                                              int (*test)(ZRV2_d_node*, ZRV2_flag&),
                                                              ZRV2_stack<ZRV2_h_node>& stack,
                                                              std::vector<ZRV2_g_node*>* members = nullptr);

// The identity clusters in which a rule's collection found nothing to act on, for a rule that asks
// the same question of every member of a large cluster (a mirror chain puts every other point in
// one). Each collection marks the cluster's members as it walks them; found() unmarks the last
// cluster collected, forget() every one (call it when the rule changes the graph).
class ZRV2_quiet_clusters {
 public:
  // g's cluster was collected since the last forget() and found nothing.
  bool holds(const ZRV2_g_node* g) const;
  // Collects, as collect_constraints_of_kind, the constraints of the kind at g's cluster.
  void collect(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack);
  // The last collection found something: its cluster is not quiet.
  void found();
  void forget() { marks_.reset(); }

 private:
  std::optional<ZRV2_auto_reset_flag> marks_;
  std::size_t noted_before_ = 0;  // marks noted before the last collection
};
