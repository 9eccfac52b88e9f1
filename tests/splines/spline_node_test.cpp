// The spline geometry node: adding, replacing, updating and enquiring a spline through its data
// record, its interpolation conditions, the node's graph slots, and the graph nodes of conditions.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "geometry/curves/spline.h"
#include "manager/stack.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "profile/drag_to_position.h"
#include "splines/ic_node.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_g_node.h"
#include "sets/split_copies.h"
#include "graph/split_markers.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace splines_test {
namespace {

constexpr std::uint32_t kCpRecordMask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N |
                                        ZRV_BS_CP_VECTORS | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;

// Constraints of `kind` on the node's end links whose other end is not the node itself.
int constraints_of_kind(ZRV2_g_node* node, int kind) {
  int n = 0;
  zrv2_walk::for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == kind) ++n;
  });
  return n;
}

class SplineNodeTest : public ::testing::Test {
 protected:
  SplineNodeTest() { app.register_with(handle); }
  ~SplineNodeTest() override { ZRV_delete_dimension_system(handle); }

  ZRV2_manager_globals* ctx() const { return handle->manager->context; }

  // A cubic defined by four control points: RIGIDITY, PERIODICITY, DEGREE, CP_N, CP_VECTORS,
  // RATIONALITY and the eight knots of a Bezier segment.
  ZRV_spline_data cp_record() {
    ZRV_spline_data r{};
    r.mask = kCpRecordMask;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = cps;
    r.knots = knots;
    return r;
  }

