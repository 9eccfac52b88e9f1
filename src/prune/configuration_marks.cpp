// Configuration marks (tail rule T72): five figures whose geometries the numerical solver treats
// together when it builds a subdiagram: a grid of lines, six lines joined by angles and distances,
// an ellipse tangent to a line that touches a fixed curve, a circle on a curve, and a circle with a
// chain of parallel distances that adds up to its radius. The rule prunes nothing; it sets the
// configuration mark on every geometry of a figure it recognises (each geometry's identity cluster
// with it) and skips marked geometries as starts of further figures.

#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/short_list.h"
#include "geometry/dimensions/dimension_data.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Bit of a geometry node's flag word that the numerical solver reads when it builds a subdiagram.
constexpr std::uint32_t kConfigurationMark = 0x10u;
// Bit of a TANGENT's flag word: its help parameter depends on the curve's.
constexpr std::uint32_t kDependentParameter = ZRV2_d_node::kParameterValueMember;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
bool is_free_curve(const ZRV2_g_node* g) {
  return is_kind(g, kGKindParametric) || is_kind(g, kGKindSpline) || is_kind(g, kGKindConic);
}
bool marked(const ZRV2_g_node* g) { return g != nullptr && (g->flags & kConfigurationMark) != 0; }
bool identical(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && (a == b || same_identity_class(a, b));
}
bool parallel(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_direction_class(b) != 0;
}
// An unmarked line that exists.
bool free_line(const ZRV2_g_node* g) { return g != nullptr && !marked(g); }

struct link_to {
  ZRV2_d_node* d;
  ZRV2_g_node* far;
};

// The active constraints of `kind` at g's identity cluster, with their far ends.
ZRV2_short_list<link_to> links_of(ZRV2_g_node* g, int kind) {
  ZRV2_short_list<link_to> out;
  if (g == nullptr) return out;
  ZRV2_stack<ZRV2_h_node> stack;
  g->collect_constraints_of_kind(kind, stack);
  for (std::size_t i = 0; i < stack.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(stack.at(i));
    ZRV2_g_node* const far = far_node(stack.at(i));
    if (d != nullptr && far != nullptr) out.push_back({d, far});
  }
  return out;
}
// The number of those constraints, counted on the collection stack without building the list.
std::size_t count_of(ZRV2_g_node* g, int kind) {
  if (g == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> stack;
  g->collect_constraints_of_kind(kind, stack);
  std::size_t count = 0;
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (constraint_of(stack.at(i)) != nullptr && far_node(stack.at(i)) != nullptr) ++count;
  return count;
}

// The active constraints of `kind` at g itself (not at the rest of its cluster), with their far ends.
ZRV2_short_list<link_to> own_links_of(ZRV2_g_node* g, int kind) {
  ZRV2_short_list<link_to> out;
  if (g == nullptr) return out;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d != nullptr && far != nullptr && d->kind == kind) out.push_back({d, far});
  });
  return out;
}

// The points (or lines) coincident with g.
ZRV2_short_list<ZRV2_g_node*> coincident_of_kind(ZRV2_g_node* g, int kind) {
  ZRV2_short_list<ZRV2_g_node*> out;
  for (const link_to& l : links_of(g, COINCIDENT))
    if (is_kind(l.far, kind)) out.push_back(l.far);
  return out;
}

ZRV2_g_node* corner(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr ? a->common_coincident_point(b) : nullptr;
}

bool plain_distance(ZRV2_d_node* d) {
  return d != nullptr && d->kind == DISTANCE && !zrv2_is_equal_distance_member(d) && d->is_renormalise() == 0 &&
         d->variable_g_node() == nullptr;
}
// A plain DISTANCE of a leads into b's identity class.
bool has_plain_distance_to(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return false;
  for (const link_to& l : links_of(a, DISTANCE))
    if (plain_distance(l.d) && identical(l.far, b)) return true;
  return false;
}

