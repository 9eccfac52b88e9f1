// Interface functions of the context record: options and the application callback table.

#include "interface/callback_table.h"
#include "interface/dimension_system.h"
#include "interface/enum_names.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "zrv/zrv.h"

namespace {

// Sets options on a dimension system and stores or hands back the application's callback table.
// Each function returns early on a null system or one without a manager, because the interface
// frame reads through both. Inside the frame it writes a journal line, does the work, then writes
// a second line. The table lives in the context and is copied by value in both directions, so the
// caller's struct need not outlive the call.
R8K_journal_call& write_option(R8K_journal_call& call, int value) {
  const char* name = zrv2_option_name(value);
  // A value without a name is still journalled, as a number marked as an error.
  return name ? call.write_text(name) : call.write_error_int(value);
}

R8K_journal_call& write_table(R8K_journal_call& call, const ZRV_frustum_function_table* table) {
  return call.write_frustum_table_ref(reinterpret_cast<const R8K_function_slot*>(table));
}

}  // namespace

void ZRV_set_option(ZRV_dimension_system* system, int option) {
  if (!system || !system->manager) return;
  ZRV2_interface_frame frame(system, "ZRV_set_option");
  R8K_journal_call& call = frame.call();
  write_option(call, option).end_line();
  frame.manager()->set_option(option);
  write_option(call, option).end_line();
}

int ZRV_register_frustum_functions(ZRV_dimension_system* system, const ZRV_frustum_function_table* table) {
  // A null table is refused (0) rather than read: registration otherwise always succeeds.
  if (!system || !system->manager || !table) return 0;
  ZRV2_interface_frame frame(system, "ZRV_register_frustum_functions");
  R8K_journal_call& call = frame.call();
  write_table(call, table).end_line();
  ZRV2_manager_globals* context = frame.context();
  *context->callbacks = *table;
  // Must follow the assignment, which overwrites the whole stored table; the caller's own table
  // stays as passed.
  zrv2_fill_frustum_defaults(context, context->callbacks, 1);
  write_table(call, table).result_separator().write_bool(1).end_line();
  return 1;
}

void ZRV_enquire_frustum_functions(ZRV_dimension_system* system, ZRV_frustum_function_table* out) {
  if (!system || !system->manager || !out) return;
  ZRV2_interface_frame frame(system, "ZRV_enquire_frustum_functions");
  R8K_journal_call& call = frame.call();
  // Only the address is written, since the contents of the table are not filled in until below.
  call.write_pointer(out).end_line();
  ZRV2_manager_globals* context = frame.context();
  *out = *context->callbacks;
  // Works on the caller's copy, after the stored table has been copied into it.
  zrv2_fill_frustum_defaults(context, out, 0);
  write_table(call, out).end_line();
}
