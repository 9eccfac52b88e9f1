/*
 * Answers questions about a spline node on behalf of code outside its class: mask text,
 * discontinuities, evaluated points, parameter range, transformation, comparison of definitions
 * and searches along identity constraints. The node-level enquiries resolve the node to its curve
 * through curve_of and check their arguments before they read or change that curve. Comparison and
 * counting walk two splines side by side, pairing control points and conditions by index and not
 * by position in the plane. Searches and counts that must not meet a node twice take a mark bit
 * from the context's flag pool for the length of one call. The inflection methods share one test
 * for a live condition, so a constraint pruned by one call is no longer found by the next.
 */
#include "splines/spline_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "geometry/curves/end_extension.h"
#include "geometry/curves/spline.h"
#include "nodes/geometry_node.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "splines/ic_node.h"
#include "splines/spline_definition.h"
#include "splines/spline_g_node.h"
#include "splines/spline_identity_search.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

#include "interface/enum_names.h"

namespace {

// Bits 0 to 24 are examined, which keeps `1 << bit` a positive int.
constexpr int kMaskBits = 25;
constexpr int kLineWidth = 80;

}  // namespace

// `column` counts the characters already on the current output line, and an empty text doubles as
// the sign that no name has been written yet, so the first name gets no separator.
void zrv2_write_bs_mask(std::string& text, int mask) {
  text.clear();
  int column = 0;
  for (int bit = 0; bit < kMaskBits; ++bit) {
    const int value = 1 << bit;
    if ((mask & value) == 0) continue;
    const char* name = zrv2_bs_mask_name(value);
    const int length = static_cast<int>(std::strlen(name));
    if (!text.empty()) {
      text += '|';
      ++column;
    }
    // The separator is already in place when the break is decided, so a broken line ends in "|".
    // With 70 characters written, the separator makes 71; a name of 12 would reach 83, so a new
    // line starts at column 1 and ends at column 13.
    if (column + length >= kLineWidth) {
      text += "\n ";
      column = 1;
    }
    text += name;
    column += length;
  }
}

namespace {

// Folds three cases into null: no node, a node that is no spline, and a spline node without
// geometry. The callers answer NOT_A_SPLINE for all of them.
ZRV2_spline* curve_of(ZRV2_g_node* node) {
  if (node == nullptr || node->is_spline() == 0) return nullptr;
  ZRV2_geometry* const geometry = node->get_spline_geometry();
  return geometry != nullptr ? geometry->as_spline() : nullptr;
}

}  // namespace

int zrv2_spline_discontinuities(ZRV2_g_node* node, int k, int* count, double* parameters) {
  ZRV2_spline* const curve = curve_of(node);
  if (curve == nullptr) return ZRV_BS_STATUS_NOT_A_SPLINE;
  // The upper bound is the degree. An order of 4 admits k from 1 to 3, and an order of 1 admits no
  // k at all.
  if (count == nullptr || k < 1 || k > curve->spline_order() - 1) return ZRV_BS_STATUS_BAD_DATA;
  if (k == 1) {
    // The first order is read from the list the curve holds, while higher orders go through a
    // separate query. The count is stored even without an output array, so a caller can ask for it
    // first, size the array and call again.
    const int n = curve->discontinuity_count();
    *count = n;
    if (parameters != nullptr) {
      const auto& list = curve->discontinuity_list();
      // Copying stops at the shorter of the reported count and the list, so the list is not read
      // past its end.
      for (int i = 0; i < n && i < list.size(); ++i) parameters[i] = list[i];
    }
  } else {
    curve->discontinuities_of_order(k, count, parameters);
  }
  return ZRV_BS_STATUS_OK;
}

