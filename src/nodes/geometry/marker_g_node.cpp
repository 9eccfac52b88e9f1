// Marker nodes and the instance markers of relative-transform nodes.

#include "debug/foa_factory.h"
#include "debug/foa_instance_marker.h"
#include "nodes/geometry/marker_g_node.h"

#include <memory>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Both tolerance helpers read the node's context without a null check, so callers must have ruled
// out a null node first.
double angular_tolerance_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g->context); }
double relative_tolerance_of(const ZRV2_g_node* g) { return zrv2_relative_tolerance(g->context); }

// The pair of geometries behind a link's spoke: its star's first and second ends.
void pair_of(ZRV2_h_node* link, ZRV2_g_node** first, ZRV2_g_node** second) {
  // Each output pointer is optional. A link without a constraint writes null to both outputs, and
  // the callers treat that as a missing pair.
  ZRV2_d_node* const d = constraint_of(link);
  if (first != nullptr) *first = d != nullptr ? d->get_star_first_end() : nullptr;
  if (second != nullptr) *second = d != nullptr ? d->get_star_second_end() : nullptr;
}

// A copy of the node's geometry moved by `t`; null without a geometry.
std::unique_ptr<ZRV2_copy_geometry> moved_copy(ZRV2_g_node* node, const ZRV2_transform_2d& t) {
  // The node's own geometry is only read. The transform goes to a copy owned by the returned
  // pointer, so trying out a placement never disturbs the model.
  ZRV2_geometry* const g = node != nullptr ? node->geometry_object() : nullptr;
  if (g == nullptr) return nullptr;
  std::unique_ptr<ZRV2_copy_geometry> copy = ZRV2_copy_geometry::construct_copy_of(*g);
  copy->apply_transform(t, 0);
  return copy;
}

// P: the marked node's current relative transform.
void relative_transform_of(ZRV2_g_node* marked, ZRV2_transform_2d& p) {
  ZRV2_geometry* const g = marked != nullptr ? marked->geometry_object() : nullptr;
  // Without a node or geometry, p keeps the value it came with. Callers pass a fresh transform, so
  // P then counts as the identity.
  if (g != nullptr) g->current_relative_transform(p, 1);
}

// One collection step of a pair or marked geometry: its own visit step, without the out node.
bool passes_visit(ZRV2_g_node* node, ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack) {
  // A null node counts as not passing, so a pair with a missing end stops the collection step that
  // asked.
  return node != nullptr && node->visit_for_collection(flag, stack, nullptr) != 0;
}

}  // namespace

// ---- ZRV2_marker_g_node ----

ZRV2_marker_g_node::ZRV2_marker_g_node(ZRV2_node_list* list, std::int32_t value, ZRV2_idimension_system* system,
                                       ZRV2_manager_globals* context_record)
    : ZRV2_g_node(nullptr, list, kGKindNotGeometry, system != nullptr ? &system->statistics : nullptr, context_record,
                  0, 0, 0, 0),
      marker_value(value) {}

ZRV2_marker_g_node::~ZRV2_marker_g_node() = default;

// ---- ZRV2_instance_marker ----

ZRV2_instance_marker::ZRV2_instance_marker(ZRV2_g_node* marked, ZRV2_node_list* list)
    : ZRV2_marker_g_node(list, 0, marked != nullptr ? marked->dimension_system() : nullptr,
                         marked != nullptr ? marked->context : nullptr),
      marked_node(marked),
      first_link(marked != nullptr && marked->end_links != nullptr ? static_cast<ZRV2_h_node*>(marked->end_links->head)
                                                                   : nullptr) {}

ZRV2_instance_marker::~ZRV2_instance_marker() = default;

