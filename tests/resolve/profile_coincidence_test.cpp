// Two links that hold a node by one condition because the profile component ties their partners
// together: one partner is a curve being regenerated (its stored position is stale), the other an
// item the component says lies on that curve at the parameter where the first link meets it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/recording_provider.h"
#include "prune/constraint_census.h"
#include "resolve/resolution_fixture.h"

namespace resolution_test {
namespace {

// A geometry of the profile component whose regeneration the test switches.
class ProfileGeometry : public ZRV2_geometry {
 public:
  ProfileGeometry(int kind, void* handle, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(kind, nullptr, state, context, 0) {
    set_application_owned(0);
    set_profile_owned(1);
    set_profile_handle(handle);
  }
  bool needs_regeneration() override { return regenerating; }
  bool regenerating = false;
};

// Dimension data that knows where it meets one geometry.
class HelpedData : public ZRV2_dimension_data {
 public:
  explicit HelpedData(ZRV2_manager_globals* context)
      : ZRV2_dimension_data(nullptr, nullptr, DISTANCE, context, nullptr, nullptr) {}
  int help_parameter_on(ZRV2_geometry* geometry, double* out) override {
    if (geometry == nullptr || geometry != on) return 0;
    *out = parameter;
    return 1;
  }
  ZRV2_geometry* on = nullptr;
  double parameter = 0.0;
};

// A DISTANCE whose data is the test's.
class HelpedDistance : public ZRV2_d_node {
 public:
  HelpedDistance(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, ZRV2_manager_globals* context)
      : ZRV2_d_node(nullptr, a, b, list, DISTANCE, nullptr, 0), data(context) {}
  ZRV2_dimension_data* dimension_data() override { return &data; }
  HelpedData data;
};

class RelationProvider : public zrv_test::RecordingProvider {
 public:
  int related_at_parameter(void* curve, void* other, double parameter) override {
    asked.push_back({curve, other, parameter});
    return answer;
  }
  struct Question {
    void* curve;
    void* other;
    double parameter;
  };
  std::vector<Question> asked;
  int answer = 1;
};

class ProfileCoincidenceTest : public ResolutionTest {
 protected:
  ~ProfileCoincidenceTest() override { ctx()->provider = nullptr; }

  // Gives the node a profile geometry of its own kind with the handle.
  ProfileGeometry* make_profile_owned(ZRV2_g_node* g, void* handle) {
    ZRV2_geometry* const old = g->geometry_object();
    auto* const made = new ProfileGeometry(old->kind(), handle, old->solve_state, ctx());
    made->set_sequence_number(old->sequence_number());  // the node's serial number lives here
    delete g->geometry;
    g->geometry = made;
    return made;
  }
  HelpedDistance* helped(ZRV2_g_node* a, ZRV2_g_node* b) {
    auto* d = new HelpedDistance(a, b, &root()->d_list, ctx());
    d->prepare_for_resolution();
    return d;
  }
  int coincide(ZRV2_g_node* n) {
    ZRV2_stack<ZRV2_h_node> inputs;
    ZRV2_constraint_census census(n);
    census.collect(inputs);
    return n->two_inputs_coincide(&inputs, 4, 5);
  }

  RelationProvider provider;
  int curve_handle = 0;  // addresses only
  int point_handle = 0;
};

// A point at distances from a profile line and from a profile point on it. Positions are chosen so
// that nothing but the profile component's answer makes the two inputs one condition (different
// location classes, no shared defining class).
TEST_F(ProfileCoincidenceTest, ComponentDecidesWhileExactlyOnePartnerRegenerates) {
  struct Case {
    const char* name;
    bool provider;
    bool curve_regenerates;
    bool point_regenerates;
    bool help_parameter;
    bool point_is_profile;
    int answer;
    int expected;
    bool asked;
  };
  const Case cases[] = {
      {"curve regenerating, component relates them", true, true, false, true, true, 1, 1, true},
      {"point regenerating instead: asked about the point's parameter", true, false, true, true, true, 1, 1, true},
      {"component does not relate them", true, true, false, true, true, 0, 0, true},
      {"an answer other than 1 is not a relation", true, true, false, true, true, 2, 0, true},
      {"neither regenerates: positions tell, nothing asked", true, false, false, true, true, 1, 0, false},
      {"both regenerate: nothing to anchor the question", true, true, true, true, true, 1, 0, false},
      {"no help parameter on the curve", true, true, false, false, true, 1, 0, false},
      {"other partner is the application's", true, true, false, true, false, 1, 0, false},
      {"no provider installed", false, true, false, true, true, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    provider.asked.clear();
    provider.answer = c.answer;
    ctx()->provider = c.provider ? &provider : nullptr;
    ZRV2_g_node* const n = point(0, 3);
    ZRV2_g_node* const curve = line(-5, 0, 1, 0);
    ZRV2_g_node* const other = point(4, 0);
    ProfileGeometry* const cg = make_profile_owned(curve, &curve_handle);
    cg->regenerating = c.curve_regenerates;
    if (c.point_is_profile) make_profile_owned(other, &point_handle)->regenerating = c.point_regenerates;
    HelpedDistance* const to_curve = helped(n, curve);
    HelpedDistance* const to_point = helped(n, other);
    if (c.help_parameter) {
      to_curve->data.on = curve->geometry_object();
      to_curve->data.parameter = 0.4;
      to_point->data.on = other->geometry_object();
      to_point->data.parameter = 0.9;
    }
    EXPECT_EQ(coincide(n), c.expected);
    ASSERT_EQ(provider.asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      const bool point_side = c.point_regenerates;
      EXPECT_EQ(provider.asked[0].curve, point_side ? static_cast<void*>(&point_handle) : &curve_handle);
      EXPECT_EQ(provider.asked[0].other, point_side ? static_cast<void*>(&curve_handle) : &point_handle);
      EXPECT_DOUBLE_EQ(provider.asked[0].parameter, point_side ? 0.9 : 0.4);
    }
  }
}

}  // namespace
}  // namespace resolution_test
