// Automatic dimensioning through the ZRV_ interface: under-defined sketches get the dimensions that
// make them well defined, measured where the geometry stands, and masks limit what is proposed.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_application.h"
#include "support/fake_curves.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::AutoReport;
using zrv_test::FakeGeometry;

class AutodimensionTest : public ::testing::Test {
 protected:
  AutodimensionTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_automatic_reports();
    app.register_with(h);
  }
  ~AutodimensionTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, n);
    nodes.push_back({n, g});
    return n;
  }
  FakeGeometry* geometry(ZRV2_g_node* n) const {
    for (const auto& e : nodes)
      if (e.first == n) return e.second;
    return nullptr;
  }
  int evaluate() {
    std::vector<ZRV2_g_node*> all;
    for (const auto& e : nodes) all.push_back(e.first);
    return ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE);
  }

  // The application adds every proposed dimension with the proposed value.
  void adopt_everything() {
    app.on_proposal = [this](const AutoReport& r) {
      if (r.callback != "automatic_dimension") return;
      FakeGeometry* const a = geometry(r.nodes[0]);
      if (r.nodes[1] == nullptr) {
        ASSERT_NE(ZRV_add_r(h, app.add_dimension(r.type, r.value, a), r.nodes[0]), nullptr);
      } else {
        FakeGeometry* const b = geometry(r.nodes[1]);
        ASSERT_NE(ZRV_add_d(h, app.add_dimension(r.type, r.value, a, b), r.nodes[0], r.nodes[1]), nullptr);
      }
    };
  }

  std::vector<const AutoReport*> proposals() const {
    std::vector<const AutoReport*> out;
    for (const AutoReport& r : app.auto_reports)
      if (r.callback == "automatic_dimension") out.push_back(&r);
    return out;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<std::pair<ZRV2_g_node*, FakeGeometry*>> nodes;
};

double point_line_distance(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs(l->dx * (p->y - l->y) - l->dy * (p->x - l->x));
}

}  // namespace

// A line free to turn and slide beside a fixed line and a fixed point, and a circle on a fixed
// centre: the proposals, once added, leave every geometry well defined where it stands.
TEST_F(AutodimensionTest, ProposalsMakeTheSketchWellDefined) {
  FakeGeometry* const base = app.add_line(0, 0, 1, 0);
  FakeGeometry* const origin = app.add_point(0, 3);
  FakeGeometry* const free_line = app.add_line(2, 1, std::cos(0.5), std::sin(0.5));
  FakeGeometry* const centre = app.add_point(8, 8);
  FakeGeometry* const circle = app.add_circle(8, 8, 2.5);
  ZRV2_g_node* const n_base = add(base, true);
  ZRV2_g_node* const n_origin = add(origin, true);
  ZRV2_g_node* const n_line = add(free_line);
  ZRV2_g_node* const n_centre = add(centre, true);
  ZRV2_g_node* const n_circle = add(circle);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, circle, centre), n_circle, n_centre), nullptr);
  evaluate();
  EXPECT_EQ(ZRV_status_g(h, n_line), G_UNDER_DEFINED);
  EXPECT_EQ(ZRV_status_g(h, n_circle), G_UNDER_DEFINED);

  const double offset = point_line_distance(origin, free_line);
  adopt_everything();
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  ASSERT_FALSE(proposals().empty());
  // Every proposal measures the sketch as it stands.
  for (const AutoReport* r : proposals()) {
    const FakeGeometry* a = geometry(r->nodes[0]);
    const FakeGeometry* b = r->nodes[1] != nullptr ? geometry(r->nodes[1]) : nullptr;
    switch (r->type) {
      case ZRV_RADIUS:
        EXPECT_EQ(a, circle);
        EXPECT_NEAR(r->value, 2.5, 1e-9);
        break;
      case ZRV_ANGLE: {
        ASSERT_NE(b, nullptr);
        const double cross = a->dx * b->dy - a->dy * b->dx;
        const double dot = a->dx * b->dx + a->dy * b->dy;
        double angle = std::atan2(cross, dot);
        if (angle < 0) angle += 2 * M_PI;
        EXPECT_NEAR(r->value, angle, 1e-9);
        break;
      }
      case ZRV_DISTANCE: {
        ASSERT_NE(b, nullptr);
        const FakeGeometry* p = a->type == ZRV_POINT ? a : b;
        const FakeGeometry* l = a->type == ZRV_LINE ? a : b;
        if (p->type == ZRV_POINT && l->type == ZRV_LINE) {
          EXPECT_NEAR(r->value, point_line_distance(p, l), 1e-9);
        }
        break;
      }
      default:
        ADD_FAILURE() << "unexpected proposal " << r->type;
    }
  }

  // The application heard that the line and the circle became well defined.
  bool line_defined = false;
  bool circle_defined = false;
  for (const zrv_test::StatusReport& r : app.g_statuses) {
    if (r.new_status != G_WELL_DEFINED) continue;
    line_defined = line_defined || r.object == free_line;
    circle_defined = circle_defined || r.object == circle;
  }
  EXPECT_TRUE(line_defined);
  EXPECT_TRUE(circle_defined);

  // Evaluated again, the sketch is well defined and has not moved.
  evaluate();
  EXPECT_EQ(ZRV_status_g(h, n_line), G_WELL_DEFINED);
  EXPECT_EQ(ZRV_status_g(h, n_circle), G_WELL_DEFINED);
  EXPECT_NEAR(free_line->dx, std::cos(0.5), 1e-9);
  EXPECT_NEAR(point_line_distance(origin, free_line), offset, 1e-9);
  EXPECT_NEAR(circle->radius, 2.5, 1e-9);
  (void)n_base;
  (void)n_origin;

  // Nothing is left to propose.
  app.clear_reports();
  EXPECT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  EXPECT_TRUE(proposals().empty());
}

