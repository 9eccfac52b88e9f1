#pragma once
// Whether contacts of one outside geometry with several pattern instances lie alike, judged from the
// current positions. A contact is described at the outside geometry's end (geometry A the outside
// geometry, geometry B the instance). Point instances are always alike; circle and ellipse instances
// are compared by the side of the contact; any other instance kind is never alike.

class ZRV2_geometry;
class ZRV2_resolve_record;

// Two contacts of an outside line: the two instances' centres lie strictly on one side of the line
// (farther than `linear_resolution` from it). 0 for an outside geometry that is no line.
int zrv2_contacts_alike_2(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second,
                          ZRV2_geometry* pattern_geometry, double linear_resolution);
// Three contacts of an outside circle: all three instances touch it from outside, or all from inside.
// 0 for an outside geometry that is no circle.
int zrv2_contacts_alike_3(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second,
                          const ZRV2_resolve_record& third, ZRV2_geometry* pattern_geometry, double linear_resolution);
