// Geometry-node transform operations of the graph analysis: the drag move with its help geometry,
// and the geometry wrappers of the set code.

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/values/transform_2d.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// Drag types of the transform move (ZRV_DT_* and the internal 8 and 9).
bool is_rigid_drag(int t) { return t == 0 || t == 1 || t == 8 || t == 9; }
bool is_size_drag(int t) { return t == 2 || t == 3 || t == 4 || t == 8; }
constexpr int kOffsetDrag = 5;
constexpr int kDraggedSupportMode = 6;
constexpr int kSizeFollowerSupportMode = 5;

// Stores the transform on the node's geometry, with the position-cache correction unless the
// system runs a transform evaluation.
void store_on_geometry(ZRV2_g_node* g, const ZRV2_transform_2d& t) {
  ZRV2_geometry* const geometry = g->geometry_object();
  if (geometry == nullptr) return;
  ZRV2_idimension_system* const system = g->dimension_system();
  const int correction = system != nullptr && system->evaluation_kind == kEvaluationTransform ? 0 : 1;
  geometry->store_transform(t, correction);
}

bool is_split_copy(ZRV2_g_node* g) { return g->get_split_original() != nullptr; }

// The node and every node joined to it, and so on, by a constraint active at one end at least that
// merges the centres of its ends; each once, depth first in link order as a call per node would go.
// The open nodes' link cursors live on a work list: a chain of concentric geometry is as long as the
// host makes it.
void gather_centre_group(ZRV2_g_node* g, ZRV2_flag& flag, ZRV2_stack<ZRV2_g_node>& stack) {
  using cursor = zrv2_walk::all_link_cursor<ZRV2_h_node_list>;
  ZRV2_inline_vector<cursor, 16> open;
  flag.mark(g);
  stack.push(g);
  open.push_back(cursor(g->end_links));
  while (!open.empty()) {
    ZRV2_h_node* const link = open.back().next();
    if (link == nullptr) {
      open.pop_back();
      continue;
    }
    if (zrv2_walk::both_links_inactive(link)) continue;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || flag.is_marked(far) || zrv2_d_node_merges_centres(d) == 0) continue;
    flag.mark(far);
    stack.push(far);
    open.push_back(cursor(far->end_links));
  }
}

void rigid_drag_move(ZRV2_g_node* n, int type, const ZRV2_transform_2d& t, int flag) {
  ZRV2_g_node* const partner = n->support_partner();
  if (n->containing_set(0) != nullptr) {
    if (partner != nullptr) partner->apply_drag_transform(t);
    return;
  }
  ZRV2_geometry* const geometry = n->geometry_object();
  if (partner != nullptr) {
    // The node stays where it was; its help geometry goes to the drag target.
    ZRV2_transform_2d saved;
    if (geometry != nullptr) geometry->current_transform_record(saved);
    store_on_geometry(n, t);
    if (n->place_support_geometry(type, t) != 0) {
      if (geometry != nullptr) geometry->set_current_transform_record(saved);
      n->mark_modified();
    }
    return;
  }
  if (n->support_second_node() != nullptr) {
    store_on_geometry(n, t);
    n->mark_modified();
    n->place_support_geometry(type, t);
    return;
  }
  ZRV2_auto_reset_flag visit(zrv2_walk::pool_of(n));
  ZRV2_stack<ZRV2_g_node> moved;
  if (n->on_hxb_loop() || !zrv2_walk::usable(visit)) moved.push(n);
  else gather_centre_group(n, visit, moved);
  for (std::size_t i = 0; i < moved.count(); ++i) {
    ZRV2_g_node* const m = moved.at(i);
    bool apply = false;
    if (m->is_fixed_or_frozen() != 0) apply = m->support_mode() == kSizeFollowerSupportMode;
    else apply = m->status == RESOLVED && m->containing_set(0) == nullptr && (flag != 0 || m->solution_choice != -1);
    if (!apply) continue;
    m->apply_drag_transform(t);
    m->mark_modified();
  }
}

