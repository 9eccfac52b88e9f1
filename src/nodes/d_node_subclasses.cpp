#include "nodes/d_node_subclasses.h"
#include "nodes/constraints/symmetry_star.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "graph/all_connected_search.h"
#include "graph/relation_visitors.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/directed_point.h"
#include "geometry/queries/measure.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/dependency_record.h"
#include "nodes/list_owner.h"
#include "nodes/constraints/closed_form_codes.h"
#include "nodes/end_link_walk.h"
#include "nodes/evaluation_flag.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/node_status.h"
#include "nodes/p_node.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"
#include "nodes/link_generation.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_kinds::is_circle_kind;

using zrv2_node_reads::geometry_of;

// Circle side test of a TANGENT support with a circle end. Unless the alignment's sign of that end
// is +1 (circle first) or -1 (circle second), the sign is flipped to the other circle side in a
// resolve record of the pair and the record's circle-alignment upkeep re-decides the half space;
// true when the data's half-space attribute changed. The re-decided half space is kept.
bool support_changed_circle_side(ZRV2_d_node* support) {
  if (support == nullptr || support->kind != TANGENT) return false;
  ZRV2_dimension_data* const data = support->dimension_data();
  ZRV2_geometry* const a = geometry_of(support->first_end_node());
  ZRV2_geometry* const b = geometry_of(support->second_end_node());
  if (data == nullptr || a == nullptr || b == nullptr) return false;
  const bool c1 = is_circle_kind(a->kind());
  const bool c2 = is_circle_kind(b->kind());
  if (!c1 && !c2) return false;
  int s1 = 0, s2 = 0, s3 = 0;
  zrv2_decode_alignment_signs(support->alignment, s1, s2, s3);
  if ((c1 && s1 == 1) || (c2 && s2 == -1)) return false;
  ZRV2_resolve_record record(a, b, data);
  record.help_point_flags = static_cast<std::uint32_t>(zrv2_flip_alignment_sign(support->alignment, c1 ? 1 : 2));
  const int before = data->alignment_attribute(2);
  record.refresh_circle_alignment();
  return data->alignment_attribute(2) != before;
}

// The kind measured by `kind` as the measuring query knows it: DISTANCE (0) or ANGLE (1).
int measuring_kind(int measured) { return measured == ANGLE ? ANGLE : DISTANCE; }

// Distance or angle between the two end g_nodes; 0 when either geometry is missing or the pair is not
// handled.
int measure_between(int measured, ZRV2_g_node* a, ZRV2_g_node* b, double* out) {
  ZRV2_geometry* const ga = geometry_of(a);
  ZRV2_geometry* const gb = geometry_of(b);
  if (ga == nullptr || gb == nullptr) return 0;
  double value = 0.0;
  if (zrv2_measure_distance_or_angle(measuring_kind(measured), value, ga, gb) == 0) return 0;
  if (out != nullptr) *out = value;
  return 1;
}

}  // namespace

// ---- copy ----

ZRV2_copy_d_node::ZRV2_copy_d_node(ZRV2_d_node* copied_, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list)
    : ZRV2_d_node(nullptr, first, second, list, copied_ != nullptr ? copied_->kind : DISTANCE, nullptr, 0),
      copied(copied_) {
  compute_equation_count();
}

int ZRV2_copy_d_node::merge_public_status(int value) {
  if (copied == nullptr) return ZRV2_d_node::merge_public_status(value);
  return copied->merge_public_status(value);
}

// ---- directed distance ----

