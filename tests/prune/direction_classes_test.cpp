// Direction classes of the over-definition pass: lines tied by PARALLEL and PERPENDICULAR constraints
// with a sense fall into classes of quarter turns; a cycle whose senses do not close is reported,
// the rest of the model still solves; rigid angles of whole quarter turns become directed constraints.
// Models are built through the ZRV_ interface; results are measured on the application's geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/dimensions/dimension_data.h"
#include "interface/manager_globals.h"
#include "prune/prune_fixture.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

// Cross and dot of two unit line directions.
double cross(const FakeGeometry* a, const FakeGeometry* b) { return a->dx * b->dy - a->dy * b->dx; }
double dot(const FakeGeometry* a, const FakeGeometry* b) { return a->dx * b->dx + a->dy * b->dy; }

class DirectionClasses : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_details();
    make_system(rigid_);
  }
  // A directed PARALLEL or PERPENDICULAR with the given application alignment.
  ZRV2_d_node* directed(int type, int alignment, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    FakeDimension* const dim = app.add_dimension(type, 0.0, a, b);
    dim->alignment = alignment;
    ZRV2_d_node* const d = ZRV_add_d(h, dim, na, nb);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) observer.watch(d);
    return d;
  }
  bool rigid_ = false;
};

TEST_F(DirectionClasses, SenseCycleThatDoesNotCloseIsReportedAndTheRestSolves) {
  // Three lines whose senses contradict around the cycle: a aligned with b, b with c, c anti-aligned
  // with a. A separate pair p, q held perpendicular anticlockwise is consistent.
  FakeGeometry* a = app.add_line(0, 0, 1, 0.05);
  FakeGeometry* b = app.add_line(0, 1, 1, -0.05);
  FakeGeometry* c = app.add_line(0, 2, 1, 0.1);
  FakeGeometry* p = app.add_line(5, 0, 1, 0.2);
  FakeGeometry* q = app.add_line(5, 0, -0.3, 1);
  ZRV2_g_node* na = add(a, true);
  ZRV2_g_node* nb = add(b);
  ZRV2_g_node* nc = add(c);
  ZRV2_g_node* np = add(p, true);
  ZRV2_g_node* nq = add(q);
  ZRV2_d_node* ab = directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ALIGN, a, na, b, nb);
  ZRV2_d_node* bc = directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ALIGN, b, nb, c, nc);
  ZRV2_d_node* ca = directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ANTI_ALIGN, c, nc, a, na);
  ZRV2_d_node* pq = directed(ZRV_PERPENDICULAR, ZRV_ALIGNMENT_ANTICLOCKWISE, p, np, q, nq);
  evaluate();

  for (ZRV2_d_node* d : {ab, bc, ca}) {
    EXPECT_EQ(d->status, NOT_RESOLVABLE);
    EXPECT_NE(ZRV_status_d(h, d), D_SOLVED);
  }
  EXPECT_EQ(ZRV_status_d(h, pq), D_SOLVED);
  EXPECT_NEAR(dot(p, q), 0.0, 1e-9);
  EXPECT_GT(cross(p, q), 0.0);  // q a quarter turn anticlockwise from p
}

TEST_F(DirectionClasses, ConsistentSenseCycleSolvesWithEverySense) {
  // a -> b aligned, b -> c perpendicular anticlockwise, c -> a perpendicular anticlockwise
  // closes: a + 0 + 1 + 1 = a + 2 would not; use a -> c clockwise instead: 0 + 1 - 1 = 0.
  FakeGeometry* a = app.add_line(0, 0, 1, 0.02);
  FakeGeometry* b = app.add_line(0, 1, 1, 0.3);
  FakeGeometry* c = app.add_line(2, 0, 0.2, 1);
  ZRV2_g_node* na = add(a, true);
  ZRV2_g_node* nb = add(b);
  ZRV2_g_node* nc = add(c);
  ZRV2_d_node* ab = directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ALIGN, a, na, b, nb);
  ZRV2_d_node* bc = directed(ZRV_PERPENDICULAR, ZRV_ALIGNMENT_ANTICLOCKWISE, b, nb, c, nc);
  ZRV2_d_node* ca = directed(ZRV_PERPENDICULAR, ZRV_ALIGNMENT_CLOCKWISE, c, nc, a, na);
  evaluate();

  for (ZRV2_d_node* d : {ab, bc, ca}) EXPECT_NE(observer.status(d), NOT_RESOLVABLE);
  EXPECT_EQ(ZRV_status_d(h, ab), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, bc), D_SOLVED);
  EXPECT_NEAR(cross(a, b), 0.0, 1e-9);
  EXPECT_GT(dot(a, b), 0.0);
  EXPECT_NEAR(dot(b, c), 0.0, 1e-9);
  EXPECT_GT(cross(b, c), 0.0);
}

