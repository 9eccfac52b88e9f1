// The functions registered in the solver's callback table, called as the solver calls them.

#include <gtest/gtest.h>

#include <new>

#include "fake_host.h"
#include "wrapper/constraint_container.h"
#include "wrapper/frustum_callbacks.h"
#include "zrv/zrv.h"

namespace {

using host_test::FakeHost;
using host_test::HostConstraint;
using host_test::HostGeometry;

// Fixture that plays the solver's part: tests build geometry and dimension objects bound to a
// container, hand them straight to the callbacks, and read what arrived at the fake host from the
// log. The objects are not added through the container's own entry calls, so a callback finds its
// host data purely by the id and type set on the object.
class FrustumCallbacksTest : public ::testing::Test {
 protected:
  FrustumCallbacksTest() {
    container = constraint::GetManagerInstance(std::make_unique<FakeHost>(geometries, constraints, log));
    // The object factories take the implementation interface, which the public pointer does not
    // expose, hence the cast.
    impl = dynamic_cast<constraint::ConstraintContainer_ci*>(container.get());
  }

  // A geometry object of the kind, keyed (id, type), with host data.
  std::unique_ptr<constraint::consGeometry_c> geometry(int kind, int id, int type, const HostGeometry& data) {
    std::unique_ptr<constraint::consGeometry_c> g(constraint::CreateGeometryObject(kind, impl));
    g->SetId(id);
    g->SetType(type);
    geometries[{id, type}] = data;
    return g;
  }

  // The dimension counterpart of geometry(): host data is filed under the id alone, and a repeated
  // id replaces the earlier record. The subkind survives only for kind 1.
  std::unique_ptr<constraint::Dimension_c> dimension(int kind, int subkind, int id, const HostConstraint& data) {
    std::unique_ptr<constraint::Dimension_c> d(constraint::CreateConstraintObject(kind, subkind, impl));
    d->SetId(id);
    constraints[id] = data;
    return d;
  }

