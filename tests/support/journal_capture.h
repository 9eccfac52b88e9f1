#pragma once
// Captures the process journal in memory: opens the registry's journal on a stream that appends to a
// string and attaches the given systems. Closes the journal (close_all) when it ends. masked() replaces
// pointers ("%" and 16 hex digits) with "%P" and elapsed times "(0.000123)" at line ends with "(T)".

#include <string>
#include <vector>

#include "interface/journal_file.h"

struct ZRV_dimension_system;

namespace zrv_test {

class JournalCapture {
 public:
  JournalCapture();
  ~JournalCapture();
  JournalCapture(const JournalCapture&) = delete;
  JournalCapture& operator=(const JournalCapture&) = delete;

  // Attaches the system's context to the captured journal (opening it on first use).
  void attach(ZRV_dimension_system* system);

  const std::string& text() const { return text_; }
  std::string masked() const;
  std::vector<std::string> masked_lines() const;
  // The masked lines of the named interface function, each from its name on (the call number and
  // handle prefix left out); lines of other calls, callbacks included, are skipped.
  std::vector<std::string> lines_of(const std::string& name) const;
  void clear() { text_.clear(); }

  // When set, the next write to the stream throws std::runtime_error once (to test unwinding).
  bool throw_on_write = false;

 private:
  static std::size_t write(const void* bytes, std::size_t size, std::size_t count, void* user_data);
  static int flush(void* user_data);

  R8K_journal_stream stream_;
  std::string text_;
};

// Masks one text as masked() does.
std::string mask_journal(const std::string& text);

}  // namespace zrv_test
