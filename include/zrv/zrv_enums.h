#pragma once
/* Enumerations of the flat solver interface and the solver's internal kind and status codes.
   Every value travels across the interface as a 32-bit int; the numbers are fixed and appear in
   journals and model dumps by name (src/interface/enum_names.h gives the names). Plain C
   enumerations, so the header can be included from C as well as from C++. */

/* ---- Internal kinds of constraint and geometry nodes ---- */

/* Internal kind of a dimension or constraint node. */
typedef enum ZRV2_dimension_kind_e {
  DISTANCE = 0,
  ANGLE = 1,
  CONCENTRIC = 2,
  RADIUS = 3,
  PARALLEL = 4,
  PERPENDICULAR = 5,
  COINCIDENT = 6,
  TANGENT = 7,
  IDENTICAL = 8,
  SYMMETRIC = 9,
  MAJOR_RADIUS = 10,
  MINOR_RADIUS = 11,
  EQUAL_RADIUS = 12,
  EQUAL_DISTANCE = 13,
  MIDPOINT = 14,
  DEPENDENCE = 15,
  PATTERNED = 16,
  EQUAL_PARAMETER = 17,
  NORMAL = 18,
  EQUAL_DIRECTION = 19,
  EQUAL_CURVATURE = 20,
  EQUAL_FIRST_DERIVATIVE = 21,
  EQUAL_SECOND_DERIVATIVE = 22,
  HXB_OFFSET = 23,
  SIMPLE_DEPENDENCE = 24,
  CURVE_LENGTH = 25,
  PATT2D_EXT = 26,
  PATTERN_VALUE = 27,
  PATT2D_VALUE_1 = 28,
  PATT2D_VALUE_2 = 29,
  EQUAL_RELATIVE_TRANSFORM = 30,
  ARC_LENGTH = 31,
  SYMMETRY = 32,
  AXIS_SYMMETRY = 33,
  PATTERN = 34,
  DIRECTED_DISTANCE = 35,
  EQUAL_MAJOR_RADIUS = 36,
  EQUAL_MINOR_RADIUS = 37,
  PARAMETER_VALUE = 38,
  MIDSTAR_END = 39,
  MIDSTAR_CEN = 40,
  DERIV1_DIR = 41,
  DERIV1_LEN = 42,
  CURVATURE = 43,
  DERIVATIVE1 = 44,
  DERIVATIVE2 = 45,
  CP_DEPENDENCE = 46,
  DERIVATIVE1X = 47,
  DERIVATIVE1Y = 48,
  DERIVATIVE2X = 49,
  DERIVATIVE2Y = 50,
  HXB_LOOP_SPOKE = 51,
  SET_SCALE_FACTOR = 52,
  PATT2D_INT = 53,
  PATT2D_EQ_LINK = 54,
  EQUAL_RELATIVE_TRANSFORM_END = 55,
  EQUAL_RELATIVE_TRANSFORM_CEN = 56,
  RESOLVING_DEPENDENCE = 57,
  EQUAL_ANGLE = 58,
  HXB_LOOP_LENGTH = 59,
  HXB_LOOP_AREA = 60,
} ZRV2_dimension_kind_e;

/* Internal kind of a geometry node. */
typedef enum ZRV2_geometry_kind_e {
  POINT = 0,
  LINE = 1,
  CIRCLE = 2,
  ELLIPSE = 3,
  PARAMETRIC = 4,
  SPLINE = 5,
  CONIC = 6,
  SCALABLE_SET = 7,
  UNI_SCALABLE_SET = 8,
  SET = 9,
  FIXED_RADIUS_CIRCLE = 10,
  NUMBER = 11,
  VECTOR = 12,
  STAR_NODE = 13,
  LINEAR_PATTERN = 14,
  CIRCULAR_PATTERN = 15,
  OFFSET_PARAMETRIC = 16,
  OFFSET_ELLIPSE = 17,
  CHAIN = 18,
  NOT_GEOMETRY = 19,
  HXB_LOOP_HUB_NODE = 20,
  PATT2D = 21,
  RELATIVE_TRANSFORM = 22,
} ZRV2_geometry_kind_e;

/* ---- Public types ---- */

/* Public dimension and constraint types, as answered by dimension_type and passed to the automatic
   dimensioning, constraining and deduction callbacks and checks; 23 is not used. */
typedef enum ZRV_dimension_type_e {
  ZRV_DISTANCE = 0,
  ZRV_ANGLE = 1,
  ZRV_CONCENTRIC = 2,
  ZRV_RADIUS = 3,
  ZRV_PARALLEL = 4,
  ZRV_PERPENDICULAR = 5,
  ZRV_COINCIDENT = 6,
  ZRV_TANGENT = 7,
  ZRV_IDENTICAL = 8,
  ZRV_SYMMETRIC = 9,
  ZRV_MAJOR_RADIUS = 10,
  ZRV_MINOR_RADIUS = 11,
  ZRV_EQUAL_RADIUS = 12,
  ZRV_EQUAL_DISTANCE = 13,
  ZRV_MIDPOINT = 14,
  ZRV_DEPENDENCE = 15,
  ZRV_PATTERNED = 16,
  ZRV_EQUAL_PARAMETER = 17,
  ZRV_NORMAL = 18,
  ZRV_EQUAL_DIRECTION = 19,
  ZRV_EQUAL_CURVATURE = 20,
  ZRV_EQUAL_FIRST_DERIVATIVE = 21,
  ZRV_EQUAL_SECOND_DERIVATIVE = 22,
  ZRV_SIMPLE_DEPENDENCE = 24,
  ZRV_CURVE_LENGTH = 25,
  ZRV_PATTERNED_2D = 26,
  ZRV_PATTERN_VALUE = 27,
  ZRV_PATTERN_2D_VALUE_1 = 28,
  ZRV_PATTERN_2D_VALUE_2 = 29,
  ZRV_EQUAL_RELATIVE_TRANSFORM = 30,
  ZRV_ARC_LENGTH = 31,
} ZRV_dimension_type_e;

