#pragma once
// Freedom record of an instance marker: the marked relative transform follows the pairs of
// instances that the marker reads from the stars at the marked node. Its freedoms are the marked
// geometry's first three (translations and turn), borrowed from the marked node's record; its rows
// are the pair relations under the transform, with the pair geometries' open freedoms as supports.
// Stored in the marker node's slot and deleted by the processor.

#include <cstdint>

#include "debug/foa_data.h"

class ZRV2_instance_marker;

class ZRV2_foa_instance_marker_data : public ZRV2_foa_g_data {
 public:
  ZRV2_foa_instance_marker_data(ZRV2_instance_marker* marker, ZRV2_foa_processor* processor);
  // Frees the borrowed array without erasing its entries.
  ~ZRV2_foa_instance_marker_data() override;

  // More rows than columns, more than one turning row or more than two translation rows.
  bool needs_row_reduction(int rows, int columns) override;
  // The marked geometry's record (made, not analysed, when the marked node has none yet) lends
  // its first three freedoms.
  bool create_freedoms() override;
  void create_r_node_data() override {}
  // Rows of every instance pair by the state of its star; the pair geometries' open freedoms that
  // are not the marked geometry's become local supports.
  int count_rows() override;
  // G: the pair relations by the marked geometry's freedoms; F: minus the same by the pair
  // geometries' freedoms (the sign every row of the analysis uses: G x = F s).
  void fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) override;

  ZRV2_instance_marker* marker;   // not owned; the record's node as well
  ZRV2_g_node* marked = nullptr;  // the marked geometry (read at construction); not owned
  std::int32_t translation_rows = 0;
  std::int32_t rotation_rows = 0;
};

// Makes, stores (in the marker's slot) and analyses the record of an instance marker; the record.
void* zrv2_foa_make_instance_marker_record(ZRV2_instance_marker* marker, ZRV2_foa_processor* processor);
