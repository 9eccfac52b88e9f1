/*
 * Finds the conics that satisfy five conditions, where each is a point to pass through or a line
 * or circle to touch. The conditions are sorted into points and tangents, and circles are replaced
 * by tangent lines, so the underlying solvers see nothing but points and lines. With fewer than
 * three points the problem is swapped for its dual and the results are mapped back. A circle with
 * no known touching point is replaced by its tangent at a trial angle, and that angle is searched
 * for. load_reduced must run before solve_reduced, which overwrites the shared pool_ and count_;
 * contact points are computed last.
 */
#include "resolve/conic_candidates.h"

#include <cmath>
#include <vector>

#include "foundation/values/vector_values.h"
#include "interface/manager_globals.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_numeric::kTwoPi;
// Residual of a failed circle evaluation in the angle search.
constexpr double kFailedResidual = 1e30;
constexpr int kAngleSamples = 100;
constexpr int kRefinementSteps = 20;

using zrv2_vec::minus;

V unit(const V& v) {
  V u = v;
  u.normalise();
  return u;
}

// Distance of p from the line through q along d (d need not be unit).
double line_distance(const V& p, const V& q, const V& d) {
  const double n = V::length(d);
  // With a zero direction there is no line, so the distance to q itself is returned.
  return n > 0.0 ? std::fabs(V::cross(minus(p, q), d)) / n : V::length(minus(p, q));
}

}  // namespace

ZRV2_conic_candidates::ZRV2_conic_candidates(ZRV2_solve_state* state, ZRV2_manager_globals* context)
    : state_(state), context_(context), pool_(new ZRV2_implicit_conic[kPoolSize]) {
  for (int i = 0; i < kPoolSize; ++i) pool_[i] = ZRV2_implicit_conic(state, context);
}

// Kinds are 0 for a point, 1 for a line and 2 for a circle. A result of 1 means the procedure ran
// through; count_ may still be 0, so callers must look at both.
int ZRV2_conic_candidates::solve(const ZRV2_conic_condition conditions[5]) {
  count_ = 0;
  const double lambda = zrv2_linear_resolution(context_);
  for (int i = 0; i < 5; ++i) {
    given_[i] = conditions[i];
    if (given_[i].kind < 0 || given_[i].kind > 2) return 0;
    if (given_[i].kind == 1) {
      given_[i].direction = unit(given_[i].direction);
      if (V::length(given_[i].direction) == 0.0) return 0;
    }
  }
  // Points, then lines, then circles, each in record order.
  std::vector<int> points, tangents;
  // For kinds 2, 0, 1, 0, 1 this gives points 1, 3 and tangents 2, 4, 0. Keeping circles behind
  // lines is what later puts an untouched circle in the last place.
  for (int kind = 0; kind <= 2; ++kind)
    for (int i = 0; i < 5; ++i)
      if (given_[i].kind == kind) (kind == 0 ? points : tangents).push_back(i);
  for (size_t a = 0; a < points.size(); ++a)
    for (size_t b = a + 1; b < points.size(); ++b)
      if (V::length(minus(given_[points[a]].point, given_[points[b]].point)) <= lambda) return 0;
  // Contact points: a point lying on a tangent condition is where it touches.
  std::vector<int> contact_of(tangents.size(), -1);
  std::vector<bool> point_used(points.size(), false);
  for (size_t t = 0; t < tangents.size(); ++t) {
    const ZRV2_conic_condition& c = given_[tangents[t]];
    for (size_t k = 0; k < points.size(); ++k) {
      const V& p = given_[points[k]].point;
      // A circle's distance is measured to its rim: with centre (0, 0) and radius 5, the point (3,
      // 4) has distance 0 and counts as a contact.
      const double distance =
          c.kind == 1 ? line_distance(p, c.point, c.direction) : std::fabs(V::length(minus(p, c.point)) - c.radius);
      if (distance > lambda) continue;
      if (contact_of[t] >= 0 || point_used[k]) return 0;  // two contacts on one condition, or one point twice
      contact_of[t] = static_cast<int>(k);
      point_used[k] = true;
    }
  }
  // Touched points first with their tangents in the same order; then the rest.
  int n = 0;
  // After this ordering, point k lies on tangent k for k below touching_. The solvers receive
  // touching_ alone, so this index pairing must hold.
  touching_ = 0;
  std::vector<int> ordered_tangents;
  for (size_t k = 0; k < points.size(); ++k)
    for (size_t t = 0; t < tangents.size(); ++t)
      if (contact_of[t] == static_cast<int>(k)) {
        order_[n++] = points[k];
        ordered_tangents.push_back(tangents[t]);
        ++touching_;
      }
  for (size_t k = 0; k < points.size(); ++k)
    if (!point_used[k]) order_[n++] = points[k];
  for (size_t t = 0; t < tangents.size(); ++t)
    if (contact_of[t] < 0) ordered_tangents.push_back(tangents[t]);
  for (int record : ordered_tangents) order_[n++] = record;
  points_ = static_cast<int>(points.size());
  tangents_ = static_cast<int>(tangents.size());
  // A circle without a contact point is searched for; only the last condition may be one.
  free_circle_ = false;
  // With two untouched circles the first stands at position 3, so the request is refused here.
  for (int j = points_; j < 5; ++j) {
    const ZRV2_conic_condition& c = given_[order_[j]];
    const bool touched = j - points_ < touching_;
    if (c.kind == 2 && !touched) {
      if (j != 4) return 0;
      free_circle_ = true;
      circle_centre_ = c.point;
      circle_radius_ = c.radius;
    }
  }
  if (!free_circle_) {
    load_reduced(0.0);
    if (solve_reduced() == 0) return 0;
  } else if (solve_with_circle() == 0) {
    return 0;
  }
  return contact_points();
}

