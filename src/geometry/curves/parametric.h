#pragma once
// Base of the curve geometries that carry end-extension records and limit handlers (the ellipse, the
// conic and the spline). Each curve owns those parts and destroys them before its geometry part; the
// geometry node owns the curve.

#include "geometry/objects/geometry.h"

class ZRV2_SI_bound_handler;
class ZRV2_parameter_map;
class ZRV2_evaluation_cache;

class ZRV2_parametric : public ZRV2_geometry {
 public:
  using ZRV2_geometry::ZRV2_geometry;
  // Copies the geometry part; limit handlers and extension records are not copied.
  ZRV2_parametric(const ZRV2_parametric& other);
  ~ZRV2_parametric() override;
  ZRV2_parametric& operator=(const ZRV2_parametric&) = delete;

  // Rebuilds the parameter map after the owner regenerated the curve.
  virtual void rebuild_parameter_map();
  // The curve's parameter map and evaluation cache (made on first use).
  ZRV2_parameter_map& parameter_map();
  ZRV2_evaluation_cache& evaluation_cache();

  void third_derivative_estimate(double t, ZRV2_vector_2d& out) override;
  double map_parameter_out(double t) override;
  double map_parameter_in(double t) override;
  double normalise_parameter(double t) override;
  bool has_evaluation_cache() override;
  void cached_evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2) override;
  void cache_evaluation(double t, const ZRV2_vector_2d* point, const ZRV2_vector_2d* d1,
                        const ZRV2_vector_2d* d2) override;
  void clear_evaluation_cache() override;
  void suspend_evaluation_cache() override;
  void resume_evaluation_cache() override;

  ZRV2_end_extension* min_end_extension() override { return min_extension_; }
  ZRV2_end_extension* max_end_extension() override { return max_extension_; }
  // Store a record, freeing the one it replaces (the curve owns its records).
  void set_min_end_extension(ZRV2_end_extension* extension) override;
  void set_max_end_extension(ZRV2_end_extension* extension) override;
  // Re-reads the variable parameters of the existing records, then the parameter tolerance.
  void update_end_extensions() override;
  // Re-reads both records from the owner: the ZRV_PARA_EXT_UPDATE_* bits of both ends.
  int refresh_end_extensions() override;

  // The extended handler while an extension is enabled, else the plain one; 1 when one exists.
  int limit_handler(ZRV2_SI_bound_handler** out) override;
  // Each replaces (and frees) the handler it holds.
  void set_limit_handler(ZRV2_SI_bound_handler* handler);
  void set_extended_limit_handler(ZRV2_SI_bound_handler* handler);

  bool min_extension_enabled() const;
  bool max_extension_enabled() const;
  bool extension_enabled() const { return min_extension_enabled() || max_extension_enabled(); }

 protected:
  ZRV2_end_extension* min_extension_ = nullptr;
  ZRV2_end_extension* max_extension_ = nullptr;
  ZRV2_SI_bound_handler* limit_handler_ = nullptr;           // owned
  ZRV2_SI_bound_handler* extended_limit_handler_ = nullptr;  // owned
  ZRV2_parameter_map* parameter_map_ = nullptr;              // owned
  ZRV2_evaluation_cache* evaluation_cache_ = nullptr;        // owned
};

// The parametric curve behind g, or null when g is not one of the curve classes.
ZRV2_parametric* zrv2_as_parametric(ZRV2_geometry* g);
