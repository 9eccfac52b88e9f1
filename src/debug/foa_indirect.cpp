// Records of groups placed as a whole: the freedoms their constraints involve are expressed through
// the independent freedoms behind them, and the common analysis runs over those with the chain rule.

#include <new>

#include "debug/foa_c_data.h"
#include "debug/foa_data.h"
#include "debug/foa_list_walk.h"
#include "debug/foa_processor.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/v_node.h"

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {

// A new array of the stack's entries in pop order; the stack is emptied. Null for an empty stack.
ZRV2_foa_freedom_node** take_array(ZRV2_stack<ZRV2_foa_freedom_node>& stack, std::int32_t* count) {
  *count = static_cast<std::int32_t>(stack.count());
  if (*count == 0) return nullptr;
  auto** array = new ZRV2_foa_freedom_node*[*count];
  for (std::int32_t i = 0; i < *count; ++i) array[i] = stack.pop();
  return array;
}

}  // namespace

ZRV2_foa_indirect::ZRV2_foa_indirect(ZRV2_g_node* node, ZRV2_foa_processor* processor)
    : ZRV2_foa_g_data(node, processor) {}

ZRV2_foa_indirect::~ZRV2_foa_indirect() {
  if (sub != nullptr) {
    // `sub` only borrows this record's list (create_freedoms, step 6), so it is detached before
    // `sub` is deleted.
    sub->constraint_list = nullptr;
    delete sub;
    sub = nullptr;
  }
  delete[] freedoms;
  freedoms = nullptr;
  freedom_count_ = 0;
}

void ZRV2_foa_indirect::collect_group_freedoms(ZRV2_foa_freedom_node_list* list) {
  zrv2_foa_for_each_member(constraint_list,
                           [&](ZRV2_node* n) { static_cast<ZRV2_foa_c_data*>(n)->collect_supports(list, nullptr); });
}

// Empties the stack and replaces its freedoms by the ones behind them: a dependent freedom gives
// the entries of its dependency list, an independent one itself, another state nothing. Marks keep
// each base single. With x1 depending on u and v, and x2 on v alone, `freedoms` ends up with u and
// v once each; constraint freedoms go to `supports` instead.
void ZRV2_foa_indirect::collect_bases(ZRV2_stack<ZRV2_foa_freedom_node>& stack) {
  ZRV2_auto_reset_flag mark(processor->mark_pool());
  ZRV2_stack<ZRV2_foa_freedom_node> a;
  ZRV2_stack<ZRV2_foa_freedom_node> b;
  auto take = [&](ZRV2_foa_freedom_node* base) {
    if (base == nullptr || mark.is_marked(base)) return;
    mark.mark(base);
    // A nonzero marker_kind() drops rotation bases here; fill_jacobian hands base_matrices the
    // same condition, and the two must agree.
    if (base->is_constraint_freedom() != 0) b.push(base);
    else if (marker_kind() == 0 || !base->is_rotation_freedom()) a.push(base);
  };
  while (ZRV2_foa_freedom_node* f = stack.pop()) {
    if (f->state == kFoaDependent) {
      if (f->dependencies != nullptr && f->dependencies->head != nullptr) {
        ZRV2_node* n = f->dependencies->head;
        do {
          take(static_cast<ZRV2_foa_dependent_freedom_node*>(n)->depended_on());
          n = n->next;
        } while (n != f->dependencies->head);
      }
    } else if (f->state == kFoaIndependent) {
      take(f);
    }
  }
  delete[] freedoms;
  freedoms = take_array(a, &freedom_count_);
  delete[] supports;
  supports = take_array(b, &support_count);
}

