#pragma once
// The read-only form of the scalable and affine set search: whether one of up to four geometry nodes
// starts a search that finds a scalable or an affine set. Nothing is built.

class ZRV2_g_node;

// `a` must be given; b, c and d may be null.
int zrv2_in_scalable_or_affine_set(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d);
