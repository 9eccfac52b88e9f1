#include "nodes/geometry/partial_copy_nodes.h"

#include "evaluate/dimension_system.h"

namespace {

// A copy node of the source's kind in `list`, its geometry a copy proxy of the source's.
void* source_geometry(ZRV2_g_node* source) { return source != nullptr ? source->geometry_object() : nullptr; }

int source_kind(ZRV2_g_node* source) { return source != nullptr ? source->kind() : kGKindNotGeometry; }

int new_class(ZRV2_g_node* node) {
  ZRV2_idimension_system* const system = node->dimension_system();
  return system != nullptr ? system->new_class_number() : 0;
}

}  // namespace

ZRV2_angular_g_node::ZRV2_angular_g_node(ZRV2_g_node* source_, ZRV2_node_list* list)
    : ZRV2_g_node(source_geometry(source_), list, source_kind(source_), source_->global_data, source_->context, 0, 1,
                  0, 0),
      source(source_) {
  direction_class = source_->direction_class;
  identity_class = new_class(this);
}

ZRV2_position_g_node::ZRV2_position_g_node(ZRV2_g_node* source_, ZRV2_node_list* list)
    : ZRV2_g_node(source_geometry(source_), list, source_kind(source_), source_->global_data, source_->context, 0, 1,
                  0, 0),
      source(source_) {
  radius_class = source_->radius_class;
  identity_class = new_class(this);
  location_class = new_class(this);
}

ZRV2_radius_g_node::ZRV2_radius_g_node(ZRV2_g_node* source_, ZRV2_node_list* list)
    : ZRV2_g_node(source_geometry(source_), list, source_kind(source_), source_->global_data, source_->context, 0, 1,
                  0, 0),
      source(source_) {
  location_class = source_->location_class;
  identity_class = new_class(this);
  radius_class = new_class(this);
}

ZRV2_fix_g_node::ZRV2_fix_g_node(ZRV2_g_node* source_, ZRV2_node_list* list)
    : ZRV2_g_node(source_geometry(source_), list, source_kind(source_), source_->global_data, source_->context, 0, 1,
                  0, 0),
      source(source_) {
  fixity = kFixityFixed;
  identity_class = source_->identity_class;
  direction_class = source_->direction_class;
  location_class = source_->location_class;
  radius_class = source_->radius_class;
}
