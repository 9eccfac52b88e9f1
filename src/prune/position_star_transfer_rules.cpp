// Symmetry and pattern transfer rules of the position propagation: a geometry reached through a star
// spoke becomes the mirror or pattern image of known geometry, or the star is found implied by what
// is known; the spokes' order words count what the star has passed on (2 direction, 4 location).

#include <cmath>

#include "nodes/ap_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/p_node.h"
#include "prune/position_transfer_common.h"
#include "graph/geometry_predicates.h"
#include "resolve/pattern_placement.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_transfer;
using V = ZRV2_vector_2d;

namespace {

// Ors the mark into the three spokes of the spoke's star (the spoke alone when no star node is found).
void mark_star(ZRV2_d_node* spoke, std::int32_t bit, ZRV2_known_record* record) {
  // Stops on a null spoke, so the two public mark functions can pass theirs on unchecked.
  if (spoke == nullptr) return;
  ZRV2_g_node* const star = spoke->get_star_node();
  if (star == nullptr) {
    mark_order_bit(spoke, bit, record);
    return;
  }
  // Remembers whether the walk met the spoke itself. The settled tests read the order word of the
  // spoke they are given, so that spoke has to carry the mark even when the star's links do not
  // lead to it.
  bool marked_spoke = false;
  zrv2_walk::for_all_links(star->end_links, [&](ZRV2_h_node* l) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(l);
    if (d == nullptr) return;
    if (d == spoke) marked_spoke = true;
    mark_order_bit(d, bit, record);
  });
  if (!marked_spoke) mark_order_bit(spoke, bit, record);
}

double lin(ZRV2_g_node* g) { return linear_of(g); }
double ang(ZRV2_g_node* g) { return angular_of(g); }
int alignment_of(ZRV2_d_node* d) { return zrv2_d_node_sense(d, 2); }

// The star verdict once the relation holds between known ends: 4, 3 or 2; 5 when it does not hold.
int star_verdict(ZRV2_d_node* spoke, bool holds) {
  // Picks how much of the star is redundant. With the direction already passed on, the rest is
  // given up by end kind; with just the location passed on, one freedom goes; with neither, the
  // whole star is implied. Direction is asked first, so a star with both settled answers
  // STAR_BY_KIND.
  if (!holds) return ZRV2_TRANSFER_CONFLICT;
  if (zrv2_star_direction_settled(spoke)) return ZRV2_TRANSFER_STAR_BY_KIND;
  if (zrv2_star_location_settled(spoke)) return ZRV2_TRANSFER_STAR_ONCE;
  return ZRV2_TRANSFER_IMPLIED;
}

// The three masks share bit 1 and each adds one of its own: 65 is 64 + 1, 3 is 2 + 1 and 5 is 4 +
// 1.
bool knows_location(ZRV2_g_node* g) { return has(g, 65); }
bool knows_position(ZRV2_g_node* g) { return has(g, 3); }
bool knows_direction(ZRV2_g_node* g) { return has(g, 5); }

// ---- AXIS_SYMMETRY: the near node is the axis of the mirrored pair p, q ----

struct axis_step {
  // The axis already knew the quantity, so it was compared and not moved. A comparison that fails
  // sets both this and failed, which is why callers look at failed first.
  bool tested = false;
  // The axis was moved and its new knowledge has been flooded and marked on the star.
  bool moved = false;
  // Set by a comparison that does not hold and also by missing geometry; callers turn both into a
  // conflict.
  bool failed = false;
};

// Settles the axis direction from the pair p, q. A known direction is compared within the angular
// tolerance and nothing moves; an unknown one is turned to fit, and the result tells the caller
// which of the two happened.
axis_step axis_direction_step(ZRV2_d_node* spoke, ZRV2_g_node* n, ZRV2_g_node* p, ZRV2_g_node* q,
                              ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  axis_step s;
  ZRV2_geometry* const gn = geometry_of(n);
  ZRV2_geometry* const gp = geometry_of(p);
  ZRV2_geometry* const gq = geometry_of(q);
  if (gn == nullptr || gp == nullptr || gq == nullptr) {
    s.failed = true;
    return s;
  }
  if (knows_direction(n)) {
    s.tested = true;
    s.failed = !gp->is_symmetric_direction(gq, gn, ang(n));
    return s;
  }
  // The rotation is worked out from the axis alone but applied to the whole cluster, so that
  // geometry tied to the axis turns with it. Flooding and marking follow the move, so the
  // knowledge spread describes the new position.
  ZRV2_transform_2d t;
  gn->rotate_axis_between(gp, gq, alignment_of(spoke), t);
  zrv2_transform_cluster(cluster, t);
  flood(n, kRelationDirection, KNOWN_DIRECTION, record);
  zrv2_mark_star_direction(spoke, record);
  s.moved = true;
  return s;
}

