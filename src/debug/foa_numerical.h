#pragma once
// Freedom record of a numerically solved group (ZRV2_numerical_g_node): the group is analysed from
// its subdiagram. The subdiagram is prepared again for the analysis: its columns are the group's
// freedoms (member geometry freedoms, borrowed from the members' records, and the help parameters
// the collector lets through), its rows the group's constraint rows. Geometry the group only refers
// to (second list), dependent help parameters and the constraints' values are the supports. The
// record borrows its freedom array; it owns the constraint freedoms it makes and the collector.

#include <cstdint>
#include <memory>
#include <vector>

#include "debug/foa_collector.h"
#include "debug/foa_data.h"

class ZRV2_subdiagram;
class ZRV2_subdiagram_g_record;

class ZRV2_foa_numerical_g_node_data : public ZRV2_foa_g_data {
 public:
  ZRV2_foa_numerical_g_node_data(ZRV2_g_node* node, ZRV2_foa_processor* processor);
  // Erases the constraint freedoms; the collector erases the freedoms it made.
  ~ZRV2_foa_numerical_g_node_data() override;

  // The column collection: member freedoms and help parameters tied to the subdiagram's columns.
  // False (the analysis reports code 2) without a subdiagram or when it cannot be prepared.
  bool create_freedoms() override;
  void create_r_node_data() override {}
  bool is_fixed() override { return false; }
  // The supports (second-list freedoms, constraint values, dependent help parameters); the
  // subdiagram's equation count.
  int count_rows() override;
  // G and F from the subdiagram's Jacobian, formed with the supports' extra columns.
  void fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) override;
  // Deletes the subdiagram's rows (once), then gives each dependent-shape member its record.
  void finish_analysis() override;
  // The common analysis; the rows are deleted also when it stops early.
  void analyse() override;

  // A freedom of the analysis and the subdiagram column (or Jacobian row, for a constraint value)
  // it stands for.
  struct column_tie {
    ZRV2_foa_freedom_node* freedom;
    std::int32_t column;
  };

  ZRV2_subdiagram* subdiagram = nullptr;  // the group's; not owned
  std::unique_ptr<ZRV2_foa_collector> collector;
  std::int32_t moved_support_count = 0;                       // second-list freedoms given extra columns by count_rows
  std::vector<ZRV2_foa_freedom_node*> dependent_auxiliaries;  // dependent help parameters
  std::vector<column_tie> own_columns;                        // independent own freedoms
  std::vector<column_tie> support_columns;                    // second-list freedoms and dependent help parameters
  std::vector<column_tie> constraint_rows;                    // constraint freedoms (owned) and their Jacobian rows
  std::int32_t rows_deleted = 0;

 private:
  // Member freedoms copy the freedoms of the records they share with (copy, position, direction,
  // size and base links of the subdiagram record).
  void link_member(ZRV2_subdiagram_g_record* record, ZRV2_foa_data* member);
  // The column tie of an own freedom, or null.
  const column_tie* own_tie(const ZRV2_foa_freedom_node* freedom) const;
};

// The record of a numerical group node, made, stored in the node and analysed; then the set-member
// records of every set among the group's geometry. Null for bad arguments.
void* zrv2_foa_make_numerical_record(ZRV2_g_node* node, ZRV2_foa_processor* processor);
