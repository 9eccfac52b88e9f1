// The records that each node kind makes for the freedom analysis.

#include "debug/foa_factory.h"

#include "debug/foa_c_data.h"
#include "debug/foa_data.h"
#include "debug/foa_numerical.h"
#include "debug/foa_processor.h"
#include "debug/foa_split_marker.h"
#include "nodes/constraints/equal_size.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/e_node.h"
#include "nodes/geometry/affine_g_node.h"
#include "nodes/geometry/numerical_g_node.h"
#include "numeric/subdiagram.h"
#include "nodes/geometry/scalable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "resolve/resolved_set.h"
#include "sets/patt2d_node.h"
#include "sets/symmetric_resolved_sets.h"
#include "zrv/zrv_enums.h"

namespace {

// True only when the node's owner list is a geometry-node list and that list reports itself as a
// set's member list. The order of the tests matters: the cast to ZRV2_g_node_list is valid only
// after is_g_node_list() has answered. A node without an owner list is no set member.
bool in_set_member_list(ZRV2_g_node* node) {
  ZRV2_node_list* list = node->owner_list;
  return list != nullptr && list->is_g_node_list() != 0 &&
         static_cast<ZRV2_g_node_list*>(list)->is_set_member_list() != 0;
}

// A renormalise constraint that carries a split marker's tie (a set cut's pair measured inside the
// set against the same pair outside). The marker's record equates the cut copies with their
// originals and the outside partner's renormalise record counts the tie; it never drives a set.
bool is_split_tie(ZRV2_d_node* d) {
  // A null d_node is simply no split tie, so callers may pass the result of to_d_node() unchecked,
  // even for constraints that are not d_nodes.
  if (d == nullptr || d->as_renormalise() == nullptr) return false;
  ZRV2_g_node* const owner = static_cast<ZRV2_renormalise_d_node*>(d->as_renormalise())->renormalise_node;
  return owner != nullptr && owner->is_split_marker() != 0;
}

// The set-member step's driving test: an open constraint that is not held and no split tie.
bool has_driving_constraint(ZRV2_g_node* member) {
  // Early exit when the member reports all its open constraints as flagged; otherwise one active
  // link that passes the three tests is enough.
  if (member->all_open_constraints_flagged()) return false;
  bool found = false;
  zrv2_walk::for_active_links(member->end_links, [&found](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && !d->test_flag(ZRV2_d_node::kHeld) && !is_split_tie(d)) found = true;
  });
  return found;
}

// Hands the record to the processor together with the address of the node's slot; the processor
// deletes it later, so callers keep only a borrowed pointer. Nothing is analysed here: each caller
// decides whether analyse() follows now or is left to the record of a group. The template keeps
// the concrete type for that call.
template <class Record>
Record* store(ZRV2_g_node* node, ZRV2_foa_processor* processor, Record* record) {
  processor->register_record(record, &node->foa_data);
  return record;
}

}  // namespace

// Reports code 4 and yields no record, so callers must accept null as a normal result.
void* zrv2_foa_unsupported_record(ZRV2_g_node*, ZRV2_foa_processor* processor) {
  if (processor != nullptr) processor->push_code(4);
  return nullptr;
}