// Rebuilds p_ and l_ from the given conditions. The angle matters just for the untouched circle;
// without one, callers pass 0.
void ZRV2_conic_candidates::load_reduced(double angle) {
  np_ = points_;
  nl_ = tangents_;
  dual_ = false;
  for (int k = 0; k < points_; ++k) p_[k] = given_[order_[k]].point;
  for (int j = 0; j < tangents_; ++j) {
    const ZRV2_conic_condition& c = given_[order_[points_ + j]];
    if (c.kind == 1) {
      l_[j] = {c.point, c.direction};
    } else if (j < touching_) {
      // A circle touched at a known point: its tangent there.
      const V radial = unit(minus(p_[j], c.point));
      l_[j] = {p_[j], V(-radial.y, radial.x)};
    } else {
      const V radial(std::cos(angle), std::sin(angle));
      l_[j] = {V(c.point.x + c.radius * radial.x, c.point.y + c.radius * radial.y), V(-radial.y, radial.x)};
    }
  }
}

// Swaps points and lines through the unit circle: the line x = 2 becomes the point (0.5, 0), and
// the point (2, 0) becomes the line x = 0.5. Incidence and index order survive, so the touching
// pairs still match. On failure p_, l_ and the counts are unchanged.
int ZRV2_conic_candidates::dualise() {
  const double eps = pool_[0].epsilon();
  V points[5];
  ZRV2_conic_tangent lines[5];
  for (int j = 0; j < nl_; ++j) {
    double l[3];
    zrv2_line_coefficients(l_[j].point, l_[j].direction, l);
    if (!(std::fabs(l[2]) >= eps)) return 0;  // a line through the origin has no dual point
    points[j] = V(-l[0] / l[2], -l[1] / l[2]);
  }
  for (int k = 0; k < np_; ++k) {
    const V& p = p_[k];
    const double norm2 = p.x * p.x + p.y * p.y;
    if (!(norm2 > 0.0)) return 0;  // the origin has no dual line
    lines[k] = {V(p.x / norm2, p.y / norm2), unit(V(-p.y, p.x))};
  }
  std::swap(np_, nl_);
  for (int k = 0; k < np_; ++k) p_[k] = points[k];
  for (int j = 0; j < nl_; ++j) l_[j] = lines[j];
  dual_ = true;
  return 1;
}

void ZRV2_conic_candidates::undualise() {
  // The polarity about the unit circle maps the line (a, b, c) to the point (a, b, -c): the conic of
  // the tangent lines is the dual conic seen through diag(1, 1, -1), which flips the signs of D and E.
  for (int i = 0; i < count_; ++i) {
    pool_[i].set_to_dual();
    pool_[i].D = -pool_[i].D;
    pool_[i].E = -pool_[i].E;
  }
  dual_ = false;
}

int ZRV2_conic_candidates::solve_reduced() {
  count_ = 0;
  const int saved_np = np_;
  V saved_p[5];
  ZRV2_conic_tangent saved_l[5];
  // The primal points and lines are kept because callers read l_ after the solve, when dualise has
  // replaced it.
  for (int k = 0; k < 5; ++k) {
    saved_p[k] = p_[k];
    saved_l[k] = l_[k];
  }
  // One point and four tangents become four points and one tangent, so the switch needs no cases
  // below three.
  if (np_ < 3 && dualise() == 0) return 0;
  switch (np_) {
    case 5:
      count_ = zrv2_conics_through_five_points(p_, pool_.get());
      break;
    case 4:
      count_ = zrv2_conics_four_points_one_tangent(p_, l_[0], touching_, pool_.get());
      break;
    case 3:
      count_ = zrv2_conics_three_points_two_tangents(p_, l_, touching_, pool_.get());
      break;
    default:
      count_ = 0;
      break;
  }
  if (dual_) {
    undualise();
    np_ = saved_np;
    nl_ = 5 - saved_np;
    for (int k = 0; k < 5; ++k) {
      p_[k] = saved_p[k];
      l_[k] = saved_l[k];
    }
  }
  return 1;
}

