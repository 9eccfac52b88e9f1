/*
 * Keeps the single journal of the process and the stream beneath it, and decides when either is
 * opened, reused or closed. An opening request attaches the context, returns early if the same
 * target is already open, and otherwise closes the old journal, fills stream_ and builds a journal
 * object on its address. Direct writes go to the same stream_ but around the journal object. An
 * open journal has at least one attached context, because both ways of opening attach first and
 * removing the last context closes it.
 */
#include "interface/journal_registry.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "debug/warning.h"
#include "interface/string.h"
#include "platform/file_output.h"

namespace {

// Owns the process-wide registry until exit.
std::unique_ptr<R8K_journal_registry>& registry_holder() {
  static std::unique_ptr<R8K_journal_registry> holder;
  return holder;
}

}  // namespace

R8K_journal_registry& R8K_journal_registry::instance() {
  auto& holder = registry_holder();
  if (!holder) holder = std::make_unique<R8K_journal_registry>();
  return *holder;
}

R8K_journal_registry::~R8K_journal_registry() { close(); }

void R8K_journal_registry::attach(const ZRV2_manager_globals* context) {
  if (std::find(contexts_.begin(), contexts_.end(), context) == contexts_.end()) contexts_.push_back(context);
}

int R8K_journal_registry::open(const char* path, const ZRV2_manager_globals* context, int flush_flag) {
  if (!path) {
    zrv2_print_warning("Journal file name is missing: no journal opened");
    return 0;
  }
  // Flag and context are recorded before the early return below, so a repeated request for the
  // open path still attaches its context and changes the flushing of direct writes. The journal
  // already open was given its flag when it was built.
  flush_flag_ = flush_flag;
  attach(context);
  if (journal_) {
    if (path_ && *path_ == path) return 1;
    // The old journal must go before stream_ is refilled, since its deletion still hands buffered
    // bytes to that record.
    close();
  }
  if (*path == '\0') {
    external_ = 0;
    // Recorded once like any other path: a second entry would make the path list inconsistent.
    if (std::find(paths_.begin(), paths_.end(), std::string()) == paths_.end()) paths_.emplace_back();
    path_ = std::string();
    journal_ = new R8K_null_journal_file;
    return 1;
  }
  // Opening a, then b, then a again gives the modes w, w and a, so the third opening keeps the
  // text of the first. A new path that fails to open is not recorded and gets w on the next try.
  const bool seen = std::find(paths_.begin(), paths_.end(), path) != paths_.end();
  void* file = zrv_platform::file_open(path, seen ? "a" : "w");
  external_ = 0;
  if (!file) {
    R8K_string warning;
    warning.assign_format("Journal file %s could not be opened", path);
    zrv2_print_warning(warning.c_str());
    return 0;
  }
  stream_.user_data = file;
  stream_.write = zrv_platform::file_write;
  stream_.flush = zrv_platform::file_flush;
  if (!seen) paths_.emplace_back(path);
  path_ = std::string(path);
  journal_ = new R8K_journal_file(&stream_, flush_flag);
  return 1;
}

int R8K_journal_registry::open_stream(const R8K_journal_stream* stream, const ZRV2_manager_globals* context,
                                      int flush_flag) {
  if (!stream || !stream->write) {
    zrv2_print_warning("Journal stream has no write function: no journal opened");
    return 0;
  }
  flush_flag_ = flush_flag;
  attach(context);
  if (journal_) {
    // User data alone identifies the stream: a record with the same user data but other functions
    // leaves the stored functions in place.
    if (stream_.user_data == stream->user_data) return 1;
    close();
  }
  stream_ = *stream;
  external_ = 1;
  journal_ = new R8K_journal_file(&stream_, flush_flag);
  // The external text goes into path_ but not into paths_, which decides between w and a for
  // files.
  path_.emplace(external_path);
  return 1;
}

int R8K_journal_registry::attach_if_open(const ZRV2_manager_globals* context) {
  if (!journal_ || is_attached(context)) return 0;
  contexts_.push_back(context);
  return 1;
}

