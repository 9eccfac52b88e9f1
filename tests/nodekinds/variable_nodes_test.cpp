// Variable nodes: closed-form resolvability, the driver's sign and angle rules, the perturbation
// test, erasure with the driver, and the increments of interpolation variables.

#include <cmath>
#include <vector>

#include "nodes/geometry/interp_var_g_node.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/variable.h"
#include "splines/ic_node.h"
#include "terms_fixture.h"

namespace terms_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// An ANGLE constraint that reports a fixed value.
class FixedAngle : public ZRV2_d_node {
 public:
  FixedAngle(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, double value_)
      : ZRV2_d_node(nullptr, a, b, list, ANGLE, nullptr, 0), value(value_) {}
  int measure_value(double* out) override {
    *out = value;
    return 1;
  }
  int current_value(ZRV2_manager_globals*, double* out) override { return measure_value(out); }
  double value;
};

// A spline interpolation constraint stand-in.
class InterpolationDistance : public ZRV2_d_node {
 public:
  using ZRV2_d_node::ZRV2_d_node;
  int is_interp_d_node() override { return 1; }
};

int g_start_sign = 0;
int start_sign(void*) { return g_start_sign; }
int g_v_status_reports = 0;
int g_new_value_reports = 0;
double g_new_value = 0.0;
void v_status(int, int, void*) { ++g_v_status_reports; }
void g_status(int, int, void*) { ADD_FAILURE() << "a variable reported through g_status"; }
void new_value(double value, void*) {
  ++g_new_value_reports;
  g_new_value = value;
}

class VariableNodesTest : public TermsFixture {
 protected:
  VariableNodesTest() {
    app.table().variable_dist_start_sign = start_sign;
    app.table().v_status = v_status;
    app.table().g_status = g_status;
    app.table().variable_new_value = new_value;
    app.register_with(system);
    g_v_status_reports = g_new_value_reports = 0;
  }
  ~VariableNodesTest() override { g_start_sign = 0; }
  int unknown_count() {
    int n = 0;
    for (ZRV2_node* x = unknowns.head; x != nullptr; x = x->next == unknowns.head ? nullptr : x->next) ++n;
    return n;
  }
};

TEST_F(VariableNodesTest, ClosedFormNeedsExactlyOneSource) {
  ZRV2_variable_g_node* lone = variable(4.0);
  EXPECT_EQ(lone->find_resolution_method(), 4);
  EXPECT_EQ(lone->mark_resolved(), 0);
  EXPECT_EQ(lone->resolution_method, 4);

  ZRV2_variable_g_node* shared = variable(1.0);
  shared->add_equation_term(linear(1.0), 1.0);
  EXPECT_EQ(shared->mark_resolved(), 2);
  shared->add_equation_term(linear(2.0), 1.0);
  EXPECT_EQ(shared->find_resolution_method(), 0);
  EXPECT_EQ(shared->mark_resolved(), -1);

  ZRV2_variable_g_node* curved = variable(1.0);
  ZRV2_e_node* nonlinear = linear(0.0);
  nonlinear->equation->type = ZRV2_equation::kNonLinear;
  curved->add_equation_term(nonlinear, 1.0);
  EXPECT_EQ(curved->mark_resolved(), 1);

  curved->status = NOT_RESOLVABLE;
  EXPECT_EQ(curved->find_resolution_method(), 0);
}

TEST_F(VariableNodesTest, TinyCoefficientKeepsTheVariableOutOfClosedForm) {
  ZRV2_variable_g_node* v = variable(1.0);
  ZRV2_e_node* e = linear(1.0);
  v->add_equation_term(e, 0.1 * context()->angular_resolution);
  EXPECT_EQ(v->method_weight(), 0.0);
  ZRV2_variable_g_node* w = variable(1.0);
  w->add_equation_term(linear(1.0), 3.0);
  EXPECT_EQ(w->method_weight(), 2.0);
}

