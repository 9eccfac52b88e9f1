#pragma once
// R8K_string: the kit's growable byte string. Holds `length` bytes of any value (NUL included) in an
// owned buffer of capacity + 1 bytes that is always NUL-terminated; an empty string owns no buffer.
// Capacity is always of the form n | 7 for the length n that last made it grow; it never shrinks while
// the string is not empty. Positions and counts are clamped to the string; searches answer -1 for none.
// Copied by value; one thread at a time.

#include <compare>
#include <cstdarg>
#include <cstdint>

class R8K_string {
 public:
  R8K_string() noexcept = default;
  R8K_string(const R8K_string& other);
  R8K_string(R8K_string&& other) noexcept;
  // The part of `other` of `count` bytes from `position`, both clamped.
  R8K_string(const R8K_string& other, std::uint64_t position, std::uint64_t count);
  // A NUL-terminated text (null gives the empty string).
  explicit R8K_string(const char* text);
  // The part of a NUL-terminated text of `count` bytes from `position`, both clamped.
  R8K_string(const char* text, std::uint64_t position, std::uint64_t count);
  // `count` copies of `c`.
  R8K_string(std::uint64_t count, char c);
  ~R8K_string();

  R8K_string& operator=(const R8K_string& other);
  R8K_string& operator=(R8K_string&& other) noexcept;
  R8K_string& operator=(const char* text);  // null empties the string
  R8K_string& operator=(char c);

  // Sets the length to n, growing the buffer to (n | 7) + 1 bytes when needed; new bytes are not
  // initialised. n = 0 frees the buffer. A length no allocation can hold throws std::bad_alloc.
  void resize(std::uint64_t n);

  R8K_string& append(const char* text);  // null appends nothing
  R8K_string& append(const R8K_string& other);
  R8K_string& append(char c);
  R8K_string& append_bytes(const char* bytes, std::uint64_t count);

  // printf-style formatting; the text of any length is kept. An empty result leaves the string
  // unchanged under append_format and empties it under assign_format.
  R8K_string& assign_format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  R8K_string& append_format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  R8K_string& assign_vformat(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  R8K_string& append_vformat(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

  void clear();

  R8K_string& remove_front(std::uint64_t n);
  R8K_string& truncate(std::uint64_t n);  // removes the last n bytes
  R8K_string& remove(std::uint64_t position, std::uint64_t count);
  R8K_string& collapse(char c);  // every run of c becomes one c

  // Inserting at a position past the end, or a string into itself, changes nothing. A NUL-terminated
  // text is not inserted into a string that owns no buffer, nor when it is this string's own buffer.
  R8K_string& insert(std::uint64_t position, const R8K_string& other);
  R8K_string& insert(std::uint64_t position, const char* text);

  R8K_string left(std::uint64_t n) const;
  R8K_string right(std::uint64_t n) const;
  R8K_string mid(std::uint64_t position, std::uint64_t count) const;
  R8K_string span_in(const char* set) const;      // leading part made only of bytes of `set`
  R8K_string span_not_in(const char* set) const;  // leading part made of bytes outside `set`

  std::int64_t find(char c) const;
  std::int64_t rfind(char c) const;
  std::int64_t find(const char* text) const;
  std::int64_t rfind(const char* text) const;
  std::int64_t find_any(const char* set) const;
  // First position where the two differ; the shorter length when one is a prefix; -1 when equal.
  std::int64_t first_difference(const R8K_string& other) const;

  // Byte-wise three-way comparison as signed characters: -1, 0 or 1.
  int compare(const R8K_string& other) const;
  int compare(char c) const;
  int compare(const char* text) const;  // null compares as ""

  bool equals_ignore_case(const R8K_string& other) const;
  bool equals_ignore_case(const char* text) const;
  R8K_string& to_upper();
  R8K_string& to_lower();
  R8K_string& reverse();

  std::uint64_t length() const { return length_; }
  std::uint64_t capacity() const { return capacity_; }
  bool owns_buffer() const { return data_ != nullptr; }
  const char* c_str() const { return data_ ? data_ : ""; }  // never null
  bool is_empty() const { return !data_ || data_[0] == '\0'; }
  char operator[](std::uint64_t i) const { return data_[i]; }

  // Copies the text with its terminator when length < size; false otherwise.
  bool copy_to(char* buffer, std::uint64_t size) const;
  // Writes the text with its terminator when it fits; the number of bytes written, or -1.
  int format_to(char* buffer, std::uint64_t size) const;

 private:
  std::int64_t find_bytes(const char* bytes, std::uint64_t count, bool last) const;
  void insert_bytes(std::uint64_t position, const char* bytes, std::uint64_t count);

  char* data_ = nullptr;        // owned buffer of capacity_ + 1 bytes, or null
  std::uint64_t length_ = 0;    // bytes held
  std::uint64_t capacity_ = 0;  // bytes the buffer holds without its terminator
};

bool operator==(const R8K_string& a, const R8K_string& b);
bool operator==(const R8K_string& a, char b);
bool operator==(const R8K_string& a, const char* b);
std::strong_ordering operator<=>(const R8K_string& a, const R8K_string& b);
std::strong_ordering operator<=>(const R8K_string& a, char b);
std::strong_ordering operator<=>(const R8K_string& a, const char* b);

R8K_string operator+(const R8K_string& a, const R8K_string& b);
R8K_string operator+(const R8K_string& a, char b);
R8K_string operator+(const R8K_string& a, const char* b);
R8K_string operator+(char a, const R8K_string& b);
R8K_string operator+(const char* a, const R8K_string& b);
