/*
 * Sorts geometries into direction classes and uses these to find, add and orient parallel and
 * perpendicular constraints. start() flood-fills the classes from directed constraints; between
 * start() and finish(), relation() reads the resulting words and add_direction_constraint()
 * extends or merges classes. finish() then joins the undirected constraints, best fit first,
 * writes the implied senses, and spreads and reports the conflicts. These steps share the word
 * map, the class counter and the conflict list. A word is only meaningful against another of the
 * same class id, so quarter turns are compared after the ids have matched.
 */
#include "prune/direction_constraint_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

using D = ZRV2_dimension_data;

// Ids are multiples of 4, so a word splits without loss: word 7 is class 4 turned by 3 quarters.
constexpr std::int32_t id_of(std::int32_t w) { return w & ~3; }
constexpr int quarter_of(std::int32_t w) { return w & 3; }

bool is_pp(const ZRV2_d_node* d) { return d != nullptr && (d->kind == PARALLEL || d->kind == PERPENDICULAR); }

// Needs both flags. A constraint that is specified but not explicit still counts as directed, but
// its sense then comes from its alignment code instead of the align flag.
bool explicit_sense(const ZRV2_d_node* d) {
  const D* const data = d->dimension_data_;
  return data != nullptr && data->test_flag(D::kAlignmentSpecified) && data->test_flag(D::kAlignmentExplicit);
}

// The answer means something only once explicit_sense() holds: false also covers a constraint
// without data.
bool positive_sense(const ZRV2_d_node* d) {
  return d->dimension_data_ != nullptr && d->dimension_data_->test_flag(D::kAlignmentAlign);
}

// Every member of a constraint list, in list order.
template <class F>
void for_each_constraint(ZRV2_d_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  // The members are copied before the first call, so f may add to the list without disturbing the
  // walk; additions are not visited. f must not delete a member that is still to come.
  std::vector<ZRV2_d_node*> members;
  ZRV2_node* n = list->head;
  do {
    if (ZRV2_d_node* const d = n->as_d_node()) members.push_back(d);
    n = n->next;
  } while (n != nullptr && n != list->head);
  for (ZRV2_d_node* d : members) f(d);
}

ZRV2_vector_2d direction_of(ZRV2_g_node* g) {
  ZRV2_vector_2d v{};
  if (g != nullptr && g->has_geometry()) g->geometry_object()->reference_direction(v, 1);
  return v;
}

double angular_resolution_of(ZRV2_idimension_system* system) {
  ZRV2_manager_globals* const ctx = system != nullptr ? system->context() : nullptr;
  return zrv2_angular_resolution(ctx);
}

bool is_ordinary_fixed(ZRV2_g_node* g) { return g != nullptr && !zrv2_is_internal_kind(g->kind()) && g->is_fixed(); }

// How far the current directions are from what the explicit-sense PP constraints at g ask.
double misfit(ZRV2_g_node* g) {
  // A fixed geometry of an ordinary kind adds nothing to the misfit, whatever its constraints ask.
  if (g == nullptr || is_ordinary_fixed(g)) return 0.0;
  double sum = 0.0;
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (!is_pp(d) || !explicit_sense(d)) return;
    const ZRV2_vector_2d a = direction_of(d->first_end_node());
    const ZRV2_vector_2d b = direction_of(d->second_end_node());
    ZRV2_vector_2d want = a;
    const bool pos = positive_sense(d);
    if (d->kind == PARALLEL) {
      if (!pos) want = ZRV2_vector_2d{-a.x, -a.y};
    } else {
      // Positive turns the first direction a quarter counter-clockwise, negative clockwise: (1, 0)
      // becomes (0, 1) or (0, -1).
      want = pos ? ZRV2_vector_2d{-a.y, a.x} : ZRV2_vector_2d{a.y, -a.x};
    }
    // The angle from wanted to actual direction, from cross and dot product, so the vectors need
    // no common length. With want (0, 1) and b (1, 0) the cross product is -1 and the dot product
    // 0, which adds a quarter turn, pi/2.
    sum += std::fabs(std::atan2(want.x * b.y - want.y * b.x, want.x * b.x + want.y * b.y));
  });
  return sum;
}

}  // namespace