  // The fake host holds references to these two maps and to the log. They are declared before the
  // container so that they are destroyed after it.
  std::map<std::pair<int, int>, HostGeometry> geometries;
  std::map<int, HostConstraint> constraints;
  FakeHost::Log log;
  std::unique_ptr<constraint::ConstraintContainer_c> container;
  // Borrowed view of the object the container pointer owns; valid as long as the container lives.
  constraint::ConstraintContainer_ci* impl = nullptr;
};

TEST_F(FrustumCallbacksTest, FactoriesGiveKindsAndCodes) {
  struct Case {
    int kind, want_kind, identify;
  };
  // The last case asks for kind 3, which has no geometry class of its own here: the factory falls
  // back to a point, so both the kind and the solver code are those of kind 1.
  for (const Case& c : {Case{1, 1, 0}, Case{2, 2, 1}, Case{6, 6, 2}, Case{8, 8, 4}, Case{3, 1, 0}}) {
    std::unique_ptr<constraint::consGeometry_c> g(constraint::CreateGeometryObject(c.kind, impl));
    EXPECT_EQ(g->GetKind(), c.want_kind) << c.kind;
    EXPECT_EQ(constraint::FrustumGIdentify(g.get()), c.identify) << c.kind;
  }
  // Null gives 0, the same code as a point, so the result alone cannot tell the two apart.
  EXPECT_EQ(constraint::FrustumGIdentify(nullptr), 0);

  struct DimensionCase {
    int kind, solver_type;
  };
  // The solver type is the host kind less one, for example kind 4 gives 3. Each object is created
  // with subkind 2, but only kind 1 keeps it; the others report 0.
  for (const DimensionCase& c : {DimensionCase{1, 0}, DimensionCase{2, 1}, DimensionCase{4, 3}, DimensionCase{5, 4},
                                 DimensionCase{6, 5}, DimensionCase{7, 6}}) {
    std::unique_ptr<constraint::Dimension_c> d(constraint::CreateConstraintObject(c.kind, 2, impl));
    ASSERT_NE(d, nullptr) << c.kind;
    EXPECT_EQ(d->GetKind(), c.kind);
    EXPECT_EQ(constraint::FrustumDimensionType(d.get()), c.solver_type);
    EXPECT_EQ(d->GetSubKind(), c.kind == 1 ? 2 : 0);
  }
  // Kind 3 is a gap in the dimension kinds and yields null. A missing container also yields null
  // here, whereas the geometry factory still returns an object without one.
  EXPECT_EQ(constraint::CreateConstraintObject(3, 0, impl), nullptr);
  EXPECT_EQ(constraint::CreateConstraintObject(1, 0, nullptr), nullptr);
  EXPECT_EQ(constraint::FrustumDimensionType(nullptr), 0);
}

TEST_F(FrustumCallbacksTest, PositionCallbacksAskOnlyForTheirKind) {
  HostGeometry l;
  l.first = {1, 2, 0};
  l.second = {4, 6, 0};
  l.radius = 9;
  auto line = geometry(2, 5, 1, l);
  HostGeometry c;
  c.centre = {7, 8, 0};
  c.radius = 2.5;
  auto circle = geometry(6, 6, 0, c);
  HostGeometry p;
  p.first = {-3, 4, 0};
  auto pt = geometry(1, 7, 0, p);

  // Starting from -1 shows that the callback itself writes the zeros for an object of the wrong
  // kind, instead of leaving the output alone.
  double out[2] = {-1, -1};
  constraint::FrustumPointPoint(out, line.get());
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(log.geometry_queries, 0) << "a line never reaches the point query";
  EXPECT_EQ(constraint::FrustumCircleRadius(pt.get()), 0.0);
  EXPECT_EQ(constraint::FrustumCircleRadius(nullptr), 0.0);
  EXPECT_EQ(log.geometry_queries, 0);

  // The direction is second minus first, (4 - 1, 6 - 2) = (3, 4), and is not scaled to unit
  // length.
  constraint::FrustumLineDirection(out, line.get());
  EXPECT_EQ(out[0], 3.0);
  EXPECT_EQ(out[1], 4.0);
  constraint::FrustumLinePoint(out, line.get());
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 2.0);
  constraint::FrustumCircleCenter(out, circle.get());
  EXPECT_EQ(out[0], 7.0);
  EXPECT_EQ(out[1], 8.0);
  EXPECT_EQ(constraint::FrustumCircleRadius(circle.get()), 2.5);
  constraint::FrustumPointPoint(out, pt.get());
  EXPECT_EQ(out[0], -3.0);
  EXPECT_EQ(out[1], 4.0);
  // A null object also clears the output: the -3 left by the previous call becomes 0.
  constraint::FrustumCircleCenter(out, nullptr);
  EXPECT_EQ(out[0], 0.0);
  constraint::FrustumPointPoint(nullptr, pt.get());  // no output: nothing written, no crash
}

TEST_F(FrustumCallbacksTest, DirectedDistanceAnswersKnownSubkindsAndWritesDirection) {
  struct Case {
    int subkind, answer;
  };
  // Subkinds 1 and 3 are answered as themselves, while 5 and -1 fall back to 0. The direction is
  // written in every case, including the unknown subkinds.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{5, 0}, Case{-1, 0}}) {
    HostConstraint data;
    data.value = 12.5;
    data.direction = {0.6, 0.8, 0};
    auto d = dimension(1, c.subkind, 30, data);
    double direction[2] = {0, 0};
    EXPECT_EQ(constraint::FrustumDirectedDistance(d.get(), direction, nullptr), c.answer) << c.subkind;
    EXPECT_EQ(direction[0], 0.6);
    EXPECT_EQ(direction[1], 0.8);
    EXPECT_EQ(constraint::FrustumDimensionValue(d.get()), 12.5);
  }
  // Unlike the position callbacks, a null dimension leaves the direction as it was, so the
  // caller's 5 remains.
  double untouched[2] = {5, 5};
  EXPECT_EQ(constraint::FrustumDirectedDistance(nullptr, untouched, nullptr), 0);
  EXPECT_EQ(untouched[0], 5.0);
  EXPECT_EQ(constraint::FrustumDimensionValue(nullptr), 0.0);
}

