#pragma once
// Help-parameter record of a parametric equation row: the curve parameter the row solves for and the
// discontinuities it sits on or watches. The record registers itself with those discontinuities, so a
// discontinuity that ends can make every record forget it. The row owns the record.

#include <cstdint>

class ZRV2_discontinuity;
class ZRV2_geometry;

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
  ZRV2_discontinuity* watched = nullptr;  // watched discontinuity
  int watching = 0;                       // watching flag
  // The discontinuity the parameter sits on; while `placed` is set it is also the one holding it.
  ZRV2_discontinuity* discontinuity = nullptr;
  ZRV2_discontinuity* gap_discontinuity = nullptr;  // pending jump: a smooth joint with a gap the step ended at
  int placed = 0;                                   // held at a corner
  int counter = 0;                                  // failed side checks while held
  int side = 0;                                     // jump direction: +1 stopped moving up, -1 moving down, 0 pushed

  // ---- fields of the parametric rows ----
  ZRV2_geometry* curve = nullptr;  // the geometry the parameter lives on; not owned
  std::uint32_t no_wrap = 0;       // a periodic curve's parameter is never wrapped
  std::uint32_t side_code = 2;     // side asked for: ZRV_PN_UPPER 0, ZRV_PN_LOWER 1, ZRV_PN_DEFAULT 2
  std::uint32_t side_match = 1;    // leave the on-discontinuity link once the parameter moved off it
  int column = -1;                 // solver column; -1 none, -2 refused
  std::uint32_t fix_at_limit = 0;  // becomes fixed once it reaches a limit of its curve
  std::uint32_t fixed = 0;         // not a solver variable
  std::uint32_t changed = 0;       // a limit fixed it in this iteration
  int end_code = 0;                // limit it was stopped at: 1 lower, 2 upper
  std::uint32_t jump_pending = 0;  // moved onto or across a discontinuity since the last residuals
  int attempt_limit = 2;           // failed side checks tolerated before the push across
};
