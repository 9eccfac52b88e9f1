/*
 * Expresses a solved group's freedom analysis in the columns and rows of its subdiagram.
 * create_freedoms prepares the subdiagram and ties each independent freedom to one column;
 * count_rows then numbers the supports' columns behind those and adds the constraint values;
 * fill_jacobian forms one wide Jacobian and deals its columns out to G and F; finish_analysis
 * deletes the rows. The steps must run in that order, because each reads the column ties and
 * counts left by the one before. The ties point at freedoms that mostly belong to other records,
 * so the group erases only the constraint freedoms it made.
 */
#include "debug/foa_numerical.h"

#include <algorithm>

#include "debug/foa_factory.h"
#include "debug/foa_processor.h"
#include "foundation/linalg/dense_vector.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "numeric/derivative_context.h"
#include "numeric/jacobian_sink.h"
#include "numeric/row_help_parameter.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_freedom_analysis.h"
#include "numeric/subdiagram_g_record.h"
#include "zrv/zrv_enums.h"

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {

// Local indices of the canonical layout (translations 0 and 1, rotation 2, sizes 4 and 5).
constexpr int kRotationLocal = 2;
constexpr int kFirstSizeLocal = 4;
constexpr int kSecondSizeLocal = 5;

// Members whose freedoms the group's columns carry: not stars, not curves whose shape another
// geometry drives.
bool node_kind_is_line(const ZRV2_subdiagram_g_record* r) { return r->g_node != nullptr && r->g_node->kind() == LINE; }

// Null, stars and curves of dependent shape bring no column to the group; the last kind gets its
// record in finish_analysis, once the group itself is done.
bool is_column_member(ZRV2_g_node* g) { return g != nullptr && g->kind() != STAR_NODE && !g->has_dependent_shape(); }

// The smaller of the two counts keeps the index in link_member within the freedoms the record
// really has; a record that is not a geometry record offers all of its freedoms.
int geometry_freedoms_of(ZRV2_foa_data* data) {
  if (auto* g = dynamic_cast<ZRV2_foa_g_data*>(data))
    return std::min(g->geometry_freedom_count(), data->freedom_count());
  return data->freedom_count();
}

// The record of a member, made (not analysed) when the resolved list has not reached it yet.
ZRV2_foa_data* member_record(ZRV2_g_node* g, ZRV2_foa_processor* processor) {
  if (g->foa_data == nullptr) g->create_foa_data(processor);
  return zrv2_foa_data_of(g);
}

// Restores the subdiagram's column count after the Jacobian was formed with extra columns.
class RaisedColumns {
 public:
  // Both old widths are kept, since matrix_size grows only when the raised count exceeds it. With
  // 6 variables, a matrix size of 7 and 3 extra columns both become 9, and the destructor puts
  // back 6 and 7.
  RaisedColumns(ZRV2_subdiagram* s, int extra) : s_(s), variables_(s->variable_count), size_(s->matrix_size) {
    s_->variable_count += extra;
    s_->matrix_size = std::max(s_->matrix_size, s_->variable_count);
  }
  ~RaisedColumns() {
    s_->variable_count = variables_;
    s_->matrix_size = size_;
  }
  RaisedColumns(const RaisedColumns&) = delete;
  RaisedColumns& operator=(const RaisedColumns&) = delete;

 private:
  ZRV2_subdiagram* s_;
  int variables_;
  int size_;
};

}  // namespace

ZRV2_foa_numerical_g_node_data::ZRV2_foa_numerical_g_node_data(ZRV2_g_node* node, ZRV2_foa_processor* processor)
    : ZRV2_foa_g_data(node, processor) {
  // The array mixes freedoms of the members' records with those of help parameters, so its entries
  // are marked as not owned by this record.
  owns_freedoms = 0;
}

ZRV2_foa_numerical_g_node_data::~ZRV2_foa_numerical_g_node_data() {
  // These freedoms were made by count_rows and sit on a processor list. The processor deletes its
  // records before it empties those lists, so each one is still alive here and is gone from its
  // list afterwards.
  for (column_tie& tie : constraint_rows)
    if (tie.freedom != nullptr) tie.freedom->erase();
  constraint_rows.clear();
}

const ZRV2_foa_numerical_g_node_data::column_tie* ZRV2_foa_numerical_g_node_data::own_tie(
    const ZRV2_foa_freedom_node* freedom) const {
  for (const column_tie& tie : own_columns)
    if (tie.freedom == freedom) return &tie;
  return nullptr;
}

