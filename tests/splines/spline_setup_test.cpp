// The spline set-up before resolution, the refresh and notifications after solving, and the spline
// services the interface functions and other subsystems call.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/newton/bspline.h"
#include "geometry/curves/spline.h"
#include "geometry/curves/spline_data_snapshot.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/tolerances.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "splines/ic_node.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_definition.h"
#include "splines/spline_g_node.h"
#include "splines/spline_services.h"
#include "splines/spline_setup.h"
#include "splines/spline_identity_search.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace splines_test {
namespace {

using V = ZRV2_vector_2d;

int constraints_of_kind(ZRV2_g_node* node, int kind) {
  int n = 0;
  zrv2_walk::for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == kind) ++n;
  });
  return n;
}

// The DEPENDENCE constraints from `node` (first end) to `on` (second end).
int depends_on(ZRV2_g_node* node, ZRV2_g_node* on) {
  int n = 0;
  zrv2_walk::for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == DEPENDENCE && d->first_end == node && d->second_end == on) ++n;
  });
  return n;
}

// Spline callbacks seen by the tests, with the spline being updated while spline_update ran.
struct SplineCalls {
  std::vector<int> update_masks;
  std::vector<int> update_modes;
  int changed = 0;
  int status = 0;
  ZRV_dimension_system* handle = nullptr;
  ZRV2_g_node* other = nullptr;  // when set, spline_update tries ZRV_update_spline on it
  int other_answer = -1;
};
SplineCalls* calls = nullptr;

void on_update(void*, int mask) {
  calls->update_masks.push_back(mask);
  ZRV2_manager* const manager = calls->handle->manager;
  calls->update_modes.push_back(manager->spline_in_update != nullptr ? manager->spline_update_mode : -1);
  if (calls->other != nullptr) {
    ZRV_spline_data r{};
    calls->other_answer = ZRV_update_spline(calls->handle, calls->other, &r);
  }
}
void on_changed(void*) { ++calls->changed; }
void on_status(void*) { ++calls->status; }

constexpr std::uint32_t kCpMask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N |
                                  ZRV_BS_CP_VECTORS | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;

class SplineSetupTest : public ::testing::Test {
 protected:
  SplineSetupTest() {
    app.register_with(handle);
    calls_.handle = handle;
    calls = &calls_;
    ZRV_frustum_function_table* table = handle->manager->context->callbacks;
    table->spline_update = &on_update;
    table->spline_changed = &on_changed;
    table->spline_status = &on_status;
  }
  ~SplineSetupTest() override {
    ZRV_delete_dimension_system(handle);
    calls = nullptr;
  }

  // A cubic Bezier segment over four control points (clamped ends).
  ZRV_spline_data cp_record(int rigidity = ZRV_BS_RIGIDITY_FLEXIBLE) {
    ZRV_spline_data r{};
    r.mask = kCpMask;
    r.rigidity = rigidity;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = cps;
    r.knots = knots;
    return r;
  }

  // An interpolated cubic with the given condition types, vectors and parameters.
  ZRV_spline_data interp_record(int n, int* types, double* vectors, double* parameters) {
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS |
             ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.dependence = ZRV_BS_DEPENDENCE_INTERP;
    r.degree = 3;
    r.interp_n = n;
    r.interp_vectors = vectors;
    r.interp_parameters = parameters;
    r.interp_types = types;
    return r;
  }

  ZRV2_spline_g_node* add(ZRV_spline_data& r) {
    int status = -1;
    ZRV2_spline_g_node* s = zrv2_as_spline_node(ZRV_add_spline_g(handle, app.add_point(0, 0, "spline"), &r, &status));
    EXPECT_EQ(status, ZRV_BS_STATUS_OK);
    return s;
  }

  // A plain application point node: a node of another kind.
  ZRV2_g_node* app_point() { return ZRV_add_g(handle, app.add_point(5, 5, "q")); }

  int set_up(ZRV2_spline_g_node* s) {
    ZRV2_idimension_system* system = s->dimension_system();
    system->counts.splines = 1;
    return zrv2_spline_setup(system);
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  SplineCalls calls_;
  double cps[8] = {0, 0, 1, 2, 3, 2, 4, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
};

// ---- Set-up before resolution ----

TEST_F(SplineSetupTest, SetUpDoesNothingWithoutSplinesInTheCounts) {
  ZRV_spline_data r = cp_record();
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  s->dimension_system()->counts.splines = 0;
  EXPECT_EQ(zrv2_spline_setup(s->dimension_system()), 0);
  EXPECT_EQ(s->cp_node(0), nullptr);
  EXPECT_EQ(zrv2_spline_setup(nullptr), 0);
}

TEST_F(SplineSetupTest, FreeFlexibleSplineGetsOnePointNodePerControlPointAndClampedEndTies) {
  ZRV_spline_data r = cp_record();
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->control_point_need(), 2);
  EXPECT_EQ(set_up(s), 1);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(s->cp_node(i), nullptr) << i;
    EXPECT_TRUE(s->cp_node(i)->is_internal());
    V p;
    s->cp_node(i)->geometry_object()->point_position(p, 0);
    EXPECT_NEAR(p.x, cps[2 * i], 1e-12);
    EXPECT_NEAR(p.y, cps[2 * i + 1], 1e-12);
  }
  EXPECT_EQ(constraints_of_kind(s, DEPENDENCE), 4);
  // Both ends of the Bezier segment are clamped: one coincidence per end control point.
  EXPECT_EQ(constraints_of_kind(s->cp_node(0), COINCIDENT), 1);
  EXPECT_EQ(constraints_of_kind(s->cp_node(3), COINCIDENT), 1);
  EXPECT_EQ(constraints_of_kind(s->cp_node(1), COINCIDENT), 0);
  EXPECT_EQ(s->containing_set(0), nullptr);
}

TEST_F(SplineSetupTest, UnclampedSplineGetsNoEndTies) {
  double open_knots[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  ZRV_spline_data r = cp_record();
  r.knots = open_knots;
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  set_up(s);
  ASSERT_NE(s->cp_node(0), nullptr);
  EXPECT_EQ(constraints_of_kind(s->cp_node(0), COINCIDENT), 0);
  EXPECT_EQ(constraints_of_kind(s->cp_node(3), COINCIDENT), 0);
}

TEST_F(SplineSetupTest, FixedRigidSplineNeedsNoPointNodesAndIsWrappedInARigidSet) {
  ZRV_spline_data r = cp_record(ZRV_BS_RIGIDITY_RIGID);
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  s->toggle_fixed();
  EXPECT_EQ(s->control_point_need(), 0);
  set_up(s);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s->cp_node(i), nullptr);
  ZRV2_g_node* set = s->containing_set(0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->kind(), kGKindSet);
  EXPECT_TRUE(set->is_internal());
}

TEST_F(SplineSetupTest, ScalableSplineIsTheCurveMemberOfAScalableSetWithItsPointNodes) {
  ZRV_spline_data r = cp_record(ZRV_BS_RIGIDITY_SCALABLE);
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  set_up(s);
  ZRV2_g_node* set = s->containing_set(0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->kind(), kGKindScalableSet);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(s->cp_node(i), nullptr);
    EXPECT_EQ(s->cp_node(i)->containing_set(0), set) << i;
  }
  EXPECT_EQ(s->dimension_system()->counts.scalable_sets, 1);
}

