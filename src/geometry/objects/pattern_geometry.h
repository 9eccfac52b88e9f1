#pragma once
// Pattern geometries: a pattern's value (step distance of a linear pattern, step angle of a circular
// one) moves through the first radius change of the current transform, its direction or centre
// through the motion. Own data change only on load, the own-data setters, commit and bake. The
// pattern node owns the object.

#include <cstdint>
#include <memory>

#include "geometry/objects/geometry.h"

class ZRV2_pattern : public ZRV2_geometry {
 public:
  // Owned form: owner bit 0 (none with `internal_flag` set: a solver-made pattern that goes when the
  // evaluation it was made for is dropped), value 0, flag 0.
  ZRV2_pattern(void* application_handle, int kind, ZRV2_solve_state* state, ZRV2_manager_globals* context,
               int internal_flag = 0);
  // Copy form: base data and value; the flag starts at 0.
  ZRV2_pattern(const ZRV2_pattern& other);

  double pattern_value(int transformed) override;
  void set_pattern_value(double value, int move) override;
  void set_pattern_flag(int flag) override { flag_ = flag; }
  int pattern_flag() override { return flag_; }
  void set_pattern_value_data(double value) override;
  // The member-pair slots use the context's resolutions as tolerances.
  bool is_pattern_image(ZRV2_geometry* first, ZRV2_geometry* second, int n) override;
  bool pattern_distance_check(ZRV2_geometry* first, ZRV2_geometry* second, double n) override;
  using ZRV2_geometry::is_pattern_image;
  using ZRV2_geometry::pattern_distance_check;

 protected:
  double value_ = 0.0;
  std::int32_t flag_ = 0;  // at least 1: a circular step is a full turn divided by it
};

class ZRV2_linear_pattern : public ZRV2_pattern {
 public:
  ZRV2_linear_pattern(void* application_handle, const ZRV2_vector_2d& direction, ZRV2_solve_state* state,
                      ZRV2_manager_globals* context, int internal_flag = 0);
  ZRV2_linear_pattern(const ZRV2_linear_pattern& other);

  int reference_kind() const override { return kLinearPatternKind; }
  void commit_position() override;
  void bake_transform() override;
  ZRV2_vector_2d& pattern_direction(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& reference_direction(ZRV2_vector_2d& out, int transformed) override;
  bool is_pattern_image(ZRV2_geometry* first, ZRV2_geometry* second, int n, double l, double w) override;
  bool pattern_distance_check(ZRV2_geometry* first, ZRV2_geometry* second, int n, double l, double w) override;
  void set_linear_pattern_data(const ZRV2_vector_2d& direction, double value) override;
  void set_pattern_direction_data(const ZRV2_vector_2d& direction) override { direction_ = direction; }
  // Turns the direction onto d about the origin and changes the value to v.
  void move_linear_pattern_to(const ZRV2_vector_2d& d, double v, int move) override;
  using ZRV2_pattern::is_pattern_image;
  using ZRV2_pattern::pattern_distance_check;

 private:
  static constexpr int kLinearPatternKind = 14;
  ZRV2_vector_2d direction_;
};

class ZRV2_circular_pattern : public ZRV2_pattern {
 public:
  ZRV2_circular_pattern(void* application_handle, const ZRV2_vector_2d& centre, ZRV2_solve_state* state,
                        ZRV2_manager_globals* context);
  // Copies value, centre, sense and turn value; flag and second integer start at 0.
  ZRV2_circular_pattern(const ZRV2_circular_pattern& other);

  int reference_kind() const override { return 0; }
  void adjust_transform(ZRV2_transform_2d& t, int flag) override;
  void commit_position() override;
  void bake_transform() override;
  ZRV2_vector_2d& pattern_centre(ZRV2_vector_2d& out, int transformed) override;
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int transformed) override;
  int pattern_sense() override { return sense_; }
  // In place with one step; answers 1.
  int normalise_pattern_angle(double& angle) override;
  double normalise_pattern_angle(double angle, int n) override;
  ZRV2_circular_pattern* as_circular_pattern() override { return this; }
  int circular_pattern_flag() override { return second_; }
  bool is_pattern_image(ZRV2_geometry* first, ZRV2_geometry* second, int n, double l, double w) override;
  bool pattern_distance_check(ZRV2_geometry* first, ZRV2_geometry* second, int n, double l, double w) override;
  void set_circular_pattern_data(const ZRV2_vector_2d& centre, double value) override;
  void set_pattern_centre_data(const ZRV2_vector_2d& centre) override { centre_ = centre; }
  void move_circular_pattern_to(const ZRV2_vector_2d& centre, double value, int move) override;
  using ZRV2_pattern::is_pattern_image;
  using ZRV2_pattern::pattern_distance_check;

