#pragma once
// Services of the closed-form placement of a circle: the centre of a free circle placed on its offset
// line by the shortest move in minimum-move solving, the one retry after inverting the circle, and the
// check that a placement holds. None owns anything.

class ZRV2_dimension_data;
class ZRV2_g_node;
class ZRV2_geometry;
class ZRV2_h_node;
class ZRV2_resolve_record;
class ZRV2_transform_2d;

// Minimum-move placement of a centre held at a distance from a line. `own` is the centre link's record
// on a copy of the link's own geometry where it stood before any follow motion (A), with the line (B),
// the link's data, target value and sense. The circle copy (which a follow step may already have
// carried) is translated onto the foot of A's centre on the offset line the record asks for (its side
// as the distance placement takes it), so the centre slides across the line only, never along it.
// Writes the translation into `out` and answers 2; 0, with `out` untouched, when a geometry is missing,
// B is not a line or the value is not finite.
int zrv2_place_point_line_projected(ZRV2_geometry* circle_copy, ZRV2_resolve_record& own, ZRV2_transform_2d& out);

// When the circle allows inversion (the application's answer): inverts it (its current inversion mark)
// and lets every constraint on it work out its alignment again, so that records built afterwards take
// the tangency sides of the inverted circle; answers 1. Otherwise, and for a node that is not a CIRCLE
// or FIXED_RADIUS_CIRCLE, changes nothing and answers 0. Calling it twice restores the circle.
int zrv2_invert_circle_if_allowed(ZRV2_g_node* circle);

// One link of a circle placement as the check below reads it: the link, its far geometry, its
// constraint's data, sense and end flag, and whether it acts on the circle's centre.
struct zrv2_circle_link_check {
  ZRV2_h_node* link = nullptr;
  ZRV2_geometry* far = nullptr;
  ZRV2_dimension_data* data = nullptr;
  int sense = 0;
  int end = 0;
  bool on_centre = false;
};

// Whether a placement `out` holds, checked on copies of the links' own geometries moved by it: a
// circle among them keeps a positive radius, and every link on the circle's curve is satisfied (for a
// star set, only the links the circle itself owns); links on the centre are not checked.
bool zrv2_circle_placement_holds(ZRV2_g_node* circle, const zrv2_circle_link_check* links, int count,
                                 const ZRV2_transform_2d& out, ZRV2_g_node* star_set);
