// The debug transmit dump of small models through ZRV_debug_xmit, compared as text with pointers and
// the build stamp masked.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "geometry/dimensions/variable.h"
#include "nodes/geometry/variable_g_node.h"
#include "interface/enum_names.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/geometry_node.h"
#include "geometry/recording_provider.h"
#include "interface/xmit_stream.h"
#include "profile/profile_itf_impl.h"
#include "support/fake_application.h"
#include "wrapper/fake_host.h"
#include "zrv/host.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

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

// The lines of a dump text, each without its newline.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The records of a dump: every "CLASS <type> <tag>" line gives a tag; every "... TAG <n>" line must
// name one of them (or 0), and no tag is given twice.
void expect_references_resolve(const std::string& text) {
  std::set<long> tags;
  std::vector<std::pair<std::string, long>> references;
  for (const std::string& line : lines_of(text)) {
    std::stringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() >= 3 && w[0] == "CLASS" && w[1] != "DISPLAY_LIST") {
      const long tag = std::strtol(w.back().c_str(), nullptr, 10);
      EXPECT_TRUE(tags.insert(tag).second) << "tag given twice: " << line;
    }
    if (w.size() >= 2 && (w[w.size() - 2] == "TAG" ||
                          (w.size() >= 2 && w[0].size() > 4 && w[0].compare(w[0].size() - 4, 4, "_TAG") == 0)))
      references.emplace_back(line, std::strtol(w.back().c_str(), nullptr, 10));
  }
  for (const auto& [line, tag] : references) {
    if (tag != 0) {
      EXPECT_TRUE(tags.count(tag) != 0) << "dangling reference: " << line;
    }
  }
}

class XmitWholeModelTest : public XmitDumpTest {
 protected:
  zrv_test::FakeGeometry* typed(int type, double x, double y) {
    zrv_test::FakeGeometry* g = app.add_point(x, y);
    g->type = type;
    return g;
  }
};

// A model with a node of every geometry kind the interface can add, each with something that refers
// to it, is written whole: the dump answers 1, every reference names a record of the same file, and
// the file ends with its end record.
TEST_F(XmitWholeModelTest, EveryGeometryKindIsWrittenWhole) {
  ZRV2_g_node* a = ZRV_add_g(system, app.add_point(0, 0));
  ZRV2_g_node* b = ZRV_add_g(system, app.add_point(4, 0));
  ZRV2_g_node* line = ZRV_add_g(system, app.add_line(0, 1, 1, 0));
  ZRV2_g_node* circle = ZRV_add_g(system, app.add_circle(2, 2, 1));
  ZRV2_g_node* ellipse = ZRV_add_g(system, typed(ZRV_ELLIPSE, 5, 5));
  ZRV2_g_node* curve = ZRV_add_g(system, typed(ZRV_PARAMETRIC, 7, 7));
  ZRV2_g_node* set = ZRV_add_g(system, typed(ZRV_SET, 0, 0));
  ZRV2_g_node* scalable = ZRV_add_g(system, typed(ZRV_SCALABLE_SET, 0, 0));
  ZRV2_g_node* uni = ZRV_add_g(system, typed(ZRV_UNI_SCALABLE_SET, 0, 0));
  for (ZRV2_g_node* g : {a, b, line, circle, ellipse, curve, set, scalable, uni}) ASSERT_NE(g, nullptr);
  ZRV2_g_node* member = ZRV_add_g(system, app.add_point(9, 9));
  ZRV2_g_node* scaled_member = ZRV_add_g(system, app.add_point(9, 8));
  ZRV2_g_node* uni_member = ZRV_add_g(system, app.add_point(8, 9));
  EXPECT_EQ(ZRV_move_to_set(system, member, set), 1);
  EXPECT_EQ(ZRV_move_to_set(system, scaled_member, scalable), 1);
  EXPECT_EQ(ZRV_move_to_set(system, uni_member, uni), 1);
  // Patterns, transforms and variables are named by application objects of their own.
  EXPECT_NE(ZRV_add_pattern(system, app.add_point(0, 0), line), nullptr);
  EXPECT_NE(ZRV_add_pattern(system, app.add_point(0, 0), a), nullptr);
  EXPECT_NE(ZRV_add_pattern_2d(system, app.add_point(0, 0), line, ZRV_add_g(system, app.add_line(0, 0, 0, 1))),
            nullptr);
  EXPECT_NE(ZRV_add_relative_transform(system, app.add_point(0, 0)), nullptr);
  EXPECT_NE(ZRV_add_copy_g(system, typed(ZRV_PARAMETRIC, 1, 7), curve), nullptr);
  EXPECT_NE(ZRV_add_offset_g(system, typed(ZRV_PARAMETRIC, 2, 7), curve), nullptr);
  ZRV2_g_node* variable = ZRV_add_v(system, app.add_point(0, 0));
  ASSERT_NE(variable, nullptr);
  ZRV2_e_node* equation = ZRV_add_e_value(system, 2.5);
  ASSERT_NE(equation, nullptr);
  ZRV_add_v_to_e_value(system, 1.0, equation, variable);

  double points[8] = {0, 0, 1, 2, 2, 2, 3, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV_spline_data spline{};
  spline.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
                ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
  spline.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  spline.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  spline.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  spline.degree = 3;
  spline.cp_n = 4;
  spline.cp_vectors = points;
  spline.knots = knots;
  int status = -1;
  EXPECT_NE(ZRV_add_spline_g(system, app.add_point(0, 0), &spline, &status), nullptr);
  ZRV2_g_node* conic_points[3] = {a, b, ZRV_add_g(system, app.add_point(2, 3))};
  ZRV_conic_data conic{};
  conic.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_G_NODES;
  conic.type = ZRV_CONIC_TYPE_BEZIER;
  conic.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
  conic.rho = 0.5;
  conic.cp_n = 3;
  conic.cp_g_nodes = conic_points;
  EXPECT_NE(ZRV_add_conic_g(system, app.add_point(0, 0), &conic, &status), nullptr);

  ZRV_add_d(system, app.add_dimension(ZRV_DISTANCE, 4.0, nullptr, nullptr), a, b);
  ZRV_add_d(system, app.add_dimension(ZRV_TANGENT, 0.0, nullptr, nullptr), line, circle);
  ZRV_add_r(system, app.add_dimension(ZRV_RADIUS, 1.0, nullptr, nullptr), circle);

  const std::string text = dump();
  for (const char* record : {"CLASS VERTEX ",           "CLASS BOUNDED_LINE ",     "CLASS ARC ",
                             "CLASS BOUNDED_ELLIPSE ",  "CLASS DEBUG_PARAMETRIC ", "CLASS SET ",
                             "CLASS SCALABLE_SET ",     "CLASS UNI_SCALABLE_SET ", "CLASS LINEAR_PATTERN ",
                             "CLASS CIRCULAR_PATTERN ", "CLASS PATT2D_NODE ",      "CLASS RELATIVE_TRANSFORM ",
                             "CLASS COPY_PARAMETRIC ",  "CLASS OFFSET_P_PARA ",    "CLASS VARIABLE ",
                             "CLASS EQUATION ",         "CLASS BOUNDED_SPLINE ",   "CLASS CONIC ",
                             "CLASS DIMENSION ",        "CLASS CONSTRAINT "})
    EXPECT_NE(text.find(std::string("\n") + record), std::string::npos) << "no record " << record << "\n" << text;
  const std::string end = "\n# end of data \n";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.compare(text.size() - end.size(), end.size(), end), 0) << text;
  expect_references_resolve(text);
}

