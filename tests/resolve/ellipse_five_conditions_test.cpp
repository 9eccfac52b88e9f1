// The closed-form placement of an ellipse by five conditions: the transform carries the ellipse onto
// the one conic through five points, the help parameters land on the points, and refused inputs leave
// everything as it was.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/values/transform_2d.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/ellipse_problems.h"
#include "geometry/dimensions/help_point_ends.h"
#include "resolve/ellipse_five_conditions.h"
#include "resolve_fixture.h"

namespace resolve_test {
namespace {

using V = ZRV2_vector_2d;

class EllipseFiveConditionsTest : public ResolveFixture {
 protected:
  EllipseFiveConditionsTest() : ellipse(nullptr, V(0.3, 0.2), V(1.0, 0.0), 2.5, 1.2, &state, ctx()) {}

  // Five COINCIDENT records from the ellipse to points at the given angles on the circle of radius 2
  // about (1, 1).
  void through_circle_points(const double angles[5]) {
    for (int i = 0; i < 5; ++i) {
      points.push_back(point(1.0 + 2.0 * std::cos(angles[i]), 1.0 + 2.0 * std::sin(angles[i])));
      data.push_back(std::make_unique<ZRV2_one_dimension_point>(nullptr, nullptr, COINCIDENT, ctx(), &ellipse, 0,
                                                                points.back().get()));
      data.back()->set_help_parameter_on(&ellipse, 0.5 * i);
      records[i].ellipse = &ellipse;
      records[i].other = points.back().get();
      records[i].data = data.back().get();
    }
  }

