// Dimension and radius nodes made between geometry nodes of the fake application: flags, relation
// bits, equation counts, resets, erasure reports, ordering, radius measurement and satisfaction.

#include <gtest/gtest.h>

#include <cstdio>
#include <new>

#include "debug/warning.h"
#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// Test bed with one fake application, one dimension system, a geometry node list and a constraint
// node list. Member order matters: the later members are built from the earlier ones, and the
// destructor empties the constraints before the geometry they are attached to.
class DNodeTest : public ::testing::Test {
 protected:
  // The body runs once all members are built, so both the system and the fake application exist
  // when they are introduced to each other.
  DNodeTest() { app.register_with(system); }
  ~DNodeTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    // The system was made by placement new, so no destructor would run for it by itself. This
    // explicit call ends it, after both lists have been emptied.
    ZRV_delete_dimension_system(system);
  }

  // Reads the context through the manager on each call. Tests also write settings through it, such
  // as the linear resolution.
  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  // Makes a geometry node in the fixture's list, whose remaining nodes the destructor erases, so
  // tests need not free it. The pointer is the application's geometry and may be null, as for a
  // pattern node.
  ZRV2_g_node* add(void* pointer, int kind) {
    return new ZRV2_g_node(pointer, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  }
  // Makes a constraint with neither a value object nor an application pointer, standing for one
  // the kit made itself. It goes into dims rather than the system's own d_list, which matters for
  // erasure reports.
  ZRV2_d_node* internal(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dims, kind, nullptr, 0);
  }

  // Raw storage for the system. It has to be declared above the pointer below, whose initializer
  // constructs the object in it.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  // Reads system->manager during initialization, so it must stay below system.
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  // A free-standing list, separate from dimension_system.d_list. An internal node erased from here
  // sends no report, while one erased from d_list does.
  ZRV2_node_list dims;
};

// Uses a point and a line so that the two ends cannot be confused. Each geometry node must count
// one active link afterwards, and a plain node must decline the symmetric, star and dependence
// queries.
TEST_F(DNodeTest, ConstructionLinksBothEndsAsPartners) {
  ZRV2_g_node* p = add(app.add_point(0, 0), kGKindPoint);
  ZRV2_g_node* l = add(app.add_line(0, 1, 1, 0), kGKindLine);
  ZRV2_d_node* d = internal(p, l, DISTANCE);
  ASSERT_NE(d->first_link(), nullptr);
  ASSERT_NE(d->second_link(), nullptr);
  EXPECT_EQ(d->second_link()->partner, d->first_link());
  EXPECT_EQ(d->first_end, p);
  EXPECT_EQ(d->second_end, l);
  EXPECT_EQ(p->end_links->active_count, 1);
  EXPECT_EQ(l->end_links->active_count, 1);
  EXPECT_EQ(d->first_link()->node(), d);
  EXPECT_EQ(d->as_d_node(), d);
  EXPECT_EQ(d->get_copied_d_node(), d);
  EXPECT_EQ(d->master_node(), d);
  // Every forwarder of the data answers the same object; downcasts answer null.
  ZRV2_dimension_data* data = d->dimension_data();
  // Without this stop, a null here would let the loop below pass when all the forwarders also
  // answer null.
  ASSERT_NE(data, nullptr);
  for (ZRV2_dimension_data* f : {d->get_dimension_data_2(), d->get_dimension_data_3(), d->get_dimension_data_4(),
                                 d->get_dimension_data_5(), d->get_dimension_data_6()})
    EXPECT_EQ(f, data);
  EXPECT_EQ(d->as_symmetric_d_node(), nullptr);
  EXPECT_EQ(d->get_star_other_end(p), nullptr);
  EXPECT_EQ(d->first_link()->star_partner(), nullptr);
  EXPECT_EQ(d->cp_dependence_index(), -1);
}

