#pragma once
// The call partition of a dynamic evaluation lives with the other call partitions.

#include "evaluate/call_partitions.h"
