// Journal start and stop: ZRV_journal, ZRV_journal_by_name, ZRV_journal_by_ptr and the start text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/recording_provider.h"
#include "interface/journal_registry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "platform/file_output.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"

namespace {

// An application stream that collects the journal in memory.
struct StringStream {
  std::string text;
  // The record carries this object as its user data, so a copied StringStream would still write
  // into the original's text.
  ZRV_journal_stream record{this, &StringStream::write, &StringStream::flush};

  // Has the shape of fwrite: size times count bytes are appended without needing a terminator, and
  // returning the item count reports a complete write.
  static size_t write(const void* bytes, size_t size, size_t count, void* user) {
    static_cast<StringStream*>(user)->text.append(static_cast<const char*>(bytes), size * count);
    return count;
  }
  static int flush(void*) { return 0; }
};

// Masked lines (pointers %P, times (T)) with long lines joined again and the leading call number of
// call lines replaced by "N".
std::vector<std::string> lines_of(const std::string& text) {
  // Joining comes before masking, so a pointer or time split across two lines is whole again when
  // the mask looks for it. A backslash is dropped only when a newline follows directly: "ab\" and
  // "cd" on the next line become "abcd".
  std::string joined;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
      // Steps onto the newline; the loop's own increment then passes it.
      ++i;
      continue;
    }
    joined += text[i];
  }
  std::vector<std::string> out;
  std::istringstream in(zrv_test::mask_journal(joined));
  for (std::string line; std::getline(in, line);) {
    // For a blank line i is npos, and so is j. The scan for digits then stops at once without
    // indexing, and the check on npos below leaves the line as it is.
    std::size_t i = line.find_first_not_of(' ');
    std::size_t j = i;
    while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
    // Only digits followed by a space count as a call number: "    12 ZRV_f" becomes "    N
    // ZRV_f". The leading spaces stay, so tests can still check the indentation of nested calls.
    if (i != std::string::npos && j > i && j < line.size() && line[j] == ' ') line.replace(i, j - i, "N");
    out.push_back(line);
  }
  return out;
}

// A file that cannot be opened yields an empty string, so callers check the line count before they
// index.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A line shorter than the prefix simply compares unequal; position 0 is valid even for an empty
// line, so compare does not throw.
int count_lines_starting(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines)
    if (l.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

// The call numbers of lines in order: every call line's number must not be below the one before.
std::vector<long> call_numbers(const std::string& text) {
  // Works on the raw text, because lines_of has already replaced the numbers by "N".
  std::vector<long> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t i = line.find_first_not_of(' ');
    // Skips blank lines and the "#" lines, which carry no call number.
    if (i == std::string::npos || line[i] < '0' || line[i] > '9') continue;
    out.push_back(std::strtol(line.c_str() + i, nullptr, 10));
  }
  return out;
}

// Records the journal notices among the provider's calls.
class JournalProvider : public zrv_test::RecordingProvider {
 public:
  // Each notice becomes one string, for example "options 65 4" for option bits 65 and level 4, so
  // a test can compare the whole sequence, order included. The third argument is not recorded.
  void journal_options_changed(int options, int level, int) override {
    notices.push_back("options " + std::to_string(options) + " " + std::to_string(level));
  }
  void journal_opened_on_stream(void* user_data, int flush) override {
    // The user data is reduced to "data" or "null" because its address differs from run to run.
    notices.push_back(std::string("opened_on_stream ") + (user_data ? "data" : "null") + " " + std::to_string(flush));
  }
  void journal_opened(const char* name, int flush) override {
    notices.push_back(std::string("opened ") + name + " " + std::to_string(flush));
  }
  void journal_started() override { notices.push_back("started"); }
  void journal_closed() override { notices.push_back("closed"); }
  bool journals_by_ptr_call() override { return own_lines; }
  bool journals_by_name_call() override { return own_lines; }

  std::vector<std::string> notices;
  // Answers both questions about own lines. True tells the library that the provider writes the
  // lines of by_ptr and by_name calls itself, so the library leaves them out.
  bool own_lines = false;
};

