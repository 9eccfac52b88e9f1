#pragma once
// Moving geometry in the standard ways the solver's passes need: onto another geometry (members of
// ZRV2_geometry), by the increments of a Newton step, by the map of an affine or scalable set; plus
// the small services that feed the callbacks (status reports, geometry identification, parameter
// conversion for profile-owned curves) and the bounding box of a geometry. Every move edits the
// record of the current solve phase; none touches own data.

#include "foundation/values/box_2d.h"

class ZRV2_geometry;
class ZRV2_geometry_base;
class ZRV2_manager_globals;
class ZRV2_dimension_data;
class ZRV2_transform_2d;
struct ZRV2_derivative_context;
struct ZRV2_affine_map;
struct ZRV2_scale_record;

// The rigid transform putting the geometry onto g; with a third geometry t the motion must also
// carry t onto t2. Answers whether the placement fits (1) or not (0).
int zrv2_coincidence_transform(ZRV2_transform_2d& out, ZRV2_geometry* geometry, ZRV2_geometry* target,
                               ZRV2_geometry* third, ZRV2_geometry* third_target, int flag);

// Applies the n increments p of one numerical step to the context's geometry. Increments the
// geometry's kind reads beyond n are taken as absent; null input does nothing.
void zrv2_apply_geometry_increment(ZRV2_derivative_context* context, const double* p, int n);

// The map of an affine-set search applied to a point or line; other kinds do not move.
void zrv2_apply_affine_map(const ZRV2_affine_map& map, ZRV2_geometry* geometry, int move);
// The uniform scaling of a scalable-set search: the reference point moves, sizes scale by kind.
void zrv2_apply_scaling_map(const ZRV2_scale_record& map, ZRV2_geometry* geometry, int move);

// Status reports to the application (nothing for equal codes or without an application handle).
void zrv2_report_g_status_change(int old_status, int new_status, ZRV2_geometry* geometry);
void zrv2_report_underdefined_status_change(int old_flags, int new_flags, ZRV2_geometry* geometry);
// 0 for a word of 0 or below; otherwise the word restricted to bits 0-19.
int zrv2_underdefined_bits(int word);
void zrv2_report_p_status_change(int old_status, int new_status, void* parameter_node, int flag,
                                 ZRV2_manager_globals* context);
// The public geometry type of an application pointer; 19 (NOT_GEOMETRY) for null.
int zrv2_identify_geometry_or_none(void* application_geometry, ZRV2_manager_globals* context, int flag);

// A help parameter converted from (in) or to (out) the profile component's parametrisation when the
// geometry is profile-owned and a provider is installed; otherwise unchanged.
double zrv2_profile_parameter_in(ZRV2_dimension_data* dimension, ZRV2_geometry* geometry, double value);
double zrv2_profile_parameter_out(ZRV2_dimension_data* dimension, ZRV2_geometry* geometry, double value);

// Adds the geometry's transformed extent to the box.
void zrv2_extend_box_by_geometry(ZRV2_geometry* geometry, ZRV2_box_2d& box, int flag);
// Any geometry object: a number (variable) adds (v, v) and (-v, -v) with v its current value.
void zrv2_extend_box_by_geometry(ZRV2_geometry_base* geometry, ZRV2_box_2d& box, int flag);
