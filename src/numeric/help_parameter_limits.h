#pragma once
// Whether a help parameter of a numerical row stops for good at a limit of its curve, and the two
// node-model questions that decide it: which equal-parameter group member drives the help parameter
// of an end link, and whether a constraint's ends are tied by one curve-function equation.

class ZRV2_ap_node;
class ZRV2_d_node;
class ZRV2_p_node;
class ZRV2_subdiagram;

// The flag-word bit of a help-point node that the help-point set-up leaves on it; such a node counts
// as loose like a free one.
inline constexpr unsigned kHelpPointSetUpMark = 0x10u;
// The flag-word bit of a constraint that keeps its help parameters moving past their curve's limits.
inline constexpr unsigned kKeepHelpParametersMoving = 0x80u;

// A help-point node whose parameter the solve may move: free, or marked by the help-point set-up.
bool zrv2_help_point_is_loose(const ZRV2_p_node* p);

// The PARAMETER_VALUE member of an equal-parameter group at the link's geometry whose help point is
// the link's own, among the members `subdiagram` contains (any member without a subdiagram); null
// when there is none.
ZRV2_d_node* zrv2_driving_parameter_member(ZRV2_ap_node* link, ZRV2_subdiagram* subdiagram);

// True when the constraint has a help point on a curve end and both end nodes are terms of one
// curve-function equation.
bool zrv2_ends_share_curve_function_equation(ZRV2_d_node* constraint);
