/*
 * Lends the application's spline data record to the solver with a replaceable mask, and checks
 * whether such a record can create a spline. The creation check first makes sure that the arrays
 * named by the mask exist and that the counts are in range, since later steps loop over them. It
 * then tests required fields and their combinations, and ends with the count rules it shares with
 * the check for changed splines. Refused fields are collected in the record's bad_mask, which the
 * caller reads after a failure.
 */
#include "splines/spline_data_mask_guard.h"

#include <algorithm>
#include <cmath>

#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"

// Overrides do not nest: a second call while armed is ignored, otherwise saved_mask_ would take
// the temporary mask and the application's own would be lost.
void zrv2_spline_data_mask_guard::override_mask(std::uint32_t mask) {
  if (record_ == nullptr || disarmed_ == 0) return;
  saved_mask_ = record_->mask;
  record_->mask = mask;
  disarmed_ = 0;
}

// A second call does nothing, so ending the override early and letting the destructor run later is
// fine. Bits changed in the record's mask during the override are discarded here.
void zrv2_spline_data_mask_guard::end_override() {
  if (disarmed_ != 0) return;
  disarmed_ = 1;
  if (record_ != nullptr) record_->mask = saved_mask_;
}

namespace {

// True only when every one of the bits is set; tests for any bit are written out with & in this
// file.
bool has(std::uint32_t mask, std::uint32_t bits) { return (mask & bits) == bits; }

using zrv2_node_reads::is_point;

// Two parameters count as one when |t - u| <= |t| tau + tau.
bool same_parameter(double t, double u, double tolerance) {
  return std::fabs(t - u) <= std::fabs(t) * tolerance + tolerance;
}

bool is_coincidence(int type) { return type == ZRV_BS_ITYPE_COI || type == ZRV_BS_ITYPE_G_COI; }

// Chord-length ends: a coincidence among the conditions at the first parameter and, unless the spline
// is periodic, among those at the last parameter.
bool ends_are_coincidences(const ZRV_spline_data& r, double tolerance) {
  // The arrays are read without null tests, so the caller must have established that parameters
  // and types are present. Like the group check below, the scans rely on conditions ordered by
  // parameter.
  const int n = r.interp_n;
  if (n <= 0) return false;
  const double* t = r.interp_parameters;
  const int* types = r.interp_types;
  bool first = false;
  for (int i = 0; i < n && same_parameter(t[0], t[i], tolerance); ++i) first = first || is_coincidence(types[i]);
  if (!first) return false;
  if (r.periodicity != 0) return true;
  bool last = false;
  for (int i = n - 1; i >= 0 && same_parameter(t[n - 1], t[i], tolerance); --i) last = last || is_coincidence(types[i]);
  return last;
}

// Conditions grouped by parameter: no group holds a curvature condition and every group holds as
// many direction as length conditions.
bool condition_groups_valid(const ZRV_spline_data& r, double tolerance) {
  const int n = r.interp_n;
  const double* t = r.interp_parameters;
  const int* types = r.interp_types;
  int i = 0;
  while (i < n) {
    // The slack is the larger of the relative and the absolute tolerance, not their sum as in
    // same_parameter. With tolerance 0.01 a group starting at 0.5 ends at 0.51, and one starting
    // at 4 ends at 4.04.
    const double end = t[i] + std::max(std::fabs(t[i]) * tolerance, tolerance);
    int directions = 0, lengths = 0;
    int j = i;
    for (; j < n && (j == i || t[j] <= end); ++j) {
      if (types[j] == ZRV_BS_ITYPE_CURVATURE) return false;
      if (types[j] == ZRV_BS_ITYPE_DERIV1_DIR) ++directions;
      if (types[j] == ZRV_BS_ITYPE_DERIV1_LEN) ++lengths;
    }
    if (directions != lengths) return false;
    i = j;
  }
  return true;
}

}  // namespace

