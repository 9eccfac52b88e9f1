#pragma once
// Chains as long as a host makes them, each built through the ZRV_ interface on its own fake
// application from a start away from its solution, with the first element fixed: coincident points,
// lines each parallel to the next, a staircase of segments held by lengths and right angles,
// concentric circles, points each one pattern step from the one before, points each the mirror image
// of the one before, and offsets of offsets of a fixed parabola. build_chain() makes the sketch,
// evaluate() solves it, worst_error() measures the solved chain with the test's own arithmetic.
// Header only, so the benchmarks can use it beside the fake application.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "support/fake_curves.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

enum class ChainKind { kCoincident, kParallel, kStaircase, kConcentric, kPattern, kMirror, kOffset };

inline const char* chain_kind_name(ChainKind kind) {
  switch (kind) {
    case ChainKind::kCoincident:
      return "coincident";
    case ChainKind::kParallel:
      return "parallel";
    case ChainKind::kStaircase:
      return "staircase";
    case ChainKind::kConcentric:
      return "concentric";
    case ChainKind::kPattern:
      return "pattern";
    case ChainKind::kMirror:
      return "mirror";
    case ChainKind::kOffset:
      return "offset";
  }
  return "?";
}

struct ChainSketch {
  static constexpr double kPatternStep = 2.0;
  static constexpr double kOffsetStep = 0.01;

  ChainSketch(ChainKind chain_kind, int links) : kind(chain_kind), n(links) {
    if (kind == ChainKind::kOffset) {
      install_parabola_callbacks(app, -2.0, 2.0);
      install_offset_callbacks(app, static_cast<int>(ZRV_OFFSET_RIGHT));
    }
    // A pattern relation's multiplier reaches the solver through the dimension details.
    if (kind == ChainKind::kPattern) app.enable_dimension_details();
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    build();
  }
  ~ChainSketch() { ZRV_delete_dimension_system(h); }
  ChainSketch(const ChainSketch&) = delete;
  ChainSketch& operator=(const ChainSketch&) = delete;

  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  // The largest violation of the chain's relations, measured on the application's geometry.
  double worst_error() const {
    double worst = 0.0;
    auto track = [&](double e) { worst = std::isfinite(e) ? std::max(worst, std::fabs(e)) : INFINITY; };
    switch (kind) {
      case ChainKind::kCoincident:
        for (const FakeGeometry* p : chain) track(std::hypot(p->x - 1.0, p->y - 2.0));
        break;
      case ChainKind::kParallel:
        for (const FakeGeometry* l : chain) track((l->dx * 0.6 - l->dy * 0.8) / std::hypot(l->dx, l->dy));
        break;
      case ChainKind::kStaircase:
        for (int i = 0; i < n; ++i) {
          const FakeGeometry* a = chain[i];
          const FakeGeometry* b = chain[i + 1];
          const double dx = b->x - a->x, dy = b->y - a->y;
          track(std::hypot(dx, dy) - step_length(i));
          const double ux = segments[i]->dx, uy = segments[i]->dy;
          const double un = std::hypot(ux, uy);
          track((dx * uy - dy * ux) / un);  // both points on their segment's line
          if (i == 0) {
            track(uy / un);  // the first segment parallel to the fixed axis
          } else {
            const FakeGeometry* s = segments[i - 1];
            track((s->dx * ux + s->dy * uy) / (std::hypot(s->dx, s->dy) * un));
          }
        }
        break;
      case ChainKind::kConcentric:
        for (const FakeGeometry* c : chain) track(std::hypot(c->x + 3.0, c->y - 1.0));
        break;
      case ChainKind::kPattern:
        // Each instance one step along the axis (0.8, 0.6) from the one before, the first where it
        // was fixed. Measured link by link: the instances are placed one from the next, so far along
        // a long chain their distance from where i steps would put them adds up each step's rounding.
        track(std::hypot(chain[0]->x - 1.0, chain[0]->y + 1.0));
        for (int i = 1; i <= n; ++i) {
          const FakeGeometry* a = chain[i - 1];
          const FakeGeometry* b = chain[i];
          track(std::hypot(b->x - a->x - 0.8 * kPatternStep, b->y - a->y - 0.6 * kPatternStep));
        }
        break;
      case ChainKind::kMirror:
        // Mirrored across the line y = x: the instances alternate between (3, 1) and (1, 3).
        for (int i = 0; i <= n; ++i) {
          const FakeGeometry* p = chain[i];
          track(i % 2 == 0 ? std::hypot(p->x - 3.0, p->y - 1.0) : std::hypot(p->x - 1.0, p->y - 3.0));
        }
        break;
      case ChainKind::kOffset:
        // Offset i lies i steps outside the parabola: its distance from its base and the pin on the
        // vertex's normal, the parabola's vertex at (0, 0) and its outward normal there (0, -1).
        for (int i = 1; i <= n; ++i) {
          track(chain[i]->radius - kOffsetStep);
          const FakeGeometry* pin = pins[i - 1];
          track(std::hypot(pin->x, pin->y + kOffsetStep * i));
        }
        break;
    }
    return worst;
  }