ZRV2_directed_d_node::ZRV2_directed_d_node(ZRV2_g_node* help_1, ZRV2_g_node* help_2, ZRV2_d_node* replaced_,
                                           ZRV2_node_list* list)
    : ZRV2_d_node(nullptr, help_1, help_2, list, DISTANCE, nullptr, 0), replaced(replaced_) {
  if (replaced == nullptr) return;
  // The value the replaced DISTANCE demands, not the one its ends measure now: a node made from the
  // measured value would hold the ends where they start and the DISTANCE would never be met.
  ZRV2_dimension_data* const replaced_data = replaced->dimension_data();
  double value = 0.0;
  if (replaced_data != nullptr && replaced_data->test_flag(ZRV2_dimension_data::kValued))
    value = replaced_data->value(replaced->kit_context());
  else replaced->current_value(kit_context(), &value);
  // The base's data is replaced by plain data on a holder of its own carrying the replaced value.
  delete dimension_data_;
  dimension_data_ = nullptr;
  ZRV2_manager_globals* const context = help_1 != nullptr ? help_1->context : nullptr;
  auto* holder = ZRV2_dimension::construct_with_value(DISTANCE, value);
  dimension_data_ = new ZRV2_dimension_data(nullptr, holder, DISTANCE, context, nullptr, nullptr);
  dimension_data_->reset_for_evaluation(zrv2_evaluation_flag(help_1), 0);
  dimension_data_->set_value(value);
  kind = dimension_data_->kind;

  // Unsigned or signed, the DISTANCE goes out of the solve and this node stands for it: its public
  // status, the measured-result check and the rebuild-once guard all read through the proxy.
  replaced->release_with_status(PRUNED);
  replaced->set_status(RESOLVED, 0);
  replaced->proxy = this;
  if (replaced->variable_link != nullptr) {
    variable_link = replaced->variable_link;
    variable_link->linked_node = this;
    zrv2_note_link_change(variable_link->owner_node());
    replaced->variable_link = nullptr;
  }
}

void ZRV2_directed_d_node::erase() {
  // A system torn down with its kit-made nodes alive erases the application's DISTANCE first: it is
  // then on the manager's erasing-node stack, already freed, and is not read. The variable link
  // then has nowhere to go and is detached as any other constraint's.
  if (replaced != nullptr)
    if (ZRV2_idimension_system* const system = zrv2_system_of_list(owner_list);
        system != nullptr && system->manager != nullptr && system->manager->is_erasing_node(replaced))
      replaced = nullptr;
  // Otherwise the variable link goes back to the replaced DISTANCE, whose proxy no longer stands:
  // neither is left pointing at the erased node, and the variable g_node is not told.
  if (replaced == nullptr) {
    ZRV2_d_node::erase();
    return;
  }
  if (replaced->proxy == this) replaced->proxy = nullptr;
  if (variable_link != nullptr && replaced->variable_link == nullptr) {
    variable_link->linked_node = replaced;
    zrv2_note_link_change(variable_link->owner_node());
    replaced->variable_link = variable_link;
  }
  variable_link = nullptr;
  ZRV2_d_node::erase();
}

int ZRV2_directed_d_node::merge_public_status(int value) {
  const int own = ZRV2_d_node::merge_public_status(value);
  if (replaced == nullptr) return own;
  int m = status;
  for (ZRV2_d_node* other : {support_1, support_2, extra_node})
    if (other != nullptr && other->status < m) m = other->status;
  replaced->merge_public_status(zrv2_derive_d_status(m));
  if (m <= BETWEEN_SET_MEMBERS) {
    if (ZRV2_g_node* const a = replaced->first_end_node()) a->set_status(m, 0);
    if (ZRV2_g_node* const b = replaced->second_end_node()) b->set_status(m, 0);
  }
  return own;
}

void ZRV2_directed_d_node::reset_for_evaluation(int argument) {
  ZRV2_d_node::reset_for_evaluation(argument);
  if (replaced == nullptr) return;
  flags = (flags & ~kHoldFlag) | (replaced->flags & kHoldFlag);
}

void ZRV2_directed_d_node::mark_pruned() {
  if (extra_node != nullptr) {
    extra_node->mark_pruned();
    return;
  }
  ZRV2_d_node::mark_pruned();
}

void ZRV2_directed_d_node::requeue_ends() {
  if (extra_node != nullptr)
    if (ZRV2_g_node* const a = extra_node->first_end_node()) a->outer_node()->requeue_for_resolution();
  ZRV2_d_node::requeue_ends();
}