TEST_F(VariableNodesTest, ResolvedFromItsEquationTakesTheSolvedValue) {
  // 2 v + u - 4 = 0 with u = 0: the other term is deactivated.
  ZRV2_variable_g_node* v = variable(0.0);
  ZRV2_variable_g_node* u = variable(0.0);
  ZRV2_e_node* e = linear(-4.0);
  ZRV2_cf_node* tu = u->add_equation_term(e, 1.0);
  u->add_equation_term(linear(0.0), 1.0);  // u has a second equation and stays open
  ZRV2_cf_node* tv = v->add_equation_term(e, 2.0);
  ASSERT_NE(tv, nullptr);
  ASSERT_EQ(v->resolve(), 1);
  EXPECT_EQ(v->status, RESOLVED);
  EXPECT_EQ(e->status, RESOLVED);
  EXPECT_EQ(v->owner_list, &dimension_system.resolved_list);
  ASSERT_EQ(v->evaluate_constraints(), 1);
  EXPECT_DOUBLE_EQ(v->value, 2.0);
  EXPECT_EQ(v->status, UNDER_DEF);
  EXPECT_FALSE(tu->is_active());
  EXPECT_TRUE(tv->is_active());
}

TEST_F(VariableNodesTest, AngleDriverValueIsUnwrappedNearTheCurrentValue) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  auto* d = new FixedAngle(a, b, &dims, 0.0);
  auto* v = new ZRV2_variable_g_node(nullptr, &unknowns, d, &dimension_system.counts, context());
  EXPECT_EQ(v->dof_class(), 1);
  EXPECT_EQ(v->is_driven_by_dimension(), 0);
  v->value = 0.1;
  d->value = 0.1 + 1.5 * kPi;
  double out = 0.0;
  ASSERT_EQ(v->value_from_link(v->driving_link, &out), 1);
  EXPECT_NEAR(out, 0.1 - 0.5 * kPi, 1e-12);
  d->value = 0.1 - 1.5 * kPi;
  ASSERT_EQ(v->value_from_link(v->driving_link, &out), 1);
  EXPECT_NEAR(out, 0.1 + 0.5 * kPi, 1e-12);
}

TEST_F(VariableNodesTest, StartSignNegatesADistanceAndTheDimensionStaysPositive) {
  g_start_sign = ZRV_VDIST_NEGATIVE;
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  auto* d = new ZRV2_d_node(nullptr, a, b, &dims, DISTANCE, nullptr, 0);
  auto* v = new ZRV2_variable_g_node(app.add_point(0, 0), &unknowns, d, &dimension_system.counts, context());
  EXPECT_EQ(v->is_driven_by_dimension(), 1);
  EXPECT_EQ(v->start_sign, 1);
  EXPECT_NEAR(v->value, -5.0, 1e-12);
  EXPECT_NEAR(v->signed_value(), 5.0, 1e-12);
  v->set_value(-5.0);
  EXPECT_NEAR(d->dimension_data()->cached_value(), 5.0, 1e-12);
  double current = 0.0;
  d->current_value(context(), &current);
  EXPECT_NEAR(current, -5.0, 1e-12);

  // The distance demands the signed value. Other constraints that read the same variable take its
  // value as it is when they are angular, curve lengths or parameters, and the signed value otherwise.
  EXPECT_NEAR(d->required_value(), 5.0, 1e-12);
  struct Case {
    int kind;
    double required;
  };
  const Case cases[] = {{ANGLE, -5.0},      {PARALLEL, -5.0},        {PERPENDICULAR, -5.0},
                        {CURVE_LENGTH, -5.0}, {ARC_LENGTH, -5.0},    {PARAMETER_VALUE, -5.0},
                        {DISTANCE, 5.0},    {COINCIDENT, 5.0},       {EQUAL_RADIUS, 5.0}};
  for (const Case& k : cases) {
    auto* reader = new ZRV2_d_node(nullptr, a, b, &dims, k.kind, nullptr, 0);
    reader->variable_link = v->make_cf_node(reader);
    EXPECT_NEAR(reader->required_value(), k.required, 1e-12) << k.kind;
  }
}

