/*
 * Translates the application's alignment answer into the three alignment bits of a dimension's
 * data. Each answer writes only the bits it decides, so the remaining ones keep the value of an
 * earlier call.
 */
#include "geometry/dimensions/direction_flags.h"

#include "geometry/dimensions/dimension_data.h"
#include "zrv/zrv_enums.h"

void zrv2_set_direction_flags(ZRV2_dimension_data* data, int alignment) {
  if (data == nullptr) return;
  using D = ZRV2_dimension_data;
  switch (alignment) {
    case ZRV_ALIGNMENT_NOT_SPECIFIED:
      // The other two bits stay as they were, so kAlignmentSpecified must be tested first.
      data->clear_flag(D::kAlignmentSpecified);
      break;
    case ZRV_ALIGNMENT_CURRENT:
      data->set_flag(D::kAlignmentSpecified);
      data->clear_flag(D::kAlignmentExplicit);
      break;
    case ZRV_ALIGNMENT_ALIGN:
    case ZRV_ALIGNMENT_ANTICLOCKWISE:
      data->set_flag(D::kAlignmentSpecified | D::kAlignmentAlign | D::kAlignmentExplicit);
      break;
    case ZRV_ALIGNMENT_ANTI_ALIGN:
    case ZRV_ALIGNMENT_CLOCKWISE:
      data->set_flag(D::kAlignmentSpecified | D::kAlignmentExplicit);
      data->clear_flag(D::kAlignmentAlign);
      break;
    default:
      break;
  }
}
