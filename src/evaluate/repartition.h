#pragma once
// Re-partitioning: the flood-fill collectors that gather one connected group of the constraint graph
// (geometry, value and help-parameter nodes) under one visit mark, and the steps that number the
// groups, give each group its own partition copy of a shared fixed line, collapse those copies again
// and tie fixed points to fixed lines through their bisectors. The manager's driver
// (ZRV2_manager::repartition) runs them over the root system.

#include <cstddef>
#include <cstdint>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_node;
class ZRV2_s_node;
class ZRV2_g_node;
class ZRV2_v_node;
class ZRV2_p_node;
class ZRV2_flag;
class ZRV2_manager;
class ZRV2_idimension_system;

// What the node kinds' flood visits add to (ZRV2_v_node::collect_partition_nodes and
// ZRV2_p_node::collect_partition_nodes). Each add skips a node that carries the collector's mark,
// and marks the node before pushing it.
class ZRV2_partition_collector {
 public:
  virtual ~ZRV2_partition_collector() = default;
  virtual void add_geometry(ZRV2_g_node* node) = 0;
  virtual void add_value_node(ZRV2_v_node* node) = 0;
  virtual void add_parameter_node(ZRV2_p_node* node) = 0;
  // Sorts a node reached by a visit into the matching add (null and unknown kinds are ignored).
  void add_node(ZRV2_node* node);
};

// The flood-fill collector: follows every connection. After a start the three work stacks hold the
// whole group (newest first); the marks stay on the nodes until the caller clears them.
class ZRV2_all_associated : public ZRV2_partition_collector {
 public:
  // `mark` is the scoped mark of the pass; not owned, it must outlive the collector.
  explicit ZRV2_all_associated(ZRV2_flag& mark_);
  ~ZRV2_all_associated() override = default;
  ZRV2_all_associated(const ZRV2_all_associated&) = delete;
  ZRV2_all_associated& operator=(const ZRV2_all_associated&) = delete;

  // Whether the node's connections are followed: always here.
  virtual bool expands(ZRV2_g_node* node);
  // zrv2_is_partition_shareable of the node, as this collector's pass sees it.
  virtual bool shareable(ZRV2_g_node* node);
  // Whether the partition copy of the shared line may gather what the collected group holds of the
  // line from the group's own constraints rather than from every link and dependant of the line
  // (see zrv2_make_partition_copy); `in_ring` then answers for an end link of a group constraint
  // whether it sits in the line's link ring. Never here.
  virtual bool copies_from_group(ZRV2_g_node* line);
  virtual bool in_ring(ZRV2_node* link);

  void add_geometry(ZRV2_g_node* node) override;
  void add_value_node(ZRV2_v_node* node) override;
  void add_parameter_node(ZRV2_p_node* node) override;

  // Expands the work stacks until all three are empty, then puts every expanded node back on its
  // work stack, so that they hold the group.
  void flood();
  // Empties the stacks, sets all_fixed to 1, adds the node and floods. A null node leaves the
  // stacks empty.
  void start_from_geometry(ZRV2_g_node* node);
  void start_from_parameter_node(ZRV2_p_node* node);
  void start_from_value_node(ZRV2_v_node* node);
  // Empties every stack (the marks stay).
  void clear();

  // Copy-out: pushes the collected nodes whose order word is not -1 onto the caller's stacks.
  void copy_geometry_to(ZRV2_stack<ZRV2_node>& out) const;
  void copy_value_nodes_to(ZRV2_stack<ZRV2_node>& out) const;
  void copy_parameter_nodes_to(ZRV2_stack<ZRV2_node>& out) const;
  // order word := value for every collected node.
  void set_order_numbers(std::int32_t value);

  ZRV2_flag* mark;                   // the pass's mark; not owned
  ZRV2_stack<ZRV2_g_node> geometry;  // work stacks; after a flood the group
  ZRV2_stack<ZRV2_v_node> value_nodes;
  ZRV2_stack<ZRV2_p_node> parameter_nodes;
  ZRV2_stack<ZRV2_g_node> geometry_done;  // expanded nodes during a flood
  ZRV2_stack<ZRV2_v_node> value_nodes_done;
  ZRV2_stack<ZRV2_p_node> parameter_nodes_done;
  std::int32_t all_fixed = 1;  // 1 while every collected geometry is ordinary fixed geometry

