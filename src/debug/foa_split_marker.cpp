// Freedom records of split markers: a split copy carried onto the geometry it was split from. The
// copy's motion freedoms (through the set or piece that holds it) and its source's (through the
// outside geometry) meet in one set of rows; the independent freedoms behind both sides are the
// record's columns, so whatever the two sides leave free together stays free, and what one side
// fixes the other follows.

#include "debug/foa_split_marker.h"

#include <algorithm>
#include <cmath>

#include "debug/foa_processor.h"
#include "graph/split_markers.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"

namespace {

// Ties split copies to their sources as linear rows, with a factory that registers a record on the
// marker node and then has it analysed. create_freedoms gathers the independent freedoms and
// constraint values behind both sides, count_rows files those values as local supports and sizes
// the system, and fill_jacobian writes the matrices from the same freedoms. The order matters:
// count_rows reads the support array that create_freedoms fills, and fill_jacobian enters a
// constraint value only while it is on the processor's local_supports list. The loops over
// instances skip inactive ones in the same order, which keeps rows and freedoms in step. The one-
// and two-point classes supply the instances and say which are active.
ZRV2_foa_g_data* g_record_of(ZRV2_g_node* node) { return dynamic_cast<ZRV2_foa_g_data*>(zrv2_foa_data_of(node)); }

// Visits the dependency links of a dependent freedom: f(base, coefficient).
template <class F>
void for_each_base(ZRV2_foa_freedom_node* freedom, F&& f) {
  if (freedom->dependencies == nullptr || freedom->dependencies->head == nullptr) return;
  ZRV2_node* const head = freedom->dependencies->head;
  ZRV2_node* n = head;
  do {
    auto* const link = static_cast<ZRV2_foa_dependent_freedom_node*>(n);
    if (ZRV2_foa_freedom_node* const base = link->depended_on()) f(base, link->coefficient);
    // The link is read again after f returns, so f must not unlink or delete it. The loop ends at
    // a null link as well as back at the head, so open and circular lists both work.
    n = n->next;
  } while (n != nullptr && n != head);
}

// Step 1 of the collection for one record: the bases behind its first n freedoms, each once under
// `mark`; constraint values on `values`, the others on `others`.
void collect_bases(ZRV2_foa_data* record, int n, ZRV2_flag& mark, ZRV2_stack<ZRV2_foa_freedom_node>& values,
                   ZRV2_stack<ZRV2_foa_freedom_node>& others) {
  // Marks before pushing, so a base reached through several freedoms of one side is stacked once.
  // The caller passes one flag per side, so a base behind both sides still reaches both pairs of
  // stacks.
  const auto take = [&](ZRV2_foa_freedom_node* base) {
    if (mark.is_marked(base)) return;
    mark.mark(base);
    if (base->is_constraint_freedom() != 0) values.push(base);
    else others.push(base);
  };
  // The caller counts n on the copy and passes it for the source too, whose record may hold fewer
  // freedoms.
  n = std::min(n, record->freedom_count());
  for (int k = 0; k < n; ++k) {
    ZRV2_foa_freedom_node* const x = record->freedom(k);
    if (x == nullptr) continue;
    // Fixed freedoms match neither branch and contribute no base.
    if (x->state == kFoaDependent) for_each_base(x, [&](ZRV2_foa_freedom_node* base, double) { take(base); });
    else if (x->state == kFoaIndependent && !mark.is_marked(x)) take(x);
  }
}

// A new array of the stack's entries in pop order; the stack is emptied. Null for an empty stack.
ZRV2_foa_freedom_node** take_array(ZRV2_stack<ZRV2_foa_freedom_node>& stack, std::int32_t* count) {
  *count = static_cast<std::int32_t>(stack.count());
  if (*count == 0) return nullptr;
  auto** array = new ZRV2_foa_freedom_node*[*count];
  for (std::int32_t i = 0; i < *count; ++i) array[i] = stack.pop();
  return array;
}

// A null or unlinked freedom counts as on no list, whatever its owner_list holds.
bool on_list(const ZRV2_foa_freedom_node* f, const ZRV2_node_list* list) {
  return f != nullptr && f->is_linked() && f->owner_list == list;
}

}  // namespace

// ---- common ----