// The record (from its "CLASS <type> " line to its closing "# ") of the first record of that type
// after `from`; empty when there is none.
std::string record_of(const std::string& text, const std::string& type, std::size_t from = 0) {
  const auto at = text.find("\nCLASS " + type + " ", from);
  if (at == std::string::npos) return std::string();
  const auto end = text.find("\n# \n", at + 1);
  return text.substr(at + 1, end == std::string::npos ? std::string::npos : end + 4 - (at + 1));
}

// The geometry section's order and its per-kind fields: sets come after their members (made later)
// and list their tags; fixity writes FIXED and FROZEN as the kind allows; a circular pattern writes
// its centre twice; a relative transform without stars stands at 0 0; variables stack their points
// 6 below one another from (100, 128).
TEST_F(XmitWholeModelTest, GeometryRecordsFollowOrderFixityAndPlacement) {
  ZRV2_g_node* set = ZRV_add_g(system, typed(ZRV_SET, 0, 0));
  ZRV2_g_node* scalable = ZRV_add_g(system, typed(ZRV_SCALABLE_SET, 0, 0));
  ZRV2_g_node* member = ZRV_add_g(system, app.add_point(9, 9));
  ZRV2_g_node* scaled_member = ZRV_add_g(system, app.add_point(7, 7));
  ASSERT_EQ(ZRV_move_to_set(system, member, set), 1);
  ASSERT_EQ(ZRV_move_to_set(system, scaled_member, scalable), 1);
  ZRV_freeze(system, set);
  ZRV_freeze(system, scalable);
  ASSERT_EQ(set->fixity, 1);
  ASSERT_EQ(scalable->fixity, 1);
  ZRV2_g_node* frozen = ZRV_add_g(system, app.add_point(1, 2));
  ZRV_freeze(system, frozen);
  ZRV2_g_node* centre = ZRV_add_g(system, app.add_point(3, -4));
  ASSERT_NE(ZRV_add_pattern(system, app.add_point(0, 0), centre), nullptr);
  ASSERT_NE(ZRV_add_relative_transform(system, app.add_point(0, 0)), nullptr);
  ASSERT_NE(ZRV_add_v(system, app.add_point(0, 0)), nullptr);
  ASSERT_NE(ZRV_add_v(system, app.add_point(0, 0)), nullptr);
  const std::string text = dump();

  // Sets after every vertex, listing the member's vertex tag.
  const auto last_vertex = text.rfind("\nCLASS VERTEX ");
  const auto first_set = text.find("\nCLASS SET ");
  ASSERT_NE(first_set, std::string::npos) << text;
  EXPECT_LT(last_vertex, first_set) << text;
  EXPECT_LT(last_vertex, text.find("\nCLASS SCALABLE_SET ")) << text;
  const std::string plain = record_of(text, "SET");
  const auto member_vertex = text.find("FVALUE 9 9 \n# \nCLASS VERTEX ");
  ASSERT_NE(member_vertex, std::string::npos) << text;
  const int member_tag = std::atoi(text.c_str() + member_vertex + std::strlen("FVALUE 9 9 \n# \nCLASS VERTEX "));
  EXPECT_NE(plain.find("MEMBER TAGS " + std::to_string(member_tag) + " \n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("FIXED 0 \nFROZEN 1 \n"), std::string::npos) << plain;
  const std::string scaled = record_of(text, "SCALABLE_SET");
  ASSERT_FALSE(scaled.empty()) << text;
  EXPECT_EQ(scaled.find("FROZEN"), std::string::npos) << scaled;

  const std::string frozen_vertex = record_of(text, "VERTEX", text.find("FVALUE 1 2 \n"));
  EXPECT_NE(frozen_vertex.find("FIXED 0 \nFROZEN 1 \n"), std::string::npos) << frozen_vertex;

  const std::string pattern = record_of(text, "CIRCULAR_PATTERN");
  EXPECT_NE(pattern.find("FPOSITION 3 -4 \n"), std::string::npos) << pattern;
  EXPECT_NE(pattern.find("FCENTRE 3 -4 \n"), std::string::npos) << pattern;

  EXPECT_NE(record_of(text, "RELATIVE_TRANSFORM_GEOMETRY").find("FVALUE 0 0 \n"), std::string::npos) << text;

  const auto first_variable = text.find("\nCLASS VARIABLE ");
  ASSERT_NE(first_variable, std::string::npos) << text;
  EXPECT_NE(text.rfind("FVALUE 100 128 \n", first_variable), std::string::npos) << text;
  const auto second_variable = text.find("\nCLASS VARIABLE ", first_variable + 1);
  ASSERT_NE(second_variable, std::string::npos) << text;
  EXPECT_NE(text.substr(first_variable, second_variable - first_variable).find("FVALUE 100 122 \n"), std::string::npos)
      << text;
}

// The number of times `what` stands in `text`.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Spline records: a rational cubic on six control vertices lists order + 6 knots, names its rationality,
// writes a weight record per vertex and a freedom record only for the fixed one, and lists the
// vertices' tags; an interpolating spline names every control point free, gives no freedom record, and
// writes coincident records for both point kinds of condition.
TEST_F(XmitWholeModelTest, SplineRecordsFollowRationalityFreedomAndConditions) {
  std::vector<ZRV2_g_node*> vertices;
  double xy[12] = {0, 0, 1, 2, 2, 3, 3, 3, 4, 2, 5, 0};
  for (int i = 0; i < 6; ++i) vertices.push_back(ZRV_add_g(system, app.add_point(xy[2 * i], xy[2 * i + 1])));
  double knots[10] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
  double weights[6] = {1, 2, 1, 1, 3, 1};
  int freedoms[6] = {ZRV_BS_CP_FREEDOM_FREE, ZRV_BS_CP_FREEDOM_FIXED, ZRV_BS_CP_FREEDOM_FREE,
                     ZRV_BS_CP_FREEDOM_FREE, ZRV_BS_CP_FREEDOM_FREE,  ZRV_BS_CP_FREEDOM_FREE};
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_G_NODES | ZRV_BS_RATIONALITY |
           ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_WEIGHTS | ZRV_BS_CP_FREEDOMS;
  r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.rationality = ZRV_BS_RATIONALITY_RAT;
  r.degree = 3;
  r.cp_n = 6;
  r.cp_g_nodes = vertices.data();
  r.cp_weights = weights;
  r.cp_freedoms = freedoms;
  r.knots = knots;
  int status = -1;
  ASSERT_NE(ZRV_add_spline_g(system, typed(ZRV_SPLINE, 0, 0), &r, &status), nullptr) << status;

  std::vector<ZRV2_g_node*> through;
  std::vector<double> vectors;
  for (int i = 0; i < 4; ++i) {
    through.push_back(ZRV_add_g(system, app.add_point(i, 5 + i % 2)));
    vectors.push_back(i);
    vectors.push_back(5 + i % 2);
  }
  double parameters[4] = {0, 1.0 / 3.0, 2.0 / 3.0, 1};
  int types[4] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_COI};
  ZRV_spline_data q{};
  q.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS |
           ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE;
  q.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  q.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  q.dependence = ZRV_BS_DEPENDENCE_INTERP;
  q.degree = 3;
  q.interp_n = 4;
  q.interp_vectors = vectors.data();
  q.interp_g_nodes = through.data();
  q.interp_parameters = parameters;
  q.interp_types = types;
  ASSERT_NE(ZRV_add_spline_g(system, typed(ZRV_SPLINE, 0, 0), &q, &status), nullptr) << status;
  const std::string text = dump();
  expect_references_resolve(text);

  // The two splines' records, told apart by what they hold.
  const auto first = text.find("\nCLASS SPLINE_GEOMETRY ");
  const auto second = text.find("\nCLASS SPLINE_GEOMETRY ", first + 1);
  ASSERT_NE(second, std::string::npos) << text;
  const bool rational_first = record_of(text, "SPLINE_GEOMETRY").find("_RAT \n") != std::string::npos;
  const auto rational_at = rational_first ? first : second;
  const auto interpolating_at = rational_first ? second : first;
  const std::string rational = record_of(text, "SPLINE_GEOMETRY", rational_at);
  const std::string interpolating = record_of(text, "SPLINE_GEOMETRY", interpolating_at);
  const auto knot_line = rational.find("\nKNOT_VECTOR") + 1;
  ASSERT_NE(knot_line, 0u) << rational;
  const std::string knots_text = rational.substr(knot_line, rational.find(" \n", knot_line) - knot_line);
  EXPECT_EQ(count_of(knots_text, " "), 10u) << knots_text;
  EXPECT_NE(rational.find("RATIONALITY ZRV_BS_RATIONALITY_RAT \n"), std::string::npos) << rational;
  EXPECT_NE(rational.find("CP_FREEDOMS ZRV_BS_CP_FREEDOM_FREE ZRV_BS_CP_FREEDOM_FIXED ZRV_BS_CP_FREEDOM_FREE"),
            std::string::npos)
      << rational;
  EXPECT_EQ(count_of(text, "\nCLASS SPLINE_WEIGHT "), 6u) << text;
  EXPECT_NE(text.find("WEIGHT 3 \n"), std::string::npos);
  EXPECT_EQ(count_of(text, "\nCLASS SPLINE_FREEDOM "), 1u) << text;
  EXPECT_NE(text.find("FREEDOM ZRV_BS_CP_FREEDOM_FIXED \n"), std::string::npos) << text;
  // The vertices are points written before the spline, each listed by the tag of its vertex record.
  std::string listed = "CONTROL VERTICES";
  for (int i = 0; i < 6; ++i) {
    char point[64];
    std::snprintf(point, sizeof point, "FVALUE %g %g \n# \nCLASS VERTEX ", xy[2 * i], xy[2 * i + 1]);
    const auto at = text.find(point);
    ASSERT_NE(at, std::string::npos) << point;
    listed += " " + std::to_string(std::atoi(text.c_str() + at + std::strlen(point)));
  }
  EXPECT_NE(record_of(text, "BOUNDED_SPLINE", rational_at).find(listed + " \n"), std::string::npos) << listed << "\n"
                                                                                                    << text;

  EXPECT_EQ(interpolating.find("RATIONALITY"), std::string::npos) << interpolating;
  EXPECT_NE(interpolating.find("N_IPOINTS 4 \n"), std::string::npos) << interpolating;
  EXPECT_EQ(count_of(interpolating, "ZRV_BS_CP_FREEDOM_FIXED"), 0u) << interpolating;
  EXPECT_EQ(count_of(text, "\nCLASS SPLINE_COINCIDENT "), 4u) << text;
  EXPECT_NE(record_of(text, "BOUNDED_SPLINE", interpolating_at).find("SPLINE_CONSTRAINTS "), std::string::npos) << text;
}

// Constraint records by kind: a parallel is a plain constraint, hidden, with its alignment line and
// without middle point or distance; one-geometry dimensions place their labels by kind (the minor
// radius at a quarter turn, the major at 0, a radius at its value).
TEST_F(XmitWholeModelTest, ConstraintAndDimensionRecordsFollowTheirKind) {
  ZRV2_g_node* a = ZRV_add_g(system, app.add_line(0, 0, 1, 0));
  ZRV2_g_node* b = ZRV_add_g(system, app.add_line(0, 2, 1, 0));
  ZRV2_g_node* ellipse = ZRV_add_g(system, typed(ZRV_ELLIPSE, 5, 5));
  ZRV2_g_node* circle = ZRV_add_g(system, app.add_circle(0, 0, 2));
  ASSERT_NE(ZRV_add_d(system, app.add_dimension(ZRV_PARALLEL, 0.0, nullptr, nullptr), a, b), nullptr);
  ASSERT_NE(ZRV_add_r(system, app.add_dimension(ZRV_MINOR_RADIUS, 1.0, nullptr, nullptr), ellipse), nullptr);
  ASSERT_NE(ZRV_add_r(system, app.add_dimension(ZRV_MAJOR_RADIUS, 3.0, nullptr, nullptr), ellipse), nullptr);
  ASSERT_NE(ZRV_add_r(system, app.add_dimension(ZRV_RADIUS, 2.0, nullptr, nullptr), circle), nullptr);
  const std::string text = dump();
  expect_references_resolve(text);

  const std::string parallel = record_of(text, "CONSTRAINT");
  ASSERT_FALSE(parallel.empty()) << text;
  EXPECT_NE(parallel.find("\nALIGNMENT "), std::string::npos) << parallel;
  EXPECT_NE(parallel.find("\nVISIBLE 0 \n"), std::string::npos) << parallel;
  for (const char* absent : {"FCENTRE TAG", "DISTANCE ", "HP_DATA1"})
    EXPECT_EQ(parallel.find(absent), std::string::npos) << absent << "\n" << parallel;
  // The record before the constraint's ZRV_IDIMENSION is the second line's, not a middle point.
  const auto idimension = text.find("\nCLASS ZRV_IDIMENSION ");
  EXPECT_EQ(text.rfind("\nCLASS POINT ", idimension), std::string::npos) << text;

  struct Case {
    int type;
    const char* distance;
  };
  const Case cases[] = {{ZRV_MINOR_RADIUS, "DISTANCE 1.570796326794897 \n"},
                        {ZRV_MAJOR_RADIUS, "DISTANCE 0 \n"},
                        {ZRV_RADIUS, "DISTANCE 2 \n"}};
  for (const Case& c : cases) {
    const std::string type = "\nTYPE " + std::to_string(c.type) + " \n";
    const auto at = text.find(type);
    ASSERT_NE(at, std::string::npos) << c.type << "\n" << text;
    const std::string dimension = record_of(text, "DIMENSION", at);
    EXPECT_NE(dimension.find(c.distance), std::string::npos) << c.type << "\n" << dimension;
    EXPECT_NE(dimension.find("RATIO 0.5 \n"), std::string::npos) << dimension;
  }
}

// The text of linear equations: a coefficient 1 or -1 writes the bare variable, any other its value;
// a piece that starts with a minus takes no plus before it; a constant given by value of 0 adds
// nothing. Equations take their places after the variables': the ordinals are shared. The texts name
// the two variables A and B here; the dump names them by their places in its variable array.
TEST_F(XmitWholeModelTest, LinearEquationTextsAndPlaces) {
  struct Case {
    std::vector<std::pair<int, double>> terms;  // variable (0 A, 1 B), coefficient, in text order
    double constant;
    const char* text;
  };
  const Case cases[] = {
      {{{0, 2.0}, {1, 1.0}}, -3.0, "2*A+B-3=0"},
      {{{0, 1.0}, {1, -1.0}}, 0.0, "A-B=0"},
      {{{1, -1.0}, {0, 0.5}}, 4.0, "-B+0.5*A+4=0"},
  };
  std::vector<ZRV2_g_node*> variables;
  for (const char* label : {"A", "B"}) {
    variables.push_back(ZRV_add_v(system, app.add_point(0, 0)));
    ZRV_set_v_label(system, variables.back(), label);
  }
  for (const Case& c : cases) {
    ZRV2_e_node* e = ZRV_add_e_value(system, c.constant);
    ASSERT_NE(e, nullptr);
    // An equation keeps its newest term first: the terms are added last to first.
    for (auto t = c.terms.rbegin(); t != c.terms.rend(); ++t)
      ASSERT_EQ(ZRV_add_v_to_e_value(system, t->second, e, variables[t->first]), 1);
  }
  const std::string text = dump();
  std::string names[2];
  for (int i = 0; i < 2; ++i) {
    const std::string label = std::string("\nTEXT_LABEL ") + (i == 0 ? "A" : "B") + " \n";
    const auto at = text.find(label);
    ASSERT_NE(at, std::string::npos) << text;
    const auto name = text.find("\nFNAME ", at);
    ASSERT_NE(name, std::string::npos) << text;
    names[i] = text.substr(name + 7, text.find(" \n", name + 1) - (name + 7));
  }
  std::set<std::string> expected;
  for (const Case& c : cases) {
    std::string t;
    for (const char* p = c.text; *p != '\0'; ++p) t += *p == 'A' ? names[0] : *p == 'B' ? names[1] : std::string(1, *p);
    expected.insert(t);
  }
  std::set<std::string> written;
  int ordinal = 2;  // after the two variables
  for (auto at = text.find("\nCLASS EQUATION "); at != std::string::npos; at = text.find("\nCLASS EQUATION ", at + 1)) {
    const std::string equation = record_of(text, "EQUATION", at);
    const auto line = equation.find("\nFSTRING ");
    ASSERT_NE(line, std::string::npos) << equation;
    written.insert(equation.substr(line + 9, equation.find(" \n", line + 1) - (line + 9)));
    const std::string place = "\nFPOSITION 100 " + std::to_string(128 - 6 * ordinal) + " \n";
    EXPECT_NE(equation.find(place), std::string::npos) << place << equation;
    ++ordinal;
  }
  EXPECT_EQ(written, expected);
}

// A text label is written on its own line whatever it holds: blanks become at signs, and a line
// break (or any other control character) is escaped, so that a label can never start a record.
TEST_F(XmitWholeModelTest, LabelsCannotAddRecords) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_d_node* d = ZRV_add_d(system, app.add_dimension(ZRV_DISTANCE, 5.0, nullptr, nullptr), a, b);
  ZRV2_e_node* e = ZRV_add_e_value(system, 1.0);
  ZRV_set_g_label(system, a, "left end\nCLASS POINT 99\n#");
  ZRV_set_d_label(system, d, "span\r\tfive\\x0A");
  ZRV_set_e_label(system, e, "\nCLASS EQUATION 98");
  const std::string text = dump();
  EXPECT_NE(text.find("\nTEXT_LABEL left@end\\x0ACLASS@POINT@99\\x0A# \n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nTEXT_LABEL span\\x0D\\x09five\\x5Cx0A \n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nTEXT_LABEL \\x0ACLASS@EQUATION@98 \n"), std::string::npos) << text;
  EXPECT_EQ(text.find("CLASS POINT 99"), std::string::npos);
  EXPECT_EQ(text.find("\nCLASS EQUATION 98"), std::string::npos);
  for (const std::string& line : lines_of(text)) EXPECT_EQ(line.find('\r'), std::string::npos);
  expect_references_resolve(text);
}