TEST_F(VariableNodesTest, ErasingTheDriverErasesAnOrdinaryVariableOnly) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  auto* ordinary = new ZRV2_d_node(nullptr, a, b, &dims, DISTANCE, nullptr, 0);
  new ZRV2_variable_g_node(nullptr, &unknowns, ordinary, &dimension_system.counts, context());
  auto* condition = new InterpolationDistance(nullptr, a, b, &dims, DISTANCE, nullptr, 0);
  auto* kept = new ZRV2_variable_g_node(nullptr, &unknowns, condition, &dimension_system.counts, context());
  EXPECT_EQ(unknown_count(), 4);
  ordinary->erase();
  EXPECT_EQ(unknown_count(), 3);
  condition->erase();
  EXPECT_EQ(unknown_count(), 3);
  EXPECT_EQ(kept->driving_link, nullptr);
  EXPECT_EQ(kept->driving_node(), nullptr);
  EXPECT_EQ(kept->find_resolution_method(), 4);
}

TEST_F(VariableNodesTest, ApplicationVariablesReportThroughTheirOwnCallbacks) {
  auto* v = static_cast<ZRV2_variable_g_node*>(dimension_system.new_variable(app.add_point(0, 0)));
  ZRV2_solve_state* state = v->solve_state();
  ASSERT_NE(state, nullptr);
  ZRV2_scoped_phase solving(1, state, 1);
  v->reset_for_evaluation(0);
  v->public_status_saved_1 = G_UNKNOWN;
  v->public_status = G_WELL_DEFINED;
  v->report_status_change(1);
  EXPECT_EQ(g_v_status_reports, 1);
  v->propagate_transform();  // unmoved: nothing reported
  EXPECT_EQ(g_new_value_reports, 0);
  const double solved = v->value + 2.5;
  v->set_value(solved);
  v->propagate_transform();
  EXPECT_EQ(g_new_value_reports, 1);
  EXPECT_EQ(g_new_value, solved);
  // Committed: idle, the stored value is the reported one; the next evaluation starts unmoved.
  solving.set(0);
  EXPECT_EQ(v->value, solved);
  solving.set(1);
  v->reset_for_evaluation(0);
  v->propagate_transform();
  EXPECT_EQ(g_new_value_reports, 1);
}

TEST_F(VariableNodesTest, PerturbationTestThresholds) {
  ZRV2_solve_state state;
  state.size_tolerance = 1e-9;  // 10 x sigma exceeds the difference
  const ZRV2_manager_globals* ctx = context();
  EXPECT_EQ(zrv2_variable_perturbation_status(1.0, 1.0 + 1e-9, 0, 0, ctx, &state), UNDER_DEF);
  EXPECT_EQ(zrv2_variable_perturbation_status(1.0, 1.0 + 1e-9, 1, 0, ctx, &state), WELL_DEF);
  state.size_tolerance = 1e-12;
  EXPECT_EQ(zrv2_variable_perturbation_status(1.0, 1.0 + 1e-9, 1, 0, ctx, &state), UNDER_DEF);
  EXPECT_EQ(zrv2_variable_perturbation_status(1.0, 1.0 + 1e-16, 0, 0, ctx, &state), WELL_DEF);
}

TEST_F(VariableNodesTest, LengthFlagFollowsTheLinearEquations) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  auto* d = new ZRV2_d_node(nullptr, a, b, &dims, DISTANCE, nullptr, 0);
  auto* driven = new ZRV2_variable_g_node(nullptr, &unknowns, d, &dimension_system.counts, context());
  ZRV2_variable_g_node* free_one = variable(0.0);
  ZRV2_e_node* e = linear(0.0);
  driven->add_equation_term(e, 1.0);
  free_one->add_equation_term(e, -1.0);
  free_one->derive_length_flag();
  EXPECT_EQ(free_one->length_valued, 1);  // takes the distance-driven partner's kind
  ZRV2_variable_g_node* alone = variable(0.0);
  alone->add_equation_term(linear(1.0), 1.0);
  alone->derive_length_flag();
  EXPECT_EQ(alone->length_valued, 0);
}

