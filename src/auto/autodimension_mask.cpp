// Autodimensioning masks of the root system: what the application names before a run of automatic
// dimensioning is recorded here, kind pair by kind pair; the run reads the masks and deletes them.

#include <algorithm>
#include <memory>
#include <vector>

#include "auto/rank_record.h"
#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry_kinds.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Kind codes run 0 to 6, and the pair table spans a 7 by 7 grid of them with two slots per cell.
// The same bound drives valid_kind, the loops of add_autodimension_mask and the index formula, so
// a new kind must fit in all three.
constexpr int kKinds = 7;  // geometry kinds POINT to CONIC
// One list each for circle radii (0), ellipse major radii (1) and ellipse minor radii (2). The
// table is allocated with this size but deleted over kRankIndexSize entries, so that constant must
// not exceed this one.
constexpr int kRadiusLists = 3;

bool valid_kind(int k) { return (k >= 0 && k < kKinds) || k == ZRV_ADG_ALL; }
bool is_line(int k) { return k == kGKindLine; }
bool is_curve(int k) { return zrv2_kinds::is_ellipse_or_curve_kind(k); }

// The id is taken while the node is at hand. The candidate methods later pass pointer and id
// together to walk.live instead of using the stored pointer directly.
ZRV2_autodim_mask_ref ref_of(ZRV2_g_node* g) { return {g, g != nullptr ? g->get_id() : 0}; }

// A new mask with the measuring direction of dimension kind t.
std::unique_ptr<ZRV2_autodim_mask> new_mask(int m, int t, const double* vector, ZRV2_g_node* direction) {
  std::unique_ptr<ZRV2_autodim_mask> mask;
  switch (m) {
    case ZRV_ADM_ALL:
      mask = std::make_unique<ZRV2_ad_all_mask>();
      break;
    case ZRV_ADM_SYMMETRIC_PAIRS:
      mask = std::make_unique<ZRV2_ad_symmetric_pairs_mask>();
      break;
    case ZRV_ADM_FROM_G:
      mask = std::make_unique<ZRV2_ad_from_g_mask>();
      break;
    case ZRV_ADM_INTER_G:
      mask = std::make_unique<ZRV2_ad_inter_g_mask>();
      break;
    case ZRV_ADM_FROM_SYMMETRY_AXES:
      mask = std::make_unique<ZRV2_ad_from_symmetry_axes_mask>();
      break;
    case ZRV_ADM_BETWEEN_PAIRS:
      mask = std::make_unique<ZRV2_ad_between_pairs_mask>();
      break;
    default:
      return nullptr;
  }
  // Only the two directed kinds carry a measuring direction. A geometry node wins over a vector
  // and gives mode 3 for parallel or 2 for perpendicular; a bare vector gives mode 1. For other
  // kinds the direction fields stay as the constructor left them.
  if (t == ZRV_ADD_DIRECTED_PARALLEL || t == ZRV_ADD_DIRECTED_PERPENDICULAR) {
    if (direction != nullptr) {
      mask->direction_mode = t == ZRV_ADD_DIRECTED_PARALLEL ? 3 : 2;
      mask->direction = ref_of(direction);
    } else if (vector != nullptr) {
      mask->direction_mode = 1;
      // A parallel measure runs along the vector turned to (y, -x).
      mask->vector[0] = t == ZRV_ADD_DIRECTED_PARALLEL ? vector[1] : vector[0];
      // The quarter turn is applied here, so mode 1 needs no separate parallel flag: the input (3,
      // 4) is stored as (4, -3) for a parallel measure and as (3, 4) for a perpendicular one. The
      // length is unchanged.
      mask->vector[1] = t == ZRV_ADD_DIRECTED_PARALLEL ? -vector[0] : vector[1];
    }
  }
  return mask;
}

