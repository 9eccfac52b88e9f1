#pragma once
// The checks of a spline data record that changes an existing spline, judged together with what the
// spline already has, and the number of control points such a record implies. The spline node hands
// its current data over as a plain view, so the rules read no node.

#include <cstdint>

#include "foundation/values/vector_2d.h"

class zrv2_spline_data_mask_guard;

// One interpolation condition as the rules and the knot construction see it.
struct ZRV2_spline_condition_view {
  int type = 0;  // ZRV_BS_ITYPE_*
  double parameter = 0.0;
  int application_node = 0;  // 1 when tied to an application g_node (not a solver-made one)
  ZRV2_vector_2d position;   // target of a position condition (COI, G_COI)
};

// What a spline currently has.
struct ZRV2_spline_current_data {
  std::uint32_t given_mask = 0;  // ZRV_BS_* bits of the record it was last built from
  int order = 0;                 // degree + 1 of its curve
  int rational = 0;
  int bounded = 1;  // 0: periodic
  int cp_count = 0;
  int dependence = 0;        // ZRV_BS_DEPENDENCE_*
  int parameterisation = 1;  // ZRV_BS_PARAMETERISATION_*
  int condition_count = 0;
  const ZRV2_spline_condition_view* conditions = nullptr;  // condition_count entries, array order
};

// True when the guard's record may be applied to the spline. `splines_450` is the back-door switch
// S, `in_callback` the flag F (1 for the replace inside the spline's own update callback and for the
// update accepted after a change), `tolerance` the relative tolerance. A refusal sets bad_mask bits
// (or replaces bad_mask for the chord-length rule); a uni-scalable record without scale direction is
// refused with no bit.
bool zrv2_spline_change_valid(const ZRV2_spline_current_data& spline, zrv2_spline_data_mask_guard* guard,
                              int splines_450, int in_callback, double tolerance);

// Number of control points the record implies for the spline.
int zrv2_spline_record_cp_count_for(const ZRV2_spline_current_data& spline, zrv2_spline_data_mask_guard* guard,
                                    int splines_450, double tolerance);
