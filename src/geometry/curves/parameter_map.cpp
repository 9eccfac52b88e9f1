/*
 * Turns the discontinuities an owner reports into ascending, separate gaps, converts between the
 * owner's parameter and a compact one with the wide gaps squeezed out, and keeps recent
 * evaluations of the curve. The conversions return their input unchanged until rebuild finds a gap
 * wider than the tolerance. On a closed curve they wrap the input into one period, convert it
 * there and add the whole periods back. Data for a gap's sides are fetched on first request and
 * kept in the gap. The evaluation cache shares only the curve with the map.
 */
#include "geometry/curves/parameter_map.h"

#include <algorithm>
#include <cmath>

#include "geometry/curves/end_extension.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "resolve/wrap_into_range.h"
#include "zrv/zrv_enums.h"

namespace {

double relative_tolerance_of(const ZRV2_geometry* curve) {
  return zrv2_relative_tolerance(curve != nullptr ? curve->context : nullptr);
}

}  // namespace

// ======================= ZRV2_parameter_map =======================

ZRV2_parameter_map::ZRV2_parameter_map(ZRV2_geometry* curve) : curve_(curve) {
  gaps_.reserve(7);
  spans_.reserve(7);
}

// The copied gaps answer count and side queries at once; with active_ at 0 the conversions pass
// parameters through until rebuild runs.
ZRV2_parameter_map::ZRV2_parameter_map(ZRV2_geometry* curve, const ZRV2_parameter_map& source)
    : curve_(curve),
      gaps_(source.gaps_),
      spans_(source.spans_),
      first_index_(source.first_index_),
      last_index_(source.last_index_),
      active_(0),
      framed_(source.framed_),
      frame_maximum_(source.frame_maximum_),
      frame_minimum_(source.frame_minimum_) {}

double ZRV2_parameter_map::tolerance() const { return curve_ != nullptr ? curve_->parameter_tolerance() : 0.0; }

bool ZRV2_parameter_map::curve_limits(double& maximum, double& minimum) const {
  maximum = 0.0;
  minimum = 0.0;
  return curve_ != nullptr && curve_->limits(maximum, minimum);
}

bool ZRV2_parameter_map::map_limits(double& maximum, double& minimum) const {
  const bool bounded = curve_limits(maximum, minimum);
  if (!bounded && framed_ && maximum > minimum) {
    maximum = frame_maximum_;
    minimum = frame_minimum_;
  }
  return bounded;
}

