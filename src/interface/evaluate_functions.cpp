// Interface functions of evaluation: evaluate, re-evaluate, drag, move-and-evaluate, the older
// entries and the prediction of the next re-evaluation.

#include "interface/dimension_system.h"
#include "interface/enum_names.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "manager/foreign_nodes.h"
#include "manager/manager.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kTimerLevelEntry = 0;

// The frame of a timed entry: the wall-clock timer starts before the journal call record and ends
// after the frame has lowered the depth.
class timed_frame {
 public:
  // The timer's initializer already reads system->manager->context, so both pointers must have
  // been tested before a timed_frame is built; the timed entries do this in their first statement.
  timed_frame(ZRV_dimension_system* system, const char* name)
      : timer_(kTimerKindSolver, system->manager->context->timer_manager, name, kTimerLevelEntry, false),
        frame(system, name) {}

 private:
  // Members are constructed in declaration order and destroyed in reverse, so timer_ has to stay
  // declared above frame. Swapping the two would start the timer after the call record and stop it
  // before the frame closes, whatever order the initializer list shows.
  R8K_scoped_timer timer_;

 public:
  ZRV2_interface_frame frame;
};

// The profile provider when it takes evaluation over, else null. Asked on every call.
ZRV2_hxb_provider* evaluating_provider(ZRV2_manager_globals* context) {
  // The provider may be absent, or present but not handling evaluation; both cases give null,
  // which sends the caller on to the manager.
  ZRV2_hxb_provider* provider = context->provider;
  return provider != nullptr && provider->handles_evaluation() ? provider : nullptr;
}

// A caller array with a count is usable when the count is not negative and the array is given
// whenever the count is positive.
bool array_ok(int count, const void* array) { return count == 0 || (count > 0 && array != nullptr); }

// A node array is usable as array_ok says and when none of its nodes lies in a system of another
// dimension system's manager: such a call is refused before anything changes.
bool nodes_ok(const ZRV_dimension_system* system, int count, ZRV2_g_node* const* nodes) {
  // The order matters: array_ok stops the test first, so the search for foreign nodes runs neither
  // with a negative count nor with a null array of positive count. A count of 0 with a null array
  // passes.
  return array_ok(count, nodes) && !zrv2_any_foreign(system->manager, count, nodes);
}

// Writes the count and then the pointers, and hands the call back so that further arguments can be
// chained or nested around it.
R8K_journal_call& write_nodes(R8K_journal_call& call, int count, ZRV2_g_node* const* nodes) {
  return call.write_int(count).write_pointer_array(nodes, count);
}

R8K_journal_call& write_mode(R8K_journal_call& call, int mode) { return call.write_enum(zrv2_solving_mode_name, mode); }

R8K_journal_call& write_request(R8K_journal_call& call, int request) {
  return call.write_enum(zrv2_drag_request_name, request);
}

// An array of transforms given by pointer; a null array as "NULL".
R8K_journal_call& write_transforms(R8K_journal_call& call, const double* const* transforms, int count) {
  // The transforms are not part of the argument check of the entries, so a null array can arrive
  // here with a positive count and must not be indexed. A given array with count 0 yields just the
  // two brackets.
  if (transforms == nullptr) return call.write_text("NULL");
  call.write_text("[");
  for (int i = 0; i < count; ++i) call.write_transform(transforms[i]);
  return call.write_text("]");
}

R8K_journal_call& write_values(R8K_journal_call& call, const double* values, int count) {
  // A null array is written with count 0, so values left out by the caller, say with n = 3, are
  // not read as three numbers.
  return call.write_double_array(values, values != nullptr ? count : 0);
}

// The drag outcome: its address on the call line, "&" and the name of its value on the result line.
R8K_journal_call& write_outcome(R8K_journal_call& call, const int* outcome, bool result_line) {
  // Before the evaluation the caller's variable may hold nothing meaningful, so the call line
  // shows just the address; its content is looked up for the result line.
  return result_line ? call.write_enum_ref(zrv2_drag_outcome_name, outcome) : call.write_pointer(outcome);
}

R8K_journal_call& write_type(R8K_journal_call& call, int type) {
  return call.write_enum(zrv2_evaluation_type_name, type);
}

// Used on each path that ends without an evaluation, so the caller does not find an old outcome in
// its variable. The outcome pointer is optional here.
void fail_outcome(int* drag_outcome) {
  if (drag_outcome != nullptr) *drag_outcome = ZRV_DRAG_FAILED;
}

}  // namespace

