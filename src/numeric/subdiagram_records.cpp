// Record queries of a subdiagram and the status services the group nodes ask of it.

#include <algorithm>

#include "evaluate/dimension_system.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/r_node.h"
#include "resolve/method_choice.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "foundation/containers/inline_vector.h"
#include "nodes/p_node.h"
#include "numeric/matrix_row.h"

// The index is a zero-based place in the list. An index outside it and an empty slot both answer
// null, so loops such as the one in set_member_statuses need one null test and no range check of
// their own.
ZRV2_g_node* ZRV2_subdiagram::primary_node(int index) {
  if (index < 0 || index >= static_cast<int>(primary_records.size())) return nullptr;
  const auto& r = primary_records[static_cast<std::size_t>(index)];
  return r != nullptr ? r->g_node : nullptr;
}

ZRV2_g_node* ZRV2_subdiagram::secondary_node(int index) {
  if (index < 0 || index >= static_cast<int>(secondary_records.size())) return nullptr;
  const auto& r = secondary_records[static_cast<std::size_t>(index)];
  return r != nullptr ? r->g_node : nullptr;
}

ZRV2_v_node* ZRV2_subdiagram::constraint_node(int index) {
  if (index < 0 || index >= static_cast<int>(constraint_records.size())) return nullptr;
  const auto& c = constraint_records[static_cast<std::size_t>(index)];
  return c != nullptr ? c->node : nullptr;
}

int ZRV2_subdiagram::contains_g_node(ZRV2_g_node* g, int search_secondary, int search_primary) {
  if (g == nullptr) return 0;
  // The build's link usually answers at once: the linked record holds g and sits at its code's
  // place in the list searched. The walks below stay for records placed by hand and for misses.
  if (const auto it = record_links.find(g); it != record_links.end()) {
    const ZRV2_subdiagram_g_record* const r = it->second;
    // The sign of own_code tells which list the record belongs to: positive for primary, negative
    // for secondary. Looking the code up again rejects a link that no longer matches its place. A
    // link that fails here proves nothing, so control falls through to the walks: with code -3 and
    // search_secondary 0, the primary list is still searched.
    if (r != nullptr && r->g_node == g && r->own_code != 0 && record_by_code(r->own_code) == r &&
        (r->own_code > 0 ? search_primary : search_secondary) != 0)
      return 1;
  }
  if (search_primary != 0)
    for (const auto& r : primary_records)
      if (r != nullptr && r->g_node == g) return 1;
  if (search_secondary != 0)
    for (const auto& r : secondary_records)
      if (r != nullptr && r->g_node == g) return 1;
  return 0;
}

// A constraint counts as contained when it has a record itself or when it is the equal-derivative
// partner of a recorded one, so a true answer does not mean that a record for this very node
// exists.
int ZRV2_subdiagram::contains_d_node(ZRV2_d_node* node) {
  if (node == nullptr) return 0;
  for (const auto& c : constraint_records) {
    ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
    if (v == nullptr) continue;
    if (v == static_cast<ZRV2_v_node*>(node)) return 1;
    ZRV2_d_node* const d = v->is_d_node() ? v->to_d_node() : nullptr;
    ZRV2_d_node* const equal = d != nullptr ? d->as_equal_der_d_node() : nullptr;
    if (equal != nullptr && equal->equal_derivative_partner() == static_cast<ZRV2_v_node*>(node)) return 1;
  }
  return 0;
}

// Writes the status straight to the recorded geometries and constraints. Unlike set_node_status it
// does not pass it on to set members or to open r_nodes.
void ZRV2_subdiagram::set_member_statuses(int status) {
  for (int i = 0, n = primary_count(); i < n; ++i)
    if (ZRV2_g_node* const g = primary_node(i)) g->set_status(status, 0);
  for (int i = 0, n = secondary_count(); i < n; ++i)
    if (ZRV2_g_node* const g = secondary_node(i)) g->set_status(status, 0);
  for (int i = 0, n = constraint_count(); i < n; ++i)
    if (ZRV2_v_node* const v = constraint_node(i)) v->set_status(status, 0);
}

