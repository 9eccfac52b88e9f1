// The whole-partition redundancy passes over the equal-distance groups that run first in the tail's
// redundancy frame: relations repeated between chains of equal-distance offsets, tangencies and equal
// radii implied by a member from a circle's centre, and equal radii repeated across tangency
// components. Each releases PRUNED, records what it releases on the frame's released stack with the
// frame mark, and leaves every mark, label and switch it took as it found it.

#include "prune/equal_group_relation_passes.h"

#include <cstdint>
#include <vector>

#include "evaluate/dimension_system.h"
#include "graph/geometry_predicates.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/node_reads.h"
#include "prune/equal_distance_common.h"
#include "prune/recursion_budget_level.h"
#include "prune/redundancy_neighbour_passes.h"
#include "sets/small_ptr_array.h"

using namespace zrv2_eqd;
using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// One level of the chain and component walks; a chain is at most as long as the members it meets.
constexpr std::int32_t kChainWalkBudget = 40;

using zrv2_node_reads::system_of;

// Every member of a group node, in list order.
template <class F>
void for_each_member(ZRV2_g_node* group, F&& f) {
  ZRV2_equal_size* const size = group != nullptr && group->as_equal_size() != nullptr
                                    ? static_cast<ZRV2_equal_size*>(group->as_equal_size())
                                    : nullptr;
  // A null group, or one that is not an equal-size node, counts as having no members, so callers
  // can pass whatever the stack holds.
  if (size == nullptr) return;
  const int bound = size->member_count();
  ZRV2_hes_node* link = size->first_member_link();
  // The walk stops at the member count as well as at the end of the list. The next link is read
  // only after f returns, so f must leave the current link in place; the callers below release
  // relations between members' ends, after collecting them, and do not release the member being
  // visited.
  for (int n = 0; link != nullptr && n < bound; ++n, link = size->next_member_link(link))
    if (ZRV2_d_node* const m = link->member(); m != nullptr) f(static_cast<ZRV2_d_node*>(m));
}

// Every member of every group, groups in stack order.
template <class F>
void for_each_member(ZRV2_stack<ZRV2_g_node>& groups, F&& f) {
  for (std::size_t i = 0; i < groups.count(); ++i) for_each_member(groups.at(i), f);
}

// One class for two nodes, either way round: the first's class is positive and equal to the second's.
bool share_class(ZRV2_g_node* a, ZRV2_g_node* b) { return a != nullptr && b != nullptr && (a == b || one_class(a, b)); }

ZRV2_g_node* owner_of(ZRV2_h_node* link) { return link != nullptr ? link->owner_node() : nullptr; }

// A relation released by a group pass: on the frame's released stack and under the frame mark.
void record_released(ZRV2_d_node* d, ZRV2_stack<ZRV2_d_node>& released, ZRV2_flag& frame) {
  // Every release in this file goes through here, so the stack and the frame mark cover the same
  // relations, including those whose release status was not 1.
  released.push(d);
  frame.mark(d);
}

// Installs a collector on the dimension system for one mirror-pruning run and puts the previous one
// back however the run ends.
class CollectorScope {
 public:
  CollectorScope(ZRV2_idimension_system* system, ZRV2_stack<ZRV2_d_node>* collector) : system_(system) {
    // With no dimension system there is nothing to install, and the destructor makes the same
    // test, so the scope then does nothing.
    if (system_ == nullptr) return;
    saved_ = system_->prune_collector();
    system_->set_prune_collector(collector);
  }
  ~CollectorScope() {
    if (system_ != nullptr) system_->set_prune_collector(saved_);
  }
  // A copy would put the saved collector back a second time, possibly after another run had
  // installed its own.
  CollectorScope(const CollectorScope&) = delete;
  CollectorScope& operator=(const CollectorScope&) = delete;

 private:
  ZRV2_idimension_system* system_;
  ZRV2_stack<ZRV2_d_node>* saved_ = nullptr;
};

// The order-word switch of the kit context, on for one scope.
class OrderWordSwitch {
 public:
  // Both passes that use order_number as scratch space hold this switch while they write it, and
  // set the words back to 0 before the scope ends.
  explicit OrderWordSwitch(ZRV2_manager_globals* context) : context_(context) {
    if (context_ != nullptr) zrv2_switch_on(&context_->pass_switch);
  }
  ~OrderWordSwitch() {
    if (context_ != nullptr) zrv2_switch_off(&context_->pass_switch);
  }
  OrderWordSwitch(const OrderWordSwitch&) = delete;
  OrderWordSwitch& operator=(const OrderWordSwitch&) = delete;

 private:
  ZRV2_manager_globals* context_;
};

// A bit of 0 means that no flag was obtained; marks made with it would tell nothing apart, so the
// callers give up instead.
bool usable(const ZRV2_flag& f) { return f.bit() != 0; }

