#pragma once
// PROVISIONAL: the subset of the help points that the pair candidates and the intersection list use:
// a help vector holding a position and a help parameter holding a curve parameter, with their stored
// values only. The per-phase offsets, copies, snapshots, jiggle and the handle form are not built
// here; the full help point family replaces this file.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_solve_state;
class ZRV2_help_vector;
class ZRV2_help_parameter;

// The point at which a constraint acts on a geometry. Owned by its creator; no ownership of the geometry.
class ZRV2_help_point {
 public:
  ZRV2_help_point() = default;
  ZRV2_help_point(const ZRV2_help_point&) = default;
  ZRV2_help_point& operator=(const ZRV2_help_point&) = delete;
  virtual ~ZRV2_help_point() = default;

  virtual ZRV2_help_point* clone() const = 0;
  // The position (a help parameter evaluates its curve at its parameter).
  virtual ZRV2_vector_2d& position(ZRV2_vector_2d& out, ZRV2_solve_state* state, int apply) const = 0;
  // The parameter; 0 on a help vector.
  virtual double parameter(ZRV2_solve_state* state, int apply) const = 0;
  // Help vector: stores the position. Help parameter on an ellipse: stores the ellipse angle of it.
  virtual void set_position(const ZRV2_vector_2d& position, ZRV2_solve_state* state) = 0;
  // Help parameter: stores t mapped into the curve's limits. Nothing on a help vector.
  virtual void set_parameter(double t) = 0;
  virtual int is_vector() const = 0;
  virtual int is_parameter() const = 0;
  virtual ZRV2_help_vector* as_vector() { return nullptr; }
  virtual ZRV2_help_parameter* as_parameter() { return nullptr; }
  virtual ZRV2_geometry* curve() const { return nullptr; }
};

class ZRV2_help_vector final : public ZRV2_help_point {
 public:
  ZRV2_help_point* clone() const override { return new ZRV2_help_vector(*this); }
  ZRV2_vector_2d& position(ZRV2_vector_2d& out, ZRV2_solve_state*, int) const override {
    out = stored_;
    return out;
  }
  double parameter(ZRV2_solve_state*, int) const override { return 0.0; }
  void set_position(const ZRV2_vector_2d& position, ZRV2_solve_state*) override { stored_ = position; }
  void set_parameter(double) override {}
  int is_vector() const override { return 1; }
  int is_parameter() const override { return 0; }
  ZRV2_help_vector* as_vector() override { return this; }

 private:
  ZRV2_vector_2d stored_;
};

class ZRV2_help_parameter final : public ZRV2_help_point {
 public:
  explicit ZRV2_help_parameter(ZRV2_geometry* curve, double t = 0.0) : curve_(curve), stored_(t) {}
  ZRV2_help_point* clone() const override { return new ZRV2_help_parameter(*this); }
  ZRV2_vector_2d& position(ZRV2_vector_2d& out, ZRV2_solve_state* state, int apply) const override;
  double parameter(ZRV2_solve_state*, int) const override { return stored_; }
  void set_position(const ZRV2_vector_2d& position, ZRV2_solve_state* state) override;
  void set_parameter(double t) override { stored_ = map_parameter_into_limits(t); }
  int is_vector() const override { return 0; }
  int is_parameter() const override { return 1; }
  ZRV2_help_parameter* as_parameter() override { return this; }
  ZRV2_geometry* curve() const override { return curve_; }

  // Clamped into bounded limits, else wrapped into the periodic range.
  double map_parameter_into_limits(double t) const;

 private:
  ZRV2_geometry* curve_;  // not owned
  double stored_;
};
