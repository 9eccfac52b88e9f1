#pragma once
// Small services of closed-form resolution used by the equal-pair solution codes: the resolve record
// of an equal pair's symmetry axis and the coincidence test of two partner points.

class ZRV2_h_node;
class ZRV2_geometry;
class ZRV2_manager_globals;
class ZRV2_resolve_record;

// Sets `line` to the symmetry axis of the two links' partner geometries and fills `record` for
// geometry A against that axis (value 0, half space usable, A first, no data); answers `record`.
ZRV2_resolve_record* zrv2_equal_pair_axis_record(ZRV2_resolve_record* record, ZRV2_geometry* geometry_a,
                                                 ZRV2_geometry* line, ZRV2_h_node* l1, ZRV2_h_node* l2);
// 1 when both links' partners are POINTs closer than the context's linear resolution, else 0.
int zrv2_partner_points_coincide(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_manager_globals* context);
