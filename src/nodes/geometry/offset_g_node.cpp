// Offset curve nodes: construction over a base, the reference lists, erasure with the base, and the
// resolution of the offset distance.

#include "nodes/geometry/offset_g_node.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/curves/offset_side.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "graph/all_connected_data.h"
#include "graph/all_connected_search.h"
#include "interface/manager_globals.h"
#include "interface/model_listener.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/node_reads.h"
#include "nodes/relation_enquiries.h"
#include "profile/hxb_loop_hub.h"
#include "resolve/measure_result.h"
#include "resolve/resolve_record.h"
#include "resolve/rigid_cluster.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

using zrv2_node_reads::is_public_kind;

// The cluster method of an offset (the curve relation alone), without the walk over the family
// when a fixed root answers it: the walk would find nothing (zrv2_offset_cluster_held_by_fixed_root)
// and leave the node as the method does then. A chain of offsets on a fixed curve is asked from
// each of its offsets, and each walk goes over the whole chain. The inputs of an answer 0 are
// no answer: they are left as they came.
int offset_cluster_method(ZRV2_g_node* offset, ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>* inputs) {
  const int k = offset->kind();
  if ((k == kGKindOffsetParametric || k == kGKindOffsetEllipse) && zrv2_offset_cluster_held_by_fixed_root(offset)) {
    offset->support_relation = 5;
    return 0;
  }
  return offset->cluster_method(node_out, inputs, nullptr);
}

// The constraint of the node's first end link, and that link; null without links.
ZRV2_h_node* first_h_link(ZRV2_g_node* g) {
  return g->end_links != nullptr ? static_cast<ZRV2_h_node*>(g->end_links->head) : nullptr;
}

}  // namespace

// ---- Reference lists ----

ZRV2_offset_ref_list::~ZRV2_offset_ref_list() {
  while (head != nullptr) head->erase();
}

ZRV2_offset_ref_node* ZRV2_offset_ref_list::first() const { return static_cast<ZRV2_offset_ref_node*>(head); }

ZRV2_offset_ref_node::ZRV2_offset_ref_node(ZRV2_offset_ref_list* list, ZRV2_g_node* offset_node_)
    : ZRV2_node(list, nullptr, list != nullptr ? list->head : nullptr), offset_node(offset_node_) {
  if (list != nullptr) list->increment_count();
}

void ZRV2_offset_ref_node::erase() {
  if (auto* const list = static_cast<ZRV2_offset_ref_list*>(owner_list); list != nullptr && is_linked())
    list->decrement_count();
  ZRV2_node::erase();
}

// ---- The offset node ----

int ZRV2_offset_g_node::kind_over(ZRV2_g_node* base) {
  if (base == nullptr) return kGKindOffsetEllipse;
  const int root_kind = base->get_offset_root()->kind();
  return root_kind == kGKindParametric || root_kind == kGKindSpline || root_kind == kGKindConic ? kGKindOffsetParametric
                                                                                                : kGKindOffsetEllipse;
}

ZRV2_offset_g_node::ZRV2_offset_g_node(ZRV2_g_node* base, void* source, ZRV2_node_list* list, int kind,
                                       ZRV2_model_statistics* statistics, ZRV2_manager_globals* context_, int given,
                                       int copy, int profile_owned, int copy_curve)
    : ZRV2_g_node(source, list, kind, statistics, context_, given, copy, profile_owned, copy_curve), base_node(base) {
  try {
    if (base != nullptr) {
      if (ZRV2_geometry* const geometry = geometry_object())
        if (ZRV2_geometry* const base_geometry = base->geometry_object()) geometry->set_offset_owner(base_geometry);
      base->add_offset_reference(this);
    }
  } catch (...) {
    unlink();
    release_owned();
    throw;
  }
}

void ZRV2_offset_g_node::erase() {
  leave_base();
  ZRV2_g_node::erase();
}

void ZRV2_offset_g_node::leave_base() {
  if (base_node != nullptr) base_node->remove_offset_reference(this);
  base_node = nullptr;
  note_base_change();
}

namespace {

// The next node up an offset or copy chain: an offset's base, a copy's source; null at a root.
ZRV2_g_node* next_up(ZRV2_g_node* n) {
  if (n->is_offset_g_node() != 0) return n->get_offset_base();
  if (n->is_copy_g_node() != 0) {
    ZRV2_g_node* const source = n->get_copy_source();
    return source != n ? source : nullptr;
  }
  return nullptr;
}

// The offset generation: moves on whenever an offset's base changes or an offset goes, in any
// context, so a root remembered under an older count is stale. Shared by every context (a change in
// one only costs the others a fresh walk), hence atomic.
std::atomic<std::uint64_t> offset_generation{1};

}  // namespace

