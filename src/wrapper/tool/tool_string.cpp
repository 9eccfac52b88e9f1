/*
 * Handles heap strings through the address of the caller's pointer, and offers null-tolerant
 * searching, comparing, pattern matching and bracket scanning on plain C strings. The copying and
 * joining functions build the new block first and free the old one after it, so a failed
 * allocation leaves the previous string in place. Strings passed by address must therefore be null
 * or blocks of tool_malloc. Formatting goes through one shared scratch buffer before the result is
 * copied out. The search functions answer pointers into the caller's text, not copies.
 */
#include "wrapper/tool/tool_string.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "wrapper/tool/tool_memory.h"

namespace {

constexpr const char* kTag = "tool_string";
constexpr std::size_t kFirstScratchSize = 100000;

// Process-wide scratch buffer of tool_sprintf; kept at its largest size.
char* g_scratch = nullptr;
// Must match the block behind g_scratch and is 0 while there is none. The buffer is shared by all
// callers without a lock, so calls of tool_sprintf must not overlap.
std::size_t g_scratch_size = 0;

// The cast matters for characters above 127: where char is signed they are negative, and tolower
// is not defined for such values.
int lower(int character) { return std::tolower(static_cast<unsigned char>(character)); }

// A negative count means the whole text, and a count past the end is cut to the length: for
// "hello", 3 gives 3, while 9 and -1 give 5. The text must be terminated even when a count is
// given.
std::size_t length_of(const char* text, int count) {
  const std::size_t length = std::strlen(text);
  if (count < 0) return length;
  return static_cast<std::size_t>(count) < length ? static_cast<std::size_t>(count) : length;
}

// *to := `length` bytes of `from`; a new block, so `from` may lie inside the old string.
char* assign(char** to, const char* from, std::size_t length, const char* failure) {
  auto* const copy = static_cast<char*>(tool_malloc(length + 1, kTag, 0));
  if (copy == nullptr) {
    std::fputs(failure, stderr);
    return *to;
  }
  std::memcpy(copy, from, length);
  copy[length] = '\0';
  tool_free(*to, kTag, 0);
  *to = copy;
  return *to;
}

// A null old string counts as empty. The whole string is copied on every call, so building a long
// text piece by piece costs more with each step. The old block is freed last because `from` may
// point into it.
char* append(char** to, const char* from, std::size_t length, const char* failure) {
  const std::size_t old_length = *to != nullptr ? std::strlen(*to) : 0;
  auto* const joined = static_cast<char*>(tool_malloc(old_length + length + 1, kTag, 0));
  if (joined == nullptr) {
    std::fputs(failure, stderr);
    return *to;
  }
  if (old_length > 0) std::memcpy(joined, *to, old_length);
  std::memcpy(joined + old_length, from, length);
  joined[old_length + length] = '\0';
  tool_free(*to, kTag, 0);
  *to = joined;
  return *to;
}

// Position of `position` in a text of `length` characters, negative counting from the end; -1 when
// out of range.
long index_of(std::size_t length, int position) {
  // For length 5, position -1 gives 4 and -5 gives 0, while 5 and -6 are out of range. The
  // terminator cannot be reached this way.
  const long n = static_cast<long>(length);
  const long index = position < 0 ? n + position : position;
  return index >= 0 && index < n ? index : -1;
}

// Case-insensitive comparison of at most `limit` characters.
int compare_nocase(const char* a, const char* b, std::size_t limit) {
  for (std::size_t i = 0; i < limit; ++i) {
    const int x = lower(a[i]);
    const int y = lower(b[i]);
    // A shorter string ends here by itself, since its terminator differs from the other's
    // character. The second test stops at a common end. The result is the difference of the
    // lowered characters, not just its sign.
    if (x != y || x == 0) return x - y;
  }
  return 0;
}

bool chars_equal(char a, char b, int ignore_case) { return ignore_case ? lower(a) == lower(b) : a == b; }

}  // namespace

// The caller owns the copy and releases it with tool_strfree or tool_free.
char* tool_strdup(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::strlen(text);
  auto* const copy = static_cast<char*>(tool_malloc(length + 1, kTag, 0));
  if (copy == nullptr) {
    std::fputs("Error: tool_strdup: Memory allocation failed!\n", stderr);
    return nullptr;
  }
  std::memcpy(copy, text, length + 1);
  return copy;
}

// A null source frees the target and sets it to null, and copying a string onto itself changes
// nothing.
char* tool_strcpy(char** to, const char* from) {
  if (to == nullptr) return nullptr;
  if (from == nullptr) {
    tool_strfree(to);
    return nullptr;
  }
  if (from == *to) return *to;
  return assign(to, from, std::strlen(from), "Error: tool_strcpy: Memory allocation failed!\n");
}