int ZRV2_directed_d_node::end_point(int i, V* out) {
  ZRV2_d_node* const support = i == 0 ? support_1 : support_2;
  if (support != nullptr && support->support_direction(out) != 0) return 1;
  if (replaced == nullptr) return 0;
  ZRV2_geometry* const real = geometry_of(i == 0 ? replaced->first_end : replaced->second_end);
  ZRV2_geometry* const help = geometry_of(i == 0 ? first_end_node() : second_end_node());
  if (real == nullptr || help == nullptr) return 0;
  V on_help;
  V on_real;
  int unsupported = 0;
  zrv2_closest_points(on_help, on_real, real, help, &unsupported);
  if (unsupported != 0) return 0;
  *out = on_real;
  return 1;
}

int ZRV2_directed_d_node::directed_error(double* out, const V* direction, V* out_point) {
  if (direction == nullptr) return 0;
  // A tangent support that has gone over to the other side of its circle has no error to give yet.
  if (support_changed_circle_side(support_1) || support_changed_circle_side(support_2)) return 0;
  V p1;
  V p2;
  if (end_point(0, &p1) == 0 || end_point(1, &p2) == 0) return 0;
  V unit;
  V::unit(unit, *direction);
  double error = (p2.x - p1.x) * unit.x + (p2.y - p1.y) * unit.y;
  // The replaced DISTANCE's sign mode, its data's direction sense, decides the sign (modes 0 and 3 the
  // magnitude, 2 negated, 1 kept).
  const ZRV2_dimension_data* const replaced_data = replaced != nullptr ? replaced->dimension_data() : nullptr;
  const int sign_mode = replaced_data != nullptr ? replaced_data->direction_sense() : 0;
  if (sign_mode == 0 || sign_mode == 3) error = std::fabs(error);
  else if (sign_mode == 2) error = -error;
  if (out != nullptr) *out = error;
  if (out_point != nullptr) *out_point = p1;
  return 1;
}

void ZRV2_directed_d_node::reset_dimension_data(int a) {
  ZRV2_d_node::reset_dimension_data(a);
  if (replaced == nullptr || replaced->dimension_data_ == nullptr) return;
  ZRV2_g_node* const ends[2] = {replaced->first_end, replaced->second_end};
  ZRV2_d_node* const supports[2] = {support_1, support_2};
  for (int i = 0; i < 2; ++i) {
    ZRV2_g_node* const g = ends[i];
    ZRV2_d_node* const support = supports[i];
    if (g == nullptr || support == nullptr || support->dimension_data_ == nullptr) continue;
    ZRV2_p_node* const own = zrv2_find_p_node(g, replaced);
    ZRV2_p_node* const theirs = zrv2_find_p_node(g, support);
    if (own == nullptr || !own->is_fixed() || theirs == nullptr || !theirs->is_fixed()) continue;
    ZRV2_geometry* const geometry = geometry_of(g);
    double t = 0.0;
    if (geometry == nullptr || replaced->dimension_data_->help_parameter_on(geometry, &t) == 0) continue;
    support->dimension_data_->set_help_parameter_on(geometry, t);
    support->reset_dimension_data(0);
  }
}

void ZRV2_directed_d_node::update_alignment() {
  if (replaced == nullptr || replaced->dimension_data_ == nullptr) return;
  ZRV2_dimension_data* const data = replaced->dimension_data_;
  for (int i = 0; i < 2; ++i) {
    ZRV2_geometry* const g = geometry_of(i == 0 ? replaced->first_end : replaced->second_end);
    if (g == nullptr || data->has_help_point_on(g) == 0) continue;
    V position;
    if (end_point(i, &position) != 0) data->set_help_point_position_on(g, position);
  }
}

