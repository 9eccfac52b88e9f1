/*
 * Copies selected edges, the points they share and the constraints between them into the duplicate
 * system that hangs on the manager's ds_system, so that they can be placed there and the outcome
 * carried back to the source nodes. The build methods choose the nodes, copy them depth first into
 * the duplicate system's working lists, and on success or failure move the results into the
 * builder's own g_list and d_list. A finished builder is switched on by activate and off by
 * deactivate, while write_back passes geometry to the sources. Lookups signal "no copy" by
 * returning their argument, so callers compare the result with what they passed.
 */
#include "profile/ds_builder.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/curves/conic.h"
#include "geometry/curves/copy_curve.h"
#include "geometry/curves/end_extension.h"
#include "geometry/curves/ellipse.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/list_snapshot.h"
#include "nodes/typed_node_lists.h"
#include "profile/ds_copies.h"
#include "profile/ds_system.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

// How deep copies of copies (and driven chains) are followed before a copy is refused.
constexpr std::size_t kCopyDepthBudget = 256;

ZRV2_g_node* end_of(ZRV2_h_node* link) { return link != nullptr ? link->owner_node() : nullptr; }

// The kinds that copy_marked_edges tries to copy as edges. POINT is absent because points come
// along as the ends of an edge, or through the recursion in make_copy.
bool is_edge_kind(int kind) {
  switch (kind) {
    case LINE:
    case CIRCLE:
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case FIXED_RADIUS_CIRCLE:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      return true;
    default:
      return false;
  }
}

// Every constraint attached to `g` (active links first, in list order).
std::vector<ZRV2_d_node*> constraints_of(ZRV2_g_node* g) {
  // The result is a separate vector rather than a view of the link list, so dependences_loop can
  // keep one per node on its path and resume at an index. Links whose node is missing or is not a
  // constraint are passed over.
  std::vector<ZRV2_d_node*> out;
  if (g == nullptr) return out;
  for (ZRV2_ap_node* link : zrv2_list_members_as<ZRV2_ap_node>(g->end_links)) {
    ZRV2_v_node* const v = link->node();
    ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr;
    if (d != nullptr) out.push_back(d);
  }
  return out;
}

}  // namespace

// Without a manager or a ds_system the constructor returns before acquire. The acquire is paired
// with the release in clear, and both depend on ds_system being set, so a builder that took
// nothing gives nothing back. Both lists belong to this builder but are created on the duplicate
// system, not on the owner's system.
ZRV2_ds_builder::ZRV2_ds_builder(ZRV2_g_node* owner_) : owner(owner_) {
  ZRV2_manager* const manager = manager_of_owner();
  if (manager == nullptr || manager->ds_system == nullptr) return;
  ds_system = manager->ds_system;
  ds_system->acquire();
  g_list = new ZRV2_ds_g_node_list(ds_system->system);
  d_list = new ZRV2_d_node_list(ds_system->system);
}

ZRV2_ds_builder::~ZRV2_ds_builder() { clear(); }

ZRV2_manager* ZRV2_ds_builder::manager_of_owner() const {
  if (owner == nullptr) return nullptr;
  ZRV2_idimension_system* const system = owner->dimension_system();
  return system != nullptr ? system->manager : nullptr;
}

ZRV2_idimension_system* ZRV2_ds_builder::duplicate_system() const {
  return ds_system != nullptr ? ds_system->system : nullptr;
}

ZRV2_idimension_system* ZRV2_ds_builder::owner_system() const {
  if (owner == nullptr) return nullptr;
  if (ZRV2_idimension_system* const system = owner->dimension_system()) return system;
  ZRV2_manager* const manager = manager_of_owner();
  return manager != nullptr ? manager->root_system : nullptr;
}

bool ZRV2_ds_builder::owner_is_loop_hub() const { return owner != nullptr && owner->kind() == HXB_LOOP_HUB_NODE; }

// Resetting ds_system at the end makes a second call do nothing, which matters because the
// destructor calls this too. The active builder is withdrawn only where it is this one, so another
// builder's registration survives. The owner is still asked for its system here, so it has to
// outlive the builder or at least this call.
void ZRV2_ds_builder::clear() {
  if (ds_system == nullptr) return;
  if (ds_system->active_builder(owner_system()) == this) ds_system->set_active_builder(owner_system(), nullptr);
  if (ds_system->active_builder(duplicate_system()) == this) ds_system->set_active_builder(duplicate_system(), nullptr);
  // Numerical groups go first: their subdiagrams name copies and constraint copies.
  if (g_list != nullptr)
    for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(g_list))
      if (g->as_numerical_g_node() != nullptr) g->erase();
  // Constraint copies go next so that no link is left on an erased copy.
  if (d_list != nullptr)
    for (ZRV2_d_node* d : zrv2_list_members_as<ZRV2_d_node>(d_list)) d->erase();
  if (g_list != nullptr) {
    // Conic copies go before their control points, whose erasure would take the conic with it.
    // Copy curves go before the copies they follow; splines and conics before their control points.
    for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(g_list))
      if (g->is_copy_g_node() != 0) g->erase();
    // The list is read again for each pass instead of being sorted once, because the erasures of
    // one pass change what the next may touch. Whatever is left for the last pass, such as points
    // and plain curves, is no longer followed by a copy curve, spline or conic of this list.
    for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(g_list))
      if (g->kind() == CONIC || g->kind() == SPLINE) g->erase();
    for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(g_list)) {
      g->erase();  // copies carry no owner bits: nobody is told
    }
  }
  delete d_list;
  d_list = nullptr;
  delete g_list;
  g_list = nullptr;
  ds_system->release();
  ds_system = nullptr;
}

