// Interface functions that add nodes, change application pointers, note changes and erase nodes.
// Each runs in the interface frame: call line with the arguments, the manager's work, then the
// arguments again with the result (functions without a result write no ") :").

#include "interface/dimension_system.h"
#include "interface/framed_call.h"
#include "interface/enum_names.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv.h"

namespace {

// Turns application requests to add, repoint, report or erase something into one framed piece of
// manager work each. An entry supplies two lambdas, one that writes its arguments and one that
// does the work; the small helpers here add how the result is written and hand everything to
// zrv2_framed_call. Entries without a result are stamped out by macros over zrv2_framed_void_call.
// No state is kept here between calls: whatever lasts is in the manager.
template <class Result, class Args, class Work>
Result framed_node(ZRV_dimension_system* system, const char* name, Args&& args, Work&& work) {
  // args and work are passed on as lvalues, not forwarded, because the argument writer is needed
  // for both the opening and the closing line. A writer must therefore have no effect beyond
  // writing.
  return zrv2_framed_call<Result>(system, name, args, work,
                                  [](R8K_journal_call& call, Result node) { call.write_pointer(node); });
}

// The same path as framed_node for entries that answer yes or no. The manager's int is returned to
// the caller unchanged; it is treated as a boolean just for the written line.
template <class Args, class Work>
int framed_bool(ZRV_dimension_system* system, const char* name, Args&& args, Work&& work) {
  return zrv2_framed_call<int>(system, name, args, work, [](R8K_journal_call& call, int b) { call.write_bool(b); });
}

// Takes and returns the call so that ZRV2_CHANGE_NOTICE can wrap it around the write of the node:
// the inner write_pointer runs first, so the node precedes the persistence name on the line.
R8K_journal_call& write_persistence(R8K_journal_call& call, int persistence) {
  return call.write_enum(zrv2_changed_until_name, persistence);
}

}  // namespace

// ---- Adding nodes ----

ZRV2_g_node* ZRV_add_g(ZRV_dimension_system* system, void* geometry) {
  // The result type is named explicitly because it cannot be deduced from the arguments; Args and
  // Work are deduced from the lambdas. These capture by reference, so they must run before this
  // function returns and must not be stored.
  return framed_node<ZRV2_g_node*>(
      system, "ZRV_add_g", [&](R8K_journal_call& c) { c.write_pointer(geometry); },
      [&](ZRV2_manager* m) { return m->add_g(geometry, 0); });
}

ZRV2_g_node* ZRV_add_copy_g(ZRV_dimension_system* system, void* geometry, ZRV2_g_node* source) {
  return framed_node<ZRV2_g_node*>(
      system, "ZRV_add_copy_g", [&](R8K_journal_call& c) { c.write_pointer(geometry).write_pointer(source); },
      [&](ZRV2_manager* m) { return m->add_copy_g(geometry, source); });
}

ZRV2_g_node* ZRV_add_offset_g(ZRV_dimension_system* system, void* geometry, ZRV2_g_node* curve) {
  return framed_node<ZRV2_g_node*>(
      system, "ZRV_add_offset_g", [&](R8K_journal_call& c) { c.write_pointer(geometry).write_pointer(curve); },
      [&](ZRV2_manager* m) { return m->add_offset_g(geometry, curve); });
}

// The transform comes back as a ZRV2_g_node, the type that entries such as ZRV_add_d,
// ZRV_changed_g and ZRV_erase_g take.
ZRV2_g_node* ZRV_add_relative_transform(ZRV_dimension_system* system, void* pointer) {
  return framed_node<ZRV2_g_node*>(
      system, "ZRV_add_relative_transform", [&](R8K_journal_call& c) { c.write_pointer(pointer); },
      [&](ZRV2_manager* m) { return m->add_relative_transform(pointer); });
}

ZRV2_g_node* ZRV_add_pattern(ZRV_dimension_system* system, void* pointer, ZRV2_g_node* reference) {
  return framed_node<ZRV2_g_node*>(
      system, "ZRV_add_pattern", [&](R8K_journal_call& c) { c.write_pointer(pointer).write_pointer(reference); },
      [&](ZRV2_manager* m) { return m->add_pattern(pointer, reference); });
}

