// Solution codes of free circles governed by two or three end links; this node is the circle.
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_predicates.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "resolve/circle_codes.h"
#include "resolve/resolve_record.h"
#include "resolve/solution_code_links.h"
#include "resolve/solution_codes.h"
#include "zrv/zrv_enums.h"

using R = ZRV2_resolve_record;

namespace {

// The offsets work as flags added to a pair key, so that one switch can read both reference
// classes and both centre flags. No offset means that neither link positions the centre, and both
// together add 1058 + 2116 = 3174. The ranges stay apart only while a plain pair key is below
// 1058.
constexpr int kCentreOffset1 = 1058;        // two-link keys: link 1 positions the centre
constexpr int kCentreOffset2 = 2116;        // link 2 positions the centre
// The midpoint codes add these to a single reference class instead of a pair key. Each value
// belongs to one routine, 46 to the midpoint-centre code and 23 to the midpoint-end code, and the
// case labels there must use the same one.
constexpr int kCentreOffsetMidCentre = 46;  // one-link midpoint-centre keys: the link positions the centre
constexpr int kCentreOffsetMidEnd = 23;     // one-link midpoint-end keys: the link positions the centre

void clear_valid(int* code_valid) {
  if (code_valid != nullptr) *code_valid = 0;
}

ZRV2_dimension_data* data_of(ZRV2_d_node* d) { return d != nullptr ? d->dimension_data() : nullptr; }

// A side record of a link: own geometry A (or `a`), reference B, the constraint's data, first-end
// flag, sense as help-point flags, value 0.
R side_record(ZRV2_h_node* link, ZRV2_geometry* a, ZRV2_geometry* b) {
  ZRV2_d_node* const d = zrv2_link_constraint(link);
  R r(a, b, data_of(d), zrv2_link_a_first(link), 0.0, nullptr);
  r.help_point_flags = static_cast<std::uint32_t>(zrv2_d_node_sense(d, 2));
  return r;
}

// The reference of a link in the midpoint-star codes: the third end of a MIDSTAR_END star, else the partner.
ZRV2_g_node* star_reference(ZRV2_h_node* link) {
  ZRV2_d_node* const d = zrv2_link_constraint(link);
  if (d != nullptr && d->kind == MIDSTAR_END) return d->get_star_third_end();
  return zrv2_link_partner(link);
}

// The result outlasts the call, because it is written on the star's first spoke. Code routines may
// change half spaces, so the callers record the sides after the code has been worked out;
// recording earlier could store a relation that no longer holds.
void record_sides_of(ZRV2_h_node* link) {
  ZRV2_d_node* const d = zrv2_link_constraint(link);
  if (d != nullptr) zrv2_record_star_spoke_sides(d->get_star_node());
}

// Accepts more than its name says. Each of the four centre-flag settings contributes the five
// pairs with at least one frame-like reference, and the last four labels add the point and line
// pairs in which both links position the centre. A true answer sends the circle to the general
// two-link code.
bool is_frame_key_two(int key) {
  switch (key) {
    case reference_pair_key(kReferencePointLike, kReferenceFrameLike):
    case reference_pair_key(kReferenceLineLike, kReferenceFrameLike):
    case reference_pair_key(kReferenceFrameLike, kReferencePointLike):
    case reference_pair_key(kReferenceFrameLike, kReferenceLineLike):
    case reference_pair_key(kReferenceFrameLike, kReferenceFrameLike):
    case kCentreOffset1 + reference_pair_key(kReferencePointLike, kReferenceFrameLike):
    case kCentreOffset1 + reference_pair_key(kReferenceLineLike, kReferenceFrameLike):
    case kCentreOffset1 + reference_pair_key(kReferenceFrameLike, kReferencePointLike):
    case kCentreOffset1 + reference_pair_key(kReferenceFrameLike, kReferenceLineLike):
    case kCentreOffset1 + reference_pair_key(kReferenceFrameLike, kReferenceFrameLike):
    case kCentreOffset2 + reference_pair_key(kReferencePointLike, kReferenceFrameLike):
    case kCentreOffset2 + reference_pair_key(kReferenceLineLike, kReferenceFrameLike):
    case kCentreOffset2 + reference_pair_key(kReferenceFrameLike, kReferencePointLike):
    case kCentreOffset2 + reference_pair_key(kReferenceFrameLike, kReferenceLineLike):
    case kCentreOffset2 + reference_pair_key(kReferenceFrameLike, kReferenceFrameLike):
    case kCentreOffset1 + kCentreOffset2 + reference_pair_key(kReferencePointLike, kReferenceFrameLike):
    case kCentreOffset1 + kCentreOffset2 + reference_pair_key(kReferenceLineLike, kReferenceFrameLike):
    case kCentreOffset1 + kCentreOffset2 + reference_pair_key(kReferenceFrameLike, kReferencePointLike):
    case kCentreOffset1 + kCentreOffset2 + reference_pair_key(kReferenceFrameLike, kReferenceLineLike):
    case kCentreOffset1 + kCentreOffset2 + reference_pair_key(kReferenceFrameLike, kReferenceFrameLike):
    case kCentreOffset1 + kCentreOffset2 + reference_pair_key(kReferencePointLike, kReferencePointLike):
    case kCentreOffset1 + kCentreOffset2 + reference_pair_key(kReferencePointLike, kReferenceLineLike):
    case kCentreOffset1 + kCentreOffset2 + reference_pair_key(kReferenceLineLike, kReferencePointLike):
    case kCentreOffset1 + kCentreOffset2 + reference_pair_key(kReferenceLineLike, kReferenceLineLike):
      return true;
    default:
      return false;
  }
}

}  // namespace

