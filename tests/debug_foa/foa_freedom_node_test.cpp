// Freedom nodes, their dependency links and the processor's freedom lists.

#include <gtest/gtest.h>

#include "debug/foa_data.h"
#include "debug/foa_freedom_node.h"
#include "debug/foa_processor.h"
#include "foundation/linalg/dense_matrix.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/graph_walk_fixture.h"

namespace {

namespace mx = Tarnis::zrv2::matrix::v1;

// Each test gets a processor whose freedom lists start empty. A node files itself on the list its
// constructor is given and starts out independent, so creating one is enough to make it count.
class FoaFreedomTest : public ::testing::Test {
 protected:
  // The last value, 1e-10, is the angular resolution. The coefficients in these tests are chosen
  // around it: links are refused below 0.001 x 1e-10 = 1e-13, and terms are dropped or pruned
  // below 1e-10. It must be declared before the processor, whose constructor takes its address.
  ZRV2_manager_globals context{nullptr, 1e-8, 1e-10};
  ZRV2_foa_processor processor{nullptr, &context, nullptr};

  ZRV2_foa_freedom_node* fresh() { return new ZRV2_foa_freedom_node(&processor.independent_freedoms); }
};

// A link is a pair of halves joined by partner: one sits in the dependent's dependencies, the
// other in the dependees of the freedom depended on. Erasing either freedom has to take both
// halves away, or the survivor would keep a half pointing at a deleted node.
TEST_F(FoaFreedomTest, LinkPairsPointAtEachOtherAndEraseTogether) {
  ZRV2_foa_freedom_node* a = fresh();
  ZRV2_foa_freedom_node* b = fresh();
  ZRV2_foa_freedom_node* c = fresh();
  ASSERT_TRUE(zrv2_foa_link(a, b, 2.5));
  ASSERT_TRUE(zrv2_foa_link(c, b, -1.0));
  ZRV2_foa_dependent_freedom_node* link = zrv2_foa_find_link(a, b);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->depended_on(), b);
  EXPECT_EQ(link->partner->dependent(), a);
  EXPECT_DOUBLE_EQ(link->coefficient, 2.5);
  // Both a and c depend on b, so b holds two halves while a and c hold one each.
  EXPECT_EQ(b->dependees->count(), 2);

  // Erasing the freedom depended on removes the halves held by its dependents.
  b->erase();
  EXPECT_EQ(a->dependency_count(), 0);
  EXPECT_EQ(c->dependency_count(), 0);
  // Three freedoms were made; erase also takes b off the processor's list, which leaves two.
  EXPECT_EQ(processor.independent_freedoms.count(), 2);
}

TEST_F(FoaFreedomTest, NegligibleCoefficientsAreNotLinked) {
  ZRV2_foa_freedom_node* a = fresh();
  ZRV2_foa_freedom_node* b = fresh();
  // 0.001 x angular resolution is the threshold.
  EXPECT_FALSE(zrv2_foa_link(a, b, 0.5e-13));
  // The dependency list is made only when a link is accepted, so a refused link leaves the pointer
  // null. Code that walks dependencies must allow for that.
  EXPECT_EQ(a->dependencies, nullptr);
  EXPECT_TRUE(zrv2_foa_link(a, b, 2e-13));
}

// A fresh freedom has no dependency list yet, so erase has to cope with null lists and still take
// the node off its owner's list.
TEST_F(FoaFreedomTest, ErasingAFreedomWithoutLinkListsOnlyUnlinksIt) {
  ZRV2_foa_freedom_node* a = fresh();
  a->erase();
  EXPECT_EQ(processor.independent_freedoms.count(), 0);
}

// With nothing but zeros in the row, no term arrays are made: the count is 0, terms is null, and
// the derivative is 0 whatever the entries hold.
TEST_F(FoaFreedomTest, GeneralisedFreedomFromAnAllZeroRowHasNoTerms) {
  auto* g = new ZRV2_foa_generalised_freedom(&processor.solving_freedoms);
  ASSERT_NE(g->dependees, nullptr);  // made at construction
  mx::matrix m(2, 3);
  m.set_zero();
  ZRV2_stack<ZRV2_foa_freedom_node> bases;
  g->take_row(m, 0, bases);
  EXPECT_EQ(g->term_count, 0);
  EXPECT_EQ(g->terms, nullptr);
  ZRV2_foa_derivatives d;
  d.entry[0] = 5.0;
  EXPECT_EQ(g->derivative_in(d), 0.0);
}

