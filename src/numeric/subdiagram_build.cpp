// Collecting the nodes of a subdiagram and building its geometry and constraint records.

#include <algorithm>

#include "evaluate/model_statistics.h"
#include "foundation/containers/inline_vector.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/all_connected_search.h"
#include "graph/subdiagram_data.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/v_node.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram.h"
#include "nodes/geometry/star_services.h"
#include "sets/pattern_node.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

// 1/pi. An ellipse's length scale is its larger radius times this, so radii 3 and 2 give about
// 0.955.
constexpr double kOneOverPi = 0.3183098861837907;

using zrv2_kinds::is_set_kind;

// A renormalise radius node counts in mode 0 only when it, or a geometry sharing its free size, lies
// on a set member; every other radius node always counts.
bool r_node_applies_in_mode(ZRV2_r_node* r, int mode) {
  if (r->is_renormalise() == 0 || mode != 0) return true;
  if (r->geometry_node != nullptr && r->geometry_node->containing_set(0) != nullptr) return true;
  auto* const freedom = static_cast<ZRV2_radius_freedom*>(r->radius_freedom());
  if (freedom == nullptr) return false;
  // The index has no bound of its own: the walk ends at the first linked radius on a set member,
  // or when linked_node returns null, which means that no geometry sharing the size lies on one.
  for (int i = 0;; ++i) {
    ZRV2_r_node* const other = freedom->linked_node(i);
    if (other == nullptr) return false;
    if (other->geometry_node != nullptr && other->geometry_node->containing_set(0) != nullptr) return true;
  }
}

// The end geometry of a dimension end link when the link's owner is a set of kind 7, 8 or 9.
ZRV2_g_node* set_member_end(ZRV2_h_node* link) {
  if (link == nullptr) return nullptr;
  ZRV2_g_node* const owner = link->owner_solving_node();
  // An end whose solving owner is not one of the set kinds gives null. Both helpers in build()
  // that receive the result accept null, so ordinary constraint ends pass through them without
  // effect.
  if (owner == nullptr || !is_set_kind(owner->kind())) return nullptr;
  return link->owner_node();
}

double angle_scale_of(ZRV2_model_statistics* counts) {
  return zrv2_angle_scale(counts != nullptr ? counts->state() : nullptr);
}

}  // namespace

// Fills the record lists from a search that starts at the seed. The lists are cleared before the
// seed and context are tested, so a call without either leaves them empty rather than holding the
// last collection. Records made here carry only their node; freedoms, columns and scales are
// filled in by build().
void ZRV2_subdiagram::collect_nodes() {
  primary_records.clear();
  secondary_records.clear();
  constraint_records.clear();
  renormalise_nodes.clear();
  if (seed == nullptr || context == nullptr) return;
  {
    // The visitor's first argument is the inverse of the mode: 1 in mode 0 and 0 in every other
    // mode. The records below are copied out of its stacks before it goes out of scope at the end
    // of this block.
    ZRV2_subdiagram_data visitor(mode == 0 ? 1 : 0, &context->flag_pool);
    seed->search_recursive(&visitor, nullptr, 1, 1);
    // Stack entry 0 is the newest: the records stand in the reverse of the visit order.
    for (std::size_t i = 0; i < visitor.geometry.count(); ++i) {
      auto record = std::make_unique<ZRV2_subdiagram_g_record>();
      record->g_node = static_cast<ZRV2_g_node*>(visitor.geometry.at(i));
      primary_records.push_back(std::move(record));
    }
    for (std::size_t i = 0; i < visitor.values.count(); ++i)
      constraint_records.push_back(
          std::make_unique<ZRV2_subdiagram_c_record>(static_cast<ZRV2_v_node*>(visitor.values.at(i)), 1));
    // Boundary nodes become secondary records, which build() numbers with negative indices to keep
    // them apart from the primary ones.
    for (std::size_t i = 0; i < visitor.boundary.count(); ++i) {
      auto record = std::make_unique<ZRV2_subdiagram_g_record>();
      record->g_node = static_cast<ZRV2_g_node*>(visitor.boundary.at(i));
      secondary_records.push_back(std::move(record));
    }
    for (std::size_t i = 0; i < visitor.renormalise.count(); ++i)
      renormalise_nodes.push_back(static_cast<ZRV2_v_node*>(visitor.renormalise.at(i)));
  }
}

