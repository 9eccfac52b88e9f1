// The freedom analysis of whole partitions: records of geometry nodes made in resolution order, the
// per-partition codes of the generation test, and the clean-up of the processor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "debug/foa_c_data.h"
#include "debug/foa_data.h"
#include "debug/foa_freedom_node.h"
#include "debug/foa_processor.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "sets/set_g_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class FoaSystemTest : public ::testing::Test {
 public:
  FoaSystemTest() {
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  ~FoaSystemTest() override { ZRV_delete_dimension_system(system); }
  ZRV2_manager* m() const { return system->manager; }
  ZRV2_idimension_system* root() const { return m()->root_system; }
  ZRV2_g_node* point(double x, double y) { return m()->add_g(app.add_point(x, y), 0); }
  ZRV2_g_node* circle(double x, double y, double r) { return m()->add_g(app.add_circle(x, y, r), 0); }
  ZRV2_d_node* distance(ZRV2_g_node* a, ZRV2_g_node* b, double value) {
    auto* ga = static_cast<zrv_test::FakeGeometry*>(a->application_pointer());
    auto* gb = static_cast<zrv_test::FakeGeometry*>(b->application_pointer());
    return m()->add_d(app.add_dimension(ZRV_DISTANCE, value, ga, gb), a, b, 0);
  }
  ZRV2_g_node* line(double x, double y, double dx, double dy) { return m()->add_g(app.add_line(x, y, dx, dy), 0); }
  ZRV2_d_node* relation(int type, ZRV2_g_node* a, ZRV2_g_node* b, double value = 0.0) {
    auto* ga = static_cast<zrv_test::FakeGeometry*>(a->application_pointer());
    auto* gb = static_cast<zrv_test::FakeGeometry*>(b->application_pointer());
    return m()->add_d(app.add_dimension(type, value, ga, gb), a, b, 0);
  }
  ZRV2_r_node* radius(ZRV2_g_node* c, double value) {
    auto* gc = static_cast<zrv_test::FakeGeometry*>(c->application_pointer());
    return m()->add_r(app.add_dimension(ZRV_RADIUS, value, gc), c);
  }
  // Evaluates the root system under the analysis flags and runs the analysis; the processor is
  // left attached for the test to read.
  int analyse() {
    root()->set_foa_flag(1);
    root()->evaluate(0, nullptr, 1);
    root()->set_foa_flag(0);
    return root()->run_freedom_analysis();
  }
  std::vector<int> codes() {
    int* raw = m()->test_freedom_generation();
    std::vector<int> out(raw, raw + raw[0]);
    delete[] raw;
    return out;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

TEST_F(FoaSystemTest, FreePointKeepsBothFreedomsIndependent) {
  ZRV2_g_node* p = point(1, 2);
  ASSERT_EQ(analyse(), 2);
  ZRV2_foa_processor* processor = root()->foa_processor;
  ASSERT_NE(processor, nullptr);
  EXPECT_EQ(root()->foa_flag(), 0);
  auto* record = static_cast<ZRV2_foa_data*>(p->foa_data);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->freedom_count(), 2);
  EXPECT_EQ(record->freedom(0)->freedom_index, 0);
  EXPECT_EQ(record->freedom(1)->freedom_index, 1);
  EXPECT_EQ(processor->independent_count(), 2);
  root()->delete_processor();
  EXPECT_EQ(p->foa_data, nullptr);  // the processor deleted the record and cleared the slot
}

TEST_F(FoaSystemTest, FixedPointEndsWithFixedFreedoms) {
  ZRV2_g_node* p = point(1, 2);
  m()->fix(p);
  ASSERT_EQ(analyse(), 2);
  ZRV2_foa_processor* processor = root()->foa_processor;
  EXPECT_EQ(processor->fixed_freedoms.count(), 2);
  EXPECT_EQ(processor->independent_count(), 0);
  root()->delete_processor();
}

TEST_F(FoaSystemTest, FreeCircleHasCentreAndRadiusFreedoms) {
  ZRV2_g_node* c = circle(0, 0, 3);
  ASSERT_EQ(analyse(), 2);
  auto* record = static_cast<ZRV2_foa_g_data*>(c->foa_data);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->translation_freedom_count(), 2);
  EXPECT_EQ(record->rotation_freedom_count(), 0);
  EXPECT_EQ(record->size_freedom_count(), 1);
  ZRV2_foa_freedom_node* radius = record->find_freedom_by_index(2);
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(radius->local_index, 4);
  EXPECT_EQ(radius->state, kFoaIndependent);
  root()->delete_processor();
}

