/*
 * Places and tests the help points at which a NORMAL constraint holds between two geometries, and
 * reports the constraint's status together with that of the supports in its slots. A node released
 * as a duplicate refers through primary to another NORMAL, and support_node follows that chain,
 * exchanging the ends where they are reversed. check_satisfied first runs update_alignment, which
 * copies help points from the tangent supports or has locate_help_points compute them. Pairs with
 * a curve then get a test of their own before the base class decides. reset_dimension_data carries
 * points the other way, from the NORMAL to its tangent supports.
 */
#include "nodes/constraints/normal_d_node.h"

#include <cmath>
#include <memory>

#include "foundation/newton/bound_status.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/normal_help_points.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/node_status.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

using V = ZRV2_vector_2d;

namespace {

// Per-end slots exchanged, shared slots kept.
constexpr int kSwap[ZRV2_normal_d_node::kSlotCount] = {1, 0, 3, 2, 5, 4, 6, 7};
// Longest chain of NORMALs released as duplicates of one another that support_node follows; every
// release points at a NORMAL still active, so a sound chain is far shorter.
constexpr int kPrimaryChainBudget = 1024;

using zrv2_node_reads::geometry_of;

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_curve_geometry_kind;

// Class 0 stands for a missing node or root. Callers require a class above 0 before comparing, so
// two missing ends do not count as the same geometry.
int class_of_root(ZRV2_g_node* g) {
  ZRV2_g_node* const root = g != nullptr ? g->get_offset_root() : nullptr;
  return root != nullptr ? root->identity_class : 0;
}

// A vector of length zero comes back unchanged instead of being divided by zero; (3, 4) becomes
// (0.6, 0.8).
V unit(const V& v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0.0 ? V(v.x / n, v.y / n) : v;
}
using zrv2_vec::perp;

const ZRV2_solve_state* state_of(ZRV2_geometry* g) { return g != nullptr ? g->solve_state : nullptr; }

// A null help point gives a default-constructed vector, and a null geometry passes a null solve
// state on, so callers must check both if the value matters.
V position_of(const ZRV2_help_point* h, ZRV2_geometry* g) {
  V p;
  if (h != nullptr) h->position(p, state_of(g), 1);
  return p;
}

// The point and unit tangent of a geometry at a help point (help vectors: the tangent towards the
// point; help parameters: the derivative there, on the given side).
void point_and_tangent(ZRV2_geometry* g, const ZRV2_help_point* h, int side, V* point, V* tangent) {
  // The side matters only on this branch, where the derivative is taken at the parameter; for a
  // help vector the tangent follows from the position alone.
  if (zrv2_normal_help_on_parameter(h)) {
    V d;
    g->evaluate(h->parameter(state_of(g), 1), point, &d, nullptr, 1, side);
    *tangent = unit(d);
    return;
  }
  *point = position_of(h, g);
  // The tangent is taken towards the point, so the point must be filled in first.
  ZRV2_geometry::tangent_direction_towards(*tangent, g, *point);
  *tangent = unit(*tangent);
}

// hb := the point of `b` nearest to the normal of `a` at ha (b a circle), or the foot of ha on b.
void place_from_other(ZRV2_geometry* a, ZRV2_help_point* ha, ZRV2_geometry* b, ZRV2_help_point* hb, int side) {
  int unsupported = 0;
  V p;
  V t;
  point_and_tangent(a, ha, side, &p, &t);
  if (is_circle_kind(b->kind())) {
    // The normal runs through p at right angles to the tangent: for a tangent along x it is a
    // vertical line. The nearest pair between this line and the circle gives hb a place even where
    // the normal misses the circle.
    ZRV2_line normal(p, perp(t), b->solve_state, b->context);
    V on_b;
    V on_line;
    zrv2_closest_points(on_b, on_line, &normal, b, &unsupported);
    // When the distance routine reports the pair as unsupported, hb keeps the value it came in
    // with; the projection below follows the same rule.
    if (unsupported == 0) hb->set_position(on_b, state_of(b));
    return;
  }
  V foot;
  zrv2_project_point_to_geometry(foot, p, b, &unsupported);
  if (unsupported == 0) hb->set_position(foot, state_of(b));
}

bool fixed(const ZRV2_help_point* h) { return h != nullptr && h->lasting_mark() != 0; }

// Temporary help point on g, holding h's current value.
std::unique_ptr<ZRV2_help_point> copy_on(ZRV2_geometry* g, const ZRV2_help_point* h) {
  // With a null h the point is made with flag 0 and no value is copied. The result can be null,
  // which callers must test. Searching on such a copy leaves the stored help point untouched.
  std::unique_ptr<ZRV2_help_point> made =
      ZRV2_help_point::construct_on_geometry(g, h != nullptr ? h->parameter_flag() : 0, g->context);
  if (made != nullptr && h != nullptr) made->copy_current_from(state_of(g), *h);
  return made;
}

// Lower or upper parameter limit of the curve a bound record holds g at; false when none.
bool clamp_to_limit(ZRV2_bound_status& bounds, ZRV2_geometry* g, ZRV2_help_point* h) {
  if (!zrv2_normal_help_on_parameter(h)) return false;
  if (bounds.at_lower_limit(g) == 0 && bounds.at_upper_limit(g) == 0) return false;
  h->set_parameter(bounds.parameter_for(g));
  return true;
}

}  // namespace

