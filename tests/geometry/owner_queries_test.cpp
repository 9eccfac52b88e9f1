/*
 * Calls the zrv2_dispatch_* functions and checks which side answers, the application's callbacks
 * or the installed provider, and what comes back when neither can be asked. A dispatcher picks the
 * side from a profile flag, from the handles a geometry carries or from its regenerated state, so
 * the tests build geometries with one handle, the other or both. Evidence is gathered in the
 * application's recorded reports, in provider.calls and in callback_log(); these lists are
 * compared exactly, so adding or reordering a dispatch in a test changes its expectations. The two
 * sides mostly give different numbers for the same question, which lets a returned value show its
 * origin. Most tests call register_app() first, and install_provider() where the provider should
 * take part.
 */
#include "geometry/queries/owner_queries.h"

#include <gtest/gtest.h>

#include "geometry/queries/abort_poll.h"
#include "interface/callback_wrappers.h"
#include "owner_fixture.h"

namespace zrv_test {
namespace {

// Extra application callbacks, answering from small globals and logging their calls.
int g_inversion_answer = 0;
// The answer comes from a global because the callback is a plain function pointer and cannot
// capture anything from the test that sets it.
int cb_allow_inversion(void* g) {
  callback_log().push_back("circle_allow_inversion " + handle_text(g));
  return g_inversion_answer;
}
// Logs just the first handle and the proposal. The result is fixed at ZRV_ZD_POINTS, so the log,
// not the result, tells this callback from a provider that also chose points.
int cb_zero_diamond(void* g1, void*, void*, void*, int proposal) {
  callback_log().push_back("resolve_zero_diamond " + handle_text(g1) + " " + std::to_string(proposal));
  return ZRV_ZD_POINTS;
}
// Writes a weight as well as returning a decision. The provider route gives a decision without a
// weight, so a weight of 0.5 proves that this callback ran.
int cb_transform_bias(void* g, double* weight) {
  callback_log().push_back("g_transform_bias " + handle_text(g));
  *weight = 0.5;
  return ZRV_TRANSFORM_BIAS_CHANGE;
}
// The provider's period for a regenerated curve is 6.0, so 2.0 identifies this callback.
double cb_period(void* g) {
  callback_log().push_back("parametric_period " + handle_text(g));
  return 2.0;
}
int cb_undo_regenerate(void* g) {
  callback_log().push_back("parametric_undo_regenerate " + handle_text(g));
  return 1;
}
// Both handles go into the log, so an exchange of offset and base would show there even though the
// distance is fixed.
double cb_offset_distance(void* offset, void* base) {
  callback_log().push_back("offset_distance " + handle_text(offset) + " " + handle_text(base));
  return 1.25;
}
void cb_update_offset(void* offset, void*, int, double, int) {
  callback_log().push_back("update_offset_data " + handle_text(offset));
}
// Fills in the type alone and returns 0. The provider's extension gives type 5 and returns 1, so
// the pair 9 and 0 marks this route.
int cb_extension_data(int* type, int*, int*, void* g, int end) {
  callback_log().push_back("parametric_extension_data " + handle_text(g) + " " + std::to_string(end));
  *type = 9;
  return 0;
}
int g_alignment_answer = 0;
// Keeps no log. The alignment test therefore relies on the returned value and sets the provider to
// the same answer before asking.
int cb_alignment(void*) { return g_alignment_answer; }
// The two sides differ, so a dispatcher that swapped its outputs would be caught.
void cb_half_space(void*, void* g1, void* g2, int* s1, int* s2) {
  callback_log().push_back("dimension_half_space " + handle_text(g1) + " " + handle_text(g2));
  *s1 = ZRV_HALF_SPACE_LEFT;
  *s2 = ZRV_HALF_SPACE_RIGHT;
}
// Writes through both pointers without a check. One test asks with a null second output, so the
// dispatcher has to hand this callback a real place to write for it.
void cb_ed_half_space(void*, void*, void*, int* s1, int* s2) {
  callback_log().push_back("equal_distance_half_space");
  *s1 = *s2 = ZRV_HALF_SPACE_RIGHT;
}
double cb_dimension_parameter(void*, void*) { return 0.25; }
int cb_residual(void*, double* r) {
  callback_log().push_back("equation_residual");
  *r = 0.125;
  return ZRV_EQUATION_OK;
}
// Logs the numbers as they arrive, after any mapping by the status version, so the text shows what
// the application is really told.
void cb_e_status(int o, int n, void*) {
  callback_log().push_back("e_status " + std::to_string(o) + "->" + std::to_string(n));
}
void cb_p_status(int o, int n, void*) {
  callback_log().push_back("p_status " + std::to_string(o) + "->" + std::to_string(n));
}
// Leaves the node output alone, which allows the test to pass null for it.
int cb_scaling_centre(void* g, ZRV2_g_node**) {
  callback_log().push_back("scaling_centre " + handle_text(g));
  return ZRV_SCALING_CENTRE_SPECIFIED;
}

// Adds the callbacks that need logging or a chosen answer to the application's table. The
// constructor runs before the test body, so the slots are filled before the body registers the
// application.
class OwnerQueriesTest : public OwnerFixture {
 protected:
  OwnerQueriesTest() {
    ZRV_frustum_function_table& t = app.table();
    t.circle_allow_inversion = cb_allow_inversion;
    t.resolve_zero_diamond = cb_zero_diamond;
    t.g_transform_bias = cb_transform_bias;
    t.parametric_period = cb_period;
    t.parametric_undo_regenerate = cb_undo_regenerate;
    t.offset_distance = cb_offset_distance;
    t.update_offset_data = cb_update_offset;
    t.parametric_extension_data = cb_extension_data;
    t.dimension_alignment = cb_alignment;
    t.dimension_half_space = cb_half_space;
    t.equal_distance_half_space = cb_ed_half_space;
    t.dimension_parameter = cb_dimension_parameter;
    t.equation_residual = cb_residual;
    t.e_status = cb_e_status;
    t.p_status = cb_p_status;
    t.scaling_centre = cb_scaling_centre;
    // The two answers are globals and outlive a test, so they are reset here; otherwise a value
    // left by one test would leak into the next.
    g_inversion_answer = 0;
    g_alignment_answer = 0;
  }
};

// ---- Rule 1 -------------------------------------------------------------------------------------

TEST_F(OwnerQueriesTest, PositionQueriesReachTheChosenSide) {
  register_app();
  FakeGeometry* p = app.add_point(1.5, -2.0, "P");
  FakeGeometry* l = app.add_line(0.0, 0.0, 3.0, 4.0, "L");
  FakeGeometry* c = app.add_circle(2.0, 3.0, 4.5, "C");
  ZRV2_manager_globals* ctx = context();

  // No provider: the application answers through the wrappers.
  double v[2] = {0.0, 0.0};
  zrv2_dispatch_point_point(v, p, 0, ctx);
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], -2.0);
  // The line was added with direction (3, 4) of length 5, and the answer is the unit vector (3/5,
  // 4/5).
  zrv2_dispatch_line_direction(v, l, 0, ctx);
  EXPECT_DOUBLE_EQ(v[0], 0.6);
  EXPECT_DOUBLE_EQ(v[1], 0.8);
  zrv2_dispatch_circle_center(v, c, 0, ctx);
  EXPECT_EQ(v[0], 2.0);
  EXPECT_EQ(zrv2_dispatch_circle_radius(c, 0, ctx), 4.5);
  EXPECT_EQ(zrv2_dispatch_g_identify(l, 0, ctx), ZRV_LINE);

