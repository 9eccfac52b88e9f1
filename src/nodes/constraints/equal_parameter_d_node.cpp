// Equal-parameter constraints and their group members.

#include "nodes/constraints/equal_parameter_d_node.h"

#include <memory>

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

// PROVISIONAL: not built yet. The constructors make the plain d_nodes; the operations answer as the
// base does.

ZRV2_equal_parameter_d_node::ZRV2_equal_parameter_d_node(ZRV2_p_node* a, ZRV2_p_node* b, ZRV2_node_list* list,
                                                         void* application_pointer)
    : ZRV2_d_node(nullptr, a->owner_g_node(), zrv2_far_g_node(a), list, EQUAL_PARAMETER, nullptr, 0),
      second_curve(b->owner_g_node()),
      second_far_end(zrv2_far_g_node(b)),
      first_help_parameter(a),
      second_help_parameter(b) {
  set_application_pointer(application_pointer);
}
ZRV2_equal_parameter_d_node::~ZRV2_equal_parameter_d_node() = default;
void ZRV2_equal_parameter_d_node::erase() { ZRV2_d_node::erase(); }
int ZRV2_equal_parameter_d_node::combined_public_status(int value) { return ZRV2_d_node::combined_public_status(value); }
void ZRV2_equal_parameter_d_node::reattach_ends() { ZRV2_d_node::reattach_ends(); }
void ZRV2_equal_parameter_d_node::collect_partition_nodes(ZRV2_partition_collector* collector) {
  ZRV2_d_node::collect_partition_nodes(collector);
}
ZRV2_node* ZRV2_equal_parameter_d_node::get_equal_parameter_node_1() { return first_help_parameter; }
ZRV2_node* ZRV2_equal_parameter_d_node::get_equal_parameter_node_2() { return second_help_parameter; }
bool ZRV2_equal_parameter_d_node::is_between_rigid() { return ZRV2_d_node::is_between_rigid(); }
ZRV2_g_node* ZRV2_equal_parameter_d_node::get_equal_group_owner() { return nullptr; }
void ZRV2_equal_parameter_d_node::replace_end(ZRV2_g_node* old_end, ZRV2_g_node* new_end) {
  ZRV2_d_node::replace_end(old_end, new_end);
}
int ZRV2_equal_parameter_d_node::equal_parameter_solving_class() { return 3; }
int ZRV2_equal_parameter_d_node::count_dependencies(int, ZRV2_g_node**) { return 0; }
int ZRV2_equal_parameter_d_node::list_dependency_geometries(int, ZRV2_p_node**) { return 0; }
int ZRV2_equal_parameter_d_node::merge_into_group(ZRV2_node_list*, ZRV2_node_list*) { return 0; }

ZRV2_equal_para_d_node::ZRV2_equal_para_d_node(ZRV2_g_node* curve, ZRV2_g_node* far_end, ZRV2_p_node* help_parameter_,
                                               ZRV2_equal_para*, ZRV2_node_list* list, ZRV2_d_node*)
    : ZRV2_d_node(nullptr, curve, far_end, list, PARAMETER_VALUE, nullptr, 0), help_parameter(help_parameter_) {}
ZRV2_equal_para_d_node::~ZRV2_equal_para_d_node() = default;
int ZRV2_equal_para_d_node::release_with_status(int status) { return ZRV2_d_node::release_with_status(status); }
void ZRV2_equal_para_d_node::create_foa_data() { ZRV2_d_node::create_foa_data(); }
int ZRV2_equal_para_d_node::target_value(int*, double*) { return 0; }
ZRV2_node* ZRV2_equal_para_d_node::get_equal_para_node() { return help_parameter; }
void ZRV2_equal_para_d_node::equal_para_mark_unresolved() { mark_unresolved(); }

ZRV2_equal_para_d_node* zrv2_attach_to_equal_para_group(ZRV2_g_node*, ZRV2_g_node*, ZRV2_p_node*, ZRV2_equal_para*,
                                                        ZRV2_node_list*, ZRV2_d_node*) {
  return nullptr;
}

// PROVISIONAL: the member list of equality groups belongs to the group nodes, which are not built;
// no member is collected.
void zrv2_collect_group_members(ZRV2_g_node*, ZRV2_stack<ZRV2_d_node>&) {}
ZRV2_d_node* zrv2_new_constraint_at_parameter(int kind, ZRV2_g_node* curve, ZRV2_g_node* other, double t,
                                              ZRV2_node_list* list) {
  ZRV2_geometry* const geometry = curve != nullptr ? curve->geometry_object() : nullptr;
  if (geometry == nullptr || other == nullptr || list == nullptr) return nullptr;
  std::unique_ptr<ZRV2_help_point> help = ZRV2_help_point::construct_on_geometry(geometry, 1, curve->context);
  if (help == nullptr) return nullptr;
  help->set_parameter(t);
  auto holder = std::make_unique<ZRV2_help_point_dimension>(kind);
  holder->set_help_point_a(help.release(), geometry);
  auto* const d = new ZRV2_d_node(holder.release(), curve, other, list, kind, nullptr, 0);
  d->reset_for_evaluation(0);
  return d;
}
