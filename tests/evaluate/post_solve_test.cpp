// The end of an evaluation: tidy-up (statuses, consistency fix-up, per-call arrays, cache state), the
// post-solve update, the transform enquiries and the chain split.

#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "evaluate/post_solve.h"
#include "foundation/values/box_2d.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "partition_fixture.h"
#include "profile/ds_system.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

class TidyUpTest : public PartitionTest {
 protected:
  // A constraint that the resolution marked RESOLVED between two resolved points.
  ZRV2_d_node* resolved_constraint(ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* d = join(a, b, COINCIDENT);
    d->status = RESOLVED;
    return d;
  }
  ZRV2_g_node* resolved_point(double x, double y, bool fixed = false) {
    ZRV2_g_node* g = point(root(), x, y, fixed);
    g->status = WELL_DEF;
    g->move_to_list(&root()->resolved_list, nullptr);
    return g;
  }
};

TEST_F(TidyUpTest, HoldingModelLeavesAtOnceAndMarksTheCacheReady) {
  ZRV2_g_node* a = resolved_point(1, 1);
  ZRV2_g_node* b = resolved_point(1, 1);
  ZRV2_d_node* d = resolved_constraint(a, b);
  ZRV2_idimension_system* s = root();
  s->cache_state = 2;
  // Per-call arrays of a drag are freed.
  s->drag_count = 2;
  s->moved_nodes = new ZRV2_g_node* [2] { a, b };
  s->move_codes = new std::int32_t[2]{1, 1};
  s->drag_transforms = new ZRV2_transform_2d[2];
  s->drag_values = new double[2]{0.0, 0.0};
  int changed = -1;
  int consistency = 0;
  EXPECT_EQ(s->tidy_up(&changed, 1, &consistency), 1);
  EXPECT_EQ(changed, 0);
  // The two moves (identity transforms of points that stand still) are met exactly.
  EXPECT_EQ(consistency, 1);
  EXPECT_EQ(s->cache_state, 1);
  EXPECT_EQ(s->previous_cache_state, 2);
  EXPECT_EQ(s->reuse_flag, 1);
  EXPECT_EQ(s->drag_count, 0);
  EXPECT_EQ(s->moved_nodes, nullptr);
  EXPECT_EQ(s->move_codes, nullptr);
  EXPECT_EQ(s->drag_transforms, nullptr);
  EXPECT_EQ(s->drag_values, nullptr);
  // Public statuses come from the internal ones.
  EXPECT_EQ(d->public_status, D_SOLVED);
  EXPECT_EQ(a->public_status, G_WELL_DEFINED);
  // The phase of the evaluation is kept for the transform enquiry.
  EXPECT_EQ(s->statistics.solve_state.previous_phase, s->statistics.solve_state.phase);
}

TEST_F(TidyUpTest, ConstraintThatNoLongerHoldsIsReportedNotConsistent) {
  ZRV2_g_node* a = resolved_point(0, 0, true);
  ZRV2_g_node* b = resolved_point(2, 0, true);
  ZRV2_d_node* d = resolved_constraint(a, b);
  int changed = 0;
  int consistency = 0;
  EXPECT_EQ(root()->tidy_up(&changed, 0, &consistency), 1);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(consistency, 2);
  EXPECT_EQ(d->status, NOT_CONSISTENT_UNKNOWN);
  EXPECT_EQ(d->public_status, D_NOT_CONSISTENT_UNKNOWN);
  // Null outputs are allowed.
  EXPECT_EQ(root()->tidy_up(nullptr, 0, nullptr), 1);
}

