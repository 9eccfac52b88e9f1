#pragma once
// The process-wide current system and the frame every ZRV_ interface function runs in: the
// current-system scope, the journal call record (call number, nesting depth, call and result lines).

#include "interface/journal_file.h"

struct ZRV_dimension_system;
class ZRV2_manager;
class ZRV2_manager_globals;
class ZRV2_profile_itf_impl;
struct ZRV2_curve_length_settings;

// The current system of the calling thread: null at load; set by every handle constructor (for
// good) and by every frame (for the frame's duration). One per thread, so frames of tasks that the
// application runs on its own threads at once do not disturb each other.
ZRV_dimension_system* zrv2_current_system();

// Saves the current-system pointer and installs `owner`; the destructor writes the saved value back,
// also when unwinding.
class ZRV2_current_system_scope {
 public:
  explicit ZRV2_current_system_scope(ZRV_dimension_system* owner);
  ~ZRV2_current_system_scope();
  ZRV2_current_system_scope(const ZRV2_current_system_scope&) = delete;
  ZRV2_current_system_scope& operator=(const ZRV2_current_system_scope&) = delete;

 private:
  ZRV_dimension_system* saved_;
};

// The frame of one interface function on a live handle: the scope on the context's owner handle and
// the call record on the context's journal with the handle as prefix. Callers check the handle for
// null before building a frame.
class ZRV2_interface_frame {
 public:
  // The outermost frame on a context also arms the call's work budgets (curve-length quadrature
  // parts) and disarms them when it ends; nested frames share what is left.
  ZRV2_interface_frame(ZRV_dimension_system* system, const char* name);
  ~ZRV2_interface_frame();
  ZRV2_interface_frame(const ZRV2_interface_frame&) = delete;
  ZRV2_interface_frame& operator=(const ZRV2_interface_frame&) = delete;

  R8K_journal_call& call() { return call_; }
  bool journalling() const { return call_.journal() != nullptr; }
  ZRV2_manager* manager() const { return manager_; }
  ZRV2_manager_globals* context() const { return context_; }
  const ZRV2_interface_frame* outer() const { return outer_; }

 private:
  ZRV2_manager* manager_;
  ZRV2_manager_globals* context_;
  ZRV2_curve_length_settings* armed_budget_ = nullptr;  // the settings whose budget this frame armed
  ZRV2_interface_frame* outer_;                         // the frame this one runs inside, on this thread
  ZRV2_current_system_scope scope_;
  R8K_journal_call call_;
};

// The interface calls on `context` now open on the calling thread: 1 inside an ordinary call, more
// when the application calls back in from a callback of a call still running. Such a nested call
// must not take the model apart under the call that is walking it.
int zrv2_open_calls_on(const ZRV2_manager_globals* context);
// Whether an interface call on the live system `system` is running on the calling thread.
bool zrv2_call_running_on(const ZRV_dimension_system* system);

// The accessor stored in every handle: the manager's profile entry interface under a current-system
// scope on the manager's owner handle; no journal line.
ZRV2_profile_itf_impl* zrv2_profile_interface_of(ZRV2_manager* manager);

// Writes the two lines of ZRV_dimension_system for a system into `journal` (null: nothing): the
// context's linear resolution, the size as linear over angular resolution, and the outer system (the
// current-system pointer, or NULL when that is the handle itself). Call and result line, no result.
void zrv2_journal_constructor_line(ZRV_dimension_system* system, R8K_journal_file* journal,
                                   const ZRV2_manager_globals* context);
