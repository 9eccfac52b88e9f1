// The pre-evaluation and output steps around the per-system work of an evaluation-type call.

#include "manager/manager.h"

// PROVISIONAL: the pre-evaluation step (geometry read again, dimension data refreshed) is not built.
void ZRV2_manager::prepare_systems(ZRV2_stack<ZRV2_idimension_system>*, int) {}
// PROVISIONAL: the pre-evaluation step over every system is not built.
void ZRV2_manager::prepare_all_systems(int) {}
// PROVISIONAL: the output step (transforms, statuses, values to the application) is not built.
void ZRV2_manager::output(ZRV2_stack<ZRV2_idimension_system>*, int) {}
// PROVISIONAL: the output step over every system is not built.
void ZRV2_manager::output_all_systems(int) {}
// PROVISIONAL: reading the geometry back after the output step is not built.
void ZRV2_manager::reload_geometry(ZRV2_stack<ZRV2_idimension_system>*, int) {}
// PROVISIONAL: the value-node refresh of the pre-evaluation step is not built.
void ZRV2_manager::refresh_value_nodes(ZRV2_stack<ZRV2_idimension_system>*, int) {}
