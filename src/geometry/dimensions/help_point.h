#pragma once
// Help points: where a constraint acts on a geometry. On points, lines, circles and patterns a
// position (ZRV2_help_vector), on ellipses and curves a curve parameter (ZRV2_help_parameter). The
// stored value never changes while solving: each solve phase writes its own offset (index j(p): 2 for
// phases 2, 5, 6; 3 for 7, 8, 9; 1 for 3; else 0), the composite phases 4, 5, 8 also include
// offset 1, and only commit or the base setters change the stored value.
//
// ZRV2_help_point is also a handle: with an implementation it forwards to it (and owns it); the
// implementations themselves have none. Copies made for snapshots (ZRV2_copy_help_vector,
// ZRV2_copy_help_parameter) remember the help point they copy, not owned.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_manager_globals;
class ZRV2_solve_state;
class ZRV2_help_vector;
class ZRV2_help_parameter;
class ZRV2_help_point_position_cache;

// Offset index of a solve phase (the same as the geometry's record index).
int zrv2_phase_offset_index(int phase);

class ZRV2_help_point {
 public:
  // A bare handle without implementation: tag 1, marks 0, no links.
  ZRV2_help_point() = default;
  // Copies tag, lasting mark (also as the temporary mark), visit marks and globals link, and clones
  // the implementation. The copy has no position cache: the cache belongs to the original.
  ZRV2_help_point(const ZRV2_help_point& other);
  ZRV2_help_point& operator=(const ZRV2_help_point&) = delete;
  // Deletes the implementation; clears the position cache's link when that link is this help point.
  virtual ~ZRV2_help_point();

  // A handle on the geometry: a help vector for points, lines and circles, a help parameter for
  // ellipses and curves (parameter flag set on request), no implementation for other kinds.
  static std::unique_ptr<ZRV2_help_point> construct_on_geometry(ZRV2_geometry* geometry, int parameter_flag_request,
                                                                ZRV2_manager_globals* globals);

  // ---- The 43 operations (the destructor is the first) ----
  virtual ZRV2_help_point* clone() const;                                                                 // 1
  virtual ZRV2_vector_2d& position(ZRV2_vector_2d& out, const ZRV2_solve_state* state, int apply) const;  // 2
  virtual double parameter(const ZRV2_solve_state* state, int apply) const;                               // 3
  virtual void copy_current_from(const ZRV2_solve_state* state, const ZRV2_help_point& other);            // 4
  virtual void copy_from(const ZRV2_solve_state* state, const ZRV2_help_point& other);                    // 5
  virtual void set_position(const ZRV2_vector_2d& position, const ZRV2_solve_state* state);               // 6
  virtual void set_parameter(double t);                                                                   // 7
  virtual int is_vector() const;                                                                          // 8
  virtual int is_parameter() const;                                                                       // 9
  virtual int parameter_flag() const;                                                                     // 10
  virtual void set_parameter_flag();                                                                      // 11
  virtual int is_placed() const;                                                                          // 12
  virtual int discon_side() const;                                                                        // 13
  virtual void set_discon_side(int value);                                                                // 14
  virtual double map_parameter_into_limits(double t) const;                                               // 15
  virtual ZRV2_help_vector* as_vector();                                                                  // 16
  virtual const ZRV2_help_vector* as_vector_const() const;                                                // 17
  virtual ZRV2_help_parameter* as_parameter();                                                            // 18
  virtual const ZRV2_help_parameter* as_parameter_const() const;                                          // 19
  virtual void reset_offsets();                                                                           // 20
  virtual void roll_offsets(const ZRV2_solve_state* state);                                               // 21
  virtual void reset_current_offset(const ZRV2_solve_state* state, int keep);                             // 22
  virtual void exchange_offset_a(const ZRV2_solve_state* state);                                          // 23
  virtual void compose_offsets(const ZRV2_solve_state* state);                                            // 24
  virtual ZRV2_vector_2d& base_position(ZRV2_vector_2d& out, const ZRV2_solve_state* state) const;        // 25
  virtual void set_current_parameter(const ZRV2_solve_state* state, double t);                            // 26
  virtual void set_current_position(const ZRV2_solve_state* state, const ZRV2_vector_2d& position);       // 27
  virtual void set_current_position_from(const ZRV2_solve_state* state, const ZRV2_help_point& other);    // 28
  virtual void jiggle(double fraction, double size);                                                      // 29
  virtual void set_curve(ZRV2_geometry* geometry);                                                        // 30
  virtual ZRV2_geometry* curve() const;                                                                   // 31
  virtual const ZRV2_help_point* source_const() const;                                                    // 32
  virtual ZRV2_help_point* source();                                                                      // 33
  virtual void shift_offsets();                                                                           // 34
  virtual void commit_current(const ZRV2_solve_state* state);                                             // 35
  virtual void set_base_position(const ZRV2_vector_2d& v);                                                // 36
  virtual void set_base_parameter(double v);                                                              // 37
  virtual void vector_offset(ZRV2_vector_2d& out, int n) const;                                           // 38
  virtual void parameter_offset(double& out, int n) const;                                                // 39
  virtual void set_vector_offset(const ZRV2_vector_2d& v, int n);                                         // 40
  virtual void set_parameter_offset(double v, int n);                                                     // 41
  virtual void set_state(int value);                                                                      // 42

