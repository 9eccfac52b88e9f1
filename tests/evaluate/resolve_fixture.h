#pragma once
// A model whose root system is a scripted dimension system: its numerical subdiagrams and
// last-chance runs answer what the test scripted, its resolve passes are recorded (and may be
// scripted), and its geometry nodes resolve as the test says.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "numeric/last_chance_subdiag.h"
#include "numeric/subdiagram.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace evaluate_resolve_test {

// A geometry node whose closed-form resolution is scripted: a node that resolves moves itself to its
// system's resolved list as the real resolution does.
class ScriptedNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int resolve(ZRV2_node_list* = nullptr, ZRV2_node_list* = nullptr, ZRV2_node_list* = nullptr) override {
    ++resolve_calls;
    if (resolves == 0) return 0;
    set_status(10, 0);
    if (ZRV2_idimension_system* s = dimension_system()) move_to_list(&s->resolved_list, nullptr);
    return 1;
  }
  void set_member_hook_d() override { ++hook_d_calls; }
  void set_member_hook_c(int set_kind) override { set_kinds.push_back(set_kind); }
  ZRV2_g_node* patt2d_reference(int index) override { return index >= 0 && index < 4 ? references[index] : nullptr; }
  ZRV2_g_node* references[4] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<int> set_kinds;
  int resolves = 0;
  int resolve_calls = 0;
  int hook_d_calls = 0;
};

// What the scripted subdiagrams were asked and did.
struct SubdiagramLog {
  std::vector<ZRV2_g_node*> seeds;
  std::vector<int> first_tries;
  std::vector<int> partials;
  std::vector<int> analyse_over_defined;
  std::vector<char> actions;  // 'R' released, 'C' committed, 'G' given up
  int deleted = 0;
};

class ScriptedSubdiagram : public ZRV2_subdiagram {
 public:
  ScriptedSubdiagram(ZRV2_g_node* seed_, int first_try_, int outcome_, int requires_node_, int freedoms_,
                     SubdiagramLog* log_)
      : ZRV2_subdiagram(seed_, first_try_, nullptr, nullptr),
        outcome(outcome_),
        requires_node(requires_node_),
        freedoms(freedoms_),
        log(log_) {
    // The group holds its seed as its one primary record.
    if (seed_ != nullptr) primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(seed_, 0, 0));
  }
  ~ScriptedSubdiagram() override { ++log->deleted; }
  int analyse_and_solve(int partial, int, int analyse_over, int) override {
    log->partials.push_back(partial);
    log->analyse_over_defined.push_back(analyse_over);
    return outcome;
  }
  void release_to_list(ZRV2_node_list* list) override {
    log->actions.push_back('R');
    ZRV2_subdiagram::release_to_list(list);
  }
  void commit_solution(ZRV2_node_list* resolved, ZRV2_node_list* unknown) override {
    log->actions.push_back('C');
    ZRV2_subdiagram::commit_solution(resolved, unknown);
  }
  void give_up(ZRV2_node_list* unresolvable, ZRV2_node_list* unknown) override {
    log->actions.push_back('G');
    ZRV2_subdiagram::give_up(unresolvable, unknown);
  }
  int requires_numerical_node() override { return requires_node; }
  int removed_freedoms() override { return freedoms; }

  int outcome;
  int requires_node;
  int freedoms;
  SubdiagramLog* log;
};

class ScriptedSystem : public ZRV2_idimension_system {
 public:
  explicit ScriptedSystem(ZRV2_manager* manager) : ZRV2_idimension_system(manager) {}

