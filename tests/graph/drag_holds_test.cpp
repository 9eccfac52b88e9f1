// The hold of a dragged node by drag type: fixing, tied help points and help lines, and the
// temporary size dimensions.

#include "graph/drag_holds.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/partition_fixture.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "nodes/graph_walk_fixture.h"
#include "nodes/r_node.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

namespace {

using graph_test::GraphTest;

// A straight curve (PARAMETRIC unless told) along the x axis with chosen limits, period and kinks.
class KinkedCurve : public ZRV2_geometry {
 public:
  KinkedCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, double low, double high, bool bounded,
              double period, std::vector<double> kinks, int type = PARAMETRIC)
      : ZRV2_geometry(type, nullptr, state, context, 1),
        low_(low),
        high_(high),
        bounded_(bounded),
        period_(period),
        kinks_(std::move(kinks)) {}
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    if (point != nullptr) *point = ZRV2_vector_2d(t, 0.0);
    if (d1 != nullptr) *d1 = ZRV2_vector_2d(1.0, 0.0);
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(0.0, 0.0);
  }
  bool limits(double& maximum, double& minimum) override {
    if (!bounded_) return false;
    maximum = high_;
    minimum = low_;
    return true;
  }
  double period() override { return period_; }
  int discontinuity_count() override { return static_cast<int>(kinks_.size()); }
  void discontinuity_data(int index, double* parameter, ZRV2_vector_2d*, ZRV2_vector_2d*, ZRV2_vector_2d*, int) override {
    if (parameter != nullptr) *parameter = kinks_.at(static_cast<std::size_t>(index));
  }

 private:
  double low_, high_;
  bool bounded_;
  double period_;
  std::vector<double> kinks_;
};

class DragHoldTest : public GraphTest {
 protected:
  DragHoldTest() { dimension_system.kit_made_list = &dims; }
  ~DragHoldTest() override {
    while (ZRV2_node* n = dimension_system.internal_r_list.head) static_cast<ZRV2_v_node*>(n)->erase();
  }
  static ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->geometry_object()->load_from_owner();
    return g;
  }
  // Registers the node for a drag and builds its hold.
  static void drag(ZRV2_g_node* g, int type) {
    g->set_drag_type(type);
    g->set_support_mode(kSupportModeDragged);
    g->make_drag_support(type, nullptr);
  }
  // The kit-made constraint of `kind` between a and b (either order); null when none.
  ZRV2_d_node* kit_constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    if (dims.head == nullptr) return nullptr;
    ZRV2_node* n = dims.head;
    do {
      ZRV2_d_node* d = n->as_d_node();
      if (d != nullptr && d->kind == kind &&
          ((d->first_end_node() == a && d->second_end_node() == b) ||
           (d->first_end_node() == b && d->second_end_node() == a)))
        return d;
      n = n->next;
    } while (n != dims.head);
    return nullptr;
  }
  int unknown_count() const { return dimension_system.unknown_list.count(); }
};

TEST_F(DragHoldTest, AnchoredNodeIsLeftAloneAndAFreePointIsFixed) {
  ZRV2_g_node* fixed = loaded(point(1, 1));
  fixed->fixity = kFixityFixed;
  ZRV2_g_node* free_point = loaded(point(2, 2));
  drag(fixed, ZRV_DT_GENERAL);
  drag(free_point, ZRV_DT_GENERAL);
  EXPECT_EQ(fixed->support_mode(), kSupportModeLeftAlone);
  EXPECT_EQ(free_point->support_mode(), kSupportModeHeld);
  EXPECT_EQ(free_point->fixity, kFixityFixed);
  EXPECT_EQ(free_point->support_partner(), nullptr);
  EXPECT_EQ(unknown_count(), 0);  // no help geometry
}

