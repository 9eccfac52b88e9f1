// The record checks a change must pass on an existing spline node, and the knots and starting
// control points made from its interpolation conditions when a record does not give them.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/values/box_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "splines/ic_node.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_g_node.h"
#include "splines/spline_knots.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

bool has(std::uint32_t mask, std::uint32_t bit) { return (mask & bit) != 0; }

double tolerance_of(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->relative_tolerance : ZRV2_manager_globals::kRelativeTolerance;
}

}  // namespace

bool ZRV2_spline_g_node::knots_acceptable(int k, int n, const double* knots, double tau) {
  if (knots == nullptr || k < 1 || n < 2 * k - 1 || n < k) return false;
  double b = tau;
  for (int i = 0; i < n; ++i) b = std::max(b, std::fabs(knots[i]));
  int run = 1;
  for (int i = 1; i < n; ++i) {
    if (knots[i - 1] > knots[i]) return false;
    run = knots[i] - knots[i - 1] < tau * b ? run + 1 : 1;
    if (run > k) return false;
  }
  return std::fabs(knots[k - 1] - knots[n - k]) >= tau * b;
}

namespace {

// Among the conditions at the first parameter (and, unless periodic, at the last) one whose type code
// is odd: the ends check of a chord-length change.
bool change_ends_valid(int n, const double* t, const int* types, int periodic, double tau) {
  if (n <= 0) return false;
  auto same = [&](double a, double b) { return std::fabs(a - b) <= (std::fabs(a) + 1.0) * tau; };
  bool first = false;
  for (int i = 0; i < n && same(t[0], t[i]); ++i) first = first || (types[i] & 1) != 0;
  if (!first) return false;
  if (periodic != 0) return true;
  bool last = false;
  for (int i = n - 1; i >= 0 && same(t[n - 1], t[i]); --i) last = last || (types[i] & 1) != 0;
  return last;
}

}  // namespace

// ---- Control-point count of a record ----

int ZRV2_spline_g_node::record_cp_count(zrv2_spline_data_mask_guard* guard) {
  const ZRV_spline_data* const r = guard != nullptr ? guard->record() : nullptr;
  ZRV2_geometry* const g = geometry_object();
  const int current = g != nullptr ? g->spline_control_point_count() : 0;
  if (r == nullptr) return current;
  const std::uint32_t m = r->mask;
  const std::uint32_t given = static_cast<std::uint32_t>(given_mask);
  if (has(given, ZRV_BS_CP_N) || has(m, ZRV_BS_CP_N)) return has(m, ZRV_BS_CP_N) ? r->cp_n : current;
  if (!has(m, ZRV_BS_INTERP_TYPES) || r->interp_types == nullptr) return current;
  const int n = has(m, ZRV_BS_INTERP_N) ? r->interp_n : condition_count;
  const int splines_450 = context != nullptr ? context->splines_450 : 0;
  const double tau = tolerance_of(context);
  const bool record_parameters = has(m, ZRV_BS_INTERP_PARAMETERS) && r->interp_parameters != nullptr;
  auto parameter = [&](int i) {
    if (record_parameters) return r->interp_parameters[i];
    ZRV2_ic_node* const c = get_interp_condition(i, 0);
    return c != nullptr ? c->parameter() : 0.0;
  };
  int count = 0;
  bool group_has_pair_member = false;
  for (int i = 0; i < n; ++i) {
    const int type = r->interp_types[i];
    if (splines_450 != 0 && i > 0) {
      const double t = parameter(i);
      if (t > parameter(i - 1) + (std::fabs(t) + 1.0) * tau) group_has_pair_member = false;
    }
    if (type < 0 || type > ZRV_BS_ITYPE_DERIV1_LEN) continue;
    if (type <= ZRV_BS_ITYPE_CURVATURE) {
      ++count;
    } else if (splines_450 == 0) {
      if (type == ZRV_BS_ITYPE_DERIV1_DIR) ++count;
    } else if (!group_has_pair_member) {
      ++count;
      group_has_pair_member = true;
    }
  }
  if (has(given, ZRV_BS_PERIODICITY)) {
    bool periodic = g != nullptr && !g->has_bounds();
    if (has(m, ZRV_BS_PERIODICITY) && (r->periodicity == 0 || r->periodicity == 1)) periodic = r->periodicity == 1;
    if (periodic) count += has(m, ZRV_BS_DEGREE) ? r->degree : (g != nullptr ? g->spline_order() - 1 : 0);
  }
  return count;
}

