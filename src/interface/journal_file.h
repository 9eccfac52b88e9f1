#pragma once
// The journal file and its line writer. R8K_journal_file collects the text of one line in a 120-byte
// buffer, breaks lines longer than 119 characters and hands the bytes to the stream record's write
// function; R8K_null_journal_file writes nothing. R8K_journal_call composes the call and result lines of
// one journalled call token by token, one blank between tokens unless glued.

#include <cstddef>
#include <cstdint>

#include "interface/mutex.h"

class R8K_string;
class R8K_journal_call;
struct R8K_kit_version;
struct R8K_maths_version;
struct R8K_spline_record_view;
struct R8K_old_spline_shape;
struct R8K_conic_record_view;
struct zrv2_bit_family;

// One slot of a callback table: any function pointer, stored pointer-wide.
using R8K_function_slot = void (*)();

// Where journal bytes go: fwrite- and fflush-shaped functions with their user data (a file handle, or
// the application's own value). Owned by the journal registry.
struct R8K_journal_stream {
  void* user_data = nullptr;
  std::size_t (*write)(const void* bytes, std::size_t size, std::size_t count, void* user_data) = nullptr;
  int (*flush)(void* user_data) = nullptr;
};

// Increments the process-wide call counter (-1 at load) and returns the new value.
int zrv2_journal_call_counter();
// The counter's current value.
int zrv2_journal_call_count();

// Indentation of a line at a nesting depth: none up to 1, then 4 blanks per level, at most 16.
int zrv2_journal_indentation(int depth);

// Names of the debug-transmit events 0-18 ("start_eval" ...); "" for any other event.
const char* zrv2_xmit_event_name(int event);

// A borrowed array argument: element pointer and count.
template <class T>
struct R8K_journal_array {
  const T* data;
  int count;
};

class R8K_journal_file {
 public:
  static constexpr int line_capacity = 120;

  // A journal over `stream` (not owned); flush_flag 0 leaves out the stream's flush after each line.
  R8K_journal_file(R8K_journal_stream* stream, int flush_flag);
  // Hands still-buffered bytes to the stream.
  virtual ~R8K_journal_file();
  R8K_journal_file(const R8K_journal_file&) = delete;
  R8K_journal_file& operator=(const R8K_journal_file&) = delete;

  // A comment line "# text" at the current indentation, then a flush. Takes no lock.
  virtual void write_comment(const char* text);
  // Copies the text file at `path` between "#XMIT START <event>_<n>" and "#XMIT END" lines; nothing at
  // all when the file cannot be opened. Takes no lock.
  virtual void write_xmit(int event, const char* path);
  // The current value of the process-wide call counter.
  virtual int call_number() const;
  // Appends bytes to the line buffer, breaking long lines with a backslash and a newline.
  virtual void write(const char* bytes, std::size_t count);
  // Hands the buffered bytes to the stream.
  virtual void flush();

  void lock_line() { line_lock_.lock(); }
  void unlock_line() { line_lock_.unlock(); }
  // Nesting depth changes of the frame, each under the depth lock.
  void raise_depth();
  void lower_depth();

  int depth() const { return depth_; }
  int need_blank() const { return need_blank_; }
  R8K_journal_call* current_call() const { return current_call_; }
  // True once the stream refused bytes or a flush; reported once through the warning stream.
  bool write_failed() const { return write_failed_; }

 protected:
  // The null variant: both locks, no output buffer.
  R8K_journal_file();

 private:
  friend class R8K_journal_call;

  void emit(const char* bytes, std::size_t count);
  void note_failure();

  int depth_ = 0;
  int need_blank_ = 1;  // the next token is preceded by one blank
  R8K_journal_call* current_call_ = nullptr;
  struct output_buffer {
    R8K_journal_stream* stream;
    char data[line_capacity];
    int used;
    bool flush_after_write;
  };
  output_buffer* output_ = nullptr;  // owned; null in the null variant
  bool write_failed_ = false;
  R8K_mutex line_lock_;   // held from a line's first token until its newline has been flushed
  R8K_mutex depth_lock_;  // held around every change of depth_
};

// The journal that writes nothing: calls run their whole frame and produce no text.
class R8K_null_journal_file : public R8K_journal_file {
 public:
  R8K_null_journal_file() = default;
  void write_comment(const char*) override {}
  void write_xmit(int, const char*) override {}
  int call_number() const override { return 0; }
  void write(const char*, std::size_t) override {}
  void flush() override {}
};

// One journalled call. Every write returns the record, so writes chain; with no journal, nothing is
// written (end_line still keeps the clock fields). Lines are whole: the line lock is held from a line's
// first token until its newline.
class R8K_journal_call {
 public:
  // Takes the next call number; raises the journal's depth when there is a journal.
  R8K_journal_call(R8K_journal_file* journal, const char* name, const void* prefix);
  // Lowers the depth; a line left open (by an exception) is ended and its lock released.
  ~R8K_journal_call();
  R8K_journal_call(const R8K_journal_call&) = delete;
  R8K_journal_call& operator=(const R8K_journal_call&) = delete;

