// The direction-class rule of the over-definition loop and the preparation of the directed
// constraints the direction classes start from.

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/short_list.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/direction_constraint_manager.h"
#include "prune/over_definition_rules.h"
#include "prune/over_definition_work.h"
#include "zrv/zrv_enums.h"

namespace {

using D = ZRV2_dimension_data;

ZRV2_short_list<ZRV2_d_node*> members_of(ZRV2_d_node_list* list) {
  ZRV2_short_list<ZRV2_d_node*> out;
  if (list == nullptr || list->head == nullptr) return out;
  ZRV2_node* n = list->head;
  do {
    if (ZRV2_d_node* const d = n->as_d_node()) out.push_back(d);
    n = n->next;
  } while (n != nullptr && n != list->head);
  return out;
}

bool flagged(const ZRV2_d_node* d, std::uint32_t bit) {
  return d != nullptr && d->dimension_data_ != nullptr && d->dimension_data_->test_flag(bit);
}

using zrv2_node_reads::is_circle;

bool not_resolvable(const ZRV2_g_node* g) { return g != nullptr && g->status == NOT_RESOLVABLE; }

// Two lines tangent to one circle at a fixed offset from each other are parallel; the tangencies'
// direction bits tell whether they point the same way.
int tangent_pairs(ZRV2_idimension_system* system, zrv2_direction_constraint_manager* manager) {
  int result = 0;
  for (ZRV2_d_node* t1 : members_of(&system->d_list)) {
    if (t1->kind != TANGENT || !flagged(t1, D::kAlignmentSpecified)) continue;
    ZRV2_g_node* line = t1->first_end_node();
    ZRV2_g_node* circle = t1->second_end_node();
    if (line != nullptr && line->kind() != kGKindLine) std::swap(line, circle);
    if (line == nullptr || line->kind() != kGKindLine || !is_circle(circle)) continue;
    std::vector<std::pair<ZRV2_d_node*, ZRV2_g_node*>> others;
    zrv2_walk::for_all_links(circle->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const t2 = zrv2_walk::constraint_of(link);
      if (t2 == nullptr || t2 == t1 || t2->kind != TANGENT) return;
      others.emplace_back(t2, zrv2_walk::far_node(link));
    });
    for (auto [t2, m] : others) {
      if (m == nullptr || m == line || m->kind() != kGKindLine) continue;
      if (zrv2_walk::same_identity_class(line, m) || line->same_minor_radius_class(m) == 0) continue;
      if (!flagged(t2, D::kAlignmentSpecified)) continue;
      if (not_resolvable(line) && not_resolvable(m)) continue;
      // Lines a fixed offset apart on one circle lie on its two sides: tangencies that turn the same
      // way about the circle give lines pointing opposite ways, different turns the same way.
      const bool differ = flagged(t1, D::kDirectionsAgree) != flagged(t2, D::kDirectionsAgree);
      int conflict = 0;
      if (manager->add_direction_constraint(line, m, 1, differ ? 1 : 0, &conflict) != 0) result = 1;
      if (conflict != 0) {
        line->set_status(NOT_RESOLVABLE, 0);
        m->set_status(NOT_RESOLVABLE, 0);
      }
    }
  }
  return result;
}

// The sense of a symmetric constraint: the explicit sense when it has one, else its half-space code.
int symmetric_alignment_flag(ZRV2_d_node* s) {
  D* const data = s->dimension_data_;
  if (data == nullptr) return 0;
  if (data->test_flag(D::kAlignmentExplicit)) return data->test_flag(D::kAlignmentAlign) ? 1 : 0;
  return data->alignment_attribute(2) & 1;
}

void mark_symmetric_not_resolvable(ZRV2_d_node* s, ZRV2_g_node* e1, ZRV2_g_node* e2) {
  e1->set_status(NOT_RESOLVABLE, 0);
  e2->set_status(NOT_RESOLVABLE, 0);
  ZRV2_g_node* const star = s->get_star_node();
  if (star == nullptr) {
    s->set_status(NOT_RESOLVABLE, 0);
    return;
  }
  zrv2_walk::for_all_links(star->end_links, [&](ZRV2_h_node* link) {
    if (ZRV2_d_node* const spoke = zrv2_walk::constraint_of(link)) spoke->set_status(NOT_RESOLVABLE, 0);
  });
}

// Whether the axis runs along e1 (1) or across it (0), as far as the classes know; -1 when they do
// not relate the two.
int axis_along(zrv2_direction_constraint_manager* manager, ZRV2_g_node* e1, ZRV2_g_node* axis) {
  if (e1->same_direction_class(axis) != 0) return 1;
  if (e1->opposite_direction_class(axis) != 0) return 0;
  const std::int32_t w1 = manager->class_word(e1), wx = manager->class_word(axis);
  if ((w1 & ~3) == 0 || (w1 & ~3) != (wx & ~3)) return -1;
  return ((wx - w1) & 1) == 0 ? 1 : 0;
}

