/*
 * Exercises R8K_string through its public operations: buffer growth and release, formatting,
 * comparison, editing, searching, concatenation and copying out. Tests build their own strings and
 * share no state, so they can run in any order. Results are mostly read back through text_of as a
 * std::string, while length, capacity, owns_buffer and the c_str pointer reveal what happened to
 * the storage. Several cases pass a string its own text, where the source can move or be
 * overwritten during the call.
 */
#include "interface/string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies by length rather than up to the first NUL, so a wrong length or a stray embedded NUL
// makes the comparison fail.
std::string text_of(const R8K_string& s) { return std::string(s.c_str(), s.length()); }

TEST(StringTest, DefaultStringOwnsNothingAndReadsEmpty) {
  R8K_string s;
  EXPECT_EQ(s.length(), 0u);
  EXPECT_FALSE(s.owns_buffer());
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_TRUE(s.is_empty());
}

TEST(StringTest, GrowthRoundsCapacityToNOr7AndNeverShrinks) {
  struct Case {
    std::uint64_t length, capacity;
  };
  // The expected capacity is length | 7: 1 gives 7, 9 gives 15 and 16 gives 23. It counts
  // characters without the terminator, which is why seven characters still fit in a capacity of 7
  // below.
  for (const Case& c : {Case{1, 7}, Case{9, 15}, Case{16, 23}}) {
    R8K_string s;
    s.resize(c.length);
    EXPECT_EQ(s.capacity(), c.capacity) << c.length;
    EXPECT_EQ(s.c_str()[c.length], '\0');
  }
  R8K_string s;
  s.resize(16);
  s.resize(3);
  EXPECT_EQ(s.capacity(), 23u);  // not shrunk while non-empty
  s.resize(0);
  EXPECT_FALSE(s.owns_buffer());
  EXPECT_EQ(s.capacity(), 0u);
  // Appends reallocate only past the capacity.
  R8K_string t("abcdef");
  // An unchanged pointer shows that the seventh character went into the existing buffer; the
  // eighth exceeds 7 and moves the capacity to 8 | 7 = 15.
  const char* before = t.c_str();
  t.append('g');
  EXPECT_EQ(t.c_str(), before);
  EXPECT_EQ(t.capacity(), 7u);
  t.append('h');
  EXPECT_EQ(t.capacity(), 15u);
  EXPECT_EQ(text_of(t), "abcdefgh");
}

TEST(StringTest, FormattedTextOnStackAndHeapPaths) {
  const std::string chunk(1023, 'x');
  R8K_string s;
  s.append_format("%s", chunk.c_str());
  // The second append has to continue at index 1023, over the old terminator, giving 2 * 1023 =
  // 2046.
  s.append_format("%s", chunk.c_str());
  EXPECT_EQ(s.length(), 2046u);

  R8K_string t("ab");
  const std::string big(5000, 'y');
  t.append_format("%s", big.c_str());
  EXPECT_EQ(t.length(), 5002u);
  EXPECT_EQ(text_of(t).substr(0, 3), "aby");

  t.assign_format("%d-%s", 7, "z");
  EXPECT_EQ(text_of(t), "7-z");
}

TEST(StringTest, EmptyFormattedTextKeepsAppendAndEmptiesAssign) {
  R8K_string s("ab");
  s.append_format("%s", "");
  EXPECT_EQ(text_of(s), "ab");
  s.assign_format("%s", "");
  EXPECT_EQ(text_of(s), "");
  EXPECT_FALSE(s.owns_buffer());
}

// Formatted texts of 1 MiB or more used to empty the whole string.
TEST(StringTest, FormattedTextOfOneMebibyteOrMoreIsKept) {
  const std::string huge(1 << 20, 'q');
  R8K_string s("keep");
  s.append_format("%s!", huge.c_str());
  // Stops the test on a wrong length, because with an empty string the index length() - 1 below
  // would wrap around.
  ASSERT_EQ(s.length(), 4u + (1u << 20) + 1u);
  EXPECT_EQ(text_of(s).substr(0, 5), "keepq");
  EXPECT_EQ(s.c_str()[s.length() - 1], '!');

  R8K_string t("old");
  t.assign_format("%s", huge.c_str());
  EXPECT_EQ(t.length(), 1u << 20);
  EXPECT_EQ(t.c_str()[0], 'q');
}

