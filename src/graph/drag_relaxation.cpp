#include "graph/drag_relaxation.h"

#include <memory>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "graph/drag_holds.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "numeric/subdiagram.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

// The release steps of the hold a dragged geometry is given: each loosens the hold by one step
// (a fixed node is freed for a softer hold, a help tie is erased, a direction tie or a temporary
// size is switched off) and answers 0 nothing released, 1 released (resolve again at once), 2
// released (the evaluation levels are renumbered first).

namespace {

constexpr int kResolved = 10;
constexpr int kUnknown = 15;
constexpr int kUnresolved = 1;
constexpr std::uint32_t kImpliedParallelFlag = 0x2u;  // constraint flag bit 1: PARALLEL implied by another

// The outer node of the geometry goes back to the list to be resolved again.
void requeue(ZRV2_g_node* g, ZRV2_node_list* list) {
  if (g == nullptr || list == nullptr) return;
  if (ZRV2_g_node* const outer = g->outer_node()) outer->move_to_list(list, nullptr);
}

// A numerical group of the system keeps its constraints among its records until it is solved
// anew, so a constraint it records must outlive the release.
bool held_by_numerical_group(ZRV2_d_node* d) {
  ZRV2_g_node* const end = d->first_end_node();
  ZRV2_idimension_system* const system = end != nullptr ? end->dimension_system() : nullptr;
  if (system == nullptr) return false;
  bool held = false;
  for (ZRV2_ds_g_node_list* list : {&system->resolved_list, &system->unresolved_list, &system->unknown_list}) {
    list->for_each_deep([&](ZRV2_g_node* g) {
      if (held || g->as_numerical_g_node() == nullptr) return;
      auto* const subdiagram = static_cast<ZRV2_subdiagram*>(g->get_numerical_data());
      held = subdiagram != nullptr && subdiagram->contains_d_node(d) != 0;
    });
  }
  return held;
}

// Takes a support constraint out of the model and resolves the solving node of its first end again.
void erase_support(ZRV2_d_node* d, ZRV2_node_list* list) {
  ZRV2_h_node* const first = d->first_link();
  ZRV2_g_node* const solving = first != nullptr ? first->owner_solving_node() : nullptr;
  zrv2_retire_support_constraint(d);
  requeue(solving, list);
}

// The help partner is let go: resolved again, no longer the node's partner.
void let_partner_go(ZRV2_g_node* node, ZRV2_node_list* list) {
  requeue(node->support_partner(), list);
  if (node->support != nullptr) node->support->partner = nullptr;
}

// A drag's temporary dimension on a radius node is switched off: its link goes inactive and the node
// carrying it is resolved again. 2, or 0 when there is none to switch off.
int switch_off_size(ZRV2_r_node* r, ZRV2_node_list* list) {
  if (r == nullptr || r->status == kResolved || r->end_link == nullptr || !r->end_link->is_active()) return 0;
  r->end_link->deactivate();
  requeue(r->end_link->owner_node(), list);
  r->set_status(kUnknown, 0);
  return 2;
}

ZRV2_r_node* radius_node_of(ZRV2_g_node* node, int kind) {
  ZRV2_v_node* const v = node->find_radius_node(kind);
  return v != nullptr ? v->to_r_node() : nullptr;
}

int drag_type_of(const ZRV2_g_node* node) {
  return node->support != nullptr ? node->support->drag_type : ZRV_DT_GENERAL;
}

bool public_and_fixed(ZRV2_g_node* node) {
  return !zrv2_is_internal_kind(node->kind()) && node->fixity == kFixityFixed;
}

// The first constraint of `kind` among the help node's links, scanning from the head and stopping
// at the first inactive link.
ZRV2_d_node* first_tie(ZRV2_g_node* help, int kind) {
  if (help == nullptr) return nullptr;
  ZRV2_d_node* found = nullptr;
  zrv2_walk::for_active_links(help->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (found == nullptr && d != nullptr && d->kind == kind) found = d;
  });
  return found;
}

// The first PARALLEL of a help line that is not an implied one (constraint flag bit 1).
ZRV2_d_node* first_direction_tie(ZRV2_g_node* help) {
  ZRV2_d_node* found = nullptr;
  if (help == nullptr) return nullptr;
  zrv2_walk::for_active_links(help->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (found == nullptr && d != nullptr && d->kind == PARALLEL && !d->test_flag(kImpliedParallelFlag)) found = d;
  });
  return found;
}

