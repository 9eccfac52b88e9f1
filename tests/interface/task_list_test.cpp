// The task list runner and the single-task entry.

#include "interface/task_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"

namespace {

// Writes its index into its own slot of a shared log, counting runs.
class LoggingTask : public ZRV2_task {
 public:
  // The log is borrowed, not owned: the vector must outlive the task's last run.
  LoggingTask(std::vector<int>* log, int index) : log_(log), index_(index) {}
  void run() override {
    // The append takes no lock, so tasks that share a log must run one at a time; the threaded
    // test uses CountingTask for that reason.
    log_->push_back(index_);
    ++runs;
    // The task marks itself done here. The finished() checks depend on it: a list whose tasks were
    // not run is expected to stay unfinished.
    state = kFinished;
  }
  int runs = 0;

 private:
  std::vector<int>* log_;
  int index_;
};

// Only its own field changes: safe to run on a thread of its own.
class CountingTask : public ZRV2_task {
 public:
  void run() override {
    ++runs;
    state = kFinished;
  }
  // Atomic so that two threads running the same task by mistake would count 2 instead of racing on
  // a plain int.
  std::atomic<int> runs{0};
};

// What the application's run_multiple_tasks callback does.
enum class AppMode { RunOnThreads, AnswerOkOnly, AnswerError, AnswerNotImplemented, AnswerUnknown };
// The callback is a plain function, so its mode and counters live in globals. The fixture resets
// the two counters but not the mode, so a test that lets the callback run must set it.
AppMode g_mode = AppMode::RunOnThreads;
int g_app_calls = 0;
int g_app_count = -1;

int run_multiple_tasks(ZRV_dimension_system* h, int n, ZRV2_task_list* tasks) {
  ++g_app_calls;
  g_app_count = n;
  switch (g_mode) {
    case AppMode::RunOnThreads: {
      std::vector<std::thread> threads;
      std::atomic<int> bad{0};
      // The index is captured by value and the rest by reference. Were it a reference, a thread
      // could read it after the loop had moved on and run the wrong task.
      for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
          if (ZRV_run_single_task(h, tasks, i) != ZRV_TASK_OUTCOME_OK) ++bad;
        });
      // Joining must come before the return: the threads use locals of this function, and
      // destroying a joinable std::thread ends the program.
      for (auto& t : threads) t.join();
      return bad == 0 ? ZRV_F_OUTCOME_OK : ZRV_F_OUTCOME_ERROR;
    }
    case AppMode::AnswerOkOnly:
      return ZRV_F_OUTCOME_OK;
    case AppMode::AnswerError:
      return ZRV_F_OUTCOME_ERROR;
    case AppMode::AnswerNotImplemented:
      return ZRV_F_OUTCOME_NOT_IMPLEMENTED;
    case AppMode::AnswerUnknown:
      return 17;
  }
  return ZRV_F_OUTCOME_ERROR;
}

class TaskListTest : public ::testing::Test {
 protected:
  TaskListTest() {
    // Placement new puts the system in the fixture's own aligned buffer, so it is ended by
    // ZRV_delete_dimension_system and not by delete.
    system = new (memory) ZRV_dimension_system(nullptr);
    g_app_calls = 0;
    g_app_count = -1;
  }
  // This body runs before the members are destroyed, so app still exists while the system is torn
  // down.
  ~TaskListTest() override { ZRV_delete_dimension_system(system); }

  void register_application() {
    app.table().run_multiple_tasks = &run_multiple_tasks;
    app.register_with(system);
  }
  ZRV2_manager_globals* context() const { return system->manager->context; }
  // A list of `n` logging tasks in mode 0.
  std::unique_ptr<ZRV2_task_list> logging_list(int n) {
    auto list = std::make_unique<ZRV2_task_list>(context());
    for (int i = 0; i < n; ++i) list->add(new LoggingTask(&log, i));
    list->mode = ZRV2_task_list::kOfferToApplication;
    return list;
  }

  std::vector<int> log;
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

}  // namespace

TEST_F(TaskListTest, WithoutTheCallbackTheSolverRunsEveryTaskOnceInOrder) {
  auto list = logging_list(5);
  EXPECT_FALSE(list->finished());
  EXPECT_TRUE(list->run());
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(list->finished());
}

