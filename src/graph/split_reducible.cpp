// The split driver of a stuck resolve loop: three passes of the triconnected split (angles as edges,
// angles left out, sets of parallel lines), then the markers that can be used are kept and the
// geometry they free is queued again.

#include "graph/split_reducible.h"

#include <optional>

#include "evaluate/dimension_system.h"
#include "evaluate/erase_reference_scope.h"
#include "foundation/containers/flag.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/abort_poll.h"
#include "graph/split_graph.h"
#include "graph/split_markers.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "sets/patt2d_node.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry/conic_g_node.h"
#include "resolve/offset_family_requeue.h"
#include "zrv/zrv_enums.h"

namespace {

// Whether no size dimension (radius, length, value) hangs on g.
bool has_no_sizes(ZRV2_g_node* g) {
  bool none = true;
  zrv2_walk::for_active_links(g->r_links, [&](ZRV2_hr_node*) { none = false; });
  return none;
}

constexpr int kTimerKindSolver = 1;
constexpr int kTimerLevelSplit = 2;

ZRV2_split_marker_g_node* as_marker(ZRV2_g_node* g) {
  return g != nullptr && g->as_split_marker() != nullptr ? static_cast<ZRV2_split_marker_g_node*>(g) : nullptr;
}

bool has_work(ZRV2_node_list* unresolved) {
  if (unresolved == nullptr || unresolved->head == nullptr) return false;
  ZRV2_node* n = unresolved->head;
  do {
    ZRV2_g_node* const g = n->as_g_node();
    if (g != nullptr && !zrv2_is_internal_kind(g->kind()) && g->is_fixed_or_frozen() == 0) return true;
    n = n->next;
  } while (n != nullptr && n != unresolved->head);
  return false;
}

// The curves the split takes: ellipses. Their radii are sizes of their own, carried through the
// pieces like a circle's (a copy at a cut carries a renormalise radius node for each).
bool split_supports_curve_kind(int kind) { return kind == kGKindEllipse; }

// The relations of an ellipse the split takes: a point on it, at a distance from it or at its
// centre, a line tangent to it or parallel or at an angle to its major axis. Relations with circles
// are judged by split_supports_ellipse_circle_relation. Splines and conics that follow their control
// or interpolation points and hold nothing of their own never wait here: they are placed once their
// points are.
bool split_supports_curve_relation(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* far) {
  if (d->as_renormalise() != nullptr || g->is_offset_g_node() != 0 || far->is_offset_g_node() != 0) return false;
  const bool with_point = g->kind() == kGKindPoint || far->kind() == kGKindPoint;
  const bool with_line = g->kind() == kGKindLine || far->kind() == kGKindLine;
  if (with_point) return d->kind == COINCIDENT || d->kind == CONCENTRIC || d->kind == DISTANCE;
  if (with_line) return d->kind == TANGENT || d->kind == PARALLEL || d->kind == ANGLE;
  return false;
}

// An ellipse the split takes: not an offset of another curve, its sizes a plain MAJOR_RADIUS and
// MINOR_RADIUS of its own or left free and solved inside its piece; sizes driven by variables or tied
// to other sizes are not taken.
bool split_supports_curve(ZRV2_g_node* g) {
  if (g->is_offset_g_node() != 0) return false;
  bool plain = true;
  zrv2_walk::for_active_links(g->r_links, [&](ZRV2_hr_node* link) {
    ZRV2_r_node* const r = link->node() != nullptr ? link->node()->to_r_node() : nullptr;
    if (r == nullptr || (r->kind != MAJOR_RADIUS && r->kind != MINOR_RADIUS) || r->has_variable_link() != 0)
      plain = false;
  });
  return plain;
}

// Curves with freedoms of their own that the split takes: splines (rigid ones that move and turn as
// a whole, or flexible ones on their control or interpolation points), the application's parametric
// curves, and conics (rigid ones, made one rigid set with their control points, or flexible ones on
// their control points, whose rho variable is no vertex of the graph and goes with the conic into
// its piece). A piece carries such a curve like a rigid body (its split copy at a cut carries the
// curve's shape data and its control points are replaced by their copies), so nothing of it needs a
// size of its own. A cut at a conic alone is folded back (zrv2_split_cut_at_a_conic).
bool split_supports_free_curve_kind(int kind) { return zrv2_kinds::is_curve_kind(kind); }

// Whether `rho` is the rho variable that the evaluation made for the conic `conic`.
bool is_own_rho_variable(ZRV2_g_node* conic, ZRV2_g_node* rho) {
  ZRV2_conic_g_node* const c = zrv2_as_conic_node(conic);
  return c != nullptr && rho != nullptr && c->rho_variable == rho;
}

// The relations of such a curve the split takes: a point on it, the dependences that tie it to its
// control and interpolation points, and a flexible conic's dependence on its own rho variable.
bool split_supports_free_curve_relation(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* far) {
  if (d->as_renormalise() != nullptr || g->is_offset_g_node() != 0 || far->is_offset_g_node() != 0) return false;
  const bool dependence = d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE;
  if (dependence && (is_own_rho_variable(g, far) || is_own_rho_variable(far, g))) return true;
  const bool with_point = g->kind() == kGKindPoint || far->kind() == kGKindPoint;
  return with_point && (d->kind == COINCIDENT || dependence);
}

// A conic's rho variable whose equations name no other variable: a rho shared with another conic (an
// equation between two rho variables) makes no edge of the graph, so the two conics could be solved
// in different pieces, each with its own rho.
bool conic_rho_is_its_own(ZRV2_g_node* g) {
  ZRV2_conic_g_node* const conic = zrv2_as_conic_node(g);
  ZRV2_g_node* const rho = conic != nullptr ? conic->rho_variable : nullptr;
  if (rho == nullptr) return true;
  bool own = true;
  zrv2_walk::for_all_links(rho->cf_links, [&](ZRV2_ap_node* cf) {
    ZRV2_e_node* const e = cf->node() != nullptr ? cf->node()->to_e_node() : nullptr;
    if (e == nullptr) return;
    for (std::size_t i = 0; i < e->term_count(); ++i) {
      ZRV2_cf_node* const term = e->term(i);
      if (term != nullptr && term->owner_node() != rho) own = false;
    }
  });
  return own;
}

// Such a curve the split takes: not an offset of another curve, nor the base of one, and without
// sizes of its own (a curve length is not carried through the pieces); a conic with its rho its own.
bool split_supports_free_curve(ZRV2_g_node* g) {
  if (g->is_offset_g_node() != 0 || zrv2_offset_count(g) != 0) return false;
  if (g->kind() == kGKindConic && !conic_rho_is_its_own(g)) return false;
  return has_no_sizes(g);
}

// The relations of an ellipse held by a circle that the split takes: the circle touching it, about
// its centre or at a distance from it. All are rigid relations of the two curves' own geometry,
// placed inside one piece.
bool split_supports_ellipse_circle_relation(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* far) {
  if (d->as_renormalise() != nullptr || g->is_offset_g_node() != 0 || far->is_offset_g_node() != 0) return false;
  const bool pair = (g->kind() == kGKindEllipse && far->kind() == kGKindCircle) ||
                    (g->kind() == kGKindCircle && far->kind() == kGKindEllipse);
  return pair && (d->kind == TANGENT || d->kind == CONCENTRIC || d->kind == DISTANCE);
}

// The relations of an ellipse held by a curve with freedoms of its own that the split takes: the curve
// touching it or at a distance from it. A rigid spline or a parametric curve keeps its shape inside
// one piece (the shape data its split copy carries); a spline on control points follows its points
// there, and the piece's numerical group solves it with them. Both curves stand in one piece, which
// places the relation like any relation of two curves. Left to the whole evaluation:
// - a spline through interpolation points touching an ellipse or at a distance from it: the numerical
//   group of the piece that holds both curves (floating between the copies at the cut) does not
//   converge from every start from which the whole model does (from one start its residual stays
//   near 10 in both compute passes). The last-chance solve then places it in the last pass only
//   (held at a distance) or in neither (touching), so the probe pass leaves the piece, and what is
//   placed from it, where it was drawn, and the comparison of the two passes reports geometry of the
//   floating model well defined: a point of the piece that the last pass happened to leave in place,
//   or, touching, the body off the piece, placed alike in both passes from the unsolved piece;
// - parametric curves of dependent shape, and relations other than touching or a distance: no model
//   shows them placed through the pieces.
bool split_supports_ellipse_free_curve_relation(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* far) {
  if (d->as_renormalise() != nullptr || g->is_offset_g_node() != 0 || far->is_offset_g_node() != 0) return false;
  ZRV2_g_node* const curve = g->kind() == kGKindEllipse ? far : g;
  ZRV2_g_node* const ellipse = g->kind() == kGKindEllipse ? g : far;
  if (ellipse->kind() != kGKindEllipse || (curve->kind() != kGKindSpline && curve->kind() != kGKindParametric))
    return false;
  if (curve->has_dependent_shape() && (curve->kind() != kGKindSpline || curve->is_interpolated_spline() != 0))
    return false;
  return d->kind == TANGENT || d->kind == DISTANCE;
}

// The geometry the split takes: points, lines, circles and ellipses (a circle's radius is a size of
// its own, carried through the pieces like a position).
bool split_supports_kind(int kind) {
  return kind == kGKindPoint || kind == kGKindLine || kind == kGKindCircle || split_supports_curve_kind(kind);
}

// The roots of offsets among the curves with freedoms of their own that the split takes: a fixed or
// frozen spline, conic or parametric curve, ground to every piece like a fixed ellipse.
bool split_supports_offset_curve_root(ZRV2_g_node* root) {
  const int kind = root->kind();
  if (kind != kGKindSpline && kind != kGKindConic && kind != kGKindParametric) return false;
  return root->is_fixed_or_frozen() != 0;
}

// The points an offset of such a root holds: on it or at a distance from it. A point at a distance
// is placed by the choice between mirror roots, which gives the same root in both compute passes (see
// place_point_point_curve), so its piece is placed as the numerical solver places the whole model.
bool split_supports_curve_offset_points(ZRV2_g_node* offset) {
  bool held = true;
  zrv2_walk::for_active_links(offset->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (d != nullptr && far != nullptr && far->kind() == kGKindPoint && d->kind != COINCIDENT && d->kind != DISTANCE)
      held = false;
  });
  return held;
}

