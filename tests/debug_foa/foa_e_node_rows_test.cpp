// The row of an equation in the freedom analysis: each term stands for the freedom of its quantity
// (a variable's value, or the freedom at the component of a geometry term), its derivative goes to G
// for the analysed record's freedoms and minus it to F for supports, and a rotation component counts
// as a length on the analysis's rotation radius.

#include <cmath>

#include "debug/foa_c_data.h"
#include "debug/foa_data.h"
#include "debug/foa_freedom_node.h"
#include "debug/foa_processor.h"
#include "foundation/linalg/dense_matrix.h"
#include "nodekinds/terms_fixture.h"

namespace terms_test {
namespace {

// The application's equation 2 x_p - 3 y_p + 5 offset_l + 7 angle_l - 1, read from the geometry.
ZRV2_g_node* g_point = nullptr;
ZRV2_g_node* g_line = nullptr;
int residual(void*, double* out) {
  *out = 2.0 * zrv2_gcf_component_value(g_point, 0) - 3.0 * zrv2_gcf_component_value(g_point, 1) +
         5.0 * zrv2_gcf_component_value(g_line, 0) + 7.0 * zrv2_gcf_component_value(g_line, 1) - 1.0;
  return ZRV_EQUATION_OK;
}
int nonlinear_type(void*) { return 1; }

class FoaEquationRowTest : public TermsFixture {
 protected:
  FoaEquationRowTest() {
    app.table().equation_residual = residual;
    app.table().equation_type = nonlinear_type;
    app.register_with(system);
  }
  ~FoaEquationRowTest() override {
    g_point = nullptr;
    g_line = nullptr;
  }
  ZRV2_foa_data* record_of(ZRV2_g_node* node) {
    auto* record = new ZRV2_foa_g_node_data(node, &processor);
    processor.register_record(record, &node->foa_data);
    record->create_freedoms();
    return record;
  }
  int token = 0;
  ZRV2_foa_processor processor{nullptr, context(), nullptr};
};

// Analysed on the point: the point's two freedoms are the columns of G, the line's two are supports.
TEST_F(FoaEquationRowTest, ComponentTermsReachTheirOwnFreedoms) {
  ZRV2_g_node* p = g_point = point(3.0, 4.0);
  ZRV2_g_node* l = g_line = loaded(new ZRV2_g_node(app.add_line(2.0, 0.0, 0.0, -1.0), &unknowns, kGKindLine,
                                                   &dimension_system.counts, context(), 0, 0, 0, 0));
  ZRV2_e_node* e = dimension_system.new_application_equation(&token, 0);
  e->set_kit_context(context());
  ASSERT_EQ(p->add_to_equation(e, nullptr), 1);
  ASSERT_EQ(l->add_to_equation(e, nullptr), 1);
  ASSERT_EQ(e->term_count(), 4u);
  ZRV2_foa_data* own = record_of(p);
  ZRV2_foa_data* other = record_of(l);
  ASSERT_EQ(own->freedom_count(), 2);
  ASSERT_EQ(other->freedom_count(), 2);
  auto* row = new ZRV2_foa_e_node_data(e, own);  // owned by the record's constraint list
  for (std::size_t i = 0; i < e->term_count(); ++i) {
    auto* t = static_cast<ZRV2_gcf_node*>(e->term(i));
    ZRV2_foa_data* record = t->quantity_node() == p ? own : other;
    EXPECT_EQ(row->term_freedom(i), record->freedom(t->component)) << "term " << i;
  }
  row->collect_supports(&processor.local_supports, own);
  // The line's two freedoms, and the equation's value freedom.
  ASSERT_EQ(processor.local_supports.count(), 3);
  for (int k = 0; k < 2; ++k) {
    own->freedom(k)->column = k;
    other->freedom(k)->column = k;
  }
  ASSERT_NE(row->constraint_freedom, nullptr);
  row->constraint_freedom->column = 2;
  zrv2_foa_matrix g(1, 2);
  zrv2_foa_matrix f(1, 3);
  g.set_zero();
  f.set_zero();
  row->fill_rows(g, own, f, &processor.local_supports, 0);
  // The terms' derivatives are difference quotients of the application's residual.
  EXPECT_NEAR(g(0, 0), 2.0, 1e-5);
  EXPECT_NEAR(g(0, 1), -3.0, 1e-5);
  EXPECT_NEAR(f(0, 0), -5.0, 1e-5);
  ASSERT_GT(processor.rotation_radius, 0.0);
  EXPECT_NEAR(f(0, 1), -7.0 / processor.rotation_radius, 1e-5 / processor.rotation_radius);
  EXPECT_EQ(f(0, 2), 1.0);
}

// A variable's freedom counts on the rotation radius, unless the equation has an angle-carrying
// variable or the variable is length-valued: then its derivative goes in as it is.
TEST_F(FoaEquationRowTest, VariableTermsCountOnTheRotationRadiusUnlessExempt) {
  struct Case {
    int angular;
    int length_valued;
    bool scaled;
  };
  const Case cases[] = {{0, 0, true}, {0, 1, false}, {1, 0, false}};
  processor.rotation_radius = 4.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angular " << c.angular << " length " << c.length_valued);
    ZRV2_variable_g_node* v = variable(1.0);
    v->angular = c.angular;
    v->length_valued = c.length_valued;
    ZRV2_e_node* e = linear(-4.0);
    ASSERT_NE(v->add_equation_term(e, 3.0), nullptr);
    ASSERT_EQ(e->has_active_variable(), c.angular);
    ZRV2_foa_data* own = record_of(v);
    ASSERT_EQ(own->freedom_count(), 1);
    own->freedom(0)->column = 0;
    auto* row = new ZRV2_foa_e_node_data(e, own);  // owned by the record's constraint list
    row->collect_supports(&processor.local_supports, own);
    zrv2_foa_matrix g(1, 1);
    zrv2_foa_matrix f(1, 2);
    g.set_zero();
    f.set_zero();
    if (row->constraint_freedom != nullptr) row->constraint_freedom->column = 1;
    row->fill_rows(g, own, f, &processor.local_supports, 0);
    EXPECT_NEAR(g(0, 0), c.scaled ? 3.0 / 4.0 : 3.0, 1e-9);
  }
}

}  // namespace
}  // namespace terms_test
