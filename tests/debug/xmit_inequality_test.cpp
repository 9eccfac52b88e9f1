// The dump's text of an inequality: the lower bound and "<=" when there is one, the variable by its
// place among the dumped variables, "<=" and the upper bound when there is one.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "debug/xmit_writer.h"
#include "nodekinds/terms_fixture.h"
#include "support/inequality_bounds.h"

namespace terms_test {
namespace {

class XmitInequalityTest : public TermsFixture {
 protected:
  XmitInequalityTest() {
    app.table().inequality_minimum = zrv_test::inequality_minimum;
    app.table().inequality_maximum = zrv_test::inequality_maximum;
    app.register_with(system);
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/zrv_inequality_test_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd >= 0) close(fd);
  }
  ~XmitInequalityTest() override { std::remove(path.c_str()); }

  // The FSTRING line of the inequality's record, with the given variables as the dump's variable array.
  std::string text_of(ZRV2_e_node* e, ZRV2_g_node** variables, int count) {
    {
      ZRV2_xmit_writer writer;
      if (writer.open(path.c_str(), 0, 0, 1, 0, context(), 1) != 1) return "not opened";
      writer.set_nodes(0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, count, variables, 0);
      writer.write_inequality(e, 1, 0);
      writer.close();
    }
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    const std::string all = s.str();
    const auto at = all.find("\nFSTRING ");
    if (at == std::string::npos) return "no text";
    const auto end = all.find(" \n", at + 1);
    return all.substr(at + 9, end - (at + 9));
  }

  int token = 0;
  std::string path;
};

TEST_F(XmitInequalityTest, TextNamesTheBoundsThatExist) {
  struct Case {
    zrv_test::InequalityBounds bounds;
    const char* text;
  };
  const Case cases[] = {
      {{true, 1.5, true, 2.5}, "1.5<=v3<=2.5"},
      {{false, 0.0, true, 10.0}, "v3<=10"},
      {{true, -4.0, false, 0.0}, "-4<=v3"},
      {{}, "v3"},
  };
  ZRV2_g_node* variables[3] = {variable(0.0), variable(0.0), nullptr};
  for (const Case& c : cases) {
    zrv_test::inequality_bounds() = c.bounds;
    auto* e = new ZRV2_inequality_e_node(&token, &equations, pool(), context());
    ZRV2_variable_g_node* v = variable(2.0);
    variables[2] = v;
    ASSERT_NE(v->add_equation_term(e, 1.0), nullptr);
    EXPECT_EQ(text_of(e, variables, 3), c.text);
  }
}

}  // namespace
}  // namespace terms_test