// Such a settled root waiting with its offsets: ground, so the rule that keeps the bases of offsets
// and curves with sizes of their own out of the split (split_supports_free_curve) does not apply.
bool split_supports_settled_offset_root(ZRV2_g_node* g) {
  if (g->is_offset_g_node() != 0 || zrv2_offset_count(g) == 0 || !split_supports_offset_curve_root(g)) return false;
  return has_no_sizes(g);
}

// Offset curves the split takes: an offset (of an offset ...) of an ellipse, free and taken by the
// split itself or settled (a fixed ellipse is ground to every piece); of a line or a circle, free or
// settled; and of a fixed or frozen spline, conic or parametric curve with points on it or at a
// distance from it. An offset has no position of its own, only its distance, which its piece solves
// like a size. It is never an end of a separation pair, and the split's copy rule makes no copy of an
// OFFSET_ELLIPSE, so such an offset is never a cut vertex either: it stays inside one piece with the
// constraints that hold it (a floating piece on a line's offset is placed by its marker like any
// floating piece; a cut between a fixed point and a fixed circle leaves the circle's offsets, ground
// through their root, with the piece that holds their points).
// Left to the numerical solver, each for the cause found:
// - offsets of free splines, conics and parametric curves: such free roots are not placed even
//   without the split.
bool split_supports_offset(ZRV2_g_node* g) {
  if (g->is_offset_g_node() == 0 || g->containing_set(0) != nullptr) return false;
  ZRV2_g_node* const root = g->get_offset_root();
  if (root == nullptr || root == g) return false;
  const bool settled_root = root->is_fixed_or_frozen() != 0;
  if (root->kind() == kGKindLine || root->kind() == kGKindCircle) {
    // A free line's shift and turn, or a free circle's centre and radius, go through the pieces like
    // any line's or circle's; one held in a set moves with the set, as a free ellipse's does, and is
    // not taken either.
    if (!settled_root && root->containing_set(0) != nullptr) return false;
  } else if (root->kind() != kGKindEllipse) {
    if (!split_supports_offset_curve_root(root) || !split_supports_curve_offset_points(g)) return false;
  } else if (!settled_root && (root->containing_set(0) != nullptr || !split_supports_curve(root))) {
    return false;
  }
  // The distance is the offset's only freedom: sizes of other kinds are not taken.
  return has_no_sizes(g);
}

