// The per-list helper passes of a dimension system that the evaluation phases call by name. Each
// walks the lists it names; g-list walks visit set members after their set.

#include <memory>

#include "evaluate/curve_cache_record.h"
#include "evaluate/dimension_system.h"
#include "geometry/curves/conic.h"
#include "geometry/curves/spline.h"
#include "nodes/geometry/conic_g_node.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/list_passes.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr std::uint32_t kStateFlag1 = 0x1;
constexpr std::uint32_t kStateFlag2 = 0x2;
constexpr std::uint32_t kStateFlag4 = 0x4;
constexpr std::uint32_t kPerEvaluationFlags =
    ZRV2_v_node::kHoldFlag | ZRV2_v_node::kNotCountedFlag;  // value-node flag bits 0 and 1

// The bit index of a one-bit geometry state flag.
int bit_index(std::uint32_t flag) {
  int index = 0;
  while ((flag >> index) != 1u) ++index;
  return index;
}

void set_state_flag(ZRV2_geometry* geometry, std::uint32_t flag, bool on) {
  geometry->set_flag(bit_index(flag), on ? 1 : 0);
}

template <class F>
void for_each_g_list(ZRV2_idimension_system* s, F&& f) {
  s->unknown_list.for_each_deep(f);
  s->resolved_list.for_each_deep(f);
  s->unresolved_list.for_each_deep(f);
}

bool has_curves(const ZRV2_model_statistics& counts) { return counts.splines != 0 || counts.conics != 0; }

void clear_public_words(ZRV2_v_node_list& list) {
  list.for_each_flat([](ZRV2_v_node* v) {
    v->public_status = 0;
    v->saved_public_status = 0;
    v->saved_public_status_2 = 0;
  });
}

}  // namespace

void ZRV2_idimension_system::restore_curve_snapshots(int force) {
  if (!has_curves(statistics) && force == 0) return;
  const auto restore = [](ZRV2_g_node* g) {
    if (ZRV2_conic_g_node* const conic = zrv2_as_conic_node(g))
      if (ZRV2_conic* const curve = conic->conic_geometry()) curve->restore_phase_snapshot();
    if (g->kind() == kGKindSpline)
      if (ZRV2_geometry* const geometry = g->geometry_object())
        if (ZRV2_spline* const spline = geometry->as_spline()) spline->restore_phase_snapshot();
  };
  unknown_list.for_each_deep(restore);
  resolved_list.for_each_deep(restore);
  unresolved_list.for_each_deep(restore);
}

namespace {

// The geometry of a spline or conic node that owns its curve (a copy reads its source's); null for
// any other node.
ZRV2_geometry* cached_curve_of(ZRV2_g_node* g) {
  if (g->get_original() != g || (g->is_spline() == 0 && g->is_conic() == 0)) return nullptr;
  return g->geometry_object();
}

// The control data are read and written in the own frame of the curve (solve phase 0), so that a
// transform record of the running phase is neither baked into the points nor applied twice.
void read_curve(ZRV2_g_node* g, ZRV2_geometry* curve, ZRV2_curve_cache_record::entry& out) {
  if (g->is_spline() != 0) {
    zrv2_read_spline_control_points(curve, out.points);
    out.rho = 0.0;
  } else {
    out.rho = zrv2_read_conic_control_points(curve, out.points);
  }
}

void write_curve(ZRV2_g_node* g, ZRV2_geometry* curve, const ZRV2_curve_cache_record::entry& in) {
  if (g->is_spline() != 0) zrv2_set_spline_control_points(curve, in.points);
  else zrv2_set_conic_control_points(curve, in.points, in.rho);
}

}  // namespace

// The curve cache passes keep the control data of the system's splines and conics (set members
// included) in a side record:
// update: every curve keeps its present data in a fresh record (entries of curves no longer on the
//   lists go with the old one);
// save: every curve without an entry gets one, so the data saved first are kept;
// restore: every curve with an entry takes its data back, and the record is used up.
void ZRV2_idimension_system::update_curve_caches() {
  if (!has_curves(statistics)) return;
  // A fresh record: entries of curves that left the lists go with the old one.
  auto fresh = std::make_unique<ZRV2_curve_cache_record>();
  ZRV2_scoped_phase own_frame(0, &statistics.solve_state, 1);
  for_each_g_list(this, [&fresh](ZRV2_g_node* g) {
    if (ZRV2_geometry* const curve = cached_curve_of(g)) read_curve(g, curve, fresh->slot(g, curve));
  });
  zrv2_set_curve_cache_record(this, fresh.release());
}