// The geometry node of the system's lists that `p` points to, or null; `p` itself is never read.
// The geometry node of the model that `p` is, compared by address only. An evaluation may have
// moved the node into any partition's system, so every system of the manager is searched (once
// each: the walk stops after the number of systems the list held at the start).
ZRV2_g_node* own_geometry(ZRV2_idimension_system* s, const void* p) {
  if (p == nullptr) return nullptr;
  ZRV2_g_node* found = nullptr;
  auto test = [&found, p](ZRV2_g_node* g) {
    // Only the addresses are compared, so a pointer that belongs to no listed node simply finds no
    // match.
    if (found == nullptr && static_cast<const void*>(g) == p) found = g;
  };
  auto search = [&test](ZRV2_idimension_system* system) {
    system->unknown_list.for_each_deep(test);
    system->resolved_list.for_each_deep(test);
    system->unresolved_list.for_each_deep(test);
    system->unresolvable_list.for_each_deep(test);
    system->level_1_list.for_each_deep(test);
  };
  // The system's own lists come first, as the cheapest place to look; the manager's other systems
  // are walked only while nothing has been found.
  search(s);
  ZRV2_idimension_system_list* const systems = s->manager != nullptr ? s->manager->systems : nullptr;
  if (systems == nullptr) return found;
  ZRV2_node* node = systems->head;
  for (int remaining = systems->count(); found == nullptr && remaining > 0 && node != nullptr;
       --remaining, node = node->next) {
    auto* const system = static_cast<ZRV2_idimension_system*>(node);
    if (system != s) search(system);
  }
  return found;
}

// Returns the table slot by reference, so callers can create the record in place when the slot is
// still null.
ZRV2_rank_record*& list_at(ZRV2_rank_record** table, int index) { return table[index]; }

// Adds a radius mask to one of the three radius lists. The list fixes the geometry kind it can
// hold, and a request naming a different kind leaves it untouched.
void add_single_kind_mask(ZRV2_idimension_system* s, int list, int geometry_kind, int g, int m, int n,
                          ZRV2_g_node* const* first) {
  if (g != geometry_kind && g != ZRV_ADG_ALL) return;
  std::unique_ptr<ZRV2_autodim_mask> mask;
  if (m == ZRV_ADM_ALL) {
    // ZRV_ADD_RADIUS is passed for major and minor radii too: new_mask looks at the dimension kind
    // only to set a direction, and the list index already tells which radius is meant.
    mask = new_mask(m, ZRV_ADD_RADIUS, nullptr, nullptr);
  } else if ((m == ZRV_ADM_FROM_G || m == ZRV_ADM_INTER_G) && n >= 1 && first != nullptr) {
    // A radius belongs to one geometry, so "from" and "between" the named nodes come to the same
    // thing here. Both are stored as the inter-geometry mask, whose single_candidates walks the
    // named nodes.
    mask = new_mask(ZRV_ADM_INTER_G, ZRV_ADD_RADIUS, nullptr, nullptr);
    for (int k = 0; k < n; ++k)
      if (first[k] != nullptr && first[k]->kind() == geometry_kind) mask->first.push_back(ref_of(first[k]));
  }
  // Reached with null for the symmetric, axis and paired mask kinds, and for a named-node mask
  // that came without nodes. No record is created in that case.
  if (mask == nullptr) return;
  ZRV2_rank_record*& entry = list_at(s->rank_index, list);
  if (entry == nullptr) entry = new ZRV2_rank_record;
  entry->masks.push_back(std::move(mask));
}

// Adds one mask to the entry of a kind pair. Every refusal returns before the table is touched, so
// a combination that makes no sense within an "all kinds" request is skipped while its other pairs
// go in. The caller passes i <= j.
void add_pair_mask(ZRV2_idimension_system* s, int i, int j, int slot, int t, int m, int n, ZRV2_g_node* const* first,
                   ZRV2_g_node* const* second, const double* vector, ZRV2_g_node* direction) {
  // The dimension kind must suit the geometry kinds.
  switch (t) {
    case ZRV_ADD_DISTANCE:
    case ZRV_ADD_ALL:
      break;
    case ZRV_ADD_ANGLE:
      // An angle needs a direction at both ends, so a pair with a kind that is neither line nor
      // curve is dropped.
      if (!((is_line(i) || is_curve(i)) && (is_line(j) || is_curve(j)))) return;
      break;
    case ZRV_ADD_DIRECTED_PARALLEL:
    case ZRV_ADD_DIRECTED_PERPENDICULAR:
      // Exactly one of vector and direction must be given: both null or both set make the two
      // comparisons equal and refuse the mask. Lines are refused at either end.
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
      // Mirror images share a kind, so only the diagonal entries of the table can hold this mask;
      // its pair_candidates relies on that and ignores j.
      if (i != j) return;
      break;
    case ZRV_ADM_FROM_G:
    case ZRV_ADM_INTER_G:
    case ZRV_ADM_BETWEEN_PAIRS:
      // These three kinds are defined by the nodes they name, so an empty list refuses the mask.
      // The other mask kinds may come without one.
      if (n == 0 || first == nullptr || (m == ZRV_ADM_BETWEEN_PAIRS && second == nullptr)) return;
      break;
    case ZRV_ADM_FROM_SYMMETRY_AXES:
      // The axis is a line, so one of the two kinds must be a line.
      if (!(is_line(i) || is_line(j)) || directed) return;
      break;
    default:
      return;
  }
  const int index = zrv2_autodim_pair_index(i, j, slot);
  if (index < 0) return;
  auto mask = new_mask(m, m == ZRV_ADM_FROM_SYMMETRY_AXES ? ZRV_ADD_DISTANCE : t, vector, direction);
  if (mask == nullptr) return;
  // Copies only the nodes that suit the mask, skipping nulls. For the all and symmetric masks the
  // loop stores nothing, since they do not depend on named nodes.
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
        // A pair is stored whole or not at all. Pushing to both lists together keeps first[k] and
        // second[k] partners, which pair_candidates of this mask depends on.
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
  // Masks accumulate: a second request for the same kind pair is appended to the record and does
  // not replace the first.
  ZRV2_rank_record*& entry = list_at(s->rank_tables, index);
  if (entry == nullptr) entry = new ZRV2_rank_record;
  entry->masks.push_back(std::move(mask));
}