// Depth-first walk over the members of all the groups: each unmarked member with an end in x's
// class joins the chain, and the walk goes on from its other end. With members A-B and B-C in
// different groups, a start at A takes A-B, then from B takes B-C, then finds nothing new at C.
void collect_chain_from(ZRV2_stack<ZRV2_g_node>& groups, ZRV2_g_node* x, ZRV2_stack<ZRV2_d_node>& result,
                        ZRV2_flag& flag, ZRV2_idimension_system* system) {
  // When the budget runs out only this branch stops; the members already pushed stay in the
  // result, so the chain may be shorter than the full one but holds no wrong member.
  ZRV2_recursion_budget_level level(system, kChainWalkBudget);
  if (!level.ok() || x == nullptr) return;
  for (std::size_t i = 0; i < groups.count(); ++i) {
    for_each_member(groups.at(i), [&](ZRV2_d_node* d) {
      if (flag.is_marked(d)) return;
      ZRV2_g_node* const a = d->first_end_node();
      ZRV2_g_node* const b = d->second_end_node();
      if (a == nullptr || b == nullptr || is_point(a) || is_point(b)) return;
      // Two circles count as offsets of each other only when they share a centre; the distance
      // between other circles does not carry a relation along the chain.
      if (is_circle(a) && is_circle(b) && !concentric(a, b)) return;
      ZRV2_geometry* const ga = a->geometry_object();
      ZRV2_geometry* const gb = b->geometry_object();
      // When both geometries report reference kind 3, they belong to one chain only if their
      // offset roots are the same node.
      if (ga != nullptr && gb != nullptr && ga->reference_kind() == 3 && gb->reference_kind() == 3 &&
          a->get_offset_root() != b->get_offset_root())
        return;
      // If x shares a class with both ends, the first end wins and the walk goes on from the
      // second.
      const bool from_a = share_class(x, a);
      if (!from_a && !share_class(x, b)) return;
      result.push(d);
      // The mark is set before the recursion, so a closed ring of members such as A-B, B-C, C-A is
      // walked once and the recursion ends.
      flag.mark(d);
      collect_chain_from(groups, from_a ? b : a, result, flag, system);
    });
  }
}

// Marks (with `mark`) the identity groups of both ends of each chain member.
void mark_chain_ends(ZRV2_stack<ZRV2_d_node>& chain, ZRV2_flag& mark) {
  // Whole identity groups are marked, not just the end nodes, so a later test on the far node of a
  // link succeeds for any node of the same class.
  for (std::size_t i = 0; i < chain.count(); ++i) {
    ZRV2_d_node* const d = chain.at(i);
    if (ZRV2_g_node* const a = d->first_end_node()) a->mark_identity_group(mark, nullptr, nullptr);
    if (ZRV2_g_node* const b = d->second_end_node()) b->mark_identity_group(mark, nullptr, nullptr);
  }
}
// Undoes mark_chain_ends for the same chain, which lets one flag serve for several chains in turn.
void unmark_chain_ends(ZRV2_stack<ZRV2_d_node>& chain, ZRV2_flag& mark) {
  for (std::size_t i = 0; i < chain.count(); ++i) {
    ZRV2_d_node* const d = chain.at(i);
    if (ZRV2_g_node* const a = d->first_end_node()) a->unmark_identity_group(mark, nullptr);
    if (ZRV2_g_node* const b = d->second_end_node()) b->unmark_identity_group(mark, nullptr);
  }
}

}  // namespace

// ---- chains of offsets ----

void zrv2_collect_offset_chain(ZRV2_stack<ZRV2_g_node>& groups, ZRV2_g_node* x, ZRV2_stack<ZRV2_d_node>& result,
                               ZRV2_flag& flag) {
  // Members already carrying the flag are passed over, and those taken keep it afterwards. Callers
  // use this to keep a member out of a second chain, and must clear the flag themselves when they
  // only want to look.
  if (x == nullptr || !usable(flag)) return;
  collect_chain_from(groups, x, result, flag, system_of(x));
}

// Gathers the links in x's cluster that may be compared between chains. The offset pass hands in
// the relations already dealt with as skip_1, the ends of all group members as required and the
// members already in a chain as skip_2, so a member does not come back as a relation between
// chains.
void zrv2_collect_chain_relations(ZRV2_g_node* x, ZRV2_stack<ZRV2_h_node>& result, ZRV2_flag& skip_1,
                                  ZRV2_flag& required, ZRV2_flag& skip_2) {
  if (x == nullptr) return;
  ZRV2_stack<ZRV2_h_node> cluster;
  zrv2_collect_cluster_constraints(x, cluster);
  // In the order collected: the stack read from its bottom.
  for (std::size_t i = cluster.count(); i-- > 0;) {
    ZRV2_h_node* const link = cluster.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || skip_1.is_marked(d) || skip_2.is_marked(d)) continue;
    if (!required.is_marked(far_node(link))) continue;
    // Constraints that merge nodes and those that carry a value are left out, since neither is a
    // plain relation that a twin on a parallel chain could replace.
    if (d->is_merging_constraint() != 0 || zrv2_is_valued_kind(d->kind) != 0) continue;
    if (d->kind == PERPENDICULAR || d->kind == EQUAL_RADIUS || d->kind == PARAMETER_VALUE) continue;
    result.push(link);
  }
}

