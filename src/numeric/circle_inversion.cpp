/*
 * Keeps a circle's inversion mark in step with the alignments of its constraints as a pass visits
 * geometry nodes. The step sends a solved circle to the owner report and any other circle to the
 * commit, which restores its mark. Toggling is a separate entry, and both ways of changing the
 * mark end in the same walk over the node's end links.
 */
#include "numeric/circle_inversion.h"

#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"
#include "nodes/node_reads.h"

namespace {

using zrv2_node_reads::is_circle;

void refresh_attached_alignments(ZRV2_g_node* node) {
  zrv2_walk::for_all_links(node->end_links, [](ZRV2_h_node* link) {
    if (ZRV2_d_node* const d = zrv2_walk::constraint_of(link)) d->refresh_alignment();
  });
}

}  // namespace

// The marks are the geometry's own (current 0x4, committed 0x2): "commit" here takes bit 0x2 into
// bit 0x4, so a circle that did not settle drops an inversion its last solve gave it.
void zrv2_commit_circle_inversion(ZRV2_g_node* node) {
  ZRV2_geometry* const geometry = node != nullptr ? node->geometry_object() : nullptr;
  if (geometry == nullptr) return;
  geometry->restore_committed_inversion();
  // Must follow the mark change, so that the constraints refresh against the restored state.
  refresh_attached_alignments(node);
}

int zrv2_toggle_circle_inversion(ZRV2_g_node* node) {
  ZRV2_geometry* const geometry = node != nullptr ? node->geometry_object() : nullptr;
  // Refusal comes before any change, so a 0 return leaves mark and alignments as they were.
  if (geometry == nullptr || !geometry->allow_inversion()) return 0;
  geometry->toggle_inverted();
  refresh_attached_alignments(node);
  return 1;
}

void zrv2_report_circle_inversion(ZRV2_g_node* node, ZRV2_geometry* geometry, int, int) {
  if (node == nullptr || geometry == nullptr || !geometry->is_inverted()) return;
  ZRV2_manager_globals* const context = node->context;
  // A missing context also suppresses the report.
  if (context == nullptr || context->skip_owner_updates != 0) return;
  // The two owners are tested independently, so a circle with both is reported twice, told apart
  // by the 0 or 1 argument.
  if (geometry->has_application_owner()) zrv2_dispatch_circle_inverted(geometry->application_handle(), 0, context);
  if (geometry->has_profile_owner()) zrv2_dispatch_circle_inverted(geometry->profile_handle(), 1, context);
}

bool zrv2_is_solved_circle(ZRV2_g_node* node) {
  return is_circle(node) && (node->status == WELL_DEF || node->status == UNDER_DEF);
}

void zrv2_circle_inversion_step(ZRV2_g_node* node, int, int) {
  if (!is_circle(node)) return;
  if (zrv2_is_solved_circle(node)) zrv2_report_circle_inversion(node, node->geometry_object(), 0, 0);
  else zrv2_commit_circle_inversion(node);
}
