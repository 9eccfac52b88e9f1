#pragma once
// Chirality-change requests: a pending move of a dimension to its other solution relative to two
// geometries, kept in the dimension system's f_node list until an evaluation set-up applies it. The
// constraint, circle and geometries are not owned and must outlive the request; the pattern-value
// r_node that the constraint drives keeps a back-pointer to the request, cleared on destruction.

#include <cstdint>

#include "nodes/node.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_idimension_system;
class ZRV2_r_node;

class ZRV2_f_node : public ZRV2_node {
 public:
  // A request on `constraint` (relative to `circle`, or none) in `list`; finds the first r_node of the
  // system's r-node list whose pattern value the constraint governs and sets its back-pointer.
  ZRV2_f_node(ZRV2_d_node* constraint, ZRV2_g_node* circle, ZRV2_node_list* list, ZRV2_idimension_system* system);
  ~ZRV2_f_node() override;

  // Whether the change is possible now.
  virtual bool can_change_chirality();
  // Applies the change when it is possible: flips the constraint, lets its end node choose again and
  // negates the pattern value's sign.
  virtual void change_chirality();

  std::uint8_t applied = 0;                   // set once the system took the change into account
  ZRV2_d_node* constraint = nullptr;          // not owned
  ZRV2_r_node* pattern_value_node = nullptr;  // not owned; holds a back-pointer to this node
  ZRV2_g_node* circle = nullptr;              // not owned
};

// A request on one distance of an EQUAL_DISTANCE constraint: the member between the two geometries.
class ZRV2_equal_f_node : public ZRV2_f_node {
 public:
  ZRV2_equal_f_node(ZRV2_d_node* constraint, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list,
                    ZRV2_idimension_system* system);

  bool can_change_chirality() override;
  void change_chirality() override;

  ZRV2_g_node* first_geometry = nullptr;   // not owned
  ZRV2_g_node* second_geometry = nullptr;  // not owned
  ZRV2_d_node* plain_distance = nullptr;   // rewritten by each test
};

// The end node of a flipped constraint chooses its solution again (first active end, else second).
void zrv2_rechoose_end_solution(ZRV2_d_node* constraint);
