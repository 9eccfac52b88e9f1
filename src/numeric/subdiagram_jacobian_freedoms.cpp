// Whether a freedom of a geometry turns or scales it (the rows scale such columns by a length).

#include "numeric/subdiagram.h"

bool ZRV2_subdiagram::is_rotation_or_scale_freedom(ZRV2_g_node* g, int index) {
  if (index < 0) return false;
  return index == direction_freedom_index(g) || index == scale_freedom_index(g);
}
