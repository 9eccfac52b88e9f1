// The pre-resolve set-up, the analysis set-up and the post-resolve step of one dimension system.

#include "evaluate/evaluation_setup.h"
#include "nodes/constraints/f_node.h"

#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/queries/abort_poll.h"
#include "geometry/queries/owner_queries.h"
#include "graph/level_record.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/analysis_setup_passes.h"
#include "nodes/d_node.h"
#include "nodes/geometry/conic_setup.h"
#include "nodes/geometry_node.h"
#include "nodes/geometry_node_order_key.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "profile/dependee_setup.h"
#include "prune/set_drag_admission.h"
#include "prune/setup_passes.h"
#include "sets/patt2d_setup.h"
#include "splines/spline_setup.h"
#include "zrv/zrv_enums.h"

namespace {

bool aborted(ZRV2_idimension_system* system) { return zrv2_poll_abort_by_option(system->context(), 0) != 0; }

// These two kinds get drag supports in step 8 where the others get a balance.
bool transform_driven(int kind) { return kind == kEvaluationTransform || kind == kEvaluationDynamic; }

// Constraints that make two quantities equal.
bool is_equality_kind(int kind) {
  switch (kind) {
    case EQUAL_RADIUS:
    case EQUAL_DISTANCE:
    case EQUAL_PARAMETER:
    case EQUAL_DIRECTION:
    case EQUAL_CURVATURE:
    case EQUAL_FIRST_DERIVATIVE:
    case EQUAL_SECOND_DERIVATIVE:
    case EQUAL_RELATIVE_TRANSFORM:
    case EQUAL_MAJOR_RADIUS:
    case EQUAL_MINOR_RADIUS:
    case EQUAL_ANGLE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- Pre-resolve set-up ----

int zrv2_pre_resolve_setup(ZRV2_idimension_system* system, int count, ZRV2_g_node* const* nodes, int prune_mode,
                           int jiggle) {
  // The result is 0 for a null system or an abort, with the steps done so far left in place, and 1
  // once the set-up has run to its end.
  if (system == nullptr) return 0;
  // With no named nodes the loops of step 7 do nothing, and a minimum-move solve may take its
  // levels from the unsatisfied constraints instead.
  if (count < 0 || nodes == nullptr) count = 0;
  ZRV2_manager_globals* const ctx = system->context();
  const int kind = system->evaluation_kind;
  // Without the node array the drag count is taken as 0, so the drag loops below never index a
  // null pointer.
  const int dragged = system->moved_nodes != nullptr ? system->drag_count : 0;

  // 1. Simple dependences and dependee constraints.
  zrv2_replace_simple_dependences(system);
  if (ctx == nullptr || ctx->maintain_dependee_constraints != 0)
    system->unknown_list.for_each_deep([](ZRV2_g_node* g) { zrv2_maintain_dependee_constraints(g); });

  // 2. Support modes and help lines of the dragged geometry.
  if (transform_driven(kind)) {
    for (int i = 0; i < dragged; ++i) {
      ZRV2_g_node* const g = system->moved_nodes[i];
      if (g == nullptr) continue;
      // A missing code array makes each drag a plain one (0).
      const int type = system->move_codes != nullptr ? system->move_codes[i] : 0;
      g->register_drag(type, system->fixed_jiggle != 0 ? 1 : 2);
    }
  }

  // 3-5. Analysis, patterns, the pending chirality changes, jiggle, the over-definition pass.
  zrv2_analysis_setup(system);
  zrv2_patt2d_setup(system);
  // The requests go in before the over-definition pass and the balance, which then work with the
  // changed constraints. They stay in f_list, because step 7 still reads it;
  // zrv2_post_resolve_step empties it.
  zrv2_apply_chirality_requests(system);
  if (jiggle != 0) system->jiggle_dragged(system->drag_count, 0);
  system->prune_overconstrained(prune_mode);
  if (aborted(system)) return 0;

  // 6. Scaling centres and the constraints set aside.
  zrv2_give_scaling_centre_values(system);
  // The constraints set aside rejoin the main lists only after the over-definition pass has run,
  // and before step 7, whose search for unsatisfied constraints walks d_list.
  system->set_aside_d_list.move_all_to(&system->d_list);
  system->set_aside_internal_d_list.move_all_to(&system->internal_d_list);

  // 7. Evaluation levels by solving mode.
  if (system->solving_mode == ZRV_WEIGHTED_STANDARD_SOLVE) {
    // Weights fall with the position in the caller's list: three nodes get 3, 2 and 1. A null
    // entry is skipped but still uses up its weight.
    for (int i = 0; i < count; ++i) {
      if (i > 0 && aborted(system)) return 0;
      if (nodes[i] != nullptr) nodes[i]->set_solve_value(static_cast<double>(count - i));
    }
  } else if (system->solving_mode == ZRV_MINIMUM_MOVE_SOLVE) {
    if (transform_driven(kind)) {
      // One mark is shared by the level records of all the nodes, so it is made outside the loop.
      // It needs the flag pool of the context; without a context the records work with a null
      // mark.
      ZRV2_auto_reset_flag* const mark = ctx != nullptr ? new ZRV2_auto_reset_flag(&ctx->flag_pool) : nullptr;
      for (int i = 0; i < count; ++i) {
        if (nodes[i] == nullptr) continue;
        ZRV2_level_record record(nodes[i], mark);
        nodes[i]->set_evaluation_level(1, nodes[i], &record);
      }
      delete mark;
    } else if (kind == kEvaluationMove) {
      // Levels follow the caller's order, starting at 1. The solve values set afterwards depend on
      // the geometry kind and not on the position: with 12 unknown nodes a point gets 12 + 10 + 1
      // = 23 and a circle 33.
      for (int i = 0; i < count; ++i)
        if (nodes[i] != nullptr) nodes[i]->set_evaluation_level(i + 1, nodes[i], nullptr);
      const int unknown = system->unknown_list.count();
      for (int i = 0; i < count; ++i)
        if (nodes[i] != nullptr)
          nodes[i]->set_solve_value(static_cast<double>(unknown + zrv2_move_level_offset(nodes[i]->kind()) + 1));
    } else {
      for (int i = 0; i < count; ++i) {
        if (nodes[i] == nullptr) continue;
        // The levels start above the node count while the solve values start at 1: three nodes get
        // levels 4, 5, 6 and values 1, 2, 3.
        nodes[i]->set_evaluation_level(count + i + 1, nodes[i], nullptr);
        nodes[i]->set_solve_value(static_cast<double>(i + 1));
      }
    }
    // This applies to minimum-move solving only, whatever the evaluation kind. The caller named no
    // nodes, so the constraints that do not hold yet decide where the levels start.
    if (count == 0 && system->manager != nullptr && system->manager->whole_model_setup != 0)
      zrv2_levels_of_unsatisfied_constraints(system);
  }

  // 8. The balance, or the drag supports.
  if (aborted(system)) return 0;
  if (!transform_driven(kind)) {
    system->compute_balance();
  } else {
    zrv2_set_drag_admission admission;
    // The mark spans the whole loop, and each node is marked after its own call, so a support is
    // made with the marks of the dragged nodes before it. A node that is not admitted gets neither
    // a support nor a mark from this loop.
    ZRV2_auto_reset_flag* const visited = ctx != nullptr ? new ZRV2_auto_reset_flag(&ctx->flag_pool) : nullptr;
    for (int i = 0; i < dragged; ++i) {
      ZRV2_g_node* const g = system->moved_nodes[i];
      const int type = system->move_codes != nullptr ? system->move_codes[i] : 0;
      if (g == nullptr || admission.admit(g, type) == 0) continue;
      g->make_drag_support(type, visited);
      if (visited != nullptr) visited->mark(g);
    }
    delete visited;
  }

  // 9. Chains and equal-parameter records.
  if (aborted(system)) return 0;
  const bool chains = zrv2_option(ctx, ZRV2_option_table::CHAIN_SOLVING) == ZRV_OP_CHAIN_SOLVING_ON;
  // A relaxation solve works without chains even when the option is on.
  if (chains && system->solving_mode != ZRV_RELAXATION_SOLVE)
    system->detect_chains(&system->unknown_list, &system->chain_list, system->context());
  if (system->counts.equal_parameters > 0) zrv2_analysis_setup_passes(system, kSetupEqualParameterRecords);
  return 1;
}

// ---- Analysis set-up ----

void zrv2_analysis_setup(ZRV2_idimension_system* system) {
  // Constraints are released first, so that the later passes meet only what remains. The count
  // tests skip passes whose kind of constraint or geometry the model lacks. Without a context the
  // unknown list keeps its order, as the sort needs the flag pool.
  if (system == nullptr) return;
  ZRV2_manager_globals* const ctx = system->context();
  ZRV2_model_statistics& counts = system->counts;
  zrv2_mark_rigid_dimensions(system);
  system->release_by_solving_class(&system->d_list, &system->internal_d_list);
  system->release_by_solving_class(&system->internal_d_list, nullptr);
  zrv2_release_fixed_one_geometry_dimensions(&system->r_list);
  zrv2_release_fixed_one_geometry_dimensions(&system->internal_r_list);
  zrv2_direction_pair_passes(system, kDirectionPairPass);
  // The counter restarts right before the numbering pass, so that the numbers do not run on from
  // an earlier set-up.
  system->help_parameter_counter() = 1;
  zrv2_analysis_setup_passes(system, kSetupHelpParameterNumbering);
  if (counts.equal_parameters > 0) zrv2_analysis_setup_passes(system, kSetupEqualParameters);
  system->reset_constraint_flags();
  if (ctx != nullptr) {
    const ZRV2_order_key_scope keys(ctx);  // each end's ordering key read once for every list it is in
    system->unknown_list.sort(&ctx->flag_pool, ctx->order_by_creation);
  }
  if (counts.equal_derivatives > 0) zrv2_analysis_setup_passes(system, kSetupEqualDerivatives);
  zrv2_midpoint_setup(system);
  zrv2_analysis_setup_passes(system, kSetupCurveLengths);
  zrv2_analysis_setup_passes(system, kSetupProfileLevelDimensions);
  system->prepare_fixed_moves(&system->unknown_list);
  system->set_next_identity_class(system->renumber_identity_classes());
  zrv2_spline_setup(system);
  if (counts.conics > 0) zrv2_conic_setup(system);
  zrv2_choose_scaling_centres_if_sets(system);
  zrv2_analysis_setup_passes(system, kSetupEqualSizes);
  zrv2_add_offset_dependences(system);
  zrv2_prepare_copy_nodes(system, &system->unknown_list);
  zrv2_analysis_setup_passes(system, kSetupArcLengths);
  zrv2_direction_pair_passes(system, kDirectionConditionPass);
}

// Sets or clears the rigid flag by asking each dimension's owner. On d_list only distances and
// angles are asked. A dimension with a variable link is passed over and keeps the flag it has. The
// number found is added to rigid_dimensions, which is not reset here.
void zrv2_mark_rigid_dimensions(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  ZRV2_manager_globals* const ctx = system->context();
  ZRV2_model_statistics& counts = system->counts;
  auto rigid = [ctx](ZRV2_v_node* v) {
    // Only an answer of exactly 1 counts as rigid; with any other the flag is cleared.
    return zrv2_dispatch_dimension_rigid(zrv2_dimension_owner_of(v->dimension_data()), ctx) == 1;
  };
  system->d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || (d->kind != DISTANCE && d->kind != ANGLE) || d->variable_link != nullptr) return;
    if (rigid(d)) {
      d->d_flags |= ZRV2_d_node::kRigidDimension;
      ++counts.rigid_dimensions;
    } else {
      // The flag outlives an evaluation, so it has to be cleared for a dimension that was rigid
      // before and no longer is.
      d->d_flags &= ~ZRV2_d_node::kRigidDimension;
    }
  });
  system->r_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_r_node* const r = v->to_r_node();
    if (r == nullptr || r->variable_link != nullptr) return;
    if (rigid(r)) {
      r->r_flags |= ZRV2_r_node::kInactiveKind;
      ++counts.rigid_dimensions;
    } else {
      r->r_flags &= ~ZRV2_r_node::kInactiveKind;
    }
  });
}