// The cheap casts answer the node itself for its own class (a constraint node from either
// constructor, a geometry node) and null for every other node, which the evaluation's list walks
// rely on to tell the kinds apart.
TEST_F(DNodeTest, CastsAnswerOnlyTheirOwnNodeClass) {
  ZRV2_g_node* p = add(app.add_point(0, 0), kGKindPoint);
  ZRV2_g_node* l = add(app.add_line(0, 1, 1, 0), kGKindLine);
  ZRV2_d_node* d = internal(p, l, DISTANCE);
  // The calls go through base class pointers, so the test covers what a list walk sees when it
  // holds plain nodes.
  ZRV2_node* const constraint = d;
  EXPECT_EQ(constraint->as_d_node(), d);
  EXPECT_EQ(constraint->as_g_node(), nullptr);
  EXPECT_EQ(static_cast<ZRV2_v_node*>(d)->to_d_node(), d);
  ZRV2_node* const geometry = p;
  EXPECT_EQ(geometry->as_g_node(), p);
  EXPECT_EQ(geometry->as_d_node(), nullptr);
  ASSERT_NE(d->first_link(), nullptr);
  ZRV2_node* const link = d->first_link();
  EXPECT_EQ(link->as_d_node(), nullptr);
  EXPECT_EQ(link->as_g_node(), nullptr);
  ZRV2_node_list bare_list;
  // This node sits in a local list that the fixture's destructor does not visit, so the test has
  // to unlink it before deleting it. Otherwise the list would still refer to a freed node.
  auto* bare = new ZRV2_d_node(&bare_list, nullptr);
  EXPECT_EQ(static_cast<ZRV2_node*>(bare)->as_d_node(), bare);
  bare->unlink();
  delete bare;
  // Made by the constructor that takes no list, so the test deletes it directly.
  auto* detached = new ZRV2_g_node(&dimension_system.counts, ctx());
  EXPECT_EQ(static_cast<ZRV2_node*>(detached)->as_g_node(), detached);
  delete detached;
  ZRV2_node plain;
  EXPECT_EQ(plain.as_d_node(), nullptr);
  EXPECT_EQ(plain.as_g_node(), nullptr);
}

// An end link of a PATTERN constraint leads to its pattern node when it sits on it; the link at the
// other end asks the pattern-star view of the partner's owner, which a plain pattern node has not.
// Links of other kinds lead to no pattern.
TEST_F(DNodeTest, PatternLinksLeadToTheirPatternNode) {
  // A pattern node has no application geometry of its own here, hence the null pointer.
  ZRV2_g_node* pattern = add(nullptr, kGKindLinearPattern);
  ZRV2_g_node* p = add(app.add_point(1, 0), kGKindPoint);
  ZRV2_d_node* d = internal(pattern, p, PATTERN);
  // A link points two ways: node() gives the constraint it belongs to, owner_node() the geometry
  // it is attached to. The pattern was passed as the first end, so the first link is the one
  // attached to it.
  ASSERT_EQ(d->first_link()->owner_node(), pattern);
  EXPECT_EQ(zrv2_link_pattern_node(d->first_link()), pattern);
  EXPECT_EQ(zrv2_link_pattern_node(d->second_link()), nullptr);
  EXPECT_EQ(zrv2_link_pattern_star(d->second_link()), nullptr);
  // Same ends in the same order, with another kind, so the null answer below can come from the
  // kind alone.
  ZRV2_d_node* other = internal(pattern, p, DISTANCE);
  EXPECT_EQ(zrv2_link_pattern_node(other->first_link()), nullptr);
}

