// The turn class keeps the class number above its two low bits and the count of quarter turns in
// them, so two lines of one class differ by a whole number of quarter turns.

#include "prune/direction_class_relation.h"

#include "nodes/geometry_node.h"

int zrv2_direction_class_relation(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return 0;
  const std::int32_t ta = a->turn_class;
  const std::int32_t tb = b->turn_class;
  if (ta == 0 || tb == 0 || (ta & ~3) != (tb & ~3)) return 0;
  switch ((ta - tb) & 3) {
    case 0:
      return 1;
    case 2:
      return -1;
    default:
      return 0;
  }
}
