/*
 * Computes the rows of a constraint whose ends carry help points, once as derivatives per freedom
 * and once as residuals. The four entry points share no state: each builds its own frame with
 * set_up, which prepares both ends' contexts, then the help-parameter records, then the curve
 * points, because a later step takes what an earlier one filled in. The numeric kernels write
 * their derivatives into the contexts, and copy_out carries them to the caller. Without a usable
 * frame the derivative functions return false and the residual functions 0.0.
 */
#include "debug/foa_help_point_rows.h"

#include "debug/foa_freedom_node.h"
#include "debug/foa_processor.h"
#include "foundation/newton/bound.h"
#include "geometry/curves/curve_row_terms.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/help_parameter_bounds.h"
#include "numeric/help_point_setup.h"
#include "numeric/parametric_kernels.h"
#include "numeric/parametric_row.h"
#include "numeric/row_help_parameter.h"

namespace {

constexpr int kSenseAlignment = 2;  // zrv2_d_node_sense: the stored alignment, as the parametric row reads it

// Both ends' contexts prepared for the analysis (rotations as lengths on the rotation radius), the
// help-parameter records and the curve points at their parameters.
struct help_point_frame {
  // Index 0 is the constraint's first end and 1 its second in all three arrays, so `end` and `1 -
  // end` select matching entries.
  ZRV2_derivative_context c[2];
  ZRV2_row_help_parameter r[2];
  ZRV2_curve_point e[2];
  ZRV2_dimension_data* data = nullptr;
};

// Both ends must have geometry before zrv2_help_point_setup runs, as it takes the two contexts
// together. On false the frame may be half filled, so callers leave without reading it.
bool set_up(ZRV2_d_node* d, ZRV2_foa_processor* processor, help_point_frame& f) {
  if (d == nullptr || processor == nullptr) return false;
  ZRV2_g_node* const nodes[2] = {d->first_end_node(), d->second_end_node()};
  for (int k = 0; k < 2; ++k) {
    ZRV2_geometry* const geometry = nodes[k] != nullptr ? nodes[k]->geometry_object() : nullptr;
    if (geometry == nullptr) return false;
    f.c[k].geometry = geometry;
    f.c[k].prepare_for_analysis();
    f.c[k].length_scale = processor->rotation_radius;
  }
  f.data = d->dimension_data();
  zrv2_help_point_setup(d, nullptr, &f.c[0], &f.c[1], f.r[0], f.r[1]);
  for (int k = 0; k < 2; ++k) zrv2_help_parameter_evaluate(f.r[k], f.e[k]);
  return true;
}

void copy_out(const ZRV2_derivative_context& c, ZRV2_foa_derivatives& out) {
  out.clear();
  for (int i = 0; i < kDerivativeContextFreedoms && i < 6; ++i) out.entry[i] = c.derivatives[i];
  out.help_parameter = c.parameter_derivative;
}

}  // namespace

bool zrv2_foa_help_point_derivatives(ZRV2_d_node* d, int equation, ZRV2_foa_processor* processor,
                                     ZRV2_foa_derivatives& first, ZRV2_foa_derivatives& second) {
  if (equation != 0) return false;
  help_point_frame f;
  if (!set_up(d, processor, f)) return false;
  f.c[0].parametric_derivatives(f.c[1], f.e[0], f.e[1], &f.r[0], &f.r[1], zrv2_d_node_sense(d, kSenseAlignment), f.data,
                                nullptr, nullptr);
  copy_out(f.c[0], first);
  copy_out(f.c[1], second);
  return true;
}

bool zrv2_foa_help_point_condition_derivatives(ZRV2_d_node* d, int end, int both_conditions,
                                               ZRV2_foa_processor* processor, ZRV2_foa_derivatives& first,
                                               ZRV2_foa_derivatives& second) {
  if (end != 0 && end != 1) return false;
  help_point_frame f;
  if (!set_up(d, processor, f)) return false;
  const int other = 1 - end;
  // Cleared here because the corner branch returns without copy_out: only the held end's help
  // parameter gets an entry, and the other end keeps its cleared values.
  first.clear();
  second.clear();
  if (zrv2_record_held_open(&f.r[end], f.data, f.r[end].curve)) {
    // Held at a corner: the row only holds the parameter where it is.
    ZRV2_foa_derivatives& own = end == 0 ? first : second;
    own.help_parameter = own.parameter_scale;
    return true;
  }
  int parallel = 0;
  int other_open = 0;
  zrv2_help_point_normal_switches(end, f.r[0].curve, f.r[1].curve, 0, both_conditions,
                                  zrv2_record_held_open(&f.r[other], f.data, f.r[other].curve) ? 1 : 0, parallel,
                                  other_open);
  // The kernel gets the ends by role, but the contexts keep their index. For end 1 it is passed
  // c[1] and then c[0], and `first` still receives c[0] below.
  zrv2_curve_pair_distance_rows(f.c[end], f.c[other], f.e[end], f.e[other], parallel, 0, other_open, nullptr, nullptr,
                                f.data, nullptr);
  copy_out(f.c[0], first);
  copy_out(f.c[1], second);
  return true;
}

double zrv2_foa_help_point_residual(ZRV2_d_node* d, ZRV2_foa_processor* processor) {
  help_point_frame f;
  if (!set_up(d, processor, f)) return 0.0;
  double target = 0.0;
  const double measured = zrv2_parametric_main_measure(d, f.e[0], f.e[1], &f.r[0], &f.r[1], 0, &target);
  return measured - target;
}

double zrv2_foa_help_point_condition_residual(ZRV2_d_node* d, int end, int both_conditions,
                                              ZRV2_foa_processor* processor) {
  if (end != 0 && end != 1) return 0.0;
  help_point_frame f;
  if (!set_up(d, processor, f)) return 0.0;
  // Same corner test and, below, same switches as in the derivative function; a change to one must
  // be made in both, or residual and derivatives would describe different rows.
  if (zrv2_record_held_open(&f.r[end], f.data, f.r[end].curve)) return 0.0;
  const int other = 1 - end;
  int parallel = 0;
  int other_open = 0;
  zrv2_help_point_normal_switches(end, f.r[0].curve, f.r[1].curve, 0, both_conditions,
                                  zrv2_record_held_open(&f.r[other], f.data, f.r[other].curve) ? 1 : 0, parallel,
                                  other_open);
  return zrv2_curve_pair_angle_residual(f.c[other].geometry, f.e[end], f.e[other], parallel, 0, other_open, f.data);
}
