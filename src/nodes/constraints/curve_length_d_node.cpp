// Curve-length dimensions and their solve objects: which help parameter stays, the equation count
// from the help parameters' states, and the resolution step that places the help parameters.

#include "nodes/constraints/curve_length_d_node.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/curves/curve_length_search.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "graph/all_connected_data.h"
#include "graph/all_connected_search.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

// The dimension data's help points: index 1 the first, 0 the second.
constexpr int kFirstHelp = 1;
constexpr int kSecondHelp = 0;

// Fixity 2 alone means free; any other value counts as driven. A missing p_node is neither, so
// `!is_driven` does not imply `is_free`.
bool is_driven(ZRV2_p_node* h) { return h != nullptr && h->fixity != 2; }
bool is_free(ZRV2_p_node* h) { return h != nullptr && h->fixity == 2; }
bool in_group(ZRV2_p_node* h) { return h != nullptr && h->equal_parameter_group(1) != nullptr; }
bool has_variable(ZRV2_p_node* h) { return h != nullptr && h->variable_node != nullptr; }

// Yields null when the constraint or its dimension data is missing, which lets the three helpers
// below accept a null constraint.
ZRV2_help_point* help_of(ZRV2_d_node* d, int end) {
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  return data != nullptr ? data->help_point_by_end(end) : nullptr;
}

bool placed(ZRV2_d_node* d, int end) {
  ZRV2_help_point* const h = help_of(d, end);
  return h != nullptr && h->is_placed() != 0;
}

// Both ends are the same curve, so the first end's solve state serves for either help point. A
// missing help point reads as 0.0, which can't be told from a real parameter 0; callers that care
// must test for it first.
double parameter_of(ZRV2_d_node* d, int end) {
  ZRV2_help_point* const h = help_of(d, end);
  ZRV2_g_node* const g = d != nullptr ? d->first_end : nullptr;
  return h != nullptr ? h->parameter(g != nullptr ? g->solve_state() : nullptr, 1) : 0.0;
}

void place(ZRV2_d_node* d, int end, double t) {
  if (ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr)
    data->set_help_parameter_by_end(end, t);
}

}  // namespace

// ---- the dimension ----

ZRV2_curve_length_d_node::ZRV2_curve_length_d_node(ZRV2_dimension* holder, ZRV2_g_node* curve, ZRV2_node_list* list,
                                                   void* application_pointer)
    : ZRV2_d_node(holder, curve, curve, list, CURVE_LENGTH, application_pointer, 0) {}

// The solve object goes first, while this dimension still holds the pointer to it.
void ZRV2_curve_length_d_node::erase() {
  zrv2_drop_curve_length_solve_object(this);
  ZRV2_d_node::erase();
}

int ZRV2_curve_length_d_node::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  if (solve_object != nullptr) solve_object->visit_connected(strategy, via);
  return ZRV2_d_node::visit_connected(strategy, via);
}

// The solve object is made on the first reset and kept for later ones. Without a first end, a
// dimension system or its unknown list it stays null, so other methods have to test the pointer.
void ZRV2_curve_length_d_node::reset_for_evaluation(int argument) {
  if (solve_object == nullptr && first_end != nullptr) {
    ZRV2_idimension_system* const system = first_end->dimension_system();
    ZRV2_node_list* const list = system != nullptr ? static_cast<ZRV2_node_list*>(&system->unknown_list) : nullptr;
    if (list != nullptr)
      solve_object = new ZRV2_curve_length_solve_object(this, list, first_end->global_data, first_end->context);
  }
  if (solve_object != nullptr) solve_object->reset_for_evaluation(argument);
  ZRV2_d_node::reset_for_evaluation(argument);
}

void ZRV2_curve_length_d_node::mark_pruned() {
  ZRV2_d_node::mark_pruned();
  if (solve_object == nullptr) return;
  // Mark -1 makes evaluate_constraints return success at once, so a pruned dimension places no
  // help parameters although its solve object has the status RESOLVED.
  solve_object->solve_mark = -1;
  solve_object->set_status(RESOLVED, 0);
  if (ZRV2_idimension_system* const system = solve_object->dimension_system())
    solve_object->move_to_list(&system->resolved_list, nullptr);
}

// A dimension with another representative only forwards the call and returns, so its own solve
// object is not queued as well.
void ZRV2_curve_length_d_node::requeue_ends() {
  ZRV2_d_node* const representative = proxy_representative();
  if (representative != nullptr && representative != this) {
    representative->requeue_ends();
    return;
  }
  if (solve_object != nullptr) solve_object->requeue_for_resolution(nullptr);
  if (ZRV2_h_node* const link = first_link())
    if (ZRV2_g_node* const g = link->owner_solving_node()) g->requeue_for_resolution(nullptr);
}

