// Re-partitioning: numbering the connected groups of the root system, partition copies of shared
// fixed lines, collapsing them again, the bisector links of fixed points and lines, and the
// manager's operations that merge, queue, pack and distribute systems.

#include "evaluate/repartition.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "evaluate/call_partitions.h"
#include "evaluate/copy_array.h"
#include "evaluate/dimension_system.h"
#include "evaluate/erase_reference_scope.h"
#include "evaluate/node_array.h"
#include "foundation/containers/flag.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv_enums.h"

namespace {

// d_flags bit 2 of the COINCIDENT that ties a fixed point to a fixed line on its bisector.
constexpr std::uint32_t kBisectorLinkFlag = 0x4u;

// Constraint kinds whose end geometry follows a shared line onto its partition copy.
bool end_follows_copy(int kind) {
  switch (kind) {
    case DISTANCE:
    case ANGLE:
    case CONCENTRIC:
    case SIMPLE_DEPENDENCE:
    case CURVE_LENGTH:
    case PATT2D_EXT:
    case EQUAL_RELATIVE_TRANSFORM:
    case ARC_LENGTH:
    case CP_DEPENDENCE:
    case RESOLVING_DEPENDENCE:
      return true;
    default:
      return (kind >= PARALLEL && kind <= SYMMETRIC) || (kind >= EQUAL_DISTANCE && kind <= EQUAL_SECOND_DERIVATIVE);
  }
}

// The constraint's end geometry `from` becomes `to`; a symmetry's axis is one of its end geometries
// too, so it follows the line onto the copy and back (else erasing the line it still names would
// leave the symmetry on a freed axis).
void follow_end(ZRV2_d_node* d, ZRV2_g_node* from, ZRV2_g_node* to) {
  d->replace_end(from, to);
  if (d->as_symmetric_d_node() != nullptr) static_cast<ZRV2_symmetric_d_node*>(d)->replace_axis(from, to);
}

bool on_application_list(ZRV2_v_node* constraint, ZRV2_idimension_system* system) {
  return constraint != nullptr && system != nullptr && constraint->owner_list == &system->d_list;
}

// Walks a list head to tail until it comes back to the head; members linked in behind the current
// one during the walk are visited too (none may be taken out).
template <class F>
void walk_ring(ZRV2_node_list& list, F&& f) {
  ZRV2_node* node = list.head;
  if (node == nullptr) return;
  do {
    f(node);
    node = node->next;
  } while (node != nullptr && node != list.head);
}

// A constraint this group holds of a shared line: marked by the group's flood, on the application
// list, numbered.
bool qualifies(ZRV2_v_node* c, ZRV2_idimension_system* system, const ZRV2_flag& mark) {
  return c != nullptr && mark.is_marked(c) && on_application_list(c, system) && c->order_number != -1;
}

// The links of a shared line's ring that lie at most this many apart in the ring are put in ring
// order by walking forward from each; more of them take the walk over the whole ring.
constexpr std::size_t kRingOrderedLinks = 8;

// Puts `found` (links in the line's ring, any order) into ring order from the head, onto `out`.
// Each link walks forward, all in step, until it meets another of them (its successor) or the head
// (it is the last); the walk ends once every link but the last knows its successor, so it costs the
// gaps between the links, not the ring. False when the ring does not answer within the budget.
bool order_in_ring(const ZRV2_stack<ZRV2_h_node>& found, ZRV2_node* head, std::size_t budget,
                   ZRV2_stack<ZRV2_h_node>& out) {
  const std::size_t m = found.count();
  if (m <= 1) {
    if (m == 1) out.push(found.at(0));
    return true;
  }
  if (m > kRingOrderedLinks) return false;
  ZRV2_node* cursor[kRingOrderedLinks];
  int successor[kRingOrderedLinks];  // -1 not yet known, -2 the last before the head
  bool is_successor[kRingOrderedLinks] = {};
  for (std::size_t k = 0; k < m; ++k) {
    cursor[k] = found.at(k);
    successor[k] = -1;
  }
  std::size_t known = 0, last = 0, steps = 0;
  while (known + last < m) {
    for (std::size_t k = 0; k < m; ++k) {
      if (successor[k] != -1) continue;
      if (++steps > budget) return false;
      ZRV2_node* next = cursor[k]->next;
      if (next == nullptr) return false;
      if (next == head) {
        successor[k] = -2;
        ++last;
        continue;
      }
      for (std::size_t j = 0; j < m; ++j)
        if (next == found.at(j)) successor[k] = static_cast<int>(j);
      if (successor[k] >= 0) {
        if (is_successor[successor[k]]) return false;
        is_successor[successor[k]] = true;
        ++known;
      }
      cursor[k] = next;
    }
    if (last > 1) return false;
    if (known == m - 1) break;
  }
  std::size_t first = m;
  for (std::size_t k = 0; k < m; ++k)
    if (!is_successor[k]) first = first == m ? k : m + 1;
  if (first >= m) return false;
  std::size_t taken = 0;
  for (int k = static_cast<int>(first); k >= 0 && taken < m; k = successor[k], ++taken) out.push(found.at(k));
  return taken == m;
}

// The group's part of a shared line found from the group's own constraints, when the collector
// vouches for the line: every link and dependant of the line then belongs to a constraint whose
// visit adds the line, so a marked one from an earlier group brought the line into that group,
// whose copy took it (a group of fixed geometry numbers its constraints -1, which never qualify);
// what still qualifies belongs to this group. Same entries, same order as the walk over the whole
// line. False (nothing decided) when the collector does not vouch or the order cannot be found.
bool group_part_of_line(ZRV2_g_node* line, ZRV2_idimension_system* system, const ZRV2_flag& mark,
                        ZRV2_all_associated* group, ZRV2_stack<ZRV2_h_node>& links,
                        ZRV2_stack<ZRV2_v_node>& dependent) {
  if (group == nullptr) return false;
  zrv2_pointer_set* const set = line->dependencies;
  const std::size_t record = set != nullptr ? static_cast<std::size_t>(set->constraint_count) : 0;
  // A group larger than what hangs on the line is cheaper to find from the line.
  if (group->value_nodes.count() > record + kRingOrderedLinks) return false;
  if (!group->copies_from_group(line)) return false;
  ZRV2_stack<ZRV2_h_node> found;
  ZRV2_stack<ZRV2_v_node> depending;
  for (std::size_t i = group->value_nodes.count(); i-- > 0;) {
    ZRV2_v_node* c = group->value_nodes.at(i);
    ZRV2_d_node* d = c != nullptr ? c->to_d_node() : nullptr;
    if (d == nullptr || !qualifies(c, system, mark)) continue;
    for (ZRV2_h_node* link : {d->first_link(), d->second_link()})
      if (link != nullptr && link->owner_list == line->end_links && group->in_ring(link)) found.push(link);
    if (set != nullptr && set->constraint_position(c) >= 0) depending.push(c);
  }
  ZRV2_node* const head = line->end_links != nullptr ? line->end_links->head : nullptr;
  if (!found.empty() && (head == nullptr || !order_in_ring(found, head, 64 + 4 * record, links))) return false;
  // Record order: by place (a group holds few of a line's dependants; more take the sweep).
  const std::size_t n = depending.count();
  if (n > kRingOrderedLinks) return false;
  ZRV2_v_node* by_place[kRingOrderedLinks];
  int places[kRingOrderedLinks];
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_v_node* c = depending.at(i);
    const int place = set->constraint_position(c);
    std::size_t k = i;
    for (; k > 0 && places[k - 1] > place; --k) {
      places[k] = places[k - 1];
      by_place[k] = by_place[k - 1];
    }
    places[k] = place;
    by_place[k] = c;
  }
  for (std::size_t i = 0; i < n; ++i) dependent.push(by_place[i]);
  return true;
}

}  // namespace

