// Questions that the equation rows and the solver passes ask the subdiagram about its geometry
// records while they add Jacobian entries: rotational and translational freedoms, dependence-driven
// curves, record indices and identity-class representatives.

#include "graph/rigid_collection.h"
#include "geometry/objects/geometry_kinds.h"
#include "manager/stack.h"
#include "nodes/geometry_node.h"
#include "numeric/matrix_row.h"
#include "numeric/row_list.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "resolve/method_choice.h"

namespace {

bool is_plain_curve_kind(int kind) { return zrv2_kinds::is_curve_kind(kind); }

}  // namespace

// The index follows the position freedoms: a line has one, so its direction is 1, while the kinds
// placed by two coordinates have it at 2. The answer -1 means that the geometry has no turning
// freedom of its own.
int ZRV2_subdiagram::direction_freedom_index(ZRV2_g_node* g) {
  if (g == nullptr) return -1;
  switch (g->kind()) {
    case kGKindLine:
    case kGKindLinearPattern:
      return 1;
    case kGKindEllipse:
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet:
    case kGKindOffsetEllipse:
    case kGKindRelativeTransform:
      return 2;
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric: {
      // A curve whose shape a dependence drives turns with its driver, not on its own.
      ZRV2_g_node* const root = g->get_offset_root();
      if (root != nullptr && contains_g_node(root, 0, 1) != 0 && is_dependence_driven(root)) return -1;
      return 2;
    }
    default:
      return -1;
  }
}

// A curve counts as driven when it is itself the first end of a dependence, or when another curve
// collected with its original is one and belongs to this subdiagram. A local subdiagram stops
// after the first test.
bool ZRV2_subdiagram::is_dependence_driven(ZRV2_g_node* g) {
  if (g == nullptr || !is_plain_curve_kind(g->kind())) return false;
  if (zrv2_is_dependence_first_end(g)) return true;
  if (is_local() != 0 || contains_g_node(g, 0, 1) == 0) return false;
  ZRV2_stack<ZRV2_g_node> collected;
  zrv2_collect_with_attached(g->get_original(), collected);
  for (std::size_t i = 0; i < collected.count(); ++i) {
    ZRV2_g_node* const other = collected[i];
    // g itself was already tested above.
    if (other == nullptr || other == g) continue;
    if (zrv2_is_dependence_first_end(other) && contains_g_node(other, 0, 1) != 0) return true;
  }
  return false;
}

bool zrv2_is_translation_freedom(ZRV2_subdiagram* subdiagram, ZRV2_g_node* g, int index) {
  (void)subdiagram;
  if (g == nullptr) return false;
  const int kind = g->kind();
  if (kind == kGKindLine) return index == 0;
  // The range tests rely on the order of the kind enumeration; a kind inserted inside a range
  // would be taken as positioned.
  const bool positioned = kind == kGKindPoint || (kind >= kGKindCircle && kind <= kGKindFixedRadiusCircle) ||
                          (kind >= kGKindCircularPattern && kind <= kGKindOffsetEllipse) ||
                          kind == kGKindRelativeTransform;
  return positioned && (index == 0 || index == 1);
}

int zrv2_record_index_of(ZRV2_subdiagram* subdiagram, ZRV2_g_node* g) {
  if (subdiagram == nullptr || g == nullptr) return 0;
  const ZRV2_subdiagram_g_record* const record = subdiagram->linked_record(g);
  // 0 also stands for a null argument or a geometry without a record, so callers cannot tell these
  // apart from an own_code of 0.
  return record != nullptr ? record->own_code : 0;
}

ZRV2_g_node* ZRV2_subdiagram::identity_class_representative(ZRV2_g_node* g) {
  if (g == nullptr || g->identity_class <= 0 || contains_g_node(g, 0, 1) == 0) return g;
  // The first match in record order wins, so all members of a class held here get the same
  // representative. When no primary record shares the class, g stands for itself.
  for (auto& record : primary_records) {
    ZRV2_g_node* const other = record != nullptr ? record->g_node : nullptr;
    if (other != nullptr && other->identity_class > 0 && other->identity_class == g->identity_class) return other;
  }
  return g;
}

bool zrv2_rows_find_help_parameters(ZRV2_subdiagram* subdiagram, ZRV2_row_list* list) {
  (void)subdiagram;
  // A null list has no row that could fail, so it counts as found.
  if (list == nullptr) return true;
  bool found = true;
  list->for_each([&found](ZRV2_matrix_row* row) {
    // After the first failure the remaining rows are still visited but no longer asked.
    if (found && row->find_help_parameter() == 0) found = false;
  });
  return found;
}

bool zrv2_is_active_status(ZRV2_subdiagram_c_record* record, int status) {
  (void)record;
  return status == ZRV2_subdiagram_c_record::kStateActive;
}