// The relations of an offset the split takes, between offsets it takes: its distance from a curve of
// its own family (its root or another offset of it; the split's own renormalise constraints join such
// pairs too), and a point on it or at a distance from it. Relations with other geometry are not taken.
bool split_supports_offset_relation(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* far) {
  if ((g->is_offset_g_node() != 0 && !split_supports_offset(g)) ||
      (far->is_offset_g_node() != 0 && !split_supports_offset(far)))
    return false;
  if (g->get_offset_root() == far->get_offset_root()) return d->kind == DISTANCE || d->as_renormalise() != nullptr;
  if (d->as_renormalise() != nullptr) return false;
  ZRV2_g_node* const other = g->is_offset_g_node() != 0 ? far : g;
  if (other->is_offset_g_node() != 0) return false;
  return other->kind() == kGKindPoint && (d->kind == COINCIDENT || d->kind == DISTANCE);
}

// The relations the split takes between points and lines.
bool split_supports_relation(ZRV2_d_node* d) {
  if (d->as_renormalise() != nullptr) return true;
  switch (d->kind) {
    case DISTANCE:
    case ANGLE:
    case PARALLEL:
    case PERPENDICULAR:
    case COINCIDENT:
      return true;
    default:
      return false;
  }
}

// The relations of a circle the split takes: a point on it, at a distance from it or at its centre, a
// line tangent to it, another circle tangent to it, concentric with it, at a distance from it or of
// equal radius. Equal radii make no edge of the graph: a size given to one of the two circles is
// carried over like a radius of its own, whichever piece holds the other circle; two circles of free
// size are never left in different pieces (a cut that would part them is folded back,
// zrv2_piece_cuts_a_size_tie), so their one size is solved inside one piece.
bool split_supports_circle_relation(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* far) {
  if (d->as_renormalise() != nullptr) return false;
  const bool with_point = g->kind() == kGKindPoint || far->kind() == kGKindPoint;
  const bool with_line = g->kind() == kGKindLine || far->kind() == kGKindLine;
  if (with_point) return d->kind == COINCIDENT || d->kind == DISTANCE || d->kind == CONCENTRIC;
  if (with_line) return d->kind == TANGENT;
  if (d->kind == EQUAL_RADIUS) return true;
  return d->kind == TANGENT || d->kind == CONCENTRIC || d->kind == DISTANCE;
}