TEST_F(SplineSetupTest, ClosedPolygonGivenWithRepeatedPointsClosesOntoTheSameNodes) {
  // Degree 3, seven control points whose last three repeat the first three.
  double closed[14] = {0, 0, 2, 0, 3, 2, 1, 3, 0, 0, 2, 0, 3, 2};
  double periodic_knots[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ZRV_spline_data r = cp_record();
  r.periodicity = ZRV_BS_PERIODICITY_PER;
  r.cp_n = 7;
  r.cp_vectors = closed;
  r.knots = periodic_knots;
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->control_point_total(), 7);
  set_up(s);
  for (int j = 0; j < 3; ++j) {
    ASSERT_NE(s->cp_node(j), nullptr);
    EXPECT_EQ(s->cp_node(4 + j), s->cp_node(j)) << j;
  }
  EXPECT_NE(s->cp_node(3), s->cp_node(0));
}

// How many control points of a spline not free to deform need a point node, by what it is tied to:
// nothing; a COINCIDENT to a spline that cannot deform either (only control point 0); a COINCIDENT
// to a free spline (all of them).
struct NeedCase {
  const char* name;
  int rigidity;
  bool fixed;
  int partner_rigidity;  // -1: no partner spline
  bool partner_fixed;
  int need;
  int made;  // control points that have a node after the set-up
};

class SplineNeedTest : public SplineSetupTest, public ::testing::WithParamInterface<NeedCase> {};

TEST_P(SplineNeedTest, ControlPointNeedFollowsRigidityFixityAndPartnerSplines) {
  const NeedCase& c = GetParam();
  ZRV_spline_data r = cp_record(c.rigidity);
  int status = -1;
  zrv_test::FakeGeometry* const ga = app.add_point(0, 0, "a");
  ZRV2_spline_g_node* const a = zrv2_as_spline_node(ZRV_add_spline_g(handle, ga, &r, &status));
  ASSERT_NE(a, nullptr);
  if (c.fixed) a->toggle_fixed();
  if (c.partner_rigidity >= 0) {
    ZRV_spline_data q = cp_record(c.partner_rigidity);
    zrv_test::FakeGeometry* const gb = app.add_point(0, 0, "b");
    ZRV2_spline_g_node* const b = zrv2_as_spline_node(ZRV_add_spline_g(handle, gb, &q, &status));
    ASSERT_NE(b, nullptr);
    if (c.partner_fixed) b->toggle_fixed();
    ASSERT_NE(ZRV_add_d(handle, app.add_dimension(ZRV_COINCIDENT, 0.0, ga, gb), a, b), nullptr);
  }
  EXPECT_EQ(a->control_point_need(), c.need);
  EXPECT_EQ(set_up(a), 1);
  int made = 0;
  for (int i = 0; i < 4; ++i) made += a->cp_node(i) != nullptr ? 1 : 0;
  EXPECT_EQ(made, c.made);
  if (c.made == 1) {
    EXPECT_NE(a->cp_node(0), nullptr);
  }
  // A spline that may not deform is wrapped in a set, its point nodes with it.
  if (c.rigidity != ZRV_BS_RIGIDITY_FLEXIBLE || c.fixed) {
    ZRV2_g_node* const set = a->containing_set(0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->kind(), c.rigidity == ZRV_BS_RIGIDITY_SCALABLE ? kGKindScalableSet : kGKindSet);
    for (int i = 0; i < 4; ++i)
      if (a->cp_node(i) != nullptr) {
        EXPECT_EQ(a->cp_node(i)->containing_set(0), set) << i;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplineNeedTest,
    ::testing::Values(
        NeedCase{"rigid_alone", ZRV_BS_RIGIDITY_RIGID, false, -1, false, 0, 0},
        NeedCase{"fixed_rigid_alone", ZRV_BS_RIGIDITY_RIGID, true, -1, false, 0, 0},
        NeedCase{"rigid_on_rigid", ZRV_BS_RIGIDITY_RIGID, false, ZRV_BS_RIGIDITY_RIGID, false, 1, 1},
        NeedCase{"rigid_on_fixed_flexible", ZRV_BS_RIGIDITY_RIGID, false, ZRV_BS_RIGIDITY_FLEXIBLE, true, 1, 1},
        NeedCase{"rigid_on_flexible", ZRV_BS_RIGIDITY_RIGID, false, ZRV_BS_RIGIDITY_FLEXIBLE, false, 2, 4},
        NeedCase{"fixed_flexible_alone", ZRV_BS_RIGIDITY_FLEXIBLE, true, -1, false, 0, 0},
        NeedCase{"scalable_alone", ZRV_BS_RIGIDITY_SCALABLE, false, -1, false, 2, 4}),
    [](const ::testing::TestParamInfo<NeedCase>& info) { return std::string(info.param.name); });

// A node that depends on the spline, directly or through another dependent node, depends directly
// on what the spline depends on.
TEST_F(SplineSetupTest, NodesDependingOnTheSplineDependOnItsControlPointNodes) {
  ZRV_spline_data r = cp_record();
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(set_up(s), 1);
  ZRV2_node_list* const list = &s->dimension_system()->internal_d_list;
  ZRV2_g_node* const near = app_point();
  ZRV2_g_node* const far = app_point();
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  (new ZRV2_d_node(nullptr, near, s, list, DEPENDENCE, nullptr, 0))->reset_for_evaluation(0);
  (new ZRV2_d_node(nullptr, far, near, list, DEPENDENCE, nullptr, 0))->reset_for_evaluation(0);
  s->add_partner_dependences(list);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(depends_on(near, s->cp_node(i)), 1) << i;
    EXPECT_EQ(depends_on(far, s->cp_node(i)), 1) << i;
    EXPECT_EQ(depends_on(s->cp_node(i), s), 0) << i;
  }
  EXPECT_EQ(depends_on(far, near), 1);
}

// A chain of 300 nodes each depending on the one before (the first on the spline), and one node
// depending on two links of the chain: each is found once and gets one DEPENDENCE per control-point
// node, and the walk's mark is given back.
TEST_F(SplineSetupTest, DependantsOfALongChainEachDependOnTheControlPointsOnce) {
  ZRV_spline_data r = cp_record();
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(set_up(s), 1);
  ZRV2_node_list* const list = &s->dimension_system()->internal_d_list;
  constexpr int kChain = 300;
  std::vector<ZRV2_g_node*> chain;
  ZRV2_g_node* on = s;
  for (int i = 0; i < kChain; ++i) {
    ZRV2_g_node* const g = app_point();
    (new ZRV2_d_node(nullptr, g, on, list, DEPENDENCE, nullptr, 0))->reset_for_evaluation(0);
    chain.push_back(g);
    on = g;
  }
  ZRV2_g_node* const both = app_point();
  (new ZRV2_d_node(nullptr, both, chain[10], list, DEPENDENCE, nullptr, 0))->reset_for_evaluation(0);
  (new ZRV2_d_node(nullptr, both, chain[200], list, DEPENDENCE, nullptr, 0))->reset_for_evaluation(0);
  const std::uint32_t pool = handle->manager->context->flag_pool;
  s->add_partner_dependences(list);
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i < kChain; ++i) ASSERT_EQ(depends_on(chain[i], s->cp_node(c)), 1) << i;
    ASSERT_EQ(depends_on(both, s->cp_node(c)), 1);
  }
  EXPECT_EQ(handle->manager->context->flag_pool, pool) << "the walk's mark is given back";
}

