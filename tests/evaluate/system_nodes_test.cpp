// Node creation and erasure in a dimension system: which additions keep the evaluation and which
// forget it, the registration of new constraints with their geometries, the model listener, the
// erasures with their reports, the counts record kept exact through additions, changes and
// erasures, and the chirality-request acceptance rule.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/pattern_geometry.h"
#include "interface/manager_globals.h"
#include "interface/model_listener.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

// Keeps the three notifications in one flat record so that a test can check their number and order
// together. The letter tells them apart, and the fields a notification does not supply are null or
// zero. A dimension on a single geometry stores that geometry in geometry_1.
struct RecordingListener : ZRV2_model_listener {
  struct Call {
    std::string what;
    void* node;
    void* pointer;
    int kind;
    void* geometry_1;
    void* geometry_2;
    int help_1;
    int help_2;
  };
  void geometry_added(ZRV2_g_node* node, void* pointer, int kind) override {
    calls.push_back({"g", node, pointer, kind, nullptr, nullptr, 0, 0});
  }
  void dimension_added(ZRV2_d_node* node, void* pointer, int kind, void* g1, void* g2, int h1, int h2) override {
    calls.push_back({"d", node, pointer, kind, g1, g2, h1, h2});
  }
  void single_dimension_added(ZRV2_v_node* node, void* pointer, int kind, void* g) override {
    calls.push_back({"r", node, pointer, kind, g, nullptr, 0, 0});
  }
  std::vector<Call> calls;
};

// Walks the ring from the head and compares addresses without reading the node searched for, so a
// pointer to an erased node can be asked about as well.
bool on_list(const ZRV2_node_list& list, const ZRV2_node* node) {
  if (list.head == nullptr) return false;
  const ZRV2_node* n = list.head;
  do {
    if (n == node) return true;
    n = n->next;
  } while (n != list.head);
  return false;
}

// Each test gets a system of its own on the handle's manager, with a fake application on one side
// and a recording listener on the other. Changes go in through the system, and their effects are
// read from its state, the application's erasure reports and the listener's calls.
class SystemNodesTest : public ::testing::Test {
 protected:
  // The members are complete when this body runs, so the system already exists at registration.
  // The dimension details are enabled before the application registers.
  SystemNodesTest() {
    app.enable_dimension_details();
    app.register_with(handle);
    context()->model_listener = &listener;
  }
  // The order matters. The listener is unhooked first, so that teardown does not call it. The
  // system goes next, since it was built on the handle's manager, and the handle last, through its
  // own delete function because it lives in member storage. The application is a member and
  // outlives this body, so reports made during teardown still reach a living object.
  ~SystemNodesTest() override {
    context()->model_listener = nullptr;
    delete system;
    ZRV_delete_dimension_system(handle);
  }

  ZRV2_manager_globals* context() const { return handle->manager->context; }
  ZRV2_g_node* add_point(double x = 0.0, double y = 0.0) { return system->add_g(app.add_point(x, y), 0); }
  ZRV2_g_node* add_line(double dx = 1.0, double dy = 0.0) { return system->add_g(app.add_line(0, 0, dx, dy), 0); }
  ZRV2_g_node* add_circle(double r = 1.0) { return system->add_g(app.add_circle(0, 0, r), 0); }
  // Takes the two fake geometries from the nodes themselves, so both nodes must have been made
  // from the fake application. A refused constraint comes back as null, which the tests check
  // where it matters.
  ZRV2_d_node* add_d(int type, ZRV2_g_node* a, ZRV2_g_node* b, double value = 1.0) {
    FakeDimension* d = app.add_dimension(type, value, static_cast<FakeGeometry*>(a->application_pointer()),
                                         static_cast<FakeGeometry*>(b->application_pointer()));
    return system->add_d(d, a, b, 0);
  }
  // The state of a system holding a completed evaluation.
  void pretend_evaluated() {
    system->cache_state = 1;
    system->change_state = kChangeNone;
    system->balance_valid = 1;
    system->evaluation_kind = kEvaluationEvaluate;
  }
  // Recounts the system as a list preparation does: reset, then every geometry and constraint.
  ZRV2_model_statistics& recount() {
    // Counting adds to the record, so without this reset a second recount in the same test would
    // include the numbers of the first.
    system->statistics.reset();
    system->unknown_list.count_by_kind_all();
    system->d_list.prepare_for_resolution_all();
    return system->statistics;
  }
  int erased_reports(int kind) const {
    int n = 0;
    for (const auto& e : app.erased) n += e.kind == kind ? 1 : 0;
    return n;
  }

  // The declaration order of these members is also their construction order: the handle is built
  // inside this storage, and the system at the end takes its manager from the handle. Moving the
  // system above the handle would read an uninitialised pointer.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  RecordingListener listener;
  ZRV2_idimension_system* system = new ZRV2_idimension_system(handle->manager);
};

TEST_F(SystemNodesTest, AddGeometryJoinsUnknownListAndTellsTheListener) {
  FakeGeometry* p = app.add_point(1, 2);
  ZRV2_g_node* g = system->add_g(p, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind(), kGKindPoint);
  EXPECT_EQ(g->application_pointer(), p);
  EXPECT_TRUE(on_list(system->unknown_list, g));
  // The node points at the system's own statistics record, which is how changes to the node can be
  // counted there without a search for the owner.
  EXPECT_EQ(g->global_data, &system->statistics);
  ASSERT_EQ(listener.calls.size(), 1u);
  EXPECT_EQ(listener.calls[0].what, "g");
  EXPECT_EQ(listener.calls[0].node, g);
  EXPECT_EQ(listener.calls[0].pointer, p);
  EXPECT_EQ(listener.calls[0].kind, kGKindPoint);

  // Without a pointer the node is kit geometry of kind NOT_GEOMETRY.
  ZRV2_g_node* bare = system->add_g(nullptr, 0);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->kind(), kGKindNotGeometry);
}