TEST_F(FoaSystemTest, DistanceToAFixedPointLeavesOneFreedom) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  m()->fix(a);
  ZRV2_d_node* d = distance(a, b, 5.0);
  ASSERT_EQ(analyse(), 2);
  ZRV2_foa_processor* processor = root()->foa_processor;
  auto* record = static_cast<ZRV2_foa_data*>(b->foa_data);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->freedom(0)->state, kFoaDependent);
  EXPECT_EQ(record->freedom(1)->state, kFoaDependent);
  // The rotation about a remains, and the distance's value is a freedom of its own.
  EXPECT_EQ(processor->independent_count(), 1);
  auto* c = static_cast<ZRV2_foa_c_data*>(d->foa_data);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->constraint_freedom, nullptr);
  EXPECT_EQ(c->constraint_freedom->owner_list, &processor->independent_freedoms);
  root()->delete_processor();
  EXPECT_EQ(a->foa_data, nullptr);
  EXPECT_EQ(b->foa_data, nullptr);
  EXPECT_EQ(d->foa_data, nullptr);
}

// Sketches of points, lines and circles and the freedoms they keep: the analysis counts them, and
// the generation test agrees with the system's own balance.
TEST_F(FoaSystemTest, RemainingFreedomsOfSmallSketches) {
  struct Case {
    const char* name;
    void (*build)(FoaSystemTest&);
    int independent;
    bool balance_agrees = true;
  } cases[] = {
      {"triangle pinned at a vertex",
       [](FoaSystemTest& t) {
         ZRV2_g_node* a = t.point(0, 0);
         ZRV2_g_node* b = t.point(4, 0);
         ZRV2_g_node* c = t.point(0, 3);
         t.m()->fix(a);
         t.distance(a, b, 4);
         t.distance(a, c, 3);
         t.distance(b, c, 5);
       },
       1},
      {"two free points at a distance", [](FoaSystemTest& t) { t.distance(t.point(0, 0), t.point(3, 4), 5); }, 3},
      {"point on a free line", [](FoaSystemTest& t) { t.relation(ZRV_COINCIDENT, t.point(1, 0), t.line(0, 0, 1, 0)); },
       3},
      {"parallel lines", [](FoaSystemTest& t) { t.relation(ZRV_PARALLEL, t.line(0, 0, 1, 0), t.line(0, 1, 1, 0)); }, 3},
      {"distance carried by a variable",
       [](FoaSystemTest& t) {
         ZRV2_d_node* d = t.distance(t.point(0, 0), t.point(3, 4), 5);
         ASSERT_NE(t.m()->add_vd(nullptr, d), nullptr);
       },
       4},
      {"circles of equal radius",
       [](FoaSystemTest& t) { t.relation(ZRV_EQUAL_RADIUS, t.circle(0, 0, 2), t.circle(5, 0, 2)); }, 5},
      // 9 - 2 freedoms, and the system's balance counts the equality group the same way (the
      // radius is no longer handed off between circles that only share it).
      {"three circles of equal radius",
       [](FoaSystemTest& t) {
         ZRV2_g_node* a = t.circle(0, 0, 2);
         t.relation(ZRV_EQUAL_RADIUS, a, t.circle(5, 0, 2));
         t.relation(ZRV_EQUAL_RADIUS, a, t.circle(0, 5, 2));
       },
       7},
      // The system's balance does not count the radius dimension (3 freedoms, 0 equations), so the
      // generation test reports the difference (code 1).
      {"circle of given radius", [](FoaSystemTest& t) { t.radius(t.circle(0, 0, 2), 2); }, 2, false},
      {"circle tangent to a fixed line",
       [](FoaSystemTest& t) {
         ZRV2_g_node* l = t.line(0, 0, 1, 0);
         t.m()->fix(l);
         t.relation(ZRV_TANGENT, t.circle(0, 2, 2), l);
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model per case.
    ZRV_delete_dimension_system(system);
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    c.build(*this);
    ASSERT_EQ(analyse(), 2);
    EXPECT_EQ(root()->foa_processor->independent_count(), c.independent);
    root()->delete_processor();
    std::vector<int> result = codes();
    int differing = 0;
    for (std::size_t i = 1; i < result.size(); ++i) {
      EXPECT_TRUE(result[i] == 0 || result[i] == 1) << result[i];
      differing += result[i] == 1 ? 1 : 0;
    }
    EXPECT_EQ(differing, c.balance_agrees ? 0 : 1);
  }
}

TEST_F(FoaSystemTest, MembersOfARigidSetMoveWithTheSet) {
  auto* set = new ZRV2_set_g_node(nullptr, &root()->unknown_list, &root()->counts, m()->context, 1);
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* b = point(0, 2);
  ASSERT_TRUE(root()->move_to_set(a, set));
  ASSERT_TRUE(root()->move_to_set(b, set));
  ZRV2_g_node* c = line(0, 1, 1, 1);
  ASSERT_TRUE(root()->move_to_set(c, set));
  ASSERT_EQ(analyse(), 2);
  ZRV2_foa_processor* processor = root()->foa_processor;
  // The set's two translations and its turn remain; the members depend on them.
  EXPECT_EQ(processor->independent_count(), 3);
  auto* member = static_cast<ZRV2_foa_data*>(b->foa_data);
  ASSERT_NE(member, nullptr);
  auto* own = static_cast<ZRV2_foa_data*>(set->foa_data);
  ASSERT_NE(own, nullptr);
  ZRV2_foa_freedom_node* x = member->freedom(0);
  ZRV2_foa_freedom_node* tx = own->find_freedom_by_index(0);
  ASSERT_EQ(x->state, kFoaDependent);
  ASSERT_NE(zrv2_foa_find_link(x, tx), nullptr);
  EXPECT_NEAR(zrv2_foa_find_link(x, tx)->coefficient, 1.0, 1e-12);
  // The line turns with the set one for one.
  auto* line_record = static_cast<ZRV2_foa_data*>(c->foa_data);
  ASSERT_NE(line_record, nullptr);
  ZRV2_foa_freedom_node* turn = line_record->find_freedom_by_index(1);
  ASSERT_NE(turn, nullptr);
  ASSERT_NE(zrv2_foa_find_link(turn, own->find_freedom_by_index(2)), nullptr);
  EXPECT_NEAR(zrv2_foa_find_link(turn, own->find_freedom_by_index(2))->coefficient, 1.0, 1e-12);
  root()->delete_processor();
  EXPECT_EQ(b->foa_data, nullptr);
  EXPECT_EQ(set->foa_data, nullptr);
}

// A member of a scalable set follows the set's translations, its turn about the set's reference
// point and its scale from that point; each as a length on the analysis's rotation radius.
TEST_F(FoaSystemTest, MembersOfAScalableSetMoveTurnAndScaleWithTheSet) {
  zrv_test::FakeGeometry* const set_geometry = app.add_point(0.5, 0.2);
  set_geometry->type = ZRV_SCALABLE_SET;
  ZRV2_g_node* set = m()->add_g(set_geometry, 0);
  ASSERT_NE(set, nullptr);
  zrv_test::FakeGeometry* const pa = app.add_point(3, 1.5);
  zrv_test::FakeGeometry* const ca = app.add_circle(-1, 2, 0.7);
  ZRV2_g_node* b = m()->add_g(pa, 0);
  ZRV2_g_node* c = m()->add_g(ca, 0);
  ASSERT_TRUE(root()->move_to_set(b, set));
  ASSERT_TRUE(root()->move_to_set(c, set));
  ASSERT_EQ(analyse(), 2);
  ZRV2_foa_processor* processor = root()->foa_processor;
  EXPECT_EQ(processor->independent_count(), 4);
  auto* own = static_cast<ZRV2_foa_data*>(set->foa_data);
  ASSERT_NE(own, nullptr);
  ZRV2_foa_freedom_node* set_freedom[4] = {own->find_freedom_by_index(0), own->find_freedom_by_index(1),
                                           own->find_freedom_by_index(2), own->find_freedom_by_index(3)};
  for (ZRV2_foa_freedom_node* f : set_freedom) ASSERT_NE(f, nullptr);
  const double rs = processor->rotation_radius;
  // The set turns and scales about its own reference point.
  ZRV2_vector_2d centre;
  set->geometry_object()->reference_point(centre, 1);
  const double cx = centre.x, cy = centre.y;
  auto coefficient = [](ZRV2_foa_freedom_node* x, ZRV2_foa_freedom_node* on) {
    ZRV2_foa_dependent_freedom_node* link = zrv2_foa_find_link(x, on);
    return link != nullptr ? link->coefficient : 0.0;
  };
  struct Expected {
    ZRV2_g_node* node;
    int index;
    double by_freedom[4];  // tx, ty, turn, scale
  } const expected[] = {
      {b, 0, {1.0, 0.0, -(pa->y - cy) / rs, (pa->x - cx) / rs}},
      {b, 1, {0.0, 1.0, (pa->x - cx) / rs, (pa->y - cy) / rs}},
      {c, 0, {1.0, 0.0, -(ca->y - cy) / rs, (ca->x - cx) / rs}},
      {c, 1, {0.0, 1.0, (ca->x - cx) / rs, (ca->y - cy) / rs}},
      {c, 2, {0.0, 0.0, 0.0, ca->radius / rs}},
  };
  for (const Expected& e : expected) {
    auto* record = static_cast<ZRV2_foa_data*>(e.node->foa_data);
    ASSERT_NE(record, nullptr);
    ZRV2_foa_freedom_node* x = record->find_freedom_by_index(e.index);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->state, kFoaDependent) << e.index;
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(coefficient(x, set_freedom[k]), e.by_freedom[k], 1e-9) << "freedom " << e.index << " by " << k;
  }
  root()->delete_processor();
}

// A mirror image about a fixed axis follows its partner: along the axis one for one, across it
// reversed, whichever of the two the analysis takes as the free one.
TEST_F(FoaSystemTest, MirrorImageFollowsItsPartner) {
  zrv_test::FakeGeometry* const axis_geometry = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const ga = app.add_point(1, 2);
  zrv_test::FakeGeometry* const gb = app.add_point(1.4, -1.7);
  ZRV2_g_node* axis = m()->add_g(axis_geometry, 0);
  axis->fixity = kFixityFixed;
  ZRV2_g_node* a = m()->add_g(ga, 0);
  ZRV2_g_node* b = m()->add_g(gb, 0);
  ASSERT_NE(ZRV_add_d3(system, app.add_dimension(ZRV_SYMMETRIC, 0.0, ga, gb), a, b, axis), nullptr);
  ASSERT_EQ(analyse(), 2);
  EXPECT_EQ(root()->foa_processor->independent_count(), 2);
  auto* ra = static_cast<ZRV2_foa_data*>(a->foa_data);
  auto* rb = static_cast<ZRV2_foa_data*>(b->foa_data);
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  const bool b_follows = rb->freedom(0)->state == kFoaDependent;
  ZRV2_foa_data* follower = b_follows ? rb : ra;
  ZRV2_foa_data* leader = b_follows ? ra : rb;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(leader->find_freedom_by_index(i)->state, kFoaIndependent) << i;
    ZRV2_foa_freedom_node* x = follower->find_freedom_by_index(i);
    ASSERT_EQ(x->state, kFoaDependent) << i;
    ZRV2_foa_dependent_freedom_node* same = zrv2_foa_find_link(x, leader->find_freedom_by_index(i));
    ZRV2_foa_dependent_freedom_node* other = zrv2_foa_find_link(x, leader->find_freedom_by_index(1 - i));
    ASSERT_NE(same, nullptr) << i;
    EXPECT_NEAR(same->coefficient, i == 0 ? 1.0 : -1.0, 1e-9);
    EXPECT_TRUE(other == nullptr || std::fabs(other->coefficient) < 1e-9) << i;
  }
  root()->delete_processor();
}