TEST_F(FrustumCallbacksTest, TransformReachesHostAsFourByFourRecord) {
  auto pt = geometry(1, 3, 2, HostGeometry{});
  // A row-major 3 x 3 plane map: a quarter turn followed by a shift of (10, 20).
  const double matrix[9] = {0, -1, 10, 1, 0, 20, 0, 0, 1};
  constraint::FrustumTransform(matrix, pt.get());
  ASSERT_EQ(log.transforms.size(), 1u);
  EXPECT_EQ(log.transformed[0], std::make_pair(3, 2));
  // The shift moves from the third column to the fourth, and the z row and column stay zero,
  // including m[2][2], which is not set to 1.
  const double want[4][4] = {{0, -1, 0, 10}, {1, 0, 0, 20}, {0, 0, 0, 0}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(log.transforms[0].m[r][c], want[r][c]) << r << "," << c;
  }
  // Either pointer being null drops the call before the host, so the count stays at one.
  constraint::FrustumTransform(matrix, nullptr);
  constraint::FrustumTransform(nullptr, pt.get());
  EXPECT_EQ(log.transforms.size(), 1u);
}

TEST_F(FrustumCallbacksTest, AutomaticProposalsMapSolverTypes) {
  auto first = geometry(1, 4, 1, HostGeometry{});
  auto second = geometry(2, 9, 3, HostGeometry{});
  // Id 0 marks an object the host cannot name; a proposal involving it is not reported.
  auto nameless = geometry(1, 0, 0, HostGeometry{});
  // The host kind is the solver type plus one, so 7 arrives as 8. Type 19 has no host kind and is
  // still reported, as 0. The last two calls, with an unnamed and a null object, are dropped.
  constraint::FrustumAutomaticConstraint(7, nullptr, nullptr, first.get(), second.get(), nullptr, nullptr, 0, 0);
  constraint::FrustumAutomaticConstraint(19, nullptr, nullptr, first.get(), second.get(), nullptr, nullptr, 0, 0);
  constraint::FrustumAutomaticConstraint(0, nullptr, nullptr, first.get(), nameless.get(), nullptr, nullptr, 0, 0);
  constraint::FrustumAutomaticConstraint(0, nullptr, nullptr, nullptr, second.get(), nullptr, nullptr, 0, 0);
  EXPECT_EQ(log.auto_constraints, (std::vector<host_test::Report>{{4, 1, 9, 3, 8}, {4, 1, 9, 3, 0}}));

  // The same mapping holds for dimensions: 18 arrives as 19, and -1 as 0.
  constraint::FrustumAutomaticDimension(18, 2.0, nullptr, nullptr, first.get(), second.get(), nullptr, nullptr, 0, 0);
  constraint::FrustumAutomaticDimension(-1, 2.0, nullptr, nullptr, first.get(), second.get(), nullptr, nullptr, 0, 0);
  constraint::FrustumAutomaticDimension(0, 2.0, nullptr, nullptr, nameless.get(), second.get(), nullptr, nullptr, 0, 0);
  EXPECT_EQ(log.auto_dimensions, (std::vector<host_test::Report>{{4, 1, 9, 3, 19}, {4, 1, 9, 3, 0}}));
}

TEST_F(FrustumCallbacksTest, ErasedNodeReachesObjectByNodeKind) {
  auto pt = geometry(1, 3, 2, HostGeometry{});
  auto radius = dimension(4, 0, 40, HostConstraint{});
  // Neither call may reach the host: node kind 3 is not passed on even with a valid object, and
  // kind 0 needs an object.
  constraint::FrustumErasedNode(3, nullptr, pt.get());
  constraint::FrustumErasedNode(0, nullptr, nullptr);
  EXPECT_TRUE(log.erased.empty());
  // The node kind decides how the object is treated: 0 as geometry, 2 as a dimension. The
  // dimension is logged with type 0.
  constraint::FrustumErasedNode(0, nullptr, pt.get());
  constraint::FrustumErasedNode(2, nullptr, radius.get());
  EXPECT_EQ(log.erased, (std::vector<std::pair<int, int>>{{3, 2}, {40, 0}}));
  // Erasing a dimension node does more than notify the host: the container also queues that
  // constraint for removal, which is visible only through its 2D interface.
  auto* two_d = dynamic_cast<constraint::Constraint2DContainer_ci*>(impl);
  EXPECT_TRUE(two_d->IsConstraintRemovalQueued(40));
}

