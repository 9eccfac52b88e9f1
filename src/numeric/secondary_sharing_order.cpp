/*
 * Collects entries and maps a position to a record index; calls run reset, push, sort, index_at,
 * because reset drops the entries and both flags.
 */
#include "numeric/secondary_sharing_order.h"

#include <cmath>

#include "interface/manager_globals.h"

void ZRV2_secondary_sharing_order::reset() {
  entries.clear();
  if (subdiagram != nullptr) entries.reserve(subdiagram->secondary_records.size());
  needs_sort = 0;
  sorted = 0;
}

void ZRV2_secondary_sharing_order::push(int index, int can_share, double deviation,
                                        const ZRV2_manager_globals* context) {
  zrv2_push_secondary_order(entries, index, can_share, deviation, context);
  // One such deviation is enough; later small ones leave the request standing until reset.
  if (std::fabs(deviation) > ZRV2_manager_globals::kRelativeTolerance) needs_sort = 1;
}

void ZRV2_secondary_sharing_order::sort() {
  if (needs_sort == 0) return;
  zrv2_sort_secondary_order(entries);
  sorted = 1;
}

int ZRV2_secondary_sharing_order::index_at(int i) const {
  if (sorted == 0 || i < 0 || i >= count()) return i;
  return entries[static_cast<std::size_t>(i)].index;
}
