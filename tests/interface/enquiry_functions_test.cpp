/*
 * Makes enquiry calls through the C interface on a small model and checks two results together:
 * the values handed back, and the pair of lines a call on a live handle leaves in the journal, one
 * at entry with its arguments and one at the end with its results. The fixture sets up the system
 * with a fake application and a journal capture; a test builds geometry through the manager,
 * clears the journal, makes its calls and compares bodies(), where pointers read %P and call
 * numbers are gone. Expected lines are matched by position, so an extra call between clear and
 * compare shifts them.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// The line after its call number.
std::string body(const std::string& line) {
  // Leading blanks are skipped first, since the first blank after them is the one behind the
  // number: "  12 %P -> f" gives "%P -> f". Without such a blank, j is npos, j + 1 wraps to 0 and
  // the whole line comes back.
  const std::size_t i = line.find_first_not_of(' ');
  const std::size_t j = line.find(' ', i);
  return line.substr(j + 1);
}

// A journalled model on the fake application; geometry and constraints are made by the manager (or
// straight in the root system where the manager has no entry for the kind).
class EnquiryFunctionsTest : public ::testing::Test {
 protected:
  // The order matters: the system must exist before the application and the journal can be tied to
  // it, and the clear comes last so that lines written during the set-up don't reach the test.
  EnquiryFunctionsTest() {
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    journal.attach(system);
    journal.clear();
  }
  // The system was built in place in the fixture's own bytes, so it is ended through the interface
  // and not by a plain delete. This body runs before the members are destroyed, so app and journal
  // are still alive meanwhile.
  ~EnquiryFunctionsTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager* m() const { return system->manager; }
  ZRV2_g_node* point(double x, double y) { return m()->add_g(app.add_point(x, y), 0); }
  // The application's dimension is made from the application's own geometry, found back from the
  // nodes. The value need not fit the positions: distance(a, b, 2.0) between points one unit apart
  // is fine, as no test here solves the model.
  ZRV2_d_node* distance(ZRV2_g_node* a, ZRV2_g_node* b, double value = 1.0) {
    return m()->add_d(app.add_dimension(ZRV_DISTANCE, value, geometry(a), geometry(b)), a, b, 0);
  }
  // The cast is unchecked, so it holds only for nodes whose application pointer came from the fake
  // application's add calls.
  zrv_test::FakeGeometry* geometry(ZRV2_g_node* g) {
    return static_cast<zrv_test::FakeGeometry*>(g->application_pointer());
  }
  // The lines after their call numbers, lines broken by the journal's line length joined again.
  std::vector<std::string> bodies() {
    // Joining must come before splitting: the second half of a broken line would otherwise count
    // as a line of its own, and body() would cut off its first word as if it were a number. The
    // search goes on at the same place because the erase has moved the text up.
    std::string text = journal.masked();
    for (std::size_t at = text.find("\\\n"); at != std::string::npos; at = text.find("\\\n", at)) text.erase(at, 2);
    std::vector<std::string> out;
    std::size_t start = 0;
    // Text is taken up to each newline, so a last piece without one is left out, and an empty
    // journal gives an empty vector.
    for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
      out.push_back(body(text.substr(start, end - start)));
    return out;
  }

  zrv_test::FakeApplication app;
  zrv_test::JournalCapture journal;
  // Raw bytes would otherwise have alignment 1, which is not enough for placing the system in
  // them.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

}  // namespace

// Two distances between the same pair of points count separately, hence 2. With size 0 a null
// array reads NULL at entry but [ ] in the result, while a null array with size 1 stays NULL in
// both, as the model list test below shows.
TEST_F(EnquiryFunctionsTest, CountOnlyEnquiryShowsEmptyArraysOnItsResultLine) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  distance(a, b);
  distance(a, b, 2.0);
  journal.clear();

  EXPECT_EQ(ZRV_get_d_of_g(system, a, 0, nullptr, nullptr), 2);
  EXPECT_EQ(bodies(), (std::vector<std::string>{"%P -> ZRV_get_d_of_g ( %P 0 NULL NULL )",
                                                "%P -> ZRV_get_d_of_g ( %P 0 [ ] [ ] ) : 2 (T)"}))
      << journal.masked();
}

TEST_F(EnquiryFunctionsTest, EnquiryWithSmallArraysReturnsTheFullCountAndWritesOnlyTheCapacity) {
  ZRV2_g_node* a = point(0, 0);
  std::vector<ZRV2_d_node*> made;
  for (int i = 0; i < 5; ++i) made.push_back(distance(a, point(i + 1, 0), i + 1.0));
  journal.clear();

  // The arrays have one entry more than the size passed, so a write past the capacity would show
  // in nodes[2].
  ZRV2_d_node* nodes[3] = {nullptr, nullptr, nullptr};
  void* pointers[3] = {nullptr, nullptr, nullptr};
  EXPECT_EQ(ZRV_get_d_of_g(system, a, 2, nodes, pointers), 5);
  EXPECT_NE(nodes[0], nullptr);
  EXPECT_NE(nodes[1], nullptr);
  EXPECT_EQ(nodes[2], nullptr);
  // The two arrays run in parallel: a pointer belongs to the node at the same index. Which of the
  // five constraints come first is not fixed here.
  EXPECT_EQ(pointers[0], ZRV_application_pointer_d(system, nodes[0]));
  // The pointer enquiry just above has written lines too, so the journal is cleared and the call
  // repeated to get exactly two.
  journal.clear();
  ZRV_get_d_of_g(system, a, 2, nodes, pointers);
  const std::vector<std::string> lines = bodies();
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  EXPECT_EQ(lines[1], "%P -> ZRV_get_d_of_g ( %P 2 [ %P %P ] [ %P %P ] ) : 5 (T)");
}

TEST_F(EnquiryFunctionsTest, NegativeSizeIsRefusedWithBothLinesAndNothingWritten) {
  ZRV2_g_node* a = point(0, 0);
  distance(a, point(1, 0));
  journal.clear();

  ZRV2_d_node* nodes[1] = {nullptr};
  // A non-null start value makes even a write of null visible.
  void* pointers[1] = {&nodes};
  ZRV2_g_node* g_nodes[1] = {nullptr};
  EXPECT_EQ(ZRV_get_d_of_g(system, a, -1, nodes, pointers), 0);
  EXPECT_EQ(ZRV_list_g_nodes(system, -3, g_nodes, nullptr), 0);
  EXPECT_EQ(nodes[0], nullptr);
  EXPECT_EQ(pointers[0], &nodes);
  EXPECT_EQ(g_nodes[0], nullptr);
  EXPECT_EQ(bodies(), (std::vector<std::string>{
                          "%P -> ZRV_get_d_of_g ( %P -1 %P %P )", "%P -> ZRV_get_d_of_g ( %P -1 [ ] [ ] ) : 0 (T)",
                          "%P -> ZRV_list_g_nodes ( -3 %P NULL )", "%P -> ZRV_list_g_nodes ( -3 [ ] [ ] ) : 0 (T)"}))
      << journal.masked();
}

TEST_F(EnquiryFunctionsTest, GeometryOfAConstraintAndTheModelListAreJournalledEntryByEntry) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* d = distance(a, b);
  ZRV2_g_node* nodes[2] = {};
  void* pointers[2] = {};
  ASSERT_EQ(ZRV_get_g_of_d(system, d, 2, nodes, pointers), 2);
  // Either order of the two ends is accepted, but the pointers must follow the order of the nodes.
  EXPECT_TRUE((nodes[0] == a && nodes[1] == b) || (nodes[0] == b && nodes[1] == a));
  EXPECT_EQ(pointers[0], nodes[0]->application_pointer());

  journal.clear();
  // Capacity 1 against a model of two points: one entry is written and the answer is still 2. The
  // system handle isn't repeated among the arguments.
  EXPECT_EQ(ZRV_list_g_nodes(system, 1, nodes, nullptr), 2);
  EXPECT_EQ(bodies(), (std::vector<std::string>{"%P -> ZRV_list_g_nodes ( 1 %P NULL )",
                                                "%P -> ZRV_list_g_nodes ( 1 [ %P ] NULL ) : 2 (T)"}))
      << journal.masked();
}

TEST_F(EnquiryFunctionsTest, SingleAnswerEnquiriesShowTheAnswerOrEmptyBrackets) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_d_node* d = distance(a, point(1, 0));
  journal.clear();
  // This address is never followed; being non-null, it tells "left alone" from "set to null".
  ZRV2_g_node* variable = reinterpret_cast<ZRV2_g_node*>(&journal);  // must stay untouched
  void* pointer = nullptr;
  EXPECT_EQ(ZRV_get_v_of_d(system, d, &variable, &pointer), 0);
  EXPECT_EQ(variable, reinterpret_cast<ZRV2_g_node*>(&journal));
  // A null output reads NULL in both lines, whereas an output that was given but not filled reads
  // [ ].
  EXPECT_EQ(ZRV_get_s_of_g(system, a, nullptr, &pointer), 0);
  EXPECT_EQ(bodies(), (std::vector<std::string>{
                          "%P -> ZRV_get_v_of_d ( %P %P %P )", "%P -> ZRV_get_v_of_d ( %P [ ] [ ] ) : 0 (T)",
                          "%P -> ZRV_get_s_of_g ( %P NULL %P )", "%P -> ZRV_get_s_of_g ( %P NULL [ ] ) : 0 (T)"}))
      << journal.masked();
}

TEST_F(EnquiryFunctionsTest, ApplicationPointersOfApplicationAndKitMadeNodes) {
  zrv_test::FakeGeometry* pa = app.add_point(0, 0);
  ZRV2_g_node* a = m()->add_g(pa, 0);
  ZRV2_g_node* b = point(1, 0);
  void* dimension = app.add_dimension(ZRV_DISTANCE, 1.0, pa, geometry(b));
  ZRV2_d_node* d = m()->add_d(dimension, a, b, 0);
  // A node built straight in the root system with a null application pointer, the case in which
  // the answer is null though the node exists.
  ZRV2_g_node* kit_made = new ZRV2_g_node(nullptr, &m()->root_system->unknown_list, kGKindPoint,
                                          &m()->root_system->counts, m()->context, 0, 0, 0, 0);
  journal.clear();

  EXPECT_EQ(ZRV_application_pointer_g(system, a), pa);
  EXPECT_EQ(ZRV_application_pointer_v(system, a), pa);
  EXPECT_EQ(ZRV_application_pointer_d(system, d), dimension);
  EXPECT_EQ(ZRV_application_pointer_g(system, kit_made), nullptr);
  const std::vector<std::string> lines = bodies();
  // Four calls with two lines each: entries at even indices, results at odd ones, so lines[7] is
  // the answer for the node without an application pointer.
  ASSERT_EQ(lines.size(), 8u) << journal.masked();
  EXPECT_EQ(lines[0], "%P -> ZRV_application_pointer_g ( %P )");
  EXPECT_EQ(lines[1], "%P -> ZRV_application_pointer_g ( %P ) : %P (T)");
  EXPECT_EQ(lines[7], "%P -> ZRV_application_pointer_g ( %P ) : NULL (T)");
}

TEST_F(EnquiryFunctionsTest, StatusEnquiriesTranslateAndJournalByName) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_d_node* d = distance(a, point(1, 0));
  // The statuses are set by hand, without a solve, so that the translation is tested alone. The
  // option chooses how a stored status is read out: D_NOT_CONSISTENT_OTHER is 7 under the current
  // option and 5 under the 400 one; D_BETWEEN_FIXED is 10 under 410 and 1 under 420.
  d->public_status = D_NOT_CONSISTENT_OTHER;
  a->public_status = G_FIXED;
  ZRV_set_option(system, ZRV_OP_STATUS_CURRENT);
  EXPECT_EQ(ZRV_status_d(system, d), 7);
  ZRV_set_option(system, ZRV_OP_STATUS_400);
  journal.clear();
  EXPECT_EQ(ZRV_status_d(system, d), 5);
  EXPECT_EQ(ZRV_status_g(system, a), G_FIXED);
  d->public_status = D_BETWEEN_FIXED;
  ZRV_set_option(system, ZRV_OP_STATUS_410);
  EXPECT_EQ(ZRV_status_d(system, d), 10);
  ZRV_set_option(system, ZRV_OP_STATUS_420);
  EXPECT_EQ(ZRV_status_d(system, d), 1);
  const std::vector<std::string> lines = bodies();
  // At least four, not exactly: the later calls add lines as well. The name in the journal is the
  // translated one, not the stored one.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "%P -> ZRV_status_d ( %P ) : D_NOT_CONSISTENT (T)");
  EXPECT_EQ(lines[3], "%P -> ZRV_status_g ( %P ) : G_FIXED (T)");
}

TEST_F(EnquiryFunctionsTest, VersionIsFilledAndJournalledByReference) {
  ZRV_kit_version version{0, 0, 0};
  ZRV_get_version(system, &version);
  EXPECT_EQ(version.major, 65);
  EXPECT_EQ(version.minor, 0);
  EXPECT_EQ(version.patch, 0);
  EXPECT_EQ(bodies(),
            (std::vector<std::string>{"%P -> ZRV_get_version ( %P )", "%P -> ZRV_get_version ( &{ 65 0 0 } ) (T)"}))
      << journal.masked();
}

TEST_F(EnquiryFunctionsTest, UnderdefinedFreedomsOfNullSetAndUnsolvedGeometry) {
  // Distinct non-zero start values show for each output whether it was written; direction, like
  // the two counts, keeps its values for a null node.
  int rotations = 5, translations = 6, sizes = 7, second = 8, kind = 3, kind2 = 4;
  double at[2] = {1.0, 2.0};
  double direction[2] = {3.0, 4.0};

  // Null node: everything but the rotation and translation counts cleared.
  EXPECT_EQ(
      ZRV_underdefined_dof(system, nullptr, &rotations, &translations, &sizes, &second, &kind, at, &kind2, direction),
      ZRV_DOF_UNKNOWN);
  EXPECT_EQ(rotations, 5);
  EXPECT_EQ(translations, 6);
  EXPECT_EQ(sizes, 0);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(kind2, 0);
  EXPECT_EQ(at[0], 0.0);
  EXPECT_EQ(at[1], 0.0);
  EXPECT_EQ(direction[0], 3.0);

  // Before any solve the freedoms are not known; the counts of the kind are handed out.
  ZRV2_g_node* a = point(0, 0);
  journal.clear();
  // A point has no rotation and two translations. The last two outputs may be null here, unlike
  // for the set below.
  EXPECT_EQ(ZRV_underdefined_dof(system, a, &rotations, &translations, &sizes, &second, &kind, at, nullptr, nullptr),
            ZRV_DOF_NOT_EVALUATED);
  EXPECT_EQ(rotations, 0);
  EXPECT_EQ(translations, 2);
  EXPECT_EQ(sizes, 0);
  const std::vector<std::string> lines = bodies();
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  EXPECT_EQ(lines[0], "%P -> ZRV_underdefined_dof ( %P %P %P %P %P %P %P NULL NULL )");
  EXPECT_EQ(lines[1],
            "%P -> ZRV_underdefined_dof ( %P 0 2 0 0 ZRV_DOF_NO_INFO [ 0 0 ] NULL NULL ) : ZRV_DOF_NOT_EVALUATED (T)");

  // A set needs the second kind and the direction: without them nothing is written.
  ZRV2_g_node* set = new ZRV2_g_node(app.add_point(0, 0), &m()->root_system->unknown_list, kGKindSet,
                                     &m()->root_system->counts, m()->context, 0, 0, 0, 0);
  // Set anew because the call before left 0, which could not show that nothing was written.
  rotations = 9;
  EXPECT_EQ(ZRV_underdefined_dof(system, set, &rotations, &translations, &sizes, &second, &kind, at, &kind2, nullptr),
            ZRV_DOF_UNKNOWN);
  EXPECT_EQ(rotations, 9);
}

TEST_F(EnquiryFunctionsTest, TransformEnquiryJournalsAllFiveArgumentsAndTheMatrix) {
  ZRV2_g_node* a = point(0, 0);
  journal.clear();
  double matrix[3][3] = {};
  double c1 = 0, c2 = 0, c3 = 0;
  const int flags = ZRV_enquire_transform_from_initial(system, a, matrix, &c1, &c2, &c3);
  EXPECT_EQ(flags & ZRV_NON_IDENTITY_TRANSFORM_MATRIX, 0);  // nothing has moved it
  EXPECT_EQ(matrix[0][0], 1.0);
  EXPECT_EQ(matrix[1][1], 1.0);
  EXPECT_EQ(matrix[2][2], 1.0);
  const std::vector<std::string> lines = bodies();
  ASSERT_EQ(lines.size(), 2u) << journal.masked();
  EXPECT_EQ(lines[0], "%P -> ZRV_enquire_transform_from_initial ( %P %P %P %P %P )");
  // Only the start is compared, as the three values after the matrix are not fixed here. The -0 is
  // a negative zero: equal to 0.0 as a number, but different as text.
  EXPECT_EQ(lines[1].rfind("%P -> ZRV_enquire_transform_from_initial ( %P [ [ 1 0 0 ] [ -0 1 0 ] [ 0 0 1 ] ] &", 0), 0u)
      << lines[1];
}

TEST_F(EnquiryFunctionsTest, NullHandleAnswersAtOnceWithoutJournal) {
  ZRV2_d_node* nodes[1] = {nullptr};
  EXPECT_EQ(ZRV_get_d_of_g(nullptr, nullptr, 1, nodes, nullptr), 0);
  EXPECT_EQ(ZRV_status_d(nullptr, nullptr), 0);
  EXPECT_EQ(ZRV_measured_value(nullptr, nullptr, nullptr), ZRV_MEASURED_STATUS_CANNOT_MEASURE);
  EXPECT_EQ(ZRV_application_pointer_g(nullptr, nullptr), nullptr);
  ZRV_kit_version version{0, 0, 0};
  ZRV_get_version(nullptr, &version);
  // The version needs no system, so it is filled even without a handle.
  EXPECT_EQ(version.major, 65);
  EXPECT_TRUE(journal.masked_lines().empty());
}

TEST_F(EnquiryFunctionsTest, MeasuredValueOfAKindThatCannotMeasureKeepsTheOutput) {
  ZRV2_d_node* d = distance(point(0, 0), point(1, 0));
  double value = 4.5;
  journal.clear();
  // Two different failures: a distance is a kind that can't be measured, while a null node has
  // nothing to measure.
  EXPECT_EQ(ZRV_measured_value(system, d, &value), ZRV_MEASURED_STATUS_UNSUPPORTED_TYPE);
  EXPECT_EQ(value, 4.5);
  EXPECT_EQ(ZRV_measured_value(system, nullptr, &value), ZRV_MEASURED_STATUS_CANNOT_MEASURE);
  const std::vector<std::string> lines = bodies();
  ASSERT_EQ(lines.size(), 4u) << journal.masked();
  EXPECT_EQ(lines[1], "%P -> ZRV_measured_value ( %P %P ) : ZRV_MEASURED_STATUS_UNSUPPORTED_TYPE (T)");
  EXPECT_EQ(lines[3], "%P -> ZRV_measured_value ( NULL %P ) : ZRV_MEASURED_STATUS_CANNOT_MEASURE (T)");
}

TEST_F(EnquiryFunctionsTest, PatternValueOfACircleIsZero) {
  ZRV2_g_node* circle = m()->add_g(app.add_circle(0, 0, 2), 0);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(ZRV_pattern_value(system, circle), 0.0);
  // Non-zero start values, and -1 for the side below, show that the outputs are written even
  // though the answer is zero.
  double v1 = 1, v2 = 2;
  ZRV_pattern_2d_value(system, circle, &v1, &v2);
  EXPECT_EQ(v1, 0.0);
  EXPECT_EQ(v2, 0.0);
  int side = -1;
  EXPECT_EQ(ZRV_query_offset_distance(system, circle, &side), 0.0);
  EXPECT_EQ(side, ZRV_OFFSET_RIGHT);
}