// ---- Change rules ----

bool ZRV2_spline_g_node::validate_change(zrv2_spline_data_mask_guard* guard, int splines_450, int after_change) {
  ZRV_spline_data* const r = guard != nullptr ? guard->record() : nullptr;
  if (r == nullptr) return false;
  ZRV2_geometry* const g = geometry_object();
  const std::uint32_t m = r->mask;
  const std::uint32_t given = static_cast<std::uint32_t>(given_mask);
  const std::uint32_t c_mask = given | m;
  const double tau = tolerance_of(context);
  const bool cp_positions = has(c_mask, ZRV_BS_CP_VECTORS) || has(c_mask, ZRV_BS_CP_G_NODES);
  const bool interp_positions = has(c_mask, ZRV_BS_INTERP_VECTORS) || has(c_mask, ZRV_BS_INTERP_G_NODES);
  auto bad = [&](std::uint32_t bits) {
    r->bad_mask |= bits;
    return false;
  };
  // 2.
  if (has(m, ZRV_BS_RIGIDITY) && r->rigidity == ZRV_BS_RIGIDITY_UNI_SCALABLE && !has(m, ZRV_BS_SCALE_DIRECTION))
    return false;
  // 3.
  int periodic = g != nullptr && !g->has_bounds() ? 1 : 0;
  if (has(m, ZRV_BS_PERIODICITY)) {
    periodic = r->periodicity == 1 ? 1 : 0;
    bool application_node = false;
    for (int i = 0; i < condition_count; ++i) {
      ZRV2_g_node* const node = conditions_in_order[i]->g_node();
      application_node = application_node || (node != nullptr && !node->is_internal());
    }
    if (application_node && has(m, ZRV_BS_INTERP_G_NODES) && !has(m, ZRV_BS_INTERP_PARAMETERS))
      return bad(ZRV_BS_PERIODICITY | ZRV_BS_INTERP_PARAMETERS);
  }
  // 4.
  int rational = g != nullptr ? g->spline_is_rational() : 0;
  if (has(m, ZRV_BS_RATIONALITY)) {
    if (!cp_positions) return bad(ZRV_BS_RATIONALITY);
    rational = r->rationality == 1 ? 1 : 0;
    if ((rational != 0 && !has(m, ZRV_BS_CP_WEIGHTS)) || (rational == 0 && has(m, ZRV_BS_CP_WEIGHTS) && after_change == 0))
      return bad(ZRV_BS_CP_WEIGHTS | ZRV_BS_RATIONALITY);
  }
  // 5.
  const int order = g != nullptr ? g->spline_order() : 0;
  const int count_now = g != nullptr ? g->spline_control_point_count() : 0;
  int degree = order - 1;
  if (has(m, ZRV_BS_DEGREE)) {
    degree = r->degree;
    if (cp_positions && !has(m, ZRV_BS_KNOT_VECTOR) && !has(m, ZRV_BS_CP_N) && !has(m, ZRV_BS_INTERP_N) &&
        r->degree + 1 + r->cp_n == order + count_now)
      return bad(ZRV_BS_DEGREE | ZRV_BS_KNOT_VECTOR);
  }
  // 6.
  const bool gives_interp = has(m, ZRV_BS_DEPENDENCE) && r->dependence == ZRV_BS_DEPENDENCE_INTERP;
  if ((gives_interp && has(c_mask, ZRV_BS_CP_N) && !has(m, ZRV_BS_INTERP_N)) ||
      (has(m, ZRV_BS_CP_N) && dependence == ZRV_BS_DEPENDENCE_INTERP &&
       (!has(m, ZRV_BS_DEPENDENCE) || r->dependence == ZRV_BS_DEPENDENCE_CP) && has(m, ZRV_BS_INTERP_N)))
    return bad(ZRV_BS_CP_N | ZRV_BS_DEPENDENCE);
  // 7.
  if (!has(given, ZRV_BS_CP_N) && !has(given, ZRV_BS_INTERP_N)) return bad(ZRV_BS_CP_N | ZRV_BS_INTERP_N);
  // 8.
  const int j = record_cp_count(guard);
  if (has(m, ZRV_BS_CP_N) && cp_positions) {
    if (!has(m, ZRV_BS_CP_G_NODES) && !has(m, ZRV_BS_CP_VECTORS))
      return bad(ZRV_BS_CP_N | ZRV_BS_CP_G_NODES | ZRV_BS_CP_VECTORS);
    if (rational != 0 && !has(m, ZRV_BS_CP_WEIGHTS)) return bad(ZRV_BS_CP_WEIGHTS | ZRV_BS_RATIONALITY);
    if (!has(m, ZRV_BS_KNOT_VECTOR) && j + degree + 1 != order + count_now) return bad(ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_N);
  }
  if (has(m, ZRV_BS_KNOT_VECTOR)) {
    const int k = has(m, ZRV_BS_DEGREE) ? r->degree + 1 : order;
    if (!knots_acceptable(k, j + k, r->knots, tau)) return bad(ZRV_BS_KNOT_VECTOR);
  }
  // 9.
  int count = condition_count;
  if (has(m, ZRV_BS_INTERP_N)) {
    count = r->interp_n;
    if (count > 0 && interp_positions) {
      if (!has(m, ZRV_BS_INTERP_G_NODES) && !has(m, ZRV_BS_INTERP_VECTORS))
        return bad(ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_VECTORS);
      if (!has(m, ZRV_BS_INTERP_PARAMETERS)) return bad(ZRV_BS_INTERP_N | ZRV_BS_INTERP_PARAMETERS);
    }
  }
  // Parameters and types of the conditions: the record's when it gives them, else the spline's.
  auto condition_parameters = [&](std::vector<double>& t) {
    t.assign(static_cast<std::size_t>(count > 0 ? count : 0), 0.0);
    for (int i = 0; i < count; ++i) {
      if (has(m, ZRV_BS_INTERP_PARAMETERS) && r->interp_parameters != nullptr)
        t[static_cast<std::size_t>(i)] = r->interp_parameters[i];
      else if (ZRV2_ic_node* const c = get_interp_condition(i, 0))
        t[static_cast<std::size_t>(i)] = c->parameter();
    }
  };
  auto condition_types = [&](std::vector<int>& types, bool spline_types) {
    types.assign(static_cast<std::size_t>(count > 0 ? count : 0), ZRV_BS_ITYPE_COI);
    for (int i = 0; i < count; ++i) {
      if (has(m, ZRV_BS_INTERP_TYPES) && r->interp_types != nullptr)
        types[static_cast<std::size_t>(i)] = r->interp_types[i];
      else if (spline_types)
        if (ZRV2_ic_node* const c = get_interp_condition(i, 0)) types[static_cast<std::size_t>(i)] = c->type();
    }
  };
  // 10.
  const int parameterisation_now = has(m, ZRV_BS_PARAMETERISATION) ? r->parameterisation : parameterisation;
  if (parameterisation_now == ZRV_BS_PARAMETERISATION_CHORD_LENGTH) {
    const bool grows = condition_count < count;
    const int dependence_now = has(m, ZRV_BS_DEPENDENCE) ? r->dependence : dependence;
    const bool names_positions = has(m, ZRV_BS_INTERP_G_NODES) || has(m, ZRV_BS_INTERP_VECTORS);
    std::uint32_t extra = 0;
    if (count == 0) {
      extra = ZRV_BS_INTERP_N;
    } else if ((!interp_positions || grows) && !names_positions) {
      extra = ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_VECTORS;
    } else if (grows && !has(m, ZRV_BS_INTERP_PARAMETERS)) {
      extra = ZRV_BS_INTERP_PARAMETERS;
    } else if (dependence_now != ZRV_BS_DEPENDENCE_INTERP) {
      extra = ZRV_BS_DEPENDENCE;
    } else if (grows && !has(m, ZRV_BS_INTERP_TYPES)) {
      extra = ZRV_BS_INTERP_TYPES;
    } else {
      std::vector<double> t;
      std::vector<int> types;
      condition_parameters(t);
      condition_types(types, true);
      if (!change_ends_valid(count, t.data(), types.data(), periodic, tau)) extra = ZRV_BS_INTERP_TYPES;
    }
    if (extra != 0) {
      r->bad_mask = ZRV_BS_PARAMETERISATION | extra;
      return false;
    }
  }
  // 11.
  if (has(m, ZRV_BS_CP_WEIGHTS) && rational == 0 && after_change == 0) return bad(ZRV_BS_CP_WEIGHTS | ZRV_BS_RATIONALITY);
  // 12. Groups at one parameter: no curvature, as many directions as lengths.
  if (splines_450 == 0 && (has(m, ZRV_BS_INTERP_TYPES) || has(m, ZRV_BS_INTERP_PARAMETERS))) {
    std::vector<double> t;
    std::vector<int> types;
    condition_parameters(t);
    condition_types(types, has(given, ZRV_BS_INTERP_N));
    int i = 0;
    while (i < count) {
      const double end = t[static_cast<std::size_t>(i)] + (std::fabs(t[static_cast<std::size_t>(i)]) + 1.0) * tau;
      int directions = 0, lengths = 0;
      int k = i;
      for (; k < count && (k == i || t[static_cast<std::size_t>(k)] <= end); ++k) {
        const int type = types[static_cast<std::size_t>(k)];
        if (type == ZRV_BS_ITYPE_CURVATURE) return bad(ZRV_BS_INTERP_TYPES);
        if (type == ZRV_BS_ITYPE_DERIV1_DIR) ++directions;
        if (type == ZRV_BS_ITYPE_DERIV1_LEN) ++lengths;
      }
      if (directions != lengths) return bad(ZRV_BS_INTERP_TYPES);
      i = k;
    }
  }
  // 13.
  return zrv2_spline_data_check_counts(has(c_mask, ZRV_BS_CP_N) ? 0 : 1, periodic, degree, j, count, guard, tau);
}

