// The implied-angles rule: zero diamonds decided by implied angles, fixed geometry and distances,
// then circles through common geometry. While the rule runs, the fixed geometry leads the unknown
// list (each group in its former order) and temporary ANGLE constraints between fixed lines that
// certainly cross serve the implied-angle search; both are undone before the rule returns, so the
// list keeps the order the rest of the evaluation gave it.

#include "prune/zero_diamond_finder.h"

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/solve_state.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "geometry/queries/owner_queries.h"
#include "graph/find_path.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/heap_pop_order.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "profile/hxb_provider.h"
#include "prune/circles_through_common_geometry.h"
#include "prune/constraint_link_record.h"
#include "prune/over_definition_rules.h"
#include "resolve/configuration_queries.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

using zrv2_kinds::is_set_kind;
using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
// Geometry kind none of the internal kinds and fixity fixed.
bool is_fixed_public(const ZRV2_g_node* g) {
  return g != nullptr && !zrv2_is_internal_kind(g->kind()) && g->fixity == kFixityFixed;
}
// One class: the first node's number positive and equal to the second's.
bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}
// The far ends a diamond can have at its corners.
bool corner_kind(const ZRV2_g_node* g) {
  return g != nullptr &&
         (g->kind() == kGKindPoint || g->kind() == kGKindCircle || g->kind() == kGKindFixedRadiusCircle);
}
ZRV2_g_node* owner_of(ZRV2_h_node* link) { return link != nullptr ? link->owner_node() : nullptr; }
using zrv2_node_reads::fixed_of;

double linear_of(const ZRV2_manager_globals* c) { return zrv2_linear_resolution(c); }
double angular_of(const ZRV2_manager_globals* c) { return zrv2_angular_resolution(c); }

V line_direction_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? zrv2_config::line_dir(geometry) : V();
}
V reference_point_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? zrv2_config::ref(geometry) : V();
}

// Every node of a list, from its head; the next node is read before the call.
template <class F>
void each_node(ZRV2_node_list* list, F&& f) {
  // The list is circular, so the end is recognised by the last node, which is read before the walk
  // starts. The callback may unlink the node it is given: moving B out of A, B, C still continues
  // at C, which was read beforehand. It must not unlink the following node or, earlier than its
  // turn, the last one. Nodes appended during the walk are not visited.
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  ZRV2_node* const last = node->prev;
  while (node != nullptr) {
    ZRV2_node* const next = node->next;
    const bool done = node == last;
    f(static_cast<ZRV2_g_node*>(node));
    if (done) break;
    node = next;
  }
}

// Kinds that never take part in the temporary angles nor move to the front.
bool is_plain_geometry_kind(int k) {
  return k != kGKindScalableSet && k != kGKindUniScalableSet && k != kGKindSet && !zrv2_is_internal_kind(k);
}

// Status NOT_RESOLVABLE (internal, second argument 0).
void mark_not_resolvable(ZRV2_node* n) {
  if (n != nullptr) n->set_status(NOT_RESOLVABLE, 0);
}

// The context of the dimension system owning `list` (null for a list outside a system).
ZRV2_idimension_system* system_of(ZRV2_d_node_list* list) { return list != nullptr ? list->owner : nullptr; }

// Puts the nodes of a list back in the order they had when the guard was made. The rule lends the
// order out (fixed geometry to the front, so that the walks meet it first) and gives it back.
class ListOrderGuard {
 public:
  explicit ListOrderGuard(ZRV2_node_list* list) : list_(list) {
    // Records the order by walking the circle once from the head. The guard has to be made before
    // the first node is moved, because the order found here is the one that is restored.
    if (list_ == nullptr || list_->head == nullptr) return;
    ZRV2_node* n = list_->head;
    do {
      order_.push(n);
      n = n->next;
    } while (n != list_->head && n != nullptr);
  }
  ~ListOrderGuard() {
    // order_ holds the list's first node deepest: oldest entry last in index order.
    for (std::size_t i = order_.count(); i-- > 0;) {
      ZRV2_node* const n = order_.at(i);
      // Moving the nodes to the back one after another, first node first, rebuilds the order: from
      // C, A, B with a recorded order A, B, C, the three moves end in A, B, C. Nodes that have
      // since gone to another list stay there, and nodes that joined later end up in front, as
      // they are never moved.
      if (n->owner_list == list_ && n->is_linked()) n->move_to_back();
    }
  }
  ListOrderGuard(const ListOrderGuard&) = delete;
  ListOrderGuard& operator=(const ListOrderGuard&) = delete;

 private:
  ZRV2_node_list* list_;
  ZRV2_stack<ZRV2_node> order_;
};

}  // namespace

// ---- Triples and their heap ----

namespace {

// A pair's sort triple: the first and second far ends' classes and the owning line's class.
void link_pair_triple(const zrv2_link_pair* p, std::int32_t out[3]) {
  ZRV2_g_node* const f1 = far_node(p->first);
  ZRV2_g_node* const f2 = far_node(p->second);
  ZRV2_g_node* const line = owner_of(p->first);
  out[0] = f1 != nullptr ? f1->identity_class : 0;
  out[1] = f2 != nullptr ? f2->identity_class : 0;
  out[2] = line != nullptr ? line->identity_class : 0;
}

// True when b's triple is strictly smaller than a's.
bool triple_below(const std::int32_t a[3], const std::int32_t b[3]) {
  // The question is about b, not a, and the first differing number decides. For a = (2, 7, 4) and
  // b = (2, 5, 9) the 2s tie and 5 is below 7, so the answer is true, and the third number is not
  // looked at. Equal triples give false.
  for (int i = 0; i < 3; ++i) {
    if (b[i] < a[i]) return true;
    if (b[i] > a[i]) return false;
  }
  return false;
}

// A heap entry holding its pair's triple, read once when the entry is made: a line with m links
// of one kind gives m (m - 1) / 2 pairs, and a heap sort asks about two comparisons per level.
struct keyed_link_pair : ZRV2_heap_object {
  std::int32_t triple[3] = {0, 0, 0};
};

bool compare_keyed_link_pairs(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  // The casts are unchecked, so both objects must be keyed_link_pair entries. A heap whose entries
  // carry plain pairs as payload needs zrv2_compare_triple_heap_objects instead.
  return triple_below(static_cast<keyed_link_pair*>(a)->triple, static_cast<keyed_link_pair*>(b)->triple);
}

}  // namespace

bool zrv2_compare_link_pair_triples(const zrv2_link_pair* pair_a, const zrv2_link_pair* pair_b) {
  std::int32_t a[3];
  std::int32_t b[3];
  link_pair_triple(pair_a, a);
  link_pair_triple(pair_b, b);
  return triple_below(a, b);
}

bool zrv2_compare_triple_heap_objects(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object* /*b_again*/,
                                      ZRV2_heap* /*heap*/) {
  return zrv2_compare_link_pair_triples(static_cast<zrv2_link_pair*>(a->payload),
                                        static_cast<zrv2_link_pair*>(b->payload));
}

ZRV2_triple_heap::~ZRV2_triple_heap() = default;

// ---- Metric anchors ----

int zrv2_has_metric_anchor(ZRV2_g_node* node) {
  // A node is anchored when something near it carries a size: it is fixed, it has a distance of
  // its own, it lies on a round geometry, or it lies on a line that has a distance. The search
  // goes no further than that one line, so a distance two coincidences away does not count.
  if (node == nullptr) return 0;
  if (fixed_of(node) != nullptr) return 1;
  ZRV2_stack<ZRV2_h_node> links;
  node->collect_constraints_of_kinds(COINCIDENT, DISTANCE, links);
  ZRV2_stack<ZRV2_h_node> line_links;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    ZRV2_g_node* const far = far_node(links.at(i));
    if (d == nullptr) continue;
    if (d->kind == DISTANCE) {
      // A member of an equal distance only ties its length to others and gives no length of its
      // own, so it does not anchor the node. The loop goes on to the next link.
      if (!zrv2_is_equal_distance_member(d)) return 1;
      continue;
    }
    if (d->kind != COINCIDENT || far == nullptr) continue;
    const int k = far->kind();
    if (k == kGKindCircle || k == kGKindEllipse || k == kGKindFixedRadiusCircle) return 1;
    if (k == kGKindLine) {
      line_links.clear();
      far->collect_constraints_of_kind(DISTANCE, line_links);
      for (std::size_t j = 0; j < line_links.count(); ++j)
        if (!zrv2_is_equal_distance_member(constraint_of(line_links.at(j)))) return 1;
    }
  }
  return 0;
}