// A freedom as a combination of independent freedoms: itself for an independent one, its
// dependencies for a dependent one, nothing for a fixed one.
std::map<ZRV2_foa_freedom_node*, double> in_bases(ZRV2_foa_freedom_node* f) {
  std::map<ZRV2_foa_freedom_node*, double> out;
  if (f == nullptr || f->state == kFoaFixed) return out;
  if (f->state == kFoaIndependent) {
    out[f] = 1.0;
    return out;
  }
  if (f->dependencies == nullptr || f->dependencies->head == nullptr) return out;
  ZRV2_node* n = f->dependencies->head;
  do {
    auto* link = static_cast<ZRV2_foa_dependent_freedom_node*>(n);
    out[link->depended_on()] += link->coefficient;
    n = n->next;
  } while (n != f->dependencies->head);
  return out;
}

// a == b + k c, entry by entry, as combinations of independent freedoms.
void expect_combination(ZRV2_foa_freedom_node* a, ZRV2_foa_freedom_node* b, double k, ZRV2_foa_freedom_node* c,
                        const char* what) {
  std::map<ZRV2_foa_freedom_node*, double> want = in_bases(b);
  for (const auto& [base, v] : in_bases(c)) want[base] += k * v;
  std::map<ZRV2_foa_freedom_node*, double> got = in_bases(a);
  for (const auto& [base, v] : want) got.try_emplace(base, 0.0);
  for (const auto& [base, v] : got) {
    const auto it = want.find(base);
    EXPECT_NEAR(v, it != want.end() ? it->second : 0.0, 1e-9) << what;
  }
}

