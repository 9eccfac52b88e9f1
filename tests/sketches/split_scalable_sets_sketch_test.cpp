// Stuck two-body sketches whose second body is a triangle in a scalable or a uni-scalable set. The
// bodies meet at the two points a and b of a rigid quadrilateral; the triconnected split cuts the
// model there, and the set's size is settled inside the piece that holds it (from the distance of a
// and b that the cut carries over, or from a distance between two of its members). Built through the
// ZRV_ interface from moved starts and measured here: every bar, the set's shape (its members keep
// their ratios, or for a uni-scalable set their extent across the scaling direction), and that split
// markers placed the pieces. Beside them: a set that is the cut vertex between two bodies (never cut
// off), a model with a fixed corner, and the triangle alone between two fixed points.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "debug/solve_statistics.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

struct Point {
  double x, y;
};

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(double s, Point a) { return {s * a.x, s * a.y}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
double dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
Point turned(Point a, double angle) {
  return {std::cos(angle) * a.x - std::sin(angle) * a.y, std::sin(angle) * a.x + std::cos(angle) * a.y};
}

// Every point moved by up to `amount`, differently per index.
Point moved(Point p, int i, double amount, double phase) {
  return {p.x + amount * std::sin(1.7 * i + phase), p.y + amount * std::cos(2.3 * i + phase)};
}

struct Start {
  double amount;
  double phase;
  double scale;  // the set's size in the solution against its start
  double angle;  // the set's turn in the solution against its start
};
constexpr Start kStarts[] = {{0.3, 0.0, 0.8, 0.2}, {0.8, 2.2, 1.3, -0.3}, {1.2, 4.4, 1.1, 0.5}};

// How the second body is held:
//  - kSizeFromPair: bars a u, a v, a w and b v; the set's size follows from the distance of a and b,
//    which the first body sets;
//  - kSizeFromMembers: bars a u, a w and b v, and a distance between the members u and v.
enum class Held { kSizeFromPair, kSizeFromMembers };

class SplitScalableSets : public ::testing::Test {
 protected:
  SplitScalableSets() { open(); }
  ~SplitScalableSets() override { ZRV_delete_dimension_system(h); }

  void open() {
    app.table().scale_direction = scale_direction;
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  // The application's scaling direction of a uni-scalable set: the direction its fake geometry keeps.
  static int scale_direction(void* g, double* direction) {
    direction[0] = static_cast<FakeGeometry*>(g)->dx;
    direction[1] = static_cast<FakeGeometry*>(g)->dy;
    return ZRV_SCALING_DIRECTION_SPECIFIED;
  }
  void reopen() {
    ZRV_delete_dimension_system(h);
    geometry.clear();
    nodes.clear();
    checks.clear();
    open();
  }

  int add(FakeGeometry* g) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    geometry.push_back(g);
    nodes.push_back(n);
    return static_cast<int>(nodes.size()) - 1;
  }
  int point(Point p) { return add(app.add_point(p.x, p.y)); }
  // A set of the given kind; a uni-scalable set stretches along `direction`.
  int set_of(int type, Point direction) {
    FakeGeometry* const g = app.add_point(0, 0);
    g->type = type;
    g->dx = direction.x;
    g->dy = direction.y;
    return add(g);
  }
  void into_set(int member, int set) { ASSERT_EQ(ZRV_move_to_set(h, nodes[member], nodes[set]), 1); }
  Point at(int i) const { return {geometry[i]->x, geometry[i]->y}; }

  void check(std::string name, std::function<double()> residual) {
    checks.push_back({std::move(name), std::move(residual)});
  }
  void bar(int a, int b, double length) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, length, geometry[a], geometry[b]), nodes[a], nodes[b]),
              nullptr);
    check("bar " + std::to_string(a) + "-" + std::to_string(b), [=, this] { return dist(at(a), at(b)) - length; });
  }

  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
  void expect_every_relation_holds() const {
    for (const auto& [name, residual] : checks) EXPECT_NEAR(residual(), 0.0, kTolerance) << name;
  }
  double statistic(int index) const { return h->manager->context->statistic(index); }
  double markers_placed() const { return statistic(ZRV2_solve_statistics::n_split_marker_g_nodes); }
  std::vector<int> statuses() const {
    std::vector<int> out;
    for (ZRV2_g_node* n : nodes) out.push_back(ZRV_status_g(h, n));
    return out;
  }

  // The shape the set keeps: its members' start positions. A scalable set keeps them up to a
  // similarity (every side in one ratio to its start, the same turning sense); a uni-scalable set up
  // to a motion and a stretch along its scaling direction d: with the two sides from the first member
  // taken in d's frame at the start as (s_i, t_i), the solved sides e_i meet
  // cross(e_1, e_2) = k (s_1 t_2 - s_2 t_1), |e_i|^2 = k^2 s_i^2 + t_i^2 and
  // e_1 . e_2 = k^2 s_1 s_2 + t_1 t_2 for one stretch k.
  void keeps_shape(int type, const std::vector<int>& members, Point d) {
    std::vector<Point> start;
    for (int m : members) start.push_back(at(m));
    if (type == ZRV_SET) {
      for (auto [i, j] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{0, 2}}) {
        const double length = dist(start[i], start[j]);
        check("the set keeps its sides", [=, this] { return dist(at(members[i]), at(members[j])) - length; });
      }
      return;
    }
    if (type == ZRV_SCALABLE_SET) {
      auto ratio = [=, this](int i, int j) { return dist(at(members[i]), at(members[j])) / dist(start[i], start[j]); };
      check("the set keeps its ratios",
            [=] { return std::fabs(ratio(0, 2) - ratio(0, 1)) + std::fabs(ratio(1, 2) - ratio(0, 1)); });
      check("the set is not turned over", [=, this] {
        const double before = cross(start[1] - start[0], start[2] - start[0]);
        const double after = cross(at(members[1]) - at(members[0]), at(members[2]) - at(members[0]));
        return before * after > 0.0 ? 0.0 : 1.0;
      });
      return;
    }
    const Point n = {-d.y, d.x};
    const Point s1 = start[1] - start[0], s2 = start[2] - start[0];
    const double a1 = dot(s1, d), b1 = dot(s1, n), a2 = dot(s2, d), b2 = dot(s2, n);
    check("the set keeps its extent across the stretch", [=, this] {
      const Point e1 = at(members[1]) - at(members[0]), e2 = at(members[2]) - at(members[0]);
      const double k = cross(e1, e2) / (a1 * b2 - a2 * b1);
      return std::fabs(dot(e1, e1) - (k * k * a1 * a1 + b1 * b1)) +
             std::fabs(dot(e2, e2) - (k * k * a2 * a2 + b2 * b2)) +
             std::fabs(dot(e1, e2) - (k * k * a1 * a2 + b1 * b2));
    });
  }

  // The rigid quadrilateral a, b, x, y (every bar but a b) and the triangle u, v, w in a set of `type`
  // held as `held`, all from moved starts. The bars' lengths are those of a solution in which the
  // triangle is its start shape resized (stretched along d), turned and moved near its drawn place.
  void build(int type, Held held, Start s, Point d) {
    const Point drawn[] = {kA, kB, kX, kY, kU, kV, kW};
    for (int i = 0; i < 7; ++i) point(moved(drawn[i], i, s.amount, s.phase));
    for (auto [i, j] : {std::pair{0, 2}, std::pair{0, 3}, std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 3}})
      bar(i, j, dist(drawn[i], drawn[j]));
    const int set = set_of(type, d);
    for (int m : {4, 5, 6}) into_set(m, set);
    const Point centre = (1.0 / 3.0) * (at(4) + at(5) + at(6));
    const Point drawn_centre = (1.0 / 3.0) * (kU + kV + kW);
    auto solution = [&](int m) {
      Point p = at(m) - centre;
      if (type == ZRV_SCALABLE_SET) {
        p = s.scale * p;
      } else {
        const Point n = {-d.y, d.x};
        p = (s.scale * dot(p, d)) * d + dot(p, n) * n;
      }
      return drawn_centre + turned(p, s.angle);
    };
    keeps_shape(type, {4, 5, 6}, d);
    const std::vector<std::pair<int, int>> pair_bars = {{0, 4}, {0, 5}, {0, 6}, {1, 5}};
    const std::vector<std::pair<int, int>> member_bars = {{0, 4}, {0, 6}, {1, 5}};
    for (auto [i, m] : held == Held::kSizeFromPair ? pair_bars : member_bars) bar(i, m, dist(drawn[i], solution(m)));
    if (held == Held::kSizeFromMembers) bar(4, 5, dist(solution(4), solution(5)));
  }

  // A rigid quadrilateral from moved starts at the drawn corners `q` (every bar but q0 q1); answers
  // the index of its first corner.
  int quadrilateral(const Point (&q)[4], Start s, int first_index) {
    const int first = static_cast<int>(nodes.size());
    for (int i = 0; i < 4; ++i) point(moved(q[i], first_index + i, s.amount, s.phase));
    for (auto [i, j] : {std::pair{0, 2}, std::pair{0, 3}, std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 3}})
      bar(first + i, first + j, dist(q[i], q[j]));
    return first;
  }

  static constexpr Point kA = {0, 0}, kB = {10, 0}, kX = {3, -6}, kY = {8, -7};
  static constexpr Point kU = {2, 6}, kV = {9, 7}, kW = {-3, 11};
  static constexpr Point kStretch = {0.6, 0.8};

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<FakeGeometry*> geometry;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<std::pair<std::string, std::function<double()>>> checks;
};

