#pragma once
// What the freedom analysis reads of a numerically solved group prepared for it
// (ZRV2_subdiagram::prepare_freedom_analysis): where a constraint's row stands among the group's
// equations.

class ZRV2_subdiagram;
class ZRV2_subdiagram_c_record;

// The Jacobian row of the constraint record's first equation when its row lies inside the group's
// rows (a row of the main list whose first equation is numbered below the equation count); -1
// otherwise (no row, a row set aside, or an inactive first equation).
int zrv2_constraint_row_in_rows(ZRV2_subdiagram* subdiagram, ZRV2_subdiagram_c_record* record);
