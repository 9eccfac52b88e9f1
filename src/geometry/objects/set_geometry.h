#pragma once
// The own-data geometries of the rigid set (kind SET) and the scalable set (kind SCALABLE_SET). A
// set keeps no position data of its own: its queries answer from the owner like the generic
// geometry, and the solver's motion of the set lives in its transform records. Committing a set's
// position therefore writes nothing and keeps the records as they are. The set node owns the object.

#include <memory>

#include "geometry/objects/geometry.h"

class ZRV2_scalable_set : public ZRV2_geometry {
 public:
  // Kind 7; owner bit 0 unless internal_flag is set.
  ZRV2_scalable_set(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context,
                    int internal_flag);
  static std::unique_ptr<ZRV2_scalable_set> construct(void* application_handle, ZRV2_solve_state* state,
                                                      ZRV2_manager_globals* context, int internal_flag);

  // Nothing: no data to write, and the records (motion and scale) are kept.
  void bake_transform() override {}
};

class ZRV2_set : public ZRV2_geometry {
 public:
  // Kind 9; owner bit 0 unless internal_flag is set.
  ZRV2_set(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context, int internal_flag);
  static std::unique_ptr<ZRV2_set> construct(void* application_handle, ZRV2_solve_state* state,
                                             ZRV2_manager_globals* context, int internal_flag);

  // Nothing: no data to write, and the records are kept.
  void bake_transform() override {}
};
