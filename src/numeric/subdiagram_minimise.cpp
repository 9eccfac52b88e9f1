// Constrained minimisation and homotopy continuation of a subdiagram: the two strategies of the
// cascade that are not built. Each fails, so the cascade goes on to its next entry.

#include "numeric/subdiagram.h"

// PROVISIONAL: constrained minimisation is not built; it fails.
int ZRV2_subdiagram::minimise(double*, int*) { return 0; }

// PROVISIONAL: homotopy continuation is not built; it fails.
int ZRV2_subdiagram::solve_numerically_using_homotopy(int, int, ZRV2_solve_state*, const int*, double*, int*) {
  return 0;
}
