/*
 * Checks the exact text the argument writers of a journal call produce for callback tables,
 * versions, number arrays, enumerated values, bit sets and spline and conic records. The fixture
 * sends one call line through a journal file into an in-memory stream and hands back only what
 * stands between the call's parentheses, so an expectation holds nothing but the writer's own
 * output. Null pointers, unnamed values and missing or absurd counts are tried beside ordinary
 * input, because a record can reach the journal before it is checked. The last test needs no
 * stream: its call has no journal at all.
 */
#include "interface/journal_writers.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "journal_test_support.h"
#include "zrv/zrv_enums.h"

namespace {

// The result points at no function: such a slot may be compared or printed, but must not be
// called.
R8K_function_slot slot_value(std::size_t value) { return reinterpret_cast<R8K_function_slot>(value); }

class JournalWritersTest : public testing::Test {
 protected:
  // The arguments of one call line written by `write`.
  std::string arguments(const std::function<void(R8K_journal_call&)>& write) {
    // One test writes several lines to the same stream; without the clear, the second text would
    // still begin with the first line and the head check would fail.
    stream.text.clear();
    R8K_journal_call call(&journal, "f", nullptr);
    write(call);
    call.end_line();
    // Built from the call's own number, so the check does not depend on how many calls the test
    // has written before.
    const std::string head = std::to_string(call.number()) + " f ( ";
    std::string text = stream.text;
    // Join continuation lines: the writers' texts are compared unbroken.
    for (std::size_t at; (at = text.find("\\\n")) != std::string::npos;) text.erase(at, 2);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and this function
    // returns a string.
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - 3), " )\n");
    // The 3 is the length of the closing " )\n". For "1 f ( NULL )\n" that is 13 - 6 - 3 = 4
    // characters, "NULL".
    return text.substr(head.size(), text.size() - head.size() - 3);
  }

  // Declared before the journal, which takes the address of its record, and so destroyed after it.
  // The record also holds this object's own address as user data, so a copy would still write into
  // the original.
  CapturedStream stream;
  R8K_journal_file journal{&stream.record, 1};
};

TEST_F(JournalWritersTest, EmptyCallbackTableListsEveryNameInJournalOrder) {
  R8K_function_slot slots[zrv2_frustum_slot_count] = {};
  std::string expected = "&{";
  // Names and order come from the library's own functions here, so this pins the text format and
  // an entry for every slot, not the order itself; the next test spells parts of the order out.
  for (int position = 0; position < zrv2_frustum_slot_count; ++position)
    expected += std::string(" { \"") + zrv2_frustum_slot_name(zrv2_frustum_journal_slot(position)) + "\" NULL }";
  expected += " }";
  EXPECT_EQ(arguments([&](R8K_journal_call& c) { c.write_frustum_table_ref(slots); }), expected);
  // A null table is a bare NULL, without the "&" that marks a reference.
  EXPECT_EQ(arguments([&](R8K_journal_call& c) { c.write_frustum_table_ref(nullptr); }), "NULL");
}

TEST_F(JournalWritersTest, CallbackTableWritesEachSlotUnderItsOwnName) {
  R8K_function_slot slots[zrv2_frustum_slot_count];
  // Each value gives away the slot it came from: 0x127 is 0x100 + 39, so it can only be slot 39.
  for (int i = 0; i < zrv2_frustum_slot_count; ++i) slots[i] = slot_value(0x100 + i);
  const std::string text = arguments([&](R8K_journal_call& c) { c.write_frustum_table(slots); });
  // The journal order differs from the slot order: set_radius (slot 39) is seventh.
  EXPECT_EQ(text.rfind("{ { \"g_identify\" %0000000000000100 } { \"point_point\" %0000000000000101 } "
                       "{ \"line_point\" %0000000000000102 } { \"line_direction\" %0000000000000103 }",
                       0),
            0u);
  EXPECT_NE(text.find("{ \"circle_radius\" %0000000000000105 } { \"set_radius\" %0000000000000127 } "
                      "{ \"ellipse_center\" %0000000000000106 }"),
            std::string::npos);
  // The second closing brace ends the table, so run_multiple_tasks must be the last entry; its
  // value 0x16D is 0x100 + 109, slot 109.
  EXPECT_NE(text.find("{ \"e_satisfied_status\" %0000000000000133 } { \"run_multiple_tasks\" %000000000000016D } }"),
            std::string::npos);
}

