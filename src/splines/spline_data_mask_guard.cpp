#include "splines/spline_data_mask_guard.h"

void zrv2_spline_data_mask_guard::save_mask() {
  if (record_ == nullptr || armed_) return;
  saved_mask_ = record_->mask;
  armed_ = true;
}

void zrv2_spline_data_mask_guard::restore() {
  if (!armed_) return;
  armed_ = false;
  if (record_ != nullptr) record_->mask = saved_mask_;
}
