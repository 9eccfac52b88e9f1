// Geometry-node operations on the geometry's transform records: the end-of-stage restore with the
// change state, the initial and previous position exchanges of an undo, and the hand-over of the
// numerical solver's steps.

#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "nodes/geometry_node.h"
#include "nodes/numeric_handover.h"

void ZRV2_g_node::restore_geometry() {
  if (!zrv2_is_internal_kind(kind()))
    if (ZRV2_geometry* const g = geometry_object()) g->restore_transforms();
  mark_geometry_unchanged();
}

// Public kinds show their initial position by inverting the current phase's record (1), the previous
// one by exchanging the base records (2); both are their own inverse. Internal kinds answer 0.
int ZRV2_g_node::get_geometry_value_1() {
  if (zrv2_is_internal_kind(kind())) return 0;
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return 0;
  g->invert_phase_record();
  return 1;
}

int ZRV2_g_node::get_geometry_value_2() {
  if (zrv2_is_internal_kind(kind())) return 0;
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return 0;
  g->swap_base_records();
  return 1;
}

// The numerical-solve record linked by the hand-over carries the geometry, the rotation centre and
// the length scale the step was computed with (no geometry for internal kinds); without one the
// step cannot be read and nothing moves.
void ZRV2_g_node::apply_increment(const double* increments, int count) {
  zrv2_apply_geometry_increment(static_cast<ZRV2_derivative_context*>(resolution_data), increments, count);
}

namespace {

// Links a numerical-solve record to a node for one hand-over and puts the previous link back.
class numeric_record_scope {
 public:
  numeric_record_scope(ZRV2_g_node* node, ZRV2_derivative_context* record)
      : node_(node), previous_(node->resolution_data) {
    node_->resolution_data = record;
  }
  ~numeric_record_scope() { node_->resolution_data = previous_; }
  numeric_record_scope(const numeric_record_scope&) = delete;
  numeric_record_scope& operator=(const numeric_record_scope&) = delete;

 private:
  ZRV2_g_node* node_;
  void* previous_;
};

}  // namespace

void zrv2_hand_over_increment(ZRV2_g_node* node, ZRV2_derivative_context* record, const double* increments, int count) {
  if (node == nullptr || increments == nullptr || count <= 0) return;
  numeric_record_scope scope(node, record);
  node->apply_increment(increments, count);
}