double value_of(ZRV2_d_node* d, ZRV2_manager_globals* context) {
  ZRV2_dimension_data* const data = d->dimension_data();
  return data != nullptr ? data->value(context) : 0.0;
}

void mark_cluster(ZRV2_g_node* g) {
  if (g == nullptr) return;
  g->flags |= kConfigurationMark;
  ZRV2_stack<ZRV2_g_node> cluster;
  g->collect_identity_cluster(cluster, nullptr, 0);
  for (std::size_t i = 0; i < cluster.count(); ++i)
    if (ZRV2_g_node* const member = cluster.at(i)) member->flags |= kConfigurationMark;
}

// ---- lines ----

// The active COINCIDENT links of the nodes one grid search asks about, each node's gathered once and
// kept for the rest of the search (the search reads the graph and changes it only after its last
// question). Each thread keeps one, cleared at every search, so its room is reused.
class coincident_links {
 public:
  // A node's links by place in the kept room, so that a later node's links may move the room.
  struct span {
    const std::vector<ZRV2_h_node*>* room = nullptr;
    std::size_t first = 0;
    std::size_t count = 0;
    bool empty() const { return count == 0; }
    ZRV2_h_node* const* begin() const { return room != nullptr ? room->data() + first : nullptr; }
    ZRV2_h_node* const* end() const { return begin() + count; }
  };

  void clear() {
    nodes_.clear();
    links_.clear();
  }
  // g's links in the order g->collect_constraints_of_kind(COINCIDENT, ...) gives them; empty for null.
  span of(ZRV2_g_node* g) {
    if (g == nullptr) return {};
    for (const entry& e : nodes_)
      if (e.node == g) return {&links_, e.begin, e.count};
    ZRV2_stack<ZRV2_h_node> stack;
    g->collect_constraints_of_kind(COINCIDENT, stack);
    const std::size_t begin = links_.size();
    for (std::size_t i = 0; i < stack.count(); ++i) links_.push_back(stack.at(i));
    nodes_.push_back({g, begin, stack.count()});
    return {&links_, begin, stack.count()};
  }

 private:
  struct entry {
    ZRV2_g_node* node;
    std::size_t begin;
    std::size_t count;
  };
  std::vector<entry> nodes_;
  std::vector<ZRV2_h_node*> links_;
};

// As count_of(g, COINCIDENT), on g's kept links.
std::size_t coincident_count(coincident_links::span links) {
  std::size_t count = 0;
  for (ZRV2_h_node* link : links)
    if (constraint_of(link) != nullptr && far_node(link) != nullptr) ++count;
  return count;
}
// As coincident_of_kind(g, kind), on g's kept links.
ZRV2_short_list<ZRV2_g_node*> coincident_of_kind(coincident_links::span links, int kind) {
  ZRV2_short_list<ZRV2_g_node*> out;
  for (ZRV2_h_node* link : links) {
    ZRV2_g_node* const far = far_node(link);
    if (constraint_of(link) != nullptr && far != nullptr && is_kind(far, kind)) out.push_back(far);
  }
  return out;
}
// As a->common_coincident_point(b), on the kept links of both.
ZRV2_g_node* corner(coincident_links& kept, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  const coincident_links::span on_a = kept.of(a);
  if (on_a.empty()) return nullptr;
  const coincident_links::span on_b = kept.of(b);
  if (on_b.empty()) return nullptr;
  for (ZRV2_h_node* link : on_a) {
    ZRV2_g_node* const point = far_node(link);
    if (point == nullptr || point->kind() != kGKindPoint || point->identity_class <= 0) continue;
    for (ZRV2_h_node* other : on_b)
      if (same_identity_class(far_node(other), point)) return point;
  }
  return nullptr;
}
// As zrv2_common_coincident_line(a, b, nullptr, nullptr), on the kept links of both.
ZRV2_g_node* common_line(coincident_links& kept, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  const coincident_links::span on_a = kept.of(a);
  if (on_a.empty()) return nullptr;
  const coincident_links::span on_b = kept.of(b);
  for (ZRV2_h_node* link : on_a) {
    ZRV2_g_node* const line = far_node(link);
    if (line == nullptr || line->kind() != kGKindLine) continue;
    for (ZRV2_h_node* other : on_b)
      if (same_identity_class(far_node(other), line)) return line;
  }
  return nullptr;
}
// As a->find_coincident_constraint(b, nullptr, nullptr) != 0, on a's kept links.
bool coincident_with(coincident_links& kept, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (b == nullptr) return false;
  for (ZRV2_h_node* link : kept.of(a))
    if (same_identity_class(far_node(link), b)) return true;
  return false;
}

