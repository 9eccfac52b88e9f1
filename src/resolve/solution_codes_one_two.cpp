// Solution codes of nodes governed by one or two end links. The routines only route: they build the
// records of each link in the order the measuring routines expect and pass them on.
#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/relations.h"
#include "graph/geometry_predicates.h"
#include "graph/rigid_collection.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "resolve/resolve_record.h"
#include "resolve/solution_code_links.h"
#include "resolve/solution_codes.h"
#include "zrv/zrv_enums.h"

using R = ZRV2_resolve_record;

namespace {

// Reference classes.
constexpr int kPointLike = kReferencePointLike;

// Null is allowed, for callers that do not want the flag. The helper can only lower the flag to 0,
// so whoever passes it in must have given it its starting value.
void clear_valid(int* code_valid) {
  if (code_valid != nullptr) *code_valid = 0;
}

using zrv2_kinds::is_non_ellipse_curve_kind;

bool is_pattern_kind(int kind) { return kind == LINEAR_PATTERN || kind == CIRCULAR_PATTERN; }

using zrv2_kinds::kind_or_none;

// Accepts null so that the result of a failed spoke or constraint lookup can be passed straight
// in; the answer is then null data, which each user has to expect.
ZRV2_dimension_data* data_of(ZRV2_d_node* d) { return d != nullptr ? d->dimension_data() : nullptr; }

// The half space of a constraint's data (0 without data).
int half_space_of(ZRV2_d_node* d) {
  ZRV2_dimension_data* const data = data_of(d);
  return data != nullptr ? data->alignment_attribute(2) : 0;
}

// The star's spoke whose far end is `end`.
ZRV2_d_node* spoke_to(ZRV2_g_node* star, ZRV2_g_node* end) {
  if (star == nullptr || end == nullptr) return nullptr;
  ZRV2_d_node* found = nullptr;
  // The walk is not cut short after a hit; the test on found makes the first matching link win and
  // turns the remaining visits into no-ops.
  zrv2_walk::for_all_links(star->end_links, [&](ZRV2_h_node* link) {
    if (found == nullptr && zrv2_link_partner(link) == end) found = zrv2_link_constraint(link);
  });
  return found;
}

// The geometry of the lowest-numbered node rigidly tied to a LINE through both centre points.
ZRV2_geometry* common_centre_line(ZRV2_g_node* c1, ZRV2_g_node* c2) {
  ZRV2_stack<ZRV2_h_node> coincident;
  // Candidate lines are found from the first centre's side only: every LINE coincident with c1 is
  // tested against c2, and only lines through both contribute their rigid neighbours.
  c1->collect_constraints_of_kind(COINCIDENT, coincident);
  // One flag and one stack serve every pass of the loop, so the nodes gathered from several common
  // lines end up in a single list for the choice below.
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(c1));
  ZRV2_stack<ZRV2_g_node> rigid;
  for (std::size_t i = 0; i < coincident.count(); ++i) {
    ZRV2_g_node* const line = zrv2_link_partner(coincident.at(i));
    if (line == nullptr || line->kind() != kGKindLine) continue;
    ZRV2_d_node* via = nullptr;
    // A result of 0 means the line is not tied to the second centre. The constraint returned
    // through via is not used; only the yes or no matters here.
    if (line->find_best_coincident_constraint(c2, &via, nullptr) == 0) continue;
    zrv2_collect_rigidly_connected(line, mark, rigid, nullptr, 0, 0, 0, 0);
  }
  ZRV2_g_node* best = nullptr;
  // Taking the smallest id makes the choice independent of the order in which nodes were
  // collected: ids 12, 7 and 9 give node 7 whichever line was walked first.
  for (std::size_t i = 0; i < rigid.count(); ++i) {
    ZRV2_g_node* const g = rigid.at(i);
    if (g != nullptr && (best == nullptr || g->get_id() < best->get_id())) best = g;
  }
  return zrv2_node_geometry(best);
}

// Records the spoke sides of the star of a star-spoke constraint.
void record_sides_of(ZRV2_d_node* d) {
  if (d != nullptr) zrv2_record_star_spoke_sides(d->get_star_node());
}

