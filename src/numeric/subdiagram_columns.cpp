// Freedom and column passes of a subdiagram: which freedoms any constraint can move (the others are
// held by the numbering), the gauge passes that fix the global translation, rotation and scale of a
// floating group, the copying of shared freedoms between records, the columns of copy and offset
// curves, and the reference points of the derivative contexts.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/scale_candidate.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "sets/set_g_node.h"
#include "splines/ic_node.h"
#include "geometry/dimensions/dimension_data.h"
#include "foundation/values/transform_2d.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_scalable_set_kind;
using zrv2_kinds::is_set_kind;

// Interpolation condition types and durations read by the gauge passes.
constexpr int kIcDeriv1 = 2;
constexpr int kIcDeriv2 = 3;
constexpr int kIcDeriv1Dir = 5;
constexpr int kIcDurationAlways = 1;

// A gcf term of the node's curve-function list that carries freedom `index`.
bool cf_carries_freedom(ZRV2_g_node* g, int index) {
  // An empty curve-function list answers false here, so the walk below runs only for a node that
  // has terms.
  if (g == nullptr || zrv2_cf_node_count(g) == 0) return false;
  bool found = false;
  // The list holds curve-function terms, not dimension end links: walked as the common link base.
  zrv2_walk::for_all_links<ZRV2_ap_node>(g->cf_links, [&](ZRV2_ap_node* link) {
    // The link is cast up to the common node base so that the dynamic cast can pick out gcf terms;
    // other term types give null and are passed over.
    if (const auto* term = dynamic_cast<const ZRV2_gcf_node*>(static_cast<ZRV2_node*>(link)))
      if (term->component == index) found = true;
  });
  return found;
}

// The one-geometry dimension (r_node) rule of a shape freedom: needed when an open r_node measures
// the freedom.
bool r_node_measures_freedom(ZRV2_g_node* g, int index) {
  // A true result says that an active radius link measures exactly this freedom. The match depends
  // on the geometry kind only for pattern values.
  if (g->r_links == nullptr) return false;
  const int kind = g->kind();
  bool found = false;
  // The list holds radius-node links, not dimension end links: walked as the common link base.
  zrv2_walk::for_all_links<ZRV2_ap_node>(g->r_links, [&](ZRV2_ap_node* link) {
    ZRV2_v_node* const v = link->node();
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    // Inactive links and links whose node is no r_node do not hold the freedom open.
    if (r == nullptr || !link->is_active()) return;
    // The pairs are fixed by freedom index: a major radius goes with 3 and a minor radius with 4,
    // while a pattern value goes with 2 on a circular pattern and 0 on a linear one. A
    // MINOR_RADIUS node therefore answers false when asked about index 3.
    if ((r->kind == MAJOR_RADIUS && index == 3) || (r->kind == MINOR_RADIUS && index == 4) ||
        (r->kind == PATTERN_VALUE &&
         ((kind == kGKindCircularPattern && index == 2) || (kind == kGKindLinearPattern && index == 0))))
      found = true;
  });
  return found;
}

// The condition's constraint data marks a value.
bool ic_marks_value(ZRV2_ic_node* ic) {
  // A condition without a constraint node, or whose node has no dimension data, counts as
  // unmarked.
  ZRV2_d_node* const d = ic->d_node();
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  return data != nullptr && data->test_flag(ZRV2_dimension_data::kValued);
}

// A COINCIDENT between an ellipse and a line puts the line on an axis: it ties position and
// direction, never a radius.
bool coincident_line_excused(ZRV2_d_node* d, ZRV2_g_node* ellipse) {
  // The ellipse may be either end of the constraint, so the other end is found by comparing with
  // the first one. A missing end gives false, which means the constraint is not excused.
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  ZRV2_g_node* const other = a == ellipse ? b : a;
  return other != nullptr && other->kind() == kGKindLine;
}

bool has_r_nodes(ZRV2_g_node* g) { return g->r_links != nullptr && g->r_links->head != nullptr; }

// The record's column entry for freedom i (entry 0 out of range).
int entry_of(ZRV2_subdiagram_g_record* record, int i) {
  // The 0 for a freedom out of range looks the same as a stored 0, so a caller that must tell them
  // apart has to check the range itself.
  const std::int32_t* const p = record->column_ptr(i);
  return p != nullptr ? *p : 0;
}

}  // namespace

// ---- freedom needed ----

namespace {

// Peer pairs by key, then record index; pointers compare through std::less (a total order).
template <class Key>
bool peer_before(const std::pair<Key, int>& x, const std::pair<Key, int>& y) {
  // std::sort is not stable, so the record index is part of the order. It makes each key's run
  // ascend by record, which the merge in is_freedom_needed relies on.
  if (x.first != y.first) return std::less<Key>()(x.first, y.first);
  return x.second < y.second;
}

// The record indices of one key's run of a sorted peer index.
template <class Key>
struct peer_run {
  // The run points into the index vector and copies nothing, so it is valid only until that vector
  // changes. An empty run keeps the null pointer and must not be subscripted.
  const std::pair<Key, int>* first = nullptr;
  std::size_t count = 0;
  std::size_t size() const { return count; }
  int operator[](std::size_t i) const { return first[i].second; }
};

template <class Key>
peer_run<Key> peers_of(const std::vector<std::pair<Key, int>>& index, Key key) {
  const auto key_before = [](const std::pair<Key, int>& p, const Key& k) { return std::less<Key>()(p.first, k); };
  // The search has to use the same std::less order as the sort; another order would break the
  // precondition of lower_bound and could miss keys that are present.
  auto it = std::lower_bound(index.begin(), index.end(), key, key_before);
  peer_run<Key> run;
  // lower_bound stops at the first key not below the wanted one, which may be a different key;
  // that case returns the empty run.
  if (it == index.end() || it->first != key) return run;
  run.first = &*it;
  while (it != index.end() && it->first == key) {
    ++it;
    ++run.count;
  }
  return run;
}

}  // namespace