TEST_F(VariableNodesTest, EquationFreeVariablesTestReadsTheLengthFlags) {
  ZRV2_variable_g_node* u = variable(0.0);
  ZRV2_variable_g_node* v = variable(0.0);
  ZRV2_e_node* e = linear(1.0);
  EXPECT_FALSE(e->free_variables());  // no terms
  u->add_equation_term(e, 1.0);
  v->add_equation_term(e, 2.0);
  EXPECT_TRUE(e->free_variables());
  v->length_valued = 1;
  EXPECT_FALSE(e->free_variables());
  v->length_valued = 0;
  e->equation->type = ZRV2_equation::kNonLinear;
  EXPECT_FALSE(e->free_variables());
}

TEST_F(VariableNodesTest, OppositeUnitCoefficientsOfOneSatisfiedEquation) {
  struct Case {
    double cu, cv, constant, u, v;
    int expected;
  } const cases[] = {
      {1.0, -1.0, 0.0, 2.0, 2.0, 1},  // u - v = 0, satisfied
      {-1.0, 1.0, 0.5, 2.0, 1.5, 1},  // -u + v + 0.5 = 0, satisfied
      {1.0, -1.0, 0.0, 2.0, 3.0, 0},  // not satisfied
      {2.0, -2.0, 0.0, 2.0, 2.0, 0},  // not unit
      {1.0, 1.0, -4.0, 2.0, 2.0, 0},  // same sign
  };
  for (const Case& c : cases) {
    ZRV2_variable_g_node* u = variable(c.u);
    ZRV2_variable_g_node* v = variable(c.v);
    ZRV2_e_node* e = linear(c.constant);
    u->add_equation_term(e, c.cu);
    v->add_equation_term(e, c.cv);
    EXPECT_EQ(zrv2_opposite_unit_coefficients(u, v), c.expected) << c.cu << " " << c.cv << " " << c.v;
  }
  EXPECT_EQ(zrv2_opposite_unit_coefficients(variable(0.0), variable(0.0)), 0);  // no shared equation
}

TEST_F(VariableNodesTest, NewtonStepOfAnAngleDrivenVariableIsAQuarterTurn) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  auto* angle = new FixedAngle(a, b, &dims, 0.0);
  auto* turned = new ZRV2_variable_g_node(nullptr, &unknowns, angle, &dimension_system.counts, context());
  ZRV2_e_node* e = linear(0.0);
  ZRV2_cf_node* term = turned->add_equation_term(e, 1.0);
  double step = 0.0;
  ZRV2_solve_1_var angular(term, e, 1e-9, 1e-9);
  ASSERT_EQ(angular.max_step(step), 1);
  EXPECT_DOUBLE_EQ(step, kPi / 2);
  ZRV2_variable_g_node* plain = variable(0.0);
  ZRV2_cf_node* plain_term = plain->add_equation_term(e, 1.0);
  ZRV2_solve_1_var free_step(plain_term, e, 1e-9, 1e-9);
  EXPECT_EQ(free_step.max_step(step), 0);
}

TEST_F(VariableNodesTest, InterpolationIncrementsAreScaledByConditionType) {
  ZRV2_ic_node curvature;
  curvature.type_ = ZRV_BS_ITYPE_CURVATURE;
  curvature.duration_ = 0;
  ZRV2_ic_node derivative;
  derivative.type_ = ZRV_BS_ITYPE_DERIV1;
  derivative.duration_ = 0;
  auto* a = new ZRV2_interp_var_g_node(&unknowns, &curvature, &dimension_system.counts, context());
  auto* b = new ZRV2_interp_var_g_node(&unknowns, &derivative, &dimension_system.counts, context());
  // The scale of the last interpolation solve, kept in the context record.
  ZRV2_manager_globals* kit = context();
  ASSERT_NE(kit, nullptr);
  const double saved = kit->spline_curvature_scale;
  kit->spline_curvature_scale = 3.0;
  const double start_a = a->value;
  const double start_b = b->value;
  const double step = 0.3;
  a->apply_increment(&step, 1);
  b->apply_increment(&step, 1);
  EXPECT_NEAR(a->value - start_a, 0.1, 1e-15);
  EXPECT_NEAR(b->value - start_b, 0.3, 1e-15);
  EXPECT_EQ(a->as_interp_var_g_node(), a);
  kit->spline_curvature_scale = saved;
}

