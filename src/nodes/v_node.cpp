/*
 * Keeps the state shared by value nodes: an internal and a public status, each with two saved
 * copies, and an owned dimension data object to which application values and reports are
 * forwarded. An evaluation begins with reset_for_evaluation, which saves the statuses before
 * clearing them; report_status_change later compares the new public status with a saved copy.
 * Calls that concern the application do nothing while the node has no dimension data. The owning
 * system, its serial counter and its context are reached through the list that holds the node, so
 * they depend on the node being in a system's list.
 */
#include "debug/foa_factory.h"
#include "nodes/v_node.h"

#include <cstring>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_status.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

ZRV2_v_node::ZRV2_v_node(ZRV2_node_list* list, std::uint32_t* pool)
    : ZRV2_s_node(list, pool, nullptr), public_status(D_UNKNOWN) {
  // The base constructor must run first: the number is found through owner_list, which is how the
  // node reaches its system.
  serial_number = next_serial_number();
  register_info_cache();
}

// From here on the node is no longer a constraint node (its class mark goes as its vtable would).
ZRV2_v_node::~ZRV2_v_node() { node_class &= static_cast<std::uint8_t>(~kConstraintNodeClass); }

int ZRV2_v_node::next_serial_number() {
  // Outside any system the number stays 0.
  ZRV2_idimension_system* const system = dimension_system();
  if (system == nullptr || system->manager == nullptr) return 0;
  // The counter is raised before it is read, so a manager at 7 hands out 8, and 0 stays free to
  // mean a node outside any system.
  return ++system->manager->value_node_counter;
}

void ZRV2_v_node::renumber() { serial_number = next_serial_number(); }

ZRV2_idimension_system* ZRV2_v_node::dimension_system() {
  // The system's value-node lists know their owner; other lists (scratch, candidates of a check)
  // belong to no system.
  ZRV2_v_node_list* const list = owner_list != nullptr ? owner_list->as_v_node_list() : nullptr;
  return list != nullptr ? list->owner : nullptr;
}

// The data goes first because the base call ends the node's life, after which no member may be
// touched. The pointer is cleared so that code run during the base erase sees a node without data.
void ZRV2_v_node::erase() {
  delete dimension_data_;
  dimension_data_ = nullptr;
  ZRV2_node::erase();
}

// The number is taken as given: the manager's counter is not moved and duplicates are not looked
// for.
int ZRV2_v_node::set_id(int id) {
  serial_number = id;
  return 1;
}

bool ZRV2_v_node::save_status() {
  saved_public_status = public_status;
  saved_public_status_2 = public_status;
  return ZRV2_s_node::save_status();
}

void ZRV2_v_node::lower_status(int new_status) {
  // The comparison uses the numeric order of the status values: with status 5, a request for 3 is
  // applied and one for 7 is ignored.
  if (new_status < status) set_status(new_status, 0);
}

int ZRV2_v_node::combined_public_status(int value) {
  return zrv2_public_status_precedence(public_status) < zrv2_public_status_precedence(value) ? public_status : value;
}

int ZRV2_v_node::merge_public_status(int value) {
  public_status = combined_public_status(value);
  return public_status;
}

void ZRV2_v_node::set_application_pointer(void* pointer) {
  if (dimension_data_ != nullptr) dimension_data_->set_owner_handle(pointer);
}

// The saved copies are only read here, so a second call reports the same change again until one of
// the saving methods runs.
void ZRV2_v_node::report_status_change(int status_version, ZRV2_manager_globals* context, int use_first) {
  const int old_status = use_first != 0 ? saved_public_status : saved_public_status_2;
  if (old_status == public_status || dimension_data_ == nullptr) return;
  dimension_data_->report_status(old_status, public_status, status_version, context);
}

void ZRV2_v_node::refresh_dimension_data() {
  if (dimension_data_ == nullptr) return;
  ZRV2_idimension_system* const system = dimension_system();
  dimension_data_->refresh_value(1, system != nullptr ? system->context() : nullptr);
}

void ZRV2_v_node::reset_for_evaluation(int argument) {
  // Both copies must be taken before set_status and the D_UNKNOWN assignment below, or the results
  // of the previous evaluation would be lost and no change could be reported.
  saved_status = status;
  saved_status_2 = status;
  set_status(UNRESOLVED, 0);
  saved_public_status = public_status;
  saved_public_status_2 = public_status;
  public_status = D_UNKNOWN;
  // The data is reset with the system's evaluation flag; the argument's low byte is the no-owner flag.
  if (dimension_data_ != nullptr) {
    ZRV2_idimension_system* const system = dimension_system();
    const int flag = system != nullptr ? system->statistics.solve_state.reevaluation : 0;
    dimension_data_->reset_for_evaluation(flag, argument & 0xFF);
  }
  flags &= ~(kHoldFlag | kNotCountedFlag);
  source_node = nullptr;
}

