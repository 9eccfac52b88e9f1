#pragma once
// Moves of a move-and-evaluate call. The move record lives on the dimension system (moved_nodes,
// move_codes, move_transforms); ZRV2_pending_move_scope lets a resolution routine place up to four
// moved geometries at their requested positions for the length of one scope, and puts them back
// when it ends. The scope owns nothing but its visit-mark bit and its work stack.

#include <cstdint>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_idimension_system;

// How one node of a move call moves.
enum zrv2_move_code : int {
  kMoveTransform = 0,         // rigid transform only
  kMoveSize = 2,              // radius change(s) only; the transform part stays the identity
  kMoveRegenerate = 7,        // a curve the application reshaped: refreshed, never transformed
  kMoveTransformAndSize = 8,  // rigid transform and radius change(s)
};

class ZRV2_pending_move_scope {
 public:
  // Takes a visit mark from the pool (the kit context's mark-bit pool; null: the scope moves nothing).
  explicit ZRV2_pending_move_scope(std::uint32_t* pool);
  // Every moved node returns to its unmoved transform and loses the mark; then the bit is released.
  ~ZRV2_pending_move_scope();
  ZRV2_pending_move_scope(const ZRV2_pending_move_scope&) = delete;
  ZRV2_pending_move_scope& operator=(const ZRV2_pending_move_scope&) = delete;

  // Tries all four nodes (null allowed); 1 when at least one was moved. A node is moved once per
  // scope, only when it carries the pending-move flag and is a POINT, LINE, CIRCLE, ELLIPSE or
  // FIXED_RADIUS_CIRCLE, and only during a move evaluation of its system.
  int apply(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d);

  ZRV2_idimension_system* owning_system() const { return system_; }

 private:
  int apply_one(ZRV2_g_node* node);

  ZRV2_idimension_system* system_ = nullptr;  // system of the first node moved; not owned
  ZRV2_stack<ZRV2_g_node> moved_;             // nodes moved by this scope
  ZRV2_auto_flag mark_;
};

// Clamps the help parameters on a reshaped curve into the curve's parameter limits: only held
// parameters of application constraints that are not placed at a curve end (placement mode 0), not
// both of whose constraints are on the system's d_list.
void zrv2_clamp_help_parameters(ZRV2_g_node* curve);

// True when a node of the list whose outer node is not marked modified has an application constraint
// that does not hold, or (public nodes) the constraint held by its radius follower does not, or the
// same holds for a member list.
bool zrv2_unsatisfied_on_unchanged(ZRV2_g_node_list* list);

// Every constraint of the system's d_list, internal_d_list and candidate_d_list neither of whose end
// geometries has a dependent shape refreshes its stored alignment. Nothing for null.
void zrv2_refresh_independent_alignments(ZRV2_idimension_system* system);
