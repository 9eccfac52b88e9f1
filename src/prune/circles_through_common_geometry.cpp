// The circle pass of the implied-angles rule. For a circle K and another circle Z both coincident
// with geometries Y1 and Y2: when the current positions put Y1 and Y2 on one side of the line of
// centres, they must be one geometry (IDENTICAL, and the coincidences with Y2 go); with a third
// shared geometry Y3 the circles must be one circle (COINCIDENT, and Z's coincidences go).

#include "prune/circles_through_common_geometry.h"

#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/constraint_link_record.h"
#include "prune/zero_diamond_finder.h"
#include "resolve/configuration_queries.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
// A class of zero or below counts as no class at all, so two unclassed nodes are never in one
// class, and such a node does not even match itself. Where that matters, the callers also compare
// the pointers.
bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}
bool is_fixed_public(const ZRV2_g_node* g) {
  return g != nullptr && !zrv2_is_internal_kind(g->kind()) && g->fixity == kFixityFixed;
}

// Where the described incidence touches the circle (geometry A): the help point when the data has one
// there, else the circle's point nearest the other geometry.
bool contact(const ZRV2_resolve_record& r, V& out) {
  if (r.geometry_a == nullptr || r.geometry_b == nullptr) return false;
  // A help point recorded on the circle takes precedence over the nearest point, so the contact
  // stays where the constraint's own data puts it.
  if (r.data != nullptr && r.data->has_help_point_on(r.geometry_a) != 0) {
    zrv2_dimension_point_position(out, r.geometry_a, r.data);
    return true;
  }
  // The point on the other geometry is required by the call but is then dropped. A pair of
  // geometries reported as unsupported yields no contact, and both position tests then answer
  // false.
  V on_other(1.0, 0.0);
  int unsupported = 0;
  zrv2_closest_points(on_other, out, r.geometry_a, r.geometry_b, &unsupported);
  return unsupported == 0;
}

// A link whose constraint joins two fixed public geometries or lies within one set.
bool inert(ZRV2_h_node* link) { return zrv2_link_is_inert(link) != 0; }

// Pairs a link with its description from that link's own side. The tests need geometry A to be the
// circle, so links gathered from a shared geometry must first be turned to their partner, which
// the circle owns.
struct Described {
  ZRV2_h_node* link;
  ZRV2_resolve_record record{nullptr, nullptr, nullptr};
  explicit Described(ZRV2_h_node* l) : link(l) { zrv2_describe_constraint_link(l, &record); }
};

}  // namespace

// Each shared geometry gets one place, the mean of its contacts on the two circles, because
// current positions need not satisfy the coincidences exactly. The signs of two cross products
// against the line of centres then tell the sides. A contact that cannot be found makes the answer
// false, so nothing is merged on a guess.
bool zrv2_circles_two_point_side_test(const ZRV2_resolve_record& k1, const ZRV2_resolve_record& k2,
                                      const ZRV2_resolve_record& z1, const ZRV2_resolve_record& z2) {
  using namespace zrv2_config;
  V tk1, tk2, tz1, tz2;
  if (!contact(k1, tk1) || !contact(k2, tk2) || !contact(z1, tz1) || !contact(z2, tz2)) return false;
  const V m1 = mid(tk1, tz1);
  const V m2 = mid(tk2, tz2);
  const V c1 = centre(k1.geometry_a);
  // The two Z records may belong to different nodes of one identity class, so their centres are
  // averaged. When they are the same node the mean is simply its centre.
  const V c2 = mid(centre(z1.geometry_a), centre(z2.geometry_a));
  const double between = dist(c1, c2);
  // Centres closer than the linear tolerance give no dependable line to measure sides from.
  // Centres closer together than the two shared places are refused as well: 3 between the centres
  // and 4 between the places answers false.
  if (between < lin_of(k1.geometry_a) || between < dist(m1, m2)) return false;
  // With centres (0,0) and (4,0), places (1,2) and (2,1) give products of one sign and pass, while
  // (1,2) and (1,-2) give opposite signs and fail. A place exactly on the line gives zero and
  // fails too.
  const double s1 = cross(sub(m1, c1), sub(c2, c1));
  const double s2 = cross(sub(m2, c1), sub(c2, c1));
  return (s1 > 0.0 && s2 > 0.0) || (s1 < 0.0 && s2 < 0.0);
}

