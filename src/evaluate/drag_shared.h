#pragma once
// Steps shared by the drag evaluations of one system (the interface's and the profile component's).

class ZRV2_g_node;
class ZRV2_geometry;
class ZRV2_idimension_system;

// The size that a drag of `code` asks of the geometry, read as the geometry has it now (transformed):
// the circle radius for a radius drag and for a move-and-resize (8), the major or the minor radius
// of an ellipse. False, with `out` untouched, for a code that asks for no such size.
bool zrv2_drag_measured_size(ZRV2_geometry* geometry, int code, double* out);

// A node (null: nothing) records the drag code it is dragged with; a move-and-resize (8) of a
// member of a set that cannot scale is recorded as a plain drag (0).
void zrv2_record_drag_type(ZRV2_g_node* node, int code);

// Every node of the geometry lists and of the d, r, e and profile d lists exchanges its statuses with
// its first (1) or second (2) saved copy, as an undo does.
void zrv2_swap_statuses_with_copy(ZRV2_idimension_system& system, int copy);
// Every resolved geometry (members included) is marked modified, so that the next pass computes it.
void zrv2_mark_every_resolved_modified(ZRV2_idimension_system& system);
// The marks of an incremental evaluation: every geometry of the three g lists with its members and
// help points, every application constraint, and every r_node and e_node of the system.
void zrv2_set_incremental_marks(ZRV2_idimension_system& system);
// The outcome of a drag step's trial pass, once it has computed the jiggled resolution: a node
// computation that found the cached resolution invalid (incremental_state 4) marks every resolved
// geometry modified and leaves the resolution reusable (1); geometry that could not be computed
// (all_computed clear) marks every resolved geometry modified too, and the resolution stays on trial
// (3) until a transform pass computes everything; otherwise the resolution is reusable as it is (1).
void zrv2_settle_trial_pass(ZRV2_idimension_system& system);
