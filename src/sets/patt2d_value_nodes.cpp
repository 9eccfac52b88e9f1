/*
 * Gives a pattern value its number from other value nodes instead of storing one: the node asks
 * its source, or its two sources, on each read and divides or combines what comes back.
 * Single-source values can be chained, so helpers follow a chain to its first distance and pass on
 * whether an answer exists. Erasing depends on order: the nodes that read the erased one go first,
 * then a single-source value drops its f_node reference and gives the variable link back.
 */
#include "sets/patt2d_value_nodes.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/f_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

// The stored data value, not the required one. The context comes from whichever of r_node and
// d_node v is; a null v or one without dimension data reads as 0.
double data_value(ZRV2_v_node* v) {
  ZRV2_dimension_data* const data = v != nullptr ? v->dimension_data() : nullptr;
  ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
  ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
  ZRV2_manager_globals* const ctx = r != nullptr ? r->kit_context() : (d != nullptr ? d->kit_context() : nullptr);
  return data != nullptr ? data->value(ctx) : 0.0;
}

ZRV2_variable_g_node* variable_of(ZRV2_v_node* v) {
  ZRV2_g_node* const g = v != nullptr ? v->variable_g_node() : nullptr;
  return g != nullptr ? static_cast<ZRV2_variable_g_node*>(g) : nullptr;
}

}  // namespace

// ======================= one source =======================

ZRV2_int_patt_val_r_node::ZRV2_int_patt_val_r_node(ZRV2_g_node* pattern, ZRV2_v_node* source_, ZRV2_node_list* list,
                                                   int multiplier_, int kind_)
    : ZRV2_r_node(nullptr, pattern, list, kind_, nullptr), source(source_), multiplier(multiplier_) {
  // 3. A source solved as a variable hands its variable link over to this node.
  if (source != nullptr && source->variable_link != nullptr) {
    // The source's link is only deactivated, not erased, because erase() needs it again to restore
    // the earlier state.
    if (ZRV2_variable_g_node* const var = variable_of(source)) {
      ZRV2_cf_node* const link = var->make_cf_node(this);
      variable_link = link;
      var->driving_link = link;
      source->variable_link->deactivate();
      took_variable_link = true;
    }
  }
  // 4.
  reset_for_evaluation(0);
  // 5.
  ZRV2_d_node* const root = zrv2_int_patt_val_root_d_node(source);
  ZRV2_g_node* const end = root != nullptr ? root->first_end_node() : nullptr;
  ZRV2_idimension_system* const system = end != nullptr ? end->dimension_system() : nullptr;
  if (system != nullptr && system->f_list.head != nullptr) {
    ZRV2_node* node = system->f_list.head;
    do {
      auto* const f = static_cast<ZRV2_f_node*>(node);
      // The match is on the root distance rather than on source, so a value built on another
      // pattern value still finds the request belonging to the start of its chain.
      if (f->constraint == root) {
        f->pattern_value_node = this;
        f_node = f;
        break;
      }
      node = node->next;
    } while (node != nullptr && node != system->f_list.head);
  }
}

ZRV2_int_patt_val_r_node::~ZRV2_int_patt_val_r_node() = default;

void ZRV2_int_patt_val_r_node::erase() {
  // Readers first: they give back the variable links they took from this node while it stands.
  zrv2_erase_pattern_values_reading(this);
  // Another value may have registered itself on the same f_node since, and its reference must
  // survive.
  if (f_node != nullptr && f_node->pattern_value_node == this) f_node->pattern_value_node = nullptr;
  f_node = nullptr;
  // The source gets its driving role back while the own link still stands, and variable_link is
  // cleared before that link is erased, so no pointer to an erased link remains here.
  if (took_variable_link && variable_link != nullptr) {
    ZRV2_variable_g_node* const var = variable_of(this);
    ZRV2_ap_node* const own = variable_link;
    if (var != nullptr && source != nullptr && source->variable_link != nullptr) {
      var->driving_link = static_cast<ZRV2_cf_node*>(source->variable_link);
      source->variable_link->activate();
    }
    variable_link = nullptr;
    own->erase();
  }
  ZRV2_r_node::erase();
}

