#pragma once
// Pattern values from the current positions of the instances: step clustering for linear patterns,
// agreement counting and rotation sense for circular ones (the member operations live in
// sets/pattern_value.cpp with the pattern node classes of sets/pattern_node.h).

#include <cstddef>

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_pattern_node;
template <class T>
class ZRV2_stack;

// The first value of the largest group of `values` (sorted ascending in place; a value joins the
// open group while it lies within `tolerance` of the group's first value). Among equally large groups
// the one whose first value's magnitude is nearest the mean magnitude wins. Empty input: 0.
double zrv2_choose_cluster_value(int count, double* values, double tolerance);

// Numbers the instances of `pattern` reached from `start` through its PATTERN relations: each
// identity group gets `number` plus the multipliers walked (reduced into -n..n for a known count n)
// in its order word, is marked with `mark` and pushed on `stack`. Takes 80 of the system's recursion
// budget per level and stops (overflow flag set) when it runs out.
void zrv2_number_pattern_instances(ZRV2_pattern_node* pattern, ZRV2_g_node* start, ZRV2_stack<ZRV2_g_node>& stack,
                                   ZRV2_flag& mark, int number);

// How many of `spokes` angle t satisfies (agree) out of how many could be measured (total).
void zrv2_count_agreeing_relations(double angle, ZRV2_stack<ZRV2_d_node>& spokes, ZRV2_pattern_node* pattern,
                                   int* agree, int* total);

// Brings the k smallest of n values to the front (in no particular order), keeping `spokes`
// parallel: selection around a median of three.
void zrv2_partial_sort_values(double* values, ZRV2_d_node** spokes, int n, int k);

// Sorts the numbered instances by their order word, ascending, dropping repeated numbers.
void zrv2_sort_instances_by_index(ZRV2_stack<ZRV2_g_node>& instances);

// The half-space code of a pattern relation swapped (1 and 2, 3 and 4; 0 stays).
int zrv2_flip_alignment_code(int code);