bool zrv2_spline_data_mask_guard::counts_in_range() {
  if (record_ == nullptr) return false;
  ZRV_spline_data& r = *record_;
  // Bits are gathered before answering, so one call reports every count that is out of range. A
  // field whose mask bit is clear is not looked at, whatever it holds.
  std::uint32_t bad = 0;
  if ((r.mask & ZRV_BS_DEGREE) != 0 && (r.degree < 1 || r.degree > kSplineCountLimit)) bad |= ZRV_BS_DEGREE;
  if ((r.mask & ZRV_BS_CP_N) != 0 && !zrv2_spline_count_in_range(r.cp_n)) bad |= ZRV_BS_CP_N;
  if ((r.mask & ZRV_BS_INTERP_N) != 0 && !zrv2_spline_count_in_range(r.interp_n)) bad |= ZRV_BS_INTERP_N;
  r.bad_mask |= bad;
  return bad == 0;
}

// Needs a record, as the pointer is used without a test; validate_new_spline returns before this
// call when there is none.
bool zrv2_spline_data_mask_guard::arrays_present(int full) {
  ZRV_spline_data& r = *record_;
  bool present = true;
  auto check = [&](std::uint32_t bit, const void* array) {
    if ((r.mask & bit) != 0 && array == nullptr) {
      r.bad_mask |= bit;
      present = false;
    }
  };
  check(ZRV_BS_CP_VECTORS, r.cp_vectors);
  check(ZRV_BS_CP_WEIGHTS, r.cp_weights);
  check(ZRV_BS_KNOT_VECTOR, r.knots);
  check(ZRV_BS_INTERP_VECTORS, r.interp_vectors);
  check(ZRV_BS_INTERP_PARAMETERS, r.interp_parameters);
  check(ZRV_BS_INTERP_TYPES, r.interp_types);
  check(ZRV_BS_INTERP_WEIGHTS, r.interp_weights);
  check(ZRV_BS_INTERP_DURATIONS, r.interp_durations);
  if (full != 0) {
    check(ZRV_BS_CP_FREEDOMS, r.cp_freedoms);
    check(ZRV_BS_INTERP_G_NODES, r.interp_g_nodes);
    check(ZRV_BS_INTERP_V_NODES, r.interp_v_nodes);
    check(ZRV_BS_INTERP_STATUSES, r.interp_statuses);
    check(ZRV_BS_INTERP_D_STATUSES, r.interp_d_statuses);
  }
  check(ZRV_BS_SCALE_DIRECTION, r.scale_direction);
  return present;
}

bool zrv2_spline_data_check_counts(int interpolated, int periodic, int degree, int cp_count, int condition_count,
                                   zrv2_spline_data_mask_guard* guard, double tolerance) {
  ZRV_spline_data& r = *guard->record();
  auto bad = [&](std::uint32_t bits) {
    r.bad_mask |= bits;
    return false;
  };
  // The ranges come first because both counts bound the loops below.
  if (degree <= 0 || degree > kSplineCountLimit) return bad(ZRV_BS_DEGREE);
  if (!zrv2_spline_count_in_range(cp_count)) return bad(ZRV_BS_CP_N);
  if (!zrv2_spline_count_in_range(condition_count)) return bad(ZRV_BS_INTERP_N);
  // A cubic needs 4 control points or conditions when open and 2 when periodic. Only the count
  // that defines the curve is held to this, so an interpolated spline may pass a cp_count of 0.
  const int minimum = periodic != 0 ? 2 : degree + 1;
  if (interpolated != 0) {
    if (condition_count < minimum) return bad(ZRV_BS_INTERP_N);
  } else if (cp_count < minimum) {
    return bad(ZRV_BS_CP_N);
  }
  if ((r.mask & ZRV_BS_CP_G_NODES) != 0) {
    if (r.cp_g_nodes == nullptr) return bad(ZRV_BS_CP_G_NODES);
    // A null entry is accepted as a control point without a node, but a node that is given must be
    // a point.
    for (int i = 0; i < cp_count; ++i)
      if (r.cp_g_nodes[i] != nullptr && !is_point(r.cp_g_nodes[i])) return bad(ZRV_BS_CP_G_NODES);
  }
  // Types decide which nodes matter: only G_COI conditions are tested, so the nodes of other
  // conditions may be of another kind.
  if (has(r.mask, ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_TYPES)) {
    if (r.interp_types == nullptr || r.interp_g_nodes == nullptr) return bad(ZRV_BS_INTERP_G_NODES);
    for (int i = 0; i < condition_count; ++i)
      if (r.interp_types[i] == ZRV_BS_ITYPE_G_COI && !is_point(r.interp_g_nodes[i])) return bad(ZRV_BS_INTERP_G_NODES);
  }
  if ((r.mask & ZRV_BS_INTERP_PARAMETERS) != 0) {
    const double* t = r.interp_parameters;
    if (t == nullptr) return bad(ZRV_BS_INTERP_PARAMETERS);
    // A periodic spline has one more parameter than conditions, so the array must hold
    // condition_count + 1 entries: with 4 conditions t[4] is read as well.
    const int last = periodic != 0 ? condition_count : condition_count - 1;
    for (int i = 1; i <= last; ++i)
      if (!(t[i - 1] <= t[i] + (std::fabs(t[i]) + 1.0) * tolerance)) return bad(ZRV_BS_INTERP_PARAMETERS);
  }
  return true;
}

