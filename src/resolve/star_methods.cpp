// Star and support method selection: the star test (method 6), the symmetry support test (method 7),
// the simple star chain, the star chain search, the free relation class, the help-parameter reach
// and the direction path search.

#include "resolve/star_methods.h"

#include <cstdint>
#include <vector>

#include "foundation/containers/flat_index.h"

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/cluster_collect.h"
#include "nodes/link_cut_count.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/relative_transform_node.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/identity_paths.h"
#include "prune/star_configuration_checks.h"
#include "resolve/star_classification.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

constexpr int kMethodStar = 6;
constexpr int kMethodSymmetrySupport = 7;
constexpr int kMidstarEnd = 39;
constexpr int kMidstarCentre = 40;
constexpr int kCpDependence = 46;
constexpr int kResolvingDependence = 57;

ZRV2_node* star_key(ZRV2_d_node* d) {
  ZRV2_g_node* const star = d->get_star_node();
  return star != nullptr ? static_cast<ZRV2_node*>(star) : static_cast<ZRV2_node*>(d);
}

int mirror_star_test(ZRV2_d_node* d, ZRV2_flag&) { return zrv2_is_mirror_star_link(d); }

bool held(ZRV2_d_node* d) { return (d->flags & 1u) != 0; }

int help_points_of(ZRV2_d_node* d) {
  return d->dimension_data_ != nullptr ? d->dimension_data_->help_point_count() : 0;
}

int cf_count(const ZRV2_g_node* g) { return g->cf_links != nullptr ? g->cf_links->total_count : 0; }

int radius_node_count(const ZRV2_g_node* g) { return g->r_links != nullptr ? g->r_links->active_count : 0; }

using zrv2_kinds::is_point_or_circle_kind;

using zrv2_kinds::is_set_kind;

bool is_set_member(ZRV2_g_node* g) {
  ZRV2_g_node* const set = g->containing_set(0);
  return set != nullptr && set != g;
}

// Counts of the star test over the links of the node and of its mirror partner.
struct StarCounts {
  int angular = 0;
  int radius = 0;
  int links = 0;
  int equations = 0;
};

// Stop kinds of the star test: answers true when the link makes the configuration unusable.
bool stops_star(ZRV2_d_node* d, ZRV2_h_node* link) {
  const int k = d->kind;
  if (k == DEPENDENCE || k == SIMPLE_DEPENDENCE || k == AXIS_SYMMETRY || k == kMidstarEnd || k == kMidstarCentre)
    return true;
  if (is_identity(d) || held(d)) return true;
  if (help_points_of(d) > 0) {
    ZRV2_g_node* const far = far_node(link);
    ZRV2_geometry* const g = far != nullptr ? far->geometry_object() : nullptr;
    if (g != nullptr && g->reference_kind() == 3) return true;
  }
  return false;
}

void count_star_link(ZRV2_d_node* d, ZRV2_h_node* link, StarCounts& c, ZRV2_stack<ZRV2_h_node>& kept) {
  if (d->is_angular() != 0) ++c.angular;
  if (d->kind == EQUAL_RADIUS) ++c.radius;
  kept.push(link);
  ++c.links;
  c.equations += d->equation_count();
}

}  // namespace

// ---- A: method search ----

int ZRV2_g_node::find_star_or_support_method(ZRV2_g_node** out, int /*look_ahead*/) {
  const int k = kind();
  if (is_fixed_or_frozen() != 0 || cf_count(this) > 0 || (!is_point_or_circle_kind(k) && k != kGKindLine)) return 0;
  if (out == nullptr) {
    if (star_method_applies() == kMethodStar) return kMethodStar;
    return symmetry_support_method();
  }
  *out = this;
  if (star_method_applies() == kMethodStar) return kMethodStar;
  if (context == nullptr) return 0;
  // Without a star spoke the search ends at its start with nothing found; it is skipped while its
  // first visit could not overdraw the recursion budget (the one thing the visit would change).
  if (!zrv2_mirror_spokes_made(context)) {
    const ZRV2_idimension_system* const system = dimension_system();
    if (system == nullptr || system->recursion_budget >= ZRV2_star_chain_search::kVisitCost) return 0;
  }
  ZRV2_star_chain_search search(this, pool_of(this), k == kGKindLine ? 0 : 1, 2);
  ZRV2_g_node* const found = search.run();
  if (found == nullptr) return 0;
  *out = found;
  return found->symmetry_support_method();
}

// ---- B: star test ----

