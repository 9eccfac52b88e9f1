// Holds around constructive resolution and their staged release: the held freedoms of a system
// (two-dimensional pattern references and instances, tangent help parameters), the release stages
// of the spline point hold and the relaxation of the given geometries of a drag or move.

#include <climits>

#include "evaluate/dimension_system.h"
#include "evaluate/held_freedoms.h"
#include "evaluate/spline_point_hold.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"
#include "sets/set_g_node.h"

namespace {

constexpr int kResolved = 10;
constexpr int kRedundant = 14;
constexpr std::uint32_t kHeldParameterValue =
    ZRV2_d_node::kHeldParameterValue;  // PARAMETER_VALUE made by the tangent hold
constexpr std::uint32_t kHelpParameterDriven =
    ZRV2_d_node::kHelpParameterLinks;  // TANGENT whose help parameter is driven

bool is_ordinary_fixed(const ZRV2_g_node* g) { return !zrv2_is_internal_kind(g->kind()) && g->fixity == kFixityFixed; }

// The outer node (the set, or the node) goes to `unknown` unless it is RESOLVED.
void requeue_outer(ZRV2_g_node* g, ZRV2_node_list* unknown) {
  ZRV2_g_node* const outer = g->outer_node();
  if (outer->status != kResolved && unknown != nullptr) outer->move_to_list(unknown, nullptr);
}

// Frees a held node: fixity free, current transform reset, back to the unknown list.
void release_held(ZRV2_g_node* g, ZRV2_node_list* unknown) {
  g->fixity = kFixityFree;
  g->reset_current_transform(0);
  // A set that counts as fixed or frozen recounts its fixed and frozen members.
  if (ZRV2_set_g_node* const set = zrv2_as_set(g->containing_set(0)); set != nullptr && set->is_fixed_or_frozen() != 0)
    set->count_fixed_members();
  requeue_outer(g, unknown);
}

// Holds a node fixed for the first resolve pass.
void hold_fixed(ZRV2_g_node* g, ZRV2_flag& mark) {
  g->fixity = kFixityFixed;
  mark.mark(g);
}

bool marked(const ZRV2_g_node* g, const ZRV2_flag& mark) { return (g->mark_word & mark.bit()) != 0; }

template <class F>
void for_each_member(ZRV2_node_list& list, F&& f) {
  for (ZRV2_node* n = list.head; n != nullptr; n = n->next != list.head ? n->next : nullptr)
    if (ZRV2_g_node* const g = n->as_g_node()) f(g);
}

// The end links of the node (all of them), each constraint with the far geometry.
template <class F>
void for_each_end_link(ZRV2_g_node* g, F&& f) {
  if (g->end_links == nullptr) return;
  ZRV2_node* link = g->end_links->head;
  for (int i = 0; link != nullptr && i < g->end_links->total_count; ++i, link = link->next) {
    auto* const h = static_cast<ZRV2_h_node*>(link);
    ZRV2_v_node* const v = h->node();
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d == nullptr) continue;
    ZRV2_g_node* const far = h->partner != nullptr ? h->partner->owner_node() : nullptr;
    f(h, d, far);
  }
}

}  // namespace

// ---- Held freedoms ----

