// Tail rule over point symmetries between rigid sets. When points of one rigid set mirror points of
// another about one axis, one point pair together with the symmetry of the lines through two pairs
// fixes how the whole of one set mirrors the other; the rigidity of the sets then implies every
// further point symmetry that agrees with that frame. The first point symmetry of each pair of sets
// is kept, the second is replaced by the symmetry of the two chord lines (its direction part only:
// the kept point pair holds the place), and the others go. Identity links carry the frame on to
// other pairs of sets.

#include "prune/symmetric_set_pairs.h"

#include <map>
#include <memory>
#include <utility>

#include "evaluate/model_statistics.h"
#include "nodes/d_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/rigid_set_rules.h"
#include "resolve/mirror_frame_tests.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_pattern_rules;

namespace {

// The rigid set (kind SET) holding g; null when there is none.
ZRV2_g_node* rigid_set_of(ZRV2_g_node* g) {
  ZRV2_g_node* const set = g != nullptr ? g->containing_set(1) : nullptr;
  return is_kind(set, kGKindSet) ? set : nullptr;
}

ZRV2_g_node* axis_of(ZRV2_star_node* star) { return star->third_end(); }

// The two points of a star ordered as (point in the record's first set, point in its second set).
bool ordered_pair(const ZRV2_set_pair_record& record, ZRV2_star_node* star, ZRV2_g_node** p, ZRV2_g_node** q) {
  ZRV2_g_node* const a = star->first_end();
  ZRV2_g_node* const b = star->second_end();
  if (a == nullptr || b == nullptr) return false;
  if (rigid_set_of(a) == record.first_set) {
    *p = a;
    *q = b;
  } else {
    *p = b;
    *q = a;
  }
  return true;
}

// The line through a and b, made (with its two held incidences in `internal`) when there is none.
ZRV2_g_node* chord_line(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* internal) {
  if (ZRV2_g_node* const line = zrv2_common_coincident_line(a, b, nullptr, nullptr)) return line;
  return zrv2_new_chord_line(a, b, internal);
}

// The star of a SYMMETRY spoke or of a SYMMETRIC constraint that holds one.
ZRV2_star_node* star_behind(ZRV2_d_node* d) {
  ZRV2_g_node* const s = d != nullptr ? d->star_forward() : nullptr;
  ZRV2_g_node* const star = s != nullptr ? s->as_star_node() : nullptr;
  return star != nullptr ? static_cast<ZRV2_star_node*>(star) : nullptr;
}

// The symmetry of the chord lines l1 and l2 about `axis`, with its positional part removed (the
// kept point pair places the lines); null when none could be had.
ZRV2_star_node* line_symmetry(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* axis, ZRV2_d_node_list* internal) {
  if (ZRV2_d_node* const found = l1->find_symmetry_constraint(l2, axis, nullptr)) {
    ZRV2_star_node* const star = star_behind(found);
    if (star != nullptr && star->in_state_1_or_3() != 0) star->reduce_by_end_kind();
    return star;
  }
  ZRV2_star_node* const star = star_behind(l1->new_constraint(l2, SYMMETRIC, internal, axis, 0, nullptr));
  if (star != nullptr) star->reduce_by_end_kind();
  return star;
}

std::vector<ZRV2_g_node*> point_members(ZRV2_g_node* set) {
  std::vector<ZRV2_g_node*> out;
  ZRV2_node_list* const list = set != nullptr ? set->member_list() : nullptr;
  if (list == nullptr || list->head == nullptr) return out;
  ZRV2_node* n = list->head;
  do {
    ZRV2_g_node* const g = n->as_g_node();
    if (is_kind(g, kGKindPoint)) out.push_back(g);
    n = n->next;
  } while (n != nullptr && n != list->head);
  return out;
}

// The other POINT nodes of g's identity cluster.
std::vector<ZRV2_g_node*> identical_points(ZRV2_g_node* g) {
  ZRV2_stack<ZRV2_g_node> stack;
  g->collect_identity_cluster(stack, nullptr, 0);
  std::vector<ZRV2_g_node*> out;
  for (std::size_t i = 0; i < stack.count(); ++i) {
    ZRV2_g_node* const m = stack.at(i);
    if (m != g && is_kind(m, kGKindPoint)) out.push_back(m);
  }
  return out;
}

bool is_pair(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* a, ZRV2_g_node* b) {
  return (p == a && q == b) || (p == b && q == a);
}

}  // namespace

