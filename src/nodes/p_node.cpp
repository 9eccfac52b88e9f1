/*
 * Manages the help parameter of a constraint end as a node in the help-point list of a geometry
 * node. The node reaches its constraint through end_link, and through the constraint the dimension
 * data that stores the parameter value; a second link, fixing_link, leads to the PARAMETER_VALUE
 * constraint that holds a fixed parameter. Lookups search the list by link or by constraint, and
 * the attach functions build on them: make a node, copy a partner's parameter, take over its
 * equations, prepare it and join its equality group. Status changes of application-made nodes are
 * reported by comparing the public status with saved copies.
 */
#include "nodes/p_node.h"
#include "nodes/node_factories.h"
#include "nodes/list_owner.h"

#include <cstring>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/callback_wrappers.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/constraints/var_para_d_node.h"
#include "nodes/e_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"

namespace {
constexpr std::uint32_t kConstraintFixingFlags = ZRV2_d_node::kHelpParameterStates;
// Reference kind of curve geometries (ellipses, parametric curves, splines, conics, offsets).
constexpr int kCurveReferenceKind = kReferenceFrameLike;

ZRV2_d_node* as_d(ZRV2_v_node* v) { return v != nullptr ? v->to_d_node() : nullptr; }

// Directed-distance kind of a DISTANCE constraint (0 when not directed): a fixed direction, or a
// reference line that is perpendicular or parallel to the measuring direction.
int distance_reference(ZRV2_d_node* d, ZRV2_manager_globals* context) {
  // A constraint that already has a directed node, or has no dimension data, counts as undirected
  // here.
  if (d == nullptr || d->kind != DISTANCE || d->as_directed_d_node() != nullptr || d->dimension_data() == nullptr)
    return 0;
  ZRV2_g_node* reference = nullptr;
  const int k = d->dimension_data()->direction(nullptr, &reference, context);
  if (k == 1) return 1;
  // Kinds 2 and 3 count only with a line as reference; kind 2 with a circle, or with no reference,
  // falls through to 0.
  if ((k == 2 || k == 3) && reference != nullptr && reference->kind() == kGKindLine) return k;
  return 0;
}
}  // namespace

ZRV2_p_node::ZRV2_p_node(ZRV2_p_node_list* list, ZRV2_ap_node* end_link_, ZRV2_manager_globals* context_)
    : ZRV2_s_node(list, nullptr), end_link(end_link_), context(context_) {
  status = saved_status = saved_status_2 = UNKNOWN;
  // Without this flag special_p_node answers null for a constraint that is not a PARAMETER_VALUE,
  // and the new node could not be found through its constraint.
  if (ZRV2_d_node* const d = as_d(constraint())) d->d_flags |= kConstraintHasHelpParameter;
  register_info_cache();
}

ZRV2_p_node::~ZRV2_p_node() { delete[] equal_parameter_constraints; }

// The order matters: the system is reached through the owning list and the help point through
// end_link, so both are used while the node is still linked. The application is told only after
// the dependent constraints are gone, but while the node still exists.
void ZRV2_p_node::erase() {
  ZRV2_idimension_system* const system = dimension_system();
  if (is_application_made() && system != nullptr) system->note_erasing_node(this);
  set_help_point_held(0);
  if (ZRV2_v_node* const fixing = fixing_constraint()) {
    fixing_link = nullptr;  // before the erase, so nothing reaches the going constraint through us
    fixing->erase();
  }
  // The system forgets the node: the EQUAL_PARAMETER constraints that tie it go with it.
  if (system != nullptr) {
    system->erase_parameter_constraints(this);
    system->erase_internal_parameter_constraints(this);
  }
  if (is_application_made() && context != nullptr) ZRV_erased_node(ZRV_P_NODE, this, application_pointer, context);
  delete pncf_list;  // erases the equation terms it still holds
  pncf_list = nullptr;
  delete[] equal_parameter_constraints;
  // Nulled because the destructor deletes the same array again.
  equal_parameter_constraints = nullptr;
  // Last, because the steps above still need the members and the owning list.
  ZRV2_node::erase();
}

// Null when the node is in no list or its list has no owner, so callers must test the result.
ZRV2_idimension_system* ZRV2_p_node::dimension_system() {
  ZRV2_g_node* const g = owner_g_node();
  return g != nullptr ? g->dimension_system() : nullptr;
}

// Fills both saved copies, after which report_status_change finds nothing to report, whichever
// copy it is asked to use, until public_status changes.
bool ZRV2_p_node::save_status() {
  public_status_saved_1 = public_status_saved_2 = public_status;
  saved_status = saved_status_2 = status;
  return true;
}

// Switches between fixed (fixity 0) and free (fixity 2); a frozen node, fixity 1, becomes fixed.
// For an application-made node the change is reported at once. A free WELL_DEF node goes from
// G_WELL_DEFINED to G_FIXED, and toggling it back gives G_UNKNOWN, because releasing also discards
// the status.
void ZRV2_p_node::toggle_help_parameter() {
  // Other nodes have no application to inform, so just the fixity flips and the statuses stay as
  // they are.
  if (!is_application_made()) {
    fixity = fixity == 0 ? 2 : 0;
    return;
  }
  // The old code is computed from the present fixity and status, since the stored public_status
  // may lag behind them.
  public_status_saved_2 = zrv2_p_node_public_code(this);
  if (fixity != 0) {
    fixity = 0;
  } else {
    fixity = 2;
    status = UNKNOWN;
  }
  public_status = zrv2_p_node_public_code(this);
  if (public_status != public_status_saved_2)
    zrv2_dispatch_p_status(public_status_saved_2, public_status, zrv2_status_option(context), application_pointer,
                           context);
  // Both copies now match, so a later report_status_change does not send this change a second
  // time.
  public_status_saved_1 = public_status_saved_2 = public_status;
}

