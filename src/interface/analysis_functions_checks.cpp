// Interface functions of the candidate checks, chirality, the winding-angle and equal-distance
// enquiries and the debug transmit dump.

#include "interface/dimension_system.h"
#include "interface/enum_names.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "manager/foreign_nodes.h"
#include "manager/manager.h"
#include "zrv/zrv.h"

namespace {

// Answers questions about candidate dimensions and existing nodes, changes chirality and writes a
// debug dump. The three check entries open a timed_frame and the others a bare frame. Each entry
// tests the system first, because opening either needs it, then writes its arguments, asks the
// manager and writes a closing line. In the checks a foreign node is answered with
// ZRV_CHECK_UNKNOWN without asking the manager.
constexpr int kTimerKindSolver = 1;
constexpr int kCheckTimerLevel = 1;

// A timed check: the current-system scope, then the scoped timer, then the frame.
struct timed_frame {
  // Reads the manager and its context, so it may be built only after the null test. On leaving the
  // entry the frame closes first, then the timer stops, then the scope ends, the reverse of the
  // member order.
  timed_frame(ZRV_dimension_system* system, const char* name)
      : scope(system->manager->context->owner),
        timer(kTimerKindSolver, system->manager->context->timer_manager, name, kCheckTimerLevel, false),
        frame(system, name) {}
  ZRV2_current_system_scope scope;
  R8K_scoped_timer timer;
  ZRV2_interface_frame frame;
};

}  // namespace

int ZRV_check_dimension(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* g1, ZRV2_g_node* g2,
                        ZRV2_g_node* g3, ZRV2_g_node* g4) {
  if (!system || !system->manager) return ZRV_CHECK_UNKNOWN;
  timed_frame timed(system, "ZRV_check_dimension");
  R8K_journal_call& call = timed.frame.call();
  // One writer for both lines keeps the arguments on the closing line the same as on the opening
  // one. All four places are written, whether or not the caller filled them.
  auto write = [&]() -> R8K_journal_call& {
    return call.write_pointer(dimension).write_pointer(g1).write_pointer(g2).write_pointer(g3).write_pointer(g4);
  };
  write().end_line();
  // Without the application's dimension there is no kind to try; geometry of another dimension system
  // is not checked.
  const int result = dimension != nullptr && !zrv2_any_foreign_of(timed.frame.manager(), g1, g2, g3, g4)
                         ? timed.frame.manager()->check_dimension(dimension, g1, g2, g3, g4, nullptr)
                         : ZRV_CHECK_UNKNOWN;
  write().result_separator().write_enum(zrv2_check_result_name, result).end_line();
  return result;
}

int ZRV_check_type(ZRV_dimension_system* system, int type, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3,
                   ZRV2_g_node* g4) {
  if (!system || !system->manager) return ZRV_CHECK_UNKNOWN;
  timed_frame timed(system, "ZRV_check_type");
  R8K_journal_call& call = timed.frame.call();
  auto write = [&]() -> R8K_journal_call& {
    return call.write_enum(zrv2_dimension_type_name, type)
        .write_pointer(g1)
        .write_pointer(g2)
        .write_pointer(g3)
        .write_pointer(g4);
  };
  write().end_line();
  // The kind comes in as a number, so unlike ZRV_check_dimension this needs no application
  // dimension and has no null test for one.
  const int result = zrv2_any_foreign_of(timed.frame.manager(), g1, g2, g3, g4)
                         ? ZRV_CHECK_UNKNOWN
                         : timed.frame.manager()->check_type(type, g1, g2, g3, g4);
  write().result_separator().write_enum(zrv2_check_result_name, result).end_line();
  return result;
}

int ZRV_check_directed(ZRV_dimension_system* system, ZRV2_g_node* g1, ZRV2_g_node* g2, const double* direction) {
  if (!system || !system->manager) return ZRV_CHECK_UNKNOWN;
  timed_frame timed(system, "ZRV_check_directed");
  R8K_journal_call& call = timed.frame.call();
  auto write = [&]() -> R8K_journal_call& { return call.write_pointer(g1).write_pointer(g2).write_point(direction); };
  write().end_line();
  // The type is fixed to ZRV_DISTANCE here and is not a parameter, so it does not show in the
  // written arguments. The direction goes to the manager as the caller's pointer.
  const int result = zrv2_any_foreign_of(timed.frame.manager(), g1, g2)
                         ? ZRV_CHECK_UNKNOWN
                         : timed.frame.manager()->check_directed(ZRV_DISTANCE, g1, g2, nullptr, direction, nullptr);
  write().result_separator().write_enum(zrv2_check_result_name, result).end_line();
  return result;
}