// Counterpart of the direction step for the location, with the linear tolerance. Callers that need
// both run the direction step first, so this translation is computed for an axis that has already
// been turned.
axis_step axis_location_step(ZRV2_d_node* spoke, ZRV2_g_node* n, ZRV2_g_node* p, ZRV2_g_node* q,
                             ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  axis_step s;
  ZRV2_geometry* const gn = geometry_of(n);
  ZRV2_geometry* const gp = geometry_of(p);
  ZRV2_geometry* const gq = geometry_of(q);
  if (gn == nullptr || gp == nullptr || gq == nullptr) {
    s.failed = true;
    return s;
  }
  if (knows_location(n)) {
    s.tested = true;
    s.failed = !gp->is_symmetric_position(gq, gn, lin(n));
    return s;
  }
  ZRV2_transform_2d t;
  gn->translate_axis_between(gp, gq, t);
  zrv2_transform_cluster(cluster, t);
  // Location spreads through identity relations, whereas the direction step spreads along
  // direction relations: a parallel line shares the direction but not the place.
  flood(n, kRelationIdentity, KNOWN_LOCATION, record);
  zrv2_mark_star_location(spoke, record);
  s.moved = true;
  return s;
}

int axis_rule_lines(ZRV2_d_node* spoke, ZRV2_g_node* n, ZRV2_g_node* p, ZRV2_g_node* q, bool dir_settled,
                    bool loc_settled, ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  // The full case: nothing passed on yet and both mirrored ends known. Each half is then either
  // tested or moved, and the pair of outcomes selects the answer.
  if (!dir_settled && !loc_settled && zrv2_is_known(p) && zrv2_is_known(q)) {
    const axis_step d = axis_direction_step(spoke, n, p, q, cluster, record);
    if (d.failed) return ZRV2_TRANSFER_CONFLICT;
    const axis_step l = axis_location_step(spoke, n, p, q, cluster, record);
    if (l.failed) return ZRV2_TRANSFER_CONFLICT;
    // One half was already known and held, so the star is partly redundant although the other half
    // has just been learned. A tested direction gives up one freedom, a tested location what the
    // end kinds carry.
    if (d.tested && !l.tested) return ZRV2_TRANSFER_STAR_ONCE;
    if (l.tested && !d.tested) return ZRV2_TRANSFER_STAR_BY_KIND;
    // Direction and location of the axis were fitted separately, so an ellipse pair is checked
    // once more as a whole. If it holds, the star gives up one freedom even though both halves
    // were learned just now.
    if (d.moved && l.moved && is_kind(p, kGKindEllipse)) {
      ZRV2_geometry* const gp = geometry_of(p);
      return gp->is_symmetric_to(geometry_of(q), geometry_of(n), lin(n), ang(n)) ? ZRV2_TRANSFER_STAR_ONCE
                                                                                 : ZRV2_TRANSFER_CONFLICT;
    }
    // Both tested: the relation holds on what is known.
    if (d.tested && l.tested) return star_verdict(spoke, true);
    // Here both halves were moved and the ends are not ellipses, so the star was used up in
    // placing the axis and nothing is left over to reduce.
    return ZRV2_TRANSFER_LEARNED;
  }
  // The partial cases pass on a single quantity. This one is also reached when the location has
  // been settled earlier, or when the ends know no more than their directions.
  if (!dir_settled && knows_direction(p) && knows_direction(q)) {
    const axis_step d = axis_direction_step(spoke, n, p, q, cluster, record);
    if (d.failed) return ZRV2_TRANSFER_CONFLICT;
    return d.tested ? ZRV2_TRANSFER_STAR_ONCE : ZRV2_TRANSFER_LEARNED;
  }
  // Both ends must know the same sort of quantity; a location on one side and a position on the
  // other do not combine.
  if (!loc_settled && ((knows_location(p) && knows_location(q)) || (knows_position(p) && knows_position(q)))) {
    const axis_step l = axis_location_step(spoke, n, p, q, cluster, record);
    if (l.failed) return ZRV2_TRANSFER_CONFLICT;
    return l.tested ? ZRV2_TRANSFER_STAR_BY_KIND : ZRV2_TRANSFER_LEARNED;
  }
  return ZRV2_TRANSFER_NOTHING;
}