// The node's geometry is a variable object; in a solve phase the value solved from an equation is
// the phase's offset over the start value, the output step reports and commits it, and idle the
// stored value is the solved one.
TEST_F(VariableNodesTest, SolvedValueFlowsThroughTheVariableObject) {
  auto* v = static_cast<ZRV2_variable_g_node*>(dimension_system.new_variable(app.add_point(0, 0)));
  ZRV2_variable* object = v->variable_object();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object, v->geometry);
  EXPECT_EQ(object->kind(), kGKindNumber);
  EXPECT_EQ(v->geometry_object(), nullptr);  // not a geometry with position data
  EXPECT_EQ(object->application_handle(), v->application_pointer());

  ZRV2_scoped_phase solving(1, v->solve_state(), 1);
  v->reset_for_evaluation(0);
  const double start = v->value;
  ZRV2_e_node* e = linear(-6.0);  // 3 v - 6 = 0
  ASSERT_NE(v->add_equation_term(e, 3.0), nullptr);
  ASSERT_EQ(v->resolve(), 1);
  ASSERT_EQ(v->evaluate_constraints(), 1);
  EXPECT_DOUBLE_EQ(v->value, 2.0);
  EXPECT_DOUBLE_EQ(zrv2_variable_value(v), 2.0);
  EXPECT_DOUBLE_EQ(object->stored_value(), start);
  EXPECT_DOUBLE_EQ(object->current_offset(), 2.0 - start);
  EXPECT_EQ(v->is_unmoved(), 2.0 == start ? 1 : 0);

  v->propagate_transform();
  EXPECT_EQ(g_new_value_reports, 1);
  EXPECT_DOUBLE_EQ(g_new_value, 2.0);
  solving.set(0);
  EXPECT_DOUBLE_EQ(v->value, 2.0);
  EXPECT_DOUBLE_EQ(object->stored_value(), 2.0);
}

// Outside a solve a value given to the node is its stored value; a solve phase keeps its own offset,
// so the readings of two phases differ and the perturbation test sees it.
TEST_F(VariableNodesTest, PerturbationTestReadsBothSolveRecords) {
  ZRV2_solve_state* state = &dimension_system.statistics.solve_state;
  ZRV2_scoped_phase solving(0, state, 1);
  ZRV2_variable_g_node* v = variable(1.0);
  ZRV2_variable* object = v->variable_object();
  ASSERT_NE(object, nullptr);
  EXPECT_DOUBLE_EQ(object->stored_value(), 1.0);
  EXPECT_DOUBLE_EQ(object->current_offset(), 0.0);
  solving.set(1);
  v->set_value(1.5);
  solving.set(2);
  v->set_value(1.5);  // the perturbed solve agrees
  solving.set(1);
  v->update_after_solve(1);
  EXPECT_EQ(v->status, WELL_DEF);
  solving.set(2);
  v->set_value(1.75);  // the perturbed solve moved the value: not defined
  solving.set(1);
  v->update_after_solve(1);
  EXPECT_EQ(v->status, UNDER_DEF);
  EXPECT_EQ(state->phase, 1);  // the readings restore the phase
  EXPECT_DOUBLE_EQ(v->value, 1.5);
}

