// Name tables of the dimension and geometry details, spline, conic and end-extension families.

#include "interface/enum_names.h"

#include <iterator>

#include "interface/enum_names_lookup.h"
#include "zrv/zrv_enums.h"

namespace {

// Maps the detail values of dimensions, geometry, splines, conics and curve extensions to their
// names, using the same table-and-function scheme as enum_names.cpp. Two kinds of table stand side
// by side: plain families are indexed by the value and read through zrv2_lookup_name, while flag
// families are indexed by bit number and read through zrv2_lookup_bit_name. Pairing a table with
// the wrong lookup would still give names for some values, but wrong ones. The form of the
// static_assert after a table shows its kind: last enumerator plus one for plain families, a count
// and a shifted bit for flags. A lookup that finds nothing passes its null on to the caller,
// except for the spline mask, which substitutes a text.
constexpr const char* k_alignment_names[] = {
    "ZRV_ALIGNMENT_NOT_SPECIFIED", "ZRV_ALIGNMENT_CURRENT",   "ZRV_ALIGNMENT_ALIGN",
    "ZRV_ALIGNMENT_ANTI_ALIGN",    "ZRV_ALIGNMENT_CLOCKWISE", "ZRV_ALIGNMENT_ANTICLOCKWISE",
};
static_assert(std::size(k_alignment_names) == ZRV_ALIGNMENT_ANTICLOCKWISE + 1);

// Shares its first three positions with k_ed_alignment_names below, but has a fourth,
// ZRV_TAN_ALIGNMENT_FREE, so 3 has a name here and none there. The current setting is 2 in both,
// whereas in k_alignment_names above it is 1.
constexpr const char* k_tan_alignment_names[] = {
    "ZRV_TAN_ALIGNMENT_EQUAL",
    "ZRV_TAN_ALIGNMENT_OPPOSITE",
    "ZRV_TAN_ALIGNMENT_CURRENT",
    "ZRV_TAN_ALIGNMENT_FREE",
};
static_assert(std::size(k_tan_alignment_names) == ZRV_TAN_ALIGNMENT_FREE + 1);

constexpr const char* k_ed_alignment_names[] = {
    "ZRV_ED_ALIGNMENT_EQUAL",
    "ZRV_ED_ALIGNMENT_OPPOSITE",
    "ZRV_ED_ALIGNMENT_CURRENT",
};
static_assert(std::size(k_ed_alignment_names) == ZRV_ED_ALIGNMENT_CURRENT + 1);

// Zero stands for "not specified", which puts LEFT at 1 and RIGHT at 2. In k_offset_side_names
// LEFT is 0 and RIGHT is 1, so a side can't be passed between the two families as a number.
constexpr const char* k_half_space_names[] = {
    "ZRV_HALF_SPACE_NOT_SPECIFIED",
    "ZRV_HALF_SPACE_LEFT",
    "ZRV_HALF_SPACE_RIGHT",
};
static_assert(std::size(k_half_space_names) == ZRV_HALF_SPACE_RIGHT + 1);

// The names share no common prefix, so this family can't be recognised from its text.
// Perpendicular, at 2, comes before parallel, at 3, the reverse of their order in
// k_dimension_type_names.
constexpr const char* k_directed_kind_names[] = {
    "ZRV_NOT_DIRECTED",
    "ZRV_FIXED_DIRECTION",
    "ZRV_PERPENDICULAR_TO_LINE",
    "ZRV_PARALLEL_TO_LINE",
};
static_assert(std::size(k_directed_kind_names) == ZRV_PARALLEL_TO_LINE + 1);

// ZRV_VDIST_KEEP closes this table at 2, while ZRV_VARIABLE_ANGLE_KEEP opens the next one at 0.
constexpr const char* k_vdist_names[] = {
    "ZRV_VDIST_POSITIVE",
    "ZRV_VDIST_NEGATIVE",
    "ZRV_VDIST_KEEP",
};
static_assert(std::size(k_vdist_names) == ZRV_VDIST_KEEP + 1);

constexpr const char* k_variable_angle_names[] = {
    "ZRV_VARIABLE_ANGLE_KEEP",
    "ZRV_VARIABLE_ANGLE_VALUE",
};
static_assert(std::size(k_variable_angle_names) == ZRV_VARIABLE_ANGLE_VALUE + 1);

// Here 0 is the non-rigid case and 1 the rigid one. The spline and conic rigidity tables further
// down start with RIGID at 0, so the same number has the opposite sense there.
constexpr const char* k_dimension_rigidity_names[] = {
    "ZRV_DIMENSION_NON_RIGID",
    "ZRV_DIMENSION_RIGID",
};
static_assert(std::size(k_dimension_rigidity_names) == ZRV_DIMENSION_RIGID + 1);

// The words count from one and the values from zero: ZRV_CONSTRAINT_END_ONE is 0 and
// ZRV_CONSTRAINT_END_TWO is 1.
constexpr const char* k_constraint_end_names[] = {
    "ZRV_CONSTRAINT_END_ONE",
    "ZRV_CONSTRAINT_END_TWO",
};
static_assert(std::size(k_constraint_end_names) == ZRV_CONSTRAINT_END_TWO + 1);

constexpr const char* k_zero_diamond_names[] = {
    "ZRV_ZD_DEFAULT",
    "ZRV_ZD_LINES",
    "ZRV_ZD_POINTS",
};
static_assert(std::size(k_zero_diamond_names) == ZRV_ZD_POINTS + 1);

// Change is 1 and "don't change" is 2 here; k_chirality_names below has them the other way round,
// with NO_CHANGE at 1 and CHANGE at 2. The two tables have equal length, so the length checks
// would not reveal a mix-up.
constexpr const char* k_transform_bias_names[] = {
    "ZRV_TRANSFORM_BIAS_NONE",
    "ZRV_TRANSFORM_BIAS_CHANGE",
    "ZRV_TRANSFORM_BIAS_DONT_CHANGE",
};
static_assert(std::size(k_transform_bias_names) == ZRV_TRANSFORM_BIAS_DONT_CHANGE + 1);

constexpr const char* k_chirality_names[] = {
    "ZRV_CHIRALITY_UNKNOWN",
    "ZRV_CHIRALITY_NO_CHANGE",
    "ZRV_CHIRALITY_CHANGE",
};
static_assert(std::size(k_chirality_names) == ZRV_CHIRALITY_CHANGE + 1);

// The order runs along the rows, so the first holds 0 to 3 and ZRV_DT_MINOR_RADIUS opens the
// second at 4. The three radius entries are 2, 3 and 4.
constexpr const char* k_dt_kind_names[] = {
    "ZRV_DT_GENERAL",      "ZRV_DT_TRANSLATION",     "ZRV_DT_RADIUS",       "ZRV_DT_MAJOR_RADIUS",
    "ZRV_DT_MINOR_RADIUS", "ZRV_DT_OFFSET_DISTANCE", "ZRV_DT_SCALE_FACTOR",
};
static_assert(std::size(k_dt_kind_names) == ZRV_DT_SCALE_FACTOR + 1);

// ON is 0 and OFF is 1, with a third state, DEFAULT, at 2. The value must not be used as a
// boolean, nor derived by subtraction from the options in enum_names.cpp, where
// ZRV_OP_ALLOW_ZERO_RADIUS_OFF comes before its ON. The circle inversion table below is laid out
// the same way.
constexpr const char* k_allow_zero_radius_names[] = {
    "ZRV_ALLOW_ZERO_RADIUS_ON",
    "ZRV_ALLOW_ZERO_RADIUS_OFF",
    "ZRV_ALLOW_ZERO_RADIUS_DEFAULT",
};
static_assert(std::size(k_allow_zero_radius_names) == ZRV_ALLOW_ZERO_RADIUS_DEFAULT + 1);

constexpr const char* k_allow_circle_inversion_names[] = {
    "ZRV_ALLOW_CIRCLE_INVERSION_ON",
    "ZRV_ALLOW_CIRCLE_INVERSION_OFF",
    "ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT",
};
static_assert(std::size(k_allow_circle_inversion_names) == ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT + 1);

constexpr const char* k_ellipse_parameter_names[] = {
    "ZRV_ELLIPSE_PARAMETER_PARAMETER",
    "ZRV_ELLIPSE_PARAMETER_VECTOR",
};
static_assert(std::size(k_ellipse_parameter_names) == ZRV_ELLIPSE_PARAMETER_VECTOR + 1);

constexpr const char* k_ed_parameter_names[] = {
    "ZRV_ED_PARAMETER_PARAMETER",
    "ZRV_ED_PARAMETER_VECTOR",
};
static_assert(std::size(k_ed_parameter_names) == ZRV_ED_PARAMETER_VECTOR + 1);

constexpr const char* k_discon_side_names[] = {
    "ZRV_DS_LOWER",
    "ZRV_DS_UPPER",
};
static_assert(std::size(k_discon_side_names) == ZRV_DS_UPPER + 1);

// The upper side is 0 and the lower side 1, the reverse of k_discon_side_names just above, where
// ZRV_DS_LOWER is 0.
constexpr const char* k_pn_side_names[] = {
    "ZRV_PN_UPPER",
    "ZRV_PN_LOWER",
    "ZRV_PN_DEFAULT",
};
static_assert(std::size(k_pn_side_names) == ZRV_PN_DEFAULT + 1);

constexpr const char* k_offset_side_names[] = {
    "ZRV_OFFSET_LEFT",
    "ZRV_OFFSET_RIGHT",
    "ZRV_OFFSET_INSIDE",
    "ZRV_OFFSET_OUTSIDE",
};
static_assert(std::size(k_offset_side_names) == ZRV_OFFSET_OUTSIDE + 1);

constexpr const char* k_relative_transform_kind_names[] = {
    "ZRV_RELATIVE_TRANSFORM_SPECIFIED",
    "ZRV_RELATIVE_TRANSFORM_IDENTITY",
};
static_assert(std::size(k_relative_transform_kind_names) == ZRV_RELATIVE_TRANSFORM_IDENTITY + 1);

// The default is the middle value, 1, not 0, so a zero-filled field reads as
// ZRV_SCALING_CENTRE_ORIGIN.
constexpr const char* k_scaling_centre_names[] = {
    "ZRV_SCALING_CENTRE_ORIGIN",
    "ZRV_SCALING_CENTRE_DEFAULT",
    "ZRV_SCALING_CENTRE_SPECIFIED",
};
static_assert(std::size(k_scaling_centre_names) == ZRV_SCALING_CENTRE_SPECIFIED + 1);

constexpr const char* k_scaling_direction_names[] = {
    "ZRV_SCALING_DIRECTION_SPECIFIED",
};
// With a single entry this requires ZRV_SCALING_DIRECTION_SPECIFIED to be 0. Zero therefore is a
// named setting in this family and does not stand for "nothing given".
static_assert(std::size(k_scaling_direction_names) == ZRV_SCALING_DIRECTION_SPECIFIED + 1);

// Indexed by bit number: entry k names the bit value 2^k.
constexpr const char* k_non_identity_flags_names[] = {
    "ZRV_NON_IDENTITY_TRANSFORM_MATRIX",
    "ZRV_NON_ZERO_RADIUS_OFFSET1",
    "ZRV_NON_ZERO_RADIUS_OFFSET2",
};
// In a flag family the last enumerator is a power of two, so it can't give the length, and the
// number of bits is stated directly.
static_assert(std::size(k_non_identity_flags_names) == 3);
// Three entries give 1 << 2, so the last flag must be 4. The flags in between are not checked one
// by one; their order in the table has to follow the header.
static_assert(ZRV_NON_ZERO_RADIUS_OFFSET2 == 1 << (std::size(k_non_identity_flags_names) - 1));

// Indexed by bit number: entry k names the bit value 2^k.
constexpr const char* k_underdefined_flags_names[] = {
    "ZRV_RADIUS_UNDERDEFINED",
    "ZRV_MAJOR_RADIUS_UNDERDEFINED",
    "ZRV_MINOR_RADIUS_UNDERDEFINED",
    "ZRV_ANGLE_UNDERDEFINED",
    "ZRV_POSITION_UNDERDEFINED",
    "ZRV_ANGLE2_UNDERDEFINED",
    "ZRV_SCALE_UNDERDEFINED",
    "ZRV_SINGULAR_UNDERDEFINED",
    "ZRV_SINGULAR_UNDERDEFINED_INDIRECT",
    "ZRV_PATTERN_VALUE_UNDERDEFINED",
    "ZRV_PATTERN_VALUE2_UNDERDEFINED",
    "ZRV_OFFSET_DISTANCE_UNDERDEFINED",
    "ZRV_RHO_UNDERDEFINED",
    "ZRV_G_SUPPORTS_UNDERDEFINED",
    "ZRV_V_SUPPORTS_UNDERDEFINED",
    "ZRV_G_SUPPORTS_RIGID_ANGLE_UNDERDEFINED",
    "ZRV_G_SUPPORTS_RIGID_POSITION_UNDERDEFINED",
    "ZRV_G_SUPPORTS_SCALABLE_SCALE_UNDERDEFINED",
    "ZRV_G_SUPPORTS_SCALABLE_ANGLE_UNDERDEFINED",
    "ZRV_G_SUPPORTS_SCALABLE_POSITION_UNDERDEFINED",
};
// Adding a flag means appending its name, raising this count and naming the new last flag in the
// next check. A flag that left its bit unused would need a null in its place to keep the later
// names on their bits.
static_assert(std::size(k_underdefined_flags_names) == 20);
// Twenty entries make the last bit 1 << 19, which is 524288, still within a 32-bit int.
static_assert(ZRV_G_SUPPORTS_SCALABLE_POSITION_UNDERDEFINED == 1 << (std::size(k_underdefined_flags_names) - 1));

// Indexed by bit number: entry k names the bit value 2^k.
constexpr const char* k_bs_mask_names[] = {
    "ZRV_BS_RIGIDITY",        "ZRV_BS_PERIODICITY",    "ZRV_BS_RATIONALITY",
    "ZRV_BS_DEPENDENCE",      "ZRV_BS_SOLVING_MODE",   "ZRV_BS_PARAMETERISATION",
    "ZRV_BS_DEGREE",          "ZRV_BS_KNOT_VECTOR",    "ZRV_BS_CP_N",
    "ZRV_BS_CP_G_NODES",      "ZRV_BS_CP_VECTORS",     "ZRV_BS_CP_WEIGHTS",
    "ZRV_BS_CP_FREEDOMS",     "ZRV_BS_INTERP_N",       "ZRV_BS_INTERP_G_NODES",
    "ZRV_BS_INTERP_V_NODES",  "ZRV_BS_INTERP_VECTORS", "ZRV_BS_INTERP_PARAMETERS",
    "ZRV_BS_INTERP_TYPES",    "ZRV_BS_INTERP_WEIGHTS", "ZRV_BS_INTERP_DURATIONS",
    "ZRV_BS_INTERP_STATUSES", "ZRV_BS_INTERP_CON_BAL", "ZRV_BS_INTERP_D_STATUSES",
    "ZRV_BS_SCALE_DIRECTION",
};
// Eight rows of three and one single entry make 25. The rows are a matter of layout; bit numbers
// run on across them, so ZRV_BS_DEGREE, first in the third row, is bit 6 with the value 64.
static_assert(std::size(k_bs_mask_names) == 25);
// The last of the 25 fields is bit 24, so ZRV_BS_SCALE_DIRECTION must be 16777216.
static_assert(ZRV_BS_SCALE_DIRECTION == 1 << (std::size(k_bs_mask_names) - 1));

// The position of FLEXIBLE differs between curve families: it is 3 here, after UNI_SCALABLE at 2,
// but 2 in k_conic_rigidity_names, which has no uni-scalable entry.
constexpr const char* k_bs_rigidity_names[] = {
    "ZRV_BS_RIGIDITY_RIGID",
    "ZRV_BS_RIGIDITY_SCALABLE",
    "ZRV_BS_RIGIDITY_UNI_SCALABLE",
    "ZRV_BS_RIGIDITY_FLEXIBLE",
};
static_assert(std::size(k_bs_rigidity_names) == ZRV_BS_RIGIDITY_FLEXIBLE + 1);

constexpr const char* k_bs_periodicity_names[] = {
    "ZRV_BS_PERIODICITY_NON_PER",
    "ZRV_BS_PERIODICITY_PER",
};
static_assert(std::size(k_bs_periodicity_names) == ZRV_BS_PERIODICITY_PER + 1);

constexpr const char* k_bs_rationality_names[] = {
    "ZRV_BS_RATIONALITY_NON_RAT",
    "ZRV_BS_RATIONALITY_RAT",
};
static_assert(std::size(k_bs_rationality_names) == ZRV_BS_RATIONALITY_RAT + 1);

constexpr const char* k_bs_dependence_names[] = {
    "ZRV_BS_DEPENDENCE_CP",
    "ZRV_BS_DEPENDENCE_INTERP",
};
static_assert(std::size(k_bs_dependence_names) == ZRV_BS_DEPENDENCE_INTERP + 1);

constexpr const char* k_bs_solving_mode_names[] = {
    "ZRV_BS_SOLVING_MODE_STANDARD",
    "ZRV_BS_SOLVING_MODE_LOCAL",
};
static_assert(std::size(k_bs_solving_mode_names) == ZRV_BS_SOLVING_MODE_LOCAL + 1);

constexpr const char* k_bs_parameterisation_names[] = {
    "ZRV_BS_PARAMETERISATION_FIXED",
    "ZRV_BS_PARAMETERISATION_VARIABLE",
    "ZRV_BS_PARAMETERISATION_CHORD_LENGTH",
};
static_assert(std::size(k_bs_parameterisation_names) == ZRV_BS_PARAMETERISATION_CHORD_LENGTH + 1);

constexpr const char* k_bs_cp_freedom_names[] = {
    "ZRV_BS_CP_FREEDOM_FREE",
    "ZRV_BS_CP_FREEDOM_FIXED",
};
static_assert(std::size(k_bs_cp_freedom_names) == ZRV_BS_CP_FREEDOM_FIXED + 1);

// Read along the rows: DERIV1 is 2 and DERIV2 is 3, while the direction and length variants of the
// first derivative follow the curvature entry, at 5 and 6. The digits in the names are not
// positions.
constexpr const char* k_bs_itype_names[] = {
    "ZRV_BS_ITYPE_COI",       "ZRV_BS_ITYPE_G_COI",      "ZRV_BS_ITYPE_DERIV1",     "ZRV_BS_ITYPE_DERIV2",
    "ZRV_BS_ITYPE_CURVATURE", "ZRV_BS_ITYPE_DERIV1_DIR", "ZRV_BS_ITYPE_DERIV1_LEN",
};
static_assert(std::size(k_bs_itype_names) == ZRV_BS_ITYPE_DERIV1_LEN + 1);

// ZRV_BS_IDURATION_ALWAYS is the middle value, 1, between the two restricted durations, so the
// numbers do not rank the durations by length.
constexpr const char* k_bs_iduration_names[] = {
    "ZRV_BS_IDURATION_REFRESH_ONLY",
    "ZRV_BS_IDURATION_ALWAYS",
    "ZRV_BS_IDURATION_CREATION_ONLY",
};
static_assert(std::size(k_bs_iduration_names) == ZRV_BS_IDURATION_CREATION_ONLY + 1);

// Not to be confused with k_bs_status_names below: over-defined is 2 and not solved is 3 here, but
// 3 and 4 there. Both have the good case at 0.
constexpr const char* k_bs_istatus_names[] = {
    "ZRV_BS_ISTATUS_SOLVED",
    "ZRV_BS_ISTATUS_REMOVED",
    "ZRV_BS_ISTATUS_OVER_DEFINED",
    "ZRV_BS_ISTATUS_NOT_SOLVED",
};
static_assert(std::size(k_bs_istatus_names) == ZRV_BS_ISTATUS_NOT_SOLVED + 1);

constexpr const char* k_bs_status_names[] = {
    "ZRV_BS_STATUS_OK",           "ZRV_BS_STATUS_NOT_A_SPLINE", "ZRV_BS_STATUS_BAD_DATA",
    "ZRV_BS_STATUS_OVER_DEFINED", "ZRV_BS_STATUS_NOT_SOLVED",
};
static_assert(std::size(k_bs_status_names) == ZRV_BS_STATUS_NOT_SOLVED + 1);

// Indexed by bit number: entry k names the bit value 2^k.
constexpr const char* k_conic_mask_names[] = {
    "ZRV_CONIC_TYPE",         "ZRV_CONIC_SHAPE",       "ZRV_CONIC_RIGIDITY",   "ZRV_CONIC_BEZIER_RHO",
    "ZRV_CONIC_CP_N",         "ZRV_CONIC_CP_G_NODES",  "ZRV_CONIC_CP_VECTORS", "ZRV_CONIC_AXIS_DIRECTION",
    "ZRV_CONIC_ECCENTRICITY", "ZRV_CONIC_NEAR_VERTEX", "ZRV_CONIC_NEAR_FOCUS",
};
// Conic fields have their own bit numbers. ZRV_CONIC_CP_N is bit 4, value 16, while ZRV_BS_CP_N in
// the spline mask is bit 8, value 256, so a mask must be decoded with the function of its own
// family.
static_assert(std::size(k_conic_mask_names) == 11);
// Eleven entries put ZRV_CONIC_NEAR_FOCUS on bit 10, which is the value 1024.
static_assert(ZRV_CONIC_NEAR_FOCUS == 1 << (std::size(k_conic_mask_names) - 1));

constexpr const char* k_conic_type_names[] = {
    "ZRV_CONIC_TYPE_BEZIER",
    "ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER",
    "ZRV_CONIC_TYPE_FIXED_RHO_BEZIER",
};
static_assert(std::size(k_conic_type_names) == ZRV_CONIC_TYPE_FIXED_RHO_BEZIER + 1);

constexpr const char* k_conic_shape_names[] = {
    "ZRV_CONIC_SHAPE_ELLIPSE",
    "ZRV_CONIC_SHAPE_PARABOLA",
    "ZRV_CONIC_SHAPE_HYPERBOLA",
};
static_assert(std::size(k_conic_shape_names) == ZRV_CONIC_SHAPE_HYPERBOLA + 1);

constexpr const char* k_conic_rigidity_names[] = {
    "ZRV_CONIC_RIGIDITY_RIGID",
    "ZRV_CONIC_RIGIDITY_SCALABLE",
    "ZRV_CONIC_RIGIDITY_FLEXIBLE",
};
static_assert(std::size(k_conic_rigidity_names) == ZRV_CONIC_RIGIDITY_FLEXIBLE + 1);

// The first row holds 0 to 2 and the second 3 to 5, which leaves ZRV_CONIC_STATUS_NOT_SOLVED alone
// at 6. The spline statuses have their bad-data entry at 2, this table at 3.
constexpr const char* k_conic_status_names[] = {
    "ZRV_CONIC_STATUS_OK",         "ZRV_CONIC_STATUS_NOT_A_CONIC",       "ZRV_CONIC_STATUS_WRONG_CONIC_TYPE",
    "ZRV_CONIC_STATUS_BAD_DATA",   "ZRV_CONIC_STATUS_INCOMPATIBLE_DATA", "ZRV_CONIC_STATUS_MISSING_DATA",
    "ZRV_CONIC_STATUS_NOT_SOLVED",
};
static_assert(std::size(k_conic_status_names) == ZRV_CONIC_STATUS_NOT_SOLVED + 1);

constexpr const char* k_para_ext_names[] = {
    "ZRV_PARA_EXT_NONE",
    "ZRV_PARA_EXT_EXTENDED",
};
static_assert(std::size(k_para_ext_names) == ZRV_PARA_EXT_EXTENDED + 1);

constexpr const char* k_para_ext_end_names[] = {
    "ZRV_PARA_EXT_END_MIN",
    "ZRV_PARA_EXT_END_MAX",
};
static_assert(std::size(k_para_ext_end_names) == ZRV_PARA_EXT_END_MAX + 1);

constexpr const char* k_para_ext_type_names[] = {
    "ZRV_PARA_EXT_TYPE_CUSTOM",
    "ZRV_PARA_EXT_TYPE_LINEAR",
    "ZRV_PARA_EXT_TYPE_BS_POLYNOMIAL",
};
static_assert(std::size(k_para_ext_type_names) == ZRV_PARA_EXT_TYPE_BS_POLYNOMIAL + 1);

// The extra first entry, ZRV_PARA_EXT_START_TYPE_END, moves the other two up by one against
// k_para_ext_end_type_names: FIXED is 1 and VARIABLE 2 here, but 0 and 1 there.
constexpr const char* k_para_ext_start_type_names[] = {
    "ZRV_PARA_EXT_START_TYPE_END",
    "ZRV_PARA_EXT_START_TYPE_FIXED",
    "ZRV_PARA_EXT_START_TYPE_VARIABLE",
};
static_assert(std::size(k_para_ext_start_type_names) == ZRV_PARA_EXT_START_TYPE_VARIABLE + 1);

constexpr const char* k_para_ext_end_type_names[] = {
    "ZRV_PARA_EXT_END_TYPE_FIXED",
    "ZRV_PARA_EXT_END_TYPE_VARIABLE",
};
static_assert(std::size(k_para_ext_end_type_names) == ZRV_PARA_EXT_END_TYPE_VARIABLE + 1);

// Indexed by bit number: entry k names the bit value 2^k.
constexpr const char* k_para_ext_update_names[] = {
    "ZRV_PARA_EXT_UPDATE_ERROR",
    "ZRV_PARA_EXT_UPDATE_MIN_END_ERROR",
    "ZRV_PARA_EXT_UPDATE_MIN_END_PARAMETERS_ERROR",
    "ZRV_PARA_EXT_UPDATE_MIN_END_INCOMPATIBLE_START_TYPE",
    "ZRV_PARA_EXT_UPDATE_MAX_END_ERROR",
    "ZRV_PARA_EXT_UPDATE_MAX_END_PARAMETERS_ERROR",
    "ZRV_PARA_EXT_UPDATE_MAX_END_INCOMPATIBLE_START_TYPE",
};
// One general error bit is followed by three bits for the minimum end and the same three for the
// maximum end. A maximum-end bit is the matching minimum-end bit shifted left by 3: 2, 4 and 8
// become 16, 32 and 64. New entries must not break up this grouping if the bits are to keep their
// names.
static_assert(std::size(k_para_ext_update_names) == 7);
// Seven entries require the last result bit to be 1 << 6, or 64.
static_assert(ZRV_PARA_EXT_UPDATE_MAX_END_INCOMPATIBLE_START_TYPE == 1 << (std::size(k_para_ext_update_names) - 1));

}  // namespace

