// Interface functions that start and stop journalling, and the writers of the start text.

#include "interface/journal_functions.h"

#include <cstring>

#include "interface/callback_table.h"
#include "interface/dimension_system.h"
#include "interface/enum_names.h"
#include "interface/journal_registry.h"
#include "interface/journal_writers.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/string.h"
#include "interface/timers.h"
#include "manager/manager.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv.h"

// to_stream copies three fields one by one; a record that grew on one side would stop the build
// here.
static_assert(sizeof(ZRV_journal_stream) == sizeof(R8K_journal_stream), "the stream record is three words");
// zrv2_journal_maths_state reads the one type through a pointer to the other, so their sizes must
// agree.
static_assert(sizeof(ZRV_maths_version) == sizeof(R8K_maths_version), "one version record layout");

namespace {

// The index of that entry in the xmit_events table of journal_file.cpp; the two must stay equal.
constexpr int kSnapshotStartJournal = 8;  // the "start_journal" snapshot event

// Option words compared for the start state, in the order their lines are written. The incremental
// help-point update and drag-consistent behaviour words are never written.
constexpr ZRV2_option_table::word_index kJournalledWords[] = {
    ZRV2_option_table::CACHE_FRUSTUM,
    ZRV2_option_table::ANALYSE_UNSOLVED,
    ZRV2_option_table::ANALYSE_OVERDEFINED,
    ZRV2_option_table::SOLVE_NON_ALGEBRAIC,
    ZRV2_option_table::ABORT,
    ZRV2_option_table::ALLOW_ZERO_RADIUS,
    ZRV2_option_table::STATUS,
    ZRV2_option_table::EVAL_RESOLVE_NOT_CONSISTENT,
    ZRV2_option_table::DRAG_RESOLVE_NOT_CONSISTENT,
    ZRV2_option_table::CHAIN_SOLVING,
    ZRV2_option_table::USE_WORST_PARTIAL_STATUS,
    ZRV2_option_table::AUTOCON_HELP_POINTS,
    ZRV2_option_table::AUTOCON_CONSTRAINTS,
    ZRV2_option_table::AUTOCON_V49,
    ZRV2_option_table::AUTODIM_V56,
    ZRV2_option_table::MINIMIZE_HELP_PARAMETER_CHANGE,
    ZRV2_option_table::ALLOW_CIRCLE_INVERSION,
    ZRV2_option_table::CHIRALITY_STRICT,
    ZRV2_option_table::SOLVE_ALL_OVER_RIGID,
    ZRV2_option_table::MANAGE_CHANGING_SOFT_REFERENCES,
    ZRV2_option_table::SCALING_CENTRE,
    ZRV2_option_table::USE_OPENMP,
    ZRV2_option_table::AUTODIM_ANGLES,
    ZRV2_option_table::IDENTIFY_SINGULAR_UNDERDEFINED,
    ZRV2_option_table::LARGE_CHANGE_SOLVING,
    ZRV2_option_table::NORMAL_MOTION,
    ZRV2_option_table::PRE_RESOLVE,
    ZRV2_option_table::MODEL_SATISFIED_CHECK_HELP_POINTS,
};
// The 2 stands for the two words left out on purpose. A new option word stops the build until it
// is listed above or counted here.
static_assert(std::size(kJournalledWords) == ZRV2_option_table::word_count - 2);

// The default journal file name, which is journalled as the call without argument.
bool is_default_journal_name(const char* name) {
  // The comparison is exact, so the same file given with a directory counts as another name.
  return name == nullptr || name[0] == '\0' || std::strcmp(name, "zrv.jou") == 0;
}

// The option bit switches flushing off, so the test is inverted: 1 means a stream flush after each
// line.
int flush_switch(int options) { return (options & ZRV_JOU_OPT_FLUSH_OFF) == 0 ? 1 : 0; }

R8K_journal_stream to_stream(const ZRV_journal_stream& s) {
  R8K_journal_stream out;
  out.user_data = s.user_data;
  out.write = s.write;
  out.flush = s.flush;
  return out;
}

// Header, initial state and start state of a system that just opened its journal, with the provider's
// notices around them.
template <class Opened>
void write_start_text(ZRV_dimension_system* system, ZRV2_manager* manager, int snapshot, Opened notify_opened) {
  // The journal must already be open. The provider hears of the opening after the header and
  // before the state lines, and of the start once the whole state is written.
  ZRV2_manager_globals* context = manager->context;
  zrv2_journal_write_header(context->journal(), context->journal_registry);
  if (context->provider != nullptr) notify_opened(context->provider);
  zrv2_journal_write_initial_state(system, manager, context->journal(), snapshot);
  zrv2_journal_start_state(system, manager);
  if (context->provider != nullptr) context->provider->journal_started();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Start text

void zrv2_journal_write_header(R8K_journal_file* journal, R8K_journal_registry* registry) {
  // Without a registry there is no way to write direct lines, so nothing is written.
  if (journal == nullptr || registry == nullptr) return;
  journal->flush();  // the direct lines follow whatever the journal still holds
  registry->write_direct("# ZRV journal file. It records the calls made to the solver so that they can be replayed.\n");
  R8K_string line;
  line.assign_format("# %s version %d.%d.%d\n", "ZRV2", zrv2_journal_version[0], zrv2_journal_version[1],
                     zrv2_journal_version[2]);
  registry->write_direct_string(line);
  // These macros give the time this source file was compiled.
  line.assign_format("# %s Build Date/Time %s %s\n", "ZRV2", __DATE__, __TIME__);
  registry->write_direct_string(line);
}

// Puts the platform report and the constructor line first, then the node counts of a system that
// already has content.
void zrv2_journal_write_initial_state(ZRV_dimension_system* system, ZRV2_manager* manager, R8K_journal_file* journal,
                                      int snapshot) {
  if (journal == nullptr || manager == nullptr) return;
  R8K_journal_registry* registry = manager->context->journal_registry;
  // Buffered text has to go out before the registry's direct lines, or the order in the file would
  // be wrong.
  journal->flush();
  registry->write_direct_string(R8K_platform_report(R8K_platform_info()));
  zrv2_journal_constructor_line(system, journal, manager->context);
  const int g = manager->count_g_nodes();
  const int d = manager->count_d_nodes();
  const int r = manager->count_r_nodes();
  const int e = manager->count_e_nodes();
  // An empty system ends here, so it gets neither counts nor a snapshot, even when one was asked
  // for.
  if (g <= 0 && d <= 0 && r <= 0 && e <= 0) return;
  R8K_string text("# The initial state of this ZRV is non-empty.\n");
  text.append_format("# Number of geometry nodes: %i\n", g);
  text.append_format("# Number of dimension nodes: %i\n", d);
  text.append_format("# Number of radius nodes: %i\n", r);
  text.append_format("# Number of equation nodes: %i\n", e);
  registry->write_direct_string(text);
  if (snapshot) manager->journal_xmit_snapshot(kSnapshotStartJournal);
}

// Writes the lines of a registration call that is not made here, so that the journal shows the
// callbacks in use. The answer is always written as TRUE, and the record takes a call number like
// a real call.
void zrv2_journal_frustum_state(ZRV_dimension_system* system, ZRV2_manager_globals* context) {
  R8K_journal_file* journal = context->journal();
  if (journal == nullptr) return;
  // A copy, so that filling in the defaults does not touch the table the system works with.
  ZRV_frustum_function_table table = *context->callbacks;
  zrv2_fill_frustum_defaults(context, &table, 0);
  // Views the table as an array of slots, which needs a record made up of function pointers alone.
  const auto* slots = reinterpret_cast<const R8K_function_slot*>(&table);
  R8K_journal_call call(journal, "ZRV_register_frustum_functions0", system);
  call.write_frustum_table_ref(slots).end_line();
  call.write_frustum_table_ref(slots).result_separator().write_bool(1).end_line();
}

// Like the frustum state, this writes a registration that is not made here. When the table has a
// version function, a nested call is shown between the two lines of the outer one.
void zrv2_journal_maths_state(ZRV_dimension_system* system, ZRV2_manager_globals* context) {
  R8K_journal_file* journal = context->journal();
  if (journal == nullptr) return;
  const ZRV_maths_frustum_function_table table = *context->maths;
  const auto* slots = reinterpret_cast<const R8K_function_slot*>(&table);
  R8K_journal_call call(journal, "ZRV_register_maths_frustum_functions", system);
  call.write_maths_table_ref(slots).end_line();
  if (table.maths_get_version != nullptr) {
    const auto* version = reinterpret_cast<const R8K_maths_version*>(&context->maths_version);
    // Made while the outer record lives, so it is indented one level deeper. The outer call line
    // has ended and released the line lock, and this record is destroyed before the outer result
    // line.
    R8K_journal_call nested(journal, "ZRV_maths_get_version", nullptr);
    // The call line shows the address to be filled, the result line the version found there.
    nested.write_pointer(&context->maths_version).end_line();
    nested.write_maths_version_ref(version).end_line();
  }
  call.write_maths_table_ref(slots).result_separator().write_bool(1).end_line();
}

// Takes the option value, not the word it belongs to. A value without a name is written as
// "ERROR->" and its number. Both lines are alike, since the call is journalled without a result.
void zrv2_journal_option_line(ZRV_dimension_system* system, R8K_journal_file* journal, int value) {
  if (journal == nullptr) return;
  R8K_journal_call call(journal, "ZRV_set_option", system);
  const char* name = zrv2_option_name(value);
  for (int line = 0; line < 2; ++line) {
    if (name != nullptr) call.write_text(name);
    else call.write_error_int(value);
    call.end_line();
  }
}

// Writes the settings a new system would not have by itself: callbacks, maths functions, changed
// options and the cutoff.
void zrv2_journal_start_state(ZRV_dimension_system* system, ZRV2_manager* manager) {
  if (manager == nullptr) return;
  ZRV2_manager_globals* context = manager->context;
  if (context->journal() == nullptr) return;
  zrv2_journal_frustum_state(system, context);
  zrv2_journal_maths_state(system, context);
  for (const auto word : kJournalledWords) {
    const int value = context->options->get(word);
    // Words still at their default are left out, so a system with untouched options gets no option
    // lines.
    if (value != manager->option_defaults.get(word)) zrv2_journal_option_line(system, context->journal(), value);
  }
  // A negative cutoff means there is nothing to write.
  if (context->lapack_cutoff >= 0) {
    R8K_journal_file* journal = context->journal();
    // Written before the record exists, so the comment is not indented by that call's own depth.
    journal->write_comment("Backdoor call");
    R8K_journal_call call(journal, "ZRV2_set_lapack_cutoff", system);
    zrv2_write_lapack_cutoff_arguments(call, system, context->lapack_cutoff).end_line();
    zrv2_write_lapack_cutoff_arguments(call, system, context->lapack_cutoff).end_line();
  }
}

// The system is written as an argument as well as being the prefix of the line; a cutoff of 64
// gives the pointer and then 64. Both lines of the call use this, which keeps them equal.
R8K_journal_call& zrv2_write_lapack_cutoff_arguments(R8K_journal_call& call, ZRV_dimension_system* system, int value) {
  return call.write_pointer(system).write_int(value);
}

// ---------------------------------------------------------------------------------------------------
// Interface functions

int ZRV_journal(ZRV_dimension_system* system, const char* file_name) {
  // Works as a switch: without a journal it opens one and answers 1, with one it closes it and
  // answers 0, whatever the name. A dead handle or a failed opening also answers 0.
  if (system == nullptr || system->manager == nullptr) return 0;
  ZRV2_manager* manager = system->manager;
  ZRV2_manager_globals* context = manager->context;
  ZRV2_current_system_scope scope(context->owner);
  // Read before the opening, because afterwards a journal is there in both cases.
  const bool attached = context->journal() != nullptr;
  if (!attached) {
    // Nothing to open: a failure, and nothing is written.
    if (file_name == nullptr || manager->open_journal(file_name) == 0) return 0;
    write_start_text(system, manager, 0, [&](ZRV2_hxb_provider* p) { p->journal_opened(file_name, 1); });
  }
  // The answer is needed ahead of the closing, since the closing call is itself the last one
  // written to the journal.
  const int result = attached ? 0 : 1;
  // The name decides which call is journalled: "zrv.jou", an empty or a null name gives
  // ZRV_journal without arguments, another name gives ZRV_journal2 with the name quoted.
  if (is_default_journal_name(file_name)) {
    // The record is confined to this block: its destructor lowers the depth of the journal, so it
    // has to run before close_journal below.
    R8K_journal_call call(context->journal(), "ZRV_journal", system);
    call.end_line();
    call.result_separator().write_bool(result).end_line();
  } else {
    R8K_journal_call call(context->journal(), "ZRV_journal2", system);
    call.write_quoted_cstr(file_name).end_line();
    call.write_quoted_cstr(file_name).result_separator().write_bool(result).end_line();
  }
  if (!attached) return 1;
  if (context->provider != nullptr) context->provider->journal_closed();
  manager->close_journal();
  return 0;
}

// The options decide here, not the present state: with the on bit and a name a journal is opened,
// otherwise the call is written to the journal there is and that journal is closed.
int ZRV_journal_by_name(ZRV_dimension_system* system, const char* file_name, int options, int xmit_level) {
  if (system == nullptr || system->manager == nullptr) return 0;
  ZRV2_manager* manager = system->manager;
  ZRV2_manager_globals* context = manager->context;
  ZRV2_current_system_scope scope(context->owner);
  // Incremental transmission implies transmission, so the bit is added before the options are
  // stored and written.
  if (options & ZRV_JOU_OPT_XMIT_INC) options |= ZRV_JOU_OPT_XMIT;
  // Without a name the call means switching off, and the line then shows no options.
  if (file_name == nullptr) options = 0;
  manager->set_journal_options(options, xmit_level);
  const int on = (options & ZRV_JOU_OPT_ON) != 0 && file_name != nullptr ? 1 : 0;
  if (on) {
    // A failed opening leaves before the start text, the notices and the call lines. The options
    // passed on above are not taken back.
    if (manager->open_journal(file_name) == 0) return 0;
    const int flush = flush_switch(options);
    write_start_text(system, manager, (options & ZRV_JOU_OPT_XMIT_START) != 0 ? 1 : 0,
                     [&](ZRV2_hxb_provider* p) { p->journal_opened(file_name, flush); });
  }
  // The lines are left out when the provider answers that it journals this call itself.
  if (context->provider == nullptr || !context->provider->journals_by_name_call()) {
    // When switching off with no journal attached, the record has none and writes nothing, but
    // still takes a call number.
    R8K_journal_call call(context->journal(), "ZRV_journal_by_name", system);
    for (int line = 0; line < 2; ++line) {
      call.write_quoted_cstr(file_name).write_bit_set(zrv2_journal_option_bits, options).write_int(xmit_level);
      // The first line has the arguments alone; the second repeats them and adds the answer.
      if (line == 1) call.result_separator().write_bool(on);
      call.end_line();
    }
  }
  if (on) return 1;
  if (context->provider != nullptr) context->provider->journal_closed();
  manager->close_journal();
  return 0;
}

// Follows ZRV_journal_by_name with the application's stream in place of a file, but a failed
// opening does not return early: it is handled like switching off.
int ZRV_journal_by_ptr(ZRV_dimension_system* system, const ZRV_journal_stream* stream, int options, int xmit_level) {
  if (system == nullptr || system->manager == nullptr) return 0;
  ZRV2_manager* manager = system->manager;
  ZRV2_manager_globals* context = manager->context;
  ZRV2_current_system_scope scope(context->owner);
  if (options & ZRV_JOU_OPT_XMIT_INC) options |= ZRV_JOU_OPT_XMIT;
  if (stream == nullptr) options = 0;
  manager->set_journal_options(options, xmit_level);
  int on = (options & ZRV_JOU_OPT_ON) != 0 ? 1 : 0;
  if (on) {
    // A null stream has cleared the options, so the on bit also guarantees that there is a record
    // to read here.
    const R8K_journal_stream record = to_stream(*stream);
    // A stream without a write function opens nothing: reported as a failure, not as journalling.
    if (manager->open_journal_stream(&record) == 0) {
      // The answer 0 is still offered to the journal below, and the closing notice and
      // close_journal follow.
      on = 0;
    } else {
      const int flush = flush_switch(options);
      write_start_text(system, manager, (options & ZRV_JOU_OPT_XMIT_START) != 0 ? 1 : 0,
                       [&](ZRV2_hxb_provider* p) { p->journal_opened_on_stream(stream->user_data, flush); });
    }
  }
  if (context->provider == nullptr || !context->provider->journals_by_ptr_call()) {
    R8K_journal_call call(context->journal(), "ZRV_journal_by_ptr", system);
    for (int line = 0; line < 2; ++line) {
      // The application's own pointer is written, not the address of the local copy.
      call.write_pointer(stream).write_bit_set(zrv2_journal_option_bits, options).write_int(xmit_level);
      if (line == 1) call.result_separator().write_bool(on);
      call.end_line();
    }
  }
  if (on) return 1;
  if (context->provider != nullptr) context->provider->journal_closed();
  manager->close_journal();
  return 0;
}

// Has the shape of zrv2_framed_call but is written out, because a dead handle answers
// ZRV_TASK_OUTCOME_INVALID instead of an empty result.
int ZRV_run_single_task(ZRV_dimension_system* system, ZRV2_task_list* tasks, int index) {
  if (system == nullptr || system->manager == nullptr) return ZRV_TASK_OUTCOME_INVALID;
  ZRV2_interface_frame frame(system, "ZRV_run_single_task");
  R8K_journal_call& call = frame.call();
  // Ending the line releases the line lock before the task runs, so calls made by the task or by
  // other threads can write their lines in between.
  call.write_pointer(tasks).write_int(index).end_line();
  const int outcome = frame.manager()->run_single_task(tasks, index);
  // The outcome is written by name, or as "ERROR->" and the number when it has none.
  call.write_pointer(tasks).write_int(index).result_separator().write_enum(&zrv2_task_outcome_name, outcome);
  call.end_line();
  return outcome;
}
