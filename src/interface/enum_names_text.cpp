/*
 * Turns enumerated codes and bit sets into text. A bit set is first split into an ordered member
 * list, which the text writer then joins; a code without a name falls back to the error token and
 * its decimal number.
 */
#include "interface/enum_names_text.h"

#include <cstdio>

namespace {

void append_number(std::string& text, long long number) {
  // The longest value, -9223372036854775808, takes 20 characters plus the terminator, so 24 are
  // enough.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%lld", number);
  text += digits;
}

}  // namespace

std::string zrv2_enum_value_text(const char* name, int value) {
  if (name != nullptr) return name;
  std::string text = zrv2_error_token;
  text += ' ';
  append_number(text, value);
  return text;
}

zrv2_bit_set_members zrv2_split_bit_set(const zrv2_bit_family& family, int value) {
  zrv2_bit_set_members set{};
  const unsigned bits = static_cast<unsigned>(value);
  if (family.clear_first_name != nullptr && (bits & 1u) == 0) {
    set.member[set.count++] = {family.clear_first_name, 0};
  }
  // Clamping to 0-32 keeps the shift at 31 or less and the members within the array's 33 entries.
  const int bit_count = family.bit_count < 0 ? 0 : (family.bit_count > 32 ? 32 : family.bit_count);
  for (int k = 0; k < bit_count; ++k) {
    const unsigned bit = 1u << k;
    if ((bits & bit) == 0) continue;
    const char* name = family.bit_name != nullptr ? family.bit_name(static_cast<int>(bit)) : nullptr;
    set.member[set.count++] = {name, bit};
  }
  return set;
}

std::string zrv2_bit_set_text(const zrv2_bit_family& family, int value) {
  const zrv2_bit_set_members set = zrv2_split_bit_set(family, value);
  std::string text = "[";
  for (int i = 0; i < set.count; ++i) {
    if (i > 0) text += " |";
    const zrv2_bit_set_member& m = set.member[i];
    text += ' ';
    if (m.name != nullptr) {
      text += m.name;
    } else {
      text += zrv2_error_token;
      text += ' ';
      append_number(text, m.bit);
    }
  }
  text += " ]";
  return text;
}
