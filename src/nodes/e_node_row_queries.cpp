/*
 * Classifies an equation by following its terms to the nodes that own them, and derives a
 * tolerance multiplier from its term values. Null gets a fixed answer in each function: 0 from the
 * two tests, 10 from the multiplier.
 */
#include "nodes/e_node_row_queries.h"

#include <algorithm>
#include <cmath>

#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"

namespace {
constexpr double kNonLinearToleranceFactor = 10.0;
}  // namespace

int zrv2_e_node_has_rho_variable(ZRV2_e_node* e) {
  if (e == nullptr || e->is_linear() == 0 || e->term_count() == 0) return 0;
  for (std::size_t i = 0; i < e->term_count(); ++i) {
    ZRV2_g_node* const g = e->term(i) != nullptr ? e->term(i)->owner_node() : nullptr;
    if (g != nullptr && g->is_rho_variable() != 0) return 1;
  }
  return 0;
}

int zrv2_e_node_is_angular_equation(ZRV2_e_node* e) {
  if (e == nullptr || e->is_linear() == 0 || e->term_count() == 0) return 0;
  for (std::size_t i = 0; i < e->term_count(); ++i) {
    ZRV2_g_node* const g = e->term(i) != nullptr ? e->term(i)->owner_node() : nullptr;
    auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(g);
    // The cast also yields null for a term without a node, so one such term is enough to answer 0.
    if (variable == nullptr || variable->length_valued != 0) return 0;
  }
  return 1;
}

double zrv2_e_node_tolerance_factor(ZRV2_e_node* e) {
  if (e == nullptr || e->is_linear() == 0) return kNonLinearToleranceFactor;
  double sum = 0.0;
  for (std::size_t i = 0; i < e->term_count(); ++i) {
    ZRV2_cf_node* const term = e->term(i);
    if (term == nullptr) continue;
    const double product = zrv2_cf_node_value(term) * term->quantity_value();
    // Products 0.2 and -3 with constant 0 give 1 + 3 + 1 = 5, hence sqrt(5).
    if (product != 0.0) sum += std::max(1.0, std::fabs(product));
  }
  const double constant = e->equation != nullptr ? e->equation->constant_value(e->kit_context()) : 0.0;
  // The constant adds at least 1, so the root cannot fall below 1.
  sum += std::max(1.0, std::fabs(constant));
  return std::sqrt(sum);
}
