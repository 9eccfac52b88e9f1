#pragma once
// ZRV2_measure_result: what a measurement through resolve records found. Each item carries a bit in
// the flags word (1 value, 2 direction, 4 parameter on A, 8 parameter on B); a getter answers 0 (or
// the zero vector) while its bit is clear. The caller owns the record and clears it before a call.

#include <cstdint>

#include "foundation/values/vector_2d.h"

class ZRV2_measure_result {
 public:
  static constexpr std::uint32_t kValue = 1u;
  static constexpr std::uint32_t kDirection = 2u;
  static constexpr std::uint32_t kParameterA = 4u;
  static constexpr std::uint32_t kParameterB = 8u;

  // Empty: no item set.
  void clear();

  void set_value(double value);
  void set_direction(const ZRV2_vector_2d& direction);
  void set_parameter_a(double parameter);
  void set_parameter_b(double parameter);

  double value() const;
  ZRV2_vector_2d direction() const;
  double parameter_a() const;
  double parameter_b() const;

  bool has_value() const { return (flags & kValue) != 0; }
  bool has_direction() const { return (flags & kDirection) != 0; }
  bool has_parameter_a() const { return (flags & kParameterA) != 0; }
  bool has_parameter_b() const { return (flags & kParameterB) != 0; }

  // Fields, in order.
  std::uint32_t flags = 0;
  double value_ = 0.0;
  ZRV2_vector_2d direction_;
  double parameter_a_ = 0.0;
  double parameter_b_ = 0.0;
};
