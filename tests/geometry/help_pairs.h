#pragma once
// Owner of the help points that the pair dispatchers and the curve scans create, for the tests.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/help_point.h"

namespace geometry_test {

struct Pairs {
  explicit Pairs(int capacity)
      : first(static_cast<size_t>(capacity), nullptr), second(static_cast<size_t>(capacity), nullptr) {}
  ~Pairs() {
    for (auto* h : first) delete h;
    for (auto* h : second) delete h;
  }
  Pairs(const Pairs&) = delete;
  Pairs& operator=(const Pairs&) = delete;

  ZRV2_vector_2d at(const std::vector<ZRV2_help_point*>& side, int i) const {
    ZRV2_vector_2d p;
    return side[static_cast<size_t>(i)]->position(p, nullptr, 1);
  }
  // The curve parameters of the first n entries of the second array, taken into [0, 2 pi) and sorted.
  std::vector<double> parameters(int n) const {
    constexpr double kTwoPi = 6.283185307179586;
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
      double t = std::fmod(second[static_cast<size_t>(i)]->parameter(nullptr, 1), kTwoPi);
      if (t < 0.0) t += kTwoPi;
      if (t > kTwoPi - 1e-9) t = 0.0;
      out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<ZRV2_help_point*> first;
  std::vector<ZRV2_help_point*> second;
};

}  // namespace geometry_test
