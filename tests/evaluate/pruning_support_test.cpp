// Pruning and move support routines of the dimension system: the internal-contact clean-up, the
// anchoring and do-not-change tests that choose a scalable set's centre.

#include <gtest/gtest.h>

#include <map>
#include <new>

#include "evaluate/dimension_system.h"
#include "evaluate/pruning_support.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

// The application's transform biases by geometry: (answer, weight).
std::map<void*, std::pair<int, double>>& biases() {
  // A function-local static because the registered callback is a plain function and receives no
  // fixture pointer. It outlives a single test, so SetUp and TearDown both clear it; an entry left
  // behind could match a later geometry at the same address.
  static std::map<void*, std::pair<int, double>> table;
  return table;
}
// A geometry without an entry answers ZRV_TRANSFORM_BIAS_NONE and leaves the weight unwritten, so
// a caller must look at the answer before it reads the weight.
int answer_bias(void* g, double* weight) {
  auto it = biases().find(g);
  if (it == biases().end()) return ZRV_TRANSFORM_BIAS_NONE;
  *weight = it->second.second;
  return it->second.first;
}

// Builds a system on the fake application for each test. Nodes made through the helpers go in
// through the manager, and the tests call the routines on the root system s_ or directly on the
// nodes.
class PruningSupportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    biases().clear();
    // Set before register_with, so the bias callback is already in the table when the application
    // is registered.
    app_.table().g_transform_bias = answer_bias;
    system_ = new (memory_) ZRV_dimension_system(nullptr);
    app_.register_with(system_);
    m_ = system_->manager;
    s_ = m_->root_system;
  }
  void TearDown() override {
    // The system was built by placement new in memory_, so it is released through the library call
    // and not by a delete expression, which would try to free fixture storage.
    ZRV_delete_dimension_system(system_);
    biases().clear();
  }
  ZRV2_g_node* point(double x, double y) { return m_->add_g(app_.add_point(x, y), 0); }
  // The dimension refers to the application geometries behind the two nodes, in the same order as
  // the node ends, so a is the first end and b the second. Tests rely on that order to cover both
  // directions.
  ZRV2_d_node* constraint(int type, ZRV2_g_node* a, ZRV2_g_node* b) {
    return m_->add_d(app_.add_dimension(type, 0.0, static_cast<FakeGeometry*>(a->application_pointer()),
                                        static_cast<FakeGeometry*>(b->application_pointer())),
                     a, b, 0);
  }

  zrv_test::FakeApplication app_;
  alignas(ZRV_dimension_system) unsigned char memory_[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system_ = nullptr;
  ZRV2_manager* m_ = nullptr;
  ZRV2_idimension_system* s_ = nullptr;
};

}  // namespace

// A held contact loses both links, unless it is an identity; a held DISTANCE and a contact that is
// not held keep theirs.
TEST_F(PruningSupportTest, InternalContactsOfHeldConstraintsLoseTheirEnds) {
  struct Case {
    const char* what;
    int kind;
    std::uint32_t flags;
    bool deactivated;
  };
  const Case cases[] = {
      {"held COINCIDENT", COINCIDENT, ZRV2_d_node::kHeld, true},
      {"held identity COINCIDENT", COINCIDENT, ZRV2_d_node::kHeld | ZRV2_d_node::kIdentity, false},
      {"COINCIDENT not held", COINCIDENT, 0, false},
      {"held TANGENT", TANGENT, ZRV2_d_node::kHeld, true},
      {"held PARAMETER_VALUE", PARAMETER_VALUE, ZRV2_d_node::kHeld, true},
      {"held DISTANCE", DISTANCE, ZRV2_d_node::kHeld, false},
  };
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built as a DISTANCE and relabelled afterwards, so the row's kind and flags are exactly what
    // the routine sees, whatever add_d set.
    ZRV2_d_node* d = constraint(DISTANCE, a, b);
    ASSERT_NE(d, nullptr);
    d->kind = c.kind;
    d->d_flags = c.flags;
    // A private list keeps the constraints of earlier rows, which stay in the system's d_list, out
    // of this call.
    ZRV2_d_node_list list;
    d->move_to_list(&list, nullptr);
    s_->deactivate_internal_contacts(&list);
    EXPECT_EQ(!d->first_link()->is_active(), c.deactivated);
    EXPECT_EQ(!d->second_link()->is_active(), c.deactivated);
    // The constraint outlives the local list, so it must return to the system's list before the
    // row ends; its kind goes back to the one it was created with.
    d->kind = DISTANCE;
    d->move_to_list(&s_->d_list, nullptr);
  }
}

