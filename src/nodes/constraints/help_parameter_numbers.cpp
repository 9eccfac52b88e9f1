#include "nodes/constraints/help_parameter_numbers.h"

#include "evaluate/dimension_system.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

int ZRV2_help_parameter_numbers::number_of(const ZRV2_p_node* help_parameter) const {
  if (help_parameter == nullptr) return 0;
  for (const auto& entry : entries)
    if (entry.first == help_parameter) return entry.second;
  return 0;
}

int ZRV2_help_parameter_numbers::assign(const ZRV2_p_node* help_parameter, int number) {
  if (help_parameter == nullptr || number_of(help_parameter) != 0) return 0;
  entries.emplace_back(help_parameter, number);
  return 1;
}

// The table hangs on the first spare slot of the system's second pair.
ZRV2_help_parameter_numbers* zrv2_help_parameter_numbers(ZRV2_idimension_system* system, int make) {
  if (system == nullptr) return nullptr;
  void*& slot = system->spare_pointers_2[0];
  if (slot == nullptr && make != 0) slot = new ZRV2_help_parameter_numbers;
  return static_cast<ZRV2_help_parameter_numbers*>(slot);
}

void zrv2_delete_help_parameter_numbers(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  delete static_cast<ZRV2_help_parameter_numbers*>(system->spare_pointers_2[0]);
  system->spare_pointers_2[0] = nullptr;
}

int zrv2_help_parameter_number(ZRV2_p_node* help_parameter) {
  if (help_parameter == nullptr) return 0;
  const ZRV2_help_parameter_numbers* const table = zrv2_help_parameter_numbers(help_parameter->dimension_system(), 0);
  return table != nullptr ? table->number_of(help_parameter) : 0;
}

namespace {

bool is_equal_value_kind(int kind) {
  return kind == EQUAL_DISTANCE || kind == EQUAL_PARAMETER ||
         (kind >= EQUAL_DIRECTION && kind <= EQUAL_SECOND_DERIVATIVE);
}

// The help parameter of one end of a constraint: the named one of an EQUAL_PARAMETER, else the one
// the end's geometry keeps for the end link.
ZRV2_p_node* end_help_parameter(ZRV2_d_node* d, int end) {
  if (d->kind == EQUAL_PARAMETER) {
    ZRV2_node* const node = end == 0 ? d->get_equal_parameter_node_1() : d->get_equal_parameter_node_2();
    return static_cast<ZRV2_p_node*>(node);
  }
  ZRV2_ap_node* const link = end == 0 ? d->first_link() : d->second_link();
  ZRV2_g_node* const g = end == 0 ? d->first_end_node() : d->second_end_node();
  return link != nullptr && g != nullptr ? zrv2_find_p_node_of_link(g, link) : nullptr;
}

}  // namespace

int zrv2_number_equal_value_help_parameters(ZRV2_idimension_system* system) {
  if (system == nullptr) return 0;
  // The table is made with its first number: most systems hold no equal-value constraint, and an
  // absent table answers every lookup as an empty one does.
  ZRV2_help_parameter_numbers* table = zrv2_help_parameter_numbers(system, 0);
  if (table != nullptr) table->clear();
  std::int32_t& counter = system->help_parameter_counter();
  int numbered = 0;
  const auto number = [&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || !is_equal_value_kind(d->kind)) return;
    for (int end = 0; end < 2; ++end) {
      ZRV2_p_node* const help_parameter = end_help_parameter(d, end);
      if (help_parameter == nullptr) continue;
      if (table == nullptr) table = zrv2_help_parameter_numbers(system, 1);
      if (table->assign(help_parameter, counter) == 0) continue;
      ++counter;
      ++numbered;
    }
  };
  system->d_list.for_each_flat(number);
  system->candidate_d_list.for_each_flat(number);
  return numbered;
}