namespace {

// The direction of a LINE node's geometry; 0 when there is none.
int line_direction_of(ZRV2_g_node* g, V* out) {
  ZRV2_geometry* const geometry = geometry_of(g);
  if (geometry == nullptr || g->kind() != kGKindLine) return 0;
  geometry->line_direction(*out, 1);
  return 1;
}

// The known direction of line L: that of the first fixed node reached through identity links, else
// the normalised difference of two POINTs coincident with L that share one identity class, when they
// are at least `lin` apart.
int known_line_direction(ZRV2_g_node* line, double lin, V* out) {
  if (ZRV2_g_node* const fixed = line->find_fixed_through_identities(nullptr, nullptr);
      fixed != nullptr && line_direction_of(fixed, out) != 0)
    return 1;
  ZRV2_stack<ZRV2_g_node> points;
  zrv2_walk::for_active_links(line->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (c != nullptr && c->kind == COINCIDENT && far != nullptr && far->kind() == kGKindPoint) points.push(far);
  });
  for (std::size_t i = 0; i < points.count(); ++i) {
    for (std::size_t j = i + 1; j < points.count(); ++j) {
      ZRV2_g_node* const a = points.at(i);
      ZRV2_g_node* const b = points.at(j);
      if (a == b || a->identity_class <= 0 || a->identity_class != b->identity_class) continue;
      V pa;
      V pb;
      geometry_of(a)->point_position(pa, 1);
      geometry_of(b)->point_position(pb, 1);
      const V d(pb.x - pa.x, pb.y - pa.y);
      const double length = std::hypot(d.x, d.y);
      if (!(length >= lin) || length == 0.0) continue;
      *out = V(d.x / length, d.y / length);
      return 1;
    }
  }
  return 0;
}

// The first COINCIDENT of g with a LINE far end qualifies when the line's direction is known and
// parallel to the fixed node's within `ang`; g, the line and the constraint are then pushed.
bool aligned_coincident_line(ZRV2_g_node* g, ZRV2_g_node* fixed, double lin, double ang, ZRV2_stack<ZRV2_g_node>& nodes,
                             ZRV2_stack<ZRV2_d_node>& constraints) {
  if (g == nullptr || fixed == nullptr) return false;
  V fixed_direction;
  if (line_direction_of(fixed, &fixed_direction) == 0) return false;
  ZRV2_h_node* taken = nullptr;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (taken == nullptr && c != nullptr && c->kind == COINCIDENT && far != nullptr && far->kind() == kGKindLine)
      taken = link;
  });
  if (taken == nullptr) return false;
  ZRV2_g_node* const line = zrv2_walk::far_node(taken);
  V direction;
  if (known_line_direction(line, lin, &direction) == 0) return false;
  const double cross = direction.x * fixed_direction.y - direction.y * fixed_direction.x;
  if (!(std::fabs(cross) <= ang)) return false;
  nodes.push(g);
  nodes.push(line);
  constraints.push(zrv2_walk::constraint_of(taken));
  return true;
}

}  // namespace

void ZRV2_directed_d_node::directed_update() {
  if (replaced == nullptr || replaced->variable_link != nullptr) return;
  ZRV2_g_node* const ends[2] = {first_end_node(), second_end_node()};
  ZRV2_d_node* const supports[2] = {support_1, support_2};
  if (ends[0] == nullptr || ends[1] == nullptr || supports[0] == nullptr || supports[1] == nullptr) return;
  ZRV2_manager_globals* const context = ends[0]->context;
  if (context == nullptr) return;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(ends[0]));
  if (!zrv2_walk::usable(mark)) return;
  ZRV2_g_node* fixed[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    fixed[i] = ends[i]->find_fixed_along_mask(3, mark);
    if (fixed[i] == nullptr || fixed[i]->direction_class != ends[i]->direction_class) return;
  }
  ZRV2_stack<ZRV2_g_node> nodes;
  ZRV2_stack<ZRV2_d_node> constraints;
  for (int i = 0; i < 2; ++i) {
    if (!aligned_coincident_line(supports[i]->second_end_node(), fixed[i], context->linear_resolution,
                                 context->angular_resolution, nodes, constraints))
      return;
  }
  replaced->set_status(NOT_RESOLVABLE, 0);
  for (std::size_t i = 0; i < constraints.count(); ++i) constraints.at(i)->set_status(NOT_RESOLVABLE, 0);
  for (std::size_t i = 0; i < nodes.count(); ++i) nodes.at(i)->set_status(NOT_RESOLVABLE, 0);
}

// ---- directed and normal supports ----

