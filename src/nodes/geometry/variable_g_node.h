#pragma once
// A variable of the application's equations as a geometry node of kind NUMBER. It carries the
// variable's value and keeps, in its cf_links list, one curve-function link per equation term over it
// and the link of the value node that drives it (if any). It owns that list and erases its links
// when it is erased.

#include "nodes/geometry_node.h"

class ZRV2_cf_node;
class ZRV2_d_node;
class ZRV2_e_node;
class ZRV2_v_node;

class ZRV2_variable_g_node : public ZRV2_g_node {
 public:
  // Over the application's variable (null for a variable made for a value node), linked at the head
  // of `list`. With a driving value node, that node's variable link is made here and the value is
  // the node's value.
  ZRV2_variable_g_node(void* variable, ZRV2_node_list* list, ZRV2_v_node* driving, ZRV2_model_statistics* statistics,
                       ZRV2_manager_globals* context);

  // Erases every link of cf_links (the equations drop their terms, a driving node its link), frees
  // the list, then erases as a geometry node.
  void erase() override;
  ZRV2_g_node* is_variable() const override { return const_cast<ZRV2_variable_g_node*>(this); }
  ZRV2_g_node* as_variable() override { return this; }
  // ---- graph searches (graph/search_steps.cpp) ----
  // Search step: the mark test; then each curve-function link the visitor follows (a constraint's
  // representative visited directly, any other value node as a new root); then each end link the
  // visitor follows, the far node offered over the partner link. No after_visit.
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;
  // ---- end graph searches ----

  // A new link of the value node in cf_links (made when missing); the value node's variable link.
  ZRV2_cf_node* make_cf_node(ZRV2_v_node* value_node);
  // A new term (coefficient x this variable) of the equation, pushed on its term stack; null for a
  // null equation or a non-finite coefficient.
  ZRV2_cf_node* add_equation_term(ZRV2_e_node* equation, double coefficient);
  // The first link of cf_links whose value node is `node`; null when none.
  ZRV2_ap_node* find_link_of(const ZRV2_v_node* node) const;
  // 1 when a value node drives the variable.
  int is_driven_by_dimension() const { return driving != nullptr ? 1 : 0; }

  // ---- Relation enquiries (nodes/relation_enquiries.cpp) ----
  // The driving constraint (active link, main constraint list), then the record's constraints.
  int list_attached_nodes(int capacity, ZRV2_v_node** nodes, void** handles) override;
  // The driving r_node (active link, main r_node list): 0 or 1.
  int list_attached_nodes_2(int capacity, ZRV2_v_node** nodes, void** handles) override;
  // The equations among the curve-function links.
  int list_dependency_equations(int capacity, ZRV2_v_node** nodes, void** handles) override;
  // ---- end relation enquiries ----

  double value = 0.0;              // the variable's current value; the terms read it
  ZRV2_v_node* driving = nullptr;  // the value node whose value the variable carries; not owned

 private:
  ZRV2_cf_node_list* ensure_cf_links();
};

// The current value of a variable node; 0 for null or a node of another kind.
double zrv2_variable_value(ZRV2_g_node* node);

// The value node's erase notice to its variable: the node's variable link is erased from the
// variable's list and the variable, when the node drove it, is driven no longer. Nothing without a
// variable link.
void zrv2_detach_variable_link(ZRV2_v_node* node);

// ---- list passes: driving constraint ----
// The constraint that drives the variable node (its driving value node when that is a d_node); null
// for null, a node of another kind, or a variable driven by no constraint.
ZRV2_d_node* zrv2_variable_driving_d_node(ZRV2_g_node* node);
// ---- end list passes ----
