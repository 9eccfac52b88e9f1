#pragma once
// Image pairs under pin hubs (patterns and relative transforms), the step of the mirror walk that
// carries a pruned constraint's copies across patterns: for a pair (A, B) it finds the pairs of
// instances of A and B at one instance of every hub of A or B, prunes the copies of the walk's
// constraint between them and hands each new pair back to the walk.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class ZRV2_auto_reset_flag;
class ZRV2_g_node;
class ZRV2_pin_hub;
class ZRV2_recursion_budget_level;
struct zrv2_mirror_prune_context;

// The hub step of the mirror walk at a pair (A, B), for every pin hub of A's or B's pattern and
// relative-transform stars other than `skip`, hub by hub: each pair of images of A and B at one
// instance that the walk has not visited gets its copy of the walk's constraint marked PRUNED (and
// marked with `flag` when given) unless a help point of the copy is tied to its own counterpart;
// the hub's new pairs are then handed to the walk one at a time, each visited whole before the
// next is asked for and before the next hub is taken. The walk keeps the step on its work list
// rather than the step calling back into the walk for each pair, which would nest one call per pair
// along a chain of images (as long as the host makes it); while the step lives it holds a level of
// the system's recursion budget (none is taken when the budget is spent, and the step then hands
// out nothing).
class ZRV2_hub_image_step {
 public:
  ZRV2_hub_image_step(zrv2_mirror_prune_context& walk, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* skip,
                      ZRV2_auto_reset_flag* flag);
  ~ZRV2_hub_image_step();
  ZRV2_hub_image_step(const ZRV2_hub_image_step&) = delete;
  ZRV2_hub_image_step& operator=(const ZRV2_hub_image_step&) = delete;
  // The next pair to visit and the hub it comes from; false when the step is done.
  bool next(ZRV2_g_node** p, ZRV2_g_node** q, ZRV2_g_node** hub);

 private:
  zrv2_mirror_prune_context& walk_;
  ZRV2_g_node* a_;
  ZRV2_g_node* b_;
  ZRV2_auto_reset_flag* flag_;
  std::unique_ptr<ZRV2_recursion_budget_level> level_;  // null when the step does nothing
  std::vector<ZRV2_pin_hub*> hubs_;
  std::size_t next_hub_ = 0;
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> remembered_;  // the current hub's new pairs
  std::size_t next_pair_ = 0;
};
// The pair's identity classes have not been visited by the walk.
bool zrv2_mirror_pair_unvisited(const zrv2_mirror_prune_context& walk, ZRV2_g_node* p, ZRV2_g_node* q);
// Whether the hub maps g onto itself: a point, circle or ellipse on a circular pattern's centre, a
// line along a linear pattern's direction. 0 for a relative transform and for null arguments.
int zrv2_lies_on_hub_axis(ZRV2_g_node* g, ZRV2_g_node* hub);
// The partner of g through one of its stars of the hub at the given instance; null when none.
ZRV2_g_node* zrv2_hub_self_image(ZRV2_g_node* g, ZRV2_g_node* hub, std::int32_t index);
// Whether b is reached from a along the stars of a pattern hub (and identity constraints); the
// steps from a to b into *index (may be null). 0 when not.
int zrv2_hub_instance_index(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* hub, std::int32_t* index);
