// Journal snapshots of the model: a debug-transmit dump written into a temporary file, copied into the
// journal between marker lines and removed.

#include <cstdio>
#include <string>

#include "interface/journal_file.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "platform/file_output.h"
#include "zrv/zrv_enums.h"

namespace {

// True when the file holds at least one byte.
bool has_content(const char* path) {
  void* file = zrv_platform::file_open(path, "r");
  if (file == nullptr) return false;
  char piece[2];
  const bool any = zrv_platform::file_read_line(piece, sizeof piece, file) != nullptr;
  zrv_platform::file_close(file);
  return any;
}

}  // namespace

int ZRV2_manager::journal_xmit_snapshot(int event) {
  R8K_journal_file* journal = context->journal();
  if (journal == nullptr) return 0;
  journal->write_comment("ZRV2: Start of journal xmt frustum calls");
  ++snapshot_counter;
  // A unique file created in the temp directory, never a fixed name that another model or process
  // could share or plant; the counter stays in the name for whoever reads the directory.
  char prefix[40];
  std::snprintf(prefix, sizeof prefix, "zrv_temp%d_", snapshot_counter);
  const std::string path = zrv_platform::create_temp_file(prefix);
  int dumped = 0;
  if (!path.empty()) {
    const int flush = (journal_options & ZRV_JOU_OPT_FLUSH_OFF) == 0 ? 1 : 0;
    dumped = debug_xmit(path.c_str(), xmit_level, 0, context->provider != nullptr ? 1 : 0, flush);
  }
  journal->write_comment("ZRV2: End of journal xmt frustum calls");
  if (path.empty()) return -1;
  // The file exists from its creation on. Only a dump that answered success is embedded: a failed
  // one may have stopped part way, and an empty one holds nothing. The file goes either way, and a
  // failed dump answers failure whatever the removal gave.
  if (dumped != 0 && has_content(path.c_str())) journal->write_xmit(event, path.c_str());
  const int removed = std::remove(path.c_str());
  return dumped != 0 ? removed : -1;
}
