// A node erased together with what depends on it leaves the application holding handles of nodes
// that are gone: a spline goes with a control point, a conic with a control point, an offset with
// its curve, a radius with its circle, a variable with its dimension. Every pair of a base and
// a dependent is built through the flat interface, evaluated (so that the evaluation's own working
// nodes exist), erased in both orders with an evaluation after each erase, and then erased again:
// a handle whose node is gone is refused like an unknown one, and each node is reported erased
// exactly once. Run under the sanitizers, a dangling pointer anywhere on these paths fails the test.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>
#include <string>

#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

struct System {
  System() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~System() {
    if (h != nullptr) ZRV_delete_dimension_system(h);
  }
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

// Which erase function a handle takes.
enum class Kind { g, v, d, r, p };

struct Handle {
  Kind kind;
  void* node;
};

void erase(ZRV_dimension_system* h, const Handle& handle) {
  switch (handle.kind) {
    case Kind::g:
      ZRV_erase_g(h, static_cast<ZRV2_g_node*>(handle.node));
      return;
    case Kind::v:
      ZRV_erase_v(h, static_cast<ZRV2_g_node*>(handle.node));
      return;
    case Kind::d:
      ZRV_erase_d(h, static_cast<ZRV2_d_node*>(handle.node));
      return;
    case Kind::r:
      ZRV_erase_r(h, static_cast<ZRV2_r_node*>(handle.node));
      return;
    case Kind::p:
      ZRV_erase_p(h, static_cast<ZRV2_p_node*>(handle.node));
      return;
  }
}

zrv_test::FakeGeometry* typed(zrv_test::FakeApplication& app, int type, double x, double y) {
  zrv_test::FakeGeometry* const g = app.add_point(x, y);
  g->type = type;
  return g;
}

ZRV2_g_node* spline_over(System& s, ZRV2_g_node* const* control) {
  static double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  static double points[8] = {0, 0, 1, 2, 3, 2, 4, 0};
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_RATIONALITY |
           ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_G_NODES;
  r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  r.degree = 3;
  r.cp_n = 4;
  r.cp_vectors = points;
  r.knots = knots;
  r.cp_g_nodes = const_cast<ZRV2_g_node**>(control);
  int status = -1;
  return ZRV_add_spline_g(s.h, typed(s.app, ZRV_SPLINE, 0, 0), &r, &status);
}

ZRV2_g_node* conic_over(System& s, ZRV2_g_node* const* control) {
  ZRV_conic_data c{};
  c.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_G_NODES;
  c.type = ZRV_CONIC_TYPE_BEZIER;
  c.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
  c.rho = 0.4;
  c.cp_n = 3;
  c.cp_g_nodes = const_cast<ZRV2_g_node**>(control);
  int status = -1;
  return ZRV_add_conic_g(s.h, s.app.add_point(0, 0), &c, &status);
}

// One pair: `build` makes the model and answers the base and the node that depends on it.
struct Case {
  const char* name;
  std::function<std::pair<Handle, Handle>(System&)> build;
};

const Case kCases[] = {
    {"spline on a control point",
     [](System& s) {
       ZRV2_g_node* control[4];
       const double xy[4][2] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
       for (int i = 0; i < 4; ++i) control[i] = ZRV_add_g(s.h, s.app.add_point(xy[i][0], xy[i][1]));
       ZRV_fix(s.h, control[0]);
       return std::pair{Handle{Kind::g, control[1]}, Handle{Kind::g, spline_over(s, control)}};
     }},
    {"conic on a control point",
     [](System& s) {
       ZRV2_g_node* control[3];
       const double xy[3][2] = {{0, 0}, {1, 1}, {2, 0}};
       for (int i = 0; i < 3; ++i) control[i] = ZRV_add_g(s.h, s.app.add_point(xy[i][0], xy[i][1]));
       return std::pair{Handle{Kind::g, control[1]}, Handle{Kind::g, conic_over(s, control)}};
     }},
    {"offset on its curve",
     [](System& s) {
       ZRV2_g_node* const circle = ZRV_add_g(s.h, s.app.add_circle(0, 0, 3));
       return std::pair{Handle{Kind::g, circle},
                        Handle{Kind::g, ZRV_add_offset_g(s.h, s.app.add_circle(0, 0, 4), circle)}};
     }},
    {"copy on its original",
     [](System& s) {
       // Copies are taken of offsets (the fake application has no parametric curves).
       ZRV2_g_node* const circle = ZRV_add_g(s.h, s.app.add_circle(1, 2, 3));
       ZRV2_g_node* const offset = ZRV_add_offset_g(s.h, s.app.add_circle(1, 2, 5), circle);
       return std::pair{Handle{Kind::g, offset},
                        Handle{Kind::g, ZRV_add_copy_g(s.h, s.app.add_circle(1, 2, 4), offset)}};
     }},
    {"pattern on its reference",
     [](System& s) {
       ZRV2_g_node* const axis = ZRV_add_g(s.h, s.app.add_line(0, 0, 1, 0));
       return std::pair{Handle{Kind::g, axis}, Handle{Kind::g, ZRV_add_pattern(s.h, s.app.add_point(0, 0), axis)}};
     }},
    {"radius on its circle",
     [](System& s) {
       zrv_test::FakeGeometry* const c = s.app.add_circle(0, 0, 2);
       ZRV2_g_node* const circle = ZRV_add_g(s.h, c);
       return std::pair{Handle{Kind::g, circle},
                        Handle{Kind::r, ZRV_add_r(s.h, s.app.add_dimension(ZRV_RADIUS, 2.5, c), circle)}};
     }},
    {"variable on its dimension",
     [](System& s) {
       zrv_test::FakeGeometry* const a = s.app.add_point(0, 0);
       zrv_test::FakeGeometry* const b = s.app.add_point(3, 1);
       ZRV2_g_node* const na = ZRV_add_g(s.h, a);
       ZRV2_d_node* const d = ZRV_add_d(s.h, s.app.add_dimension(ZRV_DISTANCE, 4.0, a, b), na, ZRV_add_g(s.h, b));
       ZRV_fix(s.h, na);
       return std::pair{Handle{Kind::d, d}, Handle{Kind::v, ZRV_add_vd(s.h, s.app.add_point(0, 0), d)}};
     }},
    {"member of a set",
     [](System& s) {
       ZRV2_g_node* const set = ZRV_add_g(s.h, typed(s.app, ZRV_SET, 0, 0));
       ZRV2_g_node* const member = ZRV_add_g(s.h, s.app.add_point(1, 1));
       ZRV_move_to_set(s.h, member, set);
       return std::pair{Handle{Kind::g, set}, Handle{Kind::g, member}};
     }},
};

int times_reported(const System& s, const void* node) {
  return static_cast<int>(std::count_if(s.app.erased.begin(), s.app.erased.end(),
                                        [&](const zrv_test::ErasedReport& r) { return r.node == node; }));
}

bool listed(System& s, const void* node) {
  ZRV2_g_node* g[64] = {};
  void* pointers[64] = {};
  const int n = std::min(ZRV_list_g_nodes(s.h, 64, g, pointers), 64);
  return std::find(g, g + n, node) != g + n;
}

}  // namespace