// Tells whether two links state one kind of relation between two different pairs of nodes. A1-B1
// and A2-B2 of one kind qualify; A-B1 and A-B2 do not, because they share A's class. Owner is
// compared with owner and far end with far end, so both links must be seen from the same chain.
bool zrv2_same_relation_between_chains(ZRV2_h_node* w, ZRV2_h_node* v) {
  ZRV2_d_node* const dw = constraint_of(w);
  ZRV2_d_node* const dv = constraint_of(v);
  if (dw == nullptr || dv == nullptr || dw->kind != dv->kind) return false;
  ZRV2_g_node* const ow = owner_of(w);
  ZRV2_g_node* const fw = far_node(w);
  ZRV2_g_node* const ov = owner_of(v);
  ZRV2_g_node* const fv = far_node(v);
  if (ow == nullptr || fw == nullptr || ov == nullptr || fv == nullptr) return false;
  for (ZRV2_g_node* a : {ow, fw})
    for (ZRV2_g_node* b : {ov, fv})
      if (share_class(a, b)) return false;
  // A line matches a line and a circle a circle; nodes of different kinds still match when they
  // come from one offset root.
  const auto alike = [](ZRV2_g_node* a, ZRV2_g_node* b) {
    return kind_or_none(a) == kind_or_none(b) || ZRV2_g_node::same_offset_root(a, b);
  };
  return alike(ow, ov) && alike(fw, fv);
}

// Picks which of two matching relations goes. Returns 0, leaving both outputs untouched, when
// neither may be taken for the other.
int zrv2_choose_relation_to_release(ZRV2_h_node* w, ZRV2_h_node* v, ZRV2_d_node** released, ZRV2_d_node** kept) {
  ZRV2_d_node* const dw = constraint_of(w);
  ZRV2_d_node* const dv = constraint_of(v);
  ZRV2_g_node* const ow = owner_of(w);
  ZRV2_g_node* const fw = far_node(w);
  ZRV2_g_node* const ov = owner_of(v);
  ZRV2_g_node* const fv = far_node(v);
  if (dw == nullptr || dv == nullptr || released == nullptr || kept == nullptr) return 0;
  // A circle can stand in only for a concentric one, since only then does the offset between them
  // carry the relation over. The next test asks the same of the far ends.
  if ((is_circle(ow) || is_circle(ov)) && !concentric(ow, ov)) return 0;
  if ((is_circle(fw) || is_circle(fv)) && !concentric(fw, fv)) return 0;
  const bool held_w = dw->test_flag(ZRV2_d_node::kHeld);
  const bool held_v = dv->test_flag(ZRV2_d_node::kHeld);
  // A held relation must stay, so a pair of two held ones has nothing to give up.
  if (held_w && held_v) return 0;
  bool release_w = false;
  if (held_w != held_v) {
    // Exactly one of the two is held here: if it is v then w goes, otherwise v goes.
    release_w = held_v;
  } else {
    const auto offsets = [](ZRV2_g_node* a, ZRV2_g_node* b) {
      return (a != nullptr && a->is_offset_g_node() != 0 ? 1 : 0) +
             (b != nullptr && b->is_offset_g_node() != 0 ? 1 : 0);
    };
    // The relation with more offset ends goes, which keeps the one nearer to the base geometry.
    // With 2 offset ends on w and 1 on v, w goes; with 1 on each the test fails and v goes.
    release_w = offsets(fw, ow) > offsets(ov, fv);
  }
  *released = release_w ? dw : dv;
  *kept = release_w ? dv : dw;
  return 1;
}