// ---- Work record ----

ZRV2_zero_diamond_finder::ZRV2_zero_diamond_finder(ZRV2_manager_globals* context)
    : context_(context),
      anchored_(context != nullptr ? &context->flag_pool : nullptr),
      visited_(context != nullptr ? &context->flag_pool : nullptr) {}

ZRV2_zero_diamond_finder::~ZRV2_zero_diamond_finder() { free_pairs(); }

void ZRV2_zero_diamond_finder::free_pairs() {
  // Pointers and counts are reset along with the memory. resolve_zero_diamonds frees the pairs
  // early and the destructor calls this again, when deleting a null pointer does nothing.
  for (int w = 0; w < 2; ++w) {
    delete[] pairs_[w];
    pairs_[w] = nullptr;
    pair_count_[w] = 0;
    pair_capacity_[w] = 0;
  }
}

bool ZRV2_zero_diamond_finder::mark_anchored(ZRV2_g_node* node) {
  if (node == nullptr) return false;
  // Two marks cache the answer: visited says that the node was tested, anchored that the test
  // succeeded. Both cover the identity group, so one test serves its nodes. The answer is kept
  // while the finder lives and does not follow constraints that are added or released later.
  if (!visited_.is_marked(node)) {
    if (zrv2_has_metric_anchor(node) != 0) node->mark_identity_group(anchored_, nullptr, nullptr);
    node->mark_identity_group(visited_, nullptr, nullptr);
  }
  return anchored_.is_marked(node);
}

void ZRV2_zero_diamond_finder::push_diamond(ZRV2_h_node* s1, ZRV2_h_node* s2, ZRV2_h_node* s3, ZRV2_h_node* s4) {
  // The four stacks are kept in step, so one index describes one diamond. The links go round the
  // loop: L1 to A, A to L2, L2 to B and B to L1, each owned by the node it starts from. Later code
  // finds lines and corners purely from these positions.
  stacks_[0].push(s1);
  stacks_[1].push(s2);
  stacks_[2].push(s3);
  stacks_[3].push(s4);
}

// ---- Pair collection ----

void zrv2_store_link_pairs(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& links, zrv2_link_pair* array, int* count,
                           int capacity) {
  // Turns the links of one line into pairs of corners. Nothing is stored with a capacity of zero,
  // which is how a kind that cannot close a diamond is left out.
  if (capacity <= 0 || array == nullptr || count == nullptr) return;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const fi = far_node(links.at(i));
    if (!corner_kind(fi)) continue;
    for (std::size_t j = i + 1; j < links.count(); ++j) {
      ZRV2_g_node* const fj = far_node(links.at(j));
      if (!corner_kind(fj)) continue;
      // The two corners must be different and of one kind, since a diamond may end in joining
      // them. A point and a circle make no pair, nor do a circle and a fixed-radius circle.
      if (one_class(fi, fj) || fi->kind() != fj->kind()) continue;
      if (*count >= capacity) return;
      zrv2_link_pair& p = array[*count];
      // The link to the smaller class goes first, so different lines describe the same two corners
      // in the same way: far ends 9 and 4 are stored as 4, 9 whichever was met first.
      // find_zero_diamonds compares first with first and second with second and would miss
      // diamonds without this.
      if (fi->identity_class < fj->identity_class) {
        p.first = links.at(i);
        p.second = links.at(j);
      } else {
        p.first = links.at(j);
        p.second = links.at(i);
      }
      ++*count;
    }
  }
}

void ZRV2_zero_diamond_finder::note_line_reach(ZRV2_g_node* node, ZRV2_flag& mark) {
  if (node == nullptr || mark.is_marked(node) || node->kind() != kGKindLine) return;
  // The collected links are taken to stand for the line's identity group, so the group is marked
  // and its other nodes are skipped. Otherwise one class would be read once for each of its nodes.
  node->mark_identity_group(mark, nullptr, nullptr);
  const std::int32_t line = node->identity_class;
  for (int w = 0; w < 2; ++w) {
    ZRV2_stack<ZRV2_h_node> links;
    node->collect_constraints_of_kind(w == 1 ? COINCIDENT : TANGENT, links);
    for (std::size_t i = 0; i < links.count(); ++i) {
      ZRV2_g_node* const far = far_node(links.at(i));
      // Far ends without a class never match another pair's, so they close no diamond.
      if (!corner_kind(far) || far->identity_class <= 0) continue;
      // The diamond test of may_close_diamond reads the line's class for every owner of its links.
      ZRV2_g_node* const owner = owner_of(links.at(i));
      if (line <= 0 || owner == nullptr || owner->identity_class != line) mixed_lines_ = true;
      note_corner_line(w, far->identity_class, line);
      const line_reach* const seen = reach_[w].find(far->identity_class);
      if (seen == nullptr) {
        reach_[w].assign(far->identity_class, line_reach{line, false});
      } else if (!seen->several && (seen->first_line != line || line <= 0)) {
        // Lines without a class are each a class of their own.
        reach_[w].assign(far->identity_class, line_reach{seen->first_line, true});
      }
    }
  }
}

void ZRV2_zero_diamond_finder::note_corner_line(int w, std::int32_t corner, std::int32_t line) {
  const corner_lines* const seen = corner_lines_[w].find(corner);
  if (seen == nullptr) {
    corners_[w].push_back(corner);
    corner_lines_[w].assign(corner, corner_lines{line, 0, line <= 0});
    return;
  }
  if (seen->many || line == seen->first || line == seen->second) return;
  corner_lines next = *seen;
  if (line <= 0 || next.second != 0) next.many = true;
  else next.second = line;
  corner_lines_[w].assign(corner, next);
}

bool ZRV2_zero_diamond_finder::may_close_diamond(int w) {
  // False has to be a proof that no diamond exists, while true may simply mean not known. Lines
  // without a usable class therefore end the test at once, before any entry with such a line is
  // read.
  if (mixed_lines_) return true;
  line_pairs_.clear();
  for (const std::int32_t corner : corners_[w]) {
    const corner_lines* const lines = corner_lines_[w].find(corner);
    if (lines == nullptr || lines->second == 0) continue;  // on one line class: in no diamond
    if (lines->many) return true;
    const auto low = static_cast<std::uint32_t>(lines->first < lines->second ? lines->first : lines->second);
    const auto high = static_cast<std::uint32_t>(lines->first < lines->second ? lines->second : lines->first);
    const std::uint64_t key = (static_cast<std::uint64_t>(low) << 32) | high;
    if (line_pairs_.find(key) != nullptr) return true;
    line_pairs_.assign(key, corner);
  }
  return false;
}

