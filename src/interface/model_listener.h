#pragma once
// The model listener a host may install in the kit context: told of every geometry, dimension and
// one-geometry dimension that a dimension system adds on the application's behalf (quiet additions
// are not reported). Not owned by the context; the installer keeps it alive while installed.

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_v_node;

class ZRV2_model_listener {
 public:
  virtual ~ZRV2_model_listener() = default;
  // A geometry node made for the application's `pointer`, of geometry kind `kind`.
  virtual void geometry_added(ZRV2_g_node* node, void* pointer, int kind) = 0;
  // A dimension between two geometries: their application handles and, for each, whether the new
  // dimension has a help point on it (1 or 0).
  virtual void dimension_added(ZRV2_d_node* node, void* pointer, int kind, void* geometry_1, void* geometry_2,
                               int help_point_on_1, int help_point_on_2) = 0;
  // A dimension on one geometry, with that geometry's application handle.
  virtual void single_dimension_added(ZRV2_v_node* node, void* pointer, int kind, void* geometry) = 0;
  // ---- offset curves ----
  // An offset curve node made for `pointer` over the base geometry whose application handle is
  // `base_geometry`; nothing by default.
  virtual void offset_added(ZRV2_g_node* /*node*/, void* /*pointer*/, void* /*base_geometry*/) {}
  // ---- end offset curves ----
};
