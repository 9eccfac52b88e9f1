#pragma once
// Journal start and stop, and the single-task entry of the task runner.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
