#pragma once
// The curve-function term kinds beyond the plain variable term (ZRV2_cf_node, nodes/e_node.h): the
// term over a help parameter that a PARAMETER_VALUE constraint turned into a variable (cfp), the
// terms of the internal arc-length equation (alcf), the terms over one geometry component (gcf) and
// the numerical solver's working copy of a help-parameter term (pcf). Every kind sits in the
// cf_links list of the g_node it depends on; its owner is the equation.

#include <cstdint>

#include "nodes/e_node.h"

class ZRV2_d_node;
class ZRV2_geometry;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_help_point;
class ZRV2_p_node;
class ZRV2_pncf_node;

// Term over a variable driven by a PARAMETER_VALUE constraint: the help parameter of a p_node on a
// curve. Derivatives use the curve's parameter tolerance and keep bounded curves within limits.
class ZRV2_cfp_node : public ZRV2_cf_node {
 public:
  // In the variable's list, owned by `equation`, standing for `pncf`; the driving PARAMETER_VALUE's
  // p_node and its curve are looked up once here. Pushed on the equation's term stack.
  ZRV2_cfp_node(ZRV2_e_node* equation, ZRV2_ap_node_list* list, std::uint32_t* pool, ZRV2_pncf_node* pncf,
                double* variable_slot);
  int derivative(double* out) override;
  // max(s, |value| s), s = sqrt(the curve's parameter tolerance).
  double step_size(double tolerance) override;
  ZRV2_pncf_node* help_point() override { return pncf_node; }

  ZRV2_pncf_node* pncf_node = nullptr;   // not owned
  ZRV2_p_node* driver_p_node = nullptr;  // the help point of the driving PARAMETER_VALUE; not owned
  ZRV2_geometry* curve = nullptr;        // the geometry that owns that p_node; not owned
};

// Term of the internal arc-length equation L - x k: role 0 the length L, 1 the radius x, 2 the angle k.
class ZRV2_alcf_node : public ZRV2_cf_node {
 public:
  ZRV2_alcf_node(int role_, ZRV2_e_node* equation, ZRV2_ap_node_list* list, std::uint32_t* pool, double* variable_slot);
  // 1 for role 0, -k for role 1, -x for role 2; failure for another role or another equation kind.
  int derivative(double* out) override;

  std::int32_t role = 0;
};

// Term over one component of a point, line, circle, ellipse or curve (see zrv2_gcf_component_value).
class ZRV2_gcf_node : public ZRV2_cf_node {
 public:
  ZRV2_gcf_node(int component_, ZRV2_e_node* equation, ZRV2_ap_node_list* list, std::uint32_t* pool, void* term_handle);
  double quantity_value() override;
  // max(s, value s) with the signed component value, s = sqrt(tolerance).
  double step_size(double tolerance) override;
  // Adds d to the component; 0 when a radius falls below the linear resolution (the step stays).
  int shift_quantity(double d) override;
  // LINE component 1 and component 2 of ellipses and curves.
  int is_angle_component() const;

  std::int32_t component = 0;
};

// The numerical solver's working term over a help parameter, in an e_node's pcf list: the help
// parameter of a p_node's term (pncf), or the help point that a constraint's end link keeps on its
// curve.
class ZRV2_pcf_node : public ZRV2_node {
 public:
  ZRV2_pcf_node(ZRV2_pncf_node* pncf, ZRV2_e_node* equation, ZRV2_node_list* list);
  ZRV2_pcf_node(ZRV2_h_node* end_link, ZRV2_e_node* equation, ZRV2_node_list* list);
  // One-sided difference quotient over the parameter step; 1 when the residuals succeeded.
  int derivative(double* out);
  // Second derivative by this parameter and `other`'s (same node: twice by this one).
  int second_derivative(ZRV2_pcf_node* other, double* out);
  // Mixed derivative with a cf term: the mean of the two cross differences.
  int mixed_derivative(ZRV2_cf_node* cf, double* out);
  // max(s, parameter s), s = sqrt(the curve's parameter tolerance).
  double parameter_step();
  void shift_parameter(double d);
  double parameter_value();

  // The constraint and the curve of the end-link form (null for the pncf form).
  ZRV2_d_node* constraint() const;
  ZRV2_g_node* curve_node() const;

  ZRV2_pncf_node* pncf_node = nullptr;  // not owned
  ZRV2_h_node* end_link = nullptr;      // end-link form: the constraint's link at the curve; not owned
  ZRV2_e_node* equation = nullptr;      // owner; not owned
};

// Erases every working term of the equation's pcf list and drops the list.
void zrv2_erase_help_parameter_terms(ZRV2_e_node* equation);

// The component value of a gcf term for a g_node (0 for kinds above CONIC or a bad index).
double zrv2_gcf_component_value(ZRV2_g_node* g, int component);
// The g_node's cf_links list, made when missing.
ZRV2_cf_node_list* zrv2_ensure_cf_node_list(ZRV2_g_node* g);
// The number of links in the g_node's cf_links (0 without a list).
int zrv2_cf_node_count(ZRV2_g_node* g);
// A new arc-length term of the given role in the variable's cf_links, owned by `equation`.
ZRV2_alcf_node* zrv2_new_alcf_node(int role, ZRV2_e_node* equation, ZRV2_g_node* variable);
// The term's coefficient for the current state (the stored coefficient, or the application's).
double zrv2_cf_term_value(const ZRV2_cf_node* link);
// The application's derivative of the equation by the term's variable; 1 when it answered.
int zrv2_cf_term_derivative(const ZRV2_cf_node* link, double* out);
// Erases every link of the g_node's cf_links (equations drop their terms, a driver its variable
// link) and frees the list.
void zrv2_erase_cf_links(ZRV2_g_node* g);