int grid_of_lines(ZRV2_g_node* x) {
  // Both start from two ANGLE constraints at x: none to find before an ANGLE was made.
  if (x != nullptr && x->context != nullptr && !x->context->constraint_kind_made(ANGLE)) return 0;
  const ZRV2_short_list<link_to> angles = links_of(x, ANGLE);
  if (angles.size() < 2) return 0;
  static thread_local coincident_links kept;
  kept.clear();
  if (coincident_count(kept.of(x)) < 2) return 0;
  const ZRV2_short_list<ZRV2_g_node*> on_x = coincident_of_kind(kept.of(x), kGKindPoint);
  for (std::size_t i = 0; i < angles.size(); ++i) {
    ZRV2_g_node* const g = angles[i].far;
    if (!is_line(g) || marked(g) || coincident_count(kept.of(g)) < 2) continue;
    ZRV2_g_node* const h = corner(kept, g, x);
    const ZRV2_short_list<ZRV2_g_node*> on_g = coincident_of_kind(kept.of(g), kGKindPoint);
    for (std::size_t j = i + 1; j < angles.size(); ++j) {
      ZRV2_g_node* const o = angles[j].far;
      if (!is_line(o) || marked(o) || identical(o, g) || coincident_count(kept.of(o)) < 2) continue;
      if (h != nullptr && coincident_with(kept, h, o)) continue;
      const ZRV2_short_list<ZRV2_g_node*> on_o = coincident_of_kind(kept.of(o), kGKindPoint);
      for (ZRV2_g_node* v : on_g) {
        for (ZRV2_g_node* w : on_g) {
          if (identical(v, w)) continue;
          for (ZRV2_g_node* e : on_o) {
            ZRV2_g_node* const f_line = common_line(kept, e, v);
            if (!free_line(f_line) || !parallel(f_line, x)) continue;
            for (ZRV2_g_node* hh : on_o) {
              ZRV2_g_node* const i_line = common_line(kept, hh, w);
              if (!free_line(i_line) || !parallel(i_line, x)) continue;
              for (ZRV2_g_node* l : on_x) {
                ZRV2_g_node* const c = common_line(kept, l, hh);
                ZRV2_g_node* const m = common_line(kept, l, v);
                if (!free_line(c) || parallel(c, g) || !free_line(m) || parallel(m, o)) continue;
                for (ZRV2_g_node* n : on_x) {
                  ZRV2_g_node* const wn = common_line(kept, w, n);
                  ZRV2_g_node* const en = common_line(kept, e, n);
                  if (!free_line(wn) || !parallel(wn, m) || !free_line(en) || !parallel(en, c)) continue;
                  for (ZRV2_g_node* line : {x, g, o, f_line, i_line, c, m, wn, en}) mark_cluster(line);
                  return 1;
                }
              }
            }
          }
        }
      }
    }
  }
  return 0;
}

