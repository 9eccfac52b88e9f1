// Tail rule: constraints that are mirror images, under the system's symmetries, of other constraints
// are pruned. The sources are taken from a heap ordered by their distance from the valued
// constraints, so the member of each mirrored family that stays is the one nearest to what drives
// the sketch; a constraint that an earlier propagation pruned no longer propagates itself.

#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "foundation/containers/flag.h"
#include "interface/manager_globals.h"
#include "nodes/d_heap.h"
#include "nodes/d_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/level_spread.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/axis_symmetry_heap.h"
#include "prune/pattern_rules.h"
#include "prune/constraint_mirrors.h"
#include "prune/over_definition_rules.h"
#include "prune/symmetry_chains.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Constraint and geometry flag: a node the evaluation treats as driven (it numbers from level 1).
constexpr std::uint32_t kDrivenFlag = 0x20u;

template <class F>
void for_each_d(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  do {
    ZRV2_node* const next = node->next;
    if (ZRV2_d_node* const d = node->as_d_node()) f(d);
    node = next;
  } while (node != list->head && node != nullptr);
}

bool first_link_active(ZRV2_d_node* d) {
  ZRV2_h_node* const link = d->first_link();
  return link != nullptr && link->is_active();
}

// Moves every member of `from` into `to`, one at a time from the head, so that they arrive in
// reverse order; moving them back the same way restores the order.
void move_members(ZRV2_node_list* from, ZRV2_node_list* to) {
  while (ZRV2_node* const head = from->head) head->move_to_list(to, nullptr);
}

int order_of(ZRV2_g_node* g) { return g != nullptr ? g->order_number : 0; }

// The heap value of a constraint: the order number of its first end, replaced by that of its second
// end when that one is nonzero and smaller. An unnumbered first end (0) counts as the farthest, so a
// numbered second end replaces it: the constraint is as near the valued ones as that end is.
double heap_value(ZRV2_d_node* d) {
  const int a = order_of(d->first_end);
  const int b = order_of(d->second_end);
  return b != 0 && (a == 0 || b < a) ? b : a;
}

int rounded(double v) { return static_cast<int>(v + 0.5); }

bool choice_one_or_two(const ZRV2_d_node* d) { return d->choice_code == 1 || d->choice_code == 2; }

// The kind order of two geometry nodes: variables and internal kinds by the node comparison; two
// geometries by the geometry ordering (kind rank, then position, then sequence number), which is
// what the node comparison answers for geometries.
int kind_order(ZRV2_g_node* x, ZRV2_g_node* y) {
  const bool plain = x->is_variable() == nullptr && y->is_variable() == nullptr && !zrv2_is_internal_kind(x->kind()) &&
                     !zrv2_is_internal_kind(y->kind());
  ZRV2_geometry* const a = plain ? x->geometry_object() : nullptr;
  ZRV2_geometry* const b = plain ? y->geometry_object() : nullptr;
  if (a == nullptr || b == nullptr) return x->compare_kind_order(y);
  return a->compare_order(b);
}

}  // namespace

bool zrv2_mirror_heap_order(ZRV2_heap_object* ea, ZRV2_heap_object* eb, ZRV2_heap_object* /*b_again*/,
                            ZRV2_heap* /*h*/) {
  ZRV2_d_node* const a = static_cast<ZRV2_d_heap_object*>(ea)->constraint();
  ZRV2_d_node* const b = static_cast<ZRV2_d_heap_object*>(eb)->constraint();
  const bool help_a = a->has_help_points();
  const bool help_b = b->has_help_points();
  if (help_a != help_b) return help_b;
  if (a->choice_code != b->choice_code && choice_one_or_two(a) != choice_one_or_two(b)) return choice_one_or_two(b);
  const int ha = rounded(ea->key);
  const int hb = rounded(eb->key);
  if (ha == hb) {
    const bool off_a = zrv2_not_in_main_d_node_list(a) != 0;
    const bool off_b = zrv2_not_in_main_d_node_list(b) != 0;
    if (off_a != off_b) return off_a;
    ZRV2_g_node* x = a->first_end;
    ZRV2_g_node* y = b->first_end;
    if (x != nullptr && y != nullptr && (x == y || same_identity_class(x, y))) {
      x = a->second_end;
      y = b->second_end;
    }
    return x != nullptr && y != nullptr && kind_order(x, y) == 1;
  }
  if (ha == 0) return true;
  return hb != 0 && hb < ha;
}

