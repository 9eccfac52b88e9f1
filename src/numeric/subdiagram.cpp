// The subdiagram object: construction, destruction, record release and the record links.

#include "numeric/subdiagram.h"

#include "evaluate/model_statistics.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/values/box_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram_homotopy.h"
#include "zrv/zrv_enums.h"

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;
}  // namespace

ZRV2_subdiagram::ZRV2_subdiagram() = default;

ZRV2_subdiagram::ZRV2_subdiagram(ZRV2_g_node* seed_, int mode_, ZRV2_manager_globals* context_,
                                 ZRV2_model_statistics* counts_)
    : seed(seed_), context(context_), counts(counts_), mode(mode_) {
  // These are provisional scales for the solve state, which hold until write_size_settings
  // replaces them with values derived from the group's size. Without a counts record there is no
  // solve state to write, and the tight linear tolerance keeps its default of 0.
  if (counts != nullptr) {
    ZRV2_solve_state* const state = counts->state();
    // The test on the angular resolution avoids a division by zero; when it fails the state keeps
    // its previous angle scale. With a linear resolution of 1e-8 and an angular one of 1e-11 the
    // scale becomes 1e-8 * 0.001 * 57.2958 / 1e-11 = 57.2958.
    if (context != nullptr && context->angular_resolution > 0.0)
      state->angle_scale = context->linear_resolution * 0.001 * kDegreesPerRadian / context->angular_resolution;
    state->squared_size_tolerance = 1.0;
    state->scale_values[0] = 1.0;
    state->scale_values[1] = 1.0;
    tight_linear_tolerance = state->size_tolerance;
  }
}

ZRV2_subdiagram::~ZRV2_subdiagram() {
  // The rows are erased while the records and their links still stand; release_records then
  // empties the records and clears the links.
  rows.erase_all();
  rows_second.erase_all();
  inequalities.erase_all();
  objective_rows.erase_all();
  dependences.erase_all();
  release_records();
  homotopy.reset();
}

ZRV2_subdiagram_g_record* ZRV2_subdiagram::linked_record(const ZRV2_g_node* g) const {
  if (g == nullptr) return nullptr;
  // The map answers for a built group. The linear search after it runs on every miss, so asking
  // for a node outside the group costs a pass over all three record lists.
  const auto it = record_links.find(g);
  if (it != record_links.end()) return it->second;
  // Records placed by hand (without a build) are found by their node.
  for (const auto* list : {&primary_records, &secondary_records, &member_records})
    for (const auto& r : *list)
      if (r != nullptr && r->g_node == g) return r.get();
  return nullptr;
}

ZRV2_subdiagram_c_record* ZRV2_subdiagram::linked_c_record(ZRV2_v_node* v) const {
  ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(v);
  if (record == nullptr) return nullptr;
  // A node holds one record pointer, and that record may belong to another subdiagram. The pointer
  // is therefore answered only if this group owns the record, which costs a scan of the constraint
  // records.
  for (const auto& c : constraint_records)
    if (c.get() == record) return record;
  return nullptr;
}

namespace {
// Frees the record's arrays and context; the node stays for the next build.
void release_g_record(ZRV2_subdiagram_g_record* r) {
  if (r == nullptr) return;
  r->columns.clear();
  r->states.clear();
  // A borrowed context belongs to the lender, so the owning pointer must let go of it before the
  // reset below, which would otherwise delete it a second time. The `borrowed` flag may be cleared
  // only after this test.
  if (r->borrowed != 0) static_cast<void>(r->derivative_context.release());
  r->derivative_context.reset();
  r->borrowed = 0;
  r->lender = nullptr;
  r->freedom_count = 0;
  r->direction_remapped = 0;
  r->identical_link = 0;
  r->rotation_reversed = 0;
  r->own_code = 0;
  r->cluster_cache = 0;
  for (auto*& source : r->sources) source = nullptr;
}
}  // namespace