int six_lines(ZRV2_g_node* x) {
  // Both start from two ANGLE constraints at x: none to find before an ANGLE was made.
  if (x != nullptr && x->context != nullptr && !x->context->constraint_kind_made(ANGLE)) return 0;
  const ZRV2_short_list<link_to> angles = links_of(x, ANGLE);
  if (angles.size() < 2) return 0;
  const ZRV2_short_list<link_to> distances = links_of(x, DISTANCE);
  if (distances.empty()) return 0;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    ZRV2_g_node* const a = angles[i].far;
    if (!is_line(a)) continue;
    ZRV2_g_node* const p = corner(x, a);
    for (std::size_t j = i + 1; j < angles.size(); ++j) {
      ZRV2_g_node* const b = angles[j].far;
      if (!is_line(b) || identical(b, a)) continue;
      ZRV2_g_node* const q = corner(b, x);
      if (p == nullptr || q == nullptr || !has_plain_distance_to(p, q)) continue;
      for (const link_to& dist : distances) {
        ZRV2_g_node* const e = dist.far;
        if (!plain_distance(dist.d) || !is_line(e) || identical(e, a) || identical(e, b)) continue;
        const ZRV2_short_list<link_to> e_angles = links_of(e, ANGLE);
        if (e_angles.size() < 2) continue;
        for (std::size_t k = 0; k < e_angles.size(); ++k) {
          ZRV2_g_node* const g = e_angles[k].far;
          if (!is_line(g) || identical(g, x) || identical(g, a) || identical(g, b)) continue;
          ZRV2_g_node* const o = corner(g, e);
          ZRV2_g_node* const t = corner(a, g);
          for (std::size_t r = 0; r < e_angles.size(); ++r) {
            ZRV2_g_node* const u = e_angles[r].far;
            if (r == k || !is_line(u) || identical(u, g) || identical(u, x) || identical(u, a) || identical(u, b))
              continue;
            ZRV2_g_node* const w = corner(e, u);
            ZRV2_g_node* const z = corner(u, b);
            if (!has_plain_distance_to(o, w) || !has_plain_distance_to(t, z)) continue;
            for (ZRV2_g_node* line : {x, a, g, e, u, b}) mark_cluster(line);
            return 1;
          }
        }
      }
    }
  }
  return 0;
}

// ---- ellipses ----

int ellipse_on_tangent_line(ZRV2_g_node* x) {
  ZRV2_idimension_system* const system = x->dimension_system();
  if (system == nullptr) return 0;
  const ZRV2_model_statistics& counts = system->counts;
  if (counts.ellipses < 2 || counts.parametrics + counts.splines < 1 || counts.tangents < 3 || counts.circles < 1)
    return 0;
  ZRV2_stack<ZRV2_g_node> cluster;
  x->collect_identity_cluster(cluster, nullptr, 0);
  std::vector<ZRV2_g_node*> members;
  for (std::size_t i = 0; i < cluster.count(); ++i)
    if (cluster.at(i) != nullptr) members.push_back(cluster.at(i));
  if (std::find(members.begin(), members.end(), x) == members.end()) members.push_back(x);
  if (members.size() < 2) return 0;

  // COINCIDENTs of x, active or not.
  std::vector<ZRV2_g_node*> on_x;
  for_all_links(x->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->kind == COINCIDENT && far_node(link) != nullptr) on_x.push_back(far_node(link));
  });
  const ZRV2_short_list<link_to> tangents = links_of(x, TANGENT);
  for (ZRV2_g_node* r : on_x) {
    for (const link_to& ts : tangents) {
      ZRV2_g_node* const s = ts.far;
      if (!is_line(s) || r->find_best_coincident_constraint(s, nullptr, nullptr) == 0) continue;
      for (const link_to& t3 : links_of(s, TANGENT)) {
        ZRV2_g_node* const p3 = t3.far;
        if (!is_free_curve(p3) || p3->is_internal() || !p3->is_fixed_direct()) continue;
        if (r->find_best_coincident_constraint(p3, nullptr, nullptr) == 0) continue;
        for (ZRV2_g_node* other : members) {
          if (other == x) continue;
          // The other member's own constraints: a collection over the cluster would bring back x's.
          for (const link_to& t4 : own_links_of(other, TANGENT)) {
            if (!is_circle(t4.far)) continue;
            for (const link_to& c4 : own_links_of(other, COINCIDENT)) {
              if (!is_point(c4.far) || c4.far->find_coincident_constraint(t4.far, nullptr, nullptr) == 0) continue;
              for (ZRV2_g_node* m : members) m->flags |= kConfigurationMark;
              return 1;
            }
          }
        }
      }
    }
  }
  return 0;
}