int ZRV2_int_patt_val_r_node::merge_public_status(int value) {
  if (source != nullptr) source->merge_public_status(value);
  return ZRV2_v_node::merge_public_status(value);
}

// A required 30 on the source with multiplier 3 gives 10 here; set_value(10) goes the other way
// and writes 30 to the source.
double ZRV2_int_patt_val_r_node::required_value() {
  const double div = divisor();
  if (source == nullptr || div == 0.0) return 0.0;
  return source->required_value() / div;
}

void ZRV2_int_patt_val_r_node::set_value(double value) {
  if (source != nullptr) source->set_value(static_cast<double>(multiplier) * value);
}

void ZRV2_int_patt_val_r_node::value_and_kind(int* out_kind, double* out_value) {
  value_and_kind_checked(out_kind, out_value);
}

// The kind is written even when the result is 0. The value stays untouched without a source or a
// usable divisor, but an int or paired source that cannot answer leaves v at 0.0, which is still
// divided and written.
int ZRV2_int_patt_val_r_node::value_and_kind_checked(int* out_kind, double* out_value) {
  if (out_kind != nullptr) *out_kind = kind;
  const double div = divisor();
  if (source == nullptr || div == 0.0) return 0;
  // Going through the helper keeps the result of a chained value, which the plain virtual call
  // would drop. Two chained values with multipliers 2 and 3 divide the distance by 6.
  if (ZRV2_r_node* const r = source->to_r_node()) {
    double v = 0.0;
    const int result = zrv2_patt2d_value_and_kind(r, nullptr, &v);
    if (out_value != nullptr) *out_value = v / div;
    return result;
  }
  if (out_value != nullptr) *out_value = data_value(source) / div;
  return 1;
}

// ======================= two sources =======================

ZRV2_paired_int_patt_val::ZRV2_paired_int_patt_val(ZRV2_g_node* pattern, ZRV2_d_node* first, ZRV2_d_node* second,
                                                   ZRV2_node_list* list, int ca, int cb, int det, int sign_, int kind_)
    : ZRV2_r_node(nullptr, pattern, list, kind_, nullptr),
      first_source(first),
      second_source(second),
      first_coefficient(ca),
      second_coefficient(cb),
      determinant(det),
      sign(sign_) {}

ZRV2_paired_int_patt_val::~ZRV2_paired_int_patt_val() = default;

void ZRV2_paired_int_patt_val::erase() {
  zrv2_erase_pattern_values_reading(this);
  ZRV2_r_node::erase();
}

int ZRV2_paired_int_patt_val::merge_public_status(int value) {
  if (first_source != nullptr) first_source->merge_public_status(value);
  if (second_source != nullptr) second_source->merge_public_status(value);
  return ZRV2_v_node::merge_public_status(value);
}

// The determinant may be negative, so the sign of the whole quotient decides, not that of the sum.
// With ca 1, cb 0, determinant 4 and da 6 the argument is 36 / 4 = 9 and the result sign x 3.
bool ZRV2_paired_int_patt_val::evaluate(double da, double db, double* out) const {
  if (determinant == 0) return false;
  const double arg =
      (static_cast<double>(second_coefficient) * db * db + static_cast<double>(first_coefficient) * da * da) /
      static_cast<double>(determinant);
  // The negated comparison refuses NaN as well as a negative argument.
  if (!(arg >= 0.0)) return false;
  if (out != nullptr) *out = static_cast<double>(sign) * std::sqrt(arg);
  return true;
}

double ZRV2_paired_int_patt_val::required_value() {
  if (first_source == nullptr || second_source == nullptr) return 0.0;
  double v = 0.0;
  return evaluate(first_source->required_value(), second_source->required_value(), &v) ? v : 0.0;
}

void ZRV2_paired_int_patt_val::value_and_kind(int* out_kind, double* out_value) {
  value_and_kind_checked(out_kind, out_value);
}

int ZRV2_paired_int_patt_val::value_and_kind_checked(int* out_kind, double* out_value) {
  if (out_kind != nullptr) *out_kind = kind;
  if (first_source == nullptr || second_source == nullptr) return 0;
  return evaluate(data_value(first_source), data_value(second_source), out_value) ? 1 : 0;
}

// ======================= helpers =======================

