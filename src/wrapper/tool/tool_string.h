#pragma once
// Heap strings of the tool library: NUL-terminated byte strings made by the tool memory functions.
// Functions taking the address of a string may reallocate or free it and store the new pointer (or
// null) back. Every function accepts null texts and answers as stated; nothing throws. Messages go
// to the standard error stream. The sprintf scratch buffer is process-wide (one thread at a time).

#include <cstdarg>

// ---- Core ----
char* tool_strdup(const char* text);
// Null text frees the string; otherwise the string becomes a copy of the text. Answers the string.
char* tool_strcpy(char** to, const char* from);
char* tool_strcat(char** to, const char* from);
// The first `count` characters (negative: all) copied or appended; the result is always terminated.
char* tool_strncpy(char** to, const char* from, int count);
char* tool_strncat(char** to, const char* from, int count);
int tool_strfree(char** text);
// The format is a printf format that the calling code wrote: never text that came from elsewhere
// (pass such text as a "%s" argument). The compiler checks the formats of the variadic form.
char* tool_sprintf(char** to, const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
char* tool_sprintf_variadic(char** to, const char* format, ...) __attribute__((format(printf, 2, 3)));
char* tool_strrev(char* text);
char* tool_strrot13(char* text);
char* tool_strupr(char* text);
char* tool_strlwr(char* text);
int tool_strlen(const char* text);
char* tool_strchr(const char* text, int character);
char* tool_strrchr(const char* text, int character);
char* tool_strstr(const char* text, const char* pattern);
// A negative position counts from the end (-1 is the last character); 0 when out of range.
int tool_char_at(const char* text, int position);
int tool_set_char_at(char* text, int position, int character);

// ---- Comparison: a null text sorts before any text, two nulls are equal ----
int tool_strcmp(const char* a, const char* b);
int tool_stricmp(const char* a, const char* b);
// A negative count means the length of the first text.
int tool_strncmp(const char* a, const char* b, int count);
int tool_strnicmp(const char* a, const char* b, int count);
// Wildcards: "*" and "%" any run, "$" and "?" one character, "[...]" one of a class (no ranges).
int tool_strmatch(const char* pattern, const char* text, int ignore_case);

// ---- Search and brackets ----
int tool_count_char(int character, const char* text);
int tool_has_char(int character, const char* text);
char* tool_find_any(const char* text, const char* set);
char* tool_find_last_any(const char* text, const char* set);
int tool_bracket_kind(int character);
int tool_matching_bracket(int character);
char* tool_find_closing(int opening, int closing, const char* text);
int tool_find_braces(const char* text, char** opening, char** closing);
// First character of the set outside brackets and double-quoted runs.
char* tool_find_outside_brackets(const char* text, const char* set);

// ---- Edits and conversions ----
int tool_change_tabulators_to_spaces(const char* text, char** result);
char* tool_unescape(const char* text);
char* tool_escape(const char* text);
char* tool_escape_backslashes(const char* text);
char* tool_replace_char(char* text, int from, int to);
char* tool_remove_char(char* text, int character);
char* tool_slashes_to_backslashes(char* text);
char* tool_backslashes_to_slashes(char* text);
char* tool_replace(char** text, const char* pattern, const char* replacement);
char* tool_collapse_backslashes(char** text);
char* tool_cut_front(char* text, int count);
char* tool_cut_back(char* text, int count);
char* tool_trim_front(char* text, int character);
char* tool_trim_back(char* text, int character);
char* tool_collapse_runs(char* text, int character);

// ---- Tokens ----
// Marks a tokenizer state with no token left.
char* tool_token_exhausted();
// Next token starting at `text` (empty tokens included); *state receives where the next call starts
// (pass it as the next text). The delimiter found is written to *delimiter (0 at the end).
char* tool_strsep(char* text, const char* delimiters, char** state, char* delimiter);
// The same, skipping empty tokens; null when no token is left.
char* tool_strtok(char* text, const char* delimiters, char** state, char* delimiter);

using tool_token_f = int (*)(const char* token, void* user);
using tool_token_map_f = char* (*)(const char* token, void* user);
using tool_text_release_f = void (*)(char** text);

int tool_for_each_token(const char* text, const char* delimiters, tool_token_f function, void* user);
char* tool_map_tokens(const char* text, const char* delimiters, tool_token_map_f function, tool_text_release_f release,
                      void* user);
// Replaces every name between the marks by the function's answer; unknown names stay as they were.
char* tool_substitute(const char* text, const char* opening, const char* closing, tool_token_map_f function,
                      tool_text_release_f release, void* user);
char* tool_substitute_percent(const char* text, tool_token_map_f function, tool_text_release_f release);
