// Definedness of help parameters: the decision after a solve, the promotion of under-defined help
// parameters once the geometry around them is settled, and the pairs that the configuration of
// lines and fixed geometry around a curve determines.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

bool is_real_geometry_kind(int kind) { return !zrv2_is_internal_kind(kind); }

}  // namespace

int zrv2_is_settled_g_node(ZRV2_g_node* g) {
  if (g == nullptr) return 0;
  if (g->status == WELL_DEF) return 1;
  return is_real_geometry_kind(g->kind()) && g->is_fixed_or_frozen() != 0 ? 1 : 0;
}

namespace {

// The promotion of one node, without its group: 1 when it became WELL_DEF.
bool promote_alone(ZRV2_p_node* node) {
  if (node->status != UNDER_DEF) return false;
  ZRV2_v_node* const v = node->constraint();
  ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr;
  ZRV2_g_node* const a = d != nullptr ? d->first_end_node() : nullptr;
  ZRV2_g_node* const b = d != nullptr ? d->second_end_node() : nullptr;
  ZRV2_dimension_data* const data = v != nullptr ? v->dimension_data() : nullptr;
  const bool by_end = data != nullptr && data->is_single_geometry() != 0;

  bool promote = !by_end && a != nullptr && b != nullptr && zrv2_is_settled_g_node(a) != 0 &&
                 zrv2_is_settled_g_node(b) != 0 && (a->status == WELL_DEF || b->status == WELL_DEF);
  if (!promote) {
    ZRV2_stack<ZRV2_p_node> group;
    zrv2_collect_group_p_nodes(node, group, 0);
    for (std::size_t i = 0; i < group.count() && !promote; ++i)
      promote = group.at(i) != node && group.at(i)->status == WELL_DEF;
  }
  if (!promote) return false;
  node->set_status(WELL_DEF, 0);
  if (a != nullptr) a->analyse_under_definition();
  if (b != nullptr && b != a) b->analyse_under_definition();
  return true;
}

}  // namespace

int ZRV2_p_node::promote_well_defined() {
  if (!promote_alone(this)) return 0;
  zrv2_promote_group(this);
  return 1;
}

void zrv2_promote_group(ZRV2_p_node* node) {
  if (node == nullptr) return;
  // Each promoted member promotes its own group before the next member is tried, as a call per
  // member would; the levels are kept here (an equal-parameter group is as large as the host makes
  // it). Each member promotes only while UNDER_DEF, so the walk ends.
  struct Level {
    ZRV2_p_node* node;
    std::vector<ZRV2_p_node*> members;
    std::size_t next = 0;
  };
  std::vector<Level> levels;
  auto enter = [&](ZRV2_p_node* p) {
    ZRV2_stack<ZRV2_p_node> group;
    zrv2_collect_group_p_nodes(p, group, 0);
    Level level{p, {}, 0};
    level.members.reserve(group.count());
    for (std::size_t i = 0; i < group.count(); ++i) level.members.push_back(group.at(i));
    levels.push_back(std::move(level));
  };
  enter(node);
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next >= level.members.size()) {
      levels.pop_back();
      continue;
    }
    ZRV2_p_node* const member = level.members[level.next++];
    if (member != level.node && promote_alone(member)) enter(member);
  }
}

// ---- Well-definedness after a solve ----

namespace {

// The variable g_node made for a help parameter tied to equations, as a geometry node, when the first
// of its curve-function terms is not the link of the constraint that drives it; else null.
ZRV2_g_node* variable_led_by_other_term(ZRV2_variable_g_node* variable) {
  if (variable == nullptr || variable->cf_links == nullptr || variable->cf_links->head == nullptr) return nullptr;
  return variable->cf_links->head != variable->driving_link ? variable : nullptr;
}

int smaller_change_state(const ZRV2_g_node* g) { return std::min(g->change_states[0], g->change_states[2]); }

// The help parameter as the constraint reads it in the current phase: by end for by-end data, else
// on the geometry; a failed reading counts as 0.
double measured_parameter(ZRV2_p_node* node, ZRV2_d_node* d, ZRV2_g_node* g) {
  double value = 0.0;
  ZRV2_dimension_data* const data = d->dimension_data();
  if (data != nullptr && data->is_single_geometry() != 0) {
    if (data->help_parameter_by_end(zrv2_is_first_end(node), &value) == 0) value = 0.0;
  } else if (d->value_at_geometry(g, &value) == 0) {
    value = 0.0;
  }
  return value;
}

}  // namespace