int axis_rule_points(ZRV2_d_node* spoke, ZRV2_g_node* n, ZRV2_g_node* p, ZRV2_g_node* q, bool dir_settled,
                     bool loc_settled, ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  // The axis of two points needs both positions.
  if (!knows_position(p) || !knows_position(q)) return ZRV2_TRANSFER_NOTHING;
  // Half of the star has been used before, so just the remaining half may be tested or moved;
  // taking both would spend the same freedom twice.
  if (dir_settled || loc_settled) {
    if (!dir_settled) {
      const axis_step d = axis_direction_step(spoke, n, p, q, cluster, record);
      if (d.failed) return ZRV2_TRANSFER_CONFLICT;
      return d.tested ? ZRV2_TRANSFER_STAR_ONCE : ZRV2_TRANSFER_LEARNED;
    }
    if (!loc_settled) {
      const axis_step l = axis_location_step(spoke, n, p, q, cluster, record);
      if (l.failed) return ZRV2_TRANSFER_CONFLICT;
      return l.tested ? ZRV2_TRANSFER_STAR_BY_KIND : ZRV2_TRANSFER_LEARNED;
    }
    return ZRV2_TRANSFER_NOTHING;
  }
  // The turn comes before the translation, which is then measured from the turned axis.
  const axis_step d = axis_direction_step(spoke, n, p, q, cluster, record);
  if (d.failed) return ZRV2_TRANSFER_CONFLICT;
  const axis_step l = axis_location_step(spoke, n, p, q, cluster, record);
  if (l.failed) return ZRV2_TRANSFER_CONFLICT;
  // Unlike the line rule, one moved half is enough to answer LEARNED here, even when the other
  // half was already known and held.
  if (d.moved || l.moved) return ZRV2_TRANSFER_LEARNED;
  // Both tested and both hold.
  return star_verdict(spoke, true);
}

// ---- SYMMETRY: the near node is one of the mirrored pair, m its partner, a the axis ----

// A point whose partner lies on a curve at a help parameter, the curve's mirror being fixed: the
// point goes to the mirror curve at the same parameter.
int point_from_mirrored_curve(ZRV2_d_node* spoke, ZRV2_g_node* n, ZRV2_g_node* m, ZRV2_g_node* a,
                              ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  // Follows the partner m to a curve k it lies on, then to another SYMMETRY star of k about the
  // same axis, and from there to k's fixed mirror curve. The first complete chain wins: the
  // callbacks cannot end the walks, so they return at once as soon as an answer is set.
  int answer = ZRV2_TRANSFER_NOTHING;
  zrv2_walk::for_active_links(m->end_links, [&](ZRV2_h_node* ml) {
    if (answer != ZRV2_TRANSFER_NOTHING) return;
    ZRV2_d_node* const c = zrv2_walk::constraint_of(ml);
    ZRV2_g_node* const k = zrv2_walk::far_node(ml);
    if (c == nullptr || c->kind != COINCIDENT || !c->test_flag(ZRV2_d_node::kHelpParameterLinks)) return;
    if (k == nullptr || zrv2_is_curve_node(k) == 0) return;
    // The help parameter belongs to the curve's side of the coincidence, hence the lookup with the
    // partner of m's link.
    ZRV2_p_node* const help = zrv2_find_p_node_of_link(k, ml->partner);
    if (help == nullptr) return;
    zrv2_walk::for_active_links(k->end_links, [&](ZRV2_h_node* kl) {
      if (answer != ZRV2_TRANSFER_NOTHING) return;
      ZRV2_d_node* const s = zrv2_walk::constraint_of(kl);
      if (s == nullptr || s->kind != SYMMETRY || s == spoke) return;
      ZRV2_g_node* const axis = s->get_star_third_end();
      // Both stars must mirror about the same axis up to identity. About a different axis, equal
      // parameters on the two curves would not give mirrored points.
      if (axis == nullptr || !zrv2_walk::same_identity_class(axis, a)) return;
      ZRV2_g_node* const other = s->get_star_other_end(k);
      // A fixed mirror curve is required because the point is carried onto it as it stands.
      ZRV2_g_node* const partner = other != nullptr ? other->find_fixed_through_identities(nullptr, nullptr) : nullptr;
      ZRV2_geometry* const curve = geometry_of(partner);
      if (curve == nullptr) return;
      V on_curve;
      curve->evaluate(zrv2_p_node_parameter(help), &on_curve, nullptr, nullptr, 1, 0);
      const V p = point_of(n);
      ZRV2_transform_2d t;
      // The translation is the target minus the current point: from (1, 2) to a curve point (4, 6)
      // it is (3, 4).
      t.translate(V(on_curve.x - p.x, on_curve.y - p.y));
      zrv2_transform_cluster(cluster, t);
      flood(n, kRelationPosition, KNOWN_POSITION, record);
      // Placing a point uses up the whole star, so both marks are set. The coincidence between m
      // and its curve is marked as used too, since the placement rests on it.
      zrv2_mark_star_direction(spoke, record);
      zrv2_mark_star_location(spoke, record);
      zrv2_mark_constraint_used(c, record);
      answer = ZRV2_TRANSFER_LEARNED;
    });
  });
  return answer;
}