TEST_F(DragHoldTest, CircleGetsAFixedConcentricHelpPointUnlessDraggedWithItsRadius) {
  ZRV2_g_node* c = loaded(add(app.add_circle(3, 4, 2), kGKindCircle));
  c->location_class = 6;
  drag(c, ZRV_DT_GENERAL);
  ZRV2_g_node* help = c->support_partner();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->kind(), kGKindPoint);
  EXPECT_EQ(help->fixity, kFixityFixed);
  EXPECT_EQ(help->support_value(), 2);
  EXPECT_EQ(help->location_class, 6);
  EXPECT_GT(help->identity_class, 0);
  ZRV2_vector_2d at;
  help->geometry_object()->reference_point(at, 1);
  EXPECT_NEAR(at.x, 3.0, 1e-12);
  EXPECT_NEAR(at.y, 4.0, 1e-12);
  EXPECT_NE(kit_constraint(c, help, CONCENTRIC), nullptr);
  EXPECT_EQ(c->fixity, kFixityFree);

  ZRV2_g_node* moved_with_radius = loaded(add(app.add_circle(0, 0, 1), kGKindCircle));
  drag(moved_with_radius, 8);
  EXPECT_EQ(moved_with_radius->fixity, kFixityFixed);
  EXPECT_EQ(moved_with_radius->support_partner(), nullptr);
}

TEST_F(DragHoldTest, TranslatedLineIsHeldByAPointOneUnitAlongIt) {
  ZRV2_g_node* l = loaded(add(app.add_line(1, 1, 0, 1), kGKindLine));
  drag(l, ZRV_DT_TRANSLATION);
  EXPECT_EQ(l->fixity, kFixityFree);
  EXPECT_EQ(l->support_value(), 2);
  ZRV2_g_node* help = l->support_partner();
  ASSERT_NE(help, nullptr);
  ZRV2_vector_2d at, base;
  help->geometry_object()->reference_point(at, 1);
  l->geometry_object()->line_point(base, 1);
  EXPECT_NEAR(at.x, base.x, 1e-12);
  EXPECT_NEAR(at.y, base.y + 1.0, 1e-12);
  EXPECT_NEAR(at.x, 1.0, 1e-12);  // on the line
  EXPECT_NE(kit_constraint(l, help, COINCIDENT), nullptr);
  // A general drag of a line outside any set fixes it.
  ZRV2_g_node* other = loaded(line(1, 0));
  drag(other, ZRV_DT_GENERAL);
  EXPECT_EQ(other->fixity, kFixityFixed);
}

TEST_F(DragHoldTest, SizeDragsAddAZeroRadiusNode) {
  struct Case {
    int drag_type;
    int kind;
  };
  for (const Case k : {Case{ZRV_DT_RADIUS, RADIUS}, Case{ZRV_DT_MAJOR_RADIUS, MAJOR_RADIUS},
                       Case{ZRV_DT_MINOR_RADIUS, MINOR_RADIUS}}) {
    ZRV2_g_node* c = loaded(add(app.add_circle(0, 0, 1), kGKindCircle));
    drag(c, k.drag_type);
    ASSERT_NE(dimension_system.internal_r_list.head, nullptr);
    auto* r = static_cast<ZRV2_r_node*>(dimension_system.internal_r_list.head);
    EXPECT_EQ(r->kind, k.kind);
    EXPECT_EQ(r->geometry_node, c);
    EXPECT_NE(r->r_flags & 0x2u, 0u);
    EXPECT_EQ(r->dimension_data()->value(ctx()), 0.0);
    r->erase();
  }
}

TEST_F(DragHoldTest, ParallelHelpLineOnlyWhereNoFixedDirectionIsReached) {
  ZRV2_g_node* l = loaded(add(app.add_line(2, 0, 0, 1), kGKindLine));
  l->direction_class = 4;
  ZRV2_g_node* help = l->add_parallel_help_line(1);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(l->support_second_node(), help);
  EXPECT_EQ(help->kind(), kGKindLine);
  EXPECT_EQ(help->fixity, kFixityFixed);
  EXPECT_EQ(help->support_value(), 2);
  EXPECT_EQ(help->direction_class, 4);
  EXPECT_GT(help->identity_class, 0);
  EXPECT_NE(kit_constraint(l, help, PARALLEL), nullptr);
  // The line's direction now reaches the fixed help line: a second call makes none.
  EXPECT_EQ(l->add_parallel_help_line(0), nullptr);
  expect_no_marks();
}

