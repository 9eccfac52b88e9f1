#pragma once
// ZRV2_xmit_writer: the writer of the debug transmit dump, the text file of tagged records that
// describes one whole model. The manager makes one for each dump (ZRV2_manager::debug_xmit), keeps it
// in its xmit_writer field while the dump runs and deletes it afterwards. The writer owns its stream
// and its tag list, and borrows the node arrays the manager hands it. Every line but vector rows and
// list breaks ends in one blank before the newline; reals are "%.16g", integers "%d".

#include <cstdint>
#include <string>

#include "nodes/heap.h"
#include "nodes/node.h"

class ZRV2_manager_globals;
class ZRV2_idimension_system;
class ZRV2_xmit_stream;
class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_r_node;
class ZRV2_e_node;
class ZRV2_v_node;
class ZRV2_p_node;
class ZRV2_geometry;
class ZRV2_solve_state;
class ZRV2_end_extension;
struct ZRV2_vector_2d;
struct ZRV2_xmit_exchange;

// One entry of the writer's object-to-tag list: the object a record stands for (not owned) and the
// record's tag. A new entry becomes the list's head.
class ZRV2_tag_node : public ZRV2_node {
 public:
  ZRV2_tag_node(ZRV2_node_list* list, const void* object, int tag);
  const void* object;
  std::int32_t tag;
};

// A heap of curve parameters whose smallest key is on top: pops come out in ascending order.
class ZRV2_help_pt_heap : public ZRV2_heap {
 public:
  ZRV2_help_pt_heap();
  ~ZRV2_help_pt_heap() override;
  // A new entry with the parameter as key.
  void push_parameter(double parameter);
  // The smallest parameter, deleting its entry: 1; an empty heap gives -1.0 and 0.
  int pop_parameter(double* parameter);

 private:
  std::uint32_t pool_ = 0;
};

class ZRV2_xmit_writer {
 public:
  ZRV2_xmit_writer();
  ~ZRV2_xmit_writer();
  ZRV2_xmit_writer(const ZRV2_xmit_writer&) = delete;
  ZRV2_xmit_writer& operator=(const ZRV2_xmit_writer&) = delete;

  // ---- course of a dump ----
  // Opens the file anew ("w"), stores the level, context and profile-data flag, writes the header and
  // announces the dump to the provider when profile data is written. 0 when the file cannot be
  // opened (the failed flag stays set and nothing is written).
  int open(const char* path, int level, int call_number, int system_count, int profile, ZRV2_manager_globals* context,
           int flush);
  int open_file(const char* path, int flush);
  int write_header(int call_number, int system_count);
  // The options record; `hxb_version` is the profile component's version text ("-1" by default).
  int write_options(const char* hxb_version, int partitioning, int splines_450);
  int set_nodes(int g_count, ZRV2_g_node** g, int d_count, ZRV2_d_node** d, int r_count, ZRV2_r_node** r, int e_count,
                ZRV2_e_node** e, int v_count, ZRV2_g_node** v, int mode);
  int reset_nodes();
  // The provider's records of a section (64, 768, 1024); 1 when no profile data is written.
  int write_hxb_section(int code);
  int write_g_nodes(ZRV2_solve_state* state);
  int write_d_nodes(ZRV2_solve_state* state);
  int write_r_nodes(ZRV2_solve_state* state);
  int write_e_nodes(ZRV2_solve_state* state);
  // Ends the dump: tells the provider, drops the tags, writes "# end of data" unless failed, closes.
  // 0 when a write, a flush or the close itself failed (the warning below is given then), else 1.
  int close();
  // Warns "Debug xmit file write failed or ended on line %d" (the first line found failing) and
  // closes the stream.
  void report_write_failure();

  // ---- tags ----
  void add_tag(const void* object, int tag);
  int tag_of(ZRV2_g_node* node);             // the tag of the node's representative; 0 when absent
  int find_tag(const void* object);          // the tag of exactly that pointer; 0 when absent
  int set_tag(const void* object, int tag);  // 1 when the object had an entry, else 0 (none added)

