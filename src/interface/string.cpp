/*
 * Keeps text in one owned heap block with an explicit length, so zero bytes inside the text count
 * as characters. Changes of length go through `resize`, which grows the block, writes the
 * terminator and, at length zero, frees the block; the copies therefore test for zero before
 * touching `data_`. Appending and inserting resize first and fill the new bytes afterwards. Source
 * text may lie in the string's own buffer, so the operations that could move or overwrite it check
 * for that first. Comparisons and operators all end in one signed byte comparison.
 */
#include "interface/string.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Largest length the growth rule can allocate without overflowing its size computation.
constexpr std::uint64_t max_length = (std::uint64_t{1} << 62);

// Bytes that a formatted text may take on the stack before a heap buffer is used.
constexpr int stack_format_size = 1024;

// Callers cutting out a range clamp the position first and then the count against what is left, so
// that `length - position` cannot wrap around.
std::uint64_t clamp(std::uint64_t value, std::uint64_t limit) { return value < limit ? value : limit; }

// Three-way comparison of two byte sequences as signed characters; the longer is greater on a tie.
int compare_bytes(const char* a, std::uint64_t a_length, const char* b, std::uint64_t b_length) {
  // "ab" against "abc" ties over two bytes and gives -1 by length. The byte 0x80 counts as -128
  // and therefore sorts before 'a' (97).
  const std::uint64_t n = a_length < b_length ? a_length : b_length;
  for (std::uint64_t i = 0; i < n; ++i) {
    const auto x = static_cast<signed char>(a[i]);
    const auto y = static_cast<signed char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a_length == b_length) return 0;
  return a_length < b_length ? -1 : 1;
}

// Flags of a character set, indexed by the byte taken as a signed character through the middle.
class char_set {
 public:
  explicit char_set(const char* set) {
    // A null set leaves all flags false, so it contains nothing. The loop stops at the terminator,
    // so the zero byte is never a member either.
    if (!set) return;
    // Signed values -128 to 127 land on flags 0 to 255: the byte 0xE9 is -23 and uses flags_[105].
    for (; *set; ++set) middle_[static_cast<signed char>(*set)] = true;
  }
  bool contains(char c) const { return middle_[static_cast<signed char>(c)]; }

 private:
  bool flags_[256] = {};
  // Points into this same object, so a copied set would read the flags of the original; the users
  // build it in place and do not copy it.
  bool* middle_ = flags_ + 128;
};

std::strong_ordering to_ordering(int c) {
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

}  // namespace

// Takes the length, not the capacity, of the other string; an empty one costs no allocation
// because `append_bytes` ignores a zero count.
R8K_string::R8K_string(const R8K_string& other) { append_bytes(other.data_, other.length_); }

R8K_string::R8K_string(R8K_string&& other) noexcept
    : data_(other.data_), length_(other.length_), capacity_(other.capacity_) {
  // The source must give up the pointer, or both destructors would delete the block. It is left as
  // a usable empty string.
  other.data_ = nullptr;
  other.length_ = 0;
  other.capacity_ = 0;
}

R8K_string::R8K_string(const R8K_string& other, std::uint64_t position, std::uint64_t count) {
  // With length 5, position 3 and count 10 become 3 and 2; position 9 becomes 5 with count 0,
  // which gives an empty string.
  position = clamp(position, other.length_);
  count = clamp(count, other.length_ - position);
  if (count) append_bytes(other.data_ + position, count);
}

R8K_string::R8K_string(const char* text) { append(text); }

R8K_string::R8K_string(const char* text, std::uint64_t position, std::uint64_t count) {
  if (!text) return;
  const std::uint64_t n = std::strlen(text);
  position = clamp(position, n);
  count = clamp(count, n - position);
  if (count) append_bytes(text + position, count);
}

R8K_string::R8K_string(std::uint64_t count, char c) {
  resize(count);
  // A zero count leaves `data_` null, hence the test before memset.
  if (count) std::memset(data_, c, count);
}