bool ZRV2_held_freedoms::collect() {
  if (system == nullptr) return false;
  ZRV2_manager_globals* const ctx = system->context();
  std::uint32_t* const pool = ctx != nullptr ? &ctx->flag_pool : nullptr;
  // Pattern hold.
  held_geometry.clear();
  {
    ZRV2_auto_reset_flag mark(pool);
    ZRV2_stack<ZRV2_g_node> instances;
    ZRV2_stack<ZRV2_g_node> references;
    const bool minimum_move = system->evaluation_mode() == ZRV_MINIMUM_MOVE_SOLVE;
    for_each_member(system->resolved_list, [&](ZRV2_g_node* pattern) {
      if (pattern->kind() != kGKindPatt2d) return;
      if (minimum_move) {
        for_each_end_link(pattern, [&](ZRV2_h_node*, ZRV2_d_node* d, ZRV2_g_node* instance) {
          if (d->kind != PATT2D_INT || instance == nullptr || instance == pattern) return;
          if (marked(instance, mark) || is_ordinary_fixed(instance) || instance->support_mode() != 0) return;
          hold_fixed(instance, mark);
          instances.push(instance);
        });
      }
      for (int r = 0; r < 2; ++r) {
        ZRV2_g_node* const ref = pattern->patt2d_reference(r);
        if (ref == nullptr || is_ordinary_fixed(ref) || ref->support_mode() != 0 || marked(ref, mark)) continue;
        hold_fixed(ref, mark);
        references.push(ref);
      }
      if (!minimum_move) {
        for (int r = 2; r < 4; ++r) {
          ZRV2_g_node* const ref = pattern->patt2d_reference(r);
          if (ref == nullptr || marked(ref, mark)) continue;
          hold_fixed(ref, mark);
          instances.push(ref);
        }
      }
    });
    // Read from the top: the instance group in the order noted, then the reference group.
    for (std::size_t i = 0; i < references.count(); ++i) held_geometry.push(references.at(i));
    for (std::size_t i = 0; i < instances.count(); ++i) held_geometry.push(instances.at(i));
    // Sets holding a held geometry recount their fixed and frozen members.
    for (std::size_t i = 0; i < held_geometry.count(); ++i)
      if (ZRV2_set_g_node* const set = zrv2_as_set(held_geometry.at(i)->containing_set(0))) set->count_fixed_members();
    zrv2_jiggle_held(held_geometry, 0);
  }
  // Tangent help-parameter hold.
  held_parameters.clear();
  if (zrv2_option(ctx, ZRV2_option_table::NORMAL_MOTION) == ZRV_OP_NORMAL_ROTATION &&
      system->kit_made_list != nullptr) {
    ZRV2_node_list& kit = *system->kit_made_list;
    ZRV2_stack<ZRV2_d_node> tangents;
    for (ZRV2_node* n = kit.head; n != nullptr; n = n->next != kit.head ? n->next : nullptr) {
      ZRV2_d_node* const d = n->as_d_node();
      if (d != nullptr && d->kind == TANGENT && d->get_normal_support_node() != nullptr) tangents.push(d);
    }
    for (std::size_t t = tangents.count(); t-- > 0;) {
      ZRV2_d_node* const tangent = tangents.at(t);
      ZRV2_g_node* const ends[2] = {tangent->first_end_node(), tangent->second_end_node()};
      for (ZRV2_g_node* const end : ends) {
        ZRV2_p_node* const p = end != nullptr ? zrv2_find_p_node(end, tangent) : nullptr;
        if (p == nullptr || p->end_link == nullptr || !p->end_link->is_active() || p->is_fixed()) continue;
        if (zrv2_find_fixed_p_node(p, 1) != nullptr) continue;
        p->toggle_help_parameter();
        ZRV2_d_node* const value = p->make_parameter_value_constraint();
        if (value != nullptr) value->d_flags |= kHeldParameterValue;
        tangent->d_flags |= kHelpParameterDriven;
        held_parameters.push(p);
      }
    }
  }
  return !held_geometry.empty() || !held_parameters.empty();
}

void ZRV2_held_freedoms::release(int final_flag) {
  if (system == nullptr) return;
  ZRV2_node_list* const unknown = &system->unknown_list;
  bool popped = false;
  while (ZRV2_p_node* const p = held_parameters.pop()) {
    popped = true;
    p->toggle_help_parameter();
    ZRV2_v_node* const fixing = p->fixing_constraint();
    ZRV2_d_node* const value = fixing != nullptr ? fixing->to_d_node() : nullptr;
    if (value != nullptr) {
      value->set_status(kRedundant, 0);
      value->deactivate_ends();
    }
    if (ZRV2_d_node* const tangent = p->constraint() != nullptr ? p->constraint()->to_d_node() : nullptr)
      tangent->d_flags &= ~kHelpParameterDriven;
    p->set_help_point_held(0);
    if (value != nullptr) {
      if (ZRV2_g_node* const a = value->first_end_node()) requeue_outer(a, unknown);
      if (ZRV2_g_node* const b = value->second_end_node()) requeue_outer(b, unknown);
    }
    if (p->variable_node != nullptr) requeue_outer(p->variable_node, unknown);
  }
  if (popped) system->resolve_more(held_geometry.empty() ? final_flag : 0);
  const std::size_t total = held_geometry.count();
  std::size_t before_unresolved = 0;
  for (std::size_t i = 0; i < total; ++i) {
    ZRV2_g_node* const g = held_geometry.at(i);
    if (system->unresolved_list.head != nullptr) ++before_unresolved;
    release_held(g, unknown);
    system->resolve_more(i + 1 == total ? final_flag : 0);
  }
  for (std::size_t i = 0; i < before_unresolved; ++i) held_geometry.pop();
}

// ---- Spline point hold: release stages ----

bool ZRV2_spline_point_hold::holds_any() const {
  for (std::size_t i = 0; i < held.count(); ++i)
    if (is_ordinary_fixed(held.at(i))) return true;
  return false;
}