TEST_F(SystemNodesTest, AddGeometryRefusesSplinesConicsAndUnknownTypes) {
  for (int type : {static_cast<int>(ZRV_SPLINE), 6, -1, 23, 1000}) {
    FakeGeometry* g = app.add_point(0, 0);
    // A fake point is relabelled after it was made, so the type number is the one thing that can
    // cause the refusal. The checks after the loop confirm that a refused geometry leaves no node
    // on the list and is not announced.
    g->type = type;
    EXPECT_EQ(system->add_g(g, 0), nullptr) << "type " << type;
  }
  EXPECT_EQ(system->unknown_list.head, nullptr);
  EXPECT_TRUE(listener.calls.empty());
}

// A set waits on the unknown list even beside a held evaluation: it is neither placed at once nor
// announced, and the evaluation state stays as it was.
TEST_F(SystemNodesTest, AddedSetsWaitUnplacedAndUnannounced) {
  for (const int type : {ZRV_SET, ZRV_SCALABLE_SET, ZRV_UNI_SCALABLE_SET}) {
    SCOPED_TRACE(type);
    // The state is set anew for each type, so the unchanged cache and balance after the addition
    // are judged for that set alone.
    pretend_evaluated();
    listener.calls.clear();
    FakeGeometry* f = app.add_point(0, 0);
    f->type = type;
    ZRV2_g_node* const set = system->add_g(f, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->kind(), type);
    EXPECT_TRUE(on_list(system->unknown_list, set));
    EXPECT_FALSE(on_list(system->resolved_list, set));
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(system->cache_state, 1);
    EXPECT_EQ(system->balance_valid, 1);
  }
}

// A uni-scalable set needs the host's own scale direction; with only the solver's stand-in in the
// table it is refused and leaves nothing behind.
TEST(SystemNodesScaleDirectionTest, UniScalableSetNeedsTheHostsScaleDirection) {
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  app.table().scale_direction = nullptr;  // registration fills the stand-in
  app.register_with(handle);
  auto* const system = new ZRV2_idimension_system(handle->manager);
  FakeGeometry* uni = app.add_point(0, 0);
  uni->type = ZRV_UNI_SCALABLE_SET;
  EXPECT_EQ(system->add_g(uni, 0), nullptr);
  EXPECT_EQ(system->unknown_list.head, nullptr);
  // The refusal must also leave no half-made node waiting to be erased. Together with the empty
  // unknown list this shows that no trace of the set remains.
  EXPECT_TRUE(handle->manager->erasing_nodes.count() == 0);
  // The other sets do not ask for a direction.
  FakeGeometry* scalable = app.add_point(0, 0);
  scalable->type = ZRV_SCALABLE_SET;
  EXPECT_NE(system->add_g(scalable, 0), nullptr);
  delete system;
  ZRV_delete_dimension_system(handle);
}

TEST_F(SystemNodesTest, AddGeometryKeepsAnEvaluationAndCountsItsFreedoms) {
  pretend_evaluated();
  // Gives the balance a known start so that the additions can be traced: 5 plus 2 for the line is
  // 7, and 3 more for the circle make 10.
  system->balance_freedoms = 5;
  ZRV2_g_node* g = add_line();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(system->cache_state, 1);
  EXPECT_EQ(system->change_state, kChangeNone);
  EXPECT_EQ(system->evaluation_kind, kEvaluationEvaluate);
  EXPECT_EQ(system->balance_valid, 1);
  EXPECT_EQ(system->balance_freedoms, 7);  // a line adds two freedoms
  EXPECT_EQ(system->dof_summary.geometry_count, 1);
  EXPECT_EQ(system->dof_summary.all_points_or_lines, 1);
  // The node was reset for the held evaluation, which counts it at once.
  system->statistics.reset();
  ZRV2_g_node* c = add_circle();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(system->statistics.circles, 1);
  EXPECT_EQ(system->balance_freedoms, 10);
  // One circle is enough to clear this summary flag, which stood at 1 while the line was the only
  // geometry.
  EXPECT_EQ(system->dof_summary.all_points_or_lines, 0);

  // Without a held evaluation the balance is no longer valid.
  system->cache_state = 0;
  add_point();
  EXPECT_EQ(system->balance_valid, 0);
  // Without a held evaluation the point's freedoms are not added. The number stays at 10 and is
  // marked invalid, so a reader has to check balance_valid before using it.
  EXPECT_EQ(system->balance_freedoms, 10);
}

