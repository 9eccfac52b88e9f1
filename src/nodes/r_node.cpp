/*
 * Carries dimensions on a single geometry (radii, pattern values, loop sums) through resolution:
 * each node measures its geometry, compares the result with a required value and takes part in the
 * graph through an end link and, optionally, a variable link. A directed node borrows its value
 * from an owning constraint and applies a sign. A radius freedom is a node without geometry that
 * stands for one size shared by several geometries; each of them is tied to it by a renormalise
 * node, linked both to the geometry and to the freedom. Deactivating links and setting statuses is
 * how progress is recorded, and the active counts decide what is queued next.
 */
#include "nodes/r_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "graph/all_connected_search.h"

#include <cmath>

#include "debug/warning.h"
#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/dependency_record.h"
#include "nodes/e_node.h"
#include "nodes/evaluation_flag.h"
#include "nodes/geometry_node.h"
#include "nodes/list_owner.h"
#include "nodes/node_status.h"
#include "profile/hxb_loop_hub.h"
#include "sets/patt2d_value_nodes.h"
#include "zrv/zrv_enums.h"

// False means that there is no geometry or that the kind has no plain size here; `out` then keeps
// its value, so callers preset it or test the answer.
bool zrv2_measure_size(int kind, double* out, ZRV2_geometry* geometry) {
  if (geometry == nullptr || out == nullptr) return false;
  switch (kind) {
    case RADIUS:
    case SET_SCALE_FACTOR:
      *out = geometry->circle_radius(1);
      return true;
    case MAJOR_RADIUS:
      *out = geometry->ellipse_major_radius(1);
      return true;
    case MINOR_RADIUS:
      *out = geometry->ellipse_minor_radius(1);
      return true;
    default:
      return false;
  }
}

bool zrv2_r_node_not_in_main_list(ZRV2_r_node* node) { return node == nullptr || !node->on_main_list(); }

// The base class is given the list first; the data and the end link follow, and a failure in
// either undoes what was made before the exception goes on.
ZRV2_r_node::ZRV2_r_node(ZRV2_dimension* holder, ZRV2_g_node* geometry, ZRV2_node_list* list, int kind_,
                         void* application_pointer)
    : ZRV2_v_node(list, geometry != nullptr && geometry->context != nullptr ? &geometry->context->flag_pool : nullptr),
      kind(kind_),
      geometry_node(geometry) {
  try {
    ZRV2_geometry* const g = geometry != nullptr ? geometry->geometry_object() : nullptr;
    dimension_data_ = new ZRV2_dimension_data(application_pointer, holder, kind_, kit_context(), g, nullptr);
    dimension_data_->reset_for_evaluation(zrv2_evaluation_flag(geometry), 0);
    // The end link belongs in the geometry's radius-node list, so that list must exist before the
    // link is made.
    if (geometry != nullptr) geometry->ensure_r_links();
    end_link = new ZRV2_hr_node(this, geometry);
  } catch (...) {
    // The destructor of an object whose constructor throws does not run, so the data is deleted by
    // hand. The end link is made last and needs no undoing.
    delete dimension_data_;
    dimension_data_ = nullptr;
    unlink();
    throw;
  }
}

ZRV2_r_node::~ZRV2_r_node() = default;

ZRV2_manager_globals* ZRV2_r_node::kit_context() const {
  return geometry_node != nullptr ? geometry_node->context : nullptr;
}

// The link's owner can differ from geometry_node once the link has been moved, so measuring
// follows the link; geometry_node is the fallback for a missing link or owner.
ZRV2_g_node* ZRV2_r_node::end_geometry_node() const {
  ZRV2_g_node* const owner = end_link != nullptr ? end_link->owner_node() : nullptr;
  return owner != nullptr ? owner : geometry_node;
}

bool ZRV2_r_node::on_main_list() const {
  // Inside a system the list alone decides: a node in any list other than r_list answers false,
  // whoever owns its dimension.
  if (ZRV2_idimension_system* const system = zrv2_system_of_list(owner_list)) return owner_list == &system->r_list;
  // Outside any system the application's dimensions (an owner pointer that is not the profile
  // component's) stand for the main list.
  return dimension_data_ != nullptr && dimension_data_->is_owned() && !dimension_data_->is_profile_owned();
}

// Whatever refers to this node is detached first: pattern values, the variable, the dependency
// record and the end link. The application is told while the data still has its value holder, and
// the base class erase comes last.
void ZRV2_r_node::erase() {
  // A pattern's value dimension takes the values that read it along, before it goes.
  zrv2_erase_pattern_values_reading(this);
  if (on_main_list())
    if (ZRV2_idimension_system* const system = zrv2_system_of_list(owner_list)) system->note_erasing_node(this);
  zrv2_detach_variable_link(this);  // the variable forgets its driving radius node
  if (geometry_node != nullptr && geometry_node->dependency_record() != nullptr)
    geometry_node->dependency_record()->remove_constraint(this);
  if (end_link != nullptr) {
    end_link->erase();
    end_link = nullptr;
  }
  notify_erased();
  if (dimension_data_ != nullptr && dimension_data_->value_holder() != nullptr) dimension_data_->release_value_holder();
  ZRV2_v_node::erase();
}

// Nodes off the main list and nodes that belong to a directed owner go without a message to the
// application.
void ZRV2_r_node::notify_erased() {
  if (!on_main_list() || directed_owner() != nullptr) return;
  ZRV_erased_node(ZRV_R_NODE, this, dimension_data_->owner_handle(), kit_context());
}

