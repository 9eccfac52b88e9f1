// Position rules run from every point: each looks, at the current positions of fixed geometry, for
// a configuration around the point in which one constraint repeats what the others already fix,
// and releases it PRUNED. Nothing is moved.

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/objects/distances.h"
#include "prune/position_point_line_rules.h"
#include "prune/position_rule_steps.h"

using namespace zrv2_position_rules;

namespace {

void release(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d != nullptr && active(link)) d->release_with_status(PRUNED);
}

}  // namespace

// P, concentric with a circle K, is the mirror image of Q, and Q is the centre of a fixed circle E
// of K's radius class. K is then E mirrored: a fixed point found on that mirrored circle lies on K
// whatever else holds, so its COINCIDENT with K is implied.
void zrv2_point_rule_mirrored_circle_contact(ZRV2_g_node* p) {
  const ZRV2_model_statistics* const counts = counts_of(p);
  if (counts == nullptr || counts->symmetrics == 0 || fixed_rep(p) != nullptr) return;
  const double resolution = lin(p);
  const Links concentric(p, CONCENTRIC);
  const Links symmetric(p, SYMMETRY);
  for (std::size_t i = 0; i < concentric.size(); ++i) {
    ZRV2_g_node* const k = far_node(concentric[i]);
    if (k == nullptr || fixed_rep(k) != nullptr) continue;
    for (std::size_t j = 0; j < symmetric.size(); ++j) {
      ZRV2_h_node* const s = symmetric[j];
      ZRV2_d_node* const spoke = constraint_of(s);
      ZRV2_g_node* const q = s->star_partner();
      ZRV2_g_node* const b = fixed_rep(q);
      ZRV2_g_node* const x = spoke != nullptr ? fixed_rep(spoke->star_end_forward()) : nullptr;
      if (b == nullptr || x == nullptr || geometry_of(b) == nullptr || geometry_of(x) == nullptr) continue;
      const Links around_q(q, CONCENTRIC);
      for (std::size_t m = 0; m < around_q.size(); ++m) {
        ZRV2_g_node* const e = far_node(around_q[m]);
        ZRV2_g_node* const f = fixed_rep(e);
        if (f == nullptr || geometry_of(f) == nullptr || e->same_radius_class(k) == 0) continue;
        V mirrored;
        zrv2_mirror_point_about_line(mirrored, reference_position(b), geometry_of(x));
        const double r = geometry_of(f)->circle_radius(1);
        const Links on_k(k, COINCIDENT);
        for (std::size_t n = 0; n < on_k.size(); ++n) {
          ZRV2_g_node* const fixed_point = fixed_rep(far_node(on_k[n]));
          if (fixed_point == nullptr) continue;
          if (std::fabs(norm(sub(reference_position(fixed_point), mirrored)) - r) < resolution) release(on_k[n]);
        }
      }
    }
  }
}

// P lies on a placed line and has two members of one equal-distance group to fixed points that are
// mirror images about that line: every point of the line is as far from the one as from the other,
// so the second member repeats the first.
void zrv2_point_rule_equal_distances_about_axis(ZRV2_g_node* p) {
  if (p == nullptr || p->is_fixed()) return;
  ZRV2_stack<ZRV2_h_node> members;
  p->collect_equality_constraints(members);
  if (members.count() < 2) return;
  std::vector<std::unique_ptr<ZRV2_line>> axes;
  const Links coincident(p, COINCIDENT);
  for (std::size_t i = 0; i < coincident.size(); ++i) {
    ZRV2_g_node* const line = far_node(coincident[i]);
    if (!is_kind(line, kGKindLine)) continue;
    std::unique_ptr<ZRV2_line> record = line_record(line);
    if (zrv2_determined_line(line, *record) == 1) axes.push_back(std::move(record));
  }
  if (axes.empty()) return;
  const double l = lin(p);
  const double w = ang(p);
  for (std::size_t i = 0; i < members.count(); ++i) {
    for (std::size_t j = i + 1; j < members.count(); ++j) {
      ZRV2_h_node* const a = members.at(i);
      ZRV2_h_node* const b = members.at(j);
      if (!active(a) || !active(b)) continue;
      // Two members of different groups say different things: equal distances from P to the
      // mirrored points imply nothing about the second group's value.
      ZRV2_d_node* const da = constraint_of(a);
      ZRV2_d_node* const db = constraint_of(b);
      if (da == nullptr || db == nullptr || da->get_equal_group_owner() != db->get_equal_group_owner()) continue;
      ZRV2_g_node* const ea = far_node(a);
      ZRV2_g_node* const eb = far_node(b);
      if (!is_kind(ea, kGKindPoint) || !is_kind(eb, kGKindPoint)) continue;
      ZRV2_g_node* const fa = fixed_rep(ea);
      ZRV2_g_node* const fb = fixed_rep(eb);
      if (geometry_of(fa) == nullptr || geometry_of(fb) == nullptr) continue;
      for (const std::unique_ptr<ZRV2_line>& axis : axes) {
        if (!geometry_of(fa)->is_symmetric_to(geometry_of(fb), axis.get(), l, w)) continue;
        db->release_with_status(PRUNED);
        break;
      }
    }
  }
}