// ---- Numbering a group ----

void zrv2_assign_partition(ZRV2_manager*, ZRV2_all_associated& collector, std::int32_t h, int copy_shareable,
                           int keep_shareable_marks) {
  for (std::size_t i = 0; i < collector.value_nodes.count(); ++i) collector.value_nodes.at(i)->order_number = h;
  for (std::size_t i = 0; i < collector.parameter_nodes.count(); ++i) collector.parameter_nodes.at(i)->order_number = h;
  for (std::size_t i = 0; i < collector.geometry.count(); ++i) collector.geometry.at(i)->order_number = h;
  for (std::size_t i = 0; i < collector.geometry.count(); ++i) {
    ZRV2_g_node* g = collector.geometry.at(i);
    if (!collector.shareable(g)) continue;
    if (copy_shareable != 0) {
      zrv2_make_partition_copy(g, *collector.mark, &collector);
    } else if (keep_shareable_marks == 0) {
      collector.mark->clear_mark(g);
      g->order_number = -1;
    }
  }
}

ZRV2_g_node* zrv2_make_partition_copy(ZRV2_g_node* line, ZRV2_flag& mark, ZRV2_all_associated* group) {
  if (line == nullptr || line->owner_list == nullptr || !line->has_geometry()) return nullptr;
  ZRV2_idimension_system* system = line->dimension_system();
  // 1. What this group holds of the line: its marked, numbered application constraints among the
  // line's end links (in ring order) and dependants (in record order), and its attached nodes.
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_stack<ZRV2_v_node> dependent;
  if (!group_part_of_line(line, system, mark, group, links, dependent)) {
    links.clear();
    dependent.clear();
    if (line->end_links != nullptr && line->end_links->head != nullptr) {
      ZRV2_node* node = line->end_links->head;
      do {
        auto* link = static_cast<ZRV2_h_node*>(node);
        if (qualifies(link->node(), system, mark)) links.push(link);
        node = node->next;
      } while (node != line->end_links->head);
    }
    if (zrv2_pointer_set* set = line->dependencies) {
      for (int i = 0; i < set->constraint_count; ++i) {
        ZRV2_v_node* c = set->constraint_at(i);
        if (c != nullptr && c->to_d_node() != nullptr && qualifies(c, system, mark)) dependent.push(c);
      }
    }
  }
  ZRV2_stack<ZRV2_g_node> attached;
  if (zrv2_pointer_set* set = line->dependencies) {
    for (int i = 0; i < set->attached_count; ++i) {
      ZRV2_g_node* g = set->attached_at(i);
      if (g != nullptr && mark.is_marked(g) && !g->is_internal() && g->order_number != -1) attached.push(g);
    }
  }
  // 2. The copy, directly after the line.
  ZRV2_g_node* representative = line->get_representative();
  auto* copy = new ZRV2_part_g_node(representative, line->owner_list);
  copy->unlink();
  copy->link_before(line->next);
  zrv2_register_partition_copy(representative, copy);
  // The copy starts where the representative stands now.
  if (ZRV2_geometry* geometry = copy->geometry_object()) {
    if (ZRV2_geometry* from = representative->geometry_object()) geometry->copy_position_from(*from);
    geometry->commit_position();
  }
  // 3. The group's links, attachments and dependent constraints move over.
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* link = links.at(i);
    link->move_to_g_node(copy);
    ZRV2_d_node* d = link->node()->to_d_node();
    if (d != nullptr && end_follows_copy(d->kind)) follow_end(d, line, copy);
  }
  for (std::size_t i = attached.count(); i-- > 0;) {
    ZRV2_g_node* g = attached.at(i);
    line->remove_attached_node(g);
    copy->add_attached_node(g);
    if (g->dependencies != nullptr && g->dependencies->base_node == line) g->dependencies->base_node = copy;
    g->replace_pattern_member(line, copy);
  }
  for (std::size_t i = dependent.count(); i-- > 0;) {
    ZRV2_v_node* c = dependent.at(i);
    line->dependencies->remove_constraint(c);
    copy->ensure_dependencies().add_constraint(c);
    ZRV2_d_node* d = c->to_d_node();
    if (d != nullptr && end_follows_copy(d->kind)) follow_end(d, line, copy);
  }
  // 4. The copy is fixed and belongs to this group; the line waits for the next group.
  copy->toggle_fixed();
  mark.mark(copy);
  copy->order_number = line->order_number;
  mark.clear_mark(line);
  line->order_number = 0;
  return copy;
}

