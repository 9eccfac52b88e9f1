// Node creation and erasure in one dimension system: the additions of geometry, constraints,
// one-geometry dimensions and patterns, chirality requests, the erasures, fixing and freezing, and
// the application-pointer changes. Additions of geometry and of one-geometry dimensions keep the
// evaluation; every other structural change forgets it, except during a trial insertion and while
// constraint deduction holds the cache (cache_state 5).

#include <algorithm>
#include <new>
#include <vector>

#include "evaluate/erase_reference_scope.h"

#include "nodes/node_reads.h"
#include "prune/midpoint_star.h"
#include "nodes/constraints/normal_d_node.h"
#include "evaluate/dimension_system.h"
#include "profile/hxb_provider.h"
#include "sets/non_rigid_set.h"
#include "sets/pattern_node.h"
#include "sets/set_g_node.h"
#include "nodes/constraints/arc_length_d_node.h"
#include "nodes/constraints/curve_length_d_node.h"
#include "nodes/constraints/equal_relative_transform.h"
#include "nodes/constraints/f_node.h"
#include "nodes/constraints/pattern_star.h"
#include "evaluate/soft_references.h"
#include "geometry/dimensions/variable.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "geometry/queries/valid_kinds.h"
#include "interface/callback_table.h"
#include "interface/manager_globals.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "interface/model_listener.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry/copy_g_node.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/evaluation_flag.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "sets/patt2d_node.h"
#include "zrv/zrv_enums.h"