zrv2_direction_constraint_manager::zrv2_direction_constraint_manager(ZRV2_idimension_system* system)
    : system_(system), conflicts_(nullptr) {}

zrv2_direction_constraint_manager::~zrv2_direction_constraint_manager() { delete conflicts_; }

bool zrv2_direction_constraint_manager::is_directed(const ZRV2_d_node* d) {
  return is_pp(d) && d->dimension_data_ != nullptr && d->dimension_data_->test_flag(D::kAlignmentSpecified);
}

// Explicit flags win over the stored code. The result is even for PARALLEL and odd for
// PERPENDICULAR, and callers that do arithmetic with it must pass one of these two kinds, since -1
// is no turn.
int zrv2_direction_constraint_manager::quarter_offset(ZRV2_d_node* d) {
  if (!is_pp(d)) return -1;
  const int v = d->alignment;
  // An alignment not decided yet (0) reads as the positive sense; taken as a code it would make every
  // undirected PARALLEL anti-aligned and every PERPENDICULAR clockwise.
  if (d->kind == PARALLEL) {
    if (explicit_sense(d)) return positive_sense(d) ? 0 : 2;
    return (v & 1) != 0 || v == 0 ? 0 : 2;
  }
  if (explicit_sense(d)) return positive_sense(d) ? 1 : 3;
  // Codes 1 and 2 give one quarter, 3 and 4 give three: for 3, (2 & 2) | 1 = 3.
  return v == 0 ? 1 : (((v - 1) & 2) | 1);
}

// A null geometry reads as unclassified, because null is never entered in the map.
std::int32_t zrv2_direction_constraint_manager::class_word(const ZRV2_g_node* g) const {
  const auto it = words_.find(g);
  return it != words_.end() ? it->second : 0;
}

// The word is also published on the geometry, where the rules and the implied-parallel orientation
// read it (zrv2_direction_class_relation); the manager's own copy is the one it classifies by, so a
// word left on a geometry by an earlier run never counts as classified.
void zrv2_direction_constraint_manager::set_word(ZRV2_g_node* g, std::int32_t w) {
  words_[g] = w;
  g->turn_class = w;
}

// Reads the list and not the flag, so the answer holds even when no flag could be taken.
bool zrv2_direction_constraint_manager::is_conflict(const ZRV2_d_node* d) const {
  return d != nullptr && std::find(conflict_list_.begin(), conflict_list_.end(), d) != conflict_list_.end();
}

void zrv2_direction_constraint_manager::mark_conflict(ZRV2_d_node* d) {
  if (d == nullptr || is_conflict(d)) return;
  conflict_list_.push_back(d);
  // The mark is taken with the first conflict: most models have none, and no directed constraint.
  if (conflicts_ == nullptr) {
    ZRV2_manager_globals* const ctx = system_ != nullptr ? system_->context() : nullptr;
    if (ctx != nullptr) conflicts_ = new ZRV2_auto_reset_flag(&ctx->flag_pool);
  }
  if (conflicts_ != nullptr) conflicts_->mark(d);
}

void zrv2_direction_constraint_manager::start() {
  words_.clear();
  class_counter_ = 0;
  if (system_ == nullptr) return;
  // Words are wiped at both ends of every listed constraint before the count is tested, so a model
  // without directed constraints doesn't keep words from an earlier run.
  const auto clear_ends = [](ZRV2_d_node* d) {
    for (ZRV2_g_node* g : {d->first_end_node(), d->second_end_node()})
      if (g != nullptr) g->turn_class = 0;
  };
  for_each_constraint(&system_->d_list, clear_ends);
  for_each_constraint(&system_->internal_d_list, clear_ends);
  if (system_->counts.aligned_directions == 0) return;
  classify_list(&system_->d_list);
  classify_list(&system_->internal_d_list);
}