// The active SYMMETRIC constraints at a geometry, each once.
std::vector<ZRV2_d_node*> symmetric_constraints_of(ZRV2_g_node* g) {
  std::vector<ZRV2_d_node*> out;
  ZRV2_h_node_list* const links = g->end_links;
  if (links == nullptr) return out;
  ZRV2_node* node = links->head;
  for (int remaining = links->count(); remaining > 0 && node != nullptr; --remaining, node = node->next) {
    auto* const link = static_cast<ZRV2_ap_node*>(node);
    ZRV2_v_node* const v = link->node();
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    // A constraint can be linked to the same geometry more than once, hence the search before it
    // is added. Inactive links do not count.
    if (d != nullptr && d->kind == SYMMETRIC && link->is_active() && std::find(out.begin(), out.end(), d) == out.end())
      out.push_back(d);
  }
  return out;
}

// The stored nodes of a mask that are still live.
std::vector<ZRV2_g_node*> stored_nodes(const ZRV2_autodim_mask& mask, const ZRV2_autodim_mask_walk& walk) {
  std::vector<ZRV2_g_node*> out;
  for (const ZRV2_autodim_mask_ref& r : mask.first)
    if (ZRV2_g_node* const g = walk.live(r)) out.push_back(g);
  return out;
}

// Tests the pair in either order, because table entries are stored with the smaller kind first
// while the nodes arrive in no such order.
bool kinds_form(ZRV2_g_node* x, ZRV2_g_node* y, int i, int j) {
  return (x->kind() == i && y->kind() == j) || (x->kind() == j && y->kind() == i);
}

}  // namespace

// These answers mirror the switch in new_mask: each class returns the code that creates it, so the
// two must be changed together.
int ZRV2_ad_all_mask::mask_kind() const { return ZRV_ADM_ALL; }
int ZRV2_ad_symmetric_pairs_mask::mask_kind() const { return ZRV_ADM_SYMMETRIC_PAIRS; }
int ZRV2_ad_from_g_mask::mask_kind() const { return ZRV_ADM_FROM_G; }
int ZRV2_ad_inter_g_mask::mask_kind() const { return ZRV_ADM_INTER_G; }
int ZRV2_ad_from_symmetry_axes_mask::mask_kind() const { return ZRV_ADM_FROM_SYMMETRY_AXES; }
int ZRV2_ad_between_pairs_mask::mask_kind() const { return ZRV_ADM_BETWEEN_PAIRS; }

// Offers each walked geometry of the list's kind that walk.is_ud accepts as a candidate for a
// radius dimension.
void ZRV2_ad_all_mask::single_candidates(ZRV2_autodim_mask_walk& walk, int geometry_kind, int dimension_kind) const {
  for (ZRV2_g_node* g : walk.flattened())
    if (g->kind() == geometry_kind && walk.is_ud(g)) walk.radius_candidate(g, dimension_kind);
}

// Same test as in the all mask, but over the named nodes that are still live instead of the whole
// walk.
void ZRV2_ad_inter_g_mask::single_candidates(ZRV2_autodim_mask_walk& walk, int geometry_kind,
                                             int dimension_kind) const {
  for (ZRV2_g_node* g : stored_nodes(*this, walk))
    if (g->kind() == geometry_kind && walk.is_ud(g)) walk.radius_candidate(g, dimension_kind);
}

