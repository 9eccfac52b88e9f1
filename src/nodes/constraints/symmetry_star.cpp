/*
 * Splits a mirror constraint between two partners and an axis into a star node joined by three
 * spokes, which then stand for it during resolution. The builder makes the star first, hangs the
 * spokes on it, and last sets the original constraint aside. From then on a spoke reaches the
 * original's dimension data by going through the star. The star has no position to compute, so
 * resolving it only settles states and list places. Star and original hold plain pointers to each
 * other, and the original's pointer also marks it as already split.
 */
#include "debug/foa_factory.h"
#include "nodes/constraints/symmetry_star.h"

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/symmetry_offset.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

// ---- symmetry star ----

ZRV2_symmetry_star::ZRV2_symmetry_star(ZRV2_d_node* source, ZRV2_node_list* list, ZRV2_idimension_system* system,
                                       ZRV2_manager_globals* context)
    : ZRV2_star_node(list, system, context, 3), source_constraint_(source) {}

ZRV2_symmetry_star::~ZRV2_symmetry_star() = default;

int ZRV2_symmetry_star::resolve(ZRV2_node_list* resolved, ZRV2_node_list* unknown, ZRV2_node_list*) {
  return zrv2_resolve_without_placement(this, resolved, unknown);
}

// ---- symmetry spokes ----

ZRV2_symmetry_d_node::ZRV2_symmetry_d_node(int kind_, ZRV2_g_node* outer, ZRV2_g_node* star_node, ZRV2_node_list* list)
    : ZRV2_star_d_node(kind_, outer, star_node, list) {}

ZRV2_symmetry_d_node::~ZRV2_symmetry_d_node() = default;

int ZRV2_symmetry_d_node::create_foa_data(ZRV2_foa_data* data, ZRV2_g_node*) {
  return zrv2_foa_make_star_record(this, data, 0);
}

int ZRV2_symmetry_d_node::target_value(int* out_kind, double* out_value) {
  if (out_kind != nullptr) *out_kind = kind;
  double value = 0.0;
  if (kind == SYMMETRY) {
    // The target is read from the partner's geometry, not from this spoke's own end, so each side
    // is aimed by where the other one lies relative to the axis. When the partner or the axis is
    // missing the value stays 0 and the call still answers 1.
    ZRV2_g_node* const partner = get_star_other_end(outer_geometry());
    ZRV2_g_node* const axis = get_star_third_end();
    if (partner != nullptr && axis != nullptr)
      value = zrv2_symmetry_offset(partner->geometry_object(), axis->geometry_object());
  }
  if (out_value != nullptr) *out_value = value;
  return 1;
}

// The spoke's constructor takes no dimension, so the data is fetched from spoke to star to source
// constraint. The answer is null as soon as one step of that chain is missing.
ZRV2_dimension_data* ZRV2_symmetry_d_node::get_dimension_data_3() {
  ZRV2_star_node* const s = star();
  ZRV2_d_node* const source = s != nullptr ? s->source_constraint() : nullptr;
  return source != nullptr ? source->dimension_data() : nullptr;
}

// ---- free functions ----

void zrv2_resolve_star_with_spokes(ZRV2_g_node* star_node, ZRV2_node_list* list) {
  ZRV2_star_node* const s = zrv2_as_star(star_node);
  if (s == nullptr) return;
  s->resolve_in_list(list);
  for_active_links(s->end_links, [](ZRV2_h_node* link) {
    if (ZRV2_d_node* const spoke = constraint_of(link)) spoke->set_status(RESOLVED, 0);
  });
}

namespace {

using zrv2_kinds::is_round_kind;

}  // namespace

void zrv2_build_symmetry_star(ZRV2_symmetric_d_node* constraint) {
  if (constraint == nullptr || constraint->symmetry_star != nullptr) return;
  ZRV2_g_node* const a = constraint->first_end_node();
  ZRV2_g_node* const b = constraint->second_end_node();
  ZRV2_g_node* const axis = constraint->axis;
  ZRV2_idimension_system* const system = a != nullptr ? a->dimension_system() : nullptr;
  // These tests, and the one on the internal list, come before the first allocation, so an early
  // return leaves the constraint active with no half-built star behind it.
  if (a == nullptr || b == nullptr || axis == nullptr || system == nullptr) return;
  ZRV2_node_list* const internal = system->kit_made_list;
  if (internal == nullptr) return;
  // 2. The star.
  auto* star_node = new ZRV2_symmetry_star(constraint, &system->unknown_list, system, a->context);
  constraint->symmetry_star = star_node;
  star_node->reset_for_evaluation(0);
  // 3. The spokes, reset in order so that the axis spoke takes the partners' count.
  auto* first = new ZRV2_symmetry_d_node(SYMMETRY, a, star_node, internal);
  auto* second = new ZRV2_symmetry_d_node(SYMMETRY, b, star_node, internal);
  auto* third = new ZRV2_symmetry_d_node(AXIS_SYMMETRY, axis, star_node, internal);
  star_node->set_spokes(first, second, third);
  first->reset_for_evaluation(0);
  second->reset_for_evaluation(0);
  third->reset_for_evaluation(0);
  // 4. The constraint itself is set aside.
  constraint->deactivate_ends();
  constraint->set_status(REDUNDANT, 0);
  if (ZRV2_dimension_data* const data = constraint->dimension_data())
    data->clear_flag(ZRV2_dimension_data::kAttributesFrozen);
  // The application's sense of the mirrored directions.
  constraint->tangent_configuration(0);
  // 5. Equal sizes for circles and ellipses, unless both are held with equal radii already.
  const int k = a->kind();
  if (!is_round_kind(k)) return;
  const int joint = constraint->solving_class();
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  const double lin = zrv2_linear_resolution(a->context);
  // The shortcut needs solving class 0 or 1 and radii that agree within the linear resolution. In
  // another class the equal-size constraints are made even if the radii happen to agree now.
  if ((joint == 0 || joint == 1) && ga != nullptr && gb != nullptr && ga->equal_radii(gb, lin)) return;
  // The SYMMETRY spoke leaves the sizes free, so they are tied here. By the table in
  // zrv2_d_node_equation_count, a circle gets 2 equations from SYMMETRY and 1 from EQUAL_RADIUS, 3
  // in all; an ellipse gets 3 plus 1 plus 1, 5 in all.
  if (k == kGKindEllipse) {
    constraint->radius_link_1 = a->new_constraint(b, EQUAL_MAJOR_RADIUS, internal, nullptr, 0, nullptr);
    constraint->radius_link_2 = a->new_constraint(b, EQUAL_MINOR_RADIUS, internal, nullptr, 0, nullptr);
  } else {
    constraint->radius_link_1 = a->new_constraint(b, EQUAL_RADIUS, internal, nullptr, 0, nullptr);
  }
}
