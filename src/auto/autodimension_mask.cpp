// Autodimensioning masks of the root system: what the application names before a run of automatic
// dimensioning is recorded here, kind pair by kind pair; the run reads the masks and deletes them.

#include <memory>

#include "auto/rank_record.h"
#include "evaluate/dimension_system.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kKinds = 7;  // geometry kinds POINT to CONIC
constexpr int kRadiusLists = 3;

bool valid_kind(int k) { return (k >= 0 && k < kKinds) || k == ZRV_ADG_ALL; }
bool is_line(int k) { return k == kGKindLine; }
bool is_curve(int k) { return k >= kGKindEllipse && k <= kGKindConic; }

ZRV2_autodim_mask_ref ref_of(ZRV2_g_node* g) { return {g, g != nullptr ? g->get_id() : 0}; }

// A new mask with the measuring direction of dimension kind t.
std::unique_ptr<ZRV2_autodim_mask> new_mask(int m, int t, const double* vector, ZRV2_g_node* direction) {
  auto mask = std::make_unique<ZRV2_autodim_mask>();
  mask->mask_kind = m;
  if (t == ZRV_ADD_DIRECTED_PARALLEL || t == ZRV_ADD_DIRECTED_PERPENDICULAR) {
    if (direction != nullptr) {
      mask->direction_mode = t == ZRV_ADD_DIRECTED_PARALLEL ? 3 : 2;
      mask->direction = ref_of(direction);
    } else if (vector != nullptr) {
      mask->direction_mode = 1;
      // A parallel measure runs along the vector turned to (y, -x).
      mask->vector[0] = t == ZRV_ADD_DIRECTED_PARALLEL ? vector[1] : vector[0];
      mask->vector[1] = t == ZRV_ADD_DIRECTED_PARALLEL ? -vector[0] : vector[1];
    }
  }
  return mask;
}

// The geometry node of the system's lists that `p` points to, or null; `p` itself is never read.
ZRV2_g_node* own_geometry(ZRV2_idimension_system* s, const void* p) {
  if (p == nullptr) return nullptr;
  ZRV2_g_node* found = nullptr;
  auto test = [&found, p](ZRV2_g_node* g) {
    if (found == nullptr && static_cast<const void*>(g) == p) found = g;
  };
  s->unknown_list.for_each_deep(test);
  s->resolved_list.for_each_deep(test);
  s->unresolved_list.for_each_deep(test);
  s->unresolvable_list.for_each_deep(test);
  s->level_1_list.for_each_deep(test);
  return found;
}

ZRV2_rank_record*& list_at(ZRV2_rank_record** table, int index) { return table[index]; }

void add_single_kind_mask(ZRV2_idimension_system* s, int list, int geometry_kind, int g, int m, int n,
                          ZRV2_g_node* const* first) {
  if (g != geometry_kind && g != ZRV_ADG_ALL) return;
  std::unique_ptr<ZRV2_autodim_mask> mask;
  if (m == ZRV_ADM_ALL) {
    mask = new_mask(m, ZRV_ADD_RADIUS, nullptr, nullptr);
  } else if ((m == ZRV_ADM_FROM_G || m == ZRV_ADM_INTER_G) && n >= 1 && first != nullptr) {
    mask = new_mask(ZRV_ADM_INTER_G, ZRV_ADD_RADIUS, nullptr, nullptr);
    for (int k = 0; k < n; ++k)
      if (first[k] != nullptr && first[k]->kind() == geometry_kind) mask->first.push_back(ref_of(first[k]));
  } else {
    return;
  }
  ZRV2_rank_record*& entry = list_at(s->rank_index, list);
  if (entry == nullptr) entry = new ZRV2_rank_record;
  entry->masks.push_back(std::move(mask));
}

void add_pair_mask(ZRV2_idimension_system* s, int i, int j, int slot, int t, int m, int n, ZRV2_g_node* const* first,
                   ZRV2_g_node* const* second, const double* vector, ZRV2_g_node* direction) {
  // The dimension kind must suit the geometry kinds.
  switch (t) {
    case ZRV_ADD_DISTANCE:
    case ZRV_ADD_ALL:
      break;
    case ZRV_ADD_ANGLE:
      if (!((is_line(i) || is_curve(i)) && (is_line(j) || is_curve(j)))) return;
      break;
    case ZRV_ADD_DIRECTED_PARALLEL:
    case ZRV_ADD_DIRECTED_PERPENDICULAR:
      if ((vector != nullptr) == (direction != nullptr) || is_line(i) || is_line(j)) return;
      break;
    default:
      return;
  }
  const bool directed = t == ZRV_ADD_DIRECTED_PARALLEL || t == ZRV_ADD_DIRECTED_PERPENDICULAR;
  switch (m) {
    case ZRV_ADM_ALL:
      break;
    case ZRV_ADM_SYMMETRIC_PAIRS:
      if (i != j) return;
      break;
    case ZRV_ADM_FROM_G:
    case ZRV_ADM_INTER_G:
    case ZRV_ADM_BETWEEN_PAIRS:
      if (n == 0 || first == nullptr || (m == ZRV_ADM_BETWEEN_PAIRS && second == nullptr)) return;
      break;
    case ZRV_ADM_FROM_SYMMETRY_AXES:
      if (!(is_line(i) || is_line(j)) || directed) return;
      break;
    default:
      return;
  }
  const int index = zrv2_autodim_pair_index(i, j, slot);
  if (index < 0) return;
  auto mask = new_mask(m, m == ZRV_ADM_FROM_SYMMETRY_AXES ? ZRV_ADD_DISTANCE : t, vector, direction);
  for (int k = 0; k < n && first != nullptr; ++k) {
    ZRV2_g_node* const a = first[k];
    if (a == nullptr) continue;
    switch (m) {
      case ZRV_ADM_FROM_G:
      case ZRV_ADM_INTER_G:
        if (a->kind() == i || a->kind() == j) mask->first.push_back(ref_of(a));
        break;
      case ZRV_ADM_FROM_SYMMETRY_AXES:
        if (is_line(a->kind())) mask->first.push_back(ref_of(a));
        break;
      case ZRV_ADM_BETWEEN_PAIRS: {
        ZRV2_g_node* const b = second[k];
        if (b == nullptr) break;
        if ((a->kind() == i && b->kind() == j) || (a->kind() == j && b->kind() == i)) {
          mask->first.push_back(ref_of(a));
          mask->second.push_back(ref_of(b));
        }
        break;
      }
      default:
        break;
    }
  }
  ZRV2_rank_record*& entry = list_at(s->rank_tables, index);
  if (entry == nullptr) entry = new ZRV2_rank_record;
  entry->masks.push_back(std::move(mask));
}

}  // namespace

