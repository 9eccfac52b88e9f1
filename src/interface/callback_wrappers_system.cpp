// Wrappers of the variable, equation, automatic-proposal and system-level callbacks (slots 80-111).

#include "interface/callback_frame.h"
#include "interface/callback_wrappers.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_callback_frame;
using J = R8K_journal_call;

namespace {

void write_bool_answer(J& j, int r) { j.write_bool(r); }
void write_double_answer(J& j, double r) { j.write_double(r); }
// One writer for the residual and both derivative callbacks, which answer with the same outcome
// enumeration.
void write_equation_outcome(J& j, int r) { named(j, zrv2_equation_outcome_name, r); }
// Gives the two-argument status name function the one-argument shape status_report expects. The
// output wrappers have a twin; both are local to their own file, so a change to one does not reach
// the other.
const char* g_status_long(int value) { return zrv2_g_status_name(value, 0); }

// A point copy handed to the application in place of the solver's own storage; null stays null.
struct point_copy {
  // Reads exactly two doubles, and only when p is not null. The initial zeros of v are set before
  // this body runs, so the copied values are not overwritten by them. For p pointing at (3, 4),
  // present is true and v becomes (3, 4).
  explicit point_copy(const double* p) : present(p != nullptr) {
    if (p) {
      v[0] = p[0];
      v[1] = p[1];
    }
  }
  // Gives a writable pointer into this object, valid only as long as the object lives. For a null
  // source it gives null and not a pointer to the zeros in v, so the callback can tell "no point"
  // from the origin.
  double* get() { return present ? v : nullptr; }
  // Needed because v alone cannot show the difference between a missing point and a point at (0,
  // 0).
  bool present;
  double v[2] = {0.0, 0.0};
};

}  // namespace

double ZRV_variable_start_value(void* v, ZRV2_ctx* c) {
  return run<double>(
      c, &table::variable_start_value, "ZRV_variable_start_value", [&](J& j, bool) { j.write_pointer(v); },
      [&](auto f) { return f(v); }, write_double_answer);
}
// The answer is an enumeration, named through its own table, and not a number to be used as a sign
// directly.
int ZRV_variable_dist_start_sign(void* v, ZRV2_ctx* c) {
  return run<int>(
      c, &table::variable_dist_start_sign, "ZRV_variable_dist_start_sign", [&](J& j, bool) { j.write_pointer(v); },
      [&](auto f) { return f(v); }, [](J& j, int r) { named(j, zrv2_vdist_name, r); });
}
// angle is an output and is shown after the call whatever the answer; the answer's enumeration
// says how the application replied.
int ZRV_variable_angle_value(void* v, double* angle, ZRV2_ctx* c) {
  return run<int>(
      c, &table::variable_angle_value, "ZRV_variable_angle_value",
      [&](J& j, bool rl) { double_out(j.write_pointer(v), angle, rl); }, [&](auto f) { return f(v, angle); },
      [](J& j, int r) { named(j, zrv2_variable_angle_name, r); });
}
// Passes the value by copy, so the callback cannot alter the caller's variable.
void ZRV_variable_new_value(double value, void* v, ZRV2_ctx* c) {
  run_void(
      c, &table::variable_new_value, "ZRV_variable_new_value",
      [&](J& j, bool) { j.write_double(value).write_pointer(v); }, [&](auto f) { f(value, v); });
}
int ZRV_equation_type(void* e, ZRV2_ctx* c) {
  return run<int>(
      c, &table::equation_type, "ZRV_equation_type", [&](J& j, bool) { j.write_pointer(e); },
      [&](auto f) { return f(e); }, [](J& j, int r) { named(j, zrv2_equation_type_name, r); });
}
double ZRV_equation_constant_value(void* e, ZRV2_ctx* c) {
  return run<double>(
      c, &table::equation_constant_value, "ZRV_equation_constant_value", [&](J& j, bool) { j.write_pointer(e); },
      [&](auto f) { return f(e); }, write_double_answer);
}
// All three handles are application pointers of the same type, so the order e, v, t is checked by
// nobody but the reader.
double ZRV_equation_coefficient_value(void* e, void* v, void* t, ZRV2_ctx* c) {
  return run<double>(
      c, &table::equation_coefficient_value, "ZRV_equation_coefficient_value",
      [&](J& j, bool) { j.write_pointer(e).write_pointer(v).write_pointer(t); }, [&](auto f) { return f(e, v, t); },
      write_double_answer);
}
// answer starts as ZRV_EQUATION_FAIL so that the residual cannot count as valid before the
// callback has spoken. If it returns ZRV_EQUATION_OK with a residual of 0.25, the writer presents
// 0.25 after the call; with any other outcome it treats residual as not delivered.
int ZRV_equation_residual(void* e, double* residual, ZRV2_ctx* c) {
  int answer = ZRV_EQUATION_FAIL;
  // The comparison with ZRV_EQUATION_OK is spelled out because the answer is an outcome code and
  // not a yes or no; a bare truth test as in inequality would not express that.
  return run<int>(
      c, &table::equation_residual, "ZRV_equation_residual",
      [&](J& j, bool rl) { double_out(j.write_pointer(e), residual, rl && answer == ZRV_EQUATION_OK); },
      [&](auto f) { return answer = f(e, residual); }, write_equation_outcome);
}

