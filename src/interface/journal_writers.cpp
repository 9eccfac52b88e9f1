/*
 * Turns callback tables, version records, enums, bit sets and spline and conic records into the
 * argument text of a journalled call. The writers append to the call and return it, so they chain,
 * and the larger ones are built from the smaller. Callback tables are indexed by slot but written
 * in a separate journal order; the map between the two is built and checked at compile time.
 * Spline array lengths come from the record, or from the old shape where the record lacks a count,
 * with -1 for a length that is unknown or out of range.
 */
#include "interface/journal_writers.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "splines/spline_data_mask_guard.h"
#include "zrv/zrv_enums.h"

namespace {

// Callback names in slot order.
constexpr const char* frustum_slot_names[] = {
    "g_identify",
    "point_point",
    "line_point",
    "line_direction",
    "circle_center",
    "circle_radius",
    "ellipse_center",
    "ellipse_direction",
    "ellipse_major_radius",
    "ellipse_minor_radius",
    "circle_allow_zero_radius",
    "circle_allow_inversion",
    "g_transform_bias",
    "v_transform_bias",
    "scaling_centre",
    "scale_direction",
    "relative_transform_transform",
    "copy_transform",
    "dimension_type",
    "dimension_value",
    "dimension_point",
    "dimension_point_update",
    "equal_distance_dimension_point",
    "equal_distance_dimension_point_update",
    "directed_distance",
    "dd_alignment",
    "pattern_multiplier",
    "pattern_2d_multipliers",
    "resolve_zero_diamond",
    "equal_derivative_alignment",
    "tangent_alignment",
    "dimension_alignment",
    "dimension_rigid",
    "dimension_half_space",
    "equal_distance_half_space",
    "winding_angle_start_value",
    "winding_angle_new_value",
    "transform",
    "scale_transform",
    "set_radius",
    "set_major_radius",
    "set_minor_radius",
    "g_status",
    "new_underdefined_status",
    "d_status",
    "circle_inverted",
    "pattern_value_update",
    "pattern_2d_value_update",
    "update_copy_transform",
    "d_satisfied_status",
    "r_satisfied_status",
    "e_satisfied_status",
    "parametric_limits",
    "parametric_period",
    "parametric_direction",
    "parametric_evaluator",
    "parametric_n_discons",
    "parametric_discon_data",
    "p_node_discon_side",
    "parametric_extension_data",
    "parametric_extension_parameters",
    "parametric_extension_evaluator",
    "parametric_regenerate",
    "parametric_undo_regenerate",
    "dimension_parameter",
    "dimension_parameters",
    "equal_distance_dimension_parameter",
    "dimension_parameter_update",
    "dimension_parameters_update",
    "equal_distance_dimension_parameter_update",
    "ellipse_dimension_parameter",
    "p_status",
    "spline_update",
    "spline_changed",
    "spline_status",
    "conic_update",
    "conic_changed",
    "offset_orientation",
    "offset_distance",
    "update_offset_data",
    "variable_start_value",
    "variable_dist_start_sign",
    "variable_angle_value",
    "variable_new_value",
    "equation_type",
    "equation_constant_value",
    "equation_coefficient_value",
    "equation_residual",
    "equation_derivative_value",
    "equation_p_node_derivative_value",
    "inequality_minimum",
    "inequality_maximum",
    "v_status",
    "e_status",
    "autodim_weight",
    "autodim_dir_weight",
    "automatic_dimension",
    "automatic_dir_dimension",
    "autocon_weight",
    "autocon_weight3",
    "automatic_class",
    "automatic_constraint",
    "automatic_constraint3",
    "deduced_class",
    "deduced_constraint",
    "deduced_constraint4",
    "abort_zrv",
    "abort",
    "erased_node",
    "run_multiple_tasks",
    "integration_debug_message",
    "debug_message",
};
// This checks the number of names, not their places: a name must stand at the index of its slot,
// or the journal prints it beside another callback's pointer. A new callback needs an entry here,
// one in the journal order and a higher slot count.
static_assert(std::size(frustum_slot_names) == zrv2_frustum_slot_count);

// Callback names in the order the journal writes a table.
constexpr const char* frustum_journal_order[] = {
    "g_identify",
    "point_point",
    "line_point",
    "line_direction",
    "circle_center",
    "circle_radius",
    "set_radius",
    "ellipse_center",
    "ellipse_direction",
    "ellipse_major_radius",
    "ellipse_minor_radius",
    "set_major_radius",
    "set_minor_radius",
    "circle_allow_zero_radius",
    "circle_allow_inversion",
    "transform",
    "scale_transform",
    "dimension_type",
    "dimension_value",
    "directed_distance",
    "dimension_point",
    "dimension_point_update",
    "equal_distance_dimension_point",
    "equal_distance_dimension_point_update",
    "pattern_multiplier",
    "pattern_2d_multipliers",
    "pattern_value_update",
    "pattern_2d_value_update",
    "circle_inverted",
    "parametric_limits",
    "parametric_period",
    "parametric_evaluator",
    "parametric_direction",
    "parametric_regenerate",
    "parametric_undo_regenerate",
    "parametric_n_discons",
    "parametric_discon_data",
    "p_node_discon_side",
    "parametric_extension_data",
    "parametric_extension_parameters",
    "parametric_extension_evaluator",
    "dimension_parameter",
    "dimension_parameters",
    "dimension_parameter_update",
    "dimension_parameters_update",
    "equal_distance_dimension_parameter",
    "equal_distance_dimension_parameter_update",
    "ellipse_dimension_parameter",
    "offset_orientation",
    "offset_distance",
    "update_offset_data",
    "spline_update",
    "spline_changed",
    "spline_status",
    "conic_update",
    "conic_changed",
    "variable_start_value",
    "variable_new_value",
    "variable_dist_start_sign",
    "variable_angle_value",
    "equation_type",
    "equation_constant_value",
    "equation_coefficient_value",
    "equation_derivative_value",
    "equation_p_node_derivative_value",
    "equation_residual",
    "inequality_minimum",
    "inequality_maximum",
    "g_status",
    "new_underdefined_status",
    "v_status",
    "d_status",
    "e_status",
    "p_status",
    "abort_zrv",
    "abort",
    "resolve_zero_diamond",
    "equal_derivative_alignment",
    "tangent_alignment",
    "dimension_alignment",
    "dimension_rigid",
    "winding_angle_start_value",
    "winding_angle_new_value",
    "g_transform_bias",
    "v_transform_bias",
    "autodim_weight",
    "autodim_dir_weight",
    "automatic_dimension",
    "automatic_dir_dimension",
    "autocon_weight",
    "autocon_weight3",
    "automatic_class",
    "automatic_constraint",
    "automatic_constraint3",
    "deduced_class",
    "deduced_constraint",
    "deduced_constraint4",
    "erased_node",
    "integration_debug_message",
    "debug_message",
    "scaling_centre",
    "scale_direction",
    "relative_transform_transform",
    "copy_transform",
    "update_copy_transform",
    "dimension_half_space",
    "equal_distance_half_space",
    "dd_alignment",
    "d_satisfied_status",
    "r_satisfied_status",
    "e_satisfied_status",
    "run_multiple_tasks",
};
static_assert(std::size(frustum_journal_order) == zrv2_frustum_slot_count);

// Written out because std::strcmp cannot be used in a constant expression.
constexpr bool same_text(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  // The loop stops at the first difference or at the end of a, so the texts are equal only if both
  // end here. For "abort" and "abort_zrv" it stops at the terminator against '_', which gives
  // false.
  return *a == *b;
}

constexpr int slot_of(const char* name) {
  for (int i = 0; i < zrv2_frustum_slot_count; ++i)
    if (same_text(frustum_slot_names[i], name)) return i;
  // A name missing from the slot table, such as a misspelt one, gives -1, which the permutation
  // check below turns into a build error.
  return -1;
}

// Maps journal position to slot. The array sits in a struct because a function cannot return a
// bare array.
struct journal_slots {
  int slot[zrv2_frustum_slot_count];
};

constexpr journal_slots make_journal_slots() {
  journal_slots out{};
  for (int i = 0; i < zrv2_frustum_slot_count; ++i) out.slot[i] = slot_of(frustum_journal_order[i]);
  return out;
}

// For example, position 6 holds "set_radius", which is slot 39, and position 7 holds
// "ellipse_center", which is slot 6.
constexpr journal_slots frustum_journal_slots = make_journal_slots();

// Every slot appears exactly once in the journal order.
constexpr bool journal_order_is_a_permutation() {
  // There are as many positions as slots, so if no slot is missing or repeated, all of them are
  // covered. Only the lower bound needs a test, as slot_of() returns either -1 or a valid index.
  bool seen[zrv2_frustum_slot_count] = {};
  for (int s : frustum_journal_slots.slot) {
    if (s < 0 || seen[s]) return false;
    seen[s] = true;
  }
  return true;
}
static_assert(journal_order_is_a_permutation());

// Maths slots (dgels 0, dgesdd 1, dgesv 2, maths_get_version 3) in the journal order.
constexpr int maths_journal_slots[] = {2, 1, 0, 3};
// Indexed by slot, not by journal position, so the order 2, 1, 0, 3 writes dgesv, dgesdd, dgels
// and then maths_get_version.
constexpr const char* maths_slot_names[] = {"dgels", "dgesdd", "dgesv", "maths_get_version"};

// The pointer writer takes an object pointer, and turning a function pointer into one needs a
// reinterpret_cast. The result is printed, not called.
const void* slot_pointer(R8K_function_slot f) { return reinterpret_cast<const void*>(f); }

bool has(unsigned mask, unsigned bit) { return (mask & bit) != 0; }

// Scalar equations of one interpolation condition of a type.
int equations_of(int type) {
  // Conditions that fix both coordinates of a point or vector in the plane count two; those that
  // fix a single quantity, such as a length or a direction, count one.
  switch (type) {
    case ZRV_BS_ITYPE_COI:
    case ZRV_BS_ITYPE_G_COI:
    case ZRV_BS_ITYPE_DERIV1:
    case ZRV_BS_ITYPE_DERIV2:
      return 2;
    case ZRV_BS_ITYPE_CURVATURE:
    case ZRV_BS_ITYPE_DERIV1_DIR:
    case ZRV_BS_ITYPE_DERIV1_LEN:
      return 1;
    default:
      // The types come from a record that has not been checked yet, so an unknown value must be
      // tolerated; it adds nothing to the control point count.
      return 0;
  }
}

// Lengths of the arrays of a spline record.
struct spline_lengths {
  int degree;
  bool periodic;
  int cp;
  int conditions;
};

// A record's count as an array length: -1 (no array written) when it lies outside 0 ..
// kSplineCountLimit. The record is written before it is checked, and its counts size the loops over
// the application's arrays and sums of counts, which must not overflow.
int array_length(int count) { return zrv2_spline_count_in_range(count) ? count : -1; }

int spline_degree(const R8K_spline_record_view& r, const R8K_old_spline_shape* old) {
  // A set mask bit decides the matter: a degree out of range gives -1 and does not fall back on
  // the old shape. Without the bit the degree is the old order less one, so order 4 gives degree
  // 3.
  if (has(r.mask, ZRV_BS_DEGREE)) return array_length(r.degree);
  return old ? array_length(old->order - 1) : -1;
}

bool spline_periodic(const R8K_spline_record_view& r, const R8K_old_spline_shape* old) {
  if (has(r.mask, ZRV_BS_PERIODICITY)) return r.periodicity == ZRV_BS_PERIODICITY_PER;
  return old ? old->periodic != 0 : false;
}

int spline_conditions(const R8K_spline_record_view& r, const R8K_old_spline_shape* old) {
  // As with the degree, a count present in the record but out of range hides the old shape's count
  // instead of falling back on it.
  if (has(r.mask, ZRV_BS_INTERP_N)) return array_length(r.interp_n);
  return old ? array_length(old->interp_n) : -1;
}

// A negative count stays negative (no array written); a product of counts likewise, and so does a
// product that would not fit an int.
int times(int count, int factor) { return count < 0 || count > INT_MAX / factor ? -1 : count * factor; }

}  // namespace