void ZRV2_ad_all_mask::pair_candidates(ZRV2_autodim_mask_walk& walk, int i, int j, int kind) const {
  const std::vector<ZRV2_g_node*>& list = walk.flattened();
  for (std::size_t x = 0; x < list.size(); ++x) {
    if (list[x]->kind() != i) continue;
    // For equal kinds the inner walk starts after x, so a node is not paired with itself and a
    // pair comes up once: three circles give 3 pairs. For different kinds it starts at 0, because
    // the partner may stand earlier in the list.
    for (std::size_t y = i == j ? x + 1 : 0; y < list.size(); ++y)
      if (list[y]->kind() == j) walk.add_pair(*this, kind, list[x], list[y]);
  }
}

// Pairs the walked geometry with the named nodes, so one end is always a named one. The y != x
// test matters when a named node is itself met in the walk.
void ZRV2_ad_from_g_mask::pair_candidates(ZRV2_autodim_mask_walk& walk, int i, int j, int kind) const {
  const std::vector<ZRV2_g_node*> stored = stored_nodes(*this, walk);
  for (ZRV2_g_node* x : walk.flattened()) {
    if (x->kind() != i && x->kind() != j) continue;
    for (ZRV2_g_node* y : stored)
      if (y != x && kinds_form(x, y, i, j)) walk.add_pair(*this, kind, x, y);
  }
}

void ZRV2_ad_inter_g_mask::pair_candidates(ZRV2_autodim_mask_walk& walk, int i, int j, int kind) const {
  const std::vector<ZRV2_g_node*> stored = stored_nodes(*this, walk);
  for (std::size_t x = 0; x < stored.size(); ++x) {
    if (stored[x]->kind() != i) continue;
    for (std::size_t y = i == j ? x + 1 : 0; y < stored.size(); ++y) {
      if (stored[y]->kind() != j) continue;
      // Both ends come from the named nodes, and a pair is offered only when at least one of them
      // is still under-defined.
      if (stored[x]->public_status == G_UNDER_DEFINED || stored[y]->public_status == G_UNDER_DEFINED)
        walk.add_pair(*this, kind, stored[x], stored[y]);
    }
  }
}

// The pair is taken from the constraint's own ends and in its order, so reaching the constraint
// from either mirrored geometry gives the same pair.
void ZRV2_ad_symmetric_pairs_mask::pair_candidates(ZRV2_autodim_mask_walk& walk, int i, int /*j*/, int kind) const {
  for (ZRV2_g_node* x : walk.flattened()) {
    if (x->kind() != i) continue;
    for (ZRV2_d_node* d : symmetric_constraints_of(x))
      walk.add_pair(*this, kind, d->first_end_node(), d->second_end_node());
  }
}

void ZRV2_ad_from_symmetry_axes_mask::pair_candidates(ZRV2_autodim_mask_walk& walk, int i, int j, int kind) const {
  const std::vector<ZRV2_g_node*> stored = stored_nodes(*this, walk);
  walk.walked_system()->d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->kind != SYMMETRIC) return;
    ZRV2_g_node* const axis = d->star_end_forward();
    if (axis == nullptr || walk.live({axis, axis->get_id()}) == nullptr) return;
    // Named axes act as a filter; with none stored, the axis of each SYMMETRIC constraint in the
    // list is considered.
    if (!stored.empty() && std::find(stored.begin(), stored.end(), axis) == stored.end()) return;
    // Each mirrored end is measured from the axis on its own, so one constraint between two points
    // about a line can yield two pairs, (axis, first end) and (axis, second end).
    for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()})
      if (end != nullptr && walk.live({end, end->get_id()}) != nullptr && kinds_form(axis, end, i, j))
        walk.add_pair(*this, kind, axis, end);
  });
}

// The kinds are not tested again, since add_pair_mask admitted only pairs that form i and j. The
// two lists are read in step.
void ZRV2_ad_between_pairs_mask::pair_candidates(ZRV2_autodim_mask_walk& walk, int /*i*/, int /*j*/, int kind) const {
  for (std::size_t k = 0; k < first.size() && k < second.size(); ++k)
    walk.add_pair(*this, kind, walk.live(first[k]), walk.live(second[k]));
}

