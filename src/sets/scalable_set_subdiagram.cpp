// Record assembly of the scalable-set and set-occurrence subdiagrams.

#include "sets/scalable_set_subdiagram.h"

#include <algorithm>

#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "sets/non_rigid_walks.h"

namespace {

using zrv2_sets::for_each_member;
using zrv2_sets::for_open_links;
using zrv2_sets::for_open_value_links;
using zrv2_sets::is_public;

// Bounds-checked lookup behind the three indexed node queries: a negative index, or one at or past
// the size, answers null instead of reading outside the array. With 3 records, index 2 is the last
// that can yield a node.
template <class T>
T* entry(const std::vector<T*>& records, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < records.size() ? records[static_cast<std::size_t>(index)]
                                                                        : nullptr;
}

template <class T>
void take_from_top(ZRV2_stack<T>& stack, std::vector<T*>& out) {
  // Index 0 of the stack is its top, so the output runs from the last pushed to the first: pushes
  // A, B, C append C, B, A. The stack itself is not emptied.
  for (std::size_t i = 0; i < stack.count(); ++i) out.push_back(stack.at(i));
}

// Frozen counts as well as fixed here, whereas build_from_constraints below accepts kFixityFixed
// alone.
bool fixed_or_frozen_public(ZRV2_g_node* g) { return is_public(g) && g->fixity != kFixityFree; }

}  // namespace

// ---- ZRV2_assembled_subdiagram ----

int ZRV2_assembled_subdiagram::contains_g_node(ZRV2_g_node* g, int search_secondary, int search_primary) {
  // The two flags switch the searches on independently, so with both at 0 the answer is 0 even for
  // a recorded node. The secondary flag comes before the primary one in the argument list.
  if (g == nullptr) return 0;
  if (search_primary != 0 && std::find(solved.begin(), solved.end(), g) != solved.end()) return 1;
  if (search_secondary != 0 && std::find(held.begin(), held.end(), g) != held.end()) return 1;
  return 0;
}

int ZRV2_assembled_subdiagram::contains_d_node(ZRV2_d_node* node) {
  if (node == nullptr) return 0;
  // The list also holds the nodes of radius and help links, so each entry is converted before the
  // comparison. As `node` is not null here, an entry that converts to null cannot match.
  for (ZRV2_v_node* v : constraints)
    if (v != nullptr && v->to_d_node() == node) return 1;
  return 0;
}

ZRV2_g_node* ZRV2_assembled_subdiagram::primary_node(int index) { return entry(solved, index); }
ZRV2_g_node* ZRV2_assembled_subdiagram::secondary_node(int index) { return entry(held, index); }
ZRV2_v_node* ZRV2_assembled_subdiagram::constraint_node(int index) { return entry(constraints, index); }

// Rebuilds the solver's records from the three arrays, dropping the old ones first so that a
// repeated call does not append duplicates. The records are a snapshot: a later change to
// `solved`, `constraints` or `held` reaches them only through another call.
void ZRV2_assembled_subdiagram::adopt_records() {
  primary_records.clear();
  constraint_records.clear();
  secondary_records.clear();
  renormalise_nodes.clear();
  const auto take = [](std::vector<record_ptr>& records, ZRV2_g_node* g) {
    records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
    records.back()->g_node = g;
  };
  for (ZRV2_g_node* g : solved) take(primary_records, g);
  for (ZRV2_v_node* v : constraints) constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(v, 1));
  for (ZRV2_g_node* g : held) take(secondary_records, g);
}

// ---- ZRV2_scalable_set_subdiagram ----

ZRV2_scalable_set_subdiagram::ZRV2_scalable_set_subdiagram(ZRV2_g_node* set, int scale_mode,
                                                           ZRV2_manager_globals* context,
                                                           ZRV2_model_statistics* statistics)
    : ZRV2_assembled_subdiagram(set, 1, context, statistics), scale_mode_(scale_mode) {}

