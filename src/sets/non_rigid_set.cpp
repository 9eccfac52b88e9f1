// Non-rigid set nodes: construction, the freedom balance, the scaling centre, composing solved
// transforms, jiggle and numerical increments, and the per-kind constraint tests.

#include "sets/non_rigid_set.h"

#include <cmath>
#include <optional>

#include "foundation/values/vector_values.h"
#include "geometry/analysis/jiggle.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "sets/non_rigid_walks.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using zrv2_sets::for_each_member;
using zrv2_sets::is_public;

// Gives set nodes with a changeable size their freedom accounting and their motion. The freedom
// balance compares what the members leave open with what fixed members take, and both the jiggle
// and the holding of fixed members depend on it. Jiggle steps and numerical increments each build
// one transform and hand it to accumulate_transform, which reconciles its scale, passes it to the
// members that follow the set and refreshes the set origin. Separate tests decide which
// constraints determine the scale, by kind for uniform scaling and by geometry for a directional
// stretch.
constexpr int kScalingCentreOptionWord = ZRV2_option_table::SCALING_CENTRE;

using zrv2_node_reads::geometry_of;

// A member that a composed transform moves: not fixed, and its shape follows nothing else.
bool follows_set(ZRV2_g_node* m) { return m->fixity != kFixityFixed && !m->has_dependent_shape(); }

using zrv2_vec::perp;

}  // namespace

// ---- Construction ----

ZRV2_non_rigid_set* zrv2_as_non_rigid_set(ZRV2_g_node* node) {
  // ZRV2_g_node is a virtual base, so a static_cast cannot go down to the set type. The virtual
  // query is asked first, and a null node or a rigid one answers null.
  return node != nullptr && node->is_non_rigid_set() != 0 ? dynamic_cast<ZRV2_non_rigid_set*>(node) : nullptr;
}

// The ZRV2_g_node initialiser here takes no effect when a derived set is built: a virtual base is
// initialised by the most derived constructor, which passes the kind, list and geometry itself.
ZRV2_non_rigid_set::ZRV2_non_rigid_set(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context)
    : ZRV2_g_node(statistics, context), ZRV2_set_g_node(statistics, context, 0) {
  parked_members = new ZRV2_set_g_node_list(this);
}

ZRV2_non_rigid_set::~ZRV2_non_rigid_set() {
  // The list may already be null after erase, and deleting null does nothing.
  delete parked_members;
  delete[] parked_order;
}

ZRV2_scalable_set_g_node::ZRV2_scalable_set_g_node(void* geometry, ZRV2_node_list* list,
                                                   ZRV2_model_statistics* statistics, ZRV2_manager_globals* context,
                                                   int geometry_option)
    : ZRV2_g_node(geometry, list, kGKindScalableSet, statistics, context, geometry_option, 0, 0, 0),
      ZRV2_non_rigid_set(statistics, context) {}

ZRV2_uni_scalable_set_g_node::ZRV2_uni_scalable_set_g_node(void* geometry, ZRV2_node_list* list,
                                                           ZRV2_model_statistics* statistics,
                                                           ZRV2_manager_globals* context, int geometry_option)
    : ZRV2_g_node(geometry, list, kGKindUniScalableSet, statistics, context, geometry_option, 0, 0, 0),
      ZRV2_non_rigid_set(statistics, context) {}

void ZRV2_non_rigid_set::erase() {
  // Parked members go back before the list that holds them is deleted and before the base class
  // erases the set. The pointer is then cleared so that the destructor does not delete it a second
  // time.
  restore_parked_members();
  delete parked_members;
  parked_members = nullptr;
  ZRV2_set_g_node::erase();
}

void ZRV2_non_rigid_set::release_working_data() {
  // The centre node is not owned, so it is only forgotten. With the mode back at Default,
  // centre_is_held answers false until query_scaling_centre has run again.
  scaling_centre_node = nullptr;
  scaling_centre_mode = kScalingCentreDefault;
  ZRV2_set_g_node::release_working_data();
}

// ---- Tolerances ----