// Two different numbers are at work: second_column ties a freedom to a matrix column, while
// freedom_index picks its entry in the derivatives. y has column 2 but index 1, so mixing them up
// would show.
TEST_F(FoaFreedomTest, TakeRowFindsTermsBySecondColumnAndDropsSmallOnes) {
  ZRV2_foa_freedom_node* x = fresh();
  ZRV2_foa_freedom_node* y = fresh();
  x->second_column = 0;
  x->freedom_index = 0;
  y->second_column = 2;
  y->freedom_index = 1;
  ZRV2_stack<ZRV2_foa_freedom_node> bases;
  bases.push(x);
  bases.push(y);
  mx::matrix m(1, 3);
  m.set_zero();
  m(0, 0) = 0.5;
  m(0, 1) = 1e-12;  // below the angular resolution
  m(0, 2) = -2.0;
  auto* g = new ZRV2_foa_generalised_freedom(&processor.solving_freedoms);
  g->take_row(m, 0, bases);
  // take_row keeps one slot per matrix column up to here, even for a column without a base, so the
  // middle slot is null and derivative_in has to skip it.
  ASSERT_EQ(g->term_count, 3);
  EXPECT_EQ(g->terms[0], x);
  EXPECT_EQ(g->terms[1], nullptr);  // no base with second column 1
  EXPECT_EQ(g->terms[2], y);

  ZRV2_foa_derivatives d;
  d.entry[0] = 4.0;
  d.entry[1] = 1.0;
  // x contributes 0.5 x entry[0] = 2 and y contributes -2 x entry[1] = -2, so the sum is 0; the
  // null middle term adds nothing.
  EXPECT_DOUBLE_EQ(g->derivative_in(d), 0.5 * 4.0 - 2.0 * 1.0);

  // The middle coefficient, 1e-12, is under 1e-10 and goes. The remaining terms close up, so y
  // moves from slot 2 to slot 1 and slot numbers taken earlier no longer hold.
  g->drop_small_terms();
  ASSERT_EQ(g->term_count, 2);
  EXPECT_EQ(g->terms[0], x);
  EXPECT_EQ(g->terms[1], y);

  // Taking a row again replaces the earlier terms. All three coefficients are now below 1e-10 in
  // magnitude, the negative one included, so none survives.
  m(0, 0) = 1e-11;
  m(0, 2) = -1e-11;
  g->take_row(m, 0, bases);
  g->drop_small_terms();
  EXPECT_EQ(g->term_count, 0);
}

TEST_F(FoaFreedomTest, CombineExpandsGeneralisedFreedomsIntoTheirTerms) {
  ZRV2_foa_freedom_node* x = fresh();
  ZRV2_foa_freedom_node* y = fresh();
  x->second_column = 0;
  y->second_column = 1;
  ZRV2_stack<ZRV2_foa_freedom_node> bases;
  bases.push(x);
  bases.push(y);
  mx::matrix m(1, 2);
  m(0, 0) = 1.0;
  m(0, 1) = 3.0;
  auto* inner = new ZRV2_foa_generalised_freedom(&processor.solving_freedoms);
  inner->take_row(m, 0, bases);  // x + 3y

  // The two stacks are read in parallel, so each freedom must be pushed together with its
  // coefficient and in the same order.
  ZRV2_stack<ZRV2_foa_freedom_node> freedoms;
  ZRV2_stack<double> coefficients;
  double two = 2.0;
  double five = 5.0;
  // Stack order (newest first): x with 5, then inner with 2.
  freedoms.push(inner);
  coefficients.push(&two);
  freedoms.push(x);
  coefficients.push(&five);
  auto* combined = new ZRV2_foa_generalised_freedom(&processor.solving_freedoms);
  // x comes first with 5; inner then adds 2 x 1 to x and 2 x 3 to y. The result refers to x and y
  // only, never to inner, so generalised freedoms do not nest.
  combined->combine(freedoms, coefficients);
  // 5x + 2(x + 3y) = 7x + 6y; terms in reverse order of first appearance (x, then y).
  ASSERT_EQ(combined->term_count, 2);
  EXPECT_EQ(combined->terms[0], y);
  EXPECT_DOUBLE_EQ(combined->coefficients[0], 6.0);
  EXPECT_EQ(combined->terms[1], x);
  EXPECT_DOUBLE_EQ(combined->coefficients[1], 7.0);
  // x already has a term, so the amount is added to it in place: 7 + 1 = 8.
  combined->add_to_term(x, 1.0);
  EXPECT_DOUBLE_EQ(combined->coefficients[1], 8.0);
}

