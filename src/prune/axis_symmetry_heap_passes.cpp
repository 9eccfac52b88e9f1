// Later passes of the mirror-image rule: pattern steps mirrored about an axis parallel to the
// pattern, whole symmetries carried through other symmetries, and the contact of a mirrored pair
// with two circles centred on each other.

#include <vector>

#include "evaluate/model_statistics.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/typed_node_lists.h"
#include "prune/axis_symmetry_heap.h"
#include "prune/symmetry_chain_steps.h"
#include "prune/symmetry_propagation.h"

using namespace zrv2_symmetry_chain_steps;
using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

bool first_link_active(ZRV2_d_node* d) { return d->first_link() != nullptr && d->first_link()->is_active(); }

}  // namespace

// Walks from P over one of its symmetries to F, then over a pattern constraint of F to R, and
// closes the loop by asking whether Q and R mirror about the same axis. P-Q and the two symmetries
// then fix F-R.
void zrv2_prune_mirrored_pattern_steps(ZRV2_d_node_list* work, ZRV2_manager_globals* context,
                                       ZRV2_model_statistics* counts) {
  if (work == nullptr || context == nullptr || counts == nullptr || counts->patterned == 0) return;
  ZRV2_auto_reset_flag seen(&context->flag_pool);
  if (!zrv2_walk::usable(seen)) return;
  for (ZRV2_d_node* d : zrv2_pattern_rules::constraints_of(work)) {
    if (d->kind != PATTERN || !first_link_active(d)) continue;
    ZRV2_star_node* const star = star_of(d);
    // Several listed constraints can belong to one star, so it is marked at the first visit and
    // its step is worked through once.
    if (star == nullptr || seen.is_marked(star)) continue;
    seen.mark(star);
    ZRV2_g_node* const pattern = star->third_end();
    if (!is_kind(pattern, kGKindLinearPattern)) continue;
    ZRV2_g_node* const p = star->first_end();
    ZRV2_g_node* const q = star->second_end();
    std::int32_t step = 0;
    if (p == nullptr || q == nullptr || !zrv2_pattern_rules::step_count(d, p, q, &step)) continue;
    for (ZRV2_h_node* at_p : links_of(p, SYMMETRY)) {
      ZRV2_g_node* const axis = axis_at(at_p);
      ZRV2_g_node* const f = at_p->star_partner();
      // Mirroring about an axis parallel to the pattern keeps the pattern's direction, so the
      // image step has the same count; another axis would turn or reverse the step.
      if (!parallel(axis, pattern) || f == nullptr) continue;
      for (ZRV2_h_node* at_f : links_of(f, PATTERN)) {
        ZRV2_star_node* const image = star_at(at_f);
        if (image == nullptr || image->third_end() != pattern) continue;
        ZRV2_g_node* const r = at_f->star_partner();
        ZRV2_d_node* const spoke = constraint_of(at_f);
        std::int32_t image_step = 0;
        // Counted from F to R to match P to Q: if P-Q spans 3 steps, an F-R spanning 2 is passed
        // over.
        if (r == nullptr || !zrv2_pattern_rules::step_count(spoke, f, r, &image_step) || image_step != step) continue;
        if (zrv2_has_symmetry_between(q, r, axis) != 0) image->release_spokes(PRUNED);
      }
    }
  }
}

void zrv2_prune_symmetry_propagation_pass(ZRV2_d_node_list* work, ZRV2_manager_globals* context) {
  if (work == nullptr || context == nullptr) return;
  ZRV2_flag mark(&context->flag_pool);
  if (!zrv2_walk::usable(mark)) {
    // Unlike the self-resetting flag above, this one is handed back by hand, here and at the end
    // of the pass.
    mark.release();
    return;
  }
  for (const AxisSpoke& s : axis_spokes(work)) {
    // Asked afresh for each spoke, since the propagation of an earlier one may have pruned it.
    if (!s.active()) continue;
    mark.mark(s.star);
    ZRV2_stack<ZRV2_g_node> firsts;
    ZRV2_stack<ZRV2_g_node> seconds;
    ZRV2_stack<ZRV2_g_node> axes;
    ZRV2_stack<ZRV2_g_node> marked;
    zrv2_propagate_symmetry(s.a, s.x, s.y, firsts, seconds, axes, &marked, mark, nullptr, nullptr);
    // One flag serves all sources in turn, so the marks gathered for this one come off before the
    // next; the star, marked by the pass itself, is cleared separately.
    for (std::size_t i = 0; i < marked.count(); ++i) mark.clear_mark(marked.at(i));
    mark.clear_mark(s.star);
  }
  mark.release();
}

