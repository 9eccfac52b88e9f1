#include "graph/transform_visitors.h"

#include "foundation/containers/ptr_array.h"
#include "graph/soft_reference_visitors.h"
#include "evaluate/dimension_system.h"
#include "manager/auto_flag.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

namespace {

bool is_fixed(ZRV2_g_node* g) { return g->is_fixed_or_frozen() != 0; }

// A resolved node that the running compute pass has not reached yet: the pass places it later, from
// where the geometry it is placed from then stands. In the first pass such a node still reads
// RESOLVED; from the second pass on it carries the status the first pass left (UNDER_DEF in an
// under-defined model), so the compute mark is what tells it apart. Outside a compute pass every node
// counts as placed.
bool not_yet_placed(ZRV2_g_node* g) {
  ZRV2_idimension_system* const system = g->dimension_system();
  if (system == nullptr || system->compute_flag == nullptr || g->owner_list != &system->resolved_list) return false;
  return !system->compute_flag->is_marked(g);
}
bool is_set_member(ZRV2_g_node* g) { return g->containing_set(0) != nullptr; }

// The solving node at the link's other end (the partner's g_node, or the set holding it).
ZRV2_g_node* far_solving_node(const ZRV2_h_node* link) {
  return link->partner != nullptr ? link->partner->owner_solving_node() : nullptr;
}

// A member of a scalable or uni-scalable set reads RESOLVED once the set has settled its size inside
// the piece, while the set itself is still to be placed with the piece: the walk goes on through the
// member to the set, which takes the move and carries its members (they take none of their own).
// Without this the set's members stayed behind where the piece was solved, off every relation that
// ties them to the rest of the piece.
bool moves_with_its_set(ZRV2_g_node* member) {
  ZRV2_g_node* const set = member->containing_set(0);
  if (set == nullptr || (set->kind() != kGKindScalableSet && set->kind() != kGKindUniScalableSet)) return false;
  return set->status != RESOLVED && !is_fixed(set) && !not_yet_placed(set);
}

int split_answer(ZRV2_g_node* node) { return node != nullptr ? node->split_flag_set() : 0; }

}  // namespace

// ---- One-point and two-point split markers ----

ZRV2_one_point_data::ZRV2_one_point_data(const ZRV2_transform_2d* transform_, int relation_code_,
                                         ZRV2_g_node* excluded_, int test_translation, int mode_level_,
                                         std::uint32_t* pool)
    : ZRV2_all_connected_data(pool),
      relation_code(relation_code_),
      excluded(excluded_),
      transform(transform_),
      mode_level(mode_level_) {
  if (test_translation != 0 && transform != nullptr) {
    const double tolerance = zrv2_angular_resolution(excluded != nullptr ? excluded->context : nullptr);
    translation_only = transform->is_rotation_free(tolerance, &translation) ? 1 : 0;
  }
}

int ZRV2_one_point_data::accept_g_node(ZRV2_g_node* node) {
  // The piece is what the pass has placed so far: a node the pass places later is neither moved nor
  // walked through (moving it would carry the move on to geometry beyond the piece, the originals
  // at the cut among them, which would then no longer meet the copies).
  if ((node->status == RESOLVED && (carries_scalable_sets == 0 || !moves_with_its_set(node))) || is_fixed(node) ||
      not_yet_placed(node))
    return 0;
  if (excluded != nullptr && node->is_equivalent_geometry(excluded) != 0) return 0;
  if (transform != nullptr && !is_set_member(node)) {
    node->accumulate_transform(*transform);
    node->lower_mode_level(mode_level);
  }
  return 1;
}

int ZRV2_one_point_data::follow_end_link(ZRV2_h_node* link) {
  if (zrv2_walk::both_links_inactive(link)) return 0;
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  if (d->kind == PARAMETER_VALUE || d->kind == RESOLVING_DEPENDENCE) return 0;
  if (d->is_size_relation() != 0) return 0;
  if (relation_code != 0 && (d->is_angular() != 0 || d->kind == PATT2D_EQ_LINK)) return 0;
  // A renormalise constraint of a split marker is followed to its own other end: it stands for
  // geometry that another cut took away, and both of its ends lie in the piece being moved (a later
  // cut moves its link to the copy together with the piece), so stopping there would leave part of
  // the piece behind. Its chain partners on the far side of that cut are not reached: the walk steps
  // only along the constraint's own two links.
  if (translation_only != 0 && d->translation_keeps(translation) != 0) return 0;
  return 1;
}

int ZRV2_one_point_data::follow_cf_node(ZRV2_ap_node* link) {
  if (link == nullptr || !link->is_active()) return 0;
  ZRV2_g_node* const owner = link->owner_node();
  return owner != nullptr && owner->as_variable() == nullptr ? 1 : 0;
}

int ZRV2_one_point_data::follow_split_source(ZRV2_g_node* node) { return split_answer(node); }
int ZRV2_one_point_data::follow_attached_node(ZRV2_g_node* node) { return split_answer(node); }

int ZRV2_one_point_data::enter_equal_group(ZRV2_ap_node* link) {
  if (translation_only != 0) return 0;
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || d->as_equal_der_d_node() == nullptr) return 0;
  if (transform != nullptr)
    if (ZRV2_g_node* const group = d->get_equal_group_node()) group->rotate_value(*transform);
  return 1;
}

// ---- Fixed geometry count ----

int ZRV2_seek_fixed_data::accept_g_node(ZRV2_g_node* node) {
  if (is_fixed(node)) {
    ++fixed_count;
    last_fixed = node;
  }
  return 1;
}

