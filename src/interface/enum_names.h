#pragma once
// Names of the enumerated values of zrv/zrv_enums.h: one function per family maps a value to the
// text of its name. The answer is a constant NUL-terminated text owned by the library, or null when
// the value has no name (a gap, a value outside the family, or for a bit family anything but one
// named bit). The journal and the model dump write these names; a value without a name is written
// as "ERROR->" and the number (interface/enum_names_text.h).

// Internal kinds of constraint and geometry nodes (debug dump only; the journal does not write them).
const char* zrv2_dimension_kind_name(int value);
const char* zrv2_geometry_kind_name(int value);

// Public types.
const char* zrv2_dimension_type_name(int value);
const char* zrv2_geometry_type_name(int value);
const char* zrv2_node_kind_name(int value);
const char* zrv2_equation_type_name(int value);

// Statuses and check results.
const char* zrv2_d_status_name(int value);
// A non-zero short_form gives "G_FIXD" for G_FIXED and "G_FRZN" for G_FROZEN; other values have
// one form only.
const char* zrv2_g_status_name(int value, int short_form);
const char* zrv2_satisfied_status_name(int value);
const char* zrv2_measured_status_name(int value);
const char* zrv2_check_result_name(int value);
const char* zrv2_equation_outcome_name(int value);

// Evaluation.
const char* zrv2_evaluation_type_name(int value);
const char* zrv2_evaluated_name(int value);
const char* zrv2_m_and_e_outcome_name(int value);
const char* zrv2_solving_mode_name(int value);
const char* zrv2_undo_to_name(int value);
const char* zrv2_changed_until_name(int value);
const char* zrv2_abort_source_name(int value);
const char* zrv2_task_outcome_name(int value);
const char* zrv2_f_outcome_name(int value);

// Automatic dimensioning and constraining, drag and freedoms.
const char* zrv2_autocon_outcome_name(int value);
const char* zrv2_autocon_check_movement_name(int value);
const char* zrv2_autocon_version_name(int value);
const char* zrv2_autodim_outcome_name(int value);
const char* zrv2_add_kind_name(int value);
const char* zrv2_adg_kind_name(int value);
const char* zrv2_adm_kind_name(int value);
const char* zrv2_consbal_outcome_name(int value);
const char* zrv2_dof_outcome_name(int value);
const char* zrv2_dof_kind_name(int value);
const char* zrv2_drag_request_name(int value);
const char* zrv2_drag_outcome_name(int value);

// Options, journal and messages.
const char* zrv2_option_name(int value);
// ZRV_JOU_OPT_OFF for 0, else one named bit; a combination of bits has no name.
const char* zrv2_journal_option_name(int value);
const char* zrv2_debug_message_kind_name(int value);

// Dimension details.
const char* zrv2_alignment_name(int value);
const char* zrv2_tan_alignment_name(int value);
const char* zrv2_ed_alignment_name(int value);
const char* zrv2_half_space_name(int value);
const char* zrv2_directed_kind_name(int value);
const char* zrv2_vdist_name(int value);
const char* zrv2_variable_angle_name(int value);
const char* zrv2_dimension_rigidity_name(int value);
const char* zrv2_constraint_end_name(int value);
const char* zrv2_zero_diamond_name(int value);
const char* zrv2_transform_bias_name(int value);
const char* zrv2_chirality_name(int value);
const char* zrv2_dt_kind_name(int value);

// Geometry details. The flag families are bit families.
const char* zrv2_allow_zero_radius_name(int value);
const char* zrv2_allow_circle_inversion_name(int value);
const char* zrv2_ellipse_parameter_name(int value);
const char* zrv2_ed_parameter_name(int value);
const char* zrv2_discon_side_name(int value);
const char* zrv2_pn_side_name(int value);
const char* zrv2_offset_side_name(int value);
const char* zrv2_relative_transform_kind_name(int value);
const char* zrv2_scaling_centre_name(int value);
const char* zrv2_scaling_direction_name(int value);
const char* zrv2_non_identity_flags_name(int value);
const char* zrv2_underdefined_flags_name(int value);

// Splines. zrv2_bs_mask_name names single field bits and answers "(unknown)" for anything else.
const char* zrv2_bs_mask_name(int value);
const char* zrv2_bs_rigidity_name(int value);
const char* zrv2_bs_periodicity_name(int value);
const char* zrv2_bs_rationality_name(int value);
const char* zrv2_bs_dependence_name(int value);
const char* zrv2_bs_solving_mode_name(int value);
const char* zrv2_bs_parameterisation_name(int value);
const char* zrv2_bs_cp_freedom_name(int value);
const char* zrv2_bs_itype_name(int value);
const char* zrv2_bs_iduration_name(int value);
const char* zrv2_bs_istatus_name(int value);
const char* zrv2_bs_status_name(int value);

// Conics. zrv2_conic_mask_name names single field bits.
const char* zrv2_conic_mask_name(int value);
const char* zrv2_conic_type_name(int value);
const char* zrv2_conic_shape_name(int value);
const char* zrv2_conic_rigidity_name(int value);
const char* zrv2_conic_status_name(int value);

// End extensions of parametric curves. zrv2_para_ext_update_name names single result bits.
const char* zrv2_para_ext_name(int value);
const char* zrv2_para_ext_end_name(int value);
const char* zrv2_para_ext_type_name(int value);
const char* zrv2_para_ext_start_type_name(int value);
const char* zrv2_para_ext_end_type_name(int value);
const char* zrv2_para_ext_update_name(int value);
