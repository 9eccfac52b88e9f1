// Equal path pairing and the pass over a line's equal path pairs. Two members of one group whose
// paths from L (or from points on L) reach geometries mirrored about L, or lines of L's own class,
// measure the same distance by themselves; a candidate repeated, or confirmed by a mirror relation,
// releases its first member PRUNED.

#include "prune/equal_path_pairs.h"

#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "prune/redundancy_direction_tests.h"
#include "prune/redundancy_neighbour_passes.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::same_identity_class;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
using zrv2_node_reads::kind_or_none;
// Only the first link is looked at. A null constraint, or one without links, counts as not open,
// so callers need no null test of their own.
bool is_open(ZRV2_d_node* d) {
  ZRV2_h_node* const first = d != nullptr ? d->first_link() : nullptr;
  return first != nullptr && first->is_active();
}
// The group number of an equal-distance member; 0 for any other constraint.
int number_of(ZRV2_d_node* d) {
  // The value of equal_group_size() serves as the group's number here: members are compared by it,
  // and 0 means "not in a group".
  return d != nullptr && d->kind == DISTANCE && zrv2_is_equal_distance_member(d) ? d->equal_group_size() : 0;
}
// Releases an open constraint PRUNED: 1 when it was open and the release took. A member already
// released (by this pass or by the cascade of its group) is not counted again.
int release(ZRV2_d_node* d) {
  if (!is_open(d)) return 0;
  return d->release_with_status(PRUNED) == 1 ? 1 : 0;
}
// Accepts null ends, since a path may lack a start; no line is the answer then.
ZRV2_g_node* common_line(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr ? zrv2_common_coincident_line(a, b, nullptr, nullptr) : nullptr;
}
// The two lines through the starts and reached points, both existing and parallel.
bool parallel_paths(const zrv2_equal_path_pair& r) {
  // If either line is missing the paths do not count as parallel.
  ZRV2_g_node* const m1 = common_line(r.first_start, r.first_reached);
  ZRV2_g_node* const m2 = common_line(r.second_start, r.second_reached);
  return m1 != nullptr && m2 != nullptr && m1->same_direction_class(m2) != 0;
}

// A stack that deletes what it still holds when it ends, whatever way the pass leaves.
template <class T>
struct owning_stack {
  ZRV2_stack<T> items;
  owning_stack() = default;
  // Copying is ruled out because two stacks holding the same pointers would delete each item
  // twice.
  owning_stack(const owning_stack&) = delete;
  owning_stack& operator=(const owning_stack&) = delete;
  ~owning_stack() {
    while (!items.empty()) delete items.pop();
  }
};

// Only the reached geometry is set. An entry whose touching_point is null is what the code below
// treats as a plain step. The caller takes ownership.
zrv2_equal_path_entry* plain_entry(ZRV2_g_node* reached) {
  zrv2_equal_path_entry* const e = new zrv2_equal_path_entry;
  e->reached = reached;
  return e;
}

// Step 2 of the pairing: a path whose top entry reaches a point by a plain step goes on through the
// tangencies at that point.
void extend_once(zrv2_equal_path_record& r) {
  // Once a centre has been pushed, the top entry has a touching point and further calls do
  // nothing. That matters because a record is extended again for each partner it is compared with.
  zrv2_equal_path_entry* const top = r.top();
  if (top != nullptr && is_point(top->reached) && top->touching_point == nullptr)
    zrv2_extend_path_to_tangent_centres(top->reached, r.entries);
}

// The entries of a record, read from the one pushed last up to the first null entry or null
// reached geometry.
template <class F>
void for_each_entry(const zrv2_equal_path_record& r, F&& f) {
  // A null entry ends the whole reading, not just one step; entries beyond it are not visited.
  for (std::size_t i = 0; i < r.entries.count(); ++i) {
    const zrv2_equal_path_entry* const e = r.entry(i);
    if (e == nullptr || e->reached == nullptr) return;
    f(i);
  }
}

}  // namespace

// ---- records ----

zrv2_equal_path_record::zrv2_equal_path_record(ZRV2_d_node* member_, ZRV2_g_node* start_, ZRV2_g_node* reached)
    : member(member_), start(start_) {
  entries.push(plain_entry(reached));
}

