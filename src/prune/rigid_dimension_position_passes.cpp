// Tail rule over the rigid dimensions of a system: geometry that rigid dimensions hold is taken as
// placed where it stands, and constraints that then follow from the others are released PRUNED.
//
// Three passes: loops of lines closed by rigid angles and parallel / perpendicular constraints; a
// point held by rigid distances between two parallel lines at a rigid distance; and, for every
// point, line or circle next to a rigid dimension, a propagation of known quantities that starts
// from that geometry (a point first moves its line onto itself).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/containers/flag.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "foundation/values/transform_2d.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/position_propagation.h"
#include "prune/position_set_rules.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kHalfPi;
using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;

ZRV2_d_node* constraint_of(ZRV2_h_node* link) {
  ZRV2_v_node* const v = link != nullptr ? link->node() : nullptr;
  return v != nullptr ? v->as_d_node() : nullptr;
}

ZRV2_g_node* far_end(ZRV2_h_node* link) {
  return link != nullptr && link->partner != nullptr ? link->partner->owner_node() : nullptr;
}

bool is_rigid(ZRV2_d_node* d, const ZRV2_manager_globals* context) {
  return d != nullptr && context != nullptr && context->preprocess_rigid_dimensions != 0 &&
         d->test_flag(ZRV2_d_node::kRigidDimension);
}

// One geometry, or two in one positive identity class.
bool same_identity(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return false;
  return a == b || (a->identity_class > 0 && a->identity_class == b->identity_class);
}

double value_of(ZRV2_d_node* d, ZRV2_manager_globals* context) {
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  return data != nullptr ? data->value(context) : 0.0;
}

// An angle difference that closes a loop of line directions: reduced into (-pi, pi], it lies within
// the tolerance of 0 or of a half turn (lines have no sense). A value that is not finite never closes.
bool closes_modulo_half_turn(double d, double tolerance) {
  if (!std::isfinite(d)) return false;
  d = std::fmod(d, kTwoPi);  // (-2 pi, 2 pi)
  if (d > kPi) d -= kTwoPi;
  if (d <= -kPi) d += kTwoPi;
  return std::fabs(d) < tolerance || std::fabs(d - kPi) < tolerance || std::fabs(d + kPi) < tolerance;
}

// ---- rigid angle loops ----

// The directions of the lines tagged by one walk: entry k is the angle of the lines whose order word
// is k. Grows as tags are handed out, so constraints added after the counts record was made (kit-made
// PARALLEL and PERPENDICULAR) cannot push a tag past its end.
class AngleTable {
 public:
  explicit AngleTable(std::size_t expected) { angles_.reserve(expected + 2); }
  void restart() {
    angles_.clear();
    angles_.push_back(0.0);  // tag 0 means "untagged"
  }
  int add(double angle) {
    angles_.push_back(angle);
    return static_cast<int>(angles_.size() - 1);
  }
  // False for a tag this walk did not hand out.
  bool get(std::int32_t tag, double* out) const {
    if (tag <= 0 || static_cast<std::size_t>(tag) >= angles_.size()) return false;
    *out = angles_[static_cast<std::size_t>(tag)];
    return true;
  }

 private:
  std::vector<double> angles_;
};

// The angle a constraint puts between the direction of the line at `link` and the far line: 0 for
// PARALLEL, a quarter turn for PERPENDICULAR, a rigid ANGLE's value (negated when read from its second
// end). False for any other constraint.
bool step_angle(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_manager_globals* context, double* out) {
  if (d->kind == PARALLEL) {
    *out = 0.0;
  } else if (d->kind == PERPENDICULAR) {
    *out = kHalfPi;
  } else if (d->kind == ANGLE && is_rigid(d, context)) {
    const double v = value_of(d, context);
    if (!std::isfinite(v)) return false;
    *out = link == d->second_link() ? -v : v;
  } else {
    return false;
  }
  return true;
}

