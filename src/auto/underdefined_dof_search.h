#pragma once
// The under-defined-freedom search: which freedoms an under-defined geometry keeps after a solve
// (rotation centre, translation direction, free sizes), written into a freedom record.

class ZRV2_g_node;
class ZRV2_dof_record;

// Fills the record for the node and answers a ZRV_DOF_* outcome (ZRV_DOF_SUCCESS when the freedoms
// were found, ZRV_DOF_UNKNOWN when they could not be told).
int zrv2_underdefined_dof_search(ZRV2_g_node* node, ZRV2_dof_record& record);

// The node can still move: not well defined, and not fixed or frozen (internal kinds count as free
// whatever their fixity).
bool zrv2_has_open_freedom(ZRV2_g_node* node);

// The analysis of one POINT, LINE, CIRCLE, FIXED_RADIUS_CIRCLE or ELLIPSE that can still move: its
// supports and the motion form that explains its move between the solved and the comparison state.
// Other kinds leave the record as it was.
void zrv2_describe_single_geometry(ZRV2_g_node* g, ZRV2_dof_record& record);