int zrv2_spline_evaluate(ZRV2_g_node* node, double u, int derivatives, int side, double* points) {
  ZRV2_spline* const curve = curve_of(node);
  if (curve == nullptr) return ZRV_BS_STATUS_NOT_A_SPLINE;
  if (points == nullptr || derivatives < 0 || !std::isfinite(u)) return ZRV_BS_STATUS_BAD_DATA;
  // Derivatives beyond the degree vanish: only those up to the degree are evaluated, so a huge count
  // from the host costs no work array of its size.
  const int degree = curve->spline_order() - 1;
  // A cubic asked for 10 derivatives evaluates 3 and needs 4 work entries; the caller still
  // receives 22 doubles, of which the last 14 are zero. The inner max keeps the size at one entry
  // or more.
  const int evaluated = std::min(derivatives, std::max(degree, 0));
  std::vector<ZRV2_vector_2d> values(static_cast<std::size_t>(evaluated) + 1);
  // A side other than ZRV_DS_LOWER counts as upper. The output is filled after this call succeeds,
  // so a failed evaluation leaves the caller's array as it was.
  if (!curve->evaluate_derivatives(u, evaluated, values.data(), side == ZRV_DS_LOWER ? 0 : 1))
    return ZRV_BS_STATUS_BAD_DATA;
  for (int i = 0; i <= derivatives; ++i) {
    const ZRV2_vector_2d v = i <= evaluated ? values[static_cast<std::size_t>(i)] : ZRV2_vector_2d{0.0, 0.0};
    points[2 * static_cast<std::size_t>(i)] = v.x;
    points[2 * static_cast<std::size_t>(i) + 1] = v.y;
  }
  return ZRV_BS_STATUS_OK;
}