// LINE and ELLIPSE near nodes: direction and location (an ellipse: centre) passed one at a time.
int symmetry_rule_oriented(ZRV2_d_node* spoke, ZRV2_g_node* n, ZRV2_g_node* m, ZRV2_g_node* a,
                           ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  // An ellipse is located by its centre and a line by its location, so the test, the bit and the
  // flooding relation are chosen together. Mixing them would spread knowledge that the node does
  // not have.
  const bool ellipse = is_kind(n, kGKindEllipse);
  // The test of a located mirror partner: a line's location, an ellipse's centre.
  const auto located = [&](ZRV2_g_node* g) { return ellipse ? knows_position(g) : knows_location(g); };
  const std::uint32_t location_bit = ellipse ? KNOWN_POSITION : KNOWN_LOCATION;
  const int location_relation = ellipse ? kRelationPosition : kRelationIdentity;
  ZRV2_geometry* const gn = geometry_of(n);
  ZRV2_geometry* const gm = geometry_of(m);
  ZRV2_geometry* const ga = geometry_of(a);
  if (gn == nullptr || gm == nullptr || ga == nullptr) return ZRV2_TRANSFER_NOTHING;
  const bool dir_settled = zrv2_star_direction_settled(spoke);
  const bool loc_settled = zrv2_star_location_settled(spoke);
  const auto move_location = [&]() {
    ZRV2_transform_2d t;
    gn->move_to_mirror_position_of(gm, ga, t);
    zrv2_transform_cluster(cluster, t);
    flood(n, location_relation, location_bit, record);
    zrv2_mark_star_location(spoke, record);
  };
  const auto turn_direction = [&]() {
    ZRV2_transform_2d t;
    gn->rotate_symmetric_to(gm, ga, alignment_of(spoke), t);
    zrv2_transform_cluster(cluster, t);
    flood(n, kRelationDirection, KNOWN_DIRECTION, record);
    zrv2_mark_star_direction(spoke, record);
  };
  const auto locations_hold = [&]() { return gm->is_symmetric_position(gn, ga, lin(n)); };
  const auto directions_hold = [&]() { return gm->is_symmetric_direction(gn, ga, ang(n)); };

  // Some of the star was passed on earlier, so at most one quantity is left to test or to move.
  if (dir_settled || loc_settled) {
    if (dir_settled && !loc_settled && located(a) && located(m)) {
      if (located(n)) return locations_hold() ? ZRV2_TRANSFER_STAR_BY_KIND : ZRV2_TRANSFER_CONFLICT;
      // With its direction still open the near node cannot take its location yet. NOT_YET differs
      // from NOTHING: axis and partner are ready, and the near node is what is waited for.
      if (!knows_direction(n)) return ZRV2_TRANSFER_NOT_YET;
      move_location();
      return ZRV2_TRANSFER_LEARNED;
    }
    if (!dir_settled && knows_direction(a) && knows_direction(m)) {
      if (knows_direction(n)) return directions_hold() ? ZRV2_TRANSFER_STAR_ONCE : ZRV2_TRANSFER_CONFLICT;
      turn_direction();
      return ZRV2_TRANSFER_LEARNED;
    }
    return ZRV2_TRANSFER_NOTHING;
  }
  bool turned = false;
  bool moved = false;
  bool tested = false;
  // With nothing passed on yet, both quantities may be handled in one call. The turn goes first,
  // so the mirror position is taken for the near node in its final direction.
  if (knows_direction(a) && knows_direction(m) && !knows_direction(n)) {
    turn_direction();
    turned = true;
  }
  if (located(a) && located(m) && !located(n)) {
    move_location();
    moved = true;
  }
  // The moved flag keeps a location just set in this call from being tested as if it had been
  // known before, which would report a redundancy that is not there.
  if (located(a) && located(m) && located(n) && !moved) {
    if (!locations_hold()) return ZRV2_TRANSFER_CONFLICT;
    tested = true;
  }
  // A direction that was known beforehand decides the answer: when it holds the result is
  // STAR_ONCE, even if the location was also tested or has just been moved. A location that failed
  // has already returned a conflict above.
  if (knows_direction(a) && knows_direction(m) && knows_direction(n) && !turned)
    return directions_hold() ? ZRV2_TRANSFER_STAR_ONCE : ZRV2_TRANSFER_CONFLICT;
  if (tested) return ZRV2_TRANSFER_STAR_BY_KIND;
  return turned || moved ? ZRV2_TRANSFER_LEARNED : ZRV2_TRANSFER_NOTHING;
}

// ---- PATTERN ----

int multiplier_between(ZRV2_d_node* spoke, ZRV2_g_node* from, ZRV2_g_node* to) {
  // The stored value is a double, so it is rounded to the nearest whole step: 2.9999 becomes 3. A
  // value that is not finite becomes 0.
  const double k = spoke->pattern_value_between(from, to);
  return std::isfinite(k) ? static_cast<int>(std::lround(k)) : 0;
}

bool image_holds(ZRV2_g_node* pattern, ZRV2_d_node* spoke, ZRV2_g_node* from, ZRV2_g_node* to) {
  // Missing geometry counts as a relation that does not hold, which callers report as a conflict.
  ZRV2_geometry* const gp = geometry_of(pattern);
  if (gp == nullptr || geometry_of(from) == nullptr || geometry_of(to) == nullptr) return false;
  return gp->is_pattern_image(geometry_of(from), geometry_of(to), multiplier_between(spoke, from, to), lin(pattern),
                              ang(pattern));
}

