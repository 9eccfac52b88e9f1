#pragma once
// Memory functions of the tool library. Every block is zero-filled when made and in its grown part
// when resized. The source tag (file name and line) is accepted for the callers' bookkeeping and not
// used. Blocks made here are released only with tool_free or tool_realloc.

#include <cstddef>

void* tool_malloc(std::size_t size, const char* tag, int line);
// Resizes a block (zeros in the grown part); size 0 frees it and answers null; a null block acts as
// tool_malloc. Answers null when the system allocator does (the old block then stays valid).
void* tool_realloc(void* block, std::size_t size, const char* tag, int line);
void tool_free(void* block, const char* tag, int line);

// Hooks kept for the callers of the memory module; they have no effect.
void tool_memory_init();
void tool_memory_exit();
void tool_memory_report();
int tool_memory_check();
int tool_memory_ok();