/* Public geometry types, as answered by g_identify; 6 is not used. */
typedef enum ZRV_geometry_type_e {
  ZRV_POINT = 0,
  ZRV_LINE = 1,
  ZRV_CIRCLE = 2,
  ZRV_ELLIPSE = 3,
  ZRV_PARAMETRIC = 4,
  ZRV_SPLINE = 5,
  ZRV_SCALABLE_SET = 7,
  ZRV_UNI_SCALABLE_SET = 8,
  ZRV_SET = 9,
} ZRV_geometry_type_e;

/* Node kinds, as passed to erased_node. */
typedef enum ZRV_node_kind_e {
  ZRV_G_NODE = 0,
  ZRV_D_NODE = 1,
  ZRV_R_NODE = 2,
  ZRV_E_NODE = 3,
  ZRV_V_NODE = 4,
  ZRV_P_NODE = 5,
} ZRV_node_kind_e;

/* Equation types, as answered by equation_type. */
typedef enum ZRV_equation_type_e {
  ZRV_LINEAR_EQUATION = 0,
  ZRV_NON_LINEAR_EQUATION = 1,
  ZRV_INEQUALITY = 2,
} ZRV_equation_type_e;

/* ---- Public statuses and check results ---- */

/* Internal status of a solver node. The order matters: lowering a status replaces it by a smaller
   number. */
typedef enum ZRV2_node_status_e {
  NON_ALGEBRAIC = 0,
  UNRESOLVED = 1,
  NOT_RESOLVABLE = 2,
  OVER_DEF = 3,
  BETWEEN_FIXED = 4,
  BETWEEN_SET_MEMBERS = 5,
  NOT_CONSISTENT_DIMENSIONS = 6,
  NOT_CONSISTENT_OTHER = 7,
  NOT_CONSISTENT_UNKNOWN = 8,
  NOT_CHANGED = 9,
  RESOLVED = 10,
  WELL_DEF = 11,
  UNDER_DEF = 12,
  PRUNED = 13,
  REDUNDANT = 14,
  UNKNOWN = 15,
} ZRV2_node_status_e;

/* Dimension statuses, as reported through d_status and e_status and returned by ZRV_status_d,
   ZRV_status_r and ZRV_status_e. */
typedef enum ZRV_d_status_e {
  D_UNKNOWN = 0,
  D_BETWEEN_FIXED = 1,
  D_BETWEEN_SET_MEMBERS = 2,
  D_OVER_DEFINED = 3,
  D_NON_ALGEBRAIC = 4,
  D_NOT_CONSISTENT = 5,
  D_NOT_CONSISTENT_DIMENSIONS = 6,
  D_NOT_CONSISTENT_OTHER = 7,
  D_NOT_CONSISTENT_UNKNOWN = 8,
  D_NOT_SOLVED = 9,
  D_NOT_CHANGED = 10,
  D_SOLVED = 11,
} ZRV_d_status_e;

/* Geometry statuses, as reported through g_status, p_status and v_status and returned by ZRV_status_g,
   ZRV_status_p and ZRV_status_v. */
typedef enum ZRV_g_status_e {
  G_UNKNOWN = 0,
  G_FIXED = 1,
  G_FROZEN = 2,
  G_OVER_DEFINED = 3,
  G_NON_ALGEBRAIC = 4,
  G_NOT_CONSISTENT = 5,
  G_NOT_CONSISTENT_DIMENSIONS = 6,
  G_NOT_CONSISTENT_OTHER = 7,
  G_NOT_CONSISTENT_UNKNOWN = 8,
  G_NOT_CHANGED = 9,
  G_WELL_DEFINED = 10,
  G_UNDER_DEFINED = 11,
} ZRV_g_status_e;

/* Satisfaction statuses of ZRV_model_satisfied, ZRV_satisfied_d, ZRV_satisfied_r, ZRV_satisfied_e and
   the satisfied-status callbacks. */
typedef enum ZRV_satisfied_status_e {
  ZRV_SS_INVALID_RESOLUTION = 0,
  ZRV_SS_NOT_SATISFIED = 1,
  ZRV_SS_UNSUPPORTED_TYPE = 2,
  ZRV_SS_SATISFIED = 3,
  ZRV_SS_HELP_POINTS_NOT_SATISFIED = 4,
  ZRV_SS_NOT_CHECKED = 5,
} ZRV_satisfied_status_e;

/* Results of ZRV_measured_value. */
typedef enum ZRV_measured_status_e {
  ZRV_MEASURED_STATUS_UNSUPPORTED_TYPE = 0,
  ZRV_MEASURED_STATUS_CANNOT_MEASURE = 1,
  ZRV_MEASURED_STATUS_MEASURED = 2,
} ZRV_measured_status_e;

/* Results of ZRV_check_dimension, ZRV_check_directed and ZRV_check_type. */
typedef enum ZRV_check_result_e {
  ZRV_CHECK_POSSIBLE = 0,
  ZRV_CHECK_UNKNOWN = 1,
  ZRV_CHECK_NOT_POSSIBLE = 2,
  ZRV_CHECK_NOT_EVALUATED = 3,
} ZRV_check_result_e;

/* Answers of the equation residual and derivative callbacks. */
typedef enum ZRV_equation_outcome_e {
  ZRV_EQUATION_OK = 0,
  ZRV_EQUATION_FAIL = 1,
} ZRV_equation_outcome_e;

/* ---- Evaluation ---- */