// Works in two phases: it first pairs up repeated relations without changing the graph, then
// releases one of each pair and runs the mirror pruning for it. If A1-A2 and B1-B2 are chains and
// A1-B1 and A2-B2 are relations of one kind, one relation follows from the other through the
// offsets. The result counts the releases that returned status 1.
int zrv2_prune_offset_chain_relations(ZRV2_stack<ZRV2_g_node>& groups, ZRV2_stack<ZRV2_d_node>& released,
                                      ZRV2_flag& frame, ZRV2_manager_globals* context) {
  if (groups.empty() || context == nullptr) return 0;
  ZRV2_stack<ZRV2_d_node> release;  // the constraints to release, pair by pair
  ZRV2_stack<ZRV2_d_node> keep;     // their kept partners, at the same positions
  {
    // e marks the ends of group members, k the members already placed in a chain, and h the
    // relations already examined or chosen for release. The inner flag w marks the ends of
    // whichever chain is in hand.
    ZRV2_auto_reset_flag e(&context->flag_pool);
    ZRV2_auto_reset_flag k(&context->flag_pool);
    ZRV2_auto_reset_flag h(&context->flag_pool);
    if (!usable(e) || !usable(k) || !usable(h)) return 0;
    for_each_member(groups, [&](ZRV2_d_node* d) {
      for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()})
        if (end != nullptr && !is_point(end)) end->mark_identity_group(e, nullptr, nullptr);
    });
    for (std::size_t gi = 0; gi < groups.count(); ++gi) {
      for_each_member(groups.at(gi), [&](ZRV2_d_node* d) {
        ZRV2_g_node* const x0 = d->first_end_node();
        // A member with k set was collected from an earlier start, so its chain has been handled.
        // Points do not take part in chains.
        if (k.is_marked(d) || x0 == nullptr || is_point(x0)) return;
        ZRV2_stack<ZRV2_d_node> chain;
        zrv2_collect_offset_chain(groups, x0, chain, k);
        ZRV2_auto_reset_flag w(&context->flag_pool);
        // Leaves only this member's visit; the walk over the groups goes on with the next one.
        if (!usable(w)) return;
        ZRV2_stack<ZRV2_h_node> relations;
        for (std::size_t i = 0; i < chain.count(); ++i) {
          ZRV2_d_node* const m = chain.at(i);
          for (ZRV2_g_node* end : {m->first_end_node(), m->second_end_node()}) {
            // Neighbouring members share an end: for A-B and B-C the class of B is marked after
            // the first visit, so its relations are not collected twice.
            if (end == nullptr || w.is_marked(end)) continue;
            zrv2_collect_chain_relations(end, relations, h, e, k);
            end->mark_identity_group(w, nullptr, nullptr);
          }
        }
        // w must be empty again here, because from now on it marks the ends of the opposite chain.
        unmark_chain_ends(chain, w);
        while (!relations.empty()) {
          ZRV2_h_node* const wl = relations.pop();
          ZRV2_d_node* const dw = constraint_of(wl);
          if (dw == nullptr || h.is_marked(dw)) continue;
          // Marked before the pairing, so a relation takes the leading role once and is not
          // matched with itself.
          h.mark(dw);
          ZRV2_stack<ZRV2_d_node> chain2;
          // This is the chain at the other side of the relation. Another relation whose far end
          // lies on it joins the same two chains.
          zrv2_collect_offset_chain(groups, far_node(wl), chain2, k);
          // The opposite chain was only looked at; without its k marks its members can still start
          // a chain of their own later.
          for (std::size_t i = 0; i < chain2.count(); ++i) k.clear_mark(chain2.at(i));
          mark_chain_ends(chain2, w);
          for (std::size_t i = 0; i < relations.count(); ++i) {
            ZRV2_h_node* const vl = relations.at(i);
            ZRV2_d_node* const dv = constraint_of(vl);
            // A relation already chosen for release is not paired again.
            if (dv == nullptr || h.is_marked(dv) || !w.is_marked(far_node(vl))) continue;
            if (!zrv2_same_relation_between_chains(wl, vl)) continue;
            ZRV2_d_node* gone = nullptr;
            ZRV2_d_node* stays = nullptr;
            if (zrv2_choose_relation_to_release(wl, vl, &gone, &stays) == 0) continue;
            // The two stacks are pushed together and must stay the same length, since the second
            // phase matches them by position alone.
            release.push(gone);
            keep.push(stays);
            h.mark(gone);
          }
          unmark_chain_ends(chain2, w);
        }
      });
    }
  }  // flags e, k, h and the last w are cleared from everything they marked and given back

  const int pairs = static_cast<int>(release.count());
  if (pairs == 0) return 0;
  // The order words serve as indexes into the two arrays until the loop at the end of the function
  // sets them back to 0.
  OrderWordSwitch order_words(context);
  // kept[l] / link[l]: the l-th pair counted from the last one found (the top of the stacks).
  zrv2_small_ptr_array<ZRV2_d_node> kept;
  zrv2_small_ptr_array<ZRV2_d_node> link;
  zrv2_small_ptr_array_init(kept, pairs);
  zrv2_small_ptr_array_init(link, pairs);
  ZRV2_auto_reset_flag kept_mark(&context->flag_pool);
  for (int l = 0; l < pairs; ++l) {
    // Position 0 is the top of the stack, the same entry the first pop of release yields. With
    // pairs 0, 1 and 2 pushed in that order, l = 0 is pair 2 in both stacks.
    ZRV2_d_node* const d = keep.at(static_cast<std::size_t>(l));
    *zrv2_small_ptr_array_at(kept, l) = d;
    // A relation kept in several pairs ends up with the highest l among them, because later rounds
    // overwrite the word.
    d->order_number = l;
    kept_mark.mark(d);
  }
  int count = 0;
  for (int l = 0; l < pairs; ++l) {
    ZRV2_d_node* const r = release.pop();
    ZRV2_d_node* const kept_l = *zrv2_small_ptr_array_at(kept, l);
    const int now = r->release_with_status(PRUNED);
    // The mirror run starts from the relation that takes over, plus the one that an earlier run
    // tied to it, if there is one.
    ZRV2_stack<ZRV2_node> start;
    start.push(kept_l);
    if (ZRV2_d_node* const linked = *zrv2_small_ptr_array_at(link, l)) start.push(linked);
    ZRV2_stack<ZRV2_d_node> collected;
    {
      ZRV2_g_node* const end = r->first_end_node();
      // The braces limit the collector to this single run, so the system has its previous
      // collector back before the collected relations are read.
      CollectorScope scope(system_of(end), &collected);
      zrv2_mirror_prune_same_kind(r, &start, end != nullptr && end->context != nullptr ? end->context : context, 1);
    }
    for (std::size_t i = 0; i < collected.count(); ++i) {
      ZRV2_d_node* const c = collected.at(i);
      if (!kept_mark.is_marked(c)) continue;
      // The order word indexes the arrays only while it is one of the pairs' numbers.
      const std::int32_t at = c->order_number;
      // Ties pair `at` to this one: if the run for pair 0 collects the relation kept by pair 2,
      // link[2] becomes kept[0], and the run for pair 2 starts from both. An entry for a pair
      // already processed has no further effect, as its turn is over.
      if (at >= 0 && at < pairs) *zrv2_small_ptr_array_at(link, at) = kept_l;
    }
    record_released(r, released, frame);
    // A relation that an earlier mirror run already took is recorded but not counted again.
    if (now == 1) ++count;
  }
  // Must come before the switch goes off at the end of the function; the same node may be reset
  // more than once, which does no harm.
  for (int l = 0; l < pairs; ++l) (*zrv2_small_ptr_array_at(kept, l))->order_number = 0;
  return count;
}