// One record of the one-link table: the reference classes of A and B, key = class(A) x 23 + class(B).
int one_link_plain(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_geometry* a, ZRV2_geometry* b, int* code_valid) {
  // The order flag comes from the link, unlike the star routines below, which always pass 1,
  // because here A and B are the two actual ends of the constraint and either may be its first
  // end.
  R r(a, b, data_of(d), zrv2_link_a_first(link), 0.0, nullptr);
  // The key is ordered, so swapping the ends selects another case: by the formula above, classes 2
  // and 5 give 2 x 23 + 5 = 51, while 5 and 2 give 117.
  const int key = reference_pair_key(a->reference_kind(), b->reference_kind());
  const bool angular = d->is_angular() != 0;
  switch (key) {
    // The side setters write their result into the constraint's data, which is why their cases
    // return a fixed 0 and not the setter's value.
    case reference_pair_key(kReferencePointLike, kReferencePointLike):
      r.set_circle_circle_side();
      return 0;
    case reference_pair_key(kReferencePointLike, kReferenceLineLike):
      r.set_point_line_side();
      return 0;
    case reference_pair_key(kReferencePointLike, kReferenceFrameLike):
      // A point-like end against a frame-like one clears the caller's flag before the code is
      // computed, whatever code comes out. No angular test precedes it, unlike the line and frame
      // pairs further down.
      clear_valid(code_valid);
      return r.code_one_point_curve();
    case reference_pair_key(kReferenceLineLike, kReferencePointLike):
      r.set_line_point_side();
      return 0;
    case reference_pair_key(kReferenceLineLike, kReferenceLineLike):
    case reference_pair_key(kReferenceLineLike, kReferenceLinearPattern):
      // An angular constraint between lines has no side to record and answers 0. Otherwise the
      // side is recorded, yet the result is still -1, so a caller must not read -1 as "nothing was
      // written".
      if (angular) return 0;
      r.set_line_line_side();
      return -1;
    case reference_pair_key(kReferenceLineLike, kReferenceFrameLike):
      return angular ? 0 : r.code_one_line_curve();
    case reference_pair_key(kReferenceFrameLike, kReferencePointLike):
      clear_valid(code_valid);
      return r.code_one_curve_point();
    case reference_pair_key(kReferenceFrameLike, kReferenceLineLike):
      // The angular test has to come before the flag is cleared: an angular constraint answers 0
      // and leaves the caller's flag as it was.
      if (angular) return 0;
      clear_valid(code_valid);
      return r.code_one_curve_line();
    case reference_pair_key(kReferenceFrameLike, kReferenceFrameLike):
      if (angular) return 0;
      clear_valid(code_valid);
      return r.code_one_curve_curve();
    // These pattern pairs answer 0 without touching the data or the flag. Pairs that are not
    // listed fall to the default and answer -1.
    case reference_pair_key(kReferenceLinearPattern, kReferenceLineLike):
    case reference_pair_key(kReferenceLinearPattern, kReferenceFrameLike):
    case reference_pair_key(kReferenceLinearPattern, kReferencePatt2d):
    case reference_pair_key(kReferencePatt2d, kReferenceLineLike):
    case reference_pair_key(kReferencePatt2d, kReferenceFrameLike):
      return 0;
    default:
      return -1;
  }
}

int one_link_symmetry(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_geometry* a) {
  // The record pairs the own geometry with its mirror partner, not with the axis. The axis is the
  // star's third end and is handed separately to the two deductions that need it.
  ZRV2_geometry* const partner = zrv2_node_geometry(link->star_partner());
  if (partner == nullptr) return -1;
  R r(a, partner, data_of(d), 1, 0.0, nullptr);
  ZRV2_geometry* const axis = zrv2_node_geometry(d->get_star_third_end());
  // The choice rests on the own geometry's kind alone: points and circles keep the alignment they
  // have, lines and ellipses deduce it from the axis, and the other curves are simply set aligned.
  switch (kind_or_none(a)) {
    case POINT:
    case CIRCLE:
      return r.keep_alignment();
    case LINE:
      return r.deduce_line_symmetry_alignment(axis);
    case ELLIPSE:
      return r.deduce_ellipse_symmetry_alignment(axis);
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      return r.set_aligned();
    default:
      return -1;
  }
}

int one_link_axis_symmetry(ZRV2_d_node* d, ZRV2_geometry* a) {
  const int own_kind = kind_or_none(a);
  // Own curves of these kinds are refused before the ends are looked at, so neither record is
  // built for them.
  if (own_kind == PARAMETRIC || own_kind == SPLINE || own_kind == CONIC) return -1;
  ZRV2_geometry* const e1 = zrv2_node_geometry(d->get_star_first_end());
  ZRV2_geometry* const e2 = zrv2_node_geometry(d->get_star_second_end());
  if (e1 == nullptr || e2 == nullptr) return -1;
  // Both records share the same own geometry and the same constraint data and differ only in the
  // end they measure. The first one does the deduction and takes the second as its argument.
  R r1(a, e1, data_of(d), 1, 0.0, nullptr);
  R r2(a, e2, data_of(d), 1, 0.0, nullptr);
  // Only the first end's kind selects the routine; the second end is not checked against it, so
  // the two ends are taken to be of the same sort.
  switch (e1->kind()) {
    case POINT:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      return r1.deduce_axis_relation_points(r2);
    case LINE:
      return r1.deduce_axis_relation_line(r2);
    default:
      return 0;
  }
}