// ---- Evaluate and re-evaluate ----

int ZRV_evaluate(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes, int mode) {
  // Without a system or manager there is no context for the timer, so the call returns before any
  // frame exists and this function writes no journal line for it.
  if (!system || !system->manager) return ZRV_NOT_EVAL;
  timed_frame timed(system, "ZRV_evaluate");
  R8K_journal_call& call = timed.frame.call();
  // The arguments are written twice, once on the call line and once ahead of the result, so one
  // lambda keeps both lines identical. It captures by reference and writes to the frame's call
  // record.
  const auto args = [&]() -> R8K_journal_call& { return write_mode(write_nodes(call, n, g_nodes), mode); };
  args().end_line();
  // Starts as the refusal result: when nodes_ok fails, neither evaluator is called, yet the result
  // line below is still written with this value.
  int result = ZRV_NOT_EVAL;
  if (nodes_ok(system, n, g_nodes)) {
    // The provider replaces the manager for this call; the two are not run one after the other.
    if (ZRV2_hxb_provider* provider = evaluating_provider(timed.frame.context()))
      result = provider->evaluate(n, g_nodes, mode);
    else result = timed.frame.manager()->evaluate(n, g_nodes, mode);
  }
  write_type(args().result_separator(), result).end_line();
  return result;
}

int ZRV_evaluate_partitions(ZRV_dimension_system* system, int np, ZRV2_g_node* const* partition_nodes, int n,
                            ZRV2_g_node* const* g_nodes, int mode) {
  if (!system || !system->manager) return ZRV_NOT_EVAL;
  timed_frame timed(system, "ZRV_evaluate_partitions");
  R8K_journal_call& call = timed.frame.call();
  // The partition nodes come first, each array with its own count, in the order of the parameters.
  // Separate statements fix that order of output.
  const auto args = [&]() -> R8K_journal_call& {
    write_nodes(call, np, partition_nodes);
    return write_mode(write_nodes(call, n, g_nodes), mode);
  };
  args().end_line();
  int result = ZRV_NOT_EVAL;
  // Both arrays must pass before anything is evaluated; one foreign node among the partition nodes
  // refuses the call even when all of g_nodes are usable.
  if (nodes_ok(system, np, partition_nodes) && nodes_ok(system, n, g_nodes)) {
    // The provider's evaluate takes no partitions, so partition_nodes are journalled and checked
    // but have no effect on this branch. Only the manager receives them.
    if (ZRV2_hxb_provider* provider = evaluating_provider(timed.frame.context()))
      result = provider->evaluate(n, g_nodes, mode);
    else result = timed.frame.manager()->evaluate_partitions(np, partition_nodes, n, g_nodes, mode);
  }
  write_type(args().result_separator(), result).end_line();
  return result;
}

int ZRV_re_evaluate(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes, int flag, int mode) {
  if (!system || !system->manager) return ZRV_NOT_EVAL;
  timed_frame timed(system, "ZRV_re_evaluate");
  R8K_journal_call& call = timed.frame.call();
  // The chain writes nodes, flag and mode in parameter order. The flag appears as a boolean in the
  // journal, while the evaluator gets the caller's integer unchanged.
  const auto args = [&]() -> R8K_journal_call& {
    return write_mode(write_nodes(call, n, g_nodes).write_bool(flag), mode);
  };
  args().end_line();
  int result = ZRV_NOT_EVAL;
  if (nodes_ok(system, n, g_nodes)) {
    if (ZRV2_hxb_provider* provider = evaluating_provider(timed.frame.context()))
      result = provider->re_evaluate(n, g_nodes, flag, mode);
    else result = timed.frame.manager()->re_evaluate(n, g_nodes, flag, mode);
  }
  write_type(args().result_separator(), result).end_line();
  return result;
}

