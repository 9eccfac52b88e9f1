// Conic rules (L66 and T48). The tangent of a Bezier conic arc at an end passes through that end's
// control point and the apex, so a line tangent to the arc at an end carries both. In the main loop
// the rule adds the coincidences such a tangent implies, and a point on both end tangents becomes
// the apex; in the tail it prunes one of a tangency and an apex coincidence that say the same thing.

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/curves/end_extension.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// A tangency parameter this close to an end's limit, without a help point that settles it, counts
// as a tangency at that end.
constexpr double kEndParameterReach = 0.5;

enum end_match : int { kNoMatch = 0, kInexact = 1, kExact = 2 };

bool coincident(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->find_coincident_constraint(b, nullptr, nullptr) != 0;
}

struct conic_frame {
  ZRV2_g_node* conic;
  ZRV2_geometry* curve;
  ZRV2_g_node* ends[2];  // control points at the start (minimum limit) and at the end
  ZRV2_g_node* apex;
  double limits[2];  // minimum, maximum, with the end extensions switched off
};

bool frame_of(ZRV2_g_node* g, conic_frame& f) {
  f.conic = g;
  f.curve = g->geometry_object();
  ZRV2_conic_g_node* const node = zrv2_as_conic_node(g);
  if (f.curve == nullptr || node == nullptr || !f.curve->conic_has_rho() || node->control_points == nullptr ||
      node->control_point_total() < 3)
    return false;
  f.ends[0] = node->control_points[0];
  f.apex = node->control_points[1];
  f.ends[1] = node->control_points[2];
  double maximum = 0.0, minimum = 0.0;
  {
    ZRV2_end_extension_guard plain(f.curve);
    if (!f.curve->limits(maximum, minimum)) return false;
  }
  f.limits[0] = minimum;
  f.limits[1] = maximum;
  return true;
}

// How the TANGENT at `link` (the conic's end link) matches end `e`.
// The tangency parameter is that of the TANGENT's help point on the arc, whether this solve has
// placed it yet or it still holds the place the application gave: the rule runs before the solve.
int match_end(const conic_frame& f, ZRV2_h_node* link, ZRV2_d_node* tangent, int e) {
  ZRV2_dimension_data* const data = tangent->dimension_data();
  double t = 0.0;
  if (data == nullptr || data->has_help_point_on(f.curve) == 0) return kNoMatch;
  data->help_parameter_on(f.curve, &t);
  if (!std::isfinite(t)) return kNoMatch;
  ZRV2_p_node* const help = zrv2_find_p_node_of_link(f.conic, link);
  if (help != nullptr && help->placement_mode == 0)
    return f.curve->parameters_coincide(t, f.limits[e]) ? kExact : kNoMatch;
  return std::fabs(t - f.limits[e]) <= kEndParameterReach ? kInexact : kNoMatch;
}

struct tangent_link {
  ZRV2_h_node* link;
  ZRV2_d_node* tangent;
  ZRV2_g_node* line;
};

std::vector<tangent_link> line_tangents(ZRV2_g_node* conic) {
  std::vector<tangent_link> out;
  for_active_links(conic->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d != nullptr && d->kind == TANGENT && far != nullptr && far->kind() == kGKindLine)
      out.push_back({link, d, far});
  });
  return out;
}

ZRV2_d_node* add_coincidence(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  return a->new_constraint(b, COINCIDENT, list, nullptr, 1, nullptr);
}

int end_tangents_main(const conic_frame& f, ZRV2_d_node_list* internal) {
  // A change is reported only for a coincidence that was made: an addition the graph refuses must
  // not restart the loop, which would otherwise run to its pass cap.
  int changed = 0;
  const auto add = [&](ZRV2_g_node* a, ZRV2_g_node* b) {
    if (add_coincidence(a, b, internal) != nullptr) changed = 1;
  };
  for (const tangent_link& tl : line_tangents(f.conic)) {
    for (int e = 0; e < 2; ++e) {
      ZRV2_g_node* const end = f.ends[e];
      const int m = match_end(f, tl.link, tl.tangent, e);
      if (m == kExact) {
        if (!coincident(f.apex, tl.line)) add(f.apex, tl.line);
      } else if (m == kInexact) {
        if (coincident(f.apex, tl.line)) {
          if (!coincident(end, tl.line)) add(end, tl.line);
        } else if (coincident(end, tl.line)) {
          add(f.apex, tl.line);
        }
      }
    }
  }
  return changed;
}