// Builds two sorted lists of (key, record position), one by original node and one by identity
// class. They hold positions in primary_records, so adding, removing or reordering records makes
// them stale until they are rebuilt or cleared.
void ZRV2_subdiagram::index_freedom_peers() {
  clear_freedom_peers();
  for (std::size_t i = 0; i < primary_records.size(); ++i) {
    ZRV2_g_node* const n = primary_records[i]->g_node;
    if (n == nullptr) continue;
    peers_by_original.emplace_back(n->get_original(), static_cast<int>(i));
    // An identity class of zero or less means no class. Indexing it would make unrelated nodes
    // peers of each other.
    if (n->identity_class > 0) peers_by_identity.emplace_back(n->identity_class, static_cast<int>(i));
  }
  // The keys are only ever compared for equality: a run's records stay in record order whatever
  // order the keys sort in.
  std::sort(peers_by_original.begin(), peers_by_original.end(), peer_before<ZRV2_g_node*>);
  std::sort(peers_by_identity.begin(), peers_by_identity.end(), peer_before<std::int32_t>);
  // Set after both sorts, because this flag makes is_freedom_needed use binary search on the
  // lists.
  freedom_peers_indexed = true;
}

void ZRV2_subdiagram::clear_freedom_peers() {
  peers_by_original.clear();
  peers_by_identity.clear();
  freedom_peers_indexed = false;
}

// Asks every record that shares g's original or identity class, and one that needs the freedom is
// enough. If none does, the offset curves rooted at g are asked in turn. Null gives false and an
// internal kind gives true at once.
bool ZRV2_subdiagram::is_freedom_needed(ZRV2_g_node* g, int index) {
  if (g == nullptr) return false;
  if (zrv2_is_internal_kind(g->kind())) return true;
  std::uint32_t* const pool = context != nullptr ? &context->flag_pool : zrv2_walk::pool_of(g);
  bool needed = false;
  {
    // Clears exactly the nodes it marked: walking every record to unmark made this linear per call.
    ZRV2_auto_reset_flag mark(pool);
    ZRV2_g_node* const original = g->get_original();
    if (freedom_peers_indexed) {
      // The records of g's identity class or of its original, in record order (a record of g
      // itself has g's original).
      const auto a = peers_of(peers_by_original, original);
      const auto b = g->identity_class > 0 ? peers_of(peers_by_identity, g->identity_class) : peer_run<std::int32_t>{};
      std::size_t ia = 0, ib = 0;
      // Merges the two ascending runs so that the records are visited in the same order as in the
      // plain scan below. With a = {1, 4} and b = {2, 4} the visits are 1, 2, 4.
      while (!needed && (ia < a.size() || ib < b.size())) {
        int i;
        if (ib == b.size() || (ia < a.size() && a[ia] < b[ib])) {
          i = a[ia++];
        } else if (ia == a.size() || b[ib] < a[ia]) {
          i = b[ib++];
        } else {
          // Both runs name the same record, so both positions advance and it is tested once.
          i = a[ia++];
          ++ib;
        }
        needed = is_record_freedom_needed(primary_records[static_cast<std::size_t>(i)].get(), index, mark);
      }
    } else {
      for (auto& r : primary_records) {
        ZRV2_g_node* const n = r->g_node;
        if (n == nullptr) continue;
        // The same peer rule as the indexed branch, applied by a full scan when the lists are not
        // built. The two branches must stay in step, or the answer would depend on whether the
        // index exists.
        const bool same_class = n == g || (g->identity_class > 0 && n->identity_class == g->identity_class);
        if (!same_class && n->get_original() != original) continue;
        if (is_record_freedom_needed(r.get(), index, mark)) {
          needed = true;
          break;
        }
      }
    }
  }
  if (needed) return true;
  // An offset curve follows its root, so a freedom that moves the offset keeps the root's freedom
  // needed too. The marks of the block above are already cleared when the recursive calls begin,
  // and the test n != g keeps a node from recursing into itself.
  if (zrv2_offset_count(g) > 0) {
    for (auto& r : primary_records) {
      ZRV2_g_node* const n = r->g_node;
      if (n != nullptr && n != g && n->is_offset_g_node() != 0 && n->get_offset_root() == g &&
          is_freedom_needed(n, index))
        return true;
    }
  }
  return false;
}