void size_drag_move(ZRV2_g_node* n, int type, double r) {
  const int radius_kind = type == 3 ? MAJOR_RADIUS : type == 4 ? MINOR_RADIUS : RADIUS;
  ZRV2_v_node* const v = n->find_radius_node(radius_kind);
  ZRV2_r_node* const radius = v != nullptr ? v->to_r_node() : nullptr;
  const bool through_radius_node = radius != nullptr && radius->set_value_direct(r) != 0 &&
                                   radius->end_link != nullptr && radius->end_link->is_active();
  if (!through_radius_node && n->containing_set(0) == nullptr && n->kind() != kGKindFixedRadiusCircle &&
      !is_split_copy(n)) {
    if (ZRV2_geometry* const geometry = n->geometry_object()) {
      if (radius_kind == MAJOR_RADIUS) geometry->set_major_radius(r, 0);
      else if (radius_kind == MINOR_RADIUS) geometry->set_minor_radius(r, 0);
      else geometry->set_radius(r, 0);
      ZRV2_transform_2d recomputed;
      geometry->current_transform(recomputed);
    }
  }
  n->mark_modified();
}

void offset_drag_move(ZRV2_g_node* n, double d) {
  if (ZRV2_d_node* const hold = n->find_offset_distance_support()) {
    if (ZRV2_dimension_data* const data = hold->dimension_data()) {
      const int attribute = d < 0.0 ? 2 : 1;
      data->set_value(d < 0.0 ? -d : d);
      data->set_alignment_attribute(attribute, 1, 0);
    }
  } else if (!is_split_copy(n)) {
    ZRV2_geometry* const geometry = n->geometry_object();
    ZRV2_g_node* const base = n->get_offset_base();
    ZRV2_geometry* const base_geometry = base != nullptr ? base->geometry_object() : nullptr;
    if (geometry != nullptr) {
      const double base_offset = base_geometry != nullptr && base != n ? base_geometry->offset_distance(1) : 0.0;
      geometry->change_radius(d - (geometry->offset_distance(1) - base_offset), 0);
    }
  }
  n->mark_modified();
}

// A rigid spline or conic that is the only kind of member its internal, free set holds moves the
// whole set with it.
void move_internal_set(ZRV2_g_node* n, const ZRV2_transform_2d& t) {
  if ((n->kind() != kGKindSpline && n->kind() != kGKindConic) || n->is_rigidity_1() == 0) return;
  ZRV2_g_node* const holder = n->containing_set(0);
  ZRV2_set_g_node* const set = holder != nullptr ? zrv2_as_set(holder) : nullptr;
  if (set == nullptr || !set->is_internal() || set->is_fixed()) return;
  set->count_fixed_members();
  if (set->frozen_member_count() != 0) return;
  ZRV2_node_list* const members = set->member_list();
  if (members == nullptr || members->head == nullptr) return;
  ZRV2_stack<ZRV2_g_node> all;
  ZRV2_node* m = members->head;
  do {
    ZRV2_g_node* const g = static_cast<ZRV2_s_node*>(m)->is_geometry_node() ? static_cast<ZRV2_g_node*>(m) : nullptr;
    if (g != nullptr) {
      if (g != n && !g->is_internal()) return;
      all.push(g);
    }
    m = m->next;
  } while (m != members->head);
  for (std::size_t i = 0; i < all.count(); ++i) all.at(i)->apply_drag_transform(t);
}

// A pattern centred on a dragged point moves with it.
void move_centred_patterns(ZRV2_g_node* n, const ZRV2_transform_2d& t) {
  if (!zrv2_has_centre_kind(n) || n->global_data == nullptr || n->global_data->patterned == 0) return;
  zrv2_walk::for_active_links(n->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || d->kind != CONCENTRIC || far == nullptr) return;
    if (far->kind() != kGKindLinearPattern && far->kind() != kGKindCircularPattern) return;
    if (far->support_mode() != 0) return;
    far->apply_drag_transform(t);
    far->mark_modified();
  });
}

// The drag move of one node itself; a split copy that is not resolved yet moves nothing and its
// attachments are not followed (false).
bool drag_move_own(ZRV2_g_node* n, int type, const ZRV2_transform_2d& t, const double* value, int flag) {
  if (is_split_copy(n) && n->status == UNRESOLVED) return false;
  if (is_rigid_drag(type)) rigid_drag_move(n, type, t, flag);
  if (is_size_drag(type) && value != nullptr) size_drag_move(n, type, *value);
  if (type == kOffsetDrag && value != nullptr) offset_drag_move(n, *value);
  n->set_support_mode(kDraggedSupportMode);
  return true;
}

