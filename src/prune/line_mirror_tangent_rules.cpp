// Position rules run from every line on mirror images and parallel tangents: at the current
// positions of fixed geometry each finds a constraint that the others already fix and releases it
// PRUNED. Nothing is moved.

#include <cmath>
#include <memory>
#include <utility>

#include "nodes/constraints/mirror_pruning.h"
#include "prune/position_point_line_rules.h"
#include "prune/position_rule_steps.h"

using namespace zrv2_position_rules;

namespace {

bool has_symmetrics(const ZRV2_g_node* g) {
  const ZRV2_model_statistics* const counts = counts_of(g);
  return counts != nullptr && counts->symmetrics > 0;
}

bool one_identity(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }

// The constraint of a COINCIDENT that still counts: its own while its link is active, else the
// substitute that mirrors it; null when neither.
ZRV2_d_node* counted_coincidence(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return nullptr;
  return active(link) ? d : zrv2_mirror_substitute_coincidence(d);
}

}  // namespace

// N and a line Q are mirror images about an axis x, and X is the point where Q meets the axis.
// When X is fixed on N, the mirror of N meets the axis at X as well: Q's COINCIDENT to X is implied.
void zrv2_line_rule_mirror_axis_point(ZRV2_g_node* n) {
  if (!has_symmetrics(n)) return;
  const double l = lin(n);
  const double w = ang(n);
  const Links symmetric(n, SYMMETRY);
  for (std::size_t i = 0; i < symmetric.size(); ++i) {
    ZRV2_h_node* const s = symmetric[i];
    ZRV2_d_node* const spoke = constraint_of(s);
    ZRV2_g_node* const q = s->star_partner();
    ZRV2_g_node* const x = spoke != nullptr ? spoke->star_end_forward() : nullptr;
    if (q == nullptr || x == nullptr) continue;
    ZRV2_g_node* const point = q->common_coincident_point(x);
    if (point == nullptr) continue;
    ZRV2_g_node* const xf = fixed_rep(point);
    ZRV2_g_node* const nf = fixed_rep(n);
    if (geometry_of(xf) == nullptr || geometry_of(nf) == nullptr) continue;
    if (!geometry_of(xf)->is_coincident_with(geometry_of(nf), nullptr, l, w)) continue;
    ZRV2_d_node* on_q = nullptr;
    if (q->find_coincident_constraint(point, &on_q, nullptr) != 0 && on_q != nullptr) on_q->release_with_status(PRUNED);
  }
}

// A point X on the placed line N has a mirror image Y about a placed axis; when a placed line Z
// through Y is N's mirror image about that axis, Y lies on Z already: its COINCIDENT goes.
void zrv2_line_rule_mirrored_point_on_mirror_line(ZRV2_g_node* n) {
  if (!has_symmetrics(n)) return;
  const Links coincident(n, COINCIDENT);
  if (coincident.size() < 3) return;
  const std::unique_ptr<ZRV2_line> placed = line_record(n);
  if (zrv2_determined_line(n, *placed) != 1) return;
  const double l = lin(n);
  const double w = ang(n);
  for (std::size_t i = 0; i < coincident.size(); ++i) {
    ZRV2_g_node* const x = far_node(coincident[i]);
    if (!is_kind(x, kGKindPoint) || fixed_rep(x) != nullptr) continue;
    const Links symmetric(x, SYMMETRY);
    for (std::size_t j = 0; j < symmetric.size(); ++j) {
      ZRV2_h_node* const d = symmetric[j];
      ZRV2_g_node* const y = d->star_partner();
      ZRV2_d_node* const spoke = constraint_of(d);
      ZRV2_g_node* const axis = spoke != nullptr ? spoke->star_end_forward() : nullptr;
      if (y == nullptr || axis == nullptr || fixed_rep(y) != nullptr || !is_kind(axis, kGKindLine)) continue;
      const std::unique_ptr<ZRV2_line> axis_line = line_record(axis);
      if (zrv2_determined_line(axis, *axis_line) != 1) continue;
      const Links on_y(y, COINCIDENT);
      for (std::size_t k = 0; k < on_y.size(); ++k) {
        ZRV2_g_node* const z = far_node(on_y[k]);
        if (!is_kind(z, kGKindLine) || !active(on_y[k])) continue;
        const std::unique_ptr<ZRV2_line> z_line = line_record(z);
        if (zrv2_determined_line(z, *z_line) != 1) continue;
        if (placed->is_symmetric_to(z_line.get(), axis_line.get(), l, w))
          constraint_of(on_y[k])->release_with_status(PRUNED);
      }
    }
  }
}

