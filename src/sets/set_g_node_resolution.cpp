// How the evaluation resolves a set node: the resolution-method rule, resolution in place (method 4)
// and the dispatch of the cuts for the split decomposition.

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "interface/timers.h"
#include "nodes/r_node.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "graph/split_markers.h"
#include "nodes/end_link_walk.h"
#include "nodes/node_status.h"
#include "nodes/v_node.h"
#include "graph/rigid_collection.h"
#include "foundation/values/transform_2d.h"
#include "sets/closed_form_placement.h"
#include "sets/set_cut_tests.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kMethodNone = 0;
constexpr int kMethodInPlace = 4;
constexpr int kMethodOnePoint = 9;
constexpr int kMethodOnePointAngular = 10;
constexpr int kMethodTwoPoint = 11;
constexpr int kMethodTwoPointAngular = 12;
constexpr int kMethodFixedPoint = 13;
constexpr int kMethodUndo = 14;

bool is_free(ZRV2_g_node* m) { return m->effective_fixity() == kFixityFree; }

// The same geometry at the same place, tested by kind (points and circles by their reference points,
// lines and ellipses by identity within the resolutions, curves and sets only as the same node).
bool same_place(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == b) return true;
  if (a->is_equivalent_geometry(b) == 0) return false;
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  if (ga == nullptr || gb == nullptr) return false;
  const ZRV2_manager_globals* const c = a->context;
  const double linear = zrv2_linear_resolution(c);
  const double angular = zrv2_angular_resolution(c);
  switch (a->kind()) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return ga->reference_points_coincide(gb, linear);
    case kGKindLine:
    case kGKindEllipse:
      return ga->is_identical_to(gb, linear, angular);
    default:
      return false;
  }
}

// Whether an open unflagged constraint of the member exists.
bool has_open_unflagged(ZRV2_g_node* m) {
  bool found = false;
  zrv2_walk::for_active_links(m->end_links, [&found](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && !d->test_flag(ZRV2_d_node::kHeld)) found = true;
  });
  return found;
}

// Whether an open unflagged constraint that holds the line in place (not only in direction) leads to
// geometry that is still free. The fixed-point cut places the set by translation from the cut-off
// members and takes its lines to be held by direction only: a line that free geometry also holds in
// place would be cut off again later, taking with it the reference that carries the set, and the body
// would come apart. Such a set waits until the free geometry is placed from it.
bool line_placed_by_free_geometry(ZRV2_g_node* line) {
  bool found = false;
  zrv2_walk::for_active_links(line->end_links, [&found](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (found || d == nullptr || d->test_flag(ZRV2_d_node::kHeld) || d->is_angular() != 0) return;
    ZRV2_g_node* const other = zrv2_walk::far_node(link);
    if (other != nullptr && other->containing_set(0) == nullptr && is_free(other)) found = true;
  });
  return found;
}

// The split marker whose renormalise pair holds the constraint, or null.
ZRV2_split_marker_g_node* marker_of(ZRV2_d_node* d) {
  if (d == nullptr || d->as_renormalise() == nullptr) return nullptr;
  ZRV2_g_node* const owner = static_cast<ZRV2_renormalise_d_node*>(d->as_renormalise())->renormalise_node;
  ZRV2_g_node* const marker = owner != nullptr ? owner->as_split_marker() : nullptr;
  return marker != nullptr ? static_cast<ZRV2_split_marker_g_node*>(marker) : nullptr;
}

bool cut_under_angular_rule(ZRV2_d_node* d) {
  ZRV2_split_marker_g_node* const marker = marker_of(d);
  return marker != nullptr && marker->marker_value != 0;
}

bool has_constraints(ZRV2_g_node* m) { return m->end_links != nullptr && m->end_links->head != nullptr; }
bool has_radius_or_help_nodes(ZRV2_g_node* m) {
  return (m->r_links != nullptr && m->r_links->head != nullptr) ||
         (m->help_points != nullptr && reinterpret_cast<ZRV2_node_list*>(m->help_points)->head != nullptr);
}

// The counters of the member walk.
struct method_walk {
  int anchors = 0;            // K
  ZRV2_g_node* kept[2] = {};  // A1, A2
  int non_free_anchors = 0;   // F
  int equations = 0;          // E
  int angular = 0;            // N
  ZRV2_d_node* last_angular = nullptr;
  int marker_constraints = 0;  // S
  bool dependent = false;      // D
  bool symmetry_or_pattern = false;
  bool all_lines = true;
  bool second_from_second_walk = false;
  ZRV2_node* stopped_at = nullptr;  // member where the first walk stopped (null: ran to the end)
};

}  // namespace

