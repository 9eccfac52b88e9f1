// Heap strings: copies and appends, wildcards, tokenizers, edits and substitution.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wrapper/tool/tool_string.h"

namespace {

// A heap string freed at the end of the scope.
struct Heap {
  // Owned by this object and null when there is no string. The tests pass its address, since the
  // tool functions may replace the pointer.
  char* s = nullptr;
  // Without text, tool_strdup gets null and s stays null.
  explicit Heap(const char* text = nullptr) : s(tool_strdup(text)) {}
  ~Heap() { tool_strfree(&s); }
  // The marker tells a null string from an empty one in a failed check, and std::string cannot be
  // built from null.
  std::string str() const { return s != nullptr ? s : "<null>"; }
};

TEST(ToolStringTest, CopiesAndAppends) {
  Heap h("abc");
  testing::internal::CaptureStderr();
  // Appending a string to itself through the same pointer is refused: the pointer comes back
  // unchanged and a message goes to stderr.
  EXPECT_EQ(tool_strcat(&h.s, h.s), h.s);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: tool_strcat: *to == from!\n");
  EXPECT_EQ(h.str(), "abc");

  // Here the source lies inside the string being extended, so its text has to survive any move of
  // the block: "abc" plus "bc".
  tool_strcat(&h.s, h.s + 1);  // a tail of the string itself
  EXPECT_EQ(h.str(), "abcbc");
  tool_strncpy(&h.s, "abc", 2);
  EXPECT_EQ(h.str(), "ab");
  // A negative length takes the whole source.
  tool_strncpy(&h.s, "xyz", -1);
  EXPECT_EQ(h.str(), "xyz");
  tool_strncat(&h.s, "12345", 3);
  EXPECT_EQ(h.str(), "xyz123");
  // The source is again part of the destination, so it must be read before the old string is given
  // up.
  tool_strcpy(&h.s, h.s + 3);
  EXPECT_EQ(h.str(), "123");
  // Copying null leaves the destination null, and the append that follows starts a new string from
  // it.
  EXPECT_EQ(tool_strcpy(&h.s, nullptr), nullptr);
  EXPECT_EQ(h.s, nullptr);
  tool_strcat(&h.s, "new");
  EXPECT_EQ(h.str(), "new");
  EXPECT_EQ(tool_strfree(nullptr), 0);
  EXPECT_EQ(tool_strcpy(nullptr, "x"), nullptr);
  EXPECT_EQ(tool_strdup(nullptr), nullptr);
}

TEST(ToolStringTest, SprintfGrowsItsScratchBuffer) {
  Heap h;
  tool_sprintf_variadic(&h.s, "%s-%d", "n", 42);
  EXPECT_EQ(h.str(), "n-42");
  // The result of 250001 characters has to come back whole, far beyond what "n-42" needed.
  const std::string big(250000, 'x');
  tool_sprintf_variadic(&h.s, "%s!", big.c_str());
  EXPECT_EQ(h.str(), big + "!");
  EXPECT_EQ(tool_sprintf_variadic(nullptr, "%d", 1), nullptr);
}

TEST(ToolStringTest, InPlaceConversionsAndIndexing) {
  Heap h("Hello, World");
  // Letters move 13 places in an alphabet of 26, so a second pass restores them; the comma and
  // space stay.
  EXPECT_STREQ(tool_strrot13(h.s), "Uryyb, Jbeyq");
  EXPECT_STREQ(tool_strrot13(h.s), "Hello, World");
  // These edits change h.s itself, so what follows works on the reversed and finally lower-case
  // "dlrow ,olleh".
  EXPECT_STREQ(tool_strrev(h.s), "dlroW ,olleH");
  EXPECT_STREQ(tool_strupr(h.s), "DLROW ,OLLEH");
  EXPECT_STREQ(tool_strlwr(h.s), "dlrow ,olleh");
  // Negative indexes count from the end. The text has 12 characters, so -1 is the last one, while
  // 12 and -13 lie just outside and give 0.
  EXPECT_EQ(tool_char_at(h.s, -1), 'h');
  EXPECT_EQ(tool_char_at(h.s, 0), 'd');
  EXPECT_EQ(tool_char_at(h.s, 12), 0);
  EXPECT_EQ(tool_char_at(h.s, -13), 0);
  // Index -2 is position 10, the 'e' before the final 'h'. An index outside the text changes
  // nothing and returns 0.
  EXPECT_EQ(tool_set_char_at(h.s, -2, 'E'), 1);
  EXPECT_EQ(tool_set_char_at(h.s, 40, 'E'), 0);
  EXPECT_EQ(tool_char_at(h.s, -2), 'E');
  EXPECT_EQ(tool_strlen(nullptr), 0);
  EXPECT_EQ(tool_strchr(nullptr, 'a'), nullptr);
  EXPECT_EQ(tool_strstr("abc", nullptr), nullptr);
}

TEST(ToolStringTest, ComparisonsPutNullFirst) {
  EXPECT_EQ(tool_strcmp(nullptr, nullptr), 0);
  EXPECT_EQ(tool_strcmp(nullptr, ""), -1);
  EXPECT_EQ(tool_strcmp("", nullptr), 1);
  // Bytes compare as unsigned: 0xff is above 0x01, although as a signed char it would be -1 and
  // come first.
  EXPECT_EQ(tool_strcmp("a\xff", "a\x01"), 1);
  EXPECT_EQ(tool_strcmp("ab", "abc"), -1);
  EXPECT_EQ(tool_stricmp("ABC", "abc"), 0);
  EXPECT_LT(tool_stricmp("ab", "ABC"), 0);
  EXPECT_EQ(tool_strncmp("abcX", "abcY", 3), 0);
  // With -1 a first text that is a prefix of the second counts as equal, whereas tool_strcmp puts
  // "ab" before "abc".
  EXPECT_EQ(tool_strncmp("abc", "abcY", -1), 0);
  EXPECT_EQ(tool_strnicmp("ABc", "abD", 2), 0);
  EXPECT_NE(tool_strnicmp("ABc", "abD", -1), 0);
}

TEST(ToolStringTest, WildcardMatch) {
  struct Case {
    const char* pattern;
    const char* text;
    int ignore_case;
    int want;
  };
  // A single '*' may match nothing, but a second one in a row needs a character, so "**" fails on
  // "" and "a**" on "a". '$' takes the 'b' and '%' the 'x' in their cases, an unclosed '[' stands
  // for itself, and a null pattern matches while a null text does not.
  const Case cases[] = {
      {"a*c", "abbc", 0, 1}, {"a?c", "ac", 0, 0},      {"[xy]z", "yz", 0, 1}, {"[xy]z", "az", 0, 0}, {"*", "", 0, 1},
      {"**", "", 0, 0},      {"ABC", "abc", 0, 0},     {"ABC", "abc", 1, 1},  {"", "", 0, 1},        {"", "a", 0, 0},
      {"a$c", "abc", 0, 1},  {"%.txt", "x.txt", 0, 1}, {"[a", "[a", 0, 1},    {"[XY]z", "yz", 1, 1}, {"a*", "a", 0, 1},
      {"a**", "a", 0, 0},    {nullptr, "x", 0, 1},     {"x", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tool_strmatch(c.pattern, c.text, c.ignore_case), c.want)
        << (c.pattern ? c.pattern : "null") << " / " << (c.text ? c.text : "null");
  }
}

// The match walks pattern and text once: a pattern far longer than any stack holds frames for, and
// one of many wildcards that fails only at its end, are answered at once.
TEST(ToolStringTest, WildcardMatchOfLongPatternsEnds) {
  std::string text(300000, 'a');
  std::string pattern = text;
  // The '?' keeps the pattern from being a plain copy of the text, so a shortcut for equal strings
  // cannot answer.
  pattern[0] = '?';
  EXPECT_EQ(tool_strmatch(pattern.c_str(), text.c_str(), 0), 1);
  pattern.back() = 'b';
  EXPECT_EQ(tool_strmatch(pattern.c_str(), text.c_str(), 0), 0);
  // Forty "a*" can share out 200 letters in a huge number of ways. A matcher that tried them all
  // would not finish before finding that the final 'b' is missing.
  std::string stars;
  for (int i = 0; i < 40; ++i) stars += "a*";
  const std::string many_as(200, 'a');
  EXPECT_EQ(tool_strmatch((stars + "b").c_str(), many_as.c_str(), 0), 0);
  EXPECT_EQ(tool_strmatch((stars + "a").c_str(), many_as.c_str(), 0), 1);
}

TEST(ToolStringTest, SearchAndBrackets) {
  EXPECT_EQ(tool_count_char('a', "banana"), 3);
  // Searching for 0 finds the terminator of "x", yet tool_has_char reports none in an empty
  // string.
  EXPECT_EQ(tool_count_char(0, "x"), 1);
  EXPECT_EQ(tool_count_char('a', nullptr), 0);
  EXPECT_EQ(tool_has_char(0, ""), 0);
  EXPECT_EQ(tool_has_char(0, "x"), 1);
  const char* text = "f(a, [b]) = {c}";
  EXPECT_EQ(tool_find_any(text, "[{"), text + 5);
  EXPECT_EQ(tool_find_last_any(text, "[{"), text + 12);
  EXPECT_EQ(tool_find_any(text, ""), nullptr);
  EXPECT_EQ(tool_bracket_kind('{'), 1);
  EXPECT_EQ(tool_bracket_kind(']'), -1);
  EXPECT_EQ(tool_matching_bracket('('), ')');
  EXPECT_EQ(tool_matching_bracket('x'), 0);
  const char* nested = "(a(b)c)d";
  // The ')' at index 4 closes the inner pair, so the search has to count depth to reach index 6.
  EXPECT_EQ(tool_find_closing('(', ')', nested), nested + 6);
  EXPECT_EQ(tool_find_closing('(', ')', "(a"), nullptr);

  char* open = nullptr;
  char* close = nullptr;
  // The first opening bracket of any kind is taken, here '(' at 1, and the "[b]" inside it is
  // passed over on the way to 8.
  EXPECT_EQ(tool_find_braces(text, &open, &close), 1);
  EXPECT_EQ(open, text + 1);
  EXPECT_EQ(close, text + 8);
  testing::internal::CaptureStdout();
  // An opening bracket without a partner returns 0, leaves close null and prints to stdout, not
  // stderr.
  EXPECT_EQ(tool_find_braces("x(y", &open, &close), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Syntax error (can not find matching brace): \n  'x(y'\n");
  EXPECT_EQ(close, nullptr);
  EXPECT_EQ(tool_find_braces("none", &open, &close), 0);
  EXPECT_EQ(open, nullptr);

  // The text is a(,)"x,\"y",b. The comma at 2 is in brackets and the one at 6 in quotes. The
  // escaped quote at 8 must not end the quoted part, or the quote at 10 would open a new one and
  // hide the comma at 11.
  const char* quoted = "a(,)\"x,\\\"y\",b";
  EXPECT_EQ(tool_find_outside_brackets(quoted, ","), quoted + 11);
  // A bracket that is never closed hides the rest of the text.
  EXPECT_EQ(tool_find_outside_brackets("(a,b", ","), nullptr);
  EXPECT_EQ(tool_find_outside_brackets("a,b", ""), nullptr);
}

TEST(ToolStringTest, TabulatorsEscapesAndReplacements) {
  Heap out;
  // Tab stops lie 8 columns apart: after one character a tab becomes 7 spaces, and after eight it
  // becomes a full 8.
  EXPECT_EQ(tool_change_tabulators_to_spaces("a\tb", &out.s), 1);
  EXPECT_EQ(out.str(), "a       b");
  EXPECT_EQ(tool_change_tabulators_to_spaces("12345678\tb", &out.s), 1);
  EXPECT_EQ(out.str(), "12345678        b");
  testing::internal::CaptureStderr();
  // The input is the string that the output pointer owns, so the call is refused with 0.
  EXPECT_EQ(tool_change_tabulators_to_spaces(out.s, &out.s), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: tool_change_tabulators_to_spaces: string == *tabbed_string!\n");

  Heap escaped;
  // The digit '1' becomes its decimal code 049, the newline becomes \n and the backslash is
  // doubled.
  escaped.s = tool_escape("a1\n\\");
  EXPECT_EQ(escaped.str(), "a\\049\\n\\\\");
  Heap back;
  back.s = tool_unescape(escaped.s);
  EXPECT_EQ(back.str(), "a1\n\\");
  Heap odd;
  // An unknown escape such as \q stays as written, and so does \0, since a zero byte would end the
  // string. \65 is decimal and gives 'A'.
  odd.s = tool_unescape("x\\q\\0y\\65");
  EXPECT_EQ(odd.str(), "x\\q\\0yA");
  EXPECT_EQ(tool_escape(""), nullptr);
  Heap doubled;
  doubled.s = tool_escape_backslashes("a\\b");
  EXPECT_EQ(doubled.str(), "a\\\\b");

  Heap r("aXbX");
  tool_replace(&r.s, "X", "YY");
  EXPECT_EQ(r.str(), "aYYbYY");
  // An empty search text leaves the string alone, as a null one does further down; a null
  // replacement deletes the matches.
  tool_replace(&r.s, "", "Z");
  EXPECT_EQ(r.str(), "aYYbYY");
  tool_replace(&r.s, "YY", "Y");
  EXPECT_EQ(r.str(), "aYbY");
  tool_replace(&r.s, "Y", nullptr);
  EXPECT_EQ(r.str(), "ab");
  tool_replace(&r.s, nullptr, "q");
  EXPECT_EQ(r.str(), "ab");

  // The text is \\server\\dir\file. The pair at the front is kept and the later one becomes a
  // single backslash.
  Heap path("\\\\server\\\\dir\\file");
  tool_collapse_backslashes(&path.s);
  EXPECT_EQ(path.str(), "\\\\server\\dir\\file");
  tool_backslashes_to_slashes(path.s);
  EXPECT_EQ(path.str(), "//server/dir/file");
}

TEST(ToolStringTest, TrimsCutsAndRuns) {
  struct Case {
    const char* text;
    char* (*edit)(char*, int);
    int argument;
    const char* want;
  };
  // For tool_collapse_runs an argument of 0 covers runs of any character, while for tool_trim_back
  // it trims nothing. Cutting more than the length differs by side: tool_cut_front leaves "abc"
  // whole for 4, but tool_cut_back empties it for 9.
  const Case cases[] = {
      {"aabbb", tool_collapse_runs, 0, "ab"},  {"a//b///c", tool_collapse_runs, '/', "a/b/c"},
      {"//a", tool_collapse_runs, '/', "/a"},  {"xxabx", tool_trim_front, 'x', "abx"},
      {"xxabxx", tool_trim_back, 'x', "xxab"}, {"abc", tool_trim_back, 0, "abc"},
      {"abcdef", tool_cut_front, 2, "cdef"},   {"abc", tool_cut_front, 4, "abc"},
      {"abc", tool_cut_front, 3, ""},          {"abcdef", tool_cut_back, 2, "abcd"},
      {"abc", tool_cut_back, 9, ""},           {"a-b-c", tool_remove_char, '-', "abc"},
  };
  for (const Case& c : cases) {
    // The edits write into their argument, so they get a heap copy and not the literal.
    Heap h(c.text);
    EXPECT_STREQ(c.edit(h.s, c.argument), c.want) << c.text;
  }
  Heap h("a.b.c");
  EXPECT_STREQ(tool_replace_char(h.s, '.', '/'), "a/b/c");
}

// Runs either tokenizer to its end. The first call gets the text and the later ones get the state
// that the previous call stored.
std::vector<std::string> tokens(char* (*next)(char*, const char*, char**, char*), const char* text,
                                std::string* delimiters_seen = nullptr) {
  // The tokens point into this copy, so they are turned into strings before it is freed.
  Heap copy(text);
  std::vector<std::string> out;
  char* state = nullptr;
  char delimiter = 'x';
  for (char* t = next(copy.s, ",;", &state, &delimiter); t != nullptr; t = next(state, ",;", &state, &delimiter)) {
    out.emplace_back(t);
    // A delimiter of 0 marks the token that ended with the text; it is recorded as '0' to be
    // readable.
    if (delimiters_seen != nullptr) delimiters_seen->push_back(delimiter == 0 ? '0' : delimiter);
  }
  return out;
}

TEST(ToolStringTest, Tokenizers) {
  std::string seen;
  // tool_strsep keeps the empty token between two delimiters and finds one empty token in "",
  // while tool_strtok skips both.
  EXPECT_EQ(tokens(tool_strsep, "a,,b", &seen), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(seen, ",,0");
  EXPECT_EQ(tokens(tool_strtok, "a,,b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(tokens(tool_strtok, ",;,"), std::vector<std::string>{});
  EXPECT_EQ(tokens(tool_strsep, ""), std::vector<std::string>{""});
  // A state that holds this marker ends the walk, even though the text passed with it still has a
  // token.
  char* state = tool_token_exhausted();
  char text[] = "a";
  EXPECT_EQ(tool_strsep(text, ",", &state, nullptr), nullptr);

  std::vector<std::string> visited;
  EXPECT_EQ(tool_for_each_token(
                " x  y ", " ",
                [](const char* token, void* user) {
                  static_cast<std::vector<std::string>*>(user)->emplace_back(token);
                  return 1;
                },
                &visited),
            1);
  EXPECT_EQ(visited, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(tool_for_each_token("x", " ", nullptr, nullptr), 0);

  Heap mapped;
  // The callback returns a new heap string per token, which the second callback releases. The
  // pieces are joined without the delimiter.
  mapped.s = tool_map_tokens(
      "a b", " ", [](const char* token, void*) { return tool_strdup((std::string("<") + token + ">").c_str()); },
      [](char** text) { tool_strfree(text); }, nullptr);
  EXPECT_EQ(mapped.str(), "<a><b>");
}

// Null means that the name is unknown, which makes the substitution leave the text as it was.
char* home_only(const char* name, void*) { return std::string(name) == "HOME" ? tool_strdup("/h") : nullptr; }
void release_text(char** text) { tool_strfree(text); }

TEST(ToolStringTest, SubstituteReplacesKnownNames) {
  struct Case {
    const char* text;
    const char* want;
  };
  // An unknown name keeps its percent signs, and a single '%' without a partner is ordinary text.
  const Case cases[] = {
      {"%HOME%/x", "/h/x"}, {"%NAME%/x", "%NAME%/x"}, {"a%HOME%b%HOME%", "a/hb/h"}, {"50% off", "50% off"}, {"", ""}};
  for (const Case& c : cases) {
    Heap h;
    h.s = tool_substitute_percent(c.text, home_only, release_text);
    EXPECT_EQ(h.str(), c.want) << c.text;
  }
  // Without a lookup function or without text there is no result, in contrast to "", which gives
  // an empty string.
  EXPECT_EQ(tool_substitute_percent("x", nullptr, nullptr), nullptr);
  EXPECT_EQ(tool_substitute_percent(nullptr, home_only, nullptr), nullptr);
  Heap braces;
  braces.s = tool_substitute("${HOME}/y", "${", "}", home_only, release_text, nullptr);
  EXPECT_EQ(braces.str(), "/h/y");
}

}  // namespace
