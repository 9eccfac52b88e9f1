#pragma once
// Debug integers of the nodes of one dimension system (the order word of every node): numbering,
// clearing, ordering the lists by them and shuffling the lists on the context's generator. Each list
// is numbered from 1 on its own; the dump's numbering runs counters on across lists instead.

class ZRV2_idimension_system;

// Numbers the unknown list, each of its nodes' end-link and r-link lists (set members and their lists
// too), the application d_node list, the first r_node list and the e_node list, each from 1.
void zrv2_set_debug_ints(ZRV2_idimension_system* system);
// Clears every order word that zrv2_set_debug_ints sets.
void zrv2_reset_debug_ints(ZRV2_idimension_system* system);
// Sorts the lists of zrv2_set_debug_ints by order word; every order word is 0 afterwards.
void zrv2_order_lists_by_debug_int(ZRV2_idimension_system* system);
// Resets the system's cached evaluation, then shuffles the unknown, application d, first r and e
// lists; with `swap_serials` the members' serial numbers are exchanged at random as well.
void zrv2_shuffle_lists(ZRV2_idimension_system* system, int swap_serials);
// The dump's numbering: the five g lists on counters[0], each node's attached lists from 1, the two
// d lists on counters[1], the two r lists on counters[2], the e list on counters[3].
void zrv2_number_all_debug_ints(ZRV2_idimension_system* system, int counters[4]);
// Clears every order word that zrv2_number_all_debug_ints can set.
void zrv2_reset_all_debug_ints(ZRV2_idimension_system* system);
// The application geometry of the unknown, resolved and unresolved lists: not internal and of a
// public kind (no number, vector, star, chain, non-geometry or hub node). With `handles` given, a new
// array of their application handles (owned by the caller, delete[]; null when there are none).
int zrv2_collect_application_geometry(ZRV2_idimension_system* system, void*** handles);