// The ANGLE, PARALLEL and PERPENDICULAR constraints of a line's cluster, in the order the path
// search takes them: ANGLE, then PARALLEL, then PERPENDICULAR, each kind in collection order.
void collect_direction_links(ZRV2_g_node* line, std::vector<ZRV2_h_node*>& out) {
  ZRV2_stack<ZRV2_h_node> links;
  for (const int kind : {ANGLE, PARALLEL, PERPENDICULAR}) {
    links.clear();
    line->collect_constraints_of_kind(kind, links);
    for (std::size_t i = links.count(); i-- > 0;) out.push_back(links.at(i));
  }
}

// One open line of a walk: its angle, the constraint it was reached by, and its slice of the walk's
// link store still to be looked at.
struct WalkFrame {
  ZRV2_g_node* line;
  ZRV2_d_node* arrival;
  double angle;
  std::size_t begin;
  std::size_t next;
  std::size_t end;
};

// The walk from a tagged line: every reachable line gets a tag and the angle its path gives; a
// constraint between tagged lines whose angles agree closes a loop (a rigid ANGLE is released, a
// PARALLEL or PERPENDICULAR is marked and collected for the path search). Depth first with an explicit
// stack: each line is tagged once, so the walk ends on any graph and uses no call stack.
void rigid_angle_walk(ZRV2_g_node* start, AngleTable& table, ZRV2_auto_reset_flag& collected_mark,
                      ZRV2_stack<ZRV2_d_node>& collected, ZRV2_manager_globals* context) {
  std::vector<ZRV2_h_node*> store;
  std::vector<WalkFrame> frames;
  const auto open = [&](ZRV2_g_node* line, ZRV2_d_node* arrival, double angle) {
    const std::size_t begin = store.size();
    ZRV2_stack<ZRV2_h_node> links;
    line->collect_constraints_of_three_kinds(ANGLE, PARALLEL, PERPENDICULAR, links);
    for (std::size_t i = 0; i < links.count(); ++i) store.push_back(links.at(i));
    frames.push_back({line, arrival, angle, begin, begin, store.size()});
  };
  open(start, nullptr, 0.0);
  while (!frames.empty()) {
    WalkFrame& frame = frames.back();
    if (frame.next == frame.end) {
      store.resize(frame.begin);
      frames.pop_back();
      continue;
    }
    ZRV2_h_node* const link = store[frame.next++];
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d == frame.arrival || d->status == PRUNED || collected_mark.is_marked(d)) continue;
    double h = 0.0;
    if (!step_angle(link, d, context, &h)) continue;
    ZRV2_g_node* const far = far_end(link);
    if (far == nullptr || far->kind() != kGKindLine) continue;
    const double expected = frame.angle + h;
    double stored = 0.0;
    if (!table.get(far->order_number, &stored)) {
      far->tag_cluster(table.add(expected));
      ZRV2_d_node* const arrival = d;
      open(far, arrival, expected);  // may reallocate `frames`: `frame` is not used after this
      continue;
    }
    if (!closes_modulo_half_turn(stored - expected, context->angular_resolution)) continue;
    if (d->kind == ANGLE) {
      d->release_with_status(PRUNED);
    } else {
      collected_mark.mark(d);
      collected.push(d);
    }
  }
}