void ZRV2_subdiagram::mark_members_not_changed() { set_member_statuses(NOT_CHANGED); }

// The statuses are written before the list is tested, so a null list still resets the members and
// merely leaves them where they are.
void ZRV2_subdiagram::retire_members(ZRV2_node_list* list) {
  mark_members_not_changed();
  if (list == nullptr) return;
  for (int i = 0, n = primary_count(); i < n; ++i)
    if (ZRV2_g_node* const g = primary_node(i)) g->move_to_list(list, nullptr);
  for (int i = 0, n = secondary_count(); i < n; ++i) {
    ZRV2_g_node* const g = secondary_node(i);
    // Primary geometries move unconditionally, but a secondary one that is fixed or frozen stays
    // in its present list.
    if (g != nullptr && g->is_fixed_or_frozen() == 0) g->move_to_list(list, nullptr);
  }
}

// ---- node states ----

namespace {

// Calls f on each open r_node attached to the node (the active links at the head of its list).
template <class F>
void for_open_r_nodes(ZRV2_g_node* g, F&& f) {
  zrv2_walk::for_active_links<ZRV2_ap_node>(g->r_links, [&](ZRV2_ap_node* link) {
    if (ZRV2_v_node* const r = link->node()) f(r);
  });
}

// The class number a g_node carries for a relation (1 location, 2 identity, 3 direction, 4 radius,
// 6 minor radius); 0 for none.
std::int32_t relation_class(const ZRV2_g_node* g, int relation) {
  switch (relation) {
    case 1:
      return g->location_class;
    case 2:
      return g->identity_class;
    case 3:
      return g->direction_class;
    // Relation 5 reads the same class as relation 4. A relation without a case gives 0, which
    // spread_over_definition takes as nothing to walk.
    case 4:
    case 5:
      return g->radius_class;
    case 6:
      return g->minor_radius_class;
    default:
      return 0;
  }
}

// Each active equation index of the row that the rank marks call dependent.
bool row_has_dependent_equation(ZRV2_matrix_row* row, const std::vector<std::int32_t>& marks) {
  // A mark of 0 means dependent, and an index that is negative or beyond the marks is passed over.
  // With marks {1, 0, 1} and a row holding equations 0 and 1, the second lookup finds 0 and the
  // whole row counts as dependent.
  for (int i = 0; i < row->equation_count; ++i) {
    const std::int32_t k = row->equation_index(i);
    if (k >= 0 && static_cast<std::size_t>(k) < marks.size() && marks[static_cast<std::size_t>(k)] == 0) return true;
  }
  return false;
}

// The free-variable re-queue of a value node, onto `list` rather than the system's unknown list (a
// null list keeps the node's own choice). Only an open equality group and a renormalised radius
// freedom re-queue anything from a node without variable link; the other kinds keep their slot.
void requeue_variable_if_free_on(ZRV2_v_node* v, ZRV2_node_list* list) {
  if (list != nullptr) {
    if (ZRV2_d_node* const d = v->to_d_node(); d != nullptr && d->as_equal_d_node() != nullptr) {
      ZRV2_equal_size* const group = static_cast<ZRV2_equal_d_node*>(d->as_equal_d_node())->group();
      // The return below is taken even when the group is missing or already resolved, so such a
      // node does not fall back to its own re-queue choice.
      if (group != nullptr && group->status != RESOLVED) group->requeue_members(list);
      return;
    }
    if (ZRV2_r_node* const r = v->to_r_node(); r != nullptr && r->is_renormalise() != 0) {
      auto* const renormalise = static_cast<ZRV2_renormalise_r_node*>(r);
      if (ZRV2_radius_freedom* const freedom = renormalise->freedom()) freedom->requeue_from(renormalise, list);
      return;
    }
  }
  v->requeue_variable_if_free();
}

}  // namespace

// Carries the status from the geometry to its set members and its open r_nodes. Null is accepted,
// which lets mark_over_defined pass on a record without a geometry untested.
void ZRV2_subdiagram::set_node_status(ZRV2_g_node* g, int status) {
  if (g == nullptr) return;
  g->set_status(status, 1);
  g->set_members_status(status);
  for_open_r_nodes(g, [status](ZRV2_v_node* r) { r->set_status(status, 1); });
}