namespace {

// The kinds an application geometry may be identified as: the public geometry types that
// ZRV_add_g makes nodes of. SPLINE and CONIC have their own entries; every other kind is the kit's
// own (fixed-radius circles, variables, stars, patterns, offsets, chains ...): a node of such a kind
// made for an application pointer would be taken apart by the kit without the application hearing.
// True when the host registered its own scale_direction function (not the solver's stand-in).
bool host_answers_scale_direction(const ZRV2_manager_globals* context) {
  if (context == nullptr || context->callbacks == nullptr) return true;  // no host table to ask about
  return context->callbacks->scale_direction != nullptr && !zrv2_scale_direction_is_default(context);
}

bool accepts_identified_kind(int kind) {
  switch (kind) {
    case POINT:
    case LINE:
    case CIRCLE:
    case ELLIPSE:
    case PARAMETRIC:
    case SCALABLE_SET:
    case UNI_SCALABLE_SET:
    case SET:
      return true;
    case SPLINE:
    case CONIC:
    case FIXED_RADIUS_CIRCLE:
    case NUMBER:
    case VECTOR:
    case STAR_NODE:
    case LINEAR_PATTERN:
    case CIRCULAR_PATTERN:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
    case CHAIN:
    case NOT_GEOMETRY:
    case HXB_LOOP_HUB_NODE:
    case PATT2D:
    case RELATIVE_TRANSFORM:
      return false;
    default:
      return false;
  }
}

bool in_trial_insertion(int evaluation_kind) {
  return evaluation_kind == kEvaluationAutodimension || evaluation_kind == kEvaluationAutoconstrain;
}

bool profile_evaluation_running(const ZRV2_manager_globals* context) {
  return context != nullptr && context->profile_block != 0;
}

using zrv2_node_reads::geometry_of;

ZRV2_model_listener* listener_of(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->model_listener : nullptr;
}

// The geometry a distance is measured to besides its ends (directed kinds 2 and 3), from the record
// the data holds; null otherwise. Reads no callback.
ZRV2_g_node* recorded_distance_reference(ZRV2_d_node* d) {
  if (d->kind != DISTANCE) return nullptr;
  ZRV2_dimension_data* const data = d->dimension_data();
  const ZRV2_direction_record* const record = data != nullptr ? data->direction_record() : nullptr;
  if (record == nullptr) return nullptr;
  if (record->kind != ZRV_PERPENDICULAR_TO_LINE && record->kind != ZRV_PARALLEL_TO_LINE) return nullptr;
  return record->reference;
}

bool is_equal_derivative_kind(int kind) {
  return kind == EQUAL_DIRECTION || kind == EQUAL_CURVATURE || kind == EQUAL_FIRST_DERIVATIVE ||
         kind == EQUAL_SECOND_DERIVATIVE;
}

// The application's dimension for `pointer` between `a` and `b` (b null on one geometry), read as an
// addition reads it: reset for the system's evaluation, value refreshed from the application. `quiet`
// marks data the kit made on its own behalf.
struct offered_dimension {
  offered_dimension(void* pointer, int kind, ZRV2_manager_globals* context, ZRV2_g_node* a, ZRV2_g_node* b, int quiet)
      : data(pointer, nullptr, kind, context, geometry_of(a), geometry_of(b)) {
    if (quiet != 0) data.set_profile_owned(true);
    data.reset_for_evaluation(zrv2_evaluation_flag(a), 0);
    data.refresh_value(1, context);
  }
  ZRV2_dimension_data data;
};

// The d_node of a two-geometry addition: the class of its kind.
ZRV2_d_node* new_two_geometry_node(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_node_list* list, int kind, void* pointer,
                                   int quiet) {
  if (kind == NORMAL) return new ZRV2_normal_d_node(nullptr, g1, g2, list, pointer, quiet);
  if (is_equal_derivative_kind(kind)) return new ZRV2_equal_derivative_d_node(g1, g2, list, kind, pointer);
  return new ZRV2_d_node(nullptr, g1, g2, list, kind, pointer, quiet);
}

// ---- Trial insertion ----
// While automatic dimensioning or constraining holds a trial node (candidate_node), an application
// addition of the same dimension takes that node over: it keeps its ends, links and statuses, takes
// the application's pointer (its data then reads the value from the application instead of the kit's
// holder) and moves to the application's list.

// The third geometry of a three-geometry constraint (a symmetry's axis, a midpoint's point, an arc
// length's circle, a pattern); null for every other kind.
ZRV2_g_node* third_geometry(ZRV2_d_node* d) {
  switch (d->kind) {
    case SYMMETRIC:
      return d->star_end_forward();
    case MIDPOINT:
      return d->get_midpoint_node();
    case ARC_LENGTH:
      return d->get_arc_length_node();
    case PATTERNED:
      return d->star_end_forward_2();
    default:
      return nullptr;
  }
}

void take_application_dimension(ZRV2_v_node* node, void* pointer, int quiet, ZRV2_manager_globals* context) {
  ZRV2_dimension_data* const data = node->dimension_data();
  node->set_application_pointer(pointer);
  data->set_profile_owned(quiet != 0);
  data->drop_value_holder(context);
  node->refresh_dimension_data();
}

// The trial d_node is the dimension `offered` between g1 and g2 (about g3, or null for two
// geometries; a two-geometry addition never matches a three-geometry constraint): adopted into `list`.
bool relocate_pair(ZRV2_d_node* trial, ZRV2_dimension_data* offered, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3,
                   ZRV2_node_list* list, void* pointer, int quiet, ZRV2_manager_globals* context) {
  if (trial->dimension_data() == nullptr || third_geometry(trial) != g3) return false;
  if (trial->is_same_between(offered, g1, g2) == 0) return false;
  take_application_dimension(trial, pointer, quiet, context);
  trial->move_to_list(list, nullptr);
  return true;
}

// The same for a trial r_node on the one geometry g.
bool relocate_single(ZRV2_r_node* trial, ZRV2_dimension_data* offered, ZRV2_g_node* g, ZRV2_node_list* list,
                     void* pointer, ZRV2_manager_globals* context) {
  if (trial->dimension_data() == nullptr || trial->is_same_on_geometry(offered, g) == 0) return false;
  take_application_dimension(trial, pointer, 0, context);
  trial->move_to_list(list, nullptr);
  return true;
}

// The candidate under trial when it is the application's dimension `pointer` of `kind` between g1
// and g2 (about g3, or null), now on d_list; candidate_node is cleared then. Null, with nothing
// changed, otherwise.
ZRV2_d_node* adopt_candidate(ZRV2_idimension_system* system, void* pointer, int kind, ZRV2_g_node* g1, ZRV2_g_node* g2,
                             ZRV2_g_node* g3, int quiet) {
  ZRV2_d_node* const trial = system->candidate_node != nullptr ? system->candidate_node->to_d_node() : nullptr;
  if (trial == nullptr) return nullptr;
  ZRV2_manager_globals* const context = system->context();
  offered_dimension offered(pointer, kind, context, g1, g2, quiet);
  if (!relocate_pair(trial, &offered.data, g1, g2, g3, &system->d_list, pointer, quiet, context)) return nullptr;
  system->candidate_node = nullptr;
  return trial;
}

// Erases the d_nodes of `list` that `test` picks, looking at each member once: the others go through
// a temporary list and back, in their order (each move makes a node the new head, so two moves keep
// the order).
template <class Test>
void erase_matching(ZRV2_node_list* list, Test&& test) {
  ZRV2_node_list kept;
  while (list->head != nullptr) {
    ZRV2_node* const node = list->head;
    ZRV2_d_node* const d = node->as_d_node();
    if (d != nullptr && test(d)) {
      d->erase();
      if (list->head == node) node->move_to_list(&kept, nullptr);  // the erase left it: keep it whole
    } else {
      node->move_to_list(&kept, nullptr);
    }
  }
  while (kept.head != nullptr) kept.head->move_to_list(list, nullptr);
}

}  // namespace