namespace {
// Shared by the two derivative slots. x is whatever the derivative is taken by:
// ZRV_equation_derivative_value passes its v there and ZRV_equation_p_node_derivative_value its p.
// The captured outcome works as in ZRV_equation_residual: value is presented only for
// ZRV_EQUATION_OK.
int derivative(int (*ZRV_frustum_function_table::*slot)(void*, void*, void*, double*), const char* name, void* e,
               void* x, void* t, double* value, ZRV2_ctx* c) {
  int answer = ZRV_EQUATION_FAIL;
  return run<int>(
      c, slot, name,
      [&](J& j, bool rl) {
        double_out(j.write_pointer(e).write_pointer(x).write_pointer(t), value, rl && answer == ZRV_EQUATION_OK);
      },
      [&](auto f) { return answer = f(e, x, t, value); }, write_equation_outcome);
}
// A zero answer means the callback supplied no bound, so bound is then not presented as a result.
// The caller has to make the same test before it reads *bound.
int inequality(int (*ZRV_frustum_function_table::*slot)(double*, void*), const char* name, double* bound, void* e,
               ZRV2_ctx* c) {
  int answer = 0;
  return run<int>(
      c, slot, name, [&](J& j, bool rl) { double_out(j, bound, rl && answer).write_pointer(e); },
      [&](auto f) { return answer = f(bound, e); }, write_bool_answer);
}
// Both ints use one name table, chosen by the caller to fit the slot.
void status_report(void (*ZRV_frustum_function_table::*slot)(int, int, void*), const char* name,
                   const char* (*name_of)(int), int o, int n, void* object, ZRV2_ctx* c) {
  run_void(
      c, slot, name,
      [&](J& j, bool) {
        named(j, name_of, o);
        named(j, name_of, n).write_pointer(object);
      },
      [&](auto f) { f(o, n, object); });
}
}  // namespace

