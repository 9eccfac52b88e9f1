// Interface functions of automatic constraining and dimensioning, constraint deduction and the
// constraint balance.

#include "auto/autocon_request.h"
#include "interface/dimension_system.h"
#include "interface/enum_names.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "manager/foreign_nodes.h"
#include "manager/manager.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv.h"

namespace {

// Runs the automatic constraining, dimensioning and deduction requests and the constraint balance.
// Each entry first rejects a missing system or manager, then opens a frame, writes an opening
// line, lets the manager work and writes a closing line. Both autoconstrain forms fill a
// ZRV2_autocon_request and meet in run_autoconstrain, while the deduction entries share deduce. A
// provider can refuse autoconstraining and the balance, and lists of nodes are checked for foreign
// ones before the manager works on them.
constexpr int kAnalysisAutoconstrain = 0;
constexpr int kAnalysisBalance = 1;
constexpr int kTimerKindSolver = 1;

// False when an installed provider takes evaluation over and refuses the analysis kind.
bool provider_allows(ZRV2_manager_globals* context, int analysis_kind) {
  ZRV2_hxb_provider* provider = context->provider;
  if (provider == nullptr || !provider->handles_evaluation()) return true;
  return provider->allows_analysis(analysis_kind);
}

// A timed entry: the current-system scope, then the scoped timer, then the frame, so the timer ends
// after the result line and before the current system is restored.
struct timed_frame {
  // Reads system->manager->context at once, so both system and system->manager must have been
  // checked before one is built; the entries do this first. The name given serves the timer and
  // the frame alike.
  timed_frame(ZRV_dimension_system* system, const char* name, int level)
      : scope(system->manager->context->owner),
        timer(kTimerKindSolver, system->manager->context->timer_manager, name, level, false),
        frame(system, name) {}
  // Members are built in the order declared here, whatever the order of the initialiser list, and
  // destroyed in reverse: frame, timer, scope. Moving one of these lines would change what is
  // still in force while the timer stops and the frame closes.
  ZRV2_current_system_scope scope;
  R8K_scoped_timer timer;
  ZRV2_interface_frame frame;
};

R8K_journal_call& write_arrays(R8K_journal_call& call, ZRV2_g_node* const* const* arrays, const int* counts) {
  // Each array is followed by its count, so an empty one still leaves its 0 on the line. Both
  // parameters need at least kArrays entries, since the loop has no other bound.
  for (int i = 0; i < ZRV2_autocon_request::kArrays; ++i)
    call.write_pointer_array(arrays[i], counts[i]).write_int(counts[i]);
  return call;
}

// The part common to both autoconstrain forms. It takes loose values because ZRV_autoconstrain has
// them as parameters, whereas write_autocon_data takes them out of the structure.
R8K_journal_call& write_autocon_args(R8K_journal_call& call, double linear, double angular, int mask,
                                     ZRV2_g_node* const* const* arrays, const int* counts) {
  call.write_double(linear).write_double(angular).write_int(mask);
  return write_arrays(call, arrays, counts);
}

R8K_journal_call& write_autocon_data(R8K_journal_call& call, const ZRV_autocon_data* data) {
  // Null data is still written, as the word NULL, because ZRV_autoconstrain2 calls this outside
  // its own null test.
  if (data == nullptr) return call.write_text("NULL");
  ZRV2_g_node* const* arrays[6] = {data->g_nodes_1, data->g_nodes_2, data->g_nodes_3,
                                   data->g_nodes_4, data->g_nodes_5, data->g_nodes_6};
  const int counts[6] = {data->n_g_nodes_1, data->n_g_nodes_2, data->n_g_nodes_3,
                         data->n_g_nodes_4, data->n_g_nodes_5, data->n_g_nodes_6};
  call.write_enum(zrv2_autocon_version_name, data->version);
  write_autocon_args(call, data->linear_tolerance, data->angular_tolerance, data->kind_mask, arrays, counts);
  return call.write_enum(zrv2_solving_mode_name, data->solving_mode)
      .write_enum(zrv2_autocon_check_movement_name, data->check_movement)
      .write_double(data->movement_limit_1)
      .write_double(data->movement_limit_2);
}

int run_autoconstrain(ZRV2_interface_frame& frame, const ZRV2_autocon_request& request) {
  // A provider's refusal and a foreign node give the same outcome, so the caller cannot tell them
  // apart by the result. The provider is asked first, and a refusal ends the call before the
  // arrays are looked at.
  if (!provider_allows(frame.context(), kAnalysisAutoconstrain)) return ZRV_AUTOCON_FAILED_HXB;
  // Geometry of another dimension system is refused before anything is made or merged.
  for (int i = 0; i < ZRV2_autocon_request::kArrays; ++i)
    if (zrv2_any_foreign(frame.manager(), request.counts[i], request.nodes[i])) return ZRV_AUTOCON_FAILED_HXB;
  return frame.manager()->autoconstrain(request);
}

// The deduction forms: the tolerances, the type by name and the geometries, timed at level 1.
template <class Work>
int deduce(ZRV_dimension_system* system, const char* name, double linear, double angular, int type, int count,
           ZRV2_g_node* const* nodes, Work work) {
  timed_frame timed(system, name, 1);
  R8K_journal_call& call = timed.frame.call();
  // One writer serves both lines, so the closing line repeats the arguments in front of the
  // result. With count 2 it writes the two tolerances, the type name and then the two nodes.
  auto write = [&]() -> R8K_journal_call& {
    call.write_double(linear).write_double(angular).write_enum(zrv2_dimension_type_name, type);
    for (int i = 0; i < count; ++i) call.write_pointer(nodes[i]);
    return call;
  };
  write().end_line();
  // Nothing is deduced among geometries of which one lies in another dimension system.
  const int result = zrv2_any_foreign(timed.frame.manager(), count, nodes) ? 0 : work(timed.frame.manager());
  write().result_separator().write_int(result).end_line();
  return result;
}

}  // namespace

