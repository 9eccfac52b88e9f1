/*
 * Exercises nested scope timers, stopwatches and the text of the platform report. An accepted
 * timer adds its name to the manager's stack and, when its scope ends, sends the sink one line
 * naming the chain from itself outward, then leaves the stack. RecordingSink keeps those lines, so
 * their order is the order in which scopes ended. Refused timers touch neither stack nor sink. The
 * stopwatch tests compare readings with each other, because real durations differ from run to run.
 */
#include "interface/timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RecordingSink : R8K_timer_sink {
  struct Report {
    std::string text;
    double wall;
    bool has_processor;
    double processor;
  };
  std::vector<Report> reports;
  void report(const char* text, double wall, const double* processor) override {
    // The text is copied, so reports can be read after the timers have gone. A null processor
    // pointer means no processor time was given and is stored as 0.0 with the flag false.
    reports.push_back({text, wall, processor != nullptr, processor ? processor[0] : 0.0});
  }
};

TEST(TimerTest, ReportNamesInnermostFirstWithKindPrefix) {
  RecordingSink sink;
  R8K_timer_manager manager(&sink, 3, 10);
  {
    R8K_scoped_timer outer(1, &manager, "ZRV_evaluate", 0, false);
    {
      R8K_scoped_timer middle(1, &manager, "ZRV2_idimension_system::evaluate", 0, false);
      // Timers leave scope in reverse order of construction, so inner reports first, then middle,
      // then outer.
      R8K_scoped_timer inner(1, &manager, "ZRV2_g_node::move_to_list", 3, true);
    }
  }
  ASSERT_EQ(sink.reports.size(), 3u);
  EXPECT_EQ(sink.reports[0].text,
            "ZRV2_timer <ZRV2_g_node::move_to_list - ZRV2_idimension_system::evaluate - ZRV_evaluate");
  EXPECT_TRUE(sink.reports[0].has_processor);
  EXPECT_GE(sink.reports[0].processor, 0.0);
  EXPECT_EQ(sink.reports[1].text, "ZRV2_timer <ZRV2_idimension_system::evaluate - ZRV_evaluate");
  EXPECT_FALSE(sink.reports[1].has_processor);
  EXPECT_EQ(sink.reports[2].text, "ZRV2_timer <ZRV_evaluate");  // one name: no trailing " - "
  EXPECT_GE(sink.reports[2].wall, sink.reports[1].wall);
  EXPECT_TRUE(manager.names().empty());
}

TEST(TimerTest, RefusedTimersReportNothingAndLeaveTheStackAlone) {
  RecordingSink sink;
  R8K_timer_manager manager(&sink, 1, 2);
  {
    R8K_scoped_timer a(1, &manager, "a", 0, false);
    R8K_scoped_timer b(1, &manager, "b", 1, false);
    // The names a and b fill the limit of two, so c is refused although its level 0 was good
    // enough for a.
    R8K_scoped_timer too_deep(1, &manager, "c", 0, false);
    R8K_scoped_timer too_high(1, &manager, "d", 2, false);
    EXPECT_TRUE(a.active());
    EXPECT_TRUE(b.active());
    EXPECT_FALSE(too_deep.active());
    EXPECT_FALSE(too_high.active());
    EXPECT_EQ(manager.names().size(), 2u);
  }
  ASSERT_EQ(sink.reports.size(), 2u);
  EXPECT_EQ(sink.reports[0].text, "ZRV2_timer <b - a");
  EXPECT_EQ(sink.reports[1].text, "ZRV2_timer <a");

  R8K_timer_manager silent(nullptr, 5, 5);
  R8K_scoped_timer no_sink(1, &silent, "x", 0, false);
  R8K_scoped_timer no_manager(1, nullptr, "x", 0, false);
  EXPECT_FALSE(no_sink.active());
  EXPECT_FALSE(no_manager.active());
  EXPECT_TRUE(silent.names().empty());
}

