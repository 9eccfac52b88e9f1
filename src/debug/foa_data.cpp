/*
 * Builds the geometry-side records of the freedom analysis and the linear rows that tie their
 * freedoms together. A record creates its freedoms, then the records of the constraints on its
 * node; count_rows gathers the outside freedoms these reach into the processor's local supports,
 * and fill_jacobian writes own freedoms into G and supports into F. That order matters, because
 * the fill depends on what the count has collected. The base record also keeps the dependencies
 * between freedoms, copying, merging and cancelling links as freedoms are fixed or substituted.
 * Derived records adapt these steps to plain geometry, set members, equality groups, variables,
 * regenerated curves, help parameters and patterns.
 */
#include "debug/foa_data.h"
#include "debug/foa_list_walk.h"

#include <cstring>

#include "debug/foa_c_data.h"
#include "debug/foa_processor.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "numeric/derivative_context.h"
#include "nodes/v_node.h"
#include "prune/constraint_census.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "sets/patt2d_node.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

namespace {}  // namespace

// Answers null when the node is not an equal-size group, when the group has no last member link,
// or when that link leads to something other than a two-geometry constraint. The equality-group
// records treat null as having nothing to tie the group to.
ZRV2_d_node* zrv2_foa_equal_group_last_member(ZRV2_g_node* group) {
  auto* equal = dynamic_cast<ZRV2_equal_size*>(group);
  ZRV2_ap_node* link = equal != nullptr ? equal->last_member_link() : nullptr;
  return link != nullptr && link->node() != nullptr ? link->node()->to_d_node() : nullptr;
}

// The downcast is unchecked, so the node's slot must hold either null or a record derived from
// ZRV2_foa_data.
ZRV2_foa_data* zrv2_foa_data_of(ZRV2_g_node* node) {
  return node != nullptr ? static_cast<ZRV2_foa_data*>(node->foa_data) : nullptr;
}

// These numbers have to agree with the freedom_index values handed out by
// ZRV2_foa_g_node_data::create_freedoms, since the result is used to look a freedom up. There a
// size freedom starts at 2 by default, at 3 for an ellipse (so 3 and 4 for its two radii) and at 0
// for a linear pattern, which is why PATTERN_VALUE needs the geometry kind.
int zrv2_foa_r_node_freedom_index(int r_kind, int geometry_kind) {
  switch (r_kind) {
    case RADIUS:
    case PATT2D_VALUE_1:
      return 2;
    case MAJOR_RADIUS:
    case PATT2D_VALUE_2:
      return 3;
    case MINOR_RADIUS:
      return 4;
    case PATTERN_VALUE:
      return geometry_kind == CIRCULAR_PATTERN ? 2 : 0;
    default:
      return 0;
  }
}

// ---- ZRV2_foa_data ----

ZRV2_foa_data::ZRV2_foa_data(ZRV2_foa_processor* processor)
    : system(processor != nullptr ? processor->system : nullptr),
      context(processor != nullptr ? processor->context : nullptr),
      processor(processor) {}

// For freedoms, supports and auxiliaries only the arrays are released here; the nodes they point
// to belong elsewhere or are erased by a derived destructor. The generalised freedoms are owned
// and erased one by one. The constraint loop ends because erasing a constraint record also unlinks
// it, which brings the next one to the head.
ZRV2_foa_data::~ZRV2_foa_data() {
  delete[] freedoms;
  freedoms = nullptr;
  freedom_count_ = 0;
  delete[] supports;
  delete[] auxiliaries;
  for (int i = 0; i < generalised_count; ++i)
    if (generalised[i] != nullptr) generalised[i]->erase();
  delete[] generalised;
  if (constraint_list != nullptr) {
    while (constraint_list->head != nullptr) constraint_list->head->erase();
    delete constraint_list;
  }
}

bool ZRV2_foa_data::create_freedoms() {
  freedom_count_ = 0;
  freedoms = nullptr;
  return true;
}

// Has to run before fill_jacobian: besides adding up rows, collect_supports moves the outside
// freedoms that the constraints reach onto the processor's local supports, and the fill looks for
// its F columns there.
int ZRV2_foa_data::count_rows() {
  if (constraint_list == nullptr) return 0;
  int rows = 0;
  zrv2_foa_for_each_member(constraint_list, [&](ZRV2_node* n) {
    auto* c = static_cast<ZRV2_foa_c_data*>(n);
    c->collect_supports(&processor->local_supports, this);
    rows += c->rows;
  });
  return rows;
}

// Walks the constraint list in the same order as count_rows, so the offsets agree with the total.
// Records of 1, 2 and 1 rows start at rows 0, 1 and 3. Adding or removing a constraint record
// between the two calls would shift the rows.
void ZRV2_foa_data::fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) {
  if (constraint_list == nullptr) return;
  int offset = 0;
  zrv2_foa_for_each_member(constraint_list, [&](ZRV2_node* n) {
    auto* c = static_cast<ZRV2_foa_c_data*>(n);
    c->fill_rows(g, this, f, &processor->local_supports, offset);
    offset += c->rows;
  });
}

// generalised_flag switches the whole view of the record: count and access then go to the
// generalised array instead of the plain one. Code that goes through freedom() and freedom_count()
// works in either mode, while code that reads freedoms directly sees just the plain array.
int ZRV2_foa_data::freedom_count() const { return generalised_flag != 0 ? generalised_count : freedom_count_; }

ZRV2_foa_freedom_node* ZRV2_foa_data::freedom(int i) const {
  if (i < 0 || i >= freedom_count()) return nullptr;
  return generalised_flag != 0 ? generalised[i] : freedoms[i];
}

ZRV2_foa_freedom_node* ZRV2_foa_data::find_freedom_by_index(int index) const {
  for (int i = 0; i < freedom_count(); ++i) {
    ZRV2_foa_freedom_node* f = freedom(i);
    if (f != nullptr && f->freedom_index == index) return f;
  }
  return nullptr;
}

ZRV2_foa_freedom_node* ZRV2_foa_data::find_freedom_by_local_index(int index) const {
  for (int i = 0; i < freedom_count(); ++i) {
    ZRV2_foa_freedom_node* f = freedom(i);
    if (f != nullptr && f->local_index == index) return f;
  }
  return nullptr;
}

bool ZRV2_foa_data::owns_freedom(const ZRV2_foa_freedom_node* f) const {
  for (int i = 0; i < freedom_count(); ++i)
    if (freedom(i) == f) return true;
  return false;
}

// A record without freedoms answers true, and so does one whose entries are null.
bool ZRV2_foa_data::all_freedoms_fixed() const {
  for (int i = 0; i < freedom_count(); ++i)
    if (freedom(i) != nullptr && freedom(i)->state != kFoaFixed) return false;
  return true;
}

// Empties the stack, so the new entries follow the old ones newest first; a caller that wants
// creation order has to push in reverse. Only the array is replaced, and the freedom nodes keep
// their address and their list.
void ZRV2_foa_data::append_freedoms(ZRV2_stack<ZRV2_foa_freedom_node>& stack) {
  const int old = freedom_count();
  const int n = old + static_cast<int>(stack.count());
  auto** array = new ZRV2_foa_freedom_node*[n > 0 ? n : 1];
  for (int i = 0; i < old; ++i) array[i] = freedom(i);
  int k = old;
  while (ZRV2_foa_freedom_node* f = stack.pop()) array[k++] = f;
  delete[] freedoms;
  freedoms = array;
  freedom_count_ = k;
}

ZRV2_foa_constraint_list* ZRV2_foa_data::ensure_constraint_list() {
  if (constraint_list == nullptr) constraint_list = new ZRV2_foa_constraint_list(system, context, this);
  return constraint_list;
}

void ZRV2_foa_data::set_all_states(int state) {
  for (int i = 0; i < freedom_count(); ++i)
    if (freedom(i) != nullptr) freedom(i)->state = state;
}

void ZRV2_foa_data::file_all_freedoms() {
  for (int i = 0; i < freedom_count(); ++i) processor->file_freedom(freedom(i));
}

void ZRV2_foa_data::move_all_freedoms(ZRV2_node_list* list) {
  for (int i = 0; i < freedom_count(); ++i)
    if (freedom(i) != nullptr) freedom(i)->move_to_list(list, list->head);
}