// Releases the one-geometry dimensions whose geometry is not free or lies in a set found by
// containing_set(1). A dimension with no active end link or with a variable link stays where it
// is.
void zrv2_release_fixed_one_geometry_dimensions(ZRV2_r_node_list* list) {
  if (list == nullptr) return;
  // The nodes are gathered first, so that nothing is released while the list is being walked.
  std::vector<ZRV2_r_node*> found;
  list->for_each_flat([&](ZRV2_v_node* v) {
    if (ZRV2_r_node* const r = v->to_r_node()) found.push_back(r);
  });
  for (ZRV2_r_node* const r : found) {
    if (r->end_link == nullptr || !r->end_link->is_active() || r->variable_link != nullptr) continue;
    ZRV2_g_node* const g = r->end_geometry_node();
    if (g == nullptr) continue;
    const bool in_rigid_set = g->containing_set(1) != nullptr;
    if (g->effective_fixity() == kFixityFree && !in_rigid_set) continue;
    // The release leaves the status PRUNED, so the status that tells the reason must be set after
    // it. Set membership wins over fixity: a fixed geometry inside such a set is reported as
    // BETWEEN_SET_MEMBERS.
    r->release_with_status(PRUNED);
    r->set_status(in_rigid_set ? BETWEEN_SET_MEMBERS : BETWEEN_FIXED, 0);
  }
}

