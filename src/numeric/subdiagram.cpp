// The subdiagram object: construction, destruction, record release and the record links.

#include "numeric/subdiagram.h"

#include "evaluate/model_statistics.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram_homotopy.h"
#include "zrv/zrv_enums.h"

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;
}  // namespace

ZRV2_subdiagram::ZRV2_subdiagram() = default;

ZRV2_subdiagram::ZRV2_subdiagram(ZRV2_g_node* seed_, int mode_, ZRV2_manager_globals* context_,
                                 ZRV2_model_statistics* counts_)
    : seed(seed_), context(context_), counts(counts_), mode(mode_) {
  if (counts != nullptr) {
    ZRV2_solve_state* const state = counts->state();
    if (context != nullptr && context->angular_resolution > 0.0)
      state->angle_scale = context->linear_resolution * 0.001 * kDegreesPerRadian / context->angular_resolution;
    // PROVISIONAL: the solve state has no squared-size tolerance, scale values or numerical-solve
    // mark yet; only the angle scale is written.
    tight_linear_tolerance = state->size_tolerance;
  }
}

ZRV2_subdiagram::~ZRV2_subdiagram() {
  rows.erase_all();
  rows_second.erase_all();
  inequalities.erase_all();
  objective_rows.erase_all();
  dependences.erase_all();
  release_records();
  homotopy.reset();
}

ZRV2_subdiagram_g_record* ZRV2_subdiagram::linked_record(const ZRV2_g_node* g) const {
  if (g == nullptr) return nullptr;
  const auto it = record_links.find(g);
  if (it != record_links.end()) return it->second;
  // Records placed by hand (without a build) are found by their node.
  for (const auto* list : {&primary_records, &secondary_records, &member_records})
    for (const auto& r : *list)
      if (r != nullptr && r->g_node == g) return r.get();
  return nullptr;
}

ZRV2_subdiagram_c_record* ZRV2_subdiagram::linked_c_record(ZRV2_v_node* v) const {
  ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(v);
  if (record == nullptr) return nullptr;
  for (const auto& c : constraint_records)
    if (c.get() == record) return record;
  return nullptr;
}

namespace {
// Frees the record's arrays and context; the node stays for the next build.
void release_g_record(ZRV2_subdiagram_g_record* r) {
  if (r == nullptr) return;
  r->columns.clear();
  r->states.clear();
  if (r->borrowed != 0) static_cast<void>(r->derivative_context.release());
  r->derivative_context.reset();
  r->borrowed = 0;
  r->lender = nullptr;
  r->freedom_count = 0;
  r->direction_remapped = 0;
  r->identical_link = 0;
  r->rotation_reversed = 0;
  r->own_code = 0;
  for (auto*& source : r->sources) source = nullptr;
}
}  // namespace

void ZRV2_subdiagram::release_records() {
  for (const auto& r : primary_records) {
    if (r == nullptr) continue;
    record_links.erase(r->g_node);
    release_g_record(r.get());
  }
  for (const auto& r : secondary_records) {
    if (r == nullptr || r->g_node == nullptr) continue;
    const auto it = record_links.find(r->g_node);
    if (it == record_links.end()) continue;
    record_links.erase(it);
    release_g_record(r.get());
  }
  for (const auto& c : constraint_records)
    if (c != nullptr && c->node != nullptr && c->node->source_node == c.get()) c->node->source_node = nullptr;
  member_records.clear();
  record_links.clear();
  drop_member_anchors();
}

int ZRV2_subdiagram::has_solution() { return outcome == 1 ? 1 : 0; }

// PROVISIONAL: the members' refresh after a solve (update_dependents) is not built; nothing to do.
void ZRV2_subdiagram::release_variable_data() {}

int ZRV2_subdiagram::requires_numerical_node() { return constraint_records.empty() ? 0 : 1; }

// PROVISIONAL: the freedom balance of the records is not built; no freedoms are counted.
int ZRV2_subdiagram::removed_freedoms() { return 0; }

void ZRV2_subdiagram::release_to_list(ZRV2_node_list* list) {
  if (list == nullptr) return;
  if (primary_records.empty()) {
    if (seed != nullptr) seed->move_to_list(list, nullptr);
    return;
  }
  return_nodes_to(list);
}

void ZRV2_subdiagram::give_up(ZRV2_node_list* unresolvable, ZRV2_node_list*) {
  if (seed == nullptr) return;
  seed->set_status(NON_ALGEBRAIC, 0);
  if (unresolvable != nullptr) seed->move_to_list(unresolvable, nullptr);
}

void ZRV2_subdiagram::return_nodes_to(ZRV2_node_list* list) {
  if (list == nullptr) return;
  for (const auto& r : primary_records)
    if (r != nullptr && r->g_node != nullptr) r->g_node->move_to_list(list, nullptr);
  for (const auto& r : secondary_records)
    if (r != nullptr && r->g_node != nullptr && r->g_node->is_fixed_or_frozen() == 0)
      r->g_node->move_to_list(list, nullptr);
}

// PROVISIONAL: the anchoring of a set's sole fixed member is not built; no anchor is made.
void ZRV2_subdiagram::add_set_anchors() {}

// PROVISIONAL: the anchors of set members are not built; there are none to drop.
void ZRV2_subdiagram::drop_member_anchors() { anchors.clear(); }

// PROVISIONAL: the size pass is not built; the size stays at its default.
void ZRV2_subdiagram::compute_size() {}

// PROVISIONAL: the minimum-dimension test is not built; the flag stays as it is.
void ZRV2_subdiagram::note_minimum_constraints() {}

std::int32_t max_state(const ZRV2_subdiagram_c_record* record) {
  return record != nullptr ? record->highest_state() : 0;
}