TEST_F(DirectionClasses, RedundantParallelClosingAnAlignedCycleIsReleasedAndTheRestSolves) {
  FakeGeometry* a = app.add_line(0, 0, 1, 0.02);
  FakeGeometry* b = app.add_line(0, 1, 1, 0.3);
  FakeGeometry* c = app.add_line(0, 2, 1, -0.2);
  ZRV2_g_node* na = add(a, true);
  ZRV2_g_node* nb = add(b);
  ZRV2_g_node* nc = add(c);
  ZRV2_d_node* ab = directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ALIGN, a, na, b, nb);
  ZRV2_d_node* bc = directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ALIGN, b, nb, c, nc);
  ZRV2_d_node* ca = directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ALIGN, c, nc, a, na);
  evaluate();

  int released = 0;
  for (ZRV2_d_node* d : {ab, bc, ca}) {
    EXPECT_NE(d->status, NOT_RESOLVABLE);
    released += observer.released(d) ? 1 : 0;
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  }
  EXPECT_EQ(released, 1);
  EXPECT_NEAR(cross(a, b), 0.0, 1e-9);
  EXPECT_NEAR(cross(b, c), 0.0, 1e-9);
  EXPECT_GT(dot(a, b), 0.0);
  EXPECT_GT(dot(b, c), 0.0);
}

class RigidAngles : public DirectionClasses {
 protected:
  RigidAngles() { rigid_ = true; }
};

TEST_F(RigidAngles, WholeQuarterTurnsBecomeDirectedConstraintsAndSolve) {
  struct Case {
    double degrees;
    double want_dot, want_cross;  // of the solved directions
  };
  const Case cases[] = {
      {90.0, 0.0, 1.0},    // anticlockwise perpendicular
      {-90.0, 0.0, -1.0},  // 270: clockwise
      {450.0, 0.0, 1.0},   // one whole turn more than 90
      {180.0, -1.0, 0.0},  // anti-aligned
      {-1.0, 1.0, 0.0},    // just below a whole turn (set below): aligned
  };
  const double resolution = h->manager->root_system->context()->angular_resolution;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.degrees);
    const double radians = k.degrees < 0.0 && k.degrees > -2.0 ? 2.0 * std::numbers::pi - resolution / 2.0
                                                               : k.degrees * std::numbers::pi / 180.0;
    FakeGeometry* a = app.add_line(0, 0, 1, 0.1);
    FakeGeometry* b = app.add_line(0, 0, 0.8, 0.6);
    ZRV2_g_node* na = add(a, true);
    ZRV2_g_node* nb = add(b);
    ZRV2_d_node* angle = constrain(ZRV_ANGLE, radians, a, na, b, nb);
    evaluate();
    EXPECT_EQ(observer.status(angle), PRUNED);
    EXPECT_NEAR(dot(a, b), k.want_dot, 1e-7);
    EXPECT_NEAR(cross(a, b), k.want_cross, 1e-7);
    clear();
  }
}

TEST_F(RigidAngles, OtherAnglesStayAndHugeValuesEnd) {
  FakeGeometry* a = app.add_line(0, 0, 1, 0.1);
  FakeGeometry* b = app.add_line(0, 0, 0.8, 0.6);
  ZRV2_g_node* na = add(a, true);
  ZRV2_g_node* nb = add(b);
  ZRV2_d_node* angle = constrain(ZRV_ANGLE, std::numbers::pi / 4.0, a, na, b, nb);
  evaluate();
  EXPECT_NE(observer.status(angle), PRUNED);
  EXPECT_NEAR(std::atan2(cross(a, b), dot(a, b)), std::numbers::pi / 4.0, 1e-7);
  clear();

  // Far too many turns to step off one at a time: the set-up must still end.
  a = app.add_line(0, 0, 1, 0.1);
  b = app.add_line(0, 0, 0.8, 0.6);
  na = add(a, true);
  nb = add(b);
  constrain(ZRV_ANGLE, 1e300, a, na, b, nb);
  evaluate();
  SUCCEED();
}

}  // namespace