// ---- Lookups ----

ZRV2_g_node* ZRV2_ds_builder::find_copy(ZRV2_g_node* node, int in_unknown) const {
  // A null node gives null, which also equals the argument and so reads as "no copy". With
  // in_unknown set, the search covers the duplicate system's unknown_list, where copies sit while
  // a build is running; with 0 it covers g_list, where finish_build and adopt_leftovers put them.
  // A lookup during a build therefore has to pass 1.
  if (node == nullptr) return node;
  ZRV2_node_list* list = g_list;
  if (in_unknown != 0) {
    ZRV2_idimension_system* const dup = duplicate_system();
    list = dup != nullptr ? &dup->unknown_list : nullptr;
  }
  for (ZRV2_g_node* copy : zrv2_list_members_as<ZRV2_g_node>(list))
    if (copy->get_ds_original() == node) return copy;
  return node;
}

// Unlike find_copy this needs no flag: it looks first among the constraints already taken over by
// the builder, then among those still in the duplicate system.
ZRV2_d_node* ZRV2_ds_builder::find_constraint_copy(ZRV2_d_node* node) const {
  if (node == nullptr) return node;
  ZRV2_idimension_system* const dup = duplicate_system();
  for (ZRV2_node_list* list :
       {static_cast<ZRV2_node_list*>(d_list), dup != nullptr ? static_cast<ZRV2_node_list*>(&dup->d_list) : nullptr})
    for (ZRV2_d_node* copy : zrv2_list_members_as<ZRV2_d_node>(list))
      if (copy->get_ds_original() == node) return copy;
  return node;
}

// ---- Copies ----

