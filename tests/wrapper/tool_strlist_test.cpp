// Text lists, natural comparison, number texts, fixed buffers, bits and memory blocks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "wrapper/tool/tool_memory.h"
#include "wrapper/tool/tool_strlist.h"

namespace {

// Checks lists that own copies of their texts, comparison of texts by the numbers inside them,
// conversion between numbers and text, and helpers for fixed buffers, bits and memory blocks.
// Lists start as a zero count with null arrays, grow through their add functions and are cleared
// by the test that filled them. Formatted numbers come back as pointers that the tests read at
// once and do not free. Tables of cases carry most of the checks, with the failing input added to
// the message.
std::vector<std::string> texts(const tool_strlist& list) {
  // An empty list gives a range of length zero, so its null array is not read.
  return std::vector<std::string>(list.texts, list.texts + list.count);
}

TEST(ToolTextListTest, AddsCopiesAndGrowsPastEverySlotBoundary) {
  // A zero count with a null array is the valid empty state and has to be in place before the
  // first add.
  tool_strlist list{0, nullptr};
  std::vector<std::string> want;
  for (int i = 0; i < 35; ++i) {
    // This string dies at the end of each round, so the list can pass the later check only with
    // copies of its own.
    const std::string t = "t" + std::to_string(i);
    ASSERT_EQ(tool_strlist_add(&list, t.c_str()), 1);
    want.push_back(t);
  }
  EXPECT_EQ(texts(list), want);  // the sanitizer reports any write past the array
  EXPECT_EQ(tool_strlist_index(&list, "t20"), 20);
  EXPECT_EQ(tool_strlist_index(&list, "t99"), -1);
  EXPECT_EQ(tool_strlist_contains(&list, "t3"), 1);
  EXPECT_EQ(tool_strlist_contains(&list, nullptr), 0);
  EXPECT_EQ(tool_strlist_add(&list, nullptr), 0);
  EXPECT_EQ(tool_strlist_add(nullptr, "x"), 0);
  EXPECT_EQ(tool_strlist_clear(&list), 1);
  EXPECT_EQ(list.count, 0);
  // A cleared list grows again from nothing.
  EXPECT_EQ(tool_strlist_add(&list, "again"), 1);
  tool_strlist other{0, nullptr};
  tool_strlist_add(&other, "b");
  // The entries are copied, which is why both lists are cleared separately at the end.
  EXPECT_EQ(tool_strlist_append(&list, &other), 1);
  // Appending a list to itself must add just the two entries it had at the start. A loop that
  // followed the growing count would not end.
  EXPECT_EQ(tool_strlist_append(&list, &list), 1);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"again", "b", "again", "b"}));
  tool_strlist_clear(&list);
  tool_strlist_clear(&other);
}

TEST(ToolTextListTest, SortsPlainAndNatural) {
  tool_strlist list{0, nullptr};
  for (const char* t : {"file10", "file2", "File3", "file1"}) tool_strlist_add(&list, t);
  tool_strlist_sort(&list);
  // Byte order puts 'F' before 'f', and "file10" before "file2" because '1' is below '2'.
  EXPECT_EQ(texts(list), (std::vector<std::string>{"File3", "file1", "file10", "file2"}));
  tool_strlist_sort_natural(&list);
  // The digits now count as numbers, so 10 follows 2, but upper case still comes first.
  EXPECT_EQ(texts(list), (std::vector<std::string>{"File3", "file1", "file2", "file10"}));
  tool_strlist_clear(&list);
}

TEST(ToolTextListTest, RemoveFoundInAndSplit) {
  tool_strlist list{0, nullptr};
  tool_strlist_add(&list, "ab");
  tool_strlist_add(&list, "cd");
  // The entry is looked for inside the given text, not the other way round: "ab" occurs in
  // "xxabyy" and goes, "cd" does not and stays.
  EXPECT_EQ(tool_strlist_remove_found_in(&list, "xxabyy"), 1);
  EXPECT_EQ(texts(list), std::vector<std::string>{"cd"});
  // A null text contains nothing, so the call succeeds and removes nothing.
  EXPECT_EQ(tool_strlist_remove_found_in(&list, nullptr), 1);
  EXPECT_EQ(texts(list), std::vector<std::string>{"cd"});
  tool_strlist patterns{0, nullptr};
  tool_strlist_add(&patterns, "zz");
  tool_strlist_add(&patterns, "acde");
  // One matching pattern is enough: "cd" is not in "zz" but is in "acde".
  EXPECT_EQ(tool_strlist_remove_found_in_all(&list, &patterns), 1);
  EXPECT_EQ(list.count, 0);

  // Both the comma and the space separate on their own, and empty pieces are dropped, so ",," and
  // the outer spaces add no entries.
  EXPECT_EQ(tool_split(" a, b,,c ", ", ", &list), 1);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"a", "b", "c"}));
  // Splitting null still succeeds and leaves the list empty, so the three earlier entries are
  // gone.
  EXPECT_EQ(tool_split(nullptr, ",", &list), 1);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(tool_split("a", ",", nullptr), 0);
  tool_strlist_clear(&list);
  tool_strlist_clear(&patterns);
}

