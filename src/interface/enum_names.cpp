// Name tables of the kinds, types, statuses, outcomes, options and journal switches.

#include "interface/enum_names.h"

#include <iterator>

#include "interface/enum_names_lookup.h"
#include "zrv/zrv_enums.h"

namespace {

// Turns enumerated integers into the text of their names by indexing constant tables, with one
// public function in front of each table. In a plain family the value itself is the index, so
// every entry has to stand at the position equal to its enumerator. The journal options work
// differently: their table is ordered by bit number, and the value 0 is answered before the table
// is consulted. The static_assert after each table ties its length to the header at compile time.
// The tables are constants built by the compiler, so no set-up call is needed and the functions
// can be called in any order.
constexpr const char* k_dimension_kind_names[] = {
    "DISTANCE",
    "ANGLE",
    "CONCENTRIC",
    "RADIUS",
    "PARALLEL",
    "PERPENDICULAR",
    "COINCIDENT",
    "TANGENT",
    "IDENTICAL",
    "SYMMETRIC",
    "MAJOR_RADIUS",
    "MINOR_RADIUS",
    "EQUAL_RADIUS",
    "EQUAL_DISTANCE",
    "MIDPOINT",
    "DEPENDENCE",
    "PATTERNED",
    "EQUAL_PARAMETER",
    "NORMAL",
    "EQUAL_DIRECTION",
    "EQUAL_CURVATURE",
    "EQUAL_FIRST_DERIVATIVE",
    "EQUAL_SECOND_DERIVATIVE",
    "HXB_OFFSET",
    "SIMPLE_DEPENDENCE",
    "CURVE_LENGTH",
    "PATT2D_EXT",
    "PATTERN_VALUE",
    "PATT2D_VALUE_1",
    "PATT2D_VALUE_2",
    "EQUAL_RELATIVE_TRANSFORM",
    "ARC_LENGTH",
    "SYMMETRY",
    "AXIS_SYMMETRY",
    "PATTERN",
    "DIRECTED_DISTANCE",
    "EQUAL_MAJOR_RADIUS",
    "EQUAL_MINOR_RADIUS",
    "PARAMETER_VALUE",
    "MIDSTAR_END",
    "MIDSTAR_CEN",
    "DERIV1_DIR",
    "DERIV1_LEN",
    "CURVATURE",
    "DERIVATIVE1",
    "DERIVATIVE2",
    "CP_DEPENDENCE",
    "DERIVATIVE1X",
    "DERIVATIVE1Y",
    "DERIVATIVE2X",
    "DERIVATIVE2Y",
    "HXB_LOOP_SPOKE",
    "SET_SCALE_FACTOR",
    "PATT2D_INT",
    "PATT2D_EQ_LINK",
    "EQUAL_RELATIVE_TRANSFORM_END",
    "EQUAL_RELATIVE_TRANSFORM_CEN",
    "RESOLVING_DEPENDENCE",
    "EQUAL_ANGLE",
    "HXB_LOOP_LENGTH",
    "HXB_LOOP_AREA",
};
// With 61 entries this holds when HXB_LOOP_AREA is 60. The check compares lengths, not order: two
// swapped names still compile, and so does a name appended at the end for a value that was
// inserted in the middle. Put a new string at the position of its value, and if the new enumerator
// becomes the last one, name that one here.
static_assert(std::size(k_dimension_kind_names) == HXB_LOOP_AREA + 1);

// Positions 0 to 9 run parallel to k_geometry_type_names below, from POINT to SET, except that 6
// is CONIC here and a gap there. The entries from 10, FIXED_RADIUS_CIRCLE, onwards have no
// counterpart in that table.
constexpr const char* k_geometry_kind_names[] = {
    "POINT",
    "LINE",
    "CIRCLE",
    "ELLIPSE",
    "PARAMETRIC",
    "SPLINE",
    "CONIC",
    "SCALABLE_SET",
    "UNI_SCALABLE_SET",
    "SET",
    "FIXED_RADIUS_CIRCLE",
    "NUMBER",
    "VECTOR",
    "STAR_NODE",
    "LINEAR_PATTERN",
    "CIRCULAR_PATTERN",
    "OFFSET_PARAMETRIC",
    "OFFSET_ELLIPSE",
    "CHAIN",
    "NOT_GEOMETRY",
    "HXB_LOOP_HUB_NODE",
    "PATT2D",
    "RELATIVE_TRANSFORM",
};
static_assert(std::size(k_geometry_kind_names) == RELATIVE_TRANSFORM + 1);

// These 32 positions line up with the first 32 of k_dimension_kind_names, sometimes under another
// name: 26 is PATT2D_EXT there and ZRV_PATTERNED_2D here. Position 23 is HXB_OFFSET there and
// empty here.
constexpr const char* k_dimension_type_names[] = {
    "ZRV_DISTANCE",
    "ZRV_ANGLE",
    "ZRV_CONCENTRIC",
    "ZRV_RADIUS",
    "ZRV_PARALLEL",
    "ZRV_PERPENDICULAR",
    "ZRV_COINCIDENT",
    "ZRV_TANGENT",
    "ZRV_IDENTICAL",
    "ZRV_SYMMETRIC",
    "ZRV_MAJOR_RADIUS",
    "ZRV_MINOR_RADIUS",
    "ZRV_EQUAL_RADIUS",
    "ZRV_EQUAL_DISTANCE",
    "ZRV_MIDPOINT",
    "ZRV_DEPENDENCE",
    "ZRV_PATTERNED",
    "ZRV_EQUAL_PARAMETER",
    "ZRV_NORMAL",
    "ZRV_EQUAL_DIRECTION",
    "ZRV_EQUAL_CURVATURE",
    "ZRV_EQUAL_FIRST_DERIVATIVE",
    "ZRV_EQUAL_SECOND_DERIVATIVE",
    nullptr,  // 23 is not used
    "ZRV_SIMPLE_DEPENDENCE",
    "ZRV_CURVE_LENGTH",
    "ZRV_PATTERNED_2D",
    "ZRV_PATTERN_VALUE",
    "ZRV_PATTERN_2D_VALUE_1",
    "ZRV_PATTERN_2D_VALUE_2",
    "ZRV_EQUAL_RELATIVE_TRANSFORM",
    "ZRV_ARC_LENGTH",
};
// The null entry counts towards std::size, giving 32 entries for a ZRV_ARC_LENGTH of 31. Dropping
// it would move ZRV_SIMPLE_DEPENDENCE from 24 to 23, and every later name with it, and this check
// would then fail.
static_assert(std::size(k_dimension_type_names) == ZRV_ARC_LENGTH + 1);

// The null at 6 holds a place so that ZRV_SCALABLE_SET stays at 7, ZRV_UNI_SCALABLE_SET at 8 and
// ZRV_SET at 9.
constexpr const char* k_geometry_type_names[] = {
    "ZRV_POINT",
    "ZRV_LINE",
    "ZRV_CIRCLE",
    "ZRV_ELLIPSE",
    "ZRV_PARAMETRIC",
    "ZRV_SPLINE",
    nullptr,  // 6 is not used
    "ZRV_SCALABLE_SET",
    "ZRV_UNI_SCALABLE_SET",
    "ZRV_SET",
};
static_assert(std::size(k_geometry_type_names) == ZRV_SET + 1);

constexpr const char* k_node_kind_names[] = {
    "ZRV_G_NODE", "ZRV_D_NODE", "ZRV_R_NODE", "ZRV_E_NODE", "ZRV_V_NODE", "ZRV_P_NODE",
};
static_assert(std::size(k_node_kind_names) == ZRV_P_NODE + 1);

constexpr const char* k_equation_type_names[] = {
    "ZRV_LINEAR_EQUATION",
    "ZRV_NON_LINEAR_EQUATION",
    "ZRV_INEQUALITY",
};
static_assert(std::size(k_equation_type_names) == ZRV_INEQUALITY + 1);

// Positions 3 to 8 carry the same endings as in k_g_status_names, from OVER_DEFINED to
// NOT_CONSISTENT_UNKNOWN, but the two tables part at 9: D_NOT_SOLVED here, G_NOT_CHANGED there. A
// bare status number can't be named without knowing its family.
constexpr const char* k_d_status_names[] = {
    "D_UNKNOWN",
    "D_BETWEEN_FIXED",
    "D_BETWEEN_SET_MEMBERS",
    "D_OVER_DEFINED",
    "D_NON_ALGEBRAIC",
    "D_NOT_CONSISTENT",
    "D_NOT_CONSISTENT_DIMENSIONS",
    "D_NOT_CONSISTENT_OTHER",
    "D_NOT_CONSISTENT_UNKNOWN",
    "D_NOT_SOLVED",
    "D_NOT_CHANGED",
    "D_SOLVED",
};
static_assert(std::size(k_d_status_names) == D_SOLVED + 1);

// These are the full forms. The shortened texts for positions 1 and 2 are literals inside
// zrv2_g_status_name, so a change to G_FIXED or G_FROZEN has to be made in both places.
constexpr const char* k_g_status_names[] = {
    "G_UNKNOWN",
    "G_FIXED",
    "G_FROZEN",
    "G_OVER_DEFINED",
    "G_NON_ALGEBRAIC",
    "G_NOT_CONSISTENT",
    "G_NOT_CONSISTENT_DIMENSIONS",
    "G_NOT_CONSISTENT_OTHER",
    "G_NOT_CONSISTENT_UNKNOWN",
    "G_NOT_CHANGED",
    "G_WELL_DEFINED",
    "G_UNDER_DEFINED",
};
static_assert(std::size(k_g_status_names) == G_UNDER_DEFINED + 1);

// The order runs along each row: ZRV_SS_SATISFIED ends the first row at 3 and
// ZRV_SS_HELP_POINTS_NOT_SATISFIED opens the second at 4. Since 0 is ZRV_SS_INVALID_RESOLUTION, a
// value of this family can't be tested as a boolean.
constexpr const char* k_satisfied_status_names[] = {
    "ZRV_SS_INVALID_RESOLUTION",        "ZRV_SS_NOT_SATISFIED", "ZRV_SS_UNSUPPORTED_TYPE", "ZRV_SS_SATISFIED",
    "ZRV_SS_HELP_POINTS_NOT_SATISFIED", "ZRV_SS_NOT_CHECKED",
};
static_assert(std::size(k_satisfied_status_names) == ZRV_SS_NOT_CHECKED + 1);

constexpr const char* k_measured_status_names[] = {
    "ZRV_MEASURED_STATUS_UNSUPPORTED_TYPE",
    "ZRV_MEASURED_STATUS_CANNOT_MEASURE",
    "ZRV_MEASURED_STATUS_MEASURED",
};
static_assert(std::size(k_measured_status_names) == ZRV_MEASURED_STATUS_MEASURED + 1);

// Zero is the favourable answer here, ZRV_CHECK_POSSIBLE, and ZRV_CHECK_NOT_EVALUATED comes last
// at 3, so a zero-filled result would read as possible.
constexpr const char* k_check_result_names[] = {
    "ZRV_CHECK_POSSIBLE",
    "ZRV_CHECK_UNKNOWN",
    "ZRV_CHECK_NOT_POSSIBLE",
    "ZRV_CHECK_NOT_EVALUATED",
};
static_assert(std::size(k_check_result_names) == ZRV_CHECK_NOT_EVALUATED + 1);

constexpr const char* k_equation_outcome_names[] = {
    "ZRV_EQUATION_OK",
    "ZRV_EQUATION_FAIL",
};
static_assert(std::size(k_equation_outcome_names) == ZRV_EQUATION_FAIL + 1);

// Not interchangeable with k_evaluated_names, although both start with the full case at 0: the
// value 2 is ZRV_FULLY_INCREMENTAL_EVAL here and ZRV_EVALUATED_NONE there.
constexpr const char* k_evaluation_type_names[] = {
    "ZRV_FULL_EVAL", "ZRV_PARTIALLY_INCREMENTAL_EVAL", "ZRV_FULLY_INCREMENTAL_EVAL", "ZRV_EVAL_ABORTED", "ZRV_NOT_EVAL",
};
static_assert(std::size(k_evaluation_type_names) == ZRV_NOT_EVAL + 1);

constexpr const char* k_evaluated_names[] = {
    "ZRV_EVALUATED_FULLY",
    "ZRV_EVALUATED_PARTIALLY",
    "ZRV_EVALUATED_NONE",
};
static_assert(std::size(k_evaluated_names) == ZRV_EVALUATED_NONE + 1);

// Two of the four names report a solution, 0 and 1. Code that compares with ZRV_M_AND_E_SOLVED
// alone does not cover ZRV_M_AND_E_SOLVED_EXACTLY.
constexpr const char* k_m_and_e_outcome_names[] = {
    "ZRV_M_AND_E_SOLVED",
    "ZRV_M_AND_E_SOLVED_EXACTLY",
    "ZRV_M_AND_E_FAILED",
    "ZRV_M_AND_E_ABORTED",
};
static_assert(std::size(k_m_and_e_outcome_names) == ZRV_M_AND_E_ABORTED + 1);

constexpr const char* k_solving_mode_names[] = {
    "ZRV_MINIMUM_MOVE_SOLVE",
    "ZRV_STANDARD_SOLVE",
    "ZRV_RELAXATION_SOLVE",
    "ZRV_WEIGHTED_STANDARD_SOLVE",
};
static_assert(std::size(k_solving_mode_names) == ZRV_WEIGHTED_STANDARD_SOLVE + 1);

constexpr const char* k_undo_to_names[] = {
    "ZRV_UNDO_TO_INITIAL",
    "ZRV_UNDO_TO_PREVIOUS",
};
static_assert(std::size(k_undo_to_names) == ZRV_UNDO_TO_PREVIOUS + 1);

// The re-evaluate case comes first, so 0 is CHANGED_UNTIL_RE_EVALUATE and 1 is
// CHANGED_UNTIL_EVALUATE. The texts differ by three characters, which makes a swap easy to
// overlook, and the length check would not notice it.
constexpr const char* k_changed_until_names[] = {
    "CHANGED_UNTIL_RE_EVALUATE",
    "CHANGED_UNTIL_EVALUATE",
};
static_assert(std::size(k_changed_until_names) == CHANGED_UNTIL_EVALUATE + 1);

// The digits at the end of the last two names are not their values: ABORT_FROM_RESOLVABLE_1 stands
// at 4 and ABORT_FROM_RESOLVABLE_2 at 5.
constexpr const char* k_abort_source_names[] = {
    "ABORT_OFF",
    "ABORT_FROM_SPLITTING",
    "ABORT_FROM_SOLVE_CONSTRAINTS",
    "ABORT_FROM_CREATE_CANDIDATE_DIM",
    "ABORT_FROM_RESOLVABLE_1",
    "ABORT_FROM_RESOLVABLE_2",
};
static_assert(std::size(k_abort_source_names) == ABORT_FROM_RESOLVABLE_2 + 1);

constexpr const char* k_task_outcome_names[] = {
    "ZRV_TASK_OUTCOME_OK",
    "ZRV_TASK_OUTCOME_INVALID",
    "ZRV_TASK_OUTCOME_ABORTED",
};
static_assert(std::size(k_task_outcome_names) == ZRV_TASK_OUTCOME_ABORTED + 1);

constexpr const char* k_f_outcome_names[] = {
    "ZRV_F_OUTCOME_OK",
    "ZRV_F_OUTCOME_ERROR",
    "ZRV_F_OUTCOME_NOT_IMPLEMENTED",
    "ZRV_F_OUTCOME_NOT_REGISTERED",
};
static_assert(std::size(k_f_outcome_names) == ZRV_F_OUTCOME_NOT_REGISTERED + 1);

constexpr const char* k_autocon_outcome_names[] = {
    "ZRV_AUTOCON_SUCCEEDED",
    "ZRV_AUTOCON_FAILED_HXB",
    "ZRV_AUTOCON_ABORTED",
};
static_assert(std::size(k_autocon_outcome_names) == ZRV_AUTOCON_ABORTED + 1);

constexpr const char* k_autocon_check_movement_names[] = {
    "ZRV_AUTOCON_CHECK_MOVEMENT_OFF",
    "ZRV_AUTOCON_CHECK_MOVEMENT_LEVEL_1",
};
static_assert(std::size(k_autocon_check_movement_names) == ZRV_AUTOCON_CHECK_MOVEMENT_LEVEL_1 + 1);

// With one entry the check below reads 1 == ZRV_AUTOCON_VERSION_1 + 1, so the enumerator has the
// value 0 and the number 1 has no name. This differs from ZRV_AUTOCON_CHECK_MOVEMENT_LEVEL_1
// above, which really is 1 because the OFF entry takes 0.
constexpr const char* k_autocon_version_names[] = {
    "ZRV_AUTOCON_VERSION_1",
};
static_assert(std::size(k_autocon_version_names) == ZRV_AUTOCON_VERSION_1 + 1);

// Zero does not mean success here: ZRV_AUTODIM_COMPLETED is 2. The autocon, consbal and drag
// outcomes put their SUCCEEDED entry at 0, while the dof outcomes below again have success at 2.
constexpr const char* k_autodim_outcome_names[] = {
    "ZRV_AUTODIM_NOT_EVALUATED",
    "ZRV_AUTODIM_ABORTED",
    "ZRV_AUTODIM_COMPLETED",
};
static_assert(std::size(k_autodim_outcome_names) == ZRV_AUTODIM_COMPLETED + 1);

constexpr const char* k_add_kind_names[] = {
    "ZRV_ADD_DISTANCE",
    "ZRV_ADD_ANGLE",
    "ZRV_ADD_RADIUS",
    "ZRV_ADD_MAJOR_RADIUS",
    "ZRV_ADD_MINOR_RADIUS",
    "ZRV_ADD_RADII",
    "ZRV_ADD_DIRECTED_PARALLEL",
    "ZRV_ADD_DIRECTED_PERPENDICULAR",
    "ZRV_ADD_ALL",
};
static_assert(std::size(k_add_kind_names) == ZRV_ADD_ALL + 1);

constexpr const char* k_adg_kind_names[] = {
    "ZRV_ADG_POINT", "ZRV_ADG_LINE", "ZRV_ADG_CIRCLE", "ZRV_ADG_ELLIPSE", "ZRV_ADG_PARAMETRIC",
    nullptr,  // 5 is not used
    nullptr,  // 6 is not used
    "ZRV_ADG_ALL",
};
// The two nulls keep ZRV_ADG_ALL at 7, which makes eight entries. If 5 or 6 comes into use, its
// null is replaced by the name; the length, and so this check, stays the same.
static_assert(std::size(k_adg_kind_names) == ZRV_ADG_ALL + 1);

// The catch-all sits at 0 in this family, whereas ZRV_ADD_ALL is 8 and ZRV_ADG_ALL is 7, so "all"
// can't be assumed to be either the first or the last value.
constexpr const char* k_adm_kind_names[] = {
    "ZRV_ADM_ALL",     "ZRV_ADM_SYMMETRIC_PAIRS",    "ZRV_ADM_FROM_G",
    "ZRV_ADM_INTER_G", "ZRV_ADM_FROM_SYMMETRY_AXES", "ZRV_ADM_BETWEEN_PAIRS",
};
static_assert(std::size(k_adm_kind_names) == ZRV_ADM_BETWEEN_PAIRS + 1);

// Same layout as k_autocon_outcome_names, with succeeded, failed and aborted at 0, 1 and 2. The
// tables stay separate because the returned text has to carry the prefix of its own family.
constexpr const char* k_consbal_outcome_names[] = {
    "ZRV_CONSBAL_SUCCEEDED",
    "ZRV_CONSBAL_FAILED_HXB",
    "ZRV_CONSBAL_ABORTED",
};
static_assert(std::size(k_consbal_outcome_names) == ZRV_CONSBAL_ABORTED + 1);

constexpr const char* k_dof_outcome_names[] = {
    "ZRV_DOF_NOT_EVALUATED",
    "ZRV_DOF_UNKNOWN",
    "ZRV_DOF_SUCCESS",
};
static_assert(std::size(k_dof_outcome_names) == ZRV_DOF_SUCCESS + 1);

// Counted along the rows, the first holds 0 to 3 and the second 4 to 7. The rotation entries are
// not adjacent: ZRV_DOF_ROT_CENTRE is 1 and ZRV_DOF_ROT_FREE_CENTRE is 6.
constexpr const char* k_dof_kind_names[] = {
    "ZRV_DOF_NO_INFO",      "ZRV_DOF_ROT_CENTRE",           "ZRV_DOF_TRANS_DIRECTION", "ZRV_DOF_TRANS_INST_DIRECTION",
    "ZRV_DOF_TRANS_AROUND", "ZRV_DOF_TRANS_FREE_DIRECTION", "ZRV_DOF_ROT_FREE_CENTRE", "ZRV_DOF_FREE_POSITION",
};
static_assert(std::size(k_dof_kind_names) == ZRV_DOF_FREE_POSITION + 1);

constexpr const char* k_drag_request_names[] = {
    "ZRV_DRAG_POSSIBLE",
    "ZRV_DRAG_SPECIFIC",
};
static_assert(std::size(k_drag_request_names) == ZRV_DRAG_SPECIFIC + 1);

constexpr const char* k_drag_outcome_names[] = {
    "ZRV_DRAG_SUCCEEDED",
    "ZRV_DRAG_FAILED",
};
static_assert(std::size(k_drag_outcome_names) == ZRV_DRAG_FAILED + 1);

// Each setting of an option has its own value, so a switch takes two neighbouring entries. Most
// switches list OFF first, as with 0 and 1, but ABORT (8, 9), INCREMENTAL_HELP_POINT_UPDATE (30,
// 31) and CHIRALITY_STRICT (32, 33) list ON first. Whether a value is odd therefore does not tell
// on from off, and these pairs must not be reordered to match the rest.
constexpr const char* k_option_names[] = {
    "ZRV_OP_CACHE_FRUSTUM_OFF",
    "ZRV_OP_CACHE_FRUSTUM_ON",
    "ZRV_OP_ANALYSE_UNSOLVED_OFF",
    "ZRV_OP_ANALYSE_UNSOLVED_ON",
    "ZRV_OP_ANALYSE_OVERDEFINED_OFF",
    "ZRV_OP_ANALYSE_OVERDEFINED_ON",
    "ZRV_OP_SOLVE_NON_ALGEBRAIC_OFF",
    "ZRV_OP_SOLVE_NON_ALGEBRAIC_ON",
    "ZRV_OP_ABORT_ON",
    "ZRV_OP_ABORT_OFF",
    "ZRV_OP_ALLOW_ZERO_RADIUS_OFF",
    "ZRV_OP_ALLOW_ZERO_RADIUS_ON",
    "ZRV_OP_STATUS_400",
    "ZRV_OP_STATUS_410",
    "ZRV_OP_STATUS_420",
    "ZRV_OP_STATUS_CURRENT",
    "ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_OFF",
    "ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON",
    "ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_OFF",
    "ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_ON",
    "ZRV_OP_AUTOCON_HELP_POINTS_OFF",
    "ZRV_OP_AUTOCON_HELP_POINTS_ON",
    "ZRV_OP_AUTOCON_MIN_CONSTRAINTS",
    "ZRV_OP_AUTOCON_MAX_CONSTRAINTS",
    "ZRV_OP_AUTOCON_V49_OFF",
    "ZRV_OP_AUTOCON_V49_ON",
    "ZRV_OP_MINIMIZE_HELP_PARAMETER_CHANGE_OFF",
    "ZRV_OP_MINIMIZE_HELP_PARAMETER_CHANGE_ON",
    "ZRV_OP_ALLOW_CIRCLE_INVERSION_OFF",
    "ZRV_OP_ALLOW_CIRCLE_INVERSION_ON",
    "ZRV_OP_INCREMENTAL_HELP_POINT_UPDATE_ON",
    "ZRV_OP_INCREMENTAL_HELP_POINT_UPDATE_OFF",
    "ZRV_OP_CHIRALITY_STRICT_ON",
    "ZRV_OP_CHIRALITY_STRICT_OFF",
    "ZRV_OP_DRAG_CONSISTENT_BEHAVIOUR_OFF",
    "ZRV_OP_DRAG_CONSISTENT_BEHAVIOUR_ON",
    "ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF",
    "ZRV_OP_SOLVE_ALL_OVER_RIGID_ON",
    "ZRV_OP_CHAIN_SOLVING_OFF",
    "ZRV_OP_CHAIN_SOLVING_ON",
    "ZRV_OP_MANAGE_CHANGING_SOFT_REFERENCES_OFF",
    "ZRV_OP_MANAGE_CHANGING_SOFT_REFERENCES_ON",
    "ZRV_OP_USE_WORST_PARTIAL_STATUS_OFF",
    "ZRV_OP_USE_WORST_PARTIAL_STATUS_ON",
    "ZRV_OP_SCALING_CENTRE_ORIGIN",
    "ZRV_OP_SCALING_CENTRE_ENQUIRE",
    "ZRV_OP_USE_OPENMP_OFF",
    "ZRV_OP_USE_OPENMP_ON",
    "ZRV_OP_AUTODIM_ANGLES_ONE",
    "ZRV_OP_AUTODIM_ANGLES_BOTH",
    "ZRV_OP_AUTODIM_V56_OFF",
    "ZRV_OP_AUTODIM_V56_ON",
    "ZRV_OP_IDENTIFY_SINGULAR_UNDERDEFINED_OFF",
    "ZRV_OP_IDENTIFY_SINGULAR_UNDERDEFINED_ON",
    "ZRV_OP_LARGE_CHANGE_SOLVING_OFF",
    "ZRV_OP_LARGE_CHANGE_SOLVING_ON",
    "ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_OFF",
    "ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_ON",
    "ZRV_OP_PRE_RESOLVE_LEVEL_1",
    "ZRV_OP_PRE_RESOLVE_LEVEL_2",
    "ZRV_OP_NORMAL_TRANSLATION",
    "ZRV_OP_NORMAL_ROTATION",
};
static_assert(std::size(k_option_names) == ZRV_OP_NORMAL_ROTATION + 1);

// ZRV_JOU_OPT_OFF is the value 0; the others are indexed by bit number.
constexpr const char* k_journal_option_bit_names[] = {
    "ZRV_JOU_OPT_ON",      "ZRV_JOU_OPT_XMIT",         "ZRV_JOU_OPT_XMIT_INC",  "ZRV_JOU_OPT_XMIT_START",
    "ZRV_JOU_OPT_FRU_OFF", "ZRV_JOU_OPT_MATHS_FRU_ON", "ZRV_JOU_OPT_FLUSH_OFF",
};
// The length can't be taken from the last enumerator plus one as elsewhere, because that
// enumerator is a bit value and not an index. The count is written out instead, and a new option
// bit has to raise it.
static_assert(std::size(k_journal_option_bit_names) == 7);
// Ties the last entry to its bit: seven entries give 1 << 6, so ZRV_JOU_OPT_FLUSH_OFF must be 64.
// Together with the count this catches a name that is missing or one too many.
static_assert(ZRV_JOU_OPT_FLUSH_OFF == 1 << (std::size(k_journal_option_bit_names) - 1));

constexpr const char* k_debug_message_kind_names[] = {
    "ZRV_DEBUG_MESSAGE_UNREGISTERED_FRUSTUM_FUNCTION",
    "ZRV_DEBUG_MESSAGE_HIDDEN_FUNCTION",
};
static_assert(std::size(k_debug_message_kind_names) == ZRV_DEBUG_MESSAGE_HIDDEN_FUNCTION + 1);

}  // namespace