R8K_string::~R8K_string() {
  delete[] data_;
  data_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

R8K_string& R8K_string::operator=(const R8K_string& other) {
  if (this == &other) return *this;
  // An existing block that is large enough is reused; otherwise `resize` replaces it.
  resize(other.length_);
  if (length_) std::memcpy(data_, other.data_, length_);
  return *this;
}

R8K_string& R8K_string::operator=(R8K_string&& other) noexcept {
  // Without this test a self-move would delete the block and then take over the dangling pointer.
  if (this == &other) return *this;
  delete[] data_;
  data_ = other.data_;
  length_ = other.length_;
  capacity_ = other.capacity_;
  other.data_ = nullptr;
  other.length_ = 0;
  other.capacity_ = 0;
  return *this;
}

R8K_string& R8K_string::operator=(const char* text) {
  if (!text) {
    clear();
    return *this;
  }
  // Copied first because `resize` can overwrite the source. Assigning the tail "llo" of "hello"
  // would call resize(3), which puts the terminator at index 3, inside the text still to be read.
  // The range includes the terminator itself, an empty tail.
  if (data_ && text >= data_ && text <= data_ + length_) {  // a tail of this string's own text
    R8K_string copy(text);
    return *this = std::move(copy);
  }
  const std::uint64_t n = std::strlen(text);
  resize(n);
  if (n) std::memcpy(data_, text, n);
  return *this;
}

R8K_string& R8K_string::operator=(char c) {
  // The length becomes 1 even for a zero character; this does not empty the string.
  resize(1);
  data_[0] = c;
  return *this;
}

// Sets the length and terminator and keeps the old characters that still fit. Characters gained by
// growing are not initialised, so the caller has to fill them. Shrinking to a nonzero length keeps
// the block and its capacity.
void R8K_string::resize(std::uint64_t n) {
  if (n == 0) {
    delete[] data_;
    data_ = nullptr;
    length_ = 0;
    capacity_ = 0;
    return;
  }
  // Thrown before anything changes. The allocation below also precedes the delete, so a failure
  // there leaves the string intact as well.
  if (n > max_length) throw std::bad_alloc();
  if (capacity_ < n || !data_) {
    // Rounds up so that capacity plus terminator is a multiple of 8: n = 5 gives 7, 8 gives 15, 16
    // gives 23. Growth is not geometric, so adding single characters reallocates about once in
    // eight.
    const std::uint64_t new_capacity = n | 7;
    char* grown = new char[new_capacity + 1];
    if (length_) std::memcpy(grown, data_, length_);
    delete[] data_;
    data_ = grown;
    capacity_ = new_capacity;
  }
  length_ = n;
  data_[n] = '\0';
}

R8K_string& R8K_string::append(const char* text) {
  if (text) append_bytes(text, std::strlen(text));
  return *this;
}

R8K_string& R8K_string::append(const R8K_string& other) { return append_bytes(other.data_, other.length_); }

R8K_string& R8K_string::append(char c) { return append_bytes(&c, 1); }

R8K_string& R8K_string::append_bytes(const char* bytes, std::uint64_t count) {
  // Covers null text and empty strings, whose `data_` is null; neither allocates.
  if (!bytes || count == 0) return *this;
  const std::uint64_t old_length = length_;
  if (data_ && bytes >= data_ && bytes <= data_ + length_) {
    // The source lies in this buffer, which growing may free: copy through its offset.
    const std::uint64_t offset = static_cast<std::uint64_t>(bytes - data_);
    // Growing keeps the old bytes at their offsets, so the source is found again in the new block:
    // "ab" appended to itself has offset 0 and count 2 and gives "abab".
    resize(old_length + count);
    std::memmove(data_ + old_length, data_ + offset, count);
    return *this;
  }
  resize(old_length + count);
  std::memcpy(data_ + old_length, bytes, count);
  return *this;
}

R8K_string& R8K_string::assign_format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  assign_vformat(format, args);
  va_end(args);
  return *this;
}

