#pragma once
// Constraint kinds that a level spread does not pass through: relations that say nothing about where a
// geometry is relative to the dimensioned ones.

#include "zrv/zrv_enums.h"

inline bool zrv2_blocks_level(int kind) {
  switch (kind) {
    case PARALLEL:
    case PERPENDICULAR:
    case SYMMETRIC:
    case EQUAL_RADIUS:
    case PATTERNED:
    case PATT2D_EXT:
    case SYMMETRY:
    case AXIS_SYMMETRY:
    case PATTERN:
    case EQUAL_MAJOR_RADIUS:
    case EQUAL_MINOR_RADIUS:
    case PATT2D_INT:
    case PATT2D_EQ_LINK:
      return true;
    default:
      return false;
  }
}
