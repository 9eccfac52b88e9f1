// Whether two constraint records touch their geometries at the same place. The constraints' own help
// points are only read: every comparison runs on help points made here for one call.

#include <cmath>
#include <memory>

#include "foundation/newton/bound_status.h"
#include "foundation/values/numeric_constants.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "resolve/configuration_queries.h"
#include "resolve/resolve_record.h"

using namespace zrv2_config;

namespace {

using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;

// Every comparison below asks this of both records before it builds a RecordWork, because the Work
// constructor reads geometry->context and so needs a geometry that is not null.
bool has_ab(const ZRV2_resolve_record& r) { return r.geometry_a != nullptr && r.geometry_b != nullptr; }

// The current help point of one geometry of a record, loaded from the constraint, and a spare that
// receives a located or copied position.
struct Work {
  // Both help points are owned here and die with the call, while the geometry is only borrowed.
  // Either construction may yield null, so usable() has to be asked before load() or any query.
  explicit Work(ZRV2_geometry* geometry)
      : g(geometry),
        current(ZRV2_help_point::construct_on_geometry(geometry, 0, geometry->context)),
        spare(ZRV2_help_point::construct_on_geometry(geometry, 0, geometry->context)) {}

  bool usable() const { return current != nullptr && spare != nullptr; }
  void load(ZRV2_dimension_data* data) { ZRV2_geometry::update_help_point(g, data, current.get()); }
  bool placed() const { return current->is_placed() != 0; }
  bool spare_placed() const { return spare->is_placed() != 0; }
  // Tells how a position is carried over: a help point that is no vector is copied by its curve
  // parameter, a vector one by its coordinates.
  bool is_curve() const { return current->is_vector() == 0; }
  double parameter() const { return current->parameter(g->solve_state, 1); }
  double spare_parameter() const { return spare->parameter(g->solve_state, 1); }
  V spare_position() const {
    V out;
    return spare->position(out, g->solve_state, 1);
  }
  // Copies the current help point into the spare and marks the spare placed.
  void copy_to_spare() {
    if (is_curve()) {
      spare->set_parameter(parameter());
    } else {
      V p;
      current->position(p, g->solve_state, 1);
      spare->set_position(p, g->solve_state);
    }
    // Set after the position, in both branches. tangent_contacts_coincide_on_a later reads this
    // state through spare_placed() to choose the window of the second record.
    spare->set_temporary_mark(1);
  }

  ZRV2_geometry* g;
  std::unique_ptr<ZRV2_help_point> current;
  std::unique_ptr<ZRV2_help_point> spare;
};

// The help points of both ends of one record.
struct RecordWork {
  explicit RecordWork(const ZRV2_resolve_record& r) : record(r), a(r.geometry_a), b(r.geometry_b) {}
  bool usable() const { return a.usable() && b.usable(); }
  void load() {
    a.load(record.data);
    b.load(record.data);
  }
  void copy_both() {
    a.copy_to_spare();
    b.copy_to_spare();
  }
  // Searches from the current help points and writes what it finds into both spares. A
  // copy_to_spare() meant to keep a placed position must therefore come after the search, or the
  // search would overwrite it.
  int locate_tangent(ZRV2_bound_status* status = nullptr) {
    return a.g->locate_tangent_help_points(b.g, a.current.get(), b.current.get(), a.spare.get(), b.spare.get(), status);
  }
  int locate_distance() {
    return a.g->locate_distance_help_points(b.g, a.current.get(), b.current.get(), a.spare.get(), b.spare.get());
  }
  // Both spares within lin: the record touches at one point.
  bool touches(double lin) const { return dist(a.spare_position(), b.spare_position()) < lin; }