// Gives each test a fresh system in its own temporary directory. The registry is shared by the
// whole process, so it is emptied before and after each test; otherwise a journal or a remembered
// path would leak into the next one.
class JournalFunctionsTest : public ::testing::Test {
 protected:
  JournalFunctionsTest() {
    R8K_journal_registry::instance().close_all();
    // Built in the raw storage below, because ZRV_delete_dimension_system ends its life and a test
    // may then build another one in the same place.
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    dir = zrv_platform::create_temp_directory("zrv_journal_functions_");
  }
  ~JournalFunctionsTest() override {
    // The system goes first, since its deletion can still write to the journal. Only then are the
    // journals closed and the directory removed.
    ZRV_delete_dimension_system(system);
    R8K_journal_registry::instance().close_all();
    // An empty name means the directory was not created, so there is nothing to remove.
    if (!dir.empty()) {
      const std::string command = "rm -rf '" + dir + "'";
      [[maybe_unused]] int rc = std::system(command.c_str());
    }
  }

  // Reads through the system pointer at each call, so it stays right after a test has rebuilt the
  // system.
  ZRV2_manager* m() const { return system->manager; }
  ZRV2_manager_globals* context() const { return system->manager->context; }
  bool attached() const { return context()->journal() != nullptr; }
  std::string path(const char* name) const { return dir + "/" + name; }
  // Adds the points (0, 0) and (1, 0), which the start text counts as two geometry nodes. A
  // failing ASSERT here leaves only this helper, not the calling test.
  void add_two_points() {
    ASSERT_NE(m()->add_g(app.add_point(0, 0), 0), nullptr);
    ASSERT_NE(m()->add_g(app.add_point(1, 0), 0), nullptr);
  }

  StringStream out;  // outlives the system, whose deletion still writes to it
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
  std::string dir;
};

}  // namespace

TEST_F(JournalFunctionsTest, StartTextOfAnEmptyModelOnAStream) {
  EXPECT_EQ(ZRV_journal_by_ptr(system, &out.record, ZRV_JOU_OPT_ON, 0), 1);
  ASSERT_TRUE(attached());
  const std::vector<std::string> lines = lines_of(out.text);
  ASSERT_GE(lines.size(), 10u);
  // Searching backwards from position 0 can match only at the start of the line, so this is a
  // prefix check; the rest of the line varies.
  EXPECT_EQ(lines[0].rfind("# ZRV journal file. ", 0), 0u);
  EXPECT_EQ(lines[1], "# ZRV2 version 65.0.0");
  EXPECT_EQ(lines[2].rfind("# ZRV2 Build Date/Time ", 0), 0u);
  EXPECT_EQ(lines[3], "#");
  // The number of platform lines is not fixed, so the scan looks for the "#" line that closes
  // them.
  std::size_t i = 4;
  while (i < lines.size() && lines[i] != "#") ++i;  // the platform lines
  ASSERT_LT(i + 1, lines.size());
  const std::vector<std::string> rest(lines.begin() + static_cast<long>(i) + 1, lines.end());
  // Four calls with a start and an end line each: the system's creation, the two registrations and
  // the journal call itself.
  ASSERT_EQ(rest.size(), 8u);
  // The size is written as linear over angular resolution: 1e-8 / 1e-11.
  EXPECT_EQ(rest[0], "N %P -> ZRV_dimension_system ( 1e-08 999.99999999999989 NULL )");
  // The quotient falls just short of 1000 because neither 1e-8 nor 1e-11 has an exact binary form.
  // The end line repeats the arguments and adds the time.
  EXPECT_EQ(rest[1], "N %P -> ZRV_dimension_system ( 1e-08 999.99999999999989 NULL ) (T)");
  // No count lines for an empty model.
  EXPECT_EQ(rest[2].rfind("N %P -> ZRV_register_frustum_functions0 ( &{ { \"g_identify\" %P }", 0), 0u);
  // The expected ending is 14 characters long, which leaves the function table before it
  // unchecked.
  EXPECT_EQ(rest[3].substr(rest[3].size() - 14), "} ) : TRUE (T)");
  // No maths functions were registered, yet all four names are listed, each with NULL.
  EXPECT_EQ(
      rest[4],
      "N %P -> ZRV_register_maths_frustum_functions ( &{ { \"dgesv\" NULL } { \"dgesdd\" NULL } { \"dgels\" NULL } "
      "{ \"maths_get_version\" NULL } } )");
  EXPECT_EQ(rest[6], "N %P -> ZRV_journal_by_ptr ( %P [ ZRV_JOU_OPT_ON ] 0 )");
  EXPECT_EQ(rest[7], "N %P -> ZRV_journal_by_ptr ( %P [ ZRV_JOU_OPT_ON ] 0 ) : TRUE (T)");
  // Call numbers rise through the start text.
  const std::vector<long> numbers = call_numbers(out.text);
  // Equal neighbours pass; only a falling number fails. Starting at 1 keeps the index k - 1 in
  // range.
  for (std::size_t k = 1; k < numbers.size(); ++k) EXPECT_LE(numbers[k - 1], numbers[k]);
  EXPECT_NE(out.text.find("ZRV_register_frustum_functions0"), std::string::npos);
}

