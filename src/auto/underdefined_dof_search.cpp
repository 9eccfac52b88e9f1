#include "auto/underdefined_dof_search.h"

#include "zrv/zrv_enums.h"

// PROVISIONAL: the freedom search of automatic dimensioning is not built; the record keeps the counts
// of the geometry's kind and the outcome says that the freedoms could not be told.
int zrv2_underdefined_dof_search(ZRV2_g_node*, ZRV2_dof_record&) { return ZRV_DOF_UNKNOWN; }