int ZRV_equation_derivative_value(void* e, void* v, void* t, double* value, ZRV2_ctx* c) {
  return derivative(&table::equation_derivative_value, "ZRV_equation_derivative_value", e, v, t, value, c);
}
int ZRV_equation_p_node_derivative_value(void* e, void* p, void* t, double* value, ZRV2_ctx* c) {
  return derivative(&table::equation_p_node_derivative_value, "ZRV_equation_p_node_derivative_value", e, p, t, value,
                    c);
}
int ZRV_inequality_minimum(double* minimum, void* e, ZRV2_ctx* c) {
  return inequality(&table::inequality_minimum, "ZRV_inequality_minimum", minimum, e, c);
}
int ZRV_inequality_maximum(double* maximum, void* e, ZRV2_ctx* c) {
  return inequality(&table::inequality_maximum, "ZRV_inequality_maximum", maximum, e, c);
}
// Named with the g status table, while ZRV_e_status just below uses the d status table; the slots
// share a signature, so only this argument tells the two vocabularies apart.
void ZRV_v_status(int o, int n, void* v, ZRV2_ctx* c) {
  status_report(&table::v_status, "ZRV_v_status", g_status_long, o, n, v, c);
}
void ZRV_e_status(int o, int n, void* e, ZRV2_ctx* c) {
  status_report(&table::e_status, "ZRV_e_status", zrv2_d_status_name, o, n, e, c);
}

// hp1 and hp2 reach the callback as the const pointers the caller passed, with no copy made,
// unlike in ZRV_autocon_weight. They must stay valid for the length of the call.
double ZRV_autodim_weight(int type, double value, void* g1, void* g2, const double* hp1, const double* hp2,
                          double hpar1, double hpar2, ZRV2_ctx* c) {
  return run<double>(
      c, &table::autodim_weight, "ZRV_autodim_weight",
      [&](J& j, bool) {
        named(j, zrv2_dimension_type_name, type).write_double(value).write_pointer(g1).write_pointer(g2);
        point(j, hp1);
        point(j, hp2).write_double(hpar1).write_double(hpar2);
      },
      [&](auto f) { return f(type, value, g1, g2, hp1, hp2, hpar1, hpar2); }, write_double_answer);
}
// The directed form of ZRV_autodim_weight: the first int is named as a directed kind and not a
// dimension type. direction and line are both passed for every kind, and it is the kind that tells
// the callback which of them matters.
double ZRV_autodim_dir_weight(int kind, double value, void* g1, void* g2, const double* direction, void* line,
                              const double* hp1, const double* hp2, double hpar1, double hpar2, ZRV2_ctx* c) {
  return run<double>(
      c, &table::autodim_dir_weight, "ZRV_autodim_dir_weight",
      [&](J& j, bool) {
        named(j, zrv2_directed_kind_name, kind).write_double(value).write_pointer(g1).write_pointer(g2);
        point(j, direction).write_pointer(line);
        point(j, hp1);
        point(j, hp2).write_double(hpar1).write_double(hpar2);
      },
      [&](auto f) { return f(kind, value, g1, g2, direction, line, hp1, hp2, hpar1, hpar2); }, write_double_answer);
}
// G1 and G2 are the solver's nodes, g1 and g2 the application's pointers, and both pairs go to the
// callback.
void ZRV_automatic_dimension(int type, double value, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2,
                             const double* hp1, const double* hp2, double hpar1, double hpar2, ZRV2_ctx* c) {
  // The callback gets writable pointers to these copies, so nothing it writes there reaches hp1 or
  // hp2. The copies live on the stack until the wrapper returns, which means an application that
  // wants to keep a point has to copy the numbers and not the pointer.
  point_copy p1(hp1), p2(hp2);
  run_void(
      c, &table::automatic_dimension, "ZRV_automatic_dimension",
      [&](J& j, bool) {
        named(j, zrv2_dimension_type_name, type).write_double(value).write_pointer(G1).write_pointer(G2);
        j.write_pointer(g1).write_pointer(g2);
        // The journal reads the solver's own points and not the copies, so the line after the call
        // shows the same coordinates even if the callback changed what it was given.
        point(j, hp1);
        point(j, hp2).write_double(hpar1).write_double(hpar2);
      },
      [&](auto f) { f(type, value, G1, G2, g1, g2, p1.get(), p2.get(), hpar1, hpar2); });
}
// Adds a direction and a reference line to the arguments of ZRV_automatic_dimension. The line is
// given both as a node and as an application pointer, like the two geometries.
void ZRV_automatic_dir_dimension(int kind, double value, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2,
                                 const double* direction, ZRV2_g_node* G_line, void* g_line, const double* hp1,
                                 const double* hp2, double hpar1, double hpar2, ZRV2_ctx* c) {
  // The direction needs the same protection as the help points. Any of the three may be null, and
  // get() then passes null on.
  point_copy dir(direction), p1(hp1), p2(hp2);
  run_void(
      c, &table::automatic_dir_dimension, "ZRV_automatic_dir_dimension",
      [&](J& j, bool) {
        named(j, zrv2_directed_kind_name, kind).write_double(value).write_pointer(G1).write_pointer(G2);
        j.write_pointer(g1).write_pointer(g2);
        point(j, direction).write_pointer(G_line).write_pointer(g_line);
        point(j, hp1);
        point(j, hp2).write_double(hpar1).write_double(hpar2);
      },
      [&](auto f) { f(kind, value, G1, G2, g1, g2, dir.get(), G_line, g_line, p1.get(), p2.get(), hpar1, hpar2); });
}
// Takes nodes as well as application pointers and copies the points, which sets it apart from
// ZRV_autodim_weight. There is no value argument: the constraint is described by its type alone.
double ZRV_autocon_weight(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2, const double* hp1,
                          const double* hp2, double hpar1, double hpar2, ZRV2_ctx* c) {
  point_copy p1(hp1), p2(hp2);
  return run<double>(
      c, &table::autocon_weight, "ZRV_autocon_weight",
      [&](J& j, bool) {
        named(j, zrv2_dimension_type_name, type).write_pointer(G1).write_pointer(G2);
        j.write_pointer(g1).write_pointer(g2);
        point(j, hp1);
        point(j, hp2).write_double(hpar1).write_double(hpar2);
      },
      [&](auto f) { return f(type, G1, G2, g1, g2, p1.get(), p2.get(), hpar1, hpar2); }, write_double_answer);
}
// Three geometries and no points or parameters, so there is nothing to copy. Nodes come first and
// then application pointers, each group in the same order.
double ZRV_autocon_weight3(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1, void* g2, void* g3,
                           ZRV2_ctx* c) {
  return run<double>(
      c, &table::autocon_weight3, "ZRV_autocon_weight3",
      [&](J& j, bool) {
        named(j, zrv2_dimension_type_name, type).write_pointer(G1).write_pointer(G2).write_pointer(G3);
        j.write_pointer(g1).write_pointer(g2).write_pointer(g3);
      },
      [&](auto f) { return f(type, G1, G2, G3, g1, g2, g3); }, write_double_answer);
}

