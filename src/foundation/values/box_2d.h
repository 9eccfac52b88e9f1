#pragma once
// Axis-aligned bounding box: xmin, xmax, ymin, ymax (both x bounds first) and a one-byte valid flag.
// The empty box has inverted bounds of +-1000000.0 and valid = 0, so the first point added replaces
// them; the all-covering box is the valid box of +-1000000.0.

#include "foundation/values/vector_2d.h"

struct ZRV2_box_2d {
  // Magnitude of the bounds of the empty and of the all-covering box.
  static constexpr double kBound = 1000000.0;

  double xmin = kBound;
  double xmax = -kBound;
  double ymin = kBound;
  double ymax = -kBound;
  unsigned char valid = 0;

  constexpr ZRV2_box_2d() = default;
  constexpr ZRV2_box_2d(double x_min, double x_max, double y_min, double y_max, unsigned char is_valid = 1)
      : xmin(x_min), xmax(x_max), ymin(y_min), ymax(y_max), valid(is_valid) {}

  void make_empty() { *this = ZRV2_box_2d(); }
  void make_all() { *this = ZRV2_box_2d(-kBound, kBound, -kBound, kBound, 1); }
  // Bounds sorted per axis; valid.
  static ZRV2_box_2d& from_corners(ZRV2_box_2d& out, const ZRV2_vector_2d& p, const ZRV2_vector_2d& q);

  // Extensions: each takes the smaller minima and larger maxima and sets valid.
  void add_point(const ZRV2_vector_2d& point);
  // Extended by the other's bounds whether or not it is valid.
  void add_box(const ZRV2_box_2d& other);
  // Square of side size centred on the point.
  void add_square(const ZRV2_vector_2d& point, double size) { add_square_xy(point.x, point.y, size); }
  void add_square_xy(double x, double y, double size);
  // Square of half side radius + size / 2 about the centre.
  void add_circle(const ZRV2_vector_2d& centre, double radius, double size);

  // Every side moved out by d (the valid flag is left as it is).
  void inflate(double d);
  void inflate_half(double size) { inflate(size / 2.0); }
  // Half-widths multiplied by k about the centre; nothing when invalid.
  void scale_about_centre(double k);

  // In place: nothing when the other is invalid; a copy of it when this one is invalid.
  void unite(const ZRV2_box_2d& other);
  // Union into out: extremes of two valid boxes, a copy of the only valid one, else empty.
  static ZRV2_box_2d& united(ZRV2_box_2d& out, const ZRV2_box_2d& a, const ZRV2_box_2d& b);
  // True when the boxes overlap (touching counts); out is their common box, else the empty box.
  static bool intersect(ZRV2_box_2d& out, const ZRV2_box_2d& a, const ZRV2_box_2d& b);
  // Grows the smaller side symmetrically about the centre until width equals height.
  void make_square();

  ZRV2_vector_2d& centre(ZRV2_vector_2d& out) const {
    return ZRV2_vector_2d::set(out, (xmin + xmax) / 2.0, (ymin + ymax) / 2.0);
  }
  double width() const { return xmax - xmin; }
  double height() const { return ymax - ymin; }
  // Larger / smaller of width and height.
  double extent() const { return width() > height() ? width() : height(); }
  double min_extent() const { return width() < height() ? width() : height(); }

  ZRV2_vector_2d& lower_left(ZRV2_vector_2d& out) const { return ZRV2_vector_2d::set(out, xmin, ymin); }
  ZRV2_vector_2d& lower_right(ZRV2_vector_2d& out) const { return ZRV2_vector_2d::set(out, xmax, ymin); }
  ZRV2_vector_2d& upper_left(ZRV2_vector_2d& out) const { return ZRV2_vector_2d::set(out, xmin, ymax); }
  ZRV2_vector_2d& upper_right(ZRV2_vector_2d& out) const { return ZRV2_vector_2d::set(out, xmax, ymax); }

  // Closed test (>= and <=).
  bool contains_point(const ZRV2_vector_2d& point) const {
    return point.x >= xmin && point.x <= xmax && point.y >= ymin && point.y <= ymax;
  }
  // Open tests.
  bool strictly_contains(const ZRV2_vector_2d& point) const { return strictly_contains_xy(point.x, point.y); }
  bool strictly_contains_xy(double x, double y) const { return x > xmin && x < xmax && y > ymin && y < ymax; }
  // Open test against the box grown by the tolerance.
  bool contains_point_within(const ZRV2_vector_2d& point, double tolerance) const;
  // The other may stick out by less than the tolerance on each side.
  bool contains_box_within(const ZRV2_box_2d& other, double tolerance) const;
  // The other lies inside with more than the margin to spare on each side.
  bool contains_box_inside(const ZRV2_box_2d& other, double margin) const;
};