// Another path from the first end of a collected PARALLEL or PERPENDICULAR to its second end through
// rigid angles and direction constraints that are neither pruned nor collected. When the angle it
// accumulates agrees with the second end's, the rigid ANGLE nearest the start on it is released.
void find_rigid_angle_path(ZRV2_d_node* closing, const AngleTable& table, const ZRV2_flag& collected_mark,
                           ZRV2_manager_globals* context) {
  ZRV2_g_node* const first = closing->first_end_node();
  ZRV2_g_node* const second = closing->second_end_node();
  double start_angle = 0.0;
  double target_angle = 0.0;
  if (first == nullptr || second == nullptr || !table.get(first->order_number, &start_angle) ||
      !table.get(second->order_number, &target_angle))
    return;
  ZRV2_auto_reset_flag visited(first);
  if (visited.bit() == 0) return;
  struct PathFrame {
    ZRV2_g_node* node;
    ZRV2_d_node* arrival;  // the constraint the path took into this node
    double angle;
    std::size_t begin;
    std::size_t next;
    std::size_t end;
  };
  std::vector<ZRV2_h_node*> store;
  std::vector<PathFrame> frames;
  const auto enter = [&](ZRV2_g_node* node, ZRV2_d_node* arrival, double angle) {
    node->mark_identity_group(visited, nullptr, nullptr);
    const std::size_t begin = store.size();
    collect_direction_links(node, store);
    frames.push_back({node, arrival, angle, begin, begin, store.size()});
  };
  enter(first, nullptr, start_angle);
  while (!frames.empty()) {
    PathFrame& frame = frames.back();
    if (frame.next == frame.end) {
      store.resize(frame.begin);
      frames.pop_back();
      continue;
    }
    ZRV2_h_node* const link = store[frame.next++];
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->status == PRUNED || collected_mark.is_marked(d)) continue;
    double h = 0.0;
    if (!step_angle(link, d, context, &h)) continue;
    ZRV2_g_node* const far = far_end(link);
    if (far == nullptr || visited.is_marked(far)) continue;
    const double angle = frame.angle + h;
    if (same_identity(far, second)) {
      if (!closes_modulo_half_turn(target_angle - angle, context->angular_resolution)) return;
      for (const PathFrame& on_path : frames)
        if (on_path.arrival != nullptr && on_path.arrival->kind == ANGLE) {
          on_path.arrival->release_with_status(PRUNED);
          return;
        }
      if (d->kind == ANGLE) d->release_with_status(PRUNED);
      return;
    }
    enter(far, d, angle);
  }
}

}  // namespace

int zrv2_has_rigid_dimension_near(ZRV2_g_node* node) {
  if (node == nullptr || node->context == nullptr || node->context->preprocess_rigid_dimensions == 0) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(node, links);
  for (std::size_t i = 0; i < links.count(); ++i)
    if (is_rigid(constraint_of(links.at(i)), node->context)) return 1;
  return 0;
}

void zrv2_prune_rigid_angle_loops(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, int rigid_dimensions,
                                  ZRV2_manager_globals* context) {
  if (unknown == nullptr || constraints == nullptr || context == nullptr) return;
  zrv2_switch_on(&context->pass_switch);
  unknown->clear_order_numbers_deep();
  AngleTable table(rigid_dimensions > 0 ? static_cast<std::size_t>(rigid_dimensions) : 0);
  ZRV2_stack<ZRV2_d_node> collected;
  {
    ZRV2_auto_reset_flag collected_mark(&context->flag_pool);
    constraints->for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr;
      if (d == nullptr || d->kind != ANGLE || !is_rigid(d, context)) return;
      ZRV2_h_node* const link = d->first_link();
      ZRV2_g_node* const line = d->first_end_node();
      if (link == nullptr || !link->is_active() || line == nullptr || line->kind() != kGKindLine) return;
      if (line->order_number != 0) return;
      table.restart();
      line->tag_cluster(table.add(0.0));
      collected.clear();
      rigid_angle_walk(line, table, collected_mark, collected, context);
      // Newest first: each collected constraint is judged with the later ones still excluded.
      while (ZRV2_d_node* const closing = collected.pop()) {
        find_rigid_angle_path(closing, table, collected_mark, context);
        collected_mark.clear_mark(closing);
      }
    });
  }
  unknown->clear_order_numbers_deep();
  zrv2_switch_off(&context->pass_switch);
}

// ---- a point between two parallel lines ----

