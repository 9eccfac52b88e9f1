// Line closure passes: circles that touch put the contact point on the line of their centres, and
// the third altitude of a triangle passes through the point where the other two meet.

#include <algorithm>
#include <vector>

#include "prune/closure_passes.h"
#include "prune/closure_passes_common.h"

using namespace zrv2_closure;

namespace {

// One of v's active TANGENT constraints ends in d's identity class (v touches d).
bool touches_class(ZRV2_g_node* v, ZRV2_g_node* d) {
  ZRV2_stack<ZRV2_h_node> tangents;
  zrv2_collect_active_constraints_of_kind(v, TANGENT, tangents);
  for (std::size_t i = 0; i < tangents.count(); ++i)
    if (one_class(zrv2_walk::far_node(tangents.at(i)), d)) return true;
  return false;
}

// Does point i carry a pair of touching circles centred like the pair found at the first contact
// (one in a's location class, one in d's)?
bool same_contact_at(ZRV2_g_node* i, ZRV2_g_node* a, ZRV2_g_node* d) {
  const Incidences at_i = coincidences(i);
  for (const Incidence& n : at_i) {
    if (!is_circle(n.far) || !in_location_class(n.far, a)) continue;
    for (const Incidence& k : at_i) {
      if (&k == &n || !is_circle(k.far) || !in_location_class(k.far, d)) continue;
      if (touches_class(n.far, k.far)) return true;
    }
  }
  return false;
}

bool one_class_with_any(const ZRV2_g_node* g, std::initializer_list<const ZRV2_g_node*> others) {
  for (const ZRV2_g_node* o : others)
    if (one_class(g, o)) return true;
  return false;
}

}  // namespace

int zrv2_prune_contact_on_centre_line(ZRV2_g_node* l) {
  incidence_memo at(COINCIDENT);
  return zrv2_prune_contact_on_centre_line(l, at);
}

int zrv2_prune_contact_on_centre_line(ZRV2_g_node* l, incidence_memo& at) {
  if (!is_line(l)) return 0;
  const incidence_memo::list cl = at.of(l);
  // Only an end f with a circle among its incidences can hold a contact pair. Releases only take
  // incidences away, so an end without one stays without: it is passed over for every g, which a
  // line holding many points on nothing else (every pin of a chain on its axis) would otherwise pair
  // with every other.
  std::vector<const Incidence*> ends;
  for (const Incidence& f : cl) {
    const incidence_memo::list at_f = at.of(f.far);
    if (std::any_of(at_f.begin(), at_f.end(), [](const Incidence& v) { return is_circle(v.far); })) ends.push_back(&f);
  }
  if (ends.empty()) return 0;
  int count = 0;
  for (const Incidence& g : cl) {
    if (!g.link->is_active()) continue;
    for (const Incidence* const end : ends) {
      const Incidence& f = *end;
      if (&f == &g || !f.link->is_active()) continue;
      // Every contact pair at f's end counts once for the third points below.
      const incidence_memo::list at_b = at.of(f.far);
      for (const Incidence& v : at_b) {
        if (!is_circle(v.far) || !in_location_class(v.far, g.far)) continue;
        for (const Incidence& dd : at_b) {
          if (&dd == &v || !is_circle(dd.far) || !touches_class(v.far, dd.far)) continue;
          for (const Incidence& third : cl) {
            if (&third == &g || &third == &f || !third.link->is_active() || is_protected(third.d)) continue;
            if (!same_contact_at(third.far, g.far, dd.far)) continue;
            // Even a refused release takes the constraint out: the memo hears of every attempt.
            const int released = third.d->release_with_status(PRUNED);
            at.changed();
            if (released == 0) continue;
            mirror_prune_at(third.d, l->context, nullptr);
            at.changed();
            ++count;
          }
        }
      }
    }
  }
  return count;
}

int zrv2_prune_orthocentre(ZRV2_g_node* l0) {
  incidence_memo at(COINCIDENT);
  return zrv2_prune_orthocentre(l0, at);
}

namespace {

// The orthocentre walk from line l0 over the lists of_line hands out for its lines and of_point for
// its points; `act` is told of each altitude incidence the walk finds implied and answers true to end
// the walk, which then answers true.
template <class OfLine, class OfPoint, class Act>
bool orthocentre_walk(ZRV2_g_node* l0, OfLine&& of_line, OfPoint&& of_point, Act&& act) {
  for (const Incidence& c1 : of_line(l0)) {
    ZRV2_g_node* const p1 = c1.far;
    if (!is_point(p1)) continue;
    for (const Incidence& cl1 : of_point(p1)) {
      ZRV2_g_node* const l1 = cl1.far;
      if (!is_line(l1) || one_class(l1, l0)) continue;
      for (const Incidence& c2 : of_line(l1)) {
        ZRV2_g_node* const p2 = c2.far;
        if (!is_point(p2) || one_class(p2, p1)) continue;
        for (const Incidence& cl2 : of_point(p2)) {
          ZRV2_g_node* const l2 = cl2.far;
          if (!is_line(l2) || one_class(l2, l1) || parallel_by_class(l2, l0)) continue;
          for (const Incidence& c3 : of_line(l2)) {
            ZRV2_g_node* const p3 = c3.far;
            if (!is_point(p3) || one_class_with_any(p3, {p2, p1}) || !lies_on(p3, l0)) continue;
            for (const Incidence& cd : of_point(p3)) {
              ZRV2_g_node* const alt3 = cd.far;
              if (!is_line(alt3) || one_class_with_any(alt3, {l2, l0}) || !perpendicular_by_class(alt3, l1)) continue;
              for (const Incidence& cj : of_line(alt3)) {
                ZRV2_g_node* const j = cj.far;
                if (!is_point(j) || one_class_with_any(j, {p3, p1})) continue;
                const incidence_memo::list at_j = of_point(j);
                for (const Incidence& cn : at_j) {
                  ZRV2_g_node* const alt1 = cn.far;
                  if (!is_line(alt1) || one_class_with_any(alt1, {alt3, l0, l1, l2})) continue;
                  if (!perpendicular_by_class(alt1, l2) || !lies_on(alt1, p1)) continue;
                  for (const Incidence& cs : at_j) {
                    ZRV2_g_node* const alt2 = cs.far;
                    if (!is_line(alt2) || one_class_with_any(alt2, {alt3, alt1, l0, l1, l2})) continue;
                    if (!perpendicular_by_class(alt2, l0) || !lies_on(alt2, p2)) continue;
                    if (act(cs)) return true;
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  return false;
}

}  // namespace

int zrv2_prune_orthocentre(ZRV2_g_node* l0, incidence_memo& at) {
  if (!is_line(l0)) return 0;
  // First with the cluster lists of its lines, which hold every incidence their own would: the
  // walk's tests read each choice of incidences alone and the graph stays as it is until a release
  // is tried, so a walk that finds nothing there finds nothing over its own lists. A row of
  // collinear segments is then collected once, not once from each of its members.
  auto cover = [&](ZRV2_g_node* g) { return at.cover_of(g); };
  auto own = [&](ZRV2_g_node* g) { return at.of(g); };
  if (!orthocentre_walk(l0, cover, own, [](const Incidence&) { return true; })) return 0;
  int result = 0;
  orthocentre_walk(l0, own, own, [&](const Incidence& cs) {
    if (cs.d->release_with_status(PRUNED) != 0) result = 1;
    at.changed();  // a refused release takes the constraint out as well
    return false;
  });
  return result;
}
