#pragma once
// Automatic constraining and dimensioning, deduction, constraint balance, checks, chirality, the debug dump.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
class ZRV2_d_node;

// Request of ZRV_autoconstrain2; read only. Each node array is a pointer followed by its count; a
// null pointer or a count of 0 or less is an empty array.
struct ZRV_autocon_data {
  int version;  // ZRV_AUTOCON_VERSION_*
  double linear_tolerance;
  double angular_tolerance;
  int kind_mask;            // constraint kinds to propose (1 IDENTICAL ... 512 EQUAL_DISTANCE)
  ZRV2_g_node** g_nodes_1;  // the geometries to constrain
  int n_g_nodes_1;
  ZRV2_g_node** g_nodes_2;
  int n_g_nodes_2;
  ZRV2_g_node** g_nodes_3;
  int n_g_nodes_3;
  ZRV2_g_node** g_nodes_4;  // symmetry axes
  int n_g_nodes_4;
  ZRV2_g_node** g_nodes_5;
  int n_g_nodes_5;
  ZRV2_g_node** g_nodes_6;  // equal-distance references
  int n_g_nodes_6;
  int solving_mode;    // ZRV_*_SOLVE
  int check_movement;  // ZRV_AUTOCON_CHECK_MOVEMENT_*; 1 switches the check on
  double movement_limit_1;
  double movement_limit_2;
};

// ---- Automatic constraining, dimensioning, deduction, balance ----

// Proposes constraints through the automatic-constraint callbacks (standard solving mode, no movement
// check). ZRV_AUTOCON_*; ZRV_AUTOCON_FAILED_HXB when an installed profile provider that handles
// evaluation refuses the analysis, or when an array names a node of another dimension system. A null
// handle answers ZRV_AUTOCON_FAILED_HXB. ZRV_AUTOCON_ABORTED also when the call spent its bounded
// amount of trial work (large models with a wide tolerance): the proposals made before the stop stand.
ZRV_EXPORT int ZRV_autoconstrain(ZRV_dimension_system* system, double linear_tolerance, double angular_tolerance,
                                 int kind_mask, ZRV2_g_node** g_nodes_1, int n_g_nodes_1, ZRV2_g_node** g_nodes_2,
                                 int n_g_nodes_2, ZRV2_g_node** g_nodes_3, int n_g_nodes_3, ZRV2_g_node** g_nodes_4,
                                 int n_g_nodes_4, ZRV2_g_node** g_nodes_5, int n_g_nodes_5, ZRV2_g_node** g_nodes_6,
                                 int n_g_nodes_6);
// The same with the request record; a null record is refused with ZRV_AUTOCON_FAILED_HXB.
ZRV_EXPORT int ZRV_autoconstrain2(ZRV_dimension_system* system, const ZRV_autocon_data* data);
// Proposes dimensions through the automatic-dimension callbacks. ZRV_AUTODIM_*; a null handle
// answers ZRV_AUTODIM_NOT_EVALUATED; ZRV_AUTODIM_ABORTED also when the call spent its bounded amount of
// trial work, with the proposals made before the stop kept.
ZRV_EXPORT int ZRV_autodimension(ZRV_dimension_system* system);
// Records a mask that limits automatic dimensioning (`count` g_nodes in each array, `point` two
// doubles or null). A null array, or a count of 0 or less, is an empty array. A mask that names a node
// of another dimension system is not kept.
ZRV_EXPORT void ZRV_add_autodimension_mask(ZRV_dimension_system* system, int first_kind, int second_kind,
                                           int dimension_kind, int mask_kind, int count, ZRV2_g_node** first,
                                           ZRV2_g_node** second, const double* point, void* pointer);
// Deduce constraints of a public dimension type that the current geometry satisfies within the
// tolerances; each is reported through the deduced-constraint callbacks. The number found; 0 for a
// null handle, a null geometry or a geometry of another dimension system.
ZRV_EXPORT int ZRV_deduce_constraints0(ZRV_dimension_system* system, double linear_tolerance, double angular_tolerance,
                                       int type);