ZRV2_g_node* ZRV2_ds_builder::make_copy(ZRV2_g_node* source) {
  // Returns the one copy of the source, making it on first request. Two edges that share an end
  // point thus get the same point copy, which is what keeps them connected in the duplicate
  // system. Null means that no copy could be made, but nodes copied on the way, such as an
  // offset's root, stay in unknown_list until adopt_leftovers collects them.
  ZRV2_idimension_system* const dup = duplicate_system();
  if (source == nullptr || dup == nullptr) return nullptr;
  ZRV2_g_node* const existing = find_copy(source, 1);
  if (existing != source) return existing;
  // Copies of copies and driven nodes are made depth first; a chain beyond the budget gets no copy.
  if (copy_depth_ >= kCopyDepthBudget) return nullptr;
  // The counter goes down in a destructor because the function leaves at many places. The test
  // above runs before the increment, so a call entered at depth 255 proceeds and one entered at
  // 256 gets null.
  struct depth_scope {
    std::size_t& depth;
    explicit depth_scope(std::size_t& d) : depth(d) { ++depth; }
    ~depth_scope() { --depth; }
  } depth_guard(copy_depth_);
  ZRV2_geometry* const geometry = source->geometry_object();
  if (geometry == nullptr) return nullptr;
  ZRV2_manager_globals* const context = dup->context();
  ZRV2_solve_state* const state = &dup->statistics.solve_state;
  ZRV2_g_node* copy = nullptr;
  auto make = [&](ZRV2_geometry* made, int kind) {
    copy = new ZRV2_ds_g_node(source, made, &dup->unknown_list, kind, &dup->statistics, context);
  };
  ZRV2_vector_2d p;
  ZRV2_vector_2d d;
  switch (source->kind()) {
    case POINT:
      geometry->point_position(p, 1);
      make(ZRV2_point::construct_at(p, state, context).release(), POINT);
      break;
    case LINE:
      geometry->line_point(p, 1);
      geometry->line_direction(d, 1);
      make(ZRV2_line::construct_from_point_direction(p, d, state, context).release(), LINE);
      break;
    // A FIXED_RADIUS_CIRCLE becomes an ordinary CIRCLE copy with the current radius, so a copy's
    // kind can differ from its source's kind.
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      geometry->circle_center(p, 1);
      make(ZRV2_circle::construct_from_centre_radius(p, geometry->circle_radius(1), state, context).release(), CIRCLE);
      break;
    case ELLIPSE: {
      geometry->ellipse_center(p, 1);
      geometry->ellipse_direction(d, 1);
      auto made = ZRV2_ellipse::construct_with(nullptr, p, d, geometry->ellipse_major_radius(1),
                                               geometry->ellipse_minor_radius(1), state, context);
      if (made != nullptr) make(made.release(), ELLIPSE);
      break;
    }
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE: {
      // The root and the base are copied first; the offset copy hangs on the base's copy and keeps
      // the source's current distance (from the root) and side.
      ZRV2_g_node* const root = source->get_offset_root();
      ZRV2_g_node* const base = source->get_offset_base();
      if (root == nullptr || base == nullptr || root == source || base == source) break;
      ZRV2_g_node* const root_copy = make_copy(root);
      ZRV2_g_node* const base_copy = root_copy != nullptr ? make_copy(base) : nullptr;
      if (base_copy == nullptr) break;
      const double distance = geometry->offset_distance(1);
      const int side = geometry->offset_side();
      copy =
          new ZRV2_ds_offset_g_node(source, base_copy, &dup->unknown_list, source->kind(), &dup->statistics, context);
      ZRV2_geometry* const made = copy->geometry_object();
      // An offset curve that reports itself as its own base has no curve to be offset from. The
      // node already exists at this point, so it is erased before null is returned.
      if (made == nullptr || made->base_curve() == made) {
        copy->erase();
        copy = nullptr;
        break;
      }
      made->set_offset_data(distance, side);
      break;
    }
    case CONIC: {
      ZRV2_conic_g_node* const from = zrv2_as_conic_node(source);
      ZRV2_conic* const shape = from != nullptr ? from->conic_geometry() : nullptr;
      const int n = shape != nullptr ? shape->conic_control_point_count() : 0;
      if (n <= 0) break;
      // The buffers are sized from the geometry's count and filled by the enquiry, so the enquiry
      // has to report the same count or nothing is built. Vectors hold x and y in turn: for n = 3
      // there are 6 numbers, and point 2 is read from entries 4 and 5. The points array is then
      // overwritten in place with the copies, and the same record, now naming nodes of the
      // duplicate system, constructs the conic copy.
      std::vector<ZRV2_g_node*> points(static_cast<std::size_t>(n), nullptr);
      std::vector<double> vectors(2 * static_cast<std::size_t>(n), 0.0);
      ZRV_conic_data record{};
      record.mask = ZRV_CONIC_TYPE | ZRV_CONIC_SHAPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_N |
                    ZRV_CONIC_CP_G_NODES | ZRV_CONIC_CP_VECTORS;
      record.cp_g_nodes = points.data();
      record.cp_vectors = vectors.data();
      if (from->enquire_conic_data(&record) != ZRV_CONIC_STATUS_OK || record.cp_n != n) break;
      // Each control point is the copy of its node or, without one, a kit-internal point copy.
      bool complete = true;
      for (int i = 0; i < n && complete; ++i) {
        ZRV2_g_node* const point = points[static_cast<std::size_t>(i)];
        ZRV2_g_node* point_copy = point != nullptr ? make_copy(point) : nullptr;
        if (point == nullptr) {
          const ZRV2_vector_2d at(vectors[2 * static_cast<std::size_t>(i)],
                                  vectors[2 * static_cast<std::size_t>(i) + 1]);
          point_copy = new ZRV2_ds_g_node(nullptr, ZRV2_point::construct_at(at, state, context).release(),
                                          &dup->unknown_list, POINT, &dup->statistics, context);
          point_copy->reset_for_evaluation(0);
          point_copy->identity_class = ds_system->next_class_id();
        }
        points[static_cast<std::size_t>(i)] = point_copy;
        complete = point_copy != nullptr;
      }
      if (!complete) break;
      int status = -1;
      // The node is created even if the constructor reports a bad status, so the failure path has
      // to erase it; assigning it to copy only afterwards keeps the common tail from working on a
      // failed conic.
      auto* const made =
          new ZRV2_ds_conic_g_node(source, &record, &status, &dup->unknown_list, &dup->statistics, context);
      if (status != ZRV_CONIC_STATUS_OK) {
        made->erase();
        break;
      }
      copy = made;
      // A conic whose rho is an unknown of the running evaluation gets a copy of that variable.
      if (from->rho_variable != nullptr) {
        auto* const rho =
            new ZRV2_ds_rho_variable_g_node(from->rho_variable, made, &dup->unknown_list, &dup->statistics, context);
        rho->reset_for_evaluation(0);
        rho->identity_class = ds_system->next_class_id();
        made->rho_variable = rho;
      }
      break;
    }
    case PARAMETRIC: {
      if (source->is_copy_g_node() != 0) {
        // A copy curve: first the copy of its copied node, then a copy curve over that copy's
        // geometry with the identity transform.
        ZRV2_g_node* const copied = source->get_copy_source();
        ZRV2_g_node* const copied_copy = copied != nullptr && copied != source ? make_copy(copied) : nullptr;
        ZRV2_geometry* const over = copied_copy != nullptr ? copied_copy->geometry_object() : nullptr;
        if (over == nullptr) break;
        auto* const made = new ZRV2_copy_parametric(over, ZRV2_transform_2d(), state, context);
        copy = new ZRV2_ds_copy_g_node(source, copied_copy, made, &dup->unknown_list, &dup->statistics, context);
        break;
      }
      // An application curve is followed through a kit-internal copy curve over its own geometry, so
      // that nothing is asked about the copy itself.
      make(new ZRV2_copy_parametric(geometry, ZRV2_transform_2d(), state, context), PARAMETRIC);
      // The nodes it drives follow it into the duplicate system.
      for (ZRV2_d_node* c : constraints_of(source)) {
        if ((c->kind != DEPENDENCE && c->kind != SIMPLE_DEPENDENCE) || end_of(c->first_link()) != source) continue;
        ZRV2_g_node* const driven = end_of(c->second_link());
        ZRV2_g_node* const driven_copy = driven != nullptr && driven != source ? make_copy(driven) : nullptr;
        if (driven_copy == nullptr) continue;
        auto* const dependence = new ZRV2_ds_d_node(c, copy, driven_copy, &dup->d_list, DEPENDENCE);
        dependence->reset_for_evaluation(0);
      }
      break;
    }
    case SPLINE:
      copy = make_spline_copy(source);
      break;
    default:
      // Sets, patterns, variables and the other internal kinds have no copy.
      break;
  }
  // Copies of all kinds pass through this tail, including those made by make_spline_copy. Each
  // starts with an identity class of its own, even if its source is identical to another node;
  // copy_edge later adds the IDENTICAL constraints that join such points.
  if (copy == nullptr) return nullptr;
  // The curve's end-extension records go with it.
  if (ZRV2_geometry* const made = copy->geometry_object()) {
    if (const ZRV2_end_extension* const e = geometry->min_end_extension())
      made->set_min_end_extension(zrv2_copy_end_extension(e));
    if (const ZRV2_end_extension* const e = geometry->max_end_extension())
      made->set_max_end_extension(zrv2_copy_end_extension(e));
  }
  // The geometry was made without an owner handle, so its owner bits are clear.
  copy->reset_for_evaluation(0);
  sync_copy(copy);
  copy->identity_class = ds_system->next_class_id();
  if (context != nullptr && context->position_caches != nullptr) zrv2_cache_geometry_position(copy->geometry_object());
  return copy;
}

