#include "prune/passive_in_set_repository.h"

#include "geometry/objects/geometry_kinds.h"
#include "prune/over_definition_rules.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "sets/non_rigid_set.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"
#include "nodes/link_generation.h"

namespace {

// Identity and class numbering pass that follows every identity link without pruning.
constexpr int kNumberWithoutPruning = 2;

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_set_kind;

// The members of a list in list order, collected first so that callers may move them.
void collect_members(ZRV2_node_list* list, ZRV2_stack<ZRV2_g_node>& out) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  do {
    if (ZRV2_g_node* const g = n->as_g_node()) out.push(g);
    n = n->next;
  } while (n != nullptr && n != list->head);
}

bool in_list(const ZRV2_node* node, const ZRV2_node_list* list) {
  return node != nullptr && list != nullptr && node->is_linked() && node->owner_list == list;
}

ZRV2_vector_2d reference_point_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reference_point(p, 1);
  return p;
}

// Whether geometry `on` passes through the reference point of `point` (both of the set's members).
bool passes_through(ZRV2_g_node* on, ZRV2_g_node* point, double linear, double angular) {
  ZRV2_geometry* const a = on->geometry_object();
  ZRV2_geometry* const b = point->geometry_object();
  if (a == nullptr || b == nullptr) return false;
  double distance = 0.0;
  return a->is_coincident_with(b, &distance, linear, angular);
}

// Active end links of `g` whose constraint has `kind`, with the geometry at its other end, in list
// order. A star spoke's far node is the star itself, so for a spoke that is the star's partner.
template <class F>
void for_constraints_of_kind(ZRV2_g_node* g, int kind, F&& f) {
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d->kind != kind) return;
    ZRV2_g_node* const far = d->is_star_spoke() != 0 ? link->star_partner() : zrv2_walk::far_node(link);
    if (far != nullptr) f(d, far);
  });
}

}  // namespace

ZRV2_passive_in_set_repository::ZRV2_passive_in_set_repository(ZRV2_set_g_node* set)
    : context_(set != nullptr ? set->context : nullptr), set_(set), parked_list_(new ZRV2_set_g_node_list(set)) {}

ZRV2_passive_in_set_repository::~ZRV2_passive_in_set_repository() {
  restore(nullptr, nullptr, nullptr, nullptr, 0);
  for (ZRV2_stack<ZRV2_h_node>* links : saved_links_) delete links;
  delete parked_list_;
}

bool ZRV2_passive_in_set_repository::is_passive(ZRV2_g_node* member, const ZRV2_flag& m1, const ZRV2_flag& m2,
                                                const ZRV2_flag& m3) {
  const int kind = member->kind();
  if (kind != kGKindPoint && kind != kGKindLine) return false;
  if (m1.is_marked(member) || m2.is_marked(member) || m3.is_marked(member)) return false;
  const bool held = member->fixity == kFixityFixed || member->fixity == kFixityFrozen;
  if (held && member->application_pointer() != nullptr &&
      !(set_->fixity == kFixityFixed && set_->application_pointer() != nullptr))
    return false;
  // A flag word that already carries the parked bit (it has other users) could not be told apart.
  if (member->support_mode() != 0 || (member->flags & (ZRV2_g_node::kPendingMoveFlag | kParkedFlag)) != 0) return false;
  if (member->get_value_state(nullptr) != 1) return false;
  bool tied_inside = true;
  zrv2_walk::for_active_links(member->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (d == nullptr || !d->test_flag(ZRV2_d_node::kHeld) || far == nullptr || far->containing_set(0) != set_)
      tied_inside = false;
  });
  return tied_inside;
}

void ZRV2_passive_in_set_repository::park(ZRV2_g_node* member) {
  member->identity_class = 0;
  member->clear_shape_classes();
  ZRV2_stack<ZRV2_h_node>* links = nullptr;
  if (member->end_links != nullptr && member->end_links->active_count > 0) {
    links = new ZRV2_stack<ZRV2_h_node>;
    zrv2_walk::for_active_links(member->end_links, [&](ZRV2_h_node* link) { links->push(link); });
    for (std::size_t i = 0; i < links->count(); ++i) {
      ZRV2_h_node* const link = links->at(i);
      link->deactivate();
      if (link->partner != nullptr) link->partner->deactivate();
    }
  }
  saved_links_.push_back(links);
  ZRV2_node_list* const members = set_->members;
  saved_positions_.push(members->head == member ? nullptr : member->prev->as_g_node());
  const bool joined = member->dependent_constraints() == set_;
  joined_.push_back(joined ? 1 : 0);
  if (joined) member->leave_set();
  member->move_to_list(parked_list_, nullptr);
  parked_.push(member);
  member->flags |= kParkedFlag;
}