int zrv2_set_pair_third_point_consistent(const ZRV2_set_pair_record& record, ZRV2_g_node* p, ZRV2_g_node* q) {
  if (record.chosen_star == nullptr || record.line_star == nullptr) return 0;
  if (p == nullptr || q == nullptr) return 1;
  return zrv2_mirror_frame_consistent(record.p1, record.p2, p, record.q1, record.q2, q) ? 1 : 0;
}

void zrv2_resolve_set_pair_record(ZRV2_set_pair_record& record, ZRV2_d_node_list* internal) {
  for (ZRV2_star_node* star : record.stars) {
    if (star->get_state() != 3) continue;
    ZRV2_g_node* p = nullptr;
    ZRV2_g_node* q = nullptr;
    if (!ordered_pair(record, star, &p, &q)) continue;
    if (record.chosen_star == nullptr) {
      record.p1 = p;
      record.q1 = q;
      record.chosen_star = star;
      continue;
    }
    if (record.p2 == nullptr) {
      // The same pair again by classes says nothing new.
      if (same_identity(p, record.p1) && same_identity(q, record.q1)) {
        star->release_spokes(PRUNED);
        continue;
      }
      if (!zrv2_pair_distances_equal(record.p1, p, record.q1, q)) continue;
      // The pair only becomes the second frame pair when its symmetry really goes: a refused
      // release would leave both the point symmetry and the line symmetry in the solve.
      if (star->release_spokes(PRUNED) == 0) continue;
      ZRV2_g_node* const l1 = chord_line(record.p1, p, internal);
      ZRV2_g_node* const l2 = chord_line(record.q1, q, internal);
      ZRV2_star_node* const lines =
          l1 != nullptr && l2 != nullptr ? line_symmetry(l1, l2, axis_of(star), internal) : nullptr;
      record.p2 = p;
      record.q2 = q;
      record.line_star = lines;
      continue;
    }
    if (zrv2_set_pair_third_point_consistent(record, p, q) != 0) star->release_spokes(PRUNED);
  }
}