int one_link_pattern(ZRV2_d_node* d) {
  ZRV2_g_node* const pattern = d->star_end_forward_2();
  // A constraint that has no pattern end, or whose first end is not the pattern, has nothing to
  // classify and answers 0. That differs from missing geometry below, which is a failure and
  // answers -1.
  if (pattern == nullptr || d->first_end_node() != pattern) return 0;
  ZRV2_geometry* const pg = zrv2_node_geometry(pattern);
  ZRV2_geometry* const e1 = zrv2_node_geometry(d->get_star_first_end());
  if (pg == nullptr || e1 == nullptr) return -1;
  // A is the pattern's own geometry and not a scratch copy, B the first patterned end and C the
  // second. This is why the routine takes only the constraint and ignores the copy its caller has
  // made.
  R r(pg, e1, data_of(d), 1, 0.0, zrv2_node_geometry(d->get_star_second_end()));
  const int end_kind = e1->kind();
  const bool point_like = e1->reference_kind() == kPointLike;
  if (pattern->kind() == kGKindLinearPattern) {
    // For a linear pattern, point-like ends and lines are marked aligned and answer 0. An ellipse
    // is marked aligned as well but answers -1, and other kinds answer -1 with nothing recorded.
    if (point_like || end_kind == LINE) {
      r.set_aligned_code();
      return 0;
    }
    if (end_kind == ELLIPSE) {
      r.set_aligned_code();
      return -1;
    }
    return -1;
  }
  // A circular pattern with its flag set deduces a side for lines only. For curves the answer
  // depends on the star's state, and point-like ends need no code.
  if (pg->pattern_flag() != 0) {
    if (end_kind == LINE) return r.deduce_circular_side();
    if (end_kind == ELLIPSE || end_kind == PARAMETRIC || end_kind == SPLINE || end_kind == CONIC)
      return d->star_in_state_2_or_3() != 0 ? -1 : 0;
    return point_like ? 0 : -1;
  }
  if (point_like) return 0;
  // Without the flag, lines and ellipses deduce an alignment while the free curves are set aligned
  // outright. Only the ellipse case writes something and still answers -1.
  switch (end_kind) {
    case LINE:
      r.deduce_circular_line_alignment();
      return 0;
    case ELLIPSE:
      r.deduce_circular_line_alignment_checked();
      return -1;
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
      r.set_aligned_code();
      return 0;
    default:
      return -1;
  }
}

int one_link_ert_end(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_geometry* a) {
  ZRV2_geometry* const partner = zrv2_node_geometry(link->star_partner());
  if (partner == nullptr) return -1;
  R r(a, partner, data_of(d), 1, 0.0, nullptr);
  const int k = partner->kind();
  // The reference class is tested before the kind so that all point-like partners share one
  // routine. A LINEAR_PATTERN is kept out of it even when its reference class is point-like.
  if (partner->reference_kind() == kPointLike && k != LINEAR_PATTERN) return r.code_ert_end_point();
  if (k == LINE) return r.code_ert_end_line();
  if (k == ELLIPSE) return r.code_ert_end_ellipse();
  if (is_non_ellipse_curve_kind(k)) return r.code_ert_end_curve();
  return -1;
}

int one_link_ert_centre(ZRV2_d_node* d, ZRV2_geometry* a) {
  ZRV2_geometry* const e1 = zrv2_node_geometry(d->get_star_first_end());
  ZRV2_geometry* const e2 = zrv2_node_geometry(d->get_star_second_end());
  if (e1 == nullptr || e2 == nullptr) return -1;
  // As with axis symmetry, one record is built per end and the first receives the second. Only the
  // kind of the first end decides which routine runs.
  R r1(a, e1, data_of(d), 1, 0.0, nullptr);
  R r2(a, e2, data_of(d), 1, 0.0, nullptr);
  const int k = e1->kind();
  if (e1->reference_kind() == kPointLike) return r1.code_ert_centre_point(&r2);
  if (k == LINE) return r1.code_ert_centre_line(&r2);
  if (k == ELLIPSE) return r1.code_ert_centre_ellipse(&r2);
  if (is_non_ellipse_curve_kind(k)) return r1.code_ert_centre_curve(&r2);
  return -1;
}

// The record of one link in a two-link code (A a copy of the own geometry; B and C by the kind).
bool build_link_record(ZRV2_h_node* link, ZRV2_star_set_base* star_set, zrv2_code_scratch& scratch, R& out) {
  ZRV2_d_node* const d = zrv2_link_constraint(link);
  ZRV2_g_node* const own = link->owner_node();
  if (d == nullptr || own == nullptr) return false;
  // The record keeps a plain pointer to this copy, so the scratch object must outlive every use of
  // the record; the callers declare it ahead of their records for that reason.
  ZRV2_geometry* const a = scratch.copy_of(zrv2_node_geometry(own));
  ZRV2_geometry* b = nullptr;
  ZRV2_geometry* c = nullptr;
  int a_first = zrv2_link_a_first(link);
  switch (d->measured_kind()) {
    case SYMMETRY:
    case EQUAL_RELATIVE_TRANSFORM_END:
      // B is the star end opposite the own node and C the third end, which for a symmetry is its
      // axis.
      b = zrv2_node_geometry(d->get_star_other_end(own));
      c = zrv2_node_geometry(d->get_star_third_end());
      break;
    case AXIS_SYMMETRY:
      b = zrv2_node_geometry(d->get_star_first_end());
      c = zrv2_node_geometry(d->get_star_second_end());
      break;
    case PATTERN:
      // A patterned member measures against the other member and carries the pattern as C. When
      // the own node is the pattern itself, B and C are the two members. The two-link routine
      // relies on this when it compares C of two records.
      if (!is_pattern_kind(own->kind())) {
        b = zrv2_node_geometry(d->get_star_other_end(own));
        c = zrv2_node_geometry(d->star_end_forward_2());
      } else {
        b = zrv2_node_geometry(d->get_star_first_end());
        c = zrv2_node_geometry(d->get_star_second_end());
      }
      break;
    default:
      b = zrv2_node_geometry(zrv2_link_partner(link));
      break;
  }
  // Only A and B are required; C and the data may be null in a successful record. The test comes
  // before the reference lookup, and on failure the output record is left unwritten.
  if (a == nullptr || b == nullptr) return false;
  b = scratch.reference_for(star_set, link, b, a);
  out.geometry_a = a;
  out.geometry_b = b;
  out.geometry_c = c;
  out.data = data_of(d);
  out.a_first = a_first;
  return true;
}

