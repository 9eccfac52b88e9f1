// Geometry nodes made against the fake application: the geometry each kind gets, the initial state,
// serial numbers, statuses, fixity and the attached-node bookkeeping.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/copy_curve.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/objects/set_geometry.h"
#include "geometry/recording_provider.h"
#include "interface/solve_state.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// Builds geometry nodes against a fake application and checks their state directly, without
// running a solve. The fixture joins a public system, an internal dimension system on the same
// manager, and a node list that belongs to the latter; a node put on that list draws its serial
// number from the manager's counter if its kind has one. Tests usually pick the cache option, add
// nodes, drive one service and read the fields back. Nodes still on the list are erased by the
// fixture, so a test cleans up by hand just those it keeps elsewhere.
class GeometryNodeTest : public ::testing::Test {
 protected:
  GeometryNodeTest() { app.register_with(system); }
  // The nodes go first, while the manager, its context and the registered application still exist,
  // because erasing a node reports to the application. The loop ends because erase() unlinks the
  // node, which moves the head on.
  ~GeometryNodeTest() override {
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  // The option is read when a node is constructed, so this must be called before add(); it decides
  // which geometry class the node gets.
  void use_cache(bool on) {
    ctx()->options->words[ZRV2_option_table::CACHE_FRUSTUM] = on ? ZRV_OP_CACHE_FRUSTUM_ON : 0;
  }
  // The four zeros are, in order, the flags for a given geometry, a kit copy, a profile owner and
  // a copied curve; tests that need one of them call the constructor themselves. The list keeps
  // the node, so callers don't delete it.
  ZRV2_g_node* add(void* pointer, int kind) {
    return new ZRV2_g_node(pointer, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  }

  // Raw storage for the placement new below, which needs the alignment of the real type. The
  // declaration order matters from here on: dimension_system reads system->manager, and list takes
  // the address of dimension_system.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
};

TEST_F(GeometryNodeTest, BasicKindsOwnTheirGeometryWithTheInitialState) {
  use_cache(true);
  zrv_test::FakeGeometry* p = app.add_point(1.0, 2.0, "p");
  zrv_test::FakeGeometry* l = app.add_line(0.0, 0.0, 1.0, 0.0, "l");
  zrv_test::FakeGeometry* c = app.add_circle(0.0, 0.0, 3.0, "c");
  // Taken after the application objects are made and before the first node, so the differences
  // below count nodes alone.
  const int before = system->manager->geometry_counter;

  struct Case {
    zrv_test::FakeGeometry* geometry;
    int kind;
    int freedoms;
    // The circle has three freedoms but two rigid ones, since a rigid motion can't change its
    // radius.
    int rigid;
  } cases[] = {{p, kGKindPoint, 2, 2}, {l, kGKindLine, 2, 2}, {c, kGKindCircle, 3, 2}};
  int serial = before;
  for (const Case& k : cases) {
    ZRV2_g_node* node = add(k.geometry, k.kind);
    SCOPED_TRACE(k.kind);
    ASSERT_NE(node->geometry_object(), nullptr);
    EXPECT_EQ(node->kind(), k.kind);
    EXPECT_EQ(node->application_pointer(), k.geometry);
    EXPECT_TRUE(node->geometry_object()->has_application_owner());
    EXPECT_FALSE(node->is_internal());
    EXPECT_EQ(node->geometry_object()->solve_state, &dimension_system.counts.solve_state);
    EXPECT_EQ(node->get_id(), ++serial);
    EXPECT_EQ(node->freedom_count, k.freedoms);
    EXPECT_EQ(node->rigid_freedoms(), k.rigid);
    EXPECT_EQ(node->fixity, kFixityFree);
    EXPECT_EQ(node->status, 15);
    EXPECT_EQ(node->saved_status, 15);
    EXPECT_EQ(node->public_status, G_UNKNOWN);
    EXPECT_EQ(node->derive_public_status(), G_UNKNOWN);
    for (int cls : {node->identity_class, node->direction_class, node->location_class, node->radius_class,
                    node->minor_radius_class})
      EXPECT_EQ(cls, 0);
    EXPECT_EQ(node->underdefined_flags, -1);
    EXPECT_EQ(node->underdefined_flags_saved_1, -1);
    EXPECT_EQ(node->underdefined_flags_saved_2, -1);
    EXPECT_EQ(node->level, -1);
    EXPECT_EQ(node->resolve_index, -1);
    EXPECT_EQ(node->change_persistence, 2);
    ASSERT_NE(node->end_links, nullptr);
    EXPECT_EQ(node->end_links->total_count, 0);
    EXPECT_EQ(list.head, node);  // new nodes go to the head
  }
  EXPECT_EQ(system->manager->geometry_counter, before + 3);
  // Each new node became the head, so the list runs backwards: circle, line, point. The point made
  // first is therefore two steps behind the head.
  EXPECT_NE(dynamic_cast<ZRV2_point*>(static_cast<ZRV2_g_node*>(list.head->next->next)->geometry), nullptr);
  EXPECT_NE(dynamic_cast<ZRV2_line*>(static_cast<ZRV2_g_node*>(list.head->next)->geometry), nullptr);
  EXPECT_NE(dynamic_cast<ZRV2_circle*>(static_cast<ZRV2_g_node*>(list.head)->geometry), nullptr);
}

TEST_F(GeometryNodeTest, WithoutTheCacheBasicKindsGetTheGenericGeometry) {
  use_cache(false);
  ZRV2_g_node* node = add(app.add_circle(0.0, 0.0, 1.0), kGKindCircle);
  ASSERT_NE(node->geometry_object(), nullptr);
  // The geometry was asserted to exist just above, so a null cast here means a different class and
  // not a missing geometry. The kind is kept either way, so code must not infer the class from the
  // kind.
  EXPECT_EQ(dynamic_cast<ZRV2_circle*>(node->geometry), nullptr);
  EXPECT_EQ(node->kind(), kGKindCircle);
}

TEST_F(GeometryNodeTest, InternalKindsGetABareGeometryAndNoSerialNumber) {
  const int before = system->manager->geometry_counter;
  for (int kind : {kGKindVector, kGKindStarNode, kGKindNotGeometry, kGKindHxbLoopHubNode}) {
    ZRV2_g_node* node = add(nullptr, kind);
    SCOPED_TRACE(kind);
    // geometry_object() answers null for a bare geometry although the geometry member is set. Code
    // that wants positions has to test the accessor, while the kind can still be read from the
    // node.
    EXPECT_EQ(node->geometry_object(), nullptr);
    ASSERT_NE(node->geometry, nullptr);
    EXPECT_EQ(node->kind(), kind);
    EXPECT_EQ(node->get_id(), 0);
    EXPECT_TRUE(node->is_internal());
    EXPECT_EQ(node->rigid_freedoms(), kind == kGKindVector ? 2 : 0);
  }
  EXPECT_EQ(system->manager->geometry_counter, before);
}

TEST_F(GeometryNodeTest, NodeOutsideASystemDrawsNoSerialNumber) {
  // A list built without a dimension system: the node on it has no system to ask for a number and
  // keeps the id 0, although it was given the same counts and context. The fixture's destructor
  // walks its own list only, hence the erase() by hand.
  ZRV2_node_list plain;
  auto* node = new ZRV2_g_node(app.add_point(0, 0), &plain, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  EXPECT_EQ(node->get_id(), 0);
  EXPECT_EQ(node->dimension_system(), nullptr);
  node->erase();
  EXPECT_EQ(plain.head, nullptr);
}

TEST_F(GeometryNodeTest, StatusesAGeometryNodeNeverTakes) {
  ZRV2_g_node* node = add(app.add_point(0, 0), kGKindPoint);
  // Starts from 10 instead of the initial 15, so that a refused value which reset the status would
  // show as well as one that was stored. The accepted 12 at the end proves that the setter still
  // works after the refusals.
  node->set_status(10, 0);
  for (int refused : {4, 5, 13, 14}) {
    node->set_status(refused, 0);
    EXPECT_EQ(node->status, 10) << refused;
  }
  node->set_status(12, 0);
  EXPECT_EQ(node->status, 12);
}

TEST_F(GeometryNodeTest, FixityDecidesPublicStatusAndFreedomSplit) {
  ZRV2_g_node* node = add(app.add_circle(0, 0, 1), kGKindCircle);
  node->set_status(13, 0);  // refused: stays UNKNOWN
  node->set_status(12, 0);
  EXPECT_EQ(node->derive_public_status(), G_UNDER_DEFINED);
  // A value no split can give, so the check below also proves that the output was written.
  int open = -7;
  EXPECT_EQ(node->freedom_split(&open), 0);
  EXPECT_EQ(open, 3);
  EXPECT_FALSE(node->is_fixed());

  // Fixity is looked at before the status: the status is still 12, which gave G_UNDER_DEFINED a
  // moment ago. The split turns from 0 fixed and 3 open into 2 fixed and 0 open, where 2 is the
  // circle's rigid count and not its full freedom count.
  node->fixity = kFixityFixed;
  EXPECT_EQ(node->derive_public_status(), G_FIXED);
  EXPECT_TRUE(node->is_fixed());
  EXPECT_EQ(node->is_fixed_or_frozen(), 1);
  EXPECT_EQ(node->freedom_split(&open), 2);
  EXPECT_EQ(open, 0);

  node->fixity = kFixityFrozen;
  EXPECT_EQ(node->derive_public_status(), G_FROZEN);
  // Frozen is a state of its own: is_fixed() answers for kFixityFixed alone, so code that must
  // treat both alike needs is_fixed_or_frozen().
  EXPECT_FALSE(node->is_fixed());

  // Internal kinds are never fixed or frozen, whatever their fixity field says.
  ZRV2_g_node* star = add(nullptr, kGKindStarNode);
  star->fixity = kFixityFixed;
  EXPECT_FALSE(star->is_fixed());
  EXPECT_EQ(star->is_fixed_or_frozen(), 0);
}

TEST_F(GeometryNodeTest, MergePublicStatusKeepsTheMoreSignificant) {
  ZRV2_g_node* node = add(app.add_point(0, 0), kGKindPoint);
  node->merge_public_status(G_WELL_DEFINED);
  EXPECT_EQ(node->public_status, G_WELL_DEFINED);
  // Precedence is not the order in which reports arrive: G_NOT_CHANGED replaces G_WELL_DEFINED,
  // but the later G_UNDER_DEFINED can't replace G_NOT_CHANGED.
  node->merge_public_status(G_NOT_CHANGED);
  EXPECT_EQ(node->public_status, G_NOT_CHANGED);
  node->merge_public_status(G_UNDER_DEFINED);  // lower precedence: ignored
  EXPECT_EQ(node->public_status, G_NOT_CHANGED);
  node->merge_public_status(G_NOT_CONSISTENT_OTHER);
  node->merge_public_status(G_NOT_CONSISTENT_DIMENSIONS);  // same group: the later report wins
  EXPECT_EQ(node->public_status, G_NOT_CONSISTENT_DIMENSIONS);
  // The fixity replaces the reported value before precedence is compared. G_FIXED then wins even
  // over the inconsistent status stored above, which the passed G_UNDER_DEFINED could not do.
  node->fixity = kFixityFixed;
  node->merge_public_status(G_UNDER_DEFINED);  // a fixed node merges G_FIXED
  EXPECT_EQ(node->public_status, G_FIXED);
}

TEST_F(GeometryNodeTest, SavedStateSwapsRestoreOnSecondSwap) {
  ZRV2_g_node* node = add(app.add_point(0, 0), kGKindPoint);
  node->set_status(11, 0);
  node->public_status = G_WELL_DEFINED;
  node->underdefined_flags = 0;
  // Saves status, public status and underdefined flags together as 11, G_WELL_DEFINED and 0. The
  // live values are then changed to 12, G_UNDER_DEFINED and 16, so each swap shows which set is in
  // place.
  node->save_status();
  node->set_status(12, 0);
  node->public_status = G_UNDER_DEFINED;
  node->underdefined_flags = 16;

  node->swap_saved_state_1();
  EXPECT_EQ(node->status, 11);
  EXPECT_EQ(node->public_status, G_WELL_DEFINED);
  EXPECT_EQ(node->underdefined_flags, 0);
  node->swap_saved_state_1();
  EXPECT_EQ(node->status, 12);
  EXPECT_EQ(node->public_status, G_UNDER_DEFINED);
  EXPECT_EQ(node->underdefined_flags, 16);

  // The two swaps above cancelled out, so the live state is 12 with flags 16 again. The second
  // exchange still finds the saved 11, and it parks the live 16 in its own flags slot, separate
  // from the one of the first exchange.
  node->swap_saved_state_2();
  EXPECT_EQ(node->status, 11);
  EXPECT_EQ(node->underdefined_flags_saved_2, 16);
}

TEST_F(GeometryNodeTest, FlipSolutionChoice) {
  ZRV2_g_node* node = add(app.add_point(0, 0), kGKindPoint);
  // Only 1 and 2 are a pair of alternatives; 0 and -1 pass through unchanged, so flipping twice
  // gives back the start value in every row.
  const int cases[][2] = {{1, 2}, {2, 1}, {0, 0}, {-1, -1}};
  for (const auto& c : cases) {
    node->solution_choice = c[0];
    node->flip_solution_choice();
    EXPECT_EQ(node->solution_choice, c[1]) << c[0];
  }
}

TEST_F(GeometryNodeTest, MarkChangedLowersStatusAndResetsAFreeNodesTransform) {
  use_cache(true);
  ZRV2_g_node* node = add(app.add_point(1, 1), kGKindPoint);
  dimension_system.counts.solve_state.phase = 1;
  ZRV2_geometry* g = node->geometry_object();
  g->translate(ZRV2_vector_2d(5.0, 0.0), 0);
  // Without a real motion in the records, the identity check after mark_changed() would pass even
  // if nothing had been reset.
  ASSERT_FALSE(g->all_records_identity());
  node->set_status(11, 0);
  node->mark_changed(1);
  // The status drops from 11 to 9. It is a ceiling and not an assignment: the 3 set further down
  // is lower already and stays.
  EXPECT_EQ(node->status, 9);
  EXPECT_TRUE(g->all_records_identity());

  node->set_status(3, 0);
  node->mark_changed(0);
  EXPECT_EQ(node->status, 3);  // already below NOT_CHANGED
}

TEST_F(GeometryNodeTest, AttachedNodesAndTheBaseLink) {
  ZRV2_g_node* base = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_g_node* a = add(app.add_point(0, 0), kGKindPoint);
  ZRV2_g_node* b = add(app.add_point(1, 0), kGKindPoint);
  // Setting the base links both directions: the dependent's record names the base, and the base
  // lists the dependent. That is why b is found at index 1 below without a separate call, and why
  // adding a again counts as a duplicate.
  a->ensure_dependencies().set_base_node(base, a);
  b->ensure_dependencies().set_base_node(base, b);
  base->add_attached_node(a);  // duplicate: ignored
  base->add_attached_node(nullptr);
  EXPECT_EQ(base->attached_node(0), a);
  EXPECT_EQ(base->attached_node(1), b);
  // An index past the end answers null, so callers can walk the attached nodes until they meet
  // one.
  EXPECT_EQ(base->attached_node(2), nullptr);

  ZRV2_g_node* found = nullptr;
  int serial = 0;
  EXPECT_EQ(a->dependency_record()->base_enquiry(&found, &serial), 1);
  EXPECT_EQ(found, base);
  EXPECT_EQ(serial, base->get_id());

  a->dependency_record()->release_base_node(a);
  // Releasing a closes the gap, so b moves from index 1 to 0. A loop that releases nodes while
  // counting upwards would skip one.
  EXPECT_EQ(base->attached_node(0), b);
  EXPECT_EQ(a->dependency_record()->base_enquiry(nullptr, nullptr), 0);

  // Erasing the base leaves b without a dangling base.
  base->erase();
  // b outlives its base here and is erased later by the fixture, so its record must not go on
  // naming the erased node.
  EXPECT_EQ(b->dependency_record()->base_node, nullptr);
}

TEST_F(GeometryNodeTest, FixedCopyOfACircleTakesItsPositionAndClasses) {
  use_cache(true);
  ZRV2_g_node* circle = add(app.add_circle(4.0, 5.0, 2.5), kGKindCircle);
  circle->geometry_object()->load_from_owner();
  dimension_system.counts.solve_state.phase = 1;
  // The owner's centre (4, 5) is loaded first and then moved by (1, 0), so the copy must show (5,
  // 5). A copy taken from the application's data alone would show (4, 5).
  circle->geometry_object()->translate(ZRV2_vector_2d(1.0, 0.0), 0);
  // The values all differ, so two class fields exchanged in the copy constructor would be noticed.
  circle->identity_class = 3;
  circle->direction_class = -2;
  circle->location_class = 4;
  circle->radius_class = 5;
  circle->minor_radius_class = 6;
  circle->level = 7;
  circle->cached_method_weight = 1.5;

  auto* copy = new ZRV2_g_node(*circle);
  ASSERT_TRUE(copy->has_geometry());
  EXPECT_TRUE(copy->is_internal());
  // The copy joins the list of its source and is erased with it by the fixture.
  EXPECT_EQ(copy->owner_list, &list);
  ZRV2_vector_2d centre;
  copy->geometry_object()->circle_center(centre, 0);
  EXPECT_NEAR(centre.x, 5.0, 1e-12);
  EXPECT_NEAR(centre.y, 5.0, 1e-12);
  EXPECT_NEAR(copy->geometry_object()->circle_radius(0), 2.5, 1e-12);
  EXPECT_EQ(copy->identity_class, 3);
  EXPECT_EQ(copy->direction_class, -2);
  EXPECT_EQ(copy->location_class, 4);
  EXPECT_EQ(copy->radius_class, 5);
  EXPECT_EQ(copy->minor_radius_class, 6);
  EXPECT_EQ(copy->level, 7);
  EXPECT_DOUBLE_EQ(copy->cached_method_weight, 1.5);
  EXPECT_EQ(copy->weight_valid, 1);
}

TEST_F(GeometryNodeTest, FixedCopyOfAnUnsupportedKindIsRefused) {
  ZRV2_g_node* star = add(nullptr, kGKindStarNode);
  auto* copy = new ZRV2_g_node(*star);
  // A refused copy is reported through has_geometry(), since a constructor has no return value. It
  // was not put on the list, so whoever made it must check this and delete it.
  EXPECT_FALSE(copy->has_geometry());
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_EQ(list.count(), 1);
  delete copy;
}

TEST_F(GeometryNodeTest, ErasedApplicationNodeIsReported) {
  zrv_test::FakeGeometry* p = app.add_point(0, 0);
  ZRV2_g_node* node = add(p, kGKindPoint);
  // Drops what was reported up to here, so the single entry expected below can only come from the
  // erase.
  app.clear_reports();
  node->erase();
  ASSERT_EQ(app.erased.size(), 1u);
  EXPECT_EQ(app.erased[0].kind, ZRV_G_NODE);
  // The node is gone by now; its address is compared but not followed.
  EXPECT_EQ(app.erased[0].node, node);
  EXPECT_EQ(app.erased[0].application_pointer, p);
  EXPECT_EQ(list.head, nullptr);
}

TEST_F(GeometryNodeTest, SetKindsGetTheirOwnDataClassOnlyWithTheCache) {
  struct Case {
    bool cache;
    int kind;
    bool own_class;
  } cases[] = {{true, kGKindSet, true},
               {true, kGKindScalableSet, true},
               {false, kGKindSet, false},
               {false, kGKindScalableSet, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + (c.cache ? 100 : 0));
    use_cache(c.cache);
    zrv_test::FakeGeometry* owner = app.add_point(0.0, 0.0);
    ZRV2_g_node* node = add(owner, c.kind);
    ZRV2_geometry* geometry = node->geometry_object();
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(node->kind(), c.kind);
    EXPECT_EQ(node->application_pointer(), owner);
    EXPECT_TRUE(geometry->has_application_owner());
    const bool own = c.kind == kGKindSet ? dynamic_cast<ZRV2_set*>(geometry) != nullptr
                                         : dynamic_cast<ZRV2_scalable_set*>(geometry) != nullptr;
    EXPECT_EQ(own, c.own_class);

    // Committing keeps a set's motion in its records; the generic geometry starts again from the owner.
    node->solve_state()->set_phase(2);
    geometry->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(2.0, 0.0)), 0);
    geometry->bake_transform();
    // For the same motion, the set classes answer 0 because their records still hold it, while the
    // generic geometry answers 1 because its records were cleared by the commit.
    EXPECT_EQ(node->is_unmoved(), c.own_class ? 0 : 1);
    // The phase belongs to the solve state shared by all nodes of the system, so it has to be put
    // back before the next row makes its node.
    node->solve_state()->set_phase(0);
  }
}

TEST_F(GeometryNodeTest, CopiedCurveOfTheApplicationIsACopyParametric) {
  use_cache(true);
  zrv_test::FakeGeometry* owner = app.add_point(0.0, 0.0);
  // The last flag asks for a copied curve. With the copy flag left at 0, the pointer is still the
  // application's own, so the node keeps an application owner.
  auto* made = new ZRV2_g_node(owner, &list, kGKindParametric, &dimension_system.counts, ctx(), 0, 0, 0, 1);
  auto* curve = dynamic_cast<ZRV2_copy_parametric*>(made->geometry);
  ASSERT_NE(curve, nullptr);
  EXPECT_TRUE(curve->is_copy_parametric());
  EXPECT_TRUE(curve->has_application_owner());
  EXPECT_EQ(made->application_pointer(), owner);
  EXPECT_EQ(curve->copied_curve(), curve);  // the copy node sets the copied curve afterwards

  // A kit copy of a given geometry stays a proxy of it.
  auto* proxy =
      new ZRV2_g_node(made->geometry_object(), &list, kGKindParametric, &dimension_system.counts, ctx(), 0, 1, 0, 1);
  // With the copy flag set, the pointer is a kit geometry and the result refers to it, which makes
  // the node internal although its source has an owner. The proxy was added last and stands at the
  // head, so the fixture erases it before the curve it refers to.
  EXPECT_NE(dynamic_cast<ZRV2_copy_geometry*>(proxy->geometry), nullptr);
  EXPECT_TRUE(proxy->is_internal());
}

TEST_F(GeometryNodeTest, CopyOrTakeOverWithoutAGeometryGetsNoPositionData) {
  use_cache(true);
  struct Case {
    int kind;
    int given;
    int copy;
    int copy_curve;
  } cases[] = {{kGKindPoint, 0, 1, 0},
               {kGKindParametric, 0, 1, 1},
               {kGKindParametric, 1, 0, 1},
               {kGKindOffsetParametric, 1, 0, 0},
               {kGKindOffsetEllipse, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 100 + c.given * 10 + c.copy);
    auto* node =
        new ZRV2_g_node(nullptr, &list, c.kind, &dimension_system.counts, ctx(), c.given, c.copy, 0, c.copy_curve);
    // A missing pointer with a copy or take-over flag is accepted: the node keeps its kind but
    // gets the bare geometry of the internal kinds, even for a point with the cache on. The null
    // check on geometry_object() is therefore needed for ordinary kinds too.
    ASSERT_NE(node->geometry, nullptr);
    EXPECT_EQ(node->geometry_object(), nullptr);
    EXPECT_EQ(node->kind(), c.kind);
    EXPECT_TRUE(node->is_internal());
  }
}

// Records the profile component's erased-node notices.
class ErasureProvider : public zrv_test::RecordingProvider {
 public:
  // The three vectors grow together, so one index describes one notice. The node pointers are kept
  // for comparing addresses, as the nodes are being erased.
  void node_erased(int kind, ZRV2_g_node* node, void* handle) override {
    kinds.push_back(kind);
    nodes.push_back(node);
    handles.push_back(handle);
  }
  std::vector<int> kinds;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<void*> handles;
};

TEST_F(GeometryNodeTest, ErasedProfileNodeIsReportedToTheProviderOnly) {
  use_cache(true);
  ErasureProvider provider;
  ctx()->provider = &provider;
  // Clears the provider on every way out, including an early return from a failed ASSERT. It is
  // declared after provider and so is destroyed before it; otherwise the fixture's destructor
  // could erase nodes while the context still points at a dead local object.
  struct Uninstall {
    ZRV2_manager_globals* context;
    ~Uninstall() { context->provider = nullptr; }
  } uninstall{ctx()};
  zrv_test::FakeGeometry* item = app.add_point(0.0, 0.0);
  auto* node = new ZRV2_g_node(item, &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 1, 0);
  ASSERT_TRUE(node->geometry_object()->has_profile_owner());
  app.clear_reports();
  node->erase();
  ASSERT_EQ(provider.kinds.size(), 1u);
  EXPECT_EQ(provider.kinds[0], ZRV_G_NODE);
  EXPECT_EQ(provider.nodes[0], node);
  // The handle is the pointer the node was made with, which lets the profile side find its own
  // item without looking into the node.
  EXPECT_EQ(provider.handles[0], item);
  EXPECT_TRUE(app.erased.empty());

  // Without a provider nobody is told, and nothing breaks.
  ctx()->provider = nullptr;
  // Again a profile node, now with no provider set. The application must stay silent here too: it
  // is no fallback for profile nodes.
  auto* unreported =
      new ZRV2_g_node(app.add_point(1.0, 0.0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 1, 0);
  app.clear_reports();
  unreported->erase();
  EXPECT_TRUE(app.erased.empty());
  EXPECT_EQ(provider.kinds.size(), 1u);
}

TEST_F(GeometryNodeTest, JiggleMovesOnlyFreeNodesAtTheirSystemsCounter) {
  use_cache(true);
  ZRV2_g_node* free_point = add(app.add_point(1.0, 2.0), kGKindPoint);
  ZRV2_g_node* fixed_point = add(app.add_point(1.0, 2.0), kGKindPoint);
  fixed_point->fixity = kFixityFixed;
  ZRV2_g_node* frozen_point = add(app.add_point(1.0, 2.0), kGKindPoint);
  frozen_point->fixity = kFixityFrozen;
  ZRV2_g_node* star = add(nullptr, kGKindStarNode);
  ZRV2_node_list plain;
  auto* outside =
      new ZRV2_g_node(app.add_point(0.0, 0.0), &plain, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  // The counter belongs to the dimension system and is shared by its nodes, so a node that
  // declines to move must leave its position alone.
  ZRV2_cyclic_counter* const counter = dimension_system.jiggle_counter();
  const int start = counter->position;
  dimension_system.counts.solve_state.set_phase(2);
  // Four reasons to decline: fixed, frozen, an internal kind without position data, and a free
  // point whose list has no system and thus no counter. The free point below differs from the last
  // one by its list, and it moves.
  for (ZRV2_g_node* still : {fixed_point, frozen_point, star, outside}) EXPECT_EQ(still->jiggle(), 0);
  EXPECT_EQ(counter->position, start);
  EXPECT_EQ(free_point->jiggle(), 1);
  EXPECT_NE(counter->position, start);
  dimension_system.counts.solve_state.set_phase(0);
  // This node is on the local list, which the fixture doesn't walk, so it has to be erased before
  // that list goes out of scope.
  outside->erase();
}

}  // namespace