// A circle's size goes through the pieces as a RADIUS of its own, given or driven by a variable (the
// variable and its equations are coupled to the circle by edges of the graph), or is left free and
// solved inside its piece (the copy at a cut carries a renormalise radius of its own). Other size
// relations of a circle are not taken.
bool split_supports_circle_size(ZRV2_g_node* g) {
  bool plain = true;
  zrv2_walk::for_active_links(g->r_links, [&](ZRV2_hr_node* link) {
    ZRV2_r_node* const r = link->node() != nullptr ? link->node()->to_r_node() : nullptr;
    if (r == nullptr || r->kind != RADIUS) plain = false;
  });
  return plain;
}

using zrv2_kinds::is_set_kind;

bool is_pattern_kind(int kind) {
  return kind == kGKindLinearPattern || kind == kGKindCircularPattern || kind == kGKindPatt2d;
}

// A pattern node (linear, circular or two-dimensional, and the linear patterns a two-dimensional
// one is decomposed into) is a vertex of the graph, joined to its instances through the stars of
// its relations: the triconnected search keeps a star with its spokes, and a cut that would hold a
// star in part only is folded back, so every piece places whole pattern relations.
//
// A two-dimensional pattern is taken whether its references are free or settled. In a grounded
// model the piece holding a lattice on free lines floats between the copies of the ground points
// and places itself by construction; its marker then lands it on the originals.

