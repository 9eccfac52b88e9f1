#pragma once
// The 30 option words of one dimension system. Each word holds the ZRV_OP_* code last set for its
// option; a word only ever holds one of its own codes. Owned by the context record.

#include <array>

#include "zrv/zrv_enums.h"

struct ZRV2_option_table {
  static constexpr int word_count = 30;

  // The default code of every word, in word order.
  static constexpr std::array<int, word_count> defaults = {1,  3,  5,  7,  9,  11, 28, 14, 17, 18, 38, 42, 21, 22, 24,
                                                           50, 26, 30, 32, 35, 37, 40, 45, 46, 48, 52, 55, 57, 58, 61};

  std::array<int, word_count> words = defaults;

  // Word indices that code readers name.
  enum word_index : int {
    CACHE_FRUSTUM = 0,
    ANALYSE_UNSOLVED = 1,
    ANALYSE_OVERDEFINED = 2,
    SOLVE_NON_ALGEBRAIC = 3,
    ABORT = 4,
    ALLOW_ZERO_RADIUS = 5,
    ALLOW_CIRCLE_INVERSION = 6,
    STATUS = 7,
    EVAL_RESOLVE_NOT_CONSISTENT = 8,
    DRAG_RESOLVE_NOT_CONSISTENT = 9,
    CHAIN_SOLVING = 10,
    USE_WORST_PARTIAL_STATUS = 11,
    AUTOCON_HELP_POINTS = 12,
    AUTOCON_CONSTRAINTS = 13,
    AUTOCON_V49 = 14,
    AUTODIM_V56 = 15,
    MINIMIZE_HELP_PARAMETER_CHANGE = 16,
    INCREMENTAL_HELP_POINT_UPDATE = 17,
    CHIRALITY_STRICT = 18,
    DRAG_CONSISTENT_BEHAVIOUR = 19,
    SOLVE_ALL_OVER_RIGID = 20,
    MANAGE_CHANGING_SOFT_REFERENCES = 21,
    SCALING_CENTRE = 22,
    USE_OPENMP = 23,
    AUTODIM_ANGLES = 24,
    IDENTIFY_SINGULAR_UNDERDEFINED = 25,
    LARGE_CHANGE_SOLVING = 26,
    MODEL_SATISFIED_CHECK_HELP_POINTS = 27,
    PRE_RESOLVE = 28,
    NORMAL_MOTION = 29,
  };

  // The word that an option code 0-61 belongs to; -1 for any other value.
  static int word_of(int value);

  // The code that a value stores: the value itself, except STATUS_CURRENT (15), which stores 14.
  static int stored_code(int value) { return value == ZRV_OP_STATUS_CURRENT ? ZRV_OP_STATUS_420 : value; }

  // True for the words whose setting resets the model (1, 2, 3, 5, 6, 8, 9, 10).
  static bool resets_model(int word);

  // Stores an option code into its word. Returns the word changed, or -1 when the value is outside
  // 0-61 (nothing changes).
  int set(int value);

  int get(int word) const { return words[static_cast<unsigned>(word)]; }
  void reset_to_defaults() { words = defaults; }
};
