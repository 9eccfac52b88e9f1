// PROVISIONAL: the end-extension record class and the curve classes that own records are not built,
// so no geometry carries a record: only null reaches the copy and the delete, the limits have no
// record to take a parameter from, and suspending extensions has nothing to switch off.

#include "geometry/curves/end_extension.h"

ZRV2_end_extension* zrv2_copy_end_extension(const ZRV2_end_extension*) { return nullptr; }

void zrv2_delete_end_extension(ZRV2_end_extension*) {}

void zrv2_extended_limits(ZRV2_geometry*, double&, double&) {}

void zrv2_suspend_end_extensions(ZRV2_geometry*) {}

void zrv2_restore_end_extensions(ZRV2_geometry*) {}