// A pattern whose step is a variable of the application is left to the numerical solver too: the
// variable follows the step, which only the solve of the piece holding the pattern settles. Through
// the pieces (a grounded model cut at two of its fixed points in the pass without angles, the copies
// joined by a directed distance; the pattern node, not a cut end, goes whole into the piece between
// them with its value dimension and both relations), the floating piece is placed from the copy's
// start, the relations leave the pattern one active spoke and the linear pattern takes its value
// method (level 0). Resolving it marks the variable's value dimension resolved and releases the
// variable, and its evaluation then reads that dimension as a given step: its stored value (near 0),
// which no equation of the piece solved. The instances fall onto their source, the copies end apart by
// the bar alone (3.16 where the fixed points are 6.71 apart) and the two-point marker finds no
// transform that lands them (so the pattern is reported not consistent). Counting a variable step as
// no value changes nothing (the spoke rule also gives level 0 and the same read); the piece would need
// the step solved as an unknown from the copies' distance, which placement by construction has no rule
// for. The numerical solver alone solves the step, the variable and the instances together.
bool pattern_step_is_a_variable(ZRV2_g_node* g) {
  bool variable = false;
  zrv2_walk::for_all_links(g->r_links, [&](ZRV2_hr_node* link) {
    ZRV2_v_node* const v = link->node();
    if (v != nullptr && v->has_variable_link() != 0) variable = true;
  });
  return variable;
}

bool split_supports_pattern(ZRV2_g_node* g) {
  if (!is_pattern_kind(g->kind())) return false;
  return !pattern_step_is_a_variable(g);
}

bool split_supports_model(ZRV2_node_list* unresolved);

// The members a set may hold in the split: the geometry the split takes, and conics (a rigid conic on
// control points is made one rigid set with them by the evaluation's set-up).
bool split_supports_set_member_kind(int kind) { return split_supports_kind(kind) || kind == kGKindConic; }

// A rigid set resolves itself in place or cuts itself at its anchors by its own rule; it stays
// unresolved when that rule answers nothing (held from outside at three members or more) or while
// it waits, re-queued, after a cut of its own. In the split it is one vertex, a rigid body (its
// members' relations are its edges), and a cut vertex at it gets a split copy of the set; it is
// never an end of a separation pair. Its members must be geometry the split takes, held by
// relations it takes. A fixed or frozen set is ground like any fixed geometry.
// A scalable or uni-scalable set is one vertex in the same way, but no split copy is ever made of it
// (a copy would take a size of its own that no marker fits back to the original's), so a cut vertex
// at it is folded back. Its size, a freedom that only its members' relations settle, is thus settled
// inside the one piece that holds it, by that piece's relations (the renormalise distance of a
// separation pair among them). Rooted at fixed geometry, the split may cut the set's side off; its
// marker then carries the set (and through it the members) with the piece. A cut between two fixed
// ends that would cut such a set's side off is folded back (see the marker creation).
bool split_supports_set(ZRV2_g_node* g) {
  if (!is_set_kind(g->kind())) return false;
  ZRV2_node_list* const members = g->member_list();
  if (members == nullptr || members->head == nullptr) return true;
  // Members are points, lines and circles (never sets), so this goes one level deep.
  ZRV2_node* m = members->head;
  do {
    ZRV2_g_node* const member = m->as_g_node();
    if (member == nullptr || !split_supports_set_member_kind(member->kind())) return false;
    m = m->next;
  } while (m != nullptr && m != members->head);
  return split_supports_model(members);
}

