#include "interface/callback_table.h"

#include <cassert>
#include <cstddef>
#include <cstring>

#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

static_assert(sizeof(ZRV2_any_function) == sizeof(ZRV_g_identify_f), "slots are plain function pointers");
// Slot numbers are turned into byte offsets, so a member inserted, removed or moved in the table
// shifts the numbers after it. These checks pin slots 37, 108 and 111 and stop the build when such
// a shift reaches them.
static_assert(offsetof(ZRV_frustum_function_table, transform) == 37 * sizeof(ZRV2_any_function));
static_assert(offsetof(ZRV_frustum_function_table, erased_node) == 108 * sizeof(ZRV2_any_function));
static_assert(offsetof(ZRV_frustum_function_table, debug_message) == 111 * sizeof(ZRV2_any_function));

namespace {

// The solver's default answers. Each receives exactly the application's arguments.
int d_allow_zero_radius(void*) { return ZRV_ALLOW_ZERO_RADIUS_DEFAULT; }
int d_allow_inversion(void*) { return ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT; }
int d_transform_bias(void*, double* weight) {
  // The output is optional here: a null pointer is skipped and the answer is still returned.
  if (weight) *weight = 0.0;
  return ZRV_TRANSFORM_BIAS_NONE;
}
// The scaling_centre wrapper answers from the SCALING_CENTRE option while this default is in place.
int d_scaling_centre(void*, ZRV2_g_node** centre) {
  if (centre) *centre = nullptr;
  return ZRV_SCALING_CENTRE_DEFAULT;
}
int d_scale_direction(void*, double* direction) {
  if (direction) direction[0] = direction[1] = 0.0;
  return ZRV_SCALING_DIRECTION_SPECIFIED;
}
int d_relative_transform(double*, void*) { return ZRV_RELATIVE_TRANSFORM_IDENTITY; }
void d_copy_transform(void*, void*, double* matrix) {
  // The caller's matrix must have room for nine doubles, since the whole identity is copied at
  // once.
  if (!matrix) return;
  static constexpr double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(matrix, identity, sizeof identity);
}
int d_ed_point(double*, void*, void*, void*) { return 0; }
void d_ed_point_update(const double*, void*, void*, void*) {}
// The direction and line outputs are left as the caller set them, so they carry no information
// with this answer.
int d_directed_distance(void*, double*, ZRV2_g_node**) { return ZRV_NOT_DIRECTED; }
int d_alignment(void*) { return ZRV_ALIGNMENT_NOT_SPECIFIED; }
// The proposal passed in is ignored; the answer is the same for any four geometries.
int d_zero_diamond(void*, void*, void*, void*, int) { return ZRV_ZD_DEFAULT; }
int d_ed_alignment(void*) { return ZRV_ED_ALIGNMENT_CURRENT; }
int d_tangent_alignment(void*) { return ZRV_TAN_ALIGNMENT_FREE; }
int d_dimension_rigid(void*) { return ZRV_DIMENSION_NON_RIGID; }
// Neither side is written, so the caller's initial values survive the call.
void d_half_space(void*, void*, void*, int*, int*) {}  // slots 33 and 34
int d_winding_start(double*, void*) { return 0; }
void d_double_app(double, void*) {}  // winding_angle_new_value, scale_transform
void d_status(int, int, void*) {}    // g, d, p, v, e statuses and under-defined flags
void d_app(void*) {}                 // circle_inverted, spline_changed, spline_status, conic_changed
void d_pattern_value(void*, double) {}
void d_pattern_2d_value(void*, double, double) {}
void d_update_copy(void*, void*, const double*) {}
void d_satisfied(int, void*) {}
int d_n_discons(void*) { return 0; }
int d_p_node_side(void*) { return ZRV_PN_DEFAULT; }
// The three type outputs stay unwritten; only the return value says that there is no extension.
int d_extension_data(int*, int*, int*, void*, int) { return ZRV_PARA_EXT_NONE; }
int d_undo_regenerate(void*) { return 0; }
void d_dimension_parameters(void*, double* two) {
  if (two) two[0] = two[1] = 0.0;
}
int d_ed_parameter(void*, void*, void*, double* parameter) {
  if (parameter) *parameter = 0.0;
  return ZRV_ED_PARAMETER_VECTOR;
}
void d_parameters_update(void*, const double*) {}
void d_ed_parameter_update(double, void*, void*, void*) {}
// Unlike d_ed_parameter, this leaves the parameter output untouched.
int d_ellipse_parameter(void*, void*, double*) { return ZRV_ELLIPSE_PARAMETER_VECTOR; }
void d_app_mask(void*, int) {}  // spline_update, conic_update
int d_dist_start_sign(void*) { return ZRV_VDIST_KEEP; }
// The angle is not written, so a caller must look at the answer before reading it.
int d_angle_value(void*, double*) { return ZRV_VARIABLE_ANGLE_KEEP; }
int d_derivative(void*, void*, void*, double*) { return ZRV_EQUATION_FAIL; }
double d_autodim_weight(int, double, void*, void*, const double*, const double*, double, double) { return 0.0; }
double d_autodim_dir_weight(int, double, void*, void*, const double*, void*, const double*, const double*, double,
                            double) {
  return 0.0;
}
double d_autocon_weight(int, ZRV2_g_node*, ZRV2_g_node*, void*, void*, const double*, const double*, double, double) {
  return 0.0;
}
double d_autocon_weight3(int, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, void*, void*, void*) { return 0.0; }
int d_abort_zrv(ZRV_dimension_system*) { return 0; }
int d_abort() { return 0; }
void d_erased_node(int, void*, void*) {}
// No task is run here; the answer is how the caller learns that the work is still to be done.
int d_run_multiple_tasks(ZRV_dimension_system*, int, ZRV2_task_list*) { return ZRV_F_OUTCOME_NOT_REGISTERED; }
void d_integration_debug_message(ZRV_dimension_system*, int, const char*, const char*) {}
void d_debug_message(int, const char*, const char*) {}

ZRV_frustum_function_table make_default_table() {
  // Value initialisation nulls every slot, and those not assigned below stay null. That null is
  // what marks a slot as having no default, so assigning a further slot here is enough for the
  // filler and the queries to pick it up.
  ZRV_frustum_function_table t{};
  t.circle_allow_zero_radius = d_allow_zero_radius;
  t.circle_allow_inversion = d_allow_inversion;
  t.g_transform_bias = d_transform_bias;
  t.v_transform_bias = d_transform_bias;
  t.scaling_centre = d_scaling_centre;
  t.scale_direction = d_scale_direction;
  t.relative_transform_transform = d_relative_transform;
  t.copy_transform = d_copy_transform;
  t.equal_distance_dimension_point = d_ed_point;
  t.equal_distance_dimension_point_update = d_ed_point_update;
  t.directed_distance = d_directed_distance;
  t.dd_alignment = d_alignment;
  t.resolve_zero_diamond = d_zero_diamond;
  t.equal_derivative_alignment = d_ed_alignment;
  t.tangent_alignment = d_tangent_alignment;
  t.dimension_alignment = d_alignment;
  t.dimension_rigid = d_dimension_rigid;
  t.dimension_half_space = d_half_space;
  t.equal_distance_half_space = d_half_space;
  t.winding_angle_start_value = d_winding_start;
  t.winding_angle_new_value = d_double_app;
  t.scale_transform = d_double_app;
  t.g_status = d_status;
  t.new_underdefined_status = d_status;
  t.d_status = d_status;
  t.circle_inverted = d_app;
  t.pattern_value_update = d_pattern_value;
  t.pattern_2d_value_update = d_pattern_2d_value;
  t.update_copy_transform = d_update_copy;
  t.d_satisfied_status = d_satisfied;
  t.r_satisfied_status = d_satisfied;
  t.e_satisfied_status = d_satisfied;
  t.parametric_n_discons = d_n_discons;
  t.p_node_discon_side = d_p_node_side;
  t.parametric_extension_data = d_extension_data;
  t.parametric_undo_regenerate = d_undo_regenerate;
  t.dimension_parameters = d_dimension_parameters;
  t.equal_distance_dimension_parameter = d_ed_parameter;
  t.dimension_parameters_update = d_parameters_update;
  t.equal_distance_dimension_parameter_update = d_ed_parameter_update;
  t.ellipse_dimension_parameter = d_ellipse_parameter;
  t.p_status = d_status;
  t.spline_update = d_app_mask;
  t.spline_changed = d_app;
  t.spline_status = d_app;
  t.conic_update = d_app_mask;
  t.conic_changed = d_app;
  t.variable_dist_start_sign = d_dist_start_sign;
  t.variable_angle_value = d_angle_value;
  t.equation_derivative_value = d_derivative;
  t.equation_p_node_derivative_value = d_derivative;
  t.v_status = d_status;
  t.e_status = d_status;
  t.autodim_weight = d_autodim_weight;
  t.autodim_dir_weight = d_autodim_dir_weight;
  t.autocon_weight = d_autocon_weight;
  t.autocon_weight3 = d_autocon_weight3;
  t.abort_zrv = d_abort_zrv;
  t.abort = d_abort;
  t.erased_node = d_erased_node;
  t.run_multiple_tasks = d_run_multiple_tasks;
  t.integration_debug_message = d_integration_debug_message;
  t.debug_message = d_debug_message;
  return t;
}

// These must follow the member order of the table. The assertions at the top pin 108 and 111, so a
// swap among 106, 107 and 110 would not be caught there.
constexpr int kAbortZrv = 106;
constexpr int kAbort = 107;
constexpr int kIntegrationDebugMessage = 110;
constexpr int kDebugMessage = 111;

void check_deprecated_pairs(ZRV2_manager_globals* context, const ZRV_frustum_function_table& table) {
  // Both slots must hold application functions. With abort_zrv registered and abort empty or
  // filled with its default, the second test is false and nothing is reported.
  if (zrv2_frustum_slot_is_application(table, kAbortZrv) && zrv2_frustum_slot_is_application(table, kAbort))
    ZRV_integration_debug_message(ZRV_DEBUG_MESSAGE_HIDDEN_FUNCTION, "equivalent functions registered",
                                  "abort_zrv hides deprecated function abort", context);
  if (zrv2_frustum_slot_is_application(table, kIntegrationDebugMessage) &&
      zrv2_frustum_slot_is_application(table, kDebugMessage))
    ZRV_integration_debug_message(ZRV_DEBUG_MESSAGE_HIDDEN_FUNCTION, "equivalent functions registered",
                                  "integration_debug_message hides deprecated function debug_message", context);
}

}  // namespace