// Two radius nodes compare as their geometry nodes do; size kind and value play no part. Anything
// that is not a radius node compares as 0.
int ZRV2_r_node::compare(ZRV2_node* other) {
  ZRV2_v_node* const v = other != nullptr ? dynamic_cast<ZRV2_v_node*>(other) : nullptr;
  ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
  if (r == nullptr || geometry_node == nullptr || r->geometry_node == nullptr) return 0;
  return geometry_node->compare(r->geometry_node);
}

// A radius dimension has one geometry to lead to, and only through its end link: with the link
// gone the search gets 0, without falling back to geometry_node.
int ZRV2_r_node::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  ZRV2_g_node* const g = end_link != nullptr ? end_link->owner_node() : nullptr;
  return g != nullptr && strategy != nullptr ? strategy->visit_via(g, via) : 0;
}

void ZRV2_r_node::refresh_dimension_data() {
  if (dimension_data_ != nullptr) dimension_data_->refresh_value(1, kit_context());
}

// Of the radius flags only kSatisfiedInactive survives. The end link is activated again because an
// earlier resolution may have released it.
void ZRV2_r_node::reset_for_evaluation(int argument) {
  r_flags &= kSatisfiedInactive;
  if (end_link != nullptr) end_link->activate();
  ZRV2_v_node::reset_for_evaluation(argument);
}

// Brings a moved end link back to the radius-node list of geometry_node, the node's permanent
// geometry; a link already there is left alone.
void ZRV2_r_node::reattach_ends() {
  if (end_link == nullptr || geometry_node == nullptr) return;
  if (end_link->owner_node() != geometry_node) end_link->move_to_r_list(geometry_node);
}

void ZRV2_r_node::mark_pruned() {
  release_with_status(PRUNED);
  set_status(RESOLVED, 0);
}

// Deactivating the end link takes this dimension out of the open ones that any_open_r_node finds
// on the geometry.
int ZRV2_r_node::release_with_status(int) {
  if (end_link != nullptr) end_link->deactivate();
  set_status(RESOLVED, 0);
  return 1;
}

void ZRV2_r_node::requeue_variable() {
  if (variable_link == nullptr) return;
  if (ZRV2_g_node* const variable = variable_link->owner_node(); variable != nullptr)
    variable->requeue_for_resolution();
}

void ZRV2_r_node::requeue_variable_if_free() {
  if (variable_link == nullptr) requeue_variable();
}

void ZRV2_r_node::requeue_ends() {
  ZRV2_g_node* const g = end_link != nullptr ? end_link->owner_node() : nullptr;
  if (g != nullptr) g->outer_node()->requeue_for_resolution();
}

// Picks the measurement by the kind of the geometry first and by the dimension kind last. False
// leaves `out` unset, as with a missing geometry, a hub that cannot be had or a kind without a
// plain size.
bool ZRV2_r_node::measured_size(double* out) {
  ZRV2_g_node* const g = end_geometry_node();
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (geometry == nullptr) return false;
  const int gk = g->kind();
  if (gk == kGKindHxbLoopHubNode) {
    ZRV2_hxb_loop_hub_g_node* const hub = zrv2_as_loop_hub(g);
    if (hub == nullptr) return false;
    *out = hub->edges_built != 0 ? hub->sum_edge_values(1) : hub->sum_edge_values(0);
    return true;
  }
  // The value is taken without the current transform and gets its sign from the pattern's sense:
  // 12 with a sense of -1 reads as -12.
  if (gk == kGKindLinearPattern || gk == kGKindCircularPattern) {
    *out = geometry->pattern_value(0) * g->geometry_pattern_sense();
    return true;
  }
  if (gk == kGKindPatt2d && (kind == PATT2D_VALUE_1 || kind == PATT2D_VALUE_2)) {
    // One query gives both values and the dimension kind selects one; any other dimension kind on
    // such a geometry falls through to the plain measurement.
    double first = 0.0, second = 0.0;
    geometry->patt2d_values(first, second, 1);
    *out = kind == PATT2D_VALUE_1 ? first : second;
    return true;
  }
  return zrv2_measure_size(kind, out, geometry);
}

// Answers 1 in all cases; a size that cannot be measured is reported as 0.0.
int ZRV2_r_node::measure_value(double* out) {
  double value = 0.0;
  measured_size(&value);
  if (out != nullptr) *out = value;
  return 1;
}

void ZRV2_r_node::value_and_kind(int* out_kind, double* out_value) {
  if (out_kind != nullptr) *out_kind = dimension_data_ != nullptr ? dimension_data_->kind : kind;
  if (out_value != nullptr) *out_value = dimension_data_ != nullptr ? dimension_data_->value(kit_context()) : 0.0;
}

double ZRV2_r_node::required_value() {
  // The variable carrying the value, as the dimension stores it, else the data's value.
  auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(variable_g_node());
  const double v = variable != nullptr ? variable->signed_value()
                                       : (dimension_data_ != nullptr ? dimension_data_->value(kit_context()) : 0.0);
  // Pattern values keep their sign because it tells the direction. The other kinds are magnitudes,
  // so a stored -5 is required as 5.
  if (kind == PATTERN_VALUE || kind == PATT2D_VALUE_1 || kind == PATT2D_VALUE_2) return v;
  return std::fabs(v);
}