double ZRV2_non_rigid_set::linear_resolution() const { return zrv2_linear_resolution(context); }
double ZRV2_non_rigid_set::angular_resolution() const { return zrv2_angular_resolution(context); }
double ZRV2_non_rigid_set::smallest_scale() const { return zrv2_scale_lower_bound(angular_resolution()); }
double ZRV2_non_rigid_set::size_tolerance() const {
  const ZRV2_solve_state* const state = solve_state();
  return zrv2_size_tolerance(state);
}

bool ZRV2_non_rigid_set::centre_is_held() const {
  return scaling_centre_node != nullptr && context != nullptr &&
         context->option(kScalingCentreOptionWord) != ZRV_OP_SCALING_CENTRE_ORIGIN &&
         scaling_centre_mode == kScalingCentreSpecified;
}

int ZRV2_non_rigid_set::phase_record() const {
  const ZRV2_solve_state* const state = solve_state();
  const int phase = zrv2_solve_phase(state);
  if (phase == 2 || phase == 5 || phase == 6) return 2;
  if (phase == 7 || phase == 8 || phase == 9) return 3;
  return phase == 3 ? 1 : 0;
}

// ---- Scaling centre ----

int ZRV2_non_rigid_set::query_scaling_centre() {
  ZRV2_g_node* centre = nullptr;
  const int answer =
      geometry_of(this) != nullptr ? zrv2_dispatch_scaling_centre(geometry_of(this), &centre) : kScalingCentreDefault;
  scaling_centre_mode = answer;
  // The node is kept only with the Specified answer, so a centre written by the callback along
  // with another answer is dropped. A set without geometry asks nobody and gets Default.
  scaling_centre_node = answer == kScalingCentreSpecified ? centre : nullptr;
  return answer;
}

// ---- Freedoms ----

int ZRV2_non_rigid_set::freedom_balance(ZRV2_set_freedom_record* open, ZRV2_set_freedom_record* taken) {
  ZRV2_set_freedom_record open_record = member_freedoms(kind(), linear_resolution());
  ZRV2_set_freedom_record taken_record;
  int result = 0;
  if (!open_record.is_empty()) {
    // A fixed set of public kind goes to the other branch: the whole member total is returned and
    // the open record is emptied, without asking which members are fixed. A fixed set that is not
    // public is balanced like a free one.
    if (fixity != kFixityFixed || !is_public(this)) {
      taken_record = fixed_member_freedoms();
      zrv2_set_freedom_subtract(open_record, taken_record);
      result = taken_record.total();
    } else {
      result = open_record.total();
      open_record = ZRV2_set_freedom_record();
    }
  }
  // Both records are written on every path. When the members leave no freedoms, they come back
  // empty and the result is 0.
  if (open != nullptr) *open = open_record;
  if (taken != nullptr) *taken = taken_record;
  return result;
}

int ZRV2_non_rigid_set::freedom_split(int* open_freedoms) {
  ZRV2_set_freedom_record open;
  const int taken = freedom_balance(&open, nullptr);
  if (open_freedoms != nullptr) *open_freedoms = open.total();
  return taken;
}

int ZRV2_non_rigid_set::rigid_freedoms() {
  ZRV2_set_freedom_record open;
  freedom_balance(&open, nullptr);
  // The scale is left out on purpose: only the freedoms a rigid body would have are counted.
  return open.rotation + open.translations;
}

int ZRV2_non_rigid_set::is_held() {
  if (effective_fixity() != kFixityFree) return 1;
  int open = 0;
  freedom_split(&open);
  return open == 0 ? 1 : 0;
}

int ZRV2_uni_scalable_set_g_node::is_fixed_or_frozen() {
  int open = 0;
  const int taken = freedom_split(&open);
  // Requiring taken > 0 keeps a set whose members have no freedoms at all from counting as frozen.
  // is_held differs here: for that same set it answers 1, because nothing is open.
  return taken > 0 && open == 0 ? 1 : 0;
}