const char* zrv2_frustum_slot_name(int slot) {
  return slot >= 0 && slot < zrv2_frustum_slot_count ? frustum_slot_names[slot] : nullptr;
}

// Gives the slot written at a journal position, so that a caller can walk a table in the order
// write_frustum_table() uses. A position out of range gives -1, which zrv2_frustum_slot_name() in
// turn answers with null.
int zrv2_frustum_journal_slot(int position) {
  return position >= 0 && position < zrv2_frustum_slot_count ? frustum_journal_slots.slot[position] : -1;
}

// Fixes the second argument at 0 so that the lookup fits the one-argument name function that
// write_enum() and its relatives take.
const char* zrv2_g_status_long_name(int value) { return zrv2_g_status_name(value, 0); }

int zrv2_journal_spline_cp_count(const R8K_spline_record_view& r, const R8K_old_spline_shape* old, double tolerance) {
  if (has(r.mask, ZRV_BS_CP_N)) return array_length(r.cp_n);
  if (old) return array_length(old->cp_n);
  if (!has(r.mask, ZRV_BS_INTERP_N) || !has(r.mask, ZRV_BS_INTERP_PARAMETERS) || !r.interp_parameters ||
      array_length(r.interp_n) < 0)
    return -1;
  // Without a type array each condition counts as ZRV_BS_ITYPE_COI, that is, two equations.
  const bool typed = has(r.mask, ZRV_BS_INTERP_TYPES) && r.interp_types;
  int count = 0;
  int i = 0;
  while (i < r.interp_n) {
    const double p = r.interp_parameters[i];
    // The tolerance grows with the size of the parameter: at p = 1 and a tolerance of 1e-6 the
    // reach is 2e-6. It is measured from the first parameter of the group, so a chain of close
    // values cannot stretch the group step by step.
    const double reach = (std::fabs(p) + 1.0) * tolerance;
    int equations = 0;
    // The body runs before the test, so each group takes at least one condition and the outer loop
    // ends even when a parameter is not a number. A parameter lower than p also joins the group,
    // as its difference is negative.
    do {
      equations += equations_of(typed ? r.interp_types[i] : ZRV_BS_ITYPE_COI);
      ++i;
    } while (i < r.interp_n && r.interp_parameters[i] - p <= reach);
    // One or two equations give 1 point, three or four give 2. A group made up of unknown types
    // has no equations and is skipped.
    if (equations > 0) count += (equations - 1) / 2 + 1;
  }
  // The old shape is null here, because a non-null one has already returned. A periodic spline of
  // degree 3 gets 3 more points; an unknown degree is -1 and must not lower the count.
  if (spline_periodic(r, nullptr)) count += spline_degree(r, nullptr) > 0 ? spline_degree(r, nullptr) : 0;
  return count;
}

