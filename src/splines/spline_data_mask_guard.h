#pragma once
// Scope guard over the application's spline data record for one spline call: every solver routine
// reaches the record through it. The mask may be overridden for a while; when the guard ends armed
// it writes the application's mask back, also when an exception unwinds. The record is borrowed
// (null allowed) and is the guard's first member.

#include <cstdint>

#include "zrv/zrv_curves.h"

class zrv2_spline_data_mask_guard {
 public:
  explicit zrv2_spline_data_mask_guard(ZRV_spline_data* record) : record_(record) {}
  ~zrv2_spline_data_mask_guard() { restore(); }
  zrv2_spline_data_mask_guard(const zrv2_spline_data_mask_guard&) = delete;
  zrv2_spline_data_mask_guard& operator=(const zrv2_spline_data_mask_guard&) = delete;

  ZRV_spline_data* record() const { return record_; }
  bool armed() const { return disarmed_ == 0; }
  // Only when disarmed: saves the record's mask, writes `mask` into the record and arms. Armed, or
  // without a record: nothing.
  void override_mask(std::uint32_t mask);
  // Only when armed: writes the saved mask back and disarms.
  void end_override();
  // End of scope: when armed, writes the saved mask back.
  void restore() { end_override(); }

  // True when every array whose bit is in the mask is present; each missing one adds its bit to the
  // record's bad_mask (all are flagged before the answer). The full check also covers the freedoms,
  // the condition nodes and the output arrays; the control-point node array is never part of it.
  bool arrays_present(int full);
  // ZRV_BS_STATUS_OK (0) when the record may create a spline, ZRV_BS_STATUS_BAD_DATA (2) otherwise,
  // with the offending fields in bad_mask. `splines_450` is the back-door switch, `tolerance` the
  // context's relative tolerance.
  int validate_new_spline(int splines_450, double tolerance);

 private:
  ZRV_spline_data* record_;      // not owned; null allowed
  std::uint32_t saved_mask_ = 0; // the application's mask while overridden
  std::int32_t disarmed_ = 1;    // 1 while the record holds the application's own mask
};

// The count rules shared by the new-spline and change checks: degree, minimum numbers of control
// points or conditions, the kinds of the given nodes and the order of the parameters. False (with the
// field in bad_mask) at the first failure; `guard` must hold a record.
bool zrv2_spline_data_check_counts(int interpolated, int periodic, int degree, int cp_count, int condition_count,
                                   zrv2_spline_data_mask_guard* guard, double tolerance);
