/*
 * Turns the tokens of a call into whole journal lines and hands the bytes to a stream's write
 * function. The token writers here end in write_token, which opens a line on its first token: it
 * takes the line lock and writes indentation, call number, prefix and name. end_line closes the
 * line, flushes it and releases the lock, so arguments, end_line, the work, arguments again,
 * result_separator, answer and end_line is the expected order. The journal below collects the
 * bytes in a fixed buffer and splits long lines. The blank state, depth and open call live in the
 * journal, shared by the calls that write to it, while the call counter and the transmit counters
 * are process-wide.
 */
#include "interface/journal_file.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "debug/warning.h"
#include "interface/string.h"
#include "interface/timers.h"
#include "platform/file_output.h"
#include "platform/pointer_text.h"

namespace {

// Atomic: calls made by tasks on the application's threads may number themselves at once.
std::atomic<int> g_call_counter{-1};

// Debug-transmit events: name and the counter pair it uses; "start" events advance their counter.
struct xmit_event {
  // Written in the "#XMIT START" line, joined to the count by an underscore.
  const char* name;
  // Index into g_xmit_counters; the start and end event of a pair share it.
  int counter;
  // An end event reuses the number of the last start, so start_eval_3 is followed by end_eval_3.
  bool start;
};

// Indexed by the event number, so the order of the entries is fixed. Event 8, start_journal, has
// no end partner, which is why ten counters serve 19 events.
constexpr xmit_event xmit_events[] = {
    {"start_eval", 0, true},
    {"end_eval", 0, false},
    {"start_re_eval", 1, true},
    {"end_re_eval", 1, false},
    {"start_move_eval", 2, true},
    {"end_move_eval", 2, false},
    {"start_dyn_eval", 3, true},
    {"end_dyn_eval", 3, false},
    {"start_journal", 4, true},
    {"start_auto_con", 5, true},
    {"end_auto_con", 5, false},
    {"start_auto_dim", 6, true},
    {"end_auto_dim", 6, false},
    {"start_hxb_create_offset", 7, true},
    {"end_hxb_create_offset", 7, false},
    {"start_hxb_edge_approx", 8, true},
    {"end_hxb_edge_approx", 8, false},
    {"start_hxb_loop_from_subloop", 9, true},
    {"end_hxb_loop_from_subloop", 9, false},
};
constexpr int xmit_event_count = 19;
// The range checks use xmit_event_count, so it has to match the table's real length.
static_assert(sizeof xmit_events / sizeof xmit_events[0] == xmit_event_count);

// Zero at load and advanced before use: the first start event is numbered 1, and an end event
// without a start gets 0.
int g_xmit_counters[10] = {};

// As long as the largest result of zrv2_journal_indentation, which is used as a byte count into
// this text.
constexpr char indentation_blanks[] = "                ";  // 16

// Characters written with a backslash in quoted strings and characters.
bool needs_escape(char c) { return c == '\0' || (c >= 7 && c <= 13) || c == '"' || c == '\'' || c == '?' || c == '\\'; }

}  // namespace

// fetch_add returns the old value, so adding 1 gives the caller its own number; a separate load
// could see another thread's increment. The first call gets 0.
int zrv2_journal_call_counter() { return g_call_counter.fetch_add(1) + 1; }

int zrv2_journal_call_count() { return g_call_counter.load(); }

// The outermost call has depth 1, because the record raises the depth before it writes. Depth 2
// gives 4 blanks, depth 4 gives 12, and from depth 5 on it stays at 16.
int zrv2_journal_indentation(int depth) {
  if (depth <= 1) return 0;
  if (depth >= 5) return 16;
  return 4 * (depth - 1);
}

const char* zrv2_xmit_event_name(int event) {
  return event >= 0 && event < xmit_event_count ? xmit_events[event].name : "";
}

// ---------------------------------------------------------------------------------------------------
// R8K_journal_file

R8K_journal_file::R8K_journal_file(R8K_journal_stream* stream, int flush_flag)
    : output_(new output_buffer{stream, {}, 0, flush_flag != 0}) {}

// output_ stays null, which makes the base write and flush return at once.
R8K_journal_file::R8K_journal_file() = default;

// The stream is not owned but is used here when text is left in the buffer, so it must outlive the
// journal.
R8K_journal_file::~R8K_journal_file() {
  if (output_ && output_->used > 0) {
    emit(output_->data, static_cast<std::size_t>(output_->used));
    output_->used = 0;
    // As with fflush, a nonzero return means failure. The flush function is optional.
    if (output_->flush_after_write && output_->stream && output_->stream->flush &&
        output_->stream->flush(output_->stream->user_data) != 0)
      note_failure();
  }
  delete output_;
  output_ = nullptr;
}

