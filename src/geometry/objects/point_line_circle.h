#pragma once
// The four simplest own-data geometries: a point (position), a line and an angular line (point and
// direction, unit once loaded or baked) and a circle (centre and radius). Their queries answer from
// the own data unless the context's read-from-owner switch is set, in which case they answer as the
// base class does (from the owner). Own data change only through load, the own-data setters,
// commit and bake.

#include <memory>

#include "geometry/objects/geometry.h"

class ZRV2_point : public ZRV2_geometry {
 public:
  // construct_at: internal point at the position.
  ZRV2_point(const ZRV2_vector_2d& position, ZRV2_solve_state* state, ZRV2_manager_globals* context);
  // construct_default: owned point at the origin.
  ZRV2_point(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context);
  // construct_copy.
  ZRV2_point(const ZRV2_point& other);

  static std::unique_ptr<ZRV2_point> construct_copy(const ZRV2_point& other);
  static std::unique_ptr<ZRV2_point> construct_at(const ZRV2_vector_2d& position, ZRV2_solve_state* state,
                                                  ZRV2_manager_globals* context);
  static std::unique_ptr<ZRV2_point> construct_default(void* application_handle, ZRV2_solve_state* state,
                                                       ZRV2_manager_globals* context);

  const ZRV2_vector_2d& position() const { return position_; }

  int reference_kind() const override { return 0; }
  bool keeps_size() override { return true; }
  void position_record(ZRV2_position_record& out, int n) override;
  void commit_position() override;
  void bake_transform() override;
  ZRV2_vector_2d& point_position(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;
  void load_from_owner() override;
  void copy_position_from(ZRV2_geometry& other) override;
  void set_point_data(const ZRV2_vector_2d& position) override;
  void move_to_point(const ZRV2_vector_2d& q, int move) override;
  void move_point_to(const ZRV2_vector_2d& q, int move) override;

 private:
  ZRV2_vector_2d position_;
};

class ZRV2_line : public ZRV2_geometry {
 public:
  // construct_from_point_direction: internal line; both vectors stored unchanged.
  ZRV2_line(const ZRV2_vector_2d& point, const ZRV2_vector_2d& direction, ZRV2_solve_state* state,
            ZRV2_manager_globals* context);
  // construct_default: owned line through the origin with direction (1, 0).
  ZRV2_line(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context);
  // construct_mirror: internal mirror image of line in axis (both read transformed).
  ZRV2_line(ZRV2_geometry& line, ZRV2_geometry& axis, ZRV2_solve_state* state, ZRV2_manager_globals* context);
  // construct_copy.
  ZRV2_line(const ZRV2_line& other);

  static std::unique_ptr<ZRV2_line> construct_copy(const ZRV2_line& other);
  static std::unique_ptr<ZRV2_line> construct_from_point_direction(const ZRV2_vector_2d& point,
                                                                   const ZRV2_vector_2d& direction,
                                                                   ZRV2_solve_state* state,
                                                                   ZRV2_manager_globals* context);
  static std::unique_ptr<ZRV2_line> construct_default(void* application_handle, ZRV2_solve_state* state,
                                                      ZRV2_manager_globals* context);
  static std::unique_ptr<ZRV2_line> construct_mirror(ZRV2_geometry& line, ZRV2_geometry& axis, ZRV2_solve_state* state,
                                                     ZRV2_manager_globals* context);

  const ZRV2_vector_2d& point() const { return point_; }
  const ZRV2_vector_2d& direction() const { return direction_; }