// ---- Knots from the conditions ----

int ZRV2_spline_g_node::conditions_are_hermite() {
  std::vector<ZRV2_spline_condition_view> views(static_cast<std::size_t>(condition_count > 0 ? condition_count : 0));
  for (std::size_t i = 0; i < views.size(); ++i) {
    views[i].type = conditions_in_order[i]->type();
    views[i].parameter = conditions_in_order[i]->parameter();
  }
  return zrv2_conditions_are_hermite(views.data(), static_cast<int>(views.size()), tolerance_of(context));
}

int ZRV2_spline_g_node::knots_from_conditions(int periodic, int order, ZRV2_small_array<double>& knots) {
  const double tau = tolerance_of(context);
  const int k = order;
  // Parameter entries: each group emits its first parameter once per two-equation condition and once
  // per two one-equation conditions (an odd one left over once more).
  std::vector<double> t;
  int i = 0;
  while (i < condition_count) {
    const double t0 = conditions_in_order[i]->parameter();
    int twos = 0, ones = 0;
    int j = i;
    for (; j < condition_count && (j == i || conditions_in_order[j]->parameter() <= t0 + (std::fabs(t0) + 1.0) * tau); ++j) {
      const int e = conditions_in_order[j]->equation_count();
      if (e == 2) ++twos;
      if (e == 1) ++ones;
    }
    const int emitted = twos + (ones + 1) / 2;
    for (int q = 0; q < emitted; ++q) t.push_back(t0);
    i = j;
  }
  const int n = static_cast<int>(t.size());
  if (k < 1 || n < 1) {
    knots.resize(0);
    return 0;
  }
  if (periodic == 0) {
    knots.resize(0);
    knots.resize(n + k);
    for (int j = 0; j < n + k; ++j) {
      if (j < k) {
        knots[j] = t[0];
      } else if (j < n) {
        double sum = 0.0;
        for (int q = j - k + 1; q <= j - 1; ++q) sum += t[static_cast<std::size_t>(q)];
        knots[j] = k > 1 ? sum / (k - 1) : t[static_cast<std::size_t>(j)];
      } else {
        knots[j] = t[static_cast<std::size_t>(n - 1)];
      }
    }
    return n + k;
  }
  t.push_back(closing_parameter);
  const int total = 2 * k - 1 + n;
  knots.resize(0);
  knots.resize(total);
  for (int s = 0; s <= n; ++s) {
    const bool inner = s > 0 && s < n;
    knots[k - 1 + s] = (k % 2 == 1 && inner) ? (t[static_cast<std::size_t>(s)] + t[static_cast<std::size_t>(s + 1)]) / 2
                                             : t[static_cast<std::size_t>(s)];
  }
  const double e = conditions_are_hermite() != 0 ? 0.75 : 0.5;
  bool after_coinciding = false;
  for (int s = n - 1; s >= 0; --s) {
    const double a = knots[k - 1 + s];
    const double b = knots[k + s];
    const bool coincide = std::fabs(a - b) <= std::max(std::max(std::fabs(a), std::fabs(b)) * tau, tau);
    if (coincide) {
      if (!after_coinciding && k + s + 1 < total) {
        knots[k + s] = (1.0 - e) * knots[k + s + 1] + e * knots[k + s];
      } else if (s == 0) {
        for (int q = k; q <= k + n - 3; ++q) knots[q] = knots[q + 1];
        if (k + n - 3 >= 0) knots[k + n - 2] = (1.0 - e) * knots[k + n - 1] + e * knots[k + n - 3];
      } else {
        knots[k - 1 + s] = (1.0 - e) * knots[k - 2 + s] + e * knots[k - 1 + s];
      }
      after_coinciding = true;
    } else {
      after_coinciding = false;
    }
  }
  for (int q = 0; q <= k - 2; ++q) {
    knots[k - 2 - q] = knots[k - 1 - q] - (knots[k - 1 - q + n] - knots[k - 2 - q + n]);
    knots[k + n + q] = knots[k + n + q - 1] + (knots[k + q] - knots[k - 1 + q]);
  }
  return total;
}