  // With the profile flag the provider answers with the same handle; the application is not asked.
  install_provider();
  // Only the address of the integer matters: it serves as an opaque handle that the provider knows
  // by the name "H". It is no FakeGeometry, so it must not reach an application callback that
  // casts its handle.
  int token = 0;
  provider.name(&token, "H");
  zrv2_dispatch_line_point(v, &token, 1, ctx);
  // The provider's line point (7, 8) and radius 9.5 match nothing added to the application above,
  // so they can only have come from the provider.
  EXPECT_EQ(v[0], 7.0);
  EXPECT_EQ(v[1], 8.0);
  EXPECT_EQ(zrv2_dispatch_circle_radius(&token, 1, ctx), 9.5);
  EXPECT_EQ(zrv2_dispatch_g_identify(&token, 1, ctx), 1);
  zrv2_dispatch_circle_inverted(&token, 1, ctx);
  // The inversion report returns nothing, so its entry here is the sole proof that it arrived. The
  // exact list also shows one provider call for each dispatch, in order.
  EXPECT_EQ(provider.calls,
            (std::vector<std::string>{"line_point H", "circle_radius H", "g_identify H", "circle_inverted H"}));
  EXPECT_TRUE(app.missing_functions().empty());
}

TEST_F(OwnerQueriesTest, DimensionValueSuccessOutputOnlyOnTheProviderRoute) {
  register_app();
  install_provider();
  FakeGeometry* p = app.add_point(0.0, 0.0, "P");
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 10.0, p);
  int token = 0;

  // -7 is neither of the two values the provider route writes, so an untouched output can be told
  // from a written one.
  int success = -7;
  EXPECT_EQ(zrv2_dispatch_dimension_value(d, 0, context(), &success), 10.0);
  EXPECT_EQ(success, -7);  // callback route: untouched

  EXPECT_EQ(zrv2_dispatch_dimension_value(&token, 1, context(), &success), 42.0);
  EXPECT_EQ(success, 1);
  // Status 3 turns success to 0, yet 42 is still returned. A caller on this route has to look at
  // success, since the value alone does not reveal the failure.
  provider.dimension_status = 3;
  EXPECT_EQ(zrv2_dispatch_dimension_value(&token, 1, context(), &success), 42.0);
  EXPECT_EQ(success, 0);
  EXPECT_EQ(zrv2_dispatch_dimension_value(&token, 1, context()), 42.0);  // no success output asked for
}

TEST_F(OwnerQueriesTest, NobodyToAskGivesNeutralAnswersAndLeavesOutputs) {
  register_app();
  int token = 0;
  // Nonzero starting values, so that a neutral answer of zeros written into the output would be
  // noticed.
  double v[2] = {3.0, 4.0};
  // Profile flag without an installed provider, a null context, a null handle.
  for (ZRV2_manager_globals* ctx : {context(), static_cast<ZRV2_manager_globals*>(nullptr)}) {
    // Three ways of having nobody to ask: the profile flag with no provider, a null context, and a
    // null handle. In the second pass ctx is null as well, so the first and third calls then meet
    // that case too.
    zrv2_dispatch_point_point(v, &token, 1, ctx);
    zrv2_dispatch_point_point(v, &token, 0, nullptr);
    zrv2_dispatch_point_point(v, nullptr, 0, ctx);
    EXPECT_EQ(v[0], 3.0);
    EXPECT_EQ(v[1], 4.0);
    EXPECT_EQ(zrv2_dispatch_circle_radius(&token, 1, ctx), 0.0);
    // Kinds and types answer -1 rather than 0 when nobody can be asked, while radii and values
    // answer 0.0.
    EXPECT_EQ(zrv2_dispatch_g_identify(&token, 1, ctx), -1);
    EXPECT_EQ(zrv2_dispatch_dimension_type(nullptr, 0, ctx), -1);
    // Set to 1 again in each pass so that the 0 below is a fresh write. Unlike the coordinates,
    // the success output is written on the provider route even when there is no provider.
    int success = 1;
    EXPECT_EQ(zrv2_dispatch_dimension_value(&token, 1, ctx, &success), 0.0);
    EXPECT_EQ(success, 0);
  }
  // Context and application are valid here, so the null output is the reason to stop. The handle
  // is no FakeGeometry either, so the call must return before the callback is reached.
  zrv2_dispatch_point_point(nullptr, &token, 0, context());  // null output
  EXPECT_TRUE(app.g_statuses.empty());
}

TEST_F(OwnerQueriesTest, MissingCallbackIsReportedAndAnsweredNeutrally) {
  // The slots are emptied before registration, so the application is registered without these two
  // callbacks.
  app.table().circle_radius = nullptr;
  app.table().point_point = nullptr;
  register_app();
  FakeGeometry* c = app.add_circle(0.0, 0.0, 3.0, "C");
  double v[2] = {4.0, 5.0};
  EXPECT_EQ(zrv2_dispatch_circle_radius(c, 0, context()), 0.0);
  zrv2_dispatch_point_point(v, c, 0, context());
  EXPECT_EQ(v[0], 4.0);
  // One entry for each call, under the public callback name and in the order of the calls. The
  // coordinates stay at 4 and 5, since a point query without a callback writes nothing.
  EXPECT_EQ(app.missing_functions(), (std::vector<std::string>{"ZRV_circle_radius", "ZRV_point_point"}));
}

