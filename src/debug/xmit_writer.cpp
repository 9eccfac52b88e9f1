// The debug transmit dump writer: file, header, options record, line forms, lists, tags, status lines
// and the provider sections. The node records are in xmit_records_*.cpp.

#include "debug/xmit_writer.h"

#include <cstdio>
#include <cstring>

#include "debug/warning.h"
#include "interface/enum_names.h"
#include "interface/journal_file.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/xmit_stream.h"
#include "nodes/geometry_node.h"
#include "nodes/node_status.h"
#include "nodes/p_node.h"
#include "nodes/v_node.h"
#include "platform/pointer_text.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv_enums.h"

namespace {

// Columns at which a list line breaks before the next item.
constexpr std::uint64_t kListWidth = 80;

// Answers true when a has the larger key. The heap uses this order to bring the smallest parameter
// to the top; turning the comparison round would make the pops come out in descending order.
bool compare_parameters(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  return a->key > b->key;
}

// True when the option table holds the code in its word.
bool holds(const ZRV2_manager_globals* context, int code) {
  // A code that belongs to no option word gives a negative word number and counts as not held, so
  // the table is not read with a bad index.
  const int word = ZRV2_option_table::word_of(code);
  if (word < 0) return false;
  return zrv2_option(context, word) == ZRV2_option_table::stored_code(code);
}

int word_value(const ZRV2_manager_globals* context, int word) { return zrv2_option(context, word); }

// The three NOT_CONSISTENT variants of the public statuses (G_* and D_* alike).
bool is_not_consistent_variant(int status) { return status == 6 || status == 7 || status == 8; }

}  // namespace

// ---- tag list and help-point heap ----

ZRV2_tag_node::ZRV2_tag_node(ZRV2_node_list* list, const void* object_, int tag_)
    : ZRV2_node(list, nullptr), object(object_), tag(tag_) {}

ZRV2_help_pt_heap::ZRV2_help_pt_heap() : ZRV2_heap(compare_parameters) {}

// pop hands the entry over to its caller, so whatever is still queued is popped and deleted here
// until pop answers null.
ZRV2_help_pt_heap::~ZRV2_help_pt_heap() {
  while (ZRV2_heap_object* entry = pop()) delete entry;
}

void ZRV2_help_pt_heap::push_parameter(double parameter) { insert(new ZRV2_heap_object(nullptr, parameter), &pool_); }

int ZRV2_help_pt_heap::pop_parameter(double* parameter) {
  ZRV2_heap_object* entry = pop();
  // Callers must go by the return value, because -1.0 could also be a real parameter that was
  // pushed.
  if (entry == nullptr) {
    *parameter = -1.0;
    return 0;
  }
  *parameter = entry->key;
  // The key has to be copied out before this, as the entry belongs to this method once it is
  // popped.
  delete entry;
  return 1;
}

// ---- construction, open and close ----

ZRV2_xmit_writer::ZRV2_xmit_writer() = default;

// A dump still running is finished here by close, which may call the context's provider, so the
// context must outlive the writer in that case.
ZRV2_xmit_writer::~ZRV2_xmit_writer() {
  close();
  // close leaves stream_ null on each of its paths, so this delete has nothing left to free and
  // does no harm.
  delete stream_;
}

bool ZRV2_xmit_writer::is_open() const { return stream_ != nullptr && stream_->is_open(); }

int ZRV2_xmit_writer::open_file(const char* path, int flush) {
  if (path == nullptr) return 0;
  // flush is only used when the stream is made here; a stream that already exists keeps the
  // setting it was made with.
  if (stream_ == nullptr) stream_ = new ZRV2_xmit_stream(flush);
  return stream_->open(path, "w") ? 1 : 0;
}