// Decides for one record by walking its constraints. Direction freedoms and sets are needed
// outright, size freedoms depend on which constraints reach the size, and the remaining ones on
// constraints that tie position. Curve-function terms are the last resort in both walks.
bool ZRV2_subdiagram::is_record_freedom_needed(ZRV2_subdiagram_g_record* record, int index, ZRV2_flag& mark) {
  ZRV2_g_node* const g = record != nullptr ? record->g_node : nullptr;
  if (g == nullptr) return false;
  const int kind = g->kind();
  if (is_set_kind(kind)) return true;
  // Marked before any link is followed, so that a ring of equal-radius ellipses comes back to a
  // marked node and stops.
  mark.mark(g);
  if (index == direction_freedom_index(g)) return true;

  const int size_index = size_freedom_index(g);
  // An ellipse has two radii, so its index 4 is judged by the size rules along with the size
  // freedom.
  if (index == size_index || (kind == kGKindEllipse && index == 4)) {
    bool needed = false;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      // The walk cannot be broken off from inside the callback; once the answer is true, the
      // remaining links return at once.
      if (needed) return;
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr) return;
      switch (kind) {
        case kGKindCircle:
          // A constraint on the centre leaves the radius alone; one that acts elsewhere on the
          // circle needs it.
          needed = link->acts_on_circle_centre() == 0;
          break;
        case kGKindFixedRadiusCircle:
          needed = true;
          break;
        case kGKindLinearPattern:
        case kGKindCircularPattern:
          needed = d->kind == PATTERN || d->test_flag(ZRV2_d_node::kHeld);
          break;
        case kGKindEllipse: {
          // These returns leave needed false and let the walk go on to the next link, so an
          // excused constraint does not settle the answer for the others.
          if (d->kind == CONCENTRIC || d->is_angular() != 0 || d->kind == SYMMETRY) return;
          // An equality of one radius says nothing about the other: an equal-minor constraint
          // cannot make index 3 needed, nor an equal-major one index 4.
          if ((d->kind == EQUAL_MINOR_RADIUS && index == 3) || (d->kind == EQUAL_MAJOR_RADIUS && index == 4)) return;
          if (d->kind == COINCIDENT && coincident_line_excused(d, g)) return;
          if ((d->kind == EQUAL_MAJOR_RADIUS && index == 3) || (d->kind == EQUAL_MINOR_RADIUS && index == 4)) {
            ZRV2_h_node* const other = link->partner != nullptr ? link->partner : nullptr;
            // An equal radius matters only if the other ellipse's radius is needed. Take two
            // primary ellipses A and B tied by one EQUAL_MAJOR_RADIUS: asking A for index 3 marks
            // A and asks B, whose link leads back to the marked A and gives false. Neither radius
            // is needed unless something else uses it.
            needed = is_linked_freedom_needed(other, index, mark);
            return;
          }
          needed = true;
          break;
        }
        default:
          break;
      }
    });
    if (needed) return true;
    // On a circle any radius node makes the size needed, active or not; other kinds have to match
    // the measured freedom.
    if (has_r_nodes(g)) {
      if (is_circle_kind(kind)) return true;
      if (r_node_measures_freedom(g, index)) return true;
    }
    return cf_carries_freedom(g, index);
  }

  bool needed = false;
  // Geometry without a direction can be moved by a symmetry or pattern constraint through its
  // position alone, so the second group of cases below accepts it without looking at the star's
  // state.
  const bool no_direction = g->has_direction(0) == 0;
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    if (needed) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr) return;
    switch (d->measured_kind()) {
      case DISTANCE:
      case CONCENTRIC:
      case DEPENDENCE:
      case CP_DEPENDENCE:
      case RESOLVING_DEPENDENCE:
        needed = true;
        break;
      case SYMMETRY:
      case AXIS_SYMMETRY:
      case PATTERN:
      case MIDSTAR_END:
      case MIDSTAR_CEN:
      case EQUAL_RELATIVE_TRANSFORM_END:
      case EQUAL_RELATIVE_TRANSFORM_CEN:
        needed = (no_direction && index != size_index) || d->star_in_state_1_or_3() != 0;
        break;
      // Other constraint kinds do not make a position freedom needed here, so unless a
      // curve-function term carries it the answer is false.
      default:
        break;
    }
  });
  return needed || cf_carries_freedom(g, index);
}

bool ZRV2_subdiagram::is_linked_freedom_needed(ZRV2_h_node* link, int index, ZRV2_flag& mark) {
  // A missing link, or an end without a primary record, answers true: nothing here can show that
  // the radius is free of influence, and a wrong false would hold a freedom that a constraint has
  // to move.
  ZRV2_g_node* const other = link != nullptr ? link->owner_node() : nullptr;
  if (other == nullptr) return true;
  ZRV2_subdiagram_g_record* const record = linked_record(other);
  if (record == nullptr || record->own_code <= 0) return true;
  // The node is already being examined further up the recursion, so it adds no need of its own;
  // its other constraints are judged there.
  if (mark.is_marked(other)) return false;
  return is_record_freedom_needed(record, index, mark);
}

// ---- shared freedoms ----