// Collects the owner's spans, wraps them into one period if the curve is closed, puts them in
// ascending order and merges touching ones into gaps. Old side data go with the old gaps, and -1
// in the extension indices makes the next query recompute them.
void ZRV2_parameter_map::rebuild() {
  gaps_.clear();
  spans_.clear();
  active_ = 0;
  first_index_ = -1;
  last_index_ = -1;
  framed_ = false;
  if (curve_ == nullptr || curve_->kind() == SPLINE) return;
  const double tol = tolerance();
  if (curve_->kind() != ELLIPSE && curve_->kind() != OFFSET_ELLIPSE) {
    const int n = zrv2_dispatch_parametric_n_discons(curve_);
    for (int i = 1; i <= n && i <= 1000000; ++i) {
      double s0 = 0.0, s1 = 0.0;
      zrv2_dispatch_parametric_discon_data(&s0, nullptr, nullptr, nullptr, curve_, i, 0);
      zrv2_dispatch_parametric_discon_data(&s1, nullptr, nullptr, nullptr, curve_, i, 1);
      if (!std::isfinite(s0) || !std::isfinite(s1)) continue;  // unusable owner data
      spans_.push_back(ZRV2_discontinuity_span{i, i, s0, s1});
    }
  }
  double maximum = 0.0, minimum = 0.0;
  const bool bounded = curve_limits(maximum, minimum);
  if (!bounded && maximum > minimum && !spans_.empty()) {
    const double period = maximum - minimum;
    const double rel = relative_tolerance_of(curve_);
    framed_ = true;
    frame_maximum_ = maximum;
    frame_minimum_ = minimum;
    for (ZRV2_discontinuity_span& s : spans_) {
      s.start = zrv2_wrap_into_range(s.start, rel, maximum, minimum);
      s.end = zrv2_wrap_into_range(s.end, rel, maximum, minimum);
      // In a range [0, 10) a span wrapped to start 9.5 and end 0.5 becomes -0.5 to 0.5, which
      // keeps start below end for the merge.
      if (s.start > s.end + tol) s.start -= period;  // straddles the seam
    }
    int descents = 0, at = 0;
    for (size_t i = 1; i < spans_.size(); ++i)
      if (spans_[i].start < spans_[i - 1].start) {
        ++descents;
        at = static_cast<int>(i);
      }
    // One descent with the last start below the first means an ascending list cut at the seam:
    // starts 4, 7, 1 give at = 2 and rotate to 1, 4, 7. Other disorder is sorted.
    if (descents == 1 && spans_.back().start < spans_.front().start)
      std::rotate(spans_.begin(), spans_.begin() + at, spans_.end());
    else if (descents != 0)
      std::stable_sort(
          spans_.begin(), spans_.end(),
          [](const ZRV2_discontinuity_span& x, const ZRV2_discontinuity_span& y) { return x.start < y.start; });
  }
  // Total width of the wide gaps passed so far. Gaps 2 to 4 and 6 to 7 get compact positions 2 and
  // 6 - 2 = 4.
  double collapsed = 0.0;
  for (size_t i = 0; i < spans_.size();) {
    double s = spans_[i].start, e = spans_[i].end;
    int a = spans_[i].first_id, b = spans_[i].second_id;
    size_t j = i + 1;
    // Spans that start no later than the current end, within the tolerance, join the gap: 2 to 3
    // followed by 3 to 4 gives one gap from 2 to 4, with the first span's id at its start and the
    // second's at its end.
    for (; j < spans_.size() && spans_[j].start <= e + tol; ++j) {
      const ZRV2_discontinuity_span& o = spans_[j];
      if (std::fabs(o.start - s) <= tol && o.first_id <= a) {
        s = o.start;
        a = o.first_id;
      }
      if (std::fabs(o.end - e) <= tol && o.second_id >= b) {
        e = o.end;
        b = o.second_id;
      } else if (o.end > e) {
        e = o.end;
        b = o.second_id;
      }
    }
    ZRV2_parameter_gap gap;
    gap.start = s;
    gap.end = e;
    gap.compact_position = s - collapsed;
    gap.id[0] = a;
    gap.id[1] = b;
    gaps_.push_back(gap);
    // A discontinuity of zero width still makes a gap, for counts and side data, but shortens
    // nothing and does not activate the map.
    if (e - s > tol) {
      collapsed += e - s;
      active_ = 1;
    }
    i = j;
  }
}

