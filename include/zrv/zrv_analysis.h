#pragma once
// Automatic constraining and dimensioning, deduction, constraint balance, checks, chirality, the debug dump.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
