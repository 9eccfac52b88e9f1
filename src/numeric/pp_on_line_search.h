#pragma once
// The searches behind the row of a DISTANCE between two points that lie on one line, measured along
// that line (ZRV2_pp_on_l_row): the line through both points as the subdiagram knows it, and the
// order of the two points along it, which decides the dimension's half space.

#include <cstdint>
#include <utility>
#include <vector>

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_geometry;
class ZRV2_matrix_row;
class ZRV2_node_list;
class ZRV2_subdiagram;

// The line both points lie on, as the subdiagram's representative of its class: among the lines
// coincident with the first point (or with a geometry of its location class) that have a
// representative, the one with the highest node id that is coincident with the second point too
// (the same line, a line of its identity class, or a COINCIDENT reached through symmetric and
// patterned images); failing that, the first line coincident with the second point whose
// representative is coincident with the first. Null when there is none.
ZRV2_g_node* zrv2_find_pp_line(ZRV2_subdiagram* subdiagram, ZRV2_g_node* first, ZRV2_g_node* second);

// The half space of a point-point distance measured along `line`: 2 (RIGHT) when the first point lies
// behind the second along the line's direction by more than `linear_resolution`, else 1 (LEFT).
// 0 when a geometry is missing.
int zrv2_order_along_line(ZRV2_geometry* first, ZRV2_geometry* second, ZRV2_geometry* line, double linear_resolution);

// The along-line row of a DISTANCE `d` of one equation between two points of subdiagram `s`, in
// `list`; null when no line joins the points. The row holds the points in the order they have along
// the line now (the dimension's half space): in the analysis that order is written into the
// dimension's attributes (a last-chance subdiagram hands the row the attribute it replaces, which the
// row gives back when it goes); in an attempt a dimension whose half space is undecided or disagrees
// with the order takes the order as its current half space only, leaving its own alignment for the
// next refresh. A side the points do not hold and that cannot be changed (frozen attributes, or an
// alignment update the solve state does not allow) gives no row: it would pull the points past each
// other.
ZRV2_matrix_row* zrv2_make_pp_on_l_row(ZRV2_subdiagram* s, ZRV2_d_node* d, unsigned first_equation,
                                       ZRV2_node_list* list);

// While alive, the line search of the rows made for `subdiagram` finds a line's representative in a
// table of the subdiagram's records built at the first search (its record nodes, and the first record
// of each identity class, primary records before secondary ones), instead of searching every record for
// each distance: the records do not change while the rows are made. Scopes nest; other subdiagrams,
// and the searches of a set subdiagram across its sets, search as before.
class ZRV2_pp_line_search_scope {
 public:
  explicit ZRV2_pp_line_search_scope(ZRV2_subdiagram* subdiagram);
  ~ZRV2_pp_line_search_scope();
  ZRV2_pp_line_search_scope(const ZRV2_pp_line_search_scope&) = delete;
  ZRV2_pp_line_search_scope& operator=(const ZRV2_pp_line_search_scope&) = delete;

  // The representative of `line` in the scope's subdiagram (as ZRV2_subdiagram::class_representative).
  ZRV2_g_node* representative(ZRV2_g_node* line);
  // The COINCIDENT links of the point and circle records of g's location class (as
  // ZRV2_subdiagram::collect_cluster_coincidences).
  void cluster_coincidences(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& out);

  ZRV2_subdiagram* const owner;

 private:
  ZRV2_pp_line_search_scope* const previous_;
  bool built_ = false;
  // Flat tables, one block each however many records there are: the record nodes sorted (by
  // std::less), and (class, node) pairs sorted stably by class, so that the nodes of one class keep
  // the order they were met in.
  std::vector<const ZRV2_g_node*> records_;
  std::vector<std::pair<std::int32_t, ZRV2_g_node*>> first_of_class_;    // the first node of each class
  std::vector<std::pair<std::int32_t, ZRV2_g_node*>> location_members_;  // every member, per class

  void build();
};

// Pushes the COINCIDENT links by which a point, or a circle through its centre, coincides with others;
// nothing for other kinds.
void zrv2_push_location_coincidences(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& out);
