/*
 * Tests a constraint's alignment code for explicit sign bits, and puts explicit codes into table
 * form by decoding the three signs and encoding them again.
 */
#include "nodes/alignment_sign.h"

#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"

namespace {
constexpr int kExplicitSignBits = 0x40;
}  // namespace

int zrv2_d_node_alignment_open(ZRV2_d_node* d) {
  if (d == nullptr) return 1;
  return (zrv2_d_node_sense(d, 2) & kExplicitSignBits) == 0 ? 1 : 0;
}

void zrv2_normalise_alignment_signs(ZRV2_d_node* d) {
  if (d == nullptr) return;
  ZRV2_dimension_data* const data = d->dimension_data();
  if (data == nullptr || data->is_single_geometry() != 0) return;
  const int code = zrv2_d_node_sense(d, 2);
  if (zrv2_signs_implicit(code) != 0) return;
  // A help point on either end is enough to leave the code as it is; a missing end or geometry
  // does not block the rewrite.
  for (ZRV2_g_node* end : {d->first_end, d->second_end}) {
    ZRV2_geometry* const g = end != nullptr ? end->geometry_object() : nullptr;
    if (g != nullptr && data->has_help_point_on(g) != 0) return;
  }
  int s1 = 0, s2 = 0, s3 = 0;
  zrv2_decode_alignment_signs(code, s1, s2, s3);
  d->set_alignment(zrv2_encode_alignment_signs(0, s1, s2, s3), 1, 2);
}