bool zrv2_normal_help_on_parameter(const ZRV2_help_point* h) {
  return h != nullptr && h->as_parameter_const() != nullptr;
}

// ---- construction ----

ZRV2_normal_d_node::ZRV2_normal_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second,
                                       ZRV2_node_list* list, void* application_pointer, int creation_flag)
    : ZRV2_d_node(holder, first, second, list, NORMAL, application_pointer, creation_flag), primary(this) {}

ZRV2_normal_d_node::~ZRV2_normal_d_node() { delete[] supports; }

// The is_normal test is what makes the static_cast valid; null and other kinds give null.
ZRV2_normal_d_node* zrv2_as_normal(ZRV2_d_node* d) {
  return d != nullptr && d->is_normal() != 0 ? static_cast<ZRV2_normal_d_node*>(d) : nullptr;
}

// The array is made on the first store and zero-filled by the trailing parentheses, so slots not
// yet set read as null. An index out of range is ignored.
void ZRV2_normal_d_node::set_slot(int i, ZRV2_d_node* d) {
  if (i < 0 || i >= kSlotCount) return;
  if (supports == nullptr) supports = new ZRV2_d_node*[kSlotCount]();
  supports[i] = d;
}

void ZRV2_normal_d_node::erase() {
  ZRV2_normal_d_node::reattach_ends();
  ZRV2_d_node::erase();
}

// Only the array is freed, not the constraints it refers to. Setting primary back to this node
// ends the chain here, so support_node no longer goes on to another NORMAL.
void ZRV2_normal_d_node::reattach_ends() {
  delete[] supports;
  supports = nullptr;
  primary = this;
  ZRV2_d_node::reattach_ends();
}

// ---- supports and status ----

ZRV2_d_node* ZRV2_normal_d_node::support_node(int index) {
  if (index < 0 || index >= kSlotCount) return nullptr;
  ZRV2_normal_d_node* node = this;
  // The chain of kept NORMALs ends at one that is its own primary. A chain that does not end within
  // the budget runs in a cycle: no node of it stands for the supports, so there is no support.
  int budget = kPrimaryChainBudget;
  // A null primary ends the chain as well as a self-reference does. With a budget of 1024, that
  // many links are followed and the next one gives null.
  while (node->primary != nullptr && node->primary != node) {
    if (--budget < 0) return nullptr;
    // The two NORMALs are reversed when this node's first end is in the class of the primary's
    // second end. The index then moves to the other end's slot: 2 becomes 3, and a second reversal
    // further along makes it 2 again, while 6 and 7 stay. The test is repeated at each link
    // because each pair can be reversed on its own.
    const int own_a = class_of_root(node->first_end_node());
    const int primary_b = class_of_root(node->primary->second_end_node());
    if (own_a > 0 && own_a == primary_b) index = kSwap[index];
    node = node->primary;
  }
  return node->slot(index);
}