// Whether the split takes the stuck model: every free geometry a point, line, circle, ellipse, offset
// of an ellipse, spline or parametric curve, held by the relations above, by members of equality
// groups (each member an edge; the common value is none, so an evaluation whose pieces leave a group
// unmet runs again without the split, see run_evaluation_phases) or by mirror pairs and pattern instances
// (the star is a vertex of the graph; a cut that would leave a star and its three geometries in
// different pieces is not made); pattern nodes; sets. Splines, parametric curves and conics with
// freedoms of their own are taken as curves of a piece (see split_supports_free_curve_kind).
bool split_supports_model(ZRV2_node_list* unresolved) {
  ZRV2_node* n = unresolved->head;
  do {
    ZRV2_g_node* const g = n->as_g_node();
    if (g == nullptr) return false;
    const bool settled = g->is_fixed_or_frozen() != 0 || zrv2_is_internal_kind(g->kind());
    const bool offset = g->is_offset_g_node() != 0;
    const bool plain_kind = split_supports_kind(g->kind()) || (offset && !settled);
    const bool free_curve = !offset && split_supports_free_curve_kind(g->kind());
    if (offset) {
      if (!settled && !split_supports_offset(g)) return false;
    } else if (split_supports_pattern(g)) {
      // a vertex of its own
    } else if (is_set_kind(g->kind()) && !settled) {
      if (!split_supports_set(g)) return false;
    } else if (!settled && !plain_kind && !free_curve) {
      return false;
    }
    if (plain_kind || free_curve) {
      bool plain = true;
      zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        ZRV2_g_node* const far = zrv2_walk::far_node(link);
        if (d == nullptr || far == nullptr) plain = false;
        else if (zrv2_as_star(far) != nullptr)
          return;  // a spoke of a mirror pair or a pattern relation: the star is a vertex, kept whole in one piece
        else if (split_supports_pattern(far)) return;
        else if (offset || far->is_offset_g_node() != 0) plain = plain && split_supports_offset_relation(d, g, far);
        else if (split_supports_ellipse_free_curve_relation(d, g, far)) return;
        else if (free_curve || split_supports_free_curve_kind(far->kind()))
          plain = plain && split_supports_free_curve_relation(d, g, far);
        else if (!split_supports_kind(far->kind())) plain = false;
        else if (d->get_equal_group_node() != nullptr)
          return;  // a member of an equality group: an edge like any distance or angle
        else if (split_supports_ellipse_circle_relation(d, g, far)) return;
        else if (split_supports_curve_kind(g->kind()) || split_supports_curve_kind(far->kind()))
          plain = plain && split_supports_curve_relation(d, g, far);
        else if (g->kind() == kGKindCircle || far->kind() == kGKindCircle)
          plain = plain && split_supports_circle_relation(d, g, far);
        else plain = plain && split_supports_relation(d);
      });
      if (g->kind() == kGKindCircle && !split_supports_circle_size(g)) plain = false;
      if (split_supports_curve_kind(g->kind()) && !split_supports_curve(g)) plain = false;
      if (free_curve && !split_supports_free_curve(g) && !split_supports_settled_offset_root(g)) plain = false;
      if (!plain) return false;
    }
    n = n->next;
  } while (n != nullptr && n != unresolved->head);
  return true;
}

// Markers discarded together: each discard erases the marker and the split copies it merges back, and
// every erased geometry node would sweep every constraint list for constraints that name it beside its
// end links. The names are gathered once for the batch instead (on the first discard), so a batch costs
// one sweep. Nothing done between the discards of a batch (usability and re-check queries, list moves,
// merging copies, which moves end links only) makes a constraint name a geometry that way; no split
// pass runs inside a batch.
class discard_batch {
 public:
  void discard(ZRV2_split_marker_g_node* m) {
    if (!names_.has_value()) names_.emplace(m->dimension_system());
    m->discard();
  }