int ZRV2_seek_fixed_data::follow_end_link(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d != nullptr && d->test_flag(ZRV2_d_node::kHeld)) return 0;
  return link->is_active() ? 1 : 0;
}

// ---- Unresolved transform ----

int ZRV2_transform_unresolved_data::accept_g_node(ZRV2_g_node* node) {
  if (transform != nullptr && !is_fixed(node) && (node->status < 4 || node->status == NOT_CHANGED) &&
      !is_set_member(node))
    node->accumulate_transform(*transform);
  return 1;
}

int ZRV2_transform_unresolved_data::follow_end_link(ZRV2_h_node* link) { return link->is_active() ? 1 : 0; }

// ---- Whole-region transform ----

ZRV2_transform_all_data::ZRV2_transform_all_data(ZRV2_ptr_array* array, std::uint32_t* pool)
    : ZRV2_all_connected_data(pool), collect(1), collected(array) {}

ZRV2_transform_all_data::ZRV2_transform_all_data(const ZRV2_transform_2d* transform_, int keep_angular,
                                                 std::uint32_t* pool)
    : ZRV2_all_connected_data(pool), skip_angular(keep_angular == 0 ? 1 : 0), transform(transform_) {}

int ZRV2_transform_all_data::accept_g_node(ZRV2_g_node* node) {
  if (is_fixed(node)) return 0;
  if (collect != 0) {
    if (collected != nullptr) collected->push_back(node);
  } else if (transform != nullptr && !is_set_member(node)) {
    node->accumulate_transform(*transform);
  }
  return 1;
}

int ZRV2_transform_all_data::follow_end_link(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  if (d->is_size_relation() != 0 || d->kind == RESOLVING_DEPENDENCE) return 0;
  if (skip_angular != 0 && (d->is_angular() != 0 || d->kind == PATT2D_EQ_LINK)) return 0;
  ZRV2_g_node* const far = far_solving_node(link);
  return far != nullptr && !is_fixed(far) ? 1 : 0;
}

int ZRV2_transform_all_data::follow_variable(ZRV2_ap_node* link) { return zrv2_link_of_variable(link) ? 0 : 1; }
int ZRV2_transform_all_data::follow_cf_node(ZRV2_ap_node* link) { return zrv2_link_of_variable(link) ? 0 : 1; }

int ZRV2_transform_all_data::follow_split_source(ZRV2_g_node* node) {
  ZRV2_g_node* const original = node->get_split_original();
  return original != nullptr && !is_fixed(original) ? 1 : 0;
}

// ---- Resolved-set members ----

ZRV2_resolved_set_data::ZRV2_resolved_set_data(const ZRV2_transform_2d& transform_, ZRV2_g_node* reference_,
                                               int relation_index_, int mode_level_, std::uint32_t* pool)
    : ZRV2_all_connected_data(pool),
      transform(transform_),
      radius_free(transform_),
      reference(reference_),
      relation_index(relation_index_),
      mode_level(mode_level_) {
  radius_free.rc1 = 0.0;
  radius_free.rc2 = 0.0;
}

int ZRV2_resolved_set_data::accept_g_node(ZRV2_g_node* node) {
  if (node->status == RESOLVED || is_fixed(node)) return 0;
  if (is_set_member(node)) return 1;
  const bool whole =
      (reference != nullptr && node->identity_class > 0 && node->identity_class == reference->identity_class) ||
      node->kind() == kGKindCircularPattern;
  node->accumulate_transform(whole ? transform : radius_free);
  node->lower_mode_level(mode_level);
  return 1;
}

int ZRV2_resolved_set_data::follow_end_link(ZRV2_h_node* link) {
  if (zrv2_walk::both_links_inactive(link)) return 0;
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  if (d->implies_relation(relation_index) != 0) return 1;
  ZRV2_g_node* const partner = link->partner != nullptr ? link->partner->owner_node() : nullptr;
  ZRV2_g_node* const own = link->owner_node();
  return partner != nullptr && own != nullptr && partner->partial_copy_source() == own ? 1 : 0;
}

int ZRV2_resolved_set_data::follow_split_source(ZRV2_g_node* node) { return split_answer(node); }
int ZRV2_resolved_set_data::follow_attached_node(ZRV2_g_node* node) { return split_answer(node); }

// ---- NON_ALGEBRAIC region ----

int ZRV2_non_algebraic_data::accept_g_node(ZRV2_g_node* node) {
  if (node->status == RESOLVED) return 0;
  if (excluded != nullptr && node->same_defining_class(excluded) != 0) return 0;
  if (node->status <= 5) return 1;
  node->set_status(0, 0);
  if (reset_transform != 0) node->reset_current_transform(1);
  zrv2_walk::for_active_links<ZRV2_ap_node>(node->r_links, [](ZRV2_ap_node* link) {
    if (ZRV2_v_node* const r = link->node()) r->set_status(0, 0);
  });
  return 1;
}

int ZRV2_non_algebraic_data::follow_end_link(ZRV2_h_node* link) {
  if (zrv2_walk::both_links_inactive(link)) return 0;
  ZRV2_g_node* const far = far_solving_node(link);
  if (far == nullptr || far->status == RESOLVED) return 0;
  if (ZRV2_v_node* const v = link->node(); v != nullptr && v->status > 5) v->set_status(0, 0);
  return 1;
}

int ZRV2_non_algebraic_data::follow_split_source(ZRV2_g_node* node) { return split_answer(node); }
int ZRV2_non_algebraic_data::follow_attached_node(ZRV2_g_node* node) { return split_answer(node); }