// ---- Resolution method ----

int ZRV2_set_g_node::mark_resolved(ZRV2_g_node** /*node_out*/, int /*look_ahead*/, int /*retry*/) {
  R8K_scoped_timer timer(kTimerKindSolver, context != nullptr ? context->timer_manager : nullptr,
                         "ZRV2_set_g_node::mark_resolved", 2, false);
  const int method = find_resolution_method(nullptr, nullptr, 1);
  resolution_method = method;
  return method != kMethodNone ? 0 : -1;
}

int ZRV2_set_g_node::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>* /*inputs*/,
                                            int /*look_ahead*/) {
  if (node_out != nullptr) *node_out = this;
  // 1.
  if (status == NOT_RESOLVABLE) return kMethodNone;
  if (members == nullptr || members->head == nullptr) return kMethodInPlace;
  // 2.
  const bool hubs = global_data != nullptr && global_data->loop_hubs > 0;
  const bool set_free = fixity == kFixityFree;
  method_walk w;
  // 3.
  bool give_up = false;
  const int n = members->count();
  ZRV2_node* node = members->head;
  for (int i = 0; i < n && node != nullptr && !give_up; ++i, node = node->next) {
    ZRV2_g_node* const m = node->as_g_node();
    if (m == nullptr) continue;
    if (hubs && m->has_open_loop_spoke()) return kMethodNone;
    // 3.1
    if (m->has_unresolved_offset() != 0) return kMethodNone;
    if (m->is_copy_g_node() != 0 && m->copy_dependence_group() == 0) return kMethodNone;
    // 3.2
    if (m->has_dependent_shape() && zrv2_dependence_settled(m) == 0) w.dependent = true;
    // 3.3
    if (is_free(m) && !has_constraints(m) && !has_radius_or_help_nodes(m)) continue;
    bool candidate = !is_free(m) && set_free;
    int verdict = -1;
    zrv2_walk::for_active_links(m->end_links, [&](ZRV2_h_node* link) {
      if (verdict >= 0) return;
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d->test_flag(ZRV2_d_node::kHeld)) return;
      if (d->kind == RESOLVING_DEPENDENCE) {
        if (zrv2_dependence_second_end(d) == m) verdict = kMethodNone;
        return;
      }
      ZRV2_g_node* const other = zrv2_walk::far_node(link);
      if (!set_free || d->is_size_relation() != 0 || (other != nullptr && other->has_open_loop_spoke())) {
        verdict = kMethodNone;
        return;
      }
      if (d->is_internal_to_set() != 0) {
        // A renormalise constraint of a cut inside the set: counted when its marker was made under
        // the angular rule (the cut may be undone), otherwise the set waits for its marker.
        if (cut_under_angular_rule(d)) ++w.marker_constraints;
        else verdict = kMethodNone;
        return;
      }
      if (link->partner != nullptr && link->owner_solving_node() == link->partner->owner_solving_node()) {
        verdict = kMethodNone;
        return;
      }
      if (d->is_angular() != 0) {
        ++w.angular;
        w.last_angular = d;
        return;
      }
      candidate = true;
      w.equations += d->equation_count();
      if (zrv2_can_anchor_one_point_split(m, 0) == 0 || m->is_offset_g_node() != 0) verdict = kMethodNone;
    });
    if (verdict >= 0) return verdict;
    // 3.4
    if (m->count_attached_dofs() > 0) return kMethodNone;
    // 3.5
    if (!candidate) continue;
    int merged = -1;
    for (int k = 0; k < 2 && k < w.anchors; ++k)
      if (w.kept[k] != nullptr && same_place(m, w.kept[k])) merged = k;
    if (merged >= 0) {
      if (!is_free(m)) {
        if (is_free(w.kept[merged])) ++w.non_free_anchors;
        w.kept[merged] = m;
      }
      continue;
    }
    if (w.anchors < 2) w.kept[w.anchors] = m;
    ++w.anchors;
    if (!is_free(m)) ++w.non_free_anchors;
    if (w.anchors >= 3 && w.equations > 0) {
      w.stopped_at = node;
      give_up = true;
    }
  }
  // 4.
  if (!set_free && w.anchors > 0) return kMethodNone;
  // 5.
  if (w.anchors == 2 && w.kept[0] != nullptr && w.kept[1] != nullptr) {
    ZRV2_geometry* const ga = w.kept[0]->geometry_object();
    ZRV2_geometry* const gb = w.kept[1]->geometry_object();
    const double linear = zrv2_linear_resolution(context);
    if (ga != nullptr && gb != nullptr && ga->reference_kind() == 0 && gb->reference_kind() == 0 &&
        ga->reference_points_coincide(gb, linear))
      return kMethodNone;
  }
  // 6. The second walk over the angular constraints.
  if (w.angular > 0 && w.anchors <= 2) {
    w.angular = 0;
    ZRV2_node* start = w.stopped_at != nullptr ? w.stopped_at : members->head;
    ZRV2_node* walk = start;
    do {
      ZRV2_g_node* const m = walk->as_g_node();
      if (m != nullptr) {
        zrv2_walk::for_active_links(m->end_links, [&](ZRV2_h_node* link) {
          ZRV2_d_node* const d = constraint_of(link);
          if (d == nullptr || d->test_flag(ZRV2_d_node::kHeld)) return;
          if (d->kind == AXIS_SYMMETRY || d->kind == PATTERN) w.symmetry_or_pattern = true;
          if (d->is_angular() == 0) return;
          if (is_free(m)) {
            for (int k = 0; k < 2 && k < w.anchors; ++k)
              if (w.kept[k] != nullptr && m->is_equivalent_geometry(w.kept[k]) != 0) return;
          }
          if (is_free(m) && m->kind() == kGKindLine && w.anchors == 1) {
            w.kept[1] = m;
            w.anchors = 2;
            w.second_from_second_walk = true;
            return;
          }
          ++w.angular;
          w.last_angular = d;
          if (m->kind() != kGKindLine) w.all_lines = false;
        });
      }
      walk = walk->next;
    } while (walk != nullptr && walk != members->head);
  }
  // 7.
  const int E = w.equations;
  const int N = w.angular;
  const int S = w.marker_constraints;
  const int K = w.anchors;
  const int F = w.non_free_anchors;
  const bool D = w.dependent;
  ZRV2_g_node* const a1 = w.kept[0];
  ZRV2_g_node* const a2 = w.kept[1];
  const auto fixed_point_test = [&]() { return w.all_lines ? fixed_point_split_method() : kMethodNone; };
  const auto one_anchor_angular = [&]() {
    return a1 != nullptr && (a1->kind() == kGKindLine || zrv2_can_anchor_one_point_split(a1, 1) != 0)
               ? kMethodOnePointAngular
               : kMethodNone;
  };
  bool to_step_5 = false;
  if (E == 0 && N == 0 && S == 0) {
    if (K <= F && !D) return kMethodInPlace;
    to_step_5 = true;
  }
  if (!to_step_5) {
    if (S == 2) return N == 0 && K < 2 ? kMethodUndo : kMethodNone;
    if (S > 0) return kMethodNone;
    if (N == 1 && K == 0) {
      if (!D && !w.symmetry_or_pattern)
        return w.last_angular != nullptr && (w.last_angular->flags & ZRV2_v_node::kHoldFlag) != 0 ? kMethodNone
                                                                                                  : kMethodInPlace;
      return fixed_point_test();
    }
    if (N != 0) goto step_6;
  }
  // 7.5
  if (K == 0) return D ? fixed_point_test() : kMethodInPlace;