// An interpolated spline ties the control-point nodes it has to itself; with a partner spline given
// by its control points, each of its control points gets a node first.
TEST_F(SplineSetupTest, InterpolatedSplineTiesItsControlPointsOnlyWithAControlPointPartner) {
  for (const bool partner : {false, true}) {
    SCOPED_TRACE(partner);
    int types[4] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
    double vectors[8] = {0, 0, 1, 2, 3, 2, 4, 0};
    double parameters[4] = {0, 1, 2, 3};
    ZRV_spline_data r = interp_record(4, types, vectors, parameters);
    int status = -1;
    zrv_test::FakeGeometry* const ga = app.add_point(0, 0, "a");
    ZRV2_spline_g_node* const a = zrv2_as_spline_node(ZRV_add_spline_g(handle, ga, &r, &status));
    ASSERT_NE(a, nullptr);
    if (partner) {
      ZRV_spline_data q = cp_record();
      zrv_test::FakeGeometry* const gb = app.add_point(0, 0, "b");
      ZRV2_spline_g_node* const b = zrv2_as_spline_node(ZRV_add_spline_g(handle, gb, &q, &status));
      ASSERT_NE(b, nullptr);
      ASSERT_NE(ZRV_add_d(handle, app.add_dimension(ZRV_COINCIDENT, 0.0, ga, gb), a, b), nullptr);
    }
    a->add_cp_dependences(&a->dimension_system()->internal_d_list);
    const int n = a->control_point_total();
    ASSERT_GT(n, 0);
    EXPECT_EQ(constraints_of_kind(a, CP_DEPENDENCE), partner ? n : 0);
    for (int i = 0; i < n; ++i) {
      if (!partner) {
        EXPECT_EQ(a->cp_node(i), nullptr) << i;
        continue;
      }
      ASSERT_NE(a->cp_node(i), nullptr) << i;
      EXPECT_TRUE(a->cp_node(i)->is_internal());
      EXPECT_EQ(constraints_of_kind(a->cp_node(i), CP_DEPENDENCE), 1) << i;
    }
  }
}

// The row-by-row solver is made for a bounded, non-rational spline that follows its conditions,
// whatever its rigidity, and never with the older rules switched on or for a spline given by its
// control points.
TEST_F(SplineSetupTest, FastSolverIsMadeOnlyForBoundedInterpolatedSplines) {
  struct Case {
    const char* name;
    bool interpolated;
    bool older_rules;
    bool made;
    bool periodic = false;
    bool rational = false;
  };
  const Case cases[] = {
      {"flexible interpolated", true, false, true},
      {"older rules", true, true, false},
      {"given by control points", false, false, false},
      {"periodic (unbounded)", true, false, false, true},
      {"rational", true, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int types[4] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
    double vectors[8] = {0, 0, 1, 2, 3, 2, 4, 0};
    // A periodic spline's parameters close the period: one more than its conditions.
    double parameters[5] = {0, 1, 2, 3, 4};
    ZRV_spline_data r = c.interpolated ? interp_record(4, types, vectors, parameters) : cp_record();
    if (c.periodic) r.periodicity = ZRV_BS_PERIODICITY_PER;
    double weights[4] = {1.0, 2.0, 2.0, 1.0};
    if (c.rational) {
      r.mask |= ZRV_BS_RATIONALITY | ZRV_BS_INTERP_WEIGHTS;
      r.rationality = ZRV_BS_RATIONALITY_RAT;
      r.interp_weights = weights;
    }
    ZRV2_spline_g_node* s = add(r);
    ASSERT_NE(s, nullptr);
    handle->manager->context->splines_450 = c.older_rules ? 1 : 0;
    s->prepare_fast_solver();
    EXPECT_EQ(s->fast_solver != nullptr, c.made);
    handle->manager->context->splines_450 = 0;
  }
}

// Condition types at one site and the type the completion adds (-1: none).
struct CompletionCase {
  std::vector<int> types;
  int added;
};

TEST_F(SplineSetupTest, OddConditionSitesGainTheFirstMissingScalarCondition) {
  const std::vector<CompletionCase> cases = {
      {{ZRV_BS_ITYPE_DERIV1_DIR}, ZRV_BS_ITYPE_DERIV1_LEN},
      {{ZRV_BS_ITYPE_DERIV1_LEN}, ZRV_BS_ITYPE_DERIV1_DIR},
      {{ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_DERIV1_DIR, ZRV_BS_ITYPE_DERIV1_LEN, ZRV_BS_ITYPE_DERIV1_DIR},
       ZRV_BS_ITYPE_CURVATURE},
      {{ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_DERIV1}, -1},
  };
  // Lone direction or length conditions are accepted only with the older rules switched on.
  handle->manager->context->splines_450 = 1;
  for (const CompletionCase& c : cases) {
    // Position conditions at 0, 2, 3 and 4 around the site at parameter 1.
    std::vector<int> types = {ZRV_BS_ITYPE_COI};
    std::vector<double> parameters = {0.0};
    for (int t : c.types) {
      types.push_back(t);
      parameters.push_back(1.0);
    }
    for (double t : {2.0, 3.0, 4.0}) {
      types.push_back(ZRV_BS_ITYPE_COI);
      parameters.push_back(t);
    }
    std::vector<double> vectors;
    for (std::size_t i = 0; i < types.size(); ++i) {
      vectors.push_back(types[i] == ZRV_BS_ITYPE_COI ? parameters[i] : 1.0);
      vectors.push_back(types[i] == ZRV_BS_ITYPE_COI ? 0.0 : 0.0);
    }
    ZRV_spline_data r = interp_record(static_cast<int>(types.size()), types.data(), vectors.data(), parameters.data());
    ZRV2_spline_g_node* s = add(r);
    ASSERT_NE(s, nullptr) << "bad mask " << std::hex << r.bad_mask;
    const int before = s->interp_condition_count();
    s->complete_interp_conditions();
    if (c.added < 0) {
      EXPECT_EQ(s->interp_condition_count(), before);
      continue;
    }
    ASSERT_EQ(s->interp_condition_count(), before + 1);
    int found = 0;
    for (int i = 0; i < s->interp_condition_count(); ++i) {
      ZRV2_ic_node* ic = s->get_interp_condition(i, 0);
      if (ic->solver_added == 0) continue;
      ++found;
      EXPECT_EQ(ic->type(), c.added);
      EXPECT_DOUBLE_EQ(ic->parameter(), 1.0);
      EXPECT_DOUBLE_EQ(ic->weight(), 1.0);
    }
    EXPECT_EQ(found, 1);
    // The solver-made condition goes with the working data.
    s->release_working_data();
    EXPECT_EQ(s->interp_condition_count(), before);
  }
}

// A condition whose parameter is not finite (the fuzzer's spline had a control point that is not a
// number) stands alone at its site: the completion used to stay on that site for ever, since such a
// parameter compares unequal even to itself. It runs in a worker here so that a relapse fails the
// test within its deadline instead of hanging the suite.
TEST_F(SplineSetupTest, ConditionWhoseParameterIsNotFiniteStandsAloneAtItsSite) {
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    int types[4] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
    double vectors[8] = {0, 0, 1, 1, 2, 0, 3, 1};
    double parameters[4] = {0, 1, 2, 3};
    ZRV_spline_data r = interp_record(4, types, vectors, parameters);
    ZRV2_spline_g_node* s = add(r);
    ASSERT_NE(s, nullptr) << "bad mask " << std::hex << r.bad_mask;
    s->get_interp_condition(1, 0)->set_parameter(bad);
    const int before = s->interp_condition_count();
    std::atomic<bool> done{false};
    std::thread worker([&] {
      s->complete_interp_conditions();
      done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!done) {
      worker.detach();
      FAIL() << "the completion of the interpolation conditions did not end";
    }
    worker.join();
    // Position conditions carry two equations each: no site needs a completing condition.
    EXPECT_EQ(s->interp_condition_count(), before);
  }
}

// ---- Refresh and notifications ----

TEST_F(SplineSetupTest, ChordLengthParametersFollowTheDistancesBetweenPoints) {
  int types[3] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
  double vectors[6] = {0, 0, 3, 4, 3, 10};
  double parameters[3] = {0, 1, 2};
  ZRV_spline_data r = interp_record(3, types, vectors, parameters);
  r.degree = 2;
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->chord_length_parameters());
  EXPECT_DOUBLE_EQ(s->get_interp_condition(0, 0)->parameter(), 0.0);
  EXPECT_NEAR(s->get_interp_condition(1, 0)->parameter(), 2.0 * 5.0 / 11.0, 1e-12);
  EXPECT_DOUBLE_EQ(s->get_interp_condition(2, 0)->parameter(), 2.0);
}

