/*
 * Checks how a journal registry shares one open journal among several contexts. A context joins by
 * opening a path or a stream, or by attaching to a journal already open; lines then reach the
 * output through the journal the registry returns for that context. Opening a different target
 * closes the previous one, and the last context to leave closes the journal. The registry also
 * remembers the paths it has opened, which decides between creating a file and appending to it.
 * Most tests use a registry of their own, and the last one looks at the instance shared by the
 * process.
 */
#include "interface/journal_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "interface/string.h"
#include "journal_test_support.h"
#include "platform/file_output.h"

namespace {

// Makes distinct non-null addresses, such as 0x1010 for 1 and 0x1020 for 2. No object lives there,
// so the registry may use them only as keys and must not read through them.
const ZRV2_manager_globals* context(int i) {
  return reinterpret_cast<const ZRV2_manager_globals*>(static_cast<std::uintptr_t>(0x1000 + 0x10 * i));
}

// Binary mode keeps the line ends exactly as the journal wrote them.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the line "N name ( )" into the journal of a context; nothing when it has none.
void write_line(R8K_journal_registry& registry, const ZRV2_manager_globals* c, const char* name) {
  // Constructing the call begins the line and end_line completes it. With a null journal both do
  // nothing, so a detached context can be passed.
  R8K_journal_call call(registry.journal_of(c), name, nullptr);
  call.end_line();
}

class JournalRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = zrv_platform::create_temp_directory("zrv_journal_");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    // The journal is closed before its file is removed. The directory goes last because
    // std::remove deletes it only when it is empty; names a test never created just fail without
    // effect.
    registry.close_all();
    for (const char* name : {"p.jou", "q.jou"}) std::remove((dir + "/" + name).c_str());
    std::remove(dir.c_str());
  }
  std::string file(const char* name) const { return dir + "/" + name; }
  // Line texts without their call numbers.
  static std::string names_of(const std::string& text) {
    // Cuts through the first space, so "12 a ( )" becomes "a ( )". Without a space, npos + 1 wraps
    // to 0 and the whole line is kept.
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out += line.substr(line.find(' ') + 1) + "\n";
    return out;
  }

  std::string dir;
  R8K_journal_registry registry;
};

TEST_F(JournalRegistryTest, SeveralContextsShareOneFileClosedByTheLastToDetach) {
  const std::string p = file("p.jou");
  EXPECT_EQ(registry.open(p.c_str(), context(1), 1), 1);
  R8K_journal_file* journal = registry.journal_of(context(1));
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(registry.open(p.c_str(), context(2), 1), 1);  // attaches, does not reopen
  EXPECT_EQ(registry.journal_of(context(2)), journal);
  EXPECT_EQ(registry.journal_of(context(3)), nullptr);
  // Both contexts write to the same file, so the two lines appear there in the order of the calls.
  write_line(registry, context(1), "a");
  write_line(registry, context(2), "b");
  EXPECT_EQ(registry.detach(context(1)), 1);
  // Context 2 is still attached, so the journal stays open until it detaches as well.
  EXPECT_TRUE(registry.has_journal());
  EXPECT_EQ(registry.detach(context(1)), 0);  // no longer attached
  write_line(registry, context(1), "ignored");
  EXPECT_EQ(registry.detach(context(2)), 1);
  EXPECT_FALSE(registry.has_journal());
  EXPECT_EQ(registry.path(), nullptr);
  EXPECT_EQ(names_of(read_file(p)), "a ( )\nb ( )\n");
  EXPECT_EQ(registry.is_consistent(), 1);
}

TEST_F(JournalRegistryTest, APathIsCreatedOnFirstOpeningAndAppendedAfterwards) {
  // The file q gets old text from outside the registry. Since the registry has never opened that
  // path, it must replace the text and not append to it.
  const std::string p = file("p.jou"), q = file("q.jou");
  {
    std::ofstream stale(q);
    stale << "stale text\n";
  }
  ASSERT_EQ(registry.open(p.c_str(), context(1), 1), 1);
  write_line(registry, context(1), "first");
  registry.detach(context(1));  // closes
  ASSERT_EQ(registry.open(p.c_str(), context(1), 1), 1);
  write_line(registry, context(1), "second");
  ASSERT_EQ(registry.open(q.c_str(), context(1), 1), 1);  // closes p, creates q afresh
  write_line(registry, context(1), "third");
  ASSERT_EQ(registry.open(p.c_str(), context(1), 1), 1);  // appends to p again
  write_line(registry, context(1), "fourth");
  registry.close();
  // The file p was opened three times and kept all its lines, because only the first opening
  // created it.
  EXPECT_EQ(names_of(read_file(p)), "first ( )\nsecond ( )\nfourth ( )\n");
  EXPECT_EQ(names_of(read_file(q)), "third ( )\n");
  EXPECT_EQ(registry.is_consistent(), 1);

  // Forgetting every path makes the next opening create the file afresh.
  registry.close_all();
  ASSERT_EQ(registry.open(p.c_str(), context(1), 1), 1);
  write_line(registry, context(1), "fifth");
  registry.close();
  EXPECT_EQ(names_of(read_file(p)), "fifth ( )\n");
}

