#pragma once
// Scope guard over the application's spline data record around one spline call: the manager may
// save the record's mask and arm the guard before it changes the mask; when the guard ends armed it
// writes the saved mask back, also when an exception unwinds. Built disarmed; the record is borrowed
// (null allowed) and is the guard's first member.

#include "zrv/zrv_curves.h"

class zrv2_spline_data_mask_guard {
 public:
  explicit zrv2_spline_data_mask_guard(ZRV_spline_data* record) : record_(record) {}
  ~zrv2_spline_data_mask_guard() { restore(); }
  zrv2_spline_data_mask_guard(const zrv2_spline_data_mask_guard&) = delete;
  zrv2_spline_data_mask_guard& operator=(const zrv2_spline_data_mask_guard&) = delete;

  ZRV_spline_data* record() const { return record_; }
  bool armed() const { return armed_; }
  // Saves the record's current mask and arms the guard; a second call keeps the first saved mask.
  // Nothing without a record.
  void save_mask();
  // When armed: writes the saved mask back into the record and disarms. Otherwise nothing.
  void restore();

 private:
  ZRV_spline_data* record_;   // not owned; null allowed
  unsigned saved_mask_ = 0;   // the mask at the time save_mask armed the guard
  bool armed_ = false;
};