TEST_F(OwnerQueriesTest, RuleOneDimensionVariantsAnswerOnlyWhetherGiven) {
  register_app();
  install_provider();
  FakeGeometry* p = app.add_point(0.0, 0.0, "P");
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 10.0, p);
  int token = 0;
  EXPECT_FALSE(zrv2_dispatch_dimension_point(d, p, 0, context()));
  // Same dimension and same point as in the line above; the changed flag alone turns the answer
  // from false to true.
  d->has_help_point = true;
  EXPECT_TRUE(zrv2_dispatch_dimension_point(d, p, 0, context()));
  EXPECT_TRUE(zrv2_dispatch_dimension_point(&token, &token, 1, context()));
  provider.help_point = false;
  EXPECT_FALSE(zrv2_dispatch_equal_distance_dimension_point(&token, &token, &token, 1, context()));
  // The parameter query still answers 1 after the provider's help point was switched off, so the
  // two answers are independent of each other.
  EXPECT_EQ(zrv2_dispatch_equal_distance_dimension_parameter(&token, &token, &token, 1, context()), 1);
  EXPECT_TRUE(zrv2_dispatch_ellipse_dimension_parameter_2(&token, &token, 1, context()));
  // An ellipse answer of VECTOR means that no parameter was given, so the query turns false on the
  // provider route and, below, on the application route.
  provider.ellipse_parameter = ZRV_ELLIPSE_PARAMETER_VECTOR;
  EXPECT_FALSE(zrv2_dispatch_ellipse_dimension_parameter_2(&token, &token, 1, context()));
  // The application's default ellipse answer is VECTOR.
  EXPECT_FALSE(zrv2_dispatch_ellipse_dimension_parameter_2(d, p, 0, context()));
}

// ---- Status versions ----------------------------------------------------------------------------

TEST(StatusVersionTest, MappingByOption) {
  struct Case {
    int option;
    int status;
    int d_reported;
    int g_reported;
  };
  // Each row sends one integer through both maps, because the D and G statuses share their
  // numbers. D_NOT_SOLVED, for example, is 9: under 400 and 410 the D map turns it into
  // D_NOT_CHANGED, while the G map reads the same 9 as G_NOT_CHANGED and leaves it. From 420 on
  // the D map leaves it too.
  const Case cases[] = {
      {ZRV_OP_STATUS_400, D_NOT_CONSISTENT_OTHER, D_NOT_CONSISTENT, G_NOT_CONSISTENT},
      {ZRV_OP_STATUS_400, D_NOT_CONSISTENT_DIMENSIONS, D_NOT_CONSISTENT, G_NOT_CONSISTENT},
      {ZRV_OP_STATUS_400, D_NOT_CONSISTENT_UNKNOWN, D_NOT_CONSISTENT, G_NOT_CONSISTENT},
      {ZRV_OP_STATUS_400, D_NOT_SOLVED, D_NOT_CHANGED, G_NOT_CHANGED},  // 9 is G_NOT_CHANGED already
      {ZRV_OP_STATUS_400, D_BETWEEN_FIXED, D_NOT_CHANGED, G_FIXED},
      {ZRV_OP_STATUS_410, D_NOT_SOLVED, D_NOT_CHANGED, G_NOT_CHANGED},
      {ZRV_OP_STATUS_410, D_BETWEEN_SET_MEMBERS, D_NOT_CHANGED, G_FROZEN},
      {ZRV_OP_STATUS_410, D_NOT_CONSISTENT_OTHER, D_NOT_CONSISTENT_OTHER, G_NOT_CONSISTENT_OTHER},
      {ZRV_OP_STATUS_410, D_SOLVED, D_SOLVED, G_UNDER_DEFINED},
      {ZRV_OP_STATUS_420, D_NOT_SOLVED, D_NOT_SOLVED, G_NOT_CHANGED},
      {ZRV_OP_STATUS_420, D_NOT_CONSISTENT_OTHER, D_NOT_CONSISTENT_OTHER, G_NOT_CONSISTENT_OTHER},
      {ZRV_OP_STATUS_CURRENT, D_BETWEEN_FIXED, D_BETWEEN_FIXED, G_FIXED},
  };
  for (const Case& c : cases) {
    // Adds the option and status to a failure message; without it a failing row could not be told
    // from the others in the loop.
    SCOPED_TRACE(std::to_string(c.option) + " " + std::to_string(c.status));
    EXPECT_EQ(zrv2_map_d_status(c.status, c.option), c.d_reported);
    EXPECT_EQ(zrv2_map_g_status(c.status, c.option), c.g_reported);
  }
  EXPECT_EQ(zrv2_status_version_number(ZRV_OP_STATUS_400), 400);
  EXPECT_EQ(zrv2_status_version_number(ZRV_OP_STATUS_410), 410);
  EXPECT_EQ(zrv2_status_version_number(ZRV_OP_STATUS_420), 420);
  // The current option resolves to the number 420, so it must behave like ZRV_OP_STATUS_420 until
  // the number and the table rows are changed together.
  EXPECT_EQ(zrv2_status_version_number(ZRV_OP_STATUS_CURRENT), 420);
  EXPECT_TRUE(zrv2_is_status_400_or_410(ZRV_OP_STATUS_410));
  EXPECT_FALSE(zrv2_is_status_400(ZRV_OP_STATUS_410));

  // These helpers rewrite their argument in place and return a separate number. The last call
  // returns 5 although s stays D_SOLVED, so the return value does not say whether a status was
  // rewritten.
  int s = D_NOT_SOLVED;
  EXPECT_EQ(zrv2_map_status_not_changed(s), 8);
  EXPECT_EQ(s, D_NOT_CHANGED);
  s = D_NOT_CONSISTENT_UNKNOWN;
  EXPECT_EQ(zrv2_map_status_not_consistent(s), 2);
  EXPECT_EQ(s, D_NOT_CONSISTENT);
  s = D_SOLVED;
  EXPECT_EQ(zrv2_map_status_not_consistent_2(s), 5);
  EXPECT_EQ(s, D_SOLVED);
}

