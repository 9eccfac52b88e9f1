// The manager's re-partitioning driver and the merging, queueing and packing operations around it,
// with the whole-system moves of the dimension system that they use.

#include <memory>

#include "evaluate/copy_array.h"
#include "evaluate/dimension_system.h"
#include "numeric/evaluation_call_memory.h"
#include "evaluate/repartition.h"
#include "nodes/constraints/f_node.h"
#include "nodes/d_node.h"
#include "foundation/containers/flag.h"
#include "geometry/queries/abort_poll.h"
#include "graph/prune_list_preparation.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv_enums.h"

namespace {

// The reset of re-partitioning and merging: f nodes kept, the cache dropped when one is held (or
// always with `force`), resolved marks, evaluation kind, request and change notes cleared.
void reset_for_partitioning(ZRV2_idimension_system* system, int force) {
  if (system == nullptr) return;
  // The cache goes first, then everything worked out from the system's lists is marked stale,
  // because the callers go on to move nodes in or out of the system.
  if (system->cache_state != 0 || force != 0) zrv2_drop_cached_results(system);
  system->forget_incremental_state(1);
  system->evaluation_kind = 0;
  if (system->evaluation_request != nullptr) system->evaluation_request->clear();
  system->balance_valid = 0;
  system->change_state = 4;
  system->freedoms_valid = 0;
}

// Holds the context's pass switch (the word after the mark-bit pool) on for a scope.
class scoped_pass_switch {
 public:
  // Copying is deleted below because a second object would switch the same word off again,
  // possibly while the first scope is still running.
  explicit scoped_pass_switch(ZRV2_manager_globals* context) : word_(&context->pass_switch) { zrv2_switch_on(word_); }
  ~scoped_pass_switch() { zrv2_switch_off(word_); }
  scoped_pass_switch(const scoped_pass_switch&) = delete;
  scoped_pass_switch& operator=(const scoped_pass_switch&) = delete;

 private:
  int* word_;
};

// Clears a bit and the order word of every member of a list (geometry lists deeply, with their
// help points).
void clear_list_marks(ZRV2_node_list& list, std::uint32_t bit) {
  // Members and help points are reached by recursion, so a node nested inside a set loses its mark
  // along with the set. Every node visited gets order number 0, whether or not it carried the bit.
  ZRV2_node* node = list.head;
  if (node == nullptr) return;
  do {
    node->mark_word &= ~bit;
    node->order_number = 0;
    if (ZRV2_s_node* const s = node->as_s_node()) {
      if (ZRV2_node_list* members = s->member_list()) clear_list_marks(*members, bit);
      if (ZRV2_node_list* help = s->help_point_list()) clear_list_marks(*help, bit);
    }
    node = node->next;
  } while (node != list.head);
}

// The flag's bit goes back to the pool after a pass, so a mark left on any list would be read as
// set by the next user of that bit. A node list added to the system that a flood can reach belongs
// in this array too.
void clear_system_marks(ZRV2_idimension_system* system, std::uint32_t bit) {
  ZRV2_node_list* lists[] = {&system->unknown_list,
                             &system->level_1_list,
                             &system->resolved_list,
                             &system->unresolved_list,
                             &system->unresolvable_list,
                             &system->chain_list,
                             &system->d_list,
                             &system->internal_d_list,
                             &system->set_aside_d_list,
                             &system->set_aside_internal_d_list,
                             &system->r_list,
                             &system->internal_r_list,
                             &system->e_list,
                             &system->internal_e_list,
                             &system->f_list};
  for (ZRV2_node_list* list : lists) clear_list_marks(*list, bit);
}

// Decides which nodes may not start a group in the first flood. A shareable line joins the groups
// that reach it, and one that no group marks is left for the second flood.
bool shareable_or_marked(ZRV2_g_node* g, const ZRV2_flag& mark) {
  return mark.is_marked(g) || zrv2_is_partition_shareable(g);
}

// True for a partition copy with nothing attached to it any more.
bool is_stripped_copy(ZRV2_g_node* g) {
  // A node that represents itself is an original, not a copy, and is never dropped here.
  if (g->get_representative() == g) return false;
  if (g->end_links != nullptr && g->end_links->total_count > 0) return false;
  if (g->r_links != nullptr && g->r_links->total_count > 0) return false;
  if (g->help_points != nullptr && g->help_points->head != nullptr) return false;
  const zrv2_pointer_set* set = g->dependencies;
  return set == nullptr || (set->constraint_count == 0 && set->attached_count == 0 && set->base_node == nullptr);
}

// The copies are gathered first and erased afterwards, because erasing would change the list while
// it is being walked. Marked nodes are kept, as they were gathered during this pass.
void drop_stripped_copies(ZRV2_idimension_system* root, const ZRV2_flag& mark) {
  ZRV2_stack<ZRV2_g_node> stripped;
  root->unknown_list.for_each_flat([&](ZRV2_g_node* g) {
    if (!mark.is_marked(g) && is_stripped_copy(g)) stripped.push(g);
  });
  while (ZRV2_g_node* g = stripped.pop()) g->erase();
}

}  // namespace