// Star spokes are sent to their own routines first. Otherwise each link becomes a record of a
// copied own geometry against its reference, and a key of both reference classes and both centre
// flags picks the classification. Point and line contacts are classified here; frame-like pairs,
// and pairs in which both links fix the centre, go on to the general two-link code.
int ZRV2_g_node::solution_code_circle_two_links(ZRV2_h_node* link1, ZRV2_h_node* link2, ZRV2_star_set_base* star_set,
                                                int* code_valid) {
  const int k1 = zrv2_link_kind(link1), k2 = zrv2_link_kind(link2);
  // A kind of 0 or more proves that the link and its constraint exist, which is why both links are
  // dereferenced below without a further test.
  if (k1 < 0 || k2 < 0) return -1;
  // The order matters for a mixed pair: with one MIDSTAR_END and one MIDSTAR_CEN link, the end
  // routine takes it, and the centre link becomes its other link.
  if (k1 == MIDSTAR_END || k2 == MIDSTAR_END) return solution_code_circle_midstar_end(link1, link2, code_valid);
  if (k1 == MIDSTAR_CEN || k2 == MIDSTAR_CEN) return solution_code_circle_midstar_centre(link1, link2, code_valid);
  zrv2_code_scratch scratch;
  ZRV2_g_node* const p1 = zrv2_link_partner(link1);
  ZRV2_g_node* const p2 = zrv2_link_partner(link2);
  ZRV2_geometry* const a1 = scratch.copy_of(zrv2_node_geometry(link1->owner_node()));
  ZRV2_geometry* const a2 = scratch.copy_of(zrv2_node_geometry(link2->owner_node()));
  ZRV2_geometry* const b1 = scratch.reference_for(star_set, link1, zrv2_node_geometry(p1), a1);
  ZRV2_geometry* const b2 = scratch.reference_for(star_set, link2, zrv2_node_geometry(p2), a2);
  if (a1 == nullptr || a2 == nullptr || b1 == nullptr || b2 == nullptr) return -1;
  R r1 = side_record(link1, a1, b1);
  R r2 = side_record(link2, a2, b2);
  int key = reference_pair_key(b1->reference_kind(), b2->reference_kind());
  // Inside a star set the centre flags stay off, so the key is the plain pair and point or line
  // references are always treated as contacts of the circle.
  if (star_set == nullptr) {
    if (zrv2_link_positions_centre(this, link1)) key += kCentreOffset1;
    if (zrv2_link_positions_centre(this, link2)) key += kCentreOffset2;
  }
  switch (key) {
    case reference_pair_key(kReferencePointLike, kReferencePointLike):
      return r1.classify_circle_pair(&r2);
    case reference_pair_key(kReferencePointLike, kReferenceLineLike):
      return r1.classify_circle_line(&r2);
    case reference_pair_key(kReferenceLineLike, kReferencePointLike):
      // The routine is called on the record with the point-like reference and receives the line
      // record as its argument, so the two are swapped when the line comes first.
      return r2.classify_circle_line(&r1);
    case reference_pair_key(kReferenceLineLike, kReferenceLineLike):
      return zrv2_resolve_nothing();
    // When just one link positions the centre, only that link has a side to settle, chosen by its
    // own reference class, and the code is 0. For example, a centre link 1 to a line with a
    // contact link 2 to a point gives 1058 plus the line-point key, so r1 takes its point-line
    // side and r2 is not touched.
    case kCentreOffset1 + reference_pair_key(kReferencePointLike, kReferencePointLike):
    case kCentreOffset1 + reference_pair_key(kReferencePointLike, kReferenceLineLike):
      r1.set_circle_circle_side();
      return 0;
    case kCentreOffset2 + reference_pair_key(kReferencePointLike, kReferencePointLike):
    case kCentreOffset2 + reference_pair_key(kReferenceLineLike, kReferencePointLike):
      r2.set_circle_circle_side();
      return 0;
    case kCentreOffset1 + reference_pair_key(kReferenceLineLike, kReferencePointLike):
    case kCentreOffset1 + reference_pair_key(kReferenceLineLike, kReferenceLineLike):
      r1.set_point_line_side();
      return 0;
    case kCentreOffset2 + reference_pair_key(kReferencePointLike, kReferenceLineLike):
    case kCentreOffset2 + reference_pair_key(kReferenceLineLike, kReferenceLineLike):
      r2.set_point_line_side();
      return 0;
    default:
      break;
  }
  // The general code gets the links themselves and builds its own view of them; the copies and
  // records made above are not passed on. Keys that neither the switch nor this test knows, such
  // as those of another reference class, are unsupported.
  if (is_frame_key_two(key)) return zrv2_solution_code_two_links(link1, link2, 0, star_set, code_valid);
  return -1;
}