TEST_F(OwnerQueriesTest, StatusReportsAreMappedOnBothRoutes) {
  register_app();
  install_provider();
  FakeGeometry* p = app.add_point(0.0, 0.0, "P");
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 1.0, p);
  auto g = app_geometry(POINT, p);
  int token = 0;
  provider.name(&token, "D");

  // The D reports take the status option as an argument, but the G report has no such parameter
  // and follows the option set in the context. The option therefore has to be set before each
  // group of reports.
  set_option(ZRV_OP_STATUS_410);
  zrv2_dispatch_d_status(D_NOT_SOLVED, D_SOLVED, zrv2_status_option(context()), d, 0, context());
  zrv2_dispatch_d_status(D_NOT_SOLVED, D_SOLVED, ZRV_OP_STATUS_410, &token, 1, context());
  zrv2_dispatch_g_status(G_NOT_CONSISTENT_OTHER, G_WELL_DEFINED, g.get(), 0);  // G passes under 410
  set_option(ZRV_OP_STATUS_400);
  zrv2_dispatch_d_status(D_NOT_CONSISTENT_OTHER, D_SOLVED, ZRV_OP_STATUS_400, d, 0, context());
  zrv2_dispatch_g_status(G_NOT_CONSISTENT_OTHER, G_WELL_DEFINED, g.get(), 0);
  // The handle is null and the report still reaches the callback: it is logged below as 5->1, the
  // old status mapped under 400 and the new one unchanged.
  zrv2_dispatch_p_status(D_NOT_CONSISTENT_UNKNOWN, G_FIXED, ZRV_OP_STATUS_400, nullptr, context());

  ASSERT_EQ(app.d_statuses.size(), 2u);
  EXPECT_EQ(app.d_statuses[0].old_status, D_NOT_CHANGED);
  EXPECT_EQ(app.d_statuses[0].new_status, D_SOLVED);
  EXPECT_EQ(app.d_statuses[1].old_status, D_NOT_CONSISTENT);
  ASSERT_EQ(app.g_statuses.size(), 2u);
  EXPECT_EQ(app.g_statuses[0].old_status, G_NOT_CONSISTENT_OTHER);
  EXPECT_EQ(app.g_statuses[1].old_status, G_NOT_CONSISTENT);
  // D_NOT_SOLVED has become D_NOT_CHANGED, which is 10, and D_SOLVED is 11. Just one D report
  // carried the profile flag, so there is just one entry.
  EXPECT_EQ(provider.calls, (std::vector<std::string>{"d_status D 10->11"}));
  EXPECT_EQ(callback_log(), (std::vector<std::string>{"p_status 5->1"}));
}

// ---- Abort poll ---------------------------------------------------------------------------------

TEST_F(OwnerQueriesTest, AbortPollIsStickyUntilReset) {
  register_app();
  ZRV2_manager_globals* ctx = context();
  app.abort_answer = 1;

  // Option off (the default): never asked, always 0.
  EXPECT_EQ(zrv2_poll_abort_by_option(ctx, 1), 0);
  EXPECT_EQ(zrv2_poll_abort_by_option(ctx, 0), 0);
  EXPECT_EQ(app.abort_polls, 0);

  set_option(ZRV_OP_ABORT_ON);
  // The flag is clear, so the application is asked and its 1 is kept in the context for later
  // polls.
  EXPECT_EQ(zrv2_poll_abort_by_option(ctx, 1), 1);
  EXPECT_EQ(app.abort_polls, 1);
  app.abort_answer = 0;
  // The application would now answer 0, so the 1 can only be the kept flag.
  EXPECT_EQ(zrv2_poll_abort_by_option(ctx, 0), 1);  // sticky: no second call
  EXPECT_EQ(zrv2_poll_abort(0, ctx, 0), 1);         // a set flag wins even when not allowed
  EXPECT_EQ(app.abort_polls, 1);
  EXPECT_EQ(zrv2_poll_abort_by_option(ctx, 1), 0);  // reset: asked again
  EXPECT_EQ(app.abort_polls, 2);

  app.abort_answer = 1;
  // Here the first argument allows asking and the last one resets. The flag was cleared by the
  // previous poll, so the application is asked and its 1 is kept again.
  EXPECT_EQ(zrv2_poll_abort(1, ctx, 0), 1);
  // The reset comes before the test of the flag; in the other order the kept 1 would be returned.
  EXPECT_EQ(zrv2_poll_abort(0, ctx, 1), 0);  // reset, then not allowed: cleared
  EXPECT_EQ(ctx->abort_flag, 0);
  EXPECT_EQ(zrv2_poll_abort(1, nullptr, 1), 0);
}

// ---- Rule 2 -------------------------------------------------------------------------------------

TEST_F(OwnerQueriesTest, TriStateQuestionsAskTheProviderFirst) {
  register_app();
  install_provider();
  FakeGeometry* c = app.add_circle(0.0, 0.0, 1.0, "C");
  int token = 0;
  // Three kinds of ownership: a profile handle alone, handles on both sides, and an application
  // handle alone. The fallback from provider to callback is possible just where an application
  // handle exists.
  auto profile_only = profile_geometry(CIRCLE, &token, "H");
  auto both = app_geometry(CIRCLE, c);
  both->set_profile_handle(&token);  // handles on both sides
  auto app_only = app_geometry(CIRCLE, c);

  provider.inversion = 2;  // undecided
  EXPECT_EQ(zrv2_dispatch_circle_allow_inversion(profile_only.get()), ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT);
  g_inversion_answer = ZRV_ALLOW_CIRCLE_INVERSION_OFF;
  // The provider is undecided and this circle has an application handle, so the callback settles
  // it. The profile circle above had nowhere to fall back to and got the default.
  EXPECT_EQ(zrv2_dispatch_circle_allow_inversion(both.get()), ZRV_ALLOW_CIRCLE_INVERSION_OFF);
  EXPECT_FALSE(zrv2_provider_decides_circle_inversion(both.get()));
  // The provider is still undecided here. With no application handle there is nobody else to ask,
  // so the decision counts as the provider's.
  EXPECT_TRUE(zrv2_provider_decides_circle_inversion(profile_only.get()));  // no application handle
  provider.inversion = 0;                                                   // definite: final
  EXPECT_EQ(zrv2_dispatch_circle_allow_inversion(both.get()), ZRV_ALLOW_CIRCLE_INVERSION_ON);
  EXPECT_TRUE(zrv2_provider_decides_circle_inversion(both.get()));
  // A single entry, although inversion was asked three times: the profile circle has no
  // application handle, and the definite provider answer ended the last question before the
  // callback.
  EXPECT_EQ(callback_log(), (std::vector<std::string>{"circle_allow_inversion C"}));

  // Zero radius: the fake application has no slot, so the kit default (2) answers.
  provider.zero_radius = 7;
  // The provider's 7 is not a definite answer, so both circles end at the default. With 1 the
  // provider decides, and the profile circle gets OFF.
  EXPECT_EQ(zrv2_dispatch_circle_allow_zero_radius(app_only.get()), ZRV_ALLOW_ZERO_RADIUS_DEFAULT);
  EXPECT_EQ(zrv2_dispatch_circle_allow_zero_radius(profile_only.get()), ZRV_ALLOW_ZERO_RADIUS_DEFAULT);
  provider.zero_radius = 1;
  EXPECT_EQ(zrv2_dispatch_circle_allow_zero_radius(profile_only.get()), ZRV_ALLOW_ZERO_RADIUS_OFF);

  // Transform bias: the provider gives no bias value.
  double bias = -1.0;
  provider.bias = ZRV_TRANSFORM_BIAS_DONT_CHANGE;
  EXPECT_EQ(zrv2_dispatch_g_transform_bias(both.get(), &bias), ZRV_TRANSFORM_BIAS_DONT_CHANGE);
  // The provider settled the question, so the callback that would have written 0.5 was not run and
  // the caller's value remains.
  EXPECT_EQ(bias, -1.0);
  EXPECT_TRUE(zrv2_provider_decides_transform_bias(both.get()));
  // 0 leaves the bias undecided, unlike the inversion question, where 0 is a definite answer. The
  // callback therefore supplies both the decision and the weight.
  provider.bias = 0;
  EXPECT_EQ(zrv2_dispatch_g_transform_bias(both.get(), &bias), ZRV_TRANSFORM_BIAS_CHANGE);
  EXPECT_EQ(bias, 0.5);
  EXPECT_EQ(zrv2_dispatch_g_transform_bias(profile_only.get(), &bias), ZRV_TRANSFORM_BIAS_NONE);
  EXPECT_FALSE(zrv2_provider_decides_transform_bias(both.get()));
}

