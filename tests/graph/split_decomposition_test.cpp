// The triconnected decomposition of the split graph on the classic graphs: the pieces it leaves must
// glue back into exactly the graph it was given (every constraint in one piece, every virtual edge
// twinned across two pieces over the same pair of geometries), and each piece must be what its type
// says (a bond joins two geometries, a polygon is one cycle).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "graph/split_graph.h"
#include "graph/split_markers.h"
#include "graph/split_reducible.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "nodes/e_node.h"
#include "nodes/p_node.h"
#include "numeric/equation.h"
#include "nodes/graph_walk_fixture.h"

namespace {

using graph_test::GraphTest;

struct Shape {
  int bonds = 0;
  int polygons = 0;
  int triconnected = 0;
  bool operator==(const Shape& o) const {
    return bonds == o.bonds && polygons == o.polygons && triconnected == o.triconnected;
  }
};

std::ostream& operator<<(std::ostream& out, const Shape& s) {
  return out << "{bonds " << s.bonds << ", polygons " << s.polygons << ", triconnected " << s.triconnected << "}";
}

class SplitDecompositionTest : public GraphTest {
 protected:
  ~SplitDecompositionTest() override { split.reset(); }

  ZRV2_d_node* distance(ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* const d = join(a, b, DISTANCE);
    edges.push_back(d);
    return d;
  }
  std::vector<ZRV2_g_node*> points(int n) {
    std::vector<ZRV2_g_node*> out;
    for (int i = 0; i < n; ++i) out.push_back(point(i, i * i));
    return out;
  }

  std::vector<ZRV2_split_component*> components() const {
    std::vector<ZRV2_split_component*> out;
    if (split.components.head == nullptr) return out;
    ZRV2_node* n = split.components.head;
    do {
      out.push_back(static_cast<ZRV2_split_component*>(n));
      n = n->next;
    } while (n != split.components.head);
    return out;
  }

  static std::pair<ZRV2_g_node*, ZRV2_g_node*> ends(const ZRV2_split_edge* e) {
    ZRV2_g_node* a = e->source->node;
    ZRV2_g_node* b = e->target->node;
    if (b < a) std::swap(a, b);
    return {a, b};
  }

  // Decomposes the part of `start` and checks that the pieces glue back into the given graph.
  Shape decompose(ZRV2_g_node* start) {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    ZRV2_split_vertex* const root = split.build_graph(start, mark);
    EXPECT_NE(root, nullptr);
    if (root == nullptr) return {};
    EXPECT_EQ(split.decompose(root), 1);
    EXPECT_EQ(split.aborted, 0);
    for (ZRV2_g_node* g : all_points) mark.clear_mark(g);
    Shape shape;
    std::map<ZRV2_d_node*, int> seen;
    for (ZRV2_split_component* c : components()) {
      EXPECT_EQ(c->edge_count, static_cast<int>(c->edges.count()));
      std::set<ZRV2_g_node*> nodes;
      std::map<ZRV2_g_node*, int> degree;
      for (std::size_t i = 0; i < c->edges.count(); ++i) {
        ZRV2_split_edge* const e = c->edges.at(i);
        EXPECT_EQ(e->component, c);
        nodes.insert(e->source->node);
        nodes.insert(e->target->node);
        ++degree[e->source->node];
        ++degree[e->target->node];
        if (e->twin == nullptr && (e->source == split.ground_a || e->source == split.ground_b ||
                                   e->target == split.ground_a || e->target == split.ground_b)) {
          // A ground edge: fixed geometry tied to the ground pair.
          EXPECT_EQ(e->link, nullptr);
          ++ground_edges;
        } else if (e->twin == nullptr) {
          EXPECT_NE(e->link, nullptr) << "a real edge without a constraint";
          if (e->link != nullptr) ++seen[e->link->node()->as_d_node()];
        } else {
          EXPECT_EQ(e->twin->twin, e);
          EXPECT_NE(e->twin->component, nullptr);
          EXPECT_NE(e->twin->component, c) << "a virtual pair left inside one piece";
          EXPECT_EQ(ends(e), ends(e->twin)) << "twins over different pairs of geometries";
        }
      }
      switch (c->type) {
        case kSplitBond:
          ++shape.bonds;
          EXPECT_EQ(nodes.size(), 2u);
          EXPECT_GE(c->edge_count, 2);
          break;
        case kSplitPolygon:
          ++shape.polygons;
          // One cycle: every geometry meets exactly two edges and there are as many edges as geometries.
          EXPECT_EQ(static_cast<std::size_t>(c->edge_count), nodes.size());
          for (const auto& [g, count] : degree) EXPECT_EQ(count, 2);
          break;
        default:
          // A true triconnected piece, two pieces of different types folded together, or the ground
          // block closed over the edges between the two ground vertices.
          ++shape.triconnected;
          EXPECT_GE(nodes.size(), c->origin == kSplitOriginGround ? 2u : 3u);
          break;
      }
    }
    // Every constraint of the graph is in exactly one piece, and nothing else is.
    EXPECT_EQ(seen.size(), edges.size());
    for (ZRV2_d_node* d : edges) EXPECT_EQ(seen[d], 1) << "constraint " << d;
    return shape;
  }

  std::vector<ZRV2_g_node*> tracked(std::vector<ZRV2_g_node*> v) {
    all_points.insert(all_points.end(), v.begin(), v.end());
    return v;
  }