int zrv2_prune_symmetric_circle_pair_contact(ZRV2_d_node* axis_spoke, ZRV2_manager_globals* context,
                                             ZRV2_model_statistics* counts) {
  ZRV2_star_node* const star = star_of(axis_spoke);
  if (star == nullptr || counts == nullptr || counts->circles < 2) return 0;
  ZRV2_g_node* const x = star->first_end();
  ZRV2_g_node* const y = star->second_end();
  ZRV2_g_node* const a = star->third_end();
  if (!is_kind(x, kGKindPoint) || y == nullptr || a == nullptr) return 0;
  std::vector<ZRV2_h_node*> contacts = links_of(x, COINCIDENT);
  for (ZRV2_h_node* link : links_of(y, COINCIDENT)) contacts.push_back(link);
  // Two contacts are the least that can serve: one with G, to be pruned, and one with T, which
  // stays.
  if (contacts.size() < 2) return 0;
  int answer = 0;
  for (ZRV2_h_node* contact : contacts) {
    ZRV2_d_node* const k = constraint_of(contact);
    ZRV2_g_node* const g = far_node(contact);
    if (k == nullptr || !zrv2_pattern_rules::is_circle_kind(g)) continue;
    ZRV2_g_node* const cg = g->find_centre_point(1);
    // Centred on the axis, G is its own mirror image, so a contact of X with G holds for Y too and
    // K may come from either.
    if (cg == nullptr || cg->is_coincident_with(a, 1, nullptr) == 0) continue;
    const std::vector<ZRV2_h_node*> at_cg = links_of(cg, COINCIDENT);
    if (at_cg.size() < 2) continue;
    bool done = false;
    for (ZRV2_h_node* on_t : at_cg) {
      if (done) break;
      ZRV2_g_node* const t = far_node(on_t);
      // T passes through G's centre on the axis and is tangent to the axis, so it touches it
      // there; with T's centre on G, checked next, both radii are equal.
      if (!zrv2_pattern_rules::is_circle_kind(t) || one_class(t, g) ||
          zrv2_find_tangent_in_class(t, a, nullptr, nullptr) == 0)
        continue;
      ZRV2_d_node* const ka = constraint_of(on_t);
      ZRV2_g_node* const ct = t->find_centre_point(1);
      ZRV2_d_node* const kb = ct != nullptr ? ct->find_constraint_to_class(g, COINCIDENT, 0) : nullptr;
      if (kb == nullptr) continue;
      ZRV2_g_node* const w = zrv2_find_mirror_image(ct, a, 1, nullptr);
      ZRV2_d_node* kc = y->find_constraint_to_class(t, COINCIDENT, 0);
      // V is the partner of the point found on T. Y is tried first, so V is X when both lie on T.
      ZRV2_g_node* v = kc != nullptr ? x : nullptr;
      if (v == nullptr && (kc = x->find_constraint_to_class(t, COINCIDENT, 0)) != nullptr) v = y;
      if (w == nullptr || v == nullptr) continue;
      ZRV2_g_node* const b = zrv2_common_coincident_line(w, v, nullptr, nullptr);
      if (b == nullptr) continue;
      const std::vector<ZRV2_h_node*> at_ct = links_of(ct, COINCIDENT);
      if (at_ct.size() < 2) continue;
      for (ZRV2_h_node* on_l : at_ct) {
        if (done) break;
        ZRV2_g_node* const l = far_node(on_l);
        if (!is_kind(l, kGKindLine) || one_class(l, b) || !parallel(l, b)) continue;
        const std::vector<ZRV2_h_node*> at_l = links_of(l, COINCIDENT);
        if (at_l.size() < 2) continue;
        for (ZRV2_h_node* on_e : at_l) {
          ZRV2_g_node* const e = far_node(on_e);
          if (!is_kind(e, kGKindPoint) || one_class(e, ct)) continue;
          ZRV2_d_node* const kd = e->find_constraint_to_class(g, COINCIDENT, 0);
          ZRV2_d_node* const ke = e->find_constraint_to_class(t, COINCIDENT, 0);
          if (kd == nullptr || ke == nullptr) continue;
          // Example with the axis along x, G centred at 0,0 and radius 2: T's centre is 0,2, W is
          // 0,-2 and E can be 1.73,1. The parallel to L through W carries V at -1.73,-1, whose
          // image -1.73,1 lies on T; both are 2 from 0,0, hence on G. A refused release moves on
          // to the next point of L.
          if (k->release_with_status(PRUNED) == 0) continue;
          answer = 1;
          ZRV2_stack<ZRV2_node> start;
          for (ZRV2_d_node* kept : {ka, kb, kc, kd, ke}) start.push(kept);
          zrv2_mirror_prune_same_kind(k, &start, context, 1);
          // Ends the search for this K; the outer loop goes on with the remaining contacts, which
          // were copied before any release.
          done = true;
          break;
        }
      }
    }
  }
  return answer;
}
