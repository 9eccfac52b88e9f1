// The circle-side decision of a DISTANCE or TANGENT between a circle and a line, ellipse or curve.
// The test passes when the half space the dimension records disagrees with the side on which the
// other geometry now lies (the curve side routines decide it for ellipses and curves) and the
// dimension's ends are not reversed; the decision flips the third alignment sign of a constraint
// whose signs are explicit, swapping its half space and marking the data as flipped.

#include "resolve/circle_side_alignment.h"

#include <cstdint>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"

namespace {

struct Ends {
  ZRV2_geometry* a = nullptr;
  ZRV2_geometry* b = nullptr;
  ZRV2_dimension_data* data = nullptr;
};

bool ends_of(ZRV2_d_node* node, Ends& e) {
  if (node == nullptr) return false;
  ZRV2_g_node* const n1 = node->first_end_node();
  ZRV2_g_node* const n2 = node->second_end_node();
  e.a = n1 != nullptr ? n1->geometry_object() : nullptr;
  e.b = n2 != nullptr ? n2->geometry_object() : nullptr;
  e.data = node->dimension_data();
  return e.a != nullptr && e.b != nullptr && e.data != nullptr;
}

}  // namespace

int zrv2_circle_side_test(ZRV2_d_node* node, int /*alignment*/) {
  Ends e;
  if (!ends_of(node, e)) return 0;
  return e.a->circle_alignment_stale(e.b, e.data) ? 1 : 0;
}

int zrv2_circle_side_alignment(ZRV2_d_node* node, int alignment) {
  Ends e;
  if (!ends_of(node, e)) return alignment;
  return static_cast<int>(e.a->flip_circle_alignment(e.b, e.data, static_cast<std::uint32_t>(alignment)));
}