TEST_F(DragHoldTest, SupportConstraintIsTheTieBetweenHelpNodeAndItsOwner) {
  ZRV2_g_node* l = loaded(add(app.add_line(2, 0, 0, 1), kGKindLine));
  ZRV2_g_node* line_help = l->add_parallel_help_line(1);
  ASSERT_NE(line_help, nullptr);
  EXPECT_EQ(zrv2_support_constraint_of(line_help, PARALLEL), kit_constraint(l, line_help, PARALLEL));
  EXPECT_EQ(zrv2_support_constraint_of(line_help, COINCIDENT), nullptr);
  ZRV2_g_node* c = loaded(add(app.add_circle(3, 4, 2), kGKindCircle));
  drag(c, ZRV_DT_GENERAL);
  ZRV2_g_node* point_help = c->support_partner();
  ASSERT_NE(point_help, nullptr);
  EXPECT_EQ(zrv2_support_constraint_of(point_help, CONCENTRIC), kit_constraint(c, point_help, CONCENTRIC));
  // A node that is no help node of anything has no support constraint, whatever it is tied to.
  EXPECT_EQ(zrv2_support_constraint_of(c, CONCENTRIC), nullptr);
  EXPECT_EQ(zrv2_support_constraint_of(nullptr, CONCENTRIC), nullptr);
}

TEST_F(DragHoldTest, MinimumDistanceJoinsAPointToAFreshHelpPointAtItsPlace) {
  ZRV2_g_node* p = loaded(point(2, 3));
  p->identity_class = 5;
  p->location_class = 6;
  ZRV2_d_node* d = p->add_minimum_distance_support(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->is_minimum_d_node(), 0);
  EXPECT_EQ(d->kind, DISTANCE);
  ZRV2_g_node* help = p->support_partner();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->kind(), kGKindPoint);
  EXPECT_EQ(help->fixity, kFixityFixed);
  EXPECT_TRUE((d->first_end_node() == p && d->second_end_node() == help) ||
              (d->first_end_node() == help && d->second_end_node() == p));
  EXPECT_EQ(d->dimension_data()->value(ctx()), 0.0);
  ZRV2_vector_2d at;
  help->geometry_object()->reference_point(at, 1);
  EXPECT_NEAR(at.x, 2.0, 1e-12);
  EXPECT_NEAR(at.y, 3.0, 1e-12);
  // The help point is in classes of its own; both ends are drag-support nodes.
  EXPECT_GT(help->identity_class, 0);
  EXPECT_NE(help->identity_class, 5);
  EXPECT_NE(help->location_class, 6);
  EXPECT_EQ(help->support_value(), 2);
  EXPECT_EQ(p->support_value(), 2);
  // The circle's help point already tied to it is reused; a second help point is not made.
  ZRV2_g_node* c = loaded(add(app.add_circle(3, 4, 2), kGKindCircle));
  drag(c, ZRV_DT_GENERAL);
  ZRV2_g_node* tied = c->support_partner();
  ZRV2_d_node* on_circle = c->add_minimum_distance_support(nullptr);
  ASSERT_NE(on_circle, nullptr);
  EXPECT_EQ(c->support_partner(), tied);
  EXPECT_TRUE(on_circle->first_end_node() == tied || on_circle->second_end_node() == tied);
}

TEST_F(DragHoldTest, HelpLineTurnsIntoAPointOneUnitAlongIt) {
  ZRV2_g_node* l = loaded(add(app.add_line(2, 0, 0, 1), kGKindLine));
  l->direction_class = 4;
  ZRV2_g_node* help = l->add_parallel_help_line(1);
  ASSERT_NE(help, nullptr);
  const int identity = help->identity_class;
  ZRV2_vector_2d base;
  help->geometry_object()->line_point(base, 1);
  ASSERT_EQ(help->turn_help_line_into_point(), 1);
  EXPECT_EQ(help->kind(), kGKindPoint);
  ZRV2_vector_2d at;
  help->geometry_object()->reference_point(at, 1);
  EXPECT_NEAR(at.x, base.x, 1e-12);
  EXPECT_NEAR(at.y, base.y + 1.0, 1e-12);
  EXPECT_EQ(help->direction_class, 0);
  EXPECT_NE(help->identity_class, identity);
  EXPECT_GT(help->location_class, 0);
  EXPECT_EQ(help->support_value(), 2);
  // Anything but a line is left as it is.
  EXPECT_EQ(help->turn_help_line_into_point(), 0);
}