// Fixed freedoms stay where they are, so a list filled this way, such as the local supports,
// receives just the freedoms that can still move.
void ZRV2_foa_data::move_open_freedoms(ZRV2_node_list* list) {
  for (int i = 0; i < freedom_count(); ++i)
    if (freedom(i) != nullptr && freedom(i)->state != kFoaFixed) freedom(i)->move_to_list(list, list->head);
}

// ---- dependency bookkeeping ----

void ZRV2_foa_data::fix_freedom(ZRV2_foa_freedom_node* freedom) {
  // Cuts the links of the freedoms that depend on this one, then fixes those left with no
  // dependency. The freedom's own state is not changed here. For example, y = 2x becomes fixed
  // once x is cut, while y = 2x + a stays dependent on a.
  if (freedom == nullptr || freedom->dependees == nullptr) return;
  ZRV2_stack<ZRV2_foa_freedom_node> touched;
  // A dependency is stored as two halves, one in the dependent's list and one in the base's list
  // of dependees. Unlinking through the partner takes out both, so the head changes on each pass
  // and the loop ends.
  while (freedom->dependees->head != nullptr) {
    auto* half = static_cast<ZRV2_foa_dependee_freedom_node*>(freedom->dependees->head);
    ZRV2_foa_freedom_node* y = half->dependent();
    if (y != nullptr) touched.push(y);
    if (half->partner != nullptr) zrv2_foa_unlink(half->partner);
    else half->erase();
  }
  while (ZRV2_foa_freedom_node* y = touched.pop()) {
    // A dependent with several links to the freedom is on the stack several times; the state test
    // makes the later visits do nothing.
    if (y->dependency_count() == 0 && y->state != kFoaFixed) {
      y->state = kFoaFixed;
      y->move_to_list(&processor->fixed_freedoms, processor->fixed_freedoms.head);
    }
  }
}

void ZRV2_foa_data::fix_all_freedoms() {
  for (int i = 0; i < freedom_count(); ++i)
    if (freedom(i) != nullptr && freedom(i)->state != kFoaFixed) fix_freedom(freedom(i));
}

// The result tells whether a link stands afterwards: false means that the coefficient was
// negligible or that merging cancelled it. With merge, c is added to an existing link, so 0.5 plus
// -0.5 removes the link and answers false. Without merge no existing link is looked for, which
// suits a freedom that does not yet depend on the same base.
bool ZRV2_foa_data::add_dependency(ZRV2_foa_freedom_node* freedom, ZRV2_foa_freedom_node* on, double c, bool merge) {
  if (freedom == nullptr || on == nullptr) return false;
  if (merge) {
    if (ZRV2_foa_dependent_freedom_node* link = zrv2_foa_find_link(freedom, on)) {
      link->coefficient += c;
      if (!processor->is_negligible(link->coefficient)) return true;
      zrv2_foa_unlink(link);
      return false;
    }
  }
  if (processor->is_negligible(c)) return false;
  return zrv2_foa_link(freedom, on, c);
}

// Makes the freedom equal to factor times from. A fixed source gives a fixed freedom, and an
// independent source gives one direct link. For a dependent source its bases are copied instead of
// linking to the source itself: with from = 2a - 0.5b and factor 3, the freedom becomes 6a - 1.5b.
void ZRV2_foa_data::copy_dependency(ZRV2_foa_freedom_node* freedom, ZRV2_foa_freedom_node* from, double factor) {
  if (freedom == nullptr || from == nullptr) return;
  switch (from->state) {
    case kFoaFixed:
      freedom->state = kFoaFixed;
      break;
    case kFoaDependent:
      freedom->state = kFoaDependent;
      if (from->dependencies != nullptr && from->dependencies->head != nullptr) {
        ZRV2_node* n = from->dependencies->head;
        do {
          auto* link = static_cast<ZRV2_foa_dependent_freedom_node*>(n);
          const double k = link->coefficient * factor;
          if (!processor->is_negligible(k)) add_dependency(freedom, link->depended_on(), k, false);
          n = n->next;
        } while (n != from->dependencies->head);
      }
      break;
    default:
      freedom->state = kFoaDependent;
      add_dependency(freedom, from, factor, false);
      break;
  }
  processor->file_freedom(freedom);
}

// A copy with factor 1, after which the freedom is placed explicitly: with the fixed freedoms when
// the source is fixed, otherwise with the dependent ones, even when the source is independent.
void ZRV2_foa_data::adopt_state(ZRV2_foa_freedom_node* freedom, ZRV2_foa_freedom_node* from) {
  if (freedom == nullptr || from == nullptr) return;
  copy_dependency(freedom, from, 1.0);
  ZRV2_foa_freedom_node_list* target =
      from->state == kFoaFixed ? &processor->fixed_freedoms : &processor->dependent_freedoms;
  freedom->move_to_list(target, target->head);
}

// Replaces the freedom by its bases in the freedoms that depend on it. With y = 2x + a and x =
// -0.5a, y receives 2 * -0.5 = -1 times a; this cancels its own a, the link goes, and y ends up
// fixed. When the freedom has no dependencies of its own, its links are simply removed.
void ZRV2_foa_data::substitute_freedom(ZRV2_foa_freedom_node* freedom) {
  if (freedom == nullptr || freedom->dependees == nullptr) return;
  ZRV2_auto_flag mark(processor->mark_pool());
  ZRV2_stack<ZRV2_foa_freedom_node> cancelled;
  if (freedom->dependees->head != nullptr && freedom->dependencies != nullptr &&
      freedom->dependencies->head != nullptr) {
    ZRV2_node* d = freedom->dependees->head;
    do {
      ZRV2_foa_freedom_node* y = static_cast<ZRV2_foa_dependee_freedom_node*>(d)->dependent();
      const ZRV2_foa_dependent_freedom_node* ylink = static_cast<ZRV2_foa_dependee_freedom_node*>(d)->partner;
      const double c1 = ylink != nullptr ? ylink->coefficient : 0.0;
      ZRV2_node* b = freedom->dependencies->head;
      do {
        auto* blink = static_cast<ZRV2_foa_dependent_freedom_node*>(b);
        // A false result means that this product left no link, so y may have run out of
        // dependencies. The mark puts y on the stack once even when several of its terms cancel.
        if (y != nullptr && !add_dependency(y, blink->depended_on(), c1 * blink->coefficient, true) &&
            !mark.is_marked(y)) {
          mark.mark(y);
          cancelled.push(y);
        }
        b = b->next;
      } while (b != freedom->dependencies->head);
      d = d->next;
    } while (d != freedom->dependees->head);
  }
  // The freedom's own dependees go: its dependents now depend on its bases.
  while (freedom->dependees->head != nullptr) {
    auto* half = static_cast<ZRV2_foa_dependee_freedom_node*>(freedom->dependees->head);
    if (half->partner != nullptr) zrv2_foa_unlink(half->partner);
    else half->erase();
  }
  while (ZRV2_foa_freedom_node* y = cancelled.pop()) {
    mark.clear_mark(y);
    // The count is taken only now because, until the loop above has run, y still holds its link to
    // the substituted freedom and would never count as empty.
    if (y->dependency_count() == 0) {
      y->state = kFoaFixed;
      y->move_to_list(&processor->fixed_freedoms, processor->fixed_freedoms.head);
    }
  }
}

// ---- ZRV2_foa_g_data ----

ZRV2_foa_g_data::ZRV2_foa_g_data(ZRV2_g_node* node, ZRV2_foa_processor* processor)
    : ZRV2_foa_data(processor), node(node) {}

ZRV2_foa_g_data::~ZRV2_foa_g_data() {
  // A negative owned_count means that the whole array is owned. Otherwise just the leading entries
  // are erased, since add_equal_group_freedoms appends freedoms that belong to the groups' own
  // records. Setting the array to null afterwards keeps the base destructor from releasing it
  // twice.
  if (owns_freedoms != 0 && freedoms != nullptr) {
    const int n = owned_count < 0 ? freedom_count_ : std::min<int>(owned_count, freedom_count_);
    for (int i = 0; i < n; ++i)
      if (freedoms[i] != nullptr) freedoms[i]->erase();
  }
  delete[] freedoms;
  freedoms = nullptr;
  freedom_count_ = 0;
}