// One node of the drag walk and the index of its next attached node.
struct drag_level {
  ZRV2_g_node* n;
  int next;
};

// The drag move of one node, then of its attached nodes (without the caller's flag), theirs and so
// on, depth first in index order; a node's internal set and centred patterns move once its attached
// nodes have. Attachments run both ways (a copy and its source are attached to each other), so the
// walk carries a visit mark: every node moves once per drag. Set kinds keep their own drag move. The
// levels live on a work list: an offset chain is as long as the host makes it.
void drag_move(ZRV2_g_node* start, int type, const ZRV2_transform_2d& t, const double* value, int flag,
               ZRV2_auto_reset_flag& moved) {
  moved.mark(start);
  if (!drag_move_own(start, type, t, value, flag)) return;
  ZRV2_inline_vector<drag_level, 16> levels;
  levels.push_back({start, 0});
  while (!levels.empty()) {
    drag_level& top = levels.back();
    ZRV2_g_node* const n = top.n;
    ZRV2_g_node* const attached = n->attached_node(top.next);
    if (attached == nullptr) {
      move_internal_set(n, t);
      if (is_rigid_drag(type)) move_centred_patterns(n, t);
      levels.pop_back();
      continue;
    }
    ++top.next;
    if (attached == n || moved.is_marked(attached)) continue;
    moved.mark(attached);
    if (attached->as_set_g_node() != nullptr) {
      attached->transform_to(t, type);
    } else if (drag_move_own(attached, type, t, value, 0)) {
      levels.push_back({attached, 0});
    }
  }
}

void drag_move(ZRV2_g_node* n, int type, const ZRV2_transform_2d& t, const double* value, int flag) {
  ZRV2_auto_reset_flag moved(zrv2_walk::pool_of(n));
  if (!zrv2_walk::usable(moved)) {
    // No visit bit left: the node moves alone rather than follow attachments unmarked.
    drag_move_own(n, type, t, value, flag);
    return;
  }
  drag_move(n, type, t, value, flag, moved);
}

}  // namespace

// ---- Drag move ----

void ZRV2_g_node::transform_to(int type, const ZRV2_transform_2d& transform, const double* size, int flag) {
  // Set kinds keep their own drag move.
  if (as_set_g_node() != nullptr) {
    transform_to(transform, type);
    return;
  }
  drag_move(this, type, transform, size, flag);
}

void ZRV2_g_node::transform_to(const ZRV2_transform_2d& transform, int type) {
  drag_move(this, type, transform, nullptr, 0);
}

void ZRV2_g_node::apply_drag_transform(const ZRV2_transform_2d& transform) {
  const int group = resolving_group_kind();
  if (group == 1 || group == 2) return;
  store_on_geometry(this, transform);
}

int ZRV2_g_node::place_support_geometry(int drag_type, const ZRV2_transform_2d& transform) {
  ZRV2_geometry* const own = geometry_object();
  ZRV2_g_node* const partner = support_partner();
  ZRV2_geometry* const help = partner != nullptr ? partner->geometry_object() : nullptr;
  if (own != nullptr && help != nullptr) {
    switch (kind()) {
      case kGKindPoint:
        help->move_to_identical(own);
        break;
      case kGKindLine:
        if (partner->kind() == kGKindLine) {
          help->make_identical(own, 1);
        } else {
          // The help point sits one unit along the line from its base point; a translation drag
          // moves it only across the line. The line is read as it now stands, the drag transform
          // applied (its current transform, not a saved transform record).
          ZRV2_vector_2d base;
          ZRV2_vector_2d direction;
          own->line_point(base, 1);
          own->line_direction(direction, 1);
          const double length = ZRV2_vector_2d::length(direction);
          if (length > zrv2_zero_length()) direction = ZRV2_vector_2d(direction.x / length, direction.y / length);
          ZRV2_vector_2d target(base.x + direction.x, base.y + direction.y);
          ZRV2_vector_2d at;
          help->reference_point(at, 1);
          ZRV2_transform_2d shift;
          if (drag_type == ZRV_DT_TRANSLATION) {
            const ZRV2_vector_2d normal(-direction.y, direction.x);
            const double across = transform.tx * normal.x + transform.ty * normal.y;
            shift.set_translation_xy(across * normal.x, across * normal.y);
          } else {
            shift.set_translation_xy(target.x - at.x, target.y - at.y);
          }
          help->apply_transform(shift, 0);
        }
        break;
      case kGKindCircle:
      case kGKindEllipse:
      case kGKindFixedRadiusCircle:
        help->move_reference_point_to(own);
        break;
      case kGKindParametric:
      case kGKindSpline:
      case kGKindConic:
        store_on_geometry(partner, transform);
        break;
      default:
        break;
    }
  }
  if (ZRV2_g_node* const line = support_second_node())
    if (ZRV2_geometry* const lg = line->geometry_object(); lg != nullptr && own != nullptr)
      lg->align_direction_with(own, 1);
  return partner != nullptr ? 1 : 0;
}

