/*
 * Turns interpolation conditions into starting data for a spline: parameter entries, then knots,
 * then first control points. Conditions are grouped by nearly equal parameter, and each group
 * yields entries according to the equations it holds; averaging or periodic continuation of the
 * entries gives the knots. The starting points sample the polyline through the position conditions
 * at knot averages, so they need knots built with the same order, periodicity and closing
 * parameter. The functions share no stored state, and the group walks and the interval search rely
 * on conditions in ascending parameter order.
 */
#include "splines/spline_knots.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

namespace {

// Conditions i .. end - 1 form the group that starts at i: those whose parameter is at most
// t0 + (|t0| + 1) tau.
int group_end(const ZRV2_spline_condition_view* conditions, int count, int i, double tolerance) {
  const double t0 = conditions[i].parameter;
  // The limit is anchored at the group's first parameter, so a chain of close conditions cannot
  // drift on. With t0 = 3 and tau = 0.01 the group reaches up to 3.04.
  const double last = t0 + (std::fabs(t0) + 1.0) * tolerance;
  int j = i + 1;
  while (j < count && conditions[j].parameter <= last) ++j;
  return j;
}

bool is_position(int type) { return type == ZRV_BS_ITYPE_COI || type == ZRV_BS_ITYPE_G_COI; }

}  // namespace

// A control point has two coordinates, so a count of 2 stands for one whole control point and a
// count of 1 for half of one. Types answering 0 add no parameter entry.
int zrv2_interp_equation_count(int type) {
  switch (type) {
    case ZRV_BS_ITYPE_COI:
    case ZRV_BS_ITYPE_G_COI:
    case ZRV_BS_ITYPE_DERIV1:
    case ZRV_BS_ITYPE_DERIV2:
      return 2;
    case ZRV_BS_ITYPE_CURVATURE:
    case ZRV_BS_ITYPE_DERIV1_DIR:
    case ZRV_BS_ITYPE_DERIV1_LEN:
      return 1;
    default:
      return 0;
  }
}

int zrv2_spline_parameter_entries(const ZRV2_spline_condition_view* conditions, int count, double tolerance,
                                  Tarnis::zrv2::matrix::v1::vector& entries) {
  entries.resize(0);
  if (conditions == nullptr || count <= 0) return 0;
  int n = 0;
  for (int i = 0; i < count;) {
    const int end = group_end(conditions, count, i, tolerance);
    int twos = 0, ones = 0;
    for (int j = i; j < end; ++j) {
      const int equations = zrv2_interp_equation_count(conditions[j].type);
      if (equations == 2) ++twos;
      if (equations == 1) ++ones;
    }
    // Two-equation conditions give one entry each, and single equations pair up with an odd one
    // rounded up. A point, a direction and a length at one parameter give 1 + 1 + 0 = 2 entries.
    const int emitted = twos + ones / 2 + ones % 2;
    entries.resize(n + emitted);
    // Entries of a group repeat its first parameter exactly, so small differences inside the
    // tolerance do not reach the knots.
    for (int e = 0; e < emitted; ++e) entries[n + e] = conditions[i].parameter;
    n += emitted;
    i = end;
  }
  return n;
}

int zrv2_conditions_are_hermite(const ZRV2_spline_condition_view* conditions, int count, double tolerance) {
  if (conditions == nullptr) return 1;
  int i = 0;
  while (i < count) {
    // A condition joins the group while it lies within (|t| + 1) tau of the group's first parameter.
    const double first = conditions[i].parameter;
    int positions = 0, derivatives = 0;
    int j = i;
    for (; j < count; ++j) {
      const double t = conditions[j].parameter;
      if (j > i && t - first > (std::fabs(t) + 1.0) * tolerance) break;
      const int type = conditions[j].type;
      if (is_position(type)) ++positions;
      else if (type == ZRV_BS_ITYPE_DERIV1 || type == ZRV_BS_ITYPE_DERIV1_DIR) ++derivatives;
      else if (type != ZRV_BS_ITYPE_DERIV1_LEN) return 0;
      if (positions > 1 || derivatives > 1) return 0;
    }
    // Only a group followed by another must be complete. The group that ends the list may lack its
    // position or derivative, though a second one of either kind has already answered 0 above.
    if (j < count && (positions != 1 || derivatives != 1)) return 0;
    i = j;
  }
  return 1;
}