// Works on the help parameters as they are now, placed or not, and returns 0 when either help
// point or the curve is missing. The absolute value makes the result independent of which
// parameter is larger.
int ZRV2_curve_length_d_node::measure_value(double* out) {
  ZRV2_geometry* const curve = first_end != nullptr ? first_end->geometry_object() : nullptr;
  if (curve == nullptr || help_of(this, kFirstHelp) == nullptr || help_of(this, kSecondHelp) == nullptr) return 0;
  double length = 0.0;
  if (curve->length_between_parameters(parameter_of(this, kFirstHelp), parameter_of(this, kSecondHelp), length, 1, 1) ==
      0)
    return 0;
  if (out != nullptr) *out = std::fabs(length);
  return 1;
}

// The lookup goes by link, not by curve: both ends are one g_node, so only the link tells the two
// help parameters apart.
ZRV2_p_node* ZRV2_curve_length_d_node::first_help() const {
  return first_end != nullptr ? zrv2_find_p_node_of_link(first_end, first_link()) : nullptr;
}

ZRV2_p_node* ZRV2_curve_length_d_node::second_help() const {
  return second_end != nullptr ? zrv2_find_p_node_of_link(second_end, second_link()) : nullptr;
}

// The result is -1 while at least one help parameter can take up the length, meaning it is free,
// has a variable or belongs to an equal-parameter group, and 0 otherwise. With h1 free and h2
// driven, ungrouped and without a variable, f is 1 and the count -1; with both driven that way, f
// and the count are 0.
int ZRV2_curve_length_d_node::compute_orientation_sense() {
  ZRV2_p_node* const h1 = first_help();
  ZRV2_p_node* const h2 = second_help();
  int f = h1 != nullptr ? 1 : 0;
  if (is_driven(h1) && !has_variable(h1)) f = in_group(h1) ? 1 : 0;
  int count = 0;
  if (h2 != nullptr && is_driven(h2) && !has_variable(h2)) count = in_group(h2) ? -1 : -f;
  else count = h2 != nullptr ? -1 : -f;
  equation_count_ = count;
  return count;
}

// The number of placed help points picks the method: none leaves two unknowns, one leaves a single
// unknown, and two leave nothing to compute. Both outputs are loaded with the current parameters
// first, so they hold those values on entry to a search.
int ZRV2_curve_length_d_node::get_two_values(double* first, double* second) {
  if (first == nullptr || second == nullptr) return 0;
  ZRV2_geometry* const curve = first_end != nullptr ? first_end->geometry_object() : nullptr;
  const double length = dimension_data() != nullptr ? dimension_data()->value(kit_context()) : 0.0;
  const bool p1 = placed(this, kFirstHelp);
  const bool p2 = placed(this, kSecondHelp);
  *first = parameter_of(this, kFirstHelp);
  *second = parameter_of(this, kSecondHelp);
  // Two placed help points are returned as they stand, without comparing the length between them
  // with the dimension's value. A result of 1 is therefore no proof that the length is met.
  if (p1 && p2) return 1;
  if (p1) return zrv2_solve_curve_length_parameter(curve, *first, length, *second, second);
  if (p2) return zrv2_solve_curve_length_parameter(curve, *second, length, *first, first);
  return zrv2_solve_curve_length_parameters(curve, length, first, second);
}

// Both values are computed before either is placed, because get_two_values chooses its method by
// which help points are placed. If it fails, neither parameter is touched.
void ZRV2_curve_length_d_node::update_alignment() {
  if (public_status != D_SOLVED) return;
  double first = 0.0;
  double second = 0.0;
  if (get_two_values(&first, &second) == 0) return;
  place(this, kSecondHelp, second);
  place(this, kFirstHelp, first);
}

// Unlike measure_value, this takes the parameters from the application's dimension and measures on
// the offset root, whose geometry is reloaded first so that the length belongs to the current
// curve.
int ZRV2_curve_length_d_node::curve_length_value(double* out) {
  ZRV2_g_node* const root = first_end != nullptr ? first_end->get_offset_root() : nullptr;
  if (root != nullptr) root->reload_geometry();
  ZRV2_geometry* const curve = root != nullptr ? root->geometry_object() : nullptr;
  ZRV2_dimension_data* const data = dimension_data();
  if (curve == nullptr || data == nullptr) return 1;
  double t1 = 0.0;
  double t2 = 0.0;
  double pair[2] = {0.0, 0.0};
  zrv2_dispatch_dimension_parameters(zrv2_dimension_owner_of(data), pair, curve, kit_context());
  t1 = pair[0];
  t2 = pair[1];
  double length = 0.0;
  if (curve->length_between_parameters(t1, t2, length, 1, 1) == 0) return 1;
  if (out != nullptr) *out = std::fabs(length);
  return 2;
}

