#pragma once
// Set members in a numerical solve: the rotation derivatives of a member's kernels are taken about
// the reference point of the member's record, and the chain rule to the set's freedoms is exact only
// while that point is the set record's own. The set's record moves with every step of the set, so
// its members' records are brought along after each step.

struct ZRV2_subdiagram_g_record;
class ZRV2_subdiagram;

// Every set-member record of the subdiagram whose member is carried by the set of `set_record`
// (lines excepted: their rule reads their own point) takes the set record's reference point.
// Nothing when the record is not a set's or has no derivative context.
void zrv2_sync_member_reference_points(ZRV2_subdiagram& subdiagram, const ZRV2_subdiagram_g_record& set_record);
