// Fixity of geometry nodes (fix, freeze, the effective fixity of set members, freedom counts) and the
// searches for the nearest fixed geometry that pins a node's position or direction. Searches that may
// meet a node twice hold a visit mark from the context's pool and clear every mark they set; the
// identity walk takes none and refuses to re-enter a node on its own path instead.

#include "evaluate/model_statistics.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

constexpr int kStatusUnknownCode = 15;

bool has_relation_bit(const ZRV2_d_node* d, int bit) {
  return d != nullptr && bit >= 0 && bit < 32 && (d->relation_bits & (1u << bit)) != 0;
}

bool is_line(const ZRV2_g_node* g) { return g != nullptr && const_cast<ZRV2_g_node*>(g)->kind() == kGKindLine; }

// A DISTANCE between two lines, of no equal-distance group and driven by no variable.
bool is_plain_line_distance(ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b) {
  return d->kind == DISTANCE && is_line(a) && is_line(b) && !is_equal_distance_member(d) && d->has_variable_link() == 0;
}

ZRV2_g_node* fixed_node_walk(ZRV2_g_node* g, ZRV2_h_node* came_by, int bit, int through_identities, ZRV2_flag& mark,
                             bool unmark_on_leave) {
  mark.mark(g);
  ZRV2_g_node* found = g->is_fixed() ? g : nullptr;
  if (found == nullptr) {
    for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      if (found != nullptr || link == came_by) return;
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || !(has_relation_bit(d, bit) || (through_identities != 0 && is_identity(d)))) return;
      ZRV2_g_node* const far = far_node(link);
      if (far == nullptr || mark.is_marked(far)) return;
      found = fixed_node_walk(far, link->partner, bit, through_identities, mark, unmark_on_leave);
    });
  }
  if (unmark_on_leave) mark.clear_mark(g);
  return found;
}

ZRV2_g_node* identity_walk(ZRV2_g_node* g, ZRV2_h_node* came_by, ZRV2_g_node_filter* filter, const PathFrame* up) {
  if (g->is_fixed()) return g;
  const PathFrame here{g, up};
  ZRV2_g_node* found = nullptr;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    if (found != nullptr || link == came_by || !is_identity(constraint_of(link))) return;
    ZRV2_g_node* const far = far_node(link);
    if (far == nullptr || on_path(&here, far) || (filter != nullptr && filter->rejects(far) != 0)) return;
    found = identity_walk(far, link->partner, filter, &here);
  });
  return found;
}

bool is_direction_link(const ZRV2_d_node* d) {
  return d != nullptr && (d->kind == ANGLE || d->kind == PARALLEL || d->kind == PERPENDICULAR || is_identity(d));
}

ZRV2_g_node* direction_walk(ZRV2_g_node* g, ZRV2_stack<ZRV2_d_node>* path, int through_split, ZRV2_flag& mark) {
  if (g->is_fixed()) return g;
  mark.mark(g);
  if (through_split != 0) {
    ZRV2_g_node* const source = g->get_split_original();
    if (source != nullptr && !mark.is_marked(source))
      if (ZRV2_g_node* found = direction_walk(source, path, through_split, mark)) return found;
  }
  ZRV2_g_node* found = nullptr;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    if (found != nullptr) return;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (!is_direction_link(d) || far == nullptr || mark.is_marked(far)) return;
    if (path != nullptr) path->push(d);
    found = direction_walk(far, path, through_split, mark);
    if (found == nullptr && path != nullptr) path->pop();
  });
  return found;
}

bool identified_walk(ZRV2_g_node* g, ZRV2_flag& mark) {
  mark.mark(g);
  if (g->is_fixed()) return true;
  bool found = false;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    if (found) return;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || mark.is_marked(far)) return;
    if (is_identity(d) || is_plain_line_distance(d, g, far)) found = identified_walk(far, mark);
  });
  return found;
}

}  // namespace

int zrv2_member_fixity(int own, int set_fixity) {
  switch (own) {
    case kFixityFixed:
      return kFixityFixed;
    case kFixityFrozen:
      return set_fixity == kFixityFree ? kFixityFree : kFixityFrozen;
    case kFixityFree:
      return set_fixity;
    default:
      return kFixityFree;
  }
}

