// Equation records of the debug transmit dump: linear equations with their terms, inequalities and
// non-linear equations with one text record per geometry and help parameter they use. Every record
// carries a readable text of its equation ("FSTRING").

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "debug/xmit_writer.h"
#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/constraints/inequality_e_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_factories.h"
#include "nodes/p_node.h"
#include "numeric/equation.h"
#include "debug/xmit_owner_switch.h"

namespace {

// Turns angular constants and bounds into degrees for the dump: 3.14159... becomes 180.
constexpr double kDegreesPerRadian = 57.29577951308232;

std::string format_real(const char* format, double value) {
  // With the "%.16g" forms used here a double needs at most about two dozen characters, so 48
  // leaves room. A longer format would be cut off, but still terminated.
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

int partition_of(ZRV2_v_node* node) {
  ZRV2_idimension_system* system = node->dimension_system();
  return system != nullptr ? system->order_number : 0;
}

using owner_switch = zrv2_xmit_owner_switch;

// Null means that the kind has no letter. The callers deal with it differently: geometry_name
// leaves the letter out, the text of a non-linear equation gets an empty entry, and a text record
// gets an empty VALUE.
const char* kind_letter(int kind) {
  switch (kind) {
    case kGKindPoint:
      return "p";
    case kGKindLine:
      return "l";
    case kGKindCircle:
      return "c";
    case kGKindEllipse:
      return "e";
    case kGKindParametric:
      return "f";
    default:
      return nullptr;
  }
}

// Components count from 0, so component 2 of a circle is ".r" and component 2 of an ellipse is
// ".a". The range tests keep the index inside the table; an unknown kind or component gives null.
const char* component_suffix(int kind, int component) {
  static const char* const point[] = {".x", ".y"};
  static const char* const line[] = {".p", ".a"};
  static const char* const circle[] = {".x", ".y", ".r"};
  static const char* const ellipse[] = {".x", ".y", ".a", ".m", ".n"};
  static const char* const curve[] = {".x", ".y", ".a"};
  switch (kind) {
    case kGKindPoint:
      return component >= 0 && component < 2 ? point[component] : nullptr;
    case kGKindLine:
      return component >= 0 && component < 2 ? line[component] : nullptr;
    case kGKindCircle:
      return component >= 0 && component < 3 ? circle[component] : nullptr;
    case kGKindEllipse:
      return component >= 0 && component < 5 ? ellipse[component] : nullptr;
    case kGKindParametric:
      return component >= 0 && component < 3 ? curve[component] : nullptr;
    default:
      return nullptr;
  }
}

// The g_node a term acts on.
ZRV2_g_node* term_node(ZRV2_ap_node* term) { return term != nullptr ? term->owner_node() : nullptr; }

// The help-point node of a parameter term.
ZRV2_p_node* term_p_node(ZRV2_pncf_node* term) {
  auto* list = term != nullptr ? static_cast<ZRV2_pncf_node_list*>(term->owner_list) : nullptr;
  return list != nullptr ? list->owner : nullptr;
}

// The 1-based place of a node in its owner's list; 0 when absent.
int place_in_list(const ZRV2_node* node) {
  const ZRV2_node_list* list = node != nullptr ? node->owner_list : nullptr;
  // Without this test an unlinked node or an empty list would reach the ring walk, which needs a
  // head to start from and to stop at.
  if (list == nullptr || list->head == nullptr || !node->is_linked()) return 0;
  int place = 0;
  const ZRV2_node* n = list->head;
  do {
    ++place;
    if (n == node) return place;
    n = n->next;
  } while (n != list->head);
  return 0;
}

bool is_public_curve(ZRV2_g_node* curve) {
  return curve != nullptr && !curve->is_internal() && !zrv2_is_internal_kind(curve->kind());
}

}  // namespace

// ---- names ----

namespace {

// Joins the kind letter and the number of the geometry, so a point numbered 4 is "p4".
std::string geometry_name(const ZRV2_xmit_writer& w, ZRV2_g_node* node) {
  const char* letter = kind_letter(node->kind());
  return std::string(letter != nullptr ? letter : "") + std::to_string(w.geometry_number(node));
}

// An ellipse gets "e" and other curves "f", followed by the place of the help point in its list:
// the second one on curve 3 is "f3.t2". A help point found in no list ends in ".t0".
std::string parameter_name(const ZRV2_xmit_writer& w, ZRV2_p_node* p, ZRV2_g_node* curve) {
  std::string name = curve->kind() == kGKindEllipse ? "e" : "f";
  name += std::to_string(w.geometry_number(curve)) + ".t" + std::to_string(place_in_list(p));
  return name;
}

}  // namespace

// Lists what the equation depends on, not its formula, for example "f(p1.x,c2.r,f3.t1)=0".
// Geometry terms come first, help parameters after them. Repeated entries are kept, unlike the
// text records of write_nl_equation.
std::string zrv2_xmit_nl_text(ZRV2_xmit_writer* writer, ZRV2_e_node* node) {
  std::string text = "f(";
  bool first = true;
  // The flag is needed because the text already holds "f(" and cannot be tested for being empty.
  // An empty entry also gets its comma.
  const auto add = [&text, &first](const std::string& entry) {
    if (!first) text += ",";
    first = false;
    text += entry;
  };
  for (std::size_t i = 0; i < node->term_count(); ++i) {
    ZRV2_cf_node* term = node->term(i);
    ZRV2_g_node* g = term_node(term);
    ZRV2_g_node* original = g != nullptr ? g->get_original() : nullptr;
    if (original == nullptr || original->is_internal()) continue;
    if (original->is_variable() != nullptr) {
      add(zrv2_xmit_variable_name(writer->variable_place(original)));
      continue;
    }
    const char* letter = kind_letter(original->kind());
    auto* component_term = dynamic_cast<ZRV2_gcf_node*>(term);
    const char* suffix =
        component_term != nullptr ? component_suffix(original->kind(), component_term->component) : nullptr;
    // A term without a letter or suffix keeps an empty place, as in "f(p1.x,,l2.a)=0", so the
    // number of entries still shows that it exists.
    add(letter != nullptr && suffix != nullptr ? geometry_name(*writer, original) + suffix : std::string());
  }
  for (ZRV2_pncf_node* parameter : node->parameter_links) {
    ZRV2_p_node* p = term_p_node(parameter);
    // Help points without the kApplicationMade flag are left out; write_nl_equation applies the
    // same test, which keeps its text records in step with this string.
    if (p == nullptr || (p->flags & ZRV2_p_node::kApplicationMade) == 0) continue;
    ZRV2_g_node* curve = zrv2_owner_g_node(p);
    curve = curve != nullptr ? curve->get_original() : nullptr;
    if (!is_public_curve(curve)) continue;
    add(parameter_name(*writer, p, curve));
  }
  return text + ")=0";
}

// ---- records ----

namespace {

// Writes the fields shared by the three equation classes. The record stays open: the callers add
// their own fields, and write_e_nodes writes the last ones and the end marker.
void write_equation_head(ZRV2_xmit_writer& w, const char* class_line, ZRV2_e_node* node, int position, int ordinal) {
  w.write_int(class_line, w.take_record_tag());
  w.write_int("POSITION", position);
  w.write_int("VISIBLE", 2);
  w.write_int("FVIS", 1);
  w.write_int("PICKING_TAG", w.take_picking_tag());
  w.write_d_status("STATUS", node, node->public_status);
  // Stacks the equations downwards in steps of 6 at a fixed first coordinate of 100: ordinal 0 is
  // placed at 128, ordinal 3 at 110.
  w.write_pair("FPOSITION", 100.0, 128.0 - 6.0 * ordinal);
  if (node->equation != nullptr) w.write_pointer("USER_LABEL", node->equation->handle);
  w.write_pointer("ZRV_LABEL", node);
  w.write_text_label(node->get_debug_name());
}

}  // namespace

// Does two jobs in one pass: it writes a coefficient and a reference per variable into the list
// that the caller has opened, and builds the readable text. The text and the constant go back to
// the caller, since they cannot be written inside the list.
void ZRV2_xmit_writer::write_linear_terms(ZRV2_e_node* node, std::string* text, double* constant) {
  const double angular = zrv2_angular_resolution(context_);
  bool first = true;
  for (std::size_t i = 0; i < node->term_count(); ++i) {
    ZRV2_cf_node* term = node->term(i);
    ZRV2_g_node* g = term_node(term);
    ZRV2_g_node* variable = g != nullptr ? g->as_variable() : nullptr;
    if (variable == nullptr || variable->is_internal()) continue;
    const double b = zrv2_cf_node_value(term);
    const int a = variable_place(variable);
    std::string piece;
    // Coefficients within the angular resolution of 1 or -1 are shortened in the text, while the
    // list still receives b itself. Coefficients 1, -1 and 2.5 on variables 1, 2 and 3 give the
    // plain name of variable 1, then "-v2", then "+2.5*v3".
    if (std::fabs(b - 1.0) < angular) piece = zrv2_xmit_variable_name(a);
    else if (std::fabs(b + 1.0) < angular) piece = "-v" + std::to_string(a);
    else piece = format_real("%.16g", b) + "*v" + std::to_string(a);
    // A piece with a negative coefficient brings its own sign, so a plus is added only before the
    // others and not before the first piece.
    if (!first && piece[0] != '-') *text += "+";
    first = false;
    *text += piece;
    write_list_real(b);
    ZRV2_d_node* driver = zrv2_variable_driving_d_node(variable);
    auto* as_variable = dynamic_cast<ZRV2_variable_g_node*>(variable);
    // A variable with a driving dimension is referred to by the order number of that dimension's
    // master node, unless the variable has a value condition; otherwise its own tag is written.
    if (driver != nullptr && (as_variable == nullptr || as_variable->value_condition == nullptr))
      write_list_int(driver->master_node()->order_number);
    else write_list_int(tag_of(variable));
  }
  double c = node->equation != nullptr ? node->equation->constant_value(context_) : 0.0;
  // The conversion comes before the constant is handed back and compared, so FCONST and the text
  // show the same converted value.
  if (node->has_active_variable() != 0) c *= kDegreesPerRadian;
  *constant = c;
  const bool by_value = node->equation != nullptr && (node->equation->flags & 1u) != 0;
  // The format forces a sign, so the constant can follow the terms directly, as in "-5=0". If flag
  // bit 0 is set, a constant within the resolution is dropped from the text; without that bit even
  // zero is shown, as "+0".
  if (!by_value || std::fabs(c) > angular) *text += format_real("%+.16g", c);
  *text += "=0";
}

void ZRV2_xmit_writer::write_equation(ZRV2_e_node* node, int position, int ordinal) {
  write_equation_head(*this, "CLASS EQUATION", node, position, ordinal);
  std::string text;
  double constant = 0.0;
  begin_list("TERMS");
  write_linear_terms(node, &text, &constant);
  end_list();
  // FCONST and FSTRING must follow the terms, because write_linear_terms fills both variables
  // while the list is being written.
  write_real("FCONST", constant);
  write_name("FSTRING", text.c_str());
  write_int("FGIVEN", node->equation != nullptr ? (node->equation->flags & 3) : 0);
}

void ZRV2_xmit_writer::write_inequality(ZRV2_e_node* node, int position, int ordinal) {
  write_equation_head(*this, "CLASS INEQUALITY", node, position, ordinal);
  auto* inequality = dynamic_cast<ZRV2_inequality_e_node*>(node);
  ZRV2_g_node* variable = nullptr;
  // Looks at the first term alone. If it is missing or internal, the text contains just the
  // bounds.
  if (node->term_count() > 0) {
    ZRV2_g_node* g = term_node(node->term(0));
    if (g != nullptr && !g->is_internal()) variable = g;
  }
  auto* as_variable = dynamic_cast<ZRV2_variable_g_node*>(variable);
  // Bounds of a variable with dof_class 1 are shown in degrees, others unchanged.
  const double factor = as_variable != nullptr && as_variable->dof_class() == 1 ? kDegreesPerRadian : 1.0;
  std::string text;
  double bound = 0.0;
  // A bound appears only if its flag is set and the node can also supply a value. Bounds 2 and 5
  // give "2<=", the variable name and "<=5"; a missing bound drops its side together with the
  // sign.
  if (inequality != nullptr && (inequality->bounds & ZRV2_inequality_e_node::kHasMinimum) != 0 &&
      inequality->minimum_value(&bound) != 0)
    text += format_real("%.16g", bound * factor) + "<=";
  if (variable != nullptr) text += zrv2_xmit_variable_name(variable_place(variable));
  if (inequality != nullptr && (inequality->bounds & ZRV2_inequality_e_node::kHasMaximum) != 0 &&
      inequality->maximum_value(&bound) != 0)
    text += "<=" + format_real("%.16g", bound * factor);
  write_name("FSTRING", text.c_str());
}

void ZRV2_xmit_writer::write_nl_equation(ZRV2_e_node* node, int ordinal) {
  // One text record per node and equation; the set stands for the visit mark of one equation.
  std::set<const void*> marked;
  for (std::size_t i = 0; i < node->term_count(); ++i) {
    ZRV2_g_node* g = term_node(node->term(i));
    ZRV2_g_node* original = g != nullptr ? g->get_original() : nullptr;
    // Variables get no text record of their own, although zrv2_xmit_nl_text does name them in the
    // string.
    if (original == nullptr || original->is_internal() || zrv2_is_internal_kind(original->kind()) ||
        original->is_variable() != nullptr)
      continue;
    // Two terms on the same original, such as the x and y of one point, produce a single text
    // record.
    if (!marked.insert(original).second) continue;
    write_int("CLASS TEXT", take_record_tag());
    write_display_fields(take_display_position());
    const char* letter = kind_letter(original->kind());
    write_name("VALUE", letter != nullptr ? geometry_name(*this, original).c_str() : "");
    write_int("FMY_BGEOMETRY TAG", tag_of(original));
    write_end_marker();
  }
  for (ZRV2_pncf_node* parameter : node->parameter_links) {
    ZRV2_p_node* p = term_p_node(parameter);
    if (p == nullptr || (p->flags & ZRV2_p_node::kApplicationMade) == 0) continue;
    ZRV2_g_node* curve = zrv2_owner_g_node(p);
    curve = curve != nullptr ? curve->get_original() : nullptr;
    // The mark is set last, after the curve has passed its test, so the set holds just those nodes
    // for which a record is written.
    if (!is_public_curve(curve) || !marked.insert(p).second) continue;
    write_int("CLASS TEXT", take_record_tag());
    write_display_fields(take_display_position());
    write_name("VALUE", parameter_name(*this, p, curve).c_str());
    write_int("FMY_PRIMITIVE TAG", find_tag(p));
    write_end_marker();
  }
  // The display position is taken here and not by write_e_nodes, because the text records above
  // have to draw theirs first.
  write_equation_head(*this, "CLASS NL_EQUATION", node, take_display_position(), ordinal);
  write_name("FSTRING", zrv2_xmit_nl_text(this, node).c_str());
}

// Returns 0 without writing if the writer has already failed, otherwise 1, even when there are no
// equations. Each node gives one equation record, preceded by its text records if it is
// non-linear.
int ZRV2_xmit_writer::write_e_nodes(ZRV2_solve_state* state) {
  if (failed_ != 0) return 0;
  std::unique_ptr<ZRV2_scoped_phase> phase;
  // The phase is entered only with a solve state and a non-zero mode. It and the owner switch
  // below last until the method returns, so they cover the whole loop; the switch is undone first.
  if (state != nullptr && mode_ != 0) phase = std::make_unique<ZRV2_scoped_phase>(0, state, 1);
  owner_switch owner(context_, mode_);
  const int n = e_count_ > 0 ? e_count_ : 0;
  for (int i = 0; i < n; ++i) {
    ZRV2_e_node* e = e_[i];
    // A node without an equation counts as non-linear, but can still be written as an inequality.
    // The linear type is tested first and wins over is_inequality. The counter is a member, so
    // ordinals run on across the three classes.
    const int type = e->equation != nullptr ? e->equation->type : ZRV2_equation::kNonLinear;
    if (type == ZRV2_equation::kLinear) write_equation(e, take_display_position(), equation_counter_++);
    else if (e->is_inequality() != 0) write_inequality(e, take_display_position(), equation_counter_++);
    else write_nl_equation(e, equation_counter_++);
    // These fields close whichever record was left open above, so the three write methods must not
    // write an end marker for the equation themselves.
    write_int("FDEBUG_INT", e->order_number);
    write_int("FPARTITION", partition_of(e));
    write_end_marker();
  }
  return 1;
}