int zrv2_spline_parameter_limits(ZRV2_g_node* node, double* lower, double* upper) {
  ZRV2_spline* const curve = curve_of(node);
  if (curve == nullptr) return ZRV_BS_STATUS_NOT_A_SPLINE;
  if (lower == nullptr || upper == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  // The guard must exist before the limits are read and lives until the function returns; without
  // it the end extensions would still take part in the range.
  ZRV2_end_extension_guard guard(curve);
  double maximum = 0.0, minimum = 0.0;
  // The maximum comes first in this call, the reverse of this function's own parameter order.
  curve->bounded_limits(maximum, minimum);
  *lower = minimum;
  *upper = maximum;
  return ZRV_BS_STATUS_OK;
}

int zrv2_transform_spline(ZRV2_g_node* node, const double* matrix) {
  if (matrix == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  ZRV2_spline* const curve = curve_of(node);
  if (curve == nullptr) return ZRV_BS_STATUS_NOT_A_SPLINE;
  // All nine entries are checked before the curve is touched, so a NaN or infinity in the last one
  // cannot leave a half-applied transformation.
  for (int i = 0; i < 9; ++i)
    if (!std::isfinite(matrix[i])) return ZRV_BS_STATUS_BAD_DATA;
  curve->apply_matrix(matrix);
  return ZRV_BS_STATUS_OK;
}

// ---- Services of the spline node ----

int ZRV2_spline_g_node::same_definition_as(ZRV2_spline_g_node* other) {
  if (other == nullptr) return 0;
  if (other == this) return 1;
  // The count depends on which spline is named first, so it is taken once in each direction and
  // the two results must agree.
  if (zrv2_spline_defining_point_count(this, other) != zrv2_spline_defining_point_count(other, this)) return 0;
  const int count = interp_condition_count();
  if (count != other->interp_condition_count()) return 0;
  for (int i = 0; i < count; ++i) {
    // Conditions are matched by index, so the same conditions in another order answer 0. Type and
    // degeneracy are compared here, not the values the conditions carry.
    ZRV2_ic_node* const a = get_interp_condition(i, 1);
    ZRV2_ic_node* const b = other->get_interp_condition(i, 1);
    if (a == nullptr || b == nullptr) return 0;
    if (a->type() != b->type() || a->degenerate != b->degenerate) return 0;
  }
  ZRV2_geometry* const mine = geometry_object();
  ZRV2_geometry* const theirs = other->geometry_object();
  if (mine == nullptr || theirs == nullptr) return 0;
  // Knots take part in the comparison for a spline given by control points, or for an interpolated
  // one when neither spline has a dependent shape. Otherwise the curve is told to leave them out.
  const bool knots = dependence == ZRV_BS_DEPENDENCE_CP || (dependence == ZRV_BS_DEPENDENCE_INTERP &&
                                                            !has_dependent_shape() && !other->has_dependent_shape());
  ZRV2_spline* const curve = mine->as_spline();
  return curve != nullptr ? curve->spline_compatibility(theirs, knots ? 1 : 0) : mine->spline_compatibility(theirs);
}

int zrv2_spline_same_definition(ZRV2_g_node* a, ZRV2_g_node* b) {
  // These tests stand before the `a == b` shortcut, so a node that is no spline answers 0 even
  // when compared with itself.
  if (a == nullptr || b == nullptr || a->as_spline_g_node() == nullptr || b->as_spline_g_node() == nullptr) return 0;
  if (a == b) return 1;
  auto* const sa = dynamic_cast<ZRV2_spline_g_node*>(a->as_spline_g_node());
  auto* const sb = dynamic_cast<ZRV2_spline_g_node*>(b->as_spline_g_node());
  if (sa != nullptr && sb != nullptr) return sa->same_definition_as(sb);
  // Other classes answering as splines: their defining points and curve structure alone.
  if (zrv2_spline_defining_point_count(a, b) != zrv2_spline_defining_point_count(b, a)) return 0;
  if (a->control_point_total() != b->control_point_total()) return 0;
  ZRV2_geometry* const ga = a->get_spline_geometry() != nullptr ? a->get_spline_geometry() : a->geometry_object();
  ZRV2_geometry* const gb = b->get_spline_geometry() != nullptr ? b->get_spline_geometry() : b->geometry_object();
  // Without geometry on one side there are no knots to compare, and the matching counts alone
  // decide for equality.
  if (ga == nullptr || gb == nullptr) return 1;
  if (ga->spline_order() != gb->spline_order()) return 0;
  const int count = ga->spline_control_point_count();
  if (count != gb->spline_control_point_count()) return 0;
  const double tolerance = ga->parameter_tolerance();
  // A curve with 6 control points and order 4 has 10 knots, hence count plus order. The negated
  // comparison makes a NaN difference count as a mismatch. Control point positions are not
  // compared.
  for (int i = 0; i < count + ga->spline_order(); ++i)
    if (!(std::fabs(ga->spline_knot(i) - gb->spline_knot(i)) < tolerance)) return 0;
  return 1;
}

// Works in two stages: first it gathers each distinct defining point with its counterpart in the
// other spline, then it counts the points from which a fixed node is found through identities.
int ZRV2_spline_g_node::count_fixed_defining_points(ZRV2_spline_g_node* other) {
  if (other == nullptr) return 0;
  ZRV2_auto_reset_flag seen(context != nullptr ? &context->flag_pool : nullptr);
  if (seen.bit() == 0) return 0;
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> pairs;
  if (other->dependence == ZRV_BS_DEPENDENCE_CP) {
    const int n = std::min(cp_node_count(), other->cp_node_count());
    for (int i = 0; i < n; ++i) {
      ZRV2_g_node* const mine = cp_node(i);
      // A closed spline may hold one node in several slots; the mark lets it be counted once.
      if (mine == nullptr || seen.is_marked(mine)) continue;
      seen.mark(mine);
      pairs.emplace_back(mine, other->cp_node(i));
    }
  }
  const int conditions_n = std::min(condition_count, other->condition_count);
  for (int i = 0; i < conditions_n; ++i) {
    ZRV2_ic_node* const a = get_interp_condition(i, 0);
    ZRV2_ic_node* const b = other->get_interp_condition(i, 0);
    ZRV2_g_node* const mine = a != nullptr ? a->g_node() : nullptr;
    if (mine == nullptr || seen.is_marked(mine)) continue;
    // A condition's point that is also a control point is left out, whether it is the same node or
    // shares its identity class. Classes of zero or below match nothing.
    bool control = false;
    for (int k = 0; k < cp_node_count() && !control; ++k) {
      ZRV2_g_node* const cp = cp_node(k);
      control = cp == mine || (cp != nullptr && cp->identity_class > 0 && cp->identity_class == mine->identity_class);
    }
    if (control) continue;
    seen.mark(mine);
    pairs.emplace_back(mine, b != nullptr ? b->g_node() : nullptr);
  }
  int count = 0;
  for (const auto& [mine, theirs] : pairs) {
    // The marks served to keep duplicates out while gathering; each is cleared before the search
    // from its node begins.
    seen.clear_mark(mine);
    // The filter is built on the counterpart, which is null when the other spline has no node at
    // that condition.
    ZRV2_invalid_if_g filter(theirs);
    if (mine->find_fixed_through_identities(nullptr, &filter) != nullptr) ++count;
  }
  return count;
}

namespace {

// Depth first through identity constraints, in the order of each node's link list, with an explicit
// stack: a chain of identities is as long as the host makes it. Every node is marked when entered,
// so each is entered once and the walk ends.
ZRV2_g_node* find_spline_through_identities(ZRV2_g_node* start, ZRV2_h_node* arriving, ZRV2_g_node_filter* filter,
                                            bool (*accepts)(ZRV2_g_node*), ZRV2_flag& mark) {
  struct Frame {
    ZRV2_node* head;        // the node's first end link; null when it has none
    ZRV2_node* next;        // the link to look at next; null when every link was looked at
    ZRV2_h_node* arriving;  // the link the walk came in by, not followed back
  };
  std::vector<Frame> stack;
  const auto enter = [&](ZRV2_g_node* node, ZRV2_h_node* in) {
    mark.mark(node);
    ZRV2_node* const head = node->end_links != nullptr ? node->end_links->head : nullptr;
    stack.push_back(Frame{head, head, in});
  };
  if (accepts(start)) return start;
  enter(start, arriving);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == nullptr) {
      stack.pop_back();
      continue;
    }
    ZRV2_h_node* const l = static_cast<ZRV2_h_node*>(f.next);
    // The frame is advanced before anything is pushed, because `enter` may reallocate the stack
    // and leave `f` dangling. The link list may be circular, so meeting the head again ends it
    // just as a null does.
    f.next = l->next != nullptr && l->next != f.head ? l->next : nullptr;
    if (l == f.arriving) continue;
    if (!zrv2_walk::is_identity(zrv2_walk::constraint_of(l))) continue;
    ZRV2_g_node* const far = zrv2_walk::far_node(l);
    if (far == nullptr || mark.is_marked(far)) continue;
    // A rejected node is not marked, so the filter is asked again if another link leads to it.
    if (filter != nullptr && filter->rejects(far) != 0) continue;
    if (accepts(far)) return far;
    enter(far, l->partner);
  }
  return nullptr;
}

ZRV2_g_node* find_through_identities(ZRV2_g_node* node, ZRV2_h_node* arriving, ZRV2_g_node_filter* filter,
                                     bool (*accepts)(ZRV2_g_node*)) {
  if (node == nullptr) return nullptr;
  // Testing the start before taking a flag means a direct hit is found even when the pool has no
  // bit left.
  if (accepts(node)) return node;
  ZRV2_auto_reset_flag mark(node->context != nullptr ? &node->context->flag_pool : nullptr);
  if (mark.bit() == 0) return nullptr;
  return find_spline_through_identities(node, arriving, filter, accepts, mark);
}

// A zero second derivative with a live constraint node.
bool is_live_inflection(ZRV2_ic_node* c, double tolerance, const ZRV2_solve_state* state) {
  if (c == nullptr || c->type() != ZRV_BS_ITYPE_DERIV2) return false;
  ZRV2_vector_2d v;
  c->position(v, state);
  if (std::hypot(v.x, v.y) > tolerance) return false;
  ZRV2_d_node* const d = c->d_node();
  return d != nullptr && d->status != PRUNED;
}

}  // namespace

