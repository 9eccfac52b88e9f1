// Split variants of the copy node kinds: the common split initialisation and merge-back shared with
// the other split variants of this subsystem, and the split copy node itself.

#include "nodes/geometry/split_copy_g_node.h"

#include <vector>

#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "resolve/offset_family_requeue.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

namespace {

using zrv2_node_reads::is_public_kind;

// Every curve-function link of `from` moves to `to`'s list, made when missing.
void move_cf_links(ZRV2_g_node* from, ZRV2_g_node* to) {
  if (from == nullptr || to == nullptr || from == to || from->cf_links == nullptr || from->cf_links->head == nullptr)
    return;
  if (to->cf_links == nullptr) to->cf_links = new ZRV2_cf_node_list(to);
  while (from->cf_links->head != nullptr)
    static_cast<ZRV2_ap_node*>(from->cf_links->head)->move_to_link_list(to->cf_links);
}

// The node a split copy finally stands for: its original, then split originals while there are any.
ZRV2_g_node* split_root(ZRV2_g_node* node) {
  ZRV2_g_node* root = node->get_original();
  for (int guard = 0; guard < 1024; ++guard) {
    ZRV2_g_node* const up = root->get_split_original();
    if (up == nullptr || up == root) break;
    root = up->get_original();
  }
  return root;
}

// The identity cluster merged through centre-merging links, marked and unmarked with a fresh flag.
void merged_cluster(ZRV2_g_node* node, std::vector<ZRV2_g_node*>& out) {
  ZRV2_stack<ZRV2_g_node> stack;
  {
    ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(node));
    node->mark_merged_group(mark, &stack);
    node->mark_merged_group(mark, nullptr);
  }
  for (std::size_t i = stack.count(); i-- > 0;) out.push_back(stack.at(i));  // in marking order
}

bool ends_share_identity(ZRV2_d_node* d) {
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}

// Moves from's links to `to` (centre merges and in-class kit PARALLELs go), keeps to's old head in
// front, drops a renormalisation of from's radius, hands over linked nodes and curve terms, and
// erases from.
void merge_pair(ZRV2_g_node* from, ZRV2_g_node* to) {
  ZRV2_node* const old_head = to->end_links != nullptr ? to->end_links->head : nullptr;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_walk::for_all_links(from->end_links, [&](ZRV2_h_node* link) { links.push(link); });
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && link->is_active() && zrv2_d_node_merges_centres(d) != 0) {
      d->erase();
    } else if (d != nullptr && d->kind == PARALLEL && !d->on_main_list() && ends_share_identity(d)) {
      d->erase();
    } else {
      // A constraint made on the copy (a renormalise constraint of another cut) has the copy as its
      // home end; from is erased below, so its home becomes to.
      if (d != nullptr && (d->first_end == from || d->second_end == from)) d->replace_end(from, to);
      link->move_to_g_node(to);
    }
  }
  if (old_head != nullptr && old_head->owner_list == to->end_links) {
    old_head->move_to_front();
    zrv2_note_offset_member_change(to);  // its links' order is its answer's
  }
  // Every size of its own that the copy carries goes, with the freedom it shares with the original
  // when that freedom stands for the two of them only: a circle has one such size, an ellipse two
  // (its major and minor radius). Erasing the first size node alone left the freedom, the
  // original's size node on it and the ellipse's second size behind in the system.
  ZRV2_stack<ZRV2_r_node> sizes;
  zrv2_walk::for_all_links(from->r_links, [&](ZRV2_hr_node* link) {
    ZRV2_v_node* const v = link->node();
    ZRV2_r_node* const r = v != nullptr && v->is_renormalise() != 0 ? v->to_r_node() : nullptr;
    if (r != nullptr) sizes.push(r);
  });
  // Each size stands on a freedom of its own, so erasing one freedom leaves the other sizes alive.
  for (std::size_t i = 0; i < sizes.count(); ++i) sizes.at(i)->erase_for_geometry();
  if (ZRV2_g_node* const original = from->get_split_original()) original->remove_linked_node(from);
  std::vector<ZRV2_g_node*> linked;
  if (from->linked_nodes != nullptr)
    for (ZRV2_g_node** entry = from->linked_nodes; *entry != nullptr; ++entry) linked.push_back(*entry);
  for (ZRV2_g_node* node : linked) {
    node->set_split_index(to);
    to->add_linked_node(node);
  }
  move_cf_links(from, to);
  from->erase();
}

}  // namespace

// ---- Shared split protocol ----

void zrv2_split_initialise(ZRV2_g_node* split, ZRV2_g_node* original) {
  if (split == nullptr || original == nullptr) return;
  split->identity_class = original->identity_class;
  split->direction_class = original->direction_class;
  split->location_class = original->location_class;
  split->radius_class = original->radius_class;
  split->minor_radius_class = original->minor_radius_class;
  split->level = original->level;
  split->cached_method_weight = original->cached_method_weight;
  split->weight_valid = original->weight_valid;
  if (const int mode = original->support_mode(); mode != 0) {
    split->make_support_record();
    split->set_support_mode(mode == 4 ? 3 : mode);
  }
  if (is_public_kind(split->kind()))
    if (ZRV2_geometry* const geometry = split->geometry_object()) zrv2_cache_geometry_position(geometry);
}