// Gives measured minus required, so a radius of 5.5 against a value of 5 gives 0.5. When the size
// cannot be measured the answer is 0 and `out` is set to 0.0.
int ZRV2_r_node::residual(double* out) {
  ZRV2_g_node* const g = end_geometry_node();
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  double measured = 0.0;
  if (kind == PATTERN_VALUE && geometry != nullptr) {
    // Uses the value as placed by the current transform, since that is what the numerical solve
    // changes.
    double r = geometry->pattern_value(1) - required_value();
    // A circular pattern's value is an angle: it counts in lengths by the solve state's rotation scale.
    if (g->kind() == kGKindCircularPattern) {
      const ZRV2_idimension_system* const system = g->dimension_system();
      // With a scale of 50, an angular error of 0.01 counts as 0.5. Without a system the angle
      // stays unscaled.
      if (system != nullptr) r *= system->statistics.solve_state.angle_scale;
    }
    if (out != nullptr) *out = r;
    return 1;
  }
  // The numerical solve moves the geometry of the nodes it solves in place (their current
  // transforms), so g itself is the subdiagram's working node and its geometry gives the size.
  if (g != nullptr && g->kind() == kGKindHxbLoopHubNode) {
    // A loop hub measures on the ds copies of its edges (edge set 2).
    ZRV2_hxb_loop_hub_g_node* const hub = zrv2_as_loop_hub(g);
    if (hub == nullptr) {
      if (out != nullptr) *out = 0.0;
      return 0;
    }
    measured = hub->sum_edge_values(2);
  } else if (!zrv2_measure_size(kind, &measured, geometry)) {
    if (out != nullptr) *out = 0.0;
    return 0;
  }
  double value = 0.0;
  value_and_kind(nullptr, &value);
  if (out != nullptr) *out = measured - value;
  return 1;
}

// A failed measurement reads as 0.0 here and cannot be told from a met dimension; call residual
// where the difference matters.
double ZRV2_r_node::residual_value() {
  double out = 0.0;
  residual(&out);
  return out;
}

// A node without a variable link can be met by changing its own geometry's size, so it answers 1
// at once. With a variable, the geometry has to be held for the answer to be 1.
int ZRV2_r_node::is_satisfiable() {
  if (variable_link == nullptr) return 1;
  ZRV2_g_node* const g = geometry_node;
  if (g == nullptr) return 0;
  // A loop hub stands for its loop: the loop can be met only when every edge of it is held.
  if (g->kind() == kGKindHxbLoopHubNode) {
    ZRV2_hxb_loop_hub_g_node* const hub = zrv2_as_loop_hub(g);
    return hub != nullptr && hub->all_edges_fixed(1) ? 1 : 0;
  }
  // Internal geometry counts as loose even when fixed. A free circle outside any set therefore
  // gives 0, while the same circle in a set, or one of the fixed-radius kind, gives 1.
  const bool loose = g->is_internal() || !g->is_fixed();
  const bool set_member = g->containing_set(0) != nullptr;
  return loose && !set_member && g->kind() != kGKindFixedRadiusCircle ? 0 : 1;
}

// Compares the required value with the geometry as it now stands. Only report mode 2 prints a
// warning; the answer does not depend on the mode.
int ZRV2_r_node::check_satisfied(ZRV2_manager_globals*, int report_mode) {
  if (is_renormalise() != 0 || (r_flags & kAlwaysSatisfied) != 0) return 1;
  // The flag counts only while the end link is inactive; once the link is activated again the size
  // is measured like any other.
  if ((r_flags & kSatisfiedInactive) != 0 && end_link != nullptr && !end_link->is_active()) return 1;
  const double required = required_value();
  double measured = 0.0;
  measured_size(&measured);
  // A pattern's value is checked as placed: the compute passes set it through the current transform,
  // which the untransformed value of measured_size does not yet carry.
  ZRV2_g_node* const g = end_geometry_node();
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (geometry != nullptr && (g->kind() == kGKindLinearPattern || g->kind() == kGKindCircularPattern))
    measured = geometry->pattern_value(1) * g->geometry_pattern_sense();
  ZRV2_manager_globals* const context = kit_context();
  const double tolerance = zrv2_linear_resolution(context);
  // Strict: a NaN error fails.
  if (tolerance > std::fabs(required - measured)) return 1;
  if (report_mode == 2) zrv2_print_warning("Internal r_node not satisfied");
  return 0;
}

// The old public status is handed to report_status, so the report must come before the status is
// overwritten with D_UNKNOWN.
void ZRV2_r_node::invalidate_status(int change_kind) {
  change_code = change_kind;
  if (dimension_data_ != nullptr) dimension_data_->report_status(public_status, D_UNKNOWN, 0, kit_context());
  saved_public_status = D_UNKNOWN;
  public_status = D_UNKNOWN;
  // The variable that carries the value takes the change kind.
  if (auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(variable_g_node())) variable->invalidate(change_kind);
}

int ZRV2_r_node::is_same_on_geometry(ZRV2_dimension_data* other, ZRV2_g_node* g) {
  if (g != geometry_node || other == nullptr || dimension_data_ == nullptr) return 0;
  return dimension_data_->same_as(other, kit_context()) != 0 ? 1 : 0;
}

// Gives up the geometry side and leaves the variable link as it is; resolve_and_release_variable
// does the reverse.
void ZRV2_r_node::resolve_and_release() {
  set_status(RESOLVED, 0);
  if (end_link != nullptr) end_link->deactivate();
}

void ZRV2_r_node::resolve_and_release_variable() {
  set_status(RESOLVED, 0);
  if (variable_link != nullptr) variable_link->deactivate();
}

// The link is deactivated before the geometry is queued, so the geometry is looked at again with
// this dimension no longer among its active ones. A node already resolved queues nothing.
void ZRV2_r_node::requeue_geometry() {
  if (status == RESOLVED) return;
  if (end_link != nullptr) end_link->deactivate();
  requeue_ends();
}

