/*
 * Decides which help parameters of a group's rows count as freedoms, and keeps, for each answer,
 * the freedom and the row record it concerns. decide() pushes one entry on each of two stacks, so
 * the same index into freedom_at and record_at gives a matching pair, and the destructor erases
 * the freedoms created without a help point.
 */
#include "debug/foa_collector.h"

#include "debug/foa_data.h"
#include "debug/foa_freedom_node.h"
#include "debug/foa_processor.h"
#include "nodes/p_node.h"

ZRV2_foa_collector::~ZRV2_foa_collector() {
  while (ZRV2_foa_freedom_node* f = made.pop()) f->erase();
}

int ZRV2_foa_collector::decide(ZRV2_v_node* constraint, int end, ZRV2_p_node* help_point,
                               ZRV2_row_help_parameter* record) {
  ZRV2_foa_freedom_node* freedom = nullptr;
  if (help_point != nullptr && processor != nullptr) {
    ZRV2_foa_p_node_data* const data = zrv2_foa_make_p_node_record(help_point, processor, 3);
    if (data != nullptr && data->freedom_count() > 0) freedom = data->freedom(0);
  }
  if (freedom == nullptr) {
    if (list == nullptr) return 1;  // nowhere to keep a freedom: the parameter stays a column
    auto* aux = new ZRV2_foa_auxiliary_freedom_node(list);
    aux->constraint_node = constraint;
    aux->end = end;
    made.push(aux);
    freedom = aux;
  }
  freedoms.push(freedom);
  records.push(record);
  return freedom->state != kFoaFixed ? 1 : 0;
}

ZRV2_foa_freedom_node* ZRV2_foa_collector::freedom_at(std::size_t i) const {
  // Slot 0 of the stack is the newest entry, so asking order counts from the far end: with three
  // entries, i = 0 reads slot 2.
  return i < freedoms.count() ? freedoms.at(freedoms.count() - 1 - i) : nullptr;
}

ZRV2_row_help_parameter* ZRV2_foa_collector::record_at(std::size_t i) const {
  return i < records.count() ? records.at(records.count() - 1 - i) : nullptr;
}

bool ZRV2_foa_collector::made_here(const ZRV2_foa_freedom_node* freedom) const {
  for (std::size_t i = 0; i < made.count(); ++i)
    if (made.at(i) == freedom) return true;
  return false;
}