// Releasing a translated line undoes its hold: the tie to its help point goes, one step at a time.
TEST_F(DragHoldTest, ReleasingATranslatedLineRemovesTheTieToItsHelpPoint) {
  ZRV2_g_node* l = loaded(add(app.add_line(1, 1, 0, 1), kGKindLine));
  drag(l, ZRV_DT_TRANSLATION);
  ZRV2_g_node* help = l->support_partner();
  ASSERT_NE(help, nullptr);
  ASSERT_NE(kit_constraint(l, help, COINCIDENT), nullptr);
  ZRV2_node_list released;
  EXPECT_NE(l->relax_given(ZRV_DT_TRANSLATION, 1, &released), 0);
  EXPECT_EQ(kit_constraint(l, help, COINCIDENT), nullptr);
  EXPECT_EQ(zrv2_support_constraint_of(help, COINCIDENT), nullptr);
  while (ZRV2_node* n = released.head) n->move_to_list(&dimension_system.unknown_list, nullptr);
}

}  // namespace

namespace {

TEST_F(DragHoldTest, SupportParameterAvoidsTheMiddleAndTheKinks) {
  struct Case {
    double low, high;
    bool bounded;
    double period;
    std::vector<double> kinks;
    double expected;
  };
  const Case cases[] = {
      {1.0, 3.0, true, 0.0, {}, 4.0 * 0.43265345},   // not the middle of [1, 3]
      {0.0, 0.0, false, 4.0, {}, 4.0 * 0.43265345},  // unbounded: high = low + period
      {1.0, 3.0, true, 0.0, {1.5}, 1.25},            // middle of the shorter side below the kink
      {1.0, 3.0, true, 0.0, {2.5}, 2.75},            // ... above it
      {1.0, 3.0, true, 0.0, {2.0}, 2.5},             // equal sides: the upper one
      {1.0, 3.0, true, 0.0, {1.2, 2.2, 2.8}, 1.7},   // between the first two kinks
  };
  ZRV2_solve_state state;
  for (const Case& k : cases) {
    auto* geometry = new KinkedCurve(&state, ctx(), k.low, k.high, k.bounded, k.period, k.kinks);
    auto* curve = new ZRV2_g_node(geometry, &list, kGKindParametric, &dimension_system.counts, ctx(), 1, 0, 0, 0);
    EXPECT_NEAR(curve->support_parameter(), k.expected, 1e-12) << k.low << " " << k.kinks.size();
    curve->erase();
  }
}

TEST_F(DragHoldTest, RegistrationGivesATranslatedFreeLineAHelpLineOnly) {
  ZRV2_g_node* l = loaded(add(app.add_line(2, 0, 0, 1), kGKindLine));
  ZRV2_g_node* general = loaded(add(app.add_line(0, 0, 1, 0), kGKindLine));
  ZRV2_g_node* p = loaded(point(1, 1));
  ZRV2_g_node* fixed = loaded(add(app.add_line(5, 0, 0, 1), kGKindLine));
  fixed->fixity = kFixityFixed;
  for (ZRV2_g_node* g : {l, general, p, fixed}) g->make_support_record();
  l->register_drag(ZRV_DT_TRANSLATION, kSupportModeDragged);
  general->register_drag(ZRV_DT_GENERAL, kSupportModeDraggedJiggle);
  p->register_drag(ZRV_DT_TRANSLATION, kSupportModeDragged);
  fixed->register_drag(ZRV_DT_TRANSLATION, kSupportModeDragged);
  EXPECT_EQ(l->support_mode(), kSupportModeDragged);
  EXPECT_EQ(general->support_mode(), kSupportModeDraggedJiggle);
  ZRV2_g_node* help = l->support_second_node();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->kind(), kGKindLine);
  EXPECT_NE(kit_constraint(l, help, PARALLEL), nullptr);
  for (ZRV2_g_node* g : {general, p, fixed}) EXPECT_EQ(g->support_second_node(), nullptr);
  EXPECT_EQ(unknown_count(), 1);
}