// ---- Whole-system moves ----

void ZRV2_idimension_system::absorb(ZRV2_idimension_system* source) {
  // Only these five lists move. The callers here reset the source beforehand and delete it
  // afterwards, so whatever should survive must be in one of the five by then.
  if (source == nullptr || source == this) return;
  source->unknown_list.transfer_all(&unknown_list);
  source->d_list.transfer_all(&d_list);
  source->r_list.transfer_all(&r_list);
  source->e_list.transfer_all(&e_list);
  source->f_list.transfer_all(&f_list);
}

// Spreads this system's five lists over the targets by the order number of each node. The driver
// counts partitions from 1, so number 1 belongs to targets[0]. The targets must not be null, as
// their lists are taken without a check.
void ZRV2_idimension_system::distribute_by_partition(ZRV2_idimension_system* const* targets, int count,
                                                     std::uint32_t mark_bit) {
  if (targets == nullptr || count <= 0) return;
  auto lists = std::make_unique<ZRV2_partition_lists[]>(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    ZRV2_idimension_system* t = targets[i];
    lists[i].geometry = &t->unknown_list;
    lists[i].dimension = &t->d_list;
    lists[i].radius = &t->r_list;
    lists[i].equation = &t->e_list;
    lists[i].curve_function = &t->f_list;
  }
  zrv2_redistribute_by_order(&unknown_list, kRoleGeometry, lists.get(), count, mark_bit);
  zrv2_redistribute_by_order(&d_list, kRoleDimension, lists.get(), count, mark_bit);
  zrv2_redistribute_by_order(&r_list, kRoleRadius, lists.get(), count, mark_bit);
  zrv2_redistribute_by_order(&e_list, kRoleEquation, lists.get(), count, mark_bit);
  zrv2_redistribute_by_order(&f_list, kRoleCurveFunction, lists.get(), count, mark_bit);
}

// ---- Queue, capacity, new systems ----

void ZRV2_manager::queue_for_repartition(ZRV2_idimension_system* system) {
  // A system may stand in the queue only once, since re-partitioning deletes each system it takes
  // out and a second entry would point to freed memory. The root is refused because every pass
  // includes it anyway.
  if (system == nullptr || system == root_system || is_queued(system)) return;
  repartition_queue.push(system);
}

// While the total number of systems stays within kFewSystems the capacity is 1, so nearly every
// group opens a partition of its own. Beyond that the context's maximum size applies and groups
// start to share partitions.
int ZRV2_manager::partition_capacity(int systems_to_add) const {
  const int count = systems != nullptr ? systems->count() : 0;
  if (systems_to_add <= kFewSystems && count + systems_to_add <= kFewSystems) return 1;
  return zrv2_max_partition_size(context);
}

// Asks for the option to be on and for no provider that takes over evaluation. This is the wish
// only; the partitioning member holds the state in force until repartition brings the two
// together.
bool ZRV2_manager::partitioning_wanted() const {
  if (context == nullptr || context->partitioning == 0) return false;
  return context->provider == nullptr || !context->provider->takes_over_evaluation();
}

bool ZRV2_manager::needs_repartition() const {
  if (partitioning == 0) return false;
  return !repartition_queue.empty() || (root_system != nullptr && !root_system->is_empty());
}