// Gives a value to the scale centre of each scalable set and to every geometry in the centre's
// identity cluster, so that they agree. Sets whose scale record is in state 1, or that have no
// centre, are skipped.
void zrv2_give_scaling_centre_values(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  ZRV2_model_statistics& counts = system->counts;
  if (counts.scalable_sets == 0 && counts.uni_scalable_sets == 0) return;
  system->unknown_list.for_each_deep([&](ZRV2_g_node* set) {
    const int kind = set->kind();
    if (kind != kGKindScalableSet && kind != kGKindUniScalableSet) return;
    if (set->scale_record_state() == 1) return;
    ZRV2_g_node* const centre = set->scale_centre();
    if (centre == nullptr) return;
    ZRV2_stack<ZRV2_g_node> cluster;
    centre->collect_identity_cluster(cluster, nullptr, 0);
    // The cluster need not contain the centre itself. The flag makes sure that the centre gets its
    // value and is counted once: the clusters {centre, P} and {P} both add 2 to valued_geometries,
    // an empty one adds 1.
    bool centre_seen = false;
    for (std::size_t i = 0; i < cluster.count(); ++i) {
      ZRV2_g_node* const g = cluster.at(i);
      if (g == centre) centre_seen = true;
      g->set_value_state(2, 0.0);
      ++counts.valued_geometries;
    }
    if (!centre_seen) {
      centre->set_value_state(2, 0.0);
      ++counts.valued_geometries;
    }
  });
}