void ZRV2_p_node::decide_well_defined(int final_flag) {
  ZRV2_g_node* const g = owner_g_node();
  ZRV2_geometry* const curve = g != nullptr ? g->geometry_object() : nullptr;
  ZRV2_manager_globals* const x = g != nullptr ? g->context : nullptr;
  ZRV2_solve_state* const s = g != nullptr ? g->solve_state() : nullptr;
  ZRV2_v_node* const v = constraint();
  ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr;
  if (curve == nullptr || x == nullptr || s == nullptr || d == nullptr) return;
  // The solve's length scale is its size tolerance (as for the geometry's own decision after a solve).
  const double scale = zrv2_size_tolerance(s);

  double tolerance = curve->parameter_tolerance();
  ZRV2_vector_2d d1;
  curve->evaluate(curve->normalise_parameter(zrv2_p_node_parameter(this)), nullptr, &d1, nullptr, 1,
                  zrv2_p_node_help_point_state(this));
  const double speed = ZRV2_vector_2d::length(d1);
  if (speed > zrv2_relative_tolerance(x)) tolerance = std::max(tolerance, 10.0 * scale / speed);

  ZRV2_g_node* const variable = variable_node != nullptr ? variable_led_by_other_term(variable_node) : nullptr;
  if (variable != nullptr) {
    tolerance = final_flag != 0 || smaller_change_state(variable) == 1 ? zrv2_linear_resolution(x) : 10.0 * scale;
  } else {
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    int smallest = 2;
    if (a != nullptr) smallest = std::min(smallest, smaller_change_state(a));
    if (b != nullptr) smallest = std::min(smallest, smaller_change_state(b));
    // A zero linear scale leaves the tolerance as it is rather than dividing by zero.
    if ((final_flag != 0 || smallest == 1) && scale > 0.0)
      tolerance = tolerance * zrv2_linear_resolution(x) / (10.0 * scale);
  }

  double perturbed = 0.0;
  {
    ZRV2_scoped_phase phase(zrv2_composed_phase(s->phase) != 0 ? 5 : 2, s, 1);
    perturbed = measured_parameter(this, d, g);
  }
  const double current = measured_parameter(this, d, g);
  // Strict: a NaN difference is under-defined.
  set_status(tolerance > std::fabs(perturbed - current) ? WELL_DEF : UNDER_DEF, 0);
}

// ---- Help parameters determined by the configuration ----

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

bool is_curve(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g->geometry_object();
  return geometry != nullptr && !zrv2_is_internal_kind(g->kind()) && geometry->reference_kind() == 3;
}

void mark_pair(ZRV2_p_node* a, ZRV2_p_node* b) {
  a->set_flags(ZRV2_p_node::kParameterDetermined);
  b->set_flags(ZRV2_p_node::kParameterDetermined);
}

// The far nodes of `g`'s COINCIDENT constraints of the given geometry kind, in collector order.
void coincident_partners(ZRV2_g_node* g, int geometry_kind, ZRV2_stack<ZRV2_g_node>& out, int* total) {
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_constraints_of_kind(COINCIDENT, links);
  if (total != nullptr) *total = static_cast<int>(links.count());
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const far = far_node(links.at(i));
    if (far != nullptr && (geometry_kind < 0 || far->kind() == geometry_kind)) out.push(far);
  }
}

// A (TANGENT end to line L) and B (COINCIDENT end to point Q) are parameter nodes at the curve.
struct TangentEnd {
  ZRV2_p_node* node;
  ZRV2_g_node* line;
};
struct CoincidentEnd {
  ZRV2_p_node* node;
  ZRV2_g_node* point;
};

void tangent_ends(ZRV2_g_node* curve, ZRV2_stack<ZRV2_h_node>& links, std::vector<TangentEnd>& out) {
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const far = far_node(links.at(i));
    if (far == nullptr || far->kind() != kGKindLine) continue;
    if (ZRV2_p_node* const p = zrv2_find_p_node_of_link(curve, links.at(i))) out.push_back({p, far});
  }
}

void coincident_ends(ZRV2_g_node* curve, ZRV2_stack<ZRV2_h_node>& links, std::vector<CoincidentEnd>& out) {
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const far = far_node(links.at(i));
    if (far == nullptr || far->kind() != kGKindPoint) continue;
    if (ZRV2_p_node* const p = zrv2_find_p_node_of_link(curve, links.at(i))) out.push_back({p, far});
  }
}