TEST_F(DragHoldTest, SetSearchCandidatesByKindAndState) {
  ZRV2_g_node* free_point = point(0, 0);
  ZRV2_g_node* fixed_point = point(1, 0);
  fixed_point->fixity = kFixityFixed;
  ZRV2_g_node* stuck = point(2, 0);
  stuck->status = NOT_RESOLVABLE;
  ZRV2_g_node* c = circle();
  ZRV2_g_node* l = line();
  struct Case {
    ZRV2_g_node* node;
    int affine, scalable;
  };
  for (const Case& k :
       {Case{free_point, 1, 1}, Case{fixed_point, 0, 0}, Case{stuck, 0, 0}, Case{c, 0, 1}, Case{l, 1, 1}}) {
    EXPECT_EQ(k.node->affine_search_candidate(), k.affine) << k.node->kind();
    EXPECT_EQ(k.node->scalable_search_candidate(), k.scalable) << k.node->kind();
  }
}

}  // namespace

// ---- Holds of nodes in sets, of offsets and of scale drags, on nodes made through the interface ----

namespace {

class DragHoldInSystemTest : public partition_test::PartitionTest {
 protected:
  ZRV2_g_node* new_set(int type) {
    zrv_test::FakeGeometry* const s = app.add_point(0, 0);
    s->type = type;
    return ZRV_add_g(handle, s);
  }
  ZRV2_g_node* member(ZRV2_g_node* set, void* geometry) {
    ZRV2_g_node* const g = ZRV_add_g(handle, geometry);
    EXPECT_EQ(ZRV_move_to_set(handle, g, set), 1);
    return g;
  }
  static void drag(ZRV2_g_node* g, int type) {
    g->set_drag_type(type);
    g->set_support_mode(kSupportModeDragged);
    g->prepare_drag_support(type, nullptr);
  }
  // The kit-made constraint of `kind` between a and b (either order); null when none.
  ZRV2_d_node* kit(ZRV2_g_node* a, ZRV2_g_node* b, int kind) const {
    ZRV2_node_list* const made = root()->kit_made_list;
    if (made == nullptr || made->head == nullptr) return nullptr;
    ZRV2_node* n = made->head;
    do {
      ZRV2_d_node* d = n->as_d_node();
      if (d != nullptr && d->kind == kind &&
          ((d->first_end_node() == a && d->second_end_node() == b) ||
           (d->first_end_node() == b && d->second_end_node() == a)))
        return d;
      n = n->next;
    } while (n != made->head);
    return nullptr;
  }
  // The kit-made temporary dimensions on g (radius and scale holds).
  std::vector<ZRV2_r_node*> size_holds(ZRV2_g_node* g) const {
    std::vector<ZRV2_r_node*> out;
    ZRV2_node* n = root()->internal_r_list.head;
    if (n == nullptr) return out;
    do {
      auto* const r = static_cast<ZRV2_v_node*>(n)->to_r_node();
      if (r != nullptr && r->geometry_node == g) out.push_back(r);
      n = n->next;
    } while (n != root()->internal_r_list.head);
    return out;
  }
  static ZRV2_vector_2d at(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->reference_point(p, 1);
    return p;
  }
};

// A point inside a set is not fixed by a general drag (that would fix the set): it is tied to a fixed
// help point at its place that shares its classes.
TEST_F(DragHoldInSystemTest, PointInASetIsTiedToAHelpPointInsteadOfFixed) {
  ZRV2_g_node* const set = new_set(ZRV_SET);
  ZRV2_g_node* const p = member(set, app.add_point(2, 3));
  member(set, app.add_point(5, 3));
  drag(p, ZRV_DT_GENERAL);
  EXPECT_EQ(p->support_mode(), kSupportModeHeld);
  EXPECT_EQ(p->fixity, kFixityFree);
  ZRV2_g_node* const help = p->support_partner();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->kind(), kGKindPoint);
  EXPECT_EQ(help->fixity, kFixityFixed);
  EXPECT_EQ(help->support_value(), 2);
  EXPECT_EQ(help->identity_class, p->identity_class);
  EXPECT_EQ(help->location_class, p->location_class);
  EXPECT_NEAR(at(help).x, 2.0, 1e-12);
  EXPECT_NEAR(at(help).y, 3.0, 1e-12);
  EXPECT_NE(kit(p, help, COINCIDENT), nullptr);
}