TEST_F(JournalRegistryTest, EmptyPathGivesAJournalThatWritesNothing) {
  EXPECT_EQ(registry.open("", context(1), 1), 1);
  R8K_journal_file* journal = registry.journal_of(context(1));
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(journal->call_number(), 0);
  write_line(registry, context(1), "silent");
  EXPECT_EQ(registry.write_direct("# header\n"), 0);
  EXPECT_STREQ(registry.path(), "");
  EXPECT_EQ(registry.open("", context(2), 1), 1);
  // Opening the same path again only attaches the second context, so both get one journal object.
  EXPECT_EQ(registry.journal_of(context(2)), journal);
  registry.close();
  EXPECT_EQ(registry.open("", context(1), 1), 1);  // the empty path is recorded once
  EXPECT_EQ(registry.is_consistent(), 1);
}

TEST_F(JournalRegistryTest, ApplicationStreamsAreSharedByUserDataAndNeverClosedHere) {
  CapturedStream first, second;
  const std::string p = file("p.jou");
  ASSERT_EQ(registry.open(p.c_str(), context(1), 1), 1);
  write_line(registry, context(1), "to_file");
  EXPECT_EQ(registry.open_stream(&first.record, context(1), 1), 1);  // the path journal is closed
  EXPECT_EQ(names_of(read_file(p)), "to_file ( )\n");
  EXPECT_TRUE(registry.external());
  // A stream has no path, so a fixed text stands in its place.
  EXPECT_STREQ(registry.path(), "*** R8K EXTERNAL FILE ***");
  R8K_journal_file* journal = registry.journal_of(context(1));
  EXPECT_EQ(registry.open_stream(&first.record, context(2), 1), 1);
  EXPECT_EQ(registry.journal_of(context(2)), journal);  // same user data: unchanged
  write_line(registry, context(2), "one");
  // Other user data replaces the journal for everyone: context 1 did not take part in this call,
  // yet its next line goes to the second stream.
  EXPECT_EQ(registry.open_stream(&second.record, context(2), 0), 1);
  write_line(registry, context(1), "two");
  registry.close();
  EXPECT_EQ(names_of(first.text), "one ( )\n");
  EXPECT_EQ(names_of(second.text), "two ( )\n");
  EXPECT_EQ(second.flushes, 0);  // opened without flushing
  EXPECT_FALSE(registry.external());
  // A null stream is refused with 0.
  EXPECT_EQ(registry.open_stream(nullptr, context(1), 1), 0);
}

TEST_F(JournalRegistryTest, UnopenableFileIsReportedAndTheContextStaysAttached) {
  const std::string missing = file("no_such_dir/x.jou");
  // Capturing stderr lets the test compare the exact warnings, one for each of the two failed
  // openings.
  testing::internal::CaptureStderr();
  EXPECT_EQ(registry.open(missing.c_str(), context(1), 1), 0);
  EXPECT_EQ(registry.open(nullptr, context(1), 1), 0);
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(warnings, "*** WARNING - Journal file " + missing + " could not be opened ***\n" +
                          "*** WARNING - Journal file name is missing: no journal opened ***\n");
  EXPECT_FALSE(registry.has_journal());
  // Attachment and journal are separate: the context is recorded, but there is no journal to
  // return until one opens.
  EXPECT_EQ(registry.journal_of(context(1)), nullptr);
  EXPECT_EQ(registry.is_attached(context(1)), 1);
  // The result is 1 although the context stays on the list, so callers cannot take it as proof of
  // removal.
  EXPECT_EQ(registry.detach(context(1)), 1);  // no journal open: it stays recorded
  EXPECT_EQ(registry.is_attached(context(1)), 1);
  // A later opening by another context makes the journal visible to it again.
  const std::string p = file("p.jou");
  ASSERT_EQ(registry.open(p.c_str(), context(2), 1), 1);
  EXPECT_NE(registry.journal_of(context(1)), nullptr);
  EXPECT_EQ(registry.is_consistent(), 1);
}

