// Alignment, half spaces and help points of a dimension node: which of the several solutions of a
// constraint the application asks for and which one the geometry is in, kept as the node's
// alignment codes, half-space codes and solution choice and as the dimension data's attributes and
// side flags. The geometric decoding and placement are the geometry model's.

#include <cmath>

#include "evaluate/model_statistics.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/alignment_configuration.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_sign.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/owner_queries.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/constraints/closed_form_codes.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_kinds::is_circle_kind;
bool is_free_curve_kind(int k) { return zrv2_kinds::is_free_form_kind(k); }
using zrv2_kinds::is_ellipse_kind;
// Curve kinds for the half-space question: ellipses, free curves and both offsets.
bool is_curve_kind(int k) { return is_ellipse_kind(k) || is_free_curve_kind(k); }

using zrv2_node_reads::geometry_of;
using zrv2_node_reads::kind_of;

// The counts record of the system a constraint is prepared in, reached through its first end.
ZRV2_model_statistics* counts_of(const ZRV2_d_node* d) {
  ZRV2_g_node* const g = d->first_end_node();
  return g != nullptr ? g->global_data : nullptr;
}

// The flag word that the solve state hands to the data's attribute setters: the alignment-update
// switch of the system the constraint is prepared in (1, as during an evaluation, without one).
int solve_state_flag(const ZRV2_d_node* d) {
  const ZRV2_model_statistics* const counts = counts_of(d);
  return counts != nullptr ? counts->solve_state.alignment_update : 1;
}

bool frozen(const ZRV2_dimension_data* data) {
  return data != nullptr && data->test_flag(ZRV2_dimension_data::kAttributesFrozen);
}

// The kinds of constraint that commit nothing.
bool commits_nothing(int kind) {
  return kind == CURVE_LENGTH || kind == PARAMETER_VALUE || kind == HXB_LOOP_SPOKE || zrv2_is_interpolation_kind(kind);
}

// A kind whose end can take the half-space question.
bool half_space_end_kind(int k) { return k == kGKindLine || is_circle_kind(k) || is_curve_kind(k); }

}  // namespace

// ---- alignment codes ----

void ZRV2_d_node::set_alignment_code(int code) {
  if (frozen(dimension_data_) && code != alignment) return;
  alignment = code;
}

void ZRV2_d_node::set_alignment(int code, int enable, int index) {
  if (enable == 0) return;
  if (index == 0) {
    stored_alignment = code;
    set_alignment_code(code);
  } else if (index == 2) {
    set_alignment_code(code);
  }
}

int zrv2_d_node_sense(ZRV2_d_node* node, int index) {
  if (node == nullptr) return 0;
  switch (index) {
    case 0:
      return node->stored_alignment;
    case 1:
      return node->refreshed_sense;
    case 2:
      return node->alignment;
    default:
      return 0;
  }
}

void ZRV2_d_node::compute_alignment() {
  if (!frozen(dimension_data_)) alignment = 0;
  ZRV2_g_node* const ga = first_end_node();
  ZRV2_g_node* const gb = second_end_node();
  ZRV2_geometry* const a = geometry_of(ga);
  ZRV2_geometry* const b = geometry_of(gb);
  const int ka = kind_of(ga), kb = kind_of(gb);

  if (test_flag(kOffsetPair)) {
    // The offsets decide; nothing to compute from the positions.
  } else if (joins_in_relation(kRelationDirection) ||
             (measured_kind() == DISTANCE && ka == kGKindLine && kb == kGKindLine)) {
    if (a != nullptr && b != nullptr) set_alignment_code(a->direction_quadrant(b));
  } else if (as_renormalise() != nullptr) {
    // Renormalised nodes keep what they have.
  } else if (kind == COINCIDENT && test_flag(kIdentity)) {
    if (ka != kGKindEllipse && ka != kGKindParametric && ka != kGKindSpline && ka != kGKindConic) return;
    if (a != nullptr && b != nullptr) set_alignment_code(a->direction_quadrant(b));
  } else if (kind == COINCIDENT || kind == DISTANCE || kind == TANGENT) {
    if (a != nullptr && b != nullptr) set_alignment_code(a->circle_alignment_code(b, dimension_data_));
    if (kind == DISTANCE && get_equal_group() != nullptr && zrv2_signs_implicit(alignment) != 0 && a != nullptr &&
        b != nullptr) {
      // The centres are one when a chain of CONCENTRIC or identity links joins the ends. The chain
      // is walked, not read from the location classes: those are numbered later in an evaluation
      // and are stale or unset while the constraint is prepared.
      const bool joined = zrv2_centres_linked(ga, gb) != 0;
      const double lin = zrv2_linear_resolution(kit_context());
      if (joined && is_circle_kind(ka) && is_circle_kind(kb)) {
        const double ra = a->circle_radius(1), rb = b->circle_radius(1);
        if (ra > rb + lin) set_alignment_code(5);
        else if (ra < rb - lin) set_alignment_code(6);
      } else if (joined && ka == kGKindPoint && is_circle_kind(kb)) {
        set_alignment_code(6);
      } else if (joined && is_circle_kind(ka) && kb == kGKindPoint) {
        set_alignment_code(5);
      }
    }
  } else {
    return;
  }
  if (solve_state_flag(this) != 0) stored_alignment = alignment;
}