// A file that takes the opening but none of the bytes (a full disk) fails the dump, whether every
// line is flushed or only the close finds out; the caller is no longer told it succeeded.
TEST_F(XmitWholeModelTest, WriteFailuresFailTheDump) {
  std::ifstream probe("/dev/full");
  if (!probe.good()) GTEST_SKIP() << "no full device to write to";
  point(0, 0);
  for (int flush : {1, 0}) {
    SCOPED_TRACE(flush);
    EXPECT_EQ(ZRV_debug_xmit(system, "/dev/full", 2, flush), 0);
    EXPECT_EQ(m()->xmit_writer, nullptr);
  }
}

// Offset records follow the offsets of offsets; a model whose offset references close a ring (the
// offset naming its own base as an offset of it) is still written once through and ends.
TEST_F(XmitWholeModelTest, OffsetRingIsWrittenOnceAndEnds) {
  ZRV2_g_node* curve = ZRV_add_g(system, typed(ZRV_PARAMETRIC, 1, 1));
  ASSERT_NE(curve, nullptr);
  ZRV2_g_node* offset = ZRV_add_offset_g(system, typed(ZRV_PARAMETRIC, 2, 1), curve);
  ASSERT_NE(offset, nullptr);
  const bool had_list = offset->offset_refs != nullptr;
  if (!had_list) offset->offset_refs = new ZRV2_offset_ref_list(offset);
  auto* back = new ZRV2_offset_ref_node(offset->offset_refs, curve);
  const std::string text = dump();
  back->erase();
  if (!had_list) {
    delete offset->offset_refs;
    offset->offset_refs = nullptr;
  }
  std::size_t offsets = 0;
  for (std::size_t at = text.find("CLASS OFFSET_P_PARA "); at != std::string::npos;
       at = text.find("CLASS OFFSET_P_PARA ", at + 1))
    ++offsets;
  EXPECT_EQ(offsets, 1u) << text;
  expect_references_resolve(text);
}

