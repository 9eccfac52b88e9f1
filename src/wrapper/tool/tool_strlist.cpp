#include "wrapper/tool/tool_strlist.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wrapper/tool/tool_memory.h"
#include "wrapper/tool/tool_string.h"

namespace {

constexpr const char* kTag = "tool_strlist";
constexpr int kFirstSlots = 10;
constexpr int kMaxPrecision = 100;
// Widest field and largest precision a caller's number format may ask for.
constexpr int kMaxField = 100;
constexpr std::size_t kKeptScratch = 1024;
// A double written in full: sign, 309 integer digits, point, kMaxPrecision decimals and the end;
// a 200-byte buffer would cut the integer digits of large values and answer a different number.
constexpr std::size_t kDoubleTextSize = 1 + 309 + 1 + kMaxPrecision + 1;
static_assert(kMaxField <= kMaxPrecision);

char g_int_text[24];
char g_int_format[200];
char g_double_text[kDoubleTextSize];
// The formatted double: a number in full (a field is at most kMaxField wide and precise) with room
// for some text around it; longer text is cut at the end of the buffer.
char g_double_format[kDoubleTextSize + 200];
void* g_swap_scratch = nullptr;
std::size_t g_swap_size = 0;

// Slot count needed before adding to a list of `count` texts whose array is `present`; 0 when the
// array is large enough.
int slots_needed(int count, bool present) {
  if (!present) return kFirstSlots;
  if (count == 0 || (count + 1) % kFirstSlots == 0) return count + 11;
  return 0;
}

template <typename T>
bool grow(T** array, int slots) {
  auto* const grown = static_cast<T*>(tool_realloc(*array, static_cast<std::size_t>(slots) * sizeof(T), kTag, 0));
  if (grown == nullptr) return false;
  *array = grown;
  return true;
}

// Reads a field number (width or precision) of at most kMaxField; false when it is larger.
bool field_within_bounds(const char*& p) {
  int value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    if (value > kMaxField) return false;
  }
  return true;
}

// Whether `format` holds exactly one conversion, of a character in `conversions`, with only flags,
// a fixed width and precision of at most kMaxField and the length modifiers in `lengths`, so that
// it can format one value of the matching type safely and in full. The format is the caller's: a
// text that is not such a format is never handed to the formatter.
bool single_conversion(const char* format, const char* conversions, const char* lengths) {
  int found = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++p;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
    if (!field_within_bounds(p)) return false;
    if (*p == '.') {
      ++p;
      if (!field_within_bounds(p)) return false;
    }
    while (*p != '\0' && std::strchr(lengths, *p) != nullptr) ++p;
    if (*p == '\0' || std::strchr(conversions, *p) == nullptr) return false;
    ++found;
  }
  return found == 1;
}

// The signed decimal number at the front of a text: an optional minus sign, then a run of digits,
// kept without its leading zeros. No digits (or only zeros) is zero, whatever the sign.
struct number_prefix {
  bool negative = false;
  const char* digits = nullptr;
  std::size_t length = 0;
};

number_prefix read_number(const char* text) {
  number_prefix n;
  if (*text == '-') {
    n.negative = true;
    ++text;
  }
  while (*text == '0') ++text;
  n.digits = text;
  while (std::isdigit(static_cast<unsigned char>(text[n.length]))) ++n.length;
  if (n.length == 0) n.negative = false;
  return n;
}

// -1, 0 or 1 as the magnitude of x is below, equal to or above that of y: more digits is larger,
// equally many compare digit by digit.
int compare_magnitudes(const number_prefix& x, const number_prefix& y) {
  if (x.length != y.length) return x.length > y.length ? 1 : -1;
  const int c = std::memcmp(x.digits, y.digits, x.length);
  return (c > 0) - (c < 0);
}

char* lowered_copy(const char* text) { return tool_strlwr(tool_strdup(text)); }

}  // namespace

int tool_strlist_add(tool_strlist* list, const char* text) {
  if (list == nullptr || text == nullptr) return 0;
  const int slots = slots_needed(list->count, list->texts != nullptr);
  // Out of memory the list keeps what it holds: dropping its count would lose every text in it.
  if (slots > 0 && !grow(&list->texts, slots)) return 0;
  char* const copy = tool_strdup(text);
  if (copy == nullptr) return 0;
  list->texts[list->count++] = copy;
  return 1;
}

int tool_strlist_clear(tool_strlist* list) {
  if (list == nullptr) return 0;
  for (int i = 0; i < list->count && list->texts != nullptr; ++i) tool_strfree(&list->texts[i]);
  tool_free(list->texts, kTag, 0);
  list->texts = nullptr;
  list->count = 0;
  return 1;
}

