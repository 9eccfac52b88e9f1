// The analysis of one geometry-side record: linearise its constraints, reduce dependent rows, and
// from the rank structure of G (own freedoms) and F (supports) decide which own freedoms are fixed,
// dependent (with coefficients) or independent. Every decomposition is a singular value
// decomposition; singular values below 1e-8 mark null-space directions.

#include <algorithm>
#include <cmath>
#include <vector>

#include "debug/foa_data.h"
#include "debug/foa_processor.h"
#include "foundation/linalg/dense_vector.h"
#include "interface/maths_handover.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {

// Visits the members while allowing `f` to move the current one to another list: its successor and
// the original tail are read before the call. `f` must not unlink the successor, since the walk
// goes there next. Nodes added behind the original tail are not visited.
template <class F>
void for_each_member(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  ZRV2_node* const last = list->tail();
  for (;;) {
    ZRV2_node* const following = n->next;
    const bool at_end = n == last;
    f(static_cast<ZRV2_foa_freedom_node*>(n));
    if (at_end || list->head == nullptr) break;
    n = following;
  }
}

bool on_list(const ZRV2_foa_freedom_node* f, const ZRV2_node_list* list) {
  return f != nullptr && f->is_linked() && f->owner_list == list;
}

// A copy of `m` without row `row`.
mx::matrix without_row(const mx::matrix& m, int row) {
  // `row` must be a valid row index, as the result has exactly one row less. Removing row 1 of
  // three keeps rows 0 and 2 as rows 0 and 1.
  mx::matrix out(m.rows() - 1, m.cols());
  for (int c = 0; c < m.cols(); ++c) {
    int k = 0;
    for (int r = 0; r < m.rows(); ++r) {
      if (r == row) continue;
      out(k++, c) = m(r, c);
    }
  }
  return out;
}

// Zero-padded square copy of `m`.
mx::matrix padded(const mx::matrix& m) {
  // The original sits in the upper left corner: a 1 by 2 matrix becomes 2 by 2 with a zero second
  // row. The padding adds null directions, which callers must tell apart from those of the
  // original.
  const int n = std::max(m.rows(), m.cols());
  mx::matrix out(n, n);
  out.set_zero();
  for (int c = 0; c < m.cols(); ++c)
    for (int r = 0; r < m.rows(); ++r) out(r, c) = m(r, c);
  return out;
}

}  // namespace

// Decomposes the padded square of `a`, so sigma has max(rows, cols) entries, and column k of U and
// of V belongs to sigma[k]. With `want_u`, `a` is overwritten by the square U, which is why
// callers pass a copy. An empty matrix or a failed decomposition gives false and leaves `a` and
// `v` unchanged.
bool ZRV2_foa_data::svd(mx::matrix& a, mx::vector& sigma, mx::matrix* v, bool want_u, bool want_v) {
  mx::matrix square = padded(a);
  const int n = square.rows();
  if (n == 0) return false;
  sigma = mx::vector(n);
  mx::matrix u(n, n);
  mx::matrix vv(n, n);
  bool ok = false;
  if (context != nullptr) {
    ok = ZRV_form_nr_svd(square, sigma, want_u ? &u : nullptr, want_v ? &vv : nullptr, context);
  } else {
    bool used = false;
    ok = square.svd(sigma, want_u ? &u : nullptr, want_v ? &vv : nullptr, &used, nullptr, 0);
  }
  if (!ok) return false;
  if (want_u) a = u;
  if (want_v && v != nullptr) *v = vv;
  return true;
}

