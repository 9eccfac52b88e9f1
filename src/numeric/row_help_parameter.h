#pragma once
// Help-parameter record of a parametric equation row: the curve parameter the row solves for and the
// discontinuities it sits on or watches. The record registers itself with those discontinuities, so a
// discontinuity that ends can make every record forget it. The row owns the record.

class ZRV2_discontinuity;

class ZRV2_row_help_parameter {
 public:
  ZRV2_row_help_parameter() = default;
  ~ZRV2_row_help_parameter();
  ZRV2_row_help_parameter(const ZRV2_row_help_parameter&) = delete;
  ZRV2_row_help_parameter& operator=(const ZRV2_row_help_parameter&) = delete;

  // Leaves the registry of the current discontinuity; when one is given, makes it current and joins
  // its registry.
  void attach(ZRV2_discontinuity* discontinuity);
  // Leaves the current discontinuity's registry and forgets it.
  void detach();
  // Watches the discontinuity: sets the watched pointer and flag and joins its registry.
  void watch(ZRV2_discontinuity* discontinuity);
  // Leaves the watched discontinuity's registry and clears pointer and flag.
  void unwatch();
  // Called by a discontinuity that ends: clears whichever reference holds it (no registry change).
  void forget(const ZRV2_discontinuity* discontinuity);

  double parameter = 0.0;
  ZRV2_discontinuity* watched = nullptr;        // watched discontinuity
  int watching = 0;                             // watching flag
  ZRV2_discontinuity* discontinuity = nullptr;  // the discontinuity the parameter sits on
  ZRV2_discontinuity* gap_discontinuity = nullptr;  // smooth discontinuity with a gap the step ended at
  int placed = 0;                               // placed on a corner
  int counter = 0;
  int side = 0;                                 // +1 above, -1 below the discontinuity it sits on
};
