#pragma once
// Entry points by which the node model makes its freedom-analysis records. Each node kind's
// create_foa_data hook calls the one that suits it; the records live in debug/foa_*.

class ZRV2_d_node;
class ZRV2_foa_data;
class ZRV2_foa_processor;
class ZRV2_g_node;
class ZRV2_v_node;

// Default geometry record by the node's resolving-group kind (stored in the node's slot and, by
// kind, analysed); the record or null.
void* zrv2_foa_make_default_record(ZRV2_g_node* node, ZRV2_foa_processor* processor);
// Set nodes: the set's own record, then the set-member step.
void* zrv2_foa_make_set_records(ZRV2_g_node* set, ZRV2_foa_processor* processor);
// The set-member step's member records: each member of the set gets an in-set record, analysed (a
// fixed member of a movable set also its fix record).
void zrv2_foa_make_set_member_records(ZRV2_g_node* set, ZRV2_foa_processor* processor);
// Equality-group nodes: an equal-size record unless the node has one; analysed at resolving-group kind 0.
void* zrv2_foa_make_equal_size_record(ZRV2_g_node* group, ZRV2_foa_processor* processor);
// Two-dimensional pattern nodes: the pattern's record, analysed.
void* zrv2_foa_make_patt2d_record(ZRV2_g_node* pattern, ZRV2_foa_processor* processor);
// Equal-parameter groups.
void* zrv2_foa_make_equal_para_record(ZRV2_g_node* group, ZRV2_foa_processor* processor);
// A node kind outside the built analysis: pushes failure code 4; no record.
void* zrv2_foa_unsupported_record(ZRV2_g_node* node, ZRV2_foa_processor* processor);

// Constraint records: the default by node class (d_node, r_node, e_node); the record's help-freedom
// count. `own` is the analysed geometry node (null for variable and group records).
int zrv2_foa_make_constraint_record(ZRV2_v_node* constraint, ZRV2_foa_data* data, ZRV2_g_node* own);
int zrv2_foa_make_cp_dependence_record(ZRV2_d_node* constraint, ZRV2_foa_data* data);
// Star spokes: kind 0 symmetry, 1 midstar, 2 ert, 3 pattern, 4 patt2d_int.
int zrv2_foa_make_star_record(ZRV2_d_node* spoke, ZRV2_foa_data* data, int star_class);
// Equal-parameter member constraints: no record; the help p_node's record instead.
int zrv2_foa_make_equal_para_member_record(ZRV2_d_node* constraint, ZRV2_foa_data* data);
