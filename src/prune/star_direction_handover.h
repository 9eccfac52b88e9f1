#pragma once
// A line tied alike to both halves of a mirrored pair of point-like geometries (two points on it, or
// two mirrored circles it touches from one side) runs along the pair's joining line. Its right angle
// to the axis and the star's direction part (the joining line perpendicular to the axis) then state
// one fact: the rule that adds the right angle makes the star give up that part in the same step, so
// the model carries it once.

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_star_node;

// `spoke` is a SYMMETRY spoke of the pair's star, `line` the shared line, `axis` the star's axis.
// Adds PERPENDICULAR (line, axis) to `list` and reduces the star once (3 -> 1, or 2 -> released) when
// the star's mirrored geometries are points or circles and the star still carries its direction
// part. Answers 1 when the right angle was added; 0 (nothing changed) when the star has no direction
// part left (it is known elsewhere, so the right angle would repeat it), when its ends are of another
// kind (an ellipse star's direction part is its orientation, not its joining line), or when the
// constraint cannot be made.
int zrv2_hand_star_direction_to_right_angle(ZRV2_d_node* spoke, ZRV2_g_node* line, ZRV2_g_node* axis,
                                            ZRV2_d_node_list* list);

// The same fact where the line's right angle to the axis is stated already, by one constraint of the
// application on the line: a PERPENDICULAR to the axis's class, or a PARALLEL or PERPENDICULAR to a
// line whose direction is held against the axis without the line (both fixed, or tied directly to
// the axis). The star gives up its direction part and records that constraint as the one it was
// handed to, so that a star found implied whole later takes the stated right angle with it. Internal
// constraints are not taken: rules that added them may release them again as implied by the star.
// Answers 1 when the star was reduced; 0 (nothing changed) when no such constraint is found or the
// star has no direction part.
int zrv2_hand_star_direction_to_stated_angle(ZRV2_d_node* spoke, ZRV2_g_node* line, ZRV2_g_node* axis);

// Releases with PRUNED the star, found implied whole by other relations, together
// with the right angle its directional part was handed to, if any: that right angle restated part
// of the star, so it is implied as well and left alone would state that part a second time.
// Answers 1 when the star was released (the right angle follows where it can be released).
int zrv2_prune_implied_star(ZRV2_star_node* star);
