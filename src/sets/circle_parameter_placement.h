#pragma once
// Closed-form placement of a circle whose radius is free by a constraint whose contact point on the
// circle sits at a fixed curve parameter (its help point, held by a PARAMETER_VALUE) and one more
// constraint. The contact direction from the centre is then known, so the first constraint puts the
// centre on a ray through its partner and ties the radius to the distance along it; the second one
// picks the place on that ray.

class ZRV2_resolve_record;
class ZRV2_transform_2d;

// `held`: A the circle, B the first constraint's partner, the constraint's data, dimension value and
// sense. Either B is point-like (a point, or a circle met at its centre line) and the help point is on
// A; or B is a curve with the help point on it, the contact fixed on the curve: the centre then runs
// on the curve's normal there (on either side) with the radius tied to its distance from the contact,
// and at a corner of the curve the radius stays and the centre keeps its distance from the corner.
// `other`: A the circle, B the second partner (point-like or a line). With `other_on_centre` set it
// ties the centre: |centre - B| (or the centre's distance from B's line) is |value|. Otherwise it is a
// rim relation with the dimension value and sense, like the first.
// Of the places that satisfy both (at most four), the one nearest the circle's current centre is taken;
// the translation and the radius change go into `out` and the answer is 2. 0, with `out` untouched,
// when a geometry or the help point is missing, a partner is of another kind, the contact direction is
// along the line that should fix the place, or no place with a positive radius exists (at a corner:
// none whose centre has its foot at the corner).
int zrv2_place_circle_parameter_value(ZRV2_resolve_record& held, ZRV2_resolve_record& other, int other_on_centre,
                                      ZRV2_transform_2d& out);
