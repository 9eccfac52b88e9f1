/*
 * Runs the freedom analysis over the system's resolved list and keeps its results sorted by state.
 * generate lets each geometry node make its record, then handles help points, and finally moves
 * every freedom with a known state to the list for that state. Trouble is signalled through the
 * code stack: a code left by a node stops the walk and makes generate return 0. The processor owns
 * the registered records, the pending indirect records and the freedoms on its lists, and its
 * destructor deletes records before freedoms because records may still refer to them.
 */
#include "debug/foa_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "debug/foa_data.h"
#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/values/box_2d.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "interface/timers.h"
#include "interface/tolerances.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"

namespace {
constexpr int kTimerKindSolver = 1;
constexpr int kTimerLevelEvaluation = 0;
}  // namespace

// ---- code stack ----

void ZRV2_foa_code_stack::push(std::int32_t code) {
  // Growth doubles the capacity and copies the codes; the inline slots are never passed to delete.
  // From a capacity of 128, the 129th push moves everything to a heap block of 256.
  if (count_ == capacity_) {
    const std::size_t n = capacity_ * 2;
    auto* block = new std::int32_t[n];
    std::memcpy(block, data_, count_ * sizeof(std::int32_t));
    if (data_ != slots_) delete[] data_;
    data_ = block;
    capacity_ = n;
  }
  data_[count_++] = code;
}

// On an empty stack the result is false and *out keeps its value; a null out simply discards the
// code.
bool ZRV2_foa_code_stack::pop(std::int32_t* out) {
  if (count_ == 0) return false;
  --count_;
  if (out != nullptr) *out = data_[count_];
  return true;
}

void ZRV2_foa_code_stack::release() {
  if (data_ != slots_) {
    // Only what fits the inline slots survives, counted from the bottom: of 200 codes the first
    // 128 stay and the latest 72 are dropped. The copy must come before the heap block is freed.
    const std::size_t keep = std::min<std::size_t>(count_, 128);
    std::memcpy(slots_, data_, keep * sizeof(std::int32_t));
    delete[] data_;
    data_ = slots_;
    capacity_ = 128;
    count_ = keep;
  }
}

// ---- processor ----

ZRV2_foa_processor::ZRV2_foa_processor(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context,
                                       ZRV2_idimension_system* system)
    : statistics(statistics),
      context(context),
      system(system),
      dependent_freedoms(statistics, context, this),
      independent_freedoms(statistics, context, this),
      fixed_freedoms(statistics, context, this),
      solving_freedoms(statistics, context, nullptr),
      local_supports(statistics, context, this),
      system_supports(statistics, context, this),
      foa_g_nodes(system),
      foa_d_nodes() {
  // Model size: the larger extent of the solve's bounds, else linear / angular resolution.
  const ZRV2_box_2d* box = statistics != nullptr ? statistics->solve_state.bounds : nullptr;
  // An invalid or inverted box is passed over. A box of zero extent is accepted and gives a model
  // size of 0, which the radius test below catches.
  if (box != nullptr && box->valid != 0 && box->xmax >= box->xmin && box->ymax >= box->ymin) {
    model_size = std::max(box->xmax - box->xmin, box->ymax - box->ymin);
  } else {
    // The ratio of the resolutions serves as the size: 1e-8 over 1e-11, for example, gives 1000.
    model_size = linear_resolution() / angular_resolution();
  }
  // At this radius one full turn covers a path as long as the model size, so turns and
  // translations become comparable: a size of 1000 gives about 159.
  rotation_radius = model_size / zrv2_numeric::kTwoPi;
  // A radius smaller than the relative tolerance, zero included, would make turns vanish beside
  // translations, so 1 is used instead.
  if (zrv2_relative_tolerance(context) > rotation_radius) rotation_radius = 1.0;
}