// Binary search, which needs both keys ascending. rebuild ensures it: each gap starts beyond the
// previous end by more than the tolerance, so the compact positions rise too.
int ZRV2_parameter_map::last_at_most(double x, bool compact) const {
  auto key = [&](const ZRV2_parameter_gap& g) { return compact ? g.compact_position : g.start; };
  int lo = 0, hi = static_cast<int>(gaps_.size()) - 1, found = -1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (key(gaps_[static_cast<size_t>(mid)]) <= x) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

// With one gap from 2 to 4, t = 3 falls in the gap and gives 2, and t = 5 gives 5 - 4 + 2 = 3. If
// the range is a closed [0, 10), t = 15 wraps to 5 with k = 1, and the compact period 10 + 2 - 4 -
// 0 = 8 brings the result to 11.
double ZRV2_parameter_map::to_compact(double t) {
  if (active_ == 0 || gaps_.empty()) return t;
  double maximum = 0.0, minimum = 0.0;
  const bool bounded = map_limits(maximum, minimum);
  const bool periodic = !bounded && maximum > minimum;
  double w = t, k = 0.0;
  if (periodic) {
    w = zrv2_wrap_into_range(t, relative_tolerance_of(curve_), maximum, minimum);
    k = std::round((t - w) / (maximum - minimum));
  }
  double r = w;
  const int i = last_at_most(w, false);
  if (i >= 0) {
    const ZRV2_parameter_gap& g = gaps_[static_cast<size_t>(i)];
    r = w < g.end + tolerance() ? g.compact_position : w - g.end + g.compact_position;
  }
  if (periodic) {
    const ZRV2_parameter_gap& last = gaps_.back();
    r += k * (maximum + last.compact_position - last.end - minimum);
  }
  return r;
}

// Inverse of to_compact outside the gaps: with the gap from 2 to 4, u = 3 gives 3 + 4 - 2 = 5. A
// whole gap shares one compact position, and u = 2 comes back as the gap's end, 4.
double ZRV2_parameter_map::from_compact(double u) {
  if (active_ == 0 || gaps_.empty()) return u;
  double maximum = 0.0, minimum = 0.0;
  const bool bounded = map_limits(maximum, minimum);
  const ZRV2_parameter_gap& last = gaps_.back();
  const double compact_maximum = maximum + last.compact_position - last.end;
  const bool periodic = !bounded && compact_maximum > minimum;
  double w = u, k = 0.0;
  if (periodic) {
    w = zrv2_wrap_into_range(u, relative_tolerance_of(curve_), compact_maximum, minimum);
    k = std::round((u - w) / (compact_maximum - minimum));
  }
  double r = w;
  const int i = last_at_most(w, true);
  if (i >= 0) {
    const ZRV2_parameter_gap& g = gaps_[static_cast<size_t>(i)];
    r = w + g.end - g.compact_position;
  }
  if (periodic) r += k * (maximum - minimum);
  return r;
}

bool ZRV2_parameter_map::find_gap(double t, double* start, double* end, ZRV2_vector_2d* point) {
  if (active_ == 0 || gaps_.empty()) return false;
  double maximum = 0.0, minimum = 0.0;
  const bool bounded = map_limits(maximum, minimum);
  const bool periodic = !bounded && maximum > minimum;
  double w = t, k = 0.0;
  if (periodic) {
    w = zrv2_wrap_into_range(t, relative_tolerance_of(curve_), maximum, minimum);
    k = std::round((t - w) / (maximum - minimum));
  }
  const int i = last_at_most(w, false);
  if (i < 0) return false;
  const ZRV2_parameter_gap& g = gaps_[static_cast<size_t>(i)];
  const double tol = tolerance();
  if (w < g.start + tol || w > g.end - tol) return false;
  // The ends are reported in the period of t: with period 10, t = 13 in the gap from 2 to 4 gives
  // 12 and 14.
  const double shift = periodic ? k * (maximum - minimum) : 0.0;
  if (start != nullptr) *start = g.start + shift;
  if (end != nullptr) *end = g.end + shift;
  if (point != nullptr) {
    // The curve counts from 0 the gaps it reports, which begin after those an enabled end extension
    // hides; a gap beyond the extensions is not reported and leaves the point unwritten.
    const ZRV2_end_extension* low = curve_->min_end_extension();
    const ZRV2_end_extension* high = curve_->max_end_extension();
    const int within = (low != nullptr && low->is_enabled()) || (high != nullptr && high->is_enabled()) ? 1 : 0;
    int n = i + 1;
    if (within != 0) {
      compute_extension_range();
      if (first_index_ != -2) n -= first_index_;
    }
    if (n >= 1 && n <= discontinuity_count(within)) curve_->discontinuity_data(n - 1, nullptr, point, nullptr, nullptr, 1);
  }
  return true;
}

// Where a gap touches an end of a bounded range, t moves to the gap's inner end: in [0, 10] with
// gaps 0 to 1 and 9 to 10, t = 0.5 gives 1 and t = 9.5 gives 9. When nothing applies, result is t.
bool ZRV2_parameter_map::snap_to_defined_end(double t, double& result) {
  result = t;
  if (active_ == 0 || gaps_.empty()) return false;
  double maximum = 0.0, minimum = 0.0;
  if (!curve_limits(maximum, minimum)) return false;
  const double tol = tolerance();
  const ZRV2_parameter_gap& first = gaps_.front();
  const ZRV2_parameter_gap& last = gaps_.back();
  if (std::fabs(first.start - minimum) <= tol && t < first.end - tol) {
    result = first.end;
    return true;
  }
  if (std::fabs(last.end - maximum) <= tol && t > last.start + tol) {
    result = last.start;
    return true;
  }
  return false;
}

double ZRV2_parameter_map::normalise(double t) {
  if (active_ == 0) return t;
  double r = t;
  // Has to come before find_gap, which would move a parameter in a gap at the lower limit to the
  // gap's start, the limit itself.
  snap_to_defined_end(t, r);
  double start = 0.0;
  if (find_gap(r, &start, nullptr, nullptr)) r = start;
  return r;
}

// Finds the 1-based position of the last gap wholly below the minimum extension's start and of the
// first gap wholly above the maximum extension's. -1 means not yet computed and -2 none; the
// result is kept until rebuild resets it.
void ZRV2_parameter_map::compute_extension_range() {
  if (first_index_ != -1 && last_index_ != -1) return;
  first_index_ = -2;
  last_index_ = -2;
  if (curve_ == nullptr) return;
  const double tol = tolerance();
  const int n = static_cast<int>(gaps_.size());
  if (ZRV2_end_extension* e = curve_->min_end_extension(); e != nullptr) {
    const double s = e->start_parameter();
    for (int i = 0; i < n; ++i) {
      const ZRV2_parameter_gap& g = gaps_[static_cast<size_t>(i)];
      if (!(g.start <= s - tol && g.end <= s - tol)) break;
      first_index_ = i + 1;
    }
  }
  if (ZRV2_end_extension* e = curve_->max_end_extension(); e != nullptr) {
    const double s = e->start_parameter();
    for (int i = n - 1; i >= 0; --i) {
      const ZRV2_parameter_gap& g = gaps_[static_cast<size_t>(i)];
      if (!(g.end >= s + tol && g.start >= s + tol)) break;
      last_index_ = i + 1;
    }
  }
}

int ZRV2_parameter_map::discontinuity_count(int within_extensions) {
  const int n = static_cast<int>(gaps_.size());
  if (within_extensions == 0) return n;
  compute_extension_range();
  const int last = last_index_ == -2 ? n : last_index_ - 1;
  const int first = first_index_ == -2 ? 1 : first_index_ + 1;
  return std::max(0, last - first + 1);
}

void ZRV2_parameter_map::shift_index(int& index, int within_extensions) {
  if (within_extensions != 1) return;
  compute_extension_range();
  if (first_index_ != -2) index += first_index_;
}

int ZRV2_parameter_map::gap_index(int within_extensions, int n) {
  shift_index(n, within_extensions);
  const int i = n - 1;
  return i >= 0 && i < static_cast<int>(gaps_.size()) ? i : -1;
}

// 0.0 stands for a position outside the map but is also a possible parameter, so n has to be
// checked against discontinuity_count beforehand.
double ZRV2_parameter_map::discontinuity_parameter(int within_extensions, int n, int side) {
  const int i = gap_index(within_extensions, n);
  if (i < 0) return 0.0;
  const ZRV2_parameter_gap& g = gaps_[static_cast<size_t>(i)];
  return side == 0 ? g.start : g.end;
}

// Asks the owner only for values not fetched before, marks them in flags and answers from the gap.
// They are values of the curve proper, without the transform, and last until rebuild.
bool ZRV2_parameter_map::discontinuity_side_data(int within_extensions, int n, int side, ZRV2_vector_2d* point,
                                                 ZRV2_vector_2d* first, ZRV2_vector_2d* second) {
  const int i = gap_index(within_extensions, n);
  if (i < 0) return false;
  ZRV2_parameter_gap& g = gaps_[static_cast<size_t>(i)];
  const int s = side == 0 ? 0 : 1;
  const std::uint32_t point_bit = 1u << s, first_bit = 4u << s, second_bit = 16u << s;
  const bool need_point = point != nullptr && (g.flags & point_bit) == 0;
  const bool need_first = first != nullptr && (g.flags & first_bit) == 0;
  const bool need_second = second != nullptr && (g.flags & second_bit) == 0;
  if (need_point || need_first || need_second) {
    double p[2] = {0.0, 0.0}, f[2] = {0.0, 0.0}, q[2] = {0.0, 0.0};
    // A merged gap reads each side from its own discontinuity: id[0] below the gap, id[1] above
    // it.
    zrv2_dispatch_parametric_discon_data(nullptr, need_point ? p : nullptr, need_first ? f : nullptr,
                                         need_second ? q : nullptr, curve_, g.id[s], s);
    if (need_point) g.point[s].assign(p[0], p[1]);
    if (need_first) g.first[s].assign(f[0], f[1]);
    if (need_second) g.second[s].assign(q[0], q[1]);
    g.flags |= (need_point ? point_bit : 0u) | (need_first ? first_bit : 0u) | (need_second ? second_bit : 0u);
  }
  if (point != nullptr) *point = g.point[s];
  if (first != nullptr) *first = g.first[s];
  if (second != nullptr) *second = g.second[s];
  return true;
}

// ======================= ZRV2_evaluation_cache =======================

ZRV2_evaluation_cache::ZRV2_evaluation_cache(ZRV2_geometry* curve, const ZRV2_evaluation_cache& source)
    : ZRV2_evaluation_cache(source) {
  curve_ = curve;
}

double ZRV2_evaluation_cache::tolerance() const { return curve_ != nullptr ? curve_->parameter_tolerance() : 0.0; }

// A hit can lack some of the values: outputs not held stay unwritten, and held tells which are
// present. parameter gives the entry's own parameter, so that the caller can correct for the small
// difference from t.
bool ZRV2_evaluation_cache::lookup(double t, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* first,
                                   ZRV2_vector_2d* second, unsigned char held[3]) {
  if (held != nullptr) held[0] = held[1] = held[2] = 0;
  const double tol = tolerance();
  const ZRV2_cached_evaluation* found = nullptr;
  if (minimum_valid_ != 0 && std::fabs(t - minimum_.parameter) < tol) {
    found = &minimum_;
  } else if (maximum_valid_ != 0 && std::fabs(t - maximum_.parameter) < tol) {
    found = &maximum_;
  } else {
    for (int i = 0; i < in_use_; ++i)
      if (std::fabs(t - ring_[i].parameter) < tol) {
        found = &ring_[i];
        break;
      }
  }
  if (found == nullptr) return false;
  if (point != nullptr && found->held[0] != 0) *point = found->point;
  if (first != nullptr && found->held[1] != 0) *first = found->first;
  if (second != nullptr && found->held[2] != 0) *second = found->second;
  if (held != nullptr)
    for (int i = 0; i < 3; ++i) held[i] = found->held[i];
  if (parameter != nullptr) *parameter = found->parameter;
  return true;
}

// An evaluation at a limit goes to its dedicated entry, where others cannot push it out; the rest
// share three slots and replace the oldest.
bool ZRV2_evaluation_cache::store(double t, const ZRV2_vector_2d* point, const ZRV2_vector_2d* first,
                                  const ZRV2_vector_2d* second) {
  double maximum = 0.0, minimum = 0.0;
  if (curve_ != nullptr) curve_->limits(maximum, minimum);
  const double tol = tolerance();
  ZRV2_cached_evaluation* entry = nullptr;
  if (std::fabs(t - minimum) < tol) {
    entry = &minimum_;
    minimum_valid_ = 1;
  } else if (std::fabs(t - maximum) < tol) {
    entry = &maximum_;
    maximum_valid_ = 1;
  } else {
    position_ = (position_ + 1) % 3;
    if (in_use_ < 3) ++in_use_;
    entry = &ring_[position_];
  }
  entry->parameter = t;
  // An entry describes one call alone: a value not passed now counts as not held, even if the slot
  // had one before.
  entry->held[0] = point != nullptr ? 1 : 0;
  entry->held[1] = first != nullptr ? 1 : 0;
  entry->held[2] = second != nullptr ? 1 : 0;
  if (point != nullptr) entry->point = *point;
  if (first != nullptr) entry->first = *first;
  if (second != nullptr) entry->second = *second;
  return true;
}

bool ZRV2_evaluation_cache::clear() {
  in_use_ = 0;
  // The next store advances to slot 0, so the slots fill in the order 0, 1, 2 that lookup's scan
  // of the first in_use_ entries relies on.
  position_ = 2;
  minimum_valid_ = 0;
  maximum_valid_ = 0;
  return true;
}

void ZRV2_evaluation_cache::set_active(int flag) {
  active_ = flag != 0 ? 1 : 0;
  // Evaluations from before a pause may no longer hold, so the cache starts empty.
  if (active_ != 0) clear();
}