ZRV_EXPORT int ZRV_deduce_constraints1(ZRV_dimension_system* system, double linear_tolerance, double angular_tolerance,
                                       int type, ZRV2_g_node* g1);
ZRV_EXPORT int ZRV_deduce_constraints2(ZRV_dimension_system* system, double linear_tolerance, double angular_tolerance,
                                       int type, ZRV2_g_node* g1, ZRV2_g_node* g2);
ZRV_EXPORT int ZRV_deduce_constraints3(ZRV_dimension_system* system, double linear_tolerance, double angular_tolerance,
                                       int type, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3);
ZRV_EXPORT int ZRV_deduce_constraints4(ZRV_dimension_system* system, double linear_tolerance, double angular_tolerance,
                                       int type, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4);
// Freedoms of the geometry, freedoms the constraints take away and the total freedom count, summed
// over the partitions. ZRV_CONSBAL_SUCCEEDED; ZRV_CONSBAL_ABORTED when the analysis was stopped (the
// outputs then hold the partial sums); ZRV_CONSBAL_FAILED_HXB when the profile provider refuses or an
// output pointer is null (the non-null outputs are then 0).
ZRV_EXPORT int ZRV_constraint_balance(ZRV_dimension_system* system, int* freedoms, int* constraints, int* total);

// ---- Checks, chirality, curve enquiries, the debug dump ----

// Whether the application dimension could be added between the geometries (g2-g4 may be null).
// ZRV_CHECK_*; ZRV_CHECK_UNKNOWN for a null handle, dimension or first geometry, and for a geometry of
// another dimension system (also for the two checks below).
ZRV_EXPORT int ZRV_check_dimension(ZRV_dimension_system* system, void* dimension, ZRV2_g_node* g1, ZRV2_g_node* g2,
                                   ZRV2_g_node* g3, ZRV2_g_node* g4);
// The same for a public dimension type.
ZRV_EXPORT int ZRV_check_type(ZRV_dimension_system* system, int type, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3,
                              ZRV2_g_node* g4);
// The same for a distance along the direction (two doubles, may be null).
ZRV_EXPORT int ZRV_check_directed(ZRV_dimension_system* system, ZRV2_g_node* g1, ZRV2_g_node* g2,
                                  const double* direction);
// ZRV_CHIRALITY_*; ZRV_CHIRALITY_UNKNOWN for a null handle or dimension.
ZRV_EXPORT int ZRV_change_chirality(ZRV_dimension_system* system, ZRV2_d_node* dimension, ZRV2_g_node* g1,
                                    ZRV2_g_node* g2);
// TRUE with the winding angle of an arc-length dimension written; FALSE (nothing written) otherwise.
ZRV_EXPORT int ZRV_enquire_winding_angle(ZRV_dimension_system* system, ZRV2_d_node* dimension, double* angle);
// Non-zero when the help parameter of geometry g (of the pair g, g2) of an equal-distance dimension
// was written; 0 otherwise, with nothing written.
ZRV_EXPORT int ZRV_equal_distance_help_parameter(ZRV_dimension_system* system, ZRV2_g_node* g, ZRV2_g_node* g2,
                                                 ZRV2_d_node* dimension, double* parameter);
// The help point of geometry g (of the pair g, g2) of an equal-distance dimension; nothing is written
// for other dimensions.
ZRV_EXPORT void ZRV_equal_distance_help_point(ZRV_dimension_system* system, ZRV2_g_node* g, ZRV2_g_node* g2,
                                              ZRV2_d_node* dimension, double* point);
// Writes the model dump into the named file; with `flush` not 0 the file is flushed after every
// record. TRUE when the dump was written completely; FALSE for a null handle or file name.
ZRV_EXPORT int ZRV_debug_xmit(ZRV_dimension_system* system, const char* file_name, int level, int flush);
