#pragma once
// The freedom analysis's collector of help parameters: while a numerically solved group numbers its
// columns for the analysis, every free help parameter of its rows is asked here whether the
// analysis sees it as a freedom. The answer comes from the parameter's auxiliary freedom: the one
// of the help point's record (made on first use, mode 3), or a new one in the collector's list when
// the constraint end has no help point. Each freedom asked is pushed on the stack with the row's
// help-parameter record, so that the group's record can read the column the record was given.
// Owned by the group's record; freedoms made here (no help point) are the collector's to erase.

#include <cstddef>

#include "manager/stack.h"

class ZRV2_foa_freedom_node;
class ZRV2_foa_freedom_node_list;
class ZRV2_foa_processor;
class ZRV2_p_node;
class ZRV2_row_help_parameter;
class ZRV2_v_node;

class ZRV2_foa_collector {
 public:
  ZRV2_foa_collector(ZRV2_foa_processor* processor, ZRV2_foa_freedom_node_list* list)
      : processor(processor), list(list) {}
  // Erases the freedoms it made.
  ~ZRV2_foa_collector();
  ZRV2_foa_collector(const ZRV2_foa_collector&) = delete;
  ZRV2_foa_collector& operator=(const ZRV2_foa_collector&) = delete;

  // The decision for the help parameter of `constraint` at `end` (0 its first end, 1 its second)
  // whose help point is `help_point` (may be null) and whose row record is `record`: 1 when its
  // freedom is not fixed. The freedom and the record are pushed (freedoms and records stay paired).
  int decide(ZRV2_v_node* constraint, int end, ZRV2_p_node* help_point, ZRV2_row_help_parameter* record);
  // Entry i in asking order (0 the first asked); null out of range.
  ZRV2_foa_freedom_node* freedom_at(std::size_t i) const;
  ZRV2_row_help_parameter* record_at(std::size_t i) const;
  std::size_t count() const { return freedoms.count(); }
  // Whether the freedom was made here (and so is erased with the collector).
  bool made_here(const ZRV2_foa_freedom_node* freedom) const;

  ZRV2_foa_processor* processor;                // not owned
  ZRV2_foa_freedom_node_list* list;             // where new freedoms go; not owned
  ZRV2_stack<ZRV2_foa_freedom_node> freedoms;   // newest first
  ZRV2_stack<ZRV2_row_help_parameter> records;  // paired with `freedoms`
  ZRV2_stack<ZRV2_foa_freedom_node> made;       // the freedoms made here
};
