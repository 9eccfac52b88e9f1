#pragma once
// Rigid-motion tests of groups of geometry nodes between transform records 0 and 2 (and between
// solve phases 1 and 2), and the position records they compare. A position record's shape code is
// 1 line-like (point and direction), 2 point-like (point only), 0 a complete frame.

class ZRV2_g_node;
class ZRV2_solve_state;
struct ZRV2_position_record;
template <class T>
class ZRV2_stack;

// 1 when the nodes moved as one rigid body between records 0 and 2 (an empty stack answers 1).
int zrv2_rigid_motion_kept(ZRV2_stack<ZRV2_g_node>& nodes);

// The base size test of a geometry node: 0 for STAR_NODE, NOT_GEOMETRY, HXB_LOOP_HUB_NODE and nodes
// without geometry; a curve with a dependent shape keeps its size when its defining nodes moved
// rigidly and its defining variables kept their values; else the geometry's own test.
int zrv2_node_keeps_size(ZRV2_g_node* node);
// The base position record of a geometry node under transform record `index`; 0 when none could be
// written (the kinds above, or a dependent curve whose defining nodes give no frame).
int zrv2_node_position_record(ZRV2_g_node* node, ZRV2_position_record& out, int index);

// Defining geometry G moved rigidly and every defining variable of V kept its value between phases
// 1 and 2 (within the linear resolution for a dimension-driven variable, else the angular one).
int zrv2_defining_nodes_kept(ZRV2_stack<ZRV2_g_node>& geometry, ZRV2_stack<ZRV2_g_node>& variables,
                             ZRV2_solve_state* state);
// Whether the relation of two geometries (identical, or parallel LINEs) is the same in phases 1 and
// 2; sets *identical or *parallel when the relation held in both.
int zrv2_pair_relation_kept(ZRV2_g_node* a, ZRV2_g_node* b, int* identical, int* parallel);
// The distance or angle relation of two records kept between records 0 and 2 within `t`.
int zrv2_records_relation_kept(const ZRV2_position_record& a0, const ZRV2_position_record& a2,
                               const ZRV2_position_record& b0, const ZRV2_position_record& b2, double t);
// The frame two records span (callers pass only pairs that are not parallel lines); shape code 0.
ZRV2_position_record zrv2_frame_from_records(const ZRV2_position_record& p, const ZRV2_position_record& q);
// Record m moved with the frame from f0 to f2 (linear and angular tolerances).
int zrv2_record_moved_with_frame(const ZRV2_position_record& f0, const ZRV2_position_record& f2,
                                 const ZRV2_position_record& m0, const ZRV2_position_record& m2, double linear,
                                 double angular);
// The frame of the first complete record among the nodes, else the frame of the last node and the
// first one neither identical nor parallel to it; 0 when there is none.
int zrv2_frame_of_nodes(ZRV2_stack<ZRV2_g_node>& nodes, ZRV2_position_record& out, int index);