ZRV2_g_node* zrv2_find_rigid_spline_through_identities(ZRV2_g_node* node, ZRV2_h_node* arriving,
                                                       ZRV2_g_node_filter* filter) {
  return find_through_identities(node, arriving, filter, [](ZRV2_g_node* g) { return g->is_rigidity_0() != 0; });
}

ZRV2_g_node* zrv2_find_scalable_spline_through_identities(ZRV2_g_node* node, ZRV2_h_node* arriving,
                                                          ZRV2_g_node_filter* filter) {
  return find_through_identities(node, arriving, filter, [](ZRV2_g_node* g) { return g->is_rigidity_1() != 0; });
}

ZRV2_d_node* ZRV2_spline_g_node::inflection_constraint_at(double x) {
  ZRV2_geometry* const curve = geometry_object();
  if (curve == nullptr) return nullptr;
  // Two tolerances are in play: `eps` bounds the length of the second derivative, `tol` the
  // distance in parameter.
  const double eps = zrv2_relative_tolerance(context);
  const double tol = curve->parameter_tolerance();
  for (int i = 0; i < condition_count; ++i) {
    ZRV2_ic_node* const c = get_interp_condition(i, 0);
    if (is_live_inflection(c, eps, solve_state()) && std::fabs(c->parameter() - x) <= tol) return c->d_node();
  }
  return nullptr;
}

