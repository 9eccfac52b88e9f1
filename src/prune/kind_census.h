#pragma once
// Kind questions an over-definition run asks of a system's unknown list once, so that rules whose
// geometry the model lacks can be passed over. Each walk covers the sets' members, stops at the
// first answer it can give and allocates nothing while fewer than 16 member lists wait.

class ZRV2_g_node_list;

// True when the list, its sets' members included, holds a node that is not a POINT, a LINE or a set:
// a circle of either kind, an ellipse, a free-form or offset curve, or any node whose geometry the
// answer cannot rule out (patterns, stars, variables). False for a null or empty list. The pass makes
// points and lines only, so a false answer at its start holds to its end.
bool zrv2_may_hold_curves(ZRV2_g_node_list* list);

// True when the list, its sets' members included, holds a LINE node.
bool zrv2_holds_line(ZRV2_g_node_list* list);

// True when the list, its sets' members included, holds at least two LINE nodes.
bool zrv2_holds_two_lines(ZRV2_g_node_list* list);