namespace {

// The support data for `end`: COINCIDENT for a POINT, a one-point TANGENT when the replaced data
// has a help point on the end, else a plain TANGENT.
ZRV2_dimension_data* make_support_data(ZRV2_g_node* help, ZRV2_g_node* end, ZRV2_directed_d_node* directed,
                                       ZRV2_manager_globals* context) {
  ZRV2_geometry* const g = geometry_of(end);
  if (end != nullptr && end->kind() == kGKindPoint)
    return new ZRV2_dimension_data(nullptr, ZRV2_dimension::construct_with_value(COINCIDENT, 0.0), COINCIDENT, context,
                                   nullptr, nullptr);
  ZRV2_dimension_data* const replaced_data =
      directed != nullptr && directed->replaced != nullptr ? directed->replaced->dimension_data_ : nullptr;
  double t = 0.0;
  if (g != nullptr && replaced_data != nullptr && replaced_data->has_help_point_on(g) != 0 &&
      replaced_data->help_parameter_on(g, &t) != 0) {
    auto* data = new ZRV2_one_dimension_point(nullptr, nullptr, TANGENT, context, g, 0, geometry_of(help));
    data->set_help_parameter_on(g, t);
    return data;
  }
  return new ZRV2_dimension_data(nullptr, ZRV2_dimension::construct_with_value(TANGENT, 0.0), TANGENT, context, nullptr,
                                 nullptr);
}

// The help point of d's data on `g`, brought up to date first, when the data has exactly one; else 0.
int single_help_point_on(ZRV2_d_node* d, ZRV2_geometry* g, V* out) {
  ZRV2_dimension_data* const data = d->dimension_data();
  if (data == nullptr || g == nullptr || data->help_point_count() != 1 || data->has_help_point_on(g) == 0) return 0;
  d->update_alignment();
  V position;
  data->help_point_position_on(position, g);
  if (out != nullptr) *out = position;
  return 1;
}

}  // namespace

ZRV2_directed_support_d_node::ZRV2_directed_support_d_node(ZRV2_g_node* help, ZRV2_g_node* end,
                                                           ZRV2_directed_d_node* directed, ZRV2_node_list* list)
    : ZRV2_d_node(nullptr, help, end, list, TANGENT, nullptr, 0) {
  delete dimension_data_;
  dimension_data_ = nullptr;
  dimension_data_ = make_support_data(help, end, directed, kit_context());
  dimension_data_->reset_for_evaluation(zrv2_evaluation_flag(help), 0);
  kind = dimension_data_->kind;
  compute_equation_count();
}

int ZRV2_directed_support_d_node::support_direction(V* out) {
  return single_help_point_on(this, geometry_of(second_end_node()), out);
}

ZRV2_normal_support_d_node::ZRV2_normal_support_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second,
                                                       ZRV2_node_list* list, int kind_, ZRV2_d_node* normal,
                                                       void* application_pointer)
    : ZRV2_d_node(holder, first, second, list, kind_, application_pointer, 0), normal_node(normal) {}

int ZRV2_normal_support_d_node::support_direction(V* out) {
  return single_help_point_on(this, geometry_of(first_end_node()), out);
}

// ---- symmetric ----

ZRV2_symmetric_d_node::ZRV2_symmetric_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second,
                                             ZRV2_g_node* axis_, ZRV2_node_list* list, void* application_pointer,
                                             int creation_flag)
    : ZRV2_d_node(holder, first, second, list, SYMMETRIC, application_pointer, creation_flag), axis(axis_) {}

void ZRV2_symmetric_d_node::prepare_for_resolution() {
  // 1. The own count and the kind counted; a star already built stands for the evaluation.
  compute_equation_count();
  if (ZRV2_g_node* const g = first_end_node(); g != nullptr && g->global_data != nullptr)
    g->global_data->count_constraint(kind);
  if (symmetry_star != nullptr) return;
  // 2-5. The star, its spokes and the equal-size links.
  zrv2_build_symmetry_star(this);
}

int ZRV2_symmetric_d_node::combined_public_status(int value) {
  int result = ZRV2_d_node::combined_public_status(value);
  result = zrv2_combine_public_status(result, derive_public_status());
  if (symmetry_star != nullptr) {
    const int s = symmetry_star->status;
    const int code = s == PRUNED || s == REDUNDANT || s == UNKNOWN ? D_UNKNOWN : zrv2_derive_d_status(s);
    result = zrv2_combine_public_status(result, code);
  }
  for (ZRV2_d_node* link : {radius_link_1, radius_link_2})
    if (link != nullptr) result = zrv2_combine_public_status(result, link->derive_public_status());
  return result;
}