// Removes rows of G that depend on the others, with the same rows of F, until G has full row rank.
// Returns that rank, or -1 when no suitable row can be removed. Example without supports: G with
// rows (1) and (2) has rank 1, and its null combination weighs the rows about 0.89 and 0.45, so
// row 0 is removed and 1 returned.
int ZRV2_foa_data::reduce_dependent_rows(mx::matrix& g, mx::matrix& f) {
  const auto all_below = [this](const mx::matrix& m) {
    return m.rows() == 0 || m.cols() == 0 || processor->below_resolution(m.max_abs());
  };
  // With G negligible the own freedoms have no influence. If F is negligible too the rows say
  // nothing and the rank is 0; otherwise they constrain the supports alone, which is reported as
  // -1.
  if (all_below(g)) return all_below(f) ? 0 : -1;
  const int a = g.rows();
  const int n = std::max(a, g.cols());
  if (n == 0) return -1;
  mx::matrix u = g;
  mx::vector sigma;
  if (!svd(u, sigma, nullptr, true, false)) return -1;
  int r = 0;
  for (int i = 0; i < sigma.size(); ++i)
    if (!ZRV2_foa_processor::is_tiny(sigma[i])) ++r;
  if (r == a) return r;
  if (r == 0) return all_below(f) ? 0 : -1;
  for (int repetition = 0; repetition < a - r; ++repetition) {
    // The first pass uses the U computed for the rank. After a removal the row indices have
    // shifted, so U is computed again from the shortened G.
    if (repetition > 0) {
      u = g;
      svd(u, sigma, nullptr, true, false);
    }
    const int rows_now = g.rows();
    int remove = -1;
    for (int k = 0; k < sigma.size() && remove < 0; ++k) {
      if (!ZRV2_foa_processor::is_tiny(sigma[k])) continue;
      // Column k of U: a combination of rows that G annihilates.
      bool touches = false;
      // Tests whether the combination also cancels in F. If it does not, it relates the supports
      // to each other, and only a row that row_free_of_supports accepts may be dropped.
      for (int c = 0; c < f.cols() && !touches; ++c) {
        double dot = 0.0;
        for (int i = 0; i < rows_now; ++i) dot += u(i, k) * f(i, c);
        if (!processor->below_resolution(dot)) touches = true;
      }
      // A row with nonzero weight equals a combination of the others, so dropping it keeps the
      // rank of G. The largest weight wins. A null column with its weight only in padded rows
      // offers no candidate, and the next one is tried.
      double best = kFoaTiny;
      for (int i = 0; i < rows_now; ++i) {
        const double w = std::fabs(u(i, k));
        if (processor->below_resolution(w)) continue;
        if (touches && !row_free_of_supports(f, i)) continue;
        if (w > best) {
          best = w;
          remove = i;
        }
      }
    }
    if (remove < 0) return -1;
    g = without_row(g, remove);
    f = without_row(f, remove);
  }
  return r;
}

// Solves A X = B through the decomposition and returns false unless A has full row rank. B must
// have as many rows as A. When A has more columns than rows, this gives the smallest solution: A =
// (3 4) and B = (10) have sigma 5 and yield X = (1.2, 1.6).
bool ZRV2_foa_data::solve_full_row_rank(const mx::matrix& a, const mx::matrix& b, mx::matrix& x) {
  mx::matrix u = a;
  mx::vector sigma;
  mx::matrix v;
  if (!svd(u, sigma, &v, true, true)) return false;
  const int n = u.rows();
  int regular = 0;
  for (int i = 0; i < sigma.size(); ++i)
    if (!ZRV2_foa_processor::is_tiny(sigma[i])) ++regular;
  if (regular < a.rows()) return false;
  // X = V diag(1/sigma) U^T B over the padded system; its first cols(A) rows.
  mx::matrix ub(n, b.cols());
  ub.set_zero();
  for (int c = 0; c < b.cols(); ++c)
    for (int k = 0; k < n; ++k) {
      // Null directions, including those from padding, keep a zero row in ub, which avoids
      // dividing by a vanishing singular value.
      if (ZRV2_foa_processor::is_tiny(sigma[k])) continue;
      double dot = 0.0;
      // The sum stops at the rows of B because the padded rows of the system have zero on the
      // right-hand side.
      for (int i = 0; i < b.rows(); ++i) dot += u(i, k) * b(i, c);
      ub(k, c) = dot / sigma[k];
    }
  x = mx::matrix(a.cols(), b.cols());
  x.set_zero();
  for (int c = 0; c < b.cols(); ++c)
    for (int r = 0; r < a.cols(); ++r) {
      double sum = 0.0;
      for (int k = 0; k < n; ++k) sum += v(r, k) * ub(k, c);
      x(r, c) = sum;
    }
  return true;
}