// A refused write or flush is reported once: lost text would otherwise leave a journal that reads as whole.
void R8K_journal_file::note_failure() {
  if (write_failed_) return;
  write_failed_ = true;
  zrv2_print_warning("Journal file could not be written: journal text is lost");
}

// The element size is 1, so the stream's return value is a byte count, and a short write counts as
// a failure. Nothing is sent again: the callers drop the bytes from the buffer either way.
void R8K_journal_file::emit(const char* bytes, std::size_t count) {
  R8K_journal_stream* stream = output_->stream;
  if (!stream || !stream->write) {
    note_failure();
    return;
  }
  if (stream->write(bytes, 1, count, stream->user_data) != count) note_failure();
}

// Fills the buffer and breaks it when a byte beyond the 120th arrives; exactly 120 bytes stay
// unbroken. The length is counted from the last flush, since newlines in the bytes are not looked
// at.
void R8K_journal_file::write(const char* bytes, std::size_t count) {
  if (!output_ || !bytes) return;
  output_buffer& out = *output_;
  // Short cut for single bytes such as blanks and brackets. With a full buffer the byte goes
  // through the loop, which makes room first.
  if (count == 1 && out.used < line_capacity) {
    out.data[out.used++] = *bytes;
    return;
  }
  while (count > 0) {
    const std::size_t free = static_cast<std::size_t>(line_capacity - out.used);
    if (count <= free) {
      std::memcpy(out.data + out.used, bytes, count);
      out.used += static_cast<int>(count);
      return;
    }
    // Tops the buffer up before breaking it. With 100 bytes held and 50 arriving, 20 are copied
    // and 30 remain; a last blank at index 110 sends out 111 bytes, keeps 9, and the next pass
    // appends the 30 to make 39.
    std::memcpy(out.data + out.used, bytes, free);
    bytes += free;
    count -= free;
    out.used = line_capacity;
    // Break at the last blank between indices capacity / 2 and capacity - 3, else at capacity - 3.
    int at = line_capacity - 3;
    // Looks from index 117 down to 60. Breaking at 117 gives 118 bytes and the backslash, 119
    // characters in all. Between 2 and 59 bytes are carried over, so the next pass has room and
    // the loop ends.
    for (int i = line_capacity - 3; i >= line_capacity / 2; --i) {
      if (out.data[i] == ' ') {
        at = i;
        break;
      }
    }
    // The blank goes out in front of the backslash, so removing each backslash and newline pair
    // inserted here gives back the original text.
    emit(out.data, static_cast<std::size_t>(at) + 1);
    emit("\\\n", 2);
    out.used = line_capacity - at - 1;
    std::memmove(out.data, out.data + at + 1, static_cast<std::size_t>(out.used));
  }
}

// The buffer is emptied even when the stream refused the bytes. An empty buffer returns early,
// without flushing the stream.
void R8K_journal_file::flush() {
  if (!output_ || output_->used == 0) return;
  emit(output_->data, static_cast<std::size_t>(output_->used));
  output_->used = 0;
  if (!output_->flush_after_write) return;
  R8K_journal_stream* stream = output_->stream;
  if (stream && stream->flush && stream->flush(stream->user_data) != 0) note_failure();
}

int R8K_journal_file::call_number() const { return g_call_counter.load(); }

// Depth has a lock of its own, so a call can start or end while another thread holds the line lock
// to compose a line.
void R8K_journal_file::raise_depth() {
  R8K_mutex_hold hold(depth_lock_);
  ++depth_;
}

void R8K_journal_file::lower_depth() {
  R8K_mutex_hold hold(depth_lock_);
  --depth_;
}

// Goes straight to write, past write_token, so it takes no call number and leaves need_blank_ as
// it was. A null text gives just the "# " mark.
void R8K_journal_file::write_comment(const char* text) {
  write(indentation_blanks, static_cast<std::size_t>(zrv2_journal_indentation(depth_)));
  write("# ", 2);
  if (text) write(text, std::strlen(text));
  write("\n", 1);
  flush();
}