int ZRV2_g_node::star_method_applies() {
  ZRV2_d_node* symmetry = nullptr;
  ZRV2_g_node* partner = nullptr;
  bool refused = false;
  // An identity link refuses the star too: the counts below stop at it, and every answer before
  // them is 0 with nothing changed. A hub point holding many identity links and its mirror is asked
  // after every neighbour's placement; it is refused at its first identity link.
  active_link_cursor<ZRV2_h_node_list> links(end_links);
  for (ZRV2_h_node* link = links.next(); link != nullptr && !refused; link = links.next()) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    if (d->kind == SYMMETRY) {
      if (symmetry != nullptr) {
        refused = true;
        continue;
      }
      symmetry = d;
      partner = link->star_partner();
      if (partner != nullptr) partner = partner->outer_node();
      continue;
    }
    if (held(d) || is_identity(d)) refused = true;
  }
  if (refused || partner == nullptr || partner->is_fixed_or_frozen() != 0 || cf_count(partner) > 0 ||
      is_set_kind(partner->kind()))
    return 0;
  // 3. A plain distance into the partner's class makes the pair trivial under a drag.
  if (support_mode() != 0 || partner->support_mode() != 0) {
    ZRV2_stack<ZRV2_h_node> distances;
    collect_constraints_of_kind(DISTANCE, distances);
    for (std::size_t i = 0; i < distances.count(); ++i) {
      ZRV2_h_node* const link = distances.at(i);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || !same_identity_class(far_node(link), partner)) continue;
      if (!is_equal_distance_member(d) && d->is_renormalise() == 0 && d->has_variable_link() == 0) return 0;
    }
  }
  // 4-5. Counts over the node's links and the partner's.
  StarCounts c;
  ZRV2_stack<ZRV2_h_node> kept;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (refused || d == nullptr || d->kind == SYMMETRY) return;
    if (stops_star(d, link)) {
      refused = true;
      return;
    }
    ZRV2_g_node* const far = far_node(link);
    if (d->kind == EQUAL_RADIUS && far != nullptr && far->outer_node() == partner) return;
    count_star_link(d, link, c, kept);
  });
  for_active_links(partner->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (refused || d == nullptr) return;
    if (d->kind == SYMMETRY) {
      if (link->star_partner() != this) refused = true;
      return;
    }
    if (far_node(link) == this) return;
    if (stops_star(d, link)) {
      refused = true;
      return;
    }
    count_star_link(d, link, c, kept);
  });
  if (refused) return 0;
  // 6.
  if (zrv2_links_dependent(kept) || zrv2_symmetry_parallel_degenerate(kept, symmetry->get_star_third_end())) return 0;
  // 7. A one-equation symmetry whose star is in state 1 or 3 already fixes a line's direction.
  if (symmetry->equation_count() == 1 && symmetry->star_in_state_1_or_3() != 0 && kind() == kGKindLine) {
    --c.links;
    --c.equations;
    --c.angular;
  }
  // 8.
  if (c.angular > 1 || c.radius > 1 || c.links != c.equations || freedom_count < c.equations) return 0;
  // 9.
  if (kind() == kGKindCircle || kind() == kGKindFixedRadiusCircle) {
    const int r = radius_node_count(this) + radius_node_count(partner);
    if (c.radius + r > 1 || c.equations + r > 3) return 0;
  }
  return kMethodStar;
}

// ---- C, D: symmetry support ----

int ZRV2_g_node::symmetry_support_method() {
  int s = 0;
  int b = 0;
  const int k = kind();
  if (is_point_or_circle_kind(k)) {
    s = 0;
    b = 1;
  } else if (k == kGKindLine) {
    s = 3;
    b = 0;
  } else {
    return 0;
  }
  if (zrv2_symmetry_support_applies(this, s, b) != kMethodSymmetrySupport) return 0;
  support_relation = s;
  return kMethodSymmetrySupport;
}

