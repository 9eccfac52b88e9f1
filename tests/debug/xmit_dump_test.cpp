// The debug transmit dump of small models through ZRV_debug_xmit, compared as text with pointers and
// the build stamp masked.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// A path made with mkstemp; the file is removed at the end.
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

// Pointer texts ('%' and 16 upper-case hex digits) become %P; the build stamp line keeps its keyword.
std::string masked(const std::string& text) {
  std::string out;
  const std::string stamp = "# ZRV Build Date/Time ";
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, stamp.size(), stamp) == 0) {
      out += stamp + "*";
      i = text.find(" \n", i);
      continue;
    }
    if (text[i] == '%' && i + 17 <= text.size()) {
      bool hex = true;
      for (std::size_t k = i + 1; k < i + 17; ++k) hex = hex && std::isxdigit(static_cast<unsigned char>(text[k])) != 0;
      if (hex) {
        out += "%P";
        i += 17;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

const char* const kHeaderAndOptions =
    " \n"
    "# ZRV version 65.0.0 res_linear 1e-08 res_size 999.9999999999999 sub_version 65.0.0 \n"
    "# ZRV Build Date/Time * \n"
    "# Number of partitions 1 \n"
    "# \n"
    "CLASS DISPLAY_LIST 0 \n"
    "ZRV_VERSION 65.0.0 \n"
    "RES_LINEAR 1e-08 \n"
    "RES_SIZE 999.9999999999999 \n"
    "FCACHEING 1 \n"
    "FMANAGE_CHANGING_SOFT_REFS 0 \n"
    "FANALYSE_UNSOLVED 1 \n"
    "FANALYSE_OVERDEFINED 1 \n"
    "FSOLVE_NON_ALGEBRAIC 1 \n"
    "FPARTITION_MODEL 1 \n"
    "FUPDATE_HELP_POINTS 0 \n"
    "FAUTOCON_HELP_POINTS 1 \n"
    "FAUTOCON_MAX_CONSTRAINTS 0 \n"
    "FAUTOCON_V49 0 \n"
    "FAUTODIM_V56 0 \n"
    "FMINIMIZE_HELP_PARAMETER_CHANGE 0 \n"
    "FSPLINES_450 0 \n"
    "FINCREMENTAL_HP_UPDATE 1 \n"
    "FRESOLVE_NOT_CONSISTENT_EVAL 1 \n"
    "FRESOLVE_NOT_CONSISTENT_DRAG 0 \n"
    "FCHAIN_SOLVING 0 \n"
    "FUSE_WORST_PARTIAL_STATUS 0 \n"
    "FORDER_DRAG 1 \n"
    "FALLOW_ZERO_RADIUS 1 \n"
    "FALLOW_CIRCLE_INVERSION 0 \n"
    "FCHIRALITY_STRICT 1 \n"
    "FSOLVE_ALL_OVER_RIGID 1 \n"
    "FVERSION_NUMBER ZRV_OP_STATUS_420 \n"
    "FSCALING_CENTRE_ORIGIN 0 \n"
    "FAUTODIM_ANGLES_BOTH 0 \n"
    "FIDENTIFY_UDS 0 \n"
    "FLARGE_CHANGE_SOLVING 1 \n"
    "FNORMAL_SOLVING_MODE ZRV_OP_NORMAL_ROTATION \n"
    "FPRE_RESOLVE_LEVEL 1 \n"
    "FMS_CHECK_HP 1 \n"
    "# \n";

class XmitDumpTest : public ::testing::Test {
 protected:
  XmitDumpTest() {
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  ~XmitDumpTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager* m() const { return system->manager; }
  ZRV2_g_node* point(double x, double y) { return m()->add_g(app.add_point(x, y), 0); }
  std::string dump() {
    TempFile file;
    EXPECT_EQ(ZRV_debug_xmit(system, file.path(), 2, 1), 1);
    return masked(file.text());
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

TEST_F(XmitDumpTest, EmptyModelHoldsHeaderOptionsAndEndMarker) {
  EXPECT_EQ(dump(), std::string(kHeaderAndOptions) + "# end of data \n");
}

TEST_F(XmitDumpTest, TwoPointsWithDistanceGiveTaggedRecords) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  m()->add_d(app.add_dimension(ZRV_DISTANCE, 5.0, nullptr, nullptr), a, b, 0);
  const std::string expected = std::string(kHeaderAndOptions) +
                               "CLASS POINT 1 \n"
                               "FVALUE 3 4 \n"
                               "# \n"
                               "CLASS VERTEX 2 \n"
                               "POSITION 1 \n"
                               "VISIBLE 2 \n"
                               "FVIS 1 \n"
                               "PICKING_TAG 1 \n"
                               "STATUS G_UNKNOWN (UNKNOWN) \n"
                               "FIXED 0 \n"
                               "USER_LABEL %P \n"
                               "ZRV_LABEL %P \n"
                               "FMY_POINT TAG 1 \n"
                               "FDEBUG_INT 1 \n"
                               "FPARTITION 1 \n"
                               "# \n"
                               "CLASS POINT 3 \n"
                               "FVALUE 0 0 \n"
                               "# \n"
                               "CLASS VERTEX 4 \n"
                               "POSITION 2 \n"
                               "VISIBLE 2 \n"
                               "FVIS 1 \n"
                               "PICKING_TAG 2 \n"
                               "STATUS G_UNKNOWN (UNKNOWN) \n"
                               "FIXED 0 \n"
                               "USER_LABEL %P \n"
                               "ZRV_LABEL %P \n"
                               "FMY_POINT TAG 3 \n"
                               "FDEBUG_INT 2 \n"
                               "FPARTITION 1 \n"
                               "# \n"
                               // The middle point of a valued constraint without help points.
                               "CLASS POINT 5 \n"
                               "FVALUE 1.5 2 \n"
                               "# \n"
                               "CLASS ZRV_IDIMENSION 6 \n"
                               "TYPE 0 \n"
                               "VALUE 5 \n"
                               "DIMENSION_IS_POSITIVE 1 \n"
                               "# \n"
                               "CLASS DIMENSION_INFO 7 \n"
                               "FZRV_IDIM TAG 6 \n"
                               "# \n"
                               "CLASS DIMENSION 8 \n"
                               "POSITION 3 \n"
                               "VISIBLE 2 \n"
                               "FVIS 1 \n"
                               "PICKING_TAG 3 \n"
                               "STATUS D_UNKNOWN (UNRESOLVED) \n"
                               "FEND_1 TAG 4 \n"
                               "FEND_2 TAG 2 \n"
                               "FDIMENSION TAG 6 \n"
                               "FDIMENSION_INFO TAG 7 \n"
                               "USER_LABEL %P \n"
                               "ZRV_LABEL %P \n"
                               "FDEBUG_INT 1 \n"
                               "FDEBUG_H_INT1 1 \n"
                               "FDEBUG_H_INT2 1 \n"
                               "FPARTITION 1 \n"
                               "FCENTRE TAG 5 \n"
                               "N_ROOT 0 \n"
                               // An eighth of the model's larger side, 4.
                               "DISTANCE 0.5 \n"
                               "RATIO 0.5 \n"
                               "FANTICLOCKWISE 1 \n"
                               "FHS_1 ZRV_HALF_SPACE_NOT_SPECIFIED \n"
                               "FHS_2 ZRV_HALF_SPACE_NOT_SPECIFIED \n"
                               "FDD_ALIGNMENT_TYPE ZRV_ALIGNMENT_NOT_SPECIFIED \n"
                               "# \n"
                               "# end of data \n";
  EXPECT_EQ(dump(), expected);
  // The numbering of the dump is cleared afterwards.
  EXPECT_EQ(a->order_number, 0);
  EXPECT_EQ(b->order_number, 0);
}

TEST_F(XmitDumpTest, LineAndCircleRecords) {
  m()->add_g(app.add_line(1, 2, 0, 1), 0);
  m()->add_g(app.add_circle(5, 6, 2.5), 0);
  const std::string text = dump();
  const std::string circle =
      "CLASS CIRCLE 1 \n"
      "FCENTRE 5 6 \n"
      "FDIRECTION 1 0 \n"
      "FRADIUS 2.5 \n"
      "ALLOW_ZERO_RADIUS ZRV_ALLOW_ZERO_RADIUS_DEFAULT \n"
      "ALLOW_CIRCLE_INVERSION ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT \n"
      "# \n"
      "CLASS ARC 2 \n";
  const std::string line =
      "CLASS LINE 3 \n"
      "FBASE_POINT 1 2 \n"
      "FDIRECTION 0 1 \n"
      "# \n"
      "CLASS BOUNDED_LINE 4 \n";
  EXPECT_NE(text.find(circle), std::string::npos) << text;
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_NE(text.find("FCIRCLE TAG 1 \n"), std::string::npos);
  EXPECT_NE(text.find("FMY_LINE TAG 3 \n"), std::string::npos);
}

TEST_F(XmitDumpTest, FixedNodeWritesFixedAndNoFrozen) {
  ZRV2_g_node* a = point(1, 1);
  ZRV_fix(system, a);
  const std::string text = dump();
  EXPECT_NE(text.find("FIXED 1 \n"), std::string::npos) << text;
  EXPECT_EQ(text.find("FROZEN"), std::string::npos);
}

TEST_F(XmitDumpTest, UnwritablePathFailsAndLeavesNoFile) {
  const char* path = "/nonexistent-directory/for/sure/dump.xmt";
  EXPECT_EQ(ZRV_debug_xmit(system, path, 2, 1), 0);
  std::ifstream in(path);
  EXPECT_FALSE(in.good());
  EXPECT_EQ(m()->xmit_writer, nullptr);
}

}  // namespace
