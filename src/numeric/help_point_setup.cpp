#include "numeric/help_point_setup.h"

#include "geometry/curves/curve_measure.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_predicates.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/parametric_row.h"
#include "numeric/row_help_parameter.h"

namespace {
constexpr int kReferenceKindFrame = kReferenceFrameLike;  // ellipses and curves

// A free-form curve touching a line starts where its tangent runs along the line, searched from the
// start the dimension gives it (its help point, or the curve's lower end when none was placed). From
// a start far from that point the touch parameter and the curve's other variables can settle where
// the tangency's Jacobian is singular, held inside the curve's range, and never reach the touching
// point. (The half-turn test of an ellipse start means nothing for these curves.)
void start_along_line(ZRV2_row_help_parameter& r, ZRV2_geometry* line) {
  ZRV2_geometry* const curve = r.curve;
  if (r.fixed != 0 || curve == nullptr || line == nullptr || line->kind() != LINE) return;
  if (!zrv2_kinds::is_free_form_kind(curve->kind())) return;
  // The line as the model holds it, read at phase 0 as the dimension's own start does.
  ZRV2_vector_2d p, d;
  const auto read = [&]() {
    line->line_point(p, 1);
    line->line_direction(d, 1);
  };
  if (line->solve_state != nullptr) {
    ZRV2_scoped_phase phase(0, line->solve_state, 1);
    read();
  } else {
    read();
  }
  double t = r.parameter;
  if (zrv2_solve_parallel_point(p, d, curve, r.parameter, t)) r.parameter = t;
}

}  // namespace

void zrv2_help_point_setup(ZRV2_d_node* d, ZRV2_subdiagram* owner, ZRV2_derivative_context* c0,
                           ZRV2_derivative_context* c1, ZRV2_row_help_parameter& r0, ZRV2_row_help_parameter& r1) {
  if (d == nullptr) return;
  ZRV2_dimension_data* const data = d->dimension_data();
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter& r = end == 0 ? r0 : r1;
    ZRV2_g_node* const g = end == 0 ? d->first_end_node() : d->second_end_node();
    r.curve = g != nullptr ? g->geometry_object() : nullptr;
    ZRV2_ap_node* const link =
        end == 0 ? static_cast<ZRV2_ap_node*>(d->first_link()) : static_cast<ZRV2_ap_node*>(d->second_link());
    r.fix_at_limit = static_cast<std::uint32_t>(zrv2_help_parameter_fix_at_limit(link, owner));
    if (data != nullptr && r.curve != nullptr) {
      r.no_wrap = static_cast<std::uint32_t>(data->help_parameter_flag_on(r.curve));
      r.side_code = static_cast<std::uint32_t>(zrv2_dimension_side_state(data, r.curve));
    }
    r.fixed = g == nullptr || zrv2_is_curve_node(g) == 0 ? 1 : 0;
  }
  if (r0.curve != nullptr && r1.curve != nullptr && c0 != nullptr && c1 != nullptr) {
    double t0 = 0.0, t1 = 0.0;
    c0->initial_help_parameters(*c1, data, t0, &t1);
    r0.parameter = t0;
    r1.parameter = t1;
    if (d->kind == TANGENT) {
      start_along_line(r0, r1.curve);
      start_along_line(r1, r0.curve);
    }
  }
}

void zrv2_help_point_normal_switches(int end, ZRV2_geometry* g0, ZRV2_geometry* g1, int second_released,
                                     int both_conditions, int other_held_open, int& parallel, int& other_open) {
  other_open = other_held_open != 0 ? 1 : 0;
  if (end == 0) {
    parallel = second_released != 0 ? 1 : 0;
    return;
  }
  const bool both_frames = g0 != nullptr && g1 != nullptr && g0->reference_kind() == kReferenceKindFrame &&
                           g1->reference_kind() == kReferenceKindFrame;
  parallel = both_conditions != 0 || both_frames ? 1 : 0;
}
