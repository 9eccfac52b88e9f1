// The chain node: building, resolution and the set-up of its placement (the compute pass is in
// chain_g_node_evaluate.cpp).

#include "nodes/geometry/chain_g_node.h"

#include <cmath>

#include "evaluate/chain_detection.h"
#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/end_link_walk.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Answer of find_resolution_method for a chain that can be placed at once; resolve and
// collect_resolution_inputs go on with this value alone, and 0 stands for not yet.
constexpr int kMethodNow = 4;
// Queue levels of mark_resolved.
constexpr int kQueueImmediate = 3;
constexpr int kQueueLevel1 = 1;
constexpr int kQueueNotNow = -1;

// A node without a link list counts as having no active constraint, so loose_end answers false for
// it instead of reading a null list.
int active_count(const ZRV2_g_node* g) { return g->end_links != nullptr ? g->end_links->active_count : 0; }

// An end that is free, has no support mode and exactly one constraint: the chain may go at once.
bool loose_end(ZRV2_g_node* g) {
  return g->effective_fixity() == kFixityFree && g->support_mode() == 0 && active_count(g) == 1;
}

// Entry i in push order (the oldest entry first).
template <class T>
T* pushed(const ZRV2_stack<T>& stack, std::size_t i) {
  // Index 0 of the stack is the newest entry, so the order is turned round: with three entries, i
  // = 0 reads at(2) and i = 2 reads at(0). An index past the end gives null, which build stores as
  // a missing member or link.
  return i < stack.count() ? stack.at(stack.count() - 1 - i) : nullptr;
}

ZRV2_vector_2d position_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}

}  // namespace

ZRV2_chain_g_node::ZRV2_chain_g_node(ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                                     ZRV2_manager_globals* context_record)
    : ZRV2_g_node(nullptr, list, kGKindChain, statistics, context_record, 0, 0, 0, 0) {}

// Slots are filled by position even when an entry is null, because link i must keep joining
// members i and i + 1. The ends register themselves alone, while an inner member registers its
// whole identity cluster, so every node listed in registered has this chain in its own list and
// erase can undo it.
void ZRV2_chain_g_node::build(const ZRV2_stack<ZRV2_d_node>& constraints, const ZRV2_stack<ZRV2_g_node>& nodes) {
  // 1.
  member_count = static_cast<int>(nodes.count());
  members.assign(static_cast<std::size_t>(member_count), nullptr);
  // One link fewer than members: five points need four links. The test keeps an empty chain from
  // turning -1 into a huge unsigned size.
  links_.assign(member_count > 1 ? static_cast<std::size_t>(member_count - 1) : 0u, nullptr);
  // 2.
  for (int i = 0; i < member_count; ++i) {
    ZRV2_g_node* const m = pushed(nodes, static_cast<std::size_t>(i));
    members[static_cast<std::size_t>(i)] = m;
    // The null slot stays in place; complete and find_resolution_method then hold the chain back.
    if (m == nullptr) continue;
    // In a chain of one member the single node is both first and last; it takes this branch once
    // and is registered once.
    if (i == 0 || i == member_count - 1) {
      m->flags |= kChainEndMemberFlag;
      m->add_chain(this);
      registered.push_back(m);
      // A level of -1 means none and never wins. Ends at 5 and 3 give the chain 3, and ends at -1
      // and 4 give it 4.
      if (m->level != -1 && (level == -1 || level > m->level)) level = m->level;
      continue;
    }
    ZRV2_stack<ZRV2_g_node> cluster;
    // Nodes identical to an inner point are placed together with it later, so each of them has to
    // know the chain, not just the member itself.
    m->collect_identity_cluster(cluster, nullptr, 0);
    for (std::size_t k = 0; k < cluster.count(); ++k) {
      cluster.at(k)->flags |= kChainInnerClusterFlag;
      cluster.at(k)->add_chain(this);
      registered.push_back(cluster.at(k));
    }
  }
  // 3.
  for (std::size_t j = 0; j < links_.size(); ++j) links_[j] = pushed(constraints, j);
}

