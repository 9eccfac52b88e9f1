// The line-direction predicates of the candidate checks' quick rules: a coincident line that already
// keeps a direction, and a relation of directions fixed through direction networks.

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_node_reads::is_line;

ZRV2_g_node* far_of(ZRV2_h_node* link) {
  return link != nullptr && link->partner != nullptr ? link->partner->owner_node() : nullptr;
}

ZRV2_d_node* constraint_of(ZRV2_h_node* link) {
  ZRV2_v_node* const v = link != nullptr ? link->node() : nullptr;
  return v != nullptr ? v->to_d_node() : nullptr;
}

bool contains(const ZRV2_stack<ZRV2_g_node>& stack, const ZRV2_g_node* g) {
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (stack.at(i) == g) return true;
  return false;
}

// Two nodes share a positive coincidence (identity) class.
bool same_positive_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a->identity_class > 0 && a->identity_class == b->identity_class;
}

// The line already keeps the wanted relation to `b`.
bool keeps_relation(ZRV2_g_node* line, ZRV2_g_node* b, int parallel) {
  if (parallel != 0) return line->same_direction_class(b) != 0 || ZRV2_g_node::fixed_direction_relation(line, b, 1);
  return line->opposite_direction_class(b) != 0 || ZRV2_g_node::fixed_direction_relation(line, b, 0);
}

// The lines of a direction network that reach fixed application geometry through identity links.
void fixed_members(ZRV2_g_node* line, int parity, ZRV2_stack<ZRV2_g_node>& out) {
  ZRV2_stack<ZRV2_g_node> network;
  line->collect_direction_network(network, parity, -1);
  for (std::size_t i = 0; i < network.count(); ++i) {
    ZRV2_g_node* const g = network.at(i);
    if (is_line(g) && g->find_fixed_through_identities(nullptr, nullptr) != nullptr) out.push(g);
  }
}

ZRV2_vector_2d direction_of(ZRV2_g_node* g) {
  ZRV2_vector_2d d(0.0, 0.0);
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reference_direction(d, 1);
  return d;
}

// Some pair, one line from each set, stands in the relation (parallel: cross product, else dot
// product below the angular resolution in magnitude).
bool pair_with_relation(const ZRV2_stack<ZRV2_g_node>& first, const ZRV2_stack<ZRV2_g_node>& second, int parallel,
                        double angular) {
  for (std::size_t i = 0; i < first.count(); ++i) {
    const ZRV2_vector_2d u = direction_of(first.at(i));
    for (std::size_t j = 0; j < second.count(); ++j) {
      const ZRV2_vector_2d v = direction_of(second.at(j));
      const double product = parallel != 0 ? u.x * v.y - u.y * v.x : u.x * v.x + u.y * v.y;
      if (std::fabs(product) < angular) return true;
    }
  }
  return false;
}

}  // namespace

bool ZRV2_g_node::coincident_line_with_direction(ZRV2_g_node* a, ZRV2_g_node* b, int parallel) {
  if (!is_line(a) || !is_line(b)) return false;
  // The lines met through the points that lie on A.
  ZRV2_stack<ZRV2_h_node> on_a;
  a->collect_constraints_of_kind(COINCIDENT, on_a);
  ZRV2_stack<ZRV2_g_node> lines;
  for (std::size_t i = 0; i < on_a.count(); ++i) {
    ZRV2_g_node* const p = far_of(on_a.at(i));
    if (p == nullptr || p->kind() != kGKindPoint) continue;
    ZRV2_d_node* with_a = nullptr;
    p->find_coincident_constraint(a, &with_a, nullptr);
    ZRV2_stack<ZRV2_h_node> on_p;
    p->collect_constraints_of_kind(COINCIDENT, on_p, with_a != nullptr ? with_a : constraint_of(on_a.at(i)));
    for (std::size_t j = 0; j < on_p.count(); ++j) {
      ZRV2_g_node* const l = far_of(on_p.at(j));
      if (is_line(l) && l != a && !contains(lines, l)) lines.push(l);
    }
  }
  for (std::size_t i = 0; i < lines.count(); ++i) {
    ZRV2_g_node* const l = lines.at(i);
    if (same_positive_class(l, a) || !keeps_relation(l, b, parallel)) continue;
    for (std::size_t j = 0; j < lines.count(); ++j) {
      ZRV2_g_node* const m = lines.at(j);
      if (m == l) continue;
      const bool apart =
          m->identity_class <= 0 || (m->identity_class != l->identity_class && m->identity_class != a->identity_class);
      if (apart && m->line_chain_reaches(l, nullptr)) return true;
    }
  }
  return false;
}

bool ZRV2_g_node::fixed_direction_relation(ZRV2_g_node* a, ZRV2_g_node* b, int parallel) {
  if (!is_line(a) || !is_line(b)) return false;
  ZRV2_manager_globals* const ctx = a->MANAGER_GLOBALS_ACCESSOR::context;
  const double angular = zrv2_angular_resolution(ctx);
  ZRV2_stack<ZRV2_g_node> a1, a0, b1, b0;
  fixed_members(a, 1, a1);
  fixed_members(a, 0, a0);
  fixed_members(b, 1, b1);
  fixed_members(b, 0, b0);
  const int other = parallel != 0 ? 0 : 1;
  return pair_with_relation(a1, b1, parallel, angular) || pair_with_relation(a0, b0, parallel, angular) ||
         pair_with_relation(a1, b0, other, angular) || pair_with_relation(a0, b1, other, angular);
}
