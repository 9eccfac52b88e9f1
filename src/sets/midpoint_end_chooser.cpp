// The midpoint-end chooser. An end of a midpoint star placed at the centre's distance has one
// solution as a point; as a line it may stand on either side of the centre, and the side it stands
// on now is what the spoke's half space records.

#include "sets/midpoint_end_chooser.h"

#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "resolve/solution_codes.h"
#include "zrv/zrv_enums.h"

int zrv2_choose_midpoint_end(ZRV2_h_node* link, int* flag) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  // Only the end's own link: not the one at the star node, nor one at the centre.
  ZRV2_g_node* const owner = link != nullptr ? link->owner_node() : nullptr;
  if (d == nullptr || d->kind != MIDSTAR_END || owner == nullptr || owner == d->get_star_node() ||
      owner == d->get_star_third_end()) {
    if (flag != nullptr) *flag = 0;
    return -1;
  }
  const int code = zrv2_solution_code_midstar_end_one(link, 0);
  if (code < 0 && flag != nullptr) *flag = 0;
  return code;
}

zrv2_sense_saver::zrv2_sense_saver(ZRV2_d_node* node)
    : node_(node), attributes_(node != nullptr ? node->dimension_data() : nullptr, 1) {
  if (node_ == nullptr) return;
  stored_alignment_ = node_->stored_alignment;
  alignment_ = node_->alignment;
}

zrv2_sense_saver::~zrv2_sense_saver() {
  if (node_ == nullptr) return;
  node_->stored_alignment = stored_alignment_;
  node_->alignment = alignment_;
  // The data's attributes are written back by `attributes_`, destroyed after this body.
}