void ZRV2_d_node::update_alignment() {
  if (dimension_data_ == nullptr || dimension_data_->help_point_count() == 0) return;
  ZRV2_g_node* const ga = first_end_node();
  ZRV2_g_node* const gb = second_end_node();
  const bool solved = derive_public_status() == D_SOLVED && (ga == nullptr || ga->public_status != G_OVER_DEFINED) &&
                      (gb == nullptr || gb->public_status != G_OVER_DEFINED);
  const double x = solved ? required_value() : 0.0;
  if (kind == DISTANCE && distance_reference(nullptr, nullptr) != ZRV_NOT_DIRECTED) return;
  ZRV2_geometry* const a = geometry_of(ga);
  ZRV2_geometry* const b = geometry_of(gb);
  ZRV2_geometry::update_dimension_help_points(a, b, dimension_data_, alignment, solved ? 1 : 0, x);

  ZRV2_d_node* const rep = proxy_representative();
  if (rep == nullptr || rep == this) return;
  ZRV2_h_node* const first = first_link();
  ZRV2_h_node* const second = second_link();
  const bool own_inactive = (first == nullptr || !first->is_active()) && (second == nullptr || !second->is_active());
  const bool rep_inactive = (rep->first_link() == nullptr || !rep->first_link()->is_active()) &&
                            (rep->second_link() == nullptr || !rep->second_link()->is_active());
  if (!own_inactive || rep_inactive) return;
  rep->update_alignment();
  ZRV2_dimension_data* const rep_data = rep->dimension_data_;
  if (rep_data == nullptr) return;
  for (ZRV2_geometry* g : {a, b}) {
    if (g == nullptr || rep_data->has_help_point_on(g) == 0) continue;
    dimension_data_->copy_help_point_on(g, rep_data->help_point_on(g));
  }
}

ZRV2_dimension_data* ZRV2_d_node::flip_end_alignment(ZRV2_g_node* g) {
  int end = 0;
  if (dimension_data_ != nullptr && g != nullptr) {
    if (g == first_end_node() || g == first_end) {
      dimension_data_->toggle_flag(ZRV2_dimension_data::kAlignmentFlipped1);
      end = 1;
    } else if (g == second_end_node() || g == second_end) {
      dimension_data_->toggle_flag(ZRV2_dimension_data::kAlignmentFlipped2);
      end = 2;
    }
  }
  set_alignment_code(zrv2_flip_alignment_sign(alignment, end));
  return dimension_data_;
}

void ZRV2_d_node::update_alignment_code(int a, int b) {
  if (alignment < 1 || alignment > 4 || dimension_data_ == nullptr) return;
  const int half_space = dimension_data_->alignment_attribute(2);
  if (half_space != 1 && half_space != 2) return;
  const int swapped = (alignment & 1) != 0 ? alignment + 1 : alignment - 1;
  const int flag = solve_state_flag(this);
  if (a != 0) {
    if (b == 0 && flag != 0) set_alignment(swapped, 1, 0);
    dimension_data_->set_alignment_attribute(3 - half_space, flag, 0);
  } else if (b != 0 && flag != 0) {
    set_alignment(swapped, 1, 0);
  }
}