// Gathers onto three stacks first and fills the arrays at the end, because the record order
// differs from the order of discovery. With a null seed the arrays end up empty and the solver's
// records stay as they were.
void ZRV2_scalable_set_subdiagram::collect_nodes() {
  solved.clear();
  constraints.clear();
  held.clear();
  ZRV2_g_node* const set = seed;
  if (set == nullptr) return;
  ZRV2_stack<ZRV2_g_node> solved_stack, held_stack;
  ZRV2_stack<ZRV2_v_node> constraint_stack;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(set));
  // Marked before any walk, so that a link leading back to the set does not enter it as outside
  // geometry.
  mark.mark(set);

  // 1. The set's own radius and help nodes.
  for_open_value_links(set, [&](ZRV2_ap_node* link) {
    if (link->node() != nullptr) constraint_stack.push(link->node());
  });
  // 2. Members: fixed ones are held; the others bring their constraints and far ends.
  for_each_member(set, [&](ZRV2_g_node* member) {
    // A fixed or frozen member is a given of the solve, so its links are not followed from this
    // side.
    if (fixed_or_frozen_public(member)) {
      held_stack.push(member);
      return;
    }
    for_open_links(member, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || mark.is_marked(d)) return;
      // Marked before the next test, so a constraint between two members is judged once, although
      // both of its ends lead here.
      mark.mark(d);
      // A set-internal constraint is dropped together with its far end; curve-length parameter
      // values are the exception and are recorded.
      if (d->is_set_internal_value() != 0 && !zrv2_sets::is_curve_length_parameter_value(d)) return;
      constraint_stack.push(d);
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      // The constraint is already on its stack at this point, so two constraints to one outside
      // line give two constraint records but a single held record.
      if (far == nullptr || far->is_member_of(set) || mark.is_marked(far)) return;
      mark.mark(far);
      if (far->kind() != kGKindStarNode) {
        held_stack.push(far);
        return;
      }
      // A star node is itself an unknown, so the outside ends of its other spokes must be held for
      // it to be placed against. The walk goes one level deep: an end reached here is held
      // whatever its kind.
      solved_stack.push(far);
      for_open_links(far, [&](ZRV2_h_node* spoke_link) {
        ZRV2_g_node* const end = zrv2_walk::far_node(spoke_link);
        ZRV2_d_node* const spoke = zrv2_walk::constraint_of(spoke_link);
        if (end == nullptr || spoke == nullptr || end->is_member_of(set) || mark.is_marked(end)) return;
        mark.mark(end);
        if (!mark.is_marked(spoke)) {
          mark.mark(spoke);
          constraint_stack.push(spoke);
        }
        held_stack.push(end);
      });
    });
  });
  // 3. The members' own radius and help nodes.
  for_each_member(set, [&](ZRV2_g_node* member) {
    // No fixity test is made here, so the values of fixed and frozen members are recorded too,
    // unlike their constraints in step 2.
    for_open_value_links(member, [&](ZRV2_ap_node* link) {
      if (link->node() != nullptr) constraint_stack.push(link->node());
    });
  });
  // 4-5. The set first, then the star nodes; constraints and held nodes from the top of their stacks.
  solved.push_back(set);
  // Reversal by the stacks puts what was found last first: if the set's radius R, a member
  // constraint D and a member's radius M were pushed in that order, the constraint records read M,
  // D, R.
  take_from_top(solved_stack, solved);
  take_from_top(constraint_stack, constraints);
  take_from_top(held_stack, held);
  // The solver works on its own records: without them every attempt would see an empty group.
  adopt_records();
}

// Collection has to come first, since the later steps work on the records it builds.
// `over_determined` is not cleared here, so a second call on the same object would start with the
// flag left by the first.
int ZRV2_scalable_set_subdiagram::solve(int a, int b) {
  collect_nodes();
  remove_inactive_nodes(0);
  compute_size();
  detect_minimise();
  const int result = compute(a, b, 1, 1);
  if (result == 2 || result == 3) return 2;
  if (result == 1) return 1;
  // Only a result of 0 consults the flag: it becomes 0 when over-determination was noted and 1
  // when it was not. Results outside 0 to 3 fall through to 0.
  if (result == 0) return over_determined == 0 ? 1 : 0;
  return 0;
}

// ---- ZRV2_scal_set_occ_subdiagram ----

ZRV2_scal_set_occ_subdiagram::ZRV2_scal_set_occ_subdiagram(ZRV2_g_node* seed_node, ZRV2_manager_globals* context,
                                                           ZRV2_model_statistics* statistics)
    : ZRV2_assembled_subdiagram(seed_node, 0, context, statistics) {}

// Replaces the seed and all three arrays. A null `seed_node` returns early with the arrays
// emptied, but leaves the seed and the solver's records alone.
void ZRV2_scal_set_occ_subdiagram::build_from_constraints(ZRV2_g_node* seed_node, ZRV2_stack<ZRV2_h_node>& links,
                                                          int add_fixed_members) {
  solved.clear();
  constraints.clear();
  held.clear();
  if (seed_node == nullptr) return;
  seed = seed_node;
  solved.push_back(seed_node);
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(seed_node));
  mark.mark(seed_node);
  // Keeps each held node unique and skips the seed, which was marked above, so no geometry is both
  // solved and held.
  auto hold = [&](ZRV2_g_node* g) {
    if (g == nullptr || mark.is_marked(g)) return;
    mark.mark(g);
    held.push_back(g);
  };
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    if (link == nullptr) continue;
    // Constraints are not checked for duplicates, and a link without a node adds none, so a
    // constraint's index can fall behind the index of its link.
    if (link->node() != nullptr) constraints.push_back(link->node());
    if (link->partner != nullptr) hold(link->partner->owner_solving_node());
    if (add_fixed_members == 0) continue;
    ZRV2_g_node* const own = link->owner_node();
    ZRV2_g_node* const set = own != nullptr ? own->containing_set(0) : nullptr;
    if (set == nullptr) continue;
    ZRV2_g_node* sole = nullptr;
    int fixed = 0;
    // Links whose owners share a set repeat this count, but `hold` ignores repeats: three links
    // into a set with two fixed members add two held nodes, not six.
    for_each_member(set, [&](ZRV2_g_node* m) {
      if (is_public(m) && m->fixity == kFixityFixed) {
        ++fixed;
        sole = m;
      }
    });
    if (fixed == 1) {
      hold(sole);
    } else if (fixed > 1) {
      for_each_member(set, [&](ZRV2_g_node* m) {
        if (is_public(m) && m->fixity == kFixityFixed) hold(m);
      });
    }
  }
  adopt_records();
}
