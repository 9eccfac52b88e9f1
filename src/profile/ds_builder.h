#pragma once
// One copy set of the duplicate node graph: copies of geometry nodes and of the COINCIDENT
// constraints between them, living in the manager's duplicate dimension system (ZRV2_ds_system).
// The owner is a loop hub or a curve of dependent shape (not owned). A builder is built once, then
// activated and deactivated around each use, written back when its placement shall stand, and
// cleared (which erases every copy and releases the duplicate system) before it is deleted.

#include <cstddef>
#include <unordered_set>
#include <vector>

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_ds_system;
class ZRV2_ds_g_node_list;
class ZRV2_d_node_list;
class ZRV2_idimension_system;
class ZRV2_manager;
struct ZRV2_vector_2d;

class ZRV2_ds_builder {
 public:
  // Acquires the owner's manager's ZRV2_ds_system and makes the two empty lists bound to the
  // duplicate system. An owner outside any managed system gives a builder that builds nothing.
  explicit ZRV2_ds_builder(ZRV2_g_node* owner);
  // Clears the builder when clear was not called.
  ~ZRV2_ds_builder();
  ZRV2_ds_builder(const ZRV2_ds_builder&) = delete;
  ZRV2_ds_builder& operator=(const ZRV2_ds_builder&) = delete;

  // ---- Building ----
  // Copies the edges among `edges` and `others` (each a node array of the given count) with their
  // COINCIDENT constraints to the given POINT nodes, fixes the copies of the first group that must
  // stay, places the set and takes the placed nodes into the builder's lists. False when no edge
  // was copied or placement failed; the caller then clears the builder.
  bool build_for_edges(ZRV2_g_node* const* edges, int edge_count, ZRV2_g_node* const* others, int other_count);
  // The same for the nodes that depend on the owner; false also when the owner's constraints loop.
  bool build_for_dependants();

  // ---- Copies (Part of the build; public for the placement and the loop hub) ----
  // The copy of `source` in the duplicate system, made when missing; null for a kind without a copy.
  ZRV2_g_node* make_copy(ZRV2_g_node* source);
  // A SPLINE copy from the source's record, its control points being the copies of the source's
  // control-point nodes or kit-internal point copies; null when the record does not load.
  ZRV2_g_node* make_spline_copy(ZRV2_g_node* source);
  // A kit-internal POINT copy (no source) at `at`, with a fresh equivalence-class id.
  ZRV2_g_node* internal_point_copy(const ZRV2_vector_2d& at);
  // Copies edge `edge` with its COINCIDENT constraints `constraints` to marked POINT nodes; false
  // (nothing made) when fewer than two are given.
  bool copy_edge(ZRV2_g_node* edge, const std::vector<ZRV2_d_node*>& constraints);

  // ---- Placement ----
  // Prunes constraints that cannot matter from the copies still to place; true.
  bool prepare();
  // Places the copies of the duplicate system's unknown list; true when none is left unplaced.
  bool place();
  // Placement key of a copy (see the source); `general` is raised for keys that need a subdiagram.
  double placement_key(ZRV2_g_node* copy, bool* general) const;
  // Builds a numerical group (a subdiagram under a numerical node on the resolved list) around a
  // copy that cannot be placed in closed form; the copies placed before are its fixed boundary and
  // its first two COINCIDENT partners are held fixed while the group is gathered. The group's copies
  // become RESOLVED; its other nodes that are not return to the unknown list. False (the copy goes to
  // the unresolved list) when the group's analysis does not find it solvable.
  bool place_numerically(ZRV2_g_node* copy);
  // Whether the copy is solved by a numerical group of this set (it is then not placed on its own).
  bool numerically_placed(ZRV2_g_node* copy) const;
  // Every copy follows its source, then is placed from its partners; true when all placements hold.
  bool refresh();
  // One copy takes its source's data (kit-internal copies are skipped).
  void sync_copy(ZRV2_g_node* copy);

  // ---- Use ----
  // Installs the builder on the owner's system and the duplicate system, re-points the copies to
  // their sources' special nodes, copies help points, takes the owner system's solve phase and
  // refreshes the copies; the refresh's result.
  bool activate();
  // Removes the builder from the owner's system and re-reads the sources of dependent shape:
  // with `keep_transform` through a refresh that keeps their current transform, else by regeneration.
  void deactivate(int keep_transform);
  // Every copy whose source can shape itself gives its geometry to the source; sources of dependent
  // shape are regenerated.
  void write_back();
  // Erases every constraint copy and copy, deletes both lists and releases the duplicate system.
  // Idempotent.
  void clear();

  // ---- Lookups ----
  // The copy of `node` (in the duplicate system's unknown list when `in_unknown` is set, else in the
  // builder's own list); `node` itself when it has none.
  ZRV2_g_node* find_copy(ZRV2_g_node* node, int in_unknown = 0) const;
  // The constraint copy whose source is `node`; `node` itself when none.
  ZRV2_d_node* find_constraint_copy(ZRV2_d_node* node) const;

  // The duplicate system; null when the builder holds none.
  ZRV2_idimension_system* duplicate_system() const;
  // The owner's dimension system (the root system when the owner answers none).
  ZRV2_idimension_system* owner_system() const;
  bool owner_is_loop_hub() const;

  ZRV2_g_node* owner;                     // not owned
  ZRV2_ds_system* ds_system = nullptr;    // the manager's; acquired while lists exist
  ZRV2_ds_g_node_list* g_list = nullptr;  // owned; the placed copies of this set
  ZRV2_d_node_list* d_list = nullptr;     // owned; the constraint copies of this set

 private:
  std::size_t copy_depth_ = 0;  // nesting of make_copy, bounded by a budget
  ZRV2_manager* manager_of_owner() const;
  // Copies every edge of `order` that has COINCIDENT constraints to at least two marked POINT
  // nodes; true when one was copied.
  bool copy_marked_edges(const std::vector<ZRV2_g_node*>& order, const std::unordered_set<ZRV2_g_node*>& marked);
  // Prepares and places the copies and takes them into the builder's lists.
  bool finish_build();
  // A failed build takes whatever it left in the shared duplicate system into its own lists, so that
  // clearing the builder erases it and no stale copy is found by the next build.
  void adopt_leftovers();
  // The constraint copy's help points take the current positions of its source's help points on the
  // same ends; ends without a help point on either side are left alone.
  void copy_help_points(ZRV2_d_node* copy) const;
};

// For a node that is not a LINE, appends the node and every node reached from it through active
// constraint links, each once, to `out`; false (nothing appended) for a null node. A LINE appends
// nothing and gives true. Stands for the geometry node's own collect_connected, which the node
// model does not declare.
bool zrv2_collect_connected(ZRV2_g_node* node, std::vector<ZRV2_g_node*>& out);

// Makes a copy set for a loop hub or a curve of dependent shape and keeps it with the node (in the
// manager's ZRV2_ds_system) when the build succeeds; it is cleared and dropped otherwise. Any other
// node is left alone. The kept builder, or null.
ZRV2_ds_builder* zrv2_make_ds_builder(ZRV2_g_node* node);
// The copy set kept with the node; null when none (or outside a managed system).
ZRV2_ds_builder* zrv2_ds_builder_of(ZRV2_g_node* node);
// Clears and deletes the copy set kept with the node (its reset for evaluation and its erasure).
void zrv2_drop_ds_builder(ZRV2_g_node* node);
