#pragma once
// The singular tangency met through a mirror image, for the freedom analysis: a point A held on a
// geometry G1 (a coincidence) whose mirror partner B is held on a geometry G2, where the mirror
// image of G2 about the axis touches G1 at A. The tangency condition of A, G1 and the image of G2
// is written by the singular-tangent kernel and carried back through the reflection to G2 and to
// the axis.

class ZRV2_dimension_data;
class ZRV2_geometry;
struct ZRV2_derivative_context;

// The five contexts (A, B, G1, G2, the axis; each may be null and is reset) receive the derivatives
// of the tangency residual of A, G1 and the image of G2 about the axis line. B enters only through
// the mirror rows, so its entries stay 0. G1 and G2 are lines, circles or fixed-radius circles, not
// both lines; any other pair leaves every entry 0 and answers false.
bool zrv2_sym_pair_singular_tangent_derivatives(ZRV2_derivative_context* first_point,
                                                ZRV2_derivative_context* second_point, ZRV2_derivative_context* first,
                                                ZRV2_derivative_context* second, ZRV2_derivative_context* axis,
                                                ZRV2_dimension_data* first_data, ZRV2_dimension_data* second_data);
