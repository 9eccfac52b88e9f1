/*
 * Measures time and reports it as text. A stopwatch reads one of two tick sources and banks
 * elapsed ticks in a running total. A scoped timer pushes its name on the manager's stack, starts
 * its stopwatches, and on finishing has the manager build the nested name, call the sink and pop.
 * Timers of one manager must therefore end in reverse order of starting. The platform part probes
 * the machine once and formats what was found as journal lines.
 */
#include "interface/timers.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/machine_info.h"

namespace {

// Tick sources; their base counts are taken on first use (unlocked, like the rest of the kit's
// first-use state).
std::int64_t wall_ticks() {
  static const std::int64_t base = zrv_platform::monotonic_ticks();
  return zrv_platform::monotonic_ticks() - base;
}

double wall_ticks_per_second() {
  static const double frequency =
      static_cast<double>(static_cast<std::uint32_t>(zrv_platform::monotonic_ticks_per_second()));
  return frequency;
}

std::int64_t processor_ticks() {
  static const std::int64_t base = zrv_platform::process_time_100ns();
  return zrv_platform::process_time_100ns() - base;
}

// Process time is counted in units of 100 ns, so a second has ten million ticks.
constexpr double processor_ticks_per_second = 10000000.0;

// Text longer than size - 1 characters is cut, and the result is still terminated.
void copy_word(char* out, std::size_t size, const char* text) { std::snprintf(out, size, "%s", text); }

}  // namespace

R8K_stopwatch::R8K_stopwatch() : R8K_stopwatch(0) {}

R8K_stopwatch::R8K_stopwatch(int kind) {
  if (kind == 1) {
    tick_source_ = processor_ticks;
    ticks_per_second_ = processor_ticks_per_second;
  } else {
    tick_source_ = wall_ticks;
    ticks_per_second_ = wall_ticks_per_second();
  }
  // The first reading needs tick_source_, so the source is chosen above.
  last_ = tick_source_();
  running_ = 1;
}

std::int64_t R8K_stopwatch::start() {
  const std::int64_t now = tick_source_();
  // Starting a running watch loses nothing: with last_ 100 and now 130, 30 ticks are banked before
  // last_ moves to 130. Time spent stopped is not added.
  if (running_) total_ += now - last_;
  running_ = 1;
  last_ = now;
  return now;
}

double R8K_stopwatch::stop() {
  const std::int64_t now = tick_source_();
  if (running_) total_ += now - last_;
  last_ = now;
  running_ = 0;
  return to_seconds(total_);
}

// Adds the open interval without storing it, so reading does not disturb a later stop or lap.
std::int64_t R8K_stopwatch::ticks() const { return total_ + (running_ ? tick_source_() - last_ : 0); }

double R8K_stopwatch::seconds() const { return to_seconds(ticks()); }

double R8K_stopwatch::lap() {
  const std::int64_t now = tick_source_();
  // A stopped watch gives a lap of 0, yet last_ still moves to now.
  const std::int64_t ticks = running_ ? now - last_ : 0;
  total_ += ticks;
  last_ = now;
  return to_seconds(ticks);
}

void R8K_stopwatch::restart() {
  last_ = tick_source_();
  total_ = 0;
}

double R8K_journal_clock() {
  static const std::int64_t base = zrv_platform::monotonic_ticks();
  static const double reciprocal = 1.0 / static_cast<double>(zrv_platform::monotonic_ticks_per_second());
  return static_cast<double>(zrv_platform::monotonic_ticks() - base) * reciprocal;
}

const char* zrv2_timer_prefix(int kind) {
  switch (kind) {
    case 0:
      return "R8K_timer <";
    case 1:
      return "ZRV2_timer <";
    case 2:
      return "HXB_timer <";
    case 3:
      return "N5J_timer <";
    default:
      return "UNKNOWN_timer <";
  }
}

R8K_timer_manager::R8K_timer_manager(R8K_timer_sink* sink, int max_level, int max_depth)
    : sink_(sink), max_depth_(max_depth), max_level_(max_level) {
  names_.reserve(128);
}