int end_tangents_tail(const conic_frame& f, ZRV2_manager_globals* context) {
  int changed = 0;
  for (const tangent_link& tl : line_tangents(f.conic)) {
    for (int e = 0; e < 2; ++e) {
      ZRV2_d_node* apex_on_line = nullptr;
      if (f.apex->find_coincident_constraint(tl.line, &apex_on_line, nullptr) == 0 || apex_on_line == nullptr) break;
      const int m = match_end(f, tl.link, tl.tangent, e);
      if (m == kNoMatch || (m == kInexact && !coincident(f.ends[e], tl.line))) continue;
      const bool aligned = zrv2_dispatch_tangent_alignment(zrv2_dimension_owner_of(tl.tangent->dimension_data()),
                                                           context) != ZRV_TAN_ALIGNMENT_FREE;
      ZRV2_d_node* const goes = m == kExact || aligned ? apex_on_line : tl.tangent;
      if (goes->release_with_status(PRUNED) != 0) {
        zrv2_mirror_prune_same_kind_at(goes, context, nullptr, nullptr);
        changed = 1;
      }
      break;
    }
  }
  return changed;
}

int apex_of_end_tangents(const conic_frame& f, ZRV2_d_node_list* internal) {
  ZRV2_g_node* lines[2] = {nullptr, nullptr};
  for (const tangent_link& tl : line_tangents(f.conic)) {
    for (int e = 0; e < 2; ++e) {
      if (lines[e] != nullptr) continue;
      const int m = match_end(f, tl.link, tl.tangent, e);
      if (m == kExact || (m == kInexact && coincident(f.ends[e], tl.line))) lines[e] = tl.line;
    }
    if (lines[0] != nullptr && lines[1] != nullptr) break;
  }
  if (lines[0] == nullptr || lines[1] == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> on_first;
  lines[0]->collect_constraints_of_kind(COINCIDENT, on_first);
  ZRV2_stack<ZRV2_h_node> on_second;
  lines[1]->collect_constraints_of_kind(COINCIDENT, on_second);
  for (std::size_t i = 0; i < on_first.count(); ++i) {
    ZRV2_g_node* const d = far_node(on_first.at(i));
    if (d == nullptr || d->kind() != kGKindPoint) continue;
    for (std::size_t j = 0; j < on_second.count(); ++j) {
      ZRV2_g_node* const other = far_node(on_second.at(j));
      if (other == nullptr || (other != d && !same_identity_class(other, d))) continue;
      if (d == f.apex || same_identity_class(d, f.apex)) continue;
      if (add_coincidence(d, f.apex, internal) != nullptr) return 1;
    }
  }
  return 0;
}

}  // namespace

int zrv2_prune_conics(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  if (unknown == nullptr) return 0;
  ZRV2_idimension_system* system = unknown->system_owner();
  if (system == nullptr) {
    unknown->for_each_flat([&](ZRV2_g_node* g) {
      if (system == nullptr) system = g->dimension_system();
    });
  }
  if (system == nullptr || system->counts.conics == 0) return 0;
  std::vector<ZRV2_g_node*> conics;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (g->kind() == kGKindConic) conics.push_back(g);
  });
  int changed = 0;
  for (ZRV2_g_node* g : conics) {
    conic_frame f{};
    if (!frame_of(g, f) || f.apex == nullptr) continue;
    if (internal != nullptr) {
      if (f.ends[0] != nullptr && f.ends[1] != nullptr && end_tangents_main(f, internal) != 0) changed = 1;
      if (apex_of_end_tangents(f, internal) != 0) changed = 1;
    } else if (f.ends[0] != nullptr && f.ends[1] != nullptr) {
      if (end_tangents_tail(f, g->context) != 0) changed = 1;
    }
  }
  return changed;
}
