#pragma once
// Node enquiries: related nodes, lists, statuses, values, help points, transforms, freedoms, version.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_r_node;
class ZRV2_e_node;
class ZRV2_p_node;

/* The solver's version, filled by ZRV_get_version. */
typedef struct ZRV_kit_version {
  int major;
  int minor;
  int patch;
} ZRV_kit_version;

// Every function here reads the model and changes nothing. A null handle (or one without manager)
// answers at once with 0, null or nothing written. A variable node is a g_node of kind NUMBER. A
// node of another system is answered from that node's own system.

// ---- Application pointers: the pointer given when the node was added (or last changed); null for
// a node the solver made for itself or for a null node.
ZRV_EXPORT void* ZRV_application_pointer_d(ZRV_dimension_system* system, ZRV2_d_node* node);
ZRV_EXPORT void* ZRV_application_pointer_e(ZRV_dimension_system* system, ZRV2_e_node* node);
ZRV_EXPORT void* ZRV_application_pointer_g(ZRV_dimension_system* system, ZRV2_g_node* node);
ZRV_EXPORT void* ZRV_application_pointer_p(ZRV_dimension_system* system, ZRV2_p_node* node);
ZRV_EXPORT void* ZRV_application_pointer_r(ZRV_dimension_system* system, ZRV2_r_node* node);
ZRV_EXPORT void* ZRV_application_pointer_v(ZRV_dimension_system* system, ZRV2_g_node* node);

