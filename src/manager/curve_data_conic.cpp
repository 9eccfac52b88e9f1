// Manager methods of the conic data exchange and the end-extension update, and the gathering step
// shared with the spline methods.

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "geometry/objects/geometry.h"
#include "zrv/zrv_curves.h"

// Nodes of two managers are never joined: a node in a system of another manager is passed over here,
// and the callers refuse a record that names one before anything is joined.
ZRV2_idimension_system* ZRV2_manager::gather_system(ZRV2_idimension_system* target, ZRV2_g_node* node) {
  if (node == nullptr) return target;
  ZRV2_idimension_system* system = node->dimension_system();
  if (system == nullptr || system->manager != this) return target;
  if (target == nullptr) return system;
  return merge_systems(target, system, nullptr, nullptr, nullptr);
}

namespace {

// The node's system when the node lies in one of the manager's systems; else null (a null node, a
// node in no system, a node of another manager's system).
ZRV2_idimension_system* own_system(const ZRV2_manager* manager, ZRV2_g_node* node) {
  ZRV2_idimension_system* const system = node != nullptr ? node->dimension_system() : nullptr;
  return system != nullptr && system->manager == manager ? system : nullptr;
}

constexpr unsigned kConicPointForms = ZRV_CONIC_CP_G_NODES | ZRV_CONIC_CP_VECTORS;  // 0x60
constexpr int kConicControlPoints = 3;

// Whether every control-point g_node of a (valid) conic record lies in no system or in one of the
// manager's.
bool conic_points_of(const ZRV2_manager* manager, const ZRV_conic_data* record) {
  for (int i = 0; i < kConicControlPoints; ++i) {
    const ZRV2_idimension_system* const system = record->cp_g_nodes[i]->dimension_system();
    if (system != nullptr && system->manager != manager) return false;
  }
  return true;
}

}  // namespace

// Validity of the conic control-point g_node array: MISSING_DATA without a record, BAD_DATA without
// an array, with a count other than 3, or when an entry is null, not a POINT or listed twice; else 0.
int zrv2_conic_control_points_valid(const ZRV_conic_data* record) {
  if (record == nullptr) return ZRV_CONIC_STATUS_MISSING_DATA;
  if (record->cp_g_nodes == nullptr || record->cp_n != kConicControlPoints) return ZRV_CONIC_STATUS_BAD_DATA;
  for (int i = 0; i < kConicControlPoints; ++i) {
    ZRV2_g_node* point = record->cp_g_nodes[i];
    if (point == nullptr || point->kind() != kGKindPoint) return ZRV_CONIC_STATUS_BAD_DATA;
    for (int j = 0; j < i; ++j)
      if (record->cp_g_nodes[j] == point) return ZRV_CONIC_STATUS_BAD_DATA;
  }
  return ZRV_CONIC_STATUS_OK;
}

ZRV2_g_node* ZRV2_manager::add_conic_g(void* pointer, ZRV_conic_data* record, int* status) {
  int local = ZRV_CONIC_STATUS_OK;
  int* out = status != nullptr ? status : &local;
  auto refuse = [&](unsigned error, int code) -> ZRV2_g_node* {
    record->bad_mask = error;
    *out = code;
    return nullptr;
  };
  if (record == nullptr) {
    *out = ZRV_CONIC_STATUS_MISSING_DATA;
    return nullptr;
  }
  record->bad_mask = 0;
  const unsigned mask = record->mask;
  constexpr unsigned required = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N;  // 0x15
  if ((mask & required) != required) return refuse(required, ZRV_CONIC_STATUS_MISSING_DATA);
  if (record->type == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER) {
    if ((mask & ZRV_CONIC_SHAPE) == 0) return refuse(ZRV_CONIC_SHAPE, ZRV_CONIC_STATUS_MISSING_DATA);
    if (record->shape != ZRV_CONIC_SHAPE_PARABOLA && (mask & ZRV_CONIC_BEZIER_RHO) == 0)
      return refuse(ZRV_CONIC_BEZIER_RHO, ZRV_CONIC_STATUS_MISSING_DATA);
  } else if ((mask & ZRV_CONIC_BEZIER_RHO) == 0) {
    return refuse(ZRV_CONIC_BEZIER_RHO, ZRV_CONIC_STATUS_MISSING_DATA);
  }
  if (record->cp_n != kConicControlPoints) return refuse(ZRV_CONIC_CP_N, ZRV_CONIC_STATUS_BAD_DATA);
  const unsigned forms = mask & kConicPointForms;
  if (forms == kConicPointForms) return refuse(kConicPointForms, ZRV_CONIC_STATUS_INCOMPATIBLE_DATA);
  if (forms == 0) return refuse(kConicPointForms, ZRV_CONIC_STATUS_MISSING_DATA);
  ZRV2_idimension_system* target = nullptr;
  if (forms == ZRV_CONIC_CP_G_NODES) {
    // Points of another manager's systems are refused before anything is joined.
    if (zrv2_conic_control_points_valid(record) != ZRV_CONIC_STATUS_OK || !conic_points_of(this, record))
      return refuse(ZRV_CONIC_CP_G_NODES, ZRV_CONIC_STATUS_BAD_DATA);
    for (int i = 0; i < kConicControlPoints; ++i) target = gather_system(target, record->cp_g_nodes[i]);
  } else if (record->cp_vectors == nullptr) {
    return refuse(ZRV_CONIC_CP_VECTORS, ZRV_CONIC_STATUS_BAD_DATA);
  }
  if (target == nullptr) target = root_system;
  ZRV2_g_node* node = target->add_conic(pointer, record, out);
  discard_checkers();
  return handles.hand_out(node);
}