void ZRV2_symmetric_d_node::reattach_ends() {
  symmetry_star = nullptr;
  radius_link_1 = nullptr;
  radius_link_2 = nullptr;
  ZRV2_d_node::reattach_ends();
}

void ZRV2_symmetric_d_node::erase() {
  if (axis != nullptr && axis->dependency_record() != nullptr) axis->dependency_record()->remove_constraint(this);
  ZRV2_d_node::erase();
}

void ZRV2_symmetric_d_node::erase_radius_links() {
  if (radius_link_1 != nullptr) radius_link_1->erase();
  if (radius_link_2 != nullptr) radius_link_2->erase();
  radius_link_1 = nullptr;
  radius_link_2 = nullptr;
}

int ZRV2_symmetric_d_node::is_same_between_axis(ZRV2_dimension_data* other, ZRV2_g_node* a, ZRV2_g_node* b,
                                                ZRV2_g_node* axis_node) {
  return axis_node == axis ? is_same_between(other, a, b) : 0;
}

void ZRV2_symmetric_d_node::replace_axis(ZRV2_g_node* old_node, ZRV2_g_node* new_node) {
  if (axis == old_node) axis = new_node;
}

// ---- renormalisation ring ----

ZRV2_renormalise_d_node::ZRV2_renormalise_d_node(int kind_, ZRV2_g_node* first, ZRV2_g_node* second,
                                                 ZRV2_node_list* list)
    : ZRV2_d_node(nullptr, first, second, list, kind_, nullptr, 0), ring_next(this) {}

void ZRV2_renormalise_d_node::erase() {
  ZRV2_renormalise_d_node* before = ring_next;
  while (before->ring_next != this) before = before->ring_next;
  before->ring_next = ring_next;
  ring_next = this;
  ZRV2_d_node::erase();
}

void ZRV2_renormalise_d_node::link_renormalised(ZRV2_renormalise_d_node* other) {
  if (other == nullptr || other == this || other->ring_next != other) return;
  other->ring_next = ring_next;
  ring_next = other;
}

ZRV2_renormalise_d_node* ZRV2_renormalise_d_node::carrier() {
  if (is_carrier != 0) return this;
  return ring_next->is_carrier != 0 ? ring_next : nullptr;
}

int ZRV2_renormalise_d_node::carrier_count() {
  int count = 0;
  ZRV2_renormalise_d_node* member = this;
  do {
    if (member->is_carrier != 0) ++count;
    member = member->ring_next;
  } while (member != this);
  return count;
}

int ZRV2_renormalise_d_node::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node*) {
  if (strategy == nullptr) return 0;
  for (ZRV2_renormalise_d_node* member = ring_next; member != nullptr && member != this; member = member->ring_next) {
    if (ZRV2_g_node* const a = member->first_end_node()) strategy->visit_via(a, first_link());
    if (ZRV2_g_node* const b = member->second_end_node()) strategy->visit_via(b, second_link());
  }
  return 0;
}

void ZRV2_renormalise_d_node::release_variable() {
  is_carrier = 0;
  if (carrier_count() != 1) return;
  ZRV2_renormalise_d_node* member = ring_next;
  while (member->is_carrier == 0) member = member->ring_next;
  member->release_with_status(PRUNED);
}

void ZRV2_renormalise_d_node::reactivate_ends() {
  if (ZRV2_renormalise_d_node* const c = carrier()) c->activate_ends();
}

void ZRV2_renormalise_d_node::equal_group_notify_1() {
  if (ZRV2_renormalise_d_node* const c = carrier()) c->deactivate_ends();
}

void ZRV2_renormalise_d_node::equal_group_notify_2() {
  if (ZRV2_renormalise_d_node* const c = carrier()) c->activate_ends();
}

