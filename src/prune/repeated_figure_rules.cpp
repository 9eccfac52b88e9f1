// Figures that repeat themselves along a line or along an equality group, where every repetition after
// the first is implied by the first: ladders of equal parallel rungs from a base line, and rectangles
// with a tail that recur at every member of their first group.

#include "evaluate/dimension_system.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/mirror_pruning.h"
#include "prune/point_figure_common.h"
#include "prune/point_figure_rules.h"
#include "prune/recursion_budget_level.h"

using namespace zrv2_eqd;
using namespace zrv2_figure;

namespace {

// What one ladder step costs from the system's recursion budget.
constexpr std::int32_t kLadderStepCost = 1800;

// The path stack holds the constraints of the ladder for the mirror walks; they are pushed for one
// walk and popped after it, on every way out.
class PathFrame {
 public:
  explicit PathFrame(ZRV2_stack<ZRV2_node>& path) : path_(path) {}
  ~PathFrame() {
    for (; pushed_ > 0; --pushed_) path_.pop();
  }
  PathFrame(const PathFrame&) = delete;
  PathFrame& operator=(const PathFrame&) = delete;
  void push(ZRV2_d_node* d) {
    path_.push(d);
    ++pushed_;
  }

 private:
  ZRV2_stack<ZRV2_node>& path_;
  int pushed_ = 0;
};

// The pair (A, B) of a ladder step stays marked while the steps below it run.
class PairMark {
 public:
  PairMark(ZRV2_flag& flag, ZRV2_g_node* a, ZRV2_g_node* b) : flag_(flag), a_(a), b_(b) {
    a_->mark_identity_group(flag_, nullptr, nullptr);
    b_->mark_identity_group(flag_, nullptr, nullptr);
  }
  ~PairMark() {
    b_->unmark_identity_group(flag_, nullptr);
    a_->unmark_identity_group(flag_, nullptr);
  }
  PairMark(const PairMark&) = delete;
  PairMark& operator=(const PairMark&) = delete;

 private:
  ZRV2_flag& flag_;
  ZRV2_g_node* a_;
  ZRV2_g_node* b_;
};

// A rung line marked for the steps below; a line an upper step had marked keeps its mark.
class RungMark {
 public:
  RungMark(ZRV2_flag& flag, ZRV2_g_node* line) : flag_(flag), line_(line), own_(!flag.is_marked(line)) {
    if (own_) line_->mark_identity_group(flag_, nullptr, nullptr);
  }
  ~RungMark() {
    if (own_) line_->unmark_identity_group(flag_, nullptr);
  }
  RungMark(const RungMark&) = delete;
  RungMark& operator=(const RungMark&) = delete;

 private:
  ZRV2_flag& flag_;
  ZRV2_g_node* line_;
  bool own_;
};

bool star_in_state_3(ZRV2_d_node* spoke) {
  return spoke->star_in_state_2_or_3() != 0 && spoke->star_in_state_1_or_3() != 0;
}

}  // namespace

// ---- ladders ----

std::uint32_t zrv2_prune_equal_ladders(ZRV2_g_node* p) {
  if (p == nullptr || !zrv2_has_equal_constraints(p) || count_of(p, COINCIDENT) < 2) return 0;
  ZRV2_stack<ZRV2_node> path;
  std::uint32_t count = 0;
  for (const Link& kl : links_of(p, COINCIDENT)) {
    ZRV2_g_node* const l = kl.far;
    if (!is_line(l) || count_of(l, COINCIDENT) < 2) continue;
    for (const Link& kq : links_of(l, COINCIDENT)) {
      ZRV2_g_node* const q = kq.far;
      if (!is_point(q) || !differs(q, p)) continue;
      ZRV2_auto_reset_flag flag(p);
      PathFrame base(path);
      base.push(kl.d);
      base.push(kq.d);
      if (zrv2_ladder_search(p, q, l, p, flag, path, zrv2_find_equal_d_node_between(p, q), nullptr, nullptr) == 1)
        ++count;
    }
  }
  return count;
}