bool ZRV2_non_rigid_set::first_fixed_line_direction(ZRV2_vector_2d* out) {
  bool found = false;
  for_each_member(this, [&](ZRV2_g_node* m) {
    // The walk goes on after a hit, so found turns the later visits into no-ops and the first line
    // in list order wins. Unlike first_fixed_member_point, this accepts lines that are not public.
    // Without a hit, out is left untouched.
    if (found || m->fixity != kFixityFixed || m->kind() != kGKindLine || geometry_of(m) == nullptr) return;
    V d;
    geometry_of(m)->reference_direction(d, 1);
    if (out != nullptr) *out = d;
    found = true;
  });
  return found;
}

bool ZRV2_non_rigid_set::first_fixed_member_point(ZRV2_vector_2d* out) {
  bool found = false;
  for_each_member(this, [&](ZRV2_g_node* m) {
    if (found || m->fixity != kFixityFixed || !is_public(m) || geometry_of(m) == nullptr) return;
    V p;
    geometry_of(m)->reference_point(p, 1);
    if (out != nullptr) *out = p;
    found = true;
  });
  return found;
}

// ---- Composing a solved transform ----

void ZRV2_non_rigid_set::reconcile_scale(ZRV2_transform_2d& transform) {
  ZRV2_geometry* const g = geometry_of(this);
  if (g == nullptr || transform.has_no_scale()) return;
  const double tolerance = smallest_scale();
  ZRV2_transform_2d current;
  g->current_transform(current);
  // The two solves are chained: the record of the solve phase is applied to the scale already
  // solved against the current transform, so their order matters.
  if (!current.has_no_scale()) transform.scale_part().solve_factor(current.scale_part(), tolerance);
  ZRV2_transform_2d record;
  g->get_transform_record(phase_record(), record);
  if (!record.has_no_scale()) transform.scale_part().solve_factor(record.scale_part(), tolerance);
}

void ZRV2_non_rigid_set::push_transform_to_members(const ZRV2_transform_2d& transform) {
  // Members take the set's transform; ELLIPSE members would also take the set's reference point into
  // their subdiagram record, which only the numerical solver's records carry.
  for_each_member(this, [&](ZRV2_g_node* m) {
    // Fixed members are not left out here, unlike in the walks that use follows_set; only members
    // with a dependent shape or without geometry are.
    if (!m->has_dependent_shape() && geometry_of(m) != nullptr) geometry_of(m)->set_current_transform(transform, 0);
  });
  if (geometry_of(this) != nullptr) geometry_of(this)->set_current_transform(transform, 0);
}

void ZRV2_non_rigid_set::accumulate_transform(const ZRV2_transform_2d& transform) {
  // The work is done on a copy, because reconciling the scale and holding fixed members both alter
  // the transform.
  ZRV2_transform_2d t(transform);
  reconcile_scale(t);
  if (kind() == kGKindScalableSet) {
    // This must precede the walk, so that the members and the set itself compose the same
    // corrected transform. The kind test above is what makes the downcast valid.
    static_cast<ZRV2_scalable_set_g_node*>(this)->hold_fixed_members(t);
    for_each_member(this, [&](ZRV2_g_node* m) {
      if (follows_set(m)) m->accumulate_transform(t);
    });
    ZRV2_g_node::accumulate_transform(t);
    update_set_origin();
    return;
  }
  // Here the set composes first and its members then copy the set's resulting transform, so
  // reading current any earlier would hand them the old position.
  ZRV2_g_node::accumulate_transform(t);
  ZRV2_transform_2d current;
  if (geometry_of(this) != nullptr) geometry_of(this)->current_transform(current);
  for_each_member(this, [&](ZRV2_g_node* m) {
    if (follows_set(m) && geometry_of(m) != nullptr) geometry_of(m)->set_current_transform(current, 0);
  });
  // For a uni-scalable set this also refreshes the scaling direction from the set's current
  // transform, so it has to follow the composition.
  update_set_origin();
}

