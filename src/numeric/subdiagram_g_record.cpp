#include "numeric/subdiagram_g_record.h"

#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"

ZRV2_subdiagram_g_record::ZRV2_subdiagram_g_record(ZRV2_g_node* node, int freedom_count_, int code)
    : freedom_count(freedom_count_ > 0 ? freedom_count_ : 0), own_code(code >= 0 ? code + 1 : code), g_node(node) {
  columns.assign(static_cast<std::size_t>(freedom_count), code);
  states.assign(static_cast<std::size_t>(freedom_count), code < 0 ? 1 : 0);
  ZRV2_geometry* geometry = nullptr;
  double linear = 0.0, angular = 0.0;
  if (node != nullptr) {
    if (!zrv2_is_internal_kind(node->kind())) geometry = node->geometry_object();
    if (node->context != nullptr) {
      linear = node->context->linear_resolution;
      angular = node->context->angular_resolution;
    }
  }
  derivative_context = std::make_unique<ZRV2_derivative_context>(geometry, linear, angular);
}

std::int32_t* ZRV2_subdiagram_g_record::column_ptr(int i) {
  if (columns.empty()) return nullptr;
  if (i < 0 || i >= static_cast<int>(columns.size())) i = 0;
  return &columns[static_cast<std::size_t>(i)];
}

std::int32_t ZRV2_subdiagram_g_record::is_fixed(int i) const {
  if (i < 0 || i >= static_cast<int>(states.size())) return 0;
  return states[static_cast<std::size_t>(i)];
}

void ZRV2_subdiagram_g_record::set_fixed(int i, std::int32_t value) {
  if (i < 0 || i >= static_cast<int>(states.size())) return;
  states[static_cast<std::size_t>(i)] = value;
}

int ZRV2_subdiagram_g_record::free_column(int i) const {
  if (i < 0 || i >= static_cast<int>(columns.size()) || i >= freedom_count) return -1;
  if (states[static_cast<std::size_t>(i)] != 0) return -1;
  const std::int32_t k = columns[static_cast<std::size_t>(i)];
  return k >= 0 ? k : -1;
}