  // Held by reference, so the record must outlive this object. The callers keep both on the stack
  // of one call.
  const ZRV2_resolve_record& record;
  Work a;
  Work b;
};

// kUnsupported is not zero, so a Match has to be compared with a named value and not tested as a
// bool.
enum Match { kNoMatch = 0, kMatch = 1, kUnsupported = -1 };

// Whether the spares of w1 and w2 (on geometries of the same end) stand for one contact, by the kind
// of w1's geometry. `line_as_circle`: a LINE is compared like a circle instead of always matching.
Match parameter_match(const Work& w1, const Work& w2, bool line_as_circle) {
  // All tolerances come from the first record's geometry, so swapping the records can change a
  // borderline answer.
  ZRV2_geometry* g1 = w1.g;
  const double lin = lin_of(g1);
  const double ang = ang_of(g1);
  const double eps = eps_of(g1);
  const int k = g1->kind();
  if (k == LINE && !line_as_circle) return kMatch;
  if (k == LINE || is_circle_kind(k)) {
    // A shared point is not enough for lines and circles: two different circles can pass through
    // one place, so the geometries must be identical as well.
    return dist(w1.spare_position(), w2.spare_position()) < lin && g1->is_identical_to(w2.g, lin, ang) ? kMatch
                                                                                                       : kNoMatch;
  }
  const double t1 = w1.spare_parameter();
  const double t2 = w2.spare_parameter();
  if (is_ellipse_kind(k)) {
    // The second test closes the seam of the full turn: parameters 0 and kTwoPi give dt = kTwoPi,
    // which fails the first test, but the difference from a turn is 0 and matches. Parameters more
    // than about one turn apart do not match.
    const double dt = std::fabs(t1 - t2);
    return dt < kTwoPi * eps || std::fabs(dt - kTwoPi) < kTwoPi * eps ? kMatch : kNoMatch;
  }
  // No wrap here: the two ends of a closed free curve count as different parameters, even where
  // they share one position.
  if (is_free_curve(k)) return std::fabs(t1 - t2) < g1->parameter_tolerance() ? kMatch : kNoMatch;
  return kUnsupported;
}

// The parameter window of w's geometry around its spare, against the other end's spare.
bool window(const Work& w, const Work& other, double& lo, double& hi) {
  // Both spares must be filled first, since the window is taken around one and against the other.
  return w.g->parameter_window(w.spare.get(), other.g, other.spare.get(), lo, hi) != 0;
}

// Strictly negative, so perpendicular directions do not count as opposed.
bool reference_directions_opposed(ZRV2_geometry* g1, ZRV2_geometry* g2) { return dot(ref_dir(g1), ref_dir(g2)) < 0.0; }

// Tangency location for one record: copies when both are placed; else the search with the placed
// help point copied over its located spare (A first, then B); with neither placed a bound status
// goes with the search and a search that fails asks whether it stopped at a curve bound.
bool locate_for_tangency(RecordWork& w) {
  // With both ends placed there is nothing to search for; the later branches thus see at most one
  // placed end. If its search fails, the record has no location and the result is false.
  if (w.a.placed() && w.b.placed()) {
    w.copy_both();
    return true;
  }
  if (w.a.placed() && w.locate_tangent() != 0) {
    // The search has filled both spares. Copying A back keeps its placed position exactly and
    // leaves the located one on B.
    w.a.copy_to_spare();
    return true;
  }
  if (w.b.placed() && w.locate_tangent() != 0) {
    w.b.copy_to_spare();
    return true;
  }
  if (!w.a.placed() && !w.b.placed()) {
    ZRV2_bound_status status(nullptr, 0, nullptr, nullptr);
    if (w.locate_tangent(&status) != 0) return true;
    // The status filled by the failed search is what tells at which limit it stopped, so the same
    // object must be handed on.
    return w.a.g->tangent_help_points_at_bound(w.b.g, &status, w.a.spare.get(), w.b.spare.get()) != 0;
  }
  return false;
}

}  // namespace

int ZRV2_geometry::is_bounded_curve() {
  const int k = kind();
  if (is_ellipse_kind(k)) return min_end_extension() != nullptr || max_end_extension() != nullptr ? 1 : 0;
  return is_free_curve(k) ? 1 : 0;
}

// Puts both help points at the limit where the search stopped: the parameter goes to the bounded
// curve, and the point evaluated there goes to the other geometry. Returns 0, with neither help
// point written, when the status names no curve or no lower or upper stop, or when neither
// geometry is bounded.
int ZRV2_geometry::tangent_help_points_at_bound(ZRV2_geometry* other, const ZRV2_bound_status* status,
                                                ZRV2_help_point* help_this, ZRV2_help_point* help_other) {
  if (other == nullptr || status == nullptr || help_this == nullptr || help_other == nullptr) return 0;
  if (status->curve_count == 0) return 0;
  if (is_bounded_curve() != 0) {
    double upper = 0.0, lower = 0.0;
    limits(upper, lower);
    double t;
    if (status->code == ZRV2_NR_LOWER_1) {
      t = lower;
    } else if (status->code == ZRV2_NR_UPPER_1) {
      t = upper;
    } else {
      return 0;
    }
    help_this->set_parameter(t);
    V point;
    evaluate(t, &point, nullptr, nullptr, 1, 2);
    help_other->set_position(point, other->solve_state);
    return 1;
  }
  // Roles and help points are swapped together. The recursion goes one level deep at most, because
  // the other curve is bounded and so takes the branch above.
  if (other->is_bounded_curve() != 0) return other->tangent_help_points_at_bound(this, status, help_other, help_this);
  return 0;
}

