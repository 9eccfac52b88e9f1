#pragma once
// Two-dimensional patterns (geometry kind PATT2D): a lattice spanned by the reference directions of
// two reference nodes, with the two steps along them as the pattern's values. A relation (a
// PATT2D_EXT constraint) makes its instance the source shifted by (m, n) lattice steps; the signed
// multipliers belong to the pair. At the start of resolution each relation becomes a star with
// three PATT2D_INT spokes (source, instance, pattern node) and is kept as REDUNDANT. Stars, spokes
// and the pattern's link constraints are kit-made and live in the system's lists.

#include "nodes/ap_node.h"
#include "nodes/constraints/star_d_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/r_node.h"

class ZRV2_dimension;
class ZRV2_idimension_system;
class ZRV2_patt2d_star;
template <class T>
class ZRV2_stack;

class ZRV2_patt2d_g_node : public ZRV2_g_node {
 public:
  // Owns `geometry` (a PATT2D geometry); in `list`, with the counts record and context of the first
  // reference. References are not owned; no linear patterns yet.
  ZRV2_patt2d_g_node(ZRV2_geometry* geometry, ZRV2_node_list* list, ZRV2_g_node* first, ZRV2_g_node* second);
  ~ZRV2_patt2d_g_node() override;

  // Leaves the attached-node arrays of the references and linear patterns, then the g_node erase.
  void erase() override;
  // Removes the attachment, then clears whichever reference or linear pattern is `node`.
  void detach_node(ZRV2_g_node* node) override;
  // G_OVER_DEFINED replaces the status when a value r_node is NOT_RESOLVABLE.
  int merge_public_status(int status) override;
  ZRV2_g_node* as_patt2d_g_node() override { return this; }
  // Both references (each once under `flag`), then what the base lists.
  int count_dependencies(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity, ZRV2_g_node** nodes,
                         int* handles) override;
  // The base flood step, then both references.
  void mark_connected_nodes(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack) override;
  // Takes the values from the linear patterns (after decomposition) or from the value r_nodes;
  // status UNDER_DEF (12); 0 when a value r_node cannot answer. With the record's argument set, marks
  // the node modified when its sizes or the references moved.
  int evaluate_constraints(evaluate_record& record) override;
  using ZRV2_g_node::evaluate_constraints;
  // Base reset (which counts the node), so the link constraints are added by count_by_kind.
  void reset_for_evaluation(int argument) override;
  // Base count, then the two PATT2D_EQ_LINK constraints to the references (each once).
  void count_by_kind() override;
  // Estimates both values from the current positions of the instances.
  void refresh_derived_values() override;
  // A reference equal to `old_node` becomes `new_node`; the geometry follows the references.
  void replace_pattern_member(ZRV2_g_node* old_node, ZRV2_g_node* new_node) override;
  // The pattern's freedom-analysis record (its lattice directions tied to its references), analysed.
  void* create_foa_data(ZRV2_foa_processor* processor) override;

  // Replaces the node by two linear patterns for the rest of the evaluation; `stars` are the stars
  // of its relations (as collected by the caller).
  void decompose(ZRV2_stack<ZRV2_g_node>& stars);

  // The value r_nodes of the node, in list order (active only when `active_only`).
  template <class F>
  void for_each_value_node(bool active_only, F&& f);

  // One evaluation step shared by both evaluate forms; `detect_changes` asks for change marking.
  int evaluate_values(int detect_changes);
  // Points the pattern geometry at the references' geometries (null for a missing reference).
  void sync_member_geometries();

  ZRV2_g_node* first_reference = nullptr;        // first lattice direction; not owned
  ZRV2_g_node* second_reference = nullptr;       // second lattice direction; not owned
  ZRV2_g_node* first_linear_pattern = nullptr;   // made by decomposition; not owned
  ZRV2_g_node* second_linear_pattern = nullptr;  // made by decomposition; not owned
};

// A relation: `second` is `first` shifted by the multipliers of the pair on the pattern node.
class ZRV2_patt2d_ext_d_node : public ZRV2_d_node {
 public:
  // `holder` (owned; null for the application's relations) between the source and the instance.
  ZRV2_patt2d_ext_d_node(ZRV2_dimension* holder, ZRV2_g_node* source, ZRV2_g_node* instance, ZRV2_g_node* pattern,
                         ZRV2_node_list* list, void* application_pointer);
  ~ZRV2_patt2d_ext_d_node() override;