TEST_F(SystemNodesTest, AddConstraintForgetsTheEvaluationAndRegistersWithItsGeometries) {
  ZRV2_g_node* a = add_point(0, 0);
  ZRV2_g_node* b = add_point(3, 4);
  // The two points were announced when they were added; clearing here leaves the constraint as the
  // one call to count.
  listener.calls.clear();
  pretend_evaluated();
  ZRV2_d_node* d = add_d(ZRV_DISTANCE, a, b, 5.0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->kind, DISTANCE);
  EXPECT_TRUE(on_list(system->d_list, d));
  EXPECT_EQ(system->cache_state, 0);
  EXPECT_EQ(system->change_state, kChangeUnknown);
  EXPECT_EQ(system->balance_valid, 0);
  EXPECT_EQ(system->evaluation_kind, kEvaluationNone);
  // Registration runs both ways: the constraint sits on the system's list, and each end records
  // it. The erasure below relies on these records being kept in step, as a leftover entry would
  // name a freed node.
  for (ZRV2_g_node* g : {a, b}) {
    ASSERT_NE(g->dependency_record(), nullptr);
    EXPECT_EQ(g->dependency_record()->constraint_count, 1);
    EXPECT_EQ(g->dependency_record()->constraint_at(0), d);
  }
  ASSERT_EQ(listener.calls.size(), 1u);
  EXPECT_EQ(listener.calls[0].what, "d");
  EXPECT_EQ(listener.calls[0].node, d);
  EXPECT_EQ(listener.calls[0].kind, DISTANCE);
  EXPECT_EQ(listener.calls[0].geometry_1, a->application_pointer());
  EXPECT_EQ(listener.calls[0].geometry_2, b->application_pointer());

  // Erasing the constraint takes it out of both records again.
  system->erase_d(d);
  EXPECT_EQ(a->dependency_record()->constraint_count, 0);
  EXPECT_EQ(b->dependency_record()->constraint_count, 0);
}

// Each refusal is checked together with the evaluation state, which proves that the arguments are
// examined before the evaluation is forgotten. An implementation that forgot first and refused
// afterwards would return null just the same but cost the caller a valid result.
TEST_F(SystemNodesTest, RefusedConstraintsChangeNothing) {
  ZRV2_g_node* a = add_point();
  ZRV2_g_node* b = add_point(1, 0);
  pretend_evaluated();
  FakeDimension* distance = app.add_dimension(ZRV_DISTANCE, 1.0, static_cast<FakeGeometry*>(a->application_pointer()),
                                              static_cast<FakeGeometry*>(b->application_pointer()));
  FakeDimension* tangent = app.add_dimension(ZRV_TANGENT, 0.0, static_cast<FakeGeometry*>(a->application_pointer()),
                                             static_cast<FakeGeometry*>(b->application_pointer()));
  struct Case {
    const char* what;
    void* pointer;
    ZRV2_g_node* g1;
    ZRV2_g_node* g2;
  } cases[] = {
      {"no pointer", nullptr, a, b},
      {"missing geometry", distance, a, nullptr},
      {"tangent between points", tangent, a, b},
      {"distance from a node to itself", distance, a, a},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(system->add_d(c.pointer, c.g1, c.g2, 0), nullptr) << c.what;
    EXPECT_EQ(system->cache_state, 1) << c.what;
    EXPECT_EQ(system->change_state, kChangeNone) << c.what;
  }
  EXPECT_EQ(system->d_list.head, nullptr);
  EXPECT_EQ(system->add_d3(distance, a, b, a, 0), nullptr);  // two ends the same node
  // The calls from here on lack a pointer, a geometry or both. They must be answered with null as
  // well, and the cache state checked last shows that none of them touched the evaluation.
  EXPECT_EQ(system->add_r(nullptr, a), nullptr);
  EXPECT_EQ(system->add_r(distance, nullptr), nullptr);
  EXPECT_EQ(system->add_pattern(nullptr, nullptr), nullptr);
  EXPECT_EQ(system->add_pattern_2d(nullptr, a, nullptr), nullptr);
  EXPECT_EQ(system->cache_state, 1);
}

// Starting from cache state 4, the first constraint moves the state to 5 and marks the change as
// unknown. The second is added while a deduction is running; state, change mark and evaluation
// kind then all stay as they were.
TEST_F(SystemNodesTest, DeductionStatesDropTheCacheOnceThenKeepEverything) {
  ZRV2_g_node* a = add_point();
  ZRV2_g_node* b = add_point(1, 0);
  ZRV2_g_node* c = add_point(2, 0);
  system->cache_state = 4;
  system->change_state = kChangeNone;
  ASSERT_NE(add_d(ZRV_DISTANCE, a, b), nullptr);
  EXPECT_EQ(system->cache_state, 5);
  EXPECT_EQ(system->change_state, kChangeUnknown);
  // The change mark is put back to none by hand. Otherwise the value left by the first addition
  // would hide whether the second one set it.
  system->change_state = kChangeNone;
  system->evaluation_kind = kEvaluationDeduction;
  ASSERT_NE(add_d(ZRV_DISTANCE, b, c), nullptr);
  EXPECT_EQ(system->cache_state, 5);
  EXPECT_EQ(system->change_state, kChangeNone);
  EXPECT_EQ(system->evaluation_kind, kEvaluationDeduction);
}

TEST_F(SystemNodesTest, OneGeometryDimensionForgetsAndIsTold) {
  ZRV2_g_node* c = add_circle(2.0);
  listener.calls.clear();
  pretend_evaluated();
  FakeDimension* radius = app.add_dimension(ZRV_RADIUS, 2.0, static_cast<FakeGeometry*>(c->application_pointer()));
  ZRV2_r_node* r = system->add_r(radius, c);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(on_list(system->r_list, r));
  EXPECT_EQ(system->cache_state, 0);
  EXPECT_EQ(system->change_state, kChangeUnknown);
  ASSERT_EQ(listener.calls.size(), 1u);
  EXPECT_EQ(listener.calls[0].what, "r");
  EXPECT_EQ(listener.calls[0].kind, RADIUS);
  EXPECT_EQ(listener.calls[0].geometry_1, c->application_pointer());
  // A radius is not a dimension between geometries: the two-geometry entry refuses it on one node.
  EXPECT_EQ(system->add_d(radius, c, c, 0), nullptr);

  // Adding the radius already dropped the evaluation, so it is pretended again to show that
  // erasing the dimension drops it on its own account.
  pretend_evaluated();
  system->erase_r(r);
  EXPECT_FALSE(on_list(system->r_list, r));
  EXPECT_EQ(system->cache_state, 0);
  EXPECT_EQ(system->change_state, kChangeUnknown);
  EXPECT_EQ(erased_reports(ZRV_R_NODE), 1);
}