// Refused with 0 when a variable carries the value or when there is no holder to write to. The
// data is refreshed after the write so that it follows the holder.
int ZRV2_r_node::set_value_direct(double value) {
  if (variable_link != nullptr || dimension_data_ == nullptr || dimension_data_->value_holder() == nullptr) return 0;
  dimension_data_->value_holder()->value = value;
  dimension_data_->refresh_value(1, kit_context());
  return 1;
}

int ZRV2_r_node::size_variable_index() const {
  switch (kind) {
    case RADIUS:
    case PATT2D_VALUE_1:
      return 2;
    case MAJOR_RADIUS:
    case PATT2D_VALUE_2:
      return 3;
    case MINOR_RADIUS:
      return 4;
    // A pattern value has index 2 on a circular pattern only; a linear one gets 0, like the kinds
    // not listed, so the geometry kind has to be asked.
    case PATTERN_VALUE:
      return geometry_node != nullptr && geometry_node->kind() == kGKindCircularPattern ? 2 : 0;
    default:
      return 0;
  }
}

ZRV2_directed_r_node::ZRV2_directed_r_node(ZRV2_v_node* owner, ZRV2_dimension* holder, ZRV2_g_node* geometry,
                                           ZRV2_node_list* list, int kind_, void* application_pointer)
    : ZRV2_r_node(holder, geometry, list, kind_, application_pointer), directed_owner_(owner) {}

void ZRV2_directed_r_node::erase() {
  // The variable this node drove is driven by the directed owner again (through a link of the owner's
  // own, when the owner has none yet); this node's link goes.
  if (ZRV2_ap_node* const link = variable_link) {
    // Cleared first, so that the base class erase at the end no longer finds a variable link to
    // detach.
    variable_link = nullptr;
    auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(link->owner_node());
    // A variable that has meanwhile been given another driving link keeps it.
    if (variable != nullptr && static_cast<ZRV2_ap_node*>(variable->driving_link) == link) {
      variable->driving_link = nullptr;
      variable->driving = nullptr;
      if (directed_owner_ != nullptr && directed_owner_->variable_link == nullptr)
        variable->link_driving_node(directed_owner_);
    }
    link->erase();
  }
  // The pattern constraint's data (and its representative's) forgets this node.
  if (ZRV2_d_node* const owner = directed_owner_ != nullptr ? directed_owner_->to_d_node() : nullptr) {
    // The owner may be its own representative; the second round then finds the reference already
    // cleared and changes nothing.
    for (ZRV2_d_node* const holder : {owner, owner->representative()}) {
      ZRV2_dimension_data* const data = holder->dimension_data();
      if (data != nullptr && data->pattern_value_node() == this) data->set_pattern_value_node(nullptr);
    }
  }
  ZRV2_r_node::erase();
}

// Any other sense gives -1, and so does a missing owner or missing data; the callers then multiply
// it by 0.0 or do nothing.
double ZRV2_directed_r_node::owner_sign() {
  ZRV2_dimension_data* const data = directed_owner_ != nullptr ? directed_owner_->dimension_data() : nullptr;
  // Direction sense 1: aligned with the direction, the positive sense.
  return data != nullptr && data->direction_sense() == 1 ? 1.0 : -1.0;
}

// The sign is its own inverse, so reading and writing agree: an owner value of 10 with sign -1 is
// required here as -10, and set_value(-10) hands 10 back to the owner.
double ZRV2_directed_r_node::required_value() {
  return directed_owner_ != nullptr ? owner_sign() * directed_owner_->required_value() : 0.0;
}

void ZRV2_directed_r_node::set_value(double value) {
  if (directed_owner_ != nullptr) directed_owner_->set_value(owner_sign() * value);
}

double ZRV2_directed_r_node::owner_value() {
  ZRV2_dimension_data* const data = directed_owner_ != nullptr ? directed_owner_->dimension_data() : nullptr;
  return data != nullptr ? data->value(kit_context()) : 0.0;
}

// The kind comes from the owner's data, with this node's own kind as the fallback; the value gets
// the same sign as in required_value.
void ZRV2_directed_r_node::value_and_kind(int* out_kind, double* out_value) {
  ZRV2_dimension_data* const data = directed_owner_ != nullptr ? directed_owner_->dimension_data() : nullptr;
  if (out_kind != nullptr) *out_kind = data != nullptr ? data->kind : kind;
  if (out_value != nullptr) *out_value = owner_sign() * owner_value();
}

// Exchanges the dimension data under a node that keeps its place in the graph: links and geometry
// stay, and the old data's kind is carried over. A null list leaves the node in its present list.
void ZRV2_r_node::replace_application_pointer(void* pointer, ZRV2_node_list* list) {
  ZRV2_geometry* const g = geometry_node != nullptr ? geometry_node->geometry_object() : nullptr;
  const int data_kind = dimension_data_ != nullptr ? dimension_data_->kind : kind;
  // Made first, so that memory exhaustion leaves the node with its old data.
  auto* data = new ZRV2_dimension_data(pointer, nullptr, data_kind, kit_context(), g, nullptr);
  if (dimension_data_ != nullptr) {
    // The old data gives up its value holder before it is deleted.
    if (dimension_data_->value_holder() != nullptr) dimension_data_->release_value_holder();
    delete dimension_data_;
  }
  dimension_data_ = data;
  dimension_data_->reset_for_evaluation(zrv2_evaluation_flag(geometry_node), 0);
  dimension_data_->refresh_value(1, kit_context());
  if (list != nullptr) move_to_list(list, nullptr);
}

