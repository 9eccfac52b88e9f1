// Per-count solution codes of the constraint kinds: the routing of a node's governing links to the
// solution-code routines of closed-form resolution.

#include "nodes/constraints/closed_form_codes.h"

#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "resolve/record_link_tests.h"
#include "resolve/resolve_record.h"
#include "resolve/solution_codes.h"
#include "zrv/zrv_enums.h"

namespace {

// The kinds whose links are classified at all.
bool classified_kind(int kind) {
  // A kind missing from this list gets code 0 from the caller, not -1, so its link never makes a
  // node's solution unchoosable.
  switch (kind) {
    case DISTANCE:
    case ANGLE:
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
    case COINCIDENT:
    case TANGENT:
    case PATTERN_VALUE:
    case SYMMETRY:
    case AXIS_SYMMETRY:
    case PATTERN:
    case DIRECTED_DISTANCE:
    case MIDSTAR_END:
    case MIDSTAR_CEN:
    case EQUAL_RELATIVE_TRANSFORM_END:
    case EQUAL_RELATIVE_TRANSFORM_CEN:
      return true;
    default:
      return false;
  }
}

bool coded_by_one_link(ZRV2_d_node* d) {
  // The count is tested before the kind, so a DISTANCE with one equation and a PATTERN with
  // several both take the one-link route.
  if (d->equation_count() == 1) return true;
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

constexpr int kReferenceKindPoint = kReferencePointLike;

}  // namespace

// The tests run from general to special and the first that matches decides. `code_valid` is handed
// on only to the one-link classification; the other routes leave it as the caller set it.
int zrv2_link_closed_form_code(ZRV2_h_node* link, int /*not_free*/, int* code_valid) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  ZRV2_g_node* const node = link != nullptr ? link->owner_node() : nullptr;
  if (d == nullptr || node == nullptr) return -1;
  // 1. Only the classified kinds; a pattern link only at the constraint's pattern end.
  if (!classified_kind(d->kind)) return 0;
  if ((d->kind == PATTERN_VALUE || d->kind == PATTERN) && node->as_pattern_node() == nullptr) return 0;
  // 2. One equation, or a star kind: the general classification.
  if (coded_by_one_link(d)) return zrv2_solution_code_one_link(link, 0, nullptr, code_valid);
  // 3. Several equations: by the end geometry.
  ZRV2_g_node* const other = zrv2_walk::far_node(link);
  ZRV2_geometry* const g = node->geometry_object();
  // The far geometry may be missing: the records take a null `m`, and only the linear pattern case
  // tests for it. The node's own geometry is required.
  ZRV2_geometry* const m = other != nullptr ? other->geometry_object() : nullptr;
  if (g == nullptr) return -1;
  // Point-like geometry has to leave here, before the switch on the node's kind, or it would be
  // classified as an ellipse or curve, or end in -1.
  if (g->reference_kind() == kReferenceKindPoint) return 0;
  switch (node->kind()) {
    case kGKindEllipse: {
      ZRV2_resolve_record record(g, m, d->dimension_data());
      // The equation count picks the classification: 2 gives code 0 outright, 5 asks the record,
      // and a count such as 4 has no code and gives -1.
      switch (d->equation_count()) {
        case 2:
          return 0;
        case 3:
          return d->kind == SYMMETRY ? zrv2_record_ellipse_symmetry_code(record) : 0;
        case 5:
          return zrv2_record_ellipse_five_equation_code(record);
        default:
          return -1;
      }
    }
    // These three kinds share one routine, whatever the number of equations.
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic: {
      ZRV2_resolve_record record(g, m, d->dimension_data());
      return zrv2_record_curve_code(record);
    }
    case kGKindLinearPattern:
      // The quadrant is stored on the constraint itself, so the returned 0 carries no choice.
      // Without the identity flag or a far geometry nothing is stored and the answer is -1.
      if (d->test_flag(ZRV2_d_node::kIdentity) && m != nullptr) {
        d->set_alignment_code(g->direction_quadrant(m));
        return 0;
      }
      return -1;
    default:
      return -1;
  }
}

// The first link does the classification with the second as its argument, so the caller's order
// decides whose routine runs.
int zrv2_node_solution_code_two(ZRV2_h_node* l1, ZRV2_h_node* l2, int not_free, int* code_valid) {
  if (l1 == nullptr || l2 == nullptr) return -1;
  return l1->two_link_solution_code(l2, not_free, code_valid);
}

int zrv2_node_solution_code_three(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int* code_valid) {
  if (l1 == nullptr || l2 == nullptr || l3 == nullptr) return -1;
  return l1->three_link_solution_code(l2, l3, code_valid);
}
