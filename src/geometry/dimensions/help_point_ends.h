#pragma once
// Dimension data whose ends carry help points: one end (ZRV2_one_dimension_point), both ends
// (ZRV2_two_dimension_points) or both ends of one geometry (ZRV2_single_geometry_dimension_data, curve
// length). Each owns its help points and keeps per-end marks: the placed mark (the help point was set
// in this evaluation) and two saved copies of it (B for trial solves, A for undo). The help points are
// read from and reported to the dimension's owner through the owner queries; the solver writes only
// the current solve phase's offsets until report_help_points commits them.
//
// Operations by end take an end flag: nonzero the first end, zero the second. Operations on a geometry
// pick the end whose stored geometry is the same end as the given one (ZRV2_geometry::same_end_geometry,
// stored geometry first), the second end before the first in the two-point class.

#include <cstdint>
#include <memory>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/queries/help_point_placement.h"

class ZRV2_geometry;
class ZRV2_help_point;
class ZRV2_solve_state;

// One end's help point with its marks and geometries.
struct ZRV2_help_point_end {
  std::unique_ptr<ZRV2_help_point> help_point;  // owned; null for a geometry kind without help points
  std::int32_t placed = 0;                      // placed mark, 0/1
  std::int32_t saved_b = 0;                     // saved placed mark of trial solves
  std::int32_t saved_a = 0;                     // saved placed mark of undo
  ZRV2_geometry* geometry = nullptr;            // the end that carries the help point; not owned
  ZRV2_geometry* other = nullptr;               // the constraint's other end; not owned
  std::int32_t pending = 0;                     // single-geometry data only
};

// Owner help parameter of a geometry (curves, ellipses); 1 when the owner gave a parameter.
int zrv2_owner_help_parameter(ZRV2_dimension_data* data, ZRV2_geometry* geometry, ZRV2_geometry* other, double& out);
// Status of a help point against the owner: 0 unchanged (or held by the value holder), 1 its parameter
// differs by more than the curve's parameter tolerance, 2 its position by more than the linear tolerance.
int zrv2_help_point_owner_status(const ZRV2_help_point* help_point, ZRV2_geometry* geometry, ZRV2_geometry* other,
                                 ZRV2_dimension_data* data);
class ZRV2_one_dimension_point : public ZRV2_dimension_data {
 public:
  ZRV2_one_dimension_point(void* owner_handle, ZRV2_dimension* value_holder, int kind, ZRV2_manager_globals* context,
                           ZRV2_geometry* geometry, int request, ZRV2_geometry* other_geometry);
  ~ZRV2_one_dimension_point() override;

  // ---- Virtual operations of the dimension data ----
  void reset_for_evaluation(int flag, int no_owner) override;
  int help_point_status() override;
  void report_help_points() override;
  void exchange_help_state_a() override;
  void exchange_help_state_b() override;
  void save_help_state() override;
  int has_help_point_on(ZRV2_geometry* g) override;
  ZRV2_vector_2d& help_point_position_on(ZRV2_vector_2d& out, ZRV2_geometry* g) override;
  int help_parameter_on(ZRV2_geometry* g, double* out) override;
  void copy_help_point_on(ZRV2_geometry* g, const ZRV2_help_point* source) override;
  void set_help_point_position_on(ZRV2_geometry* g, const ZRV2_vector_2d& position) override;
  void set_help_parameter_on(ZRV2_geometry* g, double t) override;
  void set_help_parameter_mapped_on(ZRV2_geometry* g, double t) override;
  void unmark_help_point_on(ZRV2_geometry* g) override;
  ZRV2_help_point* help_point_on(ZRV2_geometry* g) override;
  ZRV2_help_point* help_point_at(int i) override;
  void reset_help_points(int force, int no_owner) override;
  void refresh_curve_help_points(int flag, int current) override;
  void reload_help_points() override;
  void refresh_marked_help_points(ZRV2_geometry* g) override;
  void set_help_point_tag(int value) override;
  void help_points_reset_offsets() override;
  void jiggle_help_points(ZRV2_cyclic_counter& counter, double size) override;
  void reset_current_offset_on(ZRV2_geometry* g, int keep) override;
  void reset_current_offsets(int keep) override;
  void replace_geometry(ZRV2_geometry* old_geometry, ZRV2_geometry* new_geometry) override;
  void forget_help_point_on(ZRV2_geometry* g) override;
  int same_as(ZRV2_dimension_data* other, ZRV2_manager_globals* context) override;
  void set_pending(int end) override;
  void clear_pending(int end) override;
  int set_side_specified_on(ZRV2_geometry* g, int on) override;
  int set_side_value_on(ZRV2_geometry* g, int on) override;
  int side_specified_on(ZRV2_geometry* g) override;
  int side_value_on(ZRV2_geometry* g) override;
  int half_space() override;
  int is_reversed() override;
  // Places from the owner (or the value holder) the help points on g (every one for a null g) that
  // are neither held by the solver nor placed in this evaluation; the placed marks stay as they are.
  virtual void ensure_help_points(ZRV2_geometry* g);
  int help_point_count() const override { return 1; }
  int pending() const override { return pending_; }