// Also drops the unchanged mark that zrv2_mark_list_unchanged sets, which save_status leaves in
// place.
void ZRV2_p_node::reset_status_copies() {
  flags &= ~kUnchangedByLastEvaluation;
  saved_status = saved_status_2 = status;
  public_status_saved_1 = public_status_saved_2 = public_status;
}

// Touches the first copy alone; the second keeps its older value, so changes can be reported
// against either moment.
void ZRV2_p_node::save_status_1() {
  saved_status = status;
  public_status_saved_1 = public_status;
}

// A nonzero use_first compares with the copy written by save_status_1. The saved copy is not
// updated here, so calling this twice without saving in between reports the same change twice.
void ZRV2_p_node::report_status_change(int use_first) {
  if (!is_application_made()) return;
  const int old_status = use_first != 0 ? public_status_saved_1 : public_status_saved_2;
  if (old_status == public_status) return;
  zrv2_dispatch_p_status(old_status, public_status, zrv2_status_option(context), application_pointer, context);
}

// Forgets the links without erasing the constraints behind them, unlike erase(), which erases the
// fixing constraint too. The help point loses its lasting mark as well.
void ZRV2_p_node::release_fixing() {
  fixing_link = nullptr;
  substitute_link = nullptr;
  if (ZRV2_d_node* const d = as_d(constraint())) d->d_flags &= ~kConstraintFixingFlags;
  set_help_point_held(0);
}

// Finds the help point in the dimension data in one of two ways. With single-geometry data the
// geometry cannot tell the two ends apart, so the end is passed, 1 for the first and 0 otherwise;
// in the other case the owner's geometry selects it.
ZRV2_help_point* ZRV2_p_node::help_point() const {
  ZRV2_v_node* const c = constraint();
  ZRV2_dimension_data* const data = c != nullptr ? c->dimension_data() : nullptr;
  if (data == nullptr) return nullptr;
  if (data->is_single_geometry() != 0) return data->help_point_by_end(zrv2_is_first_end(this));
  ZRV2_g_node* const g = owner_g_node();
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (geometry == nullptr || data->has_help_point_on(geometry) == 0) return nullptr;
  return data->help_point_on(geometry);
}

// Does nothing when the end has no help point, so it can be called at any stage of the node's
// life.
void ZRV2_p_node::set_help_point_held(int held) {
  if (ZRV2_help_point* const h = help_point()) h->set_lasting_mark(held != 0 ? 1 : 0);
}

// Writes the parameter into the dimension data, choosing between end and geometry as help_point()
// does. Nothing is written without dimension data, or without the owner's geometry when it is
// needed.
void ZRV2_p_node::set_help_parameter(double t, int mapped) {
  ZRV2_v_node* const c = constraint();
  ZRV2_dimension_data* const data = c != nullptr ? c->dimension_data() : nullptr;
  if (data == nullptr) return;
  if (data->is_single_geometry() != 0) {
    const int end = zrv2_is_first_end(this);
    if (mapped != 0) {
      // If no help point is found, t is stored unmapped.
      if (ZRV2_help_point* const h = data->help_point_by_end(end)) t = h->map_parameter_into_limits(t);
    }
    data->set_help_parameter_by_end(end, t);
    return;
  }
  ZRV2_g_node* const g = owner_g_node();
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (geometry == nullptr) return;
  if (mapped != 0) data->set_help_parameter_mapped_on(geometry, t);
  else data->set_help_parameter_on(geometry, t);
}

// The result 0.0 also stands for a missing help point, so a caller that must tell the two apart
// has to ask help_point() first.
double ZRV2_p_node::current_parameter() const {
  const ZRV2_help_point* const h = help_point();
  if (h == nullptr) return 0.0;
  ZRV2_g_node* const g = owner_g_node();
  // Without global data the parameter is read with a null solve state.
  const ZRV2_solve_state* const state =
      g != nullptr && g->global_data != nullptr ? &g->global_data->solve_state : nullptr;
  return h->parameter(state, 1);
}

// The group is looked up between the owner and the geometry node at the constraint's other end, so
// a node without a constraint has none.
ZRV2_equal_para* ZRV2_p_node::equal_parameter_group(int active_only) {
  if (constraint() == nullptr) return nullptr;
  return zrv2_find_equal_para_group(owner_g_node(), zrv2_far_g_node(this), this, active_only);
}

// Two nodes that are both without a group do not count as sharing one: the null test comes before
// the comparison.
int ZRV2_p_node::same_equal_parameter_group(ZRV2_p_node* other, int active_only) {
  if (other == nullptr) return 0;
  ZRV2_equal_para* const mine = equal_parameter_group(active_only);
  return mine != nullptr && mine == other->equal_parameter_group(active_only) ? 1 : 0;
}