namespace {

// A rigid DISTANCE that no variable drives.
bool is_plain_rigid_distance(ZRV2_d_node* d, ZRV2_manager_globals* context) {
  return d != nullptr && d->kind == DISTANCE && is_rigid(d, context) && d->has_variable_link() == 0;
}

// The side of `line` on which P lies for the distance d between them: the half-space the distance
// states at the line when it states one, else where P stands now. -1 the right (negative) side, 1 the
// left; 0 when P stands on the line and no side is stated.
int side_of_line(ZRV2_d_node* d, ZRV2_g_node* line, ZRV2_g_node* point, ZRV2_manager_globals* context) {
  const int stated = d->half_space_of(line);
  if (stated == ZRV_HALF_SPACE_RIGHT) return -1;
  if (stated == ZRV_HALF_SPACE_LEFT) return 1;
  ZRV2_geometry* const lg = line->geometry_object();
  ZRV2_geometry* const pg = point->geometry_object();
  if (lg == nullptr || pg == nullptr) return 0;
  ZRV2_vector_2d q, u, p, w;
  lg->line_point(q, 1);
  lg->line_direction(u, 1);
  pg->point_position(p, 1);
  const double c = ZRV2_vector_2d::cross(ZRV2_vector_2d::difference(p, w, q), u);
  if (c < -context->linear_resolution) return -1;
  if (c > context->linear_resolution) return 1;
  return 0;
}

// 1 when the two lines point the same way, -1 when opposite ways, 0 when they are not parallel.
int relative_sense(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_manager_globals* context) {
  ZRV2_geometry* const ag = a->geometry_object();
  ZRV2_geometry* const bg = b->geometry_object();
  if (ag == nullptr || bg == nullptr) return 0;
  ZRV2_vector_2d u, v;
  ag->line_direction(u, 1);
  bg->line_direction(v, 1);
  if (std::fabs(ZRV2_vector_2d::cross(u, v)) > context->angular_resolution) return 0;
  const double dot = ZRV2_vector_2d::dot(u, v);
  if (dot > context->angular_resolution) return 1;
  if (dot < -context->angular_resolution) return -1;
  return 0;
}

// The distance from A to P (link at A) and the distances from P onward to lines of B's identity
// class: the second is released when the first and the distance between the lines give it.
void prune_at_point(ZRV2_d_node* between, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_h_node* to_point,
                    ZRV2_manager_globals* context) {
  ZRV2_d_node* const e = constraint_of(to_point);
  ZRV2_g_node* const p = far_end(to_point);
  if (!is_plain_rigid_distance(e, context) || p == nullptr || p->kind() != kGKindPoint) return;
  ZRV2_stack<ZRV2_h_node> onward;
  p->collect_constraints_of_kind(DISTANCE, onward, e);
  for (std::size_t j = 0; j < onward.count(); ++j) {
    ZRV2_d_node* const f = constraint_of(onward.at(j));
    ZRV2_g_node* const k = far_end(onward.at(j));
    if (f == between || !is_plain_rigid_distance(f, context) || f->status == PRUNED) continue;
    if (k == nullptr || k->kind() != kGKindLine || !same_identity(k, b) || same_identity(k, a)) continue;
    const int side_a = side_of_line(e, a, p, context);
    const int side_k = side_of_line(f, k, p, context);
    const int sense = relative_sense(a, k, context);
    if (side_a == 0 || side_k == 0 || sense == 0) continue;
    // With both lines pointing one way, P lies between them when it is on opposite sides of the two.
    const bool inside = sense > 0 ? side_a != side_k : side_a == side_k;
    const double ve = value_of(e, context);
    const double vf = value_of(f, context);
    const double vd = value_of(between, context);
    const double implied = inside ? ve + vf : std::fabs(ve - vf);
    const double gap = std::fabs(vd - implied);
    if (std::isfinite(gap) && gap < context->linear_resolution) f->release_with_status(PRUNED);
  }
}

}  // namespace

void zrv2_prune_point_between_parallel_lines(ZRV2_d_node_list* constraints) {
  if (constraints == nullptr) return;
  constraints->for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr;
    ZRV2_manager_globals* const context = d != nullptr ? d->kit_context() : nullptr;
    if (context == nullptr || !is_plain_rigid_distance(d, context) || d->status == PRUNED) return;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (a == nullptr || b == nullptr || a->kind() != kGKindLine || b->kind() != kGKindLine) return;
    ZRV2_stack<ZRV2_h_node> from_a;
    a->collect_constraints_of_kind(DISTANCE, from_a, d);
    for (std::size_t i = 0; i < from_a.count(); ++i) prune_at_point(d, a, b, from_a.at(i), context);
  });
}