ZRV2_foa_processor::~ZRV2_foa_processor() {
  // 1. pending indirect records
  if (pending_indirect != nullptr) {
    while (ZRV2_foa_indirect* record = pending_indirect->pop()) delete record;
    delete pending_indirect;
    pending_indirect = nullptr;
  }
  // 2. and 3. every record made for a node (the resolved list's, set members', groups', help
  // points'), in order of making; then the kit-made nodes of the analysis.
  for (std::size_t i = 0; i < record_count_; ++i) {
    // The slot is cleared only if it still holds this record, so a newer record stored there is
    // not lost. The slot lies in a node, which is why the analysis's own nodes are erased after
    // this loop.
    if (*records_[i].slot == records_[i].record) *records_[i].slot = nullptr;
    delete records_[i].record;
  }
  delete[] records_;
  records_ = nullptr;
  record_count_ = 0;
  while (foa_g_nodes.head != nullptr) foa_g_nodes.head->erase();
  while (foa_d_nodes.head != nullptr) foa_d_nodes.head->erase();
  // 4. freedoms (erasing a freedom erases its links)
  for (ZRV2_foa_freedom_node_list* list :
       {&dependent_freedoms, &independent_freedoms, &fixed_freedoms, &local_supports, &system_supports}) {
    while (list->head != nullptr) list->head->erase();
  }
  // Defensive: a failed analysis may stop with freedoms still being solved.
  while (solving_freedoms.head != nullptr) solving_freedoms.head->erase();
  // 5. the code stack's grown buffer
  codes.release();
}

double ZRV2_foa_processor::angular_resolution() const { return zrv2_angular_resolution(context); }

double ZRV2_foa_processor::linear_resolution() const { return zrv2_linear_resolution(context); }

std::uint32_t* ZRV2_foa_processor::mark_pool() const { return context != nullptr ? &context->flag_pool : nullptr; }

// The stack is made on first use. Whatever is still on it when the processor goes is deleted by
// the destructor, so a pushed record must not be deleted by the caller.
void ZRV2_foa_processor::push_indirect(ZRV2_foa_indirect* record) {
  if (record == nullptr) return;
  if (pending_indirect == nullptr) pending_indirect = new ZRV2_stack<ZRV2_foa_indirect>();
  pending_indirect->push(record);
}

void ZRV2_foa_processor::register_record(ZRV2_foa_data* record, void** slot) {
  // With a null slot nothing is registered and the record stays with the caller.
  if (record == nullptr || slot == nullptr) return;
  if (record_count_ == record_capacity_) {
    // The capacity runs 64, 128, 256 and so on; the entries are copied before the old array is
    // released.
    const std::size_t n = record_capacity_ == 0 ? 64 : record_capacity_ * 2;
    auto* block = new registered[n];
    for (std::size_t i = 0; i < record_count_; ++i) block[i] = records_[i];
    delete[] records_;
    records_ = block;
    record_capacity_ = n;
  }
  // From here on the processor deletes the record. An earlier record in the same slot is
  // overwritten there but not deleted by this call.
  records_[record_count_++] = registered{record, slot};
  *slot = record;
}

void ZRV2_foa_processor::file_freedom(ZRV2_foa_freedom_node* freedom) {
  if (freedom == nullptr) return;
  ZRV2_foa_freedom_node_list* target = nullptr;
  switch (freedom->state) {
    case kFoaFixed:
      target = &fixed_freedoms;
      break;
    case kFoaDependent:
      target = &dependent_freedoms;
      break;
    case kFoaIndependent:
      target = &independent_freedoms;
      break;
    default:
      return;
  }
  // Being on the right list is not enough: the freedom must also be linked into it, otherwise it
  // is inserted again.
  if (freedom->owner_list == target && freedom->is_linked()) return;
  freedom->move_to_list(target, target->head);  // appended at the tail
}