void ZRV2_scalable_set_g_node::hold_fixed_members(ZRV2_transform_2d& transform) {
  ZRV2_set_freedom_record open, taken;
  freedom_balance(&open, &taken);
  if (taken.configuration == 9) return;
  // Equal counts in all three parts leave the set no motion, so the transform is replaced by the
  // identity.
  if (open.scale == taken.scale && open.rotation == taken.rotation && open.translations == taken.translations) {
    transform.set_identity();
    return;
  }
  V line_direction;
  if (taken.translations == 1 && open.translations == 2 && first_fixed_line_direction(&line_direction)) {
    // Removes the translation across the fixed line, so the set may only slide along it. With line
    // direction (1, 0), a translation of (3, 4) becomes (3, 0), whichever way the normal points.
    const V normal = perp(line_direction);
    const double across = V::dot(V(transform.tx, transform.ty), normal);
    transform.tx -= across * normal.x;
    transform.ty -= across * normal.y;
  }
  // Re-centring needs a difference in scale or rotation and equal translation counts. The sliding
  // case above has counts 1 and 2, so the two corrections never both apply.
  if ((open.scale == taken.scale && open.rotation == taken.rotation) || open.translations != taken.translations) return;
  V p;
  if (!first_fixed_member_point(&p)) return;
  // Re-centre: p moves only by the transform's translation.
  V moved = p;
  ZRV2_transform_2d rotation_and_scale(transform);
  // Clearing the translation of the copy is what keeps it in effect in the original: only the
  // shift caused by turning and scaling is cancelled. With factor 2, no turn and p = (3, 1), moved
  // is (6, 2) and the correction is (-3, -1).
  rotation_and_scale.tx = rotation_and_scale.ty = 0.0;
  rotation_and_scale.apply_exact(moved);
  transform.translate(V(p.x - moved.x, p.y - moved.y));
}

// ---- Numerical increments ----

namespace {

// The numerical-solve record linked by the hand-over: the rows' rotation and scale derivatives
// were chained about its centre with its scales, so the step is taken about the same point. The
// node's own record stands in when none is linked.
ZRV2_derivative_context& step_record(ZRV2_g_node* node, ZRV2_derivative_context& own) {
  // The cast is unchecked, so whatever is linked in resolution_data while a step is applied must
  // be a ZRV2_derivative_context.
  auto* const linked = static_cast<ZRV2_derivative_context*>(node->resolution_data);
  return linked != nullptr ? *linked : own;
}

// The centre moves with the set's translation, in the linked record and in the node's own.
void move_centres(ZRV2_derivative_context& record, ZRV2_derivative_context& own, double dx, double dy) {
  record.centre = V(record.centre.x + dx, record.centre.y + dy);
  // When the two are the same record, a second addition would move the centre by twice the step.
  if (&record != &own) own.centre = V(own.centre.x + dx, own.centre.y + dy);
}

}  // namespace

void ZRV2_scalable_set_g_node::apply_increment(const double* increments, int count) {
  // The increments are the x and y translation, the rotation and the change of scale, in that
  // order. The last two are divided by the length scale, so with l = 10 an entry of 0.5 gives k =
  // 1.05. A null array or fewer than four entries changes nothing, and an unset length scale of 0
  // counts as 1.
  if (increments == nullptr || count < 4) return;
  ZRV2_derivative_context& record = step_record(this, derivative);
  const double l = record.length_scale != 0.0 ? record.length_scale : 1.0;
  // The centre is copied before move_centres shifts it, because the step turns and scales about
  // the old position.
  const V z = record.centre;
  const double a = increments[2] / l;
  const double k = 1.0 + increments[3] / l;
  move_centres(record, derivative, increments[0], increments[1]);
  derivative.scale_factor *= k;
  if (&record != &derivative) record.scale_factor *= k;
  // T(p) = k R(p - z) + z + d: turned and scaled about z, then moved by the step's translation.
  ZRV2_transform_2d t;
  t.set_rotation(a);
  t.scale_about_origin(k);
  V image = z;
  t.apply_exact(image);
  // After turning and scaling about the origin, z sits at image; this puts it at z plus the step.
  // For z = (2, 0), k = 1.5, no turn and a step of (1, 0), image is (3, 0), the translation is (0,
  // 0) and z lands on (3, 0).
  t.translate(V(z.x + increments[0] - image.x, z.y + increments[1] - image.y));
  accumulate_transform(t);
}