// The path starts at the node that owns the link and reaches the link's other end.
zrv2_equal_path_record::zrv2_equal_path_record(ZRV2_h_node* link)
    : member(constraint_of(link)), start(link != nullptr ? link->owner_node() : nullptr) {
  entries.push(plain_entry(far_node(link)));
}

// Continues a path from an entry. For an entry through a tangency the start is the circle's
// centre, although the link belongs to the touching point; the touching point, circle and tangent
// line are copied so that the pairing can compare them later.
zrv2_equal_path_record::zrv2_equal_path_record(const zrv2_equal_path_entry& parent, ZRV2_h_node* link)
    : member(constraint_of(link)),
      start(parent.reached),
      touching_point(parent.touching_point),
      circle(parent.circle),
      tangent_line(parent.tangent_line) {
  entries.push(plain_entry(far_node(link)));
}

// The record owns its entries, but not the nodes they point to.
zrv2_equal_path_record::~zrv2_equal_path_record() {
  while (!entries.empty()) delete entries.pop();
}

// ---- entries through tangencies ----

int zrv2_extend_path_to_tangent_centres(ZRV2_g_node* point, ZRV2_stack<zrv2_equal_path_entry>& entries) {
  if (point == nullptr) return 0;
  // Lines through the point are marked with their whole identity group, so a tangency given on an
  // identical line is still recognised below.
  ZRV2_auto_reset_flag lines_here(point);
  ZRV2_stack<ZRV2_h_node> links;
  point->collect_constraints_of_kind(COINCIDENT, links);
  ZRV2_stack<ZRV2_g_node> circles;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const g = far_node(links.at(i));
    if (is_circle(g)) circles.push(g);
    else if (is_line(g)) g->mark_identity_group(lines_here, nullptr, nullptr);
  }
  int pushed = 0;
  // Each circle through the point gives at most one entry: its first concentric point as the
  // reached geometry, together with the first tangent line that also passes through the point.
  while (!circles.empty()) {
    ZRV2_g_node* const z = circles.pop();
    ZRV2_g_node* centre = nullptr;
    ZRV2_g_node* tangent = nullptr;
    ZRV2_stack<ZRV2_h_node> concentric;
    z->collect_constraints_of_kind(CONCENTRIC, concentric);
    for (std::size_t i = 0; i < concentric.count() && centre == nullptr; ++i)
      if (is_point(far_node(concentric.at(i)))) centre = far_node(concentric.at(i));
    ZRV2_stack<ZRV2_h_node> tangents;
    z->collect_constraints_of_kind(TANGENT, tangents);
    for (std::size_t i = 0; i < tangents.count() && tangent == nullptr; ++i) {
      ZRV2_g_node* const t = far_node(tangents.at(i));
      if (is_line(t) && lines_here.is_marked(t)) tangent = t;
    }
    // Without a centre there is nothing to reach, and without a tangent line through the point the
    // circle does not touch there.
    if (centre == nullptr || tangent == nullptr) continue;
    entries.push(new zrv2_equal_path_entry{centre, point, z, tangent});
    ++pushed;
  }
  return pushed;
}

