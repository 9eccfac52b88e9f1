// Two variables tied by one linear equation and by nothing else, solved through the ZRV_ functions:
// one of them takes the equation as its source and the other stays free at its start value. Neither
// may take the equation back in turn (each such step re-queued the other, so the resolve loop ran to
// its round budget and left both unsolved). The test reads the values the application hears.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

struct AppVariable {
  double value = 0.0;
};

double start_value(void* v) { return static_cast<AppVariable*>(v)->value; }
void new_value(double value, void* v) { static_cast<AppVariable*>(v)->value = value; }

}  // namespace

// x - y + c = 0 from starts that miss it: the resolve loop ends without running into its round
// budget, the equation holds, one of the two kept its start value, and both variables report
// themselves solved.
TEST(SharedEquationVariablesTest, OneVariableTakesTheEquationAndTheOtherStaysFree) {
  struct Case {
    double x, y, constant;
  };
  const Case cases[] = {{10.0, -7.0, -1.0}, {0.3, 0.6, 0.0}, {-2.5, 4.0, 3.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " c " << c.constant);
    zrv_test::FakeApplication app;
    app.table().variable_start_value = start_value;
    app.table().variable_new_value = new_value;
    alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
    ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    AppVariable x{c.x}, y{c.y};
    ZRV2_g_node* const nx = ZRV_add_v(h, &x);
    ZRV2_g_node* const ny = ZRV_add_v(h, &y);
    ASSERT_NE(nx, nullptr);
    ASSERT_NE(ny, nullptr);
    ZRV2_e_node* const e = ZRV_add_e_value(h, c.constant);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ZRV_add_v_to_e_value(h, 1.0, e, nx), 1);
    EXPECT_EQ(ZRV_add_v_to_e_value(h, -1.0, e, ny), 1);
    ZRV2_g_node* const all[] = {nx, ny};
    testing::internal::CaptureStderr();
    ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings.find("round budget"), std::string::npos) << warnings;
    EXPECT_NEAR(x.value - y.value + c.constant, 0.0, 1e-9);
    EXPECT_TRUE(std::fabs(x.value - c.x) < 1e-12 || std::fabs(y.value - c.y) < 1e-12)
        << "x " << x.value << " y " << y.value;
    for (ZRV2_g_node* n : all) {
      const int status = ZRV_status_v(h, n);
      EXPECT_TRUE(status == G_WELL_DEFINED || status == G_UNDER_DEFINED) << status;
    }
    ZRV_delete_dimension_system(h);
  }
}
