// The freedom analysis of constraints whose ends sit on an ellipse by a help point: the help
// parameter is a freedom of its own, and its condition (the foot of the normal, or the touching
// point) is a row of its own, so the analysis finds as many free motions as the sketch keeps.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

// Constraints on an ellipse take their help point near the end of its major axis.
int ellipse_parameter(void*, void*, double* t) {
  *t = 0.1;
  return ZRV_ELLIPSE_PARAMETER_PARAMETER;
}

struct Case {
  const char* name;
  int type;  // the constraint between the ellipse and the other geometry
  bool fixed_ellipse;
  bool line;    // the other geometry is a line, else a point
  double x, y;  // where the other geometry starts (a point, or a point of the line)
  double value;
  double help_x, help_y;  // the help point on the ellipse
};

// The generation codes of the sketch (one per partition), after one solve has placed the help point
// and the help parameter's node has been asked for.
std::vector<int> generation_codes(const Case& c) {
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  zrv_test::install_ellipse_callbacks(app);
  app.enable_dimension_parameters();
  app.table().ellipse_dimension_parameter = ellipse_parameter;
  app.register_with(h);
  // Centre (0, 0), major radius 4 along x, minor radius 2.
  zrv_test::FakeGeometry* const ellipse = zrv_test::add_ellipse(app, 0, 0, 1, 0, 4.0, 2.0);
  ZRV2_g_node* const e = ZRV_add_g(h, ellipse);
  if (c.fixed_ellipse) ZRV_fix(h, e);
  zrv_test::FakeGeometry* const other = c.line ? app.add_line(c.x, c.y, 1.0, 0.02) : app.add_point(c.x, c.y);
  ZRV2_g_node* const o = ZRV_add_g(h, other);
  zrv_test::FakeDimension* const dimension = app.add_dimension(c.type, c.value, ellipse, other);
  dimension->has_help_point = true;
  dimension->help_point[0] = c.help_x;
  dimension->help_point[1] = c.help_y;
  dimension->has_parameters = true;
  ZRV2_d_node* const d = ZRV_add_d(h, dimension, e, o);
  ZRV2_g_node* nodes[2] = {e, o};
  ZRV_evaluate(h, 2, nodes, ZRV_STANDARD_SOLVE);
  EXPECT_NE(ZRV_parameter_node(h, nullptr, e, d), nullptr) << c.name;
  int* const raw = ZRV2_test_FO_generation(h);
  std::vector<int> codes;
  if (raw != nullptr) codes.assign(raw + 1, raw + raw[0]);
  ZRV2_delete_int_array(raw);
  ZRV_delete_dimension_system(h);
  zrv_test::ellipse_minor_radii().clear();
  return codes;
}

}  // namespace

TEST(FoaHelpPointTest, HelpPointConstraintsOnAnEllipseKeepTheFreeMotions) {
  const Case cases[] = {
      {"point at a distance from a fixed ellipse", ZRV_DISTANCE, true, false, 5.1, 0.3, 1.0, 4.0, 0.0},
      {"point on a fixed ellipse", ZRV_COINCIDENT, true, false, 4.1, 0.3, 0.0, 4.0, 0.0},
      {"point at a distance from a free ellipse", ZRV_DISTANCE, false, false, 5.1, 0.3, 1.0, 4.0, 0.0},
      {"point on a free ellipse", ZRV_COINCIDENT, false, false, 4.1, 0.3, 0.0, 4.0, 0.0},
      {"line touching a fixed ellipse", ZRV_TANGENT, true, true, 0.0, 2.1, 0.0, 0.0, 2.0},
  };
  for (const Case& c : cases) {
    const std::vector<int> codes = generation_codes(c);
    ASSERT_FALSE(codes.empty()) << c.name;
    for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0) << c.name << ", partition " << i + 1;
  }
}
