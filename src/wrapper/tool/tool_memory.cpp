#include "wrapper/tool/tool_memory.h"

#include <cstdlib>
#include <cstring>

// Each block carries its usable size in a header in front of it, so that a resize knows which part
// is new and must be cleared. The header keeps the payload aligned as malloc's own blocks are.
namespace {

struct alignas(std::max_align_t) block_header {
  std::size_t size;
};

block_header* header_of(void* block) { return static_cast<block_header*>(block) - 1; }

}  // namespace

void* tool_malloc(std::size_t size, const char* /*tag*/, int /*line*/) {
  if (size == 0 || size > static_cast<std::size_t>(-1) - sizeof(block_header)) return nullptr;
  auto* const header = static_cast<block_header*>(std::calloc(1, sizeof(block_header) + size));
  if (header == nullptr) return nullptr;
  header->size = size;
  return header + 1;
}

void* tool_realloc(void* block, std::size_t size, const char* tag, int line) {
  if (block == nullptr) return tool_malloc(size, tag, line);
  if (size == 0) {
    tool_free(block, tag, line);
    return nullptr;
  }
  if (size > static_cast<std::size_t>(-1) - sizeof(block_header)) return nullptr;
  const std::size_t old_size = header_of(block)->size;
  auto* const header = static_cast<block_header*>(std::realloc(header_of(block), sizeof(block_header) + size));
  if (header == nullptr) return nullptr;
  if (size > old_size) std::memset(reinterpret_cast<char*>(header + 1) + old_size, 0, size - old_size);
  header->size = size;
  return header + 1;
}

void tool_free(void* block, const char* /*tag*/, int /*line*/) {
  if (block != nullptr) std::free(header_of(block));
}

void tool_memory_init() {}
void tool_memory_exit() {}
void tool_memory_report() {}
int tool_memory_check() { return 0; }
int tool_memory_ok() { return 1; }