// Writes one braced name and pointer pair for each slot. The table must have
// zrv2_frustum_slot_count entries, since each of them is read, and both name and pointer are
// looked up by slot so that the reordering cannot separate them.
R8K_journal_call& R8K_journal_call::write_frustum_table(const R8K_function_slot* slots) {
  if (!journal_) return *this;
  if (!slots) return write_text("NULL");
  write_text("{");
  for (int position = 0; position < zrv2_frustum_slot_count; ++position) {
    const int slot = frustum_journal_slots.slot[position];
    write_text("{").write_quoted_cstr(frustum_slot_names[slot]).write_pointer(slot_pointer(slots[slot]));
    write_text("}");
  }
  return write_text("}");
}

R8K_journal_call& R8K_journal_call::write_frustum_table_ref(const R8K_function_slot* slots) {
  // Tested here as well as in write_frustum_table(), which would otherwise write its NULL after
  // the ampersand. The other reference writers test first for the same reason.
  if (!slots) return write_text("NULL");
  return write_text("&").glue().write_frustum_table(slots);
}

R8K_journal_call& R8K_journal_call::write_maths_table(const R8K_function_slot* slots) {
  if (!journal_) return *this;
  if (!slots) return write_text("NULL");
  write_text("{");
  for (int slot : maths_journal_slots)
    write_text("{").write_quoted_cstr(maths_slot_names[slot]).write_pointer(slot_pointer(slots[slot])).write_text("}");
  return write_text("}");
}