// ---- Fixity and counts ----

int ZRV2_g_node::effective_fixity() {
  ZRV2_g_node* const set = containing_set(0);
  return set != nullptr ? zrv2_member_fixity(fixity, set->fixity) : fixity;
}

bool ZRV2_g_node::in_rigid_set() {
  ZRV2_g_node* const set = containing_set(0);
  return set != nullptr && set->kind() == kGKindSet;
}

bool ZRV2_g_node::in_scalable_set() {
  ZRV2_g_node* const set = containing_set(0);
  return set != nullptr && set->kind() != kGKindSet;
}

void ZRV2_g_node::count_by_kind() {
  if (global_data == nullptr) return;
  global_data->count_geometry(kind());
  if (zrv2_is_internal_kind(kind())) return;
  if (fixity == kFixityFixed) ++global_data->fixed_geometries;
  else if (fixity == kFixityFrozen) ++global_data->frozen_geometries;
}

void ZRV2_g_node::toggle_fixed() {
  if (is_internal() || get_representative() != this) {
    fixity = fixity == kFixityFixed ? kFixityFree : kFixityFixed;
    return;
  }
  public_status_saved_2 = derive_public_status();
  underdefined_flags_saved_2 = underdefined_flags;
  if (zrv2_is_internal_kind(kind()) || fixity != kFixityFixed) {
    fixity = kFixityFixed;
  } else {
    fixity = kFixityFree;
    set_status(kStatusUnknownCode, 0);
  }
  underdefined_flags = 0;
  public_status = derive_public_status();
  report_status_change(0);
  public_status_saved_2 = public_status;
  underdefined_flags_saved_2 = underdefined_flags;
}

void ZRV2_g_node::toggle_frozen() {
  if (is_internal()) return;
  public_status_saved_2 = derive_public_status();
  underdefined_flags_saved_2 = underdefined_flags;
  if (!zrv2_is_internal_kind(kind()) && fixity == kFixityFrozen) {
    fixity = kFixityFree;
    set_status(kStatusUnknownCode, 0);
  } else {
    fixity = kFixityFrozen;
  }
  underdefined_flags = 0;
  public_status = derive_public_status();
  report_status_change(0);
  public_status_saved_2 = public_status;
  underdefined_flags_saved_2 = underdefined_flags;
}

int ZRV2_g_node::all_fixed_or_any_movable(ZRV2_g_node* other) {
  if (other == nullptr) return 1;
  if (is_fixed() && other->is_fixed()) return 1;
  return is_fixed_or_frozen() != 0 && other->is_fixed_or_frozen() != 0 ? 0 : 1;
}

int ZRV2_g_node::all_fixed_or_any_movable_3(ZRV2_g_node* other, ZRV2_g_node* third) {
  if (other == nullptr || third == nullptr) return 1;
  if (is_fixed() && other->is_fixed() && third->is_fixed()) return 1;
  return is_fixed_or_frozen() != 0 && other->is_fixed_or_frozen() != 0 && third->is_fixed_or_frozen() != 0 ? 0 : 1;
}

bool ZRV2_g_node::is_unconstrained_circle() {
  const int k = kind();
  if ((k != kGKindCircle && k != kGKindFixedRadiusCircle) || freedom_count != 3) return false;
  int used = count_attached_dofs();
  ZRV2_stack<ZRV2_h_node> equal_radius;
  collect_own_active_constraints_of_kind(EQUAL_RADIUS, equal_radius);
  if (equal_radius.count() != 0) ++used;
  return used == 0;
}

int ZRV2_g_node::remaining_freedoms() { return freedom_count < 0 ? 0 : freedom_count - count_attached_dofs(); }

int ZRV2_g_node::freedoms_left_by_r_nodes(int /*arg*/) {
  if (r_links == nullptr) return freedom_count;
  int without_variable = 0;
  for_active_links<ZRV2_ap_node>(r_links, [&](ZRV2_ap_node* link) {
    ZRV2_v_node* const r_node = link->node();
    if (r_node != nullptr && r_node->has_variable_link() == 0) ++without_variable;
  });
  return freedom_count - without_variable;
}

