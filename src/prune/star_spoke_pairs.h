#pragma once
// Pairing of star spoke links.

class ZRV2_h_node;

// True when the four links form two spoke pairs (two links whose constraints are spokes of one star);
// the pairs are written to `pairs` as (pairs[0], pairs[1]) and (pairs[2], pairs[3]).
bool zrv2_match_star_spokes(ZRV2_h_node* const links[4], ZRV2_h_node* pairs[4]);