TEST(ToolTextListTest, KeyedListModes) {
  // The keys and texts are parallel arrays: entry i is keys[i] with texts[i].
  tool_keylist list{0, nullptr, nullptr};
  for (int i = 0; i < 12; ++i) ASSERT_EQ(tool_keylist_add(&list, i, ("v" + std::to_string(i)).c_str()), 1);
  struct Case {
    int key;
    const char* text;
    int mode;
    int want;
  };
  // Mode 1 looks at the key alone and mode 2 at the text alone. Mode 3 needs both in one entry:
  // key 3 and text "v4" each exist, but in different entries, so the answer is 0.
  const Case cases[] = {{3, "zz", 1, 1},  {99, "v3", 2, 1},  {3, "v4", 3, 0},   {3, "v3", 3, 1},
                        {99, "zz", 1, 0}, {11, "v11", 0, 1}, {3, nullptr, 2, 0}};
  for (const Case& c : cases) EXPECT_EQ(tool_keylist_contains(&list, c.key, c.text, c.mode), c.want) << c.key;
  tool_keylist copy{0, nullptr, nullptr};
  EXPECT_EQ(tool_keylist_append(&copy, &list), 1);
  EXPECT_EQ(copy.count, 12);
  // The last entry is checked because it shows that the copy ran to its end in both arrays.
  EXPECT_EQ(copy.keys[11], 11);
  EXPECT_STREQ(copy.texts[11], "v11");
  EXPECT_EQ(tool_keylist_add(&list, 1, nullptr), 0);
  tool_keylist_clear(&list);
  tool_keylist_clear(&copy);
  // A cleared list can still be queried and simply contains nothing.
  EXPECT_EQ(tool_keylist_contains(&list, 1, "v1", 1), 0);
}

TEST(ToolNaturalCompareTest, OrdersEmbeddedNumbersByValue) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // Null sorts before any text and equals another null. Equal numbers pass the decision on to what
  // follows, as in "a10b" and "a10c", and a text that ends first comes first. Results are exactly
  // -1, 0 or 1.
  const Case cases[] = {
      {"file2", "file10", -1}, {"file10", "file2", 1}, {"a", "ab", -1},   {"ab", "a", 1},
      {"x9", "x9", 0},         {nullptr, "a", -1},     {"a", nullptr, 1}, {nullptr, nullptr, 0},
      {"a10b", "a10c", -1},    {"B", "a", -1},         {"7", "x", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tool_strcmp_natural(c.a, c.b), c.want) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
  }
  // Ignoring case turns "B" against "a" around, which the case-sensitive table above puts at -1.
  EXPECT_EQ(tool_stricmp_natural("FILE2", "file10"), -1);
  EXPECT_EQ(tool_stricmp_natural("B", "a"), 1);

  EXPECT_EQ(tool_compare_numbers("123", "-5"), 1);
  EXPECT_EQ(tool_compare_numbers("1234567890", "999999999"), 1);
  EXPECT_EQ(tool_compare_numbers("999999999", "1234567890"), -1);
  EXPECT_EQ(tool_compare_numbers("1234567891", "1234567890"), 1);
  // Only the number at the front counts, so the trailing 'x' makes no difference.
  EXPECT_EQ(tool_compare_numbers("-3", "-3x"), 0);
  EXPECT_EQ(tool_compare_numbers(nullptr, "1"), -1);

  // These comparisons receive the addresses of array elements, as qsort passes them, and so must
  // read through one more pointer to reach the text.
  const char* items[] = {"b", "a"};
  EXPECT_EQ(tool_compare_items(&items[0], &items[1]), 1);
  EXPECT_EQ(tool_compare_items_natural(nullptr, &items[1]), -1);
  EXPECT_EQ(tool_compare_items_natural_nocase(&items[1], &items[1]), 0);
}

