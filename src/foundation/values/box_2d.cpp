/*
 * Grows, combines and compares axis-aligned 2D boxes held as four limits and a valid flag. The add
 * methods extend the current limits without looking at valid and then set it, whereas unite and
 * united test the flag first so that an invalid box adds nothing. The containment tests and
 * intersect compare limits alone, so callers must check valid themselves where it matters.
 */
#include "foundation/values/box_2d.h"

namespace {
inline double min2(double a, double b) { return a < b ? a : b; }
inline double max2(double a, double b) { return a > b ? a : b; }
}  // namespace

// The corners may come in any order; equal corners give a valid box of zero size.
ZRV2_box_2d& ZRV2_box_2d::from_corners(ZRV2_box_2d& out, const ZRV2_vector_2d& p, const ZRV2_vector_2d& q) {
  out = ZRV2_box_2d(min2(p.x, q.x), max2(p.x, q.x), min2(p.y, q.y), max2(p.y, q.y), 1);
  return out;
}

void ZRV2_box_2d::add_point(const ZRV2_vector_2d& point) {
  xmin = min2(xmin, point.x);
  xmax = max2(xmax, point.x);
  ymin = min2(ymin, point.y);
  ymax = max2(ymax, point.y);
  valid = 1;
}

void ZRV2_box_2d::add_box(const ZRV2_box_2d& other) {
  xmin = min2(xmin, other.xmin);
  xmax = max2(xmax, other.xmax);
  ymin = min2(ymin, other.ymin);
  ymax = max2(ymax, other.ymax);
  valid = 1;
}

void ZRV2_box_2d::add_square_xy(double x, double y, double size) {
  // size is the full side: x = 5 with size 4 covers 3 to 7.
  const double h = size / 2.0;
  xmin = min2(xmin, x - h);
  xmax = max2(xmax, x + h);
  ymin = min2(ymin, y - h);
  ymax = max2(ymax, y + h);
  valid = 1;
}

void ZRV2_box_2d::add_circle(const ZRV2_vector_2d& centre, double radius, double size) {
  // size adds half its value on each side: radius 3 and size 2 reach 4 from the centre.
  add_square_xy(centre.x, centre.y, 2.0 * radius + size);
}

// A negative d shrinks the box, and one larger in magnitude than half a side makes the limits
// cross.
void ZRV2_box_2d::inflate(double d) {
  xmin -= d;
  xmax += d;
  ymin -= d;
  ymax += d;
}

void ZRV2_box_2d::scale_about_centre(double k) {
  if (!valid) return;
  const double cx = (xmin + xmax) / 2.0;
  const double cy = (ymin + ymax) / 2.0;
  // Half extents are scaled, so 0 to 4 with k = 0.5 becomes 1 to 3.
  const double hx = (xmax - xmin) / 2.0 * k;
  const double hy = (ymax - ymin) / 2.0 * k;
  xmin = cx - hx;
  xmax = cx + hx;
  ymin = cy - hy;
  ymax = cy + hy;
}

void ZRV2_box_2d::unite(const ZRV2_box_2d& other) {
  if (!other.valid) return;
  if (!valid) {
    *this = other;
    return;
  }
  add_box(other);
}

ZRV2_box_2d& ZRV2_box_2d::united(ZRV2_box_2d& out, const ZRV2_box_2d& a, const ZRV2_box_2d& b) {
  // Built in a local so that out may be the same object as a or b.
  ZRV2_box_2d result;
  if (a.valid && b.valid) {
    result = a;
    result.add_box(b);
  } else if (a.valid) {
    result = a;
  } else if (b.valid) {
    result = b;
  }
  out = result;
  return out;
}

bool ZRV2_box_2d::intersect(ZRV2_box_2d& out, const ZRV2_box_2d& a, const ZRV2_box_2d& b) {
  // Strict comparisons make touching boxes intersect: 0 to 2 and 2 to 5 give a valid box of zero
  // width at 2.
  const bool separated = a.xmin > b.xmax || b.xmin > a.xmax || a.ymin > b.ymax || b.ymin > a.ymax;
  if (separated) {
    out = ZRV2_box_2d();
    return false;
  }
  out = ZRV2_box_2d(max2(a.xmin, b.xmin), min2(a.xmax, b.xmax), max2(a.ymin, b.ymin), min2(a.ymax, b.ymax), 1);
  return true;
}

// Only the shorter side grows, equally both ways: a 10 by 4 box gains 3 below and 3 above.
void ZRV2_box_2d::make_square() {
  const double w = width();
  const double h = height();
  if (w > h) {
    const double grow = (w - h) / 2.0;
    ymin -= grow;
    ymax += grow;
  } else if (h > w) {
    const double grow = (h - w) / 2.0;
    xmin -= grow;
    xmax += grow;
  }
}

// Strict on each side, so a point on the edge is outside when tolerance is 0.
bool ZRV2_box_2d::contains_point_within(const ZRV2_vector_2d& point, double tolerance) const {
  return point.x > xmin - tolerance && point.x < xmax + tolerance && point.y > ymin - tolerance &&
         point.y < ymax + tolerance;
}

// With tolerance 0 a box does not contain itself, because each difference is 0 and must be below
// 0.
bool ZRV2_box_2d::contains_box_within(const ZRV2_box_2d& other, double tolerance) const {
  return xmin - other.xmin < tolerance && other.xmax - xmax < tolerance && ymin - other.ymin < tolerance &&
         other.ymax - ymax < tolerance;
}

// Each side of other must lie more than margin inside; a gap exactly equal to margin fails.
bool ZRV2_box_2d::contains_box_inside(const ZRV2_box_2d& other, double margin) const {
  return other.xmin - xmin > margin && xmax - other.xmax > margin && other.ymin - ymin > margin &&
         ymax - other.ymax > margin;
}