namespace {

// D step 5: the pattern conflict of a linear pattern star whose two plain constraints could be met
// trivially.
bool pattern_conflict(ZRV2_stack<ZRV2_h_node>& plain, ZRV2_stack<ZRV2_h_node>& stars, int s) {
  ZRV2_h_node* const first_star = stars.at(0);
  ZRV2_h_node* const last_star = stars.at(stars.count() - 1);
  ZRV2_h_node* const first_plain = plain.at(0);
  ZRV2_h_node* const last_plain = plain.at(plain.count() - 1);
  ZRV2_g_node* const first_partner = first_star->star_partner();
  if (first_partner == nullptr || first_partner->same_class_for_relation(first_plain->owner_node(), s) == 0)
    return false;
  if (last_star->owner_node()->same_class_for_relation(last_plain->owner_node(), s) == 0) return false;
  if (constraint_of(first_plain) == constraint_of(last_plain)) return false;
  for (std::size_t i = 0; i < stars.count(); ++i) {
    ZRV2_h_node* const link = stars.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->kind != PATTERN || zrv2_link_pattern_star(link) == nullptr) continue;
    ZRV2_g_node* const pattern = d->get_star_third_end();
    if (pattern == nullptr || pattern->kind() != kGKindLinearPattern) continue;
    ZRV2_g_node* const o1 = first_plain->owner_node();
    ZRV2_g_node* const o2 = last_plain->owner_node();
    if (o1->kind() != kGKindPoint || o2->kind() != kGKindPoint) continue;
    ZRV2_g_node* const t = far_node(first_plain);
    ZRV2_g_node* const u = far_node(last_plain);
    if (t == nullptr || u == nullptr) continue;
    if (t->kind() == kGKindLine && u->kind() == kGKindLine) {
      if (t->same_direction_class(u) != 0) return true;
      // An ANGLE between the pattern's direction line and t already fixes t's direction against the
      // step direction; the two plain constraints then cannot place the chain's far end on their own.
      ZRV2_g_node* const hub = pattern->as_pin_hub();
      ZRV2_g_node* const direction = hub != nullptr ? static_cast<ZRV2_pin_hub*>(hub)->reference_node() : nullptr;
      if (direction != nullptr) {
        const ZRV2_direction_path_search search(direction, t, pool_of(t));
        if (search.through_angle != 0) return true;
      }
    } else {
      ZRV2_d_node* const k1 = constraint_of(first_plain);
      ZRV2_d_node* const k2 = constraint_of(last_plain);
      if (k1->kind != DISTANCE || k2->kind != DISTANCE) continue;
      int n1 = 0;
      int n2 = 0;
      if (o1->find_constraint_path(o2, &n1) != 0 && t->find_constraint_path(u, &n2) != 0 && n1 == n2) return true;
    }
  }
  return false;
}

// Step 2 from `n` whose relation class holds a fixed member: the chain ends at its start unless no
// mark bit is left for the search of the class (beside the chain's two marks).
bool fixed_member_ends_chain(ZRV2_g_node* n) {
  const ZRV2_auto_reset_flag chain_bit(pool_of(n));
  const ZRV2_auto_reset_flag crossed_bit(pool_of(n));
  const ZRV2_auto_reset_flag search_bit(pool_of(n));
  return n->is_fixed() || usable(search_bit);
}

// `link` is a SYMMETRY and no other active link of the class's members is a mirror-star link or a
// PATTERN (whose star ends, not its kind, make it one or not).
bool only_mirror_star_of(const std::vector<ZRV2_g_node*>& members, ZRV2_h_node* link) {
  const ZRV2_d_node* const symmetry = constraint_of(link);
  if (symmetry == nullptr || symmetry->kind != SYMMETRY) return false;
  bool only = true;
  for (ZRV2_g_node* const m : members) {
    for_active_links(m->end_links, [&](ZRV2_h_node* l) {
      ZRV2_d_node* const d = constraint_of(l);
      if (l != link && d != nullptr && (d->kind == PATTERN || zrv2_is_mirror_star_link(d) != 0)) only = false;
    });
    if (!only) return false;
  }
  return true;
}

// What the support test learnt of a relation class, for the questions about its other members: a
// mirror chain has the test asked of every member of its two classes, again after each placement.
// A fixed member met holds, for the walk's start, while no link of the context has been made,
// activated, cut or erased and it is still fixed; the class's only mirror star (a SYMMETRY, the
// class holding no PATTERN) holds while no link has been made or activated (a cut leaves the class
// that star or no star at all), and neither once a node has been destroyed. The records live on
// the thread and are forgotten at the first question after a node has gone.
struct support_class_record {
  std::uint64_t generation = 0;
  std::uint64_t cuts = 0;
  ZRV2_g_node* fixed = nullptr;
  ZRV2_h_node* only_star = nullptr;
};

class support_class_memo {
 public:
  const support_class_record* find(ZRV2_g_node* n, int b) {
    if (b < 0 || b > 1 || !current(n->context)) return nullptr;
    const int* const at = index_[b].find(n);
    if (at == nullptr) return nullptr;
    const support_class_record& r = records_[static_cast<std::size_t>(*at)];
    if (r.generation != n->context->link_generation) return nullptr;
    if (r.fixed != nullptr && (r.cuts != zrv2_link_cut_count() || !r.fixed->is_fixed())) return nullptr;
    return &r;
  }
  void note(ZRV2_g_node* n, int b, ZRV2_g_node* fixed, ZRV2_h_node* only_star) {
    if (b < 0 || b > 1) return;
    current(n->context);
    const int at = static_cast<int>(records_.size());
    records_.push_back({n->context->link_generation, zrv2_link_cut_count(), fixed, only_star});
    // A link may be active at one end only, so a member reaches part of what the walk's start
    // reaches: the class's only star answers for every member, a fixed member only for the start.
    if (fixed != nullptr) {
      index_[b].assign(n, at);
      return;
    }
    for (ZRV2_g_node* const m : members) index_[b].assign(m, at);
  }
  std::vector<ZRV2_g_node*> members;  // scratch of the class walk

