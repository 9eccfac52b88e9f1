/*
 * Tests the ZRV_ callback wrappers, through which the library asks the application for geometry or
 * hands results back to it. A test typically builds a System, adjusts the fake application's
 * function table, registers it and then calls wrappers directly with the system's context. Results
 * are read from the return value, from the fake's records and from the journal text. Table slots
 * are set before register_with, and the journal is attached before the calls whose lines are
 * inspected. Filled slots, empty slots, a throwing callback and the transform callbacks are
 * covered.
 */
#include "interface/callback_wrappers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"

namespace {

// Owns one dimension system built by placement new in its own aligned buffer, so no heap
// allocation holds the object itself. It is released through ZRV_delete_dimension_system rather
// than by a delete expression, which would be wrong for this memory.
struct System {
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = new (memory) ZRV_dimension_system();
  ~System() { ZRV_delete_dimension_system(h); }
  ZRV2_manager_globals* context() const { return h->manager->context; }
};

// Strips the call number and the indentation in front of a masked line.
std::string body(const std::string& line) {
  // For "   12 ZRV_x ( %P )", i is 3 and j is 5, so the text from index 6 is returned. A line with
  // no space after its first word gives j = npos; j + 1 then wraps to 0 and the whole line comes
  // back.
  const std::size_t i = line.find_first_not_of(' ');
  const std::size_t j = line.find(' ', i);
  return line.substr(j + 1);
}
int indent(const std::string& line) { return static_cast<int>(line.find_first_not_of(' ')); }

TEST(CallbackWrappersTest, FakeApplicationAnswersGeometryQueries) {
  System sys;
  zrv_test::FakeApplication app;
  app.register_with(sys.h);
  auto* p = app.add_point(1.5, -2.0);
  auto* l = app.add_line(0.0, 1.0, 3.0, 4.0);
  auto* c = app.add_circle(2.0, 3.0, 4.5);
  auto* d = app.add_dimension(ZRV_DISTANCE, 10.0, p, l);
  ZRV2_manager_globals* ctx = sys.context();
  EXPECT_EQ(ZRV_g_identify(p, ctx), ZRV_POINT);
  EXPECT_EQ(ZRV_g_identify(l, ctx), ZRV_LINE);
  EXPECT_EQ(ZRV_g_identify(c, ctx), ZRV_CIRCLE);
  double v[2];
  ZRV_point_point(v, p, ctx);
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], -2.0);
  ZRV_line_direction(v, l, ctx);
  // The line was added with direction (3, 4), of length 5, so the unit direction answered is (3/5,
  // 4/5).
  EXPECT_DOUBLE_EQ(v[0], 0.6);
  EXPECT_DOUBLE_EQ(v[1], 0.8);
  EXPECT_EQ(ZRV_circle_radius(c, ctx), 4.5);
  EXPECT_EQ(ZRV_dimension_type(d, ctx), ZRV_DISTANCE);
  EXPECT_EQ(ZRV_dimension_value(d, ctx), 10.0);
  EXPECT_EQ(ZRV_dimension_point(v, d, p, ctx), 0);
  ZRV_set_radius(5.0, c, ctx);
  EXPECT_EQ(c->radius, 5.0);
  ZRV_g_status(G_UNKNOWN, G_WELL_DEFINED, p, ctx);
  ZRV_erased_node(ZRV_G_NODE, nullptr, p, ctx);
  ASSERT_EQ(app.g_statuses.size(), 1u);
  EXPECT_EQ(app.g_statuses[0].new_status, G_WELL_DEFINED);
  ASSERT_EQ(app.erased.size(), 1u);
  EXPECT_TRUE(app.missing_functions().empty());
}

TEST(CallbackWrappersTest, EmptySlotIsReportedAndAnswersNeutrally) {
  System sys;
  zrv_test::FakeApplication app;
  app.table().circle_radius = nullptr;
  app.table().ellipse_center = nullptr;
  app.register_with(sys.h);
  auto* c = app.add_circle(0.0, 0.0, 3.0);
  // Non-zero starting values make it visible that the wrapper leaves the output array untouched
  // when the slot is empty.
  double v[2] = {4.0, 5.0};
  EXPECT_EQ(ZRV_circle_radius(c, sys.context()), 0.0);
  ZRV_ellipse_center(v, c, sys.context());  // never a call through a null pointer
  EXPECT_EQ(v[0], 4.0);
  EXPECT_EQ(v[1], 5.0);
  const auto missing = app.missing_functions();
  ASSERT_EQ(missing.size(), 2u);
  // The names are expected in the order in which the empty slots were called.
  EXPECT_EQ(missing[0], "ZRV_circle_radius");
  EXPECT_EQ(missing[1], "ZRV_ellipse_center");
  EXPECT_EQ(app.debug_messages[0].kind, ZRV_DEBUG_MESSAGE_UNREGISTERED_FRUSTUM_FUNCTION);
}