R8K_journal_call& R8K_journal_call::write_maths_table_ref(const R8K_function_slot* slots) {
  if (!slots) return write_text("NULL");
  return write_text("&").glue().write_maths_table(slots);
}

R8K_journal_call& R8K_journal_call::write_version(const R8K_kit_version& v) {
  return write_text("{").write_int(v.major).write_int(v.minor).write_int(v.patch).write_text("}");
}

R8K_journal_call& R8K_journal_call::write_version_ref(const R8K_kit_version* v) {
  if (!v) return write_text("NULL");
  return write_text("&").glue().write_version(*v);
}

R8K_journal_call& R8K_journal_call::write_maths_version(const R8K_maths_version& v) {
  write_text("{").write_int(v.major).write_int(v.minor).write_int(v.patch);
  // The texts follow the three numbers in array order, as many as the record declares, so a change
  // to that array changes the journal line.
  for (const char* text : v.text) write_quoted_cstr(text);
  return write_text("}");
}

R8K_journal_call& R8K_journal_call::write_maths_version_ref(const R8K_maths_version* v) {
  if (!v) return write_text("NULL");
  return write_text("&").glue().write_maths_version(*v);
}

R8K_journal_call& R8K_journal_call::write_matrix(int rows, int columns, const double* values) {
  write_int(rows).write_int(columns);
  // Checks for overflow before multiplying: 2 by 3 gives 6 values, while 70000 by 70000 gives -1
  // because 70000 exceeds INT_MAX / 70000 = 30678. The test columns > 0 guards the division, and
  // zero columns give a count of 0.
  const int count = rows < 0 || columns < 0 || (columns > 0 && rows > INT_MAX / columns) ? -1 : rows * columns;
  return write_double_array(values, count);
}

