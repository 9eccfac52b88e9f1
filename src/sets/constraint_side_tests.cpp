/*
 * Decides whether geometry lies on the side of a line that a constraint's side codes ask for, and
 * classifies constraints by kind, flags and choice codes. The half-space check on a constraint
 * node picks the codes and the node pairs, the static pair test picks which point to test against
 * which line, and the vector test does the arithmetic. Side code 0 means no side is required,
 * while 1 and 2 are opposite sides. The stack helpers at the end read their source by index and
 * leave its entries in place.
 */
#include "sets/constraint_side_tests.h"

#include <algorithm>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr std::uint32_t kDirectionManagerDataFlag = 0x40u;  // set on the constraints the manager makes
constexpr std::uint32_t kDirectionFlagBit = 0x2u;           // flag bit 1 of the constraint

// Exchanges 1 and 2 and leaves any other code alone, so 0 still means no side is required after a
// swap.
int swap_side(int code) { return code == 1 ? 2 : code == 2 ? 1 : code; }

bool both_of_kind(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
  return a != nullptr && b != nullptr && a->kind() == kind && b->kind() == kind;
}

double linear_of(ZRV2_geometry* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }

// For a line this gives a point on it, for any other kind its position. On false, out has not been
// written, so callers must check the result first.
bool point_of(ZRV2_g_node* node, ZRV2_vector_2d& out) {
  ZRV2_geometry* const g = node != nullptr ? node->geometry_object() : nullptr;
  if (g == nullptr) return false;
  if (node->kind() == kGKindLine) g->line_point(out, 1);
  else g->point_position(out, 1);
  return true;
}

}  // namespace

// Differs from swap_side outside 0 to 2: a code of 3 becomes 1 here, but stays 3 there.
int zrv2_flip_side_code(int code) { return code == 0 ? 0 : code == 1 ? 2 : 1; }

// ---- side of a line ----

bool ZRV2_vector_2d::on_side_of_line(ZRV2_geometry* g, int k) const {
  if (g == nullptr) return false;
  ZRV2_vector_2d l;
  ZRV2_vector_2d d;
  g->line_point(l, 1);
  g->line_direction(d, 1);
  const double s = k == 2 ? 1.0 : -1.0;
  const ZRV2_vector_2d r(x - l.x, y - l.y);
  // The cross product's sign tells the side, and s turns it so that the wanted side is positive.
  // With a cross product of 5, code 2 passes and code 1 fails. The negative tolerance lets a point
  // on the line itself pass for both codes.
  return s * ZRV2_vector_2d::cross(r, d) > -linear_of(g);
}

// Code a is the side of line x on which y must lie, and b the side of line y on which x must lie.
// Missing nodes and pairs without a line pass, since there is nothing to test; a needed point that
// can't be obtained fails.
bool ZRV2_g_node::half_spaces_hold_between(ZRV2_g_node* x, ZRV2_g_node* y, int a, int b) {
  if (a == 0 && b == 0) return true;
  if (x == nullptr || y == nullptr) return true;
  const bool x_line = x->kind() == kGKindLine;
  const bool y_line = y->kind() == kGKindLine;
  const bool x_point = x->kind() == kGKindPoint;
  const bool y_point = y->kind() == kGKindPoint;
  ZRV2_vector_2d px;
  ZRV2_vector_2d py;
  if (x_line && y_line) {
    // One point stands for the whole of the other line, so the answer describes that line fully
    // only when the two are parallel.
    if (a != 0 && (!point_of(y, py) || !py.on_side_of_line(x->geometry_object(), a))) return false;
    if (b != 0 && (!point_of(x, px) || !px.on_side_of_line(y->geometry_object(), b))) return false;
  }
  if (x_line && y_point && a != 0 && (!point_of(y, py) || !py.on_side_of_line(x->geometry_object(), a))) return false;
  if (y_line && x_point && b != 0 && (!point_of(x, px) || !px.on_side_of_line(y->geometry_object(), b))) return false;
  return true;
}

// ---- constraint tests ----

bool ZRV2_d_node::is_parallel_or_perpendicular() const { return kind == PARALLEL || kind == PERPENDICULAR; }

bool ZRV2_d_node::is_direction_constraint_flagged() {
  ZRV2_dimension_data* const data = dimension_data();
  return (data != nullptr && data->test_flag(kDirectionManagerDataFlag)) || test_flag(kDirectionFlagBit);
}

bool ZRV2_d_node::is_flagged_direction_constraint() {
  return is_direction_constraint_flagged() && is_parallel_or_perpendicular();
}

bool ZRV2_d_node::relates_like_geometries() {
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  // Distance is settled before the renormalise check, so that setting has no effect on it.
  if (kind == DISTANCE) return both_of_kind(a, b, kGKindLine);
  if (star_end_forward_2() != nullptr && renormalise_forward() != 0) return false;
  if (kind != COINCIDENT && kind != PATTERNED && kind != PATT2D_EXT) return false;
  return both_of_kind(a, b, kGKindEllipse) || both_of_kind(a, b, kGKindLine);
}

// If both ends are the same node, the first end's code is returned.
int ZRV2_d_node::half_space_of(ZRV2_g_node* g) const {
  if (g == nullptr) return 0;
  if (g == first_end_node()) return half_space_1;
  if (g == second_end_node()) return half_space_2;
  return 0;
}

// Gives 0 when either side is unset, 3 when both codes match and 2 when they differ: (1, 1) gives
// 3 and (1, 2) gives 2.
int ZRV2_d_node::half_space_pair_code() const {
  if (half_space_1 == 0 || half_space_2 == 0) return 0;
  return half_space_1 == half_space_2 ? 3 : 2;
}

