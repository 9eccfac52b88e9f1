// Temporary bodies of the point and line position rules that prune by positions calls, until those
// rules are merged: none recognises a configuration.

#include "geometry/objects/point_line_circle.h"
#include "prune/position_point_line_rules.h"

// PROVISIONAL: built by the tangency-normal rules
zrv2_centre_normals::zrv2_centre_normals(ZRV2_manager_globals* kit, ZRV2_g_node_list* geometry_list) : context(kit), list(geometry_list) {}
// PROVISIONAL: built by the tangency-normal rules
zrv2_centre_normals::~zrv2_centre_normals() = default;
// PROVISIONAL: built by the tangency-normal rules
void zrv2_centre_normals::release_geometries() { first_normal.reset(); centre.reset(); state = 0; }
// PROVISIONAL: built by the tangency-normal rules
void zrv2_prune_tangency_normals(zrv2_centre_normals&) {}
// PROVISIONAL: built by the pattern-centre rules
void zrv2_place_circular_pattern_centres(ZRV2_g_node_list*, ZRV2_known_record*) {}
// PROVISIONAL: built by the dependent-curve rules
void zrv2_refresh_dependent_curves(ZRV2_g_node_list*, ZRV2_stack<ZRV2_g_node>&, ZRV2_manager_globals*, ZRV2_model_statistics*) {}
// PROVISIONAL: built by the point position rules
void zrv2_point_rule_mirrored_circle_contact(ZRV2_g_node*) {}
// PROVISIONAL: built by the point position rules
void zrv2_point_rule_equal_distances_about_axis(ZRV2_g_node*) {}
// PROVISIONAL: built by the point position rules
void zrv2_point_rule_tangent_circles_on_centre_line(ZRV2_g_node*) {}
// PROVISIONAL: built by the line position rules
void zrv2_line_rule_mirror_axis_point(ZRV2_g_node*) {}
// PROVISIONAL: built by the line position rules
void zrv2_line_rule_mirrored_point_on_mirror_line(ZRV2_g_node*) {}
// PROVISIONAL: built by the line position rules
void zrv2_line_rule_parallel_tangents(ZRV2_g_node*) {}
// PROVISIONAL: built by the line position rules
void zrv2_line_rule_axis_through_point(ZRV2_g_node*) {}
// PROVISIONAL: built by the line position rules
void zrv2_line_rule_pattern_spline_contacts(ZRV2_g_node*) {}
// PROVISIONAL: built by the line position rules
void zrv2_line_rule_relative_transform_pair(ZRV2_g_node*) {}
// PROVISIONAL: built by the line position rules
void zrv2_line_rule_relative_transform_images(ZRV2_g_node*) {}
