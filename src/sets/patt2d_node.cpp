/*
 * Keeps the lattice pattern node, its relations and their helper stars in step through an
 * evaluation. Counting the pattern node links it to its two references; preparing a relation
 * builds a star with spokes to the source, the instance and the pattern node. A spoke gets its
 * multipliers by going through the star back to the relation, so relation and star point at each
 * other, and each clears the other's pointer when it is erased. The pattern geometry takes its
 * directions from the references' geometries, so detach_node and replace_pattern_member both
 * finish by syncing them.
 */
#include "debug/foa_factory.h"
#include "sets/patt2d_node.h"

#include <algorithm>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "evaluate/repartition.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/dependency_record.h"
#include "nodes/end_link_walk.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "nodes/relation_enquiries.h"
#include "sets/patt2d_queries.h"
#include "sets/patt2d_value_nodes.h"
#include "sets/patt2d_values.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

using zrv2_node_reads::system_of;

// The constraint of `kind` from `g` to `other` among all of g's end links; null when none.
ZRV2_d_node* find_link_constraint(ZRV2_g_node* g, ZRV2_g_node* other, int kind) {
  // The walk cannot be left early, so a non-null result makes the remaining calls do nothing and
  // the first match in link order wins.
  ZRV2_d_node* found = nullptr;
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (found == nullptr && d != nullptr && d->kind == kind && far_node(link) == other) found = d;
  });
  return found;
}

}  // namespace

// ======================= pattern node =======================

ZRV2_patt2d_g_node::ZRV2_patt2d_g_node(ZRV2_geometry* geometry_, ZRV2_node_list* list, ZRV2_g_node* first,
                                       ZRV2_g_node* second)
    : ZRV2_g_node(geometry_, list, kGKindPatt2d, first != nullptr ? first->global_data : nullptr,
                  first != nullptr ? first->context : nullptr, 1, 0, 0, 0),
      first_reference(first),
      second_reference(second) {}

ZRV2_patt2d_g_node::~ZRV2_patt2d_g_node() = default;

void ZRV2_patt2d_g_node::erase() {
  for (ZRV2_g_node* g : {first_reference, second_reference, first_linear_pattern, second_linear_pattern})
    if (g != nullptr) g->remove_attached_node(this);
  // A linear pattern that stands for this node while an evaluation is held reports its status
  // through it: it must not report to an erased node.
  for (ZRV2_g_node* g : {first_linear_pattern, second_linear_pattern})
    if (ZRV2_g_node* const lp = g != nullptr ? g->as_linear_pattern_node() : nullptr)
      if (auto* const linear = static_cast<ZRV2_linear_pattern_node*>(lp); linear->status_owner == this)
        linear->status_owner = nullptr;
  // Cleared only now because both loops above still read these pointers; the base erase then runs
  // on a node that names no partner.
  first_reference = second_reference = first_linear_pattern = second_linear_pattern = nullptr;
  ZRV2_g_node::erase();
}

// The four slots are tested one by one instead of as an else chain, so a node that fills more than
// one of them is cleared from each.
void ZRV2_patt2d_g_node::detach_node(ZRV2_g_node* node) {
  remove_attached_node(node);
  if (node == nullptr) return;
  if (first_reference == node) first_reference = nullptr;
  if (second_reference == node) second_reference = nullptr;
  if (first_linear_pattern == node) first_linear_pattern = nullptr;
  if (second_linear_pattern == node) second_linear_pattern = nullptr;
  // The pattern geometry reads its directions from the references' geometries: a reference that
  // goes takes its geometry with it.
  sync_member_geometries();
}

// Has no effect when the node has no geometry or its geometry is not a 2D pattern. It has to run
// after the reference pointers have changed, since it reads them as they stand.
void ZRV2_patt2d_g_node::sync_member_geometries() {
  ZRV2_geometry* const geo = geometry_object();
  ZRV2_patt2d* const p = geo != nullptr ? geo->as_patt2d() : nullptr;
  if (p != nullptr)
    p->set_member_geometries(first_reference != nullptr ? first_reference->geometry_object() : nullptr,
                             second_reference != nullptr ? second_reference->geometry_object() : nullptr);
}