void ZRV2_uni_scalable_set_g_node::apply_increment(const double* increments, int count) {
  if (increments == nullptr || count < 4) return;
  ZRV2_derivative_context& record = step_record(this, derivative);
  const double l = record.length_scale != 0.0 ? record.length_scale : 1.0;
  // The stretch is divided by its own scale, second_scale, while the rotation uses length_scale;
  // each falls back to 1 when it is 0.
  const double l2 = record.second_scale != 0.0 ? record.second_scale : 1.0;
  const V z = record.centre;
  const double a = increments[2] / l;
  const double k = 1.0 + increments[3] / l2;
  move_centres(record, derivative, increments[0], increments[1]);
  // The stretch is taken along the scaling direction as it stands, before the step's turn: stretched
  // after the turn, along a direction the turn has already left, the members were sheared off the
  // set's shape by every step that both turned and stretched it.
  const V u = scaling_direction();
  ZRV2_direction_2d direction;
  direction.x = u.x;
  direction.y = u.y;
  ZRV2_transform_2d t;
  t.stretch_about(z, direction, k);
  ZRV2_transform_2d turn;
  turn.set_rotation(a);
  V image = z;
  turn.apply_exact(image);
  // Turned about z after the stretch: p -> R(S(p) - z) + z, then moved by the step's translation.
  ZRV2_vector_2d stretched_origin(t.tx, t.ty);
  // The stretch about z has a translation of its own, which must be turned along with the linear
  // part. For z = (2, 0), u = (1, 0) and k = 1.5 it is (-1, 0). A quarter turn makes it (0, -1)
  // and image (0, 2), so without a step the final translation is (2, -3), which keeps z in place.
  turn.apply_exact(stretched_origin);
  t.set_rotation_pair(std::cos(a), std::sin(a));
  t.set_translation_xy(stretched_origin.x + z.x - image.x + increments[0],
                       stretched_origin.y + z.y - image.y + increments[1]);
  accumulate_transform(t);
}

void ZRV2_scalable_set_g_node::set_current_transform(const ZRV2_transform_2d& transform) {
  // This replaces the members' transforms instead of composing onto them. Fixed members are simply
  // skipped, and hold_fixed_members plays no part.
  ZRV2_transform_2d t(transform);
  reconcile_scale(t);
  for_each_member(this, [&](ZRV2_g_node* m) {
    if (follows_set(m) && geometry_of(m) != nullptr) geometry_of(m)->set_current_transform(t, 0);
  });
  update_set_origin();
  if (geometry_of(this) != nullptr) geometry_of(this)->set_current_transform(t, 0);
}

// ---- Jiggle ----

int ZRV2_non_rigid_set::jiggle(ZRV2_cyclic_counter& counter, double factor) {
  // Answers 0 without advancing the counter whenever the set cannot move, so a caller can tell a
  // real perturbation from none.
  if (effective_fixity() != kFixityFree) return 0;
  ZRV2_set_freedom_record open, taken;
  freedom_balance(&open, &taken);
  if (open.is_empty()) return 0;
  const int scale = open.scale != taken.scale || open.configuration == 5 ? 1 : 0;
  const int rotate = open.rotation != taken.rotation ? 1 : 0;
  const int translate = open.translations != taken.translations ? 1 : 0;
  if (scale == 0 && rotate == 0 && translate == 0) return 0;
  ZRV2_transform_2d t;
  jiggle_transform(t, counter, factor, rotate, translate, scale);
  V line_direction;
  // The same sliding rule as in hold_fixed_members. It is applied here too because
  // accumulate_transform calls that method only for scalable sets, not for uni-scalable ones.
  if (taken.translations == 1 && open.translations == 2 && first_fixed_line_direction(&line_direction)) {
    const V normal = perp(line_direction);
    const double across = V::dot(V(t.tx, t.ty), normal);
    t.tx -= across * normal.x;
    t.ty -= across * normal.y;
  }
  V p;
  if ((scale != 0 || rotate != 0) && translate == 0 && first_fixed_member_point(&p)) {
    V moved = p;
    // The whole transform is applied, translation included, so p returns exactly to its place. A
    // factor of 1.1 takes p = (10, 0) to (11, 0), and the correction is (-1, 0).
    t.apply_exact(moved);
    t.translate(V(p.x - moved.x, p.y - moved.y));
  }
  // The counter advances only after jiggle_transform has read its current fraction, so the next
  // jiggle gets a different one.
  zrv2_cycle_counter_next(counter);
  accumulate_transform(t);
  return 1;
}