// Turns shared freedoms of a member into copies of their source. It has to run before the member
// claims columns, because create_freedoms passes over freedoms that are no longer independent.
void ZRV2_foa_numerical_g_node_data::link_member(ZRV2_subdiagram_g_record* record, ZRV2_foa_data* member) {
  auto data_of = [](ZRV2_subdiagram_g_record* r) { return r != nullptr ? zrv2_foa_data_of(r->g_node) : nullptr; };
  auto copy = [&](ZRV2_foa_freedom_node* own, ZRV2_foa_freedom_node* from, double factor) {
    // A freedom never depends on itself, and the first link that settles it wins: later sources
    // find it no longer independent and leave it alone.
    if (own == nullptr || from == nullptr || own == from || own->state != kFoaIndependent) return;
    copy_dependency(own, from, factor);
  };
  // Copy link: an identical geometry.
  if (record->identical_link != 0) {
    // An identical geometry settles the whole member, so the separate sources below are not
    // consulted. Freedoms are paired by local index, not by position in the two arrays.
    ZRV2_foa_data* const source = data_of(subdiagram->record_by_code(record->identical_link));
    if (source == nullptr || source == member) return;
    for (int i = 0, n = geometry_freedoms_of(source); i < n; ++i) {
      ZRV2_foa_freedom_node* const from = source->freedom(i);
      if (from != nullptr) copy(member->find_freedom_by_local_index(from->local_index), from, 1.0);
    }
    return;
  }
  // Marks the local indices a specific source has answered for, even if there was nothing to copy.
  // Without it the identity source at the end would tie, say, a rotation to the base geometry
  // although a direction source already governs it.
  bool done[6] = {};
  auto* const geometry = dynamic_cast<ZRV2_foa_g_data*>(member);
  using Source = ZRV2_subdiagram_g_record;
  if (ZRV2_foa_data* const source = data_of(record->sources[Source::kLocationSource]); source != nullptr && geometry) {
    for (int i = 0, n = geometry->translation_freedom_count(); i < n; ++i) {
      ZRV2_foa_freedom_node* const own = member->freedom(i);
      copy(own, source->freedom(i), 1.0);
      if (own != nullptr && own->local_index >= 0 && own->local_index < 6) done[own->local_index] = true;
    }
  }
  ZRV2_subdiagram_g_record* direction = record->sources[Source::kDirectionSource];
  // The opposite source stands in only when there is no direction source; the sign comes from
  // rotation_reversed in both cases, so a source turn of 0.1 gives the member -0.1 when that is
  // set.
  if (direction == nullptr) direction = record->sources[Source::kOppositeSource];
  if (ZRV2_foa_data* const source = data_of(direction)) {
    copy(member->find_freedom_by_local_index(kRotationLocal), source->find_freedom_by_local_index(kRotationLocal),
         record->rotation_reversed != 0 ? -1.0 : 1.0);
    done[kRotationLocal] = true;
  }
  if (ZRV2_foa_data* const source = data_of(record->sources[Source::kRadiusSource])) {
    copy(member->find_freedom_by_local_index(kFirstSizeLocal), source->find_freedom_by_local_index(kFirstSizeLocal),
         1.0);
    done[kFirstSizeLocal] = true;
  }
  if (ZRV2_foa_data* const source = data_of(record->sources[Source::kMinorRadiusSource])) {
    copy(member->find_freedom_by_local_index(kSecondSizeLocal), source->find_freedom_by_local_index(kSecondSizeLocal),
         1.0);
    done[kSecondSizeLocal] = true;
  }
  // Comes last and fills in whatever the specific sources left open, pairing freedoms by position
  // in the arrays.
  if (ZRV2_foa_data* const source = data_of(record->sources[Source::kIdentitySource])) {
    // For a line whose sense is reversed only the first freedom changes sign: a step of 0.2 in the
    // source is -0.2 in the member, while its other freedoms keep the factor 1.
    const bool reversed_line = node_kind_is_line(record) && record->derivative_context != nullptr &&
                               record->derivative_context->line_sense_reversed != 0;
    for (int i = 0; i < member->freedom_count(); ++i) {
      ZRV2_foa_freedom_node* const own = member->freedom(i);
      // Local indices outside 0 to 5 have no entry in done, so the range is tested before the
      // lookup and such freedoms are linked as well.
      if (own == nullptr || (own->local_index >= 0 && own->local_index < 6 && done[own->local_index])) continue;
      copy(own, source->freedom(i), i == 0 && reversed_line ? -1.0 : 1.0);
    }
  }
}