// A set dragged by translation keeps its direction through a help line parallel to a line member (a
// new internal one at the set's origin along x when it has none) and its place through a handle point
// made at its origin and tied to a fixed help point; a general drag fixes a set.
TEST_F(DragHoldInSystemTest, TranslatedSetIsHeldThroughAHandlePointAndALineMember) {
  ZRV2_g_node* const set = new_set(ZRV_SET);
  member(set, app.add_point(1, 1));
  member(set, app.add_point(4, 1));
  const int members_before = set->member_list()->count();
  set->make_support_record();
  set->register_drag(ZRV_DT_TRANSLATION, kSupportModeDragged);
  ZRV2_g_node* const axis = set->support_second_node();
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->kind(), kGKindLine);
  EXPECT_EQ(axis->fixity, kFixityFixed);
  ASSERT_EQ(set->member_list()->count(), members_before + 1);
  ZRV2_g_node* const line_member = zrv2_find_or_make_set_line(set);
  ASSERT_NE(line_member, nullptr);
  EXPECT_EQ(set->member_list()->count(), members_before + 1);  // found, not made again
  EXPECT_EQ(line_member->kind(), kGKindLine);
  EXPECT_EQ(line_member->containing_set(0), set);
  ZRV2_vector_2d d;
  line_member->geometry_object()->reference_direction(d, 1);
  EXPECT_NEAR(d.x, 1.0, 1e-12);
  EXPECT_NEAR(d.y, 0.0, 1e-12);
  EXPECT_NE(kit(line_member, axis, PARALLEL), nullptr);

  drag(set, ZRV_DT_TRANSLATION);
  EXPECT_EQ(set->fixity, kFixityFree);
  ZRV2_g_node* const help = set->support_partner();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->fixity, kFixityFixed);
  EXPECT_EQ(help->support_value(), 0);  // a translated set's help point is no drag target of its own
  ZRV2_d_node* const tie = zrv2_support_constraint_of(help, COINCIDENT);
  ASSERT_EQ(tie, nullptr);  // the tie is the handle's, and the handle is no owner of the help point
  ZRV2_g_node* handle_point = nullptr;
  for (ZRV2_node* n = set->member_list()->head; n != nullptr && handle_point == nullptr;
       n = n->next == set->member_list()->head ? nullptr : n->next) {
    ZRV2_g_node* const m = n->as_g_node();
    if (m != nullptr && m->kind() == kGKindPoint && kit(m, help, COINCIDENT) != nullptr) handle_point = m;
  }
  ASSERT_NE(handle_point, nullptr);
  EXPECT_EQ(set->member_list()->count(), members_before + 2);
  EXPECT_NEAR(at(handle_point).x, 0.0, 1e-12);
  EXPECT_NEAR(at(handle_point).y, 0.0, 1e-12);
  EXPECT_NEAR(at(help).x, 0.0, 1e-12);
  EXPECT_GT(handle_point->identity_class, 0);
  EXPECT_GT(handle_point->location_class, 0);
  EXPECT_EQ(help->identity_class, handle_point->identity_class);
  EXPECT_EQ(help->location_class, handle_point->location_class);

  ZRV2_g_node* const other = new_set(ZRV_SCALABLE_SET);
  member(other, app.add_point(0, 2));
  drag(other, ZRV_DT_GENERAL);
  EXPECT_EQ(other->fixity, kFixityFixed);
  EXPECT_EQ(other->support_partner(), nullptr);
}

