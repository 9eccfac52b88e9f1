#pragma once
// Probes of the machine for the platform lines of the journal header: processor brand, floating-point
// control word, operating system and physical memory. Each probe reports whether it succeeded.

#include <cstddef>

namespace zrv_platform {

// Processor brand text (at most size - 1 bytes, NUL-terminated); false when unknown.
bool processor_brand(char* out, std::size_t size);

// The floating-point control word of the calling thread; false when the platform has none to show.
bool float_control_word(unsigned* out);

// Operating-system text "<system> version <release>"; false when unknown.
bool operating_system(char* out, std::size_t size);

// Total and available physical memory in bytes; false when the query fails.
bool physical_memory(unsigned long long* total, unsigned long long* available);

}  // namespace zrv_platform
