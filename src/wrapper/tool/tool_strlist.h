#pragma once
// Text lists of the tool library (plain and keyed by an integer), number texts, character names, the
// natural comparison that orders embedded numbers by value, bounded copies into fixed buffers, bit
// strings and null-safe memory blocks. The number-text buffers and the swap scratch block are
// process-wide: each call overwrites them and they are for one thread at a time.

#include <cstddef>

// Growable list of heap-string copies. The array starts with 10 slots and grows to count + 11 slots
// whenever an addition finds count + 1 a multiple of 10.
struct tool_strlist {
  int count;
  char** texts;
};

struct tool_keylist {
  int count;
  int* keys;  // in step with texts
  char** texts;
};

// ---- Text lists ----
// Adds a copy; 0 for a missing list or text, and 0 with the list unchanged when memory runs out.
int tool_strlist_add(tool_strlist* list, const char* text);
int tool_strlist_clear(tool_strlist* list);
int tool_strlist_append(tool_strlist* list, const tool_strlist* other);
int tool_strlist_sort(tool_strlist* list);
int tool_strlist_sort_natural(tool_strlist* list);
int tool_strlist_contains(const tool_strlist* list, const char* text);
int tool_strlist_index(const tool_strlist* list, const char* text);
// Keeps only the texts that do not occur within `text`.
int tool_strlist_remove_found_in(tool_strlist* list, const char* text);
int tool_strlist_remove_found_in_all(tool_strlist* list, const tool_strlist* texts);
// Clears the list, then adds every non-empty token of the text.
int tool_split(const char* text, const char* delimiters, tool_strlist* list);
int tool_split_add(const char* token, void* list);
int tool_keylist_add(tool_keylist* list, int key, const char* text);
// Mode 1: some entry has the key; 2: some entry has the text; other: one entry has both.
int tool_keylist_contains(const tool_keylist* list, int key, const char* text, int mode);
int tool_keylist_clear(tool_keylist* list);
int tool_keylist_append(tool_keylist* list, const tool_keylist* other);

// ---- Comparison ----
// The signed decimal numbers at the front of the two texts, compared by value (-1, 0, 1) at any
// length; leading zeros do not count, a text with no digits is zero. Null is below any text.
int tool_compare_numbers(const char* a, const char* b);
// Natural order: runs of digits compare by value ("file2" < "file10"); answers -1, 0 or 1.
int tool_strcmp_natural(const char* a, const char* b);
int tool_stricmp_natural(const char* a, const char* b);
// For sorting arrays of text pointers (addresses of two elements).
int tool_compare_items(const void* a, const void* b);
int tool_compare_items_natural(const void* a, const void* b);
int tool_compare_items_natural_nocase(const void* a, const void* b);

// ---- Numbers and characters ----
// "0x..." in hexadecimal, anything else in decimal; 0 for null, empty or unreadable texts.
int tool_parse_int(const char* text);
const char* tool_int_text(int value);
// Formats with an integer format of one conversion, width and precision at most 100 ("%d" for null
// or an unsuitable format), in a static 200-byte buffer; text beyond it is cut off.
const char* tool_int_format(const char* format, int value);
double tool_parse_double(const char* text);
// "%.*f" with `most` digits (at most 100), trailing zeros dropped down to `least` digits, then a
// trailing point. Every double is written in full.
const char* tool_double_text(int least, int most, double value);
// Formats with a floating format of one conversion, width and precision at most 100, containing "f",
// else "%.3f". The number is always written in full; text around it beyond 200 bytes is cut off.
const char* tool_double_format(const char* format, double value);
char tool_char_from_name(const char* name, char default_character);
int tool_is_digit(int character);
// Counts the runs of characters of `set`; stores up to `count` of their values (first five
// characters of each run) when `values` is given. 0 without a value array.
int tool_extract_ints(const char* text, const char* set, int count, int* values);

// ---- Fixed buffers, bits and memory blocks ----
int tool_strncpy_fixed(char* buffer, const char* text, int size);
int tool_strncat_fixed(char* buffer, const char* text, int size);
// Bit i is bit i mod 8 of byte i / 8, least significant first.
void tool_print_bits(const char* label, int count, const unsigned char* bytes);
unsigned char* tool_reverse_bits(int count, unsigned char* bytes);
void* tool_memmove(void* destination, const void* source, std::size_t length);
void* tool_memcpy(void* destination, const void* source, std::size_t length);
void* tool_memdup(const void* source, int length);
int tool_memcmp(const void* a, const void* b, std::size_t length);
void tool_memswap(void* a, void* b, std::size_t length);
