// The manager's analysis and debug entries: automatic constraining and dimensioning, constraint
// deduction, the constraint balance and the debug transmit dump. The work is the dimension systems';
// the manager decides where it runs, which mostly means merging partitions first, because a proposed
// or deduced constraint may join geometries of different partitions.

#include "manager/manager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "auto/autocon_request.h"
#include "debug/debug_order.h"
#include "debug/xmit_writer.h"
#include "evaluate/call_partitions.h"
#include "evaluate/dimension_system.h"
#include "evaluate/system_node_lists.h"
#include "foundation/values/box_2d.h"
#include "geometry/queries/abort_poll.h"
#include "interface/journal_file.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/driver_scopes.h"
#include "nodes/node.h"
#include "nodes/freedom_summary.h"
#include "nodes/geometry_node.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv_enums.h"

namespace {

// Calls f on every system of the list, in list order.
template <class F>
void for_each_system(ZRV2_idimension_system_list* systems, F f) {
  if (systems == nullptr || systems->head == nullptr) return;
  ZRV2_node* node = systems->head;
  do {
    ZRV2_node* next = node->next;
    f(static_cast<ZRV2_idimension_system*>(node));
    node = next;
  } while (node != systems->head);
}

// Calls f on every member of the list, in list order.
template <class F>
void for_each_member(ZRV2_node_list& list, F f) {
  ZRV2_node* node = list.head;
  for (int remaining = list.count(); remaining > 0 && node != nullptr; --remaining, node = node->next) f(node);
}

// Both words of the mark-bit pool: the pool and the switch word after it.
void clear_mark_pool(ZRV2_manager_globals* context) {
  context->flag_pool = 0;
  context->pass_switch = 0;
}

// The whole-model deduction: every partition merged into the root, which deduces.
int deduce_in_root(ZRV2_manager* manager, double linear_tolerance, double angular_tolerance, int type, int count,
                   ZRV2_g_node* const* nodes) {
  int merged = 0;
  ZRV2_idimension_system* root = manager->merge_partitions(&merged);
  if (merged != 0) manager->discard_checkers();
  if (root == nullptr) return 0;
  return root->deduce_constraints(linear_tolerance, angular_tolerance, type, count, nodes);
}

// The deduction among given geometries: the copies that share one system are chosen, their systems
// merged, and the merged system deduces with the chosen nodes.
int deduce_in_common_system(ZRV2_manager* manager, double linear_tolerance, double angular_tolerance, int type,
                            ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4) {
  ZRV2_copy_choice choice;
  zrv2_choose_shared_copies(&choice, g1, g2, g3, g4);
  ZRV2_g_node* chosen[4] = {zrv2_chosen_node(&choice, g1), zrv2_chosen_node(&choice, g2), zrv2_chosen_node(&choice, g3),
                            zrv2_chosen_node(&choice, g4)};
  const int count = g4 != nullptr ? 4 : g3 != nullptr ? 3 : 2;
  ZRV2_idimension_system* systems[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int i = 0; i < count; ++i) {
    if (chosen[i] == nullptr || chosen[i]->dimension_system() == nullptr) return 0;
    systems[i] = chosen[i]->dimension_system();
  }
  int merged = 0;
  ZRV2_idimension_system* system = manager->merge_systems(systems[0], systems[1], systems[2], systems[3], &merged);
  if (merged != 0) manager->discard_checkers();
  if (system == nullptr) return 0;
  return system->deduce_constraints(linear_tolerance, angular_tolerance, type, count, chosen);
}

// Restores the context's read_from_owner switch and clears the manager's current writer on every exit
// of a dump.
class dump_scope {
 public:
  explicit dump_scope(ZRV2_manager* manager)
      : manager_(manager), saved_read_from_owner_(manager->context->read_from_owner) {}
  ~dump_scope() {
    manager_->context->read_from_owner = saved_read_from_owner_;
    manager_->context->pass_switch = 0;
    manager_->xmit_writer = nullptr;
  }
  dump_scope(const dump_scope&) = delete;
  dump_scope& operator=(const dump_scope&) = delete;

 private:
  ZRV2_manager* manager_;
  int saved_read_from_owner_;
};

// The node arrays of a dump, gathered over all partitions by the node-list enquiries.
struct dump_nodes {
  std::vector<ZRV2_g_node*> g, v;
  std::vector<ZRV2_d_node*> d;
  std::vector<ZRV2_r_node*> r;
  std::vector<ZRV2_e_node*> e;