// DISTANCE with SYMMETRY; `key_two` for the order distance first.
int distance_with_symmetry(R& sym, R& dist, ZRV2_d_node* sym_d, bool key_two, int* code_valid) {
  // The star is treated as a point case when its constraint is angular or its state is neither 1
  // nor 3; what remains is the line case. The flag reaches the line case only when the distance
  // came first, and the point case never gets it.
  if (sym_d->is_angular() != 0 || sym_d->star_in_state_1_or_3() == 0)
    return sym.classify_symmetric_point(&dist, nullptr);
  return sym.classify_symmetric_line(&dist, key_two ? code_valid : nullptr);
}

int distance_with_pattern(R& pattern, ZRV2_d_node* pattern_d) {
  // The answer is 0 for just one combination: an angular pattern constraint, a circular pattern as
  // C and a line as the own geometry. Everything else is -1.
  if (pattern_d->is_angular() == 0) return -1;
  return kind_or_none(pattern.geometry_c) == CIRCULAR_PATTERN && kind_or_none(pattern.geometry_a) == LINE ? 0 : -1;
}

}  // namespace

int zrv2_link_solution_class(ZRV2_h_node* link) {
  ZRV2_d_node* const d = zrv2_link_constraint(link);
  if (d == nullptr) return kClassOther;
  switch (d->measured_kind()) {
    case DISTANCE:
      return d->is_minimum_d_node() != 0 ? kClassMinimum : kClassDistance;
    case ANGLE:
      return kClassAngle;
    case SYMMETRY:
      return kClassSymmetry;
    case AXIS_SYMMETRY:
      return kClassAxisSymmetry;
    case CONCENTRIC:
      return kClassConcentric;
    // A pattern link has two classes, because the same constraint means different work seen from
    // the pattern node and from one of its members. The owner's kind decides, matching the split
    // in build_link_record.
    case PATTERN: {
      ZRV2_g_node* const own = link->owner_node();
      return own != nullptr && is_pattern_kind(own->kind()) ? kClassPatternNode : kClassPattern;
    }
    case EQUAL_RELATIVE_TRANSFORM_END:
      return kClassErtEnd;
    case EQUAL_RELATIVE_TRANSFORM_CEN:
      return kClassErtCentre;
    default:
      return kClassOther;
  }
}

namespace {

// True when the one-link code of `a` against `b` only records the side of a point-like geometry
// from a line-like one, with no help point (a is no circle): that reads the positions and writes
// the data alone, so it may read `a` in place of a scratch copy, which forwards every read to `a`
// under the same transforms.
bool point_line_side_in_place(ZRV2_d_node* d, ZRV2_geometry* a, ZRV2_geometry* b) {
  // The missing b also covers calls with a star set, since the one-link routine passes null for it
  // then.
  if (a == nullptr || b == nullptr || b->reference_kind() != kReferenceLineLike) return false;
  // A geometry that stands for another one fails this test and goes the slower way through a
  // scratch copy; so do circles.
  if (a->reference_kind() != kReferencePointLike || a->underlying_geometry() != a || zrv2_is_circle_kind(a->kind()))
    return false;
  // The star kinds have their own routines and must not be answered by the plain point and line
  // rule, whatever the classes of the two ends are.
  switch (d->measured_kind()) {
    case SYMMETRY:
    case AXIS_SYMMETRY:
    case PATTERN:
    case EQUAL_RELATIVE_TRANSFORM_END:
    case EQUAL_RELATIVE_TRANSFORM_CEN:
      return false;
    default:
      return true;
  }
}

// An angular constraint (no star kind) between two ends neither of which is point-like: the plain
// classification answers 0 and records nothing, so it needs no scratch copy of the own end (a copy
// takes the reference kind of the geometry it stands for: the underlying one, else the end's own).
bool angular_answers_nothing(ZRV2_d_node* d, ZRV2_geometry* own, ZRV2_geometry* b) {
  if (own == nullptr || b == nullptr || d->is_angular() == 0) return false;
  switch (d->measured_kind()) {
    case SYMMETRY:
    case AXIS_SYMMETRY:
    case PATTERN:
    case EQUAL_RELATIVE_TRANSFORM_END:
    case EQUAL_RELATIVE_TRANSFORM_CEN:
      return false;
    default:
      break;
  }
  // The class is read from the geometry a copy would stand for, so the shortcut sees the same key
  // that one_link_plain would compute.
  ZRV2_geometry* const target = own->underlying_geometry();
  const int ka = (target != nullptr ? target : own)->reference_kind();
  // These five keys are the ones where one_link_plain returns 0 on its angular test. The two lists
  // must be changed together, or the shortcut and the full route will give different answers.
  // Point-like pairs are absent because they record a side even when angular.
  switch (reference_pair_key(ka, b->reference_kind())) {
    case reference_pair_key(kReferenceLineLike, kReferenceLineLike):
    case reference_pair_key(kReferenceLineLike, kReferenceLinearPattern):
    case reference_pair_key(kReferenceLineLike, kReferenceFrameLike):
    case reference_pair_key(kReferenceFrameLike, kReferenceLineLike):
    case reference_pair_key(kReferenceFrameLike, kReferenceFrameLike):
      return true;
    default:
      return false;
  }
}

}  // namespace