R8K_journal_call& R8K_journal_call::write_vector(int size, const double* values) {
  return write_int(size).write_double_array(values, size);
}

R8K_journal_call& R8K_journal_call::write_enum(const char* (*name_of)(int), int value) {
  if (!journal_) return *this;
  // A missing name function and a value without a name are treated alike: the number is written
  // through write_error_int(), so a bad value from the application still shows in the journal.
  const char* name = name_of ? name_of(value) : nullptr;
  return name ? write_text(name) : write_error_int(value);
}

R8K_journal_call& R8K_journal_call::write_enum_ref(const char* (*name_of)(int), const int* value) {
  if (!value) return write_text("NULL");
  return write_text("&").glue().write_enum(name_of, *value);
}

R8K_journal_call& R8K_journal_call::write_enum_array(const char* (*name_of)(int), const int* data, int count) {
  // Null data is normal for an empty array but marked as an error for any other count, including
  // the -1 of an unknown length. Non-null data with a negative count writes empty brackets, as the
  // loop does not run.
  if (!data) return count != 0 ? write_text("ERROR->").write_text("NULL") : write_text("NULL");
  write_text("[");
  for (int i = 0; i < count; ++i) write_enum(name_of, data[i]);
  return write_text("]");
}

R8K_journal_call& R8K_journal_call::write_bit_set(const zrv2_bit_family& family, int value) {
  if (!journal_) return *this;
  // The value is split into single members, which are written with a bar between them. A member
  // without a name keeps its numeric bit behind an error mark, and a value with no members leaves
  // the brackets empty.
  const zrv2_bit_set_members members = zrv2_split_bit_set(family, value);
  write_text("[");
  for (int i = 0; i < members.count; ++i) {
    if (i > 0) write_text("|");
    const zrv2_bit_set_member& m = members.member[i];
    if (m.name) write_text(m.name);
    else write_text("ERROR->").write_unsigned(m.bit);
  }
  return write_text("]");
}