void ZRV2_subdiagram::release_records() {
  // The records are emptied but stay in their lists, with their nodes still named, so the group's
  // members can be walked after a release. Only the set-member records are destroyed here.
  for (const auto& r : primary_records) {
    if (r == nullptr) continue;
    record_links.erase(r->g_node);
    release_g_record(r.get());
  }
  for (const auto& r : secondary_records) {
    if (r == nullptr || r->g_node == nullptr) continue;
    const auto it = record_links.find(r->g_node);
    // A secondary record is handled only while its node still has a link. If a primary record of
    // the same node has already removed the link above, the secondary one is passed over.
    if (it == record_links.end()) continue;
    record_links.erase(it);
    release_g_record(r.get());
  }
  // The back pointer is cleared only if it still leads to this record. A node that has since been
  // linked to another record keeps that newer link.
  for (const auto& c : constraint_records)
    if (c != nullptr && c->node != nullptr && c->node->source_node == c.get()) c->node->source_node = nullptr;
  member_records.clear();
  // This also drops the links to the set-member records destroyed just above, which would
  // otherwise dangle.
  record_links.clear();
  drop_member_anchors();
}

void ZRV2_subdiagram::drop_constraint_links() {
  // The release has to come first: it finds each constraint's back pointer through `c->node`,
  // which the loop below sets to null.
  release_records();
  for (const auto& c : constraint_records)
    if (c != nullptr) c->node = nullptr;
}

// Outcome 2, a dependent subset, counts as no solution, just like 0.
int ZRV2_subdiagram::has_solution() { return outcome == 1 ? 1 : 0; }

// The group's solution is let go: a member whose shape follows another curve is read again from the
// application (its stored shape may be stale against the solved one), and a variable member makes its
// solved value the stored one, so that nothing refers to the group's working values afterwards.
void ZRV2_subdiagram::release_variable_data() {
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr) continue;
    // A dependent shape takes precedence: a member that also has a variable value is only read
    // again and doesn't store that value here.
    if (g->has_dependent_shape()) g->refresh_from_application(0, 0);
    else if (g->is_variable() != nullptr) g->update_variable_value();
  }
}

int ZRV2_subdiagram::requires_numerical_node() {
  // One hit is enough, so constraints are searched first and geometry only if none of them
  // decides. Equations count only while unsolved; the listed star and symmetry kinds count
  // whatever their state.
  for (const auto& c : constraint_records) {
    ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
    if (v == nullptr) continue;
    if (v->to_e_node() != nullptr && v->equation_unsolved() != 0) return 1;
    ZRV2_d_node* const d = v->is_d_node() ? v->to_d_node() : nullptr;
    if (d != nullptr &&
        (d->kind == SYMMETRY || d->kind == AXIS_SYMMETRY || d->kind == PATTERN || d->kind == MIDSTAR_CEN))
      return 1;
  }
  // Only primaries are examined, so a fixed ellipse among the secondaries doesn't call for
  // numerical solving. A record without a node gets kind -1, which matches no kind in the list.
  for (const auto& r : primary_records) {
    const int kind = r != nullptr && r->g_node != nullptr ? r->g_node->kind() : -1;
    if (kind == kGKindEllipse || kind == kGKindParametric || kind == kGKindSpline || kind == kGKindConic ||
        kind == kGKindOffsetParametric || kind == kGKindOffsetEllipse)
      return 1;
  }
  return 0;
}

int ZRV2_subdiagram::removed_freedoms() {
  int removed = 0;
  for (const auto& c : constraint_records) {
    // The count is of equations, not constraints: a record with three states of which two are
    // active adds 2. A record marked as a duplicate adds nothing, whatever its states.
    if (c == nullptr || c->duplicate_link != 0) continue;
    for (std::int32_t state : c->states)
      if (state == ZRV2_subdiagram_c_record::kStateActive) ++removed;
  }
  return removed;
}

void ZRV2_subdiagram::release_to_list(ZRV2_node_list* list) {
  if (list == nullptr) return;
  // No primary records means that nothing was collected yet, so the seed is the whole group.
  if (primary_records.empty()) {
    if (seed != nullptr) seed->move_to_list(list, nullptr);
    return;
  }
  return_nodes_to(list);
}

void ZRV2_subdiagram::give_up(ZRV2_node_list* unresolvable, ZRV2_node_list* unknown) {
  if (!primary_records.empty()) {
    mark_non_algebraic(unresolvable, unknown);
    return;
  }
  if (seed == nullptr) return;
  // The seed takes the status even when no list is given; only the move depends on `unresolvable`.
  // The `unknown` list is used only by the branch for a collected group.
  seed->set_status(NON_ALGEBRAIC, 0);
  if (unresolvable != nullptr) seed->move_to_list(unresolvable, nullptr);
}

