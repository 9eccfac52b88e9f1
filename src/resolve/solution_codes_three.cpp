// Solution codes of nodes governed by three or four end links, and the entries by which resolved
// sets and star sets ask for codes.
#include "geometry/dimensions/dimension_data.h"
#include "graph/geometry_predicates.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/star_spoke_pairs.h"
#include "resolve/resolve_record.h"
#include "resolve/solution_code_links.h"
#include "resolve/solution_codes.h"
#include "zrv/zrv_enums.h"

namespace {

// Maps the constraints on a node's governing links to a small integer code for choosing among its
// solutions. The set and star set entries pick a route from the state or circle flag, drop an
// EQUAL_RADIUS link where one is present on a circle route, and pass the remaining links to the
// shared one- and two-link functions or to the node's own methods. The star set entries hand their
// star set down that route, while the plain set entries pass null. Most failures give -1, but the
// four-link point code gives 0. Code here only ever clears code_valid, so a caller that reads it
// must set it beforehand.
constexpr std::uint32_t kCoincidentSenseFlags = 0x40000u | 0x80000u;

// Without a constraint or dimension data the half space reads as 0, so two such links compare as
// equal in the four-link code.
int half_space_of(ZRV2_h_node* link) {
  ZRV2_d_node* const d = zrv2_link_constraint(link);
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  return data != nullptr ? data->alignment_attribute(2) : 0;
}

bool carries_sense(ZRV2_d_node* d) {
  return d != nullptr && d->dimension_data() != nullptr && d->dimension_data()->test_flag(kCoincidentSenseFlags);
}

}  // namespace

// Accepts one distance, one angle and one concentric link in any order and gives code 0; a link
// without a constraint or another mix of classes gives -1.
int zrv2_solution_code_ellipse_three_links(ZRV2_g_node* node, ZRV2_h_node* link1, ZRV2_h_node* link2,
                                           ZRV2_h_node* link3, int* code_valid) {
  (void)node;
  ZRV2_h_node* const links[3] = {link1, link2, link3};
  int cls[3];
  for (int i = 0; i < 3; ++i) {
    if (zrv2_link_constraint(links[i]) == nullptr) return -1;
    cls[i] = zrv2_link_solution_class(links[i]);
  }
  // The key depends on the order of the classes, which is why all 3! = 6 orders are listed below
  // instead of sorting the links first.
  const int key = triple_key(cls[0], cls[1], cls[2]);
  switch (key) {
    case triple_key(kClassDistance, kClassAngle, kClassConcentric):
    case triple_key(kClassDistance, kClassConcentric, kClassAngle):
    case triple_key(kClassAngle, kClassDistance, kClassConcentric):
    case triple_key(kClassAngle, kClassConcentric, kClassDistance):
    case triple_key(kClassConcentric, kClassDistance, kClassAngle):
    case triple_key(kClassConcentric, kClassAngle, kClassDistance):
      // A distance measured to a curve node clears code_valid, yet the code returned is still 0,
      // so the caller has to look at both.
      for (int i = 0; i < 3; ++i)
        if (cls[i] == kClassDistance && zrv2_is_curve_node(zrv2_link_partner(links[i])) != 0 && code_valid != nullptr)
          *code_valid = 0;
      return 0;
    default:
      return -1;
  }
}

// Gives 17, 18, 33 or 34, or 0 when a link has no constraint or the links do not form matching
// pairs.
int zrv2_solution_code_point_four_links(ZRV2_h_node* link1, ZRV2_h_node* link2, ZRV2_h_node* link3,
                                        ZRV2_h_node* link4) {
  ZRV2_h_node* const links[4] = {link1, link2, link3, link4};
  for (ZRV2_h_node* l : links)
    if (zrv2_link_constraint(l) == nullptr) return 0;
  // The match fills this array in its own pairing order, so the half spaces are read from it and
  // not from the argument order.
  ZRV2_h_node* pairs[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!zrv2_match_star_spokes(links, pairs)) return 0;
  const int h1 = half_space_of(pairs[0]), h2 = half_space_of(pairs[1]);
  const int h3 = half_space_of(pairs[2]), h4 = half_space_of(pairs[3]);
  // The second pair picks 16 or 32 and the first adds 1 or 2. Half spaces 1, 2, 0, 0 give 16 + 2 =
  // 18.
  return (h3 == h4 ? 16 : 32) + (h1 == h2 ? 1 : 2);
}