  // Leaves the pattern node's dependent constraints, forgets the star, then the d_node erase.
  void erase() override;
  // Forgets the star (pointer only) so the next preparation builds a new one.
  void reattach_ends() override;
  // Both ends, then the pattern node.
  void collect_partition_nodes(ZRV2_partition_collector* collector) override;
  // Counts the kind; once per evaluation builds the star and spokes, then steps aside as REDUNDANT.
  void prepare_for_resolution() override;
  ZRV2_d_node* as_patt2d_ext_d_node() override { return this; }
  ZRV2_g_node* get_patt2d_ext_node() override { return pattern_node; }
  // Source, instance and (when distinct from both and not internal) the pattern node.
  int count_dependencies(int capacity, ZRV2_g_node** nodes, int* handles) override;

  // The multipliers of the relation asked for its own source and instance geometries.
  void own_multipliers(int* m, int* n);

  ZRV2_g_node* pattern_node;         // the ZRV2_patt2d_g_node; not owned
  ZRV2_patt2d_star* star = nullptr;  // not owned; null until prepared
};

class ZRV2_patt2d_star : public ZRV2_star_node {
 public:
  ZRV2_patt2d_star(ZRV2_patt2d_ext_d_node* relation, ZRV2_node_list* list);
  ~ZRV2_patt2d_star() override;

  // Clears the relation's star first.
  void erase() override;
  ZRV2_g_node* as_patt2d_star() override { return this; }
  // Status 12; 1.
  int evaluate_constraints() override;
  using ZRV2_g_node::evaluate_constraints;
  ZRV2_d_node* source_constraint() override { return relation; }

  ZRV2_patt2d_ext_d_node* relation;  // the owning relation; not owned; null once erased
};

// A spoke (kind PATT2D_INT) of a relation's star.
class ZRV2_patt2d_int_d_node : public ZRV2_star_d_node {
 public:
  ZRV2_patt2d_int_d_node(ZRV2_g_node* outer, ZRV2_g_node* star, ZRV2_node_list* list);
  ~ZRV2_patt2d_int_d_node() override;

  int create_foa_data(ZRV2_foa_data* data, ZRV2_g_node* own) override;
  ZRV2_d_node* as_patt2d_int_d_node() override { return this; }
  // The relation's dimension data (the multipliers live there).
  ZRV2_dimension_data* get_dimension_data_6() override;

  // The relation behind the spoke's star; null when gone.
  ZRV2_patt2d_ext_d_node* relation() const;
};

// A new pattern on the two references in the system's unknown list; null when a reference is missing.
// The caller attaches the node to both references.
ZRV2_g_node* zrv2_patt2d_g_node_create(ZRV2_idimension_system* system, void* pointer, ZRV2_g_node* first,
                                       ZRV2_g_node* second);
// Whether a relation from `source` to `instance` on `pattern` may be added.
bool zrv2_patt2d_ext_valid(ZRV2_g_node* pattern, ZRV2_g_node* source, ZRV2_g_node* instance);
// A kit-made relation from `source` to `instance` with the multipliers of the relation behind
// `spoke`; null when it cannot be made.
ZRV2_d_node* zrv2_patt2d_add_ext_d_node(ZRV2_d_node* spoke, ZRV2_g_node* source, ZRV2_g_node* instance);

// PATTERNED constraints on the linear patterns lp1 and lp2 for the stars of `group` (one source),
// taken from the top of the stack, with intermediate instances at (m, 0) made in `unknown`.
void zrv2_patt2d_add_patterned_for_source(ZRV2_stack<ZRV2_g_node>& group, ZRV2_g_node* lp1, ZRV2_g_node* lp2,
                                          ZRV2_node_list* kit, ZRV2_node_list* unknown, ZRV2_g_node* pattern);

// The relation behind a PATT2D_INT spoke or a patt2d star; null otherwise.
ZRV2_patt2d_ext_d_node* zrv2_patt2d_relation_of_spoke(ZRV2_d_node* spoke);
ZRV2_patt2d_ext_d_node* zrv2_patt2d_relation_of_star(ZRV2_g_node* star);
// The pattern node view of a node; null for any other node.
ZRV2_patt2d_g_node* zrv2_as_patt2d_node(ZRV2_g_node* node);

template <class F>
void ZRV2_patt2d_g_node::for_each_value_node(bool active_only, F&& f) {
  if (r_links == nullptr || r_links->head == nullptr) return;
  const int total = active_only ? r_links->active_count : r_links->total_count;
  ZRV2_node* link = r_links->head;
  for (int i = 0; i < total && link != nullptr; ++i) {
    ZRV2_node* const next = link->next;
    ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
    if (v != nullptr && v->to_r_node() != nullptr) f(v->to_r_node());
    if (next == r_links->head) break;
    link = next;
  }
}
