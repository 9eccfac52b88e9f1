#pragma once
// ZRV2_ic_node: one interpolation condition of a spline (a point the spline passes through, a first
// or second derivative, a curvature, a derivative direction or length at a parameter). It records
// its type, how long it lasts, the constraint that owns it, the parameter where it holds, the node
// linked to it (the point or direction node) and up to two variable nodes (lengths, curvatures).
// Owned by its spline node; the nodes it names are not owned.

#include "foundation/values/vector_2d.h"

class ZRV2_d_node;
class ZRV2_g_node;

class ZRV2_ic_node {
 public:
  // The condition's current target vector in the solve state (a derivative, or a length or
  // curvature in x), as the spline last stored it.
  ZRV2_vector_2d& position(ZRV2_vector_2d& out, const void* solve_state) const;

  int type() const { return type_; }            // ZRV_BS_ITYPE_*
  int duration() const { return duration_; }    // ZRV_BS_IDURATION_*
  ZRV2_d_node* d_node() const { return d_node_; }
  double parameter() const { return parameter_; }
  ZRV2_g_node* spline_g_node_link() const { return linked_; }
  ZRV2_g_node* first_v_node() const { return first_v_; }
  ZRV2_g_node* second_v_node() const { return second_v_; }
  // Whether the condition has two variable nodes (second derivatives given by two values).
  bool has_two_v_nodes() const { return two_v_nodes_; }
  // The condition parameter update.
  void set_parameter(double parameter) { parameter_ = parameter; }

  // Set-up by the spline that owns the condition.
  void set_type(int type, int duration) {
    type_ = type;
    duration_ = duration;
  }
  void set_nodes(ZRV2_d_node* constraint, ZRV2_g_node* linked, ZRV2_g_node* first_v, ZRV2_g_node* second_v,
                 bool two_v_nodes) {
    d_node_ = constraint;
    linked_ = linked;
    first_v_ = first_v;
    second_v_ = second_v;
    two_v_nodes_ = two_v_nodes;
  }
  void set_target(const ZRV2_vector_2d& target) { target_ = target; }

 private:
  int type_ = 0;
  int duration_ = 0;
  ZRV2_d_node* d_node_ = nullptr;
  double parameter_ = 0.0;
  ZRV2_g_node* linked_ = nullptr;
  ZRV2_g_node* first_v_ = nullptr;
  ZRV2_g_node* second_v_ = nullptr;
  bool two_v_nodes_ = false;
  ZRV2_vector_2d target_;
};
