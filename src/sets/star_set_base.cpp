#include "sets/star_set_base.h"

// PROVISIONAL: the star sets are not built; the base keeps the copies on the geometries they were
// made from, so codes inside a star set measure the current positions.
void ZRV2_star_set_base::note_link_copies(ZRV2_h_node*, ZRV2_copy_geometry*, ZRV2_copy_geometry*) {}
