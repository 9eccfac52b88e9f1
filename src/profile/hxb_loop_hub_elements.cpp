// Element table of a profile loop hub.

#include "profile/hxb_loop_hub_elements.h"

// PROVISIONAL: the hub's element table of the profile support is not built; no element is found.
zrv2_loop_element* zrv2_loop_hub_find_element(ZRV2_g_node*, ZRV2_g_node*, int*) { return nullptr; }
