// The node operations behind the manager's spline and conic data exchange, on a node of this system.
// The spline operations go to the spline node, the conic operations to the conic node.

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry_node.h"
#include "profile/ds_builder.h"
#include "profile/ds_system.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_g_node.h"
#include "splines/spline_services.h"
#include "zrv/zrv_curves.h"

namespace {

// Fields of the spline data record an enquiry answers beyond the given ones: without interpolation
// conditions the control-point fields, the condition count and the balance; with them every field up
// to the condition statuses but the interpolation parameters.
constexpr std::uint32_t kFieldsWithoutConditions = (ZRV_BS_INTERP_N * 2u - 1u) | ZRV_BS_INTERP_CON_BAL;
// For a flag of one bit, twice the flag less one sets that bit and every bit below it: 8 gives 15.
// The interpolation parameters lie inside that range and are taken out again by the second mask.
constexpr std::uint32_t kFieldsWithConditions =
    (ZRV_BS_INTERP_D_STATUSES * 2u - 1u) & ~std::uint32_t{ZRV_BS_INTERP_PARAMETERS};

// BAD_DATA for a null node, NOT_A_SPLINE for another kind, else -1 (go on).
int spline_refusal(ZRV2_g_node* node) {
  // The null test has to come first because the kind is asked of the node itself. Callers stop on
  // any answer of 0 or more, so -1 must stay distinct from every status code.
  if (node == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  if (node->is_spline() == 0) return ZRV_BS_STATUS_NOT_A_SPLINE;
  return -1;
}

}  // namespace

// Validates the record before building anything, then constructs the node with this system's
// unknown list and statistics. A null return means that the guard, its record or the validation
// refused the data.
ZRV2_g_node* ZRV2_idimension_system::add_spline(void* pointer, zrv2_spline_data_mask_guard* guard, int* status) {
  int local = ZRV_BS_STATUS_OK;
  // From here on the status can be written and tested without a null check, even when the caller
  // passed none.
  int* out = status != nullptr ? status : &local;
  ZRV2_manager_globals* const globals = context();
  const int splines_450 = globals != nullptr ? globals->splines_450 : 0;
  const double tolerance = zrv2_relative_tolerance(globals);
  if (guard == nullptr || guard->record() == nullptr) {
    *out = ZRV_BS_STATUS_BAD_DATA;
    return nullptr;
  }
  *out = guard->validate_new_spline(splines_450, tolerance);
  // Leaving here costs nothing: no node exists yet and the last evaluation is still held.
  if (*out != ZRV_BS_STATUS_OK) return nullptr;
  // The constructor can write the status too, and the node is returned without another test, so
  // callers read the status as well as the pointer.
  auto* const node = new ZRV2_spline_g_node(pointer, guard, out, &unknown_list, &statistics, globals, 0);
  forget_evaluation();
  return node;
}

// Fills the record from the node, but only when every requested field can be answered; one
// unavailable field refuses the whole enquiry before any filling.
int ZRV2_idimension_system::enquire_spline(ZRV2_g_node* node, zrv2_spline_data_mask_guard* guard) {
  ZRV_spline_data* record = guard != nullptr ? guard->record() : nullptr;
  if (record == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  const int refusal = spline_refusal(node);
  if (refusal >= 0) return refusal;
  ZRV2_spline_g_node* const spline = zrv2_as_spline_node(node);
  if (!guard->arrays_present(1)) return ZRV_BS_STATUS_BAD_DATA;
  // What the application gave is always available; the rest depends on whether the spline has
  // interpolation conditions.
  const std::uint32_t available =
      static_cast<std::uint32_t>(spline->given_mask) |
      (spline->interp_condition_count() == 0 ? kFieldsWithoutConditions : kFieldsWithConditions);
  // With request bits 0110 and available bits 0011, 0100 is left over and reported. The bits are
  // added to the bad mask, so those already set there stay.
  const std::uint32_t unavailable = record->mask & ~available;
  if (unavailable != 0) {
    record->bad_mask |= unavailable;
    return ZRV_BS_STATUS_BAD_DATA;
  }
  spline->fill_spline_data(guard);
  // With a copy set active on the system, the spline's copy supplies the control points.
  if ((record->mask & ZRV_BS_CP_VECTORS) != 0 && manager != nullptr && manager->ds_system != nullptr) {
    ZRV2_ds_builder* const builder = manager->ds_system->active_builder(this);
    ZRV2_g_node* const copy = builder != nullptr ? builder->find_copy(node) : nullptr;
    // A copy that is the node itself is skipped, since its data has just been filled in.
    ZRV2_spline_g_node* const copy_spline = copy != nullptr && copy != node ? zrv2_as_spline_node(copy) : nullptr;
    if (copy_spline != nullptr) {
      // The request is narrowed to the control points for the second fill, so that the other
      // fields keep what the spline itself answered. The override must be ended before returning.
      guard->override_mask(ZRV_BS_CP_VECTORS);
      copy_spline->fill_spline_data(guard);
      guard->end_override();
    }
  }
  return ZRV_BS_STATUS_OK;
}

namespace {

// Steps shared by replace (replace 1) and update (0) outside a spline_update callback.
int change_spline(ZRV2_idimension_system* system, ZRV2_g_node* node, zrv2_spline_data_mask_guard* guard, int replace) {
  if (node == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  if (node->is_spline() == 0) return ZRV_BS_STATUS_NOT_A_SPLINE;
  ZRV2_spline_g_node* const spline = zrv2_as_spline_node(node);
  if (spline == nullptr) return ZRV_BS_STATUS_NOT_A_SPLINE;
  ZRV_spline_data* const record = guard != nullptr ? guard->record() : nullptr;
  // A missing record or an empty mask skips both the validation and the loss of the evaluation,
  // yet still reaches the replace or load below.
  if (record != nullptr && record->mask != 0) {
    const ZRV2_manager_globals* const globals = system->context();
    const int splines_450 = globals != nullptr ? globals->splines_450 : 0;
    // The evaluation is forgotten only after both checks pass, so a refused change leaves it in
    // place.
    if (!guard->arrays_present(1) || !spline->validate_change(guard, splines_450, 0)) return ZRV_BS_STATUS_BAD_DATA;
    system->forget_evaluation();
  }
  if (replace != 0) return spline->replace_data(guard);
  // The load's answer is kept while the snapshots are refreshed, which happens whether or not the
  // load succeeded.
  const int result = spline->load_data(guard, 0);
  spline->refresh_snapshots_if_resized();
  return result;
}

}  // namespace

int ZRV2_idimension_system::replace_spline(ZRV2_g_node* node, zrv2_spline_data_mask_guard* guard) {
  return change_spline(this, node, guard, 1);
}

int ZRV2_idimension_system::update_spline(ZRV2_g_node* node, zrv2_spline_data_mask_guard* guard) {
  return change_spline(this, node, guard, 0);
}

int ZRV2_idimension_system::spline_discontinuities(ZRV2_g_node* node, int level, int* count, double* parameters) {
  const int refusal = spline_refusal(node);
  if (refusal >= 0) return refusal;
  return zrv2_spline_discontinuities(node, level, count, parameters);
}

int ZRV2_idimension_system::spline_evaluator(ZRV2_g_node* node, double parameter, int side, int derivatives,
                                             double* points) {
  const int refusal = spline_refusal(node);
  if (refusal >= 0) return refusal;
  // Side and derivative count change places here: this method takes side first, the evaluator
  // takes it second.
  return zrv2_spline_evaluate(node, parameter, derivatives, side, points);
}

int ZRV2_idimension_system::spline_parameter_limits(ZRV2_g_node* node, double* lower, double* upper) {
  const int refusal = spline_refusal(node);
  if (refusal >= 0) return refusal;
  return zrv2_spline_parameter_limits(node, lower, upper);
}

int ZRV2_idimension_system::transform_spline(ZRV2_g_node* node, const double* transform) {
  const int refusal = spline_refusal(node);
  if (refusal >= 0) return refusal;
  return zrv2_transform_spline(node, transform);
}

ZRV2_g_node* ZRV2_idimension_system::add_conic(void* pointer, ZRV_conic_data* record, int* status) {
  // The null record is answered before the constructor can receive it; the caller's status is
  // written only if there is one.
  if (record == nullptr) {
    if (status != nullptr) *status = ZRV_CONIC_STATUS_MISSING_DATA;
    return nullptr;
  }
  int local = ZRV_CONIC_STATUS_OK;
  auto* const node = new ZRV2_conic_g_node(pointer, record, status != nullptr ? status : &local, &unknown_list,
                                           &statistics, context(), 0);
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
  // This test must precede the mask read below. A mask holding rho alone leaves 0 there and keeps
  // the evaluation; rho with any other field does not.
  if (record == nullptr) return ZRV_CONIC_STATUS_BAD_DATA;
  // Only a new rho keeps the evaluation: the solver can take it over without a new analysis.
  if ((record->mask & ~static_cast<unsigned>(ZRV_CONIC_BEZIER_RHO)) != 0) forget_evaluation();
  return conic->apply_conic_data(record);
}

int ZRV2_idimension_system::conic_evaluator(ZRV2_g_node* node, double parameter, int derivatives, double* values) {
  return zrv2_evaluate_conic(node, parameter, derivatives, values);
}

int ZRV2_idimension_system::transform_conic(ZRV2_g_node* node, const double* transform) {
  return zrv2_transform_conic(node, transform);
}

// The flags argument is ignored. A node without a geometry object gets the same error as a null
// node.
int ZRV2_idimension_system::update_extensions(ZRV2_g_node* node, int /*flags*/) {
  if (node == nullptr || node->geometry_object() == nullptr) return ZRV_PARA_EXT_UPDATE_ERROR;
  // The evaluation is dropped before the refresh, so it is gone whatever the refresh answers.
  forget_evaluation();
  return node->geometry_object()->refresh_end_extensions();
}