// A change code of 1 on both of the node's records (its two evaluation-mode words) lets the readings
// differ by up to the angular resolution; the ordinary test calls that difference a free value.
TEST_F(VariableNodesTest, PerturbationTestWidensWithModeWordsOfOne) {
  ZRV2_solve_state* state = &dimension_system.statistics.solve_state;
  ZRV2_scoped_phase solving(0, state, 1);
  ZRV2_variable_g_node* v = variable(1.0);
  const double gap = 0.5 * context()->angular_resolution;
  ASSERT_GT(gap, 1000.0 * context()->relative_tolerance);
  solving.set(1);
  v->set_value(1.5);
  solving.set(2);
  v->set_value(1.5 + gap);
  solving.set(1);
  v->update_after_solve(0);
  EXPECT_EQ(v->status, UNDER_DEF);
  v->change_states[0] = 1;
  v->change_states[2] = 1;
  v->update_after_solve(0);
  EXPECT_EQ(v->status, WELL_DEF);
  v->change_states[2] = 0;  // the smaller word decides
  v->update_after_solve(0);
  EXPECT_EQ(v->status, UNDER_DEF);
}

// The transform resets of a geometry node act on the variable's offsets: the current one (reset
// current transform) or all (reset geometry transforms) go, and the value is the stored one again.
TEST_F(VariableNodesTest, TransformResetsClearTheOffsets) {
  ZRV2_scoped_phase solving(0, &dimension_system.statistics.solve_state, 1);
  ZRV2_variable_g_node* v = variable(2.0);
  solving.set(1);
  EXPECT_TRUE(v->keeps_size());
  v->set_value(5.0);
  EXPECT_FALSE(v->keeps_size());  // phase 2 still reads the stored value
  v->reset_current_transform(0);
  EXPECT_DOUBLE_EQ(v->value, 2.0);
  EXPECT_TRUE(v->keeps_size());
  v->set_value(6.0);
  solving.set(2);
  v->set_value(7.0);
  v->reset_geometry_transforms();
  EXPECT_DOUBLE_EQ(v->value, 2.0);
  solving.set(1);
  EXPECT_DOUBLE_EQ(v->value, 2.0);
  EXPECT_TRUE(v->variable_object()->offsets_negligible());
}

// A variable marked changed is NOT_CHANGED with its driver; asked to reset as well, it drops the
// value of the present solve phase like any geometry of a changed region. Before, the flag was
// ignored and the solved value stayed.
TEST_F(VariableNodesTest, MarkedChangedDropsTheSolvedValueOnlyWhenAskedTo) {
  ZRV2_scoped_phase solving(0, &dimension_system.statistics.solve_state, 1);
  ZRV2_variable_g_node* v = variable(2.0);
  solving.set(1);
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    v->set_status(RESOLVED, 0);
    v->set_value(5.0);
    v->mark_changed(flag);
    EXPECT_EQ(v->status, NOT_CHANGED);
    EXPECT_DOUBLE_EQ(v->value, flag != 0 ? 2.0 : 5.0);
  }
}

// Levels spread from a variable through its equations, one level per equation crossed, each node
// keeping the lowest it is offered. A chain of 100,000 variables tied by equations is walked on a
// work list (nested calls per variable overflowed the stack under the sanitisers).
TEST_F(VariableNodesTest, EvaluationLevelsSpreadAlongAChainOfEquations) {
  constexpr int kChain = 100000;
  std::vector<ZRV2_variable_g_node*> chain;
  chain.reserve(kChain);
  // Made as the system's factory makes them, without its walk over the model for each addition.
  for (int i = 0; i < kChain; ++i)
    chain.push_back(new ZRV2_variable_g_node(nullptr, &unknowns, nullptr, &dimension_system.counts, context()));
  for (int i = 0; i + 1 < kChain; ++i) {
    ZRV2_e_node* e = linear(0.0);
    chain[static_cast<std::size_t>(i)]->add_equation_term(e, 1.0);
    chain[static_cast<std::size_t>(i) + 1]->add_equation_term(e, -1.0);
  }
  // A shortcut from the start to the fifth variable: the lower level wins whichever way comes first.
  ZRV2_e_node* shortcut = linear(0.0);
  chain[0]->add_equation_term(shortcut, 1.0);
  chain[4]->add_equation_term(shortcut, -1.0);
  EXPECT_EQ(chain[0]->set_evaluation_level(1, 0), 1);
  EXPECT_EQ(chain[1]->level, 2);
  EXPECT_EQ(chain[4]->level, 2);
  EXPECT_EQ(chain[3]->level, 3);
  EXPECT_EQ(chain[5]->level, 3);
  EXPECT_EQ(chain.back()->level, kChain - 4 + 1);
  EXPECT_EQ(chain[0]->set_evaluation_level(3, 0), 0);  // a higher level changes nothing
}