  ZRV2_split_with_angles split{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &markers};
  ZRV2_stack<ZRV2_g_node> markers;
  std::vector<ZRV2_d_node*> edges;
  std::vector<ZRV2_g_node*> all_points;
  int ground_edges = 0;
};

TEST_F(SplitDecompositionTest, TriangleIsOnePiece) {
  auto p = tracked(points(3));
  distance(p[0], p[1]);
  distance(p[1], p[2]);
  distance(p[2], p[0]);
  EXPECT_EQ(decompose(p[0]), (Shape{0, 1, 0}));
}

// A part entered from fixed geometry hangs on the ground pair: vertices 1 and 2 are the ground, the
// start point is 3, and a second fixed point is tied to both ground vertices.
TEST_F(SplitDecompositionTest, FixedGeometryIsTiedToTheGroundPair) {
  auto p = tracked(points(4));
  p[0]->fixity = kFixityFixed;
  p[3]->fixity = kFixityFixed;
  distance(p[0], p[1]);
  distance(p[1], p[2]);
  distance(p[2], p[3]);
  ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
  ZRV2_split_vertex* const root = split.build_graph(p[0], mark);
  for (ZRV2_g_node* g : all_points) mark.clear_mark(g);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root, split.ground_a);
  EXPECT_EQ(split.ground_a->number, 1);
  EXPECT_EQ(split.ground_b->number, 2);
  EXPECT_EQ(ZRV2_split::vertex_of(p[0])->number, 3);
  EXPECT_EQ(split.ground_a->descendants, 6);
  split.reset();
  EXPECT_EQ(ZRV2_split::vertex_of(p[0]), nullptr);
  // The chain between the two fixed points closes a cycle through the ground: the ground edges are
  // a-b, b-p0, p0-a, p3-a and p3-b, and the chain itself is one polygon cut off at p0 and p3.
  decompose(p[0]);
  EXPECT_EQ(ground_edges, 5);
  int chains = 0;
  for (ZRV2_split_component* c : components()) {
    bool has_p1 = false;
    bool has_p2 = false;
    for (std::size_t i = 0; i < c->edges.count(); ++i) {
      for (ZRV2_split_vertex* x : {c->edges.at(i)->source, c->edges.at(i)->target}) {
        has_p1 = has_p1 || x->node == p[1];
        has_p2 = has_p2 || x->node == p[2];
      }
    }
    if (has_p1 && has_p2) {
      ++chains;
      EXPECT_EQ(c->type, kSplitPolygon);
      EXPECT_EQ(c->origin, kSplitOriginSeparation);
    }
  }
  EXPECT_EQ(chains, 1);
}

// Two constraints between the same geometries end in one bond.
TEST_F(SplitDecompositionTest, ParallelConstraintsFormABond) {
  auto p = tracked(points(2));
  distance(p[0], p[1]);
  distance(p[0], p[1]);
  const Shape shape = decompose(p[0]);
  EXPECT_EQ(shape.bonds, 1);
}

// A square with one diagonal: the diagonal's ends are a separation pair; two triangles and the
// bond of the diagonal remain.
TEST_F(SplitDecompositionTest, SquareWithDiagonalSplitsAtTheDiagonal) {
  auto p = tracked(points(4));
  distance(p[0], p[1]);
  distance(p[1], p[2]);
  distance(p[2], p[3]);
  distance(p[3], p[0]);
  distance(p[0], p[2]);
  for (ZRV2_g_node* start : p) {
    split.reset();
    EXPECT_EQ(decompose(start), (Shape{1, 2, 0})) << "from point " << (start - p[0]);
  }
}

// A central triangle with a triangle on each of its sides: three separation pairs. The central
// triangle keeps no constraint of its own (all three sides stand in bonds), so it is folded into one
// neighbouring bond; the other two bonds stay between it and their outer triangles.
TEST_F(SplitDecompositionTest, TriangleOfTriangles) {
  auto p = tracked(points(6));
  ZRV2_g_node *a = p[0], *b = p[1], *c = p[2];
  distance(a, b);
  distance(b, c);
  distance(c, a);
  distance(p[3], a);
  distance(p[3], b);
  distance(p[4], b);
  distance(p[4], c);
  distance(p[5], c);
  distance(p[5], a);
  for (ZRV2_g_node* start : p) {
    split.reset();
    EXPECT_EQ(decompose(start), (Shape{2, 3, 1}));
  }
}

// A ladder of three quadrilaterals sharing their rungs: two separation pairs.
TEST_F(SplitDecompositionTest, ChainOfQuadrilaterals) {
  auto a = tracked(points(4));
  auto b = tracked(points(4));
  for (int i = 0; i < 4; ++i) distance(a[i], b[i]);
  for (int i = 0; i < 3; ++i) {
    distance(a[i], a[i + 1]);
    distance(b[i], b[i + 1]);
  }
  for (ZRV2_g_node* start : {a[0], a[1], b[2], b[3]}) {
    split.reset();
    EXPECT_EQ(decompose(start), (Shape{2, 3, 0}));
  }
}

// The bracing of K3,3 is triconnected: nothing splits.
TEST_F(SplitDecompositionTest, CompleteBipartiteBracingIsTriconnected) {
  auto a = tracked(points(3));
  auto b = tracked(points(3));
  for (ZRV2_g_node* x : a)
    for (ZRV2_g_node* y : b) distance(x, y);
  EXPECT_EQ(decompose(a[0]), (Shape{0, 0, 1}));
}

// Two triangles sharing one point: the first one finished is a block hanging on the cut point.
TEST_F(SplitDecompositionTest, TrianglesSharingAPointSplitAtTheCutVertex) {
  auto p = tracked(points(5));
  distance(p[0], p[1]);
  distance(p[1], p[2]);
  distance(p[2], p[0]);
  distance(p[2], p[3]);
  distance(p[3], p[4]);
  distance(p[4], p[2]);
  for (ZRV2_g_node* start : p) {
    split.reset();
    EXPECT_EQ(decompose(start), (Shape{0, 2, 0}));
    int cut_blocks = 0;
    for (ZRV2_split_component* c : components()) {
      if (c->origin != kSplitOriginCutVertex) continue;
      ++cut_blocks;
      // The block hangs on the rest through an arc at the shared point.
      ASSERT_NE(c->link_edge, nullptr);
      EXPECT_TRUE(c->link_edge->source->node == p[2] || c->link_edge->target->node == p[2]);
    }
    EXPECT_EQ(cut_blocks, 1);
  }
}

}  // namespace

