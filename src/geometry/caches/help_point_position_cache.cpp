#include "geometry/caches/help_point_position_cache.h"

#include "geometry/dimensions/help_point.h"

ZRV2_help_point_position_cache::ZRV2_help_point_position_cache(ZRV2_help_point* point, ZRV2_solve_state* state)
    : help_point(point) {
  solve_state = state;
  if (help_point != nullptr) help_point->set_position_cache(this);
}

ZRV2_help_point_position_cache::~ZRV2_help_point_position_cache() {
  if (help_point != nullptr && help_point->position_cache() == this) help_point->set_position_cache(nullptr);
}
