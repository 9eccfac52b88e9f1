#pragma once
// R8K_journal_registry: the process-wide owner of the one journal of the process. It knows the kit
// contexts attached to the journal, opens it by path ("w" on a path's first opening in the process, "a"
// afterwards) or on an application stream, and closes it when the last attached context detaches.
// Unlocked: opening, closing, attaching and detaching happen while no other thread uses the journal.

#include <optional>
#include <string>
#include <vector>

#include "interface/journal_file.h"

class R8K_string;
class ZRV2_manager_globals;

class R8K_journal_registry {
 public:
  // Text standing for the path of a journal written through an application stream.
  static constexpr const char* external_path = "*** R8K EXTERNAL FILE ***";

  // The registry, created empty on first use; destroyed at process exit.
  static R8K_journal_registry& instance();

  R8K_journal_registry() = default;
  ~R8K_journal_registry();
  R8K_journal_registry(const R8K_journal_registry&) = delete;
  R8K_journal_registry& operator=(const R8K_journal_registry&) = delete;

  // Attaches the context and opens the journal at `path` (an empty path gives a journal that writes
  // nothing; the open path only attaches). 1 when a journal is open afterwards; 0, with a warning, when
  // the file cannot be opened (the context stays attached). A null path is refused with 0.
  int open(const char* path, const ZRV2_manager_globals* context, int flush_flag);
  // Attaches the context and opens the journal on the application's stream record (copied); the same
  // user data as the open stream only attaches. 0 for a null record or one without a write function.
  int open_stream(const R8K_journal_stream* stream, const ZRV2_manager_globals* context, int flush_flag);
  // 1 and attached when a journal is open and the context was not attached; else 0.
  int attach_if_open(const ZRV2_manager_globals* context);
  // 1 when the context was attached (removed while a journal is open; the journal closes with the last).
  int detach(const ZRV2_manager_globals* context);
  // For a context that is going away: removed whether or not a journal is open, so that its address
  // never keeps a later journal open nor attaches a later context that happens to get the same
  // address; the journal closes when no attached context remains. 1 when the context was attached.
  int forget(const ZRV2_manager_globals* context);
  R8K_journal_file* journal_of(const ZRV2_manager_globals* context) const;
  int is_attached(const ZRV2_manager_globals* context) const;
  // Closes the open journal; a file opened by path is closed, an application stream is not. Returns 1.
  int close();
  // Closes the journal and forgets every context and recorded path. Returns 1.
  int close_all();
  // Writes a text straight to the stream (no line breaking), flushed unless the flush flag is clear.
  // 1 when written, 0 when no stream is open or the stream refused it.
  int write_direct(const char* text);
  int write_direct_string(const R8K_string& text);
  // 0 when the stream and the journal disagree or a context or path is recorded twice; else 1.
  int is_consistent() const;

  bool has_journal() const { return journal_ != nullptr; }
  const char* path() const { return path_ ? path_->c_str() : nullptr; }
  bool external() const { return external_ != 0; }

 private:
  void attach(const ZRV2_manager_globals* context);
  int write_direct_bytes(const char* bytes, std::size_t count);

  R8K_journal_stream stream_;
  R8K_journal_file* journal_ = nullptr;                // owned
  std::optional<std::string> path_;                    // path of the open journal; none when nothing is open
  int external_ = 0;                                   // the stream is the application's: never closed here
  int flush_flag_ = 1;                                 // flush setting of the latest opening request
  std::vector<std::string> paths_;                     // every path opened by path in this process, first opening first
  std::vector<const ZRV2_manager_globals*> contexts_;  // attached contexts; compared only, never followed
};