int ZRV_re_evaluate_partitions(ZRV_dimension_system* system, int np, ZRV2_g_node* const* partition_nodes, int n,
                               ZRV2_g_node* const* g_nodes, int flag, int mode) {
  if (!system || !system->manager) return ZRV_NOT_EVAL;
  timed_frame timed(system, "ZRV_re_evaluate_partitions");
  R8K_journal_call& call = timed.frame.call();
  const auto args = [&]() -> R8K_journal_call& {
    write_nodes(call, np, partition_nodes);
    return write_mode(write_nodes(call, n, g_nodes).write_bool(flag), mode);
  };
  args().end_line();
  int result = ZRV_NOT_EVAL;
  if (nodes_ok(system, np, partition_nodes) && nodes_ok(system, n, g_nodes)) {
    // As in ZRV_evaluate_partitions, the provider gets the plain re-evaluation without the
    // partition nodes; flag and mode go to either evaluator.
    if (ZRV2_hxb_provider* provider = evaluating_provider(timed.frame.context()))
      result = provider->re_evaluate(n, g_nodes, flag, mode);
    else result = timed.frame.manager()->re_evaluate_partitions(np, partition_nodes, n, g_nodes, flag, mode);
  }
  write_type(args().result_separator(), result).end_line();
  return result;
}

// ---- Dynamic evaluation ----

int ZRV_dynamic_evaluateg(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes,
                          const double* const* transforms, const double* values, const int* kinds, int* drag_outcome,
                          int request, int mode) {
  // Even this earliest exit reports through both channels, the return value and the drag outcome,
  // so a caller that looks at the outcome alone also sees the failure.
  if (!system || !system->manager) {
    fail_outcome(drag_outcome);
    return ZRV_NOT_EVAL;
  }
  timed_frame timed(system, "ZRV_dynamic_evaluateg");
  R8K_journal_call& call = timed.frame.call();
  // result_line changes just the way the drag outcome is written; the other arguments look the
  // same on both lines.
  const auto args = [&](bool result_line) -> R8K_journal_call& {
    write_nodes(call, n, g_nodes);
    write_values(write_transforms(call, transforms, n), values, n).write_enum_array(zrv2_dt_kind_name, kinds, n);
    // The innermost call writes first, so the journal order is outcome, request, mode, as in the
    // parameter list. Regrouping the nesting would reorder the line.
    return write_mode(write_request(write_outcome(call, drag_outcome, result_line), request), mode);
  };
  args(false).end_line();
  int result = ZRV_NOT_EVAL;
  // kinds must be given whenever n is positive: n = 2 with null kinds is refused and returns
  // ZRV_NOT_EVAL, while n = 0 with null kinds goes on. Null transforms or values do not refuse the
  // call here and are passed on as they are.
  if (nodes_ok(system, n, g_nodes) && array_ok(n, kinds)) {
    if (ZRV2_hxb_provider* provider = evaluating_provider(timed.frame.context()))
      result = provider->dynamic_evaluate(n, g_nodes, transforms, values, kinds, drag_outcome, request, mode);
    else
      result =
          timed.frame.manager()->dynamic_evaluateg(n, g_nodes, transforms, values, kinds, drag_outcome, request, mode);
  } else {
    // Only a refused call sets the outcome here; otherwise the provider or manager is handed the
    // pointer and this function leaves the variable alone.
    fail_outcome(drag_outcome);
  }
  // args(true) has to run after the evaluation, because it writes the value the drag outcome holds
  // at that moment.
  write_type(args(true).result_separator(), result).end_line();
  return result;
}

int ZRV_dynamic_evaluate_partitionsg(ZRV_dimension_system* system, int np, ZRV2_g_node* const* partition_nodes, int n,
                                     ZRV2_g_node* const* g_nodes, const double* const* transforms, const double* values,
                                     const int* kinds, int* drag_outcome, int request, int mode) {
  if (!system || !system->manager) {
    fail_outcome(drag_outcome);
    return ZRV_NOT_EVAL;
  }
  timed_frame timed(system, "ZRV_dynamic_evaluate_partitionsg");
  R8K_journal_call& call = timed.frame.call();
  // The same line layout as ZRV_dynamic_evaluateg with the partition nodes in front. transforms,
  // values and kinds are all counted by n, not by np.
  const auto args = [&](bool result_line) -> R8K_journal_call& {
    write_nodes(call, np, partition_nodes);
    write_nodes(call, n, g_nodes);
    write_values(write_transforms(call, transforms, n), values, n).write_enum_array(zrv2_dt_kind_name, kinds, n);
    return write_mode(write_request(write_outcome(call, drag_outcome, result_line), request), mode);
  };
  args(false).end_line();
  int result = ZRV_NOT_EVAL;
  // The tests run left to right and stop at the first failure; any of the three leads to the same
  // refusal below.
  if (nodes_ok(system, np, partition_nodes) && nodes_ok(system, n, g_nodes) && array_ok(n, kinds)) {
    // The provider is called exactly as for ZRV_dynamic_evaluateg, so the partitions matter only
    // when the manager evaluates.
    if (ZRV2_hxb_provider* provider = evaluating_provider(timed.frame.context()))
      result = provider->dynamic_evaluate(n, g_nodes, transforms, values, kinds, drag_outcome, request, mode);
    else
      result = timed.frame.manager()->dynamic_evaluate_partitionsg(np, partition_nodes, n, g_nodes, transforms, values,
                                                                   kinds, drag_outcome, request, mode);
  } else {
    fail_outcome(drag_outcome);
  }
  write_type(args(true).result_separator(), result).end_line();
  return result;
}