TEST_F(PruningSupportTest, ContactWithAnInactiveFirstLinkIsLeftAlone) {
  ZRV2_d_node* d = constraint(DISTANCE, point(0, 0), point(1, 0));
  d->kind = TANGENT;
  d->d_flags = ZRV2_d_node::kHeld;
  // With the first link already off the constraint is skipped as a whole: otherwise this held
  // TANGENT would lose its second link too.
  d->first_link()->deactivate();
  s_->deactivate_internal_contacts(&s_->d_list);
  EXPECT_TRUE(d->second_link()->is_active());
  d->kind = DISTANCE;
}

TEST_F(PruningSupportTest, AnchoredByFixityFreezeOrACoincidentHeldPoint) {
  ZRV2_g_node* fixed = point(0, 0);
  fixed->fixity = kFixityFixed;
  ZRV2_g_node* frozen = point(5, 0);
  frozen->fixity = kFixityFrozen;
  ZRV2_g_node* on_fixed = point(0, 0);
  constraint(ZRV_COINCIDENT, on_fixed, fixed);
  ZRV2_g_node* on_frozen = point(5, 0);
  constraint(ZRV_COINCIDENT, frozen, on_frozen);  // the held point at the first end
  ZRV2_g_node* distant = point(1, 0);
  // A fixed partner anchors a point through a coincidence, not through a distance, so this one
  // stays unanchored.
  constraint(ZRV_DISTANCE, distant, fixed);
  ZRV2_g_node* alone = point(2, 0);
  EXPECT_TRUE(fixed->is_anchored());
  EXPECT_TRUE(frozen->is_anchored());
  EXPECT_TRUE(on_fixed->is_anchored());
  EXPECT_TRUE(on_frozen->is_anchored());
  EXPECT_FALSE(distant->is_anchored());
  EXPECT_FALSE(alone->is_anchored());
}

TEST_F(PruningSupportTest, DontChangeBiasTakesTheLargestValueOfTheNodeAndItsCoincidentPoints) {
  ZRV2_g_node* centre = point(0, 0);
  ZRV2_g_node* held = point(0, 0);
  ZRV2_g_node* changing = point(0, 0);
  ZRV2_g_node* distant = point(3, 0);
  constraint(ZRV_COINCIDENT, centre, held);
  constraint(ZRV_COINCIDENT, changing, centre);
  constraint(ZRV_DISTANCE, centre, distant);
  // The weights that must not count, 9 and 7, are larger than the expected 4, so taking either by
  // mistake would change the maximum.
  biases()[held->application_pointer()] = {ZRV_TRANSFORM_BIAS_DONT_CHANGE, 4.0};
  biases()[changing->application_pointer()] = {ZRV_TRANSFORM_BIAS_CHANGE, 9.0};
  biases()[distant->application_pointer()] = {ZRV_TRANSFORM_BIAS_DONT_CHANGE, 7.0};

  double value = -1.0;
  EXPECT_TRUE(centre->dont_change_bias(&value));
  EXPECT_EQ(value, 4.0);  // neither the changing neighbour nor the DISTANCE partner counts
  biases()[centre->application_pointer()] = {ZRV_TRANSFORM_BIAS_DONT_CHANGE, 6.0};
  EXPECT_TRUE(centre->dont_change_bias(&value));
  EXPECT_EQ(value, 6.0);
  // Reset so that the 6 must come from this call. The node's own CHANGE answer of 9 is ignored and
  // the value comes from centre.
  value = -1.0;
  EXPECT_TRUE(changing->dont_change_bias(&value));  // through the COINCIDENT's first end
  EXPECT_EQ(value, 6.0);
  biases().clear();
  value = -1.0;
  EXPECT_FALSE(centre->dont_change_bias(&value));
  EXPECT_EQ(value, -1.0);
}