// Counts the distinct freedoms on which the local supports rest: a dependent support contributes
// the freedoms it depends on, any other contributes itself. The marks keep a shared base from
// counting twice. The result sizes the columns for support_basis_matrix, so both must choose bases
// by the same rule.
int ZRV2_foa_data::count_support_bases() {
  ZRV2_auto_reset_flag mark(processor->mark_pool());
  int count = 0;
  for_each_member(&processor->local_supports, [&](ZRV2_foa_freedom_node* s) {
    if (s->state == kFoaDependent && s->dependencies != nullptr && s->dependencies->head != nullptr) {
      ZRV2_node* n = s->dependencies->head;
      do {
        ZRV2_foa_freedom_node* base = static_cast<ZRV2_foa_dependent_freedom_node*>(n)->depended_on();
        if (base != nullptr && !mark.is_marked(base)) {
          mark.mark(base);
          ++count;
        }
        n = n->next;
      } while (n != s->dependencies->head);
    } else if (s->state != kFoaDependent && !mark.is_marked(s)) {
      mark.mark(s);
      ++count;
    }
  });
  return count;
}

// Fills C so that supports = C * bases; the caller passes it zeroed. If support 0 is independent
// and support 1 is 2 times support 0 plus 3 times another freedom b, the rows are (1, 0) and (2,
// 3). A dependent support without dependencies leaves a zero row.
void ZRV2_foa_data::support_basis_matrix(mx::matrix& c) {
  ZRV2_auto_reset_flag mark(processor->mark_pool());
  ZRV2_stack<ZRV2_foa_freedom_node> bases;
  int next = 0;
  auto base_column = [&](ZRV2_foa_freedom_node* base) {
    if (!mark.is_marked(base)) {
      mark.mark(base);
      // The column number stays on the base after this method, since record_dependencies uses it
      // to find the base's column in D.
      base->second_column = next++;
      bases.push(base);
    }
    return base->second_column;
  };
  for_each_member(&processor->local_supports, [&](ZRV2_foa_freedom_node* s) {
    if (s->state == kFoaDependent && s->dependencies != nullptr && s->dependencies->head != nullptr) {
      ZRV2_node* n = s->dependencies->head;
      do {
        auto* link = static_cast<ZRV2_foa_dependent_freedom_node*>(n);
        ZRV2_foa_freedom_node* base = link->depended_on();
        if (base != nullptr) {
          const int k = base_column(base);
          // Added rather than assigned, so several links to the same base sum up.
          if (s->column < c.rows() && k < c.cols()) c(s->column, k) += link->coefficient;
        }
        n = n->next;
      } while (n != s->dependencies->head);
    } else if (s->state != kFoaDependent) {
      const int k = base_column(s);
      if (s->column < c.rows() && k < c.cols()) c(s->column, k) = 1.0;
    }
  });
  // Oldest first, so system_supports keeps the order in which the bases were met.
  for (std::size_t i = bases.count(); i-- > 0;) {
    ZRV2_foa_freedom_node* base = bases.at(i);
    // Done only after the walk, because a base can itself be a local support and moving it earlier
    // would change the list being walked. The local supports list may therefore be shorter
    // afterwards.
    base->move_to_list(&processor->system_supports, processor->system_supports.head);
  }
}

// Turns the solution D into links: the row is the own freedom's column, the column is the base's
// second_column. A row (0, 2.5) gives one link, to the second base with coefficient 2.5. Freedoms
// on system_supports are skipped because they are bases themselves.
void ZRV2_foa_data::record_dependencies(const mx::matrix& d) {
  for (int i = 0; i < freedom_count(); ++i) {
    ZRV2_foa_freedom_node* x = freedom(i);
    if (x == nullptr || x->state != kFoaIndependent || on_list(x, &processor->system_supports)) continue;
    x->state = kFoaDependent;
    bool linked = false;
    for_each_member(&processor->system_supports, [&](ZRV2_foa_freedom_node* s) {
      if (x->column >= d.rows() || s->second_column >= d.cols()) return;
      const double k = d(x->column, s->second_column);
      if (!processor->is_negligible(k) && zrv2_foa_link(x, s, k)) linked = true;
    });
    // No base moves this freedom, so it is fixed, and the dependent state set above is replaced.
    if (!linked) {
      fix_freedom(x);
      x->state = kFoaFixed;
    } else {
      substitute_freedom(x);
    }
  }
}

