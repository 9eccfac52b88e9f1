/*
 * Gives every member d node of the list one status, UNKNOWN or NOT_RESOLVABLE, through a shared
 * helper that passes 0 as set_status's second argument.
 */
#include "profile/high_level_hxb_d_node_list.h"

#include "nodes/d_node.h"
#include "nodes/list_snapshot.h"
#include "zrv/zrv_enums.h"

namespace {

void set_all(ZRV2_high_level_hxb_d_node_list* list, int status) {
  for (ZRV2_d_node* d : zrv2_list_members_as<ZRV2_d_node>(list)) d->set_status(status, 0);
}

}  // namespace

void ZRV2_high_level_hxb_d_node_list::set_members_unknown() { set_all(this, UNKNOWN); }

void ZRV2_high_level_hxb_d_node_list::set_members_not_resolvable() { set_all(this, NOT_RESOLVABLE); }