bool distance_holds(ZRV2_g_node* pattern, ZRV2_d_node* spoke, ZRV2_g_node* from, ZRV2_g_node* to) {
  ZRV2_geometry* const gp = geometry_of(pattern);
  if (gp == nullptr || geometry_of(from) == nullptr || geometry_of(to) == nullptr) return false;
  return gp->pattern_distance_check(geometry_of(from), geometry_of(to), multiplier_between(spoke, from, to),
                                    lin(pattern), ang(pattern));
}

// Handles an instance n of a linear pattern whose other instance is s. Points and circles take
// their whole position from s, lines just their location; an instance that already knows this
// quantity is tested and stays where it is.
int linear_instance_rule(ZRV2_g_node* n, ZRV2_d_node* spoke, ZRV2_g_node* pattern, ZRV2_g_node* s,
                         ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  if (mask_of(pattern) == 0 || s == nullptr || mask_of(s) == 0) return ZRV2_TRANSFER_NOTHING;
  ZRV2_geometry* const gn = geometry_of(n);
  ZRV2_geometry* const gs = geometry_of(s);
  ZRV2_geometry* const gp = geometry_of(pattern);
  if (gn == nullptr || gs == nullptr || gp == nullptr) return ZRV2_TRANSFER_NOTHING;
  if (is_kind(n, kGKindPoint) || is_circle(n)) {
    if (!knows_position(s) || !zrv2_is_known(pattern)) return ZRV2_TRANSFER_NOTHING;
    if (knows_position(n)) {
      if (!image_holds(pattern, spoke, s, n)) return ZRV2_TRANSFER_CONFLICT;
      return star_verdict(spoke, true);
    }
    // The placement below sets both quantities at once, so it is skipped when either has been
    // passed on before.
    if (zrv2_star_direction_settled(spoke) || zrv2_star_location_settled(spoke)) return ZRV2_TRANSFER_NOTHING;
    ZRV2_transform_2d t;
    // A return of 0 means no image could be placed. The conflict is returned before the cluster is
    // moved or any knowledge spread.
    if (gn->place_as_linear_image(gs, gp, spoke->get_dimension_data_4(), t) == 0) return ZRV2_TRANSFER_CONFLICT;
    zrv2_transform_cluster(cluster, t);
    flood(n, kRelationPosition, KNOWN_POSITION, record);
    zrv2_mark_star_direction(spoke, record);
    zrv2_mark_star_location(spoke, record);
    return ZRV2_TRANSFER_LEARNED;
  }
  if (is_kind(n, kGKindLine)) {
    if (!has(pattern, 129) || !zrv2_is_known(s)) return ZRV2_TRANSFER_NOTHING;
    // Only the location of the line is at stake, so a relation that holds gives up what the end
    // kinds carry and not the whole star.
    if (knows_location(n))
      return image_holds(pattern, spoke, s, n) ? ZRV2_TRANSFER_STAR_BY_KIND : ZRV2_TRANSFER_CONFLICT;
    ZRV2_transform_2d t;
    if (gn->place_as_linear_image(gs, gp, spoke->get_dimension_data_4(), t) == 0) return ZRV2_TRANSFER_CONFLICT;
    zrv2_transform_cluster(cluster, t);
    flood(n, kRelationIdentity, KNOWN_LOCATION, record);
    // Just the location mark is set: the direction of the line was not taken from the pattern, so
    // that half of the star stays open.
    zrv2_mark_star_location(spoke, record);
    return ZRV2_TRANSFER_LEARNED;
  }
  return ZRV2_TRANSFER_NOTHING;
}

// Judges a circular pattern from its two known instances. Nothing is moved or marked; the answer
// tells whether the spoke is redundant or contradicted.
int circular_pattern_node_rule(ZRV2_g_node* q, ZRV2_d_node* spoke, ZRV2_g_node* e1, ZRV2_g_node* e2) {
  if (q->get_pattern_centre() == nullptr || e1 == nullptr || e2 == nullptr) return ZRV2_TRANSFER_NOTHING;
  // While the centre is not placed, two line directions can still be compared through the step
  // angle. That tests one freedom, hence STAR_ONCE.
  if (is_kind(e1, kGKindLine) && knows_direction(e1) && knows_direction(e2) && !knows_position(q))
    return image_holds(q, spoke, e1, e2) ? ZRV2_TRANSFER_STAR_ONCE : ZRV2_TRANSFER_CONFLICT;
  if (!knows_position(q) || !zrv2_is_known(e1) || !zrv2_is_known(e2)) return ZRV2_TRANSFER_NOTHING;
  // Lines have to pass the image test as well as the distance test below. Points go straight to
  // the distance test, and other kinds are not judged.
  if (is_kind(e1, kGKindLine)) {
    if (!image_holds(q, spoke, e1, e2)) return ZRV2_TRANSFER_CONFLICT;
  } else if (!is_kind(e1, kGKindPoint)) {
    return ZRV2_TRANSFER_NOTHING;
  }
  if (!distance_holds(q, spoke, e1, e2)) return ZRV2_TRANSFER_CONFLICT;
  if (zrv2_star_direction_settled(spoke)) return ZRV2_TRANSFER_STAR_BY_KIND;
  if (zrv2_star_location_settled(spoke)) return ZRV2_TRANSFER_STAR_ONCE;
  return ZRV2_TRANSFER_IMPLIED;
}

