#pragma once
// Circle inversion upkeep: keeps a circle's inversion marks (the geometry's second flag word: the
// current mark, bit 0x4, and the committed mark, bit 0x2) and the alignments of its constraints
// consistent, and reports inversions of solved circles to the geometry's owners.

class ZRV2_g_node;
class ZRV2_geometry;

// Puts the current mark back to the committed one (bit 0x4 := bit 0x2); then every attached
// constraint refreshes its alignment.
void zrv2_commit_circle_inversion(ZRV2_g_node* node);
// When the geometry allows inversion: flips the current mark (bit 0x4), refreshes the attached
// constraints' alignments and returns 1; otherwise returns 0 and changes nothing.
int zrv2_toggle_circle_inversion(ZRV2_g_node* node);
// An inverted circle is reported (circle_inverted) to its application owner and to its profile
// owner, unless the kit context suppresses owner reports.
void zrv2_report_circle_inversion(ZRV2_g_node* node, ZRV2_geometry* geometry, int, int);
// A CIRCLE or FIXED_RADIUS_CIRCLE whose status is WELL_DEF or UNDER_DEF.
bool zrv2_is_solved_circle(ZRV2_g_node* node);
// The per-node step over geometry lists: a solved circle reports its inversion, any other circle
// goes back to its committed inversion (zrv2_commit_circle_inversion); other kinds are left alone.
void zrv2_circle_inversion_step(ZRV2_g_node* node, int, int);
