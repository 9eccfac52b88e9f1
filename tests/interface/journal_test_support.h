#pragma once
// A journal stream that collects the text in memory, and masking of elapsed times.

#include <cstddef>
#include <string>

#include "interface/journal_file.h"

struct CapturedStream {
  std::string text;
  int writes = 0;
  int flushes = 0;
  bool refuse = false;  // when set, writes report that nothing was written
  R8K_journal_stream record;

  CapturedStream() {
    record.user_data = this;
    record.write = [](const void* bytes, std::size_t size, std::size_t count, void* user) -> std::size_t {
      auto* self = static_cast<CapturedStream*>(user);
      ++self->writes;
      if (self->refuse) return 0;
      self->text.append(static_cast<const char*>(bytes), size * count);
      return count;
    };
    record.flush = [](void* user) -> int {
      ++static_cast<CapturedStream*>(user)->flushes;
      return 0;
    };
  }
};

// Replaces every elapsed time "(d.dddddd)" by "(T)".
inline std::string mask_times(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '(') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      std::size_t k = j + 1;
      while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
      if (j > i + 1 && j < text.size() && text[j] == '.' && k - j == 7 && k < text.size() && text[k] == ')') {
        out += "(T)";
        i = k + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// A pointer with a fixed value, for exact pointer texts.
inline const void* fixed_pointer(std::size_t value) { return reinterpret_cast<const void*>(value); }
