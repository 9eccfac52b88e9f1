/*
 * Builds the per-geometry record of column codes and fixed states, and lets a borrowed copy stand
 * in for its owner. Accessors on a copy forward to the lender, so a write through either is seen
 * by both. The copy holds only raw links to the lender and its context, so the lender must outlive
 * it.
 */
#include "numeric/subdiagram_g_record.h"

#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"

// Adding 1 to primary codes keeps own_code 0 free for set members: code 0 gives 1, code 4 gives 5,
// and secondary code -1 stays -1.
ZRV2_subdiagram_g_record::ZRV2_subdiagram_g_record(ZRV2_g_node* node, int freedom_count_, int code)
    : freedom_count(freedom_count_ > 0 ? freedom_count_ : 0), own_code(code >= 0 ? code + 1 : code), g_node(node) {
  columns.assign(static_cast<std::size_t>(freedom_count), code);
  states.assign(static_cast<std::size_t>(freedom_count), code < 0 ? 1 : 0);
  ZRV2_geometry* geometry = nullptr;
  const ZRV2_manager_globals* const kit = node != nullptr ? node->context : nullptr;
  const double linear = zrv2_linear_resolution(kit), angular = zrv2_angular_resolution(kit);
  if (node != nullptr) {
    if (!zrv2_is_internal_kind(node->kind())) geometry = node->geometry_object();
  }
  derivative_context = std::make_unique<ZRV2_derivative_context>(geometry, linear, angular);
}

ZRV2_subdiagram_g_record::~ZRV2_subdiagram_g_record() {
  // A borrowed copy holds its lender's context without owning it.
  if (borrowed != 0) static_cast<void>(derivative_context.release());
}

std::unique_ptr<ZRV2_subdiagram_g_record> ZRV2_subdiagram_g_record::borrow(ZRV2_subdiagram_g_record* source) {
  if (source == nullptr) return nullptr;
  while (source->lender != nullptr) source = source->lender;
  auto copy = std::make_unique<ZRV2_subdiagram_g_record>();
  copy->borrowed = 1;
  // The loop above has reached the owner, so forwarding takes a single step; the copy's own arrays
  // stay empty.
  copy->lender = source;
  copy->freedom_count = source->freedom_count;
  copy->direction_remapped = source->direction_remapped;
  copy->identical_link = source->identical_link;
  copy->rotation_reversed = source->rotation_reversed;
  copy->own_code = source->own_code;
  copy->g_node = source->g_node;
  copy->derivative_context.reset(source->derivative_context.get());
  return copy;
}

std::int32_t* ZRV2_subdiagram_g_record::column_ptr(int i) {
  if (lender != nullptr) return lender->column_ptr(i);
  if (columns.empty()) return nullptr;
  // A bad index falls back to entry 0, so a write through the result would change freedom 0.
  if (i < 0 || i >= static_cast<int>(columns.size())) i = 0;
  return &columns[static_cast<std::size_t>(i)];
}

std::int32_t ZRV2_subdiagram_g_record::is_fixed(int i) const {
  if (lender != nullptr) return lender->is_fixed(i);
  if (i < 0 || i >= static_cast<int>(states.size())) return 0;
  return states[static_cast<std::size_t>(i)];
}

void ZRV2_subdiagram_g_record::set_fixed(int i, std::int32_t value) {
  if (lender != nullptr) {
    lender->set_fixed(i, value);
    return;
  }
  if (i < 0 || i >= static_cast<int>(states.size())) return;
  states[static_cast<std::size_t>(i)] = value;
}

