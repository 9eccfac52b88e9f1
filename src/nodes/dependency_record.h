#pragma once
// The dependency record of a geometry node, made on first use: the node it hangs on as a base, the
// constraint and radius nodes that depend on it (used as a third geometry and the like) and the
// nodes attached to it. Plain data owned by the geometry node; both arrays keep insertion order and
// hold no duplicates. The dependent-constraint array grows by about a third and shrinks to seven
// eighths once it is at most three quarters full; the attached-node array grows by one and never
// shrinks. A large dependent-constraint array (a shared fixed line that every part of a sketch
// refers to) also keeps a side index, so membership and the place of a node are found without a
// sweep, and a removal from its middle leaves a hole rather than moving the rest; the index never
// changes the order of the live entries or the capacity.

#include <cstdint>

#include "manager/stack.h"

class ZRV2_node;
class ZRV2_g_node;
class ZRV2_v_node;
class ZRV2_flag;
struct zrv2_constraint_index;

struct zrv2_pointer_set {
  zrv2_pointer_set() = default;
  ~zrv2_pointer_set() { clear(); }
  zrv2_pointer_set(const zrv2_pointer_set&) = delete;
  zrv2_pointer_set& operator=(const zrv2_pointer_set&) = delete;

  // Frees both arrays (and the side index); the counts and capacities become 0 with them. The base
  // stays.
  void clear();

  // ---- Dependent constraints ----
  // Ignores null and a node already present. The first addition makes room for 2 entries; a full
  // array grows to max(floor(4 * capacity / 3), capacity + 1).
  void add_constraint(ZRV2_v_node* node);
  // Ignores null and an empty set. In place when 4 * count > 3 * capacity or capacity < 3;
  // otherwise the capacity first shrinks to max(2, floor(7 * capacity / 8)) (the block itself is
  // kept until the next growth or clear). The count drops only when the node was present. Order of
  // the others is kept.
  void remove_constraint(ZRV2_v_node* node);
  // Null outside 0..count - 1.
  ZRV2_v_node* constraint_at(int index) const;
  // Where the node stands among the dependent constraints; -1 when absent (or null).
  int constraint_position(ZRV2_v_node* node) const;

  // ---- Attached nodes ----
  // Ignores null and a node already present; a full array grows by exactly one entry.
  void add_attached(ZRV2_g_node* node);
  // Removes the first occurrence; later entries shift down.
  void remove_attached(ZRV2_g_node* node);
  // Null outside 0..count - 1.
  ZRV2_g_node* attached_at(int index) const;

  // ---- Base node ----
  // Stores the base and has the base add `attaching` to its own attached nodes.
  void set_base_node(ZRV2_g_node* base, ZRV2_g_node* attaching);
  // With a base set: the base drops `attaching` from its attached nodes and the base is cleared.
  void release_base_node(ZRV2_g_node* attaching);
  // 0 without a base; else 1, with the base and its serial number written where asked.
  int base_enquiry(ZRV2_g_node** out_base, int* out_serial) const;

  // ---- Enumerations (the first `capacity` qualifying entries are written where asked; the
  //      count returned includes those beyond the capacity) ----
  // Dimension nodes among the dependent constraints, except profile-owned ones that are not profile
  // loops; each with its dimension data's application pointer.
  int dependent_dimensions(int capacity, ZRV2_v_node** out_nodes, void** out_pointers) const;
  // Radius nodes among the dependent constraints, each with its application pointer.
  int dependent_r_nodes(int capacity, ZRV2_v_node** out_nodes, void** out_pointers) const;

  // Every attached node not yet marked by the flag, then every node that a dependent dimension
  // depends on that is neither marked nor `exclude`: marked (the flag's note_marked is the
  // visitor's accept step), pushed on the stack, and written out with its serial number while the
  // capacity lasts. Returns the number of nodes reached.
  int collect_dependants(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity, ZRV2_node* exclude,
                         ZRV2_node** out_nodes, int* out_serials) const;

  ZRV2_g_node* base_node = nullptr;  // the node this one is attached to; not owned
  // The dependent constraint and radius nodes: `constraints` points at the first live entry inside
  // the owned block, so that taking entries off the front (a shared line giving up its dependants
  // one after another) moves the start rather than the rest of the array. While the side index is
  // kept, the entries from `constraints` on are constraint_count live ones in order with
  // constraint_holes null slots among them (never first or last); read them with constraint_at.
  ZRV2_v_node** constraints = nullptr;
  std::int32_t constraint_count = 0;  // live entries
  std::int32_t constraint_holes = 0;  // null slots among them; 0 without the side index
  std::int32_t constraint_capacity = 0;
  ZRV2_v_node** constraint_block = nullptr;  // owned; constraint_block_size entries
  std::int32_t constraint_block_size = 0;
  ZRV2_g_node** attached = nullptr;  // owned; the attached nodes
  std::int32_t attached_count = 0;
  std::int32_t attached_capacity = 0;
  zrv2_constraint_index* constraint_index = nullptr;  // owned; made while the array is large
};