int ZRV2_d_node::configuration_class() {
  if (dimension_data_ == nullptr) return 0;
  int k1 = kind_of(first_end_node()), k2 = kind_of(second_end_node());
  if (k1 > k2) std::swap(k1, k2);
  switch (dimension_data_->help_point_count()) {
    case 1:
      if ((k1 == kGKindPoint && (k2 == kGKindCircle || k2 == kGKindConic)) ||
          (k1 == kGKindLine && (k2 == kGKindCircle || k2 == kGKindEllipse)))
        return 1;
      return 2;
    case 2:
      return k1 == kGKindCircle && k2 == kGKindCircle ? 3 : 4;
    default:
      return 0;
  }
}

void ZRV2_d_node::compute_choice_code() {
  if (dimension_data_ != nullptr && dimension_data_->is_single_geometry() != 0) return;
  static constexpr int kByClass[5] = {0, 1, 3, 2, 3};
  const int cls = configuration_class();
  int code = kByClass[cls];
  if (cls == 1) {
    const int k1 = kind_of(first_end_node()), k2 = kind_of(second_end_node());
    if ((k1 == kGKindPoint && k2 == kGKindConic) || (k1 == kGKindConic && k2 == kGKindPoint)) code = 0;
  }
  // A recorded configuration that the alignment fixes leaves nothing to choose.
  if (code != 0 && zrv2_alignment_fixes_configuration(dimension_data_, geometry_of(first_end_node()),
                                                      geometry_of(second_end_node()), alignment) != 0)
    code = 0;
  choice_code = code;
}

// ---- half spaces ----

void ZRV2_d_node::ask_half_spaces(int* h1, int* h2) {
  *h1 = 0;
  *h2 = 0;
  if (kind != DISTANCE && kind != EQUAL_DISTANCE && kind != DIRECTED_DISTANCE) return;
  if (!on_main_list() || dimension_data_ == nullptr) return;
  ZRV2_geometry* const a = geometry_of(first_end_node());
  ZRV2_geometry* const b = geometry_of(second_end_node());
  if (a == nullptr || b == nullptr) return;
  const int ka = a->kind(), kb = b->kind();
  if ((is_circle_kind(ka) && dimension_data_->has_help_point_on(a) == 0) ||
      (is_circle_kind(kb) && dimension_data_->has_help_point_on(b) == 0))
    return;
  auto asked = [](int k, int other) {
    if (!half_space_end_kind(k)) return false;
    return !is_curve_kind(k) || other == kGKindPoint || other == kGKindCircle;
  };
  const bool ask1 = asked(ka, kb), ask2 = asked(kb, ka);
  if (!ask1 && !ask2) return;
  int s1 = 0, s2 = 0;
  dimension_data_->owner_half_spaces(a, b, &s1, &s2);
  if (ask1) *h1 = s1;
  if (ask2) *h2 = s2;
}

void ZRV2_d_node::compute_half_spaces() {
  half_space_1 = 0;
  half_space_2 = 0;
  int h1 = 0, h2 = 0;
  ask_half_spaces(&h1, &h2);
  if (h1 == 0 && h2 == 0) return;
  set_half_spaces(h1, h2);
  refresh_alignment();
}

void ZRV2_d_node::set_half_spaces(int h1, int h2) {
  half_space_1 = h1;
  half_space_2 = h2;
}

int zrv2_d_node_has_half_spaces(const ZRV2_d_node* node) {
  return node != nullptr && (node->half_space_1 != 0 || node->half_space_2 != 0) ? 1 : 0;
}

int ZRV2_d_node::copy_half_spaces(int* out, int n) {
  if (out == nullptr || n <= 0) return 2;
  ZRV2_manager_globals* const context = kit_context();
  if (zrv2_read_from_owner(context) != 0) {
    int h1 = 0, h2 = 0;
    ask_half_spaces(&h1, &h2);
    set_half_spaces(h1, h2);
  }
  out[0] = half_space_1;
  if (n > 1) out[1] = half_space_2;
  return 2;
}