// Decides by parameter on B when both help points there are placed; otherwise it locates the
// contacts and asks whether their parameter windows on B overlap.
int ZRV2_resolve_record::tangent_contacts_coincide_on_b(const ZRV2_resolve_record& r2) {
  if (!has_ab(*this) || !has_ab(r2)) return 0;
  RecordWork w1(*this), w2(r2);
  if (!w1.usable() || !w2.usable()) return 0;
  // Pointers, because the owned help points make a RecordWork impossible to copy into an array.
  RecordWork* both[2] = {&w1, &w2};
  for (RecordWork* w : both) {
    w->load();
    if (w->record.data == nullptr || w->record.data->has_help_point_on(w->b.g) == 0) {
      V on_a, on_b;
      int unsupported = 0;
      // B is passed first, so on_a receives the point that belongs to B, in spite of its name. It
      // stands in when the constraint holds no help point on B.
      zrv2_closest_points(on_a, on_b, w->b.g, w->a.g, &unsupported);
      if (unsupported == 0) w->b.current->set_position(on_a, w->b.g->solve_state);
    }
  }
  ZRV2_geometry* b1 = geometry_b;
  ZRV2_geometry* b2 = r2.geometry_b;
  const double tol = std::fmin(b1->parameter_tolerance(), b2->parameter_tolerance());
  // The stricter of the two curve tolerances applies: with 0.01 and 0.001, parameters 0.5 and
  // 0.505 are different contacts.
  if (w1.b.placed() && w2.b.placed()) return std::fabs(w1.b.parameter() - w2.b.parameter()) < tol ? 1 : 0;
  if (b1->kind() == ELLIPSE || b2->kind() == ELLIPSE) return 1;

  if (w1.b.placed()) {
    w1.b.copy_to_spare();
  } else if (w1.locate_tangent() == 0) {
    return b1->parameters_coincide(w1.b.parameter(), w2.b.parameter()) ? 1 : 0;
  }
  double lo1 = 0.0, hi1 = 0.0;
  if (!window(w1.b, w1.a, lo1, hi1)) return 0;
  if (w2.b.placed()) {
    w2.b.copy_to_spare();
  } else if (w2.locate_tangent() == 0) {
    return 0;
  }
  double lo2 = 0.0, hi2 = 0.0;
  if (!window(w2.b, w2.a, lo2, hi2)) return 0;
  // Both windows are judged on b1, which presumes that the two B curves measure their parameters
  // alike.
  return b1->parameter_ranges_overlap(lo1, hi1, lo2, hi2) ? 1 : 0;
}

// Fills both spares of each record, then compares A with A and B with B. A line end matches by
// itself here, so with a line on one side the other end decides.
int ZRV2_resolve_record::distance_contacts_coincide(const ZRV2_resolve_record& r2) {
  if (!has_ab(*this) || !has_ab(r2)) return 0;
  RecordWork w1(*this), w2(r2);
  if (!w1.usable() || !w2.usable()) return 0;
  RecordWork* both[2] = {&w1, &w2};
  for (RecordWork* w : both) {
    w->load();
    const bool pa = w->a.placed();
    const bool pb = w->b.placed();
    if (pa && pb) {
      w->copy_both();
    } else if (!pa && !pb) {
      if (w->locate_distance() == 0) return 0;
    } else if (w->locate_distance() == 0 && w->locate_distance() == 0) {
      return 0;
    }
  }
  const Match on_a = parameter_match(w1.a, w2.a, false);
  const Match on_b = parameter_match(w1.b, w2.b, false);
  // An end of a kind that has no parameter test gives 0 at once, before the comparison by position
  // below.
  if (on_a == kUnsupported || on_b == kUnsupported) return 0;
  if (on_a == kMatch && on_b == kMatch) return 1;
  const double lin = lin_of(geometry_a);
  const double ang = ang_of(geometry_a);
  // Catches contacts whose parameters differ though the place is one, such as the seam of a closed
  // curve. Comparing the A spares is enough, as touches() has already tied each B spare to its A
  // spare within lin.
  return w1.touches(lin) && w2.touches(lin) && geometry_a->is_identical_to(r2.geometry_a, lin, ang) &&
                 geometry_b->is_identical_to(r2.geometry_b, lin, ang) &&
                 dist(w1.a.spare_position(), w2.a.spare_position()) < lin
             ? 1
             : 0;
}