const ZRV_frustum_function_table& zrv2_frustum_default_table() {
  // Built once, on the first call; the reference stays valid afterwards, so callers may keep it
  // and compare addresses against it.
  static const ZRV_frustum_function_table table = make_default_table();
  return table;
}

ZRV2_any_function zrv2_frustum_slot(const ZRV_frustum_function_table& table, int slot) {
  assert(slot >= 0 && slot < ZRV_FRUSTUM_SLOT_COUNT);
  ZRV2_any_function f;
  // Copying the bytes avoids reading a slot through a function pointer type other than its own.
  // With 8-byte pointers, slot 37 is read from byte 296.
  std::memcpy(&f, reinterpret_cast<const unsigned char*>(&table) + slot * sizeof f, sizeof f);
  return f;
}

void zrv2_set_frustum_slot(ZRV_frustum_function_table& table, int slot, ZRV2_any_function function) {
  assert(slot >= 0 && slot < ZRV_FRUSTUM_SLOT_COUNT);
  std::memcpy(reinterpret_cast<unsigned char*>(&table) + slot * sizeof function, &function, sizeof function);
}

bool zrv2_frustum_slot_has_default(int slot) {
  // The range test comes before the slot access, which only asserts, so any integer may be asked
  // about and an invalid one gives false.
  if (slot < 0 || slot >= ZRV_FRUSTUM_SLOT_COUNT) return false;
  return zrv2_frustum_slot(zrv2_frustum_default_table(), slot) != nullptr;
}