void ZRV2_renormalise_d_node::requeue_variable() {
  if (carrier_count() != 1) return;
  ZRV2_renormalise_d_node* member = this;
  while (member->is_carrier == 0) member = member->ring_next;
  for (ZRV2_g_node* g : {member->first_end_node(), member->second_end_node()})
    if (g != nullptr && g->status != RESOLVED) g->requeue_for_resolution();
}

int ZRV2_renormalise_d_node::is_inactive_kind() {
  if (ZRV2_d_node::is_inactive_kind() != 0) return 1;
  if (is_between_rigid()) return 1;
  return ring_next != nullptr && ring_next != this && ring_next->is_between_rigid() ? 1 : 0;
}

// A renormalise constraint made by the graph split points back to the split marker of its cut; while
// that marker stands, walks and pair tests stop at the constraint rather than cross the cut. Without a
// marker (rings of merged clusters, set ties) the node answers as an ordinary constraint: 0.
int ZRV2_renormalise_d_node::renormalise_forward() { return renormalise_split_marker() != nullptr ? 1 : 0; }

int ZRV2_renormalise_d_node::renormalise_test() { return renormalise_split_marker() != nullptr ? 1 : 0; }

const ZRV2_g_node* ZRV2_renormalise_d_node::renormalise_split_marker() const {
  return renormalise_node != nullptr ? renormalise_node->as_split_marker_const() : nullptr;
}

int ZRV2_renormalise_d_node::variable_state() {
  ZRV2_renormalise_d_node* const c = carrier();
  if (c == nullptr) return 0;
  ZRV2_g_node* const a = c->first_end_node();
  ZRV2_g_node* const b = c->second_end_node();
  const int c1 = a != nullptr ? a->change_state() : 2;
  const int c2 = b != nullptr ? b->change_state() : 2;
  const int limit = c1 == 0 ? 2 : c1;
  return c2 > 0 && c2 < limit ? c2 : limit;
}

int ZRV2_renormalise_d_node::target_value(int* out_kind, double* out_value) {
  const int measured = measured_kind();
  if (mode != 0) {
    if (out_kind != nullptr) *out_kind = measured;
    if (out_value != nullptr) *out_value = scale_value;
    return 1;
  }
  ZRV2_renormalise_d_node* c = carrier();
  if (c == nullptr) return 0;
  if (is_carrier != 0 && ring_next->is_carrier != 0) c = ring_next;
  if (out_kind != nullptr) *out_kind = measured;
  return measure_between(measured, c->first_end_node(), c->second_end_node(), out_value);
}

V ZRV2_renormalise_d_node::reference_point(int flag) {
  V out;
  ZRV2_renormalise_d_node* const c = carrier();
  if (c == nullptr) return out;
  ZRV2_geometry* const a = geometry_of(c->first_end_node());
  ZRV2_geometry* const b = geometry_of(c->second_end_node());
  if (a == nullptr || b == nullptr) return out;
  // The second end seen from the first (flag set), or the first seen from the second.
  if (flag != 0) zrv2_directed_point(out, b, a);
  else zrv2_directed_point(out, a, b);
  return out;
}

ZRV2_dimension_data* ZRV2_renormalise_d_node::get_dimension_data_2() {
  if (is_carrier == 0) return dimension_data_;
  if (!test_flag(kOffsetPair))
    if (ZRV2_h_node* const link = first_link()) zrv2_link_closed_form_code(link, 0, nullptr);
  return dimension_data_;
}

int ZRV2_renormalise_d_node::is_centre_kind(ZRV2_g_node* g) {
  return g != nullptr && is_circle_kind(g->kind()) ? 1 : 0;
}

