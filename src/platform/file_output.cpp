/*
 * Wraps C stdio streams as void* handles that are checked for null, and makes unique temp files
 * and directories from one shared name template.
 */
#include "platform/file_output.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace zrv_platform {

namespace {

std::string temp_template(const char* prefix) {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, which also keeps back() below off an empty string.
  std::string path = (dir && *dir) ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  path += prefix ? prefix : "zrv";
  // mkstemp and mkdtemp require these six trailing characters and overwrite them in place.
  path += "XXXXXX";
  return path;
}

}  // namespace

void* file_open(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  return std::fopen(path, mode);
}

std::size_t file_write(const void* bytes, std::size_t size, std::size_t count, void* file) {
  if (!file) return 0;
  return std::fwrite(bytes, size, count, static_cast<std::FILE*>(file));
}

int file_flush(void* file) { return file ? std::fflush(static_cast<std::FILE*>(file)) : EOF; }

int file_close(void* file) { return file ? std::fclose(static_cast<std::FILE*>(file)) : EOF; }

char* file_read_line(char* buffer, int size, void* file) {
  if (!file) return nullptr;
  return std::fgets(buffer, size, static_cast<std::FILE*>(file));
}

std::string create_temp_file(const char* prefix) {
  std::string path = temp_template(prefix);
  int fd = mkstemp(path.data());
  if (fd < 0) return std::string();
  // Only the name is handed out; the empty file stays on disk for the caller.
  close(fd);
  return path;
}

std::string create_temp_directory(const char* prefix) {
  std::string path = temp_template(prefix);
  if (!mkdtemp(path.data())) return std::string();
  return path;
}

}  // namespace zrv_platform