TEST_F(JournalFunctionsTest, StartTextReportsCountsChangedOptionsAndLapackCutoff) {
  // All of this happens before the journal opens, so it can reach the text only through the start
  // state.
  add_two_points();
  ZRV_set_option(system, ZRV_OP_ABORT_ON);
  ZRV_set_option(system, ZRV_OP_INCREMENTAL_HELP_POINT_UPDATE_OFF);  // never written
  ZRV_set_option(system, ZRV_OP_DRAG_CONSISTENT_BEHAVIOUR_OFF);      // never written
  context()->set_lapack_cutoff(50);
  ASSERT_EQ(ZRV_journal_by_ptr(system, &out.record, ZRV_JOU_OPT_ON | ZRV_JOU_OPT_XMIT, 2), 1);
  const std::vector<std::string> lines = lines_of(out.text);
  std::vector<std::string> tail;
  // Collects from the "non-empty" line onwards, which makes that line tail[0] and puts the four
  // counts at 1 to 4.
  bool counting = false;
  for (const auto& l : lines) {
    if (l == "# The initial state of this ZRV is non-empty.") counting = true;
    if (counting) tail.push_back(l);
  }
  // Guards the fixed indexes below; the exact length is checked further down.
  ASSERT_GE(tail.size(), 15u);
  EXPECT_EQ(tail[1], "# Number of geometry nodes: 2");
  EXPECT_EQ(tail[2], "# Number of dimension nodes: 0");
  EXPECT_EQ(tail[3], "# Number of radius nodes: 0");
  EXPECT_EQ(tail[4], "# Number of equation nodes: 0");
  // No start snapshot without ZRV_JOU_OPT_XMIT_START.
  EXPECT_EQ(out.text.find("xmt frustum calls"), std::string::npos);
  // The prefix "N %P -> " is 8 characters long, so a match at 8 means the function name follows it
  // directly.
  EXPECT_EQ(tail[5].find("ZRV_register_frustum_functions0"), 8u);
  EXPECT_EQ(tail[7].find("ZRV_register_maths_frustum_functions"), 8u);
  // Of the three options set above only ZRV_OP_ABORT_ON appears.
  const std::vector<std::string> expected = {
      "N %P -> ZRV_set_option ( ZRV_OP_ABORT_ON )",
      "N %P -> ZRV_set_option ( ZRV_OP_ABORT_ON ) (T)",
      "# Backdoor call",
      "N %P -> ZRV2_set_lapack_cutoff ( %P 50 )",
      "N %P -> ZRV2_set_lapack_cutoff ( %P 50 ) (T)",
      "N %P -> ZRV_journal_by_ptr ( %P [ ZRV_JOU_OPT_ON | ZRV_JOU_OPT_XMIT ] 2 )",
      "N %P -> ZRV_journal_by_ptr ( %P [ ZRV_JOU_OPT_ON | ZRV_JOU_OPT_XMIT ] 2 ) : TRUE (T)",
  };
  // The first 9 lines are the marker, four counts and two lines for each of the two registrations.
  // With the 7 expected lines that makes 16, so an extra line for an option that must not be
  // written fails here.
  ASSERT_EQ(tail.size(), 9u + expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(tail[9 + k], expected[k]) << k;
}

// The cut-off set through the back door and the cut-off the start state repeats are written in one
// shape: the handle as prefix and as first argument, then the value.
TEST_F(JournalFunctionsTest, LapackCutoffLinesOfTheBackDoorAndTheStartStateAgree) {
  ASSERT_EQ(ZRV_journal_by_ptr(system, &out.record, ZRV_JOU_OPT_ON, 0), 1);
  // Returns the matching lines without their indentation and empties the capture, so each call
  // sees only what was written since the one before.
  auto cutoff_lines = [&] {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(out.text)) {
      if (line.find("ZRV2_set_lapack_cutoff") == std::string::npos) continue;
      found.push_back(line.substr(line.find_first_not_of(' ')));
    }
    out.text.clear();
    return found;
  };
  // This call also discards the first start text, leaving the capture empty for the back door
  // call.
  EXPECT_TRUE(cutoff_lines().empty()) << "no cut-off set yet";
  ZRV2_set_lapack_cutoff(system, 12);
  const std::vector<std::string> by_back_door = cutoff_lines();
  const std::vector<std::string> expected = {"N %P -> ZRV2_set_lapack_cutoff ( %P 12 )",
                                             "N %P -> ZRV2_set_lapack_cutoff ( %P 12 ) (T)"};
  EXPECT_EQ(by_back_door, expected);
  // Joining the journal again writes the start state, which repeats the cut-off.
  ASSERT_EQ(ZRV_journal_by_ptr(system, &out.record, ZRV_JOU_OPT_ON, 0), 1);
  EXPECT_EQ(cutoff_lines(), expected);
}