int ZRV2_curve_length_d_node::satisfied_status() {
  return check_satisfied(kit_context(), 0) != 0 ? ZRV_SS_SATISFIED : ZRV_SS_NOT_SATISFIED;
}

ZRV2_g_node* ZRV2_curve_length_d_node::get_curve_length_node() { return solve_object; }

// Class 1 needs a fixed curve of a non-internal kind, two free help parameters and no variable
// link; every other combination gives 3, including a missing help point, since `is_free` is false
// for null.
int ZRV2_curve_length_d_node::curve_solving_class() {
  if (variable_link != nullptr) return 3;
  ZRV2_p_node* const h1 = first_help();
  ZRV2_p_node* const h2 = second_help();
  ZRV2_g_node* const curve = first_end;
  if (curve != nullptr && !zrv2_is_internal_kind(curve->kind()) && curve->fixity == kFixityFixed && is_free(h1) &&
      is_free(h2))
    return 1;
  return 3;
}

void zrv2_drop_curve_length_solve_object(ZRV2_d_node* constraint) {
  auto* const d = dynamic_cast<ZRV2_curve_length_d_node*>(constraint);
  if (d == nullptr || d->solve_object == nullptr) return;
  // Both pointers are cleared before the erase, so the object's own erase finds no dimension to
  // update and a second call here does nothing.
  ZRV2_curve_length_solve_object* const object = d->solve_object;
  d->solve_object = nullptr;
  object->dimension = nullptr;
  object->erase();
}

// ---- the solve object ----

ZRV2_curve_length_solve_object::ZRV2_curve_length_solve_object(ZRV2_curve_length_d_node* dimension_,
                                                               ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                                                               ZRV2_manager_globals* context_)
    : ZRV2_g_node(nullptr, list, kGKindNotGeometry, statistics, context_, 0, 0, 0, 0), dimension(dimension_) {}

void ZRV2_curve_length_solve_object::erase() {
  // Covers an erase that did not come through the dimension: its pointer is cleared so that it
  // does not dangle. The comparison leaves a pointer to some other solve object alone.
  if (dimension != nullptr && dimension->solve_object == this) dimension->solve_object = nullptr;
  dimension = nullptr;
  ZRV2_g_node::erase();
}

int ZRV2_curve_length_solve_object::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  if (strategy == nullptr || strategy->visitor == nullptr) return 0;
  // after_visit is called only when the visit without neighbours returned 0. The result is 0
  // either way, and no neighbours are walked from here.
  if (visit_without_neighbours(strategy->visitor, via) != 0) return 0;
  strategy->visitor->after_visit(this, via);
  return 0;
}

int ZRV2_curve_length_solve_object::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>* inputs,
                                                           int look_ahead) {
  if (node_out != nullptr) *node_out = this;
  // Inside a set the set answers for its member and may replace the node written to `node_out`
  // just above.
  if (ZRV2_g_node* const set = containing_set(0)) return set->find_resolution_method(node_out, inputs, look_ahead);
  if (dimension == nullptr) return 0;
  ZRV2_p_node* const h1 = dimension->first_help();
  ZRV2_p_node* const h2 = dimension->second_help();
  if (h1 == nullptr || h2 == nullptr) return 4;
  if (has_variable(h1) || has_variable(h2)) return 0;
  const bool d1 = is_driven(h1);
  const bool d2 = is_driven(h2);
  const bool g1 = in_group(h1);
  const bool g2 = in_group(h2);
  // Both help parameters held: this step has no parameter left to place, so the length is a
  // condition on the curve itself and stays with the curve's own resolution.
  if (d1 && d2) return 0;
  // Since both driven has already left, this gives 4 exactly when one help parameter is driven and
  // neither is in a group. With h1 driven and h2 free the answer is 4; put h2 in a group, or free
  // h1 as well, and it becomes 0.
  return (d1 && !g1 && (d2 || !g2)) || (d2 && !g2 && (d1 || !g1)) ? 4 : 0;
}

// The method is stored even when it is not 4, in which case the answer is -1. Otherwise 1 needs
// each help parameter to be free or grouped, or its partner to be both free and grouped. A driven,
// ungrouped h1 beside a free, ungrouped h2 fails the first test and gives 3.
int ZRV2_curve_length_solve_object::mark_resolved(ZRV2_g_node** node_out, int look_ahead, int) {
  const int method = find_resolution_method(node_out, nullptr, look_ahead);
  resolution_method = method;
  if (method != 4) return -1;
  ZRV2_p_node* const h1 = dimension != nullptr ? dimension->first_help() : nullptr;
  ZRV2_p_node* const h2 = dimension != nullptr ? dimension->second_help() : nullptr;
  if (h1 == nullptr || h2 == nullptr) return 3;
  const bool first_ok = is_free(h1) || in_group(h1) || (is_free(h2) && in_group(h2));
  const bool second_ok = is_free(h2) || in_group(h2) || (is_free(h1) && in_group(h1));
  return first_ok && second_ok ? 1 : 3;
}

