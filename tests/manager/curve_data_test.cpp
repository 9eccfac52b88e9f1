/*
 * Tests how the manager takes conic and spline records: which fields it demands, how it reports a
 * refusal, and what it changes when a record passes. A record's mask says which fields count; a
 * failed check returns a status and names the offending fields in bad_mask. When a record passes,
 * the partitions of the nodes it names are merged and the stored repeat-call checkers are dropped,
 * except while a spline update callback is being handled. Spline records travel inside a mask
 * guard, whose own tests close the file.
 */
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/checker.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/repeat_call_checkers.h"
#include "splines/spline_data_mask_guard.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"

// Declared here so that the count can be tested without a manager. The parameter types must match
// the definition, or the test program does not link.
int zrv2_spline_control_point_count(ZRV_spline_data* record, int splines_450, double tolerance, int* status);

namespace {

// Geometry nodes that answer the curve-kind tests, so the steps after them can be reached while the
// spline and conic node kinds are not built.
class StandInSpline : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  // Only the answer to the kind question changes. Code that needs a real spline node still refuses
  // this one, so NOT_A_SPLINE in the tests below can mean that a call passed the manager's checks
  // and was turned down further on.
  int is_spline() override { return 1; }
};
class StandInConic : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int is_conic() override { return 1; }
};