namespace {

// Looks, after the direction-class rule, for an internal PARALLEL between two lines and notes its
// sense.
class ParallelWatch : public ZRV2_prune_observer {
 public:
  ParallelWatch(ZRV2_g_node* a, ZRV2_g_node* b) : a_(a), b_(b) {}
  int rule_ran(int position, int answer) override {
    if (position != zrv2_loop_position(10) || found != 0) return answer;
    // The pass runs in the system that holds the lines at the time.
    ZRV2_idimension_system* const system = a_->dimension_system();
    if (system == nullptr) return answer;
    ZRV2_node* const head = system->internal_d_list.head;
    if (head == nullptr) return answer;
    ZRV2_node* n = head;
    do {
      ZRV2_d_node* const d = n->as_d_node();
      n = n->next;
      if (d == nullptr || d->kind != PARALLEL || d->dimension_data_ == nullptr) continue;
      const bool ends = (d->first_end_node() == a_ && d->second_end_node() == b_) ||
                        (d->first_end_node() == b_ && d->second_end_node() == a_);
      if (!ends || !d->dimension_data_->test_flag(ZRV2_dimension_data::kAlignmentExplicit)) continue;
      ++found;
      aligned = d->dimension_data_->test_flag(ZRV2_dimension_data::kAlignmentAlign);
    } while (n != head);
    return answer;
  }
  int found = 0;
  bool aligned = false;

 private:
  ZRV2_g_node* a_;
  ZRV2_g_node* b_;
};

// Notes whether both lines were NOT_RESOLVABLE right after the direction-class rule.
class LineStatusWatch : public ZRV2_prune_observer {
 public:
  LineStatusWatch(ZRV2_g_node* a, ZRV2_g_node* b) : a_(a), b_(b) {}
  int rule_ran(int position, int answer) override {
    if (position == zrv2_loop_position(10) && a_->status == NOT_RESOLVABLE && b_->status == NOT_RESOLVABLE)
      both_not_resolvable = true;
    return answer;
  }
  bool both_not_resolvable = false;

 private:
  ZRV2_g_node* a_;
  ZRV2_g_node* b_;
};

class TangentLinePairs : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_details();
    app.table().tangent_alignment = [](void*) { return static_cast<int>(ZRV_TAN_ALIGNMENT_CURRENT); };
    make_system();
  }
  // Distance from the point to the line.
  static double off_line(const FakeGeometry* l, double x, double y) {
    return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx);
  }
};

TEST_F(TangentLinePairs, LinesAtTheCircleDiameterGetAnAlignedParallel) {
  // Two lines tangent to a fixed unit circle and held a diameter apart lie on its two sides and, as
  // drawn, point the same way: the pass records an aligned internal PARALLEL between them.
  FakeGeometry* circle = app.add_circle(0, 0, 1);
  FakeGeometry* top = app.add_line(0, 1.2, 1, 0.1);
  FakeGeometry* bottom = app.add_line(0, -0.9, 1, -0.15);
  ZRV2_g_node* nc = add(circle, true);
  ZRV2_g_node* nt = add(top);
  ZRV2_g_node* nb = add(bottom);
  constrain(ZRV_TANGENT, 0.0, top, nt, circle, nc);
  constrain(ZRV_TANGENT, 0.0, bottom, nb, circle, nc);
  constrain(ZRV_DISTANCE, 2.0, top, nt, bottom, nb);
  ParallelWatch watch(nt, nb);
  h->manager->root_system->prune_observer = &watch;
  evaluate();
  h->manager->root_system->prune_observer = &observer;

  EXPECT_EQ(watch.found, 1);
  EXPECT_TRUE(watch.aligned);
}