  ZRV2_subdiagram* make_subdiagram(ZRV2_g_node* seed, int first_try) override {
    log.seeds.push_back(seed);
    log.first_tries.push_back(first_try);
    return new ScriptedSubdiagram(seed, first_try, outcome, requires_node, freedoms, &log);
  }
  void run_last_chance_subdiagram(ZRV2_g_node*, int, int, int, int first_run,
                                  ZRV2_last_chance_result* result) override {
    modes.push_back(first_run);
    start_rings.push_back(result->start_ring);
    outcomes_in.push_back(result->outcome);
    const std::size_t i = modes.size() - 1;
    result->outcome = i < last_chance_outcomes.size() ? last_chance_outcomes[i] : 3;
    result->special_geometry = special_geometry_flag;
    if (result->outcome == 1) result->start_ring = scripted_start_ring;
  }
  int resolve_more(int final_flag) override {
    if (!script_passes) return ZRV2_idimension_system::resolve_more(final_flag);
    passes.push_back(final_flag);
    if (on_pass) on_pass(this);
    return pass_result;
  }

  // Subdiagram script.
  int outcome = 0;
  int requires_node = 0;
  int freedoms = 0;
  SubdiagramLog log;
  // Last-chance script.
  std::vector<int> last_chance_outcomes;
  int special_geometry_flag = 0;
  int scripted_start_ring = 0;
  std::vector<int> modes;        // first_run of each run
  std::vector<int> start_rings;  // start_ring each run was handed
  std::vector<int> outcomes_in;  // outcome each run was handed
  // Resolve-pass script.
  bool script_passes = false;
  int pass_result = 1;
  std::vector<int> passes;
  void (*on_pass)(ScriptedSystem*) = nullptr;
};

inline std::vector<ZRV2_node*> members(const ZRV2_node_list& list) {
  std::vector<ZRV2_node*> out;
  for (ZRV2_node* n = list.head; n != nullptr; n = n->next != list.head ? n->next : nullptr) out.push_back(n);
  return out;
}
inline bool in(const ZRV2_node_list& list, const ZRV2_node* node) {
  return node != nullptr && node->owner_list == &list && node->is_linked();
}

class ResolveFixture : public ::testing::Test {
 protected:
  ResolveFixture() {
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    m = system->manager;
    ZRV2_idimension_system* old_root = m->root_system;
    s = new ScriptedSystem(m);
    s->owner_list = m->systems;
    s->link_before(old_root);
    if (m->systems->head == old_root) m->systems->head = s;
    m->delete_system(old_root);
    m->root_system = s;
  }
  ~ResolveFixture() override { ZRV_delete_dimension_system(system); }

  ScriptedNode* point(ZRV2_node_list* list, double x = 0.0, double y = 0.0) {
    return new ScriptedNode(app.add_point(x, y), list, kGKindPoint, &s->counts, m->context, 0, 0, 0, 0);
  }
  ScriptedNode* line(ZRV2_node_list* list) {
    return new ScriptedNode(app.add_line(0, 0, 1, 0), list, kGKindLine, &s->counts, m->context, 0, 0, 0, 0);
  }
  // A node of any kind over a fake point (the generic geometry stands in for the kinds without
  // classes of their own; internal kinds take no source).
  ScriptedNode* node_of_kind(ZRV2_node_list* list, int kind) {
    return new ScriptedNode(app.add_point(0, 0), list, kind, &s->counts, m->context, 0, 0, 0, 0);
  }
  void set_option(int word, int value) { m->context->options->words[word] = value; }
  // The solving mode of the current request.
  void set_mode(int mode) {
    s->solving_mode = mode;
    if (s->evaluation_request != nullptr) s->evaluation_request->mode = mode;
  }
  // Erases every node of the system's geometry and constraint lists that tests use.
  void clear_lists() {
    for (ZRV2_node_list* list :
         {static_cast<ZRV2_node_list*>(&s->d_list), static_cast<ZRV2_node_list*>(&s->resolved_list),
          static_cast<ZRV2_node_list*>(&s->unresolved_list), static_cast<ZRV2_node_list*>(&s->unresolvable_list),
          static_cast<ZRV2_node_list*>(&s->unknown_list)})
      while (list->head != nullptr) list->head->erase();
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
  ZRV2_manager* m = nullptr;
  ScriptedSystem* s = nullptr;
};

}  // namespace evaluate_resolve_test