// Circle Ci touches N and a parallel L2, so its centre lies midway between them. A second circle
// Ck touching N with its fixed centre on the line through ci parallel to N is as far from L2 as
// from N: its TANGENT to L2 is implied.
void zrv2_line_rule_parallel_tangents(ZRV2_g_node* n) {
  const ZRV2_model_statistics* const counts = counts_of(n);
  if (counts == nullptr || counts->tangents <= 1) return;
  const Links tangents(n, TANGENT);
  if (tangents.size() <= 1) return;
  const double l = lin(n);
  const double w = ang(n);
  for (std::size_t i = 0; i < tangents.size(); ++i) {
    ZRV2_g_node* const ci = far_node(tangents[i]);
    V centre_i;
    if (!is_circle_kind(ci) || ci->fixed_centre_position(centre_i) == 0) continue;
    ZRV2_g_node* l2 = nullptr;
    const Links at_ci(ci, TANGENT);
    for (std::size_t j = 0; j < at_ci.size() && l2 == nullptr; ++j) {
      ZRV2_g_node* const candidate = far_node(at_ci[j]);
      if (is_kind(candidate, kGKindLine) && !one_identity(candidate, n) && candidate->same_direction_class(n) != 0)
        l2 = candidate;
    }
    if (l2 == nullptr) continue;
    for (std::size_t k = i + 1; k < tangents.size(); ++k) {
      ZRV2_g_node* const ck = far_node(tangents[k]);
      V centre_k;
      if (!is_circle_kind(ck) || one_identity(ck, ci) || ck->fixed_centre_position(centre_k) == 0) continue;
      const V join = sub(centre_k, centre_i);
      if (norm(join) < l) continue;
      V t;
      // Without a direction that fixed geometry gives N, no pair can be judged.
      if (n->implied_fixed_direction(&t) == 0) return;
      if (std::fabs(cross(unit(join), unit(t))) > w) continue;
      ZRV2_h_node* repeated = nullptr;
      if (zrv2_find_tangent_in_class(ck, l2, &repeated, nullptr) != 0 && repeated != nullptr)
        if (ZRV2_d_node* const d = constraint_of(repeated)) d->release_with_status(PRUNED);
    }
  }
}

