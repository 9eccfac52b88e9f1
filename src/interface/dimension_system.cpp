#include "interface/dimension_system.h"

#include <new>

#include "geometry/curves/gl_integral.h"
#include "interface/journal_registry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "zrv/zrv.h"

namespace {
// One per thread: the application may run the solver's tasks on its own threads (through
// ZRV_run_single_task) while the calling thread waits in the callback, and each of those calls sets
// and restores the current system for its own frame.
thread_local ZRV_dimension_system* g_current_system = nullptr;
// The innermost interface frame of the calling thread; each frame links to the one it runs inside.
thread_local ZRV2_interface_frame* g_innermost_frame = nullptr;
}  // namespace

ZRV_dimension_system* zrv2_current_system() { return g_current_system; }

ZRV2_current_system_scope::ZRV2_current_system_scope(ZRV_dimension_system* owner) : saved_(g_current_system) {
  g_current_system = owner;
}

ZRV2_current_system_scope::~ZRV2_current_system_scope() { g_current_system = saved_; }

ZRV2_interface_frame::ZRV2_interface_frame(ZRV_dimension_system* system, const char* name)
    : manager_(system->manager),
      context_(manager_->context),
      outer_(g_innermost_frame),
      scope_(context_->owner),
      call_(context_->journal(), name, system) {
  g_innermost_frame = this;
  ZRV2_curve_length_settings* const settings = context_->curve_length;
  if (settings != nullptr && settings->parts_left < 0) {
    settings->parts_left = ZRV2_gl_integral::kCallPartBudget;
    armed_budget_ = settings;
  }
}

ZRV2_interface_frame::~ZRV2_interface_frame() {
  if (armed_budget_ != nullptr) armed_budget_->parts_left = -1;
  g_innermost_frame = outer_;
}

int zrv2_open_calls_on(const ZRV2_manager_globals* context) {
  int open = 0;
  // The chain is as deep as the calls nested on this thread's stack.
  for (const ZRV2_interface_frame* frame = g_innermost_frame; frame != nullptr; frame = frame->outer())
    if (frame->context() == context) ++open;
  return open;
}

bool zrv2_call_running_on(const ZRV_dimension_system* system) {
  return system != nullptr && system->manager != nullptr && zrv2_open_calls_on(system->manager->context) > 0;
}

ZRV2_profile_itf_impl* zrv2_profile_interface_of(ZRV2_manager* manager) {
  if (!manager) return nullptr;
  ZRV2_current_system_scope scope(manager->context->owner);
  return manager->profile_interface();
}

void zrv2_journal_constructor_line(ZRV_dimension_system* system, R8K_journal_file* journal,
                                   const ZRV2_manager_globals* context) {
  if (!journal || !context) return;
  const double size = context->linear_resolution / context->angular_resolution;
  ZRV_dimension_system* outer = g_current_system == system ? nullptr : g_current_system;
  R8K_journal_call call(journal, "ZRV_dimension_system", system);
  call.write_double(context->linear_resolution).write_double(size).write_pointer(outer).end_line();
  call.write_double(context->linear_resolution).write_double(size).write_pointer(outer).end_line();
}

void ZRV_dimension_system::construct(double linear_resolution, double size, ZRV_dimension_system* outer) {
  profile_interface = nullptr;
  manager = nullptr;
  g_current_system = outer ? outer : this;
  // A throwing manager constructor frees its own memory; the exception passes to the caller.
  manager = new ZRV2_manager(this, outer ? outer : this, linear_resolution, size);
  profile_interface = &zrv2_profile_interface_of;
  ZRV2_manager_globals* context = manager->context;
  if (context->journal_registry->attach_if_open(context) == 1)
    zrv2_journal_constructor_line(this, context->journal(), context);
}

ZRV_dimension_system::ZRV_dimension_system(double linear_resolution, double size, ZRV_dimension_system* outer) {
  construct(linear_resolution, size, outer);
}

ZRV_dimension_system::ZRV_dimension_system(ZRV_dimension_system* outer) {
  construct(zrv2_tolerance::kDefaultLinearResolution, zrv2_tolerance::kDefaultSize, outer);
}

void ZRV_delete_dimension_system(ZRV_dimension_system* system) noexcept {
  if (!system || !system->manager) return;
  ZRV2_manager* manager = system->manager;
  ZRV2_manager_globals* context = manager->context;
  // Asked from a callback of a call still running on the system: refused, the system stays whole
  // and can be deleted once that call has returned.
  if (zrv2_open_calls_on(context) > 0) return;
  {
    ZRV2_current_system_scope scope(context->owner);
    // The teardown may call back into the application (erased nodes, journal stream). An exception
    // from there must not end the process: the rest of the teardown still runs.
    try {
      R8K_journal_call call(context->journal(), "ZRV_delete_dimension_system", system);
      call.end_line();
      manager->teardown();
      call.end_line();
    } catch (...) {
      if (!manager->torn_down) {
        try {
          manager->teardown();
        } catch (...) {
        }
      }
    }
    try {
      // The context goes with the manager: it leaves the registry even while no journal is open
      // (a plain detach keeps it then), else its stale address would keep a later journal, and the
      // application stream under it, open after every system is gone. Closing the last attached
      // journal flushes through the application's stream.
      context->journal_registry->forget(context);
    } catch (...) {
    }
    delete manager;
  }
  system->manager = nullptr;
  // The handle is gone: the current system must not keep pointing at it.
  if (g_current_system == system) g_current_system = nullptr;
}