TEST_F(JournalWritersTest, MathsTableListsDgesvFirst) {
  // Slot order is dgels, dgesdd, dgesv, version. The journal starts with 0xC from slot 2 and then
  // goes back to 0xB and 0xA, so writing in slot order would fail.
  const R8K_function_slot slots[zrv2_maths_slot_count] = {slot_value(0xA), slot_value(0xB), slot_value(0xC), nullptr};
  EXPECT_EQ(arguments([&](R8K_journal_call& c) { c.write_maths_table_ref(slots); }),
            "&{ { \"dgesv\" %000000000000000C } { \"dgesdd\" %000000000000000B } { \"dgels\" %000000000000000A } "
            "{ \"maths_get_version\" NULL } }");
  EXPECT_EQ(arguments([&](R8K_journal_call& c) { c.write_maths_table_ref(nullptr); }), "NULL");
}

TEST_F(JournalWritersTest, TablesMadeFromPlainRecords) {
  struct maths_table {
    void (*dgels)(int*);
    void (*dgesdd)(int*);
    void (*dgesv)(int*);
    void (*maths_get_version)(void*);
  } table{nullptr, nullptr, reinterpret_cast<void (*)(int*)>(0xC), nullptr};
  // Turns a record of function pointers of differing types into a slot array by member position:
  // the third member, 0xC, becomes slot 2 and is written as dgesv.
  const auto slots = zrv2_function_slots<zrv2_maths_slot_count>(table);
  // The first entry with the table's opening brace is 31 characters long; the null entries after
  // it are cut off.
  EXPECT_EQ(arguments([&](R8K_journal_call& c) { c.write_maths_table(slots.data()); }).substr(0, 31),
            "{ { \"dgesv\" %000000000000000C }");
}

TEST_F(JournalWritersTest, VersionsMatricesAndVectors) {
  const R8K_kit_version version{65, 0, 0};
  // The four texts differ on purpose: plain, null, one with a quote to escape, and empty. Null is
  // written as NULL and empty as a pair of quotes, so the two stay distinguishable.
  const R8K_maths_version maths{3, 12, 1, {"lib", nullptr, "a\"b", ""}};
  const double values[] = {1, 2, 3, 4, 5, 0.1};
  struct Case {
    std::function<void(R8K_journal_call&)> write;
    const char* expected;
  };
  // A null reference is written as plain NULL, but a matrix without values is an error that still
  // shows its dimensions. The 0.1 comes out with 17 significant digits, enough to read back the
  // same double.
  const Case cases[] = {
      {[&](R8K_journal_call& c) { c.write_version_ref(&version); }, "&{ 65 0 0 }"},
      {[&](R8K_journal_call& c) { c.write_version_ref(nullptr); }, "NULL"},
      {[&](R8K_journal_call& c) { c.write_maths_version_ref(&maths); }, "&{ 3 12 1 \"lib\" NULL \"a\\\"b\" \"\" }"},
      {[&](R8K_journal_call& c) { c.write_maths_version_ref(nullptr); }, "NULL"},
      {[&](R8K_journal_call& c) { c.write_matrix(2, 3, values); }, "2 3 [ 1 2 3 4 5 0.10000000000000001 ]"},
      {[&](R8K_journal_call& c) { c.write_matrix(2, 3, nullptr); }, "2 3 ERROR-> NULL"},
      {[&](R8K_journal_call& c) { c.write_vector(2, values); }, "2 [ 1 2 ]"},
      {[&](R8K_journal_call& c) { c.write_vector(0, values); }, "0 [ ]"},
  };
  for (const Case& c : cases) EXPECT_EQ(arguments(c.write), c.expected);
}