int ZRV_autoconstrain(ZRV_dimension_system* system, double linear_tolerance, double angular_tolerance, int kind_mask,
                      ZRV2_g_node** g_nodes_1, int n_g_nodes_1, ZRV2_g_node** g_nodes_2, int n_g_nodes_2,
                      ZRV2_g_node** g_nodes_3, int n_g_nodes_3, ZRV2_g_node** g_nodes_4, int n_g_nodes_4,
                      ZRV2_g_node** g_nodes_5, int n_g_nodes_5, ZRV2_g_node** g_nodes_6, int n_g_nodes_6) {
  // Tested before the frame exists, since building it reads through both pointers. A call refused
  // here therefore writes no line and starts no timer.
  if (!system || !system->manager) return ZRV_AUTOCON_FAILED_HXB;
  timed_frame timed(system, "ZRV_autoconstrain", 0);
  R8K_journal_call& call = timed.frame.call();
  ZRV2_g_node* const* arrays[6] = {g_nodes_1, g_nodes_2, g_nodes_3, g_nodes_4, g_nodes_5, g_nodes_6};
  const int counts[6] = {n_g_nodes_1, n_g_nodes_2, n_g_nodes_3, n_g_nodes_4, n_g_nodes_5, n_g_nodes_6};
  write_autocon_args(call, linear_tolerance, angular_tolerance, kind_mask, arrays, counts).end_line();
  ZRV2_autocon_request request;
  request.linear_tolerance = linear_tolerance;
  request.angular_tolerance = angular_tolerance;
  request.kind_mask = kind_mask;
  for (int i = 0; i < ZRV2_autocon_request::kArrays; ++i) request.set_array(i, arrays[i], counts[i]);
  request.solving_mode = ZRV_STANDARD_SOLVE;
  request.check_movement = false;
  // The request holds pointers to the limits, so this local has to outlive the run, which it does
  // because the run ends before the function returns. Both limits share it, and this form leaves
  // the movement check off.
  const double no_limit = 0.0;
  request.movement_limit_1 = &no_limit;
  request.movement_limit_2 = &no_limit;
  const int result = run_autoconstrain(timed.frame, request);
  write_autocon_args(call, linear_tolerance, angular_tolerance, kind_mask, arrays, counts)
      .result_separator()
      .write_enum(zrv2_autocon_outcome_name, result)
      .end_line();
  return result;
}

