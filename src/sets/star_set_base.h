#pragma once
// Base of the compound geometry nodes that resolve star-linked geometries together (the symmetric
// pair and the symmetric-pattern resolved set): an internal g_node of kind NOT_GEOMETRY without a
// geometry object, owned by the node list it is built in. Placement routines running on behalf of
// such a set map the copies of partner and moved geometries through it onto its representative.
// The supports that map a geometry across one spoke of a symmetric-pattern chain are the star
// supports of resolve/support_record.h.

#include "nodes/geometry_node.h"
#include "resolve/support_record.h"

class ZRV2_copy_geometry;
class ZRV2_geometry;
class ZRV2_h_node;
class ZRV2_transform_2d;

class ZRV2_star_set_base : public ZRV2_g_node {
 public:
  // In `list` (may be null) with the counts record and the kit context; kind NOT_GEOMETRY.
  explicit ZRV2_star_set_base(ZRV2_node_list* list = nullptr, ZRV2_model_statistics* statistics = nullptr,
                              ZRV2_manager_globals* context = nullptr);

  // The four set operations; all do nothing in the base.
  // A copy of the far geometry of a member link is carried onto the representative's frame.
  virtual void map_partner_geometry(ZRV2_h_node* link, ZRV2_geometry* copy);
  // As map_partner_geometry, then the member's value (angles) or alignment flag is adapted.
  virtual void map_partner_dimension(ZRV2_h_node* link, ZRV2_geometry* copy, double* value);
  // A copy of the moved geometry of a member link is carried onto the representative.
  virtual void map_moved_geometry(ZRV2_h_node* link, ZRV2_geometry* copy);
  // The set's geometries take the radius of the node's geometry.
  virtual void take_radius_from(ZRV2_g_node* node);

  // Told, per link, the copy standing for the reference geometry and the copy standing for the moved
  // geometry (either may be null): the reference is mapped with map_partner_geometry, the moved copy
  // with map_moved_geometry.
  void note_link_copies(ZRV2_h_node* link, ZRV2_copy_geometry* reference, ZRV2_copy_geometry* moved);
};

// The support of a spoke link: SYMMETRY gives a symmetry support; PATTERN a linear-pattern support
// when the star's third-spoke geometry is a LINEAR_PATTERN, else a circular-pattern one; any other
// link (or null) gives null. The caller owns the result (zrv2_make_star_support).
ZRV2_star_support* zrv2_star_support_new(ZRV2_h_node* link);
