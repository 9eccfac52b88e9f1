#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"

namespace {

// The text after the call number and the handle prefix: "NAME ( ... ) ...".
std::string body(const std::string& line) {
  // The search stops at the first arrow, so an "ERROR-> " among the arguments survives: "7 %P ->
  // NAME ( ERROR-> NULL )" gives "NAME ( ERROR-> NULL )". The 3 below is the length of the arrow
  // with its space.
  const std::size_t at = line.find("-> ");
  return at == std::string::npos ? line : line.substr(at + 3);
}

class CurveFunctionsTest : public ::testing::Test {
 protected:
  CurveFunctionsTest() {
    // Placement new puts the system into the fixture's own bytes, so it must be ended through the
    // interface's delete function and not by a delete expression.
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    // These nodes are added before a test attaches the journal, so they add no lines to the ones a
    // test counts.
    point = system->manager->add_g(app.add_point(1, 2), 0);
    line = system->manager->add_g(app.add_line(0, 0, 1, 0), 0);
  }
  // The body runs before the members are destroyed, so the fake application and the journal
  // capture are still alive while the system is taken down.
  ~CurveFunctionsTest() override { ZRV_delete_dimension_system(system); }

  // The call and result lines of the calls made since the capture was attached, without numbers;
  // a long line continued on the next ("\\" at its end) is joined again.
  std::vector<std::string> journalled() const {
    std::vector<std::string> out;
    std::string pending;
    for (const std::string& l : journal.masked_lines()) {
      // The test for an empty line must come first, because back() on an empty string is
      // undefined.
      if (!l.empty() && l.back() == '\\') {
        pending += l.substr(0, l.size() - 1);
        continue;
      }
      // The prefix is cut after joining, because it stands just once, at the start of the first
      // piece: "7 %P -> NAME ( 1 \" and "2 )" become "NAME ( 1 2 )".
      out.push_back(body(pending + l));
      pending.clear();
    }
    return out;
  }

  zrv_test::FakeApplication app;
  // A plain byte array has no alignment of its own to rely on; alignas makes it fit to hold the
  // system.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
  ZRV2_g_node* point = nullptr;
  ZRV2_g_node* line = nullptr;
  zrv_test::JournalCapture journal;
};

}  // namespace