// A geometry without constraints cannot have influenced the others, so the cache survives its
// erasure. The freedom balance did include it and becomes invalid, and the change mark becomes
// unknown.
TEST_F(SystemNodesTest, ErasingAnUnconstrainedGeometryKeepsTheEvaluationButLeavesTheRequest) {
  ZRV2_g_node* a = add_point();
  ZRV2_g_node* b = add_point(1, 0);
  ZRV2_g_node* c = add_point(2, 0);
  pretend_evaluated();
  // The point b stands in the request twice. Both entries must go and the rest must close up in
  // order, leaving a and c at positions 0 and 1; a removal that stopped at the first match would
  // leave a pointer to a freed node.
  ZRV2_g_node* given[] = {a, b, c, b};
  system->evaluation_request->store(1, 4, given);
  app.clear_reports();

  system->erase_g(b);
  EXPECT_EQ(system->cache_state, 1);
  EXPECT_EQ(system->balance_valid, 0);
  EXPECT_EQ(system->change_state, kChangeUnknown);
  ASSERT_EQ(system->evaluation_request->count(), 2);
  EXPECT_EQ(system->evaluation_request->nodes[0], a);
  EXPECT_EQ(system->evaluation_request->nodes[1], c);
  EXPECT_EQ(erased_reports(ZRV_G_NODE), 1);
  EXPECT_FALSE(on_list(system->unknown_list, b));
}

// The three constraints form a triangle, so erasing one corner takes two of them and leaves the
// opposite one. The application hears about each constraint as well as the geometry, since it
// holds objects for all of them. The surviving end keeps just the constraint that still stands.
TEST_F(SystemNodesTest, ErasingAConstrainedGeometryErasesItsConstraintsAndReportsEach) {
  ZRV2_g_node* a = add_point();
  ZRV2_g_node* b = add_point(1, 0);
  ZRV2_g_node* l = add_line();
  ZRV2_d_node* ab = add_d(ZRV_DISTANCE, a, b);
  ZRV2_d_node* al = add_d(ZRV_COINCIDENT, a, l, 0.0);
  ZRV2_d_node* bl = add_d(ZRV_DISTANCE, b, l);
  ASSERT_TRUE(ab != nullptr && al != nullptr && bl != nullptr);
  pretend_evaluated();
  app.clear_reports();

  system->erase_g(a);
  EXPECT_EQ(system->cache_state, 0);
  EXPECT_EQ(system->change_state, kChangeUnknown);
  EXPECT_EQ(erased_reports(ZRV_G_NODE), 1);
  EXPECT_EQ(erased_reports(ZRV_D_NODE), 2);  // ab and al went with the point
  EXPECT_TRUE(on_list(system->d_list, bl));
  EXPECT_FALSE(on_list(system->d_list, ab));
  EXPECT_EQ(b->dependency_record()->constraint_count, 1);
  EXPECT_EQ(b->dependency_record()->constraint_at(0), bl);

  // Null is accepted by all four erasures and does nothing; the unchanged report count confirms it
  // for the constraints.
  system->erase_d(nullptr);
  system->erase_g(nullptr);
  system->erase_e(nullptr);
  system->erase_r(nullptr);
  EXPECT_EQ(erased_reports(ZRV_D_NODE), 2);
}

TEST_F(SystemNodesTest, DistanceMeasuredAlongALineIsRegisteredWithItAndOutlivesIt) {
  ZRV2_g_node* p = add_point(0, 0);
  ZRV2_g_node* q = add_point(3, 4);
  ZRV2_g_node* line = add_line(1, 0);
  ZRV2_g_node* other_line = add_line(0, 1);
  // The direction is set on the fake dimension before the constraint is added, so the addition can
  // read the line and register the distance with it too. The line is no end of the distance, but
  // its record must list it, or erasing the line could not find who refers to it.
  auto directed = [&](ZRV2_g_node* along) {
    FakeDimension* f = app.add_dimension(ZRV_DISTANCE, 3.0, static_cast<FakeGeometry*>(p->application_pointer()),
                                         static_cast<FakeGeometry*>(q->application_pointer()));
    f->directed_kind = ZRV_PARALLEL_TO_LINE;
    f->direction_line = along;
    return system->add_d(f, p, q, 0);
  };
  ZRV2_d_node* first = directed(line);
  // A second distance along another line lets both orders be tested: here the constraint is erased
  // before its line, and further down the line before its constraint.
  ZRV2_d_node* second = directed(other_line);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  ASSERT_NE(line->dependency_record(), nullptr);
  EXPECT_EQ(line->dependency_record()->constraint_count, 1);
  EXPECT_EQ(line->dependency_record()->constraint_at(0), first);

  // Erasing the constraint leaves the line's record empty again.
  system->erase_d(second);
  EXPECT_EQ(other_line->dependency_record()->constraint_count, 0);

  // Erasing the line keeps the distance (its ends still stand) but drops the line as its reference,
  // so the distance's own erasure later touches no freed node.
  app.clear_reports();
  system->erase_g(line);
  EXPECT_TRUE(on_list(system->d_list, first));
  // This is the difference between a reference and an end: losing an end erases the constraint,
  // losing the reference only clears the pointer. The application is accordingly told of one
  // erased geometry and no erased dimension.
  EXPECT_EQ(first->dimension_data()->direction_record()->reference, nullptr);
  EXPECT_EQ(erased_reports(ZRV_G_NODE), 1);
  EXPECT_EQ(erased_reports(ZRV_D_NODE), 0);
  system->erase_d(first);
  EXPECT_EQ(erased_reports(ZRV_D_NODE), 1);
  EXPECT_EQ(p->dependency_record()->constraint_count, 0);
}