// Carries a dependence on an offset geometry over to what the offset is derived from. If the root
// is an ellipse, the other end depends on the root itself, otherwise on whatever the root depends
// on. Additions go to internal_d_list while the starting points come from d_list, so an added
// dependence never becomes a starting point here.
void zrv2_add_offset_dependences(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  std::vector<ZRV2_d_node*> dependences;
  system->d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d != nullptr && d->kind == DEPENDENCE) dependences.push_back(d);
  });
  for (ZRV2_d_node* const d : dependences) {
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (a == nullptr || b == nullptr) continue;
    ZRV2_g_node* offset = nullptr;
    ZRV2_g_node* other = nullptr;
    // When both ends are offsets, the first counts as the offset and the second as the other end.
    if (a->is_offset_g_node() != 0) {
      offset = a;
      other = b;
    } else if (b->is_offset_g_node() != 0) {
      offset = b;
      other = a;
    } else {
      continue;
    }
    ZRV2_g_node* const root = offset->get_offset_root();
    if (root == nullptr) continue;
    if (root->kind() == kGKindEllipse) {
      other->add_constraint(DEPENDENCE, root, &system->internal_d_list, nullptr, nullptr);
      continue;
    }
    // For example, offset O has root R, with the dependences O-X, R-P and R-X. X then gets a
    // dependence on P; R-X is left out because it would tie X to itself.
    ZRV2_stack<ZRV2_h_node> links;
    root->collect_constraints_of_kind(DEPENDENCE, links);
    std::vector<ZRV2_g_node*> targets;
    for (std::size_t i = links.count(); i-- > 0;) {
      ZRV2_v_node* const v = links.at(i)->node();
      ZRV2_d_node* const e = v != nullptr ? v->to_d_node() : nullptr;
      ZRV2_g_node* const far = e != nullptr ? e->other_end(links.at(i)->owner_node()) : nullptr;
      if (far != nullptr && far != other) targets.push_back(far);
    }
    for (ZRV2_g_node* const far : targets)
      other->add_constraint(DEPENDENCE, far, &system->internal_d_list, nullptr, nullptr);
  }
}