void ZRV2_zero_diamond_finder::collect_line_link_pairs(ZRV2_g_node* node, ZRV2_flag& mark, int* k, int* t) {
  // Works in two modes. With both counters given it only adds up the links that qualify, and
  // without them it stores their pairs. Both modes use the same filter, so the arrays sized from
  // the count are large enough for the pairs stored afterwards.
  if (node == nullptr || mark.is_marked(node) || node->kind() != kGKindLine) return;
  node->mark_identity_group(mark, nullptr, nullptr);
  ZRV2_stack<ZRV2_h_node> coincident;
  ZRV2_stack<ZRV2_h_node> tangent;
  // The links in the order the line gives them, less those whose far end lies on no other line.
  auto collect = [&](int kind, int w, ZRV2_stack<ZRV2_h_node>& out) {
    ZRV2_stack<ZRV2_h_node> links;
    node->collect_constraints_of_kind(kind, links);
    for (std::size_t i = 0; i < links.count(); ++i) {
      ZRV2_g_node* const far = far_node(links.at(i));
      if (!corner_kind(far) || far->identity_class <= 0) continue;
      const line_reach* const found = reach_[w].find(far->identity_class);
      // A corner seen on a single line cannot be part of a diamond. Dropping its link here saves
      // work quadratically: 10 links would give 45 pairs, the 3 that remain give 3.
      if (found != nullptr && found->several) out.push(links.at(i));
    }
  };
  collect(COINCIDENT, 1, coincident);
  collect(TANGENT, 0, tangent);
  if (k != nullptr && t != nullptr) {
    *k += static_cast<int>(coincident.count());
    *t += static_cast<int>(tangent.count());
    return;
  }
  zrv2_store_link_pairs(node, coincident, pairs_[1], &pair_count_[1], pair_capacity_[1]);
  zrv2_store_link_pairs(node, tangent, pairs_[0], &pair_count_[0], pair_capacity_[0]);
}

void ZRV2_zero_diamond_finder::collect_link_pairs(ZRV2_g_node_list* unknown) { collect_pairs(unknown, false); }

void ZRV2_zero_diamond_finder::collect_pairs(ZRV2_g_node_list* unknown, bool only_possible) {
  // Three passes over the lines build the pairs: the first notes which lines each corner is on,
  // the second counts, the third fills the arrays. The order is fixed, because the filter of the
  // later passes reads what the first one noted, and the third needs the capacity found by the
  // second.
  if (unknown == nullptr || context_ == nullptr) return;
  ZRV2_flag mark(&context_->flag_pool);
  long totals[2] = {0, 0};
  // Over every line of the list, set members included; each pass clears the mark after it.
  auto each_line = [&](auto&& step) {
    each_node(unknown, [&](ZRV2_g_node* g) {
      if (is_set_kind(g->kind())) {
        // Sets are opened one level deep. A set inside a set is handed to the step itself, which
        // ignores it because it is not a line.
        each_node(g->member_list(), [&](ZRV2_g_node* m) { step(m); });
      } else {
        step(g);
      }
    });
    // Without this the next pass would find the lines still marked and skip them, leaving the
    // counts at zero.
    unknown->clear_flag(&mark);
  };
  for (auto& reach : reach_) reach.clear();
  mixed_lines_ = false;
  for (int w = 0; w < 2; ++w) {
    corner_lines_[w].clear();
    corners_[w].clear();
  }
  each_line([&](ZRV2_g_node* g) { note_line_reach(g, mark); });
  // A grid of lines through points gives every line class many pairs and no diamond: when neither
  // kind can close one, the pairs are not made (nor sorted and searched).
  const bool possible[2] = {!only_possible || may_close_diamond(0), !only_possible || may_close_diamond(1)};
  if (!possible[0] && !possible[1]) {
    free_pairs();
    for (auto& reach : reach_) reach.clear();
    mark.release();
    return;
  }
  each_line([&](ZRV2_g_node* g) {
    int k = 0;
    int t = 0;
    collect_line_link_pairs(g, mark, &k, &t);
    // The number of ways to pick two of k links: 4 links give 4 * 3 / 2 = 6 pairs. It is an upper
    // bound, as pairs of one class or of mixed kinds are later left out. The product is formed in
    // long before it is halved.
    totals[1] += static_cast<long>(k) * (k - 1) / 2;
    totals[0] += static_cast<long>(t) * (t - 1) / 2;
  });
  for (int w = 0; w < 2; ++w) {
    // A kind that cannot close a diamond gets capacity zero. Its links are still gathered in the
    // last pass, but no pair is stored.
    if (!possible[w]) totals[w] = 0;
    pair_capacity_[w] = static_cast<int>(totals[w]);
    pair_count_[w] = 0;
    pairs_[w] = new zrv2_link_pair[static_cast<std::size_t>(totals[w]) + 1];
  }
  each_line([&](ZRV2_g_node* g) { collect_line_link_pairs(g, mark, nullptr, nullptr); });
  for (auto& reach : reach_) reach.clear();
  mark.release();
}

void ZRV2_zero_diamond_finder::sort_link_pairs(int which) {
  // Brings pairs with the same two corners next to each other, with the line's class as the last
  // key. find_zero_diamonds relies on this grouping, so the sort must run before it for the same
  // kind.
  const int w = which != 0 ? 1 : 0;
  const int n = pair_count_[w];
  if (n <= 0 || context_ == nullptr) return;
  // The entries answer the triple comparison from keys read once; the heap order is the one the
  // comparison of the pairs themselves gives. The heap never owns them: one array holds them all.
  std::vector<keyed_link_pair> entries(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    keyed_link_pair& e = entries[static_cast<std::size_t>(i)];
    // Each entry points into the unsorted array, and the pops copy the pairs out through that
    // pointer. The old array may therefore be deleted only after the last pop.
    e.payload = &pairs_[w][i];
    link_pair_triple(&pairs_[w][i], e.triple);
  }
  auto* const sorted = new zrv2_link_pair[static_cast<std::size_t>(n) + 1];
  int out = 0;
  // The heap's pops on a plain array (the same order, ties included).
  std::vector<keyed_link_pair*> slots(static_cast<std::size_t>(n) + 1);
  zrv2_heap_pop_order(
      entries.data(), n, slots.data(),
      [](keyed_link_pair* a, keyed_link_pair* b) { return compare_keyed_link_pairs(a, b, b, nullptr); },
      [&](keyed_link_pair* e) { sorted[out++] = *static_cast<zrv2_link_pair*>(e->payload); });
  delete[] pairs_[w];
  pairs_[w] = sorted;
  pair_count_[w] = out;
}

int ZRV2_zero_diamond_finder::find_zero_diamonds(int which) {
  const int w = which != 0 ? 1 : 0;
  const zrv2_link_pair* const p = pairs_[w];
  const int n = pair_count_[w];
  int found = 0;
  for (int i = 0; i + 1 < n; ++i) {
    ZRV2_h_node* const e1 = p[i].first;
    ZRV2_h_node* const e2 = p[i].second;
    ZRV2_g_node* const l1 = owner_of(e1);
    ZRV2_g_node* const a = far_node(e1);
    ZRV2_g_node* const b = far_node(e2);
    if (l1 == nullptr || a == nullptr || b == nullptr || one_class(a, b)) continue;
    for (int j = i + 1; j < n; ++j) {
      ZRV2_h_node* const f1 = p[j].first;
      ZRV2_h_node* const f2 = p[j].second;
      ZRV2_g_node* const l2 = owner_of(f1);
      // Leaving the loop at the first pair with other corners is right only because the array is
      // sorted. On unsorted pairs it would miss matches further on.
      if (!one_class(a, far_node(f1)) || !one_class(b, far_node(f2))) break;
      if (l2 == nullptr || one_class(l1, l2) || a->identity_class == b->identity_class) continue;
      ZRV2_g_node* const set = l1->containing_set(0);
      // When both lines and both corners belong to one set, the set already holds them in relation
      // to each other, so there is no diamond to decide.
      if (set != nullptr && set == a->containing_set(0) && set == l2->containing_set(0) && set == b->containing_set(0))
        continue;
      // The pairs hold links seen from the lines. Taking the partner of f1 and of e2 turns those
      // two round, so that the four links run through the loop in one direction.
      push_diamond(e1, f1->partner, f2, e2->partner);
      ++found;
    }
  }
  return found;
}