// ---- Additions ----

ZRV2_g_node* ZRV2_idimension_system::add_g(void* pointer, int quiet) {
  ZRV2_manager_globals* const ctx = context();
  // Without a pointer the node is kit geometry of kind NOT_GEOMETRY; an application geometry must be
  // identified as a public kind.
  const int kind = pointer != nullptr ? zrv2_dispatch_g_identify(pointer, quiet, ctx) : NOT_GEOMETRY;
  if (pointer != nullptr && !accepts_identified_kind(kind)) return nullptr;
  ZRV2_g_node* g = nullptr;
  if (kind == SET || kind == SCALABLE_SET) {
    if (kind == SET) g = new ZRV2_set_g_node(pointer, &unknown_list, &statistics, ctx, 0);
    else g = new ZRV2_scalable_set_g_node(pointer, &unknown_list, &statistics, ctx, 0);
    return g;  // a set waits on the unknown list; nothing else of the system changes
  }
  if (kind == UNI_SCALABLE_SET) {
    g = new ZRV2_uni_scalable_set_g_node(pointer, &unknown_list, &statistics, ctx, 0);
    // The direction is read at once; a set that only the solver's stand-in answers for has no
    // direction to scale along and is refused.
    ZRV2_vector_2d direction;
    if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->scaling_direction(direction, 0);
    if (!host_answers_scale_direction(ctx)) {
      g->erase();
      if (manager != nullptr) manager->pop_erasing_nodes(g);
      return nullptr;
    }
    return g;
  }
  g = new ZRV2_g_node(pointer, &unknown_list, kind, &statistics, ctx, ZRV2_g_node::kFromPointer, ZRV2_g_node::kNoCopy,
                      quiet, ZRV2_g_node::kNoCurveCopy);
  if (deduction_helper != nullptr) deduction_helper->run_word = 1;
  g->get_offset_root()->reload_geometry();
  if (cache_state == 1 || cache_state == 2) {
    // The new geometry is unconstrained: placing it keeps the held cache valid.
    g->reset_for_evaluation(0);
    g->resolve();
    if (balance_valid != 0) {
      balance_freedoms += zrv2_geometry_freedom_count(kind);
      const bool internal = (kind >= NUMBER && kind <= STAR_NODE) || (kind >= CHAIN && kind <= HXB_LOOP_HUB_NODE);
      const bool point_or_line = kind == POINT || kind == LINE;
      dof_summary.add(ZRV2_dof_summary(0, 0, 0, 0, 0, 1, 1, g, internal ? 1 : 0, point_or_line ? 1 : 0, 0, 0));
    }
  } else {
    balance_valid = 0;
  }
  if (ZRV2_model_listener* const listener = listener_of(ctx); listener != nullptr && quiet == 0)
    listener->geometry_added(g, pointer, kind);
  return g;
}

ZRV2_d_node* ZRV2_idimension_system::add_d(void* pointer, ZRV2_g_node* g1, ZRV2_g_node* g2, int quiet) {
  if (g1 == g2) return add_d1(pointer, g1, quiet);
  if (pointer == nullptr || g1 == nullptr || g2 == nullptr) return nullptr;
  ZRV2_manager_globals* const ctx = context();
  const int kind = zrv2_dispatch_dimension_type(pointer, quiet, ctx);
  if (kind < 0 || zrv2_dimension_kind_valid(kind, geometry_of(g1), geometry_of(g2)) == 0) return nullptr;
  ZRV2_d_node* d = nullptr;
  if (in_trial_insertion(evaluation_kind)) {
    // The application may be taking over the trial node it was shown: then that node becomes its
    // node. Otherwise a new node is made. Either way the evaluation under trial stays.
    d = adopt_candidate(this, pointer, kind, g1, g2, nullptr, quiet);
    if (d == nullptr) {
      d = new_two_geometry_node(g1, g2, &d_list, kind, pointer, quiet);
      d->prepare_for_resolution();
      d->refresh_dimension_data();
    }
  } else {
    if (cache_state == 4) {
      forget_evaluation();
      cache_state = 5;
    } else if (cache_state != 5) {
      forget_evaluation();
    }
    d = new_two_geometry_node(g1, g2, &d_list, kind, pointer, quiet);
    d->prepare_for_resolution();
    d->refresh_dimension_data();
    balance_valid = 0;
  }
  g1->ensure_dependencies().add_constraint(d);
  g2->ensure_dependencies().add_constraint(d);
  ZRV2_g_node* reference = nullptr;
  const int directed = d->distance_reference(nullptr, &reference);
  if ((directed == ZRV_PERPENDICULAR_TO_LINE || directed == ZRV_PARALLEL_TO_LINE) && reference != nullptr)
    reference->ensure_dependencies().add_constraint(d);
  if (ZRV2_model_listener* const listener = listener_of(ctx); listener != nullptr && quiet == 0) {
    ZRV2_dimension_data* const data = d->dimension_data();
    ZRV2_geometry* const a = geometry_of(g1);
    ZRV2_geometry* const b = geometry_of(g2);
    const int on_1 = data != nullptr && a != nullptr && data->help_point_on(a) != nullptr ? 1 : 0;
    const int on_2 = data != nullptr && b != nullptr && data->help_point_on(b) != nullptr ? 1 : 0;
    listener->dimension_added(d, pointer, kind, a != nullptr ? a->application_handle() : nullptr,
                              b != nullptr ? b->application_handle() : nullptr, on_1, on_2);
  }
  return d;
}

