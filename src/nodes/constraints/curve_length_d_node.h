#pragma once
// CURVE_LENGTH dimension: the length of a curve between two help parameters on it (both ends are
// the curve). It owns a solve object, an internal NOT_GEOMETRY g_node that joins the resolution
// queues: when resolvable it keeps one help parameter and computes the other so that the length
// between them equals the dimension's value (both when neither is placed).

#include "nodes/d_node.h"
#include "nodes/geometry_node.h"

class ZRV2_curve_length_solve_object;
class ZRV2_p_node;

class ZRV2_curve_length_d_node : public ZRV2_d_node {
 public:
  ZRV2_curve_length_d_node(ZRV2_dimension* holder, ZRV2_g_node* curve, ZRV2_node_list* list, void* application_pointer);

  // Erases the solve object, then the d_node erase.
  void erase() override;
  // Visits the solve object, then the base step.
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;
  // Makes the solve object when missing and resets it, then the base reset.
  void reset_for_evaluation(int argument) override;
  // Base; the solve object becomes RESOLVED with solve mark -1.
  void mark_pruned() override;
  // The representative re-queues the solve object and the first end's solving node.
  void requeue_ends() override;
  // The curve length between the two current help parameters.
  int measure_value(double* out) override;
  // The two help parameters that satisfy the length.
  int get_two_values(double* first, double* second) override;
  // The solved help parameters become the dimension's help parameters.
  void update_alignment() override;
  // The length between the application's help parameters: 2, or 1 when it cannot be computed.
  int curve_length_value(double* out) override;
  int satisfied_status() override;
  ZRV2_g_node* get_curve_length_node() override;

  // The equation count from the two help parameters (-1, 0 or -f); returns it.
  int compute_orientation_sense();
  int curve_solving_class();
  // The help-parameter nodes of the first and second end (null when missing).
  ZRV2_p_node* first_help() const;
  ZRV2_p_node* second_help() const;

  ZRV2_curve_length_solve_object* solve_object = nullptr;  // owned; erased with the dimension
};

class ZRV2_curve_length_solve_object : public ZRV2_g_node {
 public:
  ZRV2_curve_length_solve_object(ZRV2_curve_length_d_node* dimension_, ZRV2_node_list* list,
                                 ZRV2_model_statistics* statistics, ZRV2_manager_globals* context);

  // Clears the dimension's pointer, then the g_node erase.
  void erase() override;
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;
  // 4 (resolvable) or 0.
  int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                             int look_ahead = 1) override;
  int resolve(ZRV2_node_list* resolved = nullptr, ZRV2_node_list* unknown = nullptr,
              ZRV2_node_list* kit_constraints = nullptr) override;
  // -1, 1 or 3.
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1) override;
  int evaluate_constraints(evaluate_record& record) override;
  bool is_collectable() override { return true; }

  ZRV2_curve_length_d_node* dimension = nullptr;  // not owned
  std::int32_t solve_mark = -1;                   // 1 the second help parameter stays, 0 the first, -1 none
};

// Erases the dimension's solve object and clears the pointer.
void zrv2_drop_curve_length_solve_object(ZRV2_d_node* constraint);
