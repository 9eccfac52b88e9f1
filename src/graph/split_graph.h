#pragma once
// The split graph of one connected part of the unresolved geometry and its triconnected
// decomposition. ZRV2_split builds an undirected multigraph (vertices for centre-merged groups of
// geometry nodes, edges for constraints and for dependence, offset and equation couplings, with a
// ground pair that ties all fixed geometry into one body), numbers it during one depth-first search,
// finds its cut vertices and separation pairs and leaves the pieces as components. The marker step
// then turns accepted pieces into split markers. The graph exists only while one part is split:
// reset deletes it. The split object owns its vertices, edges and components; it owns none of the
// geometry lists it is given.

#include <cstddef>
#include <cstdint>

#include "manager/stack.h"
#include "nodes/node.h"
#include "nodes/typed_node_lists.h"

class R8K_timer_manager;
class ZRV2_g_node;
class ZRV2_ap_node;
class ZRV2_h_node;
class ZRV2_flag;
class ZRV2_split_edge;
class ZRV2_split_component;
class ZRV2_idimension_system;

// A small stack of plain values with 128 entries inside the object, doubling onto the heap beyond.
template <class T>
class ZRV2_value_stack {
 public:
  static constexpr std::size_t inline_capacity = 128;
  ZRV2_value_stack() = default;
  ~ZRV2_value_stack() {
    if (data_ != slots_) delete[] data_;
  }
  ZRV2_value_stack(const ZRV2_value_stack&) = delete;
  ZRV2_value_stack& operator=(const ZRV2_value_stack&) = delete;

  std::size_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  void push(const T& value) {
    if (count_ == capacity_) {
      T* const block = new T[capacity_ * 2];
      for (std::size_t i = 0; i < count_; ++i) block[i] = data_[i];
      if (data_ != slots_) delete[] data_;
      data_ = block;
      capacity_ *= 2;
    }
    data_[count_++] = value;
  }
  // The top entry; callers test empty() first.
  T& top() { return data_[count_ - 1]; }
  void pop() {
    if (count_ > 0) --count_;
  }
  void clear() { count_ = 0; }

 private:
  T slots_[inline_capacity] = {};
  T* data_ = slots_;
  std::size_t count_ = 0;
  std::size_t capacity_ = inline_capacity;
};

// Edge kinds of the split graph.
enum : std::int32_t {
  kSplitEdgeConstraint = 0,  // a constraint, a virtual edge or a ground edge
  kSplitEdgeDependence = 1,
  kSplitEdgeOffset = 2,
  kSplitEdgeEquation = 3,
};

// Component types and origins.
enum : std::int32_t {
  kSplitBond = 0,
  kSplitPolygon = 1,
  kSplitTriconnected = 2,
  kSplitOriginCutVertex = 0,   // a block hanging on the rest at one cut vertex
  kSplitOriginSeparation = 1,  // split off at a separation pair or a group of parallel edges
  kSplitOriginGround = 2,      // the block of the ground pair, or the one closing the root
};

// One vertex: a centre-merged group of geometry nodes (or a ground vertex standing for the start
// node of a part entered from fixed geometry). Member of the split's vertex list; owns its arcs.
class ZRV2_split_vertex : public ZRV2_node {
 public:
  ZRV2_split_vertex(ZRV2_node_list* list, ZRV2_g_node* node_, std::int32_t number_);
  // Erases the arcs, then the vertex.
  void erase() override;

  ZRV2_g_node* node;          // the node first reached of the group; not owned
  std::int32_t number;        // build number, replaced by the path number
  ZRV2_split_vertex* lowpt1;  // low points (vertex pointers survive renumbering)
  ZRV2_split_vertex* lowpt2;
  ZRV2_split_vertex* highpt = nullptr;     // first vertex in path order with a frond into this one
  ZRV2_split_vertex* first_child;          // first adjacent vertex other than the parent
  ZRV2_split_vertex* last_low_child;       // see the decomposition
  ZRV2_split_edge* parent_edge = nullptr;  // the tree arc into this vertex; null for the root
  std::int32_t degree = 0;                 // edge ends at this vertex, both directions
  std::int32_t descendants = 1;            // vertices of the subtree, this one included
  std::int32_t arc_count = 0;
  ZRV2_node_list arcs;  // outgoing arcs (tree arcs and fronds); owned
};

// One edge. Real edges live in their source's arcs; virtual edges, twins and copies in the split's
// virtual-edge list. An edge never owns the vertices or the link it names.
class ZRV2_split_edge : public ZRV2_node {
 public:
  ZRV2_split_edge(ZRV2_node_list* list, ZRV2_split_vertex* source_, ZRV2_split_vertex* target_, ZRV2_ap_node* link_,
                  std::int32_t kind_);