ZRV2_g_node* ZRV2_ds_builder::internal_point_copy(const ZRV2_vector_2d& at) {
  ZRV2_idimension_system* const dup = duplicate_system();
  if (dup == nullptr) return nullptr;
  ZRV2_manager_globals* const context = dup->context();
  auto* const point =
      new ZRV2_ds_g_node(nullptr, ZRV2_point::construct_at(at, &dup->statistics.solve_state, context).release(),
                         &dup->unknown_list, POINT, &dup->statistics, context);
  point->reset_for_evaluation(0);
  point->identity_class = ds_system->next_class_id();
  return point;
}

ZRV2_g_node* ZRV2_ds_builder::make_spline_copy(ZRV2_g_node* source) {
  ZRV2_idimension_system* const dup = duplicate_system();
  ZRV2_spline_g_node* const from = zrv2_as_spline_node(source);
  ZRV2_geometry* const shape = source != nullptr ? source->geometry_object() : nullptr;
  if (dup == nullptr || from == nullptr || shape == nullptr) return nullptr;
  const int n = shape->spline_control_point_count();
  const int order = shape->spline_order();
  // The counts are checked before anything is allocated from them. The knot array needs n + order
  // entries, so 6 control points of order 4 give 10 knots.
  if (n <= 0 || order <= 0 || n > kSplineCountLimit || order > kSplineCountLimit) return nullptr;
  const auto count = static_cast<std::size_t>(n);
  std::vector<ZRV2_g_node*> points(count, nullptr);
  std::vector<double> vectors(2 * count, 0.0);
  std::vector<double> weights(count, 1.0);
  std::vector<double> knots(count + static_cast<std::size_t>(order), 0.0);
  ZRV_spline_data record{};
  record.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_RATIONALITY | ZRV_BS_DEGREE | ZRV_BS_KNOT_VECTOR |
                ZRV_BS_CP_N | ZRV_BS_CP_G_NODES | ZRV_BS_CP_VECTORS | ZRV_BS_CP_WEIGHTS;
  record.cp_g_nodes = points.data();
  record.cp_vectors = vectors.data();
  record.cp_weights = weights.data();
  record.knots = knots.data();
  {
    // The inner block ends the first guard's life before the record's count is compared and its
    // mask changed. A second guard is then set up over the final mask for the construction.
    zrv2_spline_data_mask_guard reading(&record);
    from->fill_spline_data(&reading);
  }
  if (record.cp_n != n) return nullptr;
  // A non-rational spline is built without weights: clearing the mask bit is what leaves them out,
  // although record.cp_weights still points to the array.
  if (record.rationality == 0) record.mask &= ~static_cast<unsigned>(ZRV_BS_CP_WEIGHTS);
  // Each control point is the copy of its node or, without one, a kit-internal point copy.
  for (std::size_t i = 0; i < count; ++i) {
    ZRV2_g_node* const point = points[i];
    points[i] =
        point != nullptr ? make_copy(point) : internal_point_copy(ZRV2_vector_2d(vectors[2 * i], vectors[2 * i + 1]));
    // Point copies made before a failing one are not erased here. They wait in unknown_list, where
    // adopt_leftovers picks them up.
    if (points[i] == nullptr) return nullptr;
  }
  zrv2_spline_data_mask_guard guard(&record);
  int result = -1;
  auto* const made =
      new ZRV2_ds_spline_g_node(nullptr, &guard, &result, &dup->unknown_list, &dup->statistics, dup->context(), source);
  if (result != ZRV_BS_STATUS_OK) {
    made->erase();
    return nullptr;
  }
  return made;
}

