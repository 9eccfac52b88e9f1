#pragma once
// Measuring facilities of the kit: the stopwatch, the journal clock, scoped timers that report to an
// application-installed timer manager, and the platform report of the journal header.

#include <cstdint>
#include <vector>

#include "interface/string.h"

// Wall-clock (performance counter) or processor-time stopwatch. Running from construction until stop().
class R8K_stopwatch {
 public:
  R8K_stopwatch();                   // wall stopwatch, started
  explicit R8K_stopwatch(int kind);  // kind 1: processor time; any other kind: wall; started

  std::int64_t start();  // resumes; returns the tick count now
  double stop();         // returns the accumulated seconds; stopping twice adds nothing
  double seconds() const;
  std::int64_t ticks() const;
  double lap();    // adds the ticks since the last reading; returns them in seconds
  void restart();  // total 0 from now; running unchanged
  double to_seconds(std::int64_t ticks) const { return static_cast<double>(ticks) / ticks_per_second_; }

 private:
  std::int64_t last_ = 0;   // tick count at the last start, stop or reading
  std::int64_t total_ = 0;  // ticks accumulated while running
  int running_ = 0;
  double ticks_per_second_ = 1.0;
  std::int64_t (*tick_source_)() = nullptr;
};

// Seconds since the first use of the journal clock.
double R8K_journal_clock();

// Receiver of timer reports, installed by the application in a timer manager.
class R8K_timer_sink {
 public:
  virtual ~R8K_timer_sink() = default;
  // One report: the text naming the ended phase and its enclosing phases, the wall seconds and, when
  // asked for, a pointer to the processor seconds (the first of four doubles), else null.
  virtual void report(const char* text, double wall_seconds, const double* processor_seconds) = 0;
};

// The application's timer manager: a stack of the names of the running timed phases (innermost on top)
// and the limits that decide which timers it accepts. Serves one thread; the kit never deletes it.
class R8K_timer_manager {
 public:
  R8K_timer_manager(R8K_timer_sink* sink, int max_level, int max_depth);

  // Accepts a timer unless level > max_level or max_depth names are stacked; stacks the name (not copied).
  bool push(const char* name, int level);
  // Builds "<prefix of kind><innermost> - ... - <outermost>", hands it to the sink, pops one name.
  void report(int kind, double wall_seconds, const double* processor_seconds);

  R8K_timer_sink* sink() const { return sink_; }
  const std::vector<const char*>& names() const { return names_; }

 private:
  std::vector<const char*> names_;  // running phases, innermost last; room for 128 from the start
  R8K_timer_sink* sink_;            // not owned
  int max_depth_;
  int max_level_;
};

// Times one function or phase for the length of a scope. Inactive (and almost free) without a manager,
// without a sink or when the manager refuses it.
class R8K_scoped_timer {
 public:
  // kind 0..3 choose "R8K_timer <", "ZRV2_timer <", "HXB_timer <", "N5J_timer <"; the solver uses 1.
  // Inline so that an inactive timer, the usual case, costs two tests and no call.
  R8K_scoped_timer(int kind, R8K_timer_manager* manager, const char* name, int level, bool with_processor)
      : manager_(manager), kind_(kind) {
    if (manager_ != nullptr && manager_->sink() != nullptr) start(name, level, with_processor);
  }
  ~R8K_scoped_timer() {
    if (active_ != 0 || wall_ != nullptr || processor_ != nullptr) finish();
  }
  R8K_scoped_timer(const R8K_scoped_timer&) = delete;
  R8K_scoped_timer& operator=(const R8K_scoped_timer&) = delete;

  bool active() const { return active_ != 0; }

 private:
  // The out-of-line halves of an active timer: pushing the name and starting the stopwatches, and
  // the report with the stopwatches' release.
  void start(const char* name, int level, bool with_processor);
  void finish();

  R8K_timer_manager* manager_;
  R8K_stopwatch* wall_ = nullptr;       // owned; only while active
  R8K_stopwatch* processor_ = nullptr;  // owned; only while active and asked for
  int kind_;
  int active_ = 0;
};

// Report prefix of a timer kind.
const char* zrv2_timer_prefix(int kind);

// What the journal header tells of the machine and the toolchain that built the library.
struct R8K_platform_info {
  R8K_platform_info();  // probes the machine

  char vendor[32];  // build-tool words, "Unknown" until set
  char product[32];
  char version[64];
  char platform[130];  // the three words joined by single blanks
  bool have_cpu = false;
  char cpu[128];
  bool have_os = false;
  char os[128];
  bool have_memory = false;
  char memory[128];
  bool have_control_word = false;
  unsigned control_word = 0;
};

// "#\n", the known lines "# CPU: ", "# Platform: ", "# _controlfp: 0x..", "# OS: ", "# Memory: ", "#\n".
R8K_string R8K_platform_report(const R8K_platform_info& info);