// Expects at least one MIDSTAR_CEN link, since link 2 is taken as the star whenever link 1 is not
// one. The other link decides the path: a point or line contact leaves a single solution, code 0,
// while a frame-like reference or a link that positions the centre needs the shared
// midpoint-centre code.
int ZRV2_g_node::solution_code_circle_midstar_centre(ZRV2_h_node* link1, ZRV2_h_node* link2, int* code_valid) {
  const int k1 = zrv2_link_kind(link1), k2 = zrv2_link_kind(link2);
  if (k1 < 0 || k2 < 0 || (k1 == MIDSTAR_CEN && k2 == MIDSTAR_CEN)) return -1;
  ZRV2_h_node* const star = k1 == MIDSTAR_CEN ? link1 : link2;
  ZRV2_h_node* const other = k1 == MIDSTAR_CEN ? link2 : link1;
  ZRV2_g_node* const reference = star_reference(other);
  if (reference == nullptr || reference->geometry_object() == nullptr) return -1;
  // For a MIDSTAR_END link the class is read from the star's third end, for other kinds from the
  // link's partner.
  int k = reference->geometry_object()->reference_kind();
  if (zrv2_link_positions_centre(this, other)) k += kCentreOffsetMidCentre;
  switch (k) {
    case kReferencePointLike:
    case kReferenceLineLike:
      return 0;
    case kReferenceFrameLike:
    case kCentreOffsetMidCentre + kReferencePointLike:
    case kCentreOffsetMidCentre + kReferenceLineLike:
    case kCentreOffsetMidCentre + kReferenceFrameLike:
      return zrv2_solution_code_with_midstar_centre(link1, link2, 0, code_valid);
    default:
      record_sides_of(star);
      return -1;
  }
}