namespace {

// Releases a held node and, the same way, every marked, still fixed geometry joined to it by a
// SYMMETRY constraint.
void release_with_symmetric(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_node_list* unknown) {
  ZRV2_stack<ZRV2_g_node> work;
  work.push(g);
  while (ZRV2_g_node* const n = work.pop()) {
    if (!is_ordinary_fixed(n)) continue;
    release_held(n, unknown);
    for_each_end_link(n, [&](ZRV2_h_node*, ZRV2_d_node* d, ZRV2_g_node* far) {
      if (d->kind == SYMMETRY && far != nullptr && marked(far, mark) && is_ordinary_fixed(far)) work.push(far);
    });
  }
}

}  // namespace

int ZRV2_spline_point_hold::release_stage() {
  ++stages;
  if (held.empty() || system == nullptr) return 0;
  ZRV2_manager_globals* const ctx = system->context();
  ZRV2_auto_reset_flag mark(ctx != nullptr ? &ctx->flag_pool : nullptr);
  int m = INT_MAX;
  for (std::size_t i = 0; i < held.count(); ++i) {
    ZRV2_g_node* const g = held.at(i);
    if (!is_ordinary_fixed(g)) continue;
    g->mark_identity_group(mark, nullptr, nullptr);
    if (g->level_2 != -1 && g->level_2 < m) m = g->level_2;
  }
  int released = 0;
  for (std::size_t i = held.count(); i-- > 0;) {
    ZRV2_g_node* const g = held.at(i);
    if (!is_ordinary_fixed(g)) continue;
    if (g->level_2 > m && stages < 5) continue;
    release_with_symmetric(g, mark, &system->unknown_list);
    released = 1;
  }
  if (released == 0) return 0;
  return holds_any() ? 1 : 2;
}

// ---- Staged release ----

bool ZRV2_idimension_system::release_holds(int given_count, ZRV2_spline_point_hold* hold, bool freedoms_held) {
  const bool hold_holds = hold != nullptr && hold->holds_any();
  if (freedoms_held && held_freedoms != nullptr) held_freedoms->release(given_count == 0 && !hold_holds ? 1 : 0);
  if (hold != nullptr) {
    for (;;) {
      const int stage = hold->release_stage();
      if (stage == 0) break;
      if (stage == 1) {
        if (resolve_more(0) == 0) return false;
        continue;
      }
      const int final_flag = evaluation_kind == kEvaluationTransform || evaluation_kind == kEvaluationDynamic ? 0 : 1;
      const int result = resolve_more(final_flag);
      if (final_flag != 0 || result == 0) return result != 0;
    }
  }
  // Given geometries, from the last to the first.
  const int count = moved_nodes != nullptr ? (given_count < drag_count ? given_count : drag_count) : 0;
  if (count <= 0) return true;
  auto drag_kind = [this](int i) { return move_codes != nullptr ? move_codes[i] : ZRV_DT_GENERAL; };
  auto reset_unless_left_alone = [](ZRV2_g_node* g) {
    if (g != nullptr && g->support_mode() != 4) g->reset_current_transform(0);
  };
  if (evaluation_mode() == ZRV_WEIGHTED_STANDARD_SOLVE) {
    for (int i = count - 1; i >= 0; --i) {
      ZRV2_g_node* const g = moved_nodes[i];
      if (g == nullptr) continue;
      reset_unless_left_alone(g);
      g->relax_given(drag_kind(i), i == 0 ? 1 : 0, &unknown_list);
    }
    return resolve_more(1) != 0;
  }
  // A step that keeps answering "partly released" would never end the release: after this many
  // repeats on one geometry the release goes on with the previous one.
  constexpr int kMaximumRepeats = 100;
  int repeats = 0;
  for (int i = count - 1; i >= 0;) {
    ZRV2_g_node* const g = moved_nodes[i];
    if (g == nullptr) {
      --i;
      continue;
    }
    reset_unless_left_alone(g);
    int result = g->relax_given(drag_kind(i), i == 0 ? 1 : 0, &unknown_list);
    if (result == 1 && ++repeats > kMaximumRepeats) result = -1;
    if (result != 1) repeats = 0;
    if (result == 0) {
      if (i == 0 && resolve_more(1) == 0) return false;
      --i;
    } else if (result == 1) {
      if (resolve_more(0) == 0) return false;
      // The same geometry is relaxed again.
    } else if (result == 2) {
      if (evaluation_mode() == ZRV_MINIMUM_MOVE_SOLVE) {
        const int tag = unknown_list.count() + 1;
        for_each_member(unknown_list, [tag](ZRV2_g_node* n) { n->level = tag; });
        for (int j = 0; j < i; ++j)
          if (moved_nodes[j] != nullptr) moved_nodes[j]->set_evaluation_level(0, 0);
      }
      if (resolve_more(i == 0 ? 1 : 0) == 0) return false;
      --i;
    } else {
      --i;
    }
  }
  return true;
}
