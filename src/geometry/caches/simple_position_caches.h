#pragma once
// Position caches that copy a geometry's own data: points, lines, circles, ellipses, patterns,
// two-dimensional patterns, offsets, uni-scalable sets and relative transforms. Each kind names its
// items, how record 0's inverse maps them, how they are read and written and how a transform is fitted
// from one copy onto another; the shared steps live in ZRV2_data_position_cache.

#include "geometry/caches/position_cache.h"

// The items of one copy; each kind uses its own subset.
struct ZRV2_cached_data {
  ZRV2_vector_2d point;         // point, line point, centre of circle, ellipse or circular pattern
  ZRV2_vector_2d direction;     // line, ellipse, linear pattern direction; uni-scalable set vector
  double size1 = 0.0;           // radius, major radius, pattern value, first patt2d value, offset
  double size2 = 0.0;           // minor radius, second patt2d value
  ZRV2_transform_2d transform;  // relative transform
};

class ZRV2_data_position_cache : public ZRV2_geometry_position_cache {
 public:
  explicit ZRV2_data_position_cache(ZRV2_geometry* geometry) : ZRV2_geometry_position_cache(geometry) {}

  bool capture_positions(int also_initial) override;
  bool rebase(int keep_current, int compose_record_2) override;
  bool restore(int reapply) override;
  bool capture_full(ZRV2_manager_globals* context, ZRV2_solve_state* state) override;
  bool restore_initial_position(ZRV2_geometry* geometry, int from_untransformed) override;
  bool restore_captured_position() override;
  bool restore_full(ZRV2_solve_state* state) override;
  bool fit_transform(ZRV2_transform_2d* out, int type, ZRV2_geometry* geometry, int use_untransformed) override;

  const ZRV2_cached_data& untransformed_copy() const { return untransformed_; }
  const ZRV2_cached_data& initial_copy() const { return initial_; }
  const ZRV2_cached_data& raw_copy() const { return raw_; }
  const ZRV2_cached_data& full_copy() const { return full_; }
  // The value setters of patterns, patt2d and relative transforms refresh these two copies.
  void set_value_copies(double first, double second);
  void set_first_value_copies(double first);
  void set_transform_copies(const ZRV2_transform_2d& value);
  // The transform carrying the raw copy onto the current geometry's data in its solve phase.
  bool fit_raw_onto(ZRV2_transform_2d& out, ZRV2_geometry* current);

 protected:
  // Takes the first snapshot and writes the initial copy back; called by each kind's constructor.
  void construct_snapshot();
  virtual void read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) = 0;
  virtual void write(ZRV2_geometry* g, const ZRV2_cached_data& d) = 0;
  // Maps raw data by the inverse of record 0 (in place).
  virtual void untransform(const ZRV2_transform_2d& inverse, ZRV2_cached_data& d) = 0;
  // out := the transform carrying `from` onto `to`; type 1 or the current types 0 and 2.
  virtual void fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to, int type) = 0;
  virtual bool accepts_kind(int kind) const { return kind == geometry_->kind(); }
  // Whether restore_initial_position reads its flag the other way about (circle, ellipse).
  virtual bool swaps_initial_flag() const { return false; }
  // Kind hooks around the common steps.
  virtual void after_capture(int /*also_initial*/) {}
  virtual void after_capture_full() {}
  virtual void before_reset(int /*which*/) {}  // 0 initial, 1 captured, 2 full, 3 restore+, 4 restore-
  virtual bool rebase_fits_t0(int keep_current) const { return keeps_current(keep_current); }
  // Frees move transforms, resets records and writes d into g (the uni-scalable set writes first).
  virtual void reset_and_write(ZRV2_geometry* g, const ZRV2_cached_data& d);
  virtual void store_rebase(const ZRV2_transform_2d& t1, const ZRV2_transform_2d& t0, int compose_record_2);
  virtual void restore_identity(ZRV2_transform_2d& out) { out = ZRV2_transform_2d(); }

  ZRV2_cached_data untransformed_;
  ZRV2_cached_data initial_;
  ZRV2_cached_data raw_;
  ZRV2_cached_data full_;
};

class ZRV2_point_position_cache : public ZRV2_data_position_cache {
 public:
  explicit ZRV2_point_position_cache(ZRV2_geometry* geometry);
  bool move_geometry_to_cache() override;

 protected:
  void read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) override;
  void write(ZRV2_geometry* g, const ZRV2_cached_data& d) override;
  void untransform(const ZRV2_transform_2d& inverse, ZRV2_cached_data& d) override;
  void fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to, int type) override;
};

class ZRV2_line_position_cache : public ZRV2_data_position_cache {
 public:
  explicit ZRV2_line_position_cache(ZRV2_geometry* geometry);

 protected:
  void read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) override;
  void write(ZRV2_geometry* g, const ZRV2_cached_data& d) override;
  void untransform(const ZRV2_transform_2d& inverse, ZRV2_cached_data& d) override;
  void fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to, int type) override;
};

class ZRV2_circle_position_cache : public ZRV2_data_position_cache {
 public:
  explicit ZRV2_circle_position_cache(ZRV2_geometry* geometry);
  // Bit 0 inverted flag of the initial copy; bit 1 at the last capture; bit 2 at the last full capture.
  std::uint32_t inversion_word() const { return inversion_; }