// Expects at least one MIDSTAR_END link. If both are, link 1 is the star and link 2 the other
// link, whose reference is then the third end of its own star. A plain contact needs only the side
// of the star's geometry against the third end; other supported cases go to the shared
// midpoint-end code.
int ZRV2_g_node::solution_code_circle_midstar_end(ZRV2_h_node* link1, ZRV2_h_node* link2, int* code_valid) {
  const int k1 = zrv2_link_kind(link1), k2 = zrv2_link_kind(link2);
  if (k1 < 0 || k2 < 0) return -1;
  ZRV2_h_node* const star = k1 == MIDSTAR_END ? link1 : link2;
  ZRV2_h_node* const other = k1 == MIDSTAR_END ? link2 : link1;
  ZRV2_d_node* const ds = zrv2_link_constraint(star);
  zrv2_code_scratch scratch;
  ZRV2_geometry* const a = scratch.copy_of(zrv2_node_geometry(star->owner_node()));
  ZRV2_geometry* const third = zrv2_node_geometry(ds->get_star_third_end());
  ZRV2_g_node* const reference = star_reference(other);
  int code = -1;
  if (a != nullptr && third != nullptr && reference != nullptr && reference->geometry_object() != nullptr) {
    // The record is built directly instead of through side_record: the reference is the star's
    // third end, the first-end flag is fixed at 1 and no sense is copied into the help-point
    // flags.
    R r(a, third, data_of(ds), 1, 0.0, nullptr);
    int k = reference->geometry_object()->reference_kind();
    if (zrv2_link_positions_centre(this, other)) k += kCentreOffsetMidEnd;
    switch (k) {
      case kReferencePointLike:
      case kReferenceLineLike:
        code = r.set_circle_circle_side();
        break;
      case kReferenceFrameLike:
      case kCentreOffsetMidEnd + kReferencePointLike:
      case kCentreOffsetMidEnd + kReferenceLineLike:
      case kCentreOffsetMidEnd + kReferenceFrameLike:
        code = zrv2_solution_code_with_midstar_end(link1, link2, 0, code_valid);
        break;
      default:
        code = -1;
        break;
    }
  }
  // Reached on failure as well, since code starts at -1 and the tests above do not return. An
  // early return put between the kind test and this line would leave the star's spoke sides
  // unrecorded.
  record_sides_of(star);
  return code;
}

namespace {

// The code routine for one centre link `ci` with contacts `j` and `k` in link order.
int circle_code_one_centre(R* r[3], const int cls[3], int ci) {
  // Names the two contacts in ascending link order: ci 0 gives 1 and 2, ci 1 gives 0 and 2, ci 2
  // gives 0 and 1.
  const int j = ci == 0 ? 1 : 0;
  const int k = ci == 2 ? 1 : 2;
  R* const centre = r[ci];
  const int cj = cls[j], ck = cls[k];
  // These two names hold only for one point and one line contact. With equal classes one of them
  // is wrong, so the equal cases must be answered before they are used. The caller has already
  // limited the classes to 0 and 1.
  R* const point = cj == 0 ? r[j] : r[k];
  R* const line = cj == 0 ? r[k] : r[j];
  // Class 0 means that the centre is tied to a point-like reference, and each mix of contacts has
  // its own routine. Otherwise the centre is tied to a line, where two line contacts need no
  // routine and give 0.
  if (cls[ci] == 0) {
    if (cj == 0 && ck == 0) return zrv2_circle_code_centre_two_points(r[j], r[k], centre);
    if (cj == 1 && ck == 1) return zrv2_circle_code_centre_two_lines(r[j], r[k], centre);
    return zrv2_circle_code_centre_point_line(point, line, centre);
  }
  if (cj == 0 && ck == 0) return zrv2_circle_code_centre_line_two_points(r[j], r[k], centre);
  if (cj == 1 && ck == 1) return 0;
  return zrv2_circle_code_centre_line_point_line(point, line, centre);
}

}  // namespace