std::string trace(int type, Held held, Start s) {
  const char* const kind = type == ZRV_SCALABLE_SET ? "scalable" : type == ZRV_SET ? "rigid" : "uni-scalable";
  return std::string(kind) + " set, size from " + (held == Held::kSizeFromPair ? "the pair" : "its members") +
         ", start moved by " + std::to_string(s.amount);
}

// The set is one vertex of the split's graph, inside the piece cut off at {a, b}; the cut carries the
// distance of a and b into that piece, where the set takes its size. Solved by the numerical solver
// alone and as a whole evaluation: both meet every relation with the same definedness (the sketch
// floats: nothing is fixed), the second through split markers, where the only numerical solves left
// are the set's own (its size, on a subdiagram of at most two; left whole to the numerical solver,
// the stuck part takes one of five).
TEST_F(SplitScalableSets, SetInsideAPieceTakesItsSizeThroughTheSplit) {
  for (const int type : {ZRV_SCALABLE_SET, ZRV_UNI_SCALABLE_SET})
    for (const Held held : {Held::kSizeFromPair, Held::kSizeFromMembers})
      for (const Start s : kStarts) {
        SCOPED_TRACE(trace(type, held, s));
        std::vector<int> numerical;
        for (const bool all_numerical : {true, false}) {
          SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
          reopen();
          if (all_numerical) ZRV2_set_all_numerical(h, 1);
          build(type, held, s, kStretch);
          EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
          expect_every_relation_holds();
          if (all_numerical) {
            numerical = statuses();
            continue;
          }
          EXPECT_GT(markers_placed(), 0.0);
          EXPECT_LE(statistic(ZRV2_solve_statistics::max_subdiagram_size), 2.0)
              << "more than the set's own size solved numerically";
          EXPECT_EQ(statuses(), numerical);
        }
      }
}

