// Calls the application makes back into the solver from a callback of an evaluation that is still
// running: erasing a node or deleting the system then would free what the evaluation is walking, so
// those calls are refused and change nothing; once the evaluation has returned they work.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <memory>
#include <vector>

#include "sketches/sketch_host.h"
#include "support/zrv_sketch.h"
#include "zrv/host.h"

namespace {

using zrv_test::FakeGeometry;
using zrv_test::ZrvSketch;

// What the transform callback does on its first call, then it hands the transform on.
struct Reentry {
  ZRV_dimension_system* h = nullptr;
  ZRV2_g_node* erase_g = nullptr;
  ZRV2_d_node* erase_d = nullptr;
  bool delete_system = false;
  int calls = 0;
  ZRV_transform_f previous = nullptr;
};
Reentry g_reentry;

void reentering_transform(const double* m, void* g) {
  if (g_reentry.calls++ == 0) {
    if (g_reentry.erase_d) ZRV_erase_d(g_reentry.h, g_reentry.erase_d);
    if (g_reentry.erase_g) ZRV_erase_g(g_reentry.h, g_reentry.erase_g);
    if (g_reentry.delete_system) ZRV_delete_dimension_system(g_reentry.h);
  }
  g_reentry.previous(m, g);
}

double distance(const FakeGeometry* p, const FakeGeometry* q) { return std::hypot(p->x - q->x, p->y - q->y); }

TEST(CallbackReentrySketchTest, ErasingOrDeletingFromATransformCallbackIsRefused) {
  enum { kMovedPoint, kOtherPoint, kDistance, kLine, kSystem };
  for (int which : {kMovedPoint, kOtherPoint, kDistance, kLine, kSystem}) {
    SCOPED_TRACE(which);
    ZrvSketch s;
    // A fixed point, a triangle of distances 3-4-5 drawn out of shape, and a line 2 below c.
    FakeGeometry* a = s.app.add_point(0, 0);
    FakeGeometry* b = s.app.add_point(5, 1);
    FakeGeometry* c = s.app.add_point(1, 7);
    FakeGeometry* l = s.app.add_line(0, -2, 1, 0);
    s.keep(a, true);
    s.keep(b, false);
    s.keep(c, false);
    s.keep(l, false);
    ZRV2_d_node* ab = s.constrain(ZRV_DISTANCE, 3.0, a, b);
    s.constrain(ZRV_DISTANCE, 4.0, b, c);
    s.constrain(ZRV_DISTANCE, 5.0, a, c);
    s.constrain(ZRV_DISTANCE, 2.0, c, l);
    g_reentry = Reentry{};
    g_reentry.h = s.h;
    if (which == kMovedPoint) g_reentry.erase_g = s.node_of(c);
    if (which == kOtherPoint) g_reentry.erase_g = s.node_of(b);
    if (which == kDistance) g_reentry.erase_d = ab;
    if (which == kLine) g_reentry.erase_g = s.node_of(l);
    if (which == kSystem) g_reentry.delete_system = true;
    g_reentry.previous = s.app.table().transform;
    s.app.table().transform = reentering_transform;
    s.app.register_with(s.h);

    s.evaluate();
    ASSERT_GT(g_reentry.calls, 0);
    // Nothing was taken away: every constraint holds, measured on the application's geometry.
    EXPECT_NEAR(distance(a, b), 3.0, 1e-6);
    EXPECT_NEAR(distance(b, c), 4.0, 1e-6);
    EXPECT_NEAR(distance(a, c), 5.0, 1e-6);
    EXPECT_NEAR(zrv_test::off_line(l, c->x, c->y), 2.0, 1e-6);
    ZRV2_g_node* found[8] = {};
    EXPECT_EQ(ZRV_get_g_of_d(s.h, ab, 8, found, nullptr), 2);

    // Outside any callback the same erasure goes through.
    s.app.table().transform = g_reentry.previous;
    s.app.register_with(s.h);
    ZRV_erase_d(s.h, ab);
    EXPECT_EQ(ZRV_get_g_of_d(s.h, ab, 8, found, nullptr), 0);
  }
}

}  // namespace