// Tells whether the public status still holds. Nodes off the main list answer 1; a status between
// fixed geometry or set members needs the geometry to be held still; D_SOLVED is measured again
// only when `check` is set; any other status answers 0.
int ZRV2_r_node::reporting_state(int check) {
  if (!on_main_list()) return 1;
  if (public_status == D_BETWEEN_FIXED || public_status == D_BETWEEN_SET_MEMBERS) {
    ZRV2_g_node* const g = geometry_node;
    if (g == nullptr) return 0;
    const bool held = g->is_fixed() || g->is_fixed_or_frozen() != 0 || g->containing_set(0) != nullptr ||
                      g->kind() == kGKindFixedRadiusCircle;
    return held ? 1 : 0;
  }
  if (public_status == D_SOLVED) return check != 0 ? check_satisfied(kit_context(), 0) : 1;
  return 0;
}

// ---- Radius freedom ----

namespace {

// Open (active) radius nodes of `g`, the first active_count links of its radius-node list.
template <class F>
bool any_open_r_node(ZRV2_g_node* g, F&& test) {
  // Active links stand at the front of the list, so active_count bounds the walk and the
  // deactivated links behind it are not looked at. The walk stops at the first node that passes
  // the test.
  if (g == nullptr || g->r_links == nullptr) return false;
  ZRV2_node* node = g->r_links->head;
  for (int i = 0; i < g->r_links->active_count && node != nullptr; ++i, node = node->next) {
    ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(node)->node();
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    if (r != nullptr && test(r)) return true;
  }
  return false;
}

bool in_scalable_set(ZRV2_g_node* g) {
  ZRV2_g_node* const set = g != nullptr ? g->containing_set(0) : nullptr;
  return set != nullptr && (set->kind() == kGKindScalableSet || set->kind() == kGKindUniScalableSet);
}

// Only 1 passes through; 0, negative states and everything from 2 upwards become 2.
int capped_change_state(int state) { return state > 0 && state < 2 ? state : 2; }

}  // namespace

// Joins the graph as a geometry node without a geometry object, so that the shared size can be
// queued and resolved like a position.
ZRV2_radius_freedom::ZRV2_radius_freedom(ZRV2_g_node* sized, ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                                         ZRV2_manager_globals* context_record, int size_kind_, int driven)
    : ZRV2_g_node(nullptr, list, kGKindNotGeometry, statistics, context_record, 0, 0, 0, 0),
      sized_geometry(sized),
      size_kind(size_kind_),
      driven_flag(driven) {
  try {
    renormalise_list = new ZRV2_hren_node_list(static_cast<ZRV2_g_node*>(this));
  } catch (...) {
    // The destructor of this class does not run after a throw, so the node is taken apart and
    // unlinked here.
    release_owned();
    unlink();
    throw;
  }
}

// Erasing a renormalise node can lead back here through erase_for_geometry; the erasing_ flag
// makes that inner call return at once.
void ZRV2_radius_freedom::erase() {
  if (erasing_) return;
  erasing_ = true;
  // The head is read anew in each round, because erasing a node takes its link out of this list.
  while (renormalise_list != nullptr && renormalise_list->head != nullptr) {
    auto* link = static_cast<ZRV2_ap_node*>(renormalise_list->head);
    if (ZRV2_v_node* node = link->node()) node->erase();
    // A node that left its link behind must not keep the loop going.
    if (renormalise_list->head == link) link->erase();
  }
  delete renormalise_list;
  renormalise_list = nullptr;
  ZRV2_g_node::erase();
}

// Counts deactivated links too; active_link_count gives those still open, which come first in the
// list.
int ZRV2_radius_freedom::link_count() const { return renormalise_list != nullptr ? renormalise_list->total_count : 0; }

int ZRV2_radius_freedom::active_link_count() const {
  return renormalise_list != nullptr ? renormalise_list->active_count : 0;
}

// The index runs over all links, deactivated ones included, and one out of range gives null.
// Indices below active_link_count() are the open links.
ZRV2_r_node* ZRV2_radius_freedom::linked_node(int i) const {
  if (renormalise_list == nullptr || i < 0 || i >= renormalise_list->total_count) return nullptr;
  ZRV2_node* node = renormalise_list->head;
  for (int k = 0; k < i && node != nullptr; ++k) node = node->next;
  ZRV2_v_node* const v = node != nullptr ? static_cast<ZRV2_ap_node*>(node)->node() : nullptr;
  return v != nullptr ? v->to_r_node() : nullptr;
}

// Chooses the node whose geometry gives the common size. Active links stand in front, so with
// three links of which two are active the tail is the released one; a merged or unresolved freedom
// takes the head instead.
ZRV2_r_node* ZRV2_radius_freedom::reference_node() const {
  if (renormalise_list == nullptr || renormalise_list->head == nullptr) return nullptr;
  const bool head_first = merged != 0 || status == UNRESOLVED;
  ZRV2_node* const link = head_first ? renormalise_list->head : renormalise_list->tail();
  ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
  return v != nullptr ? v->to_r_node() : nullptr;
}

// The size is driven when something other than the renormalise nodes settles it: fixed geometry,
// the driven flag, an open dimension of the same size kind, or such a dimension reached through an
// EQUAL_RADIUS constraint.
int ZRV2_radius_freedom::is_driven() {
  ZRV2_g_node* const g = sized_geometry;
  if (g == nullptr || g->r_links == nullptr) return 0;
  if (g->is_fixed() || driven_flag != 0) return 1;
  const int wanted = size_kind;
  // Renormalise nodes have the same kind but only tie sizes together; if they were let through,
  // the freedom would count as driven by its own nodes.
  auto sized_by_value = [wanted](ZRV2_r_node* r) { return r->kind == wanted && r->is_renormalise() == 0; };
  if (any_open_r_node(g, sized_by_value)) return 1;
  if (g->end_links == nullptr) return 0;
  ZRV2_node* node = g->end_links->head;
  for (int i = 0; i < g->end_links->active_count && node != nullptr; ++i, node = node->next) {
    auto* link = static_cast<ZRV2_h_node*>(node);
    ZRV2_v_node* const v = link->node();
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d == nullptr || d->kind != EQUAL_RADIUS || link->partner == nullptr) continue;
    ZRV2_g_node* const other = link->partner->owner_node();
    // The partner counts only when its base node is this same geometry; an equal radius with an
    // unrelated circle does not drive the size.
    if (other != nullptr && other->get_base_node() == g && any_open_r_node(other, sized_by_value)) return 1;
  }
  return 0;
}