// A smaller status is worse. The search starts with the node itself and compares strictly, so on a
// tie the NORMAL wins over its supports, and the result is never null.
ZRV2_v_node* ZRV2_normal_d_node::worst_node() {
  ZRV2_v_node* worst = this;
  for (int i = 0; i < kSlotCount; ++i) {
    ZRV2_d_node* const s = primary != this ? support_node(i) : slot(i);
    if (s != nullptr && s->status < worst->status) worst = s;
  }
  return worst;
}

int ZRV2_normal_d_node::combined_public_status(int) { return worst_node()->derive_public_status(); }

int ZRV2_normal_d_node::merge_public_status(int) {
  ZRV2_v_node* const worst = worst_node();
  // The base version is called by its qualified name, so the worst node's status is merged with
  // this node's own and the override above is not entered again.
  public_status = ZRV2_v_node::combined_public_status(worst->derive_public_status());
  // Only a worst status at or below OVER_DEF is passed on to the end geometries; better ones leave
  // them alone.
  if (worst->status <= OVER_DEF) {
    for (ZRV2_g_node* g : {first_end_node(), second_end_node()})
      if (g != nullptr) g->set_status(worst->status, 0);
  }
  return public_status;
}

// A support the walk over the slots meets for the first time and the application list's walk does not
// reach. One adopted COINCIDENT can stand in two slots (the foot found on both ends sits in the other
// end's foot slot and in the meeting slot); exchanged twice, its help state would swap back.
bool ZRV2_normal_d_node::exchange_once(int i) const {
  ZRV2_d_node* const s = slot(i);
  if (s == nullptr || s->on_main_list()) return false;
  // The scan covers only lower slots, so the first occurrence is the one exchanged: for a support
  // in slots 2 and 6, slot 2 passes and slot 6 finds it again and is refused.
  for (int j = 0; j < i; ++j)
    if (supports[j] == s) return false;
  return true;
}

void ZRV2_normal_d_node::exchange_help_state_a() {
  for (int i = 0; i < kSlotCount; ++i)
    if (exchange_once(i)) supports[i]->exchange_help_state_a();
  ZRV2_d_node::exchange_help_state_a();
}

void ZRV2_normal_d_node::exchange_help_state_b() {
  for (int i = 0; i < kSlotCount; ++i)
    if (exchange_once(i)) supports[i]->exchange_help_state_b();
  ZRV2_d_node::exchange_help_state_b();
}

// Three conditions must hold: the option selects rotation, the node is in the main list, and its
// data is not flagged as profile-owned. Missing dimension data does not rule rotation out, but a
// missing context does.
int ZRV2_normal_d_node::is_rotation_normal() {
  ZRV2_manager_globals* const ctx = kit_context();
  if (ctx == nullptr || ctx->option(ZRV2_option_table::NORMAL_MOTION) != ZRV_OP_NORMAL_ROTATION) return 0;
  if (zrv2_not_in_main_d_node_list(this) != 0) return 0;
  ZRV2_dimension_data* const data = dimension_data();
  return data == nullptr || (data->flags() & ZRV2_dimension_data::kProfileOwned) == 0 ? 1 : 0;
}

// ---- help points ----

