// The internal TANGENT that supports a recognised tangency: it measures its own error between its
// ends where a plain TANGENT answers 0, and counts as a plain TANGENT everywhere else.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/value_holders.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"
#include "prune/tangent_support_d_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class TangentSupportTest : public ::testing::Test {
 protected:
  TangentSupportTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~TangentSupportTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_idimension_system* root() const { return h->manager->root_system; }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// A circle of radius 2 at the origin and the line y = c: the support measures what a plain TANGENT
// dimension between them measures with the same alignment, zero only when the line touches.
TEST_F(TangentSupportTest, MeasuresTheTangencyWhereAPlainConstraintAnswersZero) {
  const double offsets[] = {2.5, 2.0, 1.25};
  for (const double c : offsets) {
    zrv_test::FakeGeometry* const gz = app.add_circle(0, 0, 2);
    zrv_test::FakeGeometry* const gl = app.add_line(-1, c, 1, 0);
    ZRV2_g_node* const z = ZRV_add_g(h, gz);
    ZRV2_g_node* const l = ZRV_add_g(h, gl);
    ZRV2_d_node* const plain = ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, gz, gl), z, l);
    ASSERT_NE(plain, nullptr);
    auto* const support = new ZRV2_tangent_support_d_node(new ZRV2_help_point_dimension(static_cast<int>(TANGENT)), z,
                                                          l, &root()->internal_d_list);
    support->alignment = plain->alignment;

    double own = -1.0, reference = -1.0, base = -1.0;
    EXPECT_EQ(support->directed_error(&own, nullptr, nullptr), 1);
    EXPECT_EQ(plain->constraint_error(&reference, 0, 0, 0), 1);
    EXPECT_EQ(plain->ZRV2_d_node::directed_error(&base, nullptr, nullptr), 0);
    EXPECT_NEAR(own, reference, 1e-12) << c;
    // The gap between the line and the circle, measured here.
    EXPECT_NEAR(std::fabs(own), std::fabs(c - 2.0), 1e-9) << c;

    // A plain TANGENT standing in through the support measures through it.
    plain->proxy = support;
    double through = -1.0;
    EXPECT_EQ(plain->constraint_error(&through), 1);
    EXPECT_NEAR(through, own, 1e-12);
    plain->proxy = nullptr;

    // Collected as a TANGENT of the circle like the plain one.
    ZRV2_stack<ZRV2_h_node> tangents;
    z->collect_constraints_of_kind(TANGENT, tangents);
    bool found_support = false, found_plain = false;
    for (std::size_t i = 0; i < tangents.count(); ++i) {
      found_support = found_support || tangents.at(i)->node() == support;
      found_plain = found_plain || tangents.at(i)->node() == plain;
    }
    EXPECT_TRUE(found_support);
    EXPECT_TRUE(found_plain);
    EXPECT_EQ(support->kind, TANGENT);

    ZRV_erase_g(h, l);
    ZRV_erase_g(h, z);
  }
}
