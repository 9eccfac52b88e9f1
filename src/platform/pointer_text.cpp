/*
 * Writes fixed-width hexadecimal by filling digits from the last place back to the first, so small
 * values keep leading zeros.
 */
#include "platform/pointer_text.h"

#include <cstdint>

namespace zrv_platform {

void format_pointer(char* out, const void* p) {
  static const char digits[] = "0123456789ABCDEF";
  auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
  out[0] = '%';
  for (int i = 16; i >= 1; --i) {
    out[i] = digits[value & 0xF];
    value >>= 4;
  }
  out[pointer_text_length] = '\0';
}

}  // namespace zrv_platform