const char* zrv2_alignment_name(int value) { return zrv2_lookup_name(k_alignment_names, value); }

const char* zrv2_tan_alignment_name(int value) { return zrv2_lookup_name(k_tan_alignment_names, value); }

// The value 3 gives null here, although zrv2_tan_alignment_name has "ZRV_TAN_ALIGNMENT_FREE" for
// it.
const char* zrv2_ed_alignment_name(int value) { return zrv2_lookup_name(k_ed_alignment_names, value); }

const char* zrv2_half_space_name(int value) { return zrv2_lookup_name(k_half_space_names, value); }

const char* zrv2_directed_kind_name(int value) { return zrv2_lookup_name(k_directed_kind_names, value); }

const char* zrv2_vdist_name(int value) { return zrv2_lookup_name(k_vdist_names, value); }

const char* zrv2_variable_angle_name(int value) { return zrv2_lookup_name(k_variable_angle_names, value); }

const char* zrv2_dimension_rigidity_name(int value) { return zrv2_lookup_name(k_dimension_rigidity_names, value); }

const char* zrv2_constraint_end_name(int value) { return zrv2_lookup_name(k_constraint_end_names, value); }

const char* zrv2_zero_diamond_name(int value) { return zrv2_lookup_name(k_zero_diamond_names, value); }