  ZRV2_ap_node* link;  // the constraint end link at the source, or null
  std::int32_t starts_path = 0;
  ZRV2_split_vertex* source;
  ZRV2_split_vertex* target;
  ZRV2_split_edge* twin = nullptr;            // partner of a virtual edge
  ZRV2_split_component* component = nullptr;  // holder, null while in the graph
  ZRV2_split_edge* copy = nullptr;            // the copy made of a real edge that has no twin
  std::int32_t kind;                          // kSplitEdge*
};

// One piece of the decomposition: a bond, a polygon or a triconnected component.
class ZRV2_split_component : public ZRV2_node {
 public:
  ZRV2_split_component(ZRV2_node_list* list, std::int32_t type_, std::int32_t origin_);

  // Adds the edge on top; a polygon receiving its fourth edge becomes triconnected.
  void add_edge(ZRV2_split_edge* e);
  ZRV2_split_edge* top_edge() const { return edges.at(0); }

  ZRV2_stack<ZRV2_split_edge> edges;  // the last edge added on top
  std::int32_t edge_count = 0;
  std::int32_t type;                     // kSplitBond, kSplitPolygon, kSplitTriconnected
  std::int32_t origin;                   // kSplitOrigin*
  ZRV2_split_edge* link_edge = nullptr;  // the tree arc through which a cut-vertex block hangs on
};

struct ZRV2_split_triple {
  std::int32_t h = 0;
  ZRV2_split_vertex* a = nullptr;  // null: the end-of-stack separator
  ZRV2_split_vertex* b = nullptr;
};

class ZRV2_split {
 public:
  // The solver-made constraint list, the radius-node list, the four geometry lists, the mode and the
  // driver's marker stack (each marker made is pushed on it).
  ZRV2_split(ZRV2_node_list* solver_constraints, ZRV2_node_list* radius_nodes, ZRV2_node_list* unresolved,
             ZRV2_node_list* unknown, ZRV2_node_list* resolved, ZRV2_node_list* unresolvable, int mode,
             ZRV2_stack<ZRV2_g_node>* markers);
  virtual ~ZRV2_split();
  ZRV2_split(const ZRV2_split&) = delete;
  ZRV2_split& operator=(const ZRV2_split&) = delete;

  // ---- variant operations ----
  virtual int is_line_set() { return 0; }
  // Builds, decomposes and marks one part; then resets.
  virtual void split_connected_component(ZRV2_g_node* start, ZRV2_flag& mark);
  virtual int ignores_angles() { return 1; }
  // Whether a qualifying, not centre-merging constraint link makes an edge.
  virtual int is_edge_constraint(ZRV2_h_node* link);
  virtual int is_set_line(ZRV2_split_vertex*) { return 0; }
  virtual void update_lowpoints_tree(ZRV2_split_vertex* v, ZRV2_split_vertex* w);
  virtual void update_lowpoints_frond(ZRV2_split_vertex* v, ZRV2_split_vertex* w);
  virtual void sort_arcs();
  virtual void number_paths(ZRV2_split_vertex* v);
  virtual void push_tree_triple(ZRV2_split_edge* e, ZRV2_split_vertex* v, ZRV2_split_vertex* w);
  virtual void pop_after_tree_arc(ZRV2_split_edge* e, ZRV2_split_vertex* v, ZRV2_split_vertex* w);
  virtual void push_frond_triple(ZRV2_split_edge* e, ZRV2_split_vertex* v, ZRV2_split_vertex* w);
  virtual int same_vertex(ZRV2_split_vertex* a, ZRV2_split_vertex* b) { return a == b ? 1 : 0; }
  virtual int is_cut_arc(ZRV2_split_vertex* v, ZRV2_split_vertex* w);
  virtual void check_separation_pairs(ZRV2_split_vertex* v, ZRV2_split_vertex* w);

  // Every connected part of the unresolved list (parts with fixed geometry first); the copies made
  // go to the head of the unresolved list and the mark is cleared from the unresolved, unknown and
  // unresolvable lists.
  void split_all(ZRV2_flag& mark);
  // Deletes the graph of the current part.
  void reset();

