// Journal snapshots: the dump goes through a unique temporary file that is removed afterwards.

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "interface/journal_registry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "platform/file_output.h"
#include "geometry/recording_provider.h"
#include "profile/profile_itf_impl.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"

namespace {

// Tests that a journal snapshot embeds a dump of the model in the journal text and leaves no file
// behind. The fixture points TMPDIR and the working directory at two fresh directories, so listing
// them after a call shows whether a file remained. The tests trigger snapshots directly through
// the manager, through the start of a journal and through the automatic runs, then count marker
// strings in the captured text and compare their positions. TMPDIR and the working directory
// belong to the whole process, so the fixture puts both back when a test ends.
std::vector<std::string> entries_of(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") out.push_back(name);
    }
    closedir(d);
  }
  return out;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int count_of(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A system with the fake application, temporary files redirected to a directory of the test's own and
// the working directory moved there too, so that a file left behind anywhere is seen.
class JournalSnapshotTest : public ::testing::Test {
 protected:
  JournalSnapshotTest() {
    R8K_journal_registry::instance().close_all();
    // The value is copied before setenv replaces it, because the pointer from getenv need not stay
    // valid after that. The flag records whether the variable existed at all, so the destructor
    // knows whether to set it or unset it.
    const char* old = std::getenv("TMPDIR");
    had_tmpdir = old != nullptr;
    if (had_tmpdir) saved_tmpdir = old;
    temp_dir = zrv_platform::create_temp_directory("zrv_snapshot_tmp_");
    work_dir = zrv_platform::create_temp_directory("zrv_snapshot_cwd_");
    setenv("TMPDIR", temp_dir.c_str(), 1);
    char cwd[4096];
    // If getcwd fails, saved_cwd stays empty and the destructor does not try to go back.
    if (getcwd(cwd, sizeof cwd)) saved_cwd = cwd;
    if (chdir(work_dir.c_str()) != 0) ADD_FAILURE() << "no working directory";
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  ~JournalSnapshotTest() override {
    // The system is built inside the fixture's own storage. Deleting it in the destructor body,
    // before any member is destroyed, means that app, which is registered with it, still exists.
    ZRV_delete_dimension_system(system);
    R8K_journal_registry::instance().close_all();
    // The process leaves work_dir before the command below removes that directory.
    if (!saved_cwd.empty() && chdir(saved_cwd.c_str()) != 0) ADD_FAILURE() << "working directory not restored";
    if (had_tmpdir) setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    else unsetenv("TMPDIR");
    const std::string command = "rm -rf '" + temp_dir + "' '" + work_dir + "'";
    [[maybe_unused]] int rc = std::system(command.c_str());
  }

  ZRV2_manager* m() const { return system->manager; }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
  std::string temp_dir, work_dir, saved_cwd, saved_tmpdir;
  bool had_tmpdir = false;
};

}  // namespace

TEST_F(JournalSnapshotTest, WithoutAJournalNothingHappens) {
  EXPECT_EQ(m()->journal_xmit_snapshot(0), 0);
  // A successful snapshot also answers 0, so the unchanged counter is what shows that none was
  // taken.
  EXPECT_EQ(m()->snapshot_counter, 0);
  EXPECT_TRUE(entries_of(temp_dir).empty());
}

TEST_F(JournalSnapshotTest, SnapshotWritesItsCommentsAndLeavesNoFileBehind) {
  zrv_test::JournalCapture journal;
  journal.attach(system);
  m()->set_journal_options(ZRV_JOU_OPT_ON | ZRV_JOU_OPT_XMIT, 3);
  // Argument 0 gives the start_eval label and 1 the end_eval label. In the masked text both carry
  // the number 1, while snapshot_counter counts both calls and reaches 2.
  EXPECT_EQ(m()->journal_xmit_snapshot(0), 0);  // the file was removed
  EXPECT_EQ(m()->journal_xmit_snapshot(1), 0);
  EXPECT_EQ(m()->snapshot_counter, 2);
  // Each snapshot is embedded after its comments, from the dump's first line to "# end of data".
  const std::string text = journal.masked();
  EXPECT_EQ(count_of(text, "# ZRV2: Start of journal xmt frustum calls"), 2);
  EXPECT_EQ(count_of(text, "# ZRV2: End of journal xmt frustum calls"), 2);
  EXPECT_EQ(count_of(text, "#XMIT START start_eval_1"), 1) << text;
  EXPECT_EQ(count_of(text, "#XMIT START end_eval_1"), 1) << text;
  EXPECT_EQ(count_of(text, "#XMIT END"), 2);
  EXPECT_EQ(count_of(text, "CLASS DISPLAY_LIST 0 "), 2);
  EXPECT_EQ(count_of(text, "# end of data "), 2);
  // find returns the first occurrence, so these two comparisons look at the first snapshot: its
  // closing comment precedes its dump, and the dump's last line precedes the end marker.
  EXPECT_LT(text.find("# ZRV2: End of journal xmt frustum calls"), text.find("#XMIT START start_eval_1"));
  EXPECT_LT(text.find("# end of data "), text.find("#XMIT END"));
  EXPECT_TRUE(entries_of(temp_dir).empty());
  EXPECT_TRUE(entries_of(work_dir).empty());  // no fixed name in the working directory
}

TEST_F(JournalSnapshotTest, UnwritableTempDirectoryLeavesOnlyTheComments) {
  zrv_test::JournalCapture journal;
  journal.attach(system);
  // This subdirectory was never created, so a temporary file cannot be opened in it.
  setenv("TMPDIR", (temp_dir + "/missing").c_str(), 1);
  EXPECT_NE(m()->journal_xmit_snapshot(0), 0);  // there was no file to remove
  // The piece occurs in both the Start and the End comment, so one snapshot counts as 2.
  EXPECT_EQ(count_of(journal.text(), "xmt frustum calls"), 2);
  EXPECT_EQ(journal.text().find("#XMIT"), std::string::npos);
  EXPECT_TRUE(entries_of(work_dir).empty());
}

TEST_F(JournalSnapshotTest, JournalStartSnapshotOnlyForAModelWithNodes) {
  std::string text;
  ZRV_journal_stream stream{&text,
                            [](const void* b, size_t s, size_t c, void* u) -> size_t {
                              static_cast<std::string*>(u)->append(static_cast<const char*>(b), s * c);
                              // Like fwrite, the callback answers the number of items, not bytes;
                              // any smaller number would mean a short write.
                              return c;
                            },
                            nullptr};
  const int options = ZRV_JOU_OPT_ON | ZRV_JOU_OPT_XMIT_START;
  ASSERT_EQ(ZRV_journal_by_ptr(system, &stream, options, 0), 1);
  EXPECT_EQ(count_of(text, "xmt frustum calls"), 0);  // empty model: neither counts nor snapshot
  EXPECT_EQ(count_of(text, "# Number of geometry nodes"), 0);
  ASSERT_NE(m()->add_g(app.add_point(0, 0), 0), nullptr);
  // The text is not cleared between the two starts, so the exact counts below also show that the
  // start on the empty model added nothing.
  ASSERT_EQ(ZRV_journal_by_ptr(system, &stream, options, 0), 1);
  EXPECT_EQ(count_of(text, "# Number of geometry nodes: 1"), 1);
  EXPECT_EQ(count_of(text, "xmt frustum calls"), 2);
  EXPECT_LT(text.find("# Number of equation nodes: 0"), text.find("# ZRV2: Start of journal xmt frustum calls"));
  EXPECT_EQ(m()->snapshot_counter, 1);
  // text and stream are locals that go before the fixture deletes the system, so the journal is
  // detached from them here.
  ZRV_journal_by_ptr(system, nullptr, 0, 0);
  EXPECT_TRUE(entries_of(temp_dir).empty());
}

namespace {
// A profile component whose dump sections cannot be written: the dump that carries them fails.
class FailingSectionProvider : public zrv_test::RecordingProvider {
 public:
  // The exchange is still passed on from in to out, so the return value alone signals the failure.
  bool dump_section(int, const ZRV2_xmit_exchange* in, ZRV2_xmit_exchange* out) override {
    *out = *in;
    return false;
  }
};
}  // namespace

// A dump that failed is not embedded as if it were whole; the snapshot answers failure and still
// leaves no file behind.
TEST_F(JournalSnapshotTest, FailedDumpIsNotEmbeddedAndAnswersFailure) {
  zrv_test::JournalCapture journal;
  journal.attach(system);
  FailingSectionProvider provider;
  ZRV2_profile_itf_impl* const itf = system->profile_interface(m());
  itf->set_provider(&provider);
  m()->set_journal_options(ZRV_JOU_OPT_ON | ZRV_JOU_OPT_XMIT, 3);
  EXPECT_NE(m()->journal_xmit_snapshot(0), 0);
  // The provider is a local that dies before the system does, so the interface must drop its
  // pointer first.
  itf->set_provider(nullptr);
  const std::string text = journal.text();
  // The two comments are written even though the dump fails; only the #XMIT block is held back.
  EXPECT_EQ(count_of(text, "xmt frustum calls"), 2);
  EXPECT_EQ(text.find("#XMIT"), std::string::npos) << text;
  EXPECT_TRUE(entries_of(temp_dir).empty());
}

// Automatic constraining and automatic dimensioning each put a snapshot of the model into the
// journal at their start and at their end, when the journal takes snapshots.
TEST_F(JournalSnapshotTest, AutomaticRunsSnapshotTheirStartAndEnd) {
  struct Case {
    const char* run;
    const char* start;
    const char* end;
  };
  // The labels stop at the underscore, so the number that follows is not checked.
  const Case cases[] = {{"autoconstrain", "#XMIT START start_auto_con_", "#XMIT START end_auto_con_"},
                        {"autodimension", "#XMIT START start_auto_dim_", "#XMIT START end_auto_dim_"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    app.enable_automatic_reports();
    // The constructor registered app before the automatic reports were enabled, so it is
    // registered again.
    app.register_with(system);
    zrv_test::JournalCapture journal;
    journal.attach(system);
    ZRV2_g_node* const a = ZRV_add_g(system, app.add_point(0, 0));
    // The second point lies 1e-9 from the fixed one, a thousandth of the 1e-6 values given to
    // ZRV_autoconstrain.
    ZRV2_g_node* const b = ZRV_add_g(system, app.add_point(0, 1e-9));
    ZRV_fix(system, a);
    ZRV2_g_node* nodes[2] = {a, b};
    ZRV_evaluate(system, 2, nodes, ZRV_STANDARD_SOLVE);
    // The loop variable is also the expected count of each label: 0 with the journal merely on, 1
    // once it takes snapshots as well.
    for (int with_snapshots = 0; with_snapshots < 2; ++with_snapshots) {
      m()->set_journal_options(with_snapshots != 0 ? ZRV_JOU_OPT_ON | ZRV_JOU_OPT_XMIT : ZRV_JOU_OPT_ON, 3);
      // Drops what the previous pass and its closing evaluation wrote, so the counts cover a
      // single run.
      journal.clear();
      if (std::string(c.run) == "autoconstrain") {
        EXPECT_EQ(ZRV_autoconstrain(system, 1e-6, 1e-6, 0x4, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                    nullptr, 0),
                  ZRV_AUTOCON_SUCCEEDED);
      } else {
        EXPECT_EQ(ZRV_autodimension(system), ZRV_AUTODIM_COMPLETED);
      }
      const std::string text = journal.masked();
      EXPECT_EQ(count_of(text, c.start), with_snapshots) << text;
      EXPECT_EQ(count_of(text, c.end), with_snapshots) << text;
      // Without snapshots both searches give npos, and npos is not less than itself, so the order
      // is compared only when the labels exist.
      if (with_snapshots != 0) {
        EXPECT_LT(text.find(c.start), text.find(c.end)) << text;
      }
      // Evaluates again so that the next pass, like the first, starts from an evaluated model.
      ZRV_evaluate(system, 2, nodes, ZRV_STANDARD_SOLVE);
    }
    // The system is shared by both cases, so the points are erased before the next case adds its
    // own pair.
    ZRV_erase_g(system, b);
    ZRV_erase_g(system, a);
  }
}
