/*
 * Keeps the dependency graph between freedoms as pairs of link halves, and evaluates freedoms
 * against the derivative records of an equation. Each half sits in a list belonging to one freedom
 * and points at its partner, so the freedom at the far end is found through the partner's list and
 * that list's owner. zrv2_foa_link pairs two halves; zrv2_foa_unlink and a freedom's erase() take
 * both halves away together, so the lists at the two ends stay in step. Generalised freedoms hold
 * a weighted sum of other freedoms in two parallel arrays instead, filled from a matrix row or by
 * combining stacked freedoms.
 */
#include "debug/foa_freedom_node.h"

#include <cmath>
#include <vector>

#include "debug/foa_data.h"
#include "debug/foa_processor.h"
#include "foundation/linalg/dense_matrix.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

std::uint32_t* pool_of(ZRV2_manager_globals* context) { return context != nullptr ? &context->flag_pool : nullptr; }

double angular_resolution_of(ZRV2_manager_globals* context) { return zrv2_angular_resolution(context); }

// Erases every member of a link list together with its partner half.
template <class Half>
void erase_links(ZRV2_node_list* list) {
  // The head is read afresh on each pass because erasing a half takes it out of the list; a saved
  // next pointer is not needed.
  while (list->head != nullptr) {
    auto* half = static_cast<Half*>(list->head);
    if (half->partner != nullptr) {
      // The partner sits in another freedom's list, so that list shrinks too. Its back pointer is
      // cleared first, so it no longer refers to this half while it is being erased.
      half->partner->partner = nullptr;
      half->partner->erase();
    }
    half->erase();
  }
}

}  // namespace

// ---- ZRV2_foa_freedom_node ----

ZRV2_foa_freedom_node::ZRV2_foa_freedom_node(ZRV2_g_node* g_node, ZRV2_foa_freedom_node_list* list)
    : ZRV2_node(list, pool_of(g_node != nullptr ? g_node->context : list->context)),
      statistics(g_node != nullptr ? g_node->global_data : list->statistics),
      context(g_node != nullptr ? g_node->context : list->context),
      geometry_node(g_node) {
  move_to_back();  // freedoms keep their order of creation
}

// The list must not be null here, since statistics and context come from it. geometry_node stays
// null, which makes both rotation queries answer false.
ZRV2_foa_freedom_node::ZRV2_foa_freedom_node(ZRV2_foa_freedom_node_list* list)
    : ZRV2_node(list, pool_of(list->context)), statistics(list->statistics), context(list->context) {
  move_to_back();
}

ZRV2_foa_freedom_node::~ZRV2_foa_freedom_node() = default;

// The links go first, while this freedom's lists still exist, and the base erase runs last, after
// all use of the members. Freedoms at the other ends lose their halves here as well.
void ZRV2_foa_freedom_node::erase() {
  if (dependencies != nullptr) {
    erase_links<ZRV2_foa_dependent_freedom_node>(dependencies);
    delete dependencies;
    dependencies = nullptr;
  }
  if (dependees != nullptr) {
    erase_links<ZRV2_foa_dependee_freedom_node>(dependees);
    delete dependees;
    dependees = nullptr;
  }
  ZRV2_node::erase();
}

// The parameter hides the member of the same name. An index outside 0 to 5, including the default
// -1, gives 0.0 instead of reading beyond the array.
double ZRV2_foa_freedom_node::derivative_in(const ZRV2_foa_derivatives& context) {
  return freedom_index >= 0 && freedom_index < 6 ? context.entry[freedom_index] : 0.0;
}

ZRV2_foa_dependent_freedom_list* ZRV2_foa_freedom_node::make_dependencies_list() {
  if (dependencies == nullptr) dependencies = new ZRV2_foa_dependent_freedom_list(this);
  return dependencies;
}

ZRV2_foa_dependee_freedom_list* ZRV2_foa_freedom_node::make_dependees_list() {
  if (dependees == nullptr) dependees = new ZRV2_foa_dependee_freedom_list(this);
  return dependees;
}

int ZRV2_foa_freedom_node::dependency_count() const { return dependencies != nullptr ? dependencies->count() : 0; }