// Looks at the constraint freedoms among the local supports and ignores ordinary geometry
// freedoms. The row counts as free when its entries in those columns are below the processor's
// resolution; with an empty support list it is free at once.
bool ZRV2_foa_g_data::row_free_of_supports(const zrv2_foa_matrix& f, int row) {
  ZRV2_node* n = processor->local_supports.head;
  if (n == nullptr) return true;
  do {
    auto* s = static_cast<ZRV2_foa_freedom_node*>(n);
    if (s->is_constraint_freedom() != 0 && s->column >= 0 && s->column < f.cols() &&
        !processor->below_resolution(f(row, s->column)))
      return false;
    n = n->next;
  } while (n != processor->local_supports.head);
  return true;
}

// For records whose freedoms need no special numbering: freedom_index and local_index are both the
// position in the array. The new freedoms start out in the processor's independent list.
bool ZRV2_foa_g_data::make_freedom_nodes() {
  const int n = geometry_freedom_count();
  delete[] freedoms;
  freedoms = n > 0 ? new ZRV2_foa_freedom_node*[n] : nullptr;
  freedom_count_ = n;
  for (int i = 0; i < n; ++i) {
    freedoms[i] = new ZRV2_foa_freedom_node(node, &processor->independent_freedoms);
    freedoms[i]->freedom_index = i;
    freedoms[i]->local_index = i;
  }
  return true;
}

bool ZRV2_foa_g_data::create_freedoms() { return make_freedom_nodes(); }

int ZRV2_foa_g_data::constraint_count() {
  return node != nullptr && node->end_links != nullptr ? node->end_links->active_count : 0;
}

// The links form a ring, so coming back to the head means that i is past the end. Together with
// constraint_count this visits the first active_count links of the ring. Each call walks from the
// head again.
ZRV2_h_node* ZRV2_foa_g_data::constraint_link(int i) {
  if (node == nullptr || node->end_links == nullptr || i < 0) return nullptr;
  ZRV2_node* n = node->end_links->head;
  for (int k = 0; k < i && n != nullptr; ++k) {
    n = n->next;
    if (n == node->end_links->head) return nullptr;
  }
  return static_cast<ZRV2_h_node*>(n);
}

// A fixed node counts as fixed unless its kind is internal. A frozen node counts only outside a
// set, because a member can still be carried along by its set.
bool ZRV2_foa_g_data::is_fixed() {
  if (node == nullptr) return false;
  if (!zrv2_is_internal_kind(node->kind()) && node->fixity == kFixityFixed) return true;
  return node->fixity == kFixityFrozen && node->containing_set(0) == nullptr;
}

// The order of the steps matters: parameter values are offered to records that must already exist,
// and the singular-tangency search replaces records made in the first step.
void ZRV2_foa_g_data::create_constraint_data() {
  const int n = constraint_count();
  // 1. constraint records
  for (int i = 0; i < n; ++i) {
    ZRV2_h_node* link = constraint_link(i);
    ZRV2_v_node* c = link != nullptr ? link->node() : nullptr;
    ZRV2_d_node* d = c != nullptr ? c->to_d_node() : nullptr;
    // Parameter values get no record in this pass; the second loop offers them to the other
    // constraints' records.
    if (c == nullptr || (d != nullptr && d->kind == PARAMETER_VALUE)) continue;
    c->create_foa_data(this, node);
  }
  // 2. PARAMETER_VALUE constraints are offered to the records made so far
  for (int i = 0; i < n; ++i) {
    ZRV2_h_node* link = constraint_link(i);
    ZRV2_v_node* c = link != nullptr ? link->node() : nullptr;
    ZRV2_d_node* d = c != nullptr ? c->to_d_node() : nullptr;
    if (d == nullptr || d->kind != PARAMETER_VALUE || constraint_list == nullptr) continue;
    zrv2_foa_for_each_member(
        constraint_list, [&](ZRV2_node* m) { static_cast<ZRV2_foa_c_data*>(m)->offer_parameter_value(d, processor); });
  }
  // 3. equality groups met twice
  ZRV2_stack<ZRV2_node> equal;
  // The null argument makes the group freedoms part of this record instead of handing them to a
  // caller.
  if (node != nullptr && node->collect_equal_constraints(equal) != 0) add_equal_group_freedoms(nullptr);
  // 4.
  add_singular_tangent_data();
  create_r_node_data();
}

// Finds the equality groups that this node reaches through at least two of its constraints and
// gives each one without a record a record with a single freedom. Two constraints of group A and
// one of group B yield a freedom for A only. With a stack the freedoms are handed to the caller;
// without one they are appended to this record.
void ZRV2_foa_g_data::add_equal_group_freedoms(ZRV2_stack<ZRV2_foa_freedom_node>* stack) {
  constexpr int kMaxGroups = 128;
  ZRV2_g_node* groups[kMaxGroups];
  int counts[kMaxGroups];
  int distinct = 0;
  const int n = constraint_count();
  for (int i = 0; i < n; ++i) {
    ZRV2_h_node* link = constraint_link(i);
    ZRV2_d_node* d = link != nullptr && link->node() != nullptr ? link->node()->to_d_node() : nullptr;
    ZRV2_g_node* group = d != nullptr ? d->get_equal_group_node() : nullptr;
    if (group == nullptr) continue;
    int k = 0;
    while (k < distinct && groups[k] != group) ++k;
    if (k == distinct) {
      if (distinct == kMaxGroups) continue;
      groups[distinct] = group;
      counts[distinct] = 0;
      ++distinct;
    }
    ++counts[k];
  }
  ZRV2_stack<ZRV2_foa_freedom_node> work;
  for (int k = 0; k < distinct; ++k) {
    // A group met once adds no coupling between this node's own constraints. One that already has
    // a record was handled through another node, and a second record would duplicate its freedom.
    if (counts[k] < 2 || groups[k]->foa_data != nullptr) continue;
    auto* record = new ZRV2_foa_equal_size_data(groups[k], processor);
    processor->register_record(record, &groups[k]->foa_data);
    record->create_freedoms();
    if (record->freedom_count() > 0) {
      work.push(record->freedom(0));
      if (stack != nullptr) stack->push(record->freedom(0));
    }
  }
  if (stack == nullptr && !work.empty()) {
    const int previous = freedom_count();
    append_freedoms(work);
    // The appended freedoms are owned by the group records, so ownership is limited to the entries
    // that were there before; otherwise the destructor would erase them a second time.
    owned_count = previous;
  }
}

void ZRV2_foa_g_data::create_r_node_data() {
  if (node == nullptr || node->r_links == nullptr || node->r_links->active_count == 0) return;
  ZRV2_node* n = node->r_links->head;
  for (int i = 0; i < node->r_links->active_count && n != nullptr; ++i) {
    ZRV2_r_node* r =
        static_cast<ZRV2_ap_node*>(n)->node() != nullptr ? static_cast<ZRV2_ap_node*>(n)->node()->to_r_node() : nullptr;
    if (r != nullptr) {
      // A renormalise group takes part unless one of its geometries holds the shared size.
      auto* group = dynamic_cast<ZRV2_radius_freedom*>(r->radius_freedom());
      const bool takes_part = r->variable_link != nullptr || processor->has_value_freedom(r) != 0 ||
                              (group != nullptr && !group->has_held_geometry());
      // A dimension becomes a row only when its value can itself change: through a variable,
      // through a value freedom from the processor, or through a group with no held geometry.
      // Otherwise the value is known, and the freedom it measures is fixed instead; a known
      // RADIUS, for instance, fixes the freedom with index 2.
      if (takes_part) {
        auto* record = new ZRV2_foa_r_node_data(r, this);
        r->foa_data = record;
      } else if (ZRV2_foa_freedom_node* f =
                     find_freedom_by_index(zrv2_foa_r_node_freedom_index(r->kind, node->kind()))) {
        f->state = kFoaFixed;
      }
    }
    n = n->next;
    // The list is a ring, so returning to the head ends the walk even if active_count promises
    // more entries.
    if (n == node->r_links->head) break;
  }
}

