#pragma once
// Small queries and releases that many redundancy rules share: whether two circles are tied by an
// EQUAL_RADIUS, the member of a pair in the group of another pair's member, a fixed point on a line,
// the release of a constraint together with its mirror images, and the release of a point's second
// member in the group of its first. The queries read the current graph and change nothing.

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_node;

// 1 when A and B share a radius class and one of A's EQUAL_RADIUS links ends in B's identity class.
int zrv2_has_equal_radius_constraint(ZRV2_g_node* a, ZRV2_g_node* b);
// The member from G to H's class that lies in the group of the member from A to B's class; null when
// either member is missing.
ZRV2_d_node* zrv2_equal_member_in_same_group(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* g, ZRV2_g_node* h);
// The first fixed geometry reached through identity links from a POINT on the line; the walk over
// the line's COINCIDENT partners gives up (null) at the first partner that is not a POINT.
ZRV2_g_node* zrv2_line_fixed_point(ZRV2_g_node* line);
// Releases d PRUNED; unless d is an equality member, its images under the model's symmetries and its
// equal-distance images go too. The second argument is not read.
void zrv2_prune_with_mirror_images(ZRV2_d_node* d, ZRV2_node* unused = nullptr);
// Over N's equality members to F's class: the first member of N to M's class in the same group is
// released PRUNED and 1 answered; 0 when there is none.
int zrv2_prune_second_member(ZRV2_g_node* f, ZRV2_g_node* n, ZRV2_g_node* m);
// True when a member of the group, a released one included, joins the classes of A and B. The rules
// that add a member ask it first: a member the group had and released stood for the same length, and
// adding it again would change nothing but restart the loop on every pass.
bool zrv2_group_holds_pair(ZRV2_g_node* group, ZRV2_g_node* a, ZRV2_g_node* b);
// True when a member from A to B's class, released ones included, belongs to a group that holds C-D
// (released members included): the pairs were made equal once, even when the group has since been
// dissolved by releases.
bool zrv2_pairs_ever_grouped(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d);