// A chain of offsets is written whole however long the host made it, each offset naming the one
// before as its parent; the copy of the first offset is written before the offsets below it.
TEST_F(XmitWholeModelTest, LongOffsetChainIsWrittenWholeInVisitOrder) {
  ZRV2_g_node* base = ZRV_add_g(system, typed(ZRV_PARAMETRIC, 1, 1));
  ASSERT_NE(base, nullptr);
  constexpr int kChain = 150;
  std::vector<ZRV2_g_node*> chain;
  ZRV2_g_node* previous = base;
  for (int i = 0; i < kChain; ++i) {
    previous = ZRV_add_offset_g(system, typed(ZRV_PARAMETRIC, 2 + i, 1), previous);
    ASSERT_NE(previous, nullptr) << i;
    chain.push_back(previous);
  }
  ASSERT_NE(ZRV_add_copy_g(system, typed(ZRV_PARAMETRIC, 0, 5), chain[0]), nullptr);
  const std::string text = dump();
  expect_references_resolve(text);
  // The main tags of the offsets in the order written, and the parent main tag each names.
  std::vector<long> mains;
  std::vector<long> parents;
  const std::string record = "\nCLASS OFFSET_P_PARA  ";
  for (auto at = text.find(record); at != std::string::npos; at = text.find(record, at + 1)) {
    mains.push_back(std::strtol(text.c_str() + at + record.size(), nullptr, 10));
    const std::string parent = "OFFPARENT TAG  ";
    const auto p = text.find(parent, at);
    ASSERT_NE(p, std::string::npos);
    parents.push_back(std::strtol(text.c_str() + p + parent.size(), nullptr, 10));
  }
  ASSERT_EQ(mains.size(), static_cast<std::size_t>(kChain)) << text.substr(0, 4000);
  for (int i = 1; i < kChain; ++i) EXPECT_EQ(parents[i], mains[i - 1]) << i;
  const auto copy = text.find("\nCLASS COPY_PARAMETRIC_GEOMETRY ");
  ASSERT_NE(copy, std::string::npos);
  EXPECT_LT(text.find(record), copy);
  EXPECT_LT(copy, text.find(record, text.find(record) + 1));
  EXPECT_EQ(text.find("nest too deeply"), std::string::npos);
}

