#pragma once
// ARC_LENGTH dimension: the length of the arc of a circle between two points on it. At the set-up
// of an evaluation it is replaced by internal nodes (radial lines through the points, a RADIUS
// variable on the circle, an ANGLE variable between the radial lines and the equation
// length - radius x angle = 0) and released as PRUNED. The arc may wind more than once: the
// dimension keeps a winding angle, started from the application when it gives one.

#include <cstdint>

#include "nodes/d_node.h"
#include "nodes/geometry/int_geometry.h"

class ZRV2_arc_length_equation;
class ZRV2_e_node;
class ZRV2_variable_g_node;
class ZRV2_model_statistics;
class ZRV2_solve_state;

class ZRV2_arc_length_d_node : public ZRV2_d_node {
 public:
  // Between the points `first` and `second` on `circle`, in `list`.
  ZRV2_arc_length_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* circle_,
                         ZRV2_node_list* list, void* application_pointer);

  // Leaves the circle's dependent constraints, then the d_node erase.
  void erase() override;
  // The base result combined with the public status of the angle variable's driver.
  int combined_public_status(int value) override;
  // Base refresh; winding angle from the application (pi without an answer); the angle variable follows.
  void refresh_dimension_data() override;
  // Forgets the structure, then the base operation.
  void reattach_ends() override;
  // Base; then each active term of the equation is released and its variable re-queued.
  void mark_pruned() override;
  void requeue_ends() override {}
  // The arc length on the current geometry; 1.
  int measure_value(double* out) override;
  // radius variable x equation angle with the structure, else measure_value.
  int current_value(ZRV2_manager_globals* context, double* out) override;
  int is_satisfiable() override;
  // The winding angle follows the angle variable; a move is reported to the application.
  void update_arc_length() override;
  ZRV2_g_node* get_arc_length_node() override { return circle; }
  double arc_length_value() override;
  ZRV2_d_node* as_arc_length_d_node() override { return this; }
  // The arc length for the application's start value on the owners' geometry; 2.
  int curve_length_value(double* out) override;

  // 3 when variable-driven, else the joint fixing class of the points and the circle.
  int arc_solving_class();
  // The two points and the circle (the circle left out when it is one of the points or internal).
  int count_arc_dependencies(int capacity, ZRV2_g_node** nodes, int* serials);
  // Builds the structure (see the source); 1 when built.
  int build_equation(ZRV2_node_list* to_place, ZRV2_node_list* internal_constraints, ZRV2_node_list* equations,
                     ZRV2_node_list* radius_dimensions);
  // Signed angle in (-pi, pi] from the first point's radius to the second's.
  double current_arc_angle();
  // The arc length for the reference angle `a` (the equation's angle or the winding angle).
  double arc_length_for(double a);

  ZRV2_g_node* circle = nullptr;                 // not owned
  ZRV2_arc_length_equation* equation = nullptr;  // owned by equation_node
  double winding_angle;                          // radians; pi without a start value
  std::int32_t has_winding_angle = 0;
  ZRV2_e_node* equation_node = nullptr;  // internal; in the system's equation list
  ZRV2_variable_g_node* angle_variable = nullptr;
  ZRV2_variable_g_node* radius_variable = nullptr;
};

// `angle` moved by whole turns to lie nearest `reference` (moved towards zero by the angular
// resolution before rounding half away from zero).
double zrv2_unwrap_angle_near(ZRV2_d_node* constraint, double angle, double reference);
// True when the point is coincident with the circle, or the fixed geometries both reach through
// identity links coincide.
bool zrv2_point_on_circle(ZRV2_g_node* point, ZRV2_g_node* circle);
// The internal radial line node for `end_point` of the dimension.
ZRV2_g_node* zrv2_make_arc_length_line(ZRV2_d_node* dimension, ZRV2_g_node* end_point, ZRV2_g_node* circle, int level,
                                       ZRV2_node_list* list, ZRV2_model_statistics* counts,
                                       ZRV2_manager_globals* context);