// Splits the columns of G x = F y after generalisation. Solvable freedoms stay on the left in S;
// null-space freedoms join the supports on the right in P, hence the minus sign. With l = 2,
// columns 0 and 1 of P come from F and the first null-space freedom takes column 2.
void ZRV2_foa_data::partition_columns(mx::matrix& s, mx::matrix& p, const mx::matrix& g, const mx::matrix& f) {
  const int l = processor->local_supports.count();
  for (int i = 0; i < g.rows(); ++i) {
    for (int k = 0; k < freedom_count(); ++k) {
      ZRV2_foa_freedom_node* x = freedom(k);
      if (x == nullptr || x->state != kFoaIndependent) continue;
      if (on_list(x, &processor->system_supports)) {
        if (l + x->second_column < p.cols()) p(i, l + x->second_column) = -g(i, x->column);
      } else if (x->second_column < s.cols()) {
        s(i, x->second_column) = g(i, x->column);
      }
    }
    for_each_member(&processor->local_supports, [&](ZRV2_foa_freedom_node* y) {
      if (y->column < p.cols() && y->column < f.cols()) p(i, y->column) = f(i, y->column);
    });
  }
  // Renumbering has to wait until S and P are filled, since the old column still indexes G. The
  // null-space freedoms move to local_supports with their P columns, so support_basis_matrix then
  // treats them as bases. The others are numbered to match S.
  int next = 0;
  for (int k = 0; k < freedom_count(); ++k) {
    ZRV2_foa_freedom_node* x = freedom(k);
    if (x == nullptr || x->state != kFoaIndependent) continue;
    if (on_list(x, &processor->system_supports)) {
      x->column = l + x->second_column;
      x->move_to_list(&processor->local_supports, processor->local_supports.head);
    } else {
      x->column = next++;
    }
    x->second_column = 0;
  }
}