// A set with a line member holds its direction by that line.
TEST_F(DragHoldInSystemTest, SetLineIsTheFirstMemberWithADirection) {
  ZRV2_g_node* const set = new_set(ZRV_SET);
  member(set, app.add_point(1, 1));
  ZRV2_g_node* const l = member(set, app.add_line(0, 2, 0, 1));
  const int members = set->member_list()->count();
  EXPECT_EQ(zrv2_find_or_make_set_line(set), l);
  EXPECT_EQ(set->member_list()->count(), members);
  EXPECT_EQ(zrv2_find_or_make_set_line(l), nullptr);  // no set
  // A handle point is a new member with classes of its own.
  ZRV2_g_node* const handle_point = zrv2_make_set_point(ZRV2_vector_2d(2.0, -1.0), set, root());
  ASSERT_NE(handle_point, nullptr);
  EXPECT_EQ(handle_point->containing_set(0), set);
  EXPECT_EQ(set->member_list()->count(), members + 1);
  EXPECT_NEAR(at(handle_point).x, 2.0, 1e-12);
  EXPECT_NEAR(at(handle_point).y, -1.0, 1e-12);
  EXPECT_NE(handle_point->identity_class, l->identity_class);
  EXPECT_GT(handle_point->location_class, 0);
  EXPECT_EQ(zrv2_make_set_point(ZRV2_vector_2d(0.0, 0.0), l, root()), nullptr);
}

// Size, scale and offset drags hold the dragged size by a temporary value-0 dimension: a radius node
// (none on a member of a rigid set, whose size the set keeps), a scale-factor node, or a distance
// from the offset's base.
TEST_F(DragHoldInSystemTest, SizeScaleAndOffsetDragsAddATemporaryDimension) {
  ZRV2_g_node* const set = new_set(ZRV_SET);
  ZRV2_g_node* const rigid_circle = member(set, app.add_circle(0, 0, 1));
  drag(rigid_circle, ZRV_DT_RADIUS);
  EXPECT_EQ(rigid_circle->support_mode(), kSupportModeHeld);
  EXPECT_TRUE(size_holds(rigid_circle).empty());

  ZRV2_g_node* const scalable = new_set(ZRV_SCALABLE_SET);
  member(scalable, app.add_point(1, 0));
  member(scalable, app.add_point(3, 0));
  drag(scalable, ZRV_DT_SCALE_FACTOR);
  EXPECT_EQ(scalable->fixity, kFixityFree);
  EXPECT_EQ(scalable->support_partner(), nullptr);
  const std::vector<ZRV2_r_node*> scale = size_holds(scalable);
  ASSERT_EQ(scale.size(), 1u);
  EXPECT_EQ(scale[0]->kind, SET_SCALE_FACTOR);
  EXPECT_EQ(scale[0]->r_flags & 0x8u, 0x8u);
  EXPECT_EQ(scale[0]->r_flags & 0x2u, 0u);
  EXPECT_EQ(scale[0]->dimension_data()->value(ctx()), 0.0);

  zrv_test::FakeGeometry* const base_geometry = app.add_circle(0, 0, 5);
  ZRV2_g_node* const base = ZRV_add_g(handle, base_geometry);
  ZRV2_g_node* const offset = ZRV_add_offset_g(handle, app.add_circle(0, 0, 7), base);
  ASSERT_NE(offset, nullptr);
  ASSERT_EQ(offset->find_offset_distance_support(), nullptr);
  drag(offset, ZRV_DT_OFFSET_DISTANCE);
  ZRV2_d_node* const distance = offset->find_offset_distance_support();
  ASSERT_NE(distance, nullptr);
  EXPECT_EQ(distance, kit(base, offset, DISTANCE));
  EXPECT_EQ(distance->first_end_node(), base);
  EXPECT_EQ(distance->second_end_node(), offset);
  EXPECT_EQ(distance->dimension_data()->value(ctx()), 0.0);
  EXPECT_EQ(offset->support_partner(), nullptr);
}