// Erasing geometry that no constraint names beside its ends lets the next erasures skip the sweep.
// A plain distance may come to measure along a line later without joining any list again; erasing
// that line must still drop it as the distance's reference (read afterwards it would be freed).
TEST_F(SystemNodesTest, ReferenceSetAfterASweepIsStillDroppedWithItsLine) {
  ZRV2_g_node* p = add_point(0, 0);
  ZRV2_g_node* q = add_point(3, 4);
  ZRV2_g_node* spare = add_point(7, 7);
  ZRV2_g_node* line = add_line(1, 0);
  FakeDimension* f = app.add_dimension(ZRV_DISTANCE, 5.0, static_cast<FakeGeometry*>(p->application_pointer()),
                                       static_cast<FakeGeometry*>(q->application_pointer()));
  ZRV2_d_node* const distance = system->add_d(f, p, q, 0);
  ASSERT_NE(distance, nullptr);
  const ZRV2_direction_record* const undirected = distance->dimension_data()->direction_record();
  // Confirms the starting point: either there is no direction record yet or it names nothing.
  // Without this check the reference found later might have been there from the beginning, and the
  // sweep would have met it.
  ASSERT_TRUE(undirected == nullptr || undirected->reference == nullptr);
  system->erase_g(spare);  // a sweep that finds nothing named
  // The host answers a direction now, read from the dimension itself.
  f->directed_kind = ZRV_PARALLEL_TO_LINE;
  f->direction_line = line;
  // The flag makes the distance take its direction from the host's dimension during this one
  // question. It is put back right after, so the erasure below runs in the ordinary state.
  context()->read_from_owner = 1;
  const int directed = distance->distance_reference(nullptr, nullptr);
  context()->read_from_owner = 0;
  ASSERT_EQ(directed, ZRV_PARALLEL_TO_LINE);
  ASSERT_EQ(distance->dimension_data()->direction_record()->reference, line);
  system->erase_g(line);
  // The record itself remains and just its reference is cleared, so the distance stays on the list
  // with both ends intact.
  ASSERT_NE(distance->dimension_data()->direction_record(), nullptr);
  EXPECT_EQ(distance->dimension_data()->direction_record()->reference, nullptr);
  EXPECT_TRUE(on_list(system->d_list, distance));
}

TEST_F(SystemNodesTest, CountsStayExactThroughAddChangeAndErase) {
  ZRV2_g_node* p = add_point();
  ZRV2_g_node* l1 = add_line(1, 0);
  ZRV2_g_node* l2 = add_line(0, 1);
  ZRV2_g_node* l3 = add_line(1, 1);
  ZRV2_g_node* c = add_circle();
  ASSERT_NE(add_d(ZRV_PARALLEL, l1, l3, 0.0), nullptr);
  ZRV2_d_node* perpendicular = add_d(ZRV_PERPENDICULAR, l2, l3, 0.0);
  ASSERT_NE(perpendicular, nullptr);
  ASSERT_NE(add_d(ZRV_TANGENT, l1, c, 0.0), nullptr);
  ASSERT_NE(add_d(ZRV_DISTANCE, p, c), nullptr);
  {
    ZRV2_model_statistics& s = recount();
    EXPECT_EQ(s.circles, 1);
    // Parallel and perpendicular constraints share one counter, so the two made above give 2.
    // Erasing the perpendicular later brings it to 1.
    EXPECT_EQ(s.parallels, 2);
    EXPECT_EQ(s.tangents, 1);
    EXPECT_EQ(s.fixed_geometries, 0);
  }
  // Change: fixing the point and freezing a line.
  system->fix(p);
  system->freeze(l2);
  EXPECT_EQ(p->fixity, kFixityFixed);
  EXPECT_EQ(l2->fixity, kFixityFrozen);
  {
    ZRV2_model_statistics& s = recount();
    // The frozen line has a counter of its own and is not added to the fixed ones.
    EXPECT_EQ(s.fixed_geometries, 1);
    EXPECT_EQ(s.frozen_geometries, 1);
    EXPECT_EQ(s.circles, 1);  // a fixed point counts no kind
  }
  // Erase: the perpendicular constraint, then the circle with its tangent and distance.
  system->erase_d(perpendicular);
  EXPECT_EQ(recount().parallels, 1);
  system->erase_g(c);
  {
    ZRV2_model_statistics& s = recount();
    EXPECT_EQ(s.circles, 0);
    // The tangent ended on the circle and was erased with it, so its count drops without a
    // separate erasure. The parallel between the two lines is untouched and stays at 1.
    EXPECT_EQ(s.tangents, 0);
    EXPECT_EQ(s.parallels, 1);
    EXPECT_EQ(s.fixed_geometries, 1);
  }
  // Freeing the point again.
  system->fix(p);
  // A second call of fix on a fixed point frees it, so fix works as a toggle. Code that wants a
  // point fixed has to look at its fixity first.
  EXPECT_EQ(recount().fixed_geometries, 0);
}