// Only the pointer is dropped; the link itself is not deleted here. A link other than the variable
// link leaves the node as it was.
int ZRV2_v_node::release_variable_link(ZRV2_ap_node* link) {
  if (link == nullptr || link != variable_link) return 0;
  variable_link = nullptr;
  return 1;
}

int ZRV2_v_node::residual(double* out) {
  if (out != nullptr) *out = 0.0;
  return 0;
}

int ZRV2_v_node::current_value(ZRV2_manager_globals*, double* out) {
  double value = 0.0;
  const int result = measure_value(&value);
  // A length is stored non-negative; a dimension-driven variable with start sign 1 carries its
  // negation.
  auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(variable_g_node());
  // A measured length of 5 is returned as -5 for such a variable, so the result agrees with the
  // sign the variable carries.
  if (variable != nullptr && variable->is_driven_by_dimension() != 0 && variable->start_sign == 1) value = -value;
  if (out != nullptr) *out = value;
  return result;
}

int ZRV2_v_node::variable_state() {
  if (variable_link == nullptr || variable_link->is_active()) return 2;
  ZRV2_g_node* const variable = variable_g_node();
  if (variable == nullptr) return 2;
  // The change state of the current phase, capped at 2 (0 also answers 2).
  const int state = variable->change_state();
  // Only 1 passes through: states 0, 2 and negative ones all answer 2, so callers see just the
  // values 1 and 2.
  return state > 0 && state < 2 ? state : 2;
}

ZRV2_g_node* ZRV2_v_node::variable_g_node() const {
  if (variable_link == nullptr) return nullptr;
  ZRV2_g_node* const owner = variable_link->owner_node();
  return owner != nullptr ? owner->as_variable() : nullptr;
}

void ZRV2_v_node::set_data_option(int tag) {
  if (dimension_data_ != nullptr) dimension_data_->set_help_point_tag(tag);
}

void ZRV2_v_node::reset_help_point_offsets() {
  if (dimension_data_ != nullptr) dimension_data_->help_points_reset_offsets();
}

void ZRV2_v_node::set_value(double value) {
  if (dimension_data_ != nullptr) dimension_data_->set_value(value);
}

int ZRV2_v_node::create_foa_data(ZRV2_foa_data* data, ZRV2_g_node* own) {
  return zrv2_foa_make_constraint_record(this, data, own);
}

int ZRV2_v_node::derive_public_status() const { return zrv2_derive_d_status(status); }

// The second copies are left alone, so they can still hold an older state.
void ZRV2_v_node::save_to_first_copy() {
  saved_status = status;
  saved_public_status = public_status;
  if (dimension_data_ != nullptr) dimension_data_->save_help_state();
}

// With status 3 and saved copy 7, the call leaves status 7 and saved copy 3. Any value of which
// other than 1 selects the second copies. The dimension data is not exchanged.
void ZRV2_v_node::swap_with_saved(int which) {
  std::int32_t& saved = which == 1 ? saved_status : saved_status_2;
  std::int32_t& saved_public = which == 1 ? saved_public_status : saved_public_status_2;
  const std::int32_t old_status = status;
  set_status(saved, 0);
  saved = old_status;
  const std::int32_t old_public = public_status;
  public_status = saved_public;
  saved_public = old_public;
}

void ZRV2_v_node::reset_change_code(int keep) {
  if (keep != 0 && change_code == 0) return;
  change_code = 2;
}

void ZRV2_v_node::clear_inconsistency() {
  // The range test relies on the order of the enumerators from NOT_CONSISTENT_DIMENSIONS to
  // NOT_CHANGED; a status inserted between them would be cleared as well. The public status is
  // reset even when the internal one is kept.
  if (status == OVER_DEF || (status >= NOT_CONSISTENT_DIMENSIONS && status <= NOT_CHANGED)) set_status(RESOLVED, 0);
  public_status = D_UNKNOWN;
}

bool ZRV2_v_node::is_solved_like() const {
  return public_status == D_SOLVED || public_status == D_BETWEEN_FIXED || public_status == D_BETWEEN_SET_MEMBERS;
}

bool ZRV2_v_node::is_all_unknown() const {
  return public_status == 0 && saved_public_status == 0 && saved_public_status_2 == 0;
}

void ZRV2_v_node::set_debug_name(const char* text) {
  debug_name.reset();
  if (text == nullptr) return;
  const std::size_t n = std::strlen(text);
  debug_name = std::make_unique<char[]>(n + 1);
  // Copying n + 1 bytes brings the terminating zero along.
  std::memcpy(debug_name.get(), text, n + 1);
}