const char* zrv2_transform_bias_name(int value) { return zrv2_lookup_name(k_transform_bias_names, value); }

const char* zrv2_chirality_name(int value) { return zrv2_lookup_name(k_chirality_names, value); }

const char* zrv2_dt_kind_name(int value) { return zrv2_lookup_name(k_dt_kind_names, value); }

const char* zrv2_allow_zero_radius_name(int value) { return zrv2_lookup_name(k_allow_zero_radius_names, value); }

const char* zrv2_allow_circle_inversion_name(int value) {
  return zrv2_lookup_name(k_allow_circle_inversion_names, value);
}

const char* zrv2_ellipse_parameter_name(int value) { return zrv2_lookup_name(k_ellipse_parameter_names, value); }

const char* zrv2_ed_parameter_name(int value) { return zrv2_lookup_name(k_ed_parameter_names, value); }

const char* zrv2_discon_side_name(int value) { return zrv2_lookup_name(k_discon_side_names, value); }

const char* zrv2_pn_side_name(int value) { return zrv2_lookup_name(k_pn_side_names, value); }

const char* zrv2_offset_side_name(int value) { return zrv2_lookup_name(k_offset_side_names, value); }

const char* zrv2_relative_transform_kind_name(int value) {
  return zrv2_lookup_name(k_relative_transform_kind_names, value);
}

