#pragma once
// The row creation shared by a numerical attempt, the rank analysis and the freedom analysis's view
// of a numerical group: one row per constraint record that no other constraint's row answers for,
// with the equation count grown by the rows' active equations.

class ZRV2_subdiagram;

// What differs between the callers of zrv2_create_constraint_rows.
struct zrv2_constraint_row_mode {
  int analysis = 0;                  // handed to the record rows; nonzero takes only active records
  int analysis_mode = 0;             // handed to the record rows
  bool skip_loop_spokes = false;     // profile loop spokes get no row
  bool count_second_list = false;    // the equations of rows that went to the second list count too
  bool loop_dimension_rows = false;  // one loop dimension row per profile loop hub of the records
};

// Makes the rows in the subdiagram's row lists and clears the visit marks it took. False when a
// constraint needed a row that cannot measure it (the rows made so far stay for the caller).
bool zrv2_create_constraint_rows(ZRV2_subdiagram& s, const zrv2_constraint_row_mode& mode);