// Turns the collected nodes into linked, initialised records. The step order matters: anchors and
// pair constraints must be in the constraint list, and anchor copies in the secondary records,
// before links are made. All links must exist before member records are added, since a missing
// link is what asks for one. Initialising a curve record marks every constraint node, so the
// constraint list must be complete by then.
void ZRV2_subdiagram::build() {
  // 1. Set anchors first: they append their constraints and replace members in secondary records.
  add_set_anchors();
  // 2. Pair constraints follow every other constraint record.
  if (pair_mode != 0) {
    for (ZRV2_pair_record& pair : pair_records) {
      constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(pair.d_node, 1));
      if (pair.help_point == nullptr) continue;
      if (ZRV2_d_node* const d = zrv2_walk::constraint_of(pair.help_point->end_link))
        d->d_flags |= ZRV2_d_node::kHelpParameterLinks;
      // The help point is driven by the pair constraint for this attempt.
      if (pair.d_node != nullptr && pair.help_point->fixing_constraint() != pair.d_node)
        pair.help_point->set_fixing_link(static_cast<ZRV2_ap_node*>(pair.d_node->first_link()));
      pair.help_point->fixity = kFixityFixed;
    }
  }
  // 3-4. Record links of the geometry records.
  has_proper_geometry = 0;
  // The map holds plain pointers, while the record vectors keep ownership. The secondary loop runs
  // later, so a node present in both lists is linked to its secondary record; init_g_record writes
  // the links again in the same order.
  for (const auto& r : primary_records)
    if (r != nullptr && r->g_node != nullptr) record_links[r->g_node] = r.get();
  for (const auto& r : secondary_records)
    if (r != nullptr && r->g_node != nullptr) record_links[r->g_node] = r.get();
  // 5. Constraint links, and set-member records for ends on set members without a record.
  auto add_member_record = [this](ZRV2_g_node* g) {
    // An existing link of whatever list stops a second record, so two constraints ending on the
    // same set member share one. The record stays without freedoms or scales until step 8
    // initialises it.
    if (g == nullptr || linked_record(g) != nullptr) return;
    auto record = std::make_unique<ZRV2_subdiagram_g_record>();
    record->g_node = g;
    record_links[g] = record.get();
    member_records.push_back(std::move(record));
  };
  for (const auto& c : constraint_records) {
    ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
    if (v == nullptr) continue;
    v->source_node = c.get();
    if (v->is_d_node()) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d != nullptr) {
        add_member_record(set_member_end(d->first_link()));
        add_member_record(set_member_end(d->second_link()));
      }
    } else if (ZRV2_r_node* const r = v->to_r_node()) {
      // An inactive radius keeps its constraint record but is marked left out in all states. Step
      // 8 sees that state and does not initialise the member record on its behalf, although
      // another constraint on the same geometry still may.
      if (!is_r_node_active(r)) c->set_all_states(ZRV2_subdiagram_c_record::kStateLeftOut);
      add_member_record(r->geometry_node);
    }
  }
  // 6-7. Initialise the geometry records.
  for (std::size_t k = 0; k < primary_records.size(); ++k) {
    ZRV2_subdiagram_g_record* const r = primary_records[k].get();
    if (r == nullptr || r->g_node == nullptr) continue;
    // Primary records pass their position, secondary ones its complement, so the sign alone tells
    // them apart, even for position 0: primary 0 and 1 stay 0 and 1, while secondary 0 and 1
    // become -1 and -2.
    init_g_record(r, static_cast<int>(k));
    if (!zrv2_is_internal_kind(r->g_node->kind())) has_proper_geometry = 1;
    if (r->g_node->is_offset_g_node() != 0) has_offset_geometry = 1;
  }
  for (std::size_t k = 0; k < secondary_records.size(); ++k) {
    ZRV2_subdiagram_g_record* const r = secondary_records[k].get();
    if (r != nullptr && r->g_node != nullptr) init_g_record(r, ~static_cast<int>(k));
  }
  // 8. Constraint records: links again, duplicates cleared, minimisation and member records.
  auto init_member = [this](ZRV2_g_node* g) {
    ZRV2_subdiagram_g_record* const r = g != nullptr ? linked_record(g) : nullptr;
    // A nonzero own_code means the record is a primary or secondary one that is already
    // initialised. Member records keep code 0, so for them the derivative context is the sign that
    // an earlier constraint has done the work.
    if (r == nullptr || r->own_code != 0 || r->derivative_context != nullptr) return;
    init_g_record(r, 0);
    // Index 0 makes init_g_record assign own_code 1, which is the code of the first primary
    // record. Putting it back to 0 keeps a member record from being taken for that one.
    r->own_code = 0;
  };
  for (const auto& c : constraint_records) {
    ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
    if (v == nullptr) continue;
    // A node with more than one constraint record ends up pointing at the last of them in list
    // order.
    v->source_node = c.get();
    c->duplicate_link = 0;
    if (v->is_d_node()) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d == nullptr) continue;
      // Tested before the left-out check, so a minimum constraint requests minimisation even when
      // its own record is left out.
      if (d->is_minimum_d_node() != 0) minimise_requested = 1;
      if (c->highest_state() == ZRV2_subdiagram_c_record::kStateLeftOut) continue;
      init_member(set_member_end(d->first_link()));
      init_member(set_member_end(d->second_link()));
    } else if (ZRV2_r_node* const r = v->to_r_node()) {
      if (c->highest_state() == ZRV2_subdiagram_c_record::kStateLeftOut) continue;
      if (r->geometry_node != nullptr && r->geometry_node->containing_set(0) != nullptr) init_member(r->geometry_node);
    }
  }
}

