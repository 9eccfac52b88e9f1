// The conic evaluation set-up: rho variables and their equations, control point nodes with their
// DEPENDENCE constraints, and the equations that make two conics share rho.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry/conic_setup.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/p_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

int count_of(const ZRV2_node_list& list) {
  int n = 0;
  if (const ZRV2_node* node = list.head) {
    do {
      ++n;
      node = node->next;
    } while (node != list.head);
  }
  return n;
}

// DEPENDENCE constraints from `from` to `to`.
int dependences(ZRV2_g_node* from, ZRV2_g_node* to) {
  int n = 0;
  if (from->end_links == nullptr || from->end_links->head == nullptr) return 0;
  ZRV2_node* link = from->end_links->head;
  do {
    ZRV2_d_node* d = zrv2_walk::constraint_of(static_cast<ZRV2_ap_node*>(link));
    if (d != nullptr && d->kind == DEPENDENCE && d->first_end == from && d->second_end == to) ++n;
    link = link->next;
  } while (link != from->end_links->head);
  return n;
}

class ConicSetupTest : public ::testing::Test {
 protected:
  ConicSetupTest() { app.register_with(handle); }
  ~ConicSetupTest() override { ZRV_delete_dimension_system(handle); }

  ZRV2_conic_g_node* add(int type, int rigidity, double rho, int shape = ZRV_CONIC_SHAPE_ELLIPSE) {
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_VECTORS | ZRV_CONIC_BEZIER_RHO;
    if (type == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER) r.mask |= ZRV_CONIC_SHAPE;
    r.type = type;
    r.shape = shape;
    r.rigidity = rigidity;
    r.rho = rho;
    r.cp_n = 3;
    r.cp_vectors = cps;
    int status = -1;
    return zrv2_as_conic_node(ZRV_add_conic_g(handle, app.add_point(0, 0, "conic"), &r, &status));
  }
  void prepare(ZRV2_conic_g_node* conic) {
    ZRV2_idimension_system* s = conic->dimension_system();
    conic->prepare_for_evaluation(&s->unknown_list, &s->internal_d_list, 1);
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  double cps[6] = {0, 0, 1, 2, 2, 0};
};

TEST_F(ConicSetupTest, RhoVariableAndEquationByType) {
  ZRV2_conic_g_node* parabola =
      add(ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.5, ZRV_CONIC_SHAPE_PARABOLA);
  ZRV2_conic_g_node* bezier = add(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ZRV2_conic_g_node* rigid = add(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_RIGID, 0.3);
  ASSERT_TRUE(parabola != nullptr && bezier != nullptr && rigid != nullptr);
  prepare(parabola);
  prepare(bezier);
  prepare(rigid);
  ASSERT_NE(parabola->rho_variable, nullptr);
  EXPECT_NE(parabola->rho_equation, nullptr);
  EXPECT_EQ(parabola->rho_variable->is_rho_variable(), 1);
  EXPECT_EQ(dependences(parabola, parabola->rho_variable), 1);
  ASSERT_NE(bezier->rho_variable, nullptr);
  EXPECT_EQ(bezier->rho_equation, nullptr);
  EXPECT_DOUBLE_EQ(zrv2_variable_value(bezier->rho_variable), 0.3);
  EXPECT_EQ(rigid->rho_variable, nullptr);
  // The fixed-rho equation is met by the variable: one term -1 and rho as the constant.
  EXPECT_FALSE(zrv2_rho_equation_missing(parabola->rho_variable, nullptr, 0.5));
  EXPECT_TRUE(zrv2_rho_equation_missing(parabola->rho_variable, nullptr, 0.4));
}

TEST_F(ConicSetupTest, VectorControlPointsBecomeInternalPointsWithTheirOwnClasses) {
  ZRV2_conic_g_node* conic = add(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ASSERT_NE(conic, nullptr);
  prepare(conic);
  for (int i = 0; i < 3; ++i) {
    ZRV2_g_node* point = conic->control_points[i];
    ASSERT_NE(point, nullptr) << i;
    EXPECT_EQ(point->kind(), kGKindPoint);
    EXPECT_TRUE(point->is_internal());
    EXPECT_GT(point->identity_class, 0);
    EXPECT_EQ(dependences(conic, point), 1);
    for (int j = 0; j < i; ++j) EXPECT_NE(point->identity_class, conic->control_points[j]->identity_class);
  }
  ZRV2_vector_2d p;
  conic->control_points[1]->geometry_object()->point_position(p, 0);
  EXPECT_EQ(p.x, 1.0);
  EXPECT_EQ(p.y, 2.0);
  // A second preparation adds nothing.
  ZRV2_idimension_system* s = conic->dimension_system();
  const int nodes = count_of(s->unknown_list);
  const int constraints = count_of(s->internal_d_list);
  prepare(conic);
  EXPECT_EQ(count_of(s->unknown_list), nodes);
  EXPECT_EQ(dependences(conic, conic->control_points[0]), 1);
  EXPECT_GE(count_of(s->internal_d_list), constraints);
  // Releasing the working data forgets the set-up's nodes without reading them.
  conic->release_working_data();
  EXPECT_EQ(conic->rho_variable, nullptr);
  EXPECT_EQ(conic->control_points[0], nullptr);
}

TEST_F(ConicSetupTest, TwoConicsShareRhoThroughOneEquation) {
  ZRV2_conic_g_node* a = add(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ZRV2_conic_g_node* b = add(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.4);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  prepare(a);
  prepare(b);
  ZRV2_idimension_system* s = a->dimension_system();
  const int before = count_of(s->e_list);
  EXPECT_TRUE(zrv2_rho_equation_missing(a->rho_variable, b->rho_variable, 0.0));
  a->add_rho_equation(b);
  EXPECT_EQ(count_of(s->e_list), before + 1);
  EXPECT_FALSE(zrv2_rho_equation_missing(a->rho_variable, b->rho_variable, 0.0));
  EXPECT_FALSE(zrv2_rho_equation_missing(b->rho_variable, a->rho_variable, 0.0));
  a->add_rho_equation(b);
  b->add_rho_equation(a);
  EXPECT_EQ(count_of(s->e_list), before + 1);
}

TEST_F(ConicSetupTest, OneVariableIsFixedAtTheOtherConicsRho) {
  ZRV2_conic_g_node* a = add(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ZRV2_conic_g_node* rigid = add(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_RIGID, 0.4);
  ASSERT_TRUE(a != nullptr && rigid != nullptr);
  prepare(a);
  prepare(rigid);
  ZRV2_idimension_system* s = a->dimension_system();
  const int before = count_of(s->e_list);
  rigid->add_rho_equation(a);
  EXPECT_EQ(count_of(s->e_list), before + 1);
  EXPECT_FALSE(zrv2_rho_equation_missing(a->rho_variable, nullptr, 0.4));
  a->add_rho_equation(rigid);
  EXPECT_EQ(count_of(s->e_list), before + 1);
}

// A conic that cannot change shape becomes one body with its control points: a new kit set (rigid for
// RIGID, scalable for SCALABLE) holds the conic and the three points, the DEPENDENCE links from the
// conic to its points are the set's business and go, and the end coincidences, their help parameters
// held at the ends, stay. A FLEXIBLE conic stays outside any set.
TEST_F(ConicSetupTest, ConicsThatKeepTheirShapeBecomeSetsWithTheirControlPoints) {
  struct Case {
    int rigidity, set_kind;
  };
  for (const Case& c : {Case{ZRV_CONIC_RIGIDITY_RIGID, kGKindSet}, Case{ZRV_CONIC_RIGIDITY_SCALABLE, kGKindScalableSet},
                        Case{ZRV_CONIC_RIGIDITY_FLEXIBLE, -1}}) {
    SCOPED_TRACE(c.rigidity);
    ZRV2_conic_g_node* conic = add(ZRV_CONIC_TYPE_BEZIER, c.rigidity, 0.3);
    ASSERT_NE(conic, nullptr);
    ZRV2_idimension_system* s = conic->dimension_system();
    s->counts.conics = 1;  // counted by the evaluation's reset, which this test does not run
    ASSERT_EQ(s->prepare_conics(), 1);
    ZRV2_g_node* const set = conic->containing_set(0);
    if (c.set_kind < 0) {
      EXPECT_EQ(set, nullptr);
      EXPECT_EQ(dependences(conic, conic->control_points[0]), 1);
    } else {
      ASSERT_NE(set, nullptr) << c.rigidity;
      EXPECT_EQ(set->kind(), c.set_kind);
      EXPECT_TRUE(set->is_internal());
      for (int i = 0; i < 3; ++i) {
        ZRV2_g_node* const point = conic->control_points[i];
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->containing_set(0), set) << i;
      }
    }
    // The DEPENDENCE of each point, released inside a set; the end coincidences hold their ends.
    int dependences_active = 0, ends = 0;
    for (int i = 0; i < 3; ++i) {
      ZRV2_g_node* const point = conic->control_points[i];
      ZRV2_node* link = point->end_links->head;
      do {
        ZRV2_d_node* d = zrv2_walk::constraint_of(static_cast<ZRV2_ap_node*>(link));
        if (d != nullptr && d->kind == DEPENDENCE && d->first_link()->is_active()) ++dependences_active;
        if (d != nullptr && d->kind == COINCIDENT) {
          ++ends;
          EXPECT_TRUE(d->first_link()->is_active());
          ZRV2_p_node* p = zrv2_find_p_node(conic, d);
          ASSERT_NE(p, nullptr);
          EXPECT_TRUE(p->is_fixed()) << i;
          EXPECT_DOUBLE_EQ(zrv2_p_node_parameter(p), i == 0 ? 0.0 : 1.0);
        }
        link = link->next;
      } while (link != point->end_links->head);
    }
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(dependences_active, c.set_kind < 0 ? 3 : 0);
    zrv2_drop_cached_results(s);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(conic->control_points[i], nullptr);
    EXPECT_EQ(conic->containing_set(0), nullptr);
  }
}

// An equal-derivative pair on one conic whose help points are held (each by its own PARAMETER_VALUE)
// where they already read one value is said twice by the conic's shape: both members go PRUNED. At
// held help points where the values differ, or at help points left free to move, both stay.
TEST_F(ConicSetupTest, EqualDerivativePairMetByTheShapeIsPruned) {
  struct Case {
    double t1, t2;
    bool held, pruned;
  };
  for (const Case& c : {Case{0.3, 0.3, true, true}, Case{0.2, 0.8, true, false}, Case{0.3, 0.3, false, false}}) {
    SCOPED_TRACE(c.t2);
    ZRV2_conic_g_node* conic = add(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_RIGID, 0.3);
    ASSERT_NE(conic, nullptr);
    ZRV2_idimension_system* s = conic->dimension_system();
    auto* d = new ZRV2_equal_derivative_d_node(conic, &s->d_list, EQUAL_DIRECTION, nullptr);
    d->prepare_for_resolution();
    ASSERT_TRUE(zrv2_expand_equal_derivatives(s, &s->d_list));
    std::vector<ZRV2_d_node*> members;
    ZRV2_node* link = conic->end_links->head;
    do {
      ZRV2_d_node* m = zrv2_walk::constraint_of(static_cast<ZRV2_ap_node*>(link));
      if (m != nullptr && m->as_equal_der_d_node() != nullptr && m->first_end == conic &&
          (members.empty() || members.back() != m) && (members.empty() || members.front() != m))
        members.push_back(m);
      link = link->next;
    } while (link != conic->end_links->head);
    ASSERT_EQ(members.size(), 2u);
    const double at[2] = {c.t1, c.t2};
    for (int i = 0; i < 2; ++i) {
      ZRV2_p_node* p = nullptr;
      ASSERT_EQ(zrv2_find_help_point(conic, members[i], &p), 1);
      p->set_help_parameter(at[i], 0);
      if (c.held) p->toggle_help_parameter();
      p->prepare_help_parameter(s, conic->context);
      ASSERT_EQ(p->is_fixed(), c.held);
    }
    conic->release_held_derivative_equalities();
    for (ZRV2_d_node* m : members) {
      EXPECT_EQ(m->status == PRUNED, c.pruned);
      EXPECT_EQ(m->first_link()->is_active(), !c.pruned);
    }
  }
}

TEST_F(ConicSetupTest, PrepareConicsNeedsCountedConics) {
  ZRV2_conic_g_node* conic = add(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ASSERT_NE(conic, nullptr);
  ZRV2_idimension_system* s = conic->dimension_system();
  s->counts.conics = 0;
  EXPECT_EQ(s->prepare_conics(), 0);
  EXPECT_EQ(conic->rho_variable, nullptr);
  s->counts.conics = 1;
  EXPECT_EQ(s->prepare_conics(), 1);
  EXPECT_NE(conic->rho_variable, nullptr);
}

// The search for the rigid (or scalable) conic a node is identified with walks the identity links
// depth first on a work stack: a chain of identities as long as a host may make it ends, each node
// is entered once, and a filter that rejects a node on the way cuts the chain there.
TEST_F(ConicSetupTest, IdentitySearchForAShapeHoldingConicWalksALongChain) {
  constexpr int kChain = 2000;
  ZRV2_conic_g_node* const rigid = add(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_RIGID, 0.3);
  ASSERT_NE(rigid, nullptr);
  ZRV2_idimension_system* const s = rigid->dimension_system();
  std::vector<ZRV2_g_node*> chain;
  chain.reserve(kChain + 1);
  for (int i = 0; i < kChain; ++i) chain.push_back(handle->manager->add_g(app.add_point(0, 0), 0));
  chain.push_back(rigid);
  for (int i = 0; i < kChain; ++i) {
    auto* const d = new ZRV2_d_node(nullptr, chain[i], chain[i + 1], &s->internal_d_list, IDENTICAL, nullptr, 0);
    d->d_flags |= ZRV2_d_node::kIdentity;
  }
  EXPECT_EQ(zrv2_find_rigid_conic_by_identity(chain[0], nullptr, nullptr), rigid);
  EXPECT_EQ(zrv2_find_rigid_conic_by_identity(rigid, nullptr, nullptr), rigid);
  EXPECT_EQ(zrv2_find_scalable_conic_by_identity(chain[0], nullptr, nullptr), nullptr);
  struct Reject : ZRV2_g_node_filter {
    ZRV2_g_node* node = nullptr;
    int rejects(ZRV2_g_node* g) override { return g == node ? 1 : 0; }
  } reject;
  reject.node = chain[kChain / 2];
  EXPECT_EQ(zrv2_find_rigid_conic_by_identity(chain[0], nullptr, &reject), nullptr);
  EXPECT_EQ(handle->manager->context->flag_pool, 0u) << "the search's mark is given back";
}

// Nodes whose shape hangs on the conic through a chain of DEPENDENCE constraints (each the first end
// of one whose second end is the conic or a node already found) each get a DEPENDENCE on every node
// the conic depends on, once, also when asked again; the walk's mark is given back.
TEST_F(ConicSetupTest, DependantsOfAChainDependOnTheConicsSources) {
  ZRV2_conic_g_node* const conic = add(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ASSERT_NE(conic, nullptr);
  ZRV2_idimension_system* const s = conic->dimension_system();
  constexpr int kChain = 300;
  std::vector<ZRV2_g_node*> chain;
  ZRV2_g_node* on = conic;
  for (int i = 0; i < kChain; ++i) {
    ZRV2_g_node* const g = handle->manager->add_g(app.add_point(0, 0), 0);
    new ZRV2_d_node(nullptr, g, on, &s->internal_d_list, DEPENDENCE, nullptr, 0);
    chain.push_back(g);
    on = g;
  }
  prepare(conic);
  const std::uint32_t pool = handle->manager->context->flag_pool;
  ASSERT_NE(conic->rho_variable, nullptr);
  for (int i = 0; i < kChain; ++i) {
    for (int c = 0; c < 3; ++c) ASSERT_EQ(dependences(chain[i], conic->get_control_point_node(c)), 1) << i << " " << c;
    ASSERT_EQ(dependences(chain[i], conic->rho_variable), 1) << i;
  }
  conic->propagate_dependences(&s->internal_d_list);  // asked again: nothing new
  for (int c = 0; c < 3; ++c) EXPECT_EQ(dependences(chain[kChain / 2], conic->get_control_point_node(c)), 1);
  EXPECT_EQ(dependences(conic, conic->rho_variable), 1);
  EXPECT_EQ(handle->manager->context->flag_pool, pool) << "the walk's mark is given back";
}

}  // namespace

// A dragged scalable conic carries the internal set it forms with its control points along, unless a
// member of the set is frozen.
class ConicDragTest : public ConicSetupTest {
 protected:
  void drag_and_check(bool frozen) {
    ZRV2_conic_g_node* conic = add(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_SCALABLE, 0.3);
    ASSERT_NE(conic, nullptr);
    ZRV2_idimension_system* s = conic->dimension_system();
    s->counts.conics = 1;
    ASSERT_EQ(s->prepare_conics(), 1);
    ASSERT_NE(conic->containing_set(0), nullptr);
    if (frozen) conic->control_points[2]->fixity = kFixityFrozen;
    ZRV2_transform_2d t;
    t.translate(ZRV2_vector_2d(3.0, 1.0));
    conic->transform_to(0, t, nullptr, 1);
    const double shift = frozen ? 0.0 : 1.0;
    for (int i = 0; i < 3; ++i) {
      ZRV2_vector_2d p;
      conic->control_points[i]->geometry_object()->reference_point(p, 1);
      EXPECT_NEAR(p.x, cps[2 * i] + 3.0 * shift, 1e-12) << i;
      EXPECT_NEAR(p.y, cps[2 * i + 1] + 1.0 * shift, 1e-12) << i;
    }
  }
};

TEST_F(ConicDragTest, DraggedScalableConicMovesItsControlPoints) { drag_and_check(false); }

TEST_F(ConicDragTest, AFrozenControlPointKeepsTheSetInPlace) { drag_and_check(true); }