// Unlike in tool_strcpy, a null source leaves the target as it is. Appending a string to itself is
// refused with a message.
char* tool_strcat(char** to, const char* from) {
  if (to == nullptr) return nullptr;
  if (from == nullptr) return *to;
  if (from == *to) {
    std::fputs("Error: tool_strcat: *to == from!\n", stderr);
    return *to;
  }
  return append(to, from, std::strlen(from), "Error: tool_strcat: Memory allocation failed!\n");
}

// Passing the target itself as source is reported and does not shorten it, whatever the count.
char* tool_strncpy(char** to, const char* from, int count) {
  if (to == nullptr) return nullptr;
  if (from == nullptr) {
    tool_strfree(to);
    return nullptr;
  }
  if (from == *to) {
    std::fputs("Error: tool_strncpy: *to == from!\n", stderr);
    return *to;
  }
  return assign(to, from, length_of(from, count), "Error: tool_strncpy: Memory allocation failed!\n");
}

char* tool_strncat(char** to, const char* from, int count) {
  if (to == nullptr) return nullptr;
  if (from == nullptr) return *to;
  if (from == *to) {
    std::fputs("Error: tool_strncat: *to == from!\n", stderr);
    return *to;
  }
  return append(to, from, length_of(from, count), "Error: tool_strncat: Memory allocation failed!\n");
}

// Sets the caller's pointer to null, so a second call finds nothing to free and still answers 1.
// Only a missing address answers 0.
int tool_strfree(char** text) {
  if (text == nullptr) return 0;
  if (*text != nullptr) {
    (*text)[0] = '\0';
    tool_free(*text, kTag, 0);
  }
  *text = nullptr;
  return 1;
}

// The text is complete in the scratch buffer before the target is replaced, so the arguments may
// refer to the old string in *to. A null format frees the target.
char* tool_sprintf(char** to, const char* format, va_list arguments) {
  if (to == nullptr) return nullptr;
  if (format == nullptr) return tool_strcpy(to, nullptr);
  if (g_scratch == nullptr) {
    g_scratch = static_cast<char*>(tool_malloc(kFirstScratchSize, kTag, 0));
    g_scratch_size = g_scratch != nullptr ? kFirstScratchSize : 0;
  }
  while (g_scratch != nullptr) {
    va_list copy;
    // vsnprintf uses up the argument list it is given, so each retry with a larger buffer needs a
    // fresh copy.
    va_copy(copy, arguments);
    const int written = std::vsnprintf(g_scratch, g_scratch_size, format, copy);
    va_end(copy);
    if (written < 0) break;
    // The count returned leaves out the terminator, so it must be strictly below the size: 99999
    // characters fit the first buffer, 100000 make it double to 200000 for another try.
    if (static_cast<std::size_t>(written) < g_scratch_size) return tool_strcpy(to, g_scratch);
    char* const larger = static_cast<char*>(tool_realloc(g_scratch, g_scratch_size * 2, kTag, 0));
    // The old buffer is still valid after a failed resize and stays in place, with its size, for
    // later calls.
    if (larger == nullptr) break;
    g_scratch = larger;
    g_scratch_size *= 2;
  }
  std::fputs("Error: tool_sprintf() - Memory allocation failed\n", stderr);
  return tool_strcpy(to, nullptr);
}

char* tool_sprintf_variadic(char** to, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  char* const result = tool_sprintf(to, format, arguments);
  va_end(arguments);
  return result;
}

char* tool_strrev(char* text) {
  if (text == nullptr) return nullptr;
  // Here j is one past the character to swap, which keeps the unsigned arithmetic from wrapping on
  // an empty text. "abc" swaps positions 0 and 2, then stops at i = 1, j = 2.
  for (std::size_t i = 0, j = std::strlen(text); i + 1 < j; ++i, --j) {
    const char c = text[i];
    text[i] = text[j - 1];
    text[j - 1] = c;
  }
  return text;
}

// Changes the text in place, and a second call restores it: 'n' is 13 past 'a', and (13 + 13) % 26
// leads back to 'a'. Anything but the letters a-z and A-Z stays.
char* tool_strrot13(char* text) {
  if (text == nullptr) return nullptr;
  for (char* p = text; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>('a' + (*p - 'a' + 13) % 26);
    else if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>('A' + (*p - 'A' + 13) % 26);
  }
  return text;
}

char* tool_strupr(char* text) {
  if (text == nullptr) return nullptr;
  for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return text;
}

