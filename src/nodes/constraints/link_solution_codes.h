#pragma once
// Link solution codes: for a geometry placed by two or three constraint links, which solution (side,
// chirality) the current configuration shows and whether closed-form resolution can answer at all.
// The links are classified by constraint kind and end geometry; the measurements themselves belong to
// the placement routines of closed-form resolution. The list and stack utilities of the same group
// close the header. (ZRV2_ap_node::two_link_solution_code and three_link_solution_code are declared
// with the link.)

#include <cstdint>

#include "manager/stack.h"

class ZRV2_ap_node;
class ZRV2_ap_node_list;
class ZRV2_geometry;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_manager_globals;
class ZRV2_node;
class ZRV2_resolve_record;
class ZRV2_solve_state;

// (zrv2_link_closed_form_code, the one-link dispatch, is declared in closed_form_codes.h.)

// The side of a POINT placed by three links (two of one constraint class to two POINTs, a third of
// another): ZRV_HALF_SPACE_LEFT 1 or ZRV_HALF_SPACE_RIGHT 2 for the side of the point against the
// line from the first point end through the second (the chirality of the triangle they make). When
// the two point ends coincide, the third link's own closed-form code answers instead. 0 when
// undecided: the links are not that configuration, the point lies on the line, or the third link's
// test gives no valid answer (*code, when given, is then cleared).
int zrv2_three_link_point_side(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int* code, ZRV2_solve_state* state,
                               ZRV2_manager_globals* context);
// Tests the three-link point configuration and fills the first chirality record (**first, when
// *first is given): with the two point ends apart, `line` (a LINE, when given) is laid from the first
// through the second and the record measures the point against it, without data; with the ends
// coincident, the record is the third link's own (the point against the third end, with that
// constraint's data), and with `ask_code` *code takes the third link's closed-form code (-1 when it
// is not valid). False when the links are not the configuration or a geometry is missing. No second
// record is filled (*second_used 0).
bool zrv2_three_link_chirality_records(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_geometry* line,
                                       ZRV2_resolve_record** first, ZRV2_resolve_record** second, int* second_used,
                                       int ask_code, int* code);

// Moves every link of `list`, in order, to `target`, keeping both lists' active and total counts.
void zrv2_node_list_move_all(ZRV2_ap_node_list* list, ZRV2_ap_node_list* target);

// A {node, data} record pushed on the front of a singly linked list.
struct zrv2_node_data_record {
  ZRV2_node* node = nullptr;              // not owned
  void* data = nullptr;                   // not owned
  zrv2_node_data_record* next = nullptr;  // the next record; not owned by this record
};
// Links `record` (given storage) at the front of *head with {node, data}.
void zrv2_push_front(zrv2_node_data_record* record, zrv2_node_data_record** head, ZRV2_node* node, void* data);

// A saved int word of a node, written back by zrv2_restore_word_guard (and by the guard's end).
struct zrv2_word_guard {
  std::int32_t* word = nullptr;  // the node's word; not owned
  std::int32_t saved = 0;
  zrv2_word_guard() = default;
  explicit zrv2_word_guard(std::int32_t* w) : word(w), saved(w != nullptr ? *w : 0) {}
  ~zrv2_word_guard();
  zrv2_word_guard(const zrv2_word_guard&) = delete;
  zrv2_word_guard& operator=(const zrv2_word_guard&) = delete;
};
// Writes the saved int back into the word (nothing for a guard without a word).
void zrv2_restore_word_guard(zrv2_word_guard* guard);

// Pushes, doubling the stack when its capacity is reached (the order is kept).
void zrv2_stack_push(ZRV2_stack<ZRV2_node>& stack, ZRV2_node* item);
