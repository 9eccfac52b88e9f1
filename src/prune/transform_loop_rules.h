#pragma once
// Mirror ties made redundant by a released symmetry between two splines. The loop rule itself is
// declared with the other rules in prune/over_definition_rules.h.

class ZRV2_d_node;

// After the AXIS_SYMMETRY spoke `axis_spoke` between two splines S1 and S2 was released: the SYMMETRY
// stars about the same axis that mirror defining points of S1 onto defining points of S2 are released
// PRUNED, except at most two that are kept: with one defining point shared by both splines, the star
// at the S1 point farthest from it; with none shared, the first star met and the one at the S1 point
// farthest from that first point; with two or more shared, none. Nothing unless one of the splines
// is in a scalable set and neither's shape depends on other geometry outside one.
void zrv2_prune_redundant_point_symmetries(ZRV2_d_node* axis_spoke);