void ZRV2_d_node::half_space_agreement(int* x_out, int* p_out, int* q_out) {
  const int h1 = half_space_1, h2 = half_space_2;
  if (h1 == 0 && h2 == 0) return;
  if (dimension_data_ == nullptr) return;
  const int ka = kind_of(first_end_node()), kb = kind_of(second_end_node());
  int s1 = 0, s2 = 0;
  if (zrv2_end_half_spaces(dimension_data_->alignment_attribute(2), alignment, ka, kb, &s1, &s2) == 0) return;
  const bool negative = dimension_data_->non_negative() == 0;
  const bool agree1 = h1 == 0 || s1 == 0 || ((h1 == s1) != negative);
  const bool agree2 = h2 == 0 || s2 == 0 || ((h2 == s2) != negative);
  const bool bad1 = !agree1, bad2 = !agree2;
  const bool f4 = bad2 || (h2 == 0 && bad1);
  bool x = false, p = false, q = false;

  enum { kPoint, kLine, kCircle, kEllipse, kCurve, kOther };
  auto cls = [](int k) {
    if (k == kGKindPoint) return kPoint;
    if (k == kGKindLine) return kLine;
    if (is_circle_kind(k)) return kCircle;
    if (is_ellipse_kind(k)) return kEllipse;
    if (is_free_curve_kind(k)) return kCurve;
    return kOther;
  };
  const int ca = cls(ka), cb = cls(kb);
  switch (ca) {
    case kPoint:
      if (cb == kLine || cb == kCircle || cb == kEllipse || cb == kCurve) x = bad2;
      break;
    case kLine:
      if (cb == kPoint || cb == kEllipse || cb == kCurve) {
        x = bad1;
      } else if (cb == kLine) {
        p = h1 != 0 ? bad1 : bad2;
        q = h2 != 0 ? bad2 : bad1;
      } else if (cb == kCircle) {
        if (h1 == 0 && bad2) x = true;
        else if (agree1) q = f4;
        else if (f4) x = true;
        else x = q = true;
      }
      break;
    case kCircle:
      if (cb == kPoint) {
        x = bad1;
      } else if (cb == kLine) {
        if (h1 == 0 && agree2) {
          p = true;
        } else if (agree1 && agree2) {
        } else if (agree1) {
          x = p = true;
        } else if (!f4) {
          p = true;
        } else {
          x = true;
        }
      } else if (cb == kCircle) {
        p = h1 != 0 ? bad1 : bad2;
        q = h2 != 0 ? bad2 : bad1;
        if (p && (h2 != 0 ? bad2 : bad1)) {
          x = true;
          p = q = false;
        }
      } else if (cb == kEllipse) {
        if (h1 == 0 || h2 == 0) {
          x = !(agree1 && agree2);
        } else if (agree1) {
          if (bad2) x = p = true;
        } else if (agree2) {
          p = true;
        } else {
          x = true;
        }
      } else if (cb == kCurve) {
        x = bad2;
        if (h1 != 0) p = agree1 != agree2;
      }
      break;
    case kEllipse:
      if (cb == kPoint) {
        x = bad1;
      } else if (cb == kLine) {
        x = bad2;
      } else if (cb == kCircle) {
        if (h1 == 0 || h2 == 0) {
          x = !(agree1 && agree2);
        } else if (agree1) {
          q = bad2;
        } else {
          q = agree2;
          x = true;
        }
      }
      break;
    case kCurve:
      if (cb == kPoint) {
        x = bad1;
      } else if (cb == kLine) {
        x = bad2;
      } else if (cb == kCircle) {
        x = bad1;
        if (h2 != 0) q = agree1 != agree2;
      }
      break;
    default:
      break;
  }
  if (x_out != nullptr) *x_out = x ? 1 : 0;
  if (p_out != nullptr) *p_out = p ? 1 : 0;
  if (q_out != nullptr) *q_out = q ? 1 : 0;
}

void ZRV2_d_node::flip_circle_side(ZRV2_g_node* g) {
  ZRV2_g_node* const ga = first_end_node();
  ZRV2_g_node* const gb = second_end_node();
  const bool g1 = g != nullptr && g == ga && is_circle_kind(kind_of(g));
  const bool g2 = g != nullptr && !g1 && g == gb && is_circle_kind(kind_of(g));
  if (kind == DISTANCE && proxy != nullptr && distance_reference(nullptr, nullptr) != ZRV_NOT_DIRECTED) {
    // A circle end flips on the support node that ties it to the proxy.
    ZRV2_directed_d_node* const directed = proxy->as_directed_d_node();
    ZRV2_d_node* const support =
        directed == nullptr ? nullptr : (g1 ? directed->support_1 : (g2 ? directed->support_2 : nullptr));
    if (!g1 && !g2) proxy->flip_circle_side(nullptr);
    else if (support != nullptr) support->flip_circle_side(g);
    refresh_alignment();
    return;
  }
  if (dimension_data_ != nullptr) {
    dimension_data_->toggle_flag(g1   ? ZRV2_dimension_data::kCircleSideFlipped1
                                 : g2 ? ZRV2_dimension_data::kCircleSideFlipped2
                                      : ZRV2_dimension_data::kDistanceSideFlipped);
  }
  refresh_alignment();
}

