#pragma once
// Side tests over described tangencies (resolve records from zrv2_describe_constraint_link, geometry
// A the circle, geometry B the line or circle it touches). A contact is the tangency's help point on
// the circle where it has one, else the circle's point nearest the other geometry, in the current
// positions. Products of signed distances are compared with the square of the linear resolution of
// the first circle's context. Every test answers false when a record is not of a circle.

class ZRV2_geometry;
class ZRV2_resolve_record;

// Two circles touching one line: false when their centres are closer than the linear resolution;
// else true when the contacts lie strictly on one side of the line of centres.
bool zrv2_tangents_touch_same_side(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second);
// The two contacts lie on opposite sides of the line (or on it).
bool zrv2_contacts_on_opposite_sides(ZRV2_geometry* line, const ZRV2_resolve_record& first,
                                     const ZRV2_resolve_record& second);
// Line a touches circles 1 and 2 (records r1, r2), line b touches circles 3 and 4 (r3, r4): each line's
// contacts lie strictly on one side of its line of centres, and those sides are opposite once both
// lines of centres are taken in one direction.
bool zrv2_tangent_lines_on_opposite_sides(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                          const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4);
// One circle X touching circles c1 and c2 (records with A = X, B = c1 and c2): the contacts on X lie
// on opposite sides of the line (or on it), and both strictly on one side of the line through the
// centres of c1 and c2.
bool zrv2_tangencies_mirror_about_line(ZRV2_geometry* line, const ZRV2_resolve_record& first,
                                       const ZRV2_resolve_record& second);