// Maps a kind pair and slot to its table entry: slot 0 holds distances and directed measures, slot
// 1 angles. Out-of-range input gives -1, which add_pair_mask checks before indexing.
int zrv2_autodim_pair_index(int first_kind, int second_kind, int slot) {
  if (first_kind < 0 || first_kind >= kKinds || second_kind < 0 || second_kind >= kKinds || slot < 0 || slot > 1)
    return -1;
  // Seven second kinds with two slots each make a row of 14. Kinds 1 and 3 in slot 1 give 14 + 6 +
  // 1 = 21; the largest value, 6 and 6 in slot 1, is 84 + 12 + 1 = 97.
  return first_kind * 14 + second_kind * 2 + slot;
}

// Frees both tables with their records and nulls the pointers, so a second call does nothing and
// the next add_autodimension_mask allocates afresh. Entries that got no mask are null, which
// delete accepts.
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

// Validates the request, then spreads it over the tables: radius kinds go to the three radius
// lists, the rest to one entry per kind pair. ZRV_ADD_ALL does both.
void ZRV2_idimension_system::add_autodimension_mask(int first_kind, int second_kind, int dimension_kind, int mask_kind,
                                                    int count, ZRV2_g_node* const* first, ZRV2_g_node* const* second,
                                                    const double* vector, void* direction) {
  // Kinds outside their ranges name no table entry: such a mask is refused whole.
  if (!valid_kind(first_kind) || !valid_kind(second_kind)) return;
  if (dimension_kind < ZRV_ADD_DISTANCE || dimension_kind > ZRV_ADD_ALL) return;
  if (mask_kind < ZRV_ADM_ALL || mask_kind > ZRV_ADM_BETWEEN_PAIRS) return;
  // A negative count is treated as an empty node list.
  const int n = count > 0 ? count : 0;
  // The direction geometry must be a geometry node of the model: the caller's pointer is compared
  // with the nodes of every system, never read, and a mask naming anything else is refused whole.
  ZRV2_g_node* const direction_node = own_geometry(this, direction);
  if (direction != nullptr && direction_node == nullptr) return;
  const int t = dimension_kind;
  if (t == ZRV_ADD_RADIUS || t == ZRV_ADD_MAJOR_RADIUS || t == ZRV_ADD_MINOR_RADIUS || t == ZRV_ADD_RADII ||
      t == ZRV_ADD_ALL) {
    // The trailing parentheses set the entries to null, which the creation on demand in
    // add_single_kind_mask and the deletion both need.
    if (rank_index == nullptr) rank_index = new ZRV2_rank_record*[kRadiusLists]();
    const bool radii = t == ZRV_ADD_RADII || t == ZRV_ADD_ALL;
    if (t == ZRV_ADD_RADIUS || radii) add_single_kind_mask(this, 0, kGKindCircle, first_kind, mask_kind, n, first);
    if (t == ZRV_ADD_MAJOR_RADIUS || radii)
      add_single_kind_mask(this, 1, kGKindEllipse, first_kind, mask_kind, n, first);
    if (t == ZRV_ADD_MINOR_RADIUS || radii)
      add_single_kind_mask(this, 2, kGKindEllipse, first_kind, mask_kind, n, first);
    // The pure radius requests end here. Only ZRV_ADD_ALL goes on to the distance and angle
    // entries.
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
      // With both kinds open, the pairs below the diagonal would repeat those above it, so 28 of
      // 49 remain. With one kind fixed they must stay: for first kind 3, the step a = 3, b = 1 is
      // the only visit to the pair (1, 3).
      if (all_first && all_second && b < a) continue;
      // The smaller kind goes first, so a request for (3, 1) lands in the same entry as one for
      // (1, 3).
      const int i = a < b ? a : b;
      const int j = a < b ? b : a;
      if (t == ZRV_ADD_DISTANCE || t == ZRV_ADD_DIRECTED_PARALLEL || t == ZRV_ADD_DIRECTED_PERPENDICULAR ||
          t == ZRV_ADD_ALL)
        add_pair_mask(this, i, j, 0, t, mask_kind, n, first, second, vector, direction_node);
      // Under ZRV_ADD_ALL a pair gets up to two masks, one in each slot. The angle mask takes no
      // direction, so both direction arguments are null.
      if (t == ZRV_ADD_ANGLE || t == ZRV_ADD_ALL)
        add_pair_mask(this, i, j, 1, ZRV_ADD_ANGLE, mask_kind, n, first, second, nullptr, nullptr);
    }
  }
}
