#pragma once
// Memories of the previous evaluation request of a dimension system, so that a repeated request (the
// same geometry moved or changed with the same parameters) can reuse cached state. Each dimension
// system holds one of each (the evaluation request and, inside the drag record, the move call); they
// own their arrays and never the nodes they name.

#include <vector>

class ZRV2_g_node;

// The geometry nodes and mode of the last evaluation request.
class ZRV2_evaluated_node_memory {
 public:
  // Mode 1, no nodes.
  void init();
  // Frees the array.
  void destroy();
  // Frees the array (count 0, the mode stays); returns 0.
  int clear();
  // Forgets the old nodes and copies the given ones (none when count is 0 or less, or nodes is null).
  void store(int mode_, int count, ZRV2_g_node* const* nodes_);
  // 1 for another mode, 2 for another count or a node not remembered, 0 for the same request (the
  // same nodes in any order). Membership is decided under a reset mark of the remembered nodes'
  // context, cleared again before the answer.
  int compare(int mode_, int count, ZRV2_g_node* const* nodes_) const;
  // Removes every occurrence of the node.
  void forget_node(ZRV2_g_node* node);

  int count() const { return static_cast<int>(nodes.size()); }

  int mode = 1;
  std::vector<ZRV2_g_node*> nodes;  // not owned
};

// The moved nodes and parameters of the last move call. A node counts as the same only while its
// serial number is the one remembered, so a node erased and made again never matches.
class ZRV2_move_call_memory {
 public:
  // p1 = 0, p2 = 1, p3 = 1, p4 = 0, kind 0, nothing remembered.
  void init();
  void destroy();
  // Remembers the call: kind 5 when p4 is non-zero, else 3; with count 0 or less, or no nodes, no node
  // is kept (the room stays). A null code array remembers code 0 for every node.
  void store(int count, ZRV2_g_node* const* nodes_, const int* codes_, int p1_, int p2_, int p3_, int p4_);
  // The call repeats the remembered one: same p1, p2, p3, the last evaluation kind 3 or 5, the last
  // move state 1-3, and the same nodes (pointer, code and current serial number) in the same order.
  // A positive count without nodes never matches.
  bool matches(int last_kind, int last_move_state, int count, ZRV2_g_node* const* nodes_, const int* codes_, int p1_,
               int p2_, int p3_) const;

  int capacity() const { return static_cast<int>(nodes.capacity()); }
  int count() const { return static_cast<int>(nodes.size()); }

  int kind = 0;
  std::vector<ZRV2_g_node*> nodes;  // not owned
  std::vector<int> ids;             // each node's serial number when remembered
  std::vector<int> codes;           // the caller's code per node
  int p1 = 0, p2 = 1, p3 = 1, p4 = 0;
};