void zrv2_direction_constraint_manager::classify_list(ZRV2_d_node_list* list) {
  for_each_constraint(list, [&](ZRV2_d_node* d) {
    if (!is_directed(d)) return;
    ZRV2_g_node* const g = d->first_end_node();
    // A first end that already has a word was reached by an earlier flood, which also followed
    // this constraint.
    if (g == nullptr || class_word(g) != 0) return;
    // Steps of 4 leave the low two bits free for the turns, and the first id is 4, so 0 stays
    // reserved for unclassified.
    class_counter_ += 4;
    spread_class(g, class_counter_);
  });
}

// Flood fill over directed constraints. A geometry is entered only when its class id differs from
// the one being spread, and it takes that id at once, so each geometry is entered once.
void zrv2_direction_constraint_manager::spread_class(ZRV2_g_node* start, std::int32_t w) {
  std::vector<std::pair<ZRV2_g_node*, ZRV2_h_node*>> work{{start, nullptr}};
  set_word(start, w);
  while (!work.empty()) {
    ZRV2_g_node* const g = work.back().first;
    ZRV2_h_node* const came_by = work.back().second;
    work.pop_back();
    const std::int32_t gw = class_word(g);
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      // Going back over the link of arrival would only compare the constraint with the word it has
      // just set.
      if (link == came_by) return;
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (!is_directed(d)) return;
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (far == nullptr || far == g) return;
      const int e12 = quarter_offset(d);
      // The offset is stored from first end to second, so a walk from the second end takes the
      // inverse: an offset of 1 becomes 3, and 1 + 3 is a full turn.
      const int e = d->first_end_node() == g ? e12 : (4 - e12) % 4;
      const int q = (quarter_of(gw) + e) % 4;
      const std::int32_t fw = class_word(far);
      if (id_of(fw) != id_of(gw)) {
        set_word(far, id_of(gw) + q);
        // The partner is the same constraint's link at the far geometry, which is the one to skip
        // there.
        work.emplace_back(far, link->partner);
      } else if (quarter_of(fw) != q) {
        // Two paths of constraints reach this geometry with different turns. The first word stays
        // and the constraint that closes the loop is marked.
        mark_conflict(d);
      }
    });
  }
}

int zrv2_direction_constraint_manager::relation(const ZRV2_g_node* g1, const ZRV2_g_node* g2) const {
  const std::int32_t w1 = class_word(g1), w2 = class_word(g2);
  if (id_of(w1) == 0 || id_of(w1) != id_of(w2)) return 0;
  // Adding 4 keeps the remainder from going negative. Words 7 and 5 give (1 - 3 + 4) % 4 = 2,
  // which is opposite.
  const int d = (quarter_of(w2) - quarter_of(w1) + 4) % 4;
  return d == 0 ? 1 : d == 2 ? -1 : 0;
}