// A point held at the contact of a circle and the fixed line it touches: its second coincidence is
// a tangency row there, so the point follows the circle's centre along the line (x by x, nothing by
// the radius) instead of keeping a free motion of its own.
TEST_F(FoaSystemTest, ContactPointFollowsTheTouchingCircle) {
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  l->fixity = kFixityFixed;
  ZRV2_g_node* const c = circle(1, 2, 2);
  ZRV2_g_node* const p = point(1, 0);
  relation(ZRV_TANGENT, c, l);
  relation(ZRV_COINCIDENT, p, l);
  relation(ZRV_COINCIDENT, p, c);
  m()->set_analyse_overdefined(1);  // the identity classes the contact search reads
  ASSERT_EQ(analyse(), 2);
  EXPECT_EQ(root()->foa_processor->independent_count(), 2);
  auto* rp = static_cast<ZRV2_foa_data*>(p->foa_data);
  auto* rc = static_cast<ZRV2_foa_data*>(c->foa_data);
  ASSERT_NE(rp, nullptr);
  ASSERT_NE(rc, nullptr);
  // The point's x is the centre's x, however the analysis expresses the circle's free motions.
  ZRV2_foa_freedom_node* const point_x = rp->find_freedom_by_index(0);
  ZRV2_foa_freedom_node* const centre_x = rc->find_freedom_by_index(0);
  ASSERT_FALSE(in_bases(point_x).empty());
  expect_combination(point_x, centre_x, 0.0, nullptr, "contact x");
  EXPECT_NE(rp->find_freedom_by_index(1)->state, kFoaIndependent);
  root()->delete_processor();
}

