#pragma once
// The constraint re-check after a profile evaluation, the exchange of the reference positions and
// the capture of the curves' shapes that the profile component asks for between its evaluations.

#include "manager/stack.h"

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_idimension_system;
class ZRV2_manager;

// Checks every constraint, one-geometry dimension, equation and profile loop of the system that its
// public status calls solved: one that does not hold lowers its status to NOT_CONSISTENT_UNKNOWN and
// starts the not-changed region of its geometry. Constraints with a live end link are checked before
// those released at both ends. *problem (when given) := 2 when a constraint is unsolved or failed.
// False when a constraint failed its check.
bool zrv2_recheck_constraints(ZRV2_idimension_system* system, int* problem);
// Every system (the last of the list first) re-checks its constraints; then, again from the last
// system to the first, the dependants of parametric curves update (mode 0) and the splines and
// conics refresh their shapes as the tidy-up does. Always true.
bool zrv2_manager_recheck_constraints(ZRV2_manager* manager);
// Mode 0: every geometry of the unknown, resolved and unresolved lists (set members included)
// exchanges its present transform record with its initial one and every constraint of the
// application's list exchanges its help points' state with saved copy A; mode 1 the same with the
// previous record and copy B; other modes nothing. Each exchange is its own inverse.
void zrv2_swap_reference_state(ZRV2_manager* manager, int mode);
// Unless forced, only with splines or conics: every SPLINE and CONIC node of the unknown, resolved
// and unresolved lists that stands for itself captures its present control data into its saved
// record (set members included).
void zrv2_capture_curve_snapshots(ZRV2_idimension_system* system, int force);

// The not-changed pass over one geometry list: every node of the list, and after each set its members
// (nested sets through `stack`, no recursion), is visited once under `mark`: a geometry clears its
// reset flag, a variable with a stored value state goes back to the neutral pair (state 1, value 0),
// which is what a variable without a stored pair answers. Nodes already carrying the mark are passed
// over. True (also for a null list).
bool zrv2_not_changed_pass(ZRV2_g_node_list* list, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& stack);
// Every system in list order, under a visit mark of its own, runs the not-changed pass over its
// resolved, unknown, unresolved and level-1 lists (the unresolvable list keeps its flags). True when
// every pass succeeded.
bool zrv2_mark_unchanged_regions(ZRV2_manager* manager);