// ---- Collapsing copies ----

namespace {

// Moves what hangs on `from` (end links, radius links, reference-set entries, attached nodes) onto
// `to`; constraints and radius nodes whose home was `from` take `to` (the copy is erased next).
void merge_copy_into(ZRV2_g_node* from, ZRV2_g_node* to) {
  while (from->end_links != nullptr && from->end_links->head != nullptr) {
    auto* link = static_cast<ZRV2_h_node*>(from->end_links->head);
    link->move_to_g_node(to);
    if (ZRV2_d_node* d = link->node() != nullptr ? link->node()->to_d_node() : nullptr) follow_end(d, from, to);
  }
  while (from->r_links != nullptr && from->r_links->head != nullptr) {
    auto* link = static_cast<ZRV2_ap_node*>(from->r_links->head);
    // A radius node made on the copy (a drag's size hold) belongs to the copy: it moves home too.
    ZRV2_r_node* r = link->node() != nullptr ? link->node()->to_r_node() : nullptr;
    if (r != nullptr && r->geometry_node == from) r->geometry_node = to;
    link->move_to_r_list(to);
  }
  if (zrv2_pointer_set* set = from->dependencies) {
    while (set->constraint_count > 0) {
      ZRV2_v_node* c = set->constraint_at(0);
      set->remove_constraint(c);
      to->ensure_dependencies().add_constraint(c);
      if (ZRV2_d_node* d = c->to_d_node()) follow_end(d, from, to);
    }
    while (set->attached_count > 0) {
      ZRV2_g_node* g = set->attached_at(0);
      set->remove_attached(g);
      to->add_attached_node(g);
      if (g->dependencies != nullptr && g->dependencies->base_node == from) g->dependencies->base_node = to;
      g->replace_pattern_member(from, to);
    }
  }
}

}  // namespace

