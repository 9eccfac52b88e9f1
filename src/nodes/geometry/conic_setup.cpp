#include "nodes/geometry/conic_setup.h"

#include "evaluate/dimension_system.h"
#include "nodes/geometry/conic_g_node.h"

void zrv2_conic_setup(ZRV2_idimension_system* system) {
  if (system != nullptr) system->prepare_conics();
}

// PROVISIONAL: not built yet; conics stay as the list preparation left them.
int ZRV2_idimension_system::prepare_conics() { return counts.conics == 0 ? 0 : 1; }
void zrv2_prepare_conics_in_list(ZRV2_node_list*, ZRV2_node_list*, ZRV2_node_list*, int) {}
void zrv2_group_rigid_conics(ZRV2_node_list*, ZRV2_node_list*) {}
void zrv2_make_conic_sets(ZRV2_stack<ZRV2_conic_g_node>&, ZRV2_node_list*, ZRV2_node_list*, int) {}
bool zrv2_rho_equation_missing(ZRV2_g_node*, ZRV2_g_node*, double) { return true; }
ZRV2_g_node* zrv2_find_rigid_conic_by_identity(ZRV2_g_node*, ZRV2_h_node*, ZRV2_g_node_filter*) { return nullptr; }
ZRV2_g_node* zrv2_find_scalable_conic_by_identity(ZRV2_g_node*, ZRV2_h_node*, ZRV2_g_node_filter*) { return nullptr; }
ZRV2_d_node* ZRV2_g_node::add_help_point_coincidence(ZRV2_g_node*, ZRV2_g_node*, double, ZRV2_node_list*) {
  return nullptr;
}
void ZRV2_conic_g_node::prepare_for_evaluation(ZRV2_node_list*, ZRV2_node_list*, int) {}
void ZRV2_conic_g_node::add_end_coincidences(ZRV2_node_list*) {}
void ZRV2_conic_g_node::add_control_point_coincidence(int, double, ZRV2_node_list*) {}
void ZRV2_conic_g_node::propagate_dependences(ZRV2_node_list*) {}
void ZRV2_conic_g_node::set_control_point_node(int, ZRV2_g_node*) {}
void ZRV2_conic_g_node::release_held_derivative_equalities() {}
void ZRV2_conic_g_node::add_rho_equation(ZRV2_conic_g_node*) {}
void ZRV2_conic_g_node::sync_control_points_in_set() {}
int ZRV2_conic_g_node::count_identified_control_points(ZRV2_conic_g_node*) { return 0; }