void ZRV2_subdiagram::mark_non_algebraic(ZRV2_node_list* g_list, ZRV2_node_list* d_list) {
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr) continue;
    set_node_status(g, NON_ALGEBRAIC);
    if (g_list != nullptr) g->move_to_list(g_list, nullptr);
  }
  // Releasing and re-queuing are two separate passes: by the time the first variable is re-queued,
  // all recorded constraints have their new status. In a single loop, an early re-queue would meet
  // later constraints still in their old state.
  for (const auto& c : constraint_records)
    if (c != nullptr && c->node != nullptr) c->node->set_status_and_release();
  for (const auto& c : constraint_records)
    if (c != nullptr && c->node != nullptr) requeue_variable_if_free_on(c->node, d_list);
}

void ZRV2_subdiagram::mark_nodes(ZRV2_flag& mark, int secondary, int primary, int with_links) {
  auto mark_one = [&](ZRV2_g_node* g) {
    if (g == nullptr) return;
    mark.mark(g);
    // All end links are marked, inactive ones included. The marks belong to the caller's flag, and
    // nothing here clears them.
    if (with_links != 0) zrv2_walk::for_all_links(g->end_links, [&mark](ZRV2_h_node* link) { mark.mark(link); });
  };
  if (secondary != 0)
    for (const auto& r : secondary_records) mark_one(r != nullptr ? r->g_node : nullptr);
  if (primary != 0)
    for (const auto& r : primary_records) mark_one(r != nullptr ? r->g_node : nullptr);
}

void ZRV2_subdiagram::mark_constraints(ZRV2_flag& mark) {
  for (const auto& c : constraint_records)
    if (c != nullptr && c->node != nullptr) mark.mark(c->node);
}

// The request is only raised here and not lowered, so a value set earlier survives when no minimum
// constraint is found.
void ZRV2_subdiagram::note_minimum_constraints() {
  for (const auto& c : constraint_records) {
    ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
    ZRV2_d_node* const d = v != nullptr && v->is_d_node() ? v->to_d_node() : nullptr;
    if (d != nullptr && d->is_minimum_d_node() != 0) minimise_requested = 1;
  }
}

// Turns the rank marks in dependent_flags into node statuses, so those marks must be filled
// beforehand. The reset to NOT_CHANGED has to come first, since it would otherwise overwrite what
// mark_nodes_solved leaves on the nodes. Rows without an active equation are passed over.
void ZRV2_subdiagram::mark_over_defined(int spread) {
  for (const auto& r : primary_records) set_node_status(r != nullptr ? r->g_node : nullptr, NOT_CHANGED);
  for (const auto& c : constraint_records)
    if (c != nullptr && c->node != nullptr) c->node->set_status(NOT_CHANGED, 0);
  rows.for_each([this](ZRV2_matrix_row* row) {
    if (row->active_equation_count() > 0 && row_has_dependent_equation(row, dependent_flags)) row->mark_nodes_solved();
  });
  inequalities.for_each([this](ZRV2_matrix_row* row) {
    // An inequality is judged by its first equation index alone, and -1 means that it has no
    // number to look up.
    const std::int32_t k = row->first_equation_index();
    if (k != -1 && k >= 0 && static_cast<std::size_t>(k) < dependent_flags.size() &&
        dependent_flags[static_cast<std::size_t>(k)] == 0)
      row->mark_nodes_solved();
  });
  if (spread != 0) spread_over_definition_all();
}

// Passes 0 for the spread, so the marking stops at the rows with dependent equations and does not
// walk along relation constraints.
void ZRV2_subdiagram::release_and_mark_over_defined(ZRV2_node_list* list) {
  return_nodes_to(list);
  mark_over_defined(0);
}