// A line turned so that its direction is the k-step image of s's direction under the circular pattern.
bool turn_to_pattern_direction(ZRV2_g_node* n, ZRV2_g_node* s, ZRV2_g_node* q, int k, ZRV2_transform_2d& t) {
  // Finds the image direction by mapping two points of s, its own point and that point plus its
  // direction, and subtracting the images. If k steps make an anticlockwise quarter turn about (0,
  // 0), the points (1, 0) and (2, 0) go to (0, 1) and (0, 2), which gives w = (0, 1).
  ZRV2_geometry* const gq = geometry_of(q);
  ZRV2_geometry* const gn = geometry_of(n);
  if (gq == nullptr || gn == nullptr || k == 0) return false;
  const V p0 = point_of(s);
  const V u = direction_of(s);
  const V i0 = zrv2_circular_image_point(p0, gq, k);
  const V i1 = zrv2_circular_image_point(V(p0.x + u.x, p0.y + u.y), gq, k);
  V w(i1.x - i0.x, i1.y - i0.y);
  const V d = direction_of(n);
  const double lw = std::hypot(w.x, w.y);
  const double ld = std::hypot(d.x, d.y);
  // Written as negated comparisons so that a NaN length is refused along with a zero one; the
  // divisions below need both lengths positive.
  if (!(lw > 0.0) || !(ld > 0.0)) return false;
  // Rotation about the line's own point from its direction to the image direction.
  const double c = (d.x * w.x + d.y * w.y) / (lw * ld);
  // The transform turns by (sine, cosine) = (w x d, w . d) over the lengths.
  const double sn = (w.x * d.y - w.y * d.x) / (lw * ld);
  // With d = (1, 0) and w = (0, 1) the values are c = 0 and sn = -1, so an anticlockwise turn has
  // a negative sine here. Turning about the line's own point changes its direction and leaves that
  // point in place for a later translation.
  V pivot;
  gn->line_point(pivot, 1);
  t.rotate_about(pivot, sn, c, lin(n), ang(n), 0.0);
  return true;
}

// Handles an instance n of a circular pattern whose other instance is s. A node that knows nothing
// yet is moved to the pattern image, and one with some knowledge is compared on what it knows.
int circular_instance_rule(ZRV2_g_node* n, ZRV2_d_node* spoke, ZRV2_g_node* q, ZRV2_g_node* s,
                           ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  if (q->get_pattern_centre() == nullptr || s == nullptr) return ZRV2_TRANSFER_NOTHING;
  // With all three ends known nothing may move any more, so the constraint is simply evaluated as
  // it stands.
  if (zrv2_is_known(n) && zrv2_is_known(s) && knows_position(q))
    return zrv2_constraint_holds_now(spoke) ? ZRV2_TRANSFER_IMPLIED : ZRV2_TRANSFER_CONFLICT;
  if (zrv2_star_direction_settled(spoke) || zrv2_star_location_settled(spoke)) return ZRV2_TRANSFER_NOTHING;
  // Placing the instance needs both the centre and the partner. Turning a line needs just the
  // partner's direction, so the line case below does not insist on this.
  const bool centre_and_partner = knows_position(q) && zrv2_is_known(s);
  ZRV2_geometry* const gn = geometry_of(n);
  ZRV2_geometry* const gs = geometry_of(s);
  ZRV2_geometry* const gq = geometry_of(q);
  if (gn == nullptr || gs == nullptr || gq == nullptr) return ZRV2_TRANSFER_NOTHING;
  if (is_kind(n, kGKindPoint) && centre_and_partner) {
    // Only a point without any knowledge is moved, because a translation could break something it
    // has already learned.
    if (mask_of(n) == 0) {
      ZRV2_transform_2d t;
      if (gn->translate_to_pattern_position(gs, gq, spoke->get_dimension_data_4(), t) == 0)
        return ZRV2_TRANSFER_CONFLICT;
      zrv2_transform_cluster(cluster, t);
      flood(n, kRelationPosition, KNOWN_POSITION, record);
      zrv2_mark_star_direction(spoke, record);
      zrv2_mark_star_location(spoke, record);
      return ZRV2_TRANSFER_LEARNED;
    }
    if (zrv2_is_known(n)) return distance_holds(q, spoke, s, n) ? ZRV2_TRANSFER_IMPLIED : ZRV2_TRANSFER_CONFLICT;
    return ZRV2_TRANSFER_NOTHING;
  }
  if (is_kind(n, kGKindLine) && knows_direction(s)) {
    if (mask_of(n) == 0) {
      ZRV2_transform_2d turn;
      if (!turn_to_pattern_direction(n, s, q, multiplier_between(spoke, s, n), turn)) return ZRV2_TRANSFER_CONFLICT;
      // The turn is applied before the translation is computed, so the translation is measured
      // from the line in its new direction.
      zrv2_transform_cluster(cluster, turn);
      flood(n, kRelationDirection, KNOWN_DIRECTION, record);
      if (centre_and_partner) {
        ZRV2_transform_2d t;
        if (gn->translate_to_pattern_position(gs, gq, spoke->get_dimension_data_4(), t) == 0)
          return ZRV2_TRANSFER_CONFLICT;
        zrv2_transform_cluster(cluster, t);
        flood(n, kRelationIdentity, KNOWN_LOCATION, record);
      }
      zrv2_mark_star_direction(spoke, record);
      zrv2_mark_star_location(spoke, record);
      return ZRV2_TRANSFER_LEARNED;
    }
    if (zrv2_is_known(n) && centre_and_partner)
      return image_holds(q, spoke, s, n) && distance_holds(q, spoke, s, n) ? ZRV2_TRANSFER_IMPLIED
                                                                           : ZRV2_TRANSFER_CONFLICT;
    // What the line knows decides what can be compared: its direction tests one freedom through
    // the image, its location tests the distance and gives up what the end kinds carry.
    if (knows_direction(n)) return image_holds(q, spoke, s, n) ? ZRV2_TRANSFER_STAR_ONCE : ZRV2_TRANSFER_CONFLICT;
    if (knows_location(n) && centre_and_partner)
      return distance_holds(q, spoke, s, n) ? ZRV2_TRANSFER_STAR_BY_KIND : ZRV2_TRANSFER_CONFLICT;
  }
  return ZRV2_TRANSFER_NOTHING;
}

}  // namespace