// The raw int is handed on without a range test here; bounds are the business of zrv2_lookup_name.
// For example, 60 gives "HXB_LOOP_AREA", while 61 is past the end and has no name.
const char* zrv2_dimension_kind_name(int value) { return zrv2_lookup_name(k_dimension_kind_names, value); }

const char* zrv2_geometry_kind_name(int value) { return zrv2_lookup_name(k_geometry_kind_names, value); }

// A caller has to be ready for null even within the range of the family: 22 gives
// "ZRV_EQUAL_SECOND_DERIVATIVE", 23 gives null and 24 gives "ZRV_SIMPLE_DEPENDENCE".
const char* zrv2_dimension_type_name(int value) { return zrv2_lookup_name(k_dimension_type_names, value); }

const char* zrv2_geometry_type_name(int value) { return zrv2_lookup_name(k_geometry_type_names, value); }

const char* zrv2_node_kind_name(int value) { return zrv2_lookup_name(k_node_kind_names, value); }

const char* zrv2_equation_type_name(int value) { return zrv2_lookup_name(k_equation_type_names, value); }

const char* zrv2_d_status_name(int value) { return zrv2_lookup_name(k_d_status_names, value); }

// The short texts are picked before the table is read and leave the table untouched. With
// short_form set, 1 gives "G_FIXD" and 2 gives "G_FRZN"; 3 passes both tests and gets
// "G_OVER_DEFINED" from the table, just as it does with short_form 0.
const char* zrv2_g_status_name(int value, int short_form) {
  if (short_form != 0) {
    if (value == G_FIXED) return "G_FIXD";
    if (value == G_FROZEN) return "G_FRZN";
  }
  return zrv2_lookup_name(k_g_status_names, value);
}