// ---- equal radii and tangencies from a circle's centre ----

namespace {

// R carries a COINCIDENT whose other end shares the centre point's positive identity class.
bool coincident_with(ZRV2_g_node* r, ZRV2_g_node* centre) {
  bool found = false;
  // A class of 0 or below stands for no identity group, and two nodes that both have it are not
  // thereby the same point.
  if (r == nullptr || centre == nullptr || centre->identity_class <= 0) return false;
  zrv2_walk::for_active_links(r->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    // The link walk has no early exit, so found only cuts the remaining tests short.
    if (!found && d != nullptr && d->kind == COINCIDENT && far != nullptr &&
        far->identity_class == centre->identity_class)
      found = true;
  });
  return found;
}

// The member's circle and centre point when it is a centre member, else false.
bool centre_member(ZRV2_d_node* m, ZRV2_g_node** circle, ZRV2_g_node** point) {
  ZRV2_g_node* const a = m->first_end_node();
  ZRV2_g_node* const b = m->second_end_node();
  // A point and a circle with a common centre means that the member's distance is the circle's
  // radius, and so the whole group has that value.
  if (a == nullptr || b == nullptr || !concentric(a, b)) return false;
  // Exactly one end must be a point and exactly one a circle. The outputs are written only when
  // the answer is true.
  if (is_point(a) == is_point(b) || is_circle(a) == is_circle(b)) return false;
  if (is_point(a) && is_circle(b)) {
    *point = a;
    *circle = b;
    return true;
  }
  if (is_point(b) && is_circle(a)) {
    *point = b;
    *circle = a;
    return true;
  }
  return false;
}

// The member of the group that witnesses relation k from the circle to x: its end opposite x's class
// stands where the group's distance from the centre makes k follow.
bool has_witness(ZRV2_g_node* group, ZRV2_d_node* k, ZRV2_g_node* x, ZRV2_g_node* centre) {
  bool found = false;
  for_each_member(group, [&](ZRV2_d_node* m) {
    if (found) return;
    ZRV2_g_node* const a = m->first_end_node();
    ZRV2_g_node* const b = m->second_end_node();
    ZRV2_g_node* r = nullptr;
    // r is the end across from x. A member that does not touch x's class leaves r null and cannot
    // be a witness.
    if (share_class(a, x)) r = b;
    else if (share_class(b, x)) r = a;
    if (r == nullptr) return;
    if (is_line(x)) {
      // A line at the radius from a line through the centre touches the circle: with radius 2 and
      // a line L through the centre, a line held 2 away from L is tangent.
      found = is_line(r) && coincident_with(r, centre);
    } else if (is_circle(x) && k->kind == TANGENT) {
      // For a circle of radius 2 and a circle r of radius 5 through its centre, the centres lie 5
      // apart. A circle x concentric with r at the gap 2 has radius 7 or 3, and 7 - 2 = 5 and 3 +
      // 2 = 5 both give contact.
      found =
          concentric(r, x) && ((is_point(r) && share_class(r, centre)) || (is_circle(r) && coincident_with(r, centre)));
    } else if (is_circle(x) && k->kind == EQUAL_RADIUS) {
      // The member runs from x to its own centre, so x's radius is the group's value, just like
      // that of the first circle.
      found = is_point(r) && concentric(r, x);
    } else if (k->kind == TANGENT && zrv2_is_curve_node(x) != 0) {
      // Other curves need a member flagged as an offset pair whose opposite end passes through the
      // centre.
      found = m->test_flag(ZRV2_d_node::kOffsetPair) && coincident_with(r, centre);
    }
  });
  return found;
}

}  // namespace