void ZRV2_scalable_set_g_node::jiggle_transform(ZRV2_transform_2d& out, ZRV2_cyclic_counter& counter, double factor,
                                                int rotate, int translate, int scale) {
  ZRV2_jiggle j;
  j.rotate = rotate;
  j.translate = translate;
  j.scale = scale;
  j.context = context;
  j.solve_state = solve_state();
  j.factor = factor;
  zrv2_jiggle_transform_about(j, out, zrv2_cycle_counter_fraction(counter), V());
}

void ZRV2_uni_scalable_set_g_node::jiggle_transform(ZRV2_transform_2d& out, ZRV2_cyclic_counter& counter, double factor,
                                                    int rotate, int translate, int scale) {
  ZRV2_jiggle j;
  j.rotate = rotate;
  j.translate = translate;
  j.scale = scale != 0 ? 2 : 0;
  j.context = context;
  j.solve_state = solve_state();
  j.factor = factor;
  j.uni_scalable_transform_about(out, zrv2_cycle_counter_fraction(counter), V(), scaling_direction());
  // A rotation or translation that was not asked for is cleared from the finished transform, which
  // leaves the stretch alone.
  if (rotate == 0) out.set_rotation(0.0);
  if (translate == 0) out.tx = out.ty = 0.0;
}

// ---- Scale factor dimension ----

void ZRV2_scalable_set_g_node::transform_to(const ZRV2_transform_2d& transform, int type) {
  ZRV2_set_g_node::transform_to(transform, type);
  if (type != 6 || transform.has_no_scale()) return;
  // The stored factor is kept at or above the smallest admissible scale, so zero and negative
  // factors are raised to it. With an angular resolution of 1e-10 the floor is 1e-8.
  const double value = std::fmax(transform.scale_part().factor(), smallest_scale());
  ZRV2_solve_state* const state = solve_state();
  std::optional<ZRV2_scoped_phase> phase;
  // The phase scope needs a solve state, hence the optional. It is ended explicitly below, before
  // mark_modified runs.
  if (state != nullptr) phase.emplace(1, state, 1);
  zrv2_sets::for_open_value_links(this, [&](ZRV2_ap_node* link) {
    ZRV2_v_node* const v = link->node();
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    if (r == nullptr || v->is_renormalise() != 0) return;
    int value_kind = -1;
    r->value_and_kind(&value_kind, nullptr);
    if (value_kind != SET_SCALE_FACTOR) return;
    if (!zrv2_r_node_not_in_main_list(r) || r->has_no_variable_link(0) == 0) return;
    r->set_value_direct(value);
  });
  phase.reset();
  mark_modified();
}

// ---- Region of inconsistency ----

void ZRV2_scalable_set_g_node::mark_not_consistent_region() {
  // The status code of the region is the one the set itself was given.
  const int code = status;
  ZRV2_stack<ZRV2_h_node> collected;
  for_each_member(this, [&](ZRV2_g_node* m) {
    zrv2_sets::for_all_links(m, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || link->partner == nullptr || link->partner->is_active()) return;
      // Links that lead out of the set are only gathered here; the spreading starts once the walk
      // over the members is done. Internal dimensions get the code at once.
      if (d->is_within_one_set_2() == 0) collected.push(link);
      if (d->is_set_internal_dimension() != 0) d->lower_status(code);
    });
    zrv2_sets::for_open_value_links(m, [&](ZRV2_ap_node* link) {
      if (link->node() != nullptr) link->node()->lower_status(code);
    });
  });
  spread_not_consistent(collected, code);
}

// ---- Attached freedoms ----