bool zrv2_circles_three_point_test(const ZRV2_resolve_record* r) {
  using namespace zrv2_config;
  // Contacts come in pairs, K first and then Z, for one shared geometry after another. The means
  // below rely on that order.
  V t[6];
  for (int i = 0; i < 6; ++i)
    if (!contact(r[i], t[i])) return false;
  // The three shared places, each the mean of its two contacts, must be three distinct points.
  const V p[3] = {mid(t[0], t[1]), mid(t[2], t[3]), mid(t[4], t[5])};
  const double lin = lin_of(r[0].geometry_a);
  double shortest = dist(p[0], p[1]);
  shortest = std::min(shortest, dist(p[1], p[2]));
  shortest = std::min(shortest, dist(p[0], p[2]));
  return shortest - lin > -lin;
}

// Looks first for a direct DISTANCE, then for two lines, one from each side, that share a class or
// are reached through a line chain. A true answer blocks a merge, since geometries held apart
// cannot become one. Without a point among the two, or when they are already one class, the answer
// is false.
bool zrv2_distance_linked(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr || (!is_point(a) && !is_point(b)) || one_class(a, b)) return false;
  ZRV2_stack<ZRV2_h_node> links;
  a->collect_constraints_of_kind(DISTANCE, links);
  // The pointer comparison covers an end without a positive class, which one_class would reject.
  for (std::size_t i = 0; i < links.count(); ++i)
    if (one_class(far_node(links.at(i)), b) || far_node(links.at(i)) == b) return true;
  // The lines through each side: a line end stands for itself, a point for the lines it lies on.
  auto lines_of = [](ZRV2_g_node* g, std::vector<ZRV2_g_node*>& out) {
    if (is_line(g)) out.push_back(g);
    ZRV2_stack<ZRV2_h_node> on;
    g->collect_constraints_of_kind(COINCIDENT, on);
    for (std::size_t i = 0; i < on.count(); ++i)
      if (ZRV2_g_node* const m = far_node(on.at(i)); is_line(m)) out.push_back(m);
  };
  std::vector<ZRV2_g_node*> from;
  std::vector<ZRV2_g_node*> to;
  lines_of(a, from);
  lines_of(b, to);
  for (ZRV2_g_node* const m : from)
    for (ZRV2_g_node* const n : to)
      if (one_class(m, n) || m->line_chain_reaches(n, nullptr)) return true;
  return false;
}

bool zrv2_can_be_made_identical(ZRV2_g_node* y1, ZRV2_g_node* y2, ZRV2_g_node* c, ZRV2_g_node* z) {
  if (y1 == nullptr || y2 == nullptr || y1->all_fixed_or_any_movable(y2) == 0) return false;
  if (zrv2_distance_linked(y1, y2)) return false;
  ZRV2_stack<ZRV2_h_node> on_1;
  ZRV2_stack<ZRV2_h_node> on_2;
  y1->collect_constraints_of_kind(COINCIDENT, on_1);
  y2->collect_constraints_of_kind(COINCIDENT, on_2);
  for (std::size_t i = 0; i < on_1.count(); ++i) {
    ZRV2_g_node* const m = far_node(on_1.at(i));
    if (!is_line(m)) continue;
    for (std::size_t j = 0; j < on_2.count(); ++j) {
      ZRV2_g_node* const n = far_node(on_2.at(j));
      // Only lines that can really cross matter here, so pairs of one direction class or one
      // identity class are passed over.
      if (!is_line(n) || m->same_direction_class(n) != 0 || one_class(m, n)) continue;
      ZRV2_g_node* const meet = m->common_coincident_point(n);
      // Two different lines that meet at a centre and carry Y1 and Y2 would, after the merge,
      // share both the centre and the merged point. They would then have to be one line, so the
      // merge is refused.
      if (meet != nullptr && (meet->same_location_class(c) != 0 || meet->same_location_class(z) != 0)) return false;
    }
  }
  return true;
}