namespace {

// The application keeps the handles of nodes it erased (or that went with what they depended on); a
// later call given one answers as for an unknown node without reading the freed node.
TEST(ErasedHandleSketchTest, EnquiriesAndEditsGivenAnErasedHandleAnswerUnknown) {
  ZrvSketch s;
  FakeGeometry* a = s.app.add_point(0, 0);
  FakeGeometry* b = s.app.add_point(5, 1);
  s.keep(a, true);
  s.keep(b, false);
  ZRV2_d_node* ab = s.constrain(ZRV_DISTANCE, 3.0, a, b);
  ZRV2_g_node* const gb = s.node_of(b);
  // An enquiry's answer is a handle the application may hand back.
  ZRV2_d_node* found_d[4] = {};
  ASSERT_EQ(ZRV_get_d_of_g(s.h, gb, 4, found_d, nullptr), 1);
  ASSERT_EQ(found_d[0], ab);
  ZRV_erase_d(s.h, found_d[0]);
  ZRV_erase_g(s.h, gb);

  ZRV2_g_node* found_g[4] = {};
  void* pointers[4] = {};
  EXPECT_EQ(ZRV_get_g_of_d(s.h, ab, 4, found_g, pointers), 0);
  EXPECT_EQ(ZRV_application_pointer_d(s.h, ab), nullptr);
  EXPECT_EQ(ZRV_get_d_of_g(s.h, gb, 4, found_d, pointers), 0);
  EXPECT_EQ(ZRV_application_pointer_g(s.h, gb), nullptr);
  ZRV_fix(s.h, gb);
  ZRV_erase_g(s.h, gb);
  ZRV_erase_d(s.h, ab);
  // The rest of the model still solves: b is gone, a stays fixed where it was.
  ZRV2_g_node* remaining[] = {s.node_of(a)};
  ZRV_evaluate(s.h, 1, remaining, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(a->x, 0.0);
  EXPECT_EQ(a->y, 0.0);
  ZRV2_g_node* listed[4] = {};
  EXPECT_EQ(ZRV_list_g_nodes(s.h, 4, listed, nullptr), 1);
  EXPECT_EQ(listed[0], s.node_of(a));
}

}  // namespace

namespace {

// A host whose first transform callback asks the container to remove a geometry and a constraint.
class RemovingHost : public sketch_test::SketchHost {
 public:
  using SketchHost::SketchHost;
  constraint::ConstraintContainer_c* container = nullptr;
  int removed_geometry = -1, removed_constraint = -1;