int zrv2_knots_from_parameter_entries(int periodic, int order, const double* t, int n, double closing, int hermite,
                                      double tolerance, Tarnis::zrv2::matrix::v1::vector& knots) {
  const int k = order;
  if (t == nullptr || n <= 0 || k <= 0) {
    knots.resize(0);
    return 0;
  }
  if (periodic == 0) {
    const int total = n + k;
    knots.resize(total);
    // The first k knots equal the first entry and the last ones the last entry. For k = 4 and t =
    // 0, 1, 2, 3, 4, knot 4 is (1 + 2 + 3) / 3 = 2, giving 0 0 0 0 2 4 4 4 4.
    for (int j = 0; j < total; ++j) {
      if (j < k) {
        knots[j] = t[0];
      } else if (j < n) {
        // The averaging of the k - 1 entries before j.
        double sum = 0.0;
        for (int i = j - k + 1; i <= j - 1; ++i) sum += t[i];
        knots[j] = k > 1 ? sum / (k - 1) : t[j];
      } else {
        knots[j] = t[n - 1];
      }
    }
    return total;
  }

  const int total = 2 * k - 1 + n;
  knots.resize(total);
  knots.fill(0.0);
  // Index n stands for the closing parameter, so the n entries span n intervals. The period
  // occupies knots k - 1 to k - 1 + n; for odd k its inner knots are midpoints of neighbouring
  // entries while both ends stay put.
  auto entry = [&](int s) { return s < n ? t[s] : closing; };
  for (int s = 0; s <= n; ++s)
    knots[k - 1 + s] = (k % 2 == 1 && s > 0 && s < n) ? 0.5 * (entry(s) + entry(s + 1)) : entry(s);
  // Coinciding neighbours are pulled apart towards their outer neighbours.
  const double e = hermite != 0 ? 0.75 : 0.5;
  bool after_coinciding = false;
  // Runs from the top down, so the upper knot of a coinciding pair moves first and a third equal
  // knot is then pulled down. With e = 0.5, the knots 0 1 1 1 2 become 0 0.5 1 1.5 2.
  for (int s = n - 1; s >= 0; --s) {
    const double a = knots[k - 1 + s];
    const double b = knots[k + s];
    const bool coincide = std::fabs(a - b) <= std::max(std::max(std::fabs(a), std::fabs(b)) * tolerance, tolerance);
    if (!coincide) {
      after_coinciding = false;
      continue;
    }
    if (!after_coinciding) {
      knots[k + s] = (1.0 - e) * knots[k + s + 1] + e * knots[k + s];
    } else if (s == 0) {
      // Knot k - 1 starts the period and must not move, so a triple there is resolved by shifting
      // the inner knots down one place and refilling the last. For k = 4, the period 0 0 0 2 4
      // first becomes 0 0 1 2 4, then 0 1 2 3 4.
      for (int j = k; j <= k + n - 3; ++j) knots[j] = knots[j + 1];
      if (k + n - 3 >= 0) knots[k + n - 2] = (1.0 - e) * knots[k + n - 1] + e * knots[k + n - 3];
    } else {
      knots[k - 1 + s] = (1.0 - e) * knots[k - 2 + s] + e * knots[k - 1 + s];
    }
    after_coinciding = true;
  }
  // The k - 1 knots at each end repeat the spacing at the other end of the period.
  for (int m = 0; m <= k - 2; ++m) {
    // Works outwards from the period, since each new knot builds on the one set just before. This
    // must follow the pulling apart, or the ends would copy spacings that no longer hold.
    knots[k - 2 - m] = knots[k - 1 - m] - (knots[k - 1 - m + n] - knots[k - 2 - m + n]);
    knots[k + n + m] = knots[k + n + m - 1] + (knots[k + m] - knots[k - 1 + m]);
  }
  return total;
}

int zrv2_knots_from_conditions(const ZRV2_spline_condition_view* conditions, int count, int periodic, int order,
                               double closing, double tolerance, Tarnis::zrv2::matrix::v1::vector& knots) {
  Tarnis::zrv2::matrix::v1::vector entries;
  const int n = zrv2_spline_parameter_entries(conditions, count, tolerance, entries);
  // The Hermite answer affects only the pull factor for coinciding periodic knots, so an open
  // spline skips the test.
  const int hermite = periodic != 0 ? zrv2_conditions_are_hermite(conditions, count, tolerance) : 0;
  return zrv2_knots_from_parameter_entries(periodic, order, entries.data(), n, closing, hermite, tolerance, knots);
}

