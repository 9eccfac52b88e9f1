#pragma once
// Copy nodes of a partly resolved geometry node: each stands for a part of its source (direction,
// position or radius known) and takes over the constraints that determine that part; an internal
// constraint ties the source to it. Each is made in the given list with a copy proxy of the source's
// geometry; the list owns it like any node.

#include "nodes/geometry_node.h"

// A copy whose direction is known: keeps the source's direction class, new identity class.
class ZRV2_angular_g_node : public ZRV2_g_node {
 public:
  ZRV2_angular_g_node(ZRV2_g_node* source_, ZRV2_node_list* list);
  ZRV2_g_node* get_base_node() override { return source; }

  ZRV2_g_node* source = nullptr;             // not owned
  ZRV2_h_node* source_first_link = nullptr;  // the source's first end link when made; not owned
  ZRV2_d_node* tie = nullptr;                // the internal PARALLEL from the source; not owned
};

// A copy whose position is known: keeps the radius class, new identity and location classes.
class ZRV2_position_g_node : public ZRV2_g_node {
 public:
  ZRV2_position_g_node(ZRV2_g_node* source_, ZRV2_node_list* list);
  ZRV2_g_node* get_base_node() override { return source; }

  ZRV2_g_node* source = nullptr;  // not owned
  ZRV2_d_node* tie = nullptr;     // the internal constraint from the source; not owned
};

// A copy whose radius is known: keeps the location class, new identity and radius classes.
class ZRV2_radius_g_node : public ZRV2_g_node {
 public:
  ZRV2_radius_g_node(ZRV2_g_node* source_, ZRV2_node_list* list);

  ZRV2_g_node* source = nullptr;  // not owned
};

// A fixed copy of a g_node, in its source's identity class.
class ZRV2_fix_g_node : public ZRV2_g_node {
 public:
  ZRV2_fix_g_node(ZRV2_g_node* source_, ZRV2_node_list* list);
  int is_fix_node() override { return 1; }

  ZRV2_g_node* source = nullptr;  // not owned
};