  void collect(ZRV2_manager* m) {
    // The dump shows the profile component's geometry as well.
    g.clear();
    if (m->systems != nullptr && m->systems->head != nullptr) {
      ZRV2_node* n = m->systems->head;
      do {
        auto* const s = static_cast<ZRV2_idimension_system*>(n);
        const int count = std::max(0, zrv2_list_system_g_nodes(s, 0, nullptr, nullptr, 1));
        const std::size_t at = g.size();
        g.resize(at + static_cast<std::size_t>(count));
        zrv2_list_system_g_nodes(s, count, g.data() + at, nullptr, 1);
        n = n->next;
      } while (n != nullptr && n != m->systems->head);
    }
    d.resize(static_cast<std::size_t>(std::max(0, m->list_d_nodes(0, nullptr, nullptr, nullptr))));
    m->list_d_nodes(static_cast<int>(d.size()), d.data(), nullptr, nullptr);
    r.resize(static_cast<std::size_t>(std::max(0, m->list_r_nodes(0, nullptr, nullptr, nullptr))));
    m->list_r_nodes(static_cast<int>(r.size()), r.data(), nullptr, nullptr);
    e.resize(static_cast<std::size_t>(std::max(0, m->list_e_nodes(0, nullptr, nullptr))));
    m->list_e_nodes(static_cast<int>(e.size()), e.data(), nullptr);
    v.resize(static_cast<std::size_t>(std::max(0, m->list_v_nodes(0, nullptr, nullptr))));
    m->list_v_nodes(static_cast<int>(v.size()), v.data(), nullptr);
  }
};

// The phase of every system, set to 0 for the application's view and restored afterwards.
class all_phases_scope {
 public:
  all_phases_scope(ZRV2_idimension_system_list* systems, int active) {
    if (active == 0) return;
    for_each_system(systems, [this](ZRV2_idimension_system* s) {
      saved_.push_back({s, s->statistics.solve_state.phase});
      s->statistics.solve_state.set_phase(0);
    });
  }
  ~all_phases_scope() {
    for (const auto& entry : saved_) entry.first->statistics.solve_state.set_phase(entry.second);
  }
  all_phases_scope(const all_phases_scope&) = delete;
  all_phases_scope& operator=(const all_phases_scope&) = delete;

 private:
  std::vector<std::pair<ZRV2_idimension_system*, int>> saved_;
};

// The root system's solve-state box replaced by the dump's for the life of the scope.
class box_scope {
 public:
  box_scope(ZRV2_idimension_system* root, ZRV2_box_2d* box)
      : state_(root != nullptr ? &root->statistics.solve_state : nullptr), saved_(state_ ? state_->bounds : nullptr) {
    if (state_ != nullptr) state_->bounds = box;
  }
  ~box_scope() {
    if (state_ != nullptr) state_->bounds = saved_;
  }
  box_scope(const box_scope&) = delete;
  box_scope& operator=(const box_scope&) = delete;

 private:
  ZRV2_solve_state* state_;
  ZRV2_box_2d* saved_;
};

}  // namespace

// ---- Automatic constraining and dimensioning ----

int ZRV2_manager::autoconstrain(const ZRV2_autocon_request& request) {
  clear_mark_pool(context);
  ZRV2_statistics_scope statistics(context);
  discard_checkers();
  last_evaluation_type = ZRV_NOT_EVAL;
  if (zrv2_poll_abort_by_option(context, 1) != 0) return ZRV_AUTOCON_ABORTED;
  int merged = 0;
  ZRV2_idimension_system* root = merge_partitions(&merged);
  // A run that stopped early (its work budget spent) answers as an aborted one: what was proposed
  // until then stands, the rest of the search was not made.
  const bool through = root == nullptr || root->autoconstrain(request);
  if (partitioning != 0 && merged != 0) queue_for_repartition(root);
  if (!through) return ZRV_AUTOCON_ABORTED;
  return zrv2_poll_abort_by_option(context, 0) != 0 ? ZRV_AUTOCON_ABORTED : ZRV_AUTOCON_SUCCEEDED;
}