TEST_F(TangentLinePairs, ParallelOfTheWrongSenseMakesBothLinesNotResolvable) {
  // As above, but the application also asks the two lines to point opposite ways.
  FakeGeometry* circle = app.add_circle(0, 0, 1);
  FakeGeometry* top = app.add_line(0, 1.2, 1, 0.1);
  FakeGeometry* bottom = app.add_line(0, -0.9, 1, -0.15);
  ZRV2_g_node* nc = add(circle, true);
  ZRV2_g_node* nt = add(top);
  ZRV2_g_node* nb = add(bottom);
  constrain(ZRV_TANGENT, 0.0, top, nt, circle, nc);
  constrain(ZRV_TANGENT, 0.0, bottom, nb, circle, nc);
  constrain(ZRV_DISTANCE, 2.0, top, nt, bottom, nb);
  FakeDimension* parallel = app.add_dimension(ZRV_PARALLEL, 0.0, top, bottom);
  parallel->alignment = ZRV_ALIGNMENT_ANTI_ALIGN;
  ZRV2_d_node* p = ZRV_add_d(h, parallel, nt, nb);
  ASSERT_NE(p, nullptr);
  LineStatusWatch watch(nt, nb);
  h->manager->root_system->prune_observer = &watch;
  evaluate();
  h->manager->root_system->prune_observer = &observer;

  EXPECT_TRUE(watch.both_not_resolvable);
  EXPECT_NE(ZRV_status_d(h, p), D_SOLVED);
}

// Mirrored lines: the symmetric constraint's sense, the axis and fixed references relate the
// directions of its two ends.
class SymmetricLines : public DirectionClasses {
 protected:
  ZRV2_d_node* symmetric(int alignment, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb,
                         ZRV2_g_node* axis) {
    FakeDimension* const dim = app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b);
    dim->alignment = alignment;
    ZRV2_d_node* const d = ZRV_add_d3(h, dim, na, nb, axis);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // A separate pair that must solve whatever happens to the mirrored lines.
  void add_independent_pair() {
    p_ = app.add_line(10, 0, 1, 0.2);
    q_ = app.add_line(10, 3, 1, -0.4);
    directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ALIGN, p_, add(p_, true), q_, add(q_));
  }
  void expect_independent_pair_solved() {
    EXPECT_NEAR(cross(p_, q_), 0.0, 1e-9);
    EXPECT_GT(dot(p_, q_), 0.0);
  }
  FakeGeometry* p_ = nullptr;
  FakeGeometry* q_ = nullptr;
};

TEST_F(SymmetricLines, SenseOfMirroredLinesFollowsTheAxisAlongOrAcrossThem) {
  // e1 and e2 held aligned, the axis held aligned with e1 (along) or a quarter turn from it
  // (across). A direction along the axis keeps its sense in the mirror, one across it turns round:
  // a symmetry whose sense fits is not reported; one that contradicts the parallel between e1 and
  // e2 gets both lines reported, and the separate pair still solves. A symmetry without a sense is
  // not examined.
  struct Case {
    bool across;
    int alignment;
    bool conflict;
  };
  const Case cases[] = {
      {false, ZRV_ALIGNMENT_NOT_SPECIFIED, false}, {false, ZRV_ALIGNMENT_ALIGN, false},
      {false, ZRV_ALIGNMENT_ANTI_ALIGN, true},     {true, ZRV_ALIGNMENT_ALIGN, true},
      {true, ZRV_ALIGNMENT_ANTI_ALIGN, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "across " << k.across << " alignment " << k.alignment);
    FakeGeometry* ref = app.add_line(0, -3, 1, 0);
    FakeGeometry* x = k.across ? app.add_line(0, 0, 0.05, 1) : app.add_line(0, 0, 1, 0.05);
    FakeGeometry* e1 = app.add_line(0, 1, 1, 0.1);
    FakeGeometry* e2 = app.add_line(0, -1.5, 1, -0.2);
    ZRV2_g_node* nr = add(ref, true);
    ZRV2_g_node* nx = add(x);
    ZRV2_g_node* n1 = add(e1);
    ZRV2_g_node* n2 = add(e2);
    directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ALIGN, ref, nr, e1, n1);
    if (k.across) {
      directed(ZRV_PERPENDICULAR, ZRV_ALIGNMENT_ANTICLOCKWISE, e1, n1, x, nx);
    } else {
      directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ALIGN, e1, n1, x, nx);
    }
    directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ALIGN, e1, n1, e2, n2);
    ZRV2_d_node* s = symmetric(k.alignment, e1, n1, e2, n2, nx);
    add_independent_pair();
    LineStatusWatch watch(n1, n2);
    h->manager->root_system->prune_observer = &watch;
    evaluate();
    h->manager->root_system->prune_observer = &observer;

    EXPECT_EQ(watch.both_not_resolvable, k.conflict);
    expect_independent_pair_solved();
    if (k.conflict) {
      EXPECT_NE(ZRV_status_d(h, s), D_SOLVED);
    }
    clear();
  }
}