class CurveDataTest : public ::testing::Test {
 protected:
  CurveDataTest() {
    // The system is built inside the fixture's buffer, which is why the destructor ends it with
    // ZRV_delete_dimension_system. That call runs before app, a member, is destroyed.
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  ~CurveDataTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager* m() const { return system->manager; }
  // The new partition goes into the manager's list, so systems->count() rises by one and a later
  // merge shows as a drop. After a merge the tests ask the nodes for their partition instead of
  // using the pointer returned here.
  ZRV2_idimension_system* new_partition() {
    auto* s = new ZRV2_idimension_system(m());
    s->move_to_list(m()->systems, m()->root_system);
    return s;
  }
  template <class Node = ZRV2_g_node>
  ZRV2_g_node* node_in(ZRV2_idimension_system* s, zrv_test::FakeGeometry* g, int kind = kGKindPoint) {
    return new Node(g, &s->unknown_list, kind, &s->counts, m()->context, 0, 0, 0, 0);
  }
  ZRV2_g_node* point_in(ZRV2_idimension_system* s) { return node_in(s, app.add_point(0, 0)); }
  // Plants one checker of each kind, so that null pointers afterwards prove that the tested call
  // dropped them. Earlier checkers are discarded first, since overwriting the pointers would lose
  // them. Call this just before the operation under test, after the nodes have been made.
  void arm_checkers() {
    m()->discard_checkers();
    m()->re_evaluate_checker = new ZRV2_re_evaluate_checker(0, nullptr, 0, 0);
    m()->dynamic_checker = new ZRV2_dynamic_evaluate_checker(0, nullptr, nullptr, 0, 0);
  }
  // Both must be gone; one remaining checker could still take a changed model for a repeat.
  bool checkers_dropped() const { return m()->re_evaluate_checker == nullptr && m()->dynamic_checker == nullptr; }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

ZRV_conic_data conic_record(unsigned mask, int type, int cp_n) {
  // Zero initialisation leaves the arrays null and the shape 0. The rho value is filled in
  // regardless, but without its mask bit it counts as absent, which the missing-rho cases rely on.
  ZRV_conic_data r{};
  r.mask = mask;
  r.type = type;
  r.cp_n = cp_n;
  r.rho = 0.5;
  return r;
}

constexpr unsigned kConicBase = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N;

// The fields every new spline needs: rigidity, periodicity and degree (1).
constexpr unsigned kSplineBase = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE;
// A control-point spline: three points, non-rational, with its knots.
constexpr unsigned kControlPointSpline = kSplineBase | ZRV_BS_CP_N | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
// An interpolated spline: two conditions given by vectors and parameters.
constexpr unsigned kInterpolatedSpline =
    kSplineBase | ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS;

// Arrays of a small spline record, large enough for three control points or two conditions.
struct SplineArrays {
  // Three control points of degree 1 need 3 + 1 + 1 = 5 knots.
  double knots[5] = {0, 0, 0.5, 1, 1};
  // Three x, y pairs. The same array serves as control points, all three pairs, and as
  // interpolation vectors, where two conditions use the first two pairs.
  double vectors[6] = {0, 0, 1, 1, 2, 0};
  double weights[3] = {1, 1, 1};
  double parameters[3] = {0, 1, 2};
  double direction[2] = {1, 0};
};

// All the main arrays are attached whatever the mask says, so a test can drop a field by leaving
// out its bit. The record points into the caller's arrays, which must outlive it.
ZRV_spline_data spline_record(unsigned mask, SplineArrays& a) {
  ZRV_spline_data r{};
  r.mask = mask;
  r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  // Degree 1 is the smallest accepted degree, and it needs at least two control points or
  // conditions. The counts 3 and 2 below satisfy that, so a case can break one rule at a time.
  r.degree = 1;
  r.cp_n = 3;
  r.knots = a.knots;
  r.cp_vectors = a.vectors;
  r.cp_weights = a.weights;
  r.interp_n = 2;
  r.interp_vectors = a.vectors;
  r.interp_parameters = a.parameters;
  r.scale_direction = a.direction;
  return r;
}

}  // namespace

// ---- Conics ----

TEST_F(CurveDataTest, AddConicChecksTheRecordInOrder) {
  ZRV2_idimension_system* root = m()->root_system;
  ZRV2_g_node* a = point_in(root);
  ZRV2_g_node* b = point_in(root);
  ZRV2_g_node* c = point_in(root);
  ZRV2_g_node* line = node_in(root, app.add_line(0, 0, 1, 0), kGKindLine);
  ZRV2_g_node* good[3] = {a, b, c};
  ZRV2_g_node* repeated[3] = {a, b, a};
  ZRV2_g_node* with_line[3] = {a, line, c};
  ZRV2_g_node* with_null[3] = {a, nullptr, c};
  double vectors[6] = {0, 0, 1, 1, 2, 0};
  const unsigned g = ZRV_CONIC_CP_G_NODES, v = ZRV_CONIC_CP_VECTORS, rho = ZRV_CONIC_BEZIER_RHO;
  struct Case {
    const char* what;
    unsigned mask;
    int type, shape, cp_n;
    ZRV2_g_node** nodes;
    double* points;
    int status;
    unsigned error;
  };
  // The error column gives the exact bits expected in bad_mask. The first row names type, rigidity
  // and count together as 0x15, although the type was supplied. Both point forms at once, or
  // neither, give 0x60, which is 0x20 for nodes plus 0x40 for vectors. A count of 4 gives 0x10,
  // because a conic takes exactly three control points.
  const Case cases[] = {
      {"type, rigidity and count required", ZRV_CONIC_TYPE | g, 0, 0, 3, good, nullptr, ZRV_CONIC_STATUS_MISSING_DATA,
       0x15},
      {"plain Bezier needs rho", kConicBase | g, ZRV_CONIC_TYPE_BEZIER, 0, 3, good, nullptr,
       ZRV_CONIC_STATUS_MISSING_DATA, 0x8},
      {"fixed rho needs rho", kConicBase | g, ZRV_CONIC_TYPE_FIXED_RHO_BEZIER, 0, 3, good, nullptr,
       ZRV_CONIC_STATUS_MISSING_DATA, 0x8},
      {"fixed shape needs shape", kConicBase | rho | g, ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, 0, 3, good, nullptr,
       ZRV_CONIC_STATUS_MISSING_DATA, 0x2},
      {"fixed-shape ellipse needs rho", kConicBase | ZRV_CONIC_SHAPE | g, ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER,
       ZRV_CONIC_SHAPE_ELLIPSE, 3, good, nullptr, ZRV_CONIC_STATUS_MISSING_DATA, 0x8},
      {"four control points", kConicBase | rho | g, 0, 0, 4, good, nullptr, ZRV_CONIC_STATUS_BAD_DATA, 0x10},
      {"negative count", kConicBase | rho | g, 0, 0, -1, good, nullptr, ZRV_CONIC_STATUS_BAD_DATA, 0x10},
      {"both forms", kConicBase | rho | g | v, 0, 0, 3, good, vectors, ZRV_CONIC_STATUS_INCOMPATIBLE_DATA, 0x60},
      {"neither form", kConicBase | rho, 0, 0, 3, good, vectors, ZRV_CONIC_STATUS_MISSING_DATA, 0x60},
      {"repeated point", kConicBase | rho | g, 0, 0, 3, repeated, nullptr, ZRV_CONIC_STATUS_BAD_DATA, 0x20},
      {"line among the points", kConicBase | rho | g, 0, 0, 3, with_line, nullptr, ZRV_CONIC_STATUS_BAD_DATA, 0x20},
      {"null entry", kConicBase | rho | g, 0, 0, 3, with_null, nullptr, ZRV_CONIC_STATUS_BAD_DATA, 0x20},
      {"null node array", kConicBase | rho | g, 0, 0, 3, nullptr, nullptr, ZRV_CONIC_STATUS_BAD_DATA, 0x20},
      {"null vector array", kConicBase | rho | v, 0, 0, 3, nullptr, nullptr, ZRV_CONIC_STATUS_BAD_DATA, 0x40},
  };
  // The record is rebuilt for each row, so no bits or pointers carry over from the row before.
  for (const Case& k : cases) {
    ZRV_conic_data r = conic_record(k.mask, k.type, k.cp_n);
    r.shape = k.shape;
    r.cp_g_nodes = k.nodes;
    r.cp_vectors = k.points;
    r.bad_mask = 0xFFFF;  // cleared before the checks
    int status = -1;
    EXPECT_EQ(m()->add_conic_g(app.add_point(0, 0), &r, &status), nullptr) << k.what;
    EXPECT_EQ(status, k.status) << k.what;
    EXPECT_EQ(r.bad_mask, k.error) << k.what;
  }
  // The fixed-shape parabola needs no rho; the record passes and the conic is made.
  ZRV_conic_data parabola = conic_record(kConicBase | ZRV_CONIC_SHAPE | g, ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, 3);
  // The mask has no rho bit. An ellipse with the same mask was refused with 0x8 in the table
  // above, so the shape alone decides whether rho is needed.
  parabola.shape = ZRV_CONIC_SHAPE_PARABOLA;
  parabola.cp_g_nodes = good;
  int status = -1;
  ZRV2_g_node* const made = m()->add_conic_g(app.add_point(0, 0), &parabola, &status);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->is_conic(), 1);
  EXPECT_EQ(status, ZRV_CONIC_STATUS_OK);
  EXPECT_EQ(parabola.bad_mask, 0u);
}