// A context that goes away is forgotten even while no journal is open (a plain detach keeps it then),
// so it never keeps a later journal open; the last one forgotten closes the journal.
TEST_F(JournalRegistryTest, ForgottenContextsLeaveWhetherOrNotAJournalIsOpen) {
  testing::internal::CaptureStderr();
  // The failed opening leaves context 1 recorded with no journal open, the state in which a plain
  // detach would keep it.
  EXPECT_EQ(registry.open(file("no_such_dir/x.jou").c_str(), context(1), 1), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(registry.forget(context(1)), 1);
  EXPECT_EQ(registry.is_attached(context(1)), 0);
  EXPECT_EQ(registry.forget(context(1)), 0);
  const std::string p = file("p.jou");
  ASSERT_EQ(registry.open(p.c_str(), context(2), 1), 1);
  // Context 1 was forgotten, so the journal opened by context 2 does not become visible to it.
  EXPECT_EQ(registry.journal_of(context(1)), nullptr);
  EXPECT_EQ(registry.open(p.c_str(), context(3), 1), 1);
  EXPECT_EQ(registry.forget(context(2)), 1);
  EXPECT_TRUE(registry.has_journal());
  EXPECT_EQ(registry.forget(context(3)), 1);
  EXPECT_FALSE(registry.has_journal());
  EXPECT_EQ(registry.is_consistent(), 1);
}

TEST_F(JournalRegistryTest, FileNamesAreNeverFormatStrings) {
  // If the name were used as a format, these conversions would read arguments that do not exist.
  // Placing "/x" below this uncreated name makes the opening fail, so the warning has to print it
  // character for character.
  const std::string odd = file("%s%n%d.jou");
  testing::internal::CaptureStderr();
  registry.open((odd + "/x").c_str(), context(1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "*** WARNING - Journal file " + odd + "/x could not be opened ***\n");
}

TEST_F(JournalRegistryTest, AttachIfOpenJoinsOnlyAnOpenJournal) {
  EXPECT_EQ(registry.attach_if_open(context(1)), 0);
  EXPECT_EQ(registry.is_attached(context(1)), 0);
  const std::string p = file("p.jou");
  ASSERT_EQ(registry.open(p.c_str(), context(1), 1), 1);
  EXPECT_EQ(registry.attach_if_open(context(2)), 1);
  // A context already attached gets 0, the same answer as when no journal is open.
  EXPECT_EQ(registry.attach_if_open(context(2)), 0);
  EXPECT_EQ(registry.journal_of(context(2)), registry.journal_of(context(1)));
  EXPECT_EQ(registry.is_consistent(), 1);
}

TEST_F(JournalRegistryTest, DirectWritesBypassTheLineBuffer) {
  CapturedStream stream;
  EXPECT_EQ(registry.write_direct("nothing open\n"), 0);
  ASSERT_EQ(registry.open_stream(&stream.record, context(1), 1), 1);
  // At 203 characters with its newline, the text would show a break if it went through the code
  // that splits long lines.
  const std::string long_text = "# " + std::string(200, 'h') + "\n";
  EXPECT_EQ(registry.write_direct(long_text.c_str()), 1);
  EXPECT_EQ(registry.write_direct_string(R8K_string("# tail\n")), 1);
  EXPECT_EQ(stream.text, long_text + "# tail\n");  // unbroken
  // One flush for each of the two direct writes, since the stream was opened with flushing on.
  EXPECT_EQ(stream.flushes, 2);
  // From here the stream rejects writes, which must give 0 and a warning on stderr.
  stream.refuse = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(registry.write_direct("lost\n"), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be written"), std::string::npos);
}

TEST(JournalRegistryInstanceTest, OneRegistryPerProcess) {
  R8K_journal_registry& a = R8K_journal_registry::instance();
  EXPECT_EQ(&a, &R8K_journal_registry::instance());
  // Clears whatever earlier tests in the same process left open, so the check below does not
  // depend on their order.
  EXPECT_EQ(a.close_all(), 1);
  EXPECT_FALSE(a.has_journal());
}

}  // namespace