namespace {

// Whether the pattern value r reads v directly.
bool reads(ZRV2_r_node* r, ZRV2_v_node* v) {
  if (ZRV2_r_node* const single = r->as_int_pattern_value())
    return static_cast<ZRV2_int_patt_val_r_node*>(single)->source == v;
  if (auto* const paired = dynamic_cast<ZRV2_paired_int_patt_val*>(r))
    return paired->first_source == v || paired->second_source == v;
  return false;
}

// A cheap gate before the list walks. Code that builds a value on a distance has to set the flag
// on that distance, or a later erase would pass over its readers.
bool may_have_readers(ZRV2_v_node* v) {
  if (ZRV2_d_node* const d = v->to_d_node()) return d->test_flag(kPatt2dTurnedIntoValue);
  ZRV2_r_node* const r = v->to_r_node();
  return r != nullptr && (r->kind == PATT2D_VALUE_1 || r->kind == PATT2D_VALUE_2);
}

bool contains(ZRV2_stack<ZRV2_r_node>& stack, ZRV2_r_node* r) {
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (stack.at(i) == r) return true;
  return false;
}

}  // namespace

void zrv2_erase_pattern_values_reading(ZRV2_v_node* source) {
  if (source == nullptr || !may_have_readers(source)) return;
  ZRV2_idimension_system* const system = source->dimension_system();
  if (system == nullptr) return;
  // Pattern values live in the system's r lists. Readers are gathered breadth first: the frontier
  // index walks the gathered stack, each r_node joins it once, so the walk ends after at most one
  // pass over the lists per gathered reader.
  ZRV2_stack<ZRV2_r_node> readers;
  // If distance D is read by R1 and R1 by R2, the first pass gathers R1, the second R2 and the
  // third nothing; then R2 is erased before R1. Nothing is erased while gathering, so the links
  // being walked stay valid.
  ZRV2_v_node* read = source;
  for (std::size_t next = 0;;) {
    for (ZRV2_node_list* list :
         {static_cast<ZRV2_node_list*>(&system->r_list), static_cast<ZRV2_node_list*>(&system->internal_r_list)}) {
      ZRV2_node* node = list->head;
      while (node != nullptr) {
        ZRV2_r_node* const r = static_cast<ZRV2_v_node*>(node)->to_r_node();
        // The contains test matters for a paired value whose two sources are both gathered: it
        // would otherwise be erased twice.
        if (r != nullptr && r != source && reads(r, read) && !contains(readers, r)) readers.push(r);
        node = node->next;
        if (node == list->head) break;
      }
    }
    if (next == readers.count()) break;
    read = readers.at(next++);
  }
  // The farthest reader goes first: each erase then finds no reader of its own left.
  for (std::size_t i = readers.count(); i-- > 0;) readers.at(i)->erase();
}

int zrv2_patt2d_value_and_kind(ZRV2_r_node* r, int* out_kind, double* out_value) {
  if (r == nullptr) return 0;
  if (auto* const paired = dynamic_cast<ZRV2_paired_int_patt_val*>(r))
    return paired->value_and_kind_checked(out_kind, out_value);
  if (ZRV2_r_node* const single = r->as_int_pattern_value())
    return static_cast<ZRV2_int_patt_val_r_node*>(single)->value_and_kind_checked(out_kind, out_value);
  r->value_and_kind(out_kind, out_value);
  return 1;
}

ZRV2_v_node* zrv2_patt2d_value_source(ZRV2_r_node* r) {
  ZRV2_r_node* const single = r != nullptr ? r->as_int_pattern_value() : nullptr;
  return single != nullptr ? static_cast<ZRV2_int_patt_val_r_node*>(single)->source : nullptr;
}

ZRV2_d_node* zrv2_int_patt_val_root_d_node(ZRV2_v_node* source) {
  // Bounded by the chain length: each step leaves an int pattern value for its source.
  for (int guard = 0; source != nullptr && guard < 64; ++guard) {
    // A paired value has no single source, so a chain that reaches one ends with null, as does one
    // that meets no d_node within 64 steps.
    if (ZRV2_d_node* const d = source->to_d_node()) return d;
    source = zrv2_patt2d_value_source(source->to_r_node());
  }
  return nullptr;
}