// A circle V through the fixed point P touches a fixed line J at P; its centre lies on a centre
// line N3, and so does the centre of a circle E that touches a fixed line H across N3 (H parallel
// to J). The centre line is the normal to J at P, so E touches H where that normal meets it: a fixed
// point M on H and on E that lies on the same normal adds nothing, and its COINCIDENT with E goes.
void zrv2_point_rule_tangent_circles_on_centre_line(ZRV2_g_node* p) {
  ZRV2_g_node* const fixed_p = fixed_rep(p);
  if (fixed_p == nullptr) return;
  const V e_pos = position(fixed_p);
  const double l = lin(p);
  const Links at_p(fixed_p, COINCIDENT);
  for (std::size_t i = 0; i < at_p.size(); ++i) {
    ZRV2_g_node* const v = far_node(at_p[i]);
    if (!is_kind(v, kGKindCircle)) continue;
    ZRV2_g_node* const centre = v->find_centre_point(1);
    if (centre == nullptr) continue;
    const Links at_centre(centre, COINCIDENT);
    for (std::size_t j = 0; j < at_centre.size(); ++j) {
      ZRV2_g_node* const n3 = far_node(at_centre[j]);
      if (!is_kind(n3, kGKindLine)) continue;
      const Links on_n3(n3, COINCIDENT);
      for (std::size_t k = 0; k < on_n3.size(); ++k) {
        ZRV2_g_node* const n4 = far_node(on_n3[k]);
        if (!is_kind(n4, kGKindPoint) || zrv2_walk::same_identity_class(n4, centre)) continue;
        const Links around_n4(n4, CONCENTRIC);
        for (std::size_t m = 0; m < around_n4.size(); ++m) {
          ZRV2_g_node* const e = far_node(around_n4[m]);
          if (!is_kind(e, kGKindCircle)) continue;
          const Links e_tangents(e, TANGENT);
          for (std::size_t a = 0; a < e_tangents.size(); ++a) {
            ZRV2_g_node* const h_line = far_node(e_tangents[a]);
            ZRV2_g_node* const h = is_kind(h_line, kGKindLine) ? fixed_rep(h_line) : nullptr;
            if (geometry_of(h) == nullptr || h->opposite_direction_class(n3) == 0) continue;
            const Links v_tangents(v, TANGENT);
            for (std::size_t b = 0; b < v_tangents.size(); ++b) {
              ZRV2_g_node* const j_line = far_node(v_tangents[b]);
              ZRV2_g_node* const jf = is_kind(j_line, kGKindLine) ? fixed_rep(j_line) : nullptr;
              if (geometry_of(jf) == nullptr || jf->same_direction_class(h) == 0) continue;
              const V along_j = line_direction(geometry_of(jf));
              const Links on_e(e, COINCIDENT);
              for (std::size_t c = 0; c < on_e.size(); ++c) {
                ZRV2_g_node* const m_point = far_node(on_e[c]);
                ZRV2_g_node* const mf = is_kind(m_point, kGKindPoint) ? fixed_rep(m_point) : nullptr;
                if (mf == nullptr) continue;
                const V m_pos = position(mf);
                // M must lie on the normal to J at P: the offset between the two along J is
                // compared by its size. A signed test would pass every M on H to one side of the
                // centre line, however far, and release a contact the rest does not imply.
                if (zrv2_distance_point_to_geometry(e_pos, geometry_of(jf)) <= l &&
                    zrv2_distance_point_to_geometry(m_pos, geometry_of(h)) <= l &&
                    std::fabs(dot(sub(e_pos, m_pos), along_j)) <= l)
                  release(on_e[c]);
              }
            }
          }
        }
      }
    }
  }
}