// Handles each group by itself. A member from a circle to its centre fixes the radius as the
// group's value, and tangencies and equal radii of that circle are dropped when another member of
// the same group already forces them.
int zrv2_prune_centre_radius_relations(ZRV2_stack<ZRV2_g_node>& groups, ZRV2_stack<ZRV2_d_node>& released,
                                       ZRV2_flag& frame) {
  int count = 0;
  for (std::size_t gi = 0; gi < groups.count(); ++gi) {
    ZRV2_g_node* const group = groups.at(gi);
    bool any = false;
    for_each_member(group, [&](ZRV2_d_node* m) {
      ZRV2_g_node* c = nullptr;
      ZRV2_g_node* p = nullptr;
      any = any || centre_member(m, &c, &p);
    });
    // Groups without a centre member are left before a flag is taken. A group that gets no flag is
    // skipped too, and the others still run.
    if (!any || group->context == nullptr) continue;
    ZRV2_auto_reset_flag f(&group->context->flag_pool);
    if (!usable(f)) continue;
    // A witness must have x's class at one of its ends, so a relation whose far node is unmarked
    // is discarded without searching the group.
    for_each_member(group, [&](ZRV2_d_node* m) {
      for (ZRV2_g_node* end : {m->first_end_node(), m->second_end_node()})
        if (end != nullptr) end->mark_identity_group(f, nullptr, nullptr);
    });
    for_each_member(group, [&](ZRV2_d_node* m) {
      ZRV2_g_node* circle = nullptr;
      ZRV2_g_node* centre = nullptr;
      if (!centre_member(m, &circle, &centre)) return;
      // Implied relations are gathered first and released after the walk, because a release would
      // change the circle's link list while it is being read.
      ZRV2_stack<ZRV2_d_node> implied;
      zrv2_walk::for_active_links(circle->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const k = constraint_of(link);
        ZRV2_g_node* const x = far_node(link);
        if (k == nullptr || x == nullptr || !f.is_marked(x)) return;
        if (k->kind != TANGENT && k->kind != EQUAL_RADIUS) return;
        // A circle may be reached by a tangency or an equal radius; a line or another curve only
        // by a tangency.
        const bool shape = is_circle(x) || (k->kind == TANGENT && (is_line(x) || zrv2_is_curve_node(x) != 0));
        if (shape && has_witness(group, k, x, centre)) implied.push(k);
      });
      while (!implied.empty()) {
        ZRV2_d_node* const k = implied.pop();
        const int now = k->release_with_status(PRUNED);
        zrv2_mirror_prune_same_kind_at(k, group->context, nullptr, nullptr);
        record_released(k, released, frame);
        if (now == 1) ++count;
      }
    });
  }
  return count;
}

// ---- equal radii across tangency components ----

namespace {

// `touched` (when given) records every node labelled, so that the pass can put every label back to 0
// even where a clearing walk would stop short.
int label_component(ZRV2_g_node* x, int a, ZRV2_flag& enter, ZRV2_stack<ZRV2_d_node>* collected, ZRV2_flag& collect,
                    ZRV2_d_node* skip, ZRV2_idimension_system* system, std::vector<ZRV2_g_node*>* touched) {
  // Gives label a to x and to what it reaches through tangencies and through coincidences with a
  // point. Returns 1 when the walk completes and 0 on a conflict, and a 0 is passed straight up
  // through the recursion.
  if (x == nullptr) return 1;
  // Points are entered freely, while other nodes need the enter mark. A node that already has
  // label a ends the branch, which also stops the walk on closed loops.
  if ((!is_point(x) && !enter.is_marked(x)) || x->order_number == a) return 1;
  // The node belongs to another component, so the two labels cannot be kept apart. With a = 0 this
  // test is off, since a clearing walk has to overwrite labels.
  if (a != 0 && x->order_number != 0) return 0;
  ZRV2_recursion_budget_level level(system, kChainWalkBudget);
  // Out of budget: a component too large to label is treated as a conflict (nothing released).
  if (!level.ok()) return 0;
  x->order_number = a;
  if (touched != nullptr && a != 0) touched->push_back(x);
  // Copying the links into a vector allows a plain loop that can return 0 from the middle.
  std::vector<ZRV2_h_node*> links;
  zrv2_walk::for_active_links(x->end_links, [&](ZRV2_h_node* link) { links.push_back(link); });
  for (ZRV2_h_node* link : links) {
    ZRV2_d_node* const k = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (k == nullptr || k == skip || far == nullptr) continue;
    // An equal radius is taken once both its ends have the label. If X is labelled first and Y is
    // still 0, it is missed at X and found from Y; the collect mark prevents a second entry when
    // both ends see it.
    if (collected != nullptr && k->kind == EQUAL_RADIUS && far->order_number == a && !collect.is_marked(k)) {
      collected->push(k);
      collect.mark(k);
    }
    // An equal radius does not extend the component, and a coincidence does so only when one of
    // its ends is a point.
    const bool joins = k->kind == TANGENT || (k->kind == COINCIDENT && (is_point(x) || is_point(far)));
    if (joins && label_component(far, a, enter, collected, collect, k, system, touched) == 0) return 0;
  }
  return 1;
}

// One end is enough, because an equal radius is collected only when both its ends have the same
// label.
int label_of(ZRV2_d_node* d) {
  ZRV2_g_node* const a = d != nullptr ? d->first_end_node() : nullptr;
  return a != nullptr ? a->order_number : 0;
}

}  // namespace