TEST(CallbackWrappersTest, JournalShowsDefaultsMissingSlotsAndNesting) {
  System sys;
  zrv_test::FakeApplication app;
  app.table().g_identify = nullptr;
  app.register_with(sys.h);
  zrv_test::JournalCapture journal;
  journal.attach(sys.h);
  auto* c = app.add_circle(0.0, 0.0, 3.0);
  ZRV2_manager_globals* ctx = sys.context();

  EXPECT_EQ(ZRV_circle_allow_zero_radius(c, ctx), ZRV_ALLOW_ZERO_RADIUS_DEFAULT);
  auto lines = journal.masked_lines();
  ASSERT_EQ(lines.size(), 3u) << journal.masked();
  EXPECT_EQ(body(lines[0]), "ZRV_circle_allow_zero_radius ( %P )");
  // Compared whole, without body(): this note carries no call number, and body() would cut off its
  // leading "#".
  EXPECT_EQ(lines[1], "# No function registered - using default.");
  EXPECT_EQ(body(lines[2]), "ZRV_circle_allow_zero_radius ( %P ) : ZRV_ALLOW_ZERO_RADIUS_DEFAULT (T)");

  journal.clear();
  EXPECT_EQ(ZRV_g_identify(c, ctx), 0);
  // The report comes first (its long lines are broken with a backslash), then the call itself. Where
  // the breaks fall depends on the width of the call number, so the report is read with them joined.
  std::string report = journal.masked();
  // Removes the backslash and the newline together. The search resumes at the same position
  // because the following text has moved up into it.
  for (std::size_t at = report.find("\\\n"); at != std::string::npos; at = report.find("\\\n", at)) report.erase(at, 2);
  EXPECT_NE(report.find("ZRV_integration_debug_message ( %P ZRV_DEBUG_MESSAGE_UNREGISTERED_FRUSTUM_FUNCTION "
                        "\"unregistered"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\"ZRV_g_identify\" )"), std::string::npos) << report;
  lines = journal.masked_lines();
  ASSERT_GE(lines.size(), 2u);
  // Counted from the end, because the number of lines taken by the report in front varies with
  // where it is broken.
  EXPECT_EQ(body(lines[lines.size() - 2]), "ZRV_g_identify ( %P )");
  // The neutral answer 0 is journalled under the enum name ZRV_POINT, so this line alone does not
  // tell an empty slot from a real point.
  EXPECT_EQ(body(lines.back()), "ZRV_g_identify ( %P ) : ZRV_POINT (T)");

  // A callback made inside an interface call is one level deeper, between its lines: registering a
  // deprecated pair reports from inside the registration.
  journal.clear();
  app.table().abort = [] { return 0; };
  app.register_with(sys.h);
  lines = journal.masked_lines();
  ASSERT_GE(lines.size(), 4u) << journal.masked();
  EXPECT_EQ(indent(lines.front()), 0);
  EXPECT_NE(lines.front().find("ZRV_register_frustum_functions"), std::string::npos);
  // The scan stops at lines.size() when no report exists. The assertion below then fails, and it
  // also demands at least one line after the report, so that the report is truly enclosed.
  std::size_t report_line = 0;
  while (report_line < lines.size() && lines[report_line].find("ZRV_integration_debug_message") == std::string::npos)
    ++report_line;
  ASSERT_LT(report_line, lines.size() - 1) << journal.masked();
  // One level of nesting is four spaces.
  EXPECT_EQ(indent(lines[report_line]), 4) << journal.masked();
  EXPECT_EQ(indent(lines.back()), 0);
  EXPECT_NE(lines.back().find(": TRUE (T)"), std::string::npos);
  double v[2];

  // With callback journalling off, no callback lines, but call numbers still advance.
  journal.clear();
  ctx->journal_callbacks = 0;
  ZRV_set_option(sys.h, ZRV_OP_ABORT_OFF);
  ZRV_point_point(v, c, ctx);
  ZRV_set_option(sys.h, ZRV_OP_ABORT_OFF);
  lines = journal.masked_lines();
  ASSERT_EQ(lines.size(), 4u) << journal.masked();
  // Each ZRV_set_option call writes an opening and a closing line, so lines[0] and lines[2] open
  // the two calls. The silent ZRV_point_point between them still takes a number: n, n + 1, n + 2.
  // std::stoi reads just the leading number.
  EXPECT_EQ(std::stoi(lines[2]), std::stoi(lines[0]) + 2);
}