int ZRV2_zero_diamond_finder::order_zero_diamonds() {
  // Splits the diamonds into those with firm evidence and the rest, because an early join can
  // settle later diamonds. One leads when both lines are anchored, or when a corner is anchored
  // and the corners are proven apart. Diamonds whose lines or corners are already one class go
  // with the rest.
  ZRV2_stack<ZRV2_h_node> first[4];
  ZRV2_stack<ZRV2_h_node> second[4];
  while (!stacks_[0].empty()) {
    ZRV2_h_node* links[4];
    for (int k = 0; k < 4; ++k) links[k] = stacks_[k].pop();
    ZRV2_g_node* const l1 = owner_of(links[0]);
    ZRV2_g_node* const a = far_node(links[0]);
    ZRV2_g_node* const l2 = far_node(links[1]);
    ZRV2_g_node* const b = owner_of(links[3]);
    bool leading = false;
    if (!one_class(l1, l2) && !one_class(a, b)) {
      if (mark_anchored(l1) && mark_anchored(l2)) {
        leading = true;
      } else if (mark_anchored(a) || mark_anchored(b)) {
        leading = zrv2_corners_apart(a, b, l1, l2, nullptr) != 0;
      }
    }
    ZRV2_stack<ZRV2_h_node>* const group = leading ? first : second;
    for (int k = 0; k < 4; ++k) group[k].push(links[k]);
    // An abort leaves diamonds in the local groups, where they are lost. The work stacks are then
    // incomplete, so the caller has to stop on 0, as resolve_zero_diamonds does.
    if (zrv2_poll_abort_by_option(context_, 0) != 0) return 0;
  }
  // Popping a group and pushing on the work stacks keeps each group's order; the leading group ends
  // on top and is resolved first.
  for (ZRV2_stack<ZRV2_h_node>* group : {second, first})
    while (!group[0].empty())
      for (int k = 0; k < 4; ++k) stacks_[k].push(group[k].pop());
  return 1;
}

int ZRV2_zero_diamond_finder::resolve_zero_diamonds(ZRV2_g_node_list* unknown, ZRV2_d_node_list* kit_list) {
  // Runs the steps in the order they depend on: collect, sort, match, order, resolve. Coincident
  // diamonds are pushed before tangent ones, so within each group the tangent ones lie on top and
  // come first. The pairs can be freed before resolving because the stacks hold the links
  // themselves.
  collect_pairs(unknown, true);
  sort_link_pairs(1);
  sort_link_pairs(0);
  find_zero_diamonds(1);
  find_zero_diamonds(0);
  free_pairs();
  if (order_zero_diamonds() == 0) return 0;
  if (zrv2_poll_abort_by_option(context_, 0) != 0) return 0;
  return resolve_ordered_diamonds(kit_list);
}

// ---- Temporary angles and the rule entry ----

void zrv2_add_fixed_line_angles(ZRV2_node_list* fixed_list, ZRV2_d_node_list* temp_list) {
  // With fewer than two nodes there is nothing to measure an angle between. In the circular list a
  // single node is its own successor, which is what the last test detects.
  if (fixed_list == nullptr || fixed_list->head == nullptr || fixed_list->head->next == fixed_list->head) return;
  ZRV2_g_node* first = nullptr;
  ZRV2_node* const last = fixed_list->head->prev;
  // Finds the first fixed line that still has active links. The loop stops short of the last node,
  // because a line there would have no later line to be paired with.
  for (ZRV2_node* n = fixed_list->head; n != last; n = n->next) {
    ZRV2_g_node* const g = static_cast<ZRV2_g_node*>(n);
    if (g->kind() == kGKindLine && g->end_links != nullptr && g->end_links->active_count != 0) {
      first = g;
      break;
    }
  }
  if (first == nullptr) return;
  ZRV2_geometry* const f = first->geometry_object();
  ZRV2_manager_globals* const context = first->context;
  if (f == nullptr) return;
  // Angles are added only from the first line to the later ones, not between each two. Other lines
  // are still connected through the first, so n lines need at most n - 1 angles: lines at 30 and
  // 50 degrees to it are linked by two steps. Parallel and perpendicular lines get no temporary
  // angle.
  for (ZRV2_node* n = first->next; n != fixed_list->head; n = n->next) {
    ZRV2_g_node* const g = static_cast<ZRV2_g_node*>(n);
    ZRV2_geometry* const other = g->kind() == kGKindLine ? g->geometry_object() : nullptr;
    if (other == nullptr) continue;
    (void)linear_of(context);
    if (!f->is_parallel_to(other, angular_of(context)) && !f->is_perpendicular_to(other, angular_of(context)))
      first->new_constraint(g, ANGLE, temp_list, nullptr, 1, nullptr);
  }
}

int zrv2_prune_implied_angles(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  // Returns 1 when at least one diamond was resolved or a circle was pruned. The order guard is
  // declared ahead of the two local lists, so it is destroyed after them and restores the order
  // last.
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_manager_globals* const context = static_cast<ZRV2_g_node*>(unknown->head)->context;
  if (context == nullptr) return 0;
  // Fixed nodes to the front, in their former order, for the length of the rule.
  ListOrderGuard order(unknown);
  ZRV2_g_node_list fixed;
  each_node(unknown, [&](ZRV2_g_node* g) {
    // The node leaves the list while each_node is walking it, which works because the next node
    // was read before this call.
    if (is_plain_geometry_kind(g->kind()) && g->fixity == kFixityFixed) g->move_to_list(&fixed, nullptr);
  });
  ZRV2_d_node_list temporary(system_of(internal));
  zrv2_add_fixed_line_angles(&fixed, &temporary);
  fixed.move_all_to(unknown);
  int a = 0;
  {
    // The block ends the finder's life before the circle step begins, so its marks and stacks are
    // gone by then. The temporary angles are still in place here and are erased only after both
    // steps.
    ZRV2_zero_diamond_finder finder(context);
    a = finder.resolve_zero_diamonds(unknown, internal);
  }
  int s = 0;
  {
    ZRV2_flag flag(&context->flag_pool);
    each_node(unknown, [&](ZRV2_g_node* g) {
      if (flag.is_marked(g) || !is_circle(g)) return;
      s += zrv2_prune_circles_through_common_geometry(g, internal, flag);
      g->mark_identity_group(flag, nullptr, nullptr);
    });
    unknown->clear_flag(&flag);
    flag.release();
  }
  while (temporary.head != nullptr) temporary.head->erase();
  return a + s > 0 ? 1 : 0;
}

// ---- Resolving ----

int zrv2_link_is_inert(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  // A constraint between two fixed nodes, or one inside a single set, holds whatever the diamond
  // does. When the pair is joined, resolve_ordered_diamonds then releases the other constraint
  // that the join makes redundant.
  if (is_fixed_public(owner_of(link)) && is_fixed_public(far_node(link))) return 1;
  return d->is_within_one_set() != 0 ? 1 : 0;
}

int zrv2_is_marked_fixed(ZRV2_g_node* node) {
  return node != nullptr && (node->flags & ZRV2_g_node::kPendingMoveFlag) != 0 && is_fixed_public(node) ? 1 : 0;
}

int zrv2_corner_on_fixed_lines(ZRV2_h_node* line_side, ZRV2_h_node* corner_side) {
  // The answer has three values: 0 when the test does not apply, 1 when the corner is off at least
  // one of the two fixed lines, 2 when it is on both. With fixed lines x = 0 and y = 0, a corner
  // at (0, 0) gives 2 and one at (0, 3) gives 1.
  ZRV2_g_node* const p = far_node(line_side);
  ZRV2_g_node* const p2 = owner_of(corner_side);
  ZRV2_g_node* const l = owner_of(line_side);
  ZRV2_g_node* const l2 = far_node(corner_side);
  if (!is_point(p) || p2 == nullptr || !is_line(l) || l->fixity != kFixityFixed || !is_fixed_public(l2)) return 0;
  ZRV2_solve_state* const state = p->solve_state();
  const double tol = zrv2_size_tolerance(state);
  const V a = reference_point_of(p);
  const V b = reference_point_of(p2);
  // The two links may name different nodes for the corner. If their current positions differ, it
  // is unclear which one to measure, so the test does not apply.
  if (zrv2_config::dist(a, b) > tol) return 0;
  ZRV2_geometry* const gl = l->geometry_object();
  ZRV2_geometry* const gl2 = l2->geometry_object();
  if (gl == nullptr || gl2 == nullptr) return 0;
  return zrv2_distance_point_to_geometry(a, gl) < tol && zrv2_distance_point_to_geometry(b, gl2) < tol ? 2 : 1;
}