void ZRV2_d_node::distance_end_flags(int* pending, int* first, int* second) {
  // The end flips a distance can carry are already read by the alignment refresh itself: the sides
  // the user flipped are the data's flags 0x4000 (pending toggle), 0x8000 and 0x10000 (first and
  // second end), and the reversal of a regenerated end reaches it through the data's half space
  // (bit 0x800000, half_space). The dimension data keeps no other per-end state that would flip an
  // end, so no further flag is raised; raising one from those sources again would flip twice.
  if (pending != nullptr) *pending = 0;
  if (first != nullptr) *first = 0;
  if (second != nullptr) *second = 0;
}

// ---- commit and application answers ----

void ZRV2_d_node::record_output_kind() {
  if (commits_nothing(kind) || dimension_data_ == nullptr) return;
  const int flag = solve_state_flag(this);
  if (test_flag(kOffsetPair)) {
    ZRV2_geometry* const a = geometry_of(first_end_node());
    ZRV2_geometry* const b = geometry_of(second_end_node());
    if (a != nullptr && b != nullptr)
      dimension_data_->set_alignment_attribute(b->offset_distance(1) < a->offset_distance(1) ? 2 : 1, flag, 0);
  } else if (ZRV2_h_node* const link = first_link()) {
    // The closed-form classification records the configuration in the data.
    zrv2_link_closed_form_code(link, 0, nullptr);
  }
  const int half_space = dimension_data_->alignment_attribute(2);
  ZRV2_g_node* const star = is_star_spoke() != 0 ? get_star_node() : nullptr;
  if (star == nullptr) {
    dimension_data_->set_alignment_attribute(half_space, flag, 0);
    return;
  }
  // A star spoke commits into each spoke of its star.
  zrv2_walk::for_all_links(star->end_links, [&](ZRV2_h_node* l) {
    ZRV2_d_node* const spoke = zrv2_walk::constraint_of(l);
    if (spoke != nullptr && spoke->is_star_spoke() != 0 && spoke->dimension_data_ != nullptr)
      spoke->dimension_data_->set_alignment_attribute(half_space, flag, 0);
  });
}

