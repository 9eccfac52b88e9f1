#pragma once
// Sampling scans that find candidate help-point pairs between a fixed geometry (point, line or circle)
// or a first curve and a scanned curve: the curve parameter is walked with adaptive steps, the
// distance to the other geometry is watched for local extrema (minima for crossings), and each
// suspicious sample is refined by a locate operation of the placement families. Refined pairs that are
// new are written as help points into the caller's arrays (the caller owns them). Curve points are read
// transformed, in the current solve phase. A curve that answers a point or derivative that is not a
// finite number ends the scan at once: it answers the pairs recorded before, and the step rules
// answer NaN for such a curve. The ZRV2_geometry members (help_scan_bounded,
// intersect_scan_bounded, intersect_scan_periodic, turning_step) are declared with the class.

#include <vector>

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_help_point;

// The advance of t by s through the curve's parameter mapping, map_in(map_out(t) + s), minus t.
double zrv2_parameter_step_from(ZRV2_geometry* curve, double t, double s);
// Curve step at t towards a tangency with the line (direction read transformed), between the smallest
// and largest step. Near-parallel and nearly straight stretches answer a plain doubled step, not
// mapped, which may pass the largest step once.
double zrv2_line_scan_step(ZRV2_geometry* curve, double t, double smallest, double largest, ZRV2_geometry* line);
// Curve step from t over which the distance to g is within 2% of linear; previous is the last step. 0
// when the curve ends within its parameter tolerance of t.
double zrv2_intersection_step(ZRV2_geometry* g, ZRV2_geometry* curve, double t, double previous, double smallest,
                              double largest);
// Candidate pairs between g and a curve without limits, over one period from the normalised 0.15.
int zrv2_help_scan_periodic(ZRV2_geometry* g, ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                            int count, int normal_flag);
// Candidate and crossing pairs between two curves (ellipses count as curves).
int zrv2_help_scan_curve_pair(ZRV2_geometry* c1, ZRV2_geometry* c2, ZRV2_help_point** first, ZRV2_help_point** second,
                              int count, int normal_flag);
int zrv2_intersect_help_scan_curve_pair(ZRV2_geometry* c1, ZRV2_geometry* c2, ZRV2_help_point** first,
                                        ZRV2_help_point** second, int count);

// One scan run: the two geometries, the caller's arrays and the pairs recorded so far. The refinement
// step is a virtual operation so that a scan over curves without placement members can be driven with
// another refinement; the default uses the locate operation of the mode. Owns the two temporary help
// points of the refinement; the recorded help points go to the caller.
class ZRV2_curve_scan {
 public:
  enum Mode { kTangent = 0, kDistance = 1, kIntersection = 2 };

  ZRV2_curve_scan(ZRV2_geometry* g, ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second, int count,
                  Mode mode);
  virtual ~ZRV2_curve_scan();
  ZRV2_curve_scan(const ZRV2_curve_scan&) = delete;
  ZRV2_curve_scan& operator=(const ZRV2_curve_scan&) = delete;

  // Places h1 (on g) and h2 (on the curve) from where they stand; 1 when placed.
  virtual int refine(ZRV2_help_point* h1, ZRV2_help_point* h2);

  // The walks; each answers the number of pairs recorded.
  int scan_bounded();
  int scan_periodic();
  int intersect_bounded();
  int intersect_periodic();
  // g is the first curve here.
  int scan_curve_pair();

  int recorded() const { return n_; }
  // The scan ended at a point or derivative that was not a finite number.
  bool failed() const { return failed_; }

 private:
  struct Found {
    double t1;          // parameter on the first curve (curve pairs)
    double t2;          // parameter on the scanned curve
    ZRV2_vector_2d p1;  // refined point on g or the first curve
    ZRV2_vector_2d p2;  // curve point at t2
    ZRV2_vector_2d d2;  // first derivative at t2
  };
  bool full() const { return n_ >= capacity_; }
  double distance_at(double t);
  // Refines at parameter t of the scanned curve; answers the index of an earlier pair that the result
  // repeats, -1 when it was recorded (or the refinement failed, see *placed).
  int refine_at(double t, bool* placed);
  int walk_g(double lo, double hi, bool periodic, bool crossing, double smallest, double largest);
  // Writes a new pair: on g at f.p1 (or, for a first curve, at f.t1) and on the curve at f.t2.
  void record(const Found& f, bool first_on_curve);
  void collect_discontinuities(double lo, double hi);

  ZRV2_geometry* g_;
  ZRV2_geometry* curve_;
  ZRV2_help_point** first_;
  ZRV2_help_point** second_;
  int capacity_;
  Mode mode_;
  int n_ = 0;
  bool failed_ = false;
  ZRV2_help_point* h1_ = nullptr;  // owned
  ZRV2_help_point* h2_ = nullptr;  // owned
  std::vector<Found> found_;       // sized once to the capacity
  std::vector<double> discontinuities_;
  double rho_;
  double sigma_;
  double eps_;
};