// Only links to constraint freedoms count, by magnitude: the 4.0 to the ordinary freedom b is left
// out and -3.0 gives 3.0. Until the freedom's state is dependent the weight is 0, even though the
// links exist.
TEST_F(FoaFreedomTest, ConstraintWeightSumsLinksToConstraintFreedoms) {
  ZRV2_foa_freedom_node* a = fresh();
  ZRV2_foa_freedom_node* b = fresh();
  auto* c = new ZRV2_foa_constraint_freedom_node(nullptr, &processor.independent_freedoms);
  zrv2_foa_link(a, b, 4.0);
  zrv2_foa_link(a, c, -3.0);
  EXPECT_EQ(a->constraint_weight(), 0.0);  // not DEPENDENT yet
  a->set_state(kFoaDependent);
  EXPECT_DOUBLE_EQ(a->constraint_weight(), 3.0);
}

// The freedom's end selects which of the two records is read, and the value is divided by that
// record's parameter scale: 3.0 / 0.5 = 6.0 for the second end. The first record's scale is left
// at its default, which leaves 2.0 unchanged.
TEST_F(FoaFreedomTest, HelpParameterDerivativeReadsTheRecordOfItsEnd) {
  auto* aux = new ZRV2_foa_auxiliary_freedom_node(&processor.independent_freedoms);
  ZRV2_foa_derivatives end1;
  ZRV2_foa_derivatives end2;
  end1.help_parameter = 2.0;
  end2.help_parameter = 3.0;
  end2.parameter_scale = 0.5;
  aux->end = 0;
  EXPECT_DOUBLE_EQ(aux->help_parameter_derivative(end1, end2), 2.0);
  aux->end = 1;
  EXPECT_DOUBLE_EQ(aux->help_parameter_derivative(end1, end2), 6.0);
  EXPECT_EQ(aux->derivative_in(end1), 0.0);
  EXPECT_FALSE(aux->is_rotation_freedom());  // no geometry node
}

// ---- processor ----

TEST_F(FoaFreedomTest, SortFreedomsFilesEveryFreedomByItsState) {
  // a, b and c start on lists that do not match their states, and d's list is wrong too, so only
  // the state can decide where each one ends up.
  ZRV2_foa_freedom_node* a = new ZRV2_foa_freedom_node(&processor.fixed_freedoms);  // INDEPENDENT
  ZRV2_foa_freedom_node* b = new ZRV2_foa_freedom_node(&processor.local_supports);
  b->set_state(kFoaFixed);
  ZRV2_foa_freedom_node* c = new ZRV2_foa_freedom_node(&processor.system_supports);
  c->set_state(kFoaDependent);
  ZRV2_foa_freedom_node* d = new ZRV2_foa_freedom_node(&processor.independent_freedoms);
  d->set_state(kFoaFixed);
  processor.sort_freedoms();
  EXPECT_EQ(a->owner_list, &processor.independent_freedoms);
  EXPECT_EQ(b->owner_list, &processor.fixed_freedoms);
  EXPECT_EQ(c->owner_list, &processor.dependent_freedoms);
  EXPECT_EQ(d->owner_list, &processor.fixed_freedoms);
  EXPECT_EQ(processor.local_supports.head, nullptr);
  EXPECT_EQ(processor.system_supports.head, nullptr);
  // The total of 4 shows that no freedom is lost or filed twice while nodes move between the lists
  // being walked.
  EXPECT_EQ(
      processor.fixed_freedoms.count() + processor.independent_freedoms.count() + processor.dependent_freedoms.count(),
      4);
}

TEST_F(FoaFreedomTest, IndependentCountLeavesOutConstraintFreedoms) {
  EXPECT_EQ(processor.no_free_geometry(), 1);
  fresh();
  fresh();
  // This goes on the same list as the two ordinary freedoms, so the list holds three nodes but the
  // count must stay at 2.
  new ZRV2_foa_constraint_freedom_node(nullptr, &processor.independent_freedoms);
  EXPECT_EQ(processor.independent_count(), 2);
  EXPECT_EQ(processor.no_free_geometry(), 0);
}