// Flags and relation bits are settled at construction from the kind together with both end
// geometries. Two coincident points get 0x1 | 0x2 | 0x4 = 0x7 and two circles add 0x10, while a
// point on a circle gets nothing. The circle rows mix a free and a fixed radius circle, which
// still count as an identity.
TEST_F(DNodeTest, FlagsAndRelationBitsByKindAndEnds) {
  ZRV2_g_node* p1 = add(app.add_point(0, 0), kGKindPoint);
  ZRV2_g_node* p2 = add(app.add_point(1, 0), kGKindPoint);
  ZRV2_g_node* l1 = add(app.add_line(0, 0, 1, 0), kGKindLine);
  ZRV2_g_node* l2 = add(app.add_line(0, 1, 1, 0), kGKindLine);
  ZRV2_g_node* c1 = add(app.add_circle(0, 0, 2), kGKindCircle);
  ZRV2_g_node* c2 = add(app.add_circle(0, 0, 3), kGKindFixedRadiusCircle);
  struct Case {
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    int kind;
    std::uint32_t flags;
    std::uint32_t relations;
  } cases[] = {
      {l1, l2, DISTANCE, ZRV2_d_node::kRigidLink, 0x1},
      {p1, l1, DISTANCE, 0, 0},
      {c1, c2, COINCIDENT, ZRV2_d_node::kIdentity | ZRV2_d_node::kRigidLink, 0x1 | 0x2 | 0x4 | 0x10},
      {p1, c1, COINCIDENT, 0, 0},
      {p1, p2, COINCIDENT, ZRV2_d_node::kIdentity | ZRV2_d_node::kRigidLink, 0x1 | 0x2 | 0x4},
      {l1, l2, PARALLEL, 0, 0x8},
      {c1, c2, EQUAL_RADIUS, 0, 0x10},
      {c1, p1, CONCENTRIC, ZRV2_d_node::kRigidLink, 0x2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    ZRV2_d_node* d = internal(k.a, k.b, k.kind);
    EXPECT_EQ(d->d_flags, k.flags);
    EXPECT_EQ(d->relation_bits, k.relations);
    // Erasing here leaves the shared ends without constraints from earlier rows.
    d->erase();
  }
}

// The node is first put into a state left over from an evaluation: a proxy, stray flags and a
// released link. The reset must rebuild from the kind and ends, and for two points it also
// rewrites CONCENTRIC to COINCIDENT.
TEST_F(DNodeTest, ResetTurnsConcentricPointsIntoIdentityAndClearsOtherFlags) {
  ZRV2_g_node* p1 = add(app.add_point(0, 0), kGKindPoint);
  ZRV2_g_node* p2 = add(app.add_point(1, 0), kGKindPoint);
  ZRV2_d_node* d = internal(p1, p2, CONCENTRIC);
  // Serves merely as something for the proxy pointer to refer to.
  ZRV2_d_node* other = internal(p1, p2, DISTANCE);
  d->proxy = other;
  d->d_flags |= ZRV2_d_node::kHeld | ZRV2_d_node::kRigidDimension | ZRV2_d_node::kAutoParallel;
  d->first_link()->deactivate();
  d->reset_for_evaluation(0);
  EXPECT_EQ(d->kind, COINCIDENT);
  // The kind is held twice, in the node and in its dimension data, and the reset has to change
  // both or they disagree.
  EXPECT_EQ(d->dimension_data()->kind, COINCIDENT);
  EXPECT_EQ(d->d_flags, ZRV2_d_node::kIdentity | ZRV2_d_node::kRigidLink);
  EXPECT_EQ(d->proxy, nullptr);
  EXPECT_EQ(d->status, UNRESOLVED);
  EXPECT_EQ(d->public_status, D_UNKNOWN);
  EXPECT_TRUE(d->first_link()->is_active());
  EXPECT_EQ(d->relation_bits, 0x7u);
  // Merging two points removes all the freedoms of one of them, which is 2 by the table in the
  // next test.
  EXPECT_EQ(d->equation_count(), p1->freedom_count);
}

TEST_F(DNodeTest, EquationCountsByKindAndGeometry) {
  ZRV2_g_node* p = add(app.add_point(0, 0), kGKindPoint);
  ZRV2_g_node* l = add(app.add_line(0, 0, 1, 0), kGKindLine);
  ZRV2_g_node* l2 = add(app.add_line(0, 1, 1, 0), kGKindLine);
  ZRV2_g_node* c = add(app.add_circle(0, 0, 2), kGKindCircle);
  ZRV2_g_node* f = add(app.add_circle(0, 0, 3), kGKindFixedRadiusCircle);
  struct Case {
    int kind;
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    int count;
  } cases[] = {
      {DISTANCE, p, l, 1},
      {COINCIDENT, l, l2, 1},
      {COINCIDENT, c, f, 3},
      {COINCIDENT, p, l, 1},
      {CONCENTRIC, c, p, 2},
      {SYMMETRY, p, p, 2},
      {PATTERN, l, l2, 2},
      {HXB_LOOP_AREA, p, l, -1},
      {RESOLVING_DEPENDENCE, p, l, 0},
      {PATT2D_INT, c, c, 3},
      {PATT2D_INT, l, l, 2},
      {61, p, l, 0},
      // A point on a circle is one equation in either order; only geometries of one kind merge.
      {COINCIDENT, p, c, 1},
      {COINCIDENT, c, p, 1},
      {COINCIDENT, p, f, 1},
      {COINCIDENT, f, p, 1},
      {COINCIDENT, p, p, 2},
      {COINCIDENT, f, f, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    EXPECT_EQ(zrv2_d_node_equation_count(k.kind, k.a, k.b), k.count);
  }
  // Compared with the node's own freedom count instead of a literal, which ties the two together
  // if the freedoms ever change.
  EXPECT_EQ(zrv2_d_node_equation_count(COINCIDENT, c, c), c->freedom_count);
}

// Which dimension data a node makes: help points only where the owner answers one on a geometry
// that carries help points (a circle here), on the right end whichever order the ends come in.
TEST_F(DNodeTest, DimensionDataCarriesHelpPointsOnlyWhereTheOwnerGivesThem) {
  // The fake geometries are kept as well as their nodes, because add_dimension takes the
  // application's objects.
  zrv_test::FakeGeometry* fp = app.add_point(0, 0);
  zrv_test::FakeGeometry* fc = app.add_circle(5, 0, 2);
  zrv_test::FakeGeometry* fk = app.add_circle(-5, 0, 1);
  ZRV2_g_node* p = add(fp, kGKindPoint);
  ZRV2_g_node* c = add(fc, kGKindCircle);
  ZRV2_g_node* k = add(fk, kGKindCircle);
  struct Case {
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    bool owned;
    bool help_point;
    int count;           // help points of the data
    ZRV2_g_node* on;     // the end of a single help point
  } cases[] = {
      {p, c, true, false, 0, nullptr},  // the owner gives none: plain data
      {p, c, true, true, 1, c},         // only the circle can carry it: the second end
      {c, p, true, true, 1, c},         // ... or the first
      {c, k, true, true, 2, nullptr},   // both circles
      {c, k, false, false, 0, nullptr}, // internal: no owner, nothing asked
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << t.a->kind() << "-" << t.b->kind() << " owned " << t.owned << " hp "
                                    << t.help_point);
    // Stays null in the unowned row, where the data must then answer a null owner handle.
    zrv_test::FakeDimension* fd = nullptr;
    if (t.owned) {
      // Maps each node back to its fake geometry in the same order as the ends, so the
      // application's dimension and the node agree on which end is first.
      fd = app.add_dimension(ZRV_DISTANCE, 1.0, t.a == p ? fp : t.a == c ? fc : fk, t.b == p ? fp : t.b == c ? fc : fk);
      // Must be set before the node is constructed, since the choice of data class is made in the
      // constructor.
      fd->has_help_point = t.help_point;
    }
    ZRV2_d_node* d = new ZRV2_d_node(nullptr, t.a, t.b, &dims, DISTANCE, fd, 0);
    ZRV2_dimension_data* data = d->dimension_data();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->owner_handle(), static_cast<void*>(fd));
    EXPECT_EQ(data->help_point_count(), t.count);
    auto* one = dynamic_cast<ZRV2_one_dimension_point*>(data);
    // Data with two help points also passes the cast to the one-point class, so this cast alone
    // does not prove a single point. The two-point cast below tells them apart.
    EXPECT_EQ(one != nullptr, t.count > 0);
    EXPECT_EQ(dynamic_cast<ZRV2_two_dimension_points*>(data) != nullptr, t.count == 2);
    if (t.count == 1) {
      ASSERT_NE(one, nullptr);
      // For the circle and point in either order, the single help point is found through
      // first_end() and names the circle. That "first" refers to the help points and not to the
      // node's ends.
      EXPECT_EQ(one->first_end().geometry, t.on->geometry_object());
      EXPECT_EQ(data->has_help_point_on(t.on->geometry_object()), 1);
      EXPECT_EQ(data->has_help_point_on(p->geometry_object()), 0);
    }
    d->erase();
  }
}