// Gives a record its link, freedom count, columns, states, code and derivative context, then the
// scales its kind needs. A negative index marks a secondary record. The scales read the
// subdiagram's centre, counts and constraint list, so these must be set before the call.
void ZRV2_subdiagram::init_g_record(ZRV2_subdiagram_g_record* record, int index) {
  if (record == nullptr || record->g_node == nullptr) return;
  ZRV2_g_node* const g = record->g_node;
  record_links[g] = record;
  // The clamp at zero matters because the count is cast to an unsigned size for the two assigns
  // below, where a negative value would become a huge one.
  const int n = std::max(0, index < 0 ? secondary_freedom_count(g) : freedom_count(g));
  record->freedom_count = n;
  record->columns.assign(static_cast<std::size_t>(n), index);
  // Freedoms of secondary records start in state 1, those of primary and member records in state
  // 0.
  record->states.assign(static_cast<std::size_t>(n), index < 0 ? 1 : 0);
  // The code is never 0 here: primary index 0 gives 1 and index 4 gives 5, while a secondary index
  // such as -1 is kept as it is. That leaves 0 free for records not yet initialised and for member
  // records.
  record->own_code = index >= 0 ? index + 1 : index;
  ZRV2_manager_globals* const kit = g->context != nullptr ? g->context : context;
  const double linear = zrv2_linear_resolution(kit);
  const double angular = zrv2_angular_resolution(kit);
  const int kind = g->kind();
  // Internal kinds are not asked for a geometry object; their derivative context is built with a
  // null geometry and the two resolutions only.
  ZRV2_geometry* const geometry = zrv2_is_internal_kind(kind) ? nullptr : g->geometry_object();
  record->derivative_context = std::make_unique<ZRV2_derivative_context>(geometry, linear, angular);
  ZRV2_derivative_context* const dc = record->derivative_context.get();

  // The subdiagram's constraints carry this mark while the parameter scale is measured. Only the
  // curve kinds measure it, so the constraints are marked on the first need: marking them for
  // every record would cost the product of the record and constraint counts on every build.
  std::uint32_t* const pool = kit != nullptr ? &kit->flag_pool : nullptr;
  // Without a context there is no flag pool to mark with. The record then keeps its derivative
  // context as constructed, and even the kinds that need no marks get no scale from the switch
  // below.
  if (pool == nullptr) return;
  ZRV2_auto_reset_flag marks(pool);
  bool constraints_marked = false;
  auto marked_constraints = [&]() -> ZRV2_flag& {
    if (!constraints_marked) {
      constraints_marked = true;
      for (const auto& c : constraint_records)
        if (c != nullptr && c->node != nullptr) marks.mark(c->node);
    }
    return marks;
  };

  const double s = angle_scale_of(counts);
  switch (kind) {
    case kGKindLine:
    case kGKindLinearPattern:
      dc->length_scale = s;
      dc->centre = ZRV2_vector_2d{centre[0], centre[1]};
      break;
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      set_curvature_scale(g, dc);
      break;
    case kGKindEllipse:
    case kGKindOffsetEllipse: {
      // An offset ellipse is measured by its base curve; a geometry that has none is measured
      // itself.
      ZRV2_geometry* base = geometry != nullptr ? geometry->base_curve() : nullptr;
      if (base == nullptr) base = geometry;
      double r = zrv2_size_tolerance(counts != nullptr ? counts->state() : nullptr);
      // The size tolerance is the lower bound of the radius, so a tiny ellipse, or a record
      // without geometry, does not bring the length scale below tolerance / pi.
      if (base != nullptr) r = std::max({base->ellipse_major_radius(1), base->ellipse_minor_radius(1), r});
      dc->length_scale = r * kOneOverPi;
      set_parameter_scale(g, dc, marked_constraints());
      set_curvature_scale(g, dc);
      break;
    }
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
      set_parameter_scale(g, dc, marked_constraints());
      set_curvature_scale(g, dc);
      dc->length_scale = s;
      break;
    case kGKindScalableSet:
    case kGKindSet:
    case kGKindCircularPattern:
    case kGKindRelativeTransform:
      dc->length_scale = s;
      break;
    case kGKindUniScalableSet:
      dc->length_scale = s;
      if (counts != nullptr) dc->second_scale = counts->state()->scale_values[1];
      break;
    case kGKindNumber:
      // A number is scaled by what it stands for. A variable may take a parameter, length and
      // value scale together, whereas an equal-size group takes the one that fits its type:
      // parameter, angle or curvature.
      if (g->is_variable() != nullptr) {
        if (ZRV2_p_node* const p = variable_parameter_p_node(g))
          if (ZRV2_g_node* const owner = p->owner_g_node()) set_parameter_scale(owner, dc, marked_constraints());
        if (g->dof_class() > 0) dc->length_scale = s;
        if (g->is_rho_variable() != 0 && counts != nullptr) dc->value_scale = counts->state()->scale_values[0];
      } else if (g->as_equal_size() != nullptr) {
        if (auto* const para = dynamic_cast<ZRV2_equal_para*>(g->as_equal_para())) {
          if (ZRV2_g_node* const named = para->member_end_in_subdiagram(this))
            set_parameter_scale(named, dc, marked_constraints());
        } else if (g->as_equal_dir() != nullptr || g->as_equal_angle() != nullptr) {
          dc->length_scale = s;
        } else if (g->as_equal_cur() != nullptr) {
          set_curvature_scale(g, dc);
          // The group's variable counts in the curvature scale; its rows scale by value_scale.
          if (dc->curvature_scale > 0.0) dc->value_scale = dc->curvature_scale;
        }
        // The group divides its step by the scale its rows measured the step in.
        auto* const group = static_cast<ZRV2_equal_size*>(g->as_equal_size());
        // Must follow the branches above, which fill the derivative context. The tests run in the
        // same order, so the group receives the scale that was set for its own type:
        // parameter_scale, length_scale or value_scale.
        if (g->as_equal_para() != nullptr) group->numerical_scale = dc->parameter_scale;
        else if (g->as_equal_dir() != nullptr || g->as_equal_angle() != nullptr)
          group->numerical_scale = dc->length_scale;
        else if (g->as_equal_cur() != nullptr) group->numerical_scale = dc->value_scale;
      }
      break;
    default:
      break;
  }
}

