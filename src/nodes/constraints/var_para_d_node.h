#pragma once
// PARAMETER_VALUE constraint that ties the help parameter of a p_node used in equations to a new
// variable g_node, so that the equations are solved over the variable like any other. Ends: the
// g_node that owns the p_node (the curve) and the g_node at the other end of the p_node's constraint.

#include "nodes/d_node.h"

class ZRV2_p_node;
class ZRV2_idimension_system;
class ZRV2_manager_globals;

class ZRV2_var_para_d_node : public ZRV2_d_node {
 public:
  // In `list`, kind PARAMETER_VALUE without dimension; `p_node` and its constraint must be valid.
  ZRV2_var_para_d_node(ZRV2_p_node* p_node, ZRV2_g_node* curve, ZRV2_g_node* far_end, ZRV2_node_list* list);

  int is_variable_parameter() override { return 1; }
  ZRV2_node* get_var_para_node() override;

  ZRV2_p_node* help_point_node = nullptr;  // not owned
};

// The class of variable-driven constraints that a PARAMETER_VALUE tie answers.
inline constexpr int kVarParaSolvingClass = 3;

// Turns the help parameter of `p_node` (pncf terms, constraint not NORMAL) into a variable driven by
// a new PARAMETER_VALUE tie in `list`, and mirrors every pncf term by a cfp term of the variable.
// The variable node, or null when nothing was made.
ZRV2_g_node* zrv2_make_parameter_variable(ZRV2_p_node* p_node, ZRV2_node_list* list, ZRV2_node_list* variable_list,
                                          ZRV2_manager_globals* context);
// Flag 0x80 of the constraint: its help parameter is a solver variable.
int zrv2_has_parameter_variable(const ZRV2_d_node* d);