// Measures how far along the trial tangent the conic's contact lies from the circle's own touching
// point. With centre (0, 0), radius 2 and angle 0, a contact at (2, 0.3) gives 0.3. Zero means
// both touch at the same place.
int ZRV2_conic_candidates::circle_residual(int branch, double angle, double& residual) {
  if (!free_circle_) return 0;
  load_reduced(angle);
  if (solve_reduced() == 0 || branch >= count_) return 0;
  // The untouched circle is the last condition, so its tangent is the last line.
  const ZRV2_conic_tangent& line = l_[nl_ - 1];
  V contact;
  if (zrv2_tangent_contact_point(pool_[branch], line.point, line.direction, contact) == 0) return 0;
  residual = V::dot(minus(contact, circle_centre_), line.direction);
  return std::isfinite(residual) ? 1 : 0;
}

// Newton iteration on the residual, kept within [lo, hi], with the slope taken from a forward
// difference, or a backward one where the forward evaluation fails.
int ZRV2_conic_candidates::refine_circle_contact(int branch, double lo, double hi, double& angle) {
  const double eps = pool_[0].epsilon();
  const double sigma = pool_[0].sigma();
  const double lambda = zrv2_linear_resolution(context_);
  const double h = std::sqrt(eps);
  double theta = 0.5 * (lo + hi);
  int clamps = 0;
  double r = 0.0;
  for (int step = 0; step < kRefinementSteps; ++step) {
    if (circle_residual(branch, theta, r) == 0) return 0;
    if (std::fabs(r) < sigma) {
      angle = theta;
      return 1;
    }
    double other = 0.0;
    double derivative = 0.0;
    if (circle_residual(branch, theta + h, other) != 0) {
      derivative = (other - r) / h;
    } else if (circle_residual(branch, theta - h, other) != 0) {
      derivative = (r - other) / h;
    } else {
      return 0;
    }
    // The negated test also rejects a NaN slope.
    if (!(std::fabs(derivative) >= eps)) return 0;
    const double move = -r / derivative;
    double next = theta + move;
    if (next < lo || next > hi) {
      next = next < lo ? lo : hi;
      // A first overshoot restarts from the interval's end; a second stops the iteration and
      // leaves the decision to the final residual test.
      if (++clamps >= 2) {
        theta = next;
        break;
      }
    }
    theta = next;
    if (std::fabs(move) < eps) {
      angle = theta;
      return 1;
    }
  }
  if (circle_residual(branch, theta, r) == 0 || !(std::fabs(r) < lambda)) return 0;
  angle = theta;
  return 1;
}

int ZRV2_conic_candidates::solve_with_circle() {
  // Results are gathered apart from pool_, since every residual evaluation overwrites it.
  std::vector<ZRV2_implicit_conic> found;
  std::vector<double> angles;
  for (int branch = 0; branch < 4; ++branch) {
    double previous = 0.0;
    for (int b = 0; b <= kAngleSamples; ++b) {
      const double theta = b * kTwoPi / kAngleSamples;
      double r = kFailedResidual;
      // A failed evaluation may already have written a non-finite value to r, so r is reset;
      // failed samples therefore count as positive in the sign test.
      if (circle_residual(branch, theta, r) == 0) r = kFailedResidual;
      if (b > 0 && (previous < 0.0) != (r < 0.0)) {
        double angle = 0.0;
        const double lo = (b - 1) * kTwoPi / kAngleSamples;
        if (refine_circle_contact(branch, lo, theta, angle) != 0) {
          // The last evaluation in the refinement may have been at a shifted angle, so the conics
          // are solved again at the accepted one.
          load_reduced(angle);
          if (solve_reduced() != 0)
            for (int i = 0; i < count_ && static_cast<int>(found.size()) < kPoolSize; ++i) {
              found.push_back(pool_[i]);
              angles.push_back(angle);
            }
        }
      }
      previous = r;
    }
  }
  count_ = static_cast<int>(found.size());
  for (int i = 0; i < count_; ++i) pool_[i] = found[static_cast<size_t>(i)];
  // The free circle's line of each candidate is kept as the angle it was found at.
  circle_angles_.assign(angles.begin(), angles.end());
  return 1;
}

int ZRV2_conic_candidates::contact_points() {
  for (int i = 0; i < count_; ++i) {
    if (free_circle_) load_reduced(circle_angles_[static_cast<size_t>(i)]);
    else load_reduced(0.0);
    for (int j = 0; j < 5; ++j) {
      const int record = order_[j];
      if (j < points_) {
        // Contacts are stored under the caller's condition index, not the sorted position; a point
        // condition is its own contact.
        contacts_[i][record] = p_[j];
        continue;
      }
      const ZRV2_conic_tangent& line = l_[j - points_];
      // One failed contact makes the whole solve return 0 while count_ keeps its value, so the
      // return value must be checked first.
      if (zrv2_tangent_contact_point(pool_[i], line.point, line.direction, contacts_[i][record]) == 0) return 0;
    }
  }
  return 1;
}
