#pragma once
// The canonical ordering of geometry nodes as values read once. A sort reads every node's key before
// it starts, so its comparisons touch neither the nodes nor their geometry again (the shape rule
// otherwise recomputes both reference points through their transforms at every comparison);
// ZRV2_g_node::compare reads the same keys, so both orderings are one rule.

#include <cstdint>

class ZRV2_g_node;
class ZRV2_node;
struct ZRV2_manager_globals;

struct ZRV2_g_node_order_key {
  std::int32_t fixed = 0;         // 1 for a fixed node
  std::int32_t kind = 0;          // the geometry kind
  std::int32_t links = 0;         // end links, active or not
  std::int32_t radius_links = 0;  // radius links, active or not
  std::int32_t variable = 0;      // 1 for a variable node
  double value = 0.0;             // a variable's value
  // Shape rule, filled by zrv2_g_node_order_shape.
  std::int32_t shape = 0;         // kOrderShape... below
  std::int32_t has_geometry = 0;  // the node has a geometry object (shapes compare only between two)
  std::int32_t has_context = 0;   // the geometry has a context (the first node's gives the tolerances)
  std::int32_t members = 0;       // member count of a set
  double linear = 0.0;            // linear and angular resolution of the geometry's context
  double angular = 0.0;
  double values[5] = {};  // the shape values in the order the rule compares them
};

// Fills the head of the key: fixity, kind, link counts and the variable's value.
void zrv2_g_node_order_head(ZRV2_g_node* g, ZRV2_g_node_order_key& key);
// Fills the shape part of a key whose head is filled (it reads the kind from the head).
void zrv2_g_node_order_shape(ZRV2_g_node* g, ZRV2_g_node_order_key& key);
// The whole key of g, head and shape: from the open key scope when there is one (read once there).
void zrv2_g_node_order_key(ZRV2_g_node* g, ZRV2_g_node_order_key& key);
// The ordering of two filled keys: 1 when a stands below b, -1 when above, 0 when they tie. Equal
// to ZRV2_g_node::compare of the nodes the keys were read from, while those nodes do not change.
int zrv2_compare_g_node_order_keys(const ZRV2_g_node_order_key& a, const ZRV2_g_node_order_key& b);

// The ordering of constraints, and of their end links, read once the same way: ZRV2_d_node::compare
// (and ZRV2_ap_node::compare of two end links, which compares their constraints) is the kind, then the
// first ends, then the second ends in the canonical ordering. An end's key is read when a comparison
// first needs it (its shape when the heads tie), as ZRV2_g_node::compare reads it, and once only: a
// comparison that the kinds decide touches no end.
struct ZRV2_link_order_key {
  static constexpr std::int32_t kNone = 0;        // neither: such a node sorts by compare
  static constexpr std::int32_t kLink = 1;        // an end link of a constraint node
  static constexpr std::int32_t kConstraint = 2;  // a constraint node
  std::int32_t category = kNone;
  std::int32_t kind = 0;         // the constraint kind
  ZRV2_g_node* first = nullptr;  // the constraint's home ends; not owned
  ZRV2_g_node* second = nullptr;
  static constexpr std::int32_t kUnread = 0;  // read states of an end's key
  static constexpr std::int32_t kHeadRead = 1;
  static constexpr std::int32_t kShapeRead = 2;
  std::int32_t first_read = kUnread;
  std::int32_t second_read = kUnread;
  // In an open ZRV2_order_key_scope: the kept keys of the ends once looked up, -1 before.
  std::int32_t first_kept = -1;
  std::int32_t second_kept = -1;
  ZRV2_g_node_order_key first_key;
  ZRV2_g_node_order_key second_key;
};

// Fills the key of `node` and answers its category (kNone leaves the rest of the key untouched).
std::int32_t zrv2_link_order_key(ZRV2_node* node, ZRV2_link_order_key& key);
// The ordering of two keys of one category; equal to compare of the nodes they were read from,
// while those nodes, their constraints and their geometry do not change.
int zrv2_compare_link_order_keys(ZRV2_link_order_key& a, ZRV2_link_order_key& b);

// Keys read once for a run of sorts. While a scope is open on this thread, the key of each end the
// link ordering reads, and of each node a geometry sort orders, is read once and kept: an end shared
// by many constraints otherwise has its key, and its shape through its transforms, read again for
// every link list it stands in. A scope is opened only around sorts, which move nodes and links within
// their lists and activate links but change no fixity, kind, link count, variable or position, so a
// kept key equals a fresh read. An inner scope shares the outer one. A context that reads geometry
// from its owner opens none: each read there asks the host, as it did. The table's storage outlives
// the scope (emptied, up to a cap), so the next scope on the thread finds it grown.
class ZRV2_order_key_scope {
 public:
  explicit ZRV2_order_key_scope(const ZRV2_manager_globals* context);
  ~ZRV2_order_key_scope();
  ZRV2_order_key_scope(const ZRV2_order_key_scope&) = delete;
  ZRV2_order_key_scope& operator=(const ZRV2_order_key_scope&) = delete;

 private:
  bool opened_ = false;
};

// Gives back the storage of this thread's key table where it is larger than a small model needs;
// called where a context is deleted. Does nothing while a scope is open.
void zrv2_release_order_key_storage();