// Opening is tried twice. Each part is flushed as it is written, so the copied text does not pile
// up in the line buffer.
void R8K_journal_file::write_xmit(int event, const char* path) {
  void* file = zrv_platform::file_open(path, "r");
  if (!file) file = zrv_platform::file_open(path, "r");
  if (!file) return;

  const char* name = "";
  int count = 0;
  // Done after the file is open, so a missing file does not use up a number. An event out of range
  // gets an empty name and count 0.
  if (event >= 0 && event < xmit_event_count) {
    const xmit_event& e = xmit_events[event];
    name = e.name;
    if (e.start) ++g_xmit_counters[e.counter];
    count = g_xmit_counters[e.counter];
  }
  R8K_string text;
  text.assign_format("\n%s %s_%d\n", "#XMIT START", name, count);
  write(text.c_str(), text.length());
  flush();

  // At most 119 characters and a terminator, so a piece fits the buffer emptied by the flush
  // before it and is not broken with a backslash.
  char piece[120];
  while (zrv_platform::file_read_line(piece, sizeof piece, file)) {
    // The text goes in as an argument, not as the format, so percent signs in the copied file stay
    // as they are.
    text.assign_format("%s", piece);
    write(text.c_str(), text.length());
    flush();
  }
  text.assign_format("%s\n\n", "#XMIT END");
  write(text.c_str(), text.length());
  flush();
  zrv_platform::file_close(file);
}

// ---------------------------------------------------------------------------------------------------
// R8K_journal_call

R8K_journal_call::R8K_journal_call(R8K_journal_file* journal, const char* name, const void* prefix)
    : journal_(journal),
      name_(name),
      prefix_(prefix),
      number_(static_cast<std::uint32_t>(zrv2_journal_call_counter())) {
  // The number is taken even without a journal, so numbers in a journal can have gaps. Raising the
  // depth here puts both lines of this call at one indentation and calls made during its life one
  // level deeper.
  if (journal_) journal_->raise_depth();
}

R8K_journal_call::~R8K_journal_call() {
  if (journal_) {
    // end_line leaves state_ at 1, so a value of 2 or more means this record still holds the line
    // lock. Without the test, an ordinary destruction would release a lock it does not hold.
    if (state_ >= 2 && journal_->current_call_ == this) {
      // A line left open by an exception: end it so the next line starts clean, and free the lock.
      journal_->write("\n", 1);
      journal_->flush();
      // The newline went past write_token, so the blank state is set by hand to what a normally
      // ended line leaves.
      journal_->need_blank_ = 1;
      journal_->current_call_ = nullptr;
      journal_->unlock_line();
    }
    journal_->lower_depth();
  }
  journal_ = nullptr;
  name_ = nullptr;
  prefix_ = nullptr;
}

// The flag is cleared before, so no extra blank precedes the indentation, and again after, because
// write_token sets it and the call number must follow directly. state_ must already be 2 or more,
// or write_token would open the line again.
void R8K_journal_call::write_indentation() {
  journal_->need_blank_ = 0;
  write_token(indentation_blanks, static_cast<std::size_t>(zrv2_journal_indentation(journal_->depth_)));
  journal_->need_blank_ = 0;
}

// Call 12 named f at depth 1 without prefix gives "12 f (". state_ becomes 2 before the first
// write, which keeps write_token from coming back here. The blank state found on entry is restored
// at the end, so a glue() made before the first argument still applies to that argument.
void R8K_journal_call::begin_line() {
  journal_->lock_line();
  const int remembered = journal_->need_blank_;
  journal_->current_call_ = this;
  state_ = 2;
  write_indentation();
  write_int(static_cast<int>(number_));
  if (prefix_) write_pointer(prefix_).write_text("->");
  write_text(name_).write_text("(");
  state_ = 3;
  journal_->need_blank_ = remembered;
}

// Call 12 named f without prefix gives "#de 12: f (". State 5 makes the tokens join this line
// instead of opening a call line, and tells end_line to leave the timing fields alone.
R8K_journal_call& R8K_journal_call::begin_debug_line() {
  if (!journal_) return *this;
  journal_->lock_line();
  journal_->current_call_ = this;
  state_ = 5;
  write_indentation();
  write_text("#de ");
  glue().write_int(static_cast<int>(number_));
  glue().write_text(":");
  if (prefix_) write_pointer(prefix_).write_text("->");
  write_text(name_).write_text("(");
  return *this;
}

R8K_journal_call& R8K_journal_call::write_token(const char* bytes, std::size_t count) {
  if (!journal_) return *this;
  // The first token opens the line. A call without arguments gets here through the ")" of
  // end_line.
  if (state_ < 2) begin_line();
  if (journal_->need_blank_) journal_->write(" ", 1);
  // Set again after each token, so a glue() holds for one token. An empty token still writes its
  // blank.
  journal_->need_blank_ = 1;
  if (count) journal_->write(bytes, count);
  return *this;
}

