#pragma once
// A relative transform: an unknown of the constraint problem that is itself a rigid motion (kind
// RELATIVE_TRANSFORM). Like every geometry it moves by composing transforms into its current record,
// so its effective value while solving is the current transform after the stored value. The stored
// value changes only on load, set and bake. The geometry node owns the object.

#include <cstdint>

#include "geometry/objects/geometry.h"

class ZRV2_relative_transform : public ZRV2_geometry {
 public:
  // Kind 22, identity value, kind ZRV_RELATIVE_TRANSFORM_SPECIFIED.
  ZRV2_relative_transform(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context,
                          int internal_flag);

  // #10: with the move flag set the motion t is conjugated into the value: every geometry moved by t
  // keeps the relation that the value expresses (effective value t R t^-1).
  void apply_transform(const ZRV2_transform_2d& t, int move) override;
  // #15: stores the current relative transform as the value, then resets the records.
  void bake_transform() override;
  // #73: stores the value (and refreshes the position cache when the profile component asks).
  void set_relative_transform(const ZRV2_transform_2d& value) override;
  // #125: asks the owner for the value and its kind; the identity kind resets the value.
  void load_from_owner() override;
  bool relative_transform_check(ZRV2_geometry* a, ZRV2_geometry* b, int mode) override;        // 132
  bool relative_transform_maps(ZRV2_geometry* g, ZRV2_geometry* other) override;               // 133
  bool relative_transform_maps_if(ZRV2_geometry* g, ZRV2_geometry* other, int mode) override;  // 134
  int relative_transform_kind() override { return kind_code_; }                                // 135
  // #136: the stored value; with the transformed flag the current relative transform.
  ZRV2_transform_2d& relative_transform_value(ZRV2_transform_2d& out, int transformed) override;
  void store_relative_transform(const ZRV2_transform_2d& value) override { value_ = value; }  // 137

  const ZRV2_transform_2d& value() const { return value_; }

 private:
  ZRV2_transform_2d value_;
  std::int32_t kind_code_ = 0;  // ZRV_RELATIVE_TRANSFORM_SPECIFIED or ZRV_RELATIVE_TRANSFORM_IDENTITY
};

// Whether R carries geometry a onto geometry b within a's linear and angular resolution; with negate
// set b's directions are reversed first. Kinds without such a test answer false.
bool zrv2_transform_maps_geometry(ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_transform_2d& R, int negate);