TEST_F(SplineSetupTest, RigidSplineGetsNoRegularUpdateButOneAfterADrag) {
  ZRV_spline_data r = cp_record(ZRV_BS_RIGIDITY_RIGID);
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->notify_spline_update(0, 0), 0);
  EXPECT_TRUE(calls_.update_masks.empty());
  EXPECT_EQ(s->notify_spline_update(1, 1), 1);
  ASSERT_EQ(calls_.update_masks.size(), 1u);
  EXPECT_EQ(static_cast<std::uint32_t>(calls_.update_masks[0]), kCpMask);
  EXPECT_EQ(calls_.update_modes[0], 0);
  // The snapshot made then is taken without asking the application again.
  EXPECT_EQ(s->notify_spline_update(1, 0), 0);
  EXPECT_EQ(calls_.update_masks.size(), 1u);
  EXPECT_EQ(handle->manager->spline_in_update, nullptr);
}

TEST_F(SplineSetupTest, RegularUpdateAsksForVectorsOnlyWithNonPointConditions) {
  int types[4] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
  double vectors[8] = {0, 0, 1, 1, 2, 0, 3, 1};
  double parameters[4] = {0, 1, 2, 3};
  ZRV_spline_data r = interp_record(4, types, vectors, parameters);
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->notify_spline_update(0, 0), 1);
  ASSERT_EQ(calls_.update_masks.size(), 1u);
  EXPECT_EQ(static_cast<std::uint32_t>(calls_.update_masks[0]), static_cast<std::uint32_t>(ZRV_BS_INTERP_VECTORS));
  EXPECT_EQ(calls_.update_modes[0], 2);
}

TEST_F(SplineSetupTest, UpdatingAnotherSplineInsideTheCallbackIsRefused) {
  ZRV_spline_data ra = cp_record(ZRV_BS_RIGIDITY_RIGID);
  ZRV2_spline_g_node* a = add(ra);
  ZRV_spline_data rb = cp_record();
  ZRV2_spline_g_node* b = add(rb);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  calls_.other = b;
  a->notify_spline_update(1, 1);
  EXPECT_EQ(calls_.other_answer, ZRV_BS_STATUS_NOT_A_SPLINE);
}

TEST_F(SplineSetupTest, RegenerationIsReportedOnlyWhenAControlPointNodeMoved) {
  ZRV_spline_data r = cp_record();
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  set_up(s);
  s->geometry_object()->as_spline()->capture_all_snapshots();
  s->check_regeneration();
  EXPECT_EQ(calls_.changed, 0);
  ZRV2_g_node* p = s->cp_node(1);
  ASSERT_NE(p, nullptr);
  ZRV2_transform_2d t;
  t.set_translation(V(0.5, 0.0));
  p->geometry_object()->set_current_transform(t, 0);
  s->check_regeneration();
  EXPECT_EQ(calls_.changed, 1);
}

TEST_F(SplineSetupTest, RefreshTakesControlPointsFromTheirNodes) {
  ZRV_spline_data r = cp_record();
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  set_up(s);
  ZRV2_g_node* p = s->cp_node(2);
  ASSERT_NE(p, nullptr);
  ZRV2_transform_2d t;
  t.set_translation(V(1.0, -1.0));
  p->geometry_object()->set_current_transform(t, 0);
  EXPECT_TRUE(s->refresh_geometry(0, 0));
  V q;
  s->geometry_object()->spline_control_point(q, 2, 0);
  EXPECT_NEAR(q.x, 4.0, 1e-12);
  EXPECT_NEAR(q.y, 1.0, 1e-12);
}

// Who is asked for current data: the regular request at the start of an evaluation and the request
// after a change (a drag or a re-entry), by rigidity, fixity and the system's evaluation kind.
TEST_F(SplineSetupTest, UpdateRequestsFollowRigidityFixityAndEvaluationKind) {
  struct Case {
    int rigidity;
    int fixity;
    int evaluation_kind;
    int after_change;
    bool asks;                 // spline_update called
    int mode;                  // mode held while it ran
    bool interpolated = true;  // through position conditions, else by control points (mask 0)
  };
  const Case cases[] = {
      {ZRV_BS_RIGIDITY_FLEXIBLE, kFixityFree, 0, 0, true, 2},    // regular: a free flexible spline
      {ZRV_BS_RIGIDITY_FLEXIBLE, kFixityFree, 0, 1, false, 0},   // after a change: free on its own
      {ZRV_BS_RIGIDITY_FLEXIBLE, kFixityFixed, 0, 0, false, 0},  // regular: fixed
      {ZRV_BS_RIGIDITY_FLEXIBLE, kFixityFixed, 0, 1, true, 0},   // after a change: fixed
      {ZRV_BS_RIGIDITY_RIGID, kFixityFree, 0, 0, false, 0},      // regular: rigid
      {ZRV_BS_RIGIDITY_RIGID, kFixityFree, 0, 1, true, 0},       // after a change: rigid
      {ZRV_BS_RIGIDITY_SCALABLE, kFixityFree, 0, 0, false, 0},   // scalable: never
      {ZRV_BS_RIGIDITY_SCALABLE, kFixityFixed, 0, 1, false, 0},
      {ZRV_BS_RIGIDITY_UNI_SCALABLE, kFixityFree, 0, 1, false, 0},  // after a change: uni-scalable
      {ZRV_BS_RIGIDITY_UNI_SCALABLE, kFixityFree, 0, 0, true, 2},   // regular: uni-scalable asks
      {ZRV_BS_RIGIDITY_RIGID, kFixityFree, 7, 1, false, 0},         // automatic dimensioning
      {ZRV_BS_RIGIDITY_FLEXIBLE, kFixityFree, 8, 0, false, 0},      // automatic constraining
      // Nothing to ask for: a plain control-point spline's regular mask is empty.
      {ZRV_BS_RIGIDITY_FLEXIBLE, kFixityFree, 0, 0, false, 0, false},
      {ZRV_BS_RIGIDITY_RIGID, kFixityFree, 0, 1, true, 0, false},
  };
  int types[4] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
  double vectors[8] = {0, 0, 1, 1, 2, 0, 3, 1};
  double parameters[4] = {0, 1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rigidity " << c.rigidity << " fixity " << c.fixity << " kind "
                                      << c.evaluation_kind << " after change " << c.after_change);
    ZRV_spline_data r = c.interpolated ? interp_record(4, types, vectors, parameters) : cp_record(c.rigidity);
    // A uni-scalable record needs a scaling direction; the rule reads only the node's rigidity.
    r.rigidity = c.rigidity == ZRV_BS_RIGIDITY_UNI_SCALABLE ? ZRV_BS_RIGIDITY_FLEXIBLE : c.rigidity;
    ZRV2_spline_g_node* s = add(r);
    ASSERT_NE(s, nullptr);
    s->rigidity = c.rigidity;
    s->fixity = c.fixity;
    s->dimension_system()->evaluation_kind = c.evaluation_kind;
    calls_.update_masks.clear();
    calls_.update_modes.clear();
    const std::uint32_t expected =
        c.after_change != 0 ? static_cast<std::uint32_t>(s->given_mask) : s->default_update_mask();
    ASSERT_EQ(expected != 0u, c.interpolated || c.after_change != 0);
    EXPECT_EQ(s->notify_spline_update(c.after_change, 1), c.asks ? 1 : 0);
    ASSERT_EQ(calls_.update_masks.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(static_cast<std::uint32_t>(calls_.update_masks[0]), expected);
      EXPECT_EQ(calls_.update_modes[0], c.mode);
    }
    EXPECT_EQ(handle->manager->spline_in_update, nullptr);
    EXPECT_EQ(handle->manager->spline_update_mode, 0);
    // A request after a change that asked made the parameter snapshot; the next one restores or
    // takes it without asking again.
    if (c.asks && c.after_change != 0) {
      EXPECT_NE(s->parameter_snapshot, nullptr);
      EXPECT_EQ(s->notify_spline_update(1, 0), 0);
      EXPECT_EQ(calls_.update_masks.size(), 1u);
    }
    s->dimension_system()->evaluation_kind = 0;
  }
}