  // ---- steps, public for the driver and for inspection ----
  // Builds the graph of the part of `start` (with the ground pair when it is fixed or frozen) and
  // answers the root; null for an internal kind or when the budget ran out (aborted is set then).
  ZRV2_split_vertex* build_graph(ZRV2_g_node* start, ZRV2_flag& mark);
  // Sorts, numbers and decomposes the graph from the root and merges the components. 0 when an
  // invariant of the search failed (aborted is set and no marker may be made).
  int decompose(ZRV2_split_vertex* root);
  // The marker step over the components.
  void make_markers();
  // The split vertex of a node while the graph exists; null otherwise.
  static ZRV2_split_vertex* vertex_of(const ZRV2_g_node* node);
  // The component holding an edge's twin (null without one).
  static ZRV2_split_component* twin_component(const ZRV2_split_edge* e);
  // The neighbour used by the merge steps: for origin 1 the holder of the top edge's twin, else the
  // holder of the link edge.
  static ZRV2_split_component* neighbour_of(const ZRV2_split_component* c);

  // Fields.
  std::int32_t aborted = 0;
  static constexpr int kSplitTimerKind = 1;   // the solver's own timers
  static constexpr int kSplitTimerLevel = 2;  // detail level of the part splits
  R8K_timer_manager* timer_manager = nullptr;  // the context's, for the timers of the part splits; not owned
  ZRV2_stack<ZRV2_g_node>* markers;  // not owned
  ZRV2_g_node_list copies;           // split copies made; moved to unresolved by split_all
  ZRV2_node_list* unresolved;        // not owned, nor are the next five
  ZRV2_node_list* unknown;
  ZRV2_node_list* resolved;
  ZRV2_node_list* unresolvable;
  ZRV2_node_list* solver_constraints;
  ZRV2_node_list* radius_nodes;
  ZRV2_stack<ZRV2_split_edge> edge_stack;
  ZRV2_value_stack<ZRV2_split_triple> triple_stack;
  ZRV2_node_list vertices;
  ZRV2_node_list components;     // the newest at the head
  ZRV2_node_list virtual_edges;  // virtual edges, twins and copies
  ZRV2_node_list retired_edges;  // edges merged away; deleted by reset
  std::uint32_t mark_pool = 0;   // private marks of the soundness check
  std::int32_t next_number = 0;
  std::int32_t new_path = 1;
  ZRV2_split_vertex* ground_a = nullptr;
  ZRV2_split_vertex* ground_b = nullptr;
  std::int32_t mode;
  ZRV2_stack<ZRV2_h_node> deferred_links;  // scoped by the depth at each build step
  std::int32_t line_class = 0;

 protected:
  // ---- construction (split_build.cpp) ----
  ZRV2_split_vertex* build_vertex(ZRV2_g_node* node, ZRV2_flag& mark, ZRV2_h_node* arrival);
  ZRV2_split_vertex* build_from_fixed(ZRV2_g_node* start, ZRV2_flag& mark);
  // Gives the node's centre-merged group the vertex (null clears it); 1 when a member is fixed or
  // frozen.
  int assign_vertex(ZRV2_g_node* node, ZRV2_split_vertex* vertex, int copy_marks);
  ZRV2_split_edge* add_arc(ZRV2_split_vertex* from, ZRV2_split_vertex* to, ZRV2_ap_node* link, std::int32_t kind);
  void add_ground_edge(ZRV2_split_vertex* v, ZRV2_split_vertex* ground);
  void couple(ZRV2_split_vertex* v, ZRV2_g_node* other, ZRV2_flag& mark, ZRV2_h_node* arrival, std::int32_t kind);
  void add_dependence_edges(ZRV2_split_vertex* v, ZRV2_g_node* node, ZRV2_g_node* driver, ZRV2_flag& mark);
  void add_offset_edges(ZRV2_split_vertex* v, ZRV2_g_node* node, ZRV2_flag& mark);
  void add_equation_edges(ZRV2_split_vertex* v, ZRV2_g_node* node, ZRV2_flag& mark);
  ZRV2_idimension_system* system_of(ZRV2_g_node* node) const;

  // ---- decomposition (split_decompose.cpp) ----
  int path_search(ZRV2_split_vertex* v);
  int split_at_cut_vertex(ZRV2_split_vertex* v, ZRV2_split_vertex* w);
  void gather_parallel_arcs(ZRV2_split_vertex* v, ZRV2_split_vertex* x);
  void close_ground_block(ZRV2_split_vertex* v);
  void push_triple(std::int32_t h, ZRV2_split_vertex* a, ZRV2_split_vertex* b);
  ZRV2_split_edge* make_virtual(ZRV2_split_vertex* from, ZRV2_split_vertex* to);
  // A virtual pair from→to, twins of each other; the second is returned through `second`.
  ZRV2_split_edge* make_virtual_pair(ZRV2_split_vertex* from, ZRV2_split_vertex* to, ZRV2_split_vertex* from2,
                                     ZRV2_split_vertex* to2, ZRV2_split_edge** second);
  // A new virtual edge target→source twinned with `e`.
  ZRV2_split_edge* make_twin(ZRV2_split_edge* e);
  // A copy of v's parent arc for a bond (taking over its twin, or recorded as its copy).
  ZRV2_split_edge* copy_of_parent_arc(ZRV2_split_vertex* v);
  ZRV2_split_component* new_component(std::int32_t type, std::int32_t origin);
  void update_link_edges();
  void retire(ZRV2_split_edge* e);
  // 1 when every component's edges name it and no edge is held twice or retired.
  int components_are_sound();
  void merge_components();
  void merge_into_neighbour(ZRV2_split_component* c);
  static ZRV2_split_vertex* parent_of(ZRV2_split_vertex* v);
  static bool in_subtree(const ZRV2_split_vertex* x, const ZRV2_split_vertex* w);
  // The pop of an arc the search just pushed; null (and aborted set) when the stack broke the rule.
  ZRV2_split_edge* pop_expected(ZRV2_split_edge* expected);
  ZRV2_split_edge* pop_any();