/* Evaluation types returned by the evaluation functions and the last-evaluation-type enquiries. */
typedef enum ZRV_evaluation_type_e {
  ZRV_FULL_EVAL = 0,
  ZRV_PARTIALLY_INCREMENTAL_EVAL = 1,
  ZRV_FULLY_INCREMENTAL_EVAL = 2,
  ZRV_EVAL_ABORTED = 3,
  ZRV_NOT_EVAL = 4,
} ZRV_evaluation_type_e;

/* Results of ZRV_is_evaluated. */
typedef enum ZRV_evaluated_e {
  ZRV_EVALUATED_FULLY = 0,
  ZRV_EVALUATED_PARTIALLY = 1,
  ZRV_EVALUATED_NONE = 2,
} ZRV_evaluated_e;

/* Results of ZRV_move_and_evaluate. */
typedef enum ZRV_m_and_e_outcome_e {
  ZRV_M_AND_E_SOLVED = 0,
  ZRV_M_AND_E_SOLVED_EXACTLY = 1,
  ZRV_M_AND_E_FAILED = 2,
  ZRV_M_AND_E_ABORTED = 3,
} ZRV_m_and_e_outcome_e;

/* Solving modes taken by the evaluation functions. */
typedef enum ZRV_solving_mode_e {
  ZRV_MINIMUM_MOVE_SOLVE = 0,
  ZRV_STANDARD_SOLVE = 1,
  ZRV_RELAXATION_SOLVE = 2,
  ZRV_WEIGHTED_STANDARD_SOLVE = 3,
} ZRV_solving_mode_e;

/* Targets of ZRV_undo_evaluation. */
typedef enum ZRV_undo_to_e {
  ZRV_UNDO_TO_INITIAL = 0,
  ZRV_UNDO_TO_PREVIOUS = 1,
} ZRV_undo_to_e;

/* Persistence argument of ZRV_changed_g, ZRV_changed_d, ZRV_changed_r and ZRV_changed_e. */
typedef enum ZRV_changed_until_e {
  CHANGED_UNTIL_RE_EVALUATE = 0,
  CHANGED_UNTIL_EVALUATE = 1,
} ZRV_changed_until_e;

/* Abort points of the back-door ZRV2_set_force_abort. */
typedef enum ZRV2_abort_source_e {
  ABORT_OFF = 0,
  ABORT_FROM_SPLITTING = 1,
  ABORT_FROM_SOLVE_CONSTRAINTS = 2,
  ABORT_FROM_CREATE_CANDIDATE_DIM = 3,
  ABORT_FROM_RESOLVABLE_1 = 4,
  ABORT_FROM_RESOLVABLE_2 = 5,
} ZRV2_abort_source_e;

/* Results of ZRV_run_single_task. */
typedef enum ZRV_task_outcome_e {
  ZRV_TASK_OUTCOME_OK = 0,
  ZRV_TASK_OUTCOME_INVALID = 1,
  ZRV_TASK_OUTCOME_ABORTED = 2,
} ZRV_task_outcome_e;

/* Results of the run_multiple_tasks callback. */
typedef enum ZRV_f_outcome_e {
  ZRV_F_OUTCOME_OK = 0,
  ZRV_F_OUTCOME_ERROR = 1,
  ZRV_F_OUTCOME_NOT_IMPLEMENTED = 2,
  ZRV_F_OUTCOME_NOT_REGISTERED = 3,
} ZRV_f_outcome_e;

/* ---- Automatic dimensioning and constraining, drag and freedoms ---- */

/* Results of ZRV_autoconstrain. */
typedef enum ZRV_autocon_outcome_e {
  ZRV_AUTOCON_SUCCEEDED = 0,
  ZRV_AUTOCON_FAILED_HXB = 1,
  ZRV_AUTOCON_ABORTED = 2,
} ZRV_autocon_outcome_e;

/* Movement check argument of ZRV_autoconstrain2. */
typedef enum ZRV_autocon_check_movement_e {
  ZRV_AUTOCON_CHECK_MOVEMENT_OFF = 0,
  ZRV_AUTOCON_CHECK_MOVEMENT_LEVEL_1 = 1,
} ZRV_autocon_check_movement_e;

/* Version argument of ZRV_autoconstrain2. */
typedef enum ZRV_autocon_version_e {
  ZRV_AUTOCON_VERSION_1 = 0,
} ZRV_autocon_version_e;

/* Results of ZRV_autodimension. */
typedef enum ZRV_autodim_outcome_e {
  ZRV_AUTODIM_NOT_EVALUATED = 0,
  ZRV_AUTODIM_ABORTED = 1,
  ZRV_AUTODIM_COMPLETED = 2,
} ZRV_autodim_outcome_e;

/* Kinds of dimension of ZRV_add_autodimension_mask. */
typedef enum ZRV_add_kind_e {
  ZRV_ADD_DISTANCE = 0,
  ZRV_ADD_ANGLE = 1,
  ZRV_ADD_RADIUS = 2,
  ZRV_ADD_MAJOR_RADIUS = 3,
  ZRV_ADD_MINOR_RADIUS = 4,
  ZRV_ADD_RADII = 5,
  ZRV_ADD_DIRECTED_PARALLEL = 6,
  ZRV_ADD_DIRECTED_PERPENDICULAR = 7,
  ZRV_ADD_ALL = 8,
} ZRV_add_kind_e;

/* Kinds of geometry of ZRV_add_autodimension_mask; 5 and 6 are not used. */
typedef enum ZRV_adg_kind_e {
  ZRV_ADG_POINT = 0,
  ZRV_ADG_LINE = 1,
  ZRV_ADG_CIRCLE = 2,
  ZRV_ADG_ELLIPSE = 3,
  ZRV_ADG_PARAMETRIC = 4,
  ZRV_ADG_ALL = 7,
} ZRV_adg_kind_e;