int ZRV2_g_node::count_equations() {
  int total = count_attached_dofs();
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && !d->test_flag(ZRV2_d_node::kHeld)) total += d->equation_count();
  });
  return total;
}

// ---- Searches ----

ZRV2_g_node* ZRV2_g_node::find_fixed_node(int relation_bit, int through_identities) {
  if (is_fixed()) return this;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (mark.bit() == 0) return nullptr;
  return fixed_node_walk(this, nullptr, relation_bit, through_identities, mark, false);
}

ZRV2_g_node* ZRV2_g_node::find_fixed_along_mask(int relation_bit, ZRV2_flag& mark) {
  if (mark.bit() == 0) return is_fixed() ? this : nullptr;
  if (mark.is_marked(this)) return nullptr;
  return fixed_node_walk(this, nullptr, relation_bit, 0, mark, true);
}

ZRV2_g_node* ZRV2_g_node::find_fixed_through_identities(ZRV2_h_node* came_by, ZRV2_g_node_filter* filter) {
  return identity_walk(this, came_by, filter, nullptr);
}

ZRV2_g_node* ZRV2_g_node::find_fixed_direction_reference(ZRV2_stack<ZRV2_d_node>* path, int through_split) {
  if (is_fixed()) return this;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (mark.bit() == 0) return nullptr;
  return direction_walk(this, path, through_split, mark);
}

int ZRV2_g_node::implied_fixed_direction(ZRV2_vector_2d* direction) {
  if (kind() != kGKindLine) return 0;
  ZRV2_g_node* const reference = find_fixed_direction_reference(nullptr, 0);
  ZRV2_geometry* const geometry_ref = reference != nullptr ? reference->geometry_object() : nullptr;
  if (geometry_ref == nullptr) return 0;
  const bool same = reference->same_direction_class(this) != 0;
  const bool perpendicular = !same && reference->opposite_direction_class(this) != 0;
  if (!same && !perpendicular) return 0;
  ZRV2_vector_2d d;
  geometry_ref->line_direction(d, 1);
  if (direction != nullptr) *direction = same ? d : ZRV2_vector_2d{d.y, -d.x};
  return 1;
}

ZRV2_g_node* ZRV2_g_node::find_fixed_via_parallels(ZRV2_flag& mark, ZRV2_stack<ZRV2_h_node>* path) {
  if (is_fixed()) return this;
  if (mark.bit() == 0) return nullptr;
  mark.mark(this);
  ZRV2_g_node* found = nullptr;
  for_all_links(end_links, [&](ZRV2_node* raw) {
    auto* const link = static_cast<ZRV2_h_node*>(raw);
    if (found != nullptr) return;
    if (!link->is_active() && (link->partner == nullptr || !link->partner->is_active())) return;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || (d->kind != PARALLEL && d->kind != PERPENDICULAR) || far == nullptr || mark.is_marked(far))
      return;
    found = far->find_fixed_via_parallels(mark, path);
    if (found != nullptr && path != nullptr) path->push(link);
  });
  return found;
}

int ZRV2_g_node::is_fixed_or_identified() {
  if (is_fixed()) return 1;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (mark.bit() == 0) return 0;
  return identified_walk(this, mark) ? 1 : 0;
}

int ZRV2_g_node::depends_only_on_fixed() {
  const int k = kind();
  if (k != kGKindParametric && k != kGKindSpline && k != kGKindConic) return 0;
  if (is_fixed_or_identified() != 0) return 1;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (mark.bit() == 0) return 0;
  mark.mark(this);
  int result = 1;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    if (result == 0) return;
    ZRV2_d_node* const d = constraint_of(link);
    // This node depends on the second end of its DEPENDENCE constraints.
    if (d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE) || d->first_end_node() != this) return;
    ZRV2_g_node* const curve = d->second_end_node();
    if (curve == nullptr || mark.is_marked(curve)) return;
    curve->mark_identity_group(mark, nullptr, nullptr);
    if (curve->is_fixed_or_identified() == 0) result = 0;
  });
  return result;
}