// Writes the mask first and then, in fixed order, just the fields whose bits are set, so the mask
// tells a reader which fields follow. With `values` clear, the arrays appear as addresses and the
// scalar fields are left out. Array contents are read up to the lengths derived below, so the
// application's arrays must be at least that long.
R8K_journal_call& R8K_journal_call::write_spline_data(const R8K_spline_record_view* record, int values, int second_mask,
                                                      const R8K_old_spline_shape* old_shape, double tolerance) {
  if (!journal_) return *this;
  write_text("&(");
  // A null record is written as an empty mask within the same brackets, so the argument keeps its
  // shape.
  if (!record) return write_text("[").write_text("]").write_text(")");
  const R8K_spline_record_view& r = *record;
  const unsigned mask = r.mask;
  write_bit_set(zrv2_bs_mask_bits, static_cast<int>(mask));

  const int degree = spline_degree(r, old_shape);
  const bool periodic = spline_periodic(r, old_shape);
  const int cp = zrv2_journal_spline_cp_count(r, old_shape, tolerance);
  const int n = spline_conditions(r, old_shape);
  // Degree 3 with 4 control points gives 3 + 4 + 1 = 8 knots. The length is unknown as soon as
  // either part is; adding a -1 would give a wrong but plausible length.
  const int knots = degree < 0 || cp < 0 ? -1 : degree + cp + 1;
  // A periodic spline has one parameter more than it has conditions: 4 conditions give 5
  // parameters.
  const int parameters = n < 0 ? -1 : n + (periodic ? 1 : 0);

  if (!values) {
    if (has(mask, ZRV_BS_KNOT_VECTOR)) write_pointer(r.knots);
    if (has(mask, ZRV_BS_CP_G_NODES)) write_pointer(r.cp_g_nodes);
    if (has(mask, ZRV_BS_CP_VECTORS)) write_pointer(r.cp_vectors);
    if (has(mask, ZRV_BS_CP_WEIGHTS)) write_pointer(r.cp_weights);
    if (has(mask, ZRV_BS_CP_FREEDOMS)) write_pointer(r.cp_freedoms);
    if (has(mask, ZRV_BS_INTERP_G_NODES)) write_pointer(r.interp_g_nodes);
    if (has(mask, ZRV_BS_INTERP_V_NODES)) write_pointer(r.interp_v_nodes);
    if (has(mask, ZRV_BS_INTERP_VECTORS)) write_pointer(r.interp_vectors);
    if (has(mask, ZRV_BS_INTERP_PARAMETERS)) write_pointer(r.interp_parameters);
    if (has(mask, ZRV_BS_INTERP_TYPES)) write_pointer(r.interp_types);
    if (has(mask, ZRV_BS_INTERP_WEIGHTS)) write_pointer(r.interp_weights);
    if (has(mask, ZRV_BS_INTERP_DURATIONS)) write_pointer(r.interp_durations);
    if (has(mask, ZRV_BS_INTERP_STATUSES)) write_pointer(r.interp_statuses);
    if (has(mask, ZRV_BS_INTERP_D_STATUSES)) write_pointer(r.interp_d_statuses);
    return write_text(")");
  }

  // The second mask comes directly after the first and before the fields. It does not affect which
  // fields are written; that depends on the first mask alone.
  if (second_mask) write_bit_set(zrv2_bs_mask_bits, static_cast<int>(r.bad_mask));
  if (has(mask, ZRV_BS_RIGIDITY)) write_enum(zrv2_bs_rigidity_name, r.rigidity);
  if (has(mask, ZRV_BS_PERIODICITY)) write_enum(zrv2_bs_periodicity_name, r.periodicity);
  if (has(mask, ZRV_BS_RATIONALITY)) write_enum(zrv2_bs_rationality_name, r.rationality);
  if (has(mask, ZRV_BS_DEPENDENCE)) write_enum(zrv2_bs_dependence_name, r.dependence);
  if (has(mask, ZRV_BS_SOLVING_MODE)) write_enum(zrv2_bs_solving_mode_name, r.solving_mode);
  if (has(mask, ZRV_BS_PARAMETERISATION)) write_enum(zrv2_bs_parameterisation_name, r.parameterisation);
  // The raw degree is written even when it is out of range, whereas the array lengths use the
  // checked one. The same holds for the two counts below.
  if (has(mask, ZRV_BS_DEGREE)) write_int(r.degree);
  if (has(mask, ZRV_BS_KNOT_VECTOR)) write_double_array(r.knots, knots);
  if (has(mask, ZRV_BS_CP_N)) write_int(r.cp_n);
  if (has(mask, ZRV_BS_CP_G_NODES)) write_pointer_array(r.cp_g_nodes, cp);
  if (has(mask, ZRV_BS_CP_VECTORS)) write_double_array(r.cp_vectors, times(cp, 2));
  if (has(mask, ZRV_BS_CP_WEIGHTS)) write_double_array(r.cp_weights, cp);
  if (has(mask, ZRV_BS_CP_FREEDOMS)) write_enum_array(zrv2_bs_cp_freedom_name, r.cp_freedoms, cp);
  if (has(mask, ZRV_BS_INTERP_N)) write_int(r.interp_n);
  if (has(mask, ZRV_BS_INTERP_G_NODES)) {
    const bool typed = has(mask, ZRV_BS_INTERP_TYPES);
    // Without usable types there is no telling which conditions have a node, so the node array is
    // written as it stands, null included.
    if (!r.interp_g_nodes || !typed || !r.interp_types) {
      write_pointer_array(r.interp_g_nodes, n);
    } else {
      // Only the conditions on a geometry node have their node written.
      write_text("[");
      for (int i = 0; i < n; ++i)
        write_pointer(r.interp_types[i] == ZRV_BS_ITYPE_G_COI ? r.interp_g_nodes[i] : nullptr);
      write_text("]");
    }
  }
  // Two entries belong to each condition, so 4 conditions give 8 pointers; the vectors below are
  // pairs of coordinates in the same way.
  if (has(mask, ZRV_BS_INTERP_V_NODES)) write_pointer_array(r.interp_v_nodes, times(n, 2));
  if (has(mask, ZRV_BS_INTERP_VECTORS)) write_double_array(r.interp_vectors, times(n, 2));
  if (has(mask, ZRV_BS_INTERP_PARAMETERS)) write_double_array(r.interp_parameters, parameters);
  if (has(mask, ZRV_BS_INTERP_TYPES)) write_enum_array(zrv2_bs_itype_name, r.interp_types, n);
  if (has(mask, ZRV_BS_INTERP_WEIGHTS)) write_double_array(r.interp_weights, n);
  if (has(mask, ZRV_BS_INTERP_DURATIONS)) write_enum_array(zrv2_bs_iduration_name, r.interp_durations, n);
  if (has(mask, ZRV_BS_INTERP_STATUSES)) write_enum_array(zrv2_bs_istatus_name, r.interp_statuses, n);
  if (has(mask, ZRV_BS_INTERP_CON_BAL)) write_int(r.interp_con_bal);
  if (has(mask, ZRV_BS_INTERP_D_STATUSES)) write_enum_array(zrv2_d_status_name, r.interp_d_statuses, n);
  if (has(mask, ZRV_BS_SCALE_DIRECTION)) write_double_array(r.scale_direction, 2);
  return write_text(")");
}

