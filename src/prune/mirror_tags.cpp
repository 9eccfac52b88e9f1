// Mirror tags of symmetric lines: the two tail rules over families of lines joined by symmetries.
// Within one family all lines are parallel or perpendicular, and reflecting about a tagged line acts
// on the tags as a reflection of the integer line, a -> 2b - a; odd start tags (-1, 3, 1) keep every
// derived tag odd, so 0 always means untagged.

#include "prune/mirror_tags.h"

#include <cstdlib>

#include "manager/auto_flag.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/geometry/star_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "prune/symmetry_link_stack.h"

using namespace zrv2_symmetry_links;

namespace {

// Tags past this size are not followed: a long chain of reflections can grow them geometrically,
// they must fit the 32-bit order word, and a family that large is left as it is rather than
// overflowing its arithmetic.
constexpr std::int64_t kTagLimit = std::int64_t{1} << 28;

void tag(ZRV2_mirror_tag_run& run, ZRV2_g_node* g, std::int64_t value) {
  ZRV2_stack<ZRV2_g_node> cluster;
  g->collect_identity_cluster(cluster, nullptr, 0);
  if (cluster.count() == 0) cluster.push(g);
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    cluster.at(i)->order_number = static_cast<std::int32_t>(value);
    run.tag_mark->mark(cluster.at(i));
  }
  run.geometries.push(g);
}

ZRV2_star_node* as_star(ZRV2_g_node* g) {
  ZRV2_g_node* const s = g != nullptr ? g->as_star_node() : nullptr;
  return s != nullptr ? static_cast<ZRV2_star_node*>(s) : nullptr;
}

// The constraints of the list in list order; the successor is read first.
template <class F>
void for_each_constraint(ZRV2_d_node_list* list, F&& visit) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* node = head;
  do {
    ZRV2_node* const next = node->next;
    if (ZRV2_d_node* const d = node->as_d_node()) visit(d);
    node = next;
  } while (node != nullptr && node != head);
}

// One image step shared by both propagations: the image M of A about B and its spoke D, with the
// tags a, b, m and the predicted tag e. False when the pair has no image through a spoke.
struct Image {
  ZRV2_g_node* m = nullptr;
  ZRV2_d_node* d = nullptr;
  std::int64_t a = 0, b = 0, tag = 0, e = 0;
};
bool image_of(const ZRV2_mirror_tag_run& run, ZRV2_g_node* a, ZRV2_g_node* b, Image& out) {
  out.m = zrv2_find_mirror_image(a, b, 0, &out.d);
  if (out.m == nullptr || out.d == nullptr) return false;
  out.a = zrv2_mirror_tag(run, a);
  out.b = zrv2_mirror_tag(run, b);
  out.tag = zrv2_mirror_tag(run, out.m);
  out.e = 2 * out.b - out.a;
  return std::llabs(out.e) < kTagLimit;
}
bool same_side(const Image& im) { return (im.b - im.a) * (im.tag - im.b) < 0; }
std::int64_t cycle_length(const Image& im) { return std::llabs(im.b - im.a) + std::llabs(im.b - im.tag); }

// One run of a rule from the AXIS_SYMMETRY spoke's star: marks from the pool of its first end's
// context, the tags cleared on the way out.
template <class Body>
int run_from(ZRV2_d_node* spoke, Body&& body) {
  ZRV2_g_node* const star = spoke->get_star_node();
  ZRV2_g_node* const first = spoke->get_star_first_end();
  ZRV2_auto_reset_flag star_mark(zrv2_walk::pool_of(first));
  ZRV2_auto_reset_flag tag_mark(zrv2_walk::pool_of(first));
  if (star_mark.bit() == 0 || tag_mark.bit() == 0) return 0;
  ZRV2_mirror_tag_run run;
  run.star_mark = &star_mark;
  run.tag_mark = &tag_mark;
  struct Untag {
    ZRV2_mirror_tag_run& run;
    ~Untag() { zrv2_clear_mirror_tags(run); }
  } untag{run};
  if (!zrv2_start_mirror_tags(run, star)) return 0;
  return body(run);
}

}  // namespace

std::int64_t zrv2_mirror_tag(const ZRV2_mirror_tag_run& run, ZRV2_g_node* g) {
  return g != nullptr && run.tag_mark != nullptr && run.tag_mark->is_marked(g) ? g->order_number : 0;
}

bool zrv2_start_mirror_tags(ZRV2_mirror_tag_run& run, ZRV2_g_node* star_node) {
  ZRV2_star_node* const star = as_star(star_node);
  if (star == nullptr) return false;
  ZRV2_g_node* const first = star->first_end();
  ZRV2_g_node* const second = star->second_end();
  ZRV2_g_node* const axis = star->third_end();
  if (first == nullptr || second == nullptr || axis == nullptr) return false;
  run.star_mark->mark(star);
  run.stars.push(star);
  tag(run, first, -1);
  tag(run, second, 3);
  tag(run, axis, 1);
  run.period = -1;
  return true;
}