/* Mask modes of ZRV_add_autodimension_mask. */
typedef enum ZRV_adm_kind_e {
  ZRV_ADM_ALL = 0,
  ZRV_ADM_SYMMETRIC_PAIRS = 1,
  ZRV_ADM_FROM_G = 2,
  ZRV_ADM_INTER_G = 3,
  ZRV_ADM_FROM_SYMMETRY_AXES = 4,
  ZRV_ADM_BETWEEN_PAIRS = 5,
} ZRV_adm_kind_e;

/* Results of ZRV_constraint_balance. */
typedef enum ZRV_consbal_outcome_e {
  ZRV_CONSBAL_SUCCEEDED = 0,
  ZRV_CONSBAL_FAILED_HXB = 1,
  ZRV_CONSBAL_ABORTED = 2,
} ZRV_consbal_outcome_e;

/* Results of ZRV_underdefined_dof. */
typedef enum ZRV_dof_outcome_e {
  ZRV_DOF_NOT_EVALUATED = 0,
  ZRV_DOF_UNKNOWN = 1,
  ZRV_DOF_SUCCESS = 2,
} ZRV_dof_outcome_e;

/* Freedom kinds reported by ZRV_underdefined_dof. */
typedef enum ZRV_dof_kind_e {
  ZRV_DOF_NO_INFO = 0,
  ZRV_DOF_ROT_CENTRE = 1,
  ZRV_DOF_TRANS_DIRECTION = 2,
  ZRV_DOF_TRANS_INST_DIRECTION = 3,
  ZRV_DOF_TRANS_AROUND = 4,
  ZRV_DOF_TRANS_FREE_DIRECTION = 5,
  ZRV_DOF_ROT_FREE_CENTRE = 6,
  ZRV_DOF_FREE_POSITION = 7,
} ZRV_dof_kind_e;

/* Drag requests of the dynamic-evaluation functions. */
typedef enum ZRV_drag_request_e {
  ZRV_DRAG_POSSIBLE = 0,
  ZRV_DRAG_SPECIFIC = 1,
} ZRV_drag_request_e;

/* Drag results of the dynamic-evaluation functions. */
typedef enum ZRV_drag_outcome_e {
  ZRV_DRAG_SUCCEEDED = 0,
  ZRV_DRAG_FAILED = 1,
} ZRV_drag_outcome_e;

/* ---- Options, journal and messages ---- */

/* Option values of ZRV_set_option. */
typedef enum ZRV_option_e {
  ZRV_OP_CACHE_FRUSTUM_OFF = 0,
  ZRV_OP_CACHE_FRUSTUM_ON = 1,
  ZRV_OP_ANALYSE_UNSOLVED_OFF = 2,
  ZRV_OP_ANALYSE_UNSOLVED_ON = 3,
  ZRV_OP_ANALYSE_OVERDEFINED_OFF = 4,
  ZRV_OP_ANALYSE_OVERDEFINED_ON = 5,
  ZRV_OP_SOLVE_NON_ALGEBRAIC_OFF = 6,
  ZRV_OP_SOLVE_NON_ALGEBRAIC_ON = 7,
  ZRV_OP_ABORT_ON = 8,
  ZRV_OP_ABORT_OFF = 9,
  ZRV_OP_ALLOW_ZERO_RADIUS_OFF = 10,
  ZRV_OP_ALLOW_ZERO_RADIUS_ON = 11,
  ZRV_OP_STATUS_400 = 12,
  ZRV_OP_STATUS_410 = 13,
  ZRV_OP_STATUS_420 = 14,
  ZRV_OP_STATUS_CURRENT = 15,
  ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_OFF = 16,
  ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON = 17,
  ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_OFF = 18,
  ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_ON = 19,
  ZRV_OP_AUTOCON_HELP_POINTS_OFF = 20,
  ZRV_OP_AUTOCON_HELP_POINTS_ON = 21,
  ZRV_OP_AUTOCON_MIN_CONSTRAINTS = 22,
  ZRV_OP_AUTOCON_MAX_CONSTRAINTS = 23,
  ZRV_OP_AUTOCON_V49_OFF = 24,
  ZRV_OP_AUTOCON_V49_ON = 25,
  ZRV_OP_MINIMIZE_HELP_PARAMETER_CHANGE_OFF = 26,
  ZRV_OP_MINIMIZE_HELP_PARAMETER_CHANGE_ON = 27,
  ZRV_OP_ALLOW_CIRCLE_INVERSION_OFF = 28,
  ZRV_OP_ALLOW_CIRCLE_INVERSION_ON = 29,
  ZRV_OP_INCREMENTAL_HELP_POINT_UPDATE_ON = 30,
  ZRV_OP_INCREMENTAL_HELP_POINT_UPDATE_OFF = 31,
  ZRV_OP_CHIRALITY_STRICT_ON = 32,
  ZRV_OP_CHIRALITY_STRICT_OFF = 33,
  ZRV_OP_DRAG_CONSISTENT_BEHAVIOUR_OFF = 34,
  ZRV_OP_DRAG_CONSISTENT_BEHAVIOUR_ON = 35,
  ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF = 36,
  ZRV_OP_SOLVE_ALL_OVER_RIGID_ON = 37,
  ZRV_OP_CHAIN_SOLVING_OFF = 38,
  ZRV_OP_CHAIN_SOLVING_ON = 39,
  ZRV_OP_MANAGE_CHANGING_SOFT_REFERENCES_OFF = 40,
  ZRV_OP_MANAGE_CHANGING_SOFT_REFERENCES_ON = 41,
  ZRV_OP_USE_WORST_PARTIAL_STATUS_OFF = 42,
  ZRV_OP_USE_WORST_PARTIAL_STATUS_ON = 43,
  ZRV_OP_SCALING_CENTRE_ORIGIN = 44,
  ZRV_OP_SCALING_CENTRE_ENQUIRE = 45,
  ZRV_OP_USE_OPENMP_OFF = 46,
  ZRV_OP_USE_OPENMP_ON = 47,
  ZRV_OP_AUTODIM_ANGLES_ONE = 48,
  ZRV_OP_AUTODIM_ANGLES_BOTH = 49,
  ZRV_OP_AUTODIM_V56_OFF = 50,
  ZRV_OP_AUTODIM_V56_ON = 51,
  ZRV_OP_IDENTIFY_SINGULAR_UNDERDEFINED_OFF = 52,
  ZRV_OP_IDENTIFY_SINGULAR_UNDERDEFINED_ON = 53,
  ZRV_OP_LARGE_CHANGE_SOLVING_OFF = 54,
  ZRV_OP_LARGE_CHANGE_SOLVING_ON = 55,
  ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_OFF = 56,
  ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_ON = 57,
  ZRV_OP_PRE_RESOLVE_LEVEL_1 = 58,
  ZRV_OP_PRE_RESOLVE_LEVEL_2 = 59,
  ZRV_OP_NORMAL_TRANSLATION = 60,
  ZRV_OP_NORMAL_ROTATION = 61,
} ZRV_option_e;