int zrv2_diamond_tangent_side_test(ZRV2_resolve_record* a1, ZRV2_resolve_record* a2, ZRV2_resolve_record* b2,
                                   ZRV2_resolve_record* b1) {
  using namespace zrv2_config;
  // A1 and B1 describe the contacts of the first line, A2 and B2 those of the second, with the
  // circle as geometry_a and the line as geometry_b. The result is 2 for two outer tangents on
  // opposite sides of the circles, 1 for another decided arrangement, and 0 when the positions
  // decide nothing.
  ZRV2_resolve_record* const r[4] = {a1, a2, b2, b1};
  for (ZRV2_resolve_record* x : r)
    if (x == nullptr || x->geometry_a == nullptr || x->geometry_b == nullptr) return 0;
  if (!is_circle_kind(a1->geometry_a->kind()) || !is_circle_kind(b1->geometry_a->kind())) return 1;
  // Where each tangency touches its circle.
  V t[4];
  for (int i = 0; i < 4; ++i) {
    ZRV2_geometry* const circle = r[i]->geometry_a;
    // A help point on the circle takes precedence, as it says where the contact is meant to be.
    // Without one, the point of the circle closest to the line is used.
    if (r[i]->data != nullptr && r[i]->data->has_help_point_on(circle) != 0) {
      zrv2_dimension_point_position(t[i], circle, r[i]->data);
    } else {
      V on_other(1.0, 0.0);
      int unsupported = 0;
      zrv2_closest_points(on_other, t[i], circle, r[i]->geometry_b, &unsupported);
      if (unsupported != 0) return 0;
    }
  }
  const V ca = centre(a1->geometry_a);
  const V cb = centre(b1->geometry_a);
  // Concentric circles have no line of centres, so no side can be named. Leaving here also avoids
  // normalising a vector of almost no length.
  if (len(sub(cb, ca)) < lin_of(a1->geometry_a)) return 0;
  const V n = unit(sub(cb, ca));
  const double w = ang_of(a1->geometry_a);
  // Side of each contact seen from its own centre across the line of centres.
  auto side = [&](const V& contact, const V& c) {
    // The cross product of two unit vectors is the sine of the angle between them, so it is
    // compared with the angular resolution. With centres (0, 0) and (10, 0), a contact at (0, 2)
    // gives 1 and side 1, and one at (0, -2) gives side -1. A contact on the line of centres gives
    // 0 and leaves the arrangement undecided.
    const double s = cross(n, unit(sub(contact, c)));
    return s > w ? 1 : (s < -w ? -1 : 0);
  };
  const int s1a = side(t[0], ca);
  const int s1b = side(t[3], cb);
  const int s2a = side(t[1], ca);
  const int s2b = side(t[2], cb);
  if (s1a == 0 || s1b == 0 || s2a == 0 || s2b == 0) return 0;
  const bool outer1 = s1a == s1b;
  const bool outer2 = s2a == s2b;
  // An outer tangent touches both circles on the same side, an inner one crosses over. For circles
  // of radius 2 about (0, 0) and (10, 0), the line y = 2 has sides 1 and 1, and y = -2 has -1 and
  // -1. Both are outer and on different sides, so the result is 2.
  return outer1 && outer2 && s1a != s2a ? 2 : 1;
}

int zrv2_tangent_diamond_sides(ZRV2_h_node* s1, ZRV2_h_node* s2, ZRV2_h_node* s3, ZRV2_h_node* s4) {
  if (s1 == nullptr || s2 == nullptr || s3 == nullptr || s4 == nullptr) return 0;
  ZRV2_resolve_record a1(nullptr, nullptr, nullptr);
  ZRV2_resolve_record a2(nullptr, nullptr, nullptr);
  ZRV2_resolve_record b2(nullptr, nullptr, nullptr);
  ZRV2_resolve_record b1(nullptr, nullptr, nullptr);
  // S1 and S3 start at a line, S2 and S4 at a circle. Taking the partner of the first two makes
  // the four records start at the circle, as the side test expects.
  zrv2_describe_constraint_link(s1->partner, &a1);
  zrv2_describe_constraint_link(s2, &a2);
  zrv2_describe_constraint_link(s3->partner, &b2);
  zrv2_describe_constraint_link(s4, &b1);
  return zrv2_diamond_tangent_side_test(&a1, &a2, &b2, &b1);
}

int zrv2_find_implied_angle_chain(ZRV2_g_node* from, ZRV2_g_node* to, ZRV2_stack<ZRV2_h_node>* chain, int* valued) {
  if (from == nullptr || to == nullptr || from->context == nullptr) return 0;
  ZRV2_find_implied_angle visitor(to, &from->context->flag_pool, 0, chain);
  if (visitor.bit() == 0) {
    visitor.release_mark();
    return 0;
  }
  from->search_recursive(&visitor, nullptr, 1, 1);
  // Written only when a chain was found, so the caller must set its variable beforehand. A nonzero
  // value says that the chain passes a variable, so the angle it implies may still change.
  if (valued != nullptr && visitor.found != 0) *valued = visitor.passes_variable;
  return visitor.found;
}

ZRV2_g_node* zrv2_zero_diamond_line(ZRV2_g_node* l, ZRV2_g_node* m, ZRV2_g_node* a, ZRV2_g_node* b) {
  // Chooses the node that stands for L in the diamond: among lines of L's class lying on both A
  // and B, the one with the most of its two constraints in the main list. L itself is returned
  // when nothing is better or when an argument is missing.
  if (l == nullptr || a == nullptr || b == nullptr || l->context == nullptr) return l;
  ZRV2_stack<ZRV2_h_node> at_a;
  ZRV2_stack<ZRV2_h_node> at_b;
  zrv2_collect_active_constraints_of_kind(a, COINCIDENT, at_a);
  zrv2_collect_active_constraints_of_kind(b, COINCIDENT, at_b);
  struct Candidate {
    ZRV2_g_node* line;
    ZRV2_d_node* from_a;
    ZRV2_d_node* from_b;
  };
  std::vector<Candidate> remembered;  // lines of L's class on A, with A's constraint
  std::vector<Candidate> candidates;
  int a_l = 1;
  int b_l = 1;
  {
    ZRV2_auto_reset_flag mark(&l->context->flag_pool);
    for (std::size_t i = 0; i < at_a.count(); ++i) {
      ZRV2_g_node* const t = far_node(at_a.at(i));
      ZRV2_d_node* const d = constraint_of(at_a.at(i));
      // M is excluded so that the two representatives cannot become the same node. The caller
      // passes the line already chosen for the other side.
      if (!is_line(t) || !one_class(t, l) || t == m || d == nullptr) continue;
      if (t == l) a_l = zrv2_not_in_main_d_node_list(d) != 0 ? 1 : 0;
      mark.mark(t);
      remembered.push_back({t, d, nullptr});
    }
    for (std::size_t i = 0; i < at_b.count(); ++i) {
      ZRV2_g_node* const u = far_node(at_b.at(i));
      ZRV2_d_node* const d = constraint_of(at_b.at(i));
      if (!is_line(u) || !mark.is_marked(u) || d == nullptr) continue;
      if (u == l) b_l = zrv2_not_in_main_d_node_list(d) != 0 ? 1 : 0;
      for (const Candidate& r : remembered)
        if (r.line == u) {
          candidates.push_back({u, r.from_a, d});
          break;
        }
    }
  }
  if (a_l == 0 && b_l == 0) return l;
  // The score counts how many of the two constraints are in the main list, starting from L's own.
  // If L has one, a candidate with one does not replace it, while a candidate with two is returned
  // at once.
  int best = 2 - a_l - b_l;
  ZRV2_g_node* pick = nullptr;
  for (const Candidate& c : candidates) {
    const int score = 2 - (zrv2_not_in_main_d_node_list(c.from_a) != 0 ? 1 : 0) -
                      (zrv2_not_in_main_d_node_list(c.from_b) != 0 ? 1 : 0);
    if (score == 2) return c.line;
    if (score > best) {
      best = score;
      pick = c.line;
    }
  }
  return pick != nullptr ? pick : l;
}