// Numbers at the front of texts compare by value at every length and sign; each pair is also
// checked the other way round.
TEST(ToolNaturalCompareTest, NumbersCompareByValueWhateverTheirSignAndLength) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // The twenty-digit pair exceeds 64-bit integers, and both numbers round to the same double, so
  // neither conversion could tell them apart.
  const Case cases[] = {
      {"-1000000000", "-2000000000", 1},  // ten digits, negative: the smaller magnitude is larger
      {"-1000000000", "5", -1},           // a ten-digit negative is below a one-digit positive
      {"-1000000000", "-5", -1},
      {"-12", "-5", -1},
      {"-0", "0", 0},
      {"-", "0", 0},            // a sign without digits is zero
      {"0000000001", "5", -1},  // leading zeros do not count as digits
      {"007", "7", 0},
      {"12345678901", "9999999999", 1},  // beyond ten digits the value still decides
      {"-12345678901", "-9999999999", -1},
      {"99999999999999999999", "100000000000000000000", -1},
      {"x", "-1", 1},  // no number is zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tool_compare_numbers(c.a, c.b), c.want) << c.a << " / " << c.b;
    // Swapping the arguments must flip the sign, and 0 stays 0.
    EXPECT_EQ(tool_compare_numbers(c.b, c.a), -c.want) << c.b << " / " << c.a;
  }
}

TEST(ToolNumberTextTest, ParsesAndFormats) {
  struct IntCase {
    const char* text;
    int want;
  };
  // Parsing stops at the first character that does not fit, so "12abc" is 12 and a prefix without
  // digits, "0x", is 0. A value too large for int is held at 2147483647.
  const IntCase ints[] = {{"0x1F", 31}, {"12abc", 12}, {"abc", 0}, {"", 0},   {nullptr, 0},
                          {"-7", -7},   {"0X10", 16},  {"o17", 0}, {"0x", 0}, {"99999999999", 2147483647}};
  for (const IntCase& c : ints) EXPECT_EQ(tool_parse_int(c.text), c.want) << (c.text ? c.text : "null");

  EXPECT_STREQ(tool_int_text(-42), "-42");
  EXPECT_STREQ(tool_int_format("[%04d]", 7), "[0007]");
  EXPECT_STREQ(tool_int_format(nullptr, 7), "7");
  // A format that would read arguments that are not there falls back to "%d".
  EXPECT_STREQ(tool_int_format("%s", 7), "7");
  EXPECT_STREQ(tool_int_format("%d %d", 7), "7");

  EXPECT_EQ(tool_parse_double("2.5e1"), 25.0);
  EXPECT_EQ(tool_parse_double("x"), 0.0);
  EXPECT_EQ(tool_parse_double(nullptr), 0.0);

  struct DoubleCase {
    int least, most;
    double value;
    const char* want;
  };
  // The value is rounded to the larger number of decimals, then trailing zeros are dropped down to
  // the smaller one. With 2 and 4, 1.0 goes from "1.0000" to "1.00". With 0 and 2, 3.0 loses its
  // decimal point as well.
  const DoubleCase doubles[] = {{1, 4, 2.5, "2.5"},     {0, 2, 3.0, "3"}, {2, 4, 1.0, "1.00"},
                                {0, 3, 0.125, "0.125"}, {0, 0, 7.6, "8"}, {0, 2, -0.5, "-0.5"}};
  for (const DoubleCase& c : doubles) EXPECT_STREQ(tool_double_text(c.least, c.most, c.value), c.want) << c.value;
  // Large values are written in full at the largest precision: the text reads back as the value.
  for (const double large : {1e300, -std::numeric_limits<double>::max()}) {
    const char* const text = tool_double_text(0, 500, large);
    // Comparing doubles exactly is intended, as the full decimal text has to read back as the very
    // same value.
    EXPECT_EQ(std::strtod(text, nullptr), large) << text;
    EXPECT_EQ(std::strchr(text, '.'), nullptr) << "the zero decimals are dropped";
  }
  // With at least 100 decimals the zeros are kept, which makes this the longer text for the same
  // value.
  EXPECT_EQ(std::strtod(tool_double_text(100, 100, -std::numeric_limits<double>::max()), nullptr),
            -std::numeric_limits<double>::max());

  // 2.25 is exact in binary and lies halfway between 2.2 and 2.3, so printf rounding goes to the
  // even digit.
  EXPECT_STREQ(tool_double_format("%.1f mm", 2.25), "2.2 mm");
  // %g is not accepted here, and the default writes three decimals.
  EXPECT_STREQ(tool_double_format("%g", 2.25), "2.250");
  EXPECT_STREQ(tool_double_format("%s f", 2.25), "2.250");
  EXPECT_STREQ(tool_double_format(nullptr, 1.0), "1.000");
}