// The record's links become the constraints and its points the nodes; swapping the two would break
// the rule that link i lies between points i and i + 1.
void ZRV2_chain_g_node::take_chain(const zrv2_chain_record& record) { build(record.links, record.points); }

void ZRV2_chain_g_node::erase() {
  // The registered nodes keep no entry for a chain that is gone.
  for (ZRV2_g_node* const g : registered)
    if (g != nullptr) g->remove_chain(this);
  // Cleared after the loop above, which still needs the entries to tell each node that the chain
  // is gone. Entries that forget_node has set to null are passed over there.
  registered.clear();
  members.clear();
  links_.clear();
  member_count = 0;
  ZRV2_g_node::erase();
}

// Entries are set to null and not removed, so the indices still match links_ and member_count
// still equals the size of members. From then on complete answers false, and the chain is neither
// resolved nor evaluated with a hole in it.
void ZRV2_chain_g_node::forget_node(ZRV2_g_node* node) {
  for (ZRV2_g_node*& g : registered)
    if (g == node) g = nullptr;
  for (ZRV2_g_node*& g : members)
    if (g == node) g = nullptr;
}

// An empty chain counts as complete, so callers that read the front or back member test
// member_count separately.
bool ZRV2_chain_g_node::complete() const {
  for (ZRV2_g_node* const m : members)
    if (m == nullptr) return false;
  return true;
}

// The comparison is by node identity, so a node merely coincident with an end gets null. In a
// chain of one member the end is its own other end.
ZRV2_g_node* ZRV2_chain_g_node::other_end(ZRV2_g_node* end) const {
  if (member_count == 0 || end == nullptr) return nullptr;
  if (end == members.front()) return members.back();
  if (end == members.back()) return members.front();
  return nullptr;
}

// ---- Resolution ----

int ZRV2_chain_g_node::find_resolution_method(ZRV2_g_node**, ZRV2_stack<ZRV2_h_node>*, int) {
  // 1.
  if (member_count == 0) return kMethodNow;
  const int n = member_count;
  ZRV2_g_node* const first = members.front();
  ZRV2_g_node* const last = members.back();
  // An end that was erased leaves null here, and the chain cannot go without both ends.
  if (first == nullptr || last == nullptr) return 0;
  // 2. Inner members keep to their neighbours' identity classes.
  for (int j = 1; j + 1 < n; ++j) {
    ZRV2_g_node* const m = members[static_cast<std::size_t>(j)];
    ZRV2_g_node* const previous = members[static_cast<std::size_t>(j - 1)];
    ZRV2_g_node* const next = members[static_cast<std::size_t>(j + 1)];
    if (m == nullptr) return 0;
    ZRV2_stack<ZRV2_h_node> cluster;
    zrv2_collect_cluster_constraints(m, cluster);
    // Each constraint on the inner point's identity cluster must lead to the class of the member
    // before or after it. One that leads elsewhere, such as a distance to a point outside the
    // chain, would be ignored by the closed-form placement, so the chain is refused.
    for (std::size_t k = 0; k < cluster.count(); ++k) {
      ZRV2_g_node* const far = far_node(cluster.at(k));
      if (!same_identity_class(far, previous) && !same_identity_class(far, next)) return 0;
    }
  }
  // 3.
  if (loose_end(first) || loose_end(last)) return kMethodNow;
  // 4.
  if (n > 1) {
    // Each end is tested against its own neighbour in the chain: with four members, the first
    // against members[1] and the last against members[2]. With two members the ends test each
    // other.
    if (first->has_method4_partner(members[1]) != 0) return 0;
    if (last->has_method4_partner(members[static_cast<std::size_t>(n - 2)]) != 0) return 0;
  }
  // 5.
  if (first->in_pending_higher_chain(this) != 0 || last->in_pending_higher_chain(this) != 0) return 0;
  // 6.
  const bool first_supported = first->support_mode() != 0;
  const bool last_supported = last->support_mode() != 0;
  // Both ends supported, or neither, needs no further test. What follows handles the mixed case,
  // where e is the supported end and f the other one.
  if (first_supported == last_supported) return kMethodNow;
  ZRV2_g_node* const e = first_supported ? first : last;
  if (e->support_partner() != nullptr) return kMethodNow;
  ZRV2_g_node* const f = first_supported ? last : first;
  // The member next to f: when the first end is the supported one, f is the last member and its
  // neighbour is n - 2; otherwise f is the first and its neighbour is members[1].
  ZRV2_g_node* const neighbour = n > 1 ? members[static_cast<std::size_t>(first_supported ? n - 2 : 1)] : nullptr;
  // The constraints towards the chain neighbour are left out of the count, since the chain itself
  // deals with them. Beyond those, f may carry at most one equation and must not be fixed, or the
  // chain has to wait.
  return f->count_equations_except(neighbour) <= 1 && !f->is_fixed_direct() ? kMethodNow : 0;
}