// Creates one auxiliary freedom for each help freedom that the constraint records ask for, appends
// them to this record's freedoms, and hands each constraint its own slice of the array. It
// therefore needs the constraint records to be complete, including any replacement by a
// singular-tangency record.
void ZRV2_foa_g_data::create_auxiliary_freedoms(ZRV2_stack<ZRV2_foa_freedom_node>* stack) {
  if (constraint_list == nullptr) return;
  int total = 0;
  zrv2_foa_for_each_member(constraint_list,
                           [&](ZRV2_node* m) { total += static_cast<ZRV2_foa_c_data*>(m)->help_freedom_count(); });
  auxiliary_count = total;
  if (total == 0) return;
  delete[] auxiliaries;
  auxiliaries = new ZRV2_foa_auxiliary_freedom_node*[total];
  ZRV2_stack<ZRV2_foa_freedom_node> fresh;
  for (int i = 0; i < total; ++i) {
    auxiliaries[i] = new ZRV2_foa_auxiliary_freedom_node(&processor->independent_freedoms);
    if (stack != nullptr) stack->push(auxiliaries[i]);
  }
  for (int i = total - 1; i >= 0; --i) fresh.push(auxiliaries[i]);  // pop order = creation order
  append_freedoms(fresh);
  int offset = 0;
  // The slices follow list order, as the counting did: records wanting 1, 0 and 2 freedoms take
  // entries 0, none, and 1 to 2.
  zrv2_foa_for_each_member(constraint_list, [&](ZRV2_node* m) {
    auto* c = static_cast<ZRV2_foa_c_data*>(m);
    const int k = c->help_freedom_count();
    if (k > 0) c->take_help_freedoms(reinterpret_cast<ZRV2_foa_freedom_node**>(auxiliaries + offset));
    offset += k;
  });
}

namespace {

// The geometry at the far end of a constraint record's own end link.
ZRV2_g_node* other_geometry(ZRV2_foa_c_data* c) {
  // A record with no own end link, or whose link does not lead to a two-geometry constraint, gives
  // null, and the searches below pass over it.
  ZRV2_h_node* own = c->own_end();
  ZRV2_d_node* d = own != nullptr && own->node() != nullptr ? own->node()->to_d_node() : nullptr;
  if (d == nullptr) return nullptr;
  return own == d->first_link() ? d->second_end_node() : d->first_end_node();
}

ZRV2_g_node* own_geometry(ZRV2_foa_c_data* c) { return c->own_end() != nullptr ? c->own_end()->owner_node() : nullptr; }

// Free-form curves: the singular-tangency rows cover lines, circles and ellipses only.
bool is_curve_node(ZRV2_g_node* g) {
  const int k = g->kind();
  return k != LINE && k != CIRCLE && k != FIXED_RADIUS_CIRCLE && k != ELLIPSE && k != POINT;
}

// An active constraint of `kind` at g whose far geometry has other's positive identity class.
ZRV2_d_node* constraint_to_class(ZRV2_g_node* g, ZRV2_g_node* other, int kind) {
  // Compares identity classes instead of node addresses, so a constraint to another node standing
  // for the same geometry is found too. Zero or a negative class means that there is nothing to
  // compare, and the answer is null.
  if (g == nullptr || other == nullptr || other->identity_class <= 0) return nullptr;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_active_constraints_of_kind(g, kind, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* link = links.at(i);
    ZRV2_d_node* d = link != nullptr && link->node() != nullptr ? link->node()->to_d_node() : nullptr;
    if (d == nullptr) continue;
    ZRV2_g_node* far = link == d->first_link() ? d->second_end_node() : d->first_end_node();
    if (far != nullptr && far->identity_class == other->identity_class) return d;
  }
  return nullptr;
}

bool same_positive_class(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}

}  // namespace

ZRV2_d_node* ZRV2_foa_g_data::find_constraint_to_class(ZRV2_g_node* g, ZRV2_g_node* other, int kind) {
  return constraint_to_class(g, other, kind);
}

// Looks for two constraints that meet at a point of tangency and replaces them by one record. At
// most one replacement is made per call: constructing the new record erases the second one, so the
// pointers gathered in the stacks cannot be used after that, and the function returns at once.
bool ZRV2_foa_g_data::add_singular_tangent_data() {
  if (constraint_list == nullptr) return false;
  // 1. tangencies (a) and coincidences (b), in list order
  ZRV2_stack<ZRV2_foa_c_data> a;
  ZRV2_stack<ZRV2_foa_c_data> b;
  zrv2_foa_for_each_member(constraint_list, [&](ZRV2_node* m) {
    auto* c = static_cast<ZRV2_foa_c_data*>(m);
    // The pair tests need the geometry at both ends, so records without an own end link, such as
    // those of equations or dimensions, are left out.
    if (c->own_end() == nullptr) return;
    if (c->is_tangent() != 0) a.push(c);
    else if (c->is_coincident() != 0) b.push(c);
  });
  // Stack slot 0 is the newest entry: list order reads from the far end.
  auto nth = [](ZRV2_stack<ZRV2_foa_c_data>& stack, std::size_t i) { return stack.at(stack.count() - 1 - i); };
  const double touch = processor->linear_resolution();
  // 2. a point held on two geometries that touch at it
  for (std::size_t i = 0; b.count() >= 2 && i < b.count(); ++i) {
    for (std::size_t j = i + 1; j < b.count(); ++j) {
      ZRV2_foa_c_data* p = nth(b, i);
      ZRV2_foa_c_data* q = nth(b, j);
      ZRV2_g_node* g1 = other_geometry(p);
      ZRV2_g_node* g2 = other_geometry(q);
      if (g1 == nullptr || g2 == nullptr) continue;
      // A tangency constraint between the two geometries settles the case. Without one, the
      // current geometry decides, within the linear resolution; points, free-form curves and pairs
      // of lines are left out of that test and qualify through a constraint alone.
      bool qualifies = constraint_to_class(g1, g2, TANGENT) != nullptr;
      if (!qualifies && !is_curve_node(g1) && !is_curve_node(g2) && g1->kind() != POINT && g2->kind() != POINT &&
          !(g1->kind() == LINE && g2->kind() == LINE)) {
        ZRV2_geometry* x = g1->geometry_object();
        ZRV2_geometry* y = g2->geometry_object();
        qualifies = x != nullptr && y != nullptr && zrv2_geometries_touch(x, y, touch);
      }
      if (!qualifies) continue;
      auto* record = new ZRV2_foa_g_gtang_singular_tangent(p, q, this);
      record->count_help_freedoms();
      return true;
    }
  }
  // 3. a tangency and a coincidence whose partners are themselves coincident
  for (std::size_t i = 0; i < a.count() && !b.empty(); ++i) {
    for (std::size_t j = 0; j < b.count(); ++j) {
      ZRV2_foa_c_data* p = nth(a, i);
      ZRV2_foa_c_data* q = nth(b, j);
      ZRV2_g_node* e1 = own_geometry(p);
      ZRV2_g_node* e2 = other_geometry(p);
      ZRV2_g_node* f1 = own_geometry(q);
      ZRV2_g_node* f2 = other_geometry(q);
      if (e1 == nullptr || e2 == nullptr || f1 == nullptr || f2 == nullptr) continue;
      // The own ends may sit on two different nodes. When both are lines, the pair is accepted
      // only if they share a positive identity class, meaning that they stand for the same line.
      if (e1->kind() == LINE && f1->kind() == LINE && !same_positive_class(e1, f1)) continue;
      // The partners must be tied by a coincidence of their own, because the new record takes its
      // rows from that third constraint.
      ZRV2_d_node* third = constraint_to_class(e2, f2, COINCIDENT);
      if (third == nullptr) continue;
      auto* record = new ZRV2_foa_gtang_g_singular_tangent(p, q, third, this);
      record->count_help_freedoms();
      return true;
    }
  }
  return false;
}

// ---- plain geometry ----

int ZRV2_foa_g_node_data::rotation_freedom_count() {
  // Radius nodes and position nodes have no turn. The three set kinds have one whatever their
  // direction says, and other geometry has one when it has a direction.
  if (node->is_radius_g_node() != 0 || node->is_position_g_node() != 0) return 0;
  const int k = node->kind();
  if (k == SCALABLE_SET || k == UNI_SCALABLE_SET || k == SET) return 1;
  return node->has_direction(1) != 0 ? 1 : 0;
}

int ZRV2_foa_g_node_data::translation_freedom_count() {
  if (node->is_position_g_node() != 0 || node->is_angle_resolved() != 0) return 0;
  // What is left of the node's total after the turn and the size parameters. A node with
  // freedom_count 2, one turn and no size parameter gets 2 - 1 - 0 = 1 translation, as a line
  // does, which can only move along its normal.
  return node->freedom_count - rotation_freedom_count() - zrv2_size_parameter_count(node);
}

