#pragma once
// Rules that recompute the geometry of a kit-made auxiliary node (a centre point, a helper line)
// from the nodes it is derived from. The auxiliary node owns its rule and runs it each time it
// applies its transform records; a rule never owns its sources.

#include <cstdint>

class ZRV2_geometry;
class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_solve_state;
class ZRV2_node_list;
class ZRV2_idimension_system;
class ZRV2_manager_globals;
struct ZRV2_vector_2d;

class ZRV2_int_geometry_base {
 public:
  ZRV2_int_geometry_base() = default;
  virtual ~ZRV2_int_geometry_base() = default;
  ZRV2_int_geometry_base(const ZRV2_int_geometry_base&) = delete;
  ZRV2_int_geometry_base& operator=(const ZRV2_int_geometry_base&) = delete;

  // Writes the auxiliary geometry into `target` through its data setters; nothing in the base (a
  // geometry that is never recomputed).
  virtual void compute_geometry(ZRV2_geometry* /*target*/, ZRV2_solve_state* /*state*/, int /*flag*/) {}
  virtual int is_dir_dist_line() { return 0; }
  virtual int is_normal_line() { return 0; }
};

// The centre of a circle or ellipse node: its reference point under the current transform.
class ZRV2_ig_concentric_point : public ZRV2_int_geometry_base {
 public:
  explicit ZRV2_ig_concentric_point(ZRV2_g_node* source_) : source(source_) {}
  // Nothing when the target or the source's geometry is missing.
  void compute_geometry(ZRV2_geometry* target, ZRV2_solve_state* state, int flag) override;

  ZRV2_g_node* source;  // not owned
};

// The line through the first point towards the second; coincident points give direction (1, 0).
class ZRV2_ig_pp_line : public ZRV2_int_geometry_base {
 public:
  ZRV2_ig_pp_line(ZRV2_g_node* first_, ZRV2_g_node* second_) : first(first_), second(second_) {}
  void compute_geometry(ZRV2_geometry* target, ZRV2_solve_state* state, int flag) override;

  ZRV2_g_node* first;   // not owned
  ZRV2_g_node* second;  // not owned
};

// The point of a curve at a parameter.
class ZRV2_ig_spline_parameter_point : public ZRV2_int_geometry_base {
 public:
  ZRV2_ig_spline_parameter_point(ZRV2_g_node* curve_, double parameter_) : curve(curve_), parameter(parameter_) {}
  void compute_geometry(ZRV2_geometry* target, ZRV2_solve_state* state, int flag) override;

  ZRV2_g_node* curve;  // not owned
  double parameter;
};

// The axis midway between two lines, along the first line.
class ZRV2_ig_symmetry_axis : public ZRV2_int_geometry_base {
 public:
  ZRV2_ig_symmetry_axis(ZRV2_g_node* first_, ZRV2_g_node* second_) : first(first_), second(second_) {}
  void compute_geometry(ZRV2_geometry* target, ZRV2_solve_state* state, int flag) override;

  ZRV2_g_node* first;   // not owned
  ZRV2_g_node* second;  // not owned
};

// The line through the measured point of a DISTANCE at one end, across the measuring direction.
class ZRV2_ig_dir_dist_line : public ZRV2_int_geometry_base {
 public:
  ZRV2_ig_dir_dist_line(ZRV2_d_node* distance_, std::int32_t end_selector_, std::int32_t reversed_)
      : distance(distance_), end_selector(end_selector_), reversed(reversed_) {}
  void compute_geometry(ZRV2_geometry* target, ZRV2_solve_state* state, int flag) override;
  int is_dir_dist_line() override { return 1; }

  ZRV2_d_node* distance;      // not owned
  std::int32_t end_selector;  // nonzero: the first end
  std::int32_t reversed;      // nonzero: the direction is reversed
};

// The line of a NORMAL constraint; its geometry is set by the NORMAL rules of the pruning.
class ZRV2_ig_normal_line : public ZRV2_int_geometry_base {
 public:
  ZRV2_ig_normal_line(ZRV2_d_node* normal_, std::int32_t value_) : normal(normal_), value(value_) {}
  int is_normal_line() override { return 1; }

  ZRV2_d_node* normal;  // not owned
  std::int32_t value;
};

// The point of a NORMAL constraint; its geometry is set by the NORMAL rules of the pruning.
class ZRV2_ig_normal_point : public ZRV2_int_geometry_base {
 public:
  ZRV2_ig_normal_point(ZRV2_d_node* normal_, std::int32_t value_) : normal(normal_), value(value_) {}

  ZRV2_d_node* normal;  // not owned
  std::int32_t value;
};

// ZRV2_ig_tangent_point, the tangency point of two equal-derivative constraints on a curve, is
// declared with those constraints (nodes/constraints/equal_derivative_d_node.h).
// The radial line from a circle's centre through a point; nothing is written when the point lies
// within the linear resolution of the centre.
class ZRV2_ig_arc_length_line : public ZRV2_int_geometry_base {
 public:
  ZRV2_ig_arc_length_line(void* arc_length_data_, ZRV2_g_node* circle_, ZRV2_g_node* point_)
      : arc_length_data(arc_length_data_), circle(circle_), point(point_) {}
  void compute_geometry(ZRV2_geometry* target, ZRV2_solve_state* state, int flag) override;

  void* arc_length_data;  // the arc-length node's data; not owned
  ZRV2_g_node* circle;    // not owned
  ZRV2_g_node* point;     // not owned
};

// A fixed internal LINE through `point` along `direction` at `level` in `list`, with a rule that
// never recomputes it. Null without a system.
ZRV2_g_node* zrv2_make_fixed_auxiliary_line(const ZRV2_vector_2d& direction, const ZRV2_vector_2d& point, int level,
                                            ZRV2_node_list* list, ZRV2_idimension_system* system,
                                            ZRV2_manager_globals* context);