// An edge needs at least two constraints to points to be worth placing; with fewer, nothing is
// copied. Once the edge has its copy the result is true, even if one of the points could not be
// copied and its constraint was skipped.
bool ZRV2_ds_builder::copy_edge(ZRV2_g_node* edge, const std::vector<ZRV2_d_node*>& constraints) {
  if (constraints.size() < 2) return false;
  ZRV2_idimension_system* const dup = duplicate_system();
  ZRV2_g_node* const edge_copy = make_copy(edge);
  if (dup == nullptr || edge_copy == nullptr) return false;
  for (ZRV2_d_node* c : constraints) {
    ZRV2_g_node* const a = end_of(c->first_link());
    ZRV2_g_node* const point = a == edge ? end_of(c->second_link()) : a;
    ZRV2_g_node* point_copy = find_copy(point, 1);
    if (point_copy == point) {
      point_copy = make_copy(point);
      if (point_copy == nullptr) continue;
      // Join the new vertex to the copied members of its identity cluster.
      for (ZRV2_d_node* pc : constraints_of(point)) {
        // Two distinct source points may stand for one vertex, tied by IDENTICAL or by a
        // COINCIDENT with the identity flag. If A is already copied and B is copied now, their
        // copies have different classes, and without this constraint the edges ending at A and at
        // B would come apart. Members that have no copy yet are skipped; when their turn comes,
        // the same loop runs from their side.
        if (pc->kind != IDENTICAL && !(pc->kind == COINCIDENT && pc->test_flag(ZRV2_d_node::kIdentity))) continue;
        ZRV2_g_node* const x = end_of(pc->first_link());
        ZRV2_g_node* const member = x == point ? end_of(pc->second_link()) : x;
        ZRV2_g_node* const member_copy = find_copy(member, 1);
        if (member_copy == member || member_copy->identity_class == point_copy->identity_class) continue;
        new ZRV2_ds_d_node(nullptr, point_copy, member_copy, &dup->d_list, IDENTICAL);
      }
    }
    // A constraint of any kind between the two copies counts as a link, not just COINCIDENT. For
    // example, a PARAMETRIC edge that drives its end point has already received a DEPENDENCE to
    // that point's copy in make_copy, and a coincidence on top would state the relation twice.
    bool linked = false;
    for (ZRV2_d_node* existing : constraints_of(edge_copy)) {
      if (end_of(existing->first_link()) == point_copy || end_of(existing->second_link()) == point_copy) linked = true;
    }
    if (linked) continue;
    // The edge's copy is the first end here whatever the order in the source constraint. Help
    // points therefore cannot be carried over by position, and copy_help_points matches the ends
    // by node.
    auto* const made = new ZRV2_ds_d_node(c, edge_copy, point_copy, &dup->d_list, COINCIDENT);
    made->reset_for_evaluation(0);
    copy_help_points(made);
  }
  return true;
}

namespace {

// The driven end of a DEPENDENCE or SIMPLE_DEPENDENCE constraint whose driving (first) end is `g`.
ZRV2_g_node* driven_by(ZRV2_d_node* c, ZRV2_g_node* g) {
  if (c->kind != DEPENDENCE && c->kind != SIMPLE_DEPENDENCE) return nullptr;
  if (end_of(c->first_link()) != g) return nullptr;
  return end_of(c->second_link());
}

// Whether following DEPENDENCE constraints from their driving to their driven end from `start` comes
// back to a node already on the path. Each node is walked below once: a node finished without a
// loop is passed over when another path reaches it, so dependences that fork and join again cost
// one visit per node, not one per path.
bool dependences_loop(ZRV2_g_node* start) {
  // An explicit stack replaces recursion: each frame remembers the next constraint to try. With A
  // driving B and C, and both driving D, D is finished through B and passed over when C reaches
  // it. With A driving B and B driving A, A is still on the path when met again, so the answer is
  // true.
  struct Frame {
    ZRV2_g_node* node;
    std::vector<ZRV2_d_node*> constraints;
    std::size_t next = 0;
  };
  std::unordered_set<ZRV2_g_node*> on_path;
  std::unordered_set<ZRV2_g_node*> finished;
  std::vector<Frame> path;
  path.push_back({start, constraints_of(start)});
  on_path.insert(start);
  while (!path.empty()) {
    Frame& top = path.back();
    if (top.next == top.constraints.size()) {
      on_path.erase(top.node);
      finished.insert(top.node);
      path.pop_back();
      continue;
    }
    // The reference to the top frame must not be used after the push_back below, which may move
    // the frames; the index is advanced here, before that.
    ZRV2_g_node* const next = driven_by(top.constraints[top.next++], top.node);
    if (next == nullptr || finished.count(next) != 0) continue;
    if (on_path.count(next) != 0) return true;
    // A chain deeper than the budget is taken as a loop: nothing is built for it.
    if (path.size() >= kCopyDepthBudget) return true;
    on_path.insert(next);
    path.push_back({next, constraints_of(next)});
  }
  return false;
}

// A copy may be fixed unless its source is kit-made and is an interpolation variable, or a LINE
// that a SPLINE drives as an interpolation condition (DEPENDENCE or SIMPLE_DEPENDENCE).
bool may_fix_copy(ZRV2_g_node* copy, ZRV2_g_node* source) {
  ZRV2_geometry* const geometry = source->geometry_object();
  // Either sign is enough to count as kit-made: the node's kind or its geometry. For a LINE the
  // spline is looked for at both ends of the dependence, so its place in the constraint does not
  // matter.
  const bool internal = zrv2_is_internal_kind(source->kind()) || (geometry != nullptr && geometry->is_internal());
  if (!internal) return true;
  if (source->as_interp_var_g_node() != nullptr || copy->as_interp_var_g_node() != nullptr) return false;
  if (source->kind() != LINE) return true;
  for (ZRV2_d_node* c : constraints_of(source)) {
    if (c->kind != DEPENDENCE && c->kind != SIMPLE_DEPENDENCE) continue;
    ZRV2_g_node* const a = end_of(c->first_link());
    ZRV2_g_node* const other = a == source ? end_of(c->second_link()) : a;
    if (other != nullptr && other->kind() == SPLINE) return false;
  }
  return true;
}

}  // namespace