// Picks the record by the first test that matches, so the order of the tests is part of the
// behaviour: special nodes, groups resolved as a whole, driven nodes and variables all come before
// the plain choice by resolving group. Null is returned for a radius freedom, and for a dependent
// shape in resolving group 3.
void* zrv2_foa_make_default_record(ZRV2_g_node* node, ZRV2_foa_processor* processor) {
  if (node == nullptr || processor == nullptr) return nullptr;
  if (node->is_radius_freedom() != 0) return nullptr;
  // A relative transform whose instance marker came first: the marker's record made its record and
  // analysed it; a second record would count the same freedoms twice.
  if (node->foa_data != nullptr && node->kind() == RELATIVE_TRANSFORM) return node->foa_data;
  if (node->is_split_marker() != 0) return zrv2_foa_make_split_marker_record(node, processor);
  if (node->as_numerical_g_node() != nullptr) return zrv2_foa_make_numerical_record(node, processor);
  // Groups resolved as a whole.
  if (auto* set = dynamic_cast<ZRV2_resolved_set*>(node)) {
    // Stored before it is analysed, so that code reached from analyse() can already find the
    // record in the node's slot. The other branches keep the same order.
    auto* record = store(node, processor, new ZRV2_foa_resolved_set_data(set, processor));
    record->analyse();
    return record;
  }
  if (auto* pair = dynamic_cast<ZRV2_symmetric_pair*>(node)) {
    auto* record = store(node, processor, new ZRV2_foa_symmetric_pair_data(pair, processor));
    record->analyse();
    return record;
  }
  if (auto* chain = dynamic_cast<ZRV2_symmpatt_res_set*>(node)) {
    auto* record = store(node, processor, new ZRV2_foa_symmpatt_res_set_data(chain, processor));
    record->analyse();
    return record;
  }
  // Affine and scale-driven group nodes: placed by their defining constraints.
  if (dynamic_cast<ZRV2_affine_g_node*>(node) != nullptr || dynamic_cast<ZRV2_scalable_g_node*>(node) != nullptr) {
    // Only a carrier for the constraints: the record's constructor empties it into its own array,
    // in pop order.
    ZRV2_stack<ZRV2_v_node> driving;
    // A node that is scalable is driven by its defining value alone, even if it is affine too.
    // Absent constraints are not pushed, so a scalable node has at most one driver and an affine
    // node between zero and three.
    if (auto* scalable = dynamic_cast<ZRV2_scalable_g_node*>(node)) {
      if (ZRV2_v_node* v = scalable->defining_value_node()) driving.push(v);
    } else {
      for (int i = 0; i < 3; ++i)
        if (ZRV2_d_node* d = node->affine_defining_constraint(i)) driving.push(d);
    }
    auto* record = store(node, processor, new ZRV2_foa_subsequent_compute_data(node, driving, processor));
    record->analyse();
    return record;
  }
  if (node->as_variable() != nullptr) {
    // Created before it is stored because single_term_constraint() is a method of the record. It
    // gives null unless the variable has exactly one term, and then no parameter record is made
    // here.
    auto* record = new ZRV2_foa_variable_g_node_data(node, processor);
    // A variable that is the parameter of its one constraint: the help parameter's record first.
    ZRV2_v_node* term = record->single_term_constraint();
    ZRV2_d_node* d = term != nullptr ? term->to_d_node() : nullptr;
    if (d != nullptr && d->is_variable_parameter() != 0)
      if (ZRV2_p_node* p = zrv2_find_p_node(d->first_end_node(), d)) zrv2_foa_make_p_node_record(p, processor, 1);
    store(node, processor, record);
    // With solution_choice at -1 the record stays registered but unanalysed, so its freedoms exist
    // at most as placeholders for others to look up.
    if (node->solution_choice != -1) record->analyse();  // the solve mark
    return record;
  }
  const int group = node->resolving_group_kind();
  if (group == 3) {
    if (node->has_dependent_shape()) return nullptr;
    // Analysed by the record of its numerical group, which may have made it already.
    if (node->foa_data != nullptr) return node->foa_data;
    return store(node, processor, new ZRV2_foa_g_node_data(node, processor));
  }
  // The geometry still gets a record and an analysis, but one whose create_constraint_data() does
  // nothing, so the node's own constraints contribute no rows.
  if (group == 6) {
    auto* record = store(node, processor, new ZRV2_foa_no_constraints_data(node, processor));
    record->analyse();
    return record;
  }
  // The code is only a report: control goes on, and the node still gets one of the three records
  // below.
  if (group == 8 || group == 9 || group == 10) processor->push_code(4);
  ZRV2_foa_g_data* record = nullptr;
  // Dependence of the shape is tested before set membership, so a dependent curve inside a set
  // borrows the freedoms it depends on instead of being tied to the set's motion.
  if (node->has_dependent_shape()) record = new ZRV2_foa_regenerated_g_node_data(node, processor);
  else if (in_set_member_list(node)) record = new ZRV2_foa_in_set_g_node_data(node, processor);
  else record = new ZRV2_foa_g_node_data(node, processor);
  store(node, processor, record);
  record->analyse();
  return record;
}

// Gives each member a record tied to the set's motion. The set's own record should be analysed
// first, as both callers in this code arrange, since the members' rows refer to its freedoms.
void zrv2_foa_make_set_member_records(ZRV2_g_node* set, ZRV2_foa_processor* processor) {
  ZRV2_node_list* members = set != nullptr && processor != nullptr ? set->member_list() : nullptr;
  if (members == nullptr || members->head == nullptr) return;
  ZRV2_node* n = members->head;
  // The list is circular: the walk ends on returning to the head, which is why an empty list has
  // to be turned away first.
  do {
    auto* member = static_cast<ZRV2_g_node*>(n);
    auto* member_record = store(member, processor, new ZRV2_foa_in_set_g_node_data(member, processor));
    member_record->analyse();
    // Must follow the member's analyse(), which files the freedoms that all_freedoms_fixed() looks
    // at. A member marked fixed may still have open freedoms because it follows a movable set.
    if (!zrv2_is_internal_kind(member->kind()) && member->fixity == kFixityFixed &&
        !member_record->all_freedoms_fixed()) {
      // This second record holds those open freedoms. The member's slot already keeps
      // member_record, so this one goes to the processor's indirect list instead.
      auto* fix = new ZRV2_foa_subsequent_fix_data(member, processor);
      fix->analyse();
      processor->push_indirect(fix);
    }
    n = n->next;
  } while (n != members->head);
}