step_6:
  if (K == 1) {
    if (N == 0) return a1 != nullptr && zrv2_can_anchor_one_point_split(a1, 0) != 0 ? kMethodOnePoint : kMethodNone;
    return one_anchor_angular();
  }
  if (K == 2) {
    if (a1 != nullptr && a2 != nullptr && !is_free(a1) && !is_free(a2))
      return E == 0 && N == 0 ? kMethodInPlace : kMethodNone;
    // Angular constraints left over: only the angular two-point cut may take the set. The one-anchor
    // answer is for a second anchor the angular walk made, when no angular constraint is left.
    if (N > 0)
      return a1 != nullptr && zrv2_can_pair_for_two_point_split(a1, a2, 1, 1) != 0 ? kMethodTwoPointAngular
                                                                                 : kMethodNone;
    if (a1 != nullptr && zrv2_can_pair_for_two_point_split(a1, a2, 0, 1) != 0) return kMethodTwoPoint;
    if (w.second_from_second_walk) return one_anchor_angular();
    return kMethodNone;
  }
  return fixed_point_test();
}

int ZRV2_set_g_node::fixed_point_split_method() {
  ZRV2_g_node* first_other = nullptr;
  ZRV2_g_node* first_line = nullptr;
  bool deviation = false;
  const int n = members != nullptr ? members->count() : 0;
  ZRV2_node* node = n > 0 ? members->head : nullptr;
  for (int i = 0; i < n && node != nullptr && !deviation; ++i, node = node->next) {
    ZRV2_g_node* const m = node->as_g_node();
    if (m == nullptr) continue;
    const bool fixed_public = zrv2_is_public_kind(m->kind()) && m->fixity == kFixityFixed;
    if (fixed_public && m->kind() != kGKindLine) return kMethodNone;
    if (!fixed_public && !has_open_unflagged(m)) continue;
    if (m->kind() == kGKindLine) {
      if (line_placed_by_free_geometry(m)) return kMethodNone;
      if (first_line == nullptr) first_line = m;
      else if (m->same_direction_class(first_line) == 0) deviation = true;
    } else if (first_other == nullptr) {
      first_other = m;
    } else if (!same_place(m, first_other)) {
      deviation = true;
    }
  }
  if (deviation || first_other == nullptr) return kMethodNone;
  ZRV2_g_node* const root = first_other->get_offset_root();
  const int rk = root != nullptr ? root->kind() : kGKindNotGeometry;
  if (rk == kGKindParametric || rk == kGKindSpline || rk == kGKindConic) return kMethodNone;
  return kMethodFixedPoint;
}