namespace {
// n counts the entries of both arrays, so nodes and geometries must each hold at least n, and the
// entries at one index belong together. The callback gets the arrays themselves, not copies, so
// they have to outlive the call.
void class_report(void (*ZRV_frustum_function_table::*slot)(int, int, ZRV2_g_node**, void**), const char* name,
                  int type, int n, ZRV2_g_node** nodes, void** geometries, ZRV2_ctx* c) {
  run_void(
      c, slot, name,
      [&](J& j, bool) {
        named(j, zrv2_dimension_type_name, type).write_int(n);
        // Both arrays are inputs and are written in full on both passes, which makes these lines
        // grow with n.
        j.write_pointer_array(nodes, n).write_pointer_array(geometries, n);
      },
      [&](auto f) { f(type, n, nodes, geometries); });
}
}  // namespace

void ZRV_automatic_class(int type, int n, ZRV2_g_node** nodes, void** geometries, ZRV2_ctx* c) {
  class_report(&table::automatic_class, "ZRV_automatic_class", type, n, nodes, geometries, c);
}
// Same point handling as ZRV_automatic_dimension: the application sees copies, the journal sees
// the originals.
void ZRV_automatic_constraint(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2, const double* hp1,
                              const double* hp2, double hpar1, double hpar2, ZRV2_ctx* c) {
  point_copy p1(hp1), p2(hp2);
  run_void(
      c, &table::automatic_constraint, "ZRV_automatic_constraint",
      [&](J& j, bool) {
        named(j, zrv2_dimension_type_name, type).write_pointer(G1).write_pointer(G2);
        j.write_pointer(g1).write_pointer(g2);
        point(j, hp1);
        point(j, hp2).write_double(hpar1).write_double(hpar2);
      },
      [&](auto f) { f(type, G1, G2, g1, g2, p1.get(), p2.get(), hpar1, hpar2); });
}
// The form for three geometries, with no points or parameters and so no copies.
void ZRV_automatic_constraint3(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1, void* g2,
                               void* g3, ZRV2_ctx* c) {
  run_void(
      c, &table::automatic_constraint3, "ZRV_automatic_constraint3",
      [&](J& j, bool) {
        named(j, zrv2_dimension_type_name, type).write_pointer(G1).write_pointer(G2).write_pointer(G3);
        j.write_pointer(g1).write_pointer(g2).write_pointer(g3);
      },
      [&](auto f) { f(type, G1, G2, G3, g1, g2, g3); });
}
void ZRV_deduced_class(int type, int n, ZRV2_g_node** nodes, void** geometries, ZRV2_ctx* c) {
  class_report(&table::deduced_class, "ZRV_deduced_class", type, n, nodes, geometries, c);
}
// Unlike ZRV_automatic_constraint, this one carries a third geometry and passes hp1 and hp2 on
// directly, without point_copy. Anyone changing the slot's signature to writable pointers would
// have to add the copies here.
void ZRV_deduced_constraint(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1, void* g2, void* g3,
                            const double* hp1, const double* hp2, double hpar1, double hpar2, ZRV2_ctx* c) {
  run_void(
      c, &table::deduced_constraint, "ZRV_deduced_constraint",
      [&](J& j, bool) {
        named(j, zrv2_dimension_type_name, type).write_pointer(G1).write_pointer(G2).write_pointer(G3);
        j.write_pointer(g1).write_pointer(g2).write_pointer(g3);
        point(j, hp1);
        point(j, hp2).write_double(hpar1).write_double(hpar2);
      },
      [&](auto f) { f(type, G1, G2, G3, g1, g2, g3, hp1, hp2, hpar1, hpar2); });
}
// The form for four geometries. The journal writes three nodes, then the fourth together with the
// application pointers, which is the same order the callback receives them in.
void ZRV_deduced_constraint4(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, ZRV2_g_node* G4, void* g1,
                             void* g2, void* g3, void* g4, ZRV2_ctx* c) {
  run_void(
      c, &table::deduced_constraint4, "ZRV_deduced_constraint4",
      [&](J& j, bool) {
        named(j, zrv2_dimension_type_name, type).write_pointer(G1).write_pointer(G2).write_pointer(G3);
        j.write_pointer(G4).write_pointer(g1).write_pointer(g2).write_pointer(g3).write_pointer(g4);
      },
      [&](auto f) { f(type, G1, G2, G3, G4, g1, g2, g3, g4); });
}

