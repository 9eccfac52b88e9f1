// Path searches over the constraint graph: the path visitors, the free-angle test of two lines and
// the known-direction walk.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "graph/all_connected_search.h"
#include "graph/find_path.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

// ---- ZRV2_find_path ----

ZRV2_find_path::ZRV2_find_path(ZRV2_g_node* target_, std::uint32_t* pool, int exact_, ZRV2_stack<ZRV2_h_node>* path_)
    : ZRV2_all_connected_data(pool), target(target_), exact(exact_), path(path_) {}

// Returning 0 keeps the search from expanding the node. Once found is set, this and
// follow_end_link refuse everything, so the search unwinds without adding to the path.
int ZRV2_find_path::accept_g_node(ZRV2_g_node* node) {
  const bool ends = exact != 0 ? node == target : is_target(node) != 0;
  if (ends) {
    found = 1;
    return 0;
  }
  return found == 0 ? 1 : 0;
}

int ZRV2_find_path::follow_end_link(ZRV2_h_node* link) {
  if (found != 0 || link == nullptr || !link->is_active()) return 0;
  ZRV2_v_node* const v = link->node();
  if (v == nullptr || v->is_renormalise() != 0) return 0;
  if (accept_link(link) == 0) return 0;
  if (path != nullptr) path->push(link);
  if (v->variable_link != nullptr) passes_variable = 1;
  return 1;
}

// Undoes the push of follow_end_link when the far node led nowhere. After a hit nothing is popped,
// so the stack keeps the chain from the start node to the target. A visit without a via link pops
// nothing, as no push belongs to it.
int ZRV2_find_path::after_visit(ZRV2_g_node*, ZRV2_ap_node* via) {
  if (found == 0 && via != nullptr && path != nullptr && !path->empty()) path->pop();
  return 0;
}

int ZRV2_find_path::continue_after_budget(ZRV2_s_node* node, ZRV2_ap_node* via) {
  // The far node of the link just pushed is not visited, so its after_visit never pops the link:
  // pop it here to keep the path stack to the links of the current chain.
  if (node != nullptr && node->is_geometry_node()) after_visit(static_cast<ZRV2_g_node*>(node), via);
  return 0;
}

// The base refuses every constraint link, so a subclass must override this for the search to cross
// one.
int ZRV2_find_path::accept_link(ZRV2_h_node*) { return 0; }

int ZRV2_find_path::is_target(ZRV2_g_node* node) { return node == target ? 1 : 0; }

// ---- ZRV2_find_implied_angle ----

int ZRV2_find_implied_angle::accept_link(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || d->is_angular() == 0) return 0;
  if (d->variable_link == nullptr) return 1;
  // A variable-driven angle carries an implied angle only when its variable has two active terms.
  ZRV2_g_node* const variable = d->variable_link->owner_node();
  const ZRV2_ap_node_list* const terms = variable != nullptr ? variable->cf_links : nullptr;
  return terms != nullptr && terms->active_count >= 2 ? 1 : 0;
}

int ZRV2_find_implied_angle::is_target(ZRV2_g_node* node) {
  if (node == nullptr || target == nullptr) return 0;
  // A line parallel to the target serves as well, since a known angle to it gives the angle to the
  // target.
  return node->same_direction_class(target) != 0 || node->opposite_direction_class(target) != 0 ? 1 : 0;
}

// ---- ZRV2_find_concentric ----

int ZRV2_find_concentric::accept_link(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr && d->joins_in_relation(ZRV2_d_node::kRelationLocation) ? 1 : 0;
}

int ZRV2_find_concentric::is_target(ZRV2_g_node* node) {
  if (node == nullptr || target == nullptr) return 0;
  // Without the test for a positive class, two nodes that both hold 0 would count as a match.
  return node->identity_class > 0 && node->identity_class == target->identity_class ? 1 : 0;
}

// ---- Free angle of two lines ----

int ZRV2_g_node::angle_not_implied(ZRV2_g_node* other) {
  // Answers 1 only when no test shows the angle settled: a shared direction class, both lines
  // fixed, a chain of angular constraints, or a common set. A null line answers 0.
  if (other == nullptr) return 0;
  if (same_direction_class(other) != 0 || opposite_direction_class(other) != 0) return 0;
  if (find_fixed_through_identities(nullptr, nullptr) != nullptr &&
      other->find_fixed_through_identities(nullptr, nullptr) != nullptr)
    return 0;
  ZRV2_find_implied_angle visitor(other, zrv2_walk::pool_of(this), 0, nullptr);
  if (visitor.bit() == 0) {
    // No mark bit left: the chain cannot be searched, so the angle is not shown to be free.
    visitor.release_mark();
    return 0;
  }
  {
    ZRV2_depth_first_recursive_search strategy(&visitor, dimension_system());
    strategy.visit_via(this, nullptr);
    // The nodes must lose the mark before the bit goes back to the pool, or its next user would
    // take them for visited.
    zrv2_record_stack_unmark(strategy.record, visitor);
  }
  visitor.release_mark();
  if (visitor.found != 0) return 0;
  ZRV2_g_node* const set = containing_set(0);
  if (set != nullptr && set == other->containing_set(0) &&
      (set->kind() == kGKindSet || set->kind() == kGKindScalableSet))
    return 0;
  return 1;
}

// ---- Known direction ----

