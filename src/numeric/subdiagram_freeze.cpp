// Freezing of surplus freedoms for a strategy that asks for it: a curve (and its offset curves) whose
// constraints cannot fix all its shape freedoms keeps some of them fixed for the attempt.

#include <algorithm>
#include <vector>

#include "graph/geometry_predicates.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "zrv/zrv_enums.h"

namespace {

// Any non-zero state makes free_column answer -1, so a freedom marked this way takes no matrix
// column.
constexpr int kFrozenState = 2;

}  // namespace

// Weighs the equations on the root's constraints against its freedoms and marks the surplus as
// fixed. A circle or uni-scalable set can be settled by its own test and return early; other
// curves go through a running count e, which grows with each freeze so that later steps see what
// is left.
int ZRV2_subdiagram::freeze_surplus_freedoms(ZRV2_g_node* root) {
  ZRV2_subdiagram_g_record* const record = linked_record(root);
  if (root == nullptr || record == nullptr) return 0;
  const int h = root->is_copy_g_node() != 0 ? 3 : record->freedom_count;
  const int kind = root->kind();
  if (kind == kGKindCircle) {
    ZRV2_stack<ZRV2_h_node> equal_radii;
    root->collect_constraints_of_kind(EQUAL_RADIUS, equal_radii);
    if (root->count_attached_dofs() == 0 && equal_radii.count() == 0 && root->count_equations() <= 2) {
      record->set_fixed(2, kFrozenState);
      return 1;
    }
  }
  if (kind == kGKindUniScalableSet && root->count_equations() < h) {
    record->set_fixed(root->count_attached_dofs() == 0 ? 3 : 2, kFrozenState);
    return 1;
  }
  if (zrv2_is_curve_node(root) == 0) return 0;

  int available = h;
  for (auto& other : primary_records)
    if (other != nullptr && other->g_node != root) ++available;
  int e = 0;
  // Freedoms 0 and 1 are left out of the count; a later freedom that is already fixed uses up one
  // equation's worth, just as a constraint does.
  for (int i = 2; i < h; ++i)
    if (record->is_fixed(i) != 0) ++e;
  bool direction_constrained = record->is_fixed(2) != 0;
  bool major_constrained = record->is_fixed(3) != 0;
  bool minor_constrained = record->is_fixed(4) != 0;
  std::vector<ZRV2_g_node*> offset_partners;
  for (auto& c : constraint_records) {
    ZRV2_v_node* const node = c != nullptr ? c->node : nullptr;
    if (node == nullptr) continue;
    if (ZRV2_r_node* const r = node->to_r_node()) {
      ++e;
      (r->kind == MAJOR_RADIUS ? major_constrained : minor_constrained) = true;
    } else if (node->is_angular_value() != 0) {
      ++e;
      direction_constrained = true;
    } else if (ZRV2_d_node* const d = node->to_d_node()) {
      // A radius or angular value counts as one equation, while a constraint node may bring
      // several.
      e += d->equation_count();
      if (d->test_flag(ZRV2_d_node::kOffsetPair)) {
        offset_partners.push_back(d->first_end_node());
        offset_partners.push_back(d->second_end_node());
      }
    }
  }
  if (e >= available) return 0;
  // A copy node has h = 3, so its radii are never candidates here.
  const bool major_free = h >= 4 && !major_constrained;
  const bool minor_free = h >= 4 && !minor_constrained;
  const int k = (major_free ? 1 : 0) + (minor_free ? 1 : 0);
  int result = 0;
  if (e < h && !direction_constrained) {
    record->set_fixed(2, kFrozenState);
    ++e;
    result = 1;
  }
  // The free radii are frozen together or not at all. With h = 5 and both free (k = 2), e = 3
  // gives 5 <= 5 and freezes both, while e = 4 gives 6 > 5 and freezes neither.
  if (e + k <= h && k > 0) {
    if (major_free) record->set_fixed(3, kFrozenState);
    if (minor_free) record->set_fixed(4, kFrozenState);
    e += k;
    result = 1;
  }
  e += k;
  // Offset curves of the root keep their distance fixed while equations are short.
  for (auto& other : primary_records) {
    if (e >= available) break;
    if (other == nullptr || other->g_node == root) continue;
    const bool partner =
        std::find(offset_partners.begin(), offset_partners.end(), other->g_node) != offset_partners.end();
    if (!partner) other->set_fixed(h, kFrozenState);
    // Partners count too, though their state is left alone.
    ++e;
  }
  return result;
}