  int TransformGeometry(const int& id, const int& type, const constraint::Transform3D& t) override {
    if (container != nullptr && removed_geometry < 0) {
      removed_geometry = container->RemoveGeometry(3, 0);
      removed_constraint = container->RemoveConstraint(1);
    }
    return SketchHost::TransformGeometry(id, type, t);
  }
};

TEST(CallbackReentrySketchTest, HostRemovalsFromATransformCallbackAreRefusedUntilTheEvaluationReturns) {
  using sketch_test::Geo;
  std::vector<Geo> geometry(3);
  geometry[1].x = 5.0;
  geometry[1].y = 1.0;
  geometry[2].x = 1.0;
  geometry[2].y = 7.0;
  // Distances a-b 3 and b-c 4, a fixed.
  std::vector<sketch_test::HostConstraintRecord> records = {{1, 2, 3.0}, {2, 3, 4.0}};
  int transforms = 0;
  auto owned = std::make_unique<RemovingHost>(geometry, records, transforms);
  RemovingHost* host = owned.get();
  std::unique_ptr<constraint::ConstraintContainer_c> container = constraint::GetManagerInstance(std::move(owned));
  host->container = container.get();
  for (int id = 1; id <= 3; ++id) ASSERT_EQ(container->AddGeometry(id, 0, 1), 1);
  ASSERT_EQ(container->FixGeometry(1, 0, 1), 1);
  ASSERT_EQ(container->AddConstraint(1, 1, ZRV_NOT_DIRECTED), 1);
  ASSERT_EQ(container->AddConstraint(2, 1, ZRV_NOT_DIRECTED), 1);

  container->Evaluate();
  ASSERT_GT(transforms, 0);
  EXPECT_EQ(host->removed_geometry, 0);
  EXPECT_EQ(host->removed_constraint, 0);
  // Both constraints were solved, measured on the host's own records.
  EXPECT_NEAR(std::hypot(geometry[1].x - geometry[0].x, geometry[1].y - geometry[0].y), 3.0, 1e-6);
  EXPECT_NEAR(std::hypot(geometry[2].x - geometry[1].x, geometry[2].y - geometry[1].y), 4.0, 1e-6);
  // Outside the evaluation the same removals go through.
  host->container = nullptr;
  EXPECT_EQ(container->RemoveConstraint(1), 1);
  EXPECT_EQ(container->RemoveGeometry(3, 0), 1);
}

}  // namespace

namespace {

// A model whose dimension, radius, geometry, variable and equation were all erased after an
// evaluation; the handles stay with the application.
struct Erased {
  ZRV_dimension_system* h = nullptr;
  ZRV2_g_node* a = nullptr;  // a live fixed point
  ZRV2_d_node* d = nullptr;
  ZRV2_r_node* r = nullptr;
  ZRV2_g_node* g = nullptr;
  ZRV2_g_node* v = nullptr;
  ZRV2_e_node* en = nullptr;
  void* fresh_dimension = nullptr;  // an application dimension not yet added
  // Outputs of the calls.
  double value = 0.0, matrix[3][3] = {}, c1 = 0.0, c2 = 0.0, c3 = 0.0, point[2] = {}, direction[2] = {};
  int i[6] = {};
  ZRV2_g_node* g_out = nullptr;
  ZRV2_r_node* r_out = nullptr;
  void* pointer_out = nullptr;
};

// Every call that takes a node, given each kind of erased handle, refuses it or answers as for an
// unknown node without reading the freed node (the sanitiser reports any read), and the rest of the
// model solves afterwards.
TEST(ErasedHandleSketchTest, EveryNodeTakingCallRefusesAnErasedHandleWithoutReadingIt) {
  const std::function<void(Erased&)> calls[] = {
      [](Erased& e) { ZRV_change_d_pointer(e.h, e.d, nullptr); },
      [](Erased& e) { ZRV_change_g_pointer(e.h, e.g, nullptr); },
      [](Erased& e) { ZRV_change_r_pointer(e.h, e.r, nullptr); },
      [](Erased& e) { ZRV_changed_d(e.h, e.d, 0); },
      [](Erased& e) { ZRV_changed_g(e.h, e.g, 0); },
      [](Erased& e) { ZRV_changed_r(e.h, e.r, 0); },
      [](Erased& e) { ZRV_fix(e.h, e.g); },
      [](Erased& e) { ZRV_freeze(e.h, e.g); },
      [](Erased& e) { ZRV_set_d_label(e.h, e.d, "x"); },
      [](Erased& e) { ZRV_set_g_label(e.h, e.g, "x"); },
      [](Erased& e) { ZRV_set_r_label(e.h, e.r, "x"); },
      [](Erased& e) { ZRV_move_to_set(e.h, e.g, nullptr); },
      [](Erased& e) { ZRV_status_d(e.h, e.d); },
      [](Erased& e) { ZRV_status_g(e.h, e.g); },
      [](Erased& e) { ZRV_status_r(e.h, e.r); },
      [](Erased& e) { ZRV_status_v(e.h, e.v); },
      [](Erased& e) { ZRV_measured_value(e.h, e.d, &e.value); },
      [](Erased& e) { ZRV_enquire_transform(e.h, e.g, e.matrix, &e.c1, &e.c2, &e.c3); },
      [](Erased& e) { ZRV_enquire_transform_from_initial(e.h, e.g, e.matrix, &e.c1, &e.c2, &e.c3); },
      [](Erased& e) { ZRV_underdefined_status(e.h, e.g); },
      [](Erased& e) {
        ZRV_underdefined_dof(e.h, e.g, &e.i[0], &e.i[1], &e.i[2], &e.i[3], &e.i[4], e.point, &e.i[5], e.direction);
      },
      [](Erased& e) { ZRV_last_evaluation_type_d(e.h, e.d); },
      [](Erased& e) { ZRV_last_evaluation_type_g(e.h, e.g); },
      [](Erased& e) { ZRV_last_evaluation_type_r(e.h, e.r); },
      [](Erased& e) { ZRV_reset_d(e.h, e.d); },
      [](Erased& e) { ZRV_reset_g(e.h, e.g); },
      [](Erased& e) { ZRV_reset_r(e.h, e.r); },
      [](Erased& e) { ZRV_reset_v(e.h, e.v); },
      [](Erased& e) { ZRV_satisfied_d(e.h, e.d, 1e-8, 100); },
      [](Erased& e) { ZRV_satisfied_r(e.h, e.r, 1e-8, 100); },
      [](Erased& e) { ZRV_get_g_of_r(e.h, e.r, &e.g_out, &e.pointer_out); },
      [](Erased& e) { ZRV_get_r_of_v(e.h, e.v, &e.r_out, &e.pointer_out); },
      [](Erased& e) { ZRV_get_s_of_g(e.h, e.g, &e.g_out, &e.pointer_out); },
      [](Erased& e) { ZRV_get_v_of_d(e.h, e.d, &e.g_out, &e.pointer_out); },
      [](Erased& e) { ZRV_status_e(e.h, e.en); },
      [](Erased& e) { ZRV_changed_e(e.h, e.en, 0); },
      [](Erased& e) { ZRV_change_e_pointer(e.h, e.en, nullptr); },
      [](Erased& e) { ZRV_satisfied_e(e.h, e.en, 1e-8, 100); },
      [](Erased& e) { ZRV_reset_e(e.h, e.en); },
      [](Erased& e) { ZRV_last_evaluation_type_e(e.h, e.en); },
      [](Erased& e) { ZRV_set_e_label(e.h, e.en, "x"); },
      [](Erased& e) { ZRV_evaluate(e.h, 1, &e.g, ZRV_STANDARD_SOLVE); },
      [](Erased& e) { ZRV_add_d(e.h, e.fresh_dimension, e.a, e.g); },
      [](Erased& e) { ZRV_application_pointer_v(e.h, e.v); },
      [](Erased& e) { ZRV_move_to_set(e.h, e.a, e.g); },
  };
  int index = 0;
  for (const auto& call : calls) {
    SCOPED_TRACE(index++);
    ZrvSketch s;
    FakeGeometry* a = s.app.add_point(0, 0);
    FakeGeometry* b = s.app.add_point(5, 1);
    FakeGeometry* c = s.app.add_circle(5, 5, 2);
    s.keep(a, true);
    s.keep(b, false);
    s.keep(c, false);
    Erased e;
    e.h = s.h;
    e.a = s.node_of(a);
    e.d = s.constrain(ZRV_DISTANCE, 3.0, a, b);
    e.r = ZRV_add_r(s.h, s.app.add_dimension(ZRV_RADIUS, 2.0, c), s.node_of(c));
    e.g = s.node_of(b);
    e.v = ZRV_add_v(s.h, s.app.add_point(9, 9));
    e.en = ZRV_add_e_value(s.h, 1.0);
    e.fresh_dimension = s.app.add_dimension(ZRV_DISTANCE, 1.0, a, b);
    ZRV_evaluate(s.h, 3, s.nodes.data(), ZRV_STANDARD_SOLVE);
    ZRV_erase_d(s.h, e.d);
    ZRV_erase_r(s.h, e.r);
    ZRV_erase_g(s.h, e.g);
    ZRV_erase_g(s.h, e.v);
    ZRV_erase_e(s.h, e.en);
    call(e);
    EXPECT_EQ(e.g_out, nullptr);
    EXPECT_EQ(e.r_out, nullptr);
    // The circle keeps its radius when the rest is solved again.
    ZRV2_g_node* rest[] = {s.node_of(a), s.node_of(c)};
    ZRV_evaluate(s.h, 2, rest, ZRV_STANDARD_SOLVE);
    EXPECT_EQ(a->x, 0.0);
    EXPECT_EQ(a->y, 0.0);
  }
}

}  // namespace