void ZRV2_d_node::tangent_configuration(int equal_derivative) {
  if (dimension_data_ == nullptr || !dimension_data_->is_owned()) return;
  ZRV2_g_node* const ga = first_end_node();
  ZRV2_g_node* const gb = second_end_node();
  const int ka = kind_of(ga), kb = kind_of(gb);
  // A symmetric constraint relates the directions of its two ends through its axis: its sense is
  // read like that of a parallel.
  if (kind == PARALLEL || kind == PERPENDICULAR || kind == SYMMETRIC) {
    const bool both_fixed = ga != nullptr && gb != nullptr && ga->is_fixed() && gb->is_fixed() &&
                            !zrv2_is_internal_kind(ka) && !zrv2_is_internal_kind(kb);
    ZRV2_g_node* const set_a = ga != nullptr ? ga->containing_set(0) : nullptr;
    const bool one_set = set_a != nullptr && gb != nullptr && set_a == gb->containing_set(0);
    if (both_fixed || one_set) return;
    const int answer = dimension_data_->read_owner_alignment(kit_context());
    if (answer != 0)
      if (ZRV2_model_statistics* const counts = counts_of(this)) ++counts->aligned_directions;
    return;
  }
  if (kind != TANGENT && equal_derivative == 0) return;
  auto tangent_end = [](int k) { return k == kGKindLine || is_circle_kind(k) || is_curve_kind(k); };
  if (kind == TANGENT && ((ka == kGKindLine && kb == kGKindLine) || !tangent_end(ka) || !tangent_end(kb))) return;
  int answer = -1;
  if (equal_derivative != 0) {
    answer = ZRV_equal_derivative_alignment(dimension_data_->owner_handle(), kit_context());
  } else {
    answer = zrv2_dispatch_tangent_alignment(zrv2_dimension_owner_of(dimension_data_), kit_context());
  }
  using D = ZRV2_dimension_data;
  switch (answer) {
    case ZRV_TAN_ALIGNMENT_EQUAL:  // = ZRV_ED_ALIGNMENT_EQUAL
      dimension_data_->set_flag(D::kAlignmentSpecified | D::kAlignmentAlign | D::kAlignmentExplicit);
      break;
    case ZRV_TAN_ALIGNMENT_OPPOSITE:
      dimension_data_->clear_flag(D::kAlignmentAlign);
      dimension_data_->set_flag(D::kAlignmentSpecified | D::kAlignmentExplicit);
      break;
    case ZRV_TAN_ALIGNMENT_CURRENT:
      dimension_data_->clear_flag(D::kAlignmentExplicit);
      dimension_data_->set_flag(D::kAlignmentSpecified);
      break;
    case ZRV_TAN_ALIGNMENT_FREE:
      if (equal_derivative == 0) dimension_data_->clear_flag(D::kAlignmentSpecified);
      break;
    default:
      break;
  }
  if (kind == TANGENT && (answer == ZRV_TAN_ALIGNMENT_EQUAL || answer == ZRV_TAN_ALIGNMENT_OPPOSITE ||
                          answer == ZRV_TAN_ALIGNMENT_CURRENT))
    if (ZRV2_model_statistics* const counts = counts_of(this)) ++counts->aligned_tangents;
}

void ZRV2_d_node::reset_side_flags() {
  using D = ZRV2_dimension_data;
  if (dimension_data_ != nullptr)
    dimension_data_->clear_flag(D::kDistanceSideFlipped | D::kCircleSideFlipped1 | D::kCircleSideFlipped2);
  if (kind == DISTANCE && proxy != nullptr && proxy != this &&
      distance_reference(nullptr, nullptr) != ZRV_NOT_DIRECTED) {
    // The proxy's two support nodes and the proxy itself.
    ZRV2_directed_d_node* const directed = proxy->as_directed_d_node();
    ZRV2_d_node* const nodes[3] = {directed != nullptr ? directed->support_1 : nullptr,
                                   directed != nullptr ? directed->support_2 : nullptr, proxy};
    for (ZRV2_d_node* const n : nodes) {
      if (n == nullptr || n == this) continue;
      if (ZRV2_dimension_data* const pd = n->dimension_data_)
        pd->clear_flag(D::kDistanceSideFlipped | D::kCircleSideFlipped1 | D::kCircleSideFlipped2);
      n->refresh_alignment();
    }
  }
  refresh_alignment();
}

// ---- value and ends ----

void ZRV2_d_node::refresh_dimension_data(int a) {
  if (dimension_data_ == nullptr) return;
  const ZRV2_direction_record* const before = dimension_data_->direction_record();
  ZRV2_g_node* const old_reference = before != nullptr ? before->reference : nullptr;
  dimension_data_->refresh_value(1, kit_context());
  // The value refresh re-reads the direction from the owner; with `a` the reference is noted as this
  // system sees it (its own copy of a shared line).
  const ZRV2_direction_record* const after = dimension_data_->direction_record();
  ZRV2_g_node* new_reference = after != nullptr ? after->reference : nullptr;
  if (a != 0 && kind == DISTANCE) distance_reference(nullptr, &new_reference);
  if (kind == DISTANCE && proxy != nullptr && proxy != this && proxy->dimension_data_ != nullptr &&
      distance_reference(nullptr, nullptr) != ZRV_NOT_DIRECTED) {
    ZRV2_dimension_data* const pd = proxy->dimension_data_;
    pd->set_value(dimension_data_->cached_value());
    pd->assign_flag(ZRV2_dimension_data::kMagnitude, dimension_data_->test_flag(ZRV2_dimension_data::kMagnitude));
    pd->set_direction_sense(dimension_data_->direction_sense());
    zrv2_copy_value_sign(dimension_data_, pd);
  }
  // The reference line holds the distance among its dependent constraints, in step with the data's
  // record (the erase drops it from the recorded line): a changed reference moves the registration.
  if (new_reference != old_reference) {
    if (old_reference != nullptr) old_reference->remove_dependent_constraint(this);
    if (new_reference != nullptr) new_reference->add_dependent_constraint(this);
  }
  if (a != 0 && on_main_list()) compute_half_spaces();
}