int ZRV2_zero_diamond_finder::default_zero_diamond_choice(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  const V d1 = zrv2_config::unit(line_direction_of(l1));
  const V d2 = zrv2_config::unit(line_direction_of(l2));
  // The limit is 45 degrees, whose cosine is about 0.707. Lines crossing at 60 degrees give 0.5,
  // so the points are joined, while at 10 degrees they give about 0.985 and the lines are joined.
  // The absolute value makes it irrelevant which way a line points.
  return std::fabs(zrv2_config::dot(d1, d2)) < std::cos(zrv2_numeric::kPi / 4.0) ? ZRV_ZD_POINTS : ZRV_ZD_LINES;
}

int ZRV2_zero_diamond_finder::ask_zero_diamond_choice(ZRV2_g_node* l1, ZRV2_g_node* a, ZRV2_g_node* l2, ZRV2_g_node* b,
                                                      int* verdict) {
  ZRV2_g_node* r[4] = {nullptr, nullptr, nullptr, nullptr};
  ZRV2_g_node* const in[4] = {l1, l2, a, b};
  for (int i = 0; i < 4; ++i)
    if (in[i] == nullptr || in[i]->first_created_in_cluster(&r[i]) == 0 || r[i] == nullptr) return 0;
  const int proposal = default_zero_diamond_choice(r[0], r[1]);
  const int answer = zrv2_dispatch_resolve_zero_diamond(r[0]->geometry_object(), r[1]->geometry_object(),
                                                        r[2]->geometry_object(), r[3]->geometry_object(), proposal);
  // An answer of 0 means that the application has no preference, and the proposal stands. The
  // verdict is therefore one of the two choices whenever this function returns 1.
  if (verdict != nullptr) *verdict = answer != 0 ? answer : proposal;
  return 1;
}

namespace {

// X through a point that lies on a line reaching Y through a chain holding a distance.
int line_through_point_at_distance(ZRV2_g_node* x, ZRV2_g_node* y) {
  // Goes from X to a point on it, from there to another line M, and then along M's chain towards
  // Y. M must be neither X nor Y, since the point has to be tied to Y by way of a third line.
  ZRV2_stack<ZRV2_h_node> on_x;
  x->collect_constraints_of_kind(COINCIDENT, on_x);
  ZRV2_stack<ZRV2_h_node> on_p;
  for (std::size_t i = 0; i < on_x.count(); ++i) {
    ZRV2_g_node* const p = far_node(on_x.at(i));
    if (!is_point(p)) continue;
    on_p.clear();
    p->collect_constraints_of_kind(COINCIDENT, on_p);
    for (std::size_t j = 0; j < on_p.count(); ++j) {
      ZRV2_g_node* const m = far_node(on_p.at(j));
      if (!is_line(m) || one_class(m, x) || one_class(m, y)) continue;
      ZRV2_stack<ZRV2_d_node> path;
      if (m->line_chain_reaches(y, &path)) {
        for (std::size_t k = 0; k < path.count(); ++k)
          if (path.at(k) != nullptr && path.at(k)->kind == DISTANCE) return 1;
      }
    }
  }
  return 0;
}

}  // namespace

int ZRV2_zero_diamond_finder::lines_separated_by_distance(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  // Tried in both directions, because the point may lie on either line. The cached anchor test
  // comes first and spares the walk when the target line has no size near it.
  if (mark_anchored(l2) && line_through_point_at_distance(l1, l2) != 0) return 1;
  return mark_anchored(l1) && line_through_point_at_distance(l2, l1) != 0 ? 1 : 0;
}

