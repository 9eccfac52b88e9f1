#pragma once
// Spline and conic data: adding, enquiring, replacing, updating, transforming and evaluating curves.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
