/*
 * Collects what the journal registry writes in a string and turns it into text that tests can
 * compare between runs. Construction only fills in the stream; attach() hands it to the registry,
 * whose writes then come back through the static callback. The reading methods build on one
 * another: the raw text is masked, split into lines, then joined and filtered by function name.
 */
#include "support/journal_capture.h"

#include <sstream>
#include <stdexcept>

#include "interface/journal_registry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "zrv/zrv.h"

namespace zrv_test {

JournalCapture::JournalCapture() {
  // The callbacks are static, so they find this object through its address, which must stay valid
  // while the registry holds the stream.
  stream_.user_data = this;
  stream_.write = &JournalCapture::write;
  stream_.flush = &JournalCapture::flush;
}

JournalCapture::~JournalCapture() {
  // Disarmed first, since an exception from a write during closing would leave the destructor and
  // end the program.
  throw_on_write = false;
  R8K_journal_registry::instance().close_all();
}

void JournalCapture::attach(ZRV_dimension_system* system) {
  R8K_journal_registry::instance().open_stream(&stream_, system->manager->context, 1);
}

std::size_t JournalCapture::write(const void* bytes, std::size_t size, std::size_t count, void* user_data) {
  auto* self = static_cast<JournalCapture*>(user_data);
  if (self->throw_on_write) {
    // Cleared before throwing so that only one write fails; its bytes are not kept.
    self->throw_on_write = false;
    throw std::runtime_error("journal stream failed");
  }
  self->text_.append(static_cast<const char*>(bytes), size * count);
  return count;
}

int JournalCapture::flush(void*) { return 0; }

std::string mask_journal(const std::string& text) {
  auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // The bound lets a pointer end exactly at the end of the text. Only uppercase hex digits
    // count.
    if (text[i] == '%' && i + 17 <= text.size()) {
      std::size_t k = i + 1;
      while (k < i + 17 && is_hex(text[k])) ++k;
      if (k == i + 17) {
        out += "%P";
        i = k;
        continue;
      }
    }
    if (text[i] == '(') {
      // "(digits.digits)" followed by a newline is an elapsed time.
      std::size_t k = i + 1;
      while (k < text.size() && is_digit(text[k])) ++k;
      if (k > i + 1 && k < text.size() && text[k] == '.') {
        std::size_t m = k + 1;
        while (m < text.size() && is_digit(text[m])) ++m;
        // "(0.000123)" before a newline or the end becomes "(T)", while "(1.5, 2.0)" stays because
        // the comma stops the digits.
        if (m > k + 1 && m + 1 < text.size() + 1 && m < text.size() && text[m] == ')' &&
            (m + 1 == text.size() || text[m + 1] == '\n')) {
          out += "(T)";
          i = m + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

std::string JournalCapture::masked() const { return mask_journal(text_); }

std::vector<std::string> JournalCapture::masked_lines() const {
  std::vector<std::string> lines;
  std::istringstream in(masked());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> JournalCapture::lines_of(const std::string& name) const {
  // A long line goes on after a trailing backslash; how long it is depends on the call number, which
  // grows with every journalled call of the process, so the pieces are joined again.
  std::vector<std::string> joined;
  bool continued = false;
  for (const std::string& line : masked_lines()) {
    if (continued) {
      joined.back() += line;
    } else {
      joined.push_back(line);
    }
    // Tested on the joined text, so "a\", "b\", "c" become "abc".
    continued = !joined.back().empty() && joined.back().back() == '\\';
    if (continued) joined.back().pop_back();
  }
  std::vector<std::string> out;
  // The " (" after the name keeps longer names with the same beginning out.
  for (const std::string& line : joined)
    if (line.find("-> " + name + " (") != std::string::npos) out.push_back(line.substr(line.find("-> ") + 3));
  return out;
}

}  // namespace zrv_test