// A solved equation that no longer holds marks the region around its variables as not changed: the
// other equations on those variables come down to NOT_CHANGED, and the equation itself to not
// consistent.
TEST_F(TidyUpTest, FailedEquationMarksTheRegionOfItsVariables) {
  auto* x = new ZRV2_variable_g_node(nullptr, &root()->unknown_list, nullptr, &root()->counts, ctx());
  auto* failed = new ZRV2_e_node(&root()->e_list, 1.0);
  auto* other = new ZRV2_e_node(&root()->e_list, 0.0);
  x->add_equation_term(failed, 1.0);
  x->add_equation_term(other, 1.0);
  x->set_value(5.0);  // 1 + 5 is no zero: the first equation does not hold
  failed->status = RESOLVED;
  failed->public_status = D_SOLVED;
  other->status = RESOLVED;
  int out = 0;
  EXPECT_EQ(zrv2_check_consistency(root(), &out), 0);
  EXPECT_EQ(out, 2);
  EXPECT_EQ(failed->status, NOT_CONSISTENT_UNKNOWN);
  EXPECT_EQ(other->status, NOT_CHANGED);
}

TEST_F(TidyUpTest, ConsistencyCheckAnswersForTheSolvedNodes) {
  ZRV2_g_node* a = resolved_point(0, 0);
  ZRV2_g_node* b = resolved_point(0, 0);
  ZRV2_g_node* c = resolved_point(5, 0);
  ZRV2_d_node* holds = resolved_constraint(a, b);
  holds->public_status = D_SOLVED;
  // An unsolved constraint that does not hold only marks the result.
  ZRV2_d_node* open = join(b, c, COINCIDENT);
  open->status = UNRESOLVED;
  open->public_status = D_OVER_DEFINED;
  int out = 0;
  EXPECT_EQ(zrv2_check_consistency(root(), &out), 1);
  EXPECT_EQ(out, 2);
  EXPECT_EQ(open->status, UNRESOLVED);
  EXPECT_EQ(zrv2_check_consistency(nullptr, &out), 0);
}

TEST_F(TidyUpTest, StatusRefreshDerivesStatusesOutsideAnEvaluation) {
  ZRV2_g_node* a = resolved_point(3, 3);
  ZRV2_g_node* b = resolved_point(3, 3);
  ZRV2_d_node* d = resolved_constraint(a, b);
  EXPECT_EQ(zrv2_refresh_statuses(root()), 1);
  EXPECT_EQ(d->public_status, D_SOLVED);
  EXPECT_EQ(b->public_status, G_WELL_DEFINED);
  EXPECT_EQ(root()->cache_state, 0);  // only statuses change
  EXPECT_EQ(zrv2_refresh_statuses(nullptr), 1);
}

TEST_F(TidyUpTest, PostSolveUpdateRecordsTheBoxAndFreedoms) {
  ZRV2_idimension_system* s = root();
  EXPECT_EQ(zrv2_post_solve_update(s), 1);
  EXPECT_EQ(s->freedoms_valid, 0);  // nothing resolved: nothing done
  resolved_point(4, -2);
  EXPECT_EQ(zrv2_post_solve_update(s), 1);
  EXPECT_EQ(s->freedoms_valid, 1);
  const ZRV2_box_2d& box = *s->statistics.solve_state.bounds;
  EXPECT_DOUBLE_EQ(box.xmin, 0.0);  // the origin is always inside
  EXPECT_DOUBLE_EQ(box.xmax, 4.0);
  EXPECT_DOUBLE_EQ(box.ymin, -2.0);
  EXPECT_DOUBLE_EQ(box.ymax, 0.0);
}

// ---- Transform enquiries ----