void ZRV2_subdiagram::return_nodes_to(ZRV2_node_list* list) {
  if (list == nullptr) return;
  for (const auto& r : primary_records)
    if (r != nullptr && r->g_node != nullptr) r->g_node->move_to_list(list, nullptr);
  // Fixed or frozen references stay on the list they are on. Other secondaries move along with the
  // primaries.
  for (const auto& r : secondary_records)
    if (r != nullptr && r->g_node != nullptr && r->g_node->is_fixed_or_frozen() == 0)
      r->g_node->move_to_list(list, nullptr);
}

std::int32_t max_state(const ZRV2_subdiagram_c_record* record) {
  return record != nullptr ? record->highest_state() : 0;
}

// ---- size of the group ----

namespace {

constexpr double kInverseTwoPi = 0.15915494309189535;
constexpr double kDefaultSizeFactor = 0.36;

using zrv2_kinds::is_set_kind;

// Calls f on every member of a set node, in member-list order.
template <class F>
void for_each_member(ZRV2_g_node* set, F&& f) {
  ZRV2_node_list* const members = set->member_list();
  if (members == nullptr || members->head == nullptr) return;
  ZRV2_node* const first = members->head;
  ZRV2_node* n = first;
  do {
    // The successor is read before the call, so `f` may move the member to another list without
    // breaking the walk. The loop ends on null or on return to the head, which covers both open
    // and circular lists.
    ZRV2_node* const following = n->next;
    f(static_cast<ZRV2_g_node*>(n));
    n = following;
  } while (n != nullptr && n != first);
}

// These kinds extend the box by their own geometry and count towards the two that compute_size
// wants before it does without lines. Lines and free-form curves are left out.
bool is_bounded_kind(int kind) {
  switch (kind) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindEllipse:
    case kGKindFixedRadiusCircle:
    case kGKindCircularPattern:
    case kGKindOffsetEllipse:
      return true;
    default:
      return false;
  }
}

bool is_curve_kind(int kind) { return zrv2_kinds::is_free_form_kind(kind); }

// The help point a constraint keeps on the curve: end 1 of single-geometry data, else the one on it.
ZRV2_help_point* help_point_on_curve(ZRV2_d_node* d, ZRV2_geometry* curve) {
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  if (data == nullptr) return nullptr;
  return data->is_single_geometry() != 0 ? data->help_point_by_end(1) : data->help_point_on(curve);
}

ZRV2_solve_state* state_of(ZRV2_model_statistics* counts) { return counts != nullptr ? counts->state() : nullptr; }

}  // namespace

void ZRV2_subdiagram::add_curve_help_points_to_box(ZRV2_g_node* curve, ZRV2_flag& mark, ZRV2_box_2d& box) {
  if (curve == nullptr) return;
  ZRV2_geometry* const geometry = curve->geometry_object();
  ZRV2_solve_state* const state = state_of(counts);
  zrv2_walk::for_all_links(curve->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr) return;
    ZRV2_vector_2d p;
    // A curve contributes only the points where constraints touch it, not its full extent. A
    // constraint with a record gives its help point's position directly.
    if (zrv2_c_record_of(d) != nullptr) {
      if (ZRV2_help_point* const h = help_point_on_curve(d, geometry)) box.add_point(h->position(p, state, 1));
      return;
    }
    ZRV2_g_node* const root = curve->get_offset_root();
    // What remains is a marked constraint without a record on an offset curve. Its help parameter
    // is evaluated on the root curve, so the point added lies on the root and not on the offset.
    if (!mark.is_marked(d) || root == nullptr || root == curve || root->geometry_object() == nullptr) return;
    if (ZRV2_help_point* const h = help_point_on_curve(d, geometry)) {
      root->geometry_object()->evaluate(h->parameter(state, 1), &p, nullptr, nullptr, 1, 2);
      box.add_point(p);
    }
  });
}

void ZRV2_subdiagram::add_copy_curve_help_points_to_box(ZRV2_g_node* curve, ZRV2_flag& mark, ZRV2_box_2d& box) {
  if (curve == nullptr) return;
  ZRV2_geometry* const geometry = curve->geometry_object();
  ZRV2_solve_state* const state = state_of(counts);
  zrv2_walk::for_all_links(curve->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || !mark.is_marked(d)) return;
    ZRV2_vector_2d p;
    if (d->kind != SYMMETRY && d->kind != PATTERN) {
      if (ZRV2_help_point* const h = help_point_on_curve(d, geometry)) box.add_point(h->position(p, state, 1));
      return;
    }
    // Symmetry and pattern constraints are represented by the reference points of both star ends
    // instead of a help point. An end without geometry is left out.
    for (ZRV2_g_node* end : {d->get_star_first_end(), d->get_star_second_end()})
      if (end != nullptr && end->geometry_object() != nullptr)
        box.add_point(end->geometry_object()->reference_point(p, 1));
  });
}

