#pragma once
// Journal start and stop, and the single-task entry of the task runner.

#include <stddef.h>

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;

// An application stream for the journal: `write` has the shape of fwrite and `flush` that of fflush;
// both receive `user_data` (for example a FILE handle) as their last argument. Copied when a journal
// is opened on it; `flush` may be null.
struct ZRV_journal_stream {
  void* user_data;
  size_t (*write)(const void* bytes, size_t size, size_t count, void* user_data);
  int (*flush)(void* user_data);
};

// A switch: while the system is not journalling, starts journalling to the named file (an empty name
// gives a journal that writes nothing) and returns 1, or 0 when the file cannot be opened or the name
// is null (nothing is written). While it is journalling, stops journalling for this system and
// returns 0. Uses the journal options last stored by ZRV_journal_by_name or ZRV_journal_by_ptr.
// Null handle: 0.
ZRV_EXPORT int ZRV_journal(ZRV_dimension_system* system, const char* file_name);

// Stores the ZRV_JOU_OPT_* options (ZRV_JOU_OPT_XMIT_INC implies ZRV_JOU_OPT_XMIT; a null name stores
// 0) and the snapshot detail level. With ZRV_JOU_OPT_ON and a name: (re)starts journalling to the file,
// writing the header and start state anew, and returns 1 (0 when the file cannot be opened). Otherwise
// stops journalling for this system and returns 0. Null handle: 0.
ZRV_EXPORT int ZRV_journal_by_name(ZRV_dimension_system* system, const char* file_name, int options, int xmit_level);

// As ZRV_journal_by_name on an application stream (a null stream stores the options 0). Returns 1 when
// journalling started; 0 when it stopped or the stream has no write function. Null handle: 0.
ZRV_EXPORT int ZRV_journal_by_ptr(ZRV_dimension_system* system, const ZRV_journal_stream* stream, int options,
                                  int xmit_level);

// Runs task `index` of a task list that the solver handed to the run_multiple_tasks callback. May be
// called from several threads at once for different indices of one list. ZRV_TASK_OUTCOME_OK, or
// ZRV_TASK_OUTCOME_INVALID for a null handle, a null list or an index outside the list.
ZRV_EXPORT int ZRV_run_single_task(ZRV_dimension_system* system, ZRV2_task_list* tasks, int index);