TEST(EraseDependents, EveryOrderOfBaseAndDependentLeavesNoDanglingHandle) {
  for (const Case& c : kCases) {
    for (const bool base_first : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (base_first ? ", base first" : ", dependent first"));
      System s;
      const auto [base, dependent] = c.build(s);
      ASSERT_NE(base.node, nullptr);
      ASSERT_NE(dependent.node, nullptr);
      ZRV_evaluate(s.h, 0, nullptr, ZRV_STANDARD_SOLVE);
      const Handle order[2] = {base_first ? base : dependent, base_first ? dependent : base};
      for (const Handle& h : order) {
        erase(s.h, h);
        ZRV_evaluate(s.h, 0, nullptr, ZRV_STANDARD_SOLVE);
        ZRV_re_evaluate(s.h, 0, nullptr, 0, ZRV_STANDARD_SOLVE);
      }
      // Both handles are gone now: erasing them again is refused and changes nothing.
      const std::size_t reports = s.app.erased.size();
      erase(s.h, dependent);
      erase(s.h, base);
      EXPECT_EQ(s.app.erased.size(), reports);
      EXPECT_EQ(times_reported(s, base.node), 1);
      EXPECT_EQ(times_reported(s, dependent.node), 1);
      EXPECT_FALSE(listed(s, base.node));
      EXPECT_FALSE(listed(s, dependent.node));
      EXPECT_NE(ZRV_evaluate(s.h, 0, nullptr, ZRV_STANDARD_SOLVE), -1);
    }
  }
}
