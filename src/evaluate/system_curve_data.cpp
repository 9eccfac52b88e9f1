// The node operations behind the manager's spline and conic data exchange, on a node of this system.
// The spline node kind is not built yet: every node answers is_spline with 0, so the spline kind
// tests answer NOT_A_SPLINE, and the work a spline node would do is marked PROVISIONAL with an answer
// that never claims it was done. The conic operations go to the conic node.

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "nodes/geometry/conic_g_node.h"
#include "splines/spline_data_mask_guard.h"
#include "zrv/zrv_curves.h"

namespace {

// BAD_DATA for a null node, NOT_A_SPLINE for another kind, else -1 (go on).
int spline_refusal(ZRV2_g_node* node) {
  if (node == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  if (node->is_spline() == 0) return ZRV_BS_STATUS_NOT_A_SPLINE;
  return -1;
}

}  // namespace

ZRV2_g_node* ZRV2_idimension_system::add_spline(void* /*pointer*/, zrv2_spline_data_mask_guard* guard, int* status) {
  int local = ZRV_BS_STATUS_OK;
  int* out = status != nullptr ? status : &local;
  const ZRV2_manager_globals* globals = context();
  const int splines_450 = globals != nullptr ? globals->splines_450 : 0;
  const double tolerance = globals != nullptr ? globals->relative_tolerance : ZRV2_manager_globals::kRelativeTolerance;
  if (guard == nullptr || guard->validate_new_spline(splines_450, tolerance) != ZRV_BS_STATUS_OK) {
    *out = ZRV_BS_STATUS_BAD_DATA;
    return nullptr;
  }
  // PROVISIONAL: the spline node kind and its factory are not built; a valid record makes no spline
  // and is answered NOT_SOLVED.
  *out = ZRV_BS_STATUS_NOT_SOLVED;
  return nullptr;
}

int ZRV2_idimension_system::enquire_spline(ZRV2_g_node* node, zrv2_spline_data_mask_guard* guard) {
  ZRV_spline_data* record = guard != nullptr ? guard->record() : nullptr;
  if (record == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  const int refusal = spline_refusal(node);
  if (refusal >= 0) return refusal;
  // PROVISIONAL: the spline node kind is not built; it can supply none of the requested fields, which
  // are named in the error mask as the enquiry does for fields a spline cannot supply.
  record->bad_mask |= record->mask;
  return ZRV_BS_STATUS_BAD_DATA;
}

int ZRV2_idimension_system::replace_spline(ZRV2_g_node* node, zrv2_spline_data_mask_guard* /*guard*/) {
  const int refusal = spline_refusal(node);
  if (refusal >= 0) return refusal;
  // PROVISIONAL: the spline node kind is not built; the definition is not replaced.
  return ZRV_BS_STATUS_NOT_SOLVED;
}

int ZRV2_idimension_system::update_spline(ZRV2_g_node* node, zrv2_spline_data_mask_guard* /*guard*/) {
  const int refusal = spline_refusal(node);
  if (refusal >= 0) return refusal;
  // PROVISIONAL: the spline node kind is not built; the definition is not updated.
  return ZRV_BS_STATUS_NOT_SOLVED;
}

int ZRV2_idimension_system::spline_discontinuities(ZRV2_g_node* node, int level, int* /*count*/,
                                                   double* /*parameters*/) {
  const int refusal = spline_refusal(node);
  if (refusal >= 0) return refusal;
  ZRV2_geometry* geometry = node->get_spline_geometry();
  if (geometry == nullptr || level < 1 || level > geometry->spline_order() - 1) return ZRV_BS_STATUS_BAD_DATA;
  // PROVISIONAL: the spline geometry's discontinuity list is not built; nothing is written.
  return ZRV_BS_STATUS_BAD_DATA;
}

int ZRV2_idimension_system::spline_evaluator(ZRV2_g_node* node, double /*parameter*/, int /*side*/, int derivatives,
                                             double* points) {
  const int refusal = spline_refusal(node);
  if (refusal >= 0) return refusal;
  if (points == nullptr || derivatives < 0) return ZRV_BS_STATUS_BAD_DATA;
  // PROVISIONAL: the spline geometry's evaluation is not built; answered as a failed evaluation.
  return ZRV_BS_STATUS_BAD_DATA;
}

int ZRV2_idimension_system::spline_parameter_limits(ZRV2_g_node* node, double* /*lower*/, double* /*upper*/) {
  const int refusal = spline_refusal(node);
  if (refusal >= 0) return refusal;
  // PROVISIONAL: the spline geometry's bounded limits are not built; nothing is written.
  return ZRV_BS_STATUS_BAD_DATA;
}

int ZRV2_idimension_system::transform_spline(ZRV2_g_node* node, const double* transform) {
  const int refusal = spline_refusal(node);
  if (refusal >= 0) return refusal;
  if (transform == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  // PROVISIONAL: the spline node kind is not built; its definition is not transformed.
  return ZRV_BS_STATUS_NOT_SOLVED;
}

ZRV2_g_node* ZRV2_idimension_system::add_conic(void* pointer, ZRV_conic_data* record, int* status) {
  if (record == nullptr) {
    if (status != nullptr) *status = ZRV_CONIC_STATUS_MISSING_DATA;
    return nullptr;
  }
  int local = ZRV_CONIC_STATUS_OK;
  auto* const node =
      new ZRV2_conic_g_node(pointer, record, status != nullptr ? status : &local, &unknown_list, &statistics, context(), 0);
  forget_evaluation();
  return node;
}

int ZRV2_idimension_system::enquire_conic(ZRV2_g_node* node, ZRV_conic_data* record) {
  return zrv2_enquire_conic(node, record);
}

int ZRV2_idimension_system::update_conic(ZRV2_g_node* node, ZRV_conic_data* record) {
  if (node == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  ZRV2_conic_g_node* const conic = zrv2_as_conic_node(node);
  if (conic == nullptr) return ZRV_CONIC_STATUS_NOT_A_CONIC;
  if (record == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  // Only a new rho keeps the evaluation: the solver can take it over without a new analysis.
  if ((record->mask & ~static_cast<unsigned>(ZRV_CONIC_BEZIER_RHO)) != 0) forget_evaluation();
  return conic->apply_conic_data(record);
}

int ZRV2_idimension_system::conic_evaluator(ZRV2_g_node* node, double parameter, int derivatives,
                                            double* values) {
  return zrv2_evaluate_conic(node, parameter, derivatives, values);
}

int ZRV2_idimension_system::transform_conic(ZRV2_g_node* node, const double* transform) {
  return zrv2_transform_conic(node, transform);
}

int ZRV2_idimension_system::update_extensions(ZRV2_g_node* node, int /*flags*/) {
  if (node == nullptr || node->geometry_object() == nullptr) return ZRV_PARA_EXT_UPDATE_ERROR;
  forget_evaluation();
  return node->geometry_object()->refresh_end_extensions();
}