char* tool_strlwr(char* text) {
  if (text == nullptr) return nullptr;
  for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(lower(*p));
  return text;
}

int tool_strlen(const char* text) { return text == nullptr ? 0 : static_cast<int>(std::strlen(text)); }

// Searching for character 0 finds the terminator, unlike a failed search, which answers null.
char* tool_strchr(const char* text, int character) {
  return text == nullptr ? nullptr : const_cast<char*>(std::strchr(text, character));
}

char* tool_strrchr(const char* text, int character) {
  return text == nullptr ? nullptr : const_cast<char*>(std::strrchr(text, character));
}

char* tool_strstr(const char* text, const char* pattern) {
  return text == nullptr || pattern == nullptr ? nullptr : const_cast<char*>(std::strstr(text, pattern));
}

// Answers 0 for a position out of range. Where char is signed, characters above 127 come back
// negative.
int tool_char_at(const char* text, int position) {
  if (text == nullptr) return 0;
  const long index = index_of(std::strlen(text), position);
  return index < 0 ? 0 : text[index];
}

// Storing character 0 cuts the text at that position.
int tool_set_char_at(char* text, int position, int character) {
  if (text == nullptr) return 0;
  const long index = index_of(std::strlen(text), position);
  if (index < 0) return 0;
  text[index] = static_cast<char>(character);
  return 1;
}

// Null sorts before every string and equals only null, a rule the other comparisons share. Bytes
// are compared unsigned, so characters above 127 come after ASCII, and the result is exactly -1, 0
// or 1.
int tool_strcmp(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x != 0 && *x == *y) ++x, ++y;
  return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

int tool_stricmp(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  // The largest possible limit leaves only the terminator to end the comparison.
  return compare_nocase(a, b, static_cast<std::size_t>(-1));
}

int tool_strncmp(const char* a, const char* b, int count) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  // A negative count takes the length of `a`, which turns the call into a prefix test: "ab"
  // against "abc" gives 0, the other way round it does not.
  const std::size_t n = count < 0 ? std::strlen(a) : static_cast<std::size_t>(count);
  return std::strncmp(a, b, n);
}

int tool_strnicmp(const char* a, const char* b, int count) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  return compare_nocase(a, b, count < 0 ? std::strlen(a) : static_cast<std::size_t>(count));
}

// One walk over pattern and text, no recursion: a pattern as long as the caller likes cannot run out
// of stack, and a pattern of many wildcards costs at most pattern length x text length steps. The
// walk keeps one place to come back to, the last "*" or "%" met: when the rest fails there, that
// wildcard takes one more character and the rest is tried again. A wildcard that is not the last
// character of the pattern takes fewer characters than remain (so "**" does not match the empty
// text); the last one takes everything.
int tool_strmatch(const char* pattern, const char* text, int ignore_case) {
  if (text == nullptr) return 0;
  if (pattern == nullptr) return 1;
  const char* p = pattern;
  const char* t = text;
  const char* resume_pattern = nullptr;  // the pattern after the last wildcard met
  const char* resume_text = nullptr;     // where that wildcard's run ends now
  for (;;) {
    const bool any_run = *p == '*' || *p == '%';
    // A closing wildcard accepts whatever is left, even nothing, so "a*" matches "a".
    if (any_run && p[1] == '\0') return 1;
    if (any_run) {
      if (*t != '\0') {
        // The wildcard starts by taking no character at all. Overwriting the earlier resume point
        // is enough, because what came before this wildcard has already matched at its earliest
        // place.
        resume_pattern = p + 1;
        resume_text = t;
        ++p;
        continue;
      }
    } else if (*p == '\0') {
      if (*t == '\0') return 1;
    } else if (*t != '\0') {
      // One character: "$" and "?" any, "[...]" one of a class (a "[" without "]" is itself), else
      // the character itself.
      bool matched = false;
      // A class is a plain list of characters without ranges or negation: "[a-c]" matches 'a', '-'
      // and 'c' but not 'b'. An empty "[]" matches nothing.
      const char* next = p + 1;
      if (*p == '$' || *p == '?') {
        matched = true;
      } else if (const char* end = *p == '[' ? std::strchr(p + 1, ']') : nullptr) {
        for (const char* c = p + 1; c < end && !matched; ++c) matched = chars_equal(*c, *t, ignore_case);
        next = end + 1;
      } else {
        matched = chars_equal(*p, *t, ignore_case);
      }
      if (matched) {
        p = next;
        ++t;
        continue;
      }
    }
    // Every mismatch arrives here, including a pattern that ends before the text does. For "*ab"
    // on "aab" the first try fails at the second 'a'; the wildcard then takes one character and
    // "ab" matches the rest.
    if (resume_pattern == nullptr) return 0;
    ++resume_text;
    // At least one character must remain for the rest of the pattern, so a wildcard that has
    // reached the end has failed.
    if (*resume_text == '\0') return 0;
    p = resume_pattern;
    t = resume_text;
  }
}