namespace {

// The walk's budget for one level, given back when the level ends (also by an exception).
class DirectionBudget {
 public:
  explicit DirectionBudget(ZRV2_idimension_system* system) : system_(system) {
    if (system_ == nullptr) return;
    // Nested levels add up: three open levels hold three times the per-level cost. The overflow
    // flag is set here but not cleared when the cost is given back.
    system_->recursion_budget -= kKnownDirectionBudgetPerLevel;
    if (system_->recursion_budget < 0) system_->recursion_overflow = 1;
  }
  ~DirectionBudget() {
    if (system_ == nullptr) return;
    system_->recursion_budget += kKnownDirectionBudgetPerLevel;
    if (system_->recursion_budget < 0) system_->recursion_overflow = 1;
  }
  DirectionBudget(const DirectionBudget&) = delete;
  DirectionBudget& operator=(const DirectionBudget&) = delete;
  bool exhausted() const { return system_ != nullptr && system_->budget_spent(); }

 private:
  ZRV2_idimension_system* system_;
};

// Whether the known-direction walk follows the constraint.
bool carries_direction(const ZRV2_d_node* d) {
  // The identity flag outranks the kind, so even a variable-driven ANGLE is followed when it is an
  // identity.
  if (d->test_flag(ZRV2_d_node::kIdentity)) return true;
  switch (d->kind) {
    case PARALLEL:
    case PERPENDICULAR:
      return true;
    case ANGLE:
      return d->variable_link == nullptr && !d->test_flag(ZRV2_d_node::kRigidDimension);
    default:
      return false;
  }
}

// Answers 0 for no direction, 1 for a direction that holds for n, and 2 when the chain crossed an
// ANGLE. D and T are written only on the way to a non-zero answer, so a failed branch leaves them
// untouched.
int known_direction_step(ZRV2_g_node* n, ZRV2_flag& mark, ZRV2_idimension_system* system, ZRV2_vector_2d* D,
                         double* T) {
  DirectionBudget level(system);
  // Tested before marking, so a node refused here can still be entered later by a shorter chain.
  if (level.exhausted()) return 0;
  mark.mark(n);
  ZRV2_g_node* const outer = n->outer_node();
  if (!zrv2_is_internal_kind(outer->kind()) && outer->fixity <= kFixityFrozen && n->geometry_object() != nullptr) {
    n->geometry_object()->reference_direction(*D, 1);
    *T = zrv2_angular_resolution(n->context);
    return 1;
  }
  if (n->kind() == kGKindLine && n->direction_from_fixed_points(D, T) != 0) return 1;
  int answer = 0;
  // Active links only, in list order; the first that leads to a known direction decides.
  zrv2_walk::for_active_links(n->end_links, [&](ZRV2_h_node* link) {
    if (answer != 0) return;
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || !carries_direction(d)) return;
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (far == nullptr || mark.is_marked(far)) return;
    const int r = known_direction_step(far, mark, system, D, T);
    if (r == 0) return;
    // With n PERPENDICULAR to m and m PARALLEL to a fixed line along (1, 0), m passes (1, 0) on
    // and n turns it onto the y axis. An identity keeps the direction as it is, whatever its kind.
    if (d->kind == PERPENDICULAR && !d->test_flag(ZRV2_d_node::kIdentity)) {
      ZRV2_vector_2d turned;
      ZRV2_vector_2d::perpendicular(*D, turned);
      *D = turned;
    }
    // An ANGLE does not turn D, which stays the far line's direction. The 2 tells the caller so,
    // and the levels above pass it on.
    answer = d->kind == ANGLE && !d->test_flag(ZRV2_d_node::kIdentity) ? 2 : r;
  });
  return answer;
}

}  // namespace

int ZRV2_g_node::find_known_direction(ZRV2_vector_2d* direction, double* tolerance) {
  if (direction == nullptr || tolerance == nullptr) return 0;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  // Without a mark bit nothing would stop the walk on a ring of constraints, so it is not begun.
  if (!zrv2_walk::usable(mark)) return 0;
  return known_direction_step(this, mark, dimension_system(), direction, tolerance);
}

int ZRV2_g_node::direction_from_fixed_points(ZRV2_vector_2d* direction, double* tolerance) {
  if (direction == nullptr || tolerance == nullptr || kind() != kGKindLine) return 0;
  ZRV2_stack<ZRV2_h_node> coincident;
  collect_constraints_of_kind(COINCIDENT, coincident);
  if (coincident.count() < 2) return 0;
  const double linear = zrv2_linear_resolution(context);
  ZRV2_g_node* first = nullptr;
  // Stack order: index 0 is the newest entry.
  for (std::size_t i = 0; i < coincident.count(); ++i) {
    ZRV2_g_node* const far = zrv2_walk::far_node(coincident.at(i));
    if (far == nullptr || far->kind() != kGKindPoint) continue;
    ZRV2_g_node* const q = far->find_fixed_through_identities(nullptr, nullptr);
    if (q == nullptr) continue;
    // Later points are compared with this first fixed one, not with one another.
    if (first == nullptr) {
      first = q;
      continue;
    }
    // The same identity class means the same place, which gives no direction.
    if (first->identity_class > 0 && q->identity_class == first->identity_class) continue;
    if (first->geometry_object() == nullptr || q->geometry_object() == nullptr) continue;
    ZRV2_vector_2d a;
    ZRV2_vector_2d b;
    first->geometry_object()->reference_point(a, 1);
    q->geometry_object()->reference_point(b, 1);
    // Points (3, 4) and (0, 0) give length 5, direction (0.6, 0.8) and tolerance linear / 5.
    // Points farther apart give a tighter tolerance, and a pair no farther apart than the
    // resolution is passed over.
    const ZRV2_vector_2d v(a.x - b.x, a.y - b.y);
    const double length = std::hypot(v.x, v.y);
    if (length > linear) {
      *direction = ZRV2_vector_2d(v.x / length, v.y / length);
      *tolerance = linear / length;
      return 1;
    }
  }
  return 0;
}