// The same sketches with a corner x of the quadrilateral fixed. The fixed corner roots the split, so
// the piece cut off at {a, b} is the set's side: its marker places the triangle's piece, set and
// members with it, onto a and b (the members once stayed where the piece was solved, and the model
// ended not consistent at a corner and not changed elsewhere). Solved through split markers as the
// numerical solver alone solves it; the uni-scalable triangle keeps its extent across the stretch
// (every numerical step that both turned and stretched it once sheared it off its shape).
TEST_F(SplitScalableSets, SetInAModelWithFixedGeometryTakesItsSizeThroughTheSplit) {
  for (const int type : {ZRV_SCALABLE_SET, ZRV_UNI_SCALABLE_SET})
    for (const Held held : {Held::kSizeFromPair, Held::kSizeFromMembers})
      for (const Start s : kStarts) {
        SCOPED_TRACE(trace(type, held, s) + ", x fixed");
        std::vector<int> numerical;
        for (const bool all_numerical : {true, false}) {
          SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
          reopen();
          if (all_numerical) ZRV2_set_all_numerical(h, 1);
          build(type, held, s, kStretch);
          ZRV_fix(h, nodes[2]);
          EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
          expect_every_relation_holds();
          if (all_numerical) {
            numerical = statuses();
            continue;
          }
          EXPECT_GT(markers_placed(), 0.0);
          EXPECT_EQ(statuses(), numerical);
        }
      }
}

