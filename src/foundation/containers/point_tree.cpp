/*
 * Answers which points lie within a distance of a point or a line, using a tree of boxes over the
 * caller's points. Building permutes an index array and halves its ranges at the median,
 * alternating between x and y, until a range holds one or two points. A query walks the tree with
 * an explicit stack, drops boxes that cannot contain a hit, tests the points in the leaves and
 * sorts the hits by distance. The points are referenced, not copied, so they must outlive the tree
 * and stay unchanged. Queries write to buffers inside the tree, so two of them must not run on it
 * at once.
 */
#include "foundation/containers/point_tree.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kFar = 1e30;  // extent of the root box

// Moves index entries of idx[l .. r] until the entry of rank k (by coordinate c) is in place,
// with no larger coordinate before it and no smaller one after. Partition selection with the
// median of the first, middle and last entries as pivot.
void select_rank(int k, int l, int r, int* idx, const double* c) {
  for (;;) {
    if (r <= l + 1) {
      if (r == l + 1 && c[idx[r]] < c[idx[l]]) std::swap(idx[l], idx[r]);
      return;
    }
    const int mid = l + (r - l) / 2;
    // The middle entry goes to l + 1, and the three swaps below order the entries at l, l + 1 and
    // r. That leaves the median at l + 1 as pivot, with an entry not above it at l and one not
    // below it at r.
    std::swap(idx[mid], idx[l + 1]);
    if (c[idx[l]] > c[idx[r]]) std::swap(idx[l], idx[r]);
    if (c[idx[l + 1]] > c[idx[r]]) std::swap(idx[l + 1], idx[r]);
    if (c[idx[l]] > c[idx[l + 1]]) std::swap(idx[l], idx[l + 1]);
    int i = l + 1;
    int j = r;
    const int pivot_index = idx[l + 1];
    const double pivot = c[pivot_index];
    for (;;) {
      // Both scans stop on values equal to the pivot, so runs of duplicates are shared between the
      // two sides instead of piling up on one.
      do ++i;
      while (i < r && c[idx[i]] < pivot);
      do --j;
      while (j > l && c[idx[j]] > pivot);
      if (j < i) break;
      std::swap(idx[i], idx[j]);
    }
    // The scans have crossed and j is the pivot's final place, so the entry there and the pivot
    // trade positions.
    idx[l + 1] = idx[j];
    idx[j] = pivot_index;
    // Goes on with the side that holds rank k. If j equals k both bounds move, the range becomes
    // empty and the next pass returns.
    if (j >= k) r = j - 1;
    if (j <= k) l = i;
  }
}

void set_axis(ZRV2_vector_2d& v, int axis, double value) { (axis == 0 ? v.x : v.y) = value; }

}  // namespace

ZRV2_point_tree::ZRV2_point_tree(int n, const ZRV2_vector_2d* points) {
  if (n <= 0 || points == nullptr) return;
  count_ = n;
  points_ = points;
  build();
}