void* zrv2_foa_make_set_records(ZRV2_g_node* set, ZRV2_foa_processor* processor) {
  // Returning here also skips the member step, which zrv2_foa_make_numerical_record() carries out
  // itself for the sets of its group.
  if (set == nullptr || processor == nullptr) return nullptr;
  // A set solved by a numerical group whose record made the set's record first.
  if (set->foa_data != nullptr && set->resolving_group_kind() != 0) return set->foa_data;
  auto* record = store(set, processor, new ZRV2_foa_g_node_data(set, processor));
  // 1.
  if (set->resolving_group_kind() != 0) return record;
  // 2.
  record->analyse();
  // 3. member records
  zrv2_foa_make_set_member_records(set, processor);
  ZRV2_node_list* members = set->member_list();
  if (members != nullptr && members->head != nullptr) {
    // 4. driving constraint
    ZRV2_node* n = members->head;
    // Looks for the first member with a driving constraint; later members are not examined.
    do {
      auto* member = static_cast<ZRV2_g_node*>(n);
      if (has_driving_constraint(member)) {
        // The member's first end link whose constraint lacks the flag bit of value 2.
        ZRV2_v_node* driving = nullptr;
        if (member->end_links != nullptr && member->end_links->head != nullptr) {
          ZRV2_node* l = member->end_links->head;
          do {
            ZRV2_v_node* c = static_cast<ZRV2_ap_node*>(l)->node();
            // This search differs from has_driving_constraint(): it walks every end link, tests
            // another flag and also accepts constraints that are not d_nodes. It can therefore
            // choose a different constraint from the one that made the member qualify, or none.
            if (c != nullptr && (c->flags & ZRV2_v_node::kNotCountedFlag) == 0 && !is_split_tie(c->to_d_node())) {
              driving = c;
              break;
            }
            l = l->next;
          } while (l != member->end_links->head);
        }
        if (driving != nullptr) {
          ZRV2_stack<ZRV2_v_node> stack;
          stack.push(driving);
          // Built on the member, not on the set, and kept in the indirect list because the
          // member's slot is taken by its in-set record.
          auto* compute = new ZRV2_foa_subsequent_compute_data(member, stack, processor);
          compute->analyse();
          processor->push_indirect(compute);
        }
        // Ends the walk even if no driving constraint was picked, so a set gets at most one such
        // record.
        break;
      }
      n = n->next;
    } while (n != members->head);
  }
  return record;
}

// Null also means that the group already has a record, so it is not a sign of failure. A group
// solved by a resolving group is stored but not analysed here.
void* zrv2_foa_make_equal_size_record(ZRV2_g_node* group, ZRV2_foa_processor* processor) {
  if (group == nullptr || processor == nullptr || group->foa_data != nullptr) return nullptr;
  auto* record = store(group, processor, new ZRV2_foa_equal_size_data(group, processor));
  if (group->resolving_group_kind() == 0) record->analyse();
  return record;
}

// Unlike the equality groups' records, this one is analysed at once whatever resolves the pattern,
// and an occupied slot is not checked.
void* zrv2_foa_make_patt2d_record(ZRV2_g_node* pattern, ZRV2_foa_processor* processor) {
  if (zrv2_as_patt2d_node(pattern) == nullptr || processor == nullptr) return nullptr;
  auto* record = store(pattern, processor, new ZRV2_foa_patt2d_g_node_data(pattern, processor));
  record->analyse();
  return record;
}

void* zrv2_foa_make_equal_para_record(ZRV2_g_node* group, ZRV2_foa_processor* processor) {
  if (group == nullptr || processor == nullptr || group->foa_data != nullptr) return nullptr;
  auto* record = store(group, processor, new ZRV2_foa_equal_para_data(group, processor));
  if (group->resolving_group_kind() == 0) record->analyse();
  return record;
}