  // A fixed member that the search from `start` along relation bit b met, under the rule of a fixed
  // member above (kept apart from the class records: it answers for a search from `start` only).
  ZRV2_g_node* fixed_from(ZRV2_g_node* start, int b) {
    if (b < 0 || b > 1 || start->context == nullptr || !current(start->context)) return nullptr;
    const int* const at = from_[b].find(start);
    if (at == nullptr) return nullptr;
    const support_class_record& r = records_[static_cast<std::size_t>(*at)];
    if (r.generation != start->context->link_generation || r.cuts != zrv2_link_cut_count() || !r.fixed->is_fixed())
      return nullptr;
    return r.fixed;
  }
  // Whether the way the search through identity links took from `start` to a fixed node, when it
  // last found one, still leads there (nodes/identity_paths.h): links made, cut or activated
  // elsewhere leave it, so the star chain search asks it again after each placement of a mirror
  // chain, where a hub link is cut between two questions, without searching.
  bool identity_way_holds(ZRV2_g_node* start) {
    if (start->context == nullptr || !current(start->context)) return false;
    const int* const at = way_index_.find(start);
    if (at == nullptr) return false;
    const identity_way& w = ways_[static_cast<std::size_t>(*at)];
    return zrv2_identity_path_holds(start, way_links_.data() + w.first, w.count);
  }
  // Keeps `way` (the links of a search from `start` that met a fixed node) for start.
  void note_identity_way(ZRV2_g_node* start, const std::vector<ZRV2_h_node*>& way) {
    if (start->context == nullptr) return;
    current(start->context);
    way_index_.assign(start, static_cast<int>(ways_.size()));
    ways_.push_back({way_links_.size(), way.size()});
    way_links_.insert(way_links_.end(), way.begin(), way.end());
  }
  std::vector<ZRV2_h_node*> way;  // scratch of the search through identity links

  void note_fixed_from(ZRV2_g_node* start, int b, ZRV2_g_node* fixed) {
    if (b < 0 || b > 1 || fixed == nullptr || start->context == nullptr) return;
    current(start->context);
    from_[b].assign(start, static_cast<int>(records_.size()));
    records_.push_back({start->context->link_generation, zrv2_link_cut_count(), fixed, nullptr});
  }

 private:
  // Whether the records are about `context` and no node has gone since: else they are forgotten.
  bool current(const ZRV2_manager_globals* context) {
    if (context == context_ && removals_ == zrv2_node_removal_count()) return true;
    context_ = context;
    removals_ = zrv2_node_removal_count();
    records_.clear();
    index_[0].clear();
    index_[1].clear();
    from_[0].clear();
    from_[1].clear();
    ways_.clear();
    way_links_.clear();
    way_index_.clear();
    return false;
  }

  const ZRV2_manager_globals* context_ = nullptr;
  std::uint64_t removals_ = 0;
  std::vector<support_class_record> records_;
  ZRV2_flat_index<const ZRV2_g_node*, int> index_[2];
  ZRV2_flat_index<const ZRV2_g_node*, int> from_[2];  // search start -> its fixed-member record
  struct identity_way {
    std::size_t first;  // its first link in way_links_
    std::size_t count;
  };
  std::vector<identity_way> ways_;
  std::vector<ZRV2_h_node*> way_links_;
  ZRV2_flat_index<const ZRV2_g_node*, int> way_index_;  // search start -> its way in ways_
};

thread_local support_class_memo support_classes;

// Step 2 from `n` whose class has `link` for its only mirror star: whether the chain ends at the
// star's far side for a fixed member of that side's class. The search runs as the chain would run
// it, beside the chain's two marks and after the probe of the links handed over. A fixed member
// found from the partner is remembered under the fixed-member rule of the records above: the test
// is asked of a node several times between two changes of the links (of the hub of a mirror chain
// after every placement), and the search from its star partner can cross the whole class of half
// the chain before it meets the fixed member.
bool star_partner_class_fixed(ZRV2_g_node* n, ZRV2_h_node* link, int b) {
  ZRV2_g_node* const partner = link->star_partner();
  if (partner == nullptr || partner == n) return false;
  const ZRV2_auto_reset_flag chain_bit(pool_of(n));
  const ZRV2_auto_reset_flag crossed_bit(pool_of(n));
  {
    const ZRV2_auto_reset_flag probe(pool_of(n));
    if (!usable(probe)) return false;
  }
  // The probe's bit is free again, so the search would have its mark: a remembered member answers.
  support_class_memo& known = support_classes;
  if (known.fixed_from(partner, b) != nullptr) return true;
  ZRV2_g_node* const fixed = partner->find_fixed_node(b, 0);
  if (fixed != nullptr) known.note_fixed_from(partner, b, fixed);
  return fixed != nullptr;
}