/* Journal option bits (bit values). */
typedef enum ZRV_journal_option_e {
  ZRV_JOU_OPT_OFF = 0,
  ZRV_JOU_OPT_ON = 1,
  ZRV_JOU_OPT_XMIT = 2,
  ZRV_JOU_OPT_XMIT_INC = 4,
  ZRV_JOU_OPT_XMIT_START = 8,
  ZRV_JOU_OPT_FRU_OFF = 16,
  ZRV_JOU_OPT_MATHS_FRU_ON = 32,
  ZRV_JOU_OPT_FLUSH_OFF = 64,
} ZRV_journal_option_e;

/* Kinds of message passed to integration_debug_message. */
typedef enum ZRV_debug_message_kind_e {
  ZRV_DEBUG_MESSAGE_UNREGISTERED_FRUSTUM_FUNCTION = 0,
  ZRV_DEBUG_MESSAGE_HIDDEN_FUNCTION = 1,
} ZRV_debug_message_kind_e;

/* ---- Dimension details ---- */

/* Answers of dimension_alignment and dd_alignment. */
typedef enum ZRV_alignment_e {
  ZRV_ALIGNMENT_NOT_SPECIFIED = 0,
  ZRV_ALIGNMENT_CURRENT = 1,
  ZRV_ALIGNMENT_ALIGN = 2,
  ZRV_ALIGNMENT_ANTI_ALIGN = 3,
  ZRV_ALIGNMENT_CLOCKWISE = 4,
  ZRV_ALIGNMENT_ANTICLOCKWISE = 5,
} ZRV_alignment_e;

/* Answers of tangent_alignment. */
typedef enum ZRV_tan_alignment_e {
  ZRV_TAN_ALIGNMENT_EQUAL = 0,
  ZRV_TAN_ALIGNMENT_OPPOSITE = 1,
  ZRV_TAN_ALIGNMENT_CURRENT = 2,
  ZRV_TAN_ALIGNMENT_FREE = 3,
} ZRV_tan_alignment_e;

/* Answers of equal_derivative_alignment. */
typedef enum ZRV_ed_alignment_e {
  ZRV_ED_ALIGNMENT_EQUAL = 0,
  ZRV_ED_ALIGNMENT_OPPOSITE = 1,
  ZRV_ED_ALIGNMENT_CURRENT = 2,
} ZRV_ed_alignment_e;

/* Answers of dimension_half_space and equal_distance_half_space. */
typedef enum ZRV_half_space_e {
  ZRV_HALF_SPACE_NOT_SPECIFIED = 0,
  ZRV_HALF_SPACE_LEFT = 1,
  ZRV_HALF_SPACE_RIGHT = 2,
} ZRV_half_space_e;

/* Answers of directed_distance, also passed to the directed automatic-dimensioning callbacks. */
typedef enum ZRV_directed_kind_e {
  ZRV_NOT_DIRECTED = 0,
  ZRV_FIXED_DIRECTION = 1,
  ZRV_PERPENDICULAR_TO_LINE = 2,
  ZRV_PARALLEL_TO_LINE = 3,
} ZRV_directed_kind_e;

/* Answers of variable_dist_start_sign. */
typedef enum ZRV_vdist_e {
  ZRV_VDIST_POSITIVE = 0,
  ZRV_VDIST_NEGATIVE = 1,
  ZRV_VDIST_KEEP = 2,
} ZRV_vdist_e;

/* Answers of variable_angle_value. */
typedef enum ZRV_variable_angle_e {
  ZRV_VARIABLE_ANGLE_KEEP = 0,
  ZRV_VARIABLE_ANGLE_VALUE = 1,
} ZRV_variable_angle_e;

/* Answers of dimension_rigid. */
typedef enum ZRV_dimension_rigidity_e {
  ZRV_DIMENSION_NON_RIGID = 0,
  ZRV_DIMENSION_RIGID = 1,
} ZRV_dimension_rigidity_e;

/* End argument of ZRV_parameter_node_at_end. */
typedef enum ZRV_constraint_end_e {
  ZRV_CONSTRAINT_END_ONE = 0,
  ZRV_CONSTRAINT_END_TWO = 1,
} ZRV_constraint_end_e;

/* Answers of resolve_zero_diamond. */
typedef enum ZRV_zero_diamond_e {
  ZRV_ZD_DEFAULT = 0,
  ZRV_ZD_LINES = 1,
  ZRV_ZD_POINTS = 2,
} ZRV_zero_diamond_e;