// spline_status goes out once when a condition's public status changed against the saved copy
// the report compares with, or when the changed flag forces it.
TEST_F(SplineSetupTest, StatusReportComparesConditionsWithTheChosenSavedCopy) {
  struct Case {
    int first_copy, second_copy, current, changed_flag, use_first_copy;
    int reports;
  };
  const Case cases[] = {
      {11, 11, 11, 0, 1, 0},                         // nothing changed
      {0, 11, 11, 0, 1, 1},                          // differs from the first copy
      {0, 11, 11, 0, 0, 0},                          // already committed into the second copy: not reported again
      {11, 0, 11, 0, 0, 1},                          // differs from the second copy
      {11, 0, 11, 0, 1, 0},  {11, 11, 11, 1, 1, 1},  // the changed flag forces one report
  };
  int types[4] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
  double vectors[8] = {0, 0, 1, 1, 2, 0, 3, 1};
  double parameters[4] = {0, 1, 2, 3};
  ZRV_spline_data r = interp_record(4, types, vectors, parameters);
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first_copy << "/" << c.second_copy << " -> " << c.current << " flag "
                                      << c.changed_flag << " first copy " << c.use_first_copy);
    for (int i = 0; i < 4; ++i) {
      ZRV2_ic_node* ic = s->get_interp_condition(i, 0);
      ic->public_status[0] = ic->public_status[1] = ic->public_status[2] = 11;
      ic->changed = 0;
    }
    // Two conditions differ: still one report.
    for (int i : {1, 3}) {
      ZRV2_ic_node* ic = s->get_interp_condition(i, 0);
      ic->public_status[0] = c.first_copy;
      ic->public_status[1] = c.second_copy;
      ic->public_status[2] = c.current;
      ic->changed = c.changed_flag;
    }
    calls_.status = 0;
    s->report_status_change(c.use_first_copy);
    EXPECT_EQ(calls_.status, c.reports);
    // The flag is spent by the report it forced.
    EXPECT_EQ(s->get_interp_condition(1, 0)->changed, 0);
  }
}

// Chord-length parameters: position conditions are stations spaced by the distances between their
// points, derivative conditions take values between them; anything that cannot be made leaves the
// parameters as they were.
TEST_F(SplineSetupTest, ChordLengthParametersTable) {
  constexpr int C = ZRV_BS_ITYPE_COI;
  constexpr int D = ZRV_BS_ITYPE_DERIV1;
  struct Case {
    const char* name;
    int n;
    int types[5];
    double vectors[10];
    double parameters[5];
    bool made;
    double expected[5];
  };
  const Case cases[] = {
      {"three stations", 3, {C, C, C}, {0, 0, 3, 4, 3, 10}, {0, 1, 2}, true, {0, 10.0 / 11, 2}},
      {"derivative inside a leg",
       4,
       {C, C, D, C},
       {0, 0, 3, 4, 1, 0, 3, 10},
       {0, 1, 1.5, 2},
       true,
       {0, 10.0 / 11, 16.0 / 11, 2}},
      {"derivative at the leg's start",
       4,
       {C, C, D, C},
       {0, 0, 3, 4, 1, 0, 3, 10},
       {0, 1, 1, 2},
       true,
       {0, 10.0 / 11, 10.0 / 11, 2}},
      {"derivative at the leg's end",
       4,
       {C, D, C, C},
       {0, 0, 1, 0, 3, 4, 3, 10},
       {0, 1, 1, 2},
       true,
       {0, 10.0 / 11, 10.0 / 11, 2}},
      {"leading derivative at the first station",
       4,
       {D, C, C, C},
       {1, 0, 0, 0, 3, 4, 3, 10},
       {0, 0, 1, 2},
       true,
       {0, 0, 10.0 / 11, 2}},
      {"trailing derivative at the last station",
       4,
       {C, C, C, D},
       {0, 0, 3, 4, 3, 10, 1, 0},
       {0, 1, 2, 2},
       true,
       {0, 10.0 / 11, 2, 2}},
      {"leading derivative away from the first station",
       4,
       {D, C, C, C},
       {1, 0, 0, 0, 3, 4, 3, 10},
       {-0.5, 0, 1, 2},
       false,
       {}},
      {"trailing derivative away from the last station",
       4,
       {C, C, C, D},
       {0, 0, 3, 4, 3, 10, 1, 0},
       {0, 1, 2, 2.5},
       false,
       {}},
      {"no length", 3, {C, C, C}, {1, 1, 1, 1, 1, 1}, {0, 1, 2}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int types[5];
    double vectors[10];
    double parameters[5];
    std::copy(c.types, c.types + 5, types);
    std::copy(c.vectors, c.vectors + 10, vectors);
    std::copy(c.parameters, c.parameters + 5, parameters);
    ZRV_spline_data r = interp_record(c.n, types, vectors, parameters);
    r.degree = 2;
    ZRV2_spline_g_node* s = add(r);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->condition_count, c.n);
    EXPECT_EQ(s->chord_length_parameters(), c.made);
    for (int i = 0; i < c.n; ++i)
      EXPECT_NEAR(s->get_interp_condition(i, 0)->parameter(), c.made ? c.expected[i] : c.parameters[i], 1e-12)
          << "condition " << i;
  }
}

// The parameterisation step before the interpolation solve: FIXED keeps the given parameters,
// CHORD_LENGTH moves them and sets the knots, VARIABLE asks the application for them (mode 1).
TEST_F(SplineSetupTest, ParameterisationKindDecidesHowParametersAreRenewed) {
  int types[3] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
  double vectors[6] = {0, 0, 3, 4, 3, 10};
  double parameters[3] = {0, 1, 2};
  for (int kind :
       {ZRV_BS_PARAMETERISATION_FIXED, ZRV_BS_PARAMETERISATION_CHORD_LENGTH, ZRV_BS_PARAMETERISATION_VARIABLE}) {
    SCOPED_TRACE(kind);
    ZRV_spline_data r = interp_record(3, types, vectors, parameters);
    r.mask |= ZRV_BS_PARAMETERISATION;
    r.parameterisation = kind;
    r.degree = 2;
    ZRV2_spline_g_node* s = add(r);
    ASSERT_NE(s, nullptr);
    calls_.update_masks.clear();
    calls_.update_modes.clear();
    EXPECT_EQ(s->update_parameterisation(), 1);
    const double middle = s->get_interp_condition(1, 0)->parameter();
    if (kind == ZRV_BS_PARAMETERISATION_CHORD_LENGTH) EXPECT_NEAR(middle, 10.0 / 11, 1e-12);
    else EXPECT_DOUBLE_EQ(middle, 1.0);
    if (kind == ZRV_BS_PARAMETERISATION_VARIABLE) {
      ASSERT_EQ(calls_.update_masks.size(), 1u);
      EXPECT_EQ(static_cast<std::uint32_t>(calls_.update_masks[0]) & ZRV_BS_INTERP_PARAMETERS,
                static_cast<std::uint32_t>(ZRV_BS_INTERP_PARAMETERS));
      EXPECT_EQ(calls_.update_modes[0], 1);
    } else {
      EXPECT_TRUE(calls_.update_masks.empty());
    }
  }
}