TEST_F(FrustumCallbacksTest, ObjectsWithoutContainerStaySilent) {
  std::unique_ptr<constraint::consGeometry_c> g(constraint::CreateGeometryObject(1, nullptr));
  constraint::Vector3D v{};
  double r = 0;
  EXPECT_EQ(g->QueryData(&v, &v, &v, &r, &v), 0);
  EXPECT_EQ(g->OnErased(), 0);
  EXPECT_EQ(g->Transform(constraint::Transform3D{}), 0);
  EXPECT_EQ(g->OnAutoConstraint(1, 1, 1), 0);
  EXPECT_EQ(g->GetNode(nullptr), 0);
  // Built directly, because the constraint factory returns null when it has no container.
  constraint::consDistance2D_ci d(nullptr, 1);
  EXPECT_EQ(d.QueryData(&r, &v), 0);
  EXPECT_EQ(d.OnErased(), 0);
  EXPECT_EQ(d.GetNode(nullptr), 0);
  EXPECT_EQ(d.GetRadiusNode(nullptr), 0);
}

TEST(FrustumRegistrationTest, RegisterFillsSlotsAndUnregisterEmptiesThem) {
  // The system is constructed in aligned local storage, so it is ended with
  // ZRV_delete_dimension_system and not with delete.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  constraint::RegisterFrustumFunctions(h);
  ZRV_frustum_function_table table{};
  ZRV_enquire_frustum_functions(h, &table);
  EXPECT_EQ(table.g_identify, &constraint::FrustumGIdentify);
  EXPECT_EQ(table.transform, &constraint::FrustumTransform);
  EXPECT_EQ(table.equation_derivative_value, &constraint::FrustumEquationDerivativeValue);
  EXPECT_EQ(table.parametric_period, &constraint::FrustumParametricPeriod);
  // Registration leaves this slot empty, so a filled table is not to be expected in full.
  EXPECT_EQ(table.pattern_2d_multipliers, nullptr);
  // These callbacks give fixed answers even when called with null arguments.
  EXPECT_EQ(constraint::FrustumEquationDerivativeValue(nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(constraint::FrustumOffsetOrientation(nullptr, nullptr), 2);
  EXPECT_EQ(constraint::FrustumParametricPeriod(nullptr), 1.0);

  constraint::UnregisterFrustumFunctions(h);
  // Enquiring again overwrites the filled table, so the nulls checked below come from the system.
  ZRV_enquire_frustum_functions(h, &table);
  // Walking the table as a plain array of function pointers covers every slot, not just those
  // named above.
  const auto* slots = reinterpret_cast<void (**)()>(&table);
  for (int i = 0; i < ZRV_FRUSTUM_SLOT_COUNT; ++i) EXPECT_EQ(slots[i], nullptr) << "slot " << i;
  constraint::RegisterFrustumFunctions(nullptr);
  constraint::UnregisterFrustumFunctions(nullptr);
  ZRV_delete_dimension_system(h);
}

TEST(FrustumDebugMessageTest, PrintsBothTexts) {
  testing::internal::CaptureStdout();
  constraint::FrustumDebugMessage(0, "needs", "pattern_2d_multipliers");
  constraint::FrustumDebugMessage(0, nullptr, nullptr);
  // Null texts print as empty strings, but the separating spaces stay, which is why the second
  // message ends in two spaces.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "*** Frustum debug message: needs pattern_2d_multipliers\nstop testing\n"
            "*** Frustum debug message:  \nstop testing\n");
}

}  // namespace
