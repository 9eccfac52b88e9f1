#pragma once
// Spline computing objects: one per governing constraint of a spline resolved as a whole (method 18).
// Each knows the auxiliary nodes of the spline's interpolation conditions that its constraint drives
// (direction nodes, length and curvature variables), resolves them with the spline and, in the
// compute passes, sets them from the constraint. Owned by their ZRV2_spline_resolved_set.

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_ic_node;
class ZRV2_flag;
class ZRV2_node;
class ZRV2_node_list;

class ZRV2_spline_computing_object {
 public:
  ZRV2_spline_computing_object(ZRV2_g_node* spline, ZRV2_h_node* link) : spline(spline), link(link) {}
  virtual ~ZRV2_spline_computing_object() = default;
  ZRV2_spline_computing_object(const ZRV2_spline_computing_object&) = delete;
  ZRV2_spline_computing_object& operator=(const ZRV2_spline_computing_object&) = delete;

  // Finds the nodes the constraint drives; marks and pushes them. 1 found, 0 not usable.
  virtual int collect_nodes(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack);
  // 1 for the spline node and the nodes this object sets.
  virtual int involves(ZRV2_g_node* node);
  // Resolves the nodes it sets (owner = set). 1 for LINE, CIRCLE, SPLINE partners; else 0.
  virtual int mark_nodes_resolved(ZRV2_node_list* list, int* counter, ZRV2_g_node* set);
  // 1 unchanged, 0 changed, 2 not applicable.
  virtual int compute();

  // The partner node across the governing link.
  ZRV2_g_node* partner() const;

  // Fields, in order.
  ZRV2_g_node* spline = nullptr;
  ZRV2_h_node* link = nullptr;
  void* driven = nullptr;  // the condition driven (ZRV2_ic_node) or the position node (g_node)

 protected:
  ZRV2_ic_node* condition() const { return static_cast<ZRV2_ic_node*>(driven); }
  // The usable condition of the type whose constraint is this link's; null when none.
  ZRV2_ic_node* find_condition(int type, ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack);
  // The nodes of the condition this class sets (up to two).
  virtual int condition_nodes(ZRV2_ic_node* condition, ZRV2_g_node** out);
  virtual int condition_type() const { return -1; }
};

class ZRV2_spline_tangent : public ZRV2_spline_computing_object {
 public:
  using ZRV2_spline_computing_object::ZRV2_spline_computing_object;
  int collect_nodes(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack) override;
  int involves(ZRV2_g_node* node) override;
  int mark_nodes_resolved(ZRV2_node_list* list, int* counter, ZRV2_g_node* set) override;
  int compute() override;

  ZRV2_g_node* direction_node = nullptr;
  ZRV2_g_node* second_node = nullptr;  // a node of the help point's equal-parameter group
  int sense = 1;
};

class ZRV2_spline_equal_dir : public ZRV2_spline_computing_object {
 public:
  using ZRV2_spline_computing_object::ZRV2_spline_computing_object;
  int collect_nodes(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack) override;
  int involves(ZRV2_g_node* node) override;
  int mark_nodes_resolved(ZRV2_node_list* list, int* counter, ZRV2_g_node* set) override;
  int compute() override;

  ZRV2_g_node* second_node = nullptr;
};

class ZRV2_spline_deriv1_dir : public ZRV2_spline_computing_object {
 public:
  using ZRV2_spline_computing_object::ZRV2_spline_computing_object;
  int compute() override;

 protected:
  int condition_nodes(ZRV2_ic_node* condition, ZRV2_g_node** out) override;
  int condition_type() const override;
};

class ZRV2_spline_deriv1_len : public ZRV2_spline_computing_object {
 public:
  using ZRV2_spline_computing_object::ZRV2_spline_computing_object;
  int compute() override;

 protected:
  int condition_nodes(ZRV2_ic_node* condition, ZRV2_g_node** out) override;
  int condition_type() const override;
};

class ZRV2_spline_curvature : public ZRV2_spline_computing_object {
 public:
  using ZRV2_spline_computing_object::ZRV2_spline_computing_object;
  int compute() override;

 protected:
  int condition_nodes(ZRV2_ic_node* condition, ZRV2_g_node** out) override;
  int condition_type() const override;
};

class ZRV2_spline_deriv1 : public ZRV2_spline_computing_object {
 public:
  using ZRV2_spline_computing_object::ZRV2_spline_computing_object;
  int compute() override;

 protected:
  int condition_nodes(ZRV2_ic_node* condition, ZRV2_g_node** out) override;
  int condition_type() const override;
};

class ZRV2_spline_deriv2 : public ZRV2_spline_computing_object {
 public:
  using ZRV2_spline_computing_object::ZRV2_spline_computing_object;
  int compute() override;

 protected:
  int condition_nodes(ZRV2_ic_node* condition, ZRV2_g_node** out) override;
  int condition_type() const override;
};

// Resolves a node driven by a spline condition: RESOLVED, moved to the list, the counter's next
// resolve order, solution code -1, the set as resolving owner; reset flag cleared in phases 4, 5, 8.
void zrv2_mark_condition_node_resolved(ZRV2_g_node* node, ZRV2_node_list* list, int* counter, ZRV2_g_node* set);
// Whether a tangency's position node needs an internal COINCIDENT with the partner.
bool zrv2_tangent_position_needs_coincidence(ZRV2_g_node* position, ZRV2_g_node* partner);
