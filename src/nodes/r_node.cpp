#include "nodes/r_node.h"

#include <cmath>

#include "debug/warning.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "nodes/node_status.h"
#include "zrv/zrv_enums.h"

bool zrv2_measure_size(int kind, double* out, ZRV2_geometry* geometry) {
  if (geometry == nullptr || out == nullptr) return false;
  switch (kind) {
    case RADIUS:
    case SET_SCALE_FACTOR:
      *out = geometry->circle_radius(0);
      return true;
    case MAJOR_RADIUS:
      *out = geometry->ellipse_major_radius(0);
      return true;
    case MINOR_RADIUS:
      *out = geometry->ellipse_minor_radius(0);
      return true;
    default:
      return false;
  }
}

bool zrv2_r_node_not_in_main_list(ZRV2_r_node* node) { return node == nullptr || !node->on_main_list(); }

ZRV2_r_node::ZRV2_r_node(ZRV2_dimension* holder, ZRV2_g_node* geometry, ZRV2_node_list* list, int kind_,
                         void* application_pointer)
    : ZRV2_v_node(list, geometry != nullptr && geometry->context != nullptr ? &geometry->context->flag_pool : nullptr),
      kind(kind_),
      geometry_node(geometry) {
  try {
    ZRV2_geometry* const g = geometry != nullptr ? geometry->geometry_object() : nullptr;
    dimension_data_ = new ZRV2_dimension_data(application_pointer, holder, kind_, kit_context(), g, nullptr);
    // PROVISIONAL: the geometry node's current evaluation flag belongs to the evaluation driver's
    // dimension system, not built; 0 stands for it.
    dimension_data_->reset_for_evaluation(0, 0);
    if (geometry != nullptr) geometry->ensure_r_links();
    end_link = new ZRV2_hr_node(this, geometry);
  } catch (...) {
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

ZRV2_g_node* ZRV2_r_node::end_geometry_node() const {
  ZRV2_g_node* const owner = end_link != nullptr ? end_link->owner_node() : nullptr;
  return owner != nullptr ? owner : geometry_node;
}

bool ZRV2_r_node::on_main_list() const {
  // PROVISIONAL: the typed lists that name the system's main radius list are not built; the
  // application's dimensions (an owner pointer that is not the profile component's) stand for it.
  return dimension_data_ != nullptr && dimension_data_->is_owned() && !dimension_data_->is_profile_owned();
}

void ZRV2_r_node::erase() {
  // PROVISIONAL: the system's note that a main-list node's erasure started belongs to the evaluation
  // driver's dimension system; the variable nodes' detach operations belong to the variable kinds.
  variable_link = nullptr;
  if (geometry_node != nullptr && geometry_node->dependency_record() != nullptr)
    geometry_node->dependency_record()->remove_constraint(this);
  if (end_link != nullptr) {
    end_link->erase();
    end_link = nullptr;
  }
  notify_erased();
  if (dimension_data_ != nullptr && dimension_data_->value_holder() != nullptr)
    dimension_data_->release_value_holder();
  ZRV2_v_node::erase();
}

void ZRV2_r_node::notify_erased() {
  if (!on_main_list() || directed_owner() != nullptr) return;
  ZRV_erased_node(ZRV_R_NODE, this, dimension_data_->owner_handle(), kit_context());
}

int ZRV2_r_node::compare(ZRV2_node* other) {
  ZRV2_v_node* const v = other != nullptr ? dynamic_cast<ZRV2_v_node*>(other) : nullptr;
  ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
  if (r == nullptr || geometry_node == nullptr || r->geometry_node == nullptr) return 0;
  return geometry_node->compare(r->geometry_node);
}

int ZRV2_r_node::visit_connected(ZRV2_all_connected_data* search, ZRV2_ap_node*, void* arg) {
  ZRV2_g_node* const g = end_link != nullptr ? end_link->owner_node() : nullptr;
  return g != nullptr ? g->visit_connected(search, end_link, arg) : 0;
}

void ZRV2_r_node::report_satisfied_status_code(int code) {
  if (dimension_data_ == nullptr || dimension_data_->is_profile_owned()) return;
  ZRV_r_satisfied_status(code, dimension_data_->owner_handle(), kit_context());
}

void ZRV2_r_node::refresh_dimension_data() {
  if (dimension_data_ != nullptr) dimension_data_->refresh_value(1, kit_context());
}

void ZRV2_r_node::reset_for_evaluation(int argument) {
  r_flags &= kSatisfiedInactive;
  if (end_link != nullptr) end_link->activate();
  ZRV2_v_node::reset_for_evaluation(argument);
}

void ZRV2_r_node::reattach_ends() {
  if (end_link == nullptr || geometry_node == nullptr) return;
  if (end_link->owner_node() != geometry_node) end_link->move_to_r_list(geometry_node);
}

void ZRV2_r_node::mark_pruned() {
  release_with_status(PRUNED);
  set_status(RESOLVED, 0);
}

int ZRV2_r_node::release_with_status(int) {
  if (end_link != nullptr) end_link->deactivate();
  set_status(RESOLVED, 0);
  return 1;
}

void ZRV2_r_node::requeue_variable() {
  if (variable_link == nullptr) return;
  if (ZRV2_g_node* const variable = variable_link->owner_node(); variable != nullptr) variable->requeue_for_resolution();
}

void ZRV2_r_node::requeue_variable_if_free() {
  if (variable_link == nullptr) requeue_variable();
}

void ZRV2_r_node::requeue_ends() {
  ZRV2_g_node* const g = end_link != nullptr ? end_link->owner_node() : nullptr;
  if (g != nullptr) g->outer_node()->requeue_for_resolution();
}

bool ZRV2_r_node::measured_size(double* out) {
  ZRV2_g_node* const g = end_geometry_node();
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (geometry == nullptr) return false;
  const int gk = g->kind();
  if (gk == kGKindHxbLoopHubNode) {
    // PROVISIONAL: the loop hub's edge sums belong to the profile support, not built.
    return false;
  }
  if (gk == kGKindLinearPattern || gk == kGKindCircularPattern) {
    // PROVISIONAL: the pattern node's sense belongs to the pattern node kinds, not built; sense 1.
    *out = geometry->pattern_value(0);
    return true;
  }
  // PROVISIONAL: the two values of a PATT2D geometry belong to the pattern node kinds, not built.
  return zrv2_measure_size(kind, out, geometry);
}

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
  // PROVISIONAL: a variable link's value (zrv2_variable_value) needs the variable node kinds; the
  // data's value stands.
  const double v = dimension_data_ != nullptr ? dimension_data_->value(kit_context()) : 0.0;
  if (kind == PATTERN_VALUE || kind == PATT2D_VALUE_1 || kind == PATT2D_VALUE_2) return v;
  return std::fabs(v);
}

int ZRV2_r_node::residual(double* out) {
  ZRV2_g_node* const g = end_geometry_node();
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  double measured = 0.0;
  if (kind == PATTERN_VALUE && geometry != nullptr) {
    // PROVISIONAL: the rotation scale of the solve state for circular patterns is not built.
    if (out != nullptr) *out = geometry->pattern_value(1) - required_value();
    return 1;
  }
  // PROVISIONAL: the subdiagram's working node is not built; the geometry's current record stands.
  if (!zrv2_measure_size(kind, &measured, geometry)) {
    if (out != nullptr) *out = 0.0;
    return 0;
  }
  double value = 0.0;
  value_and_kind(nullptr, &value);
  if (out != nullptr) *out = measured - value;
  return 1;
}

double ZRV2_r_node::residual_value() {
  double out = 0.0;
  residual(&out);
  return out;
}

int ZRV2_r_node::is_satisfiable() {
  if (variable_link == nullptr) return 1;
  ZRV2_g_node* const g = geometry_node;
  if (g == nullptr) return 0;
  const bool loose = g->is_internal() || !g->is_fixed();
  const bool set_member = g->containing_set(0) != nullptr;
  return loose && !set_member && g->kind() != kGKindFixedRadiusCircle ? 0 : 1;
}

int ZRV2_r_node::check_satisfied(ZRV2_manager_globals*, int report_mode) {
  if (is_renormalise() != 0 || (r_flags & kAlwaysSatisfied) != 0) return 1;
  if ((r_flags & kSatisfiedInactive) != 0 && end_link != nullptr && !end_link->is_active()) return 1;
  const double required = required_value();
  double measured = 0.0;
  measured_size(&measured);
  ZRV2_manager_globals* const context = kit_context();
  const double tolerance = context != nullptr ? context->linear_resolution : 0.0;
  // Strict: a NaN error fails.
  if (tolerance > std::fabs(required - measured)) return 1;
  if (report_mode == 2) zrv2_print_warning("Internal r_node not satisfied");
  return 0;
}

void ZRV2_r_node::invalidate_status(int change_kind) {
  change_code = change_kind;
  if (dimension_data_ != nullptr) dimension_data_->report_status(public_status, D_UNKNOWN, 0, kit_context());
  saved_public_status = D_UNKNOWN;
  public_status = D_UNKNOWN;
  // PROVISIONAL: passing the change kind to a variable link's variable needs the variable node kinds.
}

int ZRV2_r_node::is_same_on_geometry(ZRV2_dimension_data* other, ZRV2_g_node* g) {
  if (g != geometry_node || other == nullptr || dimension_data_ == nullptr) return 0;
  return dimension_data_->same_as(other, kit_context()) != 0 ? 1 : 0;
}

void ZRV2_r_node::collect_partition_nodes(ZRV2_partition_collector*) {
  // PROVISIONAL: the partition collector of the evaluation driver is not built; nothing to add to.
}

void ZRV2_r_node::resolve_and_release() {
  set_status(RESOLVED, 0);
  if (end_link != nullptr) end_link->deactivate();
}

void ZRV2_r_node::resolve_and_release_variable() {
  set_status(RESOLVED, 0);
  if (variable_link != nullptr) variable_link->deactivate();
}

void ZRV2_r_node::requeue_geometry() {
  if (status == RESOLVED) return;
  if (end_link != nullptr) end_link->deactivate();
  requeue_ends();
}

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
  // PROVISIONAL: handing the variable link to the owner's variable node needs the variable node
  // kinds; the link is dropped with the node.
  ZRV2_r_node::erase();
}

double ZRV2_directed_r_node::owner_sign() {
  ZRV2_dimension_data* const data = directed_owner_ != nullptr ? directed_owner_->dimension_data() : nullptr;
  // Direction sense 1: aligned with the direction, the positive sense.
  return data != nullptr && data->direction_sense() == 1 ? 1.0 : -1.0;
}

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

void ZRV2_directed_r_node::value_and_kind(int* out_kind, double* out_value) {
  ZRV2_dimension_data* const data = directed_owner_ != nullptr ? directed_owner_->dimension_data() : nullptr;
  if (out_kind != nullptr) *out_kind = data != nullptr ? data->kind : kind;
  if (out_value != nullptr) *out_value = owner_sign() * owner_value();
}