// prepare_for_resolution undoes what the pruning of the last resolution left: the held mark, the
// released links and the status; the flags the reset does not recompute stay for the reset to clear.
TEST_F(DNodeTest, PrepareForResolutionReactivatesAndClearsTheHeldMark) {
  ZRV2_g_node* p = add(app.add_point(0, 0), kGKindPoint);
  ZRV2_g_node* q = add(app.add_point(1, 0), kGKindPoint);
  ZRV2_d_node* d = internal(p, q, DISTANCE);
  // One flag of each sort: kHeld is cleared by prepare_for_resolution, kAutoParallel survives
  // until reset_for_evaluation.
  d->d_flags |= ZRV2_d_node::kHeld | ZRV2_d_node::kAutoParallel;
  d->deactivate_ends();
  d->set_status(PRUNED, 0);
  d->prepare_for_resolution();
  EXPECT_FALSE(d->test_flag(ZRV2_d_node::kHeld));
  EXPECT_TRUE(d->test_flag(ZRV2_d_node::kAutoParallel));
  EXPECT_EQ(d->status, UNRESOLVED);
  EXPECT_TRUE(d->first_link()->is_active());
  EXPECT_TRUE(d->second_link()->is_active());
  // Reactivation has to restore the count on the geometry side as well as the link's own state,
  // and must raise it once, not twice.
  EXPECT_EQ(p->end_links->active_count, 1);
  EXPECT_EQ(q->end_links->active_count, 1);
  d->reset_for_evaluation(0);
  EXPECT_FALSE(d->test_flag(ZRV2_d_node::kAutoParallel));
}