TEST_F(JournalFunctionsTest, MathsVersionEnquiryIsNestedAndNotCalled) {
  // A lambda converts to a plain function pointer only when it captures nothing, so the counter
  // has to be static. It is reset below because a static keeps its value when the test is repeated
  // in one process.
  static int version_calls = 0;
  version_calls = 0;
  ZRV_maths_frustum_function_table maths{};
  maths.maths_get_version = [](ZRV_maths_version* v) {
    ++version_calls;
    *v = ZRV_maths_version{3, 1, 4, {"lib", nullptr, nullptr, nullptr}};
  };
  ASSERT_EQ(ZRV_register_maths_frustum_functions(system, &maths), 1);
  // Registering the table asks for the version once. The start text must show that answer without
  // asking again, so the count is still 1 after the journal opens.
  ASSERT_EQ(version_calls, 1);
  ASSERT_EQ(ZRV_journal_by_ptr(system, &out.record, ZRV_JOU_OPT_ON, 0), 1);
  EXPECT_EQ(version_calls, 1);
  const std::vector<std::string> lines = lines_of(out.text);
  // Stops at the start line of the maths registration. The two nested version lines follow at i +
  // 1 and i + 2, and the registration's end line at i + 3.
  std::size_t i = 0;
  while (i < lines.size() && lines[i].find("ZRV_register_maths_frustum_functions") == std::string::npos) ++i;
  ASSERT_LT(i + 3, lines.size());
  // The four leading spaces mark a call made inside another one. Its start line shows the argument
  // as a pointer, its end line the values filled in.
  EXPECT_EQ(lines[i + 1], "    N ZRV_maths_get_version ( %P )");
  EXPECT_EQ(lines[i + 2], "    N ZRV_maths_get_version ( &{ 3 1 4 \"lib\" NULL NULL NULL } ) (T)");
  EXPECT_EQ(lines[i + 3].substr(lines[i + 3].size() - 14), "} ) : TRUE (T)");
}

