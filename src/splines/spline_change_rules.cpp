/*
 * Decides whether a spline data record may be applied to a spline that already exists, and how
 * many control points the result would have. The change check joins the record's mask with the
 * spline's given_mask, takes a value from the record when its bit is set and from the spline
 * otherwise, and stops at the first refusal. The control-point count sizes the knot test, then
 * goes with the condition count into zrv2_spline_data_check_counts, which gives the final answer.
 * The spline view is only read, while refusals are reported through the record's bad_mask.
 */
#include "splines/spline_change_rules.h"

#include <algorithm>
#include <cmath>

#include "interface/manager_globals.h"
#include "splines/spline_data_mask_guard.h"
#include "zrv/zrv_enums.h"

// The early test on k and n also keeps the indices k - 1 and n - k of the last line inside the
// array. With k = 3 the knots 0 0 0 1 1 1 pass: each run has length 3 and the domain runs from
// knots[2] = 0 to knots[3] = 1. A fourth leading 0 would make a run of 4 and fail.
bool zrv2_knot_vector_valid_tol(int k, int n, const double* knots, double tolerance) {
  if (knots == nullptr || k <= 0 || n < k) return false;
  // Starting at the tolerance keeps near above zero for an all-zero vector, so the domain test at
  // the end refuses it instead of accepting 0 >= 0.
  double b = tolerance;
  for (int i = 0; i < n; ++i) b = std::max(b, std::fabs(knots[i]));
  const double near = tolerance * b;
  int run = 1;
  for (int i = 0; i + 1 < n; ++i) {
    if (!(knots[i] <= knots[i + 1])) return false;  // decreasing, or NaN
    // Only neighbours are compared, so a chain of tiny steps counts as one run even when its two
    // ends lie further apart than near.
    if (knots[i + 1] - knots[i] < near) {
      if (++run > k) return false;
    } else {
      run = 1;
    }
  }
  return std::fabs(knots[k - 1] - knots[n - k]) >= near;
}

bool zrv2_knot_vector_valid(int k, int n, const double* knots, ZRV2_manager_globals* context) {
  const double tolerance = zrv2_relative_tolerance(context);
  return zrv2_knot_vector_valid_tol(k, n, knots, tolerance);
}

namespace {

// True when at least one of the bits is set. The function of the same name in
// spline_data_mask_guard.cpp wants all of them, so calls cannot be moved between the two files
// unchanged.
bool has(std::uint32_t mask, std::uint32_t bits) { return (mask & bits) != 0; }

// Condition i of the spline, or a default one beyond its count.
ZRV2_spline_condition_view condition_of(const ZRV2_spline_current_data& s, int i) {
  // The default has type 0 and parameter 0.0. It lets a record that raises the condition count be
  // read past the spline's own conditions without leaving the array.
  if (s.conditions == nullptr || i < 0 || i >= s.condition_count) return ZRV2_spline_condition_view{};
  return s.conditions[i];
}

// Parameters and types of the conditions as a change record sees them: the record's arrays when its
// mask carries them, else the spline's conditions.
struct condition_source {
  const ZRV_spline_data* record;
  const ZRV2_spline_current_data* spline;
  bool record_parameters;
  bool record_types;
  bool spline_types;  // false: every type counts as COI when the record has none

