#pragma once
// Joints of offset profiles. An offset profile is a chain of edges joined end to end, each edge with
// an offset partner at one common distance; where two base edges meet, their partners meet at the
// corresponding point. The edge connections below describe one joint seen from its first geometry;
// the rule compares the joints of each base edge with those of its partner and deduces (or prunes)
// the tangencies and offset equalities that the others imply. Everything here lives for one call of
// the rule: connections are owned by their connection list, the lists by the walk step that made them.

#include <cstdint>

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_manager_globals;
class ZRV2_p_node;
struct zrv2_edge_conn_pass;

// One joint between two geometries, seen from the first.
class ZRV2_edge_conn {
 public:
  ZRV2_edge_conn(ZRV2_g_node* first_, ZRV2_g_node* second_, ZRV2_p_node* first_help_, ZRV2_p_node* second_help_)
      : first(first_), second(second_), first_help(first_help_), second_help(second_help_) {}
  virtual ~ZRV2_edge_conn() = default;
  ZRV2_edge_conn(const ZRV2_edge_conn&) = delete;
  ZRV2_edge_conn& operator=(const ZRV2_edge_conn&) = delete;

  // 0 for a joint through coincident points, 1 for a tangency.
  virtual std::int32_t connection_kind() const = 0;
  // Pushes the constraints that make the joint.
  virtual void append_constraints(ZRV2_stack<ZRV2_d_node>& out) const = 0;

  ZRV2_g_node* first = nullptr;        // not owned
  ZRV2_g_node* second = nullptr;       // not owned
  ZRV2_p_node* first_help = nullptr;   // help parameter of the joint on `first`; may be null
  ZRV2_p_node* second_help = nullptr;  // on `second`; may be null
};

// A joint through a point on each geometry; the two points are one point or identical through
// identity constraints.
class ZRV2_ec_coi_pts : public ZRV2_edge_conn {
 public:
  // Fills the chain: the COINCIDENT of `first_` with its point (when found), the identity path from
  // the first point to the second, the COINCIDENT of `second_` with its point (when found).
  ZRV2_ec_coi_pts(ZRV2_g_node* first_, ZRV2_g_node* second_, ZRV2_p_node* first_help_, ZRV2_p_node* second_help_,
                  ZRV2_g_node* first_point_, ZRV2_g_node* second_point_);
  std::int32_t connection_kind() const override { return 0; }
  // The chain, last pushed first.
  void append_constraints(ZRV2_stack<ZRV2_d_node>& out) const override;

  ZRV2_g_node* first_point = nullptr;        // not owned
  ZRV2_g_node* second_point = nullptr;       // not owned
  ZRV2_d_node* first_coincident = nullptr;   // first geometry to its point, or null
  ZRV2_d_node* second_coincident = nullptr;  // second geometry to its point, or null
  ZRV2_stack<ZRV2_d_node> chain;             // constraints of the joint
};

// A joint through one TANGENT.
class ZRV2_ec_tangent : public ZRV2_edge_conn {
 public:
  ZRV2_ec_tangent(ZRV2_g_node* first_, ZRV2_g_node* second_, ZRV2_p_node* first_help_, ZRV2_p_node* second_help_,
                  ZRV2_d_node* tangent_)
      : ZRV2_edge_conn(first_, second_, first_help_, second_help_), tangent(tangent_) {}
  std::int32_t connection_kind() const override { return 1; }
  void append_constraints(ZRV2_stack<ZRV2_d_node>& out) const override;

  ZRV2_d_node* tangent = nullptr;  // not owned
};

// The connections of one geometry's identity cluster; owns them.
class ZRV2_edge_conn_list {
 public:
  ZRV2_edge_conn_list() = default;
  ~ZRV2_edge_conn_list();
  ZRV2_edge_conn_list(const ZRV2_edge_conn_list&) = delete;
  ZRV2_edge_conn_list& operator=(const ZRV2_edge_conn_list&) = delete;
  void push(ZRV2_edge_conn* c) { items.push(c); }
  // Entry 0 is the newest.
  std::size_t count() const { return items.count(); }
  ZRV2_edge_conn* at(std::size_t i) const { return items.at(i); }

  ZRV2_stack<ZRV2_edge_conn> items;
};

// Deduction mode (a constraint list given): adds the implied internal TANGENTs and EQUAL_DISTANCEs,
// answers 1 when it added any. Pruning mode (null list): marks the implied constraints PRUNED at the
// end of the call, answers 1 when it marked any.
int zrv2_prune_edge_connections(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context, ZRV2_d_node_list* internal);

// Pushes the coincident-point joints of g's identity cluster.
void zrv2_collect_coincident_connections(ZRV2_g_node* g, ZRV2_edge_conn_list& list);
// Pushes the direct and then the mirrored tangent joints of g's identity cluster, member by member.
void zrv2_collect_tangent_connections(ZRV2_g_node* g, ZRV2_edge_conn_list& list);
// Concentric circles, parallel lines, or a curve and an offset built on its identity class.
bool zrv2_is_offset_partner(ZRV2_g_node* a, ZRV2_g_node* b);
// Both help parameters given and in one equal-parameter group, or both free and closer than the
// owning curve's parameter tolerance (strictly).
bool zrv2_corresponding_help_points(ZRV2_p_node* p, ZRV2_p_node* q);
// The equal-distance members between a1 and b2 and between b1 and a2 (either may be null); true
// when both exist, share one equality group and neither is scheduled for release.
bool zrv2_equal_offset_distances(zrv2_edge_conn_pass* pass, ZRV2_g_node* a1, ZRV2_g_node* b2, ZRV2_g_node* b1,
                                 ZRV2_g_node* a2, ZRV2_d_node** first, ZRV2_d_node** second);
// One walk step over the base geometry and its offset partner.
void zrv2_walk_offset_pair(zrv2_edge_conn_pass* pass, ZRV2_g_node* base, ZRV2_g_node* partner);
// The deduction-mode additions; both set the pass result when they add.
void zrv2_add_implied_equal_offset(zrv2_edge_conn_pass* pass, ZRV2_g_node* a1, ZRV2_g_node* b2, ZRV2_g_node* b1,
                                   ZRV2_g_node* a2);
void zrv2_add_implied_edge_tangent(zrv2_edge_conn_pass* pass, ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_p_node* px,
                                   ZRV2_p_node* py);
