// The geometry node: construction, the choice of its geometry object, the common initialiser, the
// serial number and the operations of the node and structural-node bases.

#include "resolve/offset_family_requeue.h"
#include "nodes/geometry_node.h"
#include "prune/cluster_memo.h"
#include "resolve/support_record.h"

#include "nodes/p_node.h"

#include <memory>
#include <new>

#include "evaluate/copy_array.h"
#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/curves/conic.h"
#include "geometry/curves/copy_curve.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/offset_curve.h"
#include "geometry/curves/spline.h"
#include "geometry/dimensions/relative_transform.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/objects/set_geometry.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/dependency_record.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

// Internal statuses a geometry node never takes.
constexpr int kStatusUnknown = 15;

// Whether new geometry reads its own data (the manager's geometry cache), as the manager of the
// node's system says; without a system the same rule is read from the context.
bool uses_geometry_cache(ZRV2_idimension_system* system, ZRV2_manager_globals* context) {
  if (system != nullptr && system->manager != nullptr) return system->manager->uses_geometry_cache();
  if (context == nullptr) return false;
  return (context->options != nullptr &&
          context->option(ZRV2_option_table::CACHE_FRUSTUM) == ZRV_OP_CACHE_FRUSTUM_ON) ||
         context->provider != nullptr;
}

}  // namespace

// ---- Construction ----

ZRV2_g_node::ZRV2_g_node(void* source, ZRV2_node_list* list, int kind, ZRV2_model_statistics* statistics,
                         ZRV2_manager_globals* context_record, int given, int copy, int profile_owned, int copy_curve)
    : ZRV2_s_node(list, context_record != nullptr ? &context_record->flag_pool : nullptr, nullptr) {
  node_class |= kGeometryNodeClass;
  global_data = statistics;
  context = context_record;
  try {
    geometry = make_geometry(source, kind, given, copy, copy_curve);
    if (profile_owned != 0) {
      if (auto* g = dynamic_cast<ZRV2_geometry*>(geometry)) {
        g->make_profile_owned();
        g->set_regeneration_flag(1);
      }
    }
    initialise_common();
  } catch (...) {
    release_owned();
    unlink();
    throw;
  }
}

ZRV2_g_node::ZRV2_g_node(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context_record)
    : ZRV2_s_node(context_record != nullptr ? &context_record->flag_pool : nullptr) {
  node_class |= kGeometryNodeClass;
  global_data = statistics;
  context = context_record;
}

ZRV2_g_node::ZRV2_g_node(ZRV2_g_node& source)
    : ZRV2_s_node(source.owner_list, source.context != nullptr ? &source.context->flag_pool : nullptr, nullptr) {
  node_class |= kGeometryNodeClass;
  global_data = source.global_data;
  context = source.context;
  ZRV2_g_node* original = source.get_original();
  auto* from = original != nullptr ? original->geometry_object() : nullptr;
  ZRV2_solve_state* state = solve_state();
  try {
    switch (from != nullptr ? from->kind() : kGKindNotGeometry) {
      case kGKindPoint: {
        ZRV2_vector_2d p;
        from->point_position(p, 1);
        geometry = ZRV2_point::construct_at(p, state, context).release();
        break;
      }
      case kGKindLine: {
        ZRV2_vector_2d p, d;
        from->line_point(p, 1);
        from->line_direction(d, 1);
        geometry = ZRV2_line::construct_from_point_direction(p, d, state, context).release();
        break;
      }
      case kGKindCircle: {
        ZRV2_vector_2d c;
        from->circle_center(c, 1);
        const double r = from->circle_radius(1);
        geometry = ZRV2_circle::construct_from_centre_radius(c, r, state, context).release();
        break;
      }
      case kGKindEllipse: {
        ZRV2_vector_2d c, u;
        from->ellipse_center(c, 1);
        from->ellipse_direction(u, 1);
        geometry = ZRV2_ellipse::construct_with(nullptr, c, u, from->ellipse_major_radius(1),
                                                from->ellipse_minor_radius(1), state, context)
                       .release();
        break;
      }
      default:
        break;
    }
    if (geometry == nullptr) {
      // Refused: no geometry and no initialiser; the node leaves the list so that no walk meets it.
      unlink();
      next = nullptr;
      prev = nullptr;
      return;
    }
    initialise_common();
  } catch (...) {
    release_owned();
    unlink();
    throw;
  }
  identity_class = source.identity_class;
  direction_class = source.direction_class;
  location_class = source.location_class;
  radius_class = source.radius_class;
  minor_radius_class = source.minor_radius_class;
  level = source.level;
  cached_method_weight = source.cached_method_weight;
  weight_valid = 1;
}

ZRV2_g_node::~ZRV2_g_node() {
  // A cluster memo of a running pass may name this node.
  ZRV2_cluster_memo::forget_running();
  delete offset_family_memo;
  discard_end_links();
  delete[] extra_array;
  delete[] chain_list;
}