R8K_string& R8K_string::append_format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  append_vformat(format, args);
  va_end(args);
  return *this;
}

R8K_string& R8K_string::assign_vformat(const char* format, va_list args) {
  // Format into a separate string first: the arguments may point into this one.
  R8K_string text;
  text.append_vformat(format, args);
  // After a null format or a formatting error `text` is still empty, so the string ends up empty,
  // not unchanged.
  return *this = std::move(text);
}

// The whole text is formed outside this string before `append_bytes` changes the buffer, so
// arguments may point into the string.
R8K_string& R8K_string::append_vformat(const char* format, va_list args) {
  if (!format) return *this;
  char stack_buffer[stack_format_size];
  va_list again;
  // The first vsnprintf uses up `args`; a second pass needs its own copy, which each return path
  // has to end.
  va_copy(again, args);
  // `n` excludes the terminator: 1023 characters still fit the stack buffer, 1024 go to the heap.
  const int n = std::vsnprintf(stack_buffer, sizeof stack_buffer, format, args);
  if (n > 0 && n < stack_format_size) {
    va_end(again);
    return append_bytes(stack_buffer, static_cast<std::uint64_t>(n));
  }
  if (n <= 0) {  // empty text, or a formatting error: nothing to add
    va_end(again);
    return *this;
  }
  // Too long for the stack: a heap buffer of exactly the size needed, however large. A fixed ladder of
  // buffers capped at 1 MiB would drop the whole string on a longer text, losing what it already held.
  std::unique_ptr<char[]> heap(new char[static_cast<std::size_t>(n) + 1]);
  const int m = std::vsnprintf(heap.get(), static_cast<std::size_t>(n) + 1, format, again);
  va_end(again);
  // Never takes more than the `n` characters the buffer has room for, even if the second pass
  // reports a greater length.
  if (m > 0) append_bytes(heap.get(), static_cast<std::uint64_t>(m < n ? m : n));
  return *this;
}

void R8K_string::clear() { resize(0); }

R8K_string& R8K_string::remove_front(std::uint64_t n) { return remove(0, n); }

R8K_string& R8K_string::truncate(std::uint64_t n) {
  // `n` is the number of characters dropped from the end, not the length kept: "hello" with 2
  // becomes "hel". An `n` of the length or more empties the string.
  resize(length_ - clamp(n, length_));
  return *this;
}

R8K_string& R8K_string::remove(std::uint64_t position, std::uint64_t count) {
  position = clamp(position, length_);
  count = clamp(count, length_ - position);
  if (count == 0) return *this;
  // For "abcdef" with position 1 and count 2, three bytes move from index 3 to index 1, giving
  // "adef"; `resize` then writes the terminator. The ranges may overlap, hence memmove.
  std::memmove(data_ + position, data_ + position + count, length_ - position - count);
  resize(length_ - count);
  return *this;
}

R8K_string& R8K_string::collapse(char c) {
  std::uint64_t out = 0;
  for (std::uint64_t i = 0; i < length_; ++i) {
    // Compares with the last character kept, so a run of `c` shrinks to one: "a--b-" becomes
    // "a-b-". `out` never passes `i`, which makes the compaction in place possible.
    if (data_[i] == c && out > 0 && data_[out - 1] == c) continue;
    data_[out++] = data_[i];
  }
  resize(out);
  return *this;
}

// The caller must ensure that `position` is at most the length and that `bytes` lies outside this
// buffer, since `resize` may free it and the shift below moves its contents.
void R8K_string::insert_bytes(std::uint64_t position, const char* bytes, std::uint64_t count) {
  if (count == 0) return;
  const std::uint64_t old_length = length_;
  resize(old_length + count);
  // Opens the gap before filling it: inserting "cd" at 2 into "abef" first moves "ef" to index 4.
  std::memmove(data_ + position + count, data_ + position, old_length - position);
  std::memcpy(data_ + position, bytes, count);
}