ZRV2_v_node* ZRV2_g_node::find_radius_node(int radius_kind) {
  ZRV2_g_node* n = this;
  // An equality group chain ends where no partner stands for the node; the bound guards a cycle.
  for (int step = 0; n != nullptr && step < 1024; ++step) {
    ZRV2_v_node* found = nullptr;
    zrv2_walk::for_all_links<ZRV2_ap_node>(n->r_links, [&](ZRV2_ap_node* link) {
      ZRV2_r_node* const r = link->node() != nullptr ? link->node()->to_r_node() : nullptr;
      if (found != nullptr || r == nullptr || r->kind != radius_kind) return;
      if (!zrv2_r_node_not_in_main_list(r) || r->variable_link != nullptr || r->is_renormalise() != 0) return;
      found = r;
    });
    if (found != nullptr) return found;
    int equality_kind = -1;
    if ((n->kind() == kGKindCircle || n->kind() == kGKindFixedRadiusCircle) && radius_kind == RADIUS)
      equality_kind = EQUAL_RADIUS;
    else if (n->kind() == kGKindEllipse && radius_kind == MAJOR_RADIUS) equality_kind = EQUAL_MAJOR_RADIUS;
    else if (n->kind() == kGKindEllipse && radius_kind == MINOR_RADIUS) equality_kind = EQUAL_MINOR_RADIUS;
    if (equality_kind < 0) return nullptr;
    ZRV2_g_node* next = nullptr;
    zrv2_walk::for_all_links(n->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = link->partner != nullptr ? link->partner->owner_node() : nullptr;
      if (next != nullptr || d == nullptr || d->kind != equality_kind || far == nullptr) return;
      if (far->partial_copy_source() == n) next = far;
    });
    n = next;
  }
  return nullptr;
}

ZRV2_d_node* ZRV2_g_node::find_offset_distance_support() {
  ZRV2_g_node* const base = get_offset_base();
  if (base == nullptr || base == this) return nullptr;
  ZRV2_d_node* found = nullptr;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (found != nullptr || d == nullptr || d->kind != DISTANCE) return;
    if (d->variable_link != nullptr || d->is_renormalise() != 0 || zrv2_walk::is_equal_distance_member(d)) return;
    if (far_node(link) == base) found = d;
  });
  return found;
}

// ---- Geometry wrappers ----

void ZRV2_g_node::geometry_current_transform(ZRV2_transform_2d& out) {
  if (ZRV2_geometry* const g = geometry_object()) g->current_transform(out);
}

void ZRV2_g_node::geometry_transform_record(ZRV2_transform_2d& out, int n) {
  if (ZRV2_geometry* const g = geometry_object()) g->get_transform_record(n, out);
}

void ZRV2_g_node::transform_geometry_flagged(const ZRV2_transform_2d& transform, int flag) {
  if (zrv2_is_internal_kind(kind())) return;
  if (ZRV2_geometry* const g = geometry_object()) g->apply_transform(transform, flag);
}

void ZRV2_g_node::set_geometry_transform(const ZRV2_transform_2d& transform, int flag) {
  if (zrv2_is_internal_kind(kind())) return;
  if (ZRV2_geometry* const g = geometry_object()) g->set_current_transform(transform, flag);
}

int ZRV2_g_node::refresh_freedom_count() {
  freedom_count = zrv2_geometry_freedom_count(kind());
  return freedom_count;
}