  int reference_kind() const override { return 1; }
  bool keeps_size() override { return true; }
  void position_record(ZRV2_position_record& out, int n) override;
  void commit_position() override;
  void bake_transform() override;
  ZRV2_vector_2d& line_point(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& line_direction(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& tangent_at_help_point(ZRV2_vector_2d& out, const ZRV2_help_point& help_point) override;
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& reference_direction(ZRV2_vector_2d& out, int transformed) override;
  void load_from_owner() override;
  void copy_position_from(ZRV2_geometry& other) override;
  void set_line_point_data(const ZRV2_vector_2d& point) override;
  void set_line_direction_data(const ZRV2_vector_2d& direction) override;
  void set_line_data(double px, double py, double dx, double dy) override;
  void move_line_to(const ZRV2_vector_2d& q, const ZRV2_vector_2d& d, int move) override;

  // ---- pattern placements (pattern) ----
  // Sets this line's own data to the symmetry axis of g1 and g2 (half_space 2: g2's direction
  // reversed): through their intersection, or their reference points' midpoint when parallel
  // (resolve/pattern_placement.cpp).
  void set_symmetry_axis_of(int half_space, ZRV2_geometry* g1, ZRV2_geometry* g2);
  // ---- end pattern placements (pattern) ----

 protected:
  ZRV2_vector_2d point_;
  ZRV2_vector_2d direction_{1.0, 0.0};
};

// A line whose direction is an angular quantity of its own: it differs from a line in
// adjust_transform (only the first radius change is cleared) and is_angular_line.
class ZRV2_angular_line : public ZRV2_line {
 public:
  using ZRV2_line::ZRV2_line;
  ZRV2_angular_line(const ZRV2_angular_line& other) : ZRV2_line(other) {}

  static std::unique_ptr<ZRV2_angular_line> construct_copy(const ZRV2_angular_line& other);
  static std::unique_ptr<ZRV2_angular_line> construct_from_point_direction(const ZRV2_vector_2d& point,
                                                                           const ZRV2_vector_2d& direction,
                                                                           ZRV2_solve_state* state,
                                                                           ZRV2_manager_globals* context);
  static std::unique_ptr<ZRV2_angular_line> construct_default(void* application_handle, ZRV2_solve_state* state,
                                                              ZRV2_manager_globals* context);
  static std::unique_ptr<ZRV2_angular_line> construct_mirror(ZRV2_geometry& line, ZRV2_geometry& axis,
                                                             ZRV2_solve_state* state, ZRV2_manager_globals* context);

  void adjust_transform(ZRV2_transform_2d& t, int flag) override;
  bool is_angular_line() override { return true; }
};

class ZRV2_circle : public ZRV2_geometry {
 public:
  // construct_from_centre_radius: internal circle.
  ZRV2_circle(const ZRV2_vector_2d& centre, double radius, ZRV2_solve_state* state, ZRV2_manager_globals* context);
  // construct_default: owned circle, centre (0, 0), radius 1.0.
  ZRV2_circle(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context);
  // construct_copy.
  ZRV2_circle(const ZRV2_circle& other);

  static std::unique_ptr<ZRV2_circle> construct_copy(const ZRV2_circle& other);
  static std::unique_ptr<ZRV2_circle> construct_from_centre_radius(const ZRV2_vector_2d& centre, double radius,
                                                                   ZRV2_solve_state* state,
                                                                   ZRV2_manager_globals* context);
  static std::unique_ptr<ZRV2_circle> construct_default(void* application_handle, ZRV2_solve_state* state,
                                                        ZRV2_manager_globals* context);

  const ZRV2_vector_2d& centre() const { return centre_; }
  double radius() const { return radius_; }

  int reference_kind() const override { return 0; }
  // Radius changes of records 0 and 2 differ by less than the linear resolution.
  bool keeps_size() override;
  void position_record(ZRV2_position_record& out, int n) override;
  void commit_position() override;
  void bake_transform() override;
  ZRV2_vector_2d& circle_center(ZRV2_vector_2d& out, int transformed) override;
  double circle_radius(int transformed) override;
  void set_radius(double r, int move) override;
  ZRV2_vector_2d& tangent_at_help_point(ZRV2_vector_2d& out, const ZRV2_help_point& help_point) override;
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;
  void load_from_owner() override;
  void set_circle_data(const ZRV2_vector_2d& centre, double radius) override;
  void move_circle_to(const ZRV2_vector_2d& q, double r, int move) override;

  // The tangent at a point: the clockwise perpendicular (y, -x) of the unit vector from the
  // transformed centre to the point; a point at the centre counts as lying in direction (1, 0).
  ZRV2_vector_2d& tangent_at_point(ZRV2_vector_2d& out, const ZRV2_vector_2d& point);

 private:
  ZRV2_vector_2d centre_;
  double radius_ = 0.0;
};
