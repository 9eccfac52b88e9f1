#include "interface/option_table.h"

namespace {

// Word of each option code 0-61, in code order.
constexpr std::array<signed char, 62> word_by_code = {
    0,  0,         // 0-1 CACHE_FRUSTUM
    1,  1,         // 2-3 ANALYSE_UNSOLVED
    2,  2,         // 4-5 ANALYSE_OVERDEFINED
    3,  3,         // 6-7 SOLVE_NON_ALGEBRAIC
    4,  4,         // 8-9 ABORT
    5,  5,         // 10-11 ALLOW_ZERO_RADIUS
    7,  7,  7, 7,  // 12-15 STATUS (15 stores 14)
    8,  8,         // 16-17 EVAL_RESOLVE_NOT_CONSISTENT
    9,  9,         // 18-19 DRAG_RESOLVE_NOT_CONSISTENT
    12, 12,        // 20-21 AUTOCON_HELP_POINTS
    13, 13,        // 22-23 AUTOCON constraint count
    14, 14,        // 24-25 AUTOCON_V49
    16, 16,        // 26-27 MINIMIZE_HELP_PARAMETER_CHANGE
    6,  6,         // 28-29 ALLOW_CIRCLE_INVERSION
    17, 17,        // 30-31 INCREMENTAL_HELP_POINT_UPDATE
    18, 18,        // 32-33 CHIRALITY_STRICT
    19, 19,        // 34-35 DRAG_CONSISTENT_BEHAVIOUR
    20, 20,        // 36-37 SOLVE_ALL_OVER_RIGID
    10, 10,        // 38-39 CHAIN_SOLVING
    21, 21,        // 40-41 MANAGE_CHANGING_SOFT_REFERENCES
    11, 11,        // 42-43 USE_WORST_PARTIAL_STATUS
    22, 22,        // 44-45 SCALING_CENTRE
    23, 23,        // 46-47 USE_OPENMP
    24, 24,        // 48-49 AUTODIM_ANGLES
    15, 15,        // 50-51 AUTODIM_V56
    25, 25,        // 52-53 IDENTIFY_SINGULAR_UNDERDEFINED
    26, 26,        // 54-55 LARGE_CHANGE_SOLVING
    27, 27,        // 56-57 MODEL_SATISFIED_CHECK_HELP_POINTS
    28, 28,        // 58-59 PRE_RESOLVE level
    29, 29,        // 60-61 NORMAL motion
};

}  // namespace

int ZRV2_option_table::word_of(int value) {
  if (value < 0 || value >= static_cast<int>(word_by_code.size())) return -1;
  return word_by_code[static_cast<unsigned>(value)];
}

bool ZRV2_option_table::resets_model(int word) {
  switch (word) {
    case ANALYSE_UNSOLVED:
    case ANALYSE_OVERDEFINED:
    case SOLVE_NON_ALGEBRAIC:
    case ALLOW_ZERO_RADIUS:
    case ALLOW_CIRCLE_INVERSION:
    case EVAL_RESOLVE_NOT_CONSISTENT:
    case DRAG_RESOLVE_NOT_CONSISTENT:
    case CHAIN_SOLVING:
      return true;
    default:
      return false;
  }
}

int ZRV2_option_table::set(int value) {
  const int word = word_of(value);
  if (word < 0) return -1;
  words[static_cast<unsigned>(word)] = stored_code(value);
  return word;
}