ZRV2_g_node* ZRV2_offset_g_node::get_offset_root() {
  const std::uint64_t now = offset_generation.load(std::memory_order_relaxed);
  if (root_memo_generation == now) return root_memo;
  // Down the offsets of offsets in a loop: a host may stack them as deep as it likes. The walk stops
  // early at an offset that remembers its root for this generation. A second pointer runs at twice
  // the pace, so a chain closed on itself ends the walk instead of looping (and nothing is
  // remembered for it).
  ZRV2_offset_g_node* offset = this;
  ZRV2_offset_g_node* fast = this;
  ZRV2_g_node* root = nullptr;
  bool remembered = false;
  for (;;) {
    if (offset != this && offset->root_memo_generation == now) {
      root = offset->root_memo;
      remembered = true;
      break;
    }
    if (offset->base_node == nullptr || offset->base_node->is_offset_g_node() == 0) break;
    offset = static_cast<ZRV2_offset_g_node*>(offset->base_node);
    for (int i = 0; i < 2 && fast != nullptr; ++i)
      fast = fast->base_node != nullptr && fast->base_node->is_offset_g_node() != 0
                 ? static_cast<ZRV2_offset_g_node*>(fast->base_node)
                 : nullptr;
    if (fast == offset) return this;
  }
  if (!remembered) root = offset->base_node != nullptr ? offset->base_node->get_offset_root() : offset;
  // Every offset passed shares the root; the one the walk stopped at already holds it when it
  // answered from memory.
  for (ZRV2_offset_g_node* n = this;; n = static_cast<ZRV2_offset_g_node*>(n->base_node)) {
    if (n == offset && remembered) break;
    n->root_memo = root;
    n->root_memo_generation = now;
    if (n == offset) break;
  }
  return root;
}

void ZRV2_offset_g_node::note_base_change() { offset_generation.fetch_add(1, std::memory_order_relaxed); }

namespace {

// True when `node` is `offset` or lies below it, through offset bases and copy sources. A second
// pointer at twice the pace ends the walk on a chain closed on itself.
bool derives_from(ZRV2_g_node* offset, ZRV2_g_node* node) {
  ZRV2_g_node* slow = node;
  ZRV2_g_node* fast = node;
  while (slow != nullptr) {
    if (slow == offset) return true;
    slow = next_up(slow);
    for (int i = 0; i < 2 && fast != nullptr; ++i) fast = next_up(fast);
    if (fast != nullptr && fast == slow) return true;
  }
  return false;
}

}  // namespace

int ZRV2_offset_g_node::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  // The g_node step offers the offset nodes built on this one; the root follows unconditionally.
  const int answer = ZRV2_g_node::visit_connected(strategy, via);
  if (strategy != nullptr && strategy->visitor != nullptr) {
    ZRV2_g_node* const root = get_offset_root();
    if (root != this) strategy->visit_via(root, via);
  }
  return answer;
}

int ZRV2_offset_g_node::count_dependencies(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity,
                                           ZRV2_g_node** nodes, int* handles) {
  // The base part reports the offsets built on this node and the related geometries; the source of
  // the base curve follows them (after the related geometries rather than between: the same nodes,
  // each once, only the order of the last entries differs).
  int count = ZRV2_g_node::count_dependencies(flag, stack, capacity, nodes, handles);
  ZRV2_g_node* const source = base_node != nullptr ? base_node->get_original() : nullptr;
  if (source != this && zrv2_is_public_g_node(source))
    zrv2_report_related_node(source, flag, stack, capacity, nodes, handles, &count);
  return count;
}

void ZRV2_offset_g_node::mark_connected_nodes(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack) {
  ZRV2_g_node::mark_connected_nodes(flag, stack);
  if (base_node != nullptr && !flag.is_marked(base_node)) stack.push(base_node);
}