// The first record needs only its contact on A, the second both ends. Equal positions answer 1
// early; after that, parameter limits and windows on A decide.
int ZRV2_resolve_record::tangent_contacts_coincide_on_a(const ZRV2_resolve_record& r2) {
  if (!has_ab(*this) || !has_ab(r2)) return 0;
  RecordWork w1(*this), w2(r2);
  if (!w1.usable() || !w2.usable()) return 0;
  ZRV2_geometry* a1 = geometry_a;
  ZRV2_geometry* a2 = r2.geometry_a;
  const double lin = lin_of(a1);

  w1.load();
  if (w1.a.placed()) {
    w1.a.copy_to_spare();
  } else if (w1.locate_tangent() == 0) {
    return 0;
  }
  w2.load();
  if (w2.a.placed() && w2.b.placed()) {
    w2.copy_both();
  } else {
    bool located = false;
    if (w2.a.placed() && w2.locate_tangent() != 0) {
      w2.a.copy_to_spare();
      located = true;
    }
    if (!located && w2.b.placed() && w2.locate_tangent() != 0) {
      w2.b.copy_to_spare();
      located = true;
    }
    // Reached when no placed end led to a location. The result of a plain search is then taken as
    // it is, with no help point copied over it.
    if (!located && w2.locate_tangent() == 0) return 0;
  }

  if (dist(w1.a.spare_position(), w2.a.spare_position()) < lin) return 1;
  const double t1 = w1.a.spare_parameter();
  const double t2 = w2.a.spare_parameter();
  double upper = 0.0, lower = 0.0;
  if (a1->limits(upper, lower)) {
    const bool t1_upper = a1->parameters_coincide(t1, upper), t1_lower = a1->parameters_coincide(t1, lower);
    const bool t2_upper = a1->parameters_coincide(t2, upper), t2_lower = a1->parameters_coincide(t2, lower);
    // Must follow the distance test: the ends of a closed curve share one position and have been
    // answered there, so contacts at opposite limits here are truly apart.
    if ((t1_upper && t2_lower) || (t1_lower && t2_upper)) return 0;
  }
  double lo1 = 0.0, hi1 = 0.0;
  if (!window(w1.a, w1.b, lo1, hi1)) return 0;
  // A narrow default that starts at the contact itself: t2 = 0.5 with a tolerance of 0.001 gives
  // 0.5 to 0.51. The computed window replaces it only when the first spare is placed and the
  // second is not.
  double lo2 = t2, hi2 = t2 + 10.0 * a2->parameter_tolerance();
  if (w1.a.spare_placed() && !w2.a.spare_placed()) {
    if (!window(w2.a, w2.b, lo2, hi2)) return 0;
    const double current = w2.a.parameter();
    // Widens the window to take in the loaded parameter: 0.4 to 0.5 with a current value of 0.55
    // becomes 0.4 to 0.55.
    if (current < lo2) lo2 = current;
    if (current > hi2) hi2 = current;
  }
  if (a1->kind() == ELLIPSE && reference_directions_opposed(a1, a2)) {
    // Ellipse parameters count from the reference direction, so with opposed directions one place
    // reads half a turn apart. Shifting the first window brings it to the second ellipse's
    // measure.
    lo1 += kPi;
    hi1 += kPi;
  }
  if (!a1->parameter_ranges_overlap(lo1, hi1, lo2, hi2)) return 0;
  double w0 = 0.0, w1_end = 0.0;
  if (window(w2.a, w2.b, w0, w1_end)) {
    const double p = a1->parameter_tolerance();
    auto inside = [&](double t) { return t > w0 - p && t < w1_end + p; };
    // An overlap is still refused when the second record's window holds both its own parameters
    // but not t1. With a window of 0.4 to 0.5 and p = 0.01, t1 = 0.52 lies outside and gives 0. If
    // no window can be had, the overlap stands.
    if (inside(w2.a.parameter()) && inside(t2) && !inside(t1)) return 0;
  }
  return 1;
}