int ZRV_autoconstrain2(ZRV_dimension_system* system, const ZRV_autocon_data* data) {
  if (!system || !system->manager) return ZRV_AUTOCON_FAILED_HXB;
  timed_frame timed(system, "ZRV_autoconstrain2", 0);
  R8K_journal_call& call = timed.frame.call();
  write_autocon_data(call, data).end_line();
  // Stands as the answer when data is null: nothing is run, but both lines are still written.
  int result = ZRV_AUTOCON_FAILED_HXB;
  if (data != nullptr) {
    ZRV2_autocon_request request;
    request.linear_tolerance = data->linear_tolerance;
    request.angular_tolerance = data->angular_tolerance;
    request.kind_mask = data->kind_mask;
    request.set_array(0, data->g_nodes_1, data->n_g_nodes_1);
    request.set_array(1, data->g_nodes_2, data->n_g_nodes_2);
    request.set_array(2, data->g_nodes_3, data->n_g_nodes_3);
    request.set_array(3, data->g_nodes_4, data->n_g_nodes_4);
    request.set_array(4, data->g_nodes_5, data->n_g_nodes_5);
    request.set_array(5, data->g_nodes_6, data->n_g_nodes_6);
    request.solving_mode = data->solving_mode;
    // The check is on for this one value and off for every other, including a value that is not in
    // the enumeration.
    request.check_movement = data->check_movement == ZRV_AUTOCON_CHECK_MOVEMENT_LEVEL_1;
    // These point into the caller's structure instead of copying from it, so data has to stay in
    // place and unchanged until the run ends.
    request.movement_limit_1 = &data->movement_limit_1;
    request.movement_limit_2 = &data->movement_limit_2;
    result = run_autoconstrain(timed.frame, request);
  }
  write_autocon_data(call, data).result_separator().write_enum(zrv2_autocon_outcome_name, result).end_line();
  return result;
}

int ZRV_autodimension(ZRV_dimension_system* system) {
  if (!system || !system->manager) return ZRV_AUTODIM_NOT_EVALUATED;
  timed_frame timed(system, "ZRV_autodimension", 0);
  R8K_journal_call& call = timed.frame.call();
  call.end_line();
  // Goes straight to the manager: this entry does not ask provider_allows, and it has no list of
  // nodes to check.
  const int result = timed.frame.manager()->autodimension();
  call.result_separator().write_enum(zrv2_autodim_outcome_name, result).end_line();
  return result;
}

void ZRV_add_autodimension_mask(ZRV_dimension_system* system, int first_kind, int second_kind, int dimension_kind,
                                int mask_kind, int count, ZRV2_g_node** first, ZRV2_g_node** second,
                                const double* point, void* pointer) {
  if (!system || !system->manager) return;
  ZRV2_interface_frame frame(system, "ZRV_add_autodimension_mask");
  R8K_journal_call& call = frame.call();
  // Writes the count as the caller gave it, not as it is used below: a count of -2 appears as -2
  // on both lines, though the manager is given 0 and two null arrays. A null array is written with
  // length 0 whatever the count says.
  auto write = [&]() -> R8K_journal_call& {
    return call.write_enum(zrv2_adg_kind_name, first_kind)
        .write_enum(zrv2_adg_kind_name, second_kind)
        .write_enum(zrv2_add_kind_name, dimension_kind)
        .write_enum(zrv2_adm_kind_name, mask_kind)
        .write_int(count)
        .write_pointer_array(first, first != nullptr ? count : 0)
        .write_pointer_array(second, second != nullptr ? count : 0)
        .write_point(point)
        .write_pointer(pointer);
  };
  write().end_line();
  // An array with a null pointer or a count of 0 or less is empty.
  const int n = count > 0 ? count : 0;
  // A mask naming geometry of another dimension system is not kept.
  if (!zrv2_any_foreign(frame.manager(), n, first) && !zrv2_any_foreign(frame.manager(), n, second))
    frame.manager()->add_autodimension_mask(first_kind, second_kind, dimension_kind, mask_kind, n,
                                            n > 0 ? first : nullptr, n > 0 ? second : nullptr, point, pointer);
  // The arguments once more, without a result separator, as nothing is returned. A mask dropped
  // because of foreign geometry leaves the same two lines as one that was passed on.
  write().end_line();
}

int ZRV_deduce_constraints0(ZRV_dimension_system* system, double linear_tolerance, double angular_tolerance, int type) {
  if (!system || !system->manager) return 0;
  // With count 0 the loop that writes the nodes never runs, so null can stand for the list.
  return deduce(system, "ZRV_deduce_constraints0", linear_tolerance, angular_tolerance, type, 0, nullptr,
                [&](ZRV2_manager* m) { return m->deduce_constraints0(linear_tolerance, angular_tolerance, type); });
}