namespace {

// Markers made on a real part: the piece's constraints move onto split copies, and discarding the
// markers puts every constraint back on its original geometry and leaves no copy behind.
class SplitMarkerTest : public GraphTest {
 protected:
  ~SplitMarkerTest() override {
    while (!markers.empty()) static_cast<ZRV2_split_marker_g_node*>(markers.pop())->discard();
    while (resolved.head != nullptr) static_cast<ZRV2_g_node*>(resolved.head)->erase();
  }

  // The far end of each constraint as it stands now.
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> ends_of(const std::vector<ZRV2_d_node*>& constraints) {
    std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> out;
    for (ZRV2_d_node* d : constraints) out.push_back({d->first_end_node(), d->second_end_node()});
    return out;
  }

  int split_copies_in(ZRV2_node_list& l) {
    int n = 0;
    if (l.head == nullptr) return 0;
    ZRV2_node* x = l.head;
    do {
      ZRV2_g_node* const g = x->as_g_node();
      if (g != nullptr && g->get_split_original() != nullptr) ++n;
      x = x->next;
    } while (x != l.head);
    return n;
  }

  // No node carries a mark other than `kept`, and no constraint does either.
  void expect_no_marks_but(std::uint32_t kept) {
    if (list.head == nullptr) return;
    ZRV2_node* n = list.head;
    do {
      EXPECT_EQ(n->mark_word & ~kept, 0u);
      n = n->next;
    } while (n != list.head);
    EXPECT_EQ(ctx()->flag_pool & ~kept, 0u);
  }

  // A point at its place (the geometry is read from the application).
  ZRV2_g_node* placed(double x, double y) {
    ZRV2_g_node* const g = point(x, y);
    g->reload_geometry(0, 0);
    return g;
  }

  // Two bodies joined at a and b: a rigid quadrilateral (a, b, x, y) and a triangle (u, v, w) held
  // at a by two bars and at b by one. The bars in the order a-x, a-y, b-x, b-y, x-y, u-v, v-w, w-u,
  // u-a, w-a, v-b; x, y, u, v, w are appended to `body` when given.
  std::vector<ZRV2_d_node*> bodies_between(ZRV2_g_node* a, ZRV2_g_node* b, std::vector<ZRV2_g_node*>* body = nullptr) {
    ZRV2_g_node* const x = placed(3, -6);
    ZRV2_g_node* const y = placed(8, -7);
    ZRV2_g_node* const u = placed(2, 6);
    ZRV2_g_node* const v = placed(9, 7);
    ZRV2_g_node* const w = placed(-3, 9);
    if (body != nullptr) body->insert(body->end(), {x, y, u, v, w});
    std::vector<ZRV2_d_node*> bars;
    for (auto [p, q] : std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>>{
             {a, x}, {a, y}, {b, x}, {b, y}, {x, y}, {u, v}, {v, w}, {w, u}, {u, a}, {w, a}, {v, b}})
      bars.push_back(join(p, q, DISTANCE));
    return bars;
  }

  ZRV2_stack<ZRV2_g_node> markers;
  ZRV2_g_node_list resolved;
};

// Two bodies joined at the points a and b: a rigid quadrilateral (a, b, x, y) and a triangle
// (u, v, w) held at a by two bars and at b by one. Every point meets three or more constraints.
TEST_F(SplitMarkerTest, TwoPointMarkersMoveThePieceAndDiscardPutsItBack) {
  ZRV2_g_node* const a = placed(0, 0);
  ZRV2_g_node* const b = placed(10, 0);
  const std::vector<ZRV2_d_node*> all = bodies_between(a, b);
  const auto before = ends_of(all);

  ZRV2_split_with_angles split(&dims, nullptr, &list, &dimension_system.unknown_list, &resolved,
                               &dimension_system.unresolvable_list, 0, &markers);
  {
    ZRV2_auto_flag mark(&ctx()->flag_pool);
    split.split_all(mark);
  }
  ASSERT_GE(markers.count(), 1u);
  for (std::size_t i = 0; i < markers.count(); ++i) {
    auto* const m = static_cast<ZRV2_split_marker_g_node*>(markers.at(i));
    EXPECT_EQ(m->is_two_point(), 1);
    EXPECT_EQ(m->owner_list, &resolved);
    EXPECT_EQ(m->kind(), kGKindNotGeometry);
    // Its renormalise constraint joins split copies; the chain partner joins geometry standing for
    // the same originals on the other side (itself on copies when a later cut split that side).
    ZRV2_d_node* const d = m->renormalise_node();
    ASSERT_NE(d, nullptr);
    ZRV2_d_node* const partner = d->get_renormalised_node();
    ASSERT_NE(partner, nullptr);
    ASSERT_NE(partner, d);
    EXPECT_NE(d->first_end_node()->get_split_original(), nullptr);
    EXPECT_NE(d->second_end_node()->get_split_original(), nullptr);
    EXPECT_EQ(d->first_end_node()->get_original(), partner->first_end_node()->get_original());
    EXPECT_EQ(d->second_end_node()->get_original(), partner->second_end_node()->get_original());
  }
  // Some constraints of the pieces now end on copies; the copies went to the unresolved list.
  EXPECT_NE(ends_of(all), before);
  EXPECT_GT(split_copies_in(list), 0);
  EXPECT_EQ(ctx()->flag_pool, 0u);

  while (!markers.empty()) static_cast<ZRV2_split_marker_g_node*>(markers.pop())->discard();
  EXPECT_EQ(ends_of(all), before);
  EXPECT_EQ(split_copies_in(list), 0);
  EXPECT_EQ(resolved.head, nullptr);
  for (ZRV2_d_node* d : all) {
    EXPECT_TRUE(d->first_link()->is_active());
    EXPECT_TRUE(d->second_link()->is_active());
  }
}

// A part without a cut vertex or separation pair leaves no marker and moves nothing.
TEST_F(SplitMarkerTest, TriconnectedPartMakesNoMarker) {
  std::vector<ZRV2_g_node*> a{point(0, 0), point(1, 0), point(2, 0)};
  std::vector<ZRV2_g_node*> b{point(0, 1), point(1, 1), point(2, 1)};
  std::vector<ZRV2_d_node*> all;
  for (ZRV2_g_node* p : a)
    for (ZRV2_g_node* q : b) all.push_back(join(p, q, DISTANCE));
  const auto before = ends_of(all);
  ZRV2_split_with_angles split(&dims, nullptr, &list, &dimension_system.unknown_list, &resolved,
                               &dimension_system.unresolvable_list, 0, &markers);
  {
    ZRV2_auto_flag mark(&ctx()->flag_pool);
    split.split_all(mark);
  }
  EXPECT_EQ(markers.count(), 0u);
  EXPECT_EQ(ends_of(all), before);
  EXPECT_EQ(split_copies_in(list), 0);
  expect_no_marks();
}

}  // namespace