  // Written by the pattern code of the sets.
  void set_sense(int sense) { sense_ = sense < 0 ? -1 : 1; }
  void set_circular_pattern_flag(int value) { second_ = value; }
  void set_turn_value(double value) { turn_ = value; }
  double turn_value() const { return turn_; }

 private:
  ZRV2_vector_2d centre_;
  std::int32_t sense_ = 1;   // +1 or -1
  std::int32_t second_ = 0;  // second integer
  double turn_ = 0.0;        // turn value
};

// A set that may stretch along one scaling direction; the object keeps that direction. Its records
// reset to the identity motion with an orthotropic scale of factor 1 along the direction.
class ZRV2_uni_scalable_set : public ZRV2_geometry {
 public:
  // Kind 8; owner bit 0 unless internal_flag is set.
  ZRV2_uni_scalable_set(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context,
                        int internal_flag);
  static std::unique_ptr<ZRV2_uni_scalable_set> construct(void* application_handle, ZRV2_solve_state* state,
                                                          ZRV2_manager_globals* context, int internal_flag);

  // First factor of the current transform's scale part outside phase 0 (1 without one); 1 in phase 0.
  double scale_factor(int transformed) override;
  // Own direction turned by the current rotation, not renormalised; the owner's while reading from it.
  ZRV2_vector_2d& scaling_direction(ZRV2_vector_2d& out, int transformed) override;
  // Stores the direction as given.
  void set_scaling_direction(const ZRV2_vector_2d& direction) override { set_scaling_direction(direction, 0); }
  // With the flag outside phase 0 the direction is turned by the current rotation, the phase record
  // turned back by the angle between them, and the turned direction stored.
  void set_scaling_direction(const ZRV2_vector_2d& direction, int transformed);
  ZRV2_vector_2d& reference_direction(ZRV2_vector_2d& out, int transformed) override;
  void commit_position() override;
  void bake_transform() override;
  void load_from_owner() override;
  void set_scaling_direction_data(const ZRV2_vector_2d& direction) override { direction_ = direction; }

 private:
  ZRV2_vector_2d direction_;
};

// A two-dimensional pattern: two step values, moved through the first and second radius changes, and
// the two geometries whose reference directions give the pattern's directions (not owned).
class ZRV2_patt2d : public ZRV2_geometry {
 public:
  ZRV2_patt2d(void* application_handle, ZRV2_geometry* first_direction, ZRV2_geometry* second_direction,
              ZRV2_solve_state* state, ZRV2_manager_globals* context);

  void commit_position() override;
  void bake_transform() override;
  void patt2d_values(double& first, double& second, int transformed) override;
  void set_patt2d_values(double first, double second) override;
  void set_patt2d_value_pair(double first, double second, int move) override;
  void set_patt2d_value_1(double value, int move) override;
  void set_patt2d_value_2(double value, int move) override;
  // Directions of the two direction geometries; (0, 0) for a missing one.
  void patt2d_directions(ZRV2_vector_2d& first, ZRV2_vector_2d& second, int transformed) override;
  ZRV2_patt2d* as_patt2d() override { return this; }
  // The geometries whose reference directions span the lattice (not owned).
  void set_member_geometries(ZRV2_geometry* first, ZRV2_geometry* second) {
    first_direction_ = first;
    second_direction_ = second;
  }
  ZRV2_geometry* first_member() const { return first_direction_; }
  ZRV2_geometry* second_member() const { return second_direction_; }

 private:
  double first_ = 0.0;
  double second_ = 0.0;
  ZRV2_geometry* first_direction_ = nullptr;   // not owned
  ZRV2_geometry* second_direction_ = nullptr;  // not owned
};

// Whether g2 is the n-th image of g1 under the pattern geometry, within the tolerances; 0 for no
// instance step (n = 0) or a missing geometry.
int zrv2_is_pattern_image_if(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* pattern, int n, double linear,
                             double angular);
// Whether g1 and g2 lie n pattern steps apart within the linear tolerance (the context's angular
// resolution for directions); 0 for n = 0 or a missing geometry.
int zrv2_pattern_distance_check_if(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* pattern, int n, double linear);