int ZRV2_zero_diamond_finder::analyse_zero_diamond(ZRV2_g_node* l1, ZRV2_g_node* a, ZRV2_g_node* l2, ZRV2_g_node* b,
                                                   ZRV2_h_node* /*s1*/, int* verdict, ZRV2_stack<ZRV2_h_node>& chain) {
  // Weighs the evidence in two numbers: F is 1 when the lines are one or parallel, 2 when they
  // cross, and G is 2 when the corners are apart, with 0 for unknown. A result of 1 delivers a
  // verdict, where 0 leaves the choice open. A result of 0 means that nothing may be joined, and a
  // filled chain then names the constraints that contradict each other.
  if (l1 == nullptr || a == nullptr || l2 == nullptr || b == nullptr || verdict == nullptr) return 0;
  const double lin = linear_of(context_);
  const double ang = angular_of(context_);
  // 1. The constraints of L2's identity cluster.
  ZRV2_stack<ZRV2_h_node> cluster;
  zrv2_collect_cluster_constraints(l2, cluster);
  // 2. The profile component.
  {
    ZRV2_g_node* r[4] = {nullptr, nullptr, nullptr, nullptr};
    ZRV2_g_node* const in[4] = {l1, a, l2, b};
    void* handles[4] = {nullptr, nullptr, nullptr, nullptr};
    // The profile provider is asked only when each of the four has a handle. Its answers 0 and 1
    // settle the diamond at once, and another answer lets the analysis go on.
    bool all = context_ != nullptr && context_->provider != nullptr;
    for (int i = 0; i < 4 && all; ++i) {
      ZRV2_geometry* const g =
          in[i]->first_created_in_cluster(&r[i]) != 0 && r[i] != nullptr ? r[i]->geometry_object() : nullptr;
      handles[i] = g != nullptr ? g->profile_handle() : nullptr;
      all = handles[i] != nullptr;
    }
    if (all) {
      const int answer = context_->provider->resolve_zero_diamond(handles[0], handles[1], handles[2], handles[3], 0);
      if (answer == 0 || answer == 1) {
        *verdict = answer == 0 ? ZRV_ZD_LINES : ZRV_ZD_POINTS;
        return 1;
      }
    }
  }
  // 3. Direct relations between the lines.
  int held = -1;
  while (ZRV2_h_node* link = cluster.pop()) {
    ZRV2_d_node* const d = constraint_of(link);
    // Only constraints that lead straight to L1's class count. The variable held keeps the one
    // relation found so far, with -1 for none, and relations that do not go together end the
    // analysis without a join.
    if (d == nullptr || !one_class(far_node(link), l1)) continue;
    switch (d->kind) {
      case DISTANCE:
        // Not met through the loop: the distance makes the lines parallel and the line identity rule
        // joins parallel lines through a common point before the diamond rule runs.
        return 0;
      case ANGLE: {
        ZRV2_g_node* const variable = d->variable_g_node();
        // A value carried by a variable that drives at most one curve function says nothing here.
        if (variable != nullptr && (variable->cf_links == nullptr || variable->cf_links->head == nullptr ||
                                    variable->cf_links->head->next == variable->cf_links->head))
          break;
        if (held >= 0) return 0;
        held = ANGLE;
        break;
      }
      case SYMMETRIC:
        if (held >= 0) return 0;
        held = SYMMETRIC;
        break;
      case PARALLEL:
      case PERPENDICULAR:
        if (held >= 0 && held != d->kind) return 0;
        held = d->kind;
        break;
      default:
        break;
    }
  }
  // 4. Line evidence.
  int lines_cross = 0;
  int valued = 0;
  int coincide = 0;
  ZRV2_stack<ZRV2_h_node> path;
  ZRV2_stack<ZRV2_h_node> result;
  // The searches below are skipped when the direction classes already relate the lines. They run
  // in turn, and once one has shown that the lines cross, the later ones are not needed.
  if (l1->same_direction_class(l2) == 0 && l1->opposite_direction_class(l2) == 0) {
    if (zrv2_find_implied_angle_chain(l1, l2, &path, &valued) != 0) {
      lines_cross = 1;
    } else {
      const int t = zrv2_line_angle_through_symmetry(l1, l2, path, &valued);
      if (t == 1) lines_cross = 1;
      if (t == 2) coincide = 1;
      if (lines_cross == 0 && fixed_of(a) != nullptr && fixed_of(b) != nullptr && zrv2_line_references_cross(l1, l2))
        lines_cross = 1;
      V p1, p2, q1, q2;
      ZRV2_g_node *n1 = nullptr, *n2 = nullptr, *m1 = nullptr, *m2 = nullptr;
      const int g1 = lines_cross == 0 ? zrv2_two_fixed_points_on_line(l1, &p1, &p2, &n1, &n2) : 0;
      const int g2 = lines_cross == 0 ? zrv2_two_fixed_points_on_line(l2, &q1, &q2, &m1, &m2) : 0;
      if (lines_cross == 0 && g1 != 0 && g2 != 0) {
        using namespace zrv2_config;
        const V d1 = unit(sub(p1, p2));
        const V d2 = unit(sub(q1, q2));
        // Two fixed points on each line give both directions and an offset. Take P1 (0, 0) and P2
        // (10, 0) on L1, Q1 (0, 0) and Q2 (5, 5) on L2: the directions have a cross product of
        // about 0.707, and Q2 is 5 away from L1. The lines differ, so they cross.
        if (std::fabs(cross(d1, d2)) >= ang &&
            (std::fabs(cross(sub(q1, p1), d1)) >= lin || std::fabs(cross(sub(q2, p1), d1)) >= lin))
          lines_cross = 1;
      }
      if (lines_cross == 0) {
        auto off_line = [](ZRV2_g_node* p, ZRV2_g_node* line) {
          return p != nullptr && p->find_coincident_constraint(line, nullptr, nullptr) == 0;
        };
        if (g1 != 0 && l2->is_fixed_direct() && (off_line(n1, l2) || off_line(n2, l2))) lines_cross = 1;
        else if (g2 != 0 && l1->is_fixed_direct() && (off_line(m1, l1) || off_line(m2, l1))) lines_cross = 1;
      }
      if (lines_cross == 0 && zrv2_chained_directions_cross(l1, l2) != 0) lines_cross = 1;
      if (lines_cross == 0 && is_point(a) && is_point(b)) {
        // Each of these tests treats its two lines differently, so it is tried both ways round.
        // Where the corners take part they are swapped together with the lines.
        if (zrv2_line_crosses_by_mirror_distances(l1, l2, a, b) ||
            zrv2_line_crosses_by_mirror_distances(l2, l1, b, a) ||
            zrv2_line_crosses_fixed_direction_distances(l1, l2) ||
            zrv2_line_crosses_fixed_direction_distances(l2, l1) ||
            zrv2_line_crosses_by_symmetric_distance(l1, l2, a, b) ||
            zrv2_line_crosses_by_symmetric_distance(l2, l1, b, a) ||
            zrv2_line_crosses_parallel_at_distance(l1, l2, a, b) ||
            zrv2_line_crosses_parallel_at_distance(l2, l1, b, a) || zrv2_line_through_point_off_line(l1, l2) ||
            zrv2_line_through_point_off_line(l2, l1) || zrv2_line_crosses_perpendicular_distance(l1, l2, a, b) ||
            zrv2_line_crosses_perpendicular_distance(l2, l1, b, a) || zrv2_line_crosses_coincident_grid(l1, l2, a, b) ||
            zrv2_line_crosses_coincident_grid(l2, l1, b, a))
          lines_cross = 1;
      }
    }
  }
  // 5. Line verdict.
  int f = 0;
  int collect = 1;
  bool angle_chain = false;
  ZRV2_g_node* const fl1 = fixed_of(l1);
  ZRV2_g_node* const fl2 = fixed_of(l2);
  ZRV2_g_node* const fa = fixed_of(a);
  ZRV2_g_node* const fb = fixed_of(b);
  if (coincide != 0) {
    f = 1;
  } else if (fl1 != nullptr && fl2 != nullptr) {
    // With both lines and both corners fixed there is nothing left to join. Fixed lines of one
    // direction are not joined either, so the diamond is left as it is.
    if ((fa != nullptr && fb != nullptr) || l1->same_direction_class(l2) != 0) return 0;
    V x;
    ZRV2_geometry* const g1 = fl1->geometry_object();
    ZRV2_geometry* const g2 = fl2->geometry_object();
    if (g1 == nullptr || g2 == nullptr || !g1->intersect_reference_lines(g2, &x)) return 0;
    // Two fixed lines that cross share one point, so joining the corners puts them there. A corner
    // fixed elsewhere rules this out: with lines x = 0 and y = 0, a corner fixed at (3, 0) ends
    // the analysis.
    if (fa != nullptr && zrv2_config::dist(reference_point_of(fa), x) > lin) return 0;
    if (fb != nullptr && zrv2_config::dist(reference_point_of(fb), x) > lin) return 0;
    f = 2;
  } else if (zrv2_lines_tangent_to_concentric_circles(l1, l2) || zrv2_lines_split_by_fixed_point(l1, l2)) {
    f = 2;
  } else if (l1->same_direction_class(l2) != 0 || zrv2_placed_lines_parallel(l1, l2) != 0) {
    f = 1;
  } else if (l1->opposite_direction_class(l2) != 0) {
    f = 2;
    angle_chain = true;
  } else if (lines_cross != 0) {
    if (valued != 0) {
      // The angle depends on a variable and may still become zero, so it is weaker evidence than
      // the corners. If they are proven apart, the crossing is dropped and the verdict goes to the
      // lines. Otherwise the crossing counts, but clearing collect keeps a later conflict from
      // being reported.
      if (zrv2_corners_apart(a, b, l1, l2, nullptr) != 0) {
        f = 0;
      } else {
        f = 2;
        collect = 0;
      }
    } else {
      while (ZRV2_h_node* link = path.pop()) result.push(link);
      f = 2;
    }
  } else if (held == ANGLE || held == PERPENDICULAR) {
    f = 2;
    angle_chain = true;
  } else if (held == PARALLEL) {
    f = 1;
  } else if (held == SYMMETRIC) {
    f = 0;
  } else {
    f = zrv2_corners_mirrored_about_line_axis(l1, a, l2, b) != 0 ? 1 : 0;
  }
  // 6. Corner verdict.
  int g = 0;
  bool separation_chain = false;
  if (is_circle(a)) {
    g = 2;
  } else if (fa != nullptr && fb != nullptr) {
    if (a->same_location_class(b) != 0) return 0;
    const V d = zrv2_config::unit(zrv2_config::sub(reference_point_of(fa), reference_point_of(fb)));
    for (ZRV2_g_node* fl : {fl1, fl2}) {
      if (fl == nullptr) continue;
      // A fixed line through both corners must run along the line joining them. With A at (0, 0),
      // B at (10, 0) and a fixed line along y the cross product is 1, so the line cannot hold both
      // and nothing is joined.
      if (std::fabs(zrv2_config::cross(d, zrv2_config::unit(line_direction_of(fl)))) > ang) return 0;
    }
    g = 2;
  } else if (zrv2_corners_apart(a, b, l1, l2, nullptr) != 0) {
    g = 2;
    separation_chain = true;
  }
  // 7. Combination.
  if (f < 1) {
    *verdict = g < 1 ? 0 : (g == 2 ? ZRV_ZD_LINES : ZRV_ZD_POINTS);
    return 1;
  }
  // One side has to give way. Crossing lines with no proof about the corners give F = 2 and G = 0,
  // so the points are joined. Lines taken as one with the corners apart give 1 and 2, a difference
  // of one, so the lines are joined. Only 2 and 2 gets past this test.
  if (g < 1 || std::abs(f - g) == 1) {
    *verdict = f == 1 ? ZRV_ZD_LINES : ZRV_ZD_POINTS;
    return 1;
  }
  // The lines cross and the corners are apart: the diamond contradicts itself.
  if (collect == 0) return 0;
  // The earlier searches ran without a chain because a conflict is rare. They are repeated here
  // only to gather the links that prove each side.
  if (angle_chain) zrv2_find_implied_angle_chain(l1, l2, &result, nullptr);
  if (separation_chain) zrv2_corners_apart(a, b, l1, l2, &result);
  // Index 0 is the newest entry of a stack, so counting down pushes the oldest first and the chain
  // ends up in the order of result.
  for (std::size_t i = result.count(); i-- > 0;) chain.push(result.at(i));
  return 0;
}

