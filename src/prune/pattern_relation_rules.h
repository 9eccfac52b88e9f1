#pragma once
// Rules on the PATTERN relations of one pattern: instance counts that the relations or the directions
// of line instances imply for a circular pattern, cycles of instance circles, the direction part of
// circular relations between lines, outside geometry touching several instances, and relations whose
// instance the pattern carries onto itself. All run inside the over-definition pass; they change
// statuses, counts and internal constraints only, and leave marks and order words as they found them.

#include <cstdint>

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_h_node;
class ZRV2_manager_globals;
class ZRV2_node_list;
class ZRV2_pattern_node;
class ZRV2_circular_pattern_node;
template <class T>
class ZRV2_stack;

// ---- instance counts of circular patterns ----
// Derives the count of every circular pattern of the list that has none, from relation cycles, from
// the directions of line instances, and from perpendicular lines through the centre; 1 when a count
// was set.
int zrv2_deduce_circular_pattern_counts(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);
// Breadth first from s: every geometry reached gets `mark` and its index in its order word; a
// geometry reached again at an index that is not the same instance folds the difference into *count
// (the difference when *count < 1, else the greatest common divisor). Always 1.
int zrv2_pattern_count_walk(ZRV2_g_node* s, ZRV2_circular_pattern_node* pattern, ZRV2_flag& mark, std::int32_t* count);
// Parallel line instances c steps apart need 2c to be whole turns, perpendicular ones 4c. With a
// candidate (*count > 0) 0 when a pair contradicts it; else the candidate is derived. 1 otherwise.
int zrv2_count_from_direction_classes(ZRV2_g_node* s, ZRV2_circular_pattern_node* pattern, ZRV2_flag& mark,
                                      std::int32_t* count);
// 1 when a value dimension on the pattern (not variable) is soft, or its angle differs from a full
// turn over `n` by more than the angular resolution; 1 as well for a non-finite angle.
int zrv2_count_contradicts_angle_values(ZRV2_circular_pattern_node* pattern, std::int32_t n);

// ---- cycles of circles through a pattern ----
// Releases PRUNED the pattern relation that closes each cycle of instance circles joined by
// CONCENTRIC, identity COINCIDENT and the pattern's relations; 1 when one was released.
int zrv2_prune_pattern_circle_cycles(ZRV2_pattern_node* pattern);

// ---- direction redundancy of circular relations ----
// Over the hub geometries (the third ends of the pattern and transform stars): circular relations
// between lines whose direction is already implied are reduced once.
void zrv2_reduce_circular_direction_relations(ZRV2_stack<ZRV2_g_node>& hubs);
void zrv2_reduce_parallel_pattern_stars(ZRV2_g_node* line, ZRV2_pattern_node* pattern, ZRV2_g_node* spare);
void zrv2_reduce_all_but_heaviest(ZRV2_g_node* line, ZRV2_g_node* second, ZRV2_pattern_node* pattern);
int zrv2_reduce_direction_cycles(ZRV2_g_node* g, ZRV2_pattern_node* pattern, ZRV2_flag& mark, ZRV2_d_node* from,
                                 ZRV2_g_node* star);
// Keeps, in their order, the links that are active and whose star is in state 2 or 3.
void zrv2_keep_reducible_star_links(ZRV2_stack<ZRV2_h_node>& links);

// ---- geometry touching several instances ----
// For every pattern of the stack: an outside line touching two instances of a linear pattern alike is
// made PARALLEL to its direction; an outside circle or point touching three instances of a circular
// pattern alike is made concentric with its centre. 1 when a constraint was added.
int zrv2_constrain_pattern_contacts(ZRV2_stack<ZRV2_g_node>& patterns, ZRV2_d_node_list* list);
int zrv2_constrain_instance_contacts(ZRV2_g_node* instance, ZRV2_pattern_node* pattern, ZRV2_flag& instance_mark,
                                     ZRV2_flag& group_mark, ZRV2_d_node_list* list);
void zrv2_collect_instance_contacts(ZRV2_g_node* instance, ZRV2_pattern_node* pattern, ZRV2_flag& instance_mark,
                                    ZRV2_flag& group_mark, ZRV2_stack<ZRV2_h_node>& links);

// ---- degenerate relations ----
// A relation whose instance (or partner) lies on the pattern's axis: the two become IDENTICAL and the
// relation is released REDUNDANT. 1 when they were not yet one identity class.
int zrv2_prune_pattern_axis_instance(ZRV2_d_node* spoke, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list);