const char* zrv2_scaling_centre_name(int value) { return zrv2_lookup_name(k_scaling_centre_names, value); }

const char* zrv2_scaling_direction_name(int value) { return zrv2_lookup_name(k_scaling_direction_names, value); }

// Takes one flag at a time: 4 gives "ZRV_NON_ZERO_RADIUS_OFFSET2", while 0 and combinations such
// as 5 have no name. Unlike the journal options, this family has no separate answer for 0.
const char* zrv2_non_identity_flags_name(int value) { return zrv2_lookup_bit_name(k_non_identity_flags_names, value); }

// To name a combined value, call this once for each set bit. For 24 that means 8,
// "ZRV_ANGLE_UNDERDEFINED", and 16, "ZRV_POSITION_UNDERDEFINED"; 24 itself gives null.
const char* zrv2_underdefined_flags_name(int value) { return zrv2_lookup_bit_name(k_underdefined_flags_names, value); }

// The result is never null, unlike that of the other functions here, so a caller that tests for
// null will not notice an unnamed value. For example, 64 gives "ZRV_BS_DEGREE", and both 0 and 65
// give "(unknown)".
const char* zrv2_bs_mask_name(int value) {
  const char* name = zrv2_lookup_bit_name(k_bs_mask_names, value);
  // The replacement is a string literal with static lifetime, so the caller can treat it just like
  // a name from the table and must not free it.
  return name != nullptr ? name : "(unknown)";
}

