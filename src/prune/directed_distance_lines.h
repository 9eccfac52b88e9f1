#pragma once
// Internal direction-distance lines: a DISTANCE that the application measures along a fixed
// direction, square to a reference line or along one is rebuilt before an evaluation from two
// internal helper lines square to the measuring direction, one through the measured point of each
// end, each tied to its end by a support constraint, a direction line that fixes their direction,
// and a directed constraint between them. The helper lines follow their ends through their
// internal geometry; everything made here is kit-made and goes when the system's cache is dropped.

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_idimension_system;
class ZRV2_node_list;
struct ZRV2_vector_2d;

// The system's application list and then its candidate list.
void zrv2_prepare_dir_dist_lines(ZRV2_idimension_system* system);
// Rebuilds every directed DISTANCE of `list` (in list order, first end link active, not rebuilt yet)
// into `system`'s kit-made lists; 1 when at least one was rebuilt.
int zrv2_build_dir_dist_lines_for_list(ZRV2_idimension_system* system, ZRV2_d_node_list* list);
// A distance measured along `direction` (code: the distance's direction code, 0 unsigned, 1 signed
// along `direction`, 2 signed against it). Null when nothing was built (another code, a zero
// direction, no measurable ends); else the directed constraint.
ZRV2_d_node* zrv2_build_fixed_direction_distance(ZRV2_d_node* distance, const ZRV2_vector_2d& direction, int code);
// A distance measured square to (helper kind PARALLEL) or along (PERPENDICULAR) the reference line;
// with code 2 along a reversed companion of it.
ZRV2_d_node* zrv2_build_line_relative_distance(ZRV2_d_node* distance, ZRV2_g_node* reference, int helper_kind,
                                               int code);
// A new internal helper LINE for end `end` (1 first, 0 second) of `distance`, placed by its internal
// geometry, at evaluation level `level`, in `list`: through the end's measured point square to the
// measuring direction, or, where the end holds a help point of the distance that the solver may not
// move, through the end's point at that help point along the end's tangent there.
ZRV2_g_node* zrv2_make_dir_dist_line(ZRV2_d_node* distance, int end, int reverse, int level, ZRV2_node_list* list);
// As zrv2_make_dir_dist_line; and when the end already has a LINE through the helper line's point,
// joined to it by a COINCIDENT and held PARALLEL to `direction_line`, the helper line is put on that
// line by an internal COINCIDENT (with its implied parallel) and `support` gets the end's COINCIDENT,
// which ties the helper line to the end from then on. `support` is null otherwise.
ZRV2_g_node* zrv2_make_dir_dist_line_from(ZRV2_g_node* direction_line, int level, ZRV2_node_list* list,
                                          ZRV2_d_node* distance, int end, int reverse, ZRV2_d_node** support);
// The first ordinary fixed LINE of the system's unknown list without a support mode that is square
// to `direction` (kind PERPENDICULAR) or runs along it the same way (PARALLEL), within the angular
// resolution; null when there is none. In a move evaluation a line the caller moves is judged at
// its moved place (and left where it was).
ZRV2_g_node* zrv2_find_direction_line(ZRV2_idimension_system* system, const ZRV2_vector_2d& direction, int kind);
// The directed constraint between the helper lines, their supports to the distance's ends and, with
// `add_direction`, a constraint of `helper_kind` from the direction line to helper line 1 (to helper
// line 2 when helper line 1 stands at a held help point of a fixed ordinary end, which places it
// whole). The directed constraint takes the distance's value-sign flag. With a nonzero direction
// code it is released PRUNED in favour of a pattern step.
// `support_1` / `support_2`: an end's own constraint to the line lent to its helper line, which
// ties that helper line to the end in place of a new support; null for a new support.
ZRV2_d_node* zrv2_make_directed_constraint(ZRV2_g_node* help_1, ZRV2_g_node* help_2, ZRV2_g_node* direction_line,
                                           ZRV2_d_node* distance, int add_direction, ZRV2_d_node* support_1,
                                           ZRV2_d_node* support_2, ZRV2_node_list* list, int helper_kind, int code);
// The pattern step of a signed directed constraint: a kit-made linear pattern along the direction
// line (held PARALLEL to it) whose step is the constraint's value, and a PATTERNED constraint of
// multiplier 1 from helper line 1 to helper line 2 through it; the directed constraint is released
// PRUNED and its status follows the PATTERNED one, which takes the source distance's value-sign
// flag. Null when nothing could be made.
ZRV2_d_node* zrv2_make_pattern_step(ZRV2_d_node* directed, ZRV2_g_node* direction_line, ZRV2_node_list* list);
// The side codes of `distance` handed to `directed`, the constraint between its helper lines: a
// code chooses a side of its end's own direction, so where the end runs against its helper line at
// the measured point (a line, a circle's anticlockwise tangent, a curve's tangent at the help point)
// the code is flipped. Ends without a local direction keep their codes.
void zrv2_adjust_side_codes(ZRV2_d_node* distance, ZRV2_d_node* directed);