int ZRV2_curve_length_solve_object::resolve(ZRV2_node_list* resolved, ZRV2_node_list* unknown, ZRV2_node_list*) {
  if (find_resolution_method(nullptr, nullptr, 1) != 4 || dimension == nullptr) return 0;
  // The help point with the smaller parameter is the one to stay: with first 0.8 and second 0.3
  // the mark is 1 and the second is kept. Equal parameters give 0, so the first is kept.
  solve_mark = parameter_of(dimension, kFirstHelp) > parameter_of(dimension, kSecondHelp) ? 1 : 0;
  ZRV2_idimension_system* const system = dimension_system();
  if (resolved == nullptr && system != nullptr) resolved = &system->resolved_list;
  set_status(RESOLVED, 0);
  if (resolved != nullptr) move_to_list(resolved, nullptr);
  if (system != nullptr) resolve_index = system->take_resolution_number();
  dimension->release_with_status(RESOLVED);
  // The length is now taken care of by the help parameters, so its variable link is deactivated,
  // and the variable's node and the curve's solving node are queued again to be looked at without
  // it.
  if (dimension->variable_link != nullptr) {
    dimension->variable_link->deactivate();
    if (ZRV2_g_node* const v = dimension->variable_link->owner_node()) v->requeue_for_resolution(unknown);
  }
  if (ZRV2_h_node* const link = dimension->first_link())
    if (ZRV2_g_node* const g = link->owner_solving_node()) g->requeue_for_resolution(unknown);
  return 1;
}

int ZRV2_curve_length_solve_object::evaluate_constraints(evaluate_record& record) {
  if (status != RESOLVED || solve_mark == -1 || dimension == nullptr) return 1;
  int fixed_here = -1;
  // With neither help point placed, the one chosen by `solve_mark` is pinned at its current
  // parameter, which turns a search for two unknowns into a search for one.
  if (!placed(dimension, kFirstHelp) && !placed(dimension, kSecondHelp)) {
    fixed_here = solve_mark == 1 ? kSecondHelp : kFirstHelp;
    place(dimension, fixed_here, parameter_of(dimension, fixed_here));
  }
  double first = 0.0;
  double second = 0.0;
  int ok = dimension->get_two_values(&first, &second);
  if (ok == 0) {
    ZRV2_idimension_system* const system = dimension_system();
    // Only a help point pinned by this call may be released again; one that was placed beforehand
    // stays. After the release neither is placed, so the second attempt searches for both
    // parameters.
    if (fixed_here != -1 && system != nullptr && system->may_move_help_points() != 0) {
      if (ZRV2_dimension_data* const data = dimension->dimension_data()) data->unmark_help_point_by_end(fixed_here);
      ok = dimension->get_two_values(&first, &second);
    }
    if (ok == 0) return 0;
  }
  // Placed help points are skipped, so the pinned one keeps its parameter. After a successful
  // second attempt neither is placed and both results are stored.
  if (!placed(dimension, kFirstHelp)) place(dimension, kFirstHelp, first);
  if (!placed(dimension, kSecondHelp)) place(dimension, kSecondHelp, second);
  // Only a pass that asks marks what it computed: the quick recomputation and the drag read the marks
  // of their own asking trial pass; a full evaluation's passes do not ask, and nothing reads their marks.
  if (record.argument != 0) mark_modified();
  return 1;
}

// ---- set-up of an evaluation ----

void ZRV2_idimension_system::refresh_curve_length_counts() {
  ZRV2_node* const head = d_list.head;
  if (head == nullptr) return;
  ZRV2_node* n = head;
  // The list is circular, so the walk ends on returning to the head, and the null test above
  // covers the empty list. A dimension whose first link is missing or inactive keeps its earlier
  // count.
  do {
    // Only a CURVE_LENGTH node can be one (its kind never changes): no cast for the others.
    ZRV2_d_node* const plain = static_cast<ZRV2_v_node*>(n)->to_d_node();
    auto* const d =
        plain != nullptr && plain->kind == CURVE_LENGTH ? dynamic_cast<ZRV2_curve_length_d_node*>(plain) : nullptr;
    if (d != nullptr && d->first_link() != nullptr && d->first_link()->is_active()) d->compute_orientation_sense();
    n = n->next;
  } while (n != head);
}

int ZRV2_idimension_system::may_move_help_points() {
  // A trial insertion of automatic dimensioning or constraining measures the model as it stands: a
  // help point there must not wander to make a candidate fit. Every other evaluation may let go of a
  // help point that a resolution step fixed when the search from it finds nothing; no manager setting
  // narrows this further.
  switch (evaluation_kind) {
    case kEvaluationAutodimension:
    case kEvaluationAutoconstrain:
      return 0;
    default:
      return 1;
  }
}