namespace {

// Runs the prune-mode propagation for one source under `mark`, then clears every mark it set.
void prune_mirrors_of(ZRV2_d_node* d, ZRV2_flag& mark) {
  ZRV2_stack<ZRV2_g_node> firsts;
  ZRV2_stack<ZRV2_g_node> seconds;
  ZRV2_stack<ZRV2_d_node> results;
  mark.mark(d);
  zrv2_propagate_constraint_mirrors(d, d->kind, d->equal_group_size(), d->first_end, d->second_end, firsts, seconds,
                                    results, mark, nullptr);
  for (std::size_t i = 0; i < results.count(); ++i) mark.clear_mark(results.at(i));
  mark.clear_mark(d);
}

ZRV2_g_node* any_end(ZRV2_node_list* a, ZRV2_node_list* b) {
  ZRV2_g_node* found = nullptr;
  for (ZRV2_node_list* list : {a, b})
    for_each_d(list, [&](ZRV2_d_node* d) {
      if (found == nullptr) found = d->first_end;
    });
  return found;
}

}  // namespace

int zrv2_is_heap_mirror_candidate(ZRV2_d_node* d) {
  if (d == nullptr) return 0;
  switch (d->kind) {
    case COINCIDENT:
      return is_identity(d) ? 0 : 1;
    case TANGENT:
      return 1;
    case DISTANCE:
      return d->first_end != nullptr && d->second_end != nullptr && d->first_end->kind() == kGKindPoint &&
                     d->second_end->kind() == kGKindPoint && d->equal_group_size() != 0
                 ? 1
                 : 0;
    default:
      return 0;
  }
}

int zrv2_configuration_settled(ZRV2_d_node* d) {
  if (d == nullptr) return 0;
  const int c = d->configuration_class();
  if (c == 0 || c == 1 || c == 4) return 1;
  return (c == 2 || c == 3) && d->choice_code == 0 ? 1 : 0;
}

ZRV2_moved_list_members::ZRV2_moved_list_members(ZRV2_node_list* home, ZRV2_node_list* work)
    : home_(home), work_(work) {
  if (home_ != nullptr && work_ != nullptr) move_members(home_, work_);
}

void ZRV2_moved_list_members::restore() {
  if (home_ != nullptr && work_ != nullptr) move_members(work_, home_);
  home_ = nullptr;
  work_ = nullptr;
}

// The coincidences, tangencies and tangent-free equal distances of the temporary list, each with its
// images pruned.
void zrv2_prune_temp_constraint_mirrors(ZRV2_d_node_list* temporary, ZRV2_manager_globals* context) {
  if (temporary == nullptr || context == nullptr) return;
  ZRV2_flag mark(&context->flag_pool);
  if (usable(mark)) {
    for_each_d(temporary, [&](ZRV2_d_node* d) {
      if (!first_link_active(d)) return;
      const bool kind = (d->kind == COINCIDENT && !is_identity(d)) || d->kind == TANGENT || d->kind == EQUAL_DISTANCE;
      if (kind && zrv2_configuration_settled(d) != 0) prune_mirrors_of(d, mark);
    });
  }
  mark.release();
}

