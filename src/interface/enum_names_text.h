#pragma once
// Text forms of enumerated values as the journal and the model dump write them: a value by its name
// or "ERROR->" and the number, and a bit set as "[ NAME | NAME ]" with its members in increasing bit
// order. The journal writes the same pieces token by token (zrv2_split_bit_set); the texts here join
// the tokens with one blank.

#include <array>
#include <string>

#include "interface/enum_names.h"

using zrv2_name_function = const char* (*)(int);

// The token written in place of a name that does not exist; the number follows as its own token.
inline constexpr char zrv2_error_token[] = "ERROR->";

// `name` when it is not null, else "ERROR-> <value>"; for example
// zrv2_enum_value_text(zrv2_option_name(70), 70) is "ERROR-> 70".
std::string zrv2_enum_value_text(const char* name, int value);

// A bit family as the set writers read it.
struct zrv2_bit_family {
  zrv2_name_function bit_name;   // name of one bit value; null when the bit has none
  int bit_count;                 // bit values 1 .. 2^(bit_count - 1) are looked at, higher ones never (0-32)
  const char* clear_first_name;  // when not null, written first whenever bit value 1 is clear
};

// The families that have set writers. The journal options look only at the bit values 1 to 32, so
// ZRV_JOU_OPT_FLUSH_OFF (64) is never written, and begin with ZRV_JOU_OPT_OFF when ZRV_JOU_OPT_ON
// is clear.
inline constexpr zrv2_bit_family zrv2_bs_mask_bits{&zrv2_bs_mask_name, 25, nullptr};
inline constexpr zrv2_bit_family zrv2_conic_mask_bits{&zrv2_conic_mask_name, 11, nullptr};
inline constexpr zrv2_bit_family zrv2_para_ext_update_bits{&zrv2_para_ext_update_name, 7, nullptr};
inline constexpr zrv2_bit_family zrv2_underdefined_flag_bits{&zrv2_underdefined_flags_name, 20, nullptr};
inline constexpr zrv2_bit_family zrv2_non_identity_bits{&zrv2_non_identity_flags_name, 3, nullptr};
inline constexpr zrv2_bit_family zrv2_journal_option_bits{&zrv2_journal_option_name, 6, "ZRV_JOU_OPT_OFF"};

// One member of a written bit set: its name, or null when the bit has no name (then written as
// "ERROR->" and the bit value).
struct zrv2_bit_set_member {
  const char* name;
  unsigned bit;  // the bit value; 0 for the leading clear_first_name member
};

// The members of a bit set in the order they are written (at most one leading member and 32 bits).
struct zrv2_bit_set_members {
  std::array<zrv2_bit_set_member, 33> member;
  int count;
};

zrv2_bit_set_members zrv2_split_bit_set(const zrv2_bit_family& family, int value);

// "[", the members separated by "|", then "]", one blank between tokens: 5 in zrv2_bs_mask_bits is
// "[ ZRV_BS_RIGIDITY | ZRV_BS_RATIONALITY ]", 0 is "[ ]".
std::string zrv2_bit_set_text(const zrv2_bit_family& family, int value);
