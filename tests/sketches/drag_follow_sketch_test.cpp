// Drags of one point of small under-defined sketches through the host entry, as a user drags with a
// pointer: the pointer goes once round a circle of radius 30 in 100 steps, and every step asks
// Drag({point}, {0}, T) with T the translation from the point's current position to the pointer.
// Each case says where the point can be with the pointer at a given place (the pointer itself, its
// projection on a fixed line, the nearest place the constraints allow); the test measures, on the
// host's own records, how far the point ended from there, every constraint's residual and branch,
// and what Drag answered.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sketches/sketch_checks.h"
#include "sketches/sketch_host.h"
#include "sketches/sketch_model.h"
#include "zrv/host.h"
#include "zrv/zrv_enums.h"

namespace sketch_test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSteps = 100;
constexpr double kPointerRadius = 30.0;
constexpr double kResidual = 1e-9;  // relative to the sketch size (lengths), radians (angles)

struct Point2 {
  double x = 0.0, y = 0.0;
};

double distance(const Point2& a, const Point2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

int host_kind(GeoKind kind) {
  switch (kind) {
    case GeoKind::point:
      return 1;
    case GeoKind::line:
      return 2;
    case GeoKind::circle:
      return 6;
  }
  return 0;
}

int host_constraint_kind(Kind kind) {
  switch (kind) {
    case Kind::distance:
      return 1;
    case Kind::angle:
      return 2;
    case Kind::radius:
      return 4;
    case Kind::parallel:
      return 5;
    case Kind::perpendicular:
      return 6;
    case Kind::coincident:
      return 7;
    default:
      return 0;
  }
}

Sketch read_one(const std::string& text) {
  ReadResult r;
  read_sketch_text(text, "inline", r);
  for (const std::string& e : r.errors) ADD_FAILURE() << e;
  return r.sketches.empty() ? Sketch{} : r.sketches.front();
}

int index_of(const Sketch& s, const std::string& name) {
  const auto it = std::find(s.names.begin(), s.names.end(), name);
  return it == s.names.end() ? -1 : static_cast<int>(it - s.names.begin());
}

// A sketch built through the host entry from its drawing (the drawing is its solution).
class HostSketch {
 public:
  explicit HostSketch(const Sketch& s) : sketch_(s), geometry_(s.drawn) {
    container_ = constraint::GetManagerInstance(std::make_unique<SketchHost>(geometry_, records_, transforms_));
    for (std::size_t i = 0; i < geometry_.size(); ++i) {
      const int id = static_cast<int>(i) + 1;
      EXPECT_EQ(container_->AddGeometry(id, 0, host_kind(geometry_[i].kind)), 1) << s.names[i];
      if (s.fixed[i]) {
        EXPECT_EQ(container_->FixGeometry(id, 0, host_kind(geometry_[i].kind)), 1) << s.names[i];
      }
    }
    records_.reserve(s.constraints.size());
    for (std::size_t i = 0; i < s.constraints.size(); ++i) {
      const Constraint& c = s.constraints[i];
      records_.push_back({c.g[0] + 1, c.g.size() > 1 ? c.g[1] + 1 : 0, c.value});
      EXPECT_EQ(container_->AddConstraint(static_cast<int>(i) + 1, host_constraint_kind(c.kind), ZRV_NOT_DIRECTED), 1)
          << kind_name(c.kind) << " (line " << c.line << ")";
    }
  }

  int evaluate() { return container_->Evaluate(); }

  // Drags geometry `index` (a point) by the translation that takes it onto `pointer`.
  int drag_to(int index, const Point2& pointer) {
    const Geo& g = geometry_[static_cast<std::size_t>(index)];
    constraint::Transform3D t{};
    t.m[0][0] = t.m[1][1] = t.m[2][2] = t.m[3][3] = 1.0;
    t.m[0][3] = pointer.x - g.x;
    t.m[1][3] = pointer.y - g.y;
    return container_->Drag({index + 1}, {0}, t);
  }

  Point2 at(int index) const {
    return {geometry_[static_cast<std::size_t>(index)].x, geometry_[static_cast<std::size_t>(index)].y};
  }
  const std::vector<Geo>& geometry() const { return geometry_; }

  // The largest residual of the sketch's constraints (lengths relative to the size, angles in
  // radians), with the first branch change met, if any.
  double worst_residual(std::string* branch) const {
    double worst = 0.0;
    for (const Constraint& c : sketch_.constraints) {
      const Measure m = measure(c, geometry_, sketch_.drawn);
      worst = std::max({worst, m.linear / sketch_.size, m.angular});
      if (!m.same_branch && branch != nullptr && branch->empty())
        *branch = std::string(kind_name(c.kind)) + ": " + m.branch;
    }
    return worst;
  }

 private:
  const Sketch& sketch_;
  std::vector<Geo> geometry_;
  std::vector<HostConstraintRecord> records_;
  int transforms_ = 0;
  std::unique_ptr<constraint::ConstraintContainer_c> container_;
};

// Where the dragged point can be with the pointer at p, and whether it can be at p itself.
struct Reach {
  Point2 best;
  bool at_pointer = true;
};

struct DragCase {
  const char* name;
  const char* text;
  const char* dragged;
  Point2 centre_offset;  // centre of the pointer circle, from the point's drawn position
  std::function<Reach(const Point2&)> reach;
};

struct DragFigures {
  double worst_lag = 0.0;            // largest distance from the point to its best place
  double worst_reachable_lag = 0.0;  // the same over the steps whose pointer the point can reach
  double worst_residual = 0.0;
  double worst_leaving_lag = 0.0;  // the same over the first steps after the pointer leaves reach
  int failures_reachable = 0;      // Drag answered 0 with a reachable pointer
  std::string branch;              // first branch change
  std::vector<double> lag;         // per step
  std::vector<Point2> pointer;     // per step
  // With a side probe: the smallest and largest signed distance, on every step, of the probe's
  // point from the directed line through its two points.
  double side_low = 1e300;
  double side_high = -1e300;
};

// Three named points: the side of the first from the line directed from the second to the third.
struct SideProbe {
  const char* point;
  const char* from;
  const char* to;
};

DragFigures follow_pointer(const DragCase& c, const SideProbe* probe = nullptr) {
  const Sketch s = read_one(c.text);
  HostSketch h(s);
  DragFigures f;
  EXPECT_EQ(h.evaluate(), 1);
  const int p = index_of(s, c.dragged);
  EXPECT_GE(p, 0) << c.dragged;
  if (p < 0) return f;
  const Point2 start = h.at(p);
  const Point2 centre{start.x + c.centre_offset.x, start.y + c.centre_offset.y};
  const double phase = std::atan2(start.y - centre.y, start.x - centre.x);
  bool was_reachable = true;
  for (int k = 1; k <= kSteps; ++k) {
    const double a = phase + 2.0 * kPi * k / kSteps;
    const Point2 pointer{centre.x + kPointerRadius * std::cos(a), centre.y + kPointerRadius * std::sin(a)};
    const int answer = h.drag_to(p, pointer);
    const Reach r = c.reach(pointer);
    const double lag = distance(h.at(p), r.best);
    f.lag.push_back(lag);
    f.pointer.push_back(pointer);
    f.worst_lag = std::max(f.worst_lag, lag);
    if (!r.at_pointer && was_reachable) f.worst_leaving_lag = std::max(f.worst_leaving_lag, lag);
    was_reachable = r.at_pointer;
    if (r.at_pointer) {
      f.worst_reachable_lag = std::max(f.worst_reachable_lag, lag);
      if (answer != 1) ++f.failures_reachable;
    }
    f.worst_residual = std::max(f.worst_residual, h.worst_residual(&f.branch));
    if (probe != nullptr) {
      const Point2 q = h.at(index_of(s, probe->point));
      const Point2 a0 = h.at(index_of(s, probe->from));
      const Point2 a1 = h.at(index_of(s, probe->to));
      const double ux = a1.x - a0.x, uy = a1.y - a0.y;
      const double side = (ux * (q.y - a0.y) - uy * (q.x - a0.x)) / std::hypot(ux, uy);
      f.side_low = std::min(f.side_low, side);
      f.side_high = std::max(f.side_high, side);
    }
  }
  return f;
}

Reach at_pointer(const Point2& p) { return {p, true}; }

// The foot of p on the line through q along (dx, dy).
Point2 foot_on_line(const Point2& p, const Point2& q, double dx, double dy) {
  const double l = std::hypot(dx, dy);
  const double ux = dx / l, uy = dy / l;
  const double t = (p.x - q.x) * ux + (p.y - q.y) * uy;
  return {q.x + t * ux, q.y + t * uy};
}

// The nearest point to p within the ring lo <= |x - c| <= hi.
Reach within_ring(const Point2& p, const Point2& c, double lo, double hi) {
  const double d = distance(p, c);
  if (d >= lo && d <= hi) return {p, true};
  const double r = d < lo ? lo : hi;
  return {{c.x + r * (p.x - c.x) / d, c.y + r * (p.y - c.y) / d}, false};
}

void print_figures(const char* name, const DragFigures& f) {
  std::printf("[drag] %-28s worst lag %.3g, reachable %.3g, leaving reach %.3g, residual %.3g, failures %d%s%s\n", name,
              f.worst_lag, f.worst_reachable_lag, f.worst_leaving_lag, f.worst_residual, f.failures_reachable,
              f.branch.empty() ? "" : ", branch: ", f.branch.c_str());
}

// ---- Cases where the point can always be at the pointer (or on its projection) ----

const DragCase kExactCases[] = {
    {"pinned segment", "sketch pinned\npoint F 0 0 fixed\npoint P 40 10\nsegment S F P\n", "P", {-30, 0}, at_pointer},
    {"point on a line",
     "sketch on_line\nline L 0 0 1 0 fixed\npoint P 40 0\ncoincident P L\n",
     "P",
     {-30, 5},
     [](const Point2& p) {
       return Reach{foot_on_line(p, {0, 0}, 1, 0), true};
     }},
    {"free segment", "sketch free_segment\npoint A 40 10\npoint B -40 -10\nsegment S A B\n", "A", {-30, 0}, at_pointer},
    {"rectangle corner",
     "sketch rectangle\nline X 0 0 1 0 fixed\npoint A 0 0 fixed\npoint B 60 0\npoint C 60 40\npoint D 0 40\n"
     "segment AB A B\nsegment BC B C\nsegment CD C D\nsegment DA D A\n"
     "parallel AB X\nperpendicular BC AB\nparallel CD AB\nperpendicular DA AB\n",
     "C",
     {-20, 0},
     at_pointer},
    {"slot end",
     "sketch slot\npoint A1 0 0 fixed\npoint B1 60 0\npoint A2 0 20\npoint B2 60 20\n"
     "segment S1 A1 B1\nsegment S2 A2 B2\nsegment E1 A1 A2\nsegment E2 B1 B2\n"
     "parallel S2 S1\nperpendicular E1 S1\nperpendicular E2 S1\ndistance A1 A2 20\n",
     "B1",
     {0, 30},
     at_pointer},
    // The circle is held by two fixed points and its radius; the point slides round it.
    {"point on a circle",
     "sketch on_circle\npoint A -25 0 fixed\npoint B 0 -25 fixed\ncircle K 0 0 25\nradius K 25\n"
     "coincident A K\ncoincident B K\npoint P 0 25\ncoincident P K\n",
     "P",
     {0, -30},
     [](const Point2& p) {
       const double d = std::hypot(p.x, p.y);
       return Reach{{25.0 * p.x / d, 25.0 * p.y / d}, true};
     }},
};

// The point reaches the pointer, or its projection on the fixed line, on every step; no step reports
// a failure; every constraint holds on its drawn branch.
TEST(DragFollowSketch, PointEndsUnderThePointerWhereverItCan) {
  for (const DragCase& c : kExactCases) {
    SCOPED_TRACE(c.name);
    const DragFigures f = follow_pointer(c);
    print_figures(c.name, f);
    EXPECT_LT(f.worst_reachable_lag, 1e-6);
    EXPECT_EQ(f.failures_reachable, 0);
    EXPECT_LT(f.worst_residual, kResidual);
    EXPECT_TRUE(f.branch.empty()) << f.branch;
  }
}

// ---- Cases with places the point cannot reach ----

// Two bars of 30 from a fixed pivot: the free end reaches the disc of radius 60 about the pivot.
const DragCase kLinkage = {"two-bar linkage",
                           "sketch linkage\npoint F 0 0 fixed\npoint J 22.5 19.843135\npoint P 45 0\n"
                           "distance F J 30\ndistance J P 30\n",
                           "P",
                           {0, 30},
                           [](const Point2& p) {
                             return within_ring(p, {0, 0}, 0.0, 60.0);
                           }};

// A segment whose line keeps 20 from a fixed point: its end can be anywhere outside the disc of
// radius 20 about that point.
const DragCase kHeldOff = {
    "segment held off a centre",
    "sketch held_off\npoint C 0 0 fixed\npoint A 30 20\npoint B -30 20\nsegment S A B\ndistance C S 20\n",
    "A",
    {-30, 0},
    [](const Point2& p) {
      return within_ring(p, {0, 0}, 20.0, 1e300);
    }};

// An arc of radius 25 whose start is pinned: its end reaches the disc of radius 50 about the pin.
const DragCase kArcEnd = {"arc end",
                          "sketch arc_end\npoint F 25 0 fixed\narc A 0 0 25 0 120\nradius A 25\ncoincident A.s F\n",
                          "A.e",
                          {30, 0},
                          [](const Point2& p) {
                            return within_ring(p, {25, 0}, 0.0, 50.0);
                          }};

// A point on a fixed line joined to a fixed point by a segment: wherever the pointer is, the point's
// best place is the pointer's foot on the line; it is at the pointer only while the pointer is on
// the line.
const DragCase kOnLineWithSegment = {
    "point on a line with a segment",
    "sketch on_line_segment\nline L 0 0 1 0 fixed\npoint F 20 30 fixed\npoint P 40 0\ncoincident P L\nsegment S F P\n",
    "P",
    {-30, 0},
    [](const Point2& p) {
      return Reach{foot_on_line(p, {0, 0}, 1, 0), std::fabs(p.y) < 1e-9};
    }};

// Within reach the point is under the pointer, near the linkage's fold as well; no step within
// reach reports a failure; every constraint holds. Beyond reach (a fixed hold over-defines the
// model, or no placement has the point at the pointer) the point is pulled toward the pointer and
// ends within `beyond_lag` of the nearest place the constraints allow, which the case computes.
struct NearestCase {
  const DragCase* drag;
  double beyond_lag;
  bool branch_kept;  // no constraint changes branch on the whole path, by the common measures
};

TEST(DragFollowSketch, PointEndsAsNearAsItsConstraintsAllow) {
  const NearestCase cases[] = {
      {&kOnLineWithSegment, 1e-6, true},
      {&kLinkage, 0.01, true},
      {&kArcEnd, 0.01, true},
      // The common side measure orients a line by its angle alone, and this segment turns through
      // the vertical; its side is measured along the segment below instead.
      {&kHeldOff, 0.01, false},
  };
  for (const NearestCase& c : cases) {
    SCOPED_TRACE(c.drag->name);
    const DragFigures f = follow_pointer(*c.drag);
    print_figures(c.drag->name, f);
    EXPECT_LT(f.worst_reachable_lag, 1e-6);
    EXPECT_EQ(f.failures_reachable, 0);
    EXPECT_LT(f.worst_residual, kResidual);
    if (c.branch_kept) {
      EXPECT_TRUE(f.branch.empty()) << f.branch;
    }
    EXPECT_LT(f.worst_lag, c.beyond_lag);
  }
}

// The segment held off a centre keeps the centre on the side it was drawn on, measured along the
// segment from A to B (drawn +20), on every step of the path, out of reach as well.
TEST(DragFollowSketch, HeldOffSegmentKeepsItsSide) {
  const SideProbe probe{"C", "A", "B"};
  const DragFigures f = follow_pointer(kHeldOff, &probe);
  EXPECT_NEAR(f.side_low, 20.0, 1e-6);
  EXPECT_NEAR(f.side_high, 20.0, 1e-6);
}

// A triangle with a fixed base and both other sides given cannot move: every drag of its apex leaves
// everything where it was and reports success.
TEST(DragFollowSketch, FullyConstrainedTriangleStays) {
  const Sketch s = read_one(
      "sketch triangle\npoint A 0 0 fixed\npoint B 60 0 fixed\npoint C 20 40\n"
      "segment AB A B\nsegment BC B C\nsegment CA C A\ndistance A C\ndistance B C\n");
  HostSketch h(s);
  ASSERT_EQ(h.evaluate(), 1);
  const std::vector<Geo> before = h.geometry();
  const int c = index_of(s, "C");
  for (int k = 1; k <= 20; ++k) {
    const double a = 2.0 * kPi * k / 20;
    EXPECT_EQ(h.drag_to(c, {20 + kPointerRadius * std::cos(a), 40 + kPointerRadius * std::sin(a)}), 1) << k;
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_NEAR(h.geometry()[i].x, before[i].x, 1e-9) << s.names[i] << " step " << k;
      EXPECT_NEAR(h.geometry()[i].y, before[i].y, 1e-9) << s.names[i] << " step " << k;
    }
  }
}

}  // namespace
}  // namespace sketch_test