// Special sets are answered first: a parameter value, midpoint stars, one frame with two points,
// and curves. What remains has point and line references only, and the number of links that
// position the centre selects the routine: none means three contacts, one means a centre link with
// two contacts, two means an ordinary two-link placement.
int ZRV2_g_node::solution_code_circle_three_links(ZRV2_h_node* link1, ZRV2_h_node* link2, ZRV2_h_node* link3,
                                                  ZRV2_star_set_base* star_set, int curve_flag, int* code_valid) {
  ZRV2_h_node* const links[3] = {link1, link2, link3};
  ZRV2_d_node* d[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = zrv2_link_constraint(links[i]);
    if (d[i] == nullptr || links[i]->owner_node() == nullptr) return -1;
  }
  // A PARAMETER_VALUE constraint is recognised only as the third link, so callers must pass it
  // there. It is traced to the constraint it is bound to, which must belong to link 1 or link 2.
  // That link is handed over first: if the value is bound to link 2, the call receives link2,
  // link1.
  if (d[2]->kind == PARAMETER_VALUE) {
    ZRV2_p_node* const p = zrv2_find_p_node(d[2]->first_end_node(), d[2]);
    if (p == nullptr || p->end_link == nullptr || p->end_link->node() == nullptr) return -1;
    ZRV2_d_node* const bound = p->end_link->node()->to_d_node();
    if (bound == d[0]) return solution_code_with_parameter_value(link1, link2, code_valid);
    if (bound == d[1]) return solution_code_with_parameter_value(link2, link1, code_valid);
    return -1;
  }
  // All three links are searched for MIDSTAR_END before any is tested for MIDSTAR_CEN, so a set
  // holding both kinds goes to the end routine.
  for (int i = 0; i < 3; ++i)
    if (d[i]->kind == MIDSTAR_END) return solution_code_three_with_midstar_end(link1, link2, link3, 0, code_valid);
  for (int i = 0; i < 3; ++i)
    if (d[i]->kind == MIDSTAR_CEN) return solution_code_three_with_midstar_centre(link1, link2, link3, code_valid);

  zrv2_code_scratch scratch;
  ZRV2_g_node* partners[3];
  int cls[3];
  ZRV2_geometry* b[3];
  for (int i = 0; i < 3; ++i) {
    partners[i] = zrv2_link_partner(links[i]);
    ZRV2_geometry* const pg = zrv2_node_geometry(partners[i]);
    if (pg == nullptr) return -1;
    cls[i] = pg->reference_kind();
  }
  int frames = 0, points = 0;
  for (int i = 0; i < 3; ++i) {
    if (cls[i] == 3) ++frames;
    if (cls[i] == 0) ++points;
  }
  // Answered from the classes alone, before copies or records exist. Other sets with a class 3
  // reference go on, and unless the curve branch answers them they end in -1 at the class test
  // below.
  if (frames == 1 && points == 2) return 1;
  bool any_curve = false;
  for (int i = 0; i < 3; ++i) any_curve = any_curve || zrv2_is_curve_node(partners[i]) != 0;
  // Curve partners are accepted only when the caller sets curve_flag, and an own node that is a
  // curve must already be settled. The answer 0 is then not a real classification, which is why
  // code_valid is cleared along with it.
  if (any_curve) {
    if (curve_flag == 0) return -1;
    for (int i = 0; i < 3; ++i) {
      ZRV2_g_node* const own = links[i]->owner_node();
      if (zrv2_is_curve_node(own) != 0 && own->is_value_settled() == 0) return -1;
    }
    clear_valid(code_valid);
    return 0;
  }

  R records[3] = {R(nullptr, nullptr, nullptr, 1, 0.0, nullptr), R(nullptr, nullptr, nullptr, 1, 0.0, nullptr),
                  R(nullptr, nullptr, nullptr, 1, 0.0, nullptr)};
  for (int i = 0; i < 3; ++i) {
    // Inside a star set every record moves its own copy of this circle; outside one it moves a
    // copy of the geometry that the link really ends on, which can be another node than this one.
    ZRV2_geometry* const a =
        scratch.copy_of(star_set != nullptr ? geometry_object() : zrv2_node_geometry(links[i]->owner_node()));
    b[i] = scratch.reference_for(star_set, links[i], zrv2_node_geometry(partners[i]), a);
    if (a == nullptr || b[i] == nullptr) return -1;
    records[i] = side_record(links[i], a, b[i]);
  }
  for (int i = 0; i < 3; ++i)
    if (cls[i] != 0 && cls[i] != 1) return -1;

  int centres = 0;
  bool centre[3] = {false, false, false};
  // In a star set the count stays 0, so the three links are classified as contacts.
  if (star_set == nullptr) {
    for (int i = 0; i < 3; ++i) {
      centre[i] = zrv2_link_positions_centre(this, links[i]);
      if (centre[i]) ++centres;
    }
  }
  R* r[3] = {&records[0], &records[1], &records[2]};
  if (centres == 0) {
    // The key starts with the class of link 2, then link 1, then link 3, so the case labels do not
    // read in link order. For example, a line on link 1 and points on links 2 and 3 give the key
    // point, line, point, and the call below passes r[1] and r[2] as the points and r[0] as the
    // line.
    const int key = reference_triple_key(cls[1], cls[0], cls[2]);
    switch (key) {
      case reference_triple_key(kReferencePointLike, kReferencePointLike, kReferencePointLike):
        return zrv2_classify_circle_ppp(r[0], r[1], r[2]);
      case reference_triple_key(kReferencePointLike, kReferencePointLike, kReferenceLineLike):
        // The sense is taken while the arguments are evaluated, so the records already hold it
        // when the classification runs. Its 0 or 1 answer tells the routine whether one was taken.
        return zrv2_circle_code_two_points_line(r[0], r[1], r[2], zrv2_take_coincident_sense(d[0], d[1], r[0], r[1]));
      case reference_triple_key(kReferencePointLike, kReferenceLineLike, kReferencePointLike):
        return zrv2_circle_code_two_points_line(r[1], r[2], r[0], zrv2_take_coincident_sense(d[1], d[2], r[1], r[2]));
      case reference_triple_key(kReferenceLineLike, kReferencePointLike, kReferencePointLike):
        return zrv2_circle_code_two_points_line(r[0], r[2], r[1], zrv2_take_coincident_sense(d[0], d[2], r[0], r[2]));
      case reference_triple_key(kReferencePointLike, kReferenceLineLike, kReferenceLineLike):
        return zrv2_circle_code_point_two_lines(r[1], r[0], r[2]);
      case reference_triple_key(kReferenceLineLike, kReferencePointLike, kReferenceLineLike):
        return zrv2_circle_code_point_two_lines(r[0], r[1], r[2]);
      case reference_triple_key(kReferenceLineLike, kReferenceLineLike, kReferencePointLike):
        return zrv2_circle_code_point_two_lines(r[2], r[0], r[1]);
      default:
        return 0;  // three lines
    }
  }
  if (centres == 1) {
    for (int i = 0; i < 3; ++i)
      if (centre[i]) return circle_code_one_centre(r, cls, i);
  }
  // The two links that position the centre are coded as an ordinary pair, and the remaining
  // contact is left to the free radius. With centre links 1 and 3, centre[1] is false and link 2
  // is dropped.
  if (centres == 2) {
    if (!centre[2]) return zrv2_solution_code_two_links(link1, link2, 0, star_set, code_valid);
    if (!centre[1]) return zrv2_solution_code_two_links(link1, link3, 0, star_set, code_valid);
    return zrv2_solution_code_two_links(link2, link3, 0, star_set, code_valid);
  }
  return -1;  // every link fixes the centre
}