// Membership in one group, active or not, is enough. Otherwise both parameters must be fixed and
// coincide by the test of this node's curve, so the answer makes sense for two nodes on the same
// curve. Free parameters outside a common group give 0 even when their present values agree.
int ZRV2_p_node::same_help_parameter(ZRV2_p_node* other) {
  if (other == nullptr) return 0;
  if (same_equal_parameter_group(other, 0) != 0) return 1;
  if (!is_fixed() || !other->is_fixed()) return 0;
  ZRV2_g_node* const g = owner_g_node();
  ZRV2_geometry* const curve = g != nullptr ? g->geometry_object() : nullptr;
  if (curve == nullptr) return 0;
  return curve->parameters_coincide(current_parameter(), other->current_parameter()) ? 1 : 0;
}

// Ends with both nodes in one group: a new group when neither has one, the existing group when one
// has, a merge when they differ. With a counter of 4 a new group gets number 4 and the counter
// becomes 5. It returns 1 also when they already shared a group, and 0 when there is no partner or
// no group could be made.
int ZRV2_p_node::tie_into_group(ZRV2_p_node* other, int* group_counter, ZRV2_node_list* list, ZRV2_node_list* list2) {
  if (other == nullptr) return 0;
  ZRV2_equal_para* const mine = equal_parameter_group(1);
  ZRV2_equal_para* const theirs = other->equal_parameter_group(1);
  if (mine == nullptr && theirs == nullptr) {
    ZRV2_equal_para* const group = zrv2_make_equal_para(list, group_counter != nullptr ? *group_counter : 0);
    if (group == nullptr) return 0;
    if (group_counter != nullptr) ++*group_counter;
    // The group takes its identity class from the system's class counter, which advances.
    if (ZRV2_idimension_system* const system = zrv2_system_of_list(list))
      group->identity_class = system->new_class_number();
    zrv2_join_equal_para(this, group, list2);
    zrv2_join_equal_para(other, group, list2);
  } else if (mine == nullptr) {
    zrv2_join_equal_para(this, theirs, list2);
  } else if (theirs == nullptr) {
    zrv2_join_equal_para(other, mine, list2);
  } else if (mine != theirs) {
    zrv2_merge_equal_groups(mine, theirs);
  }
  return 1;
}

// Moves the equation terms of `other` to this node: each equation is toggled onto this parameter,
// then its active terms that still read a help point in the other node's list are deactivated.
void ZRV2_p_node::take_over_equations(ZRV2_p_node* other) {
  if (other == nullptr || !other->has_pncf_nodes() || other->pncf_list->head == nullptr) return;
  ZRV2_idimension_system* const system = dimension_system();
  if (system == nullptr) return;
  // The terms are collected first: toggling may add to or remove from the lists walked.
  std::vector<ZRV2_pncf_node*> terms;
  // The list is circular, so the walk ends on reaching the head again; the head was tested for
  // null above.
  ZRV2_node* n = other->pncf_list->head;
  do {
    terms.push_back(static_cast<ZRV2_pncf_node*>(n));
    n = n->next;
  } while (n != other->pncf_list->head);
  for (ZRV2_pncf_node* const term : terms) {
    ZRV2_e_node* const e = term->equation_node();
    if (e == nullptr) continue;
    system->toggle_parameter_term(term->application_pointer, e, this);
    // The equation no longer reads the other node's parameter: its terms over it stand down.
    for (ZRV2_cf_node* const cf : e->variable_terms) {
      ZRV2_pncf_node* const over = cf != nullptr ? cf->help_point() : nullptr;
      if (over != nullptr && over->owner_list == other->pncf_list && cf->is_active()) cf->deactivate();
    }
  }
}

// Readies the node for an evaluation and may be called repeatedly. A fixed parameter gets its help
// point held and, for an undirected constraint, a PARAMETER_VALUE that pins it; a parameter used
// in equations may become a variable. A free parameter without equations needs neither.
void ZRV2_p_node::prepare_help_parameter(ZRV2_idimension_system* system, ZRV2_manager_globals* context_) {
  ZRV2_d_node* const d = as_d(constraint());
  if (d != nullptr) d->d_flags |= kConstraintHasHelpParameter;
  placement_mode = 0;
  if (!is_fixed() && !has_pncf_nodes()) return;
  if (is_fixed()) set_help_point_held(1);
  // For a directed distance the work stops at the held mark; no extra constraint or variable is
  // made.
  if (d == nullptr || distance_reference(d, context_ != nullptr ? context_ : context) != 0) return;
  if (is_fixed()) {
    ZRV2_g_node* const g = owner_g_node();
    ZRV2_g_node* const far = zrv2_far_g_node(this);
    ZRV2_idimension_system* const holder = d->dimension_system() != nullptr ? d->dimension_system() : system;
    // The system's kit-made constraint list (internal_d_list unless a caller redirects it).
    ZRV2_node_list* const list = holder != nullptr ? holder->kit_made_list : nullptr;
    // The test on fixing_link keeps a second preparation from making another fixing constraint.
    if (g != nullptr && far != nullptr && list != nullptr && fixing_link == nullptr) {
      auto* value = new ZRV2_d_node(nullptr, g, far, list, PARAMETER_VALUE, nullptr, 0);
      // The first link is kept because zrv2_find_p_node_of_link compares a PARAMETER_VALUE link
      // with fixing_link.
      fixing_link = value->first_link();
      value->reset_for_evaluation(0);
    }
    // The constraint's reset for an evaluation clears its flag word while the fixing constraint
    // made earlier stays: the tie is marked again at every preparation.
    if (fixing_link != nullptr) d->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  }
  // Cleared first, so that a variable from an earlier preparation is not kept when none is made
  // now.
  variable_node = nullptr;
  if (d->is_normal() == 0 && has_pncf_nodes()) {
    // The help parameter becomes a variable tied by a PARAMETER_VALUE.
    ZRV2_idimension_system* const holder = d->dimension_system() != nullptr ? d->dimension_system() : system;
    if (holder != nullptr && holder->kit_made_list != nullptr)
      zrv2_make_parameter_variable(this, holder->kit_made_list, &holder->unknown_list,
                                   context_ != nullptr ? context_ : context);
  }
}