// A file name is only ever a name: conversion directives in it are neither followed nor expanded.
TEST_F(XmitWholeModelTest, FileNameWithConversionsIsWrittenAsNamed) {
  point(1, 1);
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/zrv_dump_%s%n%p_XXXXXX";
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(ZRV_debug_xmit(system, path.c_str(), 2, 1), 1);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  EXPECT_NE(text.str().find("CLASS VERTEX "), std::string::npos);
  EXPECT_NE(text.str().find("# end of data \n"), std::string::npos);
}

// The sample level comes from the caller: a huge one is bounded instead of writing for hours.
TEST_F(XmitWholeModelTest, LevelBeyondTheBoundStillEnds) {
  ZRV2_g_node* curve = ZRV_add_g(system, typed(ZRV_PARAMETRIC, 1, 1));
  ASSERT_NE(curve, nullptr);
  TempFile file;
  EXPECT_EQ(ZRV_debug_xmit(system, file.path(), 2000000000, 0), 1);
  const std::string text = file.text();
  EXPECT_NE(text.find("NO OF POINTS 10001 \n"), std::string::npos);
}

// The labels of a dump as written, one per control character: each stays on its TEXT_LABEL line
// and the dump keeps the same number of lines as with a plain label.
TEST_F(XmitWholeModelTest, EveryControlCharacterInALabelIsEscaped) {
  ZRV2_g_node* a = point(0, 0);
  ZRV_set_g_label(system, a, "plain");
  const std::size_t plain_lines = lines_of(dump()).size();
  const struct {
    const char* label;
    const char* written;
  } cases[] = {
      {"a\vb", "a\\x0Bb"}, {"a\fb", "a\\x0Cb"},        {"\x1B[2J", "\\x1B[2J"},
      {"a\x7F", "a\\x7F"}, {"\x01\x1F", "\\x01\\x1F"}, {"\r\n# \n", "\\x0D\\x0A#@\\x0A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    ZRV_set_g_label(system, a, c.label);
    const std::string text = dump();
    EXPECT_NE(text.find(std::string("\nTEXT_LABEL ") + c.written + " \n"), std::string::npos) << text;
    EXPECT_EQ(lines_of(text).size(), plain_lines);
    for (char ch : text) EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << int(ch);
  }
}

// The host's own entry: a sketch of every kind the host can add (point, line, circle, parametric
// curve) with its constraints, solved, is dumped whole through DebugTransmit, at the host's level of
// ten sample intervals; unwritable names answer 0.
TEST(HostXmitTest, DebugTransmitWritesEveryHostKindWhole) {
  using host_test::HostConstraint;
  using host_test::HostGeometry;
  std::map<std::pair<int, int>, HostGeometry> geometries;
  std::map<int, HostConstraint> constraints;
  host_test::FakeHost::Log log;
  auto container = constraint::GetManagerInstance(std::make_unique<host_test::FakeHost>(geometries, constraints, log));
  auto add = [&](int id, int kind, double x, double y, double x2, double y2, double radius) {
    HostGeometry g;
    g.kind = kind;
    g.first = {x, y, 0};
    g.second = {x2, y2, 0};
    g.centre = {x, y, 0};
    g.radius = radius;
    geometries[{id, 0}] = g;
    return container->AddGeometry(id, 0, kind);
  };
  auto join = [&](int id, int kind, int first, int second, double value) {
    HostConstraint c;
    c.first_id = first;
    c.second_id = second;
    c.value = value;
    constraints[id] = c;
    return container->AddConstraint(id, kind, 0);
  };
  ASSERT_EQ(add(1, 1, 0, 0, 0, 0, 0), 1);    // point
  ASSERT_EQ(add(2, 1, 3, 1, 0, 0, 0), 1);    // point
  ASSERT_EQ(add(3, 2, 0, 0, 4, 1, 0), 1);    // line
  ASSERT_EQ(add(4, 2, 0, 0, 1, 3, 0), 1);    // line
  ASSERT_EQ(add(5, 6, 6, 6, 0, 0, 1.5), 1);  // circle
  ASSERT_EQ(add(6, 8, 0, 0, 0, 0, 0), 1);    // parametric curve
  ASSERT_EQ(container->FixGeometry(1, 0, 1), 1);
  ASSERT_EQ(join(10, 1, 1, 2, 5.0), 1);  // distance
  ASSERT_EQ(join(11, 6, 3, 4, 0.0), 1);  // perpendicular
  ASSERT_EQ(join(12, 4, 5, 0, 2.0), 1);  // radius
  ASSERT_EQ(join(13, 7, 2, 5, 0.0), 1);  // coincident: the point on the circle
  container->Evaluate();

  TempFile file;
  EXPECT_EQ(container->DebugTransmit(file.path()), 1);
  const std::string text = file.text();
  for (const char* record : {"CLASS VERTEX ", "CLASS BOUNDED_LINE ", "CLASS ARC ", "CLASS DEBUG_PARAMETRIC ",
                             "CLASS DIMENSION ", "CLASS CONSTRAINT ", "FIXED 1 ", "NO OF POINTS 11 "})
    EXPECT_NE(text.find(std::string("\n") + record), std::string::npos) << "no " << record << "\n" << text;
  std::size_t vertices = 0;
  for (std::size_t at = text.find("\nCLASS VERTEX "); at != std::string::npos;
       at = text.find("\nCLASS VERTEX ", at + 1))
    ++vertices;
  EXPECT_EQ(vertices, 2u);
  const std::string end = "\n# end of data \n";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.compare(text.size() - end.size(), end.size(), end), 0) << text;
  expect_references_resolve(text);

  EXPECT_EQ(container->DebugTransmit("/nonexistent-directory/for/sure/dump.xmt"), 0);
  EXPECT_EQ(container->DebugTransmit(""), 0);
  std::ifstream full("/dev/full");
  if (full.good()) {
    EXPECT_EQ(container->DebugTransmit("/dev/full"), 0);
  }
  // A failed dump leaves the model as it was: the next dump is written whole again.
  TempFile again;
  EXPECT_EQ(container->DebugTransmit(again.path()), 1);
  EXPECT_EQ(masked(again.text()), masked(text));
}