// ---- circles ----

int circle_on_curve(ZRV2_g_node* x) {
  if (marked(x)) return 0;
  const ZRV2_short_list<link_to> coincident = links_of(x, COINCIDENT);
  const ZRV2_short_list<link_to> tangents = links_of(x, TANGENT);
  if (coincident.empty() || tangents.empty()) return 0;
  bool fixed = false;
  for (const link_to& l : coincident)
    if (l.far->find_fixed_through_identities(nullptr, nullptr) != nullptr) fixed = true;
  if (!fixed) return 0;
  for (const link_to& t : tangents) {
    if (!is_free_curve(t.far) || !t.d->test_flag(kDependentParameter)) continue;
    mark_cluster(x);
    return 1;
  }
  return 0;
}

int circle_and_parallel_distances(ZRV2_g_node* x) {
  double r = 0.0;
  if (x->radius_dimension_value(&r) == 0) return 0;
  ZRV2_g_node* const p = x->find_centre_point(1);
  if (p == nullptr || count_of(p, COINCIDENT) < 1 || count_of(x, COINCIDENT) < 1) return 0;
  ZRV2_manager_globals* const context = x->context;
  const double linear = zrv2_linear_resolution(context);
  for (ZRV2_g_node* c : coincident_of_kind(p, kGKindLine)) {
    for (const link_to& cs : links_of(c, DISTANCE)) {
      ZRV2_g_node* const s = cs.far;
      if (!plain_distance(cs.d) || !is_line(s)) continue;
      const double e = value_of(cs.d, context);
      for (const link_to& so : links_of(s, DISTANCE)) {
        ZRV2_g_node* const o = so.far;
        if (!plain_distance(so.d) || !is_line(o) || identical(o, c)) continue;
        const double u = value_of(so.d, context);
        for (const link_to& ob : links_of(o, DISTANCE)) {
          ZRV2_g_node* const b = ob.far;
          if (!plain_distance(ob.d) || !is_line(b) || identical(b, c) || identical(b, s)) continue;
          const double d = value_of(ob.d, context);
          if (std::fabs(d + e - r - u) > linear) continue;
          for (ZRV2_g_node* f : coincident_of_kind(x, kGKindPoint)) {
            if (identical(f, p) || f->find_coincident_constraint(b, nullptr, nullptr) == 0) continue;
            for (ZRV2_g_node* g : {x, p, f, c, s, o, b}) mark_cluster(g);
            return 1;
          }
        }
      }
    }
  }
  return 0;
}

}  // namespace

int zrv2_prune_per_geometry_passes(ZRV2_g_node_list* unknown) {
  if (unknown == nullptr) return 0;
  ZRV2_short_list<ZRV2_g_node*> nodes;
  unknown->for_each_flat([&](ZRV2_g_node* g) { nodes.push_back(g); });
  int found = 0;
  for (ZRV2_g_node* g : nodes) {
    if (marked(g)) continue;
    if (is_line(g)) {
      if (grid_of_lines(g) != 0) found = 1;
      else if (six_lines(g) != 0) found = 1;
    } else if (is_kind(g, kGKindEllipse)) {
      if (ellipse_on_tangent_line(g) != 0) found = 1;
    } else if (is_circle(g)) {
      if (circle_on_curve(g) != 0) found = 1;
      else if (circle_and_parallel_distances(g) != 0) found = 1;
    }
  }
  return found;
}