int ZRV2_normal_d_node::locate_help_points(ZRV2_help_point* ha, ZRV2_help_point* hb, ZRV2_bound_status* bounds,
                                           int allow_rotation) {
  ZRV2_geometry* const a = geometry_of(first_end_node());
  ZRV2_geometry* const b = geometry_of(second_end_node());
  if (a == nullptr || b == nullptr || ha == nullptr || hb == nullptr) return 0;
  ZRV2_dimension_data* const data = dimension_data();
  // 1. What the data gives.
  const auto given = [&](ZRV2_geometry* g, ZRV2_help_point* h) {
    // Returns true only when the data holds a point for g and updating it succeeds. Without one, h
    // gets a starting value (the reference point, or parameter 0) and the result is false, so that
    // the steps below place it from the other end or by a search.
    if (data != nullptr && data->has_help_point_on(g) != 0) return ZRV2_geometry::update_help_point(g, data, h) != 0;
    if (h->is_vector() != 0) {
      V p;
      g->reference_point(p, 1);
      h->set_position(p, state_of(g));
    } else {
      h->set_parameter(0.0);
    }
    return false;
  };
  const bool given_a = given(a, ha);
  const bool given_b = given(b, hb);
  // 2.
  const int rotation = is_rotation_normal() != 0 && allow_rotation != 0 ? 1 : 0;
  // The value 2 lets the finishing step run its distance search. It stays 2 when both points are
  // given, and only a circle opposite a given end can change it.
  int state = 2;
  if (given_a && !given_b) {
    // 4. Only A given.
    if (is_circle_kind(b->kind())) {
      // The state comes from the given end's p-node, since the side applies to the tangent there.
      // If it is not 2 and there is no rotation, the finishing step keeps the placement made here
      // without searching further.
      state = zrv2_p_node_help_point_state(zrv2_find_p_node(first_end_node(), this));
      place_from_other(a, ha, b, hb, state);
    } else {
      place_from_other(a, ha, b, hb, 2);
    }
  } else if (given_b && !given_a) {
    // 5. Only B given.
    if (is_circle_kind(a->kind())) {
      state = zrv2_p_node_help_point_state(zrv2_find_p_node(second_end_node(), this));
      place_from_other(b, hb, a, ha, state);
    } else {
      place_from_other(b, hb, a, ha, 2);
    }
  } else if (!given_a && !given_b) {
    // 6. Neither given.
    if (rotation == 0) return zrv2_locate_normal_help_points(a, b, ha, hb);
    // With rotation an intersection is preferred. Failing that, the nearest points of the two
    // geometries are used, and the result is 1 even if that distance is unsupported and the
    // starting values remain.
    if (a->locate_intersection_help_points(b, ha, hb, ha, hb) != 0) return 1;
    int unsupported = 0;
    V on_b;
    V on_a;
    zrv2_closest_points(on_b, on_a, a, b, &unsupported);
    if (unsupported == 0) {
      ha->set_position(on_a, state_of(a));
      hb->set_position(on_b, state_of(b));
    }
    return 1;
  }
  // 7.
  return zrv2_normal_finish_help_points(a, ha, b, hb, state, rotation, data, bounds);
}

int zrv2_normal_finish_help_points(ZRV2_geometry* a, ZRV2_help_point* ha, ZRV2_geometry* b, ZRV2_help_point* hb,
                                   int state, int rotation, ZRV2_dimension_data* data, ZRV2_bound_status* bounds) {
  if (a == nullptr || b == nullptr || ha == nullptr || hb == nullptr) return 0;
  if (rotation == 0) {
    if (state == 2) return a->locate_distance_help_points(b, ha, hb, ha, hb, bounds);
    return 1;
  }
  // The searches below move these copies, so a help point with a lasting mark can be left at its
  // value when the results are written back.
  std::unique_ptr<ZRV2_help_point> ia = copy_on(a, ha);
  std::unique_ptr<ZRV2_help_point> ib = copy_on(b, hb);
  if (ia == nullptr || ib == nullptr) return 0;
  // Counts the curves among the two geometries for the bound record: a line and a curve give 1,
  // two curves give 2.
  const int curves = (is_curve_geometry_kind(a->kind()) ? 1 : 0) + (is_curve_geometry_kind(b->kind()) ? 1 : 0);
  ZRV2_bound_status record(data, curves, a, b);
  int result = 1;
  // The tangent search runs only if the intersection search returns 0, and it starts from the same
  // copies. If both return 0, a parameter the record holds at a limit is set to that limit and the
  // result is 0.
  if (a->locate_intersection_help_points(b, ia.get(), ib.get(), ia.get(), ib.get()) == 0 &&
      a->locate_tangent_help_points(b, ia.get(), ib.get(), ia.get(), ib.get(), &record) == 0) {
    clamp_to_limit(record, a, ia.get());
    clamp_to_limit(record, b, ib.get());
    result = 0;
  }
  if (bounds != nullptr) *bounds = record;
  // The copies are written back after a failed search too, so the caller then receives the limit
  // positions along with the result 0.
  if (!fixed(ha)) ha->copy_current_from(state_of(a), *ia);
  if (!fixed(hb)) hb->copy_current_from(state_of(b), *ib);
  return result;
}

