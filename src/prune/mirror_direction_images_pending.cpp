// The direction images of the symmetry chains are built with the chain rules; until then the step
// recognises nothing.

#include "prune/mirror_direction_images.h"

int zrv2_mirror_direction_images(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_d_node_list*) {
  // PROVISIONAL: the direction images of the symmetry chains are not built; adds and reduces nothing.
  return 0;
}