bool ZRV2_ds_builder::copy_marked_edges(const std::vector<ZRV2_g_node*>& order,
                                        const std::unordered_set<ZRV2_g_node*>& marked) {
  bool copied = false;
  for (ZRV2_g_node* g : order) {
    // An edge may already have a copy because an earlier one pulled it in, for instance as the
    // base of an offset; it is then passed over.
    if (!is_edge_kind(g->kind()) || find_copy(g, 1) != g) continue;
    std::vector<ZRV2_d_node*> to_points;
    std::unordered_set<ZRV2_g_node*> seen;
    for (ZRV2_d_node* c : constraints_of(g)) {
      if (c->kind != COINCIDENT) continue;
      ZRV2_g_node* const a = end_of(c->first_link());
      ZRV2_g_node* const other = a == g ? end_of(c->second_link()) : a;
      if (other == nullptr || other->kind() != POINT || marked.count(other) == 0) continue;
      // Each point counts once. A line with two coincidences to P and none to another marked point
      // yields one entry, which is below the two that copy_edge asks for, so the line is not
      // copied.
      if (!seen.insert(other).second) continue;
      to_points.push_back(c);
    }
    if (copy_edge(g, to_points)) copied = true;
  }
  return copied;
}

// After a failed build, copies can be in any of the working lists, depending on how far it got.
// The duplicate system belongs to the ds_system and not to this builder, so anything left in
// unknown_list could be found by find_copy during a later build. Moving it all to the builder's
// lists also lets clear erase it.
void ZRV2_ds_builder::adopt_leftovers() {
  ZRV2_idimension_system* const dup = duplicate_system();
  if (dup == nullptr || g_list == nullptr || d_list == nullptr) return;
  for (ZRV2_node_list* list :
       {static_cast<ZRV2_node_list*>(&dup->unknown_list), static_cast<ZRV2_node_list*>(&dup->level_1_list),
        static_cast<ZRV2_node_list*>(&dup->unresolved_list), static_cast<ZRV2_node_list*>(&dup->resolved_list)})
    for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(list)) g->move_to_list(g_list, nullptr);
  for (ZRV2_d_node* d : zrv2_list_members_as<ZRV2_d_node>(&dup->d_list)) d->move_to_list(d_list, nullptr);
}

// On success the nodes are taken from resolved_list alone, while the failure path sweeps all four
// node lists. From here on the copies are found by find_copy with in_unknown 0.
bool ZRV2_ds_builder::finish_build() {
  if (!prepare() || !place()) {
    adopt_leftovers();
    return false;
  }
  ZRV2_idimension_system* const dup = duplicate_system();
  for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(&dup->resolved_list)) g->move_to_list(g_list, nullptr);
  for (ZRV2_d_node* d : zrv2_list_members_as<ZRV2_d_node>(&dup->d_list)) d->move_to_list(d_list, nullptr);
  return true;
}