// ---- Move and evaluate ----

int ZRV_move_and_evaluate(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes,
                          const double* const* transforms, const double* values, const double* values2, int mode) {
  // This entry has its own set of outcomes, so failures are ZRV_M_AND_E_FAILED rather than
  // ZRV_NOT_EVAL, and the result line takes its name from the matching table.
  if (!system || !system->manager) return ZRV_M_AND_E_FAILED;
  timed_frame timed(system, "ZRV_move_and_evaluate");
  R8K_journal_call& call = timed.frame.call();
  const auto args = [&]() -> R8K_journal_call& {
    write_transforms(write_nodes(call, n, g_nodes), transforms, n);
    // The inner write_values runs first, which puts values before values2. Each may be null
    // independently and is then written as an empty array.
    return write_mode(write_values(write_values(call, values, n), values2, n), mode);
  };
  args().end_line();
  int result = ZRV_M_AND_E_FAILED;
  if (nodes_ok(system, n, g_nodes)) {
    if (ZRV2_hxb_provider* provider = evaluating_provider(timed.frame.context()))
      result = provider->move_and_evaluate(n, g_nodes, transforms, values, values2, mode);
    else result = timed.frame.manager()->move_and_evaluate(n, g_nodes, transforms, values, values2, mode);
  }
  args().result_separator().write_enum(zrv2_m_and_e_outcome_name, result).end_line();
  return result;
}

// ---- Older entries ----

int ZRV_old_re_evaluate(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes, int flag, int mode) {
  // The older entries answer with a truth value, so 0 stands for a refused call as well as for an
  // evaluation that returned 0.
  if (!system || !system->manager) return 0;
  // A plain frame: this call is journalled like the others, but no timer is started for it here.
  ZRV2_interface_frame frame(system, "ZRV_old_re_evaluate");
  R8K_journal_call& call = frame.call();
  const auto args = [&]() -> R8K_journal_call& {
    return write_mode(write_nodes(call, n, g_nodes).write_bool(flag), mode);
  };
  args().end_line();
  int result = 0;
  if (nodes_ok(system, n, g_nodes)) {
    if (ZRV2_hxb_provider* provider = evaluating_provider(frame.context()))
      result = provider->old_re_evaluate(n, g_nodes, flag, mode);
    else result = frame.manager()->old_re_evaluate(n, g_nodes, flag, mode);
  }
  args().result_separator().write_bool(result).end_line();
  return result;
}

// Here request comes before drag_outcome, the reverse of ZRV_dynamic_evaluateg, and the manager
// and provider calls keep that order.
int ZRV_old_transform_and_evaluate3(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes,
                                    const double* const* transforms, const double* values, const int* kinds,
                                    int request, int* drag_outcome, int mode) {
  if (!system || !system->manager) {
    fail_outcome(drag_outcome);
    return 0;
  }
  timed_frame timed(system, "ZRV_old_transform_and_evaluate3");
  R8K_journal_call& call = timed.frame.call();
  const auto args = [&](bool result_line) -> R8K_journal_call& {
    write_nodes(call, n, g_nodes);
    write_values(write_transforms(call, transforms, n), values, n).write_enum_array(zrv2_dt_kind_name, kinds, n);
    // The nesting is turned round against the dynamic entries so that request is written before
    // the outcome, following this function's parameters.
    return write_mode(write_outcome(write_request(call, request), drag_outcome, result_line), mode);
  };
  args(false).end_line();
  int result = 0;
  // kinds is checked with the nodes because this variant takes one per node; the two older
  // variants below have no kinds and test the nodes alone.
  if (nodes_ok(system, n, g_nodes) && array_ok(n, kinds)) {
    if (ZRV2_hxb_provider* provider = evaluating_provider(timed.frame.context()))
      result =
          provider->old_transform_and_evaluate3(n, g_nodes, transforms, values, kinds, request, drag_outcome, mode);
    else
      result = timed.frame.manager()->old_transform_and_evaluate3(n, g_nodes, transforms, values, kinds, request,
                                                                  drag_outcome, mode);
  } else {
    fail_outcome(drag_outcome);
  }
  args(true).result_separator().write_bool(result).end_line();
  return result;
}

