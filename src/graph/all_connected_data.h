#pragma once
// The visitor of the all-connected graph searches, as far as the node steps use it: the stop test,
// the visit mark the search marks nodes with, and the accept hook for geometry nodes. Searches
// derive from it and override the hooks; the base stops nowhere and accepts every node.

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_s_node;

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

  ZRV2_flag* mark;  // the search's visit mark; not owned
};