bool ZRV2_ds_builder::build_for_edges(ZRV2_g_node* const* edges, int edge_count, ZRV2_g_node* const* others,
                                      int other_count) {
  if (duplicate_system() == nullptr) return false;
  std::unordered_set<ZRV2_g_node*> marked;
  std::vector<ZRV2_g_node*> order;
  // The lambda receives itself as an argument because it cannot name itself. The marked set stops
  // repeats and membership cycles, and the order vector fixes the sequence in which edges are
  // copied, which an unordered set would not.
  auto mark = [&](ZRV2_g_node* g, auto&& self) -> void {
    if (g == nullptr || !marked.insert(g).second) return;
    order.push_back(g);
    if (ZRV2_node_list* members = g->member_list())
      for (ZRV2_g_node* m : zrv2_list_members_as<ZRV2_g_node>(members)) self(m, self);
  };
  for (int i = 0; edges != nullptr && i < edge_count; ++i) mark(edges[i], mark);
  for (int i = 0; others != nullptr && i < other_count; ++i) mark(others[i], mark);
  if (!copy_marked_edges(order, marked)) {
    adopt_leftovers();
    return false;
  }
  // The edges given first must stay: their copies are fixed.
  for (int i = 0; edges != nullptr && i < edge_count; ++i) {
    ZRV2_g_node* const copy = find_copy(edges[i], 1);
    // Fixing is a toggle, so the is_fixed_direct test is essential: if an edge is listed twice,
    // the second pass would otherwise release the copy again. Null edges and edges without a copy
    // come back from find_copy unchanged and are skipped.
    if (copy == edges[i] || copy->is_fixed_direct()) continue;
    if (!may_fix_copy(copy, edges[i])) continue;
    copy->toggle_fixed();
  }
  return finish_build();
}

bool ZRV2_ds_builder::build_for_dependants() {
  if (duplicate_system() == nullptr || owner == nullptr) return false;
  // A loop is refused before the first copy is made, so this exit has no leftovers to adopt.
  if (dependences_loop(owner)) return false;
  std::unordered_set<ZRV2_g_node*> marked;
  std::vector<ZRV2_g_node*> order;
  auto take = [&](ZRV2_g_node* g) {
    if (g == nullptr || zrv2_is_internal_kind(g->kind()) || !marked.insert(g).second) return;
    order.push_back(g);
  };
  const int kind = owner->kind();
  for (ZRV2_d_node* c : constraints_of(owner)) {
    // For a loop hub the candidates are the nodes at the far ends of its spokes; for a curve they
    // are the nodes it drives. Since copy_marked_edges accepts only marked points, an edge is
    // copied here only if at least two of its points are dependants as well. Other owner kinds
    // collect nothing and the build fails.
    if (kind == HXB_LOOP_HUB_NODE) {
      if (c->is_loop_spoke() == 0) continue;
      ZRV2_g_node* const a = end_of(c->first_link());
      take(a == owner ? end_of(c->second_link()) : a);
    } else if (kind == PARAMETRIC || kind == SPLINE || kind == CONIC) {
      take(driven_by(c, owner));
    }
  }
  if (order.empty() || !copy_marked_edges(order, marked)) {
    adopt_leftovers();
    return false;
  }
  return finish_build();
}

namespace {

ZRV2_ds_system* ds_system_of(ZRV2_g_node* node) {
  ZRV2_idimension_system* const system = node != nullptr ? node->dimension_system() : nullptr;
  return system != nullptr && system->manager != nullptr ? system->manager->ds_system : nullptr;
}

}  // namespace

ZRV2_ds_builder* zrv2_make_ds_builder(ZRV2_g_node* node) {
  if (node == nullptr) return nullptr;
  if (node->kind() != HXB_LOOP_HUB_NODE && !node->has_dependent_shape()) return nullptr;
  ZRV2_ds_system* const holder = ds_system_of(node);
  if (holder == nullptr) return nullptr;
  auto builder = std::make_unique<ZRV2_ds_builder>(node);
  // On failure the unique_ptr destroys the builder, whose destructor runs clear. On success the
  // holder is given the pointer under the node, and callers receive that same pointer, to be
  // dropped through zrv2_drop_ds_builder and not deleted.
  if (!builder->build_for_dependants()) return nullptr;  // the builder clears itself
  ZRV2_ds_builder* const kept = builder.release();
  holder->keep_builder(node, kept);
  return kept;
}

void ZRV2_ds_builder::copy_help_points(ZRV2_d_node* copy) const {
  // A constraint made without a source, such as an IDENTICAL join from copy_edge, has no help
  // points to take over and is left alone.
  ZRV2_d_node* const source = copy != nullptr ? copy->get_ds_original() : nullptr;
  ZRV2_idimension_system* const dup = duplicate_system();
  if (source == nullptr || dup == nullptr) return;
  const ZRV2_solve_state* const state = &dup->statistics.solve_state;
  for (ZRV2_h_node* link : {copy->first_link(), copy->second_link()}) {
    ZRV2_g_node* const end = end_of(link);
    ZRV2_g_node* const original = end != nullptr ? end->get_ds_original() : nullptr;
    if (original == nullptr) continue;
    // The source constraint's link on the end's original (or on its special stand-in).
    ZRV2_h_node* source_link = nullptr;
    // The comparison has two forms because activate may have redirected the copies' originals to
    // special nodes, while the source constraint still links the plain ones. Without the second
    // form, such an end would find no link and its help point would keep an old value.
    for (ZRV2_h_node* candidate : {source->first_link(), source->second_link()}) {
      ZRV2_g_node* const at = end_of(candidate);
      if (at == original || (at != nullptr && at->dimension_system() != nullptr &&
                             at->dimension_system()->special_g_node_for(at) == original))
        source_link = candidate;
    }
    ZRV2_help_point* const to = link != nullptr ? copy->help_point_object(link) : nullptr;
    ZRV2_help_point* const from = source_link != nullptr ? source->help_point_object(source_link) : nullptr;
    // A help point held as a parameter and one held otherwise are not interchangeable, so values
    // pass only between two of the same sort.
    if (to == nullptr || from == nullptr || to->is_parameter() != from->is_parameter()) continue;
    to->copy_current_from(state, *from);
  }
}

