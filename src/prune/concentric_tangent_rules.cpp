// Tangencies left with nothing to add by concentric circles, the points on them and the lines
// tangent to them, when the gaps between the circles belong to equality groups (tail rule T58).
//
// Both passes start from a circle C0 with tangent lines and walk its concentric group. Pass 1 finds
// a line L through the point where a circle B, centred on a circle W concentric with C0, touches a
// third concentric circle D; L is parallel to a tangent of C0 and its parallel through B's centre is
// held at C0's gap to W from that tangent, so L touches D there and its TANGENT to D adds nothing.
// Pass 2 finds a line N through the point J where a circle F, centred at a point p of C0 with the
// gap between C0 and a concentric circle H as radius, touches H; N is parallel to the tangent of C0
// at p, so N touches H at J and its TANGENT to H adds nothing. J must lie on H as well as on F: on
// F alone, N's distance from the centre is free and the TANGENT is what fixes it.

#include <cstddef>

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::same_identity_class;

// Smallest concentric group (with C0) each pass looks at.
constexpr std::size_t kPassOneGroup = 3;
constexpr std::size_t kPassTwoGroup = 2;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;

// Number of the equality group of the constraint between a and b's identity class; 0 for none.
int gap_group(ZRV2_g_node* a, ZRV2_g_node* b) { return zrv2_equal_group_number(a, b, nullptr); }

// The other ends of g's constraints of a kind that pass `keep`, in stack order.
template <class Keep>
void far_nodes(ZRV2_g_node* g, int kind, Keep keep, ZRV2_stack<ZRV2_g_node>& out) {
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_constraints_of_kind(kind, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const far = far_node(links.at(i));
    if (keep(far)) out.push(far);
  }
}

// The constraints of a kind of every member of a cluster, appended to `out`.
void cluster_constraints(const ZRV2_stack<ZRV2_g_node>& cluster, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_stack<ZRV2_h_node> links;
    cluster.at(i)->collect_constraints_of_kind(kind, links);
    for (std::size_t j = links.count(); j-- > 0;) out.push(links.at(j));
  }
}

// A COINCIDENT between a and a geometry of b's identity class.
bool lies_on(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->find_coincident_constraint(b, nullptr, nullptr) != 0;
}

// Some member of the cluster lies on g.
bool cluster_lies_on(const ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_g_node* g) {
  for (std::size_t i = 0; i < cluster.count(); ++i)
    if (lies_on(cluster.at(i), g)) return true;
  return false;
}

// Some member of the cluster lies on g, asked from g's side (a COINCIDENT of g into a member's class).
bool passes_through_cluster(ZRV2_g_node* g, const ZRV2_stack<ZRV2_g_node>& cluster) {
  for (std::size_t i = 0; i < cluster.count(); ++i)
    if (lies_on(g, cluster.at(i))) return true;
  return false;
}

// Marks the TANGENT behind the link PRUNED; 1 when it was newly released.
int prune_tangency(ZRV2_h_node* link) {
  ZRV2_d_node* const t = link != nullptr ? constraint_of(link) : nullptr;
  return t != nullptr && t->release_with_status(PRUNED) != 0 ? 1 : 0;
}

// Pass 1 at the circle W of C0's concentric group.
int pass_one_at(ZRV2_g_node* c0, ZRV2_g_node* w, const ZRV2_stack<ZRV2_g_node>& tl0) {
  const int g = gap_group(c0, w);
  if (g == 0) return 0;
  int changed = 0;
  ZRV2_stack<ZRV2_g_node> points_on_w;
  far_nodes(w, COINCIDENT, is_point, points_on_w);
  for (std::size_t ip = 0; ip < points_on_w.count(); ++ip) {
    ZRV2_g_node* const p = points_on_w.at(ip);
    ZRV2_stack<ZRV2_g_node> k;
    zrv2_collect_identity_cluster_all(p, k);
    ZRV2_stack<ZRV2_h_node> conc;
    ZRV2_stack<ZRV2_h_node> coin;
    cluster_constraints(k, CONCENTRIC, conc);
    cluster_constraints(k, COINCIDENT, coin);
    if (conc.empty() || coin.empty()) continue;
    ZRV2_auto_reset_flag f2(p);
    for (std::size_t ic = 0; ic < conc.count(); ++ic) {
      ZRV2_g_node* const b = far_node(conc.at(ic));
      if (b == nullptr || f2.is_marked(b)) continue;
      f2.mark(b);
      if (!is_circle(b) || gap_group(b, p) == 0 || same_identity_class(b, c0) || same_identity_class(b, w)) continue;
      const int radius_group = gap_group(p, b);
      ZRV2_stack<ZRV2_g_node> points_on_b;
      far_nodes(b, COINCIDENT, is_point, points_on_b);
      for (std::size_t iq = 0; iq < points_on_b.count(); ++iq) {
        ZRV2_stack<ZRV2_g_node> q_cluster;
        zrv2_collect_identity_cluster_all(points_on_b.at(iq), q_cluster);
        for (std::size_t im = 0; im < q_cluster.count(); ++im) {
          ZRV2_g_node* const m = q_cluster.at(im);
          ZRV2_stack<ZRV2_g_node> lines;
          ZRV2_stack<ZRV2_g_node> circles;
          far_nodes(m, COINCIDENT, is_line, lines);
          far_nodes(m, COINCIDENT, is_circle, circles);
          if (lines.empty() || circles.empty()) continue;
          for (std::size_t il = 0; il < lines.count(); ++il) {
            ZRV2_g_node* const l = lines.at(il);
            for (std::size_t id = 0; id < circles.count(); ++id) {
              ZRV2_g_node* const d = circles.at(id);
              ZRV2_h_node* tangency = nullptr;
              if (d->same_location_class(w) == 0 || zrv2_find_tangent_in_class(d, l, &tangency, nullptr) == 0) continue;
              const int dw = gap_group(d, w);
              if (dw == 0 || dw != radius_group) continue;
              ZRV2_auto_reset_flag f3(p);
              for (std::size_t ia = 0; ia < coin.count(); ++ia) {
                ZRV2_g_node* const a = far_node(coin.at(ia));
                if (a == nullptr || f3.is_marked(a)) continue;
                f3.mark(a);
                if (!is_line(a)) continue;
                bool held = false;
                for (std::size_t ie = 0; ie < tl0.count() && !held; ++ie) {
                  ZRV2_g_node* const e = tl0.at(ie);
                  held = e->same_direction_class(l) != 0 && gap_group(a, e) == g;
                }
                if (!held) continue;
                changed |= prune_tangency(tangency);
                break;
              }
            }
          }
        }
      }
    }
  }
  return changed;
}

