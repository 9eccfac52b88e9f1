#pragma once
// The split copy of an offset curve for one piece of the triconnected split: an offset node over a
// split copy of the offset's root, on a copy of the offset's geometry (its side and distance), that
// stands for the offset inside the piece until it is merged back.

class ZRV2_g_node;
class ZRV2_node_list;

// Copies the offset root of `offset` (a split copy with the renormalise radius nodes its kind needs,
// filed in `radius_list`) and then the offset itself over that root copy, both in `copies`; the
// offset records its copy among its linked nodes. Answers the offset's copy, or null, making
// nothing, when `offset` is null, no offset, an OFFSET_ELLIPSE (never copied by the split), or has no
// root of its own, or when `copies` is null.
ZRV2_g_node* zrv2_create_split_offset_copy(ZRV2_g_node* offset, ZRV2_node_list* radius_list, ZRV2_node_list* copies);