// Does not record the labelled nodes, so resetting them is up to the caller, for instance by a
// second call with label 0, which follows the nodes whose label is not yet 0.
int zrv2_label_tangency_component(ZRV2_g_node* x, int label, ZRV2_flag& enter, ZRV2_stack<ZRV2_d_node>* collected,
                                  ZRV2_flag& collect, ZRV2_d_node* skip) {
  return label_component(x, label, enter, collected, collect, skip, system_of(x), nullptr);
}

bool zrv2_mark_equal_radii_at(ZRV2_stack<ZRV2_d_node>& collected, ZRV2_g_node* x, ZRV2_flag& mark) {
  if (x == nullptr) return false;
  bool any = false;
  for (std::size_t i = 0; i < collected.count(); ++i) {
    ZRV2_d_node* const e = collected.at(i);
    ZRV2_g_node* const a = e->first_end_node();
    ZRV2_g_node* const b = e->second_end_node();
    // Only equal radii from x's own component count, which requires the labels to be still in
    // place when this is called.
    if (a == nullptr || a->order_number != x->order_number) continue;
    if (!share_class(a, x) && !share_class(b, x)) continue;
    mark.mark(e);
    any = true;
  }
  return any;
}

bool zrv2_mark_equal_radii_of_chain(ZRV2_g_node* x, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& groups,
                                    ZRV2_stack<ZRV2_d_node>& collected) {
  // The same flag marks nodes and equal radii, so a marked x has been through here already and
  // adds nothing.
  if (x == nullptr || mark.is_marked(x)) return false;
  ZRV2_auto_reset_flag chain_flag(x);
  if (!usable(chain_flag)) return false;
  ZRV2_stack<ZRV2_d_node> chain;
  // The chain holds members only; an x that is an end of no usable member gives an empty chain and
  // the answer false.
  zrv2_collect_offset_chain(groups, x, chain, chain_flag);
  bool any = false;
  while (!chain.empty()) {
    ZRV2_d_node* const m = chain.pop();
    for (ZRV2_g_node* end : {m->first_end_node(), m->second_end_node()}) {
      if (end == nullptr || mark.is_marked(end)) continue;
      if (zrv2_mark_equal_radii_at(collected, end, mark)) any = true;
      mark.mark(end);
    }
    chain_flag.clear_mark(m);
  }
  return any;
}

// Checks that one set of circles lies entirely on one side of the other: each circle of the
// shorter list is compared with a concentric one, and the results must agree. Radii 5 and 3
// against 7 and 4 give 1 and 1, which is consistent; against 7 and 2 they give 1 and 0, which is
// not. A list without circles passes.
bool zrv2_radii_order_consistent(ZRV2_stack<ZRV2_d_node>& first, ZRV2_stack<ZRV2_d_node>& second) {
  std::vector<ZRV2_g_node*> q1;
  std::vector<ZRV2_g_node*> q2;
  // Pushed in stack order; read back from the last pushed, as a stack.
  for (std::size_t i = first.count(); i-- > 0;)
    for (ZRV2_g_node* end : {first.at(i)->first_end_node(), first.at(i)->second_end_node()}) q1.push_back(end);
  for (std::size_t i = second.count(); i-- > 0;)
    for (ZRV2_g_node* end : {second.at(i)->first_end_node(), second.at(i)->second_end_node()}) q2.push_back(end);
  std::vector<ZRV2_g_node*>& walk = q1.size() <= q2.size() ? q1 : q2;
  std::vector<ZRV2_g_node*>& other = q1.size() <= q2.size() ? q2 : q1;
  int expected = -1;
  for (std::size_t i = walk.size(); i-- > 0;) {
    ZRV2_g_node* const x = walk[i];
    if (!is_circle(x)) continue;
    ZRV2_geometry* const gx = x->geometry_object();
    if (gx == nullptr) return false;
    const double rx = gx->circle_radius(1);
    const double eps = linear_of(x);
    ZRV2_g_node* y = nullptr;
    for (std::size_t j = other.size(); j-- > 0 && y == nullptr;)
      if (other[j] != nullptr && concentric(x, other[j])) y = other[j];
    // A circle without a concentric partner, or a partner without geometry, leaves the order
    // unknown, which counts as inconsistent.
    if (y == nullptr || y->geometry_object() == nullptr) return false;
    // Equal radii within the tolerance count as the larger side, so 5 against 5 gives 1.
    const int s = y->geometry_object()->circle_radius(1) > rx - eps ? 1 : 0;
    if (expected < 0) expected = s;
    else if (s != expected) return false;
  }
  return true;
}

