// Edits, conversions and tokenizers of the tool heap strings.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "wrapper/tool/tool_memory.h"
#include "wrapper/tool/tool_string.h"

namespace {

// Edits, converts and splits NUL-terminated byte strings. The edits that can only shorten or
// overwrite work inside the caller's buffer, while the escaping, tab-expanding and substituting
// functions build their result in a separate heap block. Tokenizing is layered: tool_strsep cuts
// one token and records where to go on in the caller's state, tool_strtok repeats it past empty
// tokens, and tool_for_each_token and tool_map_tokens run that loop over a private copy.
// Substitution searches for its marks with strstr instead and leaves the text untouched. Nothing
// is remembered between calls except what the caller keeps in its state pointer.
constexpr const char* kTag = "tool_string";

// The tokenizers' state once no token is left: 0xDEADBEEF widened with its sign.
char* const kExhausted = reinterpret_cast<char*>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0xDEADBEEFu)));

// Removes every character for which `drop` holds at its position, in place.
template <typename Drop>
char* compact(char* text, Drop drop) {
  // The write position never passes the read position, so `drop` may look ahead at p[1] and still
  // see the original text. Characters before p may already be overwritten, so a predicate must not
  // look back.
  char* out = text;
  for (char* p = text; *p != '\0'; ++p) {
    if (!drop(p)) *out++ = *p;
  }
  *out = '\0';
  return text;
}

}  // namespace

int tool_change_tabulators_to_spaces(const char* text, char** result) {
  if (text == nullptr || result == nullptr) return 0;
  // The buffer in *result is reallocated below, which could move or free the text while it is
  // still being read.
  if (*result == text) {
    std::fputs("Error: tool_change_tabulators_to_spaces: string == *tabbed_string!\n", stderr);
    return 0;
  }
  const std::size_t length = std::strlen(text);
  // The worst case is a text of tabs only, eight spaces each. *result must be null or a block of
  // the tool memory functions, since it is resized here.
  auto* const expanded = static_cast<char*>(tool_realloc(*result, 8 * length + 8, kTag, 0));
  if (expanded == nullptr) return 0;
  std::size_t column = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\t') {
      // The body runs before the test, so a tab already on a multiple of 8 still gives eight
      // spaces. For "a\tb" the tab fills columns 1 to 7 and b lands in column 8.
      do expanded[column++] = ' ';
      while (column % 8 != 0);
    } else {
      expanded[column++] = *p;
    }
  }
  expanded[column] = '\0';
  // When shrinking fails, the larger block is still valid and is handed out instead.
  char* const shrunk = static_cast<char*>(tool_realloc(expanded, column + 1, kTag, 0));
  *result = shrunk != nullptr ? shrunk : expanded;
  return 1;
}

char* tool_unescape(const char* text) {
  char* copy = tool_strdup(text);
  if (copy == nullptr || std::strchr(copy, '\\') == nullptr) return copy;
  char* out = copy;
  // Reads from the original and writes to the copy. No branch writes more characters than it
  // consumes, so the copy is always long enough.
  for (const char* p = text; *p != '\0';) {
    if (*p != '\\') {
      *out++ = *p++;
      continue;
    }
    // After a trailing backslash this is the terminator, which matches no escape, so the backslash
    // is copied as it stands.
    const char next = p[1];
    if (next == '\\') {
      *out++ = '\\';
      p += 2;
    } else if (next == 'n') {
      *out++ = '\n';
      p += 2;
    } else if (next == 'r') {
      *out++ = '\r';
      p += 2;
    } else if (std::isdigit(static_cast<unsigned char>(next))) {
      // Takes the whole run of decimal digits, not just three: "\65" gives 6, then 6 * 10 + 5 =
      // 65, the character A. The mask keeps the value small however long the run is.
      const char* q = p + 1;
      unsigned value = 0;
      while (std::isdigit(static_cast<unsigned char>(*q)))
        value = (value * 10 + static_cast<unsigned>(*q++ - '0')) & 0xFFFFu;
      // A zero code would end the string early, so only the backslash is copied here and the
      // digits follow as plain text.
      if (value != 0) {
        *out++ = static_cast<char>(value);
        p = q;
      } else {
        *out++ = *p++;
      }
    } else {
      *out++ = *p++;
    }
  }
  *out = '\0';
  return copy;
}

char* tool_escape(const char* text) {
  if (text == nullptr || *text == '\0') return nullptr;
  // Each character takes at most four bytes, a backslash and three digits, plus one terminator for
  // the whole text.
  auto* const escaped = static_cast<char*>(tool_malloc(4 * std::strlen(text) + 1, kTag, 0));
  if (escaped == nullptr) return nullptr;
  char* out = escaped;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      *out++ = c;
    } else if (c == '\n') {
      *out++ = '\\';
      *out++ = 'n';
    } else if (c == '\r') {
      *out++ = '\\';
      *out++ = 'r';
    } else if (c == '\\') {
      *out++ = '\\';
      *out++ = '\\';
    } else {
      // Digits are escaped too, so a code is never followed by a literal digit that tool_unescape
      // would read as part of it: a tab and then "1" become "\009\049". The size 5 covers the
      // terminator, which the next character overwrites.
      out += std::snprintf(out, 5, "\\%3.3d", static_cast<unsigned char>(c));
    }
  }
  *out = '\0';
  return escaped;
}