// Chooses between two abort callbacks. If abort_zrv is still at its default and the application
// has registered slot 107, ZRV_abort is asked instead; in the other cases the abort_zrv slot is
// called with the owning system. An application that registers both therefore hears only through
// abort_zrv.
int ZRV_abort_zrv(ZRV2_ctx* c) {
  const ZRV_frustum_function_table& t = *c->callbacks;
  // Both conditions are needed: without the second, a table with nothing registered would be sent
  // to ZRV_abort for no gain. The literal index has to keep step with the order of the table.
  if (is_default(t.abort_zrv, &table::abort_zrv) && zrv2_frustum_slot_is_application(t, 107)) return ZRV_abort(c);
  ZRV_dimension_system* h = c->owner;
  return run<int>(
      c, &table::abort_zrv, "ZRV_abort_zrv", [&](J& j, bool) { j.write_pointer(h); }, [&](auto f) { return f(h); },
      write_bool_answer);
}
// The callback takes no arguments, so it cannot tell which dimension system is asking, and the
// argument writer has nothing to write.
int ZRV_abort(ZRV2_ctx* c) {
  return run<int>(
      c, &table::abort, "ZRV_abort", [](J&, bool) {}, [](auto f) { return f(); }, write_bool_answer);
}
// kind says what sort of node the untyped pointer is, so the two must match. Here node is only
// passed on and written as an address; the wrapper does not look inside it.
void ZRV_erased_node(int kind, void* node, void* application_pointer, ZRV2_ctx* c) {
  run_void(
      c, &table::erased_node, "ZRV_erased_node",
      [&](J& j, bool) { named(j, zrv2_node_kind_name, kind).write_pointer(node).write_pointer(application_pointer); },
      [&](auto f) { f(kind, node, application_pointer); });
}
// The journal writes tasks before n and leaves out the owning system, while the callback takes
// system, count and tasks in that order. Keep that in mind when comparing a journal line with a
// callback's signature.
int ZRV_run_multiple_tasks(ZRV2_ctx* c, int n, ZRV2_task_list* tasks) {
  ZRV_dimension_system* h = c->owner;
  return run<int>(
      c, &table::run_multiple_tasks, "ZRV_run_multiple_tasks", [&](J& j, bool) { j.write_pointer(tasks).write_int(n); },
      [&](auto f) { return f(h, n, tasks); }, [](J& j, int r) { named(j, zrv2_f_outcome_name, r); });
}
// Has three outcomes. With an empty slot nothing happens. With a default here and the
// application's own function in slot 111, the message goes to ZRV_debug_message. Otherwise this
// slot is called with the owning system, the kind and both texts. Unregistered slots are reported
// through here, which is why the empty case has to be settled before run_void is reached.
void ZRV_integration_debug_message(int kind, const char* text1, const char* text2, ZRV2_ctx* c) {
  const ZRV_frustum_function_table& t = *c->callbacks;
  // Registration keeps a default in the slot; should it be empty anyway there is nobody to tell, and
  // reporting the empty slot through itself would never end.
  if (t.integration_debug_message == nullptr) return;
  // Lets an application that registered only the simpler message callback still receive these
  // messages. Once it registers this slot as well, the simpler one is no longer used from here.
  if (is_default(t.integration_debug_message, &table::integration_debug_message) &&
      zrv2_frustum_slot_is_application(t, 111)) {
    // The owning system is dropped on this path, since the simpler callback has no argument for
    // it.
    ZRV_debug_message(kind, text1, text2, c);
    return;
  }
  ZRV_dimension_system* h = c->owner;
  // The slot always holds at least its default, so reporting never recurses.
  run_void(
      c, &table::integration_debug_message, "ZRV_integration_debug_message",
      [&](J& j, bool) {
        j.write_pointer(h);
        named(j, zrv2_debug_message_kind_name, kind).write_quoted_cstr(text1).write_quoted_cstr(text2);
      },
      [&](auto f) { f(h, kind, text1, text2); });
}
// The simpler message callback, with no system argument. ZRV_integration_debug_message hands over
// kind and texts unchanged, so both routes give the application the same content.
void ZRV_debug_message(int kind, const char* text1, const char* text2, ZRV2_ctx* c) {
  run_void(
      c, &table::debug_message, "ZRV_debug_message",
      [&](J& j, bool) {
        named(j, zrv2_debug_message_kind_name, kind).write_quoted_cstr(text1).write_quoted_cstr(text2);
      },
      [&](auto f) { f(kind, text1, text2); });
}