// Sums the freedoms of a geometry and of each offset root below it, so an offset of an offset
// counts three nodes. The walk ends at the first node that is no offset, at a null root, at a node
// that is its own root, or at the step limit, which also ends a cycle of roots.
int ZRV2_subdiagram::secondary_freedom_count(ZRV2_g_node* g) {
  // As freedom_count: the offset roots add theirs, followed for a bounded number of steps.
  int n = 0;
  for (int step = 0; g != nullptr && step < kOffsetChainLimit; ++step) {
    const int kind = g->kind();
    n += zrv2_geometry_freedom_count(kind);
    if (kind == kGKindLinearPattern || kind == kGKindCircularPattern) {
      auto* const pattern = dynamic_cast<ZRV2_pattern_node*>(g->as_pattern_node());
      // A pattern whose value is already determined has one freedom less: a kind that counts 3
      // adds 2.
      if (pattern != nullptr && pattern->value_is_determined() != 0) --n;
    }
    if (g->is_copy_g_node() != 0) n += copy_extra_freedoms(g);
    if (g->is_offset_g_node() == 0) break;
    ZRV2_g_node* const root = g->get_offset_root();
    if (root == g) break;
    g = root;
  }
  return n;
}

// Searches the constraint records in list order and returns the first match, so it finds nothing
// until those records are collected. Only the p node at a constraint's first end is considered.
ZRV2_p_node* ZRV2_subdiagram::variable_parameter_p_node(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  for (const auto& c : constraint_records) {
    ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
    if (v == nullptr || !v->is_d_node() || v->is_variable_parameter() == 0) continue;
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr) continue;
    ZRV2_p_node* const p = zrv2_find_p_node(d->first_end_node(), d);
    if (p != nullptr && p->owner_g_node() == g) return p;
  }
  return nullptr;
}

