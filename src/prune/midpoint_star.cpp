/*
 * Turns a midpoint constraint into a star node with three spokes and takes such a star apart
 * again. Building attaches one spoke to each end and one to the midpoint, then deactivates the
 * constraint's own links so that the spokes act in its place. Constraint and star refer to each
 * other, and a null star pointer on the constraint means that no star stands for it. Dissolving
 * clears that pointer but does not reactivate the links. The query functions read the ends through
 * the spokes, in the fixed order first end, second end, midpoint.
 */
#include "prune/midpoint_star.h"

#include "debug/foa_factory.h"
#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_status.h"
#include "nodes/rigid_membership.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

// ---- the MIDPOINT constraint ----

ZRV2_midpoint_d_node::ZRV2_midpoint_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second,
                                           ZRV2_g_node* midpoint_, ZRV2_node_list* list, void* application_pointer,
                                           int creation_flag)
    : ZRV2_d_node(holder, first, second, list, MIDPOINT, application_pointer, creation_flag), midpoint(midpoint_) {}

ZRV2_midpoint_d_node::~ZRV2_midpoint_d_node() = default;

void ZRV2_midpoint_d_node::erase() {
  // The base class is given just the two ends, so the link from the midpoint node must be removed
  // here, before the base part is erased.
  if (midpoint != nullptr) midpoint->remove_dependent_constraint(this);
  ZRV2_d_node::erase();
}

// Once a symmetry has replaced the star, its status is folded into the constraint's own. The
// symmetry takes precedence, and the axis coincidence is used only when the symmetry is
// D_BETWEEN_FIXED. A missing coincidence counts as D_BETWEEN_FIXED, and if both have that value
// the base result stands.
int ZRV2_midpoint_d_node::combined_public_status(int value) {
  const int result = ZRV2_d_node::combined_public_status(value);
  if (replacing_symmetry == nullptr) return result;
  const int symmetry = replacing_symmetry->public_status;
  const int axis = axis_coincidence != nullptr ? axis_coincidence->public_status : D_BETWEEN_FIXED;
  if (symmetry == D_BETWEEN_FIXED && axis == D_BETWEEN_FIXED) return result;
  return zrv2_combine_public_status(result, symmetry != D_BETWEEN_FIXED ? symmetry : axis);
}

// Forgets the star and its replacements before the ends are attached again. Nothing is erased
// here, so whoever calls this must deal with those objects separately.
void ZRV2_midpoint_d_node::reattach_ends() {
  star = nullptr;
  replacing_symmetry = nullptr;
  axis_coincidence = nullptr;
  ZRV2_d_node::reattach_ends();
}

bool ZRV2_midpoint_d_node::is_between_rigid() {
  // Each end falls back to the stored end pointer when the end node lookup gives null.
  ZRV2_g_node* const a = first_end_node() != nullptr ? first_end_node() : first_end;
  ZRV2_g_node* const b = second_end_node() != nullptr ? second_end_node() : second_end;
  return zrv2_three_held_rigid(a, b, midpoint);
}

void ZRV2_midpoint_d_node::replace_end(ZRV2_g_node* old_end, ZRV2_g_node* new_end) {
  // The midpoint is unknown to the base class and is replaced here. The base call follows in any
  // case, because the old node may also be one of the ends.
  if (midpoint == old_end) midpoint = new_end;
  ZRV2_d_node::replace_end(old_end, new_end);
}

ZRV2_midpoint_d_node* zrv2_as_midpoint(ZRV2_d_node* d) {
  // The kind is compared first, so the cast is tried only on MIDPOINT constraints. A null argument
  // gives null.
  return d != nullptr && d->kind == MIDPOINT ? dynamic_cast<ZRV2_midpoint_d_node*>(d) : nullptr;
}

// ---- the star ----

ZRV2_midpt_star::ZRV2_midpt_star(ZRV2_midpoint_d_node* constraint, ZRV2_node_list* list, ZRV2_idimension_system* system,
                                 ZRV2_manager_globals* context)
    : ZRV2_star_node(list, system, context, 1), constraint_(constraint) {}