bool ZRV2_foa_numerical_g_node_data::create_freedoms() {
  subdiagram = node != nullptr ? static_cast<ZRV2_subdiagram*>(node->get_numerical_data()) : nullptr;
  if (subdiagram == nullptr) return false;
  // 1. the members' own freedoms
  for (auto& r : subdiagram->primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (!is_column_member(g)) continue;
    // A member whose record has its freedoms already (a kind analysed on its own) keeps them.
    ZRV2_foa_data* const member = member_record(g, processor);
    if (member != nullptr && member->freedom_count() == 0) member->create_freedoms();
  }
  // 2. referred curves whose shape depends on other geometry are solved with the group here
  ZRV2_stack<ZRV2_g_node> dependent;
  // The curves are gathered first and handed over after the loop, so the list is not extended
  // while it is being walked.
  for (auto& r : subdiagram->secondary_records)
    if (r != nullptr && r->g_node != nullptr && r->g_node->has_dependent_shape()) dependent.push(r->g_node);
  if (!dependent.empty()) subdiagram->add_dependent_shape_records(dependent);
  // 3. rows and columns; each help parameter asked through the collector
  collector = std::make_unique<ZRV2_foa_collector>(processor, &processor->independent_freedoms);
  // The column count is read only after this call, because the preparation decides which columns
  // exist.
  if (subdiagram->prepare_freedom_analysis(collector.get()) == 0) return false;
  const int columns = subdiagram->variable_count;
  // claimed[c] is the first independent freedom to take column c. If two member freedoms both have
  // column 3, the first enters own_columns and the second becomes its copy with factor 1, so no
  // column is counted twice.
  std::vector<ZRV2_foa_freedom_node*> claimed(static_cast<std::size_t>(std::max(columns, 0)), nullptr);
  // 4. and 5. the help parameters by their state
  for (std::size_t i = 0; i < collector->count(); ++i) {
    ZRV2_foa_freedom_node* const f = collector->freedom_at(i);
    ZRV2_row_help_parameter* const record = collector->record_at(i);
    const int c = record != nullptr ? record->column : -1;
    if (f == nullptr || c < 0 || c >= columns) continue;
    // A dependent help parameter is no unknown of the group: its column goes to the F side, and
    // count_rows later moves it to the supports.
    if (f->state == kFoaDependent) {
      dependent_auxiliaries.push_back(f);
      support_columns.push_back({f, c});
    } else if (f->state == kFoaIndependent && claimed[static_cast<std::size_t>(c)] == nullptr) {
      claimed[static_cast<std::size_t>(c)] = f;
      own_columns.push_back({f, c});
    }
  }
  // 6. member freedoms: shared ones follow their source; the others take their record's column
  for (auto& r : subdiagram->primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (!is_column_member(g)) continue;
    ZRV2_foa_data* const member = zrv2_foa_data_of(g);
    if (member == nullptr) continue;
    // Links go first, so that only freedoms without a source compete for columns in the loop
    // below.
    link_member(r.get(), member);
    for (int i = 0; i < member->freedom_count(); ++i) {
      ZRV2_foa_freedom_node* const x = member->freedom(i);
      if (x == nullptr || x->state != kFoaIndependent) continue;
      const int index = x->freedom_index;
      // A freedom the group does not number stays as it is: no row of the group reaches it.
      if (index < 0 || index >= r->freedom_count) continue;
      // What the subdiagram holds fixed is fixed for the analysis too, and is filed at once so
      // that its list agrees with its state.
      if (r->is_fixed(index) != 0) {
        x->state = kFoaFixed;
        processor->file_freedom(x);
        continue;
      }
      const int c = *r->column_ptr(index);
      if (c < 0 || c >= columns) {
        // A column shared with referred geometry that no link names: held like that geometry.
        x->state = kFoaFixed;
        processor->file_freedom(x);
      } else if (ZRV2_foa_freedom_node* const first = claimed[static_cast<std::size_t>(c)]) {
        copy_dependency(x, first, 1.0);
      } else {
        claimed[static_cast<std::size_t>(c)] = x;
        own_columns.push_back({x, c});
      }
    }
  }
  // The freedom array: the independent freedoms in column order.
  std::sort(own_columns.begin(), own_columns.end(),
            [](const column_tie& a, const column_tie& b) { return a.column < b.column; });
  // Only the pointer array is released, not the freedoms in it. With no own column the new array
  // is null and the count 0.
  delete[] freedoms;
  freedom_count_ = static_cast<std::int32_t>(own_columns.size());
  freedoms = freedom_count_ > 0 ? new ZRV2_foa_freedom_node*[freedom_count_] : nullptr;
  for (int i = 0; i < freedom_count_; ++i) freedoms[i] = own_columns[static_cast<std::size_t>(i)].freedom;
  return true;
}