void ZRV2_idimension_system::save_curve_caches() {
  if (!has_curves(statistics)) return;
  if (zrv2_curve_cache_record(this) == nullptr) zrv2_set_curve_cache_record(this, new ZRV2_curve_cache_record);
  ZRV2_curve_cache_record* const record = zrv2_curve_cache_record(this);
  ZRV2_scoped_phase own_frame(0, &statistics.solve_state, 1);
  for_each_g_list(this, [record](ZRV2_g_node* g) {
    ZRV2_geometry* const curve = cached_curve_of(g);
    if (curve != nullptr && record->find(g, curve) == nullptr) read_curve(g, curve, record->slot(g, curve));
  });
}

void ZRV2_idimension_system::restore_curve_caches() {
  // Taken off the system first: the record is used up by this pass whatever happens.
  std::unique_ptr<ZRV2_curve_cache_record> record(zrv2_take_curve_cache_record(this));
  if (record == nullptr) return;
  if (!has_curves(statistics)) return;
  ZRV2_scoped_phase own_frame(0, &statistics.solve_state, 1);
  for_each_g_list(this, [&record](ZRV2_g_node* g) {
    ZRV2_geometry* const curve = cached_curve_of(g);
    if (curve == nullptr) return;
    if (const ZRV2_curve_cache_record::entry* const e = record->find(g, curve)) write_curve(g, curve, *e);
  });
}

void ZRV2_idimension_system::update_parametric_dependants(int mode) {
  if (statistics.parametrics == 0) return;
  ZRV2_manager_globals* const ctx = context();
  unknown_list.update_parametric_dependants(ctx, mode);
  resolved_list.update_parametric_dependants(ctx, mode);
  unresolved_list.update_parametric_dependants(ctx, mode);
}

int ZRV2_idimension_system::check_curve_consistency() {
  if (!has_curves(statistics)) return 1;
  // The curve update after solving: every spline (set members included) refreshes its conditions and,
  // when its shape follows other nodes, its curve; a failed interpolation solve fails the check.
  bool passed = true;
  const auto update = [&passed](ZRV2_g_node* g) {
    ZRV2_spline_g_node* const spline = zrv2_as_spline_node(g);
    if (spline == nullptr) return;
    spline->refresh_interp_conditions(0);
    if (spline->has_dependent_shape() && !spline->refresh_geometry(0, 1)) passed = false;
  };
  unknown_list.for_each_deep(update);
  resolved_list.for_each_deep(update);
  unresolved_list.for_each_deep(update);
  return passed ? 1 : 0;
}

void ZRV2_idimension_system::refresh_unresolved_statuses() {
  unresolved_list.for_each_deep([](ZRV2_g_node* g) { g->set_status_keep(g->status); });
}

void ZRV2_idimension_system::clear_order_numbers() {
  unknown_list.clear_order_numbers_deep();
  unresolved_list.clear_order_numbers_deep();
  resolved_list.clear_order_numbers_deep();
}

void ZRV2_idimension_system::save_node_states() {
  unknown_list.save_state_1_all();
  resolved_list.save_state_1_all();
  unresolved_list.save_state_1_all();
  for (ZRV2_v_node_list* list :
       {static_cast<ZRV2_v_node_list*>(&d_list), static_cast<ZRV2_v_node_list*>(&r_list),
        static_cast<ZRV2_v_node_list*>(&internal_r_list), static_cast<ZRV2_v_node_list*>(&e_list),
        static_cast<ZRV2_v_node_list*>(&internal_e_list), static_cast<ZRV2_v_node_list*>(&hxb_d_list)})
    list->save_status_all();
}

void ZRV2_idimension_system::swap_node_states_1() {
  unknown_list.swap_saved_state_1_all();
  resolved_list.swap_saved_state_1_all();
  unresolved_list.swap_saved_state_1_all();
  for (ZRV2_v_node_list* list :
       {static_cast<ZRV2_v_node_list*>(&d_list), static_cast<ZRV2_v_node_list*>(&r_list),
        static_cast<ZRV2_v_node_list*>(&internal_r_list), static_cast<ZRV2_v_node_list*>(&e_list),
        static_cast<ZRV2_v_node_list*>(&internal_e_list), static_cast<ZRV2_v_node_list*>(&hxb_d_list)})
    list->swap_saved_1_all();
}