ZRV2_g_node* ZRV_add_pattern_2d(ZRV_dimension_system* system, void* pointer, ZRV2_g_node* first, ZRV2_g_node* second) {
  // first and second have one type, so a swap between the writer and the manager call would still
  // compile, and the written line would then no longer match the work done. Keep both in the order
  // of the signature.
  return framed_node<ZRV2_g_node*>(
      system, "ZRV_add_pattern_2d",
      [&](R8K_journal_call& c) { c.write_pointer(pointer).write_pointer(first).write_pointer(second); },
      [&](ZRV2_manager* m) { return m->add_pattern_2d(pointer, first, second); });
}

// The final 0 handed to add_d is fixed by this entry. The application cannot set it, so it is not
// among the written arguments.
ZRV2_d_node* ZRV_add_d(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* first, ZRV2_g_node* second) {
  return framed_node<ZRV2_d_node*>(
      system, "ZRV_add_d",
      [&](R8K_journal_call& c) { c.write_pointer(dimension).write_pointer(first).write_pointer(second); },
      [&](ZRV2_manager* m) { return m->add_d(dimension, first, second, 0); });
}

// Shares the manager's add_d with ZRV_add_d: a variable is a ZRV2_g_node as well, so it simply
// takes the second place. Apart from the parameter names, just the name given to the frame
// differs, and it tells the two entries apart on the written lines.
ZRV2_d_node* ZRV_add_dv(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* geometry, ZRV2_g_node* variable) {
  return framed_node<ZRV2_d_node*>(
      system, "ZRV_add_dv",
      [&](R8K_journal_call& c) { c.write_pointer(dimension).write_pointer(geometry).write_pointer(variable); },
      [&](ZRV2_manager* m) { return m->add_d(dimension, geometry, variable, 0); });
}

// A parameter has its own type, ZRV2_p_node, so this goes to add_dp instead of filling the second
// place of add_d as ZRV_add_dv does.
ZRV2_d_node* ZRV_add_dp(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* geometry, ZRV2_p_node* parameter) {
  return framed_node<ZRV2_d_node*>(
      system, "ZRV_add_dp",
      [&](R8K_journal_call& c) { c.write_pointer(dimension).write_pointer(geometry).write_pointer(parameter); },
      [&](ZRV2_manager* m) { return m->add_dp(dimension, geometry, parameter); });
}

ZRV2_d_node* ZRV_add_d3(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* first, ZRV2_g_node* second,
                        ZRV2_g_node* third) {
  return framed_node<ZRV2_d_node*>(
      system, "ZRV_add_d3",
      [&](R8K_journal_call& c) {
        // Each write returns the call, so the chain runs from left to right and the order of the
        // chain is the order on the line.
        c.write_pointer(dimension).write_pointer(first).write_pointer(second).write_pointer(third);
      },
      [&](ZRV2_manager* m) { return m->add_d3(dimension, first, second, third, 0); });
}

ZRV2_d_node* ZRV_add_d4(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* first, ZRV2_g_node* second,
                        ZRV2_g_node* third, ZRV2_g_node* fourth) {
  return framed_node<ZRV2_d_node*>(
      system, "ZRV_add_d4",
      [&](R8K_journal_call& c) {
        c.write_pointer(dimension).write_pointer(first).write_pointer(second).write_pointer(third).write_pointer(
            fourth);
      },
      [&](ZRV2_manager* m) { return m->add_d4(dimension, first, second, third, fourth, 0); });
}

// The result has its own type, ZRV2_r_node, and goes to the entries that take it: ZRV_add_vr,
// ZRV_change_r_pointer, ZRV_changed_r and ZRV_erase_r.
ZRV2_r_node* ZRV_add_r(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* geometry) {
  return framed_node<ZRV2_r_node*>(
      system, "ZRV_add_r", [&](R8K_journal_call& c) { c.write_pointer(dimension).write_pointer(geometry); },
      [&](ZRV2_manager* m) { return m->add_r(dimension, geometry); });
}

ZRV2_e_node* ZRV_add_e(ZRV_dimension_system* system, void* equation) {
  return framed_node<ZRV2_e_node*>(
      system, "ZRV_add_e", [&](R8K_journal_call& c) { c.write_pointer(equation); },
      [&](ZRV2_manager* m) { return m->add_e(equation, 0); });
}

