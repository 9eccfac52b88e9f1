#pragma once
// Node enquiries: related nodes, lists, statuses, values, help points, transforms, freedoms, version.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