// A member of a set that holds a fixed spline is anchored by it: left alone (support mode 4) like a
// fixed node, and given no help geometry.
TEST_F(DragHoldInSystemTest, MemberOfASetWithAFixedSplineIsLeftAlone) {
  ZRV2_g_node* const set = new_set(ZRV_SET);
  ZRV2_g_node* const p = member(set, app.add_point(2, 3));
  ZRV2_g_node* const q = member(set, app.add_point(4, 3));
  auto* const spline = new ZRV2_g_node(new KinkedCurve(root()->counts.state(), ctx(), 0.0, 1.0, true, 0.0, {}, SPLINE),
                                       set->member_list(), kGKindSpline, &root()->counts, ctx(), 1, 0, 0, 0);
  root()->counts.splines = 1;
  drag(p, ZRV_DT_GENERAL);
  EXPECT_EQ(p->support_mode(), kSupportModeHeld);  // the spline is free
  spline->fixity = kFixityFixed;
  drag(q, ZRV_DT_GENERAL);
  EXPECT_EQ(q->support_mode(), kSupportModeLeftAlone);
  EXPECT_EQ(q->support_partner(), nullptr);
  EXPECT_EQ(q->fixity, kFixityFree);
  spline->erase();
}

}  // namespace

namespace {

// A circle whose centre already reaches fixed geometry through a location relation (here a CONCENTRIC
// to a fixed point) gets a help point at its centre that is not tied to it: the drag cannot move the
// centre, and a tie would only over-define it.
TEST_F(DragHoldTest, CircleAnchoredThroughItsCentreGetsAnUntiedHelpPoint) {
  ZRV2_g_node* const pin = loaded(point(3, 4));
  pin->fixity = kFixityFixed;
  ZRV2_g_node* const c = loaded(add(app.add_circle(3, 4, 2), kGKindCircle));
  c->location_class = 6;
  join(c, pin, CONCENTRIC);
  dimension_system.counts.fixed_geometries = 1;
  ASSERT_NE(c->anchored_by_relation(1u << 1), 0);
  drag(c, ZRV_DT_GENERAL);
  ZRV2_g_node* const help = c->support_partner();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(kit_constraint(c, help, CONCENTRIC), nullptr);
  EXPECT_EQ(help->fixity, kFixityFixed);
  EXPECT_NE(help->support_value(), 2);
  EXPECT_EQ(help->location_class, 6);
  EXPECT_GT(help->identity_class, 0);
}

// After a line's drag transform is applied, its help point goes one unit along the line from the
// line's base point; under a translation drag it moves only across the line (its place along the line
// stays where it was).
TEST_F(DragHoldTest, TranslatedLineMovesItsHelpPointOnlyAcrossItself) {
  struct Case {
    int drag_type;
    double x, y;  // where the help point ends
  };
  for (const Case k : {Case{ZRV_DT_TRANSLATION, 4.0, 2.0}, Case{9, 4.0, 7.0}}) {
    ZRV2_g_node* const l = loaded(add(app.add_line(1, 1, 0, 1), kGKindLine));
    l->make_support_record();
    ZRV2_g_node* const help = l->make_support_point(0, 1);
    ASSERT_NE(help, nullptr);
    ZRV2_vector_2d before;
    help->geometry_object()->reference_point(before, 1);
    ASSERT_NEAR(before.x, 1.0, 1e-12);
    ASSERT_NEAR(before.y, 2.0, 1e-12);
    ZRV2_transform_2d t;
    t.set_translation_xy(3.0, 5.0);
    l->apply_drag_transform(t);
    EXPECT_EQ(l->place_support_geometry(k.drag_type, t), 1);
    ZRV2_vector_2d now;
    help->geometry_object()->reference_point(now, 1);
    EXPECT_NEAR(now.x, k.x, 1e-12) << k.drag_type;
    EXPECT_NEAR(now.y, k.y, 1e-12) << k.drag_type;
  }
  // Without a help partner nothing is placed.
  ZRV2_g_node* const bare = loaded(line(1, 0));
  EXPECT_EQ(bare->place_support_geometry(ZRV_DT_TRANSLATION, ZRV2_transform_2d()), 0);
}

}  // namespace