R8K_journal_call& R8K_journal_call::write_text(const char* text) {
  if (!text) text = "NULL";
  return write_token(text, std::strlen(text));
}

R8K_journal_call& R8K_journal_call::write_char(char c) { return write_token(&c, 1); }

// The longest value, -2147483648, takes 11 characters and a terminator.
R8K_journal_call& R8K_journal_call::write_int(int i) {
  if (!journal_) return *this;
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d", i);
  return write_token(text, static_cast<std::size_t>(n));
}

R8K_journal_call& R8K_journal_call::write_unsigned(unsigned u) {
  if (!journal_) return *this;
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%u", u);
  return write_token(text, static_cast<std::size_t>(n));
}

// 17 significant digits are enough to read the same double back.
R8K_journal_call& R8K_journal_call::write_double(double x) {
  if (!journal_) return *this;
  char text[40];
  const int n = std::snprintf(text, sizeof text, "%.17g", x);
  return write_token(text, static_cast<std::size_t>(n));
}

R8K_journal_call& R8K_journal_call::write_pointer(const void* p) {
  if (!journal_) return *this;
  if (!p) return write_text("NULL");
  char text[zrv_platform::pointer_text_length + 1];
  zrv_platform::format_pointer(text, p);
  return write_token(text, zrv_platform::pointer_text_length);
}

R8K_journal_call& R8K_journal_call::write_bool(int b) {
  if (b == 0) return write_text("FALSE");
  if (b == 1) return write_text("TRUE");
  return write_int(b);
}

// Works by length, so zero bytes inside the text are kept, as a backslash and the digit 0. The
// other escaped characters follow their backslash unchanged. A null text with a nonzero length is
// marked "ERROR-> NULL".
R8K_journal_call& R8K_journal_call::write_quoted(const char* text, int length) {
  if (!journal_) return *this;
  if (!text) {
    if (length != 0) write_text("ERROR->");
    return write_text("NULL");
  }
  R8K_string quoted;
  quoted.append('"');
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    if (needs_escape(c)) {
      quoted.append('\\');
      quoted.append(c == '\0' ? '0' : c);
    } else {
      quoted.append(c);
    }
  }
  quoted.append('"');
  return write_token(quoted.c_str(), quoted.length());
}

R8K_journal_call& R8K_journal_call::write_quoted_cstr(const char* text) {
  if (!text) return write_text("NULL");
  return write_quoted(text, static_cast<int>(std::strlen(text)));
}

// The lengths 3 and 4 leave out the terminator: a letter gives three characters, a quote mark
// four.
R8K_journal_call& R8K_journal_call::write_quoted_char(char c) {
  char text[4] = {'\'', c, '\'', '\0'};
  if (!needs_escape(c)) return write_token(text, 3);
  const char escaped[5] = {'\'', '\\', c == '\0' ? '0' : c, '\'', '\0'};
  return write_token(escaped, 4);
}

// The glue joins the mark to the value: 5 is written as "&5".
R8K_journal_call& R8K_journal_call::write_int_ref(const int* p) {
  if (!p) return write_text("NULL");
  return write_text("&").glue().write_int(*p);
}

R8K_journal_call& R8K_journal_call::write_double_ref(const double* p) {
  if (!p) return write_text("NULL");
  return write_text("&").glue().write_double(*p);
}

// Keeps two cases apart: a null address is "NULL", an address that holds a null pointer is
// "&NULL".
R8K_journal_call& R8K_journal_call::write_pointer_ref_value(bool present, const void* value) {
  if (!present) return write_text("NULL");
  return write_text("&").glue().write_pointer(value);
}

R8K_journal_call& R8K_journal_call::write_error_int(int i) { return write_text("ERROR->").write_int(i); }

R8K_journal_call& R8K_journal_call::write_error_pointer(const void* p) {
  return write_text("ERROR->").write_pointer(p);
}

// The values 1 and 2.5 give "[ 1 2.5 ]", and no values at a valid address give "[ ]". A null
// address is plain "NULL" when count is 0 and "ERROR-> NULL" otherwise.
R8K_journal_call& R8K_journal_call::write_double_array(const double* data, int count) {
  if (!journal_) return *this;  // a closed journal: no walk over the values
  if (!data) return count != 0 ? write_text("ERROR->").write_text("NULL") : write_text("NULL");
  write_text("[");
  for (int i = 0; i < count; ++i) write_double(data[i]);
  return write_text("]");
}

