#include "evaluate/evaluation_request.h"

void ZRV2_evaluation_request::assign(std::int32_t mode, std::int32_t count, ZRV2_g_node* const* given) {
  ZRV2_g_node** copy = nullptr;
  std::int32_t copied = 0;
  if (count > 0 && given != nullptr) {
    copy = new ZRV2_g_node*[static_cast<std::size_t>(count)];
    for (std::int32_t i = 0; i < count; ++i) copy[i] = given[i];
    copied = count;
  }
  delete[] nodes;
  nodes = copy;
  node_count = copied;
  solving_mode = mode;
}

void ZRV2_evaluation_request::clear() {
  delete[] nodes;
  nodes = nullptr;
  node_count = 0;
}

bool ZRV2_evaluation_request::same_as(std::int32_t mode, std::int32_t count, ZRV2_g_node* const* given) const {
  const std::int32_t wanted = (count > 0 && given != nullptr) ? count : 0;
  if (mode != solving_mode || wanted != node_count) return false;
  for (std::int32_t i = 0; i < node_count; ++i)
    if (nodes[i] != given[i]) return false;
  return true;
}