TEST_F(OwnerQueriesTest, ZeroDiamondNeedsAllFourHandlesOnASide) {
  register_app();
  install_provider();
  FakeGeometry* a = app.add_point(0.0, 0.0, "A");
  // The array is never read; its four distinct addresses are the profile handles.
  int tokens[4];
  std::vector<std::unique_ptr<TestCurve>> g;
  for (int i = 0; i < 4; ++i) {
    // All four geometries share one application handle, so the callback's log entry names A
    // whichever geometry comes first.
    g.push_back(app_geometry(POINT, a));
    g.back()->set_profile_handle(&tokens[i]);
    provider.name(&tokens[i], "T" + std::to_string(i));
  }
  auto ask = [&] { return zrv2_dispatch_resolve_zero_diamond(g[0].get(), g[1].get(), g[2].get(), g[3].get(), 1); };

  provider.diamond = 0;
  EXPECT_EQ(ask(), ZRV_ZD_LINES);
  provider.diamond = 1;
  EXPECT_EQ(ask(), ZRV_ZD_POINTS);
  provider.diamond = 5;  // undecided: all four application handles, so the callback answers
  // The result equals that of the previous question, so the log entry and the third provider call
  // are what show that the provider was asked first and the callback after it.
  EXPECT_EQ(ask(), ZRV_ZD_POINTS);
  EXPECT_EQ(callback_log(), (std::vector<std::string>{"resolve_zero_diamond A 1"}));
  EXPECT_EQ(provider.calls.size(), 3u);

  // One handle of four is enough to rule the provider out. Its answer 0 would mean lines, so
  // getting points, with the provider's call count still at 3, proves that it was skipped.
  g[2]->set_profile_handle(nullptr);  // the provider is skipped
  provider.diamond = 0;
  EXPECT_EQ(ask(), ZRV_ZD_POINTS);
  EXPECT_EQ(provider.calls.size(), 3u);
  g[3]->set_application_handle(nullptr);  // and no fallback either
  EXPECT_EQ(ask(), ZRV_ZD_DEFAULT);
  // The second entry belongs to the question before the application handle was removed; the last
  // question added none.
  EXPECT_EQ(callback_log().size(), 2u);
  EXPECT_EQ(zrv2_dispatch_resolve_zero_diamond(g[0].get(), nullptr, g[2].get(), g[3].get(), 1), ZRV_ZD_DEFAULT);
}

// ---- Rules 3, 5, 6 ------------------------------------------------------------------------------

TEST_F(OwnerQueriesTest, RegeneratedProfileCurvesAskTheProvider) {
  register_app();
  install_provider();
  FakeGeometry* a = app.add_point(0.0, 0.0, "A");
  int token = 0;
  auto app_curve = app_geometry(PARAMETRIC, a);
  auto profile_curve = profile_geometry(PARAMETRIC, &token, "K");

  // A profile curve that is not regenerated goes to the callback with its application handle (none).
  EXPECT_EQ(zrv2_dispatch_parametric_period(profile_curve.get()), 0.0);
  // The log at the end holds one period entry, for this curve. The profile curve above had no
  // application handle, so its question ended in 0.0 without running the callback.
  EXPECT_EQ(zrv2_dispatch_parametric_period(app_curve.get()), 2.0);
  EXPECT_FALSE(zrv2_dispatch_profile_curve_query(1.0, 2.0, app_curve.get()));
  EXPECT_EQ(zrv2_dispatch_parametric_undo_regenerate(app_curve.get()), 1);

  // Nothing but this flag changes, and the same curve now gets its period from the provider: 6.0
  // instead of 0.0.
  profile_curve->regenerated = true;
  EXPECT_EQ(zrv2_dispatch_parametric_period(profile_curve.get()), 6.0);
  EXPECT_EQ(zrv2_dispatch_parametric_n_discons(profile_curve.get()), 3);
  double lower = 0.0, upper = 0.0;
  EXPECT_TRUE(zrv2_dispatch_parametric_limits(&lower, &upper, profile_curve.get()));
  EXPECT_EQ(lower, -1.0);
  EXPECT_TRUE(zrv2_dispatch_profile_curve_query(1.0, 2.0, profile_curve.get()));
  // The undo for a regenerated profile curve answers 0 and leaves no callback entry, while the
  // application curve got 1 from its callback.
  EXPECT_EQ(zrv2_dispatch_parametric_undo_regenerate(profile_curve.get()), 0);

  // The provider is told the opposite of the context's dependant_update: true while it is clear
  // and false once it is 1. The context has to be changed between the two calls for both cases to
  // be seen.
  zrv2_dispatch_parametric_regenerate(profile_curve.get());
  EXPECT_TRUE(provider.regenerate_flag);
  context()->dependant_update = 1;
  zrv2_dispatch_parametric_regenerate(profile_curve.get());
  EXPECT_FALSE(provider.regenerate_flag);

  EXPECT_EQ(callback_log(), (std::vector<std::string>{"parametric_period A", "parametric_undo_regenerate A"}));
}