TEST_F(CurveDataTest, AddConicWithoutRecordOrStatusPointerIsRefusedSafely) {
  int status = -1;
  EXPECT_EQ(m()->add_conic_g(app.add_point(0, 0), nullptr, &status), nullptr);
  EXPECT_EQ(status, ZRV_CONIC_STATUS_MISSING_DATA);
  ZRV_conic_data r = conic_record(ZRV_CONIC_TYPE, 0, 3);
  // A caller may pass no status pointer. The refusal still shows in the null result and in
  // bad_mask.
  EXPECT_EQ(m()->add_conic_g(app.add_point(0, 0), &r, nullptr), nullptr);
  EXPECT_EQ(r.bad_mask, 0x15u);
}

TEST_F(CurveDataTest, AddConicMergesThePartitionsOfItsControlPointsAndDropsTheCheckers) {
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_idimension_system* s2 = new_partition();
  // Points one and three share s1 and point two sits in s2, so two partitions become one and the
  // count below falls by exactly one.
  ZRV2_g_node* pts[3] = {point_in(s1), point_in(s2), point_in(s1)};
  ZRV_conic_data r = conic_record(kConicBase | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_G_NODES, 0, 3);
  r.cp_g_nodes = pts;
  // Read after both partitions exist; taken earlier, it would hide the merge behind their
  // creation.
  const int before = m()->systems->count();
  arm_checkers();
  int status = -1;
  m()->add_conic_g(app.add_point(0, 0), &r, &status);
  EXPECT_EQ(status, ZRV_CONIC_STATUS_OK);
  EXPECT_EQ(pts[0]->dimension_system(), pts[1]->dimension_system());
  EXPECT_EQ(m()->systems->count(), before - 1);
  EXPECT_TRUE(checkers_dropped());

  // Vectors name no nodes: nothing is merged.
  double vectors[6] = {0, 0, 1, 1, 2, 0};
  // A separate partition with a node in it gives a mistaken merge something to change, so the
  // unchanged count below has meaning.
  ZRV2_idimension_system* s3 = new_partition();
  point_in(s3);
  ZRV_conic_data rv = conic_record(kConicBase | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_VECTORS, 0, 3);
  rv.cp_vectors = vectors;
  const int count = m()->systems->count();
  m()->add_conic_g(app.add_point(0, 0), &rv, &status);
  EXPECT_EQ(m()->systems->count(), count);
  EXPECT_EQ(rv.bad_mask, 0u);
}

TEST_F(CurveDataTest, UpdateConicChecksTheMaskInOrder) {
  ZRV2_idimension_system* root = m()->root_system;
  ZRV2_g_node* conic = node_in<StandInConic>(root, app.add_point(0, 0));
  ZRV2_g_node* a = point_in(root);
  ZRV2_g_node* b = point_in(root);
  ZRV2_g_node* c = point_in(root);
  ZRV2_g_node* good[3] = {a, b, c};
  ZRV2_g_node* repeated[3] = {a, a, c};
  double vectors[6] = {0, 0, 1, 1, 2, 0};
  const unsigned n = ZRV_CONIC_CP_N, g = ZRV_CONIC_CP_G_NODES, v = ZRV_CONIC_CP_VECTORS;
  struct Case {
    const char* what;
    unsigned mask;
    int type, shape, cp_n;
    ZRV2_g_node** nodes;
    double* points;
    int status;
    unsigned error;
  };
  const int fixed_shape = ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER;
  // An update may leave out the type and rigidity that a new conic must have, but a count and one
  // form of points must come together: count alone names both forms as missing (0x60), and points
  // alone name the count (0x10). Shape is refused for a plain Bezier. For a parabola that is given
  // rho the expected bits are 0x3.
  const Case cases[] = {
      {"shape for a plain Bezier", ZRV_CONIC_TYPE | ZRV_CONIC_SHAPE, ZRV_CONIC_TYPE_BEZIER, 0, 3, nullptr, nullptr,
       ZRV_CONIC_STATUS_WRONG_CONIC_TYPE, 0x2},
      {"rho for a parabola", ZRV_CONIC_TYPE | ZRV_CONIC_SHAPE | ZRV_CONIC_BEZIER_RHO, fixed_shape,
       ZRV_CONIC_SHAPE_PARABOLA, 3, nullptr, nullptr, ZRV_CONIC_STATUS_WRONG_CONIC_TYPE, 0x3},
      {"count without points", n, 0, 0, 3, nullptr, nullptr, ZRV_CONIC_STATUS_MISSING_DATA, 0x60},
      {"nodes without count", g, 0, 0, 3, good, nullptr, ZRV_CONIC_STATUS_MISSING_DATA, 0x10},
      {"vectors without count", v, 0, 0, 3, nullptr, vectors, ZRV_CONIC_STATUS_MISSING_DATA, 0x10},
      {"both forms", n | g | v, 0, 0, 3, good, vectors, ZRV_CONIC_STATUS_INCOMPATIBLE_DATA, 0x60},
      {"repeated node", n | g, 0, 0, 3, repeated, nullptr, ZRV_CONIC_STATUS_BAD_DATA, 0x20},
      {"null vectors", n | v, 0, 0, 3, nullptr, nullptr, ZRV_CONIC_STATUS_BAD_DATA, 0x40},
      {"count other than three", n | v, 0, 0, 7, nullptr, vectors, ZRV_CONIC_STATUS_BAD_DATA, 0x10},
  };
  for (const Case& k : cases) {
    ZRV_conic_data r = conic_record(k.mask, k.type, k.cp_n);
    r.shape = k.shape;
    r.cp_g_nodes = k.nodes;
    r.cp_vectors = k.points;
    r.bad_mask = 0xFFFF;
    EXPECT_EQ(m()->update_conic(conic, &r), k.status) << k.what;
    EXPECT_EQ(r.bad_mask, k.error) << k.what;
  }
  // A record that passes reaches the system; a node that only claims to be a conic is refused there.
  ZRV_conic_data ok = conic_record(n | g, 0, 3);
  ok.cp_g_nodes = good;
  arm_checkers();
  EXPECT_EQ(m()->update_conic(conic, &ok), ZRV_CONIC_STATUS_NOT_A_CONIC);
  EXPECT_EQ(ok.bad_mask, 0u);
  // The checkers go even though the system then refuses the node.
  EXPECT_TRUE(checkers_dropped());
}