int ZRV2_foa_g_node_data::size_freedom_count() {
  if (node->is_radius_g_node() != 0 || node->is_angle_resolved() != 0) return 0;
  const int k = node->kind();
  // A conic or spline with this rigidity gets exactly one size freedom, whatever its parameter
  // count. The translation count subtracts the parameter count directly, so this special case does
  // not change it.
  if ((k == CONIC || k == SPLINE) && node->is_rigidity_1() != 0) return 1;
  return zrv2_size_parameter_count(node);
}

int ZRV2_foa_g_node_data::geometry_freedom_count() {
  return translation_freedom_count() + rotation_freedom_count() + size_freedom_count();
}

int ZRV2_foa_g_node_data::rigid_freedom_count() { return rotation_freedom_count() + translation_freedom_count(); }

int ZRV2_foa_g_node_data::motion_freedom_count(int translation_only) {
  return translation_only != 0 ? translation_freedom_count() : rigid_freedom_count();
}

// Freedoms are laid out as translations, then the turn, then the sizes, and other records rely on
// that order. Each has two numbers: freedom_index, which names it for lookups and derivative rows,
// and local_index, which has fixed places for the turn (2) and the sizes (from 4, or 3 for a
// scalable set). With two translations, a turn and two sizes, an ellipse has freedom_index 0 to 4
// and local_index 0, 1, 2, 4, 5.
bool ZRV2_foa_g_node_data::create_freedoms() {
  const int t = translation_freedom_count();
  const int r = rotation_freedom_count();
  const int s = size_freedom_count();
  const int n = t + r + s;
  delete[] freedoms;
  freedoms = n > 0 ? new ZRV2_foa_freedom_node*[n] : nullptr;
  freedom_count_ = n;
  const int k = node->kind();
  int at = 0;
  for (int i = 0; i < t; ++i, ++at) {
    freedoms[at] = new ZRV2_foa_freedom_node(node, &processor->independent_freedoms);
    freedoms[at]->freedom_index = i;
    freedoms[at]->local_index = i;
  }
  // For these two offset kinds the first translation carries a different freedom_index, so a
  // lookup of index 0 does not find it. Its local_index stays 0.
  if (n > 0 && t > 0) {
    if (k == OFFSET_PARAMETRIC) freedoms[0]->freedom_index = 3;
    if (k == OFFSET_ELLIPSE) freedoms[0]->freedom_index = 5;
  }
  if (r == 1) {
    freedoms[at] = new ZRV2_foa_freedom_node(node, &processor->independent_freedoms);
    // A line or linear pattern has its turn at index 1, directly after its offset; other kinds
    // have it at 2, after x and y. The set-member rows and the pattern ties look turns up by these
    // numbers.
    freedoms[at]->freedom_index = k == LINE || k == LINEAR_PATTERN ? 1 : 2;
    freedoms[at]->local_index = 2;
    ++at;
  }
  // b is the first local_index of the sizes and c their first freedom_index. A scalable set uses 3
  // for both, which continues its x, y and turn without a gap.
  int b = 4;
  int c = 2;
  switch (k) {
    case ELLIPSE:
      c = 3;
      break;
    case SPLINE:
    case CONIC:
      c = node->is_rigidity_1() != 0 ? 3 : 2;
      break;
    case SCALABLE_SET:
      b = 3;
      c = 3;
      break;
    case LINEAR_PATTERN:
    case RELATIVE_TRANSFORM:
      c = 0;
      break;
    default:
      break;
  }
  // Sizes are held in two cases: a circular pattern that has instances, and a member of a rigid
  // set, which can move with its set but not change size.
  bool fix_sizes = false;
  if (node->as_circular_pattern_node() != nullptr) {
    auto* pattern = dynamic_cast<ZRV2_pattern_node*>(node);
    fix_sizes = pattern != nullptr && pattern->instance_count() != 0;
  }
  if (ZRV2_g_node* set = node->containing_set(0); set != nullptr && set->kind() == SET) fix_sizes = true;
  for (int j = 0; j < s; ++j, ++at) {
    freedoms[at] = new ZRV2_foa_freedom_node(node, &processor->independent_freedoms);
    freedoms[at]->freedom_index = c + j;
    freedoms[at]->local_index = b + j;
    if (fix_sizes) {
      freedoms[at]->state = kFoaFixed;
      // The constructor put the freedom in the independent list, so it has to be filed again after
      // its state is changed by hand.
      processor->file_freedom(freedoms[at]);
    }
  }
  ensure_constraint_list();
  return true;
}

void ZRV2_foa_g_node_data::create_constraint_data() {
  ZRV2_foa_g_data::create_constraint_data();
  // Auxiliary freedoms are counted from the constraint records, so they can be made only after the
  // base step has built them.
  if (constraint_list != nullptr && constraint_list->head != nullptr) create_auxiliary_freedoms(nullptr);
}

// A member of a scalable or uni-scalable set moves, turns and scales with the set: each of the
// member's open freedoms gives one row, the freedom (G) against its motion with the set's
// translations, turn and scale (the set-member kernel of the solver, into F).
static void fill_scaled_member_rows(ZRV2_foa_data* self, zrv2_foa_matrix& g, zrv2_foa_matrix& f,
                                    ZRV2_foa_data* set_record, ZRV2_geometry* member, ZRV2_geometry* set_geometry) {
  ZRV2_foa_processor* const processor = self->processor;
  const int set_kind = set_geometry->kind();
  // The set's freedoms in the kernel's column order: tx, ty, turn, scale.
  if ((set_kind != SCALABLE_SET && set_kind != UNI_SCALABLE_SET) || set_record->freedom_count() != 4) {
    // The kernel's four columns are matched to the set's freedoms by position, so a set record
    // with another number of freedoms cannot be used. The counted rows then stay empty and code 4
    // is reported.
    processor->push_code(4);
    return;
  }
  ZRV2_derivative_context member_context;
  member_context.geometry = member;
  member_context.prepare_for_analysis();
  member_context.length_scale = processor->rotation_radius;
  ZRV2_derivative_context set_context;
  set_context.geometry = set_geometry;
  set_context.prepare_for_analysis();
  // The member's motion with the set is measured from the set's reference point, so the centre has
  // to be in place before the kernel runs.
  set_geometry->reference_point(set_context.centre, 1);
  set_context.length_scale = processor->rotation_radius;
  // Rows are indexed by the member's freedom_index and columns by the set's freedom; that is why
  // the loop below passes over indices from 7 up.
  double j[7][7] = {};
  if (set_kind == SCALABLE_SET) member_context.scalable_set_member_jacobian(set_context, j);
  else member_context.uni_scalable_set_member_jacobian(set_context, j, 4);
  // The solver's kernel turns the set clockwise for a positive turn; the analysis turns every set
  // counter-clockwise (as the rows of rigid-set members and of the constraints do).
  for (auto& row : j) row[2] = -row[2];
  int row = 0;
  for (int i = 0; i < self->freedom_count() && row < g.rows(); ++i) {
    ZRV2_foa_freedom_node* own = self->freedom(i);
    if (own == nullptr || own->state == kFoaFixed || own->freedom_index < 0 || own->freedom_index >= 7) continue;
    if (own->column >= 0 && own->column < g.cols()) g(row, own->column) = 1.0;
    for (int k = 0; k < 4; ++k) {
      // A set freedom enters F only while it is on the local supports, because its column number
      // refers to that list. count_rows put the set's open freedoms there.
      ZRV2_foa_freedom_node* s = set_record->freedom(k);
      if (s != nullptr && s->state != kFoaFixed && s->is_linked() && s->owner_list == &processor->local_supports &&
          s->column < f.cols())
        f(row, s->column) = j[own->freedom_index][k];
    }
    // Fixed members' freedoms are passed over without using a row, so the filled rows are packed
    // from the top and any surplus of the count stays empty at the end.
    ++row;
  }
}

// ---- in-set member ----

bool ZRV2_foa_in_set_g_node_data::is_fixed() {
  // A member's own fixity is not consulted: it counts as fixed only when its set is fixed and the
  // set is not of an internal kind.
  ZRV2_g_node* set = node->containing_set(0);
  return set != nullptr && !zrv2_is_internal_kind(set->kind()) && set->fixity == kFixityFixed;
}