int zrv2_split_merge_public_status(ZRV2_g_node* split, ZRV2_g_node* split_original, int status) {
  if (split_original == nullptr) return 0;
  ZRV2_g_node* const original = split->get_original();
  if (split->fixity == kFixityFrozen && original != nullptr && original->fixity == kFixityFree)
    original->merge_public_status(G_FROZEN);
  const int answer = split_original->merge_public_status(status);
  if (ZRV2_g_node* const set = split->containing_set(0); set != nullptr && set != split) {
    const int original_status = split_original->public_status;
    if (original_status != G_FIXED && original_status != G_FROZEN) set->merge_public_status(original_status);
  }
  return answer;
}

void zrv2_split_update_members(ZRV2_g_node* split) { move_cf_links(split, split->get_original()); }

namespace {

// The merge of a split copy's centre-merged group into the target's; with `recheck_directions` the
// direction group of the last target is checked again afterwards.
void merge_split_group(ZRV2_g_node* split, ZRV2_g_node* split_original, ZRV2_g_node* target, bool recheck_directions);

}  // namespace

void zrv2_split_finish(ZRV2_g_node* split, ZRV2_g_node* split_original, ZRV2_g_node* target) {
  if (split == nullptr || target == nullptr || target == split) return;
  // 2. Offsets built on the split copy move onto the target.
  if (zrv2_offset_count(split) > 0) {
    ZRV2_stack<ZRV2_g_node> derived;
    split->collect_derived_nodes(derived, 1, 0);
    for (std::size_t i = 0; i < derived.count(); ++i) {
      ZRV2_g_node* const node = derived.at(i);
      if (node != nullptr && node->is_offset_g_node() != 0) node->update_offset_base(target);
    }
  }
  merge_split_group(split, split_original, target, true);
}

void zrv2_split_finish_offset(ZRV2_g_node* split, ZRV2_g_node* split_original, ZRV2_g_node* target) {
  if (split == nullptr || target == nullptr || target == split) return;
  merge_split_group(split, split_original, target, false);
}

namespace {

void merge_split_group(ZRV2_g_node* split, ZRV2_g_node* split_original, ZRV2_g_node* target, bool recheck_directions) {
  // 3. Only nodes that stand for one root merge.
  if (target != split_original && split_root(split) != split_root(target)) return;
  // 4.
  ZRV2_g_node* const original = split->get_original();
  if (split->fixity == kFixityFrozen && original != nullptr && original->fixity == kFixityFree &&
      target->fixity != kFixityFrozen)
    target->fixity = kFixityFrozen;
  // 5-6. Pair the two clusters member by member through their originals.
  std::vector<ZRV2_g_node*> from_cluster;
  std::vector<ZRV2_g_node*> to_cluster;
  merged_cluster(split, from_cluster);
  merged_cluster(target, to_cluster);
  ZRV2_g_node* last_target = nullptr;
  for (ZRV2_g_node* from : from_cluster) {
    ZRV2_g_node* const wanted = from->get_original();
    auto it = to_cluster.begin();
    while (it != to_cluster.end() && (*it)->get_original() != wanted) ++it;
    if (it == to_cluster.end()) {
      // The copy's group can reach further than the original's (a centre merge released since the
      // copy was made): a copy merged back into its original that finds no partner there merges
      // into its own original all the same. Left alone, it would leave its size and the freedom
      // behind, and every later cut of the same figure would add one more.
      if (target == split_original && wanted != nullptr && wanted != from && wanted->get_original() == wanted) {
        merge_pair(from, wanted);
        last_target = wanted;
      }
      continue;
    }
    ZRV2_g_node* const to = *it;
    to_cluster.erase(it);
    if (to == from) continue;
    last_target = to;
    merge_pair(from, to);  // may erase the split copy itself: nothing of it is read afterwards
  }
  // 7.
  if (recheck_directions && last_target != nullptr) {
    int changed = 0;
    {
      ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(last_target));
      changed = last_target->mark_direction_group(mark, 0, nullptr);
      last_target->mark_direction_group(mark, 1, nullptr);
    }
    if (changed != 0) last_target->rebuild_implied_parallels(1);
  }
}

}  // namespace

// ---- Split copy node ----

ZRV2_split_copy_g_node::ZRV2_split_copy_g_node(ZRV2_g_node* original, ZRV2_node_list* list)
    : ZRV2_copy_g_node(original, original->geometry_object(), list, kGKindParametric, original->global_data,
                       original->context, 0, 1, 0, 0),
      split_original(original) {
  reset_for_evaluation(0);
  zrv2_split_initialise(this, original);
}

void ZRV2_split_copy_g_node::erase() {
  update_split_members();
  ZRV2_copy_g_node::erase();
}

void ZRV2_split_copy_g_node::update_split_members() {
  if (cf_links != nullptr && cf_links->head != nullptr) zrv2_split_update_members(this);
}

ZRV2_g_node* ZRV2_split_copy_g_node::get_original() {
  return split_original != nullptr && split_original != this ? split_original->get_original() : this;
}

int ZRV2_split_copy_g_node::merge_public_status(int status_) {
  return zrv2_split_merge_public_status(this, split_original, status_);
}

void ZRV2_split_copy_g_node::finish_split(ZRV2_g_node* target) { zrv2_split_finish(this, split_original, target); }