// The direction tie of the help line is erased; the line and the node it held are resolved again.
// false when there is none.
bool untie_direction(ZRV2_g_node* node, ZRV2_node_list* list) {
  ZRV2_g_node* const line = node->support_second_node();
  ZRV2_d_node* const parallel = line != nullptr ? node->find_parallel_d_node() : nullptr;
  if (parallel == nullptr) return false;
  erase_support(parallel, list);
  requeue(line, list);
  return true;
}

bool has_direction_tie(ZRV2_g_node* node) {
  return node->support_second_node() != nullptr && node->find_parallel_d_node() != nullptr;
}

// A node the hold made fixed is freed; false when it is already RESOLVED (nothing released).
bool unfix(ZRV2_g_node* node) {
  node->fixity = kFixityFree;
  return node->status != kResolved;
}

// A COINCIDENT makes its ends one geometry while they are of one kind (a circle of fixed radius
// counting as a circle); a help line turned into a point no longer is one with the line.
void refresh_identity_flag(ZRV2_d_node* d) {
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  auto reference_kind = [](ZRV2_g_node* g) { return g->kind() == kGKindFixedRadiusCircle ? kGKindCircle : g->kind(); };
  const bool identity = d->kind == COINCIDENT && a != nullptr && b != nullptr &&
                        (reference_kind(a) == reference_kind(b) || d->test_flag(ZRV2_d_node::kOffsetPair));
  if (identity) {
    d->d_flags |= ZRV2_d_node::kIdentity | ZRV2_d_node::kRigidLink;
  } else if (d->kind == COINCIDENT) {
    d->d_flags &= ~(ZRV2_d_node::kIdentity | ZRV2_d_node::kRigidLink);
  }
}

// A fixed internal help POINT at `at`, in `list`, with classes of its own, holding `dragged`.
ZRV2_g_node* make_help_point(const ZRV2_vector_2d& at, ZRV2_g_node* dragged, ZRV2_node_list* list) {
  ZRV2_idimension_system* const system = dragged->dimension_system();
  if (system == nullptr || list == nullptr) return nullptr;
  std::unique_ptr<ZRV2_point> made = ZRV2_point::construct_at(at, dragged->solve_state(), dragged->context);
  auto* const help =
      new ZRV2_g_node(made.release(), list, kGKindPoint, &system->counts, dragged->context, ZRV2_g_node::kGivenGeometry,
                      ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  help->reset_for_evaluation(0);
  help->toggle_fixed();
  help->level = dragged->level;
  help->make_support_record();
  help->identity_class = system->new_class_number();
  help->location_class = system->new_shape_class_number();
  zrv2_cache_geometry_position(help->geometry_object());
  return help;
}

// Circle held by a help point at its centre: the CONCENTRIC tie goes first (the first dragged circle
// keeps a minimum-distance support from a new centre point to the help point), then a DISTANCE that
// holds the help point.
int release_circle_hold(ZRV2_g_node* node, int is_first, ZRV2_node_list* list) {
  ZRV2_g_node* const partner = node->support_partner();
  if (partner == nullptr) return 0;
  if (ZRV2_d_node* const concentric = node->find_partner_constraint(CONCENTRIC, 1)) {
    erase_support(concentric, list);
    ZRV2_idimension_system* const system = node->dimension_system();
    if (is_first != 0 && system != nullptr && system->kit_made_list != nullptr) {
      if (ZRV2_g_node* const centre = node->create_centre_point(system->kit_made_list)) {
        node->add_minimum_distance_support(centre);
        return 1;
      }
    }
    let_partner_go(node, list);
    return 2;
  }
  ZRV2_d_node* distance = nullptr;
  zrv2_walk::for_active_links(partner->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (distance != nullptr || d == nullptr || d->kind != DISTANCE) return;
    if (d->is_renormalise() != 0 || zrv2_is_equal_distance_member(d)) return;
    distance = d;
  });
  if (distance == nullptr) return 0;
  erase_support(distance, list);
  let_partner_go(node, list);
  return 2;
}

int release_size_hold(ZRV2_g_node* node, ZRV2_node_list* list) {
  const int type = drag_type_of(node);
  const int kind = type == ZRV_DT_MAJOR_RADIUS ? MAJOR_RADIUS : type == ZRV_DT_MINOR_RADIUS ? MINOR_RADIUS : RADIUS;
  return switch_off_size(radius_node_of(node, kind), list);
}

int release_scale_hold(ZRV2_g_node* node, ZRV2_node_list* list) {
  return switch_off_size(radius_node_of(node, SET_SCALE_FACTOR), list);
}

