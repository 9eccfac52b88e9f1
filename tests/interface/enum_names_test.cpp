/*
 * Pins the numbers of the interface's enumerations to their printed names, and the texts made from
 * those names. One table pairs each named value with its naming function, its number and its text,
 * and a single loop checks all of them; two more tables hold values that must have no name. The
 * tests after that cover what departs from the plain rule: short forms of two geometry statuses, a
 * mask family that answers a word instead of null, and the writing of single values and bit sets.
 * The tests share only constant data, so their order doesn't matter.
 */
#include "interface/enum_names.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "interface/enum_names_text.h"
#include "zrv/zrv_enums.h"

namespace {

using name_fn = const char* (*)(int);

// The geometry status function takes a second argument that picks the short form, so it doesn't
// fit name_fn, which has room for the value alone. Binding 0 here picks the long form and lets the
// family stand in the same tables as the others. With 1 instead, G_FIXED would come back as
// "G_FIXD" and its row would fail, because the row's text is the enumerator as spelled.
const char* g_status_long(int value) { return zrv2_g_status_name(value, 0); }

// One row of the table of names. The number is held twice on purpose of comparison: once from the
// header and once as a literal. If the header moved ZRV_RADIUS from 3 to 4, a naming function
// compiled against that header could still agree with it, and only the literal 3 in the row would
// show that the interface had changed.
struct named_case {
  // Part of what identifies the row, since one number has a different name in each family: 0 is
  // DISTANCE, POINT, ZRV_G_NODE or ZRV_DRAG_SUCCEEDED depending on the function asked. It is
  // called without a check, so it must not be null.
  name_fn name;
  int enumerator;  // the value as zrv/zrv_enums.h defines it
  int number;      // the value as the interface fixes it
  // A string literal made by the macro, so it lives as long as the program and the row owns
  // nothing. It is compared by content, not by address.
  const char* text;
};

// The enumerator is used twice, as a value and, through #, as its own spelling, so text and value
// can't drift apart by a typing slip. NAMED(zrv2_dimension_kind_name, RADIUS, 3) becomes {
// zrv2_dimension_kind_name, RADIUS, 3, "RADIUS" }. The # operator takes the argument as written,
// before any macro expansion. A prefix therefore has to be in the row as well: RADIUS and
// ZRV_RADIUS are both 3 but belong to different families and give different texts.
#define NAMED(fn, enumerator, number) \
  { fn, enumerator, number, #enumerator }

// Every named value of every family: the header's number, the fixed number and the name text agree.
const named_case k_named[] = {
    NAMED(zrv2_dimension_kind_name, DISTANCE, 0),
    NAMED(zrv2_dimension_kind_name, ANGLE, 1),
    NAMED(zrv2_dimension_kind_name, CONCENTRIC, 2),
    NAMED(zrv2_dimension_kind_name, RADIUS, 3),
    NAMED(zrv2_dimension_kind_name, PARALLEL, 4),
    NAMED(zrv2_dimension_kind_name, PERPENDICULAR, 5),
    NAMED(zrv2_dimension_kind_name, COINCIDENT, 6),
    NAMED(zrv2_dimension_kind_name, TANGENT, 7),
    NAMED(zrv2_dimension_kind_name, IDENTICAL, 8),
    NAMED(zrv2_dimension_kind_name, SYMMETRIC, 9),
    NAMED(zrv2_dimension_kind_name, MAJOR_RADIUS, 10),
    NAMED(zrv2_dimension_kind_name, MINOR_RADIUS, 11),
    NAMED(zrv2_dimension_kind_name, EQUAL_RADIUS, 12),
    NAMED(zrv2_dimension_kind_name, EQUAL_DISTANCE, 13),
    NAMED(zrv2_dimension_kind_name, MIDPOINT, 14),
    NAMED(zrv2_dimension_kind_name, DEPENDENCE, 15),
    NAMED(zrv2_dimension_kind_name, PATTERNED, 16),
    NAMED(zrv2_dimension_kind_name, EQUAL_PARAMETER, 17),
    NAMED(zrv2_dimension_kind_name, NORMAL, 18),
    NAMED(zrv2_dimension_kind_name, EQUAL_DIRECTION, 19),
    NAMED(zrv2_dimension_kind_name, EQUAL_CURVATURE, 20),
    NAMED(zrv2_dimension_kind_name, EQUAL_FIRST_DERIVATIVE, 21),
    NAMED(zrv2_dimension_kind_name, EQUAL_SECOND_DERIVATIVE, 22),
    NAMED(zrv2_dimension_kind_name, HXB_OFFSET, 23),
    NAMED(zrv2_dimension_kind_name, SIMPLE_DEPENDENCE, 24),
    NAMED(zrv2_dimension_kind_name, CURVE_LENGTH, 25),
    NAMED(zrv2_dimension_kind_name, PATT2D_EXT, 26),
    NAMED(zrv2_dimension_kind_name, PATTERN_VALUE, 27),
    NAMED(zrv2_dimension_kind_name, PATT2D_VALUE_1, 28),
    NAMED(zrv2_dimension_kind_name, PATT2D_VALUE_2, 29),
    NAMED(zrv2_dimension_kind_name, EQUAL_RELATIVE_TRANSFORM, 30),
    NAMED(zrv2_dimension_kind_name, ARC_LENGTH, 31),
    NAMED(zrv2_dimension_kind_name, SYMMETRY, 32),
    NAMED(zrv2_dimension_kind_name, AXIS_SYMMETRY, 33),
    NAMED(zrv2_dimension_kind_name, PATTERN, 34),
    NAMED(zrv2_dimension_kind_name, DIRECTED_DISTANCE, 35),
    NAMED(zrv2_dimension_kind_name, EQUAL_MAJOR_RADIUS, 36),
    NAMED(zrv2_dimension_kind_name, EQUAL_MINOR_RADIUS, 37),
    NAMED(zrv2_dimension_kind_name, PARAMETER_VALUE, 38),
    NAMED(zrv2_dimension_kind_name, MIDSTAR_END, 39),
    NAMED(zrv2_dimension_kind_name, MIDSTAR_CEN, 40),
    NAMED(zrv2_dimension_kind_name, DERIV1_DIR, 41),
    NAMED(zrv2_dimension_kind_name, DERIV1_LEN, 42),
    NAMED(zrv2_dimension_kind_name, CURVATURE, 43),
    NAMED(zrv2_dimension_kind_name, DERIVATIVE1, 44),
    NAMED(zrv2_dimension_kind_name, DERIVATIVE2, 45),
    NAMED(zrv2_dimension_kind_name, CP_DEPENDENCE, 46),
    NAMED(zrv2_dimension_kind_name, DERIVATIVE1X, 47),
    NAMED(zrv2_dimension_kind_name, DERIVATIVE1Y, 48),
    NAMED(zrv2_dimension_kind_name, DERIVATIVE2X, 49),
    NAMED(zrv2_dimension_kind_name, DERIVATIVE2Y, 50),
    NAMED(zrv2_dimension_kind_name, HXB_LOOP_SPOKE, 51),
    NAMED(zrv2_dimension_kind_name, SET_SCALE_FACTOR, 52),
    NAMED(zrv2_dimension_kind_name, PATT2D_INT, 53),
    NAMED(zrv2_dimension_kind_name, PATT2D_EQ_LINK, 54),
    NAMED(zrv2_dimension_kind_name, EQUAL_RELATIVE_TRANSFORM_END, 55),
    NAMED(zrv2_dimension_kind_name, EQUAL_RELATIVE_TRANSFORM_CEN, 56),
    NAMED(zrv2_dimension_kind_name, RESOLVING_DEPENDENCE, 57),
    NAMED(zrv2_dimension_kind_name, EQUAL_ANGLE, 58),
    NAMED(zrv2_dimension_kind_name, HXB_LOOP_LENGTH, 59),
    NAMED(zrv2_dimension_kind_name, HXB_LOOP_AREA, 60),
    NAMED(zrv2_geometry_kind_name, POINT, 0),
    NAMED(zrv2_geometry_kind_name, LINE, 1),
    NAMED(zrv2_geometry_kind_name, CIRCLE, 2),
    NAMED(zrv2_geometry_kind_name, ELLIPSE, 3),
    NAMED(zrv2_geometry_kind_name, PARAMETRIC, 4),
    NAMED(zrv2_geometry_kind_name, SPLINE, 5),
    NAMED(zrv2_geometry_kind_name, CONIC, 6),
    NAMED(zrv2_geometry_kind_name, SCALABLE_SET, 7),
    NAMED(zrv2_geometry_kind_name, UNI_SCALABLE_SET, 8),
    NAMED(zrv2_geometry_kind_name, SET, 9),
    NAMED(zrv2_geometry_kind_name, FIXED_RADIUS_CIRCLE, 10),
    NAMED(zrv2_geometry_kind_name, NUMBER, 11),
    NAMED(zrv2_geometry_kind_name, VECTOR, 12),
    NAMED(zrv2_geometry_kind_name, STAR_NODE, 13),
    NAMED(zrv2_geometry_kind_name, LINEAR_PATTERN, 14),
    NAMED(zrv2_geometry_kind_name, CIRCULAR_PATTERN, 15),
    NAMED(zrv2_geometry_kind_name, OFFSET_PARAMETRIC, 16),
    NAMED(zrv2_geometry_kind_name, OFFSET_ELLIPSE, 17),
    NAMED(zrv2_geometry_kind_name, CHAIN, 18),
    NAMED(zrv2_geometry_kind_name, NOT_GEOMETRY, 19),
    NAMED(zrv2_geometry_kind_name, HXB_LOOP_HUB_NODE, 20),
    NAMED(zrv2_geometry_kind_name, PATT2D, 21),
    NAMED(zrv2_geometry_kind_name, RELATIVE_TRANSFORM, 22),
    NAMED(zrv2_dimension_type_name, ZRV_DISTANCE, 0),
    NAMED(zrv2_dimension_type_name, ZRV_ANGLE, 1),
    NAMED(zrv2_dimension_type_name, ZRV_CONCENTRIC, 2),
    NAMED(zrv2_dimension_type_name, ZRV_RADIUS, 3),
    NAMED(zrv2_dimension_type_name, ZRV_PARALLEL, 4),
    NAMED(zrv2_dimension_type_name, ZRV_PERPENDICULAR, 5),
    NAMED(zrv2_dimension_type_name, ZRV_COINCIDENT, 6),
    NAMED(zrv2_dimension_type_name, ZRV_TANGENT, 7),
    NAMED(zrv2_dimension_type_name, ZRV_IDENTICAL, 8),
    NAMED(zrv2_dimension_type_name, ZRV_SYMMETRIC, 9),
    NAMED(zrv2_dimension_type_name, ZRV_MAJOR_RADIUS, 10),
    NAMED(zrv2_dimension_type_name, ZRV_MINOR_RADIUS, 11),
    NAMED(zrv2_dimension_type_name, ZRV_EQUAL_RADIUS, 12),
    NAMED(zrv2_dimension_type_name, ZRV_EQUAL_DISTANCE, 13),
    NAMED(zrv2_dimension_type_name, ZRV_MIDPOINT, 14),
    NAMED(zrv2_dimension_type_name, ZRV_DEPENDENCE, 15),
    NAMED(zrv2_dimension_type_name, ZRV_PATTERNED, 16),
    NAMED(zrv2_dimension_type_name, ZRV_EQUAL_PARAMETER, 17),
    NAMED(zrv2_dimension_type_name, ZRV_NORMAL, 18),
    NAMED(zrv2_dimension_type_name, ZRV_EQUAL_DIRECTION, 19),
    NAMED(zrv2_dimension_type_name, ZRV_EQUAL_CURVATURE, 20),
    NAMED(zrv2_dimension_type_name, ZRV_EQUAL_FIRST_DERIVATIVE, 21),
    NAMED(zrv2_dimension_type_name, ZRV_EQUAL_SECOND_DERIVATIVE, 22),
    NAMED(zrv2_dimension_type_name, ZRV_SIMPLE_DEPENDENCE, 24),
    NAMED(zrv2_dimension_type_name, ZRV_CURVE_LENGTH, 25),
    NAMED(zrv2_dimension_type_name, ZRV_PATTERNED_2D, 26),
    NAMED(zrv2_dimension_type_name, ZRV_PATTERN_VALUE, 27),
    NAMED(zrv2_dimension_type_name, ZRV_PATTERN_2D_VALUE_1, 28),
    NAMED(zrv2_dimension_type_name, ZRV_PATTERN_2D_VALUE_2, 29),
    NAMED(zrv2_dimension_type_name, ZRV_EQUAL_RELATIVE_TRANSFORM, 30),
    NAMED(zrv2_dimension_type_name, ZRV_ARC_LENGTH, 31),
    NAMED(zrv2_geometry_type_name, ZRV_POINT, 0),
    NAMED(zrv2_geometry_type_name, ZRV_LINE, 1),
    NAMED(zrv2_geometry_type_name, ZRV_CIRCLE, 2),
    NAMED(zrv2_geometry_type_name, ZRV_ELLIPSE, 3),
    NAMED(zrv2_geometry_type_name, ZRV_PARAMETRIC, 4),
    NAMED(zrv2_geometry_type_name, ZRV_SPLINE, 5),
    NAMED(zrv2_geometry_type_name, ZRV_SCALABLE_SET, 7),
    NAMED(zrv2_geometry_type_name, ZRV_UNI_SCALABLE_SET, 8),
    NAMED(zrv2_geometry_type_name, ZRV_SET, 9),
    NAMED(zrv2_node_kind_name, ZRV_G_NODE, 0),
    NAMED(zrv2_node_kind_name, ZRV_D_NODE, 1),
    NAMED(zrv2_node_kind_name, ZRV_R_NODE, 2),
    NAMED(zrv2_node_kind_name, ZRV_E_NODE, 3),
    NAMED(zrv2_node_kind_name, ZRV_V_NODE, 4),
    NAMED(zrv2_node_kind_name, ZRV_P_NODE, 5),
    NAMED(zrv2_equation_type_name, ZRV_LINEAR_EQUATION, 0),
    NAMED(zrv2_equation_type_name, ZRV_NON_LINEAR_EQUATION, 1),
    NAMED(zrv2_equation_type_name, ZRV_INEQUALITY, 2),
    NAMED(zrv2_d_status_name, D_UNKNOWN, 0),
    NAMED(zrv2_d_status_name, D_BETWEEN_FIXED, 1),
    NAMED(zrv2_d_status_name, D_BETWEEN_SET_MEMBERS, 2),
    NAMED(zrv2_d_status_name, D_OVER_DEFINED, 3),
    NAMED(zrv2_d_status_name, D_NON_ALGEBRAIC, 4),
    NAMED(zrv2_d_status_name, D_NOT_CONSISTENT, 5),
    NAMED(zrv2_d_status_name, D_NOT_CONSISTENT_DIMENSIONS, 6),
    NAMED(zrv2_d_status_name, D_NOT_CONSISTENT_OTHER, 7),
    NAMED(zrv2_d_status_name, D_NOT_CONSISTENT_UNKNOWN, 8),
    NAMED(zrv2_d_status_name, D_NOT_SOLVED, 9),
    NAMED(zrv2_d_status_name, D_NOT_CHANGED, 10),
    NAMED(zrv2_d_status_name, D_SOLVED, 11),
    NAMED(g_status_long, G_UNKNOWN, 0),
    NAMED(g_status_long, G_FIXED, 1),
    NAMED(g_status_long, G_FROZEN, 2),
    NAMED(g_status_long, G_OVER_DEFINED, 3),
    NAMED(g_status_long, G_NON_ALGEBRAIC, 4),
    NAMED(g_status_long, G_NOT_CONSISTENT, 5),
    NAMED(g_status_long, G_NOT_CONSISTENT_DIMENSIONS, 6),
    NAMED(g_status_long, G_NOT_CONSISTENT_OTHER, 7),
    NAMED(g_status_long, G_NOT_CONSISTENT_UNKNOWN, 8),
    NAMED(g_status_long, G_NOT_CHANGED, 9),
    NAMED(g_status_long, G_WELL_DEFINED, 10),
    NAMED(g_status_long, G_UNDER_DEFINED, 11),
    NAMED(zrv2_satisfied_status_name, ZRV_SS_INVALID_RESOLUTION, 0),
    NAMED(zrv2_satisfied_status_name, ZRV_SS_NOT_SATISFIED, 1),
    NAMED(zrv2_satisfied_status_name, ZRV_SS_UNSUPPORTED_TYPE, 2),
    NAMED(zrv2_satisfied_status_name, ZRV_SS_SATISFIED, 3),
    NAMED(zrv2_satisfied_status_name, ZRV_SS_HELP_POINTS_NOT_SATISFIED, 4),
    NAMED(zrv2_satisfied_status_name, ZRV_SS_NOT_CHECKED, 5),
    NAMED(zrv2_measured_status_name, ZRV_MEASURED_STATUS_UNSUPPORTED_TYPE, 0),
    NAMED(zrv2_measured_status_name, ZRV_MEASURED_STATUS_CANNOT_MEASURE, 1),
    NAMED(zrv2_measured_status_name, ZRV_MEASURED_STATUS_MEASURED, 2),
    NAMED(zrv2_check_result_name, ZRV_CHECK_POSSIBLE, 0),
    NAMED(zrv2_check_result_name, ZRV_CHECK_UNKNOWN, 1),
    NAMED(zrv2_check_result_name, ZRV_CHECK_NOT_POSSIBLE, 2),
    NAMED(zrv2_check_result_name, ZRV_CHECK_NOT_EVALUATED, 3),
    NAMED(zrv2_equation_outcome_name, ZRV_EQUATION_OK, 0),
    NAMED(zrv2_equation_outcome_name, ZRV_EQUATION_FAIL, 1),
    NAMED(zrv2_evaluation_type_name, ZRV_FULL_EVAL, 0),
    NAMED(zrv2_evaluation_type_name, ZRV_PARTIALLY_INCREMENTAL_EVAL, 1),
    NAMED(zrv2_evaluation_type_name, ZRV_FULLY_INCREMENTAL_EVAL, 2),
    NAMED(zrv2_evaluation_type_name, ZRV_EVAL_ABORTED, 3),
    NAMED(zrv2_evaluation_type_name, ZRV_NOT_EVAL, 4),
    NAMED(zrv2_evaluated_name, ZRV_EVALUATED_FULLY, 0),
    NAMED(zrv2_evaluated_name, ZRV_EVALUATED_PARTIALLY, 1),
    NAMED(zrv2_evaluated_name, ZRV_EVALUATED_NONE, 2),
    NAMED(zrv2_m_and_e_outcome_name, ZRV_M_AND_E_SOLVED, 0),
    NAMED(zrv2_m_and_e_outcome_name, ZRV_M_AND_E_SOLVED_EXACTLY, 1),
    NAMED(zrv2_m_and_e_outcome_name, ZRV_M_AND_E_FAILED, 2),
    NAMED(zrv2_m_and_e_outcome_name, ZRV_M_AND_E_ABORTED, 3),
    NAMED(zrv2_solving_mode_name, ZRV_MINIMUM_MOVE_SOLVE, 0),
    NAMED(zrv2_solving_mode_name, ZRV_STANDARD_SOLVE, 1),
    NAMED(zrv2_solving_mode_name, ZRV_RELAXATION_SOLVE, 2),
    NAMED(zrv2_solving_mode_name, ZRV_WEIGHTED_STANDARD_SOLVE, 3),
    NAMED(zrv2_undo_to_name, ZRV_UNDO_TO_INITIAL, 0),
    NAMED(zrv2_undo_to_name, ZRV_UNDO_TO_PREVIOUS, 1),
    NAMED(zrv2_changed_until_name, CHANGED_UNTIL_RE_EVALUATE, 0),
    NAMED(zrv2_changed_until_name, CHANGED_UNTIL_EVALUATE, 1),
    NAMED(zrv2_abort_source_name, ABORT_OFF, 0),
    NAMED(zrv2_abort_source_name, ABORT_FROM_SPLITTING, 1),
    NAMED(zrv2_abort_source_name, ABORT_FROM_SOLVE_CONSTRAINTS, 2),
    NAMED(zrv2_abort_source_name, ABORT_FROM_CREATE_CANDIDATE_DIM, 3),
    NAMED(zrv2_abort_source_name, ABORT_FROM_RESOLVABLE_1, 4),
    NAMED(zrv2_abort_source_name, ABORT_FROM_RESOLVABLE_2, 5),
    NAMED(zrv2_task_outcome_name, ZRV_TASK_OUTCOME_OK, 0),
    NAMED(zrv2_task_outcome_name, ZRV_TASK_OUTCOME_INVALID, 1),
    NAMED(zrv2_task_outcome_name, ZRV_TASK_OUTCOME_ABORTED, 2),
    NAMED(zrv2_f_outcome_name, ZRV_F_OUTCOME_OK, 0),
    NAMED(zrv2_f_outcome_name, ZRV_F_OUTCOME_ERROR, 1),
    NAMED(zrv2_f_outcome_name, ZRV_F_OUTCOME_NOT_IMPLEMENTED, 2),
    NAMED(zrv2_f_outcome_name, ZRV_F_OUTCOME_NOT_REGISTERED, 3),
    NAMED(zrv2_autocon_outcome_name, ZRV_AUTOCON_SUCCEEDED, 0),
    NAMED(zrv2_autocon_outcome_name, ZRV_AUTOCON_FAILED_HXB, 1),
    NAMED(zrv2_autocon_outcome_name, ZRV_AUTOCON_ABORTED, 2),
    NAMED(zrv2_autocon_check_movement_name, ZRV_AUTOCON_CHECK_MOVEMENT_OFF, 0),
    NAMED(zrv2_autocon_check_movement_name, ZRV_AUTOCON_CHECK_MOVEMENT_LEVEL_1, 1),
    NAMED(zrv2_autocon_version_name, ZRV_AUTOCON_VERSION_1, 0),
    NAMED(zrv2_autodim_outcome_name, ZRV_AUTODIM_NOT_EVALUATED, 0),
    NAMED(zrv2_autodim_outcome_name, ZRV_AUTODIM_ABORTED, 1),
    NAMED(zrv2_autodim_outcome_name, ZRV_AUTODIM_COMPLETED, 2),
    NAMED(zrv2_add_kind_name, ZRV_ADD_DISTANCE, 0),
    NAMED(zrv2_add_kind_name, ZRV_ADD_ANGLE, 1),
    NAMED(zrv2_add_kind_name, ZRV_ADD_RADIUS, 2),
    NAMED(zrv2_add_kind_name, ZRV_ADD_MAJOR_RADIUS, 3),
    NAMED(zrv2_add_kind_name, ZRV_ADD_MINOR_RADIUS, 4),
    NAMED(zrv2_add_kind_name, ZRV_ADD_RADII, 5),
    NAMED(zrv2_add_kind_name, ZRV_ADD_DIRECTED_PARALLEL, 6),
    NAMED(zrv2_add_kind_name, ZRV_ADD_DIRECTED_PERPENDICULAR, 7),
    NAMED(zrv2_add_kind_name, ZRV_ADD_ALL, 8),
    NAMED(zrv2_adg_kind_name, ZRV_ADG_POINT, 0),
    NAMED(zrv2_adg_kind_name, ZRV_ADG_LINE, 1),
    NAMED(zrv2_adg_kind_name, ZRV_ADG_CIRCLE, 2),
    NAMED(zrv2_adg_kind_name, ZRV_ADG_ELLIPSE, 3),
    NAMED(zrv2_adg_kind_name, ZRV_ADG_PARAMETRIC, 4),
    NAMED(zrv2_adg_kind_name, ZRV_ADG_ALL, 7),
    NAMED(zrv2_adm_kind_name, ZRV_ADM_ALL, 0),
    NAMED(zrv2_adm_kind_name, ZRV_ADM_SYMMETRIC_PAIRS, 1),
    NAMED(zrv2_adm_kind_name, ZRV_ADM_FROM_G, 2),
    NAMED(zrv2_adm_kind_name, ZRV_ADM_INTER_G, 3),
    NAMED(zrv2_adm_kind_name, ZRV_ADM_FROM_SYMMETRY_AXES, 4),
    NAMED(zrv2_adm_kind_name, ZRV_ADM_BETWEEN_PAIRS, 5),
    NAMED(zrv2_consbal_outcome_name, ZRV_CONSBAL_SUCCEEDED, 0),
    NAMED(zrv2_consbal_outcome_name, ZRV_CONSBAL_FAILED_HXB, 1),
    NAMED(zrv2_consbal_outcome_name, ZRV_CONSBAL_ABORTED, 2),
    NAMED(zrv2_dof_outcome_name, ZRV_DOF_NOT_EVALUATED, 0),
    NAMED(zrv2_dof_outcome_name, ZRV_DOF_UNKNOWN, 1),
    NAMED(zrv2_dof_outcome_name, ZRV_DOF_SUCCESS, 2),
    NAMED(zrv2_dof_kind_name, ZRV_DOF_NO_INFO, 0),
    NAMED(zrv2_dof_kind_name, ZRV_DOF_ROT_CENTRE, 1),
    NAMED(zrv2_dof_kind_name, ZRV_DOF_TRANS_DIRECTION, 2),
    NAMED(zrv2_dof_kind_name, ZRV_DOF_TRANS_INST_DIRECTION, 3),
    NAMED(zrv2_dof_kind_name, ZRV_DOF_TRANS_AROUND, 4),
    NAMED(zrv2_dof_kind_name, ZRV_DOF_TRANS_FREE_DIRECTION, 5),
    NAMED(zrv2_dof_kind_name, ZRV_DOF_ROT_FREE_CENTRE, 6),
    NAMED(zrv2_dof_kind_name, ZRV_DOF_FREE_POSITION, 7),
    NAMED(zrv2_drag_request_name, ZRV_DRAG_POSSIBLE, 0),
    NAMED(zrv2_drag_request_name, ZRV_DRAG_SPECIFIC, 1),
    NAMED(zrv2_drag_outcome_name, ZRV_DRAG_SUCCEEDED, 0),
    NAMED(zrv2_drag_outcome_name, ZRV_DRAG_FAILED, 1),
    NAMED(zrv2_option_name, ZRV_OP_CACHE_FRUSTUM_OFF, 0),
    NAMED(zrv2_option_name, ZRV_OP_CACHE_FRUSTUM_ON, 1),
    NAMED(zrv2_option_name, ZRV_OP_ANALYSE_UNSOLVED_OFF, 2),
    NAMED(zrv2_option_name, ZRV_OP_ANALYSE_UNSOLVED_ON, 3),
    NAMED(zrv2_option_name, ZRV_OP_ANALYSE_OVERDEFINED_OFF, 4),
    NAMED(zrv2_option_name, ZRV_OP_ANALYSE_OVERDEFINED_ON, 5),
    NAMED(zrv2_option_name, ZRV_OP_SOLVE_NON_ALGEBRAIC_OFF, 6),
    NAMED(zrv2_option_name, ZRV_OP_SOLVE_NON_ALGEBRAIC_ON, 7),
    NAMED(zrv2_option_name, ZRV_OP_ABORT_ON, 8),
    NAMED(zrv2_option_name, ZRV_OP_ABORT_OFF, 9),
    NAMED(zrv2_option_name, ZRV_OP_ALLOW_ZERO_RADIUS_OFF, 10),
    NAMED(zrv2_option_name, ZRV_OP_ALLOW_ZERO_RADIUS_ON, 11),
    NAMED(zrv2_option_name, ZRV_OP_STATUS_400, 12),
    NAMED(zrv2_option_name, ZRV_OP_STATUS_410, 13),
    NAMED(zrv2_option_name, ZRV_OP_STATUS_420, 14),
    NAMED(zrv2_option_name, ZRV_OP_STATUS_CURRENT, 15),
    NAMED(zrv2_option_name, ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_OFF, 16),
    NAMED(zrv2_option_name, ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON, 17),
    NAMED(zrv2_option_name, ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_OFF, 18),
    NAMED(zrv2_option_name, ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_ON, 19),
    NAMED(zrv2_option_name, ZRV_OP_AUTOCON_HELP_POINTS_OFF, 20),
    NAMED(zrv2_option_name, ZRV_OP_AUTOCON_HELP_POINTS_ON, 21),
    NAMED(zrv2_option_name, ZRV_OP_AUTOCON_MIN_CONSTRAINTS, 22),
    NAMED(zrv2_option_name, ZRV_OP_AUTOCON_MAX_CONSTRAINTS, 23),
    NAMED(zrv2_option_name, ZRV_OP_AUTOCON_V49_OFF, 24),
    NAMED(zrv2_option_name, ZRV_OP_AUTOCON_V49_ON, 25),
    NAMED(zrv2_option_name, ZRV_OP_MINIMIZE_HELP_PARAMETER_CHANGE_OFF, 26),
    NAMED(zrv2_option_name, ZRV_OP_MINIMIZE_HELP_PARAMETER_CHANGE_ON, 27),
    NAMED(zrv2_option_name, ZRV_OP_ALLOW_CIRCLE_INVERSION_OFF, 28),
    NAMED(zrv2_option_name, ZRV_OP_ALLOW_CIRCLE_INVERSION_ON, 29),
    NAMED(zrv2_option_name, ZRV_OP_INCREMENTAL_HELP_POINT_UPDATE_ON, 30),
    NAMED(zrv2_option_name, ZRV_OP_INCREMENTAL_HELP_POINT_UPDATE_OFF, 31),
    NAMED(zrv2_option_name, ZRV_OP_CHIRALITY_STRICT_ON, 32),
    NAMED(zrv2_option_name, ZRV_OP_CHIRALITY_STRICT_OFF, 33),
    NAMED(zrv2_option_name, ZRV_OP_DRAG_CONSISTENT_BEHAVIOUR_OFF, 34),
    NAMED(zrv2_option_name, ZRV_OP_DRAG_CONSISTENT_BEHAVIOUR_ON, 35),
    NAMED(zrv2_option_name, ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF, 36),
    NAMED(zrv2_option_name, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON, 37),
    NAMED(zrv2_option_name, ZRV_OP_CHAIN_SOLVING_OFF, 38),
    NAMED(zrv2_option_name, ZRV_OP_CHAIN_SOLVING_ON, 39),
    NAMED(zrv2_option_name, ZRV_OP_MANAGE_CHANGING_SOFT_REFERENCES_OFF, 40),
    NAMED(zrv2_option_name, ZRV_OP_MANAGE_CHANGING_SOFT_REFERENCES_ON, 41),
    NAMED(zrv2_option_name, ZRV_OP_USE_WORST_PARTIAL_STATUS_OFF, 42),
    NAMED(zrv2_option_name, ZRV_OP_USE_WORST_PARTIAL_STATUS_ON, 43),
    NAMED(zrv2_option_name, ZRV_OP_SCALING_CENTRE_ORIGIN, 44),
    NAMED(zrv2_option_name, ZRV_OP_SCALING_CENTRE_ENQUIRE, 45),
    NAMED(zrv2_option_name, ZRV_OP_USE_OPENMP_OFF, 46),
    NAMED(zrv2_option_name, ZRV_OP_USE_OPENMP_ON, 47),
    NAMED(zrv2_option_name, ZRV_OP_AUTODIM_ANGLES_ONE, 48),
    NAMED(zrv2_option_name, ZRV_OP_AUTODIM_ANGLES_BOTH, 49),
    NAMED(zrv2_option_name, ZRV_OP_AUTODIM_V56_OFF, 50),
    NAMED(zrv2_option_name, ZRV_OP_AUTODIM_V56_ON, 51),
    NAMED(zrv2_option_name, ZRV_OP_IDENTIFY_SINGULAR_UNDERDEFINED_OFF, 52),
    NAMED(zrv2_option_name, ZRV_OP_IDENTIFY_SINGULAR_UNDERDEFINED_ON, 53),
    NAMED(zrv2_option_name, ZRV_OP_LARGE_CHANGE_SOLVING_OFF, 54),
    NAMED(zrv2_option_name, ZRV_OP_LARGE_CHANGE_SOLVING_ON, 55),
    NAMED(zrv2_option_name, ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_OFF, 56),
    NAMED(zrv2_option_name, ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_ON, 57),
    NAMED(zrv2_option_name, ZRV_OP_PRE_RESOLVE_LEVEL_1, 58),
    NAMED(zrv2_option_name, ZRV_OP_PRE_RESOLVE_LEVEL_2, 59),
    NAMED(zrv2_option_name, ZRV_OP_NORMAL_TRANSLATION, 60),
    NAMED(zrv2_option_name, ZRV_OP_NORMAL_ROTATION, 61),
    NAMED(zrv2_journal_option_name, ZRV_JOU_OPT_OFF, 0),
    NAMED(zrv2_journal_option_name, ZRV_JOU_OPT_ON, 1),
    NAMED(zrv2_journal_option_name, ZRV_JOU_OPT_XMIT, 2),
    NAMED(zrv2_journal_option_name, ZRV_JOU_OPT_XMIT_INC, 4),
    NAMED(zrv2_journal_option_name, ZRV_JOU_OPT_XMIT_START, 8),
    NAMED(zrv2_journal_option_name, ZRV_JOU_OPT_FRU_OFF, 16),
    NAMED(zrv2_journal_option_name, ZRV_JOU_OPT_MATHS_FRU_ON, 32),
    NAMED(zrv2_journal_option_name, ZRV_JOU_OPT_FLUSH_OFF, 64),
    NAMED(zrv2_debug_message_kind_name, ZRV_DEBUG_MESSAGE_UNREGISTERED_FRUSTUM_FUNCTION, 0),
    NAMED(zrv2_debug_message_kind_name, ZRV_DEBUG_MESSAGE_HIDDEN_FUNCTION, 1),
    NAMED(zrv2_alignment_name, ZRV_ALIGNMENT_NOT_SPECIFIED, 0),
    NAMED(zrv2_alignment_name, ZRV_ALIGNMENT_CURRENT, 1),
    NAMED(zrv2_alignment_name, ZRV_ALIGNMENT_ALIGN, 2),
    NAMED(zrv2_alignment_name, ZRV_ALIGNMENT_ANTI_ALIGN, 3),
    NAMED(zrv2_alignment_name, ZRV_ALIGNMENT_CLOCKWISE, 4),
    NAMED(zrv2_alignment_name, ZRV_ALIGNMENT_ANTICLOCKWISE, 5),
    NAMED(zrv2_tan_alignment_name, ZRV_TAN_ALIGNMENT_EQUAL, 0),
    NAMED(zrv2_tan_alignment_name, ZRV_TAN_ALIGNMENT_OPPOSITE, 1),
    NAMED(zrv2_tan_alignment_name, ZRV_TAN_ALIGNMENT_CURRENT, 2),
    NAMED(zrv2_tan_alignment_name, ZRV_TAN_ALIGNMENT_FREE, 3),
    NAMED(zrv2_ed_alignment_name, ZRV_ED_ALIGNMENT_EQUAL, 0),
    NAMED(zrv2_ed_alignment_name, ZRV_ED_ALIGNMENT_OPPOSITE, 1),
    NAMED(zrv2_ed_alignment_name, ZRV_ED_ALIGNMENT_CURRENT, 2),
    NAMED(zrv2_half_space_name, ZRV_HALF_SPACE_NOT_SPECIFIED, 0),
    NAMED(zrv2_half_space_name, ZRV_HALF_SPACE_LEFT, 1),
    NAMED(zrv2_half_space_name, ZRV_HALF_SPACE_RIGHT, 2),
    NAMED(zrv2_directed_kind_name, ZRV_NOT_DIRECTED, 0),
    NAMED(zrv2_directed_kind_name, ZRV_FIXED_DIRECTION, 1),
    NAMED(zrv2_directed_kind_name, ZRV_PERPENDICULAR_TO_LINE, 2),
    NAMED(zrv2_directed_kind_name, ZRV_PARALLEL_TO_LINE, 3),
    NAMED(zrv2_vdist_name, ZRV_VDIST_POSITIVE, 0),
    NAMED(zrv2_vdist_name, ZRV_VDIST_NEGATIVE, 1),
    NAMED(zrv2_vdist_name, ZRV_VDIST_KEEP, 2),
    NAMED(zrv2_variable_angle_name, ZRV_VARIABLE_ANGLE_KEEP, 0),
    NAMED(zrv2_variable_angle_name, ZRV_VARIABLE_ANGLE_VALUE, 1),
    NAMED(zrv2_dimension_rigidity_name, ZRV_DIMENSION_NON_RIGID, 0),
    NAMED(zrv2_dimension_rigidity_name, ZRV_DIMENSION_RIGID, 1),
    NAMED(zrv2_constraint_end_name, ZRV_CONSTRAINT_END_ONE, 0),
    NAMED(zrv2_constraint_end_name, ZRV_CONSTRAINT_END_TWO, 1),
    NAMED(zrv2_zero_diamond_name, ZRV_ZD_DEFAULT, 0),
    NAMED(zrv2_zero_diamond_name, ZRV_ZD_LINES, 1),
    NAMED(zrv2_zero_diamond_name, ZRV_ZD_POINTS, 2),
    NAMED(zrv2_transform_bias_name, ZRV_TRANSFORM_BIAS_NONE, 0),
    NAMED(zrv2_transform_bias_name, ZRV_TRANSFORM_BIAS_CHANGE, 1),
    NAMED(zrv2_transform_bias_name, ZRV_TRANSFORM_BIAS_DONT_CHANGE, 2),
    NAMED(zrv2_chirality_name, ZRV_CHIRALITY_UNKNOWN, 0),
    NAMED(zrv2_chirality_name, ZRV_CHIRALITY_NO_CHANGE, 1),
    NAMED(zrv2_chirality_name, ZRV_CHIRALITY_CHANGE, 2),
    NAMED(zrv2_dt_kind_name, ZRV_DT_GENERAL, 0),
    NAMED(zrv2_dt_kind_name, ZRV_DT_TRANSLATION, 1),
    NAMED(zrv2_dt_kind_name, ZRV_DT_RADIUS, 2),
    NAMED(zrv2_dt_kind_name, ZRV_DT_MAJOR_RADIUS, 3),
    NAMED(zrv2_dt_kind_name, ZRV_DT_MINOR_RADIUS, 4),
    NAMED(zrv2_dt_kind_name, ZRV_DT_OFFSET_DISTANCE, 5),
    NAMED(zrv2_dt_kind_name, ZRV_DT_SCALE_FACTOR, 6),
    NAMED(zrv2_allow_zero_radius_name, ZRV_ALLOW_ZERO_RADIUS_ON, 0),
    NAMED(zrv2_allow_zero_radius_name, ZRV_ALLOW_ZERO_RADIUS_OFF, 1),
    NAMED(zrv2_allow_zero_radius_name, ZRV_ALLOW_ZERO_RADIUS_DEFAULT, 2),
    NAMED(zrv2_allow_circle_inversion_name, ZRV_ALLOW_CIRCLE_INVERSION_ON, 0),
    NAMED(zrv2_allow_circle_inversion_name, ZRV_ALLOW_CIRCLE_INVERSION_OFF, 1),
    NAMED(zrv2_allow_circle_inversion_name, ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT, 2),
    NAMED(zrv2_ellipse_parameter_name, ZRV_ELLIPSE_PARAMETER_PARAMETER, 0),
    NAMED(zrv2_ellipse_parameter_name, ZRV_ELLIPSE_PARAMETER_VECTOR, 1),
    NAMED(zrv2_ed_parameter_name, ZRV_ED_PARAMETER_PARAMETER, 0),
    NAMED(zrv2_ed_parameter_name, ZRV_ED_PARAMETER_VECTOR, 1),
    NAMED(zrv2_discon_side_name, ZRV_DS_LOWER, 0),
    NAMED(zrv2_discon_side_name, ZRV_DS_UPPER, 1),
    NAMED(zrv2_pn_side_name, ZRV_PN_UPPER, 0),
    NAMED(zrv2_pn_side_name, ZRV_PN_LOWER, 1),
    NAMED(zrv2_pn_side_name, ZRV_PN_DEFAULT, 2),
    NAMED(zrv2_offset_side_name, ZRV_OFFSET_LEFT, 0),
    NAMED(zrv2_offset_side_name, ZRV_OFFSET_RIGHT, 1),
    NAMED(zrv2_offset_side_name, ZRV_OFFSET_INSIDE, 2),
    NAMED(zrv2_offset_side_name, ZRV_OFFSET_OUTSIDE, 3),
    NAMED(zrv2_relative_transform_kind_name, ZRV_RELATIVE_TRANSFORM_SPECIFIED, 0),
    NAMED(zrv2_relative_transform_kind_name, ZRV_RELATIVE_TRANSFORM_IDENTITY, 1),
    NAMED(zrv2_scaling_centre_name, ZRV_SCALING_CENTRE_ORIGIN, 0),
    NAMED(zrv2_scaling_centre_name, ZRV_SCALING_CENTRE_DEFAULT, 1),
    NAMED(zrv2_scaling_centre_name, ZRV_SCALING_CENTRE_SPECIFIED, 2),
    NAMED(zrv2_scaling_direction_name, ZRV_SCALING_DIRECTION_SPECIFIED, 0),
    NAMED(zrv2_non_identity_flags_name, ZRV_NON_IDENTITY_TRANSFORM_MATRIX, 1),
    NAMED(zrv2_non_identity_flags_name, ZRV_NON_ZERO_RADIUS_OFFSET1, 2),
    NAMED(zrv2_non_identity_flags_name, ZRV_NON_ZERO_RADIUS_OFFSET2, 4),
    NAMED(zrv2_underdefined_flags_name, ZRV_RADIUS_UNDERDEFINED, 1),
    NAMED(zrv2_underdefined_flags_name, ZRV_MAJOR_RADIUS_UNDERDEFINED, 2),
    NAMED(zrv2_underdefined_flags_name, ZRV_MINOR_RADIUS_UNDERDEFINED, 4),
    NAMED(zrv2_underdefined_flags_name, ZRV_ANGLE_UNDERDEFINED, 8),
    NAMED(zrv2_underdefined_flags_name, ZRV_POSITION_UNDERDEFINED, 16),
    NAMED(zrv2_underdefined_flags_name, ZRV_ANGLE2_UNDERDEFINED, 32),
    NAMED(zrv2_underdefined_flags_name, ZRV_SCALE_UNDERDEFINED, 64),
    NAMED(zrv2_underdefined_flags_name, ZRV_SINGULAR_UNDERDEFINED, 128),
    NAMED(zrv2_underdefined_flags_name, ZRV_SINGULAR_UNDERDEFINED_INDIRECT, 256),
    NAMED(zrv2_underdefined_flags_name, ZRV_PATTERN_VALUE_UNDERDEFINED, 512),
    NAMED(zrv2_underdefined_flags_name, ZRV_PATTERN_VALUE2_UNDERDEFINED, 1024),
    NAMED(zrv2_underdefined_flags_name, ZRV_OFFSET_DISTANCE_UNDERDEFINED, 2048),
    NAMED(zrv2_underdefined_flags_name, ZRV_RHO_UNDERDEFINED, 4096),
    NAMED(zrv2_underdefined_flags_name, ZRV_G_SUPPORTS_UNDERDEFINED, 8192),
    NAMED(zrv2_underdefined_flags_name, ZRV_V_SUPPORTS_UNDERDEFINED, 16384),
    NAMED(zrv2_underdefined_flags_name, ZRV_G_SUPPORTS_RIGID_ANGLE_UNDERDEFINED, 32768),
    NAMED(zrv2_underdefined_flags_name, ZRV_G_SUPPORTS_RIGID_POSITION_UNDERDEFINED, 65536),
    NAMED(zrv2_underdefined_flags_name, ZRV_G_SUPPORTS_SCALABLE_SCALE_UNDERDEFINED, 131072),
    NAMED(zrv2_underdefined_flags_name, ZRV_G_SUPPORTS_SCALABLE_ANGLE_UNDERDEFINED, 262144),
    NAMED(zrv2_underdefined_flags_name, ZRV_G_SUPPORTS_SCALABLE_POSITION_UNDERDEFINED, 524288),
    NAMED(zrv2_bs_mask_name, ZRV_BS_RIGIDITY, 1),
    NAMED(zrv2_bs_mask_name, ZRV_BS_PERIODICITY, 2),
    NAMED(zrv2_bs_mask_name, ZRV_BS_RATIONALITY, 4),
    NAMED(zrv2_bs_mask_name, ZRV_BS_DEPENDENCE, 8),
    NAMED(zrv2_bs_mask_name, ZRV_BS_SOLVING_MODE, 16),
    NAMED(zrv2_bs_mask_name, ZRV_BS_PARAMETERISATION, 32),
    NAMED(zrv2_bs_mask_name, ZRV_BS_DEGREE, 64),
    NAMED(zrv2_bs_mask_name, ZRV_BS_KNOT_VECTOR, 128),
    NAMED(zrv2_bs_mask_name, ZRV_BS_CP_N, 256),
    NAMED(zrv2_bs_mask_name, ZRV_BS_CP_G_NODES, 512),
    NAMED(zrv2_bs_mask_name, ZRV_BS_CP_VECTORS, 1024),
    NAMED(zrv2_bs_mask_name, ZRV_BS_CP_WEIGHTS, 2048),
    NAMED(zrv2_bs_mask_name, ZRV_BS_CP_FREEDOMS, 4096),
    NAMED(zrv2_bs_mask_name, ZRV_BS_INTERP_N, 8192),
    NAMED(zrv2_bs_mask_name, ZRV_BS_INTERP_G_NODES, 16384),
    NAMED(zrv2_bs_mask_name, ZRV_BS_INTERP_V_NODES, 32768),
    NAMED(zrv2_bs_mask_name, ZRV_BS_INTERP_VECTORS, 65536),
    NAMED(zrv2_bs_mask_name, ZRV_BS_INTERP_PARAMETERS, 131072),
    NAMED(zrv2_bs_mask_name, ZRV_BS_INTERP_TYPES, 262144),
    NAMED(zrv2_bs_mask_name, ZRV_BS_INTERP_WEIGHTS, 524288),
    NAMED(zrv2_bs_mask_name, ZRV_BS_INTERP_DURATIONS, 1048576),
    NAMED(zrv2_bs_mask_name, ZRV_BS_INTERP_STATUSES, 2097152),
    NAMED(zrv2_bs_mask_name, ZRV_BS_INTERP_CON_BAL, 4194304),
    NAMED(zrv2_bs_mask_name, ZRV_BS_INTERP_D_STATUSES, 8388608),
    NAMED(zrv2_bs_mask_name, ZRV_BS_SCALE_DIRECTION, 16777216),
    NAMED(zrv2_bs_rigidity_name, ZRV_BS_RIGIDITY_RIGID, 0),
    NAMED(zrv2_bs_rigidity_name, ZRV_BS_RIGIDITY_SCALABLE, 1),
    NAMED(zrv2_bs_rigidity_name, ZRV_BS_RIGIDITY_UNI_SCALABLE, 2),
    NAMED(zrv2_bs_rigidity_name, ZRV_BS_RIGIDITY_FLEXIBLE, 3),
    NAMED(zrv2_bs_periodicity_name, ZRV_BS_PERIODICITY_NON_PER, 0),
    NAMED(zrv2_bs_periodicity_name, ZRV_BS_PERIODICITY_PER, 1),
    NAMED(zrv2_bs_rationality_name, ZRV_BS_RATIONALITY_NON_RAT, 0),
    NAMED(zrv2_bs_rationality_name, ZRV_BS_RATIONALITY_RAT, 1),
    NAMED(zrv2_bs_dependence_name, ZRV_BS_DEPENDENCE_CP, 0),
    NAMED(zrv2_bs_dependence_name, ZRV_BS_DEPENDENCE_INTERP, 1),
    NAMED(zrv2_bs_solving_mode_name, ZRV_BS_SOLVING_MODE_STANDARD, 0),
    NAMED(zrv2_bs_solving_mode_name, ZRV_BS_SOLVING_MODE_LOCAL, 1),
    NAMED(zrv2_bs_parameterisation_name, ZRV_BS_PARAMETERISATION_FIXED, 0),
    NAMED(zrv2_bs_parameterisation_name, ZRV_BS_PARAMETERISATION_VARIABLE, 1),
    NAMED(zrv2_bs_parameterisation_name, ZRV_BS_PARAMETERISATION_CHORD_LENGTH, 2),
    NAMED(zrv2_bs_cp_freedom_name, ZRV_BS_CP_FREEDOM_FREE, 0),
    NAMED(zrv2_bs_cp_freedom_name, ZRV_BS_CP_FREEDOM_FIXED, 1),
    NAMED(zrv2_bs_itype_name, ZRV_BS_ITYPE_COI, 0),
    NAMED(zrv2_bs_itype_name, ZRV_BS_ITYPE_G_COI, 1),
    NAMED(zrv2_bs_itype_name, ZRV_BS_ITYPE_DERIV1, 2),
    NAMED(zrv2_bs_itype_name, ZRV_BS_ITYPE_DERIV2, 3),
    NAMED(zrv2_bs_itype_name, ZRV_BS_ITYPE_CURVATURE, 4),
    NAMED(zrv2_bs_itype_name, ZRV_BS_ITYPE_DERIV1_DIR, 5),
    NAMED(zrv2_bs_itype_name, ZRV_BS_ITYPE_DERIV1_LEN, 6),
    NAMED(zrv2_bs_iduration_name, ZRV_BS_IDURATION_REFRESH_ONLY, 0),
    NAMED(zrv2_bs_iduration_name, ZRV_BS_IDURATION_ALWAYS, 1),
    NAMED(zrv2_bs_iduration_name, ZRV_BS_IDURATION_CREATION_ONLY, 2),
    NAMED(zrv2_bs_istatus_name, ZRV_BS_ISTATUS_SOLVED, 0),
    NAMED(zrv2_bs_istatus_name, ZRV_BS_ISTATUS_REMOVED, 1),
    NAMED(zrv2_bs_istatus_name, ZRV_BS_ISTATUS_OVER_DEFINED, 2),
    NAMED(zrv2_bs_istatus_name, ZRV_BS_ISTATUS_NOT_SOLVED, 3),
    NAMED(zrv2_bs_status_name, ZRV_BS_STATUS_OK, 0),
    NAMED(zrv2_bs_status_name, ZRV_BS_STATUS_NOT_A_SPLINE, 1),
    NAMED(zrv2_bs_status_name, ZRV_BS_STATUS_BAD_DATA, 2),
    NAMED(zrv2_bs_status_name, ZRV_BS_STATUS_OVER_DEFINED, 3),
    NAMED(zrv2_bs_status_name, ZRV_BS_STATUS_NOT_SOLVED, 4),
    NAMED(zrv2_conic_mask_name, ZRV_CONIC_TYPE, 1),
    NAMED(zrv2_conic_mask_name, ZRV_CONIC_SHAPE, 2),
    NAMED(zrv2_conic_mask_name, ZRV_CONIC_RIGIDITY, 4),
    NAMED(zrv2_conic_mask_name, ZRV_CONIC_BEZIER_RHO, 8),
    NAMED(zrv2_conic_mask_name, ZRV_CONIC_CP_N, 16),
    NAMED(zrv2_conic_mask_name, ZRV_CONIC_CP_G_NODES, 32),
    NAMED(zrv2_conic_mask_name, ZRV_CONIC_CP_VECTORS, 64),
    NAMED(zrv2_conic_mask_name, ZRV_CONIC_AXIS_DIRECTION, 128),
    NAMED(zrv2_conic_mask_name, ZRV_CONIC_ECCENTRICITY, 256),
    NAMED(zrv2_conic_mask_name, ZRV_CONIC_NEAR_VERTEX, 512),
    NAMED(zrv2_conic_mask_name, ZRV_CONIC_NEAR_FOCUS, 1024),
    NAMED(zrv2_conic_type_name, ZRV_CONIC_TYPE_BEZIER, 0),
    NAMED(zrv2_conic_type_name, ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, 1),
    NAMED(zrv2_conic_type_name, ZRV_CONIC_TYPE_FIXED_RHO_BEZIER, 2),
    NAMED(zrv2_conic_shape_name, ZRV_CONIC_SHAPE_ELLIPSE, 0),
    NAMED(zrv2_conic_shape_name, ZRV_CONIC_SHAPE_PARABOLA, 1),
    NAMED(zrv2_conic_shape_name, ZRV_CONIC_SHAPE_HYPERBOLA, 2),
    NAMED(zrv2_conic_rigidity_name, ZRV_CONIC_RIGIDITY_RIGID, 0),
    NAMED(zrv2_conic_rigidity_name, ZRV_CONIC_RIGIDITY_SCALABLE, 1),
    NAMED(zrv2_conic_rigidity_name, ZRV_CONIC_RIGIDITY_FLEXIBLE, 2),
    NAMED(zrv2_conic_status_name, ZRV_CONIC_STATUS_OK, 0),
    NAMED(zrv2_conic_status_name, ZRV_CONIC_STATUS_NOT_A_CONIC, 1),
    NAMED(zrv2_conic_status_name, ZRV_CONIC_STATUS_WRONG_CONIC_TYPE, 2),
    NAMED(zrv2_conic_status_name, ZRV_CONIC_STATUS_BAD_DATA, 3),
    NAMED(zrv2_conic_status_name, ZRV_CONIC_STATUS_INCOMPATIBLE_DATA, 4),
    NAMED(zrv2_conic_status_name, ZRV_CONIC_STATUS_MISSING_DATA, 5),
    NAMED(zrv2_conic_status_name, ZRV_CONIC_STATUS_NOT_SOLVED, 6),
    NAMED(zrv2_para_ext_name, ZRV_PARA_EXT_NONE, 0),
    NAMED(zrv2_para_ext_name, ZRV_PARA_EXT_EXTENDED, 1),
    NAMED(zrv2_para_ext_end_name, ZRV_PARA_EXT_END_MIN, 0),
    NAMED(zrv2_para_ext_end_name, ZRV_PARA_EXT_END_MAX, 1),
    NAMED(zrv2_para_ext_type_name, ZRV_PARA_EXT_TYPE_CUSTOM, 0),
    NAMED(zrv2_para_ext_type_name, ZRV_PARA_EXT_TYPE_LINEAR, 1),
    NAMED(zrv2_para_ext_type_name, ZRV_PARA_EXT_TYPE_BS_POLYNOMIAL, 2),
    NAMED(zrv2_para_ext_start_type_name, ZRV_PARA_EXT_START_TYPE_END, 0),
    NAMED(zrv2_para_ext_start_type_name, ZRV_PARA_EXT_START_TYPE_FIXED, 1),
    NAMED(zrv2_para_ext_start_type_name, ZRV_PARA_EXT_START_TYPE_VARIABLE, 2),
    NAMED(zrv2_para_ext_end_type_name, ZRV_PARA_EXT_END_TYPE_FIXED, 0),
    NAMED(zrv2_para_ext_end_type_name, ZRV_PARA_EXT_END_TYPE_VARIABLE, 1),
    NAMED(zrv2_para_ext_update_name, ZRV_PARA_EXT_UPDATE_ERROR, 1),
    NAMED(zrv2_para_ext_update_name, ZRV_PARA_EXT_UPDATE_MIN_END_ERROR, 2),
    NAMED(zrv2_para_ext_update_name, ZRV_PARA_EXT_UPDATE_MIN_END_PARAMETERS_ERROR, 4),
    NAMED(zrv2_para_ext_update_name, ZRV_PARA_EXT_UPDATE_MIN_END_INCOMPATIBLE_START_TYPE, 8),
    NAMED(zrv2_para_ext_update_name, ZRV_PARA_EXT_UPDATE_MAX_END_ERROR, 16),
    NAMED(zrv2_para_ext_update_name, ZRV_PARA_EXT_UPDATE_MAX_END_PARAMETERS_ERROR, 32),
    NAMED(zrv2_para_ext_update_name, ZRV_PARA_EXT_UPDATE_MAX_END_INCOMPATIBLE_START_TYPE, 64),
};

#undef NAMED

// Walks the whole table in one test. The loop sees only what has a row, so a new enumerator needs
// one here; it also moves the first number without a name, which the table of values beyond each
// family further down holds. For example, a dimension kind 61 would need a row, and both places
// that now expect null for 61 would have to go up to 62.
TEST(EnumNamesTest, EveryNamedValueHasItsNumberAndName) {
  for (const named_case& c : k_named) {
    // All rows run through the same lines of code, so the line of a failure doesn't tell which one
    // it was. The trace adds the enumerator's name to every failure until the end of this pass of
    // the loop.
    SCOPED_TRACE(c.text);
    // An EXPECT, so that a number that has moved in the header doesn't stop the name from being
    // checked as well.
    EXPECT_EQ(c.enumerator, c.number);
    // The lookup uses the fixed number and not the header's. When the two differ, the name is
    // still asked for the number that callers of the interface know.
    const char* name = c.name(c.number);
    // A missing name ends the test here, and the rows after it are not looked at in that run; a
    // wrong name, by contrast, is reported by the next check and the loop goes on.
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.text);
  }
}

// A number that a family must not name. There is no text field because the expected answer is null
// in each row. Both tables below use it, the one for gaps and the one for values beyond the end.
struct unnamed_case {
  name_fn name;
  // A plain int, as no enumerator exists for such a value. The naming functions take an int too,
  // so numbers outside the enumeration can be passed without a cast.
  int value;
};

// Values in gaps, combinations of bits and values just past each family.
TEST(EnumNamesTest, ValuesWithoutNameGiveNull) {
  // Three sorts of values are mixed here. Holes: 23 is missing from the dimension types though the
  // dimension kinds name it HXB_OFFSET, 6 is missing from the geometry types though the kinds name
  // it CONIC, and 5 and 6 lie between ZRV_ADG_PARAMETRIC at 4 and ZRV_ADG_ALL at 7. Flag values
  // that aren't one bit: 3 is 1 + 2, 24 is 8 + 16, and 0 has no bit at all. Ends: 61, 7 and 62
  // come right after the last name, and 70 lies further out.
  const unnamed_case gaps[] = {
      {zrv2_dimension_kind_name, 61},
      {zrv2_dimension_type_name, 23},
      {zrv2_geometry_type_name, 6},
      {zrv2_adg_kind_name, 5},
      {zrv2_adg_kind_name, 6},
      {zrv2_journal_option_name, 3},
      {zrv2_conic_mask_name, 3},
      {zrv2_para_ext_update_name, 0},
      {zrv2_underdefined_flags_name, 0},
      {zrv2_underdefined_flags_name, 24},
      {zrv2_non_identity_flags_name, 0},
      {zrv2_bs_itype_name, 7},
      {zrv2_option_name, 62},
      {zrv2_option_name, 70},
  };
  for (const unnamed_case& c : gaps) {
    // A naming function matches the value as a whole and doesn't take it apart: 24 among the
    // underdefined flags gives null, although 8 and 16 both have names. Splitting into bits is
    // left to the bit set functions tested below. The number in the message helps to find the row.
    EXPECT_EQ(c.name(c.value), nullptr) << "value " << c.value;
  }
}

// Each family just above its last named value, and at the extremes of an int.
TEST(EnumNamesTest, OutOfRangeValuesGiveNullInEveryFamily) {
  // For families counted one by one the value is the last name plus one, such as 12 after D_SOLVED
  // at 11. For flag families it is the next power of two, such as 8 after 4 or 1048576 after
  // 524288, the first bit without a name. The spline field mask, zrv2_bs_mask_name, has no row
  // because it answers a word and not null; it has a test of its own below.
  const unnamed_case beyond[] = {
      {zrv2_dimension_kind_name, 61},
      {zrv2_geometry_kind_name, 23},
      {zrv2_dimension_type_name, 32},
      {zrv2_geometry_type_name, 10},
      {zrv2_node_kind_name, 6},
      {zrv2_equation_type_name, 3},
      {zrv2_d_status_name, 12},
      {g_status_long, 12},
      {zrv2_satisfied_status_name, 6},
      {zrv2_measured_status_name, 3},
      {zrv2_check_result_name, 4},
      {zrv2_equation_outcome_name, 2},
      {zrv2_evaluation_type_name, 5},
      {zrv2_evaluated_name, 3},
      {zrv2_m_and_e_outcome_name, 4},
      {zrv2_solving_mode_name, 4},
      {zrv2_undo_to_name, 2},
      {zrv2_changed_until_name, 2},
      {zrv2_abort_source_name, 6},
      {zrv2_task_outcome_name, 3},
      {zrv2_f_outcome_name, 4},
      {zrv2_autocon_outcome_name, 3},
      {zrv2_autocon_check_movement_name, 2},
      {zrv2_autocon_version_name, 1},
      {zrv2_autodim_outcome_name, 3},
      {zrv2_add_kind_name, 9},
      {zrv2_adg_kind_name, 8},
      {zrv2_adm_kind_name, 6},
      {zrv2_consbal_outcome_name, 3},
      {zrv2_dof_outcome_name, 3},
      {zrv2_dof_kind_name, 8},
      {zrv2_drag_request_name, 2},
      {zrv2_drag_outcome_name, 2},
      {zrv2_option_name, 62},
      {zrv2_journal_option_name, 128},
      {zrv2_debug_message_kind_name, 2},
      {zrv2_alignment_name, 6},
      {zrv2_tan_alignment_name, 4},
      {zrv2_ed_alignment_name, 3},
      {zrv2_half_space_name, 3},
      {zrv2_directed_kind_name, 4},
      {zrv2_vdist_name, 3},
      {zrv2_variable_angle_name, 2},
      {zrv2_dimension_rigidity_name, 2},
      {zrv2_constraint_end_name, 2},
      {zrv2_zero_diamond_name, 3},
      {zrv2_transform_bias_name, 3},
      {zrv2_chirality_name, 3},
      {zrv2_dt_kind_name, 7},
      {zrv2_allow_zero_radius_name, 3},
      {zrv2_allow_circle_inversion_name, 3},
      {zrv2_ellipse_parameter_name, 2},
      {zrv2_ed_parameter_name, 2},
      {zrv2_discon_side_name, 2},
      {zrv2_pn_side_name, 3},
      {zrv2_offset_side_name, 4},
      {zrv2_relative_transform_kind_name, 2},
      {zrv2_scaling_centre_name, 3},
      {zrv2_scaling_direction_name, 1},
      {zrv2_non_identity_flags_name, 8},
      {zrv2_underdefined_flags_name, 1048576},
      {zrv2_bs_rigidity_name, 4},
      {zrv2_bs_periodicity_name, 2},
      {zrv2_bs_rationality_name, 2},
      {zrv2_bs_dependence_name, 2},
      {zrv2_bs_solving_mode_name, 2},
      {zrv2_bs_parameterisation_name, 3},
      {zrv2_bs_cp_freedom_name, 2},
      {zrv2_bs_itype_name, 7},
      {zrv2_bs_iduration_name, 3},
      {zrv2_bs_istatus_name, 4},
      {zrv2_bs_status_name, 5},
      {zrv2_conic_mask_name, 2048},
      {zrv2_conic_type_name, 3},
      {zrv2_conic_shape_name, 3},
      {zrv2_conic_rigidity_name, 3},
      {zrv2_conic_status_name, 7},
      {zrv2_para_ext_name, 2},
      {zrv2_para_ext_end_name, 2},
      {zrv2_para_ext_type_name, 3},
      {zrv2_para_ext_start_type_name, 3},
      {zrv2_para_ext_end_type_name, 2},
      {zrv2_para_ext_update_name, 128},
  };
  for (const unnamed_case& c : beyond) {
    // Each family is asked four times. The row's value tests the upper end and -1 the lower one,
    // where a lookup that checks the top alone would read in front of its table. INT_MIN and
    // INT_MAX are the values at which a sum, a difference or a change of sign inside a lookup
    // would overflow. For flag families -1 is also the value with all bits set, which is no single
    // flag and so has no name.
    for (int value : {c.value, -1, INT_MIN, INT_MAX}) {
      // The message gives both numbers because three of the four probes are the same for all rows:
      // "value -1" alone would fit any family, while the row's own value narrows it down.
      EXPECT_EQ(c.name(value), nullptr) << "value " << value << " next to " << c.value;
    }
  }
}

// The second argument works as a switch: 0 asks for the long form and any of the non-zero values
// tried here for the short one. Just two statuses have a short form; the others answer the same
// text either way.
TEST(EnumNamesTest, GeometryStatusShortFormsOnlyForFixedAndFrozen) {
  EXPECT_STREQ(zrv2_g_status_name(G_FIXED, 0), "G_FIXED");
  EXPECT_STREQ(zrv2_g_status_name(G_FROZEN, 0), "G_FROZEN");
  // 1, -1 and 7 must all act alike, so the argument is tested for being non-zero. A test for
  // equality with 1 or for being greater than 0 would fail for one of the others.
  for (int short_form : {1, -1, 7}) {
    // Both short forms are six characters long: G_FIXED loses its E, and G_FROZEN its O and its E.
    // They are not spellings of any enumerator, which is why the table of names can't hold them.
    EXPECT_STREQ(zrv2_g_status_name(G_FIXED, short_form), "G_FIXD");
    EXPECT_STREQ(zrv2_g_status_name(G_FROZEN, short_form), "G_FRZN");
    // The first and the last status of the family, 0 and 11, stand for those without a short form.
    // They must come back in full, not as null or as a cut text.
    EXPECT_STREQ(zrv2_g_status_name(G_UNKNOWN, short_form), "G_UNKNOWN");
    EXPECT_STREQ(zrv2_g_status_name(G_UNDER_DEFINED, short_form), "G_UNDER_DEFINED");
    // The switch doesn't widen the range: 12, one past G_UNDER_DEFINED, and -1 have no name in the
    // short form either.
    EXPECT_EQ(zrv2_g_status_name(12, short_form), nullptr);
    EXPECT_EQ(zrv2_g_status_name(-1, short_form), nullptr);
  }
}

// This family is the exception to the rule that an unnamed value gives null. A caller that looks
// for null to find unnamed values never sees one here, so code that handles all families alike has
// to allow for the word "(unknown)".
TEST(EnumNamesTest, SplineFieldMaskAnswersUnknownInsteadOfNull) {
  // The highest field of the mask, 16777216 or 1 << 24. It shows that the fixed word isn't given
  // for the top bit, which still has its own name.
  EXPECT_STREQ(zrv2_bs_mask_name(ZRV_BS_SCALE_DIRECTION), "ZRV_BS_SCALE_DIRECTION");
  // Different ways of not being a single field: 0 has no bit, 3 is 1 + 2 and so two fields at
  // once, 1 << 25 is the first bit above the highest field, and -1 has all bits set. The two
  // extremes of an int must give the same word too.
  for (int value : {0, 3, 1 << 25, -1, INT_MIN, INT_MAX}) {
    EXPECT_STREQ(zrv2_bs_mask_name(value), "(unknown)") << "value " << value;
  }
}

// In most pairs the even number is OFF and the odd one ON, as with 10 and 11, so it is tempting to
// work out one from the other. The three pairs named below break that: 8 is ABORT_ON and 9 is
// ABORT_OFF. An option must therefore be taken by its name, and a table of names must keep these
// pairs in this order.
TEST(EnumNamesTest, OptionPairsKeepTheirOrder) {
  // 8/9, 30/31 and 32/33 put ON first; the other pairs OFF first.
  EXPECT_STREQ(zrv2_option_name(8), "ZRV_OP_ABORT_ON");
  EXPECT_STREQ(zrv2_option_name(9), "ZRV_OP_ABORT_OFF");
  // One half of each of the next two pairs is checked here, the first for 30/31 and the second for
  // 33/32; the other halves have their rows in the table of names.
  EXPECT_STREQ(zrv2_option_name(30), "ZRV_OP_INCREMENTAL_HELP_POINT_UPDATE_ON");
  EXPECT_STREQ(zrv2_option_name(33), "ZRV_OP_CHIRALITY_STRICT_OFF");
  EXPECT_STREQ(zrv2_option_name(10), "ZRV_OP_ALLOW_ZERO_RADIUS_OFF");
  // 12 to 15 are not switches but four choices for one setting, the status options 400, 410, 420
  // and current, so the order of OFF and ON has no meaning for them. The first and the last mark
  // the ends of the run.
  EXPECT_STREQ(zrv2_option_name(12), "ZRV_OP_STATUS_400");
  EXPECT_STREQ(zrv2_option_name(15), "ZRV_OP_STATUS_CURRENT");
}

// The function gets the name already looked up, together with the value, so it works for any
// family without knowing it. A name is passed through as it is; null turns into "ERROR-> " and the
// value in decimal. The value is needed only in the second case, but it has to be the one the name
// was asked for, or the error text would show a wrong number.
TEST(EnumValueTextTest, NamedValueOrErrorForm) {
  EXPECT_EQ(zrv2_enum_value_text(zrv2_option_name(8), 8), "ZRV_OP_ABORT_ON");
  // 70 lies past the last option, 61, so the lookup gives null and the number takes the place of
  // the name.
  EXPECT_EQ(zrv2_enum_value_text(zrv2_option_name(70), 70), "ERROR-> 70");
  EXPECT_EQ(zrv2_enum_value_text(zrv2_d_status_name(-3), -3), "ERROR-> -3");
  // The lowest int must be written in full. Its magnitude, 2147483648, doesn't fit an int, so code
  // that changed the sign before writing the digits would overflow. The null is passed directly
  // here, which shows that no family is involved.
  EXPECT_EQ(zrv2_enum_value_text(nullptr, INT_MIN), "ERROR-> -2147483648");
}

// A family of bits, a value and the exact text expected for it. Unlike the rows above, it names a
// zrv2_bit_family and not a naming function, because writing a set also needs to know how far to
// look.
struct set_case {
  // Points to a family object that outlives the table; the row doesn't own it, and the loops
  // follow it without a check for null.
  const zrv2_bit_family* family;
  int value;
  // Compared character by character, blanks included: "[ " in front, " | " between members and "
  // ]" at the end. A set without members is "[ ]", with a single blank.
  const char* text;
};

// A value is taken apart from the lowest bit up, and each bit found set adds the name of that bit.
// How far to look is part of the family: what lies above is dropped without a trace, not written
// as an error. That differs from a bit inside the range that has no name, which a test further
// down covers.
TEST(BitSetTextTest, MembersInIncreasingBitOrder) {
  // Worked sums: 5 is 1 + 4, giving RIGIDITY and RATIONALITY; 1792 is 256 + 512 + 1024; 0x43 is 64
  // + 2 + 1; 6 is 2 + 4. The order in which flags were combined leaves no mark, so SCALE_DIRECTION
  // | RIGIDITY is written with RIGIDITY first. The values 2048, 128 and 1 << 20 are each the first
  // bit above their family and give the empty set. With -1 the spline mask lists all its 25 fields
  // and stops there.
  const set_case cases[] = {
      {&zrv2_bs_mask_bits, 5, "[ ZRV_BS_RIGIDITY | ZRV_BS_RATIONALITY ]"},
      {&zrv2_bs_mask_bits, 0, "[ ]"},
      {&zrv2_bs_mask_bits, ZRV_BS_SCALE_DIRECTION | ZRV_BS_RIGIDITY, "[ ZRV_BS_RIGIDITY | ZRV_BS_SCALE_DIRECTION ]"},
      // Bits above a family's range are not looked at.
      {&zrv2_bs_mask_bits, (1 << 25) | ZRV_BS_DEGREE, "[ ZRV_BS_DEGREE ]"},
      {&zrv2_bs_mask_bits, -1,
       "[ ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_RATIONALITY | ZRV_BS_DEPENDENCE | "
       "ZRV_BS_SOLVING_MODE | ZRV_BS_PARAMETERISATION | ZRV_BS_DEGREE | ZRV_BS_KNOT_VECTOR | "
       "ZRV_BS_CP_N | ZRV_BS_CP_G_NODES | ZRV_BS_CP_VECTORS | ZRV_BS_CP_WEIGHTS | "
       "ZRV_BS_CP_FREEDOMS | ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_V_NODES | "
       "ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | "
       "ZRV_BS_INTERP_WEIGHTS | ZRV_BS_INTERP_DURATIONS | ZRV_BS_INTERP_STATUSES | "
       "ZRV_BS_INTERP_CON_BAL | ZRV_BS_INTERP_D_STATUSES | ZRV_BS_SCALE_DIRECTION ]"},
      {&zrv2_conic_mask_bits, 1792, "[ ZRV_CONIC_ECCENTRICITY | ZRV_CONIC_NEAR_VERTEX | ZRV_CONIC_NEAR_FOCUS ]"},
      {&zrv2_conic_mask_bits, 2048, "[ ]"},
      {&zrv2_para_ext_update_bits, 0x43,
       "[ ZRV_PARA_EXT_UPDATE_ERROR | ZRV_PARA_EXT_UPDATE_MIN_END_ERROR | "
       "ZRV_PARA_EXT_UPDATE_MAX_END_INCOMPATIBLE_START_TYPE ]"},
      {&zrv2_para_ext_update_bits, 128, "[ ]"},
      {&zrv2_underdefined_flag_bits, ZRV_ANGLE_UNDERDEFINED | ZRV_G_SUPPORTS_SCALABLE_POSITION_UNDERDEFINED,
       "[ ZRV_ANGLE_UNDERDEFINED | ZRV_G_SUPPORTS_SCALABLE_POSITION_UNDERDEFINED ]"},
      {&zrv2_underdefined_flag_bits, 1 << 20, "[ ]"},
      {&zrv2_non_identity_bits, 6, "[ ZRV_NON_ZERO_RADIUS_OFFSET1 | ZRV_NON_ZERO_RADIUS_OFFSET2 ]"},
  };
  for (const set_case& c : cases) {
    EXPECT_EQ(zrv2_bit_set_text(*c.family, c.value), c.text) << "value " << c.value;
  }
}

// This family differs from the masks above in two ways. When bit 1 is clear, ZRV_JOU_OPT_OFF is
// written in its place, so the text is never an empty set. And the bits are looked at up to the
// value 32 only, so 64 leaves no mark although zrv2_journal_option_name has a name for it.
TEST(BitSetTextTest, JournalOptionsStartWithOffAndStopAtBit32) {
  // Traced through: 65 is 64 + 1, the 64 is passed over and ON remains. 66 is 64 + 2; bit 1 is
  // clear, so OFF comes first and XMIT follows. 64 alone reads exactly like 0. 0x3f is 1 + 2 + 4 +
  // 8 + 16 + 32, which gives all six names and no OFF, since bit 1 is set.
  const set_case cases[] = {
      {&zrv2_journal_option_bits, 0, "[ ZRV_JOU_OPT_OFF ]"},
      {&zrv2_journal_option_bits, 1, "[ ZRV_JOU_OPT_ON ]"},
      {&zrv2_journal_option_bits, 65, "[ ZRV_JOU_OPT_ON ]"},
      {&zrv2_journal_option_bits, 66, "[ ZRV_JOU_OPT_OFF | ZRV_JOU_OPT_XMIT ]"},
      {&zrv2_journal_option_bits, 64, "[ ZRV_JOU_OPT_OFF ]"},
      {&zrv2_journal_option_bits, 0x3f,
       "[ ZRV_JOU_OPT_ON | ZRV_JOU_OPT_XMIT | ZRV_JOU_OPT_XMIT_INC | ZRV_JOU_OPT_XMIT_START | "
       "ZRV_JOU_OPT_FRU_OFF | ZRV_JOU_OPT_MATHS_FRU_ON ]"},
  };
  for (const set_case& c : cases) {
    EXPECT_EQ(zrv2_bit_set_text(*c.family, c.value), c.text) << "value " << c.value;
  }
}

// A bit inside the looked-at range without a name is written "ERROR->" and its bit value.
const char* only_bit_one(int value) { return value == 1 ? "ONE" : nullptr; }

TEST(BitSetTextTest, UnnamedBitInRangeIsWrittenAsError) {
  // A family made for this test, with the naming function above that knows a single bit. The 32
  // makes it look at all bits of the value, so nothing is dropped for being out of range and the
  // unnamed bits have to appear. The families of the interface tested above can't show this case
  // with the values used there.
  const zrv2_bit_family family{&only_bit_one, 32, nullptr};
  // 5 is 1 + 4: the first bit has a name, the second has none and is written with its value 4, not
  // with its position 2. The named members around an unnamed one are kept.
  EXPECT_EQ(zrv2_bit_set_text(family, 5), "[ ONE | ERROR-> 4 ]");
  // INT_MIN has just the top bit set. The bit is written as an unsigned number, 2147483648,
  // whereas zrv2_enum_value_text writes the same int as -2147483648. Bit 1 is clear here and yet
  // no OFF appears, so that token belongs to the journal options and not to bit sets in general.
  EXPECT_EQ(zrv2_bit_set_text(family, INT_MIN), "[ ERROR-> 2147483648 ]");

  // The same splitting, but with the members handed out one by one instead of as text. All bits of
  // -1 are set, so the set is as long as this family allows.
  const zrv2_bit_set_members set = zrv2_split_bit_set(family, -1);
  // Must hold before the entries are read: with fewer members, member[31] would not be one of the
  // set's own entries.
  ASSERT_EQ(set.count, 32);
  EXPECT_STREQ(set.member[0].name, "ONE");
  // An unnamed bit stays in the set with a null name and its bit value; a caller that prints the
  // name has to check for null first. The word "ERROR->" belongs to the text form.
  EXPECT_EQ(set.member[31].name, nullptr);
  // The members' bits are compared as unsigned numbers, because the top bit, 2147483648, is one
  // more than the largest int.
  EXPECT_EQ(set.member[31].bit, 0x80000000u);
}

// 18 is 2 + 16, two set bits, but the set has three members: bit 1 is clear, so the OFF token is
// added in front. The count can therefore be one higher than the number of set bits, and room for
// the members has to be reckoned with that in mind. The order of the members is the order in which
// a text lists them.
TEST(BitSetTextTest, SplitGivesTheTokensInWritingOrder) {
  const zrv2_bit_set_members set = zrv2_split_bit_set(zrv2_journal_option_bits, 18);
  ASSERT_EQ(set.count, 3);
  // This token stands for a bit that is absent, so its name alone is checked; the two after it
  // come from bits that are set, and their bit values are checked as well.
  EXPECT_STREQ(set.member[0].name, "ZRV_JOU_OPT_OFF");
  EXPECT_STREQ(set.member[1].name, "ZRV_JOU_OPT_XMIT");
  EXPECT_EQ(set.member[1].bit, 2u);
  EXPECT_STREQ(set.member[2].name, "ZRV_JOU_OPT_FRU_OFF");
  EXPECT_EQ(set.member[2].bit, 16u);
}

}  // namespace
