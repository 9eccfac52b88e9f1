// Models found by driving the ZRV_ functions with unexpected input: each one once hung, overflowed
// the stack, read freed memory or lost an erased-node report. Every case is built through the flat
// interface on the fake application and ends with the system deleted, so the sanitizers see the
// teardown too.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "geometry/curves/gl_integral.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/enum_names_text.h"
#include "interface/journal_registry.h"
#include "nodes/geometry_node.h"
#include "platform/file_output.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// A hang ends the test binary instead of the test run: the evaluation must be over long before.
class Watchdog {
 public:
  explicit Watchdog(unsigned seconds) { alarm(seconds); }
  ~Watchdog() { alarm(0); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
};

constexpr unsigned kWatchdogSeconds = 60;

// One dimension system on its own fake application; ended by the fixture.
struct System {
  System() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~System() { end(); }
  void end() {
    if (h != nullptr) ZRV_delete_dimension_system(h);
    h = nullptr;
  }
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

class HardeningTest : public ::testing::Test {
 protected:
  ZRV_dimension_system* h() { return s.h; }
  zrv_test::FakeApplication& app() { return s.app; }

  bool erased_reported(int kind, const void* node) const {
    return std::any_of(s.app.erased.begin(), s.app.erased.end(),
                       [&](const zrv_test::ErasedReport& r) { return r.kind == kind && r.node == node; });
  }