void ZRV2_subdiagram::add_member_to_box(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_box_2d& box, int* bounded_count,
                                        int* curve_count) {
  if (g == nullptr) return;
  // Sets inside sets are opened depth first on a work list, each member list in its order, so a
  // nesting as deep as the host makes it costs no machine stack. A set adds nothing of its own.
  struct level {
    ZRV2_node* first;  // head of the member list
    ZRV2_node* next;   // the member to take next; null at the end of the list
  };
  ZRV2_inline_vector<level, 8> levels;
  // The counters may be null, in which case the box still grows but nothing is counted. An empty
  // set is not pushed, so every level starts with a member to take.
  const auto add_one = [&](ZRV2_g_node* m) {
    const int kind = m->kind();
    if (is_set_kind(kind)) {
      ZRV2_node_list* const members = m->member_list();
      if (members != nullptr && members->head != nullptr) levels.push_back({members->head, members->head});
    } else if (is_bounded_kind(kind)) {
      if (bounded_count != nullptr) ++*bounded_count;
      zrv2_extend_box_by_geometry(m->geometry_object(), box, 1);
    } else if (is_curve_kind(kind)) {
      if (curve_count != nullptr) ++*curve_count;
      if (m->is_copy_g_node() != 0) add_copy_curve_help_points_to_box(m, mark, box);
      else add_curve_help_points_to_box(m, mark, box);
    }
  };
  add_one(g);
  while (!levels.empty()) {
    level& l = levels.back();
    ZRV2_node* const n = l.next;
    if (n == nullptr) {
      levels.pop_back();
      continue;
    }
    // The level must be advanced before add_one runs. Opening a nested set pushes onto `levels`,
    // which can move the entries and leave the reference `l` invalid. Reaching the head again is
    // turned into null, so circular lists end as well.
    l.next = n->next != nullptr && n->next != l.first ? n->next : nullptr;
    add_one(static_cast<ZRV2_g_node*>(n));
  }
}