namespace {

// Null for any other state tells file_list to leave the freedom where it is.
ZRV2_foa_freedom_node_list* state_list(ZRV2_foa_processor* p, int state) {
  switch (state) {
    case kFoaFixed:
      return &p->fixed_freedoms;
    case kFoaDependent:
      return &p->dependent_freedoms;
    case kFoaIndependent:
      return &p->independent_freedoms;
    default:
      return nullptr;
  }
}

// Moves every member of `list` that is not on the list of its state; each member is reached once,
// the walk stops after the member that was last when it was reached.
void file_list(ZRV2_foa_processor* p, ZRV2_foa_freedom_node_list* list) {
  ZRV2_node* node = list->head;
  if (node == nullptr) return;
  // The last member is fixed before anything moves, and each successor is read before its node is
  // relinked, since the move changes next.
  ZRV2_node* last = list->tail();
  for (;;) {
    ZRV2_node* const following = node->next;
    const bool at_end = node == last;
    auto* f = static_cast<ZRV2_foa_freedom_node*>(node);
    ZRV2_foa_freedom_node_list* target = state_list(p, f->state);
    if (target != nullptr && target != list) f->move_to_list(target, target->head);
    if (at_end || following == nullptr || list->head == nullptr) break;
    node = following;
  }
}

}  // namespace

// No state maps to a support list, so every support with a known state leaves it here.
void ZRV2_foa_processor::file_supports(ZRV2_foa_freedom_node_list* list) { file_list(this, list); }

// The walks change no state, so a freedom moved to a list that is walked later is found in place
// there and stays.
void ZRV2_foa_processor::sort_freedoms() {
  file_list(this, &fixed_freedoms);
  file_list(this, &independent_freedoms);
  file_list(this, &dependent_freedoms);
  file_supports(&local_supports);
  file_supports(&system_supports);
}

// Freedoms that stand for constraint values are left out: five entries with two of those count as
// 3. The list is circular, so the walk ends on returning to the head.
int ZRV2_foa_processor::independent_count() {
  int n = 0;
  ZRV2_node* node = independent_freedoms.head;
  if (node == nullptr) return 0;
  do {
    if (static_cast<ZRV2_foa_freedom_node*>(node)->is_constraint_freedom() == 0) ++n;
    node = node->next;
  } while (node != independent_freedoms.head);
  return n;
}

bool ZRV2_foa_processor::is_negligible(double x) const {
  return std::fabs(x) < kFoaNegligibleFraction * angular_resolution();
}

// The comparison is strict and ignores the sign: with an angular resolution of 1e-11, -5e-12 is
// below it and 1e-11 itself is not.
bool ZRV2_foa_processor::below_resolution(double x) const { return std::fabs(x) < angular_resolution(); }

// Decides whether a constraint's value may act as a support; the group records ask this before
// making a constraint freedom. The tests go from special to general, and a constraint that none of
// them excludes gets 1.
int ZRV2_foa_processor::has_value_freedom(ZRV2_v_node* constraint) {
  if (constraint == nullptr) return 0;
  if (constraint->variable_g_node() != nullptr) return 0;
  if (ZRV2_e_node* e = constraint->to_e_node()) {
    // Only an equation with its lowest flag bit set gives 0; a node without an equation gives 1.
    // This answer is final, so the master test below is not reached for such nodes.
    return e->equation != nullptr && (e->equation->flags & 1u) != 0 ? 0 : 1;
  }
  ZRV2_v_node* master = constraint->master_node();
  if (master != nullptr && master->is_inactive_kind() != 0) return 0;
  if (ZRV2_d_node* d = constraint->to_d_node()) {
    if (d->get_equal_group_owner() != nullptr || d->is_inactive_kind() != 0 || d->is_renormalise() != 0 ||
        d->kind == RESOLVING_DEPENDENCE)
      return 0;
    return 1;
  }
  if (ZRV2_r_node* r = constraint->to_r_node()) {
    // A radius that is a freedom already must not enter a second time as a constraint value.
    if ((r->r_flags & ZRV2_r_node::kInactiveKind) != 0 || r->radius_freedom() != nullptr) return 0;
    return 1;
  }
  return 1;
}

