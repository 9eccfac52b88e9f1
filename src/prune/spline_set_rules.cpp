// Splines inside sets (T44 and T54): a spline member moves only with its set.
//  - T44: a fixed spline in a rigid set whose SYMMETRY partner is already its exact mirror image
//    about the axis: the direction relation that ties the partner's direction to the axis is implied
//    and goes.
//  - T54: a spline in a scalable set with several tangent lines: where two of them are parallel or
//    perpendicular and the spline's own directions at the two contacts already stand that way, the
//    second tangency follows from its contact point lying on the line; the TANGENT goes and that
//    COINCIDENT is added.

#include <cmath>
#include <vector>

#include "evaluate/model_statistics.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/free_p_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/closure_passes_common.h"
#include "prune/over_definition_rules.h"
#include "prune/spline_set_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_closure;
using V = ZRV2_vector_2d;

namespace {

// The direction relation bit of a constraint's relation bits.
constexpr int kDirectionRelation = ZRV2_d_node::kRelationDirection;

using zrv2_node_reads::is_spline;

template <class F>
void for_each_node(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    f(n);
    n = next;
  } while (n != nullptr && n != head);
}

using zrv2_vec::length;

}  // namespace

bool zrv2_splines_mirror_about(ZRV2_g_node* s, ZRV2_g_node* t, ZRV2_g_node* axis) {
  return s != nullptr && t != nullptr && axis != nullptr && s->spline_mirror(t, axis) != 0;
}

int zrv2_prune_mirrored_spline_direction(ZRV2_g_node* s) {
  if (s == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_active_constraints_of_kind(s, SYMMETRY, links);
  int changed = 0;
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const spoke = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const t = link->star_partner();
    ZRV2_g_node* const axis = spoke != nullptr ? spoke->get_star_third_end() : nullptr;
    if (!is_spline(t) || axis == nullptr) continue;
    // The direction relation is implied only while the star still states the direction itself: a star
    // that handed its direction part over (to that very relation) leaves the relation as its only
    // carrier, and pruning it would leave the partner free to turn.
    if (spoke->star_in_state_2_or_3() == 0) continue;
    if (axis->same_direction_class(s) == 0 || axis->same_direction_class(t) == 0) continue;
    ZRV2_stack<ZRV2_d_node> path;
    {
      ZRV2_auto_flag mark(zrv2_walk::pool_of(t));
      if (!zrv2_walk::usable(mark) || t->find_relation_path(axis, kDirectionRelation, path, mark, nullptr, 0, 0) == 0)
        continue;
    }
    // The path runs from T; its newest entry is the constraint that reaches the axis.
    if (path.count() == 0 || !zrv2_splines_mirror_about(s, t, axis)) continue;
    if (path.at(0)->release_with_status(PRUNED) != 0) changed = 1;
  }
  return changed;
}

int zrv2_prune_set_splines(ZRV2_g_node_list* unknown, ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->splines < 2) return 0;
  std::vector<ZRV2_g_node*> splines;
  for_each_node(unknown, [&](ZRV2_node* n) {
    ZRV2_g_node* const set = n->as_g_node();
    if (!is_kind(set, kGKindSet)) return;
    for_each_node(set->member_list(), [&](ZRV2_node* m) {
      ZRV2_g_node* const g = m->as_g_node();
      if (is_spline(g) && g->is_fixed_direct()) splines.push_back(g);
    });
  });
  int result = 0;
  for (ZRV2_g_node* s : splines)
    if (zrv2_prune_mirrored_spline_direction(s) != 0) result = 1;
  return result;
}