  // ---- line forms ----
  void write_marker(const char* text);
  void write_int(const char* key, int value);
  void write_real(const char* key, double value);
  void write_pair(const char* key, double x, double y);
  void write_pair(const char* key, const ZRV2_vector_2d& v);
  void write_name(const char* key, const char* text);
  void write_pointer(const char* key, const void* pointer);
  void write_status(const char* key, const char* public_name, const char* internal_name);
  void begin_list(const char* key);
  void write_list_int(int value);
  void write_list_real(double value);
  void write_list_name(const char* name);
  void end_list();
  void write_vector_row(double x, double y);
  void write_vector_row(const ZRV2_vector_2d& v);
  void write_end_marker() { write_marker("#"); }
  // "TEXT_LABEL" with every blank as an at sign and every control character (and the backslash) as
  // "\xHH", so that a label never breaks its line; nothing for a null label.
  void write_text_label(const char* label);
  // Name lines of the typed writers: nothing but a line count for an unknown value.
  void write_transform_bias(const char* key, int state);
  void write_alignment_sense(const char* key, int sense, int four_valued);
  void write_periodicity(const char* key, int value);
  void write_rationality(const char* key, int value);
  void write_spline_rigidity(const char* key, int value);
  void write_optional_name(const char* key, const char* name);

  // ---- status lines ----
  void write_g_status(const char* key, ZRV2_g_node* node, int public_status);
  void write_p_status(const char* key, ZRV2_p_node* node, int public_status);
  void write_d_status(const char* key, ZRV2_v_node* node, int public_status);

  // ---- geometry records ----
  void write_display_fields(int position);
  void write_common_fields(ZRV2_g_node* node, int position);
  void write_transform_bias_lines(ZRV2_g_node* node, int with_hxb);
  void write_ellipse(ZRV2_g_node* node, int t);
  void write_set(ZRV2_g_node* node, int t, int position);
  void write_relative_transform(ZRV2_g_node* node, int t);
  void write_variable(ZRV2_g_node* node, int position, int ordinal);
  void write_scaling_centre(int answer, void* object);

  // ---- curve records ----
  void write_debug_parametric(int level, ZRV2_g_node* node);
  void write_curve_extensions(ZRV2_geometry* geometry);
  void write_extension_line(ZRV2_end_extension* extension);
  void write_discontinuities(ZRV2_g_node* node);
  void write_help_parameters_and_samples(ZRV2_g_node* node, int level, double upper, double lower);
  void write_sample(ZRV2_geometry* geometry, double parameter);
  void write_sample(double parameter, const ZRV2_vector_2d& p, const ZRV2_vector_2d& d1, const ZRV2_vector_2d& d2);
  void write_offsets_and_copies(ZRV2_g_node* node, int geometry_tag, int main_tag);
  void write_offsets(ZRV2_g_node* node, double base, int parent_geometry, int parent_main, int depth, int periodic,
                     int ellipse);
  void write_copies(ZRV2_g_node* node, int parent_geometry, int parent_main);
  void write_copy(ZRV2_g_node* copy, int parent_geometry, int parent_main);
  void write_conic(ZRV2_g_node* node, int* geometry_tag, int* main_tag);
  int write_hxb_geometry(ZRV2_g_node* node);
  void write_spline(ZRV2_g_node* node, int* geometry_tag, int* main_tag);

  // ---- constraint and dimension records ----
  void write_constraint_record(ZRV2_d_node* node, int position);
  void write_d_node_fields(ZRV2_d_node* node, int order, int expression_tag, ZRV2_solve_state* state, int hp_data1,
                           int hp_data2, int foot1, int foot2);
  int write_expression(ZRV2_v_node* node);
  void write_start_angle(ZRV2_d_node* node);

  // ---- equation records ----
  void write_equation(ZRV2_e_node* node, int position, int ordinal);
  void write_inequality(ZRV2_e_node* node, int position, int ordinal);
  void write_nl_equation(ZRV2_e_node* node, int ordinal);
  // The "TERMS" items and the text of a linear equation; the constant through `constant`.
  void write_linear_terms(ZRV2_e_node* node, std::string* text, double* constant);

  // The largest number of sample intervals of a parametric curve; a larger level is taken as this.
  static constexpr int kMaxLevel = 10000;