// A proposal the application ignores is taken back; every other proposal follows in turn.
TEST_F(AutodimensionTest, IgnoredProposalsAreRemoved) {
  FakeGeometry* const centre = app.add_point(1, 1);
  FakeGeometry* const circle = app.add_circle(1, 1, 4);
  ZRV2_g_node* const n_centre = add(centre, true);
  ZRV2_g_node* const n_circle = add(circle);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, circle, centre), n_circle, n_centre), nullptr);
  evaluate();
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  // The radius first; ignored, it is followed by the distances from the centre to the circle, which
  // give the same size.
  ASSERT_FALSE(proposals().empty());
  EXPECT_EQ(proposals()[0]->type, ZRV_RADIUS);
  for (const AutoReport* r : proposals()) {
    EXPECT_TRUE(r->type == ZRV_RADIUS || r->type == ZRV_DISTANCE);
    EXPECT_NEAR(r->value, 4.0, 1e-9);
  }
  // Still under-defined: the trial radius left with the run.
  evaluate();
  EXPECT_EQ(ZRV_status_g(h, n_circle), G_UNDER_DEFINED);
  app.clear_reports();
  app.auto_weight = -1.0;
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  EXPECT_TRUE(proposals().empty());
}

// The gate: nothing evaluated, or a well-defined model.
TEST_F(AutodimensionTest, NeedsAnEvaluatedUnderDefinedModel) {
  FakeGeometry* const p = app.add_point(1, 2);
  add(p);
  EXPECT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_NOT_EVALUATED);
  EXPECT_TRUE(app.auto_reports.empty());
  ZRV_fix(h, nodes[0].first);
  evaluate();
  EXPECT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  EXPECT_TRUE(app.auto_reports.empty());
  EXPECT_EQ(ZRV_autodimension(nullptr), ZRV_AUTODIM_NOT_EVALUATED);
}