// The number formats take the caller's format only when it formats one value within bounds: a
// field wider or more precise than 100 falls back to the default, the largest field of the largest
// double is written whole, and literal text beyond the buffer is cut with the text terminated.
TEST(ToolNumberTextTest, NumberFormatsStayWithinTheirBuffers) {
  EXPECT_STREQ(tool_int_format("%101d", 7), "7");
  EXPECT_STREQ(tool_int_format("%.101d", 7), "7");
  // A width of exactly 100 is still accepted: 99 spaces and the digit.
  EXPECT_STREQ(tool_int_format("%100d", 7), (std::string(99, ' ') + "7").c_str());
  EXPECT_STREQ(tool_double_format("%.101f", 2.0), "2.000");
  EXPECT_STREQ(tool_double_format("%1000f", 2.0), "2.000");
  const double largest = -std::numeric_limits<double>::max();
  const char* const whole = tool_double_format("%100.100f", largest);
  EXPECT_EQ(std::strtod(whole, nullptr), largest);
  // The sign, 309 digits before the point, the point itself and 100 decimals make 411 characters.
  EXPECT_EQ(std::strlen(whole), 1u + 309u + 1u + 100u);
  // Literal text around an integer is cut at the end of the 200-byte buffer.
  const std::string long_text = "%d" + std::string(300, 'x');
  const char* const cut = tool_int_format(long_text.c_str(), 5);
  // The full text would have 301 characters, '5' and 300 times 'x'. The buffer keeps 199 and the
  // terminator.
  EXPECT_EQ(std::strlen(cut), 199u);
  EXPECT_EQ(cut[0], '5');
  // Conversions that would read arguments never given are not taken from the caller's text.
  for (const char* format : {"%n", "%s%f", "%f%%%f", "%*f", "%Lf", "%.*f"})
    EXPECT_STREQ(tool_double_format(format, 1.5), "1.500") << format;
  // %*d would take a further int for its width, and %ld would read a long where an int was passed.
  for (const char* format : {"%n", "%p", "%*d", "%ld", "%d%d"}) EXPECT_STREQ(tool_int_format(format, 3), "3") << format;
}

TEST(ToolNumberTextTest, CharactersFromNames) {
  struct Case {
    const char* name;
    unsigned char want;
  };
  // "none" in either case and null give the fallback '#'. "PHI" and "phi" give the Latin-1 letters
  // 0xD8 and 0xF8, but the mixed "Phi" is no known name and yields its first character. The number
  // after "unicode:" may be hexadecimal, while "\66" is decimal and gives 'B'.
  const Case cases[] = {{"none", '#'},  {"NONE", '#'},         {"x", 'x'},    {"PHI", 0xD8}, {"phi", 0xF8},
                        {nullptr, '#'}, {"unicode:0x41", 'A'}, {"\\66", 'B'}, {"Phi", 'P'},  {"unicode", 'u'}};
  for (const Case& c : cases) {
    // Where char is signed, 0xD8 would be negative and differ from the expected value without this
    // cast.
    EXPECT_EQ(static_cast<unsigned char>(tool_char_from_name(c.name, '#')), c.want) << (c.name ? c.name : "null");
  }
  EXPECT_EQ(tool_is_digit('0'), 1);
  EXPECT_EQ(tool_is_digit('a'), 0);
}