// ---- Resolution ----

int ZRV2_set_g_node::resolve(ZRV2_node_list* target, ZRV2_node_list* queue, ZRV2_node_list* constraints) {
  ZRV2_idimension_system* const system = dimension_system();
  if (system != nullptr) {
    if (target == nullptr) target = &system->resolved_list;
    if (queue == nullptr) queue = &system->unknown_list;
    if (constraints == nullptr) constraints = &system->internal_d_list;
  }
  const int method = find_resolution_method(nullptr, nullptr, 1);
  resolution_method = method;
  if (method == kMethodNone) return 0;
  if (method != kMethodInPlace) return split_by_method(method, target, queue, constraints);
  // 1.
  solution_choice = 0;
  // 2. Members with an open unflagged constraint go to the front, keeping their order.
  if (members != nullptr && members->head != nullptr) {
    ZRV2_stack<ZRV2_g_node> front;
    const int n = members->count();
    ZRV2_node* node = members->head;
    for (int i = 0; i < n && node != nullptr; ++i, node = node->next)
      if (ZRV2_g_node* const m = node->as_g_node(); m != nullptr && has_open_unflagged(m)) front.push(m);
    for (std::size_t i = 0; i < front.count(); ++i) front.at(i)->move_to_front();
  }
  // 3-4.
  mark_dimensions_resolved();
  set_status(RESOLVED, 0);
  set_members_status(RESOLVED);
  // 5.
  if (target != nullptr) move_to_list(target, nullptr);
  if (system != nullptr) resolve_index = system->take_resolution_number();
  on_resolved(resolve_index);
  update_neighbours(queue);
  return 1;
}

int ZRV2_set_g_node::split_by_method(int method, ZRV2_node_list* target, ZRV2_node_list* queue,
                                     ZRV2_node_list* constraints) {
  switch (method) {
    case kMethodOnePoint:
      return split_at_one_point(0, target, queue, constraints);
    case kMethodOnePointAngular:
      return split_at_one_point(1, target, queue, constraints);
    case kMethodTwoPoint:
      return split_at_two_points(0, target, queue, constraints);
    case kMethodTwoPointAngular:
      return split_at_two_points(1, target, queue, constraints);
    case kMethodFixedPoint:
      return split_at_fixed_point(target, queue, constraints);
    case kMethodUndo:
      return undo_marker_split(queue);
    default:
      return 0;
  }
}

