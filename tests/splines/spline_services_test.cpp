#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "interface/enum_names.h"
#include "splines/spline_services.h"

TEST(SplineServicesTest, MaskTextJoinsNamesInBitOrder) {
  std::string text = "stale";
  zrv2_write_bs_mask(text, 0);
  EXPECT_EQ(text, "");
  zrv2_write_bs_mask(text, 0x3);
  EXPECT_EQ(text, "ZRV_BS_RIGIDITY|ZRV_BS_PERIODICITY");
  zrv2_write_bs_mask(text, 0x1000000 | 0x8);
  EXPECT_EQ(text, "ZRV_BS_DEPENDENCE|ZRV_BS_SCALE_DIRECTION");
}

// All 25 names in rising bit order; a line is broken (after its separator) only when the next name
// would reach column 80, and no name reaches column 80.
TEST(SplineServicesTest, FullMaskBreaksLinesBeforeColumn80) {
  std::string text;
  zrv2_write_bs_mask(text, 0x1ffffff);
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GT(lines.size(), 1u);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A name ends before column 80; only the separator after it may reach it.
    const size_t name_end = !lines[i].empty() && lines[i].back() == '|' ? lines[i].size() - 1 : lines[i].size();
    EXPECT_LT(name_end, 80u) << lines[i];
    if (i > 0) {
      ASSERT_EQ(lines[i][0], ' ');
      joined += lines[i].substr(1);
    } else {
      joined += lines[i];
    }
    if (i + 1 < lines.size()) {
      ASSERT_EQ(lines[i].back(), '|');
      const std::string& next = lines[i + 1];
      const std::string next_name =
          next.substr(1, next.find('|') == std::string::npos ? std::string::npos : next.find('|') - 1);
      EXPECT_GE(lines[i].size() + next_name.size(), 80u) << "break before " << next_name;
    }
  }
  std::vector<std::string> names;
  std::stringstream parts(joined);
  for (std::string name; std::getline(parts, name, '|');) names.push_back(name);
  ASSERT_EQ(names.size(), 25u);
  for (int bit = 0; bit < 25; ++bit) EXPECT_EQ(names[static_cast<size_t>(bit)], zrv2_bs_mask_name(1 << bit));
}
