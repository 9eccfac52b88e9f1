#pragma once
// Position cache of a help point: remembers copies of the help point's value so that the manager can
// capture, restore and re-base help points with their geometries. Creating a cache links the help
// point to it; destroying it unlinks the help point if that is still alive; a help point that goes
// first clears the cache's help-point field. The context record's cache array owns the caches.

#include <cstdint>

#include "geometry/objects/geometry.h"

class ZRV2_help_point;

// PROVISIONAL: only the link between cache and help point is built; the five cached values, the nine
// cache operations and the functions of the context's cache array are not.
class ZRV2_help_point_position_cache : public G2_GLOBALS_ACCESSOR {
 public:
  ZRV2_help_point_position_cache(ZRV2_help_point* help_point, ZRV2_solve_state* state);
  virtual ~ZRV2_help_point_position_cache();
  ZRV2_help_point_position_cache(const ZRV2_help_point_position_cache&) = delete;
  ZRV2_help_point_position_cache& operator=(const ZRV2_help_point_position_cache&) = delete;

  ZRV2_help_point* help_point = nullptr;  // null once the help point is gone
  std::uint8_t keep_current_mark = 1;
};
