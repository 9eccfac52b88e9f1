#pragma once
// The axis-end configurations of an ellipse (zrv2_prune_ellipse_configurations, declared with the
// rule library): the record of the points known to sit at the four axis ends, and the sub-rules
// that work on it. Every sub-rule works in adding mode when the record has a list (it adds the
// implied internal constraints there) and in pruning mode when it has none (it releases implied
// constraints PRUNED).

class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_p_node;

// One ellipse's quarter points: Qi at parameter i pi/2 (0 and pi end the first axis, pi/2 and
// 3 pi/2 the second). Local to one call; it owns nothing.
struct ZRV2_ellipse_quarter_points {
  ZRV2_g_node* ellipse = nullptr;
  ZRV2_g_node* centre = nullptr;     // the internal centre point of the ellipse's offset root, or none
  unsigned mask = 0;                 // bit i: quarter point i found
  ZRV2_d_node_list* list = nullptr;  // where added constraints go; null in pruning mode
  ZRV2_g_node* points[4] = {nullptr, nullptr, nullptr, nullptr};
  ZRV2_p_node* parameters[4] = {nullptr, nullptr, nullptr, nullptr};  // of the COINCIDENT putting Qi on E

  // The record for ellipse e (centre found, slots empty).
  void fill(ZRV2_g_node* e, ZRV2_d_node_list* added);
  void clear();
  void recompute_mask();
};

// The POINTs COINCIDENT with the ellipse at a free help parameter on an axis end, in stack order,
// one per slot; the record is emptied when two of them (or one and the centre) are of one class.
void zrv2_collect_ellipse_quarter_points(ZRV2_ellipse_quarter_points& r);
bool zrv2_ellipse_quarter_points_valid(const ZRV2_ellipse_quarter_points& r);
// Both modes of one ellipse; the number of constraints added.
int zrv2_prune_ellipse_configurations_at(ZRV2_ellipse_quarter_points& r);
// A line tangent to the ellipse through Q: PERPENDICULAR (kind 5, first axis) or PARALLEL (kind 4,
// second axis) to it. *flag: the ellipse has TANGENT constraints. 1 when one was added.
int zrv2_ellipse_axis_end_tangent_line(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* q, int kind, int* flag);
// A line through quarter point P and X (the other end of the axis, or the centre) is the axis.
int zrv2_ellipse_axis_line(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* p, ZRV2_g_node* x, int kind);
// A circle through both ends of an axis and tangent to the ellipse is concentric with it.
int zrv2_ellipse_axis_circle(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* x, ZRV2_g_node* y);
// Ellipses of the identity cluster or concentric with this one sharing axis ends: PARALLEL and
// equal radii added, or the shared points' COINCIDENTs pruned once those are known.
int zrv2_ellipse_shared_axis_points(ZRV2_ellipse_quarter_points& r);
// Pruning-mode tests.
void zrv2_ellipse_parallel_chords(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c,
                                  ZRV2_g_node* d);
void zrv2_ellipse_equal_chords(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* q0, ZRV2_g_node* q1, ZRV2_g_node* q2,
                               ZRV2_g_node* q3);
void zrv2_ellipse_chord_crossing_symmetry(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* a, ZRV2_g_node* b,
                                          ZRV2_g_node* c, ZRV2_g_node* d);
void zrv2_ellipse_chord_midpoint_line(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c,
                                      ZRV2_g_node* d);
void zrv2_ellipse_chord_axis_symmetry(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c,
                                      ZRV2_g_node* d);
void zrv2_ellipse_axis_parallel_tangent(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* z,
                                        int* flag);
void zrv2_ellipse_concentric_tangent_circle(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* q, int* flag);
void zrv2_ellipse_equal_distance_rectangle(ZRV2_ellipse_quarter_points& r, ZRV2_g_node* q, int* flag);
// The third geometry (axis) of p's first SYMMETRY star whose partner is in q's class; null when none.
ZRV2_g_node* zrv2_symmetry_axis_of_pair(ZRV2_g_node* p, ZRV2_g_node* q);