// Looks for equal radii that repeat across components joined by offset chains. If X1 and Y1 have
// equal radii and X2 and Y2 are their offsets by one distance to the same side, X2 and Y2 are
// equal as well. With radii 5 and 5 and a gap of 2, partners 7 and 7 follow, but 7 and 3 do not,
// hence the order test before a release.
int zrv2_prune_equal_radii_across_components(ZRV2_stack<ZRV2_g_node>& groups, ZRV2_stack<ZRV2_d_node>& released,
                                             ZRV2_flag& frame, ZRV2_manager_globals* context) {
  if (groups.empty() || context == nullptr) return 0;
  ZRV2_stack<ZRV2_d_node> release;
  {
    // d_flag marks the ends of members that labelling may enter, t_flag the equal radii collected,
    // p_flag those settled, and m_flag what the current chains reach.
    ZRV2_auto_reset_flag d_flag(&context->flag_pool);
    ZRV2_auto_reset_flag t_flag(&context->flag_pool);
    ZRV2_auto_reset_flag p_flag(&context->flag_pool);
    ZRV2_auto_reset_flag m_flag(&context->flag_pool);
    if (!usable(d_flag) || !usable(t_flag) || !usable(p_flag) || !usable(m_flag)) return 0;
    for_each_member(groups, [&](ZRV2_d_node* m) {
      for (ZRV2_g_node* end : {m->first_end_node(), m->second_end_node()})
        if (end != nullptr && !is_point(end)) end->mark_identity_group(d_flag, nullptr, nullptr);
    });
    OrderWordSwitch order_words(context);
    ZRV2_stack<ZRV2_d_node> collected;
    std::vector<ZRV2_g_node*> labelled;
    int next_label = 1;
    bool conflict = false;
    for_each_member(groups, [&](ZRV2_d_node* m) {
      for (ZRV2_g_node* end : {m->first_end_node(), m->second_end_node()}) {
        // Each circle still at label 0 starts a component. Labels begin at 1 because 0 stands for
        // unlabelled, and after a conflict no further circle is tried.
        if (conflict || end == nullptr || end->order_number != 0 || !is_circle(end)) continue;
        if (label_component(end, next_label, d_flag, &collected, t_flag, nullptr, system_of(end), &labelled) == 0)
          conflict = true;
        ++next_label;
      }
    });
    const int highest = next_label - 1;
    // Components are labelled one after another, so the stack is ordered by label. Equal labels at
    // its two ends mean that all the equal radii lie in one component and there is nothing to
    // compare.
    if (!conflict && highest >= 1 && !collected.empty() &&
        label_of(collected.at(0)) != label_of(collected.at(collected.count() - 1))) {
      for (int n = highest; n >= 1; --n) {
        bool any = false;
        for (std::size_t i = 0; i < collected.count(); ++i) {
          ZRV2_d_node* const e = collected.at(i);
          if (label_of(e) != n || p_flag.is_marked(e)) continue;
          // Both ends are followed, since the offsets of each circle may lead to a different set
          // of equal radii.
          if (zrv2_mark_equal_radii_of_chain(e->first_end_node(), m_flag, groups, collected)) any = true;
          if (zrv2_mark_equal_radii_of_chain(e->second_end_node(), m_flag, groups, collected)) any = true;
        }
        if (!any) continue;
        int reference = 0;
        int best = 0;
        for (int label = highest; label >= 0; --label) {
          int marked = 0;
          for (std::size_t i = 0; i < collected.count(); ++i)
            if (label_of(collected.at(i)) == label && m_flag.is_marked(collected.at(i))) ++marked;
          // The component with the most marked equal radii becomes the reference and keeps them.
          // The labels run downwards and the test is strict, so on a tie, say 2 each for labels 3
          // and 1, label 3 stays.
          if (marked > best) {
            best = marked;
            reference = label;
          }
        }
        const auto take_marked = [&](int label, ZRV2_stack<ZRV2_d_node>& out) {
          for (std::size_t i = collected.count(); i-- > 0;) {
            ZRV2_d_node* const e = collected.at(i);
            if (label_of(e) == label && m_flag.is_marked(e)) out.push(e);
          }
        };
        // Removes the equal radius and its ends from the current marks and notes it as settled, so
        // it does not start another round.
        const auto settle = [&](ZRV2_d_node* e) {
          m_flag.clear_mark(e);
          m_flag.clear_mark(e->first_end_node());
          m_flag.clear_mark(e->second_end_node());
          p_flag.mark(e);
        };
        ZRV2_stack<ZRV2_d_node> reference_set;
        take_marked(reference, reference_set);
        for (std::size_t i = 0; i < reference_set.count(); ++i) settle(reference_set.at(i));
        for (int h = highest; h >= 0; --h) {
          if (h == reference) continue;
          ZRV2_stack<ZRV2_d_node> these;
          take_marked(h, these);
          if (these.empty()) continue;
          // Worked out before the loop below, which empties the stack that the test reads.
          const bool consistent = zrv2_radii_order_consistent(reference_set, these);
          while (!these.empty()) {
            ZRV2_d_node* const e = these.pop();
            // An inconsistent set is settled without being released, so its equal radii stay in
            // the graph.
            if (consistent) release.push(e);
            settle(e);
          }
        }
      }
    }
    // Every label back to 0: the nodes labelled are known, so no clearing walk is needed.
    for (ZRV2_g_node* g : labelled) g->order_number = 0;
  }  // the four flags are cleared from everything they marked and given back; the switch is off
  // The releases wait until labelling and chain walks are over, so those work on an unchanged
  // graph and the order words are already back at 0.
  int count = 0;
  while (!release.empty()) {
    ZRV2_d_node* const e = release.pop();
    const int now = e->release_with_status(PRUNED);
    record_released(e, released, frame);
    if (now == 1) ++count;
  }
  return count;
}