// ---- satisfaction ----

int zrv2_normal_satisfied_line_curve(ZRV2_geometry* line, ZRV2_geometry* curve, ZRV2_help_point* h_curve,
                                     int side_state) {
  // A side state other than 2, or a missing argument, counts as satisfied here, which leaves the
  // decision to the base class check.
  if (side_state != 2 || h_curve == nullptr || line == nullptr || curve == nullptr) return 1;
  ZRV2_manager_globals* const ctx = curve->context;
  const double lin = zrv2_linear_resolution(ctx);
  const double ang = zrv2_angular_resolution(ctx);
  V p;
  V t;
  point_and_tangent(curve, h_curve, 2, &p, &t);
  V dir;
  line->reference_direction(dir, 1);
  dir = unit(dir);
  std::unique_ptr<ZRV2_help_point> on_curve = copy_on(curve, h_curve);
  if (on_curve == nullptr) return 1;
  // Both vectors are unit length, so this is the cosine of the angle between line and tangent: 0
  // when the line runs along the normal, 0.5 at 60 degrees. Below the resolution no search is
  // needed; on_curve keeps the help point's value, and the distance test at the end decides alone.
  if (std::fabs(dir.x * t.x + dir.y * t.y) >= ang) {
    std::unique_ptr<ZRV2_help_point> on_line = ZRV2_help_point::construct_on_geometry(line, 0, ctx);
    if (on_line == nullptr ||
        line->locate_distance_help_points(curve, on_line.get(), on_curve.get(), on_line.get(), on_curve.get()) == 0)
      return 0;
  }
  // After a search, the constraint holds only if the help point did not have to move: if the
  // search goes from parameter 0.30 to 0.45 and the curve does not treat the two as the same, the
  // test fails.
  if (!curve->parameters_coincide(h_curve->parameter(state_of(curve), 1), on_curve->parameter(state_of(curve), 1)))
    return 0;
  // The right direction is not enough, since a parallel line beside the normal has it too; the
  // point must also lie on the line within the linear resolution.
  return zrv2_distance_point_to_geometry(position_of(on_curve.get(), curve), line) <= lin ? 1 : 0;
}

int zrv2_normal_satisfied_circle_curve(ZRV2_geometry* circle, ZRV2_geometry* curve, ZRV2_help_point* h_circle,
                                       ZRV2_help_point* h_curve, int side_state) {
  if (side_state != 2 || h_circle == nullptr || h_curve == nullptr || circle == nullptr || curve == nullptr) return 1;
  std::unique_ptr<ZRV2_help_point> on_circle = copy_on(circle, h_circle);
  std::unique_ptr<ZRV2_help_point> on_curve = copy_on(curve, h_curve);
  if (on_circle == nullptr || on_curve == nullptr) return 1;
  // The search moves copies of both points, but only the curve's parameter is compared afterwards;
  // a shift of the circle's point alone does not fail the test.
  if (circle->locate_distance_help_points(curve, on_circle.get(), on_curve.get(), on_circle.get(), on_curve.get()) == 0)
    return 0;
  return curve->parameters_coincide(h_curve->parameter(state_of(curve), 1), on_curve->parameter(state_of(curve), 1))
             ? 1
             : 0;
}