// Keeps its own copy, with one more byte for the terminator: a two-character label takes three.
// The old label is freed before the text is read, so `text` must not point into it. Null removes
// the label.
void ZRV2_p_node::set_label(const char* text) {
  label_.reset();
  if (text == nullptr) return;
  const std::size_t n = std::strlen(text);
  label_ = std::make_unique<char[]>(n + 1);
  std::memcpy(label_.get(), text, n + 1);
}

// The array ends with a null entry, and a null array means no constraints.
int ZRV2_p_node::equal_parameter_constraint_count() const {
  int n = 0;
  if (equal_parameter_constraints != nullptr)
    while (equal_parameter_constraints[n] != nullptr) ++n;
  return n;
}

// Reallocates for each addition: with two entries the new array has four slots, for the old two,
// the new one and the null. Duplicates are not filtered, and the constraints themselves are not
// owned.
void ZRV2_p_node::add_equal_parameter_constraint(ZRV2_d_node* c) {
  if (c == nullptr) return;
  const int n = equal_parameter_constraint_count();
  auto* grown = new ZRV2_d_node*[n + 2];
  for (int i = 0; i < n; ++i) grown[i] = equal_parameter_constraints[i];
  grown[n] = c;
  grown[n + 1] = nullptr;
  delete[] equal_parameter_constraints;
  equal_parameter_constraints = grown;
}

// Removes the first match and returns 1, or 0 when there is none. The constraint is not erased.
int ZRV2_p_node::remove_equal_parameter_constraint(ZRV2_d_node* c) {
  const int n = equal_parameter_constraint_count();
  for (int i = 0; i < n; ++i) {
    if (equal_parameter_constraints[i] != c) continue;
    // Running up to j = n - 1 also moves the terminator: removing B from A, B, C, null leaves A,
    // C, null, null.
    for (int j = i; j < n; ++j) equal_parameter_constraints[j] = equal_parameter_constraints[j + 1];
    // n is the count before the removal, so 1 means the array is now empty; it goes back to null.
    if (n == 1) {
      delete[] equal_parameter_constraints;
      equal_parameter_constraints = nullptr;
    }
    return 1;
  }
  return 0;
}

ZRV2_v_node* ZRV2_p_node::constraint() const { return end_link != nullptr ? end_link->node() : nullptr; }
ZRV2_v_node* ZRV2_p_node::fixing_constraint() const { return fixing_link != nullptr ? fixing_link->node() : nullptr; }
ZRV2_v_node* ZRV2_p_node::substitute_constraint() const {
  return substitute_link != nullptr ? substitute_link->node() : nullptr;
}
// The cast relies on help-parameter nodes being kept in a ZRV2_p_node_list and in no other kind of
// list.
ZRV2_g_node* ZRV2_p_node::owner_g_node() const {
  return owner_list != nullptr ? static_cast<ZRV2_p_node_list*>(owner_list)->owner : nullptr;
}

// Computes the code from the present fixity and status, with the same results as
// zrv2_derive_g_status. The stored public_status may differ until it is next updated.
int zrv2_p_node_public_code(const ZRV2_p_node* node) {
  if (node == nullptr) return G_UNKNOWN;
  switch (node->fixity) {
    case 0:
      return G_FIXED;
    case 1:
      return G_FROZEN;
    case 2:
      break;
    default:
      return G_UNKNOWN;
  }
  switch (node->status) {
    case NON_ALGEBRAIC:
      return G_NON_ALGEBRAIC;
    case UNRESOLVED:
    case NOT_RESOLVABLE:
    case OVER_DEF:
      return G_OVER_DEFINED;
    case NOT_CONSISTENT_DIMENSIONS:
      return G_NOT_CONSISTENT_DIMENSIONS;
    case NOT_CONSISTENT_OTHER:
      return G_NOT_CONSISTENT_OTHER;
    case NOT_CONSISTENT_UNKNOWN:
      return G_NOT_CONSISTENT_UNKNOWN;
    case NOT_CHANGED:
      return G_NOT_CHANGED;
    case RESOLVED:
    case WELL_DEF:
      return G_WELL_DEFINED;
    case UNDER_DEF:
      return G_UNDER_DEFINED;
    default:
      return G_UNKNOWN;
  }
}

// Tells a node that has no public status yet, in the current field or the saved ones;
// zrv2_last_evaluation_type_p then answers ZRV_NOT_EVAL. A null node gives 0.
int zrv2_all_public_codes_unknown(const ZRV2_p_node* node) {
  return node != nullptr && node->public_status == 0 && node->public_status_saved_1 == 0 &&
                 node->public_status_saved_2 == 0
             ? 1
             : 0;
}

namespace {
// Calls `f` on every node of the list; `f` must not unlink nodes.
template <typename F>
void for_each_p_node(ZRV2_node_list* list, F f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  do {
    f(static_cast<ZRV2_p_node*>(n));
    // The next pointer is read after the call, which is why the current node has to stay linked; a
    // null next ends the walk too.
    n = n->next;
  } while (n != nullptr && n != list->head);
}
}  // namespace