// Coefficients 0.5 and -2 on constraint freedoms and 3 on a geometry freedom give 2.5: signs are
// dropped and the geometry link is not counted.
double ZRV2_foa_freedom_node::constraint_weight() {
  if (state != kFoaDependent || dependencies == nullptr || dependencies->head == nullptr) return 0.0;
  double sum = 0.0;
  // The list is circular, so the walk ends on returning to the head. The body runs before that
  // test, which is why an empty list is turned away above.
  ZRV2_node* n = dependencies->head;
  do {
    auto* link = static_cast<ZRV2_foa_dependent_freedom_node*>(n);
    ZRV2_foa_freedom_node* base = link->depended_on();
    if (base != nullptr && base->is_constraint_freedom() != 0) sum += std::fabs(link->coefficient);
    n = n->next;
  } while (n != dependencies->head);
  return sum;
}

bool ZRV2_foa_freedom_node::is_rotation_freedom() {
  if (geometry_node == nullptr) return false;
  switch (geometry_node->kind()) {
    case LINE:
      return freedom_index == 1;
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case SCALABLE_SET:
    case UNI_SCALABLE_SET:
    case SET:
    case RELATIVE_TRANSFORM:
      return freedom_index == 2;
    default:
      return false;
  }
}

// The pattern kind is tested first because is_rotation_freedom() answers false for it.
bool ZRV2_foa_freedom_node::is_rotation_freedom_with_patterns() {
  if (geometry_node != nullptr && geometry_node->kind() == CIRCULAR_PATTERN) return freedom_index == 2;
  return is_rotation_freedom();
}

// The cast relies on freedoms being put only into a ZRV2_foa_freedom_node_list, as both
// constructors require. The result is also null when the list has no owner.
ZRV2_foa_processor* ZRV2_foa_freedom_node::processor() const {
  if (owner_list == nullptr) return nullptr;
  return static_cast<ZRV2_foa_freedom_node_list*>(owner_list)->owner;
}

// ---- auxiliary ----

double ZRV2_foa_auxiliary_freedom_node::help_parameter_derivative(const ZRV2_foa_derivatives& end_1,
                                                                  const ZRV2_foa_derivatives& end_2) {
  // Any end other than 1, the default -1 included, reads the first record. A derivative of 3 with
  // scale 0.5 gives 6, and a zero scale gives 0.0 instead of a division by zero.
  const ZRV2_foa_derivatives& c = end == 1 ? end_2 : end_1;
  return c.parameter_scale != 0.0 ? c.help_parameter / c.parameter_scale : 0.0;
}

void ZRV2_foa_auxiliary_freedom_node::make_help_point_data() {
  ZRV2_d_node* d = constraint_node != nullptr ? constraint_node->to_d_node() : nullptr;
  ZRV2_foa_processor* p = processor();
  if (d == nullptr || p == nullptr) return;
  // Same convention as help_parameter_derivative: end 1 means the second end node, anything else
  // the first.
  ZRV2_g_node* g = end == 1 ? d->second_end_node() : d->first_end_node();
  ZRV2_p_node* help = g != nullptr ? zrv2_parameter_node(g, nullptr, d, 1) : nullptr;
  if (help != nullptr && help->foa_data == nullptr) zrv2_foa_make_p_node_record(help, p, 1);
}

// ---- generalised ----

ZRV2_foa_generalised_freedom::ZRV2_foa_generalised_freedom(ZRV2_foa_freedom_node_list* list)
    : ZRV2_foa_freedom_node(list) {
  // Made at once rather than on first use, so dependees is set from construction until erase().
  make_dependees_list();
}

// free_arrays() nulls what it deletes, so running it here after erase() does not delete the arrays
// twice.
ZRV2_foa_generalised_freedom::~ZRV2_foa_generalised_freedom() { free_arrays(); }

void ZRV2_foa_generalised_freedom::free_arrays() {
  delete[] terms;
  delete[] coefficients;
  terms = nullptr;
  coefficients = nullptr;
  term_count = 0;
}

void ZRV2_foa_generalised_freedom::erase() {
  free_arrays();
  ZRV2_foa_freedom_node::erase();
}

// Terms are evaluated through the virtual call, so a generalised term is expanded in turn.
// Coefficients 2 and -1 on derivatives 3 and 4 give 2.
double ZRV2_foa_generalised_freedom::derivative_in(const ZRV2_foa_derivatives& context) {
  double sum = 0.0;
  for (int i = 0; i < term_count; ++i) {
    if (terms[i] != nullptr) sum += coefficients[i] * terms[i]->derivative_in(context);
  }
  return sum;
}