namespace {

// The copies of a representative that stand in each system, in the order of its copy array, taken
// once for a run of collapses over the systems of one distribution (the systems' collapses merge
// only copies of their own, so the other systems' entries stay true). Only looked up, never
// walked: nothing follows its order. A copy merged away leaves a hole at its place in the array,
// and the holes are closed once when the run ends (closing them per system would move the whole
// array of a line shared by every part once for each system).
class copy_census {
 public:
  struct standing {
    ZRV2_g_node* copy;
    std::int32_t place;  // in the representative's copy array
  };

  const std::vector<standing>* copies_in(ZRV2_g_node* representative, const ZRV2_idimension_system* system) {
    const auto [entry, made] = copies_.try_emplace(representative);
    if (made) {
      const zrv2_node_array* const copies = representative->partition_copies;
      for (std::int32_t i = 0; i < copies->count(); ++i)
        entry->second.by_system[copies->at(i)->dimension_system()].push_back({copies->at(i), i});
    }
    const auto found = entry->second.by_system.find(system);
    return found == entry->second.by_system.end() ? nullptr : &found->second;
  }

  void note_holes(ZRV2_g_node* representative) {
    const auto found = copies_.find(representative);
    if (found != copies_.end() && !found->second.holes) {
      found->second.holes = true;
      holed_.push_back(representative);
    }
  }

  // Closes the holes, representatives in the order they first lost a copy.
  void close_holes() {
    for (ZRV2_g_node* representative : holed_)
      if (representative->partition_copies != nullptr) representative->partition_copies->drop_holes();
    holed_.clear();
  }

