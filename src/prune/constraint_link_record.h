#pragma once
// One end of a constraint handed to the geometry tests of closed-form resolution as a resolve record,
// and the side tests the over-definition rules run on such records.

class ZRV2_h_node;
class ZRV2_resolve_record;

// Fills the record for the end link: geometry A the geometry of the link's owner, geometry B that of
// the partner link's owner, the constraint's dimension data, a_first 1 when the link is the
// constraint's first end link, and the constraint's alignment (also returned). The caller clears the
// record and sets its usable flag first. A link without a constraint, partner or geometry leaves the
// record as it is and answers 0.
int zrv2_describe_constraint_link(ZRV2_h_node* link, ZRV2_resolve_record* record);

// Two described tangencies of one circle (geometry A of both records): true when the two contacts lie
// on opposite sides of the circle's centre, that is the unit vectors from the centre to the contacts
// have a dot product at most minus the angular resolution. A contact is the help point of the
// tangency on the circle when its data carries one, else the point of the circle nearest the other
// geometry. False for anything but a circle A, or a contact at the centre.
bool zrv2_tangents_on_opposite_sides(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second);

// Two described tangencies of two circles (geometry A of each record): true when the two contacts lie
// on one side of the line through the circles' centres, that is the crosses of the unit vectors from
// each centre to its contact with the unit vector between the centres have a product above the
// angular resolution. False for centres closer than the linear resolution, or anything but circles.
bool zrv2_tangencies_same_side_of_centres(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second);

// Two described tangencies of circles with one line (geometry A of each record the circle): true when
// the unit vectors from each centre to its contact have a dot product of at least 0, the circles
// touching the line from one side. False for anything but circles, or a contact at the centre.
bool zrv2_tangencies_same_side(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second);
// Two described tangencies of two circles with one line: true when the contacts lie on opposite
// sides of the line through the circles' centres (the crosses of centre-to-contact with the unit
// vector between the centres have a product below minus the square of the linear resolution). False
// for centres closer than the linear resolution, or anything but circles.
bool zrv2_tangent_points_opposite(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second);