namespace {

// The driver on the two bodies under a forced abort: the markers it made are discarded (every copy
// merged back, every constraint on its original again), and a visit mark that another walk holds on
// the geometry outlives the driver's clearing of its own marks.
TEST_F(SplitMarkerTest, AbortedDriverLeavesOtherMarksAndNoCopies) {
  ZRV2_g_node* const a = placed(0, 0);
  ZRV2_g_node* const b = placed(10, 0);
  const std::vector<ZRV2_d_node*> all = bodies_between(a, b);
  const auto before = ends_of(all);

  ZRV2_auto_flag outside(&ctx()->flag_pool);
  outside.mark(a);
  outside.mark(all[0]);
  ctx()->force_abort = ABORT_FROM_SPLITTING;
  const int result = ZRV2_split_reducible(&dims, nullptr, &list, &dimension_system.unknown_list, &resolved,
                                          &dimension_system.unresolvable_list, 0, ctx());
  ctx()->force_abort = ABORT_OFF;
  ctx()->abort_flag = 0;
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(outside.is_marked(a));
  EXPECT_TRUE(outside.is_marked(all[0]));
  outside.clear_mark(a);
  outside.clear_mark(all[0]);
  EXPECT_EQ(ends_of(all), before);
  EXPECT_EQ(split_copies_in(list), 0);
  EXPECT_EQ(split_copies_in(dimension_system.unknown_list), 0);
  EXPECT_EQ(resolved.head, nullptr);
  expect_no_marks_but(outside.bit());
}

}  // namespace

namespace {

// The line-set pass looks only at direction classes shared by two or more lines: over a part whose
// lines all have classes of their own it makes nothing and leaves no mark behind.
TEST_F(SplitMarkerTest, LineSetPassWithDistinctDirectionsDoesNothing) {
  ZRV2_g_node* const p = placed(0, 0);
  ZRV2_g_node* const q = placed(5, 1);
  ZRV2_g_node* const r = placed(2, 4);
  ZRV2_g_node* const lines[] = {line(1, 0), line(0, 1), line(1, 1)};
  for (int i = 0; i < 3; ++i) {
    lines[i]->reload_geometry(0, 0);
    lines[i]->direction_class = i + 1;
  }
  std::vector<ZRV2_d_node*> all;
  for (auto [a, b] : std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>>{{p, q},
                                                                        {q, r},
                                                                        {r, p},
                                                                        {p, lines[0]},
                                                                        {q, lines[1]},
                                                                        {r, lines[2]},
                                                                        {lines[0], q},
                                                                        {lines[1], r},
                                                                        {lines[2], p}})
    all.push_back(join(a, b, DISTANCE));
  const auto before = ends_of(all);
  ZRV2_split_line_set split(&dims, nullptr, &list, &dimension_system.unknown_list, &resolved,
                            &dimension_system.unresolvable_list, 0, &markers);
  {
    ZRV2_auto_flag mark(&ctx()->flag_pool);
    split.split_all(mark);
  }
  EXPECT_EQ(markers.count(), 0u);
  EXPECT_EQ(ends_of(all), before);
  EXPECT_EQ(split_copies_in(list), 0);
  expect_no_marks();
}

}  // namespace

namespace {

struct MergeCase {
  const char* what;
  int points;
  std::vector<std::pair<int, int>> sides;
  Shape shape;
};

// Pieces the search leaves side by side are merged: a cycle, cut into triangles at its points of
// degree two, comes back as one polygon holding every side; the bonds of three paths between the same
// two points and their direct side become one bond, while without the side that bond holds only
// virtual edges and is folded into a neighbouring polygon, which becomes triconnected; a pair of points
// held twice at a separation pair keeps both constraints. From every start point the pieces glue back
// into the graph given.
TEST_F(SplitDecompositionTest, AdjacentPiecesOfOneTypeMerge) {
  const MergeCase cases[] = {
      {"square", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {0, 1, 0}},
      {"hexagon", 6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}, {0, 1, 0}},
      {"three paths and a side", 5, {{0, 2}, {2, 1}, {0, 3}, {3, 1}, {0, 4}, {4, 1}, {0, 1}}, {1, 3, 0}},
      {"three paths", 5, {{0, 2}, {2, 1}, {0, 3}, {3, 1}, {0, 4}, {4, 1}}, {0, 2, 1}},
      {"square with a doubled diagonal", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {0, 2}}, {1, 2, 0}},
      {"pentagon with a doubled chord", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {1, 3}, {3, 1}}, {1, 2, 0}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    edges.clear();
    all_points.clear();
    auto p = tracked(points(c.points));
    std::vector<ZRV2_d_node*> made;
    for (auto [i, j] : c.sides) made.push_back(distance(p[i], p[j]));
    for (std::size_t i = 0; i < p.size(); ++i) {
      split.reset();
      EXPECT_EQ(decompose(p[i]), c.shape) << "from point " << i;
    }
    split.reset();
    for (ZRV2_d_node* d : made) d->erase();
  }
}

}  // namespace

