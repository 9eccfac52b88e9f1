/*
 * Keeps owned tasks and either runs them here in index order or hands the list and its count to
 * the application's callback. After a hand-over the application comes back through run_single, one
 * index per call. Completion is read from the tasks' own state.
 */
#include "interface/task_list.h"

#include <memory>

#include "geometry/queries/owner_queries.h"
#include "zrv/zrv_enums.h"

ZRV2_task_list::ZRV2_task_list(ZRV2_manager_globals* context) : context(context) {}

ZRV2_task_list::~ZRV2_task_list() {
  for (ZRV2_task* task : tasks_) delete task;
}

void ZRV2_task_list::add(ZRV2_task* task) {
  if (task == nullptr) return;
  std::unique_ptr<ZRV2_task> owned(task);  // deleted should the array fail to grow
  tasks_.push_back(task);
  // The array holds the pointer now; without this release the guard would delete a task the list
  // still uses.
  owned.release();
}

ZRV2_task* ZRV2_task_list::task(int index) const {
  return index >= 0 && index < count() ? tasks_[static_cast<std::size_t>(index)] : nullptr;
}

bool ZRV2_task_list::run() {
  switch (mode) {
    case kOfferToApplication:
      switch (zrv2_dispatch_run_multiple_tasks(context, count(), this)) {
        case ZRV_F_OUTCOME_OK:
          return true;
        // Nobody took the tasks, so they still have to run here.
        case ZRV_F_OUTCOME_NOT_IMPLEMENTED:
        case ZRV_F_OUTCOME_NOT_REGISTERED:
          return run_serially();
        default:
          return false;
      }
    case kRunHere:
      return run_serially();
    default:
      return false;
  }
}

bool ZRV2_task_list::run_serially() {
  for (ZRV2_task* task : tasks_) task->run();
  return true;
}

int ZRV2_task_list::run_single(int index) {
  ZRV2_task* t = task(index);
  if (t == nullptr) return ZRV_TASK_OUTCOME_INVALID;
  t->run();
  return ZRV_TASK_OUTCOME_OK;
}

bool ZRV2_task_list::finished() const {
  for (const ZRV2_task* task : tasks_)
    if (task->state != ZRV2_task::kFinished) return false;
  return true;
}