namespace {

// The records of one group by their ordered pair of sets (a group holds one record per pair).
using set_pair_index = std::map<std::pair<ZRV2_g_node*, ZRV2_g_node*>, ZRV2_set_pair_record*>;

set_pair_index index_records(const std::vector<ZRV2_set_pair_record*>& records) {
  set_pair_index index;
  for (ZRV2_set_pair_record* r : records) index.emplace(std::make_pair(r->first_set, r->second_set), r);
  return index;
}

// A record reached from another one and the pair by which it was reached.
struct set_pair_step {
  ZRV2_set_pair_record* record;
  ZRV2_g_node* p;
  ZRV2_g_node* q;
};

// The records the identity links of `record`'s points lead to, each with the pair that reaches it
// (in the order of the first set's points, the second set's points, their images).
void linked_records(const ZRV2_set_pair_record& record, const set_pair_index& index, std::vector<set_pair_step>& out) {
  const std::vector<ZRV2_g_node*> second_points = point_members(record.second_set);
  std::vector<std::vector<ZRV2_g_node*>> second_images;
  second_images.reserve(second_points.size());
  for (ZRV2_g_node* d : second_points) second_images.push_back(identical_points(d));
  for (ZRV2_g_node* g : point_members(record.first_set)) {
    const std::vector<ZRV2_g_node*> g_images = identical_points(g);
    if (g_images.empty()) continue;
    ZRV2_g_node* const g_set = rigid_set_of(g);
    for (std::size_t j = 0; j < second_points.size(); ++j) {
      const std::vector<ZRV2_g_node*>& d_images = second_images[j];
      if (d_images.empty()) continue;
      ZRV2_g_node* const d_set = rigid_set_of(second_points[j]);
      for (ZRV2_g_node* gi : g_images) {
        ZRV2_g_node* const gi_set = rigid_set_of(gi);
        if (gi_set == g_set || gi_set == d_set) continue;
        for (ZRV2_g_node* di : d_images) {
          ZRV2_g_node* const di_set = rigid_set_of(di);
          if (di_set == g_set || di_set == d_set) continue;
          auto found = index.find(std::make_pair(gi_set, di_set));
          if (found != index.end()) {
            out.push_back({found->second, gi, di});
            continue;
          }
          found = index.find(std::make_pair(di_set, gi_set));
          if (found != index.end()) out.push_back({found->second, di, gi});
        }
      }
    }
  }
}

// Whether the walk goes into `record` when reached by (p, q) (both null at the start).
bool enters(const ZRV2_set_pair_record& record, ZRV2_g_node* p, ZRV2_g_node* q) {
  if (record.visiting || record.chosen_star == nullptr) return false;
  if (record.line_star != nullptr) return true;
  return p != nullptr && q != nullptr && !is_pair(p, q, record.p1, record.q1);
}

// What reaching `record` by (p, q) implies for its own stars, once everything beyond it was seen.
void settle_reached_record(ZRV2_set_pair_record& record, ZRV2_g_node* p, ZRV2_g_node* q) {
  if (p == nullptr || q == nullptr) return;
  ZRV2_star_node* const chosen = record.chosen_star;
  if (is_pair(p, q, record.p1, record.q1)) {
    if (chosen->get_state() == 3) chosen->release_spokes(PRUNED);
  } else if (record.line_star != nullptr && zrv2_set_pair_third_point_consistent(record, p, q) != 0) {
    if (chosen->get_state() == 3) chosen->release_spokes(PRUNED);
    else if (record.line_star->in_state_2_or_3() != 0) record.line_star->reduce_once();
  }
}

// Depth first from `start`, on a work stack: identity links chain pairs of sets as far as the host
// likes. The visiting flag stands on the current path, as in a walk by calls; a record whose links
// were followed once in this walk is not followed again when another path reaches it (it is only
// settled for that path's pair), so the walk stays linear where paths through it would multiply.
void propagate_from(const set_pair_step& start, const set_pair_index& index) {
  struct level {
    set_pair_step step;
    std::vector<set_pair_step> next;
    std::size_t at = 0;
  };
  std::vector<level> levels;
  std::vector<ZRV2_set_pair_record*> followed;
  auto enter = [&](const set_pair_step& step) {
    ZRV2_set_pair_record* const r = step.record;
    if (!enters(*r, step.p, step.q)) return;
    r->visiting = true;
    levels.push_back({step, {}, 0});
    if (r->links_followed) return;
    r->links_followed = true;
    followed.push_back(r);
    linked_records(*r, index, levels.back().next);
  };
  enter(start);
  while (!levels.empty()) {
    level& top = levels.back();
    if (top.at < top.next.size()) {
      const set_pair_step step = top.next[top.at++];
      if (!step.record->visiting && step.record->line_star != nullptr &&
          zrv2_set_pair_third_point_consistent(*step.record, step.p, step.q) != 0)
        enter(step);
      continue;
    }
    const set_pair_step done = top.step;
    levels.pop_back();
    done.record->visiting = false;
    settle_reached_record(*done.record, done.p, done.q);
  }
  for (ZRV2_set_pair_record* r : followed) r->links_followed = false;
}

}  // namespace

void zrv2_propagate_set_pair_records(ZRV2_set_pair_record& record, std::vector<ZRV2_set_pair_record*>& records,
                                     ZRV2_g_node* p, ZRV2_g_node* q) {
  propagate_from({&record, p, q}, index_records(records));
}