// A partner of M that is fixed or reaches a fixed node through identity links.
bool line_has_fixed_partner(ZRV2_g_node* m) {
  ZRV2_stack<ZRV2_g_node> partners;
  coincident_partners(m, -1, partners, nullptr);
  for (std::size_t i = 0; i < partners.count(); ++i)
    if (partners.at(i)->find_fixed_through_identities(nullptr, nullptr) != nullptr) return true;
  return false;
}

// Tangent-normal: Q lies on a line M perpendicular to L whose position is held by a fixed partner.
void tangent_normal_pattern(const std::vector<TangentEnd>& tangents, const std::vector<CoincidentEnd>& coincidents) {
  for (const TangentEnd& t : tangents) {
    if (t.node->equal_parameter_group(1) == nullptr) continue;
    for (const CoincidentEnd& c : coincidents) {
      if (c.node->same_equal_parameter_group(t.node, 1) == 0) continue;
      if (t.node->parameter_determined() && c.node->parameter_determined()) continue;
      ZRV2_stack<ZRV2_g_node> lines;
      coincident_partners(c.point, kGKindLine, lines, nullptr);
      for (std::size_t i = 0; i < lines.count(); ++i) {
        ZRV2_g_node* const m = lines.at(i);
        if (m->opposite_direction_class(t.line) == 0 || !line_has_fixed_partner(m)) continue;
        mark_pair(t.node, c.node);
        break;
      }
    }
  }
}

// A point R on M (outside Q's identity class) has a COINCIDENT to another g_node whose help parameter
// for that constraint is already determined.
bool reaches_determined_parameter(ZRV2_g_node* r, ZRV2_g_node* curve) {
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_active_constraints_of_kind(r, COINCIDENT, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const far = far_node(links.at(i));
    if (far == nullptr || far == curve) continue;
    ZRV2_p_node* const p = zrv2_find_p_node(far, links.at(i)->node());
    if (p != nullptr && p->parameter_determined()) return true;
  }
  return false;
}

// Coincident-tangent: Q lies on a line M perpendicular to L, and a point R on M is tied to a curve
// whose help parameter is already determined.
void coincident_tangent_pattern(ZRV2_g_node* curve, const std::vector<TangentEnd>& tangents,
                                const std::vector<CoincidentEnd>& coincidents) {
  for (const TangentEnd& t : tangents) {
    for (const CoincidentEnd& c : coincidents) {
      if (c.node->same_equal_parameter_group(t.node, 1) == 0) continue;
      ZRV2_stack<ZRV2_g_node> lines;
      int q_coincidents = 0;
      coincident_partners(c.point, kGKindLine, lines, &q_coincidents);
      if (q_coincidents <= 1) continue;
      bool marked = false;
      for (std::size_t i = 0; i < lines.count() && !marked; ++i) {
        ZRV2_g_node* const m = lines.at(i);
        if (m->opposite_direction_class(t.line) == 0) continue;
        ZRV2_stack<ZRV2_g_node> points;
        int m_coincidents = 0;
        coincident_partners(m, kGKindPoint, points, &m_coincidents);
        if (m_coincidents <= 1) continue;
        for (std::size_t j = 0; j < points.count() && !marked; ++j) {
          ZRV2_g_node* const r = points.at(j);
          if (r == c.point || zrv2_walk::same_identity_class(r, c.point)) continue;
          if (reaches_determined_parameter(r, curve)) {
            mark_pair(t.node, c.node);
            marked = true;
          }
        }
      }
    }
  }
}

}  // namespace

void zrv2_mark_determined_help_parameters(ZRV2_idimension_system* /*system*/, ZRV2_node_list* list) {
  if (list == nullptr) return;
  ZRV2_g_node_list_iterator it(list);
  std::vector<TangentEnd> tangents;
  std::vector<CoincidentEnd> coincidents;
  for (ZRV2_g_node* curve = it.start(); curve != nullptr; curve = it.next()) {
    if (!is_curve(curve)) continue;
    ZRV2_stack<ZRV2_h_node> tangent_links;
    ZRV2_stack<ZRV2_h_node> coincident_links;
    curve->collect_constraints_of_kind(TANGENT, tangent_links);
    curve->collect_constraints_of_kind(COINCIDENT, coincident_links);
    tangents.clear();
    coincidents.clear();
    tangent_ends(curve, tangent_links, tangents);
    coincident_ends(curve, coincident_links, coincidents);
    if (tangents.empty() || coincidents.empty()) continue;
    ZRV2_g_node* const root = curve->get_offset_root();
    if (root != nullptr && root->is_fixed()) tangent_normal_pattern(tangents, coincidents);
    coincident_tangent_pattern(curve, tangents, coincidents);
  }
}