int zrv2_solution_code_one_link(ZRV2_h_node* link, int translating, ZRV2_star_set_base* star_set, int* code_valid) {
  (void)translating;
  ZRV2_d_node* const d = zrv2_link_constraint(link);
  ZRV2_g_node* const own = link != nullptr ? link->owner_node() : nullptr;
  if (d == nullptr || own == nullptr) return -1;
  // The midpoint stars are recognised by the constraint's own kind and leave first, ahead of the
  // switch on the measured kind. An END link also records its spoke sides here, while a CEN link
  // alone has no code and answers 0.
  if (d->kind == MIDSTAR_END) return zrv2_solution_code_midstar_end_one(link, 1);
  if (d->kind == MIDSTAR_CEN) return 0;
  ZRV2_geometry* const own_geometry = zrv2_node_geometry(own);
  // The partner is looked up only without a star set. With one, b stays null, which switches off
  // the point and line shortcut.
  ZRV2_geometry* const b = star_set == nullptr ? zrv2_node_geometry(zrv2_link_partner(link)) : nullptr;
  if (point_line_side_in_place(d, own_geometry, b)) {
    R r(own_geometry, b, data_of(d), zrv2_link_a_first(link), 0.0, nullptr);
    r.set_point_line_side();
    return 0;
  }
  if (star_set == nullptr && angular_answers_nothing(d, own_geometry, b)) return 0;
  // From here on a copy of the own geometry is needed. The two tests above exist to answer the
  // simple cases without making it.
  zrv2_code_scratch scratch;
  ZRV2_geometry* const a = scratch.copy_of(own_geometry);
  if (a == nullptr) return -1;
  switch (d->measured_kind()) {
    case SYMMETRY:
      return one_link_symmetry(link, d, a);
    case AXIS_SYMMETRY:
      return one_link_axis_symmetry(d, a);
    case PATTERN:
      return one_link_pattern(d);
    case EQUAL_RELATIVE_TRANSFORM_END:
      return one_link_ert_end(link, d, a);
    case EQUAL_RELATIVE_TRANSFORM_CEN:
      return one_link_ert_centre(d, a);
    default:
      break;
  }
  // With a star set, a plain constraint answers 0 and records nothing. The test stands after the
  // switch so that the star kinds are still classified in that mode.
  if (star_set != nullptr) return 0;
  if (b == nullptr) return -1;
  return one_link_plain(link, d, a, b, code_valid);
}