int ZRV2_manager::enquire_conic(ZRV2_g_node* node, ZRV_conic_data* record) {
  ZRV2_idimension_system* const system = own_system(this, node);
  if (system == nullptr || record == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  return system->enquire_conic(node, record);
}

int ZRV2_manager::update_conic(ZRV2_g_node* node, ZRV_conic_data* record) {
  if (record != nullptr) record->bad_mask = 0;
  if (node == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  if (node->is_conic() == 0) return ZRV_CONIC_STATUS_NOT_A_CONIC;
  // A missing record is refused rather than read.
  if (record == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  auto refuse = [&](unsigned error, int code) {
    record->bad_mask = error;
    return code;
  };
  const unsigned mask = record->mask;
  ZRV2_geometry* geometry = node->get_conic_geometry();
  const int type = (mask & ZRV_CONIC_TYPE) != 0 ? record->type : (geometry != nullptr ? geometry->conic_type() : -1);
  int shape = geometry != nullptr ? geometry->conic_shape() : -1;
  if ((mask & ZRV_CONIC_SHAPE) != 0) {
    if (type != ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER) return refuse(ZRV_CONIC_SHAPE, ZRV_CONIC_STATUS_WRONG_CONIC_TYPE);
    shape = record->shape;
  }
  if ((mask & ZRV_CONIC_BEZIER_RHO) != 0 && type == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER &&
      shape == ZRV_CONIC_SHAPE_PARABOLA)
    return refuse(ZRV_CONIC_TYPE | ZRV_CONIC_SHAPE, ZRV_CONIC_STATUS_WRONG_CONIC_TYPE);
  const unsigned forms = mask & kConicPointForms;
  const bool count_given = (mask & ZRV_CONIC_CP_N) != 0;
  if (count_given && forms == 0) return refuse(kConicPointForms, ZRV_CONIC_STATUS_MISSING_DATA);
  if (forms != 0 && !count_given) return refuse(ZRV_CONIC_CP_N, ZRV_CONIC_STATUS_MISSING_DATA);
  if (forms == kConicPointForms) return refuse(kConicPointForms, ZRV_CONIC_STATUS_INCOMPATIBLE_DATA);
  // A conic has three control points: another count would size the arrays wrongly.
  if (forms != 0 && record->cp_n != kConicControlPoints) return refuse(ZRV_CONIC_CP_N, ZRV_CONIC_STATUS_BAD_DATA);
  ZRV2_idimension_system* target = node->dimension_system();
  if (target == nullptr || target->manager != this) return ZRV_CONIC_STATUS_BAD_DATA;
  if (forms == ZRV_CONIC_CP_G_NODES) {
    // Points of another manager's systems are refused before anything is joined.
    if (zrv2_conic_control_points_valid(record) != ZRV_CONIC_STATUS_OK || !conic_points_of(this, record))
      return refuse(ZRV_CONIC_CP_G_NODES, ZRV_CONIC_STATUS_BAD_DATA);
    for (int i = 0; i < kConicControlPoints; ++i) target = gather_system(target, record->cp_g_nodes[i]);
  } else if (forms == ZRV_CONIC_CP_VECTORS && record->cp_vectors == nullptr) {
    return refuse(ZRV_CONIC_CP_VECTORS, ZRV_CONIC_STATUS_BAD_DATA);
  }
  const int status = target->update_conic(node, record);
  discard_checkers();
  return status;
}

int ZRV2_manager::conic_evaluator(ZRV2_g_node* node, double parameter, int derivatives, double* values) {
  ZRV2_idimension_system* const system = own_system(this, node);
  if (system == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  return system->conic_evaluator(node, parameter, derivatives, values);
}

int ZRV2_manager::transform_conic(ZRV2_g_node* node, const double* transform) {
  ZRV2_idimension_system* const system = own_system(this, node);
  if (system == nullptr || transform == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  return system->transform_conic(node, transform);
}

int ZRV2_manager::update_extensions(ZRV2_g_node* node, int caller) {
  ZRV2_idimension_system* const system = own_system(this, node);
  if (system == nullptr) return ZRV_PARA_EXT_UPDATE_ERROR;
  const int bits = system->update_extensions(node, caller);
  discard_checkers();
  return bits;
}