bool zrv2_frustum_slot_is_application(const ZRV_frustum_function_table& table, int slot) {
  const ZRV2_any_function f = zrv2_frustum_slot(table, slot);
  // The comparison is with the default of this same slot. One default function may serve several
  // slots, as d_status does, and placing it in a slot with a different default counts as an
  // application function.
  return f != nullptr && f != zrv2_frustum_slot(zrv2_frustum_default_table(), slot);
}

namespace {

// The numbers of the slots that have a default, in slot order; found once per process.
struct default_slot_list {
  // Sized for the whole table, so the list cannot overflow however many slots gain a default.
  int slots[ZRV_FRUSTUM_SLOT_COUNT] = {};
  int count = 0;
  default_slot_list() {
    const ZRV_frustum_function_table& defaults = zrv2_frustum_default_table();
    for (int slot = 0; slot < ZRV_FRUSTUM_SLOT_COUNT; ++slot)
      if (zrv2_frustum_slot(defaults, slot) != nullptr) slots[count++] = slot;
  }
};

const default_slot_list& default_slots() {
  // The first call also builds the default table, through the constructor; later calls only return
  // the finished list.
  static const default_slot_list list;
  return list;
}

}  // namespace

void zrv2_fill_frustum_defaults(ZRV2_manager_globals* context, ZRV_frustum_function_table* table, int mode) {
  // A null table ends the call before the pair check, which would read it.
  if (!table) return;
  const ZRV_frustum_function_table& defaults = zrv2_frustum_default_table();
  const default_slot_list& with_default = default_slots();
  for (int i = 0; i < with_default.count; ++i) {
    const int slot = with_default.slots[i];
    const ZRV2_any_function d = zrv2_frustum_slot(defaults, slot);
    const ZRV2_any_function f = zrv2_frustum_slot(*table, slot);
    // Application functions are never overwritten: registering replaces only null, and enquiry
    // clears only an exact match with the default. A table filled with mode 1 and then passed with
    // mode 0 gets its empty slots back. Any other mode changes no slot.
    if (mode == 1 && f == nullptr) zrv2_set_frustum_slot(*table, slot, d);
    if (mode == 0 && f == d) zrv2_set_frustum_slot(*table, slot, nullptr);
  }
  // Runs after the fill and tests the caller's table, whereas the report goes through the table
  // the context currently holds. Without a context the check is skipped.
  if (context) check_deprecated_pairs(context, *table);
}

bool zrv2_scale_direction_is_default(const ZRV2_manager_globals* context) {
  // A missing context or table gives false, the same answer as for an empty slot or an application
  // function.
  return context && context->callbacks &&
         context->callbacks->scale_direction == zrv2_frustum_default_table().scale_direction;
}
