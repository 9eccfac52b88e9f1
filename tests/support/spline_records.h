// The record of a plain spline for ZRV_add_spline_g: non-periodic and non-rational, of the given
// rigidity, degree and control points (x, y pairs), with its knots. The record borrows both arrays.
#pragma once

#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

inline ZRV_spline_data plain_spline_record(int rigidity, int degree, int cp_n, double* xy, double* knots) {
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_RATIONALITY |
           ZRV_BS_KNOT_VECTOR;
  r.rigidity = rigidity;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  r.degree = degree;
  r.cp_n = cp_n;
  r.cp_vectors = xy;
  r.knots = knots;
  return r;
}

// The same over control-point nodes (one per control point) in place of control vectors.
inline ZRV_spline_data spline_record_over_nodes(int rigidity, int degree, int cp_n, ZRV2_g_node** nodes,
                                                double* knots) {
  ZRV_spline_data r = plain_spline_record(rigidity, degree, cp_n, nullptr, knots);
  r.mask = (r.mask & ~static_cast<unsigned>(ZRV_BS_CP_VECTORS)) | ZRV_BS_CP_G_NODES;
  r.cp_g_nodes = nodes;
  return r;
}

// The record of a flexible, non-periodic spline of the given degree through n conditions (targets as
// x, y pairs, their parameters and types), its control structure derived from them. The record
// borrows the three arrays.
inline ZRV_spline_data interpolated_spline_record(int degree, int n, double* vectors, double* parameters, int* types) {
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS |
           ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE;
  r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.dependence = ZRV_BS_DEPENDENCE_INTERP;
  r.degree = degree;
  r.interp_n = n;
  r.interp_vectors = vectors;
  r.interp_parameters = parameters;
  r.interp_types = types;
  return r;
}

// The record of a Bezier conic of the given rigidity and rho over three control-point nodes. The
// record borrows the array.
inline ZRV_conic_data bezier_conic_record(int rigidity, double rho, ZRV2_g_node** nodes) {
  ZRV_conic_data r{};
  r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_G_NODES;
  r.type = ZRV_CONIC_TYPE_BEZIER;
  r.rigidity = rigidity;
  r.rho = rho;
  r.cp_n = 3;
  r.cp_g_nodes = nodes;
  return r;
}

}  // namespace zrv_test
