#pragma once
// The visitor of the all-connected graph searches, as far as the node steps use it: the stop test,
// the visit mark the search marks nodes with, and the accept hook for geometry nodes. Searches
// derive from it and override the hooks; the base stops nowhere and accepts every node.

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_s_node;
class ZRV2_ap_node;
class ZRV2_h_node;
class ZRV2_v_node;

// PROVISIONAL: the search framework (strategies, runners and the remaining follow hooks of the visit
// protocol) is not built; only the hooks the node steps read are declared.
class ZRV2_all_connected_data {
 public:
  // `visit_mark` is the search's mark; not owned, it must outlive the search.
  explicit ZRV2_all_connected_data(ZRV2_flag& visit_mark) : mark(&visit_mark) {}
  virtual ~ZRV2_all_connected_data() = default;
  ZRV2_all_connected_data(const ZRV2_all_connected_data&) = delete;
  ZRV2_all_connected_data& operator=(const ZRV2_all_connected_data&) = delete;

  // Non-zero when the search is to leave `node` alone.
  virtual int is_stopped(ZRV2_s_node* /*node*/) { return 0; }
  // Non-zero when the marked geometry node is to be expanded (null for a node of another kind).
  virtual int accept_g_node(ZRV2_g_node* /*node*/) { return 1; }

  // ---- Geometry-node graph step: the neighbour hooks (geometry node enquiries) ----
  // A non-zero answer lets the step offer what the hook guards; the answers here are the base ones:
  // every constraint, attached, split and offset neighbour is followed; variables, curve-function
  // terms, sets, compound nodes and equality groups are not entered.
  virtual int follow_end_link(ZRV2_h_node* /*link*/) { return 1; }
  // One radius-node link of the node: followed while the link is active.
  virtual int follow_r_node(ZRV2_ap_node* link);
  // The driving link of the variable that gives a constraint or radius node its value.
  virtual int follow_variable(ZRV2_ap_node* /*link*/) { return 0; }
  virtual int follow_cf_node(ZRV2_ap_node* /*link*/) { return 0; }
  virtual int follow_containing_set(ZRV2_g_node* /*set*/) { return 0; }
  virtual int follow_split_source(ZRV2_g_node* /*node*/) { return 1; }
  virtual int follow_attached_node(ZRV2_g_node* /*node*/) { return 1; }
  // The node to offer for an end link whose constraint is a renormalisation node; null: none.
  virtual ZRV2_g_node* renormalise_partner(ZRV2_h_node* /*link*/) { return nullptr; }
  // The node being expanded, when a compound node resolved it (its resolving_owner).
  virtual int follow_resolving_group(ZRV2_g_node* /*node*/) { return 0; }
  virtual int follow_renormalise_r_node(ZRV2_v_node* /*r_node*/) { return 0; }
  // The end link through which an equality-group node would be entered.
  virtual int enter_equal_group(ZRV2_ap_node* /*link*/) { return 0; }
  virtual int follow_offset_node(ZRV2_g_node* /*node*/) { return 1; }
  // The node being expanded, when it stands for a base node (an angular or position copy).
  virtual int follow_copy_source(ZRV2_g_node* /*node*/) { return 0; }
  // The node and via at which the recursion budget ran out: non-zero to go on all the same.
  virtual int continue_after_budget(ZRV2_g_node* /*node*/, ZRV2_ap_node* /*via*/) { return 0; }
  // Called once a geometry node's step is over; its answer is the step's answer.
  virtual int after_visit(ZRV2_g_node* /*node*/, ZRV2_ap_node* /*via*/) { return 0; }

  ZRV2_flag* mark;  // the search's visit mark; not owned
};
