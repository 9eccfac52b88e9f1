#pragma once
// Zero diamonds: two lines L1 and L2 and two corners A and B (points or circles) joined by four
// constraints of one kind, (L1, A), (L2, A), (L2, B) and (L1, B), all COINCIDENT or all TANGENT.
// Two distinct lines cannot pass through two distinct points, so either the lines are one line or
// the corners are one geometry. The finder collects such diamonds from pairs of links of one line,
// orders them by the evidence at hand, and resolves each: an internal IDENTICAL for the pair that
// must coincide and two of the four constraints PRUNED, or NOT_RESOLVABLE on a diamond whose
// evidence contradicts itself. The work record lives on the stack of one rule call.

#include <cstdint>
#include <vector>

#include "foundation/containers/flat_index.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/heap.h"

class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_h_node;
class ZRV2_manager_globals;
class ZRV2_node_list;
class ZRV2_resolve_record;
class ZRV2_flag;

// Two end links of one line whose far ends are of one kind and not in one class; `first` is the
// link whose far end has the smaller class number.
struct zrv2_link_pair {
  ZRV2_h_node* first = nullptr;
  ZRV2_h_node* second = nullptr;
};

// True when pair_b's triple (first far end's class, second far end's class, owning line's class)
// is strictly smaller than pair_a's, comparing lexicographically as signed integers.
bool zrv2_compare_link_pair_triples(const zrv2_link_pair* pair_a, const zrv2_link_pair* pair_b);

// Heap entry carrying one link pair; the key is not read.
class ZRV2_triple_heap_object : public ZRV2_heap_object {
 public:
  ZRV2_triple_heap_object(zrv2_link_pair* pair, void** context_word)
      : ZRV2_heap_object(pair, 0.0), context(context_word) {}
  zrv2_link_pair* pair() const { return static_cast<zrv2_link_pair*>(payload); }
  void** context;  // the word holding the work record's address
};

// The triple comparison applied to two heap entries: a stays below b while b's triple is smaller.
bool zrv2_compare_triple_heap_objects(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object* b_again,
                                      ZRV2_heap* heap);

// Binary heap of link pairs popping in ascending triple order.
class ZRV2_triple_heap : public ZRV2_heap {
 public:
  explicit ZRV2_triple_heap(ZRV2_heap_compare_f compare_function) : ZRV2_heap(compare_function) {}
  ~ZRV2_triple_heap() override;
  bool compare_entries(ZRV2_heap_object* a, ZRV2_heap_object* b) override { return compare(a, b, b, this); }
};

class ZRV2_zero_diamond_finder {
 public:
  // Both marks come from the context's pool; the four diamond stacks start empty.
  explicit ZRV2_zero_diamond_finder(ZRV2_manager_globals* context);
  ~ZRV2_zero_diamond_finder();
  ZRV2_zero_diamond_finder(const ZRV2_zero_diamond_finder&) = delete;
  ZRV2_zero_diamond_finder& operator=(const ZRV2_zero_diamond_finder&) = delete;

  // The zero-diamond pass: collect, sort, find, order, resolve. Answers the diamonds resolved (0
  // after an abort request).
  int resolve_zero_diamonds(ZRV2_g_node_list* unknown, ZRV2_d_node_list* kit_list);
  void collect_link_pairs(ZRV2_g_node_list* unknown);
  // Counting (k, t given) or filling (both null) for one node: only the links whose far end can
  // close a diamond (see note_line_reach) count or give pairs.
  void collect_line_link_pairs(ZRV2_g_node* node, ZRV2_flag& mark, int* k, int* t);
  // Notes, for the far ends of the line's COINCIDENT and TANGENT links, which lines they reach: a
  // pair closes a diamond only when both its far ends' classes lie on a second line as well, so
  // a line carrying m links to points on nothing else gives none of its m (m - 1) / 2 pairs.
  void note_line_reach(ZRV2_g_node* node, ZRV2_flag& mark);
  // which = 1 the COINCIDENT array, 0 the TANGENT array.
  void sort_link_pairs(int which);
  int find_zero_diamonds(int which);
  // Anchored or crossing diamonds first; answers 0 when an abort request stopped it.
  int order_zero_diamonds();
  int resolve_ordered_diamonds(ZRV2_d_node_list* kit_list);
  // 1 with a verdict (0, ZRV_ZD_LINES or ZRV_ZD_POINTS) or 0 for no decision; a contradiction fills
  // `chain` with the links that prove it.
  int analyse_zero_diamond(ZRV2_g_node* l1, ZRV2_g_node* a, ZRV2_g_node* l2, ZRV2_g_node* b, ZRV2_h_node* s1,
                           int* verdict, ZRV2_stack<ZRV2_h_node>& chain);
  // ZRV_ZD_POINTS when the lines meet at more than 45 degrees, else ZRV_ZD_LINES.
  int default_zero_diamond_choice(ZRV2_g_node* l1, ZRV2_g_node* l2);
  // 0 when a representative is missing; else 1 with the application's (or the default) choice.
  int ask_zero_diamond_choice(ZRV2_g_node* l1, ZRV2_g_node* a, ZRV2_g_node* l2, ZRV2_g_node* b, int* verdict);
  int lines_separated_by_distance(ZRV2_g_node* l1, ZRV2_g_node* l2);
  // Marks the node anchored (when it has a metric anchor) and visited; answers whether it is anchored.
  bool mark_anchored(ZRV2_g_node* node);

