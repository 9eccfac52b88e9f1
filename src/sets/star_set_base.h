#pragma once
// Base of the star sets: sets that resolve a group of star-linked nodes together and keep, per end
// link, their own copies of the geometries the link runs between. Solution codes asked inside a star
// set hand each link's reference copy and moved copy to the set before they measure.

class ZRV2_copy_geometry;
class ZRV2_h_node;

class ZRV2_star_set_base {
 public:
  virtual ~ZRV2_star_set_base() = default;
  // Told, per link, the copy standing for the reference geometry and the copy standing for the moved
  // geometry (either may be null); the set may retarget the copies onto its own per-link geometry.
  virtual void note_link_copies(ZRV2_h_node* link, ZRV2_copy_geometry* reference, ZRV2_copy_geometry* moved);
};