TEST(CallbackWrappersTest, ScalingCentreDefaultFollowsTheOption) {
  System sys;
  // An arbitrary non-null address, never dereferenced here; it lets the null check below prove
  // that the wrapper wrote the output.
  ZRV2_g_node* centre = reinterpret_cast<ZRV2_g_node*>(&sys);
  EXPECT_EQ(ZRV_scaling_centre(nullptr, &centre, sys.context()), ZRV_SCALING_CENTRE_DEFAULT);
  EXPECT_EQ(centre, nullptr);
  ZRV_set_option(sys.h, ZRV_OP_SCALING_CENTRE_ORIGIN);
  EXPECT_EQ(ZRV_scaling_centre(nullptr, &centre, sys.context()), ZRV_SCALING_CENTRE_ORIGIN);
}

TEST(CallbackWrappersTest, UndoRegenerateDefaultWarnsAtEveryCall) {
  System sys;
  zrv_test::FakeApplication app;
  app.register_with(sys.h);
  EXPECT_EQ(ZRV_parametric_undo_regenerate(nullptr, sys.context()), 0);
  EXPECT_EQ(ZRV_parametric_undo_regenerate(nullptr, sys.context()), 0);
  // Two calls give two messages, so the warning is not limited to the first use.
  ASSERT_EQ(app.debug_messages.size(), 2u);
  EXPECT_EQ(app.debug_messages[1].text1, "Warning! Frustum function parametric_undo_regenerate not registered");
  EXPECT_EQ(app.debug_messages[1].text2, "move and evaluate may fail.\n");
}

// Stands in for an application callback that fails; the exception has to travel out through the
// wrapper that called it.
void throwing_g_status(int, int, void*) { throw std::runtime_error("application failed"); }

TEST(CallbackWrappersTest, ApplicationExceptionPassesAfterDepthIsRestored) {
  System sys;
  zrv_test::FakeApplication app;
  app.table().g_status = throwing_g_status;
  app.register_with(sys.h);
  zrv_test::JournalCapture journal;
  journal.attach(sys.h);
  R8K_journal_file* file = sys.context()->journal();
  ASSERT_NE(file, nullptr);
  // Read before the call, so the check after the throw compares with the same file's own starting
  // depth. A level left open would indent later journal lines too far.
  const int depth = file->depth();
  EXPECT_THROW(ZRV_g_status(0, 1, nullptr, sys.context()), std::runtime_error);
  EXPECT_EQ(file->depth(), depth);
}

}  // namespace

#include "foundation/values/transform_2d.h"

namespace {

TEST(CallbackWrappersTest, TransformReachesTheApplicationAsAMatrix) {
  System sys;
  zrv_test::FakeApplication app;
  app.register_with(sys.h);
  auto* p = app.add_point(1.0, 0.0);
  auto* l = app.add_line(0.0, 0.0, 1.0, 0.0);
  ZRV2_transform_2d t;
  t.set_identity();
  t.set_translation(ZRV2_vector_2d{2.0, 3.0});
  ZRV_transform(t, p, sys.context());
  // The point (1, 0) moved by (2, 3) lands at (3, 3).
  EXPECT_NEAR(p->x, 3.0, 1e-12);
  EXPECT_NEAR(p->y, 3.0, 1e-12);
  ASSERT_EQ(app.transforms.size(), 1u);
  EXPECT_EQ(app.transforms[0].matrix[8], 1.0);

  ZRV2_transform_2d r;
  r.set_identity();
  // atan2(1, 0) is a quarter turn, pi / 2.
  r.set_rotation(std::atan2(1.0, 0.0));
  ZRV_transform(r, l, sys.context());
  // The direction turned by a quarter turn one way or the other; its length stays 1.
  EXPECT_NEAR(std::fabs(l->dy), 1.0, 1e-12);
  EXPECT_NEAR(l->dx, 0.0, 1e-12);

  // A relative transform that the application leaves to the identity does not touch the record.
  ZRV2_transform_2d rel;
  rel.set_identity();
  rel.set_translation(ZRV2_vector_2d{5.0, 5.0});
  EXPECT_EQ(ZRV_relative_transform_transform(rel, p, sys.context()), ZRV_RELATIVE_TRANSFORM_IDENTITY);
  double m[9];
  rel.to_matrix(m, 1e-11, 1e-8, nullptr, nullptr, nullptr);
  // The x translation sits at index 2, the end of the first row of the 3 x 3 matrix, and is still
  // 5 after the call.
  EXPECT_EQ(m[2], 5.0);
}

}  // namespace