// Mirrored lines whose axis is in their direction class: a direction along the axis keeps its sense
// in the mirror, one across it turns round, so the symmetry's sense gives the lines' relation.
int symmetric_axis(zrv2_direction_constraint_manager* manager, ZRV2_d_node* s, ZRV2_g_node* e1, ZRV2_g_node* e2,
                   ZRV2_g_node* axis) {
  const std::int32_t class1 = manager->class_word(e1) & ~3;
  if (class1 == 0 || class1 != (manager->class_word(e2) & ~3)) return 0;
  if (not_resolvable(e1) && not_resolvable(e2)) return 0;
  const int along = axis_along(manager, e1, axis);
  if (along < 0) return 0;
  const int aligned = symmetric_alignment_flag(s);
  const int positive = along != 0 ? aligned : 1 - aligned;
  int conflict = 0;
  const int added = manager->add_direction_constraint(e1, e2, 1, positive, &conflict);
  if (conflict != 0) mark_symmetric_not_resolvable(s, e1, e2);
  return added;
}

ZRV2_vector_2d direction_of(ZRV2_geometry* g) {
  ZRV2_vector_2d d;
  g->reference_direction(d, 1);
  return d;
}

// A fixed axis mirrors a fixed end onto a known direction: the free end, and every line parallel to
// it, then relates to each fixed line that direction runs along.
int symmetric_fixed_mirror(zrv2_direction_constraint_manager* manager, ZRV2_d_node* s, ZRV2_g_node* e1, ZRV2_g_node* e2,
                           ZRV2_g_node* axis) {
  if (axis->find_fixed_through_identities(nullptr, nullptr) == nullptr) return 0;
  if (not_resolvable(e1) && not_resolvable(e2)) return 0;
  ZRV2_g_node* fixed_end = e1;
  ZRV2_g_node* free_end = e2;
  if (e1->find_fixed_through_identities(nullptr, nullptr) == nullptr) {
    if (e2->find_fixed_through_identities(nullptr, nullptr) == nullptr) return 0;
    fixed_end = e2;
    free_end = e1;
  }
  ZRV2_geometry* const fg = fixed_end->geometry_object();
  ZRV2_geometry* const xg = axis->geometry_object();
  if (fg == nullptr || xg == nullptr || axis->kind() != kGKindLine) return 0;
  ZRV2_manager_globals* const ctx = fixed_end->context;
  const double angular = zrv2_angular_resolution(ctx);
  ZRV2_vector_2d mirrored;
  zrv2_mirror_direction_about_line(mirrored, direction_of(fg), xg);
  const int s1 = symmetric_alignment_flag(s) != 0 ? 1 : -1;
  ZRV2_stack<ZRV2_g_node> parallel;
  free_end->collect_direction_network(parallel, 1, 1);
  int result = 0;
  for (std::size_t i = 0; i < parallel.count(); ++i) {
    ZRV2_g_node* const fixed = parallel.at(i)->find_fixed_through_identities(nullptr, nullptr);
    ZRV2_geometry* const mg = fixed != nullptr ? fixed->geometry_object() : nullptr;
    if (mg == nullptr || fixed == free_end) continue;
    const ZRV2_vector_2d d = direction_of(mg);
    if (std::fabs(ZRV2_vector_2d::cross(mirrored, d)) > angular) continue;
    const int s2 = ZRV2_vector_2d::dot(mirrored, d) > 0.0 ? 1 : -1;
    int conflict = 0;
    if (manager->add_direction_constraint(free_end, fixed, 1, s1 * s2 == 1 ? 1 : 0, &conflict) != 0) result = 1;
    if (conflict != 0) mark_symmetric_not_resolvable(s, e1, e2);
  }
  return result;
}

int symmetric_pairs(ZRV2_idimension_system* system, zrv2_direction_constraint_manager* manager) {
  int result = 0;
  for (ZRV2_d_node* d : members_of(&system->d_list)) {
    ZRV2_d_node* const s = d->as_symmetric_d_node();
    if (s == nullptr || !flagged(s, D::kAlignmentSpecified)) continue;
    ZRV2_g_node* const e1 = s->first_end_node();
    ZRV2_g_node* const e2 = s->second_end_node();
    ZRV2_g_node* const axis = s->star_end_forward();
    if (e1 == nullptr || e2 == nullptr || axis == nullptr) continue;
    if (symmetric_fixed_mirror(manager, s, e1, e2, axis) != 0) result = 1;
    if (symmetric_axis(manager, s, e1, e2, axis) != 0) result = 1;
  }
  return result;
}

// A rigid angle's value in [0, 2 pi); nothing for a value that is not finite.
bool normalised_angle(double value, double* out) {
  if (!std::isfinite(value)) return false;
  const double turn = zrv2_numeric::kTwoPi;
  double a = std::fmod(value, turn);
  if (a < 0.0) a += turn;
  *out = a;
  return true;
}