// Three entries make an equation and differ in what they start from: a pointer in ZRV_add_e, a
// number here, and both in ZRV_add_e_pointer_value. Each has its own manager method. The node
// returned is what the entries that add terms expect as their equation.
ZRV2_e_node* ZRV_add_e_value(ZRV_dimension_system* system, double value) {
  return framed_node<ZRV2_e_node*>(
      system, "ZRV_add_e_value", [&](R8K_journal_call& c) { c.write_double(value); },
      [&](ZRV2_manager* m) { return m->add_e_value(value); });
}

ZRV2_e_node* ZRV_add_e_pointer_value(ZRV_dimension_system* system, void* equation, double value) {
  return framed_node<ZRV2_e_node*>(
      system, "ZRV_add_e_pointer_value", [&](R8K_journal_call& c) { c.write_pointer(equation).write_double(value); },
      [&](ZRV2_manager* m) { return m->add_e_pointer_value(equation, value); });
}

// A variable is returned as a ZRV2_g_node. ZRV_change_v_pointer takes the same type, and
// ZRV_erase_v runs the same erase_g as ZRV_erase_g.
ZRV2_g_node* ZRV_add_v(ZRV_dimension_system* system, void* variable) {
  return framed_node<ZRV2_g_node*>(
      system, "ZRV_add_v", [&](R8K_journal_call& c) { c.write_pointer(variable); },
      [&](ZRV2_manager* m) { return m->add_v(variable); });
}

ZRV2_g_node* ZRV_add_vd(ZRV_dimension_system* system, void* variable, ZRV2_d_node* dimension) {
  return framed_node<ZRV2_g_node*>(
      system, "ZRV_add_vd", [&](R8K_journal_call& c) { c.write_pointer(variable).write_pointer(dimension); },
      [&](ZRV2_manager* m) { return m->add_vd(variable, dimension); });
}

// Calls add_vd, as ZRV_add_vd does, but with a ZRV2_r_node. Whoever changes the signature of that
// method must keep it able to take both node types.
ZRV2_g_node* ZRV_add_vr(ZRV_dimension_system* system, void* variable, ZRV2_r_node* dimension) {
  return framed_node<ZRV2_g_node*>(
      system, "ZRV_add_vr", [&](R8K_journal_call& c) { c.write_pointer(variable).write_pointer(dimension); },
      [&](ZRV2_manager* m) { return m->add_vd(variable, dimension); });
}

int ZRV_add_g_to_e(ZRV_dimension_system* system, void* term, ZRV2_e_node* equation, ZRV2_g_node* geometry) {
  return framed_bool(
      system, "ZRV_add_g_to_e",
      [&](R8K_journal_call& c) { c.write_pointer(term).write_pointer(equation).write_pointer(geometry); },
      [&](ZRV2_manager* m) { return m->add_g_to_e(term, equation, geometry); });
}

// Variables take the geometry path: add_g_to_e receives the variable in the place of the geometry.
// A change to that method thus reaches both entries, while the frame still carries this function's
// own name.
int ZRV_add_v_to_e(ZRV_dimension_system* system, void* term, ZRV2_e_node* equation, ZRV2_g_node* variable) {
  return framed_bool(
      system, "ZRV_add_v_to_e",
      [&](R8K_journal_call& c) { c.write_pointer(term).write_pointer(equation).write_pointer(variable); },
      [&](ZRV2_manager* m) { return m->add_g_to_e(term, equation, variable); });
}

// The coefficient is given as a number, not as a pointer to a term of the application, so this
// goes to a manager method of its own instead of add_g_to_e.
int ZRV_add_v_to_e_value(ZRV_dimension_system* system, double coefficient, ZRV2_e_node* equation,
                         ZRV2_g_node* variable) {
  return framed_bool(
      system, "ZRV_add_v_to_e_value",
      [&](R8K_journal_call& c) { c.write_double(coefficient).write_pointer(equation).write_pointer(variable); },
      [&](ZRV2_manager* m) { return m->add_v_to_e_value(coefficient, equation, variable); });
}