  R8K_journal_call& write_token(const char* bytes, std::size_t count);
  R8K_journal_call& write_text(const char* text);  // one token; null writes "NULL"
  R8K_journal_call& write_char(char c);
  R8K_journal_call& write_int(int i);
  R8K_journal_call& write_unsigned(unsigned u);
  R8K_journal_call& write_double(double x);        // "%.17g"
  R8K_journal_call& write_pointer(const void* p);  // "%" and 16 hex digits, or "NULL"
  R8K_journal_call& write_bool(int b);             // FALSE, TRUE, or the number
  R8K_journal_call& write_quoted(const char* text, int length);
  R8K_journal_call& write_quoted_cstr(const char* text);
  R8K_journal_call& write_quoted_char(char c);
  R8K_journal_call& write_int_ref(const int* p);
  R8K_journal_call& write_double_ref(const double* p);
  template <class T>
  R8K_journal_call& write_pointer_ref(T* const* p) {
    return write_pointer_ref_value(p != nullptr, p ? static_cast<const void*>(*p) : nullptr);
  }
  R8K_journal_call& write_error_int(int i);
  R8K_journal_call& write_error_pointer(const void* p);
  R8K_journal_call& write_double_array(const double* data, int count);
  R8K_journal_call& write_int_array(const int* data, int count);
  R8K_journal_call& write_pointer_array(const void* const* data, int count);
  template <class T>
  R8K_journal_call& write_pointer_array(T* const* data, int count) {
    return write_pointer_array(reinterpret_cast<const void* const*>(data), count);
  }
  R8K_journal_call& write_double_array(R8K_journal_array<double> a) { return write_double_array(a.data, a.count); }
  R8K_journal_call& write_int_array(R8K_journal_array<int> a) { return write_int_array(a.data, a.count); }
  R8K_journal_call& write_point(const double* p);       // &( x y )
  R8K_journal_call& write_point3(const double* p);      // &( x y z )
  R8K_journal_call& write_values6(const double* p);     // &( six doubles )
  R8K_journal_call& write_transform(const double* m);   // [ [ a b c ] [ d e f ] [ g h i ] ]
  R8K_journal_call& write_transform4(const double* m);  // four groups of four
  R8K_journal_call& write_string_value(const R8K_string& s);

  // Argument writers of structured values (interface/journal_writers.h).
  // 112 callback slots in slot order, written in the journal order; the _ref forms write "&" glued
  // to the table, or "NULL" for a null table.
  R8K_journal_call& write_frustum_table(const R8K_function_slot* slots);
  R8K_journal_call& write_frustum_table_ref(const R8K_function_slot* slots);
  // 4 maths slots in slot order (dgels, dgesdd, dgesv, maths_get_version), written dgesv first.
  R8K_journal_call& write_maths_table(const R8K_function_slot* slots);
  R8K_journal_call& write_maths_table_ref(const R8K_function_slot* slots);
  R8K_journal_call& write_version(const R8K_kit_version& version);
  R8K_journal_call& write_version_ref(const R8K_kit_version* version);
  R8K_journal_call& write_maths_version(const R8K_maths_version& version);
  R8K_journal_call& write_maths_version_ref(const R8K_maths_version* version);
  // Column-major values of a rows x columns matrix; a vector of `size` values.
  R8K_journal_call& write_matrix(int rows, int columns, const double* values);
  R8K_journal_call& write_vector(int size, const double* values);
  // An enumerated value by its family's name function, or "ERROR->" and the number.
  R8K_journal_call& write_enum(const char* (*name_of)(int), int value);
  // "&" glued to the value's name, or "NULL" for a null pointer.
  R8K_journal_call& write_enum_ref(const char* (*name_of)(int), const int* value);
  // An array of enumerated values of one family.
  R8K_journal_call& write_enum_array(const char* (*name_of)(int), const int* data, int count);
  // "[ NAME | NAME ]" of the named bits of a family, in increasing bit order.
  R8K_journal_call& write_bit_set(const zrv2_bit_family& family, int value);
  R8K_journal_call& write_spline_data(const R8K_spline_record_view* record, int values, int second_mask,
                                      const R8K_old_spline_shape* old_shape, double tolerance);
  R8K_journal_call& write_conic_data(const R8K_conic_record_view* record, int values, int second_mask);
  // ---- icurve: spline and conic data (interface/curve_functions_journal.cpp) ----
  // The application's spline record through write_spline_data, with the old spline shape of `node`
  // when it is a spline node (none otherwise); flushes the journal before reading the shape.
  R8K_journal_call& write_spline_data_for_node(const struct ZRV_spline_data* record, int values, int second_mask,
                                               class ZRV2_g_node* node, double tolerance);
  // ---- end icurve ----

  // Opens a comment-shaped debug line "#de N: prefix -> name (", ended by end_line without timing.
  R8K_journal_call& begin_debug_line();
  R8K_journal_call& result_separator();  // ") :"
  R8K_journal_call& end_line();
  R8K_journal_call& glue();  // the next token follows without a blank
  R8K_journal_call& flush();

  // Manipulators: functions taking the record, optionally with one argument.
  R8K_journal_call& apply(R8K_journal_call& (*manipulator)(R8K_journal_call&)) { return manipulator(*this); }
  template <class T>
  R8K_journal_call& apply(R8K_journal_call& (*manipulator)(R8K_journal_call&, T), T value) {
    return manipulator(*this, value);
  }

  R8K_journal_file* journal() const { return journal_; }
  const char* name() const { return name_; }
  unsigned number() const { return number_; }
  unsigned state() const { return state_; }
  bool timing() const { return timing_ != 0; }

 private:
  void begin_line();
  void write_indentation();
  void write_double_group(const double* values, int count);
  R8K_journal_call& write_pointer_ref_value(bool present, const void* value);

  R8K_journal_file* journal_;
  const char* name_;
  const void* prefix_;
  std::uint32_t number_;
  std::uint32_t state_ = 0;  // 0 new, 1 line ended, 2 opening, 3 open, 4 result separator, 5 debug line
  double t0_ = 0.0;          // journal clock when the call line ended
  int timing_ = 0;           // set when the call line ends, cleared when the result line ends
};
