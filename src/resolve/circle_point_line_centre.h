#pragma once
// A circle of free size through a point P, touching a line and with its centre at a distance from a
// point Q (circle_three_records.cpp). Kept apart from the record's own members so that adding them
// does not touch the widely included record header.

class ZRV2_resolve_record;
class ZRV2_transform_2d;

// The configuration code of the current circle: 1 + [cross(O - Q, w) > 0] + 2 [(P - O) . w > 0],
// O the centre, w the line's direction; -1 when a record does not fit.
int zrv2_classify_circle_pl_centre(ZRV2_resolve_record& point, ZRV2_resolve_record& line, ZRV2_resolve_record& centre);
// Places the circle the code names (code 0: the one the current circle's code names); adds to t and
// answers 2 placed with a second solution, 1 placed alone, 0 none (t untouched).
int zrv2_place_circle_pl_centre(ZRV2_resolve_record& point, ZRV2_resolve_record& line, ZRV2_resolve_record& centre,
                                int code, ZRV2_transform_2d& t);
