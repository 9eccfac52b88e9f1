// The debug transmit dump of small models, compared as text with pointers and the build stamp masked.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include "debug/xmit_writer.h"
#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// A file made with mkstemp and removed at the end.
class TempFile {
 public:
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/zrv_dump_test_XXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd >= 0) close(fd);
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }
  std::string text() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

// Pointers become %P; the build date and time line keeps its keyword only.
std::string masked(std::string text) {
  text = std::regex_replace(text, std::regex("%[0-9A-F]{16}"), "%P");
  text = std::regex_replace(text, std::regex("# ZRV Build Date/Time [^\n]*"), "# ZRV Build Date/Time *");
  return text;
}

class XmitDumpTest : public ::testing::Test {
 protected:
  XmitDumpTest() {
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  ~XmitDumpTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager* m() const { return system->manager; }
  ZRV2_g_node* point(double x, double y) { return m()->add_g(app.add_point(x, y), 0); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

TEST_F(XmitDumpTest, PrintsTwoPointsWithDistance) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  auto* dim = app.add_dimension(ZRV_DISTANCE, 5.0, nullptr, nullptr);
  m()->add_d(dim, a, b, 0);
  TempFile file;
  EXPECT_EQ(ZRV_debug_xmit(system, file.path(), 2, 1), 1);
  std::printf("%s", masked(file.text()).c_str());
}

}  // namespace