ZRV2_foa_split_marker_data::ZRV2_foa_split_marker_data(ZRV2_split_marker_g_node* marker, ZRV2_foa_processor* processor)
    : ZRV2_foa_g_data(marker, processor), marker(marker) {
  // The freedom array will hold entries borrowed from the records of the instances and sources, so
  // this record must not claim them.
  owns_freedoms = 0;
}

// Frees the array but not the freedoms in it. The base destructor runs afterwards and must find a
// null array and a zero count.
ZRV2_foa_split_marker_data::~ZRV2_foa_split_marker_data() {
  delete[] freedoms;
  freedoms = nullptr;
  freedom_count_ = 0;
}

bool ZRV2_foa_split_marker_data::translation_only() const { return marker != nullptr && marker->marker_value != 0; }

ZRV2_g_node* ZRV2_foa_split_marker_data::source_of(ZRV2_g_node* instance) {
  if (instance == nullptr) return nullptr;
  ZRV2_g_node* const original = instance->get_split_original();
  // An uncut instance is its own source: both sides then read the same record, and their rows
  // cancel to zero.
  return original != nullptr ? original : instance;
}

int ZRV2_foa_split_marker_data::motion_freedoms(ZRV2_g_node* node, int translation_only) {
  ZRV2_foa_g_data* const record = g_record_of(node);
  if (record == nullptr) return 0;
  // Keeps callers inside the record's freedom array: a motion count of 3 on a record with 2
  // freedoms gives 2.
  return std::clamp(record->motion_freedom_count(translation_only), 0, record->freedom_count());
}

bool ZRV2_foa_split_marker_data::create_freedoms() {
  const int flag = translation_only() ? 1 : 0;
  // The x stacks take constraint values and the y stacks the other bases; 1 is the copies' side, 2
  // the sources'.
  ZRV2_stack<ZRV2_foa_freedom_node> x1;
  ZRV2_stack<ZRV2_foa_freedom_node> y1;
  ZRV2_stack<ZRV2_foa_freedom_node> x2;
  ZRV2_stack<ZRV2_foa_freedom_node> y2;
  {
    // Two flags are needed because one shared flag would hide from the second side what the first
    // had already taken. After the loop, ma tells which bases the copies' side has.
    ZRV2_auto_reset_flag ma(processor->mark_pool());
    ZRV2_auto_reset_flag mb(processor->mark_pool());
    // 1.
    for (int i = 0; i < marker_kind(); ++i) {
      if (!instance_active(i)) continue;
      ZRV2_g_node* const copy = instance(i);
      ZRV2_foa_g_data* const own = g_record_of(copy);
      ZRV2_foa_g_data* const from = g_record_of(source_of(copy));
      // Both sides are placed before the marker; a side without a record cannot be matched.
      if (own == nullptr || from == nullptr) return false;
      // The copy's count governs both sides, so freedom k of the copy is always paired with
      // freedom k of its source.
      const int n = motion_freedoms(copy, flag);
      collect_bases(own, n, ma, x1, y1);
      collect_bases(from, n, mb, x2, y2);
    }
    // 2.
    for (std::size_t i = y2.count(); i-- > 0;) {
      // Adds only bases the copies' side lacks, so each becomes one column. With y1 holding p and
      // q and y2 holding q and r, only r is added, giving three columns.
      ZRV2_foa_freedom_node* const x = y2.at(i);
      if (ma.is_marked(x)) continue;
      ma.mark(x);
      y1.push(x);
    }
    for (std::size_t i = x2.count(); i-- > 0;) {
      ZRV2_foa_freedom_node* const x = x2.at(i);
      if (ma.is_marked(x)) continue;
      ma.mark(x);
      x1.push(x);
    }
  }
  // 3.
  if (y1.empty()) return instances_agree();
  // Reached only with at least one independent base to solve for. Arrays from an earlier call are
  // freed first so that a repeated call does not leak them.
  delete[] freedoms;
  freedoms = take_array(y1, &freedom_count_);
  delete[] supports;
  supports = take_array(x1, &support_count);
  return true;
}

