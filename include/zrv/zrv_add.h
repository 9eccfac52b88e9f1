#pragma once
// Adding nodes, application pointers, change notices, erasure and node settings.
//
// Every function takes the dimension-system handle first; a null handle (or one without manager)
// does nothing and answers null or FALSE. Application pointers are the application's own objects:
// the solver never dereferences them. Null node arguments are refused (null or FALSE, nothing
// changed); a node of another dimension system is served from its own system. Nodes of two
// dimension systems are never joined: a dimension, term, pattern or set move that names nodes of
// another dimension system than the handle's is refused (null or FALSE) and nothing changes.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_r_node;
class ZRV2_e_node;
class ZRV2_p_node;

// ---- Adding nodes ----
// A geometry node in the root system, of the kind the application's g_identify answers; null for a
// null pointer, for splines and conics (which have their own add functions) and for an answer that
// is not a public geometry type (ZRV_POINT ... ZRV_SET).
ZRV_EXPORT ZRV2_g_node* ZRV_add_g(ZRV_dimension_system* system, void* geometry);
// A copy of a geometry node, an offset of a curve node; null when the node is null or of another
// dimension system, the application pointer is null, or the kind is not available.
ZRV_EXPORT ZRV2_g_node* ZRV_add_copy_g(ZRV_dimension_system* system, void* geometry, ZRV2_g_node* source);
ZRV_EXPORT ZRV2_g_node* ZRV_add_offset_g(ZRV_dimension_system* system, void* geometry, ZRV2_g_node* curve);
// A relative-transform node in the root system.
ZRV_EXPORT ZRV2_g_node* ZRV_add_relative_transform(ZRV_dimension_system* system, void* pointer);
// A pattern over a reference geometry; a two-dimensional pattern over two references.
ZRV_EXPORT ZRV2_g_node* ZRV_add_pattern(ZRV_dimension_system* system, void* pointer, ZRV2_g_node* reference);
ZRV_EXPORT ZRV2_g_node* ZRV_add_pattern_2d(ZRV_dimension_system* system, void* pointer, ZRV2_g_node* first,
                                           ZRV2_g_node* second);
// Dimensions and constraints between geometries, in the merged system of their geometries; the kind
// and value come from the application's dimension_type and dimension_value answers. ZRV_add_dv takes
// a variable node as second geometry, ZRV_add_dp a geometry and a parameter node.
ZRV_EXPORT ZRV2_d_node* ZRV_add_d(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* first,
                                  ZRV2_g_node* second);
ZRV_EXPORT ZRV2_d_node* ZRV_add_dv(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* geometry,
                                   ZRV2_g_node* variable);
ZRV_EXPORT ZRV2_d_node* ZRV_add_dp(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* geometry,
                                   ZRV2_p_node* parameter);
ZRV_EXPORT ZRV2_d_node* ZRV_add_d3(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* first,
                                   ZRV2_g_node* second, ZRV2_g_node* third);
ZRV_EXPORT ZRV2_d_node* ZRV_add_d4(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* first,
                                   ZRV2_g_node* second, ZRV2_g_node* third, ZRV2_g_node* fourth);
// A dimension on one geometry (radius and the like), in the geometry's system.
ZRV_EXPORT ZRV2_r_node* ZRV_add_r(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* geometry);
// Equations, each in a new system: over the application's equation, holding a constant, or both.
ZRV_EXPORT ZRV2_e_node* ZRV_add_e(ZRV_dimension_system* system, void* equation);
ZRV_EXPORT ZRV2_e_node* ZRV_add_e_value(ZRV_dimension_system* system, double value);
ZRV_EXPORT ZRV2_e_node* ZRV_add_e_pointer_value(ZRV_dimension_system* system, void* equation, double value);
// A variable node (a geometry node of kind NUMBER) over the application's variable, in a new system;
// null for a null pointer.
ZRV_EXPORT ZRV2_g_node* ZRV_add_v(ZRV_dimension_system* system, void* variable);
// The variable node that carries the value of a dimension (made once; later calls answer the same).
ZRV_EXPORT ZRV2_g_node* ZRV_add_vd(ZRV_dimension_system* system, void* variable, ZRV2_d_node* dimension);
ZRV_EXPORT ZRV2_g_node* ZRV_add_vr(ZRV_dimension_system* system, void* variable, ZRV2_r_node* dimension);
// Equation terms toggle: TRUE when a term was added; FALSE when an existing term of that node was
// removed, or when no term could be made. ZRV_add_p_to_e first resets the model.
ZRV_EXPORT int ZRV_add_g_to_e(ZRV_dimension_system* system, void* term, ZRV2_e_node* equation, ZRV2_g_node* geometry);
ZRV_EXPORT int ZRV_add_v_to_e(ZRV_dimension_system* system, void* term, ZRV2_e_node* equation, ZRV2_g_node* variable);
ZRV_EXPORT int ZRV_add_v_to_e_value(ZRV_dimension_system* system, double coefficient, ZRV2_e_node* equation,
                                    ZRV2_g_node* variable);
ZRV_EXPORT int ZRV_add_p_to_e(ZRV_dimension_system* system, void* term, ZRV2_e_node* equation, ZRV2_p_node* parameter);