int release_set_fix(ZRV2_g_node* node, ZRV2_node_list* list) {
  if (!public_and_fixed(node)) return 0;
  node->fixity = kFixityFree;
  if (node->status == kResolved) return 0;
  if (list != nullptr) node->move_to_list(list, nullptr);
  return 2;
}

int release_offset_hold(ZRV2_g_node* node, ZRV2_node_list* list) {
  ZRV2_d_node* const d = node->find_offset_distance_support();
  if (d == nullptr || d->status == kResolved) return 0;
  ZRV2_h_node* const ends[2] = {d->first_link(), d->second_link()};
  for (ZRV2_h_node* const end : ends)
    if (end != nullptr) end->deactivate();
  for (ZRV2_h_node* const end : ends)
    if (end != nullptr) requeue(end->owner_node(), list);
  d->set_status(kUnknown, 0);
  return 2;
}

// The radius node that a transform-and-radius drag of a circle holds: one of the circle's own
// kit-made RADIUS nodes (not variable-driven, not renormalising), else that of the EQUAL_RADIUS
// partner standing for it.
ZRV2_r_node* circle_drag_radius(ZRV2_g_node* node) { return radius_node_of(node, RADIUS); }

// Circle dragged by transform and radius (type 8).
int release_circle_scale_hold(ZRV2_g_node* node, int is_first, ZRV2_node_list* list) {
  if (public_and_fixed(node)) {
    if (!unfix(node)) return 0;
    requeue(node, list);
    if (ZRV2_idimension_system* const system = node->dimension_system()) {
      if (system->kit_made_list != nullptr) {
        // The radius and the centre are held separately from now on.
        zrv2_build_drag_hold(node, ZRV_DT_RADIUS);
        node->make_support_point(0, 1);
      }
    }
    return 1;
  }
  ZRV2_r_node* const r = circle_drag_radius(node);
  ZRV2_g_node* const partner = node->support_partner();
  if (ZRV2_d_node* const concentric = first_tie(partner, CONCENTRIC)) {
    erase_support(concentric, list);
    ZRV2_idimension_system* const system = node->dimension_system();
    if (is_first != 0 && system != nullptr && system->kit_made_list != nullptr) {
      if (ZRV2_g_node* const centre = node->create_centre_point(system->kit_made_list)) {
        node->add_minimum_distance_support(centre);
        return 1;
      }
    }
    let_partner_go(node, list);
    return r != nullptr ? 1 : 2;
  }
  if (r != nullptr && r->status == kUnresolved && r->end_link != nullptr && r->end_link->is_active()) {
    r->end_link->deactivate();
    requeue(r->end_link->owner_node(), list);
    r->set_status(kUnknown, 0);
    return first_tie(partner, DISTANCE) == nullptr ? 2 : 1;
  }
  ZRV2_d_node* const distance = first_tie(partner, DISTANCE);
  if (distance == nullptr) return 0;
  erase_support(distance, list);
  let_partner_go(node, list);
  if (r == nullptr) return 2;
  // The radius that was let go first holds again now that the centre is free.
  if (r->end_link != nullptr) r->end_link->activate();
  r->set_status(kUnresolved, 0);
  return 1;
}

// Ellipse held by a help point at its centre and a help line along its axis (general and transform
// drags, and translation drags without the new direction class).
int release_ellipse_hold(ZRV2_g_node* node, int is_first, ZRV2_node_list* list, bool new_direction_class) {
  ZRV2_g_node* const partner = node->support_partner();
  if (ZRV2_d_node* const concentric = first_tie(partner, CONCENTRIC)) {
    erase_support(concentric, list);
    ZRV2_idimension_system* const system = node->dimension_system();
    if (is_first != 0 && system != nullptr && system->kit_made_list != nullptr) {
      if (ZRV2_g_node* const centre = node->create_centre_point(system->kit_made_list)) {
        node->add_minimum_distance_support(centre);
        return 1;
      }
    }
    let_partner_go(node, list);
    return has_direction_tie(node) ? 1 : 2;
  }
  if (ZRV2_d_node* const distance = first_tie(partner, DISTANCE)) {
    erase_support(distance, list);
    let_partner_go(node, list);
    return has_direction_tie(node) ? 1 : 2;
  }
  ZRV2_g_node* const line = node->support_second_node();
  if (!untie_direction(node, list)) return 0;
  if (new_direction_class) {
    if (ZRV2_idimension_system* const system = node->dimension_system())
      line->direction_class = system->new_class_number();
  }
  return 2;
}

