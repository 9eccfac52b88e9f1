#pragma once
// Inputs of the journal argument writers of R8K_journal_call (structured values: callback and maths
// tables, version records, dense matrices, enumerated values, bit sets, spline and conic data records).
// The views borrow what they point to; the interface functions fill them from the records they take.

#include <array>
#include <cstring>

#include "interface/enum_names_text.h"
#include "interface/journal_file.h"

inline constexpr int zrv2_frustum_slot_count = 112;
inline constexpr int zrv2_maths_slot_count = 4;

// The slots of a plain table record of function pointers (the application's callback or maths table),
// copied in slot order.
template <int N, class Table>
std::array<R8K_function_slot, N> zrv2_function_slots(const Table& table) {
  static_assert(sizeof(Table) == N * sizeof(R8K_function_slot), "a table is nothing but its slots");
  std::array<R8K_function_slot, N> slots;
  std::memcpy(slots.data(), &table, sizeof table);
  return slots;
}

// Name of callback slot `slot` (0-111) in slot order; null outside.
const char* zrv2_frustum_slot_name(int slot);
// Slot of the callback written at position `position` (0-111) of the journal order; -1 outside.
int zrv2_frustum_journal_slot(int position);

// Kit version record.
struct R8K_kit_version {
  int major;
  int minor;
  int patch;
};

// Maths version record: three ints and four texts (null allowed).
struct R8K_maths_version {
  int major;
  int minor;
  int patch;
  const char* text[4];
};

// What the writer reads of a spline data record; fields in the record's order, arrays borrowed.
struct R8K_spline_record_view {
  unsigned mask = 0;      // ZRV_BS_* bits of the fields present
  unsigned bad_mask = 0;  // second mask word: ZRV_BS_* bits of missing or invalid fields
  int rigidity = 0;
  int periodicity = 0;
  int rationality = 0;
  int dependence = 0;
  int solving_mode = 0;
  int parameterisation = 0;
  int degree = 0;
  const double* knots = nullptr;
  int cp_n = 0;
  const void* const* cp_g_nodes = nullptr;
  const double* cp_vectors = nullptr;  // x, y per control point
  const double* cp_weights = nullptr;
  const int* cp_freedoms = nullptr;
  int interp_n = 0;
  const void* const* interp_g_nodes = nullptr;
  const void* const* interp_v_nodes = nullptr;  // two per condition
  const double* interp_vectors = nullptr;       // two per condition
  const double* interp_parameters = nullptr;    // one per condition, one more for a periodic spline
  const int* interp_types = nullptr;
  const double* interp_weights = nullptr;
  const int* interp_durations = nullptr;
  const int* interp_statuses = nullptr;
  int interp_con_bal = 0;
  const int* interp_d_statuses = nullptr;
  const double* scale_direction = nullptr;  // two doubles
};

// Shape of the existing spline, supplied when a record is enquired or updates an existing spline.
struct R8K_old_spline_shape {
  int order;
  int periodic;
  int cp_n;
  int interp_n;
};

// What the writer reads of a conic data record.
struct R8K_conic_record_view {
  unsigned mask = 0;      // ZRV_CONIC_* bits of the fields present
  unsigned bad_mask = 0;  // second mask word
  int type = 0;
  int shape = 0;
  int rigidity = 0;
  double rho = 0.0;
  int cp_n = 0;
  const void* const* cp_g_nodes = nullptr;
  const double* cp_vectors = nullptr;  // x, y per control point
  double axis_direction[2] = {0.0, 0.0};
  double eccentricity = 0.0;
  double near_vertex[2] = {0.0, 0.0};
  double near_focus[2] = {0.0, 0.0};
};

// Control points of a spline record as the journal counts them: the record's count, else the old
// shape's, else a count derived from the interpolation conditions, else -1.
int zrv2_journal_spline_cp_count(const R8K_spline_record_view& record, const R8K_old_spline_shape* old_shape,
                                 double tolerance);

// The geometry-status family as the journal writes it: the long names (G_FIXED, G_FROZEN).
const char* zrv2_g_status_long_name(int value);