// Takes pairs Y1, Y2 of K's coincidences and goes out from Y1 to a second circle, then from Y2
// back to that same circle or its class. The two-geometry rule is tried first. Only when it does
// not fire is a third shared geometry looked for. Anything other than a circle answers zero.
int zrv2_prune_circles_through_common_geometry(ZRV2_g_node* k, ZRV2_d_node_list* kit_list, ZRV2_flag& flag) {
  if (!is_circle(k)) return 0;
  ZRV2_stack<ZRV2_h_node> v;
  k->collect_constraints_of_kind(COINCIDENT, v);
  // Read from index 0 up.
  int count = 0;
  ZRV2_stack<ZRV2_h_node> on_y1, on_y2, on_y3;
  for (std::size_t n = 0; n < v.count(); ++n) {
    if (!v.at(n)->is_active()) continue;
    ZRV2_g_node* const y1 = far_node(v.at(n));
    const Described dv(v.at(n));
    bool done = false;
    // Starting above n visits a pair of links once. After a merge the flag done ends the work on
    // this Y1, because the link to Y2 has just been released.
    for (std::size_t m = n + 1; m < v.count() && !done; ++m) {
      if (!v.at(m)->is_active()) continue;
      ZRV2_g_node* const y2 = far_node(v.at(m));
      if (one_class(y1, y2)) continue;
      const Described ds(v.at(m));
      // This ends the search for the current pair once the circles have been joined. Unlike done,
      // it lets the loop go on to the next Y2.
      bool g = false;
      // The stacks are declared outside the loops and reused, so they are emptied before being
      // filled again.
      on_y1.clear();
      y1->collect_constraints_of_kind(COINCIDENT, on_y1);
      for (std::size_t a = 0; a < on_y1.count() && !g && !done; ++a) {
        // The link gathered from Y1 belongs to Y1. Its partner belongs to the circle and leads to
        // the same constraint, and it is the end that must be described.
        ZRV2_h_node* const hl = on_y1.at(a)->partner;
        ZRV2_g_node* const zc = hl != nullptr ? hl->owner_node() : nullptr;
        ZRV2_d_node* const hd = constraint_of(hl);
        if (!is_circle(zc) || flag.is_marked(zc) || one_class(zc, k) || hd == nullptr) continue;
        if (is_fixed_public(zc) && is_fixed_public(y1)) continue;
        if (hd->is_within_one_set() != 0 || k->all_fixed_or_any_movable(zc) == 0) continue;
        const Described dh(hl);
        on_y2.clear();
        y2->collect_constraints_of_kind(COINCIDENT, on_y2);
        for (std::size_t b = 0; b < on_y2.count() && !g && !done; ++b) {
          ZRV2_h_node* const ml = on_y2.at(b)->partner;
          ZRV2_g_node* const z2 = ml != nullptr ? ml->owner_node() : nullptr;
          if (!one_class(z2, zc) && z2 != zc) continue;
          if (inert(ml)) continue;
          const Described dm(ml);
          // The position test comes first, then the links are checked for being inert, and the
          // search for distances and crossing lines comes last. All must agree before anything is
          // changed.
          if (zrv2_circles_two_point_side_test(dv.record, ds.record, dh.record, dm.record) && !inert(v.at(n)) &&
              !inert(v.at(m)) && !inert(hl) && zrv2_can_be_made_identical(y1, y2, k, zc)) {
            y1->add_constraint(IDENTICAL, y2, kit_list, nullptr, nullptr);
            // Y2 is now one with Y1, whose own coincidences with both circles stay. The two that
            // held Y2 on Z and on K therefore follow from them and can go.
            if (ZRV2_d_node* const md = constraint_of(ml)) md->release_with_status(PRUNED);
            if (ZRV2_d_node* const sd = constraint_of(v.at(m))) sd->release_with_status(PRUNED);
            ++count;
            done = true;
            break;
          }
          // Three shared geometries.
          for (std::size_t p = m + 1; p < v.count() && !g; ++p) {
            ZRV2_g_node* const y3 = far_node(v.at(p));
            if (y3 == nullptr || one_class(y3, y1) || one_class(y3, y2)) continue;
            const Described dp(v.at(p));
            on_y3.clear();
            y3->collect_constraints_of_kind(COINCIDENT, on_y3);
            for (std::size_t c = 0; c < on_y3.count() && !g; ++c) {
              ZRV2_h_node* const sl = on_y3.at(c)->partner;
              ZRV2_g_node* const z3 = sl != nullptr ? sl->owner_node() : nullptr;
              if ((!one_class(z3, zc) && z3 != zc) || inert(sl)) continue;
              const Described dsl(sl);
              // The order is the one the three-point test reads: K and then Z for Y1, for Y2 and
              // for Y3.
              const ZRV2_resolve_record six[6] = {dv.record, dh.record, ds.record, dm.record, dp.record, dsl.record};
              if (!zrv2_circles_three_point_test(six) || inert(hl)) continue;
              ZRV2_g_node* const set = k->containing_set(0);
              // Circles that report the same containing set, or that fail the movability check,
              // get no new constraint.
              if ((set != nullptr && set == zc->containing_set(0)) || k->all_fixed_or_any_movable(zc) == 0) continue;
              // Once the circles coincide, whatever lies on K also lies on Z. The three
              // coincidences on Z's side are released only after this constraint has been added.
              k->new_constraint(zc, COINCIDENT, kit_list, nullptr, 1, nullptr);
              for (ZRV2_h_node* l : {hl, ml, sl})
                if (ZRV2_d_node* const d = constraint_of(l)) d->release_with_status(PRUNED);
              ++count;
              g = true;
            }
          }
        }
      }
    }
  }
  return count;
}