TEST_F(SymmetricLines, SensesPutTheMirroredPairAcrossTheAxisThoughItIsDrawnAlongIt) {
  // e1 and e2 held anti-parallel and mirrored about x with the aligned sense: the mirror must turn
  // e1's direction round, so e1 crosses the axis at right angles and e2, its own mirror image, is
  // the same line reversed. The pair is drawn lying along the axis: only the direction classes tell
  // the pair lies across it.
  FakeGeometry* e1 = app.add_line(0, 1, 1, 0.1);
  FakeGeometry* e2 = app.add_line(0, -1.5, -1, 0.2);
  FakeGeometry* x = app.add_line(0, 0, 1, 0.05);
  ZRV2_g_node* n1 = add(e1, true);
  ZRV2_g_node* n2 = add(e2);
  ZRV2_g_node* nx = add(x);
  directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ANTI_ALIGN, e1, n1, e2, n2);
  ZRV2_d_node* s = symmetric(ZRV_ALIGNMENT_ALIGN, e1, n1, e2, n2, nx);
  evaluate();

  EXPECT_EQ(ZRV_status_d(h, s), D_SOLVED);
  EXPECT_NEAR(dot(e1, x), 0.0, 1e-9);
  EXPECT_NEAR(cross(e1, e2), 0.0, 1e-9);
  EXPECT_LT(dot(e1, e2), 0.0);
  // e2 on the line e1.
  EXPECT_NEAR((e2->x - e1->x) * e1->dy - (e2->y - e1->y) * e1->dx, 0.0, 1e-9);
}

TEST_F(SymmetricLines, FixedEndMirroredAboutAFixedAxisRelatesTheFreeEndToFixedParallels) {
  // A fixed axis (the y axis) mirrors the fixed line f onto the direction of the fixed line m; the
  // free end n is held aligned with m. A symmetry whose mirrored directions agree fits, one asking
  // them to be opposite contradicts that parallel and n is reported.
  struct Case {
    int alignment;
    bool conflict;
  };
  for (const Case& k : {Case{ZRV_ALIGNMENT_NOT_SPECIFIED, false}, Case{ZRV_ALIGNMENT_ALIGN, false},
                        Case{ZRV_ALIGNMENT_ANTI_ALIGN, true}}) {
    SCOPED_TRACE(k.alignment);
    FakeGeometry* x = app.add_line(0, 0, 0, 1);
    FakeGeometry* f = app.add_line(2, 0, 0.3, 1);
    FakeGeometry* m = app.add_line(-5, 0, -0.3, 1);
    FakeGeometry* n = app.add_line(-1.5, 0.2, -0.1, 1);
    ZRV2_g_node* nx = add(x, true);
    ZRV2_g_node* nf = add(f, true);
    ZRV2_g_node* nm = add(m, true);
    ZRV2_g_node* nn = add(n);
    directed(ZRV_PARALLEL, ZRV_ALIGNMENT_ALIGN, n, nn, m, nm);
    ZRV2_d_node* s = symmetric(k.alignment, f, nf, n, nn, nx);
    add_independent_pair();
    // The fixed end is shared with the system the pass runs in through a copy: watch the free end.
    LineStatusWatch watch(nn, nn);
    h->manager->root_system->prune_observer = &watch;
    evaluate();
    h->manager->root_system->prune_observer = &observer;

    EXPECT_EQ(watch.both_not_resolvable, k.conflict);
    expect_independent_pair_solved();
    if (k.conflict) {
      EXPECT_NE(ZRV_status_d(h, s), D_SOLVED);
    }
    clear();
  }
}

}  // namespace