// Replaces the own freedoms x by z = V^T x, so that G V separates solvable directions from free
// ones. For G = (3 4), sigma is 5 and 0, and up to sign z0 = 0.6 x0 + 0.8 x1 is solvable while z1
// = 0.8 x0 - 0.6 x1 is free. The new G is (5 0) and out_t is 1. It returns false when G is
// negligible or lacks full row rank.
bool ZRV2_foa_data::generalise_freedoms(mx::matrix& g, int* out_t) {
  if (g.rows() == 0 || g.cols() == 0 || processor->below_resolution(g.max_abs())) return false;
  const int rows = g.rows();
  const int columns = g.cols();
  if (out_t != nullptr) *out_t = columns - rows;
  mx::matrix w = g;
  mx::vector sigma;
  mx::matrix v;
  if (!svd(w, sigma, &v, false, true)) return false;
  int regular = 0;
  for (int i = 0; i < sigma.size(); ++i)
    if (!ZRV2_foa_processor::is_tiny(sigma[i])) ++regular;
  // This also rules out more rows than columns. From here sigma has one entry per column, and
  // exactly columns - rows of them are tiny.
  if (regular != rows) return false;
  // 3. one generalised freedom per column
  for (int i = 0; i < generalised_count; ++i)
    if (generalised[i] != nullptr) generalised[i]->erase();
  delete[] generalised;
  generalised = new ZRV2_foa_generalised_freedom*[columns];
  generalised_count = columns;
  for (int k = 0; k < columns; ++k) {
    generalised[k] = new ZRV2_foa_generalised_freedom(&processor->solving_freedoms);
    generalised[k]->column = k;
  }
  // 4. base columns
  ZRV2_auto_reset_flag mark(processor->mark_pool());
  ZRV2_stack<ZRV2_foa_freedom_node> bases;
  int q = 0;
  auto note = [&](ZRV2_foa_freedom_node* b) {
    if (b == nullptr || mark.is_marked(b)) return;
    mark.mark(b);
    b->second_column = q++;
    bases.push(b);
  };
  auto own_open = [&](int i) -> ZRV2_foa_freedom_node* {
    ZRV2_foa_freedom_node* x = freedoms[i];
    return x != nullptr && x->state == kFoaIndependent ? x : nullptr;
  };
  for (int i = 0; i < freedom_count_; ++i) {
    ZRV2_foa_freedom_node* x = own_open(i);
    if (x == nullptr) continue;
    // A generalised freedom is represented by its terms, so the new freedoms are expressed in
    // those rather than in it.
    if (ZRV2_foa_generalised_freedom* gen = x->as_generalised()) {
      for (int t = 0; t < gen->term_count; ++t) note(gen->terms[t]);
    } else {
      note(x);
    }
  }
  // 5. M: own freedoms (rows by matrix index) in terms of the bases
  mx::matrix m(columns, q > 0 ? q : 1);
  m.set_zero();
  for (int i = 0; i < freedom_count_; ++i) {
    ZRV2_foa_freedom_node* x = own_open(i);
    if (x == nullptr || x->column >= columns) continue;
    if (ZRV2_foa_generalised_freedom* gen = x->as_generalised()) {
      // The coefficients are read from the links of the freedoms that depend on x. V is
      // orthogonal, so the entry that expresses y through x also expresses x through y.
      if (gen->dependees != nullptr && gen->dependees->head != nullptr) {
        ZRV2_node* n = gen->dependees->head;
        do {
          auto* half = static_cast<ZRV2_foa_dependee_freedom_node*>(n);
          ZRV2_foa_freedom_node* y = half->dependent();
          if (y != nullptr && mark.is_marked(y) && half->partner != nullptr)
            m(x->column, y->second_column) += half->partner->coefficient;
          n = n->next;
        } while (n != gen->dependees->head);
      }
    } else {
      m(x->column, x->second_column) = 1.0;
    }
  }
  // 6. terms of each generalised freedom: row k of V^T M
  mx::matrix vt_m(columns, m.cols());
  vt_m.set_zero();
  for (int k = 0; k < columns; ++k)
    for (int c = 0; c < m.cols(); ++c) {
      double sum = 0.0;
      for (int i = 0; i < columns; ++i) sum += v(i, k) * m(i, c);
      vt_m(k, c) = sum;
    }
  if (q == 0) vt_m.set_zero();
  int null_number = 0;
  int row_number = 0;
  for (int k = 0; k < columns; ++k) {
    generalised[k]->take_row(vt_m, k, bases);
    // A null direction is left open by G, so it goes to system_supports and acts like a support.
    // Null and solvable directions are numbered separately, giving the column offsets that
    // partition_columns uses in P and S.
    if (ZRV2_foa_processor::is_tiny(sigma[k])) {
      generalised[k]->second_column = null_number++;
      generalised[k]->move_to_list(&processor->system_supports, processor->system_supports.head);
    } else {
      generalised[k]->second_column = row_number++;
    }
  }
  // 7. the bases' work index and marks
  while (ZRV2_foa_freedom_node* b = bases.pop()) b->second_column = 0;
  // 8. own freedoms become dependent on the generalised ones (only those that were solved: they
  // have a matrix index)
  std::vector<ZRV2_foa_freedom_node*> solved;
  for (int i = 0; i < freedom_count_; ++i) {
    ZRV2_foa_freedom_node* x = freedoms[i];
    if (x == nullptr) continue;
    if (x->state == kFoaFixed) {
      x->move_to_list(&processor->fixed_freedoms, processor->fixed_freedoms.head);
    } else if (x->state == kFoaIndependent) {
      x->state = kFoaDependent;
      x->move_to_list(&processor->dependent_freedoms, processor->dependent_freedoms.head);
      solved.push_back(x);
    }
  }
  // 9.
  for (int k = 0; k < columns; ++k)
    for (ZRV2_foa_freedom_node* x : solved) {
      if (x->column >= columns) continue;
      // Since x = V z, row x->column of V holds the coefficients of x.
      const double c = v(x->column, k);
      if (!processor->is_negligible(c)) add_dependency(x, generalised[k], c, true);
    }
  // 10.
  for (ZRV2_foa_freedom_node* x : solved) substitute_freedom(x);
  // 11. G in generalised coordinates
  g = mx::multiply(g, v);
  generalised_flag = 1;
  return true;
}