int ZRV2_manager::autodimension() {
  clear_mark_pool(context);
  ZRV2_statistics_scope statistics(context);
  discard_checkers();
  last_evaluation_type = ZRV_NOT_EVAL;
  if (zrv2_poll_abort_by_option(context, 1) != 0) return ZRV_AUTODIM_ABORTED;
  // An evaluated model: every system holds a completed evaluate or re-evaluate.
  bool evaluated = true;
  for_each_system(systems, [&evaluated](ZRV2_idimension_system* s) {
    const int kind = s->evaluation_kind;
    if (s->cache_state != 1 ||
        (kind != kEvaluationEvaluate && kind != kEvaluationReEvaluate && kind != kEvaluationReEvaluateAfterMove))
      evaluated = false;
  });
  int merged = 0;
  ZRV2_idimension_system* root = merge_partitions(&merged);
  if (root == nullptr) return ZRV_AUTODIM_ABORTED;
  if (evaluated && merged != 0) {
    // The merged root must hold one evaluation of the whole model before it proposes anything.
    root->autodim_evaluate();
    root->resolved_list.report_status_changes(0);
    root->evaluation_kind = kEvaluationEvaluate;
  }
  return root->autodimension1();
}

// ---- Constraint deduction ----

int ZRV2_manager::deduce_constraints0(double linear_tolerance, double angular_tolerance, int type) {
  return deduce_in_root(this, linear_tolerance, angular_tolerance, type, 0, nullptr);
}

int ZRV2_manager::deduce_constraints1(double linear_tolerance, double angular_tolerance, int type, ZRV2_g_node* g1) {
  if (g1 == nullptr) return 0;
  ZRV2_g_node* nodes[1] = {g1};
  return deduce_in_root(this, linear_tolerance, angular_tolerance, type, 1, nodes);
}

int ZRV2_manager::deduce_constraints2(double linear_tolerance, double angular_tolerance, int type, ZRV2_g_node* g1,
                                      ZRV2_g_node* g2) {
  if (g1 == nullptr || g2 == nullptr) return 0;
  // These kinds may relate the two geometries through geometry of any partition. MIDPOINT, not
  // EQUAL_DIRECTION: an equal direction relates two pairs, so it never comes with two geometries.
  if (type == ZRV_SYMMETRIC || type == ZRV_EQUAL_DISTANCE || type == ZRV_MIDPOINT) {
    ZRV2_g_node* nodes[2] = {g1, g2};
    return deduce_in_root(this, linear_tolerance, angular_tolerance, type, 2, nodes);
  }
  return deduce_in_common_system(this, linear_tolerance, angular_tolerance, type, g1, g2, nullptr, nullptr);
}

int ZRV2_manager::deduce_constraints3(double linear_tolerance, double angular_tolerance, int type, ZRV2_g_node* g1,
                                      ZRV2_g_node* g2, ZRV2_g_node* g3) {
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr) return 0;
  return deduce_in_common_system(this, linear_tolerance, angular_tolerance, type, g1, g2, g3, nullptr);
}

int ZRV2_manager::deduce_constraints4(double linear_tolerance, double angular_tolerance, int type, ZRV2_g_node* g1,
                                      ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4) {
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr || g4 == nullptr) return 0;
  return deduce_in_common_system(this, linear_tolerance, angular_tolerance, type, g1, g2, g3, g4);
}

// ---- Constraint balance ----

int ZRV2_manager::constraint_balance(int* freedoms, int* constraints, int* total) {
  discard_checkers();
  *freedoms = 0;
  *constraints = 0;
  *total = 0;
  if (zrv2_poll_abort_by_option(context, 1) != 0) return ZRV_CONSBAL_ABORTED;
  bool stale = false;
  for_each_system(systems, [&stale](ZRV2_idimension_system* s) {
    if (s->balance_valid == 0) stale = true;
  });
  if (stale) {
    repartition();
    if (zrv2_poll_abort_by_option(context, 0) != 0) return ZRV_CONSBAL_ABORTED;
  }
  ZRV2_dof_summary sum;
  int freedom_sum = 0;
  int constraint_sum = 0;
  bool stopped = false;
  for_each_system(systems, [&](ZRV2_idimension_system* s) {
    if (stopped) return;
    int f = 0;
    int k = 0;
    ZRV2_dof_summary summary;
    const int written = s->constraint_balance(&f, &k, &summary);
    // A system that could not give its figures ends the sums like an abort: the caller must not take
    // a partial sum for the model's balance.
    if (zrv2_poll_abort_by_option(context, 0) != 0 || written == 0) {
      stopped = true;
      return;
    }
    sum.add(summary);
    freedom_sum += f;
    constraint_sum += k;
  });
  *freedoms = freedom_sum;
  *constraints = constraint_sum;
  *total = sum.evaluate();
  return stopped ? ZRV_CONSBAL_ABORTED : ZRV_CONSBAL_SUCCEEDED;
}