 protected:
  void read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) override;
  void write(ZRV2_geometry* g, const ZRV2_cached_data& d) override;
  void untransform(const ZRV2_transform_2d& inverse, ZRV2_cached_data& d) override;
  void fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to, int type) override;
  bool accepts_kind(int kind) const override { return kind == CIRCLE || kind == FIXED_RADIUS_CIRCLE; }
  bool swaps_initial_flag() const override { return true; }
  void after_capture(int also_initial) override;
  void after_capture_full() override;
  void before_reset(int which) override;
  void store_rebase(const ZRV2_transform_2d& t1, const ZRV2_transform_2d& t0, int compose_record_2) override;

  std::uint32_t inversion_ = 0;
};

class ZRV2_ellipse_position_cache : public ZRV2_data_position_cache {
 public:
  explicit ZRV2_ellipse_position_cache(ZRV2_geometry* geometry);

 protected:
  void read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) override;
  void write(ZRV2_geometry* g, const ZRV2_cached_data& d) override;
  void untransform(const ZRV2_transform_2d& inverse, ZRV2_cached_data& d) override;
  void fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to, int type) override;
  bool swaps_initial_flag() const override { return true; }
};

// Patterns keep the raw value in their untransformed and initial copies (written only by a capture
// that asks for the initial copy) and the value plus the inverse's radius change in the raw copy.
class ZRV2_circular_pattern_position_cache : public ZRV2_data_position_cache {
 public:
  explicit ZRV2_circular_pattern_position_cache(ZRV2_geometry* geometry);
  bool capture_positions(int also_initial) override;

 protected:
  void read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) override;
  void write(ZRV2_geometry* g, const ZRV2_cached_data& d) override;
  void untransform(const ZRV2_transform_2d& inverse, ZRV2_cached_data& d) override;
  void fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to, int type) override;
  bool rebase_fits_t0(int keep_current) const override;
};

class ZRV2_linear_pattern_position_cache : public ZRV2_data_position_cache {
 public:
  explicit ZRV2_linear_pattern_position_cache(ZRV2_geometry* geometry);
  bool capture_positions(int also_initial) override;

 protected:
  void read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) override;
  void write(ZRV2_geometry* g, const ZRV2_cached_data& d) override;
  void untransform(const ZRV2_transform_2d& inverse, ZRV2_cached_data& d) override;
  void fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to, int type) override;
};

class ZRV2_patt2d_position_cache : public ZRV2_data_position_cache {
 public:
  explicit ZRV2_patt2d_position_cache(ZRV2_geometry* geometry);
  bool capture_positions(int also_initial) override;

 protected:
  void read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) override;
  void write(ZRV2_geometry* g, const ZRV2_cached_data& d) override;
  void untransform(const ZRV2_transform_2d& inverse, ZRV2_cached_data& d) override;
  void fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to, int type) override;
};

class ZRV2_offset_position_cache : public ZRV2_data_position_cache {
 public:
  explicit ZRV2_offset_position_cache(ZRV2_geometry* geometry);

 protected:
  void read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) override;
  void write(ZRV2_geometry* g, const ZRV2_cached_data& d) override;
  void untransform(const ZRV2_transform_2d& inverse, ZRV2_cached_data& d) override;
  void fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to, int type) override;
  void store_rebase(const ZRV2_transform_2d& t1, const ZRV2_transform_2d& t0, int compose_record_2) override;
};

class ZRV2_uni_scalable_set_position_cache : public ZRV2_data_position_cache {
 public:
  explicit ZRV2_uni_scalable_set_position_cache(ZRV2_geometry* geometry);
  bool capture_positions(int also_initial) override;
  bool restore_full(ZRV2_solve_state* state) override;

 protected:
  void read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) override;
  void write(ZRV2_geometry* g, const ZRV2_cached_data& d) override;
  void untransform(const ZRV2_transform_2d& inverse, ZRV2_cached_data& d) override;
  void fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to, int type) override;
  void reset_and_write(ZRV2_geometry* g, const ZRV2_cached_data& d) override;
  void store_rebase(const ZRV2_transform_2d& t1, const ZRV2_transform_2d& t0, int compose_record_2) override;
  void restore_identity(ZRV2_transform_2d& out) override;
};

class ZRV2_relative_transform_position_cache : public ZRV2_data_position_cache {
 public:
  explicit ZRV2_relative_transform_position_cache(ZRV2_geometry* geometry);

 protected:
  void read(ZRV2_geometry* g, ZRV2_cached_data& d, int transformed) override;
  void write(ZRV2_geometry* g, const ZRV2_cached_data& d) override;
  void untransform(const ZRV2_transform_2d& inverse, ZRV2_cached_data& d) override;
  void fit(ZRV2_transform_2d& out, const ZRV2_cached_data& from, const ZRV2_cached_data& to, int type) override;
};

// The data cache of a geometry whose value setters must keep its untransformed and initial copies in
// step: while the context's profile-call flag is set and the profile provider's sync mode is 1. Null
// otherwise, and for a geometry without a data cache.
ZRV2_data_position_cache* zrv2_value_sync_cache(ZRV2_geometry* geometry);
