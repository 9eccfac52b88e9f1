#pragma once
// Predicates of the queue level from two or three constraints (ZRV2_g_node::
// constructive_resolution_level): degeneracies for which the closed-form placement has no unique
// answer, and the prerequisites of midpoint stars. None of them changes state.

class ZRV2_h_node;
class ZRV2_g_node;

// Partners of one defining class around a circle: 1 when the two contacts are distinct.
int zrv2_circle_contacts_distinct(ZRV2_h_node* la, ZRV2_h_node* lb);
// A LINE with partners of one equivalence class: 1 when the two contacts on the curve differ.
int zrv2_line_contacts_distinct(ZRV2_h_node* la, ZRV2_h_node* lb);
// Curve partners: 0 exactly when both links touch the same partner geometry at one point.
int zrv2_point_contacts_distinct(ZRV2_h_node* la, ZRV2_h_node* lb);
// The nodes a midpoint star needs before `node` can go: x = s, y = none; for a MIDSTAR_CEN star the
// star's other end and the first end of the star constraint (or its two ends). Set members are
// replaced by their sets.
void zrv2_midpoint_star_prerequisites(ZRV2_g_node* node, ZRV2_g_node* s, ZRV2_g_node** x, ZRV2_g_node** y);
// One of the prerequisites of the above still has a resolution method.
int zrv2_midpoint_star_pending(ZRV2_g_node* node, ZRV2_g_node* s);
// Two equal-distance links and a third LINE link that cross degenerately.
int zrv2_equal_distance_degenerate(ZRV2_h_node* la, ZRV2_h_node* lb, ZRV2_h_node* lc);
// All present nodes fixed or frozen, or each free one tied to two fixed ones by shared partners.
int zrv2_nodes_anchored(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d);