int zrv2_normal_satisfied_curve_curve(ZRV2_geometry* a, ZRV2_help_point* ha, int side_a, ZRV2_geometry* b,
                                      ZRV2_help_point* hb, int side_b) {
  // Both sides must be in state 2 here, because the search may slide either point and both
  // parameters are compared below.
  if (side_a != 2 || side_b != 2 || ha == nullptr || hb == nullptr || a == nullptr || b == nullptr) return 1;
  std::unique_ptr<ZRV2_help_point> ta = copy_on(a, ha);
  std::unique_ptr<ZRV2_help_point> tb = copy_on(b, hb);
  if (ta == nullptr || tb == nullptr) return 1;
  if (a->locate_distance_help_points(b, ta.get(), tb.get(), ta.get(), tb.get()) == 0) return 0;
  return a->parameters_coincide(ha->parameter(state_of(a), 1), ta->parameter(state_of(a), 1)) &&
                 b->parameters_coincide(hb->parameter(state_of(b), 1), tb->parameter(state_of(b), 1))
             ? 1
             : 0;
}

int ZRV2_normal_d_node::check_satisfied(ZRV2_manager_globals* context, int report) {
  // The alignment must come first, since the help points read below are the ones it stores in the
  // data.
  ZRV2_normal_d_node::update_alignment();
  ZRV2_geometry* const a = geometry_of(first_end_node());
  ZRV2_geometry* const b = geometry_of(second_end_node());
  ZRV2_dimension_data* const data = dimension_data();
  if (a != nullptr && b != nullptr && data != nullptr) {
    ZRV2_help_point* const ha = data->help_point_on(a);
    ZRV2_help_point* const hb = data->help_point_on(b);
    const int sa = zrv2_dimension_side_state(data, a);
    const int sb = zrv2_dimension_side_state(data, b);
    const int ka = a->kind();
    const int kb = b->kind();
    int pass = 1;
    // The helpers expect the curve as their second geometry, so for a curve at the first end the
    // arguments are exchanged along with the help point and side state. Pairs without a curve keep
    // pass at 1.
    if (ka == kGKindLine && is_curve_geometry_kind(kb)) pass = zrv2_normal_satisfied_line_curve(a, b, hb, sb);
    else if (is_circle_kind(ka) && is_curve_geometry_kind(kb))
      pass = zrv2_normal_satisfied_circle_curve(a, b, ha, hb, sb);
    else if (is_curve_geometry_kind(ka) && kb == kGKindLine) pass = zrv2_normal_satisfied_line_curve(b, a, ha, sa);
    else if (is_curve_geometry_kind(ka) && is_circle_kind(kb))
      pass = zrv2_normal_satisfied_circle_curve(b, a, hb, ha, sa);
    else if (is_curve_geometry_kind(ka) && is_curve_geometry_kind(kb))
      pass = zrv2_normal_satisfied_curve_curve(a, ha, sa, b, hb, sb);
    // A failed curve test is final; a passed one still needs the base class to agree.
    if (pass == 0) return 0;
  }
  return ZRV2_d_node::check_satisfied(context, report);
}

void ZRV2_normal_d_node::reset_dimension_data(int argument) {
  // The base class resets this node's data first, so the supports receive help points taken after
  // that reset.
  ZRV2_d_node::reset_dimension_data(argument);
  ZRV2_dimension_data* const data = dimension_data();
  if (data == nullptr) return;
  for (int end = 0; end < 2; ++end) {
    ZRV2_d_node* const s = support_node(kTangentOfEnd + end);
    ZRV2_g_node* const g = end == 0 ? first_end_node() : second_end_node();
    if (s == nullptr || g == nullptr) continue;
    ZRV2_p_node* const own = zrv2_find_p_node(g, this);
    ZRV2_p_node* const theirs = zrv2_find_p_node(g, s);
    // A driven help parameter is a held one (fixed at its value by its PARAMETER_VALUE tie), as
    // everywhere in the help-parameter code: only two sliding ones share the NORMAL's help point.
    if (own == nullptr || own->is_fixed() || theirs == nullptr || theirs->is_fixed()) continue;
    ZRV2_dimension_data* const support_data = s->dimension_data();
    ZRV2_help_point* const h = data->help_point_on(g->geometry_object());
    if (support_data == nullptr || h == nullptr) continue;
    // The copy comes before the support's own reset, so that the reset works with the NORMAL's
    // point already in place.
    support_data->copy_help_point_on(g->geometry_object(), h);
    s->reset_dimension_data(argument);
  }
}