void zrv2_clear_mirror_tags(ZRV2_mirror_tag_run& run) {
  while (ZRV2_g_node* const g = run.geometries.pop()) g->clear_cluster_tags();
  while (ZRV2_g_node* const s = run.stars.pop()) run.star_mark->clear_mark(s);
}

int zrv2_propagate_mirror_tags(ZRV2_mirror_tag_run& run) {
  int changes = 0;
  // Every repeat tags one more geometry, and a tagged geometry is never untagged within the run,
  // so the passes end after at most as many repeats as the family has geometries.
  for (bool changed = true; changed;) {
    changed = false;
    const std::size_t n = run.geometries.count();
    for (std::size_t i = 0; i < n && !changed; ++i) {
      ZRV2_g_node* const a = run.geometries.at(i);
      for (std::size_t j = 0; j < n && !changed; ++j) {
        if (j == i) continue;
        Image im;
        if (!image_of(run, a, run.geometries.at(j), im)) continue;
        ZRV2_g_node* const star = im.d->get_star_node();
        if (star == nullptr || run.star_mark->is_marked(star)) continue;
        if (im.d->star_in_state_1_or_3() == 0) run.missing_part = 1;
        run.star_mark->mark(star);
        run.stars.push(star);
        if (im.tag == im.e) {
          changes += prune(im.d);
        } else if (im.tag == 0) {
          tag(run, im.m, im.e);
          changed = true;
        } else if (same_side(im)) {
          const std::int64_t v = cycle_length(im);
          if (run.period == -1) {
            run.period = v;
            if (run.missing_part == 0 && im.d->star_reduce_by_end_kind() != 0) ++changes;
          } else if (v == run.period) {
            changes += prune(im.d);
          }
        }
      }
    }
  }
  return changes;
}

void zrv2_propagate_mirror_period(ZRV2_mirror_tag_run& run) {
  for (bool changed = true; changed;) {
    changed = false;
    const std::size_t n = run.geometries.count();
    for (std::size_t i = 0; i < n && !changed; ++i) {
      ZRV2_g_node* const a = run.geometries.at(i);
      for (std::size_t j = 0; j < n && !changed; ++j) {
        if (j == i) continue;
        Image im;
        if (!image_of(run, a, run.geometries.at(j), im) || im.d->star_in_state_2_or_3() == 0) continue;
        // Each star is examined once per run, and the stars met are the run's: the reduction of
        // opposite lines picks its star among them.
        ZRV2_g_node* const star = im.d->get_star_node();
        if (star == nullptr || run.star_mark->is_marked(star)) continue;
        run.star_mark->mark(star);
        run.stars.push(star);
        if (im.tag == 0) {
          tag(run, im.m, im.e);
          changed = true;
        } else if (im.tag != im.e && same_side(im) && run.period == -1) {
          run.period = cycle_length(im);
        }
      }
    }
  }
}

int zrv2_reduce_opposite_mirror_lines(ZRV2_mirror_tag_run& run) {
  int changes = 0;
  const std::size_t n = run.geometries.count();
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_g_node* const x = run.geometries.at(i);
    for (std::size_t k = 0; k < i; ++k) {
      ZRV2_g_node* const y = run.geometries.at(k);
      if (!opposite_direction(x, y)) continue;
      const std::int64_t d = 2 * std::llabs(zrv2_mirror_tag(run, x) - zrv2_mirror_tag(run, y));
      if (run.period == -1) {
        run.period = d;
        continue;
      }
      if (d != run.period) continue;
      const Links at_x(x, SYMMETRY);
      for (std::size_t l = 0; l < at_x.size(); ++l) {
        ZRV2_d_node* const spoke = at_x.constraint(l);
        if (spoke == nullptr || !run.star_mark->is_marked(spoke->get_star_node())) continue;
        if (spoke->star_reduce_once() != 0) ++changes;
        break;
      }
    }
  }
  return changes;
}

int zrv2_prune_axis_symmetry_lines(ZRV2_d_node_list* internal) {
  int changes = 0;
  for_each_constraint(internal, [&](ZRV2_d_node* d) {
    if (d->kind != AXIS_SYMMETRY || !is_active(d) || !is_line(d->get_star_first_end())) return;
    changes += run_from(d, [&](ZRV2_mirror_tag_run& run) {
      run.missing_part = d->star_in_state_1_or_3() == 0 ? 1 : 0;
      return zrv2_propagate_mirror_tags(run);
    });
  });
  return changes != 0 ? 1 : 0;
}

int zrv2_prune_axis_symmetry_orientation(ZRV2_d_node_list* internal) {
  int changes = 0;
  for_each_constraint(internal, [&](ZRV2_d_node* d) {
    if (d->kind != AXIS_SYMMETRY || d->star_in_state_2_or_3() == 0 || !is_line(d->get_star_first_end())) return;
    changes += run_from(d, [&](ZRV2_mirror_tag_run& run) {
      zrv2_propagate_mirror_period(run);
      return zrv2_reduce_opposite_mirror_lines(run);
    });
  });
  return changes != 0 ? 1 : 0;
}