TEST_F(JournalFunctionsTest, JournalTogglesAndItsStopLinesAreTheLast) {
  const std::string file = path("a.jou");
  EXPECT_EQ(ZRV_journal(system, file.c_str()), 1);
  EXPECT_TRUE(attached());
  ZRV_set_option(system, ZRV_OP_ABORT_ON);
  // The same call on an attached system stops the journal. The result is the new state, so 0 means
  // "off" here and not a failure.
  EXPECT_EQ(ZRV_journal(system, file.c_str()), 0);
  EXPECT_FALSE(attached());
  EXPECT_FALSE(R8K_journal_registry::instance().has_journal());  // the last system left: file closed
  ZRV_set_option(system, ZRV_OP_ABORT_OFF);                      // not journalled any more
  const std::vector<std::string> lines = lines_of(read_file(file));
  ASSERT_GE(lines.size(), 6u);
  const std::string quoted = "\"" + file + "\"";
  const std::size_t n = lines.size();
  // Counted from the end, the file holds the start call, the option call and the stop call as
  // pairs of lines. Any line for ZRV_OP_ABORT_OFF would shift these indexes and fail the checks.
  EXPECT_EQ(lines[n - 6], "N %P -> ZRV_journal2 ( " + quoted + " )");
  EXPECT_EQ(lines[n - 5], "N %P -> ZRV_journal2 ( " + quoted + " ) : TRUE (T)");
  EXPECT_EQ(lines[n - 4], "N %P -> ZRV_set_option ( ZRV_OP_ABORT_ON )");
  EXPECT_EQ(lines[n - 2], "N %P -> ZRV_journal2 ( " + quoted + " )");
  EXPECT_EQ(lines[n - 1], "N %P -> ZRV_journal2 ( " + quoted + " ) : FALSE (T)");
  // A second start appends to the file of the same process.
  EXPECT_EQ(ZRV_journal(system, file.c_str()), 1);
  EXPECT_EQ(ZRV_journal(system, file.c_str()), 0);
  // Each start writes one version line. A file created afresh by the second start would hold only
  // one.
  EXPECT_EQ(count_lines_starting(lines_of(read_file(file)), "# ZRV2 version"), 2);
}

TEST_F(JournalFunctionsTest, OnlyTheWholeDefaultNameIsJournalledWithoutArgument) {
  char saved[4096];
  // The names below are relative, so the test moves into its temporary directory. The working
  // directory belongs to the whole process and is put back at the end for later tests.
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  struct Case {
    const char* name;
    const char* line;
  };
  // The neighbours of the default name are one character short, one character long, and a bare
  // first letter; each must be written out as an argument.
  const Case cases[] = {
      {"zrv.jou", "N %P -> ZRV_journal ( ) : FALSE (T)"},
      {"zrv.jo", "N %P -> ZRV_journal2 ( \"zrv.jo\" ) : FALSE (T)"},
      {"zrv.joux", "N %P -> ZRV_journal2 ( \"zrv.joux\" ) : FALSE (T)"},
      {"z", "N %P -> ZRV_journal2 ( \"z\" ) : FALSE (T)"},
  };
  for (const Case& c : cases) {
    // A name in memory of its own exact size, so a read past its end is caught.
    const std::size_t size = std::strlen(c.name) + 1;
    std::unique_ptr<char[]> name(new char[size]);
    std::memcpy(name.get(), c.name, size);
    ASSERT_EQ(ZRV_journal(system, name.get()), 1) << c.name;
    ASSERT_EQ(ZRV_journal(system, name.get()), 0) << c.name;
    const std::vector<std::string> lines = lines_of(read_file(c.name));  // the file named was opened
    ASSERT_FALSE(lines.empty()) << c.name;
    // The last line is the end line of the stop call, hence FALSE.
    EXPECT_EQ(lines.back(), c.line);
  }
  ASSERT_EQ(chdir(saved), 0);
}

