#pragma once
// The dimension system of one partition: owner of the typed node lists of its geometry, its counts
// record and the link to the manager whose counters number the nodes.

#include <cstdint>
#include <vector>

#include "evaluate/model_statistics.h"
#include "manager/stack.h"

class ZRV2_manager;
class ZRV2_node_list;
class ZRV2_d_node;
class ZRV2_e_node;
class ZRV2_g_node;
class ZRV2_v_node;
class ZRV2_p_node;

// PROVISIONAL: only the manager link and the counts record that the geometry node needs; the
// evaluation driver defines the system with its typed lists, resolution queues and evaluation state.
class ZRV2_idimension_system {
 public:
  explicit ZRV2_idimension_system(ZRV2_manager* manager) : manager(manager) {}
  ZRV2_idimension_system(const ZRV2_idimension_system&) = delete;
  ZRV2_idimension_system& operator=(const ZRV2_idimension_system&) = delete;

  ZRV2_manager* manager;          // not owned
  ZRV2_model_statistics counts;   // the record every geometry node of the system points to
  // PROVISIONAL: the list in which the kit makes its internal constraints; set by whoever owns the
  // system's lists (null: internal constraints cannot be made).
  ZRV2_node_list* kit_made_list = nullptr;

  // PROVISIONAL: the recorder of released constraints, the direction-class conflict record and the
  // recursion budget of the evaluation driver, only as far as the node model reads and writes them.
  // Recorder of released constraints: installed (not owned) by the pruning code; null when none.
  ZRV2_stack<ZRV2_d_node>* released_recorder = nullptr;
  // Direction classes found in conflict, each unordered pair once, in the order first found.
  struct class_pair {
    std::int32_t first;
    std::int32_t second;
  };
  std::vector<class_pair> direction_conflicts;
  // Records the pair unless it (in either order) is already there.
  void add_direction_conflict(std::int32_t a, std::int32_t b) {
    for (const class_pair& p : direction_conflicts)
      if ((p.first == a && p.second == b) || (p.first == b && p.second == a)) return;
    direction_conflicts.push_back({a, b});
  }
  // ---- Node factories (nodes/node_factories.cpp) ----
  // PROVISIONAL: the equation list of the system's typed lists; set by whoever owns the system's
  // lists (null: no equation can be made).
  ZRV2_node_list* equation_list = nullptr;
  // A new equation node holding the constant; null when it cannot be made.
  ZRV2_e_node* new_equation(double value);
  // The same, recording the application's equation pointer.
  ZRV2_e_node* new_equation_for(double value, void* pointer);
  // An equation over the application's pointer; `arg` passes unchanged to the node.
  ZRV2_e_node* new_application_equation(void* pointer, int arg);
  // ---- Node factories: variables and equation terms (nodes/node_factories.cpp) ----
  // A new variable node over the application's variable in the unknown list; null without the list.
  ZRV2_g_node* new_variable(void* variable);
  // The variable node of the value node, made (once) when it has none.
  ZRV2_g_node* variable_for_value_node(void* variable, ZRV2_v_node* value_node);
  // Term toggles: 1 when a term was added; 0 when an existing one was removed or the call refused.
  int toggle_variable_term(double coefficient, ZRV2_e_node* equation, ZRV2_g_node* variable);
  int toggle_geometry_term(void* term_owner, ZRV2_e_node* equation, ZRV2_g_node* g_node);
  int toggle_parameter_term(void* pointer, ZRV2_e_node* equation, ZRV2_p_node* p_node);

  // ---- Internal constraints and centre points (nodes/geometry_node_internal.cpp) ----
  // PROVISIONAL: the unknown geometry list, the class counter and the evaluation-type word of the
  // evaluation driver, only as far as the kit-made constraints and centre points use them.
  ZRV2_node_list* unknown_list = nullptr;  // not owned; null: no internal geometry can be made
  std::int32_t class_counter = 0;          // last class number handed out
  std::int32_t evaluation_type = 0;        // ZRV_FULL_EVAL 0 ... ZRV_EVAL_ABORTED 3
  // A new class number: the counter's value plus one, which the counter keeps.
  std::int32_t new_class_number() { return ++class_counter; }

  // Recursion budget of the walks over the graph: taking decrements it, giving back increments it;
  // the overflow flag follows whether the counter is negative.
  std::int32_t recursion_budget = 400000;
  std::int32_t recursion_overflow = 0;
  void take_budget(std::int32_t amount) {
    recursion_budget -= amount;
    if (recursion_budget < 0) recursion_overflow = 1;
  }
  void give_budget(std::int32_t amount) {
    recursion_budget += amount;
    recursion_overflow = recursion_budget < 0 ? 1 : 0;
  }
};