int ZRV2_zero_diamond_finder::resolve_ordered_diamonds(ZRV2_d_node_list* kit_list) {
  int resolved = 0;
  for (std::size_t i = 0; i < stacks_[0].count(); ++i) {
    ZRV2_h_node* const s1 = stacks_[0].at(i);
    ZRV2_h_node* const s2 = stacks_[1].at(i);
    ZRV2_h_node* const s3 = stacks_[2].at(i);
    ZRV2_h_node* const s4 = stacks_[3].at(i);
    if (s1 == nullptr || s2 == nullptr || s3 == nullptr || s4 == nullptr) continue;
    // Diamonds share constraints, and resolving one releases some of them. A later diamond that
    // has lost a link is no longer closed and must not be decided on the old state.
    if (!s1->is_active() || !s2->is_active() || !s3->is_active() || !s4->is_active()) continue;
    ZRV2_g_node* const l1 = owner_of(s1);
    ZRV2_g_node* const a = far_node(s1);
    ZRV2_g_node* const l2 = far_node(s2);
    ZRV2_g_node* const b = owner_of(s4);
    ZRV2_d_node* const c1 = constraint_of(s1);
    ZRV2_d_node* const c2 = constraint_of(s2);
    ZRV2_d_node* const c3 = constraint_of(s3);
    ZRV2_d_node* const c4 = constraint_of(s4);
    // An earlier join may have put the two lines or the two corners in one class. This diamond is
    // then settled already, and joining again would add a redundant identity.
    if (l1 == nullptr || a == nullptr || l2 == nullptr || b == nullptr || one_class(l1, l2) || one_class(a, b))
      continue;
    // Circle corners.
    if (is_circle(a)) {
      const int d = zrv2_tangent_diamond_sides(s1, s2, s3, s4);
      if (d == 0) continue;
      if (d == 2) {
        // Two outer tangents on opposite sides are parallel only if the circles are equal: radii 2
        // and 2 give y = 2 and y = -2, while different radii give lines that meet. Lines already
        // known to have one direction need no new constraint.
        if (is_circle(b) && a->same_radius_class(b) != 0 && l1->same_direction_class(l2) == 0 &&
            l1->all_fixed_or_any_movable(l2) != 0) {
          ZRV2_stack<ZRV2_h_node> local;
          // If a chain already implies the angle between the lines, a PARALLEL would repeat it or
          // contradict it, so the pair is left alone.
          if (zrv2_find_implied_angle_chain(l1, l2, &local, nullptr) == 0) {
            l1->add_constraint(PARALLEL, l2, kit_list, nullptr, nullptr);
            // L1 touches both equal circles, so it runs along the line of centres; L2, parallel to it
            // and touching A on the other side, touches B as well: that tangency is implied now.
            if (c3 != nullptr) c3->release_with_status(PRUNED);
            ++resolved;
          }
        }
        continue;
      }
      // Two circles have up to four common tangents: two lines touching both are no reason for the
      // lines or the circles to be one, so only the parallel outer pair above decides anything.
      continue;
    }
    // Representative lines.
    ZRV2_g_node* const r1 = zrv2_zero_diamond_line(l1, l2, a, b);
    // R1 is passed as the line to avoid, so the choice for L1 has to be made first.
    ZRV2_g_node* const r2 = zrv2_zero_diamond_line(l2, r1, a, b);
    int v = 0;
    ZRV2_stack<ZRV2_h_node> chain;
    if (analyse_zero_diamond(r1, a, r2, b, s1, &v, chain) == 0) {
      // A filled chain means a contradiction rather than a diamond that merely needs no join. The
      // loop itself and the nodes and constraints that prove the two sides are marked, so the
      // status shows what is in conflict.
      if (!chain.empty()) {
        for (ZRV2_node* n : {static_cast<ZRV2_node*>(r1), static_cast<ZRV2_node*>(c1), static_cast<ZRV2_node*>(a),
                             static_cast<ZRV2_node*>(c2), static_cast<ZRV2_node*>(r2), static_cast<ZRV2_node*>(c3),
                             static_cast<ZRV2_node*>(b), static_cast<ZRV2_node*>(c4)})
          mark_not_resolvable(n);
        while (!chain.empty()) {
          ZRV2_h_node* const link = chain.pop();
          if (link == nullptr) continue;
          mark_not_resolvable(owner_of(link));
          mark_not_resolvable(far_node(link));
          mark_not_resolvable(constraint_of(link));
        }
      }
      continue;
    }
    // A line that reaches the other only across a distance should not be merged with it, so this
    // evidence overrules both a verdict for the lines and an open one. A verdict for the points
    // needs no check.
    if (v != ZRV_ZD_POINTS && lines_separated_by_distance(r1, r2) != 0) {
      v = ZRV_ZD_POINTS;
    } else if (v == 0) {
      int asked = 0;
      // With no verdict, the application is asked first. The angle between the representative
      // lines decides only if it could not be asked.
      v = ask_zero_diamond_choice(r1, a, r2, b, &asked) == 1 ? asked : default_zero_diamond_choice(r1, r2);
    }
    // The pair to join and the constraints that the join makes redundant.
    ZRV2_g_node* x = nullptr;
    ZRV2_g_node* y = nullptr;
    ZRV2_d_node* pruned[2] = {nullptr, nullptr};
    if (v == ZRV_ZD_LINES) {
      x = r1;
      y = r2;
      // Once the lines are one, each corner is tied to it twice: A through C1 and C2, B through C3
      // and C4. One of each two goes, normally L1's, but the other one when L1's link is inert.
      pruned[0] = zrv2_link_is_inert(s1) != 0 ? c2 : c1;
      pruned[1] = zrv2_link_is_inert(s4) != 0 ? c3 : c4;
    } else {
      x = a;
      y = b;
      // Once the corners are one, each line holds it twice: L1 through C1 and C4, L2 through C2
      // and C3. Normally A's constraints go. If A is the only corner marked fixed, or A's link is
      // inert, B's go instead.
      const bool m = zrv2_is_marked_fixed(a) != 0 && zrv2_is_marked_fixed(b) == 0;
      pruned[0] = zrv2_link_is_inert(s1) != 0 || m ? c4 : c1;
      pruned[1] = zrv2_link_is_inert(s2) != 0 || m ? c3 : c2;
      // A where the fixed lines cross, B off them: the two constraints at B go instead. The identity
      // implies exactly two of the four, so only two are ever pruned.
      if (zrv2_corner_on_fixed_lines(s3, s4) == 1 && zrv2_corner_on_fixed_lines(s1, s2) == 2) {
        pruned[0] = c4;
        pruned[1] = c3;
      }
    }
    if (x->containing_set(0) != nullptr && y->containing_set(0) != nullptr) continue;
    // A join between nodes that cannot move would change nothing, so the diamond is left with its
    // four constraints. This comes before the release below, which would otherwise drop
    // constraints with no identity to replace them.
    if (x->all_fixed_or_any_movable(y) == 0) continue;
    ZRV2_d_node* const identity = x->add_constraint(IDENTICAL, y, kit_list, nullptr, nullptr);
    if (identity != nullptr) identity->replace_by_parallel(kit_list, 1, nullptr);
    for (ZRV2_d_node* d : pruned)
      if (d != nullptr) d->release_with_status(PRUNED);
    ++resolved;
  }
  return resolved;
}