 private:
  std::optional<ZRV2_erase_reference_scope> names_;
};

// A start node of a later pass: the renormalise constraint's end links go to the front of their
// lists, so the graph search leaves the start node through it first.
void prepare_start(ZRV2_d_node* renormalise) {
  if (renormalise == nullptr) return;
  for (ZRV2_h_node* const link : {renormalise->first_link(), renormalise->second_link()}) {
    if (link == nullptr) continue;
    link->move_to_front();
    zrv2_note_offset_member_change(link->owner_node());  // its links' order is its answer's
  }
}

// The system whose splits are refused on this thread (an evaluation runs on its caller's thread).
thread_local const ZRV2_idimension_system* refused_system = nullptr;
thread_local unsigned long accepted_splits = 0;

}  // namespace

ZRV2_split_refusal::ZRV2_split_refusal(const ZRV2_idimension_system* system) : previous_(refused_system) {
  refused_system = system;
}

ZRV2_split_refusal::~ZRV2_split_refusal() { refused_system = previous_; }

unsigned long zrv2_split_count() { return accepted_splits; }

bool zrv2_split_refused(const ZRV2_idimension_system* system) { return system != nullptr && refused_system == system; }

int ZRV2_split_reducible(ZRV2_node_list* internal_d, ZRV2_node_list* internal_r, ZRV2_node_list* unresolved,
                         ZRV2_node_list* unknown, ZRV2_node_list* resolved, ZRV2_node_list* unresolvable,
                         int final_flag, ZRV2_manager_globals* context) {
  // 1.
  R8K_scoped_timer timer(kTimerKindSolver, context != nullptr ? context->timer_manager : nullptr,
                         "ZRV2_split_reducible", kTimerLevelSplit, false);
  // 2.
  if (!has_work(unresolved) || unknown == nullptr || resolved == nullptr || context == nullptr) return 0;
  if (!split_supports_model(unresolved)) return 0;
  // 3.
  ZRV2_auto_flag mark(&context->flag_pool);
  ZRV2_stack<ZRV2_g_node> markers;
  ZRV2_stack<ZRV2_g_node> starts;
  ZRV2_stack<ZRV2_d_node> start_constraints;
  auto clear_marks = [&]() { zrv2_split_clear_list_marks(unresolved, unknown, resolved, unresolvable, mark); };
  // 4. Pass 1: angles are edges.
  ZRV2_split_with_angles with_angles(internal_d, internal_r, unresolved, unknown, resolved, unresolvable, final_flag,
                                     &markers);
  with_angles.timer_manager = context->timer_manager;
  with_angles.split_all(mark);
  const std::size_t first_pass = markers.count();
  // 5. The pieces of pass 1, oldest marker first when read back.
  for (std::size_t i = 0; i < first_pass; ++i) {
    ZRV2_d_node* renormalise = nullptr;
    ZRV2_g_node* const start = as_marker(markers.at(i))->piece_start(&renormalise);
    starts.push(start);
    start_constraints.push(renormalise);
  }
  // 6. Pass 2: angles left out, from the pieces first.
  ZRV2_split_without_angles without_angles(internal_d, internal_r, unresolved, unknown, resolved, unresolvable,
                                           final_flag, &markers);
  without_angles.timer_manager = context->timer_manager;
  for (std::size_t i = 0; i < starts.count(); ++i) {
    ZRV2_g_node* const start = starts.at(i);
    if (start == nullptr || mark.is_marked(start) || start->owner_list != unresolved) continue;
    prepare_start(start_constraints.at(i));
    without_angles.split_connected_component(start, mark);
  }
  without_angles.split_all(mark);
  // 7.
  clear_marks();
  // 8. Pass-2 markers that cannot be used go at once; the rest keep their order.
  {
    discard_batch batch;
    ZRV2_stack<ZRV2_g_node> kept;
    while (markers.count() > first_pass) {
      ZRV2_split_marker_g_node* const m = as_marker(markers.pop());
      if (m->is_usable(nullptr) == 0) batch.discard(m);
      else kept.push(m);
    }
    while (!kept.empty()) markers.push(kept.pop());
  }
  // 9.
  if (context->force_abort == ABORT_FROM_SPLITTING) context->abort_flag = 1;
  if (zrv2_poll_abort_by_option(context, 0) != 0) {
    // Discarding merges every split copy back into its original and erases it, so no copy is left on
    // any list.
    {
      discard_batch batch;
      while (!markers.empty()) batch.discard(as_marker(markers.pop()));
    }
    for (ZRV2_node_list* list : {unresolved, unknown}) list->clear_flag(&mark);
    clear_marks();
    return 0;
  }
  // 10. The start stacks are rebuilt here: a discarded marker has erased its copies, so its pass-1
  // entry must not reach pass 3.
  {
    discard_batch batch;
    ZRV2_stack<ZRV2_g_node> kept;
    ZRV2_stack<ZRV2_g_node> again;
    ZRV2_stack<ZRV2_d_node> again_constraints;
    starts.clear();
    start_constraints.clear();
    const std::size_t total = markers.count();
    for (std::size_t i = 0; i < total; ++i) {
      ZRV2_split_marker_g_node* const m = as_marker(markers.pop());
      const bool from_first_pass = total - 1 - i < first_pass;
      const int answer = m->re_check();
      if (answer == 2) {
        batch.discard(m);
        continue;
      }
      ZRV2_d_node* renormalise = nullptr;
      ZRV2_g_node* const start = m->piece_start(&renormalise);
      // Newest first, so the oldest pass-1 marker ends on top.
      if (from_first_pass) {
        starts.push(start);
        start_constraints.push(renormalise);
      }
      if (answer == 1) {
        again.push(start);
        again_constraints.push(renormalise);
      }
      kept.push(m);
    }
    while (!kept.empty()) markers.push(kept.pop());
    // The re-checked pieces go on top, to be taken first.
    while (!again.empty()) {
      starts.push(again.pop());
      start_constraints.push(again_constraints.pop());
    }
  }
  // 11. Pass 3: sets of parallel lines, the re-checked pieces first.
  ZRV2_split_line_set line_sets(internal_d, internal_r, unresolved, unknown, resolved, unresolvable, final_flag,
                                &markers);
  line_sets.timer_manager = context->timer_manager;
  while (!starts.empty()) {
    ZRV2_g_node* const start = starts.pop();
    ZRV2_d_node* const renormalise = start_constraints.pop();
    if (start == nullptr || mark.is_marked(start) || start->owner_list != unresolved) continue;
    prepare_start(renormalise);
    line_sets.split_connected_component(start, mark);
  }
  line_sets.split_all(mark);
  clear_marks();
  // 12.
  int result = 0;
  {
    discard_batch batch;
    while (!markers.empty()) {
      ZRV2_split_marker_g_node* const m = as_marker(markers.pop());
      const int usable = m->is_usable(unknown);
      if (usable != 0) result = 1;
      else batch.discard(m);
    }
  }
  // 13. (Marks were cleared after every pass.)
  // 14. Unresolved nodes that the markers made resolvable go to the head of unknown, in their order.
  if (result == 1 && unresolved->head != nullptr) {
    ZRV2_stack<ZRV2_g_node> ready;
    ZRV2_node* n = unresolved->head;
    do {
      ZRV2_g_node* const g = n->as_g_node();
      if (g != nullptr) {
        const int level = g->mark_resolved(nullptr, 1, 1);
        if (level >= 0 && level <= 3) ready.push(g);
      }
      n = n->next;
    } while (n != nullptr && n != unresolved->head);
    while (!ready.empty()) ready.pop()->move_to_list(unknown, nullptr);
  }
  if (result == 1) ++accepted_splits;
  return result;
}
