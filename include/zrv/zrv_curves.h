#pragma once
// Spline and conic data: adding, enquiring, replacing, updating, transforming and evaluating curves.
//
// The two data records belong to the application. Their mask says which fields are filled (ZRV_BS_* or
// ZRV_CONIC_* bits); the solver writes the error mask, naming the fields it found missing or invalid.
// Arrays are borrowed for the duration of a call and sized by the counts the record implies.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;

/* The spline data record. Fields in the order of their mask bits. */
typedef struct ZRV_spline_data {
  unsigned mask;        /* ZRV_BS_* bits of the fields filled */
  unsigned bad_mask;    /* written by the solver: ZRV_BS_* bits of missing or invalid fields */
  int rigidity;         /* ZRV_BS_RIGIDITY_* */
  int periodicity;      /* ZRV_BS_PERIODICITY_* */
  int rationality;      /* ZRV_BS_RATIONALITY_* */
  int dependence;       /* ZRV_BS_DEPENDENCE_* */
  int solving_mode;     /* ZRV_BS_SOLVING_MODE_* */
  int parameterisation; /* ZRV_BS_PARAMETERISATION_* */
  int degree;
  double* knots;                /* degree + control points + 1 */
  int cp_n;                     /* number of control points */
  ZRV2_g_node** cp_g_nodes;     /* one per control point; entries may be null */
  double* cp_vectors;           /* x, y per control point */
  double* cp_weights;           /* one per control point */
  int* cp_freedoms;             /* ZRV_BS_CP_FREEDOM_*, one per control point */
  int interp_n;                 /* number of interpolation conditions */
  ZRV2_g_node** interp_g_nodes; /* one per condition (used by ZRV_BS_ITYPE_G_COI conditions) */
  ZRV2_g_node** interp_v_nodes; /* two variable nodes per condition; entries may be null */
  double* interp_vectors;       /* x, y per condition */
  double* interp_parameters;    /* one per condition, one more for a periodic spline */
  int* interp_types;            /* ZRV_BS_ITYPE_*, one per condition */
  double* interp_weights;       /* one per condition */
  int* interp_durations;        /* ZRV_BS_IDURATION_*, one per condition */
  int* interp_statuses;         /* ZRV_BS_ISTATUS_*, one per condition */
  int interp_con_bal;           /* constraint-balance value */
  int* interp_d_statuses;       /* dimension statuses, one per condition */
  double* scale_direction;      /* two doubles: the scaling direction of a uni-scalable spline */
} ZRV_spline_data;

/* The conic data record. Fields in the order of their mask bits. A conic has three control points. */
typedef struct ZRV_conic_data {
  unsigned mask;     /* ZRV_CONIC_* bits of the fields filled */
  unsigned bad_mask; /* written by the solver: ZRV_CONIC_* bits of missing or invalid fields */
  int type;          /* ZRV_CONIC_TYPE_* */
  int shape;         /* ZRV_CONIC_SHAPE_* */
  int rigidity;      /* ZRV_CONIC_RIGIDITY_* */
  double rho;
  int cp_n;                 /* number of control points */
  ZRV2_g_node** cp_g_nodes; /* POINT geometry nodes, one per control point */
  double* cp_vectors;       /* x, y per control point */
  double axis_direction[2];
  double eccentricity;
  double near_vertex[2];
  double near_focus[2];
} ZRV_conic_data;

/* Additions. The status (may be null) receives a ZRV_BS_STATUS_* or ZRV_CONIC_STATUS_* code; the new
   node, or null when the record was refused. The spline record's mask is the same afterwards as
   before. A null handle answers null and writes no status. */
ZRV_EXPORT ZRV2_g_node* ZRV_add_spline_g(ZRV_dimension_system* system, void* g, ZRV_spline_data* data, int* status);
ZRV_EXPORT ZRV2_g_node* ZRV_add_conic_g(ZRV_dimension_system* system, void* g, ZRV_conic_data* data, int* status);

/* Spline functions: ZRV_BS_STATUS_* results; a null handle answers ZRV_BS_STATUS_BAD_DATA. */
ZRV_EXPORT int ZRV_enquire_spline(ZRV_dimension_system* system, ZRV2_g_node* spline, ZRV_spline_data* data);
ZRV_EXPORT int ZRV_replace_spline(ZRV_dimension_system* system, ZRV2_g_node* spline, ZRV_spline_data* data);
ZRV_EXPORT int ZRV_update_spline(ZRV_dimension_system* system, ZRV2_g_node* spline, ZRV_spline_data* data);
/* Nine doubles, a 3 x 3 homogeneous matrix row by row. */
ZRV_EXPORT int ZRV_transform_spline(ZRV_dimension_system* system, ZRV2_g_node* spline, double transform[3][3]);
/* Position and the first `derivatives` derivatives at the parameter from the side (ZRV_DS_*) as (x, y)
   pairs: 2 x (derivatives + 1) doubles. A negative count or a null array is refused (BAD_DATA). */
ZRV_EXPORT int ZRV_spline_evaluator(ZRV_dimension_system* system, ZRV2_g_node* spline, double parameter,
                                    int derivatives, int side, double* points);
/* The parameters where the spline is discontinuous at the level (1 to degree - 1); `count` and
   `parameters` may be null. */
ZRV_EXPORT int ZRV_spline_discontinuities(ZRV_dimension_system* system, ZRV2_g_node* spline, int level, int* count,
                                          double* parameters);
/* The parameter range, end extensions included. */
ZRV_EXPORT int ZRV_spline_parameter_limits(ZRV_dimension_system* system, ZRV2_g_node* spline, double* lower,
                                           double* upper);

/* Conic functions: ZRV_CONIC_STATUS_* results; a null handle answers ZRV_CONIC_STATUS_BAD_DATA. */
ZRV_EXPORT int ZRV_enquire_conic(ZRV_dimension_system* system, ZRV2_g_node* conic, ZRV_conic_data* data);
ZRV_EXPORT int ZRV_update_conic(ZRV_dimension_system* system, ZRV2_g_node* conic, ZRV_conic_data* data);
ZRV_EXPORT int ZRV_transform_conic(ZRV_dimension_system* system, ZRV2_g_node* conic, double transform[3][3]);
/* The point and `derivatives` derivatives at the parameter: 2 x (derivatives + 1) doubles. A negative
   count or a null array is refused (BAD_DATA). */
ZRV_EXPORT int ZRV_conic_evaluator(ZRV_dimension_system* system, ZRV2_g_node* conic, double parameter, int derivatives,
                                   double* values);

/* Re-reads a parametric curve's end extensions: ZRV_PARA_EXT_UPDATE_* bits, 0 on success; a null handle
   or node answers ZRV_PARA_EXT_UPDATE_ERROR. */
ZRV_EXPORT int ZRV_update_extensions(ZRV_dimension_system* system, ZRV2_g_node* curve);