// Settles beforehand what equation_count answers: decision 1 counts one equation, 2 counts none
// and 0 leaves it to the links. Ellipse radii stay undecided.
void ZRV2_radius_freedom::decide_links() {
  if (size_kind == MAJOR_RADIUS || size_kind == MINOR_RADIUS || renormalise_list == nullptr) return;
  const bool driven = is_driven() != 0;
  ZRV2_renormalise_r_node* remembered = nullptr;
  int counted = 0;
  ZRV2_node* node = renormalise_list->head;
  for (int i = 0; i < renormalise_list->active_count && node != nullptr; ++i, node = node->next) {
    auto* renormalise = dynamic_cast<ZRV2_renormalise_r_node*>(static_cast<ZRV2_ap_node*>(node)->node());
    if (renormalise == nullptr) continue;
    ZRV2_g_node* const g = renormalise->end_geometry_node();
    bool off_centre = false;
    if (g != nullptr && g->end_links != nullptr) {
      ZRV2_node* e = g->end_links->head;
      for (int k = 0; k < g->end_links->active_count && e != nullptr && !off_centre; ++k, e = e->next)
        off_centre = static_cast<ZRV2_ap_node*>(e)->acts_on_circle_centre() == 0;
    }
    // A circle with an active constraint that does not act on its centre depends on its radius, so
    // it is given the equation; a circle held only by its centre needs none.
    if (off_centre) {
      renormalise->decision = 1;
      if (!driven) {
        remembered = renormalise;
        ++counted;
      }
    } else {
      renormalise->decision = 2;
    }
  }
  // Without a driving value a single such circle has no other to agree with, so its equation is
  // dropped. One of three circles off centre gives no equations, two of three give two; in a
  // driven freedom a single one keeps its equation.
  if (counted == 1) remembered->decision = 2;
}

// Goes over all links, not just the active ones, since a link may have been deactivated after its
// node was decided.
void ZRV2_radius_freedom::reset_decisions() {
  if (size_kind == MAJOR_RADIUS || size_kind == MINOR_RADIUS) return;
  for (int i = 0; i < link_count(); ++i)
    if (auto* renormalise = dynamic_cast<ZRV2_renormalise_r_node*>(linked_node(i))) renormalise->decision = 0;
}

// Merging is all or nothing: it happens only when the lookup contains the geometry of every link.
// With one geometry outside, the asking node's link is released instead; a null lookup releases it
// without any test. Once set, merged is not taken back here.
void ZRV2_radius_freedom::membership_pass(ZRV2_r_node* node, const geometry_lookup* lookup) {
  auto* renormalise = dynamic_cast<ZRV2_renormalise_r_node*>(node);
  ZRV2_ap_node* const own_link = renormalise != nullptr ? renormalise->freedom_link : nullptr;
  if (lookup == nullptr) {
    if (own_link != nullptr) own_link->deactivate();
    return;
  }
  if (merged != 0) return;
  for (int i = 0; i < link_count(); ++i) {
    ZRV2_r_node* const linked = linked_node(i);
    ZRV2_g_node* const g = linked != nullptr ? linked->end_geometry_node() : nullptr;
    if (g == nullptr || !lookup->contains_g_node(g)) {
      if (own_link != nullptr) own_link->deactivate();
      return;
    }
  }
  merged = 1;
}

void ZRV2_radius_freedom::requeue_from(ZRV2_r_node* node, ZRV2_node_list* queue) {
  // An unmerged freedom waits for its geometries. With two or more open links nothing is queued,
  // with one the remaining geometry is, and with none the freedom itself is.
  if (merged == 0) {
    const int active = active_link_count();
    if (active == 1) {
      // Active links stand first, so index 0 is the one still open.
      ZRV2_r_node* const only = linked_node(0);
      ZRV2_g_node* const g = only != nullptr ? only->end_geometry_node() : nullptr;
      if (g != nullptr) g->outer_node()->requeue_for_resolution();
    } else if (active == 0) {
      requeue_unless_resolved(queue);
      if (node != nullptr && node->end_link != nullptr) node->end_link->deactivate();
    }
    return;
  }
  if (queue != owner_list) requeue_unless_resolved(queue);
}

// Hands itself out in either case; 3 is given under the same condition on which resolve_into goes
// ahead.
int ZRV2_radius_freedom::mark_resolved_into(ZRV2_g_node** out) {
  if (out != nullptr) *out = this;
  return merged != 0 || active_link_count() == 0 ? 3 : -1;
}

int ZRV2_radius_freedom::resolve_into(ZRV2_node_list* list, void*) {
  // An unmerged freedom with open links is refused, because its size still depends on geometries
  // that are not resolved.
  if (merged == 0 && active_link_count() > 0) return 0;
  if (list != nullptr) move_to_list(list, nullptr);
  set_status(RESOLVED, 0);
  if (ZRV2_idimension_system* const system = dimension_system()) resolve_index = system->take_resolution_number();
  update_neighbours();
  return 1;
}