/* Answers of g_transform_bias and v_transform_bias. */
typedef enum ZRV_transform_bias_e {
  ZRV_TRANSFORM_BIAS_NONE = 0,
  ZRV_TRANSFORM_BIAS_CHANGE = 1,
  ZRV_TRANSFORM_BIAS_DONT_CHANGE = 2,
} ZRV_transform_bias_e;

/* Results of ZRV_change_chirality. */
typedef enum ZRV_chirality_e {
  ZRV_CHIRALITY_UNKNOWN = 0,
  ZRV_CHIRALITY_NO_CHANGE = 1,
  ZRV_CHIRALITY_CHANGE = 2,
} ZRV_chirality_e;

/* Kinds of the drag transforms given to the dynamic-evaluation functions. */
typedef enum ZRV_dt_kind_e {
  ZRV_DT_GENERAL = 0,
  ZRV_DT_TRANSLATION = 1,
  ZRV_DT_RADIUS = 2,
  ZRV_DT_MAJOR_RADIUS = 3,
  ZRV_DT_MINOR_RADIUS = 4,
  ZRV_DT_OFFSET_DISTANCE = 5,
  ZRV_DT_SCALE_FACTOR = 6,
} ZRV_dt_kind_e;

/* ---- Geometry details ---- */

/* Answers of circle_allow_zero_radius. */
typedef enum ZRV_allow_zero_radius_e {
  ZRV_ALLOW_ZERO_RADIUS_ON = 0,
  ZRV_ALLOW_ZERO_RADIUS_OFF = 1,
  ZRV_ALLOW_ZERO_RADIUS_DEFAULT = 2,
} ZRV_allow_zero_radius_e;

/* Answers of circle_allow_inversion. */
typedef enum ZRV_allow_circle_inversion_e {
  ZRV_ALLOW_CIRCLE_INVERSION_ON = 0,
  ZRV_ALLOW_CIRCLE_INVERSION_OFF = 1,
  ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT = 2,
} ZRV_allow_circle_inversion_e;

/* Answers of ellipse_dimension_parameter. */
typedef enum ZRV_ellipse_parameter_e {
  ZRV_ELLIPSE_PARAMETER_PARAMETER = 0,
  ZRV_ELLIPSE_PARAMETER_VECTOR = 1,
} ZRV_ellipse_parameter_e;

/* Answers of equal_distance_dimension_parameter. */
typedef enum ZRV_ed_parameter_e {
  ZRV_ED_PARAMETER_PARAMETER = 0,
  ZRV_ED_PARAMETER_VECTOR = 1,
} ZRV_ed_parameter_e;

/* Sides in parametric_discon_data and the spline evaluator. */
typedef enum ZRV_discon_side_e {
  ZRV_DS_LOWER = 0,
  ZRV_DS_UPPER = 1,
} ZRV_discon_side_e;

/* Answers of p_node_discon_side. */
typedef enum ZRV_pn_side_e {
  ZRV_PN_UPPER = 0,
  ZRV_PN_LOWER = 1,
  ZRV_PN_DEFAULT = 2,
} ZRV_pn_side_e;

/* Answers of offset_orientation and update_offset_data. */
typedef enum ZRV_offset_side_e {
  ZRV_OFFSET_LEFT = 0,
  ZRV_OFFSET_RIGHT = 1,
  ZRV_OFFSET_INSIDE = 2,
  ZRV_OFFSET_OUTSIDE = 3,
} ZRV_offset_side_e;

/* Answers of relative_transform_transform. */
typedef enum ZRV_relative_transform_kind_e {
  ZRV_RELATIVE_TRANSFORM_SPECIFIED = 0,
  ZRV_RELATIVE_TRANSFORM_IDENTITY = 1,
} ZRV_relative_transform_kind_e;

/* Answers of scaling_centre. */
typedef enum ZRV_scaling_centre_e {
  ZRV_SCALING_CENTRE_ORIGIN = 0,
  ZRV_SCALING_CENTRE_DEFAULT = 1,
  ZRV_SCALING_CENTRE_SPECIFIED = 2,
} ZRV_scaling_centre_e;

/* Answers of scale_direction. */
typedef enum ZRV_scaling_direction_e {
  ZRV_SCALING_DIRECTION_SPECIFIED = 0,
} ZRV_scaling_direction_e;

/* Transform and offset flag bits (bit values). */
typedef enum ZRV_non_identity_flags_e {
  ZRV_NON_IDENTITY_TRANSFORM_MATRIX = 1,
  ZRV_NON_ZERO_RADIUS_OFFSET1 = 2,
  ZRV_NON_ZERO_RADIUS_OFFSET2 = 4,
} ZRV_non_identity_flags_e;

/* Under-defined freedom bits, as passed to new_underdefined_status (bit values). */
typedef enum ZRV_underdefined_flags_e {
  ZRV_RADIUS_UNDERDEFINED = 1,
  ZRV_MAJOR_RADIUS_UNDERDEFINED = 2,
  ZRV_MINOR_RADIUS_UNDERDEFINED = 4,
  ZRV_ANGLE_UNDERDEFINED = 8,
  ZRV_POSITION_UNDERDEFINED = 16,
  ZRV_ANGLE2_UNDERDEFINED = 32,
  ZRV_SCALE_UNDERDEFINED = 64,
  ZRV_SINGULAR_UNDERDEFINED = 128,
  ZRV_SINGULAR_UNDERDEFINED_INDIRECT = 256,
  ZRV_PATTERN_VALUE_UNDERDEFINED = 512,
  ZRV_PATTERN_VALUE2_UNDERDEFINED = 1024,
  ZRV_OFFSET_DISTANCE_UNDERDEFINED = 2048,
  ZRV_RHO_UNDERDEFINED = 4096,
  ZRV_G_SUPPORTS_UNDERDEFINED = 8192,
  ZRV_V_SUPPORTS_UNDERDEFINED = 16384,
  ZRV_G_SUPPORTS_RIGID_ANGLE_UNDERDEFINED = 32768,
  ZRV_G_SUPPORTS_RIGID_POSITION_UNDERDEFINED = 65536,
  ZRV_G_SUPPORTS_SCALABLE_SCALE_UNDERDEFINED = 131072,
  ZRV_G_SUPPORTS_SCALABLE_ANGLE_UNDERDEFINED = 262144,
  ZRV_G_SUPPORTS_SCALABLE_POSITION_UNDERDEFINED = 524288,
} ZRV_underdefined_flags_e;

