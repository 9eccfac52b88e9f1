// Undo of one dimension system: the current state is exchanged with the saved initial or previous
// state, so the same undo made twice shows the state it started from.

#include <unordered_set>

#include "evaluate/dimension_system.h"
#include "evaluate/help_state_exchange.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"

namespace {

// Undo bits of the geometry flag word, by bit index: 0x1, 0x2 and 0x4.
constexpr int kUndoBit1 = 0;
constexpr int kUndoBit2 = 1;
constexpr int kUndoBit4 = 2;

template <class F>
void for_each_public_geometry(ZRV2_idimension_system* system, F&& f) {
  auto visit = [&f](ZRV2_g_node* g) {
    if (zrv2_is_internal_kind(g->kind())) return;
    if (ZRV2_geometry* geometry = g->geometry_object()) f(geometry);
  };
  system->unknown_list.for_each_deep(visit);
  system->resolved_list.for_each_deep(visit);
  system->unresolved_list.for_each_deep(visit);
}

void exchange_bits(ZRV2_geometry* geometry, int a, int b) {
  const bool bit_a = geometry->test_flag(a);
  geometry->set_flag(a, geometry->test_flag(b) ? 1 : 0);
  geometry->set_flag(b, bit_a ? 1 : 0);
}

}  // namespace

void zrv2_exchange_help_states(ZRV2_d_node_list& list, bool copy_a) {
  // Looked up by address: a list scan per node would make the undo of a large model quadratic.
  std::unordered_set<const ZRV2_dimension_data*> done;
  list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr) return;
    if (ZRV2_dimension_data* const data = d->dimension_data(); data != nullptr && !done.insert(data).second) return;
    if (copy_a) d->exchange_help_state_a();
    else d->exchange_help_state_b();
  });
}

void ZRV2_idimension_system::swap_initial_position_bits() {
  for_each_public_geometry(this, [](ZRV2_geometry* g) { exchange_bits(g, kUndoBit1, kUndoBit4); });
}

void ZRV2_idimension_system::swap_previous_position_bits() {
  for_each_public_geometry(this, [](ZRV2_geometry* g) { exchange_bits(g, kUndoBit2, kUndoBit4); });
}

void ZRV2_idimension_system::copy_current_to_previous_bits() {
  for_each_public_geometry(this, [](ZRV2_geometry* g) { g->set_flag(kUndoBit2, g->test_flag(kUndoBit4) ? 1 : 0); });
}

void ZRV2_idimension_system::undo(int type) {
  if (type == 0) {
    undo_to_initial();
    output_flag = 0;
  } else if (type == 1) {
    undo_to_previous();
    output_flag = 1;
  }
  if (statistics.splines > 0 || statistics.conics > 0) refresh_curve_data(1, 1);
  regeneration_routing = 0;
  if (statistics.parametrics > 0) {
    unknown_list.update_parametric_dependants(context(), 0);
    resolved_list.update_parametric_dependants(context(), 0);
    unresolved_list.update_parametric_dependants(context(), 0);
  }
  freedoms_valid = 0;
  regeneration_routing = 1;
}

// Each node shows its initial position in solve phase 1 and its previous one in phase 4 through its
// own slots (get_geometry_value_1 / _2), so that the curve and variable kinds exchange their extra
// data too; both exchanges are their own inverse.
void ZRV2_idimension_system::undo_to_initial() {
  set_solve_phase(1);
  swap_initial_position_bits();
  const int state = cache_state;
  if (state != 1 && state != 2 && state != 3) {
    forget_evaluation();
    unknown_list.get_geometry_value_1_all();
    zrv2_exchange_help_states(d_list, true);
    unknown_list.swap_saved_state_2_all();
    d_list.swap_saved_2_all();
    r_list.swap_saved_2_all();
    e_list.swap_saved_2_all();
    return;
  }
  unknown_list.get_geometry_value_1_all();
  resolved_list.get_geometry_value_1_all();
  unresolved_list.get_geometry_value_1_all();
  zrv2_exchange_help_states(d_list, true);
  unresolved_list.swap_saved_state_2_all();
  resolved_list.swap_saved_state_2_all();
  unknown_list.swap_saved_state_2_all();
  d_list.swap_saved_2_all();
  r_list.swap_saved_2_all();
  e_list.swap_saved_2_all();
  hxb_d_list.swap_saved_2_all();
  if (state == 2) {
    cache_state = previous_cache_state;
    previous_cache_state = 2;
    first_alternative_due = 1;
    second_alternative_due = 1;
    if (manager != nullptr) manager->checks_numbered = 0;
  } else {
    previous_cache_state = state;
    cache_state = 2;
  }
}

void ZRV2_idimension_system::undo_to_previous() {
  set_solve_phase(4);
  unknown_list.get_geometry_value_2_all();
  resolved_list.get_geometry_value_2_all();
  unresolved_list.get_geometry_value_2_all();
  zrv2_exchange_help_states(d_list, false);
  unknown_list.swap_saved_state_1_all();
  resolved_list.swap_saved_state_1_all();
  unresolved_list.swap_saved_state_1_all();
  d_list.swap_saved_1_all();
  r_list.swap_saved_1_all();
  e_list.swap_saved_1_all();
  hxb_d_list.swap_saved_1_all();
  swap_previous_position_bits();
  if (cache_state != 3) {
    cache_state = 3;
  } else {
    cache_state = 1;
    first_alternative_due = 1;
    second_alternative_due = 1;
    if (manager != nullptr) manager->checks_numbered = 0;
  }
}