// Whether a fixed node lies through identity links from x (the star chain search's test of every
// node it visits), by the way kept from the last search from x when that way still holds.
bool fixed_through_identities(ZRV2_g_node* x) {
  support_class_memo& known = support_classes;
  if (known.identity_way_holds(x)) return true;
  ZRV2_g_node* const fixed = zrv2_fixed_through_identities_path(x, known.way);
  if (fixed != nullptr) known.note_identity_way(x, known.way);
  return fixed != nullptr;
}

}  // namespace

int zrv2_symmetry_support_applies(ZRV2_g_node* n, int s, int b) {
  if (n == nullptr || n->context == nullptr) return 0;
  // No mirror star anywhere: step 1 would find none.
  if (!zrv2_mirror_spokes_made(n->context)) return 0;
  // What an earlier walk of the class showed may already settle steps 1 and 2.
  support_class_memo& known = support_classes;
  if (const support_class_record* const r = known.find(n, b)) {
    if (r->fixed != nullptr ? fixed_member_ends_chain(n) : star_partner_class_fixed(n, r->only_star, b)) return 0;
  }
  // 1. Exactly one mirror star at the node's relation class. The walk also learns whether the class
  // holds a fixed member, which step 2 would otherwise search for again from the node; it stops at
  // the first one met, as the chain then ends at its start.
  ZRV2_stack<ZRV2_h_node> mirror_links;
  known.members.clear();
  const zrv2_class_fixity fixity =
      zrv2_collect_relation_boundary_noting_fixed(n, b, mirror_star_test, mirror_links, &known.members);
  if (fixity == zrv2_class_fixity::kFixedMet) {
    known.note(n, b, known.members.back(), nullptr);
    // Unless no mark bit is left for step 2's search: then the whole class is gathered again and
    // the steps run as usual.
    if (fixed_member_ends_chain(n)) return 0;
    mirror_links.clear();
    n->collect_relation_boundary_if(b, mirror_star_test, mirror_links);
  } else if (fixity == zrv2_class_fixity::kNoneFixed && mirror_links.count() == 1 &&
             only_mirror_star_of(known.members, mirror_links.at(0))) {
    known.note(n, b, nullptr, mirror_links.at(0));
  }
  if (mirror_links.count() != 1) return 0;
  // 2. A simple chain of stars, from the links step 1 found.
  ZRV2_stack<ZRV2_g_node> chain;
  ZRV2_auto_reset_flag chain_mark(pool_of(n));
  if (zrv2_collect_simple_star_chain(n, chain, chain_mark, 2, b, &mirror_links,
                                     fixity == zrv2_class_fixity::kNoneFixed) == 0 ||
      chain.empty())
    return 0;
  // 3. Every chain node's relation class is free.
  ZRV2_auto_reset_flag free_class(pool_of(n));
  for (std::size_t i = 0; i < chain.count(); ++i)
    if (chain.at(i)->mark_free_relation_class(free_class, s, nullptr) == 0) return 0;
  // 4. Two independent plain constraints and at least one star around the chain.
  ZRV2_stack<ZRV2_h_node> plain;
  ZRV2_stack<ZRV2_h_node> stars;
  n->collect_star_neighbourhood(&plain, &stars, b, s);
  if (plain.count() != 2 || stars.empty() || zrv2_links_dependent(plain)) return 0;
  ZRV2_d_node* const first_star = constraint_of(stars.at(0));
  ZRV2_g_node* const axis = first_star != nullptr ? first_star->get_star_third_end() : nullptr;
  if (zrv2_symmetry_parallel_degenerate(plain, axis)) return 0;
  // 5.
  if (pattern_conflict(plain, stars, s)) return 0;
  // 6. Count the two plain constraints.
  int sum = 0;
  int ang = 0;
  int centre = 0;
  bool off = false;
  bool reach = false;
  bool tangent_on_axis = false;
  for (std::size_t i = 0; i < plain.count(); ++i) {
    ZRV2_h_node* const link = plain.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const owner = link->owner_node();
    ZRV2_g_node* const partner = far_node(link);
    if (d == nullptr || owner == nullptr || partner == nullptr) return 0;
    const int k = d->kind;
    int z = 1;
    if (s == 0 &&
        (k == DISTANCE || k == ANGLE || k == PARALLEL || k == PERPENDICULAR || k == COINCIDENT || k == TANGENT)) {
      z = link->acts_on_circle_centre();
      if (z == 0) {
        off = true;
        if (owner->reaches_past_set_by_help_parameters(free_class) != 0) reach = true;
      }
    }
    if (k == CONCENTRIC || k == DEPENDENCE || k == SIMPLE_DEPENDENCE || k == AXIS_SYMMETRY || k == PATTERN ||
        k == kMidstarEnd || k == kMidstarCentre || k == kCpDependence || k == kResolvingDependence)
      return 0;
    // A partner in F lies in another class of the chain (a mirror image's): the neighbourhood then hands the
    // same constraint over from both ends, one condition counted as two.
    if (free_class.is_marked(partner) || held(d) || (help_points_of(d) > 0 && zrv2_is_curve_node(partner) != 0))
      return 0;
    const int equations = d->equation_count();
    if (d->is_angular() != 0) {
      ang += equations;
    } else {
      sum += equations;
      if (z == 1) centre += equations;
    }
    if (k == TANGENT && z == 0 && axis != nullptr && partner->same_direction_class(axis) != 0) tangent_on_axis = true;
  }
  // 7.
  const int kind = n->kind();
  if (is_point_or_circle_kind(kind)) {
    if (reach || !off) return sum == 2 ? kMethodSymmetrySupport : 0;
    return sum == 2 && centre == 1 && tangent_on_axis ? kMethodSymmetrySupport : 0;
  }
  if (kind == kGKindLine) return ang <= 1 && sum + ang == 2 ? kMethodSymmetrySupport : 0;
  return 0;
}