  // The record's arrays are read without a bounds check, so they must hold as many entries as the
  // count the caller loops over.
  double parameter(int i) const {
    return record_parameters ? record->interp_parameters[i] : condition_of(*spline, i).parameter;
  }
  int type(int i) const {
    if (record_types) return record->interp_types[i];
    return spline_types ? condition_of(*spline, i).type : ZRV_BS_ITYPE_COI;
  }
};

// The window is measured from t, not u, so the order of the arguments matters slightly. With
// tolerance 0.001 and t = 4 it is 0.005 wide on either side.
bool same_parameter(double t, double u, double tolerance) {
  return std::fabs(t - u) <= std::fabs(t) * tolerance + tolerance;
}

bool odd_type(int type) { return (type & 1) != 0; }

// Chord-length ends of a change: a condition of odd type among those at the first parameter and,
// unless periodic, among those at the last.
bool change_ends_valid(const condition_source& c, int count, bool periodic, double tolerance) {
  // Each scan stops at the first parameter that differs from its end, so the conditions must be
  // ordered by parameter. For parameters 0 0 1 2 the first scan looks at entries 0 and 1, the
  // second at entry 3 only.
  if (count <= 0) return false;
  bool first = false;
  for (int i = 0; i < count && same_parameter(c.parameter(0), c.parameter(i), tolerance); ++i)
    first = first || odd_type(c.type(i));
  if (!first) return false;
  if (periodic) return true;
  bool last = false;
  for (int i = count - 1; i >= 0 && same_parameter(c.parameter(count - 1), c.parameter(i), tolerance); --i)
    last = last || odd_type(c.type(i));
  return last;
}

// Groups of conditions (a group ends past t[i] + (|t[i]| + 1) tau): no curvature, as many direction
// as length conditions.
bool change_groups_valid(const condition_source& c, int count, double tolerance) {
  int i = 0;
  while (i < count) {
    const double t = c.parameter(i);
    // The window is anchored at the first condition of the group and does not move as members
    // join. The j == i test below takes that first condition unconditionally, so the outer loop
    // advances even if the parameter is NaN.
    const double end = t + (std::fabs(t) + 1.0) * tolerance;
    int directions = 0, lengths = 0;
    int j = i;
    for (; j < count && (j == i || c.parameter(j) <= end); ++j) {
      const int type = c.type(j);
      if (type == ZRV_BS_ITYPE_CURVATURE) return false;
      if (type == ZRV_BS_ITYPE_DERIV1_DIR) ++directions;
      if (type == ZRV_BS_ITYPE_DERIV1_LEN) ++lengths;
    }
    if (directions != lengths) return false;
    i = j;
  }
  return true;
}

}  // namespace

// An explicit control-point count wins, the record's before the spline's. Without one, the count
// changes only if the record brings condition types, and is then added up from them. For COI,
// DERIV1_DIR, DERIV1_LEN at parameter 0 and COI at 1 with splines_450 set, the direction and
// length share one control point, giving 3; a periodic cubic adds 3 more and gives 6.
int zrv2_spline_record_cp_count_for(const ZRV2_spline_current_data& spline, zrv2_spline_data_mask_guard* guard,
                                    int splines_450, double tolerance) {
  const ZRV_spline_data* r = guard != nullptr ? guard->record() : nullptr;
  const std::uint32_t m = r != nullptr ? r->mask : 0u;
  const std::uint32_t M = spline.given_mask;
  if (has(M, ZRV_BS_CP_N)) return has(m, ZRV_BS_CP_N) ? r->cp_n : spline.cp_count;
  if (has(m, ZRV_BS_CP_N)) return r->cp_n;
  if (!has(m, ZRV_BS_INTERP_TYPES) || r->interp_types == nullptr) return spline.cp_count;

  const int n = has(m, ZRV_BS_INTERP_N) ? r->interp_n : spline.condition_count;
  const bool record_parameters = has(m, ZRV_BS_INTERP_PARAMETERS) && r->interp_parameters != nullptr;
  const condition_source c{r, &spline, record_parameters, true, true};
  int count = 0;
  int pending_directions = 0;  // unmatched DERIV1_DIR of the current group
  int pending_lengths = 0;     // unmatched DERIV1_LEN of the current group
  for (int i = 0; i < n; ++i) {
    // Here a new group starts when the gap to the previous condition is too large, unlike
    // change_groups_valid, which measures from the group's first condition. Clearing both counters
    // stops a direction from pairing with a length at another parameter.
    if (splines_450 != 0 && i > 0) {
      const double t = c.parameter(i);
      if (t - c.parameter(i - 1) > (std::fabs(t) + 1.0) * tolerance) pending_directions = pending_lengths = 0;
    }
    const int type = c.type(i);
    if (type >= ZRV_BS_ITYPE_COI && type <= ZRV_BS_ITYPE_CURVATURE) {
      ++count;
    } else if (type == ZRV_BS_ITYPE_DERIV1_DIR) {
      if (splines_450 == 0) {
        ++count;
      } else if (pending_lengths > 0) {
        --pending_lengths;
      } else {
        ++pending_directions;
        ++count;
      }
    } else if (type == ZRV_BS_ITYPE_DERIV1_LEN && splines_450 != 0) {
      if (pending_directions > 0) {
        --pending_directions;
      } else {
        ++pending_lengths;
        ++count;
      }
    }
  }
  // A periodic spline repeats its first p control points at the end.
  if (has(M, ZRV_BS_PERIODICITY)) {
    // The spline's own state holds unless the record names one of the two known periodicity
    // values; another value leaves it as it is.
    bool periodic = spline.bounded == 0;
    if (has(m, ZRV_BS_PERIODICITY)) {
      if (r->periodicity == ZRV_BS_PERIODICITY_NON_PER) periodic = false;
      if (r->periodicity == ZRV_BS_PERIODICITY_PER) periodic = true;
    }
    if (periodic) count += has(m, ZRV_BS_DEGREE) ? r->degree : spline.order - 1;
  }
  return count;
}

