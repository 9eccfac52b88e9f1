#include "resolve/circle_side_alignment.h"

// PROVISIONAL: the closed-form circle-side test (geometry relation of a circle against a line,
// ellipse or curve) is not built; the test does not pass and the refresh keeps its alignment.
int zrv2_circle_side_test(ZRV2_d_node* /*node*/, int /*alignment*/) { return 0; }

// PROVISIONAL: the circle-side decision is not built; the alignment is kept as it is.
int zrv2_circle_side_alignment(ZRV2_d_node* /*node*/, int alignment) { return alignment; }
