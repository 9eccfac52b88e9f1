// A reflection keeps a conic's shape and its rho (the weight of the middle control point), so two
// mirrored conics must agree in what of these each of them holds.

#include "prune/symmetric_conics.h"

#include <cmath>

#include "geometry/objects/geometry.h"
#include "prune/symmetry_pass_common.h"

using namespace zrv2_symmetry_pass;

namespace {

// The conic shape that no fixed-shape conic restricts.
constexpr int kGeneralConicShape = 1;

bool rho_in_range(ZRV2_geometry* conic, double rho) {
  double lower = 0.0;
  double upper = 0.0;
  conic->conic_rho_range(lower, upper);
  return rho >= lower && rho <= upper;
}

}  // namespace

bool zrv2_symmetric_conics_compatible(ZRV2_d_node* spoke) {
  if (spoke == nullptr) return false;
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  ZRV2_geometry* const ga = a != nullptr ? a->geometry_object() : nullptr;
  ZRV2_geometry* const gb = b != nullptr ? b->geometry_object() : nullptr;
  if (ga == nullptr || gb == nullptr) return false;
  const bool rho_a = ga->conic_has_rho();
  const bool rho_b = gb->conic_has_rho();
  if (!rho_a && !rho_b) return true;
  if (rho_a != rho_b) {
    const int sa = ga->conic_shape();
    const int sb = gb->conic_shape();
    return sa == sb || sa == kGeneralConicShape || sb == kGeneralConicShape;
  }
  const double ra = ga->conic_rho();
  const double rb = gb->conic_rho();
  return std::fabs(ra - rb) <= angular_of(a) || rho_in_range(gb, ra) || rho_in_range(ga, rb);
}