// ---- Starting control points ----

void ZRV2_spline_g_node::initial_control_points(int count, int order, int periodic, const double* knots,
                                                ZRV2_vector_2d* positions) {
  if (count <= 0 || positions == nullptr) return;
  ZRV2_geometry* const g = geometry_object();
  if (g != nullptr && count == g->spline_control_point_count()) {
    for (int i = 0; i < count; ++i) g->spline_control_point(positions[i], i, 1);
    return;
  }
  const ZRV2_solve_state* const state = solve_state();
  std::vector<double> p;
  std::vector<ZRV2_vector_2d> points;
  for (int i = 0; i < condition_count; ++i) {
    ZRV2_ic_node* const c = conditions_in_order[i];
    if (c->type() != ZRV_BS_ITYPE_COI && c->type() != ZRV_BS_ITYPE_G_COI) continue;
    ZRV2_vector_2d v;
    p.push_back(c->parameter());
    points.push_back(c->position(v, state));
  }
  const int c = static_cast<int>(p.size());
  const double tau = tolerance_of(context);
  if (c < 2) {
    const ZRV2_vector_2d base = c == 1 ? points[0] : ZRV2_vector_2d();
    double step = 0.5 / count;
    if (state != nullptr && state->bounds != nullptr && state->bounds->valid != 0) {
      const double extent = std::max(state->bounds->xmax - state->bounds->xmin, state->bounds->ymax - state->bounds->ymin);
      step = extent / (2.0 * count);
    }
    for (int i = 0; i < count; ++i)
      positions[i] = ZRV2_vector_2d(base.x + i * step * 0.345983492394, base.y + i * step * -0.489654856);
    return;
  }
  const int k = order;
  const double t_first = p[0];
  const double t_last = periodic != 0 ? closing_parameter : p[static_cast<std::size_t>(c - 1)];
  for (int i = 0; i < count; ++i) {
    double abscissa = 0.0;
    if (knots != nullptr && k > 1) {
      for (int q = i + 1; q <= i + k - 1; ++q) abscissa += knots[q];
      abscissa /= (k - 1);
    }
    if (periodic != 0) {
      const double period = t_last - t_first;
      if (abscissa < t_first) abscissa += period;
      else if (abscissa > t_last) abscissa -= period;
    }
    int lo = periodic != 0 ? c : c - 1;
    int hi = 0;
    double upper = t_last;
    double lower = t_first;
    while (lo - hi > 1) {
      const int mid = (lo + hi) / 2;
      if (abscissa < p[static_cast<std::size_t>(mid)]) {
        lo = mid;
        upper = p[static_cast<std::size_t>(mid)];
      } else {
        hi = mid;
        lower = p[static_cast<std::size_t>(mid)];
      }
    }
    const ZRV2_vector_2d from = points[static_cast<std::size_t>(hi)];
    const ZRV2_vector_2d to = lo < c ? points[static_cast<std::size_t>(lo)] : points[0];
    const double f = upper - lower > tau ? (abscissa - lower) / (upper - lower) : 0.0;
    positions[i] = ZRV2_vector_2d(from.x + f * (to.x - from.x), from.y + f * (to.y - from.y));
  }
}