// A profile component that writes a record of its own in each section, asks the dump for the tags of
// geometry it knows and re-tags one of them, and offers a version text.
class DumpProvider : public zrv_test::RecordingProvider {
 public:
  void version_text(char* buffer, int size) override {
    handed.assign(buffer, strnlen(buffer, static_cast<std::size_t>(size)));
    if (!offers_version) return;
    // Copies all 20 bytes: a text of 20 characters has no room left for its end.
    for (int i = 0; i < size && i < 20; ++i) buffer[i] = version[i];
  }
  void dump_begin(ZRV2_xmit_stream* s) override { stream = s; }
  bool dump_section(int code, const ZRV2_xmit_exchange* in, ZRV2_xmit_exchange* out) override {
    *out = *in;
    if (stream != nullptr) stream->print("CLASS PROFILE_SECTION %d \n", code);
    ++out->line_counter;
    if (code == 768 && itf != nullptr) {
      seen_tag = itf->dump_tag(known);
      seen_index = itf->dump_index(known);
      retag_known = itf->set_dump_tag(known, seen_tag);
      retag_unknown = itf->set_dump_tag(&seen_tag, 5);
    }
    return section_answer;
  }
  void dump_end() override { stream = nullptr; }

  char version[21] = "-1";
  bool offers_version = true;
  std::string handed;  // the buffer's text as the provider was handed it
  ZRV2_xmit_stream* stream = nullptr;
  ZRV2_profile_itf_impl* itf = nullptr;
  const void* known = nullptr;
  bool section_answer = true;
  int seen_tag = -7;
  int seen_index = -7;
  int retag_known = -7;
  int retag_unknown = -7;
};