ZRV2_d_node* ZRV2_idimension_system::add_d1(void* pointer, ZRV2_g_node* g, int quiet) {
  if (pointer == nullptr || g == nullptr) return nullptr;
  ZRV2_manager_globals* const ctx = context();
  const int kind = zrv2_dispatch_dimension_type(pointer, quiet, ctx);
  if (kind < 0 || zrv2_dimension_kind_valid(kind, geometry_of(g), nullptr) == 0) return nullptr;
  ZRV2_d_node* d = nullptr;
  // The held evaluation is forgotten, unlike for a new geometry: it was found without this dimension,
  // which constrains geometry it has already placed.
  switch (kind) {
    case CURVE_LENGTH:
      forget_evaluation();
      d = new ZRV2_curve_length_d_node(nullptr, g, &d_list, pointer);
      break;
    case EQUAL_DIRECTION:
    case EQUAL_CURVATURE:
    case EQUAL_FIRST_DERIVATIVE:
    case EQUAL_SECOND_DERIVATIVE:
      forget_evaluation();
      d = new ZRV2_equal_derivative_d_node(g, &d_list, kind, pointer);
      break;
    default:
      return nullptr;  // no other kind makes a dimension on one geometry
  }
  d->prepare_for_resolution();
  d->refresh_dimension_data();
  balance_valid = 0;
  g->ensure_dependencies().add_constraint(d);
  if (ZRV2_model_listener* const listener = listener_of(ctx); listener != nullptr && quiet == 0) {
    ZRV2_geometry* const a = geometry_of(g);
    listener->single_dimension_added(d, pointer, kind, a != nullptr ? a->application_handle() : nullptr);
  }
  return d;
}

ZRV2_d_node* ZRV2_idimension_system::add_d3(void* pointer, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3,
                                            int quiet) {
  if (pointer == nullptr || g1 == nullptr || g2 == nullptr || g3 == nullptr) return nullptr;
  if (g1 == g2 || g1 == g3 || g2 == g3) return nullptr;
  ZRV2_manager_globals* const ctx = context();
  const int kind = zrv2_dispatch_dimension_type(pointer, quiet, ctx);
  if (kind < 0 || zrv2_three_geometry_kind_valid(kind, geometry_of(g1), geometry_of(g2), geometry_of(g3)) == 0)
    return nullptr;
  if (in_trial_insertion(evaluation_kind)) {
    if (ZRV2_d_node* const adopted = adopt_candidate(this, pointer, kind, g1, g2, g3, quiet)) {
      for (ZRV2_g_node* g : {g1, g2, g3}) g->ensure_dependencies().add_constraint(adopted);
      return adopted;
    }
  }
  if (kind == ARC_LENGTH) {
    // Two points, then the circle.
    forget_evaluation();
    auto* const d = new ZRV2_arc_length_d_node(nullptr, g1, g2, g3, &d_list, pointer);
    d->refresh_dimension_data();
    for (ZRV2_g_node* g : {g1, g2, g3}) g->ensure_dependencies().add_constraint(d);
    return d;
  }
  if (kind == EQUAL_RELATIVE_TRANSFORM) {
    // The third geometry is the transform node; no dimension value.
    ZRV2_g_node* const hub = g3->as_relative_transform_node();
    if (hub == nullptr) return nullptr;
    forget_evaluation();
    ZRV2_d_node* const d = new ZRV2_equal_relative_transform(nullptr, g1, g2, hub, &d_list, pointer);
    for (ZRV2_g_node* g : {g1, g2, g3}) g->ensure_dependencies().add_constraint(d);
    return d;
  }
  if (kind == PATTERNED) {
    // The third geometry is the pattern (a pattern node or application geometry of a pattern kind,
    // which the kind check asked for); the multiplier comes from the owner.
    forget_evaluation();
    ZRV2_d_node* const d = new ZRV2_patterned_d_node(nullptr, g1, g2, g3, &d_list, pointer, quiet);
    d->refresh_dimension_data();
    for (ZRV2_g_node* g : {g1, g2, g3}) g->ensure_dependencies().add_constraint(d);
    return d;
  }
  if (kind == PATT2D_EXT) {
    // The third geometry is the two-dimensional pattern; the first the source, the second the
    // instance. The multipliers come from the owner.
    if (g3->as_patt2d_g_node() == nullptr || !zrv2_patt2d_ext_valid(g3, g1, g2)) return nullptr;
    forget_evaluation();
    ZRV2_d_node* const d = new ZRV2_patt2d_ext_d_node(nullptr, g1, g2, g3, &d_list, pointer);
    d->refresh_dimension_data();
    for (ZRV2_g_node* g : {g1, g2, g3}) g->ensure_dependencies().add_constraint(d);
    return d;
  }
  if (kind == MIDPOINT) {
    // The two ends, then the midpoint geometry.
    forget_evaluation();
    ZRV2_d_node* const d = new ZRV2_midpoint_d_node(nullptr, g1, g2, g3, &d_list, pointer, quiet);
    for (ZRV2_g_node* g : {g1, g2, g3}) g->ensure_dependencies().add_constraint(d);
    return d;
  }
  if (kind != SYMMETRIC) return nullptr;  // no other kind makes a node on three geometries
  forget_evaluation();
  ZRV2_d_node* const d = new ZRV2_symmetric_d_node(nullptr, g1, g2, g3, &d_list, pointer, quiet);
  for (ZRV2_g_node* g : {g1, g2, g3}) g->ensure_dependencies().add_constraint(d);
  return d;
}