// The set's open freedoms become the supports, since the member moves with them. A set that can
// scale adds one row for the member's size: with two translations and no turn, a member has 2 rows
// in a rigid set and 3 in a scalable one.
int ZRV2_foa_in_set_g_node_data::count_rows() {
  ZRV2_g_node* set = node->containing_set(0);
  ZRV2_foa_data* set_record = zrv2_foa_data_of(set);
  if (set_record != nullptr) set_record->move_open_freedoms(&processor->local_supports);
  return rotation_freedom_count() + translation_freedom_count() + (set != nullptr && set->kind() != SET ? 1 : 0);
}

void ZRV2_foa_in_set_g_node_data::fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) {
  ZRV2_g_node* set = node->containing_set(0);
  ZRV2_foa_data* set_record = zrv2_foa_data_of(set);
  ZRV2_geometry* member = node->geometry_object();
  ZRV2_geometry* set_geometry = set != nullptr ? set->geometry_object() : nullptr;
  // A missing set, record or geometry leaves the rows empty and reports code 4 instead of failing.
  if (set == nullptr || set_record == nullptr || member == nullptr || set_geometry == nullptr) {
    processor->push_code(4);
    return;
  }
  if (set->kind() != SET) {
    fill_scaled_member_rows(this, g, f, set_record, member, set_geometry);
    return;
  }
  // A member of a rigid set moves with the set: translations (tx, ty) and a turn about the set's
  // reference point R, measured as a length on the rotation radius. Each of the member's motion
  // freedoms gives one row: the freedom (G) against its motion with the set (M, into F).
  const double rs = processor->rotation_radius;
  ZRV2_vector_2d r;
  set_geometry->reference_point(r, 1);
  // Looked up by index and not by position: 0 and 1 are the set's translations and 2 its turn. A
  // null entry simply leaves its column out.
  ZRV2_foa_freedom_node* set_freedom[3] = {set_record->find_freedom_by_index(0), set_record->find_freedom_by_index(1),
                                           set_record->find_freedom_by_index(2)};
  int row = 0;
  // The row number moves on even when the own freedom is fixed or absent, so the motion freedoms
  // keep the places they were counted at.
  auto put_row = [&](ZRV2_foa_freedom_node* own, const double m[3]) {
    if (row >= g.rows()) return;
    if (own != nullptr && own->state != kFoaFixed && own->column < g.cols()) g(row, own->column) = 1.0;
    for (int k = 0; k < 3; ++k) {
      ZRV2_foa_freedom_node* s = set_freedom[k];
      if (s != nullptr && s->state != kFoaFixed && s->is_linked() && s->owner_list == &processor->local_supports &&
          s->column < f.cols())
        f(row, s->column) = m[k];
    }
    ++row;
  };
  const int kind = node->kind();
  if (kind == LINE) {
    ZRV2_vector_2d d;
    ZRV2_vector_2d b;
    member->line_direction(d, 1);
    member->line_point(b, 1);
    const ZRV2_vector_2d n(-d.y, d.x);  // the offset freedom moves the line along this normal
    const ZRV2_vector_2d turn(-(b.y - r.y), b.x - r.x);
    // Turning the set moves the line's point b at right angles to b - r, and only the part along
    // the normal shifts the line. With direction (1, 0), b = (3, 2), r = (0, 0) and rs = 1.5, the
    // normal is (0, 1) and the turn (-2, 3), so the row is 0, 1, 3 / 1.5 = 2.
    const double offset[3] = {n.x, n.y, (n.x * turn.x + n.y * turn.y) / rs};
    // The member and the set turn by the same amount, both measured as a length on the same
    // radius, so the coefficient is 1 with no division.
    const double rotation[3] = {0.0, 0.0, 1.0};
    if (translation_freedom_count() > 0) put_row(find_freedom_by_index(0), offset);
    if (rotation_freedom_count() > 0) put_row(find_freedom_by_index(1), rotation);
    return;
  }
  ZRV2_vector_2d q;
  member->reference_point(q, 1);
  const ZRV2_vector_2d turn(-(q.y - r.y), q.x - r.x);
  // With q = (4, 1), r = (1, 0) and rs = 2, the turn is (-1, 3), which gives -0.5 in the x row and
  // 1.5 in the y row.
  const double along_x[3] = {1.0, 0.0, turn.x / rs};
  const double along_y[3] = {0.0, 1.0, turn.y / rs};
  const double rotation[3] = {0.0, 0.0, 1.0};
  if (translation_freedom_count() > 0) put_row(find_freedom_by_index(0), along_x);
  if (translation_freedom_count() > 1) put_row(find_freedom_by_index(1), along_y);
  if (rotation_freedom_count() > 0) put_row(find_freedom_by_index(2), rotation);
}

// ---- equality group ----

bool ZRV2_foa_equal_size_data::create_freedoms() {
  // The group has one freedom, the size its members share. The constraint list is made even if it
  // stays empty.
  delete[] freedoms;
  freedoms = new ZRV2_foa_freedom_node*[1];
  freedoms[0] = new ZRV2_foa_freedom_node(node, &processor->independent_freedoms);
  freedoms[0]->freedom_index = 0;
  freedoms[0]->local_index = 0;
  freedom_count_ = 1;
  ensure_constraint_list();
  return true;
}

bool ZRV2_foa_equal_size_data::is_fixed() {
  ZRV2_d_node* last = zrv2_foa_equal_group_last_member(node);
  if (last == nullptr) return true;
  // The group's size can change only when both ends of its last member constraint have records;
  // without them there is nothing in the analysis to tie it to, and it counts as fixed.
  return !(zrv2_foa_data_of(last->first_end_node()) != nullptr && zrv2_foa_data_of(last->second_end_node()) != nullptr);
}

void ZRV2_foa_equal_size_data::create_constraint_data() {
  if (is_fixed()) return;
  ZRV2_foa_g_data::create_constraint_data();
  ZRV2_d_node* last = zrv2_foa_equal_group_last_member(node);
  // The last member's constraint is the tie between the group and the analysed geometry. Its slot
  // is filled only when empty, so a record made through another route is kept. The null own
  // geometry makes the record take the constraint's first end.
  if (last != nullptr && last->foa_data == nullptr) {
    auto* record = new ZRV2_foa_d_node_data(last, this, nullptr);
    last->foa_data = record;
  }
}

// ---- equal-parameter group ----

bool ZRV2_foa_equal_para_data::create_freedoms() {
  delete[] freedoms;
  freedoms = new ZRV2_foa_freedom_node*[1];
  freedoms[0] = new ZRV2_foa_freedom_node(node, &processor->independent_freedoms);
  freedoms[0]->freedom_index = 0;
  freedoms[0]->local_index = 0;
  freedom_count_ = 1;
  ensure_constraint_list();
  ZRV2_d_node* const last = zrv2_foa_equal_group_last_member(node);
  // The freedom and the list already exist at this point, so a false answer still leaves a record
  // with one freedom, but without a parameter.
  if (last == nullptr) return false;
  ZRV2_node* const help = last->get_equal_para_node();
  parameter =
      help != nullptr && static_cast<ZRV2_s_node*>(help)->is_p_node() ? static_cast<ZRV2_p_node*>(help) : nullptr;
  // Mode 5 gives the parameter a freedom that does not follow the group. The group's row ties the
  // group to this parameter, so a parameter that followed the group in turn would close a circle.
  if (parameter != nullptr && parameter->foa_data == nullptr) zrv2_foa_make_p_node_record(parameter, processor, 5);
  return true;
}

namespace {

// The one freedom of the group parameter's help-parameter record; null when there is none.
ZRV2_foa_freedom_node* parameter_freedom(ZRV2_p_node* parameter) {
  auto* const record = parameter != nullptr ? static_cast<ZRV2_foa_data*>(parameter->foa_data) : nullptr;
  return record != nullptr && record->freedom_count() > 0 ? record->freedom(0) : nullptr;
}

}  // namespace

// One row is counted whether or not the parameter can move. If its freedom is fixed or absent, no
// support is added, and the row then holds the group's freedom at zero.
int ZRV2_foa_equal_para_data::count_rows() {
  ZRV2_foa_freedom_node* const f = parameter_freedom(parameter);
  if (f != nullptr && f->state != kFoaFixed)
    f->move_to_list(&processor->local_supports, processor->local_supports.head);
  return 1;
}