int zrv2_ladder_search(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* l_base, ZRV2_g_node* a0, ZRV2_flag& flag,
                       ZRV2_stack<ZRV2_node>& path, ZRV2_d_node* ref, ZRV2_g_node* ka, ZRV2_g_node* kb) {
  if (a == nullptr || b == nullptr || l_base == nullptr) return 0;
  const bool at_start = one_class(a, a0);
  // A rung in and a rung out below the start; one rung out at the start.
  const std::size_t needed = at_start ? 1 : 2;
  const Links at_a = equality_links_of(a);
  const Links at_b = equality_links_of(b);
  if (at_a.size() < needed || at_b.size() < needed) return 0;
  ZRV2_idimension_system* const system = a->dimension_system();
  ZRV2_recursion_budget_level level(system, kLadderStepCost);
  if (!level.ok() || (system != nullptr && system->budget_spent())) return 0;

  PairMark pair(flag, a, b);
  int r = 0;
  for (const Link& ka_link : at_a) {
    ZRV2_g_node* const f = ka_link.far;
    if (f == nullptr || flag.is_marked(f)) continue;
    ZRV2_d_node *c_a = nullptr, *c_f = nullptr;
    ZRV2_g_node* const l = zrv2_common_coincident_line(a, f, &c_a, &c_f);
    if (l == nullptr) continue;
    const int n = number_of(ka_link.d);
    for (const Link& eb : at_b) {
      ZRV2_g_node* const g = eb.far;
      if (g == nullptr || flag.is_marked(g) || !differs(g, f) || number_of(eb.d) != n) continue;
      ZRV2_d_node *c_b = nullptr, *c_g = nullptr;
      ZRV2_g_node* const c2 = zrv2_common_coincident_line(b, g, &c_b, &c_g);
      if (c2 == nullptr || !differs(c2, l) || !parallel(c2, l)) continue;

      // Far ends on a line parallel to the base: F lying on it follows from G lying on it.
      if (!at_start) {
        ZRV2_d_node *e_f = nullptr, *e_g = nullptr;
        ZRV2_g_node* const e = zrv2_common_coincident_line(f, g, &e_f, &e_g);
        if (e != nullptr && parallel(e, l_base) && e_f != nullptr) {
          if (release(e_f) != 0) r = 1;
          PathFrame frame(path);
          for (ZRV2_d_node* d : {c_a, c_f, c_b, c_g, e_g})
            if (d != nullptr) frame.push(d);
          zrv2_mirror_prune_same_kind(e_f, &path, e->context, 1);
        }
      }
      // Rungs across the base, mirror images about an axis parallel to it: the rung at B repeats
      // the rung at A.
      if (perpendicular(l, l_base)) {
        for (const Link& s : links_of(f, SYMMETRY)) {
          if (!one_class(s.link->star_partner(), a) || !star_in_state_3(s.d)) continue;
          ZRV2_g_node* const x = s.d->star_end_forward();
          if (parallel(x, l_base) && b->mirrors_through(g, x) != 0 && holds(eb.d)) {
            if (release(eb.d) != 0) r = 1;
          }
        }
      }
      // The distance between the far ends repeats the reference distance.
      ZRV2_d_node* const m = zrv2_find_equal_d_node_between(f, g);
      if (m != nullptr && ref != nullptr && m != ref) {
        if (number_of(m) == number_of(ref) && release(m) != 0) r = 1;
      } else if (m != nullptr && ref == nullptr) {
        ref = m;
      }
      // Rung lines met again further up the ladder: B lying on its rung line follows.
      if (ka != nullptr && kb != nullptr && flag.is_marked(l) && flag.is_marked(c2) && !one_class(l, ka) &&
          !one_class(c2, kb) && c_b != nullptr) {
        if (release(c_b) != 0) r = 1;
        PathFrame frame(path);
        for (ZRV2_d_node* d : {c_a, c_f, c_g})
          if (d != nullptr) frame.push(d);
        zrv2_mirror_prune_same_kind(c_b, &path, l->context, 1);
      }
      // The next step of the ladder.
      RungMark rung_a(flag, l);
      RungMark rung_b(flag, c2);
      if (zrv2_ladder_search(f, g, l_base, a0, flag, path, ref, l, c2) == 1) r = 1;
    }
  }
  return r;
}