ZRV2_r_node* ZRV2_idimension_system::add_r(void* pointer, ZRV2_g_node* g) {
  if (pointer == nullptr || g == nullptr) return nullptr;
  ZRV2_manager_globals* const ctx = context();
  const int kind = zrv2_dispatch_dimension_type(pointer, 0, ctx);
  if (kind < 0 || zrv2_dimension_kind_valid(kind, geometry_of(g), nullptr) == 0) return nullptr;
  if (evaluation_kind == kEvaluationAutodimension && candidate_node != nullptr) {
    // Only automatic dimensioning proposes dimensions on one geometry.
    ZRV2_r_node* const candidate = candidate_node->to_r_node();
    offered_dimension offered(pointer, kind, ctx, g, nullptr, 0);
    if (candidate != nullptr && relocate_single(candidate, &offered.data, g, &r_list, pointer, ctx)) {
      candidate_node = nullptr;
      return candidate;
    }
  }
  forget_evaluation();
  auto* r = new ZRV2_r_node(nullptr, g, &r_list, kind, pointer);
  r->refresh_dimension_data();
  if (ZRV2_model_listener* const listener = listener_of(ctx)) {
    ZRV2_geometry* const geometry = geometry_of(g);
    listener->single_dimension_added(r, pointer, kind, geometry != nullptr ? geometry->application_handle() : nullptr);
  }
  return r;
}

ZRV2_g_node* ZRV2_idimension_system::add_pattern_2d(void* pointer, ZRV2_g_node* g1, ZRV2_g_node* g2) {
  // A refused addition changes nothing.
  if (g1 == nullptr || g2 == nullptr) return nullptr;
  forget_evaluation();
  ZRV2_g_node* const node = zrv2_patt2d_g_node_create(this, pointer, g1, g2);
  if (node == nullptr) return nullptr;
  g1->add_attached_node(node);
  g2->add_attached_node(node);
  return node;
}

ZRV2_g_node* ZRV2_idimension_system::add_pattern(void* pointer, ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  forget_evaluation();
  ZRV2_g_node* const pattern = zrv2_new_pattern_node(pointer, g, &unknown_list);
  // add_attached_node ignores a null node: a refused kind leaves nothing behind.
  g->add_attached_node(pattern);
  return pattern;
}

// ---- Chirality requests ----

int ZRV2_d_node::accepts_chirality_request(ZRV2_g_node* g, ZRV2_g_node* g2) {
  ZRV2_d_node* const d = this;
  // A dimension with help-parameter data takes no request.
  if (d->test_flag(ZRV2_d_node::kHasHelpParameters) || d->test_flag(ZRV2_d_node::kHelpParameterLinks)) return 0;
  if (g2 == nullptr) {
    if (g != nullptr)
      return g->kind() == kGKindCircle && (d->kind == DISTANCE || d->kind == COINCIDENT || d->kind == TANGENT ||
                                           d->kind == DIRECTED_DISTANCE)
                 ? 1
                 : 0;
    return d->kind == DISTANCE || d->kind == DIRECTED_DISTANCE ? 1 : 0;
  }
  if (g == nullptr || d->kind != EQUAL_DISTANCE) return 0;
  auto* const equal = dynamic_cast<ZRV2_equal_dimension_d_node*>(d);
  return equal != nullptr && equal->involves_pair(g, g2) ? 1 : 0;
}