bool ZRV2_d_node::half_spaces_hold() {
  // 1.
  if (kind != DISTANCE && kind != EQUAL_DISTANCE) return true;
  // 2.
  ZRV2_d_node* e = as_equal_distance_d_node();
  if (e == nullptr && get_equal_group_node() != nullptr) {
    // A member of an equality group: the group's constraint answers.
    auto* const group = static_cast<ZRV2_d_node*>(get_equal_group());
    if (group == nullptr) return true;
    e = group->as_equal_distance_d_node();
  }
  // 3.
  if (e == nullptr) {
    int a = half_space_1;
    int b = half_space_2;
    ZRV2_dimension_data* const data = dimension_data();
    // Without dimension data the codes are used as stored. Otherwise a zero answer here reverses
    // both sides, so (1, 2) is tested as (2, 1).
    if (data != nullptr && data->non_negative() == 0) {
      a = swap_side(a);
      b = swap_side(b);
    }
    return ZRV2_g_node::half_spaces_hold_between(first_end_node(), second_end_node(), a, b);
  }
  // 4.
  ZRV2_g_node* const owner = get_equal_group_owner();
  if (owner == nullptr) return true;
  int a = e->half_space_1;
  int b = e->half_space_2;
  // An equal-distance constraint relates two pairs of nodes; the side codes of the second pair are
  // read from these values and cast to int.
  int c = static_cast<int>(e->equal_dimension_value_1());
  int d = static_cast<int>(e->equal_dimension_value_2());
  // The group's common value is the size it stores (the group node has no geometry of its own).
  auto* const group = static_cast<ZRV2_equal_size*>(owner->as_equal_size());
  const double stored_size = group != nullptr ? group->common_value : 0.0;
  ZRV2_manager_globals* const context = kit_context();
  // A stored size below the linear resolution, which includes negative sizes, reverses all four
  // codes so that both pairs are tested on the opposite sides.
  if (zrv2_linear_resolution(context) > stored_size) {
    a = swap_side(a);
    b = swap_side(b);
    c = swap_side(c);
    d = swap_side(d);
  }
  return ZRV2_g_node::half_spaces_hold_between(e->first_end_node(), e->second_end_node(), a, b) &&
         ZRV2_g_node::half_spaces_hold_between(e->get_equal_first_node(), e->get_equal_second_node(), c, d);
}

// Equal codes are compatible only when they are 0 or 1, so two nodes that both hold 2 are refused.
// For differing codes only the other node's configuration class counts, so swapping the two nodes
// can change the answer.
bool ZRV2_d_node::choice_codes_compatible(ZRV2_d_node* other) {
  if (other == nullptr) return false;
  if (choice_code == other->choice_code) return choice_code == 0 || choice_code == 1;
  return other->configuration_class() == 0;
}

bool ZRV2_d_node::renormalise_forward_flag() { return star_end_forward_2() != nullptr && renormalise_forward() != 0; }

bool ZRV2_d_node::renormalise_mode_flag() { return star_end_forward_2() != nullptr && renormalise_mode() != 0; }

void ZRV2_d_node::mark_not_resolvable() {
  mark_unresolved();
  set_status(NOT_RESOLVABLE, 0);
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (a != nullptr) a->set_status(NOT_RESOLVABLE, 0);
  if (b != nullptr) b->set_status(NOT_RESOLVABLE, 0);
  if (a != nullptr && b != nullptr) {
    ZRV2_g_node* const set = a->containing_set(0);
    // The set is marked only when both ends share it; ends in different sets leave those sets'
    // status alone.
    if (set != nullptr && set == b->containing_set(0)) set->set_status(NOT_RESOLVABLE, 0);
  }
}

// ---- stack helpers ----

void zrv2_push_mapped_reversed(ZRV2_stack<ZRV2_node>& stack, ZRV2_stack<ZRV2_d_node>& target) {
  for (std::size_t i = 0; i < stack.count(); ++i) {
    ZRV2_node* const n = stack.at(i);
    ZRV2_d_node* const d = n != nullptr ? n->as_d_node() : nullptr;
    if (d != nullptr) target.push(d);
  }
}

// The two stacks must be distinct, because count() is read again on each pass and would grow with
// every push. Null entries are passed on here.
void zrv2_push_stack_reversed(ZRV2_stack<ZRV2_node>& stack, ZRV2_stack<ZRV2_node>& target) {
  for (std::size_t i = 0; i < stack.count(); ++i) target.push(stack.at(i));
}

void zrv2_sort_and_collect(ZRV2_stack<ZRV2_node>& stack, ZRV2_stack<ZRV2_d_node>& target, zrv2_node_order order) {
  // A null order collects nothing, even from a filled stack.
  if (stack.empty() || order == nullptr) return;
  std::vector<ZRV2_node*> entries;
  entries.reserve(stack.count());
  for (std::size_t i = 0; i < stack.count(); ++i) entries.push_back(stack.at(i));
  // A negative result from order puts a before b, and ties keep their index order. Null entries
  // are filtered out only after sorting, so order may be handed them.
  std::stable_sort(entries.begin(), entries.end(), [order](ZRV2_node* a, ZRV2_node* b) { return order(a, b) < 0; });
  // The sorted entries on a work stack (first in order oldest), then mapped back reversed.
  ZRV2_stack<ZRV2_node> sorted;
  for (ZRV2_node* n : entries) sorted.push(n);
  zrv2_push_mapped_reversed(sorted, target);
}