int ZRV_add_p_to_e(ZRV_dimension_system* system, void* term, ZRV2_e_node* equation, ZRV2_p_node* parameter) {
  return framed_bool(
      system, "ZRV_add_p_to_e",
      [&](R8K_journal_call& c) { c.write_pointer(term).write_pointer(equation).write_pointer(parameter); },
      [&](ZRV2_manager* m) {
        // The model is reset first, whatever the toggle then does.
        m->reset(0, 0);
        // The reset stays inside the work lambda, together with this call, so that both fall
        // between the opening line and the result line.
        return m->add_p_to_e(term, equation, parameter);
      });
}

// ---- Application pointers ----

#define ZRV2_POINTER_CHANGE(function, node_type, method)                                               \
  void function(ZRV_dimension_system* system, node_type* node, void* pointer) {                        \
    zrv2_framed_void_call(                                                                             \
        system, #function, [&](R8K_journal_call& c) { c.write_pointer(node).write_pointer(pointer); }, \
        [&](ZRV2_manager* m) { m->method(node, pointer); });                                           \
  }

// The macro's second argument sets the type the application passes and the third the manager
// method. A variable has its own method, change_v_pointer, though its node type is that of
// geometry. The written name is made from the function's name by the # operator, so the two cannot
// drift apart. Nothing is returned to the caller.
ZRV2_POINTER_CHANGE(ZRV_change_d_pointer, ZRV2_d_node, change_d_pointer)
ZRV2_POINTER_CHANGE(ZRV_change_e_pointer, ZRV2_e_node, change_e_pointer)
ZRV2_POINTER_CHANGE(ZRV_change_g_pointer, ZRV2_g_node, change_g_pointer)
ZRV2_POINTER_CHANGE(ZRV_change_p_pointer, ZRV2_p_node, change_p_pointer)
ZRV2_POINTER_CHANGE(ZRV_change_r_pointer, ZRV2_r_node, change_r_pointer)
ZRV2_POINTER_CHANGE(ZRV_change_v_pointer, ZRV2_g_node, change_v_pointer)
#undef ZRV2_POINTER_CHANGE

// ---- Change notices ----

#define ZRV2_CHANGE_NOTICE(function, node_type, method)                                                         \
  void function(ZRV_dimension_system* system, node_type* node, int persistence) {                               \
    zrv2_framed_void_call(                                                                                      \
        system, #function, [&](R8K_journal_call& c) { write_persistence(c.write_pointer(node), persistence); }, \
        [&](ZRV2_manager* m) { m->method(node, persistence); });                                                \
  }

ZRV2_CHANGE_NOTICE(ZRV_changed_d, ZRV2_d_node, changed_d)
ZRV2_CHANGE_NOTICE(ZRV_changed_e, ZRV2_e_node, changed_e)
ZRV2_CHANGE_NOTICE(ZRV_changed_g, ZRV2_g_node, changed_g)
ZRV2_CHANGE_NOTICE(ZRV_changed_r, ZRV2_r_node, changed_r)
#undef ZRV2_CHANGE_NOTICE

// ---- Erasure ----

// An erasure asked from a callback of a call still running on the system (an evaluation handing a
// transform back, say) is refused and changes nothing: that call is walking the nodes it would free.
// The host defers such removals itself (the container's removal queue).
#define ZRV2_ERASE(function, node_type, method)                                 \
  void function(ZRV_dimension_system* system, node_type* node) {                \
    zrv2_framed_void_call(                                                      \
        system, #function, [&](R8K_journal_call& c) { c.write_pointer(node); }, \
        [&](ZRV2_manager* m) {                                                  \
          if (zrv2_open_calls_on(m->context) == 1) m->method(node);             \
        });                                                                     \
  }

ZRV2_ERASE(ZRV_erase_d, ZRV2_d_node, erase_d)
ZRV2_ERASE(ZRV_erase_e, ZRV2_e_node, erase_e)
ZRV2_ERASE(ZRV_erase_g, ZRV2_g_node, erase_g)
ZRV2_ERASE(ZRV_erase_p, ZRV2_p_node, erase_p)
ZRV2_ERASE(ZRV_erase_r, ZRV2_r_node, erase_r)
ZRV2_ERASE(ZRV_erase_v, ZRV2_g_node, erase_g)
#undef ZRV2_ERASE
