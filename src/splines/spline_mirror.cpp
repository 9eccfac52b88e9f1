#include "splines/spline_mirror.h"

#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "splines/ic_node.h"
#include "splines/spline_definition.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

bool is_derivative_type(int type) {
  switch (type) {
    case ZRV_BS_ITYPE_DERIV1:
    case ZRV_BS_ITYPE_DERIV2:
    case ZRV_BS_ITYPE_CURVATURE:
    case ZRV_BS_ITYPE_DERIV1_DIR:
    case ZRV_BS_ITYPE_DERIV1_LEN:
      return true;
    default:
      return false;
  }
}

// The target of the source's condition as the partner's condition must hold it: vectors mirrored
// about the axis's direction, lengths kept, curvatures negated (a reflection turns the other way).
ZRV2_vector_2d mirrored_target(ZRV2_ic_node* source, ZRV2_geometry* axis, const ZRV2_solve_state* state) {
  ZRV2_vector_2d v;
  source->position(v, state);
  switch (source->type()) {
    case ZRV_BS_ITYPE_DERIV1:
    case ZRV_BS_ITYPE_DERIV2:
    case ZRV_BS_ITYPE_DERIV1_DIR: {
      ZRV2_vector_2d m;
      zrv2_mirror_direction_about_line(m, v, axis);
      return m;
    }
    case ZRV_BS_ITYPE_CURVATURE:
      return ZRV2_vector_2d(-v.x, -v.y);
    default:
      return v;
  }
}

}  // namespace

ZRV2_spline_mirror_record zrv2_spline_mirror_record_of(ZRV2_d_node* spoke) {
  ZRV2_spline_mirror_record record;
  if (spoke == nullptr) return record;
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  ZRV2_g_node* const axis = spoke->star_end_forward();
  ZRV2_spline_g_node* const sa = a != nullptr ? zrv2_as_spline_node(a) : nullptr;
  ZRV2_spline_g_node* const sb = b != nullptr ? zrv2_as_spline_node(b) : nullptr;
  if (sa == nullptr || sb == nullptr || sa == sb || axis == nullptr || axis->kind() != kGKindLine) return record;
  record.source = sa;
  record.partner = sb;
  record.axis = axis;
  return record;
}

int zrv2_set_up_spline_mirror(const ZRV2_spline_mirror_record& record) {
  ZRV2_spline_g_node* const a = record.source;
  ZRV2_spline_g_node* const b = record.partner;
  ZRV2_geometry* const line = record.axis != nullptr ? record.axis->geometry_object() : nullptr;
  if (a == nullptr || b == nullptr || line == nullptr) return 0;
  // Control-point splines: the mirrored control points are the whole definition.
  if (a->is_interpolated_spline() == 0 || b->is_interpolated_spline() == 0) return 0;
  const int n = zrv2_spline_defining_point_count(a, b);
  if (n != zrv2_spline_defining_point_count(b, a)) return 0;
  int changed = 0;
  bool derivatives = false;
  for (int i = 0; i < n; ++i) {
    // In the order of the defining points: conditions grouped by type.
    ZRV2_ic_node* const ca = a->get_interp_condition(i, 1);
    ZRV2_ic_node* const cb = b->get_interp_condition(i, 1);
    if (ca == nullptr || cb == nullptr || ca->type() != cb->type()) continue;
    if (!is_derivative_type(ca->type())) {
      changed |= ca->relate_symmetric(cb, record.axis);
      continue;
    }
    cb->vector = mirrored_target(ca, line, a->solve_state());
    cb->move_auxiliaries_to_targets();
    derivatives = true;
    changed = 1;
    // Two conditions that each hold their value by a constraint of their own now hold mirrored
    // values; a link between their auxiliary nodes would state the same thing twice. Otherwise the
    // free side follows the other through the link.
    if (ca->d_node() != nullptr && cb->d_node() != nullptr) continue;
    ca->relate_symmetric(cb, record.axis);
    ca->relate_equal(cb);
  }
  // The partner's curve is made again from its mirrored definition before anything measures it.
  if (derivatives) b->regenerate_spline(0, 0);
  return changed;
}