// ---- E: simple star chain ----

int zrv2_collect_simple_star_chain(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& out, ZRV2_flag& flag, int star_limit,
                                   int relation_bit, const ZRV2_stack<ZRV2_h_node>* node_links,
                                   bool node_class_unfixed) {
  if (node == nullptr || node->context == nullptr) return 0;
  ZRV2_auto_reset_flag crossed(pool_of(node));
  ZRV2_stack<ZRV2_g_node> work;
  ZRV2_stack<ZRV2_h_node> links;
  const ZRV2_stack<ZRV2_h_node> none;
  work.push(node);
  ZRV2_g_node* x = nullptr;
  while (work.pop(&x)) {
    if (flag.is_marked(x) || (!(x == node && node_class_unfixed) && x->find_fixed_node(relation_bit, 0) != nullptr) ||
        is_set_member(x))
      return 0;
    out.push(x);
    flag.mark(x);
    const ZRV2_stack<ZRV2_h_node>* found = &links;
    if (x == node && node_links != nullptr) {
      // As gathering them here would find them, unless no mark bit is left for the gathering.
      const ZRV2_auto_reset_flag probe(pool_of(x));
      found = usable(probe) ? node_links : &none;
    } else {
      links.clear();
      x->collect_relation_boundary_if(relation_bit, mirror_star_test, links);
    }
    int opened = 0;
    for (std::size_t i = 0; i < found->count(); ++i) {
      ZRV2_h_node* const link = found->at(i);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || crossed.is_marked(star_key(d))) continue;
      crossed.mark(star_key(d));
      if (++opened >= star_limit) return 0;
      if (ZRV2_g_node* const next = link->star_partner()) work.push(next);
    }
  }
  return 1;
}

// ---- F: star chain search ----

ZRV2_star_chain_search::ZRV2_star_chain_search(ZRV2_g_node* start_, std::uint32_t* pool, int relation_bit_, int limit_)
    : start(start_),
      relation_bit(relation_bit_),
      // A line's chain follows directions but skips only constraints between lines already at a
      // fixed offset (index 3): a distance between two merely parallel lines is still a condition.
      share_index(start_ != nullptr && start_->kind() == kGKindLine ? 3 : 0),
      visited(pool),
      limit(limit_) {}

ZRV2_star_chain_search::~ZRV2_star_chain_search() { clear_marks(); }

void ZRV2_star_chain_search::clear_marks() {
  ZRV2_g_node* g = nullptr;
  while (visited_nodes.pop(&g)) visited.clear_mark(g);
}

ZRV2_g_node* ZRV2_star_chain_search::run() {
  ZRV2_g_node* const found = visit(start, nullptr, 0);
  clear_marks();
  return found;
}

namespace {

// Charges the visit against the system's recursion budget and gives it back on every return; the
// overflow flag is set, never cleared.
class BudgetCharge {
 public:
  BudgetCharge(ZRV2_idimension_system* system, std::int32_t amount) : system_(system), amount_(amount) {
    if (system_ == nullptr) return;
    system_->recursion_budget -= amount_;
    if (system_->recursion_budget < 0) system_->recursion_overflow = 1;
  }
  ~BudgetCharge() {
    if (system_ == nullptr) return;
    system_->recursion_budget += amount_;
    if (system_->recursion_budget < 0) system_->recursion_overflow = 1;
  }
  BudgetCharge(const BudgetCharge&) = delete;
  BudgetCharge& operator=(const BudgetCharge&) = delete;
  bool exhausted() const { return system_ != nullptr && system_->budget_spent(); }