// The triangle alone between two fixed points a and b: held as above by bars from a and b (and, for
// its size from its members, a distance between u and v), whose lengths are met by the triangle
// resized, turned and moved from where it is drawn. Stuck as a whole (the set cannot be placed from
// its bars one by one), the split cuts it off at {a, b}: inside the piece a and b are free copies
// held apart by the distance of the fixed points, the piece is solved loose, and its marker places
// it, set and members together, onto a and b. Solved as the numerical solver alone solves it, with
// every bar and the set's shape holding by measurement here.
TEST_F(SplitScalableSets, SetBetweenFixedEndsIsPlacedThroughThePieces) {
  for (const int type : {ZRV_SCALABLE_SET, ZRV_UNI_SCALABLE_SET})
    for (const Held held : {Held::kSizeFromPair, Held::kSizeFromMembers})
      for (const Start s : kStarts) {
        SCOPED_TRACE(trace(type, held, s) + ", a and b fixed");
        std::vector<int> numerical;
        for (const bool all_numerical : {true, false}) {
          SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
          reopen();
          if (all_numerical) ZRV2_set_all_numerical(h, 1);
          const int a = point(moved(kA, 0, s.amount, s.phase));
          const int b = point(moved(kB, 1, s.amount, s.phase));
          ZRV_fix(h, nodes[a]);
          ZRV_fix(h, nodes[b]);
          const int u = point(moved(kU, 4, s.amount, s.phase));
          const int v = point(moved(kV, 5, s.amount, s.phase));
          const int w = point(moved(kW, 6, s.amount, s.phase));
          const int set = set_of(type, kStretch);
          for (int m : {u, v, w}) into_set(m, set);
          keeps_shape(type, {u, v, w}, kStretch);
          const Point centre = (1.0 / 3.0) * (at(u) + at(v) + at(w));
          const Point drawn_centre = (1.0 / 3.0) * (kU + kV + kW);
          auto solution = [&](int m) {
            Point p = at(m) - centre;
            if (type == ZRV_SCALABLE_SET) {
              p = s.scale * p;
            } else {
              const Point n = {-kStretch.y, kStretch.x};
              p = (s.scale * dot(p, kStretch)) * kStretch + dot(p, n) * n;
            }
            return drawn_centre + turned(p, s.angle);
          };
          const std::vector<std::pair<int, int>> pair_bars = {{a, u}, {a, v}, {a, w}, {b, v}};
          const std::vector<std::pair<int, int>> member_bars = {{a, u}, {a, w}, {b, v}};
          for (auto [i, m] : held == Held::kSizeFromPair ? pair_bars : member_bars) bar(i, m, dist(at(i), solution(m)));
          if (held == Held::kSizeFromMembers) bar(u, v, dist(solution(u), solution(v)));
          EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
          expect_every_relation_holds();
          if (all_numerical) {
            numerical = statuses();
            continue;
          }
          EXPECT_GT(markers_placed(), 0.0);
          EXPECT_EQ(statuses(), numerical);
        }
      }
}