// Writes at most one record and returns 1 when it did. The first constraint wins; the second is
// tried when the first carries no sense or has no record.
int zrv2_take_coincident_sense(ZRV2_d_node* d1, ZRV2_d_node* d2, ZRV2_resolve_record* r1, ZRV2_resolve_record* r2) {
  if (d1 == nullptr || d2 == nullptr || d1->kind != COINCIDENT || d2->kind != COINCIDENT) return 0;
  if (carries_sense(d1) && r1 != nullptr) {
    r1->help_point_flags = static_cast<std::uint32_t>(zrv2_d_node_sense(d1, 0));
    return 1;
  }
  if (carries_sense(d2) && r2 != nullptr) {
    r2->help_point_flags = static_cast<std::uint32_t>(zrv2_d_node_sense(d2, 0));
    return 1;
  }
  return 0;
}

int zrv2_solution_code_one_for_set(int state, ZRV2_h_node* link, int translating, int* code_valid) {
  if (state != 1 && state != 2) return -1;
  return zrv2_solution_code_one_link(link, translating, nullptr, code_valid);
}

// State 1 uses the plain two-link code. State 2 tries translation, then equal radius, and leaves
// the rest to the set node's circle code.
int zrv2_solution_code_two_for_set(int state, ZRV2_h_node* link1, ZRV2_h_node* link2, int translating,
                                   ZRV2_g_node* set_node, int* code_valid) {
  if (state == 1) return zrv2_solution_code_two_links(link1, link2, translating, nullptr, code_valid);
  if (state != 2) return -1;
  // Tested before the equal-radius cases, so a translating set keeps both links even when one is
  // EQUAL_RADIUS.
  if (translating != 0) return zrv2_solution_code_two_links(link1, link2, 1, nullptr, code_valid);
  if (zrv2_link_kind(link1) == EQUAL_RADIUS) return zrv2_solution_code_one_link(link2, 0, nullptr, code_valid);
  if (zrv2_link_kind(link2) == EQUAL_RADIUS) return zrv2_solution_code_one_link(link1, 0, nullptr, code_valid);
  if (set_node == nullptr) return -1;
  return set_node->solution_code_circle_two_links(link1, link2, nullptr, code_valid);
}

int zrv2_solution_code_three_for_set(int state, ZRV2_h_node* link1, ZRV2_h_node* link2, ZRV2_h_node* link3,
                                     ZRV2_g_node* set_node, int* code_valid) {
  if (state == 2) {
    if (set_node == nullptr) return -1;
    return set_node->solution_code_circle_three_links(link1, link2, link3, nullptr, 1, code_valid);
  }
  // Another state: only a POINT member has a three-link code of its own.
  ZRV2_g_node* const owner = link1 != nullptr ? link1->owner_node() : nullptr;
  // A null link1 leaves owner null, so this test also covers the call through link1 below.
  if (owner == nullptr || owner->kind() != kGKindPoint || link2 == nullptr || link3 == nullptr) return -1;
  return link1->three_link_solution_code(link2, link3, code_valid);
}

int zrv2_star_set_solution_code_one(ZRV2_star_set_base* star_set, ZRV2_h_node* link, int* code_valid) {
  return zrv2_solution_code_one_link(link, 0, star_set, code_valid);
}

int zrv2_star_set_solution_code_two(ZRV2_star_set_base* star_set, ZRV2_g_node* node, ZRV2_h_node* link1,
                                    ZRV2_h_node* link2, int circle_flag, int* code_valid) {
  // The node is not read on this route and may be null when circle_flag is 0.
  if (circle_flag == 0) return zrv2_solution_code_two_links(link1, link2, 0, star_set, code_valid);
  if (zrv2_link_kind(link1) == EQUAL_RADIUS) return zrv2_solution_code_one_link(link2, 0, star_set, code_valid);
  if (zrv2_link_kind(link2) == EQUAL_RADIUS) return zrv2_solution_code_one_link(link1, 0, star_set, code_valid);
  if (node == nullptr) return -1;
  return node->solution_code_circle_two_links(link1, link2, star_set, code_valid);
}

int zrv2_star_set_solution_code_three(ZRV2_star_set_base* star_set, ZRV2_g_node* node, ZRV2_h_node* link1,
                                      ZRV2_h_node* link2, ZRV2_h_node* link3, int* code_valid) {
  // Only the first EQUAL_RADIUS link is dropped, and the other two keep their order. A second one
  // goes on to the two-link code.
  if (zrv2_link_kind(link1) == EQUAL_RADIUS) return zrv2_solution_code_two_links(link2, link3, 0, star_set, code_valid);
  if (zrv2_link_kind(link2) == EQUAL_RADIUS) return zrv2_solution_code_two_links(link1, link3, 0, star_set, code_valid);
  if (zrv2_link_kind(link3) == EQUAL_RADIUS) return zrv2_solution_code_two_links(link1, link2, 0, star_set, code_valid);
  if (node == nullptr) return -1;
  return node->solution_code_circle_three_links(link1, link2, link3, star_set, 1, code_valid);
}