int zrv2_solution_code_two_links(ZRV2_h_node* link1, ZRV2_h_node* link2, int translating, ZRV2_star_set_base* star_set,
                                 int* code_valid) {
  ZRV2_d_node* const d1 = zrv2_link_constraint(link1);
  ZRV2_d_node* const d2 = zrv2_link_constraint(link2);
  if (d1 == nullptr || d2 == nullptr) return -1;
  // END is tested before CEN, so a pair with one of each goes to the END routine, which can build
  // a record for a CEN partner; the centre routine is left with pairs that hold no END.
  if (d1->kind == MIDSTAR_END || d2->kind == MIDSTAR_END)
    return zrv2_solution_code_with_midstar_end(link1, link2, translating, code_valid);
  if (d1->kind == MIDSTAR_CEN || d2->kind == MIDSTAR_CEN)
    return zrv2_solution_code_with_midstar_centre(link1, link2, translating, code_valid);

  // Declared before the records because they point to the copies it holds; it has to live until
  // the solution code is returned.
  zrv2_code_scratch scratch;
  R r1(nullptr, nullptr, nullptr, 1, 0.0, nullptr);
  R r2(nullptr, nullptr, nullptr, 1, 0.0, nullptr);
  // Both records are built before the classes are looked at, so a link without usable geometry
  // gives -1 even for pairs whose answer would need no record.
  if (!build_link_record(link1, star_set, scratch, r1) || !build_link_record(link2, star_set, scratch, r2)) return -1;
  const int first_class = zrv2_link_solution_class(link1);  // read before the second
  const int key = pair_key(first_class, zrv2_link_solution_class(link2));
  switch (key) {
    case pair_key(kClassDistance, kClassDistance):
    case pair_key(kClassDistance, kClassMinimum):
    case pair_key(kClassMinimum, kClassDistance): {
      // Of the three orders handled here only distance followed by minimum clears the flag. Two
      // minimum links have no case and end in the default -1.
      if (key == pair_key(kClassDistance, kClassMinimum)) clear_valid(code_valid);
      ZRV2_geometry* const line = zrv2_centre_line_reference(link1->owner_node(), link2->owner_node(),
                                                             zrv2_link_partner(link1), zrv2_link_partner(link2));
      // Both records get the same reference, or both get null when the links do not lead from one
      // point to two circles with a common centre line.
      r1.geometry_c = line;
      r2.geometry_c = line;
      return r1.solution_code(&r2, translating, code_valid);
    }
    case pair_key(kClassDistance, kClassAngle):
    case pair_key(kClassAngle, kClassDistance):
      // The pair needs no code, so the answer is 0 in either order; the only possible effect is on
      // the caller's flag.
      r1.clear_code_valid_for_frames(&r2, code_valid);
      return 0;
    case pair_key(kClassDistance, kClassSymmetry):
      // The symmetry record always goes first and the distance second, whichever link came first.
      // The boolean keeps the original order, since it decides whether the flag is passed on.
      return distance_with_symmetry(r2, r1, d2, true, code_valid);
    case pair_key(kClassSymmetry, kClassDistance):
      return distance_with_symmetry(r1, r2, d1, false, code_valid);
    case pair_key(kClassDistance, kClassAxisSymmetry):
      return d2->is_angular() != 0 ? 0 : -1;
    case pair_key(kClassAxisSymmetry, kClassDistance):
      return d1->is_angular() != 0 ? 0 : -1;
    case pair_key(kClassDistance, kClassPattern):
      return distance_with_pattern(r2, d2);
    case pair_key(kClassPattern, kClassDistance):
      return distance_with_pattern(r1, d1);
    case pair_key(kClassDistance, kClassPatternNode):
      return r2.code_circular_line_member(r1);
    case pair_key(kClassPatternNode, kClassDistance):
      return r1.code_circular_line_member(r2);
    case pair_key(kClassAngle, kClassSymmetry):
    case pair_key(kClassAngle, kClassAxisSymmetry):
      // The symmetry must be non-angular and supply exactly one equation to go with an angle; with
      // two equations, for example, the answer is -1.
      return d2->is_angular() == 0 && d2->equation_count() == 1 ? 0 : -1;
    case pair_key(kClassSymmetry, kClassAngle):
    case pair_key(kClassAxisSymmetry, kClassAngle):
      return d1->is_angular() == 0 && d1->equation_count() == 1 ? 0 : -1;
    case pair_key(kClassAngle, kClassPattern):
    case pair_key(kClassAngle, kClassPatternNode):
      return d2->is_angular() == 0 ? 0 : -1;
    case pair_key(kClassPattern, kClassAngle):
    case pair_key(kClassPatternNode, kClassAngle):
      return d1->is_angular() == 0 ? 0 : -1;
    case pair_key(kClassAngle, kClassErtEnd):
    case pair_key(kClassErtEnd, kClassAngle):
      return 0;
    case pair_key(kClassSymmetry, kClassSymmetry): {
      const bool a1 = d1->is_angular() != 0, a2 = d2->is_angular() != 0;
      // When exactly one of the two symmetries is angular the answer is 0 at once. When they
      // agree, 0 is left only for a point-like own geometry whose first star is in neither state 1
      // nor state 3.
      if (a1 != a2) return 0;
      const bool point_like = r1.geometry_a->reference_kind() == kPointLike;
      return !point_like || d1->star_in_state_1_or_3() != 0 ? -1 : 0;
    }
    case pair_key(kClassSymmetry, kClassAxisSymmetry):
    case pair_key(kClassAxisSymmetry, kClassSymmetry):
    case pair_key(kClassAxisSymmetry, kClassAxisSymmetry):
      return -1;
    case pair_key(kClassConcentric, kClassPatternNode):
    case pair_key(kClassPatternNode, kClassConcentric):
      return 0;
    case pair_key(kClassPattern, kClassPattern): {
      // The two stars must complement each other: states 2 and 1 pass, as do 3 and 3 since state 3
      // meets both tests, but 1 and 1 or 2 and 2 fail. Even then both members must belong to the
      // same pattern, which is C of both records.
      const bool one_way = d1->star_in_state_2_or_3() != 0 && d2->star_in_state_1_or_3() != 0;
      const bool other_way = d2->star_in_state_2_or_3() != 0 && d1->star_in_state_1_or_3() != 0;
      if (!one_way && !other_way) return -1;
      return r1.geometry_c != nullptr && r1.geometry_c == r2.geometry_c ? 0 : -1;
    }
    case pair_key(kClassPatternNode, kClassPatternNode):
      // The owner of the first link alone picks between the linear and the circular routine, so
      // both links are expected to belong to the same pattern node.
      if (link1->owner_node()->kind() == kGKindLinearPattern) return r1.code_linear_line_pair(r2);
      return r1.code_circular_line_pair(r2);
    default:
      return -1;
  }
}