void ZRV2_point_tree::build() {
  const int n = count_;
  order_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order_[static_cast<std::size_t>(i)] = i;
  std::vector<double> coords[2] = {std::vector<double>(static_cast<std::size_t>(n)),
                                   std::vector<double>(static_cast<std::size_t>(n))};
  for (int i = 0; i < n; ++i) {
    coords[0][static_cast<std::size_t>(i)] = points_[i].x;
    coords[1][static_cast<std::size_t>(i)] = points_[i].y;
  }

  // min(2^(k+1), 2n - 2^k) - 1 nodes, 2^k the largest power of two not above n.
  long long power = 1;
  while (power * 2 <= n) power *= 2;
  // For 5 points the power is 4, giving min(8, 6) - 1 = 5 nodes: the root, its halves of 3 and 2
  // points, and the 2 and 1 points that the 3 split into.
  const long long expected = std::max(1LL, std::min(2 * power, 2LL * n - power) - 1);
  nodes_.reserve(static_cast<std::size_t>(expected));

  Node root;
  root.first = 0;
  root.last = n - 1;
  root.box_min = ZRV2_vector_2d(-kFar, -kFar);
  root.box_max = ZRV2_vector_2d(kFar, kFar);
  nodes_.push_back(root);

  struct Pending {
    int node;
    int axis;
    int depth;
  };
  std::vector<Pending> pending;
  int max_depth = 0;
  if (n >= 3) pending.push_back({0, 0, 0});
  while (!pending.empty()) {
    const Pending job = pending.back();
    pending.pop_back();
    const int first = nodes_[static_cast<std::size_t>(job.node)].first;
    const int last = nodes_[static_cast<std::size_t>(job.node)].last;
    // The lower half takes the extra point: 5 points split into 3 and 2. With at least 3 points
    // neither half is empty.
    const int h = (last - first) / 2;
    select_rank(first + h, first, last, order_.data(), coords[job.axis].data());
    const double m = coords[job.axis][static_cast<std::size_t>(order_[static_cast<std::size_t>(first + h)])];

    // Each child starts as a copy of its parent, inheriting box and range, so only the side that
    // is cut needs changing.
    Node low = nodes_[static_cast<std::size_t>(job.node)];
    Node high = low;
    low.parent = high.parent = job.node;
    // Index 0 is the root, which is nobody's child, so 0 can mark a leaf.
    low.first_child = low.second_child = high.first_child = high.second_child = 0;
    low.last = first + h;
    // Both boxes include the cut at m, because points with exactly that coordinate may end up in
    // either half.
    set_axis(low.box_max, job.axis, m);
    high.first = first + h + 1;
    set_axis(high.box_min, job.axis, m);
    const int low_index = static_cast<int>(nodes_.size());
    nodes_.push_back(low);
    nodes_.push_back(high);
    nodes_[static_cast<std::size_t>(job.node)].first_child = low_index;
    nodes_[static_cast<std::size_t>(job.node)].second_child = low_index + 1;
    max_depth = std::max(max_depth, job.depth + 1);

    const int other_axis = 1 - job.axis;
    // The second child is pushed first, so the first child is split first.
    if (high.last - high.first + 1 >= 3) pending.push_back({low_index + 1, other_axis, job.depth + 1});
    if (low.last - low.first + 1 >= 3) pending.push_back({low_index, other_axis, job.depth + 1});
  }

  // Sized for the case where every point is a hit, so a query can store hits without allocating or
  // checking bounds.
  distances_.resize(static_cast<std::size_t>(n));
  hits_.resize(static_cast<std::size_t>(n));
  scratch_distances_.resize(static_cast<std::size_t>(n));
  scratch_hits_.resize(static_cast<std::size_t>(n));
  // A walk holds at most one pending sibling per level plus the node in hand.
  walk_.resize(static_cast<std::size_t>(max_depth) + 2);
}

// Orders the hits by increasing distance; equal distances keep their traversal order. A stable
// bottom-up merge through the preallocated scratch, so wide queries stay O(h log h).
void ZRV2_point_tree::sort_hits(int hits) {
  double* d = distances_.data();
  int* h = hits_.data();
  double* d2 = scratch_distances_.data();
  int* h2 = scratch_hits_.data();
  for (int width = 1; width < hits; width *= 2) {
    for (int lo = 0; lo < hits; lo += 2 * width) {
      // Clamping handles a short tail: with 5 hits and width 2, the run at 4 gets mid = hi = 5 and
      // is simply copied.
      const int mid = std::min(lo + width, hits), hi = std::min(lo + 2 * width, hits);
      int a = lo, b = mid, k = lo;
      while (a < mid && b < hi) {
        // The strict comparison takes the left run on a tie, which is what keeps the merge stable.
        if (d[b] < d[a]) {
          d2[k] = d[b];
          h2[k++] = h[b++];
        } else {
          d2[k] = d[a];
          h2[k++] = h[a++];
        }
      }
      while (a < mid) {
        d2[k] = d[a];
        h2[k++] = h[a++];
      }
      while (b < hi) {
        d2[k] = d[b];
        h2[k++] = h[b++];
      }
    }
    std::swap(d, d2);
    std::swap(h, h2);
  }
  // After an odd number of passes the sorted data lies in the scratch arrays: 5 hits take widths
  // 1, 2 and 4, three passes, so they are copied back.
  if (d != distances_.data()) {
    std::copy(d, d + hits, distances_.data());
    std::copy(h, h + hits, hits_.data());
  }
}