// Follows the same scheme as write_spline_data(): mask, optional second mask, then the fields
// whose bits are set, or just the two array addresses when `values` is clear.
R8K_journal_call& R8K_journal_call::write_conic_data(const R8K_conic_record_view* record, int values, int second_mask) {
  if (!journal_) return *this;
  write_text("&(");
  if (!record) return write_text("[").write_text("]").write_text(")");
  const R8K_conic_record_view& r = *record;
  const unsigned mask = r.mask;
  write_bit_set(zrv2_conic_mask_bits, static_cast<int>(mask));
  // The record is written before it is checked: a count out of range writes no arrays.
  const int cp = has(mask, ZRV_CONIC_CP_N) ? array_length(r.cp_n) : 3;
  if (!values) {
    if (has(mask, ZRV_CONIC_CP_G_NODES)) write_pointer(r.cp_g_nodes);
    if (has(mask, ZRV_CONIC_CP_VECTORS)) write_pointer(r.cp_vectors);
    return write_text(")");
  }
  if (second_mask) write_bit_set(zrv2_conic_mask_bits, static_cast<int>(r.bad_mask));
  if (has(mask, ZRV_CONIC_TYPE)) write_enum(zrv2_conic_type_name, r.type);
  if (has(mask, ZRV_CONIC_SHAPE)) write_enum(zrv2_conic_shape_name, r.shape);
  if (has(mask, ZRV_CONIC_RIGIDITY)) write_enum(zrv2_conic_rigidity_name, r.rigidity);
  if (has(mask, ZRV_CONIC_BEZIER_RHO)) write_double(r.rho);
  if (has(mask, ZRV_CONIC_CP_N)) write_int(r.cp_n);
  if (has(mask, ZRV_CONIC_CP_G_NODES)) write_pointer_array(r.cp_g_nodes, cp);
  if (has(mask, ZRV_CONIC_CP_VECTORS)) write_double_array(r.cp_vectors, times(cp, 2));
  if (has(mask, ZRV_CONIC_AXIS_DIRECTION)) write_point(r.axis_direction);
  if (has(mask, ZRV_CONIC_ECCENTRICITY)) write_double(r.eccentricity);
  if (has(mask, ZRV_CONIC_NEAR_VERTEX)) write_point(r.near_vertex);
  if (has(mask, ZRV_CONIC_NEAR_FOCUS)) write_point(r.near_focus);
  return write_text(")");
}