 private:
  ZRV2_stack<ZRV2_node> visit_;  // scratch of one geometry visit
};

// The collector of the first pass: a shareable fixed line is collected but not expanded, so that
// two groups that reach it stay apart.
class ZRV2_part_associated : public ZRV2_all_associated {
 public:
  explicit ZRV2_part_associated(ZRV2_flag& mark_);
  bool expands(ZRV2_g_node* node) override;
  // Found once per fixed line and kept: every group that reaches a shared line asks again, and the
  // test walks all the line's end links. The answer holds while the collector lives: a pass moves
  // links only off shareable lines (onto their partition copies), which leaves them shareable.
  bool shareable(ZRV2_g_node* node) override;
  // Found once per shared line and kept, by zrv2_line_entries_follow_collection: while the pass
  // lasts a shared line only gives links and dependants away, which keeps the answer, and the links
  // of its ring are marked when it is found.
  bool copies_from_group(ZRV2_g_node* line) override;
  bool in_ring(ZRV2_node* link) override;

 private:
  ZRV2_auto_reset_flag answered_;   // lines whose answer is known
  ZRV2_auto_reset_flag shareable_;  // of those, the shareable ones
  ZRV2_auto_reset_flag probed_;     // shared lines whose entries were examined
  ZRV2_auto_reset_flag vouched_;    // of those, the ones copied from the group, with their ring links
};

// A fixed LINE in no set, without a curve-function list and without an active DEPENDENCE or
// SIMPLE_DEPENDENCE end link (false for null).
bool zrv2_is_partition_shareable(ZRV2_g_node* node);
// Ordinary fixed geometry: fixed and of no kit-internal kind.
bool zrv2_is_ordinary_fixed(ZRV2_g_node* node);

// Gives the collected group the number h: every value and help-parameter node and every geometry
// takes h as order word; a shareable fixed line then gets a partition copy for this group (with
// `copy_shareable`), or else, unless `keep_shareable_marks`, loses its mark and takes order word -1
// so that later groups reach it again.
void zrv2_assign_partition(ZRV2_manager* manager, ZRV2_all_associated& collector, std::int32_t h, int copy_shareable,
                           int keep_shareable_marks);
// Makes the partition copy of a shared line for the group marked by `mark` (see the source for the
// steps). Answers the copy, or null when none could be made (no geometry or no list). With the
// group's collector, the group's part of the line is found from the group's own constraints where
// the collector allows it; the copy comes out the same either way.
ZRV2_g_node* zrv2_make_partition_copy(ZRV2_g_node* line, ZRV2_flag& mark, ZRV2_all_associated* group = nullptr);
// Whether every end link and every dependent constraint of the line belongs to a constraint whose
// flood visit (collect_partition_nodes) adds the line itself; `ring` (when given) marks each end
// link of the line. One walk over the line's links and record.
bool zrv2_line_entries_follow_collection(ZRV2_g_node* line, ZRV2_flag* ring);
// Keeps one node per shared representative in the system and merges every other copy of it there
// into the kept one (the merged copies are erased); copies in other systems are registered again.
void zrv2_collapse_partition_copies(ZRV2_idimension_system* system);
// The same for each of `count` systems in turn (the systems of one distribution). A representative
// with many copies (a shared line copied into every part) has its copies counted by system once, so
// a system holding at most one node of it is passed over instead of filing every copy again for
// each system; the outcome is that of the calls one by one.
void zrv2_collapse_partition_copies(ZRV2_idimension_system* const* systems, int count);
// Ties each MIDPOINT between two fixed points to every fixed line that is their perpendicular
// bisector, by an internal COINCIDENT (flag word bit 2) in the system's kit-made list.
// Answers the number of constraints made.
int zrv2_link_fixed_bisector_lines(ZRV2_idimension_system* root);
// The node whose partition a chirality-change request (f node) follows; null when it cannot tell.
ZRV2_node* zrv2_f_node_target(ZRV2_node* f_node);
// Counts the application geometry of a system that is not a partition copy: its five geometry lists
// and the members of its sets, internal kinds left out.
int zrv2_count_partition_geometry(ZRV2_idimension_system* system);