void ZRV2_subdiagram::take_linked_column(ZRV2_subdiagram_g_record* record, int index) {
  // Replaces this record's entry by the column of the record that owns the shared freedom. The
  // entry is copied, not referenced, so the owner's column must be settled first; later changes to
  // it do not arrive here.
  if (record == nullptr || index < 0 || index >= record->freedom_count) return;
  const int code = record->columns[static_cast<std::size_t>(index)];
  // Before the copy the entry names the owner. A negative value is used as the record code itself,
  // and other values are counted from zero and become codes from one: -2 stays -2 and 4 becomes 5.
  ZRV2_subdiagram_g_record* const owner = code < 0 ? record_by_code(code) : record_by_code(code + 1);
  if (owner == nullptr || owner == record) return;
  ZRV2_g_node* const g = record->g_node;
  ZRV2_g_node* const p = owner->g_node;
  // The two records may be of different kinds, so the same freedom can sit at another index in the
  // owner; b becomes the owner's index.
  int b = index;
  if (g != nullptr && p != nullptr) {
    if (index == direction_freedom_index(g)) {
      b = direction_freedom_index(p);
      // Notes that the direction came from a different index, so that the shift can be told from
      // the record afterwards.
      if (b != index) record->direction_remapped = 1;
    } else if (index == scale_freedom_index(g)) {
      b = scale_freedom_index(p);
    } else if (zrv2_is_translation_freedom(this, g, index)) {
      b = index;
    } else if (index == size_freedom_index(g)) {
      b = size_freedom_index(p);
    } else if (index == 4 && g->kind() == kGKindEllipse) {
      b = p->kind() == kGKindEllipse ? 4 : -1;
    }
  }
  // b is -1 or beyond the owner's freedoms when the owner has no counterpart. The entry then takes
  // the owner's column 0 with state 0, which keeps the subscript below in range.
  if (b < 0 || b >= owner->freedom_count) {
    record->columns[static_cast<std::size_t>(index)] = entry_of(owner, 0);
    record->states[static_cast<std::size_t>(index)] = 0;
    return;
  }
  record->columns[static_cast<std::size_t>(index)] = owner->columns[static_cast<std::size_t>(b)];
  record->states[static_cast<std::size_t>(index)] = owner->states[static_cast<std::size_t>(b)];
}

// Answers through the link without changing the record: a negative entry counts as fixed, and
// otherwise the owner is asked about the matching freedom. An owner that cannot be found gives
// false.
bool ZRV2_subdiagram::fixed_by_owner(ZRV2_subdiagram_g_record* record, int index) {
  if (record == nullptr) return false;
  const int code = entry_of(record, index);
  if (code < 0) return true;
  ZRV2_subdiagram_g_record* const owner = record_by_code(code + 1);
  if (owner == nullptr) return false;
  int b = index;
  // Only the direction is translated to the owner's index here; other freedoms are asked for under
  // their own index.
  if (record->g_node != nullptr && owner->g_node != nullptr && index == direction_freedom_index(record->g_node))
    b = direction_freedom_index(owner->g_node);
  return owner->is_fixed(b) != 0;
}

ZRV2_subdiagram_g_record* ZRV2_subdiagram::rotation_owner_record(ZRV2_subdiagram_g_record* record) {
  // A chain of owners ends at a record that owns its rotation; the step bound guards a cycle.
  for (std::size_t steps = 0; record != nullptr && steps <= primary_records.size() + secondary_records.size();
       ++steps) {
    const int d = record->g_node != nullptr ? direction_freedom_index(record->g_node) : -1;
    const int code = entry_of(record, d);
    ZRV2_subdiagram_g_record* const next = code < 0 ? record_by_code(code) : record_by_code(code + 1);
    // No further owner, or a record that names itself, marks the end of the chain.
    if (next == nullptr || next == record) return record;
    record = next;
  }
  return record;
}

// The record of the copy or offset root, or of the set holding it. A set that the subdiagram does
// not hold (the root taken alone, as fixed geometry is) leaves the root's own record.
static ZRV2_subdiagram_g_record* root_record(ZRV2_subdiagram* sub, ZRV2_g_node* root, ZRV2_g_node** set_out) {
  // Cleared first, so that a caller reading set_out after a null result or a fallback to the
  // root's own record does not see an old set.
  if (set_out != nullptr) *set_out = nullptr;
  if (root == nullptr) return nullptr;
  if (ZRV2_g_node* const set = root->containing_set(0)) {
    if (ZRV2_subdiagram_g_record* const record = sub->linked_record(set)) {
      if (set_out != nullptr) *set_out = set;
      return record;
    }
  }
  return sub->linked_record(root);
}

// Copies column entries and states from the root's record, or from its set's record. The root must
// have been numbered before, since the values are taken as they stand.
int ZRV2_subdiagram::number_copy_columns() {
  for (auto& r : primary_records) {
    ZRV2_g_node* const g = r->g_node;
    if (g == nullptr || g->is_copy_g_node() == 0) continue;
    ZRV2_subdiagram_g_record* const q = root_record(this, g->get_copy_root(), nullptr);
    if (q == nullptr || q == r.get()) continue;
    // The copy keeps its first three freedoms for its own placement; those from index 3 on
    // describe the shape and are shared with the root.
    for (int i = 3; i < r->freedom_count; ++i) {
      // A root record with a single freedom holds its shape freedom at 0, so the copy's index 3
      // maps to 0; otherwise the indices agree.
      const int d = q->freedom_count == 1 ? i - 3 : i;
      r->columns[static_cast<std::size_t>(i)] = entry_of(q, d);
      r->states[static_cast<std::size_t>(i)] = q->is_fixed(d);
    }
  }
  return 1;
}