int ZRV2_radius_freedom::evaluate_constraints() {
  ZRV2_r_node* const reference = reference_node();
  ZRV2_g_node* const g = reference != nullptr ? reference->end_geometry_node() : nullptr;
  if (g != nullptr) {
    const ZRV2_solve_state* state = solve_state();
    const int index = ZRV2_geometry::phase_record_index(zrv2_solve_phase(state));
    // The state kept for the phase is only ever lowered: a stored 2 with a reference state of 1
    // becomes 1, while a stored 1 stays 1 when the reference gives 2.
    const int reference_state = g->change_state();
    if (reference_state < change_states[index]) change_states[index] = reference_state;
  }
  if (merged == 0) mark_under_defined();
  return 1;
}

void ZRV2_radius_freedom::mark_under_defined() {
  const ZRV2_solve_state* state = solve_state();
  const int phase = zrv2_solve_phase(state);
  // In these phases the status is left as it is. Otherwise only RESOLVED is turned into UNDER_DEF,
  // so that no other status is overwritten.
  if (phase == 2 || phase == 5 || phase == 6) return;
  if (status == RESOLVED) set_status(UNDER_DEF, 0);
}

// One held geometry is enough, and deactivated links are searched as well: the geometry may be
// fixed, frozen, in a set, or carry an open dimension of this size kind flagged kInactiveKind.
bool ZRV2_radius_freedom::has_held_geometry() {
  const int wanted = size_kind;
  for (int i = 0; i < link_count(); ++i) {
    ZRV2_r_node* const linked = linked_node(i);
    ZRV2_g_node* const g = linked != nullptr ? linked->end_geometry_node() : nullptr;
    if (g == nullptr) continue;
    if (g->is_fixed() || g->is_fixed_or_frozen() != 0 || g->containing_set(0) != nullptr) return true;
    if (any_open_r_node(g, [wanted](ZRV2_r_node* r) {
          return r->kind == wanted && (r->r_flags & ZRV2_r_node::kInactiveKind) != 0;
        }))
      return true;
  }
  return false;
}

// Writes the size to the geometry of each link, open or not. With `copies_of` it reaches only
// split copies that share the original of that node, and never the node itself.
void ZRV2_radius_freedom::broadcast_size(double size, int move, ZRV2_g_node* copies_of) {
  for (int i = 0; i < link_count(); ++i) {
    ZRV2_r_node* const linked = linked_node(i);
    ZRV2_g_node* const g = linked != nullptr ? linked->end_geometry_node() : nullptr;
    ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
    if (geometry == nullptr) continue;
    if (copies_of != nullptr &&
        (g == copies_of || g->get_split_original() == nullptr || g->get_original() != copies_of->get_original()))
      continue;
    switch (size_kind) {
      case RADIUS:
        geometry->set_radius(size, move);
        break;
      case MAJOR_RADIUS:
        geometry->set_major_radius(size, move);
        break;
      case MINOR_RADIUS:
        geometry->set_minor_radius(size, move);
        break;
      default:
        break;
    }
  }
}

// ---- Renormalise radius node ----

ZRV2_renormalise_r_node::ZRV2_renormalise_r_node(ZRV2_g_node* geometry, ZRV2_radius_freedom* freedom_,
                                                 ZRV2_node_list* list)
    : ZRV2_r_node(nullptr, geometry, list, freedom_ != nullptr ? freedom_->size_kind : RADIUS, nullptr) {
  // Without a freedom the node remains a plain radius dimension: freedom_link is null, and
  // freedom() and what relies on it answer for that case.
  if (freedom_ == nullptr || freedom_->renormalise_list == nullptr) return;
  try {
    freedom_link = new ZRV2_hren_node(this, freedom_->renormalise_list, freedom_->mark_pool);
  } catch (...) {
    // The base part is already complete and its defaulted destructor does not take the node apart,
    // so the end link, the data and the place in the list are undone here.
    if (end_link != nullptr) end_link->erase();
    end_link = nullptr;
    delete dimension_data_;
    dimension_data_ = nullptr;
    unlink();
    throw;
  }
}

// The freedom is found through the link and not stored, so it is null as soon as the link is gone.
// The kind test has to come before the static cast.
ZRV2_radius_freedom* ZRV2_renormalise_r_node::freedom() const {
  ZRV2_g_node* const owner = freedom_link != nullptr ? freedom_link->owner_node() : nullptr;
  return owner != nullptr && owner->is_radius_freedom() != 0 ? static_cast<ZRV2_radius_freedom*>(owner) : nullptr;
}

void ZRV2_renormalise_r_node::erase() {
  // The freedom link must go with the node, because the loop in the freedom's erase counts on its
  // list getting shorter.
  if (freedom_link != nullptr) {
    freedom_link->erase();
    freedom_link = nullptr;
  }
  ZRV2_r_node::erase();
}

// With three links, losing a geometry other than the sized one erases this node alone and leaves
// two. With two links, or when the sized geometry goes, the whole freedom is erased, and this node
// must not be touched afterwards.
void ZRV2_renormalise_r_node::erase_for_geometry() {
  ZRV2_radius_freedom* const f = freedom();
  // The freedom cannot outlive its sized geometry, nor stand for fewer than two geometries.
  if (f != nullptr && (f->link_count() == 2 || geometry_node == f->sized_geometry)) {
    f->erase();  // erases this node too
    return;
  }
  erase();
}

void ZRV2_renormalise_r_node::requeue_variable() {
  // The slot carries no queue: the list the freedom is in stands for it.
  if (ZRV2_radius_freedom* const f = freedom()) f->requeue_from(this, f->owner_list);
}