int ZRV2_passive_in_set_repository::analyse() {
  if (set_ == nullptr || context_ == nullptr) return 0;
  ZRV2_node_list* const members = set_->members;
  if (members == nullptr || members->head == nullptr) return 0;
  const double linear = context_->linear_resolution;
  const double angular = context_->angular_resolution;

  ZRV2_stack<ZRV2_g_node> all;
  collect_members(members, all);  // newest first: index 0 is the last member
  ZRV2_auto_reset_flag m1(&context_->flag_pool);
  ZRV2_auto_reset_flag m2(&context_->flag_pool);
  ZRV2_auto_reset_flag m3(&context_->flag_pool);
  if (!zrv2_walk::usable(m1) || !zrv2_walk::usable(m2) || !zrv2_walk::usable(m3)) return 0;
  auto is_member = [&](ZRV2_g_node* g) { return g != nullptr && g->containing_set(0) == set_ && in_list(g, members); };
  auto is_unmarked = [&](ZRV2_g_node* g) { return !m1.is_marked(g) && !m2.is_marked(g) && !m3.is_marked(g); };

  // M1: partners of dependences; the control points of spline members.
  for (std::size_t i = 0; i < all.count(); ++i) {
    ZRV2_g_node* const m = all.at(i);
    m->mark_tangent_partners(m1);
    if (m->kind() != kGKindSpline) continue;
    // The geometries of interpolation conditions are not reachable here; a set whose spline carries
    // any is left whole rather than risk parking one of them.
    ZRV2_node_list* const conditions = m->get_interp_condition_list();
    if (conditions != nullptr && conditions->head != nullptr) return 0;
    const int total = m->control_point_total();
    for (int k = 0; k < total; ++k)
      if (ZRV2_g_node* const cp = m->get_control_point_node(k)) m1.mark(cp);
  }

  for (std::size_t i = 0; i < all.count(); ++i) {
    ZRV2_g_node* const m = all.at(i);
    const int kind = m->kind();
    if (kind == kGKindPoint) {
      // M2 (a): lines through a point that a free coincidence places on a line.
      bool on_line = false;
      for_constraints_of_kind(m, COINCIDENT, [&](ZRV2_d_node* d, ZRV2_g_node* far) {
        if (!d->test_flag(ZRV2_d_node::kHeld) && far->kind() == kGKindLine) on_line = true;
      });
      if (on_line) {
        for (std::size_t j = 0; j < all.count(); ++j) {
          ZRV2_g_node* const l = all.at(j);
          if (l->kind() == kGKindLine && is_unmarked(l) && passes_through(l, m, linear, angular)) m2.mark(l);
        }
      }
      // M2 (b): lines perpendicular to a free symmetry's mirror segment through one of its ends.
      for_constraints_of_kind(m, SYMMETRY, [&](ZRV2_d_node* d, ZRV2_g_node* x) {
        if (d->test_flag(ZRV2_d_node::kHeld) || !is_member(x) || zrv2_walk::same_identity_class(m, x)) return;
        const ZRV2_vector_2d p = reference_point_of(m);
        const ZRV2_vector_2d q = reference_point_of(x);
        const double length = std::hypot(q.x - p.x, q.y - p.y);
        if (length <= linear) return;
        const ZRV2_vector_2d u{(q.x - p.x) / length, (q.y - p.y) / length};
        for (std::size_t j = 0; j < all.count(); ++j) {
          ZRV2_g_node* const l = all.at(j);
          if (l->kind() != kGKindLine || !is_unmarked(l) || l->geometry_object() == nullptr) continue;
          ZRV2_vector_2d dir;
          l->geometry_object()->reference_direction(dir, 1);
          if (std::fabs(dir.x * u.x + dir.y * u.y) > angular) continue;
          if (passes_through(l, m, linear, angular) || passes_through(l, x, linear, angular)) m2.mark(l);
        }
      });
    } else if (kind == kGKindLine) {
      // M3 (a): points at the crossing of two member lines that free coincidences build.
      for_constraints_of_kind(m, COINCIDENT, [&](ZRV2_d_node* d, ZRV2_g_node* p) {
        if (d->test_flag(ZRV2_d_node::kHeld) || p->kind() != kGKindPoint) return;
        for_constraints_of_kind(p, COINCIDENT, [&](ZRV2_d_node*, ZRV2_g_node* other) {
          if (other->kind() != kGKindLine || !is_member(other) || zrv2_walk::same_identity_class(other, m)) return;
          for (std::size_t j = 0; j < all.count(); ++j) {
            ZRV2_g_node* const q = all.at(j);
            if (q->kind() == kGKindPoint && is_unmarked(q) && passes_through(m, q, linear, angular) &&
                passes_through(other, q, linear, angular))
              m3.mark(q);
          }
        });
      });
    } else if (is_circle_kind(kind)) {
      // M3 (b): points at the centre of a circle with a free concentricity.
      bool concentric = false;
      for_constraints_of_kind(m, CONCENTRIC, [&](ZRV2_d_node* d, ZRV2_g_node*) {
        if (!d->test_flag(ZRV2_d_node::kHeld)) concentric = true;
      });
      if (concentric && m->geometry_object() != nullptr) {
        for (std::size_t j = 0; j < all.count(); ++j) {
          ZRV2_g_node* const q = all.at(j);
          if (q->kind() == kGKindPoint && is_unmarked(q) && q->geometry_object() != nullptr &&
              q->geometry_object()->reference_points_coincide(m->geometry_object(), linear))
            m3.mark(q);
        }
      }
    }
  }
  // M3 (c): the identity group of a non-rigid set's reference node, the scaling centre the
  // application named: the set scales about it. (The set node itself is no member and shares no
  // member's identity class, so marking its group would keep nothing.)
  if (set_->is_non_rigid_set() != 0) {
    ZRV2_non_rigid_set* const non_rigid = zrv2_as_non_rigid_set(set_);
    if (ZRV2_g_node* const reference = non_rigid != nullptr ? non_rigid->scaling_centre_node : nullptr) {
      m3.mark(reference);
      for (std::size_t j = 0; j < all.count(); ++j)
        if (zrv2_walk::same_identity_class(all.at(j), reference)) m3.mark(all.at(j));
    }
  }

  // Candidates from the last member back to the first; parked first member first.
  ZRV2_stack<ZRV2_g_node> candidates;
  for (std::size_t i = 0; i < all.count(); ++i)
    if (is_passive(all.at(i), m1, m2, m3)) candidates.push(all.at(i));
  for (std::size_t i = 0; i < candidates.count(); ++i) park(candidates.at(i));
  return candidates.empty() ? 0 : 1;
}

