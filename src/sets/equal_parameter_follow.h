#pragma once
// The second link a one-link follow step takes its prior motion from when the moved geometry
// touches a curve at a help parameter that an equal-parameter group shares with a point: the
// geometry then follows the point along the curve as well as the curve itself.

class ZRV2_h_node;

// For `link` at a moved geometry that is not a POINT, whose constraint carries a PARAMETER_VALUE
// member and whose far geometry is a curve with a positive identity class: over the moved node's
// open links in order, the first PARAMETER_VALUE equality member whose first end lies in the far
// node's identity class; in that member's group, the first member whose second end is a POINT and
// whose two end links are both active gives its first end link. Null when no such member exists.
ZRV2_h_node* zrv2_equal_parameter_follow_link(ZRV2_h_node* link);