// An instance one step along a linear pattern on a fixed line: across the line it keeps its source's
// offset, along it the source's place plus one step.
TEST_F(FoaSystemTest, PatternInstanceFollowsItsSourceAndTheStep) {
  app.enable_dimension_details();
  app.register_with(system);
  zrv_test::FakeGeometry* const axis_geometry = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* const axis = m()->add_g(axis_geometry, 0);
  axis->fixity = kFixityFixed;
  ZRV2_g_node* const pattern = ZRV_add_pattern(system, nullptr, axis);
  ASSERT_NE(pattern, nullptr);
  ZRV2_g_node* const a = point(0, 1);
  ZRV2_g_node* const b = point(3.2, 1.3);
  zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, nullptr, nullptr);
  d->multiplier = 1;
  ASSERT_NE(ZRV_add_d3(system, d, a, b, pattern), nullptr);
  m()->set_analyse_overdefined(1);
  ASSERT_EQ(analyse(), 2);
  // Source (2) and step (1) stay free.
  EXPECT_EQ(root()->foa_processor->independent_count(), 3);
  auto* ra = static_cast<ZRV2_foa_data*>(a->foa_data);
  auto* rb = static_cast<ZRV2_foa_data*>(b->foa_data);
  auto* rp = static_cast<ZRV2_foa_data*>(pattern->foa_data);
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  ASSERT_NE(rp, nullptr);
  ZRV2_foa_freedom_node* const step = rp->find_freedom_by_index(0);
  ASSERT_NE(step, nullptr);
  ASSERT_FALSE(in_bases(step).empty());
  expect_combination(rb->find_freedom_by_index(0), ra->find_freedom_by_index(0), 1.0, step, "along");
  expect_combination(rb->find_freedom_by_index(1), ra->find_freedom_by_index(1), 0.0, nullptr, "across");
  root()->delete_processor();
}

TEST_F(FoaSystemTest, FixedMemberPinsItsSet) {
  auto* set = new ZRV2_set_g_node(nullptr, &root()->unknown_list, &root()->counts, m()->context, 1);
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* b = point(0, 2);
  ASSERT_TRUE(root()->move_to_set(a, set));
  ASSERT_TRUE(root()->move_to_set(b, set));
  a->fixity = kFixityFixed;
  ASSERT_EQ(analyse(), 2);
  ZRV2_foa_processor* processor = root()->foa_processor;
  // Only the turn about the fixed member remains, as one generalised freedom.
  ASSERT_EQ(processor->independent_count(), 1);
  auto* free = static_cast<ZRV2_foa_freedom_node*>(processor->independent_freedoms.head);
  EXPECT_NE(free->as_generalised(), nullptr);
  auto* pinned = static_cast<ZRV2_foa_data*>(a->foa_data);
  ASSERT_NE(pinned, nullptr);
  for (int i = 0; i < pinned->freedom_count(); ++i) EXPECT_EQ(pinned->freedom(i)->state, kFoaFixed) << i;
  root()->delete_processor();
}

TEST_F(FoaSystemTest, GenerationTestCodesPerPartition) {
  point(1, 1);
  std::vector<int> result = codes();
  // One code per system (the root system among them), after the count.
  ASSERT_EQ(result.size(), static_cast<std::size_t>(m()->systems->count() + 1));
  EXPECT_EQ(result[0], static_cast<int>(result.size()));
  for (std::size_t i = 1; i < result.size(); ++i) EXPECT_EQ(result[i], 0) << i;
  EXPECT_EQ(root()->foa_processor, nullptr);
  EXPECT_EQ(root()->foa_flag(), 0);
}

TEST_F(FoaSystemTest, GenerationTestAgreesWithTheBalance) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  m()->fix(a);
  distance(a, b, 5.0);
  std::vector<int> result = codes();
  for (std::size_t i = 1; i < result.size(); ++i) EXPECT_EQ(result[i], 0) << i;
  EXPECT_EQ(a->foa_data, nullptr);
  EXPECT_EQ(b->foa_data, nullptr);
}

TEST_F(FoaSystemTest, UnresolvedGeometryBlocksTheAnalysis) {
  ZRV2_node_list unresolved;
  ZRV2_node_list d_nodes;
  EXPECT_FALSE(zrv2_foa_blocked_by_unresolved(&unresolved, &d_nodes));
  ZRV2_g_node* fixed = point(0, 0);
  m()->fix(fixed);
  ZRV2_g_node* free = point(1, 0);
  fixed->move_to_list(&unresolved, nullptr);
  EXPECT_FALSE(zrv2_foa_blocked_by_unresolved(&unresolved, &d_nodes));
  free->move_to_list(&unresolved, nullptr);
  EXPECT_TRUE(zrv2_foa_blocked_by_unresolved(&unresolved, &d_nodes));
  fixed->move_to_list(&root()->unknown_list, nullptr);
  free->move_to_list(&root()->unknown_list, nullptr);
}

}  // namespace