int ZRV2_idimension_system::change_chirality(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* g2) {
  if (d == nullptr || d->accepts_chirality_request(g, g2) == 0) return ZRV_CHIRALITY_NO_CHANGE;
  ZRV2_f_node* request = nullptr;
  if (d->kind == EQUAL_DISTANCE) request = new ZRV2_equal_f_node(d, g, g2, &f_list, this);
  else request = new ZRV2_f_node(d, g2 == nullptr ? g : nullptr, &f_list, this);
  // Only a held evaluation cache can say whether the request changes anything now.
  if (cache_state == 0) return ZRV_CHIRALITY_UNKNOWN;
  return request->can_change_chirality() ? ZRV_CHIRALITY_CHANGE : ZRV_CHIRALITY_NO_CHANGE;
}

void ZRV2_idimension_system::erase_chirality_requests() { erase_f_nodes(); }

void ZRV2_idimension_system::erase_flagged_chirality_requests() {
  ZRV2_node* node = f_list.head;
  if (node == nullptr) return;
  // Collect first: erasing unlinks members from the ring being walked.
  std::vector<ZRV2_node*> flagged;
  do {
    if (static_cast<ZRV2_f_node*>(node)->applied != 0) flagged.push_back(node);
    node = node->next;
  } while (node != nullptr && node != f_list.head);
  for (ZRV2_node* const request : flagged) request->erase();
}

// ---- Erasure ----

namespace {

bool being_erased(ZRV2_idimension_system* system, ZRV2_node* node) {
  return system->manager != nullptr && system->manager->is_erasing_node(node);
}

void finish_erasure(ZRV2_idimension_system* system, ZRV2_node* node) {
  system->change_state = kChangeUnknown;
  if (system->manager != nullptr) system->manager->pop_erasing_nodes(node);
}

// True when nothing refers to the geometry: no constraint, dimension, attached node, equation, help
// parameter or attachment range, no containing set and no end link.
bool is_isolated(ZRV2_g_node* g) {
  const zrv2_pointer_set* const record = g->dependency_record();
  if (record != nullptr && (record->constraint_count != 0 || record->attached_count != 0)) return false;
  ZRV2_g_node* range_set = nullptr;
  int range_handle = 0;
  if (g->list_attached_nodes(0, nullptr, nullptr) != 0 || g->list_attached_nodes_2(0, nullptr, nullptr) != 0 ||
      g->list_dependency_equations(0, nullptr, nullptr) != 0 || g->list_help_parameters(0, nullptr, nullptr) != 0 ||
      g->get_attached_range(&range_set, &range_handle) != 0)
    return false;
  if (g->containing_set(0) != nullptr) return false;
  // Offsets and copies built on the node go with it, and so do the constraints of theirs that a kept
  // numerical group may name.
  if (g->offset_refs != nullptr && g->offset_refs->head != nullptr) return false;
  if (g->copy_refs != nullptr && g->copy_refs->head != nullptr) return false;
  if (g->end_links != nullptr && g->end_links->head != nullptr) return false;
  if (g->r_links != nullptr && g->r_links->head != nullptr) return false;
  return true;
}

}  // namespace

void ZRV2_idimension_system::erase_d(ZRV2_d_node* d) {
  if (d == nullptr || being_erased(this, d)) return;
  if (!profile_evaluation_running(context())) erase_chirality_requests();
  forget_evaluation();
  d->erase();
  finish_erasure(this, d);
}

void ZRV2_idimension_system::erase_e(ZRV2_e_node* e) {
  if (e == nullptr || being_erased(this, e)) return;
  forget_evaluation();
  e->erase();
  finish_erasure(this, e);
}

void ZRV2_idimension_system::erase_r(ZRV2_r_node* r) {
  if (r == nullptr || being_erased(this, r)) return;
  forget_evaluation();
  r->erase();
  finish_erasure(this, r);
}

void ZRV2_idimension_system::erase_g(ZRV2_g_node* g) {
  if (g == nullptr || being_erased(this, g)) return;
  if (is_isolated(g)) {
    // Nothing depends on the geometry: the evaluation stays; only what names the node goes.
    if (evaluation_request != nullptr) evaluation_request->forget_node(g);
    balance_valid = 0;
  } else {
    if (!profile_evaluation_running(context())) erase_chirality_requests();
    forget_evaluation();
  }
  zrv2_erase_soft_references_to(&soft_reference_list, g);
  g->erase();
  if (deduction_helper != nullptr) deduction_helper->run_word = 1;
  finish_erasure(this, g);
}