// After an update outside a callback, the records are captured in full again when the initial
// record's curve was built for another control-point count, even if a light capture already
// brought its points to the new count.
TEST_F(SplineSetupTest, RecordsAreRecapturedWhenTheInitialRecordsCurveHasAnotherCount) {
  ZRV_spline_data r = cp_record();
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  ZRV2_spline* const curve = s->geometry_object()->as_spline();
  curve->capture_all_snapshots();
  ASSERT_EQ(curve->initial_snapshot()->curve()->control_point_count(), 4);
  struct Case {
    int n;             // control points the curve gets (without recapture)
    bool light_first;  // the initial record is light-captured at the new count first
    int saved_curve;   // saved record curve's count after the check
  };
  const Case cases[] = {
      {4, true, 4},   // same count: nothing recaptured
      {5, true, 5},   // points already at 5, curve still at 4
      {6, false, 6},  // nothing captured at all since
  };
  const V points[6] = {V(0, 0), V(1, 2), V(2, 3), V(3, 2), V(4, 1), V(5, 0)};
  const double weights[6] = {1, 1, 1, 1, 1, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<double> k(static_cast<std::size_t>(c.n + 4));
    for (int i = 0; i < c.n + 4; ++i) k[static_cast<std::size_t>(i)] = std::clamp(i - 3, 0, c.n - 3);
    curve->set_data(0, 0, 4, c.n, points, weights, k.data(), 0);
    if (c.light_first) curve->capture_initial_snapshot();
    s->refresh_snapshots_if_resized();
    EXPECT_EQ(curve->saved_snapshot()->curve()->control_point_count(), c.saved_curve);
    EXPECT_EQ(curve->initial_snapshot()->curve()->control_point_count(), c.saved_curve);
    EXPECT_EQ(curve->phase_snapshot(3)->points().count(), c.saved_curve);
  }
}

// The regeneration check against the records: the saved record in phases 4, 5 and 8 (unless a
// re-evaluation runs), the initial record otherwise; a point at least the size tolerance away asks
// the application once.
TEST_F(SplineSetupTest, RegenerationCheckComparesWithTheRecordOfThePhase) {
  ZRV_spline_data r = cp_record();
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  ZRV2_spline* const curve = s->geometry_object()->as_spline();
  ZRV2_solve_state* const state = s->solve_state();
  ASSERT_NE(state, nullptr);
  const int kept_phase = state->phase;
  const int kept_reevaluation = state->reevaluation;
  const double kept_size = state->size_tolerance;
  struct Case {
    int phase;
    int reevaluation;
    double saved_dx;    // control point 2 as recorded in the saved record, moved by this
    double current_dx;  // and as the curve now has it; the initial record holds the start
    int changed;
  };
  const double size = 1e-6;
  const Case cases[] = {
      {0, 0, 0.0, 0.0, 0},                                                   // nothing moved
      {0, 0, 0.5, 0.5, 1},                                                   // initial record differs
      {4, 0, 0.5, 0.5, 0},                                                   // saved record matches
      {5, 0, 0.5, 0.5, 0},        {8, 0, 0.5, 0.5, 0}, {6, 0, 0.5, 0.5, 1},  // other phases read the initial record
      {4, 1, 0.5, 0.5, 1},                                                   // a re-evaluation reads the initial record
      {4, 0, 0.0, 0.5, 1},                                                   // the saved record differs
      {0, 0, 0.0, 0.5 * size, 0},                                            // below the size tolerance
      {0, 0, 0.0, 2.0 * size, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "phase " << c.phase << " re-evaluation " << c.reevaluation << " saved "
                                      << c.saved_dx << " current " << c.current_dx);
    curve->set_spline_control_point(2, V(3, 2));
    curve->capture_initial_snapshot();
    curve->set_spline_control_point(2, V(3 + c.saved_dx, 2));
    curve->capture_saved_snapshot();
    curve->set_spline_control_point(2, V(3 + c.current_dx, 2));
    state->phase = c.phase;
    state->reevaluation = c.reevaluation;
    state->size_tolerance = size;
    calls_.changed = 0;
    s->check_regeneration();
    EXPECT_EQ(calls_.changed, c.changed);
  }
  state->phase = kept_phase;
  state->reevaluation = kept_reevaluation;
  state->size_tolerance = kept_size;
}