TEST(CurveFunctionsNullHandleTest, AnswersTheFailureOfEachFamily) {
  ZRV_spline_data s{};
  ZRV_conic_data c{};
  double t[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double out[4] = {};
  // The 5 and the 99 are marks: they must still be there at the end, which shows that a call
  // without a handle leaves the caller's variables alone.
  int count = 5, status = 99;
  double lower = 0, upper = 0;
  ZRV_dimension_system* h = nullptr;
  EXPECT_EQ(ZRV_add_spline_g(h, nullptr, &s, &status), nullptr);
  EXPECT_EQ(ZRV_add_conic_g(h, nullptr, &c, &status), nullptr);
  EXPECT_EQ(status, 99);  // no frame, nothing written
  // Without a handle each family answers with its own BAD_DATA value, while the two add functions
  // above, which return a node, answer null.
  EXPECT_EQ(ZRV_enquire_spline(h, nullptr, &s), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_replace_spline(h, nullptr, &s), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_update_spline(h, nullptr, &s), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_transform_spline(h, nullptr, t), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_spline_evaluator(h, nullptr, 0.0, 1, ZRV_DS_LOWER, out), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_spline_discontinuities(h, nullptr, 1, &count, out), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_spline_parameter_limits(h, nullptr, &lower, &upper), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_enquire_conic(h, nullptr, &c), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_update_conic(h, nullptr, &c), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_transform_conic(h, nullptr, t), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_conic_evaluator(h, nullptr, 0.0, 1, out), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_update_extensions(h, nullptr), ZRV_PARA_EXT_UPDATE_ERROR);
  EXPECT_EQ(count, 5);
}

TEST_F(CurveFunctionsTest, SplineEvaluatorJournalsTwoValuesPerDerivative) {
  // Room for the position and two derivatives, two values each: 2 * (2 + 1) = 6.
  double points[6] = {1, 2, 3, 4, 5, 6};
  journal.attach(system);
  EXPECT_EQ(ZRV_spline_evaluator(system, point, 0.5, 2, ZRV_DS_UPPER, points), ZRV_BS_STATUS_NOT_A_SPLINE);
  const auto lines = journalled();
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  // On entry the output array is journalled as an address, masked to %P; its contents appear in
  // the result line, and here they are the caller's own values, since the call was refused.
  EXPECT_EQ(lines[0], "ZRV_spline_evaluator ( %P 0.5 2 ZRV_DS_UPPER %P )");
  EXPECT_EQ(lines[1],
            "ZRV_spline_evaluator ( %P 0.5 2 ZRV_DS_UPPER [ 1 2 3 4 5 6 ] ) : ZRV_BS_STATUS_NOT_A_SPLINE (T)");
}

TEST_F(CurveFunctionsTest, EvaluatorsRefuseANegativeCountOrAMissingArrayWithBothLines) {
  journal.attach(system);
  // The node is a point, yet the answer is BAD_DATA and not NOT_A_SPLINE: a bad count or a missing
  // array is refused ahead of the node's kind.
  EXPECT_EQ(ZRV_spline_evaluator(system, point, 0.0, -3, ZRV_DS_LOWER, nullptr), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_spline_evaluator(system, point, 0.0, 1, ZRV_DS_LOWER, nullptr), ZRV_BS_STATUS_BAD_DATA);
  // The largest int is refused like a negative count: 2 * (n + 1) values could not be counted in
  // an int.
  EXPECT_EQ(ZRV_conic_evaluator(system, point, 0.0, 0x7fffffff, nullptr), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_conic_evaluator(system, point, 0.0, 0, nullptr), ZRV_CONIC_STATUS_BAD_DATA);
  const auto lines = journalled();
  ASSERT_EQ(lines.size(), 8u) << journal.masked();
  EXPECT_EQ(lines[1], "ZRV_spline_evaluator ( %P 0 -3 ZRV_DS_LOWER NULL ) : ZRV_BS_STATUS_BAD_DATA (T)");
  // The ERROR-> mark appears where the count is usable, so that an array was due and is missing;
  // with the counts -3 and 2147483647 the journal shows a bare NULL.
  EXPECT_EQ(lines[3], "ZRV_spline_evaluator ( %P 0 1 ZRV_DS_LOWER ERROR-> NULL ) : ZRV_BS_STATUS_BAD_DATA (T)");
  EXPECT_EQ(lines[5], "ZRV_conic_evaluator ( %P 0 2147483647 NULL ) : ZRV_CONIC_STATUS_BAD_DATA (T)");
  EXPECT_EQ(lines[7], "ZRV_conic_evaluator ( %P 0 0 ERROR-> NULL ) : ZRV_CONIC_STATUS_BAD_DATA (T)");
}

TEST_F(CurveFunctionsTest, ConicEvaluatorOnALineLeavesTheArrayUntouched) {
  // One derivative takes 2 * (1 + 1) = 4 values; the sevens would show any write by the refused
  // call.
  double values[4] = {7, 7, 7, 7};
  journal.attach(system);
  EXPECT_EQ(ZRV_conic_evaluator(system, line, 0.25, 1, values), ZRV_CONIC_STATUS_NOT_A_CONIC);
  EXPECT_EQ(values[0], 7.0);
  EXPECT_EQ(values[3], 7.0);
  const auto lines = journalled();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ZRV_conic_evaluator ( %P 0.25 1 %P )");
  EXPECT_EQ(lines[1], "ZRV_conic_evaluator ( %P 0.25 1 [ 7 7 7 7 ] ) : ZRV_CONIC_STATUS_NOT_A_CONIC (T)");
}

TEST_F(CurveFunctionsTest, DiscontinuitiesJournalTheCountByReference) {
  journal.attach(system);
  int count = 13;
  double parameters[2] = {0, 0};
  // A null node (as a level of 0 on a spline) is BAD_DATA and writes nothing into the count.
  EXPECT_EQ(ZRV_spline_discontinuities(system, nullptr, 0, &count, parameters), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(count, 13);
  // A missing count does not change the answer: the kind of the node decides, with or without a
  // parameter array.
  EXPECT_EQ(ZRV_spline_discontinuities(system, point, 1, nullptr, nullptr), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(ZRV_spline_discontinuities(system, point, 1, nullptr, parameters), ZRV_BS_STATUS_NOT_A_SPLINE);
  const auto lines = journalled();
  ASSERT_EQ(lines.size(), 6u) << journal.masked();
  EXPECT_EQ(lines[0], "ZRV_spline_discontinuities ( NULL 0 %P %P )");
  // A failed call wrote no parameters: none are read back.
  EXPECT_EQ(lines[1], "ZRV_spline_discontinuities ( NULL 0 &13 [ ] ) : ZRV_BS_STATUS_BAD_DATA (T)");
  EXPECT_EQ(lines[2], "ZRV_spline_discontinuities ( %P 1 NULL NULL )");
  EXPECT_EQ(lines[3], "ZRV_spline_discontinuities ( %P 1 NULL NULL ) : ZRV_BS_STATUS_NOT_A_SPLINE (T)");
  // A null array is journalled as NULL, but an array that was given and not filled as empty
  // brackets.
  EXPECT_EQ(lines[5], "ZRV_spline_discontinuities ( %P 1 NULL [ ] ) : ZRV_BS_STATUS_NOT_A_SPLINE (T)");
}

TEST_F(CurveFunctionsTest, LimitsTransformsAndExtensionsJournalTheirResults) {
  double lower = 1.5, upper = 2.5;
  double t[3][3] = {{1, 0, 2}, {0, 1, 3}, {0, 0, 1}};
  journal.attach(system);
  EXPECT_EQ(ZRV_spline_parameter_limits(system, point, &lower, &upper), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(ZRV_transform_conic(system, point, t), ZRV_CONIC_STATUS_NOT_A_CONIC);
  // The missing matrix is reported before the node's kind, as the point would otherwise give
  // NOT_A_SPLINE.
  EXPECT_EQ(ZRV_transform_spline(system, point, nullptr), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_update_extensions(system, nullptr), ZRV_PARA_EXT_UPDATE_ERROR);
  const auto lines = journalled();
  ASSERT_EQ(lines.size(), 8u) << journal.masked();
  EXPECT_EQ(lines[0], "ZRV_spline_parameter_limits ( %P %P %P )");
  // The limits are journalled by value after the call; they are still the caller's 1.5 and 2.5.
  EXPECT_EQ(lines[1], "ZRV_spline_parameter_limits ( %P &1.5 &2.5 ) : ZRV_BS_STATUS_NOT_A_SPLINE (T)");
  EXPECT_EQ(lines[2], "ZRV_transform_conic ( %P [ [ 1 0 2 ] [ 0 1 3 ] [ 0 0 1 ] ] )");
  EXPECT_EQ(lines[3],
            "ZRV_transform_conic ( %P [ [ 1 0 2 ] [ 0 1 3 ] [ 0 0 1 ] ] ) : ZRV_CONIC_STATUS_NOT_A_CONIC (T)");
  EXPECT_EQ(lines[5], "ZRV_transform_spline ( %P NULL ) : ZRV_BS_STATUS_BAD_DATA (T)");
  EXPECT_EQ(lines[6], "ZRV_update_extensions ( NULL )");
  EXPECT_EQ(lines[7], "ZRV_update_extensions ( NULL ) : [ ZRV_PARA_EXT_UPDATE_ERROR ] (T)");
}

TEST_F(CurveFunctionsTest, AddConicJournalsTheRecordAndTheStatusByReference) {
  ZRV2_g_node* a = system->manager->add_g(app.add_point(0, 0), 0);
  // One node stands in for all three control points; the refusal checked below names the missing
  // rho and not the repetition.
  ZRV2_g_node* nodes[3] = {a, a, a};
  ZRV_conic_data r{};
  // The mask tells which fields of the record count, and the journal prints just those, so a field
  // set without its bit would not show.
  r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES;
  r.type = ZRV_CONIC_TYPE_BEZIER;
  r.rigidity = ZRV_CONIC_RIGIDITY_RIGID;
  r.cp_n = 3;
  r.cp_g_nodes = nodes;
  int status = -1;
  journal.attach(system);
  EXPECT_EQ(ZRV_add_conic_g(system, app.add_point(0, 0), &r, &status), nullptr);
  EXPECT_EQ(status, ZRV_CONIC_STATUS_MISSING_DATA);  // a plain Bezier needs rho
  EXPECT_EQ(r.bad_mask, static_cast<unsigned>(ZRV_CONIC_BEZIER_RHO));
  const auto lines = journalled();
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  const std::string fields = "[ ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES ]";
  EXPECT_EQ(lines[0], "ZRV_add_conic_g ( %P &( " + fields +
                          " ZRV_CONIC_TYPE_BEZIER ZRV_CONIC_RIGIDITY_RIGID 3 [ %P %P %P ] ) %P )");
  // The result line has one bracket more than the call line: the bad mask, right after the mask.
  // The status, an address on entry, is now written by name.
  EXPECT_EQ(lines[1], "ZRV_add_conic_g ( %P &( " + fields +
                          " [ ZRV_CONIC_BEZIER_RHO ] ZRV_CONIC_TYPE_BEZIER ZRV_CONIC_RIGIDITY_RIGID 3 [ %P %P %P ] ) "
                          "&ZRV_CONIC_STATUS_MISSING_DATA ) : NULL (T)");
}

TEST_F(CurveFunctionsTest, UpdateSplineKeepsTheMaskAndJournalsTheRecordBothWays) {
  ZRV_spline_data r{};
  r.mask = ZRV_BS_DEGREE;
  r.degree = 3;
  // A preset value, so that a call that cleared or rewrote the bad mask would be noticed.
  r.bad_mask = 0x40;
  journal.attach(system);
  EXPECT_EQ(ZRV_update_spline(system, point, &r), ZRV_BS_STATUS_NOT_A_SPLINE);
  EXPECT_EQ(ZRV_replace_spline(system, nullptr, nullptr), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(r.mask, static_cast<unsigned>(ZRV_BS_DEGREE));
  EXPECT_EQ(r.bad_mask, 0x40u);  // a node of another kind is refused before the record is touched
  const auto lines = journalled();
  ASSERT_EQ(lines.size(), 4u) << journal.masked();
  EXPECT_EQ(lines[0], "ZRV_update_spline ( %P &( [ ZRV_BS_DEGREE ] 3 ) )");
  EXPECT_EQ(lines[1],
            "ZRV_update_spline ( %P &( [ ZRV_BS_DEGREE ] [ ZRV_BS_DEGREE ] 3 ) ) : ZRV_BS_STATUS_NOT_A_SPLINE (T)");
  // A null record is journalled as a record with an empty mask, not as NULL.
  EXPECT_EQ(lines[2], "ZRV_replace_spline ( NULL &( [ ] ) )");
  EXPECT_EQ(lines[3], "ZRV_replace_spline ( NULL &( [ ] ) ) : ZRV_BS_STATUS_BAD_DATA (T)");
}

TEST_F(CurveFunctionsTest, AddSplineRefusesARepeatedVariableNode) {
  ZRV2_g_node* v = system->manager->add_g(app.add_point(0, 0), 0);
  // With interp_n at 1 the journal still reads two entries, as the two %P below show, so a shorter
  // array would be read past its end.
  ZRV2_g_node* vnodes[2] = {v, v};
  ZRV_spline_data r{};
  r.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_V_NODES;
  r.interp_n = 1;
  r.interp_v_nodes = vnodes;
  int status = -1;
  journal.attach(system);
  EXPECT_EQ(ZRV_add_spline_g(system, app.add_point(0, 0), &r, &status), nullptr);
  EXPECT_EQ(status, ZRV_BS_STATUS_BAD_DATA);
  // The bad mask names the field at fault, while the mask the caller set comes back unchanged.
  EXPECT_EQ(r.bad_mask, static_cast<unsigned>(ZRV_BS_INTERP_V_NODES));
  EXPECT_EQ(r.mask, static_cast<unsigned>(ZRV_BS_INTERP_N | ZRV_BS_INTERP_V_NODES));
  const auto lines = journalled();
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  EXPECT_EQ(lines[1],
            "ZRV_add_spline_g ( %P &( [ ZRV_BS_INTERP_N | ZRV_BS_INTERP_V_NODES ] [ ZRV_BS_INTERP_V_NODES ] 1 "
            "[ %P %P ] ) &ZRV_BS_STATUS_BAD_DATA ) : NULL (T)");
  // No status pointer: the call still answers.
  EXPECT_EQ(ZRV_add_spline_g(system, app.add_point(0, 0), nullptr, nullptr), nullptr);
}

TEST_F(CurveFunctionsTest, EnquiriesOfOtherKindsAnswerTheKindStatus) {
  ZRV_spline_data s{};
  s.mask = ZRV_BS_DEGREE;
  ZRV_conic_data c{};
  c.mask = ZRV_CONIC_TYPE;
  EXPECT_EQ(ZRV_enquire_spline(system, line, &s), ZRV_BS_STATUS_NOT_A_SPLINE);
  // A missing record is answered before the kind of the node is looked at, so the same line gives
  // BAD_DATA here and NOT_A_SPLINE above.
  EXPECT_EQ(ZRV_enquire_spline(system, line, nullptr), ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_enquire_conic(system, line, &c), ZRV_CONIC_STATUS_NOT_A_CONIC);
  EXPECT_EQ(ZRV_enquire_conic(system, line, nullptr), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(ZRV_update_conic(system, line, &c), ZRV_CONIC_STATUS_NOT_A_CONIC);
}