namespace {

// The owners of an equation's terms, in term order.
std::vector<ZRV2_g_node*> term_owners(ZRV2_e_node* e) {
  std::vector<ZRV2_g_node*> out;
  for (std::size_t i = 0; i < e->term_count(); ++i) out.push_back(e->term(i)->owner_node());
  return out;
}

int radius_renormalisations(ZRV2_g_node* g) {
  int n = 0;
  if (g->r_links == nullptr || g->r_links->head == nullptr) return 0;
  ZRV2_node* link = g->r_links->head;
  do {
    ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
    if (v != nullptr && v->is_renormalise() != 0) ++n;
    link = link->next;
  } while (link != g->r_links->head);
  return n;
}

// What a cut hands to the split copies besides the constraint links: the terms of application
// equations and the implied relations of the cut geometry's merged group.
class SplitMarkerMovesTest : public SplitMarkerTest {
 protected:
  ~SplitMarkerMovesTest() override {
    while (!markers.empty()) static_cast<ZRV2_split_marker_g_node*>(markers.pop())->discard();
    while (equations.head != nullptr) static_cast<ZRV2_v_node*>(equations.head)->erase();
  }

  // A non-linear application equation with terms on a and b.
  ZRV2_e_node* equation_over(ZRV2_g_node* a, ZRV2_g_node* b) {
    auto* const e = new ZRV2_e_node(&equations, 0.0);
    e->equation->type = ZRV2_equation::kNonLinear;
    for (ZRV2_g_node* g : {a, b}) {
      if (g->freedom_count <= 0) g->freedom_count = 2;
      EXPECT_EQ(g->add_to_equation(e, nullptr), 1);
    }
    return e;
  }

  // Two triangles sharing the point c = points[0]: c, p, p2 with bars all round and c, q, q2 with
  // bars q-q2 and q2-c (points 1 to 4 are p, p2, q, q2). Returns the bars, the first triangle's
  // three first.
  std::vector<ZRV2_d_node*> triangles_at_c(bool close_second) {
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {-4, 1}, {-3, -3}, {4, 1}, {3, -3}})
      points.push_back(placed(x, y));
    ZRV2_g_node* const c = points[0];
    std::vector<ZRV2_d_node*> bars;
    for (auto [a, b] : std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>>{
             {c, points[1]}, {points[1], points[2]}, {points[2], c}, {points[3], points[4]}, {points[4], c}})
      bars.push_back(join(a, b, DISTANCE));
    if (close_second) bars.push_back(join(c, points[3], DISTANCE));
    return bars;
  }

  // The two bodies of the two-point test: a, b, x, y, u, v, w as points 0 to 6.
  std::vector<ZRV2_d_node*> two_bodies() {
    points.push_back(placed(0, 0));
    points.push_back(placed(10, 0));
    return bodies_between(points[0], points[1], &points);
  }

  void split_all() {
    ZRV2_split_with_angles split(&dims, nullptr, &list, &dimension_system.unknown_list, &resolved,
                                 &dimension_system.unresolvable_list, 0, &markers);
    ZRV2_auto_flag mark(&ctx()->flag_pool);
    split.split_all(mark);
  }

  ZRV2_node_list equations;
  std::vector<ZRV2_g_node*> points;
};

// The second triangle is closed by an application equation between c and q alone (its edge there
// is an equation edge), and the first carries one more equation over c and p beside its bar. The
// cut at c moves the piece's relations onto c's split copy: the equation terms at c of the
// equations inside the piece go with them, those of the other piece stay; discarding the marker
// hands every term back to c.
TEST_F(SplitMarkerMovesTest, CutVertexMovesTheEquationTermsOfThePieceToTheCopy) {
  const std::vector<ZRV2_d_node*> bars = triangles_at_c(false);
  ZRV2_g_node* const c = points[0];
  ZRV2_e_node* const across_first = equation_over(c, points[1]);
  ZRV2_e_node* const closing_second = equation_over(c, points[3]);
  const auto first_before = term_owners(across_first);
  const auto second_before = term_owners(closing_second);

  split_all();
  ASSERT_EQ(markers.count(), 1u);
  ZRV2_g_node* const copy = zrv2_newest_split_copy(c);
  ASSERT_NE(copy, nullptr);
  // The piece cut off is the triangle whose bars now end at the copy.
  const bool first_cut = bars[0]->first_end_node() == copy;
  const bool second_cut = bars[4]->second_end_node() == copy;
  ASSERT_NE(first_cut, second_cut);
  const auto moved_owners = term_owners(first_cut ? across_first : closing_second);
  const auto kept_owners = term_owners(first_cut ? closing_second : across_first);
  EXPECT_EQ(std::count(moved_owners.begin(), moved_owners.end(), c), 0) << "a term of the piece left on the cut point";
  EXPECT_NE(std::count(moved_owners.begin(), moved_owners.end(), copy), 0);
  EXPECT_EQ(std::count(kept_owners.begin(), kept_owners.end(), copy), 0) << "a term of the rest moved to the copy";
  EXPECT_NE(std::count(kept_owners.begin(), kept_owners.end(), c), 0);

  while (!markers.empty()) static_cast<ZRV2_split_marker_g_node*>(markers.pop())->discard();
  EXPECT_EQ(term_owners(across_first), first_before);
  EXPECT_EQ(term_owners(closing_second), second_before);
}

