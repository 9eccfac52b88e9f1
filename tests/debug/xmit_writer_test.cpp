// The dump writer's line forms, list breaks, tags, heap order and closing, on a file of its own.

#include "debug/xmit_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "zrv/zrv_enums.h"
#include "nodes/node.h"

namespace {

class XmitWriterTest : public ::testing::Test {
 protected:
  XmitWriterTest() : context(nullptr, 1e-8, 1e-10) {
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/zrv_writer_test_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd >= 0) close(fd);
  }
  ~XmitWriterTest() override { std::remove(path.c_str()); }

  // What the writer wrote after its header, once it is closed.
  std::string body() {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    const std::string marker = "# Number of partitions 1 \n";
    const auto at = text.find(marker);
    return at == std::string::npos ? text : text.substr(at + marker.size());
  }

  ZRV2_manager_globals context;
  std::string path;
};

TEST_F(XmitWriterTest, LineFormsAndListBreaks) {
  ZRV2_xmit_writer writer;
  ASSERT_EQ(writer.open(path.c_str(), 3, 0, 1, 0, &context, 1), 1);
  writer.write_int("CLASS POINT", 7);
  writer.write_real("VALUE", 0.1);
  writer.write_pair("FVALUE", -2.5, 1e-3);
  writer.write_name("KEY", "NAME");
  writer.write_status("STATUS", "G_FIXD", "RESOLVED");
  writer.write_text_label("a b  c");
  writer.begin_list("EMPTY");
  writer.end_list();
  // Items of 5 characters: 15 fit before the column count reaches 80, the 16th starts a new line.
  writer.begin_list("LIST");
  for (int i = 0; i < 17; ++i) writer.write_list_int(1000 + i);
  writer.end_list();
  writer.begin_list("ROWS");
  writer.write_vector_row(1.0, 2.0);
  writer.write_vector_row(3.0, 4.0);
  writer.write_end_marker();
  writer.close();
  EXPECT_EQ(body(),
            "CLASS POINT 7 \n"
            "VALUE 0.1 \n"
            "FVALUE -2.5 0.001 \n"
            "KEY NAME \n"
            "STATUS G_FIXD (RESOLVED) \n"
            "TEXT_LABEL a@b@@c \n"
            "EMPTY \n"
            "LIST 1000 1001 1002 1003 1004 1005 1006 1007 1008 1009 1010 1011 1012 1013 1014\n"
            " 1015 1016 \n"
            "ROWS 1 2\n"
            " 3 4\n"
            "# \n"
            "# end of data \n");
}

TEST_F(XmitWriterTest, ListBreaksBeforeTheItemThatReachesEighty) {
  ZRV2_xmit_writer writer;
  ASSERT_EQ(writer.open(path.c_str(), 0, 0, 1, 0, &context, 1), 1);
  // 79 characters of items leave room for none more: " 2" would reach 81.
  writer.begin_list("L");
  writer.write_list_name(std::string(78, 'x').c_str());
  writer.write_list_int(2);
  writer.end_list();
  writer.close();
  EXPECT_EQ(body(), "L " + std::string(78, 'x') + "\n 2 \n# end of data \n");
}

TEST_F(XmitWriterTest, TagsKeepTheFirstRegistration) {
  ZRV2_xmit_writer writer;
  int a = 0;
  int b = 0;
  writer.add_tag(&a, 5);
  writer.add_tag(&a, 9);
  EXPECT_EQ(writer.find_tag(&a), 5);
  EXPECT_EQ(writer.find_tag(&b), 0);
  EXPECT_EQ(writer.set_tag(&b, 3), 0);
  EXPECT_EQ(writer.find_tag(&b), 0);
  EXPECT_EQ(writer.set_tag(&a, 3), 1);
  EXPECT_EQ(writer.find_tag(&a), 3);
  EXPECT_EQ(writer.tag_of(nullptr), 0);
}

TEST_F(XmitWriterTest, FailedOpenWritesNothingAndSectionsRefuse) {
  ZRV2_xmit_writer writer;
  EXPECT_EQ(writer.open("/nonexistent-directory/for/sure/x.xmt", 1, 0, 1, 0, &context, 1), 0);
  EXPECT_EQ(writer.failed(), 1);
  EXPECT_EQ(writer.write_g_nodes(nullptr), 0);
  EXPECT_EQ(writer.write_d_nodes(nullptr), 0);
  EXPECT_EQ(writer.write_r_nodes(nullptr), 0);
  EXPECT_EQ(writer.write_e_nodes(nullptr), 0);
  EXPECT_EQ(writer.write_hxb_section(64), 1);  // no profile data
  writer.close();
}

