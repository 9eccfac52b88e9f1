// Weak stand-ins for the Jacobian queries of the subdiagram that the column passes call and that
// their own file defines. Each is replaced at link time by that definition; the file goes once it
// is in.

#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

#define ZRV2_WEAK __attribute__((weak))

// PROVISIONAL: dependence-driven curves are not told apart in this branch; none is.
ZRV2_WEAK bool ZRV2_subdiagram::is_dependence_driven(ZRV2_g_node*) { return false; }

// PROVISIONAL: the translation test of the Jacobian queries is not in this branch; the freedoms
// before the rotational one (the first two for kinds without one) of a proper geometry.
ZRV2_WEAK bool zrv2_is_translation_freedom(ZRV2_subdiagram*, ZRV2_g_node* g, int index) {
  if (g == nullptr || zrv2_is_internal_kind(g->kind()) || index < 0) return false;
  const int rotation = zrv2_rotation_freedom_index(g->kind());
  return index < (rotation >= 0 ? rotation : 2);
}