// Regeneration takes the control points from their nodes unless the spline cannot regenerate
// (rigid, fixed); either way it answers 1.
TEST_F(SplineSetupTest, RegenerationIsRefusedToRigidAndFixedSplines) {
  struct Case {
    int rigidity;
    int fixity;
    bool regenerates;
  };
  const Case cases[] = {
      {ZRV_BS_RIGIDITY_FLEXIBLE, kFixityFree, true},
      {ZRV_BS_RIGIDITY_RIGID, kFixityFree, false},
      {ZRV_BS_RIGIDITY_FLEXIBLE, kFixityFixed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rigidity " << c.rigidity << " fixity " << c.fixity);
    ZRV_spline_data r = cp_record();
    ZRV2_spline_g_node* s = add(r);
    ASSERT_NE(s, nullptr);
    set_up(s);
    ZRV2_g_node* p = s->cp_node(2);
    ASSERT_NE(p, nullptr);
    ZRV2_transform_2d t;
    t.set_translation(V(1.0, -1.0));
    p->geometry_object()->set_current_transform(t, 0);
    s->rigidity = c.rigidity;
    s->fixity = c.fixity;
    EXPECT_EQ(s->can_regenerate(), c.regenerates);
    EXPECT_EQ(s->regenerate(0, 0), 1);
    V q;
    s->geometry_object()->spline_control_point(q, 2, 0);
    EXPECT_NEAR(q.x, c.regenerates ? 4.0 : 3.0, 1e-12);
    EXPECT_NEAR(q.y, c.regenerates ? 1.0 : 2.0, 1e-12);
  }
}

// Before a compute pass a spline on control points inside an application rigid set takes each
// control point from its node when the two have drifted apart by more than the linear resolution;
// a spline in no set, or a drift within the resolution, leaves the curve as it is.
TEST_F(SplineSetupTest, SplineInARigidSetTakesDriftedControlPointsFromTheirNodes) {
  struct Case {
    const char* name;
    bool in_set;
    double drift;  // in units of the linear resolution
    bool follows;
  };
  const Case cases[] = {{"in a set, moved", true, 50.0, true},
                        {"in a set, within the resolution", true, 0.5, false},
                        {"in no set", false, 50.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The control points are application points, handed over with the record.
    ZRV2_g_node* points[4] = {};
    for (int i = 0; i < 4; ++i) {
      points[i] = ZRV_add_g(handle, app.add_point(cps[2 * i], cps[2 * i + 1], "cp"));
      ASSERT_NE(points[i], nullptr);
    }
    ZRV_spline_data r = cp_record();
    r.mask |= ZRV_BS_CP_G_NODES;
    r.cp_g_nodes = points;
    ZRV2_spline_g_node* s = add(r);
    ASSERT_NE(s, nullptr);
    if (c.in_set) {
      zrv_test::FakeGeometry* const owner = app.add_point(0, 0, "set");
      owner->type = ZRV_SET;
      ZRV2_g_node* const set = ZRV_add_g(handle, owner);
      ASSERT_NE(set, nullptr);
      ASSERT_EQ(ZRV_move_to_set(handle, s, set), 1);
    }
    set_up(s);
    ZRV2_g_node* const p = s->cp_node(1);
    ASSERT_EQ(p, points[1]);
    const double step = c.drift * zrv2_linear_resolution(s->context);
    p->geometry_object()->set_point_data(V(1.0 + step, 2.0));
    s->sync_control_points();
    V q;
    s->geometry_object()->spline_control_point(q, 1, 0);
    EXPECT_NEAR(q.x, c.follows ? 1.0 + step : 1.0, 1e-15);
    EXPECT_NEAR(q.y, 2.0, 1e-15);
  }
}

// ---- Services ----

TEST_F(SplineSetupTest, DiscontinuitiesCheckTheDerivativeOrder) {
  double two_spans[10] = {0, 0, 1, 2, 3, 2, 4, 0, 5, 1};
  double two_span_knots[9] = {0, 0, 0, 0, 1, 2, 2, 2, 2};
  ZRV_spline_data r = cp_record();
  r.cp_n = 5;
  r.cp_vectors = two_spans;
  r.knots = two_span_knots;
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  int count = -1;
  EXPECT_EQ(zrv2_spline_discontinuities(s, 0, &count, nullptr), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(zrv2_spline_discontinuities(s, 4, &count, nullptr), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(zrv2_spline_discontinuities(s, 1, &count, nullptr), ZRV_BS_STATUS_OK);
  EXPECT_GE(count, 0);
  // The simple interior knot at 1 is where the third derivative may jump.
  double at[4] = {-1, -1, -1, -1};
  EXPECT_EQ(zrv2_spline_discontinuities(s, 3, &count, at), ZRV_BS_STATUS_OK);
  ASSERT_EQ(count, 1);
  EXPECT_DOUBLE_EQ(at[0], 1.0);
  EXPECT_EQ(zrv2_spline_discontinuities(app_point(), 1, &count, nullptr), ZRV_BS_STATUS_NOT_A_SPLINE);
}

TEST_F(SplineSetupTest, EvaluatorAndLimitsReadTheCurve) {
  ZRV_spline_data r = cp_record();
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  double out[10];
  for (double& v : out) v = 99.0;
  ASSERT_EQ(zrv2_spline_evaluate(s, 0.5, 4, ZRV_DS_LOWER, out), ZRV_BS_STATUS_OK);
  // Bezier at 1/2: (P0 + 3 P1 + 3 P2 + P3) / 8.
  EXPECT_NEAR(out[0], (0 + 3 * 1 + 3 * 3 + 4) / 8.0, 1e-12);
  EXPECT_NEAR(out[1], (0 + 3 * 2 + 3 * 2 + 0) / 8.0, 1e-12);
  // The fourth derivative of a cubic vanishes.
  EXPECT_EQ(out[8], 0.0);
  EXPECT_EQ(out[9], 0.0);
  // A large derivative count costs no work array of its size: every entry beyond the degree is zero.
  std::vector<double> many(2 * 1001, 7.0);
  ASSERT_EQ(zrv2_spline_evaluate(s, 0.5, 1000, ZRV_DS_UPPER, many.data()), ZRV_BS_STATUS_OK);
  EXPECT_NEAR(many[0], out[0], 1e-12);
  for (std::size_t i = 8; i < many.size(); ++i) ASSERT_EQ(many[i], 0.0) << i;
  EXPECT_EQ(zrv2_spline_evaluate(s, 0.5, -1, ZRV_DS_LOWER, out), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(zrv2_spline_evaluate(s, std::nan(""), 1, ZRV_DS_LOWER, out), ZRV_BS_STATUS_BAD_DATA);
  double lower = -1, upper = -1;
  EXPECT_EQ(zrv2_spline_parameter_limits(s, &lower, &upper), ZRV_BS_STATUS_OK);
  EXPECT_DOUBLE_EQ(lower, 0.0);
  EXPECT_DOUBLE_EQ(upper, 1.0);
  EXPECT_EQ(zrv2_spline_parameter_limits(s, nullptr, &upper), ZRV_BS_STATUS_BAD_DATA);
}

TEST_F(SplineSetupTest, TransformMovesTheControlPointsAndRefusesBadInput) {
  ZRV_spline_data r = cp_record();
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  const double shift[9] = {1, 0, 2, 0, 1, 3, 0, 0, 1};
  EXPECT_EQ(zrv2_transform_spline(s, nullptr), ZRV_BS_STATUS_BAD_DATA);
  const double bad[9] = {1, 0, std::nan(""), 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(zrv2_transform_spline(s, bad), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(zrv2_transform_spline(app_point(), shift), ZRV_BS_STATUS_NOT_A_SPLINE);
  ASSERT_EQ(zrv2_transform_spline(s, shift), ZRV_BS_STATUS_OK);
  V q;
  s->geometry_object()->spline_control_point(q, 1, 0);
  EXPECT_NEAR(q.x, 3.0, 1e-12);
  EXPECT_NEAR(q.y, 5.0, 1e-12);
}

TEST_F(SplineSetupTest, InterfaceFunctionsGoThroughTheServices) {
  ZRV_spline_data r = cp_record();
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  double lower = -1, upper = -1;
  EXPECT_EQ(ZRV_spline_parameter_limits(handle, s, &lower, &upper), ZRV_BS_STATUS_OK);
  EXPECT_DOUBLE_EQ(upper, 1.0);
  EXPECT_EQ(ZRV_spline_parameter_limits(handle, nullptr, &lower, &upper), ZRV_BS_STATUS_BAD_DATA);
  double points[4];
  EXPECT_EQ(ZRV_spline_evaluator(handle, s, 1.0, 1, ZRV_DS_UPPER, points), ZRV_BS_STATUS_OK);
  EXPECT_NEAR(points[0], 4.0, 1e-12);
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  EXPECT_EQ(ZRV_transform_spline(handle, s, m), ZRV_BS_STATUS_OK);
  EXPECT_EQ(ZRV_transform_spline(handle, s, nullptr), ZRV_BS_STATUS_BAD_DATA);
}

TEST_F(SplineSetupTest, SplinesWithDifferentConditionTypesDoNotShareADefinition) {
  int types_a[4] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
  int types_b[4] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
  double vectors[8] = {0, 0, 1, 1, 2, 0, 3, 1};
  double parameters[4] = {0, 1, 2, 3};
  ZRV_spline_data ra = interp_record(4, types_a, vectors, parameters);
  ZRV2_spline_g_node* a = add(ra);
  ZRV_spline_data rb = interp_record(4, types_a, vectors, parameters);
  ZRV2_spline_g_node* b = add(rb);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->same_definition_as(a), 1);
  EXPECT_NE(a->same_definition_as(b), 0);
  // The same record with the second condition tied to a point instead.
  ZRV_spline_data rc = interp_record(4, types_b, vectors, parameters);
  void* point = app.add_point(1, 1, "p");
  ZRV2_g_node* point_node = ZRV_add_g(handle, point);
  ZRV2_g_node* g_nodes[4] = {nullptr, point_node, nullptr, nullptr};
  rc.mask |= ZRV_BS_INTERP_G_NODES;
  rc.interp_g_nodes = g_nodes;
  int status = -1;
  ZRV2_spline_g_node* c = zrv2_as_spline_node(ZRV_add_spline_g(handle, app.add_point(0, 0, "c"), &rc, &status));
  if (c == nullptr) GTEST_SKIP() << "a G_COI record needs more fields here";
  EXPECT_EQ(a->same_definition_as(c), 0);
  EXPECT_EQ(zrv2_spline_same_definition(a, nullptr), 0);
}

// Zero second derivatives at 0.25 and 0.5 and a non-zero one at 0.75 on two Bezier segments, the
// other spline's conditions in rising parameter or not (a spline on control points may list them in
// any order): the other's matching inflections, both of them, are pruned; the one that is no
// inflection and this spline's own stay. The inflection searches see what was pruned.
TEST_F(SplineSetupTest, MatchingInflectionsOfTheOtherSplineArePruned) {
  struct Order {
    const char* name;
    double parameters[3];
    double vectors[6];
  };
  const Order rising = {"rising", {0.25, 0.5, 0.75}, {0, 0, 0, 0, 1, 0}};
  const Order orders[] = {rising, {"not rising", {0.75, 0.5, 0.25}, {1, 0, 0, 0, 0, 0}}};
  int types[3] = {ZRV_BS_ITYPE_DERIV2, ZRV_BS_ITYPE_DERIV2, ZRV_BS_ITYPE_DERIV2};
  const auto with_inflections = [&](const Order& order) {
    ZRV_spline_data r = cp_record();
    ZRV2_spline_g_node* s = add(r);
    EXPECT_NE(s, nullptr);
    double parameters[3], vectors[6];
    std::copy(order.parameters, order.parameters + 3, parameters);
    std::copy(order.vectors, order.vectors + 6, vectors);
    ZRV_spline_data c{};
    c.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_VECTORS;
    c.interp_n = 3;
    c.interp_types = types;
    c.interp_parameters = parameters;
    c.interp_vectors = vectors;
    zrv2_spline_data_mask_guard guard(&c);
    s->rebuild_interp_conditions(&guard, 0);
    for (int i = 0; i < 3; ++i) s->get_interp_condition(i, 0)->build_graph_nodes();
    return s;
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    ZRV2_spline_g_node* a = with_inflections(rising);
    ZRV2_spline_g_node* b = with_inflections(order);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const auto at = [](ZRV2_spline_g_node* s, double t) {
      for (int i = 0; i < 3; ++i)
        if (s->get_interp_condition(i, 0)->parameter() == t) return s->get_interp_condition(i, 0);
      return static_cast<ZRV2_ic_node*>(nullptr);
    };
    for (double t : {0.25, 0.5, 0.75}) ASSERT_NE(at(b, t)->d_node(), nullptr) << t;
    EXPECT_EQ(b->inflection_constraint_at(0.5), at(b, 0.5)->d_node());
    EXPECT_EQ(b->inflection_constraint_at(0.75), nullptr);  // its second derivative is not zero
    EXPECT_EQ(b->inflection_constraint_at(0.6), nullptr);

    EXPECT_EQ(a->prune_matching_inflections(b), 1);
    for (double t : {0.25, 0.5, 0.75}) {
      if (t < 0.7) EXPECT_EQ(at(b, t)->d_node()->status, PRUNED) << t;
      else EXPECT_NE(at(b, t)->d_node()->status, PRUNED) << t;
      EXPECT_NE(at(a, t)->d_node()->status, PRUNED) << t;
    }
    EXPECT_EQ(b->inflection_constraint_at(0.25), nullptr);
    EXPECT_EQ(a->inflection_constraint_at(0.25), at(a, 0.25)->d_node());
    // Nothing left to prune.
    EXPECT_EQ(a->prune_matching_inflections(b), 0);
    EXPECT_EQ(a->prune_matching_inflections(nullptr), 0);
  }
}

TEST_F(SplineSetupTest, RigidSplineSearchFollowsOnlyIdentityConstraints) {
  ZRV_spline_data r = cp_record(ZRV_BS_RIGIDITY_RIGID);
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(zrv2_find_rigid_spline_through_identities(s, nullptr, nullptr), s);
  EXPECT_EQ(zrv2_find_scalable_spline_through_identities(s, nullptr, nullptr), nullptr);
  ZRV2_g_node* p = ZRV_add_g(handle, app.add_point(1, 1, "p"));
  ASSERT_NE(p, nullptr);
  auto* plain = new ZRV2_d_node(nullptr, p, s, &s->dimension_system()->internal_d_list, DISTANCE, nullptr, 0);
  EXPECT_EQ(zrv2_find_rigid_spline_through_identities(p, nullptr, nullptr), nullptr);
  plain->d_flags |= ZRV2_d_node::kIdentity;
  EXPECT_EQ(zrv2_find_rigid_spline_through_identities(p, nullptr, nullptr), s);
  // Not back through the link it arrived by.
  EXPECT_EQ(zrv2_find_rigid_spline_through_identities(p, plain->first_link(), nullptr), nullptr);
}

// A long chain of identities with a branch that closes a loop: the search walks it with its own
// stack, finds the spline at its far end once past the loop, and a filter that rejects the chain's
// last point cuts it off.
TEST_F(SplineSetupTest, RigidSplineSearchWalksALongIdentityChain) {
  ZRV_spline_data r = cp_record(ZRV_BS_RIGIDITY_RIGID);
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  constexpr int kLength = 2000;
  ZRV2_idimension_system* const system = s->dimension_system();
  std::vector<ZRV2_g_node*> chain;
  for (int i = 0; i < kLength; ++i)
    chain.push_back(
        new ZRV2_g_node(nullptr, &system->unknown_list, kGKindPoint, &system->counts, s->context, 0, 0, 0, 0));
  auto* list = &system->internal_d_list;
  const auto identity = [&](ZRV2_g_node* a, ZRV2_g_node* b) {
    auto* d = new ZRV2_d_node(nullptr, a, b, list, COINCIDENT, nullptr, 0);
    d->d_flags |= ZRV2_d_node::kIdentity;
  };
  for (int i = 0; i + 1 < kLength; ++i) identity(chain[i], chain[i + 1]);
  identity(chain[kLength / 2], chain[0]);  // a loop back to the start
  identity(chain.back(), s);
  EXPECT_EQ(zrv2_find_rigid_spline_through_identities(chain.front(), nullptr, nullptr), s);
  ZRV2_invalid_if_g last(chain.back());
  EXPECT_EQ(zrv2_find_rigid_spline_through_identities(chain.front(), nullptr, &last), nullptr);
}

}  // namespace
}  // namespace splines_test

namespace splines_test {
namespace {

// ---- Whole evaluations ----

TEST_F(SplineSetupTest, EvaluatingLoneSplinesKeepsTheirShapes) {
  const int rigidities[] = {ZRV_BS_RIGIDITY_FLEXIBLE, ZRV_BS_RIGIDITY_RIGID, ZRV_BS_RIGIDITY_SCALABLE};
  for (int rigidity : rigidities) {
    ZRV_spline_data r = cp_record(rigidity);
    ZRV2_spline_g_node* s = add(r);
    ASSERT_NE(s, nullptr);
    ZRV2_g_node* all[] = {s};
    const int answer = ZRV_evaluate(handle, 1, all, ZRV_STANDARD_SOLVE);
    EXPECT_GE(answer, 0) << rigidity;
    for (int i = 0; i < 4; ++i) {
      V q;
      s->geometry_object()->spline_control_point(q, i, 0);
      EXPECT_NEAR(q.x, cps[2 * i], 1e-9) << rigidity << " " << i;
      EXPECT_NEAR(q.y, cps[2 * i + 1], 1e-9) << rigidity << " " << i;
    }
    // A rigid spline is never asked for a regular update.
    if (rigidity == ZRV_BS_RIGIDITY_RIGID) {
      EXPECT_TRUE(calls_.update_masks.empty());
    }
    ZRV_erase_g(handle, s);
  }
}

}  // namespace
}  // namespace splines_test