// The subclass supplies T through compute_instance_transform; the rest is common to one and two
// pairs. A nonzero result moves the marked geometry, while zero leaves it in place and changes the
// marked node's status instead.
int ZRV2_instance_marker::evaluate_constraints(evaluate_record& record) {
  ZRV2_transform_2d t;
  const int result = compute_instance_transform(t);
  // T is computed before this test, which is why both compute_instance_transform versions check
  // marked_node themselves and return 0 when it is null.
  if (marked_node == nullptr) return result;
  // The check-only request leaves the constraints alone.
  if (record.reserved == 0) marked_node->notify_constraints();
  // This runs before the outcome is handled, so that the status set on failure further down comes
  // last and is not overwritten here.
  marked_node->mark_under_defined();
  int level = 0;
  if (result != 0) {
    // A marked node without geometry still counts as a success: nothing is moved, but the level
    // below becomes 2.
    ZRV2_geometry* const g = marked_node->geometry_object();
    if (g != nullptr) {
      // The geometry gets T as its relative transform: undo the current one, then apply T.
      ZRV2_transform_2d current;
      g->current_relative_transform(current, 1);
      ZRV2_transform_2d move;
      // Composition appends, so move becomes the inverse of the current transform followed by T.
      // With a current shift of (2,0) and T a shift of (5,0), move is (3,0) and the geometry ends
      // at (5,0). Applying T directly would end at (7,0).
      current.inverse(move, relative_tolerance_of(marked_node));
      t.compose_into(move, angular_tolerance_of(marked_node), relative_tolerance_of(marked_node));
      g->apply_transform(move, 0);
    }
    level = 2;
  } else {
    marked_node->set_status(NOT_CONSISTENT_UNKNOWN, 0);
  }
  // The modified mark goes on the marker itself and is set after a failed computation too.
  if (record.argument != 0) mark_modified();
  // Marker and marked node get the same level: 2 after success, 0 after failure.
  lower_mode_level(level);
  marked_node->lower_mode_level(level);
  return result;
}

void* ZRV2_instance_marker::create_foa_data(ZRV2_foa_processor* processor) {
  return zrv2_foa_make_instance_marker_record(this, processor);
}

// ---- ZRV2_one_point_instance_marker ----

ZRV2_one_point_instance_marker::ZRV2_one_point_instance_marker(ZRV2_g_node* marked, ZRV2_h_node* first,
                                                               ZRV2_node_list* list)
    : ZRV2_instance_marker(marked, list) {
  // The base constructor has already stored the head of the marked node's end links; the link
  // chosen by the caller replaces it.
  first_link = first;
}

ZRV2_one_point_instance_marker::~ZRV2_one_point_instance_marker() = default;

void ZRV2_one_point_instance_marker::instance_pair(int /*index*/, ZRV2_g_node** first, ZRV2_g_node** second,
                                                   int* flag) {
  // There is one pair only, so the index is ignored and the flag is always 0.
  pair_of(first_link, first, second);
  if (flag != nullptr) *flag = 0;
}

int ZRV2_one_point_instance_marker::compute_instance_transform(ZRV2_transform_2d& out) {
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* a_image = nullptr;
  instance_pair(0, &a, &a_image, nullptr);
  ZRV2_geometry* const target = a_image != nullptr ? a_image->geometry_object() : nullptr;
  // Returning here leaves out untouched; the zero result tells evaluate_constraints not to use it.
  if (marked_node == nullptr || target == nullptr) return 0;
  ZRV2_transform_2d p;
  relative_transform_of(marked_node, p);
  // The first geometry is carried by P before it is compared with its image, so the coincidence
  // step only has to find the remaining correction M.
  std::unique_ptr<ZRV2_copy_geometry> copy = moved_copy(a, p);
  if (copy == nullptr) return 0;
  const double angular = angular_tolerance_of(marked_node);
  const double relative = relative_tolerance_of(marked_node);
  // P must go into out before M, because M was measured from the copy already moved by P. If P
  // shifts by (2,0) and M by (1,0), out shifts by (3,0).
  p.compose_into(out, angular, relative);
  ZRV2_transform_2d m;
  const int result = zrv2_coincidence_transform(m, copy.get(), target, nullptr, nullptr, 1);
  // M is composed even when the result is 0; the caller discards the transform in that case.
  m.compose_into(out, angular, relative);
  return result;
}

int ZRV2_one_point_instance_marker::visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack,
                                                         ZRV2_g_node** out) {
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* a_image = nullptr;
  instance_pair(0, &a, &a_image, nullptr);
  // The checks stop at the first failure, in the order geometry, image, marked node. The out node
  // is written only once all three have passed.
  if (!passes_visit(a, flag, stack) || !passes_visit(a_image, flag, stack) || !passes_visit(marked_node, flag, stack))
    return 0;
  if (out != nullptr) *out = a;
  return 1;
}

// ---- ZRV2_two_point_instance_marker ----

ZRV2_two_point_instance_marker::ZRV2_two_point_instance_marker(ZRV2_g_node* marked, ZRV2_h_node* first,
                                                               ZRV2_h_node* second, ZRV2_node_list* list)
    : ZRV2_instance_marker(marked, list), second_link(second) {
  // Replaces the list head stored by the base constructor, so that first_link and second_link are
  // the two links the caller paired.
  first_link = first;
}