// One unresolvable value is enough to override the incoming status. Inactive value links are
// looked at too, and the base class still gets the last word on the status passed to it.
int ZRV2_patt2d_g_node::merge_public_status(int value) {
  bool over = false;
  for_each_value_node(false, [&over](ZRV2_r_node* r) {
    if (r->status == NOT_RESOLVABLE) over = true;
  });
  return ZRV2_g_node::merge_public_status(over ? G_OVER_DEFINED : value);
}

// Fills the arrays in two parts, references first, and returns the total found even when that
// exceeds the capacity.
int ZRV2_patt2d_g_node::count_dependencies(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity,
                                           ZRV2_g_node** nodes, int* handles) {
  int count = 0;
  for (ZRV2_g_node* g : {first_reference, second_reference})
    if (g != nullptr && g != this) zrv2_report_related_node(g, flag, stack, capacity, nodes, handles, &count);
  // The count may be larger than the room there is, so only the slots really filled move the
  // arrays on. With capacity 1 and a count of 2, used is 1, the base gets capacity 0, and the
  // result is still 2 plus the base's count.
  const int used = std::min(count, std::max(capacity, 0));
  const int rest = ZRV2_g_node::count_dependencies(flag, stack, std::max(capacity - used, 0),
                                                   nodes != nullptr ? nodes + used : nullptr,
                                                   handles != nullptr ? handles + used : nullptr);
  return count + rest;
}

// The references are pushed directly, so the flood reaches them even before any link constraint to
// them exists. They are not marked here, only skipped if already marked.
void ZRV2_patt2d_g_node::mark_connected_nodes(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack) {
  ZRV2_g_node::mark_connected_nodes(flag, stack);
  for (ZRV2_g_node* g : {first_reference, second_reference})
    if (g != nullptr && !flag.is_marked(g)) stack.push(g);
}

int ZRV2_patt2d_g_node::evaluate_constraints(evaluate_record& record) { return evaluate_values(record.argument); }

// Puts the two step values on the geometry, then optionally checks for movement, then sets the
// status. A return of 0 (no geometry, or a value node without an answer) leaves before the status
// is touched.
int ZRV2_patt2d_g_node::evaluate_values(int detect_changes) {
  ZRV2_geometry* const geo = geometry_object();
  if (geo == nullptr) return 0;
  // 1-2.
  ZRV2_geometry* const lp1 = first_linear_pattern != nullptr ? first_linear_pattern->geometry_object() : nullptr;
  ZRV2_geometry* const lp2 = second_linear_pattern != nullptr ? second_linear_pattern->geometry_object() : nullptr;
  // Both linear patterns must have a geometry for this branch; with just one of them the values
  // still come from the value nodes. Each linear pattern supplies one of the two steps.
  if (lp1 != nullptr && lp2 != nullptr) {
    geo->set_patt2d_value_pair(lp1->pattern_value(1), lp2->pattern_value(1), 0);
  } else {
    int failed = 0;
    for_each_value_node(true, [&](ZRV2_r_node* r) {
      // The walk over the value nodes has no early exit, so after a failure the remaining calls
      // return at once. Values set before the failure stay on the geometry.
      if (failed != 0) return;
      int k = 0;
      double v = 0.0;
      if (zrv2_patt2d_value_and_kind(r, &k, &v) == 0) {
        failed = 1;
        return;
      }
      // Any kind other than PATT2D_VALUE_1 is taken as the second value.
      if (k == PATT2D_VALUE_1) geo->set_patt2d_value_1(v, 0);
      else geo->set_patt2d_value_2(v, 0);
    });
    if (failed != 0) return 0;
  }
  // 3.
  if (detect_changes != 0) {
    ZRV2_manager_globals* const ctx = context;
    const double lin = zrv2_linear_resolution(ctx);
    const double ang = zrv2_angular_resolution(ctx);
    ZRV2_transform_2d t;
    geo->current_transform(t);
    // The pattern's own transform is tested for its two size changes only; a shift of the lattice
    // shows up through the references below.
    bool moved = !t.radius_change_negligible(lin) || !t.radius2_change_negligible(lin);
    for (ZRV2_g_node* g : {first_reference, second_reference}) {
      // One change is enough, so the remaining references are not examined.
      if (moved) break;
      ZRV2_geometry* const rg = g != nullptr ? g->geometry_object() : nullptr;
      if (rg == nullptr) continue;
      ZRV2_transform_2d rt;
      rg->current_transform(rt);
      // Any motion of a reference beyond the resolutions counts, because the lattice directions
      // are read from the references even when both step values stay the same.
      if (!rt.is_identity(ang, lin)) moved = true;
    }
    if (moved) mark_modified();
  }
  // 4.
  set_status(UNDER_DEF, 0);
  return 1;
}