  // The diamond stacks; index i of the four is diamond i (0 the top).
  ZRV2_stack<ZRV2_h_node>& stack(int i) { return stacks_[i]; }
  int coincident_pair_count() const { return pair_count_[1]; }
  int tangent_pair_count() const { return pair_count_[0]; }
  const zrv2_link_pair* pairs(int which) const { return pairs_[which]; }

 private:
  // collect_link_pairs; with `only_possible`, a kind whose far ends cannot close any diamond (see
  // may_close_diamond) gets no pairs at all.
  void collect_pairs(ZRV2_g_node_list* unknown, bool only_possible);
  // Notes that a link of kind index w from a line of class `line` reaches the corner class `corner`.
  void note_corner_line(int w, std::int32_t corner, std::int32_t line);
  // False when no two corner classes lie on the same two line classes: the two pairs of a diamond
  // come from two line classes and have their corners in the same two classes, so the kind then has
  // none. True whenever a line class is not its links' owners' class (numbers not yet brought up to
  // date, or lines without a class), since the diamond search reads the owners'.
  bool may_close_diamond(int w);
  void free_pairs();
  void push_diamond(ZRV2_h_node* s1, ZRV2_h_node* s2, ZRV2_h_node* s3, ZRV2_h_node* s4);

  ZRV2_manager_globals* context_;
  // Index 1 COINCIDENT, 0 TANGENT: counts, arrays (owned) and capacities.
  int pair_count_[2] = {0, 0};
  zrv2_link_pair* pairs_[2] = {nullptr, nullptr};
  int pair_capacity_[2] = {0, 0};
  // Per kind (index as above), per far-end identity class: the first line class it was seen on and
  // whether it lies on a second one.
  struct line_reach {
    std::int32_t first_line = 0;
    bool several = false;
  };
  ZRV2_flat_index<std::int32_t, line_reach> reach_[2];
  // Per kind, per corner class: the first two line classes of the owners of the links reaching it,
  // and whether there are more (or a line without a class, which stands for any).
  struct corner_lines {
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool many = false;
  };
  ZRV2_flat_index<std::int32_t, corner_lines> corner_lines_[2];
  std::vector<std::int32_t> corners_[2];                   // the corner classes noted, in first-noted order
  ZRV2_flat_index<std::uint64_t, std::int32_t> line_pairs_;  // two line classes -> a corner on both
  bool mixed_lines_ = false;  // a link noted whose owner's class is not its line's, or a line without one
  ZRV2_auto_reset_flag anchored_;  // identity groups of nodes with a metric anchor
  ZRV2_auto_reset_flag visited_;   // identity groups whose anchoring was examined
  ZRV2_stack<ZRV2_h_node> stacks_[4];
};

// True when fixed geometry or a plain distance holds the node in place metrically.
int zrv2_has_metric_anchor(ZRV2_g_node* node);
// Temporary ANGLE constraints between the first fixed line of `fixed_list` that has constraints and
// every later fixed line that is neither parallel nor perpendicular to it.
void zrv2_add_fixed_line_angles(ZRV2_node_list* fixed_list, ZRV2_d_node_list* temp_list);
// Stores the pairs of `links` (read from the top) into array[count..capacity).
void zrv2_store_link_pairs(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links, zrv2_link_pair* array, int* count,
                           int capacity);