// A decision comes first. Undecided, a node with an inactive freedom link counts one equation
// while its geometry link is active. With an active freedom link it counts one unless it is the
// last: three open links give one each, a single open link gives 0, as no other open geometry
// shares the size.
int ZRV2_renormalise_r_node::equation_count() {
  if (decision != 0) return decision == 1 ? 1 : 0;
  if (freedom_link == nullptr || !freedom_link->is_active())
    return end_link != nullptr && end_link->is_active() ? 1 : 0;
  ZRV2_radius_freedom* const f = freedom();
  return f != nullptr && f->active_link_count() != 1 ? 1 : 0;
}

// The unknown behind this node is the freedom's size, so its change state is passed on, held to 1
// or 2; 2 also stands for a missing freedom.
int ZRV2_renormalise_r_node::variable_state() {
  ZRV2_radius_freedom* const f = freedom();
  return f != nullptr ? capped_change_state(f->change_state()) : 2;
}

// Only releases the freedom link; the status changes in the overload that takes a lookup.
void ZRV2_renormalise_r_node::set_status_and_release() {
  if (ZRV2_radius_freedom* const f = freedom()) f->membership_pass(this, nullptr);
}

void ZRV2_renormalise_r_node::set_status_and_release(int new_status,
                                                     const ZRV2_radius_freedom::geometry_lookup* lookup) {
  if (ZRV2_radius_freedom* const f = freedom()) f->membership_pass(this, lookup);
  set_status(new_status, 0);
}

void ZRV2_renormalise_r_node::resolve_and_release() {
  // The freedom goes on once its active links are used up, so this link must be released along
  // with the end link.
  if (freedom_link != nullptr) freedom_link->deactivate();
  ZRV2_r_node::resolve_and_release();
}

void ZRV2_renormalise_r_node::resolve_and_release_variable() {
  if (freedom_link != nullptr) freedom_link->deactivate();
  ZRV2_r_node::resolve_and_release_variable();
}

// The value required of this geometry is the measured size of the freedom's reference geometry. If
// the reference measures 4.5 and this circle 5, the difference to be removed is 0.5. Without a
// reference or a measurable size the value is 0.0.
void ZRV2_renormalise_r_node::value_and_kind(int* out_kind, double* out_value) {
  if (out_kind != nullptr) *out_kind = kind;
  if (out_value == nullptr) return;
  *out_value = 0.0;
  ZRV2_radius_freedom* const f = freedom();
  ZRV2_r_node* const reference = f != nullptr ? f->reference_node() : nullptr;
  ZRV2_g_node* const g = reference != nullptr ? reference->end_geometry_node() : nullptr;
  double size = 0.0;
  if (g != nullptr && zrv2_measure_size(f->size_kind, &size, g->geometry_object())) *out_value = size;
}

int ZRV2_renormalise_r_node::is_reference_link() {
  ZRV2_radius_freedom* const f = freedom();
  if (f == nullptr) return 0;
  // A freedom was found, so freedom_link is not null and can be read without a test. After merging
  // every active link qualifies; before that only the tail does.
  if (f->merged != 0) return freedom_link->is_active() ? 1 : 0;
  return f->renormalise_list->tail() == freedom_link ? 1 : 0;
}

void ZRV2_renormalise_r_node::requeue_geometry() {
  ZRV2_radius_freedom* const f = freedom();
  // Queues the last open geometry, which may belong to another renormalise node than this one.
  // With more open links, or none, there is nothing to queue yet.
  if (f == nullptr || f->status == RESOLVED || f->active_link_count() != 1) return;
  ZRV2_r_node* const only = f->linked_node(0);
  ZRV2_g_node* const g = only != nullptr ? only->end_geometry_node() : nullptr;
  if (g != nullptr) g->outer_node()->requeue_for_resolution();
}

// The flag selects the question: non-zero asks for this node's equations, zero asks whether the
// shared size is driven.
int ZRV2_renormalise_r_node::has_no_variable_link(int flag) {
  if (flag != 0) return equation_count();
  ZRV2_radius_freedom* const f = freedom();
  return f != nullptr ? f->is_driven() : 0;
}

void ZRV2_renormalise_r_node::decide_links() {
  if (ZRV2_radius_freedom* const f = freedom()) f->decide_links();
}

void ZRV2_renormalise_r_node::reset_decisions() {
  if (ZRV2_radius_freedom* const f = freedom()) f->reset_decisions();
}

// A member of a scalable set may resolve at once and a member of any other set may not. A geometry
// outside sets may only if some geometry sharing the size is in a set: a free circle tied to a
// set's circle gives 1, two free circles give 0.
int ZRV2_renormalise_r_node::may_resolve(int flag) {
  if (flag != 0 || in_scalable_set(geometry_node)) return 1;
  if (geometry_node != nullptr && geometry_node->containing_set(0) != nullptr) return 0;
  ZRV2_radius_freedom* const f = freedom();
  if (f == nullptr) return 0;
  for (int i = 0; i < f->link_count(); ++i) {
    ZRV2_r_node* const linked = f->linked_node(i);
    ZRV2_g_node* const g = linked != nullptr ? linked->end_geometry_node() : nullptr;
    if (g != nullptr && g->containing_set(0) != nullptr) return 1;
  }
  return 0;
}

// A missing manager counts as the option being off, so the answer is 0 whatever the node is.
int zrv2_gated_is_renormalise(ZRV2_v_node* node, ZRV2_manager* manager) {
  if (node == nullptr || manager == nullptr) return 0;
  // The SOLVE_ALL_OVER_RIGID option is the switch that lets renormalisation take part.
  return manager->solve_all_over_rigid() ? node->is_renormalise() : 0;
}