TEST_F(JournalWritersTest, EnumeratedValuesAndBitSets) {
  const int itypes[] = {ZRV_BS_ITYPE_G_COI, 57};
  const int status = ZRV_BS_STATUS_BAD_DATA;
  struct Case {
    std::function<void(R8K_journal_call&)> write;
    const char* expected;
  };
  // A value without a name is written as ERROR-> and its number, also inside an array, where the
  // other elements keep their names. Bit sets behave differently: 65 and 66 both contain 64, yet
  // give one name and two, and 1 | 256 gives a single name with no error mark.
  const Case cases[] = {
      {[](R8K_journal_call& c) { c.write_enum(zrv2_option_name, ZRV_OP_STATUS_420); }, "ZRV_OP_STATUS_420"},
      {[](R8K_journal_call& c) { c.write_enum(zrv2_option_name, 70); }, "ERROR-> 70"},
      {[](R8K_journal_call& c) { c.write_enum(zrv2_g_status_long_name, G_FIXED); }, "G_FIXED"},
      {[&](R8K_journal_call& c) { c.write_enum_ref(zrv2_bs_status_name, &status); }, "&ZRV_BS_STATUS_BAD_DATA"},
      {[](R8K_journal_call& c) { c.write_enum_ref(zrv2_bs_status_name, nullptr); }, "NULL"},
      {[&](R8K_journal_call& c) { c.write_enum_array(zrv2_bs_itype_name, itypes, 2); },
       "[ ZRV_BS_ITYPE_G_COI ERROR-> 57 ]"},
      {[](R8K_journal_call& c) { c.write_enum_array(zrv2_bs_itype_name, nullptr, 2); }, "ERROR-> NULL"},
      {[](R8K_journal_call& c) { c.write_bit_set(zrv2_bs_mask_bits, 5); }, "[ ZRV_BS_RIGIDITY | ZRV_BS_RATIONALITY ]"},
      {[](R8K_journal_call& c) { c.write_bit_set(zrv2_bs_mask_bits, 0); }, "[ ]"},
      {[](R8K_journal_call& c) { c.write_bit_set(zrv2_journal_option_bits, 65); }, "[ ZRV_JOU_OPT_ON ]"},
      {[](R8K_journal_call& c) { c.write_bit_set(zrv2_journal_option_bits, 66); },
       "[ ZRV_JOU_OPT_OFF | ZRV_JOU_OPT_XMIT ]"},
      {[](R8K_journal_call& c) { c.write_bit_set(zrv2_para_ext_update_bits, 1 | 256); },
       "[ ZRV_PARA_EXT_UPDATE_ERROR ]"},
  };
  for (const Case& c : cases) EXPECT_EQ(arguments(c.write), c.expected);
}

TEST_F(JournalWritersTest, SplineControlPointsDerivedFromConditionGroups) {
  const double parameters[] = {0.0, 0.0, 1.0, 2.0};
  // The trailing 9 must not appear in the journal: 4 control points of degree 3 need 4 + 3 + 1 = 8
  // knots, so a writer that reads too far shows up at once.
  const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1, 9};
  R8K_spline_record_view r;
  r.mask = ZRV_BS_DEGREE | ZRV_BS_KNOT_VECTOR | ZRV_BS_INTERP_N | ZRV_BS_INTERP_PARAMETERS;
  r.degree = 3;
  r.knots = knots;
  r.interp_n = 4;
  r.interp_parameters = parameters;
  EXPECT_EQ(zrv2_journal_spline_cp_count(r, nullptr, 1e-9), 4);
  EXPECT_EQ(arguments([&](R8K_journal_call& c) { c.write_spline_data(&r, 1, 0, nullptr, 1e-9); }),
            "&( [ ZRV_BS_DEGREE | ZRV_BS_KNOT_VECTOR | ZRV_BS_INTERP_N | ZRV_BS_INTERP_PARAMETERS ] 3 "
            "[ 0 0 0 0 1 1 1 1 ] 4 [ 0 0 1 2 ] )");

  // Types count their equations; close parameters group within (|p| + 1) x tolerance.
  const int types[] = {ZRV_BS_ITYPE_CURVATURE, ZRV_BS_ITYPE_DERIV1, ZRV_BS_ITYPE_DERIV1_DIR, 99};
  // The first two are 1e-10 apart and the limit there is (1 + 1) x 1e-9 = 2e-9, so they form one
  // group; 2.0 and 3.0 stand alone.
  const double close[] = {1.0, 1.0 + 1e-10, 2.0, 3.0};
  // The record is built up step by step and keeps its earlier fields, so the order of the steps
  // matters: each later source of the count has to win over those already present.
  r.mask |= ZRV_BS_INTERP_TYPES;
  r.interp_types = types;
  r.interp_parameters = close;
  EXPECT_EQ(zrv2_journal_spline_cp_count(r, nullptr, 1e-9), 2 + 1);  // {1 + 2}: 2, {1}: 1, {0}: none
  // A periodic spline adds its degree.
  r.mask |= ZRV_BS_PERIODICITY;
  r.periodicity = ZRV_BS_PERIODICITY_PER;
  EXPECT_EQ(zrv2_journal_spline_cp_count(r, nullptr, 1e-9), 3 + 3);
  // The record's own count, then the old shape's, come first.
  const R8K_old_spline_shape old{4, 0, 7, 2};
  EXPECT_EQ(zrv2_journal_spline_cp_count(r, &old, 1e-9), 7);
  r.mask |= ZRV_BS_CP_N;
  r.cp_n = 5;
  EXPECT_EQ(zrv2_journal_spline_cp_count(r, &old, 1e-9), 5);
  R8K_spline_record_view unknown;
  unknown.mask = ZRV_BS_INTERP_N;
  // With only ZRV_BS_INTERP_N in the mask there is nothing to derive a count from, and -1 says so.
  EXPECT_EQ(zrv2_journal_spline_cp_count(unknown, nullptr, 1e-9), -1);
}