TEST(TimerTest, KindPrefixes) {
  const char* expected[] = {"R8K_timer <", "ZRV2_timer <", "HXB_timer <", "N5J_timer <", "UNKNOWN_timer <"};
  // The kind is the index into the array: 0 to 3 have names of their own, while 4 and -1 get the
  // fallback.
  for (int kind = 0; kind < 5; ++kind) EXPECT_STREQ(zrv2_timer_prefix(kind), expected[kind]);
  EXPECT_STREQ(zrv2_timer_prefix(-1), "UNKNOWN_timer <");
}

TEST(StopwatchTest, StoppingTwiceAddsNothingAndReadingChangesNothing) {
  R8K_stopwatch watch;
  // Being volatile makes the loops do real work, so that measurable time passes.
  volatile double sink = 0;
  for (int i = 0; i < 100000; ++i) sink = sink + i;
  const double first = watch.stop();
  EXPECT_GT(first, 0.0);
  EXPECT_EQ(watch.stop(), first);
  EXPECT_EQ(watch.seconds(), first);
  EXPECT_EQ(watch.lap(), 0.0);  // stopped: nothing added

  // Calling start() continues from the time already gathered, while restart() below begins from
  // zero.
  watch.start();
  const double a = watch.seconds();
  for (int i = 0; i < 100000; ++i) sink = sink + i;
  const double b = watch.seconds();
  EXPECT_GE(a, first);
  EXPECT_GT(b, a);  // grows while running
  watch.restart();
  EXPECT_LT(watch.seconds(), b);

  R8K_stopwatch processor(1);
  for (int i = 0; i < 100000; ++i) sink = sink + i;
  // A processor clock may not tick during so short a loop, so zero is accepted.
  EXPECT_GE(processor.stop(), 0.0);
  EXPECT_GE(R8K_journal_clock(), 0.0);
}

TEST(PlatformReportTest, ListsKnownLinesBetweenHashLines) {
  R8K_platform_info info;
  const R8K_string report = R8K_platform_report(info);
  const std::string text = report.c_str();
  EXPECT_EQ(text.substr(0, 2), "#\n");
  EXPECT_EQ(text.substr(text.size() - 2), "#\n");
  EXPECT_NE(text.find(std::string("# Platform: ") + info.platform + "\n"), std::string::npos);
  // The machine may not supply these lines, so each is compared with its flag.
  EXPECT_EQ(text.find("# OS: ") != std::string::npos, info.have_os);
  EXPECT_EQ(text.find("# CPU: ") != std::string::npos, info.have_cpu);
}

TEST(PlatformReportTest, FixedInfoGivesExactLinesAndNoMemoryLineOnFailure) {
  R8K_platform_info info;
  std::snprintf(info.cpu, sizeof info.cpu, "%s", "Test CPU @ 1.00GHz");
  std::snprintf(info.platform, sizeof info.platform, "%s", "a b c");
  std::snprintf(info.os, sizeof info.os, "%s", "Linux version 6.1");
  std::snprintf(info.memory, sizeof info.memory, "%s", "Physical Total 1024MB, Free 512MB");
  info.have_cpu = info.have_os = info.have_memory = info.have_control_word = true;
  info.control_word = 0x1f80;
  EXPECT_STREQ(R8K_platform_report(info).c_str(),
               "#\n# CPU: Test CPU @ 1.00GHz\n# Platform: a b c\n# _controlfp: 0x1f80\n"
               "# OS: Linux version 6.1\n# Memory: Physical Total 1024MB, Free 512MB\n#\n");
  // Only the flags change; the buffers still hold their text. The report must therefore go by the
  // flags.
  info.have_memory = false;
  info.have_cpu = info.have_control_word = false;
  EXPECT_STREQ(R8K_platform_report(info).c_str(), "#\n# Platform: a b c\n# OS: Linux version 6.1\n#\n");
}

}  // namespace
