#pragma once
// Independent units of work that the solver offers to the application for parallel execution. A task
// list owns its tasks; it is handed to the application's run_multiple_tasks callback as an opaque
// pointer and comes back through ZRV_run_single_task, one call per task index. Each task writes only
// its own results, so different indices may run on different threads at once.

#include <vector>

class ZRV2_manager_globals;

// One unit of work; the curve code derives its tasks from it.
class ZRV2_task {
 public:
  // The state a task sets when its work is complete.
  static constexpr int kFinished = 2;

  ZRV2_task() = default;
  virtual ~ZRV2_task() = default;
  ZRV2_task(const ZRV2_task&) = delete;
  ZRV2_task& operator=(const ZRV2_task&) = delete;

  // Does the work; sets `state` to kFinished when done.
  virtual void run() = 0;

  int state = 0;  // 0 when made; kFinished when done
};

class ZRV2_task_list {
 public:
  // Offer the list to the application first, or run the tasks here.
  static constexpr int kOfferToApplication = 0;
  static constexpr int kRunHere = 1;

  // A list in mode kRunHere whose callbacks are those of `context` (not owned).
  explicit ZRV2_task_list(ZRV2_manager_globals* context);
  // Deletes every task.
  ~ZRV2_task_list();
  ZRV2_task_list(const ZRV2_task_list&) = delete;
  ZRV2_task_list& operator=(const ZRV2_task_list&) = delete;

  // Takes ownership of the task (a null task is ignored).
  void add(ZRV2_task* task);
  int count() const { return static_cast<int>(tasks_.size()); }
  ZRV2_task* task(int index) const;

  // Mode kOfferToApplication: hands the list to the run_multiple_tasks callback; its outcome OK means
  // the application ran them (true), NOT_IMPLEMENTED or NOT_REGISTERED runs them here (true), any
  // other outcome leaves them unrun (false). Mode kRunHere runs them here (true); other modes: false.
  bool run();
  // Runs every task in index order; true.
  bool run_serially();
  // ZRV_TASK_OUTCOME_INVALID for an index outside the list, else runs that task: ZRV_TASK_OUTCOME_OK.
  int run_single(int index);
  // Every task's state is kFinished (an empty list is finished).
  bool finished() const;

  ZRV2_manager_globals* context;  // whose callbacks are used; not owned
  int mode = kRunHere;

 private:
  std::vector<ZRV2_task*> tasks_;  // owned
};
