#include "nodes/geometry/conic_definition_copy.h"

#include "geometry/curves/conic.h"
#include "nodes/geometry/conic_g_node.h"

int zrv2_copy_conic_definition(ZRV2_g_node* from, ZRV2_g_node* to) {
  ZRV2_conic_g_node* const source = zrv2_as_conic_node(from);
  ZRV2_conic_g_node* const target = zrv2_as_conic_node(to);
  if (source == nullptr || target == nullptr || source == target) return 0;
  ZRV2_conic* const a = source->conic_geometry();
  ZRV2_conic* const b = target->conic_geometry();
  if (a == nullptr || b == nullptr) return 0;
  double low = 0.0;
  double high = 0.0;
  a->conic_rho_range(low, high);
  b->set_type(a->conic_type());
  b->set_rho_range(low, high);
  // The shape first: a fixed-shape conic keeps it, the others take it from rho again.
  b->set_shape(a->conic_shape());
  if (a->conic_has_rho()) b->set_conic_rho(a->conic_rho());
  // Only the target's rho is held: a variable of the source alone stays free.
  if (target->rho_variable != nullptr) target->add_rho_equation(source);
  return 1;
}