TEST_F(SystemNodesTest, FixAndFreezeForgetTheEvaluation) {
  ZRV2_g_node* p = add_point();
  pretend_evaluated();
  system->fix(p);
  EXPECT_EQ(system->cache_state, 0);
  EXPECT_EQ(system->change_state, kChangeUnknown);
  // The first call has already dropped the evaluation. It is restored here so that the check after
  // the freeze judges the freeze alone.
  pretend_evaluated();
  system->freeze(p);
  EXPECT_EQ(p->fixity, kFixityFrozen);
  EXPECT_EQ(system->cache_state, 0);
  // Both calls tolerate null, so a caller may pass on a failed lookup unchecked.
  system->fix(nullptr);
  system->freeze(nullptr);
}

TEST_F(SystemNodesTest, PointerChangesReachTheNodes) {
  ZRV2_g_node* a = add_point();
  ZRV2_g_node* b = add_point(1, 0);
  ZRV2_d_node* d = add_d(ZRV_DISTANCE, a, b);
  FakeGeometry* replacement = app.add_point(0, 0);
  system->change_g_pointer(a, replacement);
  // The node keeps its identity and its constraints; just the application object behind it is
  // exchanged. For a constraint the exchange is visible through its dimension data, which then
  // names the new owner.
  EXPECT_EQ(a->application_pointer(), replacement);
  FakeDimension* new_dimension = app.add_dimension(ZRV_DISTANCE, 1.0, replacement);
  system->change_v_node_pointer(d, new_dimension);
  EXPECT_EQ(d->dimension_data()->owner_handle(), new_dimension);
  // All three pointer changes must accept a missing node without touching anything.
  system->change_g_pointer(nullptr, replacement);
  system->change_v_node_pointer(nullptr, nullptr);
  system->change_p_pointer(nullptr, nullptr);
}