void zrv2_mark_star_direction(ZRV2_d_node* spoke, ZRV2_known_record* record) {
  mark_star(spoke, kStarDirectionMark, record);
}

void zrv2_mark_star_location(ZRV2_d_node* spoke, ZRV2_known_record* record) {
  mark_star(spoke, kStarLocationMark, record);
}

bool zrv2_star_direction_settled(ZRV2_d_node* spoke) {
  // A null spoke counts as settled, so callers do not try to pass anything through it.
  if (spoke == nullptr) return true;
  // Settled either because the star's state carries no direction or because a rule has already
  // passed it on. An order word of 2 settles the direction alone, 4 the location alone and 6 both.
  return spoke->star_in_state_2_or_3() == 0 || (spoke->order_number & kStarDirectionMark) != 0;
}

bool zrv2_star_location_settled(ZRV2_d_node* spoke) {
  if (spoke == nullptr) return true;
  return spoke->star_in_state_1_or_3() == 0 || (spoke->order_number & kStarLocationMark) != 0;
}

bool zrv2_star_on_dependent_curve(ZRV2_d_node* spoke) {
  if (spoke == nullptr) return false;
  ZRV2_g_node* const first = spoke->get_star_first_end();
  ZRV2_g_node* const second = spoke->get_star_second_end();
  // Only the first end has to be a free curve, but a dependent shape at either end is enough to
  // rule the star out for the symmetry rules.
  if (!is_free_curve(first)) return false;
  return first->has_dependent_shape() || (second != nullptr && second->has_dependent_shape());
}

int zrv2_axis_symmetry_rule(ZRV2_g_node* near, ZRV2_d_node* spoke, ZRV2_stack<ZRV2_g_node>& cluster,
                            ZRV2_known_record* record) {
  if (near == nullptr || spoke == nullptr || zrv2_star_on_dependent_curve(spoke)) return ZRV2_TRANSFER_NOTHING;
  ZRV2_g_node* const p = spoke->get_star_first_end();
  ZRV2_g_node* const q = spoke->get_star_second_end();
  // Both mirrored ends must know something, whatever the kind, before the axis can learn or be
  // tested.
  if (mask_of(p) == 0 || mask_of(q) == 0) return ZRV2_TRANSFER_NOTHING;
  const bool dir_settled = zrv2_star_direction_settled(spoke);
  const bool loc_settled = zrv2_star_location_settled(spoke);
  if (dir_settled && loc_settled) return ZRV2_TRANSFER_NOTHING;
  // Nothing is left to place, so the constraint is evaluated once as a whole and not half by half.
  if (zrv2_is_known(near) && zrv2_is_known(p) && zrv2_is_known(q))
    return zrv2_constraint_holds_now(spoke) ? ZRV2_TRANSFER_IMPLIED : ZRV2_TRANSFER_CONFLICT;
  // The kind of the first end alone selects the rule for the pair.
  switch (p->kind()) {
    case kGKindLine:
    case kGKindEllipse:
      return axis_rule_lines(spoke, near, p, q, dir_settled, loc_settled, cluster, record);
    case kGKindCircle: {
      // Circles have to pass this mask first; after that their centres are handled like a pair of
      // points.
      const std::uint32_t both = KNOWN_ALL | KNOWN_LOCATION;
      if (!has(p, both) || !has(q, both)) return ZRV2_TRANSFER_NOTHING;
      return axis_rule_points(spoke, near, p, q, dir_settled, loc_settled, cluster, record);
    }
    case kGKindPoint:
      return axis_rule_points(spoke, near, p, q, dir_settled, loc_settled, cluster, record);
    default:
      return ZRV2_TRANSFER_NOTHING;
  }
}