namespace {

// The star link S of the three-link midpoint-star codes and the other links X and Y.
void pick_star_links(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int kind, ZRV2_h_node*& s, ZRV2_h_node*& x,
                     ZRV2_h_node*& y) {
  // Link 2 is tested first, then link 3, and link 1 is taken without a test, so the caller must
  // know that one link has the kind. With the kind on links 1 and 2, the star is link 2 and link 1
  // becomes x. When link 3 is the star, x is link 2 and y is link 1, against link order.
  if (zrv2_link_kind(l2) == kind) {
    s = l2, x = l1, y = l3;
  } else if (zrv2_link_kind(l3) == kind) {
    s = l3, x = l2, y = l1;
  } else {
    s = l1, x = l2, y = l3;
  }
}

// Record C or D of the midpoint-star codes: the link's own geometry against its star reference.
bool star_contact_record(ZRV2_h_node* link, zrv2_code_scratch& scratch, R& out) {
  // Only the link's own geometry is copied; the reference is the node's own object. On failure the
  // output record keeps its empty state, so callers must not read its geometry_b.
  ZRV2_geometry* const a = scratch.copy_of(zrv2_node_geometry(link->owner_node()));
  ZRV2_geometry* const b = zrv2_node_geometry(star_reference(link));
  if (a == nullptr || b == nullptr) return false;
  out = side_record(link, a, b);
  return true;
}

void record_star_sides(ZRV2_h_node* s, ZRV2_h_node* x, ZRV2_h_node* y) {
  // The star link is recorded in any case, the other two only when they are MIDSTAR_END spokes.
  record_sides_of(s);
  if (zrv2_link_kind(x) == MIDSTAR_END) record_sides_of(x);
  if (zrv2_link_kind(y) == MIDSTAR_END) record_sides_of(y);
}

}  // namespace