void zrv2_prune_set_spline_tangent_pairs(ZRV2_g_node* s, ZRV2_d_node_list* internal) {
  ZRV2_geometry* const curve = s->get_spline_geometry() != nullptr ? s->get_spline_geometry() : s->geometry_object();
  if (curve == nullptr || s->context == nullptr) return;
  const double relative = s->context->relative_tolerance;
  const double angular = s->context->angular_resolution;
  // 1. Tangent lines with their (undriven) help parameters.
  const Incidences tangents = tangencies(s);
  if (tangents.size() <= 1) return;
  std::vector<ZRV2_p_node*> pt;
  std::vector<Incidence> ut;
  for (const Incidence& t : tangents) {
    if (!is_line(t.far)) continue;
    ZRV2_p_node* const p = zrv2_find_free_p_node(zrv2_find_p_node(s, t.d), 0);
    if (p == nullptr) continue;
    pt.push_back(p);
    ut.push_back(t);
  }
  if (pt.size() <= 1) return;
  // 2. Points on the spline with their help parameters.
  ZRV2_stack<ZRV2_h_node> on_links;
  zrv2_collect_active_constraints_of_kind(s, COINCIDENT, on_links);
  if (on_links.count() <= 1) return;
  std::vector<ZRV2_p_node*> pc;
  std::vector<ZRV2_g_node*> pv;
  for (std::size_t i = on_links.count(); i-- > 0;) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(on_links.at(i));
    ZRV2_g_node* const far = zrv2_walk::far_node(on_links.at(i));
    ZRV2_p_node* const p = is_point(far) ? zrv2_find_p_node(s, d) : nullptr;
    if (p == nullptr) continue;
    pc.push_back(p);
    pv.push_back(far);
  }
  if (pc.size() <= 1) return;
  // 3. The tangencies whose contact parameter is one of a point on the spline.
  const double tolerance = curve->parameter_tolerance();
  std::vector<ZRV2_p_node*> a;
  std::vector<Incidence> b;
  std::vector<ZRV2_g_node*> c;
  for (std::size_t i = 0; i < pt.size(); ++i) {
    const double ti = zrv2_p_node_parameter(pt[i]);
    for (std::size_t j = 0; j < pc.size(); ++j) {
      if (!(std::fabs(zrv2_p_node_parameter(pc[j]) - ti) < tolerance)) continue;
      a.push_back(pt[i]);
      b.push_back(ut[i]);
      c.push_back(pv[j]);
      break;
    }
  }
  if (a.size() <= 1) return;
  // 4. Later lines parallel or perpendicular to an earlier one where the spline's directions agree.
  for (std::size_t i = 0; i < a.size(); ++i) {
    ZRV2_g_node* const li = b[i].far;
    V at;
    V di;
    curve->evaluate(zrv2_p_node_parameter(a[i]), &at, &di, nullptr, 1, 2);
    if (length(di) < relative) continue;
    for (std::size_t k = i + 1; k < a.size(); ++k) {
      ZRV2_g_node* const lk = b[k].far;
      const bool parallel = parallel_by_class(lk, li);
      if (!parallel && !perpendicular_by_class(lk, li)) continue;
      V dk;
      curve->evaluate(zrv2_p_node_parameter(a[k]), &at, &dk, nullptr, 1, 2);
      if (length(dk) < relative) continue;
      const V ui(di.x / length(di), di.y / length(di));
      const V uk(dk.x / length(dk), dk.y / length(dk));
      const double e = parallel ? uk.x * ui.y - uk.y * ui.x : uk.x * ui.x + uk.y * ui.y;
      if (std::fabs(e) > angular) continue;
      b[k].d->release_with_status(PRUNED);
      if (!lies_on(c[k], lk)) c[k]->add_constraint(COINCIDENT, lk, internal, nullptr, nullptr);
    }
  }
}

int zrv2_prune_set_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  std::vector<ZRV2_g_node*> splines;
  for_each_node(unknown, [&](ZRV2_node* n) {
    ZRV2_g_node* const set = n->as_g_node();
    if (!is_kind(set, kGKindScalableSet) && !is_kind(set, kGKindUniScalableSet)) return;
    for_each_node(set->member_list(), [&](ZRV2_node* m) {
      ZRV2_g_node* const g = m->as_g_node();
      if (g != nullptr && g->as_spline_g_node() != nullptr) splines.push_back(g);
    });
  });
  for (ZRV2_g_node* s : splines) zrv2_prune_set_spline_tangent_pairs(s, internal);
  // The tail reads no answer from this rule.
  return 0;
}