// Solves G x = F y for the own freedoms x in terms of the supports y. With m independent rows and
// j open freedoms, m == j determines them all, while m < j leaves j - m free directions that must
// be split off first. Failures are reported through push_code, and once columns have been assigned
// every path runs clean_up before finish_analysis.
void ZRV2_foa_g_data::analyse() {
  ZRV2_foa_processor* const p = processor;
  // 1.
  if (!create_freedoms()) {
    p->push_code(2);
    return;
  }
  // 2.
  if (is_fixed()) {
    set_all_states(kFoaFixed);
    file_all_freedoms();
    return;
  }
  // 3.
  create_constraint_data();
  const int h = count_rows();
  // 4.
  if (h == 0) {
    file_all_freedoms();
    finish_analysis();
    return;
  }
  // 5.
  int j = 0;
  // Only independent freedoms get a column and count towards j. The others join the solving list
  // as well, so that clean_up files them again.
  for (int i = 0; i < freedom_count(); ++i) {
    ZRV2_foa_freedom_node* x = freedom(i);
    if (x == nullptr) continue;
    if (x->state == kFoaIndependent) x->column = j++;
    x->move_to_list(&p->solving_freedoms, p->solving_freedoms.head);
  }
  // 10. clean-up: every freedom of the lists the analysis used goes to the list of its state.
  const auto clean_up = [&]() {
    for (ZRV2_foa_freedom_node_list* list : {&p->local_supports, &p->system_supports, &p->solving_freedoms}) {
      while (list->head != nullptr) {
        auto* x = static_cast<ZRV2_foa_freedom_node*>(list->head);
        x->column = 0;
        x->second_column = 0;
        p->file_freedom(x);
        // If file_freedom leaves the node at the head, moving it here makes sure the loop ends.
        if (list->head == x) x->move_to_list(&p->independent_freedoms, p->independent_freedoms.head);
      }
    }
    for (int i = 0; i < freedom_count(); ++i) {
      if (ZRV2_foa_freedom_node* x = freedom(i)) {
        x->column = 0;
        x->second_column = 0;
        p->file_freedom(x);
      }
    }
    generalised_flag = 0;
    for (int i = 0; i < freedom_count(); ++i) p->file_freedom(freedom(i));
  };
  // Nothing of its own left to solve: the supports that count_rows gathered go back too.
  if (j == 0) {
    clean_up();
    finish_analysis();
    return;
  }
  // 6.
  const int l = p->local_supports.count();
  {
    // These numbers are the columns of F, so they must be set before fill_jacobian runs.
    int k = 0;
    for_each_member(&p->local_supports, [&](ZRV2_foa_freedom_node* s) { s->column = k++; });
  }
  // 7.
  mx::matrix g(h, j);
  mx::matrix f(h, l);
  g.set_zero();
  f.set_zero();
  fill_jacobian(g, f);
  // 8.
  int m = h;
  if (needs_row_reduction(h, j)) m = reduce_dependent_rows(g, f);
  // 9.
  const auto fix_everything = [&]() {
    fix_all_freedoms();
    set_all_states(kFoaFixed);
    move_all_freedoms(&p->fixed_freedoms);
  };
  // Either the reduction failed or there are more rows than open freedoms. Without supports
  // everything counts as fixed; with supports code 0 is pushed.
  if (m == -1 || m > j) {
    if (l > 0) p->push_code(0);
    else fix_everything();
  } else if (m == j && l == 0) {
    fix_everything();
  } else if (m == j) {
    // E expresses the supports through their bases, y = E b, so solving G D = F E gives the own
    // freedoms directly in terms of the bases.
    const int o = count_support_bases();
    mx::matrix e(l, o);
    e.set_zero();
    support_basis_matrix(e);
    mx::matrix d;
    if (!solve_full_row_rank(g, mx::multiply(f, e), d)) p->push_code(1);
    else record_dependencies(d);
  } else {
    int t = 0;
    if (!generalise_freedoms(g, &t)) {
      p->push_code(1);
    } else {
      // Counted before partition_columns adds the t null-space freedoms to local_supports; counted
      // later, they would enter twice through u = o + t. For j = 3, m = 2, l = 1 and o = 1, t is
      // 1, and S, P and C are all 2 by 2.
      const int o = count_support_bases();
      const int l2 = l + t;
      mx::matrix s(m, j - t);
      mx::matrix pm(m, l2);
      s.set_zero();
      pm.set_zero();
      partition_columns(s, pm, g, f);
      const int u = o + t;
      mx::matrix c(l2, u);
      c.set_zero();
      support_basis_matrix(c);
      mx::matrix d;
      if (solve_full_row_rank(s, mx::multiply(pm, c), d)) record_dependencies(d);
      else p->push_code(1);
    }
  }
  // Also reached after a pushed code, so the work columns are reset and the freedoms filed even
  // when solving failed.
  clean_up();
  finish_analysis();
}