TEST_F(OwnerQueriesTest, OffsetPairsNeedTwoProfileOwnersAndProviderData) {
  register_app();
  install_provider();
  FakeGeometry* o = app.add_point(0.0, 0.0, "O");
  FakeGeometry* b = app.add_point(0.0, 0.0, "B");
  int to = 0, tb = 0;
  auto app_offset = app_geometry(OFFSET_PARAMETRIC, o);
  auto app_base = app_geometry(PARAMETRIC, b);
  auto offset = profile_geometry(OFFSET_PARAMETRIC, &to, "O'");
  auto base = profile_geometry(PARAMETRIC, &tb, "B'");

  EXPECT_EQ(zrv2_dispatch_offset_distance(app_offset.get(), app_base.get()), 1.25);
  // Two profile owners are not enough: the provider must also report that it holds data for the
  // pair.
  EXPECT_FALSE(zrv2_provider_has_offset_data(offset.get(), base.get()));
  provider.offset_data = true;
  EXPECT_TRUE(zrv2_provider_has_offset_data(offset.get(), base.get()));
  EXPECT_EQ(zrv2_dispatch_offset_distance(offset.get(), base.get()), 2.75);
  EXPECT_EQ(zrv2_dispatch_offset_orientation(offset.get(), base.get()), ZRV_OFFSET_OUTSIDE);

  // The base counts through the geometry it stands for.
  base->underlying = app_base.get();
  EXPECT_FALSE(zrv2_provider_has_offset_data(offset.get(), base.get()));
  // The last argument chooses the provider's side. With the flag set and one profile owner short,
  // the update is dropped rather than passed to the application.
  zrv2_dispatch_update_offset_data(offset.get(), base.get(), 0, 1.0, 0, 1);  // flag set, one owner: nothing
  base->underlying = nullptr;
  zrv2_dispatch_update_offset_data(offset.get(), base.get(), 0, 1.5, 0, 1);
  zrv2_dispatch_update_offset_data(app_offset.get(), app_base.get(), 0, 1.5, 0, 0);

  // A single update entry on each side: the dropped update reached neither, the flagged pair went
  // to the provider and the unflagged pair to the callback.
  EXPECT_EQ(provider.calls,
            (std::vector<std::string>{"offset_distance O'", "offset_orientation O'", "update_offset_data O'"}));
  EXPECT_EQ(callback_log(), (std::vector<std::string>{"offset_distance O B", "update_offset_data O"}));
}

TEST_F(OwnerQueriesTest, EndExtensionsNeedTheFlagAndTheProvidersExtension) {
  register_app();
  install_provider();
  FakeGeometry* a = app.add_point(0.0, 0.0, "A");
  int token = 0;
  auto curve = app_geometry(PARAMETRIC, a);
  curve->set_profile_handle(&token);
  provider.name(&token, "K");
  int type = 0, s = 0, e = 0;

  EXPECT_EQ(zrv2_dispatch_parametric_extension_data(&type, &s, &e, curve.get(), 1, 1), 0);
  EXPECT_EQ(type, 9);  // no extension at the provider: the callback
  provider.extension = true;
  // The provider now has an extension, but the clear flag sends the question to the callback all
  // the same. Both conditions are needed, as the next call shows.
  EXPECT_EQ(zrv2_dispatch_parametric_extension_data(&type, &s, &e, curve.get(), 1, 0), 0);  // flag clear
  EXPECT_EQ(zrv2_dispatch_parametric_extension_data(&type, &s, &e, curve.get(), 1, 1), 1);
  EXPECT_EQ(type, 5);
  // Two entries for three questions; the third was answered by the provider with type 5 and result
  // 1. The 1 in each entry is the end that was asked about.
  EXPECT_EQ(callback_log(),
            (std::vector<std::string>{"parametric_extension_data A 1", "parametric_extension_data A 1"}));
}

// ---- Rule 4 -------------------------------------------------------------------------------------

TEST_F(OwnerQueriesTest, DimensionAlignmentIsFilteredByKind) {
  register_app();
  install_provider();
  int token = 0;
  struct Case {
    int kind;
    int answer;
    int seen;
  };
  // A perpendicular dimension keeps clockwise but loses align, while a distance keeps align but
  // loses clockwise. An answer that does not fit the kind becomes NOT_SPECIFIED instead of being
  // passed on.
  const Case cases[] = {
      {PERPENDICULAR, ZRV_ALIGNMENT_ALIGN, ZRV_ALIGNMENT_NOT_SPECIFIED},
      {PERPENDICULAR, ZRV_ALIGNMENT_CLOCKWISE, ZRV_ALIGNMENT_CLOCKWISE},
      {DISTANCE, ZRV_ALIGNMENT_CLOCKWISE, ZRV_ALIGNMENT_NOT_SPECIFIED},
      {ANGLE, ZRV_ALIGNMENT_ANTICLOCKWISE, ZRV_ALIGNMENT_NOT_SPECIFIED},
      {DISTANCE, ZRV_ALIGNMENT_ALIGN, ZRV_ALIGNMENT_ALIGN},
      {PARALLEL, ZRV_ALIGNMENT_ANTI_ALIGN, ZRV_ALIGNMENT_ANTI_ALIGN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.answer));
    // Both sides get the same raw answer, so the two expectations below test the filter on either
    // route rather than a difference between the sides.
    g_alignment_answer = c.answer;
    provider.alignment = c.answer;
    EXPECT_EQ(zrv2_dispatch_dimension_alignment({&token, false}, c.kind, context()), c.seen);
    EXPECT_EQ(zrv2_dispatch_dimension_alignment({&token, true}, c.kind, context()), c.seen);
  }
}