int ZRV2_renormalise_d_node::renormalise_check() {
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (kind == PERPENDICULAR && a != nullptr && b != nullptr && a->kind() == kGKindLine && b->kind() == kGKindLine) {
    auto ordinary = [](ZRV2_g_node* g) {
      return g->fixity == kFixityFixed && !zrv2_is_internal_kind(g->kind()) && g->support_mode() == 0;
    };
    if (ordinary(a) && ordinary(b)) return 1;
    // Otherwise: does a PARALLEL/PERPENDICULAR path lead from the chain partner's first end to its
    // second end, with this constraint's ends marked so that the path avoids them?
    ZRV2_g_node* const from = ring_next != nullptr ? ring_next->first_end_node() : nullptr;
    ZRV2_g_node* const to = ring_next != nullptr ? ring_next->second_end_node() : nullptr;
    if (from == nullptr || to == nullptr) return 0;
    ZRV2_find_perpendicular_data search(to);
    if (search.bit() == 0) {
      search.release_mark();
      return 0;
    }
    search.set_mark(a);
    search.set_mark(b);
    from->search_recursive(&search, nullptr, 1, 0);
    search.mark->clear_mark(a);
    search.mark->clear_mark(b);
    search.release_mark();
    return search.found;
  }
  return 0;
}

int ZRV2_renormalise_d_node::dissolve_ring_pair(ZRV2_renormalise_d_node* designated) {
  if (designated == nullptr) return 0;
  ZRV2_renormalise_d_node* member = this;
  while (member != designated) {
    member = member->ring_next;
    if (member == this) return 0;
  }
  ZRV2_renormalise_d_node* const next = member->ring_next;
  if (next != member) {
    ZRV2_g_node* const own[2] = {member->first_end_node(), member->second_end_node()};
    ZRV2_g_node* const theirs[2] = {next->first_end_node(), next->second_end_node()};
    for (int i = 0; i < 2; ++i) {
      if (own[i] == nullptr || theirs[i] == nullptr || own[i] == theirs[i]) continue;
      ZRV2_g_node* const set = own[i]->containing_set(0);
      ZRV2_node_list* const members = set != nullptr ? set->member_list() : nullptr;
      if (members != nullptr) theirs[i]->move_to_list(members, nullptr);
    }
    next->erase();
  }
  member->erase();
  return 1;
}

// ---- scaling ----

ZRV2_scaling_d_node::ZRV2_scaling_d_node(ZRV2_renormalise_d_node* scaled_, ZRV2_node_list* list)
    : ZRV2_d_node(nullptr, scaled_ != nullptr ? scaled_->first_end : nullptr,
                  scaled_ != nullptr ? scaled_->second_end : nullptr, list,
                  scaled_ != nullptr ? scaled_->kind : DISTANCE, nullptr, 0),
      scaled(scaled_) {
  ZRV2_g_node* const a = first_end_node();
  ZRV2_solve_state* const state = a != nullptr ? a->solve_state() : nullptr;
  double value = 0.0;
  int measured = 0;
  if (state != nullptr) {
    // Measuring must leave the solve state as it found it.
    ZRV2_scoped_phase keep(state->phase, state, 1);
    measured = measure_scaled(&value);
  } else {
    measured = measure_scaled(&value);
  }
  if (measured == 0 || dimension_data_ == nullptr) return;
  dimension_data_->ensure_value_holder();
  dimension_data_->set_value(value);
  dimension_data_->set_flag(ZRV2_dimension_data::kValued);
}

int ZRV2_scaling_d_node::measure_scaled(double* out) {
  if (scaled == nullptr) return 0;
  ZRV2_renormalise_d_node* const next = scaled->ring_next;
  return measure_between(measured_kind(), next->first_end_node(), next->second_end_node(), out);
}

int ZRV2_scaling_d_node::target_value(int* out_kind, double* out_value) {
  if (out_kind != nullptr) *out_kind = measured_kind();
  if (mode != 0) {
    if (out_value != nullptr) *out_value = scale_value;
    return 1;
  }
  return measure_scaled(out_value);
}

double ZRV2_scaling_d_node::required_value() {
  double value = -1.0;
  if (target_value(nullptr, &value) == 0) return -1.0;
  return value;
}

void ZRV2_scaling_d_node::reset_dimension_data(int flag) {
  if (dimension_data_ != nullptr) scale_value = dimension_data_->value(kit_context());
  ZRV2_g_node* const a = first_end_node();
  const ZRV2_solve_state* const state = a != nullptr ? a->solve_state() : nullptr;
  const int phase = zrv2_solve_phase(state);
  mode = phase == 2 || phase == 5 || phase == 6 ? 0 : 1;
  ZRV2_d_node::reset_dimension_data(flag);
}