int zrv2_symmetry_rule(ZRV2_g_node* near, ZRV2_d_node* spoke, ZRV2_stack<ZRV2_g_node>& cluster,
                       ZRV2_known_record* record) {
  if (near == nullptr || spoke == nullptr || zrv2_star_on_dependent_curve(spoke)) return ZRV2_TRANSFER_NOTHING;
  ZRV2_g_node* const m = spoke->get_star_other_end(near);
  ZRV2_g_node* const a = spoke->get_star_third_end();
  if (m == nullptr || a == nullptr) return ZRV2_TRANSFER_NOTHING;
  // A partner that knows nothing normally ends the rule. A point is the exception, as its partner
  // may lie on a curve whose mirror image is fixed.
  if (is_kind(near, kGKindPoint) && mask_of(m) == 0)
    return point_from_mirrored_curve(spoke, near, m, a, cluster, record);
  if (mask_of(m) == 0 || mask_of(a) == 0) return ZRV2_TRANSFER_NOTHING;
  if (zrv2_star_direction_settled(spoke) && zrv2_star_location_settled(spoke)) return ZRV2_TRANSFER_NOTHING;
  // Ellipses are left out and go on to the oriented rule, which tests direction and centre
  // separately and can reduce the star where just one of them is redundant.
  if (zrv2_is_known(near) && zrv2_is_known(m) && zrv2_is_known(a) && !is_kind(near, kGKindEllipse))
    return star_verdict(spoke, zrv2_constraint_holds_now(spoke));
  // A circle is placed by its centre alone, so it needs the partner's position. Without that it
  // matches no later case and gets NOTHING.
  if (is_kind(near, kGKindPoint) || (is_kind(near, kGKindCircle) && knows_position(m))) {
    if (!zrv2_is_known(a)) return ZRV2_TRANSFER_NOTHING;
    // The whole mirror motion of a point needs a star that still maps its ends onto each other.
    if (!zrv2_star_carries_images(spoke)) return ZRV2_TRANSFER_NOTHING;
    ZRV2_geometry* const gn = geometry_of(near);
    if (gn == nullptr || geometry_of(m) == nullptr || geometry_of(a) == nullptr) return ZRV2_TRANSFER_NOTHING;
    ZRV2_transform_2d t;
    gn->transform_to_mirror_of(geometry_of(m), geometry_of(a), alignment_of(spoke), t);
    zrv2_transform_cluster(cluster, t);
    // One mirror motion fixes the point completely, so both halves of the star are marked and no
    // later visit can take a second quantity from it.
    flood(near, kRelationPosition, KNOWN_POSITION, record);
    zrv2_mark_star_direction(spoke, record);
    zrv2_mark_star_location(spoke, record);
    return ZRV2_TRANSFER_LEARNED;
  }
  if (is_kind(near, kGKindLine) || is_kind(near, kGKindEllipse))
    return symmetry_rule_oriented(spoke, near, m, a, cluster, record);
  return ZRV2_TRANSFER_NOTHING;
}

int zrv2_pattern_rule(ZRV2_g_node* near, ZRV2_h_node* link, ZRV2_stack<ZRV2_g_node>& cluster,
                      ZRV2_known_record* record) {
  ZRV2_d_node* const spoke = zrv2_walk::constraint_of(link);
  if (near == nullptr || spoke == nullptr) return ZRV2_TRANSFER_NOTHING;
  ZRV2_g_node* const pattern = zrv2_link_pattern_node(link);
  if (pattern == nullptr) return ZRV2_TRANSFER_NOTHING;
  if (is_kind(pattern, kGKindLinearPattern)) {
    // A linear pattern node learns nothing from its own instances here. The spoke is put off and
    // does its work when it is reached from an instance.
    if (near == pattern) return ZRV2_TRANSFER_NOT_YET;
    return linear_instance_rule(near, spoke, pattern, spoke->get_star_other_end(near), cluster, record);
  }
  if (!is_kind(pattern, kGKindCircularPattern)) return ZRV2_TRANSFER_NOTHING;
  // Seen from the pattern node the two instances are the star's first and second ends; seen from
  // an instance, the pattern is given and the other instance is the star's other end.
  if (near == pattern)
    return circular_pattern_node_rule(pattern, spoke, spoke->get_star_first_end(), spoke->get_star_second_end());
  return circular_instance_rule(near, spoke, pattern, spoke->get_star_other_end(near), cluster, record);
}