TEST_F(SystemNodesTest, ChiralityRequestAcceptanceRule) {
  ZRV2_g_node* p = add_point();
  ZRV2_g_node* q = add_point(1, 0);
  ZRV2_g_node* l = add_line();
  ZRV2_g_node* c = add_circle();
  ZRV2_d_node* distance = add_d(ZRV_DISTANCE, p, q);
  ZRV2_d_node* tangent = add_d(ZRV_TANGENT, l, c, 0.0);
  ZRV2_d_node* angle = add_d(ZRV_ANGLE, l, add_line(0, 1), 1.0);
  ZRV2_d_node* circle_distance = add_d(ZRV_DISTANCE, p, c);
  // The table below reads all four constraints, so a refused one has to stop the test here before
  // a null is used.
  ASSERT_TRUE(distance != nullptr && tangent != nullptr && angle != nullptr && circle_distance != nullptr);
  struct Case {
    const char* what;
    ZRV2_d_node* d;
    ZRV2_g_node* g;
    ZRV2_g_node* g2;
    int accepted;
  } cases[] = {
      {"distance, no geometry", distance, nullptr, nullptr, 1},
      {"tangent, no geometry", tangent, nullptr, nullptr, 0},
      {"angle, no geometry", angle, nullptr, nullptr, 0},
      {"tangent at its circle", tangent, c, nullptr, 1},
      {"distance at a circle", circle_distance, c, nullptr, 1},
      {"distance at a point", distance, p, nullptr, 0},
      {"angle at a circle", angle, c, nullptr, 0},
      {"second geometry on a distance", distance, p, q, 0},
      {"second geometry without the first", distance, nullptr, q, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(k.d->accepts_chirality_request(k.g, k.g2), k.accepted) << k.what;
  // Refused requests answer NO_CHANGE; a missing dimension too.
  EXPECT_EQ(system->change_chirality(angle, nullptr, nullptr), ZRV_CHIRALITY_NO_CHANGE);
  EXPECT_EQ(system->change_chirality(nullptr, c, nullptr), ZRV_CHIRALITY_NO_CHANGE);
  // A refused request must not leave a node behind on this list, or a later evaluation might still
  // act on it.
  EXPECT_EQ(system->f_list.head, nullptr);
}

// ---- Trial insertion: the application takes over the node under trial ----

FakeGeometry* fake(ZRV2_g_node* g) { return static_cast<FakeGeometry*>(g->application_pointer()); }

TEST_F(SystemNodesTest, ApplicationAdditionAdoptsTheTrialNodeItMatches) {
  ZRV2_g_node* a = add_point(0, 0);
  ZRV2_g_node* b = add_point(3, 4);
  pretend_evaluated();
  // Set after pretend_evaluated, which itself writes the evaluation kind; the other way round the
  // automatic kind would be lost and no trial would be adopted.
  system->evaluation_kind = kEvaluationAutodimension;
  // The trial is built as the kit would propose it: it has its own dimension of value 5, no
  // application pointer, and a place on the candidate list. The addition below matches it in kind,
  // value and both ends in order.
  auto* trial =
      new ZRV2_d_node(new ZRV2_dimension(DISTANCE, 5.0), a, b, &system->candidate_d_list, DISTANCE, nullptr, 0);
  system->candidate_node = trial;
  listener.calls.clear();
  FakeDimension* distance = app.add_dimension(ZRV_DISTANCE, 5.0, fake(a), fake(b));
  ZRV2_d_node* d = system->add_d(distance, a, b, 0);
  // Getting the same node back is the point of the test. The node changes lists and owner while
  // its address stays, so whatever already refers to the trial remains valid.
  ASSERT_EQ(d, trial);
  EXPECT_EQ(system->candidate_node, nullptr);
  EXPECT_TRUE(on_list(system->d_list, trial));
  EXPECT_FALSE(on_list(system->candidate_d_list, trial));
  // It now carries the application's dimension.
  ASSERT_NE(trial->dimension_data(), nullptr);
  EXPECT_EQ(trial->dimension_data()->owner_handle(), distance);
  EXPECT_DOUBLE_EQ(trial->dimension_data()->value(context()), 5.0);
  // The evaluation under trial stays; the node is registered and the listener told.
  EXPECT_EQ(system->cache_state, 1);
  EXPECT_EQ(system->evaluation_kind, kEvaluationAutodimension);
  EXPECT_EQ(system->change_state, kChangeNone);
  for (ZRV2_g_node* g : {a, b}) {
    ASSERT_NE(g->dependency_record(), nullptr);
    EXPECT_EQ(g->dependency_record()->constraint_count, 1);
  }
  ASSERT_EQ(listener.calls.size(), 1u);
  EXPECT_EQ(listener.calls[0].node, trial);
  // From now on it is an application node like any other.
  system->evaluation_kind = kEvaluationEvaluate;
  // The evaluation kind was set back to the ordinary one before this erasure. One report to the
  // application shows that the adopted node now counts as the application's own.
  system->erase_d(trial);
  EXPECT_EQ(system->d_list.head, nullptr);
  EXPECT_EQ(erased_reports(ZRV_D_NODE), 1);
}

// Each row differs from the trial in one respect, and one difference is enough for a new node. The
// swapped ends matter most: the same two points with the same value 5 do not match when given as
// b, a, so the comparison depends on order.
TEST_F(SystemNodesTest, AdditionThatIsNotTheTrialNodeMakesItsOwnNode) {
  ZRV2_g_node* a = add_point(0, 0);
  ZRV2_g_node* b = add_point(3, 4);
  ZRV2_g_node* c = add_point(5, 0);
  struct Case {
    const char* what;
    int type;
    double value;
    ZRV2_g_node* g1;
    ZRV2_g_node* g2;
  } cases[] = {
      {"another value", ZRV_DISTANCE, 6.0, a, b},
      {"the ends the other way round", ZRV_DISTANCE, 5.0, b, a},
      {"another geometry", ZRV_DISTANCE, 5.0, a, c},
      {"another kind", ZRV_COINCIDENT, 0.0, a, b},
  };
  for (const Case& k : cases) {
    pretend_evaluated();
    system->evaluation_kind = kEvaluationAutoconstrain;
    auto* trial =
        new ZRV2_d_node(new ZRV2_dimension(DISTANCE, 5.0), a, b, &system->candidate_d_list, DISTANCE, nullptr, 0);
    system->candidate_node = trial;
    ZRV2_d_node* d = system->add_d(app.add_dimension(k.type, k.value, fake(k.g1), fake(k.g2)), k.g1, k.g2, 0);
    ASSERT_NE(d, nullptr) << k.what;
    EXPECT_NE(d, trial) << k.what;
    EXPECT_TRUE(on_list(system->d_list, d)) << k.what;
    // The trial node stays pending where it was, and the evaluation under trial is kept.
    EXPECT_EQ(system->candidate_node, trial) << k.what;
    EXPECT_TRUE(on_list(system->candidate_d_list, trial)) << k.what;
    // The trial's dimension must still have no owner. Had the addition written its pointer there
    // before it found the mismatch, two nodes would claim the same application object.
    EXPECT_EQ(trial->dimension_data()->owner_handle(), nullptr) << k.what;
    EXPECT_EQ(system->cache_state, 1) << k.what;
    // The system's pointer is cleared before the node is erased, so it does not name a freed node,
    // and the next row can install its own trial.
    system->candidate_node = nullptr;
    trial->erase();
  }
}

TEST_F(SystemNodesTest, SymmetryIsAdoptedOnlyAboutTheSameAxis) {
  ZRV2_g_node* a = add_point(-1, 1);
  ZRV2_g_node* b = add_point(1, 1);
  ZRV2_g_node* axis = add_line(0, 1);
  ZRV2_g_node* other_axis = add_line(1, 1);
  pretend_evaluated();
  system->evaluation_kind = kEvaluationAutoconstrain;
  // A symmetry has no value to compare. The axis, its third geometry, has to take part in the
  // match, and it is handed over in the constructor between the ends and the list.
  auto* trial = new ZRV2_symmetric_d_node(nullptr, a, b, axis, &system->candidate_d_list, nullptr, 0);
  system->candidate_node = trial;
  // A two-geometry addition never takes over a three-geometry trial node.
  ZRV2_d_node* plain = system->add_d(app.add_dimension(ZRV_SYMMETRIC, 0.0, fake(a), fake(b)), a, b, 0);
  EXPECT_NE(plain, trial);
  EXPECT_EQ(system->candidate_node, trial);
  // The plain addition may be refused or may produce a node, and either is accepted here. A node
  // that was made is erased, so that the three-geometry addition starts without a rival between
  // the same points.
  if (plain != nullptr) system->erase_d(plain);
  // The plain addition and its erasure may have dropped the evaluation, so the state is set up
  // again. This keeps the later check of the cache state meaningful for the adoption alone.
  pretend_evaluated();
  system->evaluation_kind = kEvaluationAutoconstrain;
  FakeDimension* symmetric = app.add_dimension(ZRV_SYMMETRIC, 0.0, fake(a), fake(b));
  EXPECT_EQ(system->add_d3(symmetric, a, b, axis, 0), trial);
  EXPECT_EQ(system->candidate_node, nullptr);
  EXPECT_TRUE(on_list(system->d_list, trial));
  EXPECT_EQ(trial->dimension_data()->owner_handle(), symmetric);
  EXPECT_EQ(system->cache_state, 1);
  for (ZRV2_g_node* g : {a, b, axis}) ASSERT_NE(g->dependency_record(), nullptr);
  // The axis is registered like the two ends, with a count of one: the adopted trial and nothing
  // else. Erasing the axis can therefore find the symmetry.
  EXPECT_EQ(axis->dependency_record()->constraint_count, 1);

  // About another axis: a node of its own, made as usual.
  auto* second = new ZRV2_symmetric_d_node(nullptr, a, b, axis, &system->candidate_d_list, nullptr, 0);
  system->candidate_node = second;
  ZRV2_d_node* own = system->add_d3(app.add_dimension(ZRV_SYMMETRIC, 0.0, fake(a), fake(b)), a, b, other_axis, 0);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, second);
  // The new node names the axis it was asked for, while the trial about the first axis stays
  // pending. This shows that the mismatch was decided by the third geometry, as both ends are the
  // same.
  EXPECT_EQ(own->star_end_forward(), other_axis);
  EXPECT_EQ(system->candidate_node, second);
  system->candidate_node = nullptr;
  second->erase();
}

TEST_F(SystemNodesTest, TrialRadiusIsAdoptedOnlyDuringAutomaticDimensioning) {
  ZRV2_g_node* c = add_circle(2.0);
  pretend_evaluated();
  system->evaluation_kind = kEvaluationAutodimension;
  auto* trial = new ZRV2_r_node(new ZRV2_dimension(RADIUS, 2.0), c, &system->candidate_r_list, RADIUS, nullptr);
  system->candidate_node = trial;
  // Cleared so that the empty call list below is telling. The radius is adopted silently, unlike
  // an adopted two-geometry constraint, which is announced to the listener.
  listener.calls.clear();
  FakeDimension* radius = app.add_dimension(ZRV_RADIUS, 2.0, fake(c));
  EXPECT_EQ(system->add_r(radius, c), trial);
  EXPECT_EQ(system->candidate_node, nullptr);
  EXPECT_TRUE(on_list(system->r_list, trial));
  EXPECT_EQ(trial->dimension_data()->owner_handle(), radius);
  EXPECT_EQ(system->cache_state, 1);
  EXPECT_TRUE(listener.calls.empty());

  // Automatic constraining proposes no radius: the addition makes its own node, as usual.
  system->evaluation_kind = kEvaluationAutoconstrain;
  // The pending radius matches the addition in kind, value and circle exactly as before. The
  // evaluation kind is the sole difference, so it alone decides that a separate node is made.
  auto* pending = new ZRV2_r_node(new ZRV2_dimension(RADIUS, 2.0), c, &system->candidate_r_list, RADIUS, nullptr);
  system->candidate_node = pending;
  ZRV2_r_node* r = system->add_r(app.add_dimension(ZRV_RADIUS, 2.0, fake(c)), c);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r, pending);
  EXPECT_EQ(system->candidate_node, pending);
  EXPECT_TRUE(on_list(system->candidate_r_list, pending));
  // The pending node was not taken over, so the test removes it: first the system's pointer, then
  // the node.
  system->candidate_node = nullptr;
  pending->erase();
}

