#pragma once
// Relation enumerators of the nodes: the nodes of one kind related to a node of another kind, in
// the application's terms. Internal nodes that the solver made for itself are left out and derived
// nodes are replaced by the source node they stand for. Every enumerator has the same shape:
// (capacity, nodes out or null, pointers out or null) -> the total number of nodes it reports; the
// k-th node (from 1) and its application pointer are written only while k <= capacity, so a
// caller asks with capacity 0 to learn the count. Each node is reported once.

class ZRV2_d_node;
class ZRV2_e_node;
class ZRV2_flag;
class ZRV2_node;
class ZRV2_g_node;
class ZRV2_p_node;
class ZRV2_r_node;

// A geometry node the application may see: its geometry has an outside owner and its kind is none
// of NUMBER, VECTOR, STAR_NODE, CHAIN, NOT_GEOMETRY and HXB_LOOP_HUB_NODE. False for null.
bool zrv2_is_public_g_node(ZRV2_g_node* node);
// A variable node the application may see: a variable whose geometry has an outside owner.
bool zrv2_is_public_variable(ZRV2_g_node* node);

// The geometries a constraint depends on: its first end, its second end (when different) and, for a
// DISTANCE measured along a line of another geometry, that reference geometry; internal ones left out.
int zrv2_d_node_count_dependencies(ZRV2_d_node* node, int capacity, ZRV2_g_node** nodes, void** pointers);
// The variable that carries the constraint's value: 1 with the node and its pointer, else 0.
int zrv2_d_node_variable_nodes(ZRV2_d_node* node, ZRV2_g_node** node_out, void** pointer_out);
// The application-made p_nodes of the constraint's first end geometry and, when different, of its
// second that belong to the constraint.
int zrv2_d_node_list_dependency_geometries(ZRV2_d_node* node, int capacity, ZRV2_p_node** nodes, void** pointers);

// The constraint the help point belongs to, then the EQUAL_PARAMETER constraints tied to it.
int zrv2_list_dependents_of_p_node(ZRV2_p_node* node, int capacity, ZRV2_d_node** nodes, void** pointers);
// Every equation of the help point's equation terms.
int zrv2_list_equations_of_p_node(ZRV2_p_node* node, int capacity, ZRV2_e_node** nodes, void** pointers);
// The source of the geometry that owns the help point unless it is internal: 0 or 1.
int zrv2_geometry_of_p_node(ZRV2_p_node* node, ZRV2_g_node** node_out, void** pointer_out);

// Over the equation's terms: the owner geometry of each term (variables skipped), as its source,
// public ones only.
int zrv2_list_geometries_of_e_node(ZRV2_e_node* node, int capacity, ZRV2_g_node** nodes, void** pointers);
// Over the equation's help-point terms: each application-made p_node whose constraint stands on its
// system's main constraint list and whose owner geometry is public.
int zrv2_list_help_points_of_e_node(ZRV2_e_node* node, int capacity, ZRV2_p_node** nodes, void** pointers);
// Over the equation's terms: each public variable.
int zrv2_list_variables_of_e_node(ZRV2_e_node* node, int capacity, ZRV2_g_node** nodes, void** pointers);

// The source of the r_node's geometry unless internal: 0 or 1.
int zrv2_geometry_of_r_node(ZRV2_r_node* node, ZRV2_g_node** node_out, void** pointer_out);
// The variable that carries the r_node's value: 0 or 1.
int zrv2_variable_of_r_node(ZRV2_r_node* node, ZRV2_g_node** node_out, void** pointer_out);

// The help point of `constraint` on `end` (for the given other geometry): null unless `end` is one of
// the constraint's ends; else the first flagged p_node of end's help-point list that belongs to it.
ZRV2_p_node* zrv2_find_p_node_of_d_node(ZRV2_d_node* constraint, ZRV2_g_node* end, ZRV2_g_node* other);
// The not-internal geometries of a null-terminated node array, each not yet marked by `flag`: marked,
// stacked and reported (handles are ids); answers how many it reported.
template <class T>
class ZRV2_stack;
int zrv2_list_dependency_array(ZRV2_g_node** array, ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity,
                               ZRV2_g_node** nodes, int* handles);
// One step of the geometry enumerators: a node not yet marked by `flag` is marked, stacked, written
// at position *count while that is below `capacity` (handles are ids) and counted. Null is skipped.
void zrv2_report_related_node(ZRV2_g_node* node, ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity,
                              ZRV2_g_node** nodes, int* handles, int* count);