int ZRV2_non_rigid_set::count_attached_dofs() {
  if (zrv2_sets::member_count(this) == 0) return 0;
  int total = 0;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  for_each_member(this, [&](ZRV2_g_node* m) {
    total += m->count_attached_dofs();
    zrv2_sets::for_all_links(m, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      // A constraint between two members is met once from each end. The mark lets it add 1 to the
      // total instead of 2.
      if (zrv2_sets::is_skipped(d) || mark.is_marked(d) || d->is_within_one_set_2() == 0) return;
      mark.mark(d);
      ++total;
    });
  });
  return total;
}

// ---- Uni-scalable direction ----

ZRV2_vector_2d ZRV2_uni_scalable_set_g_node::scaling_direction() const {
  V u(1.0, 0.0);
  ZRV2_geometry* const g = geometry_object();
  if (g != nullptr) {
    g->reference_direction(u, 1);
    // A direction of zero length cannot be normalised, so the x axis stands in and callers that
    // stretch along u still get a unit vector.
    if (u.normalise() == 0) u = V(1.0, 0.0);
  }
  return u;
}

void ZRV2_uni_scalable_set_g_node::update_set_origin() {
  ZRV2_set_g_node::update_set_origin();
  refresh_scaling_direction();
}

void ZRV2_uni_scalable_set_g_node::refresh_scaling_direction() {
  ZRV2_geometry* const g = geometry_of(this);
  if (g == nullptr) return;
  ZRV2_transform_2d current;
  g->current_transform(current);
  ZRV2_direction_2d direction;
  current.scale_part().direction(direction);
  // The direction held by the scale part is taken before the set's rotation, so it is turned to
  // match where the set now lies. Only the first suitable member receives it.
  current.rotate_direction(direction);
  bool done = false;
  for_each_member(this, [&](ZRV2_g_node* m) {
    if (done || m->fixity == kFixityFixed || !m->has_dependent_shape() || geometry_of(m) == nullptr) return;
    geometry_of(m)->set_scaling_direction(V(direction.x, direction.y));
    done = true;
  });
}

// ---- Constraints that set the scale ----

bool ZRV2_scalable_set_g_node::fixes_scale(ZRV2_d_node* d) {
  if (d == nullptr || d->has_both_ends_in_one_set() == 0) return false;
  ZRV2_g_node* const a = d->first_end_node();
  // Testing one end is enough, because both ends are already known to lie in one set.
  if (a == nullptr || !a->is_member_of(this)) return false;
  // Uniform scaling alters lengths but keeps angles, so no angle constraint can determine the
  // factor.
  return d->kind == DISTANCE || d->kind == CURVE_LENGTH || d->kind == DIRECTED_DISTANCE;
}

bool ZRV2_scalable_set_g_node::accepts_member_constraint(ZRV2_d_node* d) {
  if (d == nullptr || d->as_renormalise() == nullptr) return false;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr || !a->is_member_of(this) || !b->is_member_of(this)) return false;
  // Narrower than fixes_scale: a curve length can determine the scale but is not accepted as a
  // member constraint.
  return d->kind == DISTANCE || d->kind == DIRECTED_DISTANCE;
}

bool ZRV2_uni_scalable_set_g_node::fixes_scale(ZRV2_d_node* d) {
  if (d == nullptr) return false;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr || !a->is_member_of(this) || !b->is_member_of(this)) return false;
  return zrv2_uni_stretch_changes(d->kind, geometry_of(a), geometry_of(b), scaling_direction(), angular_resolution());
}

bool ZRV2_uni_scalable_set_g_node::accepts_member_constraint(ZRV2_d_node* d) {
  if (d == nullptr || d->as_renormalise() == nullptr) return false;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr || !a->is_member_of(this) || !b->is_member_of(this)) return false;
  // Angles are accepted here, unlike in the scalable set, because a stretch in one direction can
  // change them. Perpendicularity and curve length may pass fixes_scale but are refused.
  if (d->kind != DISTANCE && d->kind != ANGLE && d->kind != DIRECTED_DISTANCE) return false;
  return fixes_scale(d);
}