TEST(StringTest, FormattingAndAppendingFromItselfAreSafe) {
  R8K_string s("abcdefg");  // full capacity: appending must grow the buffer it reads from
  s.append(s.c_str());
  EXPECT_EQ(text_of(s), "abcdefgabcdefg");
  // The argument points into the string being extended, so its 14 characters must be read before
  // the buffer is replaced: 14 + 14 = 28.
  s.append_format("%s", s.c_str());
  EXPECT_EQ(s.length(), 28u);
  s.assign_format("<%s>", s.c_str());
  EXPECT_EQ(s.length(), 30u);
  s = s.c_str() + 1;
  EXPECT_EQ(s.length(), 29u);
}

TEST(StringTest, ComparisonIsBytewiseOnSignedCharacters) {
  // As a signed char, 200 becomes -56, so it sorts below 'A' (65).
  R8K_string ab("ab"), abc("abc"), high(1, static_cast<char>(200));
  EXPECT_EQ(ab.compare(abc), -1);
  EXPECT_EQ(abc.compare(ab), 1);
  EXPECT_EQ(ab.compare("ab"), 0);
  EXPECT_EQ(high.compare("A"), -1);
  EXPECT_TRUE(high < "A");
  EXPECT_TRUE("A" > high);
  EXPECT_TRUE(ab == "ab");
  EXPECT_TRUE("ab" == ab);
  EXPECT_TRUE(ab != abc);
  EXPECT_TRUE(ab <= abc);
  EXPECT_TRUE(R8K_string("b") > 'a');
  EXPECT_TRUE('a' < R8K_string("b"));
  EXPECT_EQ(R8K_string().compare(static_cast<const char*>(nullptr)), 0);
  // An embedded NUL ends only a NUL-terminated side.
  R8K_string with_nul("a");
  with_nul.append('\0');
  // The string holds two characters and the literal one; after the equal 'a' the longer side is
  // greater.
  EXPECT_EQ(with_nul.compare("a"), 1);
  EXPECT_EQ(with_nul.compare(R8K_string("a")), 1);
}

TEST(StringTest, EditsClampPositionsAndCounts) {
  R8K_string s("abc");
  // A position past the end drops the insertion entirely, while a position equal to the length, as
  // in the next call, appends.
  s.insert(10, R8K_string("X"));
  EXPECT_EQ(text_of(s), "abc");
  s.insert(3, "de");
  EXPECT_EQ(text_of(s), "abcde");
  s.insert(0, R8K_string("_"));
  EXPECT_EQ(text_of(s), "_abcde");
  s.insert(2, s);  // into itself: nothing
  EXPECT_EQ(text_of(s), "_abcde");
  s.insert(0, s.c_str());  // its own buffer: nothing
  EXPECT_EQ(text_of(s), "_abcde");
  // Offset 4 of "_abcde" is "de", which lands after the underscore.
  s.insert(1, s.c_str() + 4);  // a tail of its own text is copied first
  EXPECT_EQ(text_of(s), "_deabcde");

  R8K_string empty;
  empty.insert(0, "xyz");  // no buffer: stays empty
  EXPECT_EQ(empty.length(), 0u);

  R8K_string t("abc");
  // The argument is how many characters to cut from the end, not the length to keep, so 5 empties
  // "abc".
  t.truncate(5);
  EXPECT_EQ(text_of(t), "");
  R8K_string u("abcdef");
  // Step by step: "cdef", then "cde", then "c", with the count of 100 limited to what is left.
  u.remove_front(2).truncate(1).remove(1, 100);
  EXPECT_EQ(text_of(u), "c");
  R8K_string v("a  b   c ");
  v.collapse(' ');
  EXPECT_EQ(text_of(v), "a b c ");
}