const char* zrv2_satisfied_status_name(int value) { return zrv2_lookup_name(k_satisfied_status_names, value); }

const char* zrv2_measured_status_name(int value) { return zrv2_lookup_name(k_measured_status_names, value); }

const char* zrv2_check_result_name(int value) { return zrv2_lookup_name(k_check_result_names, value); }

const char* zrv2_equation_outcome_name(int value) { return zrv2_lookup_name(k_equation_outcome_names, value); }

const char* zrv2_evaluation_type_name(int value) { return zrv2_lookup_name(k_evaluation_type_names, value); }

const char* zrv2_evaluated_name(int value) { return zrv2_lookup_name(k_evaluated_names, value); }

const char* zrv2_m_and_e_outcome_name(int value) { return zrv2_lookup_name(k_m_and_e_outcome_names, value); }

const char* zrv2_solving_mode_name(int value) { return zrv2_lookup_name(k_solving_mode_names, value); }

const char* zrv2_undo_to_name(int value) { return zrv2_lookup_name(k_undo_to_names, value); }

const char* zrv2_changed_until_name(int value) { return zrv2_lookup_name(k_changed_until_names, value); }

const char* zrv2_abort_source_name(int value) { return zrv2_lookup_name(k_abort_source_names, value); }

const char* zrv2_task_outcome_name(int value) { return zrv2_lookup_name(k_task_outcome_names, value); }