void ZRV2_patt2d_g_node::reset_for_evaluation(int argument) { ZRV2_g_node::reset_for_evaluation(argument); }

// Adds the missing link constraints after the base count. The search for an existing link makes
// repeated calls harmless: a reference that already has its link is passed over.
void ZRV2_patt2d_g_node::count_by_kind() {
  ZRV2_g_node::count_by_kind();
  ZRV2_idimension_system* const system = system_of(this);
  ZRV2_node_list* const list = system != nullptr ? system->kit_made_list : nullptr;
  // A node without a system, or a system without a list for kit-made nodes, is counted but gets no
  // links.
  if (list == nullptr) return;
  for (ZRV2_g_node* g : {first_reference, second_reference}) {
    // The search covers inactive links as well, so a link that is merely switched off is not made
    // a second time.
    if (g == nullptr || find_link_constraint(this, g, PATT2D_EQ_LINK) != nullptr) continue;
    new_constraint(g, PATT2D_EQ_LINK, list, nullptr, 1, nullptr);
  }
}

void ZRV2_patt2d_g_node::refresh_derived_values() { zrv2_patt2d_estimate_values(this); }

void ZRV2_patt2d_g_node::replace_pattern_member(ZRV2_g_node* old_node, ZRV2_g_node* new_node) {
  // Without this test a null old node would match every empty reference slot and fill it with the
  // new node.
  if (old_node == nullptr) return;
  if (first_reference == old_node) first_reference = new_node;
  if (second_reference == old_node) second_reference = new_node;
  sync_member_geometries();
}

void* ZRV2_patt2d_g_node::create_foa_data(ZRV2_foa_processor* processor) {
  return zrv2_foa_make_patt2d_record(this, processor);
}

// The cast relies on as_patt2d_g_node being non-null just for this class, which overrides it to
// return itself.
ZRV2_patt2d_g_node* zrv2_as_patt2d_node(ZRV2_g_node* node) {
  return node != nullptr && node->as_patt2d_g_node() != nullptr ? static_cast<ZRV2_patt2d_g_node*>(node) : nullptr;
}

ZRV2_g_node* zrv2_patt2d_g_node_create(ZRV2_idimension_system* system, void* pointer, ZRV2_g_node* first,
                                       ZRV2_g_node* second) {
  // Checked before anything is allocated, so a refused call leaves nothing to release.
  if (system == nullptr || first == nullptr || second == nullptr) return nullptr;
  // 1.
  auto* geometry = new ZRV2_patt2d(pointer, first->geometry_object(), second->geometry_object(), first->solve_state(),
                                   first->context);
  // 2. The node owns the geometry from its construction on.
  return new ZRV2_patt2d_g_node(geometry, &system->unknown_list, first, second);
}

// ======================= relation =======================

ZRV2_patt2d_ext_d_node::ZRV2_patt2d_ext_d_node(ZRV2_dimension* holder, ZRV2_g_node* source, ZRV2_g_node* instance,
                                               ZRV2_g_node* pattern, ZRV2_node_list* list, void* application_pointer)
    : ZRV2_d_node(holder, source, instance, list, PATT2D_EXT, application_pointer, 0), pattern_node(pattern) {}

