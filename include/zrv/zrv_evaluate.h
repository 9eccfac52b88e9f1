#pragma once
// Evaluation entries: evaluate, re-evaluate, drag, move-and-evaluate and the older entries.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