TEST_F(CurveDataTest, ConicOperationsRefuseNullAndOtherKinds) {
  ZRV2_g_node* line = node_in(m()->root_system, app.add_line(0, 0, 1, 0), kGKindLine);
  ZRV_conic_data r = conic_record(ZRV_CONIC_TYPE, 0, 3);
  r.bad_mask = 7;
  const double t[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The value 9 marks the buffer, so a refused evaluation that wrote to it would be noticed.
  double out[4] = {9, 9, 9, 9};
  EXPECT_EQ(m()->update_conic(nullptr, &r), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(r.bad_mask, 0u);  // cleared before the node is looked at
  EXPECT_EQ(m()->update_conic(line, &r), ZRV_CONIC_STATUS_NOT_A_CONIC);
  // With both a wrong kind and a null record, update reports the kind, so it looks at the node
  // first.
  EXPECT_EQ(m()->update_conic(line, nullptr), ZRV_CONIC_STATUS_NOT_A_CONIC);
  EXPECT_EQ(m()->enquire_conic(nullptr, &r), ZRV_CONIC_STATUS_BAD_DATA);
  // Here the null record wins over the wrong kind, the reverse of update_conic. The transform
  // below does the same with its null matrix.
  EXPECT_EQ(m()->enquire_conic(line, nullptr), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(m()->enquire_conic(line, &r), ZRV_CONIC_STATUS_NOT_A_CONIC);
  EXPECT_EQ(m()->transform_conic(nullptr, t), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(m()->transform_conic(line, nullptr), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(m()->transform_conic(line, t), ZRV_CONIC_STATUS_NOT_A_CONIC);
  EXPECT_EQ(m()->conic_evaluator(nullptr, 0.5, 1, out), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(m()->conic_evaluator(line, 0.5, 1, out), ZRV_CONIC_STATUS_NOT_A_CONIC);
  EXPECT_EQ(out[0], 9.0);  // untouched
  // A null record on a conic is refused, not read.
  ZRV2_g_node* conic = node_in<StandInConic>(m()->root_system, app.add_point(0, 0));
  EXPECT_EQ(m()->update_conic(conic, nullptr), ZRV_CONIC_STATUS_BAD_DATA);
}

// ---- Splines ----

TEST(SplineControlPointCountTest, CountsFromTheRecord) {
  struct Case {
    const char* what;
    unsigned mask;
    int cp_n;
    std::vector<int> types;  // empty: no type array
    std::vector<double> parameters;
    int splines_450;
    int count;
    unsigned error;
  };
  const unsigned interp = ZRV_BS_INTERP_N | ZRV_BS_INTERP_PARAMETERS;
  const unsigned typed = interp | ZRV_BS_INTERP_TYPES;
  // A count in the record wins over the conditions: the first row gives 5 although it has two
  // parameters. Otherwise the conditions are counted. With types 0, 5, 6 at parameters 0, 1, 1 and
  // the switch on, type 0 adds one and the pair at parameter 1 adds one, giving 2; with the switch
  // off only type 0 counts, giving 1. Two directions at one parameter do not pair and count as 2.
  const Case cases[] = {
      {"the record's count", ZRV_BS_CP_N | interp, 5, {}, {0, 1}, 0, 5, 0},
      {"a negative count", ZRV_BS_CP_N, -1, {}, {}, 0, -1, ZRV_BS_CP_N},
      {"no count and no conditions", 0, 0, {}, {}, 0, -1, ZRV_BS_INTERP_N},
      {"conditions without parameters", ZRV_BS_INTERP_N, 0, {}, {}, 0, -1, ZRV_BS_INTERP_PARAMETERS},
      {"untyped conditions count one each", interp, 0, {}, {0, 1, 2}, 0, 3, 0},
      {"types 0 to 4 one each, negative none", typed, 0, {0, 1, 2, 3, 4, -1}, {0, 1, 2, 3, 4, 5}, 0, 5, 0},
      {"direction and length count nothing without the switch", typed, 0, {0, 5, 6}, {0, 1, 1}, 0, 1, 0},
      {"direction and length at one parameter count once", typed, 0, {0, 5, 6}, {0, 1, 1}, 1, 2, 0},
      {"length first, then direction, at one parameter", typed, 0, {6, 5}, {1, 1}, 1, 1, 0},
      {"direction and length at two parameters", typed, 0, {5, 6}, {1, 2}, 1, 2, 0},
      {"two directions at one parameter", typed, 0, {5, 5}, {1, 1}, 1, 2, 0},
  };
  for (const Case& k : cases) {
    // Copied because the table is const while the record takes pointers to writable arrays. The
    // copies live until the checks of this row are done.
    std::vector<int> types = k.types;
    std::vector<double> parameters = k.parameters;
    ZRV_spline_data r{};
    r.mask = k.mask;
    r.cp_n = k.cp_n;
    r.interp_n = static_cast<int>(parameters.size());
    r.interp_types = types.empty() ? nullptr : types.data();
    r.interp_parameters = parameters.empty() ? nullptr : parameters.data();
    int status = ZRV_BS_STATUS_OK;
    // A result of -1 is the refusal; bad_mask then names the field that prevented counting.
    EXPECT_EQ(zrv2_spline_control_point_count(&r, k.splines_450, 2.220446049250313e-15, &status), k.count) << k.what;
    EXPECT_EQ(r.bad_mask, k.error) << k.what;
    EXPECT_EQ(status, k.count < 0 ? ZRV_BS_STATUS_BAD_DATA : ZRV_BS_STATUS_OK) << k.what;
  }
}

TEST_F(CurveDataTest, AddSplineRefusalsNameTheField) {
  ZRV2_g_node* a = point_in(m()->root_system);
  ZRV2_g_node* v = node_in(m()->root_system, app.add_point(0, 0));
  ZRV2_g_node* cps[2] = {a, a};
  int status = -1;
  EXPECT_EQ(m()->add_spline_g(app.add_point(0, 0), nullptr, &status), nullptr);
  EXPECT_EQ(status, ZRV_BS_STATUS_BAD_DATA);
  {
    // A guard around no record is refused in the same way as no guard at all.
    zrv2_spline_data_mask_guard empty(nullptr);
    status = -1;
    EXPECT_EQ(m()->add_spline_g(app.add_point(0, 0), &empty, &status), nullptr);
    EXPECT_EQ(status, ZRV_BS_STATUS_BAD_DATA);
  }
  // A negative control-point count with control-point nodes.
  ZRV_spline_data r{};
  r.mask = ZRV_BS_CP_N | ZRV_BS_CP_G_NODES;
  r.cp_n = -1;
  r.cp_g_nodes = cps;
  // A bit left over from an earlier call. The exact comparison below passes only if it is cleared
  // before the new error is recorded.
  r.bad_mask = 0x4000000;
  zrv2_spline_data_mask_guard guard(&r);
  status = -1;
  EXPECT_EQ(m()->add_spline_g(app.add_point(0, 0), &guard, &status), nullptr);
  EXPECT_EQ(status, ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(r.bad_mask, static_cast<unsigned>(ZRV_BS_CP_N));

  // A v-node listed twice; the visit mark is given back.
  ZRV2_g_node* vnodes[4] = {v, nullptr, nullptr, v};
  SplineArrays arrays;
  // The node array holds two entries for each of the two conditions. The repeated node sits in
  // entries 0 and 3, so it is found across conditions, and the nulls between are skipped.
  ZRV_spline_data twice = spline_record(kInterpolatedSpline | ZRV_BS_INTERP_V_NODES, arrays);
  twice.interp_v_nodes = vnodes;
  zrv2_spline_data_mask_guard guard2(&twice);
  // Repeats are found by marking nodes with a bit from this shared pool. The pool must look the
  // same after the refusal, because a bit kept on that path would be lost to later marks.
  const std::uint32_t pool = m()->context->flag_pool;
  status = -1;
  EXPECT_EQ(m()->add_spline_g(app.add_point(0, 0), &guard2, &status), nullptr);
  EXPECT_EQ(status, ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(twice.bad_mask, static_cast<unsigned>(ZRV_BS_INTERP_V_NODES));
  EXPECT_EQ(m()->context->flag_pool, pool);
  // Each v-node once: the record passes and the spline is made (its interpolation solve answers).
  vnodes[3] = nullptr;
  EXPECT_NE(m()->add_spline_g(app.add_point(0, 0), &guard2, &status), nullptr);
  // The interpolation solve may give some other status, so the check asks only that the data was
  // not refused.
  EXPECT_NE(status, ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(twice.bad_mask, 0u);
}

TEST_F(CurveDataTest, AddSplineMergesThePartitionsOfTheNodesItNames) {
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_idimension_system* s2 = new_partition();
  ZRV2_idimension_system* s3 = new_partition();
  ZRV2_idimension_system* s4 = new_partition();
  // The null entry must be skipped without ending the walk, or the partition of the third point
  // would not be merged.
  ZRV2_g_node* cps[3] = {point_in(s1), nullptr, point_in(s2)};
  ZRV2_g_node* beyond = point_in(s4);  // past the count: not gathered
  ZRV2_g_node* cps_long[4] = {cps[0], cps[1], cps[2], beyond};
  // The second node shares s4 with the point past the count. Neither should be gathered, so a
  // mistake in either rule would pull s4 into the merge.
  ZRV2_g_node* interp[2] = {point_in(s3), point_in(s4)};
  int types[2] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_COI};  // only the G_COI entry is gathered
  SplineArrays arrays;
  ZRV_spline_data r = spline_record(
      kControlPointSpline | kInterpolatedSpline | ZRV_BS_CP_G_NODES | ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_TYPES,
      arrays);
  // The array has four entries but the record's cp_n is 3, so the fourth lies beyond what may be
  // used.
  r.cp_g_nodes = cps_long;
  r.interp_g_nodes = interp;
  r.interp_types = types;
  zrv2_spline_data_mask_guard guard(&r);
  const int before = m()->systems->count();
  arm_checkers();
  int status = -1;
  m()->add_spline_g(app.add_point(0, 0), &guard, &status);
  EXPECT_NE(status, ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(cps[0]->dimension_system(), cps[2]->dimension_system());
  EXPECT_EQ(cps[0]->dimension_system(), interp[0]->dimension_system());
  EXPECT_NE(cps[0]->dimension_system(), beyond->dimension_system());
  // Partitions s1, s2 and s3 become one, which removes two from the list, while s4 stays apart.
  EXPECT_EQ(m()->systems->count(), before - 2);
  EXPECT_TRUE(checkers_dropped());

  // Control points given as vectors only name no nodes: nothing is merged.
  ZRV_spline_data rv = spline_record(kControlPointSpline | ZRV_BS_CP_VECTORS, arrays);
  zrv2_spline_data_mask_guard guard_v(&rv);
  const int count = m()->systems->count();
  m()->add_spline_g(app.add_point(0, 0), &guard_v, &status);
  // With no interpolation to solve, this record is expected to end in plain OK, unlike the one
  // above.
  EXPECT_EQ(status, ZRV_BS_STATUS_OK);
  EXPECT_EQ(m()->systems->count(), count);
}

TEST_F(CurveDataTest, ANewSplineRecordIsValidatedRuleByRule) {
  ZRV2_g_node* line = node_in(m()->root_system, app.add_line(0, 0, 1, 0), kGKindLine);
  ZRV2_g_node* lines[3] = {line, nullptr, nullptr};
  int curvature[2] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_CURVATURE};
  int lonely_direction[2] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_DERIV1_DIR};
  int geometry_types[2] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_G_COI};
  const unsigned cps = kControlPointSpline | ZRV_BS_CP_VECTORS;
  const unsigned interp = kInterpolatedSpline;
  struct Case {
    const char* what;
    unsigned mask;
    // A lambda without captures converts to this pointer type. Null means that the record is used
    // as spline_record built it.
    void (*adjust)(ZRV_spline_data&);
    unsigned bad;
  };
  // Rows expecting 0 are the two valid base records; the others spoil one of them. Where either of
  // two fields would mend the record, both are named, as with the missing counts. Degree 3 needs
  // four control points and the record has three. Two conditions fit degree 1, so lowering
  // interp_n to 1 is refused. The rational row does have a weights array, but its mask bit is
  // missing.
  const Case cases[] = {
      {"control-point spline", cps, nullptr, 0},
      {"interpolated spline", interp, nullptr, 0},
      {"missing arrays are all named", cps | ZRV_BS_CP_FREEDOMS | ZRV_BS_INTERP_WEIGHTS, nullptr,
       ZRV_BS_CP_FREEDOMS | ZRV_BS_INTERP_WEIGHTS},
      {"no rigidity", cps & ~ZRV_BS_RIGIDITY, nullptr, ZRV_BS_RIGIDITY},
      {"no periodicity", cps & ~ZRV_BS_PERIODICITY, nullptr, ZRV_BS_PERIODICITY},
      {"no counts", kSplineBase | ZRV_BS_CP_VECTORS, nullptr, ZRV_BS_CP_N | ZRV_BS_INTERP_N},
      {"no positions with a count", kControlPointSpline, nullptr, ZRV_BS_CP_G_NODES | ZRV_BS_CP_VECTORS},
      {"no positions without a count", kSplineBase | ZRV_BS_INTERP_N, nullptr,
       ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_VECTORS},
      {"no knots", cps & ~ZRV_BS_KNOT_VECTOR, nullptr, ZRV_BS_KNOT_VECTOR},
      {"rational without weights", cps, [](ZRV_spline_data& r) { r.rationality = ZRV_BS_RATIONALITY_RAT; },
       ZRV_BS_CP_WEIGHTS},
      {"conditions without parameters", interp & ~ZRV_BS_INTERP_PARAMETERS, nullptr,
       ZRV_BS_INTERP_N | ZRV_BS_INTERP_PARAMETERS},
      {"parameters without conditions", cps | ZRV_BS_INTERP_PARAMETERS, nullptr,
       ZRV_BS_INTERP_N | ZRV_BS_INTERP_PARAMETERS},
      {"interpolation dependence with a count only", cps | ZRV_BS_DEPENDENCE,
       [](ZRV_spline_data& r) { r.dependence = ZRV_BS_DEPENDENCE_INTERP; }, ZRV_BS_CP_N | ZRV_BS_DEPENDENCE},
      {"chord length needs interpolation dependence", interp | ZRV_BS_PARAMETERISATION,
       [](ZRV_spline_data& r) {
         r.parameterisation = ZRV_BS_PARAMETERISATION_CHORD_LENGTH;
         r.bad_mask = 0x1000000;  // set, not or-ed
       },
       ZRV_BS_PARAMETERISATION | ZRV_BS_DEPENDENCE},
      {"degree 0", cps, [](ZRV_spline_data& r) { r.degree = 0; }, ZRV_BS_DEGREE},
      {"too few control points", cps, [](ZRV_spline_data& r) { r.degree = 3; }, ZRV_BS_CP_N},
      {"too few conditions", interp, [](ZRV_spline_data& r) { r.interp_n = 1; }, ZRV_BS_INTERP_N},
      {"decreasing parameters", interp, [](ZRV_spline_data& r) { r.interp_parameters[1] = -1; },
       ZRV_BS_INTERP_PARAMETERS},
      {"uni-scalable without a direction", cps, [](ZRV_spline_data& r) { r.rigidity = ZRV_BS_RIGIDITY_UNI_SCALABLE; },
       ZRV_BS_SCALE_DIRECTION},
  };
  for (const Case& k : cases) {
    // The arrays are made anew for each row because an adjustment can write into them: the
    // decreasing-parameters row changes parameter 1 to -1, which would otherwise spoil the rows
    // after it.
    SplineArrays arrays;
    ZRV_spline_data r = spline_record(k.mask, arrays);
    if (k.adjust != nullptr) k.adjust(r);
    zrv2_spline_data_mask_guard guard(&r);
    // The first argument is the same switch as splines_450 in the counting test; 0 refuses
    // curvatures and lone directions.
    const int status = guard.validate_new_spline(0, 2.220446049250313e-15);
    EXPECT_EQ(status, k.bad == 0 ? ZRV_BS_STATUS_OK : ZRV_BS_STATUS_BAD_DATA) << k.what;
    EXPECT_EQ(r.bad_mask, k.bad) << k.what;
  }
  // Typed conditions: a curvature, or a direction without its length at one parameter, is refused
  // unless the switch is on; a geometry condition needs its node to be a point.
  SplineArrays arrays;
  ZRV_spline_data typed = spline_record(interp | ZRV_BS_INTERP_TYPES, arrays);
  typed.interp_types = curvature;
  zrv2_spline_data_mask_guard guard(&typed);
  EXPECT_EQ(guard.validate_new_spline(0, 1e-15), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(typed.bad_mask, static_cast<unsigned>(ZRV_BS_INTERP_TYPES));
  // Cleared by hand so that the next validation is not judged with bits from this one.
  typed.bad_mask = 0;
  // The direction stands at parameter 1 with no length beside it. It is refused with the switch
  // off and accepted with it on, from the same record.
  typed.interp_types = lonely_direction;
  EXPECT_EQ(guard.validate_new_spline(0, 1e-15), ZRV_BS_STATUS_BAD_DATA);
  typed.bad_mask = 0;
  EXPECT_EQ(guard.validate_new_spline(1, 1e-15), ZRV_BS_STATUS_OK);
  typed.mask |= ZRV_BS_INTERP_G_NODES;
  typed.interp_types = geometry_types;
  // Entry 0 may be null because its type does not use a node. Entry 1 is a geometry condition, and
  // a line is not a point, so that entry causes the refusal.
  ZRV2_g_node* geometry[2] = {nullptr, line};
  typed.interp_g_nodes = geometry;
  EXPECT_EQ(guard.validate_new_spline(0, 1e-15), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(typed.bad_mask, static_cast<unsigned>(ZRV_BS_INTERP_G_NODES));
  // A control-point node that is not a point.
  ZRV_spline_data with_line = spline_record(cps | ZRV_BS_CP_G_NODES, arrays);
  // The first entry is a line and the others are null; the line is enough for the node field to be
  // named.
  with_line.cp_g_nodes = lines;
  zrv2_spline_data_mask_guard guard2(&with_line);
  EXPECT_EQ(guard2.validate_new_spline(0, 1e-15), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(with_line.bad_mask, static_cast<unsigned>(ZRV_BS_CP_G_NODES));
  zrv2_spline_data_mask_guard none(nullptr);
  EXPECT_EQ(none.validate_new_spline(0, 1e-15), ZRV_BS_STATUS_BAD_DATA);
}

TEST_F(CurveDataTest, ReplaceAndUpdateRefuseNullAndOtherKinds) {
  ZRV2_g_node* point = point_in(m()->root_system);
  ZRV_spline_data r{};
  zrv2_spline_data_mask_guard guard(&r);
  // A null node is bad data, while a node of another kind is NOT_A_SPLINE; the calls below keep
  // that distinction.
  EXPECT_EQ(m()->replace_spline(nullptr, &guard), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(m()->update_spline(nullptr, &guard), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(m()->replace_spline(point, &guard), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(m()->update_spline(point, &guard), ZRV_BS_STATUS_NOT_A_SPLINE);
  // When the guard is null as well as the kind wrong, the missing guard is reported.
  EXPECT_EQ(m()->enquire_spline(point, nullptr), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(m()->enquire_spline(nullptr, &guard), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(m()->enquire_spline(point, &guard), ZRV_BS_STATUS_NOT_A_SPLINE);
  const double t[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The values 7, 8 and 42 are markers. They are compared at the end of the test to show that
  // refused queries leave their outputs alone.
  double lower = 7, upper = 8, points[4] = {};
  int count = 42;
  EXPECT_EQ(m()->transform_spline(nullptr, t), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(m()->transform_spline(point, nullptr), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(m()->transform_spline(point, t), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(m()->spline_evaluator(nullptr, 0, ZRV_DS_LOWER, 1, points), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(m()->spline_evaluator(point, 0, ZRV_DS_LOWER, 1, points), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(m()->spline_parameter_limits(nullptr, &lower, &upper), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(m()->spline_parameter_limits(point, &lower, &upper), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(m()->spline_discontinuities(nullptr, 1, &count, nullptr), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(m()->spline_discontinuities(point, 1, &count, nullptr), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(lower, 7.0);
  EXPECT_EQ(upper, 8.0);
  EXPECT_EQ(count, 42);
}

TEST_F(CurveDataTest, ReplaceAndUpdateGatherAndHandOverOutsideAnyCallback) {
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_idimension_system* s2 = new_partition();
  ZRV2_g_node* spline = node_in<StandInSpline>(s1, app.add_point(0, 0));
  // The first control point lives in another partition than the spline, so the update has to merge
  // s2 with s1 before handing over.
  ZRV2_g_node* cps[2] = {point_in(s2), point_in(s1)};
  ZRV_spline_data r{};
  r.mask = ZRV_BS_CP_N | ZRV_BS_CP_G_NODES;
  r.cp_n = 2;
  r.cp_g_nodes = cps;
  // Left-over error bits, expected to be cleared although the call itself ends in a refusal.
  r.bad_mask = 0x3;
  zrv2_spline_data_mask_guard guard(&r);
  arm_checkers();
  // A stand-in that is not the spline node kind: the update reaches the system, which refuses it.
  EXPECT_EQ(m()->update_spline(spline, &guard), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(r.bad_mask, 0u);
  EXPECT_EQ(cps[0]->dimension_system(), spline->dimension_system());
  EXPECT_TRUE(checkers_dropped());
  // The same guard serves a second operation, this time a replacement, which also gets as far as
  // the system.
  EXPECT_EQ(m()->replace_spline(spline, &guard), ZRV_BS_STATUS_NOT_A_SPLINE);

  // A v-node listed twice refuses the replacement.
  ZRV2_g_node* v = point_in(s1);
  // One condition owns two entries in this array, so a repeat within a single condition is refused
  // as well.
  ZRV2_g_node* vnodes[2] = {v, v};
  ZRV_spline_data twice{};
  twice.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_V_NODES;
  twice.interp_n = 1;
  twice.interp_v_nodes = vnodes;
  zrv2_spline_data_mask_guard guard2(&twice);
  EXPECT_EQ(m()->replace_spline(spline, &guard2), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(twice.bad_mask, static_cast<unsigned>(ZRV_BS_INTERP_V_NODES));
}

TEST_F(CurveDataTest, DuringASplineUpdateCallbackOnlyThatSplineIsHandledInTheCallback) {
  ZRV2_g_node* s = node_in<StandInSpline>(m()->root_system, app.add_point(0, 0));
  ZRV2_g_node* other = node_in<StandInSpline>(m()->root_system, app.add_point(1, 0));
  // An empty record and one that changes the degree, so that updates are tried both without and
  // with data.
  ZRV_spline_data empty{};
  ZRV_spline_data filled{};
  filled.mask = ZRV_BS_DEGREE;
  filled.degree = 3;
  zrv2_spline_data_mask_guard empty_guard(&empty);
  zrv2_spline_data_mask_guard filled_guard(&filled);
  // Setting these two fields by hand puts the manager in the state of a running spline update
  // callback for s. No real callback is started.
  m()->spline_in_update = s;
  m()->spline_update_mode = 2;  // not reporting a change
  arm_checkers();
  EXPECT_EQ(m()->update_spline(other, &empty_guard), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(m()->update_spline(s, &empty_guard), ZRV_BS_STATUS_NOT_A_SPLINE);  // a stand-in is no spline node
  EXPECT_EQ(m()->update_spline(s, &filled_guard), ZRV_BS_STATUS_NOT_A_SPLINE);
  // In this mode even the spline being updated may not be replaced, so the answer is BAD_DATA and
  // not the kind refusal that the update gave.
  EXPECT_EQ(m()->replace_spline(s, &filled_guard), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_FALSE(checkers_dropped());  // the callback hand-over keeps the checkers
  m()->spline_update_mode = 0;       // reporting a change: a replacement is taken
  EXPECT_EQ(m()->replace_spline(s, &empty_guard), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(m()->replace_spline(other, &empty_guard), ZRV_BS_STATUS_NOT_A_SPLINE);
  // Ends the simulated callback before the fixture tears the system down.
  m()->spline_in_update = nullptr;
}

// ---- End extensions ----

TEST_F(CurveDataTest, UpdateExtensionsAnswersTheGeometryBitsAndDropsTheCheckers) {
  // Without a node there is no geometry to ask, so the error value is returned.
  EXPECT_EQ(m()->update_extensions(nullptr, 0), ZRV_PARA_EXT_UPDATE_ERROR);
  ZRV2_g_node* point = point_in(m()->root_system);
  // Set to a known quiet state first; otherwise the kChangeUnknown checked at the end could have
  // come from creating the point.
  m()->root_system->change_state = kChangeNone;
  arm_checkers();
  // A point has no end extensions to re-read: the geometry's default answer.
  EXPECT_EQ(m()->update_extensions(point, 0), point->geometry_object()->refresh_end_extensions());
  EXPECT_TRUE(checkers_dropped());
  EXPECT_EQ(m()->root_system->change_state, kChangeUnknown);  // forgotten as a structural change
}

// ---- The mask guard ----

TEST(SplineDataMaskGuardTest, RestoresTheApplicationsMaskOnlyAfterAnOverride) {
  // A guard may replace the mask for a while and must put the application's value back when its
  // scope ends. It saves the mask at the moment of the override, not when it is built.
  ZRV_spline_data r{};
  r.mask = 0x41;
  {
    zrv2_spline_data_mask_guard guard(&r);
    EXPECT_FALSE(guard.armed());
  }
  EXPECT_EQ(r.mask, 0x41u);  // never overridden: untouched
  {
    zrv2_spline_data_mask_guard guard(&r);
    guard.override_mask(0x100);
    EXPECT_EQ(r.mask, 0x100u);
    // If this second call took effect, the guard would save 0x100 as the application's mask and
    // 0x41 would be lost.
    guard.override_mask(0x200);  // already armed: nothing
    EXPECT_EQ(r.mask, 0x100u);
  }
  EXPECT_EQ(r.mask, 0x41u);
  {
    zrv2_spline_data_mask_guard guard(&r);
    guard.override_mask(0x100);
    // Restores the mask early and makes the guard ready for another override. The next one saves
    // 0x43, so the scope's end gives back 0x43 and not the older 0x41.
    guard.end_override();
    EXPECT_EQ(r.mask, 0x41u);
    r.mask = 0x43;  // the application's mask as the next override finds it
    guard.override_mask(0x2);
  }
  EXPECT_EQ(r.mask, 0x43u);
  try {
    zrv2_spline_data_mask_guard guard(&r);
    guard.override_mask(0x7);
    // Leaving by exception unwinds the scope, so the guard's destructor must restore the mask on
    // this path too.
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(r.mask, 0x43u);
  zrv2_spline_data_mask_guard none(nullptr);
  // With no record there is nothing to save or change, so the guard stays unarmed.
  none.override_mask(0x1);
  EXPECT_FALSE(none.armed());
}