void ZRV2_d_node::set_value(double x, int a) {
  if (kind == PARAMETER_VALUE) {
    if (a != 0) return;
    ZRV2_p_node* node = zrv2_find_p_node(first_end_node(), this);
    if (node == nullptr || node->fixity == 0) return;
    // The chain of followers shares the value: each takes it on its own curve.
    for (int guard = 0; node != nullptr && guard < 1024; node = node->follower_p_node, ++guard)
      node->set_help_parameter(x, 0);
    return;
  }
  ZRV2_v_node::set_value(x);
  if (kind == DISTANCE && proxy != nullptr && proxy != this && distance_reference(nullptr, nullptr) != ZRV_NOT_DIRECTED)
    proxy->set_value(x, a);
}

void ZRV2_d_node::reset_dimension_data(int a) {
  switch (status) {
    case OVER_DEF:
    case NOT_CONSISTENT_DIMENSIONS:
    case NOT_CONSISTENT_OTHER:
    case NOT_CONSISTENT_UNKNOWN:
    case NOT_CHANGED:
      set_status(RESOLVED, 0);
      break;
    default:
      break;
  }
  public_status = D_UNKNOWN;
  if (dimension_data_ == nullptr) return;
  const int low = a & 0xff;
  dimension_data_->reset_help_points(low, 0);
  if (low == 0) {
    // Missing help points are placed from the current positions.
    ZRV2_geometry::update_dimension_help_points(geometry_of(first_end_node()), geometry_of(second_end_node()),
                                                dimension_data_, alignment, 0, 0.0);
  }
}

// No placement of help points between the offset roots of the two ends (with sides from the pair's
// bound status) is kept beside the end operations: no resolution routine asks for one, and offset
// nodes read their side through zrv2_offset_help_point_side.
void ZRV2_d_node::replace_end(ZRV2_g_node* old_end, ZRV2_g_node* new_end) {
  if (old_end == nullptr) return;
  if (first_end == old_end) first_end = new_end;
  if (second_end == old_end) second_end = new_end;
  if (dimension_data_ == nullptr) return;
  const ZRV2_direction_record* const record = dimension_data_->direction_record();
  if (record != nullptr && record->reference == old_end) dimension_data_->set_direction_record(nullptr);
  dimension_data_->replace_geometry(geometry_of(old_end), geometry_of(new_end));
}

// ---- help-point accessors ----

ZRV2_help_point* ZRV2_d_node::help_point_object(ZRV2_ap_node* link) {
  if (link == nullptr || dimension_data_ == nullptr) return nullptr;
  ZRV2_g_node* const g = link->owner_node();
  if (g == nullptr || zrv2_is_internal_kind(g->kind())) return nullptr;
  if (dimension_data_->is_single_geometry() != 0)
    return dimension_data_->help_point_by_end(link == first_link() ? 1 : 0);
  ZRV2_geometry* const geometry = g->geometry_object();
  if (geometry == nullptr || dimension_data_->has_help_point_on(geometry) == 0) return nullptr;
  return dimension_data_->help_point_on(geometry);
}

double zrv2_d_node_help_point_at(ZRV2_d_node* node, ZRV2_g_node* g) {
  if (node == nullptr || g == nullptr || node->dimension_data() == nullptr) return 0.0;
  ZRV2_geometry* const geometry = g->geometry_object();
  if (geometry == nullptr) return 0.0;
  return zrv2_help_parameter_on_value(node->dimension_data(), geometry);
}

double zrv2_d_node_help_point_of_link(ZRV2_d_node* node, ZRV2_ap_node* link) {
  if (node == nullptr || link == nullptr || node->dimension_data() == nullptr) return 0.0;
  ZRV2_dimension_data* const data = node->dimension_data();
  if (data->is_single_geometry() != 0)
    return zrv2_help_parameter_by_end_value(data, link == node->first_link() ? 1 : 0);
  return zrv2_d_node_help_point_at(node, link->owner_node());
}