char* tool_escape_backslashes(const char* text) {
  if (text == nullptr) return nullptr;
  auto* const escaped = static_cast<char*>(tool_malloc(2 * std::strlen(text) + 1, kTag, 0));
  if (escaped == nullptr) return nullptr;
  char* out = escaped;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\\') *out++ = '\\';
    *out++ = *p;
  }
  *out = '\0';
  return escaped;
}

// A zero `to` cuts the text at the first match.
char* tool_replace_char(char* text, int from, int to) {
  if (text == nullptr || from == to) return text;
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == static_cast<char>(from)) *p = static_cast<char>(to);
  }
  return text;
}

char* tool_remove_char(char* text, int character) {
  if (text == nullptr) return nullptr;
  return compact(text, [character](const char* p) { return *p == static_cast<char>(character); });
}

char* tool_slashes_to_backslashes(char* text) { return tool_replace_char(text, '/', '\\'); }
char* tool_backslashes_to_slashes(char* text) { return tool_replace_char(text, '\\', '/'); }

char* tool_replace(char** text, const char* pattern, const char* replacement) {
  if (text == nullptr) return nullptr;
  if (*text == nullptr) return nullptr;
  if (tool_strcmp(pattern, replacement) == 0) return *text;
  // A null pattern replaces nothing but still moves the text to a fresh block, so earlier pointers
  // into it go stale.
  if (pattern == nullptr) {
    char* const copy = tool_strdup(*text);
    if (copy != nullptr) {
      tool_free(*text, kTag, 0);
      *text = copy;
    }
    return *text;
  }
  // An empty pattern would match at every position without advancing `rest`, and the loop would
  // not end.
  if (*pattern == '\0') return *text;
  const std::size_t pattern_length = std::strlen(pattern);
  char* result = nullptr;
  const char* rest = *text;
  for (const char* hit = std::strstr(rest, pattern); hit != nullptr; hit = std::strstr(rest, pattern)) {
    tool_strncat(&result, rest, static_cast<int>(hit - rest));
    if (result == nullptr) result = tool_strdup("");
    tool_strcat(&result, replacement);
    // The search resumes behind the match in the old text, so replacements are not searched again:
    // "aaa" with "aa" replaced by "b" gives "ba".
    rest = hit + pattern_length;
  }
  tool_strcat(&result, rest);
  // With nothing built, the caller keeps the old string; it is freed only once a result exists,
  // even if no match was found.
  if (result == nullptr) return *text;
  tool_free(*text, kTag, 0);
  *text = result;
  return *text;
}

char* tool_collapse_backslashes(char** text) {
  if (text == nullptr || *text == nullptr || **text == '\0') return text == nullptr ? nullptr : *text;
  // Starting at the second character protects a leading pair, as in network paths: \\a\\b becomes
  // \\a\b.
  char* const body = *text + 1;
  compact(body, [](const char* p) { return p[0] == '\\' && p[1] == '\\'; });
  return *text;
}

char* tool_cut_front(char* text, int count) {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::strlen(text);
  // A count beyond the length leaves the text unchanged, whereas tool_cut_back empties it. The
  // move includes the terminator: cutting 2 from "abcde" moves 4 bytes.
  if (count > 0 && static_cast<std::size_t>(count) <= length) {
    std::memmove(text, text + count, length - static_cast<std::size_t>(count) + 1);
  }
  return text;
}

char* tool_cut_back(char* text, int count) {
  if (text == nullptr || count <= 0) return text;
  const std::size_t length = std::strlen(text);
  text[static_cast<std::size_t>(count) >= length ? 0 : length - static_cast<std::size_t>(count)] = '\0';
  return text;
}

char* tool_trim_front(char* text, int character) {
  if (text == nullptr || character == 0) return text;
  std::size_t run = 0;
  while (text[run] != '\0' && text[run] == static_cast<char>(character)) ++run;
  if (run > 0) std::memmove(text, text + run, std::strlen(text + run) + 1);
  return text;
}

char* tool_trim_back(char* text, int character) {
  if (text == nullptr || character == 0) return text;
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == static_cast<char>(character)) text[--length] = '\0';
  return text;
}

char* tool_collapse_runs(char* text, int character) {
  if (text == nullptr || *text == '\0') return text;
  // A character is dropped when it repeats its predecessor and belongs to the collapsed runs; the
  // first character always stays.
  char* out = text + 1;
  // The predecessor is kept in a variable because its place in the buffer may already hold a
  // shifted character. With character 0 every run collapses, "aabbb" to "ab"; with b only that run
  // does, to "aab".
  char previous = text[0];
  for (const char* p = text + 1; *p != '\0'; ++p) {
    const bool run = *p == previous && (character == 0 || *p == static_cast<char>(character));
    previous = *p;
    if (!run) *out++ = *p;
  }
  *out = '\0';
  return text;
}

