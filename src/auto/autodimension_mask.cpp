// Autodimensioning masks of the root system.

#include "evaluate/dimension_system.h"

void ZRV2_idimension_system::add_autodimension_mask(int, int, int, int, int, ZRV2_g_node* const*,
                                                    ZRV2_g_node* const*, const double*, void*) {
  // PROVISIONAL: automatic dimensioning (its mask records and the search that reads them) is not
  // built; the mask is not recorded, so later proposals are not limited by it.
}
