// Classification of the variables of a geometry for the equation rows: which unknowns are lengths
// and which are angles, from the geometry's reference kind.

#include "geometry/objects/geometry.h"

int ZRV2_geometry::variable_kind(int type, int i) const {
  switch (reference_kind()) {
    case 0:
    case 2:
      if (type == 3) return i != 0 ? 1 : 0;
      return -1;
    case 1:
      if (type == 1) return 2;
      if (type == 2) return 3;
      if (type == 3) return i == 0 ? 2 : 3;
      return -1;
    case 3:
    case 4:
    case 5:
    case 6:
      if (type == 1) return i == 0 ? 0 : 1;
      if (type == 2) return 4;
      if (type == 3) return i == 0 ? 0 : (i == 1 ? 1 : 4);
      return -1;
    default:
      return -1;
  }
}

int ZRV2_geometry::is_angular_variable(int type, int i) const {
  const int code = variable_kind(type, i);
  return code == 3 || code == 4 ? 1 : 0;
}
