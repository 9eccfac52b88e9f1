#pragma once
// ZRV2_point_tree: a balanced two-dimensional tree over a caller-owned array of points, built once
// by median splits (alternating x and y), that finds the points within a distance of a point or
// of a line and returns them sorted by that distance. The points array is not copied and must
// outlive the tree; nodes, order and scratch arrays are owned. Queries reuse the tree's scratch
// space, so one tree answers one query at a time.

#include <vector>

#include "foundation/values/vector_2d.h"

class ZRV2_point_tree {
 public:
  struct Node {
    int parent = -1;
    int first_child = 0;  // 0 marks a leaf
    int second_child = 0;
    int first = 0;  // first and last covered position in the order array, inclusive
    int last = -1;
    ZRV2_vector_2d box_min;
    ZRV2_vector_2d box_max;
  };

  // Builds the tree over points[0 .. n-1]; nothing for n <= 0 or no points.
  ZRV2_point_tree(int n, const ZRV2_vector_2d* points);
  ZRV2_point_tree(const ZRV2_point_tree&) = delete;
  ZRV2_point_tree& operator=(const ZRV2_point_tree&) = delete;

  // Indices of all points with |point - p| <= r into out (room for count() entries, or null),
  // sorted by increasing distance, ties in traversal order; returns their number.
  int points_near_point(const ZRV2_vector_2d& p, double r, int* out);
  // Indices of all points with |cross(point - p, d)| <= r (the distance to the line through p with
  // unit direction d), sorted by that value as above; returns their number.
  int points_near_line(const ZRV2_vector_2d& p, const ZRV2_vector_2d& d, double r, int* out);

  int count() const { return count_; }
  int node_count() const { return static_cast<int>(nodes_.size()); }
  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<int>& order() const { return order_; }
  // The distances of the last query's hits, in result order.
  const double* distances() const { return distances_.data(); }

 private:
  void build();
  template <class Visit, class Skip>
  int query(Skip skip_node, Visit hit_distance, int* out);
  void sort_hits(int hits);

  int count_ = 0;
  const ZRV2_vector_2d* points_ = nullptr;  // the caller's array; not owned
  std::vector<Node> nodes_;
  std::vector<int> order_;                 // permutation of 0 .. n-1; each node covers a contiguous range
  std::vector<double> distances_;          // per-query scratch: the hits' distances
  std::vector<int> hits_;                  // per-query scratch: the hits' point indices
  std::vector<double> scratch_distances_;  // merge scratch of the sort
  std::vector<int> scratch_hits_;
  std::vector<int> walk_;  // per-query node stack, sized to the tree's depth at build
};