ZRV2_midpt_star::~ZRV2_midpt_star() = default;

int ZRV2_midpt_star::resolve(ZRV2_node_list* resolved, ZRV2_node_list* unknown, ZRV2_node_list*) {
  return zrv2_resolve_without_placement(this, resolved, unknown);
}

ZRV2_midpt_star* zrv2_as_midpoint_star(ZRV2_g_node* g) {
  // The cast is unchecked, so is_midpoint_star() must answer nonzero for this class alone.
  return g != nullptr && g->is_midpoint_star() != 0 ? static_cast<ZRV2_midpt_star*>(g) : nullptr;
}

// ---- the spokes ----

ZRV2_midstar_d_node::ZRV2_midstar_d_node(int kind_, ZRV2_g_node* outer, ZRV2_g_node* star_node, ZRV2_node_list* list)
    : ZRV2_star_d_node(kind_, outer, star_node, list) {}

ZRV2_midstar_d_node::~ZRV2_midstar_d_node() = default;

int ZRV2_midstar_d_node::create_foa_data(ZRV2_foa_data* data, ZRV2_g_node*) {
  return zrv2_foa_make_star_record(this, data, 1);
}

// The target of an end spoke is the distance from the midpoint's reference point to the opposite
// end, which makes the two halves equal. With ends (0, 0) and (10, 0) and the midpoint at (4, 0),
// the spoke of the first end gets 6. The centre spoke, and an end spoke with geometry missing, get
// 0. Either output may be null.
int ZRV2_midstar_d_node::target_value(int* out_kind, double* out_value) {
  if (out_kind != nullptr) *out_kind = kind;
  double value = 0.0;
  if (kind == MIDSTAR_END) {
    ZRV2_g_node* const other = get_star_other_end(outer_geometry());
    ZRV2_g_node* const centre = get_star_third_end();
    ZRV2_geometry* const m = centre != nullptr ? centre->geometry_object() : nullptr;
    ZRV2_geometry* const o = other != nullptr ? other->geometry_object() : nullptr;
    if (m != nullptr && o != nullptr) {
      ZRV2_vector_2d p;
      m->reference_point(p, 1);
      value = zrv2_distance_point_to_geometry(p, o);
    }
  }
  if (out_value != nullptr) *out_value = value;
  return 1;
}

// A spoke takes its dimension data from the constraint its star was built for, and gives null if
// the star or that constraint is missing.
ZRV2_dimension_data* ZRV2_midstar_d_node::get_dimension_data_5() {
  ZRV2_star_node* const s = star();
  ZRV2_d_node* const source = s != nullptr ? s->source_constraint() : nullptr;
  return source != nullptr ? source->dimension_data() : nullptr;
}

// ---- building and dissolving ----

void zrv2_build_midpoint_star(ZRV2_midpoint_d_node* constraint, ZRV2_node_list* g_list, ZRV2_node_list* d_list) {
  // A constraint that already has a star is left alone, so a repeated call does not build a second
  // one.
  if (constraint == nullptr || g_list == nullptr || d_list == nullptr || constraint->star != nullptr) return;
  ZRV2_g_node* const e1 = constraint->first_end_node();
  ZRV2_g_node* const e2 = constraint->second_end_node();
  ZRV2_g_node* const m = constraint->midpoint;
  if (e1 == nullptr || e2 == nullptr || m == nullptr) return;
  ZRV2_idimension_system* const system = e1->dimension_system();
  // 1. The star.
  auto* const s = new ZRV2_midpt_star(constraint, g_list, system, e1->context);
  // Dissolving decrements the star counter through this pointer, so a star without global data
  // takes that of the first end.
  if (s->global_data == nullptr) s->global_data = e1->global_data;
  constraint->star = s;
  s->reset_for_evaluation(0);
  // 2. The spokes, in the star's order.
  auto* const first = new ZRV2_midstar_d_node(MIDSTAR_END, e1, s, d_list);
  auto* const second = new ZRV2_midstar_d_node(MIDSTAR_END, e2, s, d_list);
  auto* const third = new ZRV2_midstar_d_node(MIDSTAR_CEN, m, s, d_list);
  // The order matters: zrv2_midpoint_star_end reads index 0 and 1 as the ends and 2 as the
  // midpoint.
  s->set_spokes(first, second, third);
  first->reset_for_evaluation(0);
  second->reset_for_evaluation(0);
  third->reset_for_evaluation(0);
  // 3. Only the spokes count from now on.
  constraint->deactivate_ends();
  constraint->set_status(REDUNDANT, 0);
}