// The kind decides first: DISTANCE sorts after ANGLE even though their ends are also swapped, and
// reversing the call reverses the sign.
TEST_F(DNodeTest, CompareOrdersByKindThenEnds) {
  ZRV2_g_node* p = add(app.add_point(0, 0), kGKindPoint);
  ZRV2_g_node* l = add(app.add_line(0, 0, 1, 0), kGKindLine);
  ZRV2_d_node* distance = internal(l, p, DISTANCE);
  ZRV2_d_node* angle = internal(p, l, ANGLE);
  EXPECT_EQ(distance->compare(angle), 1);
  EXPECT_EQ(angle->compare(distance), -1);
  ZRV2_d_node* same = internal(l, p, DISTANCE);
  // With equal kinds the first ends are compared, and the second ends matter when the first ones
  // tie.
  EXPECT_EQ(distance->compare(same), l->compare(l) != 0 ? l->compare(l) : p->compare(p));
  ZRV2_d_node* swapped = internal(p, l, DISTANCE);
  EXPECT_EQ(distance->compare(swapped), l->compare(p));
  // A null argument compares as equal, so 0 does not prove that two nodes match.
  EXPECT_EQ(distance->compare(nullptr), 0);
}

// Whether a constraint acts on a circle's centre is asked of each link, since the answer can
// differ between the two ends. For the tangent it is 0 at the circle and 1 at the point.
TEST_F(DNodeTest, CentreKindsAnswerThroughEndLinks) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 2), kGKindCircle);
  ZRV2_g_node* p = add(app.add_point(0, 0), kGKindPoint);
  ZRV2_d_node* concentric = internal(c, p, CONCENTRIC);
  EXPECT_EQ(concentric->first_link()->acts_on_circle_centre(), 1);
  // The node-level question gives 0 here even though the link above answers 1, so the two calls
  // are not interchangeable.
  EXPECT_EQ(concentric->is_centre_kind(p), 0);
  concentric->erase();
  ZRV2_d_node* tangent = internal(c, p, TANGENT);
  EXPECT_EQ(tangent->first_link()->acts_on_circle_centre(), 0);
  EXPECT_EQ(tangent->second_link()->acts_on_circle_centre(), 1);  // not a circle
  ZRV2_g_node* l = add(app.add_line(0, 0, 1, 0), kGKindLine);
  ZRV2_d_node* pattern = internal(l, l, PATTERN);
  EXPECT_EQ(zrv2_link_pattern_star(pattern->first_link()), nullptr);
  EXPECT_EQ(zrv2_link_pattern_node(tangent->first_link()), nullptr);
  // Starts at a nonzero value so that the 0.0 expected below proves the call wrote it.
  double t = 7.0;
  EXPECT_EQ(tangent->value_at_geometry(c, &t), 1);
  EXPECT_EQ(t, 0.0);
}