// On the last chance every radius takes part, even one without equations. Otherwise it needs at
// least one equation and must pass the mode rule for renormalise nodes.
bool ZRV2_subdiagram::is_r_node_active(ZRV2_r_node* r) {
  if (is_last_chance() != 0) return true;
  return r != nullptr && r->equation_count() != 0 && r_node_applies_in_mode(r, mode);
}

// ---- custom collectors ----

namespace {

// A null node still gets a record. The loops in build() skip records without a node, so callers
// need not filter what a link's far end returns; take_constraint works the same way for
// constraints.
void take_node(std::vector<ZRV2_subdiagram::record_ptr>& records, ZRV2_g_node* g) {
  records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
  records.back()->g_node = g;
}

void take_constraint(std::vector<ZRV2_subdiagram::c_record_ptr>& records, ZRV2_v_node* v) {
  records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(v, 1));
}

ZRV2_v_node* constraint_node_of(ZRV2_h_node* link) { return link != nullptr ? link->node() : nullptr; }

}  // namespace

// Makes the members of an identity cluster primary, and the far ends of the given links secondary.
// Records are added only after every check has passed, so a false return leaves the lists empty.
bool ZRV2_subdiagram::collect_cluster_system(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3) {
  primary_records.clear();
  secondary_records.clear();
  constraint_records.clear();
  renormalise_nodes.clear();
  ZRV2_h_node* const links[3] = {l1, l2, l3};
  ZRV2_stack<ZRV2_g_node> cluster;
  bool collected = false;
  for (ZRV2_h_node* link : links) {
    // The first non-null link alone decides the cluster. If it has no owner the cluster stays
    // empty and the call fails; the later links are not tried in its place. They still add their
    // far ends and constraints below.
    if (link == nullptr || collected) continue;
    if (ZRV2_g_node* const own = link->owner_node()) own->collect_identity_cluster(cluster, nullptr, 0);
    collected = true;
  }
  if (!collected || cluster.empty()) return false;
  // Every member must be reached from the top member through identity links.
  ZRV2_g_node* const first = cluster.at(0);
  ZRV2_stack<ZRV2_h_node> paths;
  for (std::size_t i = 1; i < cluster.count(); ++i)
    if (first->find_identity_path(cluster.at(i), &paths, nullptr) == 0) return false;
  ZRV2_stack<ZRV2_d_node> path_constraints;
  if (context != nullptr) {
    ZRV2_auto_reset_flag marks(&context->flag_pool);
    for (std::size_t i = 0; i < paths.count(); ++i) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(paths.at(i));
      // Paths to different members can run through the same constraint; the mark makes it count
      // once, so it does not enter the system as a repeated equation.
      if (d == nullptr || marks.is_marked(d)) continue;
      marks.mark(d);
      path_constraints.push(d);
    }
  }
  for (std::size_t i = 0; i < cluster.count(); ++i) take_node(primary_records, cluster.at(i));
  for (ZRV2_h_node* link : links) {
    if (link == nullptr) continue;
    take_node(secondary_records, zrv2_walk::far_node(link));
    take_constraint(constraint_records, constraint_node_of(link));
  }
  for (std::size_t i = 0; i < path_constraints.count(); ++i)
    take_constraint(constraint_records, path_constraints.at(i));
  return true;
}