int ZRV_old_transform_and_evaluate2(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes,
                                    const double* const* transforms, const double* values, int request,
                                    int* drag_outcome, int mode) {
  if (!system || !system->manager) {
    fail_outcome(drag_outcome);
    return 0;
  }
  timed_frame timed(system, "ZRV_old_transform_and_evaluate2");
  R8K_journal_call& call = timed.frame.call();
  const auto args = [&](bool result_line) -> R8K_journal_call& {
    // Nodes, transforms and values are written from the inside out. With n = 2 and null transforms
    // the line carries the count, the two node pointers, "NULL" and then the values.
    write_values(write_transforms(write_nodes(call, n, g_nodes), transforms, n), values, n);
    return write_mode(write_outcome(write_request(call, request), drag_outcome, result_line), mode);
  };
  args(false).end_line();
  int result = 0;
  if (nodes_ok(system, n, g_nodes)) {
    if (ZRV2_hxb_provider* provider = evaluating_provider(timed.frame.context()))
      result = provider->old_transform_and_evaluate2(n, g_nodes, transforms, values, request, drag_outcome, mode);
    else
      result = timed.frame.manager()->old_transform_and_evaluate2(n, g_nodes, transforms, values, request, drag_outcome,
                                                                  mode);
  } else {
    // A refused call returns 0 and also marks the drag as failed, which tells the caller more than
    // the 0 alone.
    fail_outcome(drag_outcome);
  }
  args(true).result_separator().write_bool(result).end_line();
  return result;
}

int ZRV_old_transform_and_evaluate_mode(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes,
                                        const double* one_transform, const double* values, int request,
                                        int* drag_outcome, int mode) {
  if (!system || !system->manager) {
    fail_outcome(drag_outcome);
    return 0;
  }
  timed_frame timed(system, "ZRV_old_transform_and_evaluate_mode");
  R8K_journal_call& call = timed.frame.call();
  const auto args = [&](bool result_line) -> R8K_journal_call& {
    // one_transform is a single transform for the whole call, not an array with one per node, so
    // it is written directly, without the brackets of write_transforms. The values are still
    // counted by n.
    write_values(write_nodes(call, n, g_nodes).write_transform(one_transform), values, n);
    return write_mode(write_outcome(write_request(call, request), drag_outcome, result_line), mode);
  };
  args(false).end_line();
  int result = 0;
  if (nodes_ok(system, n, g_nodes)) {
    if (ZRV2_hxb_provider* provider = evaluating_provider(timed.frame.context()))
      result =
          provider->old_transform_and_evaluate_mode(n, g_nodes, one_transform, values, request, drag_outcome, mode);
    else
      result = timed.frame.manager()->old_transform_and_evaluate_mode(n, g_nodes, one_transform, values, request,
                                                                      drag_outcome, mode);
  } else {
    fail_outcome(drag_outcome);
  }
  // Written after the evaluation or the refusal, so the outcome shown on this line is the one the
  // caller will find.
  args(true).result_separator().write_bool(result).end_line();
  return result;
}

// ---- Prediction ----

int ZRV_next_re_evaluate_type(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes, int mode) {
  if (!system || !system->manager) return ZRV_NOT_EVAL;
  // Predicting is journalled but, unlike the evaluations it foretells, not timed here.
  ZRV2_interface_frame frame(system, "ZRV_next_re_evaluate_type");
  R8K_journal_call& call = frame.call();
  const auto args = [&]() -> R8K_journal_call& { return write_mode(write_nodes(call, n, g_nodes), mode); };
  args().end_line();
  // The prediction comes from the manager in every accepted call; the provider is not asked, even
  // when it handles evaluation. The manager gets just the mode, so n and g_nodes decide only
  // whether the call is refused with ZRV_NOT_EVAL.
  const int result = nodes_ok(system, n, g_nodes) ? frame.manager()->next_re_evaluate_type(mode) : ZRV_NOT_EVAL;
  write_type(args().result_separator(), result).end_line();
  return result;
}