// Two constraints join the same ends, but just one carries an application dimension. Erasing
// either must detach it from both ends; erasing the one with the dimension must also tell the
// application.
TEST_F(DNodeTest, ErasureReportsOnlyTheApplicationsDimensions) {
  zrv_test::FakeGeometry* fp = app.add_point(0, 0);
  zrv_test::FakeGeometry* fl = app.add_line(0, 1, 1, 0);
  ZRV2_g_node* p = add(fp, kGKindPoint);
  ZRV2_g_node* l = add(fl, kGKindLine);
  zrv_test::FakeDimension* fd = app.add_dimension(ZRV_DISTANCE, 1.0, fp, fl);
  ZRV2_d_node* owned = new ZRV2_d_node(nullptr, p, l, &dims, DISTANCE, fd, 0);
  ZRV2_d_node* kit = internal(p, l, PARALLEL);
  // Drops whatever was recorded during setup, so the counts below cover the erasures alone.
  app.clear_reports();
  kit->erase();
  EXPECT_TRUE(app.erased.empty());
  // Erasing the internal node took away its own link and left the other constraint's in place.
  EXPECT_EQ(p->end_links->total_count, 1);
  owned->erase();
  ASSERT_EQ(app.erased.size(), 1u);
  EXPECT_EQ(app.erased[0].kind, ZRV_D_NODE);
  // The node has been erased by now, so its address is compared but not followed.
  EXPECT_EQ(app.erased[0].node, owned);
  EXPECT_EQ(app.erased[0].application_pointer, fd);
  EXPECT_EQ(p->end_links->total_count, 0);
  EXPECT_EQ(l->end_links->total_count, 0);
  EXPECT_EQ(dims.head, nullptr);
}

TEST_F(DNodeTest, ErasureOfAMainListNodeWithoutDimensionDataReportsNoPointer) {
  ZRV2_g_node* p = add(app.add_point(0, 0), kGKindPoint);
  ZRV2_g_node* q = add(app.add_point(1, 0), kGKindPoint);
  // Goes into the system's own list, where an erasure is reported even without an application
  // dimension. The fixture's destructor does not walk that list, so the test erases the node
  // itself.
  auto* node = new ZRV2_d_node(nullptr, p, q, &dimension_system.d_list, PARALLEL, nullptr, 0);
  app.clear_reports();
  node->erase();
  ASSERT_EQ(app.erased.size(), 1u);
  EXPECT_EQ(app.erased[0].node, node);
  EXPECT_EQ(app.erased[0].application_pointer, nullptr);
}

TEST_F(DNodeTest, ProfileCreatedDimensionIsMarkedAndNotReported) {
  zrv_test::FakeGeometry* fp = app.add_point(0, 0);
  zrv_test::FakeGeometry* fq = app.add_point(1, 0);
  ZRV2_g_node* p = add(fp, kGKindPoint);
  ZRV2_g_node* q = add(fq, kGKindPoint);
  int handle = 0;
  // The last argument, 1, marks the dimension as profile-created. The handle is just the address
  // of a local int, not a dimension object, and although it is not null the mark keeps the erasure
  // from being reported.
  ZRV2_d_node* d = new ZRV2_d_node(nullptr, p, q, &dims, DISTANCE, &handle, 1);
  EXPECT_TRUE(d->dimension_data()->is_profile_owned());
  app.clear_reports();
  d->erase();
  EXPECT_TRUE(app.erased.empty());
}

// Reuses the same lists for radius nodes. They are placed in dims too, so the inherited destructor
// erases them along with the other constraints.
class RNodeTest : public DNodeTest {
 protected:
  // Wraps the value in a dimension object built for the same kind. The application pointer
  // defaults to null, which makes an internal node whose erasure is not reported.
  ZRV2_r_node* radius(ZRV2_g_node* g, int kind, double value, void* pointer = nullptr) {
    return new ZRV2_r_node(ZRV2_dimension::construct_with_value(kind, value), g, &dims, kind, pointer);
  }
};