// ---- repeated rectangles ----

std::uint32_t zrv2_prune_repeated_rectangles(ZRV2_g_node* p, ZRV2_flag& flag) {
  return zrv2_repeated_rectangle_visit(p, flag, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::uint32_t zrv2_repeated_rectangle_visit(ZRV2_g_node* p, ZRV2_flag& flag, ZRV2_g_node* g1, ZRV2_g_node* g2,
                                            ZRV2_g_node* g3, ZRV2_g_node* g4, ZRV2_g_node* k1, ZRV2_g_node* k2) {
  if (p == nullptr) return 0;
  const auto passes = [](ZRV2_g_node* group, ZRV2_g_node* filter) {
    return group != nullptr && (filter == nullptr || group == filter);
  };
  std::uint32_t count = 0;
  for (const Link& a : equality_links_of(p)) {
    ZRV2_g_node* const group1 = group_of(a.d);
    ZRV2_g_node* const q = a.far;
    if (!passes(group1, g1) || !is_point(q) || flag.is_marked(q)) continue;
    ZRV2_g_node* const l1 = line_through(p, q);
    if (l1 == nullptr || (k1 != nullptr && !parallel(l1, k1))) continue;
    const Links at_q = equality_links_of(q);
    if (at_q.size() < 2) continue;
    for (const Link& b : at_q) {
      ZRV2_g_node* const group2 = group_of(b.d);
      ZRV2_g_node* const r = b.far;
      if (!passes(group2, g2) || !is_point(r) || !differs(r, p) || flag.is_marked(r)) continue;
      ZRV2_g_node* const l2 = line_through(q, r);
      if (!perpendicular(l2, l1)) continue;
      const Links at_r = equality_links_of(r);
      if (at_r.size() < 2) continue;
      for (const Link& c : at_r) {
        ZRV2_g_node* const group3 = group_of(c.d);
        ZRV2_g_node* const s = c.far;
        if (!passes(group3, g3) || !is_point(s) || !differs(s, q, p) || flag.is_marked(s)) continue;
        ZRV2_g_node* const l3 = line_through(r, s);
        if (l3 == nullptr || (k2 != nullptr && !parallel(l3, k2))) continue;
        const Links at_s = equality_links_of(s);
        if (at_s.size() < 2) continue;
        for (const Link& d : at_s) {
          ZRV2_g_node* const group4 = group_of(d.d);
          ZRV2_g_node* const t = d.far;
          if (!passes(group4, g4) || !is_point(t) || !differs(t, r, q, p) || flag.is_marked(t)) continue;
          if (!parallel(line_through(s, t), l1)) continue;
          ZRV2_g_node* const o = line_through(q, t);
          if (o == nullptr || count_of(o, COINCIDENT) < 3) continue;
          for (const Link& ku : links_of(o, COINCIDENT)) {
            ZRV2_g_node* const u = ku.far;
            if (!is_point(u) || !differs(u, p, q, r, s) || !differs(u, t) || flag.is_marked(u)) continue;
            if (!parallel(line_through(p, u), l2) || !parallel(line_through(r, u), l1)) continue;
            for (ZRV2_g_node* x : {p, q, r, s, t, u}) x->mark_identity_group(flag, nullptr, nullptr);
            if (g1 != nullptr) {
              count += release(ku.d);
              continue;
            }
            // The first figure found: its copies at the other members of the first group.
            for (ZRV2_d_node* m : open_members(group1)) {
              for (ZRV2_g_node* end : {m->first_end_node(), m->second_end_node()})
                if (is_point(end) && !flag.is_marked(end))
                  count += zrv2_repeated_rectangle_visit(end, flag, group1, group2, group3, group4, l1, l3);
            }
          }
        }
      }
    }
  }
  return count;
}