 private:
  ZRV2_idimension_system* system_;
  std::int32_t amount_;
};

// Pops the entries a visit pushed on the shared links stack when the visit ends.
class StackSlice {
 public:
  explicit StackSlice(ZRV2_stack<ZRV2_h_node>& stack) : stack_(stack), base_(stack.count()) {}
  ~StackSlice() { release(); }
  StackSlice(const StackSlice&) = delete;
  StackSlice& operator=(const StackSlice&) = delete;
  std::size_t size() const { return stack_.count() - base_; }
  // Entry i of the slice, newest first.
  ZRV2_h_node* at(std::size_t i) const { return stack_.at(i); }
  void release() {
    while (stack_.count() > base_) stack_.pop();
  }

 private:
  ZRV2_stack<ZRV2_h_node>& stack_;
  std::size_t base_;
};

}  // namespace

namespace {

// A plain constraint of a star chain's relation class: not an equal radius, not within one class of
// the chain's class index, not a mirror-star link.
int plain_chain_constraint(ZRV2_d_node* d, const void* data) {
  const int share_index = *static_cast<const int*>(data);
  return d != nullptr && d->kind != EQUAL_RADIUS && d->ends_share_class(share_index) == 0 &&
                 zrv2_is_mirror_star_link(d) == 0
             ? 1
             : 0;
}

}  // namespace

ZRV2_g_node* ZRV2_star_chain_search::visit(ZRV2_g_node* x, ZRV2_g_node* star, int count) {
  if (x == nullptr) return nullptr;
  const BudgetCharge charge(start != nullptr ? start->dimension_system() : nullptr, kVisitCost);
  if (charge.exhausted() || visited.is_marked(x) || fixed_through_identities(x)) return nullptr;
  visited.mark(x);
  visited_nodes.push(x);
  // 4. Plain constraints of the relation class, cumulative along the chain; counting stops once the
  // limit is passed.
  count += x->count_relation_boundary_if(relation_bit, plain_chain_constraint, &share_index, limit - count);
  if (count > limit) return nullptr;
  // 5-6. Mirror stars at the class; for a line, the distinct axes.
  StackSlice mirrors(links);
  x->collect_relation_boundary_if(relation_bit, mirror_star_test, links);
  std::size_t m = mirrors.size();
  if (x->kind() == kGKindLine && m > 0 && x->context != nullptr) {
    ZRV2_auto_reset_flag axis_mark(pool_of(x));
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < mirrors.size(); ++i) {
      ZRV2_d_node* const d = constraint_of(mirrors.at(i));
      if (d == nullptr || d->kind == PATTERN) continue;
      ZRV2_g_node* const axis = d->get_star_third_end();
      if (axis == nullptr || axis_mark.is_marked(axis)) continue;
      axis->mark_identity_group(axis_mark, nullptr, nullptr);
      ++distinct;
    }
    m = distinct;
  }
  // 7.
  if (m == 1) return x;
  // 8. Go on through every fully active star other than the one arrived by.
  for (std::size_t i = 0; i < mirrors.size(); ++i) {
    ZRV2_h_node* const link = mirrors.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    ZRV2_g_node* const link_star = d->get_star_node();
    if (link_star == nullptr || link_star == star || zrv2_star_all_spokes_active(link_star) == 0) continue;
    if (ZRV2_g_node* const found = visit(link->star_partner(), link_star, count)) return found;
  }
  return nullptr;
}

// ---- G, H: free relation class and help-parameter reach ----

// The walks below keep their own work stacks: a relation class, a chain of help-parameter constraints
// or a direction chain as long as a host likes costs no call depth. Each node is marked once.

namespace {

bool free_of_class_ties(ZRV2_g_node* g) {
  return g->is_fixed_or_frozen() == 0 && cf_count(g) == 0 && !is_set_member(g);
}

}  // namespace

// The class is free when none of its nodes is anchored, carries curve functions or is a set member,
// and it is a tree of relation constraints: a node reached a second time (a cycle, a second constraint
// between two nodes, or a node of a class marked before) fails. The constraint a node was reached by
// is not crossed back.
int ZRV2_g_node::mark_free_relation_class(ZRV2_flag& flag, int relation, ZRV2_d_node* skipped) {
  if (flag.is_marked(this) || !free_of_class_ties(this)) return 0;
  flag.mark(this);
  ZRV2_stack<ZRV2_g_node> nodes;
  ZRV2_stack<ZRV2_d_node> arrived_by;
  nodes.push(this);
  arrived_by.push(skipped);
  int ok = 1;
  while (ok != 0 && nodes.count() != 0) {
    ZRV2_g_node* const g = nodes.pop();
    ZRV2_d_node* const via = arrived_by.pop();
    for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (ok == 0 || d == nullptr || d == via || d->implies_relation(relation) == 0) return;
      ZRV2_g_node* const far = far_node(link);
      if (far == nullptr || flag.is_marked(far) || !free_of_class_ties(far)) {
        ok = 0;
        return;
      }
      flag.mark(far);
      nodes.push(far);
      arrived_by.push(d);
    });
  }
  return ok;
}

