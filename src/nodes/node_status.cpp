/*
 * Translates the solver's internal node statuses into the two public status families and combines
 * public statuses by significance. Translations from an internal status and ranks are table
 * lookups indexed by the status value, with a range check in front that gives values outside the
 * table a fixed answer. The tables are positional: their entries follow the enum order and have to
 * change together with it. The functions keep no state, so they may be called in any order.
 */
#include "nodes/node_status.h"

#include <array>

#include "zrv/zrv_enums.h"

namespace {

// The index is the enum value itself, so entry 4 has to be BETWEEN_FIXED and entry 15 UNKNOWN.
constexpr std::array<const char*, 16> kStatusNames = {"NON_ALGEBRAIC",
                                                      "UNRESOLVED",
                                                      "NOT_RESOLVABLE",
                                                      "OVER_DEF",
                                                      "BETWEEN_FIXED",
                                                      "BETWEEN_SET_MEMBERS",
                                                      "NOT_CONSISTENT_DIMENSIONS",
                                                      "NOT_CONSISTENT_OTHER",
                                                      "NOT_CONSISTENT_UNKNOWN",
                                                      "NOT_CHANGED",
                                                      "RESOLVED",
                                                      "WELL_DEF",
                                                      "UNDER_DEF",
                                                      "PRUNED",
                                                      "REDUNDANT",
                                                      "UNKNOWN"};
// Ties the table length to the enum. It does not notice swapped entries, nor a missing one, which
// would be zero-filled.
static_assert(kStatusNames.size() == UNKNOWN + 1);

// Internal status -> public dimension status.
constexpr std::array<int, 16> kDStatusOf = {D_NON_ALGEBRAIC,
                                            D_OVER_DEFINED,
                                            D_OVER_DEFINED,
                                            D_OVER_DEFINED,
                                            D_BETWEEN_FIXED,
                                            D_BETWEEN_SET_MEMBERS,
                                            D_NOT_CONSISTENT_DIMENSIONS,
                                            D_NOT_CONSISTENT_OTHER,
                                            D_NOT_CONSISTENT_UNKNOWN,
                                            D_NOT_SOLVED,
                                            D_SOLVED,
                                            D_SOLVED,
                                            D_SOLVED,
                                            D_SOLVED,
                                            D_SOLVED,
                                            D_UNKNOWN};
// PRUNED and REDUNDANT count as solved for a dimension, whereas the geometry table below gives
// G_UNKNOWN for both.
static_assert(kDStatusOf.size() == UNKNOWN + 1);

// Internal status -> public geometry status of a free geometry node.
constexpr std::array<int, 16> kGStatusOf = {G_NON_ALGEBRAIC,
                                            G_OVER_DEFINED,
                                            G_OVER_DEFINED,
                                            G_OVER_DEFINED,
                                            G_UNKNOWN,
                                            G_UNKNOWN,
                                            G_NOT_CONSISTENT_DIMENSIONS,
                                            G_NOT_CONSISTENT_OTHER,
                                            G_NOT_CONSISTENT_UNKNOWN,
                                            G_NOT_CHANGED,
                                            G_WELL_DEFINED,
                                            G_WELL_DEFINED,
                                            G_UNDER_DEFINED,
                                            G_UNKNOWN,
                                            G_UNKNOWN,
                                            G_UNKNOWN};
static_assert(kGStatusOf.size() == UNKNOWN + 1);

// Ranks of D_UNKNOWN .. D_SOLVED.
constexpr std::array<int, 12> kDRank = {8, 0, 0, 1, 2, 4, 3, 3, 3, 5, 6, 7};
// Code 0 ranks 8 and code 11 ranks 7, so a solved status displaces an unknown one but gives way to
// codes 1 to 10.
static_assert(kDRank.size() == D_SOLVED + 1);
// Ranks of G_UNKNOWN .. G_UNDER_DEFINED.
constexpr std::array<int, 12> kGRank = {7, 0, 1, 2, 3, 4, 4, 4, 4, 5, 6, 6};
// Codes 5 to 8 share rank 4, and codes 10 and 11 share rank 6; within such a group the argument
// order decides a combination.
static_assert(kGRank.size() == G_UNDER_DEFINED + 1);

// Rank of a value that is no public status: after every real one, so that garbage never displaces a
// real finding when statuses are combined.
constexpr int kOutOfRangeDRank = 9;
// One past the largest rank in the geometry table, 7, as the 9 above is one past 8.
constexpr int kOutOfRangeGRank = 8;

bool in_range(int value, std::size_t size) { return value >= 0 && static_cast<std::size_t>(value) < size; }

}  // namespace