// A triangle in a set with two rigid quadrilaterals hanging on it, each by three bars to three of
// its corners: each quadrilateral and the set form a triconnected block, and the set is the cut
// vertex between the blocks. Variants: one corner of the first quadrilateral on a corner of the
// triangle (coincident) in place of its bar, so that the set's vertex holds an outside point too;
// and a corner of the first quadrilateral fixed, so that everything hangs on it. Solved by the
// numerical solver alone and as a whole evaluation, with the same outcome: every relation holds and
// the set keeps its shape. A scalable or uni-scalable set is never copied at a cut (a copy would
// have to take the original's size, which no marker carries), so no marker is placed for them. A
// rigid set is copied at the cut, but a cut at the fixed corner that would leave it in its piece is
// not made (such a piece came back from the numerical solver not changed, every relation off).
struct CutVertexCase {
  bool coincident, fixed;
};

// The starts differ from the others: from some of those the numerical solver alone does not meet
// every bar of these variants.
constexpr Start kCutVertexStarts[] = {{0.3, 0.0, 1.0, 0.0}, {0.6, 3.3, 1.0, 0.0}, {1.2, 4.4, 1.0, 0.0}};

TEST_F(SplitScalableSets, SetAtACutVertexIsNotCutOff) {
  const Point first[4] = {kA, kB, kX, kY};
  const Point second[4] = {{-12, 2}, {-8, 12}, {-18, 4}, {-16, 12}};
  // A coincident corner over-defines the rigid set's sketch (a rigid set has a freedom fewer): those
  // variants are left out.
  const std::vector<std::pair<int, std::vector<CutVertexCase>>> variants = {
      {ZRV_SCALABLE_SET, {{false, false}, {true, false}, {false, true}, {true, true}}},
      {ZRV_UNI_SCALABLE_SET, {{false, false}, {true, false}, {false, true}, {true, true}}},
      {ZRV_SET, {{false, false}, {false, true}}},
  };
  for (const auto& [type, cases] : variants)
    for (const CutVertexCase c : cases)
      for (const Start s : kCutVertexStarts) {
        SCOPED_TRACE(trace(type, Held::kSizeFromPair, s) + (c.coincident ? ", a corner coincident" : "") +
                     (c.fixed ? ", a corner fixed" : ""));
        std::vector<int> numerical;
        for (const bool all_numerical : {true, false}) {
          SCOPED_TRACE(all_numerical ? "numerical solver alone" : "whole evaluation");
          reopen();
          if (all_numerical) ZRV2_set_all_numerical(h, 1);
          const int q1 = quadrilateral(first, s, 0);
          const int u = point(moved(kU, 4, s.amount, s.phase));
          const int v = point(moved(kV, 5, s.amount, s.phase));
          const int w = point(moved(kW, 6, s.amount, s.phase));
          const int set = set_of(type, kStretch);
          for (int m : {u, v, w}) into_set(m, set);
          keeps_shape(type, {u, v, w}, kStretch);
          const int q2 = quadrilateral(second, s, 8);
          if (c.fixed) ZRV_fix(h, nodes[q1 + 2]);
          // The triangle as it starts, turned a little and moved with u onto a (coincident) or near
          // its drawn place: a placement the bars allow.
          const Point anchor = c.coincident ? kA : kU + Point{0.3, -0.2};
          auto solution = [&](int m) { return anchor + turned(at(m) - at(u), 0.1); };
          if (c.coincident) {
            ZRV2_d_node* const on =
                ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, geometry[q1], geometry[u]), nodes[q1], nodes[u]);
            ASSERT_NE(on, nullptr);
            check("a corner on the triangle", [=, this] { return dist(at(q1), at(u)); });
          } else {
            bar(q1, u, dist(first[0], solution(u)));
          }
          bar(q1 + 1, v, dist(first[1], solution(v)));
          bar(q1 + 2, w, dist(first[2], solution(w)));
          bar(q2, u, dist(second[0], solution(u)));
          bar(q2 + 1, v, dist(second[1], solution(v)));
          bar(q2 + 3, w, dist(second[3], solution(w)));
          EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
          expect_every_relation_holds();
          if (all_numerical) {
            numerical = statuses();
            continue;
          }
          if (type != ZRV_SET) {
            EXPECT_EQ(markers_placed(), 0.0);
          }
          EXPECT_EQ(statuses(), numerical);
        }
      }
}

}  // namespace
