#pragma once
// The hold of a dragged geometry: the kit-made fixed help point or help line tied to the dragged
// node, the fixing of the node itself, or the temporary size, offset and scale dimensions of a size
// drag. Help nodes are internal g_nodes in the system's unknown list, fixed, with a support record
// of their own; their constraints go to the system's kit-made constraint list. The dragged node's
// support record names its help point (or help line) as its partner and the help line that keeps
// its direction as its second node.

class ZRV2_g_node;
class ZRV2_idimension_system;
struct ZRV2_vector_2d;

// Builds the hold of a dragged node (support mode already 3) by drag type: 0 and 9 general, 1
// translation, 2-4 size, 5 offset distance, 6 scale factor, 8 transform and radius; others nothing.
void zrv2_build_drag_hold(ZRV2_g_node* node, int drag_type);

// Help point (mode 0) or help line (mode 1) of a dragged node, tied to it when `tie` is set (nodes
// of kinds above SET stay untied). Answers the help node when tied, else the set handle point made
// for a set (null for other kinds). Null for a null node or one outside a dimension system.
ZRV2_g_node* zrv2_make_support_point(ZRV2_g_node* node, int mode, int tie);

// Fixed help line keeping the direction of the node (of a set: its first member with a direction,
// made when missing), joined to it by a PARALLEL; none when that direction already reaches fixed
// geometry. With `class_flag` the line takes a new identity class and the node's direction class.
ZRV2_g_node* zrv2_make_support_line(ZRV2_g_node* node, int class_flag);

// Internal POINT member of the set at `position`, with new identity and location classes.
ZRV2_g_node* zrv2_make_set_point(const ZRV2_vector_2d& position, ZRV2_g_node* set, ZRV2_idimension_system* system);

// The set's first member with a direction; a new internal LINE member at (0, 0) along (1, 0) when
// it has none. Null when the node is no set.
ZRV2_g_node* zrv2_find_or_make_set_line(ZRV2_g_node* set);