void ZRV2_foa_equal_para_data::fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) {
  if (g.rows() < 1) return;
  ZRV2_foa_freedom_node* const own = freedom_count() > 0 ? freedom(0) : nullptr;
  if (own != nullptr && own->column >= 0 && own->column < g.cols()) g(0, own->column) = 1.0;
  // The row says that the group's freedom equals the parameter's. Column 0 is taken directly,
  // which rests on the parameter's freedom being the first of the local supports, as count_rows
  // arranges it.
  if (f.cols() > 0) f(0, 0) = 1.0;
}

// ---- variable ----

ZRV2_v_node* ZRV2_foa_variable_g_node_data::single_term_constraint() {
  ZRV2_ap_node_list* terms = node->cf_links;
  // The terms form a ring, so a single entry is its own successor. A variable with no term or with
  // several gives null, and then no constraint record is made for it.
  if (terms == nullptr || terms->head == nullptr || terms->head->next != terms->head) return nullptr;
  ZRV2_v_node* c = static_cast<ZRV2_ap_node*>(terms->head)->node();
  if (ZRV2_d_node* d = c != nullptr ? c->to_d_node() : nullptr) return d->representative();
  return c;
}

bool ZRV2_foa_variable_g_node_data::create_freedoms() {
  delete[] freedoms;
  freedoms = new ZRV2_foa_freedom_node*[1];
  freedoms[0] = new ZRV2_foa_freedom_node(node, &processor->independent_freedoms);
  freedoms[0]->freedom_index = 0;
  freedoms[0]->local_index = 0;
  freedom_count_ = 1;
  ensure_constraint_list();
  return true;
}

int ZRV2_foa_variable_g_node_data::translation_freedom_count() {
  auto* variable = dynamic_cast<ZRV2_variable_g_node*>(node);
  // A variable has exactly one freedom, which counts as a translation when its value is a length
  // and as a rotation otherwise; the rotation count is the complement.
  return variable != nullptr && variable->length_valued != 0 ? 1 : 0;
}

int ZRV2_foa_variable_g_node_data::rotation_freedom_count() { return 1 - translation_freedom_count(); }

void ZRV2_foa_variable_g_node_data::create_constraint_data() {
  ZRV2_v_node* c = single_term_constraint();
  if (c == nullptr) return;
  c->create_foa_data(this, nullptr);
  create_auxiliary_freedoms(nullptr);
}

void ZRV2_foa_variable_g_node_data::fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) {
  ZRV2_v_node* c = single_term_constraint();
  auto* record = c != nullptr ? static_cast<ZRV2_foa_c_data*>(c->foa_data) : nullptr;
  // There is at most one constraint, so its rows start at 0 and no offset is kept. The record is
  // read from the constraint's own slot.
  if (record != nullptr) record->fill_rows(g, this, f, &processor->local_supports, 0);
}

// ---- dependent-shape curve ----

ZRV2_foa_regenerated_g_node_data::ZRV2_foa_regenerated_g_node_data(ZRV2_g_node* node, ZRV2_foa_processor* processor)
    : ZRV2_foa_g_data(node, processor) {
  // The freedoms gathered by create_freedoms belong to the geometries the curve depends on, so
  // this record must not erase them.
  owns_freedoms = 0;
}

// A dependent curve has no freedoms of its own: it takes the open freedoms of the geometries it
// depends on. Those geometries need their records first, because a partner without one is passed
// over. The mark keeps a freedom reached through two dependences from being listed twice.
bool ZRV2_foa_regenerated_g_node_data::create_freedoms() {
  ZRV2_auto_reset_flag mark(processor->mark_pool());
  ZRV2_stack<ZRV2_foa_freedom_node> collected;
  const int n = constraint_count();
  for (int i = 0; i < n; ++i) {
    ZRV2_h_node* link = constraint_link(i);
    ZRV2_d_node* d = link != nullptr && link->node() != nullptr ? link->node()->to_d_node() : nullptr;
    if (d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE)) continue;
    ZRV2_h_node* other = link->partner;
    ZRV2_foa_data* record = other != nullptr ? zrv2_foa_data_of(other->owner_node()) : nullptr;
    if (record == nullptr) continue;
    for (int k = 0; k < record->freedom_count(); ++k) {
      ZRV2_foa_freedom_node* f = record->freedom(k);
      if (f == nullptr || f->state == kFoaFixed || mark.is_marked(f)) continue;
      mark.mark(f);
      collected.push(f);
    }
  }
  // Collection order: the stack pops newest first, so reverse it once.
  ZRV2_stack<ZRV2_foa_freedom_node> ordered;
  while (ZRV2_foa_freedom_node* f = collected.pop()) ordered.push(f);
  delete[] freedoms;
  freedoms = nullptr;
  freedom_count_ = 0;
  append_freedoms(ordered);
  if (is_fixed()) set_all_states(kFoaFixed);
  return true;
}

int ZRV2_foa_regenerated_g_node_data::motion_freedom_count(int translation_only) {
  if (translation_only != 0) return node->has_direction(0) != 0 ? 1 : 0;
  return node->freedom_count - zrv2_size_parameter_count(node);
}

// ---- help parameter ----

ZRV2_foa_p_node_data::ZRV2_foa_p_node_data(ZRV2_p_node* p_node, ZRV2_foa_processor* processor, int mode)
    : ZRV2_foa_data(processor), p_node(p_node), mode(mode) {}

ZRV2_foa_p_node_data::~ZRV2_foa_p_node_data() {
  // Only an owned freedom is erased: in some cases the entry is borrowed from the constraint's
  // record, which goes on using it. The array itself is released by the base destructor.
  if (owns_freedom != 0 && freedoms != nullptr && freedom_count_ > 0 && freedoms[0] != nullptr) freedoms[0]->erase();
}

// Goes through the cases in order and stops at the first that fits: a held parameter, a group
// member, then the mode. The last resort follows the end geometry's first freedom, or makes a
// freedom that is fixed if the constraint has a record or lies between rigid geometry.
bool ZRV2_foa_p_node_data::create_freedoms() {
  ZRV2_ap_node* link = p_node->end_link;
  ZRV2_v_node* c = link != nullptr ? link->node() : nullptr;
  ZRV2_d_node* d_node = c != nullptr ? c->to_d_node() : nullptr;
  auto* d = c != nullptr ? static_cast<ZRV2_foa_c_data*>(c->foa_data) : nullptr;
  const int end = d_node != nullptr && d_node->first_end_node() == link->owner_node() ? 0 : 1;
  ZRV2_g_node* end_geometry = link != nullptr ? link->owner_node() : nullptr;
  delete[] freedoms;
  freedoms = new ZRV2_foa_freedom_node*[1];
  freedoms[0] = nullptr;
  freedom_count_ = 1;
  // The freedom is created in the independent list and filed once its state is set, so callers
  // need no further step unless they adopt another state.
  auto make = [&](int state) {
    auto* f = new ZRV2_foa_auxiliary_freedom_node(&processor->independent_freedoms);
    f->constraint_node = c;
    f->end = end;
    f->help_point = p_node;
    f->state = state;
    processor->file_freedom(f);
    return f;
  };
  // 1. a held help parameter
  if (p_node->fixity == 0) {
    freedoms[0] = make(kFoaFixed);
    owns_freedom = 1;
    return true;
  }
  // 2. a member of an equal-parameter group with a record of its own, other than the group's own
  // parameter: it follows the group's common parameter. (The exception for mode 3 concerns a second
  // owner beside the group's resolving owner, which group nodes do not keep.)
  if (ZRV2_equal_para* const group = p_node->equal_parameter_group(0)) {
    ZRV2_foa_data* const group_record = zrv2_foa_data_of(group);
    ZRV2_d_node* const last = zrv2_foa_equal_group_last_member(group);
    // The group's own parameter is left out because the group's record already depends on it;
    // adopting the group's state here would make the two depend on each other.
    const bool group_parameter = group->resolving_group_kind() != 3 && last != nullptr &&
                                 last->get_equal_para_node() == static_cast<ZRV2_node*>(p_node);
    if (group_record != nullptr && group_record->freedom_count() > 0 && !group_parameter) {
      freedoms[0] = make(kFoaIndependent);
      adopt_state(freedoms[0], group_record->freedom(0));
      owns_freedom = 1;
      // The constraint's rows must refer to the new freedom, which follows the group, and no
      // longer to the help freedom they had.
      if (d != nullptr) d->replace_help_freedom(end_geometry, freedoms[0]);
      return true;
    }
  }
  // 3. by mode
  if (mode == 3) {
    // Nothing else refers to this freedom, so the record owns it and erases it with itself.
    freedoms[0] = make(kFoaIndependent);
    owns_freedom = 1;
    return true;
  }
  if (mode == 4) {
    freedoms[0] = make(kFoaIndependent);
    owns_freedom = 1;
    return true;
  }
  ZRV2_g_node* help_geometry = d != nullptr ? end_geometry : nullptr;
  if (mode == 5 || (d != nullptr && d->help_freedom_at(help_geometry) != nullptr)) {
    if (d == nullptr) {
      const bool held = d_node != nullptr && d_node->is_between_rigid();
      freedoms[0] = make(held ? kFoaFixed : kFoaIndependent);
      owns_freedom = 1;
    } else {
      // Borrowed from the constraint record, so owns_freedom stays 0. In mode 5 the constraint may
      // have no help freedom at this end; the entry is then null although the count is 1, so
      // readers have to test the pointer.
      freedoms[0] = d->help_freedom_at(help_geometry);
      owns_freedom = 0;
    }
    if (auto* aux = freedoms[0] != nullptr ? freedoms[0]->as_auxiliary() : nullptr) aux->help_point = p_node;
    return true;
  }
  if (ZRV2_foa_data* geometry_record = zrv2_foa_data_of(end_geometry);
      geometry_record != nullptr && geometry_record->freedom_count() > 0) {
    // With no help freedom at hand, the parameter follows the first freedom of the geometry at its
    // end with coefficient 1, or is fixed if that freedom is fixed.
    freedoms[0] = make(kFoaIndependent);
    adopt_state(freedoms[0], geometry_record->freedom(0));
    owns_freedom = 1;
    return true;
  }
  const bool held = d != nullptr || (d_node != nullptr && d_node->is_between_rigid());
  freedoms[0] = make(held ? kFoaFixed : kFoaIndependent);
  owns_freedom = 1;
  return true;
}

