#pragma once
// Mirror tags of lines joined by symmetries. Starting from one symmetry of two lines, every line the
// symmetries reach gets an odd integer tag such that the image of a line tagged a about a line
// tagged b is tagged 2b - a (a reflection about b sends position a to 2b - a along the family's
// common normal). A symmetry whose image already carries the predicted tag is implied; the first
// image that lands on the same side as its source fixes the family's period, and later cycles of
// that period are implied too. Tags live in the nodes' order words only while one run lasts.

#include <cstdint>

#include "foundation/containers/flag.h"
#include "manager/stack.h"

class ZRV2_g_node;

// One run's state: the tagged geometries G and the stars met S (both read newest first), the mark
// on stars, the mark on tagged nodes (a node counts as tagged only while it carries it, whatever
// its order word held before), the period (-1 while unknown) and the missing-part flag.
struct ZRV2_mirror_tag_run {
  ZRV2_stack<ZRV2_g_node> geometries;
  ZRV2_stack<ZRV2_g_node> stars;
  ZRV2_flag* star_mark = nullptr;
  ZRV2_flag* tag_mark = nullptr;
  std::int64_t period = -1;
  int missing_part = 0;
};

// Tags the star's first end -1, its second end 3 and its axis 1 and marks the star. False when the
// star does not name three geometries.
bool zrv2_start_mirror_tags(ZRV2_mirror_tag_run& run, ZRV2_g_node* star);
// Clears the order word of every tagged cluster.
void zrv2_clear_mirror_tags(ZRV2_mirror_tag_run& run);
// The tag of g in this run; 0 when g is untagged.
std::int64_t zrv2_mirror_tag(const ZRV2_mirror_tag_run& run, ZRV2_g_node* g);

// Tags the family, pruning spokes whose image carries the predicted tag or closes a cycle of the
// known period, and reduces the star of the first cycle. Answers the number of changes made.
int zrv2_propagate_mirror_tags(ZRV2_mirror_tag_run& run);
// Tags the family and sets the period only, over stars in state 2 or 3.
void zrv2_propagate_mirror_period(ZRV2_mirror_tag_run& run);
// Two tagged lines of opposite direction classes at the period's distance: the marked star at the
// later one gives up one degree. Answers the number of reductions made.
int zrv2_reduce_opposite_mirror_lines(ZRV2_mirror_tag_run& run);
