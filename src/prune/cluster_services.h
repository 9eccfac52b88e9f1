#pragma once
// Services of the over-definition rules on rigid clusters and star spokes.

#include "prune/star_configuration_checks.h"
#include "prune/star_spoke_pairs.h"
