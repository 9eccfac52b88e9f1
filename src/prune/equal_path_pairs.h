#pragma once
// Equal path pairs: pairs of equal-distance members of one group that start from a line L (or from
// points on L) and reach geometries that repeat each other. A path may go on through a tangency:
// from a point P on a circle Z with a centre point O and a tangent line through P it reaches O,
// which lies at Z's radius from P along the tangent's normal. The records below are heap objects
// owned by the stacks that hold them; only topology is read.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;

// One step of a path. A plain entry holds only the reached geometry; a tangent entry holds the
// circle's centre point as reached geometry with the touching point, the circle and the tangent line.
struct zrv2_equal_path_entry {
  ZRV2_g_node* reached = nullptr;
  ZRV2_g_node* touching_point = nullptr;
  ZRV2_g_node* circle = nullptr;
  ZRV2_g_node* tangent_line = nullptr;
};

// The path of one equal-distance member. Owns its entries (deleted with the record); the three
// parent pointers come from the entry the path was continued from (null when none).
struct zrv2_equal_path_record {
  // From explicit values: one plain entry reaching `reached`; nothing inherited.
  zrv2_equal_path_record(ZRV2_d_node* member, ZRV2_g_node* start, ZRV2_g_node* reached);
  // From an end link: its constraint, its owner as start, its other end as the first entry.
  explicit zrv2_equal_path_record(ZRV2_h_node* link);
  // From a parent entry and an end link: starts at the parent's reached geometry and inherits its
  // touching point, circle and tangent line.
  zrv2_equal_path_record(const zrv2_equal_path_entry& parent, ZRV2_h_node* link);
  ~zrv2_equal_path_record();
  zrv2_equal_path_record(const zrv2_equal_path_record&) = delete;
  zrv2_equal_path_record& operator=(const zrv2_equal_path_record&) = delete;

  // Entry i counted from the one pushed last; null past the end.
  zrv2_equal_path_entry* entry(std::size_t i) const { return entries.at(i); }
  // The entry pushed last (null for a record without entries).
  zrv2_equal_path_entry* top() const { return entries.at(0); }

  ZRV2_d_node* member = nullptr;          // the member the path follows; not owned
  ZRV2_g_node* start = nullptr;           // where the path starts
  ZRV2_g_node* touching_point = nullptr;  // inherited from the parent entry
  ZRV2_g_node* circle = nullptr;
  ZRV2_g_node* tangent_line = nullptr;
  ZRV2_stack<zrv2_equal_path_entry> entries;  // owned
};

// One candidate: the two starts (g0, g1), the two reached geometries (g2, g3) and the two members.
struct zrv2_equal_path_pair {
  ZRV2_g_node* first_start = nullptr;
  ZRV2_g_node* second_start = nullptr;
  ZRV2_g_node* first_reached = nullptr;
  ZRV2_g_node* second_reached = nullptr;
  ZRV2_d_node* first_member = nullptr;
  ZRV2_d_node* second_member = nullptr;
};

// Pushes onto `out` the candidate pairs of the members that start at L or at the points of L's
// COINCIDENT links `coincident`; the caller owns and deletes them. Every record made is freed.
void zrv2_collect_equal_path_pairs(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& coincident,
                                   ZRV2_stack<zrv2_equal_path_pair>& out);
// Pushes the tangent entries from P: a circle through P with a centre point and a tangent line
// through P gives {centre, P, circle, tangent}. Answers how many it pushed.
int zrv2_extend_path_to_tangent_centres(ZRV2_g_node* point, ZRV2_stack<zrv2_equal_path_entry>& entries);
// Pushes the tangent entries of the circles centred at O: {O, touching point, circle, tangent line}
// for each point of such a circle on one of its tangent lines. Answers how many it pushed.
int zrv2_collect_tangent_touch_entries(ZRV2_g_node* centre, ZRV2_stack<zrv2_equal_path_entry>& entries);
// Whether entry i of the record may be paired: its reached geometry is not marked with `flag`, and
// a tangent entry continued from a tangent entry keeps to that tangent line.
bool zrv2_path_entry_usable(const zrv2_equal_path_record& record, std::size_t i, const ZRV2_flag& flag);
// Whether entry i of r and entry k of s repeat each other: two plain entries reaching different
// identity classes, or two tangent entries on different circles of one radius class.
bool zrv2_path_entries_match(const zrv2_equal_path_record& r, std::size_t i, const zrv2_equal_path_record& s,
                             std::size_t k);
// Takes off `pairs` (and deletes) every candidate of the reference's group, releasing PRUNED the
// first member of each whose two members are open and differ from the reference's; the other
// candidates stay in their order. Answers how many members it released.
int zrv2_prune_path_pair_repeats(const zrv2_equal_path_pair& reference, ZRV2_stack<zrv2_equal_path_pair>& pairs);