// Constraint records come first because the freedoms are gathered from them onto the processor's
// solving list. That list is then drained, `sub` gets the geometry freedoms found on it, and
// `freedoms` and `supports` get the bases behind the whole collection.
bool ZRV2_foa_indirect::create_freedoms() {
  // 1.
  ensure_constraint_list();
  create_group_constraint_data();
  // 2.
  ZRV2_foa_freedom_node_list& solving = processor->solving_freedoms;
  collect_group_freedoms(&solving);
  // 3. drain: member freedoms (S1) and all (S2), each filed by its state
  ZRV2_stack<ZRV2_foa_freedom_node> s1;
  ZRV2_stack<ZRV2_foa_freedom_node> s2;
  while (solving.head != nullptr) {
    auto* f = static_cast<ZRV2_foa_freedom_node*>(solving.head);
    if (f->is_constraint_freedom() == 0) s1.push(f);
    s2.push(f);
    processor->file_freedom(f);
    // If file_freedom leaves the node at the head, it is moved on by hand here; otherwise the loop
    // would not advance.
    if (solving.head == f) f->move_to_list(&processor->independent_freedoms, processor->independent_freedoms.head);
  }
  // 4. the sub-record over S1 (stack order)
  delete sub;
  sub = new ZRV2_foa_data(processor);
  sub->freedom_count_ = static_cast<std::int32_t>(s1.count());
  sub->freedoms = sub->freedom_count_ > 0 ? new ZRV2_foa_freedom_node*[sub->freedom_count_] : nullptr;
  for (std::int32_t i = 0; i < sub->freedom_count_; ++i) sub->freedoms[i] = s1.at(static_cast<std::size_t>(i));
  // 5.
  collect_bases(s2);
  // 6.
  sub->constraint_list = constraint_list;
  // 7.
  ZRV2_stack<ZRV2_foa_freedom_node> made;
  create_auxiliary_freedoms(&made);
  if (!made.empty()) sub->append_freedoms(made);
  return true;
}

// Besides adding up the members' rows it moves the supports onto the processor's local list, so a
// call has an effect beyond the returned number.
int ZRV2_foa_indirect::count_rows() {
  int rows = 0;
  zrv2_foa_for_each_member(constraint_list, [&](ZRV2_node* n) { rows += static_cast<ZRV2_foa_c_data*>(n)->rows; });
  for (int i = 0; i < support_count; ++i)
    if (supports[i] != nullptr) supports[i]->move_to_list(&processor->local_supports, processor->local_supports.head);
  return rows;
}

// Writes each member freedom of `sub` as a row over its bases: b for own freedoms, a for supports,
// the latter with the sign turned. For x = 0.5 u + 2 s, with u at position 0 and s in column 1,
// the row of x gets 0.5 in column 0 of b and -2 in column 1 of a. Fixed freedoms leave their row
// zero.
void ZRV2_foa_indirect::base_matrices(mx::matrix& b, mx::matrix& a, bool drop_rotations) {
  b.set_zero();
  a.set_zero();
  auto own_column = [this](ZRV2_foa_freedom_node* base) {
    for (int k = 0; k < freedom_count(); ++k)
      if (freedom(k) == base) return k;
    return -1;
  };
  for (int i = 0; i < sub->freedom_count(); ++i) {
    ZRV2_foa_freedom_node* x = sub->freedom(i);
    if (x == nullptr) continue;
    if (x->state == kFoaDependent && x->dependencies != nullptr && x->dependencies->head != nullptr) {
      ZRV2_node* n = x->dependencies->head;
      do {
        auto* link = static_cast<ZRV2_foa_dependent_freedom_node*>(n);
        ZRV2_foa_freedom_node* base = link->depended_on();
        if (base != nullptr && base->is_constraint_freedom() != 0) {
          if (base->column >= 0 && base->column < a.cols()) a(i, base->column) = -link->coefficient;
        } else if (base != nullptr && (!drop_rotations || !base->is_rotation_freedom())) {
          const int k = own_column(base);
          if (k >= 0 && k < b.cols()) b(i, k) = link->coefficient;
        }
        n = n->next;
      } while (n != x->dependencies->head);
    } else if (x->state == kFoaIndependent) {
      const int k = own_column(x);
      if (k >= 0 && k < b.cols()) b(i, k) = 1.0;
    }
  }
}