TEST(ToolNumberTextTest, ExtractIntegers) {
  int values[5] = {};
  // The second text lists the characters that belong to a number; anything else, here the comma,
  // ends a run.
  EXPECT_EQ(tool_extract_ints("10,20,30", "0123456789", 5, values), 3);
  EXPECT_EQ(values[0], 10);
  EXPECT_EQ(values[1], 20);
  EXPECT_EQ(values[2], 30);
  int two[2] = {};
  // The return value can exceed the room in the array, so a caller has to limit its reading to the
  // smaller of the two.
  EXPECT_EQ(tool_extract_ints("1 2 3", "0123456789", 2, two), 3) << "runs counted beyond the room";
  EXPECT_EQ(two[1], 2);
  int one[1] = {};
  // The two digits beyond the first five are dropped with their run and do not count as a second
  // one.
  EXPECT_EQ(tool_extract_ints("1234567", "0123456789", 1, one), 1);
  EXPECT_EQ(one[0], 12345) << "the first five characters";
  EXPECT_EQ(tool_extract_ints("1,2", "0123456789", 5, nullptr), 0);
  EXPECT_EQ(tool_extract_ints("", "0", 5, values), 0);
}

TEST(ToolBufferTest, FixedCopiesStayTerminated) {
  // Filled without zeros up to the last byte, so a copy that forgot its terminator would show
  // leftover letters.
  char buffer[6] = "zzzzz";
  // The size is that of the whole buffer including the terminator, so 6 leaves room for five
  // characters.
  EXPECT_EQ(tool_strncpy_fixed(buffer, "abcdefgh", 6), 1);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(tool_strncpy_fixed(buffer, "ab", 6), 1);
  // The limit is again the whole buffer and not the space left: "ab" takes three more characters,
  // and the full buffer then takes none, still returning 1.
  EXPECT_EQ(tool_strncat_fixed(buffer, "cdefg", 6), 1);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(tool_strncat_fixed(buffer, "x", 6), 1);
  EXPECT_STREQ(buffer, "abcde");
  // A null source empties the buffer and succeeds, while a null destination returns 0.
  EXPECT_EQ(tool_strncpy_fixed(buffer, nullptr, 6), 1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(tool_strncpy_fixed(nullptr, "a", 6), 0);
  EXPECT_EQ(tool_strncat_fixed(nullptr, "a", 6), 0);
}

TEST(ToolBufferTest, BitsAndBlocks) {
  const unsigned char five = 0x05;
  testing::internal::CaptureStdout();
  // Bits are printed from the lowest up: 5 is binary 0101, so four bits read "1010". A null label
  // prints nothing in front.
  tool_print_bits(nullptr, 4, &five);
  tool_print_bits("b:", 3, &five);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1010\nb:101\n");
  unsigned char bits[2] = {0x01, 0x00};
  // Among 12 bits, bit 0 trades places with bit 11, which is bit 3 of the second byte, hence 0x08.
  tool_reverse_bits(12, bits);
  EXPECT_EQ(bits[0], 0x00);
  EXPECT_EQ(bits[1], 0x08);

  EXPECT_EQ(tool_memcmp(nullptr, "a", 1), -1);
  EXPECT_EQ(tool_memcmp(nullptr, nullptr, 1), 0);
  EXPECT_EQ(tool_memcmp("a", nullptr, 1), 1);
  // Only the sign is checked for differing bytes, unlike the exact values for null blocks.
  EXPECT_EQ(tool_memcmp("ab", "ac", 2) < 0, true);
  EXPECT_EQ(tool_memcpy(nullptr, "a", 1), nullptr);
  EXPECT_EQ(tool_memdup("a", 0), nullptr);

  std::vector<char> a(2000, 'a'), b(2000, 'b');
  tool_memswap(a.data(), b.data(), a.size());
  // The last byte shows that the swap covered all 2000 bytes and did not stop at some inner block
  // size.
  EXPECT_EQ(a[1999], 'b');
  EXPECT_EQ(b[0], 'a');
  char x[3] = "xy", y[3] = "uv";
  tool_memswap(x, y, 2);
  // A null partner leaves x as the previous swap made it.
  tool_memswap(x, nullptr, 2);
  EXPECT_STREQ(x, "uv");
  EXPECT_STREQ(y, "xy");
  // The length of 4 includes the terminator, without which the copy could not be compared as a
  // string.
  void* copy = tool_memdup("abc", 4);
  EXPECT_STREQ(static_cast<char*>(copy), "abc");
  tool_memmove(copy, "xyz", 4);
  EXPECT_STREQ(static_cast<char*>(copy), "xyz");
  // The duplicate belongs to the caller and is released with tool_free.
  tool_free(copy, "test", __LINE__);
}

}  // namespace
