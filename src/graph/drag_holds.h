#pragma once
// The hold of a dragged geometry: the kit-made fixed help point or help line tied to the dragged
// node, the fixing of the node itself, or the temporary size, offset and scale dimensions of a size
// drag. Help nodes are internal g_nodes in the system's unknown list, fixed, with a support record
// of their own; their constraints go to the system's kit-made constraint list. The dragged node's
// support record names its help point (or help line) as its partner and the help line that keeps
// its direction as its second node.

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_idimension_system;
struct ZRV2_vector_2d;

// Builds the hold of a dragged node (support mode already 3) by drag type: 0 and 9 general, 1
// translation, 2-4 size, 5 offset distance, 6 scale factor, 8 transform and radius; others nothing.
void zrv2_build_drag_hold(ZRV2_g_node* node, int drag_type);

// The node-side operations are members of ZRV2_g_node (defined in drag_holds.cpp):
//
// register_drag (drag type, mode): the node's support mode becomes `mode` (1 under the system's drag
//   flag, else 2); a free node with a direction dragged by translation, outside a fixed set, gets a
//   help line (make_support_line with class flag 0) so that it stays parallel to itself.
// prepare_drag_support (drag type, visit flag): nothing for internal kinds; support mode 4 (left
//   alone) for a node that is anchored or lies in a set with a fixed SPLINE and is not yet visited;
//   otherwise support mode 3 and the hold by drag type (zrv2_build_drag_hold).
// make_support_point (mode, tie): help point (mode 0) or help line (mode 1) of a dragged node, tied
//   to it when `tie` is set (nodes of kinds above SET stay untied). Answers the help node when tied,
//   else the set handle point made for a set (null for other kinds). Null for a node outside a
//   dimension system.
// make_support_line (class flag): fixed help line keeping the direction of the node (of a set: its
//   first member with a direction, made when missing), joined to it by a PARALLEL; none when that
//   direction already reaches fixed geometry. With the flag the line takes a new identity class and
//   the node's direction class.
// support_parameter (): the parameter of a curve's help point: for a rigid spline the first
//   condition on a point lying farther than the parameter tolerance from every discontinuity (the
//   last such condition when none does, 0 when there is none); otherwise, without discontinuities,
//   (low + high) x 0.43265345 (an unbounded curve has high = low + period); with one, the middle of
//   the shorter side (the upper side when both are equal); with more, the middle of the first two.

// Internal POINT member of the set at `position`, with new identity and location classes.
ZRV2_g_node* zrv2_make_set_point(const ZRV2_vector_2d& position, ZRV2_g_node* set, ZRV2_idimension_system* system);

// The set's first member with a direction; a new internal LINE member at (0, 0) along (1, 0) when
// it has none. Null when the node is no set.
ZRV2_g_node* zrv2_find_or_make_set_line(ZRV2_g_node* set);

// add_minimum_distance_support (held): minimum-distance hold of a released dragged node: a value-0
//   minimum distance joins `held` (null: the node itself, or for a set a new set handle point) to the
//   node's help point, so the node stays as near its drag target as the constraints allow. A POINT,
//   CIRCLE or FIXED_RADIUS_CIRCLE without a help point first gets an untied one at its reference
//   point. The help point takes new classes; both ends are queued for resolution again with support
//   value 2. Answers the constraint, or null for a node outside a dimension system or one no help
//   point can be made for.
// turn_help_line_into_point (): a help line becomes a help POINT one unit along the line from its
//   base point, with new identity and location classes and no direction class. Answers 1 when turned,
//   0 for anything but a LINE.

// The support constraint of `kind` (active) that joins a help node to the node it holds; null when
// none.
ZRV2_d_node* zrv2_support_constraint_of(ZRV2_g_node* help, int kind);