ZRV2_ds_builder* zrv2_ds_builder_of(ZRV2_g_node* node) {
  ZRV2_ds_system* const holder = ds_system_of(node);
  return holder != nullptr ? holder->kept_builder(node) : nullptr;
}

void zrv2_drop_ds_builder(ZRV2_g_node* node) {
  if (ZRV2_ds_system* const holder = ds_system_of(node)) holder->drop_builder(node);
}

// ---- Use ----

bool ZRV2_ds_builder::activate() {
  ZRV2_idimension_system* const dup = duplicate_system();
  ZRV2_idimension_system* const system = owner_system();
  if (dup == nullptr || system == nullptr) return false;
  // The builder is registered under both systems, so it can be reached from the source side and
  // from the duplicate side; deactivate withdraws both. A false result from refresh leaves the
  // registrations in place, so deactivate is still needed then.
  ds_system->set_active_builder(system, this);
  ds_system->set_active_builder(dup, this);
  for (ZRV2_g_node* copy : zrv2_list_members_as<ZRV2_g_node>(g_list)) {
    ZRV2_g_node* const source = copy->get_ds_original();
    // From here on a copy's original is whatever the owner's system names as the special node, and
    // find_copy compares against that node.
    if (source != nullptr) copy->set_ds_original(system->special_g_node_for(source));
  }
  for (ZRV2_d_node* copy : zrv2_list_members_as<ZRV2_d_node>(d_list)) copy_help_points(copy);
  dup->statistics.solve_state.phase = system->statistics.solve_state.phase;
  return refresh();
}

namespace {

// The node itself when it has a dependent shape, else the first of its members (depth first) that has.
ZRV2_g_node* dependent_shape_in(ZRV2_g_node* g) {
  // The original may be a set rather than a curve, so the search goes down through its members and
  // stops at the first match.
  if (g == nullptr) return nullptr;
  if (g->has_dependent_shape()) return g;
  for (ZRV2_g_node* member : zrv2_list_members_as<ZRV2_g_node>(g->member_list()))
    if (ZRV2_g_node* found = dependent_shape_in(member)) return found;
  return nullptr;
}

}  // namespace

void ZRV2_ds_builder::deactivate(int keep_transform) {
  ZRV2_idimension_system* const system = owner_system();
  if (ds_system == nullptr) return;
  if (ds_system->active_builder(system) == this) ds_system->set_active_builder(system, nullptr);
  if (ds_system->active_builder(duplicate_system()) == this) ds_system->set_active_builder(duplicate_system(), nullptr);
  for (ZRV2_g_node* copy : zrv2_list_members_as<ZRV2_g_node>(g_list)) {
    // Splines and conics are left out of this step even when they report a dependent shape; only
    // the remaining dependent curves are re-read.
    if (!copy->has_dependent_shape() || copy->kind() == SPLINE || copy->kind() == CONIC) continue;
    ZRV2_g_node* const source = dependent_shape_in(copy->get_ds_original());
    if (source == nullptr) continue;
    ZRV2_geometry* const geometry = source->geometry_object();
    // Keeping the transform needs both a geometry to read it from and a ds_system transform to
    // hold the inverse; if either is missing, the source is simply regenerated.
    if (keep_transform == 0 || geometry == nullptr || ds_system->transform == nullptr) {
      source->regenerate(0, 0);
      continue;
    }
    // The current transform is kept across the re-read (its inverse held meanwhile) and re-applied.
    ZRV2_transform_2d kept;
    geometry->current_transform(kept);
    const double tolerance = zrv2_relative_tolerance(geometry->context);
    kept.inverse(*ds_system->transform, tolerance);
    source->refresh_from_application(0, 0);
    geometry->set_current_transform(kept, 0);
    // The inverse is meant for the re-read of this one source. The transform is shared through the
    // ds_system, so it returns to identity before the next copy in the loop is handled.
    ds_system->transform->set_identity();
  }
}

void ZRV2_ds_builder::write_back() {
  for (ZRV2_g_node* copy : zrv2_list_members_as<ZRV2_g_node>(g_list)) {
    ZRV2_g_node* const source = copy->get_ds_original();
    if (source == nullptr) continue;
    ZRV2_geometry* const from = copy->geometry_object();
    ZRV2_geometry* const to = source->geometry_object();
    if (from == nullptr || to == nullptr) continue;
    // A source with a dependent shape is regenerated instead of receiving the copy's geometry,
    // since its shape follows from something else. Other sources take over the copy's geometry
    // directly, and copies without a source, such as internal control points, are skipped.
    if (source->has_dependent_shape()) {
      source->regenerate(0, 0);
    } else {
      to->make_identical(from, 1);
    }
  }
}
