#pragma once
// The frame of every callback wrapper: read the slot (reporting an empty one), take a call record on
// the context's callback journal (no prefix, one level deeper), write the call line and the
// default-answer comment, call the function, write the result line. Unlike the interface frame it
// leaves the current system alone. Internal to the wrappers.

#include <type_traits>

#include "interface/callback_table.h"
#include "interface/enum_names.h"
#include "interface/enum_names_text.h"
#include "interface/journal_file.h"
#include "interface/manager_globals.h"

void zrv2_report_unregistered_frustum(ZRV2_manager_globals* context, const char* journal_name);

namespace zrv2_callback_frame {

inline constexpr char kDefaultComment[] = "No function registered - using default.";

using table = ZRV_frustum_function_table;

// The slot's function; an empty slot is reported and read again (the report may register a table).
template <class F>
F lookup(ZRV2_manager_globals* context, F table::*slot, const char* name) {
  F f = context->callbacks->*slot;
  if (f == nullptr) {
    zrv2_report_unregistered_frustum(context, name);
    f = context->callbacks->*slot;
  }
  return f;
}

template <class F>
bool is_default(F f, F table::*slot) {
  return f != nullptr && f == zrv2_frustum_default_table().*slot;
}

// Writes an enumerated value by name, or "ERROR->" and the number.
inline R8K_journal_call& named(R8K_journal_call& call, const char* (*name_of)(int), int value) {
  const char* name = name_of(value);
  return name ? call.write_text(name) : call.write_error_int(value);
}

// An out enumeration on the result line: "&" glued to the name, or "NULL".
inline R8K_journal_call& named_ref(R8K_journal_call& call, const char* (*name_of)(int), const int* value) {
  if (!value) return call.write_text("NULL");
  return named(call.write_text("&").glue(), name_of, *value);
}

// Points and directions: "&( x y )" or "NULL".
inline R8K_journal_call& point(R8K_journal_call& call, const double* p) {
  return p ? call.write_point(p) : call.write_text("NULL");
}

// Out arguments: a pointer on the call line, the value on the result line.
inline R8K_journal_call& point_out(R8K_journal_call& call, const double* p, bool result_line) {
  return result_line ? point(call, p) : call.write_pointer(p);
}
inline R8K_journal_call& double_out(R8K_journal_call& call, const double* p, bool result_line) {
  return result_line ? call.write_double_ref(p) : call.write_pointer(p);
}
inline R8K_journal_call& int_out(R8K_journal_call& call, const int* p, bool result_line) {
  return result_line ? call.write_int_ref(p) : call.write_pointer(p);
}
template <class T>
R8K_journal_call& pointer_out(R8K_journal_call& call, T* const* p, bool result_line) {
  return result_line ? call.write_pointer_ref(p) : call.write_pointer(p);
}
inline R8K_journal_call& named_out(R8K_journal_call& call, const char* (*name_of)(int), const int* p,
                                   bool result_line) {
  return result_line ? named_ref(call, name_of, p) : call.write_pointer(p);
}

// A bit set "[ NAME | NAME ]".
R8K_journal_call& bit_set(R8K_journal_call& call, const zrv2_bit_family& family, int value);

// Runs one wrapper. `args(call, result_line)` writes the arguments; `invoke(f)` calls the function;
// `result(call, answer)` writes the answer after ") :" (not used for void callbacks). When the slot is
// still empty after the report, nothing is called and the answer is the neutral value R{} (outputs
// are left untouched).
template <class R, class F, class Args, class Invoke, class Result>
R run(ZRV2_manager_globals* context, F table::*slot, const char* name, Args&& args, Invoke&& invoke, Result&& result) {
  const F f = lookup(context, slot, name);
  R8K_journal_call call(context->callback_journal(), name, nullptr);
  const bool journalling = call.journal() != nullptr;
  if (journalling) {
    args(call, false);
    call.end_line();
    if (is_default(f, slot)) call.journal()->write_comment(kDefaultComment);
  }
  if constexpr (std::is_void_v<R>) {
    if (f) invoke(f);
    if (journalling) {
      args(call, true);
      call.end_line();
    }
  } else {
    R answer{};
    if (f) answer = invoke(f);
    if (journalling) {
      args(call, true);
      call.result_separator();
      result(call, answer);
      call.end_line();
    }
    return answer;
  }
}

// Void callbacks.
template <class F, class Args, class Invoke>
void run_void(ZRV2_manager_globals* context, F table::*slot, const char* name, Args&& args, Invoke&& invoke) {
  run<void>(context, slot, name, args, invoke, [](R8K_journal_call&, int) {});
}

}  // namespace zrv2_callback_frame