// The undo slots act on the variable object's offsets. Slot 1 (phase 1) negates the current offset:
// once the solved value is committed, the value shows the one before the full evaluation. Slot 2
// (phase 4) exchanges the composite phase's offsets: the value before the last evaluation. The output
// step commits what an undo shows, and the same slot then brings the solved value back.
TEST_F(VariableNodesTest, UndoSlotsGoThroughTheVariableOffsets) {
  struct Case {
    int phase;
    int slot;
  };
  for (const Case c : {Case{1, 1}, Case{4, 2}}) {
    SCOPED_TRACE(c.slot);
    ZRV2_scoped_phase solving(0, &dimension_system.statistics.solve_state, 1);
    ZRV2_variable_g_node* v = variable(2.0);  // idle: the stored value
    ZRV2_variable* object = v->variable_object();
    ASSERT_NE(object, nullptr);
    solving.set(c.phase);
    EXPECT_DOUBLE_EQ(v->value, 2.0);
    v->set_value(7.0);  // solved: kept as the phase's offset
    EXPECT_DOUBLE_EQ(object->stored_value(), 2.0);
    EXPECT_DOUBLE_EQ(object->current_offset(), 5.0);
    EXPECT_DOUBLE_EQ(v->value, 7.0);
    v->propagate_transform();  // output: committed
    EXPECT_DOUBLE_EQ(object->stored_value(), 7.0);
    const auto undo = [&] { return c.slot == 1 ? v->get_geometry_value_1() : v->get_geometry_value_2(); };
    EXPECT_EQ(undo(), 1);
    EXPECT_DOUBLE_EQ(v->value, 2.0);
    v->propagate_transform();
    solving.set(0);
    EXPECT_DOUBLE_EQ(v->value, 2.0);
    solving.set(c.phase);
    EXPECT_EQ(undo(), 1);  // redo
    EXPECT_DOUBLE_EQ(v->value, 7.0);
  }
}

// A variable whose one source is its driving distance: resolving it settles the driver (pruned, then
// RESOLVED) and the variable takes the distance the driver measures.
TEST_F(VariableNodesTest, ResolvedFromItsDriverSettlesTheDriver) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  auto* d = new ZRV2_d_node(nullptr, a, b, &dims, DISTANCE, nullptr, 0);
  auto* v = new ZRV2_variable_g_node(nullptr, &unknowns, d, &dimension_system.counts, context());
  ASSERT_NE(v->driving_link, nullptr);
  d->set_status(UNRESOLVED, 0);
  ASSERT_EQ(v->resolve(), 1);
  EXPECT_EQ(v->status, RESOLVED);
  EXPECT_EQ(v->owner_list, &dimension_system.resolved_list);
  EXPECT_EQ(d->status, RESOLVED);
  v->value = 0.0;
  ASSERT_EQ(v->evaluate_constraints(), 1);
  EXPECT_NEAR(v->value, 5.0, 1e-12);
}

