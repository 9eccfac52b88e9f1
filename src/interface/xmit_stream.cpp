// The dump's file stream.

#include "interface/xmit_stream.h"

#include "interface/string.h"

ZRV2_xmit_stream::ZRV2_xmit_stream(int flush_each) : flush_each(flush_each) {}

ZRV2_xmit_stream::~ZRV2_xmit_stream() {
  if (file != nullptr) std::fclose(file);
}

bool ZRV2_xmit_stream::open(const char* path, const char* mode) {
  // Both arguments are tested before the old file is touched, so a null path or mode leaves an
  // open stream as it was. A failed fopen leaves the stream closed, because the earlier file has
  // gone by then.
  if (path == nullptr || mode == nullptr) return false;
  // Reopening would otherwise leak the first file.
  if (file != nullptr) close();
  file = std::fopen(path, mode);
  return file != nullptr;
}

void ZRV2_xmit_stream::close() {
  // fclose releases the stream whatever it answers: keeping the pointer after a failed close would
  // close (and use) a released stream again, so the stream is closed in every case.
  if (file != nullptr) {
    std::fclose(file);
    file = nullptr;
  }
}

// fclose writes out what is still buffered, so an output error that no earlier print reported can
// first show here. The pointer is cleared before the result is judged, which keeps the destructor
// from closing the stream again.
bool ZRV2_xmit_stream::close_checked() {
  if (file == nullptr) return false;
  const int result = std::fclose(file);
  file = nullptr;
  return result == 0;
}

int ZRV2_xmit_stream::print(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const int result = print_list(format, arguments);
  va_end(arguments);
  return result;
}

int ZRV2_xmit_stream::print_list(const char* format, std::va_list arguments) {
  if (file == nullptr || format == nullptr) return -1;
  return std::vfprintf(file, format, arguments);
}

int ZRV2_xmit_stream::flush() {
  // The switch is tested before the file: with flush_each 0 a closed stream answers 1, not EOF.
  if (flush_each == 0) return 1;
  if (file == nullptr) return EOF;
  return std::fflush(file);
}

// A closed stream counts as ended, so a loop that reads until the end stops at once.
int ZRV2_xmit_stream::at_end() { return file != nullptr ? std::feof(file) : 1; }

int ZRV2_xmit_stream::has_error() { return file != nullptr ? std::ferror(file) : 1; }

int ZRV2_xmit_stream::read_char() { return file != nullptr ? std::fgetc(file) : EOF; }

char* ZRV2_xmit_stream::read_line(char* buffer, int size) {
  if (file == nullptr || buffer == nullptr || size <= 0) return nullptr;
  return std::fgets(buffer, size, file);
}

int ZRV2_xmit_stream::write_char(int c) { return file != nullptr ? std::fputc(c, file) : EOF; }

int ZRV2_xmit_stream::write_text(const char* text) {
  if (file == nullptr || text == nullptr) return EOF;
  return std::fputs(text, file);
}

int ZRV2_xmit_stream::write_string(const R8K_string& text) {
  if (file == nullptr) return EOF;
  // The length comes from the string, not from a terminator, so a zero byte inside the text is
  // written too, where fputs would stop. A partial write counts as a failure.
  const std::size_t length = static_cast<std::size_t>(text.length());
  if (length == 0) return 0;
  return std::fwrite(text.c_str(), 1, length, file) == length ? 0 : EOF;
}

std::size_t ZRV2_xmit_stream::read_block(void* buffer, std::size_t size, std::size_t count) {
  if (file == nullptr || buffer == nullptr) return 0;
  // The result counts whole items: with size 4, count 3 and 10 bytes left it is 2.
  return std::fread(buffer, size, count, file);
}

std::size_t ZRV2_xmit_stream::write_block(const void* buffer, std::size_t size, std::size_t count) {
  if (file == nullptr || buffer == nullptr) return 0;
  return std::fwrite(buffer, size, count, file);
}