void zrv2_initial_control_points(int cp_count, int order, int periodic, const double* knots,
                                 const ZRV2_spline_condition_view* conditions, int count, double closing,
                                 ZRV2_geometry* curve, double box_extent, double tolerance,
                                 ZRV2_small_point_array& positions) {
  positions.resize(0);
  if (cp_count <= 0) return;
  positions.resize(cp_count);
  // A curve with the same number of control points takes precedence over the conditions, and the
  // knots are then not read.
  if (curve != nullptr && curve->spline_control_point_count() == cp_count) {
    for (int i = 0; i < cp_count; ++i) curve->spline_control_point(positions[i], i, 1);
    return;
  }
  std::vector<double> p;
  std::vector<ZRV2_vector_2d> P;
  for (int i = 0; conditions != nullptr && i < count; ++i) {
    if (!is_position(conditions[i].type)) continue;
    p.push_back(conditions[i].parameter);
    P.push_back(conditions[i].position);
  }
  const int c = static_cast<int>(p.size());
  if (c < 2) {
    // Along a fixed slanting line from the one position (or the origin).
    const ZRV2_vector_2d base = c == 1 ? P[0] : ZRV2_vector_2d(0.0, 0.0);
    // A valid box of no extent (one point) would give no step and stack every point: it counts as none.
    const double step = box_extent > 0.0 ? box_extent / (2.0 * cp_count) : 0.5 / cp_count;
    for (int i = 0; i < cp_count; ++i) {
      const double f = i * step;
      positions[i].assign(base.x + f * 0.345983492394, base.y + f * -0.489654856);
    }
    return;
  }
  if (knots == nullptr || order < 2) return;
  const int k = order;
  const double t_first = p[0];
  const double t_last = periodic != 0 ? closing : p[static_cast<std::size_t>(c - 1)];
  const double period = t_last - t_first;
  for (int i = 0; i < cp_count; ++i) {
    double g = 0.0;
    // The mean of the k - 1 knots after knot i is the parameter where control point i has its main
    // influence (the Greville abscissa). For the cubic knots 0 0 0 0 2 4 4 4 4, point 1 gets (0 +
    // 0 + 2) / 3 = 0.667.
    for (int j = i + 1; j <= i + k - 1; ++j) g += knots[j];
    g /= (k - 1);
    if (periodic != 0) {
      // Averages that include knots outside the period are brought back by a single period length.
      if (g < t_first) g += period;
      if (g > t_last) g -= period;
    }
    // Despite the names, hi is the lower index and lo the upper one. For a periodic spline lo
    // starts at c, one past the last position, which stands for the first position met again at
    // the closing parameter.
    int lo = periodic != 0 ? c : c - 1;
    int hi = 0;
    double upper = t_last, lower = t_first;
    while (lo - hi > 1) {
      const int mid = (lo + hi) / 2;
      if (g < p[static_cast<std::size_t>(mid)]) {
        lo = mid;
        upper = p[static_cast<std::size_t>(mid)];
      } else {
        hi = mid;
        lower = p[static_cast<std::size_t>(mid)];
      }
    }
    const ZRV2_vector_2d& from = P[static_cast<std::size_t>(hi)];
    const ZRV2_vector_2d& to = lo < c ? P[static_cast<std::size_t>(lo)] : P[0];
    // Positions closer together in parameter than the tolerance would divide by almost nothing, so
    // the lower one is taken as it is. A g outside the positions' range gives f below 0 or above 1
    // and extends the end leg.
    const double f = upper - lower > tolerance ? (g - lower) / (upper - lower) : 0.0;
    positions[i].assign(from.x + f * (to.x - from.x), from.y + f * (to.y - from.y));
  }
}

void zrv2_fill_missing_control_points(ZRV2_small_point_array& positions, const int* known, int count,
                                      ZRV2_geometry* curve) {
  if (count <= 0 || positions.count() < count) return;
  if (curve != nullptr && curve->spline_control_point_count() == count) {
    // This overwrites the positions marked known as well.
    for (int i = 0; i < count; ++i) curve->spline_control_point(positions[i], i, 1);
    return;
  }
  if (known == nullptr) return;
  std::vector<char> have(static_cast<std::size_t>(count));
  bool all = true;
  for (int i = 0; i < count; ++i) {
    have[static_cast<std::size_t>(i)] = known[i] != 0 ? 1 : 0;
    all = all && known[i] != 0;
  }
  if (all) return;
  auto at = [&](int i) -> ZRV2_vector_2d& { return positions[i]; };
  // Gaps between known points: evenly spaced on the segment.
  int last = -1;
  // Gaps are filled before the ends because extrapolation reads the neighbour of the outermost
  // known point, which may itself lie in a gap. With x = 1 at index 1 and x = 5 at index 3 of
  // five, index 2 becomes 3, index 0 becomes -1 and index 4 becomes 7.
  for (int i = 0; i < count; ++i) {
    if (have[static_cast<std::size_t>(i)] == 0) continue;
    if (last >= 0 && i - last > 1) {
      const double sx = (at(i).x - at(last).x) / (i - last);
      const double sy = (at(i).y - at(last).y) / (i - last);
      for (int q = 1; q < i - last; ++q) {
        at(last + q).assign(at(last).x + q * sx, at(last).y + q * sy);
        have[static_cast<std::size_t>(last + q)] = 1;
      }
    }
    last = i;
  }
  if (last < 0 || count < 2) return;  // nothing known: all stay as they are
  // Leading unknowns continue the first known leg backwards.
  if (have[0] == 0) {
    int k = 0;
    while (have[static_cast<std::size_t>(k)] == 0) ++k;
    if (k + 1 < count) {
      const double sx = at(k).x - at(k + 1).x;
      const double sy = at(k).y - at(k + 1).y;
      for (int q = 1; q <= k; ++q) at(k - q).assign(at(k).x + q * sx, at(k).y + q * sy);
    }
  }
  // Trailing unknowns continue the last known leg forwards.
  if (have[static_cast<std::size_t>(count - 1)] == 0) {
    int k = count - 1;
    while (have[static_cast<std::size_t>(k)] == 0) --k;
    if (k >= 1) {
      const double sx = at(k).x - at(k - 1).x;
      const double sy = at(k).y - at(k - 1).y;
      for (int q = 1; k + q < count; ++q) at(k + q).assign(at(k).x + q * sx, at(k).y + q * sy);
    }
  }
}