// Gives an offset curve the columns of its root and then one column of its own. As with copies,
// the root's entries must be final before this runs.
bool ZRV2_subdiagram::number_offset_columns(int* fixed_counter) {
  int fixed = fixed_counter != nullptr ? *fixed_counter : next_fixed_code;
  for (auto& r : primary_records) {
    ZRV2_g_node* const g = r->g_node;
    if (g == nullptr || g->is_offset_g_node() == 0 || r->freedom_count <= 0) continue;
    // n counts the freedoms taken from the root and is then the index of the offset's own freedom;
    // with one freedom in all, nothing is shared and n stays 0.
    int n = 0;
    if (r->freedom_count > 1) {
      ZRV2_g_node* set = nullptr;
      ZRV2_subdiagram_g_record* const q = root_record(this, g->get_offset_root(), &set);
      // The counter is handed back even on failure, so codes already given to earlier records are
      // not issued again by a caller that goes on with it. next_fixed_code is left unchanged.
      if (q == nullptr) {
        if (fixed_counter != nullptr) *fixed_counter = fixed;
        return false;
      }
      n = q->freedom_count;
      // The last freedom of a scalable set is left out, since it has no place among the shared
      // columns. A set record with 4 freedoms shares 3, and the offset's own freedom is then index
      // 3.
      if (set != nullptr && is_scalable_set_kind(set->kind())) n -= 1;
      // Leaves room for the offset's own freedom: a root with 5 freedoms and an offset with 4
      // gives n = 3, not 5.
      if (n > r->freedom_count - 1) n = r->freedom_count - 1;
      for (int i = 0; i < n; ++i) {
        r->columns[static_cast<std::size_t>(i)] = entry_of(q, i);
        r->states[static_cast<std::size_t>(i)] = q->is_fixed(i);
      }
    }
    // The state decides the numbering: a held freedom takes the next fixed code, counting down,
    // and a free one the next variable, counting up.
    if (r->states[static_cast<std::size_t>(n)] != 0) {
      r->columns[static_cast<std::size_t>(n)] = fixed--;
    } else {
      r->columns[static_cast<std::size_t>(n)] = variable_count++;
      // column_scales must have one entry per variable; the new column starts with scale 1.
      column_scales.resize(static_cast<std::size_t>(variable_count), 1.0);
    }
  }
  if (fixed_counter != nullptr) *fixed_counter = fixed;
  next_fixed_code = fixed;
  return true;
}

void ZRV2_subdiagram::copy_identical_positions() {
  for (auto& r : primary_records) {
    // A link code of 0 means that the record is identical to no other.
    if (r->identical_link == 0 || r->g_node == nullptr) continue;
    ZRV2_geometry* const geometry = r->g_node->geometry_object();
    if (geometry == nullptr) continue;
    ZRV2_subdiagram_g_record* const linked = record_by_code(r->identical_link);
    ZRV2_geometry* const target =
        linked != nullptr && linked->g_node != nullptr ? linked->g_node->geometry_object() : nullptr;
    // Only free geometry outside a set takes over the linked geometry; otherwise, or with no
    // target, the call is made with the geometry itself.
    if (r->g_node->is_fixed_or_frozen() == 0 && r->g_node->containing_set(0) == nullptr && target != nullptr)
      geometry->make_identical(target, 1);
    else geometry->make_identical(geometry, 1);
  }
}

// ---- gauge passes ----