int ZRV2_foa_numerical_g_node_data::count_rows() {
  if (subdiagram == nullptr) return 0;
  ZRV2_foa_freedom_node_list* const supports = &processor->local_supports;
  // 1. second-list freedoms get columns after the group's own
  moved_support_count = 0;
  // b is the next free column. With 5 variables the first two referred freedoms get columns 5 and
  // 6 and moved_support_count ends at 2, which is how far fill_jacobian must widen the subdiagram.
  int b = subdiagram->variable_count;
  for (auto& r : subdiagram->secondary_records) {
    ZRV2_foa_data* const data = r != nullptr ? zrv2_foa_data_of(r->g_node) : nullptr;
    if (data == nullptr) continue;
    for (int i = 0; i < data->freedom_count(); ++i) {
      ZRV2_foa_freedom_node* const f = data->freedom(i);
      if (f == nullptr || f->state == kFoaFixed) continue;
      const int index = f->freedom_index;
      if (index < 0 || index >= r->freedom_count) continue;
      if (f->owner_list == supports && f->is_linked()) continue;  // met already (shared record)
      f->move_to_list(supports, supports->head);
      *r->column_ptr(index) = b;
      // The freedom has to count as variable, or its new column would carry no derivative when the
      // Jacobian is formed.
      r->set_fixed(index, 0);
      support_columns.push_back({f, b});
      ++b;
      ++moved_support_count;
    }
  }
  // 2. the values of the constraints whose rows the group holds
  for (auto& c : subdiagram->constraint_records) {
    if (c == nullptr || c->node == nullptr || processor->has_value_freedom(c->node) == 0) continue;
    // A negative row means the constraint has no row in this group, so its value cannot act as a
    // support here.
    const int row = zrv2_constraint_row_in_rows(subdiagram, c.get());
    if (row < 0) continue;
    // In this list the column field of the tie holds a Jacobian row, which fill_jacobian uses as
    // the row index of F.
    constraint_rows.push_back({new ZRV2_foa_constraint_freedom_node(c->node, supports), row});
  }
  // 3.
  for (ZRV2_foa_freedom_node* f : dependent_auxiliaries) f->move_to_list(supports, supports->head);
  return subdiagram->equation_count;
}

void ZRV2_foa_numerical_g_node_data::fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) {
  if (subdiagram == nullptr) return;
  // Must stand before the sizes below are read: the matrix and the scales need the widened counts.
  // The old counts return when the function is left.
  const RaisedColumns raised(subdiagram, moved_support_count);
  const int columns = subdiagram->variable_count;
  mx::matrix m(g.rows(), std::max(columns, 1));
  m.set_zero();
  mx::vector scales(std::max(subdiagram->matrix_size, 1));
  subdiagram->form_jacobian(zrv2_jacobian_sink(m), scales);
  for (int i = 0; i < freedom_count(); ++i) {
    ZRV2_foa_freedom_node* const x = freedom(i);
    const column_tie* const tie = x != nullptr ? own_tie(x) : nullptr;
    // Two numberings meet here: tie->column is the subdiagram's column and x->column the one in G.
    // Freedoms without a column in G are skipped.
    if (tie == nullptr || x->state != kFoaIndependent || x->column < 0 || x->column >= g.cols()) continue;
    for (int row = 0; row < g.rows(); ++row) g(row, x->column) += m(row, tie->column);
  }
  const ZRV2_foa_freedom_node_list* const supports = &processor->local_supports;
  for (const column_tie& tie : support_columns) {
    ZRV2_foa_freedom_node* const s = tie.freedom;
    // A support may have left the list since count_rows; only those still on it with a column in F
    // are written.
    if (s->owner_list != supports || !s->is_linked() || s->column < 0 || s->column >= f.cols()) continue;
    if (tie.column < 0 || tie.column >= m.cols()) continue;
    // The minus moves the supports to the right side. A row 2x - 3s = 0 has the entries 2 and -3,
    // so G gets 2, F gets 3 and x = 1.5 s.
    for (int row = 0; row < f.rows(); ++row) f(row, s->column) = -m(row, tie.column);
  }
  for (const column_tie& tie : constraint_rows) {
    ZRV2_foa_freedom_node* const s = tie.freedom;
    if (s->owner_list != supports || s->column < 0 || s->column >= f.cols() || tie.column >= f.rows()) continue;
    // A constraint's value stands on the right side of its own row already, so a unit change of
    // the value enters with +1 and no sign change.
    f(tie.column, s->column) = 1.0;
  }
}

void ZRV2_foa_numerical_g_node_data::finish_analysis() {
  // The common analysis and analyse can both come here; the flag makes the second call do nothing,
  // so the rows are deleted once.
  if (subdiagram == nullptr || rows_deleted != 0) return;
  rows_deleted = 1;
  subdiagram->delete_rows();
  subdiagram->freedom_analysis = 0;
  for (auto& r : subdiagram->primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr || !g->has_dependent_shape() || g->foa_data != nullptr) continue;
    auto* const record = new ZRV2_foa_regenerated_g_node_data(g, processor);
    // Registering comes before analysing, so the processor owns the record and the geometry's slot
    // already points to it while it is analysed.
    processor->register_record(record, &g->foa_data);
    record->analyse();
  }
}

void ZRV2_foa_numerical_g_node_data::analyse() {
  ZRV2_foa_g_data::analyse();
  finish_analysis();
}