int ZRV2_offset_g_node::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>* inputs,
                                               int /*look_ahead*/) {
  if (ZRV2_g_node* const set = containing_set(0); set != nullptr && set != this)
    return set->find_resolution_method(node_out, nullptr, 1);
  if (node_out != nullptr) *node_out = this;
  if (has_open_loop_spoke() || status == NOT_RESOLVABLE) return 0;
  if (is_public_kind(kind()) && fixity != kFixityFree) return count_equations() == 0 ? 4 : 0;

  int outside = 0;
  int family = 0;
  ZRV2_g_node* partner = nullptr;
  int result = -1;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    if (result >= 0) return;
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) return;
    if (d->status == NOT_RESOLVABLE || d->is_angular() != 0 || d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE ||
        d->kind == PARAMETER_VALUE) {
      result = 0;
      return;
    }
    if (d->kind == RESOLVING_DEPENDENCE) {
      if (d->first_end_node() != this) result = 0;
      return;
    }
    // A spoke into a hub whose loop record is built is the hub's business; one into a hub without it
    // is weighed like any other constraint below.
    if (d->is_loop_spoke() != 0) {
      ZRV2_hxb_loop_hub_g_node* const hub = zrv2_as_loop_hub(far_node(link));
      if (hub != nullptr && hub->edge_count() != 0) return;
    }
    if (d->measured_kind() != DISTANCE) {
      result = 0;
      return;
    }
    if (d->test_flag(ZRV2_d_node::kOffsetPair)) {
      ++family;
    } else {
      ++outside;
      partner = far_node(link);
    }
    if (outside > 1 || (family >= 1 && outside >= 1)) {
      result = offset_cluster_method(this, node_out, inputs);
      return;
    }
    if (family > 1) result = 0;
  });
  if (result >= 0) return result;
  if (outside == 1) {
    ZRV2_geometry* const geometry = geometry_object();
    double maximum = 0.0;
    double minimum = 0.0;
    const bool bounded = geometry != nullptr && geometry->limits(maximum, minimum);
    if (bounded && !root_has_distance_to_family(partner)) return offset_cluster_method(this, node_out, inputs);
  }
  return 4;
}

void ZRV2_offset_g_node::update_neighbours(ZRV2_node_list* unknown) {
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->test_flag(ZRV2_d_node::kHeld)) return;
    if (d->kind != PARAMETER_VALUE) {
      d->requeue_variable();
      if (link->partner != nullptr)
        if (ZRV2_g_node* const other = link->partner->owner_solving_node()) other->requeue_for_resolution(unknown);
    } else if (d->get_equal_group_node() != nullptr) {
      d->requeue_variable();
    }
  });
  get_offset_root()->outer_node()->requeue_for_resolution(unknown);
}

int ZRV2_offset_g_node::choose_solution(int* /*code_valid*/) {
  ZRV2_h_node* const link = first_h_link(this);
  ZRV2_d_node* const d = constraint_of(link);
  if (count_equations() == 0 || d == nullptr || d->test_flag(ZRV2_d_node::kOffsetPair)) return 0;
  ZRV2_dimension_data* const data = d->dimension_data();
  const int half_space = data != nullptr ? data->alignment_attribute(2) : 0;
  if (half_space < 0) return half_space;
  ZRV2_g_node* const other = far_node(link);
  switch (other != nullptr ? other->kind() : kGKindNotGeometry) {
    case kGKindLine:
    case kGKindEllipse:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse: {
      const ZRV2_resolve_record record(geometry_object(), other->geometry_object(), data);
      return zrv2_offset_help_point_side(record);
    }
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
    case kGKindChain:
      return half_space;
    default:
      return -1;
  }
}

int ZRV2_offset_g_node::apply_r_node_value() {
  ZRV2_h_node* const link = first_h_link(this);
  ZRV2_d_node* const d = constraint_of(link);
  if (count_equations() == 0 || d == nullptr || d->status != RESOLVED || !d->test_flag(ZRV2_d_node::kOffsetPair))
    return 2;
  double value = 0.0;
  d->target_value(nullptr, &value);
  ZRV2_dimension_data* const data = d->dimension_data();
  const int half_space = data != nullptr ? data->alignment_attribute(2) : 0;
  const bool first = d->first_end_node() == this;
  if ((first && half_space == ZRV_HALF_SPACE_LEFT) || (!first && half_space != ZRV_HALF_SPACE_LEFT)) value = -value;
  ZRV2_g_node* const other = first ? d->second_end_node() : d->first_end_node();
  ZRV2_geometry* const other_geometry = other != nullptr ? other->geometry_object() : nullptr;
  ZRV2_geometry* const geometry = geometry_object();
  if (geometry == nullptr) return 2;
  const double base = other_geometry != nullptr ? other_geometry->offset_distance(1) : 0.0;
  geometry->move_offset_to(value + base, 0);
  return 2;
}

