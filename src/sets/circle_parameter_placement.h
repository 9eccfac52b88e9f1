#pragma once
// Closed-form placement of a circle whose radius is free by a constraint whose contact point on the
// circle sits at a fixed curve parameter (its help point, held by a PARAMETER_VALUE) and one more
// constraint. The contact direction from the centre is then known, so the first constraint puts the
// centre on a ray through its partner and ties the radius to the distance along it; the second one
// picks the place on that ray.

class ZRV2_resolve_record;
class ZRV2_transform_2d;

// `held`: A the circle, B the first constraint's partner (point-like only: a point, or a circle met
// at its centre line), the constraint's data (with the help point on A), dimension value and sense.
// `other`: A the circle, B the second partner (point-like or a line). With `other_on_centre` set it
// ties the centre: |centre - B| (or the centre's distance from B's line) is |value|. Otherwise it is a
// rim relation with the dimension value and sense, like the first.
// Of the places that satisfy both (at most two), the one nearest the circle's current centre is taken;
// the translation and the radius change go into `out` and the answer is 2. 0, with `out` untouched,
// when a geometry or the help point is missing, a partner is of another kind, the contact direction is
// along the line that should fix the place, or no place with a positive radius exists.
int zrv2_place_circle_parameter_value(ZRV2_resolve_record& held, ZRV2_resolve_record& other, int other_on_centre,
                                      ZRV2_transform_2d& out);