// State is only stored once the file is open, and the order matters from there: the context and
// version text come before the header that prints from them, and the header comes before the
// provider is told to begin.
int ZRV2_xmit_writer::open(const char* path, int level, int call_number, int system_count, int profile,
                           ZRV2_manager_globals* context, int flush) {
  if (open_file(path, flush) == 0) {
    failed_ = 1;
    // The name is an argument of the message, never part of its format.
    std::string text = "Debug xmit file ";
    text += path != nullptr ? path : "(null)";
    text += " could not be opened";
    zrv2_print_warning(text.c_str());
    return 0;
  }
  // Forgets a write failure of an earlier dump; close and note_stream_state would otherwise treat
  // this one as failed from the start.
  failed_line_ = 0;
  // A negative level would sample nothing sensibly; it counts as 0 intervals. The level comes from the
  // caller, so it is bounded: a huge one would write samples for hours.
  level_ = level <= 0 ? 0 : level > kMaxLevel ? kMaxLevel : level;
  context_ = context;
  // Profile data needs the request, a context and a provider together; with one of them absent the
  // flag is 0 and write_hxb_section does nothing.
  profile_ = profile != 0 && context != nullptr && context->provider != nullptr ? 1 : 0;
  next_display_ = 1;
  next_tag_ = 1;
  next_picking_ = 1;
  lines_ = 0;
  equation_counter_ = 0;
  std::snprintf(version_, sizeof version_, "%d.%d.%d", 65, 0, 0);
  write_header(call_number, system_count);
  if (profile_ != 0) {
    context_->provider->dump_begin(stream_);
    // Remembers that dump_begin was called, so that close gives exactly one matching dump_end.
    provider_begun_ = 1;
  }
  // Cleared last: close writes the end marker and reports write failures only while this is 0.
  failed_ = 0;
  return 1;
}

// Writes a line holding a single blank, then three comment lines, and a fifth line when the call
// number is positive. Since open sets lines_ to 0 first, the count stands at 4 or 5 afterwards.
int ZRV2_xmit_writer::write_header(int call_number, int system_count) {
  const double linear = zrv2_linear_resolution(context_);
  const double angular = zrv2_angular_resolution(context_);
  char line[256];
  write_marker("");
  // res_size is not stored anywhere but derived as linear over angular resolution: 1e-8 and 1e-11
  // give about 1000. The RES_SIZE line of the options record uses the same quotient.
  std::snprintf(line, sizeof line, "# ZRV version %s res_linear %.16g res_size %.16g sub_version %s", version_, linear,
                linear / angular, version_);
  write_marker(line);
  std::snprintf(line, sizeof line, "# ZRV Build Date/Time %s %s", __DATE__, __TIME__);
  write_marker(line);
  std::snprintf(line, sizeof line, "# Number of partitions %d", system_count);
  write_marker(line);
  if (call_number > 0) {
    std::snprintf(line, sizeof line, "# Journal file command number %d", call_number);
    write_marker(line);
  }
  return 1;
}