TEST_F(SystemNodesTest, PatternedConstraintOnPatternGeometryWithoutAPatternNode) {
  ZRV2_g_node* a = add_point(0, 0);
  ZRV2_g_node* b = add_point(1, 0);
  // A geometry node of a pattern kind that is not a pattern node, as a partition copy of a pattern is.
  ZRV2_g_node* pattern = new ZRV2_g_node(
      new ZRV2_linear_pattern(nullptr, ZRV2_vector_2d(1.0, 0.0), &system->statistics.solve_state, context()),
      &system->unknown_list, LINEAR_PATTERN, &system->statistics, context(), 1, 0, 0, 0);
  // Makes sure the set-up really is the unusual case. With a true pattern node here, the addition
  // could take the ordinary path and the test would prove nothing about the other.
  ASSERT_EQ(pattern->as_pattern_node(), nullptr);
  FakeDimension* patterned = app.add_dimension(ZRV_PATTERNED, 0.0, fake(a), fake(b));
  ZRV2_d_node* d = system->add_d3(patterned, a, b, pattern, 0);
  ASSERT_NE(d, nullptr);
  // The addition must make the specialised node even though the third geometry cannot be cast to a
  // pattern node. Kind, subclass and the link to the pattern are checked separately, because a
  // plain constraint of the same kind would lack the link.
  EXPECT_NE(d->as_patterned_d_node(), nullptr);
  EXPECT_EQ(d->kind, PATTERNED);
  EXPECT_EQ(d->star_end_forward_2(), pattern);
  ASSERT_NE(pattern->dependency_record(), nullptr);
  EXPECT_EQ(pattern->dependency_record()->constraint_count, 1);
  // Erasing the pattern geometry takes the constraint with it.
  system->erase_g(pattern);
  EXPECT_EQ(system->d_list.head, nullptr);
}

}  // namespace