// Builds a small system around one node: the node and the far ends of its symmetry links are
// primary, and the other ends the links refer to are secondary. With fixed_members set, the fixed
// members of the sets holding the links' owners are added as secondary too.
void ZRV2_subdiagram::collect_around_node(ZRV2_g_node* n, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3,
                                          int fixed_members) {
  primary_records.clear();
  secondary_records.clear();
  constraint_records.clear();
  renormalise_nodes.clear();
  if (n == nullptr || context == nullptr) return;
  ZRV2_auto_reset_flag marks(&context->flag_pool);
  ZRV2_inline_vector<ZRV2_g_node*> primary;
  ZRV2_inline_vector<ZRV2_g_node*> secondary;
  ZRV2_g_node* const outer = n->outer_node();
  auto offer = [&](ZRV2_g_node* candidate) {
    // A candidate with the same outer node as n is not taken as secondary, and neither is one
    // offered before, for instance through two links to the same geometry.
    if (candidate == nullptr || candidate->outer_node() == outer || marks.is_marked(candidate)) return;
    marks.mark(candidate);
    secondary.push_back(candidate);
  };
  auto offer_fixed = [&](ZRV2_g_node* candidate) {
    // No outer-node test here: these members come from the set around the link's own end, so they
    // may share the outer node of n, for which offer would turn them down.
    if (candidate == nullptr || marks.is_marked(candidate)) return;
    marks.mark(candidate);
    secondary.push_back(candidate);
  };
  ZRV2_h_node* const links[3] = {l1, l2, l3};
  for (ZRV2_h_node* link : links) {
    if (link == nullptr) continue;
    take_constraint(constraint_records, constraint_node_of(link));
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    // Candidates are taken last-found first.
    if (d != nullptr && d->kind == SYMMETRY) {
      // For both symmetry kinds the far end becomes primary along with n, and what defines the
      // symmetry is offered as secondary.
      primary.push_back(far);
      offer(d->get_star_third_end());
      offer(link->star_partner());
    } else if (d != nullptr && d->kind == AXIS_SYMMETRY) {
      primary.push_back(far);
      ZRV2_g_node* const star = d->get_star_node();
      offer(star != nullptr ? zrv2_star_second_end(star) : nullptr);
      offer(star != nullptr ? zrv2_star_first_end(star) : nullptr);
    } else {
      offer(far);
    }
    if (fixed_members == 0) continue;
    auto* const set =
        dynamic_cast<ZRV2_set_g_node*>(link->owner_node() != nullptr ? link->owner_node()->containing_set(0) : nullptr);
    if (set == nullptr) continue;
    if (set->fixed_member_count() == 1) {
      offer_fixed(set->sole_fixed_member());
    } else if (set->fixed_member_count() > 1) {
      ZRV2_node_list* const members = set->member_list();
      ZRV2_node* const head = members != nullptr ? members->head : nullptr;
      // The member list may be circular. The step to the next member comes before the comparison
      // with the head, so the head is visited once and the walk ends on returning to it or on
      // null.
      for (ZRV2_node* m = head; m != nullptr;) {
        auto* const g = static_cast<ZRV2_g_node*>(m);
        if (!zrv2_is_internal_kind(g->kind()) && g->fixity == kFixityFixed) offer_fixed(g);
        m = m->next;
        if (m == head) break;
      }
    }
  }
  // n is added last and the list is read backwards, so n always gets the first primary record.
  // With symmetry far ends f1 and f2 from the first two links, the records stand as n, f2, f1.
  primary.push_back(n);
  for (auto it = primary.rbegin(); it != primary.rend(); ++it) take_node(primary_records, *it);
  for (ZRV2_g_node* g : secondary) {
    marks.clear_mark(g);
    take_node(secondary_records, g);
  }
}