bool R8K_timer_manager::push(const char* name, int level) {
  if (level > max_level_) return false;
  // With max_depth 2, a third nested name is refused.
  if (static_cast<std::int64_t>(names_.size()) >= max_depth_) return false;
  names_.push_back(name);
  return true;
}

void R8K_timer_manager::report(int kind, double wall_seconds, const double* processor_seconds) {
  R8K_string text(zrv2_timer_prefix(kind));
  for (auto it = names_.rbegin(); it != names_.rend(); ++it) {
    text.append(*it);
    text.append(" - ");
  }
  // The loop leaves a separator after the outermost name; its 3 bytes go here. Names "a" then "b"
  // with kind 1 give "ZRV2_timer <b - a". With no names the prefix must stay whole.
  if (!names_.empty()) text.truncate(3);
  if (sink_) sink_->report(text.c_str(), wall_seconds, processor_seconds);
  // Popped only after the text is built, since the ending phase is the innermost name in it.
  if (!names_.empty()) names_.pop_back();
}

void R8K_scoped_timer::start(const char* name, int level, bool with_processor) {
  active_ = manager_->push(name, level) ? 1 : 0;
  // A refused timer pushed no name, so it makes no stopwatches and must not report, which would
  // pop another timer's name.
  if (!active_) return;
  wall_ = new R8K_stopwatch(0);
  if (with_processor) processor_ = new R8K_stopwatch(1);
}

void R8K_scoped_timer::finish() {
  if (manager_ && manager_->sink() && active_) {
    // Stopped before the report is built, so that work is not timed.
    const double wall_seconds = wall_->stop();
    double processor_seconds[4] = {0.0, 0.0, 0.0, 0.0};
    const double* processor = nullptr;
    if (processor_) {
      processor_seconds[0] = processor_->stop();
      processor = processor_seconds;
    }
    manager_->report(kind_, wall_seconds, processor);
    // Keeps a second call from reporting again and popping an enclosing phase.
    manager_ = nullptr;
  }
  delete wall_;
  delete processor_;
  wall_ = nullptr;
  processor_ = nullptr;
}

R8K_platform_info::R8K_platform_info() {
  copy_word(vendor, sizeof vendor, "Unknown");
  copy_word(product, sizeof product, "Unknown");
  copy_word(version, sizeof version, "Unknown");
  copy_word(cpu, sizeof cpu, "Unknown");
  os[0] = '\0';
  memory[0] = '\0';

  // The toolchain that built the library.
  copy_word(vendor, sizeof vendor, "cxx");
  copy_word(product, sizeof product, "c++20");
#ifdef __VERSION__
  // Without this macro the version stays "Unknown".
  copy_word(version, sizeof version, __VERSION__);
#endif

  have_cpu = zrv_platform::processor_brand(cpu, sizeof cpu);
  have_control_word = zrv_platform::float_control_word(&control_word);
  have_os = zrv_platform::operating_system(os, sizeof os);
  unsigned long long total = 0, available = 0;
  if (zrv_platform::physical_memory(&total, &available)) {
    // Shifting by 20 divides by 1048576: 8589934592 prints as 8192MB.
    std::snprintf(memory, sizeof memory, "Physical Total %lluMB, Free %lluMB", total >> 20, available >> 20);
    have_memory = true;
  } else {
    // have_memory stays false here, so the report leaves this text out.
    copy_word(memory, sizeof memory, "Failed to retrieve information");
  }
  // Joined last, once the three words are final. At most 31 + 31 + 63 characters, two blanks and
  // the terminator make 128 bytes, which fit in 130.
  std::snprintf(platform, sizeof platform, "%s %s %s", vendor, product, version);
}

R8K_string R8K_platform_report(const R8K_platform_info& info) {
  R8K_string text("#\n");
  if (info.have_cpu) text.append_format("# CPU: %s\n", info.cpu);
  text.append_format("# Platform: %s\n", info.platform);
  if (info.have_control_word) text.append_format("# _controlfp: 0x%x\n", info.control_word);
  if (info.have_os) text.append_format("# OS: %s\n", info.os);
  if (info.have_memory) text.append_format("# Memory: %s\n", info.memory);
  text.append("#\n");
  return text;
}
