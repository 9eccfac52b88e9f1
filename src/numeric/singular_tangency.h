#pragma once
// The coincidence factory's search for a singular tangency: a point P coincident with a geometry A
// and with a geometry B that is tangent to A. Where the configuration holds in the current
// positions, the coincidence of P with A gets one singular tangent row (numeric/singular_tangent_rows.h)
// in place of its ordinary row, and the coincidences it answers for are marked so that the factory
// does not treat them again. The work record refers to the graph and owns nothing.

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_matrix_row;
class ZRV2_subdiagram;

struct ZRV2_singular_tangency {
  ZRV2_subdiagram* subdiagram = nullptr;
  ZRV2_g_node* point = nullptr;               // P
  ZRV2_g_node* first = nullptr;               // A: the other end of the coincidence being treated
  ZRV2_g_node* second = nullptr;              // B: tangent to A
  ZRV2_h_node* first_coincidence = nullptr;   // end link at P of the coincidence being treated
  ZRV2_h_node* second_coincidence = nullptr;  // end link at P of P's coincidence with B's class
  ZRV2_h_node* tangency = nullptr;            // end link of the tangency between A and B (at A's side)
};

// The first configuration through `link` (a COINCIDENT's end link at P) that holds in the current
// positions, into `out`; false when there is none.
bool zrv2_match_singular_tangency(ZRV2_subdiagram* subdiagram, ZRV2_h_node* link, ZRV2_singular_tangency& out);
// Whether the configuration holds in the current positions (by the kinds of A and B).
bool zrv2_singular_tangency_holds_now(const ZRV2_singular_tangency& r);
// Whether the kinds of A and B allow a singular tangent row (with the line-circle and circle-circle
// openness tests).
bool zrv2_tangency_kinds_allowed(const ZRV2_singular_tangency& r);
// A LINE tangent to a circle with P on both, where other coincidences already close the touch.
bool zrv2_line_circle_tangency_open(ZRV2_subdiagram* subdiagram, ZRV2_g_node* point, ZRV2_g_node* line,
                                    ZRV2_g_node* circle);
bool zrv2_circle_circle_tangency_open(ZRV2_g_node* point, ZRV2_g_node* first, ZRV2_g_node* second);
// Replaces P, A and B by their class representatives in the subdiagram and proves the coincidences
// (and, with a curve, the tangency) implied; false when one step fails.
bool zrv2_resolve_tangency_nodes(ZRV2_singular_tangency& r);
// The row of the configuration (null when its geometries do not allow one); marks the coincidences
// it answers for with F2, and with two curves the second with F1 too.
ZRV2_matrix_row* zrv2_create_singular_tangency_row(ZRV2_singular_tangency& r, int first_equation, ZRV2_flag& mark_1,
                                                   ZRV2_flag& mark_2);
// Steps 1 to 4 on one coincidence: search, resolution, refusals and the row.
ZRV2_matrix_row* zrv2_try_singular_tangency(ZRV2_subdiagram* subdiagram, ZRV2_h_node* link, int first_equation,
                                            ZRV2_flag& mark_1, ZRV2_flag& mark_2);