void zrv2_prune_constraint_mirrors_by_heap(ZRV2_d_node_list* application, ZRV2_d_node_list* work,
                                           ZRV2_manager_globals* context) {
  if (context == nullptr) return;
  // Number the geometry by its distance from the valued constraints. The spread follows links out of
  // any list, so each geometry it gave a level is noted and given back its order word at the end.
  zrv2_switch_on(&context->pass_switch);
  std::vector<ZRV2_g_node*> reached;
  ZRV2_d_node* last = nullptr;
  bool numbered = false;
  for (ZRV2_d_node_list* list : {application, work})
    for_each_d(list, [&](ZRV2_d_node* d) {
      last = d;
      if (!first_link_active(d) || d->first_end == nullptr) return;
      if (!is_valued_kind(d->kind) && d->choice_code != 1) return;
      zrv2_spread_levels(d->first_end, 1, nullptr, &reached);
      numbered = true;
    });
  ZRV2_g_node* const outer = last != nullptr && last->first_end != nullptr ? last->first_end->outer_node() : nullptr;
  auto* const geometry = outer != nullptr ? dynamic_cast<ZRV2_g_node_list*>(outer->owner_list) : nullptr;
  if (!numbered && geometry != nullptr)
    geometry->for_each_deep([&reached](ZRV2_g_node* g) {
      if (g->support_mode() != 0 || (g->flags & kDrivenFlag) != 0) zrv2_spread_levels(g, 1, nullptr, &reached);
    });

  ZRV2_d_heap heap(zrv2_mirror_heap_order);
  for (ZRV2_d_node_list* list : {application, work})
    for_each_d(list, [&](ZRV2_d_node* d) {
      if (first_link_active(d) && zrv2_is_heap_mirror_candidate(d) != 0)
        heap.insert(new ZRV2_d_heap_object(d, heap_value(d), 0), &context->flag_pool);
    });
  for (ZRV2_g_node* g : reached) g->order_number = 0;
  if (geometry != nullptr) geometry->clear_order_numbers_deep();
  zrv2_switch_off(&context->pass_switch);

  ZRV2_flag mark(&context->flag_pool);
  while (ZRV2_d_heap_object* const entry = heap.pop_entry()) {
    ZRV2_d_node* const d = entry->constraint();
    delete entry;
    if (usable(mark) && zrv2_configuration_settled(d) != 0 && first_link_active(d)) prune_mirrors_of(d, mark);
  }
  mark.release();
}

int zrv2_prune_axis_symmetry_heap(ZRV2_d_node_list* prepared, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                                  ZRV2_manager_globals* context, ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->symmetrics == 0 || internal == nullptr) return 0;
  if (context == nullptr) {
    ZRV2_g_node* const g = any_end(constraints, internal);
    context = g != nullptr ? g->context : nullptr;
    if (context == nullptr) return 0;
  }
  ZRV2_d_node_list work(internal->owner);
  ZRV2_moved_list_members moved(internal, &work);
  if (counts->splines != 0)
    for_each_d(&work, [](ZRV2_d_node* d) {
      ZRV2_g_node* const star = d->kind == AXIS_SYMMETRY && first_link_active(d) ? d->get_star_node() : nullptr;
      auto* const s = star != nullptr ? static_cast<ZRV2_star_node*>(star->as_star_node()) : nullptr;
      ZRV2_g_node* const x = s != nullptr ? s->first_end() : nullptr;
      if (x != nullptr && (x->as_spline_g_node() != nullptr || x->is_offset_g_node() != 0))
        zrv2_prune_spline_mirror_contacts(x, s->second_end(), s->third_end());
    });
  zrv2_prune_mirrored_spline_pairs(&work, counts);
  zrv2_prune_temp_constraint_mirrors(prepared, context);
  zrv2_prune_constraint_mirrors_by_heap(constraints, &work, context);
  zrv2_prune_mirrored_pattern_steps(&work, context, counts);
  zrv2_prune_symmetry_propagation_pass(&work, context);
  moved.restore();
  zrv2_reduce_centred_symmetry_duplicates(internal, 1);
  for_each_d(internal, [&](ZRV2_d_node* d) {
    if (d->kind == AXIS_SYMMETRY) zrv2_prune_symmetric_circle_pair_contact(d, context, counts);
  });
  return 0;
}