  ZRV2_ellipse ellipse;
  std::vector<std::unique_ptr<ZRV2_point>> points;
  std::vector<std::unique_ptr<ZRV2_one_dimension_point>> data;
  ZRV2_ellipse_condition_record records[5];
};

TEST_F(EllipseFiveConditionsTest, FivePointsOnACircleGiveThatCircle) {
  const double angles[5] = {0.1, 1.3, 2.2, 3.9, 5.0};
  through_circle_points(angles);
  ZRV2_transform_2d out;
  double parameters[5] = {-1.0, -1.0, -1.0, -1.0, -1.0};
  ASSERT_EQ(zrv2_place_ellipse_by_five_conditions(records, out, parameters, 0), 2);
  ellipse.apply_transform(out, 0);
  V centre;
  ellipse.ellipse_center(centre, 1);
  EXPECT_NEAR(centre.x, 1.0, 1e-9);
  EXPECT_NEAR(centre.y, 1.0, 1e-9);
  EXPECT_NEAR(ellipse.ellipse_major_radius(1), 2.0, 1e-9);
  EXPECT_NEAR(ellipse.ellipse_minor_radius(1), 2.0, 1e-9);
  for (int i = 0; i < 5; ++i) {
    // Each parameter is where its point lies on the placed ellipse, and it became the help parameter.
    V p;
    zrv2_ellipse_point_at(p, &ellipse, parameters[i]);
    EXPECT_NEAR(p.x, 1.0 + 2.0 * std::cos(angles[i]), 1e-9) << i;
    EXPECT_NEAR(p.y, 1.0 + 2.0 * std::sin(angles[i]), 1e-9) << i;
    double t = -1.0;
    data[static_cast<size_t>(i)]->help_parameter_on(&ellipse, &t);
    EXPECT_NEAR(std::remainder(t - parameters[i], 6.283185307179586), 0.0, 1e-12) << i;
  }
}

TEST_F(EllipseFiveConditionsTest, RefusedInputsLeaveEverythingAlone) {
  const double angles[5] = {0.1, 1.3, 2.2, 3.9, 5.0};
  through_circle_points(angles);
  double parameters[5] = {-1.0, -1.0, -1.0, -1.0, -1.0};
  ZRV2_transform_2d out;
  EXPECT_EQ(zrv2_place_ellipse_by_five_conditions(nullptr, out, parameters, 0), 0);
  EXPECT_EQ(zrv2_place_ellipse_by_five_conditions(records, out, nullptr, 0), 0);
  // Another kind of geometry as a condition.
  ZRV2_ellipse other(nullptr, V(5.0, 5.0), V(1.0, 0.0), 1.0, 0.5, &state, ctx());
  ZRV2_geometry* const kept = records[2].other;
  records[2].other = &other;
  EXPECT_EQ(zrv2_place_ellipse_by_five_conditions(records, out, parameters, 0), 0);
  records[2].other = kept;
  // Two coincident points.
  records[3].other = records[1].other;
  EXPECT_EQ(zrv2_place_ellipse_by_five_conditions(records, out, parameters, 0), 0);
  EXPECT_TRUE(out.is_identity(1e-15, 1e-15));
  EXPECT_EQ(out.rc1, 0.0);
  EXPECT_EQ(out.rc2, 0.0);
  for (double p : parameters) EXPECT_EQ(p, -1.0);
}

// The check of one condition on a candidate ellipse 2 x 1 about the origin at parameter t: P the
// ellipse point there, T its unit tangent.
TEST_F(EllipseFiveConditionsTest, ConditionCheckOnACandidate) {
  const double lambda = lin();
  ZRV2_ellipse candidate(nullptr, V(0.0, 0.0), V(1.0, 0.0), 2.0, 1.0, &state, ctx());
  auto q = point(5.0, 0.0);
  auto tangent = line(0.0, 1.0, 1.0, 0.0);
  auto across = line(0.0, 1.0, 1.0, 1.0);
  auto above = circle(0.0, 3.0, 2.0);
  auto smaller = circle(0.0, 3.0, 1.5);
  auto beside = circle(2.0, 1.0, 2.0);  // through P = (0, 1), centre along T: crossing, not touching
  ZRV2_ellipse other(nullptr, V(0.0, 3.0), V(1.0, 0.0), 2.0, 1.0, &state, ctx());
  const double top = std::numbers::pi / 2.0;
  struct Case {
    const char* name;
    ZRV2_geometry* other;
    double value;
    int alignment_flags;
    double t;
    int holds;
  };
  const Case cases[] = {
      {"point at its distance", q.get(), 3.0, 0, 0.0, 1},
      {"point within the slack of 100 linear resolutions", q.get(), 3.0 + 50.0 * lambda, 0, 0.0, 1},
      {"point beyond the slack", q.get(), 3.0 + 200.0 * lambda, 0, 0.0, 0},
      {"line touching at P", tangent.get(), 0.0, 0, top, 1},
      {"line missing P", tangent.get(), 0.0, 0, top + 1e-3, 0},
      {"line through P across the tangent", across.get(), 0.0, 0, top, 0},
      {"circle touched at P", above.get(), 0.0, 0, top, 1},
      {"circle touched at P, explicit signs", above.get(), 0.0, 1, top, 1},
      {"circle not reaching P", smaller.get(), 0.0, 0, top, 0},
      {"circle through P crossing the ellipse", beside.get(), 0.0, 0, top, 0},
      {"circle through P crossing the ellipse, explicit signs", beside.get(), 0.0, 1, top, 0},
      {"another kind of geometry", &other, 0.0, 0, top, 0},
      {"no parameter", q.get(), 3.0, 0, std::nan(""), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_ellipse_condition_record record;
    record.value = c.value;
    record.ellipse = &candidate;
    record.other = c.other;
    record.alignment_flags = c.alignment_flags;
    EXPECT_EQ(zrv2_check_ellipse_condition(&candidate, record, c.t), c.holds);
  }
  ZRV2_ellipse_condition_record record;
  record.other = q.get();
  EXPECT_EQ(zrv2_check_ellipse_condition(nullptr, record, 0.0), 0);
}

// Four points and a tangent line that misses them: the pencil through the points touches the line in
// two real ellipses. Their shapes below were worked out by hand from the pencil of the two line pairs
// through the points.
struct PencilEllipse {
  V centre;
  V axis;  // the axis of the first radius
  double first, second;
};
const V kPencilPoints[4] = {V(1.0, 0.0), V(-1.0, 0.2), V(0.3, 1.5), V(0.1, -1.0)};
const PencilEllipse kFirst{V(-0.2857039934739083, -0.2246634905798477), V(0.731716136718746, -0.6816094888316868),
                           0.812827222925463, 4.213137780740858};
const PencilEllipse kSecond{V(-0.10283373189162157, 0.4683711811075606), V(0.8901419004869459, 0.4556834394593337),
                            0.9258355878874173, 1.6475558182222423};

// The contact of each of the five conditions on a pencil ellipse: the four points, then where the
// line touches it (the double root of the conic along the line).
V pencil_contact(const PencilEllipse& e, int i) {
  if (i < 4) return kPencilPoints[i];
  return &e == &kFirst ? V(2.255315093644143, 2.8765945280932432) : V(-0.7650005935916804, 1.970499821922496);
}

TEST_F(EllipseFiveConditionsTest, ChoiceRanksByHelpParametersThenByTheCentresShift) {
  auto tangent = line(0.0, 2.2, 1.0, 0.3);
  std::vector<std::unique_ptr<ZRV2_point>> pts;
  for (const V& p : kPencilPoints) pts.push_back(point(p.x, p.y));
  // The ellipse parameters of the five contacts on a candidate, read with its first axis turned by
  // quarter turns to within 45 degrees of the current major direction.
  auto contact_angles = [&](const PencilEllipse& e, const V& reference, double out[5]) {
    V axis = e.axis;
    double first = e.first, second = e.second;
    while (axis.x * reference.x + axis.y * reference.y < 1.0 / std::sqrt(2.0) - 1e-12) {
      axis = V(-axis.y, axis.x);
      std::swap(first, second);
    }
    ZRV2_ellipse shape(nullptr, e.centre, axis, first, second, &state, ctx());
    for (int i = 0; i < 5; ++i) {
      const V c = pencil_contact(e, i);
      out[i] = ZRV2_ellipse::angle_of_point(&shape, V(c.x - e.centre.x, c.y - e.centre.y));
    }
  };
  enum Help { kMeasured, kFromFirst, kFromSecond, kMidway };
  struct Case {
    const char* name;
    const PencilEllipse* at;   // where the ellipse stands now
    const PencilEllipse* ref;  // whose first axis is its current major direction
    Help help;
    const PencilEllipse* expected;
  };
  const Case cases[] = {
      // No stored help point: each help parameter is measured from the ellipse as it stands.
      {"measured on the ellipse standing on the first", &kFirst, &kFirst, kMeasured, &kFirst},
      {"measured on the ellipse standing on the second", &kSecond, &kSecond, kMeasured, &kSecond},
      {"stored help parameters outweigh the shift", &kSecond, &kFirst, kFromFirst, &kFirst},
      {"stored help parameters outweigh the shift the other way", &kFirst, &kSecond, kFromSecond, &kSecond},
      // Help parameters midway between the two candidates' contacts score both alike.
      {"equal scores: the centre that moves less", &kFirst, &kFirst, kMidway, &kFirst},
      {"equal scores: the other centre moves less", &kSecond, &kFirst, kMidway, &kSecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_ellipse moving(nullptr, c.at->centre, c.ref->axis, 2.0, 1.0, &state, ctx());
    std::vector<std::unique_ptr<ZRV2_one_dimension_point>> held;
    ZRV2_ellipse_condition_record rec[5];
    double one[5], other[5];
    contact_angles(kFirst, c.ref->axis, one);
    contact_angles(kSecond, c.ref->axis, other);
    for (int i = 0; i < 5; ++i) {
      rec[i].ellipse = &moving;
      rec[i].other = i < 4 ? static_cast<ZRV2_geometry*>(pts[static_cast<size_t>(i)].get()) : tangent.get();
      if (c.help == kMeasured) continue;
      const double h = c.help == kFromFirst    ? one[i]
                       : c.help == kFromSecond ? other[i]
                                               : one[i] + 0.5 * std::remainder(other[i] - one[i], 2.0 * std::numbers::pi);
      held.push_back(std::make_unique<ZRV2_one_dimension_point>(nullptr, nullptr, i < 4 ? COINCIDENT : TANGENT, ctx(),
                                                                &moving, 0, rec[i].other));
      held.back()->set_help_parameter_on(&moving, h);
      rec[i].data = held.back().get();
    }
    ZRV2_transform_2d out;
    double parameters[5] = {-1.0, -1.0, -1.0, -1.0, -1.0};
    ASSERT_EQ(zrv2_place_ellipse_by_five_conditions(rec, out, parameters, 0), 2);
    moving.apply_transform(out, 0);
    V centre;
    moving.ellipse_center(centre, 1);
    EXPECT_NEAR(centre.x, c.expected->centre.x, 1e-9);
    EXPECT_NEAR(centre.y, c.expected->centre.y, 1e-9);
    const double r1 = moving.ellipse_major_radius(1), r2 = moving.ellipse_minor_radius(1);
    EXPECT_NEAR(std::max(r1, r2), std::max(c.expected->first, c.expected->second), 1e-9);
    EXPECT_NEAR(std::min(r1, r2), std::min(c.expected->first, c.expected->second), 1e-9);
    // The placed ellipse passes through the four points: measured on its own equation.
    V a, b;
    zrv2_ellipse_axes(&moving, a, b);
    const double la = V::length(a), lb = V::length(b);
    for (const V& p : kPencilPoints) {
      const V v(p.x - centre.x, p.y - centre.y);
      const double x = (v.x * a.x + v.y * a.y) / la, y = (v.x * b.x + v.y * b.y) / lb;
      EXPECT_NEAR(x * x / (la * la) + y * y / (lb * lb), 1.0, 1e-9);
    }
    // Each stored help parameter now names its contact on the chosen ellipse.
    const double* chosen = c.expected == &kFirst ? one : other;
    for (int i = 0; i < 5 && c.help != kMeasured; ++i) {
      double t = -1.0;
      held[static_cast<size_t>(i)]->help_parameter_on(&moving, &t);
      EXPECT_NEAR(std::remainder(t - chosen[i], 2.0 * std::numbers::pi), 0.0, 1e-9) << i;
    }
  }
}

}  // namespace
}  // namespace resolve_test
