#pragma once
// Satisfaction checks at a resolution chosen by the application.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
class ZRV2_d_node;
class ZRV2_e_node;
class ZRV2_r_node;

// Whether the geometry as it stands satisfies every dimension, radius and equation of the model at
// the linear resolution `resolution` (angular resolution resolution / size). Constraints held by
// rigid geometry are tested only when check_between_rigid is nonzero. Nodes found not satisfied, off
// at their help points or of an unsupported type are reported through the satisfied-status
// callbacks. Answers a ZRV_SS_* status; ZRV_SS_NOT_CHECKED for a null handle.
ZRV_EXPORT int ZRV_model_satisfied(ZRV_dimension_system* system, int check_between_rigid, double resolution,
                                   double size);
// The same for one node, without reports; ZRV_SS_NOT_CHECKED for a null handle or node.
ZRV_EXPORT int ZRV_satisfied_d(ZRV_dimension_system* system, ZRV2_d_node* node, double resolution, double size);
ZRV_EXPORT int ZRV_satisfied_e(ZRV_dimension_system* system, ZRV2_e_node* node, double resolution, double size);
ZRV_EXPORT int ZRV_satisfied_r(ZRV_dimension_system* system, ZRV2_r_node* node, double resolution, double size);
