#pragma once
// Soft references: geometry hanging on a node named by an evaluation-type call, without being held by
// fixed geometry, follows the named node's move as a rigid body. A record keeps up to two reference
// geometries with the move transform of each; a soft reference (a node of the system's soft-reference
// list, owned by the system) moves everything reachable from its start node by the rigid transform
// that carries the first reference onto its moved place, the second reference guiding the rotation.

#include <cstdint>

#include "foundation/values/transform_2d.h"
#include "nodes/node.h"

class ZRV2_g_node;
class ZRV2_node_list;

// Up to two reference geometries of one group and their move transforms.
class ZRV2_soft_reference_record {
 public:
  // Adds G as a reference with its move transform T (null: none). Nothing once complete. The first
  // reference takes T with both radius changes zeroed (unless G's shape depends on other geometry)
  // and completes the record when G's kind has three rigid-motion freedoms. A later reference that
  // coincides with the first is ignored; otherwise by kind: POINT, LINE, CIRCLE, FIXED_RADIUS_CIRCLE
  // become the second reference and complete; curve and set kinds complete without being stored;
  // RELATIVE_TRANSFORM completes only when fixed or frozen; any other kind leaves the record open.
  void add(ZRV2_g_node* geometry, const ZRV2_transform_2d* transform);
  // The rigid transform that moves the first reference onto its place under the first transform,
  // guided by the second reference's place under the second transform. A reference whose move the
  // call did not give has its place where it stands, so a record without given moves (an evaluation
  // that names geometry without moving it) gives the identity. False (and the identity) without a
  // first reference; the identity when the first reference is fixed or frozen. A point or circle
  // alone gives its translation. `mode` is the building pass (1 first, 0 second).
  bool compute_transform(ZRV2_transform_2d& out, int mode) const;

  ZRV2_g_node* first = nullptr;        // first reference; not owned
  ZRV2_g_node* second = nullptr;       // second reference; not owned
  std::int32_t count = 0;              // 1 once a first reference exists
  std::int32_t complete = 0;           // 1 when no more references are taken
  ZRV2_transform_2d first_transform;   // identity until set
  ZRV2_transform_2d second_transform;  // identity until set
  std::int32_t first_moved = 0;        // 1 once the call gave the first reference's move
  std::int32_t second_moved = 0;       // 1 once the call gave the second reference's move
};

class ZRV2_soft_reference : public ZRV2_node {
 public:
  // Appended at the tail of `list` (null: in no list).
  ZRV2_soft_reference(ZRV2_node_list* list, std::uint32_t* mark_pool, ZRV2_g_node* start,
                      const ZRV2_soft_reference_record& record, int mode);
  ~ZRV2_soft_reference() override = default;

  // Moves everything reachable from the start node by the record's transform, unless that transform
  // is the identity within the linear resolution and the size tolerance.
  void apply();
  // Whether the geometry is the start node or one of the record's references.
  bool refers_to(const ZRV2_g_node* geometry) const;

  ZRV2_g_node* start;                 // the named node whose search made the reference; not owned
  ZRV2_soft_reference_record record;  // held by value
  std::int32_t mode;                  // 1 built by the first pass, 0 by the second
};

// Builds one soft reference per group of the given nodes at the end of `list` (see the source for the
// selection rules). `transforms` holds one transform per given node, or is null.
void zrv2_build_soft_references(int count, ZRV2_g_node* const* nodes, const ZRV2_transform_2d* transforms,
                                ZRV2_node_list* list, int mode);

// Applies the transform to every geometry reachable from the node through constraints that are active
// and not RESOLVING_DEPENDENCE; fixed and frozen geometry neither moves nor passes the move on.
void zrv2_transform_connected(ZRV2_g_node* node, const ZRV2_transform_2d& transform);

// Erases every soft reference of the list that refers to the geometry.
void zrv2_erase_soft_references_to(ZRV2_node_list* list, const ZRV2_g_node* geometry);