ZRV2_two_point_instance_marker::~ZRV2_two_point_instance_marker() = default;

void ZRV2_two_point_instance_marker::instance_pair(int index, ZRV2_g_node** first, ZRV2_g_node** second, int* flag) {
  // Index 0 selects the first link; any other value selects the second.
  ZRV2_h_node* const link = index == 0 ? first_link : second_link;
  pair_of(link, first, second);
  if (flag == nullptr) return;
  // A link without a constraint reports 0, the same as a star that still has its positional part.
  ZRV2_d_node* const d = constraint_of(link);
  *flag = d != nullptr && d->star_in_state_1_or_3() == 0 ? 1 : 0;
}

int ZRV2_two_point_instance_marker::compute_instance_transform(ZRV2_transform_2d& out) {
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* a_image = nullptr;
  ZRV2_g_node* b = nullptr;
  ZRV2_g_node* b_image = nullptr;
  instance_pair(0, &a, &a_image, nullptr);
  instance_pair(1, &b, &b_image, nullptr);
  ZRV2_geometry* const a_target = a_image != nullptr ? a_image->geometry_object() : nullptr;
  ZRV2_geometry* const b_target = b_image != nullptr ? b_image->geometry_object() : nullptr;
  // Both images need geometry, as does the marked node to exist; one usable pair is not enough
  // here. The tolerance helpers below rely on this check too.
  if (marked_node == nullptr || a_target == nullptr || b_target == nullptr) return 0;
  ZRV2_transform_2d p;
  relative_transform_of(marked_node, p);
  // Both copies are moved by the same P, so the single correction M found below applies to the two
  // pairs together.
  std::unique_ptr<ZRV2_copy_geometry> a_copy = moved_copy(a, p);
  std::unique_ptr<ZRV2_copy_geometry> b_copy = moved_copy(b, p);
  if (a_copy == nullptr || b_copy == nullptr) return 0;
  const double angular = angular_tolerance_of(marked_node);
  const double relative = relative_tolerance_of(marked_node);
  p.compose_into(out, angular, relative);
  ZRV2_d_node* const first_star_spoke = constraint_of(first_link);
  ZRV2_d_node* const second_star_spoke = constraint_of(second_link);
  // A star carries both parts in states 3 (directional 2 and positional 1 together).
  const bool first_whole = first_star_spoke != nullptr && first_star_spoke->star_in_state_2_or_3() != 0 &&
                           first_star_spoke->star_in_state_1_or_3() != 0;
  const bool second_whole = second_star_spoke != nullptr && second_star_spoke->star_in_state_2_or_3() != 0 &&
                            second_star_spoke->star_in_state_1_or_3() != 0;
  ZRV2_transform_2d m;
  // The solver's own result is kept only when both stars are whole. In the other branches it is
  // dropped and 1 is returned, so evaluate_constraints goes on to move the geometry.
  int result = 1;
  // The pair passed first is the first one if its star is whole, otherwise the second. With the
  // first star in state 1 and the second in state 3, the b pair leads; with the states swapped,
  // the a pair leads. If neither is whole, b still leads.
  if (!first_whole) {
    zrv2_coincidence_transform(m, b_copy.get(), b_target, a_copy.get(), a_target, 1);
  } else if (second_whole) {
    result = zrv2_coincidence_transform(m, a_copy.get(), a_target, b_copy.get(), b_target, 1);
  } else {
    zrv2_coincidence_transform(m, a_copy.get(), a_target, b_copy.get(), b_target, 1);
  }
  // As with one pair, M follows P in out, since it was measured from the moved copies.
  m.compose_into(out, angular, relative);
  return result;
}

int ZRV2_two_point_instance_marker::visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack,
                                                         ZRV2_g_node** out) {
  for (int i = 0; i < 2; ++i) {
    ZRV2_g_node* first = nullptr;
    ZRV2_g_node* second = nullptr;
    instance_pair(i, &first, &second, nullptr);
    // Both pairs are visited before the marked node, and the first end that does not pass ends the
    // step with out unwritten.
    if (!passes_visit(first, flag, stack) || !passes_visit(second, flag, stack)) return 0;
  }
  if (!passes_visit(marked_node, flag, stack)) return 0;
  if (out != nullptr) {
    // The reported node comes from the first link's star alone. It can be null while the step
    // still returns 1, so callers must test it separately.
    ZRV2_d_node* const d = constraint_of(first_link);
    *out = d != nullptr ? d->star_forward() : nullptr;
  }
  return 1;
}