  // A cubic through interpolation points given as vectors at the parameters.
  ZRV_spline_data interp_record(int n) {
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

  ZRV2_spline_g_node* add(ZRV_spline_data& r, int* status) {
    return zrv2_as_spline_node(ZRV_add_spline_g(handle, app.add_point(0, 0, "spline"), &r, status));
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  double cps[8] = {0, 0, 1, 2, 3, 2, 4, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  double vectors[12] = {0, 0, 1, 1, 2, 0, 3, 1, 4, 0, 5, 1};
  double parameters[7] = {0, 1, 2, 3, 4, 5, 6};
  int types[6] = {0, 0, 0, 0, 0, 0};
};

// ---- Adding and defaults ----

TEST_F(SplineNodeTest, AddedSplineKeepsTheRecordMaskAndDefaults) {
  ZRV_spline_data r = cp_record();
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(status, ZRV_BS_STATUS_OK);
  EXPECT_EQ(static_cast<std::uint32_t>(s->given_mask), kCpRecordMask);
  EXPECT_EQ(s->rigidity, ZRV_BS_RIGIDITY_FLEXIBLE);
  EXPECT_EQ(s->dependence, ZRV_BS_DEPENDENCE_CP);
  EXPECT_EQ(s->solving_mode, ZRV_BS_SOLVING_MODE_STANDARD);
  EXPECT_EQ(s->parameterisation, ZRV_BS_PARAMETERISATION_VARIABLE);
  EXPECT_EQ(s->scaling_centre_mode, ZRV_SCALING_CENTRE_DEFAULT);
  EXPECT_EQ(s->kind(), kGKindSpline);
  EXPECT_EQ(s->is_spline(), 1);
  EXPECT_EQ(s->cp_node_count(), 4);
  EXPECT_EQ(s->cp_freedoms.count(), 4);
  EXPECT_EQ(s->interp_condition_count(), 0);
  EXPECT_EQ(s->get_interp_condition_list(), nullptr);
}

TEST_F(SplineNodeTest, RecordWithTooFewControlPointsMakesNoNode) {
  ZRV_spline_data r = cp_record();
  r.cp_n = 3;
  int status = -1;
  EXPECT_EQ(add(r, &status), nullptr);
  EXPECT_EQ(status, ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(r.bad_mask, static_cast<unsigned>(ZRV_BS_CP_N));
}

TEST_F(SplineNodeTest, RigidityAndModeQueriesFollowTheFields) {
  ZRV_spline_data r = cp_record();
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  struct Case {
    int rigidity, dependence, solving_mode;
    int rigid0, rigid1, rigid3, interpolated, local;
  };
  const Case cases[] = {
      {ZRV_BS_RIGIDITY_RIGID, ZRV_BS_DEPENDENCE_INTERP, ZRV_BS_SOLVING_MODE_LOCAL, 1, 0, 0, 1, 1},
      {ZRV_BS_RIGIDITY_SCALABLE, ZRV_BS_DEPENDENCE_CP, ZRV_BS_SOLVING_MODE_STANDARD, 0, 1, 0, 0, 0},
      {ZRV_BS_RIGIDITY_UNI_SCALABLE, ZRV_BS_DEPENDENCE_INTERP, ZRV_BS_SOLVING_MODE_STANDARD, 0, 0, 0, 1, 0},
      {ZRV_BS_RIGIDITY_FLEXIBLE, ZRV_BS_DEPENDENCE_CP, ZRV_BS_SOLVING_MODE_LOCAL, 0, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    s->rigidity = c.rigidity;
    s->dependence = c.dependence;
    s->solving_mode = c.solving_mode;
    ZRV2_g_node* g = s;
    EXPECT_EQ(g->is_rigidity_0(), c.rigid0);
    EXPECT_EQ(g->is_rigidity_1(), c.rigid1);
    EXPECT_EQ(g->is_rigidity_3(), c.rigid3);
    EXPECT_EQ(g->is_interpolated_spline(), c.interpolated);
    EXPECT_EQ(g->is_local_solving_spline(), c.local);
    EXPECT_EQ(s->declared_cp_freedom(0), 0);
  }
}

// ---- Interpolation conditions ----

TEST_F(SplineNodeTest, ConditionsAreBuiltInIndexOrderAndGroupedByType) {
  types[0] = ZRV_BS_ITYPE_DERIV1;
  types[1] = ZRV_BS_ITYPE_COI;
  types[2] = ZRV_BS_ITYPE_CURVATURE;
  types[3] = ZRV_BS_ITYPE_COI;
  parameters[2] = 1.5;
  ZRV_spline_data r = interp_record(4);
  r.mask &= ~static_cast<unsigned>(ZRV_BS_INTERP_TYPES);
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  // Without types every condition is a COI.
  ASSERT_EQ(s->interp_condition_count(), 4);
  for (int i = 0; i < 4; ++i) {
    ZRV2_ic_node* c = s->get_interp_condition(i, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->index, i);
    EXPECT_EQ(c->type(), ZRV_BS_ITYPE_COI);
    EXPECT_EQ(c->spline(), s);
    EXPECT_DOUBLE_EQ(c->parameter(), parameters[i]);
  }
  EXPECT_EQ(s->get_interp_condition(4, 0), nullptr);
  EXPECT_EQ(s->get_interp_condition(-1, 1), nullptr);

  // Types given later: same mask and count, so the condition objects stay and take the new fields.
  ZRV2_ic_node* first = s->get_interp_condition(0, 0);
  ZRV_spline_data update{};
  update.mask = ZRV_BS_INTERP_TYPES;
  update.interp_types = types;
  zrv2_spline_data_mask_guard guard(&update);
  update.mask |= ZRV_BS_INTERP_N;
  update.interp_n = 4;
  s->given_mask = static_cast<std::int32_t>(update.mask);
  s->rebuild_interp_conditions(&guard, 0);
  s->sort_conditions_by_type();
  EXPECT_EQ(s->get_interp_condition(0, 0), first);
  EXPECT_EQ(first->type(), ZRV_BS_ITYPE_DERIV1);
  // By type: COI (1, 3), DERIV1 (0), CURVATURE (2).
  const int expected[] = {1, 3, 0, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s->get_interp_condition(i, 1)->index, expected[i]) << i;
}

TEST_F(SplineNodeTest, ZeroConditionsRemoveTheList) {
  ZRV_spline_data r = interp_record(4);
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->interp_condition_count(), 4);
  ZRV_spline_data none{};
  none.mask = ZRV_BS_INTERP_N;
  none.interp_n = 0;
  zrv2_spline_data_mask_guard guard(&none);
  s->rebuild_interp_conditions(&guard, 0);
  EXPECT_EQ(s->interp_condition_count(), 0);
  EXPECT_EQ(s->get_interp_condition_list(), nullptr);
  EXPECT_EQ(s->get_interp_condition(0, 0), nullptr);
}

TEST_F(SplineNodeTest, DirectionAndLengthAtOneParameterArePartners) {
  types[0] = ZRV_BS_ITYPE_COI;
  types[1] = ZRV_BS_ITYPE_DERIV1_DIR;
  types[2] = ZRV_BS_ITYPE_DERIV1_LEN;
  types[3] = ZRV_BS_ITYPE_DERIV1_DIR;
  types[4] = ZRV_BS_ITYPE_DERIV1_LEN;
  double t[6] = {0, 1, 1, 2, 3, 3};
  ZRV_spline_data r{};
  r.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_PARAMETERS;
  r.interp_n = 5;
  r.interp_types = types;
  r.interp_parameters = t;
  ZRV_spline_data base = cp_record();
  int status = -1;
  ZRV2_spline_g_node* s = add(base, &status);
  ASSERT_NE(s, nullptr);
  zrv2_spline_data_mask_guard guard(&r);
  s->rebuild_interp_conditions(&guard, 0);
  ASSERT_EQ(s->interp_condition_count(), 5);
  ZRV2_ic_node* c[5];
  for (int i = 0; i < 5; ++i) c[i] = s->get_interp_condition(i, 0);
  EXPECT_EQ(c[0]->partner, nullptr);
  EXPECT_EQ(c[1]->partner, c[2]);
  EXPECT_EQ(c[2]->partner, c[1]);
  // Direction at 2 and length at 3 are apart.
  EXPECT_EQ(c[3]->partner, nullptr);
  EXPECT_EQ(c[4]->partner, nullptr);
  // The same count again with the spline's own mask keeps the condition objects; the length at 1 is
  // now a point and the length at 3 moves to 2. The direction at 1 loses its partner, the one at 2
  // gains one.
  types[2] = ZRV_BS_ITYPE_COI;
  t[4] = 2;
  s->given_mask = static_cast<std::int32_t>(r.mask);
  zrv2_spline_data_mask_guard again(&r);
  s->rebuild_interp_conditions(&again, 0);
  ASSERT_EQ(s->get_interp_condition(1, 0), c[1]);
  EXPECT_EQ(c[1]->partner, nullptr);
  EXPECT_EQ(c[2]->partner, nullptr);
  EXPECT_EQ(c[3]->partner, c[4]);
  EXPECT_EQ(c[4]->partner, c[3]);
}

TEST_F(SplineNodeTest, PublicStatusOfConditionsWithoutConstraint) {
  ZRV_spline_data r = interp_record(4);
  r.mask &= ~static_cast<unsigned>(ZRV_BS_DEPENDENCE);
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  s->get_interp_condition(1, 0)->duration_ = ZRV_BS_IDURATION_REFRESH_ONLY;
  // A fixed spline defined by its control points: every condition is solved.
  s->fixity = kFixityFixed;
  s->update_interp_conditions();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s->get_interp_condition(i, 0)->public_status[2], D_SOLVED) << i;
  // An interpolated fixed spline maps its public geometry status.
  s->dependence = ZRV_BS_DEPENDENCE_INTERP;
  s->public_status = G_OVER_DEFINED;
  s->update_interp_conditions();
  EXPECT_EQ(s->get_interp_condition(0, 0)->public_status[2], D_OVER_DEFINED);
  s->public_status = G_NOT_CHANGED;
  s->update_interp_conditions();
  EXPECT_EQ(s->get_interp_condition(0, 0)->public_status[2], D_NOT_CHANGED);
}

TEST_F(SplineNodeTest, SolverAddedConditionsGoWithTheWorkingData) {
  ZRV_spline_data r = interp_record(4);
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ZRV2_ic_node* added = new ZRV2_ic_node(s->conditions, 1, ZRV_BS_ITYPE_DERIV1);
  added->solver_added = 1;
  s->rebuild_condition_array();
  s->sort_conditions_by_type();
  ASSERT_EQ(s->interp_condition_count(), 5);
  EXPECT_EQ(s->application_condition_count(), 4);
  s->release_working_data();
  EXPECT_EQ(s->interp_condition_count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s->get_interp_condition(i, 0)->solver_added, 0);
  EXPECT_EQ(s->conditions_by_type, nullptr);
}

// ---- Erasing defining nodes ----

TEST_F(SplineNodeTest, ErasingAControlPointNodeErasesTheSpline) {
  ZRV2_g_node* points[4];
  for (int i = 0; i < 4; ++i) points[i] = ZRV_add_g(handle, app.add_point(i, i % 2));
  ZRV2_g_node* other = ZRV_add_g(handle, app.add_point(9, 9));
  ZRV_spline_data r = cp_record();
  r.mask |= ZRV_BS_CP_G_NODES;
  r.cp_g_nodes = points;
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ZRV2_idimension_system* system = s->dimension_system();
  auto contains = [&](ZRV2_g_node* node) {
    bool found = false;
    for (ZRV2_node_list* list : {static_cast<ZRV2_node_list*>(&system->unknown_list)}) {
      ZRV2_node* n = list->head;
      if (n == nullptr) continue;
      do {
        found = found || n == node;
        n = n->next;
      } while (n != list->head);
    }
    return found;
  };
  EXPECT_EQ(s->cp_node(2), points[2]);
  ZRV_erase_g(handle, other);
  EXPECT_TRUE(contains(s));
  ZRV_erase_g(handle, points[2]);
  EXPECT_FALSE(contains(s));
  EXPECT_TRUE(contains(points[1]));
}

// ---- Enquiry and record checks ----

TEST_F(SplineNodeTest, EnquiryRefusesFieldsTheSplineCannotGive) {
  ZRV_spline_data r = cp_record();
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  double t[4];
  ZRV_spline_data q{};
  q.mask = ZRV_BS_INTERP_PARAMETERS;
  q.interp_parameters = t;
  EXPECT_EQ(ZRV_enquire_spline(handle, s, &q), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(q.bad_mask, static_cast<unsigned>(ZRV_BS_INTERP_PARAMETERS));
  // A missing array is named too.
  ZRV_spline_data missing{};
  missing.mask = ZRV_BS_CP_VECTORS;
  EXPECT_EQ(ZRV_enquire_spline(handle, s, &missing), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(missing.bad_mask, static_cast<unsigned>(ZRV_BS_CP_VECTORS));
  // Bad handles.
  EXPECT_EQ(ZRV_enquire_spline(handle, nullptr, &q), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_enquire_spline(handle, s, nullptr), ZRV_BS_STATUS_BAD_DATA);
  ZRV2_g_node* point = ZRV_add_g(handle, app.add_point(1, 1));
  ZRV_spline_data modes{};
  modes.mask = ZRV_BS_RIGIDITY;
  EXPECT_EQ(ZRV_enquire_spline(handle, point, &modes), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(ZRV_replace_spline(handle, point, &modes), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(ZRV_update_spline(handle, point, &modes), ZRV_BS_STATUS_NOT_A_SPLINE);
}

TEST_F(SplineNodeTest, EnquiredDimensionStatusesFollowTheStatusOption) {
  ZRV_spline_data r = interp_record(4);
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  const int current[4] = {D_NOT_CONSISTENT_OTHER, D_BETWEEN_FIXED, D_SOLVED, D_NOT_CHANGED};
  for (int i = 0; i < 4; ++i) s->get_interp_condition(i, 0)->public_status[2] = current[i];
  struct Case {
    int option;
    int expected[4];
  };
  const Case cases[] = {
      {ZRV_OP_STATUS_CURRENT, {D_NOT_CONSISTENT_OTHER, D_BETWEEN_FIXED, D_SOLVED, D_NOT_CHANGED}},
      {ZRV_OP_STATUS_400, {5, 10, D_SOLVED, D_NOT_CHANGED}},
      {ZRV_OP_STATUS_410, {D_NOT_CONSISTENT_OTHER, 10, D_SOLVED, D_NOT_CHANGED}},
  };
  for (const Case& c : cases) {
    ZRV_set_option(handle, c.option);
    int out[4] = {-1, -1, -1, -1};
    ZRV_spline_data q{};
    q.mask = ZRV_BS_INTERP_D_STATUSES;
    q.interp_d_statuses = out;
    ASSERT_EQ(ZRV_enquire_spline(handle, s, &q), ZRV_BS_STATUS_OK) << c.option;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.expected[i]) << c.option << " " << i;
  }
}

TEST_F(SplineNodeTest, EnquiryWritesConditionsAtTheirOwnIndex) {
  types[1] = ZRV_BS_ITYPE_DERIV1;
  ZRV_spline_data r = interp_record(4);
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  int n = -1;
  int out_types[4] = {-1, -1, -1, -1};
  double out_vectors[8] = {};
  int rigidity = -1;
  ZRV_spline_data q{};
  q.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_VECTORS | ZRV_BS_RIGIDITY | ZRV_BS_DEPENDENCE;
  q.interp_types = out_types;
  q.interp_vectors = out_vectors;
  ASSERT_EQ(ZRV_enquire_spline(handle, s, &q), ZRV_BS_STATUS_OK);
  n = q.interp_n;
  rigidity = q.rigidity;
  EXPECT_EQ(n, 4);
  EXPECT_EQ(rigidity, ZRV_BS_RIGIDITY_FLEXIBLE);
  EXPECT_EQ(q.dependence, ZRV_BS_DEPENDENCE_INTERP);
  EXPECT_EQ(out_types[1], ZRV_BS_ITYPE_DERIV1);
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(out_vectors[i], vectors[i]) << i;
}

// ---- Updates during the spline's own callback ----

TEST_F(SplineNodeTest, CallbackUpdatesKeepToTheGivenFields) {
  ZRV_spline_data r = cp_record();
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  double weights[4] = {1, 1, 1, 1};
  ZRV_spline_data w{};
  w.mask = ZRV_BS_CP_WEIGHTS;
  w.cp_weights = weights;
  zrv2_spline_data_mask_guard guard(&w);
  // Mode 2 allows only the given fields.
  EXPECT_EQ(s->update_in_update_callback(&guard, 2), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(w.bad_mask, static_cast<unsigned>(ZRV_BS_CP_WEIGHTS));
  // Mode 0 lets weights be added; anything else outside the given mask is refused.
  w.bad_mask = 0;
  ZRV_spline_data other{};
  other.mask = ZRV_BS_INTERP_N | ZRV_BS_CP_WEIGHTS;
  other.cp_weights = weights;
  zrv2_spline_data_mask_guard other_guard(&other);
  EXPECT_EQ(s->update_in_update_callback(&other_guard, 0), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(other.bad_mask, static_cast<unsigned>(ZRV_BS_INTERP_N | ZRV_BS_CP_WEIGHTS));
  // An empty record asks nothing; a replace in mode 2 is refused for any record.
  ZRV_spline_data empty{};
  zrv2_spline_data_mask_guard empty_guard(&empty);
  EXPECT_EQ(s->update_in_update_callback(&empty_guard, 0), ZRV_BS_STATUS_OK);
  EXPECT_EQ(s->replace_in_update_callback(&empty_guard, 2), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(s->replace_in_update_callback(&empty_guard, 0), ZRV_BS_STATUS_OK);
}

// ---- Control-point identities ----

TEST_F(SplineNodeTest, ControlPointIdentitiesRepeatForClosedSplines) {
  ZRV2_g_node* a = ZRV_add_g(handle, app.add_point(0, 0));
  ZRV2_g_node* b = ZRV_add_g(handle, app.add_point(1, 0));
  ZRV2_g_node* c = ZRV_add_g(handle, app.add_point(2, 0));
  struct Case {
    std::int32_t mask;
    int periodic;
    std::vector<ZRV2_g_node*> nodes;
    std::vector<ZRV2_vector_2d> points;
    std::vector<int> expected;
  };
  const ZRV2_vector_2d o(0, 0), p(1, 0), q(2, 0), r(3, 0);
  const std::int32_t nodes_mask = ZRV_BS_CP_N | ZRV_BS_CP_G_NODES;
  const std::int32_t vectors_mask = ZRV_BS_CP_N | ZRV_BS_CP_VECTORS;
  const Case cases[] = {
      // Open spline, every point its own unknown; a node given twice is one unknown.
      {ZRV_BS_CP_G_NODES, 0, {a, b, a, nullptr}, {o, p, o, r}, {0, 1, 0, 2}},
      // Given nodes repeat the first order - 1 at the end: the last two take the first identities.
      {nodes_mask, 0, {a, b, c, a, b}, {o, p, q, o, p}, {0, 1, 2, 0, 1}},
      // Other nodes at the end: no repetition.
      {nodes_mask, 0, {a, b, c, c, b}, {o, p, q, q, p}, {0, 1, 2, 2, 1}},
      // Vectors repeating from the start.
      {vectors_mask, 0, {nullptr, nullptr, nullptr, nullptr, nullptr}, {o, p, q, o, p}, {0, 1, 2, 0, 1}},
      // A periodic spline without CP_N repeats its first order - 1 points.
      {ZRV_BS_CP_VECTORS, 1, {nullptr, nullptr, nullptr, nullptr, nullptr}, {o, p, q, r, r}, {0, 1, 2, 0, 1}},
  };
  for (const Case& k : cases) {
    std::vector<int> ids(k.nodes.size(), -1);
    zrv2_control_point_identities(k.mask, static_cast<int>(k.nodes.size()), 3, k.periodic, k.nodes.data(),
                                  k.points.data(), ids.data(), 1e-8);
    EXPECT_EQ(ids, k.expected);
  }
}

// ---- Knots and starting control points ----

TEST_F(SplineNodeTest, KnotsAverageTheConditionParameters) {
  ZRV_spline_data r = interp_record(6);
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ZRV2_small_array<double> k;
  ASSERT_EQ(s->knots_from_conditions(0, 4, k), 10);
  const double expected[10] = {0, 0, 0, 0, 2, 3, 5, 5, 5, 5};
  for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(k[i], expected[i]) << i;
  // Direction and length at one parameter emit it once; a curvature beside a point twice.
  s->get_interp_condition(1, 0)->type_ = ZRV_BS_ITYPE_DERIV1_DIR;
  s->get_interp_condition(1, 0)->set_parameter(0.0);
  s->get_interp_condition(2, 0)->type_ = ZRV_BS_ITYPE_DERIV1_LEN;
  s->get_interp_condition(2, 0)->set_parameter(0.0);
  EXPECT_EQ(s->knots_from_conditions(0, 4, k), 9);  // entries 0, 0, 3, 4, 5
  EXPECT_DOUBLE_EQ(k[4], (0.0 + 3.0 + 4.0) / 3.0);
}

TEST_F(SplineNodeTest, MissingControlPointsAreInterpolatedAndExtrapolated) {
  ZRV_spline_data r = cp_record();
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ZRV2_g_node* known = ZRV_add_g(handle, app.add_point(0, 0));
  // Known at 1, 2 and 5 of 7: a gap at 3 and 4, one leading and one trailing point.
  ZRV2_g_node* nodes[7] = {nullptr, known, known, nullptr, nullptr, known, nullptr};
  ZRV2_vector_2d p[7];
  p[1] = ZRV2_vector_2d(1, 0);
  p[2] = ZRV2_vector_2d(2, 1);
  p[5] = ZRV2_vector_2d(5, 4);
  s->fill_missing_control_points(p, nodes, 7);
  const double x[7] = {0, 1, 2, 3, 4, 5, 6};
  const double y[7] = {-1, 0, 1, 2, 3, 4, 5};
  for (int i = 0; i < 7; ++i) {
    EXPECT_DOUBLE_EQ(p[i].x, x[i]) << i;
    EXPECT_DOUBLE_EQ(p[i].y, y[i]) << i;
  }
}

TEST_F(SplineNodeTest, StartingControlPointsFollowThePolylineThroughThePoints) {
  ZRV_spline_data r = interp_record(4);
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  // Cubic knots over parameters 0 .. 3: abscissae 0, 1/3, 1, 2, 8/3, 3 for six control points.
  const double k[10] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
  ZRV2_vector_2d p[6];
  s->initial_control_points(6, 4, 0, k, p);
  // Points (0,0) (1,1) (2,0) (3,1) at parameters 0 .. 3.
  EXPECT_DOUBLE_EQ(p[0].x, 0.0);
  EXPECT_NEAR(p[1].x, 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(p[1].y, 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(p[2].x, 1.0, 1e-12);
  EXPECT_NEAR(p[2].y, 1.0, 1e-12);
  EXPECT_NEAR(p[4].x, 8.0 / 3.0, 1e-12);
  EXPECT_NEAR(p[4].y, 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(p[5].x, 3.0, 1e-12);
  EXPECT_NEAR(p[5].y, 1.0, 1e-12);
}

// ---- Graph nodes of conditions ----

TEST_F(SplineNodeTest, ControlPointSplineConditionsMakeConstraintsWhenAlways) {
  ZRV_spline_data r = cp_record();
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ZRV_spline_data c{};
  c.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_VECTORS |
           ZRV_BS_INTERP_DURATIONS;
  int t[3] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_DERIV1};
  int d[3] = {ZRV_BS_IDURATION_ALWAYS, ZRV_BS_IDURATION_REFRESH_ONLY, ZRV_BS_IDURATION_ALWAYS};
  double p[3] = {0.25, 0.5, 0.75};
  c.interp_n = 3;
  c.interp_types = t;
  c.interp_durations = d;
  c.interp_parameters = p;
  c.interp_vectors = vectors;
  zrv2_spline_data_mask_guard guard(&c);
  s->rebuild_interp_conditions(&guard, 0);
  ZRV2_idimension_system* system = s->dimension_system();
  const int before = system->unknown_list.count();
  for (int i = 0; i < 3; ++i) s->get_interp_condition(i, 0)->build_graph_nodes();
  // One fixed point for the ALWAYS COI, nothing for the REFRESH_ONLY one.
  EXPECT_EQ(system->unknown_list.count(), before + 1);
  EXPECT_EQ(constraints_of_kind(s, COINCIDENT), 1);
  ZRV2_ic_node* coi = s->get_interp_condition(0, 0);
  ASSERT_NE(coi->d_node(), nullptr);
  ZRV2_g_node* point = coi->d_node()->other_end(s);
  ASSERT_NE(point, nullptr);
  EXPECT_TRUE(point->is_fixed_direct());
  EXPECT_EQ(s->get_interp_condition(1, 0)->d_node(), nullptr);
  ZRV2_ic_node* derivative = s->get_interp_condition(2, 0);
  ASSERT_NE(derivative->d_node(), nullptr);
  EXPECT_EQ(derivative->d_node()->kind, DERIVATIVE1);
  EXPECT_EQ(derivative->d_node()->is_interp_d_node(), 1);
  s->release_working_data();
  EXPECT_EQ(coi->d_node(), nullptr);
}

TEST_F(SplineNodeTest, InterpolatedSplineConditionsMakeAuxiliaries) {
  // Point, zero second derivative, direction and length at one parameter, point.
  const int t[5] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_DERIV2, ZRV_BS_ITYPE_DERIV1_DIR, ZRV_BS_ITYPE_DERIV1_LEN,
                    ZRV_BS_ITYPE_COI};
  for (int i = 0; i < 5; ++i) types[i] = t[i];
  double p[5] = {0, 1, 2, 2, 3};
  double v[10] = {0, 0, 0, 0, 1, 0, 2, 0, 3, 1};
  ZRV_spline_data r = interp_record(5);
  r.interp_parameters = p;
  r.interp_vectors = v;
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->dependence, ZRV_BS_DEPENDENCE_INTERP);
  s->solve_state()->size_tolerance = 1e-9;
  for (int i = 0; i < 5; ++i) s->get_interp_condition(i, 0)->build_graph_nodes();
  // The zero second derivative gets two variables and no auxiliary line.
  ZRV2_ic_node* deriv2 = s->get_interp_condition(1, 0);
  EXPECT_EQ(deriv2->degenerate, 1);
  EXPECT_NE(deriv2->first_v_node(), nullptr);
  EXPECT_NE(deriv2->second_v_node(), nullptr);
  EXPECT_EQ(deriv2->spline_g_node_link(), nullptr);
  // The direction gets an auxiliary line with its DEPENDENCE and its DERIV1_DIR constraint.
  ZRV2_ic_node* direction = s->get_interp_condition(2, 0);
  ASSERT_NE(direction->spline_g_node_link(), nullptr);
  EXPECT_EQ(direction->spline_g_node_link()->kind(), kGKindLine);
  EXPECT_EQ(direction->first_v_node(), nullptr);
  ASSERT_NE(direction->d_node(), nullptr);
  EXPECT_EQ(direction->d_node()->kind, DERIV1_DIR);
  // The length gets one variable.
  ZRV2_ic_node* length = s->get_interp_condition(3, 0);
  EXPECT_NE(length->first_v_node(), nullptr);
  EXPECT_EQ(length->second_v_node(), nullptr);
  // Points: auxiliary points under DEPENDENCE.
  ZRV2_ic_node* point = s->get_interp_condition(0, 0);
  ASSERT_NE(point->spline_g_node_link(), nullptr);
  EXPECT_EQ(point->spline_g_node_link()->kind(), kGKindPoint);
  // Two points, one line, three variables.
  EXPECT_EQ(constraints_of_kind(s, DEPENDENCE), 6);
}

TEST_F(SplineNodeTest, EqualConditionsEquateTheirVariables) {
  ZRV_spline_data r = interp_record(4);
  int status = -1;
  ZRV2_spline_g_node* a = add(r, &status);
  ZRV2_spline_g_node* b = add(r, &status);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->dimension_system(), b->dimension_system());
  ZRV2_ic_node* ca = a->get_interp_condition(0, 0);
  ZRV2_ic_node* cb = b->get_interp_condition(0, 0);
  ca->type_ = ZRV_BS_ITYPE_CURVATURE;
  cb->type_ = ZRV_BS_ITYPE_CURVATURE;
  ca->build_graph_nodes();
  cb->build_graph_nodes();
  ASSERT_NE(ca->first_v_node(), nullptr);
  ZRV2_idimension_system* system = a->dimension_system();
  const int before = system->internal_e_list.count();
  EXPECT_EQ(ca->relate_equal(cb), 1);
  ASSERT_EQ(system->internal_e_list.count(), before + 1);
  // The curvatures become opposite: +1 v_A + 1 v_B = 0; a second call finds the equation.
  auto* e = static_cast<ZRV2_e_node*>(system->internal_e_list.head);
  ASSERT_EQ(static_cast<int>(e->term_count()), 2);
  EXPECT_DOUBLE_EQ(zrv2_cf_node_value(e->term(0)), 1.0);
  EXPECT_DOUBLE_EQ(zrv2_cf_node_value(e->term(1)), 1.0);
  EXPECT_EQ(ca->relate_equal(cb), 0);
  // Other types differ: nothing.
  EXPECT_EQ(ca->relate_equal(b->get_interp_condition(1, 0)), 0);
}

// ---- Snapshot and split copy ----

TEST_F(SplineNodeTest, ParameterSnapshotTakesOnceAndRestoresOnce) {
  ZRV_spline_data r = cp_record();
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->toggle_parameter_snapshot(0), 0);
  s->create_parameter_snapshot();
  ASSERT_NE(s->parameter_snapshot, nullptr);
  EXPECT_EQ(s->parameter_snapshot->capacity, 10000);
  EXPECT_EQ(s->parameter_snapshot->restore(), 0);
  EXPECT_EQ(s->parameter_snapshot->take(), 1);
  EXPECT_EQ(s->parameter_snapshot->take(), 0);
  EXPECT_EQ(s->parameter_snapshot->restore(), 1);
  EXPECT_EQ(s->parameter_snapshot->active, 0);
  s->discard_parameter_snapshot();
  EXPECT_EQ(s->parameter_snapshot, nullptr);
}

TEST_F(SplineNodeTest, SplitCopyAnswersConditionsFromItsOriginal) {
  ZRV_spline_data r = interp_record(5);
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ZRV2_idimension_system* system = s->dimension_system();
  auto* copy = new ZRV2_split_spline_g_node(*s, &system->unknown_list);
  EXPECT_EQ(copy->get_split_original(), s);
  EXPECT_EQ(copy->interp_condition_count(), 5);
  EXPECT_EQ(copy->get_interp_condition(3, 0), s->get_interp_condition(3, 0));
  EXPECT_EQ(copy->interp_condition_2(3), s->get_interp_condition(3, 0));
  EXPECT_EQ(copy->conditions, nullptr);
  EXPECT_EQ(copy->dependence, s->dependence);
  copy->erase();
  EXPECT_EQ(s->interp_condition_count(), 5);
}

// ---- Split copies ----

// The split copy of a spline (made for a set cut or a split piece) stands for the spline: it answers
// the spline as its original, is the solver's own node, and merging it back hands its constraints to
// the spline and removes it.
TEST_F(SplineNodeTest, SplitCopyStandsForTheSplineAndMergesBack) {
  ZRV_spline_data r = cp_record();
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ZRV2_idimension_system* const system = s->dimension_system();
  ASSERT_NE(system, nullptr);
  ZRV2_g_node* const copy = zrv2_make_split_copy(s, &system->unknown_list);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(dynamic_cast<ZRV2_split_spline_g_node*>(copy), nullptr);
  EXPECT_EQ(copy->kind(), kGKindSpline);
  EXPECT_EQ(copy->get_split_original(), s);
  EXPECT_EQ(copy->get_original(), s);
  EXPECT_TRUE(copy->is_internal());
  ZRV2_g_node* const p = ZRV_add_g(handle, app.add_point(5, 5, "p"));
  ASSERT_NE(p, nullptr);
  auto* const d = new ZRV2_d_node(nullptr, copy, p, &system->internal_d_list, DISTANCE, nullptr, 0);
  copy->finish_split(s);
  EXPECT_EQ(d->first_end_node(), s);
  EXPECT_EQ(zrv2_newest_split_copy(s), nullptr);
  d->erase();
}

}  // namespace
}  // namespace splines_test

namespace splines_test {
namespace {

// The reference parameter of an interpolated spline is that of its first condition on a point, not
// the general fraction of its range.
TEST_F(SplineNodeTest, ReferenceParameterIsTheFirstPointConditions) {
  types[0] = ZRV_BS_ITYPE_DERIV1;
  types[1] = ZRV_BS_ITYPE_COI;
  ZRV_spline_data r = interp_record(4);
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ZRV2_ic_node* const point_condition = s->get_interp_condition(1, 0);
  ASSERT_NE(point_condition, nullptr);
  ASSERT_EQ(point_condition->type(), ZRV_BS_ITYPE_COI);
  EXPECT_EQ(zrv2_curve_reference_parameter(s), point_condition->parameter());
  double high = 0.0;
  double low = 0.0;
  if (!s->geometry_object()->limits(high, low)) s->geometry_object()->bounded_limits(high, low);
  EXPECT_NE(zrv2_curve_reference_parameter(s), (low + high) * 0.43265345);
}

}  // namespace
}  // namespace splines_test

namespace splines_test {
namespace {

// The graph queries a spline answers for its control-point nodes: which nodes it gathers, marks,
// counts as its children, replaces and reports, and where a point stands among its conditions.
TEST_F(SplineNodeTest, ControlPointNodeQueriesAnswerForTheirOwnSlots) {
  ZRV2_g_node* points[4];
  for (int i = 0; i < 4; ++i) points[i] = ZRV_add_g(handle, app.add_point(i, i % 2));
  ZRV2_g_node* const stranger = ZRV_add_g(handle, app.add_point(7, 7));
  ZRV_spline_data r = cp_record();
  r.mask |= ZRV_BS_CP_G_NODES;
  ZRV2_g_node* given[4] = {points[0], points[1], nullptr, points[3]};
  r.cp_g_nodes = given;
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ZRV2_g_node* const g = s;

  // Gathering the dependence group of a control-point spline: the unmarked control-point nodes only.
  {
    ZRV2_flag mark(&ctx()->flag_pool);
    mark.mark(points[1]);
    ZRV2_stack<ZRV2_g_node> stack;
    s->collect_dependence_group(stack, mark);
    EXPECT_EQ(stack.count(), 2u);
    EXPECT_TRUE(mark.is_marked(points[0]));
    EXPECT_TRUE(mark.is_marked(points[3]));
    EXPECT_FALSE(mark.is_marked(stranger));
    for (ZRV2_g_node* p : points) mark.clear_mark(p);
  }
  // Tangent partners: every control-point node gets the mark, and loses it again.
  {
    ZRV2_flag mark(&ctx()->flag_pool);
    s->mark_tangent_partners(mark, 0);
    for (int i : {0, 1, 3}) EXPECT_TRUE(mark.is_marked(points[i])) << i;
    EXPECT_FALSE(mark.is_marked(points[2]));
    s->unmark_tangent_partners(mark, 0);
    for (ZRV2_g_node* p : points) EXPECT_FALSE(mark.is_marked(p));
  }
  // Child index: the slot of the node itself, or with by_class the slot of a node in its class.
  struct ChildCase {
    ZRV2_g_node* node;
    int by_class, answer, index;
  };
  const std::int32_t saved_class[2] = {points[3]->identity_class, stranger->identity_class};
  points[3]->identity_class = 41;
  stranger->identity_class = 41;
  const ChildCase child_cases[] = {
      {points[1], 0, 1, 1}, {points[3], 0, 1, 3}, {stranger, 0, 0, -1},
      {stranger, 1, 1, 3},  {s, 0, 0, -1},        {nullptr, 1, 0, -1},
  };
  for (const ChildCase& c : child_cases) {
    int index = -1;
    EXPECT_EQ(s->get_child_index(c.node, c.by_class, &index), c.answer);
    EXPECT_EQ(index, c.index);
  }
  // A class id of 0 (none) ties nothing.
  points[3]->identity_class = 0;
  stranger->identity_class = 0;
  EXPECT_EQ(s->get_child_index(stranger, 1, nullptr), 0);
  points[3]->identity_class = saved_class[0];
  stranger->identity_class = saved_class[1];

  // An under-defined control-point node is reported; replacing it takes the report away.
  EXPECT_EQ(g->has_under_defined_control_point(), 0);
  const std::int32_t saved_status = points[1]->status;
  points[1]->status = UNDER_DEF;
  EXPECT_EQ(g->has_under_defined_control_point(), 1);
  g->replace_control_point(points[1], stranger);
  EXPECT_EQ(s->cp_node(1), stranger);
  EXPECT_EQ(g->has_under_defined_control_point(), 0);
  points[1]->status = saved_status;
  g->replace_control_point(stranger, points[1]);
  EXPECT_EQ(s->cp_node(1), points[1]);
  // Update to originals keeps application nodes and empty slots as they are.
  g->update_control_points();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s->cp_node(i), given[i]) << i;
  EXPECT_EQ(s->periodic_end_parameter(), 0.0);
  EXPECT_EQ(s->has_derivative_conditions(), 0);
}

// Five control points, three conditions: each count answers its own; a point given with a condition
// is found at that condition's index; a first-derivative condition counts as a derivative one only
// while it always holds on a control-point spline.
TEST_F(SplineNodeTest, ConditionQueriesOfAControlPointSplineWithConditions) {
  double cp5[10] = {0, 0, 1, 2, 2, 3, 3, 2, 4, 0};
  double knots5[9] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  ZRV2_g_node* on = ZRV_add_g(handle, app.add_point(2, 3));
  ZRV2_g_node* off = ZRV_add_g(handle, app.add_point(8, 8));
  ZRV2_g_node* gnodes[3] = {nullptr, on, nullptr};
  int itypes[3] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_DERIV1};
  double ivec[6] = {0, 0, 2, 3, 1, 0};
  double ipar[3] = {0, 0.5, 1};
  struct Case {
    int duration;
    int derivative;
  };
  for (const Case c : {Case{ZRV_BS_IDURATION_ALWAYS, 1}, Case{ZRV_BS_IDURATION_CREATION_ONLY, 0}}) {
    int durations[3] = {ZRV_BS_IDURATION_ALWAYS, ZRV_BS_IDURATION_ALWAYS, c.duration};
    ZRV_spline_data r = cp_record();
    r.mask |= ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES |
              ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_DURATIONS;
    r.cp_n = 5;
    r.cp_vectors = cp5;
    r.knots = knots5;
    r.interp_n = 3;
    r.interp_g_nodes = gnodes;
    r.interp_vectors = ivec;
    r.interp_parameters = ipar;
    r.interp_types = itypes;
    r.interp_durations = durations;
    int status = -1;
    ZRV2_spline_g_node* s = add(r, &status);
    ASSERT_NE(s, nullptr) << status;
    ZRV2_g_node* const g = s;
    EXPECT_EQ(g->interp_condition_count(), 3);
    EXPECT_EQ(g->control_point_total(), 5);
    EXPECT_EQ(g->get_interp_condition(3, 0), nullptr);
    EXPECT_EQ(g->get_interp_condition(-1, 1), nullptr);
    int index = -1;
    EXPECT_EQ(g->interp_condition_index(on, &index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(g->interp_condition_index(off, &index), 0);
    EXPECT_EQ(g->interp_condition_index(s, &index), 0);
    EXPECT_EQ(s->has_derivative_conditions(), c.derivative) << c.duration;
    ZRV_erase_g(handle, g);
  }
}

}  // namespace
}  // namespace splines_test

namespace splines_test {
namespace {

bool tied_to(ZRV2_g_node* a, ZRV2_g_node* b) {
  for (int i = 0; ZRV2_g_node* n = a->attached_node(i); ++i)
    if (n == b) return true;
  return false;
}

// Replacing and updating a spline from a record outside a callback, and the light update of a
// spline_update callback: what each changes in the node and its curve.
TEST_F(SplineNodeTest, ReplaceAndUpdateChangeTheNodeAsTheRecordSays) {
  // A replace without INTERP_N turns an interpolated spline into a control-point one.
  {
    ZRV_spline_data r = interp_record(4);
    int status = -1;
    ZRV2_spline_g_node* s = add(r, &status);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->interp_condition_count(), 4);
    ZRV_spline_data q = cp_record();
    q.mask = ZRV_BS_DEPENDENCE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    q.dependence = ZRV_BS_DEPENDENCE_CP;
    EXPECT_EQ(ZRV_replace_spline(handle, s, &q), ZRV_BS_STATUS_OK);
    EXPECT_EQ(s->interp_condition_count(), 0);
    EXPECT_EQ(s->get_interp_condition_list(), nullptr);
    EXPECT_EQ(s->dependence, ZRV_BS_DEPENDENCE_CP);
    EXPECT_EQ(static_cast<std::uint32_t>(s->given_mask), q.mask);
    ZRV2_geometry* const curve = s->geometry_object();
    ASSERT_EQ(curve->spline_control_point_count(), 4);
    for (int i = 0; i < 4; ++i) {
      ZRV2_vector_2d p;
      curve->spline_control_point(p, i, 0);
      EXPECT_DOUBLE_EQ(p.x, cps[2 * i]) << i;
      EXPECT_DOUBLE_EQ(p.y, cps[2 * i + 1]) << i;
    }
    ZRV_erase_g(handle, s);
  }
  // A replace with an empty record drops the conditions and unties the nodes they were given with.
  {
    ZRV2_g_node* on = ZRV_add_g(handle, app.add_point(1, 1));
    ZRV2_g_node* gnodes[4] = {nullptr, on, nullptr, nullptr};
    types[1] = ZRV_BS_ITYPE_G_COI;
    ZRV_spline_data r = interp_record(4);
    r.mask |= ZRV_BS_INTERP_G_NODES;
    r.interp_g_nodes = gnodes;
    int status = -1;
    ZRV2_spline_g_node* s = add(r, &status);
    ASSERT_NE(s, nullptr);
    types[1] = ZRV_BS_ITYPE_COI;
    ASSERT_TRUE(tied_to(s, on));
    ASSERT_TRUE(tied_to(on, s));
    ZRV_spline_data empty{};
    ZRV_replace_spline(handle, s, &empty);
    EXPECT_EQ(s->interp_condition_count(), 0);
    EXPECT_EQ(s->given_mask, 0);
    EXPECT_FALSE(tied_to(s, on));
    EXPECT_FALSE(tied_to(on, s));
    // The point is no longer a defining node: erasing it leaves the spline.
    ZRV_erase_g(handle, on);
    EXPECT_EQ(s->kind(), kGKindSpline);
    ZRV_erase_g(handle, s);
  }
  // An update to five control points: every curve snapshot holds five.
  {
    ZRV_spline_data r = cp_record();
    int status = -1;
    ZRV2_spline_g_node* s = add(r, &status);
    ASSERT_NE(s, nullptr);
    double cp5[10] = {0, 0, 1, 2, 2, 3, 3, 2, 4, 0};
    double knots5[9] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    ZRV_spline_data q{};
    q.mask = ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_KNOT_VECTOR;
    q.cp_n = 5;
    q.cp_vectors = cp5;
    q.knots = knots5;
    EXPECT_EQ(ZRV_update_spline(handle, s, &q), ZRV_BS_STATUS_OK);
    ZRV2_spline* const curve = s->geometry_object()->as_spline();
    EXPECT_EQ(s->control_point_total(), 5);
    EXPECT_EQ(s->cp_node_count(), 5);
    EXPECT_EQ(s->cp_freedoms.count(), 5);
    for (int which : {0, 1}) {
      ZRV2_small_point_array points;
      if (curve->snapshot_points(which, points)) {
        EXPECT_EQ(points.count(), 5) << which;
      }
    }
    // No control-point nodes were given: the enquiry names none.
    ZRV2_g_node* out[5] = {s, s, s, s, s};
    ZRV_spline_data e{};
    e.mask = ZRV_BS_CP_G_NODES | ZRV_BS_CP_N;
    e.cp_g_nodes = out;
    ASSERT_EQ(ZRV_enquire_spline(handle, s, &e), ZRV_BS_STATUS_OK);
    EXPECT_EQ(e.cp_n, 5);
    for (ZRV2_g_node* n : out) EXPECT_EQ(n, nullptr);
  }
}

// The light update of a spline_update callback: new parameters move the conditions and remake the
// curve's knots from them; new vectors reach the conditions that have no node; nothing else changes.
TEST_F(SplineNodeTest, LightUpdateSetsParametersVectorsAndKnotsOnly) {
  ZRV_spline_data r = interp_record(4);
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ZRV2_geometry* const curve = s->geometry_object();
  const int n = curve->spline_control_point_count();
  const int order = curve->spline_order();
  std::vector<double> before(static_cast<std::size_t>(n + order));
  for (int i = 0; i < n + order; ++i) before[static_cast<std::size_t>(i)] = curve->spline_knot(i);
  double new_parameters[4] = {0, 2, 3, 6};
  double new_vectors[8] = {0, 1, 1, 2, 2, 1, 3, 2};
  ZRV_spline_data q{};
  q.mask = ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_VECTORS;
  q.interp_parameters = new_parameters;
  q.interp_vectors = new_vectors;
  zrv2_spline_data_mask_guard guard(&q);
  ASSERT_EQ(s->update_in_update_callback(&guard, 2), ZRV_BS_STATUS_OK);
  EXPECT_EQ(curve->spline_control_point_count(), n);
  bool knots_changed = false;
  for (int i = 0; i < n + order; ++i)
    knots_changed = knots_changed || curve->spline_knot(i) != before[static_cast<std::size_t>(i)];
  EXPECT_TRUE(knots_changed);
  for (int i = 0; i < 4; ++i) {
    ZRV2_ic_node* const c = s->get_interp_condition(i, 0);
    EXPECT_DOUBLE_EQ(c->parameter(), new_parameters[i]) << i;
    ZRV2_vector_2d v;
    c->position(v, s->solve_state());
    EXPECT_DOUBLE_EQ(v.x, new_vectors[2 * i]) << i;
    EXPECT_DOUBLE_EQ(v.y, new_vectors[2 * i + 1]) << i;
  }
  // A named array that is missing is refused and named.
  ZRV_spline_data missing{};
  missing.mask = ZRV_BS_INTERP_VECTORS;
  zrv2_spline_data_mask_guard missing_guard(&missing);
  EXPECT_EQ(s->update_in_update_callback(&missing_guard, 2), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(missing.bad_mask, static_cast<unsigned>(ZRV_BS_INTERP_VECTORS));
}

}  // namespace
}  // namespace splines_test

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"

namespace splines_test {
namespace {

// A constraint of `kind` with its help parameters tied: held at ta on `a` and, when `b` is a curve,
// at tb on `b`, each driven.
ZRV2_d_node* tied_constraint(ZRV2_idimension_system* system, ZRV2_g_node* a, ZRV2_g_node* b, int kind, double ta,
                             double tb) {
  auto* const holder = new ZRV2_help_point_dimension(kind);
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  const bool b_curve = b->kind() == kGKindSpline;
  std::unique_ptr<ZRV2_help_point> ha = ZRV2_help_point::construct_on_geometry(ga, 0, a->context);
  ha->set_parameter(ta);
  holder->set_help_point_a(ha.release(), ga);
  if (b_curve) {
    std::unique_ptr<ZRV2_help_point> hb = ZRV2_help_point::construct_on_geometry(gb, 0, b->context);
    hb->set_parameter(tb);
    holder->set_help_point_b(hb.release(), gb);
  }
  auto* const d = new ZRV2_d_node(holder, a, b, &system->internal_d_list, kind, nullptr, 0);
  d->reset_for_evaluation(0);
  if (ZRV2_dimension_data* const data = d->dimension_data()) {
    data->set_help_parameter_on(ga, ta);
    if (b_curve) data->set_help_parameter_on(gb, tb);
  }
  for (ZRV2_g_node* end : {a, b}) {
    if (end->kind() != kGKindSpline) continue;
    ZRV2_p_node* p = nullptr;
    if (zrv2_find_help_point(end, d, &p) != 0 && p != nullptr) {
      p->toggle_help_parameter();
      p->prepare_help_parameter(system, end->context);
    }
  }
  d->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  return d;
}

// Two splines through one point, each held there at a tied, driven parameter where it carries an
// ALWAYS first-derivative condition: a tied tangency between them at those parameters adds nothing
// when the two conditions are parallel and is pruned; across directions it stays.
TEST_F(SplineNodeTest, TangencyImpliedByParallelDerivativeConditionsIsPruned) {
  struct Case {
    double second_direction[2];
    bool pruned;
  };
  const Case cases[] = {{{2, 0}, true}, {{-3, 0}, true}, {{0, 1}, false}, {{1, 1}, false}};
  for (const Case& c : cases) {
    double cp_p[8] = {-2, 0, -1, 0, 1, 0, 2, 0};
    double cp_r[8] = {-2, 1, -1, 0.5, 1, -0.5, 2, -1};
    auto spline_with_derivative = [&](double* points, double dx, double dy) {
      int itypes[1] = {ZRV_BS_ITYPE_DERIV1};
      int durations[1] = {ZRV_BS_IDURATION_ALWAYS};
      double ivec[2] = {dx, dy};
      double ipar[1] = {0.5};
      ZRV_spline_data r = cp_record();
      r.mask |= ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES |
                ZRV_BS_INTERP_DURATIONS;
      r.cp_vectors = points;
      r.interp_n = 1;
      r.interp_vectors = ivec;
      r.interp_parameters = ipar;
      r.interp_types = itypes;
      r.interp_durations = durations;
      int status = -1;
      return add(r, &status);
    };
    ZRV2_spline_g_node* p = spline_with_derivative(cp_p, 1, 0);
    ZRV2_spline_g_node* r = spline_with_derivative(cp_r, c.second_direction[0], c.second_direction[1]);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(r, nullptr);
    ZRV2_g_node* q = ZRV_add_g(handle, app.add_point(0, 0));
    ZRV2_idimension_system* const system = p->dimension_system();
    // The over-definition pass has numbered the identity classes before its rules run.
    p->identity_class = 1;
    r->identity_class = 2;
    q->identity_class = 3;
    tied_constraint(system, p, q, COINCIDENT, 0.5, 0.0);
    tied_constraint(system, r, q, COINCIDENT, 0.5, 0.0);
    ZRV2_d_node* const tangent = tied_constraint(system, p, r, TANGENT, 0.5, 0.5);
    const int answer = zrv2_prune_spline_interp_conditions(&system->unknown_list, ctx(), nullptr);
    EXPECT_EQ(answer, c.pruned ? 1 : 0) << c.second_direction[0] << "," << c.second_direction[1];
    EXPECT_EQ(tangent->status == PRUNED, c.pruned) << c.second_direction[0] << "," << c.second_direction[1];
    ZRV_erase_g(handle, p);
    ZRV_erase_g(handle, r);
    ZRV_erase_g(handle, q);
  }
}

}  // namespace
}  // namespace splines_test

namespace splines_test {
namespace {

// The help-parameter snapshot keeps the parameter of a help point that a solver-made constraint has
// on the curve, and the restore puts it back after it moved; a second take keeps the first record.
TEST_F(SplineNodeTest, ParameterSnapshotRestoresTheHelpParametersItTook) {
  ZRV_spline_data r = cp_record();
  int status = -1;
  ZRV2_spline_g_node* s = add(r, &status);
  ASSERT_NE(s, nullptr);
  ZRV2_g_node* q = ZRV_add_g(handle, app.add_point(1, 1));
  ZRV2_d_node* const d = tied_constraint(s->dimension_system(), s, q, COINCIDENT, 0.25, 0.0);
  ASSERT_NE(zrv2_not_in_main_d_node_list(d), 0);
  ZRV2_help_point* help = d->help_point_object(d->first_end == s ? d->first_link() : d->second_link());
  ASSERT_NE(help, nullptr);
  s->create_parameter_snapshot();
  ASSERT_EQ(s->toggle_parameter_snapshot(0), 1);
  ASSERT_EQ(s->parameter_snapshot->count, 1);
  EXPECT_EQ(s->parameter_snapshot->entries[0].help_point, help);
  EXPECT_DOUBLE_EQ(s->parameter_snapshot->entries[0].parameter, 0.25);
  help->set_parameter(0.75);
  EXPECT_EQ(s->parameter_snapshot->take(), 0);  // already taken: the 0.25 stays
  EXPECT_DOUBLE_EQ(s->parameter_snapshot->entries[0].parameter, 0.25);
  ASSERT_EQ(s->toggle_parameter_snapshot(1), 1);
  EXPECT_DOUBLE_EQ(help->parameter(s->solve_state(), 0), 0.25);
  EXPECT_EQ(s->parameter_snapshot->active, 0);
  help->set_parameter(0.5);
  EXPECT_EQ(s->parameter_snapshot->restore(), 0);  // nothing taken: nothing restored
  EXPECT_DOUBLE_EQ(help->parameter(s->solve_state(), 0), 0.5);
}

}  // namespace
}  // namespace splines_test