// ---- set anchors ----

namespace {
// Bound on the climb through sets holding sets.
constexpr int kSetNestingGuard = 64;
}  // namespace

// Replaces the hold on a set's single fixed point or line by a fixed copy tied to it with an
// IDENTICAL constraint. The member itself becomes free, so it can move with its set while the
// constraint pulls it to the copy. On a false return neither the member nor the anchor has been
// changed.
bool ZRV2_member_anchor::create(ZRV2_member_anchor* anchor, ZRV2_g_node* set_node) {
  auto* const set_data = dynamic_cast<ZRV2_set_g_node*>(set_node);
  ZRV2_g_node* const member = set_data != nullptr ? set_data->sole_fixed_member() : nullptr;
  if (anchor == nullptr || member == nullptr || (member->kind() != kGKindPoint && member->kind() != kGKindLine))
    return false;
  auto* const copy = new ZRV2_g_node(*member);
  if (!copy->has_geometry()) {
    copy->erase();
    return false;
  }
  // The copy is made in the member's list, which is the set's member list: there it would take every
  // motion of the set and hold nothing. It goes to the back of the list that holds the outermost set,
  // behind the tail, so a walk of that list already under way ends before reaching it.
  ZRV2_g_node* outer = set_node;
  // Climbs to the outermost set, whose list is to receive the copy; the bound ends the climb
  // should the containment ever loop.
  for (int depth = 0; depth < kSetNestingGuard; ++depth) {
    ZRV2_g_node* const up = outer->containing_set(0);
    if (up == nullptr) break;
    outer = up;
  }
  if (ZRV2_node_list* const home = outer->owner_list; home != nullptr && copy->containing_set(0) != nullptr)
    copy->move_to_list(home, home->head);
  anchor->set = set_node;
  anchor->member = member;
  anchor->copy = copy;
  copy->reset_for_evaluation(0);
  // The copy constructor brought the member's classes along. They are zeroed before the constraint
  // is added, so that it is made between nodes not yet recorded as the same; the identity class,
  // and the direction class of a line, are set again afterwards.
  copy->identity_class = 0;
  copy->direction_class = 0;
  copy->location_class = 0;
  copy->radius_class = 0;
  copy->minor_radius_class = 0;
  copy->fixity = kFixityFixed;
  member->fixity = kFixityFree;
  ZRV2_d_node* second = nullptr;
  anchor->identical = copy->add_constraint(IDENTICAL, member, nullptr, nullptr, &second);
  copy->identity_class = member->identity_class;
  if (member->kind() == kGKindLine) {
    copy->direction_class = member->direction_class;
    if (second != nullptr && second->kind == PARALLEL) anchor->parallel = second;
    // Used when the second constraint returned was not a PARALLEL one: the copy's links are
    // searched for a PARALLEL constraint to a node of the member's identity class. Class 0 does
    // not count as a match.
    zrv2_walk::for_all_links(copy->end_links, [anchor, member](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (anchor->parallel == nullptr && d != nullptr && d->kind == PARALLEL && far != nullptr &&
          far->identity_class > 0 && far->identity_class == member->identity_class)
        anchor->parallel = d;
    });
  }
  return true;
}