void ZRV2_normal_d_node::update_alignment() {
  ZRV2_dimension_data* const data = dimension_data();
  if (data == nullptr) return;
  bool located = false;
  std::unique_ptr<ZRV2_help_point> temporary[2];
  for (int end = 0; end < 2; ++end) {
    ZRV2_g_node* const g = end == 0 ? first_end_node() : second_end_node();
    ZRV2_geometry* const geometry = geometry_of(g);
    if (geometry == nullptr) continue;
    if (data->has_help_point_on(geometry) != 0) data->unmark_help_point_on(geometry);
    ZRV2_d_node* const s = support_node(kTangentOfEnd + end);
    ZRV2_dimension_data* const support_data = s != nullptr ? s->dimension_data() : nullptr;
    ZRV2_help_point* const from_support = support_data != nullptr ? support_data->help_point_on(geometry) : nullptr;
    // A tangent support's help point takes precedence, so the NORMAL and the tangent share one
    // foot on this geometry.
    if (from_support != nullptr) {
      data->copy_help_point_on(geometry, from_support);
      continue;
    }
    // One call locates both ends, so it runs at most once and the second end reuses its temporary
    // point. A point copied from a support for the first end is stored in the data before this
    // call reads it for the second.
    if (!located) {
      located = true;
      ZRV2_geometry* const a = geometry_of(first_end_node());
      ZRV2_geometry* const b = geometry_of(second_end_node());
      if (a == nullptr || b == nullptr) return;
      temporary[0] = ZRV2_help_point::construct_on_geometry(a, 0, a->context);
      temporary[1] = ZRV2_help_point::construct_on_geometry(b, 0, b->context);
      if (temporary[0] == nullptr || temporary[1] == nullptr) return;
      locate_help_points(temporary[0].get(), temporary[1].get(), nullptr, 0);
    }
    if (temporary[end] != nullptr) data->copy_help_point_on(geometry, temporary[end].get());
  }
}

// Ends are matched by the class of their offset root, so an offset of an end geometry finds that
// end's support too. If both ends are in g's class, the first one is used.
int ZRV2_normal_d_node::value_at_geometry(ZRV2_g_node* g, double* out) {
  const int c = class_of_root(g);
  ZRV2_d_node* s = nullptr;
  if (c > 0 && c == class_of_root(first_end_node())) {
    s = support_node(kTangentOfEnd);
    // The tangent support is preferred; the foot support stands in when the tangent is missing or
    // PRUNED.
    if (s == nullptr || s->status == PRUNED) s = support_node(kFootOnEnd);
  } else if (c > 0 && c == class_of_root(second_end_node())) {
    s = support_node(kTangentOfEnd + 1);
    if (s == nullptr || s->status == PRUNED) s = support_node(kFootOnEnd + 1);
  }
  // Without a support the result is 0 and the output is left untouched.
  if (s == nullptr) return 0;
  ZRV2_g_node* const sb = s->second_end_node();
  // The support may hold the geometry at either end. Its second end is taken if it is in g's own
  // identity class, otherwise the first.
  ZRV2_g_node* const end =
      g->identity_class > 0 && sb != nullptr && g->identity_class == sb->identity_class ? sb : s->first_end_node();
  // The output may be null when the caller only wants to know whether there is a support to read
  // from.
  if (out != nullptr) *out = zrv2_d_node_help_point_at(s, end);
  return 1;
}
