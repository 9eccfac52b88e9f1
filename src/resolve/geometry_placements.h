#pragma once
// Placements of closed-form resolution used by the geometry moves: motions that carry one geometry
// onto another, accumulated into a caller's transform. The geometry members live on ZRV2_geometry
// (translation_onto, transform_onto, transform_to_mirror_of, rotate_* and the radius changes); the
// free placements are below, including the guided placements that carry a third geometry along.

class ZRV2_geometry;
class ZRV2_transform_2d;

// Rotation (when the flag is set) and translation carrying line G onto line g.
void zrv2_place_line_onto(ZRV2_geometry* line, ZRV2_geometry* target, int flag, ZRV2_transform_2d& t);
// reference point(g) - reference point(G) added to the translation, for a point or circle G.
void zrv2_point_translation_onto(ZRV2_geometry* geometry, ZRV2_geometry* target, ZRV2_transform_2d& t);
// Placements that must also carry a third geometry t onto t2; true when the misfit is below the
// linear resolution.
bool zrv2_place_point_with_third(ZRV2_geometry* geometry, ZRV2_geometry* target, ZRV2_geometry* third,
                                 ZRV2_geometry* third_target, int flag, ZRV2_transform_2d& t);
bool zrv2_place_point_with_third_line(ZRV2_geometry* geometry, ZRV2_geometry* target, ZRV2_geometry* third,
                                      ZRV2_geometry* third_target, int flag, ZRV2_transform_2d& t);
bool zrv2_place_line_with_third(ZRV2_geometry* line, ZRV2_geometry* target, ZRV2_geometry* third,
                                ZRV2_geometry* third_target, int flag, ZRV2_transform_2d& t);
bool zrv2_place_line_with_third_line(ZRV2_geometry* line, ZRV2_geometry* target, ZRV2_geometry* third,
                                     ZRV2_geometry* third_target, int flag, ZRV2_transform_2d& t);
// The fitted placement of a set onto g; true when placed.
bool zrv2_place_set_onto(ZRV2_geometry* set, ZRV2_geometry* target, ZRV2_transform_2d& t);
