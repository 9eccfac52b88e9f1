// Lines of circular patterns kept in step with the pattern centre after their placement.

#include "nodes/geometry_node.h"

// PROVISIONAL: not built yet.
int ZRV2_g_node::settle_pattern_line() { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::slide_line_to_pattern_centre() { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::slide_line_to_pattern_distance() { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::keep_pattern_line_offset() { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::align_line_to_pattern_point() { return 0; }
// PROVISIONAL: not built yet.
ZRV2_g_node* ZRV2_g_node::circular_pattern_of() { return nullptr; }
// PROVISIONAL: not built yet.
ZRV2_g_node* ZRV2_g_node::circular_pattern_centre_of() { return nullptr; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::has_only_star_positional_constraints() { return 0; }
