#pragma once
// The parameter map of a parametric curve (its discontinuities as gaps of the owner's parameter range,
// and the mapping to a compact parameter without the gaps) and its evaluation cache (recent
// evaluations of the curve proper, with dedicated entries at the two limits).

#include <cstdint>
#include <vector>

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

// One discontinuity as the owner reports it.
struct ZRV2_discontinuity_span {
  std::int32_t first_id = 0;
  std::int32_t second_id = 0;
  double start = 0.0;
  double end = 0.0;
};

// One gap of the map; the side data are fetched from the owner on demand (flags say what is held).
struct ZRV2_parameter_gap {
  double start = 0.0;
  double end = 0.0;
  double compact_position = 0.0;
  ZRV2_vector_2d point[2];
  ZRV2_vector_2d first[2];
  ZRV2_vector_2d second[2];
  std::int32_t id[2] = {0, 0};
  std::uint32_t flags = 0;  // 1/2 point, 4/8 first, 16/32 second derivative of side 0/1
};

class ZRV2_parameter_map {
 public:
  explicit ZRV2_parameter_map(ZRV2_geometry* curve);
  // Gaps, spans and extension indices of source for another curve; inactive until rebuilt.
  ZRV2_parameter_map(ZRV2_geometry* curve, const ZRV2_parameter_map& source);

  // Rebuilds the gaps from the owner's discontinuities.
  void rebuild();
  double to_compact(double t);
  double from_compact(double u);
  // t moved off gaps (to a gap's start, or to the defined end of a gap at an end of a bounded range).
  double normalise(double t);
  // True when t lies inside a gap by more than the tolerance; its ends (and the point) are reported.
  bool find_gap(double t, double* start, double* end, ZRV2_vector_2d* point);
  bool snap_to_defined_end(double t, double& result);
  int discontinuity_count(int within_extensions);
  double discontinuity_parameter(int within_extensions, int n, int side);
  bool discontinuity_side_data(int within_extensions, int n, int side, ZRV2_vector_2d* point, ZRV2_vector_2d* first,
                               ZRV2_vector_2d* second);
  void shift_index(int& index, int within_extensions);

  bool active() const { return active_ != 0; }
  const std::vector<ZRV2_parameter_gap>& gaps() const { return gaps_; }

 private:
  double tolerance() const;
  // Limits of the curve; true when bounded.
  bool curve_limits(double& maximum, double& minimum) const;
  // The curve's limits, with a closed curve's period read from the range its gaps were wrapped into
  // at the last rebuild: the curve may seat its period elsewhere afterwards (its limit handler picks
  // the seam), and gaps wrapped into one frame but searched in another lose the ones past the seam.
  bool map_limits(double& maximum, double& minimum) const;
  // Index of the last gap whose key is at most x, or -1.
  int last_at_most(double x, bool compact) const;
  void compute_extension_range();
  // 0-based gap index of a 1-based position, shifted for the within-extensions flag; -1 when outside.
  int gap_index(int within_extensions, int n);

  ZRV2_geometry* curve_;
  std::vector<ZRV2_parameter_gap> gaps_;
  std::vector<ZRV2_discontinuity_span> spans_;
  std::int32_t first_index_ = -1;
  std::int32_t last_index_ = -1;
  std::int32_t active_ = 0;
  bool framed_ = false;     // a closed curve's gaps were wrapped into [frame_minimum_, frame_maximum_)
  double frame_maximum_ = 0.0;
  double frame_minimum_ = 0.0;
};

// One cached evaluation.
struct ZRV2_cached_evaluation {
  double parameter = 0.0;
  ZRV2_vector_2d point;
  ZRV2_vector_2d first;
  ZRV2_vector_2d second;
  unsigned char held[3] = {0, 0, 0};
};

class ZRV2_evaluation_cache {
 public:
  explicit ZRV2_evaluation_cache(ZRV2_geometry* curve) : curve_(curve) {}
  ZRV2_evaluation_cache(ZRV2_geometry* curve, const ZRV2_evaluation_cache& source);

  // The entry within the tolerance of t (limit entries first, then the ring); false when none.
  bool lookup(double t, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* first, ZRV2_vector_2d* second,
              unsigned char held[3]);
  bool store(double t, const ZRV2_vector_2d* point, const ZRV2_vector_2d* first, const ZRV2_vector_2d* second);
  bool clear();
  void set_active(int flag);
  bool active() const { return active_ != 0; }

 private:
  double tolerance() const;

  ZRV2_geometry* curve_;
  ZRV2_cached_evaluation minimum_;
  ZRV2_cached_evaluation maximum_;
  ZRV2_cached_evaluation ring_[3];
  unsigned char minimum_valid_ = 0;
  unsigned char maximum_valid_ = 0;
  std::int32_t in_use_ = 0;
  std::int32_t position_ = 2;
  unsigned char active_ = 0;
};