R8K_string& R8K_string::insert(std::uint64_t position, const R8K_string& other) {
  // Inserting a string into itself, or beyond the end, leaves it unchanged without any signal. A
  // position equal to the length appends.
  if (&other == this || position > length_) return *this;
  insert_bytes(position, other.data_, other.length_);
  return *this;
}

R8K_string& R8K_string::insert(std::uint64_t position, const char* text) {
  if (!text || !data_ || text == data_ || position > length_) return *this;
  // The tail is copied because `insert_bytes` needs a source outside the buffer.
  if (text > data_ && text <= data_ + length_) {  // a tail of this string's own text
    const R8K_string copy(text);
    insert_bytes(position, copy.data_, copy.length_);
    return *this;
  }
  insert_bytes(position, text, std::strlen(text));
  return *this;
}

R8K_string R8K_string::left(std::uint64_t n) const { return R8K_string(*this, 0, n); }

R8K_string R8K_string::right(std::uint64_t n) const {
  // Clamped before the subtraction, which would otherwise wrap: "hello" with 2 starts at 3, and
  // with 9 gives the whole string.
  n = clamp(n, length_);
  return R8K_string(*this, length_ - n, n);
}

R8K_string R8K_string::mid(std::uint64_t position, std::uint64_t count) const {
  return R8K_string(*this, position, count);
}

R8K_string R8K_string::span_in(const char* set) const {
  // Yields the longest leading part made only of characters in the set. A null set gives an empty
  // result here and the whole string in `span_not_in`.
  const char_set flags(set);
  std::uint64_t n = 0;
  while (n < length_ && flags.contains(data_[n])) ++n;
  return left(n);
}

R8K_string R8K_string::span_not_in(const char* set) const {
  const char_set flags(set);
  std::uint64_t n = 0;
  while (n < length_ && !flags.contains(data_[n])) ++n;
  return left(n);
}

std::int64_t R8K_string::find(char c) const { return find_bytes(&c, 1, false); }

std::int64_t R8K_string::rfind(char c) const { return find_bytes(&c, 1, true); }

std::int64_t R8K_string::find(const char* text) const { return text ? find_bytes(text, std::strlen(text), false) : -1; }

std::int64_t R8K_string::rfind(const char* text) const { return text ? find_bytes(text, std::strlen(text), true) : -1; }

std::int64_t R8K_string::find_bytes(const char* bytes, std::uint64_t count, bool last) const {
  // Also protects the unsigned subtraction below from wrapping.
  if (count > length_) return -1;
  const std::uint64_t positions = length_ - count + 1;
  for (std::uint64_t k = 0; k < positions; ++k) {
    // With length 5 and count 2 there are 4 positions; a search for the last match visits 3, 2, 1,
    // 0.
    const std::uint64_t i = last ? positions - 1 - k : k;
    // The zero test comes first because `data_` may be null. Empty text is found at 0, or at the
    // length when searching for the last match.
    if (count == 0 || std::memcmp(data_ + i, bytes, count) == 0) return static_cast<std::int64_t>(i);
  }
  return -1;
}

std::int64_t R8K_string::find_any(const char* set) const {
  const char_set flags(set);
  for (std::uint64_t i = 0; i < length_; ++i)
    if (flags.contains(data_[i])) return static_cast<std::int64_t>(i);
  return -1;
}

std::int64_t R8K_string::first_difference(const R8K_string& other) const {
  const std::uint64_t n = clamp(length_, other.length_);
  for (std::uint64_t i = 0; i < n; ++i)
    if (data_[i] != other.data_[i]) return static_cast<std::int64_t>(i);
  // When one string is the start of the other, the difference is at the shorter length: "abc" and
  // "abcd" give 3. Equal strings give -1.
  return length_ == other.length_ ? -1 : static_cast<std::int64_t>(n);
}

int R8K_string::compare(const R8K_string& other) const {
  return compare_bytes(c_str(), length_, other.c_str(), other.length_);
}

int R8K_string::compare(char c) const { return compare_bytes(c_str(), length_, &c, 1); }