ZRV2_g_node* ZRV2_spline_g_node::interp_point_node_at(double x) {
  ZRV2_geometry* const curve = geometry_object();
  if (curve == nullptr) return nullptr;
  const double tol = curve->parameter_tolerance();
  for (int i = 0; i < condition_count; ++i) {
    ZRV2_ic_node* const c = get_interp_condition(i, 0);
    // Leaving the loop early relies on conditions standing in rising parameter. With x = 0.5 and
    // tol = 0.01, a condition at 0.48 is skipped, one at 0.495 is examined and one at 0.52 ends
    // the search.
    if (c == nullptr || c->parameter() > x + tol) break;
    if (c->parameter() < x - tol) continue;
    ZRV2_g_node* const g = c->spline_g_node_link();
    // Several conditions can share one parameter, so a node of another kind does not end the
    // search.
    if (g != nullptr && g->kind() == kGKindPoint) return g;
  }
  return nullptr;
}

// Releases the other spline's inflection constraints that repeat a live one of this spline, whose
// own stay in force. The result is 1 when a release succeeded, not the number released.
int ZRV2_spline_g_node::prune_matching_inflections(ZRV2_spline_g_node* other) {
  if (other == nullptr) return 0;
  const double eps = zrv2_relative_tolerance(context);
  int pruned = 0;
  for (int i = 0; i < condition_count; ++i) {
    ZRV2_ic_node* const c = get_interp_condition(i, 0);
    if (!is_live_inflection(c, eps, solve_state())) continue;
    const double at = c->parameter();
    // The window scales with the parameter: at 2 it is twice `eps`, and at 0 an exact match is
    // required.
    const double window = std::fabs(at) * eps;
    // Every condition of the other spline is looked at for every inflection: the conditions of a
    // spline given by its control points need not run in rising parameter, and a scan that went on
    // from where the last one stopped found a later inflection's match only at the other's last
    // condition. A pruned match is no longer live, so none is released twice.
    for (int j = 0; j < other->condition_count; ++j) {
      ZRV2_ic_node* const o = other->get_interp_condition(j, 0);
      if (o == nullptr || std::fabs(o->parameter() - at) > window) continue;
      if (!is_live_inflection(o, eps, other->solve_state())) continue;
      if (o->d_node()->release_with_status(PRUNED) != 0) pruned = 1;
    }
  }
  return pruned;
}