// N is the symmetry axis of two fixed points K and M, so it is their perpendicular bisector. A
// point X of N lies on a line g that is the axis of a pair (u, v); the fixed lines through u and v
// are mirror images about that bisector, so X on N follows from the rest: N's COINCIDENT to X goes,
// with its images through the symmetries.
void zrv2_line_rule_axis_through_point(ZRV2_g_node* n) {
  const Links axes(n, AXIS_SYMMETRY);
  const Links points(n, COINCIDENT);
  if (axes.empty() || points.empty()) return;
  const double l = lin(n);
  const double w = ang(n);
  for (std::size_t a = 0; a < axes.size(); ++a) {
    ZRV2_d_node* const spoke = constraint_of(axes[a]);
    ZRV2_g_node* const k_end = spoke != nullptr ? spoke->get_star_first_end() : nullptr;
    ZRV2_g_node* const m_end = spoke != nullptr ? spoke->get_star_second_end() : nullptr;
    if (!is_kind(k_end, kGKindPoint) || m_end == nullptr || fixed_rep(k_end) == nullptr || fixed_rep(m_end) == nullptr)
      continue;
    const V kp = reference_position(k_end);
    const V mp = reference_position(m_end);
    ZRV2_line bisector(V((kp.x + mp.x) / 2.0, (kp.y + mp.y) / 2.0), perp(unit(sub(kp, mp))), n->solve_state(),
                       n->context);
    for (std::size_t r = 0; r < points.size(); ++r) {
      ZRV2_h_node* const on_n = points[r];
      ZRV2_g_node* const x = far_node(on_n);
      if (!active(on_n) || !is_kind(x, kGKindPoint)) continue;
      const Links at_x(x, COINCIDENT);
      if (at_x.size() <= 2) continue;
      bool released = false;
      for (std::size_t qi = 0; qi < at_x.size() && !released; ++qi) {
        ZRV2_g_node* const g = far_node(at_x[qi]);
        if (!is_kind(g, kGKindLine) || one_identity(g, n)) continue;
        const Links g_axes(g, AXIS_SYMMETRY);
        for (std::size_t b = 0; b < g_axes.size() && !released; ++b) {
          ZRV2_d_node* const g_spoke = constraint_of(g_axes[b]);
          ZRV2_g_node* const u = g_spoke != nullptr ? g_spoke->get_star_first_end() : nullptr;
          ZRV2_g_node* const v = g_spoke != nullptr ? g_spoke->get_star_second_end() : nullptr;
          if (!is_kind(u, kGKindPoint) || v == nullptr) continue;
          ZRV2_d_node* o1 = nullptr;
          ZRV2_d_node* o2 = nullptr;
          ZRV2_g_node* wline = zrv2_common_coincident_line(x, u, &o1, &o2);
          if (wline == nullptr) wline = zrv2_common_coincident_line(x, v, &o1, &o2);
          if (wline == nullptr || wline->opposite_direction_class(g) == 0) continue;
          ZRV2_stack<ZRV2_h_node> at_u;
          ZRV2_stack<ZRV2_h_node> at_v;
          zrv2_collect_active_constraints_of_kind(u, COINCIDENT, at_u);
          zrv2_collect_active_constraints_of_kind(v, COINCIDENT, at_v);
          if (at_u.empty() || at_v.empty()) continue;
          for (std::size_t c = 0; c < at_u.count() && !released; ++c) {
            ZRV2_g_node* const d_line = far_node(at_u.at(c));
            if (!is_kind(d_line, kGKindLine) || one_identity(d_line, n) || one_identity(d_line, g) ||
                one_identity(d_line, wline))
              continue;
            ZRV2_g_node* const d_fixed = fixed_rep(d_line);
            ZRV2_d_node* const f = geometry_of(d_fixed) != nullptr ? counted_coincidence(at_u.at(c)) : nullptr;
            if (f == nullptr) continue;
            for (std::size_t e = 0; e < at_v.count() && !released; ++e) {
              ZRV2_g_node* const i_line = far_node(at_v.at(e));
              ZRV2_g_node* const i_fixed = is_kind(i_line, kGKindLine) ? fixed_rep(i_line) : nullptr;
              ZRV2_d_node* const j = geometry_of(i_fixed) != nullptr ? counted_coincidence(at_v.at(e)) : nullptr;
              if (j == nullptr) continue;
              if (!geometry_of(d_fixed)->is_symmetric_to(geometry_of(i_fixed), &bisector, l, w)) continue;
              ZRV2_d_node* const implied = constraint_of(on_n);
              implied->release_with_status(PRUNED);
              ZRV2_stack<ZRV2_node> evidence;
              for (ZRV2_node* start :
                   {static_cast<ZRV2_node*>(constraint_of(at_x[qi])), static_cast<ZRV2_node*>(o1),
                    static_cast<ZRV2_node*>(o2), static_cast<ZRV2_node*>(f), static_cast<ZRV2_node*>(j)})
                if (start != nullptr) evidence.push(start);
              zrv2_mirror_prune_same_kind(implied, &evidence, n->context, 1);
              released = true;
            }
          }
        }
      }
    }
  }
}

ZRV2_d_node* zrv2_mirror_substitute_coincidence(ZRV2_d_node* f) {
  if (f == nullptr) return nullptr;
  ZRV2_g_node* p = f->first_end_node();
  ZRV2_g_node* line = f->second_end_node();
  if (is_kind(p, kGKindLine) && is_kind(line, kGKindPoint)) std::swap(p, line);
  if (!is_kind(p, kGKindPoint) || !is_kind(line, kGKindLine)) return nullptr;
  const Links on_line(line, COINCIDENT);
  if (on_line.empty()) return nullptr;
  const Links symmetric(p, SYMMETRY);
  for (std::size_t i = 0; i < symmetric.size(); ++i) {
    ZRV2_d_node* const spoke = constraint_of(symmetric[i]);
    ZRV2_g_node* const axis = spoke != nullptr ? spoke->star_end_forward() : nullptr;
    if (axis == nullptr || axis->opposite_direction_class(line) == 0) continue;
    ZRV2_g_node* const image = symmetric[i]->star_partner();
    if (image == nullptr || image->identity_class <= 0) continue;
    for (std::size_t j = 0; j < on_line.size(); ++j)
      if (one_identity(far_node(on_line[j]), image)) return constraint_of(on_line[j]);
  }
  return nullptr;
}