// ---- one propagation per start ----

namespace {

// The pass switch word stays on while a start's propagation keeps data in the order words; the
// record's restore switches it off again.
void run_from(ZRV2_g_node_list* unknown, ZRV2_g_node* start, ZRV2_known_record& record, ZRV2_manager_globals* context) {
  record.add_known(start, KNOWN_ALL);
  zrv2_flood_all_relations(start, &record);
  zrv2_propagate_known(unknown, &record, nullptr, start, nullptr);
  record.restore(&context->pass_switch);
}

// The line is translated across its direction so that it passes through the point; the move goes
// into the line's current transform, which the record's restore resets.
void move_line_onto_point(ZRV2_g_node* line, ZRV2_g_node* point) {
  ZRV2_geometry* const lg = line->geometry_object();
  ZRV2_geometry* const pg = point->geometry_object();
  if (lg == nullptr || pg == nullptr) return;
  ZRV2_vector_2d p, q, u, w, n;
  pg->point_position(p, 1);
  lg->line_point(q, 1);
  lg->line_direction(u, 1);
  const double across = ZRV2_vector_2d::cross(ZRV2_vector_2d::difference(p, w, q), u);
  if (!std::isfinite(across)) return;
  ZRV2_vector_2d::perpendicular(u, n);
  ZRV2_transform_2d t;
  t.set_translation_xy(across * n.x, across * n.y);
  lg->apply_transform(t, 0);
}

// Each COINCIDENT from the point to a line that the record has not marked: the line is moved onto
// the point, the coincidence is set aside while the two are taken as known, and what the
// propagation finds implied is released.
void start_from_point(ZRV2_g_node_list* unknown, ZRV2_g_node* point, ZRV2_known_record& record,
                      ZRV2_manager_globals* context) {
  ZRV2_stack<ZRV2_h_node> links;
  point->collect_constraints_of_kind(COINCIDENT, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const line = far_end(link);
    if (d == nullptr || record.is_marked(d) || line == nullptr || line->kind() != kGKindLine) continue;
    // An earlier start may have released it for good.
    if (d->status == PRUNED || !link->is_active()) continue;
    // A coincidence the release leaves in place (a held one) would carry the point straight back.
    if (d->release_with_status(PRUNED) == 0) continue;
    zrv2_switch_on(&context->pass_switch);
    move_line_onto_point(line, point);
    record.add_known(line, KNOWN_ALL);
    zrv2_flood_all_relations(line, &record);
    run_from(unknown, point, record, context);
    d->mark_unresolved();
  }
}

}  // namespace

int zrv2_prune_move_onto_lines(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, int rigid_dimensions,
                               ZRV2_manager_globals* context) {
  if (unknown == nullptr || constraints == nullptr || context == nullptr) return 0;
  if (context->preprocess_rigid_dimensions == 0 || rigid_dimensions <= 0) return 0;
  zrv2_prune_rigid_angle_loops(unknown, constraints, rigid_dimensions, context);
  if (rigid_dimensions >= 3) zrv2_prune_point_between_parallel_lines(constraints);

  ZRV2_known_record record(&context->flag_pool);
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (g == nullptr || zrv2_has_rigid_dimension_near(g) == 0) return;
    switch (g->kind()) {
      case kGKindPoint:
        start_from_point(unknown, g, record, context);
        return;
      case kGKindLine:
      case kGKindCircle:
      case kGKindFixedRadiusCircle:
        if (record.is_marked(g)) return;
        zrv2_switch_on(&context->pass_switch);
        run_from(unknown, g, record, context);
        return;
      default:
        return;
    }
  });
  return 0;
}