// The star's symmetry axis serves as a line on which the centre must lie, so the remaining two
// links are coded by the routines for a centre tied to a line. If one of them positions the centre
// itself, it forms a two-link code with the star and the other contact is left out.
int ZRV2_g_node::solution_code_three_with_midstar_centre(ZRV2_h_node* link1, ZRV2_h_node* link2, ZRV2_h_node* link3,
                                                         int* code_valid) {
  if (link1 == nullptr || link2 == nullptr || link3 == nullptr) return -1;
  ZRV2_h_node *s, *x, *y;
  pick_star_links(link1, link2, link3, MIDSTAR_CEN, s, x, y);
  // A second centre spoke is refused here, before any side is recorded.
  if (zrv2_link_kind(x) == MIDSTAR_CEN || zrv2_link_kind(y) == MIDSTAR_CEN) return -1;
  zrv2_code_scratch scratch;
  int code = -1;
  ZRV2_geometry* const axis = scratch.star_axis(zrv2_link_constraint(s));
  ZRV2_geometry* const moved = scratch.copy_of(zrv2_node_geometry(s->owner_node()));
  R c(nullptr, nullptr, nullptr, 1, 0.0, nullptr), dd(nullptr, nullptr, nullptr, 1, 0.0, nullptr);
  // If the axis, the moved copy or either contact is missing, code stays -1 and control still
  // reaches the recording of the sides.
  if (axis != nullptr && moved != nullptr && star_contact_record(x, scratch, c) &&
      star_contact_record(y, scratch, dd)) {
    R b0(moved, axis, nullptr, 1, 0.0, nullptr);
    // The offsets follow x and y, not the link numbers. With the star on link 3, x is link 2 and
    // adds 1058, while link 1 is y and adds 2116.
    int key = reference_pair_key(c.geometry_b->reference_kind(), dd.geometry_b->reference_kind());
    if (zrv2_link_positions_centre(this, x)) key += kCentreOffset1;
    if (zrv2_link_positions_centre(this, y)) key += kCentreOffset2;
    switch (key) {
      case reference_pair_key(kReferencePointLike, kReferencePointLike):
        code = zrv2_circle_code_centre_line_two_points(&c, &dd, &b0);
        break;
      case reference_pair_key(kReferencePointLike, kReferenceLineLike):
        code = zrv2_circle_code_centre_line_point_line(&c, &dd, &b0);
        break;
      case reference_pair_key(kReferenceLineLike, kReferencePointLike):
        code = zrv2_circle_code_centre_line_point_line(&dd, &c, &b0);
        break;
      case reference_pair_key(kReferenceLineLike, kReferenceLineLike):
        code = 0;
        break;
      case kCentreOffset1 + reference_pair_key(kReferencePointLike, kReferencePointLike):
      case kCentreOffset1 + reference_pair_key(kReferencePointLike, kReferenceLineLike):
      case kCentreOffset1 + reference_pair_key(kReferenceLineLike, kReferencePointLike):
      case kCentreOffset1 + reference_pair_key(kReferenceLineLike, kReferenceLineLike):
        code = zrv2_solution_code_with_midstar_centre(s, x, 0, code_valid);
        break;
      case kCentreOffset2 + reference_pair_key(kReferencePointLike, kReferencePointLike):
      case kCentreOffset2 + reference_pair_key(kReferencePointLike, kReferenceLineLike):
      case kCentreOffset2 + reference_pair_key(kReferenceLineLike, kReferencePointLike):
      case kCentreOffset2 + reference_pair_key(kReferenceLineLike, kReferenceLineLike):
        code = zrv2_solution_code_with_midstar_centre(s, y, 0, code_valid);
        break;
      // Reached when both x and y position the centre, or when a reference is neither point-like
      // nor a line.
      default:
        code = -1;
        break;
    }
  }
  record_star_sides(s, x, y);
  return code;
}