const char* zrv2_f_outcome_name(int value) { return zrv2_lookup_name(k_f_outcome_names, value); }

const char* zrv2_autocon_outcome_name(int value) { return zrv2_lookup_name(k_autocon_outcome_names, value); }

const char* zrv2_autocon_check_movement_name(int value) {
  return zrv2_lookup_name(k_autocon_check_movement_names, value);
}

const char* zrv2_autocon_version_name(int value) { return zrv2_lookup_name(k_autocon_version_names, value); }

const char* zrv2_autodim_outcome_name(int value) { return zrv2_lookup_name(k_autodim_outcome_names, value); }

const char* zrv2_add_kind_name(int value) { return zrv2_lookup_name(k_add_kind_names, value); }

// The values 5 and 6 give null although 7 gives "ZRV_ADG_ALL", so a loop over this family must not
// stop at the first null.
const char* zrv2_adg_kind_name(int value) { return zrv2_lookup_name(k_adg_kind_names, value); }

const char* zrv2_adm_kind_name(int value) { return zrv2_lookup_name(k_adm_kind_names, value); }

const char* zrv2_consbal_outcome_name(int value) { return zrv2_lookup_name(k_consbal_outcome_names, value); }

const char* zrv2_dof_outcome_name(int value) { return zrv2_lookup_name(k_dof_outcome_names, value); }

const char* zrv2_dof_kind_name(int value) { return zrv2_lookup_name(k_dof_kind_names, value); }

const char* zrv2_drag_request_name(int value) { return zrv2_lookup_name(k_drag_request_names, value); }

const char* zrv2_drag_outcome_name(int value) { return zrv2_lookup_name(k_drag_outcome_names, value); }

const char* zrv2_option_name(int value) { return zrv2_lookup_name(k_option_names, value); }

const char* zrv2_journal_option_name(int value) {
  // Zero has no bit set and therefore no position in the bit table, so it has to be answered
  // first; without this line the journal would get no name for the off state.
  if (value == ZRV_JOU_OPT_OFF) return "ZRV_JOU_OPT_OFF";
  // The value is a single bit, not an index: 4 is bit 2 and gives "ZRV_JOU_OPT_XMIT_INC", whereas
  // 3 combines ZRV_JOU_OPT_ON and ZRV_JOU_OPT_XMIT and gives null.
  return zrv2_lookup_bit_name(k_journal_option_bit_names, value);
}

const char* zrv2_debug_message_kind_name(int value) { return zrv2_lookup_name(k_debug_message_kind_names, value); }
