// Offset curve nodes and copy curve nodes: their families, reference lists, erasure, and the offset
// distance that resolution gives an offset node.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "nodes/geometry/copy_g_node.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/geometry/split_copy_g_node.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "sets/set_g_node.h"
#include "resolve/level_fixture.h"

namespace level_test {
namespace {

// A geometry whose offset distance the test sets and reads back.
class OffsetGeometry : public ZRV2_geometry {
 public:
  OffsetGeometry(int kind, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(kind, nullptr, state, context, 0) {}
  double offset_distance(int) override { return distance; }
  void move_offset_to(double value, int) override { distance = value; }
  double distance = 0.0;
};

class OffsetNodesTest : public LevelTest {
 protected:
  // An application's curve node of the kind (a plain geometry without data of its own).
  ZRV2_g_node* curve(int kind) {
    auto* const geometry = new ZRV2_geometry(kind, nullptr, dimension_system.counts.state(), ctx(), 0);
    return new ZRV2_g_node(geometry, &dimension_system.unknown_list, kind, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  // A handle of the application's for a new offset or copy.
  void* handle() { return app.add_point(0.0, 0.0); }
  ZRV2_g_node* offset_of(ZRV2_g_node* base) { return dimension_system.add_offset_g_node(handle(), base); }
  ZRV2_g_node* copy_of(ZRV2_g_node* source) { return dimension_system.add_copy_g_node(handle(), source); }
  // An offset node whose geometry carries a settable offset distance.
  ZRV2_offset_g_node* measured_offset(ZRV2_g_node* base, double distance) {
    auto* const geometry =
        new OffsetGeometry(ZRV2_offset_g_node::kind_over(base), dimension_system.counts.state(), ctx());
    geometry->distance = distance;
    return new ZRV2_offset_g_node(base, geometry, &dimension_system.unknown_list, geometry->kind(),
                                  &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  static double distance_of(ZRV2_g_node* g) { return g->geometry_object()->offset_distance(1); }
  // The queue's members in list order, the root left out.
  static std::vector<ZRV2_g_node*> members_besides(const ZRV2_node_list& queue, const ZRV2_g_node* root) {
    std::vector<ZRV2_g_node*> nodes;
    for (ZRV2_node* n = queue.head; n != nullptr; n = n->next != queue.head ? n->next : nullptr)
      if (n->as_g_node() != root) nodes.push_back(n->as_g_node());
    return nodes;
  }
  // A kit-made rigid set in the unknown list.
  ZRV2_set_g_node* rigid_set() {
    std::unique_ptr<ZRV2_geometry> geometry =
        ZRV2_geometry::construct_internal(kGKindSet, dimension_system.counts.state(), ctx());
    return new ZRV2_set_g_node(geometry.release(), &dimension_system.unknown_list, &dimension_system.counts, ctx(), 1);
  }
};

TEST_F(OffsetNodesTest, KindFollowsTheRootThroughOffsetChains) {
  ZRV2_g_node* const spline = curve(kGKindSpline);
  ZRV2_g_node* const once = offset_of(spline);
  ZRV2_g_node* const twice = offset_of(once);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(once->kind(), kGKindOffsetParametric);
  EXPECT_EQ(twice->kind(), kGKindOffsetParametric);
  EXPECT_EQ(twice->get_offset_root(), spline);
  EXPECT_EQ(twice->get_offset_base(), once);
  EXPECT_EQ(twice->is_offset_of(once), 1);
  EXPECT_EQ(twice->is_offset_of(spline), 0);

  ZRV2_g_node* const ellipse = curve(kGKindEllipse);
  EXPECT_EQ(offset_of(offset_of(ellipse))->kind(), kGKindOffsetEllipse);
  EXPECT_EQ(dimension_system.add_offset_g_node(handle(), nullptr), nullptr);
}

// The rows of the strategy table that solve offset families run only for a group that is one
// family: a lone curve that is no offset, or curves that all lead to the first one's root curve.
TEST_F(OffsetNodesTest, SubdiagramSeedsAreCompatibleOnlyAsOneOffsetFamily) {
  ZRV2_g_node* const root = curve(kGKindParametric);
  ZRV2_g_node* const near = offset_of(root);
  ZRV2_g_node* const far = offset_of(near);
  ZRV2_g_node* const other_root = curve(kGKindParametric);
  ZRV2_g_node* const other_offset = offset_of(other_root);
  struct Case {
    const char* name;
    std::vector<ZRV2_g_node*> primaries;
    bool compatible;
  };
  const Case cases[] = {
      {"a lone root curve", {root}, true},
      {"a lone offset curve", {near}, false},
      {"a root with two offsets down its chain", {root, near, far}, true},
      {"an offset first, then its root", {far, root}, true},
      {"two curves that are no offsets", {root, other_root}, false},
      {"offsets of two roots", {near, other_offset}, false},
      {"no primaries", {}, false},
  };
  for (const Case& c : cases) {
    ZRV2_subdiagram sub;
    for (ZRV2_g_node* g : c.primaries)
      sub.primary_records.push_back(
          std::make_unique<ZRV2_subdiagram_g_record>(g, 2, static_cast<int>(sub.primary_records.size())));
    EXPECT_EQ(sub.seeds_compatible(), c.compatible) << c.name;
  }
}

TEST_F(OffsetNodesTest, ErasingTheBaseErasesTheWholeFamily) {
  ZRV2_g_node* const root = curve(kGKindParametric);
  ZRV2_g_node* const a = offset_of(root);
  offset_of(a);
  offset_of(root);
  EXPECT_EQ(zrv2_offset_count(root), 2);
  EXPECT_EQ(zrv2_offset_count(a), 1);
  const int before = dimension_system.unknown_list.count();
  root->erase();
  EXPECT_EQ(dimension_system.unknown_list.count(), before - 4);
  ZRV2_g_node* const plain = curve(kGKindParametric);
  EXPECT_EQ(zrv2_offset_count(plain), 0);
  EXPECT_EQ(zrv2_offset_count(nullptr), 0);
}

TEST_F(OffsetNodesTest, ErasingAnOffsetTakesOnlyItsReference) {
  ZRV2_g_node* const root = curve(kGKindSpline);
  ZRV2_g_node* const a = offset_of(root);
  ZRV2_g_node* const b = offset_of(root);
  a->erase();
  EXPECT_EQ(zrv2_offset_count(root), 1);
  ZRV2_stack<ZRV2_g_node> stack;
  root->collect_derived_nodes(stack, 1, 0);
  ASSERT_EQ(stack.count(), 2u);
  EXPECT_EQ(stack.pop(), root);
  EXPECT_EQ(stack.pop(), b);
}

TEST_F(OffsetNodesTest, SameOffsetRootNeedsTwoNodesOfOneFamily) {
  ZRV2_g_node* const root = curve(kGKindSpline);
  ZRV2_g_node* const a = offset_of(root);
  ZRV2_g_node* const b = offset_of(root);
  ZRV2_g_node* const other = curve(kGKindSpline);
  ZRV2_g_node* const elsewhere = offset_of(other);
  struct Case {
    ZRV2_g_node* x;
    ZRV2_g_node* y;
    bool same;
  } cases[] = {{a, a, false},        {a, b, true},          {root, a, true},       {a, root, true},
               {root, other, false}, {a, elsewhere, false}, {root, nullptr, false}};
  for (const Case& c : cases) EXPECT_EQ(ZRV2_g_node::same_offset_root(c.x, c.y), c.same);
}

TEST_F(OffsetNodesTest, DerivedNodesEndWithTheNodeOnTop) {
  ZRV2_g_node* const root = curve(kGKindSpline);
  ZRV2_g_node* const a = offset_of(root);
  ZRV2_g_node* const a1 = offset_of(a);
  ZRV2_g_node* const b = offset_of(root);
  ZRV2_stack<ZRV2_g_node> stack;
  root->collect_derived_nodes(stack, 0, 0);
  ASSERT_EQ(stack.count(), 4u);
  EXPECT_EQ(stack.pop(), root);
  EXPECT_EQ(stack.pop(), b);
  EXPECT_EQ(stack.pop(), a);
  EXPECT_EQ(stack.pop(), a1);

  // Resolved offsets stay out unless asked for.
  a->set_status(RESOLVED, 0);
  a1->set_status(RESOLVED, 0);
  ZRV2_stack<ZRV2_g_node> without;
  root->collect_derived_nodes(without, 0, 0);
  ASSERT_EQ(without.count(), 2u);
  EXPECT_EQ(without.pop(), root);
  EXPECT_EQ(without.pop(), b);
  ZRV2_stack<ZRV2_g_node> with;
  root->collect_derived_nodes(with, 1, 0);
  EXPECT_EQ(with.count(), 4u);
  EXPECT_EQ(root->has_unresolved_offset(nullptr), 1);
  b->set_status(RESOLVED, 0);
  EXPECT_EQ(root->has_unresolved_offset(nullptr), 0);
}

// A family requeue asks its members in family order (each offset after its own offsets, the root
// last) and queues those that find a method (the queue takes each at its head: newest first). One that its own links
// keep from resolving is passed over afterwards, until its links change or the family grows; the queue then reads as
// asking every member each time would leave it.
TEST_F(OffsetNodesTest, FamilyRequeueAsksAgainOnlyWhatItsLinksOrTheFamilyChanged) {
  ZRV2_g_node* const root = curve(kGKindSpline);
  ZRV2_g_node* const a = offset_of(root);
  ZRV2_g_node* const b = offset_of(a);
  ZRV2_g_node* const c = offset_of(root);
  // An angle stops b's method search; a and c, without constraints, resolve at once.
  ZRV2_d_node* const angle = join(b, line(0.0, 0.0, 1.0, 0.0), PARALLEL);
  ZRV2_ds_g_node_list queue{&dimension_system};  // a list of the system, as its own queues are
  auto queued = [&] { return members_besides(queue, root); };
  root->requeue_offset_family(&queue);
  EXPECT_EQ(queued(), (std::vector<ZRV2_g_node*>{c, a}));
  root->requeue_offset_family(&queue);
  EXPECT_EQ(queued(), (std::vector<ZRV2_g_node*>{c, a}));

  // Without the angle b finds a method: asked again, it is queued.
  link_at(angle, b)->deactivate();
  root->requeue_offset_family(&queue);
  EXPECT_EQ(queued(), (std::vector<ZRV2_g_node*>{b, c, a}));

  // A new offset is asked at the next requeue; an erased one is no longer asked.
  ZRV2_g_node* const d = offset_of(b);
  c->erase();
  root->requeue_offset_family(&queue);
  EXPECT_EQ(queued(), (std::vector<ZRV2_g_node*>{d, b, a}));
  while (ZRV2_node* n = queue.head) n->move_to_list(&dimension_system.unknown_list, nullptr);
}

TEST_F(OffsetNodesTest, FamilyRequeueAsksAResolvedMemberAgainOnceItLeavesResolved) {
  ZRV2_g_node* const root = curve(kGKindSpline);
  ZRV2_g_node* const a = offset_of(root);
  ZRV2_g_node* const c = offset_of(root);
  ZRV2_ds_g_node_list queue{&dimension_system};
  auto queued = [&] { return members_besides(queue, root); };
  a->set_status(RESOLVED, 0);
  c->set_status(RESOLVED, 0);
  root->requeue_offset_family(&queue);
  root->requeue_offset_family(&queue);
  EXPECT_TRUE(queued().empty());
  // Leaving RESOLVED, a finds its method at once again and is queued; c, still RESOLVED, is not.
  a->set_status(UNRESOLVED, 0);
  root->requeue_offset_family(&queue);
  EXPECT_EQ(queued(), (std::vector<ZRV2_g_node*>{a}));
  c->set_status(UNRESOLVED, 0);
  root->requeue_offset_family(&queue);
  EXPECT_EQ(queued(), (std::vector<ZRV2_g_node*>{c, a}));
  while (ZRV2_node* n = queue.head) n->move_to_list(&dimension_system.unknown_list, nullptr);
}

TEST_F(OffsetNodesTest, FixedOffsetResolvesAtOnceOnlyWithoutEquations) {
  ZRV2_g_node* const root = curve(kGKindSpline);
  ZRV2_g_node* const offset = offset_of(root);
  offset->fixity = kFixityFixed;
  EXPECT_EQ(zrv2_has_fixed_offset(root), 1);
  EXPECT_EQ(offset->find_resolution_method(nullptr, nullptr, 1), 4);
  ZRV2_d_node* const d = join(offset, point(5.0, 5.0), DISTANCE);
  ASSERT_GT(d->equation_count(), 0);
  EXPECT_EQ(offset->find_resolution_method(nullptr, nullptr, 1), 0);
}

// A free offset is resolved by its distance alone (method 4) while its links allow it: an angle, a
// parameter value, a dependence driven from elsewhere, two dimensions within its family, or a node
// already found not resolvable leave it unresolvable now (0); a dependence it drives itself is passed
// over.
TEST_F(OffsetNodesTest, FreeOffsetMethodByItsLinks) {
  enum Links { kDistance, kAngle, kParameterValue, kDependenceFromOther, kDependenceFromSelf, kTwoInFamily, kNone };
  struct Case {
    const char* name;
    Links links;
    bool not_resolvable;
    int method;
  };
  const Case cases[] = {
      {"one distance to a point", kDistance, false, 4},
      {"an angle to a line", kAngle, false, 0},
      {"a parameter value", kParameterValue, false, 0},
      {"a dependence driven by another node", kDependenceFromOther, false, 0},
      {"a dependence it drives itself", kDependenceFromSelf, false, 4},
      {"two dimensions within its family", kTwoInFamily, false, 0},
      {"no links but not resolvable", kNone, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const root = curve(kGKindSpline);
    ZRV2_offset_g_node* const offset = measured_offset(root, 1.0);
    switch (c.links) {
      case kDistance:
        join(offset, point(5.0, 5.0), DISTANCE);
        break;
      case kAngle:
        join(offset, line(0.0, 0.0, 1.0, 0.0), ANGLE);
        break;
      case kParameterValue:
        join(offset, point(5.0, 5.0), PARAMETER_VALUE);
        break;
      case kDependenceFromOther:
        join(point(5.0, 5.0), offset, RESOLVING_DEPENDENCE);
        break;
      case kDependenceFromSelf:
        join(offset, point(5.0, 5.0), RESOLVING_DEPENDENCE);
        break;
      case kTwoInFamily:
        for (double d : {2.0, 3.0}) {
          ZRV2_d_node* const pair = join(offset, measured_offset(root, d), DISTANCE);
          ASSERT_TRUE(pair->test_flag(ZRV2_d_node::kOffsetPair));
        }
        break;
      case kNone:
        break;
    }
    if (c.not_resolvable) offset->status = NOT_RESOLVABLE;
    ZRV2_g_node* out = nullptr;
    EXPECT_EQ(offset->find_resolution_method(&out, nullptr, 1), c.method);
    EXPECT_EQ(out, offset);
  }
}

// An offset held by a distance from outside and one within its family is asked about its family's
// cluster: with a free root the cluster moves as one and the root stands for it (5); once the root
// is fixed there is no cluster to move (0), and the answer follows the root back when it is freed,
// when the offset is moved onto a free base, and when an outside link of another member comes and
// goes.
TEST_F(OffsetNodesTest, ClusterMethodFollowsTheRootsFixityAndTheFamilyLinks) {
  ZRV2_g_node* const root = curve(kGKindSpline);
  ZRV2_offset_g_node* const offset = measured_offset(root, 1.0);
  ZRV2_offset_g_node* const other = measured_offset(root, 2.0);
  join(offset, point(5.0, 5.0), DISTANCE);
  ASSERT_TRUE(join(offset, other, DISTANCE)->test_flag(ZRV2_d_node::kOffsetPair));
  auto answer = [&](ZRV2_g_node** out) {
    *out = nullptr;
    return offset->find_resolution_method(out, nullptr, 1);
  };
  ZRV2_g_node* out = nullptr;
  EXPECT_EQ(answer(&out), 5);
  EXPECT_EQ(out, root);
  EXPECT_EQ(root->support_relation, 4);

  root->fixity = kFixityFixed;
  EXPECT_EQ(answer(&out), 0);
  EXPECT_EQ(out, offset);
  EXPECT_EQ(offset->support_relation, 5);
  root->fixity = kFixityFree;
  EXPECT_EQ(answer(&out), 5);
  EXPECT_EQ(out, root);

  // The family moved onto a free curve (the old root fixed) is that curve's cluster.
  root->fixity = kFixityFixed;
  ZRV2_g_node* const free_root = curve(kGKindSpline);
  for (ZRV2_offset_g_node* member : {offset, other}) member->update_offset_base(free_root);
  ASSERT_EQ(offset->get_offset_root(), free_root);
  EXPECT_EQ(answer(&out), 5);
  EXPECT_EQ(out, free_root);
  for (ZRV2_offset_g_node* member : {offset, other}) member->update_offset_base(root);
  EXPECT_EQ(answer(&out), 0);

  // With a free root a second outside distance in the family leaves the cluster over-held, and
  // the cluster is back once that link is cut.
  root->fixity = kFixityFree;
  ZRV2_d_node* const second = join(other, point(-5.0, 5.0), DISTANCE);
  EXPECT_EQ(answer(&out), 0);
  link_at(second, other)->deactivate();
  EXPECT_EQ(answer(&out), 5);
  EXPECT_EQ(out, root);
}

TEST_F(OffsetNodesTest, SameRootDimensionSetsTheOffsetFromThePartner) {
  struct Case {
    int half_space;
    double expected;
  } cases[] = {{ZRV_HALF_SPACE_RIGHT, -3.0}, {ZRV_HALF_SPACE_LEFT, 7.0}};
  for (const Case& c : cases) {
    ZRV2_g_node* const root = curve(kGKindSpline);
    ZRV2_offset_g_node* const other = measured_offset(root, 2.0);
    ZRV2_offset_g_node* const self = measured_offset(root, 0.0);
    auto* const d = new ZRV2_d_node(new ZRV2_dimension(DISTANCE, 5.0), other, self, &dims, DISTANCE, nullptr, 0);
    d->equation_count_ = d->compute_equation_count();
    ASSERT_TRUE(d->test_flag(ZRV2_d_node::kOffsetPair));
    d->dimension_data()->set_alignment_attribute(c.half_space, 1, 2);
    d->set_status(RESOLVED, 0);
    EXPECT_EQ(self->apply_r_node_value(), 2);
    EXPECT_NEAR(distance_of(self), c.expected, 1e-12) << c.half_space;
    EXPECT_EQ(ZRV2_g_node::offset_half_space(other, self),
              distance_of(other) < distance_of(self) ? ZRV_HALF_SPACE_RIGHT : ZRV_HALF_SPACE_LEFT);
  }
}

// An application's dimension between two offsets of one root is plain dimension data: the offsets
// measure each other by their distances, never at help points (which a curve end would otherwise get).
TEST_F(OffsetNodesTest, SameRootOffsetsGetPlainDimensionData) {
  ZRV2_g_node* const root = curve(kGKindSpline);
  ZRV2_g_node* const a = offset_of(root);
  ZRV2_g_node* const b = offset_of(root);
  ZRV2_g_node* const other = offset_of(curve(kGKindSpline));
  zrv_test::FakeDimension* const owner = app.add_dimension(ZRV_DISTANCE, 1.0, nullptr);
  auto* const pair = new ZRV2_d_node(nullptr, a, b, &dims, DISTANCE, owner, 0);
  EXPECT_TRUE(pair->test_flag(ZRV2_d_node::kOffsetPair));
  EXPECT_EQ(pair->dimension_data()->help_point_count(), 0);
  EXPECT_EQ(pair->dimension_data()->owner_handle(), static_cast<void*>(owner));
  // Offsets of different roots are two curves: a help point on each.
  auto* const apart = new ZRV2_d_node(nullptr, a, other, &dims, DISTANCE, owner, 0);
  EXPECT_FALSE(apart->test_flag(ZRV2_d_node::kOffsetPair));
  EXPECT_EQ(apart->dimension_data()->help_point_count(), 2);
  apart->erase();
  pair->erase();
}

// Symmetries and patterns of curves take one equation more than of points and lines; of an offset
// curve, whose shape its base gives, one (symmetry) or three (pattern).
TEST_F(OffsetNodesTest, SymmetryAndPatternEquationsByCurveKind) {
  ZRV2_g_node* const spline = curve(kGKindSpline);
  ZRV2_g_node* const ellipse = curve(kGKindEllipse);
  ZRV2_g_node* const conic = curve(kGKindConic);
  ZRV2_g_node* const offset = offset_of(spline);
  ZRV2_g_node* const p = point(0.0, 0.0);
  struct Case {
    int kind;
    ZRV2_g_node* a;
    int count;
  } cases[] = {
      {SYMMETRY, spline, 3},
      {SYMMETRY, ellipse, 3},
      {AXIS_SYMMETRY, conic, 3},
      {SYMMETRY, offset, 1},
      {EQUAL_RELATIVE_TRANSFORM_END, offset, 1},
      {SYMMETRY, p, 2},
      {EQUAL_RELATIVE_TRANSFORM_CEN, p, 2},
      {PATTERN, ellipse, 3},
      {PATTERN, offset, 3},
      {PATTERN, p, 2},
      {PATT2D_INT, ellipse, 5},
      {PATT2D_INT, spline, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zrv2_d_node_equation_count(c.kind, c.a, c.a), c.count) << c.kind << " on kind " << c.a->kind();
}

TEST_F(OffsetNodesTest, UnresolvedSameRootDimensionLeavesTheOffset) {
  ZRV2_g_node* const root = curve(kGKindSpline);
  ZRV2_offset_g_node* const other = measured_offset(root, 2.0);
  ZRV2_offset_g_node* const self = measured_offset(root, 1.5);
  auto* const d = new ZRV2_d_node(new ZRV2_dimension(DISTANCE, 5.0), other, self, &dims, DISTANCE, nullptr, 0);
  d->equation_count_ = d->compute_equation_count();
  EXPECT_EQ(self->apply_r_node_value(), 2);
  EXPECT_DOUBLE_EQ(distance_of(self), 1.5);
}

TEST_F(OffsetNodesTest, RebasingMovesTheReferenceUnlessTheBaseIsAnOffset) {
  ZRV2_g_node* const root = curve(kGKindSpline);
  ZRV2_g_node* const target = curve(kGKindSpline);
  ZRV2_g_node* const a = offset_of(root);
  ZRV2_g_node* const a1 = offset_of(a);
  a1->update_offset_base(target);
  EXPECT_EQ(a1->get_offset_base(), a);
  EXPECT_EQ(zrv2_offset_count(a), 1);
  EXPECT_EQ(zrv2_offset_count(target), 0);
  a->update_offset_base(target);
  EXPECT_EQ(a->get_offset_base(), target);
  EXPECT_EQ(zrv2_offset_count(root), 0);
  EXPECT_EQ(zrv2_offset_count(target), 1);
  EXPECT_EQ(a1->get_offset_root(), target);
}

// A base moved onto the offset itself or onto a curve derived from it (its own offset, an offset of
// that, a copy of one) would close the chain on itself, and the root search and the family walks
// would never end: such a move is refused and the family stays as it was. A move onto an unrelated
// curve still goes through.
TEST_F(OffsetNodesTest, RebasingOntoItsOwnFamilyIsRefused) {
  ZRV2_g_node* const root = curve(kGKindSpline);
  ZRV2_g_node* const a = offset_of(root);
  ZRV2_g_node* const a1 = offset_of(a);
  ZRV2_g_node* const a2 = offset_of(a1);
  ZRV2_g_node* const copy = copy_of(a1);
  ASSERT_NE(copy, nullptr);
  ZRV2_g_node* const copy_offset = offset_of(copy);
  for (ZRV2_g_node* const target : {a, a1, a2, copy, copy_offset}) {
    a->update_offset_base(target);
    ASSERT_EQ(a->get_offset_base(), root);
    EXPECT_EQ(zrv2_offset_count(root), 1);
    EXPECT_EQ(zrv2_offset_count(a), 1);
    EXPECT_EQ(a2->get_offset_root(), root);
    EXPECT_EQ(zrv2_has_fixed_offset(root), 0);
    ZRV2_stack<ZRV2_g_node> stack;
    root->collect_derived_nodes(stack, 1, 1);
    EXPECT_EQ(stack.count(), 6u);
  }
  ZRV2_g_node* const other = curve(kGKindSpline);
  a->update_offset_base(other);
  EXPECT_EQ(a->get_offset_base(), other);
  EXPECT_EQ(a2->get_offset_root(), other);

  // A chain closed on itself by hand (no operation makes one) still ends the root search.
  auto* const closing = static_cast<ZRV2_offset_g_node*>(a1);
  closing->base_node = a2;
  ZRV2_offset_g_node::note_base_change();
  EXPECT_EQ(a2->get_offset_root(), a2);
  EXPECT_EQ(a1->get_offset_root(), a1);
  closing->base_node = a;
  ZRV2_offset_g_node::note_base_change();
  EXPECT_EQ(a2->get_offset_root(), other);
}

// An offset curve whose solution side against a line or curve is read at the dimension's help
// parameter: the offset runs along the parabola (t, t^2), so a line above it lies to its left (2) and
// one below to its right (1). Against a point the dimension's half space answers as it is.
TEST_F(OffsetNodesTest, SideOfTheSolutionFollowsTheOtherGeometryAtTheHelpParameter) {
  class Parabola : public OffsetGeometry {
   public:
    using OffsetGeometry::OffsetGeometry;
    bool limits(double& maximum, double& minimum) override {
      maximum = 10.0;
      minimum = -10.0;
      return true;
    }
    bool has_bounds() override { return true; }
    double parameter_tolerance() override { return 1e-9; }
    void evaluate(double t, ZRV2_vector_2d* p, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
      if (p != nullptr) p->assign(t, t * t);
      if (d1 != nullptr) d1->assign(1.0, 2.0 * t);
      if (d2 != nullptr) d2->assign(0.0, 2.0);
    }
  };
  struct Case {
    bool line;
    double y;
    int half_space, side;
  } cases[] = {{true, 3.0, ZRV_HALF_SPACE_RIGHT, 2},
               {true, -3.0, ZRV_HALF_SPACE_LEFT, 1},
               {false, 3.0, ZRV_HALF_SPACE_RIGHT, ZRV_HALF_SPACE_RIGHT}};
  for (const Case& c : cases) {
    ZRV2_g_node* const root = curve(kGKindSpline);
    auto* const geometry = new Parabola(kGKindOffsetParametric, dimension_system.counts.state(), ctx());
    auto* const offset = new ZRV2_offset_g_node(root, geometry, &dimension_system.unknown_list, geometry->kind(),
                                                &dimension_system.counts, ctx(), 1, 0, 0, 0);
    ZRV2_g_node* const other = c.line ? line(0.0, c.y, 1.0, 0.0) : point(0.0, c.y);
    ZRV2_d_node* const d = join(offset, other, DISTANCE);
    ASSERT_GT(offset->count_equations(), 0);
    d->dimension_data()->set_alignment_attribute(c.half_space, 1, 2);
    EXPECT_EQ(offset->choose_solution(nullptr), c.side) << c.line << " " << c.y;
  }
}

// ---- Copies ----

TEST_F(OffsetNodesTest, CopySourcesAreCurvesOrOffsetsButNoCopies) {
  ZRV2_g_node* const spline = curve(kGKindSpline);
  ZRV2_g_node* const copy = copy_of(spline);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind(), kGKindParametric);
  EXPECT_EQ(copy->get_copy_source(), spline);
  EXPECT_EQ(copy->get_copy_root(), spline);
  EXPECT_EQ(copy->attached_node(0), spline);
  EXPECT_EQ(spline->attached_node(0), copy);
  EXPECT_EQ(copy_of(copy), nullptr);
  EXPECT_EQ(dimension_system.add_copy_g_node(handle(), nullptr), nullptr);
  EXPECT_EQ(copy_of(point(0.0, 0.0)), nullptr);
  ZRV2_g_node* const of_offset = copy_of(offset_of(curve(kGKindEllipse)));
  ASSERT_NE(of_offset, nullptr);
  EXPECT_EQ(of_offset->kind(), kGKindParametric);
}

TEST_F(OffsetNodesTest, CopyCountFollowsCopiesAndSourceErasureTakesThem) {
  ZRV2_g_node* const spline = curve(kGKindSpline);
  EXPECT_EQ(zrv2_copy_count(spline), 0);
  ZRV2_g_node* const first = copy_of(spline);
  copy_of(spline);
  EXPECT_EQ(zrv2_copy_count(spline), 2);
  first->erase();
  EXPECT_EQ(zrv2_copy_count(spline), 1);
  const int before = dimension_system.unknown_list.count();
  spline->erase();
  EXPECT_EQ(dimension_system.unknown_list.count(), before - 2);
}

TEST_F(OffsetNodesTest, CopiesJoinTheDerivedNodesOnlyWhenAsked) {
  ZRV2_g_node* const spline = curve(kGKindSpline);
  ZRV2_g_node* const copy = copy_of(spline);
  ZRV2_stack<ZRV2_g_node> without;
  spline->collect_derived_nodes(without, 1, 0);
  EXPECT_EQ(without.count(), 1u);
  ZRV2_stack<ZRV2_g_node> with;
  spline->collect_derived_nodes(with, 1, 1);
  ASSERT_EQ(with.count(), 2u);
  EXPECT_EQ(with.pop(), spline);
  EXPECT_EQ(with.pop(), copy);
}

// A free copy that is in no set is classified by the plain curve method: it answers what a free
// parametric curve with the same links answers.
TEST_F(OffsetNodesTest, FreeCopyIsClassifiedLikeAPlainCurve) {
  enum Links { kNone, kDistance, kTwoDistances, kAngle };
  struct Case {
    const char* name;
    Links links;
    int method;
  };
  const Case cases[] = {
      {"no links", kNone, 4},
      {"one distance to a fixed point", kDistance, 4},
      {"two distances to points", kTwoDistances, 16},
      {"an angle to a line", kAngle, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const copy = copy_of(curve(kGKindSpline));
    ZRV2_g_node* const plain = curve(kGKindParametric);
    ASSERT_NE(copy, nullptr);
    for (ZRV2_g_node* g : {copy, plain}) {
      switch (c.links) {
        case kNone:
          break;
        case kDistance:
          join(g, point(5.0, 5.0), DISTANCE);
          break;
        case kTwoDistances:
          join(g, point(5.0, 5.0), DISTANCE);
          join(g, point(-5.0, 5.0), DISTANCE);
          break;
        case kAngle:
          join(g, line(0.0, 0.0, 1.0, 0.0), ANGLE);
          break;
      }
    }
    const int expected = plain->find_resolution_method(nullptr, nullptr, 1);
    EXPECT_EQ(expected, c.method);
    ZRV2_g_node* out = nullptr;
    EXPECT_EQ(copy->find_resolution_method(&out, nullptr, 1), expected);
    EXPECT_EQ(out, copy);
  }
  // Fixed, the copy anchors its own group, so the plain method decides again.
  ZRV2_g_node* const fixed = copy_of(curve(kGKindSpline));
  fixed->fixity = kFixityFixed;
  EXPECT_EQ(fixed->find_resolution_method(nullptr, nullptr, 1), 4);
}

TEST_F(OffsetNodesTest, ConstrainedCopyAnchorsItsGroup) {
  ZRV2_g_node* const spline = curve(kGKindSpline);
  ZRV2_g_node* const copy = copy_of(spline);
  EXPECT_FALSE(copy->is_constrained_copy());
  copy->fixity = kFixityFixed;
  EXPECT_TRUE(copy->is_constrained_copy());
  // The copy is constrained itself, so its group is anchored.
  EXPECT_EQ(copy->copy_dependence_group(), 1);
}

// A fixed copy of a curve whose shape follows its points groups the curve and those points into one
// kit-made rigid set: the dependences are then held inside it, the curve carries the copy-group flag.
// A point that another set holds already joins through a kit-made point identical to it.
TEST_F(OffsetNodesTest, ConstrainedCopyGroupsItsCurveAndDefiningPointsIntoARigidSet) {
  ZRV2_g_node* const spline = curve(kGKindSpline);
  ZRV2_g_node* const free_point = point(0.0, 0.0);
  ZRV2_g_node* const held_point = point(4.0, 0.0);
  ZRV2_d_node* const on_free = join(spline, free_point, DEPENDENCE);
  ZRV2_d_node* const also_on_free = join(spline, free_point, SIMPLE_DEPENDENCE);  // named twice
  ZRV2_d_node* const on_held = join(spline, held_point, DEPENDENCE);
  ZRV2_g_node* const copy = copy_of(spline);  // before the kit-made set below: adding drops such sets
  ASSERT_NE(copy, nullptr);
  auto* const other = rigid_set();
  held_point->move_to_list(other->member_list(), nullptr);
  ASSERT_TRUE(spline->has_dependent_shape());
  copy->fixity = kFixityFixed;

  ASSERT_EQ(copy->resolve_copy(&dimension_system.unknown_list, &dimension_system.internal_d_list), 1);
  ZRV2_g_node* const set = spline->containing_set(0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->kind(), kGKindSet);
  EXPECT_NE(set, other);
  EXPECT_EQ(free_point->containing_set(0), set);
  EXPECT_EQ(held_point->containing_set(0), other);  // stays where it was
  EXPECT_NE(spline->flags & kCopyGroupFlag, 0u);
  // Both dependences now lie inside the new set and are held there.
  EXPECT_EQ(on_free->status, PRUNED);
  EXPECT_NE(on_free->d_flags & ZRV2_d_node::kHeld, 0u);
  EXPECT_FALSE(on_free->first_link()->is_active());
  EXPECT_EQ(also_on_free->second_end_node(), free_point);  // joined once, no stand-in made for it
  ZRV2_g_node* const proxy = on_held->second_end_node();
  ASSERT_NE(proxy, held_point);  // the link moved to the kit-made point
  EXPECT_EQ(proxy->containing_set(0), set);
  EXPECT_EQ(proxy->identity_class, held_point->identity_class);
  EXPECT_EQ(on_held->status, PRUNED);
  EXPECT_EQ(copy->containing_set(0), nullptr);
}

// A copy whose root curve has a fixed shape needs no group and nothing moves.
TEST_F(OffsetNodesTest, ConstrainedCopyOfAFixedShapeOrAVariablePartnerMakesNoSet) {
  ZRV2_g_node* const plain = curve(kGKindSpline);
  ZRV2_g_node* const fixed_copy = copy_of(plain);
  fixed_copy->fixity = kFixityFixed;
  ASSERT_FALSE(plain->has_dependent_shape());
  const int before = dimension_system.unknown_list.count();
  EXPECT_EQ(fixed_copy->resolve_copy(&dimension_system.unknown_list, &dimension_system.internal_d_list), 1);
  EXPECT_EQ(dimension_system.unknown_list.count(), before);
  EXPECT_EQ(plain->containing_set(0), nullptr);
}

// Where the root curve's shape may still change the group is refused and nothing is made: a variable
// or a curve held by another set among the defining nodes, or an offset root whose distance to its
// base is dimensioned. A distance the owner calls rigid does not refuse it.
TEST_F(OffsetNodesTest, ConstrainedCopyGroupIsRefusedWhereTheShapeCanStillChange) {
  enum Partner { kVariable, kCurveInASet, kPoint };
  struct Case {
    const char* name;
    Partner partner;
    bool offset;
    bool rigid_distance;
    int result;
  } cases[] = {
      {"variable partner", kVariable, false, false, 0},
      {"curve partner held by a set", kCurveInASet, false, false, 0},
      {"dimensioned offset distance", kPoint, true, false, 0},
      {"rigid offset distance", kPoint, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const spline = curve(kGKindSpline);
    ZRV2_g_node* const partner = c.partner == kVariable ? dimension_system.new_variable(nullptr)
                                 : c.partner == kPoint  ? point(0.0, 0.0)
                                                        : circle(0.0, 0.0, 1.0);
    join(spline, partner, DEPENDENCE);
    ZRV2_g_node* root = spline;
    if (c.offset) {
      root = offset_of(spline);
      ZRV2_d_node* const distance = join(root, spline, DISTANCE);
      if (c.rigid_distance) distance->d_flags |= ZRV2_d_node::kRigidDimension;
    }
    ZRV2_g_node* const copy = copy_of(root);
    ASSERT_NE(copy, nullptr);
    if (c.partner == kCurveInASet) {
      auto* const other = rigid_set();
      partner->move_to_list(other->member_list(), nullptr);
    }
    copy->fixity = kFixityFixed;
    const int before = dimension_system.unknown_list.count();
    EXPECT_EQ(copy->resolve_copy(&dimension_system.unknown_list, &dimension_system.internal_d_list), c.result);
    if (c.result == 0) {
      EXPECT_EQ(dimension_system.unknown_list.count(), before);
      EXPECT_EQ(root->containing_set(0), nullptr);
      EXPECT_EQ(spline->flags & kCopyGroupFlag, 0u);
    } else {
      ZRV2_g_node* const set = root->containing_set(0);
      ASSERT_NE(set, nullptr);
      EXPECT_EQ(spline->containing_set(0), set);
      EXPECT_EQ(partner->containing_set(0), set);
    }
  }
}

TEST_F(OffsetNodesTest, QueryCopyTransformRefusesANullNode) {
  double matrix[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(dimension_system.query_copy_transform(nullptr, matrix), 64);
  for (double v : matrix) EXPECT_EQ(v, 7.0);
}

// By the joint fixing of the ends: both fixed (class 1) or one frozen (class 2) lie between fixed
// geometry; a free end (class 3) leaves the constraint alone; both in one rigid set (class 0) prunes
// it. A satisfied valueless constraint of class 2 keeps its status and ends and is only marked held.
TEST_F(OffsetNodesTest, ConstraintsHeldInsideANewSetAreReleasedByTheirEnds) {
  struct Case {
    int kind;
    int fixity_a;
    int fixity_b;
    double bx;
    bool one_set;
    int status;
    bool held;
    bool ends_active;
  } cases[] = {
      {DISTANCE, kFixityFixed, kFixityFixed, 1.0, false, BETWEEN_FIXED, true, false},
      {DISTANCE, kFixityFrozen, kFixityFixed, 1.0, false, BETWEEN_FIXED, true, false},
      {DISTANCE, kFixityFree, kFixityFixed, 1.0, false, RESOLVED, false, true},
      {DISTANCE, kFixityFree, kFixityFree, 1.0, true, PRUNED, true, false},
      {COINCIDENT, kFixityFrozen, kFixityFixed, 0.0, false, RESOLVED, true, true},
      {COINCIDENT, kFixityFrozen, kFixityFixed, 1.0, false, BETWEEN_FIXED, true, false},  // not satisfied
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.fixity_a) + " " + std::to_string(c.bx));
    ZRV2_g_node* const a = point(0.0, 0.0);
    ZRV2_g_node* const b = point(c.bx, 0.0);
    a->fixity = c.fixity_a;
    b->fixity = c.fixity_b;
    ZRV2_d_node* const d = join(a, b, c.kind);
    if (c.one_set) {
      auto* const set = rigid_set();
      a->move_to_list(set->member_list(), nullptr);
      b->move_to_list(set->member_list(), nullptr);
    }
    d->set_status(RESOLVED, 0);
    d->release_inside_set();
    EXPECT_EQ(d->status, c.status);
    EXPECT_EQ(d->test_flag(ZRV2_d_node::kHeld), c.held);
    EXPECT_EQ(link_at(d, a)->is_active(), c.ends_active);
    EXPECT_EQ(link_at(d, b)->is_active(), c.ends_active);
  }
}

// ---- Split copies ----

TEST_F(OffsetNodesTest, SplitCopyIsListedWithTheOriginalsCopiesUntilErased) {
  ZRV2_g_node* const spline = curve(kGKindSpline);
  ZRV2_g_node* const copy = copy_of(spline);
  auto* const split = new ZRV2_split_copy_g_node(copy, &list);
  EXPECT_EQ(zrv2_copy_count(copy), 1);
  EXPECT_EQ(split->get_split_original(), copy);
  EXPECT_EQ(split->get_original(), copy);
  EXPECT_TRUE(split->is_internal());
  EXPECT_EQ(split->split_enquiry(), 0);
  split->set_split_flag();
  EXPECT_EQ(split->split_enquiry(), 1);
  split->finish_split(static_cast<ZRV2_g_node*>(split));  // itself: nothing happens
  EXPECT_EQ(zrv2_copy_count(copy), 1);
  split->erase();
  EXPECT_EQ(zrv2_copy_count(copy), 0);
}

TEST_F(OffsetNodesTest, SplitCopyMovesItsOffsetsToTheMergeTarget) {
  ZRV2_g_node* const spline = curve(kGKindSpline);
  ZRV2_g_node* const copy = copy_of(spline);
  auto* const split = new ZRV2_split_copy_g_node(copy, &list);
  ZRV2_g_node* const offset = offset_of(split);
  ZRV2_g_node* const unrelated = curve(kGKindSpline);
  split->finish_split(unrelated);  // another root: only the offsets move
  EXPECT_EQ(offset->get_offset_base(), unrelated);
  EXPECT_EQ(zrv2_offset_count(split), 0);
  EXPECT_EQ(zrv2_offset_count(unrelated), 1);
  EXPECT_EQ(zrv2_copy_count(copy), 1);
}

TEST_F(OffsetNodesTest, FrozenSplitCopyFreezesAFreeOriginal) {
  ZRV2_g_node* const spline = curve(kGKindSpline);
  ZRV2_g_node* const copy = copy_of(spline);
  auto* const split = new ZRV2_split_copy_g_node(copy, &list);
  split->fixity = kFixityFrozen;
  copy->public_status = G_UNKNOWN;
  split->merge_public_status(G_UNKNOWN);
  EXPECT_EQ(copy->public_status, G_FROZEN);
}

TEST_F(OffsetNodesTest, RelatedGeometriesOfACurveIncludeItsOffsetsAndCopies) {
  ZRV2_g_node* const spline = curve(kGKindSpline);
  ZRV2_g_node* const once = offset_of(spline);
  ZRV2_g_node* const twice = offset_of(once);
  ZRV2_g_node* const copy = copy_of(spline);
  ASSERT_TRUE(once != nullptr && twice != nullptr && copy != nullptr);
  ZRV2_g_node* found[8] = {};
  const int n = spline->count_dependencies_flagged(8, found, nullptr);
  const std::vector<ZRV2_g_node*> listed(found, found + std::min(n, 8));
  EXPECT_NE(std::find(listed.begin(), listed.end(), once), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), copy), listed.end());
  // Only the nodes that refer to the curve itself: the offset of its offset is not one of them.
  EXPECT_EQ(std::find(listed.begin(), listed.end(), twice), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), spline), listed.end());
}

}  // namespace
}  // namespace level_test