const char* zrv2_bs_rigidity_name(int value) { return zrv2_lookup_name(k_bs_rigidity_names, value); }

const char* zrv2_bs_periodicity_name(int value) { return zrv2_lookup_name(k_bs_periodicity_names, value); }

const char* zrv2_bs_rationality_name(int value) { return zrv2_lookup_name(k_bs_rationality_names, value); }

const char* zrv2_bs_dependence_name(int value) { return zrv2_lookup_name(k_bs_dependence_names, value); }

const char* zrv2_bs_solving_mode_name(int value) { return zrv2_lookup_name(k_bs_solving_mode_names, value); }

const char* zrv2_bs_parameterisation_name(int value) { return zrv2_lookup_name(k_bs_parameterisation_names, value); }

const char* zrv2_bs_cp_freedom_name(int value) { return zrv2_lookup_name(k_bs_cp_freedom_names, value); }

const char* zrv2_bs_itype_name(int value) { return zrv2_lookup_name(k_bs_itype_names, value); }

const char* zrv2_bs_iduration_name(int value) { return zrv2_lookup_name(k_bs_iduration_names, value); }

const char* zrv2_bs_istatus_name(int value) { return zrv2_lookup_name(k_bs_istatus_names, value); }

const char* zrv2_bs_status_name(int value) { return zrv2_lookup_name(k_bs_status_names, value); }

