#pragma once
// Satisfaction checks at a resolution chosen by the application.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