// Relies on the method that mark_resolved stored earlier and does not test the chain again. The
// chain is its own single input, so it pushes itself.
int ZRV2_chain_g_node::collect_resolution_inputs(ZRV2_stack<ZRV2_node>& stack) {
  if (resolution_method != kMethodNow) return 0;
  stack.push(this);
  return 1;
}

int ZRV2_chain_g_node::mark_resolved(ZRV2_g_node**, int, int) {
  if (member_count == 0) {
    resolution_method = kMethodNow;
    return kQueueImmediate;
  }
  // Tested afresh on each call and stored, because collect_resolution_inputs reads the stored
  // value later.
  const int method = find_resolution_method();
  resolution_method = method;
  ZRV2_g_node* const first = members.front();
  ZRV2_g_node* const last = members.back();
  // A loose end raises the queue level only when the method is not 0. A chain refused for one of
  // its inner points still answers -1, however loose its ends are.
  const bool loose = (first != nullptr && loose_end(first)) || (last != nullptr && loose_end(last));
  if (method == 0) return kQueueNotNow;
  return loose ? kQueueImmediate : kQueueLevel1;
}

// An empty chain passes -1 as the end of the range and so weighs 0.
double ZRV2_chain_g_node::method_weight() { return zrv2_chain_max_reach(this, 0, member_count - 1); }

