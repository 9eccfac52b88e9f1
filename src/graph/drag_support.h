#pragma once
// Drag support of the graph analysis: the node-side services are members of ZRV2_g_node
// (drop_drag_support, refresh_dragged_shape, set_drag_type, make_support_record);
// this header holds the free ones.

class ZRV2_g_node;

// Gives the dragged node and the nodes that follow it through its RADIUS, MAJOR_RADIUS or
// MINOR_RADIUS dimensions support mode 5 and tells their attached nodes the drag type. A fixed
// node in support mode 5 is moved by the drag transform itself.
void zrv2_propagate_drag_support(ZRV2_g_node* node, int drag_type);

// Deactivates both end links of every constraint of the node (a help node whose hold is dropped).
void zrv2_deactivate_all_constraints(ZRV2_g_node* node);

// The part of letting a hold go that the compute passes do not need: a held node (support mode 3)
// that the hold of a rigid drag (types 0, 1, 8, 9) made fixed becomes free again. Help ties and
// temporary sizes are left as they are.
void zrv2_free_drag_fixed_node(ZRV2_g_node* node, int drag_type);
