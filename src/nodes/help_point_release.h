#pragma once
// Releasing and binding again the held help points of a dimension around a trial solve.

class ZRV2_d_node;

// Releases the held mark of the dimension's help points (both ends, as fix_help_points picks them)
// whose end the host has not fixed (no fixed parameter node at that end): a help point the host
// left free or sliding may move for a trial solve, one it fixed stays held. Answers the ends
// released (bit 0 first, bit 1 second); zrv2_hold_released_help_points with that answer binds
// exactly those again.
int zrv2_release_unfixed_help_points(ZRV2_d_node* d);
void zrv2_hold_released_help_points(ZRV2_d_node* d, int released_ends);