// Curves take their rows from the dimension-row kernel: an ellipse concentric with a point.
TEST_F(FoaSystemTest, EllipseConcentricWithAPointKeepsItsOtherFreedoms) {
  for (const bool fixed_ellipse : {true, false}) {
    SCOPED_TRACE(fixed_ellipse);
    ZRV_delete_dimension_system(system);
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    zrv_test::FakeGeometry* const shape = app.add_point(1, 1);
    shape->type = ZRV_ELLIPSE;
    ZRV2_g_node* const e = m()->add_g(shape, 0);
    ASSERT_NE(e, nullptr);
    if (fixed_ellipse) e->fixity = kFixityFixed;
    relation(ZRV_CONCENTRIC, point(1.2, 0.9), e);
    ASSERT_EQ(analyse(), 2);
    // Fixed: the point sits on the centre. Free: the point carries the centre; the direction and the
    // two radii stay free.
    EXPECT_EQ(root()->foa_processor->independent_count(), fixed_ellipse ? 0 : 5);
    root()->delete_processor();
  }
}

// A point and its mirror partner on two fixed circles, where the image of the second circle touches
// the first at the point: the point is held at the contact. The analysis makes the tangency record
// met through the mirror for the point's two holds, and the point and its partner keep no motion.
TEST_F(FoaSystemTest, MirroredPointsOnCirclesWhoseImagesTouchAreHeld) {
  zrv_test::FakeGeometry* const axis_geometry = app.add_line(0, 0, 0, 1);
  ZRV2_g_node* const axis = m()->add_g(axis_geometry, 0);
  axis->fixity = kFixityFixed;
  ZRV2_g_node* const c1 = circle(2, 0, 1);
  ZRV2_g_node* const c2 = circle(-4, 0, 1);
  c1->fixity = kFixityFixed;
  c2->fixity = kFixityFixed;
  zrv_test::FakeGeometry* const ga = app.add_point(3, 0.05);
  zrv_test::FakeGeometry* const gb = app.add_point(-3, -0.05);
  ZRV2_g_node* const a = m()->add_g(ga, 0);
  ZRV2_g_node* const b = m()->add_g(gb, 0);
  ASSERT_NE(ZRV_add_d3(system, app.add_dimension(ZRV_SYMMETRIC, 0.0, ga, gb), a, b, axis), nullptr);
  relation(ZRV_COINCIDENT, a, c1);
  relation(ZRV_COINCIDENT, b, c2);
  m()->set_analyse_overdefined(1);  // the identity classes the contact search reads
  ASSERT_EQ(analyse(), 2);
  EXPECT_EQ(root()->foa_processor->independent_count(), 0);
  root()->delete_processor();
}

// A lattice instance: the instance follows its source through the lattice's two steps, which are
// free; the lattice's directions follow its two fixed reference lines.
TEST_F(FoaSystemTest, LatticeInstanceFollowsItsSourceAndTheFreeSteps) {
  ZRV2_g_node* const first = line(0, 0, 1, 0);
  ZRV2_g_node* const second = line(0, 0, 0.2, 1);
  first->fixity = kFixityFixed;
  second->fixity = kFixityFixed;
  ZRV2_g_node* const pattern = ZRV_add_pattern_2d(system, nullptr, first, second);
  ASSERT_NE(pattern, nullptr);
  zrv_test::FakeGeometry* const ga = app.add_point(0, 0.5);
  zrv_test::FakeGeometry* const gb = app.add_point(2.3, 1.7);
  ZRV2_g_node* const a = m()->add_g(ga, 0);
  ZRV2_g_node* const b = m()->add_g(gb, 0);
  zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED_2D, 0.0, ga, gb);
  d->multiplier2[0] = 1;
  d->multiplier2[1] = 1;
  ASSERT_NE(ZRV_add_d3(system, d, a, b, pattern), nullptr);
  ASSERT_EQ(analyse(), 2);
  EXPECT_EQ(root()->foa_processor->independent_count(), 4);
  root()->delete_processor();
}

// A variable's one freedom counts as a translation when a length drives it and as a rotation when
// an angle does.
TEST_F(FoaSystemTest, VariableFreedomCountsFollowItsDrivingDimension) {
  ZRV2_g_node* const p = point(0, 0);
  ZRV2_g_node* const q = point(3, 0);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_g_node* const k = line(0, 0, 0.2, 1);
  double values[2] = {3.0, 1.2};
  ZRV2_g_node* const by_length = ZRV_add_vd(system, &values[0], distance(p, q, 3.0));
  ZRV2_g_node* const by_angle = ZRV_add_vd(system, &values[1], relation(ZRV_ANGLE, l, k, 1.2));
  ASSERT_NE(by_length, nullptr);
  ASSERT_NE(by_angle, nullptr);
  root()->evaluate(0, nullptr, 1);
  ZRV2_foa_processor processor(nullptr, m()->context, root());
  const struct {
    ZRV2_g_node* variable;
    int translations;
  } cases[] = {{by_length, 1}, {by_angle, 0}};
  for (const auto& c : cases) {
    ZRV2_foa_variable_g_node_data record(c.variable, &processor);
    EXPECT_EQ(record.geometry_freedom_count(), 1);
    EXPECT_EQ(record.translation_freedom_count(), c.translations);
    EXPECT_EQ(record.rotation_freedom_count(), 1 - c.translations);
  }
}