  // ---- Fields ----
  ZRV2_help_point* implementation() const { return implementation_.get(); }
  void set_implementation(std::unique_ptr<ZRV2_help_point> implementation) {
    implementation_ = std::move(implementation);
  }
  std::int32_t tag() const { return tag_; }
  void set_tag(std::int32_t value) { tag_ = value; }
  std::int32_t lasting_mark() const { return lasting_mark_; }
  void set_lasting_mark(std::int32_t value) { lasting_mark_ = value; }
  std::int32_t temporary_mark() const { return temporary_mark_; }
  void set_temporary_mark(std::int32_t value) { temporary_mark_ = value; }
  ZRV2_help_point_position_cache* position_cache() const { return position_cache_; }
  void set_position_cache(ZRV2_help_point_position_cache* cache) { position_cache_ = cache; }
  std::uint32_t visit_marks() const { return visit_marks_; }
  void set_visit_marks(std::uint32_t marks) { visit_marks_ = marks; }
  ZRV2_manager_globals* globals() const { return globals_; }
  void set_globals(ZRV2_manager_globals* globals) { globals_ = globals; }

 protected:
  std::unique_ptr<ZRV2_help_point> implementation_;  // handles only
  std::int32_t tag_ = 1;
  std::int32_t lasting_mark_ = 0;
  std::int32_t temporary_mark_ = 0;
  ZRV2_help_point_position_cache* position_cache_ = nullptr;  // not owned; the cache points back
  std::uint32_t visit_marks_ = 0;
  ZRV2_manager_globals* globals_ = nullptr;
};

// A position with four per-phase offsets. State code: 3 after a reset of the offsets, 2 after a
// current-phase change, 0, 1 or 4 after a roll.
class ZRV2_help_vector : public ZRV2_help_point {
 public:
  explicit ZRV2_help_vector(ZRV2_manager_globals* globals = nullptr);
  ZRV2_help_vector(const ZRV2_help_vector& other);

  // Whether roll_offsets acts in this phase, by the state code.
  bool needs_roll(int phase) const;
  std::int32_t state_code() const { return state_; }
  const ZRV2_vector_2d& stored_position() const { return stored_; }