int zrv2_direction_constraint_manager::add_direction_constraint(ZRV2_g_node* g1, ZRV2_g_node* g2, int parallel,
                                                                int positive, int* conflict) {
  if (conflict != nullptr) *conflict = 0;
  if (g1 == nullptr || g2 == nullptr || g1 == g2 || system_ == nullptr) return 0;
  // The same quarter turns that quarter_offset() will read back from the flags set below.
  const int k = parallel != 0 ? (positive != 0 ? 0 : 2) : (positive != 0 ? 1 : 3);
  const std::int32_t w1 = class_word(g1), w2 = class_word(g2);
  bool contradicts = false;
  if (id_of(w1) != 0 && id_of(w1) == id_of(w2)) {
    if ((quarter_of(w1) + k) % 4 == quarter_of(w2)) return 0;
    contradicts = true;
  }
  ZRV2_d_node* const d =
      g1->add_constraint(parallel != 0 ? PARALLEL : PERPENDICULAR, g2, &system_->internal_d_list, nullptr, nullptr);
  if (d == nullptr) return 0;
  if (D* const data = d->dimension_data_) {
    data->set_flag(D::kAlignmentSpecified | D::kAlignmentExplicit);
    data->assign_flag(D::kAlignmentAlign, positive != 0);
  }
  // finish() returns early while this count is zero, so the added constraint must be counted even
  // when start() found none.
  ++system_->counts.aligned_directions;
  if (contradicts) {
    if (conflict != nullptr) *conflict = 1;
    mark_conflict(d);
  } else {
    // Entered at once, so that later calls of relation() and further additions already see the new
    // relation.
    enter_constraint(d);
  }
  return 1;
}

// Brings one constraint into the classes: opens a class, extends one, checks within one, or merges
// two. The constraint must be PARALLEL or PERPENDICULAR.
void zrv2_direction_constraint_manager::enter_constraint(ZRV2_d_node* d) {
  ZRV2_g_node* const g1 = d->first_end_node();
  ZRV2_g_node* const g2 = d->second_end_node();
  if (g1 == nullptr || g2 == nullptr) return;
  const int e12 = quarter_offset(d);
  const int e21 = (4 - e12) % 4;
  const std::int32_t w1 = class_word(g1), w2 = class_word(g2);
  if (id_of(w1) == 0 && id_of(w2) == 0) {
    class_counter_ += 4;
    set_word(g1, class_counter_);
    set_word(g2, class_counter_ + e12);
  } else if (id_of(w1) == 0) {
    set_word(g1, id_of(w2) + (quarter_of(w2) + e21) % 4);
  } else if (id_of(w2) == 0) {
    set_word(g2, id_of(w1) + (quarter_of(w1) + e12) % 4);
  } else if (id_of(w1) == id_of(w2)) {
    // Only an explicit sense can contradict the class here. Any other constraint leaves the words
    // alone, and an undirected one takes its sense from them in write_alignments().
    if (explicit_sense(d) && (quarter_of(w1) + e12) % 4 != quarter_of(w2)) mark_conflict(d);
  } else {
    // The turn that brings g2 to where g1 and the constraint want it. With g1 at 1, an offset of 1
    // and g2 at 3, the target is 2 and s is 3, and (3 + 3) % 4 = 2.
    const int s = ((quarter_of(w1) + e12) % 4 - quarter_of(w2) + 4) % 4;
    // The class of g2 is absorbed and its id is not used again, so class_count() counts classes
    // opened, not classes left.
    shift_class(g2, id_of(w2), id_of(w1), s);
  }
}

// Moves the whole class old_id into new_id, turned by s quarter turns; each geometry once (its id
// changes on entry).
void zrv2_direction_constraint_manager::shift_class(ZRV2_g_node* start, std::int32_t old_id, std::int32_t new_id,
                                                    int s) {
  // The changed id is what marks a geometry as visited; with equal ids the walk would go back and
  // forth without end.
  if (old_id == new_id) return;
  std::vector<ZRV2_g_node*> work{start};
  set_word(start, new_id + (quarter_of(class_word(start)) + s) % 4);
  while (!work.empty()) {
    ZRV2_g_node* const g = work.back();
    work.pop_back();
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      // Follows undirected constraints too, because enter_constraint() may have joined members of
      // this class through them alone.
      if (!is_pp(zrv2_walk::constraint_of(link))) return;
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (far == nullptr) return;
      const std::int32_t fw = class_word(far);
      if (id_of(fw) != old_id) return;
      set_word(far, new_id + (quarter_of(fw) + s) % 4);
      work.push_back(far);
    });
  }
}