void ZRV2_subdiagram::compute_size() {
  ZRV2_box_2d box;
  int bounded = 0;
  has_proper_geometry = 0;
  std::uint32_t* const pool = context != nullptr ? &context->flag_pool : nullptr;
  {
    // The block limits how long the flag is held: its marks are needed only while points are
    // gathered. Without a kit context there is no flag pool and no constraint is marked.
    ZRV2_auto_reset_flag marks(pool);
    if (pool != nullptr)
      for (const auto& c : constraint_records)
        if (c != nullptr && c->node != nullptr && c->node->is_d_node()) marks.mark(c->node);
    for (const auto* list : {&primary_records, &secondary_records})
      for (const auto& r : *list) {
        ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
        if (g == nullptr) continue;
        const int kind = g->kind();
        // Bounded members of a set count one by one, so a set holding two points is enough to keep
        // lines out of the box. The set itself adds nothing.
        if (is_set_kind(kind))
          for_each_member(g, [&](ZRV2_g_node* m) { add_member_to_box(m, marks, box, &bounded, nullptr); });
        if (is_bounded_kind(kind)) {
          ++bounded;
          zrv2_extend_box_by_geometry(g->geometry_object(), box, 1);
        } else if (is_curve_kind(kind)) {
          if (g->is_copy_g_node() != 0) add_copy_curve_help_points_to_box(g, marks, box);
          else add_curve_help_points_to_box(g, marks, box);
        }
        if (!zrv2_is_internal_kind(kind)) has_proper_geometry = 1;
      }
    // Fewer than two bounded geometries can't give the group a reliable extent, so lines join in:
    // first each line by itself, then the crossings of neighbouring lines. Free-form curves don't
    // raise `bounded`, even though their help points are already in the box.
    if (has_proper_geometry != 0 && bounded < 2) {
      for (const auto* list : {&primary_records, &secondary_records})
        for (const auto& r : *list)
          if (r != nullptr && r->g_node != nullptr && r->g_node->kind() == kGKindLine)
            zrv2_extend_box_by_geometry(r->g_node->geometry_object(), box, 1);
      // Neighbours in the order: secondary last .. first, then primary first .. last.
      const std::size_t secondaries = secondary_records.size();
      // With secondaries S0, S1 and primaries P0, P1, P2 the sequence is S1, S0, P0, P1, P2. Index
      // 1 gives secondary_records[2 - 1 - 1] = S0, and index 2 gives primary_records[0].
      const auto in_sequence = [&](std::size_t i) -> ZRV2_g_node* {
        const auto& r = i < secondaries ? secondary_records[secondaries - 1 - i] : primary_records[i - secondaries];
        return r != nullptr ? r->g_node : nullptr;
      };
      const std::size_t length = secondaries + primary_records.size();
      // Only direct neighbours are intersected, so the work grows linearly with the group and the
      // result depends on record order. Starting at 1 means that a sequence of no or one record
      // makes no pair. Pairs for which no intersection is reported add nothing.
      for (std::size_t i = 1; i < length; ++i) {
        ZRV2_g_node* const a = in_sequence(i - 1);
        ZRV2_g_node* const b = in_sequence(i);
        if (a == nullptr || b == nullptr || a->kind() != kGKindLine || b->kind() != kGKindLine) continue;
        ZRV2_geometry* const ga = a->geometry_object();
        ZRV2_vector_2d p;
        if (ga != nullptr && b->geometry_object() != nullptr && ga->intersect_reference_lines(b->geometry_object(), &p))
          box.add_point(p);
      }
    } else if (has_proper_geometry == 0) {
      // A group of internal kinds only has no real geometry to measure, so its variables give the
      // box instead.
      for (const auto* list : {&primary_records, &secondary_records})
        for (const auto& r : *list)
          if (r != nullptr && r->g_node != nullptr && r->g_node->is_variable() != nullptr)
            zrv2_extend_box_by_geometry(r->g_node->geometry, box, 1);
    }
  }
  const double linear = zrv2_linear_resolution(context);
  const double angular = zrv2_angular_resolution(context);
  // This size stands when no box could be formed. With a linear resolution of 1e-8 and an angular
  // one of 1e-11 it is 0.36 * 1e-8 / 1e-11 = 360; an angular resolution of 0 gives 1.
  const double fallback = angular > 0.0 ? kDefaultSizeFactor * linear / angular : 1.0;
  size = tolerance_size = box_size = fallback;
  largest_dimension_value = 0.0;
  centre[0] = centre[1] = 0.0;
  if (box.valid != 0) {
    ZRV2_solve_state* const state = state_of(counts);
    const double relative = zrv2_relative_tolerance(context);
    const double cap = 0.2 * zrv2_size_tolerance(state) / relative;
    const double extent = box.extent();
    // A valid box can still have no usable extent, for example when it holds a single point. The
    // fallback size then stays, limited to `cap`. Only `size` is limited here; `box_size` keeps
    // the fallback.
    if (extent > linear) {
      size = box_size = extent;
    } else if (size > cap) {
      size = cap;
    }
    ZRV2_vector_2d c;
    box.centre(c);
    centre[0] = c.x;
    centre[1] = c.y;
    // The origin is added only after the size and centre have been read, so it affects neither. It
    // serves `tolerance_size`, which thereby grows for a small group that lies far from the
    // origin.
    box.add_point(ZRV2_vector_2d(0.0, 0.0));
    const double with_origin = box.extent();
    if (with_origin > linear) {
      tolerance_size = with_origin;
    } else if (tolerance_size > cap) {
      tolerance_size = cap;
    }
  }
  // This runs whether or not a box was found, so the solve state always matches the final `size`.
  write_size_settings();
}

void ZRV2_subdiagram::write_size_settings() {
  ZRV2_solve_state* const state = state_of(counts);
  if (state == nullptr) return;
  // A full turn times this scale equals the group's size, which lets angles be compared with
  // lengths. For a size of 100 the angle scale is about 15.9, the squared size tolerance is 0.01 *
  // 100 * 100 = 100, a tenth of the size squared, and both scale values are 100.
  state->angle_scale = size * kInverseTwoPi;
  state->squared_size_tolerance = 0.01 * size * size;
  state->scale_values[0] = size;
  state->scale_values[1] = size;
}