int R8K_journal_registry::detach(const ZRV2_manager_globals* context) {
  const auto found = std::find(contexts_.begin(), contexts_.end(), context);
  if (found == contexts_.end()) return 0;
  // With no journal open the context stays in the list although 1 is returned, so a journal opened
  // later by another context counts it as attached. forget() removes it in either case.
  if (journal_) {
    contexts_.erase(found);  // the others keep their order
    if (contexts_.empty()) close();
  }
  return 1;
}

int R8K_journal_registry::forget(const ZRV2_manager_globals* context) {
  const auto found = std::find(contexts_.begin(), contexts_.end(), context);
  if (found == contexts_.end()) return 0;
  contexts_.erase(found);
  if (journal_ && contexts_.empty()) close();
  return 1;
}

R8K_journal_file* R8K_journal_registry::journal_of(const ZRV2_manager_globals* context) const {
  // With no journal open there is nothing to find the context for.
  return journal_ != nullptr && is_attached(context) ? journal_ : nullptr;
}

int R8K_journal_registry::is_attached(const ZRV2_manager_globals* context) const {
  return std::find(contexts_.begin(), contexts_.end(), context) != contexts_.end() ? 1 : 0;
}

// Deleting the journal writes to the stream, so the file is closed after that and user_data
// cleared last. Contexts and paths_ survive, which is why reopening a path appends.
int R8K_journal_registry::close() {
  const bool had_journal = journal_ != nullptr;
  delete journal_;  // hands buffered bytes to the stream
  journal_ = nullptr;
  if (!external_ && stream_.user_data) {
    if (zrv_platform::file_close(stream_.user_data) != 0 && had_journal) {
      R8K_string warning;
      warning.assign_format("Journal file %s could not be closed: its end may be lost", path_ ? path_->c_str() : "");
      zrv2_print_warning(warning.c_str());
    }
  }
  stream_.user_data = nullptr;
  external_ = 0;
  path_.reset();
  return 1;
}

int R8K_journal_registry::close_all() {
  if (!contexts_.empty() || !paths_.empty()) {
    close();
    contexts_.clear();
    // With this list empty, the next opening of an earlier path uses w again and replaces its
    // contents.
    paths_.clear();
  }
  return 1;
}

int R8K_journal_registry::write_direct_bytes(const char* bytes, std::size_t count) {
  if (!stream_.user_data || !stream_.write) return 0;
  // An element size of 1 makes the returned count a number of bytes, so a short write shows as a
  // mismatch. A failed flush also gives 0, even when the bytes were accepted.
  int ok = stream_.write(bytes, 1, count, stream_.user_data) == count ? 1 : 0;
  if (flush_flag_ && stream_.flush && stream_.flush(stream_.user_data) != 0) ok = 0;
  if (!ok) zrv2_print_warning("Journal file could not be written: journal text is lost");
  return ok;
}

int R8K_journal_registry::write_direct(const char* text) {
  if (!text) return 0;
  return write_direct_bytes(text, std::strlen(text));
}

int R8K_journal_registry::write_direct_string(const R8K_string& text) {
  return write_direct_bytes(text.c_str(), text.length());
}

int R8K_journal_registry::is_consistent() const {
  if ((stream_.user_data != nullptr) != (journal_ != nullptr)) {
    // A null journal has no stream; an application stream may carry null user data.
    const bool null_journal = journal_ && !external_ && path_ && path_->empty();
    const bool external_null_data = journal_ && external_;
    if (!null_journal && !external_null_data) return 0;
  }
  for (std::size_t i = 0; i < contexts_.size(); ++i)
    for (std::size_t j = i + 1; j < contexts_.size(); ++j)
      if (contexts_[i] == contexts_[j]) return 0;
  for (std::size_t i = 0; i < paths_.size(); ++i)
    for (std::size_t j = i + 1; j < paths_.size(); ++j)
      if (paths_[i] == paths_[j]) return 0;
  return 1;
}