// The order matters: the chain moves to the resolved list first, then the inner clusters are
// resolved, then the end-to-end distance is made, and last the ends are settled against it. Making
// the distance after the ends would leave them nothing to be resolved with.
int ZRV2_chain_g_node::resolve(ZRV2_node_list* resolved, ZRV2_node_list* unknown, ZRV2_node_list* kit_constraints) {
  // 1.
  if (find_resolution_method() != kMethodNow) return 0;
  ZRV2_idimension_system* const system = dimension_system();
  // Lists not given by the caller are taken from the system. Without a system they may stay null,
  // which is why the moves below test them.
  if (system != nullptr) {
    if (resolved == nullptr) resolved = &system->resolved_list;
    if (unknown == nullptr) unknown = &system->unknown_list;
    if (kit_constraints == nullptr) kit_constraints = system->kit_made_list;
  }
  // 2.
  set_solve_mark(0);
  set_status(RESOLVED, 0);
  if (resolved != nullptr) move_to_list(resolved, nullptr);
  // The chain draws its number before the inner nodes and ends are resolved below.
  if (system != nullptr) resolve_index = system->take_resolution_number();
  // 3.
  if (member_count == 0) return 1;
  if (!complete()) return 0;
  const int n = member_count;
  // 4.
  for (int j = 1; j + 1 < n; ++j) {
    ZRV2_stack<ZRV2_g_node> cluster;
    members[static_cast<std::size_t>(j)]->collect_identity_cluster(cluster, nullptr, 0);
    // The index is unsigned, so the test and the decrement are joined: the walk goes from count -
    // 1 down to 0 and stops without wrapping round.
    for (std::size_t k = cluster.count(); k-- > 0;) {
      ZRV2_g_node* const g = cluster.at(k);
      g->resolve(resolved, unknown, kit_constraints);
      g->set_solve_mark(-1);
      // Names the chain as the one that places this node; the mark of -1 above goes with it, as
      // for the free ends below.
      g->resolving_owner = this;
    }
  }
  // 5.
  ZRV2_g_node* const a = members.front();
  ZRV2_g_node* const b = members.back();
  // At most one end is treated as free. The last end is asked only when the first is not, so the
  // first wins when both would qualify.
  const bool a_free = a->is_free_chain_end(b) != 0;
  const bool b_free = !a_free && b->is_free_chain_end(a) != 0;
  // 6.
  const ZRV2_vector_2d pa = position_of(a);
  const ZRV2_vector_2d pb = position_of(b);
  const double dx = pb.x - pa.x;
  const double dy = pb.y - pa.y;
  // The distance starts with the value measured now, so ends at (0, 0) and (3, 4) give 5. The
  // compute pass later overwrites it with a value the chain can reach.
  const double d = std::sqrt(dx * dx + dy * dy);
  end_to_end_constraint =
      a->new_constraint(b, DISTANCE, kit_constraints, nullptr, 0, ZRV2_dimension::construct_with_value(DISTANCE, d));
  // 7-8.
  auto settle_end = [&](ZRV2_g_node* end, ZRV2_g_node* other, int& choice, bool free_end) {
    // An end that is not free goes to the unknown list and its choice is left alone. While that
    // choice is -1, the compute pass takes the end where it stands and does not place it.
    if (!free_end) {
      if (unknown != nullptr) end->move_to_list(unknown, nullptr);
      return;
    }
    const int side = end->chain_end_side(other);
    set_solve_mark(side);
    end->resolve(resolved, unknown, kit_constraints);
    // A side below 1 is recorded as choice 0; otherwise the choice is the one the end holds after
    // its resolution. It has to be read before the mark is set to -1 on the next line.
    choice = side < 1 ? 0 : end->solution_choice;
    end->set_solve_mark(-1);
    end->resolving_owner = this;
  };
  settle_end(a, b, first_end_choice, a_free);
  settle_end(b, a, last_end_choice, b_free);
  // 9.
  if (end_to_end_constraint != nullptr) end_to_end_constraint->deactivate_ends();
  // The end-to-end constraint is left with its ends inactive; zrv2_chain_place_end switches them
  // on just for the evaluation of an end.
  return 1;
}

// A chain already on the system's resolved list is not moved. Otherwise the members go first and
// the chain follows, and the system is asked for again after the move.
ZRV2_idimension_system* ZRV2_chain_g_node::chain_system_or_move(ZRV2_node_list* list, int) {
  ZRV2_idimension_system* const system = dimension_system();
  if (system != nullptr && owner_list == &system->resolved_list) return system;
  for (ZRV2_g_node* const m : members)
    if (m != nullptr) m->get_system_or_move(list, 1);
  if (list != nullptr && owner_list != list) move_to_list(list, nullptr);
  return dimension_system();
}

// ---- Rigid collection and the last-chance call ----

ZRV2_g_node* ZRV2_chain_g_node::collection_representative() {
  // An end that the chain places comes first, then the end with the higher level, then the one
  // with the greater root distance; a full tie gives the last end. With levels -1 and 2 the end at
  // level 2 is taken.
  if (member_count == 0) return nullptr;
  ZRV2_g_node* const first = members.front();
  ZRV2_g_node* const last = members.back();
  if (first_end_choice >= 0) return first;
  if (last_end_choice >= 0) return last;
  if (first->level == -1 && last->level == -1) return nullptr;
  if (first->level != last->level) return first->level > last->level ? first : last;
  return first->level_root_distance() > last->level_root_distance() ? first : last;
}