TEST_F(JournalWritersTest, SplineRecordWithAndWithoutValues) {
  const void* cp_nodes[] = {fixed_pointer(0x11), fixed_pointer(0x12)};
  const void* interp_nodes[] = {fixed_pointer(0x21), fixed_pointer(0x22)};
  const double vectors[] = {1, 2, 3, 4};
  // The second condition is ZRV_BS_ITYPE_COI, and for it the journal writes NULL although the node
  // array holds 0x22; the first one shows its node.
  const int types[] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_COI};
  const int d_statuses[] = {D_SOLVED, 77};
  // Three values for two conditions: this periodic record writes one parameter more than interp_n,
  // while the record without periodicity in the test above writes exactly interp_n.
  const double parameters[] = {0, 1, 2};
  R8K_spline_record_view r;
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_CP_N | ZRV_BS_CP_G_NODES | ZRV_BS_CP_VECTORS |
           ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES |
           ZRV_BS_INTERP_D_STATUSES;
  r.bad_mask = ZRV_BS_CP_N;
  r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  r.periodicity = ZRV_BS_PERIODICITY_PER;
  r.cp_n = 2;
  r.cp_g_nodes = cp_nodes;
  r.cp_vectors = vectors;
  r.interp_n = 2;
  r.interp_g_nodes = interp_nodes;
  r.interp_parameters = parameters;
  r.interp_types = types;
  r.interp_d_statuses = d_statuses;
  const std::string mask =
      "[ ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_CP_N | ZRV_BS_CP_G_NODES | ZRV_BS_CP_VECTORS | "
      "ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | "
      "ZRV_BS_INTERP_D_STATUSES ]";
  // Formats an address as the journal does, since the arrays' addresses differ from run to run.
  // The text needs 1 + 16 + 1 = 18 of the 20 bytes.
  auto p = [](const void* q) {
    char text[20];
    std::snprintf(text, sizeof text, "%%%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(q)));
    return std::string(text);
  };
  // With both flags 0, arrays appear as addresses, and the scalars and the bad mask are left out.
  // With both set, below, the same record shows its bad mask, scalars and array contents.
  EXPECT_EQ(arguments([&](R8K_journal_call& c) { c.write_spline_data(&r, 0, 0, nullptr, 1e-9); }),
            "&( " + mask + " " + p(cp_nodes) + " " + p(vectors) + " " + p(interp_nodes) + " " + p(parameters) + " " +
                p(types) + " " + p(d_statuses) + " )");
  EXPECT_EQ(arguments([&](R8K_journal_call& c) { c.write_spline_data(&r, 1, 1, nullptr, 1e-9); }),
            "&( " + mask +
                " [ ZRV_BS_CP_N ] ZRV_BS_RIGIDITY_FLEXIBLE ZRV_BS_PERIODICITY_PER 2 [ %0000000000000011 "
                "%0000000000000012 ] [ 1 2 3 4 ] 2 [ %0000000000000021 NULL ] [ 0 1 2 ] "
                "[ ZRV_BS_ITYPE_G_COI ZRV_BS_ITYPE_COI ] [ D_SOLVED ERROR-> 77 ] )");
  EXPECT_EQ(arguments([](R8K_journal_call& c) { c.write_spline_data(nullptr, 1, 1, nullptr, 1e-9); }), "&( [ ] )");
  // Without any count, arrays are written empty.
  R8K_spline_record_view bare;
  bare.mask = ZRV_BS_CP_WEIGHTS;
  bare.cp_weights = vectors;
  EXPECT_EQ(arguments([&](R8K_journal_call& c) { c.write_spline_data(&bare, 1, 0, nullptr, 1e-9); }),
            "&( [ ZRV_BS_CP_WEIGHTS ] [ ] )");
}