  System s;
};

bool is_over_defined(int status) {
  return status == D_OVER_DEFINED || status == D_NOT_CONSISTENT || status == D_NOT_CONSISTENT_DIMENSIONS ||
         status == D_NOT_CONSISTENT_OTHER || status == D_NOT_CONSISTENT_UNKNOWN;
}

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double kShift[9] = {1, 0, 0.5, 0, 1, -0.25, 0, 0, 1};

}  // namespace

// Two circles of equal radius, a radius on the first and the second fixed: the radius of the first
// is given twice. The evaluation and a radius drag of the first both end, and the radius inputs are
// reported over-defined; the fixed circle stays where it is.
TEST_F(HardeningTest, EqualRadiusToAFixedCircleWithARadiusEndsOverDefined) {
  for (const bool by_drag : {false, true}) {
    SCOPED_TRACE(by_drag ? "radius drag" : "evaluation");
    System local;
    zrv_test::FakeApplication& a = local.app;
    zrv_test::FakeGeometry* const c1 = a.add_circle(0, 0, 2.0);
    zrv_test::FakeGeometry* const c2 = a.add_circle(6, 1, 3.0);
    ZRV2_g_node* const n1 = ZRV_add_g(local.h, c1);
    ZRV2_g_node* const n2 = ZRV_add_g(local.h, c2);
    ASSERT_TRUE(n1 != nullptr && n2 != nullptr);
    ZRV2_d_node* const equal = ZRV_add_d(local.h, a.add_dimension(ZRV_EQUAL_RADIUS, 0.0, c1, c2), n1, n2);
    ZRV2_r_node* const radius = ZRV_add_r(local.h, a.add_dimension(ZRV_RADIUS, 3.0, c1), n1);
    ASSERT_TRUE(equal != nullptr && radius != nullptr);
    ZRV_fix(local.h, n2);
    Watchdog watchdog(kWatchdogSeconds);
    ZRV2_g_node* all[] = {n1, n2};
    if (by_drag) {
      ASSERT_EQ(ZRV_evaluate(local.h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
      const double* transforms[] = {kIdentity};
      const double values[] = {4.0};
      const int kinds[] = {ZRV_DT_RADIUS};
      int outcome = -1;
      ZRV_dynamic_evaluateg(local.h, 1, all, transforms, values, kinds, &outcome, ZRV_DRAG_POSSIBLE,
                            ZRV_STANDARD_SOLVE);
    } else {
      EXPECT_EQ(ZRV_evaluate(local.h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    }
    EXPECT_TRUE(is_over_defined(ZRV_status_d(local.h, equal)) || is_over_defined(ZRV_status_r(local.h, radius)))
        << "equal radius " << ZRV_status_d(local.h, equal) << ", radius " << ZRV_status_r(local.h, radius);
    EXPECT_EQ(c2->x, 6.0);
    EXPECT_EQ(c2->y, 1.0);
    EXPECT_EQ(c2->radius, 3.0);
  }
}

// A scalable or uni-scalable set dragged alone, or with a point moved into it, ends its drag: the set
// passes its reset flag to the members, and a member climbing back to its set stops there.
TEST_F(HardeningTest, DraggingASetEnds) {
  struct Case {
    int type;
    int kind;
  };
  const Case cases[] = {{ZRV_SCALABLE_SET, ZRV_DT_SCALE_FACTOR},
                        {ZRV_UNI_SCALABLE_SET, ZRV_DT_SCALE_FACTOR},
                        {ZRV_SCALABLE_SET, ZRV_DT_GENERAL},
                        {ZRV_UNI_SCALABLE_SET, ZRV_DT_TRANSLATION},
                        {ZRV_SET, ZRV_DT_GENERAL}};
  for (const Case& c : cases) {
    const int type = c.type;
    for (const bool with_member : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "set type " << type << ", drag kind " << c.kind
                                        << (with_member ? ", with a member" : ", alone"));
      System local;
      // A uni-scalable set reads its scaling direction when it is added.
      local.app.table().scale_direction = [](void*, double* direction) {
        direction[0] = 1.0;
        direction[1] = 0.0;
        return 1;
      };
      local.app.register_with(local.h);
      zrv_test::FakeGeometry* const set_geometry = local.app.add_point(0, 0);
      set_geometry->type = type;
      ZRV2_g_node* const set = ZRV_add_g(local.h, set_geometry);
      ASSERT_NE(set, nullptr);
      zrv_test::FakeGeometry* const p = local.app.add_point(1, 2);
      ZRV2_g_node* const np = ZRV_add_g(local.h, p);
      if (with_member) {
        ASSERT_EQ(ZRV_move_to_set(local.h, np, set), 1);
      }
      Watchdog watchdog(kWatchdogSeconds);
      int outcome = -1;
      ZRV2_g_node* nodes[] = {set};
      const double* transforms[] = {kShift};
      const double values[] = {1.5};
      const int kinds[] = {c.kind};
      ZRV_dynamic_evaluateg(local.h, 1, nodes, transforms, values, kinds, &outcome, ZRV_DRAG_POSSIBLE,
                            ZRV_STANDARD_SOLVE);
      EXPECT_NE(outcome, -1);
    }
  }
}

// A copy of a curve and its source are attached to each other; dragging the copy moves each once.
TEST_F(HardeningTest, DraggingTheCopyOfACurveEnds) {
  zrv_test::FakeGeometry* const curve = app().add_point(0, 0);
  curve->type = ZRV_PARAMETRIC;
  ZRV2_g_node* const source = ZRV_add_g(h(), curve);
  ASSERT_NE(source, nullptr);
  zrv_test::FakeGeometry* const copy_geometry = app().add_point(0, 0);
  copy_geometry->type = ZRV_PARAMETRIC;
  ZRV2_g_node* const copy = ZRV_add_copy_g(h(), copy_geometry, source);
  ASSERT_NE(copy, nullptr);
  Watchdog watchdog(kWatchdogSeconds);
  for (ZRV2_g_node* const dragged : {copy, source}) {
    int outcome = -1;
    ZRV2_g_node* nodes[] = {dragged};
    const double* transforms[] = {kShift};
    const double values[] = {0.0};
    const int kinds[] = {ZRV_DT_GENERAL};
    ZRV_dynamic_evaluateg(h(), 1, nodes, transforms, values, kinds, &outcome, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
    EXPECT_NE(outcome, -1);
  }
}

// Erasing a reference of a two-dimensional pattern leaves nothing that points at it: the next
// evaluations and the teardown run on what is left.
TEST_F(HardeningTest, ErasingAReferenceOfATwoDimensionalPatternLeavesNoDanglingGeometry) {
  for (const int erased : {0, 1}) {
    SCOPED_TRACE(erased == 0 ? "first reference" : "second reference");
    System local;
    zrv_test::FakeGeometry* const l1 = local.app.add_line(0, 0, 1, 0);
    zrv_test::FakeGeometry* const l2 = local.app.add_line(0, 0, 0, 1);
    ZRV2_g_node* const n1 = ZRV_add_g(local.h, l1);
    ZRV2_g_node* const n2 = ZRV_add_g(local.h, l2);
    ZRV2_g_node* const pattern = ZRV_add_pattern_2d(local.h, local.app.add_point(0, 0), n1, n2);
    ASSERT_NE(pattern, nullptr);
    ZRV2_g_node* const all[] = {n1, n2, pattern};
    ZRV_evaluate(local.h, 3, all, ZRV_STANDARD_SOLVE);
    ZRV_erase_g(local.h, erased == 0 ? n1 : n2);
    ZRV2_g_node* const rest[] = {erased == 0 ? n2 : n1, pattern};
    EXPECT_NE(ZRV_evaluate(local.h, 2, rest, ZRV_STANDARD_SOLVE), ZRV_NOT_EVAL);
    EXPECT_NE(ZRV_re_evaluate(local.h, 2, rest, 1, ZRV_STANDARD_SOLVE), ZRV_NOT_EVAL);
  }
}

// An identify answer that is not a public geometry type makes no node: the kit's own kinds would be
// taken apart by a reset without an erased-node report. Every public type is still taken.
TEST_F(HardeningTest, AddGeometryTakesOnlyPublicGeometryTypes) {
  for (const int type : {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}) {
    zrv_test::FakeGeometry* const g = app().add_point(0, 0);
    g->type = type;
    EXPECT_EQ(ZRV_add_g(h(), g), nullptr) << "type " << type;
  }
  for (const int type : {static_cast<int>(ZRV_POINT), static_cast<int>(ZRV_LINE), static_cast<int>(ZRV_CIRCLE),
                         static_cast<int>(ZRV_ELLIPSE), static_cast<int>(ZRV_PARAMETRIC),
                         static_cast<int>(ZRV_SCALABLE_SET), static_cast<int>(ZRV_SET)}) {
    zrv_test::FakeGeometry* const g = type == ZRV_CIRCLE ? app().add_circle(0, 0, 1) : app().add_point(0, 0);
    g->type = type;
    EXPECT_NE(ZRV_add_g(h(), g), nullptr) << "type " << type;
  }
  // What was refused leaves nothing behind to reset or report.
  ZRV_evaluate(h(), 0, nullptr, ZRV_STANDARD_SOLVE);
  ZRV2_g_node* listed[32];
  EXPECT_EQ(ZRV_list_g_nodes(h(), 32, listed, nullptr), 7);
}

// A dimension, a three-geometry constraint, a set move or a term that names nodes of two dimension
// systems is refused and changes neither system: each can then be evaluated and ended on its own.
TEST_F(HardeningTest, NodesOfTwoDimensionSystemsAreNeverJoined) {
  System other;
  zrv_test::FakeGeometry* const a = app().add_point(0, 0);
  zrv_test::FakeGeometry* const b = app().add_point(3, 0);
  zrv_test::FakeGeometry* const axis = app().add_line(0, 0, 0, 1);
  zrv_test::FakeGeometry* const foreign = other.app.add_point(0, 4);
  zrv_test::FakeGeometry* const foreign_line = other.app.add_line(1, 0, 0, 1);
  ZRV2_g_node* const na = ZRV_add_g(h(), a);
  ZRV2_g_node* const nb = ZRV_add_g(h(), b);
  ZRV2_g_node* const naxis = ZRV_add_g(h(), axis);
  ZRV2_g_node* const nf = ZRV_add_g(other.h, foreign);
  ZRV2_g_node* const nfl = ZRV_add_g(other.h, foreign_line);
  ASSERT_TRUE(na && nb && naxis && nf && nfl);
  EXPECT_EQ(ZRV_add_d(h(), app().add_dimension(ZRV_DISTANCE, 5.0, a, foreign), na, nf), nullptr);
  EXPECT_EQ(ZRV_add_d(other.h, other.app.add_dimension(ZRV_DISTANCE, 5.0, foreign, a), nf, na), nullptr);
  EXPECT_EQ(ZRV_add_d3(h(), app().add_dimension(ZRV_SYMMETRIC, 0.0, a, foreign), na, nf, naxis), nullptr);
  EXPECT_EQ(ZRV_add_d3(h(), app().add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, nfl), nullptr);
  EXPECT_EQ(ZRV_add_d4(h(), app().add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a, b), na, nb, na, nf), nullptr);
  EXPECT_EQ(ZRV_add_pattern_2d(h(), app().add_point(0, 0), naxis, nfl), nullptr);
  zrv_test::FakeGeometry* const set_geometry = other.app.add_point(0, 0);
  set_geometry->type = ZRV_SET;
  ZRV2_g_node* const foreign_set = ZRV_add_g(other.h, set_geometry);
  ASSERT_NE(foreign_set, nullptr);
  EXPECT_EQ(ZRV_move_to_set(h(), na, foreign_set), 0);
  ZRV2_e_node* const equation = ZRV_add_e_value(h(), 1.0);
  ZRV2_g_node* const variable = ZRV_add_v(other.h, other.app.add_point(0, 0));
  ASSERT_TRUE(equation != nullptr && variable != nullptr);
  EXPECT_EQ(ZRV_add_v_to_e_value(h(), 1.0, equation, variable), 0);

  // Within one system the same edits are taken.
  ZRV2_d_node* const own = ZRV_add_d(h(), app().add_dimension(ZRV_DISTANCE, 5.0, a, b), na, nb);
  EXPECT_NE(own, nullptr);
  other.end();
  ZRV2_g_node* const all[] = {na, nb, naxis};
  EXPECT_EQ(ZRV_evaluate(h(), 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(std::hypot(b->x - a->x, b->y - a->y), 5.0, 1e-9);
}

// A drag naming one line twice with radius kinds, then the end of the system: every partition copy
// leaves the radius nodes that pointed at it before it goes.
TEST_F(HardeningTest, RadiusDragOfALineNamedTwiceThenTeardown) {
  for (const bool with_partners : {false, true}) {
    SCOPED_TRACE(with_partners ? "with partners" : "alone");
    System local;
    zrv_test::FakeGeometry* const l = local.app.add_line(0, 0, 1, 0);
    ZRV2_g_node* const nl = ZRV_add_g(local.h, l);
    ASSERT_NE(nl, nullptr);
    if (with_partners) {
      ZRV_fix(local.h, nl);
      for (const double x : {1.0, 4.0}) {
        zrv_test::FakeGeometry* const p = local.app.add_point(x, 2);
        ZRV2_g_node* const np = ZRV_add_g(local.h, p);
        ASSERT_NE(ZRV_add_d(local.h, local.app.add_dimension(ZRV_DISTANCE, 1.0, p, l), np, nl), nullptr);
      }
    }
    ZRV2_g_node* nodes[] = {nl, nl};
    const double* transforms[] = {kIdentity, kIdentity};
    const double values[] = {1.0, 2.0};
    const int kinds[] = {ZRV_DT_RADIUS, ZRV_DT_RADIUS};
    int outcome = -1;
    ZRV_dynamic_evaluateg(local.h, 2, nodes, transforms, values, kinds, &outcome, ZRV_DRAG_POSSIBLE,
                          ZRV_STANDARD_SOLVE);
    local.end();
  }
}

// Equations over a constant, with or without a pointer, report their erasure like every other node.
TEST_F(HardeningTest, ErasingEquationsMadeOverAValueIsReported) {
  ZRV2_e_node* const by_value = ZRV_add_e_value(h(), 2.0);
  int token = 0;
  ZRV2_e_node* const by_pointer_and_value = ZRV_add_e_pointer_value(h(), &token, 3.0);
  ASSERT_TRUE(by_value != nullptr && by_pointer_and_value != nullptr);
  ZRV_erase_e(h(), by_value);
  ZRV_erase_e(h(), by_pointer_and_value);
  EXPECT_TRUE(erased_reported(ZRV_E_NODE, by_value));
  EXPECT_TRUE(erased_reported(ZRV_E_NODE, by_pointer_and_value));
  const auto with_pointer =
      std::find_if(app().erased.begin(), app().erased.end(),
                   [&](const zrv_test::ErasedReport& r) { return r.node == by_pointer_and_value; });
  ASSERT_NE(with_pointer, app().erased.end());
  EXPECT_EQ(with_pointer->application_pointer, &token);
}

// The under-defined word filter and the journal's family of under-defined bits live side by side.
TEST(HardeningNames, UnderDefinedFilterAndBitFamilyHaveDistinctNames) {
  EXPECT_EQ(zrv2_underdefined_bits(0x1FFFFF), 0xFFFFF);
  EXPECT_EQ(zrv2_bit_set_text(zrv2_underdefined_flag_bits, ZRV_ANGLE_UNDERDEFINED), "[ ZRV_ANGLE_UNDERDEFINED ]");
}

namespace {

// The discontinuity count the curve owner answers, and how often it was asked for one discontinuity.
int g_discontinuity_answer = 0;
long g_discontinuity_data_calls = 0;

int answer_discontinuity_count(void*) { return g_discontinuity_answer; }
void count_discontinuity_data(double* u, double*, double*, double*, void*, int index, int side) {
  ++g_discontinuity_data_calls;
  // Narrow gaps, apart and inside the curve's range for every count the curve takes.
  if (u != nullptr) *u = 1e-4 * index + 1e-5 * side;
}

// A journal stream that keeps nothing; it only has to outlive the systems that write to it.
struct NullStream {
  ZRV_journal_stream record{this, &NullStream::write, &NullStream::flush};
  static size_t write(const void*, size_t, size_t count, void*) { return count; }
  static int flush(void*) { return 0; }
};

// A system whose parametric curves take their discontinuities from the two counters above.
struct CurveSystem : System {
  CurveSystem() {
    app.table().parametric_n_discons = answer_discontinuity_count;
    app.table().parametric_discon_data = count_discontinuity_data;
    app.register_with(h);
  }
  ZRV2_g_node* add_curve() {
    zrv_test::FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_PARAMETRIC;
    return ZRV_add_g(h, g);
  }
};

}  // namespace

// The owner's discontinuity count sizes loops and lists: a count no curve has is not trusted, and
// the curve is taken as smooth; a count in range is passed on as it is.
TEST(HardeningDiscontinuities, CountsNoCurveCanHaveAreNotTrusted) {
  struct Case {
    int answer;
    int expected;
  };
  const Case cases[] = {{0, 0}, {3, 3}, {4096, 4096}, {4097, 0}, {INT_MAX, 0}, {-1, 0}, {INT_MIN, 0}};
  CurveSystem local;
  ZRV2_g_node* const curve = local.add_curve();
  ASSERT_NE(curve, nullptr);
  ZRV2_geometry* const geometry = curve->geometry_object();
  ASSERT_NE(geometry, nullptr);
  for (const Case& c : cases) {
    g_discontinuity_answer = c.answer;
    geometry->load_from_owner();  // the curve counts what its owner reported at the last refresh
    EXPECT_EQ(geometry->discontinuity_count(), c.expected) << "owner answers " << c.answer;
  }
  g_discontinuity_answer = 0;
}

// A curve whose owner claims INT_MAX discontinuities: the journal snapshots of a move and a debug
// dump both end without asking for a single discontinuity.
TEST(HardeningDiscontinuities, SnapshotsAndDumpsOfAWildCountEnd) {
  NullStream stream;  // outlives the system, whose deletion still writes to the journal
  R8K_journal_registry::instance().close_all();
  {
    CurveSystem local;
    ZRV2_g_node* const curve = local.add_curve();
    ASSERT_NE(curve, nullptr);
    g_discontinuity_answer = INT_MAX;
    g_discontinuity_data_calls = 0;
    ASSERT_EQ(ZRV_journal_by_ptr(local.h, &stream.record, ZRV_JOU_OPT_ON | ZRV_JOU_OPT_XMIT | ZRV_JOU_OPT_XMIT_INC, 4),
              1);
    Watchdog watchdog(kWatchdogSeconds);
    ZRV2_g_node* const nodes[] = {curve};
    const double* transforms[] = {kShift};
    const double values[] = {0.0};
    const double values2[] = {0.0};
    ZRV_move_and_evaluate(local.h, 1, nodes, transforms, values, values2, ZRV_STANDARD_SOLVE);
    const std::string path = zrv_platform::create_temp_file("zrv_hardening_dump_");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(ZRV_debug_xmit(local.h, path.c_str(), 4, 1), 1);
    std::remove(path.c_str());
    EXPECT_EQ(g_discontinuity_data_calls, 0);
  }
  R8K_journal_registry::instance().close_all();
  g_discontinuity_answer = 0;
}

namespace {

// A curve along the x axis whose speed changes at every parameter: its length never settles under
// refinement. Each evaluation is counted.
long g_restless_evaluations = 0;

void restless_evaluator(double* point, double* first, double* second, void*, double u) {
  ++g_restless_evaluations;
  const double wobble = 0.5 * std::sin(1.0e7 * u) * std::cos(3.1e9 * u);
  if (point != nullptr) {
    point[0] = u;
    point[1] = 0.0;
  }
  if (first != nullptr) {
    first[0] = 1.0 + wobble;
    first[1] = 0.0;
  }
  if (second != nullptr) {
    second[0] = 0.0;
    second[1] = 0.0;
  }
}

int unit_limits(double* maximum, double* minimum, void*) {
  *maximum = 1.0;
  *minimum = 0.0;
  return 1;
}

}  // namespace

// A curve-length dimension on a curve whose length never settles: every interface call is bounded
// in the curve evaluations its integrals make, however often the solve measures. The call's parts
// each sample two halves with the default rule, each level of halving may add one part past the
// budget, and a few hundred evaluations happen outside the integrals. This curve spends the whole
// budget of a call, so a call without one makes more.
TEST(HardeningCurveLength, LengthOfARestlessCurveIsBoundedPerCall) {
  System local;
  local.app.table().parametric_evaluator = restless_evaluator;
  local.app.table().parametric_limits = unit_limits;
  local.app.enable_dimension_parameters();
  local.app.register_with(local.h);
  zrv_test::FakeGeometry* const g = local.app.add_point(0, 0);
  g->type = ZRV_PARAMETRIC;
  ZRV2_g_node* const curve = ZRV_add_g(local.h, g);
  ASSERT_NE(curve, nullptr);
  zrv_test::FakeDimension* const length = local.app.add_dimension(ZRV_CURVE_LENGTH, 0.5, g, g);
  length->has_parameters = true;
  length->parameters[0] = 0.2;
  length->parameters[1] = 0.8;
  ASSERT_NE(ZRV_add_d(local.h, length, curve, curve), nullptr);
  constexpr long kBound = 2L * ZRV2_curve_length_settings::kDefaultOrder *
                              (ZRV2_gl_integral::kCallPartBudget + ZRV2_gl_integral::kMaxDepth) +
                          2000L;
  Watchdog watchdog(kWatchdogSeconds);
  ZRV2_g_node* all[] = {curve};
  g_restless_evaluations = 0;
  ZRV_evaluate(local.h, 1, all, ZRV_STANDARD_SOLVE);
  EXPECT_LT(g_restless_evaluations, kBound) << "evaluate";
  g_restless_evaluations = 0;
  ZRV_re_evaluate(local.h, 1, all, 1, ZRV_STANDARD_SOLVE);
  EXPECT_LT(g_restless_evaluations, kBound) << "re-evaluate";
}

namespace {

// A flexible open cubic through four control points given as vectors.
ZRV_spline_data cubic_record(double* points, double* knots) {
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_RATIONALITY |
           ZRV_BS_KNOT_VECTOR;
  r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  r.degree = 3;
  r.cp_n = 4;
  r.cp_vectors = points;
  r.knots = knots;
  return r;
}

}  // namespace

// Spline records whose degree or counts no spline has, added with the journal on: the journal
// writes the record without reading past its arrays or overflowing a length, and the record is
// refused with the offending fields named before any count drives a loop. A sound record is still
// taken.
TEST(HardeningSplines, RecordsWithWildCountsAreRefusedWithTheJournalOn) {
  NullStream stream;  // outlives the system, whose deletion still writes to the journal
  R8K_journal_registry::instance().close_all();
  {
    System local;
    ASSERT_EQ(ZRV_journal_by_ptr(local.h, &stream.record, ZRV_JOU_OPT_ON, 0), 1);
    double points[8] = {0, 0, 1, 2, 3, 2, 4, 0};
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    double parameters[2] = {0.0, 1.0};
    int types[2] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
    ZRV2_g_node* control[4] = {nullptr, nullptr, nullptr, nullptr};
    struct Case {
      const char* what;
      void (*edit)(ZRV_spline_data&);
      unsigned bad;
    };
    const Case cases[] = {
        {"degree and control points INT_MAX",
         [](ZRV_spline_data& r) {
           r.degree = INT_MAX;
           r.cp_n = INT_MAX;
         },
         ZRV_BS_DEGREE | ZRV_BS_CP_N},
        {"negative degree", [](ZRV_spline_data& r) { r.degree = -3; }, ZRV_BS_DEGREE},
        {"control points INT_MIN", [](ZRV_spline_data& r) { r.cp_n = INT_MIN; }, ZRV_BS_CP_N},
        // Control points counted from INT_MAX conditions, and two variable nodes per condition.
        {"conditions INT_MAX",
         [](ZRV_spline_data& r) {
           r.mask = (r.mask & ~static_cast<unsigned>(ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_KNOT_VECTOR)) |
                    ZRV_BS_INTERP_N | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_CP_G_NODES |
                    ZRV_BS_INTERP_V_NODES;
           r.interp_n = INT_MAX;
         },
         ZRV_BS_INTERP_N},
    };
    Watchdog watchdog(kWatchdogSeconds);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      ZRV_spline_data r = cubic_record(points, knots);
      r.interp_parameters = parameters;
      r.interp_types = types;
      r.cp_g_nodes = control;
      r.interp_v_nodes = control;
      c.edit(r);
      int status = -1;
      EXPECT_EQ(ZRV_add_spline_g(local.h, local.app.add_point(0, 0), &r, &status), nullptr);
      EXPECT_EQ(status, ZRV_BS_STATUS_BAD_DATA);
      EXPECT_EQ(r.bad_mask & c.bad, c.bad) << r.bad_mask;
    }
    ZRV_spline_data sound = cubic_record(points, knots);
    int status = -1;
    ZRV2_g_node* const spline = ZRV_add_spline_g(local.h, local.app.add_point(0, 0), &sound, &status);
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(status, ZRV_BS_STATUS_OK);
    // Changing the spline with a wild count is refused the same way.
    ZRV_spline_data change{};
    change.mask = ZRV_BS_DEGREE;
    change.degree = INT_MAX;
    EXPECT_EQ(ZRV_update_spline(local.h, spline, &change), ZRV_BS_STATUS_BAD_DATA);
    EXPECT_NE(change.bad_mask & ZRV_BS_DEGREE, 0u);
  }
  R8K_journal_registry::instance().close_all();
}

// A spline or conic record that names control points of another dimension system is refused and
// joins nothing: each system is then evaluated and ended on its own.
TEST(HardeningSplines, ControlPointsOfAnotherSystemAreRefused) {
  System other;
  System local;
  ZRV2_g_node* const foreign = ZRV_add_g(other.h, other.app.add_point(5, 5));
  ZRV2_g_node* const own[3] = {ZRV_add_g(local.h, local.app.add_point(0, 0)),
                               ZRV_add_g(local.h, local.app.add_point(1, 1)),
                               ZRV_add_g(local.h, local.app.add_point(2, 0))};
  ASSERT_TRUE(foreign != nullptr && own[0] != nullptr && own[1] != nullptr && own[2] != nullptr);

  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  double points[8] = {0, 0, 1, 2, 3, 2, 4, 0};
  ZRV2_g_node* control[4] = {own[0], own[1], foreign, own[2]};
  ZRV_spline_data spline = cubic_record(points, knots);
  spline.mask |= ZRV_BS_CP_G_NODES;
  spline.cp_g_nodes = control;
  int status = -1;
  EXPECT_EQ(ZRV_add_spline_g(local.h, local.app.add_point(0, 0), &spline, &status), nullptr);
  EXPECT_EQ(status, ZRV_BS_STATUS_BAD_DATA);
  EXPECT_NE(spline.bad_mask & ZRV_BS_CP_G_NODES, 0u);

  ZRV2_g_node* conic_points[3] = {own[0], foreign, own[2]};
  ZRV_conic_data conic{};
  conic.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_G_NODES;
  conic.type = ZRV_CONIC_TYPE_BEZIER;
  conic.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
  conic.rho = 0.5;
  conic.cp_n = 3;
  conic.cp_g_nodes = conic_points;
  status = -1;
  EXPECT_EQ(ZRV_add_conic_g(local.h, local.app.add_point(0, 0), &conic, &status), nullptr);
  EXPECT_EQ(status, ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_NE(conic.bad_mask & ZRV_CONIC_CP_G_NODES, 0u);

  // Within one system the same records are taken.
  control[2] = ZRV_add_g(local.h, local.app.add_point(3, 2));
  ZRV_spline_data own_spline = cubic_record(points, knots);
  own_spline.mask |= ZRV_BS_CP_G_NODES;
  own_spline.cp_g_nodes = control;
  EXPECT_NE(ZRV_add_spline_g(local.h, local.app.add_point(0, 0), &own_spline, &status), nullptr);
  conic_points[1] = own[1];
  conic.bad_mask = 0;
  EXPECT_NE(ZRV_add_conic_g(local.h, local.app.add_point(0, 0), &conic, &status), nullptr);

  other.end();
  ZRV2_g_node* listed[3] = {own[0], own[1], own[2]};
  EXPECT_NE(ZRV_evaluate(local.h, 3, listed, ZRV_STANDARD_SOLVE), ZRV_NOT_EVAL);
}

// A curve with an offset on it and a copy of that offset, evaluated and re-evaluated (the system
// keeps its numerical groups for the next evaluation), then the curve erased: the offset and the
// copy go with it, and so must every kept group that named what they held. The next evaluation
// and the teardown run on what is left.
TEST_F(HardeningTest, ErasingACurveWithAnOffsetAndACopyForgetsTheKeptEvaluation) {
  for (const int offset_type : {static_cast<int>(ZRV_PARAMETRIC), 6}) {
    SCOPED_TRACE(offset_type);
    System local;
    zrv_test::FakeGeometry* const curve = local.app.add_point(0, 0);
    curve->type = ZRV_PARAMETRIC;
    ZRV2_g_node* const base = ZRV_add_g(local.h, curve);
    ASSERT_NE(base, nullptr);
    zrv_test::FakeGeometry* const offset_geometry = local.app.add_point(0, 0);
    offset_geometry->type = offset_type;
    ZRV2_g_node* const offset = ZRV_add_offset_g(local.h, offset_geometry, base);
    ASSERT_NE(offset, nullptr);
    zrv_test::FakeGeometry* const copy_geometry = local.app.add_point(0, 0);
    copy_geometry->type = offset_type;
    ZRV2_g_node* const copy = ZRV_add_copy_g(local.h, copy_geometry, offset);
    ASSERT_NE(copy, nullptr);
    ZRV2_g_node* const point = ZRV_add_g(local.h, local.app.add_point(2, 1));
    ASSERT_NE(point, nullptr);

    Watchdog watchdog(kWatchdogSeconds);
    ZRV2_g_node* const twice[] = {copy, copy};
    ZRV_evaluate(local.h, 2, twice, ZRV_STANDARD_SOLVE);
    ZRV_re_evaluate(local.h, 1, &base, 0, ZRV_STANDARD_SOLVE);
    local.app.clear_reports();
    ZRV_erase_g(local.h, base);
    for (const void* gone :
         {static_cast<const void*>(base), static_cast<const void*>(offset), static_cast<const void*>(copy)})
      EXPECT_TRUE(std::any_of(local.app.erased.begin(), local.app.erased.end(),
                              [&](const zrv_test::ErasedReport& r) { return r.node == gone; }));
    ZRV_re_evaluate_partitions(local.h, 0, nullptr, 0, nullptr, 0, ZRV_STANDARD_SOLVE);
    ZRV2_g_node* listed[4] = {};
    void* pointers[4] = {};
    EXPECT_EQ(ZRV_list_g_nodes(local.h, 4, listed, pointers), 1);
  }
}

// A symmetry between two points about an axis, evaluated, then its geometry erased in every order:
// the constraint goes with the first of its three geometries, once, and nothing reads it afterwards.
TEST(HardeningSymmetry, ErasingTheGeometryOfASymmetryInAnyOrder) {
  const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    System local;
    zrv_test::FakeGeometry* const axis = local.app.add_line(0, 0, 0, 1);
    zrv_test::FakeGeometry* const p = local.app.add_point(-2, 1);
    zrv_test::FakeGeometry* const q = local.app.add_point(2.5, 1.4);
    ZRV2_g_node* nodes[3] = {ZRV_add_g(local.h, axis), ZRV_add_g(local.h, p), ZRV_add_g(local.h, q)};
    ASSERT_TRUE(nodes[0] != nullptr && nodes[1] != nullptr && nodes[2] != nullptr);
    ZRV_fix(local.h, nodes[0]);
    ZRV2_d_node* const mirror =
        ZRV_add_d3(local.h, local.app.add_dimension(ZRV_SYMMETRIC, 0.0, p, q), nodes[1], nodes[2], nodes[0]);
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(ZRV_evaluate(local.h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    EXPECT_NEAR(q->x, -p->x, 1e-9);
    EXPECT_NEAR(q->y, p->y, 1e-9);
    for (const int i : order) ZRV_erase_g(local.h, nodes[i]);
    EXPECT_EQ(std::count_if(local.app.erased.begin(), local.app.erased.end(),
                            [&](const zrv_test::ErasedReport& r) { return r.node == mirror; }),
              1);
    EXPECT_EQ(ZRV_evaluate(local.h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  }
}
