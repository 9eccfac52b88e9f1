// Element table of a profile loop hub.
#include "profile/hxb_loop_hub_elements.h"

#include "profile/hxb_loop_hub.h"

// Searches the hub's element table in order, so a point shared by two elements yields the earlier
// record.
zrv2_loop_element* zrv2_loop_hub_find_element(ZRV2_g_node* hub, ZRV2_g_node* node, int* place) {
  ZRV2_hxb_loop_hub_g_node* const loop_hub = zrv2_as_loop_hub(hub);
  if (loop_hub == nullptr || node == nullptr) return nullptr;
  for (zrv2_loop_element& element : loop_hub->elements) {
    int where = -1;
    if (element.first_point == node) where = 0;
    else if (element.curve == node) where = 1;
    else if (element.second_point == node) where = 2;
    if (where < 0) continue;
    // Written only on a match; the returned pointer lasts until the table is rebuilt or cleared.
    if (place != nullptr) *place = where;
    return &element;
  }
  return nullptr;
}
