// Constraint alignment upkeep: after the geometry of a constraint may have moved, its current
// alignment is rebuilt from the stored sense, the per-end flip flags of its dimension data and the
// circle-side decision; a saver puts a constraint's alignment back after a failed attempt.

#include "numeric/subdiagram_alignment.h"

#include "evaluate/model_statistics.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/tolerances.h"
#include "nodes/alignment_sign.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_kinds::is_circle_kind;

ZRV2_geometry* geometry_of(ZRV2_g_node* g) { return zrv2_node_reads::public_geometry_of(g); }

// The alignment-update switch of the solve state of the constraint's system (1 without one).
int solve_state_flag(ZRV2_d_node* d) {
  ZRV2_g_node* const g = d->first_end_node();
  const ZRV2_model_statistics* const counts = g != nullptr ? g->global_data : nullptr;
  return zrv2_alignment_update(counts != nullptr ? &counts->solve_state : nullptr);
}

// The kind code of an end, -1 for none.
int end_kind(const ZRV2_g_node* g) { return g != nullptr ? g->kind() : -1; }

// For an end of kind k: k - 11 for NUMBER, VECTOR, STAR_NODE; k - 18 for CHAIN, NOT_GEOMETRY,
// HXB_LOOP_HUB_NODE; -1 for no end or any other end.
int internal_end_code(int k) {
  if (k < 0 || !zrv2_is_internal_kind(k)) return -1;
  return k <= kGKindStarNode ? k - kGKindNumber : k - kGKindChain;
}

// The flag bits on which the refresh acts: flips, toggles and half-space moves, and the transient
// bits it clears.
constexpr std::uint32_t kRefreshActingBits = kRefreshTransientBits | kRefreshSwapHalfSpace | kRefreshTogglePending |
                                             kRefreshFirstFlipped | kRefreshSecondFlipped |
                                             kRefreshHalfSpaceFromDimension;

// Whether a refresh would leave the constraint as it is: its alignment is the stored one, its data's
// current half space the base one with no flag bit the refresh acts on, neither end inverted, and
// its sense the one the alignment gives. The ends must be such that no position is read: no circle
// (the circle-side decision) and not a distance between two lines (the line-pair distance code;
// any other constraint between two lines, an angle or a parallel, reads none). This is the state
// one refresh leaves for ends like these, so the minimisation's refresh after every step, and the
// refresh of every constraint after a drag's move, cost only these reads while nothing moved the
// constraint's stored state.
bool refresh_changes_nothing(const ZRV2_d_node* d, int ka, int kb, const ZRV2_geometry* a, const ZRV2_geometry* b,
                             const ZRV2_dimension_data* data) {
  if (is_circle_kind(ka) || is_circle_kind(kb)) return false;
  if (ka == kGKindLine && kb == kGKindLine && (d->kind == DISTANCE || d->kind == DIRECTED_DISTANCE)) return false;
  if (d->alignment != d->stored_alignment) return false;
  if (d->refreshed_sense != (a != nullptr && b != nullptr ? d->alignment : 0)) return false;
  if ((a != nullptr && a->is_inverted()) || (b != nullptr && b->is_inverted())) return false;
  return data == nullptr ||
         ((data->flags() & kRefreshActingBits) == 0 && data->current_half_space() == data->base_half_space());
}

}  // namespace

int zrv2_explicit_alignment(int code) {
  if ((code & kAlignmentExplicit) != 0) return code;
  int s0 = 0, s1 = 0, s2 = 0;
  zrv2_decode_alignment_signs(code, s0, s1, s2);
  return kAlignmentExplicit | (s0 > 0 ? 1 : 0) | (s1 > 0 ? 2 : 0) | (s2 > 0 ? 4 : 0);
}