void add_internal(ZRV2_idimension_system* system, ZRV2_g_node* a, ZRV2_g_node* b, int kind, int alignment, bool count) {
  if (a == nullptr || b == nullptr) return;
  ZRV2_d_node* const p = a->new_constraint(b, kind, &system->internal_d_list, nullptr, 1, nullptr);
  if (p == nullptr) return;
  if (p->dimension_data_ != nullptr) p->dimension_data_->apply_owner_alignment(alignment);
  if (count) ++system->counts.aligned_directions;
}

}  // namespace

int zrv2_prune_direction_classes(ZRV2_idimension_system* system, zrv2_direction_constraint_manager* manager) {
  if (system == nullptr || manager == nullptr) return 0;
  int r1 = 0, r2 = 0;
  if (system->counts.aligned_tangents >= 2) r1 = tangent_pairs(system, manager);
  if (system->counts.symmetrics > 0) r2 = symmetric_pairs(system, manager);
  return r1 != 0 || r2 != 0 ? 1 : 0;
}

int zrv2_prune_direction_class_constraints(ZRV2_idimension_system* system, ZRV2_direction_class_data* classes) {
  if (classes == nullptr) return 0;
  return zrv2_prune_direction_classes(system, classes->manager());
}

void zrv2_prepare_direction_constraints(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  ZRV2_manager_globals* const ctx = system->context();
  const double r = zrv2_angular_resolution(ctx);
  const double pi = zrv2_numeric::kPi;
  // Both lists are taken before the pass: the conversions add to the internal list.
  const ZRV2_short_list<ZRV2_d_node*> application = members_of(&system->d_list);
  const ZRV2_short_list<ZRV2_d_node*> internal = members_of(&system->internal_d_list);
  // A DISTANCE between two lines with a side asked at both ends holds the lines parallel with a
  // known sense: each line lies on the asked side of the other, which for lines pointing the same way
  // are opposite sides (codes differ) and for lines pointing opposite ways the same side.
  auto sided_line_distance = [&](ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b) {
    if (d->kind != DISTANCE || a->kind() != kGKindLine || b->kind() != kGKindLine) return;
    const int code = d->half_space_pair_code();
    if (code == 3) add_internal(system, a, b, PARALLEL, ZRV_ALIGNMENT_ANTI_ALIGN, true);
    if (code == 2) add_internal(system, a, b, PARALLEL, ZRV_ALIGNMENT_ALIGN, true);
  };
  for (ZRV2_d_node* d : application) {
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (a == nullptr || b == nullptr) continue;
    const int ka = a->kind(), kb = b->kind();
    sided_line_distance(d, a, b);
    if (d->kind == COINCIDENT && ka == kGKindEllipse && kb == kGKindEllipse && d->dimension_data_ != nullptr) {
      const int alignment = d->dimension_data_->read_owner_alignment(ctx);
      add_internal(system, a, b, PARALLEL, alignment, alignment != 0);
    } else if (d->dimension_data_ != nullptr && d->relates_like_geometries()) {
      // Like geometries whose relation implies parallel directions: the application's alignment,
      // when it gives one, becomes an internal PARALLEL of that sense (the constraint's own flags
      // are left as they are).
      const int alignment =
          zrv2_dispatch_dimension_alignment(zrv2_dimension_owner_of(d->dimension_data_), d->kind, ctx);
      if (alignment != ZRV_ALIGNMENT_NOT_SPECIFIED) add_internal(system, a, b, PARALLEL, alignment, true);
    }
    if (d->kind == ANGLE && d->test_flag(ZRV2_d_node::kRigidDimension) && d->status != PRUNED) {
      double v = 0.0;
      if (!normalised_angle(d->required_value(), &v)) continue;
      int kind = 0, alignment = 0;
      if (std::fabs(v) < r || std::fabs(v - 2.0 * pi) < r) {
        kind = PARALLEL, alignment = ZRV_ALIGNMENT_ALIGN;
      } else if (std::fabs(v - pi / 2.0) < r) {
        kind = PERPENDICULAR, alignment = ZRV_ALIGNMENT_ANTICLOCKWISE;
      } else if (std::fabs(v - pi) < r) {
        kind = PARALLEL, alignment = ZRV_ALIGNMENT_ANTI_ALIGN;
      } else if (std::fabs(v - 1.5 * pi) < r) {
        kind = PERPENDICULAR, alignment = ZRV_ALIGNMENT_CLOCKWISE;
      }
      if (kind == 0) continue;
      add_internal(system, a, b, kind, alignment, true);
      d->release_with_status(PRUNED);
    }
  }
  // Kit-made constraints: the directed nodes between the helper lines of directed distances carry
  // the side codes their sources were asked for.
  for (ZRV2_d_node* d : internal) {
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (a != nullptr && b != nullptr) sided_line_distance(d, a, b);
  }
}