// The first member constraint internal to the set names the cut; its marker is discarded, which
// merges the copies back into the cut-off members and erases the renormalise pair. The cut-off
// members come back into the set in their copies' places, so the set is whole again.
int ZRV2_set_g_node::undo_marker_split(ZRV2_node_list* queue) {
  if (members == nullptr || members->head == nullptr) return 0;
  ZRV2_idimension_system* const system = dimension_system();
  const int stamp = system != nullptr ? system->resolution_counter : -1;
  if (stamp >= 0 && stamp == undo_stamp) return 0;
  ZRV2_split_marker_g_node* marker = nullptr;
  const int n = members->count();
  ZRV2_node* node = members->head;
  for (int i = 0; i < n && node != nullptr && marker == nullptr; ++i, node = node->next) {
    ZRV2_g_node* const m = node->as_g_node();
    if (m == nullptr) continue;
    // The first internal constraint of the member decides: a cut's constraint names the cut; a
    // directed distance of no cut passes the scan on to the next member; anything else ends it.
    bool seen = false;
    bool passes = false;
    zrv2_walk::for_all_links(m->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (seen || d == nullptr || d->is_internal_to_set() == 0) return;
      seen = true;
      marker = marker_of(d);
      passes = marker == nullptr && d->kind == DIRECTED_DISTANCE;
    });
    if (seen && marker == nullptr && !passes) return 0;
  }
  if (marker == nullptr) return 0;
  // The copies of this set and the members they stand for, taken before the discard erases them.
  ZRV2_stack<ZRV2_g_node> originals;
  for (int i = 0; i < marker->end_count(); ++i) {
    ZRV2_g_node* const end = marker->end_node(i);
    if (marker->end_is_split(i) == 0 || end == nullptr || end->containing_set(0) != this) continue;
    if (ZRV2_g_node* const original = end->get_split_original(); original != nullptr && original != end)
      originals.push(original);
  }
  marker->discard();
  for (std::size_t i = 0; i < originals.count(); ++i) {
    ZRV2_g_node* const original = originals.at(i);
    if (original->is_linked() && original->containing_set(0) == nullptr && members != nullptr)
      original->move_to_list(members, nullptr);
  }
  count_fixed_members();
  undo_stamp = stamp;
  get_system_or_move(queue, 0);
  return 1;
}
void ZRV2_set_g_node::undo_internal_split(ZRV2_node_list* queue) { undo_marker_split(queue); }

// ---- After resolution ----

void ZRV2_set_g_node::on_resolved(int order_number) {
  ZRV2_g_node::on_resolved(order_number);
  if (members == nullptr || members->head == nullptr) return;
  const int n = members->count();
  ZRV2_node* node = members->head;
  for (int i = 0; i < n && node != nullptr; ++i, node = node->next)
    if (ZRV2_g_node* const m = node->as_g_node(); m != nullptr && has_radius_or_help_nodes(m))
      m->on_resolved(order_number);
}

void ZRV2_set_g_node::mark_dimensions_resolved() {
  if (members == nullptr || members->head == nullptr) return;
  const bool non_rigid = kind() != kGKindSet;
  const int n = members->count();
  ZRV2_node* node = members->head;
  for (int i = 0; i < n && node != nullptr; ++i, node = node->next) {
    ZRV2_g_node* const m = node->as_g_node();
    if (m == nullptr) continue;
    m->mark_dimensions_resolved();
    if (non_rigid && has_radius_or_help_nodes(m)) m->resolve_first_r_node();
  }
}

void ZRV2_set_g_node::update_neighbours(ZRV2_node_list* queue) {
  if (members == nullptr || members->head == nullptr) return;
  const int n = members->count();
  ZRV2_node* node = members->head;
  for (int i = 0; i < n && node != nullptr; ++i, node = node->next) {
    ZRV2_g_node* const m = node->as_g_node();
    if (m == nullptr) continue;
    ZRV2_h_node* open = nullptr;
    zrv2_walk::for_active_links(m->end_links, [&open](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (open == nullptr && d != nullptr && !d->test_flag(ZRV2_d_node::kHeld)) open = link;
    });
    if (open == nullptr) {
      // Radius and help nodes only.
      zrv2_walk::for_active_links<ZRV2_ap_node>(m->r_links, [queue](ZRV2_ap_node* link) {
        ZRV2_v_node* const v = link->node();
        ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
        ZRV2_g_node* const freedom = r != nullptr ? r->radius_freedom() : nullptr;
        if (freedom != nullptr) freedom->requeue_unless_resolved(queue);
      });
      continue;
    }
    ZRV2_d_node* const d = constraint_of(open);
    if (d != nullptr && d->variable_link != nullptr)
      if (ZRV2_g_node* const variable = d->variable_link->owner_node()) variable->requeue_unless_resolved(queue);
    if (ZRV2_g_node* const other = zrv2_walk::far_node(open)) other->outer_node()->requeue_for_resolution(queue);
    return;
  }
}