int ZRV2_d_node::refresh_alignment() {
  ZRV2_g_node* const ga = first_end_node();
  ZRV2_g_node* const gb = second_end_node();
  const int ka = end_kind(ga), kb = end_kind(gb);
  for (const int k : {ka, kb})
    if (const int code = internal_end_code(k); code >= 0) return code;

  // Neither end is internal: the geometry objects are the ends' own.
  ZRV2_geometry* const a = ga != nullptr ? ga->geometry_object() : nullptr;
  ZRV2_geometry* const b = gb != nullptr ? gb->geometry_object() : nullptr;
  ZRV2_dimension_data* const data = dimension_data_;
  if (refresh_changes_nothing(this, ka, kb, a, b, data)) return 0;
  const int flag = solve_state_flag(this);

  set_alignment(stored_alignment, flag, 2);
  std::uint32_t word = 0;
  if (data != nullptr) {
    data->set_alignment_attribute(data->alignment_attribute(0), flag, 2);
    word = data->flags();
    data->clear_flag(kRefreshTransientBits);
  }
  bool first_flip = (word & kRefreshFirstFlipped) != 0;
  bool second_flip = (word & kRefreshSecondFlipped) != 0;
  bool pending = (word & kRefreshTogglePending) != 0;

  const bool a_inverted = a != nullptr && a->is_inverted();
  const bool b_inverted = b != nullptr && b->is_inverted();
  const bool kind_test = kind == DISTANCE || kind == COINCIDENT || kind == TANGENT;

  if ((kind == DISTANCE || kind == DIRECTED_DISTANCE) &&
      ((alignment & (kAlignmentExplicit | kAlignmentUndetermined3)) != (kAlignmentExplicit | kAlignmentUndetermined3) ||
       (ga != nullptr && gb != nullptr && ga->same_location_class(gb) != 0))) {
    int end_pending = 0, end_first = 0, end_second = 0;
    distance_end_flags(&end_pending, &end_first, &end_second);
    if (zrv2_is_valued_kind(kind) != 0 && kind == DISTANCE && ga != nullptr && gb != nullptr &&
        ga->kind() == kGKindLine && gb->kind() == kGKindLine) {
      update_alignment_code(end_first, end_second);
    } else {
      first_flip = first_flip || end_first != 0;
      second_flip = second_flip || end_second != 0;
      pending = pending || end_pending != 0;
    }
  }

  if ((a_inverted || b_inverted) && zrv2_d_node_alignment_open(this) != 0 && kind_test)
    set_alignment_code(zrv2_explicit_alignment(stored_alignment));
  if (a_inverted && zrv2_d_node_alignment_open(this) == 0) flip_end_alignment(ga);
  if (b_inverted && zrv2_d_node_alignment_open(this) == 0) flip_end_alignment(gb);

  if (first_flip) flip_end_alignment(ga);
  if (second_flip) flip_end_alignment(gb);
  if (pending) toggle_circle_ends();

  // Neither end is internal here, so a and b are the ends' geometry objects the circle-side
  // decision reads: it is asked of them directly instead of looking both ends up again.
  const int s = alignment;
  int result = 0;
  if (a != nullptr && b != nullptr && data != nullptr && a->circle_alignment_stale(b, data)) {
    result = 1;
    const int decided = static_cast<int>(a->flip_circle_alignment(b, data, static_cast<std::uint32_t>(s)));
    if (decided != s) {
      set_alignment_code(decided);
      result = 0;
    }
  }

  if (data != nullptr) {
    if ((word & kRefreshSwapHalfSpace) != 0) data->set_alignment_attribute(3 - data->alignment_attribute(2), flag, 2);
    if ((word & kRefreshHalfSpaceFromDimension) != 0) data->set_alignment_attribute(data->half_space(), flag, 2);
  }
  // The sense the derivative kernels read (sense 1) follows the alignment just settled.
  refreshed_sense = zrv2_dimension_sense(data, a, b, alignment);
  return result;
}

bool zrv2_refresh_rewrites_alignment(ZRV2_d_node* d) {
  if (d == nullptr) return true;
  ZRV2_g_node* const ga = d->first_end_node();
  ZRV2_g_node* const gb = d->second_end_node();
  const int ka = end_kind(ga), kb = end_kind(gb);
  if (internal_end_code(ka) >= 0 || internal_end_code(kb) >= 0) return true;
  // Without the update switch (or with frozen data) the refresh keeps what the last one left.
  if (solve_state_flag(d) == 0) return false;
  const ZRV2_dimension_data* const data = d->dimension_data_;
  if (data != nullptr && (data->test_flag(ZRV2_dimension_data::kAttributesFrozen) ||
                          (data->flags() & kRefreshHalfSpaceFromDimension) != 0))
    return false;
  const auto plain = [](int k) { return k < 0 || k == kGKindPoint || k == kGKindLine || is_circle_kind(k); };
  return plain(ka) && plain(kb);
}

int ZRV2_d_node::refresh_alignment_if_free() {
  for (ZRV2_g_node* g : {first_end_node(), second_end_node()})
    if (g != nullptr && g->has_dependent_shape()) return 0;
  return refresh_alignment();
}

int ZRV2_d_node::computed_sense() {
  return zrv2_dimension_sense(dimension_data_, geometry_of(first_end_node()), geometry_of(second_end_node()),
                              alignment);
}

void ZRV2_d_node::toggle_circle_ends() {
  ZRV2_g_node* const ga = first_end_node();
  ZRV2_g_node* const gb = second_end_node();
  ZRV2_geometry* const a = geometry_of(ga);
  ZRV2_geometry* const b = geometry_of(gb);
  if (a == nullptr || b == nullptr) return;
  if (dimension_data_ != nullptr) dimension_data_->toggle_flag(kRefreshCircleEndsToggled);
  const bool a_circle = is_circle_kind(ga->kind());
  const bool b_circle = is_circle_kind(gb->kind());
  if (!a_circle && !b_circle) {
    if (dimension_data_ != nullptr && zrv2_geometry_pair_check(a, b) != 0)
      dimension_data_->set_alignment_attribute(3 - dimension_data_->alignment_attribute(2), solve_state_flag(this), 2);
    return;
  }
  flip_end_alignment(nullptr);
  if (a_circle && b_circle) return;
  flip_end_alignment(b_circle ? ga : gb);
}

int ZRV2_d_node::alignment_flags(int* out_first, int* out_second, int* out_pending) {
  if (kind != DISTANCE && kind != DIRECTED_DISTANCE) return kind;
  int pending = 0, first = 0, second = 0;
  distance_end_flags(&pending, &first, &second);
  if (out_first != nullptr) *out_first |= first;
  if (out_second != nullptr) *out_second |= second;
  if (out_pending != nullptr) *out_pending |= pending;
  return 0;
}

ZRV2_alignment_saver::ZRV2_alignment_saver(ZRV2_d_node* node)
    : ZRV2_alignment_saver(node != nullptr ? node->dimension_data() : nullptr,
                           node != nullptr ? solve_state_flag(node) : 0) {
  node_ = node;
  if (node == nullptr) return;
  saved_alignment_ = zrv2_d_node_sense(node, 2);
  saved_stored_sense_ = zrv2_d_node_sense(node, 0);
}

void zrv2_restore_alignment_senses(ZRV2_d_node* node, int stored_sense, int alignment) {
  if (node == nullptr) return;
  const int flag = solve_state_flag(node);
  node->set_alignment(stored_sense, flag, 0);
  node->set_alignment(alignment, flag, 2);
}
