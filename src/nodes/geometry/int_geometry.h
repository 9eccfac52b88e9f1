#pragma once
// Rules that recompute the geometry of a kit-made auxiliary node (a centre point, a helper line)
// from the nodes it is derived from. The auxiliary node owns its rule; a rule never owns its
// sources.

class ZRV2_geometry;
class ZRV2_g_node;
class ZRV2_solve_state;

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
