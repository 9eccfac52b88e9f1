#pragma once
// The common shape of an interface function on a live handle: the frame, the call line with the
// arguments, the manager's work, and the result line with the arguments again (and, for a call with a
// result, ") :" and the answer). A null handle, or one without manager, answers the neutral result
// and writes nothing.

#include "interface/dimension_system.h"
#include "interface/journal_file.h"
#include "zrv/zrv.h"

inline bool zrv2_is_live_system(const ZRV_dimension_system* system) {
  return system != nullptr && system->manager != nullptr;
}

// `args` writes the arguments, `work` does the manager's part, `result` writes the answer.
template <class Result, class Args, class Work, class WriteResult>
Result zrv2_framed_call(ZRV_dimension_system* system, const char* name, Args&& args, Work&& work,
                        WriteResult&& result) {
  if (!zrv2_is_live_system(system)) return Result{};
  ZRV2_interface_frame frame(system, name);
  R8K_journal_call& call = frame.call();
  // A call keeps the journal it was made with, and the writers only write: without a journal the
  // lines are not composed at all.
  const bool journalling = call.journal() != nullptr;
  if (journalling) {
    args(call);
    call.end_line();
  }
  const Result answer = work(frame.manager());
  if (journalling) {
    args(call);
    call.result_separator();
    result(call, answer);
    call.end_line();
  }
  return answer;
}

// A call without a result: the second line repeats the arguments.
template <class Args, class Work>
void zrv2_framed_void_call(ZRV_dimension_system* system, const char* name, Args&& args, Work&& work) {
  if (!zrv2_is_live_system(system)) return;
  ZRV2_interface_frame frame(system, name);
  R8K_journal_call& call = frame.call();
  const bool journalling = call.journal() != nullptr;
  if (journalling) {
    args(call);
    call.end_line();
  }
  work(frame.manager());
  if (journalling) {
    args(call);
    call.end_line();
  }
}