int ZRV2_xmit_writer::write_options(const char* hxb_version, int partitioning, int splines_450) {
  ZRV2_manager_globals* c = context_;
  write_marker("#");
  write_marker("CLASS DISPLAY_LIST 0");
  write_name("ZRV_VERSION", version_);
  int hxb = -1;
  // The line is written only for a text that starts with a non-negative number. "35.1" parses as
  // 35 and is written in full; "-1" and a text without a leading number leave the line out.
  if (hxb_version != nullptr && std::sscanf(hxb_version, "%d", &hxb) == 1 && hxb >= 0)
    write_name("HXB_VERSION", hxb_version);
  write_real("RES_LINEAR", zrv2_linear_resolution(c));
  write_real("RES_SIZE", zrv2_linear_resolution(c) / zrv2_angular_resolution(c));
  // Gives 1 only if the option's word holds exactly this code at the moment, so another setting of
  // the same word gives 0.
  const auto flag = [this, c](const char* key, int code) { write_int(key, holds(c, code) ? 1 : 0); };
  // A provider in the context turns this on by itself, whatever the option says.
  write_int("FCACHEING", holds(c, ZRV_OP_CACHE_FRUSTUM_ON) || (c != nullptr && c->provider != nullptr) ? 1 : 0);
  flag("FMANAGE_CHANGING_SOFT_REFS", ZRV_OP_MANAGE_CHANGING_SOFT_REFERENCES_ON);
  flag("FANALYSE_UNSOLVED", ZRV_OP_ANALYSE_UNSOLVED_ON);
  flag("FANALYSE_OVERDEFINED", ZRV_OP_ANALYSE_OVERDEFINED_ON);
  flag("FSOLVE_NON_ALGEBRAIC", ZRV_OP_SOLVE_NON_ALGEBRAIC_ON);
  write_int("FPARTITION_MODEL", partitioning);
  // A fixed value; no option is consulted for this key.
  write_int("FUPDATE_HELP_POINTS", 0);
  flag("FAUTOCON_HELP_POINTS", ZRV_OP_AUTOCON_HELP_POINTS_ON);
  flag("FAUTOCON_MAX_CONSTRAINTS", ZRV_OP_AUTOCON_MAX_CONSTRAINTS);
  flag("FAUTOCON_V49", ZRV_OP_AUTOCON_V49_ON);
  flag("FAUTODIM_V56", ZRV_OP_AUTODIM_V56_ON);
  flag("FMINIMIZE_HELP_PARAMETER_CHANGE", ZRV_OP_MINIMIZE_HELP_PARAMETER_CHANGE_ON);
  write_int("FSPLINES_450", splines_450);
  flag("FINCREMENTAL_HP_UPDATE", ZRV_OP_INCREMENTAL_HELP_POINT_UPDATE_ON);
  flag("FRESOLVE_NOT_CONSISTENT_EVAL", ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON);
  flag("FRESOLVE_NOT_CONSISTENT_DRAG", ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_ON);
  flag("FCHAIN_SOLVING", ZRV_OP_CHAIN_SOLVING_ON);
  flag("FUSE_WORST_PARTIAL_STATUS", ZRV_OP_USE_WORST_PARTIAL_STATUS_ON);
  flag("FORDER_DRAG", ZRV_OP_DRAG_CONSISTENT_BEHAVIOUR_ON);
  flag("FALLOW_ZERO_RADIUS", ZRV_OP_ALLOW_ZERO_RADIUS_ON);
  flag("FALLOW_CIRCLE_INVERSION", ZRV_OP_ALLOW_CIRCLE_INVERSION_ON);
  flag("FCHIRALITY_STRICT", ZRV_OP_CHIRALITY_STRICT_ON);
  flag("FSOLVE_ALL_OVER_RIGID", ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
  // This key and FNORMAL_SOLVING_MODE write the name of the code their word holds instead of 0 or
  // 1, so more than two settings can be told apart.
  write_name("FVERSION_NUMBER", zrv2_option_name(word_value(c, ZRV2_option_table::STATUS)));
  flag("FSCALING_CENTRE_ORIGIN", ZRV_OP_SCALING_CENTRE_ORIGIN);
  flag("FAUTODIM_ANGLES_BOTH", ZRV_OP_AUTODIM_ANGLES_BOTH);
  flag("FIDENTIFY_UDS", ZRV_OP_IDENTIFY_SINGULAR_UNDERDEFINED_ON);
  flag("FLARGE_CHANGE_SOLVING", ZRV_OP_LARGE_CHANGE_SOLVING_ON);
  write_name("FNORMAL_SOLVING_MODE", zrv2_option_name(word_value(c, ZRV2_option_table::NORMAL_MOTION)));
  // Not a plain flag: the level 1 code gives 1 and whatever else the word holds gives 2.
  write_int("FPRE_RESOLVE_LEVEL", holds(c, ZRV_OP_PRE_RESOLVE_LEVEL_1) ? 1 : 2);
  flag("FMS_CHECK_HP", ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_ON);
  write_marker("#");
  return 1;
}

// Only the pointers are kept, with no copy of the arrays. They must stay valid while node records
// are written, until reset_nodes or another set_nodes replaces them.
int ZRV2_xmit_writer::set_nodes(int g_count, ZRV2_g_node** g, int d_count, ZRV2_d_node** d, int r_count,
                                ZRV2_r_node** r, int e_count, ZRV2_e_node** e, int v_count, ZRV2_g_node** v, int mode) {
  g_count_ = g_count;
  g_ = g;
  d_count_ = d_count;
  d_ = d;
  r_count_ = r_count;
  r_ = r;
  e_count_ = e_count;
  e_ = e;
  v_count_ = v_count;
  v_ = v;
  mode_ = mode;
  return 1;
}

// A count of -1 stands for "no array set", as in a new writer; variable_count turns it into 0 for
// its callers.
int ZRV2_xmit_writer::reset_nodes() {
  g_count_ = d_count_ = r_count_ = e_count_ = v_count_ = -1;
  g_ = nullptr;
  d_ = nullptr;
  r_ = nullptr;
  e_ = nullptr;
  v_ = nullptr;
  mode_ = 0;
  return 1;
}

// Hands the line count and the next free numbers to the provider; exchange_counters is the
// counterpart and must cover the same four counters.
void ZRV2_xmit_writer::fill_exchange(ZRV2_xmit_exchange* in) const {
  in->reserved = 0;
  in->line_counter = lines_;
  in->display_position = static_cast<std::int32_t>(next_display_);
  in->picking_tag = static_cast<std::int32_t>(next_picking_);
  in->record_tag = static_cast<std::int32_t>(next_tag_);
}

void ZRV2_xmit_writer::exchange_counters(const ZRV2_xmit_exchange& out) {
  lines_ = out.line_counter;
  next_display_ = static_cast<std::uint32_t>(out.display_position);
  next_picking_ = static_cast<std::uint32_t>(out.picking_tag);
  next_tag_ = static_cast<std::uint32_t>(out.record_tag);
}

// The provider writes into the same stream and numbers its records from the same sequences, so the
// counters go out before the call and come back after it. If the next record tag is 12 going in
// and 15 coming back, the writer's next record gets 15; without the return, tags 12 to 14 would be
// given twice. With no profile data there is nothing to do, which counts as success.
int ZRV2_xmit_writer::write_hxb_section(int code) {
  if (profile_ == 0 || context_ == nullptr || context_->provider == nullptr) return 1;
  ZRV2_xmit_exchange in;
  ZRV2_xmit_exchange out;
  fill_exchange(&in);
  const bool written = context_->provider->dump_section(code, &in, &out);
  exchange_counters(out);
  return written ? 1 : 0;
}

int ZRV2_xmit_writer::close() {
  // The provider is told first, so that anything it still writes comes before the end marker.
  if (provider_begun_ != 0 && context_ != nullptr && context_->provider != nullptr) context_->provider->dump_end();
  // Clearing the flag keeps a second close, such as the one from the destructor, from ending the
  // provider's dump again.
  provider_begun_ = 0;
  while (tags_.head != nullptr) tags_.head->erase();
  // A repeated close finds no stream and gives the same answer as the first, because failed_line_
  // is kept until the next successful open.
  if (stream_ == nullptr) return failed_line_ == 0 ? 1 : 0;
  // After a failed open failed_ is still 1, so neither an end marker nor a write warning is
  // produced.
  if (failed_ == 0 && stream_->is_open()) {
    write_marker("# end of data");
    // The provider writes into the same stream, so its failures show in the stream's error
    // indicator too; the close flushes what is buffered and may fail last.
    note_stream_state(0);
    if (failed_line_ == 0 && stream_->has_error() != 0) failed_line_ = lines_;
    if (failed_line_ == 0 && !stream_->close_checked()) failed_line_ = lines_;
  }
  if (failed_line_ != 0 && failed_ == 0) report_write_failure();
  // The test is needed again because report_write_failure may already have deleted the stream.
  if (stream_ != nullptr) stream_->close();
  delete stream_;
  stream_ = nullptr;
  return failed_line_ == 0 ? 1 : 0;
}

// Names the first failing line, or the current line count when no failure was noted. The stream is
// dropped only if it closes cleanly here; otherwise it stays for close to delete.
void ZRV2_xmit_writer::report_write_failure() {
  char text[80];
  std::snprintf(text, sizeof text, "Debug xmit file write failed or ended on line %d",
                failed_line_ != 0 ? failed_line_ : lines_);
  zrv2_print_warning(text);
  if (stream_ != nullptr && stream_->close_checked()) {
    delete stream_;
    stream_ = nullptr;
  }
}

// ---- tags ----

void ZRV2_xmit_writer::add_tag(const void* object, int tag) {
  // The first tag given to an object stays; set_tag is the way to change it. Because 0 means
  // "absent", an entry with tag 0 would not be recognised here, so tags have to be non-zero.
  if (object == nullptr || find_tag(object) != 0) return;
  // The base constructor links the node into tags_, which is why the pointer is not kept; close
  // erases the entries.
  new ZRV2_tag_node(&tags_, object, tag);
}

int ZRV2_xmit_writer::find_tag(const void* object) {
  if (object == nullptr || tags_.head == nullptr) return 0;
  ZRV2_node* node = tags_.head;
  // The list is a ring: the walk ends on coming back to the head, not at a null. An empty list
  // must therefore be ruled out before the loop. The cost grows with the number of tagged objects.
  do {
    auto* entry = static_cast<ZRV2_tag_node*>(node);
    if (entry->object == object) return entry->tag;
    node = node->next;
  } while (node != tags_.head);
  return 0;
}

// Looks up the representative, not the node itself, so nodes that share one representative share
// its tag. The tag must have been added under the representative's pointer to be found.
int ZRV2_xmit_writer::tag_of(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  return find_tag(node->get_representative());
}

int ZRV2_xmit_writer::set_tag(const void* object, int tag) {
  if (object == nullptr || tags_.head == nullptr) return 0;
  ZRV2_node* node = tags_.head;
  do {
    auto* entry = static_cast<ZRV2_tag_node*>(node);
    if (entry->object == object) {
      entry->tag = tag;
      return 1;
    }
    node = node->next;
  } while (node != tags_.head);
  return 0;
}

// ---- line forms ----

void ZRV2_xmit_writer::note_stream_state(int printed) {
  // Only the first failure is kept; later ones are usually its consequences and would hide where
  // the trouble began.
  if (failed_line_ != 0 || stream_ == nullptr || !stream_->is_open()) return;
  if (printed < 0 || stream_->has_error() != 0) failed_line_ = lines_ > 0 ? lines_ : 1;
}

void ZRV2_xmit_writer::end_line(int printed) {
  // Counted before the state check, so that a failure is noted under the number of the line just
  // written. The count goes on even without a stream.
  ++lines_;
  if (stream_ == nullptr) return;
  // Flushing after each line shows a failed write close to the line that caused it and leaves a
  // usable file if the program stops during a dump.
  const int flushed = stream_->flush();
  note_stream_state(printed < 0 || flushed == EOF ? -1 : 0);
}

void ZRV2_xmit_writer::write_marker(const char* text) {
  // The text goes in as an argument, so a percent sign in it is printed as it stands. It must not
  // be null.
  const int printed = stream_ != nullptr ? stream_->print("%s \n", text) : 0;
  end_line(printed);
}

void ZRV2_xmit_writer::write_int(const char* key, int value) {
  const int printed = stream_ != nullptr ? stream_->print("%s %d \n", key, value) : 0;
  end_line(printed);
}

void ZRV2_xmit_writer::write_real(const char* key, double value) {
  // Sixteen significant digits keep values such as 0.1 short, but a double can need 17, so a value
  // read back may differ in its last bit.
  const int printed = stream_ != nullptr ? stream_->print("%s %.16g \n", key, value) : 0;
  end_line(printed);
}

void ZRV2_xmit_writer::write_pair(const char* key, double x, double y) {
  const int printed = stream_ != nullptr ? stream_->print("%s %.16g %.16g \n", key, x, y) : 0;
  end_line(printed);
}

void ZRV2_xmit_writer::write_name(const char* key, const char* text) {
  // A null text is written as an empty one: the key stays, followed by two blanks.
  const int printed = stream_ != nullptr ? stream_->print("%s %s \n", key, text != nullptr ? text : "") : 0;
  end_line(printed);
}

void ZRV2_xmit_writer::write_pointer(const char* key, const void* pointer) {
  char text[zrv_platform::pointer_text_length + 1];
  zrv_platform::format_pointer(text, pointer);
  const int printed = stream_ != nullptr ? stream_->print("%s %s \n", key, text) : 0;
  end_line(printed);
}

void ZRV2_xmit_writer::write_status(const char* key, const char* public_name, const char* internal_name) {
  const int printed = stream_ != nullptr
                          ? stream_->print("%s %s (%s) \n", key, public_name != nullptr ? public_name : "",
                                           internal_name != nullptr ? internal_name : "")
                          : 0;
  end_line(printed);
}

void ZRV2_xmit_writer::write_optional_name(const char* key, const char* name) {
  if (name != nullptr && stream_ != nullptr) {
    const int printed = stream_->print("%s %s \n", key, name);
    end_line(printed);
    return;
  }
  // A null name prints nothing but still counts, so lines_ can be higher than the number of lines
  // in the file.
  ++lines_;
}

// Leaves the line open: the items follow through the write_list methods and end_list finishes it.
// The key's own length is not counted in column_, so the first line can be longer than the later
// ones.
void ZRV2_xmit_writer::begin_list(const char* key) {
  if (stream_ != nullptr) note_stream_state(stream_->print("%s", key));
  column_ = 0;
}

void ZRV2_xmit_writer::list_item(const char* item) {
  const std::uint64_t length = std::strlen(item);
  // The length includes the item's leading blank. At column 74 a five-character item gives 79 and
  // stays; at column 75 it gives 80 and moves to a new line, which then starts with that blank.
  // Each break counts as a line.
  if (column_ + length >= kListWidth) {
    end_line(stream_ != nullptr ? stream_->print("\n") : 0);
    column_ = 0;
  }
  if (stream_ != nullptr) note_stream_state(stream_->print("%s", item));
  column_ += length;
}

void ZRV2_xmit_writer::write_list_int(int value) {
  char item[24];
  std::snprintf(item, sizeof item, " %d", value);
  list_item(item);
}

void ZRV2_xmit_writer::write_list_real(double value) {
  char item[40];
  std::snprintf(item, sizeof item, " %.16g", value);
  list_item(item);
}

void ZRV2_xmit_writer::write_list_name(const char* name) {
  std::string item = " ";
  item += name != nullptr ? name : "";
  list_item(item.c_str());
}

void ZRV2_xmit_writer::end_list() { end_line(stream_ != nullptr ? stream_->print(" \n") : 0); }

// Rows are flushed like other lines but not counted, so a failure here is noted under the last
// counted line.
void ZRV2_xmit_writer::write_vector_row(double x, double y) {
  if (stream_ == nullptr) return;
  const int printed = stream_->print(" %.16g %.16g\n", x, y);
  const int flushed = stream_->flush();
  note_stream_state(printed < 0 || flushed == EOF ? -1 : 0);
}

void ZRV2_xmit_writer::write_text_label(const char* label) {
  if (label == nullptr) return;
  write_name("TEXT_LABEL", zrv2_xmit_label_text(label).c_str());
}

void ZRV2_xmit_writer::write_transform_bias(const char* key, int state) {
  // State 0 means change and 2 means don't change; 1 and all other values fall to none, so a name
  // is looked up in each case.
  const int bias = state == 0   ? ZRV_TRANSFORM_BIAS_CHANGE
                   : state == 2 ? ZRV_TRANSFORM_BIAS_DONT_CHANGE
                                : ZRV_TRANSFORM_BIAS_NONE;
  write_name(key, zrv2_transform_bias_name(bias));
}

void ZRV2_xmit_writer::write_alignment_sense(const char* key, int sense, int four_valued) {
  static const char* const names[] = {"ALIGNMENT_POSITIVE", "ALIGNMENT_NEGATIVE", "ALIGNMENT_CURRENT",
                                      "ALIGNMENT_FREE"};
  // The fourth name is only open to four-valued senses: sense 3 gives ALIGNMENT_FREE then, and
  // otherwise counts as unknown and prints nothing.
  const int count = four_valued != 0 ? 4 : 3;
  write_optional_name(key, sense >= 0 && sense < count ? names[sense] : nullptr);
}

void ZRV2_xmit_writer::write_periodicity(const char* key, int value) {
  write_optional_name(key, value == 0 ? "ZRV_BS_PERIODICITY_NON_PER" : value == 1 ? "ZRV_BS_PERIODICITY_PER" : nullptr);
}

void ZRV2_xmit_writer::write_rationality(const char* key, int value) {
  write_optional_name(key, value == 0 ? "ZRV_BS_RATIONALITY_NON_RAT" : value == 1 ? "ZRV_BS_RATIONALITY_RAT" : nullptr);
}

void ZRV2_xmit_writer::write_spline_rigidity(const char* key, int value) {
  // The position in the table is the value itself, 0 to 3, so the order of the names must not
  // change.
  static const char* const names[] = {"ZRV_BS_RIGIDITY_RIGID", "ZRV_BS_RIGIDITY_SCALABLE",
                                      "ZRV_BS_RIGIDITY_UNI_SCALABLE", "ZRV_BS_RIGIDITY_FLEXIBLE"};
  write_optional_name(key, value >= 0 && value < 4 ? names[value] : nullptr);
}

// ---- status lines ----

int ZRV2_xmit_writer::status_version() const { return word_value(context_, ZRV2_option_table::STATUS); }

void ZRV2_xmit_writer::write_g_status(const char* key, ZRV2_g_node* node, int public_status) {
  // Under the STATUS_400 setting the three variants share one public name. The internal name in
  // parentheses is unaffected and still comes from the node.
  const bool old_names = status_version() == ZRV_OP_STATUS_400 && is_not_consistent_variant(public_status);
  const char* public_name = old_names ? "G_NOT_CONSISTENT" : zrv2_g_status_name(public_status, 1);
  write_status(key, public_name, zrv2_node_status_name(node != nullptr ? node->status : 0, 1));
  // Only this status gets a second line. A null node passes -1, which gives an empty text after
  // the key.
  if (public_status == G_UNDER_DEFINED)
    write_name("V62 UNDERDEFINED STATUS",
               zrv2_xmit_underdefined_text(node != nullptr ? node->underdefined_flags : -1).c_str());
}

void ZRV2_xmit_writer::write_p_status(const char* key, ZRV2_p_node* node, int public_status) {
  const bool old_names = status_version() == ZRV_OP_STATUS_400 && is_not_consistent_variant(public_status);
  // Differs from write_g_status in the second argument of the name lookup and in having no
  // under-defined line.
  const char* public_name = old_names ? "G_NOT_CONSISTENT" : zrv2_g_status_name(public_status, 0);
  write_status(key, public_name, zrv2_node_status_name(node != nullptr ? node->status : 0, 1));
}

void ZRV2_xmit_writer::write_d_status(const char* key, ZRV2_v_node* node, int public_status) {
  const bool old_names = status_version() == ZRV_OP_STATUS_400 && is_not_consistent_variant(public_status);
  const char* public_name = old_names ? "D_NOT_CONSISTENT" : zrv2_d_status_name(public_status);
  write_status(key, public_name, zrv2_node_status_name(node != nullptr ? node->status : 0, 1));
}

std::string ZRV2_xmit_writer::underdefined_text(int flags) { return zrv2_xmit_underdefined_text(flags); }

std::string zrv2_xmit_underdefined_text(int flags) {
  std::string text;
  // -1 has all bits set and would otherwise list all twenty names; it stands for "no flags known"
  // here.
  if (flags == -1) return text;
  // Starts at 1 for the one blank before the first name, just as a continued line starts with a
  // blank.
  std::uint64_t count = 1;
  bool first = true;
  // Only bits 0 to 19 are looked at; higher ones are ignored. Flags of 5 give the names for 1 and
  // 4, joined by a bar.
  for (int bit = 0; bit < 20; ++bit) {
    const int value = 1 << bit;
    if ((flags & value) == 0) continue;
    const char* name = zrv2_underdefined_flags_name(value);
    if (name == nullptr) name = "";
    if (!first) {
      text += "|";
      ++count;
    }
    first = false;
    const std::uint64_t length = std::strlen(name);
    // With 70 characters used, a name of 10 reaches 80 and goes to the next line, where the count
    // becomes 1 and then 11. The bar has already been added, so it stays at the end of the earlier
    // line.
    if (count + length >= kListWidth) {
      text += "\n ";
      count = 1;
    }
    text += name;
    count += length;
  }
  return text;
}

std::string zrv2_xmit_label_text(const char* label) {
  std::string text;
  if (label == nullptr) return text;
  static const char kHex[] = "0123456789ABCDEF";
  for (const char* c = label; *c != '\0'; ++c) {
    // Without the unsigned type, bytes from 0x80 up could be negative, pass the test for control
    // characters and index kHex below its start. As it is, they are copied unchanged, which keeps
    // UTF-8 text whole.
    const auto byte = static_cast<unsigned char>(*c);
    if (byte == ' ') {
      text += '@';
    } else if (byte < 0x20 || byte == 0x7F || byte == '\\') {
      // A line break or any other control character would end the line or split it into records
      // of its own; the escape keeps every label on its one line and stays readable.
      text += "\\x";
      // The high half of the byte comes first: a line feed, 0x0A, becomes \x0A and a backslash,
      // 0x5C, becomes \x5C. Escaping the backslash too means that one in the output always begins
      // an escape.
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      text += *c;
    }
  }
  return text;
}

// Place 3 gives "v3"; the number is used as passed, without a range check.
std::string zrv2_xmit_variable_name(int place) {
  std::string name(1, 'v');
  name += std::to_string(place);
  return name;
}