TEST_F(TaskListTest, ModeOneRunsHereWithoutAskingTheApplication) {
  register_application();
  auto list = logging_list(3);
  list->mode = ZRV2_task_list::kRunHere;
  EXPECT_TRUE(list->run());
  EXPECT_EQ(g_app_calls, 0);
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
  list->mode = 7;  // no such mode
  // The first run left 0, 1, 2 in the log; clearing it lets the last check show that the refused
  // mode ran nothing.
  log.clear();
  EXPECT_FALSE(list->run());
  EXPECT_TRUE(log.empty());
}

TEST_F(TaskListTest, ApplicationRunsTheTasksOnItsOwnThreads) {
  register_application();
  g_mode = AppMode::RunOnThreads;
  ZRV2_task_list list(context());
  std::vector<CountingTask*> tasks;
  for (int i = 0; i < 8; ++i) {
    tasks.push_back(new CountingTask);
    list.add(tasks.back());
  }
  list.mode = ZRV2_task_list::kOfferToApplication;
  EXPECT_TRUE(list.run());
  EXPECT_EQ(g_app_calls, 1);
  EXPECT_EQ(g_app_count, 8);
  for (CountingTask* t : tasks) EXPECT_EQ(t->runs.load(), 1);
  EXPECT_TRUE(list.finished());
}

TEST_F(TaskListTest, ApplicationOutcomesDecideWhoRunsTheTasks) {
  register_application();
  struct Case {
    AppMode mode;
    bool result;
    bool ran_here;
  };
  // An OK answer is believed even when no task ran. Of these four answers only NOT_IMPLEMENTED
  // makes the list run its own tasks; the error and the unknown value 17 both give false with
  // nothing run.
  const Case cases[] = {
      {AppMode::AnswerOkOnly, true, false},
      {AppMode::AnswerError, false, false},
      {AppMode::AnswerUnknown, false, false},
      {AppMode::AnswerNotImplemented, true, true},
  };
  for (const Case& c : cases) {
    log.clear();
    g_mode = c.mode;
    auto list = logging_list(2);
    EXPECT_EQ(list->run(), c.result) << static_cast<int>(c.mode);
    EXPECT_EQ(!log.empty(), c.ran_here) << static_cast<int>(c.mode);
    // A list the application claims to have run but did not is not finished.
    EXPECT_EQ(list->finished(), c.ran_here) << static_cast<int>(c.mode);
  }
}

TEST_F(TaskListTest, SingleTaskRefusesBadArgumentsAndIsJournalled) {
  zrv_test::JournalCapture journal;
  journal.attach(system);
  auto list = logging_list(2);
  EXPECT_EQ(ZRV_run_single_task(system, list.get(), 1), ZRV_TASK_OUTCOME_OK);
  EXPECT_EQ(log, (std::vector<int>{1}));
  // A list of two has indices 0 and 1, so -1 and 2 test just outside both ends.
  for (int index : {-1, 2}) EXPECT_EQ(ZRV_run_single_task(system, list.get(), index), ZRV_TASK_OUTCOME_INVALID);
  EXPECT_EQ(ZRV_run_single_task(system, nullptr, 0), ZRV_TASK_OUTCOME_INVALID);
  EXPECT_EQ(ZRV_run_single_task(nullptr, list.get(), 0), ZRV_TASK_OUTCOME_INVALID);
  EXPECT_EQ(log, (std::vector<int>{1}));

  std::vector<std::string> lines = journal.masked_lines();
  // Four calls had a system, and each wrote an entry line and a result line: 4 x 2 = 8. The call
  // with a null system wrote none.
  ASSERT_EQ(lines.size(), 8u);
  for (auto& l : lines) l = l.substr(l.find(' ') + 1);  // the call number
  EXPECT_EQ(lines[0], "%P -> ZRV_run_single_task ( %P 1 )");
  EXPECT_EQ(lines[1], "%P -> ZRV_run_single_task ( %P 1 ) : ZRV_TASK_OUTCOME_OK (T)");
  EXPECT_EQ(lines[3], "%P -> ZRV_run_single_task ( %P -1 ) : ZRV_TASK_OUTCOME_INVALID (T)");
  EXPECT_EQ(lines[7], "%P -> ZRV_run_single_task ( NULL 0 ) : ZRV_TASK_OUTCOME_INVALID (T)");
}

TEST_F(TaskListTest, EmptyListIsFinishedAndListOwnsItsTasks) {
  ZRV2_task_list list(context());
  EXPECT_TRUE(list.finished());
  EXPECT_TRUE(list.run());
  list.add(nullptr);
  EXPECT_EQ(list.count(), 0);
  list.add(new CountingTask);  // deleted with the list (the leak checker would see it otherwise)
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.task(1), nullptr);
}
