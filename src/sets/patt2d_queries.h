#pragma once
// Link predicates and relation queries of two-dimensional patterns. Two geometries match when their
// identity classes are equal and positive. The multipliers of a pair are signed: asked in reverse
// order both are negated.

class ZRV2_ap_node;
class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_r_node;
template <class T>
class ZRV2_stack;

// Stateless end-link predicates for ZRV2_g_node::collect_constraints_by_query.
class ZRV2_h_node_query {
 public:
  virtual ~ZRV2_h_node_query() = default;
  // Accepts nothing.
  virtual bool accepts(ZRV2_ap_node* link);
};

// An active link whose constraint is CONCENTRIC, PARALLEL, PERPENDICULAR, COINCIDENT or TANGENT.
class ZRV2_hn_is_CCPPT_act : public ZRV2_h_node_query {
 public:
  bool accepts(ZRV2_ap_node* link) override;
};

// An active link whose constraint is a PATT2D_INT spoke.
class ZRV2_hn_is_patt2d : public ZRV2_h_node_query {
 public:
  bool accepts(ZRV2_ap_node* link) override;
};

// The collector behind ZRV2_g_node::collect_constraints_by_query: active links in list order,
// identity links followed to the identified geometry, a constraint inside the node's identity class
// never pushed.
void zrv2_patt2d_collect_by_query(ZRV2_g_node* g, ZRV2_h_node_query& query, ZRV2_stack<ZRV2_h_node>& stack);

// Same positive identity class.
bool zrv2_patt2d_match(const ZRV2_g_node* a, const ZRV2_g_node* b);
// The star at a spoke's second end, and its source (first end) and instance (second end).
ZRV2_g_node* zrv2_patt2d_spoke_star(ZRV2_d_node* spoke);
ZRV2_g_node* zrv2_patt2d_spoke_source(ZRV2_d_node* spoke);
ZRV2_g_node* zrv2_patt2d_spoke_instance(ZRV2_d_node* spoke);
// The relations behind both spokes name one pattern node and have equal multipliers.
bool zrv2_patt2d_same_relation(ZRV2_d_node* s, ZRV2_d_node* t);
// A spoke (written to `found` when given) of a relation from a geometry matching x to one matching
// y that is the same relation as the one behind `s`.
bool zrv2_patt2d_find_same_relation(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_d_node* s, ZRV2_d_node** found);
// The multipliers that lead from x to y through a relation of `pattern`; false when none joins them.
bool zrv2_patt2d_relation_multipliers(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* pattern, int* m, int* n);
// The first constraint of `kind` from `node` to `other` among node's active links, scanning up to
// the first PATT2D_INT spoke.
bool zrv2_patt2d_has_constraint_to(ZRV2_g_node* node, ZRV2_g_node* other, int kind);
// The source of a patt2d spoke of `node` whose source has a centre kind: the first one, or with
// `prefer_attached` the first that has an attached node, else the last seen; null when none.
ZRV2_g_node* zrv2_patt2d_centre_source(ZRV2_g_node* node, int prefer_attached);
// Pushes each distinct source of node's patt2d spokes once.
void zrv2_patt2d_collect_sources(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& stack);
// The pattern node a value r_node acts on, directly or through its source r_node; null otherwise.
ZRV2_g_node* zrv2_r_node_patt2d_node(ZRV2_r_node* r);

// The two-dimensional pattern whose lattice `line` spans: the far node of the line's first
// PATT2D_EQ_LINK constraint (active or not: the decomposition retires those links) when that node is
// a pattern node; null otherwise.
ZRV2_g_node* zrv2_patt2d_of_lattice_line(ZRV2_g_node* line);
// The pattern's pivot: the geometry the lattice turns about as a whole, which is the source of its
// relations (every lattice position is counted from it; in the common lattice whose source lies on
// both reference lines it is also where the references meet). The source of the first relation whose
// spoke the pattern holds (its link active or not); null for a pattern without relations.
ZRV2_g_node* zrv2_patt2d_pivot(ZRV2_g_node* pattern);