int ZRV2_offset_g_node::count_solution_choices() {
  ZRV2_h_node* const link = first_h_link(this);
  ZRV2_d_node* const d = constraint_of(link);
  if (count_equations() == 0 || d == nullptr || d->test_flag(ZRV2_d_node::kOffsetPair)) return 2;
  ZRV2_g_node* const other = far_node(link);
  const int other_code = std::min(other != nullptr ? zrv2_change_code_for_mode(other) : 2, 2);
  double value = 0.0;
  if (d->target_value(nullptr, &value) == 0) return 0;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  ZRV2_geometry* const ga = a != nullptr ? a->geometry_object() : nullptr;
  ZRV2_geometry* const gb = b != nullptr ? b->geometry_object() : nullptr;
  ZRV2_geometry* const geometry = geometry_object();
  if (ga == nullptr || gb == nullptr || geometry == nullptr || base_node == nullptr) return 0;
  ZRV2_resolve_record record(ga, gb, d->dimension_data());
  ZRV2_measure_result measured;
  if (record.measure_by_class(measured) == 0 || !measured.has_value() || !measured.has_direction()) return 0;
  const bool this_first = a == this;
  if ((this_first && !measured.has_parameter_a()) || (!this_first && !measured.has_parameter_b())) return 0;
  const double c = measured.value();
  ZRV2_vector_2d direction = measured.direction();
  const double t = this_first ? measured.parameter_a() : measured.parameter_b();
  if (ga->reference_kind() == 3 && gb->reference_kind() == 3 && !this_first)
    direction = ZRV2_vector_2d(-direction.x, -direction.y);
  ZRV2_geometry* const base_geometry = base_node->geometry_object();
  if (base_geometry == nullptr) return 0;
  ZRV2_vector_2d point;
  ZRV2_vector_2d tangent;
  base_geometry->evaluate(t, &point, &tangent, nullptr, 1, 2);
  ZRV2_vector_2d unit_tangent;
  ZRV2_vector_2d::unit(unit_tangent, tangent);
  ZRV2_vector_2d normal;
  ZRV2_vector_2d::perpendicular(unit_tangent, normal);
  const double sign = ZRV2_vector_2d::dot(direction, normal) > 0.0 ? 1.0 : -1.0;
  geometry->move_offset_to(geometry->offset_distance(1) + (value - c) * sign, 0);
  return std::min(2, other_code);
}

int ZRV2_offset_g_node::place_from_governing_constraints(int /*may_move*/) { return count_solution_choices(); }

void ZRV2_offset_g_node::update_offset_base(ZRV2_g_node* new_base) {
  ZRV2_geometry* const geometry = geometry_object();
  if (base_node != nullptr && base_node->is_offset_g_node() != 0) {
    if (geometry != nullptr && base_node->geometry_object() != nullptr)
      geometry->set_offset_owner(base_node->geometry_object());
    return;
  }
  // A base moved onto this offset or onto a curve derived from it (one of its own offsets, or a copy
  // of one) would close the chain on itself: every walk along it would run for ever.
  if (new_base == nullptr || derives_from(this, new_base)) return;
  if (base_node != nullptr) base_node->remove_offset_reference(this);
  new_base->add_offset_reference(this);
  base_node = new_base;
  note_base_change();
  if (geometry != nullptr && new_base->geometry_object() != nullptr)
    geometry->set_offset_owner(new_base->geometry_object());
}

// ---- Creation in a dimension system ----

ZRV2_g_node* ZRV2_idimension_system::add_offset_g_node(void* pointer, ZRV2_g_node* base) {
  if (base == nullptr) return nullptr;
  ZRV2_manager_globals* const ctx = context();
  const int kind = ZRV2_offset_g_node::kind_over(base);
  auto* const node =
      new ZRV2_offset_g_node(base, pointer, &unknown_list, kind, &statistics, ctx, ZRV2_g_node::kFromPointer,
                             ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  if (ZRV2_geometry* const geometry = node->geometry_object()) geometry->load_from_owner();
  zrv2_drop_cached_results_on_add(this);
  if (ctx != nullptr && ctx->model_listener != nullptr)
    ctx->model_listener->offset_added(node, pointer, base->application_pointer());
  return node;
}