// Linking and pruning use different thresholds: 1e-11 is enough to make a link (above 1e-13) but
// not to survive pruning (below 1e-10). a loses its only dependency and becomes fixed, changing
// both state and list; b keeps the 0.5 and stays dependent.
TEST_F(FoaFreedomTest, PruningDropsSmallLinksAndFixesFreedomsLeftWithoutAny) {
  ZRV2_foa_freedom_node* base = fresh();
  ZRV2_foa_freedom_node* a = new ZRV2_foa_freedom_node(&processor.dependent_freedoms);
  ZRV2_foa_freedom_node* b = new ZRV2_foa_freedom_node(&processor.dependent_freedoms);
  a->set_state(kFoaDependent);
  b->set_state(kFoaDependent);
  zrv2_foa_link(a, base, 1e-11);  // linked (above 0.001 x resolution) but below the resolution
  zrv2_foa_link(b, base, 1e-11);
  zrv2_foa_link(b, base, 0.5);
  processor.prune_negligible_dependencies();
  EXPECT_EQ(a->state, kFoaFixed);
  EXPECT_EQ(a->owner_list, &processor.fixed_freedoms);
  EXPECT_EQ(b->state, kFoaDependent);
  EXPECT_EQ(b->dependency_count(), 1);
}

TEST_F(FoaFreedomTest, CodeStackGrowsPastItsInlineSlotsAndKeepsOrder) {
  for (int i = 0; i < 300; ++i) processor.push_code(i);
  EXPECT_GE(processor.codes.capacity(), 300u);
  std::int32_t code = -1;
  ASSERT_TRUE(processor.codes.pop(&code));
  EXPECT_EQ(code, 299);
  // One code was popped, so 299 are still stacked when finish is called; it returns 1 and leaves
  // the stack empty.
  EXPECT_EQ(processor.finish(), 1);
  EXPECT_FALSE(processor.has_codes());
}

// The first two tests compare magnitudes with 1e-13 and 1e-10. is_tiny is static, so it does not
// depend on the context, and it is signed: -1.0 counts as tiny, while 2e-8 does not.
TEST_F(FoaFreedomTest, ToleranceTests) {
  struct Case {
    double x;
    bool negligible, below, tiny;
  } cases[] = {
      {0.0, true, true, true},     {5e-14, true, true, true},  {-5e-14, true, true, true},  {5e-11, false, true, true},
      {2e-10, false, false, true}, {-1.0, false, false, true}, {2e-8, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(processor.is_negligible(c.x), c.negligible) << c.x;
    EXPECT_EQ(processor.below_resolution(c.x), c.below) << c.x;
    EXPECT_EQ(ZRV2_foa_processor::is_tiny(c.x), c.tiny) << c.x;
  }
}

// With no geometry to measure, the model size is the ratio of the two resolutions, 1e-6 / 1e-3 =
// 1e-3, and the rotation radius is that size over 2 pi.
TEST(FoaProcessorSize, EmptyBoundsFallBackToResolutionRatio) {
  ZRV2_manager_globals context(nullptr, 1e-6, 1e-3);
  ZRV2_foa_processor processor(nullptr, &context, nullptr);
  EXPECT_DOUBLE_EQ(processor.model_size, 1e-3);
  EXPECT_DOUBLE_EQ(processor.rotation_radius, 1e-3 / 6.283185307179586);

  // size / 2 pi below 2.220446049250313e-15: the rotation radius becomes 1.
  ZRV2_manager_globals tiny(nullptr, 1e-20, 1.0);
  // Here the ratio is 1e-20, giving a radius of about 1.6e-21. The replacement by 1 keeps
  // divisions by the radius from blowing up.
  ZRV2_foa_processor small(nullptr, &tiny, nullptr);
  EXPECT_DOUBLE_EQ(small.rotation_radius, 1.0);
}

}  // namespace