// The two bodies joined at a and b, each bar at a or b doubled by an application equation over
// the same two points. Whichever pieces the separation pairs cut off, every equation ends where its
// bar ends: its term at a pair end sits on the node the bar now ends on (the original or its copy),
// and some terms did move to copies; discarding the markers hands every term back.
TEST_F(SplitMarkerMovesTest, SeparationPairMovesEquationTermsWithTheBars) {
  const std::vector<ZRV2_d_node*> bars = two_bodies();
  ZRV2_g_node* const a = points[0];
  ZRV2_g_node* const b = points[1];
  std::vector<std::pair<ZRV2_d_node*, ZRV2_e_node*>> doubled;
  for (ZRV2_d_node* d : bars) {
    ZRV2_g_node* const p = d->first_end_node();
    ZRV2_g_node* const q = d->second_end_node();
    if (p == a || p == b || q == a || q == b) doubled.push_back({d, equation_over(p, q)});
  }
  std::vector<std::vector<ZRV2_g_node*>> before;
  for (auto [d, e] : doubled) before.push_back(term_owners(e));

  split_all();
  ASSERT_GE(markers.count(), 1u);
  int on_copies = 0;
  for (auto [d, e] : doubled) {
    const auto owners = term_owners(e);
    for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()}) {
      ZRV2_g_node* const original = end->get_original();
      if (original != a && original != b) continue;
      SCOPED_TRACE(original == a ? "end a" : "end b");
      // Every term over this end's original sits on the node the bar ends on.
      for (ZRV2_g_node* owner : owners) {
        if (owner->get_original() == original) {
          EXPECT_EQ(owner, end);
        }
      }
      if (end->get_split_original() != nullptr) ++on_copies;
    }
  }
  EXPECT_GT(on_copies, 0);

  while (!markers.empty()) static_cast<ZRV2_split_marker_g_node*>(markers.pop())->discard();
  for (std::size_t i = 0; i < doubled.size(); ++i) EXPECT_EQ(term_owners(doubled[i].second), before[i]);
}

// About the cut point c two identified circles, each with a radius freedom of its own. The cut at
// c rebuilds the implied relations of c's merged group: the circle cluster that solves as one
// geometry keeps one radius renormalisation.
TEST_F(SplitMarkerMovesTest, CutVertexRebuildsTheImpliedRelationsOfItsMergedGroup) {
  triangles_at_c(true);
  ZRV2_g_node* const first = circle();
  ZRV2_g_node* const second = circle();
  identify(first, second);
  join(points[0], first, CONCENTRIC);
  first->make_radius_freedom(&list, &dims, RADIUS);
  second->make_radius_freedom(&list, &dims, RADIUS);
  ASSERT_EQ(radius_renormalisations(first) + radius_renormalisations(second), 2);

  split_all();
  ASSERT_EQ(markers.count(), 1u);
  EXPECT_EQ(radius_renormalisations(first) + radius_renormalisations(second), 1);
}

}  // namespace

namespace {

// A cut spline or conic by its split copy made by hand: its curve-derivative constraints and its
// curve length (with the parameter-value link of the length's help point) go to the copy; its
// other relations, a control-point dependence among them, stay on the curve.
TEST_F(SplitMarkerTest, CurveLinksOfACutCurveMoveToItsCopy) {
  for (int kind : {int{kGKindSpline}, int{kGKindConic}}) {
    SCOPED_TRACE(kind);
    ZRV2_g_node* const curve = add(app.add_point(0, 0), kind);
    ZRV2_g_node* const copy = zrv2_create_split_copy(curve, &dims, &list);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, curve);
    ZRV2_d_node* const direction = join(curve, line(), DERIV1_DIR);
    ZRV2_d_node* const curvature = join(curve, point(1, 1), CURVATURE);
    ZRV2_d_node* const control = join(curve, point(2, 2), CP_DEPENDENCE);
    ZRV2_d_node* const distance = join(curve, point(3, 3), DISTANCE);
    ZRV2_d_node* const length = join(curve, curve, CURVE_LENGTH);
    length->d_flags |= ZRV2_p_node::kConstraintHasHelpParameter;
    ZRV2_d_node* const where = join(curve, point(4, 4), PARAMETER_VALUE);
    ZRV2_d_node* const elsewhere = join(curve, point(5, 5), PARAMETER_VALUE);
    ZRV2_p_node* const help = zrv2_find_or_make_p_node(&dimension_system, length->first_link());
    ASSERT_NE(help, nullptr);
    help->set_fixing_link(where->first_link());

    zrv2_move_curve_links_to_copy(curve, copy);

    for (ZRV2_d_node* d : {direction, curvature, length, where}) {
      SCOPED_TRACE(d->kind);
      EXPECT_EQ(d->first_end_node(), copy);
    }
    EXPECT_EQ(length->second_end_node(), copy);
    for (ZRV2_d_node* d : {control, distance, elsewhere}) {
      SCOPED_TRACE(d->kind);
      EXPECT_EQ(d->first_end_node(), curve);
    }
    // Moved once: nothing is left to move, and a curve without a copy keeps its links.
    zrv2_move_curve_links_to_copy(copy, nullptr);
    zrv2_move_curve_links_to_copy(curve, curve);
    EXPECT_EQ(direction->first_end_node(), copy);
    EXPECT_EQ(control->first_end_node(), curve);
  }
}

}  // namespace

namespace {

// The separation pair (A, B) between two bodies: x, y braced to both ends, and the triangle u, v, w
// held at A by two bars and at B by one; optionally a constraint straight from A to B.
class SplitPairMarkerTest : public SplitMarkerTest {
 protected:
  enum End { kPoint, kLine, kCircle };

  ZRV2_g_node* end_of(End kind, double x, double y, double dx, double dy) {
    ZRV2_g_node* g = nullptr;
    switch (kind) {
      case kPoint:
        g = point(x, y);
        break;
      case kLine:
        g = add(app.add_line(x, y, dx, dy), kGKindLine);
        break;
      case kCircle:
        g = add(app.add_circle(x, y, 1.5), kGKindCircle);
        break;
    }
    g->reload_geometry(0, 0);
    // Classes of their own, as the class pass gives every geometry.
    g->location_class = g->identity_class = next_class++;
    return g;
  }

  void two_bodies(ZRV2_g_node* a, ZRV2_g_node* b, int direct_kind) {
    bodies_between(a, b);
    if (direct_kind >= 0) join(a, b, direct_kind);
  }

  template <class Split>
  void split_all() {
    Split split(&dims, nullptr, &list, &dimension_system.unknown_list, &resolved, &dimension_system.unresolvable_list,
                0, &markers);
    ZRV2_auto_flag mark(&ctx()->flag_pool);
    split.split_all(mark);
    // As the driver does once its passes are done: no node keeps the split's mark, placed ones included.
    zrv2_split_clear_list_marks(&list, &dimension_system.unknown_list, &resolved, &dimension_system.unresolvable_list,
                                mark);
  }