// The dispatch runs inside the walk, so nodes of this list must not be erased while it is under
// way.
void zrv2_report_list_status_changes(ZRV2_p_node_list* list, int use_first) {
  for_each_p_node(list, [use_first](ZRV2_p_node* p) { p->report_status_change(use_first); });
}

// The mark is read by zrv2_last_evaluation_type_p and removed by reset_status_copies.
void zrv2_mark_list_unchanged(ZRV2_p_node_list* list) {
  for_each_p_node(list, [](ZRV2_p_node* p) { p->flags |= ZRV2_p_node::kUnchangedByLastEvaluation; });
}

namespace {
ZRV2_p_node* as_p(ZRV2_node* n) { return dynamic_cast<ZRV2_p_node*>(n); }

// The node of the original of `g` whose end link (or, with `by_fixing`, fixing link) passes `match`.
template <typename Match>
ZRV2_p_node* search_help_points(ZRV2_g_node* g, Match match) {
  // The list searched is that of the original, so asking with a copy of a geometry node finds the
  // same help parameters.
  ZRV2_g_node* const original = g->get_original();
  ZRV2_p_node* found = nullptr;
  for_each_p_node(original != nullptr ? original->help_point_list() : nullptr, [&](ZRV2_p_node* p) {
    // The first match in list order is kept; the walk still runs to its end.
    if (found == nullptr && match(p)) found = p;
  });
  return found;
}

// The rules shared by both lookups before the list is searched. Sets `done` when they decide.
ZRV2_p_node* special_p_node(ZRV2_g_node* g, ZRV2_d_node* d, bool first_link_asked, bool* done) {
  *done = true;
  // Returning with `done` set for a null constraint is what lets both callers use `d` without a
  // test afterwards.
  if (d == nullptr) return nullptr;
  const bool parameter_value = d->kind == PARAMETER_VALUE;
  // The mark is needed because an ordinary constraint may have no help parameter; a
  // PARAMETER_VALUE is let through without it.
  if (!parameter_value && !d->test_flag(ZRV2_p_node::kConstraintHasHelpParameter)) return nullptr;
  const bool first_on_g = d->first_end_node() == g;
  if (first_link_asked && first_on_g) {
    if (parameter_value) {
      // A PARAMETER_VALUE may name its help-parameter node itself; the list search is needed only
      // when it does not.
      if (ZRV2_p_node* const own = as_p(d->get_equal_para_node())) return own;
    }
    if (d->is_variable_parameter() != 0) return as_p(d->get_var_para_node());
  }
  // A PARAMETER_VALUE belongs to the node at its first end, so asking from the other geometry node
  // finds nothing.
  if (parameter_value && !first_on_g) return nullptr;
  *done = false;
  return nullptr;
}
}  // namespace

// Finds the help parameter for one particular link, which tells the two ends apart when both lie
// on the same geometry node. A PARAMETER_VALUE is matched by fixing_link, other constraints by
// end_link.
ZRV2_p_node* zrv2_find_p_node_of_link(ZRV2_g_node* g, ZRV2_ap_node* link) {
  if (g == nullptr || link == nullptr) return nullptr;
  ZRV2_d_node* const d = as_d(link->node());
  bool done = false;
  ZRV2_p_node* const special = special_p_node(g, d, d != nullptr && d->first_link() == link, &done);
  if (done) return special;
  if (d->kind == PARAMETER_VALUE)
    return search_help_points(g, [link](ZRV2_p_node* p) { return p->fixing_link == link; });
  return search_help_points(g, [link](ZRV2_p_node* p) { return p->end_link == link; });
}

// Matches by constraint, whichever end the node is for; if both ends have a node in the same list,
// the first in list order is returned.
ZRV2_p_node* zrv2_find_p_node(ZRV2_g_node* g, ZRV2_v_node* constraint) {
  if (g == nullptr || constraint == nullptr) return nullptr;
  ZRV2_d_node* const d = as_d(constraint);
  bool done = false;
  ZRV2_p_node* const special = special_p_node(g, d, true, &done);
  if (done) return special;
  if (d->kind == PARAMETER_VALUE)
    return search_help_points(g, [d](ZRV2_p_node* p) { return p->fixing_constraint() == d; });
  return search_help_points(g, [d](ZRV2_p_node* p) { return p->constraint() == d; });
}

// Does not check that the end lies on a curve or has a help point; a missing node is made for any
// link with an owner.
ZRV2_p_node* zrv2_find_or_make_p_node(ZRV2_idimension_system*, ZRV2_ap_node* link) {
  ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
  if (g == nullptr) return nullptr;
  // Keyed by the link alone: the constraint's reset clears its has-help-parameter flag, and a
  // second node for the same end must not be made before the next preparation sets it again.
  if (ZRV2_p_node* const existing = search_help_points(g, [link](ZRV2_p_node* p) { return p->end_link == link; }))
    return existing;
  // The list is created with the first help parameter, so help_points stays null on geometry nodes
  // that never had one.
  if (g->help_points == nullptr) g->help_points = new ZRV2_p_node_list(g);
  return new ZRV2_p_node(g->help_points, link, g->context);
}