TEST_F(JournalFunctionsTest, JournalRefusesANullNameAndAnUnopenableFile) {
  StringStream& other = out;  // another system's journal stays untouched
  alignas(ZRV_dimension_system) unsigned char second_memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* second = new (second_memory) ZRV_dimension_system(nullptr);
  ASSERT_EQ(ZRV_journal_by_ptr(second, &other.record, ZRV_JOU_OPT_ON, 0), 1);
  // Keeps the second system's journal text, to show that the refused call on the first system adds
  // nothing to it.
  const std::string before = other.text;

  EXPECT_EQ(ZRV_journal(system, nullptr), 0);
  EXPECT_FALSE(attached());
  EXPECT_EQ(other.text, before);
  EXPECT_TRUE(R8K_journal_registry::instance().has_journal());

  // The directory "missing" is never created, so the file cannot be opened.
  const std::string bad = path("missing/x.jou");
  EXPECT_EQ(ZRV_journal(system, bad.c_str()), 0);
  EXPECT_FALSE(attached());
  EXPECT_EQ(ZRV_journal_by_name(system, bad.c_str(), ZRV_JOU_OPT_ON | ZRV_JOU_OPT_FRU_OFF, 1), 0);
  EXPECT_FALSE(attached());
  // The options were stored and the switches set all the same.
  EXPECT_EQ(m()->journal_options, static_cast<std::uint32_t>(ZRV_JOU_OPT_ON | ZRV_JOU_OPT_FRU_OFF));
  // ZRV_JOU_OPT_FRU_OFF turned this switch off although no journal was started.
  EXPECT_EQ(context()->journal_callbacks, 0);
  // Deleted by hand while its stack storage still exists; the fixture cleans up only its own
  // system.
  ZRV_delete_dimension_system(second);
}

TEST_F(JournalFunctionsTest, JournalByNameStoresOptionsAndStops) {
  struct Case {
    const char* name;
    int options;
    int stored;
    int result;
  };
  const std::string file = path("b.jou");
  // The rows run in order on one system, and the last stops what the third started.
  // ZRV_JOU_OPT_XMIT_INC is stored together with ZRV_JOU_OPT_XMIT but starts nothing without
  // ZRV_JOU_OPT_ON, and a null name leaves the stored options at 0.
  const Case cases[] = {
      {file.c_str(), ZRV_JOU_OPT_XMIT_INC, ZRV_JOU_OPT_XMIT_INC | ZRV_JOU_OPT_XMIT, 0},
      {nullptr, ZRV_JOU_OPT_ON | ZRV_JOU_OPT_XMIT, 0, 0},
      {file.c_str(), ZRV_JOU_OPT_ON | ZRV_JOU_OPT_MATHS_FRU_ON, ZRV_JOU_OPT_ON | ZRV_JOU_OPT_MATHS_FRU_ON, 1},
      {file.c_str(), ZRV_JOU_OPT_OFF, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZRV_journal_by_name(system, c.name, c.options, 7), c.result) << c.options;
    EXPECT_EQ(m()->journal_options, static_cast<std::uint32_t>(c.stored)) << c.options;
    // The level is stored by every row, even those that start no journal.
    EXPECT_EQ(m()->xmit_level, 7);
    EXPECT_EQ(attached(), c.result == 1) << c.options;
  }
  // Set by the third row; stopping with ZRV_JOU_OPT_OFF does not reset it.
  EXPECT_EQ(context()->journal_maths, 1);
  const std::vector<std::string> lines = lines_of(read_file(file));
  const std::string quoted = "\"" + file + "\"";
  ASSERT_GE(lines.size(), 4u);
  const std::size_t n = lines.size();
  // The last four lines are the start and end lines of the third and fourth rows, so n - 3 ends
  // the starting call and n - 1 the stopping one.
  EXPECT_EQ(lines[n - 3], "N %P -> ZRV_journal_by_name ( " + quoted +
                              " [ ZRV_JOU_OPT_ON | ZRV_JOU_OPT_MATHS_FRU_ON ] 7 ) : TRUE (T)");
  EXPECT_EQ(lines[n - 1], "N %P -> ZRV_journal_by_name ( " + quoted + " [ ZRV_JOU_OPT_OFF ] 7 ) : FALSE (T)");
}

