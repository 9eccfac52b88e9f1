// Copying one conic's definition onto another (type, shape, rho range and rho), as a released
// symmetry between two conics on mirrored control points leaves it to the conics.

#include <gtest/gtest.h>

#include <new>

#include "geometry/curves/conic.h"
#include "nodes/geometry/conic_definition_copy.h"
#include "nodes/geometry/conic_g_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

class ConicDefinitionCopyTest : public ::testing::Test {
 protected:
  ConicDefinitionCopyTest() { app.register_with(handle); }
  ~ConicDefinitionCopyTest() override { ZRV_delete_dimension_system(handle); }

  ZRV2_conic_g_node* add(int type, int shape, double rho, double x0) {
    double cps[6] = {x0, 0, x0 + 1, 2, x0 + 2, 0};
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_VECTORS;
    r.mask |= type == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER ? ZRV_CONIC_SHAPE : ZRV_CONIC_BEZIER_RHO;
    r.type = type;
    r.shape = shape;
    r.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
    r.rho = rho;
    r.cp_n = 3;
    r.cp_vectors = cps;
    int status = -1;
    ZRV2_conic_g_node* const node = zrv2_as_conic_node(ZRV_add_conic_g(handle, app.add_point(0, 0), &r, &status));
    EXPECT_NE(node, nullptr) << status;
    return node;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
};

// The second conic ends with the first one's definition, whatever it had; its control points stay.
TEST_F(ConicDefinitionCopyTest, SecondConicTakesTheFirstOnesDefinition) {
  struct Case {
    const char* name;
    int type;
    int shape;
    double rho;
  };
  for (const Case& c : {Case{"fixed rho, elliptic", ZRV_CONIC_TYPE_FIXED_RHO_BEZIER, 0, 0.3},
                        Case{"fixed shape, parabola", ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, ZRV_CONIC_SHAPE_PARABOLA, 0.0},
                        Case{"free rho, hyperbolic", ZRV_CONIC_TYPE_BEZIER, 0, 0.8}}) {
    SCOPED_TRACE(c.name);
    ZRV2_conic_g_node* const first = add(c.type, c.shape, c.rho, -3.0);
    ZRV2_conic_g_node* const second = add(ZRV_CONIC_TYPE_BEZIER, 0, 0.45, 1.0);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    ZRV2_conic* const a = first->conic_geometry();
    ZRV2_conic* const b = second->conic_geometry();
    ZRV2_vector_2d before;
    b->conic_control_point(before, 1, 0);
    // Two free-rho conics count as one definition whatever their rho; the copy still moves rho over.
    if (c.type != ZRV_CONIC_TYPE_BEZIER) {
      EXPECT_FALSE(second->same_definition(first));
    }
    EXPECT_EQ(zrv2_copy_conic_definition(first, second), 1);
    EXPECT_TRUE(second->same_definition(first));
    EXPECT_EQ(b->conic_type(), a->conic_type());
    EXPECT_EQ(b->conic_shape(), a->conic_shape());
    EXPECT_DOUBLE_EQ(b->conic_rho(), a->conic_rho());
    double low_a = 0, high_a = 0, low_b = 0, high_b = 0;
    a->conic_rho_range(low_a, high_a);
    b->conic_rho_range(low_b, high_b);
    EXPECT_DOUBLE_EQ(low_b, low_a);
    EXPECT_DOUBLE_EQ(high_b, high_a);
    ZRV2_vector_2d after;
    b->conic_control_point(after, 1, 0);
    EXPECT_DOUBLE_EQ(after.x, before.x);
    EXPECT_DOUBLE_EQ(after.y, before.y);
  }
}

// Nothing changes for a missing geometry, one that is not a conic, or one conic given twice.
TEST_F(ConicDefinitionCopyTest, RefusesWhatIsNoPairOfConics) {
  ZRV2_conic_g_node* const conic = add(ZRV_CONIC_TYPE_FIXED_RHO_BEZIER, 0, 0.3, 0.0);
  ASSERT_NE(conic, nullptr);
  ZRV2_g_node* const point = ZRV_add_g(handle, app.add_point(1, 1));
  EXPECT_EQ(zrv2_copy_conic_definition(nullptr, conic), 0);
  EXPECT_EQ(zrv2_copy_conic_definition(conic, nullptr), 0);
  EXPECT_EQ(zrv2_copy_conic_definition(point, conic), 0);
  EXPECT_EQ(zrv2_copy_conic_definition(conic, point), 0);
  EXPECT_EQ(zrv2_copy_conic_definition(conic, conic), 0);
  EXPECT_EQ(conic->conic_geometry()->conic_type(), ZRV_CONIC_TYPE_FIXED_RHO_BEZIER);
  EXPECT_DOUBLE_EQ(conic->conic_geometry()->conic_rho(), 0.3);
}

}  // namespace
