#pragma once
// The status vocabulary of the solver: the 16 internal statuses (ZRV2_node_status_e, lower is the
// stronger finding), the 12 public dimension statuses (D_*) and the 12 public geometry statuses
// (G_*), how a public status is derived from an internal one, and the precedence by which two public
// statuses combine (the lower rank wins; values outside 0-11 rank last).

// Name of an internal status for the debug dump; with `short_form` BETWEEN_FIXED reads
// "BETWEEN_FIXD". Null outside 0-15.
const char* zrv2_node_status_name(int status, int short_form);

// Public dimension status of a value node with internal status `status`; D_UNKNOWN outside 0-15.
int zrv2_derive_d_status(int status);
// Public geometry status of a geometry node: fixity 0 G_FIXED, 1 G_FROZEN, 2 mapped from `status`;
// G_UNKNOWN for any other fixity or status.
int zrv2_derive_g_status(int fixity, int status);

// Ranks: lower is more significant.
int zrv2_public_status_precedence(int d_status);
int zrv2_g_status_precedence(int g_status);

// The one of two public dimension statuses with the lower rank; on equal rank, b.
int zrv2_combine_public_status(int a, int b);
// The same for public geometry statuses.
int zrv2_combine_g_status(int a, int b);

// True for RESOLVED, WELL_DEF, UNDER_DEF, PRUNED and REDUNDANT.
bool zrv2_is_resolved_status(int status);
// The D_* status that a G_* status stands for (an equality group's for its members, an end's for a
// released constraint): the over-defined, non-algebraic and not-consistent codes carry over,
// NOT_CHANGED gives D_NOT_SOLVED, well- and under-defined give D_SOLVED, anything else D_UNKNOWN.
int zrv2_d_status_of_g_status(int g_status);
