#pragma once
// Symmetric sketches built through the ZRV_ interface, with an observer that notes, for every
// SYMMETRIC constraint, the state of its symmetry star after each rule of the over-definition pass
// (3 whole, 2 or 1 reduced, 0 released) and the first rule position at which the state fell. Tests
// measure the solved geometry themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "evaluate/over_definition_pass.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/star_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

class StarWatcher : public PassObserver {
 public:
  struct Seen {
    int state = -1;    // state after the last rule (-1: no star yet)
    int fell_at = -1;  // first position at which the state fell below 3
  };
  int rule_ran(int position, int answer) override {
    for (auto& [d, seen] : stars) {
      ZRV2_star_node* const s = star_of(d);
      if (s == nullptr) continue;
      const int state = s->get_state();
      if (state < 3 && seen.fell_at < 0 && seen.state != -1) seen.fell_at = position;
      // A fall sticks: a later evaluation rebuilds the star.
      if (seen.fell_at < 0 || state < seen.state) seen.state = state;
    }
    for (auto& [d, at] : released_at)
      if (at < 0 && (d->status == PRUNED || d->status == REDUNDANT)) at = position;
    return PassObserver::rule_ran(position, answer);
  }
  static ZRV2_star_node* star_of(ZRV2_d_node* d) {
    ZRV2_d_node* const sym = d != nullptr ? d->as_symmetric_d_node() : nullptr;
    if (sym == nullptr) return nullptr;
    ZRV2_g_node* const star = static_cast<ZRV2_symmetric_d_node*>(sym)->symmetry_star;
    ZRV2_g_node* const s = star != nullptr ? star->as_star_node() : nullptr;
    return s != nullptr ? static_cast<ZRV2_star_node*>(s) : nullptr;
  }
  void watch_star(ZRV2_d_node* d) { stars[d] = Seen(); }
  void watch(ZRV2_d_node* d) {
    PassObserver::watch(d);
    released_at[d] = -1;
  }
  // The first rule position after which the constraint was PRUNED or REDUNDANT; -1 when never.
  int released_at_position(ZRV2_d_node* d) const {
    const auto it = released_at.find(d);
    return it != released_at.end() ? it->second : -1;
  }
  int state(ZRV2_d_node* d) const {
    const auto it = stars.find(d);
    return it != stars.end() ? it->second.state : -1;
  }
  int fell_at(ZRV2_d_node* d) const {
    const auto it = stars.find(d);
    return it != stars.end() ? it->second.fell_at : -1;
  }
  std::map<ZRV2_d_node*, Seen> stars;
  std::map<ZRV2_d_node*, int> released_at;
};

class SymmetrySketch : public PruneSketch {
 protected:
  void SetUp() override {
    make_system();
    h->manager->root_system->prune_observer = &watcher;
  }
  ZRV2_d_node* mirror(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* naxis) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, naxis);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) watcher.watch_star(d);
    return d;
  }
  ZRV2_d_node* constrain(int type, double value, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    ZRV2_d_node* const d = PruneSketch::constrain(type, value, a, na, b, nb);
    if (d != nullptr) watcher.watch(d);
    return d;
  }
  static int tail(int t) { return zrv2_tail_position(t); }
  // Erases the sketch; the watcher forgets the constraints that went with it.
  void clear() {
    PruneSketch::clear();
    watcher = StarWatcher();
  }

  StarWatcher watcher;
};

// The mirror image of (x, y) over a line (point and unit direction of the fake geometry).
inline void reflect(const FakeGeometry* axis, double x, double y, double& rx, double& ry) {
  const double t = (x - axis->x) * axis->dx + (y - axis->y) * axis->dy;
  rx = 2.0 * (axis->x + t * axis->dx) - x;
  ry = 2.0 * (axis->y + t * axis->dy) - y;
}
// Signed distance of (x, y) from a line.
inline double line_offset(const FakeGeometry* line, double x, double y) {
  return (x - line->x) * line->dy - (y - line->y) * line->dx;
}
// |sin| of the angle between two lines.
inline double line_cross(const FakeGeometry* a, const FakeGeometry* b) {
  return std::fabs(a->dx * b->dy - a->dy * b->dx);
}

}  // namespace zrv_test