void ZRV2_subdiagram::set_statuses(int status, ZRV2_node_list* list) {
  // Constraints get the status capped at RESOLVED, while geometries and help points get it
  // unchanged. A status below RESOLVED is therefore the same for both.
  const int c = status < RESOLVED ? status : RESOLVED;
  const bool plain = status == 6 || status == 7 || status == 8;
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr) continue;
    set_node_status(g, status);
    // set_node_status has just given the uncapped status to all open r_nodes. This pass brings the
    // renormalising ones back to the capped value, except for statuses 6, 7 and 8, where they keep
    // the full one.
    if (!plain)
      for_open_r_nodes(g, [c](ZRV2_v_node* rn) {
        if (rn->is_renormalise() != 0) rn->set_status(c, 1);
      });
  }
  for (const auto& record : constraint_records) {
    ZRV2_v_node* const v = record != nullptr ? record->node : nullptr;
    if (v == nullptr) continue;
    v->set_status(c, 0);
    ZRV2_d_node* const d = v->is_d_node() ? v->to_d_node() : nullptr;
    if (d == nullptr || (d->d_flags & ZRV2_d_node::kHasHelpParameters) == 0) continue;
    for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()})
      if (contains_g_node(end, 1, 1) != 0) set_help_point_status(end, status);
  }
  if (list != nullptr) return_nodes_to(list);
}

// Looks through all recorded constraints that end at g, not just the one that led set_statuses
// here, and sets the status on the p_node found for each pair of geometry and constraint.
void ZRV2_subdiagram::set_help_point_status(ZRV2_g_node* g, int status) {
  if (g == nullptr) return;
  for (const auto& record : constraint_records) {
    ZRV2_v_node* const v = record != nullptr ? record->node : nullptr;
    ZRV2_d_node* const d = v != nullptr && v->is_d_node() ? v->to_d_node() : nullptr;
    if (d == nullptr || (d->first_end_node() != g && d->second_end_node() != g)) continue;
    if (ZRV2_p_node* const p = zrv2_find_p_node(g, d)) p->set_status(status, 0);
  }
}

void ZRV2_subdiagram::spread_over_definition_all() {
  spread_over_definition(1);
  spread_over_definition(3);
}

// Flag a gathers the geometries walked from all starts, so a later start inside a walked group is
// skipped. Flag b holds the current walk alone and must be empty again before the next one. A
// start needs a solving node that is OVER_DEF and a positive class number for the relation.
void ZRV2_subdiagram::spread_over_definition(int relation) {
  if (context == nullptr) return;
  ZRV2_auto_reset_flag a(&context->flag_pool);
  ZRV2_auto_flag b(&context->flag_pool);
  ZRV2_stack<ZRV2_node> visited;
  ZRV2_stack<ZRV2_node> path;
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr) continue;
    ZRV2_g_node* const s = solving_node(g);
    if (s == nullptr || s->status != OVER_DEF || a.is_marked(g) || relation_class(g, relation) <= 0) continue;
    spread_from(g, &path, relation, a, b, visited);
    // Back again with the marks exchanged: clears B along the same walk.
    spread_from(g, nullptr, relation, b, a, visited);
  }
}

namespace {

// One geometry of the over-definition walk: where it stands among its end links, then among the
// records identical to its own.
struct spread_frame {
  ZRV2_g_node* g = nullptr;
  bool on_path = false;  // reached over a constraint pushed on the path
  int stage = 0;         // 0 end links, 1 identity continuation, 2 records identical to its own, 3 done
  // Place where the scan of primary_records resumes when this frame is on top again, so a frame
  // does not offer the same record twice.
  std::size_t next_record = 0;
  zrv2_walk::all_link_cursor<ZRV2_h_node_list> links;
};

}  // namespace

