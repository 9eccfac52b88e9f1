#pragma once
// Buffered file output of the platform, in the shapes the journal stream record expects, and
// temporary files created safely in the temp directory.

#include <cstddef>
#include <string>

namespace zrv_platform {

// Opens a file for buffered output ("w" or "a") or reading ("r"); null on failure.
void* file_open(const char* path, const char* mode);

// Writes size * count bytes to an open file; returns the number of whole items written (fwrite shape).
std::size_t file_write(const void* bytes, std::size_t size, std::size_t count, void* file);

// Flushes an open file; 0 on success, nonzero on failure (fflush shape).
int file_flush(void* file);

// Closes an open file; 0 on success.
int file_close(void* file);

// Reads one line of at most size - 1 bytes into buffer (fgets shape); null at end or on failure.
char* file_read_line(char* buffer, int size, void* file);

// Creates a new empty file with a unique name in the temp directory ($TMPDIR or /tmp) whose name
// begins with prefix; returns its path, or an empty string when it could not be created.
std::string create_temp_file(const char* prefix);

// Creates a new empty directory with a unique name in the temp directory; empty string on failure.
std::string create_temp_directory(const char* prefix);

}  // namespace zrv_platform