int zrv2_solution_code_ellipse_two_links(ZRV2_h_node* link1, ZRV2_h_node* link2, int* code_valid) {
  ZRV2_d_node* const d1 = zrv2_link_constraint(link1);
  ZRV2_d_node* const d2 = zrv2_link_constraint(link2);
  if (d1 == nullptr || d2 == nullptr) return -1;
  // Unlike the general routine, this one builds no records and needs no geometry; the classes, a
  // few constraint properties and the partner's node kind settle the answer.
  const int first_class = zrv2_link_solution_class(link1);  // read before the second
  const int key = pair_key(first_class, zrv2_link_solution_class(link2));
  switch (key) {
    case pair_key(kClassDistance, kClassAngle):
    case pair_key(kClassDistance, kClassConcentric):
      // The partner examined is that of the distance link, the first here and the second in the
      // reversed angle case. A curve there clears the flag, but the answer stays 0.
      if (zrv2_is_curve_node(zrv2_link_partner(link1)) != 0) clear_valid(code_valid);
      return 0;
    case pair_key(kClassAngle, kClassDistance):
      if (zrv2_is_curve_node(zrv2_link_partner(link2)) != 0) clear_valid(code_valid);
      return 0;
    case pair_key(kClassConcentric, kClassDistance):
      clear_valid(code_valid);
      return 0;
    case pair_key(kClassAngle, kClassConcentric):
    case pair_key(kClassAngle, kClassPattern):
    case pair_key(kClassConcentric, kClassAngle):
    case pair_key(kClassConcentric, kClassPattern):
    case pair_key(kClassPattern, kClassAngle):
    case pair_key(kClassPattern, kClassConcentric):
      return 0;
    case pair_key(kClassAngle, kClassSymmetry):
      // With an angle the symmetry must be non-angular, and with a concentric link, further down,
      // it must be angular; the conditions are opposite, so the cases cannot be merged.
      return d2->is_angular() == 0 ? 0 : -1;
    case pair_key(kClassSymmetry, kClassAngle):
      return d1->is_angular() != 0 ? -1 : 0;
    case pair_key(kClassSymmetry, kClassConcentric):
      return d1->is_angular() != 0 ? 0 : -1;
    case pair_key(kClassConcentric, kClassSymmetry):
      return d2->is_angular() != 0 ? 0 : -1;
    default:
      return -1;
  }
}

int zrv2_solution_code_midstar_end_one(ZRV2_h_node* link, int record_sides) {
  ZRV2_d_node* const d = zrv2_link_constraint(link);
  ZRV2_g_node* const own = link != nullptr ? link->owner_node() : nullptr;
  if (d == nullptr || own == nullptr) return -1;
  // A point has no side to set and returns 0 here, before the spoke sides are considered, even
  // when the caller asked for them.
  if (own->kind() == kGKindPoint) return 0;
  zrv2_code_scratch scratch;
  ZRV2_geometry* const a = scratch.copy_of(zrv2_node_geometry(own));
  ZRV2_geometry* const third = zrv2_node_geometry(d->get_star_third_end());
  if (a == nullptr || third == nullptr) return -1;
  R r(a, third, data_of(d), 1, 0.0, nullptr);
  const int code = r.set_line_point_side();
  // The spokes are compared only after this link's side has been set, because the comparison reads
  // its half spaces from constraint data. The early -1 returns above skip this step.
  if (record_sides != 0) record_sides_of(d);
  return code;
}

namespace {

// The other link's record in the midpoint-star codes: B is the third end of a MIDSTAR_END star, the
// symmetry axis of a MIDSTAR_CEN star (when `axis_for_centre`), else the partner; false for an
// internal partner kind.
bool midstar_other_record(ZRV2_h_node* link, bool axis_for_centre, zrv2_code_scratch& scratch, R& out) {
  ZRV2_d_node* const d = zrv2_link_constraint(link);
  ZRV2_g_node* const own = link->owner_node();
  if (d == nullptr || own == nullptr) return false;
  ZRV2_geometry* b = nullptr;
  ZRV2_dimension_data* data = data_of(d);
  if (d->kind == MIDSTAR_END) {
    b = zrv2_node_geometry(d->get_star_third_end());
  } else if (d->kind == MIDSTAR_CEN && axis_for_centre) {
    // The axis is built in the scratch object and is not what the constraint measures, so the
    // record carries no data with it.
    b = scratch.star_axis(d);
    data = nullptr;
  } else {
    ZRV2_g_node* const partner = zrv2_link_partner(link);
    if (partner == nullptr || zrv2_is_internal_kind(partner->kind())) return false;
    b = zrv2_node_geometry(partner);
  }
  ZRV2_geometry* const a = scratch.copy_of(zrv2_node_geometry(own));
  if (a == nullptr || b == nullptr) return false;
  // Only A, B and the data are filled in; C and the order flag keep what the caller's constructor
  // gave them, namely null and 1.
  out.geometry_a = a;
  out.geometry_b = b;
  out.data = data;
  return true;
}

}  // namespace

int zrv2_solution_code_with_midstar_centre(ZRV2_h_node* link1, ZRV2_h_node* link2, int translating, int* code_valid) {
  if (link1 == nullptr || link2 == nullptr) return -1;
  // If both links are CEN stars the first one takes the star role and the second is caught by the
  // test on dother below.
  const bool first_is_star = zrv2_link_kind(link1) == MIDSTAR_CEN;
  ZRV2_h_node* const star_link = first_is_star ? link1 : link2;
  ZRV2_h_node* const other = first_is_star ? link2 : link1;
  ZRV2_d_node* const ds = zrv2_link_constraint(star_link);
  ZRV2_d_node* const dother = zrv2_link_constraint(other);
  if (ds == nullptr || dother == nullptr || ds->kind != MIDSTAR_CEN) return -1;
  // The sides are recorded before anything that can fail, so they are written even when the
  // routine later returns -1.
  record_sides_of(ds);
  // Two centre links need no solution code: each star records its own spoke sides and the pair
  // answers 0.
  if (dother->kind == MIDSTAR_CEN) {
    record_sides_of(dother);
    return 0;
  }
  zrv2_code_scratch scratch;
  ZRV2_geometry* const axis = scratch.star_axis(ds);
  ZRV2_geometry* const moved = scratch.copy_of(zrv2_node_geometry(star_link->owner_node()));
  if (axis == nullptr || moved == nullptr) return -1;
  // The star's record measures the own geometry against the symmetry axis, without dimension data,
  // and leads the solution code even when the star was the second link.
  R r1(moved, axis, nullptr, 1, 0.0, nullptr);
  R r2(nullptr, nullptr, nullptr, 1, 0.0, nullptr);
  if (!midstar_other_record(other, false, scratch, r2)) return -1;
  if (dother->kind == MIDSTAR_END) record_sides_of(dother);
  return r1.solution_code(&r2, translating, code_valid);
}