int zrv2_spline_data_mask_guard::validate_new_spline(int splines_450, double tolerance) {
  if (record_ == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  ZRV_spline_data& r = *record_;
  const std::uint32_t m = r.mask;
  auto bad = [&](std::uint32_t bits) {
    r.bad_mask |= bits;
    return static_cast<int>(ZRV_BS_STATUS_BAD_DATA);
  };
  // This must stay ahead of the other tests, which index the arrays. If an array is missing the
  // counts are not tested, so bad_mask then names only the arrays.
  if (!arrays_present(1) || !counts_in_range()) return ZRV_BS_STATUS_BAD_DATA;
  if ((m & ZRV_BS_RIGIDITY) == 0) return bad(ZRV_BS_RIGIDITY);
  if ((m & ZRV_BS_PERIODICITY) == 0) return bad(ZRV_BS_PERIODICITY);
  if ((m & ZRV_BS_DEGREE) == 0) return bad(ZRV_BS_DEGREE);
  if ((m & (ZRV_BS_CP_N | ZRV_BS_INTERP_N)) == 0) return bad(ZRV_BS_CP_N | ZRV_BS_INTERP_N);

  // arrays_present leaves out the control-point nodes, so their pointer is tested here.
  if ((m & ZRV_BS_CP_G_NODES) != 0 && r.cp_g_nodes == nullptr) return bad(ZRV_BS_CP_G_NODES);
  if ((m & ZRV_BS_CP_VECTORS) != 0 && r.cp_vectors == nullptr) return bad(ZRV_BS_CP_VECTORS);
  if ((m & ZRV_BS_INTERP_G_NODES) != 0 && r.interp_g_nodes == nullptr) return bad(ZRV_BS_INTERP_G_NODES);
  constexpr std::uint32_t positions =
      ZRV_BS_CP_G_NODES | ZRV_BS_CP_VECTORS | ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_VECTORS;
  // The missing position fields reported depend on how the spline is defined: condition fields
  // without a control-point count, control-point fields with one.
  if ((m & positions) == 0)
    return bad((m & ZRV_BS_CP_N) == 0 ? ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_VECTORS
                                      : ZRV_BS_CP_G_NODES | ZRV_BS_CP_VECTORS);
  if ((m & ZRV_BS_INTERP_V_NODES) != 0 && r.interp_v_nodes == nullptr) return bad(ZRV_BS_INTERP_V_NODES);
  if ((m & ZRV_BS_INTERP_VECTORS) != 0 && r.interp_vectors == nullptr) return bad(ZRV_BS_INTERP_VECTORS);

  if ((m & ZRV_BS_CP_N) != 0) {
    if ((m & ZRV_BS_RATIONALITY) == 0) return bad(ZRV_BS_RATIONALITY);
    if ((m & ZRV_BS_KNOT_VECTOR) == 0 || r.knots == nullptr) return bad(ZRV_BS_KNOT_VECTOR);
    if (r.rationality == ZRV_BS_RATIONALITY_RAT && ((m & ZRV_BS_CP_WEIGHTS) == 0 || r.cp_weights == nullptr))
      return bad(ZRV_BS_CP_WEIGHTS);
  }
  const bool interp_positions = (m & (ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_G_NODES)) != 0;
  const bool parameters = (m & ZRV_BS_INTERP_PARAMETERS) != 0 && r.interp_parameters != nullptr;
  // Condition positions and parameters must come together; either one alone is refused.
  if (interp_positions != parameters || (!interp_positions && (m & ZRV_BS_INTERP_PARAMETERS) != 0))
    return bad(ZRV_BS_INTERP_N | ZRV_BS_INTERP_PARAMETERS);
  const bool types = (m & ZRV_BS_INTERP_TYPES) != 0;
  // With only one of the two position arrays, each condition's type must match it: G_COI takes its
  // position from a node, the others from a vector. Given both, no type can lack its source and
  // the loop is skipped.
  if (types && !has(m, ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_G_NODES)) {
    for (int i = 0; i < r.interp_n; ++i) {
      const bool geometry = r.interp_types[i] == ZRV_BS_ITYPE_G_COI;
      if (geometry && (m & ZRV_BS_INTERP_G_NODES) == 0) return bad(ZRV_BS_INTERP_G_NODES);
      if (!geometry && (m & ZRV_BS_INTERP_VECTORS) == 0) return bad(ZRV_BS_INTERP_VECTORS);
    }
  }
  if ((m & ZRV_BS_DEPENDENCE) != 0 && r.dependence == ZRV_BS_DEPENDENCE_INTERP && (m & ZRV_BS_CP_N) != 0 &&
      (m & ZRV_BS_INTERP_N) == 0)
    return bad(ZRV_BS_CP_N | ZRV_BS_DEPENDENCE);
  if ((m & ZRV_BS_PARAMETERISATION) != 0 && r.parameterisation == ZRV_BS_PARAMETERISATION_CHORD_LENGTH) {
    // The first failing rule picks the extra bit, and the assignment below drops bits set earlier.
    // Without types in the mask the ends are not tested.
    std::uint32_t extra = 0;
    if (!interp_positions) extra = ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_VECTORS;
    else if ((m & ZRV_BS_INTERP_N) == 0) extra = ZRV_BS_INTERP_N;
    else if ((m & ZRV_BS_INTERP_PARAMETERS) == 0) extra = ZRV_BS_INTERP_PARAMETERS;
    else if ((m & ZRV_BS_DEPENDENCE) == 0 || r.dependence != ZRV_BS_DEPENDENCE_INTERP) extra = ZRV_BS_DEPENDENCE;
    else if (types && !ends_are_coincidences(r, tolerance)) extra = ZRV_BS_INTERP_TYPES;
    if (extra != 0) {
      r.bad_mask = ZRV_BS_PARAMETERISATION | extra;
      return ZRV_BS_STATUS_BAD_DATA;
    }
  }
  if (splines_450 == 0 && interp_positions && types && !condition_groups_valid(r, tolerance))
    return bad(ZRV_BS_INTERP_TYPES);
  // A count whose bit is clear is passed as 0, so a leftover value in the record has no influence.
  const int cp_n = (m & ZRV_BS_CP_N) != 0 ? r.cp_n : 0;
  const int interp_n = (m & ZRV_BS_INTERP_N) != 0 ? r.interp_n : 0;
  if (!zrv2_spline_data_check_counts((m & ZRV_BS_CP_N) == 0 ? 1 : 0, r.periodicity == ZRV_BS_PERIODICITY_PER ? 1 : 0,
                                     r.degree, cp_n, interp_n, this, tolerance))
    return ZRV_BS_STATUS_BAD_DATA;
  // Here the missing direction is named in bad_mask, whereas zrv2_spline_change_valid refuses the
  // same case without setting a bit.
  if ((m & ZRV_BS_RIGIDITY) != 0 && r.rigidity == ZRV_BS_RIGIDITY_UNI_SCALABLE && (m & ZRV_BS_SCALE_DIRECTION) == 0)
    return bad(ZRV_BS_SCALE_DIRECTION);
  return ZRV_BS_STATUS_OK;
}