/* ---- Splines ---- */

/* Field bits of the spline data record (bit values). */
typedef enum ZRV_bs_mask_e {
  ZRV_BS_RIGIDITY = 1,
  ZRV_BS_PERIODICITY = 2,
  ZRV_BS_RATIONALITY = 4,
  ZRV_BS_DEPENDENCE = 8,
  ZRV_BS_SOLVING_MODE = 16,
  ZRV_BS_PARAMETERISATION = 32,
  ZRV_BS_DEGREE = 64,
  ZRV_BS_KNOT_VECTOR = 128,
  ZRV_BS_CP_N = 256,
  ZRV_BS_CP_G_NODES = 512,
  ZRV_BS_CP_VECTORS = 1024,
  ZRV_BS_CP_WEIGHTS = 2048,
  ZRV_BS_CP_FREEDOMS = 4096,
  ZRV_BS_INTERP_N = 8192,
  ZRV_BS_INTERP_G_NODES = 16384,
  ZRV_BS_INTERP_V_NODES = 32768,
  ZRV_BS_INTERP_VECTORS = 65536,
  ZRV_BS_INTERP_PARAMETERS = 131072,
  ZRV_BS_INTERP_TYPES = 262144,
  ZRV_BS_INTERP_WEIGHTS = 524288,
  ZRV_BS_INTERP_DURATIONS = 1048576,
  ZRV_BS_INTERP_STATUSES = 2097152,
  ZRV_BS_INTERP_CON_BAL = 4194304,
  ZRV_BS_INTERP_D_STATUSES = 8388608,
  ZRV_BS_SCALE_DIRECTION = 16777216,
} ZRV_bs_mask_e;

/* Spline rigidity. */
typedef enum ZRV_bs_rigidity_e {
  ZRV_BS_RIGIDITY_RIGID = 0,
  ZRV_BS_RIGIDITY_SCALABLE = 1,
  ZRV_BS_RIGIDITY_UNI_SCALABLE = 2,
  ZRV_BS_RIGIDITY_FLEXIBLE = 3,
} ZRV_bs_rigidity_e;

/* Spline periodicity. */
typedef enum ZRV_bs_periodicity_e {
  ZRV_BS_PERIODICITY_NON_PER = 0,
  ZRV_BS_PERIODICITY_PER = 1,
} ZRV_bs_periodicity_e;

/* Spline rationality. */
typedef enum ZRV_bs_rationality_e {
  ZRV_BS_RATIONALITY_NON_RAT = 0,
  ZRV_BS_RATIONALITY_RAT = 1,
} ZRV_bs_rationality_e;

/* What a spline depends on. */
typedef enum ZRV_bs_dependence_e {
  ZRV_BS_DEPENDENCE_CP = 0,
  ZRV_BS_DEPENDENCE_INTERP = 1,
} ZRV_bs_dependence_e;

/* Spline solving mode. */
typedef enum ZRV_bs_solving_mode_e {
  ZRV_BS_SOLVING_MODE_STANDARD = 0,
  ZRV_BS_SOLVING_MODE_LOCAL = 1,
} ZRV_bs_solving_mode_e;

/* Spline parameterisation. */
typedef enum ZRV_bs_parameterisation_e {
  ZRV_BS_PARAMETERISATION_FIXED = 0,
  ZRV_BS_PARAMETERISATION_VARIABLE = 1,
  ZRV_BS_PARAMETERISATION_CHORD_LENGTH = 2,
} ZRV_bs_parameterisation_e;

/* Freedom of a control point. */
typedef enum ZRV_bs_cp_freedom_e {
  ZRV_BS_CP_FREEDOM_FREE = 0,
  ZRV_BS_CP_FREEDOM_FIXED = 1,
} ZRV_bs_cp_freedom_e;

/* Type of an interpolation condition. */
typedef enum ZRV_bs_itype_e {
  ZRV_BS_ITYPE_COI = 0,
  ZRV_BS_ITYPE_G_COI = 1,
  ZRV_BS_ITYPE_DERIV1 = 2,
  ZRV_BS_ITYPE_DERIV2 = 3,
  ZRV_BS_ITYPE_CURVATURE = 4,
  ZRV_BS_ITYPE_DERIV1_DIR = 5,
  ZRV_BS_ITYPE_DERIV1_LEN = 6,
} ZRV_bs_itype_e;

/* Duration of an interpolation condition. */
typedef enum ZRV_bs_iduration_e {
  ZRV_BS_IDURATION_REFRESH_ONLY = 0,
  ZRV_BS_IDURATION_ALWAYS = 1,
  ZRV_BS_IDURATION_CREATION_ONLY = 2,
} ZRV_bs_iduration_e;

/* Status of an interpolation condition. */
typedef enum ZRV_bs_istatus_e {
  ZRV_BS_ISTATUS_SOLVED = 0,
  ZRV_BS_ISTATUS_REMOVED = 1,
  ZRV_BS_ISTATUS_OVER_DEFINED = 2,
  ZRV_BS_ISTATUS_NOT_SOLVED = 3,
} ZRV_bs_istatus_e;

