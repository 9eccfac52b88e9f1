#pragma once
// Helpers of the under-definition analysis: free functions over geometry nodes and the small tests
// shared by the counting code (which constraints count, which end is the far one, settled nodes).
// The member operations live in geometry_node.h; their bodies are in underdefined_helpers.cpp and
// geometry_node_underdefined.cpp.

#include "geometry/objects/geometry_kinds.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

class ZRV2_v_node;
struct ZRV2_vector_2d;
template <class T>
class ZRV2_stack;

// For every node of `nodes`: its end links up to the first inactive one whose far link is inactive,
// its active r_links, pushed on `constraints` when they count, contribute at the node and have no
// related pair among the gathered ones (equivalence as constraints_equivalent_2).
void zrv2_collect_open_freedom_constraints(ZRV2_stack<ZRV2_g_node>& nodes, ZRV2_stack<ZRV2_v_node>& constraints);
// 1 when the major radius lies strictly between 0.9 and 1 / 0.9 times the minor radius, or either
// radius is below 0.004 times `size`; 0 for a node that is no ellipse.
int zrv2_ellipse_nearly_circular(ZRV2_g_node* ellipse, double size);
// 0 for SYMMETRY, PATTERN, MIDSTAR_END, MIDSTAR_CEN and PATT2D_INT, else 1.
int zrv2_kind_counts_for_equivalence(int constraint_kind);
// The line's reference direction turned a quarter clockwise for every constraint that is not a
// PARALLEL, then reversed when the constraint's alignment sense is 2; `constraints` ends with null.
void zrv2_line_direction_through_chain(ZRV2_vector_2d* out, ZRV2_g_node* line, ZRV2_d_node* const* constraints);
// 1 when a and b may share a NOT_CONSISTENT code through one partner (written to *partner, null when
// a and b are one node or share none); see the source for the freedom test.
int zrv2_same_shared_partner(ZRV2_g_node* node, ZRV2_v_node** partner, ZRV2_g_node* a, ZRV2_g_node* b);

namespace zrv2_underdef {

inline constexpr int kRadiusFree = 1;
inline constexpr int kAngleFree = 8;
inline constexpr int kPositionFree = 16;
inline constexpr int kSingularMember = 0x80;
inline constexpr int kNearSingular = 0x180;
inline constexpr int kGroupUnderDefined = 0x2000;
inline constexpr int kGroupVariable = 0x4000;
inline constexpr int kOwnTestDecided = 0x1000;

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_curve_kind;

// The analysed flags of a node; "not analysed" (-1) reads as nothing known to be free.
inline int known_flags(const ZRV2_g_node* g) { return g->underdefined_flags < 0 ? 0 : g->underdefined_flags; }

// WELL_DEF, or a fixed or frozen geometry of a real kind (never moved by the solve).
bool is_well_defined(ZRV2_g_node* g);
// x is `o` itself, shares its original, or shares its positive identity class.
bool in_class_of(ZRV2_g_node* o, ZRV2_g_node* x);
// The original of the constraint's end that is not in g's class (the second end when both are);
// null when neither end is in g's class.
ZRV2_g_node* far_end(ZRV2_d_node* d, ZRV2_g_node* g);
// The constraint still counts: not PRUNED or REDUNDANT, no renormalisation or scaling node.
// Duplicate identity constraints are released as PRUNED when classes merge.
bool still_counts(ZRV2_v_node* v);
// The skip test of the counting: a constraint that does not count, is inactive, or joins two
// nodes of one identity class.
bool fails_skip_test(ZRV2_v_node* v);

// f(value node) for the owner of every curve-function link of g (its cf_links), in list order.
template <class F>
void for_each_cf_constraint(ZRV2_g_node* g, F&& f) {
  if (g == nullptr) return;
  zrv2_walk::for_all_links<ZRV2_ap_node>(g->cf_links, [&](ZRV2_ap_node* link) {
    if (link->node() != nullptr) f(link->node());
  });
}

// f(g_node) for the variable node of every term of an equation node (none for other value nodes).
template <class F>
void for_each_term_node(ZRV2_v_node* v, F&& f) {
  ZRV2_e_node* const e = v != nullptr ? v->to_e_node() : nullptr;
  if (e == nullptr) return;
  for (std::size_t i = 0; i < e->term_count(); ++i)
    if (ZRV2_g_node* const g = e->term(i) != nullptr ? e->term(i)->quantity_node() : nullptr) f(g);
}

}  // namespace zrv2_underdef