// The walk keeps its levels on a work list: a chain of relation constraints is as long as a host
// makes it. Geometries are entered in the order of a depth-first walk (each link's far geometry walked
// whole before the next link), the path holding the constraints from the start down to the current one.
void ZRV2_subdiagram::spread_from(ZRV2_g_node* start, ZRV2_stack<ZRV2_node>* path, int relation, ZRV2_flag& mark_a,
                                  ZRV2_flag& mark_b, ZRV2_stack<ZRV2_node>& visited) {
  if (start == nullptr) return;
  // A null path selects the backward walk. Forward, mark_a means already seen and both flags are
  // set; backward, mark_a is the flag being cleared, and neither mark_b nor visited is touched.
  const bool forward = path != nullptr;
  ZRV2_inline_vector<spread_frame> stack;
  // Enters a geometry: false when it was walked before (forward) or not on this walk (backward).
  auto enter = [&](ZRV2_g_node* g, bool on_path) {
    if (g == nullptr) return false;
    if (forward) {
      if (mark_a.is_marked(g)) return false;
      mark_a.mark(g);
      mark_b.mark(g);
      visited.push(g);
    } else {
      if (!mark_a.is_marked(g)) return false;
      mark_a.clear_mark(g);
    }
    spread_frame frame;
    frame.g = g;
    frame.on_path = on_path;
    frame.links = zrv2_walk::all_link_cursor<ZRV2_h_node_list>(g->end_links);
    stack.push_back(frame);
    return true;
  };
  enter(start, false);
  while (!stack.empty()) {
    // This reference is good only until enter adds a frame, because growing the stack may move the
    // frames. That is why g is copied, why stage and next_record are advanced before enter is
    // called, and why the loop restarts after each call.
    spread_frame& f = stack.back();
    ZRV2_g_node* const g = f.g;
    if (f.stage == 0) {
      ZRV2_h_node* const link = f.links.next();
      if (link == nullptr) {
        f.stage = 1;
        continue;
      }
      if (!link->is_active()) continue;
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || !zrv2_has_relation_bit(d, relation) || linked_c_record(d) == nullptr) continue;
      ZRV2_g_node* const h = zrv2_walk::far_node(link);
      // One test serves both directions: forward it skips geometries already marked, backward it
      // skips those not marked or already cleared.
      if (h == nullptr || mark_a.is_marked(h) == forward) continue;
      if (!forward) {
        enter(h, false);
        continue;
      }
      path->push(d);
      ZRV2_g_node* const sh = solving_node(h);
      // Reaching an over-defined geometry makes the whole path over-defined. Take A and C
      // over-defined and joined through B by d1 and d2: at B the path is d1 and nothing happens;
      // at C it is d1, d2, so both constraints and B get OVER_DEF too. A branch that reaches no
      // such geometry is popped unchanged.
      if (sh != nullptr && sh->status == OVER_DEF) {
        for (std::size_t i = 0; i < path->count(); ++i) {
          auto* const pd = static_cast<ZRV2_d_node*>(path->at(i));
          pd->set_status(OVER_DEF, 0);
          for (ZRV2_g_node* end : {pd->first_end_node(), pd->second_end_node()}) {
            if (end == nullptr) continue;
            end->set_status(OVER_DEF, 0);
            if (ZRV2_g_node* const se = solving_node(end)) se->set_status(OVER_DEF, 0);
          }
        }
      }
      // The pushed constraint stays on the path as long as the frame of h is on the stack and is
      // popped together with it. If enter refuses h, no frame will do so, and it must come off
      // here to keep the path in step.
      if (!enter(h, true)) path->pop();
      continue;
    }
    // A geometry merged with an identical one shares its constraints through the record link: the
    // walk goes on at the record it is identical to, or at every primary record identical to its own.
    if (f.stage == 1) {
      // Stage 3 is set in advance, so the early exits below end this geometry. A fixed geometry of
      // a kind that is not internal does not continue through identity.
      f.stage = 3;
      if (!zrv2_is_internal_kind(g->kind()) && g->is_fixed()) continue;
      ZRV2_subdiagram_g_record* const own = linked_record(g);
      if (own == nullptr) continue;
      // The link is followed in both directions. If the record with code 5 has identical_link 2,
      // the walk goes from 5 straight to 2, and from 2 the scan of stage 2 finds 5. No constraint
      // is crossed, hence the false given to enter: the path stays as it is.
      if (own->identical_link != 0) {
        if (ZRV2_subdiagram_g_record* const linked = record_by_code(own->identical_link))
          enter(linked->g_node, false);
        continue;
      }
      if (own->own_code != 0) f.stage = 2;
      continue;
    }
    if (f.stage == 2) {
      ZRV2_subdiagram_g_record* const own = linked_record(g);
      ZRV2_g_node* next = nullptr;
      while (own != nullptr && next == nullptr && f.next_record < primary_records.size()) {
        ZRV2_subdiagram_g_record* const r = primary_records[f.next_record++].get();
        if (r != nullptr && r != own && r->identical_link == own->own_code) next = r->g_node;
      }
      if (next == nullptr) {
        f.stage = 3;
        continue;
      }
      enter(next, false);
      continue;
    }
    const bool on_path = f.on_path;
    stack.pop_back();
    if (on_path) path->pop();
  }
}

