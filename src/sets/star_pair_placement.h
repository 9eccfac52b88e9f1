#pragma once
// Placements of one geometry in which a star spoke takes part: the pattern node placed from two of
// its instances, and the two-record pairs of a star spoke with a distance, an angle, a concentric
// link or a second spoke. Records follow the two-link conventions: A the moved copy, B the reference
// (the star partner or the star's first end), C the auxiliary geometry (axis, pattern geometry or
// the star's second end), the pattern or spoke data, the value and end flag of an ordinary link.
// Every routine writes A's motion into out and answers 2 placed, 1 placed at a lower level, 0 not
// possible (out then holds nothing the caller should apply).

class ZRV2_resolve_record;
class ZRV2_transform_2d;

// Star state bits of a spoke: the positional part (bit 1) and the directional part (bit 2).
constexpr int kStarPositional = 1;
constexpr int kStarDirectional = 2;

// The pattern node A (LINEAR_PATTERN or CIRCULAR_PATTERN) from the star's first end B and second end
// C, the member routine chosen by the pattern, B's kind and the star's parts; a circular pattern
// whose step is already known only places its centre.
int zrv2_place_pattern_node(ZRV2_resolve_record& r, int star_bits, int value_known, ZRV2_transform_2d& out);

// Pattern node (record `node`, members B and C) with a second record of the pattern geometry.
// Distance: a circular pattern's centre on the members' axis, at the record's distance (the solution
// word chooses), its step from the members. Angle: a linear pattern turned by the record, its step
// from the members. Concentric: a circular pattern's centre onto the record's partner, its step from
// the members. Two pattern-node spokes: a linear pattern from two pairs of line members, a circular
// one centred where the pairs' axes cross (its step kept when known).
int zrv2_place_pattern_node_distance(ZRV2_resolve_record& node, ZRV2_resolve_record& distance, int solution,
                                     ZRV2_transform_2d& out);
int zrv2_place_pattern_node_angle(ZRV2_resolve_record& node, ZRV2_resolve_record& angle, ZRV2_transform_2d& out);
int zrv2_place_pattern_node_concentric(ZRV2_resolve_record& node, ZRV2_resolve_record& concentric,
                                       ZRV2_transform_2d& out);
int zrv2_place_pattern_node_two(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, int value_known,
                                ZRV2_transform_2d& out);

// A pattern instance (record `pattern`: partner B, pattern geometry C) with a second link: turned by
// an angle record, then carried to its pattern position; a line turned by a circular pattern, then
// moved by a distance record; turned by one pattern spoke (its directional part), then carried to
// the position of another (`position`, its positional part).
int zrv2_place_angle_pattern(ZRV2_resolve_record& pattern, ZRV2_resolve_record& angle, ZRV2_transform_2d& out);
int zrv2_place_distance_pattern(ZRV2_resolve_record& pattern, ZRV2_resolve_record& distance, ZRV2_transform_2d& out);
int zrv2_place_pattern_pattern(ZRV2_resolve_record& direction, ZRV2_resolve_record& position, ZRV2_transform_2d& out);

// An equal-relative-transform end (record `spoke`: partner B, relative transform C; the end flag set
// for the star's first end, which takes the inverse transform) with a distance (turned like the image,
// then placed by the distance) or an angle (turned by the angle, then onto the image).
int zrv2_place_distance_relative_end(ZRV2_resolve_record& spoke, ZRV2_resolve_record& distance, ZRV2_transform_2d& out);
int zrv2_place_angle_relative_end(ZRV2_resolve_record& spoke, ZRV2_resolve_record& angle, ZRV2_transform_2d& out);

// A symmetry axis (record `axis`: the star's two ends B and C) with a distance (onto the ends'
// bisector, then at the distance) or an angle (turned by the angle, then through the ends' pair).
int zrv2_place_distance_axis(ZRV2_resolve_record& axis, ZRV2_resolve_record& distance, ZRV2_transform_2d& out);
int zrv2_place_angle_concentric(ZRV2_resolve_record& axis, ZRV2_resolve_record& angle, ZRV2_transform_2d& out);

// A geometry held by a SYMMETRY spoke (record `mirror`: A moved, B the mirror partner, C the axis)
// and a second record `other` of the same moved body (a distance, or the second spoke of a pair).
// The copies the two records move may be different geometries of one rigid set.
// Mirror with a distance where the spoke holds only the mirror direction (the spoke is angular or
// its star has lost its positional part): a point-like A lies on the line through B across the
// axis, a directed A is turned to the mirror direction; the distance then places the body.
int zrv2_place_distance_mirror(ZRV2_resolve_record& mirror, ZRV2_resolve_record& other, int solution,
                               ZRV2_transform_2d& out);
// Mirror with a distance where the star still holds the positional part: a point-like A goes onto
// the mirror image of B and the body turns about it to meet the distance (the solution word chooses);
// a directed A becomes the full mirror image of B and the body slides along it so that a point held
// by the distance meets it. 0 when the distance cannot then be met.
int zrv2_place_distance_mirror_star(ZRV2_resolve_record& mirror, ZRV2_resolve_record& other, int solution,
                                    ZRV2_transform_2d& out);
// Two mirror spokes of a point-like body without their positional parts: A on both lines across
// the axes through the partners.
int zrv2_place_mirror_mirror_point(ZRV2_resolve_record& first, ZRV2_resolve_record& second, int solution,
                                   ZRV2_transform_2d& out);
// Two mirror spokes of which `direction` holds only the mirror direction: the body is turned to it,
// then carried so that the other spoke's A lies at the mirror position of its partner.
int zrv2_place_mirror_mirror(ZRV2_resolve_record& direction, ZRV2_resolve_record& position, ZRV2_transform_2d& out);