class XmitProviderTest : public XmitDumpTest {
 protected:
  XmitProviderTest() {
    itf()->set_provider(&provider);
    provider.itf = itf();
  }
  ~XmitProviderTest() override { itf()->set_provider(nullptr); }
  ZRV2_profile_itf_impl* itf() const { return system->profile_interface(m()); }
  DumpProvider provider;
};

// The provider is handed "-1" to overwrite; a provider that leaves it gives no version line.
TEST_F(XmitProviderTest, VersionBufferStartsAsNoVersion) {
  point(1, 2);
  provider.offers_version = false;
  const std::string text = dump();
  EXPECT_EQ(provider.handed, "-1");
  EXPECT_EQ(text.find("HXB_VERSION"), std::string::npos) << text;
}

// The provider's sections stand where the dump puts them, and during them it reads the tags the
// dump gave; the tags are gone when the dump is.
TEST_F(XmitProviderTest, SectionsSeeTheDumpsTags) {
  ZRV2_g_node* a = point(1, 2);
  provider.known = a;
  std::strcpy(provider.version, "7.1");
  const std::string text = dump();
  const std::size_t first = text.find("CLASS PROFILE_SECTION 64 \n");
  const std::size_t vertex = text.find("CLASS VERTEX 2 \n");
  const std::size_t second = text.find("CLASS PROFILE_SECTION 768 \n");
  const std::size_t third = text.find("CLASS PROFILE_SECTION 1024 \n");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_LT(first, vertex);
  EXPECT_LT(vertex, second);
  EXPECT_LT(second, third);
  EXPECT_NE(text.find("\nHXB_VERSION 7.1 \n"), std::string::npos);
  EXPECT_EQ(provider.seen_tag, 2);
  EXPECT_EQ(provider.seen_index, 1);
  EXPECT_EQ(provider.retag_known, 0);
  EXPECT_EQ(provider.retag_unknown, 2);
  EXPECT_EQ(itf()->dump_tag(a), 0);
}