int ZRV_change_chirality(ZRV_dimension_system* system, ZRV2_d_node* dimension, ZRV2_g_node* g1, ZRV2_g_node* g2) {
  if (!system || !system->manager) return ZRV_CHIRALITY_UNKNOWN;
  ZRV2_interface_frame frame(system, "ZRV_change_chirality");
  R8K_journal_call& call = frame.call();
  auto write = [&]() -> R8K_journal_call& { return call.write_pointer(dimension).write_pointer(g1).write_pointer(g2); };
  write().end_line();
  // A ZRV_CHIRALITY_UNKNOWN from the early return means that the system or its manager is missing;
  // any other outcome comes from the manager.
  const int result = frame.manager()->change_chirality(dimension, g1, g2);
  write().result_separator().write_enum(zrv2_chirality_name, result).end_line();
  return result;
}

int ZRV_enquire_winding_angle(ZRV_dimension_system* system, ZRV2_d_node* dimension, double* angle) {
  if (!system || !system->manager) return 0;
  ZRV2_interface_frame frame(system, "ZRV_enquire_winding_angle");
  R8K_journal_call& call = frame.call();
  call.write_pointer(dimension).write_pointer(angle).end_line();
  // A dimension of another system gives 0 and leaves the caller's angle as it was, since the
  // manager is not called.
  const int result =
      zrv2_foreign_node(frame.manager(), dimension) ? 0 : frame.manager()->enquire_winding_angle(dimension, angle);
  call.write_pointer(dimension).write_double_ref(angle).result_separator().write_bool(result).end_line();
  return result;
}

int ZRV_equal_distance_help_parameter(ZRV_dimension_system* system, ZRV2_g_node* g, ZRV2_g_node* g2,
                                      ZRV2_d_node* dimension, double* parameter) {
  if (!system || !system->manager) return 0;
  ZRV2_interface_frame frame(system, "ZRV_equal_distance_help_parameter");
  R8K_journal_call& call = frame.call();
  call.write_pointer(g).write_pointer(g2).write_pointer(dimension).write_pointer(parameter).end_line();
  const int result = zrv2_any_foreign_of(frame.manager(), g, g2, dimension)
                         ? 0
                         : frame.manager()->equal_distance_help_parameter(g, g2, dimension, parameter);
  call.write_pointer(g).write_pointer(g2).write_pointer(dimension);
  // The value behind parameter is read just after a nonzero result. On 0 the address is written
  // instead, because the caller's double may never have been set.
  if (result != 0) call.write_double_ref(parameter);
  else call.write_pointer(parameter);
  // Written as an int, not a boolean, so a result of 2 would show as 2.
  call.result_separator().write_int(result).end_line();
  return result;
}

void ZRV_equal_distance_help_point(ZRV_dimension_system* system, ZRV2_g_node* g, ZRV2_g_node* g2,
                                   ZRV2_d_node* dimension, double* point) {
  if (!system || !system->manager) return;
  ZRV2_interface_frame frame(system, "ZRV_equal_distance_help_point");
  R8K_journal_call& call = frame.call();
  call.write_pointer(g).write_pointer(g2).write_pointer(dimension).write_pointer(point).end_line();
  // With no return value, the caller is not told that a foreign node was met: point then keeps
  // what it held before the call, and that is what the closing line shows.
  if (!zrv2_any_foreign_of(frame.manager(), g, g2, dimension))
    frame.manager()->equal_distance_help_point(g, g2, dimension, point);
  call.write_pointer(g).write_pointer(g2).write_pointer(dimension).write_point(point).end_line();
}

int ZRV_debug_xmit(ZRV_dimension_system* system, const char* file_name, int level, int flush) {
  if (!system || !system->manager) return 0;
  ZRV2_interface_frame frame(system, "ZRV_debug_xmit");
  R8K_journal_call& call = frame.call();
  call.write_quoted_cstr(file_name).write_int(level).end_line();
  // Without a file name the answer is 0 and the manager is not called. flush is brought down to 0
  // or 1, so 5 is passed as 1; it is not among the written arguments.
  const int result = file_name != nullptr ? frame.manager()->debug_xmit(file_name, level, 1, 1, flush != 0 ? 1 : 0) : 0;
  call.write_quoted_cstr(file_name).write_int(level).result_separator().write_bool(result).end_line();
  return result;
}