// Line dragged by its transform only (type 9): fixed, then held by a help line, then by a help point.
int release_line_hold(ZRV2_g_node* node, ZRV2_node_list* list) {
  if (public_and_fixed(node)) {
    if (!unfix(node)) return 0;
    requeue(node, list);
    node->make_support_point(1, 1);
    return 1;
  }
  ZRV2_g_node* const partner = node->support_partner();
  if (partner == nullptr) return 0;
  if (partner->kind() == kGKindPoint) {
    ZRV2_d_node* const coincident = first_tie(partner, COINCIDENT);
    if (coincident == nullptr) return 0;
    erase_support(coincident, list);
    let_partner_go(node, list);
    return 2;
  }
  // A help line: its direction tie goes and it becomes a help point on the line.
  ZRV2_d_node* const coincident = first_tie(partner, COINCIDENT);
  ZRV2_d_node* const parallel = first_direction_tie(partner);
  if (parallel == nullptr) return 0;
  erase_support(parallel, list);
  requeue(partner, list);
  partner->turn_help_line_into_point();
  if (coincident != nullptr) {
    partner->set_support_value(1);
    refresh_identity_flag(coincident);
    return 1;
  }
  node->set_solve_mark(node->choose_solution(nullptr));
  if (ZRV2_d_node* const other = first_tie(partner, COINCIDENT)) refresh_identity_flag(other);
  return 2;
}

// PARAMETRIC and CONIC (general drags): fixed, then held by a help line, then free.
int release_curve_hold(ZRV2_g_node* node, ZRV2_node_list* list) {
  if (public_and_fixed(node)) {
    if (!unfix(node)) return 0;
    ZRV2_g_node* const outer = node->outer_node();
    if (outer != nullptr && outer->status == kResolved) return 0;
    requeue(node, list);
    node->make_support_line(1);
    return 1;
  }
  return untie_direction(node, list) ? 2 : 0;
}

// SPLINE (general drags): its fixed help point is let go, then its direction.
int release_spline_hold(ZRV2_g_node* node, ZRV2_node_list* list) {
  ZRV2_g_node* const partner = node->support_partner();
  if (partner != nullptr && public_and_fixed(partner) && first_tie(partner, COINCIDENT) != nullptr) {
    partner->toggle_fixed();
    if (list != nullptr) partner->move_to_list(list, nullptr);
    if (node->support != nullptr) node->support->partner = nullptr;
    return 1;
  }
  return untie_direction(node, list) ? 2 : 0;
}

// PARAMETRIC, CONIC and SPLINE dragged by translation.
int release_curve_translation_hold(ZRV2_g_node* node, int is_first, ZRV2_node_list* list) {
  ZRV2_g_node* const partner = node->support_partner();
  if (partner != nullptr && public_and_fixed(partner) && first_tie(partner, COINCIDENT) != nullptr) {
    partner->toggle_fixed();
    if (is_first == 0) {
      if (list != nullptr) partner->move_to_list(list, nullptr);
      if (node->support != nullptr) node->support->partner = nullptr;
      return 1;
    }
    // The first dragged curve keeps following the drag: a new fixed help point where the old one
    // stood, and the old one (still on the curve) pulled toward it as far as the constraints allow.
    ZRV2_vector_2d at;
    if (ZRV2_geometry* const g = partner->geometry_object()) g->reference_point(at, 1);
    ZRV2_g_node* const held = make_help_point(at, node, list);
    if (held == nullptr) return 0;
    node->support->partner = held;
    node->add_minimum_distance_support(partner);
    if (list != nullptr) partner->move_to_list(list, nullptr);
    return 1;
  }
  if (ZRV2_d_node* const distance = first_tie(partner, DISTANCE);
      distance != nullptr && distance->is_minimum_d_node() != 0) {
    ZRV2_h_node* const ends[2] = {distance->first_link(), distance->second_link()};
    ZRV2_g_node* const solving[2] = {ends[0] != nullptr ? ends[0]->owner_solving_node() : nullptr,
                                     ends[1] != nullptr ? ends[1]->owner_solving_node() : nullptr};
    erase_support(distance, list);
    for (ZRV2_g_node* const g : solving) requeue(g, list);
    if (node->support != nullptr) node->support->partner = nullptr;
    return 1;
  }
  return untie_direction(node, list) ? 2 : 0;
}