TEST_F(JournalWritersTest, ConicRecordDefaultsToThreeControlPoints) {
  // The mask has no ZRV_CONIC_CP_N, so three control points of two coordinates are assumed and all
  // six values are written.
  const double vectors[] = {0, 0, 1, 1, 2, 0};
  R8K_conic_record_view r;
  r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_VECTORS | ZRV_CONIC_NEAR_FOCUS;
  r.type = ZRV_CONIC_TYPE_FIXED_RHO_BEZIER;
  r.rho = 0.5;
  r.cp_vectors = vectors;
  r.near_focus[0] = 1.0;
  // Negative zero keeps its sign in the journal, as "-0".
  r.near_focus[1] = -0.0;
  EXPECT_EQ(arguments([&](R8K_journal_call& c) { c.write_conic_data(&r, 1, 0); }),
            "&( [ ZRV_CONIC_TYPE | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_VECTORS | ZRV_CONIC_NEAR_FOCUS ] "
            "ZRV_CONIC_TYPE_FIXED_RHO_BEZIER 0.5 [ 0 0 1 1 2 0 ] &( 1 -0 ) )");
  // Assigned, not added: the fields set above keep their values but are no longer written, because
  // the mask alone decides what appears.
  r.mask = ZRV_CONIC_SHAPE;
  r.shape = 9;
  r.bad_mask = ZRV_CONIC_SHAPE;
  EXPECT_EQ(arguments([&](R8K_journal_call& c) { c.write_conic_data(&r, 1, 1); }),
            "&( [ ZRV_CONIC_SHAPE ] [ ZRV_CONIC_SHAPE ] ERROR-> 9 )");
  EXPECT_EQ(arguments([](R8K_journal_call& c) { c.write_conic_data(nullptr, 0, 0); }), "&( [ ] )");
}

// A conic record is journalled before it is checked: a count that no conic can have writes no
// arrays, instead of walking the application's three control points as if there were millions.
TEST_F(JournalWritersTest, ConicCountOutOfRangeWritesNoArrays) {
  const double vectors[] = {0, 0, 1, 1, 2, 0};
  const void* nodes[] = {nullptr, nullptr, nullptr};
  R8K_conic_record_view r;
  r.mask = ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES | ZRV_CONIC_CP_VECTORS;
  r.cp_g_nodes = nodes;
  r.cp_vectors = vectors;
  // The count itself is still written as given; only the arrays become empty. Doubling the largest
  // int for two coordinates would overflow, while 1048577 would not, so a guard against overflow
  // alone would not pass.
  for (int count : {-1, std::numeric_limits<int>::max(), (1 << 20) + 1}) {
    r.cp_n = count;
    EXPECT_EQ(
        arguments([&](R8K_journal_call& c) { c.write_conic_data(&r, 1, 0); }),
        "&( [ ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES | ZRV_CONIC_CP_VECTORS ] " + std::to_string(count) + " [ ] [ ] )")
        << count;
  }
}

TEST(JournalWritersNoJournalTest, WritersWriteNothingWithoutAJournal) {
  R8K_journal_call call(nullptr, "f", nullptr);
  R8K_function_slot slots[zrv2_frustum_slot_count] = {};
  // The writers return the call, so they can be chained without a journal too; with no text to
  // compare, the state staying 0 is what gets checked.
  call.write_frustum_table_ref(slots).write_bit_set(zrv2_bs_mask_bits, 3).write_spline_data(nullptr, 1, 1, nullptr, 0);
  call.end_line();
  EXPECT_EQ(call.state(), 0u);
}

}  // namespace