  // The marker whose renormalise constraint stands between the copies of a and b (either order).
  ZRV2_split_marker_g_node* marker_at(ZRV2_g_node* a, ZRV2_g_node* b) {
    for (std::size_t i = 0; i < markers.count(); ++i) {
      auto* const m = static_cast<ZRV2_split_marker_g_node*>(markers.at(i));
      ZRV2_d_node* const d = m->renormalise_node();
      if (m->is_two_point() == 0 || d == nullptr) continue;
      ZRV2_g_node* const f = d->first_end_node()->get_original();
      ZRV2_g_node* const s = d->second_end_node()->get_original();
      if ((f == a && s == b) || (f == b && s == a)) return m;
    }
    return nullptr;
  }

  int next_class = 101;
};

// What the cut at a separation pair records as the relation the rest of the graph holds between its
// ends, and which pairs are not cut: two free points carry a distance, or a directed distance where
// angles are ignored; two lines carry an angle, a right angle when their direction classes are
// opposite (or, fixed, when they stand square), and are not cut when they share a direction class
// or angles are ignored; a lone COINCIDENT straight between the ends is carried as such, except
// between a point and a circle, where it is a distance.
TEST_F(SplitPairMarkerTest, RenormaliseKindOfASeparationPair) {
  struct Case {
    const char* name;
    End a_kind, b_kind;
    double b_dx, b_dy;     // b's direction when a line (a runs along x)
    int a_class, b_class;  // direction classes of lines
    bool fixed;            // both ends fixed
    bool ignores;          // the split that ignores angles
    int direct;            // the constraint from a to b, or -1
    int kind;              // the renormalise kind, or -1: no marker at the pair
  };
  const Case cases[] = {
      {"two points", kPoint, kPoint, 0, 0, 0, 0, false, false, -1, DISTANCE},
      {"two points, angles ignored", kPoint, kPoint, 0, 0, 0, 0, false, true, -1, DIRECTED_DISTANCE},
      {"point and circle, angles ignored", kPoint, kCircle, 0, 0, 0, 0, false, true, -1, DIRECTED_DISTANCE},
      {"two lines", kLine, kLine, 1, 1, 1, 2, false, false, -1, ANGLE},
      {"two lines of opposite classes", kLine, kLine, 1, 1, 1, -1, false, false, -1, PERPENDICULAR},
      {"two lines of one class", kLine, kLine, 1, 1, 1, 1, false, false, -1, -1},
      {"two lines, angles ignored", kLine, kLine, 1, 1, 1, 2, false, true, -1, -1},
      {"two fixed square lines", kLine, kLine, 0, 1, 1, 2, true, false, -1, PERPENDICULAR},
      {"two fixed slanted lines", kLine, kLine, 1, 1, 1, 2, true, false, -1, ANGLE},
      {"point on a line", kPoint, kLine, 1, 0, 0, 0, false, false, COINCIDENT, COINCIDENT},
      {"point on a circle", kPoint, kCircle, 0, 0, 0, 0, false, false, COINCIDENT, DISTANCE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const a = end_of(c.a_kind, 0, 0, 1, 0);
    ZRV2_g_node* const b = end_of(c.b_kind, 10, 0, c.b_dx, c.b_dy);
    if (c.a_kind == kLine) a->direction_class = c.a_class;
    if (c.b_kind == kLine) b->direction_class = c.b_class;
    if (c.fixed) a->fixity = b->fixity = kFixityFixed;
    two_bodies(a, b, c.direct);
    if (c.ignores) {
      split_all<ZRV2_split_without_angles>();
    } else {
      split_all<ZRV2_split_with_angles>();
    }
    ZRV2_split_marker_g_node* const m = marker_at(a, b);
    if (c.kind < 0) {
      EXPECT_EQ(m, nullptr);
    } else {
      ASSERT_NE(m, nullptr);
      ZRV2_d_node* const near_side = m->renormalise_node();
      ZRV2_d_node* const far_side = near_side->get_renormalised_node();
      ASSERT_NE(far_side, nullptr);
      EXPECT_EQ(near_side->kind, c.kind);
      EXPECT_EQ(far_side->kind, c.kind);
      EXPECT_EQ(m->pass, c.ignores ? 1 : 0);
      // The marker's ends are split copies of a and b; the far side joins geometry standing for them.
      for (int i = 0; i < 2; ++i) {
        ZRV2_g_node* const end = m->end_node(i);
        EXPECT_EQ(m->end_is_split(i), 1);
        EXPECT_NE(end->get_split_original(), nullptr);
        EXPECT_TRUE(end->get_original() == a || end->get_original() == b);
      }
    }
    while (!markers.empty()) static_cast<ZRV2_split_marker_g_node*>(markers.pop())->discard();
    EXPECT_EQ(split_copies_in(list), 0);
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

// A fixed pair of points cut while angles are ignored is not cut when the piece holds a line whose
// fixed direction reference is of neither its own nor the opposite direction class: moving the
// piece by a shift alone would not keep that direction. A line of the reference's own class, or no
// such line, leaves the cut (a directed distance); a pair that is not fixed is cut whatever the line.
TEST_F(SplitPairMarkerTest, FixedPairIsNotCutAcrossALineOfAnotherDirectionClass) {
  struct Case {
    const char* name;
    bool fixed;      // a and b fixed
    bool lines;      // a line in each body held parallel to a fixed line
    int line_class;  // the lines' direction class (the fixed line's is 5)
    bool cut;
  };
  const Case cases[] = {
      {"no line", true, false, 0, true},
      {"lines of the reference's class", true, true, 5, true},
      {"lines of another class", true, true, 6, false},
      {"free pair, lines of another class", false, true, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const a = end_of(kPoint, 0, 0, 1, 0);
    ZRV2_g_node* const b = end_of(kPoint, 10, 0, 1, 0);
    if (c.fixed) a->fixity = b->fixity = kFixityFixed;
    std::vector<ZRV2_g_node*> body;  // x, y, u, v, w
    bodies_between(a, b, &body);
    if (c.lines) {
      ZRV2_g_node* const reference = end_of(kLine, 0, -20, 7, 1);
      reference->fixity = kFixityFixed;
      reference->direction_class = 5;
      // Each line meets three points of its body, so it stays inside that body's piece.
      const std::vector<std::vector<ZRV2_g_node*>> on_line = {{body[2], body[3], body[4]}, {body[0], body[1], b}};
      for (const auto& points : on_line) {
        ZRV2_g_node* const l = end_of(kLine, 2, 6, 7, 1);
        l->direction_class = c.line_class;
        for (ZRV2_g_node* q : points) join(q, l, COINCIDENT);
        join(l, reference, PARALLEL);
      }
    }
    split_all<ZRV2_split_without_angles>();
    ZRV2_split_marker_g_node* const m = marker_at(a, b);
    if (c.cut) {
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->renormalise_node()->kind, DIRECTED_DISTANCE);
    } else {
      EXPECT_EQ(m, nullptr);
    }
    while (!markers.empty()) static_cast<ZRV2_split_marker_g_node*>(markers.pop())->discard();
    EXPECT_EQ(split_copies_in(list), 0);
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

// A pair end that is a circle about a fixed point (the point already placed, off the list being
// split) is carried by that point: the renormalise constraints join the fixed point and the split
// copy of it, never the circle, in either split.
TEST_F(SplitPairMarkerTest, PairEndHeldByAFixedCentreIsCarriedByTheCentre) {
  for (const bool ignores : {false, true}) {
    SCOPED_TRACE(ignores ? "angles ignored" : "with angles");
    ZRV2_g_node* const centre = end_of(kPoint, 0, 0, 1, 0);
    centre->fixity = kFixityFixed;
    centre->status = RESOLVED;
    centre->move_to_list(&resolved, nullptr);
    ZRV2_g_node* const ring = end_of(kCircle, 0, 0, 1, 0);
    join(ring, centre, CONCENTRIC);
    ZRV2_g_node* const b = end_of(kPoint, 10, 0, 1, 0);
    bodies_between(ring, b);
    if (ignores) {
      split_all<ZRV2_split_without_angles>();
    } else {
      split_all<ZRV2_split_with_angles>();
    }
    int at_centre = 0;
    for (std::size_t i = 0; i < markers.count(); ++i) {
      auto* const m = static_cast<ZRV2_split_marker_g_node*>(markers.at(i));
      ZRV2_d_node* const near_side = m->renormalise_node();
      if (m->is_two_point() == 0 || near_side == nullptr) continue;
      ZRV2_d_node* const far_side = near_side->get_renormalised_node();
      ASSERT_NE(far_side, nullptr);
      for (int end = 0; end < 2; ++end) {
        ZRV2_g_node* const near_end = end == 0 ? near_side->first_end_node() : near_side->second_end_node();
        ZRV2_g_node* const far_end = end == 0 ? far_side->first_end_node() : far_side->second_end_node();
        EXPECT_NE(near_end->get_original(), ring);
        EXPECT_NE(far_end->get_original(), ring);
        if (far_end != centre) continue;
        ++at_centre;
        EXPECT_EQ(near_end->get_split_original(), centre);
        EXPECT_EQ(m->end_node(end), near_end);
      }
    }
    EXPECT_GE(at_centre, 1);
    while (!markers.empty()) static_cast<ZRV2_split_marker_g_node*>(markers.pop())->discard();
    EXPECT_EQ(split_copies_in(list), 0);
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    centre->erase();
  }
}

// The relation recorded for a pair asked of the split directly, with no component to read: a
// fixed pair already held by a location relation that does not merge the two (an ellipse concentric
// with a point) keeps that relation's kind; a free pair or a merging relation falls through to a
// distance. An end that is a position copy of a geometry whose position was known first gives the
// refusing kind RADIUS, its source a plain distance.
TEST_F(SplitPairMarkerTest, SeparationKindOfAFixedLocationPairAndOfAPositionCopy) {
  struct Probe : ZRV2_split_with_angles {
    using ZRV2_split::separation_kind;
    using ZRV2_split_with_angles::ZRV2_split_with_angles;
  };
  Probe split(&dims, nullptr, &list, &dimension_system.unknown_list, &resolved, &dimension_system.unresolvable_list, 0,
              &markers);
  struct Case {
    const char* name;
    bool ellipse;  // the second end is an ellipse (else a circle)
    bool fixed;
    int kind;
  };
  const Case cases[] = {
      {"fixed point and ellipse, concentric", true, true, CONCENTRIC},
      {"free point and ellipse, concentric", true, false, DISTANCE},
      {"fixed point and circle, concentric (merging)", false, true, DISTANCE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = end_of(kPoint, 0, 0, 1, 0);
    ZRV2_g_node* const e = c.ellipse ? add(app.add_circle(0, 0, 2), kGKindEllipse) : end_of(kCircle, 0, 0, 1, 0);
    if (c.fixed) p->fixity = e->fixity = kFixityFixed;
    ZRV2_d_node* const d = join(e, p, CONCENTRIC);
    ASSERT_EQ(d->is_merging_constraint(), c.ellipse ? 0 : 1);
    EXPECT_EQ(split.separation_kind(nullptr, nullptr, p, e), c.kind);
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
  ZRV2_g_node* const source = end_of(kPoint, 0, 0, 1, 0);
  ZRV2_g_node* const q = end_of(kPoint, 5, 0, 1, 0);
  auto* const position = new ZRV2_position_g_node(source, &list);
  ASSERT_EQ(position->partial_copy_source(), source);
  EXPECT_EQ(split.separation_kind(nullptr, nullptr, position, q), RADIUS);
  EXPECT_EQ(split.separation_kind(nullptr, nullptr, q, position), RADIUS);
  EXPECT_EQ(split.separation_kind(nullptr, nullptr, source, q), DISTANCE);
}

}  // namespace