// ---- Evaluation ----

int ZRV2_set_g_node::evaluate_constraints() {
  evaluate_record record;
  return evaluate_constraints(record);
}

int ZRV2_set_g_node::evaluate_constraints(evaluate_record& record) {
  // 1.
  if (solution_choice == -1) {
    set_status(UNDER_DEF, 0);
    return 1;
  }
  // 2.
  if (status == NON_ALGEBRAIC && members != nullptr && members->head != nullptr) {
    ZRV2_g_node* const first = members->head->as_g_node();
    if (first != nullptr && first->end_links != nullptr && first->end_links->head != nullptr)
      if (ZRV2_d_node* const d = constraint_of(static_cast<ZRV2_h_node*>(first->end_links->head)))
        d->set_status(NON_ALGEBRAIC, 0);
  }
  // A set placed in an earlier pass is UNDER_DEF. Every pass starts again from the positions the
  // solve phase gives back, so the set is placed again by its governing constraint like any resolved
  // node; skipping it would leave it where the phase put it (a set turned into place by a PARALLEL
  // would come back unturned, and a marker that carries it by a point would only translate it).
  if (!zrv2_is_resolved_status(status)) return 1;
  // 3. The first member with an open unflagged constraint: the rigid motion that satisfies that one
  // constraint (a SYMMETRY spoke mirrors the member onto its partner).
  ZRV2_h_node* governing = nullptr;
  if (members != nullptr && members->head != nullptr) {
    const int n = members->count();
    ZRV2_node* node = members->head;
    for (int i = 0; i < n && node != nullptr && governing == nullptr; ++i, node = node->next) {
      ZRV2_g_node* const m = node->as_g_node();
      if (m == nullptr) continue;
      zrv2_walk::for_active_links(m->end_links, [&governing](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        if (governing == nullptr && d != nullptr && !d->test_flag(ZRV2_d_node::kHeld)) governing = link;
      });
    }
  }
  if (governing != nullptr) {
    ZRV2_transform_2d motion;
    const int placed =
        zrv2_resolve_by_one_link(governing, solution_choice, record.choice_permitted, 0, motion, nullptr);
    // 4.
    const double linear = zrv2_linear_resolution(context);
    const double angular = zrv2_angular_resolution(context);
    if (placed > 0 && !motion.is_identity(angular, linear)) {
      accumulate_transform(motion);
      if (record.argument != 0) mark_modified();
    }
  }
  // 5.
  if (members != nullptr && members->head != nullptr) {
    const int n = members->count();
    ZRV2_node* node = members->head;
    for (int i = 0; i < n && node != nullptr; ++i, node = node->next)
      if (ZRV2_g_node* const m = node->as_g_node(); m != nullptr && m->has_dependent_shape())
        m->refresh_from_application(0, 0);
  }
  mark_under_defined();
  return 1;
}

// ---- Stood-for nodes and the fix node ----

void ZRV2_set_g_node::release_stood_for_nodes() {
  if (members == nullptr || members->head == nullptr) return;
  ZRV2_stack<ZRV2_g_node> snapshot;
  const int n = members->count();
  ZRV2_node* node = members->head;
  for (int i = 0; i < n && node != nullptr; ++i, node = node->next)
    if (ZRV2_g_node* const m = node->as_g_node()) snapshot.push(m);
  for (std::size_t i = 0; i < snapshot.count(); ++i) {
    ZRV2_g_node* const m = snapshot.at(i);
    ZRV2_g_node* const stood = m->get_original();
    if (stood == nullptr || (stood == m && m->is_fix_node() == 0) || stood == m) continue;
    ZRV2_g_node* holder = stood->holding_set();
    if (holder == nullptr) holder = this;
    if (ZRV2_node_list* const list = holder->member_list()) stood->move_to_list(list, list->head);
    if (m->fixity == kFixityFrozen && stood->fixity == kFixityFree) stood->fixity = kFixityFrozen;
  }
}

void ZRV2_set_g_node::make_sole_fixed_member_fix_node(ZRV2_node_list* first, ZRV2_node_list* second) {
  if (zrv2_is_public_kind(kind()) && fixity == kFixityFixed) return;
  if (fixed_members != 1 || sole_fixed == nullptr) return;
  const int k = sole_fixed->kind();
  if (k != kGKindPoint && k != kGKindLine && k != kGKindCircle) return;
  sole_fixed->split_off_fix_copy(first, second);
}