// With partitioning off, or without a list or root, the caller gets the root system back and
// nothing is created.
ZRV2_idimension_system* ZRV2_manager::new_system() {
  if (partitioning == 0 || systems == nullptr || root_system == nullptr) return root_system;
  auto* system = new ZRV2_idimension_system(this);
  system->owner_list = systems;
  system->link_before(root_system);
  // In a ring, linking before the head means joining at the end. Moving the head puts the new
  // system in front, so the root stays last and root->prev is the newest partition, which
  // repartition_root relies on.
  if (systems->head == root_system) systems->head = system;
  system->statistics.solve_state.set_phase(0);
  // An observer of the root system's over-definition passes watches its partitions' passes too.
  system->prune_observer = root_system->prune_observer;
  return system;
}

void ZRV2_manager::collapse_partition_copies(ZRV2_idimension_system* system) { zrv2_collapse_partition_copies(system); }

// ---- Merging ----

ZRV2_idimension_system* ZRV2_manager::merge_partitions(int* merged) {
  int any = 0;
  if (root_system != nullptr && systems != nullptr) {
    // The systems are collected before any is merged, because delete_system would disturb a walk
    // over the same ring.
    ZRV2_stack<ZRV2_idimension_system> others;
    ZRV2_node* node = systems->head;
    if (node != nullptr) {
      do {
        if (node != root_system) others.push(static_cast<ZRV2_idimension_system*>(node));
        node = node->next;
      } while (node != systems->head);
    }
    for (std::size_t i = others.count(); i-- > 0;) {  // list order
      ZRV2_idimension_system* other = others.at(i);
      // The root is reset only when a first partition is really there to merge; with nothing to
      // merge it keeps its cached results.
      if (any == 0) reset_for_partitioning(root_system, 0);
      reset_for_partitioning(other, 0);
      root_system->absorb(other);
      delete_system(other);
      any = 1;
    }
    if (any != 0) collapse_partition_copies(root_system);
  }
  if (merged != nullptr) *merged = any;
  return root_system;
}

ZRV2_idimension_system* ZRV2_manager::merge_systems(ZRV2_idimension_system* a, ZRV2_idimension_system* b,
                                                    ZRV2_idimension_system* c, ZRV2_idimension_system* d, int* merged) {
  // A system of another manager is never merged: its manager keeps its own records of it.
  for (const ZRV2_idimension_system* s : {a, b, c, d})
    if (s != nullptr && s->manager != this) {
      if (merged != nullptr) *merged = 0;
      return nullptr;
    }
  // Without partitioning nothing is merged: A is returned as it came and *merged is 0.
  if (partitioning == 0) {
    if (merged != nullptr) *merged = 0;
    return a;
  }
  ZRV2_idimension_system* target = a;
  // For example, with A = P, B = Q and C = the root, the root becomes the target, C becomes P, and
  // both Q and P are absorbed into it.
  if (root_system != nullptr && a != root_system) {
    // The root is never merged away: it becomes the target and A takes its place.
    if (b == root_system) {
      target = b;
      b = a;
    } else if (c == root_system) {
      target = c;
      c = a;
    } else if (d == root_system) {
      target = d;
      d = a;
    }
  }
  int target_reset = 0;
  int any = 0;
  // The target is reset once, before the first source arrives, and the force value of that first
  // merge decides whether its cache is dropped regardless of state. The source is deleted here, so
  // the caller's pointer to it is dead afterwards.
  auto merge_in = [&](ZRV2_idimension_system* source, int force) {
    if (target_reset == 0) {
      reset_for_partitioning(target, force);
      target_reset = 1;
    }
    reset_for_partitioning(source, 0);
    target->absorb(source);
    delete_system(source);
    any = 1;
  };
  if (target != nullptr) {
    // The comparisons keep a system that was passed twice from being absorbed again after its
    // deletion; only the pointer values are compared.
    if (b != nullptr && b != target) merge_in(b, 1);
    if (c != nullptr && c != target && c != b) merge_in(c, 0);
    if (d != nullptr && d != target && d != b && d != c) merge_in(d, 0);
    if (any != 0) {
      collapse_partition_copies(target);
      // The merged system has to be divided anew. If the target is the root the call does nothing,
      // and needs_repartition sees the root's content instead.
      queue_for_repartition(target);
    }
  }
  if (merged != nullptr) *merged = any;
  return target;
}

// ---- Re-partitioning ----