bool zrv2_uni_stretch_changes(int kind, ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_vector_2d& u, double w) {
  if (a == nullptr || b == nullptr) return false;
  auto direction = [](ZRV2_geometry* g) {
    V d;
    g->reference_direction(d, 1);
    d.normalise();
    return d;
  };
  auto point = [](ZRV2_geometry* g) {
    V p;
    g->reference_point(p, 1);
    return p;
  };
  const bool line_a = a->kind() == LINE, line_b = b->kind() == LINE;
  // On unit vectors the cross product is the sine of the angle between them and the dot product
  // the cosine, so w acts as an angular tolerance in both tests.
  const auto parallel = [w](const V& x, const V& y) { return std::fabs(V::cross(x, y)) < w; };
  const auto perpendicular_to = [w](const V& x, const V& y) { return std::fabs(V::dot(x, y)) < w; };
  switch (kind) {
    case DISTANCE:
      if (line_a && line_b) {
        const V da = direction(a), db = direction(b);
        // Lines that are not parallel have no distance to change. For parallel ones only a stretch
        // with a part along their normal counts: with u = (1, 0), lines along (1, 0) keep their
        // spacing and lines along (0, 1) do not.
        return parallel(da, db) && !perpendicular_to(perp(da), u);
      }
      if (line_a || line_b) return !perpendicular_to(perp(direction(line_a ? a : b)), u);
      {
        V between;
        V::difference(point(b), between, point(a));
        // Coincident points stay coincident under any stretch, so their distance cannot determine
        // it.
        if (between.normalise() == 0) return false;
        return !perpendicular_to(between, u);
      }
    case ANGLE: {
      if (!line_a || !line_b) return false;
      const V da = direction(a), db = direction(b);
      if (parallel(da, db)) return false;
      // A right angle survives when its sides lie along and across u. At 45 degrees it does not:
      // stretching (1, 1) and (-1, 1) by 2 along x gives (2, 1) and (-2, 1), whose dot product is
      // -3. Testing da suffices, since db is at right angles to it.
      if (perpendicular_to(da, db)) return !parallel(da, u) && !perpendicular_to(da, u);
      return true;
    }
    case PERPENDICULAR: {
      if (!line_a || !line_b) return false;
      const V da = direction(a), db = direction(b);
      if (parallel(da, db)) return false;
      // Both lines are tested against u, because they need not be perpendicular yet when this is
      // asked.
      return !parallel(da, u) && !perpendicular_to(da, u) && !parallel(db, u) && !perpendicular_to(db, u);
    }
    case CURVE_LENGTH:
    case DIRECTED_DISTANCE:
      return true;
    default:
      return false;
  }
}

// ---- Set-state scope ----

zrv2_set_state_scope::zrv2_set_state_scope(ZRV2_node_list* list) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node_list* walk = list;
  // Given a set's member list, the walk moves up to the list that holds the set, so the set and
  // its neighbours are marked and not its members.
  if (list->is_g_node_list() != 0 && static_cast<ZRV2_g_node_list*>(list)->is_set_member_list() != 0) {
    ZRV2_g_node* const set = static_cast<ZRV2_set_g_node_list*>(list)->owner;
    if (set != nullptr && set->owner_list != nullptr) walk = set->owner_list;
  }
  if (walk->head == nullptr) return;
  ZRV2_node* node = walk->head;
  // The list is circular, so the walk ends on returning to the head; the check above ensures there
  // is a first node. Each node must be a geometry node, as the cast is unchecked.
  do {
    auto* g = static_cast<ZRV2_g_node*>(node);
    const int k = g->kind();
    if (k == kGKindScalableSet || k == kGKindUniScalableSet || k == kGKindSet) {
      g->mark_set_state(1);
      nodes.push(g);
    }
    node = node->next;
  } while (node != walk->head);
}

// Only nodes marked by this scope are on the stack, and a null from pop ends the loop. The nodes
// must therefore outlive the scope.
zrv2_set_state_scope::~zrv2_set_state_scope() {
  while (ZRV2_g_node* g = nodes.pop()) g->clear_set_state();
}