// A radius of -5 is read as 5, while a pattern value keeps its sign.
TEST_F(RNodeTest, RequiredValueIsMagnitudeExceptPatternValues) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 5), kGKindCircle);
  EXPECT_DOUBLE_EQ(radius(c, RADIUS, -5.0)->required_value(), 5.0);
  EXPECT_DOUBLE_EQ(radius(c, PATTERN_VALUE, -5.0)->required_value(), -5.0);
}

TEST_F(RNodeTest, SatisfactionAgainstLinearResolutionWarnsInReportModeTwo) {
  // Set before any check. The near circle is off by 1e-9, inside this 1e-8 limit; the far one is
  // off by 1e-5, outside it.
  ctx()->linear_resolution = 1e-8;
  zrv_test::FakeGeometry* near = app.add_circle(0, 0, 10.000000001);
  zrv_test::FakeGeometry* far = app.add_circle(0, 0, 10.00001);
  ZRV2_g_node* cn = add(near, kGKindCircle);
  ZRV2_g_node* cf = add(far, kGKindCircle);
  // Brings the fake circles' radii into the nodes' geometry objects, which the check then measures
  // against the required 10.
  cn->geometry_object()->load_from_owner();
  cf->geometry_object()->load_from_owner();
  ZRV2_r_node* ok = radius(cn, RADIUS, 10.0);
  ZRV2_r_node* off = radius(cf, RADIUS, 10.0);
  EXPECT_EQ(ok->check_satisfied(nullptr, 2), 1);

  // The chosen warning stream outlives this test, so it is remembered here and put back after the
  // capture.
  std::FILE* before = zrv2_warning_stream();
  zrv2_select_warning_stream(1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(off->check_satisfied(nullptr, 2), 0);
  // Mode 0 gives the same answer without a message. The captured text must therefore hold one
  // warning line, not two.
  EXPECT_EQ(off->check_satisfied(nullptr, 0), 0);
  const std::string text = testing::internal::GetCapturedStdout();
  zrv2_select_warning_stream(before == stdout ? 1 : 0);
  EXPECT_EQ(text, "*** WARNING - Internal r_node not satisfied ***\n");

  double r = 0.0;
  // The residual is measured minus required, 10.00001 - 10 = 0.00001, so it is positive when the
  // circle is too large.
  ASSERT_EQ(off->residual(&r), 1);
  EXPECT_NEAR(r, 0.00001, 1e-9);
  // The flag overrides the measurement: the same node with the same residual now passes.
  off->r_flags |= ZRV2_r_node::kAlwaysSatisfied;
  EXPECT_EQ(off->check_satisfied(nullptr, 2), 1);
}

TEST_F(RNodeTest, ResetKeepsOnlyBitOneAndPruningReleasesTheLink) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 5), kGKindCircle);
  ZRV2_r_node* r = radius(c, RADIUS, 5.0);
  ASSERT_NE(c->r_links, nullptr);
  EXPECT_EQ(c->r_links->active_count, 1);
  r->release_with_status(PRUNED);
  // The status passed in is not the one stored: releasing as PRUNED leaves a radius node RESOLVED.
  EXPECT_EQ(r->status, RESOLVED);
  EXPECT_FALSE(r->end_link->is_active());
  // Sets the four lowest bits, so the check below shows which one the reset spares.
  r->r_flags = 0xF;
  r->reset_for_evaluation(0);
  EXPECT_EQ(r->r_flags, ZRV2_r_node::kSatisfiedInactive);
  EXPECT_TRUE(r->end_link->is_active());
  EXPECT_EQ(r->status, UNRESOLVED);
}