namespace {
// Every geometry a constraint names beside its end links; erase_constraints_of_geometry tests the
// same accessors.
template <class Visit>
void named_geometries(ZRV2_d_node* d, Visit&& visit) {
  visit(recorded_distance_reference(d));
  if (d->as_star_d_node() != nullptr) return;
  if (d->kind == SYMMETRIC) visit(d->star_end_forward());
  visit(d->get_midpoint_node());
  visit(d->star_end_forward_2());
  visit(d->get_patt2d_ext_node());
  visit(d->get_equal_first_node());
  visit(d->get_equal_second_node());
  visit(d->star_end_forward_3());
  visit(d->get_arc_length_node());
}

thread_local const ZRV2_erase_reference_scope* open_erase_scope = nullptr;
}  // namespace

// The lists erase_constraints_of_geometry sweeps.
#define ZRV2_SWEPT_D_LISTS(sys)                                                                                   \
  {                                                                                                               \
    static_cast<ZRV2_node_list*>(&(sys)->d_list), static_cast<ZRV2_node_list*>(&(sys)->set_aside_d_list),         \
        static_cast<ZRV2_node_list*>(&(sys)->internal_d_list),                                                    \
        static_cast<ZRV2_node_list*>(&(sys)->set_aside_internal_d_list),                                          \
        static_cast<ZRV2_node_list*>((sys)->extra_d_list), static_cast<ZRV2_node_list*>(&(sys)->candidate_d_list) \
  }

ZRV2_erase_reference_scope::ZRV2_erase_reference_scope(ZRV2_idimension_system* system)
    : system_(system), outer_(open_erase_scope) {
  if (system_ != nullptr) {
    for (ZRV2_node_list* list : ZRV2_SWEPT_D_LISTS(system_)) {
      if (list == nullptr || list->head == nullptr) continue;
      ZRV2_node* node = list->head;  // a ring: the tail's next is the head
      do {
        if (ZRV2_d_node* const d = node->as_d_node())
          named_geometries(d, [this](ZRV2_g_node* g) {
            if (g != nullptr) named_.push_back(g);
          });
        node = node->next;
      } while (node != nullptr && node != list->head);
    }
    std::sort(named_.begin(), named_.end());
    named_.erase(std::unique(named_.begin(), named_.end()), named_.end());
  }
  open_erase_scope = this;
}

ZRV2_erase_reference_scope::~ZRV2_erase_reference_scope() { open_erase_scope = outer_; }

const ZRV2_erase_reference_scope* ZRV2_erase_reference_scope::active() { return open_erase_scope; }

bool ZRV2_erase_reference_scope::may_be_named(const ZRV2_idimension_system* system, const ZRV2_g_node* g) const {
  // Another system's releases are not covered by this gathering.
  if (system != system_) return true;
  return std::binary_search(named_.begin(), named_.end(), g);
}