// A radius mask keeps the run to radii; masks serve one run; bad masks and masks naming erased
// geometry are harmless.
TEST_F(AutodimensionTest, MasksLimitOneRun) {
  FakeGeometry* const centre = app.add_point(0, 0);
  FakeGeometry* const circle = app.add_circle(0, 0, 2);
  FakeGeometry* const other = app.add_point(5, 1);
  ZRV2_g_node* const n_centre = add(centre, true);
  ZRV2_g_node* const n_circle = add(circle);
  ZRV2_g_node* const n_other = add(other);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, circle, centre), n_circle, n_centre), nullptr);
  evaluate();

  ZRV_add_autodimension_mask(h, ZRV_ADG_CIRCLE, ZRV_ADG_CIRCLE, ZRV_ADD_RADIUS, ZRV_ADM_ALL, 0, nullptr, nullptr,
                             nullptr, nullptr);
  // Refused whole: kinds and modes out of range.
  ZRV_add_autodimension_mask(h, 99, ZRV_ADG_POINT, ZRV_ADD_DISTANCE, ZRV_ADM_ALL, 0, nullptr, nullptr, nullptr,
                             nullptr);
  ZRV_add_autodimension_mask(h, ZRV_ADG_POINT, -3, ZRV_ADD_DISTANCE, ZRV_ADM_ALL, 0, nullptr, nullptr, nullptr,
                             nullptr);
  ZRV_add_autodimension_mask(h, ZRV_ADG_POINT, ZRV_ADG_POINT, 1000, 77, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  ASSERT_FALSE(proposals().empty());
  for (const AutoReport* r : proposals()) EXPECT_EQ(r->type, ZRV_RADIUS);

  // The next run has no mask: the free point gets distances too.
  app.clear_reports();
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  bool distance = false;
  for (const AutoReport* r : proposals()) distance = distance || r->type == ZRV_DISTANCE;
  EXPECT_TRUE(distance);

  // A mask between the free point and the centre, then the point erased: the mask proposes nothing
  // and reads nothing of the erased node.
  ZRV2_g_node* first[1] = {n_other};
  ZRV2_g_node* second[1] = {n_centre};
  ZRV_add_autodimension_mask(h, ZRV_ADG_POINT, ZRV_ADG_POINT, ZRV_ADD_DISTANCE, ZRV_ADM_BETWEEN_PAIRS, 1, first, second,
                             nullptr, nullptr);
  ZRV_erase_g(h, n_other);
  nodes.pop_back();
  evaluate();
  app.clear_reports();
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  EXPECT_TRUE(proposals().empty());
}

// The back door's forced abort at candidate creation ends a masked run as aborted after its first
// masked pair; the same run without it completes, and an unmasked run never reaches that point.
TEST_F(AutodimensionTest, ForcedAbortAtCandidateCreationEndsAMaskedRun) {
  struct Case {
    bool masked;
    int source;
    int expected;
  };
  const Case cases[] = {{true, ABORT_FROM_CREATE_CANDIDATE_DIM, ZRV_AUTODIM_ABORTED},
                        {true, ABORT_OFF, ZRV_AUTODIM_COMPLETED},
                        {false, ABORT_FROM_CREATE_CANDIDATE_DIM, ZRV_AUTODIM_COMPLETED}};
  for (const Case& c : cases) {
    ZRV_delete_dimension_system(h);
    h = new (memory) ZRV_dimension_system(nullptr);
    nodes.clear();
    app.register_with(h);
    app.clear_reports();
    add(app.add_point(0, 0), true);
    add(app.add_point(3, 1));
    add(app.add_point(-2, 4));
    evaluate();
    ZRV2_set_force_abort(h, c.source);
    if (c.masked)
      ZRV_add_autodimension_mask(h, ZRV_ADG_POINT, ZRV_ADG_POINT, ZRV_ADD_DISTANCE, ZRV_ADM_ALL, 0, nullptr, nullptr,
                                 nullptr, nullptr);
    EXPECT_EQ(ZRV_autodimension(h), c.expected) << c.masked << " " << c.source;
    if (c.expected == ZRV_AUTODIM_ABORTED) EXPECT_TRUE(proposals().empty());
    else EXPECT_FALSE(proposals().empty());
  }
}