// Tries three tests in turn: a match on both ends, then position alone for touching records on
// identical geometries, then overlapping windows on the curved ends.
int ZRV2_resolve_record::tangent_contacts_coincide(const ZRV2_resolve_record& r2) {
  if (!has_ab(*this) || !has_ab(r2)) return 0;
  RecordWork w1(*this), w2(r2);
  if (!w1.usable() || !w2.usable()) return 0;
  w1.load();
  w2.load();
  if (!locate_for_tangency(w1) || !locate_for_tangency(w2)) return 0;

  const Match on_a = parameter_match(w1.a, w2.a, true);
  // Lines are compared by position here, unlike in distance_contacts_coincide. An unsupported kind
  // does not end the test; it only rules out this early match.
  const Match on_b = parameter_match(w1.b, w2.b, true);
  if (on_a == kMatch && on_b == kMatch) return 1;
  ZRV2_geometry* a1 = geometry_a;
  ZRV2_geometry* b1 = geometry_b;
  const double lin = lin_of(a1);
  const double ang = ang_of(a1);
  if (w1.touches(lin) && w2.touches(lin) && a1->is_identical_to(r2.geometry_a, lin, ang) &&
      b1->is_identical_to(r2.geometry_b, lin, ang)) {
    // Final either way: for identical geometries that touch, the windows below are not consulted.
    return dist(w1.a.spare_position(), w2.a.spare_position()) < lin ? 1 : 0;
  }

  // Windows of the frame-like (curved) members.
  bool has_a = false, has_b = false;
  double a_lo1 = 0.0, a_hi1 = 0.0, a_lo2 = 0.0, a_hi2 = 0.0;
  double b_lo1 = 0.0, b_hi1 = 0.0, b_lo2 = 0.0, b_hi2 = 0.0;
  if (a1->reference_kind() == 3) {
    // Needs the windows of both records. If one fails the bounds mean nothing, and has_a keeps
    // them out of the overlap test.
    has_a = window(w1.a, w1.b, a_lo1, a_hi1) && window(w2.a, w2.b, a_lo2, a_hi2);
    if (has_a && a1->kind() == ELLIPSE && reference_directions_opposed(a1, r2.geometry_a)) {
      a_lo1 += kPi;
      a_hi1 += kPi;
    }
  }
  if (b1->reference_kind() == 3) {
    has_b = window(w1.b, w1.a, b_lo1, b_hi1) && window(w2.b, w2.a, b_lo2, b_hi2);
    if (has_b && b1->kind() == ELLIPSE && reference_directions_opposed(b1, r2.geometry_b)) {
      b_lo1 += kPi;
      b_hi1 += kPi;
    }
  }
  const bool a_overlap = has_a && a1->parameter_ranges_overlap(a_lo1, a_hi1, a_lo2, a_hi2);
  const bool b_overlap = has_b && b1->parameter_ranges_overlap(b_lo1, b_hi1, b_lo2, b_hi2);

  const int ka = a1->kind();
  const int kb = b1->kind();
  const bool a_curved = ka == ELLIPSE || ka == OFFSET_ELLIPSE || is_free_curve(ka);
  const bool b_curved = kb == ELLIPSE || kb == OFFSET_ELLIPSE || is_free_curve(kb);
  if (ka == LINE) {
    if (is_circle_kind(kb)) return 1;
    if (b_curved) return b_overlap ? 1 : 0;
    return 0;
  }
  if (is_circle_kind(ka)) {
    if (kb == LINE) return 1;
    // Two circles have no window to compare, so only the tests above can have answered 1 for them.
    if (is_circle_kind(kb)) return 0;
    if (b_curved) return b_overlap ? 1 : 0;
    return 0;
  }
  if (a_curved) {
    if (kb == LINE || is_circle_kind(kb)) return a_overlap ? 1 : 0;
    // With a curve on each end, overlap on one of them is not enough.
    if (b_curved) return a_overlap && b_overlap ? 1 : 0;
  }
  return 0;
}

namespace {

// The contact parameter of the record's tangency on its curve A: the help point's own parameter when
// it is placed, else the one located between the curve and B.
bool contact_parameter(RecordWork& w, double& t) {
  // Loading comes first, since placed() reads the help point that load() updates. On failure t is
  // left as it was.
  w.load();
  if (w.a.placed()) {
    t = w.a.parameter();
    return true;
  }
  if (w.locate_tangent() == 0) return false;
  t = w.a.spare_parameter();
  return true;
}

}  // namespace

int ZRV2_resolve_record::same_curve_contact(const ZRV2_resolve_record& r2) {
  if (!has_ab(*this) || !has_ab(r2)) return 0;
  RecordWork w1(*this), w2(r2);
  if (!w1.usable() || !w2.usable()) return 0;
  double t1 = 0.0, t2 = 0.0;
  if (!contact_parameter(w1, t1) || !contact_parameter(w2, t2)) return 0;
  // Both parameters are read on this record's curve and the two A geometries are not compared, so
  // the records should share that curve.
  if (!geometry_a->parameters_coincide(t1, t2)) return 0;
  // Equal parameters still give 0 at a discontinuity of the curve. Testing t1 alone is enough, as
  // t2 has just been found to coincide with it.
  return geometry_a->find_discontinuity_at(t1) == 0 ? 1 : 0;
}