// Drops links too weak to matter and fixes freedoms left without one. At a resolution of 1e-11,
// links of 0.5 and 3e-13 lose only the second; a freedom with just the 3e-13 link becomes fixed.
void ZRV2_foa_processor::prune_negligible_dependencies() {
  ZRV2_node* node = dependent_freedoms.head;
  if (node == nullptr) return;
  ZRV2_node* last = dependent_freedoms.tail();
  for (;;) {
    ZRV2_node* const following = node->next;
    const bool at_end = node == last;
    auto* f = static_cast<ZRV2_foa_freedom_node*>(node);
    if (f->dependencies != nullptr) {
      ZRV2_node* l = f->dependencies->head;
      while (l != nullptr) {
        auto* link = static_cast<ZRV2_foa_dependent_freedom_node*>(l);
        // The successor is taken before the link may go, and becomes null at the end of the
        // circular list so the walk does not start over.
        ZRV2_node* nl = l->next == f->dependencies->head ? nullptr : l->next;
        if (below_resolution(link->coefficient)) zrv2_foa_unlink(link);
        l = f->dependencies->head == nullptr ? nullptr : nl;
      }
    }
    if (f->dependency_count() == 0) {
      // State and list are changed together, which keeps the freedom on the list its state asks
      // for.
      f->state = kFoaFixed;
      f->move_to_list(&fixed_freedoms, fixed_freedoms.head);
    }
    if (at_end || dependent_freedoms.head == nullptr) break;
    node = following;
  }
}

int ZRV2_foa_processor::no_free_geometry() { return independent_count() == 0 ? 1 : 0; }

// Throws away any codes left on the stack, files the freedoms and reports success in every case.
int ZRV2_foa_processor::finish() {
  std::int32_t code = 0;
  while (codes.pop(&code)) {
  }
  sort_freedoms();
  return 1;
}

int ZRV2_foa_processor::generate() {
  R8K_scoped_timer timer(kTimerKindSolver, context != nullptr ? context->timer_manager : nullptr,
                         "ZRV2_foa_processor::generate", kTimerLevelEvaluation, false);
  if (system == nullptr) return 0;
  ZRV2_ds_g_node_list& resolved = system->resolved_list;
  // The leaders stay deactivated through both walks. They are activated again just before the
  // final return, so a new early exit in between would have to do that too.
  resolved.deactivate_equality_leaders();
  // Nodes in list order; a node's record may add nodes to other lists but not to this one.
  if (resolved.head != nullptr) {
    ZRV2_node* node = resolved.head;
    do {
      ZRV2_node* const following = node->next;
      auto* g = static_cast<ZRV2_g_node*>(node);
      g->create_foa_data(this);
      g->notify_equal_groups_2();
      // The first node that leaves a code ends the walk; the nodes after it are not asked for a
      // record here.
      if (!codes.empty()) break;
      node = following;
    } while (node != nullptr && node != resolved.head);
  }
  // The outcome is noted now because the stack is emptied below. After a failure the help points
  // are skipped, but the freedoms are still sorted.
  const bool clean = codes.empty();
  if (clean && resolved.head != nullptr) {
    ZRV2_node* node = resolved.head;
    do {
      auto* g = static_cast<ZRV2_g_node*>(node);
      if (ZRV2_node_list* help = g->help_point_list(); help != nullptr && help->head != nullptr) {
        ZRV2_node* p = help->head;
        do {
          // Help points wait for a second walk, so every resolved node has been asked for its
          // record before the first of them is handled.
          zrv2_foa_make_p_node_record(static_cast<ZRV2_p_node*>(p), this, 1);
          p = p->next;
        } while (p != help->head);
      }
      node = node->next;
    } while (node != resolved.head);
  }
  std::int32_t code = 0;
  while (codes.pop(&code)) {
  }
  sort_freedoms();
  resolved.activate_equality_leaders();
  return clean ? 1 : 0;
}