// A parameter has at most one record. The mode matters only for the call that creates it; later
// calls get the existing record even when they pass another mode.
ZRV2_foa_p_node_data* zrv2_foa_make_p_node_record(ZRV2_p_node* p, ZRV2_foa_processor* processor, int mode) {
  if (p == nullptr || processor == nullptr) return nullptr;
  if (p->foa_data != nullptr) return static_cast<ZRV2_foa_p_node_data*>(p->foa_data);
  auto* record = new ZRV2_foa_p_node_data(p, processor, mode);
  processor->register_record(record, &p->foa_data);
  record->create_freedoms();
  return record;
}

// ---- freedom tied to a partner's help parameter ----

ZRV2_foa_equal_parameter::ZRV2_foa_equal_parameter(ZRV2_foa_freedom_node* freedom, ZRV2_p_node* partner,
                                                   ZRV2_foa_processor* processor)
    : ZRV2_foa_data(processor), freedom_node(freedom), partner(partner) {
  // The freedom belongs to the caller: the record only refers to it, and its destructor releases
  // just the array. A null freedom leaves the record empty.
  if (freedom == nullptr) return;
  freedoms = new ZRV2_foa_freedom_node*[1];
  freedoms[0] = freedom;
  freedom_count_ = 1;
}

// The partner's record has to exist with a freedom before this is called; otherwise the answer is
// false and the freedom keeps its state.
bool ZRV2_foa_equal_parameter::adopt_partner_state() {
  auto* record = partner != nullptr ? static_cast<ZRV2_foa_data*>(partner->foa_data) : nullptr;
  ZRV2_foa_freedom_node* from = record != nullptr && record->freedom_count() > 0 ? record->freedom(0) : nullptr;
  if (freedom_node == nullptr || from == nullptr) return false;
  adopt_state(freedom_node, from);
  return true;
}

// ---- two-dimensional pattern ----

ZRV2_foa_freedom_node* ZRV2_foa_patt2d_g_node_data::reference_turn(int which) {
  ZRV2_patt2d_g_node* pattern = zrv2_as_patt2d_node(node);
  ZRV2_g_node* reference = pattern == nullptr ? nullptr
                           : which == 0       ? pattern->first_reference
                                              : pattern->second_reference;
  ZRV2_foa_data* record = zrv2_foa_data_of(reference);
  // Index 1 is where a line keeps its turn. A reference without a record gives null, and the tie
  // row then has no support.
  return record != nullptr ? record->find_freedom_by_index(1) : nullptr;
}

ZRV2_g_node* ZRV2_foa_patt2d_g_node_data::value_node(int which) {
  ZRV2_patt2d_g_node* pattern = zrv2_as_patt2d_node(node);
  if (pattern == nullptr) return nullptr;
  return which == 0 ? pattern->first_linear_pattern : pattern->second_linear_pattern;
}

ZRV2_foa_freedom_node* ZRV2_foa_patt2d_g_node_data::value_step(int which) {
  ZRV2_foa_data* record = zrv2_foa_data_of(value_node(which));
  // Index 0 is the size freedom of a linear pattern, whose sizes are numbered from 0.
  return record != nullptr ? record->find_freedom_by_index(0) : nullptr;
}

namespace {

// Moves a freedom that is not fixed to the processor's local supports (once).
void to_local_supports(ZRV2_foa_freedom_node* freedom, ZRV2_foa_processor* processor) {
  if (freedom == nullptr || freedom->state == kFoaFixed) return;
  // Leaves a freedom that is already a support in its place, so one shared by two ties is moved
  // only once.
  if (freedom->is_linked() && freedom->owner_list == &processor->local_supports) return;
  freedom->move_to_list(&processor->local_supports, processor->local_supports.head);
}

bool is_local_support(const ZRV2_foa_freedom_node* freedom, const ZRV2_foa_processor* processor) {
  return freedom != nullptr && freedom->state != kFoaFixed && freedom->is_linked() &&
         freedom->owner_list == &processor->local_supports;
}

}  // namespace

int ZRV2_foa_patt2d_g_node_data::count_rows() {
  // Kept for fill_jacobian, which places the tie rows behind these. With 3 constraint rows and
  // both value nodes present the total is 3 + 2 + 2 = 7: the turns take rows 3 and 4 and the steps
  // rows 5 and 6.
  constraint_rows = ZRV2_foa_g_node_data::count_rows();
  int values = 0;
  for (int which : {0, 1}) {
    if (value_node(which) == nullptr) continue;
    to_local_supports(value_step(which), processor);
    ++values;
  }
  for (int which : {1, 0}) to_local_supports(reference_turn(which), processor);
  return constraint_rows + values + 2;
}

void ZRV2_foa_patt2d_g_node_data::fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) {
  ZRV2_foa_g_node_data::fill_jacobian(g, f);
  // The tie rows start after every row of the constraint records (a record may give more than one
  // row, so the records' count is not the place).
  auto tie = [&](int r, ZRV2_foa_freedom_node* own, ZRV2_foa_freedom_node* support) {
    if (r >= g.rows()) return;
    // The own entry is written only for an independent freedom, and the support only if it is on
    // the local supports. Without a support the row says that the own freedom does not move.
    if (own != nullptr && own->state == kFoaIndependent && own->column >= 0 && own->column < g.cols())
      g(r, own->column) = 1.0;
    if (is_local_support(support, processor) && support->column >= 0 && support->column < f.cols())
      f(r, support->column) = 1.0;
  };
  // The pattern's first two freedoms are its turns, each equal to the turn of its reference. These
  // two rows are counted and placed even when a reference is missing.
  for (int which = 0; which < 2; ++which) tie(constraint_rows + which, freedom(which), reference_turn(which));
  // The steps: a row for each value node present whose own step freedom is not fixed; a fixed own
  // step leaves its counted row empty and the next tie takes the next free row.
  int r = constraint_rows + 2;
  // Freedoms 2 and 3 are the steps. With constraint_rows = 3 and the first step fixed, the second
  // step goes into row 5 and row 6 stays empty.
  for (int which = 0; which < 2; ++which) {
    ZRV2_foa_freedom_node* own = freedom(2 + which);
    if (value_node(which) == nullptr || own == nullptr || own->state == kFoaFixed) continue;
    tie(r++, own, value_step(which));
  }
}