namespace {

// Records stored in nodes outside the resolved list (set members, equality groups, help points) are
// deleted with the processor and their slots cleared, so a later run never finds a record whose
// freedoms are gone.
TEST(FoaProcessorRecords, RegisteredRecordsDieWithTheProcessorAndClearTheirSlots) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  void* slot_a = nullptr;
  void* slot_b = nullptr;
  {
    // The inner block ends the processor's life while the context and both slots still exist, so
    // the slots can be checked afterwards.
    ZRV2_foa_processor processor(nullptr, &context, nullptr);
    auto* a = new ZRV2_foa_p_node_data(nullptr, &processor, 1);
    auto* b = new ZRV2_foa_p_node_data(nullptr, &processor, 4);
    processor.register_record(a, &slot_a);
    processor.register_record(b, &slot_b);
    // b owns a freedom that depends on one kept in a's array but not owned by a.
    b->freedoms = new ZRV2_foa_freedom_node*[1];
    b->freedoms[0] = new ZRV2_foa_auxiliary_freedom_node(&processor.dependent_freedoms);
    b->freedom_count_ = 1;
    b->owns_freedom = 1;
    a->freedoms = new ZRV2_foa_freedom_node*[1];
    a->freedoms[0] = new ZRV2_foa_freedom_node(&processor.independent_freedoms);
    a->freedom_count_ = 1;
    // The link crosses the two records, so whichever is deleted first, its freedoms must be
    // detached from the other's before they go.
    zrv2_foa_link(b->freedoms[0], a->freedoms[0], 1.0);
    EXPECT_EQ(slot_a, a);
    EXPECT_EQ(slot_b, b);
  }
  EXPECT_EQ(slot_a, nullptr);
  EXPECT_EQ(slot_b, nullptr);
}

}  // namespace

namespace {

// Which freedoms turn their geometry: the second of a line, the third of the shapes and sets that
// carry an angle; a circular pattern's third only for the variant that counts patterns.
class FoaRotationFreedomTest : public graph_test::GraphTest {};

TEST_F(FoaRotationFreedomTest, RotationFreedomsFollowKindAndIndex) {
  struct Case {
    int kind;
    int index;
    bool rotation;
    bool with_patterns;
  };
  const Case cases[] = {
      {kGKindLine, 1, true, true},
      {kGKindLine, 0, false, false},
      {kGKindLine, 2, false, false},
      {kGKindCircle, 2, false, false},
      {kGKindCircle, 1, false, false},
      {kGKindPoint, 1, false, false},
      {kGKindEllipse, 2, true, true},
      {kGKindParametric, 2, true, true},
      {kGKindSpline, 2, true, true},
      {kGKindConic, 2, true, true},
      {kGKindSet, 2, true, true},
      {kGKindScalableSet, 2, true, true},
      {kGKindUniScalableSet, 2, true, true},
      {kGKindRelativeTransform, 2, true, true},
      {kGKindSet, 1, false, false},
      {kGKindCircularPattern, 2, false, true},
      {kGKindCircularPattern, 1, false, false},
  };
  ZRV2_foa_processor processor{nullptr, ctx(), nullptr};
  // The application geometry is a point in every case; only the kind given to the node varies, so
  // the answer comes from node kind and freedom index alone.
  for (const Case& c : cases) {
    ZRV2_g_node* g = add(app.add_point(0, 0), c.kind);
    auto* f = new ZRV2_foa_freedom_node(g, &processor.independent_freedoms);
    f->set_freedom_index(c.index);
    EXPECT_EQ(f->is_rotation_freedom(), c.rotation) << c.kind << " " << c.index;
    EXPECT_EQ(f->is_rotation_freedom_with_patterns(), c.with_patterns) << c.kind << " " << c.index;
  }
}

}  // namespace

namespace {

// The freedom a one-geometry dimension measures, by its kind and the geometry's.
TEST(FoaRNodeFreedom, MeasuredFreedomByKind) {
  struct Case {
    int r_kind;
    int geometry_kind;
    int index;
  };
  // The dimension kind alone does not settle the index: PATTERN_VALUE gives 2 on a circular
  // pattern but 0 on a linear one. DISTANCE on a point gives 0.
  const Case cases[] = {{RADIUS, CIRCLE, 2},
                        {PATT2D_VALUE_1, PATT2D, 2},
                        {MAJOR_RADIUS, ELLIPSE, 3},
                        {PATT2D_VALUE_2, PATT2D, 3},
                        {MINOR_RADIUS, ELLIPSE, 4},
                        {PATTERN_VALUE, CIRCULAR_PATTERN, 2},
                        {PATTERN_VALUE, LINEAR_PATTERN, 0},
                        {DISTANCE, POINT, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(zrv2_foa_r_node_freedom_index(c.r_kind, c.geometry_kind), c.index) << c.r_kind << " " << c.geometry_kind;
}

}  // namespace
