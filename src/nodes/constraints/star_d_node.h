#pragma once
// ZRV2_star_d_node: a spoke, the constraint that joins a star node to one of its three geometries.
// Its first end is the outer geometry, its second end the star, so its first link lies in the outer
// geometry's list and its partner link in the star's list. Whatever the solver does to one spoke
// (release, resolve, re-queue, reduce) is done to the star and all three spokes. Owned by the
// constraint list it is built in (the system's internal list).

#include "nodes/d_node.h"

class ZRV2_star_node;
class ZRV2_subdiagram;

class ZRV2_star_d_node : public ZRV2_d_node {
 public:
  // A spoke of `kind` from `outer` (first end) to `star` (second end) in `list`; no value holder,
  // no application pointer.
  ZRV2_star_d_node(int kind, ZRV2_g_node* outer, ZRV2_g_node* star, ZRV2_node_list* list);
  ~ZRV2_star_d_node() override;

  // ---- overrides ----
  // Leaves its star first, so that the star keeps no pointer to it.
  void erase() override;
  // Fresh zero-valued data of the spoke's kind, the constraint reset, and for the third spoke the
  // first spoke's equation count.
  void reset_for_evaluation(int argument) override;
  // Releases the whole star; always 1.
  int release_with_status(int status) override;
  void release_variable() override;
  void requeue_variable() override;
  using ZRV2_d_node::release_unmoved_ends;
  using ZRV2_d_node::requeue_moved_end;
  using ZRV2_d_node::set_status_and_release;
  void requeue_variable_if_free() override {}
  int can_join_rigid_collection(ZRV2_lc_collection_context& /*context*/) override { return 1; }
  int is_angular() override;
  int star_reduce_by_end_kind() override;
  int star_reduce_once() override;
  int star_state_test() override;
  ZRV2_g_node* get_star_other_end(ZRV2_g_node* node) override;
  ZRV2_g_node* get_star_node() override;
  ZRV2_g_node* get_star_third_end() override;
  ZRV2_g_node* get_star_first_end() override;
  ZRV2_g_node* get_star_second_end() override;
  int star_in_state_2_or_3() override;
  int star_in_state_1_or_3() override;
  int is_star_spoke() override { return 1; }
  ZRV2_star_d_node* as_star_d_node() override { return this; }
  // The whole star resolved when one spoke is consumed at `g`; answers the list holding the link
  // at the image geometry, which goes to *other.
  ZRV2_node_list* unlink_end(ZRV2_g_node* g, ZRV2_g_node** other) override;
  using ZRV2_d_node::unlink_end;

  // ---- spoke forms of node-model operations (dispatched from the d_node bodies) ----
  // The status of every spoke whose link in the star's list is active.
  void spoke_set_status_and_release(int status);
  // Outer links deactivated unless their solving node is a primary geometry of the subdiagram;
  // then every link of the star's list.
  void spoke_release_unmoved_ends(ZRV2_subdiagram* subdiagram);
  // The first end geometry lies in a set that holds the second and third end geometries too.
  int spoke_is_within_one_set_2();
  // Joint fixing of the three end geometries.
  int spoke_solving_class();
  // The star_spoke_unlink_end operation itself.
  ZRV2_node_list* star_spoke_unlink_end(ZRV2_g_node* g, ZRV2_g_node** other);

  // ---- own operations ----
  ZRV2_star_node* star() const;
  ZRV2_g_node* outer_geometry() const { return first_end_node(); }
  // At the third end: the first and second spokes; else the partner spoke and the third spoke.
  void other_spokes(ZRV2_d_node** first, ZRV2_d_node** second);
  void other_ends(ZRV2_g_node** first, ZRV2_g_node** second);
  // The other of the first two spokes; null for the third spoke.
  ZRV2_d_node* partner_spoke();
};

// The spoke view of a constraint; null for any other.
inline ZRV2_star_d_node* zrv2_as_spoke(ZRV2_d_node* d) { return d != nullptr ? d->as_star_d_node() : nullptr; }
