#pragma once
// Null-safe reads of a geometry node that rules, walks and residuals ask of every node they look at:
// its geometry object, kind, context record, system, set, centre and fixed identity, and the kind
// tests on it. A null node has none of them and belongs to no kind. Call sites that used a local
// copy keep their spelling with `using zrv2_node_reads::geometry_of;`.

#include "geometry/objects/geometry_kinds.h"
#include "nodes/geometry_node.h"

// The kind tests of geometry_kinds.h are written on the internal geometry kinds; nodes answer the
// node model's codes. They are one numbering.
static_assert(int{kGKindPoint} == POINT && int{kGKindLine} == LINE && int{kGKindCircle} == CIRCLE &&
              int{kGKindEllipse} == ELLIPSE && int{kGKindParametric} == PARAMETRIC && int{kGKindSpline} == SPLINE &&
              int{kGKindConic} == CONIC && int{kGKindScalableSet} == SCALABLE_SET &&
              int{kGKindUniScalableSet} == UNI_SCALABLE_SET && int{kGKindSet} == SET &&
              int{kGKindFixedRadiusCircle} == FIXED_RADIUS_CIRCLE && int{kGKindOffsetParametric} == OFFSET_PARAMETRIC &&
              int{kGKindOffsetEllipse} == OFFSET_ELLIPSE && int{kGKindNotGeometry} == NOT_GEOMETRY);

namespace zrv2_node_reads {

// The node's geometry object; null for a null node or a node without geometry.
inline ZRV2_geometry* geometry_of(const ZRV2_g_node* node) {
  return node != nullptr ? node->geometry_object() : nullptr;
}
// The geometry object of a public node; null for a null node or a node of an internal kind.
inline ZRV2_geometry* public_geometry_of(const ZRV2_g_node* node) {
  return node != nullptr && !zrv2_is_internal_kind(node->kind()) ? node->geometry_object() : nullptr;
}
// The node's kind code, NOT_GEOMETRY for a null node (as for a node without geometry).
inline int kind_of(const ZRV2_g_node* node) { return node != nullptr ? node->kind() : kGKindNotGeometry; }
// The node's kind code, -1 for a null node (a node without geometry answers NOT_GEOMETRY).
inline int kind_or_none(const ZRV2_g_node* node) { return node != nullptr ? node->kind() : -1; }

inline bool is_kind(const ZRV2_g_node* node, int kind) { return node != nullptr && node->kind() == kind; }
inline bool is_point(const ZRV2_g_node* node) { return is_kind(node, kGKindPoint); }
inline bool is_line(const ZRV2_g_node* node) { return is_kind(node, kGKindLine); }
// CIRCLE or FIXED_RADIUS_CIRCLE.
inline bool is_circle(const ZRV2_g_node* node) { return node != nullptr && zrv2_kinds::is_circle_kind(node->kind()); }
// The same test under the kind-code spelling, for files that also test kind codes.
inline bool is_circle_kind(const ZRV2_g_node* node) { return is_circle(node); }
// ELLIPSE only (not OFFSET_ELLIPSE).
inline bool is_ellipse(const ZRV2_g_node* node) { return is_kind(node, kGKindEllipse); }
inline bool is_spline(const ZRV2_g_node* node) { return is_kind(node, kGKindSpline); }
// ELLIPSE or OFFSET_ELLIPSE.
inline bool is_ellipse_or_offset(const ZRV2_g_node* node) {
  return node != nullptr && zrv2_kinds::is_ellipse_kind(node->kind());
}
// A spline node by its class (whatever kind code it answers).
inline bool is_spline_node(const ZRV2_g_node* node) {
  return node != nullptr && node->as_spline_g_node_const() != nullptr;
}
// Of none of the internal kinds (NUMBER, VECTOR, STAR_NODE, CHAIN, NOT_GEOMETRY, HXB_LOOP_HUB_NODE).
// A kind code of application geometry: none of the internal kinds.
inline bool is_public_kind(int kind) { return !zrv2_is_internal_kind(kind); }
inline bool is_public(const ZRV2_g_node* node) { return node != nullptr && is_public_kind(node->kind()); }

// The node's context record; null for a null node.
inline ZRV2_manager_globals* context_of(const ZRV2_g_node* node) { return node != nullptr ? node->context : nullptr; }
// The node's system; null for a null node.
inline ZRV2_idimension_system* system_of(ZRV2_g_node* node) {
  return node != nullptr ? node->dimension_system() : nullptr;
}
// The set that holds the node (rigid or not); null for a null node or a node in no set.
inline ZRV2_g_node* set_of(ZRV2_g_node* node) { return node != nullptr ? node->containing_set(0) : nullptr; }
// The centre point of a circle node (active or not); null for a null node or none found.
inline ZRV2_g_node* centre_of(ZRV2_g_node* node) { return node != nullptr ? node->find_centre_point(0) : nullptr; }
// The fixed node reached through the node's identities (no filter); null for a null node or none.
inline ZRV2_g_node* fixed_of(ZRV2_g_node* node) {
  return node != nullptr ? node->find_fixed_through_identities(nullptr, nullptr) : nullptr;
}

}  // namespace zrv2_node_reads