int zrv2_build_midpoint_stars(ZRV2_idimension_system* system) {
  if (system == nullptr || system->d_list.head == nullptr) return 0;
  // Collected first: building moves nothing in the list, but erasures by a caller must not matter.
  ZRV2_stack<ZRV2_midpoint_d_node> found;
  ZRV2_node* node = system->d_list.head;
  do {
    ZRV2_midpoint_d_node* const m = zrv2_as_midpoint(node->as_d_node());
    // Building deactivates the constraint's links, so constraints already turned into stars are
    // not collected again by a later call.
    if (m != nullptr && m->first_link() != nullptr && m->first_link()->is_active()) found.push(m);
    node = node->next;
  } while (node != system->d_list.head);
  int built = 0;
  // Index 0 is the newest entry, so counting down builds the stars in the order of the constraint
  // list.
  for (std::size_t i = found.count(); i-- > 0;) {
    zrv2_build_midpoint_star(found.at(i), &system->unknown_list, system->kit_made_list);
    built = 1;
  }
  return built;
}

void zrv2_dissolve_midpoint_star(ZRV2_midpt_star* star) {
  if (star == nullptr) return;
  if (star->global_data != nullptr) --star->global_data->midpoint_stars;
  // Read before the star is erased, because its back pointer must still be cleared at the end.
  ZRV2_midpoint_d_node* const constraint = star->midpoint_constraint();
  for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke})
    if (spoke != nullptr) spoke->erase();
  // The spokes are gone by now; clearing the pointers keeps star->erase() from reaching them.
  star->first_spoke = star->second_spoke = star->third_spoke = nullptr;
  star->erase();
  if (constraint != nullptr) constraint->star = nullptr;
}

// Each spoke is checked before its end is asked for, so a star with missing spokes gives null for
// those ends. Any index other than 0 or 1 means the midpoint.
ZRV2_g_node* zrv2_midpoint_star_end(ZRV2_midpt_star* star, int index) {
  if (star == nullptr) return nullptr;
  switch (index) {
    case 0:
      return star->first_spoke != nullptr ? star->first_end() : nullptr;
    case 1:
      return star->second_spoke != nullptr ? star->second_end() : nullptr;
    default:
      return star->third_spoke != nullptr ? star->third_end() : nullptr;
  }
}

// Looks among the lines coincident with M for one that is coincident with both ends too, and takes
// the first. Stars between lines give 0. The output is written only on success.
int zrv2_star_common_line(ZRV2_midpt_star* star, ZRV2_g_node** out) {
  ZRV2_g_node* const e1 = zrv2_midpoint_star_end(star, 0);
  ZRV2_g_node* const e2 = zrv2_midpoint_star_end(star, 1);
  ZRV2_g_node* const m = zrv2_midpoint_star_end(star, 2);
  if (e1 == nullptr || e2 == nullptr || m == nullptr || e1->kind() == kGKindLine) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  m->collect_constraints_of_kind(COINCIDENT, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const line = far_node(links.at(i));
    if (line == nullptr || line->kind() != kGKindLine) continue;
    if (line->find_coincident_constraint(e1, nullptr, nullptr) == 0) continue;
    if (line->find_coincident_constraint(e2, nullptr, nullptr) == 0) continue;
    if (out != nullptr) *out = line;
    return 1;
  }
  return 0;
}