ZRV2_geometry_base* ZRV2_g_node::make_geometry(void* source, int kind, int given, int copy, int copy_curve) {
  ZRV2_solve_state* state = solve_state();
  auto* given_geometry = static_cast<ZRV2_geometry*>(source);
  switch (kind) {
    case kGKindVector:
    case kGKindStarNode:
    case kGKindNotGeometry:
    case kGKindHxbLoopHubNode:
      return new ZRV2_geometry_base(state, context, kind);
    default:
      break;
  }
  // A copy or a taken-over geometry needs one to stand for; without it the node gets no position data.
  const bool takes_geometry =
      copy != 0 || (given != 0 && (copy_curve != 0 || kind == kGKindOffsetEllipse || kind == kGKindOffsetParametric));
  if (takes_geometry && given_geometry == nullptr) return new ZRV2_geometry_base(state, context, kind);
  if (copy_curve != 0) {
    if (copy != 0) return ZRV2_copy_geometry::construct_copy_of(*given_geometry).release();
    // The application's copy of a curve: the copied curve is set by the copy node afterwards.
    if (given == 0) return new ZRV2_copy_parametric(source, state, context);
    return given_geometry;
  }
  if (kind == kGKindOffsetEllipse || kind == kGKindOffsetParametric) {
    if (kind == kGKindOffsetParametric && copy != 0 && given_geometry != nullptr)
      return new ZRV2_copy_offset_curve(*given_geometry);
    if (given == 0) {
      if (kind == kGKindOffsetEllipse) return new ZRV2_offset_ellipse(source, state, context);
      return new ZRV2_offset_parametric(source, state, context);
    }
    return given_geometry;
  }
  if (copy != 0) return ZRV2_copy_geometry::construct_copy_of(*given_geometry).release();
  if (given != 0 && given_geometry != nullptr) return given_geometry;

  const bool cache = uses_geometry_cache(dimension_system(), context);
  switch (kind) {
    case kGKindPoint:
      if (cache) return ZRV2_point::construct_default(source, state, context).release();
      return ZRV2_geometry::construct_typed(source, kind, state, context, 0).release();
    case kGKindLine:
      if (!cache) return ZRV2_geometry::construct_typed(source, kind, state, context, 0).release();
      if (is_angle_resolved() != 0) return ZRV2_angular_line::construct_default(source, state, context).release();
      return ZRV2_line::construct_default(source, state, context).release();
    case kGKindCircle:
      if (cache) return ZRV2_circle::construct_default(source, state, context).release();
      return ZRV2_geometry::construct_typed(source, kind, state, context, 0).release();
    case kGKindUniScalableSet:
      return ZRV2_uni_scalable_set::construct(source, state, context, source == nullptr ? 1 : 0).release();
    case kGKindScalableSet:
      if (!cache) return ZRV2_geometry::construct_typed(source, kind, state, context, 0).release();
      return ZRV2_scalable_set::construct(source, state, context, source == nullptr ? 1 : 0).release();
    case kGKindSet:
      if (!cache) return ZRV2_geometry::construct_typed(source, kind, state, context, 0).release();
      return ZRV2_set::construct(source, state, context, source == nullptr ? 1 : 0).release();
    // The curve, variable and relative-transform kinds get their own classes with or without the cache.
    case kGKindEllipse:
      return new ZRV2_ellipse(source, state, context);
    case kGKindParametric:
      return new ZRV2_parametric(kind, source, state, context, 0);
    case kGKindSpline:
      return new ZRV2_spline(source, state, context, 0);
    case kGKindConic:
      return new ZRV2_conic(source, state, context, 0);
    case kGKindNumber:
      // Owned outside like every variable node's geometry so far: a kit-made variable (null pointer)
      // is not erased with the kit's working nodes when cached results are dropped.
      return new ZRV2_variable(source, state, context, 0);
    case kGKindRelativeTransform:
      return new ZRV2_relative_transform(source, state, context, 0);
    default:
      return new ZRV2_geometry_base(state, context, kind);
  }
}

void ZRV2_g_node::initialise_common() {
  // 2. Statuses.
  set_status(kStatusUnknown, 0);
  saved_status = kStatusUnknown;
  saved_status_2 = kStatusUnknown;
  public_status = public_status_saved_1 = public_status_saved_2 = G_UNKNOWN;
  // 3-4.
  freedom_count = zrv2_geometry_freedom_count(kind());
  fixity = kFixityFree;
  // 5.
  end_links = new (end_link_storage) ZRV2_h_node_list(this);
  // 6. Every other field keeps its declared initial value.
  // 7. Serial number.
  if (!zrv2_is_internal_kind(kind()) || is_variable() != nullptr) {
    ZRV2_idimension_system* system = dimension_system();
    if (system != nullptr && system->manager != nullptr)
      geometry->set_sequence_number(++system->manager->geometry_counter);
  }
  // 8.
  register_info_cache();
}

void ZRV2_g_node::release_owned() {
  // The lists never own their links: erase what is left before the lists go.
  while (end_links != nullptr && end_links->head != nullptr) end_links->head->erase();
  while (r_links != nullptr && r_links->head != nullptr) r_links->head->erase();
  discard_end_links();
  delete r_links;
  r_links = nullptr;
  delete dependencies;
  dependencies = nullptr;
  // Parameter nodes on this geometry go with it.
  while (help_points != nullptr && help_points->head != nullptr) help_points->head->erase();
  delete help_points;
  help_points = nullptr;
  delete value_state;
  value_state = nullptr;
  zrv2_free_support_record(this);
  delete[] linked_nodes;
  linked_nodes = nullptr;
  delete[] unresolved_members;
  unresolved_members = nullptr;
  delete[] clones;
  clones = nullptr;
  zrv2_forget_partition_copies(this);
  delete geometry;
  geometry = nullptr;
}
