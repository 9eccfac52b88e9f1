// The circle and ellipse rule set (tail rule 17): runs once after the main loop and hands every
// point, circle and line identity cluster to the sub-rules that recognise theorems about circles.
// Sub-rules only release constraints; the driver keeps the release stacks and the release mark R
// through which the equal-radius sub-rules still see what the point sub-rules released in this run.

#include "prune/circle_rule_set.h"

#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "foundation/containers/short_list.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"

using namespace zrv2_walk;

namespace {

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;

// Runs `rule` on every geometry of the kind test not yet marked with v, marking its identity group;
// the groups are unmarked again at the end.
template <class Take, class Rule>
void once_per_cluster(const ZRV2_short_list<ZRV2_g_node*>& all, ZRV2_flag& v, Take&& take, Rule&& rule) {
  ZRV2_stack<ZRV2_g_node> scratch;
  for (ZRV2_g_node* g : all) {
    if (!take(g) || (usable(v) && v.is_marked(g))) continue;
    rule(g);
    if (usable(v)) g->mark_identity_group(v, &scratch, nullptr);
  }
  while (ZRV2_g_node* g = scratch.pop())
    if (v.is_marked(g)) g->unmark_identity_group(v, nullptr);
}

void set_mark(ZRV2_stack<ZRV2_d_node>& released, ZRV2_flag& r) {
  for (std::size_t i = 0; i < released.count(); ++i) r.mark(released.at(i));
}
void clear_mark(ZRV2_stack<ZRV2_d_node>& released, const ZRV2_flag& r) {
  for (std::size_t i = 0; i < released.count(); ++i) r.clear_mark(released.at(i));
}

}  // namespace

int zrv2_prune_circle_ellipse_rules(ZRV2_g_node_list* unknown, ZRV2_model_statistics* counts) {
  if (unknown == nullptr || unknown->head == nullptr || counts == nullptr) return 0;
  if (counts->circles == 0 && counts->ellipses == 0) return 0;
  // A snapshot of the list, in the frame for a small system.
  ZRV2_short_list<ZRV2_g_node*> all;
  unknown->for_each_flat([&](ZRV2_g_node* g) { all.push_back(g); });
  ZRV2_auto_flag v(pool_of(static_cast<ZRV2_g_node*>(unknown->head)));

  // 1. One circle per identity cluster, in list order; read from the top (reverse list order).
  ZRV2_stack<ZRV2_g_node> circles;
  once_per_cluster(all, v, is_circle, [&](ZRV2_g_node* c) { circles.push(c); });

  // 2. The point, line and circle configurations in their pruning mode.
  zrv2_prune_point_line_circle(unknown, nullptr);

  // 3. Per point cluster.
  ZRV2_stack<ZRV2_d_node> first_released;
  ZRV2_stack<ZRV2_d_node> second_released;
  ZRV2_stack<ZRV2_d_node> third_released;
  once_per_cluster(
      all, v, [](ZRV2_g_node* g) { return is_kind(g, kGKindPoint); },
      [&](ZRV2_g_node* p) {
        zrv2_prune_point_circle_line(p, &first_released, &second_released);
        zrv2_prune_thales_point(p);
      });

  {
    // 4-7. The release mark over the sub-rules that collect with it.
    ZRV2_auto_flag r(pool_of(static_cast<ZRV2_g_node*>(unknown->head)));
    set_mark(first_released, r);
    set_mark(second_released, r);
    for (std::size_t i = 0; i < circles.count(); ++i)
      zrv2_prune_tangent_pair_on_common_normal(circles.at(i), r, &third_released);
    set_mark(third_released, r);
    if (counts->equal_radii >= 1) {
      for (std::size_t i = 0; i < circles.count(); ++i) zrv2_prune_equal_circles_around_circle(circles.at(i), r);
      once_per_cluster(
          all, v, [](ZRV2_g_node* g) { return is_kind(g, kGKindLine); },
          [&](ZRV2_g_node* l) { zrv2_prune_equal_circles_along_line(l, r); });
    }
    clear_mark(first_released, r);
    clear_mark(second_released, r);
    clear_mark(third_released, r);
  }

  // 8. The circle rows, each a loop over all circles.
  const auto each_circle = [&](auto&& rule) {
    for (std::size_t i = 0; i < circles.count(); ++i) rule(circles.at(i));
  };
  each_circle([](ZRV2_g_node* c) {
    zrv2_prune_circle_at_tangent_point(c);
    zrv2_prune_reflected_radius_circle(c);
    zrv2_prune_circles_centred_on_circle(c);
  });
  if (counts->equal_radii >= 2 && counts->circles >= 4 && counts->tangents >= 4)
    each_circle([](ZRV2_g_node* c) { zrv2_prune_four_circle_ring(c); });
  if (counts->tangents >= 2)
    each_circle([](ZRV2_g_node* c) {
      zrv2_prune_mirrored_tangent_line(c);
      zrv2_prune_tangent_at_centre_point(c);
      zrv2_prune_concentric_point_between_tangents(c);
    });
  if (counts->equal_distances >= 5) each_circle([](ZRV2_g_node* c) { zrv2_prune_inscribed_regular_polygons(c); });
  if (counts->circles >= 2 && counts->tangents >= 3)
    each_circle([](ZRV2_g_node* c) {
      zrv2_prune_tangent_circles_by_chord(c);
      zrv2_prune_tangent_at_concentric_contact(c);
      zrv2_prune_common_tangent_line(c);
    });
  if (counts->circles >= 2 && counts->tangents >= 2)
    each_circle([](ZRV2_g_node* c) { zrv2_prune_concentric_tangent_on_normal(c); });
  if (counts->circles >= 4) each_circle([](ZRV2_g_node* c) { zrv2_prune_circle_centred_on_tangent_circle(c); });

  // 9. The ellipse rules, once per ellipse cluster without end extensions.
  if (counts->ellipses >= 1)
    once_per_cluster(
        all, v, [](ZRV2_g_node* g) { return is_kind(g, kGKindEllipse) && !zrv2_ellipse_has_end_extension(g); },
        [](ZRV2_g_node* e) {
          zrv2_prune_ellipse_vertex_circle(e);
          zrv2_prune_ellipse_antipode_on_concentric(e);
          zrv2_prune_ellipse_axis_contact(e);
          zrv2_prune_ellipse_parallel_tangents(e);
          zrv2_prune_ellipse_directed_tangents(e);
          zrv2_prune_concentric_ellipse_by_mirror(e);
          zrv2_prune_concentric_ellipse_vertex(e);
          zrv2_prune_ellipse_circle_antipode(e);
          zrv2_prune_ellipse_tangent_by_mirror(e);
        });
  return 0;
}