void ZRV2_passive_in_set_repository::restore(std::int32_t* identity_counter, std::int32_t* class_counter,
                                             std::int32_t* sum_counter, std::int32_t* line_class_counter, int mode) {
  if (parked_.empty() || set_ == nullptr) return;
  ZRV2_node_list* const members = set_->members;
  ZRV2_stack<ZRV2_g_node> present;
  collect_members(members, present);
  ZRV2_auto_reset_flag restored(context_ != nullptr ? &context_->flag_pool : nullptr);

  bool identity_transform = false;
  if (ZRV2_geometry* const geometry = set_->geometry_object()) {
    ZRV2_transform_2d t;
    geometry->current_transform(t);
    const double linear = zrv2_linear_resolution(context_);
    const double angular = zrv2_angular_resolution(context_);
    identity_transform = t.is_identity(angular, linear);
  }
  while (!parked_.empty()) {
    ZRV2_g_node* const member = parked_.pop();
    // The saved records are pushed in step with the parked members; a shorter record restores the
    // member without links rather than read past its end.
    ZRV2_g_node* position = saved_positions_.pop();
    ZRV2_stack<ZRV2_h_node>* links = nullptr;
    if (!saved_links_.empty()) {
      links = saved_links_.back();
      saved_links_.pop_back();
    }
    bool joined = false;
    if (!joined_.empty()) {
      joined = joined_.back() != 0;
      joined_.pop_back();
    }
    if (position != nullptr && !in_list(position, members))
      position = members->head != nullptr ? members->head->as_g_node() : nullptr;
    zrv2_note_flag_clear(member, kParkedFlag);
    member->flags &= ~kParkedFlag;
    // Back next to its predecessor (at the head without one); linking in front of the head appends.
    if (position == nullptr || members == nullptr || members->head == nullptr) member->move_to_list(members, nullptr);
    else member->move_to_list(members, position->next);
    if (joined) member->join_set(set_);
    if (links != nullptr) {
      for (std::size_t i = links->count(); i-- > 0;) {
        ZRV2_h_node* const link = links->at(i);
        // A constraint erased while the member was parked took its links with it (a system that
        // ends erases its constraints before its sets): only links still on the member are touched.
        bool present = false;
        zrv2_walk::for_all_links(member->end_links, [&](ZRV2_h_node* l) { present = present || l == link; });
        if (!present) continue;
        link->activate();
        if (link->partner != nullptr) link->partner->activate();
      }
      delete links;
    }
    if (identity_transform) member->reset_current_transform(0);
    if (zrv2_walk::usable(restored)) restored.mark(member);
  }
  if (!zrv2_walk::usable(restored)) return;

  // Classes from the members that stayed, through the set's protected constraints.
  for (std::size_t i = 0; i < present.count(); ++i) {
    ZRV2_g_node* const x = present.at(i);
    zrv2_walk::for_active_links(x->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const o = zrv2_walk::far_node(link);
      if (d == nullptr || o == nullptr || !restored.is_marked(o) || !d->test_flag(ZRV2_d_node::kHeld)) return;
      const bool identity = zrv2_walk::is_identity(d);
      if (identity && x->identity_class > 0) o->set_identity_class(x->identity_class, kNumberWithoutPruning, d);
      if ((identity || d->joins_in_relation(ZRV2_d_node::kRelationOffset)) && x->location_class != 0)
        o->location_class = x->location_class;
      if ((identity || d->kind == PARALLEL || d->kind == PERPENDICULAR) && x->direction_class != 0)
        o->direction_class = d->kind == PERPENDICULAR ? -x->direction_class : x->direction_class;
    });
  }

  // Numbering with the loop's counters.
  if (identity_counter == nullptr || class_counter == nullptr || sum_counter == nullptr ||
      line_class_counter == nullptr)
    return;
  ZRV2_stack<ZRV2_g_node> after;
  collect_members(members, after);
  for (std::size_t i = after.count(); i-- > 0;) {
    ZRV2_g_node* const m = after.at(i);
    if (restored.is_marked(m) && m->identity_class == 0)
      *identity_counter = m->number_identity(*identity_counter, kNumberWithoutPruning);
  }
  for (std::size_t i = after.count(); i-- > 0;) {
    ZRV2_g_node* const m = after.at(i);
    if (!restored.is_marked(m)) continue;
    const bool linked = m->end_links != nullptr && m->end_links->active_count > 0;
    const bool fixed_application = m->fixity == kFixityFixed && m->application_pointer() != nullptr;
    if (!linked && !fixed_application && mode == 0) continue;
    int perpendicular = 0;
    const std::int32_t before = *class_counter;
    int radius = *line_class_counter;
    *class_counter = m->number_classes(*class_counter, &radius, &perpendicular, kNumberWithoutPruning, 0);
    *line_class_counter = radius;
    *sum_counter += *class_counter - before;
  }
}

