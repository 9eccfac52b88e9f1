/*
 * Reads processor and memory figures from /proc through one key lookup, and the system text from
 * uname. Memory falls back to sysinfo, the two texts to a fixed word.
 */
#include "platform/machine_info.h"

#include <cstdio>
#include <cstring>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace zrv_platform {

namespace {

void copy_text(char* out, std::size_t size, const char* text) {
  if (size == 0) return;
  std::snprintf(out, size, "%s", text);
}

// Value of the first line of a "key : value" file whose key starts with `key`; false when absent.
bool read_keyed_line(const char* path, const char* key, char* out, std::size_t size) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char line[512];
  bool found = false;
  const std::size_t key_length = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    // A prefix match: the first line that begins with the key and holds a colon wins, even if its
    // full key is longer.
    if (std::strncmp(line, key, key_length) != 0) continue;
    const char* colon = std::strchr(line, ':');
    if (!colon) continue;
    const char* value = colon + 1;
    while (*value == ' ' || *value == '\t') ++value;
    std::size_t n = std::strcspn(value, "\n");
    while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t')) --n;
    std::snprintf(out, size, "%.*s", static_cast<int>(n), value);
    // An empty value ends the search and counts as absent.
    found = n > 0;
    break;
  }
  std::fclose(f);
  return found;
}

}  // namespace

bool processor_brand(char* out, std::size_t size) {
  if (read_keyed_line("/proc/cpuinfo", "model name", out, size)) return true;
  // Some architectures name the processor under another key.
  if (read_keyed_line("/proc/cpuinfo", "Processor", out, size)) return true;
  if (read_keyed_line("/proc/cpuinfo", "cpu model", out, size)) return true;
  copy_text(out, size, "Unknown");
  return false;
}

// On x86 this is the SSE control and status register MXCSR, not the x87 control word.
bool float_control_word(unsigned* out) {
#if defined(__x86_64__) || defined(__i386__)
  *out = __builtin_ia32_stmxcsr();
  return true;
#else
  *out = 0;
  return false;
#endif
}

bool operating_system(char* out, std::size_t size) {
  utsname names{};
  if (uname(&names) != 0) {
    copy_text(out, size, "Unknown");
    return false;
  }
  std::snprintf(out, size, "%s version %s", names.sysname, names.release);
  return true;
}

bool physical_memory(unsigned long long* total, unsigned long long* available) {
  char text[64];
  unsigned long long total_kb = 0, available_kb = 0;
  // For a value such as "16384 kB" sscanf takes the leading number and the shift by 10 makes it
  // 16777216 bytes. Unless both figures are found, sysinfo supplies both, so the pair never mixes
  // sources.
  if (read_keyed_line("/proc/meminfo", "MemTotal", text, sizeof text) && std::sscanf(text, "%llu", &total_kb) == 1 &&
      read_keyed_line("/proc/meminfo", "MemAvailable", text, sizeof text) &&
      std::sscanf(text, "%llu", &available_kb) == 1) {
    *total = total_kb << 10;
    *available = available_kb << 10;
    return true;
  }
  // freeram leaves out reclaimable cache, so this fallback can report less available memory than
  // MemAvailable.
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return false;
  *total = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
  *available = static_cast<unsigned long long>(info.freeram) * info.mem_unit;
  return true;
}

}  // namespace zrv_platform