int R8K_string::compare(const char* text) const {
  // Null counts as empty text, so it equals an empty string; `==` and `<=>` with a pointer inherit
  // this.
  if (!text) text = "";
  return compare_bytes(c_str(), length_, text, std::strlen(text));
}

bool R8K_string::equals_ignore_case(const R8K_string& other) const {
  if (length_ != other.length_) return false;
  // The casts to unsigned char matter: tolower is undefined for negative values other than EOF,
  // which plain chars above 127 can be.
  for (std::uint64_t i = 0; i < length_; ++i)
    if (std::tolower(static_cast<unsigned char>(data_[i])) != std::tolower(static_cast<unsigned char>(other.data_[i])))
      return false;
  return true;
}

bool R8K_string::equals_ignore_case(const char* text) const {
  if (!text) text = "";
  if (std::strlen(text) != length_) return false;
  for (std::uint64_t i = 0; i < length_; ++i)
    if (std::tolower(static_cast<unsigned char>(data_[i])) != std::tolower(static_cast<unsigned char>(text[i])))
      return false;
  return true;
}

R8K_string& R8K_string::to_upper() {
  for (std::uint64_t i = 0; i < length_; ++i)
    data_[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(data_[i])));
  return *this;
}

R8K_string& R8K_string::to_lower() {
  for (std::uint64_t i = 0; i < length_; ++i)
    data_[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(data_[i])));
  return *this;
}

R8K_string& R8K_string::reverse() {
  // `j` is one past the right-hand character, so an empty string never forms index -1. Five
  // characters swap 0 with 4 and 1 with 3, and the middle one stays.
  for (std::uint64_t i = 0, j = length_; i + 1 < j; ++i, --j) {
    const char t = data_[i];
    data_[i] = data_[j - 1];
    data_[j - 1] = t;
  }
  return *this;
}

bool R8K_string::copy_to(char* buffer, std::uint64_t size) const {
  // The terminator needs a byte too: "hello" requires a size of at least 6. On refusal the buffer
  // is not touched; the text is never cut short.
  if (!buffer || length_ >= size) return false;
  if (length_) std::memcpy(buffer, data_, length_);
  buffer[length_] = '\0';
  return true;
}

int R8K_string::format_to(char* buffer, std::uint64_t size) const {
  // The length is checked first so that the cast below cannot overflow; on -1 nothing has been
  // written.
  if (length_ > static_cast<std::uint64_t>(INT32_MAX - 1) || !copy_to(buffer, size)) return -1;
  return static_cast<int>(length_);
}

bool operator==(const R8K_string& a, const R8K_string& b) { return a.compare(b) == 0; }
bool operator==(const R8K_string& a, char b) { return a.compare(b) == 0; }
bool operator==(const R8K_string& a, const char* b) { return a.compare(b) == 0; }
// Agrees with `==`: the result is equal exactly when lengths and bytes match. Bytes above 127
// order before ASCII, as in `compare`.
std::strong_ordering operator<=>(const R8K_string& a, const R8K_string& b) { return to_ordering(a.compare(b)); }
std::strong_ordering operator<=>(const R8K_string& a, char b) { return to_ordering(a.compare(b)); }
std::strong_ordering operator<=>(const R8K_string& a, const char* b) { return to_ordering(a.compare(b)); }

// Works on a temporary copy of the left operand, so neither operand changes, even when both are
// the same string.
R8K_string operator+(const R8K_string& a, const R8K_string& b) { return R8K_string(a).append(b); }
R8K_string operator+(const R8K_string& a, char b) { return R8K_string(a).append(b); }
R8K_string operator+(const R8K_string& a, const char* b) { return R8K_string(a).append(b); }
// Uses the count-and-character constructor to make a one-character string from `a`.
R8K_string operator+(char a, const R8K_string& b) { return R8K_string(1, a).append(b); }
R8K_string operator+(const char* a, const R8K_string& b) { return R8K_string(a).append(b); }