int zrv2_collect_passive_in_sets(ZRV2_g_node_list* unknown) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_stack<ZRV2_g_node> nodes;
  collect_members(unknown, nodes);
  int kept = 0;
  for (std::size_t i = nodes.count(); i-- > 0;) {
    ZRV2_g_node* const g = nodes.at(i);
    if (!is_set_kind(g->kind()) || g->is_internal()) continue;
    auto* const set = dynamic_cast<ZRV2_set_g_node*>(g);
    if (set == nullptr) continue;
    if (set->members == nullptr || set->members->head == nullptr) continue;
    if (set->build_passive_repository()) kept = 1;
  }
  return kept;
}

int zrv2_restore_passive_in_sets(ZRV2_g_node_list* unknown, std::int32_t* identity_counter, std::int32_t* class_counter,
                                 std::int32_t* sum_counter, std::int32_t* line_class_counter, int mode) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_stack<ZRV2_g_node> nodes;
  collect_members(unknown, nodes);
  int restored = 0;
  for (std::size_t i = nodes.count(); i-- > 0;) {
    ZRV2_g_node* const g = nodes.at(i);
    if (!is_set_kind(g->kind())) continue;
    auto* const set = dynamic_cast<ZRV2_set_g_node*>(g);
    if (set == nullptr) continue;
    if (set->passive_repository() == nullptr) continue;
    restored = 1;
    ZRV2_flag unused(nullptr);
    std::int32_t* counters[4] = {identity_counter, class_counter, sum_counter, line_class_counter};
    set->collect_passive_results(unused, counters, &mode, nullptr, nullptr);
  }
  return restored;
}

int zrv2_prune_set_ids(ZRV2_g_node_list* unknown, int next_identity, std::int32_t* first_count,
                       std::int32_t* second_count, std::int32_t* third_count, int mode) {
  if (first_count == nullptr || second_count == nullptr || third_count == nullptr)
    return zrv2_restore_passive_in_sets(unknown, nullptr, nullptr, nullptr, nullptr, mode);
  // The counts are those of the last class numbering: classes in use, radius classes taken and
  // classes taken; the restored members go on from where it stopped.
  std::int32_t identity = next_identity > 0 ? next_identity : 1;
  std::int32_t next_class = *third_count + 1;
  std::int32_t next_radius = *second_count + 1;
  std::int32_t sum = 0;
  const int restored = zrv2_restore_passive_in_sets(unknown, &identity, &next_class, &sum, &next_radius, mode);
  *first_count += sum;
  *second_count = next_radius - 1;
  *third_count = next_class - 1;
  return restored;
}