// SCALABLE_SET and SET (general drags): fixed, then held by a help line (and, for the first dragged
// node, a minimum distance), then the help point's tie and the direction go.
int release_set_hold(ZRV2_g_node* node, int is_first, ZRV2_node_list* list) {
  if (public_and_fixed(node)) {
    if (!unfix(node)) return 0;
    if (list != nullptr) node->move_to_list(list, nullptr);
    node->make_support_line(1);
    if (is_first != 0) node->add_minimum_distance_support(nullptr);
    return 1;
  }
  ZRV2_g_node* const partner = node->support_partner();
  if (ZRV2_d_node* const distance = first_tie(partner, DISTANCE)) {
    erase_support(distance, list);
    let_partner_go(node, list);
    return has_direction_tie(node) ? 1 : 2;
  }
  return untie_direction(node, list) ? 2 : 0;
}

// Sets dragged by translation: the handle point's tie (the first dragged set keeps a minimum
// distance from its handle), then a DISTANCE at the help point, then the direction.
int release_set_translation_hold(ZRV2_g_node* node, int is_first, ZRV2_node_list* list) {
  ZRV2_g_node* const partner = node->support_partner();
  if (ZRV2_d_node* const coincident = first_tie(partner, COINCIDENT)) {
    ZRV2_g_node* const handle = coincident->first_end_node();
    erase_support(coincident, list);
    if (is_first != 0 && handle != nullptr && handle != partner) {
      node->add_minimum_distance_support(handle);
      return 1;
    }
    let_partner_go(node, list);
    return has_direction_tie(node) ? 1 : 2;
  }
  if (ZRV2_d_node* const distance = first_tie(partner, DISTANCE)) {
    erase_support(distance, list);
    let_partner_go(node, list);
    return has_direction_tie(node) ? 1 : 2;
  }
  return untie_direction(node, list) ? 2 : 0;
}
}  // namespace

int zrv2_relax_given_kind_step(ZRV2_g_node* node, int step, int is_first, ZRV2_node_list* unknown) {
  if (node == nullptr) return 0;
  switch (step) {
    case kRelaxTransformOnlyLine:
      return release_line_hold(node, unknown);
    case kRelaxCircle:
      return release_circle_hold(node, is_first, unknown);
    case kRelaxTransformAndRadiusCircle:
      return release_circle_scale_hold(node, is_first, unknown);
    case kRelaxSize:
      return release_size_hold(node, unknown);
    case kRelaxEllipse:
      return release_ellipse_hold(node, is_first, unknown, true);
    case kRelaxEllipseTranslation:
      return release_ellipse_hold(node, is_first, unknown, false);
    case kRelaxCurve:
      return release_curve_hold(node, unknown);
    case kRelaxCurveTranslation:
    case kRelaxSplineTranslation:
      return release_curve_translation_hold(node, is_first, unknown);
    case kRelaxSpline:
      return release_spline_hold(node, unknown);
    case kRelaxSet:
      return release_set_hold(node, is_first, unknown);
    case kRelaxSetTranslation:
      return release_set_translation_hold(node, is_first, unknown);
    case kRelaxSetScale:
      return release_scale_hold(node, unknown);
    case kRelaxTransformOnlySet:
      return release_set_fix(node, unknown);
    case kRelaxOffset:
      return release_offset_hold(node, unknown);
    case kRelaxLineTranslation:
    default:
      // The line's translation step is the evaluation driver's own.
      return 0;
  }
}
// The released first dragged geometry still follows the drag: a minimum-distance support pulls it
// toward its help point at the drag target.
void zrv2_attach_minimum_move_support(ZRV2_g_node* node) { node->add_minimum_distance_support(nullptr); }
// A line freed from its fixity is held as a translation drag holds it: a help line keeps its
// direction and a tied help point one unit along it keeps its place, so the later steps can let go
// of the place before the direction.
int zrv2_rebuild_translation_support(ZRV2_g_node* node) {
  if (node == nullptr || node->kind() != kGKindLine || node->dimension_system() == nullptr) return 0;
  if (node->support_second_node() == nullptr) node->make_support_line(0);
  if (node->make_support_point(0, 1) == nullptr) return 0;
  node->set_support_value(2);
  return 1;
}
void zrv2_retire_support_constraint(ZRV2_d_node* d) {
  if (d == nullptr) return;
  if (held_by_numerical_group(d)) d->deactivate_ends();
  else d->erase();
}
ZRV2_d_node* zrv2_find_support_constraint(ZRV2_g_node* partner, int kind) {
  return zrv2_support_constraint_of(partner, kind);
}
