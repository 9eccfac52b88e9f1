/*
 * Drives a buffered file stream through writing, flushing, reading back, reopening and refusal.
 * The fixture supplies a temporary file, and read_file looks at it through a separate handle, so a
 * check sees what has reached the file and not what the stream still buffers. Written text is
 * therefore compared after a close, a reopen or an effective flush. The last group shows that a
 * stream without a file answers with failure values.
 */
#include "interface/xmit_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "interface/string.h"
#include "platform/file_output.h"

namespace {

// Binary mode keeps line ends as written. A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class XmitStreamTest : public ::testing::Test {
 protected:
  XmitStreamTest() : path(zrv_platform::create_temp_file("xmit_stream_test")) {}
  // Streams are locals of the test bodies, so they are gone before the file is removed here.
  ~XmitStreamTest() override {
    if (!path.empty()) std::remove(path.c_str());
  }
  std::string path;
};

TEST_F(XmitStreamTest, WritesRecordsAndClosesTheFile) {
  ASSERT_FALSE(path.empty());
  ZRV2_xmit_stream stream(1);
  ASSERT_TRUE(stream.open(path.c_str(), "w"));
  // Sixteen significant digits print 0.1 as 0.1; seventeen would give 0.10000000000000001.
  EXPECT_GT(stream.print("CLASS %d %.16g\n", 7, 0.1), 0);
  EXPECT_EQ(stream.write_char('x'), 'x');
  EXPECT_GE(stream.write_text(" text"), 0);
  EXPECT_EQ(stream.write_string(R8K_string(" string\n")), 0);
  const char block[3] = {'a', 'b', 'c'};
  EXPECT_EQ(stream.write_block(block, 1, 3), 3u);
  EXPECT_TRUE(stream.close_checked());
  EXPECT_FALSE(stream.is_open());
  EXPECT_EQ(read_file(path), "CLASS 7 0.1\nx text string\nabc");
}

TEST_F(XmitStreamTest, FlushReachesTheFileOnlyWithTheSwitch) {
  ASSERT_FALSE(path.empty());
  {
    ZRV2_xmit_stream quiet(0);
    ASSERT_TRUE(quiet.open(path.c_str(), "w"));
    quiet.print("record\n");
    // Without the switch flush answers 1 and leaves the record in the buffer.
    EXPECT_EQ(quiet.flush(), 1);
    EXPECT_EQ(read_file(path), "");
    quiet.close();
    EXPECT_EQ(read_file(path), "record\n");
  }
  // Mode "w" empties the file first, so the earlier record does not appear twice in the check
  // below.
  ZRV2_xmit_stream eager(1);
  ASSERT_TRUE(eager.open(path.c_str(), "w"));
  eager.print("record\n");
  EXPECT_EQ(eager.flush(), 0);
  EXPECT_EQ(read_file(path), "record\n");
}

TEST_F(XmitStreamTest, ReadsBackThroughThePassThroughs) {
  ASSERT_FALSE(path.empty());
  {
    std::ofstream out(path);
    out << "first line\nsecond";
  }
  ZRV2_xmit_stream stream(0);
  ASSERT_TRUE(stream.open(path.c_str(), "r"));
  char line[64];
  ASSERT_NE(stream.read_line(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "first line\n");
  EXPECT_EQ(stream.read_char(), 's');
  // Zero filling ends the text, since the block read stores five bytes and no terminator.
  char rest[16] = {};
  // Asking for 16 bytes with 5 left gives a short read, which sets the end-of-file state checked
  // below.
  EXPECT_EQ(stream.read_block(rest, 1, sizeof rest), 5u);
  EXPECT_STREQ(rest, "econd");
  EXPECT_NE(stream.at_end(), 0);
  EXPECT_EQ(stream.has_error(), 0);
}

TEST(XmitStreamClosedTest, ClosedStreamDoesNothing) {
  ZRV2_xmit_stream stream(1);
  stream.close();  // never opened: nothing happens
  stream.close();
  EXPECT_FALSE(stream.is_open());
  EXPECT_FALSE(stream.close_checked());
  EXPECT_LT(stream.print("x"), 0);
  EXPECT_EQ(stream.flush(), EOF);
  EXPECT_EQ(stream.write_char('x'), EOF);
  EXPECT_EQ(stream.write_text("x"), EOF);
  EXPECT_EQ(stream.write_string(R8K_string("x")), EOF);
  EXPECT_EQ(stream.write_block("x", 1, 1), 0u);
  EXPECT_EQ(stream.read_char(), EOF);
  char line[8];
  EXPECT_EQ(stream.read_line(line, sizeof line), nullptr);
  // A closed stream reports both end and error, so a read loop that tests either one stops.
  EXPECT_NE(stream.at_end(), 0);
  EXPECT_NE(stream.has_error(), 0);
}

TEST(XmitStreamClosedTest, UnwritablePathAndBadArgumentsAreRefused) {
  ZRV2_xmit_stream stream(0);
  EXPECT_FALSE(stream.open("/nonexistent-directory/for/sure/dump.xmt", "w"));
  EXPECT_FALSE(stream.is_open());
  EXPECT_FALSE(stream.open(nullptr, "w"));
  EXPECT_FALSE(stream.open("x", nullptr));
}

TEST_F(XmitStreamTest, ReopeningClosesTheFirstFile) {
  ASSERT_FALSE(path.empty());
  const std::string second = zrv_platform::create_temp_file("xmit_stream_test");
  ASSERT_FALSE(second.empty());
  ZRV2_xmit_stream stream(0);
  ASSERT_TRUE(stream.open(path.c_str(), "w"));
  stream.print("one");
  ASSERT_TRUE(stream.open(second.c_str(), "w"));
  // The first file was closed (and so written) by the second open.
  EXPECT_EQ(read_file(path), "one");
  stream.print("two");
  stream.close();
  EXPECT_EQ(read_file(second), "two");
  std::remove(second.c_str());
}

}  // namespace
