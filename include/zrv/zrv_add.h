#pragma once
// Adding nodes, application pointers, change notices, erasure and node settings.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