TEST_F(TidyUpTest, TransformEnquiriesFollowTheAllowedAndTrialFlags) {
  ZRV2_g_node* a = resolved_point(1, 0);
  ZRV2_geometry* geometry = a->geometry_object();
  ZRV2_transform_2d moved(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(3.0, 4.0));
  ZRV2_idimension_system* s = root();
  s->cache_state = 1;
  s->set_solve_phase(2);
  geometry->set_transform_record(moved, 2);
  geometry->set_transform_record(moved, 0);

  double matrix[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  double c1 = 7, c2 = 7, c3 = 7;
  EXPECT_EQ(s->enquire_transform(0, a, matrix, &c1, &c2, &c3), 0);
  EXPECT_EQ(matrix[0], 7.0);  // nothing written
  EXPECT_EQ(c1, 7.0);
  EXPECT_EQ(s->enquire_transform_from_initial(0, a, matrix, &c1, &c2, &c3), 0);
  EXPECT_EQ(matrix[2], 7.0);

  EXPECT_NE(s->enquire_transform(1, a, matrix, &c1, &c2, &c3) & ZRV2_transform_2d::kMoves, 0);
  EXPECT_DOUBLE_EQ(matrix[2], 3.0);
  EXPECT_DOUBLE_EQ(matrix[5], 4.0);

  // While a candidate check runs, nothing has moved; the enquiry from the initial position is not
  // affected.
  s->statistics.solve_state.trial_flag = 1;
  EXPECT_EQ(s->enquire_transform(1, a, matrix, &c1, &c2, &c3) & ZRV2_transform_2d::kMoves, 0);
  EXPECT_DOUBLE_EQ(matrix[0], 1.0);
  EXPECT_DOUBLE_EQ(matrix[2], 0.0);
  EXPECT_DOUBLE_EQ(matrix[5], 0.0);
  EXPECT_NE(s->enquire_transform_from_initial(1, a, matrix, &c1, &c2, &c3) & ZRV2_transform_2d::kMoves, 0);
  EXPECT_DOUBLE_EQ(matrix[2], 3.0);
  s->statistics.solve_state.trial_flag = 0;
  s->set_solve_phase(0);
}

TEST_F(TidyUpTest, TransformEnquiryAtPhaseZeroReadsThePreviousPhase) {
  ZRV2_g_node* a = resolved_point(1, 0);
  ZRV2_transform_2d moved(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(-2.0, 0.5));
  a->geometry_object()->set_transform_record(moved, 2);
  ZRV2_idimension_system* s = root();
  s->statistics.solve_state.previous_phase = 5;  // a full evaluation's compute pass
  s->set_solve_phase(0);
  double matrix[9] = {};
  s->enquire_transform(1, a, matrix, nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(matrix[2], -2.0);
  EXPECT_DOUBLE_EQ(matrix[5], 0.5);
  EXPECT_EQ(s->solve_phase(), 0);
}

TEST_F(TidyUpTest, TransformEnquiryOfARelativeTransformAnswersItsRelativeTransform) {
  ZRV2_idimension_system* s = root();
  ZRV2_g_node* r = s->add_relative_transform_node(app.add_point(0, 0));
  ASSERT_NE(r, nullptr);
  r->geometry_object()->set_relative_transform(ZRV2_transform_2d(0.0, 0.0, 0.0, 1.0, ZRV2_vector_2d(5.0, -1.0)));
  s->set_solve_phase(2);
  double matrix[9] = {};
  s->enquire_transform(1, r, matrix, nullptr, nullptr, nullptr);
  EXPECT_NEAR(matrix[0], 0.0, 1e-12);  // a quarter turn
  EXPECT_NEAR(matrix[1], 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(matrix[2], 5.0);
  EXPECT_DOUBLE_EQ(matrix[5], -1.0);
  s->set_solve_phase(0);
}

TEST_F(TidyUpTest, TransformEnquiriesComposeTheDuplicateGraphsBaseTransform) {
  ZRV2_g_node* a = resolved_point(1, 0);
  ZRV2_idimension_system* s = root();
  s->cache_state = 1;
  s->set_solve_phase(2);
  a->geometry_object()->set_transform_record(ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(3.0, 4.0)), 2);
  ZRV2_ds_system* copies = manager()->ds_system;
  ASSERT_NE(copies, nullptr);
  copies->acquire();
  ASSERT_NE(copies->transform, nullptr);
  double matrix[9] = {};
  // The identity base transform changes nothing.
  s->enquire_transform(1, a, matrix, nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(matrix[2], 3.0);
  *copies->transform = ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(10.0, -1.0));
  s->enquire_transform(1, a, matrix, nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(matrix[2], 13.0);
  EXPECT_DOUBLE_EQ(matrix[5], 3.0);
  // The enquiry from the initial position composes it as well.
  s->enquire_transform_from_initial(1, a, matrix, nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(matrix[2], 10.0);
  EXPECT_DOUBLE_EQ(matrix[5], -1.0);
  copies->release();
  s->set_solve_phase(0);
}

// A triangle of constraints carrying relation bit 3 with a pendant constraint hanging at one corner:
// the triangle and the pendant are two blocks.
TEST_F(TidyUpTest, OverDefinitionSpreadsOverTheBlockOfTheOverDefinedConstraint) {
  ZRV2_g_node* a = resolved_point(0, 0);
  ZRV2_g_node* b = resolved_point(0, 0);
  ZRV2_g_node* c = resolved_point(0, 0);
  ZRV2_g_node* d = resolved_point(0, 0);
  ZRV2_d_node* ab = resolved_constraint(a, b);
  ZRV2_d_node* bc = resolved_constraint(b, c);
  ZRV2_d_node* ca = resolved_constraint(c, a);
  ZRV2_d_node* cd = resolved_constraint(c, d);
  for (ZRV2_d_node* e : {ab, bc, ca, cd}) e->relation_bits |= 1u << 3;
  ab->status = OVER_DEF;
  bc->relation_bits |= 1u << 8;  // the start of the spreading
  EXPECT_EQ(zrv2_refresh_statuses(root()), 1);
  EXPECT_EQ(ab->public_status, D_OVER_DEFINED);
  EXPECT_EQ(bc->public_status, D_OVER_DEFINED);
  EXPECT_EQ(ca->public_status, D_OVER_DEFINED);
  EXPECT_EQ(c->public_status, G_OVER_DEFINED);
  // The pendant block holds no over-defined constraint.
  EXPECT_EQ(cd->public_status, D_SOLVED);
  EXPECT_EQ(d->public_status, G_WELL_DEFINED);
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

// ---- Freedom tally ----

TEST_F(TidyUpTest, TallyCountsTheFreedomsOfAList) {
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(root(), 1, 0);
  join(a, b, DISTANCE);
  int counts[11] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  int* c = counts;
  // Only points so far.
  EXPECT_EQ(zrv2_tally_list_freedoms(&root()->unknown_list, c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6, c + 7, c + 8,
                                     c + 9, c + 10),
            1);
  EXPECT_EQ(counts[0], 2);                                    // representative nodes
  EXPECT_EQ(counts[1], 0);                                    // none counted apart
  EXPECT_EQ(counts[2], 0);                                    // public kinds seen
  EXPECT_EQ(counts[3], a->freedom_count + b->freedom_count);  // total freedoms
  EXPECT_EQ(counts[4], counts[3]);                            // all of them the application's
  EXPECT_EQ(counts[5], 2);                                    // points with freedoms
  EXPECT_EQ(counts[6], a->count_equations() + b->count_equations());
  line(root(), 0, 0, 1, 0);
  EXPECT_EQ(zrv2_tally_list_freedoms(&root()->unknown_list, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
}

// ---- Chain split ----

TEST(ChainSplitTest, SplitsNearHalfTheLength) {
  struct Case {
    std::vector<double> values;  // constraint values along the chain
    int split;                   // index of the split geometry
    const char* why;
  } cases[] = {
      {{1, 1, 1, 1}, 2, "equal values: the middle geometry"},
      {{1, 1, 1, 1, 1, 1}, 3, "equal values, longer chain"},
      {{4, 1, 1, 1, 1}, 1, "a long first link"},
      {{1, 1, 1, 1, 4}, 4, "a long last link"},
      {{1, 2, 1, 2}, 2, "half way exactly"},
      {{3, 1, 1}, 1, "front scan wins ties"},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.values.size()) + 1;
    EXPECT_EQ(zrv2_chain_split_index(c.values.data(), n), c.split) << c.why;
  }
  EXPECT_EQ(zrv2_chain_split_index(nullptr, 5), -1);
  const double one[1] = {1.0};
  EXPECT_EQ(zrv2_chain_split_index(one, 1), -1);
}

}  // namespace