TEST(StringTest, PartsAndSearches) {
  const R8K_string s("hello world, hello");
  EXPECT_EQ(text_of(s.left(5)), "hello");
  EXPECT_EQ(text_of(s.right(3)), "llo");
  EXPECT_EQ(text_of(s.mid(6, 5)), "world");
  EXPECT_EQ(text_of(s.mid(100, 5)), "");
  EXPECT_EQ(text_of(s.right(100)), text_of(s));
  // The argument is a set of characters, not a word: the span runs until 'o', the first character
  // outside it.
  EXPECT_EQ(text_of(s.span_in("leh")), "hell");
  EXPECT_EQ(text_of(s.span_not_in(" ,")), "hello");
  EXPECT_EQ(s.find('o'), 4);
  EXPECT_EQ(s.rfind('o'), 17);
  EXPECT_EQ(s.find('z'), -1);
  EXPECT_EQ(s.find("hello"), 0);
  EXPECT_EQ(s.rfind("hello"), 13);
  EXPECT_EQ(s.find("xyz"), -1);
  // The earliest match in the string wins, whatever the order of the set: 'w' is at 6, ',' only at
  // 11.
  EXPECT_EQ(s.find_any(",w"), 6);
  EXPECT_EQ(s.find_any("!"), -1);
  EXPECT_EQ(R8K_string("abc").first_difference(R8K_string("abd")), 2);
  // When one string is a prefix of the other, the result is the shorter length; -1 is kept for
  // equal strings.
  EXPECT_EQ(R8K_string("ab").first_difference(R8K_string("abcd")), 2);
  EXPECT_EQ(R8K_string("ab").first_difference(R8K_string("ab")), -1);
  R8K_string high("a");
  high.append(static_cast<char>(0xE9));
  EXPECT_EQ(high.find_any("\xE9"), 1);  // sets hold bytes above 127 too
}

TEST(StringTest, CaseConcatenationAndCopyOut) {
  R8K_string s("MiXeD");
  EXPECT_TRUE(s.equals_ignore_case("mixed"));
  EXPECT_TRUE(s.equals_ignore_case(R8K_string("MIXED")));
  EXPECT_FALSE(s.equals_ignore_case("mixe"));
  // Converting a temporary copy leaves s in mixed case for the next line.
  EXPECT_EQ(text_of(R8K_string(s).to_upper()), "MIXED");
  EXPECT_EQ(text_of(R8K_string(s).to_lower()), "mixed");
  EXPECT_EQ(text_of(R8K_string(s).reverse()), "DeXiM");

  EXPECT_EQ(text_of(R8K_string("a") + R8K_string("b") + 'c' + "d"), "abcd");
  EXPECT_EQ(text_of('x' + R8K_string("y")), "xy");
  EXPECT_EQ(text_of("x" + R8K_string("y")), "xy");
  EXPECT_EQ(text_of(R8K_string(3, '-')), "---");
  EXPECT_EQ(text_of(R8K_string("abcdef", 2, 100)), "cdef");
  EXPECT_EQ(text_of(R8K_string(R8K_string("abcdef"), 1, 2)), "bc");

  char buffer[4];
  // Four bytes hold three characters and the terminator, so "abc" just fits and "abcd" fails.
  EXPECT_TRUE(R8K_string("abc").copy_to(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abc");
  EXPECT_FALSE(R8K_string("abcd").copy_to(buffer, sizeof buffer));
  EXPECT_EQ(R8K_string("ab").format_to(buffer, sizeof buffer), 2);
  EXPECT_EQ(R8K_string("abcd").format_to(buffer, sizeof buffer), -1);

  R8K_string assigned;
  assigned = "text";
  // The cast selects the pointer overload; assigning null releases the buffer, leaving an empty
  // string that can be assigned again.
  assigned = static_cast<const char*>(nullptr);
  EXPECT_FALSE(assigned.owns_buffer());
  assigned = 'z';
  EXPECT_EQ(text_of(assigned), "z");
}

}  // namespace
