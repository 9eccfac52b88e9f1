// The journal form of the application's spline data record, with the shape of the spline it is for.

#include "geometry/objects/geometry.h"
#include "interface/journal_file.h"
#include "interface/journal_writers.h"
#include "nodes/geometry_node.h"
#include "splines/spline_node_counts.h"
#include "zrv/zrv_curves.h"

namespace {

// Writes a spline data record to the journal, adding the shape of the existing spline when there
// is one. The record is first copied field by field into a neutral view, whose node arrays are
// still the caller's, so the view serves only for the length of the call. The shape is then
// gathered from the node and its geometry, and both go to the general spline writer.
R8K_spline_record_view view_of(const ZRV_spline_data& r) {
  R8K_spline_record_view v;
  v.mask = r.mask;
  v.bad_mask = r.bad_mask;
  v.rigidity = r.rigidity;
  v.periodicity = r.periodicity;
  v.rationality = r.rationality;
  v.dependence = r.dependence;
  v.solving_mode = r.solving_mode;
  v.parameterisation = r.parameterisation;
  v.degree = r.degree;
  v.knots = r.knots;
  v.cp_n = r.cp_n;
  v.cp_g_nodes = reinterpret_cast<const void* const*>(r.cp_g_nodes);
  v.cp_vectors = r.cp_vectors;
  v.cp_weights = r.cp_weights;
  v.cp_freedoms = r.cp_freedoms;
  v.interp_n = r.interp_n;
  v.interp_g_nodes = reinterpret_cast<const void* const*>(r.interp_g_nodes);
  v.interp_v_nodes = reinterpret_cast<const void* const*>(r.interp_v_nodes);
  v.interp_vectors = r.interp_vectors;
  v.interp_parameters = r.interp_parameters;
  v.interp_types = r.interp_types;
  v.interp_weights = r.interp_weights;
  v.interp_durations = r.interp_durations;
  v.interp_statuses = r.interp_statuses;
  v.interp_con_bal = r.interp_con_bal;
  v.interp_d_statuses = r.interp_d_statuses;
  v.scale_direction = r.scale_direction;
  return v;
}

// The old shape of a spline node for the record: order, periodic flag, control points for the record
// and interpolation conditions.
R8K_old_spline_shape shape_of(ZRV2_g_node* node, const ZRV_spline_data* record) {
  // Order and periodic flag stay 0 when the node has no geometry; the two counts below are still
  // asked for.
  R8K_old_spline_shape shape{0, 0, 0, 0};
  ZRV2_geometry* geometry = node->get_spline_geometry();
  if (geometry != nullptr) {
    shape.order = geometry->spline_order();
    // A spline without bounds counts as periodic.
    shape.periodic = geometry->has_bounds() ? 0 : 1;
  }
  shape.cp_n = zrv2_spline_record_cp_count(node, record);
  shape.interp_n = zrv2_spline_application_condition_count(node);
  return shape;
}

}  // namespace

R8K_journal_call& R8K_journal_call::write_spline_data_for_node(const ZRV_spline_data* record, int values,
                                                               int second_mask, ZRV2_g_node* node, double tolerance) {
  // Comes before the journal test, so a null record reaches the general writer even when no
  // journal is attached.
  if (record == nullptr) return write_spline_data(nullptr, values, second_mask, nullptr, tolerance);
  // Leaves before the view and the shape are built, so calls without a journal skip that work.
  if (journal() == nullptr) return *this;
  const R8K_spline_record_view view = view_of(*record);
  // A null node, or one that is not a spline, has no shape to describe. The null test must stay
  // first, as the second test calls through the node.
  if (node == nullptr || node->is_spline() == 0)
    return write_spline_data(&view, values, second_mask, nullptr, tolerance);
  flush();
  // Both the shape and the view are locals, passed by address for this one call.
  const R8K_old_spline_shape shape = shape_of(node, record);
  return write_spline_data(&view, values, second_mask, &shape, tolerance);
}