int ZRV2_manager::repartition() {
  // The result is 1 when a pass over the root was begun, even one stopped by an abort, and 0 when
  // there was nothing to do or partitioning is off.
  int result = 0;
  if (root_system == nullptr || systems == nullptr || context == nullptr) return 0;
  // 1.
  const bool wanted = partitioning_wanted();
  // When partitioning is switched off, all partitions are folded into the root before the state
  // changes. When it is switched on, only the state changes, and the pass below divides what the
  // root holds.
  if (partitioning != 0 && !wanted) {
    merge_partitions(nullptr);
    partitioning = 0;
  } else if (partitioning == 0 && wanted) {
    partitioning = 1;
  }
  if (partitioning != 0) result = repartition_root();
  // 14.
  if (partition_statistics != 0) record_partition_statistics();
  return result;
}

int ZRV2_manager::repartition_root() {
  ZRV2_idimension_system* root = root_system;
  // 2.
  if (repartition_queue.empty() && root->is_empty()) return 0;
  // 3.
  reset_for_partitioning(root, 0);
  // Only queued systems are taken apart. Other partitions keep their nodes, apart from the newest
  // one, which may receive more further down.
  while (ZRV2_idimension_system* queued = repartition_queue.pop()) {
    reset_for_partitioning(queued, 0);
    root->absorb(queued);
    delete_system(queued);
  }
  collapse_partition_copies(root);
  // The root's lists are prepared as for the over-definition pass; the kit-made list is emptied first
  // and receives the rebuilt kit-made constraints.
  if (root->kit_made_list == &root->internal_d_list)
    zrv2_prepare_prune_lists(&root->unknown_list, &root->internal_d_list, kPruneListsFirst, 1);
  else zrv2_erase_all_members(root->kit_made_list);
  zrv2_link_fixed_bisector_lines(root);
  // 4.
  if (zrv2_poll_abort_by_option(context, 0) != 0) return 1;
  // 5.
  ZRV2_idimension_system* previous = nullptr;
  // d is the number of the partition being filled and c the geometry counted into it. Starting
  // with d = 0 and c = 1 means that at capacity 1 the first group with geometry exceeds it and
  // opens partition 1.
  std::int32_t d = 0;
  std::int32_t c = 1;
  if (systems->count() > 1) {
    // The newest partition is offered as number 1 and filled further, with the geometry it already
    // holds counted against the capacity.
    previous = static_cast<ZRV2_idimension_system*>(root->prev);
    d = 1;
    c = zrv2_count_partition_geometry(previous);
  }
  int previous_receives = 0;
  std::unique_ptr<ZRV2_idimension_system*[]> targets;
  std::int32_t target_count = 0;
  {
    scoped_pass_switch pass(context);
    // 6.
    ZRV2_auto_flag mark(&context->flag_pool);
    // These stacks hold the all-fixed groups, whose partition number is known only after all other
    // groups are packed.
    ZRV2_stack<ZRV2_node> fixed_geometry, fixed_values, fixed_parameters, fixed_requests;
    // Puts a group of l geometries into the current partition or opens the next one; earlier
    // partitions are not tried again. With capacity 10 and c = 4, a group of 5 fits and makes c =
    // 9; a following group of 3 would make 12, so d goes up and c becomes 3. A group larger than
    // the capacity is never split.
    auto pack = [&](std::int32_t l) {
      const std::int32_t m = partition_capacity(d + 1);
      if (l + c > m) {
        ++d;
        c = 0;
      }
      c += l;
      if (d == 1 && previous != nullptr) previous_receives = 1;
      return d;
    };
    // 7. The collector ends with the step: what it remembers of the lines it met must not outlive
    // the copies erased next.
    ZRV2_node* node = root->unknown_list.head;
    if (ZRV2_part_associated first(mark); node != nullptr) {
      do {
        auto* g = static_cast<ZRV2_g_node*>(node);
        if (!shareable_or_marked(g, mark)) {
          first.start_from_geometry(g);
          std::int32_t h = -1;
          if (first.all_fixed != 0) {
            // These copies must come before zrv2_assign_partition is given -1, since nodes already
            // numbered -1 are left out of them.
            first.copy_geometry_to(fixed_geometry);
            first.copy_value_nodes_to(fixed_values);
            first.copy_parameter_nodes_to(fixed_parameters);
          } else {
            h = pack(static_cast<std::int32_t>(first.geometry.count()));
          }
          zrv2_assign_partition(this, first, h, first.all_fixed == 0 ? 1 : 0, 0);
        }
        node = node->next;
      } while (node != root->unknown_list.head);
    }
    // A partition copy that came back with a queued system and gave all its links to the new copies
    // of this pass stands for nothing: it is dropped rather than kept in a fixed-only system.
    drop_stripped_copies(root, mark);
    // 8.
    ZRV2_all_associated second(mark);
    node = root->unknown_list.head;
    if (node != nullptr) {
      do {
        auto* g = static_cast<ZRV2_g_node*>(node);
        // What is still unmarked was not kept by any group of the first flood, shareable lines
        // above all. This collector expands through them, and its groups go to the fixed stacks
        // without a test of all_fixed.
        if (!mark.is_marked(g)) {
          second.start_from_geometry(g);
          second.copy_geometry_to(fixed_geometry);
          second.copy_value_nodes_to(fixed_values);
          second.copy_parameter_nodes_to(fixed_parameters);
          second.set_order_numbers(-1);
        }
        node = node->next;
      } while (node != root->unknown_list.head);
    }
    // 9.
    node = root->e_list.head;
    if (node != nullptr) {
      do {
        auto* e = static_cast<ZRV2_v_node*>(node);
        // Equations that no geometry flood reached start groups of their own. One without any
        // geometry counts as 0 and so does not use up capacity.
        if (!mark.is_marked(e)) {
          second.start_from_value_node(e);
          second.set_order_numbers(pack(static_cast<std::int32_t>(second.geometry.count())));
        }
        node = node->next;
      } while (node != root->e_list.head);
    }
    // 10.
    node = root->f_list.head;
    // An f node follows the constraint it refers to. This has to come after the floods, when the
    // constraints have their numbers, and before the next step, which replaces the -1 that marks a
    // fixed target.
    if (node != nullptr) {
      do {
        mark.mark(node);
        ZRV2_node* target = zrv2_f_node_target(node);
        if (target != nullptr) {
          if (target->order_number == -1) fixed_requests.push(node);
          else node->order_number = target->order_number;
        }
        node = node->next;
      } while (node != root->f_list.head);
    }
    // 11.
    if (!fixed_geometry.empty()) {
      ++d;
      ZRV2_stack<ZRV2_node>* fixed[] = {&fixed_geometry, &fixed_values, &fixed_parameters, &fixed_requests};
      for (ZRV2_stack<ZRV2_node>* stack : fixed)
        for (std::size_t i = 0; i < stack->count(); ++i) stack->at(i)->order_number = d;
    }
    // 12.
    if (d > 0) {
      // d is both the highest number given and the number of targets, with number n held at
      // targets[n - 1].
      target_count = d;
      targets = std::make_unique<ZRV2_idimension_system*[]>(static_cast<std::size_t>(d));
      if (previous != nullptr) {
        // The newest partition always takes the first place so that the numbers fit, but it is
        // reset only if a group was packed into it; otherwise it keeps its results.
        if (previous_receives != 0) reset_for_partitioning(previous, 0);
        targets[0] = previous;
      } else {
        targets[0] = new_system();
      }
      for (std::int32_t i = 1; i < d; ++i) targets[i] = new_system();
      root->distribute_by_partition(targets.get(), d, mark.bit());
    }
    // Whatever the floods reached outside the distributed lists (kit-made constraints, help points
    // left behind) gives its mark and number back before the bit is released.
    clear_system_marks(root, mark.bit());
    // Nodes carry their marks along when they are moved, so the targets are cleared as well as the
    // root.
    for (std::int32_t i = 0; i < target_count; ++i) clear_system_marks(targets[i], mark.bit());
  }
  zrv2_collapse_partition_copies(targets.get(), target_count);
  // 13.
  if (root->kit_made_list != nullptr && root->kit_made_list->head != nullptr) reset_for_partitioning(root, 1);
  return 1;
}

// The cast is unchecked, so only members of an f_list may be passed. A null result means there is
// no constraint to follow, and the driver then leaves the node's number as it is.
ZRV2_node* zrv2_f_node_target(ZRV2_node* f_node) {
  return f_node != nullptr ? static_cast<ZRV2_f_node*>(f_node)->constraint : nullptr;
}