// An active inequality marks every equation connected to its variable through shared variables: a
// chain of equations as long as the host makes it is walked to its end, and an equation outside the
// chain keeps its mark clear.
TEST_F(VariableNodesTest, BoundEquationsReachTheWholeChain) {
  for (const int length : {1, 3, 2000}) {
    SCOPED_TRACE(length);
    std::vector<ZRV2_e_node*> chain;
    ZRV2_variable_g_node* previous = variable(0.0);
    ZRV2_variable_g_node* const first = previous;
    for (int i = 0; i < length; ++i) {
      ZRV2_variable_g_node* const next = variable(0.0);
      ZRV2_e_node* const e = linear(0.0);
      previous->add_equation_term(e, 1.0);
      next->add_equation_term(e, -1.0);
      chain.push_back(e);
      previous = next;
    }
    ZRV2_e_node* const apart = linear(1.0);
    variable(0.0)->add_equation_term(apart, 1.0);
    first->mark_bound_equations();
    int marked = 0;
    for (ZRV2_e_node* e : chain) marked += (e->flags & 1u) != 0 ? 1 : 0;
    EXPECT_EQ(marked, length);
    EXPECT_EQ(apart->flags & 1u, 0u);
    for (ZRV2_e_node* e : chain) e->erase();
    apart->erase();
    while (unknowns.head != nullptr) static_cast<ZRV2_g_node*>(unknowns.head)->erase();
  }
}

}  // namespace

// The equality notices of a variable that only its distance drives reach the distance: 163 takes its
// end links out; marking the resolved variable under-defined (164) leaves a plain distance's ends as
// they are (its kind has nothing to reactivate) and the variable under-defined. A variable that also
// sits in an equation keeps its driver's links as they are.
TEST_F(VariableNodesTest, EqualityNoticesOfADrivenVariableReachItsDistance) {
  for (const bool in_equation : {false, true}) {
    SCOPED_TRACE(in_equation ? "also in an equation" : "driven only");
    ZRV2_g_node* a = point(0, 0);
    ZRV2_g_node* b = point(3, 4);
    auto* d = new ZRV2_d_node(nullptr, a, b, &dims, DISTANCE, nullptr, 0);
    auto* v = new ZRV2_variable_g_node(nullptr, &unknowns, d, &dimension_system.counts, context());
    if (in_equation) {
      ASSERT_NE(v->add_equation_term(linear(-1.0), 1.0), nullptr);
    }
    ASSERT_TRUE(d->first_link()->is_active() && d->second_link()->is_active());

    v->notify_constraints_163();
    EXPECT_EQ(d->first_link()->is_active(), in_equation);
    EXPECT_EQ(d->second_link()->is_active(), in_equation);

    v->set_status(RESOLVED, 0);
    v->mark_under_defined();
    EXPECT_EQ(d->first_link()->is_active(), in_equation);
    EXPECT_EQ(v->status, UNDER_DEF);
  }
}

}  // namespace terms_test


namespace terms_test {
namespace {

// ZRV_get_d_of_v answers a variable's driving constraint only while the variable's link to it is
// active and the constraint is one of the application's; ZRV_get_r_of_v answers nothing for it.
TEST_F(VariableNodesTest, DrivingConstraintIsReportedOnlyFromTheApplicationsListWhileActive) {
  struct Case {
    const char* name;
    bool application_list;
    bool active;
    int reported;
  };
  const Case cases[] = {
      {"application constraint, active link", true, true, 1},
      {"application constraint, inactive link", true, false, 0},
      {"kit-made constraint, active link", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_node_list& list = c.application_list ? static_cast<ZRV2_node_list&>(dimension_system.d_list) : dims;
    auto* const d = new ZRV2_d_node(nullptr, point(0, 0), point(3, 4), &list, DISTANCE, nullptr, 0);
    auto* const v = new ZRV2_variable_g_node(nullptr, &unknowns, d, &dimension_system.counts, context());
    ASSERT_NE(d->variable_link, nullptr);
    if (!c.active) d->variable_link->deactivate();
    ZRV2_v_node* nodes[4] = {};
    EXPECT_EQ(v->list_attached_nodes(0, nullptr, nullptr), c.reported);
    EXPECT_EQ(v->list_attached_nodes(4, nodes, nullptr), c.reported);
    if (c.reported > 0) {
      EXPECT_EQ(nodes[0], d);
    }
    EXPECT_EQ(v->list_attached_nodes_2(4, nodes, nullptr), 0);
    if (c.application_list) d->erase();
  }
}

}  // namespace
}  // namespace terms_test