 private:
  struct record {
    std::unordered_map<const ZRV2_idimension_system*, std::vector<standing>> by_system;
    bool holes = false;
  };
  std::unordered_map<const ZRV2_g_node*, record> copies_;
  std::vector<ZRV2_g_node*> holed_;
};

// Below this many copies the copies are filed again directly, which costs less than a census.
constexpr std::int32_t kCensusFrom = 16;

void collapse_copies(ZRV2_idimension_system* system, copy_census* census) {
  if (system == nullptr || system->manager == nullptr || system->manager->context == nullptr) return;
  ZRV2_auto_flag seen(&system->manager->context->flag_pool);
  ZRV2_stack<ZRV2_g_node> representatives;
  ZRV2_stack<ZRV2_g_node> merged;
  walk_ring(system->unknown_list, [&](ZRV2_node* node) {
    ZRV2_g_node* representative = static_cast<ZRV2_g_node*>(node)->get_representative();
    if (representative == nullptr || representative->partition_copies == nullptr ||
        representative->partition_copies->count() == 0 || seen.is_marked(representative))
      return;
    seen.mark(representative);
    representatives.push(representative);
    const bool here = representative->dimension_system() == system;
    zrv2_node_array* const registered = representative->partition_copies;
    if (census != nullptr && registered->count() >= kCensusFrom) {
      // The census names the copies standing here without asking every copy for its system: the
      // first one is kept (unless the representative itself stands here), the others merge into it
      // in array order, and each leaves a hole in the array (the census closes them at the end of
      // its run, keeping the order of the rest, as below).
      const std::vector<copy_census::standing>* const mine = census->copies_in(representative, system);
      const std::size_t count = mine != nullptr ? mine->size() : 0;
      if (count + (here ? 1 : 0) <= 1) return;  // nothing merges: the array stays as it is
      ZRV2_g_node* const kept = here ? representative : mine->front().copy;
      for (std::size_t i = here ? 0 : 1; i < count; ++i) {
        const copy_census::standing& gone = (*mine)[i];
        merge_copy_into(gone.copy, kept);
        merged.push(gone.copy);
        registered->punch_hole(gone.place);
      }
      census->note_holes(representative);
      return;
    }
    ZRV2_g_node* kept = here ? representative : nullptr;
    // Every copy is taken off the array at once (one at a time from its front would shift the rest
    // each time); they are registered again below as they are kept.
    ZRV2_stack<ZRV2_g_node> copies;
    for (std::int32_t i = 0; i < registered->count(); ++i) copies.push(registered->at(i));
    registered->clear();
    for (std::size_t i = copies.count(); i-- > 0;) {  // copy order
      ZRV2_g_node* c = copies.at(i);
      if (c->dimension_system() != system) {
        zrv2_register_partition_copy(representative, c);
      } else if (kept == nullptr) {
        kept = c;
        zrv2_register_partition_copy(representative, c);
      } else {
        merge_copy_into(c, kept);
        merged.push(c);
      }
    }
  });
  if (!merged.empty()) {
    // The merged copies hand everything that hangs on them to their kept node first, so each
    // erasure looks for constraints naming it beside their end links only when some constraint of
    // the system names it at all, not by a sweep of the system's constraint lists per copy.
    const ZRV2_erase_reference_scope releasing(system);
    while (ZRV2_g_node* c = merged.pop()) {
      // A merged copy of a representative gathered here is on no array any more (the array was
      // filed again without it): its erasure need not search that array (a shared line's array
      // holds a copy per part).
      if (auto* const copy = dynamic_cast<ZRV2_part_g_node*>(c);
          copy != nullptr && copy->representative != nullptr && seen.is_marked(copy->representative))
        copy->representative = nullptr;
      c->erase();
    }
  }
  for (std::size_t i = 0; i < representatives.count(); ++i) seen.clear_mark(representatives.at(i));
}

}  // namespace

void zrv2_collapse_partition_copies(ZRV2_idimension_system* system) { collapse_copies(system, nullptr); }