R8K_journal_call& R8K_journal_call::write_int_array(const int* data, int count) {
  if (!journal_) return *this;  // a closed journal: no walk over the values
  if (!data) return count != 0 ? write_text("ERROR->").write_text("NULL") : write_text("NULL");
  write_text("[");
  for (int i = 0; i < count; ++i) write_int(data[i]);
  return write_text("]");
}

R8K_journal_call& R8K_journal_call::write_pointer_array(const void* const* data, int count) {
  if (!journal_) return *this;  // a closed journal: no walk over the values
  if (!data) return count != 0 ? write_text("ERROR->").write_text("NULL") : write_text("NULL");
  write_text("[");
  for (int i = 0; i < count; ++i) write_pointer(data[i]);
  return write_text("]");
}

void R8K_journal_call::write_double_group(const double* values, int count) {
  if (!journal_) return;
  for (int i = 0; i < count; ++i) write_double(values[i]);
}

R8K_journal_call& R8K_journal_call::write_point(const double* p) {
  if (!p) return write_text("NULL");
  write_text("&(");
  write_double_group(p, 2);
  return write_text(")");
}

R8K_journal_call& R8K_journal_call::write_point3(const double* p) {
  if (!p) return write_text("NULL");
  write_text("&(");
  write_double_group(p, 3);
  return write_text(")");
}

R8K_journal_call& R8K_journal_call::write_values6(const double* p) {
  if (!p) return write_text("NULL");
  write_text("&(");
  write_double_group(p, 6);
  return write_text(")");
}

// Reads nine doubles, three per group, so the second group starts at m[3].
R8K_journal_call& R8K_journal_call::write_transform(const double* m) {
  if (!m) return write_text("NULL");
  write_text("[");
  for (int row = 0; row < 3; ++row) {
    write_text("[");
    write_double_group(m + 3 * row, 3);
    write_text("]");
  }
  return write_text("]");
}

// Reads sixteen doubles, four per group, so the third group starts at m[8].
R8K_journal_call& R8K_journal_call::write_transform4(const double* m) {
  if (!m) return write_text("NULL");
  write_text("[");
  for (int row = 0; row < 4; ++row) {
    write_text("[");
    write_double_group(m + 4 * row, 4);
    write_text("]");
  }
  return write_text("]");
}

R8K_journal_call& R8K_journal_call::write_string_value(const R8K_string& s) {
  return write_token(s.c_str(), s.length());
}

// Writes the closing bracket itself, and state 4 keeps end_line from adding another. The state is
// set after the write because the token may have to open the line first, which depends on the old
// state.
R8K_journal_call& R8K_journal_call::result_separator() {
  if (!journal_) return *this;
  write_text(") :");
  state_ = 4;
  return *this;
}

// Ends lines in pairs. The first end stores the clock and sets timing_; the second appends the
// seconds since then and clears it, as in "12 f ( 7 ) : 1 (0.000250)". The time covers the work,
// nested calls and composing the result line. The blank state is cleared in each case so that no
// blank precedes the newline.
R8K_journal_call& R8K_journal_call::end_line() {
  if (journal_ && state_ != 4) write_text(")");
  if (state_ == 5) {
    if (journal_) journal_->need_blank_ = 0;
  } else if (timing_) {
    timing_ = 0;
    if (journal_) {
      char text[48];
      const int n = std::snprintf(text, sizeof text, "(%f)", R8K_journal_clock() - t0_);
      write_token(text, static_cast<std::size_t>(n));
      journal_->need_blank_ = 0;
    }
  } else {
    // The start time is read only for the result line of a journalled call, and a call keeps the
    // journal it was made with: without one the clock is not read.
    if (journal_) t0_ = R8K_journal_clock();
    timing_ = 1;
    if (journal_) journal_->need_blank_ = 0;
  }
  if (!journal_) return *this;
  write_text("\n");
  // Changed after the newline token, which would otherwise open a new line. The flush and the
  // clearing of current_call_ come before the unlock, since another thread may start its line
  // right after it.
  state_ = 1;
  journal_->flush();
  journal_->current_call_ = nullptr;
  journal_->unlock_line();
  return *this;
}

R8K_journal_call& R8K_journal_call::glue() {
  if (journal_) journal_->need_blank_ = 0;
  return *this;
}

R8K_journal_call& R8K_journal_call::flush() {
  if (journal_) journal_->flush();
  return *this;
}