// Follows the same scheme as the midpoint-centre version, but the centre is tied to the star's
// third end instead of an axis, so the routines for a centre tied to a point apply and two line
// contacts get a routine of their own. The translating flag matters only when x or y positions the
// centre, because only the two-link code receives it.
int ZRV2_g_node::solution_code_three_with_midstar_end(ZRV2_h_node* link1, ZRV2_h_node* link2, ZRV2_h_node* link3,
                                                      int translating, int* code_valid) {
  if (link1 == nullptr || link2 == nullptr || link3 == nullptr) return -1;
  ZRV2_h_node *s, *x, *y;
  pick_star_links(link1, link2, link3, MIDSTAR_END, s, x, y);
  ZRV2_d_node* const ds = zrv2_link_constraint(s);
  if (ds == nullptr) return -1;
  zrv2_code_scratch scratch;
  int code = -1;
  ZRV2_geometry* const a = scratch.copy_of(zrv2_node_geometry(s->owner_node()));
  ZRV2_geometry* const third = zrv2_node_geometry(ds->get_star_third_end());
  R c(nullptr, nullptr, nullptr, 1, 0.0, nullptr), dd(nullptr, nullptr, nullptr, 1, 0.0, nullptr);
  if (a != nullptr && third != nullptr && star_contact_record(x, scratch, c) && star_contact_record(y, scratch, dd)) {
    R e(a, third, data_of(ds), 1, 0.0, nullptr);
    int key = reference_pair_key(c.geometry_b->reference_kind(), dd.geometry_b->reference_kind());
    if (zrv2_link_positions_centre(this, x)) key += kCentreOffset1;
    if (zrv2_link_positions_centre(this, y)) key += kCentreOffset2;
    switch (key) {
      case reference_pair_key(kReferencePointLike, kReferencePointLike):
        code = zrv2_circle_code_centre_two_points(&c, &dd, &e);
        break;
      case reference_pair_key(kReferencePointLike, kReferenceLineLike):
        code = zrv2_circle_code_centre_point_line(&c, &dd, &e);
        break;
      case reference_pair_key(kReferenceLineLike, kReferencePointLike):
        code = zrv2_circle_code_centre_point_line(&dd, &c, &e);
        break;
      case reference_pair_key(kReferenceLineLike, kReferenceLineLike):
        code = zrv2_circle_code_centre_two_lines(&c, &dd, &e);
        break;
      case kCentreOffset1 + reference_pair_key(kReferencePointLike, kReferencePointLike):
      case kCentreOffset1 + reference_pair_key(kReferencePointLike, kReferenceLineLike):
      case kCentreOffset1 + reference_pair_key(kReferenceLineLike, kReferencePointLike):
      case kCentreOffset1 + reference_pair_key(kReferenceLineLike, kReferenceLineLike):
        code = zrv2_solution_code_with_midstar_end(s, x, translating, code_valid);
        break;
      case kCentreOffset2 + reference_pair_key(kReferencePointLike, kReferencePointLike):
      case kCentreOffset2 + reference_pair_key(kReferencePointLike, kReferenceLineLike):
      case kCentreOffset2 + reference_pair_key(kReferenceLineLike, kReferencePointLike):
      case kCentreOffset2 + reference_pair_key(kReferenceLineLike, kReferenceLineLike):
        code = zrv2_solution_code_with_midstar_end(s, y, translating, code_valid);
        break;
      default:
        code = -1;
        break;
    }
  }
  record_star_sides(s, x, y);
  return code;
}

// Rates the link bound to the value against the other link, with the bound record always first.
// The records hold this node's own geometry, not a copy; the scratch store is needed only for a
// star axis.
int ZRV2_g_node::solution_code_with_parameter_value(ZRV2_h_node* bound, ZRV2_h_node* other, int* code_valid) {
  (void)code_valid;
  ZRV2_d_node* const db = zrv2_link_constraint(other);
  ZRV2_geometry* const own = geometry_object();
  ZRV2_geometry* const bound_partner = zrv2_node_geometry(zrv2_link_partner(bound));
  if (db == nullptr || zrv2_link_constraint(bound) == nullptr || own == nullptr || bound_partner == nullptr) return -1;
  zrv2_code_scratch scratch;
  R x = side_record(bound, own, bound_partner);
  // A centre spoke has no distance to read, so it is represented by its owner's geometry against
  // the star axis, without dimension data.
  if (db->kind == MIDSTAR_CEN) {
    ZRV2_geometry* const a = zrv2_node_geometry(other->owner_node());
    ZRV2_geometry* const axis = scratch.star_axis(db);
    if (a == nullptr || axis == nullptr) return -1;
    R y(a, axis, nullptr, 1, 0.0, nullptr);
    return zrv2_circle_code_parameter_value(&x, &y);
  }
  ZRV2_geometry* const reference = zrv2_node_geometry(star_reference(other));
  if (reference == nullptr) return -1;
  int kind = 0;
  double target = 0.0;
  // Without a target value there is nothing to compare, and the answer is 0 rather than -1.
  if (db->target_value(&kind, &target) == 0) return 0;
  R y = side_record(other, own, reference);
  // side_record leaves the value at 0, so the target has to be set before the classification reads
  // the record.
  y.value = target;
  return zrv2_circle_code_parameter_value(&x, &y);
}