  ZRV2_help_point* clone() const override;
  ZRV2_vector_2d& position(ZRV2_vector_2d& out, const ZRV2_solve_state* state, int apply) const override;
  double parameter(const ZRV2_solve_state* state, int apply) const override;
  void copy_current_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) override;
  void copy_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) override;
  void set_position(const ZRV2_vector_2d& position, const ZRV2_solve_state* state) override;
  void set_parameter(double t) override;
  int is_vector() const override { return 1; }
  int parameter_flag() const override { return 0; }
  void set_parameter_flag() override {}
  int discon_side() const override { return 0; }
  void set_discon_side(int) override {}
  ZRV2_help_vector* as_vector() override { return this; }
  const ZRV2_help_vector* as_vector_const() const override { return this; }
  ZRV2_help_parameter* as_parameter() override { return nullptr; }
  const ZRV2_help_parameter* as_parameter_const() const override { return nullptr; }
  void reset_offsets() override;
  void roll_offsets(const ZRV2_solve_state* state) override;
  void reset_current_offset(const ZRV2_solve_state* state, int keep) override;
  void exchange_offset_a(const ZRV2_solve_state* state) override;
  void compose_offsets(const ZRV2_solve_state* state) override;
  ZRV2_vector_2d& base_position(ZRV2_vector_2d& out, const ZRV2_solve_state* state) const override;
  void set_current_parameter(const ZRV2_solve_state*, double) override {}
  void set_current_position(const ZRV2_solve_state* state, const ZRV2_vector_2d& position) override;
  void set_current_position_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) override;
  void jiggle(double, double) override {}
  const ZRV2_help_point* source_const() const override { return this; }
  ZRV2_help_point* source() override { return this; }
  void shift_offsets() override;
  void commit_current(const ZRV2_solve_state* state) override;
  void set_base_position(const ZRV2_vector_2d& v) override { stored_ = v; }
  void set_base_parameter(double) override {}
  void vector_offset(ZRV2_vector_2d& out, int n) const override;
  void parameter_offset(double&, int) const override {}
  void set_vector_offset(const ZRV2_vector_2d& v, int n) override;
  void set_parameter_offset(double, int) override {}
  void set_state(int value) override { state_ = value; }

 protected:
  ZRV2_vector_2d stored_;
  ZRV2_vector_2d offsets_[4];
  std::int32_t state_ = 3;
};

// A curve parameter with four per-phase offsets.
class ZRV2_help_parameter : public ZRV2_help_point {
 public:
  // Without curve: stored parameter 0.
  explicit ZRV2_help_parameter(ZRV2_manager_globals* globals = nullptr);
  // On a curve at a parameter (stored as given).
  ZRV2_help_parameter(ZRV2_geometry* curve, double t, ZRV2_manager_globals* globals);
  ZRV2_help_parameter(const ZRV2_help_parameter& other);

  static std::unique_ptr<ZRV2_help_parameter> construct_on_curve(ZRV2_geometry* curve, double t,
                                                                 ZRV2_manager_globals* globals);

  std::int32_t state_code() const { return state_; }
  double stored_parameter() const { return stored_; }
  // The help parameter's set_position: projects the position onto an ellipse or offset ellipse.
  void project_point(const ZRV2_vector_2d& position, const ZRV2_solve_state* state);

