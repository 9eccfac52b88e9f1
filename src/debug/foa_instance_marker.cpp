// The freedom record of an instance marker: a relative transform placed from pairs of instances.

#include "debug/foa_instance_marker.h"

#include "debug/foa_processor.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/marker_g_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "prune/constraint_census.h"

namespace {

// The star that joins g1 (at its first or second spoke) to the marked node, found among the marked
// node's end links; null when none does.
ZRV2_star_node* star_of_pair(ZRV2_g_node* marked, ZRV2_g_node* g1) {
  if (marked == nullptr || g1 == nullptr || marked->end_links == nullptr) return nullptr;
  ZRV2_node* const head = marked->end_links->head;
  ZRV2_node* n = head;
  while (n != nullptr) {
    auto* link = static_cast<ZRV2_h_node*>(n);
    ZRV2_v_node* const c = link->node();
    ZRV2_d_node* const d = c != nullptr ? c->to_d_node() : nullptr;
    if (d != nullptr && (d->get_star_first_end() == g1 || d->get_star_second_end() == g1)) {
      ZRV2_g_node* const star = d->get_star_node();
      return star != nullptr ? zrv2_as_star(star->as_star_node()) : nullptr;
    }
    n = n->next;
    if (n == head) break;
  }
  return nullptr;
}

// Rows of one pair by its star's state: 1 the whole position (less the direction, which the turn
// carries), 2 the turn alone, 3 position and direction; a flagged pair (its star lost its
// positional part) gives the turn alone.
struct pair_rows {
  int rows = 0;
  int rotation = 0;
  int translation = 0;
  int state = 0;
};

pair_rows rows_of_pair(ZRV2_g_node* marked, ZRV2_g_node* g1, int flag) {
  pair_rows out;
  ZRV2_star_node* const star = star_of_pair(marked, g1);
  out.state = star != nullptr ? star->get_state() : 0;
  if (flag != 0) {
    out.rows = 1;
    out.rotation = 1;
    return out;
  }
  if (g1 == nullptr || star == nullptr) return out;
  const int freedoms = g1->freedom_count - zrv2_size_parameter_count(g1);
  const int direction = g1->has_direction(0) != 0 ? 1 : 0;
  switch (out.state) {
    case 1:
      out.rows = freedoms - direction;
      out.translation = out.rows;
      break;
    case 2:
      out.rows = 1;
      out.rotation = 1;
      break;
    case 3:
      out.rows = freedoms;
      out.rotation = direction;
      out.translation = out.rows - out.rotation;
      break;
    default:
      break;
  }
  if (out.rows < 0) out = pair_rows{};
  return out;
}

bool prepare(ZRV2_g_node* node, ZRV2_derivative_context& context, double radius) {
  ZRV2_geometry* const geometry = node != nullptr ? node->geometry_object() : nullptr;
  if (geometry == nullptr) return false;
  context.geometry = geometry;
  context.prepare_for_analysis();
  context.length_scale = radius;
  return true;
}

// The entry of a freedom of `owner` in the owner's context; false for a freedom of another node or
// one without an entry.
bool entry_of(const ZRV2_foa_freedom_node* x, const ZRV2_g_node* owner, const ZRV2_derivative_context& context,
              double* out) {
  if (x == nullptr || x->geometry_node != owner || x->freedom_index < 0 ||
      x->freedom_index >= kDerivativeContextFreedoms)
    return false;
  *out = context.derivatives[x->freedom_index];
  return true;
}

}  // namespace

ZRV2_foa_instance_marker_data::ZRV2_foa_instance_marker_data(ZRV2_instance_marker* marker,
                                                             ZRV2_foa_processor* processor)
    : ZRV2_foa_g_data(marker, processor), marker(marker), marked(marker != nullptr ? marker->marked_node : nullptr) {
  owns_freedoms = 0;
}

ZRV2_foa_instance_marker_data::~ZRV2_foa_instance_marker_data() {
  delete[] freedoms;
  freedoms = nullptr;
  freedom_count_ = 0;
}

bool ZRV2_foa_instance_marker_data::needs_row_reduction(int rows, int columns) {
  return rows > columns || rotation_rows > 1 || translation_rows > 2;
}