  // ---- markers (split_marker_creation.cpp) ----
  void make_one_point_marker(ZRV2_split_component* c);
  void make_two_point_marker(ZRV2_split_component* c);
  void copy_merged_group(ZRV2_g_node* node, ZRV2_flag* group_mark);
  void move_link_to_copy(ZRV2_ap_node* link);
  // The kind of the renormalise constraint that stands for the rest of the graph between a and b;
  // RADIUS rejects the pair.
  int separation_kind(ZRV2_split_component* c, ZRV2_split_component* o, ZRV2_g_node* a, ZRV2_g_node* b);
};

class ZRV2_split_with_angles : public ZRV2_split {
 public:
  using ZRV2_split::ZRV2_split;
  int ignores_angles() override { return 0; }
  int is_edge_constraint(ZRV2_h_node* link) override;
};

class ZRV2_split_without_angles : public ZRV2_split {
 public:
  using ZRV2_split::ZRV2_split;
  int ignores_angles() override { return 1; }
  int is_edge_constraint(ZRV2_h_node* link) override;
};

// Splits per set of parallel lines (one direction class at a time).
class ZRV2_split_line_set : public ZRV2_split_without_angles {
 public:
  using ZRV2_split_without_angles::ZRV2_split_without_angles;
  int is_line_set() override { return 1; }
  void split_connected_component(ZRV2_g_node* start, ZRV2_flag& mark) override;
  int is_set_line(ZRV2_split_vertex* v) override;
  void update_lowpoints_tree(ZRV2_split_vertex* v, ZRV2_split_vertex* w) override;
  void update_lowpoints_frond(ZRV2_split_vertex* v, ZRV2_split_vertex* w) override;
  void sort_arcs() override;
  void number_paths(ZRV2_split_vertex*) override {}
  void push_tree_triple(ZRV2_split_edge*, ZRV2_split_vertex*, ZRV2_split_vertex*) override {}
  void pop_after_tree_arc(ZRV2_split_edge*, ZRV2_split_vertex*, ZRV2_split_vertex*) override {}
  void push_frond_triple(ZRV2_split_edge*, ZRV2_split_vertex*, ZRV2_split_vertex*) override {}
  int same_vertex(ZRV2_split_vertex* a, ZRV2_split_vertex* b) override;
  int is_cut_arc(ZRV2_split_vertex* v, ZRV2_split_vertex* w) override;
  void check_separation_pairs(ZRV2_split_vertex* v, ZRV2_split_vertex* w) override;
};

// Whether a split copy of the node may be made (lines, ellipses and sets only where angles count).
int zrv2_can_copy_for_split(ZRV2_g_node* node, int ignores_angles);
// A split copy of `node` in `copies` (circles of held radius become FIXED_RADIUS_CIRCLE copies, other
// circles and ellipses get renormalise radius nodes in `radius_list`); the node records it among its
// linked nodes.
ZRV2_g_node* zrv2_create_split_copy(ZRV2_g_node* node, ZRV2_node_list* radius_list, ZRV2_node_list* copies);
// Hands the curve-derivative constraints and the curve lengths of a cut spline or conic (with the
// links of the lengths' help points) to its split copy; a null or identical copy moves nothing.
void zrv2_move_curve_links_to_copy(ZRV2_g_node* node, ZRV2_g_node* copy);
// The qualification of a constraint end link for the split graph (before the variant's rule).
int zrv2_split_link_qualifies(ZRV2_h_node* link);
// Clears the mark word of every node of the four lists and of every constraint on their end links.
void zrv2_split_clear_list_marks(ZRV2_node_list* unresolved, ZRV2_node_list* unknown, ZRV2_node_list* resolved,
                                 ZRV2_node_list* unresolvable, const ZRV2_flag& mark);