void ZRV2_subdiagram::anchor_position(int mode_) {
  // In mode 0 a group with secondary records gets no anchor. Any other mode goes on and first
  // tries the anchor through a pattern.
  if (mode_ == 0 && !secondary_records.empty()) return;
  if (is_local() != 0 || primary_records.empty()) return;
  if (seed != nullptr && seed->dimension_system() != nullptr && seed->dimension_system()->foa_flag() != 0) return;

  bool translation_fixed = false;
  if (mode_ != 0) {
    std::uint32_t* const pool = context != nullptr ? &context->flag_pool : nullptr;
    ZRV2_auto_reset_flag mark(pool);
    for (auto& r : primary_records) {
      // Marks the primary nodes and their linear pattern partners, so that the search below can
      // test membership without scanning the records.
      if (r->g_node == nullptr) continue;
      mark.mark(r->g_node);
      if (ZRV2_g_node* const partner = r->g_node->as_linear_pattern_node()) mark.mark(partner);
    }
    for (auto& c : constraint_records) {
      if (translation_fixed) break;
      ZRV2_d_node* const d = c->node != nullptr ? c->node->as_d_node() : nullptr;
      if (d == nullptr || d->kind != PATTERN) continue;
      ZRV2_g_node* const star = d->get_star_node() != nullptr ? d->get_star_node()->as_star_node() : nullptr;
      auto* const s = star != nullptr ? static_cast<ZRV2_star_node*>(star) : nullptr;
      ZRV2_g_node* const pattern = s != nullptr ? s->third_end() : nullptr;
      ZRV2_g_node* const partner = pattern != nullptr ? pattern->as_linear_pattern_node() : nullptr;
      if (partner == nullptr || !mark.is_marked(partner)) continue;
      // The search runs from a pattern constraint through its star to the first spoke, then over
      // the spoke's constraints to a marked geometry with a centre. Its freedoms 0 and 1 are
      // fixed, and the first hit ends the search.
      ZRV2_g_node* const spoke_geometry = s->first_end();
      if (spoke_geometry == nullptr) continue;
      zrv2_walk::for_all_links(spoke_geometry->end_links, [&](ZRV2_h_node* link) {
        if (translation_fixed) return;
        ZRV2_d_node* const e = zrv2_walk::constraint_of(link);
        if (e == nullptr || e->as_patt2d_ext_d_node() == nullptr) return;
        ZRV2_g_node* const first = e->first_end_node();
        if (first == nullptr || !mark.is_marked(first) || !zrv2_has_centre_kind(first)) return;
        ZRV2_subdiagram_g_record* const record = linked_record(first);
        if (record == nullptr) return;
        record->set_fixed(0, 2);
        record->set_fixed(1, 2);
        translation_fixed = true;
      });
    }
  }

  // Round 0 accepts only geometry with a support mode and round 1 any centre or set. An inequality
  // makes the search begin at round 0, so supported geometry is preferred as the anchor; without
  // one, round 0 is skipped.
  int start = 1;
  for (auto& c : constraint_records) {
    ZRV2_e_node* const e = c->node != nullptr ? c->node->to_e_node() : nullptr;
    if (e != nullptr && e->is_inequality() != 0) start = 0;
  }
  if (translation_fixed && start != 0) return;
  // With the translation already fixed by a pattern, only round 0 is left to run; otherwise round
  // 1 follows if round 0 finds nothing.
  const int last = translation_fixed ? 0 : 1;
  // While a move draws the group (compute_following_moves), the anchor is other geometry than the
  // moved one where there is any: a piece is put in place by its anchor afterwards, which would
  // carry moved geometry anchored at its move straight back.
  ZRV2_subdiagram_g_record* moved_anchor = nullptr;
  for (int round = start; round <= last; ++round) {
    for (auto& r : primary_records) {
      ZRV2_g_node* const g = r->g_node;
      if (g == nullptr) continue;
      if (!zrv2_has_centre_kind(g) && !is_set_kind(g->kind())) continue;
      if (round == 0 && g->support_mode() == 0) continue;
      if (follow_moved != 0 && is_moved_primary(g)) {
        // The first moved candidate is kept in reserve and used after the rounds if there is no
        // other geometry to anchor.
        if (moved_anchor == nullptr) moved_anchor = r.get();
        continue;
      }
      r->set_fixed(0, 2);
      r->set_fixed(1, 2);
      return;
    }
  }
  if (moved_anchor != nullptr) {
    moved_anchor->set_fixed(0, 2);
    moved_anchor->set_fixed(1, 2);
  }
}

void ZRV2_subdiagram::anchor_direction() {
  if (seed != nullptr && seed->dimension_system() != nullptr && seed->dimension_system()->foa_flag() != 0) return;
  // This request comes before the tests on secondary records and locality, so the first primary
  // record is fixed even where the ordinary pass would do nothing.
  if (freeze_first_direction != 0) {
    if (!primary_records.empty() && primary_records.front()->g_node != nullptr)
      primary_records.front()->set_fixed(direction_freedom_index(primary_records.front()->g_node), 2);
    return;
  }
  if (!secondary_records.empty() || is_local() != 0) return;
  // A spline with a lasting or live derivative condition already ties the rotation. Fixing a
  // direction as well would take away a freedom that the condition needs, so the pass ends.
  for (auto& r : primary_records) {
    ZRV2_g_node* const g = r->g_node;
    if (g == nullptr || g->kind() != kGKindSpline) continue;
    for (int i = 0, n = g->interp_condition_count(); i < n; ++i) {
      ZRV2_ic_node* const ic = g->interp_condition_2(i);
      if (ic == nullptr) continue;
      if (ic->duration() != kIcDurationAlways && ic->has_live_variable_constraint() == 0) continue;
      const int type = ic->type();
      if (type == kIcDeriv1 || type == kIcDeriv1Dir || (type == kIcDeriv2 && ic->is_degenerate_deriv2() == 0)) return;
    }
  }
  // The first record that has freedom left, a direction index and no driving dependence is fixed.
  // One is enough, because a group has a single global rotation.
  for (auto& r : primary_records) {
    ZRV2_g_node* const g = r->g_node;
    if (g == nullptr || g->dof_class() <= 0) continue;
    if (g->kind() == kGKindNumber || g->kind() == kGKindVector || is_dependence_driven(g)) continue;
    const int d = direction_freedom_index(g);
    if (d < 0) continue;
    r->set_fixed(d, 2);
    return;
  }
}