// A direction that is not a geometry node of the system (an application's own pointer, a constraint)
// is never read: the mask is refused whole and the run proposes as without it.
TEST_F(AutodimensionTest, DirectionThatIsNoGeometryOfTheSystemRefusesTheMask) {
  FakeGeometry* const fixed = app.add_point(0, 0);
  FakeGeometry* const free_point = app.add_point(4, 3);
  FakeGeometry* const line = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* const n_fixed = add(fixed, true);
  add(free_point);
  ZRV2_g_node* const n_line = add(line, true);
  ZRV2_d_node* const on = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, fixed, line), n_fixed, n_line);
  ASSERT_NE(on, nullptr);
  evaluate();
  double not_a_node[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  void* const bad[] = {not_a_node, on};
  for (void* direction : bad) {
    ZRV_add_autodimension_mask(h, ZRV_ADG_POINT, ZRV_ADG_POINT, ZRV_ADD_DIRECTED_PARALLEL, ZRV_ADM_ALL, 0, nullptr,
                               nullptr, nullptr, direction);
    app.clear_reports();
    ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
    EXPECT_FALSE(proposals().empty());
  }
  // The line itself is taken: the mask then limits the run to directed distances.
  ZRV_add_autodimension_mask(h, ZRV_ADG_POINT, ZRV_ADG_POINT, ZRV_ADD_DIRECTED_PARALLEL, ZRV_ADM_ALL, 0, nullptr,
                             nullptr, nullptr, n_line);
  app.clear_reports();
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  for (const AutoReport* r : proposals()) EXPECT_NE(r->type, ZRV_DISTANCE);
}

// A direction line that the evaluation moved into a partition of its own is still a geometry of the
// model: a mask added after the evaluation takes it (the point at (0, 5) is 8 and 12 along it from
// the circle's extreme points).
TEST_F(AutodimensionTest, DirectionLineInAPartitionIsTaken) {
  ZRV2_g_node* const floor = add(app.add_line(0, -3, 1, 0), true);
  add(app.add_point(0, 5));
  add(app.add_circle(10, 0, 2));
  evaluate();
  ZRV_add_autodimension_mask(h, ZRV_ADG_POINT, ZRV_ADG_CIRCLE, ZRV_ADD_DIRECTED_PARALLEL, ZRV_ADM_ALL, 0, nullptr,
                             nullptr, nullptr, floor);
  app.clear_reports();
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  bool eight = false, twelve = false, undirected = false;
  for (const AutoReport* r : proposals()) {
    if (r->type == ZRV_DISTANCE) undirected = true;
  }
  for (const AutoReport& r : app.auto_reports) {
    if (r.callback != "autodim_dir_weight" || r.type != 3) continue;
    eight = eight || std::fabs(r.value - 8.0) < 1e-9;
    twelve = twelve || std::fabs(r.value - 12.0) < 1e-9;
  }
  EXPECT_TRUE(eight);
  EXPECT_TRUE(twelve);
  EXPECT_FALSE(undirected) << "the mask holds: only directed distances";
}

// A weight that is no number keeps the proposal out of the order.
TEST_F(AutodimensionTest, NonFiniteWeightsDropProposals) {
  FakeGeometry* const centre = app.add_point(1, 1);
  FakeGeometry* const circle = app.add_circle(1, 1, 4);
  ZRV2_g_node* const n_centre = add(centre, true);
  ZRV2_g_node* const n_circle = add(circle);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, circle, centre), n_circle, n_centre), nullptr);
  evaluate();
  for (double w : {std::nan(""), static_cast<double>(INFINITY)}) {
    app.clear_reports();
    app.auto_weight = w;
    ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
    EXPECT_TRUE(proposals().empty());
  }
}