// Adds up the equations of constraints that have a state of 0; a record without states counts as
// consistent. Constraints holding a parameter value are left out, and an r_node adds 1.
int ZRV2_subdiagram::count_over_defined_equations() {
  int sum = 0;
  std::uint32_t* const pool = context != nullptr ? &context->flag_pool : nullptr;
  ZRV2_auto_reset_flag stars(pool);
  for (const auto& record : constraint_records) {
    if (record == nullptr || record->node == nullptr) continue;
    bool inconsistent = false;
    for (std::int32_t state : record->states) inconsistent = inconsistent || state == 0;
    if (!inconsistent) continue;
    ZRV2_v_node* const v = record->node;
    if (v->is_d_node()) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d == nullptr || (d->d_flags & ZRV2_d_node::kHeldParameterValue) != 0) continue;
      ZRV2_g_node* const star = d->get_star_node();
      const bool star_kind = d->kind == PATTERN || d->kind == SYMMETRY || d->kind == AXIS_SYMMETRY;
      if (star_kind && star != nullptr) {
        // A star counts once however many of its constraints are inconsistent.
        if (pool == nullptr || stars.is_marked(star)) continue;
        stars.mark(star);
        // With three inconsistent pattern constraints of two equations on one star, the first adds
        // 2 and the others are stopped by the mark, giving 2 and not 6. A symmetry star adds 1.
        sum += d->kind == PATTERN ? v->equation_count() : 1;
      } else {
        sum += v->equation_count();
      }
    } else if (v->is_r_node()) {
      sum += 1;
    }
  }
  if (sum > 0 && context != nullptr) context->set_statistic(10, 1.0);
  return sum;
}

void ZRV2_subdiagram::refresh_set_origins() {
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g != nullptr && (g->kind() == kGKindScalableSet || g->kind() == kGKindUniScalableSet)) g->update_set_origin();
  }
}

// Answers 3 for a scalable set and also for a spline whose containing set is scalable, so the
// result does not tell the two apart; -1 means no such freedom.
int ZRV2_subdiagram::scale_freedom_index(ZRV2_g_node* g) {
  if (g == nullptr) return -1;
  auto scalable = [](const ZRV2_g_node* n) {
    return n != nullptr && (n->kind() == kGKindScalableSet || n->kind() == kGKindUniScalableSet);
  };
  if (scalable(g)) return 3;
  if (g->kind() == kGKindSpline && scalable(g->containing_set(0))) return 3;
  return -1;
}

void ZRV2_subdiagram::update_linked_values() {
  for (const auto& r : primary_records)
    if (r != nullptr && r->g_node != nullptr) r->g_node->update_linked_value();
}

void ZRV2_subdiagram::update_dependents(int reset) {
  if (reset != 0) release_records();
  clean_up_after_treatment();
  // Releasing and cleaning up are done even without a context, but the updates need its flag pool.
  // One visit flag is shared by all the update calls below.
  if (context == nullptr) return;
  ZRV2_auto_reset_flag visit(&context->flag_pool);
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g != nullptr && zrv2_is_dependence_first_end(g)) update_g_node(g, 0, &visit, nullptr);
  }
}