// ---- Application pointers, change notices and erasure ----
// Replace the application pointer stored in a node (a geometry node and each of its partition
// copies). Nothing is re-evaluated; a null node does nothing.
ZRV_EXPORT void ZRV_change_d_pointer(ZRV_dimension_system* system, ZRV2_d_node* node, void* pointer);
ZRV_EXPORT void ZRV_change_e_pointer(ZRV_dimension_system* system, ZRV2_e_node* node, void* pointer);
ZRV_EXPORT void ZRV_change_g_pointer(ZRV_dimension_system* system, ZRV2_g_node* node, void* pointer);
ZRV_EXPORT void ZRV_change_p_pointer(ZRV_dimension_system* system, ZRV2_p_node* node, void* pointer);
ZRV_EXPORT void ZRV_change_r_pointer(ZRV_dimension_system* system, ZRV2_r_node* node, void* pointer);
ZRV_EXPORT void ZRV_change_v_pointer(ZRV_dimension_system* system, ZRV2_g_node* variable, void* pointer);
// The application changed the object behind a node: CHANGED_UNTIL_RE_EVALUATE (0) or
// CHANGED_UNTIL_EVALUATE (1). A repeated notice, a null node or another code does nothing.
ZRV_EXPORT void ZRV_changed_d(ZRV_dimension_system* system, ZRV2_d_node* node, int persistence);
ZRV_EXPORT void ZRV_changed_e(ZRV_dimension_system* system, ZRV2_e_node* node, int persistence);
ZRV_EXPORT void ZRV_changed_g(ZRV_dimension_system* system, ZRV2_g_node* node, int persistence);
ZRV_EXPORT void ZRV_changed_r(ZRV_dimension_system* system, ZRV2_r_node* node, int persistence);
// Remove a node with what depends on it; every erased node is reported through erased_node. A null
// node, or a node of another dimension system, does nothing.
ZRV_EXPORT void ZRV_erase_d(ZRV_dimension_system* system, ZRV2_d_node* node);
ZRV_EXPORT void ZRV_erase_e(ZRV_dimension_system* system, ZRV2_e_node* node);
ZRV_EXPORT void ZRV_erase_g(ZRV_dimension_system* system, ZRV2_g_node* node);
ZRV_EXPORT void ZRV_erase_p(ZRV_dimension_system* system, ZRV2_p_node* node);
ZRV_EXPORT void ZRV_erase_r(ZRV_dimension_system* system, ZRV2_r_node* node);
ZRV_EXPORT void ZRV_erase_v(ZRV_dimension_system* system, ZRV2_g_node* variable);

// ---- Node settings ----
// Toggle a geometry between fixed and free, between frozen and free; a help parameter between fixed
// and free. Patterns cannot be fixed. A null node does nothing.
ZRV_EXPORT void ZRV_fix(ZRV_dimension_system* system, ZRV2_g_node* node);
ZRV_EXPORT void ZRV_freeze(ZRV_dimension_system* system, ZRV2_g_node* node);
ZRV_EXPORT void ZRV_fix_p(ZRV_dimension_system* system, ZRV2_p_node* node);
// Labels (debug names shown in the model dump): the node keeps a copy; a null label clears it.
ZRV_EXPORT void ZRV_set_d_label(ZRV_dimension_system* system, ZRV2_d_node* node, const char* label);
ZRV_EXPORT void ZRV_set_e_label(ZRV_dimension_system* system, ZRV2_e_node* node, const char* label);
ZRV_EXPORT void ZRV_set_g_label(ZRV_dimension_system* system, ZRV2_g_node* node, const char* label);
ZRV_EXPORT void ZRV_set_p_label(ZRV_dimension_system* system, ZRV2_p_node* node, const char* label);
ZRV_EXPORT void ZRV_set_r_label(ZRV_dimension_system* system, ZRV2_r_node* node, const char* label);
ZRV_EXPORT void ZRV_set_v_label(ZRV_dimension_system* system, ZRV2_g_node* variable, const char* label);
// Sets ZRV_OP_SOLVE_NON_ALGEBRAIC_ON (non-zero) or _OFF, exactly as ZRV_set_option does.
ZRV_EXPORT void ZRV_set_non_algebraic(ZRV_dimension_system* system, int on);
// Moves a geometry into a set, or out of its set when `set` is null; TRUE when done, FALSE for a
// null geometry or a refused move.
ZRV_EXPORT int ZRV_move_to_set(ZRV_dimension_system* system, ZRV2_g_node* node, ZRV2_g_node* set);
// The parameter node of the dimension's help point on the geometry, or at one end of the dimension
// (ZRV_CONSTRAINT_END_ONE or ZRV_CONSTRAINT_END_TWO), found or made and given the pointer; null when
// a node is null, the end is another value or there is no such help point.
ZRV_EXPORT ZRV2_p_node* ZRV_parameter_node(ZRV_dimension_system* system, void* pointer, ZRV2_g_node* geometry,
                                           ZRV2_d_node* dimension);
ZRV_EXPORT ZRV2_p_node* ZRV_parameter_node_at_end(ZRV_dimension_system* system, void* pointer, ZRV2_d_node* dimension,
                                                  int end);