/* Results of the spline functions (ZRV_enquire_spline, ZRV_update_spline, ZRV_replace_spline,
   ZRV_transform_spline, ZRV_spline_evaluator and others). */
typedef enum ZRV_bs_status_e {
  ZRV_BS_STATUS_OK = 0,
  ZRV_BS_STATUS_NOT_A_SPLINE = 1,
  ZRV_BS_STATUS_BAD_DATA = 2,
  ZRV_BS_STATUS_OVER_DEFINED = 3,
  ZRV_BS_STATUS_NOT_SOLVED = 4,
} ZRV_bs_status_e;

/* ---- Conics ---- */

/* Field bits of the conic data record (bit values). */
typedef enum ZRV_conic_mask_e {
  ZRV_CONIC_TYPE = 1,
  ZRV_CONIC_SHAPE = 2,
  ZRV_CONIC_RIGIDITY = 4,
  ZRV_CONIC_BEZIER_RHO = 8,
  ZRV_CONIC_CP_N = 16,
  ZRV_CONIC_CP_G_NODES = 32,
  ZRV_CONIC_CP_VECTORS = 64,
  ZRV_CONIC_AXIS_DIRECTION = 128,
  ZRV_CONIC_ECCENTRICITY = 256,
  ZRV_CONIC_NEAR_VERTEX = 512,
  ZRV_CONIC_NEAR_FOCUS = 1024,
} ZRV_conic_mask_e;

/* Conic type. */
typedef enum ZRV_conic_type_e {
  ZRV_CONIC_TYPE_BEZIER = 0,
  ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER = 1,
  ZRV_CONIC_TYPE_FIXED_RHO_BEZIER = 2,
} ZRV_conic_type_e;

/* Conic shape. */
typedef enum ZRV_conic_shape_e {
  ZRV_CONIC_SHAPE_ELLIPSE = 0,
  ZRV_CONIC_SHAPE_PARABOLA = 1,
  ZRV_CONIC_SHAPE_HYPERBOLA = 2,
} ZRV_conic_shape_e;

/* Conic rigidity. */
typedef enum ZRV_conic_rigidity_e {
  ZRV_CONIC_RIGIDITY_RIGID = 0,
  ZRV_CONIC_RIGIDITY_SCALABLE = 1,
  ZRV_CONIC_RIGIDITY_FLEXIBLE = 2,
} ZRV_conic_rigidity_e;

/* Results of the conic functions (ZRV_enquire_conic, ZRV_update_conic, ZRV_transform_conic,
   ZRV_conic_evaluator). */
typedef enum ZRV_conic_status_e {
  ZRV_CONIC_STATUS_OK = 0,
  ZRV_CONIC_STATUS_NOT_A_CONIC = 1,
  ZRV_CONIC_STATUS_WRONG_CONIC_TYPE = 2,
  ZRV_CONIC_STATUS_BAD_DATA = 3,
  ZRV_CONIC_STATUS_INCOMPATIBLE_DATA = 4,
  ZRV_CONIC_STATUS_MISSING_DATA = 5,
  ZRV_CONIC_STATUS_NOT_SOLVED = 6,
} ZRV_conic_status_e;

/* ---- Parametric curve end extensions ---- */

/* Extension state in parametric_extension_data. */
typedef enum ZRV_para_ext_e {
  ZRV_PARA_EXT_NONE = 0,
  ZRV_PARA_EXT_EXTENDED = 1,
} ZRV_para_ext_e;

/* Curve ends in the parametric-extension callbacks. */
typedef enum ZRV_para_ext_end_e {
  ZRV_PARA_EXT_END_MIN = 0,
  ZRV_PARA_EXT_END_MAX = 1,
} ZRV_para_ext_end_e;

/* Kind of an extension. */
typedef enum ZRV_para_ext_type_e {
  ZRV_PARA_EXT_TYPE_CUSTOM = 0,
  ZRV_PARA_EXT_TYPE_LINEAR = 1,
  ZRV_PARA_EXT_TYPE_BS_POLYNOMIAL = 2,
} ZRV_para_ext_type_e;

/* Start of an extension. */
typedef enum ZRV_para_ext_start_type_e {
  ZRV_PARA_EXT_START_TYPE_END = 0,
  ZRV_PARA_EXT_START_TYPE_FIXED = 1,
  ZRV_PARA_EXT_START_TYPE_VARIABLE = 2,
} ZRV_para_ext_start_type_e;

/* End type of an extension. */
typedef enum ZRV_para_ext_end_type_e {
  ZRV_PARA_EXT_END_TYPE_FIXED = 0,
  ZRV_PARA_EXT_END_TYPE_VARIABLE = 1,
} ZRV_para_ext_end_type_e;

/* Result bits of ZRV_update_extensions (bit values). */
typedef enum ZRV_para_ext_update_e {
  ZRV_PARA_EXT_UPDATE_ERROR = 1,
  ZRV_PARA_EXT_UPDATE_MIN_END_ERROR = 2,
  ZRV_PARA_EXT_UPDATE_MIN_END_PARAMETERS_ERROR = 4,
  ZRV_PARA_EXT_UPDATE_MIN_END_INCOMPATIBLE_START_TYPE = 8,
  ZRV_PARA_EXT_UPDATE_MAX_END_ERROR = 16,
  ZRV_PARA_EXT_UPDATE_MAX_END_PARAMETERS_ERROR = 32,
  ZRV_PARA_EXT_UPDATE_MAX_END_INCOMPATIBLE_START_TYPE = 64,
} ZRV_para_ext_update_e;