bool zrv2_spline_change_valid(const ZRV2_spline_current_data& spline, zrv2_spline_data_mask_guard* guard,
                              int splines_450, int in_callback, double tolerance) {
  if (guard == nullptr || guard->record() == nullptr) return false;
  ZRV_spline_data& r = *guard->record();
  const std::uint32_t m = r.mask;
  const std::uint32_t M = spline.given_mask;
  // C describes the spline as it would be after the change, while m tells what the record itself
  // supplies. Rules about new arrays must test m, because a bit from M refers to data the spline
  // already has.
  const std::uint32_t C = M | m;
  const bool cp_positions = has(C, ZRV_BS_CP_VECTORS | ZRV_BS_CP_G_NODES);
  const bool interp_positions = has(C, ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_G_NODES);
  auto bad = [&](std::uint32_t bits) {
    r.bad_mask |= bits;
    return false;
  };

  if (has(m, ZRV_BS_RIGIDITY) && r.rigidity == ZRV_BS_RIGIDITY_UNI_SCALABLE && !has(m, ZRV_BS_SCALE_DIRECTION))
    return false;

  bool periodic = spline.bounded == 0;
  if (has(m, ZRV_BS_PERIODICITY)) {
    periodic = r.periodicity == ZRV_BS_PERIODICITY_PER;
    bool application_nodes = false;
    for (int i = 0; i < spline.condition_count; ++i) application_nodes |= condition_of(spline, i).application_node != 0;
    // If a condition is tied to an application node, new nodes together with a periodicity field
    // need new parameters too.
    if (application_nodes && has(m, ZRV_BS_INTERP_G_NODES) && !has(m, ZRV_BS_INTERP_PARAMETERS))
      return bad(ZRV_BS_PERIODICITY | ZRV_BS_INTERP_PARAMETERS);
  }

  bool rational = spline.rational != 0;
  if (has(m, ZRV_BS_RATIONALITY)) {
    if (!cp_positions) return bad(ZRV_BS_RATIONALITY);
    rational = r.rationality == ZRV_BS_RATIONALITY_RAT;
    // Weights on a curve turned non-rational are tolerated only in the callback case. The later
    // weight test covers records that carry weights but no rationality field.
    if ((rational && !has(m, ZRV_BS_CP_WEIGHTS)) || (!rational && has(m, ZRV_BS_CP_WEIGHTS) && in_callback == 0))
      return bad(ZRV_BS_CP_WEIGHTS | ZRV_BS_RATIONALITY);
  }

  int degree = spline.order - 1;
  if (has(m, ZRV_BS_DEGREE)) {
    degree = r.degree;
    // A new degree without knots or counts that keeps the knot count cannot be placed.
    if (cp_positions && !has(m, ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_N | ZRV_BS_INTERP_N) &&
        r.degree + 1 + r.cp_n == spline.order + spline.cp_count)
      return bad(ZRV_BS_DEGREE | ZRV_BS_KNOT_VECTOR);
  }

  const bool to_interp = has(m, ZRV_BS_DEPENDENCE) && r.dependence == ZRV_BS_DEPENDENCE_INTERP;
  // The first refusal below also applies when the control-point count comes from the spline:
  // switching to INTERP then needs a condition count in the record.
  const bool keeps_interp = !has(m, ZRV_BS_DEPENDENCE) || r.dependence == ZRV_BS_DEPENDENCE_CP;
  if ((to_interp && has(C, ZRV_BS_CP_N) && !has(m, ZRV_BS_INTERP_N)) ||
      (has(m, ZRV_BS_CP_N) && spline.dependence == ZRV_BS_DEPENDENCE_INTERP && keeps_interp && has(m, ZRV_BS_INTERP_N)))
    return bad(ZRV_BS_CP_N | ZRV_BS_DEPENDENCE);

  if (!has(M, ZRV_BS_CP_N | ZRV_BS_INTERP_N)) return bad(ZRV_BS_CP_N | ZRV_BS_INTERP_N);

  const int J = zrv2_spline_record_cp_count_for(spline, guard, splines_450, tolerance);
  // A new count needs new positions, and new weights if rational. The old knots may stay only if
  // their number still fits: order 4 with 6 control points has 10 knots, so degree 2 with 7 points
  // (7 + 2 + 1) keeps them, while 8 points would need 11 and is refused.
  if (has(m, ZRV_BS_CP_N) && cp_positions) {
    if (!has(m, ZRV_BS_CP_G_NODES | ZRV_BS_CP_VECTORS)) return bad(ZRV_BS_CP_N | ZRV_BS_CP_G_NODES | ZRV_BS_CP_VECTORS);
    if (rational && !has(m, ZRV_BS_CP_WEIGHTS)) return bad(ZRV_BS_CP_WEIGHTS | ZRV_BS_RATIONALITY);
    if (!has(m, ZRV_BS_KNOT_VECTOR) && J + degree + 1 != spline.order + spline.cp_count)
      return bad(ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_N);
  }
  if (has(m, ZRV_BS_KNOT_VECTOR)) {
    const int k = has(m, ZRV_BS_DEGREE) ? r.degree + 1 : spline.order;
    if (!zrv2_knot_vector_valid_tol(k, J + k, r.knots, tolerance)) return bad(ZRV_BS_KNOT_VECTOR);
  }

  int count = spline.condition_count;
  if (has(m, ZRV_BS_INTERP_N)) {
    count = r.interp_n;
    // A count of zero needs no arrays, so a record can drop the conditions without supplying any.
    if (count > 0 && interp_positions) {
      if (!has(m, ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_VECTORS))
        return bad(ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_VECTORS);
      if (!has(m, ZRV_BS_INTERP_PARAMETERS)) return bad(ZRV_BS_INTERP_N | ZRV_BS_INTERP_PARAMETERS);
    }
  }

  const bool record_parameters = has(m, ZRV_BS_INTERP_PARAMETERS) && r.interp_parameters != nullptr;
  const bool record_types = has(m, ZRV_BS_INTERP_TYPES) && r.interp_types != nullptr;
  const int parameterisation = has(m, ZRV_BS_PARAMETERISATION) ? r.parameterisation : spline.parameterisation;
  if (parameterisation == ZRV_BS_PARAMETERISATION_CHORD_LENGTH) {
    // When the count grows, the added conditions have no stored values, so positions, parameters
    // and types must all come from the record. The chain below reports only the first rule that
    // fails, and the scan of the ends comes last because it needs a count above zero.
    const bool grows = count > spline.condition_count;
    const int dependence = has(m, ZRV_BS_DEPENDENCE) ? r.dependence : spline.dependence;
    const condition_source c{&r, &spline, record_parameters, record_types, true};
    std::uint32_t extra = 0;
    if (count == 0) extra = ZRV_BS_INTERP_N;
    else if ((!interp_positions || grows) && !has(m, ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_VECTORS))
      extra = ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_VECTORS;
    else if (grows && !has(m, ZRV_BS_INTERP_PARAMETERS)) extra = ZRV_BS_INTERP_PARAMETERS;
    else if (dependence != ZRV_BS_DEPENDENCE_INTERP) extra = ZRV_BS_DEPENDENCE;
    else if (grows && !has(m, ZRV_BS_INTERP_TYPES)) extra = ZRV_BS_INTERP_TYPES;
    else if (!change_ends_valid(c, count, periodic, tolerance)) extra = ZRV_BS_INTERP_TYPES;
    if (extra != 0) {
      r.bad_mask = ZRV_BS_PARAMETERISATION | extra;
      return false;
    }
  }

  if (has(m, ZRV_BS_CP_WEIGHTS) && !rational && in_callback == 0) return bad(ZRV_BS_CP_WEIGHTS | ZRV_BS_RATIONALITY);

  if (splines_450 == 0 && has(m, ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_PARAMETERS)) {
    // A spline not built from a condition count has its own types read as COI, so they cannot
    // upset the group test.
    const condition_source c{&r, &spline, record_parameters, record_types, has(M, ZRV_BS_INTERP_N)};
    if (!change_groups_valid(c, count, tolerance)) return bad(ZRV_BS_INTERP_TYPES);
  }

  // The first argument is 1 only when neither the spline nor the record gives a control-point
  // count; the minimum then applies to the conditions instead.
  return zrv2_spline_data_check_counts(has(C, ZRV_BS_CP_N) ? 0 : 1, periodic ? 1 : 0, degree, J, count, guard,
                                       tolerance);
}