  const ZRV2_help_point_end& first_end() const { return first_; }
  ZRV2_help_point_end& first_end() { return first_; }

 protected:
  // Places an end's help point from the owner; nothing while the data is pending.
  void place_from_owner(ZRV2_help_point_end& end, int current);
  void reset_end(ZRV2_help_point_end& end, int force, int no_owner);
  // ensure_help_points for one end: placed from the owner unless marked, placed or off the geometry.
  void ensure_end(ZRV2_help_point_end& end, ZRV2_geometry* g);
  void report_end(ZRV2_help_point_end& end);
  void refresh_marked_end(ZRV2_help_point_end& end, ZRV2_geometry* g);
  // The help-point test of same_as for an end (plain owner point when equal_distance is false).
  bool end_same_as(ZRV2_help_point_end& end, ZRV2_dimension_data* other, bool equal_distance);
  // The provider's reversal answer for an end; -1 when its geometry needs no regeneration.
  int end_reversed(ZRV2_help_point_end& end, ZRV2_geometry* g);
  bool same_end(const ZRV2_help_point_end& end, ZRV2_geometry* g) const;
  // The end on the geometry (second before first in the two-point class), or null.
  virtual ZRV2_help_point_end* end_on(ZRV2_geometry* g);

  ZRV2_help_point_end first_;
  std::int32_t pending_ = 0;
};

// Help points on both ends. The inherited end is the first; the object's pending state is one.
class ZRV2_two_dimension_points : public ZRV2_one_dimension_point {
 public:
  ZRV2_two_dimension_points(void* owner_handle, ZRV2_dimension* value_holder, int kind, ZRV2_manager_globals* context,
                            ZRV2_geometry* first, int first_request, ZRV2_geometry* second, int second_request);
  ~ZRV2_two_dimension_points() override;

  void reset_for_evaluation(int flag, int no_owner) override;
  int help_point_status() override;
  void report_help_points() override;
  void exchange_help_state_a() override;
  void exchange_help_state_b() override;
  void save_help_state() override;
  int has_help_point_on(ZRV2_geometry* g) override;
  int help_point_count() const override { return 2; }
  ZRV2_help_point* help_point_at(int i) override;
  void reset_help_points(int force, int no_owner) override;
  void refresh_curve_help_points(int flag, int current) override;
  void reload_help_points() override;
  void refresh_marked_help_points(ZRV2_geometry* g) override;
  void set_help_point_tag(int value) override;
  void help_points_reset_offsets() override;
  void jiggle_help_points(ZRV2_cyclic_counter& counter, double size) override;
  void reset_current_offsets(int keep) override;
  void replace_geometry(ZRV2_geometry* old_geometry, ZRV2_geometry* new_geometry) override;
  void forget_help_point_on(ZRV2_geometry* g) override;
  int same_as(ZRV2_dimension_data* other, ZRV2_manager_globals* context) override;
  int set_side_specified_on(ZRV2_geometry* g, int on) override;
  int set_side_value_on(ZRV2_geometry* g, int on) override;
  int side_specified_on(ZRV2_geometry* g) override;
  int side_value_on(ZRV2_geometry* g) override;
  int is_reversed() override;
  void ensure_help_points(ZRV2_geometry* g) override;