TEST_F(JournalFunctionsTest, JournalByNameOnTheOpenFileWritesTheStartTextAgain) {
  add_two_points();
  const std::string file = path("c.jou");
  ASSERT_EQ(ZRV_journal_by_name(system, file.c_str(), ZRV_JOU_OPT_ON, 0), 1);
  ASSERT_EQ(ZRV_journal_by_name(system, file.c_str(), ZRV_JOU_OPT_ON | ZRV_JOU_OPT_FLUSH_OFF, 0), 1);
  ZRV_delete_dimension_system(system);  // closes the file
  // The fixture's destructor deletes whatever system points to, so a live one must be put back.
  system = new (memory) ZRV_dimension_system(nullptr);
  const std::vector<std::string> lines = lines_of(read_file(file));
  EXPECT_EQ(count_lines_starting(lines, "# ZRV journal file. "), 2);
  EXPECT_EQ(count_lines_starting(lines, "# Number of geometry nodes: 2"), 2);
  // Two start texts with a start and an end line each make 4.
  EXPECT_EQ(count_lines_starting(lines, "N %P -> ZRV_register_frustum_functions0"), 4);
  // ZRV_JOU_OPT_FLUSH_OFF is never written in the option set.
  EXPECT_EQ(
      count_lines_starting(lines, "N %P -> ZRV_journal_by_name ( \"" + file + "\" [ ZRV_JOU_OPT_ON ] 0 ) : TRUE (T)"),
      2);
}

TEST_F(JournalFunctionsTest, JournalByPtrRefusesMissingStreams) {
  EXPECT_EQ(ZRV_journal_by_ptr(system, nullptr, ZRV_JOU_OPT_ON | ZRV_JOU_OPT_XMIT, 1), 0);
  // A missing stream is refused before the options are stored, unlike a file name that cannot be
  // opened.
  EXPECT_EQ(m()->journal_options, 0u);
  EXPECT_FALSE(attached());
  // A record without a write function is refused as well, and the registry stays without a
  // journal.
  ZRV_journal_stream no_write{nullptr, nullptr, nullptr};
  EXPECT_EQ(ZRV_journal_by_ptr(system, &no_write, ZRV_JOU_OPT_ON, 1), 0);
  EXPECT_FALSE(attached());
  EXPECT_FALSE(R8K_journal_registry::instance().has_journal());
  // Null handles answer 0.
  EXPECT_EQ(ZRV_journal(nullptr, "x.jou"), 0);
  EXPECT_EQ(ZRV_journal_by_name(nullptr, "x.jou", ZRV_JOU_OPT_ON, 0), 0);
  EXPECT_EQ(ZRV_journal_by_ptr(nullptr, &out.record, ZRV_JOU_OPT_ON, 0), 0);
  EXPECT_TRUE(out.text.empty());
}

TEST_F(JournalFunctionsTest, ProviderHearsTheNoticesAndMayWriteItsOwnLines) {
  JournalProvider provider;
  // The context keeps this pointer to a local object, so it is cleared at the end, before the
  // fixture deletes the system.
  context()->provider = &provider;
  provider.own_lines = true;
  ASSERT_EQ(ZRV_journal_by_ptr(system, &out.record, ZRV_JOU_OPT_ON | ZRV_JOU_OPT_FLUSH_OFF, 4), 1);
  EXPECT_NE(out.text.find("ZRV_register_frustum_functions0"), std::string::npos);
  EXPECT_EQ(out.text.find("ZRV_journal_by_ptr"), std::string::npos);
  // The first call left no by_ptr line in the text, so one found now can only come from the stop
  // call.
  provider.own_lines = false;
  ASSERT_EQ(ZRV_journal_by_ptr(system, &out.record, ZRV_JOU_OPT_OFF, 0), 0);
  EXPECT_NE(out.text.find("ZRV_journal_by_ptr"), std::string::npos);
  // The 65 is ZRV_JOU_OPT_ON and ZRV_JOU_OPT_FLUSH_OFF combined, and the latter gives the 0 in the
  // stream notice. On stopping, the options are announced before the journal closes.
  const std::vector<std::string> expected = {
      "options 65 4", "opened_on_stream data 0", "started", "options 0 0", "closed",
  };
  EXPECT_EQ(provider.notices, expected);

  provider.notices.clear();
  const std::string file = path("d.jou");
  ASSERT_EQ(ZRV_journal(system, file.c_str()), 1);
  ASSERT_EQ(ZRV_journal(system, file.c_str()), 0);
  // Toggling by ZRV_journal sends no options notice, and the file is opened with flushing on.
  const std::vector<std::string> toggled = {"opened " + file + " 1", "started", "closed"};
  EXPECT_EQ(provider.notices, toggled);
  context()->provider = nullptr;
}
