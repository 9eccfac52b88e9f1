#pragma once
// Queries of an equation node that the numerical solver's equation rows use to scale and test it.

class ZRV2_e_node;

// 1 when the equation is linear, has terms, and one term's variable is a rho variable node.
int zrv2_e_node_has_rho_variable(ZRV2_e_node* e);
// 1 when the equation is linear, has terms, and every term's node is a variable node that carries
// no length.
int zrv2_e_node_is_angular_equation(ZRV2_e_node* e);
// 10 for an equation that is not linear; for a linear one the square root of the sum of
// max(1, |coefficient x value|) over the terms whose product is not 0, plus max(1, |constant|).
double zrv2_e_node_tolerance_factor(ZRV2_e_node* e);
