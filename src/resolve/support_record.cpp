// The support record of a geometry node and its accessors.

#include "resolve/support_record.h"

#include "nodes/geometry_node.h"

// Keeps a node's drag and support state in a separately allocated record that the node owns. Of
// the functions here only set_drag_type creates one, through make_support_record; the other
// setters drop their value when there is none, so set_drag_type has to come first. The getters
// then answer what a fresh record would hold.
void zrv2_free_support_record(ZRV2_g_node* node) {
  if (node == nullptr) return;
  delete node->support;
  node->support = nullptr;
}

void ZRV2_g_node::make_support_record() {
  if (support == nullptr) support = new ZRV2_g_node_support_record;
}

int ZRV2_g_node::set_drag_type(int type) {
  make_support_record();
  if (type == kDragTypeScalableMember) {
    ZRV2_g_node* const set = containing_set(0);
    // A scalable-set member type is kept only when the containing set really has that kind;
    // otherwise, also without a set, 0 is recorded.
    if (set == nullptr || set->kind() != kGKindScalableSet) type = 0;
  }
  support->drag_type = type;
  return 1;
}

int ZRV2_g_node::support_drag_type() const { return support != nullptr ? support->drag_type : kDragTypeNone; }

int ZRV2_g_node::support_mode() const { return support != nullptr ? support->mode : kSupportModeNone; }

int ZRV2_g_node::support_mode_value() const { return support_mode(); }

void ZRV2_g_node::set_support_mode(int mode) {
  if (support != nullptr) support->mode = mode;
}

ZRV2_g_node* ZRV2_g_node::support_partner() const { return support != nullptr ? support->partner : nullptr; }

ZRV2_g_node* ZRV2_g_node::support_second_node() const { return support != nullptr ? support->second_node : nullptr; }

int ZRV2_g_node::support_value() const { return support != nullptr ? support->value : 0; }

void ZRV2_g_node::set_support_value(int value) {
  if (support != nullptr) support->value = value;
}

int ZRV2_g_node::support_flag() const { return support != nullptr ? support->support_flag : 1; }

void ZRV2_g_node::set_support_flag(int value) {
  if (support != nullptr) support->support_flag = value;
}