  const ZRV2_help_point_end& second_end() const { return second_; }
  ZRV2_help_point_end& second_end() { return second_; }

 protected:
  ZRV2_help_point_end* end_on(ZRV2_geometry* g) override;

  ZRV2_help_point_end second_;
};

// Both ends on one geometry (curve length): ends are parameters read from the owner as a pair.
class ZRV2_single_geometry_dimension_data : public ZRV2_dimension_data {
 public:
  ZRV2_single_geometry_dimension_data(void* owner_handle, ZRV2_dimension* value_holder, int kind,
                                      ZRV2_manager_globals* context, ZRV2_geometry* geometry);
  ~ZRV2_single_geometry_dimension_data() override;

  int is_single_geometry() const override { return 1; }
  void reset_for_evaluation(int flag, int no_owner) override;
  int help_point_status() override;
  void report_help_points() override;
  void exchange_help_state_a() override;
  void exchange_help_state_b() override;
  void save_help_state() override;
  ZRV2_vector_2d& help_point_position_by_end(ZRV2_vector_2d& out, int end) override;
  int help_parameter_by_end(int end, double* out) override;
  void copy_help_point_by_end(int end, const ZRV2_help_point* source) override;
  void set_help_parameter_by_end(int end, double t) override;
  ZRV2_help_point* unmark_help_point_by_end(int end) override;
  ZRV2_help_point* help_point_by_end(int end) override;
  ZRV2_help_point* end_help_points(ZRV2_help_point** out) override;
  ZRV2_help_point* help_point_at(int i) override;
  void reset_help_points(int force, int no_owner) override;
  void refresh_curve_help_points(int flag, int current) override;
  void reload_help_points() override;
  void refresh_marked_help_points(ZRV2_geometry* g) override;
  void set_help_point_tag(int value) override;
  void help_points_reset_offsets() override;
  void jiggle_help_points(ZRV2_cyclic_counter& counter, double size) override;
  void reset_current_offset_by_end(int end, int keep) override;
  void reset_current_offsets(int keep) override;
  void replace_geometry(ZRV2_geometry* old_geometry, ZRV2_geometry* new_geometry) override;
  int same_as(ZRV2_dimension_data* other, ZRV2_manager_globals* context) override;
  void set_pending(int end) override;
  void clear_pending(int end) override;
  void set_side_specified_by_end(int end, int on) override;
  void set_side_value_by_end(int end, int on) override;
  int side_specified_by_end(int end) override;
  int side_value_by_end(int end) override;
  // As for the one-point class, both ends of the curve together.
  void ensure_help_points(ZRV2_geometry* g);
  int help_point_count() const override { return 2; }

  const ZRV2_help_point_end& end(int first) const { return first != 0 ? first_ : second_; }
  ZRV2_help_point_end& end(int first) { return first != 0 ? first_ : second_; }
  ZRV2_geometry* geometry() const { return geometry_; }

  // Places both ends, or one, from the owner's pair of end parameters (pending ends are skipped).
  void place_ends_from_owner(int current);
  void place_first_end_from_owner(int current);
  void place_second_end_from_owner(int current);

 private:
  // which: bit 0 first end, bit 1 second end.
  void place_selected_from_owner(int which, int current);
  // The owner's pair, starting from the help points' current parameters; false when both are pending.
  bool owner_parameters(double pair[2]);
  void reset_end(ZRV2_help_point_end& end, int force, int no_owner, const double* owner_t);
  int status();

  ZRV2_geometry* geometry_ = nullptr;  // not owned
  ZRV2_help_point_end first_;
  ZRV2_help_point_end second_;
};

// The dimension data's placing of help points not yet placed (see ensure_help_points of the help-point
// classes); nothing for data without help points or a null data.
void zrv2_ensure_help_points(ZRV2_dimension_data* data, ZRV2_geometry* geometry);