// Pass 2 at the circle H of C0's concentric group.
int pass_two_at(ZRV2_g_node* c0, ZRV2_g_node* h, const ZRV2_stack<ZRV2_g_node>& tl0) {
  const int t = gap_group(h, c0);
  if (t == 0) return 0;
  ZRV2_stack<ZRV2_g_node> tlh;
  far_nodes(h, TANGENT, is_line, tlh);
  if (tlh.empty()) return 0;
  int changed = 0;
  ZRV2_stack<ZRV2_g_node> points_on_c0;
  far_nodes(c0, COINCIDENT, is_point, points_on_c0);
  for (std::size_t ip = 0; ip < points_on_c0.count(); ++ip) {
    ZRV2_stack<ZRV2_g_node> k;
    zrv2_collect_identity_cluster_all(points_on_c0.at(ip), k);
    ZRV2_stack<ZRV2_h_node> conc;
    cluster_constraints(k, CONCENTRIC, conc);
    for (std::size_t ic = 0; ic < conc.count(); ++ic) {
      ZRV2_g_node* const f = far_node(conc.at(ic));
      if (!is_circle(f)) continue;
      bool radius_is_gap = false;
      for (std::size_t ib = 0; ib < k.count() && !radius_is_gap; ++ib) radius_is_gap = gap_group(f, k.at(ib)) == t;
      if (!radius_is_gap) continue;
      ZRV2_stack<ZRV2_g_node> points_on_f;
      far_nodes(f, COINCIDENT, is_point, points_on_f);
      for (std::size_t ij = 0; ij < points_on_f.count(); ++ij) {
        ZRV2_stack<ZRV2_g_node> j_cluster;
        zrv2_collect_identity_cluster_all(points_on_f.at(ij), j_cluster);
        // F touches H at one point; only a point on both is that touching point. A point of F alone
        // leaves N's distance from the centre to the TANGENT, which must then stay.
        if (!cluster_lies_on(j_cluster, h)) continue;
        for (std::size_t im = 0; im < j_cluster.count(); ++im) {
          ZRV2_g_node* const m = j_cluster.at(im);
          for (std::size_t in = 0; in < tlh.count(); ++in) {
            ZRV2_g_node* const n = tlh.at(in);
            if (!lies_on(m, n)) continue;
            for (std::size_t is = 0; is < tl0.count(); ++is) {
              ZRV2_g_node* const s = tl0.at(is);
              if (s->same_direction_class(n) == 0 || !passes_through_cluster(s, k)) continue;
              ZRV2_h_node* tangency = nullptr;
              if (zrv2_find_tangent_in_class(n, h, &tangency, nullptr) != 0) changed |= prune_tangency(tangency);
            }
          }
        }
      }
    }
  }
  return changed;
}

// The common start of both passes, then `body`(C0, member, TL0) for each circle member of C0's
// concentric group outside C0's identity class while at least `minimum` members may be circles.
template <class Body>
int run_pass(ZRV2_g_node_list* unknown, std::size_t minimum, Body body) {
  ZRV2_node* const head = unknown->head;
  ZRV2_auto_reset_flag visited(static_cast<ZRV2_g_node*>(head));
  int changed = 0;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    ZRV2_g_node* const c0 = n->as_g_node();
    n = next;
    if (!is_circle(c0) || visited.is_marked(c0)) continue;
    c0->mark_identity_group(visited, nullptr, nullptr);
    ZRV2_stack<ZRV2_g_node> tl0;
    far_nodes(c0, TANGENT, is_line, tl0);
    if (tl0.empty()) continue;
    ZRV2_stack<ZRV2_g_node> group;
    c0->collect_concentric_group(1, group);
    std::size_t remaining = group.count();
    // C0 was pushed first: walk the group in the order it was gathered.
    for (std::size_t i = group.count(); i-- > 0;) {
      if (remaining < minimum) break;
      ZRV2_g_node* const member = group.at(i);
      if (!is_circle(member)) {
        --remaining;
        continue;
      }
      if (same_identity_class(member, c0)) continue;
      changed |= body(c0, member, tl0);
    }
  } while (n != nullptr && n != head);
  return changed;
}

}  // namespace

int zrv2_prune_circle_point_passes(ZRV2_g_node_list* unknown) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_idimension_system* const system = unknown->system_owner();
  if (system == nullptr) return 0;
  const ZRV2_model_statistics& c = system->counts;
  int changed = 0;
  if (c.equal_distances >= 2 && c.tangents >= 1 && c.circles >= 4)
    changed |= run_pass(unknown, kPassOneGroup, pass_one_at);
  if (c.tangents >= 2 && c.circles >= 3 && c.equal_distances >= 1)
    changed |= run_pass(unknown, kPassTwoGroup, pass_two_at);
  // The driver runs this rule once and only notes the answer; it is 1 when a TANGENT was released.
  return changed;
}