// Compares the ends of two stars between lines in both orders, so (A, B) matches (B, A). A first
// star whose first end is not a line gives 0.
int zrv2_same_line_star_ends(ZRV2_midpt_star* a, ZRV2_midpt_star* b) {
  ZRV2_g_node* const a1 = zrv2_midpoint_star_end(a, 0);
  ZRV2_g_node* const a2 = zrv2_midpoint_star_end(a, 1);
  ZRV2_g_node* const b1 = zrv2_midpoint_star_end(b, 0);
  ZRV2_g_node* const b2 = zrv2_midpoint_star_end(b, 1);
  if (a1 == nullptr || a2 == nullptr || b1 == nullptr || b2 == nullptr || a1->kind() != kGKindLine) return 0;
  if (a1->same_defining_class(b1) != 0 && a2->same_defining_class(b2) != 0) return 1;
  return a1->same_defining_class(b2) != 0 && a2->same_defining_class(b1) != 0 ? 1 : 0;
}

// Splits four links into two pairs of equal group size. For sizes 3, 5, 3, 5 the first link pairs
// with the third, the second and fourth remain with 5 each, and the result is 1. For 3, 3, 5, 4
// the outputs are filled in but the result is 0, so callers must test it before using them.
int zrv2_match_star_spokes(ZRV2_h_node* a, ZRV2_h_node* b, ZRV2_h_node* c, ZRV2_h_node* d, ZRV2_h_node** out_first,
                           ZRV2_h_node** out_match, ZRV2_h_node** out_rest_1, ZRV2_h_node** out_rest_2) {
  ZRV2_h_node* const links[4] = {a, b, c, d};
  for (ZRV2_h_node* link : links) {
    ZRV2_d_node* const k = constraint_of(link);
    if (k == nullptr || k->get_equal_group_node() == nullptr) return 0;
  }
  const int size = constraint_of(a)->equal_group_size();
  // Stopping at the first partner loses nothing: if another link had the same size, choosing it
  // would leave a rest that matches in exactly the same cases.
  for (int j = 1; j < 4; ++j) {
    if (constraint_of(links[j])->equal_group_size() != size) continue;
    // The two links left over, in their original order: j = 1 leaves 2 and 3, j = 2 leaves 1 and
    // 3, j = 3 leaves 1 and 2.
    ZRV2_h_node* const rest_1 = links[j == 1 ? 2 : 1];
    ZRV2_h_node* const rest_2 = links[j == 3 ? 2 : 3];
    if (out_first != nullptr) *out_first = a;
    if (out_match != nullptr) *out_match = links[j];
    if (out_rest_1 != nullptr) *out_rest_1 = rest_1;
    if (out_rest_2 != nullptr) *out_rest_2 = rest_2;
    return constraint_of(rest_1)->equal_group_size() == constraint_of(rest_2)->equal_group_size() ? 1 : 0;
  }
  return 0;
}

// Finds the first star on the stack that joins a and b in either order and whose three points
// share a line. A star with the right ends but no common line is passed over. The outputs are
// optional and are written only when the result is 1.
int zrv2_find_star_on_ends(ZRV2_stack<ZRV2_d_node>& midpoints, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node** line,
                           ZRV2_g_node** centre) {
  for (std::size_t i = 0; i < midpoints.count(); ++i) {
    ZRV2_midpoint_d_node* const m = zrv2_as_midpoint(midpoints.at(i));
    ZRV2_midpt_star* const s = m != nullptr ? m->star : nullptr;
    if (s == nullptr) continue;
    ZRV2_g_node* const e1 = zrv2_midpoint_star_end(s, 0);
    ZRV2_g_node* const e2 = zrv2_midpoint_star_end(s, 1);
    const bool ends = (same_identity_class(e1, a) && same_identity_class(e2, b)) ||
                      (same_identity_class(e1, b) && same_identity_class(e2, a));
    ZRV2_g_node* l = nullptr;
    if (!ends || zrv2_star_common_line(s, &l) == 0) continue;
    if (line != nullptr) *line = l;
    if (centre != nullptr) *centre = zrv2_midpoint_star_end(s, 2);
    return 1;
  }
  return 0;
}