TEST_F(OwnerQueriesTest, HalfSpaceOfProfileAndApplicationDimensions) {
  register_app();
  FakeGeometry* a = app.add_point(0.0, 0.0, "A");
  FakeGeometry* b = app.add_point(1.0, 0.0, "B");
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 1.0, a, b);
  auto ga = app_geometry(POINT, a);
  auto gb = app_geometry(POINT, b);
  int s1 = 9, s2 = 9;

  // A profile dimension has its outputs set to NOT_SPECIFIED without a question to anybody; the
  // starting 9 shows that they are really written.
  zrv2_dispatch_dimension_half_space({d, true}, DISTANCE, ga.get(), gb.get(), &s1, &s2);
  EXPECT_EQ(s1, ZRV_HALF_SPACE_NOT_SPECIFIED);
  EXPECT_EQ(s2, ZRV_HALF_SPACE_NOT_SPECIFIED);
  EXPECT_TRUE(callback_log().empty());

  zrv2_dispatch_dimension_half_space({d, false}, DISTANCE, ga.get(), gb.get(), &s1, &s2);
  EXPECT_EQ(s1, ZRV_HALF_SPACE_LEFT);
  EXPECT_EQ(s2, ZRV_HALF_SPACE_RIGHT);
  // The kind selects the other callback, which answers right where the first one left s1 at left.
  // The null second output must be tolerated.
  zrv2_dispatch_dimension_half_space({d, false}, EQUAL_DISTANCE, ga.get(), gb.get(), &s1, nullptr);
  EXPECT_EQ(s1, ZRV_HALF_SPACE_RIGHT);

  gb->set_application_handle(nullptr);  // a missing handle: outputs stay
  s1 = s2 = 9;
  // Unlike the profile case, a missing handle writes nothing at all. A caller that needs a defined
  // result has to initialise the outputs itself.
  zrv2_dispatch_dimension_half_space({d, false}, DISTANCE, ga.get(), gb.get(), &s1, &s2);
  zrv2_dispatch_dimension_half_space({nullptr, false}, DISTANCE, ga.get(), ga.get(), &s1, &s2);
  EXPECT_EQ(s1, 9);
  EXPECT_EQ(s2, 9);
  EXPECT_EQ(callback_log(), (std::vector<std::string>{"dimension_half_space A B", "equal_distance_half_space"}));
}

TEST_F(OwnerQueriesTest, CurveParametersAreMappedWhicheverSideAnswers) {
  register_app();
  install_provider();
  // Going to the profile side multiplies a parameter by 4, and coming back divides by 4.
  provider.to_profile_factor = 4.0;
  FakeGeometry* a = app.add_point(0.0, 0.0, "A");
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 1.0, a);
  int token = 0, dt = 0;
  auto curve = app_geometry(PARAMETRIC, a);
  auto plain = app_geometry(PARAMETRIC, a);
  curve->set_profile_handle(&token);

  // Application answers 0.25, provider 0.25; both mapped from the profile side (divided by 4).
  EXPECT_DOUBLE_EQ(zrv2_dispatch_dimension_parameter({d, false}, curve.get()), 0.0625);
  // The provider's 0.25 is mapped just like the application's: the mapping depends on the profile
  // handle of the curve, not on who answered.
  EXPECT_DOUBLE_EQ(zrv2_dispatch_dimension_parameter({&dt, true}, curve.get()), 0.0625);
  EXPECT_DOUBLE_EQ(zrv2_dispatch_dimension_parameter({d, false}, plain.get()), 0.25);  // no profile handle
  zrv2_dispatch_dimension_parameter_update(0.5, {&dt, true}, curve.get());
  ASSERT_EQ(provider.values.size(), 1u);
  // An update runs the other way, from the caller to the profile side: 0.5 * 4 = 2.0.
  EXPECT_DOUBLE_EQ(provider.values[0], 2.0);
  double t = 0.0;
  EXPECT_EQ(zrv2_dispatch_equal_distance_dimension_parameter_2({&dt, true}, curve.get(), plain.get(), &t), 1);
  EXPECT_DOUBLE_EQ(t, 0.0625);
  // Pairs: the kit default writes zeros; a profile dimension asks nobody but is still mapped.
  double pair[2] = {8.0, 4.0};
  // The pair is divided by the factor in place, 8 / 4 = 2 and 4 / 4 = 1, so a second call on the
  // same array would map it again.
  zrv2_dispatch_dimension_parameters({&dt, true}, pair, curve.get(), context());
  EXPECT_DOUBLE_EQ(pair[0], 2.0);
  EXPECT_DOUBLE_EQ(pair[1], 1.0);
  EXPECT_EQ(zrv2_dispatch_dimension_rigid({&dt, true}, context()), ZRV_DIMENSION_NON_RIGID);
  EXPECT_EQ(zrv2_dispatch_tangent_alignment({&dt, true}, context()), 1);
}

// Reports on dimension data: the status goes to the side the profile bit picks, mapped by the status
// version on both; the satisfied statuses and the help-parameter pair reach only an application
// dimension, the pair mapped to the profile parameterisation in place before it is sent (or kept).
TEST_F(OwnerQueriesTest, DimensionReportsFollowTheProfileBitAndMapTheirValues) {
  app.enable_dimension_parameters();
  register_app();
  install_provider();
  provider.to_profile_factor = 4.0;
  FakeGeometry* a = app.add_point(0.0, 0.0, "A");
  FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 1.0, a);
  int dt = 0;
  provider.name(&dt, "D");
  auto curve = app_geometry(PARAMETRIC, a);
  int token = 0;
  curve->set_profile_handle(&token);

  set_option(ZRV_OP_STATUS_400);
  // Old and new status are both mapped: under 400 the first becomes D_NOT_CONSISTENT and the
  // second D_NOT_CHANGED. No option is passed in, so the version comes from the context.
  zrv2_dispatch_d_status_2(D_NOT_CONSISTENT_OTHER, D_NOT_SOLVED, {d, false}, context());
  zrv2_dispatch_d_status_2(D_BETWEEN_FIXED, D_SOLVED, {&dt, true}, context());
  ASSERT_EQ(app.d_statuses.size(), 1u);
  EXPECT_EQ(app.d_statuses[0].old_status, D_NOT_CONSISTENT);
  EXPECT_EQ(app.d_statuses[0].new_status, D_NOT_CHANGED);
  EXPECT_EQ(provider.calls, (std::vector<std::string>{"d_status D 10->11"}));

  // Drops the status entry recorded above, so that the empty list checked below speaks for the
  // following reports alone.
  provider.calls.clear();
  zrv2_dispatch_d_satisfied_status(1, {&dt, true}, context());
  zrv2_dispatch_r_satisfied_status(1, {&dt, true}, context());
  double pair[2] = {0.5, 1.0};
  // The pair becomes 0.5 * 4 = 2 and 1 * 4 = 4 even though nobody receives it, so the caller's
  // array holds profile parameters afterwards.
  zrv2_dispatch_dimension_parameters_update({&dt, true}, pair, curve.get(), context());
  EXPECT_DOUBLE_EQ(pair[0], 2.0);  // mapped in place, sent to nobody
  EXPECT_DOUBLE_EQ(pair[1], 4.0);
  EXPECT_TRUE(app.parameter_reports.empty());
  EXPECT_TRUE(provider.calls.empty());

  // A fresh array, because the first one has already been mapped and would be multiplied by 4 a
  // second time.
  double sent[2] = {0.5, 1.0};
  zrv2_dispatch_dimension_parameters_update({d, false}, sent, curve.get(), context());
  ASSERT_EQ(app.parameter_reports.size(), 1u);
  EXPECT_DOUBLE_EQ(app.parameter_reports[0].parameters[0], 2.0);
  EXPECT_DOUBLE_EQ(app.parameter_reports[0].parameters[1], 4.0);

  // A profile copy asks nobody for its transform: the output keeps what the caller put there.
  double matrix[9] = {2, 0, 0, 0, 2, 0, 0, 0, 1};
  zrv2_dispatch_copy_transform(a, a, matrix, 1, context());
  EXPECT_EQ(matrix[0], 2.0);
  EXPECT_TRUE(callback_log().empty());
}