ZRV2_patt2d_ext_d_node::~ZRV2_patt2d_ext_d_node() = default;

// Cuts the ties in both directions before the base erase. The star is not erased here; it lives on
// in its list with a null relation, and its spokes then report no relation and no dimension data.
void ZRV2_patt2d_ext_d_node::erase() {
  if (star != nullptr) star->relation = nullptr;
  star = nullptr;
  if (pattern_node != nullptr) pattern_node->remove_dependent_constraint(this);
  ZRV2_d_node::erase();
}

void ZRV2_patt2d_ext_d_node::reattach_ends() {
  // The old star stays in its list until the kit-made nodes go; it must not point back here.
  if (star != nullptr) star->relation = nullptr;
  star = nullptr;
  ZRV2_d_node::reattach_ends();
}

// The relation's own ends are just source and instance, so the pattern node has to be added by
// hand to land in the same partition as them.
void ZRV2_patt2d_ext_d_node::collect_partition_nodes(ZRV2_partition_collector* collector) {
  ZRV2_d_node::collect_partition_nodes(collector);
  if (collector != nullptr && pattern_node != nullptr) collector->add_geometry(pattern_node);
}

// Swaps the relation for a star that the solver can work on. The star pointer doubles as the
// "already prepared" mark: it is set here and cleared by reattach_ends or by erasing the star,
// after which the next call builds a new one.
void ZRV2_patt2d_ext_d_node::prepare_for_resolution() {
  // 1.
  compute_equation_count();
  ZRV2_g_node* const source = first_end_node();
  ZRV2_g_node* const instance = second_end_node();
  // Counting comes before the early return, so the relation is counted on each call, also when its
  // star already exists.
  if (source != nullptr && source->global_data != nullptr) source->global_data->count_constraint(kind);
  // 2.
  if (star != nullptr) return;
  ZRV2_idimension_system* const system = system_of(source);
  ZRV2_node_list* const internal = system != nullptr ? system->kit_made_list : nullptr;
  // If any of these is missing the relation stays active and unprepared, and a later call tries
  // again.
  if (source == nullptr || instance == nullptr || pattern_node == nullptr || internal == nullptr) return;
  // 3.
  star = new ZRV2_patt2d_star(this, &system->unknown_list);
  star->reset_for_evaluation(0);
  // 4.
  auto* first = new ZRV2_patt2d_int_d_node(source, star, internal);
  // Each spoke runs from the outer node to the star, so the star is its second end. The way back
  // from spoke to relation depends on that, as does the order source, instance, pattern given to
  // set_spokes.
  auto* second = new ZRV2_patt2d_int_d_node(instance, star, internal);
  auto* third = new ZRV2_patt2d_int_d_node(pattern_node, star, internal);
  star->set_spokes(first, second, third);
  first->reset_for_evaluation(0);
  second->reset_for_evaluation(0);
  third->reset_for_evaluation(0);
  // 5.
  deactivate_ends();
  // With its ends deactivated the relation drops out of walks over active links and the spokes act
  // in its place. Walks over all links, such as those in zrv2_patt2d_ext_valid, still find it.
  set_status(REDUNDANT, 0);
}

// Returns the full number, 2 or 3, whatever the capacity. With three nodes and capacity 2, two
// entries are written and 3 is returned, so a caller can size its arrays from a first call with
// capacity 0. A missing end yields handle 0.
int ZRV2_patt2d_ext_d_node::count_dependencies(int capacity, ZRV2_g_node** nodes, int* handles) {
  ZRV2_g_node* list[3] = {first_end_node(), second_end_node(), nullptr};
  int count = 2;
  if (pattern_node != nullptr && pattern_node != list[0] && pattern_node != list[1] && !pattern_node->is_internal())
    list[count++] = pattern_node;
  for (int i = 0; i < count && i < capacity; ++i) {
    if (nodes != nullptr) nodes[i] = list[i];
    if (handles != nullptr) handles[i] = list[i] != nullptr ? list[i]->get_id() : 0;
  }
  return count;
}