// The canonical freedom layout of plain geometry, read from the records a free sketch gets: the
// number of each freedom in its geometry's own numbering and its place in the layout.
TEST_F(FoaSystemTest, PlainGeometryFreedomLayout) {
  struct Layout {
    const char* name;
    int kind;  // 0 point, 1 line, 2 circle, 3 ellipse
    std::vector<std::pair<int, int>> freedoms;  // (index, local index) in array order
  } const cases[] = {
      {"point", 0, {{0, 0}, {1, 1}}},
      {"line: one translation, the rotation numbered 1", 1, {{0, 0}, {1, 2}}},
      {"circle: the radius after the centre", 2, {{0, 0}, {1, 1}, {2, 4}}},
      {"ellipse: rotation 2, radii 3 and 4", 3, {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 5}}},
  };
  for (const Layout& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV_delete_dimension_system(system);
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    ZRV2_g_node* g = nullptr;
    switch (c.kind) {
      case 0: g = point(1, 2); break;
      case 1: g = line(0, 1, 1, 0); break;
      case 2: g = circle(0, 0, 2); break;
      default: {
        zrv_test::FakeGeometry* const shape = app.add_point(1, 1);
        shape->type = ZRV_ELLIPSE;
        g = m()->add_g(shape, 0);
      }
    }
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(analyse(), 2);
    auto* record = static_cast<ZRV2_foa_data*>(g->foa_data);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->freedom_count(), static_cast<int>(c.freedoms.size()));
    for (int i = 0; i < record->freedom_count(); ++i) {
      EXPECT_EQ(record->freedom(i)->freedom_index, c.freedoms[i].first) << i;
      EXPECT_EQ(record->freedom(i)->local_index, c.freedoms[i].second) << i;
      EXPECT_EQ(record->freedom(i)->state, kFoaIndependent) << i;
    }
    root()->delete_processor();
  }
}

// A radius whose value is a freedom of the analysis gets constraint data, and the circle's radius
// follows that value; a rigid radius (its value no freedom) simply fixes the radius freedom and
// makes no constraint data.
TEST_F(FoaSystemTest, RigidRadiusFixesTheRadiusFreedomWithoutConstraintData) {
  for (const bool rigid : {false, true}) {
    SCOPED_TRACE(rigid);
    ZRV_delete_dimension_system(system);
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    ZRV2_g_node* const c = circle(0, 0, 2);
    ZRV2_r_node* const r = radius(c, 2.0);
    ASSERT_NE(r, nullptr);
    root()->set_foa_flag(1);
    root()->evaluate(0, nullptr, 1);
    root()->set_foa_flag(0);
    if (rigid) r->r_flags |= ZRV2_r_node::kInactiveKind;
    ASSERT_EQ(root()->run_freedom_analysis(), 2);
    auto* record = static_cast<ZRV2_foa_data*>(c->foa_data);
    ASSERT_NE(record, nullptr);
    ZRV2_foa_freedom_node* const size = record->find_freedom_by_index(2);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(r->foa_data == nullptr, rigid);
    EXPECT_EQ(size->state, rigid ? kFoaFixed : kFoaDependent);
    EXPECT_EQ(size->owner_list == &root()->foa_processor->fixed_freedoms, rigid);
    // The centre stays free (the count leaves out the value freedom of the radius).
    EXPECT_EQ(root()->foa_processor->independent_count(), 2);
    root()->delete_processor();
  }
}

// A system deleted while an analysis is still attached takes the processor and its records with
// it (before the mend the processor and every record leaked, and the slots pointed at them).
TEST_F(FoaSystemTest, DeletingTheSystemDeletesAnAttachedAnalysis) {
  ZRV2_g_node* const a = point(0, 0);
  distance(a, circle(4, 0, 1), 3.0);
  ASSERT_EQ(analyse(), 2);
  ASSERT_NE(root()->foa_processor, nullptr);
  ZRV_delete_dimension_system(system);  // the sanitiser's leak check sees what stays
  system = new (memory) ZRV_dimension_system(nullptr);
  app.register_with(system);
}