// ---- Related nodes: the total number of related nodes; the first `size` of them and their
// application pointers are written into `nodes` and `pointers` (either may be null and is then not
// written). Ask again with larger arrays when the result exceeds `size`. A negative `size` is
// refused: nothing is written and the result is 0. The g-of forms never hand out partition copies.
ZRV_EXPORT int ZRV_get_d_of_g(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_d_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_d_of_p(ZRV_dimension_system* system, ZRV2_p_node* node, int size, ZRV2_d_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_d_of_v(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_d_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_e_of_g(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_e_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_e_of_p(ZRV_dimension_system* system, ZRV2_p_node* node, int size, ZRV2_e_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_e_of_v(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_e_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_g_of_d(ZRV_dimension_system* system, ZRV2_d_node* node, int size, ZRV2_g_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_g_of_e(ZRV_dimension_system* system, ZRV2_e_node* node, int size, ZRV2_g_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_g_of_g(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_g_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_p_of_d(ZRV_dimension_system* system, ZRV2_d_node* node, int size, ZRV2_p_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_p_of_e(ZRV_dimension_system* system, ZRV2_e_node* node, int size, ZRV2_p_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_p_of_g(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_p_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_r_of_g(ZRV_dimension_system* system, ZRV2_g_node* node, int size, ZRV2_r_node** nodes,
                              void** pointers);
ZRV_EXPORT int ZRV_get_v_of_e(ZRV_dimension_system* system, ZRV2_e_node* node, int size, ZRV2_g_node** nodes,
                              void** pointers);

// ---- One related node: 1 with the node and its application pointer written into the outputs that
// are given, 0 (outputs untouched) when there is none. The g of a p_node or r_node is 0 when that
// geometry is internal.
ZRV_EXPORT int ZRV_get_g_of_p(ZRV_dimension_system* system, ZRV2_p_node* node, ZRV2_g_node** node_out,
                              void** pointer_out);
ZRV_EXPORT int ZRV_get_g_of_r(ZRV_dimension_system* system, ZRV2_r_node* node, ZRV2_g_node** node_out,
                              void** pointer_out);
ZRV_EXPORT int ZRV_get_r_of_v(ZRV_dimension_system* system, ZRV2_g_node* node, ZRV2_r_node** node_out,
                              void** pointer_out);
ZRV_EXPORT int ZRV_get_s_of_g(ZRV_dimension_system* system, ZRV2_g_node* node, ZRV2_g_node** node_out,
                              void** pointer_out);
ZRV_EXPORT int ZRV_get_v_of_d(ZRV_dimension_system* system, ZRV2_d_node* node, ZRV2_g_node** node_out,
                              void** pointer_out);
ZRV_EXPORT int ZRV_get_v_of_r(ZRV_dimension_system* system, ZRV2_r_node* node, ZRV2_g_node** node_out,
                              void** pointer_out);

// ---- Whole-model lists over every partition: the total number; the first `size` entries are
// written into the arrays given (each may be null). A negative `size` is refused (result 0).
ZRV_EXPORT int ZRV_list_d_nodes(ZRV_dimension_system* system, int size, ZRV2_d_node** d_nodes, ZRV2_g_node** variables,
                                void** pointers);
ZRV_EXPORT int ZRV_list_e_nodes(ZRV_dimension_system* system, int size, ZRV2_e_node** e_nodes, void** pointers);
ZRV_EXPORT int ZRV_list_g_nodes(ZRV_dimension_system* system, int size, ZRV2_g_node** g_nodes, void** pointers);
ZRV_EXPORT int ZRV_list_p_nodes(ZRV_dimension_system* system, int size, ZRV2_p_node** p_nodes, void** pointers);
ZRV_EXPORT int ZRV_list_r_nodes(ZRV_dimension_system* system, int size, ZRV2_r_node** r_nodes, ZRV2_g_node** variables,
                                void** pointers);
ZRV_EXPORT int ZRV_list_v_nodes(ZRV_dimension_system* system, int size, ZRV2_g_node** variables, void** pointers);

// ---- Public statuses (D_* for d, e and r nodes, G_* for g, p and variable nodes), translated by the
// STATUS option (ZRV_OP_STATUS_400 / _410 answer the older codes). Null node: the UNKNOWN status.
ZRV_EXPORT int ZRV_status_d(ZRV_dimension_system* system, ZRV2_d_node* node);
ZRV_EXPORT int ZRV_status_e(ZRV_dimension_system* system, ZRV2_e_node* node);
ZRV_EXPORT int ZRV_status_r(ZRV_dimension_system* system, ZRV2_r_node* node);
ZRV_EXPORT int ZRV_status_g(ZRV_dimension_system* system, ZRV2_g_node* node);
ZRV_EXPORT int ZRV_status_v(ZRV_dimension_system* system, ZRV2_g_node* node);
ZRV_EXPORT int ZRV_status_p(ZRV_dimension_system* system, ZRV2_p_node* node);

// ---- Values and geometry data ----
// The current value of a variable node (0 for null).
ZRV_EXPORT double ZRV_value(ZRV_dimension_system* system, ZRV2_g_node* variable);
// ZRV_MEASURED_STATUS_*: CANNOT_MEASURE for a null node; `value` receives the value when MEASURED.
ZRV_EXPORT int ZRV_measured_value(ZRV_dimension_system* system, ZRV2_d_node* node, double* value);
// The help parameter of the dimension's end on the geometry, in the application's parameterisation.
ZRV_EXPORT double ZRV_help_parameter(ZRV_dimension_system* system, ZRV2_g_node* geometry, ZRV2_d_node* dimension);
// params[0], params[1] := the help parameters of end indexes 1 and 0 (params may be null); TRUE when
// both ends lie on one geometry.
ZRV_EXPORT int ZRV_help_parameters(ZRV_dimension_system* system, ZRV2_d_node* dimension, double params[2]);
// The help point of the dimension on the geometry; `point` is left as it is when there is none.
ZRV_EXPORT void ZRV_help_point(ZRV_dimension_system* system, ZRV2_g_node* geometry, ZRV2_d_node* dimension,
                               double point[2]);
// Step value times sense of a linear or circular pattern; 0 for other kinds.
ZRV_EXPORT double ZRV_pattern_value(ZRV_dimension_system* system, ZRV2_g_node* pattern);
// The two step values of a two-dimensional pattern; 0 and 0 for other kinds.
ZRV_EXPORT void ZRV_pattern_2d_value(ZRV_dimension_system* system, ZRV2_g_node* pattern, double* value1,
                                     double* value2);
// The copy's transform as a 3 x 3 matrix: 64 when the geometry has none, 32 when it is the stored
// one (matrix unwritten), else the ZRV_NON_* transform flags.
ZRV_EXPORT int ZRV_query_copy_transform(ZRV_dimension_system* system, ZRV2_g_node* copy, double matrix[3][3]);
// |offset distance|; `side` (may be null) receives ZRV_OFFSET_LEFT/RIGHT (INSIDE/OUTSIDE for an
// offset ellipse).
ZRV_EXPORT double ZRV_query_offset_distance(ZRV_dimension_system* system, ZRV2_g_node* offset, int* side);
// The transform the last evaluation applied (from the position before it, for the second form), with
// the two radius changes and the scale factor; the transform flags, 0 when there is nothing to report.
ZRV_EXPORT int ZRV_enquire_transform(ZRV_dimension_system* system, ZRV2_g_node* node, double matrix[3][3],
                                     double* change1, double* change2, double* change3);
ZRV_EXPORT int ZRV_enquire_transform_from_initial(ZRV_dimension_system* system, ZRV2_g_node* node, double matrix[3][3],
                                                  double* change1, double* change2, double* change3);
// The ZRV_*_UNDERDEFINED flags of the geometry; 0 when not analysed or for a null node.
ZRV_EXPORT int ZRV_underdefined_status(ZRV_dimension_system* system, ZRV2_g_node* node);
// The freedoms left to an under-defined geometry: a ZRV_DOF_NOT_EVALUATED / _UNKNOWN / _SUCCESS
// outcome. A set geometry needs `dof_kind2` and `direction`. A null node clears sizes, second size,
// the kinds and the point and answers ZRV_DOF_UNKNOWN.
ZRV_EXPORT int ZRV_underdefined_dof(ZRV_dimension_system* system, ZRV2_g_node* node, int* rotations, int* translations,
                                    int* sizes, int* second_size, int* dof_kind, double point[2], int* dof_kind2,
                                    double direction[2]);
// Fills the record with the solver's version (65, 0, 0).
ZRV_EXPORT void ZRV_get_version(ZRV_dimension_system* system, ZRV_kit_version* version);