void zrv2_collapse_partition_copies(ZRV2_idimension_system* const* systems, int count) {
  if (systems == nullptr || count <= 0) return;
  copy_census census;
  for (int i = 0; i < count; ++i) collapse_copies(systems[i], &census);
  census.close_holes();
}

// ---- Bisector links ----

int zrv2_link_fixed_bisector_lines(ZRV2_idimension_system* root) {
  if (root == nullptr || root->manager == nullptr || root->manager->context == nullptr) return 0;
  ZRV2_manager_globals* context = root->manager->context;
  ZRV2_stack<ZRV2_g_node> lines;
  walk_ring(root->unknown_list, [&](ZRV2_node* node) {
    auto* g = static_cast<ZRV2_g_node*>(node);
    if (g->kind() == kGKindLine && g->fixity == kFixityFixed && g->has_geometry()) lines.push(g);
  });
  if (lines.empty()) return 0;
  const double linear = context->linear_resolution;
  const double angular = context->angular_resolution;
  int made = 0;
  ZRV2_stack<ZRV2_d_node> midpoints;
  walk_ring(root->d_list, [&](ZRV2_node* node) {
    ZRV2_d_node* d = static_cast<ZRV2_v_node*>(node)->to_d_node();
    if (d != nullptr && d->kind == MIDPOINT) midpoints.push(d);
  });
  for (std::size_t m = midpoints.count(); m-- > 0;) {
    ZRV2_d_node* d = midpoints.at(m);
    ZRV2_g_node* a = d->first_end_node();
    ZRV2_g_node* b = d->second_end_node();
    auto fixed_point = [](ZRV2_g_node* g) {
      return g != nullptr && g->kind() == kGKindPoint && g->fixity == kFixityFixed && g->geometry_object() != nullptr;
    };
    if (!fixed_point(a) || !fixed_point(b)) continue;
    ZRV2_vector_2d pa, pb;
    a->geometry_object()->point_position(pa, 1);
    b->geometry_object()->point_position(pb, 1);
    const double dx = pb.x - pa.x;
    const double dy = pb.y - pa.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length >= linear)) continue;
    // Through the mean, along the clockwise perpendicular of the difference.
    const double mx = 0.5 * (pa.x + pb.x);
    const double my = 0.5 * (pa.y + pb.y);
    const double ux = dy / length;
    const double uy = -dx / length;
    for (std::size_t i = lines.count(); i-- > 0;) {
      ZRV2_g_node* line = lines.at(i);
      ZRV2_vector_2d lp, ld;
      line->geometry_object()->line_point(lp, 1);
      line->geometry_object()->line_direction(ld, 1);
      const double dl = std::sqrt(ld.x * ld.x + ld.y * ld.y);
      if (!(dl > 0.0)) continue;
      const double sine = std::fabs((ld.x * uy - ld.y * ux) / dl);
      const double offset = std::fabs((mx - lp.x) * ld.y - (my - lp.y) * ld.x) / dl;
      if (sine > angular || offset > linear) continue;
      ZRV2_d_node* link = a->new_constraint(line, COINCIDENT, root->kit_made_list, nullptr, 0, nullptr);
      if (link == nullptr) continue;
      link->d_flags |= kBisectorLinkFlag;
      ++made;
    }
  }
  return made;
}

// ---- Counting ----

int zrv2_count_partition_geometry(ZRV2_idimension_system* system) {
  if (system == nullptr) return 0;
  int count = 0;
  auto count_node = [&count](ZRV2_g_node* g) {
    if (!zrv2_is_internal_kind(g->kind()) && g->get_representative() == g) ++count;
  };
  ZRV2_g_node_list* lists[] = {&system->unknown_list, &system->level_1_list, &system->resolved_list,
                               &system->unresolved_list, &system->unresolvable_list};
  for (ZRV2_g_node_list* list : lists) list->for_each_deep(count_node);
  return count;
}