// Returns null for an unnamed value and has no "(unknown)" text as the spline mask has, so code
// that handles both masks has to test this result before printing it.
const char* zrv2_conic_mask_name(int value) { return zrv2_lookup_bit_name(k_conic_mask_names, value); }

const char* zrv2_conic_type_name(int value) { return zrv2_lookup_name(k_conic_type_names, value); }

const char* zrv2_conic_shape_name(int value) { return zrv2_lookup_name(k_conic_shape_names, value); }

const char* zrv2_conic_rigidity_name(int value) { return zrv2_lookup_name(k_conic_rigidity_names, value); }

const char* zrv2_conic_status_name(int value) { return zrv2_lookup_name(k_conic_status_names, value); }

const char* zrv2_para_ext_name(int value) { return zrv2_lookup_name(k_para_ext_names, value); }

const char* zrv2_para_ext_end_name(int value) { return zrv2_lookup_name(k_para_ext_end_names, value); }

const char* zrv2_para_ext_type_name(int value) { return zrv2_lookup_name(k_para_ext_type_names, value); }

const char* zrv2_para_ext_start_type_name(int value) { return zrv2_lookup_name(k_para_ext_start_type_names, value); }

const char* zrv2_para_ext_end_type_name(int value) { return zrv2_lookup_name(k_para_ext_end_type_names, value); }

// Names a single result bit, so a result that reports several problems must be split first. An
// error at both ends, 2 | 16 = 18, gives null as a whole, but 2 and 16 each have a name. Zero,
// with no error bit set, has none either.
const char* zrv2_para_ext_update_name(int value) { return zrv2_lookup_bit_name(k_para_ext_update_names, value); }