void ZRV2_foa_generalised_freedom::take_row(const Tarnis::zrv2::matrix::v1::matrix& m, int row,
                                            ZRV2_stack<ZRV2_foa_freedom_node>& freedoms) {
  free_arrays();
  int n = 0;
  // The first pass only sizes the arrays. It must use the same test as the filling pass below, or
  // k would run past the end or leave entries unset. A row 0, 2, 0, -1 gives two terms, for
  // columns 1 and 3.
  for (int c = 0; c < m.cols(); ++c) {
    const double v = m(row, c);
    if (v != 0.0 || std::isnan(v)) ++n;
  }
  term_count = n;
  if (n == 0) return;
  terms = new ZRV2_foa_freedom_node*[n];
  coefficients = new double[n];
  int k = 0;
  for (int c = 0; c < m.cols(); ++c) {
    const double v = m(row, c);
    if (!(v != 0.0 || std::isnan(v))) continue;
    coefficients[k] = v;
    // Stays null when no stacked freedom has this column; the coefficient is kept, so readers of
    // terms must check for null. second_column has to be set beforehand, as a freedom still at its
    // default 0 would match column 0.
    terms[k] = nullptr;
    for (std::size_t i = 0; i < freedoms.count(); ++i) {
      ZRV2_foa_freedom_node* f = freedoms.at(i);
      if (f != nullptr && f->second_column == c) {
        terms[k] = f;
        break;
      }
    }
    ++k;
  }
}

// Compacts in place, which works because k never passes i; the arrays keep their allocated size. A
// NaN coefficient stays, since its comparison is false.
void ZRV2_foa_generalised_freedom::drop_small_terms() {
  const double tolerance = angular_resolution_of(context);
  int k = 0;
  for (int i = 0; i < term_count; ++i) {
    if (std::fabs(coefficients[i]) < tolerance) continue;
    terms[k] = terms[i];
    coefficients[k] = coefficients[i];
    ++k;
  }
  term_count = k;
}

// An empty stack leaves the present terms untouched. With g = 2a + 3b, stacking a and g with
// coefficients 1 and 0.5 gives b with 1.5 and a with 1 + 1 = 2. This freedom must not be on the
// stack itself, because its old terms are released before the sums are formed.
void ZRV2_foa_generalised_freedom::combine(ZRV2_stack<ZRV2_foa_freedom_node>& freedoms,
                                           ZRV2_stack<double>& coefficient_stack) {
  if (freedoms.empty()) return;
  // Distinct term freedoms in order of first appearance.
  std::vector<ZRV2_foa_freedom_node*> seen;
  auto note = [&seen](ZRV2_foa_freedom_node* f) {
    for (ZRV2_foa_freedom_node* s : seen)
      if (s == f) return;
    seen.push_back(f);
  };
  for (std::size_t i = 0; i < freedoms.count(); ++i) {
    ZRV2_foa_freedom_node* f = freedoms.at(i);
    if (f == nullptr) continue;
    // Expansion goes one level deep: a term that is itself generalised is taken as a term, not
    // opened up.
    if (ZRV2_foa_generalised_freedom* g = f->as_generalised()) {
      for (int t = 0; t < g->term_count; ++t)
        if (g->terms[t] != nullptr) note(g->terms[t]);
    } else {
      note(f);
    }
  }
  free_arrays();
  const int n = static_cast<int>(seen.size());
  term_count = n;
  if (n > 0) {
    terms = new ZRV2_foa_freedom_node*[n];
    coefficients = new double[n];
    for (int i = 0; i < n; ++i) {
      terms[i] = seen[n - 1 - i];  // reverse order of first appearance
      coefficients[i] = 0.0;
    }
  }
  auto index_of = [this](ZRV2_foa_freedom_node* f) {
    for (int i = 0; i < term_count; ++i)
      if (terms[i] == f) return i;
    return -1;
  };
  // The stacks are paired by position, and a freedom without a matching coefficient adds nothing.
  for (std::size_t i = 0; i < freedoms.count() && i < coefficient_stack.count(); ++i) {
    ZRV2_foa_freedom_node* f = freedoms.at(i);
    const double* cp = coefficient_stack.at(i);
    if (f == nullptr || cp == nullptr) continue;
    if (ZRV2_foa_generalised_freedom* g = f->as_generalised()) {
      for (int t = 0; t < g->term_count; ++t) {
        // A null term of g was never noted, so index_of returns -1 for it and it is skipped.
        const int k = index_of(g->terms[t]);
        if (k >= 0) coefficients[k] += *cp * g->coefficients[t];
      }
    } else {
      const int k = index_of(f);
      if (k >= 0) coefficients[k] += *cp;
    }
  }
  // Done after summing, so that contributions which cancel, such as 1 and -1 on the same freedom,
  // are removed as well.
  drop_small_terms();
}