// Works the other way round from zrv2_extend_path_to_tangent_centres: it starts at a centre and
// finds the points where its circles touch a tangent line. The entries keep the centre as reached
// geometry and the point as touching point.
int zrv2_collect_tangent_touch_entries(ZRV2_g_node* centre, ZRV2_stack<zrv2_equal_path_entry>& entries) {
  if (centre == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  centre->collect_constraints_of_kind(CONCENTRIC, links);
  ZRV2_stack<ZRV2_g_node> circles;
  for (std::size_t i = 0; i < links.count(); ++i)
    if (is_circle(far_node(links.at(i)))) circles.push(far_node(links.at(i)));
  int pushed = 0;
  while (!circles.empty()) {
    ZRV2_g_node* const z = circles.pop();
    // The tangent lines of this circle only: the mark ends with the circle.
    ZRV2_auto_reset_flag tangent_lines(centre);
    ZRV2_stack<ZRV2_h_node> tangents;
    z->collect_constraints_of_kind(TANGENT, tangents);
    int lines = 0;
    for (std::size_t i = 0; i < tangents.count(); ++i) {
      ZRV2_g_node* const t = far_node(tangents.at(i));
      if (!is_line(t)) continue;
      t->mark_identity_group(tangent_lines, nullptr, nullptr);
      ++lines;
    }
    // With no tangent line on this circle none of its points can be a touching point, so they are
    // not searched.
    if (lines == 0) continue;
    ZRV2_stack<ZRV2_h_node> on_z;
    z->collect_constraints_of_kind(COINCIDENT, on_z);
    for (std::size_t i = 0; i < on_z.count(); ++i) {
      ZRV2_g_node* const p = far_node(on_z.at(i));
      if (!is_point(p)) continue;
      ZRV2_stack<ZRV2_h_node> on_p;
      p->collect_constraints_of_kind(COINCIDENT, on_p);
      ZRV2_g_node* tangent = nullptr;
      // Only identity groups of lines were marked, so a marked far end needs no further kind test.
      // The first one found is used, and a point gives at most one entry per circle.
      for (std::size_t k = 0; k < on_p.count() && tangent == nullptr; ++k)
        if (tangent_lines.is_marked(far_node(on_p.at(k)))) tangent = far_node(on_p.at(k));
      if (tangent == nullptr) continue;
      entries.push(new zrv2_equal_path_entry{centre, p, z, tangent});
      ++pushed;
    }
  }
  return pushed;
}

// ---- pairing ----

bool zrv2_path_entry_usable(const zrv2_equal_path_record& record, std::size_t i, const ZRV2_flag& flag) {
  const zrv2_equal_path_entry* const e = record.entry(i);
  // Marked geometries are the points of the line and the touching points found from them; a path
  // leading back there is not used.
  if (e == nullptr || e->reached == nullptr || flag.is_marked(e->reached)) return false;
  // The tangent lines are compared only when the path both starts and ends through a tangency. If
  // either end is plain there is nothing to compare.
  if (e->touching_point == nullptr || record.touching_point == nullptr) return true;
  return same_identity_class(record.tangent_line, e->tangent_line);
}

bool zrv2_path_entries_match(const zrv2_equal_path_record& r, std::size_t i, const zrv2_equal_path_record& s,
                             std::size_t k) {
  const zrv2_equal_path_entry* const e = r.entry(i);
  const zrv2_equal_path_entry* const g = s.entry(k);
  if (e == nullptr || g == nullptr) return false;
  const bool e_tangent = e->touching_point != nullptr;
  const bool g_tangent = g->touching_point != nullptr;
  // A plain step and a step through a tangency do not measure the same thing, so they are not
  // paired.
  if (e_tangent != g_tangent) return false;
  // Two plain paths must reach different geometries; two members to one and the same geometry are
  // not a mirrored pair.
  if (!e_tangent) return !same_identity_class(e->reached, g->reached);
  // Through tangencies the path ends at a centre, one radius away from the touching point. The two
  // paths stay comparable only if the circles are distinct and have equal radii.
  return !same_identity_class(e->circle, g->circle) && e->circle != nullptr &&
         e->circle->same_radius_class(g->circle) != 0;
}

void zrv2_collect_equal_path_pairs(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& coincident,
                                   ZRV2_stack<zrv2_equal_path_pair>& out) {
  if (line == nullptr) return;
  owning_stack<zrv2_equal_path_record> records;
  {
    ZRV2_stack<ZRV2_h_node> distances;
    line->collect_constraints_of_kind(DISTANCE, distances);
    // The line's own distances come first; the loop after this adds the paths that start at points
    // on the line. Only members of an equality group become records.
    while (!distances.empty()) {
      ZRV2_h_node* const link = distances.pop();
      if (number_of(constraint_of(link)) != 0) records.items.push(new zrv2_equal_path_record(link));
    }
  }
  // The points of L and the touching points reached from them: paths reaching back there are not
  // paired.
  ZRV2_auto_reset_flag on_line(line);
  for (std::size_t i = 0; i < coincident.count(); ++i) {
    ZRV2_g_node* const x = far_node(coincident.at(i));
    if (!is_point(x)) continue;
    owning_stack<zrv2_equal_path_entry> steps;
    // The point itself is the first step, followed by the touching points of circles centred on
    // it. The point's own distances are therefore read last, since the stack is popped from the
    // top.
    steps.items.push(plain_entry(x));
    zrv2_collect_tangent_touch_entries(x, steps.items);
    while (!steps.items.empty()) {
      zrv2_equal_path_entry* const e = steps.items.pop();
      ZRV2_g_node* const y = e->touching_point != nullptr ? e->touching_point : e->reached;
      // The marks for all points have to be complete before any pairing starts, because
      // zrv2_path_entry_usable rejects entries by them. This is why the collecting loop and the
      // pairing loop are separate.
      y->mark_identity_group(on_line, nullptr, nullptr);
      ZRV2_stack<ZRV2_h_node> distances;
      y->collect_constraints_of_kind(DISTANCE, distances);
      while (!distances.empty()) {
        ZRV2_h_node* const link = distances.pop();
        if (number_of(constraint_of(link)) == 0) continue;
        // The record copies what it needs from the entry, so the entry can be deleted once its
        // links are done.
        zrv2_equal_path_record* const record = new zrv2_equal_path_record(*e, link);
        records.items.push(record);
      }
      delete e;
    }
  }
  // Each record is taken off the stack and compared with those still on it, so two records meet
  // only once. With A, B and C pushed in that order, C meets A and B, then B meets A, and A meets
  // nobody.
  while (!records.items.empty()) {
    zrv2_equal_path_record* const r = records.items.pop();
    // Deletes the record on every way out of the round, including the continue statements below.
    struct record_guard {
      zrv2_equal_path_record* r;
      ~record_guard() { delete r; }
    } guard{r};
    const int group = number_of(r->member);
    if (!is_open(r->member) || group == 0) continue;
    extend_once(*r);
    const zrv2_equal_path_entry* const r_top = r->top();
    if (r_top == nullptr) continue;
    for_each_entry(*r, [&](std::size_t i) {
      if (!zrv2_path_entry_usable(*r, i, on_line)) return;
      for (std::size_t j = 0; j < records.items.count(); ++j) {
        zrv2_equal_path_record* const s = records.items.at(j);
        // One member can be in several records, reached from different ends or steps, and must not
        // be paired with itself.
        if (s->member == r->member || !is_open(s->member) || number_of(s->member) != group) continue;
        const zrv2_equal_path_entry* const s_top = s->top();
        // The kinds may be compared before s is extended: an extension puts a centre, which is a
        // point, on top of a point, so the kind at the top stays the same.
        if (s_top == nullptr || kind_or_none(s_top->reached) != kind_or_none(r_top->reached)) continue;
        extend_once(*s);
        for_each_entry(*s, [&](std::size_t k) {
          if (!zrv2_path_entry_usable(*s, k, on_line) || !zrv2_path_entries_match(*r, i, *s, k)) return;
          if (!is_open(r->member) || !is_open(s->member)) return;
          // The pair holds node pointers only, none to the records or their entries, which are
          // deleted before the pairs are used.
          out.push(new zrv2_equal_path_pair{r->start, s->start, r->entry(i)->reached, s->entry(k)->reached, r->member,
                                            s->member});
        });
      }
    });
  }
}

// Takes each pair of the reference's group out of the stack and deletes it, whether or not it
// leads to a release. The caller therefore does not meet these pairs again.
int zrv2_prune_path_pair_repeats(const zrv2_equal_path_pair& reference, ZRV2_stack<zrv2_equal_path_pair>& pairs) {
  const int group = number_of(reference.first_member);
  owning_stack<zrv2_equal_path_pair> same_group;
  {
    // Pairs of other groups go through a second stack and back, which restores their original
    // order.
    ZRV2_stack<zrv2_equal_path_pair> keep;
    while (!pairs.empty()) {
      zrv2_equal_path_pair* const q = pairs.pop();
      if (number_of(q->first_member) == group) same_group.items.push(q);
      else keep.push(q);
    }
    while (!keep.empty()) pairs.push(keep.pop());
  }
  int count = 0;
  while (!same_group.items.empty()) {
    zrv2_equal_path_pair* const q = same_group.items.pop();
    // A pair that shares a member with the reference releases nothing. With the reference (a, b),
    // a pair (c, d) releases c, while (a, e) is only dropped.
    const bool own = q->first_member == reference.first_member || q->first_member == reference.second_member ||
                     q->second_member == reference.first_member || q->second_member == reference.second_member;
    // Both members must still be open: an earlier round may have released one of them, and the
    // equality would then no longer rest on two live members.
    if (!own && is_open(q->first_member) && is_open(q->second_member)) count += release(q->first_member);
    delete q;
  }
  return count;
}

// ---- the pass ----

int zrv2_prune_equal_path_pairs(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
  if (line == nullptr) return 0;
  owning_stack<zrv2_equal_path_pair> candidates;
  zrv2_collect_equal_path_pairs(line, links, candidates.items);
  if (candidates.items.empty()) return 0;

  // Keep the candidates whose reached geometries make the two members equal by themselves.
  owning_stack<zrv2_equal_path_pair> kept;
  // Each candidate either moves to the kept stack or is deleted here, so it has one owner at any
  // time.
  while (!candidates.items.empty()) {
    zrv2_equal_path_pair* const r = candidates.items.pop();
    bool keep = false;
    if (is_line(r->first_reached)) {
      // For lines, the reached line must be in the defining class of L, and the path must not
      // itself start at a line.
      keep = !is_line(r->first_start) && r->first_reached->same_defining_class(line) != 0;
    } else if (is_point(r->first_reached)) {
      // Mirrored points are enough under the first form of the test. The second form, with 1 as
      // its last argument, counts only if the lines along the two paths are parallel.
      keep = zrv2_on_mirrored_lines(r->first_reached, r->second_reached, line, 0) ||
             (parallel_paths(*r) && zrv2_on_mirrored_lines(r->first_reached, r->second_reached, line, 1));
    }
    if (keep) kept.items.push(r);
    else delete r;
  }

  int count = 0;
  while (!kept.items.empty()) {
    zrv2_equal_path_pair* const r = kept.items.pop();
    struct pair_guard {
      zrv2_equal_path_pair* r;
      ~pair_guard() { delete r; }
    } guard{r};
    // Releases in earlier rounds can have closed a member of this pair, and such a pair no longer
    // proves anything.
    if (!is_open(r->first_member) || !is_open(r->second_member)) continue;
    count += zrv2_prune_path_pair_repeats(*r, kept.items);
    // A later candidate reaching the same two geometries (in either order) repeats this one.
    for (std::size_t i = 0; i < kept.items.count(); ++i) {
      // The call above has already taken out the pairs of r's own group, so this loop compares r
      // with candidates of other groups. Those are only read here and stay on the stack for their
      // own round.
      zrv2_equal_path_pair* const s = kept.items.at(i);
      if (!is_open(s->first_member) || !is_open(s->second_member)) continue;
      const bool same_ends = (same_identity_class(s->first_reached, r->first_reached) &&
                              same_identity_class(s->second_reached, r->second_reached)) ||
                             (same_identity_class(s->first_reached, r->second_reached) &&
                              same_identity_class(s->second_reached, r->first_reached));
      if (same_ends) count += release(s->first_member);
    }
    // This needs the stricter mirror test as well as parallel paths. A pair of points kept only by
    // the first form of the test releases nothing of its own; it has served as the reference for
    // the repeats above.
    if (is_point(r->first_reached) && zrv2_on_mirrored_lines(r->first_reached, r->second_reached, line, 1)) {
      if (parallel_paths(*r)) count += release(r->first_member);
    } else if (is_line(r->first_reached) && zrv2_has_symmetry_between(r->first_reached, r->second_reached, line) != 0) {
      // A pair of lines needs an existing symmetry about L between the two before its first member
      // goes. The second member stays, so the group keeps one of the two distances.
      count += release(r->first_member);
    }
  }
  // Counts the constraints this pass released itself; members closed by other means are not
  // included, because release answers 0 for them.
  return count;
}