// Serves single-geometry dimensions only and returns 1 with the node in `out`. On failure it
// returns 0 and `out` is null, so it need not be initialised.
int zrv2_find_or_make_end_p_node(ZRV2_d_node* constraint, int end, ZRV2_p_node** out) {
  if (out != nullptr) *out = nullptr;
  if (constraint == nullptr || (end != 0 && end != 1)) return 0;
  ZRV2_dimension_data* const data = constraint->dimension_data();
  if (data == nullptr || data->is_single_geometry() == 0) return 0;
  // Here end 0 is the first link, while help_point_by_end and side_state are given 1 for the first
  // end; the two numberings must not be mixed.
  ZRV2_ap_node* const link = end == 0 ? static_cast<ZRV2_ap_node*>(constraint->first_link())
                                      : static_cast<ZRV2_ap_node*>(constraint->second_link());
  ZRV2_g_node* const g = constraint->first_end_node();
  if (link == nullptr || g == nullptr) return 0;
  // Both ends are kept at the g_node of the first end link.
  ZRV2_p_node* node = search_help_points(g, [link](ZRV2_p_node* p) { return p->end_link == link; });
  if (node == nullptr) {
    if (g->help_points == nullptr) g->help_points = new ZRV2_p_node_list(g);
    node = new ZRV2_p_node(g->help_points, link, g->context);
  }
  if (out != nullptr) *out = node;
  return 1;
}

namespace {
// A link of `d` owned by `owner` at which the constraint has a help point on a curve.
bool link_qualifies(ZRV2_d_node* d, ZRV2_ap_node* link, ZRV2_g_node* owner) {
  if (link == nullptr || link->owner_node() != owner) return false;
  const bool distance_like = d->measured_kind() == DISTANCE;
  // Besides distances, only equal-derivative constraints pass, recognised by their flag or by
  // their node class.
  if (!distance_like && d->is_equal_derivative() == 0 && d->as_equal_der_d_node() == nullptr) return false;
  ZRV2_geometry* const geometry = owner->geometry_object();
  if (geometry == nullptr || geometry->reference_kind() != kCurveReferenceKind) return false;
  ZRV2_dimension_data* const data = d->dimension_data();
  if (data == nullptr) return false;
  // The end is passed as 1 for the first link, as zrv2_is_first_end does.
  if (data->is_single_geometry() != 0) return data->help_point_by_end(link == d->first_link() ? 1 : 0) != nullptr;
  return data->has_help_point_on(geometry) != 0;
}
}  // namespace

// Returns an existing node, or makes one if an end of the constraint qualifies on `g` or on a node
// linked to it. The answer 0 leaves `out` null and the lists untouched.
int zrv2_find_help_point(ZRV2_g_node* g, ZRV2_v_node* constraint, ZRV2_p_node** out) {
  if (out != nullptr) *out = nullptr;
  ZRV2_d_node* const d = as_d(constraint);
  if (g == nullptr || d == nullptr) return 0;
  // With both ends on the same geometry node, `g` alone cannot say which end is meant; such a
  // constraint on the main list is refused.
  if (d->first_end_node() == d->second_end_node() && d->on_main_list()) return 0;
  if (ZRV2_p_node* const existing = zrv2_find_p_node(g, d)) {
    if (out != nullptr) *out = existing;
    return 1;
  }
  ZRV2_ap_node* const links[2] = {d->first_link(), d->second_link()};
  ZRV2_g_node* owner = g;
  // The loop tries `g` first, then linked_nodes[0], linked_nodes[1] and so on up to the null that
  // ends the array. Without linked nodes it runs once.
  for (int i = 0; owner != nullptr; owner = g->linked_nodes != nullptr ? g->linked_nodes[i++] : nullptr) {
    for (ZRV2_ap_node* link : links) {
      if (!link_qualifies(d, link, owner)) continue;
      // The node joins this g_node's list even when the link lies on a linked node.
      if (g->help_points == nullptr) g->help_points = new ZRV2_p_node_list(g);
      auto* node = new ZRV2_p_node(g->help_points, link, g->context);
      if (out != nullptr) *out = node;
      return 1;
    }
  }
  return 0;
}

namespace {
// The tie-up steps for a new node `n` on the curve of `g`.
ZRV2_p_node* tie_new_help_parameter(ZRV2_p_node* n, ZRV2_g_node* g, ZRV2_v_node* constraint, ZRV2_p_node* p1,
                                    ZRV2_p_node* p2, int initial_tie, ZRV2_node_list* list2,
                                    ZRV2_manager_globals* context) {
  if (p1 == nullptr) p2 = nullptr;  // the second partner only comes with the first
  // With a nonzero initial_tie the node is toggled but keeps the parameter it has; otherwise it
  // takes the value of the fixed partner, mapped into the limits.
  if ((p1 != nullptr && p1->is_fixed()) || initial_tie != 0) {
    n->toggle_help_parameter();
    if (initial_tie == 0 && p1 != nullptr) n->set_help_parameter(p1->current_parameter(), 1);
  }
  if (p2 != nullptr && p2->is_fixed()) {
    // p1 needs no null test, because p2 was dropped above whenever p1 is null.
    if (!p1->is_fixed()) {
      n->toggle_help_parameter();
      n->set_help_parameter(p2->current_parameter(), 0);
    } else {
      ZRV2_geometry* const curve = g->geometry_object();
      // Two fixed partners with different parameters cannot both be met, so the constraint is
      // marked NOT_RESOLVABLE; the node keeps what it got from p1.
      if (curve != nullptr && !curve->parameters_coincide(p1->current_parameter(), p2->current_parameter()))
        constraint->set_status(NOT_RESOLVABLE, 0);
    }
  }
  // Equations move before the preparation, which looks at has_pncf_nodes() to decide whether the
  // parameter needs a variable. Null partners are accepted.
  n->take_over_equations(p1);
  n->take_over_equations(p2);
  n->prepare_help_parameter(g->dimension_system(), context);
  n->source_p_node = p1;
  if (p1 != nullptr) p1->follower_p_node = n;
  if (p2 != nullptr) p2->follower_p_node = n;
  for (ZRV2_p_node* partner : {p1, p2}) {
    // Only a partner that is already in an active group pulls the new node in, and without list2
    // there is nowhere to put the constraint.
    if (partner == nullptr || partner->equal_parameter_group(1) == nullptr || list2 == nullptr) continue;
    // The new node joins the partner's group through an internal EQUAL_PARAMETER constraint.
    auto* const equal = new ZRV2_equal_parameter_d_node(n, partner, list2, nullptr);
    equal->reset_for_evaluation(0);
    ZRV2_idimension_system* const system = g->dimension_system();
    equal->merge_into_group(system != nullptr ? &system->unknown_list : list2, list2);
  }
  if (p1 != nullptr) n->update_discontinuity_side(p1);
  return n;
}
}  // namespace