// What the collection weighs is what it proposes: every candidate that passes the check is handed to
// the application's weight callback. An ellipse gets its two radii; a line and an ellipse an angle
// from the line's direction to the ellipse's major direction, in [0, 2 pi); a directed distance from
// a point to a circle one candidate per extreme point of the circle along the direction. With both
// angles asked for, a pair gives one angle each way round.
TEST_F(AutodimensionTest, CandidatesCoverEllipseRadiiAnglesAndDirectedContacts) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(h);
  struct Weighed {
    std::string callback;
    int type;
    double value;
  };
  auto weighed = [this] {
    std::vector<Weighed> out;
    for (const AutoReport& r : app.auto_reports)
      if (r.callback == "autodim_weight" || r.callback == "autodim_dir_weight")
        out.push_back({r.callback, r.type, r.value});
    return out;
  };
  auto has = [](const std::vector<Weighed>& w, const char* callback, int type, double value) {
    for (const Weighed& x : w)
      if (x.callback == callback && x.type == type && std::fabs(x.value - value) < 1e-9) return true;
    return false;
  };
  FakeGeometry* const oval = zrv_test::add_ellipse(app, 0, 0, 1, 0, 3, 1.5);
  const double turn = 0.5235987755982988;  // 30 degrees
  add(oval);
  add(app.add_line(5, 5, std::cos(turn), std::sin(turn)));
  evaluate();
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  std::vector<Weighed> w = weighed();
  EXPECT_TRUE(has(w, "autodim_weight", ZRV_MAJOR_RADIUS, 3.0));
  EXPECT_TRUE(has(w, "autodim_weight", ZRV_MINOR_RADIUS, 1.5));
  EXPECT_TRUE(has(w, "autodim_weight", ZRV_ANGLE, 2 * 3.141592653589793 - turn));
  EXPECT_FALSE(has(w, "autodim_weight", ZRV_ANGLE, turn));
  // Both angles asked for: each way round once, from the ellipse (collected first) and from the line.
  ZRV_set_option(h, ZRV_OP_AUTODIM_ANGLES_BOTH);
  app.clear_reports();
  evaluate();
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  w = weighed();
  EXPECT_TRUE(has(w, "autodim_weight", ZRV_ANGLE, 2 * 3.141592653589793 - turn));
  EXPECT_TRUE(has(w, "autodim_weight", ZRV_ANGLE, turn));
  ZRV_set_option(h, ZRV_OP_AUTODIM_ANGLES_ONE);

  // A fixed horizontal line gives the direction (the mask is added before the evaluation: it names
  // the line while the line is still a node of the whole model's lists); the point at (0, 5) is 8
  // and 12 along it from the circle's extreme points (8, 0) and (12, 0).
  ZRV_delete_dimension_system(h);
  h = new (memory) ZRV_dimension_system(nullptr);
  nodes.clear();
  app.register_with(h);
  app.clear_reports();
  ZRV2_g_node* const floor = add(app.add_line(0, -3, 1, 0), true);
  add(app.add_point(0, 5));
  add(app.add_circle(10, 0, 2));
  ZRV_add_autodimension_mask(h, ZRV_ADG_POINT, ZRV_ADG_CIRCLE, ZRV_ADD_DIRECTED_PARALLEL, ZRV_ADM_ALL, 0, nullptr,
                             nullptr, nullptr, floor);
  evaluate();
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  w = weighed();
  EXPECT_TRUE(has(w, "autodim_dir_weight", 3, 8.0));
  EXPECT_TRUE(has(w, "autodim_dir_weight", 3, 12.0));
  zrv_test::ellipse_minor_radii().clear();
}