void zrv2_direction_constraint_manager::finish() {
  if (finished_) return;
  // Set before the early return, so a call that finds nothing to do also counts as the one run.
  finished_ = true;
  if (system_ == nullptr || system_->counts.aligned_directions == 0) return;
  enter_remaining(&system_->d_list);
  enter_remaining(&system_->internal_d_list);
  // Senses are written only after both lists are entered, because each entry can still merge or
  // turn classes. They are also written before the conflicts spread, so only constraints marked
  // directly are left out, not the rest of their groups.
  write_alignments(&system_->d_list);
  write_alignments(&system_->internal_d_list);
  spread_conflicts();
  report_conflicts();
}

void zrv2_direction_misfit_order(std::vector<zrv2_direction_misfit_entry>& entries, double resolution) {
  // "Within the resolution" does not chain (a, a + 0.6r, a + 1.2r), so a comparator built on it is no
  // strict weak order and a sort may order inconsistently or read past the range. The exact misfits
  // are sorted first; each run that stays within the resolution of its lowest misfit then puts its
  // active constraints first.
  const double r = std::isfinite(resolution) && resolution > 0.0 ? resolution : 0.0;
  const auto key = [](const zrv2_direction_misfit_entry& e) {
    const double m = std::fabs(e.misfit);
    return std::isnan(m) ? std::numeric_limits<double>::infinity() : m;
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const zrv2_direction_misfit_entry& a, const zrv2_direction_misfit_entry& b) {
                     return key(a) < key(b);
                   });
  for (auto run = entries.begin(); run != entries.end();) {
    // Every member is measured against the run's lowest misfit, not its neighbour. With r = 1,
    // misfits 0, 0.6 and 1.2 give the runs {0, 0.6} and {1.2}.
    const double low = key(*run);
    auto end = run + 1;
    while (end != entries.end() && key(*end) - low <= r) ++end;
    // Stable, so misfits still ascend within the active part and within the rest.
    std::stable_partition(run, end, [](const zrv2_direction_misfit_entry& e) { return e.active; });
    run = end;
  }
}

void zrv2_direction_constraint_manager::enter_remaining(ZRV2_d_node_list* list) {
  std::vector<zrv2_direction_misfit_entry> remaining;
  for_each_constraint(list, [&](ZRV2_d_node* d) {
    if (!is_pp(d) || is_directed(d)) return;
    const std::int32_t w1 = class_word(d->first_end_node()), w2 = class_word(d->second_end_node());
    // Both ends already share a class, so there is nothing to join; the sense follows from their
    // words.
    if (id_of(w1) != 0 && id_of(w1) == id_of(w2)) return;
    ZRV2_h_node* const link = d->first_link();
    const bool active = link != nullptr && !zrv2_walk::both_links_inactive(link);
    remaining.push_back({d, misfit(d->second_end_node()) + misfit(d->first_end_node()), active});
  });
  zrv2_direction_misfit_order(remaining, angular_resolution_of(system_));
  // Entry starts only after all misfits are sorted, because order decides the outcome: the first
  // constraint between two classes fixes their relation, and later ones between them find it
  // settled.
  for (const zrv2_direction_misfit_entry& e : remaining) enter_constraint(e.d);
}