void ZRV2_subdiagram::add_set_anchors() {
  // The sets are chosen before the first anchor is made, so contains_g_node still sees the members
  // in the secondary records and not the copies that replace them below.
  std::vector<ZRV2_g_node*> sets;
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    auto* const set_data = g != nullptr && g->kind() == kGKindSet ? dynamic_cast<ZRV2_set_g_node*>(g) : nullptr;
    ZRV2_g_node* const member = set_data != nullptr ? set_data->sole_fixed_member() : nullptr;
    if (member == nullptr || (member->kind() != kGKindPoint && member->kind() != kGKindLine)) continue;
    // A set whose fixed member is outside the subdiagram needs no anchor.
    if (contains_g_node(member, 1, 0) != 0) sets.push_back(g);
  }
  for (ZRV2_g_node* set : sets) {
    ZRV2_member_anchor anchor;
    if (!ZRV2_member_anchor::create(&anchor, set)) continue;
    anchors.push_back(anchor);
    constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(anchor.identical, 1));
    if (anchor.parallel != nullptr)
      constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(anchor.parallel, 1));
    for (const auto& r : secondary_records)
      if (r != nullptr && r->g_node == anchor.member) r->g_node = anchor.copy;
  }
}

// Undoes add_set_anchors. Rows, constraint records and secondary records must let go of the anchor
// nodes first, because the second loop erases those nodes and would leave the pointers dangling.
void ZRV2_subdiagram::drop_member_anchors() {
  if (anchors.empty()) return;
  for (const ZRV2_member_anchor& anchor : anchors) {
    rows.for_each([&anchor](ZRV2_matrix_row* row) {
      ZRV2_d_node* const d = row->d_node();
      if (d != nullptr && (d == anchor.identical || d == anchor.parallel)) row->set_equation_indices(-1, -1);
    });
    constraint_records.erase(std::remove_if(constraint_records.begin(), constraint_records.end(),
                                            [&anchor](const c_record_ptr& c) {
                                              return c != nullptr && c->node != nullptr &&
                                                     (c->node == anchor.identical || c->node == anchor.parallel);
                                            }),
                             constraint_records.end());
    for (const auto& r : secondary_records)
      if (r != nullptr && r->g_node == anchor.copy) r->g_node = anchor.member;
  }
  for (const ZRV2_member_anchor& anchor : anchors) {
    // The constraints go before the copy, since they are attached to it as one of their ends.
    if (anchor.parallel != nullptr) anchor.parallel->erase();
    if (anchor.identical != nullptr) anchor.identical->erase();
    if (anchor.copy != nullptr) {
      // The map is keyed by the node's address, so the entry has to go while that address still
      // belongs to the copy.
      record_links.erase(anchor.copy);
      anchor.copy->erase();
    }
    // Gives the member back the fixity that create() took from it.
    if (anchor.member != nullptr) anchor.member->fixity = kFixityFixed;
  }
  anchors.clear();
}
