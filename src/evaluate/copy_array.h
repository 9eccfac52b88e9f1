#pragma once
// The partition copies of a shared geometry node, kept by the representative (the node the copies
// stand for) in a node array made on the first copy. Order is registration order.

#include <cstdint>

#include "evaluate/node_array.h"

class ZRV2_g_node;

// The name the evaluation driver uses for the same array.
using ZRV2_copy_array = zrv2_node_array;

// The representative's copies (0 and null without an array).
std::int32_t zrv2_partition_copy_count(const ZRV2_g_node* representative);
ZRV2_g_node* zrv2_partition_copy_at(const ZRV2_g_node* representative, std::int32_t index);
// Registers a copy with its representative, making the array on the first copy.
void zrv2_register_partition_copy(ZRV2_g_node* representative, ZRV2_g_node* copy);
// The representative goes: its copies stop standing for it and the array is freed.
void zrv2_forget_partition_copies(ZRV2_g_node* representative);
// Takes a copy off its representative's array (the array stays, possibly empty); false when absent.
bool zrv2_unregister_partition_copy(ZRV2_g_node* representative, ZRV2_g_node* copy);
