#pragma once
// ZRV2_handle_registry: the nodes a manager has handed to the application as handles (geometry,
// variable, dimension, radius, equation and parameter nodes made through its add functions). A node
// erased with something it depends on (a spline with its control point, an offset with its curve)
// leaves the application holding its handle; the registry lets every later call tell such a handle
// from a live node without reading the freed node. A node knows its registry and leaves it from its
// destructor, so the set never holds a node that is gone. Owned by the manager, which outlives its
// nodes.
//
// The addresses are kept in an open-addressed table (linear probing, at most half full, a removal
// shifting its followers back), so entering and forgetting a node allocate nothing but the table's
// occasional doubling: a model of many parts enters and forgets one node per handle.

#include <cstddef>
#include <cstdint>
#include <memory>

class ZRV2_s_node;

class ZRV2_handle_registry {
 public:
  ZRV2_handle_registry() = default;
  // Every node still entered forgets the registry (no node points at a registry that is gone).
  ~ZRV2_handle_registry();
  ZRV2_handle_registry(const ZRV2_handle_registry&) = delete;
  ZRV2_handle_registry& operator=(const ZRV2_handle_registry&) = delete;

  // Enters a node handed to the application; null does nothing. Returns the node.
  template <class Node>
  Node* hand_out(Node* node) {
    enter(node);
    return node;
  }
  // Entering a node twice keeps one entry. std::bad_alloc passes through when the table cannot grow
  // (the node is then not entered).
  void enter(ZRV2_s_node* node);
  // Called by the node's destructor; the node stops pointing at the registry.
  void forget(ZRV2_s_node* node);
  // True when the node was handed out and is not yet destroyed. Compares addresses only: the node is
  // never read, so the handle of an erased node is answered safely (the conversion of a handle to its
  // status-node base is a fixed offset, not a read).
  bool is_live(const ZRV2_s_node* node) const;
  // Lets every entered node go at once, for a teardown in which they are all about to be destroyed:
  // each node stops pointing at the registry (so its destructor does not look itself up) and the
  // registry is empty afterwards (no handle is live).
  void release_all();
  // How many nodes are entered.
  std::size_t count() const { return count_; }

 private:
  std::size_t home_of(const ZRV2_s_node* node) const;
  // The slot holding the node, or the empty slot that ends its probe run.
  std::size_t slot_of(const ZRV2_s_node* node) const;
  void grow();

  std::unique_ptr<const ZRV2_s_node*[]> slots_;  // null = empty; capacity_ slots
  std::size_t capacity_ = 0;                     // zero or a power of two
  std::size_t count_ = 0;                        // entered nodes
};