int tool_strlist_append(tool_strlist* list, const tool_strlist* other) {
  if (list == nullptr || other == nullptr) return 0;
  const int count = other->count;  // the same list may be appended to itself
  for (int i = 0; i < count; ++i) {
    if (tool_strlist_add(list, other->texts[i]) == 0) return 0;
  }
  return 1;
}

int tool_strlist_sort(tool_strlist* list) {
  if (list == nullptr) return 0;
  if (list->count >= 2)
    std::qsort(list->texts, static_cast<std::size_t>(list->count), sizeof(char*), tool_compare_items);
  return 1;
}

int tool_strlist_sort_natural(tool_strlist* list) {
  if (list == nullptr) return 0;
  if (list->count >= 2) {
    std::qsort(list->texts, static_cast<std::size_t>(list->count), sizeof(char*), tool_compare_items_natural);
  }
  return 1;
}

int tool_strlist_contains(const tool_strlist* list, const char* text) {
  return tool_strlist_index(list, text) >= 0 ? 1 : 0;
}

int tool_strlist_index(const tool_strlist* list, const char* text) {
  if (list == nullptr || text == nullptr) return -1;
  for (int i = 0; i < list->count; ++i) {
    if (std::strcmp(list->texts[i], text) == 0) return i;
  }
  return -1;
}

int tool_strlist_remove_found_in(tool_strlist* list, const char* text) {
  if (list == nullptr) return 0;
  if (list->count <= 0) return tool_strlist_clear(list);
  if (text == nullptr) return 1;
  tool_strlist kept{0, nullptr};
  for (int i = 0; i < list->count; ++i) {
    if (std::strstr(text, list->texts[i]) != nullptr) continue;
    if (tool_strlist_add(&kept, list->texts[i]) == 0) {
      tool_strlist_clear(&kept);
      return 0;
    }
  }
  tool_strlist_clear(list);
  *list = kept;
  return 1;
}

int tool_strlist_remove_found_in_all(tool_strlist* list, const tool_strlist* texts) {
  if (list == nullptr) return 0;
  if (texts == nullptr) return 1;
  for (int i = 0; i < texts->count; ++i) {
    if (tool_strlist_remove_found_in(list, texts->texts[i]) == 0) return 0;
  }
  return 1;
}

int tool_split(const char* text, const char* delimiters, tool_strlist* list) {
  if (list == nullptr) return 0;
  tool_strlist_clear(list);
  tool_for_each_token(text, delimiters, tool_split_add, list);
  return 1;
}

int tool_split_add(const char* token, void* list) { return tool_strlist_add(static_cast<tool_strlist*>(list), token); }

int tool_keylist_add(tool_keylist* list, int key, const char* text) {
  if (list == nullptr || text == nullptr) return 0;
  const int slots = slots_needed(list->count, list->texts != nullptr);
  // Out of memory the list keeps what it holds, as a text list does.
  if (slots > 0 && (!grow(&list->keys, slots) || !grow(&list->texts, slots))) return 0;
  char* const copy = tool_strdup(text);
  if (copy == nullptr) return 0;
  list->keys[list->count] = key;
  list->texts[list->count++] = copy;
  return 1;
}

int tool_keylist_contains(const tool_keylist* list, int key, const char* text, int mode) {
  if (list == nullptr || list->count <= 0) return 0;
  if (mode != 1 && text == nullptr) return 0;
  for (int i = 0; i < list->count; ++i) {
    const bool key_equal = list->keys[i] == key;
    const bool text_equal = text != nullptr && std::strcmp(list->texts[i], text) == 0;
    if ((mode == 1 && key_equal) || (mode == 2 && text_equal) || (mode != 1 && mode != 2 && key_equal && text_equal)) {
      return 1;
    }
  }
  return 0;
}

int tool_keylist_clear(tool_keylist* list) {
  if (list == nullptr) return 0;
  for (int i = 0; i < list->count && list->texts != nullptr; ++i) tool_strfree(&list->texts[i]);
  tool_free(list->texts, kTag, 0);
  tool_free(list->keys, kTag, 0);
  list->texts = nullptr;
  list->keys = nullptr;
  list->count = 0;
  return 1;
}

int tool_keylist_append(tool_keylist* list, const tool_keylist* other) {
  if (list == nullptr || other == nullptr) return 0;
  const int count = other->count;
  for (int i = 0; i < count; ++i) {
    if (tool_keylist_add(list, other->keys[i], other->texts[i]) == 0) return 0;
  }
  return 1;
}

