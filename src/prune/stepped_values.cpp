#include "prune/stepped_values.h"

// PROVISIONAL: the plan's step counters (which dimension values are stepped and by how much) belong
// to the over-definition pruning; a plan holds no step, so it has none and never advances.
bool ZRV2_stepped_values::has_steps() const { return false; }
void ZRV2_stepped_values::start() {}
bool ZRV2_stepped_values::next_stage() { return false; }
void ZRV2_stepped_values::rewind() {}
