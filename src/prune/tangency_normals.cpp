// Contact normals through the common centre of concentric circles. A circle of a concentric group
// that touches a fixed line at a fixed point has its centre on the normal to the line there; two
// such normals fix the centre, and a further contact whose normal passes through it repeats what
// the first two say: its COINCIDENT, and past the circle's first contact its TANGENT, go PRUNED.

#include "manager/auto_flag.h"
#include "nodes/typed_node_lists.h"
#include "prune/position_point_line_rules.h"
#include "prune/position_rule_steps.h"
#include "prune/recursion_budget_level.h"

#include <memory>
#include <vector>

using namespace zrv2_position_rules;

zrv2_centre_normals::zrv2_centre_normals(ZRV2_manager_globals* kit, ZRV2_g_node_list* geometry_list)
    : context(kit), list(geometry_list) {}

zrv2_centre_normals::~zrv2_centre_normals() = default;

void zrv2_centre_normals::release_geometries() {
  state = 0;
  first_normal.reset();
  centre.reset();
}

void zrv2_centre_normals::add_normal(ZRV2_d_node* t, ZRV2_d_node* k, ZRV2_g_node* P, ZRV2_g_node* L, std::int32_t n,
                                     ZRV2_flag& group_mark) {
  ZRV2_geometry* const line_geometry = geometry_of(L);
  if (t == nullptr || k == nullptr || geometry_of(P) == nullptr || line_geometry == nullptr || context == nullptr)
    return;
  const double l = context->linear_resolution;
  const double w = context->angular_resolution;
  ZRV2_line normal(reference_position(P), perp(unit(line_direction(line_geometry))), P->solve_state(), context);
  bool defines = false;
  switch (state) {
    case 0:
      first_normal = ZRV2_line::construct_copy(normal);
      state = 1;
      defines = true;
      break;
    case 1: {
      V crossing;
      if (!first_normal->intersect_reference_lines(&normal, &crossing)) {
        // Parallel normals: the same line says the same again; distinct ones fix nothing.
        if (first_normal->is_coincident_with(&normal, nullptr, l, w) && !group_mark.is_marked(k))
          k->release_with_status(PRUNED);
        break;
      }
      centre = std::make_unique<ZRV2_point>(crossing, P->solve_state(), context);
      state = 2;
      defines = true;
      break;
    }
    default:
      // The centre is known: a contact whose normal passes through it says nothing new. Its TANGENT
      // goes only past the circle's first contact, and never one that placed a normal.
      if (centre->is_coincident_with(&normal, nullptr, l, w)) {
        k->release_with_status(PRUNED);
        if (n > 1 && !group_mark.is_marked(t)) t->release_with_status(PRUNED);
      }
      break;
  }
  if (defines) {
    group_mark.mark(t);
    group_mark.mark(k);
  }
}

std::int32_t zrv2_is_fixed_or_identified_fixed(zrv2_centre_normals& /*record*/, ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  if (node->is_fixed()) return 1;
  ZRV2_stack<ZRV2_g_node> cluster;
  node->collect_identity_cluster(cluster, nullptr, 0);
  for (std::size_t i = 0; i < cluster.count(); ++i)
    if (cluster.at(i) != nullptr && cluster.at(i)->is_fixed()) return 1;
  return 0;
}

void zrv2_gather_concentric_circles(zrv2_centre_normals& /*record*/, ZRV2_g_node* node, ZRV2_flag& mark,
                                    ZRV2_stack<ZRV2_g_node>& group) {
  if (node == nullptr) return;
  // Entered with the system's budget spent, the walk does nothing (the overflow is noted), like the
  // other budgeted walks of the pass.
  const ZRV2_recursion_budget_level level(node->dimension_system(), kConcentricGroupLevelCost);
  if (!level.ok()) return;
  // Depth first, each node's CONCENTRIC links collected when it is entered and followed in their
  // order; the levels live on the heap, so a chain as long as a host makes it costs no stack.
  struct Level {
    explicit Level(ZRV2_g_node* g) : links(g, CONCENTRIC) {}
    Links links;
    std::size_t next = 0;
  };
  std::vector<std::unique_ptr<Level>> levels;
  auto enter = [&](ZRV2_g_node* g) {
    mark.mark(g);
    group.push(g);
    levels.push_back(std::make_unique<Level>(g));
  };
  enter(node);
  while (!levels.empty()) {
    Level& level = *levels.back();
    if (level.next == level.links.size()) {
      levels.pop_back();
      continue;
    }
    ZRV2_g_node* const far = far_node(level.links[level.next++]);
    if (far != nullptr && !mark.is_marked(far)) enter(far);
  }
}

void zrv2_tangency_normals_of_group(zrv2_centre_normals& record, ZRV2_stack<ZRV2_g_node>& group) {
  record.release_geometries();
  if (record.context == nullptr) return;
  ZRV2_auto_reset_flag group_mark(&record.context->flag_pool);
  if (!zrv2_walk::usable(group_mark)) return;
  const double l = record.context->linear_resolution;
  const double w = record.context->angular_resolution;
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const g = group.at(i);
    if (!is_circle_kind(g) || group_mark.is_marked(g)) continue;
    g->mark_identity_group(group_mark, nullptr, nullptr);
    const Links tangents(g, TANGENT);
    if (tangents.empty()) continue;
    const Links coincidents(g, COINCIDENT);
    if (coincidents.empty()) continue;
    std::int32_t n = 0;
    for (std::size_t a = 0; a < tangents.size(); ++a) {
      ZRV2_g_node* const line = far_node(tangents[a]);
      if (!is_kind(line, kGKindLine) || zrv2_is_fixed_or_identified_fixed(record, line) == 0) continue;
      for (std::size_t b = 0; b < coincidents.size(); ++b) {
        ZRV2_g_node* const point = far_node(coincidents[b]);
        if (!is_kind(point, kGKindPoint) || zrv2_is_fixed_or_identified_fixed(record, point) == 0) continue;
        // A contact released by an earlier normal of this group counts no more.
        if (!active(tangents[a]) || !active(coincidents[b])) continue;
        if (geometry_of(line) == nullptr || geometry_of(point) == nullptr ||
            !geometry_of(line)->is_coincident_with(geometry_of(point), nullptr, l, w))
          continue;
        ++n;
        record.add_normal(constraint_of(tangents[a]), constraint_of(coincidents[b]), point, line, n, group_mark);
      }
    }
  }
}

void zrv2_prune_tangency_normals(zrv2_centre_normals& record) {
  if (record.context == nullptr || record.list == nullptr) return;
  ZRV2_auto_flag mark(&record.context->flag_pool);
  if (!zrv2_walk::usable(mark)) return;
  // A CONCENTRIC may lead outside the list (into another list's geometry): every gathered node is
  // kept so that the mark leaves it too.
  ZRV2_stack<ZRV2_g_node> gathered;
  record.list->for_each_flat([&](ZRV2_g_node* node) {
    if (!is_circle_kind(node) || mark.is_marked(node)) return;
    ZRV2_stack<ZRV2_g_node> group;
    zrv2_gather_concentric_circles(record, node, mark, group);
    zrv2_tangency_normals_of_group(record, group);
    for (std::size_t i = 0; i < group.count(); ++i) gathered.push(group.at(i));
  });
  record.list->clear_flag(&mark);
  while (ZRV2_g_node* const g = gathered.pop()) mark.clear_mark(g);
}