// A version text that fills all 20 bytes without its end is not read past the buffer: it is left out.
TEST_F(XmitProviderTest, UnterminatedVersionTextIsLeftOut) {
  std::memcpy(provider.version, "12345678901234567890", 20);
  const std::string text = dump();
  EXPECT_EQ(text.find("HXB_VERSION"), std::string::npos) << text;
}

// A section the provider could not write fails the dump, which is still written to its end.
TEST_F(XmitProviderTest, FailedSectionFailsTheDumpButEndsTheFile) {
  point(0, 0);
  provider.section_answer = false;
  TempFile file;
  EXPECT_EQ(ZRV_debug_xmit(system, file.path(), 2, 1), 0);
  const std::string text = file.text();
  const std::string end = "# end of data \n";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

}  // namespace

// An equal distance writes the half spaces of all four of its geometries: those of the second pair
// come from the constraint's own record, not a fixed "not specified".
TEST_F(XmitDumpTest, EqualDistanceWritesTheHalfSpacesOfBothPairs) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = ZRV_add_g(system, app.add_line(0, 1, 1, 0));
  ZRV2_g_node* const c = point(5, 0);
  ZRV2_g_node* const d = ZRV_add_g(system, app.add_line(0, 3, 1, 0));
  ZRV2_d_node* const equal =
      ZRV_add_d4(system, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), a, b, c, d);
  ASSERT_NE(equal, nullptr);
  auto* const both = dynamic_cast<ZRV2_equal_dimension_d_node*>(equal);
  ASSERT_NE(both, nullptr);
  both->third_half_space = ZRV_HALF_SPACE_LEFT;
  both->fourth_half_space = ZRV_HALF_SPACE_RIGHT;
  const std::string text = dump();
  EXPECT_NE(text.find(std::string("FHS_3 ") + zrv2_half_space_name(ZRV_HALF_SPACE_LEFT) + " \n"), std::string::npos)
      << text;
  EXPECT_NE(text.find(std::string("FHS_4 ") + zrv2_half_space_name(ZRV_HALF_SPACE_RIGHT) + " \n"), std::string::npos)
      << text;
}

namespace {
int start_angle_answer(void*, double* angle) {
  *angle = 0.75;
  return ZRV_VARIABLE_ANGLE_VALUE;
}
}  // namespace

// An angle whose variable took its start angle from the application writes it; without one the
// line is left out.
TEST_F(XmitDumpTest, AngleWritesItsVariablesStartAngle) {
  ZRV2_g_node* const l1 = ZRV_add_g(system, app.add_line(0, 0, 1, 0));
  ZRV2_g_node* const l2 = ZRV_add_g(system, app.add_line(0, 0, 0, 1));
  ZRV2_d_node* const angle = ZRV_add_d(system, app.add_dimension(ZRV_ANGLE, 1.0, nullptr, nullptr), l1, l2);
  ASSERT_NE(angle, nullptr);
  ASSERT_NE(ZRV_add_vd(system, app.add_point(0, 0), angle), nullptr);
  ASSERT_NE(angle->variable_g_node(), nullptr);
  EXPECT_EQ(dump().find("START_ANGLE"), std::string::npos);
  auto* const node = dynamic_cast<ZRV2_variable_g_node*>(angle->variable_g_node());
  ASSERT_NE(node, nullptr);
  ZRV2_variable* const variable = node->variable_object();
  ASSERT_NE(variable, nullptr);
  m()->context->callbacks->variable_angle_value = start_angle_answer;
  variable->set_angle_flag(1);
  variable->load_angle_value();
  const std::string text = dump();
  EXPECT_NE(text.find("START_ANGLE 0.75"), std::string::npos) << text;
}