namespace {

// The copy nodes of a list, set members included, in list order.
void collect_copy_nodes(ZRV2_g_node_list* list, std::vector<ZRV2_g_node*>& copies) {
  list->for_each_flat([&](ZRV2_g_node* g) {
    // A copy is taken whole and its members are not searched. Other nodes are entered only when
    // their member list holds geometry nodes, which the cast below relies on.
    if (g->is_copy_g_node() != 0) {
      copies.push_back(g);
      return;
    }
    ZRV2_node_list* const members = g->member_list();
    if (members != nullptr && members->is_g_node_list() != 0)
      collect_copy_nodes(static_cast<ZRV2_g_node_list*>(members), copies);
  });
}

}  // namespace

void zrv2_prepare_copy_nodes(ZRV2_idimension_system* system, ZRV2_g_node_list* list) {
  if (system == nullptr || list == nullptr) return;
  // Collected first: grouping a constrained copy moves its root curve into a new set and adds that
  // set to the unknown list, which a walk over the same list must not meet halfway.
  std::vector<ZRV2_g_node*> copies;
  collect_copy_nodes(list, copies);
  for (ZRV2_g_node* const g : copies) {
    ZRV2_g_node* const source = g->get_copy_source();
    // A copy that names itself as its source gets no dependence, as it would have to wait for
    // itself.
    if (source != nullptr && source != g)
      g->add_constraint(RESOLVING_DEPENDENCE, source, &system->internal_d_list, nullptr, nullptr);
    ZRV2_geometry* const geometry = g->geometry_object();
    // This status does not end the work on the node: a constrained copy still goes through the
    // grouping below.
    if (geometry == nullptr || geometry->copy_transform() == nullptr) g->set_status(NOT_RESOLVABLE, 0);
    // A failed grouping makes the root curve unresolvable together with the copy, where there is a
    // root.
    if (g->is_constrained_copy() && g->resolve_copy(&system->unknown_list, &system->internal_d_list) == 0) {
      g->set_status(NOT_RESOLVABLE, 0);
      if (ZRV2_g_node* const root = g->get_copy_root()) root->set_status(NOT_RESOLVABLE, 0);
    }
  }
}