// Decides the case without columns, where nothing can be solved and the two sides must already
// match. Two fixed freedoms agree at once; two dependent ones agree when they rest on the same
// bases with coefficients closer than the angular resolution.
bool ZRV2_foa_split_marker_data::instances_agree() {
  const double angular = processor->angular_resolution();
  for (int i = 0; i < marker_kind(); ++i) {
    if (!instance_active(i)) continue;
    ZRV2_foa_data* const own = zrv2_foa_data_of(instance(i));
    ZRV2_foa_data* const from = zrv2_foa_data_of(source_of(instance(i)));
    if (own == nullptr || from == nullptr) return false;
    for (int k = 0; k < own->freedom_count(); ++k) {
      ZRV2_foa_freedom_node* const a = own->freedom(k);
      ZRV2_foa_freedom_node* const b = from->freedom(k);
      if (a == nullptr || b == nullptr || a->state != b->state) return false;
      // The states are equal here, so both sides are independent. This covers all freedoms of the
      // copy's record, including those past the motion freedoms that were collected.
      if (a->state == kFoaIndependent) return false;
      if (a->state != kFoaDependent) continue;
      // The lookup below walks only a's links, so the count comparison is what catches an extra
      // link on b.
      if (a->dependency_count() != b->dependency_count()) return false;
      bool same = true;
      for_each_base(a, [&](ZRV2_foa_freedom_node* base, double c) {
        ZRV2_foa_dependent_freedom_node* const link = zrv2_foa_find_link(b, base);
        // The negated comparison makes a NaN difference count as a mismatch.
        if (link == nullptr || !(std::fabs(link->coefficient - c) < angular)) same = false;
      });
      if (!same) return false;
    }
  }
  return true;
}

int ZRV2_foa_split_marker_data::count_rows() {
  // 1.
  for (int i = 0; i < support_count; ++i) {
    ZRV2_foa_freedom_node* const s = supports[i];
    // A value that is already a local support keeps its place, so a repeated call does not reorder
    // the list.
    if (s == nullptr || on_list(s, &processor->local_supports)) continue;
    s->move_to_list(&processor->local_supports, processor->local_supports.head);
  }
  // 2.
  const int flag = translation_only() ? 1 : 0;
  int t = 0;
  int r = 0;
  int n = 0;
  for (int i = 0; i < marker_kind(); ++i) {
    if (!instance_active(i)) continue;
    ZRV2_g_node* const copy = instance(i);
    const int translations = motion_freedoms(copy, 1);
    t += translations;
    r += motion_freedoms(copy, 0) - translations;
    // Counts the rows exactly as fill_jacobian will walk them: rotations are left out when the
    // marker is translation only.
    n += motion_freedoms(copy, flag);
  }
  // 3.
  translation_rows = t;
  rotation_rows = r;
  // Two split points with two translations each give t = 4 and r = 0, recorded as 2 translation
  // rows and 1 rotation row, since several points together also hold the turn. The returned n
  // stays 4.
  if (t > 2) {
    translation_rows = 2;
    rotation_rows = flag != 0 ? r : 1;
  }
  rotation_rows = std::min(rotation_rows, 1);
  // 4.
  return n;
}

void ZRV2_foa_split_marker_data::fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) {
  const int d = g.rows();
  if (g.cols() == 0 || d == 0) return;
  // Both halves of the rows (the instances' on top, the sources' below) subtract directly: the
  // transfer from one side to the other is the identity, so G = B_top - B_bottom and F likewise.
  zrv2_foa_matrix b(2 * d, g.cols());
  zrv2_foa_matrix a(2 * d, f.cols());
  b.set_zero();
  a.set_zero();
  const auto enter = [&](ZRV2_foa_freedom_node* x, int row) {
    // A fixed freedom leaves its half of the row at zero.
    if (x == nullptr || x->state == kFoaFixed) return;
    const auto add_base = [&](ZRV2_foa_freedom_node* base, double c) {
      if (base->is_constraint_freedom() != 0) {
        // Constraint values enter negated because they stand on the other side of G x = F s. If
        // the copy's freedom is 2p + 3s and the source's is q, the row becomes 2 and -1 in G and
        // -3 in F.
        if (on_list(base, &processor->local_supports) && base->column >= 0 && base->column < a.cols())
          a(row, base->column) -= c;
      } else if (on_list(base, &processor->solving_freedoms) && base->state == kFoaIndependent && base->column >= 0 &&
                 base->column < b.cols()) {
        // Adds rather than assigns, so several links to one base sum up. Bases that are off the
        // solving list or have no valid column are left out.
        b(row, base->column) += c;
      }
    };
    if (x->state == kFoaDependent) for_each_base(x, add_base);
    else add_base(x, 1.0);
  };
  const int flag = translation_only() ? 1 : 0;
  int j = 0;
  for (int i = 0; i < marker_kind() && j < d; ++i) {
    if (!instance_active(i)) continue;
    ZRV2_g_node* const copy = instance(i);
    ZRV2_foa_data* const own = zrv2_foa_data_of(copy);
    ZRV2_foa_data* const from = zrv2_foa_data_of(source_of(copy));
    if (own == nullptr || from == nullptr) continue;
    const int n = motion_freedoms(copy, flag);
    for (int k = 0; k < n && j < d; ++k, ++j) {
      enter(own->freedom(k), j);
      // When the source has no freedom k, the lower half stays zero and the row holds the copy's
      // freedom alone.
      if (k < from->freedom_count()) enter(from->freedom(k), j + d);
    }
  }
  for (int r = 0; r < d; ++r) {
    for (int c = 0; c < g.cols(); ++c) g(r, c) = b(r, c) - b(r + d, c);
    for (int c = 0; c < f.cols(); ++c) f(r, c) = a(r, c) - a(r + d, c);
  }
  // G vanishes when both sides move alike, as when each depends on p with coefficient 1 and the
  // row gives 1 - 1 = 0. Such rows determine nothing, so a failure code is pushed.
  if (processor->below_resolution(g.max_abs())) processor->push_code(3);
}

