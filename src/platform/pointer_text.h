#pragma once
// Pointer text of one shape on every platform: '%' then 16 upper-case hexadecimal digits.

#include <cstddef>

namespace zrv_platform {

// Characters of a pointer text without its terminator.
inline constexpr std::size_t pointer_text_length = 17;

// Writes the pointer text of p into out (at least pointer_text_length + 1 bytes), NUL-terminated.
void format_pointer(char* out, const void* p);

}  // namespace zrv_platform