// Finds starting levels when the caller named no nodes. Each d_list constraint that does not hold,
// or has a pending chirality request, passes levels between its ends; each r_list dimension that
// does not hold puts its geometry at level 1. Without a context nothing is done.
void zrv2_levels_of_unsatisfied_constraints(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  ZRV2_manager_globals* const ctx = system->context();
  if (ctx == nullptr) return;
  ZRV2_auto_reset_flag targets(&ctx->flag_pool);
  // The constraints of pending chirality requests are targets whatever their satisfaction.
  if (ZRV2_node* node = system->f_list.head) {
    do {
      if (ZRV2_d_node* const d = static_cast<ZRV2_f_node*>(node)->constraint) targets.mark(d);
      node = node->next;
    } while (node != nullptr && node != system->f_list.head);
  }
  std::vector<ZRV2_d_node*> constraints;
  system->d_list.for_each_flat([&](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->to_d_node()) constraints.push_back(d);
  });
  auto equality = [](const ZRV2_d_node* d) { return is_equality_kind(d->kind); };
  for (ZRV2_d_node* const d : constraints) {
    if (!targets.is_marked(d) && d->check_satisfied(ctx, 0) != 0) continue;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (a == nullptr || b == nullptr) continue;
    // A negative level is not passed on. The second test reads b's level after the first call, so
    // it may see the one b has just received from a.
    if (a->level >= 0) b->set_evaluation_level(a->level, a, nullptr);
    if (b->level >= 0) a->set_evaluation_level(b->level, b, nullptr);
    if (!equality(d)) continue;
    // The change is followed through the second end, unless that one is fixed and has an
    // application pointer; then the first end is used.
    const bool second_fixed_application = b->fixity == kFixityFixed && b->application_pointer() != nullptr;
    ZRV2_g_node* const end = second_fixed_application ? a : b;
    // Every other equality that shares this end puts its far end at level 1, even if it is of
    // another equality kind. With C1 = C2 unsatisfied and C2 free, a further C2 = C3 gives C3
    // level 1.
    for (ZRV2_d_node* const e : constraints) {
      if (e == d || !equality(e)) continue;
      ZRV2_g_node* far = nullptr;
      if (e->first_end_node() == end) far = e->second_end_node();
      else if (e->second_end_node() == end) far = e->first_end_node();
      if (far != nullptr) far->set_evaluation_level(1, far, nullptr);
    }
  }
  system->r_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_r_node* const r = v->to_r_node();
    if (r == nullptr || r->check_satisfied(ctx, 0) != 0) return;
    if (ZRV2_g_node* const g = r->end_geometry_node()) g->set_evaluation_level(1, g, nullptr);
  });
}

// Ranks the kinds for the solve values of a move. The caller adds the unknown count and 1, so even
// a chain, with offset 0, lands above the number of unknown nodes.
int zrv2_move_level_offset(int geometry_kind) {
  switch (geometry_kind) {
    case kGKindPoint:
    case kGKindLine:
      return 10;
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return 20;
    case kGKindChain:
      return 0;
    default:
      return 30;
  }
}

// ---- Chirality requests ----

void zrv2_apply_chirality_requests(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  ZRV2_node* node = system->f_list.head;
  if (node == nullptr) return;
  // Applying a request changes no list membership, so the ring can be walked as it stands.
  do {
    static_cast<ZRV2_f_node*>(node)->change_chirality();
    node = node->next;
  } while (node != nullptr && node != system->f_list.head);
}

// ---- Post-resolve step ----

int zrv2_post_resolve_step(ZRV2_idimension_system* system) {
  // A null system counts as success, unlike in the pre-resolve set-up.
  if (system == nullptr) return 1;
  system->resolved_list.reattach_chain_nodes_all();
  system->resolved_list.set_members_status_all();
  system->d_list.for_each_flat([](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
    if (data == nullptr) return;
    // The applied direction bits follow the pending ones: bit 20 follows bit 18, bit 21 bit 19.
    for (int i = 0; i < 2; ++i) {
      // For i = 0 the masks are 0x40000 and 0x100000. A clear pending bit clears the applied one
      // too, and the pending bits themselves are left as they are.
      const std::uint32_t pending = 1u << (18 + i);
      const std::uint32_t applied = 1u << (20 + i);
      if (data->test_flag(pending)) data->set_flag(applied);
      else data->clear_flag(applied);
    }
  });
  // The requests were applied when this evaluation was set up; applying them again here would flip
  // the constraints back for the evaluation after.
  ZRV2_manager_globals* const ctx = system->context();
  // With profile_block set the requests stay in the list. prepare_evaluation reuses cached results
  // only when f_list is empty, so any request left here makes the next preparation a full one.
  if (ctx == nullptr || ctx->profile_block == 0) system->erase_f_nodes();
  return 1;
}