TEST_F(XmitWriterTest, JournalCallNumberLineOnlyWhenPositive) {
  {
    ZRV2_xmit_writer writer;
    ASSERT_EQ(writer.open(path.c_str(), 1, 12, 1, 0, &context, 0), 1);
    writer.close();
  }
  EXPECT_EQ(body(), "# Journal file command number 12 \n# end of data \n");
}

// A writer opened without a context record writes the resolutions and option flags of a
// default-made system, as a dump of such a system would, never zeros of its own.
TEST_F(XmitWriterTest, WithoutAContextTheHeaderAndOptionsAreTheDefaultSystems) {
  const auto dump = [this](ZRV2_manager_globals* c) {
    {
      ZRV2_xmit_writer writer;
      if (writer.open(path.c_str(), 0, 0, 1, 0, c, 1) != 1) return std::string();
      writer.write_options(nullptr, 1, 0);
      writer.close();
    }
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string text = dump(nullptr);
  EXPECT_NE(text.find("res_linear 1e-08 res_size 999.9999999999999 "), std::string::npos) << text;
  EXPECT_NE(text.find("RES_LINEAR 1e-08 \nRES_SIZE 999.9999999999999 \n"), std::string::npos) << text;
  // The option flags are those of a freshly made record: an option that is on by default reads 1.
  ZRV2_manager_globals fresh(nullptr, zrv2_tolerance::kDefaultLinearResolution,
                             zrv2_tolerance::kDefaultAngularResolution);
  const std::string expected = dump(&fresh);
  const auto options_of = [](const std::string& t) {
    const auto at = t.find("CLASS DISPLAY_LIST");
    return at == std::string::npos ? std::string() : t.substr(at);
  };
  ASSERT_FALSE(options_of(text).empty()) << text;
  EXPECT_EQ(options_of(text), options_of(expected));
  EXPECT_NE(options_of(text).find(" 1 \n"), std::string::npos) << text;
}

// The status lines under each status version: the old version names the three NOT_CONSISTENT
// variants by their common name, geometry lines use the short forms and help points the long ones,
// and an under-defined geometry adds its flag line. The nodes are absent, so the internal name is
// that of status 0 and the flag text is empty.
TEST_F(XmitWriterTest, StatusLinesFollowTheStatusVersion) {
  struct Case {
    int version;
    char writer;  // 'g', 'p' or 'd'
    int status;
    const char* expected;
  };
  const Case cases[] = {
      {ZRV_OP_STATUS_400, 'g', G_NOT_CONSISTENT_DIMENSIONS, "S G_NOT_CONSISTENT (NON_ALGEBRAIC) \n"},
      {ZRV_OP_STATUS_400, 'g', G_NOT_CONSISTENT_UNKNOWN, "S G_NOT_CONSISTENT (NON_ALGEBRAIC) \n"},
      {ZRV_OP_STATUS_CURRENT, 'g', G_NOT_CONSISTENT_OTHER, "S G_NOT_CONSISTENT_OTHER (NON_ALGEBRAIC) \n"},
      {ZRV_OP_STATUS_400, 'g', G_FIXED, "S G_FIXD (NON_ALGEBRAIC) \n"},
      {ZRV_OP_STATUS_CURRENT, 'g', G_FROZEN, "S G_FRZN (NON_ALGEBRAIC) \n"},
      {ZRV_OP_STATUS_CURRENT, 'g', G_UNDER_DEFINED, "S G_UNDER_DEFINED (NON_ALGEBRAIC) \nV62 UNDERDEFINED STATUS  \n"},
      {ZRV_OP_STATUS_400, 'p', G_NOT_CONSISTENT_OTHER, "S G_NOT_CONSISTENT (NON_ALGEBRAIC) \n"},
      {ZRV_OP_STATUS_CURRENT, 'p', G_FIXED, "S G_FIXED (NON_ALGEBRAIC) \n"},
      {ZRV_OP_STATUS_CURRENT, 'p', G_UNDER_DEFINED, "S G_UNDER_DEFINED (NON_ALGEBRAIC) \n"},
      {ZRV_OP_STATUS_400, 'd', D_NOT_CONSISTENT_UNKNOWN, "S D_NOT_CONSISTENT (NON_ALGEBRAIC) \n"},
      {ZRV_OP_STATUS_410, 'd', D_NOT_CONSISTENT_DIMENSIONS, "S D_NOT_CONSISTENT_DIMENSIONS (NON_ALGEBRAIC) \n"},
  };
  for (const Case& c : cases) {
    ASSERT_GE(context.options->set(c.version), 0);
    {
      ZRV2_xmit_writer writer;
      ASSERT_EQ(writer.open(path.c_str(), 0, 0, 1, 0, &context, 1), 1);
      if (c.writer == 'g') writer.write_g_status("S", nullptr, c.status);
      if (c.writer == 'p') writer.write_p_status("S", nullptr, c.status);
      if (c.writer == 'd') writer.write_d_status("S", nullptr, c.status);
      writer.close();
    }
    EXPECT_EQ(body(), std::string(c.expected) + "# end of data \n") << c.writer << " " << c.status;
  }
}

// The profile component's version line stands only for a text that starts with a number of 0 or
// more, and then the text is written whole; the record always holds 31 flag lines.
TEST_F(XmitWriterTest, OptionsRecordVersionLineAndFlagCount) {
  struct Case {
    const char* version;
    bool written;
  };
  const Case cases[] = {{"-1", false}, {"", false}, {"abc", false}, {"0", true}, {"12 rest", true}};
  for (const Case& c : cases) {
    {
      ZRV2_xmit_writer writer;
      ASSERT_EQ(writer.open(path.c_str(), 0, 0, 1, 0, &context, 1), 1);
      writer.write_options(c.version, 1, 0);
      writer.close();
    }
    const std::string text = body();
    const std::string line = std::string("\nHXB_VERSION ") + c.version + " \n";
    EXPECT_EQ(text.find(line) != std::string::npos, c.written) << c.version << "\n" << text;
    EXPECT_EQ(text.find("HXB_VERSION") != std::string::npos, c.written) << c.version;
    const auto from = text.find("RES_SIZE");
    const auto to = text.find("\n# \n", from);
    ASSERT_NE(to, std::string::npos) << text;
    int lines = 0;
    for (auto at = text.find('\n', from); at < to; at = text.find('\n', at + 1)) ++lines;
    EXPECT_EQ(lines, 31) << text;
  }
}

// A typed writer given a value without a name writes no line but still counts one.
TEST_F(XmitWriterTest, TypedWritersSkipUnknownValuesButCountTheLine) {
  ZRV2_xmit_writer writer;
  ASSERT_EQ(writer.open(path.c_str(), 0, 0, 1, 0, &context, 1), 1);
  const int before = writer.line_count();
  writer.write_periodicity("P", 2);
  writer.write_rationality("R", -1);
  writer.write_spline_rigidity("G", 4);
  writer.write_alignment_sense("A", 3, 0);
  writer.write_alignment_sense("A4", 3, 1);
  writer.write_transform_bias("B", 7);
  EXPECT_EQ(writer.line_count(), before + 6);
  writer.close();
  EXPECT_EQ(body(), "A4 ALIGNMENT_FREE \nB ZRV_TRANSFORM_BIAS_NONE \n# end of data \n");
}

TEST(XmitHeapTest, HelpParametersPopInAscendingOrder) {
  ZRV2_help_pt_heap heap;
  for (double t : {0.7, 0.2, 0.5}) heap.push_parameter(t);
  double t = 0.0;
  ASSERT_EQ(heap.pop_parameter(&t), 1);
  EXPECT_EQ(t, 0.2);
  ASSERT_EQ(heap.pop_parameter(&t), 1);
  EXPECT_EQ(t, 0.5);
  ASSERT_EQ(heap.pop_parameter(&t), 1);
  EXPECT_EQ(t, 0.7);
  EXPECT_EQ(heap.pop_parameter(&t), 0);
  EXPECT_EQ(t, -1.0);
  heap.push_parameter(4.0);  // left in the heap: freed with it
}

TEST(XmitTextTest, UnderdefinedTextJoinsBitNamesAndBreaksLongLines) {
  EXPECT_EQ(zrv2_xmit_underdefined_text(-1), "");
  EXPECT_EQ(zrv2_xmit_underdefined_text(1 | 4), "ZRV_RADIUS_UNDERDEFINED|ZRV_MINOR_RADIUS_UNDERDEFINED");
  // 1 + 23 + 1 + 29 + 1 = 55 before the third name, which would bring the count to 84.
  EXPECT_EQ(zrv2_xmit_underdefined_text(1 | 2 | 4),
            "ZRV_RADIUS_UNDERDEFINED|ZRV_MAJOR_RADIUS_UNDERDEFINED|\n ZRV_MINOR_RADIUS_UNDERDEFINED");
}

}  // namespace
