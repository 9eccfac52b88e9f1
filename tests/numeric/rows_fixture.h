#pragma once
// A subdiagram stand-in with hand-made geometry and constraint records over the terms fixture's
// dimension system, for driving rows directly: each geometry gets the columns a test names (a
// negative column is a fixed freedom), each value node a constraint record it reaches through its
// value source.

#include <initializer_list>
#include <memory>
#include <vector>

#include "nodekinds/terms_fixture.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"

namespace rows_test {

class RowsFixture : public terms_test::TermsFixture {
 protected:
  ~RowsFixture() override { sub.delete_rows(); }

  // A primary record of `g` with one freedom per listed column; negative entries are fixed.
  ZRV2_subdiagram_g_record* record(ZRV2_g_node* g, std::initializer_list<int> columns) {
    auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, static_cast<int>(columns.size()),
                                                        static_cast<int>(sub.primary_records.size()));
    int i = 0;
    for (int k : columns) {
      r->columns[static_cast<std::size_t>(i)] = k;
      r->set_fixed(i, k < 0 ? 2 : 0);
      ++i;
    }
    sub.primary_records.push_back(std::move(r));
    return sub.primary_records.back().get();
  }
  // The constraint record of `v` with `n` states, reached through v's value source.
  ZRV2_subdiagram_c_record* c_record(ZRV2_v_node* v, int n = 1) {
    c_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(v, n));
    if (v != nullptr) v->source_node = c_records.back().get();
    return c_records.back().get();
  }
  // Jacobian and step limits of the given shape, zeroed and at 1e9.
  static zrv2_matrix jacobian(int rows, int cols) {
    zrv2_matrix j(rows, cols);
    j.set_zero();
    return j;
  }
  static zrv2_vector limits(int cols) {
    zrv2_vector s(cols);
    s.fill(1e9);
    return s;
  }
  static zrv2_vector residuals(int n) {
    zrv2_vector r(n);
    r.set_zero();
    return r;
  }

  std::vector<std::unique_ptr<ZRV2_subdiagram_c_record>> c_records;
  ZRV2_subdiagram sub;
};

}  // namespace rows_test