// ---- one-point ----

ZRV2_foa_one_point_marker_data::ZRV2_foa_one_point_marker_data(ZRV2_one_point_marker* marker,
                                                               ZRV2_foa_processor* processor)
    : ZRV2_foa_split_marker_data(marker, processor), one_point(marker) {}

ZRV2_g_node* ZRV2_foa_one_point_marker_data::instance(int i) { return i == 0 ? one_point->copy : nullptr; }

// ---- two-point ----

ZRV2_foa_two_point_marker_data::ZRV2_foa_two_point_marker_data(ZRV2_two_point_marker* marker,
                                                               ZRV2_foa_processor* processor)
    : ZRV2_foa_split_marker_data(marker, processor), two_point(marker) {}

ZRV2_g_node* ZRV2_foa_two_point_marker_data::instance(int i) {
  return i == 0 ? two_point->end_a : i == 1 ? two_point->end_b : nullptr;
}

bool ZRV2_foa_two_point_marker_data::instance_active(int i) {
  return (i == 0 && two_point->a_split != 0) || (i == 1 && two_point->b_split != 0);
}

bool ZRV2_foa_two_point_marker_data::collect_group_freedoms() {
  ZRV2_d_node* const c1 = two_point->renormalise_node();
  ZRV2_d_node* const c2 = c1 != nullptr ? c1->get_renormalised_node_2() : nullptr;
  if (c1 == nullptr || c2 == nullptr) return false;
  if (c1->is_between_rigid() || c2->is_between_rigid()) return false;
  const bool first = c1->renormalise_mode() != 0;
  const bool second = c2->renormalise_mode() != 0;
  if (first && second) return false;
  const auto numerical_end = [](ZRV2_d_node* d) {
    ZRV2_g_node* const a = d->first_end_node();
    if (a != nullptr && a->resolving_group_kind() == 3) return true;
    ZRV2_g_node* const b = d->second_end_node();
    return b != nullptr && b->resolving_group_kind() == 3;
  };
  // The constraint that is not renormalising is the one whose ends are tested. When neither is
  // renormalising the answer is false as well.
  if (first) return numerical_end(c2);
  if (second) return numerical_end(c1);
  return false;
}

// ---- factory ----

void* zrv2_foa_make_split_marker_record(ZRV2_g_node* node, ZRV2_foa_processor* processor) {
  if (node == nullptr || processor == nullptr) return nullptr;
  ZRV2_foa_split_marker_data* record = nullptr;
  if (auto* one = dynamic_cast<ZRV2_one_point_marker*>(node))
    record = new ZRV2_foa_one_point_marker_data(one, processor);
  else if (auto* two = dynamic_cast<ZRV2_two_point_marker*>(node))
    record = new ZRV2_foa_two_point_marker_data(two, processor);
  if (record == nullptr) {
    processor->push_code(4);
    return nullptr;
  }
  // Registration comes before the analysis, so the processor already owns the record whatever
  // analyse() does, and the record is returned even if a code was pushed.
  processor->register_record(record, &node->foa_data);
  record->analyse();
  return record;
}
