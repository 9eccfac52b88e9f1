#pragma once
// A symmetric pair tied by a member between its own two geometries (a distance between two mirrored
// points, an angle between two mirrored lines): the representative is placed at half the member's
// value from the axis, with at most one more member acting on either geometry, and its partner is
// carried onto its mirror image. The choosers read from the current positions which alternative
// to keep (recording the sides in the members' dimension data); the placements move the two
// geometries themselves. The star is the pair's symmetry star; `between` is the end link, at one of
// the two mirrored geometries, of the member between them; `other` the end link of the second member.

class ZRV2_g_node;
class ZRV2_h_node;

// Solution index of a pair placed by the member between alone; -1 when no placement covers the pair
// (a LINE pair needs an angular member; other kinds than POINT, CIRCLE, FIXED_RADIUS_CIRCLE and LINE
// have none).
int zrv2_choose_pair_member_between(ZRV2_g_node* star, ZRV2_h_node* between);
// Solution index of a pair placed by the member between and one more member; -1 when there is none.
int zrv2_choose_pair_members_between(ZRV2_g_node* star, ZRV2_h_node* between, ZRV2_h_node* other);
// Placement by the member between alone / with one more member: 2 placed, 0 not possible (nothing
// moved).
int zrv2_resolve_pair_member_between(ZRV2_g_node* star, ZRV2_h_node* between, int solution);
int zrv2_resolve_pair_members_between(ZRV2_g_node* star, ZRV2_h_node* between, ZRV2_h_node* other, int solution);
