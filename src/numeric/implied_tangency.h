#pragma once
// Whether a tangency of a curve to a line, circle or ellipse is already implied by a coincidence:
// a point coincident with the curve at the tangency's own help parameter, that point and the other
// geometry both fixed (through identities) and coincident. The curve then touches the other
// geometry at that point, and the row of the tangency needs only its normal conditions.

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_subdiagram;

// `tangent` is the TANGENT constraint, `own` its curve end, `other` its other end; the coincidences
// are those of `subdiagram` (a coincidence with both end links inactive never counts here).
bool zrv2_tangency_implied_by_coincidence(ZRV2_subdiagram* subdiagram, ZRV2_d_node* tangent, ZRV2_g_node* own,
                                          ZRV2_g_node* other);