// When a run ends: a floating quadrilateral held by its sides and a diagonal is complete at once
// (its points are under-defined only by the rigid motions the model may keep, so nothing is even
// weighed); a free point beside it takes the two proposals its freedoms need. An over-defined
// point beside a circle of free radius keeps the freedom balance from ending the run before the
// radius is proposed.
TEST_F(AutodimensionTest, RunEndsByTheFreedomBalanceUnlessTheModelStartedOverDefined) {
  auto weighed = [this] {
    int n = 0;
    for (const AutoReport& r : app.auto_reports) n += r.callback == "autodim_weight" ? 1 : 0;
    return n;
  };
  // Free points joined by distances between the given pairs of them (indices into `at`).
  auto body = [this](std::vector<std::pair<double, double>> at, std::vector<std::pair<int, int>> sides) {
    std::vector<ZRV2_g_node*> n;
    for (const auto& [x, y] : at) n.push_back(add(app.add_point(x, y)));
    for (const auto& [i, j] : sides) {
      FakeGeometry* const p = geometry(n[i]);
      FakeGeometry* const q = geometry(n[j]);
      EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, std::hypot(p->x - q->x, p->y - q->y), p, q), n[i], n[j]),
                nullptr);
    }
    return n;
  };
  auto triangle = [&body] { return body({{0, 0}, {4, 0}, {1, 3}}, {{0, 1}, {1, 2}, {2, 0}}); };
  // Four sides and one diagonal: the other diagonal is still a dimension the check allows.
  const std::vector<ZRV2_g_node*> quad =
      body({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}});
  evaluate();
  ASSERT_EQ(ZRV_status_g(h, quad[0]), G_UNDER_DEFINED);
  adopt_everything();
  EXPECT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  EXPECT_EQ(weighed(), 0);
  EXPECT_TRUE(proposals().empty());

  FakeGeometry* const loose = app.add_point(6, 5);
  ZRV2_g_node* const n_loose = add(loose);
  evaluate();
  app.clear_reports();
  EXPECT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  EXPECT_GT(weighed(), 0);
  ASSERT_EQ(proposals().size(), 2u);
  for (const AutoReport* r : proposals()) EXPECT_TRUE(r->nodes[0] == n_loose || r->nodes[1] == n_loose);

  // Over-defined at the start, nothing fixed: beside the floating triangle a point held by three
  // distances from its corners that cannot all hold, and a circle whose centre the corners place,
  // its radius free. The balance alone would call the model complete.
  ZRV_delete_dimension_system(h);
  h = new (memory) ZRV_dimension_system(nullptr);
  nodes.clear();
  app.register_with(h);
  app.clear_reports();
  const std::vector<ZRV2_g_node*> corners = triangle();
  FakeGeometry* const held = app.add_point(2, 1);
  ZRV2_g_node* const n_held = add(held);
  for (ZRV2_g_node* c : corners)
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 1.0, held, geometry(c)), n_held, c), nullptr);
  FakeGeometry* const centre = app.add_point(2, 8);
  ZRV2_g_node* const n_centre = add(centre);
  for (std::size_t i = 0; i < 2; ++i) {
    FakeGeometry* const c = geometry(corners[i]);
    const double d = std::hypot(c->x - centre->x, c->y - centre->y);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, d, centre, c), n_centre, corners[i]), nullptr);
  }
  FakeGeometry* const circle = app.add_circle(2, 8, 3);
  ZRV2_g_node* const n_circle = add(circle);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, circle, centre), n_circle, n_centre), nullptr);
  evaluate();
  ASSERT_EQ(ZRV_status_g(h, n_held), G_OVER_DEFINED);
  ASSERT_EQ(ZRV_status_g(h, n_circle), G_UNDER_DEFINED);
  EXPECT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  // The radius, adopted; nothing else can be added without over-defining.
  ASSERT_EQ(proposals().size(), 1u);
  EXPECT_EQ(proposals()[0]->type, ZRV_RADIUS);
  EXPECT_NEAR(proposals()[0]->value, 3.0, 1e-9);
}

// An adopted proposal reports its own status to the application within the run, before any
// further evaluation.
TEST_F(AutodimensionTest, AdoptedDimensionReportsItsStatusWithinTheRun) {
  FakeGeometry* const centre = app.add_point(1, 1);
  FakeGeometry* const circle = app.add_circle(1, 1, 4);
  ZRV2_g_node* const n_circle = add(circle);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, circle, centre), n_circle, add(centre, true)), nullptr);
  evaluate();
  std::vector<void*> adopted;
  app.on_proposal = [&](const AutoReport& r) {
    if (r.callback != "automatic_dimension" || r.nodes[1] != nullptr) return;
    zrv_test::FakeDimension* const d = app.add_dimension(r.type, r.value, geometry(r.nodes[0]));
    adopted.push_back(d);
    ASSERT_NE(ZRV_add_r(h, d, r.nodes[0]), nullptr);
  };
  app.clear_reports();
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  ASSERT_EQ(adopted.size(), 1u);
  bool solved = false;
  for (const zrv_test::StatusReport& s : app.d_statuses)
    solved = solved || (s.object == adopted[0] && s.new_status == D_SOLVED);
  EXPECT_TRUE(solved);
}

