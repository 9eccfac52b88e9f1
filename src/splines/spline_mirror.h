#pragma once
// The mirror record of two splines whose axis symmetry is released because their definitions mirror
// each other (same definition, mirrored defining points): the first spline is the source, the second
// its partner, and the axis line is kept with them. Setting the record up links the two definitions
// as mirror images, so the released symmetry goes on holding through them:
//  - each pair of corresponding defining geometries (interpolation points, the auxiliary lines of
//    direction conditions) is made symmetric about the axis unless something relates them already;
//  - the variables of corresponding conditions are equated (lengths equal, curvatures opposite);
//  - the partner's derivative conditions take the mirror image of the source's targets, their own
//    constraints are released PRUNED (the source's and the links now imply them), and the partner is
//    regenerated from that mirrored definition.
// Splines on control points are mirrored by their control points alone; their record links nothing.
// The record owns nothing; what it adds lives in the dimension system's lists.

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_spline_g_node;

struct ZRV2_spline_mirror_record {
  ZRV2_spline_g_node* source = nullptr;   // the first end of the symmetry; not owned
  ZRV2_spline_g_node* partner = nullptr;  // the second end, regenerated from the mirror image; not owned
  ZRV2_g_node* axis = nullptr;            // the symmetry's axis line; not owned
};

// The record of a SYMMETRY star between two splines, read from one of its spokes; every field null
// when the spoke does not mirror two splines about an axis.
ZRV2_spline_mirror_record zrv2_spline_mirror_record_of(ZRV2_d_node* spoke);

// Links the record's two definitions as above; 1 when anything was added, released or moved.
int zrv2_set_up_spline_mirror(const ZRV2_spline_mirror_record& record);