// Answers the node only when it was made by this call. The check for an existing one comes first
// because zrv2_find_help_point would hand that back as well, and tying it again would repeat the
// toggling.
ZRV2_p_node* zrv2_attach_help_parameter(ZRV2_g_node* g, ZRV2_v_node* constraint, ZRV2_p_node* p1, ZRV2_p_node* p2,
                                        int initial_tie, ZRV2_node_list* list2, ZRV2_manager_globals* context) {
  if (g == nullptr || constraint == nullptr) return nullptr;
  if (zrv2_find_p_node(g, constraint) != nullptr) return nullptr;
  ZRV2_p_node* n = nullptr;
  if (zrv2_find_help_point(g, constraint, &n) == 0 || n == nullptr) return nullptr;
  return tie_new_help_parameter(n, g, constraint, p1, p2, initial_tie, list2, context);
}

// Works on a given end, so the other end of the same constraint may already have its node. A node
// already on this link gives null.
ZRV2_p_node* zrv2_attach_link_help_parameter(ZRV2_ap_node* link, ZRV2_p_node* p1, ZRV2_p_node* p2, int initial_tie,
                                             ZRV2_node_list* list2, ZRV2_manager_globals* context) {
  ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
  if (g == nullptr || link->node() == nullptr) return nullptr;
  if (search_help_points(g, [link](ZRV2_p_node* p) { return p->end_link == link; }) != nullptr) return nullptr;
  ZRV2_p_node* const n = zrv2_find_or_make_p_node(g->dimension_system(), link);
  if (n == nullptr) return nullptr;
  return tie_new_help_parameter(n, g, link->node(), p1, p2, initial_tie, list2, context);
}

// The node itself is preferred; otherwise the first fixed member of its group in collection order.
// Null means the whole group is free.
ZRV2_p_node* zrv2_find_fixed_p_node(ZRV2_p_node* node, int active_only) {
  if (node == nullptr) return nullptr;
  if (node->is_fixed()) return node;
  ZRV2_stack<ZRV2_p_node> stack;
  zrv2_collect_group_p_nodes(node, stack, active_only);
  // The collection order: oldest entry first.
  for (std::size_t i = stack.count(); i-- > 0;) {
    if (stack.at(i)->is_fixed()) return stack.at(i);
  }
  return nullptr;
}

// Adds to the stack without clearing it first, and skips nodes already there, including those a
// caller put in before.
void zrv2_collect_group_p_nodes(ZRV2_p_node* node, ZRV2_stack<ZRV2_p_node>& stack, int active_only) {
  if (node == nullptr) return;
  ZRV2_equal_para* const group = node->equal_parameter_group(active_only);
  ZRV2_g_node* const g = node->owner_g_node();
  const int n = zrv2_equal_para_member_count(group);
  for (int i = 0; i < n; ++i) {
    ZRV2_d_node* const member = as_d(zrv2_equal_para_member(group, i));
    if (member == nullptr) continue;
    // Both ends are tried, since either may lead to a help parameter.
    for (ZRV2_ap_node* link :
         {static_cast<ZRV2_ap_node*>(member->first_link()), static_cast<ZRV2_ap_node*>(member->second_link())}) {
      if (link == nullptr || g == nullptr) continue;
      // A member is a PARAMETER_VALUE link: the help parameter it ties is the member's own node (the
      // node of the constraint that carries the help point), not one whose end link is the member's.
      ZRV2_p_node* p = zrv2_find_p_node_of_link(link->owner_node(), link);
      if (p == nullptr) p = search_help_points(g, [link](ZRV2_p_node* q) { return q->end_link == link; });
      if (p == nullptr) continue;
      bool listed = false;
      for (std::size_t j = 0; j < stack.count() && !listed; ++j) listed = stack.at(j) == p;
      if (!listed) stack.push(p);
    }
  }
}

// The answer 0 covers the second end, a null node and a constraint that is no dimension node, so
// it does not prove that there is a second end.
int zrv2_is_first_end(const ZRV2_p_node* node) {
  ZRV2_d_node* const d = node != nullptr ? as_d(node->constraint()) : nullptr;
  return d != nullptr && node->end_link == d->first_link() ? 1 : 0;
}