// Returns the number of help freedoms the new record counts, or 0 when none is made. The d_node
// tests run from special to general: a constraint with the offset-pair flag gets the offset record
// even if it also renormalises.
int zrv2_foa_make_constraint_record(ZRV2_v_node* constraint, ZRV2_foa_data* data, ZRV2_g_node* own) {
  if (constraint == nullptr || data == nullptr) return 0;
  ZRV2_foa_c_data* record = nullptr;
  if (ZRV2_d_node* d = constraint->to_d_node()) {
    if (d->kind == PARAMETER_VALUE) {
      // A parameter value is recorded only when no own geometry is given; otherwise the
      // constraint's slot is left as it was.
      if (own != nullptr) return 0;
      record = new ZRV2_foa_parameter_bond_data(d, data);
    } else if ((d->d_flags & ZRV2_d_node::kOffsetPair) != 0) {
      record = new ZRV2_foa_offset_data(d, data, own);
    } else if (d->is_renormalise() != 0 &&
               !(d->get_renormalised_node_2() != nullptr && d->get_renormalised_node_2()->is_between_rigid())) {
      record = new ZRV2_foa_renormalise_d_node_data(d, data, own);
    } else {
      record = new ZRV2_foa_d_node_data(d, data, own);
    }
  } else if (ZRV2_r_node* r = constraint->to_r_node()) {
    record = new ZRV2_foa_r_node_data(r, data);
  } else if (ZRV2_e_node* e = constraint->to_e_node()) {
    record = new ZRV2_foa_e_node_data(e, data);
  } else {
    return 0;
  }
  constraint->foa_data = record;
  return record->count_help_freedoms();
}

int zrv2_foa_make_cp_dependence_record(ZRV2_d_node* constraint, ZRV2_foa_data* data) {
  if (constraint == nullptr || data == nullptr) return 0;
  // The own geometry comes from the record itself and is null when that record does not belong to
  // a geometry node.
  auto* record = new ZRV2_foa_cp_dependence_data(constraint, data, data->geometry_node());
  constraint->foa_data = record;
  return record->count_help_freedoms();
}

// Classes 0 to 4 choose a specific record and any other value the general star record. For
// example, class 3 stores a pattern record on the spoke yet returns 0, while class 1 returns its
// help-freedom count.
int zrv2_foa_make_star_record(ZRV2_d_node* spoke, ZRV2_foa_data* data, int star_class) {
  if (spoke == nullptr || data == nullptr) return 0;
  ZRV2_foa_star_d_node_data* record = nullptr;
  switch (star_class) {
    case 0:
      record = new ZRV2_foa_symmetry_d_node_data(spoke, data);
      break;
    case 1:
      record = new ZRV2_foa_midstar_d_node_data(spoke, data);
      break;
    case 2:
      record = new ZRV2_foa_ert_d_node_data(spoke, data);
      break;
    case 3:
      record = new ZRV2_foa_pattern_d_node_data(spoke, data);
      break;
    case 4:
      record = new ZRV2_foa_patt2d_int_d_node_data(spoke, data);
      break;
    default:
      record = new ZRV2_foa_star_d_node_data(spoke, data);
      break;
  }
  spoke->foa_data = record;
  // Symmetry and midstar records count their help freedoms; ert, pattern and patt2d_int do not.
  return star_class == 0 || star_class == 1 ? record->count_help_freedoms() : 0;
}

// Makes no constraint record and always returns 0. Its one effect is that the help parameter of
// this geometry at the constraint has a record, in mode 1, before it is needed.
int zrv2_foa_make_equal_para_member_record(ZRV2_d_node* constraint, ZRV2_foa_data* data) {
  if (constraint == nullptr || data == nullptr) return 0;
  ZRV2_g_node* g = data->geometry_node();
  ZRV2_p_node* help = g != nullptr ? zrv2_find_p_node(g, constraint) : nullptr;
  if (help != nullptr) zrv2_foa_make_p_node_record(help, data->processor, 1);
  return 0;
}

void* zrv2_foa_make_numerical_record(ZRV2_g_node* node, ZRV2_foa_processor* processor) {
  if (node == nullptr || processor == nullptr || node->as_numerical_g_node() == nullptr) return nullptr;
  auto* record = store(node, processor, new ZRV2_foa_numerical_g_node_data(node, processor));
  record->analyse();
  // The members of the sets the group solved move with them.
  if (ZRV2_subdiagram* const s = record->subdiagram) {
    for (int i = 0, n = s->primary_count(); i < n; ++i) {
      ZRV2_g_node* const g = s->primary_node(i);
      // A missing node gets kind -1, which matches none of the set kinds and is skipped.
      const int kind = g != nullptr ? g->kind() : -1;
      if (kind == SCALABLE_SET || kind == UNI_SCALABLE_SET || kind == SET)
        zrv2_foa_make_set_member_records(g, processor);
    }
  }
  return record;
}
