#include "splines/spline_services.h"

#include <cstring>

#include "interface/enum_names.h"

namespace {

constexpr int kMaskBits = 25;
constexpr int kLineWidth = 80;

}  // namespace

void zrv2_write_bs_mask(std::string& text, int mask) {
  text.clear();
  int column = 0;
  for (int bit = 0; bit < kMaskBits; ++bit) {
    const int value = 1 << bit;
    if ((mask & value) == 0) continue;
    const char* name = zrv2_bs_mask_name(value);
    const int length = static_cast<int>(std::strlen(name));
    if (!text.empty()) {
      text += '|';
      ++column;
    }
    if (column + length >= kLineWidth) {
      text += "\n ";
      column = 1;
    }
    text += name;
    column += length;
  }
}
