#pragma once
// The vocabulary of the last-chance group growth: tests on geometry nodes (placed, held fixed, held
// back, pending) and on constraint end links (direction, free, inactive pass, may follow) that the
// collection slots of the nodes and the last-chance graph visitors share. Every test answers 0 for
// null input.

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_v_node;
class ZRV2_h_node;

// Statuses UNRESOLVED, NOT_RESOLVABLE, OVER_DEF, NOT_CONSISTENT_DIMENSIONS, NOT_CONSISTENT_OTHER,
// NOT_CONSISTENT_UNKNOWN and NOT_CHANGED (1 to 3 and 6 to 9).
int zrv2_lc_is_unsolved_status(int status);
// The node answers is_fixed_or_frozen, or one of its set members is a frozen SPLINE node, or its
// containing set is held fixed (recursively).
int zrv2_lc_is_held_fixed(ZRV2_g_node* node);
// Internal status WELL_DEF or UNDER_DEF (computed in this pass), or held fixed.
int zrv2_lc_is_placed(ZRV2_g_node* node);
// Not held fixed, and either RESOLVED and not on a profile loop, or of an unsolved status.
int zrv2_lc_is_pending(ZRV2_g_node* node);
// In the first pass a node other than `failed` on its system's staged-resolution list is held back
// (and *held_for_order, when given, is set); otherwise held fixed, or a support mode without partner.
int zrv2_lc_is_held_back(ZRV2_g_node* node, ZRV2_g_node* failed, int first_pass, int* held_for_order);
// The constraint is the designated last member of its equality group.
int zrv2_lc_is_closing_member(ZRV2_v_node* constraint);
// The node was resolved by a compound node (resolving group kind 1, 2, 3, 5, 6 or 7).
int zrv2_lc_resolved_by_compound(ZRV2_g_node* node);
// Direction of end link L at end A with partner at end B: -1 A depends on B, +1 B depends on A, 0
// neither (see the source for the both-active rule).
int zrv2_lc_link_direction(ZRV2_h_node* link);
// The link is free to follow whatever its direction (`blocked`: the subdiagram's blocked mark, may
// be null).
int zrv2_lc_link_is_free(ZRV2_h_node* link, ZRV2_flag* blocked);
// Both links inactive: may the search pass the constraint in mode `mode`.
int zrv2_lc_inactive_link_passes(ZRV2_h_node* link, int mode);
// The search may go over the link from its owner to the partner's owner.
int zrv2_lc_may_follow_link(ZRV2_h_node* link, ZRV2_flag* blocked, int mode, int forward);
// The node waits on its dimension system's staged-resolution list.
int zrv2_lc_on_staged_list(ZRV2_g_node* node);
