#pragma once
// ZRV2_xmit_stream: the text file that the debug transmit dump is written to, a thin owning wrapper
// around a runtime-library file stream. Its one decision is whether `flush` reaches the file (the
// dump flushes after every record). Owns the file: closed on destruction. Operations on a closed
// stream do nothing and answer the runtime library's failure value (EOF, 0 or null).

#include <cstdarg>
#include <cstddef>
#include <cstdio>

class R8K_string;

class ZRV2_xmit_stream {
 public:
  // No file; `flush_each` not 0 lets flush reach the file.
  explicit ZRV2_xmit_stream(int flush_each);
  ~ZRV2_xmit_stream();
  ZRV2_xmit_stream(const ZRV2_xmit_stream&) = delete;
  ZRV2_xmit_stream& operator=(const ZRV2_xmit_stream&) = delete;

  // Opens the file with the runtime library's mode text ("w" makes it anew); true when open. A
  // stream that is already open closes its file first. Null path or mode: false.
  bool open(const char* path, const char* mode);
  // Closes the file; the stream is closed afterwards even when closing reported an error (the
  // runtime library releases the stream either way). Nothing when closed.
  void close();
  // True only when a file was open and closed without error.
  bool close_checked();
  bool is_open() const { return file != nullptr; }

  // Formatted output with printf rules; the runtime result (negative on failure or when closed).
  int print(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  int print_list(const char* format, std::va_list arguments);
  // With flush_each set: fflush's result. Otherwise 1 without touching the file.
  int flush();

  // Pass-throughs to the runtime library on the file.
  int at_end();                                                               // feof
  int has_error();                                                            // ferror
  int read_char();                                                            // fgetc
  char* read_line(char* buffer, int size);                                    // fgets
  int write_char(int c);                                                      // fputc
  int write_text(const char* text);                                           // fputs
  int write_string(const R8K_string& text);                                   // its bytes, fwrite; EOF on failure
  std::size_t read_block(void* buffer, std::size_t size, std::size_t count);  // fread
  std::size_t write_block(const void* buffer, std::size_t size, std::size_t count);  // fwrite

  std::FILE* file = nullptr;  // null while closed
  int flush_each;             // 0: flush does nothing
};