// The index tells which size variable of the geometry the kind refers to. It depends on the kind,
// and two kinds may share one: MAJOR_RADIUS and PATT2D_VALUE_2 both give 3.
TEST_F(RNodeTest, SizeIndicesAndUnmeasurableKinds) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 5), kGKindCircle);
  struct Case {
    int kind;
    int index;
  } cases[] = {{RADIUS, 2}, {MAJOR_RADIUS, 3}, {MINOR_RADIUS, 4}, {PATT2D_VALUE_2, 3}, {PATTERN_VALUE, 0}};
  for (const Case& k : cases) EXPECT_EQ(radius(c, k.kind, 1.0)->size_variable_index(), k.index) << k.kind;
  ZRV2_r_node* p2 = radius(c, PATT2D_VALUE_1, 1.0);
  double out = 3.0;
  // When the kind cannot be measured the call returns 0 but still overwrites the output with 0.0,
  // so callers must test the return value and not the number.
  EXPECT_EQ(p2->residual(&out), 0);
  EXPECT_EQ(out, 0.0);
}

// Same reporting rule as for constraints between two ends, but with the radius node kind in the
// report and the link kept in the geometry's r_links.
TEST_F(RNodeTest, ErasureReportsRadiusNodeOnce) {
  zrv_test::FakeGeometry* fc = app.add_circle(0, 0, 5);
  ZRV2_g_node* c = add(fc, kGKindCircle);
  zrv_test::FakeDimension* fd = app.add_dimension(ZRV_RADIUS, 5.0, fc);
  ZRV2_r_node* r = new ZRV2_r_node(nullptr, c, &dims, RADIUS, fd);
  ZRV2_r_node* kit = radius(c, RADIUS, 5.0);
  app.clear_reports();
  kit->erase();
  EXPECT_TRUE(app.erased.empty());
  r->erase();
  ASSERT_EQ(app.erased.size(), 1u);
  EXPECT_EQ(app.erased[0].kind, ZRV_R_NODE);
  EXPECT_EQ(app.erased[0].application_pointer, fd);
  // Both nodes sat on the same circle, so zero shows that the unreported erasure detached its link
  // too.
  EXPECT_EQ(c->r_links->total_count, 0);
}

// The required value lives in the dimension object passed as the first constructor argument. With
// null there is nowhere to store it, and the call answers 0.
TEST_F(RNodeTest, SetValueDirectNeedsAHolder) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 5), kGKindCircle);
  ZRV2_r_node* held = radius(c, RADIUS, 5.0);
  EXPECT_EQ(held->set_value_direct(7.0), 1);
  EXPECT_DOUBLE_EQ(held->required_value(), 7.0);
  ZRV2_r_node* bare = new ZRV2_r_node(nullptr, c, &dims, RADIUS, nullptr);
  EXPECT_EQ(bare->set_value_direct(7.0), 0);
}

}  // namespace

namespace {

// A directed radius node has no value of its own: it reads and writes the value of the constraint
// that owns it, with a sign given by that constraint's direction sense.
TEST_F(RNodeTest, DirectedRadiusNodeTakesTheOwnersValueBySense) {
  ZRV2_g_node* p = add(app.add_point(0, 0), kGKindPoint);
  ZRV2_g_node* c = add(app.add_circle(0, 0, 5), kGKindCircle);
  auto* owner = new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 4.0), p, c, &dims, DISTANCE, nullptr, 0);
  auto* r = new ZRV2_directed_r_node(owner, nullptr, c, &dims, RADIUS, nullptr);
  EXPECT_EQ(r->master_node(), owner);
  EXPECT_EQ(r->directed_owner(), owner);
  int kind = -1;
  double value = 0.0;
  r->value_and_kind(&kind, &value);
  // The kind comes from the owner as well, so it is DISTANCE although the node itself was made as
  // RADIUS.
  EXPECT_EQ(kind, DISTANCE);
  // Before a sense is set the owner's 4 is read as -4; with sense 1 it is read as +4.
  EXPECT_DOUBLE_EQ(value, -4.0);
  owner->dimension_data()->set_direction_sense(1);
  r->value_and_kind(&kind, &value);
  EXPECT_DOUBLE_EQ(value, 4.0);
  // Writing through the directed node changes the value seen through its owner, so anything else
  // reading that constraint sees 6 as well.
  r->set_value(6.0);
  EXPECT_DOUBLE_EQ(r->owner_value(), 6.0);
}

}  // namespace