  ZRV2_help_point* clone() const override;
  ZRV2_vector_2d& position(ZRV2_vector_2d& out, const ZRV2_solve_state* state, int apply) const override;
  double parameter(const ZRV2_solve_state* state, int apply) const override;
  void copy_current_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) override;
  void copy_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) override;
  void set_position(const ZRV2_vector_2d& position, const ZRV2_solve_state* state) override;
  void set_parameter(double t) override;
  int is_vector() const override { return 0; }
  int is_parameter() const override { return 1; }
  int parameter_flag() const override { return parameter_flag_; }
  void set_parameter_flag() override { parameter_flag_ = 1; }
  int discon_side() const override;
  void set_discon_side(int value) override { side_ = value; }
  double map_parameter_into_limits(double t) const override;
  ZRV2_help_vector* as_vector() override { return nullptr; }
  const ZRV2_help_vector* as_vector_const() const override { return nullptr; }
  ZRV2_help_parameter* as_parameter() override { return this; }
  const ZRV2_help_parameter* as_parameter_const() const override { return this; }
  void reset_offsets() override;
  void roll_offsets(const ZRV2_solve_state* state) override;
  void reset_current_offset(const ZRV2_solve_state* state, int keep) override;
  void exchange_offset_a(const ZRV2_solve_state* state) override;
  void compose_offsets(const ZRV2_solve_state* state) override;
  ZRV2_vector_2d& base_position(ZRV2_vector_2d& out, const ZRV2_solve_state* state) const override;
  void set_current_parameter(const ZRV2_solve_state* state, double t) override;
  void set_current_position(const ZRV2_solve_state* state, const ZRV2_vector_2d& position) override;
  void set_current_position_from(const ZRV2_solve_state* state, const ZRV2_help_point& other) override;
  void jiggle(double fraction, double size) override;
  void set_curve(ZRV2_geometry* geometry) override { curve_ = geometry; }
  ZRV2_geometry* curve() const override { return curve_; }
  const ZRV2_help_point* source_const() const override { return this; }
  ZRV2_help_point* source() override { return this; }
  void shift_offsets() override;
  void commit_current(const ZRV2_solve_state* state) override;
  void set_base_position(const ZRV2_vector_2d&) override {}
  void set_base_parameter(double v) override { stored_ = v; }
  void vector_offset(ZRV2_vector_2d&, int) const override {}
  void parameter_offset(double& out, int n) const override;
  void set_vector_offset(const ZRV2_vector_2d&, int) override {}
  void set_parameter_offset(double v, int n) override;
  void set_state(int value) override { state_ = value; }

 protected:
  ZRV2_geometry* curve_ = nullptr;  // not owned
  std::int32_t state_ = 3;
  std::int32_t side_ = 0;  // discontinuity side
  double offsets_[4] = {0.0, 0.0, 0.0, 0.0};
  double stored_ = 0.0;
  std::int32_t parameter_flag_ = 0;  // set: parameters are not wrapped into a periodic range
};

// Snapshot copy of a help vector: its stored position and offsets, and the help vector it came from.
class ZRV2_copy_help_vector : public ZRV2_help_vector {
 public:
  ZRV2_copy_help_vector(ZRV2_help_vector& copied, ZRV2_manager_globals* globals);
  ZRV2_copy_help_vector(const ZRV2_copy_help_vector& other) = default;

  ZRV2_help_point* clone() const override;
  const ZRV2_help_point* source_const() const override { return source_; }
  ZRV2_help_point* source() override { return source_; }

 private:
  ZRV2_help_vector* source_;  // not owned
};

// Snapshot copy of a help parameter.
class ZRV2_copy_help_parameter : public ZRV2_help_parameter {
 public:
  ZRV2_copy_help_parameter(ZRV2_help_parameter& copied, ZRV2_manager_globals* globals);
  ZRV2_copy_help_parameter(const ZRV2_copy_help_parameter& other) = default;

  ZRV2_help_point* clone() const override;
  const ZRV2_help_point* source_const() const override { return source_; }
  ZRV2_help_point* source() override { return source_; }

 private:
  ZRV2_help_parameter* source_;  // not owned
};

// Copies of help points taken before a trial solve; restore puts each copy's value back into its
// source as the current-phase value. Owns the copies.
class ZRV2_help_point_snapshot {
 public:
  ZRV2_help_point_snapshot() = default;
  ZRV2_help_point_snapshot(const ZRV2_help_point_snapshot&) = delete;
  ZRV2_help_point_snapshot& operator=(const ZRV2_help_point_snapshot&) = delete;

  // A null help point or a handle without implementation is ignored.
  void add(ZRV2_help_point* help_point, ZRV2_manager_globals* kit_context);
  void restore(const ZRV2_solve_state* state);

  int count() const { return static_cast<int>(items_.size()); }
  int capacity() const { return capacity_; }
  const ZRV2_help_point* item(int i) const;

 private:
  std::int32_t capacity_ = 256;  // doubled when full
  std::vector<std::unique_ptr<ZRV2_help_point>> items_;
};