void zrv2_direction_constraint_manager::write_alignments(ZRV2_d_node_list* list) {
  for_each_constraint(list, [&](ZRV2_d_node* d) {
    D* const data = d->dimension_data_;
    if (data == nullptr || is_conflict(d)) return;
    // Attributes that were frozen beforehand keep their PARALLEL or PERPENDICULAR sense; the
    // SYMMETRIC and ellipse branches write regardless.
    const bool frozen = data->test_flag(D::kAttributesFrozen);
    // A SYMMETRIC constraint takes its sense from its own flags; the classes play no part.
    if (d->kind == SYMMETRIC) {
      if (!explicit_sense(d)) return;
      data->set_alignment_attribute(positive_sense(d) ? 1 : 2, 1, 2);
      data->set_flag(D::kAttributesFrozen);
      return;
    }
    ZRV2_g_node* const g1 = d->first_end_node();
    ZRV2_g_node* const g2 = d->second_end_node();
    const std::int32_t w1 = class_word(g1), w2 = class_word(g2);
    const int q = (quarter_of(w2) - quarter_of(w1) + 4) % 4;
    if (d->kind == COINCIDENT && g1 != nullptr && g2 != nullptr && g1->kind() == kGKindEllipse &&
        g2->kind() == kGKindEllipse) {
      if (w1 == 0 && w2 == 0) return;
      data->set_alignment_attribute(q == 2 ? 2 : 1, 1, 0);
      data->set_flag(D::kAttributesFrozen);
      return;
    }
    if (!is_pp(d) || (w1 == 0 && w2 == 0)) return;
    if (is_directed(d)) {
      if (data->test_flag(D::kAlignmentExplicit)) {
        const int code = positive_sense(d) ? 1 : d->kind == PARALLEL ? 2 : 3;
        if (!frozen) d->set_alignment(code, 1, 0);
      }
    } else if (id_of(w1) != 0 && id_of(w1) == id_of(w2)) {
      // Turns 0 and 1 both become code 1, while 2 and 3 stand for themselves, so quarter_offset()
      // reads back the same turn. For a PERPENDICULAR between words 5 and 4, q is 3, the code is 3
      // and the offset is 3 again.
      if (!frozen) d->set_alignment(q <= 1 ? 1 : q, 1, 0);
    }
    data->set_flag(D::kAttributesFrozen);
  });
}

// A conflict anywhere in a connected group of directed constraints is a conflict of the whole group:
// which of them is at fault cannot be told.
void zrv2_direction_constraint_manager::spread_conflicts() {
  if (conflict_list_.empty()) return;
  // A copy, because mark_conflict() appends to the list while the seeds are walked.
  std::vector<ZRV2_d_node*> seeds = conflict_list_;
  std::unordered_map<const ZRV2_d_node*, bool> seen;
  for (ZRV2_d_node* seed : seeds) {
    // This seed lay in the group of an earlier one, which has been marked as a whole.
    if (seen.count(seed) != 0) continue;
    std::vector<ZRV2_d_node*> group;
    std::vector<ZRV2_g_node*> work;
    std::unordered_map<const ZRV2_g_node*, bool> entered;
    seen[seed] = true;
    group.push_back(seed);
    for (ZRV2_g_node* g : {seed->first_end_node(), seed->second_end_node()})
      if (g != nullptr && entered.emplace(g, true).second) work.push_back(g);
    while (!work.empty()) {
      ZRV2_g_node* const g = work.back();
      work.pop_back();
      zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        // Undirected constraints don't carry a conflict further, so groups linked only through
        // them stay separate.
        if (!is_directed(d) || !seen.emplace(d, true).second) return;
        group.push_back(d);
        ZRV2_g_node* const far = zrv2_walk::far_node(link);
        if (far != nullptr && entered.emplace(far, true).second) work.push_back(far);
      });
    }
    for (ZRV2_d_node* d : group) mark_conflict(d);
  }
}

void zrv2_direction_constraint_manager::report_conflicts() {
  // Walks from the last marked constraint to the first, and includes those added by
  // spread_conflicts().
  for (auto it = conflict_list_.rbegin(); it != conflict_list_.rend(); ++it) {
    ZRV2_d_node* const d = *it;
    d->mark_not_resolvable();
    ZRV2_g_node* const g = d->first_end_node();
    if (g == nullptr) continue;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const e = zrv2_walk::constraint_of(link);
      // DISTANCE constraints at the first end are reported along with the conflict; those that
      // touch only the second end are not reached from this constraint.
      if (e != nullptr && e->kind == DISTANCE) e->mark_not_resolvable();
    });
  }
}
