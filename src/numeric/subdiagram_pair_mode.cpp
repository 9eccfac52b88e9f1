// Pair mode: two curves that meet end to end with a tangency whose help parameter a pair record
// holds, and whose end points are also tied by a coincidence, describe the same contact twice. For
// the attempt the coincidence (or the constraint that joins the two end points) is taken out of the
// system; the preparation puts it back afterwards.

#include <cmath>

#include "foundation/containers/inline_vector.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kEndUpper = 1;
constexpr int kEndLower = 2;

bool is_pair_curve(ZRV2_g_node* g) {
  if (g == nullptr) return false;
  const int k = g->kind();
  return k == kGKindParametric || k == kGKindSpline || k == kGKindConic;
}

// Where the constraint's help point on the curve sits: 1 at the upper end of a bounded parameter
// range, 2 at the lower end (within the curve's parameter tolerance), 0 elsewhere or without one.
int help_point_end(ZRV2_d_node* d, ZRV2_geometry* curve, double* end_parameter) {
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  if (data == nullptr || curve == nullptr || data->has_help_point_on(curve) == 0) return 0;
  double upper = 0.0, lower = 0.0;
  if (!curve->limits(upper, lower)) return 0;
  const double t = zrv2_help_parameter_on_value(data, curve);
  const double tolerance = curve->parameter_tolerance();
  if (std::fabs(t - upper) <= tolerance) {
    *end_parameter = upper;
    return kEndUpper;
  }
  if (std::fabs(t - lower) <= tolerance) {
    *end_parameter = lower;
    return kEndLower;
  }
  return 0;
}

// The POINT tied to the curve by a COINCIDENT constraint whose help parameter on the curve lies
// within the curve's parameter tolerance of `parameter`, with that constraint; null when none.
ZRV2_g_node* coincident_point_at(ZRV2_g_node* curve, double parameter, ZRV2_d_node** constraint) {
  ZRV2_geometry* const geometry = curve->geometry_object();
  if (geometry == nullptr) return nullptr;
  const double tolerance = geometry->parameter_tolerance();
  ZRV2_g_node* found = nullptr;
  zrv2_walk::for_all_links(curve->end_links, [&](ZRV2_h_node* link) {
    if (found != nullptr) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (d == nullptr || d->kind != COINCIDENT || far == nullptr || far->kind() != kGKindPoint) return;
    ZRV2_dimension_data* const data = d->dimension_data();
    if (data == nullptr || data->has_help_point_on(geometry) == 0) return;
    if (std::fabs(zrv2_help_parameter_on_value(data, geometry) - parameter) > tolerance) return;
    found = far;
    *constraint = d;
  });
  return found;
}

}  // namespace

int ZRV2_subdiagram::pair_help_point_known(ZRV2_d_node* d, ZRV2_g_node* curve) {
  ZRV2_p_node* const p = zrv2_find_p_node(curve, d);
  if (p == nullptr) return 0;
  for (const ZRV2_pair_record& pair : pair_records)
    if (pair.help_point == p) return 1;
  return 0;
}

int ZRV2_subdiagram::release_pair_coincidences(ZRV2_stack<ZRV2_d_node>& stack) {
  if (pair_records.empty()) return 0;
  struct Triple {
    ZRV2_d_node* tangent;
    ZRV2_g_node* first;
    ZRV2_g_node* second;
  };
  ZRV2_inline_vector<Triple, 8> triples;
  for (const auto& c : constraint_records) {
    ZRV2_d_node* const d = c != nullptr && c->node != nullptr ? c->node->to_d_node() : nullptr;
    if (d == nullptr || d->kind != TANGENT) continue;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (a == b || !is_pair_curve(a) || !is_pair_curve(b)) continue;
    if (pair_help_point_known(d, a) == 0 || pair_help_point_known(d, b) == 0) continue;
    triples.push_back({d, a, b});
  }
  int released = 0;
  for (const Triple& t : triples)
    if (release_end_coincidence(t.tangent, t.first, t.second, stack) != 0) released = 1;
  return released;
}

int ZRV2_subdiagram::release_end_coincidence(ZRV2_d_node* tangent, ZRV2_g_node* first, ZRV2_g_node* second,
                                             ZRV2_stack<ZRV2_d_node>& stack) {
  if (tangent == nullptr || first == nullptr || second == nullptr || context == nullptr) return 0;
  double end_a = 0.0, end_b = 0.0;
  if (help_point_end(tangent, first->geometry_object(), &end_a) == 0 ||
      help_point_end(tangent, second->geometry_object(), &end_b) == 0)
    return 0;
  ZRV2_d_node* coincidence_a = nullptr;
  ZRV2_d_node* coincidence_b = nullptr;
  ZRV2_g_node* const point_a = coincident_point_at(first, end_a, &coincidence_a);
  ZRV2_g_node* const point_b = coincident_point_at(second, end_b, &coincidence_b);
  if (point_a == nullptr || point_b == nullptr) return 0;
  ZRV2_d_node* victim = nullptr;
  if (point_a == point_b) {
    victim = coincidence_a;
  } else {
    // Two end points: the constraint that makes them one (the first of the identity path found).
    ZRV2_auto_reset_flag mark(&context->flag_pool);
    ZRV2_stack<ZRV2_node> path;
    if (!constraint_path_exists(point_a, point_b, 2, mark, &path, 0, 0) || path.count() == 0) return 0;
    victim = static_cast<ZRV2_v_node*>(path.at(0))->to_d_node();
  }
  if (victim == nullptr) return 0;
  ZRV2_h_node* const l1 = victim->first_link();
  ZRV2_h_node* const l2 = victim->second_link();
  if (l1 == nullptr || l2 == nullptr || !l1->is_active() || !l2->is_active()) return 0;
  if (victim->test_flag(ZRV2_d_node::kHelpParameterLinks | ZRV2_d_node::kParameterValueMember)) return 0;
  if (contains_d_node(victim) == 0) return 0;
  // Left out of this attempt's rows; the constraint's ends stop counting until it is put back.
  if (ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(victim))
    record->set_all_states(ZRV2_subdiagram_c_record::kStateLeftOut);
  victim->release_with_status(PRUNED);
  stack.push(victim);
  return 1;
}