  // ---- counters and state ----
  int take_record_tag() { return static_cast<int>(next_tag_++); }
  int take_picking_tag() { return static_cast<int>(next_picking_++); }
  int take_display_position() { return static_cast<int>(next_display_++); }
  int next_record_tag() const { return static_cast<int>(next_tag_); }
  int next_display_position() const { return static_cast<int>(next_display_); }
  int line_count() const { return lines_; }
  int level() const { return level_; }
  int profile_data() const { return profile_; }
  int provider_begun() const { return provider_begun_; }
  int failed() const { return failed_; }
  const char* version_text() const { return version_; }
  ZRV2_manager_globals* context() const { return context_; }
  ZRV2_xmit_stream* stream() const { return stream_; }
  bool is_open() const;
  // The 1-based place of a variable node in the variable array; 0 when absent.
  int variable_place(const ZRV2_g_node* node) const;
  // The number of a geometry in equation texts: variable count plus its rank among the geometry
  // array's nodes of its kind; 0 when absent.
  int geometry_number(ZRV2_g_node* node) const;
  int variable_count() const { return v_count_ > 0 ? v_count_ : 0; }

  // The text of an under-defined flag word (names of the set bits joined by "|"); empty for -1.
  static std::string underdefined_text(int flags);

 private:
  // Counts a line and flushes; `printed` is the print's result (negative when it failed).
  void end_line(int printed);
  // Notes the first line at which a print, a flush or the stream's error indicator showed a failure.
  void note_stream_state(int printed);
  void list_item(const char* item);
  void exchange_counters(const ZRV2_xmit_exchange& out);
  void fill_exchange(ZRV2_xmit_exchange* in) const;
  bool hxb_internal(ZRV2_geometry* geometry) const;
  void write_hxb_internal_line(ZRV2_geometry* geometry);
  int status_version() const;
  ZRV2_g_node* order_entry(int i) const;
  // The offsets and copies below a curve, walked with a work list (see write_family).
  struct family_step;
  void write_family(const family_step& first);
  // The two records of one offset (its distance into *distance) and of one copy (*periodic 1 when the
  // copy is not bounded); each answers the tag of its geometry record, the main record's is one more.
  int write_offset_records(ZRV2_g_node* offset, const family_step& step, double* distance);
  int write_copy_records(ZRV2_g_node* copy, int parent_geometry, int parent_main, int* periodic);

  ZRV2_manager_globals* context_ = nullptr;
  ZRV2_xmit_stream* stream_ = nullptr;  // owned; made on the first open
  std::int32_t lines_ = 0;              // lines written, for the failure report
  std::uint32_t next_display_ = 1;
  std::uint32_t next_tag_ = 1;
  std::uint32_t next_picking_ = 1;
  std::int32_t level_ = 0;        // sample intervals of parametric curves
  std::int32_t failed_ = 1;       // set until an open succeeds
  std::int32_t failed_line_ = 0;  // first line at which writing failed; 0 while all went well
  char version_[20] = {};
  std::int32_t equation_counter_ = 0;  // ordinal of the next variable or equation record
  ZRV2_node_list tags_;
  std::uint64_t column_ = 0;  // item characters on the current list line
  std::int32_t g_count_ = -1;
  ZRV2_g_node** g_ = nullptr;
  std::int32_t d_count_ = -1;
  ZRV2_d_node** d_ = nullptr;
  std::int32_t r_count_ = -1;
  ZRV2_r_node** r_ = nullptr;
  std::int32_t e_count_ = -1;
  ZRV2_e_node** e_ = nullptr;
  std::int32_t v_count_ = -1;
  ZRV2_g_node** v_ = nullptr;
  std::int32_t mode_ = 0;  // read-from-owner mode of the node sections
  std::int32_t profile_ = 0;
  std::int32_t provider_begun_ = 0;
};

// The text of an under-defined flag word; `zrv2_xmit_underdefined_text` of the dump format.
std::string zrv2_xmit_underdefined_text(int flags);
// A text label as the dump writes it: blanks as at signs, control characters and the backslash as
// "\xHH" (two upper-case hex digits).
std::string zrv2_xmit_label_text(const char* label);
// The dump's name of the variable at `place`: "v" and the place number.
std::string zrv2_xmit_variable_name(int place);
// The names of the set bits among the lowest `bits` of a mask word joined by "|", a newline and a blank
// inserted before a name that would reach 80 columns (conic and spline masks).
std::string zrv2_xmit_mask_text(std::uint32_t mask, int bits, const char* (*name_of)(int));
// The text of a non-linear equation: "f(" names of its terms and help parameters ")=0".
std::string zrv2_xmit_nl_text(ZRV2_xmit_writer* writer, ZRV2_e_node* node);
// The mean reference point of a set's non-internal members; (0, 0) without any.
ZRV2_vector_2d zrv2_xmit_set_position(ZRV2_g_node* node);
