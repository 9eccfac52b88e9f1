// Equal-derivative constraints and their members.

#include "nodes/constraints/equal_derivative_d_node.h"

#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

// PROVISIONAL: not built yet. The constructors make the plain d_nodes; the operations answer as the
// base does, nothing is expanded or pruned.

ZRV2_equal_derivative_d_node::ZRV2_equal_derivative_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list,
                                                           int kind_, void* application_pointer)
    : ZRV2_d_node(nullptr, a, b, list, kind_, application_pointer, 0) {}
ZRV2_equal_derivative_d_node::ZRV2_equal_derivative_d_node(ZRV2_g_node* c, ZRV2_node_list* list, int kind_,
                                                           void* application_pointer)
    : ZRV2_d_node(nullptr, c, c, list, kind_, application_pointer, 0) {}
ZRV2_equal_derivative_d_node::~ZRV2_equal_derivative_d_node() = default;
int ZRV2_equal_derivative_d_node::combined_public_status(int value) { return ZRV2_d_node::combined_public_status(value); }
void ZRV2_equal_derivative_d_node::reattach_ends() {
  equality_group = nullptr;
  ZRV2_d_node::reattach_ends();
}
int ZRV2_equal_derivative_d_node::get_two_values(double* first, double* second) {
  return ZRV2_d_node::get_two_values(first, second);
}
void ZRV2_equal_derivative_d_node::update_alignment() {}
int ZRV2_equal_derivative_d_node::satisfied_status() { return ZRV2_d_node::satisfied_status(); }
bool ZRV2_equal_derivative_d_node::parameters_tied_by_members() { return false; }
ZRV2_d_node* ZRV2_equal_derivative_d_node::replace_by_tangency(ZRV2_node_list*) { return nullptr; }

ZRV2_equal_der_d_node::ZRV2_equal_der_d_node(int member_kind, ZRV2_dimension* holder, ZRV2_g_node* first_end_,
                                             ZRV2_g_node* second_end_, ZRV2_ap_node* origin_end_link_,
                                             ZRV2_g_node* group, ZRV2_node_list* list, ZRV2_d_node* origin_)
    : ZRV2_d_node(holder, first_end_, second_end_, list, member_kind, nullptr, 0),
      origin_end_link(origin_end_link_),
      origin_constraint(origin_),
      group_node(group) {}
ZRV2_equal_der_d_node::~ZRV2_equal_der_d_node() = default;
int ZRV2_equal_der_d_node::release_with_status(int status) { return ZRV2_d_node::release_with_status(status); }
ZRV2_v_node* ZRV2_equal_der_d_node::equal_derivative_partner() { return origin_constraint; }
void ZRV2_equal_der_d_node::set_data_option(int tag) { ZRV2_d_node::set_data_option(tag); }
int ZRV2_equal_der_d_node::target_value(int*, double*) { return 0; }
void ZRV2_equal_der_d_node::reset_dimension_data(int a) { ZRV2_d_node::reset_dimension_data(a); }
int ZRV2_equal_der_d_node::get_value_out(double* out) {
  if (out != nullptr) *out = 0.0;
  return 0;
}
void ZRV2_equal_der_d_node::update_alignment() {}
int ZRV2_equal_der_d_node::compute_orientation_sense() { return 0; }
int ZRV2_equal_der_d_node::get_value_39() { return 0; }
bool ZRV2_equal_der_d_node::equal_derivative_residual(double, double, double, double) { return false; }
bool ZRV2_equal_der_d_node::same_help_point_on(ZRV2_d_node*, ZRV2_g_node*) { return false; }
void ZRV2_equal_der_d_node::take_help_point_from(ZRV2_equal_der_d_node*) {}
int ZRV2_equal_der_d_node::free_parameter_count(ZRV2_equal_der_d_node*) { return 0; }
bool ZRV2_equal_der_d_node::is_opposite() { return false; }
ZRV2_equal_derivative_d_node* ZRV2_equal_der_d_node::origin() const {
  return dynamic_cast<ZRV2_equal_derivative_d_node*>(origin_constraint);
}

void ZRV2_ig_tangent_point::compute_geometry(ZRV2_geometry*, ZRV2_solve_state*, int) {}

bool zrv2_expand_equal_derivatives(ZRV2_idimension_system*, ZRV2_d_node_list*) { return false; }
ZRV2_equal_der_d_node* zrv2_make_equal_derivative_member(ZRV2_g_node*, int, ZRV2_ap_node*, ZRV2_p_node*, ZRV2_g_node*,
                                                         ZRV2_node_list*, ZRV2_node_list*, ZRV2_d_node*) {
  return nullptr;
}
int zrv2_decide_equal_derivative_alignment(ZRV2_equal_derivative_d_node*) { return 0; }
ZRV2_g_node* zrv2_make_tangent_point(ZRV2_d_node*, ZRV2_node_list*, ZRV2_node_list*) { return nullptr; }
