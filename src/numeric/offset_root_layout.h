#pragma once
// Offsets of lines and circles in the numerical rows. The rows write an offset curve's entries in
// the frame layout of an offset ellipse: translation (0, 1), clockwise turn about the context's
// reference point (2), the two radii (3, 4) and the offset distance (5). An offset's record holds
// its root's freedoms followed by the distance, and a line (shift along its left normal, turn) or a
// circle (centre, radius) is no frame: the scatter folds the frame entries into the root's freedoms.

class ZRV2_g_node;
class ZRV2_matrix_row;
struct ZRV2_derivative_context;

// The derivative slot of an offset's distance over a root of `root_kind`: 5 after the frame of an
// ellipse, a line or a circle (of free or fixed radius), 3 after the three freedoms of other curves.
int zrv2_offset_distance_slot(int root_kind);

// For an offset (of an offset ...) of a line or circle carried by its own record in the row's
// subdiagram: `entries` and `limits` (kDerivativeContextFreedoms each) := the context's derivatives
// and step limits in the record's layout, the root's freedoms followed by the distance, with the
// root record's reversed line sense and rotation applied. False (nothing written) for other nodes.
bool zrv2_offset_root_entries(const ZRV2_matrix_row* row, ZRV2_g_node* node, const ZRV2_derivative_context* context,
                              double* entries, double* limits);
