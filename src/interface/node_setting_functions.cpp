// Interface functions that change single nodes or options without evaluating: fixity, labels, the
// non-algebraic switch, set membership and the parameter nodes of help points. Each runs in the
// interface frame; the functions without a result write the same arguments on both lines.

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

// Shared body of the label setters. `set` is the ZRV2_manager member that takes the label for this
// node type, so a further node type needs only another one-line caller. `name` is the function
// name given to the frame and has to match the public function. The lambdas capture the parameters
// by reference, so they must not be kept beyond this call.
template <class Node, class Set>
void set_label(ZRV_dimension_system* system, const char* name, Node* node, const char* label, Set set) {
  // Node and label are journalled in the order of the public parameters; the label goes out as
  // quoted text, apart from the pointer before it.
  zrv2_framed_void_call(
      system, name, [&](R8K_journal_call& c) { c.write_pointer(node).write_quoted_cstr(label); },
      [&](ZRV2_manager* m) { (m->*set)(node, label); });
}

// Result writer shared by the two parameter node functions, which hand it over as the last
// argument; the returned node is journalled as a pointer.
void write_p_node(R8K_journal_call& call, ZRV2_p_node* node) { call.write_pointer(node); }

}  // namespace

// ---- Fixity ----

void ZRV_fix(ZRV_dimension_system* system, ZRV2_g_node* node) {
  zrv2_framed_void_call(
      system, "ZRV_fix", [&](R8K_journal_call& c) { c.write_pointer(node); }, [&](ZRV2_manager* m) { m->fix(node); });
}

void ZRV_freeze(ZRV_dimension_system* system, ZRV2_g_node* node) {
  zrv2_framed_void_call(
      system, "ZRV_freeze", [&](R8K_journal_call& c) { c.write_pointer(node); },
      [&](ZRV2_manager* m) { m->freeze(node); });
}

void ZRV_fix_p(ZRV_dimension_system* system, ZRV2_p_node* node) {
  // Parameter nodes have their own node type and their own manager member, so they cannot go
  // through ZRV_fix.
  zrv2_framed_void_call(
      system, "ZRV_fix_p", [&](R8K_journal_call& c) { c.write_pointer(node); },
      [&](ZRV2_manager* m) { m->fix_p(node); });
}

// ---- Labels ----

void ZRV_set_d_label(ZRV_dimension_system* system, ZRV2_d_node* node, const char* label) {
  set_label(system, "ZRV_set_d_label", node, label, &ZRV2_manager::set_d_label);
}

void ZRV_set_e_label(ZRV_dimension_system* system, ZRV2_e_node* node, const char* label) {
  set_label(system, "ZRV_set_e_label", node, label, &ZRV2_manager::set_e_label);
}

void ZRV_set_g_label(ZRV_dimension_system* system, ZRV2_g_node* node, const char* label) {
  set_label(system, "ZRV_set_g_label", node, label, &ZRV2_manager::set_g_label);
}

void ZRV_set_p_label(ZRV_dimension_system* system, ZRV2_p_node* node, const char* label) {
  set_label(system, "ZRV_set_p_label", node, label, &ZRV2_manager::set_p_label);
}

void ZRV_set_r_label(ZRV_dimension_system* system, ZRV2_r_node* node, const char* label) {
  set_label(system, "ZRV_set_r_label", node, label, &ZRV2_manager::set_r_label);
}

void ZRV_set_v_label(ZRV_dimension_system* system, ZRV2_g_node* variable, const char* label) {
  // A variable is a ZRV2_g_node, so the template is instantiated with the same node type as for
  // ZRV_set_g_label; only the member passed here tells the two apart.
  set_label(system, "ZRV_set_v_label", variable, label, &ZRV2_manager::set_v_label);
}

// ---- Options and sets ----

void ZRV_set_non_algebraic(ZRV_dimension_system* system, int on) {
  zrv2_framed_void_call(
      system, "ZRV_set_non_algebraic", [&](R8K_journal_call& c) { c.write_bool(on); },
      [&](ZRV2_manager* m) {
        // Any nonzero `on` selects the ON code: 1 and 5 act alike, 0 gives OFF. The option table
        // files this option under SOLVE_NON_ALGEBRAIC, one of the words for which `resets_model`
        // answers true.
        m->set_option(on != 0 ? ZRV_OP_SOLVE_NON_ALGEBRAIC_ON : ZRV_OP_SOLVE_NON_ALGEBRAIC_OFF);
      });
}

int ZRV_move_to_set(ZRV_dimension_system* system, ZRV2_g_node* node, ZRV2_g_node* set) {
  // The manager's int is returned to the caller unchanged; only the journal reduces it to a
  // boolean.
  return zrv2_framed_call<int>(
      system, "ZRV_move_to_set", [&](R8K_journal_call& c) { c.write_pointer(node).write_pointer(set); },
      [&](ZRV2_manager* m) { return m->move_to_set(node, set); },
      [](R8K_journal_call& c, int moved) { c.write_bool(moved); });
}

// ---- Parameter nodes ----

ZRV2_p_node* ZRV_parameter_node(ZRV_dimension_system* system, void* pointer, ZRV2_g_node* geometry,
                                ZRV2_d_node* dimension) {
  // The result type is spelled out because it is also what `write_p_node` receives: the node the
  // manager returns goes first to the journal and then to the caller.
  return zrv2_framed_call<ZRV2_p_node*>(
      system, "ZRV_parameter_node",
      [&](R8K_journal_call& c) { c.write_pointer(pointer).write_pointer(geometry).write_pointer(dimension); },
      [&](ZRV2_manager* m) { return m->parameter_node(pointer, geometry, dimension); }, write_p_node);
}

ZRV2_p_node* ZRV_parameter_node_at_end(ZRV_dimension_system* system, void* pointer, ZRV2_d_node* dimension, int end) {
  return zrv2_framed_call<ZRV2_p_node*>(
      system, "ZRV_parameter_node_at_end",
      [&](R8K_journal_call& c) {
        // The end is journalled by name, while the manager receives the plain int; a value without
        // a name is not rejected here.
        c.write_pointer(pointer).write_pointer(dimension).write_enum(zrv2_constraint_end_name, end);
      },
      [&](ZRV2_manager* m) { return m->parameter_node_at_end(pointer, dimension, end); }, write_p_node);
}