// Offsets of one root are a distance apart that is the difference of their offset distances, and a
// pair on one root outranks other distances, the more so when one is the offset of the other: with
// every weight equal the distances from the base come first, then the one between the offsets.
TEST_F(AutodimensionTest, OffsetsOfOneRootAreProposedTheirOffsetDifferenceApartFirst) {
  zrv_test::install_parabola_callbacks(app, -2.0, 2.0);
  zrv_test::install_offset_callbacks(app);
  app.register_with(h);
  // A free point collected before the curves: its distances would come first by order of collection.
  ZRV2_g_node* const n_point = add(app.add_point(5, -3));
  FakeGeometry* const base = app.add_point(0, 0);
  base->type = ZRV_PARAMETRIC;
  ZRV2_g_node* const n_base = add(base, true);
  FakeGeometry* const near_offset = zrv_test::add_offset_geometry(app, 1.0);
  FakeGeometry* const far_offset = zrv_test::add_offset_geometry(app, 2.5);
  ZRV2_g_node* const n_near = ZRV_add_offset_g(h, near_offset, n_base);
  ZRV2_g_node* const n_far = ZRV_add_offset_g(h, far_offset, n_base);
  ASSERT_NE(n_near, nullptr);
  ASSERT_NE(n_far, nullptr);
  nodes.push_back({n_near, near_offset});
  nodes.push_back({n_far, far_offset});
  evaluate();
  ASSERT_EQ(ZRV_status_g(h, n_near), G_UNDER_DEFINED);
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  // Ignored, every proposal is made in turn: the two from the base (the smaller value first), the
  // one between the offsets, and only then the point's.
  struct Expected {
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    double value;
  } const expected[] = {{n_base, n_near, 1.0}, {n_base, n_far, 2.5}, {n_near, n_far, 1.5}};
  ASSERT_GT(proposals().size(), 3u);
  for (std::size_t i = 3; i < proposals().size(); ++i)
    EXPECT_TRUE(proposals()[i]->nodes[0] == n_point || proposals()[i]->nodes[1] == n_point) << i;
  for (int i = 0; i < 3; ++i) {
    const AutoReport* const r = proposals()[static_cast<std::size_t>(i)];
    EXPECT_EQ(r->type, ZRV_DISTANCE) << i;
    EXPECT_NEAR(r->value, expected[i].value, 1e-9) << i;
    EXPECT_TRUE((r->nodes[0] == expected[i].a && r->nodes[1] == expected[i].b) ||
                (r->nodes[0] == expected[i].b && r->nodes[1] == expected[i].a))
        << i;
  }
}

// The host may change its transform biases after the evaluation: a run reads them afresh when it
// starts.
TEST_F(AutodimensionTest, RunReadsTheTransformBiasesAfresh) {
  static int bias_reads = 0;
  app.table().g_transform_bias = [](void*, double* weight) {
    ++bias_reads;
    if (weight != nullptr) *weight = 1.0;
    return static_cast<int>(ZRV_TRANSFORM_BIAS_CHANGE);
  };
  app.register_with(h);
  FakeGeometry* const circle = app.add_circle(1, 1, 4);
  ZRV2_g_node* const n_circle = add(circle);
  FakeGeometry* const centre = app.add_point(1, 1);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, circle, centre), n_circle, add(centre, true)), nullptr);
  evaluate();
  ASSERT_GT(bias_reads, 0);
  bias_reads = 0;
  ASSERT_EQ(ZRV_autodimension(h), ZRV_AUTODIM_COMPLETED);
  EXPECT_GT(bias_reads, 0);
}