// The geometry node at the opposite end: a node on the first link gets the second end, another the
// first. Null without a dimension constraint.
ZRV2_g_node* zrv2_far_g_node(const ZRV2_p_node* node) {
  ZRV2_d_node* const d = node != nullptr ? as_d(node->constraint()) : nullptr;
  if (d == nullptr) return nullptr;
  return zrv2_is_first_end(node) != 0 ? d->second_end_node() : d->first_end_node();
}

// The value 2 is also the answer when there is no dimension data or no geometry to ask about.
int zrv2_p_node_help_point_state(const ZRV2_p_node* node) {
  ZRV2_v_node* const c = node != nullptr ? node->constraint() : nullptr;
  ZRV2_dimension_data* const data = c != nullptr ? c->dimension_data() : nullptr;
  if (data == nullptr) return 2;
  if (data->is_single_geometry() != 0) return data->side_state(zrv2_is_first_end(node));
  ZRV2_g_node* const g = node->owner_g_node();
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? zrv2_dimension_side_state(data, geometry) : 2;
}

// Run for a link that is going away. Nodes that have it as end link are erased; nodes merely fixed
// through it survive without the fixing.
void zrv2_erase_p_nodes_of_link(ZRV2_ap_node* link) {
  ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
  if (g == nullptr) return;
  // The search starts again after each step, because erasing changes the list being walked.
  for (;;) {
    ZRV2_p_node* const p =
        search_help_points(g, [link](ZRV2_p_node* q) { return q->end_link == link || q->fixing_link == link; });
    if (p == nullptr) return;
    // This also makes the loop end: a surviving node no longer matches. Had the link stayed,
    // erase() would erase the going constraint a second time.
    if (p->fixing_link == link) p->fixing_link = nullptr;  // the constraint of the link goes already
    if (p->end_link == link) {
      p->erase();
    }
  }
}

// Toggles rather than sets: calling it on a fixed parameter releases it. The system reset comes
// before the toggle.
void zrv2_fix_p(ZRV2_p_node* node) {
  if (node == nullptr) return;
  ZRV2_idimension_system* const system = node->dimension_system();
  // Only the node's own system drops what its last evaluation cached.
  if (system != nullptr) system->reset(0, 0, 1, 0);
  node->toggle_help_parameter();
}

// Reads the stored status, not the one zrv2_p_node_public_code computes.
int zrv2_p_node_public_status(const ZRV2_p_node* node) { return node != nullptr ? node->public_status : G_UNKNOWN; }

// Narrows the system's evaluation type to one node. The system-wide types pass through, while a
// partially incremental evaluation is split by the node's unchanged mark: marked nodes answer
// ZRV_FULLY_INCREMENTAL_EVAL, others ZRV_FULL_EVAL. Unlisted types give ZRV_NOT_EVAL.
int zrv2_last_evaluation_type_p(const ZRV2_p_node* node, int system_type) {
  if (node == nullptr) return system_type;
  if (zrv2_all_public_codes_unknown(node) != 0) return ZRV_NOT_EVAL;
  switch (system_type) {
    case ZRV_FULL_EVAL:
    case ZRV_FULLY_INCREMENTAL_EVAL:
    case ZRV_EVAL_ABORTED:
    case ZRV_NOT_EVAL:
      return system_type;
    case ZRV_PARTIALLY_INCREMENTAL_EVAL:
      return (node->flags & ZRV2_p_node::kUnchangedByLastEvaluation) != 0 ? ZRV_FULLY_INCREMENTAL_EVAL : ZRV_FULL_EVAL;
    default:
      return ZRV_NOT_EVAL;
  }
}

namespace {
ZRV2_p_node* mark_interface_made(ZRV2_p_node* node, void* application_pointer, int internal) {
  if (node == nullptr) return nullptr;
  // Without kApplicationMade an internal node sends no status reports and no erase notice, and its
  // application pointer is left alone.
  if (internal == 0) {
    node->application_pointer = application_pointer;
    node->flags |= ZRV2_p_node::kApplicationMade;
  }
  node->flags |= ZRV2_p_node::kInterfaceMade;
  return node;
}
}  // namespace

// Takes `end` as 0 for the first link and 1 for the second. An existing node is returned too, and
// for an application call its pointer is replaced by the new one.
ZRV2_p_node* zrv2_parameter_node_at_end(ZRV2_d_node* constraint, void* application_pointer, int end, int internal) {
  ZRV2_p_node* node = nullptr;
  if (zrv2_find_or_make_end_p_node(constraint, end, &node) == 0) return nullptr;
  return mark_interface_made(node, application_pointer, internal);
}

// Null when no end of the constraint has a help point on `g` or its linked nodes; nothing is
// marked then.
ZRV2_p_node* zrv2_parameter_node(ZRV2_g_node* g, void* application_pointer, ZRV2_v_node* constraint, int internal) {
  ZRV2_p_node* node = nullptr;
  if (g == nullptr || constraint == nullptr || zrv2_find_help_point(g, constraint, &node) == 0) return nullptr;
  return mark_interface_made(node, application_pointer, internal);
}

int zrv2_composed_phase(int phase) { return phase == 4 || phase == 5 || phase == 8 ? 1 : 0; }
// Phases 4, 5 and 8 give 5 and the rest give 2, so phase 8 yields 5 and phase 6 yields 2.
int zrv2_phase_record_code(int phase) { return zrv2_composed_phase(phase) != 0 ? 5 : 2; }