int ZRV2_chain_g_node::visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) {
  if (flag.is_marked(this)) return 1;
  ZRV2_g_node* const representative = collection_representative();
  if (representative == nullptr) return 0;
  // Marked before going on to the representative, so a path that leads back here returns at once.
  flag.mark(this);
  representative->visit_for_collection(flag, stack, seed);
  ZRV2_d_node* const d = end_to_end_constraint;
  ZRV2_h_node* const link = d != nullptr ? d->first_link() : nullptr;
  // The two halves of the end-to-end constraint are touched only while both are inactive, so a
  // direction that is already set is not changed. One half is then activated, the one that belongs
  // to the representative.
  if (link == nullptr || link->partner == nullptr || link->is_active() || link->partner->is_active()) return 1;
  if (link->owner_node() == representative) link->activate();
  else link->partner->activate();
  return 1;
}

int ZRV2_chain_g_node::evaluate_without_end_choices(int pass_flag, int level_) {
  if (end_to_end_constraint != nullptr) end_to_end_constraint->deactivate_ends();
  // With both choices at -1 the evaluation moves neither end, uses no sign and no drag margin, and
  // just tests whether the ends stand within reach before it places the inner points. The choices
  // are put back whatever the result.
  const int saved_first = first_end_choice;
  const int saved_last = last_end_choice;
  first_end_choice = -1;
  last_end_choice = -1;
  evaluate_record record;
  record.second_pass = pass_flag;
  record.choice_permitted = level_;
  record.argument = 0;
  record.reserved = 0;
  record.permit = 1;
  const int result = evaluate_constraints(record);
  first_end_choice = saved_first;
  last_end_choice = saved_last;
  return result;
}

// ---- Reach ----

namespace {

double link_value(ZRV2_d_node* d) {
  if (d == nullptr) return 0.0;
  ZRV2_dimension_data* const data = d->dimension_data();
  if (data == nullptr) return 0.0;
  ZRV2_h_node* const link = d->first_link();
  ZRV2_g_node* const end = link != nullptr ? link->owner_node() : nullptr;
  // The absolute value is used because the reach sums need lengths, whatever sign the dimension
  // carries. The value is read in the context of the node at the first link, or a null context
  // when there is none.
  return std::fabs(data->value(end != nullptr ? end->context : nullptr));
}

}  // namespace

// The range is cut to the links that exist, so a negative start counts as 0. With links 2, 3 and
// 4, the range 0 to 2 gives 5.
double zrv2_chain_max_reach(ZRV2_chain_g_node* chain, int s, int e) {
  if (chain == nullptr) return 0.0;
  double sum = 0.0;
  const int count = static_cast<int>(chain->links_.size());
  for (int i = s < 0 ? 0 : s; i < e && i < count; ++i) sum += link_value(chain->links_[static_cast<std::size_t>(i)]);
  return sum;
}

// The longest link has to be folded back by all the others. Links 10, 3 and 2 give 20 - 15 = 5, so
// the ends cannot come closer than 5; links 3, 4 and 5 give 10 - 12, which is cut to 0, so the
// path can close on itself.
double zrv2_chain_min_reach(ZRV2_chain_g_node* chain, int s, int e) {
  if (chain == nullptr) return 0.0;
  double sum = 0.0;
  double largest = 0.0;
  const int count = static_cast<int>(chain->links_.size());
  for (int i = s < 0 ? 0 : s; i < e && i < count; ++i) {
    const double v = link_value(chain->links_[static_cast<std::size_t>(i)]);
    sum += v;
    if (v > largest) largest = v;
  }
  const double reach = 2.0 * largest - sum;
  return reach > 0.0 ? reach : 0.0;
}