void ZRV2_foa_indirect::fill_jacobian(mx::matrix& g, mx::matrix& f) {
  const int n = sub->freedom_count();
  // 1.-2. the group's rows against the member freedoms (D) and the supports (E)
  for (int i = 0; i < n; ++i)
    if (ZRV2_foa_freedom_node* x = sub->freedom(i)) x->column = i;
  mx::matrix d(g.rows(), n);
  mx::matrix e(f.rows(), f.cols());
  d.set_zero();
  e.set_zero();
  // `column` has to hold the position in `sub` during this call. An independent freedom can sit in
  // both arrays, which is why its column is set again afterwards.
  sub->fill_jacobian(d, e);
  // The own freedoms keep their matrix index (their position: every base is independent).
  for (int k = 0; k < freedom_count(); ++k)
    if (ZRV2_foa_freedom_node* x = freedom(k)) x->column = k;
  // 3.-4.
  mx::matrix b(n, g.cols());
  mx::matrix a(n, f.cols());
  base_matrices(b, a, marker_kind() != 0);
  g = mx::multiply(d, b);
  mx::matrix da = mx::multiply(d, a);
  for (int c = 0; c < f.cols(); ++c)
    for (int r = 0; r < f.rows(); ++r) f(r, c) = e(r, c) + da(r, c);
}

// ---- subsequent compute ----

ZRV2_foa_subsequent_compute_data::ZRV2_foa_subsequent_compute_data(ZRV2_g_node* node,
                                                                   ZRV2_stack<ZRV2_v_node>& constraints,
                                                                   ZRV2_foa_processor* processor)
    : ZRV2_foa_indirect(node, processor) {
  // Takes the constraints off the caller's stack, which is left empty. The destructor frees only
  // the array, not the nodes.
  driving_count = static_cast<std::int32_t>(constraints.count());
  driving = driving_count > 0 ? new ZRV2_v_node*[driving_count] : nullptr;
  for (std::int32_t i = 0; i < driving_count; ++i) driving[i] = constraints.pop();
}

ZRV2_foa_subsequent_compute_data::~ZRV2_foa_subsequent_compute_data() { delete[] driving; }

void ZRV2_foa_subsequent_compute_data::create_group_constraint_data() {
  for (std::int32_t i = 0; i < driving_count; ++i)
    if (driving[i] != nullptr) driving[i]->create_foa_data(this, nullptr);
}

// ---- subsequent fix ----

bool ZRV2_foa_subsequent_fix_data::create_freedoms() {
  // No constraints are involved here: the members are the unfixed freedoms of the node's existing
  // record, and without a record `sub` stays empty.
  ZRV2_foa_data* own = zrv2_foa_data_of(node);
  ZRV2_stack<ZRV2_foa_freedom_node> s1;
  if (own != nullptr)
    for (int i = 0; i < own->freedom_count(); ++i)
      if (own->freedom(i) != nullptr && own->freedom(i)->state != kFoaFixed) s1.push(own->freedom(i));
  delete sub;
  sub = new ZRV2_foa_data(processor);
  sub->freedom_count_ = static_cast<std::int32_t>(s1.count());
  sub->freedoms = sub->freedom_count_ > 0 ? new ZRV2_foa_freedom_node*[sub->freedom_count_] : nullptr;
  for (std::int32_t i = 0; i < sub->freedom_count_; ++i) sub->freedoms[i] = s1.at(static_cast<std::size_t>(i));
  // Must follow the copying loop, because collect_bases empties s1.
  collect_bases(s1);
  return true;
}

// One row per member freedom, so three unfixed freedoms give three rows however many bases they
// share.
int ZRV2_foa_subsequent_fix_data::count_rows() {
  for (int i = 0; i < support_count; ++i)
    if (supports[i] != nullptr) supports[i]->move_to_list(&processor->local_supports, processor->local_supports.head);
  return sub != nullptr ? sub->freedom_count() : 0;
}

// Each row states a member freedom through its bases, so B and A are the result without a product
// with D. base_matrices does not check the row index, so both matrices need at least count_rows()
// rows.
void ZRV2_foa_subsequent_fix_data::fill_jacobian(mx::matrix& g, mx::matrix& f) {
  for (int k = 0; k < freedom_count(); ++k)
    if (ZRV2_foa_freedom_node* x = freedom(k)) x->column = k;
  mx::matrix b(g.rows(), g.cols());
  mx::matrix a(f.rows(), f.cols());
  base_matrices(b, a, false);
  g = b;
  f = a;
}