// ---- Rule 7 -------------------------------------------------------------------------------------

TEST_F(OwnerQueriesTest, ApplicationOnlyQueriesAndTheirFixedAnswers) {
  register_app();
  FakeGeometry* a = app.add_point(0.0, 0.0, "A");
  int e = 0;
  auto owned = app_geometry(POINT, a);
  // A geometry without an application handle. Its questions get fixed answers, which is why the
  // scaling centre appears just once in the final log, for A.
  auto internal = std::make_unique<TestCurve>(POINT, nullptr, &state, context(), 1);

  EXPECT_EQ(zrv2_dispatch_scaling_centre(internal.get(), nullptr), ZRV_SCALING_CENTRE_ORIGIN);
  EXPECT_EQ(zrv2_dispatch_scaling_centre(owned.get(), nullptr), ZRV_SCALING_CENTRE_SPECIFIED);
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_dispatch_relative_transform_transform(t, a, 1, context()), ZRV_RELATIVE_TRANSFORM_IDENTITY);
  EXPECT_EQ(zrv2_dispatch_equation_type(&e, 1, context()), ZRV_LINEAR_EQUATION);
  double v = 0.0;
  EXPECT_EQ(zrv2_dispatch_v_transform_bias(internal.get(), &v), ZRV_TRANSFORM_BIAS_NONE);

  double r = -1.0;
  // The number beside the equation is a set of bits. With the 4 bit set, as in 4 and 7, the
  // equation is not asked about or reported; 1 and 3 pass. Here the residual fails and r keeps
  // -1.0.
  EXPECT_EQ(zrv2_dispatch_equation_residual({&e, 4}, &r, context()), ZRV_EQUATION_FAIL);
  EXPECT_EQ(r, -1.0);
  EXPECT_EQ(zrv2_dispatch_equation_residual({&e, 1}, &r, context()), ZRV_EQUATION_OK);
  EXPECT_EQ(r, 0.125);
  set_option(ZRV_OP_STATUS_410);
  zrv2_dispatch_e_status(D_NOT_SOLVED, D_SOLVED, {&e, 4}, context());
  zrv2_dispatch_e_status(D_NOT_SOLVED, D_SOLVED, {&e, 3}, context());
  EXPECT_TRUE(zrv2_equation_not_reported(ZRV2_equation_owner{&e, 7}));

  // The e_status entry is from the owner with 3; the one with 4 left no trace. Its old status was
  // mapped under 410 from D_NOT_SOLVED to 10.
  EXPECT_EQ(callback_log(), (std::vector<std::string>{"scaling_centre A", "equation_residual", "e_status 10->11"}));
}

TEST_F(OwnerQueriesTest, NullGeometriesAskNobody) {
  register_app();
  install_provider();
  double p[2] = {1.0, 2.0};
  // Serves both as an output that must stay 4 and, through its address, as a dimension handle that
  // is not null, so that in those calls the null geometry is what stops the question.
  int side = 4;
  // These reports return nothing. Their check is the pair of empty logs at the end, together with
  // the absence of a crash on either value of the flag.
  zrv2_dispatch_transform(nullptr, 0);
  zrv2_dispatch_scale_transform(nullptr, 1);
  zrv2_dispatch_set_radius(nullptr, 0);
  zrv2_dispatch_g_status(1, 2, nullptr, 0);
  zrv2_dispatch_v_status(1, 2, nullptr, 1);
  zrv2_dispatch_new_underdefined_status(1, 2, nullptr, 0);
  EXPECT_EQ(zrv2_dispatch_circle_allow_inversion(nullptr), ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT);
  EXPECT_EQ(zrv2_dispatch_circle_allow_zero_radius(nullptr), ZRV_ALLOW_ZERO_RADIUS_DEFAULT);
  EXPECT_EQ(zrv2_dispatch_g_transform_bias(nullptr, nullptr), ZRV_TRANSFORM_BIAS_NONE);
  EXPECT_FALSE(zrv2_dispatch_parametric_limits(p, p, nullptr));
  zrv2_dispatch_parametric_evaluator(p, p, p, nullptr, 0.5);
  EXPECT_EQ(zrv2_dispatch_offset_distance(nullptr, nullptr), 0.0);
  EXPECT_FALSE(zrv2_dispatch_dimension_point_2(p, {nullptr, false}, nullptr));
  EXPECT_EQ(zrv2_dispatch_dimension_parameter({&side, true}, nullptr), 0.0);
  zrv2_dispatch_dimension_half_space({&side, false}, DISTANCE, nullptr, nullptr, &side, nullptr);
  EXPECT_EQ(zrv2_dispatch_scaling_centre(nullptr, nullptr), ZRV_SCALING_CENTRE_ORIGIN);
  // The array was handed to the limits, evaluator and help-point queries, none of which may write
  // zeros into it when there is no geometry.
  EXPECT_EQ(p[0], 1.0);
  EXPECT_EQ(side, 4);
  EXPECT_TRUE(provider.calls.empty());
  EXPECT_TRUE(callback_log().empty());
}

}  // namespace
}  // namespace zrv_test