void ZRV2_idimension_system::erase_constraints_of_geometry(ZRV2_g_node* x) {
  if (x == nullptr) return;
  if (const ZRV2_erase_reference_scope* const scope = ZRV2_erase_reference_scope::active())
    if (!scope->may_be_named(this, x)) return;
  const auto refers_to = [x](ZRV2_d_node* d) {
    if (recorded_distance_reference(d) == x) {
      // The measured reference goes before anything else reads it.
      ZRV2_dimension_data* const data = d->dimension_data();
      ZRV2_direction_record dropped = *data->direction_record();
      dropped.reference = nullptr;
      data->set_direction_record(&dropped);
    }
    // A star's spoke holds no geometry beside its ends: it reaches the star's third geometry through
    // the star, whose other spokes may already be gone, and it goes with its own end links.
    if (d->as_star_d_node() != nullptr) return false;
    if (d->kind == SYMMETRIC && d->star_end_forward() == x) return true;
    if (d->get_midpoint_node() == x) return true;
    if (d->star_end_forward_2() == x) return true;
    if (d->get_patt2d_ext_node() == x) return true;
    if (d->get_equal_first_node() == x || d->get_equal_second_node() == x) return true;
    if (d->star_end_forward_3() == x) return true;
    return d->get_arc_length_node() == x;
  };
  // Every list a constraint may stand on between evaluations: the application's own (also those set
  // aside) and the solver's kept ones (a MIDPOINT or PATTERNED an evaluation made keeps the midpoint
  // point or the pattern like the application's do). One left behind would read the freed node when
  // it is erased.
  // Most geometry is named by no constraint beyond its end links: a reading pass finds whether a list
  // holds one that names x before the list is taken apart and rebuilt around the erasures (which
  // leaves an untouched list in its order anyway).
  // A sweep that finds no constraint naming anything beside its end links is remembered with the
  // lists' join counts; until something joins a list, no later erasure needs to sweep again. A
  // distance whose measured reference is set later (ZRV2_d_node::distance_reference) counts as
  // joining its list then.
  ZRV2_node_list* const swept[] = {&d_list, &set_aside_d_list, &internal_d_list, &set_aside_internal_d_list,
                                   &candidate_d_list};
  static_assert(sizeof(swept) / sizeof(swept[0]) == sizeof(unnamed_join_counts) / sizeof(unnamed_join_counts[0]));
  const auto unchanged = [&] {
    for (std::size_t i = 0; i < sizeof(swept) / sizeof(swept[0]); ++i)
      if (swept[i]->join_count != unnamed_join_counts[i]) return false;
    return true;
  };
  if (unnamed_known && extra_d_list == nullptr && unchanged()) return;
  bool any_named = false;
  for (ZRV2_node_list* list : ZRV2_SWEPT_D_LISTS(this)) {
    if (list == nullptr || list->head == nullptr) continue;
    bool names_x = false;
    ZRV2_node* node = list->head;  // a ring: the tail's next is the head
    do {
      if (ZRV2_d_node* const d = node->as_d_node()) {
        named_geometries(d, [x, &names_x, &any_named](ZRV2_g_node* g) {
          names_x = names_x || g == x;
          any_named = any_named || g != nullptr;
        });
      }
      node = node->next;
    } while (node != nullptr && node != list->head);
    if (names_x) erase_matching(list, refers_to);
  }
  unnamed_known = !any_named && extra_d_list == nullptr;
  if (unnamed_known)
    for (std::size_t i = 0; i < sizeof(swept) / sizeof(swept[0]); ++i) unnamed_join_counts[i] = swept[i]->join_count;
}

namespace {
// An EQUAL_PARAMETER whose first or second help point is h: the two help parameters it ties (or, for
// a kind without them, the parameter nodes it keeps on its own ends).
bool ties_help_parameter(ZRV2_d_node* d, ZRV2_p_node* h) {
  if (d->kind != EQUAL_PARAMETER) return false;
  if (d->get_equal_parameter_node_1() == h || d->get_equal_parameter_node_2() == h) return true;
  return zrv2_find_p_node(d->first_end_node(), d) == h || zrv2_find_p_node(d->second_end_node(), d) == h;
}
}  // namespace

void ZRV2_idimension_system::erase_parameter_constraints(ZRV2_p_node* h) {
  if (h == nullptr) return;
  erase_matching(&d_list, [h](ZRV2_d_node* d) { return ties_help_parameter(d, h); });
}

void ZRV2_idimension_system::erase_internal_parameter_constraints(ZRV2_p_node* h) {
  if (h == nullptr) return;
  // Besides the equal-parameter constraints, the ties that turn the help parameter into a solver
  // variable (driven by it) go.
  erase_matching(&internal_d_list, [h](ZRV2_d_node* d) {
    return ties_help_parameter(d, h) || (d->is_variable_parameter() != 0 && d->get_var_para_node() == h);
  });
}

// ---- Fixity ----

void ZRV2_idimension_system::fix(ZRV2_g_node* g) {
  if (g == nullptr) return;
  forget_evaluation();
  g->toggle_fixed();
}

void ZRV2_idimension_system::freeze(ZRV2_g_node* g) {
  if (g == nullptr) return;
  forget_evaluation();
  g->toggle_frozen();
}

// ---- Application pointers ----

void ZRV2_idimension_system::change_v_node_pointer(ZRV2_v_node* node, void* pointer) {
  if (node != nullptr) node->set_application_pointer(pointer);
}

void ZRV2_idimension_system::change_g_pointer(ZRV2_g_node* g, void* pointer) {
  // A variable node's geometry is its variable object.
  if (auto* const variable = dynamic_cast<ZRV2_variable*>(g != nullptr ? g->geometry : nullptr)) {
    variable->set_application_handle(pointer);
    return;
  }
  ZRV2_geometry* const geometry = geometry_of(g);
  if (geometry == nullptr) return;
  geometry->set_application_handle(pointer);
  // A profile-component curve not yet regenerated is re-keyed with the provider under its handle.
  ZRV2_manager_globals* const ctx = context();
  if (ctx != nullptr && ctx->provider != nullptr && geometry->has_profile_owner() && geometry->needs_regeneration())
    ctx->provider->take_application_pointer(geometry->profile_handle(), pointer);
}

void ZRV2_idimension_system::change_p_pointer(ZRV2_p_node* p, void* pointer) {
  if (p != nullptr) p->set_application_pointer(pointer);
}