char* tool_token_exhausted() { return kExhausted; }

char* tool_strsep(char* text, const char* delimiters, char** state, char* delimiter) {
  // The state is read before it is written, so the caller must initialize it, to null for
  // instance, and reset it before reusing it for another text.
  if (text == nullptr || delimiters == nullptr || state == nullptr || *state == kExhausted || text == kExhausted) {
    return nullptr;
  }
  // The terminator is tested first because strchr also finds the NUL that ends the delimiter set.
  // The delimiter is then overwritten, so the text must be writable. After a final delimiter the
  // state points at the terminator, which yields one last empty token: "a," gives "a" and "".
  char* p = text;
  while (*p != '\0' && std::strchr(delimiters, *p) == nullptr) ++p;
  if (delimiter != nullptr) *delimiter = *p;
  if (*p == '\0') {
    *state = kExhausted;
  } else {
    *p = '\0';
    *state = p + 1;
  }
  return text;
}

char* tool_strtok(char* text, const char* delimiters, char** state, char* delimiter) {
  for (;;) {
    char* const token = tool_strsep(text, delimiters, state, delimiter);
    if (token == nullptr || *token != '\0') return token;
    // After an empty last token this is the exhausted mark, which makes tool_strsep answer null
    // and ends the loop.
    text = *state;
  }
}

int tool_for_each_token(const char* text, const char* delimiters, tool_token_f function, void* user) {
  if (function == nullptr) return 0;
  char* copy = tool_strdup(text);
  char* state = nullptr;
  for (char* token = tool_strtok(copy, delimiters, &state, nullptr); token != nullptr;
       token = tool_strtok(state, delimiters, &state, nullptr)) {
    // The token lies in the copy freed below, so the function must duplicate what it wants to
    // keep. Its answer is ignored and cannot stop the loop.
    function(token, user);
  }
  tool_strfree(&copy);
  return 1;
}

char* tool_map_tokens(const char* text, const char* delimiters, tool_token_map_f function, tool_text_release_f release,
                      void* user) {
  if (function == nullptr) return nullptr;
  char* copy = tool_strdup(text);
  char* result = nullptr;
  char* state = nullptr;
  for (char* token = tool_strtok(copy, delimiters, &state, nullptr); token != nullptr;
       token = tool_strtok(state, delimiters, &state, nullptr)) {
    char* mapped = function(token, user);
    // The delimiters are not carried over: "a,b" yields the two answers joined directly. Without
    // any token the result stays null.
    tool_strcat(&result, mapped);
    // The answer has been appended by now, so it can be released; without a release function it
    // remains the business of whoever made it. Unlike in tool_substitute, a null answer is passed
    // to release as well.
    if (release != nullptr) release(&mapped);
  }
  tool_strfree(&copy);
  return result;
}

char* tool_substitute(const char* text, const char* opening, const char* closing, tool_token_map_f function,
                      tool_text_release_f release, void* user) {
  if (function == nullptr || text == nullptr) return nullptr;
  if (opening == nullptr || closing == nullptr || *opening == '\0' || *closing == '\0') return tool_strdup(text);
  char* result = tool_strdup("");
  const std::size_t open_length = std::strlen(opening);
  const std::size_t close_length = std::strlen(closing);
  const char* position = text;
  for (;;) {
    const char* const open = std::strstr(position, opening);
    // The closing mark is sought behind the opening one, so equal marks work. An opening mark
    // without a closing one ends the loop and is copied with the remaining text.
    const char* const close = open != nullptr ? std::strstr(open + open_length, closing) : nullptr;
    if (close == nullptr) break;
    tool_strncat(&result, position, static_cast<int>(open - position));
    char* name = nullptr;
    tool_strncpy(&name, open + open_length, static_cast<int>(close - (open + open_length)));
    if (name == nullptr) name = tool_strdup("");
    char* answer = function(name, user);
    if (answer != nullptr) {
      tool_strcat(&result, answer);
      if (release != nullptr) release(&answer);
    } else {
      // An unknown name is copied with both marks, and both count as used: in "%X%Y%" with X
      // unknown, Y is not looked up.
      tool_strncat(&result, open, static_cast<int>(close + close_length - open));
    }
    tool_strfree(&name);
    position = close + close_length;
  }
  tool_strcat(&result, position);
  return result;
}

char* tool_substitute_percent(const char* text, tool_token_map_f function, tool_text_release_f release) {
  // Marks pair up from left to right, so a lone percent sign shifts the pairing: "5% of %A%" asks
  // for the name " of ".
  return tool_substitute(text, "%", "%", function, release, nullptr);
}
