// Per-count solution codes of the constraint kinds: the routing of a node's governing links to the
// solution-code routines of closed-form resolution.

#include "nodes/constraints/closed_form_codes.h"

#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "resolve/solution_codes.h"
#include "zrv/zrv_enums.h"

namespace {

bool coded_by_one_link(const ZRV2_d_node* d) {
  if (d->equation_count_ == 1) return true;
  switch (d->kind) {
    case SYMMETRY:
    case AXIS_SYMMETRY:
    case PATTERN:
    case EQUAL_RELATIVE_TRANSFORM_END:
    case EQUAL_RELATIVE_TRANSFORM_CEN:
      return true;
    default:
      return false;
  }
}

int equations_of(ZRV2_h_node* link) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  return d != nullptr ? d->equation_count() : 0;
}

}  // namespace

int zrv2_link_closed_form_code(ZRV2_h_node* link, int /*not_free*/, int* code_valid) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  if (d == nullptr) return -1;
  if (coded_by_one_link(d)) return zrv2_solution_code_one_link(link, 0, nullptr, code_valid);
  // A constraint of several equations places its node in one way only.
  return 0;
}

int zrv2_node_solution_code_two(ZRV2_h_node* l1, ZRV2_h_node* l2, int not_free, int* code_valid) {
  ZRV2_g_node* const node = l1 != nullptr ? l1->owner_node() : nullptr;
  if (node == nullptr || l2 == nullptr) return -1;
  if (node->kind() == kGKindEllipse) return zrv2_solution_code_ellipse_two_links(l1, l2, code_valid);
  const bool free_circle = node->is_unconstrained_circle();
  if (free_circle && node->freedom_count == equations_of(l1) + equations_of(l2)) {
    for (ZRV2_h_node* link : {l1, l2}) {
      ZRV2_g_node* const partner = zrv2_walk::far_node(link);
      if (partner == nullptr || zrv2_is_internal_kind(partner->kind())) return -1;
      ZRV2_geometry* const g = partner->geometry_object();
      if (g != nullptr && g->reference_kind() == 3 && code_valid != nullptr) *code_valid = 0;
    }
    return 0;
  }
  if (not_free != 0 || !free_circle || (l1->acts_on_circle_centre() != 0 && l2->acts_on_circle_centre() != 0))
    return zrv2_solution_code_two_links(l1, l2, 0, nullptr, code_valid);
  return node->solution_code_circle_two_links(l1, l2, nullptr, code_valid);
}

int zrv2_node_solution_code_three(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int* code_valid) {
  ZRV2_g_node* const node = l1 != nullptr ? l1->owner_node() : nullptr;
  if (node == nullptr || l2 == nullptr || l3 == nullptr) return -1;
  if (node->kind() == kGKindEllipse) return zrv2_solution_code_ellipse_three_links(node, l1, l2, l3, code_valid);
  if (node->kind() == kGKindPoint) {
    // PROVISIONAL: the point three-link code (three links, code-valid flag, system, kit context) of
    // the constraint kinds is not built; a POINT gets "not supported".
    return -1;
  }
  if (node->is_unconstrained_circle()) return node->solution_code_circle_three_links(l1, l2, l3, nullptr, 1, code_valid);
  return -1;
}