int zrv2_autodim_pair_index(int first_kind, int second_kind, int slot) {
  if (first_kind < 0 || first_kind >= kKinds || second_kind < 0 || second_kind >= kKinds || slot < 0 || slot > 1)
    return -1;
  return first_kind * 14 + second_kind * 2 + slot;
}

void zrv2_delete_autodimension_masks(ZRV2_idimension_system* s) {
  if (s == nullptr) return;
  if (s->rank_tables != nullptr) {
    for (int i = 0; i < ZRV2_idimension_system::kRankTableSize; ++i) delete s->rank_tables[i];
    delete[] s->rank_tables;
    s->rank_tables = nullptr;
  }
  if (s->rank_index != nullptr) {
    for (int i = 0; i < ZRV2_idimension_system::kRankIndexSize; ++i) delete s->rank_index[i];
    delete[] s->rank_index;
    s->rank_index = nullptr;
  }
}

void ZRV2_idimension_system::add_autodimension_mask(int first_kind, int second_kind, int dimension_kind,
                                                    int mask_kind, int count, ZRV2_g_node* const* first,
                                                    ZRV2_g_node* const* second, const double* vector,
                                                    void* direction) {
  // Kinds outside their ranges name no table entry: such a mask is refused whole.
  if (!valid_kind(first_kind) || !valid_kind(second_kind)) return;
  if (dimension_kind < ZRV_ADD_DISTANCE || dimension_kind > ZRV_ADD_ALL) return;
  if (mask_kind < ZRV_ADM_ALL || mask_kind > ZRV_ADM_BETWEEN_PAIRS) return;
  const int n = count > 0 ? count : 0;
  // The direction geometry must be a geometry node of this system: the caller's pointer is compared
  // with the system's nodes, never read, and a mask naming anything else is refused whole.
  ZRV2_g_node* const direction_node = own_geometry(this, direction);
  if (direction != nullptr && direction_node == nullptr) return;
  const int t = dimension_kind;
  if (t == ZRV_ADD_RADIUS || t == ZRV_ADD_MAJOR_RADIUS || t == ZRV_ADD_MINOR_RADIUS || t == ZRV_ADD_RADII ||
      t == ZRV_ADD_ALL) {
    if (rank_index == nullptr) rank_index = new ZRV2_rank_record*[kRadiusLists]();
    const bool radii = t == ZRV_ADD_RADII || t == ZRV_ADD_ALL;
    if (t == ZRV_ADD_RADIUS || radii) add_single_kind_mask(this, 0, kGKindCircle, first_kind, mask_kind, n, first);
    if (t == ZRV_ADD_MAJOR_RADIUS || radii)
      add_single_kind_mask(this, 1, kGKindEllipse, first_kind, mask_kind, n, first);
    if (t == ZRV_ADD_MINOR_RADIUS || radii)
      add_single_kind_mask(this, 2, kGKindEllipse, first_kind, mask_kind, n, first);
    if (t != ZRV_ADD_ALL) return;
  }
  if (rank_tables == nullptr) rank_tables = new ZRV2_rank_record*[kRankTableSize]();
  const bool all_first = first_kind == ZRV_ADG_ALL;
  const bool all_second = second_kind == ZRV_ADG_ALL;
  const int i0 = all_first ? 0 : first_kind;
  const int i1 = all_first ? kKinds - 1 : first_kind;
  const int j0 = all_second ? 0 : second_kind;
  const int j1 = all_second ? kKinds - 1 : second_kind;
  for (int a = i0; a <= i1; ++a) {
    for (int b = j0; b <= j1; ++b) {
      if (all_first && all_second && b < a) continue;
      const int i = a < b ? a : b;
      const int j = a < b ? b : a;
      if (t == ZRV_ADD_DISTANCE || t == ZRV_ADD_DIRECTED_PARALLEL || t == ZRV_ADD_DIRECTED_PERPENDICULAR ||
          t == ZRV_ADD_ALL)
        add_pair_mask(this, i, j, 0, t, mask_kind, n, first, second, vector, direction_node);
      if (t == ZRV_ADD_ANGLE || t == ZRV_ADD_ALL)
        add_pair_mask(this, i, j, 1, ZRV_ADD_ANGLE, mask_kind, n, first, second, nullptr, nullptr);
    }
  }
}