// Asks with the source first and the instance second, because the multipliers are signed and
// depend on the order of the pair. Both results are 0 without dimension data, and either output
// may be null.
void ZRV2_patt2d_ext_d_node::own_multipliers(int* m, int* n) {
  int a = 0, b = 0;
  ZRV2_dimension_data* const data = dimension_data();
  if (data != nullptr) {
    ZRV2_g_node* const s = first_end_node();
    ZRV2_g_node* const i = second_end_node();
    data->pattern_2d_multipliers(s != nullptr ? s->geometry_object() : nullptr,
                                 i != nullptr ? i->geometry_object() : nullptr, &a, &b, kit_context());
  }
  if (m != nullptr) *m = a;
  if (n != nullptr) *n = b;
}

// Gives null for other nodes, and also for a star whose relation has been erased or has let go of
// it.
ZRV2_patt2d_ext_d_node* zrv2_patt2d_relation_of_star(ZRV2_g_node* star) {
  if (star == nullptr || star->as_patt2d_star() == nullptr) return nullptr;
  return static_cast<ZRV2_patt2d_star*>(star->as_patt2d_star())->relation;
}

// Also accepts the relation itself and returns it unchanged, so callers need not know whether they
// hold a spoke or a relation.
ZRV2_patt2d_ext_d_node* zrv2_patt2d_relation_of_spoke(ZRV2_d_node* spoke) {
  if (spoke == nullptr) return nullptr;
  if (spoke->as_patt2d_ext_d_node() != nullptr) return static_cast<ZRV2_patt2d_ext_d_node*>(spoke);
  if (spoke->as_patt2d_int_d_node() == nullptr) return nullptr;
  return static_cast<ZRV2_patt2d_int_d_node*>(spoke)->relation();
}

// Keeps the relations of one pattern in the form of a source with its instances, never a chain.
// With A to B present, A to C passes because A is a source there; B to C fails because B is
// already an instance, and C to A fails because A already takes part in a relation.
bool zrv2_patt2d_ext_valid(ZRV2_g_node* pattern, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (pattern == nullptr || a == nullptr || b == nullptr) return false;
  // 1.
  if (a == b) return false;
  // 2.
  ZRV2_g_node* const ra = a->get_copy_root();
  // The kinds are compared on the copy roots, not on the nodes passed in.
  ZRV2_g_node* const rb = b->get_copy_root();
  if (ra == nullptr || rb == nullptr || ra->kind() != rb->kind()) return false;
  // 3. Only the first relation of this pattern at A is looked at.
  bool refused = false;
  bool seen = false;
  zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (seen || d == nullptr || d->kind != PATT2D_EXT || d->get_patt2d_ext_node() != pattern) return;
    seen = true;
    // Being the source of that relation is fine; being its instance is not.
    if (d->second_end_node() == a) refused = true;
  });
  if (refused) return false;
  // 4.
  zrv2_walk::for_all_links(b->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    // The new instance may not take part in a relation of this pattern in either role, so the end
    // it stands at is not checked.
    if (d != nullptr && d->kind == PATT2D_EXT && d->get_patt2d_ext_node() == pattern) refused = true;
  });
  return !refused;
}

