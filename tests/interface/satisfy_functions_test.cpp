// The satisfaction interface functions: journal lines, bad handles and nodes, and the reports of the
// model check between the call and result lines.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// Zeroed by the fixture's constructor, so that the count of one test does not carry into the next.
int g_reports = 0;
void count_report(int, void*) { ++g_reports; }

// The calls made by the test itself (callbacks inside them are indented). A long line goes on after
// a trailing backslash, and how long a line is depends on the call number, which grows with every
// call the process made before: the pieces are joined first.
std::vector<std::string> top_level(const std::vector<std::string>& lines) {
  std::vector<std::string> joined;
  bool continued = false;
  for (const std::string& line : lines) {
    if (continued) {
      joined.back() += line;
    } else {
      joined.push_back(line);
    }
    // The joined line is tested, not the piece, so a call may run over three or more lines. The
    // backslash is dropped before the next piece is added: "( %P 0.5\" and " 100 )" give "( %P 0.5
    // 100 )".
    continued = !joined.back().empty() && joined.back().back() == '\\';
    if (continued) joined.back().pop_back();
  }
  std::vector<std::string> out;
  // Filtered only after joining, as a continuation piece may itself begin with a space and would
  // be lost.
  for (const std::string& line : joined)
    if (!line.empty() && line[0] != ' ') out.push_back(line);
  return out;
}

// Text after the call number: "%P -> NAME ( ... )".
std::string body(const std::string& line) {
  // Leading spaces are skipped so that indented callback lines work too: "  12 NAME ( )" gives
  // "NAME ( )". With no space after the number, npos + 1 wraps to 0 and the line comes back whole.
  const std::size_t i = line.find_first_not_of(' ');
  return line.substr(line.find(' ', i) + 1);
}

class SatisfyFunctionsTest : public ::testing::Test {
 protected:
  SatisfyFunctionsTest() {
    g_reports = 0;
    system = new (memory) ZRV_dimension_system(nullptr);
    // Put in the table before it is registered, so the system has the report callback from the
    // start.
    app.table().d_satisfied_status = count_report;
    app.register_with(system);
  }
  ~SatisfyFunctionsTest() override { ZRV_delete_dimension_system(system); }

  // The points lie 5 apart (a 3, 4, 5 triangle), so a value of 5 is met exactly and 6 is off by 1.
  ZRV2_d_node* distance(double value) {
    zrv_test::FakeGeometry* a = app.add_point(0, 0);
    zrv_test::FakeGeometry* b = app.add_point(3, 4);
    ZRV2_g_node* ga = system->manager->add_g(a, 0);
    ZRV2_g_node* gb = system->manager->add_g(b, 0);
    return system->manager->add_d(app.add_dimension(ZRV_DISTANCE, value, a, b), ga, gb, 0);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

TEST_F(SatisfyFunctionsTest, NodeEnquiriesJournalNodeResolutionSizeAndStatusByName) {
  ZRV2_d_node* d = distance(5.0);
  zrv_test::JournalCapture journal;
  journal.attach(system);
  EXPECT_EQ(ZRV_satisfied_d(system, d, 0.5, 100.0), ZRV_SS_SATISFIED);
  // The dimension is met exactly, yet a resolution of 11 with a size of 100 is answered as
  // invalid.
  EXPECT_EQ(ZRV_satisfied_d(system, d, 11.0, 100.0), ZRV_SS_INVALID_RESOLUTION);
  EXPECT_EQ(ZRV_satisfied_r(system, nullptr, 0.5, 100.0), ZRV_SS_NOT_CHECKED);
  EXPECT_EQ(ZRV_satisfied_e(system, nullptr, 0.25, 8.0), ZRV_SS_NOT_CHECKED);
  const std::vector<std::string> lines = top_level(journal.masked_lines());
  // Must stop the test here: the loop below uses the line index on expected, which has eight
  // entries.
  ASSERT_EQ(lines.size(), 8u) << journal.masked();
  const std::vector<std::string> expected = {
      "%P -> ZRV_satisfied_d ( %P 0.5 100 )",   "%P -> ZRV_satisfied_d ( %P 0.5 100 ) : ZRV_SS_SATISFIED (T)",
      "%P -> ZRV_satisfied_d ( %P 11 100 )",    "%P -> ZRV_satisfied_d ( %P 11 100 ) : ZRV_SS_INVALID_RESOLUTION (T)",
      "%P -> ZRV_satisfied_r ( NULL 0.5 100 )", "%P -> ZRV_satisfied_r ( NULL 0.5 100 ) : ZRV_SS_NOT_CHECKED (T)",
      "%P -> ZRV_satisfied_e ( NULL 0.25 8 )",  "%P -> ZRV_satisfied_e ( NULL 0.25 8 ) : ZRV_SS_NOT_CHECKED (T)",
  };
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(body(lines[i]), expected[i]) << i;
  // The enquiries on single nodes answer by return value and do not call the report callback.
  EXPECT_EQ(g_reports, 0);
}

TEST_F(SatisfyFunctionsTest, ModelCheckJournalsItsReportsBetweenItsLines) {
  // Off by 1 against a resolution of 0.5, so the model check must report it once.
  distance(6.0);
  zrv_test::JournalCapture journal;
  journal.attach(system);
  EXPECT_EQ(ZRV_model_satisfied(system, 1, 0.5, 100.0), ZRV_SS_NOT_SATISFIED);
  EXPECT_EQ(g_reports, 1);
  // Taken unfiltered, since the report is an indented line that top_level would drop.
  const std::vector<std::string> lines = journal.masked_lines();
  ASSERT_GE(lines.size(), 4u) << journal.masked();
  EXPECT_EQ(body(lines.front()), "%P -> ZRV_model_satisfied ( 1 0.5 100 )");
  EXPECT_EQ(body(lines[lines.size() - 2]), "ZRV_d_satisfied_status ( ZRV_SS_NOT_SATISFIED %P ) (T)");
  EXPECT_EQ(body(lines.back()), "%P -> ZRV_model_satisfied ( 1 0.5 100 ) : ZRV_SS_NOT_SATISFIED (T)");
}

TEST(SatisfyFunctionsNullTest, NullHandleAnswersNotCheckedWithoutWork) {
  EXPECT_EQ(ZRV_model_satisfied(nullptr, 0, 1e-6, 100.0), ZRV_SS_NOT_CHECKED);
  EXPECT_EQ(ZRV_satisfied_d(nullptr, nullptr, 1e-6, 100.0), ZRV_SS_NOT_CHECKED);
  EXPECT_EQ(ZRV_satisfied_e(nullptr, nullptr, 1e-6, 100.0), ZRV_SS_NOT_CHECKED);
  EXPECT_EQ(ZRV_satisfied_r(nullptr, nullptr, 1e-6, 100.0), ZRV_SS_NOT_CHECKED);
}

}  // namespace