// Two coincidences of a point with two circles that meet there stand for one tangency row (the
// second record is erased, the first constraint points at the new record). Where the circles touch
// the row moves the point across the line of centres; two circles on one centre give a row that
// vanishes, and the record reports the tangency as singular (code 3).
TEST_F(FoaSystemTest, SingularTangentRowVanishesOnlyForCirclesOnOneCentre) {
  struct Case {
    const char* name;
    double second_centre_x;
    bool vanishes;
  } const cases[] = {{"touching circles", 2.0, false}, {"circles on one centre", 0.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV_delete_dimension_system(system);
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    ZRV2_g_node* const p = point(1, 0);
    ZRV2_g_node* const first_circle = circle(0, 0, 1);
    ZRV2_g_node* const second_circle = circle(c.second_centre_x, 0, 1);
    ZRV2_d_node* const on_first = relation(ZRV_COINCIDENT, p, first_circle);
    ZRV2_d_node* const on_second = relation(ZRV_COINCIDENT, p, second_circle);
    root()->evaluate(0, nullptr, 1);
    ZRV2_foa_processor processor(nullptr, m()->context, root());
    {
      ZRV2_foa_g_node_data data(p, &processor);
      ASSERT_TRUE(data.create_freedoms());
      ASSERT_EQ(data.freedom_count(), 2);
      auto* first = new ZRV2_foa_d_node_data(on_first, &data, p);
      auto* second = new ZRV2_foa_d_node_data(on_second, &data, p);
      on_second->foa_data = second;
      auto* tangent = new ZRV2_foa_g_gtang_singular_tangent(first, second, &data);
      EXPECT_EQ(on_first->foa_data, tangent);
      EXPECT_EQ(on_second->foa_data, nullptr);
      EXPECT_EQ(tangent->rows, 1);
      for (int k = 0; k < 2; ++k) data.freedom(k)->column = k;
      zrv2_foa_matrix g(1, 2);
      zrv2_foa_matrix f(1, 1);
      g.set_zero();
      f.set_zero();
      tangent->fill_rows(g, &data, f, &processor.local_supports, 0);
      // The own row: nothing along the line of centres, the crossing move across it.
      EXPECT_NEAR(g(0, 0), 0.0, 1e-12);
      EXPECT_EQ(std::fabs(g(0, 1)) > 0.5, !c.vanishes) << g(0, 1);
      std::int32_t code = -1;
      EXPECT_EQ(processor.codes.pop(&code), c.vanishes);
      EXPECT_EQ(code, c.vanishes ? 3 : -1);
    }
  }
}

namespace {

// A group record whose marker kind the test chooses.
class MarkedGroup : public ZRV2_foa_indirect {
 public:
  MarkedGroup(ZRV2_g_node* node, ZRV2_foa_processor* processor, int kind)
      : ZRV2_foa_indirect(node, processor), kind_(kind) {}
  int marker_kind() override { return kind_; }

 private:
  int kind_;
};

}  // namespace

// The base collection of a group record: independent freedoms stand for themselves, a dependent one
// for the freedoms it depends on, constraint freedoms become supports; a split-marker kind drops
// rotation freedoms, a group kind keeps them.
TEST_F(FoaSystemTest, SplitMarkerKindsDropRotationBases) {
  ZRV2_g_node* const p = point(0, 0);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  for (const int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    ZRV2_foa_processor processor(nullptr, m()->context, root());
    auto make = [&](ZRV2_g_node* g, int index) {
      auto* f = new ZRV2_foa_freedom_node(g, &processor.independent_freedoms);
      f->set_freedom_index(index);
      return f;
    };
    ZRV2_foa_freedom_node* const x = make(p, 0);
    ZRV2_foa_freedom_node* const turn = make(l, 1);
    ZRV2_foa_freedom_node* const offset = make(l, 0);
    auto* const value = new ZRV2_foa_constraint_freedom_node(nullptr, &processor.independent_freedoms);
    // y follows the line's offset and turn.
    ZRV2_foa_freedom_node* const y = make(p, 1);
    y->set_state(kFoaDependent);
    zrv2_foa_link(y, offset, 1.0);
    zrv2_foa_link(y, turn, 2.0);
    ASSERT_TRUE(turn->is_rotation_freedom());
    MarkedGroup group(p, &processor, kind);
    ZRV2_stack<ZRV2_foa_freedom_node> stack;
    for (ZRV2_foa_freedom_node* f : {x, y, static_cast<ZRV2_foa_freedom_node*>(value), turn}) stack.push(f);
    group.collect_bases(stack);
    std::vector<ZRV2_foa_freedom_node*> bases;
    for (int i = 0; i < group.freedom_count(); ++i) bases.push_back(group.freedom(i));
    const bool keeps_turn = kind == 0;
    EXPECT_EQ(bases.size(), keeps_turn ? 3u : 2u);
    EXPECT_EQ(std::count(bases.begin(), bases.end(), turn), keeps_turn ? 1 : 0);  // taken once
    EXPECT_EQ(std::count(bases.begin(), bases.end(), offset), 1);
    EXPECT_EQ(std::count(bases.begin(), bases.end(), x), 1);
    EXPECT_EQ(std::count(bases.begin(), bases.end(), y), 0);
    ASSERT_EQ(group.support_count, 1);
    EXPECT_EQ(group.supports[0], value);
  }
}