// ---- Resolving helpers ----
ZRV2_g_node* zrv2_zero_diamond_line(ZRV2_g_node* l, ZRV2_g_node* other_line, ZRV2_g_node* a, ZRV2_g_node* b);
int zrv2_link_is_inert(ZRV2_h_node* link);
int zrv2_corner_on_fixed_lines(ZRV2_h_node* line_side, ZRV2_h_node* corner_side);
int zrv2_is_marked_fixed(ZRV2_g_node* node);
int zrv2_tangent_diamond_sides(ZRV2_h_node* s1, ZRV2_h_node* s2, ZRV2_h_node* s3, ZRV2_h_node* s4);
// The two described tangencies per circle: 2 when the lines are the two outer common tangents of the
// circles, 1 for a plain diamond, 0 when the positions say nothing.
int zrv2_diamond_tangent_side_test(ZRV2_resolve_record* a1, ZRV2_resolve_record* a2, ZRV2_resolve_record* b2,
                                   ZRV2_resolve_record* b1);
int zrv2_find_implied_angle_chain(ZRV2_g_node* from, ZRV2_g_node* to, ZRV2_stack<ZRV2_h_node>* chain, int* valued);

// ---- Line tests ----
int zrv2_line_angle_through_symmetry(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_stack<ZRV2_h_node>& chain, int* valued);
int zrv2_lines_same_symmetry_axis(ZRV2_g_node* l1, ZRV2_g_node* l2);
int zrv2_line_references_cross(ZRV2_g_node* l1, ZRV2_g_node* l2);
int zrv2_two_fixed_points_on_line(ZRV2_g_node* l, struct ZRV2_vector_2d* p1, struct ZRV2_vector_2d* p2,
                                  ZRV2_g_node** n1, ZRV2_g_node** n2);
int zrv2_line_crosses_parallel_at_distance(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* a, ZRV2_g_node* b);
int zrv2_line_through_point_off_line(ZRV2_g_node* l1, ZRV2_g_node* l2);
int zrv2_line_crosses_perpendicular_distance(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* a, ZRV2_g_node* b);
int zrv2_chained_directions_cross(ZRV2_g_node* l1, ZRV2_g_node* l2);
int zrv2_line_crosses_by_mirror_distances(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* a, ZRV2_g_node* b);
int zrv2_line_crosses_by_symmetric_distance(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* a, ZRV2_g_node* b);
int zrv2_symmetric_distance_through_point(ZRV2_g_node* g, ZRV2_g_node* axis);
class ZRV2_d_node* zrv2_plain_distance_between(ZRV2_g_node* x, ZRV2_g_node* y);
int zrv2_line_crosses_fixed_direction_distances(ZRV2_g_node* l1, ZRV2_g_node* l2);
int zrv2_line_crosses_coincident_grid(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* a, ZRV2_g_node* b);
int zrv2_placed_lines_parallel(ZRV2_g_node* l1, ZRV2_g_node* l2);
int zrv2_lines_tangent_to_concentric_circles(ZRV2_g_node* l1, ZRV2_g_node* l2);
int zrv2_lines_split_by_fixed_point(ZRV2_g_node* l1, ZRV2_g_node* l2);
int zrv2_corners_mirrored_about_line_axis(ZRV2_g_node* l1, ZRV2_g_node* a, ZRV2_g_node* l2, ZRV2_g_node* b);
int zrv2_mirror_partner_on_line(ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* x, ZRV2_g_node* y);
int zrv2_same_side_of_axis(ZRV2_g_node* y, ZRV2_g_node* axis, ZRV2_g_node* partner);

// ---- Corners that cannot coincide ----
// True when the graph and fixed geometry keep A and B apart; `chain` (may be null) receives the
// links that prove it.
int zrv2_corners_apart(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* l1, ZRV2_g_node* l2,
                       ZRV2_stack<ZRV2_h_node>* chain);
int zrv2_lines_distinct_parallel(ZRV2_g_node* x, ZRV2_g_node* y);