int zrv2_solution_code_with_midstar_end(ZRV2_h_node* link1, ZRV2_h_node* link2, int translating, int* code_valid) {
  if (link1 == nullptr || link2 == nullptr) return -1;
  const bool first_is_star = zrv2_link_kind(link1) == MIDSTAR_END;
  ZRV2_h_node* const star_link = first_is_star ? link1 : link2;
  ZRV2_h_node* const other = first_is_star ? link2 : link1;
  ZRV2_d_node* const ds = zrv2_link_constraint(star_link);
  ZRV2_d_node* const dother = zrv2_link_constraint(other);
  if (ds == nullptr || dother == nullptr || ds->kind != MIDSTAR_END) return -1;
  zrv2_code_scratch scratch;
  ZRV2_geometry* const a = scratch.copy_of(zrv2_node_geometry(star_link->owner_node()));
  ZRV2_geometry* const third = zrv2_node_geometry(ds->get_star_third_end());
  // The failure value stands until both records exist, and there is no early return after this
  // point, so the side recording at the end runs on success and failure alike.
  int code = -1;
  R r2(nullptr, nullptr, nullptr, 1, 0.0, nullptr);
  // Passing true lets a CEN star on the other link be measured against its axis. The centre
  // routine passes false, as its other link cannot be a CEN star by then.
  if (a != nullptr && third != nullptr && midstar_other_record(other, true, scratch, r2)) {
    R r1(a, third, data_of(ds), 1, 0.0, nullptr);
    code = r1.solution_code(&r2, translating, code_valid);
  }
  // Here the sides follow the solution code, whereas the centre routine records them first. Keep
  // this order when changing either one, as both steps work with constraint data.
  record_sides_of(ds);
  if (dother->kind == MIDSTAR_END || dother->kind == MIDSTAR_CEN) record_sides_of(dother);
  return code;
}

ZRV2_geometry* zrv2_centre_line_reference(ZRV2_g_node* own1, ZRV2_g_node* own2, ZRV2_g_node* partner1,
                                          ZRV2_g_node* partner2) {
  const auto circle = [](ZRV2_g_node* g) {
    return g != nullptr && (g->kind() == kGKindCircle || g->kind() == kGKindFixedRadiusCircle);
  };
  if (!circle(partner1) || !circle(partner2) || own1 == nullptr || own2 == nullptr) return nullptr;
  if (own1->kind() != kGKindPoint) return nullptr;
  // Two different nodes count as the same point only if they share a positive identity class: 4
  // and 4 pass, while 0 and 0 do not, since 0 marks no shared class here.
  if (own2 != own1 && !(own1->identity_class > 0 && own2->identity_class == own1->identity_class)) return nullptr;
  ZRV2_g_node* const c1 = partner1->find_centre_point(0);
  ZRV2_g_node* const c2 = partner2->find_centre_point(0);
  if (c1 == nullptr || c2 == nullptr) return nullptr;
  return common_centre_line(c1, c2);
}

void zrv2_record_star_spoke_sides(ZRV2_g_node* star) {
  if (star == nullptr) return;
  // Any constraint found on the star will do, because it is used only to ask for the star's two
  // ends; the spokes themselves are looked up afterwards.
  ZRV2_d_node* any = nullptr;
  zrv2_walk::for_all_links(star->end_links, [&](ZRV2_h_node* link) {
    if (any == nullptr) any = zrv2_link_constraint(link);
  });
  if (any == nullptr) return;
  ZRV2_d_node* const first = spoke_to(star, any->get_star_first_end());
  ZRV2_d_node* const second = spoke_to(star, any->get_star_second_end());
  // Only the first spoke must have data, since the result is written there. A second spoke without
  // data is still compared, with half space 0.
  if (first == nullptr || second == nullptr || data_of(first) == nullptr) return;
  // Equal half spaces give LEFT and different ones RIGHT: a first spoke with 1 and a second
  // without data compare as 1 and 0 and give RIGHT.
  const int side = half_space_of(first) == half_space_of(second) ? ZRV_HALF_SPACE_LEFT : ZRV_HALF_SPACE_RIGHT;
  data_of(first)->set_alignment_attribute(side, 1, 2);
}

// Answers 1 for equal half spaces and 2 for different ones. A null constraint or one without data
// counts as 0, so two such constraints compare as equal and give 1.
int zrv2_half_space_relation(ZRV2_d_node* d, ZRV2_d_node* e) { return half_space_of(d) == half_space_of(e) ? 1 : 2; }