int tool_compare_numbers(const char* a, const char* b) {
  if (a == nullptr) return b != nullptr ? -1 : 0;
  if (b == nullptr) return 1;
  // Compared by value at any length: a negative number is below every other, and of two negative
  // numbers the one of larger magnitude is the smaller.
  const number_prefix x = read_number(a);
  const number_prefix y = read_number(b);
  if (x.negative != y.negative) return x.negative ? -1 : 1;
  const int magnitude = compare_magnitudes(x, y);
  return x.negative ? -magnitude : magnitude;
}

int tool_strcmp_natural(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return tool_strcmp(a, b);
  if (std::strcmp(a, b) == 0) return 0;
  std::size_t i = 0;
  for (; a[i] != '\0' && b[i] != '\0'; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    const int result =
        std::isdigit(x) && std::isdigit(y) ? tool_compare_numbers(a + i, b + i) : (x < y ? -1 : (x > y ? 1 : 0));
    if (result != 0) return result;
  }
  if (a[i] != '\0') return 1;
  if (b[i] != '\0') return -1;
  return 0;
}

int tool_stricmp_natural(const char* a, const char* b) {
  char* x = lowered_copy(a);
  char* y = lowered_copy(b);
  const int result = tool_strcmp_natural(x, y);
  tool_strfree(&x);
  tool_strfree(&y);
  return result;
}

