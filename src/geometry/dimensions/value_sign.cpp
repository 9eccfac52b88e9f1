// The value-sign flag is state of the dimension data that only its own reads set; this one copy
// between two records reaches it through the class's member pointer, so the record keeps no general
// setter that other code could use to contradict a value it has read.

#include "geometry/dimensions/value_sign.h"

#include <cstdint>

#include "geometry/dimensions/dimension_data.h"

namespace {

// Names the protected flag as a member pointer of the record class (allowed to a derived class);
// never instantiated.
struct value_sign_access : ZRV2_dimension_data {
  static constexpr std::int32_t ZRV2_dimension_data::*flag = &value_sign_access::non_negative_;
};

}  // namespace

void zrv2_copy_value_sign(const ZRV2_dimension_data* from, ZRV2_dimension_data* to) {
  if (from == nullptr || to == nullptr) return;
  to->*value_sign_access::flag = from->non_negative();
}