// ---- Debug transmit dump ----

int ZRV2_manager::debug_xmit(const char* file_name, int level, int mode, int profile, int flush) {
  if (file_name == nullptr || context == nullptr || systems == nullptr) return 0;
  R8K_journal_file* journal = context->journal();
  const int call_number = journal != nullptr ? journal->call_number() : 0;
  ZRV2_hxb_provider* provider = context->provider;
  const int with_profile = profile != 0 && provider != nullptr ? 1 : 0;
  // 1.
  std::unique_ptr<ZRV2_xmit_writer> writer(new ZRV2_xmit_writer());
  dump_scope scope(this);
  xmit_writer = writer.get();
  // 2.
  if (writer->open(file_name, level, call_number, systems->count(), with_profile, context, flush) == 0) return 0;
  // 3. The version text starts as "-1"; a provider of included profile data may replace it.
  char version[20] = "-1";
  if (with_profile != 0) {
    char offered[20] = "-1";  // what the provider leaves alone reads as no version
    provider->version_text(offered, sizeof offered);
    // A text that does not end inside its 20 characters is not a version text: it is left out
    // rather than read past its end or cut to a number it never said.
    if (std::memchr(offered, '\0', sizeof offered) != nullptr) std::memcpy(version, offered, sizeof version);
  }
  // 4.
  writer->write_options(version, partitioning, context->splines_450);
  // 5.
  dump_nodes nodes;
  nodes.collect(this);
  context->pass_switch = 1;
  int partition = 0;
  int counters[4] = {0, 0, 0, 0};
  for_each_system(systems, [&partition, &counters](ZRV2_idimension_system* s) {
    s->order_number = ++partition;
    zrv2_number_all_debug_ints(s, counters);
  });
  ZRV2_box_2d box;
  for_each_system(systems, [&box](ZRV2_idimension_system* s) {
    ZRV2_g_node_list* lists[] = {&s->unknown_list, &s->level_1_list, &s->resolved_list, &s->unresolved_list};
    for (ZRV2_g_node_list* list : lists) list->set_geometry_data_all(box, 0);
  });
  // 6.
  writer->set_nodes(static_cast<int>(nodes.g.size()), nodes.g.data(), static_cast<int>(nodes.d.size()), nodes.d.data(),
                    static_cast<int>(nodes.r.size()), nodes.r.data(), static_cast<int>(nodes.e.size()), nodes.e.data(),
                    static_cast<int>(nodes.v.size()), nodes.v.data(), mode);
  int result = 1;
  {
    box_scope bounds(root_system, &box);
    all_phases_scope phases(systems, mode);
    ZRV2_solve_state* state = root_system != nullptr ? &root_system->statistics.solve_state : nullptr;
    // 7. All seven run whatever one of them answers.
    if (writer->write_hxb_section(64) == 0) result = 0;
    if (writer->write_g_nodes(state) == 0) result = 0;
    if (writer->write_hxb_section(768) == 0) result = 0;
    if (writer->write_d_nodes(state) == 0) result = 0;
    if (writer->write_r_nodes(state) == 0) result = 0;
    if (writer->write_e_nodes(state) == 0) result = 0;
    if (writer->write_hxb_section(1024) == 0) result = 0;
  }
  // 8.
  writer->reset_nodes();
  for_each_system(systems, [](ZRV2_idimension_system* s) {
    s->order_number = 0;
    zrv2_reset_all_debug_ints(s);
  });
  // 9. A write that failed anywhere (also in the provider's records) fails the dump: the file is not
  // whole.
  if (writer->close() == 0) result = 0;
  return result;
}

// ---- Services for the solver and the back-door entries ----

void ZRV2_manager::note_last_chance(int first, int second) {
  context->set_statistic(20, first);
  context->set_statistic(21, second);
  context->set_statistic(11, first != 0 || second != 0 ? 1 : 0);
}

void ZRV2_manager::note_numerical_used() { context->set_statistic(10, 1); }

int ZRV2_manager::count_non_empty_systems() const {
  int count = 0;
  for_each_system(systems, [&count](ZRV2_idimension_system* s) {
    if (!s->is_empty()) ++count;
  });
  return count;
}

void ZRV2_manager::seed_randomiser(unsigned seed) { zrv2_random_reseed(context, seed); }