void ZRV2_spline_g_node::fill_missing_control_points(ZRV2_vector_2d* positions, ZRV2_g_node* const* nodes, int count) {
  if (count <= 0 || positions == nullptr) return;
  ZRV2_geometry* const g = geometry_object();
  if (g != nullptr && count == g->spline_control_point_count()) {
    for (int i = 0; i < count; ++i) g->spline_control_point(positions[i], i, 1);
    return;
  }
  std::vector<char> known(static_cast<std::size_t>(count));
  bool all = true, any = false;
  for (int i = 0; i < count; ++i) {
    known[static_cast<std::size_t>(i)] = nodes != nullptr && nodes[i] != nullptr ? 1 : 0;
    all = all && known[static_cast<std::size_t>(i)] != 0;
    any = any || known[static_cast<std::size_t>(i)] != 0;
  }
  if (all || !any) return;
  // Gaps between two known points.
  int j = -1;
  for (int i = 0; i < count; ++i) {
    if (known[static_cast<std::size_t>(i)] == 0) continue;
    if (j >= 0 && i - j > 1) {
      const ZRV2_vector_2d step((positions[i].x - positions[j].x) / (i - j), (positions[i].y - positions[j].y) / (i - j));
      for (int q = 1; q < i - j; ++q) {
        positions[j + q] = ZRV2_vector_2d(positions[j].x + q * step.x, positions[j].y + q * step.y);
        known[static_cast<std::size_t>(j + q)] = 1;
      }
    }
    j = i;
  }
  if (count > 1 && known[0] == 0) {
    int first = 0;
    while (first < count && known[static_cast<std::size_t>(first)] == 0) ++first;
    if (first + 1 < count) {
      const ZRV2_vector_2d step(positions[first].x - positions[first + 1].x, positions[first].y - positions[first + 1].y);
      for (int q = 1; q <= first; ++q)
        positions[first - q] = ZRV2_vector_2d(positions[first].x + q * step.x, positions[first].y + q * step.y);
    }
  }
  if (count > 1 && known[static_cast<std::size_t>(count - 1)] == 0) {
    int last = count - 1;
    while (last >= 0 && known[static_cast<std::size_t>(last)] == 0) --last;
    if (last >= 1) {
      const ZRV2_vector_2d step(positions[last].x - positions[last - 1].x, positions[last].y - positions[last - 1].y);
      for (int q = 1; last + q < count; ++q)
        positions[last + q] = ZRV2_vector_2d(positions[last].x + q * step.x, positions[last].y + q * step.y);
    }
  }
}
