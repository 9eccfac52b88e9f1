#pragma once
// The arguments of one automatic-constraining request, as the manager hands them to the root system.
// Borrowed: the arrays and limits belong to the caller and live for the call. An array with a null
// pointer or a count of 0 or less is empty; `empty_array` normalises it.

class ZRV2_g_node;

struct ZRV2_autocon_request {
  static constexpr int kArrays = 6;

  double linear_tolerance = 0.0;
  double angular_tolerance = 0.0;
  int kind_mask = 0;                        // 1 IDENTICAL ... 512 EQUAL_DISTANCE
  ZRV2_g_node* const* nodes[kArrays] = {};  // 0 the geometries, 3 symmetry axes, 5 references
  int counts[kArrays] = {};
  int solving_mode = 1;  // ZRV_STANDARD_SOLVE
  bool check_movement = false;
  const double* movement_limit_1 = nullptr;  // read only by the analysis
  const double* movement_limit_2 = nullptr;

  // Stores array i, an empty array (null, 0) when the pointer is null or the count not positive.
  void set_array(int i, ZRV2_g_node* const* array, int count) {
    const bool empty = array == nullptr || count <= 0;
    nodes[i] = empty ? nullptr : array;
    counts[i] = empty ? 0 : count;
  }
};
