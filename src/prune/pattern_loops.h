#pragma once
// Pattern loops: the instances of one pattern are numbered by walking its PATTERN relations, and a
// relation that leads back to an instance already numbered closes a cycle. When the steps around the
// cycle bring the instance back onto itself the closing relation is implied and is released PRUNED;
// when they do not, the pattern relations contradict each other and the closing relation reports it.
// The single loop walks instances; the two-dimensional loop walks the rows of a first linear pattern
// (instances joined by identity links and that pattern's relations) through a second one's relations.
// Loops live on the stack of the pass that runs them; they own nothing.

#include <cstdint>
#include <vector>

#include "manager/stack.h"

struct zrv2_ptr_stack;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_manager_globals;
class ZRV2_pattern_node;

class ZRV2_prune_pattern_loop {
 public:
  // Numbers the start, examines the PATTERN relations at it (descending into instances not yet
  // numbered) and answers 1 when all of them closed consistently, 0 as soon as one closed
  // inconsistently or the recursion budget ran out. Every geometry numbered goes on `record`.
  int close_loops(ZRV2_stack<ZRV2_g_node>& record);

  virtual void number_start(ZRV2_stack<ZRV2_g_node>& record) = 0;
  virtual void collect_pattern_links() = 0;
  virtual int descend(ZRV2_g_node* reached, std::int32_t index, ZRV2_g_node* star, ZRV2_stack<ZRV2_g_node>& record) = 0;

  void set_pattern(ZRV2_pattern_node* p) { pattern = p; }
  // True once this loop, or one it descended into, stopped because the recursion budget ran out: its
  // numbering then covers only part of the instances and must not be compared with another walk's.
  bool cut_short() const { return cut_short_; }

 protected:
  ZRV2_prune_pattern_loop(zrv2_ptr_stack* links, ZRV2_flag* visit, std::int32_t start, ZRV2_pattern_node* p,
                          ZRV2_g_node* skip)
      : link_stack(links), visit_mark(visit), start_index(start), pattern(p), star_to_skip(skip) {}
  // Not virtual: loops are never deleted through the base.
  ~ZRV2_prune_pattern_loop() = default;
  ZRV2_prune_pattern_loop(const ZRV2_prune_pattern_loop&) = delete;
  ZRV2_prune_pattern_loop& operator=(const ZRV2_prune_pattern_loop&) = delete;

  zrv2_ptr_stack* link_stack;  // shared by a loop and the loops it descends into; scoped per level
  ZRV2_flag* visit_mark;       // marks every numbered geometry; never released by a loop
  std::int32_t start_index;    // the index given to the start
  ZRV2_pattern_node* pattern;  // whose relations are followed (the second pattern of a 2D loop)
  ZRV2_g_node* star_to_skip;   // the star of the relation the loop was reached by; may be null
  bool cut_short_ = false;
};

class ZRV2_single_pattern_loop final : public ZRV2_prune_pattern_loop {
 public:
  ZRV2_single_pattern_loop(zrv2_ptr_stack* links, ZRV2_flag* visit, std::int32_t start, ZRV2_pattern_node* p,
                           ZRV2_g_node* skip, ZRV2_g_node* start_geometry)
      : ZRV2_prune_pattern_loop(links, visit, start, p, skip), start_geometry_(start_geometry) {}

  void number_start(ZRV2_stack<ZRV2_g_node>& record) override;
  void collect_pattern_links() override;
  int descend(ZRV2_g_node* reached, std::int32_t index, ZRV2_g_node* star, ZRV2_stack<ZRV2_g_node>& record) override;

 private:
  ZRV2_g_node* start_geometry_;  // not owned
};

class ZRV2_2d_pattern_loop final : public ZRV2_prune_pattern_loop {
 public:
  // Fills the fields and gathers the start geometry's row into the current scope of the row stack
  // (the row's members get the visit mark); patterns other than the first met along the row go on
  // `others` when it is given.
  ZRV2_2d_pattern_loop(ZRV2_pattern_node* first, ZRV2_g_node* start_geometry, ZRV2_flag* visit, zrv2_ptr_stack* links,
                       zrv2_ptr_stack* rows, ZRV2_stack<ZRV2_pattern_node>* others, std::int32_t start,
                       ZRV2_g_node* skip);

  void number_start(ZRV2_stack<ZRV2_g_node>& record) override;
  void collect_pattern_links() override;
  int descend(ZRV2_g_node* reached, std::int32_t index, ZRV2_g_node* star, ZRV2_stack<ZRV2_g_node>& record) override;

  // Breadth first from s through identity links and the first pattern's relations; `row_mark` keeps
  // a member from entering twice, `pattern_mark` a pattern from being listed twice.
  void gather_row(ZRV2_g_node* s, ZRV2_flag& row_mark, ZRV2_flag& pattern_mark, ZRV2_stack<ZRV2_pattern_node>* others);
  // Members of the current row, oldest first.
  std::int32_t row_size() const;
  ZRV2_g_node* row_member(std::int32_t i) const;

 private:
  void expand_row_member(ZRV2_g_node* g, ZRV2_flag& row_mark, ZRV2_flag& pattern_mark,
                         ZRV2_stack<ZRV2_pattern_node>* others, std::vector<ZRV2_g_node*>& queue);

  ZRV2_pattern_node* first_pattern_;  // whose rows are walked; not owned
  zrv2_ptr_stack* row_stack_;         // shared by all loops of one search; this loop's row is its scope
};

// Gives every geometry of g's identity cluster the mark (noted) and the index in its order word, and
// pushes it on `record` when given.
void zrv2_mark_identity_cluster_with_index(ZRV2_g_node* g, ZRV2_flag& mark, std::int32_t index,
                                           ZRV2_stack<ZRV2_g_node>* record);

// Runs the single and the two-dimensional loops for every pattern of the list.
void zrv2_prune_pattern_loops(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);
