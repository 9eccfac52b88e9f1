/*
 * Checks the exact text that a journal produces for calls, results, comments and embedded dumps. A
 * call object writes its arguments as tokens into the journal, and the journal breaks long lines
 * and hands the bytes to a captured stream whose text is compared. The first end_line closes the
 * call line and starts the timing; arguments are then written again, with a result if there is
 * one, and the second end_line adds the elapsed time. Call numbers run on from test to test, so
 * expected text is built from number(), not from constants.
 */
#include "interface/journal_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include "interface/string.h"
#include "journal_test_support.h"
#include "platform/file_output.h"

namespace {

// These values are only printed, as sixteen upper-case hex digits with leading zeros. G fills all
// sixteen with different digits, so a cut-off or swapped half would show.
const void* const H = fixed_pointer(0x1D2F40);
const void* const A = fixed_pointer(0xA1);
const void* const G = fixed_pointer(0xABCDEF0123456789ull);

class JournalFileTest : public testing::Test {
 protected:
  // The stream must be declared before the journal: members are destroyed in reverse order, and
  // the journal's destructor still hands its buffered bytes to the stream. The second constructor
  // argument, 1, switches on a stream flush after each line.
  CapturedStream stream;
  R8K_journal_file journal{&stream.record, 1};

  // Flushes first, because text without a line end may still sit in the journal's buffer and would
  // be missing from the captured stream.
  std::string text() {
    journal.flush();
    return stream.text;
  }
};

TEST_F(JournalFileTest, CallAndResultLinesOfAFunctionWithResult) {
  std::string number;
  {
    // The inner scope matters: the call's destructor must run before the checks at the end that
    // depth is back to 0 and no call is current.
    R8K_journal_call call(&journal, "ZRV_add_g", H);
    number = std::to_string(call.number());
    call.write_pointer(A).end_line();
    EXPECT_EQ(call.state(), 1u);
    EXPECT_TRUE(call.timing());
    // The arguments are repeated because the result line stands on its own, so that it can be read
    // even when nested calls separate it from its call line. The separator closes the parenthesis
    // before the result is written.
    call.write_pointer(A).result_separator().write_pointer(G).end_line();
    EXPECT_FALSE(call.timing());
  }
  EXPECT_EQ(mask_times(stream.text),
            number + " %00000000001D2F40 -> ZRV_add_g ( %00000000000000A1 )\n" + number +
                " %00000000001D2F40 -> ZRV_add_g ( %00000000000000A1 ) : %ABCDEF0123456789 (T)\n");
  EXPECT_EQ(journal.depth(), 0);
  EXPECT_EQ(journal.current_call(), nullptr);
}

TEST_F(JournalFileTest, VoidCallWithoutArgumentsAndWithoutPrefix) {
  std::string n1, n2;
  {
    R8K_journal_call call(&journal, "ZRV_delete_dimension_system", H);
    n1 = std::to_string(call.number());
    call.end_line();
    call.end_line();
  }
  {
    // A null handle leaves out the pointer and arrow before the function name. With only one
    // end_line there is no timed line, and the destructor adds no text either.
    R8K_journal_call call(&journal, "plain", nullptr);
    n2 = std::to_string(call.number());
    call.write_int(5).end_line();
  }
  EXPECT_EQ(mask_times(stream.text), n1 + " %00000000001D2F40 -> ZRV_delete_dimension_system ( )\n" + n1 +
                                         " %00000000001D2F40 -> ZRV_delete_dimension_system ( ) (T)\n" + n2 +
                                         " plain ( 5 )\n");
  EXPECT_EQ(std::stoi(n2), std::stoi(n1) + 1);
}

TEST_F(JournalFileTest, IndentationFollowsNestingDepth) {
  struct Case {
    int depth;
    int blanks;
  };
  // Indentation is four blanks per level below the first, capped at sixteen: depth 3 gives 8,
  // depth 5 gives 16, and depth 9 still gives 16.
  for (const Case& c : {Case{1, 0}, Case{2, 4}, Case{3, 8}, Case{4, 12}, Case{5, 16}, Case{9, 16}}) {
    stream.text.clear();
    // Starts at 1 because constructing the call raises the depth by one itself: for depth 3 the
    // loop raises it twice and the call makes it three.
    for (int i = 1; i < c.depth; ++i) journal.raise_depth();
    {
      R8K_journal_call call(&journal, "f", nullptr);
      EXPECT_EQ(journal.depth(), c.depth);
      call.end_line();
      EXPECT_EQ(stream.text, std::string(c.blanks, ' ') + std::to_string(call.number()) + " f ( )\n") << c.depth;
    }
    for (int i = 1; i < c.depth; ++i) journal.lower_depth();
  }
  EXPECT_EQ(journal.depth(), 0);
}

TEST_F(JournalFileTest, NestedCallbackLinesAreIndentedOneLevelDeeper) {
  R8K_journal_call outer(&journal, "ZRV_evaluate", H);
  outer.end_line();
  {
    // The inner call must end before the outer one writes its result: its destructor restores the
    // depth, so the outer result line returns to the left margin. It takes the number directly
    // after the outer call's.
    R8K_journal_call inner(&journal, "g_identify", nullptr);
    inner.write_pointer(A).end_line();
    inner.write_pointer(A).result_separator().write_text("ZRV_POINT").end_line();
  }
  outer.result_separator().write_text("ZRV_EVALUATED").end_line();
  const std::string o = std::to_string(outer.number()), i = std::to_string(outer.number() + 1);
  EXPECT_EQ(mask_times(stream.text),
            o + " %00000000001D2F40 -> ZRV_evaluate ( )\n" +  //
                "    " + i + " g_identify ( %00000000000000A1 )\n" + "    " + i +
                " g_identify ( %00000000000000A1 ) : ZRV_POINT (T)\n" +  //
                o + " %00000000001D2F40 -> ZRV_evaluate ( ) : ZRV_EVALUATED (T)\n");
}

// Breaking is exercised on the buffer directly: the text is one line, the expected output its parts.
TEST_F(JournalFileTest, LongLinesBreakAtTheLastBlankInColumns61To118) {
  // Positions here are zero-based, while the test's name counts columns from 1: columns 61 to 118
  // are indices 60 to 117.
  auto line_with_blanks = [](std::size_t length, std::initializer_list<std::size_t> blanks) {
    std::string s(length, 'x');
    for (std::size_t b : blanks) s[b] = ' ';
    return s;
  };
  struct Case {
    std::string line;
    std::string expected;
  };
  // At 119 characters a line stays whole, even with a blank at index 100 where it could break; 120
  // is the shortest length that breaks.
  const std::string l119 = line_with_blanks(119, {10, 100});
  // Index 30 is too early and 118 is one too late, so the break falls after the blank at 80. The
  // blank stays on the first part, which is therefore 81 characters long, followed by a backslash.
  const std::string l120 = line_with_blanks(120, {30, 80, 118});
  // Tests the lower limit: 59 is just outside the range and 60 just inside, so the first part has
  // 61 characters.
  const std::string l120_at60 = line_with_blanks(120, {59, 60});
  const std::string l120_at117 = line_with_blanks(120, {117});
  // Neither blank is in range, so the line is cut hard after 118 characters and the remaining 82
  // fit on the next line.
  const std::string l200 = line_with_blanks(200, {10, 59});
  const Case cases[] = {
      {l119, l119 + "\n"},
      {l120, l120.substr(0, 81) + "\\\n" + l120.substr(81) + "\n"},
      {l120_at60, l120_at60.substr(0, 61) + "\\\n" + l120_at60.substr(61) + "\n"},
      {l120_at117, l120_at117.substr(0, 118) + "\\\n" + l120_at117.substr(118) + "\n"},
      {l200, l200.substr(0, 118) + "\\\n" + l200.substr(118) + "\n"},
  };
  for (const Case& c : cases) {
    stream.text.clear();
    journal.write(c.line.data(), c.line.size());
    journal.write("\n", 1);
    journal.flush();
    EXPECT_EQ(stream.text, c.expected);
  }
  EXPECT_EQ(l200.substr(118).size(), 82u);

  // A line more than twice the buffer breaks again in its continuation.
  stream.text.clear();
  const std::string l300(300, 'y');
  journal.write(l300.data(), l300.size());
  journal.write("\n", 1);
  journal.flush();
  // The first cut leaves 182 characters, which is still too long, so a second cut of 118 follows
  // and 64 remain.
  EXPECT_EQ(stream.text, l300.substr(0, 118) + "\\\n" + l300.substr(118, 118) + "\\\n" + l300.substr(236) + "\n");
}

TEST_F(JournalFileTest, TokensOfALongCallLineBreakAtABlank) {
  R8K_journal_call call(&journal, "ZRV_add_e", nullptr);
  // Each value takes 20 characters with its blank, so seven of them make 140 and push the line
  // past the limit whatever the number of digits in the call number.
  for (int i = 0; i < 7; ++i) call.write_double(0.1);
  call.end_line();
  const std::string n = std::to_string(call.number());
  std::string line = n + " ZRV_add_e (";
  for (int i = 0; i < 7; ++i) line += " 0.10000000000000001";
  line += " )";
  // The break position depends on the length of the call number, so it is searched for: the last
  // blank at or before index 117. With a one-digit number the blanks before the values are at 13,
  // 33 and so on, and the break comes after 113.
  const std::size_t at = line.rfind(' ', 117);
  ASSERT_LT(line.size() - at, 119u);  // one break is enough
  EXPECT_EQ(stream.text, line.substr(0, at + 1) + "\\\n" + line.substr(at + 1) + "\n");
}

TEST_F(JournalFileTest, ScalarEncodings) {
  struct Case {
    std::function<void(R8K_journal_call&)> write;
    const char* expected;
  };
  // These are static so that the captureless lambdas below can use them; ordinary locals would
  // need a capture.
  static const int five = 5;
  static const double tenth = 0.1;
  static const void* null_pointer = nullptr;
  static const void* some_pointer = fixed_pointer(0x1D2F40);
  // Doubles are printed with up to 17 significant digits, enough to read the same value back, and
  // the sign of negative zero is kept. A null reference prints NULL, whereas a reference to a null
  // pointer prints &NULL. A bool other than 0 or 1 shows its number.
  const Case cases[] = {
      {[](R8K_journal_call& c) { c.write_double(0.1); }, "0.10000000000000001"},
      {[](R8K_journal_call& c) { c.write_double(-0.0); }, "-0"},
      {[](R8K_journal_call& c) { c.write_double(1.5e300); }, "1.5000000000000001e+300"},
      {[](R8K_journal_call& c) { c.write_double(3.0); }, "3"},
      {[](R8K_journal_call& c) { c.write_int(-42); }, "-42"},
      {[](R8K_journal_call& c) { c.write_unsigned(4000000000u); }, "4000000000"},
      {[](R8K_journal_call& c) { c.write_bool(0).write_bool(1).write_bool(2); }, "FALSE TRUE 2"},
      {[](R8K_journal_call& c) { c.write_pointer(nullptr); }, "NULL"},
      {[](R8K_journal_call& c) { c.write_text("abc").write_char('x'); }, "abc x"},
      {[](R8K_journal_call& c) { c.write_int_ref(&five).write_double_ref(&tenth); }, "&5 &0.10000000000000001"},
      {[](R8K_journal_call& c) { c.write_int_ref(nullptr).write_double_ref(nullptr); }, "NULL NULL"},
      {[](R8K_journal_call& c) { c.write_pointer_ref(&some_pointer); }, "&%00000000001D2F40"},
      {[](R8K_journal_call& c) { c.write_pointer_ref(&null_pointer); }, "&NULL"},
      {[](R8K_journal_call& c) { c.write_pointer_ref(static_cast<const void* const*>(nullptr)); }, "NULL"},
      {[](R8K_journal_call& c) { c.write_error_int(57); }, "ERROR-> 57"},
      {[](R8K_journal_call& c) { c.write_error_pointer(nullptr); }, "ERROR-> NULL"},
      {[](R8K_journal_call& c) { c.write_text("a").glue().write_text("b"); }, "ab"},
  };
  for (const Case& c : cases) {
    stream.text.clear();
    R8K_journal_call call(&journal, "f", nullptr);
    c.write(call);
    call.end_line();
    EXPECT_EQ(stream.text, std::to_string(call.number()) + " f ( " + c.expected + " )\n");
  }
}

TEST_F(JournalFileTest, QuotedStringsArraysAndCompoundValues) {
  struct Case {
    std::function<void(R8K_journal_call&)> write;
    std::string expected;
  };
  static const int ints[] = {1, -2, 3};
  static const double doubles[] = {0.5, -0.0};
  static const double point[] = {1.0, 2.5, 3.0, 4.0, 5.0, 6.0};
  // The same array serves both matrix forms. The 3 by 3 form reads the first nine values in rows
  // of three, so m[6] = 0.1 opens its third row; the 4 by 4 form reads all sixteen, where m[6] is
  // the third value of the second row.
  static const double m[16] = {1, 0, 0, 0, 1, 0, 0.1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  static const void* pointers[] = {fixed_pointer(0x10), nullptr};
  // A null pointer with length 0 is a plain NULL, but with a positive length it is marked as an
  // error. A count of zero or less on a valid array gives empty brackets. In quoted text a newline
  // or tab is kept as the raw character after a backslash, while a zero byte becomes a backslash
  // and the digit 0.
  const Case cases[] = {
      {[](R8K_journal_call& c) { c.write_quoted("a\"b", 3); }, "\"a\\\"b\""},
      {[](R8K_journal_call& c) { c.write_quoted("", 0); }, "\"\""},
      {[](R8K_journal_call& c) { c.write_quoted(std::string("x\0y", 3).c_str(), 3); }, std::string("\"x\\0y\"")},
      {[](R8K_journal_call& c) { c.write_quoted_cstr("a\nb\\?'"); }, "\"a\\\nb\\\\\\?\\'\""},
      {[](R8K_journal_call& c) { c.write_quoted_cstr("\xE9t\xE9"); }, "\"\xE9t\xE9\""},
      {[](R8K_journal_call& c) { c.write_quoted_cstr(nullptr); }, "NULL"},
      {[](R8K_journal_call& c) { c.write_quoted(nullptr, 0).write_quoted(nullptr, 4); }, "NULL ERROR-> NULL"},
      {[](R8K_journal_call& c) { c.write_quoted_char('a').write_quoted_char('\0').write_quoted_char('\t'); },
       "'a' '\\0' '\\\t'"},
      {[](R8K_journal_call& c) { c.write_int_array(ints, 3); }, "[ 1 -2 3 ]"},
      {[](R8K_journal_call& c) { c.write_int_array(nullptr, 0); }, "NULL"},
      {[](R8K_journal_call& c) { c.write_int_array(nullptr, 3); }, "ERROR-> NULL"},
      {[](R8K_journal_call& c) { c.write_int_array(ints, 0).write_double_array(doubles, -1); }, "[ ] [ ]"},
      {[](R8K_journal_call& c) {
         c.write_double_array(R8K_journal_array<double>{doubles, 2});
       },
       "[ 0.5 -0 ]"},
      {[](R8K_journal_call& c) { c.write_pointer_array(pointers, 2); }, "[ %0000000000000010 NULL ]"},
      {[](R8K_journal_call& c) { c.write_point(point); }, "&( 1 2.5 )"},
      {[](R8K_journal_call& c) { c.write_point3(point); }, "&( 1 2.5 3 )"},
      {[](R8K_journal_call& c) { c.write_values6(point); }, "&( 1 2.5 3 4 5 6 )"},
      {[](R8K_journal_call& c) { c.write_transform(m); }, "[ [ 1 0 0 ] [ 0 1 0 ] [ 0.10000000000000001 0 1 ] ]"},
      {[](R8K_journal_call& c) { c.write_transform4(m); },
       "[ [ 1 0 0 0 ] [ 1 0 0.10000000000000001 0 ] [ 1 0 0 0 ] [ 0 0 0 1 ] ]"},
      {[](R8K_journal_call& c) { c.write_transform(nullptr); }, "NULL"},
      {[](R8K_journal_call& c) { c.write_string_value(R8K_string("two words")); }, "two words"},
  };
  for (const Case& c : cases) {
    stream.text.clear();
    R8K_journal_call call(&journal, "f", nullptr);
    c.write(call);
    call.end_line();
    EXPECT_EQ(stream.text, std::to_string(call.number()) + " f ( " + c.expected + " )\n");
  }
}

TEST_F(JournalFileTest, CommentAndDebugLines) {
  // Raising the depth twice gives the comment the indentation of a call at depth 2, four blanks.
  journal.raise_depth();
  journal.raise_depth();
  journal.write_comment("Backdoor call");
  EXPECT_EQ(stream.text, "    # Backdoor call\n");
  journal.lower_depth();
  journal.lower_depth();

  stream.text.clear();
  R8K_journal_call call(&journal, "ZRV_g_identify", H);
  call.begin_debug_line().write_int(7).end_line();
  EXPECT_EQ(stream.text, "#de " + std::to_string(call.number()) + ": %00000000001D2F40 -> ZRV_g_identify ( 7 )\n");
  EXPECT_FALSE(call.timing());  // debug lines are not timed
  EXPECT_EQ(journal.current_call(), nullptr);
}

TEST_F(JournalFileTest, FlushHandsBytesOnOncePerLine) {
  CapturedStream quiet;
  {
    R8K_journal_file unflushed(&quiet.record, 0);
    R8K_journal_call call(&unflushed, "f", nullptr);
    call.write_int(1).end_line();
    // The bytes reach the stream at the line end even with flushing off; the setting only decides
    // whether the stream is then flushed as well.
    EXPECT_EQ(quiet.writes, 1);
    EXPECT_EQ(quiet.flushes, 0);  // flush switched off
    unflushed.flush();            // nothing buffered: nothing handed on
    EXPECT_EQ(quiet.writes, 1);
  }
  R8K_journal_call call(&journal, "f", nullptr);
  call.write_int(1).end_line();
  EXPECT_EQ(stream.writes, 1);
  EXPECT_EQ(stream.flushes, 1);
}

TEST_F(JournalFileTest, DestructorHandsOnBufferedBytes) {
  CapturedStream out;
  {
    R8K_journal_file file(&out.record, 1);
    file.write("partial", 7);
    // Without a line end the text stays in the buffer, so only the destructor can have delivered
    // it below.
    EXPECT_EQ(out.text, "");
  }
  EXPECT_EQ(out.text, "partial");
  EXPECT_EQ(out.flushes, 1);
}

TEST_F(JournalFileTest, UnwritableStreamIsReportedOnce) {
  stream.refuse = true;
  testing::internal::CaptureStderr();
  {
    R8K_journal_call call(&journal, "f", nullptr);
    call.end_line();
    // The second line fails too, so a warning printed per line rather than per journal would
    // appear twice in the captured text.
    call.end_line();
  }
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(journal.write_failed());
  EXPECT_EQ(warnings, "*** WARNING - Journal file could not be written: journal text is lost ***\n");
}

TEST_F(JournalFileTest, LineLeftOpenByAnExceptionIsEndedAndUnlocked) {
  try {
    R8K_journal_call call(&journal, "f", nullptr);
    call.write_int(1);
    // Unwinding runs the call's destructor while its line is still open; it has to end the line,
    // release the line lock and restore the depth.
    throw std::runtime_error("work failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(journal.current_call(), nullptr);
  EXPECT_EQ(journal.depth(), 0);
  int number = 0;
  std::thread other([&] {  // would block forever if the line lock were still held
    R8K_journal_call call(&journal, "g", nullptr);
    number = static_cast<int>(call.number());
    call.end_line();
  });
  // The join comes before number is read, so the two threads do not race on it.
  other.join();
  const std::string t = text();
  // Skips the interrupted call's line and compares only what the second thread wrote, which must
  // begin on a line of its own.
  EXPECT_EQ(t.substr(t.find('\n') + 1), std::to_string(number) + " g ( )\n");
}

TEST(JournalCallTest, WithoutJournalNothingIsWrittenButNumbersAndTimingAdvance) {
  R8K_journal_call first(nullptr, "f", nullptr);
  R8K_journal_call second(nullptr, "f", nullptr);
  EXPECT_EQ(second.number(), first.number() + 1);
  // The count equals the last number given out, so numbering does not depend on a journal being
  // present.
  EXPECT_EQ(zrv2_journal_call_count(), static_cast<int>(second.number()));
  first.write_int(1).write_text("x").result_separator();
  first.end_line();
  EXPECT_TRUE(first.timing());
  first.end_line();
  EXPECT_FALSE(first.timing());
}

TEST(JournalCallTest, NullJournalFramesCallsAndWritesNothing) {
  R8K_null_journal_file null_journal;
  EXPECT_EQ(null_journal.call_number(), 0);
  {
    R8K_journal_call call(&null_journal, "f", nullptr);
    // Even a journal that discards its text keeps track of nesting: the call raises the depth and
    // its destructor lowers it again.
    EXPECT_EQ(null_journal.depth(), 1);
    call.write_int(1).end_line();
    call.end_line();
  }
  null_journal.write_comment("x");
  EXPECT_EQ(null_journal.depth(), 0);
  EXPECT_FALSE(null_journal.write_failed());
}

class XmitTest : public testing::Test {
 protected:
  void SetUp() override {
    path = zrv_platform::create_temp_file("zrv_xmit_");
    // If this fails, the test body is skipped but TearDown still runs.
    ASSERT_FALSE(path.empty());
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("line one\n", f);
    std::fputs(std::string(150, 'z').c_str(), f);  // longer than one read
    std::fputs("\n", f);
    std::fclose(f);
  }
  void TearDown() override { std::remove(path.c_str()); }
  std::string path;
};

TEST_F(XmitTest, DumpIsEmbeddedBetweenMarkersWithEventCounters) {
  CapturedStream stream;
  R8K_journal_file journal(&stream.record, 1);
  // Each piece read is flushed at once, so a long dump line is not broken.
  const std::string body = "line one\n" + std::string(150, 'z') + "\n";
  journal.write_xmit(2, path.c_str());
  EXPECT_EQ(stream.text, "\n#XMIT START start_re_eval_1\n" + body + "#XMIT END\n\n");
  stream.text.clear();
  journal.write_xmit(3, path.c_str());
  // Each event has its own counter: event 3 in between starts at 1, and the second dump for event
  // 2 is numbered 2.
  journal.write_xmit(2, path.c_str());
  EXPECT_EQ(stream.text, "\n#XMIT START end_re_eval_1\n" + body + "#XMIT END\n\n" + "\n#XMIT START start_re_eval_2\n" +
                             body + "#XMIT END\n\n");
  stream.text.clear();
  // An event number outside the table gets an empty name and the counter 0, but the dump is still
  // framed. Only the first 16 characters, the start marker with its line ends, are compared. Event
  // 18 is the last with a name.
  journal.write_xmit(99, path.c_str());
  EXPECT_EQ(stream.text.substr(0, 16), "\n#XMIT START _0\n");
  EXPECT_STREQ(zrv2_xmit_event_name(18), "end_hxb_loop_from_subloop");
  EXPECT_STREQ(zrv2_xmit_event_name(19), "");
}

TEST_F(XmitTest, UnreadableDumpLeavesTheJournalUnchanged) {
  CapturedStream stream;
  R8K_journal_file journal(&stream.record, 1);
  // A dump that cannot be opened must not leave a start marker behind, so both a missing file and
  // a null path result in no write at all.
  journal.write_xmit(0, (path + ".missing").c_str());
  journal.write_xmit(0, nullptr);
  EXPECT_EQ(stream.text, "");
  EXPECT_EQ(stream.writes, 0);
}

}  // namespace
