/*
 * Two stateless lookups from a kind's number to a count of freedoms; kinds with equal counts share
 * a case group, and an unlisted or negative number gives 0.
 */
#include "geometry/analysis/kind_counts.h"

int zrv2_geometry_freedom_count(int kind) {
  switch (kind) {
    case 0:
    case 1:
    case 10:
    case 12:
    case 14:
      return 2;
    case 2:
    case 4:
    case 5:
    case 6:
    case 9:
    case 15:
    case 22:
      return 3;
    case 7:
    case 8:
    case 21:
      return 4;
    case 3:
      return 5;
    case 11:
    case 16:
    case 17:
      return 1;
    default:
      return 0;
  }
}

// Does not exceed the count above for any kind: kind 3 goes from 5 to 3, kinds 16 and 17 from 1 to
// 0.
int zrv2_rigid_freedom_count(int kind) {
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 10:
    case 12:
    case 15:
    case 21:
      return 2;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 22:
      return 3;
    case 11:
    case 14:
      return 1;
    default:
      return 0;
  }
}