int ZRV2_g_node::reaches_past_set_by_help_parameters(ZRV2_flag& set_flag) {
  if (context == nullptr) return 0;
  ZRV2_auto_flag walk(pool_of(this));
  const int reached = help_parameter_walk(set_flag, walk, 0);
  help_parameter_walk(set_flag, walk, 1);
  return reached;
}

// Marking pass: 1 as soon as the walk meets a node with radius nodes, a help-parameter constraint to a
// partner outside the set class, or a node it has marked already (through any such constraint, the
// one it came by included); else it spreads over the partners inside the class. Clearing pass: the
// marks are taken off the same way.
int ZRV2_g_node::help_parameter_walk(ZRV2_flag& set_flag, ZRV2_flag& walk_flag, int clearing) {
  ZRV2_stack<ZRV2_g_node> work;
  auto help_partners = [&](ZRV2_g_node* g, auto&& f) {
    for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || !d->test_flag(ZRV2_d_node::kHasHelpParameters)) return;
      if (ZRV2_g_node* const far = far_node(link)) f(far);
    });
  };
  if (clearing != 0) {
    if (!walk_flag.is_marked(this)) return 0;
    walk_flag.clear_mark(this);
    work.push(this);
    while (work.count() != 0) {
      help_partners(work.pop(), [&](ZRV2_g_node* far) {
        if (!set_flag.is_marked(far) || !walk_flag.is_marked(far)) return;
        walk_flag.clear_mark(far);
        work.push(far);
      });
    }
    return 0;
  }
  if (walk_flag.is_marked(this)) return 1;
  walk_flag.mark(this);
  work.push(this);
  int reached = 0;
  while (reached == 0 && work.count() != 0) {
    ZRV2_g_node* const g = work.pop();
    if (g->r_links != nullptr && g->r_links->total_count > 0) {
      reached = 1;
      break;
    }
    help_partners(g, [&](ZRV2_g_node* far) {
      if (reached != 0) return;
      if (!set_flag.is_marked(far) || walk_flag.is_marked(far)) {
        reached = 1;
        return;
      }
      walk_flag.mark(far);
      work.push(far);
    });
  }
  return reached;
}

// ---- I: direction path search ----

ZRV2_direction_path_search::ZRV2_direction_path_search(ZRV2_g_node* from_, ZRV2_g_node* target_, std::uint32_t* pool)
    : from(from_), target(target_), visited(pool) {
  if (from != nullptr) step(from);
  ZRV2_g_node* g = nullptr;
  while (visited_nodes.pop(&g)) visited.clear_mark(g);
}

ZRV2_direction_path_search::~ZRV2_direction_path_search() {
  ZRV2_g_node* g = nullptr;
  while (visited_nodes.pop(&g)) visited.clear_mark(g);
}

// Depth first, in link order, on a stack of levels: a node's next link is taken only after the walk
// below the previous one is done, as a recursion would. The path found passes through an ANGLE when
// one of its steps does.
int ZRV2_direction_path_search::step(ZRV2_g_node* node) {
  struct level {
    ZRV2_g_node* g;
    zrv2_walk::active_link_cursor<ZRV2_h_node_list> links;
    bool by_angle;
  };
  visited.mark(node);
  visited_nodes.push(node);
  if (node == target) return 1;
  std::vector<level> levels{{node, zrv2_walk::active_link_cursor<ZRV2_h_node_list>(node->end_links), false}};
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || visited.is_marked(far)) continue;
    const bool angle = d->kind == ANGLE;
    if (!angle && !is_identity(d) && d->kind != PARALLEL && d->kind != PERPENDICULAR) continue;
    visited.mark(far);
    visited_nodes.push(far);
    if (far == target) {
      if (angle) through_angle = 1;
      for (const level& l : levels)
        if (l.by_angle) through_angle = 1;
      return 1;
    }
    levels.push_back({far, zrv2_walk::active_link_cursor<ZRV2_h_node_list>(far->end_links), angle});
  }
  return 0;
}

bool zrv2_directions_not_mirrored(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis) {
  if (x == nullptr || y == nullptr || axis == nullptr || x == y) return false;
  const std::int32_t a = axis->direction_class;
  const std::int32_t cx = x->direction_class;
  const std::int32_t cy = y->direction_class;
  if (a == 0 || cx == 0 || cy == 0) return false;
  return !((cx == -a && cy == a) || (cx == a && cy == -a));
}