// Fixes one radius to hold the global scale, but only after showing that nothing else sets the
// size. Each early return leaves the scale free for the constraints to determine.
void ZRV2_subdiagram::anchor_size() {
  if (has_proper_geometry == 0) return;
  if (!secondary_records.empty()) {
    const auto candidates = [&] {
      int n = 0;
      for (auto& s : secondary_records)
        if (s->g_node != nullptr && zrv2_g_node_is_scale_candidate(s->g_node) != 0) ++n;
      return n;
    }();
    // Secondary geometry can itself set the scale. It is accepted as one single scale candidate,
    // or as two lines of the same direction class or identity class.
    bool allowed = candidates == 1 && secondary_records.size() == 1;
    if (!allowed && secondary_records.size() == 2) {
      ZRV2_g_node* const a = secondary_records[0]->g_node;
      ZRV2_g_node* const b = secondary_records[1]->g_node;
      allowed = a != nullptr && b != nullptr && a->kind() == kGKindLine && b->kind() == kGKindLine &&
                (a->same_direction_class(b) != 0 || (a->identity_class > 0 && a->identity_class == b->identity_class));
    }
    if (!allowed) return;
  }

  bool all_angular = true;
  for (auto& c : constraint_records) {
    ZRV2_v_node* const v = c->node;
    if (v == nullptr || v->equation_count() == 0) continue;
    if (ZRV2_r_node* const r = v->to_r_node(); r != nullptr && !is_r_node_active(r)) continue;
    // One constraint that is neither satisfied nor exempt stops the pass, since the solution may
    // still have to change the size to meet it.
    if (v->is_satisfied_or_exempt() == 0) return;
    if (ZRV2_d_node* const d = v->as_d_node();
        d != nullptr && d->kind == DISTANCE && zrv2_is_equal_distance_member(d)) {
      // An equal distance depends on its group's owner; if that lies outside this subdiagram, the
      // size is tied to other geometry and must not be fixed.
      ZRV2_g_node* const owner = d->get_equal_group_owner();
      if (owner == nullptr || contains_g_node(owner, 0, 1) == 0) return;
    }
    if (all_angular) {
      ZRV2_e_node* const e = v->to_e_node();
      const bool angular = e != nullptr ? e->has_active_variable() != 0 : v->is_angular_value() != 0;
      if (!angular) all_angular = false;
    }
  }
  // Angles are unchanged by scaling, so a group with angular constraints alone is left out here;
  // so is one without any equations.
  if (all_angular) return;

  // Steps 5 and 6 can only stop the pass when the group holds no circle or ellipse, and then the
  // fixing below finds nothing to fix anyway; a variable therefore counts with the points and lines
  // whatever drives it.
  bool other_kind = false;
  for (auto& r : primary_records) {
    ZRV2_g_node* const g = r->g_node;
    if (g == nullptr) continue;
    if (zrv2_g_node_is_scale_candidate(g) == 0) return;
    const int k = g->kind();
    if (k != kGKindPoint && k != kGKindLine && k != kGKindStarNode && k != kGKindNumber) other_kind = true;
  }
  if (!other_kind) {
    // Points and lines show a scale only through a distance. The pass needs two free points of
    // different identity, two free lines of the same direction class, or such a line together with
    // a secondary node.
    bool go = false;
    for (std::size_t i = 0; i < primary_records.size() && !go; ++i) {
      ZRV2_g_node* const a = primary_records[i]->g_node;
      if (a == nullptr || a->is_fixed_or_frozen() != 0) continue;
      for (std::size_t j = i + 1; j < primary_records.size() && !go; ++j) {
        ZRV2_g_node* const b = primary_records[j]->g_node;
        if (b == nullptr || b->is_fixed_or_frozen() != 0) continue;
        if (a->kind() == kGKindPoint && b->kind() == kGKindPoint &&
            !(a->identity_class > 0 && a->identity_class == b->identity_class))
          go = true;
        if (a->kind() == kGKindLine && b->kind() == kGKindLine && a->same_direction_class(b) != 0) go = true;
      }
      if (a->kind() == kGKindLine)
        for (auto& s : secondary_records)
          if (s->g_node != nullptr && a->same_direction_class(s->g_node) != 0) go = true;
    }
    if (!go) return;
  }

  for (auto& r : primary_records) {
    ZRV2_g_node* const g = r->g_node;
    if (g == nullptr) continue;
    // A circle qualifies only if its radius is still open and it has all three freedoms left; the
    // pass stops at the first radius it fixes.
    if (is_circle_kind(g->kind()) && r->is_fixed(2) == 0 && r->freedom_count > 2 && g->remaining_freedoms() == 3) {
      r->set_fixed(2, 2);
      return;
    }
    if (g->kind() == kGKindEllipse) {
      // An ellipse gives up its index 3 first, and index 4 only when 3 is already fixed or absent.
      if (r->freedom_count > 3 && r->is_fixed(3) == 0) {
        r->set_fixed(3, 2);
        return;
      }
      if (r->freedom_count > 4 && r->is_fixed(4) == 0) {
        r->set_fixed(4, 2);
        return;
      }
    }
  }
}

void ZRV2_subdiagram::fix_interpolation_points(int flag) {
  // Without splines the system has no interpolation conditions.
  if (counts == nullptr || counts->splines == 0) return;
  bool fixed = false;
  auto fix = [&](ZRV2_g_node* g, int index) {
    if (g == nullptr) return;
    ZRV2_subdiagram_g_record* const record = linked_record(g);
    // Null, unlinked or secondary nodes and indices beyond the record's freedoms are passed over,
    // so callers need not check what a condition refers to.
    if (record == nullptr || record->own_code <= 0 || index >= record->freedom_count) return;
    record->set_fixed(index, 2);
    fixed = true;
  };
  for (auto& r : primary_records) {
    ZRV2_g_node* const g = r->g_node;
    if (g == nullptr || g->kind() != kGKindSpline) continue;
    for (int i = 0, n = g->interp_condition_count(); i < n; ++i) {
      ZRV2_ic_node* const ic = g->interp_condition_2(i);
      if (ic == nullptr) continue;
      ZRV2_g_node* const line = ic->spline_g_node_link();
      const bool is_line = line != nullptr && line->kind() == kGKindLine;
      // A condition that is not permanent, or that a live variable can still move, holds only
      // freedom 0 of its line; its v nodes stay free.
      if (flag != 0 || ic->duration() != kIcDurationAlways || ic->has_live_variable_constraint() != 0) {
        if (is_line) fix(line, 0);
        continue;
      }
      if (is_line) {
        fix(line, 0);
        fix(line, 1);
      }
      // A condition that marks a value still determines its own v nodes, so they are not fixed.
      if (!ic_marks_value(ic)) {
        fix(ic->first_v_node(), 0);
        fix(ic->second_v_node(), 0);
      }
    }
  }
  (void)fixed;
}