template <class Visit, class Skip>
int ZRV2_point_tree::query(Skip skip_node, Visit hit_distance, int* out) {
  if (count_ == 0) return 0;
  int hits = 0;
  std::size_t top = 0;
  walk_[top++] = 0;
  while (top > 0) {
    const Node& node = nodes_[static_cast<std::size_t>(walk_[--top])];
    if (skip_node(node)) continue;
    if (node.first_child != 0) {
      // The second child is pushed first so that the first one is popped first; leaves are thus
      // visited in the order of order_, which settles ties in distance.
      walk_[top++] = node.second_child;
      walk_[top++] = node.first_child;
      continue;
    }
    for (int pos = node.first; pos <= node.last; ++pos) {
      const int index = order_[static_cast<std::size_t>(pos)];
      double distance = 0.0;
      if (!hit_distance(points_[index], distance)) continue;
      distances_[static_cast<std::size_t>(hits)] = distance;
      hits_[static_cast<std::size_t>(hits)] = index;
      ++hits;
    }
  }
  sort_hits(hits);
  // A null out asks for the number of hits alone. Otherwise out needs room for every hit, up to
  // the number of points in the tree.
  if (out != nullptr)
    for (int i = 0; i < hits; ++i) out[i] = hits_[static_cast<std::size_t>(i)];
  return hits;
}

int ZRV2_point_tree::points_near_point(const ZRV2_vector_2d& p, double r, int* out) {
  const auto skip = [&](const Node& node) {
    // Tests p against the box widened by r on each side, which can let a corner through: with r =
    // 5 and a box from (0, 0), p = (-4, -4) passes although the corner is about 5.66 away. The
    // distance test on each point then decides.
    return !(node.box_min.x - r <= p.x && p.x <= node.box_max.x + r && node.box_min.y - r <= p.y &&
             p.y <= node.box_max.y + r);
  };
  const auto hit = [&](const ZRV2_vector_2d& q, double& distance) {
    distance = ZRV2_vector_2d::distance(q, p);
    return distance <= r;
  };
  return query(skip, hit, out);
}

int ZRV2_point_tree::points_near_line(const ZRV2_vector_2d& p, const ZRV2_vector_2d& d, double r, int* out) {
  // The cross product gives the signed distance from the line only if d has length 1. With p = (0,
  // 0) and d = (1, 0), the point (3, 2) gives -2; with d = (2, 0) it would give -4. The line has
  // no ends, as the position along d plays no part.
  const auto side = [&](double x, double y) { return (x - p.x) * d.y - (y - p.y) * d.x; };
  const auto skip = [&](const Node& node) {
    const double s[4] = {side(node.box_min.x, node.box_min.y), side(node.box_max.x, node.box_min.y),
                         side(node.box_min.x, node.box_max.y), side(node.box_max.x, node.box_max.y)};
    // The side value is linear in x and y, so over a box its extremes lie at the corners. If all
    // four are beyond r on the same side, no point inside can be a hit.
    bool all_below = true, all_above = true;
    for (double v : s) {
      all_below = all_below && v < -r;
      all_above = all_above && v > r;
    }
    return all_below || all_above;
  };
  const auto hit = [&](const ZRV2_vector_2d& q, double& distance) {
    distance = std::fabs(side(q.x, q.y));
    return distance <= r;
  };
  return query(skip, hit, out);
}
