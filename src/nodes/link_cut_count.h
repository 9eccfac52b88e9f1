#pragma once
// Counts, for the whole process, the changes that the link generation (nodes/link_generation.h)
// leaves alone because they can only cut joins between geometry nodes: a link deactivated or
// erased, and any node destroyed. A record of what a walk over the links found, kept with the
// link generation and these counts, holds its pointers safely while no node has been destroyed and
// its reachability exactly while neither count nor the generation has moved.

#include <cstdint>

// Links deactivated, links erased and nodes destroyed so far (all threads).
std::uint64_t zrv2_link_cut_count();
// Nodes destroyed (links erased included) so far (all threads).
std::uint64_t zrv2_node_removal_count();

void zrv2_note_link_cut();
void zrv2_note_node_removal();