int tool_count_char(int character, const char* text) {
  if (text == nullptr) return 0;
  // Character 0 counts once, for the terminator, even in an empty text.
  if (character == 0) return 1;
  int count = 0;
  for (; *text != '\0'; ++text) count += *text == static_cast<char>(character) ? 1 : 0;
  return count;
}

// An empty text answers 0 even for character 0, which any other text is said to contain.
int tool_has_char(int character, const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  if (character == 0) return 1;
  return std::strchr(text, character) != nullptr ? 1 : 0;
}

char* tool_find_any(const char* text, const char* set) {
  if (text == nullptr || set == nullptr || *set == '\0') return nullptr;
  return const_cast<char*>(std::strpbrk(text, set));
}

char* tool_find_last_any(const char* text, const char* set) {
  if (text == nullptr || set == nullptr || *set == '\0') return nullptr;
  const char* last = nullptr;
  for (const char* p = text; *p != '\0'; ++p) {
    // *p is not the terminator here, so strchr cannot match the end of the set by mistake.
    if (std::strchr(set, *p) != nullptr) last = p;
  }
  return const_cast<char*>(last);
}

int tool_bracket_kind(int character) {
  if (character == '(' || character == '[' || character == '{') return 1;
  if (character == ')' || character == ']' || character == '}') return -1;
  return 0;
}

int tool_matching_bracket(int character) {
  switch (character) {
    case '(':
      return ')';
    case ')':
      return '(';
    case '[':
      return ']';
    case ']':
      return '[';
    case '{':
      return '}';
    case '}':
      return '{';
    default:
      return 0;
  }
}

// The text should begin at the opening bracket: if its first character is neither bracket, the
// depth is still 0 and that character is answered. In "(a(b)c)" the depth rises to 2 at the inner
// bracket and returns to 0 at index 6. Only the given pair is counted; other brackets are passed
// over.
char* tool_find_closing(int opening, int closing, const char* text) {
  if (text == nullptr) return nullptr;
  int depth = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == static_cast<char>(opening)) ++depth;
    else if (*p == static_cast<char>(closing)) --depth;
    if (depth == 0) return const_cast<char*>(p);
  }
  return nullptr;
}

// Looks only at the first opening bracket in the text. When its partner is missing the answer is
// 0, but *opening still points at the bracket, so callers must test the result and not that
// pointer.
int tool_find_braces(const char* text, char** opening, char** closing) {
  if (opening != nullptr) *opening = nullptr;
  if (closing != nullptr) *closing = nullptr;
  if (text == nullptr) return 0;
  const char* const open = std::strpbrk(text, "([{");
  if (open == nullptr) return 0;
  if (opening != nullptr) *opening = const_cast<char*>(open);
  const char* const close = tool_find_closing(*open, tool_matching_bracket(*open), open);
  if (close == nullptr) {
    std::printf("Syntax error (can not find matching brace): \n  '%s'\n", text);
    return 0;
  }
  if (closing != nullptr) *closing = const_cast<char*>(close);
  return 1;
}

// Finds the first character of `set` outside brackets and double quotes: in f(a,b),c a search for
// a comma answers index 6, not 3. An opening bracket starts a skip before the set is consulted, so
// it cannot be found itself. An unclosed bracket or quote ends the search with null.
char* tool_find_outside_brackets(const char* text, const char* set) {
  if (text == nullptr || set == nullptr || *set == '\0' || *text == '\0') return nullptr;
  for (const char* p = text; *p != '\0'; ++p) {
    if (tool_bracket_kind(*p) == 1) {
      // Leaves p on the closing bracket, and the loop's increment steps past it. The same holds
      // for the closing quote below.
      p = tool_find_closing(*p, tool_matching_bracket(*p), p);
      if (p == nullptr) return nullptr;
    } else if (*p == '"' && (p == text || p[-1] != '\\')) {
      const char* q = p + 1;
      while (*q != '\0' && !(*q == '"' && q[-1] != '\\')) ++q;
      if (*q == '\0') return nullptr;
      p = q;
    } else if (std::strchr(set, *p) != nullptr) {
      return const_cast<char*>(p);
    }
  }
  return nullptr;
}