int ZRV_deduce_constraints1(ZRV_dimension_system* system, double linear_tolerance, double angular_tolerance, int type,
                            ZRV2_g_node* g1) {
  if (!system || !system->manager) return 0;
  // The array serves the writing and the foreign check in deduce, while the manager gets the node
  // as an argument of its own through the lambda. The forms with more nodes work alike: the count
  // passed must equal the array's length, and the array must name the same nodes as the lambda, in
  // the same order.
  ZRV2_g_node* nodes[1] = {g1};
  return deduce(system, "ZRV_deduce_constraints1", linear_tolerance, angular_tolerance, type, 1, nodes,
                [&](ZRV2_manager* m) { return m->deduce_constraints1(linear_tolerance, angular_tolerance, type, g1); });
}

int ZRV_deduce_constraints2(ZRV_dimension_system* system, double linear_tolerance, double angular_tolerance, int type,
                            ZRV2_g_node* g1, ZRV2_g_node* g2) {
  if (!system || !system->manager) return 0;
  ZRV2_g_node* nodes[2] = {g1, g2};
  return deduce(
      system, "ZRV_deduce_constraints2", linear_tolerance, angular_tolerance, type, 2, nodes,
      [&](ZRV2_manager* m) { return m->deduce_constraints2(linear_tolerance, angular_tolerance, type, g1, g2); });
}

int ZRV_deduce_constraints3(ZRV_dimension_system* system, double linear_tolerance, double angular_tolerance, int type,
                            ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3) {
  if (!system || !system->manager) return 0;
  ZRV2_g_node* nodes[3] = {g1, g2, g3};
  return deduce(
      system, "ZRV_deduce_constraints3", linear_tolerance, angular_tolerance, type, 3, nodes,
      [&](ZRV2_manager* m) { return m->deduce_constraints3(linear_tolerance, angular_tolerance, type, g1, g2, g3); });
}

int ZRV_deduce_constraints4(ZRV_dimension_system* system, double linear_tolerance, double angular_tolerance, int type,
                            ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4) {
  if (!system || !system->manager) return 0;
  ZRV2_g_node* nodes[4] = {g1, g2, g3, g4};
  return deduce(system, "ZRV_deduce_constraints4", linear_tolerance, angular_tolerance, type, 4, nodes,
                [&](ZRV2_manager* m) {
                  return m->deduce_constraints4(linear_tolerance, angular_tolerance, type, g1, g2, g3, g4);
                });
}

int ZRV_constraint_balance(ZRV_dimension_system* system, int* freedoms, int* constraints, int* total) {
  if (!system || !system->manager) return ZRV_CONSBAL_FAILED_HXB;
  ZRV2_interface_frame frame(system, "ZRV_constraint_balance");
  R8K_journal_call& call = frame.call();
  // The opening line gives the addresses of the outputs, because nothing has been computed yet;
  // the closing line goes through them to the values.
  call.write_pointer(freedoms).write_pointer(constraints).write_pointer(total).end_line();
  int result = ZRV_CONSBAL_FAILED_HXB;
  // All three or nothing: if total is null and the other two are given, those two are set to 0,
  // the manager is not called and the result stays ZRV_CONSBAL_FAILED_HXB.
  const bool outputs = freedoms != nullptr && constraints != nullptr && total != nullptr;
  if (!outputs || !provider_allows(frame.context(), kAnalysisBalance)) {
    // Refused, or an output place missing (the sums need all three): every output given is 0.
    if (freedoms != nullptr) *freedoms = 0;
    if (constraints != nullptr) *constraints = 0;
    if (total != nullptr) *total = 0;
  } else {
    // An abort is answered as ZRV_CONSBAL_ABORTED: partial sums are not to be taken for the balance.
    result = frame.manager()->constraint_balance(freedoms, constraints, total);
  }
  // Both branches end here, so after a call with a missing output at least one of these pointers
  // is null.
  call.write_int_ref(freedoms)
      .write_int_ref(constraints)
      .write_int_ref(total)
      .result_separator()
      .write_enum(zrv2_consbal_outcome_name, result)
      .end_line();
  return result;
}