  ChainKind kind;
  int n;
  FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<FakeGeometry*> chain;     // the chain's elements, the fixed first one first
  std::vector<FakeGeometry*> segments;  // the staircase's lines
  std::vector<FakeGeometry*> pins;      // offset chain: a point on each offset's normal at the vertex

 private:
  static double step_length(int i) { return 2.0 + std::sin(0.7 * i); }
  // A start a little away from the solution, different for every element.
  static double wobble(int i, double scale) { return scale * std::sin(1.7 * i + 0.3); }

  ZRV2_g_node* add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    if (fixed && node != nullptr) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  void relate(int type, double value, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb);
  }

  void build() {
    switch (kind) {
      case ChainKind::kCoincident: {
        FakeGeometry* prev = app.add_point(1.0, 2.0);
        ZRV2_g_node* prev_node = add(prev, true);
        chain.push_back(prev);
        for (int i = 1; i <= n; ++i) {
          FakeGeometry* p = app.add_point(1.0 + wobble(i, 0.5), 2.0 + wobble(i + 5, 0.5));
          ZRV2_g_node* pn = add(p, false);
          relate(ZRV_COINCIDENT, 0.0, prev, prev_node, p, pn);
          chain.push_back(p);
          prev = p;
          prev_node = pn;
        }
        break;
      }
      case ChainKind::kParallel: {
        FakeGeometry* prev = app.add_line(0.0, 0.0, 0.8, 0.6);
        ZRV2_g_node* prev_node = add(prev, true);
        chain.push_back(prev);
        for (int i = 1; i <= n; ++i) {
          const double turn = 0.6435 + wobble(i, 0.2);  // about the fixed line's direction
          FakeGeometry* l = app.add_line(0.0, 0.1 * i, std::cos(turn), std::sin(turn));
          ZRV2_g_node* ln = add(l, false);
          relate(ZRV_PARALLEL, 0.0, prev, prev_node, l, ln);
          chain.push_back(l);
          prev = l;
          prev_node = ln;
        }
        break;
      }
      case ChainKind::kStaircase: {
        FakeGeometry* axis = app.add_line(0.0, 0.0, 1.0, 0.0);
        ZRV2_g_node* axis_node = add(axis, true);
        FakeGeometry* prev = app.add_point(0.0, 0.0);
        ZRV2_g_node* prev_node = add(prev, true);
        chain.push_back(prev);
        FakeGeometry* prev_line = nullptr;
        ZRV2_g_node* prev_line_node = nullptr;
        double x = 0.0, y = 0.0;
        for (int i = 0; i < n; ++i) {
          // Steps right and up in turn, drawn a little off.
          const double ux = i % 2 == 0 ? 1.0 : 0.0, uy = i % 2 == 0 ? 0.0 : 1.0;
          const double nx = x + step_length(i) * ux, ny = y + step_length(i) * uy;
          FakeGeometry* p = app.add_point(nx + wobble(i, 0.05), ny + wobble(i + 3, 0.05));
          FakeGeometry* s = app.add_line(x, y, ux + wobble(i, 0.02), uy + wobble(i + 1, 0.02));
          ZRV2_g_node* pn = add(p, false);
          ZRV2_g_node* sn = add(s, false);
          relate(ZRV_COINCIDENT, 0.0, prev, prev_node, s, sn);
          relate(ZRV_COINCIDENT, 0.0, p, pn, s, sn);
          relate(ZRV_DISTANCE, step_length(i), prev, prev_node, p, pn);
          if (i == 0) relate(ZRV_PARALLEL, 0.0, s, sn, axis, axis_node);
          else relate(ZRV_PERPENDICULAR, 0.0, prev_line, prev_line_node, s, sn);
          chain.push_back(p);
          segments.push_back(s);
          prev = p;
          prev_node = pn;
          prev_line = s;
          prev_line_node = sn;
          x = nx;
          y = ny;
        }
        break;
      }
      case ChainKind::kConcentric: {
        FakeGeometry* prev = app.add_circle(-3.0, 1.0, 1.0);
        ZRV2_g_node* prev_node = add(prev, true);
        chain.push_back(prev);
        for (int i = 1; i <= n; ++i) {
          FakeGeometry* c = app.add_circle(-3.0 + wobble(i, 0.4), 1.0 + wobble(i + 2, 0.4), 1.0 + 0.001 * i);
          ZRV2_g_node* cn = add(c, false);
          relate(ZRV_CONCENTRIC, 0.0, prev, prev_node, c, cn);
          chain.push_back(c);
          prev = c;
          prev_node = cn;
        }
        break;
      }
      case ChainKind::kPattern: {
        FakeGeometry* axis = app.add_line(0.0, 0.0, 0.8, 0.6);
        ZRV2_g_node* axis_node = add(axis, true);
        ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, axis_node);
        nodes.push_back(pattern);
        ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_VALUE, kPatternStep, nullptr), pattern);
        FakeGeometry* prev = app.add_point(1.0, -1.0);
        ZRV2_g_node* prev_node = add(prev, true);
        chain.push_back(prev);
        for (int i = 1; i <= n; ++i) {
          const double s = kPatternStep * i;
          FakeGeometry* p = app.add_point(1.0 + 0.8 * s + wobble(i, 0.3), -1.0 + 0.6 * s + wobble(i + 4, 0.3));
          ZRV2_g_node* pn = add(p, false);
          FakeDimension* d = app.add_dimension(ZRV_PATTERNED, 0.0, prev, p);
          d->multiplier = 1;
          ZRV_add_d3(h, d, prev_node, pn, pattern);
          chain.push_back(p);
          prev = p;
          prev_node = pn;
        }
        break;
      }
      case ChainKind::kMirror: {
        FakeGeometry* axis = app.add_line(0.0, 0.0, 1.0, 1.0);
        ZRV2_g_node* axis_node = add(axis, true);
        FakeGeometry* prev = app.add_point(3.0, 1.0);
        ZRV2_g_node* prev_node = add(prev, true);
        chain.push_back(prev);
        for (int i = 1; i <= n; ++i) {
          const bool odd = i % 2 == 1;
          FakeGeometry* p = app.add_point((odd ? 1.0 : 3.0) + wobble(i, 0.3), (odd ? 3.0 : 1.0) + wobble(i + 4, 0.3));
          ZRV2_g_node* pn = add(p, false);
          ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, prev, p), prev_node, pn, axis_node);
          chain.push_back(p);
          prev = p;
          prev_node = pn;
        }
        break;
      }
      case ChainKind::kOffset: {
        // The parabola (u, u^2), fixed; each offset a step outside the one before (on the convex
        // side, so the offsets never fold over), its distance held by a DISTANCE to the one
        // before, started at a wrong distance.
        FakeGeometry* base = app.add_point(0.0, 0.0);
        base->type = ZRV_PARAMETRIC;
        ZRV2_g_node* prev_node = add(base, true);
        FakeGeometry* prev = base;
        chain.push_back(base);
        FakeGeometry* axis = app.add_line(0.0, 0.0, 0.0, 1.0);
        ZRV2_g_node* axis_node = add(axis, true);
        for (int i = 1; i <= n; ++i) {
          FakeGeometry* o = add_offset_geometry(app, kOffsetStep * (1.0 + wobble(i, 0.3)));
          ZRV2_g_node* on = ZRV_add_offset_g(h, o, prev_node);
          nodes.push_back(on);
          relate(ZRV_DISTANCE, kOffsetStep, o, on, prev, prev_node);
          // A point on the offset and on the parabola's axis measures where the offset lies.
          FakeGeometry* pin = app.add_point(wobble(i, 0.001), -kOffsetStep * i + wobble(i + 1, 0.001));
          ZRV2_g_node* pin_node = add(pin, false);
          relate(ZRV_COINCIDENT, 0.0, pin, pin_node, o, on);
          relate(ZRV_COINCIDENT, 0.0, pin, pin_node, axis, axis_node);
          chain.push_back(o);
          pins.push_back(pin);
          prev = o;
          prev_node = on;
        }
        break;
      }
    }
  }
};

}  // namespace zrv_test
