/*
 * Stores each measured item together with its presence bit, so that a getter can answer zero for
 * an item not set since the last clear.
 */
#include "resolve/measure_result.h"

void ZRV2_measure_result::clear() { *this = ZRV2_measure_result(); }

void ZRV2_measure_result::set_value(double value) {
  value_ = value;
  flags |= kValue;
}

void ZRV2_measure_result::set_direction(const ZRV2_vector_2d& direction) {
  direction_ = direction;
  flags |= kDirection;
}

void ZRV2_measure_result::set_parameter_a(double parameter) {
  parameter_a_ = parameter;
  flags |= kParameterA;
}

void ZRV2_measure_result::set_parameter_b(double parameter) {
  parameter_b_ = parameter;
  flags |= kParameterB;
}

// A measured 0.0 and a missing value read alike here; has_value tells them apart.
double ZRV2_measure_result::value() const { return has_value() ? value_ : 0.0; }

ZRV2_vector_2d ZRV2_measure_result::direction() const {
  return has_direction() ? direction_ : ZRV2_vector_2d(0.0, 0.0);
}

double ZRV2_measure_result::parameter_a() const { return has_parameter_a() ? parameter_a_ : 0.0; }

double ZRV2_measure_result::parameter_b() const { return has_parameter_b() ? parameter_b_ : 0.0; }