int tool_compare_items(const void* a, const void* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  return tool_strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

int tool_compare_items_natural(const void* a, const void* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  return tool_strcmp_natural(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

int tool_compare_items_natural_nocase(const void* a, const void* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  return tool_stricmp_natural(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

// A leading letter o is not taken as octal notation: such texts read as unreadable decimals (0).
int tool_parse_int(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const unsigned long value = std::strtoul(text + 2, &end, 16);
    if (end == text + 2 || !std::isxdigit(static_cast<unsigned char>(text[2]))) return 0;
    return static_cast<int>(static_cast<unsigned>(errno == ERANGE ? ULONG_MAX : value));
  }
  if (std::isspace(static_cast<unsigned char>(text[0])) == 0 && text[0] != '-' && text[0] != '+' &&
      !std::isdigit(static_cast<unsigned char>(text[0]))) {
    return 0;
  }
  const long value = std::strtol(text, &end, 10);
  if (end == text) return 0;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

const char* tool_int_text(int value) {
  std::snprintf(g_int_text, sizeof g_int_text, "%d", value);
  return g_int_text;
}

const char* tool_int_format(const char* format, int value) {
  if (format == nullptr || !single_conversion(format, "diouxXc", "h")) format = "%d";
  std::snprintf(g_int_format, sizeof g_int_format, format, value);
  return g_int_format;
}

double tool_parse_double(const char* text) {
  if (text == nullptr || *text == '\0') return 0.0;
  double value = 0.0;
  return std::sscanf(text, "%lf", &value) == 1 ? value : 0.0;
}

const char* tool_double_text(int least, int most, double value) {
  if (most < 0) most = 0;
  if (most > kMaxPrecision) most = kMaxPrecision;
  std::snprintf(g_double_text, sizeof g_double_text, "%.*f", most, value);
  const char* const point = std::strchr(g_double_text, '.');
  if (point == nullptr) return g_double_text;
  std::size_t length = std::strlen(g_double_text);
  auto decimals = [&] { return static_cast<long>(length) - static_cast<long>(point - g_double_text) - 1; };
  while (decimals() > least && g_double_text[length - 1] == '0') g_double_text[--length] = '\0';
  if (g_double_text[length - 1] == '.') g_double_text[--length] = '\0';
  return g_double_text;
}

const char* tool_double_format(const char* format, double value) {
  if (format == nullptr || std::strchr(format, 'f') == nullptr || !single_conversion(format, "fFeEgG", "l")) {
    format = "%.3f";
  }
  std::snprintf(g_double_format, sizeof g_double_format, format, value);
  return g_double_format;
}

char tool_char_from_name(const char* name, char default_character) {
  if (name == nullptr) return default_character;
  if (std::strcmp(name, "phi") == 0) return static_cast<char>(0xF8);
  if (std::strcmp(name, "PHI") == 0) return static_cast<char>(0xD8);
  if (std::strlen(name) > 8 && tool_strnicmp(name, "unicode", 7) == 0) {
    return static_cast<char>(tool_parse_int(name + 8));
  }
  if (name[0] == '\\') return static_cast<char>(tool_parse_int(name + 1));
  if (tool_stricmp(name, "none") == 0) return default_character;
  return name[0];
}

int tool_is_digit(int character) { return character >= '0' && character <= '9' ? 1 : 0; }

int tool_extract_ints(const char* text, const char* set, int count, int* values) {
  if (text == nullptr || set == nullptr || *text == '\0') return 0;
  int runs = 0;
  int stored = 0;
  char kept[6];
  int kept_length = 0;
  bool in_run = false;
  for (const char* p = text;; ++p) {
    const bool member = *p != '\0' && std::strchr(set, *p) != nullptr;
    if (member) {
      if (!in_run) kept_length = 0;
      in_run = true;
      if (kept_length < 5) kept[kept_length++] = *p;
    } else if (in_run) {
      in_run = false;
      ++runs;
      kept[kept_length] = '\0';
      if (values != nullptr && stored < count) values[stored++] = static_cast<int>(std::strtol(kept, nullptr, 10));
    }
    if (*p == '\0') break;
  }
  return values != nullptr ? runs : 0;
}

int tool_strncpy_fixed(char* buffer, const char* text, int size) {
  if (buffer == nullptr) return 0;
  if (size <= 0) return 1;
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  const std::size_t n = length < room ? length : room;
  if (n > 0) std::memmove(buffer, text, n);
  buffer[n] = '\0';
  return 1;
}

int tool_strncat_fixed(char* buffer, const char* text, int size) {
  if (buffer == nullptr) return 0;
  if (size <= 0 || text == nullptr) return 1;
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  std::size_t used = 0;
  while (used < static_cast<std::size_t>(size) && buffer[used] != '\0') ++used;
  if (used >= room) {
    buffer[room] = '\0';
    return 1;
  }
  const std::size_t length = std::strlen(text);
  const std::size_t n = length < room - used ? length : room - used;
  std::memmove(buffer + used, text, n);
  buffer[used + n] = '\0';
  return 1;
}

void tool_print_bits(const char* label, int count, const unsigned char* bytes) {
  if (label != nullptr) std::printf("%s", label);
  for (int i = 0; bytes != nullptr && i < count; ++i) std::printf("%d", (bytes[i / 8] >> (i % 8)) & 1);
  std::printf("\n");
}

unsigned char* tool_reverse_bits(int count, unsigned char* bytes) {
  if (bytes == nullptr) return nullptr;
  auto bit = [bytes](int i) { return (bytes[i / 8] >> (i % 8)) & 1; };
  auto set = [bytes](int i, int value) {
    bytes[i / 8] = static_cast<unsigned char>((bytes[i / 8] & ~(1 << (i % 8))) | (value << (i % 8)));
  };
  for (int i = 0, j = count - 1; i < j; ++i, --j) {
    const int a = bit(i);
    set(i, bit(j));
    set(j, a);
  }
  return bytes;
}

void* tool_memmove(void* destination, const void* source, std::size_t length) {
  if (destination == nullptr || source == nullptr) return nullptr;
  return std::memmove(destination, source, length);
}

void* tool_memcpy(void* destination, const void* source, std::size_t length) {
  if (destination == nullptr || source == nullptr) return nullptr;
  return std::memmove(destination, source, length);  // overlapping blocks stay defined
}

void* tool_memdup(const void* source, int length) {
  if (source == nullptr || length <= 0) return nullptr;
  void* const copy = tool_malloc(static_cast<std::size_t>(length), kTag, 0);
  if (copy == nullptr) {
    std::fputs("Error: tool_memdup: Memory allocation failed!\n", stderr);
    return nullptr;
  }
  return std::memcpy(copy, source, static_cast<std::size_t>(length));
}

int tool_memcmp(const void* a, const void* b, std::size_t length) {
  if (a == nullptr) return b != nullptr ? -1 : 0;
  if (b == nullptr) return 1;
  return std::memcmp(a, b, length);
}

void tool_memswap(void* a, void* b, std::size_t length) {
  if (g_swap_scratch == nullptr || length != g_swap_size) {
    void* const scratch = tool_realloc(g_swap_scratch, length, kTag, 0);
    if (scratch == nullptr && length != 0) return;
    g_swap_scratch = scratch;
    g_swap_size = scratch != nullptr ? length : 0;
  }
  if (a != nullptr && b != nullptr && g_swap_scratch != nullptr && a != b) {
    std::memcpy(g_swap_scratch, a, length);
    std::memmove(a, b, length);
    std::memcpy(b, g_swap_scratch, length);
  }
  if (length > kKeptScratch) {
    tool_free(g_swap_scratch, kTag, 0);
    g_swap_scratch = nullptr;
    g_swap_size = 0;
  }
}