void zrv2_prune_set_pair_symmetry_group(std::vector<ZRV2_star_node*>& group, ZRV2_d_node_list* internal) {
  std::vector<std::unique_ptr<ZRV2_set_pair_record>> owned;
  std::vector<ZRV2_set_pair_record*> records;
  std::size_t next = 0;
  while (next < group.size()) {
    // Stars with both points in one set are dropped until one joins two sets.
    ZRV2_star_node* first = nullptr;
    while (next < group.size() && first == nullptr) {
      ZRV2_star_node* const s = group[next++];
      ZRV2_g_node* const a = rigid_set_of(s->first_end());
      ZRV2_g_node* const b = rigid_set_of(s->second_end());
      if (a != nullptr && b != nullptr && a != b) first = s;
    }
    if (first == nullptr) break;
    auto record = std::make_unique<ZRV2_set_pair_record>();
    record->first_set = rigid_set_of(first->first_end());
    record->second_set = rigid_set_of(first->second_end());
    record->stars.push_back(first);
    std::vector<ZRV2_star_node*> rest;
    for (std::size_t i = next; i < group.size(); ++i) {
      ZRV2_star_node* const s = group[i];
      ZRV2_g_node* const a = rigid_set_of(s->first_end());
      ZRV2_g_node* const b = rigid_set_of(s->second_end());
      const bool same_sets =
          (a == record->first_set && b == record->second_set) || (a == record->second_set && b == record->first_set);
      (same_sets ? record->stars : rest).push_back(s);
    }
    group.erase(group.begin() + static_cast<std::ptrdiff_t>(next), group.end());
    group.insert(group.end(), rest.begin(), rest.end());
    zrv2_resolve_set_pair_record(*record, internal);
    records.push_back(record.get());
    owned.push_back(std::move(record));
  }
  const set_pair_index index = index_records(records);
  for (std::size_t i = records.size(); i-- > 0;) {
    ZRV2_set_pair_record* const r = records[i];
    if (r->chosen_star != nullptr && r->chosen_star->get_state() == 3) propagate_from({r, nullptr, nullptr}, index);
  }
}

int zrv2_prune_axis_symmetric_sets(ZRV2_d_node_list* internal, ZRV2_model_statistics* counts) {
  if (internal == nullptr || internal->head == nullptr || counts == nullptr || counts->symmetrics == 0 ||
      counts->rigid_sets == 0)
    return 0;
  std::vector<ZRV2_star_node*> stars;
  for (ZRV2_d_node* d : constraints_of(internal)) {
    if (d->kind != AXIS_SYMMETRY) continue;
    ZRV2_star_node* const star = star_of(d);
    if (star == nullptr) continue;
    ZRV2_g_node* const a = star->first_end();
    ZRV2_g_node* const b = star->second_end();
    if (is_kind(a, kGKindPoint) && is_kind(b, kGKindPoint) && rigid_set_of(a) != nullptr && rigid_set_of(b) != nullptr)
      stars.push_back(star);
  }
  // The answer (which the pass only reports): 1 when a point symmetry lost a part.
  const std::vector<ZRV2_star_node*> examined = stars;
  int parts_before = 0;
  for (ZRV2_star_node* s : examined) parts_before += s->get_state();
  while (!stars.empty()) {
    ZRV2_star_node* const last = stars.back();
    ZRV2_g_node* const axis = axis_of(last);
    const int axis_class = axis != nullptr ? axis->identity_class : 0;
    std::vector<ZRV2_star_node*> group;
    std::vector<ZRV2_star_node*> rest;
    for (ZRV2_star_node* s : stars) {
      ZRV2_g_node* const x = axis_of(s);
      const bool joins = s == last || (axis_class > 0 && x != nullptr && x->identity_class == axis_class);
      (joins ? group : rest).push_back(s);
    }
    stars.swap(rest);
    zrv2_prune_set_pair_symmetry_group(group, internal);
  }
  int parts_after = 0;
  for (ZRV2_star_node* s : examined) parts_after += s->get_state();
  return parts_after != parts_before ? 1 : 0;
}