void ZRV2_idimension_system::swap_node_states_2() {
  unknown_list.swap_saved_state_2_all();
  resolved_list.swap_saved_state_2_all();
  unresolved_list.swap_saved_state_2_all();
  for (ZRV2_v_node_list* list :
       {static_cast<ZRV2_v_node_list*>(&d_list), static_cast<ZRV2_v_node_list*>(&r_list),
        static_cast<ZRV2_v_node_list*>(&internal_r_list), static_cast<ZRV2_v_node_list*>(&e_list),
        static_cast<ZRV2_v_node_list*>(&internal_e_list), static_cast<ZRV2_v_node_list*>(&hxb_d_list)})
    list->swap_saved_2_all();
}

void ZRV2_idimension_system::update_status_bits() {
  for_each_g_list(this, [](ZRV2_g_node* g) {
    if (ZRV2_geometry* geometry = g->geometry_object())
      set_state_flag(geometry, kStateFlag4, (geometry->flag_word() & kStateFlag2) != 0);
  });
}

void ZRV2_idimension_system::refresh_directions() {
  const auto refresh = [](ZRV2_v_node* v) {
    if (ZRV2_d_node* d = v->to_d_node()) {
      d->directed_update();
      d->compute_alignment();
    }
  };
  d_list.for_each_flat(refresh);
  internal_d_list.for_each_flat(refresh);
}

void ZRV2_idimension_system::reset_constraint_flags() {
  d_list.for_each_flat([](ZRV2_v_node* v) { v->clear_flags(kPerEvaluationFlags); });
  internal_d_list.for_each_flat([](ZRV2_v_node* v) { v->clear_flags(kPerEvaluationFlags); });
}

void ZRV2_idimension_system::derive_released_statuses(ZRV2_d_node_list* list, int pruned_only) {
  ZRV2_d_node_list* const walked = list != nullptr ? list : &d_list;
  walked->for_each_flat([pruned_only](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || (pruned_only != 0 && d->status != PRUNED)) return;
    d->derive_released_status();
  });
}

int ZRV2_idimension_system::recheck_values(ZRV2_d_node_list* list) {
  ZRV2_d_node_list* const walked = list != nullptr ? list : &d_list;
  ZRV2_manager_globals* const kit = context();
  int failed = 0;
  walked->for_each_flat([&failed, kit](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || !d->has_resolved_status()) return;
    if (d->check_satisfied(kit, 0) != 0) return;
    failed = 1;
    if (ZRV2_g_node* end = d->first_end_node()) end->mark_not_consistent();
  });
  return failed;
}

void ZRV2_idimension_system::update_sets(ZRV2_g_node_list* list) {
  if (list == nullptr) return;
  list->for_each_flat([](ZRV2_g_node* g) {
    const int kind = g->kind();
    if (kind == kGKindScalableSet || kind == kGKindUniScalableSet || kind == kGKindSet) g->update_set_members();
  });
}

void ZRV2_idimension_system::clear_state_flags() {
  for_each_g_list(this, [](ZRV2_g_node* g) {
    if (ZRV2_geometry* geometry = g->geometry_object()) {
      set_state_flag(geometry, kStateFlag1, false);
      set_state_flag(geometry, kStateFlag2, false);
      set_state_flag(geometry, kStateFlag4, false);
    }
  });
}

void ZRV2_idimension_system::clear_public_statuses() {
  for_each_g_list(this, [](ZRV2_g_node* g) {
    g->public_status = 0;
    g->public_status_saved_1 = 0;
    g->public_status_saved_2 = 0;
  });
  for (ZRV2_v_node_list* list :
       {static_cast<ZRV2_v_node_list*>(&d_list), static_cast<ZRV2_v_node_list*>(&internal_d_list),
        static_cast<ZRV2_v_node_list*>(&candidate_d_list), static_cast<ZRV2_v_node_list*>(&r_list),
        static_cast<ZRV2_v_node_list*>(&internal_r_list), static_cast<ZRV2_v_node_list*>(&candidate_r_list),
        static_cast<ZRV2_v_node_list*>(&e_list), static_cast<ZRV2_v_node_list*>(&internal_e_list),
        static_cast<ZRV2_v_node_list*>(&hxb_d_list)})
    clear_public_words(*list);
  if (extra_d_list != nullptr) clear_public_words(*extra_d_list);
  if (extra_r_list != nullptr) clear_public_words(*extra_r_list);
}

int ZRV2_idimension_system::public_status_of(ZRV2_v_node* node) { return node != nullptr ? node->public_status : 0; }

int ZRV2_idimension_system::public_status_of(ZRV2_g_node* node) { return node != nullptr ? node->public_status : 0; }

void ZRV2_idimension_system::push_variable_values() {
  zrv2_push_variable_values_to_drivers(&unknown_list);
  zrv2_push_variable_values_to_drivers(&resolved_list);
  zrv2_push_variable_values_to_drivers(&unresolved_list);
}