// Does nothing when the freedom is not among the terms; no new term is added, and small results
// are not dropped here.
void ZRV2_foa_generalised_freedom::add_to_term(ZRV2_foa_freedom_node* freedom, double value) {
  for (int i = 0; i < term_count; ++i) {
    if (terms[i] == freedom) {
      coefficients[i] += value;
      return;
    }
  }
}

// ---- link halves ----

ZRV2_foa_dependent_freedom_node::ZRV2_foa_dependent_freedom_node(ZRV2_model_statistics* statistics,
                                                                 ZRV2_manager_globals* context,
                                                                 ZRV2_foa_freedom_node* owner, double coefficient)
    : ZRV2_node(owner->make_dependencies_list(), pool_of(context)),
      statistics(statistics),
      context(context),
      coefficient(coefficient) {
  move_to_back();  // links keep their order of creation
}

// Null until the half has been paired, and again once its partner has been detached.
ZRV2_foa_freedom_node* ZRV2_foa_dependent_freedom_node::depended_on() const {
  if (partner == nullptr || partner->owner_list == nullptr) return nullptr;
  return static_cast<ZRV2_foa_dependee_freedom_list*>(partner->owner_list)->owner;
}

ZRV2_foa_dependee_freedom_node::ZRV2_foa_dependee_freedom_node(ZRV2_model_statistics* statistics,
                                                               ZRV2_manager_globals* context,
                                                               ZRV2_foa_freedom_node* owner)
    : ZRV2_node(owner->make_dependees_list(), pool_of(context)), statistics(statistics), context(context) {
  move_to_back();
}

ZRV2_foa_freedom_node* ZRV2_foa_dependee_freedom_node::dependent() const {
  if (partner == nullptr || partner->owner_list == nullptr) return nullptr;
  return static_cast<ZRV2_foa_dependent_freedom_list*>(partner->owner_list)->owner;
}

// The state of the freedom is not changed, so the caller must set it to DEPENDENT for
// constraint_weight() to count the link. Existing links are not looked up: a second call for the
// same two freedoms adds another pair.
bool zrv2_foa_link(ZRV2_foa_freedom_node* freedom, ZRV2_foa_freedom_node* on, double k) {
  if (freedom == nullptr || on == nullptr) return false;
  if (std::fabs(k) < kFoaNegligibleFraction * angular_resolution_of(freedom->context)) return false;
  auto* dependent = new ZRV2_foa_dependent_freedom_node(freedom->statistics, freedom->context, freedom, k);
  auto* dependee = new ZRV2_foa_dependee_freedom_node(on->statistics, on->context, on);
  dependent->partner = dependee;
  dependee->partner = dependent;
  return true;
}

// Only the halves go; the lists remain allocated, possibly empty, until their freedoms are erased.
void zrv2_foa_unlink(ZRV2_foa_dependent_freedom_node* link) {
  if (link == nullptr) return;
  if (link->partner != nullptr) {
    link->partner->partner = nullptr;
    link->partner->erase();
  }
  link->erase();
}

// Searches in list order and returns the first match if the two freedoms are linked more than
// once.
ZRV2_foa_dependent_freedom_node* zrv2_foa_find_link(ZRV2_foa_freedom_node* freedom, ZRV2_foa_freedom_node* on) {
  if (freedom == nullptr || freedom->dependencies == nullptr || freedom->dependencies->head == nullptr) return nullptr;
  ZRV2_node* n = freedom->dependencies->head;
  do {
    auto* link = static_cast<ZRV2_foa_dependent_freedom_node*>(n);
    if (link->depended_on() == on) return link;
    n = n->next;
  } while (n != freedom->dependencies->head);
  return nullptr;
}