// ---- reference points ----

void ZRV2_subdiagram::refresh_derivative_contexts() {
  // The three loops must run in this order: each record first gets its own point, then set members
  // take their set's point, and offset curves last copy the centre of their root's set. Earlier
  // results are meant to be overwritten.
  for (auto& r : primary_records) set_reference_point(r.get(), nullptr);
  for (auto& c : constraint_records) {
    ZRV2_d_node* const d = c->node != nullptr ? c->node->as_d_node() : nullptr;
    if (d == nullptr) continue;
    for (ZRV2_ap_node* link :
         {static_cast<ZRV2_ap_node*>(d->first_link()), static_cast<ZRV2_ap_node*>(d->second_link())}) {
      if (link == nullptr) continue;
      ZRV2_g_node* const end = link->owner_node();
      ZRV2_g_node* const owner = link->owner_solving_node();
      // An end whose solving node is itself has no set to follow and keeps the point from the
      // first loop.
      if (end == nullptr || owner == nullptr || owner == end) continue;
      if (!is_set_kind(owner->kind()) || end->kind() == kGKindLine) continue;
      ZRV2_subdiagram_g_record* const member = linked_record(end);
      if (member != nullptr && member != linked_record(owner)) set_reference_point(member, owner);
    }
  }
  for (auto& r : primary_records) {
    ZRV2_g_node* const g = r->g_node;
    if (g == nullptr || g->is_offset_g_node() == 0 || r->derivative_context == nullptr) continue;
    ZRV2_g_node* const root = g->get_offset_root();
    ZRV2_g_node* const set = root != nullptr ? root->containing_set(0) : nullptr;
    ZRV2_subdiagram_g_record* const q = set != nullptr ? linked_record(set) : nullptr;
    // Reads the set's finished centre; running this before the loops above would copy an old value
    // and then lose it.
    if (q != nullptr && q->derivative_context != nullptr) r->derivative_context->centre = q->derivative_context->centre;
  }
}

// Writes the point into the record's derivative context. With a node given, the point comes from
// that node, which is how a member takes its set's point.
void ZRV2_subdiagram::set_reference_point(ZRV2_subdiagram_g_record* record, ZRV2_g_node* node) {
  if (record == nullptr || record->derivative_context == nullptr) return;
  ZRV2_g_node* const n = node != nullptr ? node : record->g_node;
  if (n == nullptr || zrv2_is_internal_kind(n->kind())) return;
  ZRV2_geometry* geometry = n->geometry_object();
  if (geometry == nullptr) return;
  // An offset curve uses its base curve where there is one, so both share a reference point.
  if (n->is_offset_g_node() != 0)
    if (ZRV2_geometry* const base = geometry->base_curve()) geometry = base;
  ZRV2_vector_2d& out = record->derivative_context->centre;
  switch (n->kind()) {
    case kGKindEllipse:
    case kGKindOffsetEllipse:
      geometry->ellipse_center(out, 1);
      break;
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric: {
      double t1 = 0.0, t0 = 0.0;
      // Without limits there is no parameter to evaluate, and the former centre is kept.
      if (!geometry->limits(t1, t0)) break;
      ZRV2_vector_2d a, b;
      geometry->evaluate(t1, &a, nullptr, nullptr, 1, 0);
      geometry->evaluate(geometry->normalise_parameter(0.69827 * t0), &b, nullptr, nullptr, 1, 0);
      // The midpoint of two points on the curve stands for its position; it need not lie on the
      // curve.
      ZRV2_vector_2d p{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
      const double dx = p.x - centre[0], dy = p.y - centre[1];
      const double far = 5.0 * size;
      const double d = std::hypot(dx, dy);
      // Pulls a distant point back along its direction to five sizes from the subdiagram's centre.
      // With centre (0, 0) and size 2 the limit is 10, so (30, 40) at distance 50 becomes (6, 8).
      if (d > far && d > 0.0) {
        p.x = centre[0] + dx * far / d;
        p.y = centre[1] + dy * far / d;
      }
      out = p;
      break;
    }
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet:
      if (auto* const set = dynamic_cast<ZRV2_set_g_node*>(n->as_set_g_node())) out = set->average_member_position();
      break;
    case kGKindRelativeTransform: {
      // For a relative transform the translation part serves as the point.
      ZRV2_transform_2d t;
      geometry->relative_transform_value(t, 1);
      out.x = t.tx;
      out.y = t.ty;
    } break;
    // Kinds not listed leave the stored centre as it was.
    default:
      break;
  }
}