TEST_F(PruningSupportTest, DistancesBetweenLinesGetOneInternalParallelEach) {
  ZRV2_g_node* l1 = m_->add_g(app_.add_line(0, 0, 1, 0), 0);
  ZRV2_g_node* l2 = m_->add_g(app_.add_line(0, 1, 1, 0), 0);
  ZRV2_g_node* l3 = m_->add_g(app_.add_line(0, 2, 1, 0), 0);
  ZRV2_g_node* l4 = m_->add_g(app_.add_line(0, 3, 1, 0), 0);
  ZRV2_d_node* active = constraint(ZRV_DISTANCE, l1, l2);
  ZRV2_d_node* released = constraint(ZRV_DISTANCE, l3, l4);
  constraint(ZRV_DISTANCE, point(0, 0), point(1, 0));  // not between lines
  ASSERT_NE(active, nullptr);
  // An inactive first link takes the l3-l4 distance out of consideration, which is why one
  // parallel is expected and not two.
  released->first_link()->deactivate();
  EXPECT_TRUE(zrv2_prune_replace_by_parallels(&s_->d_list, &s_->internal_d_list, nullptr));
  ASSERT_EQ(s_->internal_d_list.count(), 1);
  auto* parallel = static_cast<ZRV2_d_node*>(s_->internal_d_list.head);
  EXPECT_EQ(parallel->kind, PARALLEL);
  EXPECT_EQ(parallel->first_end_node(), l1);
  EXPECT_EQ(parallel->second_end_node(), l2);
  // Once replaced, a second pass finds nothing more to do.
  EXPECT_FALSE(zrv2_prune_replace_by_parallels(&s_->d_list, &s_->internal_d_list, nullptr));
  EXPECT_EQ(s_->internal_d_list.count(), 1);
  released->first_link()->activate();
}

TEST_F(PruningSupportTest, FixedPointsJoinedApartBecomeNotResolvable) {
  struct Case {
    const char* what;
    double bx;
    bool not_resolvable;
  };
  const Case cases[] = {{"apart", 1.0, true}, {"together", 0.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // For bx = 1 the points are (0, 10) and (1, 10), a gap of 1; for bx = 0 both are (0, 0). The
    // factor 10 keeps the first pair away from the second.
    ZRV2_g_node* a = point(0, 10 * c.bx);
    ZRV2_g_node* b = point(c.bx, 10 * c.bx);
    ZRV2_d_node* d = constraint(ZRV_COINCIDENT, a, b);
    ASSERT_TRUE(d->test_flag(ZRV2_d_node::kIdentity));
    a->fixity = b->fixity = kFixityFixed;
    ZRV2_g_node_list list;
    a->move_to_list(&list, nullptr);
    b->move_to_list(&list, a);  // a first
    // Both start from a known status, so a NOT_RESOLVABLE found below was set by
    // prepare_fixed_moves.
    a->set_status(UNRESOLVED, 0);
    d->set_status(UNRESOLVED, 0);
    s_->prepare_fixed_moves(&list);
    EXPECT_EQ(a->status == NOT_RESOLVABLE, c.not_resolvable);
    EXPECT_EQ(d->status == NOT_RESOLVABLE, c.not_resolvable);
    EXPECT_EQ(b->status == NOT_RESOLVABLE, c.not_resolvable);  // b's own search meets a
    // The points belong to the system, so they leave the local list before it goes out of scope.
    list.move_all_to(&s_->unknown_list);
  }
}

// A missing constraint and a coincidence between two plain points both answer false.
TEST_F(PruningSupportTest, CurveCoincidenceNeedsAParametricEnd) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* d = constraint(ZRV_COINCIDENT, a, b);
  EXPECT_FALSE(s_->curve_coincidence_is_generic(nullptr, a, b, 1));
  EXPECT_FALSE(s_->curve_coincidence_is_generic(d, a, b, 1));
}