// Copies an existing relation onto another pair of nodes. Every refusal comes before the first
// allocation.
ZRV2_d_node* zrv2_patt2d_add_ext_d_node(ZRV2_d_node* spoke, ZRV2_g_node* x, ZRV2_g_node* y) {
  ZRV2_patt2d_ext_d_node* const relation = zrv2_patt2d_relation_of_spoke(spoke);
  if (relation == nullptr || x == nullptr || y == nullptr || x == y) return nullptr;
  ZRV2_idimension_system* const system = system_of(x);
  ZRV2_node_list* const list = system != nullptr ? system->kit_made_list : nullptr;
  if (list == nullptr) return nullptr;
  // 1.
  int m = 0, n = 0;
  // The multipliers are read from the existing relation's own pair and stored in a new holder. A
  // relation at (2, 1) thus gives the new pair first_multiplier 2 and second_multiplier 1.
  relation->own_multipliers(&m, &n);
  // 2. The node owns the holder from its construction on.
  auto* holder = new ZRV2_patt2d_dimension(PATTERNED, 0.0);
  holder->first_multiplier = m;
  holder->second_multiplier = n;
  auto* d = new ZRV2_patt2d_ext_d_node(holder, x, y, relation->pattern_node, list, nullptr);
  // Registers the relation with the pattern node; the relation's erase takes this entry out again.
  if (relation->pattern_node != nullptr) relation->pattern_node->ensure_dependencies().add_constraint(d);
  // 3.
  d->refresh_dimension_data();
  d->reset_for_evaluation(0);
  // Keeps the other links of x ahead of its spokes, which zrv2_patt2d_has_constraint_to depends on
  // when it stops at the first spoke.
  x->order_patt2d_spokes_last();
  return d;
}

// ======================= star and spokes =======================

ZRV2_patt2d_star::ZRV2_patt2d_star(ZRV2_patt2d_ext_d_node* relation_, ZRV2_node_list* list)
    : ZRV2_star_node(list, system_of(relation_ != nullptr ? relation_->first_end_node() : nullptr),
                     relation_ != nullptr ? relation_->kit_context() : nullptr, 3),
      relation(relation_) {}

ZRV2_patt2d_star::~ZRV2_patt2d_star() = default;

void ZRV2_patt2d_star::erase() {
  // The comparison with this star keeps a relation that has moved on to another star from losing
  // it.
  if (relation != nullptr && relation->star == this) relation->star = nullptr;
  relation = nullptr;
  ZRV2_star_node::erase();
}

// The star has nothing of its own to compute, so evaluation just sets the status and succeeds.
int ZRV2_patt2d_star::evaluate_constraints() {
  set_status(UNDER_DEF, 0);
  return 1;
}

ZRV2_patt2d_int_d_node::ZRV2_patt2d_int_d_node(ZRV2_g_node* outer, ZRV2_g_node* star_node, ZRV2_node_list* list)
    : ZRV2_star_d_node(PATT2D_INT, outer, star_node, list) {}

ZRV2_patt2d_int_d_node::~ZRV2_patt2d_int_d_node() = default;

int ZRV2_patt2d_int_d_node::create_foa_data(ZRV2_foa_data* data, ZRV2_g_node*) {
  return zrv2_foa_make_star_record(this, data, 4);
}

// Reads the star from the spoke's second end, where the constructor put it.
ZRV2_patt2d_ext_d_node* ZRV2_patt2d_int_d_node::relation() const {
  return zrv2_patt2d_relation_of_star(second_end_node());
}

ZRV2_dimension_data* ZRV2_patt2d_int_d_node::get_dimension_data_6() {
  ZRV2_patt2d_ext_d_node* const r = relation();
  return r != nullptr ? r->dimension_data() : nullptr;
}

// ======================= g_node services =======================

void ZRV2_g_node::order_patt2d_spokes_last() {
  // Splits the active links into spokes and others, then rebuilds the list with the others in
  // front. Fewer than two active links have no order to fix.
  if (end_links == nullptr || end_links->active_count <= 1) return;
  ZRV2_stack<ZRV2_h_node> others;
  ZRV2_stack<ZRV2_h_node> spokes;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->as_patt2d_int_d_node() != nullptr) spokes.push(link);
    else others.push(link);
  });
  // When either group is empty the order is already right and the list is left alone.
  if (spokes.empty() || others.empty()) return;
  // Moving a link to the front in reverse order rebuilds that order at the head: first the spokes,
  // then the other links, so the other links lead and the spokes follow, both in their old order.
  for (std::size_t i = 0; i < spokes.count(); ++i) spokes.at(i)->move_to_front();
  // Index 0 is the link pushed last. Starting from s1, a, s2, b, the spoke loop gives s1, s2, a, b
  // and this loop gives a, b, s1, s2.
  for (std::size_t i = 0; i < others.count(); ++i) others.at(i)->move_to_front();
}