void ZRV2_subdiagram::refresh_dependent_secondaries() {
  for (const auto& r : secondary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr || !g->has_dependent_shape()) continue;
    ZRV2_stack<ZRV2_g_node> dependents;
    g->collect_dependent_nodes(dependents, 0);
    // The first dependent with a support mode is enough: the break keeps the geometry from being
    // refreshed once per dependent.
    for (std::size_t i = 0; i < dependents.count(); ++i)
      if (dependents.at(i) != nullptr && dependents.at(i)->support_mode() != 0) {
        g->refresh_from_application(0, 0);
        break;
      }
  }
}

void ZRV2_subdiagram::register_special_nodes() {
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr || g->is_variable() != nullptr || !g->has_curve_function_list()) continue;
    ZRV2_g_node* const base = g->get_base_node();
    if (base == nullptr || base == g) continue;
    if (ZRV2_idimension_system* const system = g->dimension_system()) system->add_special_g_node(g);
  }
  // The application may have changed an equation since it was added: each equation asks for its
  // type again, so the rows made for this treatment are linear or not as the equation is now.
  for (const auto& c : constraint_records) {
    ZRV2_e_node* const e = c != nullptr && c->node != nullptr ? c->node->to_e_node() : nullptr;
    if (e == nullptr || e->equation == nullptr) continue;
    // The equation's own context takes precedence, and that of the subdiagram stands in when there
    // is none.
    ZRV2_manager_globals* const kit = e->kit_context() != nullptr ? e->kit_context() : context;
    e->equation->refresh_type(kit);
  }
  make_equation_curve_nodes();
}

// Answers 1 when some primary geometry or constraint is left untouched by the over-definition
// marks, else 0. Stored and fresh marks are combined, so a row dependent in either counts. On the
// way it changes dependent_flags, and it leaves the members UNRESOLVED.
int ZRV2_subdiagram::recheck_over_definition() {
  jiggle(0.1);
  // Starting at 1 means independent. The refill after a failed test discards anything it wrote
  // before giving up, and an empty system skips the test.
  std::vector<std::int32_t> fresh(static_cast<std::size_t>(std::max(matrix_size, 0)), 1);
  // A failed analysis gives no fresh marks; only the stored ones count then.
  if (!fresh.empty() && rank_test(fresh.data(), nullptr, nullptr, 0, 0) == 0) std::fill(fresh.begin(), fresh.end(), 1);
  set_statuses(NOT_CHANGED, nullptr);
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (row->active_equation_count() <= 0) return;
    if (row_has_dependent_equation(row, dependent_flags) || row_has_dependent_equation(row, fresh))
      row->mark_nodes_solved();
  });
  spread_over_definition_all();
  for (const auto& c : constraint_records) {
    if (c == nullptr || c->node == nullptr || c->node->status != OVER_DEF) continue;
    ZRV2_matrix_row* row = c->row;
    // A constraint answered by another's row has none of its own. The link counts from 1, so a
    // value of 4 names constraint_records[3].
    if (row == nullptr && c->duplicate_link > 0 &&
        static_cast<std::size_t>(c->duplicate_link) <= constraint_records.size())
      row = constraint_records[static_cast<std::size_t>(c->duplicate_link - 1)]->row;
    if (row == nullptr) continue;
    // Writes the spread result back: a constraint that became over-defined through the walk has
    // all numbered equations of its row marked dependent, so later readers of dependent_flags see
    // it as well.
    for (int i = 0; i < row->equation_count; ++i) {
      const std::int32_t k = row->equation_index(i);
      if (k >= 0 && static_cast<std::size_t>(k) < dependent_flags.size())
        dependent_flags[static_cast<std::size_t>(k)] = 0;
    }
  }
  // The statuses must be read before the reset to UNRESOLVED below, which wipes out the difference
  // between reached and unreached members. Secondary geometries are not consulted.
  int result = 0;
  for (const auto& r : primary_records)
    if (r != nullptr && r->g_node != nullptr && r->g_node->status == NOT_CHANGED) result = 1;
  for (const auto& c : constraint_records)
    if (c != nullptr && c->node != nullptr && c->node->status == NOT_CHANGED) result = 1;
  set_statuses(UNRESOLVED, nullptr);
  return result;
}