// The result is a string literal, so the caller must not free it, and has to test for null before
// printing.
const char* zrv2_node_status_name(int status, int short_form) {
  if (!in_range(status, kStatusNames.size())) return nullptr;
  if (status == BETWEEN_FIXED && short_form != 0) return "BETWEEN_FIXD";
  return kStatusNames[static_cast<std::size_t>(status)];
}

int zrv2_derive_d_status(int status) {
  return in_range(status, kDStatusOf.size()) ? kDStatusOf[static_cast<std::size_t>(status)] : D_UNKNOWN;
}

// Fixity is decided first: with status OVER_DEF, fixity 0 still gives G_FIXED, and only fixity 2
// lets the status through as G_OVER_DEFINED.
int zrv2_derive_g_status(int fixity, int status) {
  switch (fixity) {
    case 0:
      return G_FIXED;
    case 1:
      return G_FROZEN;
    case 2:
      return in_range(status, kGStatusOf.size()) ? kGStatusOf[static_cast<std::size_t>(status)] : G_UNKNOWN;
    default:
      return G_UNKNOWN;
  }
}

int zrv2_public_status_precedence(int d_status) {
  return in_range(d_status, kDRank.size()) ? kDRank[static_cast<std::size_t>(d_status)] : kOutOfRangeDRank;
}

int zrv2_g_status_precedence(int g_status) {
  return in_range(g_status, kGRank.size()) ? kGRank[static_cast<std::size_t>(g_status)] : kOutOfRangeGRank;
}

// The strict comparison makes ties depend on order: codes 6 and 7 both rank 3, so (6, 7) gives 7
// and (7, 6) gives 6.
int zrv2_combine_public_status(int a, int b) {
  return zrv2_public_status_precedence(a) < zrv2_public_status_precedence(b) ? a : b;
}

int zrv2_combine_g_status(int a, int b) { return zrv2_g_status_precedence(a) < zrv2_g_status_precedence(b) ? a : b; }

bool zrv2_is_resolved_status(int status) { return status >= RESOLVED && status <= UNDER_DEF; }

// Going through a geometry status loses detail: BETWEEN_FIXED becomes G_UNKNOWN and then D_UNKNOWN
// here, while zrv2_derive_d_status gives D_BETWEEN_FIXED directly. G_FIXED and G_FROZEN also end
// as D_UNKNOWN.
int zrv2_d_status_of_g_status(int g_status) {
  switch (g_status) {
    case G_OVER_DEFINED:
      return D_OVER_DEFINED;
    case G_NON_ALGEBRAIC:
      return D_NON_ALGEBRAIC;
    case G_NOT_CONSISTENT_DIMENSIONS:
      return D_NOT_CONSISTENT_DIMENSIONS;
    case G_NOT_CONSISTENT_OTHER:
      return D_NOT_CONSISTENT_OTHER;
    case G_NOT_CONSISTENT_UNKNOWN:
      return D_NOT_CONSISTENT_UNKNOWN;
    case G_NOT_CHANGED:
      return D_NOT_SOLVED;
    case G_WELL_DEFINED:
    case G_UNDER_DEFINED:
      return D_SOLVED;
    default:
      return D_UNKNOWN;
  }
}