bool ZRV2_foa_instance_marker_data::create_freedoms() {
  if (marked == nullptr) return false;
  ZRV2_foa_data* record = zrv2_foa_data_of(marked);
  if (record == nullptr) {
    // The marker comes before its marked node in the placement order: the marked node's record is
    // made here and analysed by this record's rows only (the node's own turn finds it made).
    auto* made = new ZRV2_foa_g_node_data(marked, processor);
    processor->register_record(made, &marked->foa_data);
    if (!made->create_freedoms()) return false;
    record = made;
  } else if (record->freedom_count() == 0 && !record->create_freedoms()) {
    return false;
  }
  delete[] freedoms;
  freedoms = new ZRV2_foa_freedom_node*[3];
  freedom_count_ = 3;
  for (int i = 0; i < 3; ++i) freedoms[i] = i < record->freedom_count() ? record->freedom(i) : nullptr;
  return true;
}

int ZRV2_foa_instance_marker_data::count_rows() {
  translation_rows = 0;
  rotation_rows = 0;
  if (marker == nullptr) return 0;
  ZRV2_foa_data* const marked_record = zrv2_foa_data_of(marked);
  int rows = 0;
  const int pairs = marker->point_count();
  for (int a = 0; a < pairs; ++a) {
    ZRV2_g_node* g1 = nullptr;
    ZRV2_g_node* g2 = nullptr;
    int flag = 0;
    marker->instance_pair(a, &g1, &g2, &flag);
    const pair_rows counted = rows_of_pair(marked, g1, flag);
    rows += counted.rows;
    rotation_rows += counted.rotation;
    translation_rows += counted.translation;
    for (ZRV2_g_node* g : {g1, g2}) {
      ZRV2_foa_data* const record = zrv2_foa_data_of(g);
      if (record == nullptr) continue;
      for (int k = 0; k < record->freedom_count(); ++k) {
        ZRV2_foa_freedom_node* const x = record->freedom(k);
        if (x == nullptr || x->state == kFoaFixed) continue;
        if (marked_record != nullptr && marked_record->owns_freedom(x)) continue;
        if (x->owner_list == &processor->local_supports) continue;
        x->move_to_list(&processor->local_supports, processor->local_supports.head);
      }
    }
  }
  return rows;
}

void ZRV2_foa_instance_marker_data::fill_jacobian(zrv2_foa_matrix& g, zrv2_foa_matrix& f) {
  ZRV2_derivative_context x_context;
  if (marker == nullptr || !prepare(marked, x_context, processor->rotation_radius)) {
    processor->push_code(4);
    return;
  }
  int r = 0;
  const int pairs = marker->point_count();
  for (int a = 0; a < pairs && r < g.rows(); ++a) {
    ZRV2_g_node* g1 = nullptr;
    ZRV2_g_node* g2 = nullptr;
    int flag = 0;
    marker->instance_pair(a, &g1, &g2, &flag);
    const pair_rows counted = rows_of_pair(marked, g1, flag);
    if (counted.rows == 0) continue;
    ZRV2_derivative_context c1;
    ZRV2_derivative_context c2;
    if (!prepare(g1, c1, processor->rotation_radius) || !prepare(g2, c2, processor->rotation_radius)) {
      processor->push_code(4);
      return;
    }
    // A flagged pair keeps only the turning relation (its star's second equation form).
    const int state = flag != 0 ? 2 : counted.state;
    for (int m = 0; m < counted.rows && r < g.rows(); ++m, ++r) {
      c1.relative_transform_derivatives(c2, x_context, state, m);
      for (int k = 0; k < freedom_count(); ++k) {
        ZRV2_foa_freedom_node* const x = freedom(k);
        double v = 0.0;
        if (x != nullptr && x->state != kFoaFixed && x->column >= 0 && x->column < g.cols() &&
            entry_of(x, marked, x_context, &v))
          g(r, x->column) += v;
      }
      ZRV2_node* const head = processor->local_supports.head;
      ZRV2_node* n = head;
      while (n != nullptr) {
        auto* s = static_cast<ZRV2_foa_freedom_node*>(n);
        double v = 0.0;
        if (s->column >= 0 && s->column < f.cols() && (entry_of(s, g1, c1, &v) || entry_of(s, g2, c2, &v)))
          f(r, s->column) -= v;
        n = n->next;
        if (n == head) break;
      }
    }
  }
}

void* zrv2_foa_make_instance_marker_record(ZRV2_instance_marker* marker, ZRV2_foa_processor* processor) {
  if (marker == nullptr || processor == nullptr) return nullptr;
  auto* record = new ZRV2_foa_instance_marker_data(marker, processor);
  processor->register_record(record, &marker->foa_data);
  record->analyse();
  return record;
}
